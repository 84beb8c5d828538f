#include "center/login/center_playermgr.h"

#include <cstring>
#include <new>
#include <string>

#include "center/login/center_loginmgr.h"
#include "center/login/center_player_transport.h"
#include "center/login/login_calls.h"
#include "center/login/login_scence_cfg.h"
#include "center/map/center_map_modules.h"
#include "core/c2w_messager.h"
#include "core/center_core.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "script/scriptenv.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

constexpr i32 kLogCategory = 2;
constexpr u32 kOnlineReportMs = 30000;
constexpr u32 kIBCheckMs = 120000;
constexpr u32 kSaveSteps = 20;
// A relay is re-headed one byte shorter, so the center passes on the longest a world can send it.
constexpr u32 kMaxRelay = SC2W_MAX_MSG - 1;

SCenterPlayerMgr::SMsClockFn g_msClock = SGetMilliSecondes;

// The login session of a player that is gone learns it by the offline kind: back to its role list (1),
// on to another server (2), or shut (others).
void TellSession(u32 playerId, i32 kind, SCPlayer* player) {
    SCenterLoginMgr* login = SGetCenterLoginMgr();
    if (SCPlayerSession* s = login ? login->FindSession(playerId) : nullptr) s->OnPlayerGone(player, kind);
}

void Log(const char* text, i32 level) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kLogCategory, level);
}

u32 GetU32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
i32 GetI32(const u8* p) {
    i32 v;
    std::memcpy(&v, p, 4);
    return v;
}
u32 GetTemplate(const u8* p) {
    i16 v;
    std::memcpy(&v, p, 2);
    return static_cast<u32>(static_cast<i32>(v));
}

u32 TestChargeOn() {
    const SIniConfigHelper* c = GetGlobalServerStartupCfg();
    return c && c->GetInt(SSC_BASESETTING, SSC_TESTCHARGE) == 1 ? 1u : 0u;
}

// Takes the method out of the class, so scripts, the bridge and the worlds' named calls find nothing.
void HideTestCharge() {
    IScriptEnv* env = SGetScriptEnv();
    lua_State* L = env ? env->GetState() : nullptr;
    if (!L) return;
    luaL_getmetatable(L, "SCenterPlayerMgr");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "TestCharge");
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

}  // namespace

namespace {
thread_local SCenterPlayerMgr* t_mgr = nullptr;
}

SCenterPlayerMgr* SGetCenterPlayerMgr() { return t_mgr; }

void SCenterPlayerMgr::SetMsClock(SMsClockFn clock) { g_msClock = clock ? clock : SGetMilliSecondes; }

const SCenterPlayerMgr::SProtocolFn SCenterPlayerMgr::m_ProtocolProcess[3] = {
    &SCenterPlayerMgr::SyncData,
    &SCenterPlayerMgr::SyncPos,
    &SCenterPlayerMgr::TransPack,
};

SCenterPlayerMgr::~SCenterPlayerMgr() { Unit(); }

u32 SCenterPlayerMgr::Init() { return InitWith(static_cast<u32>(SGetWorldNum()), SGetMaxPlayerNum()); }

namespace {

// The map manager sits below the registry and reaches the players through these.
void RegMapHooks() {
    // What other modules installed (the team module's own hooks) stays.
    SCenterMapPlayerHooks h = SGetCenterMapPlayerHooks();
    h.findPlayer = [](u32 id) -> SCPlayer* {
        SCenterPlayerMgr* m = SGetCenterPlayerMgr();
        return m ? m->FindPlayer(id) : nullptr;
    };
    h.findPlayerByUUID = [](const SLUUID& uuid) -> SCPlayer* {
        SCenterPlayerMgr* m = SGetCenterPlayerMgr();
        return m ? m->FindPlayerByUUID(uuid) : nullptr;
    };
    h.instanceOf = [](SCPlayer* p) -> SCPlayerInstance* { return &p->GetInstance(); };
    h.playerId = [](SCPlayer* p) { return p->GetPlayerId(); };
    h.uuidOf = [](SCPlayer* p) -> const SLUUID* { return &p->GetUUID(); };
    h.sendToWorld = [](SCPlayer* p, const void* msg, u32 len) { return p->SendMsgToPlayerWorld(msg, len); };
    h.worldExcScript = [](SCPlayer* p, const char* text) { p->WorldExcScript(text); };
    h.sysMsg = [](SCPlayer* p, const char* text) { return p->SysMsg(text); };
    h.teamTickets = [](SCPlayer* p) { return p->GetSociety()->GetTeamTickets(); };
    h.worldPlayerCount = [](u32 world) {
        SCenterPlayerMgr* m = SGetCenterPlayerMgr();
        return m ? m->GetWorldPlayerCount(world) : 0u;
    };
    SSetCenterMapPlayerHooks(h);
}

}  // namespace

