/*
 * Turns a player's mail requests into queued database calls, and the results of those calls into
 * messages for the player's world. A ProcessReq method unpacks fixed offsets from the message and
 * calls a DB method, which packs a context starting with the bytes written by Head. That context
 * comes back with the result, and ProcessDBRet picks the handler by its kind byte. What a handler
 * needs later, such as the page or the other player's id and the title, travels in the context, so
 * its offsets must agree between the DB method and the handler.
 */
#include "center/society/cplayer_mail.h"

#include <cstdio>
#include <cstring>

#include "center/society/center_mailmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_society.h"
#include "core/cfg_list.h"
#include "core/center_communication.h"
#include "core/ini_config.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"

namespace {

// playercfg.ini, section PlayerCommonVar: player_recvmail_maxnum.
constexpr i32 kCfgCommonVar = 0, kCfgRecvMailMax = 44;
constexpr u32 kDefaultRecvMax = 100;
constexpr const char* kSendLost = "Mail send mail failed ,item lost,world buffer overflow";
constexpr const char* kMoneyLost = "Mail fetch money result failed,world buffer overflow";
constexpr const char* kPlusLost = "Mail fetch plus result failed,world buffer overflow";

void LogLine(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, 0, 5);
}

template <class T>
T At(const u8* p, u32 at) {
    // Copying instead of casting keeps odd offsets legal, such as the i16 read at 63; the bytes
    // stay in the machine's own order.
    T v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
template <class T>
void Put(u8* p, u32 at, T v) {
    std::memcpy(p + at, &v, sizeof v);
}

// Copies a text into a fixed field, cut to the field and ended by a zero.
void PutText(u8* p, u32 at, const char* text, u32 field) {
    // Zeroing the whole field first supplies both the padding and the end mark: a 40 character
    // title in a field of 32 keeps 31 characters, and a null text leaves the field all zero.
    std::memset(p + at, 0, field);
    if (!text) return;
    const size_t n = strnlen(text, field - 1);
    std::memcpy(p + at, text, n);
}

// Both codes count: the call must have run (execution code 0) and the procedure must have returned
// something other than 0.
bool Succeeded(IProcResult* r) { return r->GetExeCode() == 0 && r->GetRetCode() != 0; }

i32 RecvLimit() {
    auto* cfg = SGetCoreCfgAs<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg);
    // A missing configuration gives -1, so it falls to the default by the same test as a
    // configured 0 or negative value.
    const i32 v = cfg ? static_cast<i32>(cfg->GetInt(kCfgCommonVar, kCfgRecvMailMax)) : -1;
    return v < 1 ? static_cast<i32>(kDefaultRecvMax) : v;
}

SCenterMailMgr* Service() { return SGetCenterMailMgr(); }

// The context head: [6][kind][u32 player id][u32 ticket].
u32 Head(u8* ctx, u8 kind, u32 playerId, u32 ticket) {
    // The head is 1 + 1 + 4 + 4 bytes, so a call's extra fields start at offset 10. Calls that
    // take no ticket pass 0.
    ctx[0] = kMailDbId;
    ctx[1] = kind;
    Put(ctx, 2, playerId);
    Put(ctx, 6, ticket);
    return 10;
}

ICPlayer* Online(u32 id) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d && id ? d->FindCPlayer(id) : nullptr;
    // The directory can still hold a player that has gone offline; a nonzero offline time makes it
    // count as absent.
    return p && !p->GetOfflineTime() ? p : nullptr;
}

ICPlayer* OnlineByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d && name && name[0] ? d->FindCPlayerByName(name) : nullptr;
    return p && !p->GetOfflineTime() ? p : nullptr;
}

SCPlayerMail* MailOf(ICPlayer* p) {
    SCPlayerSociety* s = SCPlayerSociety::Of(p);
    return s ? &s->GetMail() : nullptr;
}

}  // namespace

// Uses m_player unchecked, so callers must test it first.
i32 SCPlayerMail::DBIndex() const { return m_player->GetShrData().GetCenterShrIData(SPSC_DB_INDEX); }

