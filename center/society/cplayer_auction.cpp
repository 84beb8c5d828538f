/*
 * Drives auction requests as a small state machine held in the pending kind, a step and four
 * values. A request from the world queues a procedure and then records the operation. The result
 * comes back through ProcessDBRet, which picks a handler by the context's kind byte, and the
 * handlers of pending operations check kind and step before they go on. Buying, bidding and
 * filling a require alternate between database and world: lock, take the goods, finish. A sale
 * keeps no pending state and carries what its answer needs in the context.
 */
#include "center/society/cplayer_auction.h"

#include <cstdio>
#include <cstring>

#include "center/society/center_auctionmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_society.h"
#include "core/center_communication.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "platform/raw_bytes.h"
#include "logging/logic_procedure.h"

namespace {

constexpr const char* kQueueLost = "Aucfailed , db buffer overflow";
constexpr i32 kOwnDb = -1;

void LogLine(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, 0, 5);
}

// Reads a field at a byte offset without any bounds check, so the message length must have been
// verified before a handler runs. Offsets follow the packed layout and are often unaligned, such
// as an i32 at 6.
template <class T>
T At(const u8* p, u32 at) {
    return SGetRaw<T>(p + at);
}
template <class T>
void Put(u8* p, u32 at, T v) {
    SPutRaw(p + at, v);
}

// A text field of the message, cut to the field and ended by a zero.
struct SField {
    char s[64];
    // The last byte of the copy is overwritten by the zero, so a 32-byte field yields at most 31
    // characters and a 17-byte name at most 16, even when the sender left no terminator.
    SField(const u8* msg, u32 at, u32 field) {
        const u32 n = field < sizeof s ? field : sizeof s;
        std::memcpy(s, msg + at, n);
        s[n - 1] = 0;
    }
    // An empty text goes to the procedures as null.
    const char* Arg() const { return s[0] ? s : nullptr; }
};

// For the procedures that change something, a return code of 0 means refused although the call
// itself ran. Searches do not use this test, because there only -1 counts as a failure.
bool Succeeded(IProcResult* r) { return r->GetExeCode() == 0 && r->GetRetCode() != 0; }

// Gives an empty text instead of null when the table or the string is missing, so callers may look
// at the first character directly.
const char* AucText(i32 kind) {
    SStringRes* res = SGetStringRes();
    const char* s = res ? res->AuctionString(kind) : nullptr;
    return s ? s : "";
}

// A player who is still in the directory but has an offline time set counts as absent. An empty
// name gives null as well, which lets result handlers pass on a name column that was never filled.
ICPlayer* OnlineByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d && name && name[0] ? d->FindCPlayerByName(name) : nullptr;
    return p && !p->GetOfflineTime() ? p : nullptr;
}

}  // namespace

// ---- support ----

u32 SCPlayerAuction::Ctx(u8* ctx, u8 kind, u32 extra, bool withExtra) const {
    ctx[0] = kAucDbId;
    ctx[1] = kind;
    Put(ctx, 2, m_player->GetPlayerId());
    if (!withExtra) return 6;
    Put(ctx, 6, extra);
    return 10;
}

// Not a plain query: it also sends the busy text. Handlers therefore call it once, and must not
// send a second refusal for the same reason.
u32 SCPlayerAuction::Busy() {
    if (m_kind == kOpIdle) return 0;
    SCenterSendAucMsg(m_player, kAucStrBusy);
    return 1;
}

// Clears the pending values too, so anything that still needs them, such as an unlock or a mail
// back, has to run before this call.
void SCPlayerAuction::Fail(i32 kind) {
    SCenterSendAucMsg(m_player, kind);
    ClearOp();
}

// The meaning of the values depends on the kind: a buy or bid keeps world, price, listing; a
// cancel keeps world, listing; filling a require keeps require, world, item, count. Result
// handlers read them by position, so change both sides together. Callers begin only after the call
// was queued, otherwise the player would stay busy with no result to end it.
void SCPlayerAuction::Begin(u32 kind, u32 v1, u32 v2, u32 v3, u32 v4) {
    m_kind = kind;
    m_step = 0;
    m_v[0] = v1, m_v[1] = v2, m_v[2] = v3, m_v[3] = v4;
}

