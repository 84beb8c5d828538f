// The world's side of the owed store (records/owed_store.h): what is owed to a role is taken out of the
// database when the role enters the game and handed to the player. Money goes to the purse, bound money to the
// bound purse, vouchers to the voucher count; items go to the bag and what the bag refuses comes by system
// mail; premium currency and VIP points go back through the account by their order. Whatever cannot be handed
// out (a full purse and no mail, a player gone before the answer) is stored again for the next login.
// The owning world's runner.
#pragma once
#include "platform/base.h"

class IProcResult;
class SPlayer;

// Queues the take for the player (database result op SPDBOP_OWED); 1 when queued.
u32 SWorldTakeOwed(SPlayer* player);
// The take's answer for a player on this world; every row is delivered or stored again.
void SWorldDeliverOwed(SPlayer* player, IProcResult* result);
// The take's answer found its player gone: every row goes back into the store.
void SWorldRestoreOwed(IProcResult* result);