u32 SCPlayerMail::SendDirect(const void* msg, u32 len) {
    const u32 world = m_player ? m_player->GetWorldID() : 0;
    // World 0 means the player is in no world, and nothing is sent.
    return world > 0 && SSendMsgToWorld(world, msg, static_cast<i32>(len)) > 0 ? 1 : 0;
}

u32 SCPlayerMail::DBFetchMailList(u8 page, const char* sender, const char* title, i32 mailId) {
    if (!m_player) return 0;
    u8 ctx[11];
    Head(ctx, SMCK_LIST, m_player->GetPlayerId(), 0);
    ctx[10] = page;
    // The number after the level counts mails, not pages: page 2 gives 2 * 6 = 12.
    return SDBGetMailList(m_player->GetRoleName(), sender, title, mailId, static_cast<i32>(kMailPageSize),
                          m_player->GetLevel(), page * static_cast<i32>(kMailPageSize), ctx, sizeof ctx, DBIndex())
               ? 1
               : 0;
}

u32 SCPlayerMail::DBFetchMail(u32 mailId) {
    if (!m_player) return 0;
    u8 ctx[14];
    Head(ctx, SMCK_GETMAIL, m_player->GetPlayerId(), 0);
    Put(ctx, 10, mailId);
    return SDBGetMail(mailId, ctx, sizeof ctx, DBIndex()) ? 1 : 0;
}

u32 SCPlayerMail::DBSendMail(const char* receiver, const char* title, const u8* text, u32 textLen, const u8* plus,
                             u32 plusLen, i32 money, i32 cost, u32 payment) {
    SCenterMailMgr* svc = Service();
    if (!m_player || !svc) return 0;
    // The ticket is drawn before the call because the context must carry it, and registered only
    // once the call is queued, so a refused call leaves no ticket registered. DBFetchMailMoney and
    // DBFetchMailPlus keep the same order.
    const u32 ticket = svc->QueryImportantOPTicket();
    u8 ctx[50];
    Head(ctx, SMCK_SEND, m_player->GetPlayerId(), ticket);
    // Only the receiver's id is kept, because a pointer could go stale before the result arrives.
    // Id 0 stands for a receiver that is not online, and no notice follows for it.
    ICPlayer* to = OnlineByName(receiver);
    Put<u32>(ctx, 10, to ? to->GetPlayerId() : 0);
    // One flag covers both money and attachment bytes; it ends up in the high half of the notice's
    // flag byte.
    Put<u32>(ctx, 14, money != 0 || plusLen != 0 ? 1 : 0);
    PutText(ctx, 18, title, 32);
    const i32 limit = payment ? 0 : RecvLimit();
    const SBinary body{text, textLen}, att{plus, plusLen};
    // A nonzero payment passes 0 in place of both the 500 and the receive limit, while a cost
    // above zero passes 1 in place of 30. With payment 0 and cost 0 the call gets 30, 500 and the
    // limit.
    if (!SDBSendMail(m_player->GetRoleName(), receiver, title, 0, 0, 0, body, att, money, cost, cost > 0 ? 1 : 30,
                     payment ? 0 : 500, limit, ctx, sizeof ctx, DBIndex()))
        return 0;
    svc->RegImportantOPTicket(ticket);
    return 1;
}

u32 SCPlayerMail::DBFetchMailMoney(u32 mailId) {
    SCenterMailMgr* svc = Service();
    if (!m_player || !svc) return 0;
    const u32 ticket = svc->QueryImportantOPTicket();
    u8 ctx[10];
    Head(ctx, SMCK_FETCHMONEY, m_player->GetPlayerId(), ticket);
    if (!SDBFetchMailMoney(mailId, ctx, sizeof ctx, DBIndex())) return 0;
    svc->RegImportantOPTicket(ticket);
    return 1;
}

u32 SCPlayerMail::DBFetchMailPlus(u32 mailId, const u8* rest, u32 restLen) {
    SCenterMailMgr* svc = Service();
    if (!m_player || !svc) return 0;
    const u32 ticket = svc->QueryImportantOPTicket();
    u8 ctx[10];
    Head(ctx, SMCK_FETCHPLUS, m_player->GetPlayerId(), ticket);
    if (!SDBFetchMailPlus(mailId, SBinary{rest, restLen}, ctx, sizeof ctx, DBIndex())) return 0;
    svc->RegImportantOPTicket(ticket);
    return 1;
}

