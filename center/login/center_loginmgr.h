// The center's login manager (database id 1): the client gate, the fixed pool of login sessions and their
// pass, the login queue and its announcements, the registry of logged-in accounts, the routing of database
// results and billing answers to their sessions, the billing logout cache and the two caches of a move
// between the servers of a cross-server group.
//
// It is a center module; everything runs on the center runner, except the network server's acceptor, which
// hands new connections over through the server's ring.
#pragma once
#include <list>
#include <map>
#include <string>

#include "center/cplayer_link/social_billing.h"
#include "center/login/cplayersession.h"
#include "center/login/payment_quillmar.h"
#include "core/center_core.h"
#include "core/logic_module.h"
#include "platform/minimem_alloc.h"

class IServer;

// A billing logout waiting to be sent.
struct SLogoutCacheData {
    char account[32];
    u32 gameId;
    u32 accountId;
    SRoleInfo role;
    u32 lastSend;
};

// A move to another server that left from here.
struct SExchgeCacheData {
    char account[32];
    u32 gameId;
    u32 accountId;
    SRoleInfo role;
    u32 removeAt;  // Unix time; 0 = not set
};

// An exchange key for a player who will arrive here.
struct SExchgeKeyData {
    char account[32];
    char roleName[17];
    u32 gameId;
    u32 accountId;
    u32 authValue;
    u32 secondsLeft;
    char key[50];
    u32 expiry;
    u32 srcSvrId;
    i32 srcIndex;  // -2 the parent, -1 this server, i child i, -3 none of these
    SWorldPos pos;
};

// What an exchange key hands to the arriving login.
struct SExchgeTicket {
    u32 authValue = 0;
    u32 secondsLeft = 0;
    u32 accountId = 0;
    SWorldPos pos;
    char roleName[17] = {};
    u32 homeSvrId = 0;
};

// Database operations of the module's own calls (context byte 1; 0-3 and 10 belong to sessions).
enum SLOGINMGR_DBOP : u8 {
    SLDB_CHARGE = 4,
    SLDB_CHARGE_AUDIT = 5,
    SLDB_UNACK_CASH = 6,
    SLDB_UNACK_IBPAY = 7,
    SLDB_UNACK_IBUSE = 8,
    SLDB_ACCOUNT_NOTICE = 9,
};

class SCenterLoginMgr : public ICenterLogicModule, public ICenterGate, public IPaymentCallBack, public ISocialBilling {
public:
    SCenterLoginMgr();
    ~SCenterLoginMgr() override;

    // The pool, the billing link (unless On of section Payment is 0), both timed tasks and the bridge's report
    // sources (online players, queue, billing status, cross-server links); 0 on a failure.
    u32 Init() override;
    // Releases every session, closes the network server and the billing link.
    void Unit() override;
    void NotifyShutdown() override;
    // 1 when the logout cache is empty or 5 s have passed since NotifyShutdown.
    u32 ShutdownLoop() override;
    void ProcessDbRet(IProcResult* result) override;

    // Starts the network server on Port of section Net; 1 when listening, else "Net Open Gate failed" and 0.
    i32 OpenGate() override;
    // No new connection is taken; every pass ends the sessions that have not entered the game.
    void CloseGate() override { m_gateOpen = 0; }
    // Sessions in the id map and in the queue.
    u32 GetSessionCount() override;

    // One pass: a new connection, the sessions, the billing part. Every 50 ms.
    void Active();
    // The exchange keys and caches. Every second.
    void Active1FPS();

    // ---- For the sessions ----
    // Enters (or replaces) the account's registration; an empty account is ignored.
    void Reg(u32 gameId, const char* account, SCPlayerSession* session);
    void Unreg(u32 gameId, const char* account);
    SCPlayerSession* FindReged(u32 gameId, const char* account) const;
    u32 IsExchging(const char* account, u32 gameId) const;
    void ReqExchgeState(const char* account, u32 gameId);
    // Takes the exchange key of the account: 1 with the ticket filled and the key entry (and an exchange cache
    // entry of the same account) removed; 0 when there is no entry or the key differs.
    u32 ChkTocken(const char* account, u32 gameId, const char* key, SExchgeTicket& ticket);
    void RegExchgeSvr(const char* account, u32 gameId, u32 accountId, const SRoleInfo& role);
    void PayLogout(const char* account, u32 gameId, u32 accountId, const SRoleInfo& role);
    // The session in the id map, or null.
    SCPlayerSession* FindSession(u32 id) const;
    // A session of the id map whose state left the game (or may have): the pass walks it again.
    void MarkSessionDue(SCPlayerSession* s);
    u32 IsGateOpen() const { return m_gateOpen; }
    IPayment* GetPayment() const { return m_payment; }
    // The billing link to use instead of the one Init makes (tests); not owned.
    void SetPayment(IPayment* payment) { m_payment = payment; }

