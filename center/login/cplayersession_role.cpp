// The role half of the login session: creating, deleting, renaming and choosing a role, and entering the
// game with it.
#include <cstdio>
#include <cstring>

#include "center/login/center_loginmgr.h"
#include "center/login/center_player_transport.h"
#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/cplayersession.h"
#include "center/login/login_scence_cfg.h"
#include "center/society/center_society_modules.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/text_filter.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "net/net_connection.h"
#include "platform/csconv.h"
#include "platform/uuid.h"

namespace {

// Copies at most size - 1 bytes of text into a field already zeroed.
void CopyField(char* dst, u32 size, const char* text) {
    // The field's last byte is never written, so a 32-byte account takes at most 31 characters and
    // stays terminated. Null text leaves the field empty.
    if (text) std::memcpy(dst, text, strnlen(text, size - 1));
}


constexpr i32 kLogCategory = 1;
constexpr i32 kLogLevel = 2;
// Each context begins with the 38 bytes SessionContext writes. Creating adds the name at 38, start
// map at 55, uuid text at 59, role id at 109 and class at 113, which ends at 117; deleting adds a
// 4-byte list index, giving 42; renaming adds nothing.
constexpr u32 kCreateCtxSize = 117;
constexpr u32 kDeleteCtxSize = 42;
constexpr u32 kRenameCtxSize = 38;
constexpr u32 kQuickDeleteLevel = 9;
// CreateRole refuses only when the count is above this, so 35 existing roles still allow a 36th
// and 36 do not.
constexpr u32 kMaxRolesBeforeCreate = 35;
constexpr i32 kNewRoleProfs = 4;  // classes with start maps of their own
const i32 g_Prof2Sex[5] = {0, 1, 0, 1, 0};

void Log(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kLogCategory, kLogLevel);
}

void Wr32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
u32 Rd32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

u32 StartupInt(i32 section, i32 key) {
    const SIniConfigHelper* c = GetGlobalServerStartupCfg();
    return c ? c->GetInt(section, key) : 0xFFFFFFFFu;
}
const char* CharacterSet() {
    const SIniConfigHelper* c = GetGlobalServerStartupCfg();
    const char* s = c ? c->GetStr(SSC_LAUNGUAGE, SSC_CHARACTERSET) : nullptr;
    return s ? s : "";
}
u32 NoEnter() { return StartupInt(SSC_BASESETTING, SSC_NOENTER) == 1 ? 1u : 0u; }
u32 OnCrossServer() { return SGetSvrType() == 1 ? 1u : 0u; }

// [1][op][u32 session id][32-byte account].
void SessionContext(u8* ctx, u8 op, u32 sessionId, const char* account) {
    ctx[0] = 1;
    ctx[1] = op;
    Wr32(ctx + 2, sessionId);
    CopyField(reinterpret_cast<char*>(ctx + 6), 32, account);
}

// The context of a result when it is exactly size bytes of operation op; null otherwise.
const u8* ContextOf(IProcResult* result, u32 size, u8 op) {
    u32 len = 0;
    const u8* c = result ? result->GetParam(len) : nullptr;
    // The length is tested before c[1] is read. Byte 1 is the op that SessionContext wrote, so the
    // answer to one operation is not taken for that of another.
    return c && len == size && c[1] == op ? c : nullptr;
}

void PeerOf(IConnection* conn, const char*& address, u16& port) {
    address = "";
    port = 0;
    if (conn) conn->GetPeerInfo(address, port);
    if (!address) address = "";
}

}  // namespace

// ---- Creating ----

