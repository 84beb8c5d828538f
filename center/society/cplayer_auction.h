// The auction part of one center player: runs the player's auction requests (world family 8, handed over by
// the center auction module) one at a time as short conversations with the auction procedures and the
// player's world: lock the listing or require, have the world take the money or the item (family 9 sub 2/4),
// finish with the procedure that moves it, then answer the world and tell whoever got mail. Goods the world
// already gave up come back by system mail when a finishing call cannot be queued. Center runner.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"

class IProcResult;

constexpr u8 kAucDbId = 5;
constexpr u32 kAucPageRows = 7;
constexpr u32 kAucRecordSize = 473;
constexpr u32 kAucListingEntry = 506, kAucRequireEntry = 96;

// Context kinds, byte 1 of an auction call's context.
enum SAucCtxKind : u8 {
    SACK_SEARCH = 0,
    SACK_SELL = 1,
    SACK_LOCK = 2,
    SACK_UNLOCK = 3,
    SACK_UNLOCKALL = 4,
    SACK_BID = 5,
    SACK_CANCEL = 6,
    SACK_REQSEARCH = 7,
    SACK_REQADD = 8,
    SACK_REQLOCK = 9,
    SACK_REQUNLOCK = 10,
    SACK_REQFILL = 11,
    SACK_REQCANCEL = 12,
};

// Auction string kinds this part uses.
enum : i32 {
    kAucStrFailed = 1,
    kAucStrBusy = 2,
    kAucStrNoMoney = 6,
    kAucStrSender = 8,
    kAucStrOutbid = 11,
    kAucStrSold = 13,
    kAucStrCancelled = 16,
    kAucStrFilled = 19,
    kAucStrReturned = 20,
    kAucStrReqCancelled = 29,
};

class SCPlayerAuction {
public:
    // Pending operation kinds (2, a sale, is never pending).
    enum : u32 {
        kOpIdle = 0,
        kOpSearch = 1,
        kOpSell = 2,
        kOpCancel = 3,
        kOpBuy = 4,
        kOpBid = 5,
        kOpReqSearch = 6,
        kOpReqAdd = 7,
        kOpReqSell = 8,
        kOpReqUnlock = 10,
        kOpReqCancel = 11,
    };

    void Init(ICPlayer* player) {
        m_player = player;
        ClearOp();
    }
    void Unit() {
        ClearOp();
        m_player = nullptr;
    }
    void ClearOp() { m_kind = m_step = m_v[0] = m_v[1] = m_v[2] = m_v[3] = 0; }
    // Logout: the player's requires are unlocked and the pending operation is forgotten.
    void Offline();

    // ---- world family 8 (the whole message, length-checked by the module) ----
    void ProcessSearch(u32 world, const u8* msg, u32 len);
    void ProcessSell(u32 world, const u8* msg, u32 len);
    void ProcessBuy(u32 world, const u8* msg, u32 len);
    void ProcessCompete(u32 world, const u8* msg, u32 len);
    void ProcessMoneyDecRet(u32 world, const u8* msg, u32 len);
    void ProcessCancel(u32 world, const u8* msg, u32 len);
    void ProcessReqSearch(u32 world, const u8* msg, u32 len);
    void ProcessReqAdd(u32 world, const u8* msg, u32 len);
    void ProcessReqSell(u32 world, const u8* msg, u32 len);
    void ProcessItemDecRet(u32 world, const u8* msg, u32 len);
    void ProcessReqLock(u32 world, const u8* msg, u32 len);
    void ProcessReqUnlock(u32 world, const u8* msg, u32 len);
    void ProcessReqCancel(u32 world, const u8* msg, u32 len);

    // A result of one of this part's calls (context kinds 0..12).
    void ProcessDBRet(IProcResult* result);

    // ---- family 9 to a world, only while the player is on it; 1 when sent ----
    u32 SendOpResult(u32 world, u8 result) { return SendOpResultOf(world, static_cast<u8>(m_kind), result); }
    u32 SendDecMoney(u32 world, u32 amount);
    u32 SendDecItem(u32 world, u32 itemId, u8 count);

    // ---- the procedures; 1 when queued (never on a cross-server host) ----
    u32 ReqDBUnlock(u32 listingId);
    u32 ReqDBUnlockAll();
    u32 ReqDBReqUnlock(u32 requireId);

    // ---- views ----
    u32 GetOpKind() const { return m_kind; }
    u32 GetOpStep() const { return m_step; }
    // V1..V4 as index 0..3.
    u32 GetOpValue(u32 i) const { return i < 4 ? m_v[i] : 0; }
    ICPlayer* GetPlayer() const { return m_player; }

private:
    u32 Busy();
    void Fail(i32 kind);
    void Begin(u32 kind, u32 v1, u32 v2, u32 v3 = 0, u32 v4 = 0);
    u32 SendOpResultOf(u32 world, u8 kind, u8 result);
    u32 Send(u32 world, const void* msg, u32 len);
    void Notify(ICPlayer* to, i32 titleKind);
    void NotifyByName(const char* name, i32 titleKind);
    // What the world gave up for a call that could not be queued, back to the player by system mail.
    void MailBack(i32 money, const u8* record);
    u32 Ctx(u8* ctx, u8 kind, u32 extra, bool withExtra) const;

    void ProcessDBSearchRet(IProcResult* r, const u8* ctx, u32 len, bool listings);
    void ProcessDBSellRet(IProcResult* r, const u8* ctx, u32 len);
    void ProcessDBLockRet(IProcResult* r);
    void ProcessDBUpdatePriceRet(IProcResult* r);
    void ProcessDBCancelRet(IProcResult* r);
    void ProcessDBReqAddRet(IProcResult* r);
    void ProcessDBReqLockRet(IProcResult* r);
    void ProcessDBReqUnlockRet(IProcResult* r);
    void ProcessDBReqUpdateRet(IProcResult* r);
    void ProcessDBReqCancelRet(IProcResult* r);

    ICPlayer* m_player = nullptr;
    u32 m_kind = kOpIdle;
    u32 m_step = 0;
    u32 m_v[4] = {};
};