u32 SCPlayerMail::DBDelMail(u32 mailId) {
    if (!m_player) return 0;
    u8 ctx[10];
    Head(ctx, SMCK_DELETE, m_player->GetPlayerId(), 0);
    return SDBDeleteMail(mailId, ctx, sizeof ctx, DBIndex()) ? 1 : 0;
}

u32 SCPlayerMail::DBRetrurnMail(u32 mailId, u32 senderId, const char* title) {
    if (!m_player) return 0;
    u8 ctx[46];
    Head(ctx, SMCK_RETURN, m_player->GetPlayerId(), 0);
    Put(ctx, 10, senderId);
    PutText(ctx, 14, title, 32);
    // The text passed with the return comes from the string table, or is empty when the table or
    // the entry is missing.
    SStringRes* res = SGetStringRes();
    const char* text = res ? res->MailResString(kMailStrReturned) : nullptr;
    return SDBReturnMail(static_cast<i32>(mailId), text ? text : "", 30, ctx, sizeof ctx, DBIndex()) ? 1 : 0;
}

u32 SCPlayerMail::DBQueryNewMail() {
    if (!m_player) return 0;
    u8 ctx[10];
    Head(ctx, SMCK_COUNTNEW, m_player->GetPlayerId(), 0);
    return SDBCountNewMail(m_player->GetRoleName(), m_player->GetLevel(), ctx, sizeof ctx, DBIndex()) ? 1 : 0;
}

void SCPlayerMail::ProcessReqFetchMailList(const u8* msg, u32) {
    if (!DBFetchMailList(msg[6], "", "", -1)) SCenterSendMailMsg(m_player, kMailStrBusy);
}

void SCPlayerMail::ProcessReqFetchMail(const u8* msg, u32) {
    if (!DBFetchMail(At<u32>(msg, 6))) SCenterSendMailMsg(m_player, kMailStrBusy);
}

void SCPlayerMail::ProcessReqSendMail(const u8* msg, u32) {
    // Going through u16 stops sign extension: a length field of 0xFFFF becomes 65535, not
    // 4294967295. The text starts at 68 and the attachment follows it directly, so a text of 100
    // bytes puts the attachment at 168.
    const u32 t = static_cast<u16>(At<i16>(msg, 63)), a = static_cast<u16>(At<i16>(msg, 65));
    if (DBSendMail(reinterpret_cast<const char*>(msg + 6), reinterpret_cast<const char*>(msg + 23), msg + 68, t,
                   msg + 68 + t, a, At<i32>(msg, 55), At<i32>(msg, 59), msg[67]))
        return;
    // Reached only when nothing was queued. The player is told so at once, and the log line is
    // written only if that answer cannot be sent either.
    if (!SendEchoResult(SCMAIL_ECHO_NOTQUEUED)) LogLine(kSendLost);
}

void SCPlayerMail::ProcessReqFetchMoney(const u8* msg, u32) {
    if (DBFetchMailMoney(At<u32>(msg, 6))) return;
    if (!SendEchoResult(SCMAIL_ECHO_NOTQUEUED)) LogLine(kMoneyLost);
}

void SCPlayerMail::ProcessReqFetchPlus(const u8* msg, u32) {
    const u32 r = static_cast<u16>(At<i16>(msg, 10));
    // With no bytes in the request a null pointer is passed, so nothing beyond the 12 byte head is
    // pointed at.
    if (DBFetchMailPlus(At<u32>(msg, 6), r ? msg + 12 : nullptr, r)) return;
    if (!SendEchoResult(SCMAIL_ECHO_NOTQUEUED)) LogLine(kPlusLost);
}

void SCPlayerMail::ProcessReqDelMail(const u8* msg, u32) {
    if (!DBDelMail(At<u32>(msg, 6))) SendEchoResult(SCMAIL_ECHO_NOTQUEUED);
}