u32 SCPlayerSession::CreateRole(i32 cls, i32 sex, i32 a, i32 b, i32 c, const char* name) {
    if (OnCrossServer()) {
        SendResultToClient(SLR_NOT_ALLOWED, 0);
        return 0;
    }
    if (!name || !name[0]) {
        SendResultToClient(SLR_ROLE_NAME, 0);
        return 0;
    }
    if (cls >= 5 || sex >= 2 || cls < 0 || sex < 0) return 0;
    if (m_totalRoles > static_cast<i32>(kMaxRolesBeforeCreate)) {
        SendResultToClient(SLR_ROLE_LIMIT, 0);
        return 0;
    }
    if (!SIsRoleNamePass(name)) {
        SendResultToClient(SLR_ROLE_NAME, 0);
        return 0;
    }
    const char* address;
    u16 port;
    PeerOf(m_conn, address, port);
    // The choices are kept in members because the role is written only in OnPayCreateResult, which
    // brings nothing but a result and a role id.
    m_createData[0] = static_cast<u32>(cls);
    m_createData[1] = static_cast<u32>(sex);
    m_createData[2] = static_cast<u32>(a);
    m_createData[3] = static_cast<u32>(b);
    m_createData[4] = static_cast<u32>(c);
    std::memset(m_createName, 0, sizeof m_createName);
    CopyField(m_createName, sizeof m_createName, name);
    if (IPayment* pay = m_mgr->GetPayment()) {
        char utf8[64];
        i32 n = SAnsiToUtf8(m_createName, static_cast<u32>(std::strlen(m_createName)), utf8, sizeof utf8,
                            CharacterSet());
        if (n < 0) {
            SendResultToClient(SLR_ROLE_NAME, 0);
            return 0;
        }
        i32 r = pay->NSRoleCreate(m_account, m_accountId, utf8, static_cast<u32>(cls + 1), address, port, m_gameId,
                                  m_id);
        if (!r) {
            char line[256];
            std::snprintf(line, sizeof line, "NSRoleCreate Name:%s AccID:%u Role Name:%s SAnsiToUtf8:%d", m_account,
                          m_accountId, m_createName, n);
            Log(line);
        }
        // 1 means the request is out. The state is not changed on this path, and OnPayCreateResult
        // shuts the session down unless it is SSS_WAIT_PAY_CREATE when the answer comes.
        return r ? 1u : 0u;
    }
    // With no payment service the approval is reported at once, with an id made from the name. The
    // state is set first, since OnPayCreateResult accepts no other; the 0 returned here is not a
    // failure.
    EnterState(SSS_WAIT_PAY_CREATE);
    m_mgr->NSRoleCreateResult(m_id, m_account, 1, SCenterLoginMgr::GenAccID(m_createName));
    return 0;
}