// The world must still be the one the player is on. If he changed worlds since the request, this
// returns 0, and the lock handlers take that as a sign to undo the lock.
u32 SCPlayerAuction::Send(u32 world, const void* msg, u32 len) {
    if (!m_player || world == 0 || m_player->GetWorldID() != world) return 0;
    return SSendMsgToWorld(world, msg, static_cast<i32>(len)) > 0 ? 1 : 0;
}

// Takes the kind as an argument because a sale has no pending kind for SendOpResult to read.
u32 SCPlayerAuction::SendOpResultOf(u32 world, u8 kind, u8 result) {
    if (!m_player) return 0;
    u8 m[8] = {9, 0};
    Put(m, 2, m_player->GetPlayerId());
    m[6] = kind;
    m[7] = result;
    return Send(world, m, sizeof m);
}

u32 SCPlayerAuction::SendDecMoney(u32 world, u32 amount) {
    if (!m_player) return 0;
    u8 m[10] = {9, 2};
    Put(m, 2, m_player->GetPlayerId());
    Put(m, 6, amount);
    return Send(world, m, sizeof m);
}

u32 SCPlayerAuction::SendDecItem(u32 world, u32 itemId, u8 count) {
    if (!m_player) return 0;
    u8 m[11] = {9, 4};
    Put(m, 2, m_player->GetPlayerId());
    Put(m, 6, itemId);
    m[10] = count;
    return Send(world, m, sizeof m);
}

// Only announces a mail to a player who is online; it does not create one. The mail itself comes
// from a procedure or from MailBack.
void SCPlayerAuction::Notify(ICPlayer* to, i32 titleKind) {
    SCPlayerSociety* s = SCPlayerSociety::Of(to);
    if (s && !to->GetOfflineTime()) s->GetMail().SendNewMailNotify(AucText(kAucStrSender), 1, AucText(titleKind), 0);
}

void SCPlayerAuction::NotifyByName(const char* name, i32 titleKind) {
    if (ICPlayer* p = OnlineByName(name)) Notify(p, titleKind);
}

// Sends money, an item record or both; a negative amount becomes 0 and a null record means no
// attachment. When the mail cannot be sent, the log line is the remaining trace of what was owed,
// so it names the player and the amount.
void SCPlayerAuction::MailBack(i32 money, const u8* record) {
    SCenterMailMgr* mail = SGetCenterMailMgr();
    const char* title = AucText(kAucStrReturned);
    if (!title[0]) title = "Auction";
    const char* sender = AucText(kAucStrSender);
    // The player's own database: on the cross-server host that is its home server's.
    const i32 db = m_player ? m_player->GetShrData().GetCenterShrIData(SPSC_DB_INDEX) : kOwnDb;
    if (mail && m_player &&
        mail->SysSendMail(m_player->GetRoleName(), title, title, 1, money > 0 ? money : 0, 0, record,
                          record ? kAucRecordSize : 0, sender[0] ? sender : nullptr, db))
        return;
    char line[160];
    std::snprintf(line, sizeof line, "Auction return lost: %s money %d item %d", m_player ? m_player->GetRoleName() : "",
                  money, record ? 1 : 0);
    LogLine(line);
}

// ---- the procedures ----

u32 SCPlayerAuction::ReqDBUnlock(u32 listingId) {
    if (!m_player || SIsCurSvrDataLimit()) return 0;
    u8 ctx[6];
    Ctx(ctx, SACK_UNLOCK, 0, false);
    return SDBUnlockAuction(static_cast<i32>(listingId), m_player->GetUUID().Text(), ctx, sizeof ctx, kOwnDb) ? 1
                                                                                                             : 0;
}

u32 SCPlayerAuction::ReqDBUnlockAll() {
    if (!m_player || SIsCurSvrDataLimit()) return 0;
    u8 ctx[6];
    Ctx(ctx, SACK_UNLOCKALL, 0, false);
    return SDBUnlockAllAuction(ctx, sizeof ctx, kOwnDb) ? 1 : 0;
}

u32 SCPlayerAuction::ReqDBReqUnlock(u32 requireId) {
    if (!m_player || SIsCurSvrDataLimit()) return 0;
    u8 ctx[6];
    Ctx(ctx, SACK_REQUNLOCK, 0, false);
    return SDBUnlockRequire(static_cast<i32>(requireId), m_player->GetUUID().Text(), ctx, sizeof ctx, kOwnDb) ? 1
                                                                                                             : 0;
}

void SCPlayerAuction::Offline() {
    ReqDBReqUnlock(0);
    ClearOp();
}

// ---- family 8 ----