u32 SCenterPlayerMgr::InitWith(u32 worldCount, u32 maxPlayers) {
    RegMapHooks();
    u32 now = g_msClock();
    m_lastOnlineReport = now;
    m_lastIBCheck = now;
    m_regCounter = 0;
    for (u32& l : m_lines) l = 0;
    m_worldCount = worldCount;
    if (!worldCount) return 0;
    m_worldCounts.reset(new (std::nothrow) u32[worldCount]());
    if (!m_worldCounts) return 0;
    if (!m_poolCreated) m_poolCreated = m_pool.Create(static_cast<i32>(sizeof(SCPlayer)), -1);
    if (!maxPlayers || !m_poolCreated) {
        Log("SCenterPlayerMgr alloc failed", 3);
        return 0;
    }
    m_poolMax = maxPlayers;
    if (!SPublishScriptGlobal(this, "SCenterPlayerMgr", "CPlayerMgr")) {
        Log("SCenterPlayerMgr Init failed", 3);
        return 0;
    }
    if (!m_tickRegistered) {
        if (!SRegTimeTask(STTL_1000MS, &SCenterPlayerMgr::OnTick, this)) return 0;
        m_tickRegistered = 1;
    }
    t_mgr = this;
    SSetCPlayerDirectory(this);
    if (!TestChargeOn()) HideTestCharge();
    SChgCenterComShrData(SCSD_TRAFFIC_ON, 0);
    if (SIniConfigHelper* ini = SGetCenterPlayerCfg()) {
        SChgCenterComShrData(SCSD_TRADE_TAX_FIXED, static_cast<i32>(ini->GetInt(0, 89)));
        SChgCenterComShrData(SCSD_TRADE_TAX_RATE, static_cast<i32>(ini->GetInt(0, 90)));
    }
    return 1;
}

void SCenterPlayerMgr::Unit() {
    while (!m_byId.empty()) {
        SCPlayer* p = m_byId.begin()->second;
        m_byUuid.erase(p->GetUUID());
        m_byName.erase(p->GetRoleName());
        m_byId.erase(m_byId.begin());
        p->Unit();
        Destroy(p);
    }
    if (t_mgr == this) t_mgr = nullptr;
    if (SGetCPlayerDirectory() == this) SSetCPlayerDirectory(nullptr);
    m_worldCounts.reset();
    m_pool.Clear();
    m_iterAtEnd = m_saveAtEnd = 1;
}

void SCenterPlayerMgr::Destroy(SCPlayer* player) {
    player->~SCPlayer();
    m_pool.Free(player);
    --m_poolUsed;
}

SCPlayer* SCenterPlayerMgr::Add(u32 playerId, const SAccountData& account, IConnection* conn,
                                const SLUUID& roleUuid, const char* roleName, const SWorldPos& entry) {
    if (m_poolUsed >= m_poolMax) return nullptr;
    void* block = m_pool.Alloc();
    if (!block) return nullptr;
    ++m_poolUsed;
    SCPlayer* p = new (block) SCPlayer;
    if (!p->Init(playerId, conn, account, roleUuid, roleName)) {
        Destroy(p);
        return nullptr;
    }
    const char* dup = nullptr;
    if (m_byId.count(playerId)) dup = "SCenterPlayerMgr Id Duplicated";
    else if (m_byName.count(p->GetRoleName())) dup = "SCenterPlayerMgr Name Duplicated";
    if (dup) {
        p->Unit();
        Destroy(p);
        Log(dup, 3);
        return nullptr;
    }
    m_byId[playerId] = p;
    m_byName[p->GetRoleName()] = p;
    m_byUuid[p->GetUUID()] = p;
    SCenterPlayerTransport* trans = SGetCenterPlayerTransport();
    if (trans && trans->LoginToWorld(playerId, entry)) {
        p->Online();
        p->SetNextAutoSaveTime(SCPlayer::Now() + m_regCounter);
        ++m_regCounter;
        ++m_games[account.gameId].count;
        if (account.clientLine >= 1 && account.clientLine <= 3) ++m_lines[account.clientLine - 1];
        return p;
    }
    m_byUuid.erase(p->GetUUID());
    m_byName.erase(p->GetRoleName());
    m_byId.erase(playerId);
    std::string line = std::string(p->GetRoleName()) + "center Login failed.";
    p->Unit();
    Destroy(p);
    Log(line.c_str(), 4);
    return nullptr;
}

