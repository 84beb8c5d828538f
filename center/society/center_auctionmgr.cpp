/*
 * Routes auction traffic to the auction part of the player it concerns. World messages and
 * database results both carry a sub-id in byte 1 and a player id in bytes 2 to 5, and that id
 * alone picks the target. World messages pass a length check before the id is read, then go
 * through a handler table indexed by sub-id. Results go to one handler of the same part.
 */
#include "center/society/center_auctionmgr.h"

#include <cstdio>
#include <cstring>

#include "center/cplayer_link/cplayer_link.h"
#include "center/society/cplayer_auction.h"
#include "center/society/cplayer_society.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "core/time_task.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"

namespace {

// Null when the directory, the player or the society part is missing, or when the player's offline
// time is set, so callers need a single test.
SCPlayerAuction* AuctionOf(u32 playerId) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d ? d->FindCPlayer(playerId) : nullptr;
    SCPlayerSociety* s = p && !p->GetOfflineTime() ? SCPlayerSociety::Of(p) : nullptr;
    return s ? &s->GetAuction() : nullptr;
}

}  // namespace

u32 SCenterAucMgr::Init() {
    if (!SPublishScriptGlobal(this, "SCenterAucMgr", "CAucMgr")) return 0;
    return SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCenterAucMgr*>(self)->ChkOverdate(); }, this) ? 1
                                                                                                                 : 0;
}

void SCenterAucMgr::ProcessWorldMsg(u32 worldId, const u8* msg, int len) {
    // First pass with no part: it only checks the length. Every minimum size is at least 6, so the
    // id in bytes 2 to 5 can be read afterwards.
    if (!Route(nullptr, worldId, msg, len)) return;
    u32 id;
    std::memcpy(&id, msg + 2, 4);
    if (SCPlayerAuction* a = AuctionOf(id)) Route(a, worldId, msg, len);
}

u32 SCenterAucMgr::Route(SCPlayerAuction* a, u32 worldId, const u8* msg, int len) {
    if (!msg || len < 2) return 0;
    const u32 sub = msg[1];
    if (sub > 12) return 0;
    const u32 n = static_cast<u32>(len);
    if (n < kAucWorldMsgSize[sub]) {
        char line[96];
        std::snprintf(line, sizeof line, "Auction message dropped: sub %u too short (%d bytes)", sub, len);
        if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 5);
        return 0;
    }
    if (!a) return 1;
    using Op = void (SCPlayerAuction::*)(u32, const u8*, u32);
    // Indexed by sub-id in the same order as kAucWorldMsgSize; the bound of 12 above covers both
    // tables, so a new sub-id has to extend all three together.
    static constexpr Op kOps[13] = {
        &SCPlayerAuction::ProcessSearch,      &SCPlayerAuction::ProcessSell,      &SCPlayerAuction::ProcessBuy,
        &SCPlayerAuction::ProcessCompete,     &SCPlayerAuction::ProcessMoneyDecRet, &SCPlayerAuction::ProcessCancel,
        &SCPlayerAuction::ProcessReqSearch,   &SCPlayerAuction::ProcessReqAdd,    &SCPlayerAuction::ProcessReqSell,
        &SCPlayerAuction::ProcessItemDecRet,  &SCPlayerAuction::ProcessReqLock,   &SCPlayerAuction::ProcessReqUnlock,
        &SCPlayerAuction::ProcessReqCancel,
    };
    (a->*kOps[sub])(worldId, msg, n);
    return 1;
}

void SCenterAucMgr::ProcessDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    // The context needs 6 bytes: two leading bytes and the player id. A result for a player who
    // has since gone offline is dropped.
    if (!ctx || len < 6 || ctx[1] > 12) return;
    u32 id;
    std::memcpy(&id, ctx + 2, 4);
    if (SCPlayerAuction* a = AuctionOf(id)) a->ProcessDBRet(result);
}

void SCenterSendAucMsg(ICPlayer* player, i32 kind) {
    SCPlayerSociety* s = SCPlayerSociety::Of(player);
    SStringRes* res = SGetStringRes();
    if (!s || !res) return;
    s->GetChater().SysMsgID(res->AuctionStringID(kind), kind, 8, 0, 0);
}