    // CRC-32 of the text with its terminating zero.
    static u32 GenAccID(const char* text);
    // A deleted league's group goes to billing as NSGroupDelete(name, b, a, c); 1 without a billing link.
    i32 ReqSocialDestroy(u32 a, u32 b, u32 c, const char* name) override;
    // A league founding: without a billing link answered at once through NSGroupCreateResult with success and
    // GenAccID(name); with one, NSGroupCreate with the name in the configured character set. 0 when the request
    // cannot be made (no player, no name, a name the character set cannot take, the link refused it).
    i32 ReqSocialCreate(ICPlayer* player, const char* name) override;
    // NSGroupTransfer(account, role id, b, a, game id, 0) with a billing link; 1 without one.
    i32 ReqSocialExchange(ICPlayer* player, u32 a, u32 b, const char* name) override;
    // NSGroupTransfer(account, a, c, b, the game id of section Payment, 0) with a billing link; 1 without one.
    i32 ReqSocialExchangeDir(const char* account, u32 a, u32 b, u32 c, const char* name) override;
    static std::string GenAccKey(u32 gameId, const char* account);

    // ---- For other services ----
    // The billing service's activity list (GetActivityList) and a draw of one gift (DrawActivity) for a
    // player, its id as the cache id; 1 when the request went. 0 without a billing link or when it could not
    // be sent: the player's world then gets its answer at once (an empty list, a failed draw), so the world's
    // gifter is not left waiting.
    i32 GetPaymentActivityLs(const char* account, u32 billAccId, u32 roleId, u32 kind, u32 level, u32 gameId,
                             u32 playerId);
    i32 DrawPaymentActivity(const char* account, u32 billAccId, u32 roleId, u32 activity, const char* text, i32 n,
                            u32 gameId, u32 playerId);
    u32 GetQueueCnt() const { return static_cast<u32>(m_queue.size()); }
    // The limit of online players (MaxCon at start; CPlayerMgr:ChgLgLine changes it).
    void SetMaxPlayers(u32 n) { m_maxPlayers = n; }
    // The id counter a manager starts from: the first session gets 0xFFFFFC19.
    static constexpr u32 kFirstIdCounter = 0xFFFFFC18u;
    // The session id after last: ids wrap past 0xFFFFFFFF and never take 0.
    static u32 NextSessionId(u32 last);
    // The places the login queue may fill: the player limit minus the active sessions and the reserved entries
    // (cross keys or exchange cache), never below 0.
    static i64 FreePlaces(i64 maxPlayers, u64 active, u64 reserved);
    u32 GetMaxPlayers() const { return m_maxPlayers; }
    u32 GetTotalOnlineCount() const;
    // Creates or refreshes the exchange key of a player moving here and answers the source server.
    void OnExchgeSvrReq(u32 srcSvrId, const char* account, const char* roleName, u32 gameId, u32 accountId,
                        const SWorldPos& pos, u32 authValue, u32 secondsLeft);
    void OnExchgRsp(u32 targetSvrId, const char* account, u32 gameId, const char* key);
    // Sends the move of an online player to the other server of the group; name omitted sends it home
    // without its role name. 0, with system message 59 to the player, when the link refused it.
    i32 ReqExchgSvr(SCPlayer* player, const SWorldPos& pos, u32 nameOmitted);
    void OnParentExchgerOffline(const char* account, u32 gameId);
    i32 SendExchgeOffline(const char* account, u32 gameId, i32 childIndex);
    void OnParentConnected();
    void OnParentDisconnected();
    u32 QueryUnAckIBPay();
    u32 QueryUnAckIBUse();
    u32 QueryUnAckCashExchg();
    // The pool statistics as one debug text.
    void DumpSys();
    // The key entry of an account key, or null (tests and the cross-server link).
    const SExchgeKeyData* FindExchgeKey(u32 gameId, const char* account) const;