void SCenterPlayerMgr::Remove(u32 playerId) {
    auto it = m_byId.find(playerId);
    if (it == m_byId.end()) return;
    SCPlayer* p = it->second;
    if (!m_saveAtEnd && m_saveCursor == playerId) {
        auto next = std::next(it);
        if (next == m_byId.end()) m_saveAtEnd = 1;
        else m_saveCursor = next->first;
    }
    const SAccountData& acc = p->GetAccount();
    auto g = m_games.find(acc.gameId);
    if (g != m_games.end() && g->second.count) --g->second.count;
    if (acc.clientLine >= 1 && acc.clientLine <= 3 && m_lines[acc.clientLine - 1]) --m_lines[acc.clientLine - 1];
    TellSession(playerId, p->GetOfflineKind(), p);
    m_left.Keep(playerId, acc.roleId, acc.dbIndex);
    p->Unit();
    m_byUuid.erase(p->GetUUID());
    m_byName.erase(p->GetRoleName());
    m_byId.erase(it);
    Destroy(p);
}

SCPlayer* SCenterPlayerMgr::FindPlayer(u32 playerId) const {
    auto it = m_byId.find(playerId);
    return it == m_byId.end() ? nullptr : it->second;
}

SCPlayer* SCenterPlayerMgr::FindPlayerByName(const char* roleName) const {
    if (!roleName) return nullptr;
    auto it = m_byName.find(roleName);
    return it == m_byName.end() ? nullptr : it->second;
}

SCPlayer* SCenterPlayerMgr::FindPlayerByUUID(const SLUUID& uuid) const {
    auto it = m_byUuid.find(uuid);
    return it == m_byUuid.end() ? nullptr : it->second;
}

SCPlayer* SCenterPlayerMgr::FindPlayerByAccId(u32 billAccId) const {
    for (auto& [id, p] : m_byId) {
        if (p->GetAccount().billAccId == billAccId) return p;
    }
    return nullptr;
}

SCPlayer* SCenterPlayerMgr::FindPlayerByPaymentInfo(u32 billAccId, u32 gameId) const {
    for (auto& [id, p] : m_byId) {
        if (p->GetAccount().billAccId == billAccId && p->GetAccount().gameId == gameId) return p;
    }
    return nullptr;
}

SCPlayer* SCenterPlayerMgr::FindPlayerByAccGame(const char* account, u32 gameId) const {
    if (!account) return nullptr;
    for (auto& [id, p] : m_byId) {
        if (p->GetAccount().gameId == gameId && std::strcmp(p->GetAccount().account, account) == 0) return p;
    }
    return nullptr;
}

void SCenterPlayerMgr::ForEachCPlayer(u32 (*fn)(ICPlayer* player, void* ctx), void* ctx) {
    if (!fn) return;
    for (auto& [id, p] : m_byId) {
        if (!fn(p, ctx)) return;
    }
}

void SCenterPlayerMgr::RestartIterPlayer() {
    m_iterAtEnd = m_byId.empty() ? 1 : 0;
    if (!m_iterAtEnd) m_iterCursor = m_byId.begin()->first;
}

SCPlayer* SCenterPlayerMgr::NextIterPlayer() {
    if (m_iterAtEnd) return nullptr;
    auto it = m_byId.lower_bound(m_iterCursor);
    if (it == m_byId.end()) {
        m_iterAtEnd = 1;
        return nullptr;
    }
    auto next = std::next(it);
    if (next == m_byId.end()) m_iterAtEnd = 1;
    else m_iterCursor = next->first;
    return it->second;
}

u32 SCenterPlayerMgr::FindFreeworld() const {
    if (!m_worldCount || !m_worldCounts) return 0;
    u32 best = 0;
    for (u32 i = 1; i < m_worldCount; ++i) {
        if (static_cast<i32>(m_worldCounts[i]) < static_cast<i32>(m_worldCounts[best])) best = i;
    }
    return best + 1;
}

void SCenterPlayerMgr::OnPlayerEnterWorld(SCPlayer*, u32 worldId) {
    if (worldId >= 1 && worldId <= m_worldCount && m_worldCounts) ++m_worldCounts[worldId - 1];
}

