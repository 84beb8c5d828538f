/*
 * Turns pool indices into log rows: each function looks up the player, and the item where there is
 * one, and passes their UUIDs and numbers to Row, which writes to the logger if one exists.
 */
#include "world/player/player_event_rows.h"

#include <cstdio>

#include "core/server_core.h"
#include "logging/logic_loger.h"
#include "world/item/item.h"
#include "world/player/player.h"

namespace {

void Row(int event, const SLUUID* first, const SLUUID* second, const SLUUID* third, long long number, int value,
         const char* text, unsigned int extra, int db) {
    if (event == -1) return;
    if (ILogicLoger* log = SGetLoger()) log->CommonLog(event, first, second, third, number, value, text, extra, db);
}

// The item's template as text, such as "1,2,3,4". Four ints of at most 11 characters, three commas
// and the end mark need 48 bytes, so 64 never cuts it.
struct STmplText {
    char text[64] = {};
    explicit STmplText(const SItem& it) {
        std::snprintf(text, sizeof text, "%d,%d,%d,%d", it.GetGenre(), it.GetDetailType(), it.GetParticular(),
                      it.GetLevel());
    }
};

}  // namespace

namespace SPlayerEventRows {

void Money(int player, int amount, int reason, unsigned int value) {
    if (SPlayer* p = SGetPlayerByIndex(player))
        Row(reason, &p->GetUUID(), nullptr, nullptr, amount, static_cast<int>(value), nullptr, 0, p->GetDBIndex());
}

void Exp(int player, int amount, int event, int value) {
    if (SPlayer* p = SGetPlayerByIndex(player))
        Row(event, &p->GetUUID(), nullptr, nullptr, amount, value, nullptr, 0, p->GetDBIndex());
}

void AddItem(int player, int item, int event, int value, unsigned int extra, int number) {
    SItem* it = SGetItemByIndex(item);
    // The player is looked up only when the item exists, so the one null test below covers both.
    SPlayer* p = it ? SGetPlayerByIndex(player) : nullptr;
    if (!p) return;
    STmplText text(*it);
    char from[SLUUID::kSize] = {};
    // The number is written as decimal text, 42 as "42", because the third column takes a UUID and
    // not an integer.
    std::snprintf(from, sizeof from, "%d", number);
    SLUUID third(from);
    // Here value fills the 64-bit column and extra the 32-bit one; the log's own extra column
    // stays 0.
    Row(event, &p->GetUUID(), &it->GetUUID(), &third, value, static_cast<int>(extra), text.text, 0, p->GetDBIndex());
}

void RmvItem(int player, int item, int event, int value) {
    SItem* it = SGetItemByIndex(item);
    SPlayer* p = it ? SGetPlayerByIndex(player) : nullptr;
    if (!p) return;
    STmplText text(*it);
    SLUUID third("");
    // The count is read at this moment, so the call has to come while the item is still in the
    // pool and before its count is changed.
    Row(event, &p->GetUUID(), &it->GetUUID(), &third, value, it->GetItemCount(), text.text, 0, p->GetDBIndex());
}

}  // namespace SPlayerEventRows