    // ---- IPaymentCallBack ----
    i32 AddRef() override { return 0; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 0; }
    void EventNotify(_ORV_PaymentInfo& info) override;
    i32 UserAuthenticationResult(u32 sessionId, const char* account, int result, u32 accountId, int,
                                 u32 authValue, u32, u32) override;
    i32 JoinUserAuthenticationResult(u32 sessionId, const char* account, int result, u32 accountId,
                                     u32 authValue) override;
    i32 NSRoleCreateResult(u32 sessionId, const char* account, int result, u32 roleId) override;
    i32 NSRoleRenameResult(u32 sessionId, const char* account, int result) override;
    i32 NSRoleDeleteResult(u32, const char*, int) override { return 1; }
    i32 NSGroupCreateResult(u32 playerId, const char* account, int result, u32 leagueId) override;
    i32 NSGroupDeleteResult(u32, const char*, int) override { return 1; }
    i32 NSGroupTransferResult(u32, const char*, int) override { return 1; }
    i32 RoleEnterGameResult(u32 sessionId, const char* account, int result, u32, u32 secondsLeft) override;
    i32 RoleLeaveGameResult(u32, const char*, int, u32, u32) override { return 1; }
    i32 GetActivityListResult(u32 playerId, const char* account, int result, _ORV_PaymentActivityItem* items,
                              u32 count) override;
    i32 DrawActivityResult(u32 playerId, const char* account, int result) override;
    i32 CashExchangeResult(u32, const char* account, int result, u64 recordId, int) override;
    i32 UserIBUseResult(u32, const char* account, int result, u64 recordId) override;
    i32 UserIBPayResult(u32, const char* account, int result, u64 recordId, u32) override;
    i32 UserChargeNotify(u32 accountId, u64 detailId, u32 amount, u32 x, u32 y, u32 gameId, u16 u,
                         u32 v) override;
    i32 UserChargeAuditNotify(u32 a, u32 b, u64 lower, u64 upper, u32 c, u32 d) override;
    i32 CreateOrUpdateUserNotify(u32 a, u32 b, const char* account, const char* text, u32 c) override;

private:
    static void ActiveTask(void* self);
    static void Active1FPSTask(void* self);

    void ProcessConnection();
    void ProcessSessions();
    void ProcessPayment();
    void ProcessLogutCache();
    void ProcessExchgeKeyset();
    void ProcessExchgCache();
    void UnregAllExchgeCache();
    void ChkAllExchgeCache();
    void DlyUnregAllExchgCache();
    void ReleaseSession(SCPlayerSession* s);
    // Database results that answer the billing service.
    void OnDbCharge(IProcResult* result, const u8* context, u32 length);
    void OnDbChargeAudit(IProcResult* result, const u8* context, u32 length);
    void OnDbUnAcked(IProcResult* result, u8 op);
    void AnnounceQueue();

    u32 m_gateOpen = 0;
    u64 m_lastAnnounce = 0;
    u32 m_shutdownStamp = 0;
    u32 m_idCounter = kFirstIdCounter;
    std::map<u32, SCPlayerSession*> m_sessions;
    // The sessions of m_sessions the pass walks: every one not in the game, and ones that entered it since
    // their last walk. A session in the game has nothing due until its state changes.
    std::map<u32, SCPlayerSession*> m_due;
    std::map<std::string, SCPlayerSession*> m_accounts;
    std::list<SCPlayerSession*> m_queue;
    u32 m_queueChanged = 0;
    u32 m_maxPlayers = 0;
    IPayment* m_payment = nullptr;
    i32 m_lastPayEvent = 0;
    u64 m_lastRequery = 0;
    SMiniBlockAlloc m_pool;
    u32 m_poolMade = 0;
    u32 m_poolBlocks = 0;  // the pool rounds up to whole pages; sessions stop at this count
    u32 m_poolUsed = 0;
    std::map<u32, SLogoutCacheData> m_logoutCache;
    std::map<std::string, SExchgeCacheData> m_exchgeCache;
    std::map<std::string, SExchgeKeyData> m_keys;
};

// The center's login manager; null off the center or when its slot holds another module.
SCenterLoginMgr* SGetCenterLoginMgr();