void SCPlayerAuction::ProcessSearch(u32 world, const u8* msg, u32) {
    if (!m_player || Busy() || SIsCurSvrDataLimit()) return;
    const i16 page = At<i16>(msg, 6);
    const i16 f1 = At<i16>(msg, 8);
    // 255 is the message's wildcard here and is turned into 511 for the procedure, while the
    // colour byte below turns 255 into -1.
    const i32 prof = f1 == 255 ? 511 : f1;
    const i32 colour = msg[10] == 255 ? -1 : msg[10];
    const SField name(msg, 31, 32), seller(msg, 63, 17), bidder(msg, 80, 17);
    u8 ctx[10];
    // The page travels in the context and is copied into the answer, so it takes none of the
    // pending values. The cast to u16 keeps a negative page from spreading its sign into the upper
    // bytes.
    Ctx(ctx, SACK_SEARCH, static_cast<u16>(page), true);
    if (!SDBSearchAuction(name.Arg(), colour, At<i16>(msg, 11), prof, seller.Arg(), bidder.Arg(), At<i16>(msg, 13),
                          At<i32>(msg, 15), At<i32>(msg, 19), At<i32>(msg, 23), At<i32>(msg, 27), At<i16>(msg, 97),
                          At<i16>(msg, 99), static_cast<i32>(kAucPageRows), page, msg[102], msg[103] == 0 ? 1 : 0,
                          ctx, sizeof ctx, kOwnDb))
        return;
    Begin(kOpSearch, world, msg[101]);
}

// There is no Busy check, so a sale can run beside another operation. The world id goes into the
// context because the pending values may belong to that other operation when the result arrives.
void SCPlayerAuction::ProcessSell(u32 world, const u8* msg, u32) {
    if (!m_player) return;
    if (SIsCurSvrDataLimit()) {
        SendOpResultOf(world, kOpSell, 0);
        return;
    }
    const SField itemKey(msg, 6, 50), itemName(msg, 56, 32);
    // The item record fills bytes 88 to 560 (473 bytes), directly followed by the field at 561.
    // The reads through rec below are offsets within the record, not within the message.
    const u8* rec = msg + 88;
    u8 ctx[10];
    Ctx(ctx, SACK_SELL, world, true);
    if (SDBNewAuction(m_player->GetRoleName(), m_player->GetUUID().Text(), itemName.Arg(), itemKey.Arg(),
                      At<i32>(msg, 576), At<i32>(msg, 568), At<i32>(msg, 572), msg[563], At<i32>(msg, 564), rec[2],
                      At<u16>(rec, 3), At<u16>(rec, 5), At<u16>(rec, 7), At<i16>(msg, 561),
                      SBinary{rec, kAucRecordSize}, At<u16>(rec, 104), rec[123], At<i32>(msg, 580), ctx, sizeof ctx,
                      kOwnDb))
        return;
    LogLine(kQueueLost);
    // The call was not queued, so no procedure will return the goods; the item and the amount at
    // 580 go back from here.
    MailBack(At<i32>(msg, 580), rec);
}

void SCPlayerAuction::ProcessBuy(u32 world, const u8* msg, u32) {
    if (!m_player || Busy()) return;
    const u32 listing = At<u32>(msg, 6), price = At<u32>(msg, 10);
    u8 ctx[6];
    Ctx(ctx, SACK_LOCK, 0, false);
    if (SIsCurSvrDataLimit() ||
        !SDBLockAuction(static_cast<i32>(listing), static_cast<i32>(price), 1, m_player->GetUUID().Text(), ctx,
                        sizeof ctx, kOwnDb))
        return SCenterSendAucMsg(m_player, kAucStrFailed);
    Begin(kOpBuy, world, price, listing);
}

void SCPlayerAuction::ProcessCompete(u32 world, const u8* msg, u32) {
    if (!m_player || Busy()) return;
    const u32 listing = At<u32>(msg, 6), bid = At<u32>(msg, 10);
    u8 ctx[6];
    Ctx(ctx, SACK_LOCK, 0, false);
    if (SIsCurSvrDataLimit() ||
        !SDBLockAuction(static_cast<i32>(listing), static_cast<i32>(bid), 0, m_player->GetUUID().Text(), ctx,
                        sizeof ctx, kOwnDb))
        return SCenterSendAucMsg(m_player, kAucStrFailed);
    Begin(kOpBid, world, bid, listing);
}