// Second step of creating: turns the payment approval into a database insert. A refusal leaves the
// client free to ask again; a wrong state or an unissued database call shuts the session.
void SCPlayerSession::OnPayCreateResult(i32 result, u32 roleId) {
    if (m_state != SSS_WAIT_PAY_CREATE) {
        EnterState(SSS_SHUT_WAIT);
        return;
    }
    if (result != 1) {
        char line[128];
        std::snprintf(line, sizeof line, "OnPayCreateResult Failed AccId:%u nResultCode:%d", m_accountId, result);
        Log(line);
        SendResultToClient(SLR_PAY_ROLE, 0);
        EnterState(SSS_WAIT_REQ);
        return;
    }
    i32 cls = static_cast<i32>(m_createData[0]);
    i32 mapCls = cls;
    // CreateRole lets through classes 0 to 4, so in practice this is class 4. Only the map lookup
    // falls back; the role keeps its real class.
    if (cls >= kNewRoleProfs) {
        mapCls = 0;
        char line[96];
        std::snprintf(line, sizeof line, "CreateRole class %d has no start map of its own; class 0's is used", cls);
        Log(line);
    }
    u32 startMap = 0xFFFFFFFFu, reviveMap = 0xFFFFFFFFu;
    if (SIniConfigHelper* pc = SGetCenterPlayerCfg()) {
        // Each class owns two neighbouring keys, start map then revive map: class 2 reads keys 4
        // and 5.
        startMap = pc->GetInt(0, 2 * mapCls);
        reviveMap = pc->GetInt(0, 2 * mapCls + 1);
    }
    SUUID id;
    SUUID::Generate(id);
    SLUUID uuid(id);
    u8 figure[30] = {};
    const SLoginScenceCfg* scene = SGetLoginScenceCfg();
    // Byte 0 and bytes 25 to 28 stay zero; 1 to 24 come from the scene configuration, or are 1
    // without it. Bytes 20 to 22 must be written after the loop, or the defaults would replace the
    // player's three choices.
    for (i32 i = 0; i < 24; ++i) figure[i + 1] = static_cast<u8>(scene ? scene->GetNewRoleFigure(cls, i) : 1);
    figure[20] = static_cast<u8>(m_createData[2]);
    figure[21] = static_cast<u8>(m_createData[3]);
    figure[22] = static_cast<u8>(m_createData[4]);
    figure[29] = 0xFF;
    // Packs the low four bits of the three choices above a final 1: choices 3, 5 and 2 give
    // 0x3521, and a choice of 18 counts as 2. The figure bytes keep eight bits of the same values.
    const i32 appearance = static_cast<i32>((m_createData[2] & 15) << 12 | (m_createData[3] & 15) << 8 |
                                            (m_createData[4] & 15) << 4 | 1);
    u8 ctx[kCreateCtxSize] = {};
    SessionContext(ctx, SSDB_CREATE, m_id, m_account);
    // Sixteen name bytes at 38 leave byte 54 zero. The context carries what
    // StateWaitCretRoleResult needs to build the new role record without another database query.
    std::memcpy(ctx + 38, m_createName, 16);
    Wr32(ctx + 55, startMap);
    std::memcpy(ctx + 59, uuid.Text(), SLUUID::kSize);
    Wr32(ctx + 109, roleId);
    Wr32(ctx + 113, static_cast<u32>(cls));
    const SBinary none{nullptr, 0};
    i32 r = SDBCreateRole(m_account, m_accountId, m_gameId, roleId, m_createName, g_Prof2Sex[m_createData[1]], cls, 1,
                          0, 0, 0, 0, startMap, reviveMap, none, none, uuid.Text(), appearance, m_peerAddr,
                          SBinary{figure, sizeof figure}, 0, ctx, sizeof ctx, -1);
    EnterState(r ? SSS_WAIT_CRET_ROLE_RESULT : SSS_SHUT_WAIT);
}

// Last step of creating: reports the outcome, adds the role to the list held here and goes
// straight on to entering the game with it.
i32 SCPlayerSession::StateWaitCretRoleResult(IProcResult* result) {
    const u8* c = ContextOf(result, kCreateCtxSize, SSDB_CREATE);
    if (!c) return -1;
    const i32 ret = result->GetRetCode();
    i32 msg = SLR_PAY_REFUSED;
    switch (ret) {
        case 1: msg = SLR_OK; break;
        case 0: msg = SLR_PAY_UNREACHABLE; break;
        case 2: msg = SLR_ROLE_EXISTS; break;
        case 3: msg = SLR_ROLE_LIMIT; break;
        default: break;
    }
    SendResultToClient(msg, 0);
    if (ret != 1 || result->GetExeCode() != 0) return SSS_WAIT_REQ;
    // On a full page the new role takes the place of the last record, so that it still has an
    // index DoSelect can use.
    i32 index = m_rolesOnPage < static_cast<i32>(kSessionRoleRecords) ? m_rolesOnPage : kSessionRoleRecords - 1;
    if (m_rolesOnPage < static_cast<i32>(kSessionRoleRecords)) ++m_rolesOnPage;
    SRoleInfo& r = m_roles[index];
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.name, c + 38, 16);
    r.roleId = Rd32(c + 109);
    std::memcpy(r.uuid, c + 59, SLUUID::kSize);
    r.uuid[SLUUID::kSize - 1] = 0;
    r.map = static_cast<i32>(Rd32(c + 55));
    // Bit 1 is what DoSelect asks for and bit 2 what DelRole asks for, so this record can be
    // entered but not deleted.
    r.flags = 1;
    r.level = 1;
    r.cls = static_cast<i32>(Rd32(c + 113));
    r.holdMark = m_holdMark;
    if (NoEnter() || m_holdMark) {
        FetchRoleList(0);
        return SSS_WAIT_LIST_ROLE_RESULT;
    }
    u32 immediate = 0;
    if (!DoSelect(index, immediate)) return -1;
    // Refusals are ruled out above, so immediate can only come from the path without an EnterGame
    // call. DoSelect has set the state itself there, and naming SSS_WAIT_PAY_ENTER_GAME again
    // could undo a later move.
    return immediate ? -1 : SSS_WAIT_PAY_ENTER_GAME;
}

