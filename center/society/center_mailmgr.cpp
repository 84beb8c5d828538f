/*
 * Checks family 7 requests for length and for ended text, hands them to the online player's mail
 * part, and queues system mails on the database. A system mail takes a ticket that travels in the
 * call's context; once the call is queued, the ticket is registered and a copy of the mail is kept
 * under it. The result comes back through ProcessDbRet, which releases the ticket and, for a
 * system mail, takes the copy out again. A refused mail is logged from that copy and, if a role
 * sent it, booked as owed to that role.
 */
#include "center/society/center_mailmgr.h"

#include <cstdio>
#include <cstring>

#include "center/cplayer_link/cplayer_link.h"
#include "center/society/cplayer_mail.h"
#include "center/society/cplayer_society.h"
#include "core/center_core.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "core/time_task.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "records/owed_store.h"

namespace {

// Field widths include the terminating zero: 16 characters of name, 31 of title. The limit of 30
// is tighter than the field, so a title of 31 characters passes the message check and is then
// refused by SysSendMail.
constexpr u32 kNameField = 17, kTitleField = 32;
constexpr u32 kMaxTitleChars = 30, kMaxTextChars = 511;
// Fixed sizes of family 7 by sub-id (sub 2, 4 and 7 are followed by counted bytes).
constexpr u32 kSubSize[9] = {40, 10, 68, 10, 12, 10, 59, 85, 6};

void DropLine(const char* what, u32 sub, int len) {
    char line[128];
    std::snprintf(line, sizeof line, "Mail message dropped: sub %u %s (%d bytes)", sub, what, len);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 5);
}

// Copies the bytes out because fields lie at unaligned offsets, such as the i16 at 63. It checks
// no bounds; the caller must have compared at + sizeof(T) with the message length.
template <class T>
T At(const u8* msg, u32 at) {
    T v;
    std::memcpy(&v, msg + at, sizeof v);
    return v;
}

// A text field holds its terminating zero inside the field.
bool Ended(const u8* msg, u32 at, u32 field) { return std::memchr(msg + at, 0, field) != nullptr; }

SCPlayerMail* MailOf(ICPlayer* p) {
    SCPlayerSociety* s = SCPlayerSociety::Of(p);
    return s ? &s->GetMail() : nullptr;
}

// A player whose offline time is set can still be in the directory but counts as not found, so
// requests and results for that player go no further.
ICPlayer* FindById(u32 id) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d ? d->FindCPlayer(id) : nullptr;
    return p && !p->GetOfflineTime() ? p : nullptr;
}

ICPlayer* FindByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d && name && name[0] ? d->FindCPlayerByName(name) : nullptr;
    return p && !p->GetOfflineTime() ? p : nullptr;
}

const char* SysSenderName() {
    SStringRes* res = SGetStringRes();
    const char* s = res ? res->MailResString(kMailStrSysSender) : nullptr;
    return s ? s : "";
}

// The game-log event of a system mail the database refused: one row for the mail, one per attachment.
constexpr i32 kLogSysMailRefused = 262;
// Fields of an attachment's record that name it.
constexpr u32 kRecGenre = 2, kRecDetail = 3, kRecParticular = 5, kRecLevel = 7, kRecUuid = 46, kRecCount = 104;
constexpr u32 kRecUuidSize = 50;

bool ValidDbIndex(i32 dbIndex) {
    if (dbIndex == -1) return true;
    SCenterCore* core = SGetCenterCoreOfCall();
    return core && dbIndex >= 0 && dbIndex < core->GetChildCount();
}

}  // namespace

u32 SCenterMailMgr::Init() {
    if (!SPublishScriptGlobal(this, "SCenterMailMgr", "CMailMgr")) return 0;
    m_ticket = 0;
    m_tickets.clear();
    m_sysMails.clear();
    return SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCenterMailMgr*>(self)->ChkOverdateInvoker(); },
                        this)
               ? 1
               : 0;
}

// QueryImportantOPTicket only computes the next number; this call is what uses it up. Two queries
// without a registration between them give the same ticket, and the second mail's kept copy would
// then overwrite the first.
void SCenterMailMgr::RegImportantOPTicket(u32 ticket) {
    m_ticket = ticket;
    m_tickets.insert(ticket);
}

// A system mail's context is [id][kind][ticket], 6 bytes; a player's is [id][kind][player
// id][ticket], 10 bytes. The ticket is released before the player is looked up, so a player who
// has gone offline does not hold up shut-down. Ticket 0 means none was attached, since
// QueryImportantOPTicket never gives 0.
void SCenterMailMgr::ProcessDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    if (!ctx || len <= 1) return;
    const u8 kind = ctx[1];
    if (kind == SMCK_SYSSEND || kind == SMCK_SENDALL) {
        if (len >= 6) OnSysMailRet(At<u32>(ctx, 2), result);
        return;
    }
    if (len < 10) return;
    const u32 ticket = At<u32>(ctx, 6);
    if (ticket) OnTicketBack(ticket);
    if (SCPlayerMail* mail = MailOf(FindById(At<u32>(ctx, 2)))) mail->ProcessDBRet(result);
}

