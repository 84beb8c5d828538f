// The game-event rows the player's own components write (money, experience, items added and removed), in the
// layout of the world's event-log helpers, which sit above the world's players and so cannot be called from
// here. World runners; a player not in the pool or an absent item writes nothing, event -1 nothing either.
#pragma once
#include "platform/base.h"

namespace SPlayerEventRows {

// Amount as the 64-bit column, value as the 32-bit one.
void Money(int player, int amount, int reason, unsigned int value);
void Exp(int player, int amount, int event, int value);
// The item's UUID, "number" in the third column, its template as the text.
void AddItem(int player, int item, int event, int value, unsigned int extra, int number);
// The item's UUID, its current count as the 32-bit column.
void RmvItem(int player, int item, int event, int value);

}  // namespace SPlayerEventRows