// ---- Deleting ----

u32 SCPlayerSession::DelRole(const char* name, u8*) {
    i32 i = FindRolePos(name);
    if (i < 0) return 0;
    if (!(m_roles[i].flags & 2)) {
        SendResultToClient(SLR_NOT_ALLOWED, 0);
        return 0;
    }
    u8 ctx[kDeleteCtxSize] = {};
    SessionContext(ctx, SSDB_DELETE, m_id, m_account);
    // The list index travels with the request so that StateWaitDelRoleResult can check it against
    // the page as it stands when the answer comes.
    Wr32(ctx + 38, static_cast<u32>(i));
    const i32 quick = m_roles[i].level <= static_cast<i32>(kQuickDeleteLevel) ? 1 : 0;
    return SDBDeleteRole(m_roles[i].name, quick, ctx, sizeof ctx, -1) ? 1u : 0u;
}

i32 SCPlayerSession::StateWaitDelRoleResult(IProcResult* result) {
    const u8* c = ContextOf(result, kDeleteCtxSize, SSDB_DELETE);
    if (!c) return -1;
    const i32 ret = result->GetRetCode(), exe = result->GetExeCode();
    const bool ok = exe == 0 && ret != 0;
    if (!ok) {
        char line[128];
        std::snprintf(line, sizeof line, "DelRole failed Name:%s nRet:%d nExc:%d", m_account, ret, exe);
        Log(line);
    }
    if (ok && static_cast<i32>(Rd32(c + 38)) < m_rolesOnPage) {
        SendResultToClient(SLR_OK, 0);
        FetchRoleList(0);
        return SSS_WAIT_LIST_ROLE_RESULT;
    }
    SendResultToClient(SLR_PAY_REFUSED, 0);
    return SSS_WAIT_REQ;
}

// ---- Renaming ----

u32 SCPlayerSession::RenameRole(const char* oldName, const char* newName) {
    if (OnCrossServer()) {
        SendResultToClient(SLR_NOT_ALLOWED, 0);
        return 0;
    }
    i32 i = FindRolePos(oldName);
    if (i < 0) return 0;
    if (!newName || !newName[0] || !SIsRoleNamePass(newName)) {
        SendResultToClient(SLR_ROLE_NAME, 0);
        return 0;
    }
    // Names, role id and uuid are copied now because the database call comes later, in
    // OnPayRenmaeResult, which receives only a result code. Both buffers are cleared first since
    // CopyField writes no terminator.
    std::memset(m_renameOld, 0, sizeof m_renameOld);
    std::memset(m_renameNew, 0, sizeof m_renameNew);
    CopyField(m_renameOld, sizeof m_renameOld, oldName);
    CopyField(m_renameNew, sizeof m_renameNew, newName);
    m_renameRoleId = m_roles[i].roleId;
    std::memcpy(m_renameUuid, m_roles[i].uuid, sizeof m_renameUuid);
    IPayment* pay = m_mgr->GetPayment();
    if (!pay) {
        // As in CreateRole, the state comes before the direct approval, and 0 is returned although
        // the rename goes on.
        EnterState(SSS_WAIT_PAYMENT_RENAME);
        m_mgr->NSRoleRenameResult(m_id, m_account, 1);
        return 0;
    }
    char utf8[64];
    i32 n = SAnsiToUtf8(m_renameNew, static_cast<u32>(std::strlen(m_renameNew)), utf8, sizeof utf8, CharacterSet());
    if (n < 0) {
        SendResultToClient(SLR_ROLE_NAME, 0);
        return 0;
    }
    i32 r = pay->NSRoleRename(m_account, m_accountId, m_renameRoleId, utf8, m_gameId, m_id);
    if (!r) {
        char line[256];
        std::snprintf(line, sizeof line, "NSRoleRename Name:%s AccID:%u Role Name:%s SAnsiToUtf8:%d", m_account,
                      m_accountId, m_renameOld, n);
        Log(line);
    }
    return r ? 1u : 0u;
}