void SCenterMailMgr::OnSysMailRet(u32 ticket, IProcResult* result) {
    OnTicketBack(ticket);
    auto it = m_sysMails.find(ticket);
    if (it == m_sysMails.end()) return;
    // Takes the copy out and erases the entry before acting on the result, so a repeated ticket
    // finds nothing and cannot owe the same goods twice.
    const SSysMailSent m = std::move(it->second);
    m_sysMails.erase(it);
    // Only execution code 0 together with return code 1 counts as stored; if either differs, the
    // mail is treated as refused.
    if (result->GetExeCode() != 0 || result->GetRetCode() != 1) SysMailRefused(m);
}

void SCenterMailMgr::SysMailRefused(const SSysMailSent& m) {
    const u32 n = static_cast<u32>(m.plus.size()) / kOwedRecordSize;
    char line[256];
    std::snprintf(line, sizeof line, "System mail refused at the database: to %s from %s, title %s, money %d, %d, %u items",
                  m.toAll ? "all" : m.receiver.c_str(), m.sender.c_str(), m.title.c_str(), m.money, m.amount2, n);
    ILogicLoger* log = SGetLoger();
    if (log) log->SysDbgLog(line, 0, 5);
    char text[96];
    std::snprintf(text, sizeof text, "%.16s;%.16s;%.31s", m.toAll ? "" : m.receiver.c_str(), m.sender.c_str(),
                  m.title.c_str());
    if (log) log->CommonLog(kLogSysMailRefused, nullptr, nullptr, nullptr, m.money, m.amount2, text, 0, -1);
    for (u32 i = 0; i < n; ++i) {
        const u8* r = m.plus.data() + i * kOwedRecordSize;
        char uuid[kRecUuidSize];
        // The field may fill all 50 bytes without a zero, so the last byte of the copy is
        // overwritten before it is read as text.
        std::memcpy(uuid, r + kRecUuid, sizeof uuid);
        uuid[sizeof uuid - 1] = 0;
        const SLUUID item(uuid);
        char rec[160];
        std::snprintf(rec, sizeof rec, "%s;%u,%u,%u,%u", text, r[kRecGenre], At<u16>(r, kRecDetail),
                      At<u16>(r, kRecParticular), At<u16>(r, kRecLevel));
        if (log) log->CommonLog(kLogSysMailRefused, &item, nullptr, nullptr, 0, At<u16>(r, kRecCount), rec, i + 1, -1);
        std::snprintf(line, sizeof line, "System mail to %s refused, item %u: %u,%u,%u,%u x%u %s", m.receiver.c_str(),
                      i + 1, r[kRecGenre], At<u16>(r, kRecDetail), At<u16>(r, kRecParticular), At<u16>(r, kRecLevel),
                      At<u16>(r, kRecCount), uuid);
        if (log) log->SysDbgLog(line, 0, 5);
    }
    // A mail a role sent carried what that role paid for: it is owed to the role.
    if (m.toAll || m.sender.empty() || m.sender == SysSenderName()) return;
    // Money and attachments are booked separately, with the database index the mail was sent with.
    // Money 500 with two records gives one entry of 500 and one holding 2 * kOwedRecordSize bytes.
    if (m.money > 0) SStoreOwed(0, m.sender.c_str(), OWED_MONEY, m.money, 11, nullptr, nullptr, 0, m.dbIndex);
    if (n > 0) SStoreOwed(0, m.sender.c_str(), OWED_ITEMS, 0, 35, nullptr, m.plus.data(), n * kOwedRecordSize, m.dbIndex);
}