void SCPlayerAuction::ProcessMoneyDecRet(u32 world, const u8* msg, u32) {
    // Only the answer the pending buy or bid waits for, from the world that was asked: a repeat queues nothing.
    if (!m_player || (m_kind != kOpBuy && m_kind != kOpBid) || m_step != 1 || world != m_v[0]) return;
    // Any answer but 1 means that the world took nothing, so only the lock has to be undone and no
    // mail is sent.
    if (msg[6] != 1) {
        ReqDBUnlock(m_v[2]);
        return Fail(kAucStrNoMoney);
    }
    u8 ctx[6];
    Ctx(ctx, SACK_BID, 0, false);
    if (!SIsCurSvrDataLimit() &&
        SDBBidAuction(static_cast<i32>(m_v[2]), m_player->GetRoleName(), m_player->GetUUID().Text(),
                      static_cast<i32>(m_v[1]), ctx, sizeof ctx, kOwnDb)) {
        // Moving to step 2 makes a repeated answer from the world fail the check above, so the bid
        // is queued once per payment.
        m_step = 2;
        return;
    }
    // The world took the money already.
    LogLine(kQueueLost);
    ReqDBUnlock(m_v[2]);
    MailBack(static_cast<i32>(m_v[1]), nullptr);
    Fail(kAucStrFailed);
}

void SCPlayerAuction::ProcessCancel(u32 world, const u8* msg, u32) {
    if (!m_player || Busy()) return;
    const u32 listing = At<u32>(msg, 6);
    u8 ctx[6];
    Ctx(ctx, SACK_LOCK, 0, false);
    if (SIsCurSvrDataLimit() ||
        !SDBLockAuction(static_cast<i32>(listing), 0, 2, m_player->GetUUID().Text(), ctx, sizeof ctx, kOwnDb))
        return SCenterSendAucMsg(m_player, kAucStrFailed);
    Begin(kOpCancel, world, listing);
}

void SCPlayerAuction::ProcessReqSearch(u32 world, const u8* msg, u32) {
    if (!m_player || Busy() || SIsCurSvrDataLimit()) return;
    const i16 page = At<i16>(msg, 6);
    const SField name(msg, 31, 32), own(msg, 63, 17);
    u8 ctx[10];
    Ctx(ctx, SACK_REQSEARCH, static_cast<u16>(page), true);
    // The text in the own field is only a switch: when it is not empty, the search is limited by
    // the player's UUID, not by the text sent.
    if (!SDBSearchRequire(name.Arg(), static_cast<i8>(msg[10]), At<i16>(msg, 11), At<i16>(msg, 13), At<i16>(msg, 80),
                          At<i16>(msg, 82), static_cast<i8>(msg[84]), own.s[0] ? m_player->GetUUID().Text() : "",
                          At<i32>(msg, 15), At<i32>(msg, 19), At<i32>(msg, 23), At<i32>(msg, 27),
                          static_cast<i32>(kAucPageRows), page, msg[86], msg[87] == 0 ? 1 : 0, ctx, sizeof ctx,
                          kOwnDb))
        return;
    Begin(kOpReqSearch, world, msg[85]);
}

void SCPlayerAuction::ProcessReqAdd(u32 world, const u8* msg, u32) {
    if (!m_player) return;
    const SField name(msg, 22, 32);
    auto q = [msg](u32 i) { return At<i32>(msg, 54 + 4 * (i - 5)); };  // Q5..Q14
    // The world was paid unit x count + rate + tax x count already.
    const i64 total = static_cast<i64>(q(10)) * q(11) + q(13) + static_cast<i64>(q(14)) * q(11);
    const i32 paid = total > 0 && total <= 0x7FFFFFFF ? static_cast<i32>(total) : 0;
    // Busy with another call (a search at the database, the search after a success), or on the cross-server
    // host: refused, and what the world took goes back by mail.
    const bool host = SIsCurSvrDataLimit() != 0;
    if (Busy() || host) {
        if (host) SCenterSendAucMsg(m_player, kAucStrFailed);
        LogLine("Auction require refused: its money goes back by mail");
        return MailBack(paid, nullptr);
    }
    u8 ctx[6];
    Ctx(ctx, SACK_REQADD, 0, false);
    if (SDBNewRequire(m_player->GetRoleName(), m_player->GetUUID().Text(), name.Arg(), q(12), q(10), q(14), q(11),
                      q(5), q(6), q(7), q(8), q(9), At<i32>(msg, 6), At<i32>(msg, 10), At<i32>(msg, 14),
                      At<i32>(msg, 18), static_cast<i8>(msg[94]), q(13), ctx, sizeof ctx, kOwnDb)) {
        // The world sits in the second value, with 0 in the first; ProcessDBReqAddRet reads it
        // from there.
        Begin(kOpReqAdd, 0, world);
        return;
    }
    LogLine(kQueueLost);
    MailBack(paid, nullptr);
}