void SCPlayerSession::OnPayRenmaeResult(i32 result) {
    if (m_state != SSS_WAIT_PAYMENT_RENAME) {
        EnterState(SSS_SHUT_WAIT);
        return;
    }
    if (result != 1) {
        char line[128];
        std::snprintf(line, sizeof line, "OnPayRenmaeResult Failed AccId:%u nResultCode:%d", m_accountId, result);
        Log(line);
        SendResultToClient(SLR_PAY_ROLE, 0);
        EnterState(SSS_WAIT_REQ);
        return;
    }
    u8 ctx[kRenameCtxSize] = {};
    SessionContext(ctx, SSDB_RENAME, m_id, m_account);
    i32 r = SDBRenameRole(m_renameRoleId, m_renameUuid, m_renameOld, m_renameNew, ctx, sizeof ctx, -1);
    EnterState(r ? SSS_WAIT_RENAME_RESULT : SSS_SHUT_WAIT);
}

// A failed rename ends the session, unlike a failed create or delete, which goes back to
// SSS_WAIT_REQ.
i32 SCPlayerSession::StateWaitRenameResult(IProcResult* result) {
    if (!ContextOf(result, kRenameCtxSize, SSDB_RENAME)) return -1;
    const i32 ret = result->GetRetCode(), exe = result->GetExeCode();
    if (exe != 0 || ret == 0) {
        char line[128];
        std::snprintf(line, sizeof line, "Rename failed Name:%s nRet:%d nExc:%d", m_account, ret, exe);
        Log(line);
        return SSS_SHUT_WAIT;
    }
    // The first cell of the result is passed on as the league name; with no row or an empty cell
    // the league cache is left alone.
    char league[256] = {};
    if (result->GetRowCount() && result->GetData(0, 0, league, sizeof league) && league[0]) {
        if (auto* leagues = SGetCenterModuleAs<SCLeagueMgr>(SCM_LEAGUE)) {
            leagues->ResetCacheMemName(m_renameNew, m_renameOld, league);
        }
    }
    FetchRoleList(static_cast<i32>(m_page));
    return SSS_WAIT_LIST_ROLE_RESULT;
}

// ---- Choosing and entering ----

u32 SCPlayerSession::SelectRole(const char* name, u32& immediate) {
    immediate = 0;
    i32 i = FindRolePos(name);
    return i < 0 ? 0 : DoSelect(i, immediate);
}