void SCenterMailMgr::ProcessWorldMsg(u32, const u8* msg, int len) {
    if (!msg || len < 2) return;
    const u32 sub = msg[1];
    // Must come before the table lookup: kSubSize has nine entries, 0 to 8.
    if (sub > 8) return;
    const u32 n = static_cast<u32>(len);
    if (n < kSubSize[sub]) return DropLine("too short", sub, len);
    // Sub 7 leaves before the player lookup because its byte 2 is the mail class, not the start of
    // a player id.
    if (sub == 7) return ReqSendSysMail(msg, n);
    ICPlayer* p = FindById(At<u32>(msg, 2));
    SCPlayerMail* mail = MailOf(p);
    if (!mail) return;
    switch (sub) {
        case 0:
            if (!Ended(msg, 8, kTitleField)) return DropLine("filter not ended", sub, len);
            return ReqFetchMailList(p, msg, n);
        case 1:
            return mail->ProcessReqFetchMail(msg, n);
        case 2: {
            // The signs are tested before the sum because the sum is unsigned: t = -1 would turn
            // 68 + t into 67 and pass. With t = 100 and a = 20 the message must have at least 188
            // bytes.
            const i16 t = At<i16>(msg, 63), a = At<i16>(msg, 65);
            if (t < 0 || a < 0 || 68u + static_cast<u32>(t) + static_cast<u32>(a) > n)
                return DropLine("lengths past the end", sub, len);
            if (!Ended(msg, 6, kNameField) || !Ended(msg, 23, kTitleField)) return DropLine("text not ended", sub, len);
            return mail->ProcessReqSendMail(msg, n);
        }
        case 3:
            return mail->ProcessReqFetchMoney(msg, n);
        case 4: {
            const i16 r = At<i16>(msg, 10);
            if (r < 0 || 12u + static_cast<u32>(r) > n) return DropLine("lengths past the end", sub, len);
            return mail->ProcessReqFetchPlus(msg, n);
        }
        case 5:
            return mail->ProcessReqDelMail(msg, n);
        case 6:
            if (!Ended(msg, 10, kNameField) || !Ended(msg, 27, kTitleField))
                return DropLine("text not ended", sub, len);
            return mail->ProcessReqReturnMail(msg, n);
        case 8:
            return mail->ProcessReqNewmail(msg, n);
        default:
            return;
    }
}

// Relies on ProcessWorldMsg having found the player's mail part, since MailOf(p) is used here
// unchecked. Byte 7 with the value 4 set passes id filter 0, otherwise -1. When the fetch cannot
// be started, the player gets the busy message.
void SCenterMailMgr::ReqFetchMailList(ICPlayer* p, const u8* msg, u32) {
    // Filtered lists are not served.
    if (msg[8] != 0) return;
    const i32 idFilter = (msg[7] & 4) ? 0 : -1;
    if (!MailOf(p)->DBFetchMailList(msg[6], "", "", idFilter)) SCenterSendMailMsg(p, kMailStrBusy);
}

// Layout: mail class at 2, receiver at 3, sender at 20, title at 37, money at 69, amount2 at 73,
// the two lengths at 77 and 79, database index at 81, then the text from 85 and the attachments
// straight after it. With t = 6 and a = 0 the message needs 91 bytes and a null attachment pointer
// is passed.
void SCenterMailMgr::ReqSendSysMail(const u8* msg, u32 len) {
    const i16 t = At<i16>(msg, 77), a = At<i16>(msg, 79);
    if (t < 0 || a < 0 || 85u + static_cast<u32>(t) + static_cast<u32>(a) > len)
        return DropLine("lengths past the end", 7, static_cast<int>(len));
    if (!Ended(msg, 3, kNameField) || !Ended(msg, 20, kNameField) || !Ended(msg, 37, kTitleField))
        return DropLine("text not ended", 7, static_cast<int>(len));
    const u8* text = msg + 85;
    // The text travels with its terminating zero; one without it is refused.
    if (t < 1 || text[t - 1] != 0) return DropLine("text not ended", 7, static_cast<int>(len));
    const i32 dbIndex = At<i32>(msg, 81);
    if (!ValidDbIndex(dbIndex)) return DropLine("bad database index", 7, static_cast<int>(len));
    if (!SysSendMail(reinterpret_cast<const char*>(msg + 3), reinterpret_cast<const char*>(msg + 37),
                     reinterpret_cast<const char*>(text), msg[2], At<i32>(msg, 69), At<i32>(msg, 73),
                     a ? text + t : nullptr, static_cast<u32>(a), reinterpret_cast<const char*>(msg + 20), dbIndex)) {
        // What it carried is gone with it: say so, naming the receiver and the title.
        char line[160];
        std::snprintf(line, sizeof line, "System mail refused: to %.16s, title %.31s, money %d", reinterpret_cast<const char*>(msg + 3),
                      reinterpret_cast<const char*>(msg + 37), At<i32>(msg, 69));
        if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 5);
    }
}