void SCPlayerAuction::ProcessReqSell(u32 world, const u8* msg, u32) {
    if (!m_player || Busy() || SIsCurSvrDataLimit()) return;
    const u32 require = At<u32>(msg, 6), item = At<u32>(msg, 10);
    const u8 count = msg[14];
    u8 ctx[6];
    Ctx(ctx, SACK_REQLOCK, 0, false);
    if (!SDBLockRequire(static_cast<i32>(require), count, msg[15], At<i16>(msg, 16), At<i16>(msg, 18),
                        At<i32>(msg, 20), At<i32>(msg, 24), At<i32>(msg, 28), At<i32>(msg, 32),
                        static_cast<i8>(msg[36]), "", m_player->GetUUID().Text(), ctx, sizeof ctx, kOwnDb))
        return LogLine(kQueueLost);
    // Item id and count are kept because the world is asked for the item only after the require is
    // locked. Until then the player has given up nothing, so the failure above needs no mail.
    Begin(kOpReqSell, require, world, item, count);
}

void SCPlayerAuction::ProcessItemDecRet(u32 world, const u8* msg, u32) {
    // Here the world is the second value, since a fill keeps the require in the first. The step
    // check drops a repeated answer, which would otherwise hand in the same item twice.
    if (!m_player || m_kind != kOpReqSell || m_step != 1 || world != m_v[1]) return;
    if (msg[6] != 1) {
        ReqDBReqUnlock(m_v[0]);
        return Fail(kAucStrFailed);
    }
    const u8* rec = msg + 7;
    u8 ctx[6];
    Ctx(ctx, SACK_REQFILL, 0, false);
    if (!SIsCurSvrDataLimit() &&
        SDBFillRequire(static_cast<i32>(m_v[0]), m_player->GetRoleName(), m_player->GetUUID().Text(),
                       SBinary{rec, kAucRecordSize}, At<u16>(rec, 104), ctx, sizeof ctx, kOwnDb)) {
        m_step = 2;
        return;
    }
    // The world gave the item up already.
    LogLine(kQueueLost);
    ReqDBReqUnlock(m_v[0]);
    MailBack(0, rec);
    Fail(kAucStrFailed);
}

void SCPlayerAuction::ProcessReqLock(u32, const u8*, u32) { Busy(); }

void SCPlayerAuction::ProcessReqUnlock(u32 world, const u8* msg, u32) {
    if (!m_player || Busy()) return;
    const u32 require = At<u32>(msg, 6);
    if (!ReqDBReqUnlock(require)) return SCenterSendAucMsg(m_player, kAucStrFailed);
    Begin(kOpReqUnlock, world, require);
}

void SCPlayerAuction::ProcessReqCancel(u32 world, const u8* msg, u32) {
    if (!m_player || Busy()) return;
    const u32 require = At<u32>(msg, 6);
    u8 ctx[6];
    Ctx(ctx, SACK_REQCANCEL, 0, false);
    if (SIsCurSvrDataLimit() ||
        !SDBCancelRequire(static_cast<i32>(require), m_player->GetUUID().Text(), ctx, sizeof ctx, kOwnDb))
        return SCenterSendAucMsg(m_player, kAucStrFailed);
    Begin(kOpReqCancel, world, require);
}

// ---- results ----

void SCPlayerAuction::ProcessDBRet(IProcResult* r) {
    u32 len = 0;
    const u8* ctx = r ? r->GetParam(len) : nullptr;
    if (!ctx || len < 2 || !m_player) return;
    // The plain unlock kinds fall to the default: nothing waits for them. The other results go to
    // handlers that decide whether they still fit the current state.
    switch (ctx[1]) {
        case SACK_SEARCH:
            return ProcessDBSearchRet(r, ctx, len, true);
        case SACK_SELL:
            return ProcessDBSellRet(r, ctx, len);
        case SACK_LOCK:
            return ProcessDBLockRet(r);
        case SACK_BID:
            return ProcessDBUpdatePriceRet(r);
        case SACK_CANCEL:
            return ProcessDBCancelRet(r);
        case SACK_REQSEARCH:
            return ProcessDBSearchRet(r, ctx, len, false);
        case SACK_REQADD:
            return ProcessDBReqAddRet(r);
        case SACK_REQLOCK:
            return ProcessDBReqLockRet(r);
        case SACK_REQUNLOCK:
            return ProcessDBReqUnlockRet(r);
        case SACK_REQFILL:
            return ProcessDBReqUpdateRet(r);
        case SACK_REQCANCEL:
            return ProcessDBReqCancelRet(r);
        default:
            return;
    }
}