// Returns 0 when nothing was started. 1 with immediate 0 means a payment request is out and
// OnPayEnterGameResult will finish the entry; 1 with immediate 1 means the matter was settled
// here, either refused with a message or approved without payment.
u32 SCPlayerSession::DoSelect(i32 index, u32& immediate) {
    immediate = 0;
    if (index < 0 || index >= static_cast<i32>(kSessionRoleRecords)) return 0;
    const SRoleInfo& r = m_roles[index];
    if (!(r.flags & 1) || m_holdMark) {
        immediate = 1;
        SendResultToClient(SLR_NOT_ALLOWED, 0);
        return 1;
    }
    if (NoEnter()) {
        immediate = 1;
        SendResultToClient(SLR_NO_ENTER, SGetCenterComShrData(SCSD_OPEN_TIME));
        return 1;
    }
    SCenterPlayerTransport* trans = SGetCenterPlayerTransport();
    // A closed gate or a map that cannot be reached returns 0 with no message to the client.
    if (!m_mgr->IsGateOpen() || !trans || !trans->CanTransTo(static_cast<u32>(r.map))) return 0;
    const char* address;
    u16 port;
    PeerOf(m_conn, address, port);
    // Set before either path below, because OnPayEnterGameResult finds the role through it and
    // shuts the session when it is negative.
    m_selected = index;
    IPayment* pay = m_mgr->GetPayment();
    // A session with a cross role name or cross flag skips the payment call even when the service
    // exists, and is approved with the seconds it already has.
    if (pay && !m_crossRoleName[0] && !m_crossFlag) {
        i32 ok = pay->EnterGame(m_account, m_accountId, r.roleId, static_cast<u32>(r.level),
                                static_cast<u32>(r.cls + 1), 0, address, port, m_hardware, m_clientText,
                                m_clientLine, m_gameId, m_id);
        if (!ok) {
            _ORV_PaymentInfo info{};
            pay->GetPaymentInfo(info);
            char line[256];
            std::snprintf(line, sizeof line,
                          "EnterGame op failed Name:%s AccID:%u Role ID:%u Ip:%s Port:%u GameID:%u Error:%d",
                          m_account, m_accountId, r.roleId, address, static_cast<u32>(port), m_gameId,
                          info.payError);
            Log(line);
        }
        return ok ? 1u : 0u;
    }
    EnterState(SSS_WAIT_PAY_ENTER_GAME);
    m_mgr->RoleEnterGameResult(m_id, m_account, 1, 0, m_secondsLeft);
    immediate = 1;
    return 1;
}

// Final step of entering. Here every failure shuts the session, whereas a payment refusal in
// creating or renaming allows another request.
void SCPlayerSession::OnPayEnterGameResult(i32 result, u32 secondsLeft) {
    if (m_state != SSS_WAIT_PAY_ENTER_GAME || m_selected < 0) {
        ToShut(SLR_ENTER);
        return;
    }
    if (result != 1) {
        char line[128];
        std::snprintf(line, sizeof line, "OnPayEnterGame Failed AccId:%u nResultCode:%d", m_accountId, result);
        Log(line);
        ToShut(SLR_ENTER);
        return;
    }
    m_secondsLeft = secondsLeft;
    const SRoleInfo& r = m_roles[m_selected];
    SAccountData acc;
    acc.gameId = m_gameId;
    std::memcpy(acc.account, m_account, sizeof acc.account);
    acc.account[sizeof acc.account - 1] = 0;
    acc.billAccId = m_accountId;
    acc.roleId = r.roleId;
    acc.authValue = m_authValue;
    acc.antienthralLeft = m_secondsLeft;
    acc.clientLine = m_clientLine;
    acc.homeSvrId = m_homeSvrId;
    acc.dbIndex = m_dbIndex;
    acc.backFlag = m_backFlag;
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    // The map manager places the player by the map he is on.
    SWorldPos entry = m_entryPos;
    // The role's own map is used only when no entry map was set: entry 0 with role map 5 gives 5,
    // entry 7 stays 7. A role map of 0 or below is ignored.
    if (entry.mapId == 0 && r.map > 0) entry.mapId = static_cast<u32>(r.map);
    if (players && players->Add(m_id, acc, m_conn, SLUUID(r.uuid), r.name, entry)) {
        EnterState(SSS_PLAYING);
        return;
    }
    ToShut(SLR_ENTER);
}

// Two kinds have handling of their own, the return to the role list and the server exchange; any
// other kind gets a delayed shutdown and then Offline.
void SCPlayerSession::OnPlayerGone(SCPlayer* player, i32 kind) {
    if (kind == SCP_OFFLINE_ROLELIST) {
        ReturnToRoleLs(player);
    } else if (kind == SCP_OFFLINE_EXCHGSVR) {
        ExcExchgeSvr(player);
    } else {
        DlyShut(SLR_ENTER);
        Offline(player);
    }
}
