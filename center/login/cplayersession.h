// One client connection's login session on the center, from the accepted connection to the hand-over of the
// connection to a world or its close: the login request (version, duplicate, web token, exchange key,
// billing or local account check), the login queue, the role list, the role requests and the way out.
//
// Sessions live in the login manager's pool and run only on the center runner; nothing here is locked.
#pragma once
#include "platform/base.h"
#include "records/cplayer_shrdata.h"

class IConnection;
class IProcResult;
class SCenterLoginMgr;
class SCPlayer;

// One role of an account's role page as the session keeps it.
struct SRoleInfo {
    char name[17];
    u32 roleId;
    char uuid[50];
    i32 map;
    u32 entryValue;
    u32 flags;  // bit 0: may enter the game; bit 1: may be deleted
    i32 level;
    i32 cls;
    i32 money;
    i32 boundMoney;
    i64 exp;
    u32 holdMark;  // nonzero: may not enter the game
};

// The session states, by number.
enum SSESSION_STATE : i32 {
    SSS_DEF = 0,
    SSS_WAIT_CLIENT_ACCEPT_PWD = 1,
    SSS_WAIT_PAY_VERYFY = 2,
    SSS_WAIT_PAY_CREATE = 3,
    SSS_WAIT_PAY_ENTER_GAME = 4,
    SSS_WAIT_QUEUE = 5,
    SSS_WAIT_REQ = 6,
    SSS_WAIT_DEL_ROLE_RESULT = 7,
    SSS_WAIT_CRET_ROLE_RESULT = 8,
    SSS_WAIT_LIST_ROLE_RESULT = 9,
    SSS_WAIT_PAYMENT_RENAME = 10,
    SSS_WAIT_RENAME_RESULT = 11,
    SSS_PLAYING = 12,
    SSS_SHUT_WAIT = 13,
    SSS_LEAVING = 14,
    SSS_COUNT = 15
};

// Result codes of the login result message.
enum SLOGIN_RESULT : i32 {
    SLR_OK = 1,
    SLR_PAY_REFUSED = 2,
    SLR_PAY_UNREACHABLE = 3,
    SLR_VERSION = 4,
    SLR_DUPLICATE = 5,
    SLR_AUTH = 6,
    SLR_ROLE_LIMIT = 7,
    SLR_ROLE_NAME = 8,
    SLR_NOT_ALLOWED = 9,
    SLR_ROLE_EXISTS = 10,
    SLR_PAY_1406 = 11,
    SLR_PAY_1411 = 12,
    SLR_ENTER = 14,
    SLR_PAY_1433 = 16,
    SLR_PAY_ROLE = 17,
    SLR_OK_NO_ENTER = 18,
    SLR_NO_ENTER = 19
};

// Database operations of a session's calls (context byte 1).
enum SSESSION_DBOP : u8 {
    SSDB_ROLE_LIST = 0,
    SSDB_CREATE = 1,
    SSDB_DELETE = 2,
    SSDB_RENAME = 3,
    SSDB_LOCAL_ACCOUNT = 10,  // the stored digest of a local account
};

constexpr u32 kSessionRoleRecords = 36;
constexpr u32 kRolesPerPage = 5;

class SCPlayerSession {
public:
    SCPlayerSession();
    ~SCPlayerSession();
    SCPlayerSession(const SCPlayerSession&) = delete;
    SCPlayerSession& operator=(const SCPlayerSession&) = delete;

    // 0 for id 0 or a null connection; otherwise the initial values (state 0, the peer from the connection)
    // and 1. The session holds the connection until Unit. mgr is the manager that owns the session.
    u32 Init(SCenterLoginMgr* mgr, u32 id, IConnection* connection);
    // Id 0, the connection shut down and dropped, account and password cleared.
    void Unit();
    // Enters state 1.
    void Online();
    // One step of the state machine; once per manager pass.
    void Runtine();
    // A database result whose context names this session; valid only during the call.
    void ProcessDBRet(IProcResult* result);
    // 1 while the state is below 12 (the session has not entered the game).
    u32 CanKick() const { return m_state < SSS_PLAYING ? 1u : 0u; }
    // The session ends; player may be null.
    void Offline(SCPlayer* player);
    // The player left the world for the role list.
    void ReturnToRoleLs(SCPlayer* player);
    // The player moves to another server of the group.
    void ExcExchgeSvr(SCPlayer* player);
    // The registry let the player go: back to the role list (kind 1), on to another server (2), or the
    // session ends with result 14 (others).
    void OnPlayerGone(SCPlayer* player, i32 kind);
    // Sends the queue position message.
    void OnQueueChged(i32 position);
    // The queue let the session in.
    void OnQueueDone();

    // Billing answers forwarded by the manager (or given locally).
    void OnPayAuthResult(i32 result, u32 accountId, u32 authValue);
    void OnPayEnterGameResult(i32 result, u32 secondsLeft);
    void OnPayCreateResult(i32 result, u32 roleId);
    void OnPayRenmaeResult(i32 result);

    // Logs a line when the connection's current peer differs from the one seen at Init.
    void ChkAccValid(const char* where);