u32 SCenterMailMgr::SysSendMail(const char* receiver, const char* title, const char* text, i32 mailClass, i32 money,
                                i32 amount2, const u8* plus, u32 plusLen, const char* sender, i32 dbIndex) {
    if (!receiver || !receiver[0] || !title || !title[0] || std::strlen(title) > kMaxTitleChars) return 0;
    if (!text || !text[0] || std::strlen(text) > kMaxTextChars || money < 0 || amount2 < 0) return 0;
    if (plusLen && !plus) return 0;
    if (!ValidDbIndex(dbIndex)) return 0;
    if (dbIndex == -1 && SIsCurSvrDataLimit()) return 0;
    const u32 ticket = QueryImportantOPTicket();
    u8 ctx[6] = {kMailDbId, SMCK_SYSSEND};
    std::memcpy(ctx + 2, &ticket, 4);
    const char* from = sender && sender[0] ? sender : SysSenderName();
    const SBinary body{reinterpret_cast<const u8*>(text), static_cast<u32>(std::strlen(text) + 1)};
    const SBinary att{plus, plusLen};
    if (!SDBSendMail(from, receiver, title, 0, 2, mailClass, body, att, money, amount2, 30, 0, 0, ctx, sizeof ctx,
                     dbIndex))
        return 0;
    // Registration waits for the queued call: after a failed one nothing stays outstanding, no
    // copy is kept and the next mail gets the same number.
    RegImportantOPTicket(ticket);
    SSysMailSent& kept = m_sysMails[ticket];
    kept.receiver = receiver, kept.sender = from, kept.title = title;
    kept.money = money, kept.amount2 = amount2, kept.dbIndex = dbIndex, kept.toAll = 0;
    // Cuts off a trailing partial record, so the kept copy holds whole records for SysMailRefused
    // to walk.
    if (plusLen) kept.plus.assign(plus, plus + (plusLen / kOwedRecordSize) * kOwedRecordSize);
    // The notice's attachment flag is 1 for money or attachments; amount2 alone leaves it 0.
    if (SCPlayerMail* mail = MailOf(FindByName(receiver)))
        mail->SendNewMailNotify(from, money > 0 || plusLen > 0 ? 1 : 0, title, 0);
    return 1;
}

u32 SCenterMailMgr::SysSendMailToAll(const char* title, const char* text, i32 mailClass, i32 money, i32 amount2,
                                     const u8* plus, u32 plusLen, i32 level, const char* sender) {
    if (SIsCurSvrDataLimit()) return 0;
    if (!title || !title[0] || std::strlen(title) > kMaxTitleChars) return 0;
    if (!text || !text[0] || std::strlen(text) > kMaxTextChars) return 0;
    if (money < 0 || amount2 < 0 || level < 0 || (plusLen && !plus)) return 0;
    const u32 ticket = QueryImportantOPTicket();
    u8 ctx[6] = {kMailDbId, SMCK_SENDALL};
    std::memcpy(ctx + 2, &ticket, 4);
    const char* from = sender && sender[0] ? sender : SysSenderName();
    const SBinary body{reinterpret_cast<const u8*>(text), static_cast<u32>(std::strlen(text) + 1)};
    const SBinary att{plus, plusLen};
    if (!SDBSendMailToAll(from, title, 0, 1, mailClass, body, att, money, amount2, 30, 0, 0, level, ctx, sizeof ctx,
                          -1))
        return 0;
    RegImportantOPTicket(ticket);
    SSysMailSent& kept = m_sysMails[ticket];
    // The receiver stays empty and dbIndex keeps its -1. toAll makes SysMailRefused stop after
    // logging, whoever the sender was, so nothing is owed.
    kept.sender = from, kept.title = title;
    kept.money = money, kept.amount2 = amount2, kept.toAll = 1;
    if (plusLen) kept.plus.assign(plus, plus + (plusLen / kOwedRecordSize) * kOwedRecordSize);
    return 1;
}

void SCenterMailMgr::NotifyToAll(const char* sender, u32 attachment, const char* title, u32 returned) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    if (!d) return;
    struct Args {
        const char* sender;
        u32 attachment;
        const char* title;
        u32 returned;
    } args{sender, attachment, title, returned};
    // The callback is a captureless lambda, so the arguments reach it through the void pointer.
    // They live in this stack frame and point to the caller's strings, so the walk has to finish
    // before the function returns.
    d->ForEachCPlayer(
        [](ICPlayer* p, void* c) -> u32 {
            const Args& a = *static_cast<Args*>(c);
            if (SCPlayerMail* mail = p && !p->GetOfflineTime() ? MailOf(p) : nullptr)
                mail->SendNewMailNotify(a.sender, a.attachment, a.title, a.returned);
            return 1;
        },
        &args);
}

void SCenterMailMgr::NotifyToPly(const char* receiver, const char* sender, u32 attachment, const char* title,
                                 u32 returned) {
    if (SCPlayerMail* mail = MailOf(FindByName(receiver))) mail->SendNewMailNotify(sender, attachment, title, returned);
}

void SCenterSendMailMsg(ICPlayer* player, i32 kind) {
    SCPlayerSociety* s = SCPlayerSociety::Of(player);
    SStringRes* res = SGetStringRes();
    if (!s || !res) return;
    s->GetChater().SysMsgID(res->MailResStringID(kind), kind, 7, 0, 0);
}
