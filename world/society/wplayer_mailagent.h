// The mail part of one world player: the mail box window's list page and opened mail, taking money and
// attachments (paying the price first), deleting and returning, and sending the player's own mails with money,
// a price and up to 6 attachments. Money and items move on the world at once and come back when the center
// reports a failure; what cannot come back goes to the player by system mail. A player's send first stores
// what it took as owed (records/owed_store.h), which the mail takes out when it is stored: a send whose answer
// never comes (a time-out, a logout) is given back from the store, once, when the mail was not stored. A plain member of the player
// object, bound with Init(owner pool index) and released with Unit(); the owning world's runner.
#pragma once
#include "platform/base.h"
#include "records/owed_store.h"
#include "world/item/itemtransfer.h"

class IProcResult;
class SPlayer;

class SWPlayerMailAgent {
public:
    static constexpr u32 kPageSize = 6, kMaxPlus = 6, kTextSize = 512;
    // A list header as kept.
    struct SHead {
        u32 id = 0;
        char sender[17] = {};
        char title[32] = {};
        i32 money = 0, price = 0;
        u8 senderKind = 0, low61 = 0, plusFlag = 0, state = 0;
        u32 n63 = 0, n67 = 0;
    };
    enum : u32 { kOpNone = 0, kOpMoney = 1, kOpPlus = 2, kOpSend = 3, kOpDelete = 4, kOpReturn = 5 };

    SWPlayerMailAgent();
    void Init(int ownerPoolIndex);
    void Unit();
    // The mail window closed: the list and the opened mail are forgotten.
    void Close() { ClearCache(); }
    void ClearCache();
    void CloseCurMail();
    // 0 when at most 100 ms passed since the last operation; else notes now.
    u32 ChkOpTime();
    i32 FindInListCache(u32 mailId) const;

    // ---- client family 19 (the whole message) ----
    void ProcessClientMsg(const u8* msg, u32 len);
    // ---- center family 8 ----
    void SendNewmailCount(u16 count);
    // Client kind 1.
    void SendNewmailNotify(u32 kind, const char* sender, const char* title);
    void OnEcho(u32 result);
    void OnListPage(const u8* msg, u32 len);
    void OnMailContent(const u8* msg, u32 len);
    void OnEchoDel(u32 result);
    void OnEchoReturn(u32 result);
    // The answer of the owed row a send stores before it goes to the center (records/owed_store.h): stored,
    // the mail goes; refused, the send is given back.
    void OnSendGuardRet(IProcResult* result);

    u32 ReqFetchListToCenter(u8 page, u8 mask, const char* text);
    u32 ReqNewmailCount();
    void SendCurMailToClient();
    // The mail that carries a collected price to its payee; 1 when queued.
    u32 SendMoneyMail(const char* receiver, i32 amount, const char* title);
    // A mail in the player's name built like a system mail; nothing is charged. Refused while a client call
    // runs (content only).
    u32 SendMailPlus(const char* receiver, const char* title, const char* text, i32 money = 0, i32 price = 0,
                     i32 genre = 0, i32 detail = 0, i32 particular = 0, i32 level = 0, i32 count = 0, u32 bound = 0,
                     i32 timeLimit = -1);

    // ---- views (the world's own checks) ----
    u32 GetPending() const { return m_pending; }
    u32 GetCacheCount() const { return m_cacheN; }
    const SHead& GetCacheHead(u32 i) const { return m_cache[i < kPageSize ? i : 0]; }
    i32 GetCurMail() const { return m_cur; }
    u32 GetCurPlusCount() const { return m_curPlusN; }
    void SetLastOpTime(u32 t) { m_lastOp = t; }
    // When the pending operation began (milliseconds of SGetMilliSecondes); its time-outs count from here.
    void SetPendingSince(u32 t) { m_pendingSince = t; }

private:
    SPlayer* Owner() const;
    void Msg(i32 index) const;
    u32 InMailWindow() const;
    void ReqList(const u8* msg, u32 len);
    void ReqOpen(const u8* msg, u32 len);
    void ReqTakeMoney();
    void ReqTakePlus(const u8* msg, u32 len);
    void ReqDelete(const u8* msg, u32 len);
    void ReqReturn(const u8* msg, u32 len);
    void ReqSend(const u8* msg, u32 len);
    u32 TakeFailed(u32 result);
    void EchoMoney(u32 result);
    void EchoPlus(u32 result);
    void EchoSend(u32 result);
    void BeginPending(u32 op);
    void EndPending();
    // The pending operation no longer holds the player's logout.
    void Uncount();
    // Gives money back to the player; what its purse refuses goes to it by system mail.
    void GiveBack(i32 amount, const char* what);
    void MoneyToSelf(i32 amount, const char* what, const char* lost);
    const char* SysTitle() const;
    // Puts a record into the bag; what does not fit goes to the player by system mail.
    void ItemsBack(const SItemTransferDataV2* recs, u32 n, i32 logEvent);
    void PayPrice(i32 price, const char* sender);

    i32 m_owner = -1;
    u32 m_lastOp = 0;
    SHead m_cache[kPageSize];
    u32 m_cacheN = 0;
    i32 m_cur = -1;
    char m_curText[kTextSize] = {};
    u32 m_curTextLen = 0;
    SItemTransferDataV2 m_curPlus[kMaxPlus];
    u32 m_curPlusN = 0;
    u32 m_pending = kOpNone;
    u32 m_counted = 0;
    u32 m_pendingSince = 0;
    u8 m_filterMask = 0;
    char m_filterText[32] = {};
    // The pending operation's data.
    u32 m_opMail = 0;
    i32 m_opPrice = 0, m_opMoney = 0;
    char m_opName[17] = {};
    char m_opTitle[32] = {};
    SItemTransferDataV2 m_opRec;
    i32 m_opIndex = -1, m_opRoom = -1, m_opX = -1, m_opY = -1;
    i32 m_opTax = 0, m_opTaxMoney = 0, m_opPostage = 0;
    SItemTransferDataV2 m_opRecs[kMaxPlus];
    u32 m_opRecN = 0;
    // A money mail is on its way: its payee and amount, mailed by the system when it fails.
    u32 m_opMoneyMail = 0;
    // A player's send waits for its owed row (m_guardWait) and then carries its id; the message it sends.
    u32 m_guardWait = 0, m_guardId = 0;
    u8 m_sendMsg[68 + kTextSize + kMaxPlus * kOwedRecordSize] = {};
    u32 m_sendLen = 0;
    // A send the center never answered is left to the owed store, which settles it from what the database
    // holds; the box is free again.
    void SendTimedOut();
    // A take the center never answered is settled at the database from what the mail holds now (the money or
    // attachment owed to the player and the price to its payee, or the price back); 1 when queued.
    u32 SettleTake();
};