void SCPlayerAuction::ProcessDBSearchRet(IProcResult* r, const u8* ctx, u32 len, bool listings) {
    // The kind must match the sort of search, so a late listing result cannot answer a require
    // search.
    if (len != 10 || m_kind != (listings ? kOpSearch : kOpReqSearch) || m_step != 0) return;
    if (r->GetExeCode() != 0 || r->GetRetCode() == -1) return Fail(kAucStrFailed);
    const u32 world = m_v[0];
    if (m_player->GetWorldID() != world) return ClearOp();
    const u32 entry = listings ? kAucListingEntry : kAucRequireEntry;
    // Sized for the larger entry: 12 + 506 x 7 = 3554 bytes. A full page of requires uses 12 + 96
    // x 7 = 684 of them.
    u8 m[12 + kAucListingEntry * kAucPageRows] = {};
    m[0] = 9;
    m[1] = listings ? 1 : 3;
    Put(m, 2, m_player->GetPlayerId());
    Put(m, 6, static_cast<u16>(At<u32>(ctx, 6)));
    Put(m, 8, static_cast<u16>(r->GetRetCode()));
    m[11] = static_cast<u8>(m_v[1]);
    const u32 rows = r->GetRowCount() < kAucPageRows ? r->GetRowCount() : kAucPageRows;
    u32 n = 0;
    for (; n < rows; ++n) {
        u8* e = m + 12 + entry * n;
        u32 id = 0;
        i32 c[10] = {};
        r->GetData(n, 0, id);
        Put(e, 0, id);
        char name[17] = {};
        r->GetData(n, 1, name, sizeof name);
        std::memcpy(e + 4, name, 17);
        for (u32 col = 2; col <= (listings ? 4u : 9u); ++col) r->GetData(n, col, c[col]);
        if (c[4] < 1) c[4] = 1;
        if (listings) {
            const char* rec = nullptr;
            // A record of the wrong size ends the page here, because the client entry has a fixed
            // layout. If the third row fails, n stays 2 and 12 + 506 x 2 = 1024 bytes are sent;
            // the half-written third entry lies beyond that length.
            if (r->GetData(n, 5, rec) != kAucRecordSize || !rec) break;
            std::memcpy(e + 21, rec, kAucRecordSize);
            Put(e, 494, c[2]);
            Put(e, 498, c[3]);
            Put(e, 502, c[4]);
        } else {
            std::snprintf(reinterpret_cast<char*>(e + 21), 64, "%d,%d,%d,%d", c[5], c[6], c[7], c[8]);
            e[85] = static_cast<u8>(c[9]);
            Put(e, 86, static_cast<u32>(c[4]));
            Put(e, 90, c[2]);
            e[94] = static_cast<u8>(c[3]);
            e[95] = 0;
        }
    }
    m[10] = static_cast<u8>(n);
    // The world was copied to a local and the echoed byte is already in the message, so the state
    // can be cleared before sending.
    ClearOp();
    Send(world, m, 12 + entry * n);
}

void SCPlayerAuction::ProcessDBSellRet(IProcResult* r, const u8* ctx, u32 len) {
    if (len != 10) return;
    if (Succeeded(r)) {
        SendOpResultOf(At<u32>(ctx, 6), kOpSell, 1);
        return;
    }
    // The procedure mailed the item back.
    Notify(m_player, kAucStrReturned);
}

