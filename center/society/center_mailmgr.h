// The center's mail service ("CMailMgr"): world family 7 requests handed to the requesting player's mail part,
// the mail procedure results (database id 6), system mails and mails to all, new-mail notices, and the tickets
// of the money- and item-moving calls that shut-down waits for. Center runner only.
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/logic_module.h"
#include "platform/base.h"

class ICPlayer;
class IProcResult;

// Result kinds, byte 1 of a mail call's context.
enum SMailCtxKind : u8 {
    SMCK_COUNTNEW = 0,
    SMCK_LIST = 1,
    SMCK_GETMAIL = 2,
    SMCK_SEND = 3,
    SMCK_FETCHMONEY = 4,
    SMCK_FETCHPLUS = 5,
    SMCK_DELETE = 6,
    SMCK_RETURN = 7,
    SMCK_SYSSEND = 8,
    SMCK_SENDALL = 9,
};
constexpr u8 kMailDbId = 6;
// Mail string kinds this service uses.
constexpr i32 kMailStrBusy = 2, kMailStrReturned = 14, kMailStrSysSender = 15;

class SCenterMailMgr : public ICenterLogicModule {
public:
    // Publishes "CMailMgr" and registers the overdue check (1000 ms); 0 when either fails.
    u32 Init() override;
    // 1 once no important operation is outstanding.
    u32 ShutdownLoop() override { return m_tickets.empty() ? 1 : 0; }
    void ProcessDbRet(IProcResult* result) override;
    // Family 7; each sub-id's message is length-checked before a field is read, a malformed one dropped with
    // a log line.
    void ProcessWorldMsg(u32 worldId, const u8* msg, int len) override;

    // ---- important-operation tickets ----
    // The ticket the next important operation carries: the last one + 1, never 0. Changes nothing.
    u32 QueryImportantOPTicket() const { return m_ticket + 1 == 0 ? 1 : m_ticket + 1; }
    // The operation was queued: shut-down waits for the result that carries its ticket.
    void RegImportantOPTicket(u32 ticket);
    // A result carrying that ticket came back.
    void OnTicketBack(u32 ticket) { m_tickets.erase(ticket); }
    u32 GetOutstandingCount() const { return static_cast<u32>(m_tickets.size()); }

    // ---- system mail ----
    // Receiver and title (at most 30 characters) and text (at most 511) required, money and amount2 not
    // negative, the database index -1 or a child's; not stored on a cross-server host for index -1. An empty
    // sender is the system's name. The receiver, when online, hears of it once it is queued. 1 when queued.
    // A mail the database refuses (its receiver is gone) writes a game-log row with its receiver, money and
    // every attachment; when a role sent it (a gift bought for the receiver) its money and attachments are
    // owed to that role instead (records/owed_store.h).
    u32 SysSendMail(const char* receiver, const char* title, const char* text, i32 mailClass, i32 money,
                    i32 amount2, const u8* plus, u32 plusLen, const char* sender, i32 dbIndex);
    // A mail to every role of at least that level on this server's database; not on a cross-server host.
    u32 SysSendMailToAll(const char* title, const char* text, i32 mailClass, i32 money, i32 amount2,
                         const u8* plus, u32 plusLen, i32 level, const char* sender);
    // Script form: no attachments, the system sender, this server's database.
    u32 SysSendMail(const char* receiver, const char* title, const char* text, i32 mailClass = 1, i32 money = 0,
                    i32 amount2 = 0) {
        return SysSendMail(receiver, title, text, mailClass, money, amount2, nullptr, 0, nullptr, -1);
    }

    // New-mail notices without database work: to every online player / to one by name.
    void NotifyToAll(const char* sender, u32 attachment, const char* title, u32 returned);
    void NotifyToPly(const char* receiver, const char* sender, u32 attachment, const char* title, u32 returned);

    // Expiry is the procedures' work; the check has nothing to do on the center.
    void ChkOverdateInvoker() {}

private:
    void ReqFetchMailList(ICPlayer* p, const u8* msg, u32 len);
    void ReqSendSysMail(const u8* msg, u32 len);

    // A system mail on its way, by ticket, kept until its answer says whether it was stored.
    struct SSysMailSent {
        std::string receiver, sender, title;
        i32 money = 0, amount2 = 0, dbIndex = -1;
        u8 toAll = 0;
        std::vector<u8> plus;
    };
    void OnSysMailRet(u32 ticket, IProcResult* result);
    void SysMailRefused(const SSysMailSent& m);

    u32 m_ticket = 0;
    std::unordered_set<u32> m_tickets;
    std::unordered_map<u32, SSysMailSent> m_sysMails;
};

// The mail string kind to the player as a system message by string id (display bytes kind, 7; third 0), to
// its current world. Nothing for a null player.
void SCenterSendMailMsg(ICPlayer* player, i32 kind);