void SCenterPlayerMgr::OnPlayerLeaveWorld(SCPlayer*, u32 worldId) {
    if (worldId >= 1 && worldId <= m_worldCount && m_worldCounts) --m_worldCounts[worldId - 1];
}

u32 SCenterPlayerMgr::GetWorldPlayerCount(u32 worldId) const {
    return worldId >= 1 && worldId <= m_worldCount && m_worldCounts ? m_worldCounts[worldId - 1] : 0;
}

u32 SCenterPlayerMgr::GetGameCount(u32 gameId) const {
    auto it = m_games.find(gameId);
    return it == m_games.end() ? 0 : it->second.count;
}

void SCenterPlayerMgr::OnChildSvrDisconnect(i32 childIndex) {
    for (auto& [id, p] : m_byId) {
        if (p->GetAccount().dbIndex == childIndex) p->WorldExcScript("GM:KickPlayer(Me)");
    }
}

void SCenterPlayerMgr::OnParentDisconnect() {
    for (auto& [id, p] : m_byId) p->OnParentDisconnect();
}

void SCenterPlayerMgr::OnTick(void* self) { static_cast<SCenterPlayerMgr*>(self)->TimeTrigger1FPS(); }

void SCenterPlayerMgr::TimeTrigger1FPS() {
    m_left.Pass();
    for (auto it = m_byId.begin(); it != m_byId.end();) {
        SCPlayer* p = it->second;
        ++it;
        p->TimeTrigger1FPS();
        if (p->CanQuit()) Remove(p->GetPlayerId());
    }
    u32 now = g_msClock();
    if (now - m_lastOnlineReport >= kOnlineReportMs) {
        SDBUpdateUMSOnline(1, static_cast<int>(GetCount()), SCPlayer::Now(), nullptr, 0, -1);
        SCenterLoginMgr* login = LoginMgr();
        if (IPayment* pay = login ? login->GetPayment() : nullptr)
            for (const auto& [gameId, reg] : m_games) pay->SendOnlineCount(reg.count, gameId);
        m_lastOnlineReport = now;
    }
    if (!SIsCurSvrDataLimit() && now - m_lastIBCheck >= kIBCheckMs) {
        u8 ctx[2] = {kCPlayerMgrDbId, kCPlayerMgrIBChk};
        SDBCheckDiamondSale(100, ctx, 2, -1);
        m_lastIBCheck = now;
    }
    ScheduleSave();
}

void SCenterPlayerMgr::ScheduleSave() {
    u32 startAtEnd = m_saveAtEnd, startId = m_saveCursor;
    for (u32 step = 0; step < kSaveSteps; ++step) {
        if (!m_saveAtEnd) {
            auto it = m_byId.find(m_saveCursor);
            if (it != m_byId.end()) {
                it->second->Save(0);
                auto next = std::next(it);
                if (next == m_byId.end()) m_saveAtEnd = 1;
                else m_saveCursor = next->first;
            } else {
                m_saveAtEnd = 1;
            }
        } else if (!m_byId.empty()) {
            m_saveAtEnd = 0;
            m_saveCursor = m_byId.begin()->first;
        }
        if (m_saveAtEnd == startAtEnd && (m_saveAtEnd || m_saveCursor == startId)) break;
    }
}

void SCenterPlayerMgr::ProcessWorldMsg(u32 worldId, const u8* msg, int len) {
    if (!msg || len < 2 || msg[1] > 2) return;
    (this->*m_ProtocolProcess[msg[1]])(worldId, msg, len);
}

void SCenterPlayerMgr::SyncData(u32, const u8* msg, int len) {
    if (len < 20) return;
    SCPlayer* p = FindPlayer(GetU32(msg + 2));
    if (!p) return;
    SWorldPos pos;
    pos.mapId = GetTemplate(msg + 6);
    pos.instanceId = 0;
    pos.x = GetI32(msg + 8);
    pos.y = GetI32(msg + 12);
    pos.z = GetI32(msg + 16);
    p->SetAllWorldData(pos);
}

void SCenterPlayerMgr::SyncPos(u32, const u8* msg, int len) {
    if (len < 24) return;
    SCPlayer* p = FindPlayer(GetU32(msg + 2));
    if (!p) return;
    SWorldPos pos;
    pos.mapId = GetTemplate(msg + 6);
    pos.x = GetI32(msg + 8);
    pos.y = GetI32(msg + 12);
    pos.z = GetI32(msg + 16);
    pos.instanceId = GetU32(msg + 20);
    p->SetWorldPos(pos);
}