    u32 GetId() const { return m_id; }
    i32 GetState() const { return m_state; }
    IConnection* GetConnection() const { return m_conn; }
    const char* GetAccount() const { return m_account; }
    u32 GetGameId() const { return m_gameId; }
    u32 GetBillingAccountId() const { return m_accountId; }
    u32 GetAuthValue() const { return m_authValue; }
    i32 GetDbIndex() const { return m_dbIndex; }
    i32 GetTotalRoles() const { return m_totalRoles; }
    i32 GetRolesOnPage() const { return m_rolesOnPage; }
    const SRoleInfo& GetRoleRecord(u32 i) const { return m_roles[i < kSessionRoleRecords ? i : 0]; }

private:
    typedef i32 (SCPlayerSession::*StateFn)();
    typedef i32 (SCPlayerSession::*DbFn)(IProcResult*);
    struct StateEntry {
        StateFn routine;
        DbFn dbHandler;
        u32 timeout;  // seconds; 0xFFFFFFFF: never
        u32 entered;  // Unix time
    };

    // Makes s current and runs its routine once (taking a returned state), then the time-out check.
    void EnterState(i32 s);
    // Takes a state that a routine or handler returned: -1, the current one or above 14 change nothing.
    void TakeState(i32 r);
    void ChkTimeout();
    // Every change of state goes through here: a session leaving the game is due for the manager's pass again.
    void SetState(i32 s);

    // State routines.
    i32 StateDefRoutine() { return -1; }
    i32 StateWaitClientAcceptPwd();
    i32 StateWaitQueueRoutine();
    i32 StateWaitReqRoutine();
    i32 StateStay() { return -1; }
    i32 StateShutWait();
    i32 StateLeaving();

    // Database-result handlers.
    i32 StateWaitLocalAccountResult(IProcResult* result);
    i32 StateWaitListRoleResult(IProcResult* result);
    i32 StateWaitDelRoleResult(IProcResult* result);
    i32 StateWaitCretRoleResult(IProcResult* result);
    i32 StateWaitRenameResult(IProcResult* result);

    // The login request's checks that refuse with a message; -1 once the login is accepted.
    i32 HandleLogin(u8* pkt);
    // The account check of a plain login without billing link; 1 when the lookup was queued.
    u32 QueryLocalAccount();

    // The role requests, one entry each; nonzero when a billing request or a database call is under way.
    u32 CreateRole(i32 cls, i32 sex, i32 a, i32 b, i32 c, const char* name);
    u32 DelRole(const char* name, u8* text);
    u32 RenameRole(const char* oldName, const char* newName);
    // 0 when the selection failed; immediate is 1 when the answer was already given.
    u32 SelectRole(const char* name, u32& immediate);
    u32 DoSelect(i32 index, u32& immediate);

    // Queues the role list of a page (operation 0).
    u32 FetchRoleList(i32 page);
    // Sends the role page built in m_page (plain, or compressed when that is shorter).
    void SendRolePage(u32 roles);
    // The player's values into the selected record and the record to the billing logout.
    void PaymentChkLogout(SCPlayer* player);
    // Level, class, money, bound money and experience of the player into the selected record.
    void CopyPlayerValues(SCPlayer* player);

    i32 SendPackToClient(const u8* body, i32 size);
    i32 SendResultToClient(i32 code, i32 argument);
    void DlyShut(i32 code);
    void ToShut(i32 code);
    // Sends the login result code and writes the refusal with the account and the peer to the log.
    void RefuseLogin(i32 code, const char* account);
    // Unregisters the account when this session holds its entry.
    void ReleaseAccount();
    i32 FindRolePos(const char* name) const;

    SCenterLoginMgr* m_mgr = nullptr;
    u32 m_id = 0;
    i32 m_state = SSS_DEF;
    StateEntry m_states[SSS_COUNT];
    IConnection* m_conn = nullptr;
    u32 m_gameId = 0xFFFFFFFFu;
    u32 m_clientLine = 1;
    char m_account[32] = {};
    u32 m_accountId = 0xFFFFFFFFu;
    u32 m_authValue = 0xFFFFFFFFu;
    u32 m_secondsLeft = 18000;
    u32 m_webLogin = 0;
    char m_password[64] = {};
    u32 m_roleListStamp = 0;
    u32 m_shutStamp = 0;
    i32 m_rolesOnPage = 0;
    i32 m_totalRoles = 0;
    u32 m_page = 0;
    SRoleInfo m_roles[kSessionRoleRecords];
    char m_hardware[16] = {};
    char m_clientText[33] = {};
    char m_referrer[16] = {};
    u32 m_queueStamp = 0;
    u32 m_homeSvrId = 0;
    i32 m_dbIndex = -1;
    char m_crossRoleName[17] = {};
    u32 m_crossFlag = 0;
    SWorldPos m_entryPos;
    u32 m_backFlag = 0;
    char m_peerText[32] = {};
    u32 m_peerAddr = 0;
    u32 m_holdMark = 0;
    i32 m_selected = -1;
    // Creation data: class, sex, three appearance values, name.
    u32 m_createData[5] = {};
    char m_createName[17] = {};
    // Rename data: old name, new name, role id, uuid.
    char m_renameOld[17] = {};
    char m_renameNew[17] = {};
    u32 m_renameRoleId = 0;
    char m_renameUuid[50] = {};
    // The stored digest of a local account is kept, not rewritten, after it matched.
    u32 m_keepDigest = 0;
    // The role page as last built: 10 + 65 x 5 bytes.
    u8 m_pageMsg[10 + 65 * kRolesPerPage] = {};
};