void SCPlayerMail::ProcessReqReturnMail(const u8* msg, u32) {
    // The lookup serves only the later notice: a sender that is not online gives id 0, and the
    // return is still requested.
    ICPlayer* sender = OnlineByName(reinterpret_cast<const char*>(msg + 10));
    DBRetrurnMail(At<u32>(msg, 6), sender ? sender->GetPlayerId() : 0, reinterpret_cast<const char*>(msg + 27));
}

void SCPlayerMail::ProcessDBRet(IProcResult* r) {
    u32 len = 0;
    const u8* ctx = r ? r->GetParam(len) : nullptr;
    // Two bytes are needed to read the kind. The player is tested here because Unit may have
    // cleared it while the call was under way, and the handlers use it without a test of their
    // own.
    if (!ctx || len < 2 || !m_player) return;
    switch (ctx[1]) {
        case SMCK_COUNTNEW:
            return ProcessDBQueryNewMailRet(r);
        case SMCK_LIST:
            return ProcessDBFetchMailListRet(r, ctx, len);
        case SMCK_GETMAIL:
            return ProcessDBFetchMailRet(r);
        case SMCK_SEND:
            return ProcessDBSendMailRet(r, ctx, len);
        case SMCK_FETCHMONEY:
            return ProcessDBEchoRet(r, kMoneyLost);
        case SMCK_FETCHPLUS:
            return ProcessDBEchoRet(r, kPlusLost);
        case SMCK_DELETE:
            return ProcessDBEchoRet(r, nullptr);
        case SMCK_RETURN:
            return ProcessDBReturnMailRet(r, ctx, len);
        default:
            return;
    }
}

void SCPlayerMail::ProcessDBQueryNewMailRet(IProcResult* r) {
    if (!Succeeded(r)) return;
    i32 n = 0;
    r->GetData(0, 0, n);
    u8 msg[8] = {8, 0};
    Put(msg, 2, m_player->GetPlayerId());
    Put(msg, 6, static_cast<u16>(n));
    m_player->SendMsgToPlayerWorld(msg, sizeof msg);
}

void SCPlayerMail::ProcessDBFetchMailListRet(IProcResult* r, const u8* ctx, u32 len) {
    // Succeeded does not fit here, since the return code is the total and 0 is a valid, empty
    // list. The length must be 11 for the page to be at offset 10.
    if (r->GetExeCode() != 0 || len != 11) return;
    const i32 total = r->GetRetCode();
    if (total == -1) return;
    // Rows are capped at the 6 entries that msg has room for.
    const u32 n = r->GetRowCount() < kMailPageSize ? r->GetRowCount() : kMailPageSize;
    u8 msg[11 + kMailEntrySize * kMailPageSize] = {};
    msg[0] = 8;
    msg[1] = 3;
    Put(msg, 2, m_player->GetPlayerId());
    const i32 page = ctx[10];
    // The page sent back is never above the total: page 2 with a total of 0 is answered as page 0.
    msg[6] = static_cast<u8>(total < page ? total : page);
    Put(msg, 7, static_cast<u16>(n));
    Put(msg, 9, static_cast<u16>(total));
    for (u32 i = 0; i < n; ++i) {
        u8* e = msg + 11 + kMailEntrySize * i;
        u32 id = 0;
        i32 v[10] = {};
        r->GetData(i, 0, id);
        Put(e, 0, id);
        char text[33] = {};
        r->GetData(i, 1, text, 17);
        std::memcpy(e + 4, text, 17);
        // All 32 bytes are copied below, so the sender's name is wiped first to keep its tail out
        // of a shorter title.
        std::memset(text, 0, sizeof text);
        r->GetData(i, 2, text, 32);
        std::memcpy(e + 21, text, 32);
        for (u32 c = 3; c <= 9; ++c) r->GetData(i, c, v[c]);
        Put(e, 53, v[6]);
        Put(e, 57, v[7]);
        // Two columns share a byte, four bits each: v[4] = 2 and v[5] = 1 give 0x21. Higher bits
        // are cut off. Bytes 63 to 66 of the entry stay zero from the initialiser.
        e[61] = static_cast<u8>(((v[4] & 0xF) << 4) | (v[5] & 0xF));
        e[62] = static_cast<u8>(((v[8] & 0xF) << 4) | (v[3] & 0xF));
        Put(e, 67, v[9] < 0 ? 0 : v[9]);
    }
    // Only the filled entries are sent: two mails make 11 + 2 * 71 = 153 bytes.
    SendDirect(msg, 11 + kMailEntrySize * n);
}