void SCenterPlayerMgr::TransPack(u32, const u8* msg, int len) {
    if (len < 7 || static_cast<u32>(len - 1) > kMaxRelay) return;
    u32 playerId = GetU32(msg + 2);
    SCPlayer* p = FindPlayer(playerId);
    if (!p) return;
    u8 out[kMaxRelay];
    out[0] = kCPlayerMgrMsgId;
    out[1] = 0;
    std::memcpy(out + 2, &playerId, 4);
    std::memcpy(out + 6, msg + 7, static_cast<size_t>(len - 7));
    u32 n = static_cast<u32>(len - 1);
    if (msg[6]) p->SendMsgToPlayerWorld(out, n);
    else p->DoSendPack(out, n);
}

void SCenterPlayerMgr::ProcessDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    if (!ctx) return;
    if (len >= 2 && ctx[1] == kCPlayerMgrIBChk) {
        ProcessIBChk(result);
        return;
    }
    if (len < 7) return;
    if (SCPlayer* p = FindPlayer(GetU32(ctx + 3)))
        p->ProcessDBRet(result);
    else
        SCPlayer::ProcessDroppedDBRet(result);
}

void SCenterPlayerMgr::ProcessIBChk(IProcResult* result) {
    if (result->GetRetCode() == 0 || result->GetExeCode() != 0) return;
    u32 rows = result->GetRowCount();
    for (u32 r = 0; r < rows; ++r) {
        char name[256] = {};
        result->GetData(r, 0, name, sizeof name);
        if (SCPlayer* p = FindPlayerByName(name)) p->ReqUpateIB();
    }
}

SCPlayer* SCenterPlayerMgr::InWorld(u32 playerId) const {
    SCPlayer* p = FindPlayer(playerId);
    return p && p->GetWorldID() ? p : nullptr;
}

void SCenterPlayerMgr::ViewEquip(u32 viewer, u32 target, i32 a, i32 b, i32 c) {
    if (SCPlayer* t = InWorld(target)) SCallWorldByName(t->GetWorldID(), "PlayerSet:ViewEquip", viewer, target, a, b, c);
}

void SCenterPlayerMgr::ViewEquipName(u32 viewer, const char* name, i32 a, i32 b, i32 c) {
    if (SCPlayer* t = FindPlayerByName(name)) ViewEquip(viewer, t->GetPlayerId(), a, b, c);
}

void SCenterPlayerMgr::ViewRide(u32 viewer, u32 target, u32 ride, i32 a, i32 b, i32 c) {
    if (SCPlayer* t = InWorld(target)) {
        SCallWorldByName(t->GetWorldID(), "PlayerSet:ViewRide", viewer, target, ride, a, b, c);
    }
}

void SCenterPlayerMgr::ViewRideName(u32 viewer, const char* name, u32 ride, i32 a, i32 b, i32 c) {
    if (SCPlayer* t = FindPlayerByName(name)) ViewRide(viewer, t->GetPlayerId(), ride, a, b, c);
}

void SCenterPlayerMgr::ViewCreature(u32 viewer, u32 target, u32 pet, i32 a, i32 b, i32 c) {
    if (SCPlayer* t = InWorld(target)) {
        SCallWorldByName(t->GetWorldID(), "PlayerSet:ViewCreature", viewer, target, pet, a, b, c);
    }
}

void SCenterPlayerMgr::ViewCreatureName(u32 viewer, const char* name, u32 pet, i32 a, i32 b, i32 c) {
    if (SCPlayer* t = FindPlayerByName(name)) ViewCreature(viewer, t->GetPlayerId(), pet, a, b, c);
}

void SCenterPlayerMgr::ViewCreatureUUID(u32 viewer, const char* name, const char* petUuid, i32 a, i32 b, i32 c) {
    SCPlayer* t = FindPlayerByName(name);
    if (!t || !t->GetWorldID() || !petUuid) return;
    SCallWorldByName(t->GetWorldID(), "PlayerSet:ViewCreatureUUID", viewer, t->GetPlayerId(), petUuid, a, b, c);
}

void SCenterPlayerMgr::ViewItem(u32 viewer, u32 target, u32 item) {
    if (SCPlayer* t = InWorld(target)) SCallWorldByName(t->GetWorldID(), "PlayerSet:ViewItem", viewer, target, item);
}