// Shared by buy, bid and cancel, which all start with the same lock. A cancel goes straight to its
// second procedure; the others first ask the world for the money. Step 1 thus means waiting for
// the database in one case and for the world in the other.
void SCPlayerAuction::ProcessDBLockRet(IProcResult* r) {
    if (m_step != 0 || (m_kind != kOpBuy && m_kind != kOpBid && m_kind != kOpCancel)) return;
    if (!Succeeded(r)) return Fail(kAucStrFailed);
    if (m_kind == kOpCancel) {
        u8 ctx[6];
        Ctx(ctx, SACK_CANCEL, 0, false);
        if (!SIsCurSvrDataLimit() &&
            SDBCancelAuction(static_cast<i32>(m_v[1]), m_player->GetUUID().Text(), ctx, sizeof ctx, kOwnDb)) {
            m_step = 1;
            return;
        }
        ReqDBUnlock(m_v[1]);
        return Fail(kAucStrFailed);
    }
    if (SendDecMoney(m_v[0], m_v[1])) {
        m_step = 1;
        return;
    }
    ReqDBUnlock(m_v[2]);
    Fail(kAucStrFailed);
}

void SCPlayerAuction::ProcessDBUpdatePriceRet(IProcResult* r) {
    if (m_step != 2 || (m_kind != kOpBuy && m_kind != kOpBid)) return;
    // A failed call mailed the money back itself.
    if (!Succeeded(r)) return Fail(kAucStrFailed);
    char seller[17] = {}, outbid[17] = {};
    if (r->GetRowCount() > 0) {
        r->GetData(0, 0, seller, sizeof seller);
        r->GetData(0, 1, outbid, sizeof outbid);
    }
    // Must come before ClearOp, as SendOpResult takes the kind from the pending operation.
    SendOpResult(m_v[0], 1);
    // Only a buy ends the sale, so the seller hears of it here. The outbid player is told after a
    // buy as well as a bid, if the result names one and he is online.
    if (m_kind == kOpBuy) {
        Notify(m_player, kAucStrSold);
        NotifyByName(seller, kAucStrSold);
    }
    NotifyByName(outbid, kAucStrOutbid);
    ClearOp();
}

void SCPlayerAuction::ProcessDBCancelRet(IProcResult* r) {
    if (m_kind != kOpCancel || m_step != 1) return;
    if (!Succeeded(r)) return Fail(kAucStrFailed);
    Notify(m_player, kAucStrCancelled);
    SendOpResult(m_v[0], 1);
    ClearOp();
}

void SCPlayerAuction::ProcessDBReqAddRet(IProcResult* r) {
    if (m_kind != kOpReqAdd || m_step != 0) return;
    if (!Succeeded(r)) {
        LogLine("auction sell failed");
        return Fail(kAucStrFailed);
    }
    SendOpResult(m_v[1], 1);
    ClearOp();
}

void SCPlayerAuction::ProcessDBReqLockRet(IProcResult* r) {
    if (m_kind != kOpReqSell || m_step != 0) return;
    if (!Succeeded(r)) return Fail(kAucStrFailed);
    if (SendDecItem(m_v[1], m_v[2], static_cast<u8>(m_v[3]))) {
        m_step = 1;
        return;
    }
    // The item request did not reach the world, so nothing was taken and releasing the require is
    // enough.
    ReqDBReqUnlock(m_v[0]);
    Fail(kAucStrFailed);
}

void SCPlayerAuction::ProcessDBReqUnlockRet(IProcResult* r) {
    // Offline and broken-off fills queue the same unlock without a pending operation; with none
    // pending, their results stop here.
    if (m_kind != kOpReqUnlock || m_step != 0) return;
    if (!Succeeded(r)) return Fail(kAucStrFailed);
    SendOpResult(m_v[0], 1);
    ClearOp();
}

void SCPlayerAuction::ProcessDBReqUpdateRet(IProcResult* r) {
    if (m_kind != kOpReqSell || m_step != 2) return;
    if (!Succeeded(r)) {
        // The procedure mailed the item back.
        Notify(m_player, kAucStrReturned);
        // Clears without Fail, so the player gets the notice of the returned item instead of the
        // failure text.
        return ClearOp();
    }
    char owner[17] = {};
    if (r->GetRowCount() > 0) r->GetData(0, 0, owner, sizeof owner);
    SendOpResult(m_v[1], 1);
    Notify(m_player, kAucStrSold);
    NotifyByName(owner, kAucStrFilled);
    ClearOp();
}

void SCPlayerAuction::ProcessDBReqCancelRet(IProcResult* r) {
    if (m_kind != kOpReqCancel || m_step != 0) return;
    if (!Succeeded(r)) return Fail(kAucStrFailed);
    Notify(m_player, kAucStrReqCancelled);
    SendOpResult(m_v[0], 1);
    ClearOp();
}