void SCPlayerMail::ProcessDBFetchMailRet(IProcResult* r) {
    if (!Succeeded(r) || r->GetRowCount() < 1) return;
    u32 id = 0;
    r->GetData(0, 0, id);
    const char* text = nullptr;
    const char* plus = nullptr;
    const u32 t = r->GetData(0, 1, text), a = r->GetData(0, 2, plus);
    // The sum must stay below the limit: 3000 + 349 passes and makes a message of 3363 bytes,
    // while 3000 + 350 gets no answer.
    if (t + a >= kMailBodyLimit) return;
    u8 msg[14 + kMailBodyLimit];
    msg[0] = 8;
    msg[1] = 4;
    Put(msg, 2, m_player->GetPlayerId());
    Put(msg, 6, id);
    Put(msg, 10, static_cast<u16>(t));
    Put(msg, 12, static_cast<u16>(a));
    if (t) std::memcpy(msg + 14, text, t);
    if (a) std::memcpy(msg + 14 + t, plus, a);
    SendDirect(msg, 14 + t + a);
}

void SCPlayerMail::ProcessDBSendMailRet(IProcResult* r, const u8* ctx, u32 len) {
    if (!Succeeded(r)) {
        if (!SendEchoResult(SCMAIL_ECHO_FAILED)) LogLine(kSendLost);
        return;
    }
    SendEchoResult(SCMAIL_ECHO_DONE);
    // The title ends at byte 50, so a shorter context cannot supply the notice. The sending player
    // has been answered by then either way.
    if (len < 50) return;
    char title[32];
    std::memcpy(title, ctx + 18, 32);
    title[31] = 0;
    // The receiver is looked up afresh by id, as it may have gone offline since the call was
    // queued; then the notice is skipped.
    if (SCPlayerMail* to = MailOf(Online(At<u32>(ctx, 10))))
        to->SendNewMailNotify(m_player->GetRoleName(), At<u32>(ctx, 14), title, 0);
}

void SCPlayerMail::ProcessDBEchoRet(IProcResult* r, const char* lostLine) {
    // The log line is written only when the echo could not be sent; delete passes null and so logs
    // nothing.
    if (!SendEchoResult(Succeeded(r) ? SCMAIL_ECHO_DONE : SCMAIL_ECHO_FAILED) && lostLine) LogLine(lostLine);
}

void SCPlayerMail::ProcessDBReturnMailRet(IProcResult* r, const u8* ctx, u32 len) {
    const bool ok = Succeeded(r);
    SendEchoResult(ok ? SCMAIL_ECHO_DONE : SCMAIL_ECHO_FAILED);
    if (!ok || len != 46) return;
    char title[32];
    std::memcpy(title, ctx + 14, 32);
    title[31] = 0;
    // The notice goes to the mail's original sender and names this player as the one it comes
    // from, with the returned flag set and no attachment flag.
    if (SCPlayerMail* to = MailOf(Online(At<u32>(ctx, 10)))) to->SendNewMailNotify(m_player->GetRoleName(), 0, title, 1);
}

u32 SCPlayerMail::SendEchoResult(u16 result) {
    if (!m_player) return 0;
    u8 msg[8] = {8, 2};
    Put(msg, 2, m_player->GetPlayerId());
    Put(msg, 6, result);
    return m_player->SendMsgToPlayerWorld(msg, sizeof msg) ? 1 : 0;
}

u32 SCPlayerMail::SendNewMailNotify(const char* sender, u32 attachment, const char* title, u32 returned) {
    if (!m_player) return 0;
    u8 msg[56] = {8, 1};
    Put(msg, 2, m_player->GetPlayerId());
    // The low bit marks a returned mail and the high half holds the attachment flag: a new mail
    // with money gives 0x10, a returned one 0x01.
    msg[6] = static_cast<u8>((returned ? 1 : 0) | (attachment << 4));
    PutText(msg, 7, sender, 17);
    PutText(msg, 24, title, 32);
    return SendDirect(msg, sizeof msg);
}