void SCenterPlayerMgr::Rp(u32 requester, const char* name) {
    SCPlayer* r = InWorld(requester);
    if (!r || !name) return;
    SCPlayer* t = FindPlayerByName(name);
    char panel[34] = {};
    i32 level = 0, prof = 0;
    if (t) {
        std::memcpy(panel, t->GetSociety()->GetFriendPanelText(), 33);
        level = t->GetShrData().GetWorldShrIData(SPSW_LEVEL);
        prof = t->GetShrData().GetWorldShrIData(SPSW_PROF);
    }
    SCallWorldByName(r->GetWorldID(), "PlayerSet:Rp", requester, name, static_cast<const char*>(panel), level, prof,
                     static_cast<u32>(t ? 1 : 0));
}

void SCenterPlayerMgr::NotiTwinTask(u32 player, u32 a, u32 b, i32 c) {
    SCPlayer* p = FindPlayer(player);
    if (!p) return;
    u8 buf[256];
    u32 len = SBuildWorldCall(buf, sizeof buf, "TaskMgr:NotiTwin", player, a, b, c);
    if (len) p->SendMsgToPlayerWorld(buf, len);
}

void SCenterPlayerMgr::PlayerExc(const char* name, const char* text) {
    if (SCPlayer* p = FindPlayerByName(name)) p->WorldExcScript(text);
}

void SCenterPlayerMgr::GlobalExc(const char* text) {
    if (!text || !*text) return;
    for (auto& [id, p] : m_byId) p->WorldExcScript(text);
}

void SCenterPlayerMgr::UpdateIB(const char* name) {
    if (SCPlayer* p = FindPlayerByName(name)) p->ReqUpateIB();
}

u32 SCenterPlayerMgr::ChgRename(const char* name) {
    SCPlayer* p = FindPlayerByName(name);
    if (!p) return 0;
    return SDBSetRenameRole(p->GetAccount().roleId, nullptr, 0, -1) ? 1 : 0;
}

void SCenterPlayerMgr::TestCharge(const char* name, u32 detailId, i32 amount) {
    if (!TestChargeOn()) return;
    SCPlayer* p = FindPlayerByName(name);
    SCenterLoginMgr* login = SGetCenterLoginMgr();
    if (!p || !login) return;
    login->UserChargeNotify(p->GetAccount().billAccId, detailId, static_cast<u32>(amount), 1, 0,
                            p->GetAccount().gameId, 1000, 1231);
}

SCenterLoginMgr* SCenterPlayerMgr::LoginMgr() const { return m_login ? m_login : SGetCenterLoginMgr(); }

void SCenterPlayerMgr::ReqActivityLs(u32 player, u32 kind) {
    SCPlayer* p = FindPlayer(player);
    SCenterLoginMgr* login = LoginMgr();
    if (!p || !login) return;
    const SAccountData& a = p->GetAccount();
    const i32 level = p->GetShrData().GetWorldShrIData(SPSW_LEVEL);
    login->GetPaymentActivityLs(a.account, a.billAccId, a.roleId, kind, static_cast<u32>(level), a.gameId, player);
}

void SCenterPlayerMgr::AcptActivity(u32 player, u32 activity, const char* text, i32 n) {
    SCPlayer* p = FindPlayer(player);
    SCenterLoginMgr* login = LoginMgr();
    if (!p || !login) return;
    const SAccountData& a = p->GetAccount();
    login->DrawPaymentActivity(a.account, a.billAccId, a.roleId, activity, text, n, a.gameId, player);
}

void SCenterPlayerMgr::ReqExchgSvr(u32 player, u32 mapTemplate, i32 x, i32 y, i32 z, u32 mapInstance) {
    if (SCPlayer* p = FindPlayer(player)) p->ReqExchgSvr(mapTemplate, x, y, z, mapInstance);
}

void SCenterPlayerMgr::ReqExchgBackSvr(u32 player, u32 serverId) {
    if (SCPlayer* p = FindPlayer(player)) p->ReqExchgBackSvr(serverId);
}

void SCenterPlayerMgr::ChgLgLine(i32 n) {
    if (SCenterLoginMgr* login = SGetCenterLoginMgr()) login->SetMaxPlayers(static_cast<u32>(n));
}

void SCenterPlayerMgr::DumpSys() {
    if (SCenterLoginMgr* login = SGetCenterLoginMgr()) login->DumpSys();
}
