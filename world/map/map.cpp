/*
 * Runs one map of the world: its grid of zones, the actors and players in them, its tick by the
 * second and its closing. Work on players, actors, objects and missiles goes through tables of
 * function pointers installed from outside. Init builds a map from its template row, Create from a
 * bare size. AddPlayer checks, places the avatar, tells both sides of sight and then runs the
 * enter hooks; RemovePlayer runs the leave hooks before it takes the avatar out. Hooks may send a
 * player elsewhere, so membership is tested again after them. ToClose starts the closing, ChkClose
 * reports the map empty, and Destroy gives everything back.
 */
#include "world/map/map.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/center_shrdata.h"
#include "core/content_text.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/uuid.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/npc/npc.h"
#include "world/statistic/world_statistic.h"

namespace {

// Operation tables shared by the maps of the process. A flag beside each table says whether its
// required pointers are set; optional pointers are tested where they are called.
SMapPlayerOps g_ops{};
SMapNpcOps g_npcOps{};
SMapObjOps g_objOps{};
bool g_hasObjOps = false;
SMapMissleOps g_missleOps{};
bool g_hasMissleOps = false;
// Source of map serials. It is atomic so that maps made on different threads cannot draw the same
// number.
std::atomic<u32> g_nextSerial{0};
bool g_hasOps = false;
bool g_hasNpcOps = false;

// The seconds left at which an instance tells its players that it closes.
constexpr u32 kCloseNotices[] = {3600, 1800, 900, 300, 180, 120, 60, 45, 30, 15, 10, 5};
// An instance's owner, and the first player of a fresh map, are given this many seconds to arrive.
constexpr u32 kArrivalSeconds = 9;

// The player whose avatar this actor is, or null.
SPlayer* PlayerOf(const SNpc* npc) {
    // Kind 0 marks an avatar, and its owner index is then a player index. The result can still be
    // null when that player is no longer valid.
    if (!npc || npc->GetKind() != 0) return nullptr;
    return static_cast<SPlayer*>(SGetValidPlayer(npc->GetOwnerIndex()));
}

}  // namespace

void SSetMapPlayerOps(const SMapPlayerOps& ops) {
    // The table is stored even when it is incomplete, but the flag then stays 0 and the getter
    // returns null. The pointers named here may be called after a test of g_hasOps alone; a newly
    // required one has to join this list.
    g_ops = ops;
    g_hasOps = ops.avatarOf && ops.onEnterMap && ops.onLeaveMap && ops.enterSync && ops.leaveSync &&
               ops.npcInSight && ops.npcOutSight && ops.changeMapToPos;
}

const SMapPlayerOps* SGetMapPlayerOps() { return g_hasOps ? &g_ops : nullptr; }

SNpc* (*g_MapNpcAt)(i32 index) = nullptr;

void SSetMapNpcOps(const SMapNpcOps& ops) {
    g_npcOps = ops;
    g_hasNpcOps = ops.getNpc != nullptr;
    g_MapNpcAt = ops.getNpc;
}

const SMapNpcOps* SGetMapNpcOps() { return g_hasNpcOps ? &g_npcOps : nullptr; }

void SSetMapObjOps(const SMapObjOps& ops) {
    g_objOps = ops;
    g_hasObjOps = ops.live && ops.id && ops.taskId && ops.zoneOf && ops.setPlace && ops.broadcastAdd &&
                  ops.broadcastRemove && ops.syncAdd && ops.syncRemove && ops.destroy;
}

const SMapObjOps* SGetMapObjOps() { return g_hasObjOps ? &g_objOps : nullptr; }

void SSetMapMissleOps(const SMapMissleOps& ops) {
    g_missleOps = ops;
    g_hasMissleOps = ops.live && ops.zoneOf && ops.setPlace && ops.broadcastRemove && ops.destroy;
}

const SMapMissleOps* SGetMapMissleOps() { return g_hasMissleOps ? &g_missleOps : nullptr; }

// ---- template queries ----

namespace {

// A column of the map's row; 0 for a missing row.
// The template's level-fix parameters (map_lvbalance_param0..27).
constexpr i32 kLvFixParams = 28;

// A missing row gives 0, while a column the table lacks reads -1, so a caller looking for an id
// has to test for more than 0.
i32 Col(u32 tpl, i32 col) {
    SMapTemplateQueryer q(tpl);
    return q.IsValid() ? q.GetInt(col) : 0;
}

}  // namespace

i32 SMap::GetType() const {
    i32 type = SMapTemplateQueryer(m_template).GetInt(SMTC_TYPE);
    return type < 0 ? 0 : type;
}

u32 SMap::IsGamingInstance() const {
    SMapTemplateQueryer q(m_template);
    return q.IsValid() && q.GetInt(SMTC_ISINSTANCE) == 1 && q.GetInt(SMTC_TYPE) == map_type_gameinstance ? 1 : 0;
}

const char* SMap::GetName() const { return SMapTemplateQueryer(m_template).GetStr(SMTC_NAME); }
const char* SMap::GetResName() const { return SMapTemplateQueryer(m_template).GetStr(SMTC_RES_NAME); }
u32 SMap::IsCate(i32 cate) const { return Col(m_template, SMTC_CATE) == cate ? 1 : 0; }

// The reward is read from the parent's row, so variants of a map share it. The three level columns
// lie side by side, which is why the level must be 0 to 2 before it is added to the first column.
i32 SMap::GetRwdCoin() const {
    if (!IsGamingInstance() || m_level < 0 || m_level > 2) return 0;
    const i32 v = Col(GetParentTemplateId(), SMTC_INSTANCE_RWD_COIN_LV_0 + m_level);
    return v > 0 ? v : 0;
}

i32 SMap::GetRandomTaskGroup() const { return Col(m_template, SMTC_RANDOM_TASK_RAND_ID); }

i32 SMap::GetAreaType(const SLogicVectorBase& pos) const {
    const SMapAreaCfg* areas = SGetMapAreaCfg(m_template);
    return areas ? areas->GetAreaType(pos) : 0;
}

namespace {

// The first of player_team_fatigue_percent_1..5 (key indexes of the player configuration, section 0).
constexpr i32 kTeamFatiguePercentKey = 62;

}  // namespace

// The base cost is scaled by a percentage for team sizes 1 to 5. A team of 3 reads key 62 + 3 - 1
// = 64; if that holds 90, a cost of 15 becomes 1350 / 100 = 13, rounded down. A player without a
// team pays the plain cost, and the product is taken in 64 bits so that it cannot overflow.
i32 SMap::GetCostFatigue(SPlayer* player) const {
    const SMapSet* set = SGetMapSet();
    if (!player || !set || m_level < 0 || m_level > 2) return 0;
    const i32 cost = set->GetFatigueCost(m_template, m_level);
    const u32 team = g_hasOps && g_ops.teamId ? g_ops.teamId(player) : 0;
    if (team == 0) return cost;
    // The percentage goes by the team's size; a team the world keeps no record of pays as one alone.
    SMapTeamInfo info;
    u32 size = g_ops.teamInfo && g_ops.teamInfo(team, info) ? info.count : 1;
    if (size < 1) size = 1;
    if (size > 5) size = 5;
    const i32 percent = g_ops.playerCfg ? g_ops.playerCfg(kTeamFatiguePercentKey + static_cast<i32>(size) - 1) : 100;
    return static_cast<i32>(static_cast<i64>(cost) * percent / 100);
}

// Cities and outside maps allow riding whatever their flags say, and gaming instances refuse it in
// the same way. Flag 0x800 decides for the remaining types.
u32 SMap::CanRide() const {
    const i32 type = GetType();
    if (type == map_type_city || type == map_type_outside) return 1;
    if (IsGamingInstance()) return 0;
    return (m_flags & 0x800) ? 0 : 1;
}

u32 SMap::GetParentTemplateId() const {
    // A table without the column reads -1: no parent either.
    const i32 parent = Col(m_template, SMTC_PARENT_ID);
    return parent > 0 ? static_cast<u32>(parent) : m_template;
}

u32 SMap::IsSameDescent(u32 id) const {
    return id == static_cast<u32>(Col(m_template, SMTC_PARENT_ID)) || id == m_template ? 1 : 0;
}

i32 SMap::GetMapActivityId() const { return Col(m_template, SMTC_ACTIVITY_AUTOCHG_ID); }
i32 SMap::AILimit() const { return Col(m_template, SMTC_EF_NPCFINDLIMIT); }
u32 SMap::NeedPvpBalance() const { return Col(m_template, SMTC_PVPRULE_USE) == 1 ? 1 : 0; }
i32 SMap::GetSkillLimitCate(i32 n) const { return n >= 0 && n < 5 ? Col(m_template, SMTC_SKILL_LIMIT_CATE_0 + n) : 0; }
i32 SMap::GetItemLimitCate(i32 n) const { return n >= 0 && n < 5 ? Col(m_template, SMTC_ITEM_LIMIT_CATE_0 + n) : 0; }

u32 SGetMapRevivePos(u32 templateId, i32 row, SWorldPos& out) {
    const SMapReviveCfg* rev = SGetMapReviveCfg(templateId);
    SLogicVector p;
    if (!rev || !rev->GetPos(row, p)) return 0;
    out.mapId = templateId;
    out.instanceId = 0;
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    return 1;
}

// ---- the grid ----

namespace {

SNpc* NpcAt(i32 index) { return g_hasNpcOps ? g_npcOps.getNpc(index) : nullptr; }

}  // namespace

// Sizes are rounded up, so a width one unit over a zone's size needs two columns. The sums are
// done in 64 bits, and a grid that is too large is refused before the old one is touched.
u32 SMap::BuildGrid(i32 width, i32 height) {
    const i64 cols = (static_cast<i64>(width < 0 ? 0 : width) + kZoneSize - 1) / kZoneSize;
    const i64 rows = (static_cast<i64>(height < 0 ? 0 : height) + kZoneSize - 1) / kZoneSize;
    if (cols * rows > kMaxMapZones) return 0;
    m_zonesX = static_cast<i32>(cols);
    m_zonesY = static_cast<i32>(rows);
    FreeZones();
    for (i32 r = 0; r < m_zonesY; ++r)
        for (i32 c = 0; c < m_zonesX; ++c) {
            SZone* z = g_ZoneStore.Require();
            if (!z) {
                FreeZones();
                return 0;
            }
            const i32 idx = r * m_zonesX + c;
            m_zones[idx] = z;
            // The count grows with each zone taken, so when the store runs dry FreeZones gives
            // back exactly the zones taken so far.
            m_zoneCount = idx + 1;
            z->Init(m_index, SZonePos{c, r}, idx);
            // Links are indexes worked out from the position, so a neighbour may be linked before
            // it is built. In a grid of 4 columns, position (1, 2) has index 2 * 4 + 1 = 9. A
            // direction that leaves the grid gets -1.
            for (u32 d = 0; d < SZD_COUNT; ++d) {
                const SZonePos n = z->GetConenctZonePos(d);
                const bool in = n.x >= 0 && n.y >= 0 && n.x < m_zonesX && n.y < m_zonesY;
                z->ConnectTo(d, in ? n.y * m_zonesX + n.x : -1);
            }
        }
    m_zoneCount = m_zonesX * m_zonesY;
    return 1;
}

// Only the first m_zoneCount slots are ever filled; the rest stay null.
void SMap::FreeZones() {
    for (i32 i = 0; i < m_zoneCount; ++i) {
        if (m_zones[i]) g_ZoneStore.Abandon(m_zones[i]);
        m_zones[i] = nullptr;
    }
    m_zoneCount = 0;
}

// A zone of another map is refused, because its links are indexes into that map's grid and would
// pick an unrelated zone here.
SZone* SMap::GetConnectedZone(const SZone* zone, u32 dir) const {
    return zone && zone->GetMapIndex() == m_index ? GetZone(zone->GetConnectZone(dir)) : nullptr;
}

// ---- the map ----

u32 SMap::Create(i32 index, u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance) {
    if (m_valid || templateId == 0 || width < 1 || height < 1) return 0;
    // The index has to be set before the grid is built, as each zone is given it in Init; a
    // failure puts it back to -1.
    m_index = index;
    if (!BuildGrid(width, height)) {
        m_index = -1;
        return 0;
    }
    // Serial 0 is what Destroy leaves behind, so it is skipped when the counter wraps: after
    // 4294967295 comes 0, the loop runs again and takes 1.
    do {
        m_serial = g_nextSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (m_serial == 0);
    m_template = templateId;
    m_instance = instanceId;
    m_isInstance = isInstance ? 1 : 0;
    // This marks a map without a template row of its own making: ChkEnterCondition then admits
    // everyone and Destroy writes no statistics.
    m_fromRow = 0;
    m_worldId = SGetCurWorldId();
    m_width = width;
    m_height = height;
    m_players.clear();
    m_ownerPresent = -1;
    m_sentBytes = 0;
    m_flags = m_reviveMask = m_deaths = 0;
    m_reviveCostType = -1;
    m_alive = m_emptySeconds = m_entered = m_closing = m_invalidReported = 0;
    m_level = isInstance ? 0 : -1;
    m_mode = 0;
    // Maps made by size are the test worlds': no level fix unless a test sets one.
    SetLvFix(0, nullptr, 0);
    m_shr = nullptr;
    for (i32& d : m_data) d = 0;
    for (i32& st : m_stats) st = 0;
    m_createTime = SUnixTimeStamp();
    ResetPresentation();
    m_valid = 1;
    return 1;
}

// The template's level fix; none without a row.
void SMap::LoadLvFix(const SMapTemplateQueryer& row) {
    i32 params[kLvFixParams];
    for (i32 i = 0; i < kLvFixParams; ++i) params[i] = row.IsValid() ? row.GetInt(SMTC_LVBALANCE_PARAM0 + i) : 0;
    SetLvFix(row.IsValid() ? row.GetInt(SMTC_LVBALANCE_METHORD) : 0, params, kLvFixParams);
}

// Builds the map from its row. The steps that can fail come first, and each failure undoes what
// was done before it; m_valid is set last, so a failed Init leaves an object that can be tried
// again.
u32 SMap::Init(i32 index, u32 templateId, i32 level, i32 mode) {
    SMapTemplateQueryer row(templateId);
    if (m_valid || !row.IsValid()) return 0;
    const i32 w = row.GetInt(SMTC_WIDTH), h = row.GetInt(SMTC_HIGHT);
    m_index = index;
    if (!BuildGrid(w, h)) {
        m_index = -1;
        return 0;
    }
    SUUID id;
    char text[64] = {};
    if (!SUUID::Generate(id)) {
        FreeZones();
        m_index = -1;
        return 0;
    }
    id.ToString(text, sizeof text);
    m_uuid = text;
    do {
        m_serial = g_nextSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (m_serial == 0);
    m_template = templateId;
    m_instance = 0;
    m_isInstance = row.IsInstance();
    m_worldId = SGetCurWorldId();
    m_width = w;
    m_height = h;
    m_players.clear();
    m_ownerPresent = -1;
    m_sentBytes = 0;
    m_flags = static_cast<u32>(row.GetInt(SMTC_FLAGS));
    m_reviveMask = static_cast<u32>(row.GetInt(SMTC_USER_REVIVE_DETAIL));
    // A mask of 0 gives -1. Otherwise bit 0 decides: mask 5 gives 0, mask 6 gives 1.
    m_reviveCostType = m_reviveMask == 0 ? -1 : ((m_reviveMask & 1) ? 0 : 1);
    m_deaths = 0;
    m_alive = m_emptySeconds = m_entered = m_closing = m_invalidReported = 0;
    m_level = level;
    m_mode = mode;
    LoadLvFix(row);
    m_shr = nullptr;
    for (i32& d : m_data) d = 0;
    for (i32& st : m_stats) st = 0;
    m_createTime = static_cast<u32>(SUnixTimeStamp());
    m_gameState = 0;
    m_sceneMovie = 0;
    m_fromRow = 1;
    m_teams.clear();
    m_spawner.Init(index, templateId);
    ResetPresentation();
    // A template without a navigation mesh still runs (tests and content under construction); it then has
    // no barrier test.
    m_geoBound = m_ownGeometry.Init(templateId) ? 1 : 0;
    m_geometry = m_geoBound ? &m_ownGeometry : nullptr;
    m_valid = 1;
    return 1;
}

// The remembered present owner belongs to the former owner, so it is forgotten. The id is copied
// into a zeroed buffer one byte short of its size, which keeps it terminated; a longer id is cut.
void SMap::SetOwner(u32 type, u32 team, const char* uuid) {
    m_ownerType = type;
    m_ownerTeam = team;
    m_ownerPresent = -1;
    std::memset(m_ownerUUID, 0, sizeof m_ownerUUID);
    if (uuid) std::strncpy(m_ownerUUID, uuid, sizeof m_ownerUUID - 1);
}

// Type 3 is ownership by a league. The test for an empty id keeps a league without one from
// matching a map whose owner id is empty too.
void SMap::OnLeagueRmv(const SLUUID& league) {
    if (m_ownerType == 3 && league.Text()[0] && std::strncmp(m_ownerUUID, league.Text(), sizeof m_ownerUUID) == 0)
        SetOwner(0, 0, "");
}

namespace {
// Set once by the league module; every world core's finder resolves through its own module.
std::atomic<SLeagueObj* (*)(const char*)> g_leagueFinder{nullptr};
}  // namespace

void SMap::SetLeagueFinder(SLeagueObj* (*find)(const char* idText)) { g_leagueFinder.store(find); }

SLeagueObj* SMap::GetOwnerLeague() const {
    SLeagueObj* (*find)(const char*) = g_leagueFinder.load();
    return m_ownerType == 3 && find ? find(m_ownerUUID) : nullptr;
}

// The order matters here. Statistics need the template and level, barriers need the geometry, and
// the objects and actors are found through the zones, so the zones go back to the store after
// those walks and the identifying fields are cleared last.
void SMap::Destroy() {
    // Maps made by size alone are the test worlds' and count nothing.
    if (m_valid && m_fromRow) WriteStatistics();
    m_spawner.Unit();
    FreeFlags();
    m_timers.clear();
    m_traper.Unit();
    // Barriers leave the obstacle table before the table goes.
    if (g_npcOps.barrier)
        for (i32 z = 0; z < m_zoneCount; ++z)
            if (m_zones[z])
                for (i32 i : m_zones[z]->GetNpcs())
                    if (SNpc* n = NpcAt(i)) g_npcOps.barrier(n, 0);
    if (m_geoBound) m_ownGeometry.Unit();
    m_geoBound = 0;
    m_teams.clear();
    // The objects go while the map is still valid, so that each leaves its zone the ordinary way.
    for (i32 z = 0; z < m_zoneCount; ++z)
        if (m_zones[z]) m_zones[z]->DestroyObjs();
    for (i32 z = 0; z < m_zoneCount; ++z) {
        if (!m_zones[z]) continue;
        // Actors outlive the map: their links to it are cut, without the sight messages or the
        // leaving hook that RemoveNpc would run.
        for (i32 i : m_zones[z]->GetNpcs())
            if (SNpc* n = NpcAt(i)) n->m_mapIndex = n->m_zoneIndex = -1;
    }
    FreeZones();
    m_players.clear();
    m_valid = 0;
    m_geometry = nullptr;
    m_index = -1;
    m_serial = 0;
    m_shr = nullptr;
    m_template = m_instance = m_isInstance = m_worldId = 0;
    SetOwner(0, 0, "");
}

// ---- the tick ----

void SMap::ChkValidMap() {
    // One report per map is enough, since the tick comes here every time and would otherwise fill
    // the log.
    if (m_invalidReported) return;
    std::string text = GetName();
    // A template without the column reads -1: no director either.
    const i32 director = Col(m_template, SMTC_INSTANCE_DIRECTOR_NPC_ID);
    // The cast lets one comparison catch both ends: a level of -1 becomes 4294967295 and counts as
    // too high.
    if (IsGamingInstance() && static_cast<u32>(m_level) >= static_cast<u32>(ORV_MAX_INSTANCE_LV)) {
        text += " Map InstWrong: PlayerCnt:" + std::to_string(GetPlayerCount()) + " bTeam:" +
                std::to_string(GetOwnerTeam() != 0 ? 1 : 0) + " Lv:" + std::to_string(m_level) + " \n";
    } else if (director > 0 && !GetDirector()) {
        text += std::string(" Map InstWrong: Director Lose:") + " Lv:" + std::to_string(m_level) + " \n";
    } else if (SNpc* d = director > 0 ? GetDirector() : nullptr; d && d->GetTemplateId() != static_cast<u32>(director)) {
        text += std::string(" Map InstWrong: Director wrong:") + " old:" + std::to_string(director) +
                " new:" + std::to_string(d->GetTemplateId()) + " \n";
    } else {
        return;
    }
    m_invalidReported = 1;
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text.c_str(), 4, 1);
}

// One step of the map's clock; m_alive and m_emptySeconds count these calls as seconds. Validity,
// timers and channel emptying come first, then the test for an empty map, which can end the step
// early. Spawns, the instance rules and the flags follow for a map that stays open.
void SMap::TimeTrigger1FPS() {
    if (!m_valid) return;
    ++m_alive;
    ChkValidMap();
    SMapTemplateQueryer row(m_template);
    if (!row.IsValid()) return;
    ProcessTimer();
    ProcessChnlRcycle();
    if (!m_players.empty()) {
        m_emptySeconds = 0;
    } else if (++m_emptySeconds != 0 && (m_entered || m_alive > kArrivalSeconds)) {
        // An empty map is closed once it has had a player or its arrival time has passed. A
        // recycling channel waits 120 seconds. Another map waits its own recycle time, so 300
        // closes it on the 301st empty tick, and a negative time keeps it open.
        const i32 recycle = row.GetInt(SMTC_EF_RECYCLETIME);
        const bool recycling = m_shr && m_shr->GetComData(SISS_RECYCLING) != 0;
        if ((recycling && m_emptySeconds > 120) || (!recycling && recycle >= 0 && m_emptySeconds > static_cast<u32>(recycle))) {
            ToClose();
            return;
        }
    }
    m_spawner.Active();
    if (m_isInstance) InstanceActive();
    for (auto& [id, flag] : m_flagTrackers) flag->Active();
}

void SMap::InstanceActive() {
    // Nothing is checked during the first 9 seconds, since the owner may not have arrived and
    // would be found missing.
    if (m_closing || m_alive <= kArrivalSeconds) return;
    if (!InstanceOwnerChk()) {
        ToClose();
        return;
    }
    const i32 life = Col(m_template, SMTC_INSTANCE_LIFETIME);
    // A negative lifetime means no limit.
    if (life < 0) return;
    if (m_alive >= static_cast<u32>(life)) {
        ToClose();
        return;
    }
    const u32 left = static_cast<u32>(life) - m_alive;
    // An exact match is enough because the time left falls by one per tick, so a notice is sent
    // once. With a lifetime of 1800, the notice for 300 goes out when m_alive is 1500.
    if (std::find(std::begin(kCloseNotices), std::end(kCloseNotices), left) == std::end(kCloseNotices)) return;
    if (!g_hasOps || !g_ops.sysMsg) return;
    const SStringRes* res = SGetStringRes();
    char text[512];
    const i32 args[] = {static_cast<i32>(left)};
    SFormatContentText(res ? res->MapResString(0) : "", args, 1, text, sizeof text);
    // The loop runs over a copy, so a callback that changes the player list cannot break it.
    for (SPlayer* p : std::vector<SPlayer*>(m_players)) g_ops.sysMsg(p, text);
}

// Empties a channel marked as recycling by sending its players to other channels of the same
// template, teams together. When no channel has room left, the mark is taken off and the players
// still here stay. Nothing is done for instances, for a lone channel or without the exchange
// operation.
void SMap::ProcessChnlRcycle() {
    if (!m_shr || m_shr->GetComData(SISS_RECYCLING) == 0 || m_isInstance || !g_hasOps || !g_ops.exchangeWorld) return;
    SMapSet* set = SGetMapSet();
    const SMapSet::SInstRegs* regs = set ? set->FindInstReg(m_template) : nullptr;
    if (!regs || regs->size() == 1 || regs->size() > 63) return;
    // Room left in each other channel by instance id; ids above 63 take no part.
    i32 room[64];
    // -1 stands for a channel that is absent or is this one, and 0 for one without a shared block;
    // best passes over both, as it asks for more than 0.
    for (i32& r : room) r = -1;
    const i32 most = Col(m_template, SMTC_EF_PLAYERCOUNT);
    for (const auto& [id, reg] : *regs) {
        if (id == m_instance || id >= 64) continue;
        room[id] = reg.shr ? static_cast<i32>(static_cast<u32>(most) - static_cast<u32>(reg.shr->GetComData(SISS_PLAYERS))) : 0;
    }
    // Picks the channel with the most room. The comparison is strict, so between equals the lowest
    // id wins: rooms of 5, 8 and 8 give the first 8.
    auto best = [&room] {
        i32 b = -1;
        for (i32 i = 0; i < 64; ++i)
            if (room[i] > 0 && (b < 0 || room[i] > room[b])) b = i;
        return b;
    };
    // The walk sends players away, so it runs over a copy in zone order.
    std::vector<SPlayer*> order, sent;
    for (i32 z = 0; z < m_zoneCount; ++z)
        if (m_zones[z])
            for (i32 p : m_zones[z]->GetPlayers())
                if (SPlayer* pl = static_cast<SPlayer*>(SGetValidPlayer(p))) order.push_back(pl);
    // A player sent off may still be listed here, so those sent in this pass are remembered and
    // not sent twice.
    auto leaving = [&](SPlayer* pl) {
        return (g_ops.leavingWorld && g_ops.leavingWorld(pl)) || std::find(sent.begin(), sent.end(), pl) != sent.end();
    };
    auto send = [&](SPlayer* pl, SNpc* avatar, i32 channel) {
        SWorldPos pos;
        pos.mapId = m_template;
        pos.instanceId = static_cast<u32>(channel);
        pos.x = avatar->GetX(), pos.y = avatar->GetY(), pos.z = avatar->GetZ();
        g_ops.exchangeWorld(pl, pos);
        sent.push_back(pl);
        // Room is counted down here so that the next choice takes account of the places just given
        // away.
        --room[channel];
        if (g_ops.sysMsgId) g_ops.sysMsgId(pl, 2838);
    };
    for (SPlayer* pl : order) {
        if (leaving(pl)) continue;
        const i32 channel = best();
        if (channel < 0) {
            m_shr->ChgComData(SISS_RECYCLING, 0);
            return;
        }
        // The channel is chosen once for the whole team, which is not split even if it exceeds the
        // room: four players sent to a room of 2 leave -2, and best then ignores that channel.
        // Members on other maps, or already leaving, are left out.
        std::vector<SPlayer*> team;
        if (g_ops.teamOnWorld) g_ops.teamOnWorld(pl, team);
        if (team.size() >= 2) {
            u32 moved = 0;
            for (SPlayer* m : team) {
                SNpc* avatar = g_ops.avatarOf(m);
                if (!avatar || avatar->m_mapIndex != m_index || leaving(m)) continue;
                send(m, avatar, channel);
                ++moved;
            }
            // A team takes the rest of this pass.
            if (moved >= 2) return;
            continue;
        }
        if (SNpc* avatar = g_ops.avatarOf(pl)) send(pl, avatar, channel);
    }
}

void SMap::WriteStatistics() {
    SWorldStatisticMgr* stats = SGetWorldStatistic();
    if (!stats) return;
    // Slot 4 is set to 1 on every map written, so it adds up to the number of maps ended. Counters
    // still at 0 are not sent.
    m_stats[4] = 1;
    for (i32 k = 0; k < 10; ++k)
        if (m_stats[k] != 0) stats->MapProcessChg(GetLogTemplateId(), m_level, k, m_stats[k]);
}

void SMap::KickAllPlayer() {
    for (i32 z = 0; z < m_zoneCount; ++z)
        if (m_zones[z]) m_zones[z]->KickAllPlayer();
}

void SMap::ToClose() {
    // The mark is set before the kick, because CanAddPlayerP refuses a closing map; otherwise
    // players could come in while the others are sent out.
    m_closing = 1;
    KickAllPlayer();
}

// A kick need not empty the map at once, so it is repeated on each call until no player is left.
// The result 1 means that the map is closing and empty.
u32 SMap::ChkClose() {
    if (!m_closing) return 0;
    if (m_players.empty()) return 1;
    KickAllPlayer();
    return m_players.empty() ? 1 : 0;
}

void SMap::ChgActivityData(i32 v) {
    if (m_shr) m_shr->ChgComData(SISS_ACTIVITY, v);
}

void SMap::ModNoRecycleCnt(i32 delta) {
    if (!m_shr) return;
    // The sum is taken unsigned, so an overflow wraps instead of being undefined. A count of 1 or
    // more also calls off a recycling already under way.
    const i32 n = static_cast<i32>(static_cast<u32>(m_shr->GetComData(SISS_NORECYCLE)) + static_cast<u32>(delta));
    m_shr->ChgComData(SISS_NORECYCLE, n);
    if (n >= 1) m_shr->ChgComData(SISS_RECYCLING, 0);
}

// ---- membership ----

i32 SMap::ZoneOf(i32 x, i32 y) const {
    // The test uses the map's real size, not the grid's, which can be larger because it was
    // rounded up. A position in that margin has no zone here, although SearchAroundZone finds one.
    if (!m_valid || x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
    return (y / kZoneSize) * m_zonesX + x / kZoneSize;
}

// True for a zone itself and the eight around it. With 4 columns, zones 5 and 10 are near, at (1,
// 1) and (2, 2); zones 3 and 4 are not, as they lie at opposite ends of two rows. An index of -1
// is near nothing, which is how callers ask to skip no zone.
bool SMap::Near(i32 za, i32 zb) const {
    if (za < 0 || zb < 0) return false;
    i32 dx = za % m_zonesX - zb % m_zonesX;
    i32 dy = za / m_zonesX - zb / m_zonesX;
    return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

const SZone* SMap::GetZone(i32 x, i32 y) const { return GetZone(ZoneOf(x, y)); }

namespace {

// Zone z and its neighbours (null where the grid ends), z first.
void Block(const SMap& map, i32 z, const SZone* out[9]) {
    const SZone* c = map.GetZone(z);
    out[0] = c;
    for (u32 d = 0; d < SZD_COUNT; ++d) out[d + 1] = c ? map.GetConnectedZone(c, d) : nullptr;
}

}  // namespace

// Looks through the nine zones around the actor and no further, so a range beyond them finds
// nothing more. Dead actors, invalid ones and the asker are passed over.
SNpc* SMap::FindNearestFuncNpc(const SNpc* from, i32 function, i32 range) const {
    if (!from || from->m_mapIndex != m_index || range < 0) return nullptr;
    const SZone* block[9];
    Block(*this, ZoneOf(from->GetX(), from->GetY()), block);
    // Squares are compared, which saves the root, and in 64 bits: a range of 50000 gives
    // 2500000000, past what i32 holds. The limit itself counts as within range, and of two equally
    // near actors the later one is taken.
    i64 best = static_cast<i64>(range) * range;
    SNpc* found = nullptr;
    for (const SZone* zone : block) {
        if (!zone) continue;
        for (i32 i : zone->GetNpcs()) {
            SNpc* n = NpcAt(i);
            if (!n || n == from || !n->IsValid() || n->IsDead() || !n->ChkFunctionType(function)) continue;
            i64 dx = static_cast<i64>(n->GetX()) - from->GetX();
            i64 dy = static_cast<i64>(n->GetY()) - from->GetY();
            if (dx * dx + dy * dy <= best) {
                best = dx * dx + dy * dy;
                found = n;
            }
        }
    }
    return found;
}

namespace {

void MapLog(const std::string& text, i32 event, i32 level) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text.c_str(), event, level);
}

}  // namespace

u32 SMap::CanAddPlayer(i32 playerIndex, const SLogicVector& pos, SLogicVector& corrected) {
    return CanAddPlayerP(static_cast<SPlayer*>(SGetValidPlayer(playerIndex)), pos, corrected);
}

// Tells whether a player may enter, and where. The enter conditions are tested before the place,
// and both refusals are logged. The place to use is the one in corrected, since the barrier test
// may move it.
u32 SMap::CanAddPlayerP(SPlayer* player, const SLogicVector& pos, SLogicVector& corrected) {
    if (!m_valid || m_closing || !player || !g_hasOps) return 0;
    SNpc* avatar = g_ops.avatarOf(player);
    if (!avatar || !avatar->IsValid()) return 0;
    if (const u32 code = ChkEnterCondition(player, kPlayerEnterMask)) {
        MapLog(std::string(GetName()) + " ChgMap failed! To:" + std::to_string(m_template) + "Result:" +
                   std::to_string(code),
               4, 1);
        return 0;
    }
    if (!CanAddNpc(avatar, pos, corrected)) {
        MapLog(std::string(GetName()) + " ChgMap failed! To:" + std::to_string(m_template) + "Barried", 4, 1);
        return 0;
    }
    return 1;
}

u32 SMap::CanAddNpc(const SNpc* npc, const SLogicVector& pos, SLogicVector& corrected) {
    corrected = pos;
    // The result starts as the wanted place, so it is filled even on a refusal. A negative
    // coordinate or a place outside the map is refused before the geometry is asked, and without
    // geometry any place inside will do.
    if (!npc || !npc->IsValid() || pos.x < 0 || pos.y < 0 || pos.z < 0 || MapCoordToZoneIdx(pos) < 0) return 0;
    if (!m_geometry) return 1;
    SLogicVector out;
    if (ChkBarrier(pos, out, nullptr, 0, nullptr, static_cast<u32>(GetBarrierChkFlag())) == 0) {
        corrected = out;
        return 1;
    }
    const SPlayer* own = PlayerOf(npc);
    std::string line = GetName();
    if (npc->GetKind() == 0) line += std::string("Player Attach failed! To:") + std::to_string(m_template);
    else line += " Npc " + std::to_string(npc->GetTemplateId()) + " Attach failed! To:" + std::to_string(m_template);
    line += "X:" + std::to_string(pos.x) + " Y:" + std::to_string(pos.y) + " Z:" + std::to_string(pos.z);
    // A player already playing on the world is refused quietly (a move the client asked for).
    if (!own) MapLog(line, 4, 1);
    return 0;
}

i32 SMap::GetBarrierChkFlag() const { return Col(m_template, SMTC_BARRIER_STYLE); }

// Returns 0 for a free place. The test starts 100 above the given height, so 500 goes in as 600,
// and the height the geometry leaves in z becomes the result. Without geometry the place is free
// and comes back unchanged.
i32 SMap::ChkBarrier(const SLogicVector& pos, SLogicVector& out, SLogicBarrier* barrier, u32 filter,
                     SLogicBarrier** outBarrier, u32 flags) {
    out = pos;
    if (outBarrier) *outBarrier = nullptr;
    if (!m_geometry) return 0;
    out.z = pos.z + 100;
    i32 z = out.z;
    const i32 r = m_geometry->CheckPosBarrier(out, &z, barrier, filter, nullptr, flags);
    out.z = z;
    return r;
}

// Returns 0 to admit, or the code of the first condition that failed. The mask selects the player
// count, owner and script tests; the basic check of an instance runs whatever the mask. Maps that
// are not instances admit everyone before any of these.
u32 SMap::ChkEnterCondition(SPlayer* player, u32 mask) {
    SMapTemplateQueryer row(m_template);
    // A map made by size alone (Create) has no row to check against: it takes everyone.
    if (!m_fromRow) return 0;
    if (!row.IsValid()) return map_enter_cond_basic;
    if (!row.IsInstance()) return 0;
    if (SMapSet* set = SGetMapSet())
        if (const u32 code = set->BasicChkCanEnter(m_template, g_hasOps && g_ops.playerIndex ? g_ops.playerIndex(player) : -1,
                                                   m_level, 1023))
            return code;
    if (mask & map_enter_cond_playercount_limit) {
        const i32 most = row.GetInt(SMTC_INSTANCE_MAX_PLAYERCOUNT);
        // With a limit of 5 the fifth player still enters, as 5 <= 4 is false, and the sixth is
        // refused. A limit below 1 is no limit.
        if (most >= 1 && most <= static_cast<i32>(GetPlayerCount())) return map_enter_cond_playercount_limit;
    }
    // A map without an owner (or owned by a league) takes everyone.
    if ((mask & map_enter_cond_owner) && (m_ownerType == 1 || m_ownerType == 2) && !IsOwner(player))
        return map_enter_cond_owner;
    if (mask & map_enter_cond_script) {
        i32 result = 0;
        // A script that fails to run refuses the player just like an answer of 0, whereas a
        // missing script has already set the result to 1.
        if (!CallMapEnv("ChkEnterCond", player, &result) || result == 0) return map_enter_cond_script;
    }
    return 0;
}

u32 SMap::CallMapEnv(const char* fn, SPlayer* player, i32* result) {
    IScriptEnv* env = SGetScriptEnv();
    SScriptCallHelper call(env, SSDataPath("MapEnv", fn), 0);
    // Content without the map's environment script leaves the decision to the other checks.
    if (!env || !call.IsReady()) {
        if (result) *result = 1;
        return 1;
    }
    if (!env->PushVal(m_template) || !env->PushVal(SSCRIPTOBJARG{this, "SMap"}) ||
        !env->PushVal(SSCRIPTOBJARG{player, "SPlayer"}))
        return 0;
    if (!call.DoCall()) return 0;
    if (result && (call.GetResultNum() < 1 || !env->ToVal(call.ResultIdx2StackIdx(0), *result))) return 0;
    return 1;
}

// Unlike CallMapEnv, a missing script returns 0 and leaves the result alone, so the caller's
// starting value stands. The script gets the template and the map, then the player and the extra
// number if they were given; handlers rely on that order.
u32 SMap::CallMapEvent(const char* fn, SPlayer* player, const i32* extra, i32* result) {
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return 0;
    SScriptCallHelper call(env, SSDataPath("MapEvent", fn), 0);
    if (!call.IsReady()) return 0;
    if (!env->PushVal(m_template) || !env->PushVal(SSCRIPTOBJARG{this, "SMap"})) return 0;
    if (player && !env->PushVal(SSCRIPTOBJARG{player, "SPlayer"})) return 0;
    if (extra && !env->PushVal(*extra)) return 0;
    if (!call.DoCall()) return 0;
    if (result && (call.GetResultNum() < 1 || !env->ToVal(call.ResultIdx2StackIdx(0), *result))) return 0;
    return 1;
}

// Tells the players in the nine zones around z that the actor came into sight or left it. Zones
// near skipZone are left out, because their players see the actor both before and after the step.
// With 4 columns and a step from zone 5 to 6, zones 0, 4 and 8 lose sight and zones 3, 7 and 11
// gain it. A skipZone of -1 tells all nine.
void SMap::TellWatchers(SNpc* npc, i32 z, i32 skipZone, bool in, u32 leaveMap) {
    if (!g_hasOps) return;
    SPlayer* own = PlayerOf(npc);
    const SZone* block[9];
    Block(*this, z, block);
    for (const SZone* zone : block) {
        if (!zone || Near(zone->GetZoneIndex(), skipZone)) continue;
        for (i32 p : zone->GetPlayers()) {
            SPlayer* watcher = static_cast<SPlayer*>(SGetValidPlayer(p));
            if (!watcher || watcher == own) continue;
            if (in) g_ops.npcInSight(watcher, npc->GetIndex(), 0);
            else g_ops.npcOutSight(watcher, npc->GetIndex(), leaveMap);
        }
    }
}

// The other side of TellWatchers: the avatar's own player is told of the actors, objects and
// missiles that come into view or leave it, with the same skipping. An actor without a player has
// nobody to tell.
void SMap::TellOwnSight(SNpc* avatar, i32 z, i32 skipZone, bool in) {
    SPlayer* own = PlayerOf(avatar);
    if (!g_hasOps || !own) return;
    const SZone* block[9];
    Block(*this, z, block);
    for (const SZone* zone : block) {
        if (!zone || Near(zone->GetZoneIndex(), skipZone)) continue;
        for (i32 i : zone->GetNpcs()) {
            if (i == avatar->GetIndex()) continue;
            if (in) g_ops.npcInSight(own, i, 0);
            else g_ops.npcOutSight(own, i, 0);
        }
        if (!g_ops.playerIndex) continue;
        const i32 player = g_ops.playerIndex(own);
        if (in) zone->SyncObjsTo(player), zone->SyncMisslesTo(player);
        else zone->SyncRmvObjTo(player), zone->SyncRmvMissleTo(player);
    }
}

u32 SMap::AddObj(i32 objSlot, const SLogicVector& pos) {
    if (!g_hasObjOps || !m_valid || !IsValidPos(pos)) return 0;
    const i32 z = MapCoordToZoneIdx(pos);
    if (!GetZone(z) || !m_zones[z]->AddObj(objSlot)) return 0;
    // The place is stored before the broadcast, which is handed nothing but the slot and so has to
    // find the place from there.
    g_objOps.setPlace(objSlot, m_index, z, pos);
    g_objOps.broadcastAdd(objSlot);
    return 1;
}

void SMap::RemoveObj(i32 objSlot) {
    if (!g_hasObjOps || !g_objOps.live(objSlot)) return;
    if (SZone* zone = GetZone(g_objOps.zoneOf(objSlot))) {
        // The broadcast comes while the object still has its zone; the place is wiped afterwards,
        // even when no zone was found.
        g_objOps.broadcastRemove(objSlot);
        zone->RemoveObj(objSlot);
    }
    g_objOps.setPlace(objSlot, -1, -1, SLogicVector(-1, -1, -1));
}

u32 SMap::AddMissle(i32 missle, const SLogicVector& pos) {
    if (!g_hasMissleOps || !m_valid || !g_missleOps.live(missle)) return 0;
    const i32 z = MapCoordToZoneIdx(pos);
    if (!GetZone(z)) return 0;
    m_zones[z]->AddMissle(missle);
    g_missleOps.setPlace(missle, m_index, z, pos);
    return 1;
}

void SMap::RemoveMissle(i32 missle) {
    if (!g_hasMissleOps || !g_missleOps.live(missle)) return;
    if (SZone* zone = GetZone(g_missleOps.zoneOf(missle))) {
        g_missleOps.broadcastRemove(missle);
        zone->RemoveMissle(missle);
    }
    // The missile keeps the map's index and loses its zone, whereas RemoveObj clears both.
    g_missleOps.setPlace(missle, m_index, -1, SLogicVector(-1, -1, -1));
}

u32 SMap::MissleChangeZone(i32 missle, i32 from, i32 to) {
    SZone* a = GetZone(from);
    SZone* b = GetZone(to);
    // If the first zone does not hold the missile, the second does not get it either, so one
    // missile cannot end up in two lists.
    if (!a || !b || from == to || !a->RemoveMissle(missle)) return 0;
    b->AddMissle(missle);
    return 1;
}

namespace {

// Enters the actor (and, for an avatar, its player) into a zone's lists.
u32 EnterZone(SZone* zone, SNpc* npc) {
    // The player is listed after the actor was accepted, so a refusal leaves the zone without a
    // half-entered avatar.
    if (!zone->AddNpc(npc->GetIndex())) return 0;
    if (npc->GetKind() == 0 && npc->GetOwnerIndex() >= 0) zone->AddPlayer(npc->GetOwnerIndex());
    return 1;
}

void LeaveZone(SZone* zone, SNpc* npc) {
    zone->RemoveNpc(npc->GetIndex());
    if (npc->GetKind() == 0) zone->RemovePlayer(npc->GetOwnerIndex());
}

}  // namespace

// Puts an actor on the map and makes it visible; it must not stand on another map. The zone comes
// from the corrected place, and the position and links are set before anyone is told, since the
// messages carry just an index. AddNpc adds the entered hook, while AddPlayer calls this directly
// and runs its own hooks.
u32 SMap::Place(SNpc* npc, const SLogicVector& pos) {
    SLogicVector at;
    if (!npc || npc->m_mapIndex >= 0 || !CanAddNpc(npc, pos, at)) return 0;
    const i32 z = MapCoordToZoneIdx(at);
    npc->SetPos(at.x, at.y, at.z);
    if (!EnterZone(m_zones[z], npc)) {
        MapLog("AddNpc failed to map", 0, 1);
        return 0;
    }
    npc->m_mapIndex = m_index;
    npc->m_zoneIndex = z;
    npc->m_saveMapId = m_template;
    npc->m_saveInstId = m_instance;
    if (g_npcOps.barrier) g_npcOps.barrier(npc, 1);
    TellWatchers(npc, z, -1, true, 0);
    TellOwnSight(npc, z, -1, true);
    return 1;
}

u32 SMap::AddNpc(SNpc* npc, const SLogicVector& pos) {
    if (!Place(npc, pos)) return 0;
    if (g_npcOps.entered) g_npcOps.entered(npc);
    return 1;
}

u32 SMap::RemoveNpc(SNpc* npc) {
    if (!npc || npc->m_mapIndex != m_index) return 0;
    if (g_npcOps.leaving) g_npcOps.leaving(npc);
    // Leaving a trap may already have sent the actor elsewhere.
    if (npc->m_mapIndex != m_index) return 1;
    return DoRemoveNpc(npc);
}

// Takes the actor out without the leaving hook. The zone is found from the position, so the
// position is wiped last, and the barrier is lifted while the actor still has its place. The
// watchers are told with leaveMap 1, which sets this apart from a change of zone.
u32 SMap::DoRemoveNpc(SNpc* npc) {
    if (!npc || npc->m_mapIndex != m_index) return 0;
    i32 z = ZoneOf(npc->GetX(), npc->GetY());
    if (z >= 0) {
        LeaveZone(m_zones[z], npc);
        TellWatchers(npc, z, -1, false, 1);
    }
    const i32 spawn = npc->GetUnaryAttr(SNUA_SPAWNID);
    // A spawned actor gives its place back to the spawner's count; -1 means that it came from no
    // spawn, and avatars are not counted.
    if (npc->GetKind() != 0 && spawn != -1) m_spawner.DecSpawnCounter(spawn);
    if (g_npcOps.barrier) g_npcOps.barrier(npc, 0);
    npc->m_mapIndex = npc->m_zoneIndex = -1;
    npc->SetPos(-1, -1, -1);
    return 1;
}

// Run after a hook that might have moved the player. When it is false the caller has to stop,
// because the later steps would act on a map the player has left; the step's name is logged to
// show where that happened.
bool SMap::StillHere(SPlayer* player, const char* step) const {
    SNpc* avatar = g_hasOps ? g_ops.avatarOf(player) : nullptr;
    if (avatar && avatar->m_mapIndex == m_index) return true;
    MapLog(step, 15, 3);
    return false;
}

// Type 1 compares the role's id and type 2 the team, where team 0 owns nothing. Other types answer
// 0, so a league's members are not owners in this sense.
u32 SMap::IsOwner(SPlayer* player) const {
    if (!player || !g_hasOps) return 0;
    if (m_ownerType == 1)
        return m_ownerUUID[0] && g_ops.roleUUID && std::strncmp(g_ops.roleUUID(player), m_ownerUUID, sizeof m_ownerUUID) == 0
                   ? 1
                   : 0;
    if (m_ownerType == 2) return m_ownerTeam != 0 && g_ops.teamId && g_ops.teamId(player) == m_ownerTeam ? 1 : 0;
    return 0;
}

// Decides whether an instance may go on. A role that owns it must be on the map, while for a team
// it is enough that the team still exists, even with no member here. Other owner types let it
// continue.
u32 SMap::InstanceOwnerChk() const {
    if (m_ownerType == 1) {
        for (SPlayer* p : m_players)
            if (IsOwner(p)) return 1;
        return 0;
    }
    if (m_ownerType == 2) {
        // Without the world's team registry the team counts as known.
        SMapTeamInfo info;
        return !g_hasOps || !g_ops.teamInfo || g_ops.teamInfo(m_ownerTeam, info) ? 1 : 0;
    }
    return 1;
}

void SMap::KickPlayer(SPlayer* player) {
    SNpc* avatar = player && g_hasOps ? g_ops.avatarOf(player) : nullptr;
    if (avatar && avatar->m_mapIndex == m_index && g_ops.kickOut) g_ops.kickOut(player);
}

// Settles where the player revives and where leaving an instance leads. Outside instances the
// remembered place is reset first; a place fixed in the row then wins on any map. In an instance
// without one, a place already remembered is kept, and failing that the last position serves if
// its map is not an instance.
void SMap::EnterPositions(SPlayer* player, SNpc* avatar) {
    SMapTemplateQueryer row(m_template);
    SWorldPos at;
    if (const i32 revive = row.GetInt(SMTC_INSTANCE_REVIVEPOS_ID);
        revive > 0 && !m_isInstance && g_ops.setRevive && SGetMapRevivePos(m_template, revive, at))
        g_ops.setRevive(player, m_template, static_cast<u32>(revive));
    if (const i32 activity = row.GetInt(SMTC_ACTIVITY_AUTOCHG_ID); activity >= 1 && activity <= 4096) {
        if (g_ops.setActivity) g_ops.setActivity(player, activity, 1);
        if (SWorldStatisticMgr* stats = SGetWorldStatistic()) stats->TaskRcvChg(static_cast<u32>(activity), avatar->GetLevel());
    }
    if (!g_ops.instRemPos || !g_ops.setInstRemPos) return;
    if (!m_isInstance) g_ops.setInstRemPos(player, SWorldPos());
    const i32 remMap = row.GetInt(SMTC_INSTANCE_REMPOS_MAP_ID), remRow = row.GetInt(SMTC_INSTANCE_REMPOS_REV_ID);
    if (remMap > 0 && remRow > 0 && SGetMapRevivePos(static_cast<u32>(remMap), remRow, at)) {
        at.instanceId = 0;
        g_ops.setInstRemPos(player, at);
    }
    if (!m_isInstance || !g_ops.lastPos) return;
    SWorldPos rem;
    g_ops.instRemPos(player, rem);
    if (rem.mapId != 0 && rem.x >= 0 && rem.y >= 0 && rem.z >= 0) return;
    // An instance is left for where the player came from, unless that was an instance too.
    SWorldPos last;
    g_ops.lastPos(player, last);
    SMapTemplateQueryer from(last.mapId);
    if (from.IsValid() && !from.IsInstance()) g_ops.setInstRemPos(player, last);
}

// Runs the enter hooks in order, the player being already placed and listed. After each hook that
// might move the player, StillHere decides whether to go on, so the later steps, the statistics
// among them, can count on an avatar that is on this map.
void SMap::OnPlayerEnter(SPlayer* player) {
    SNpc* avatar = g_ops.avatarOf(player);
    if (!avatar) return;
    if (g_npcOps.chgMapDone) {
        g_npcOps.chgMapDone(avatar);
        if (!StillHere(player, "OnChgMapDone")) return;
    }
    if (g_npcOps.posChged) {
        g_npcOps.posChged(avatar);
        if (!StillHere(player, "OnPosChged")) return;
    }
    if (NeedLvFix() && g_npcOps.combatLvFix) g_npcOps.combatLvFix(avatar, 1);
    if (g_ops.teamId)
        if (const u32 team = g_ops.teamId(player)) OnLocalTeamMembChg(team, 1);
    if (IsOwner(player) && g_ops.playerIndex) m_ownerPresent = g_ops.playerIndex(player);
    EnterPositions(player, avatar);
    // Unless the map keeps it, entering starts or ends the fight.
    if (!(m_flags & 0x20) && g_npcOps.fightState) {
        if (m_flags & 0x40) g_npcOps.fightState(avatar, 1);
        else if (m_flags & 0x80) g_npcOps.fightState(avatar, 0);
    }
    CallMapEvent("OnPlayerEnter", player, nullptr, nullptr);
    if (!StillHere(player, "OnPlayerEnter")) return;
    if (m_sceneMovie != 0 && g_ops.moviePlay) g_ops.moviePlay(player, m_sceneMovie);
    if (SNpc* director = GetDirector(); director && g_npcOps.aiPlayerEnter) {
        g_npcOps.aiPlayerEnter(director, player);
        if (!StillHere(player, "GetAICtrl.OnPlayerEnter")) return;
    }
    SyncTimersTo(player);
    if (const i32 status = Col(m_template, SMTC_ENTER_STATUS); status > 0 && g_npcOps.selfStatus) {
        g_npcOps.selfStatus(avatar, static_cast<u32>(status));
        if (!StillHere(player, "AddStatusTo")) return;
    }
    g_ops.onEnterMap(player, this);
    if (!StillHere(player, "OnEnterMap")) return;
    if (SWorldStatisticMgr* stats = SGetWorldStatistic()) stats->MapEnterChg(GetLogTemplateId(), m_level, avatar->GetLevel());
    ChkValidMap();
}

// Runs while the avatar is still on the map, as the scripts and statuses need it there, and can
// stop early when a hook moves the player. It takes back what OnPlayerEnter set: the activity, the
// present owner, the level fix and the team count.
void SMap::OnPlayerLeave(SPlayer* player) {
    SNpc* avatar = g_ops.avatarOf(player);
    if (!avatar) return;
    if (m_sceneMovie != 0) {
        if (g_ops.movieStopAsked && g_ops.movieStopAsked(player)) --m_movieStoppers;
        if (g_ops.movieStop) g_ops.movieStop(player);
        // The leaver no longer counts: once all who stay asked to stop, the movie ends (else they would wait
        // for a request that can never come).
        const bool listed = std::find(m_players.begin(), m_players.end(), player) != m_players.end();
        // With five players listed, four stay: three requests to stop let the movie run on, four
        // end it. The leaver's own request was taken off above, so it does not count for the
        // others.
        const i64 staying = static_cast<i64>(m_players.size()) - (listed ? 1 : 0);
        if (staying > 0 && staying <= m_movieStoppers) StopSceneMovie();
    }
    if (const i32 activity = Col(m_template, SMTC_ACTIVITY_AUTOCHG_ID); activity >= 1 && activity <= 4096 && g_ops.setActivity)
        g_ops.setActivity(player, 0, 0);
    if (const i32 status = Col(m_template, SMTC_LEAVE_STATUS); status > 0 && g_npcOps.selfStatus) {
        g_npcOps.selfStatus(avatar, static_cast<u32>(status));
        if (!StillHere(player, "AddStatusTomap_leave_status")) return;
    }
    const i32 one = 1;
    CallMapEvent("OnPlayerLeave", player, &one, nullptr);
    if (!StillHere(player, "OnPlayerLeave")) return;
    if (m_ownerPresent >= 0 && g_ops.playerIndex && g_ops.playerIndex(player) == m_ownerPresent) m_ownerPresent = -1;
    if (NeedLvFix() && g_npcOps.combatLvFix) g_npcOps.combatLvFix(avatar, 0);
    if (g_ops.teamId)
        if (const u32 team = g_ops.teamId(player)) OnLocalTeamMembChg(team, -1);
    if (!g_ops.leavingWorld || !g_ops.leavingWorld(player)) g_ops.onLeaveMap(player, this);
}

// Brings a player in. The avatar must be on no map, and nothing is recorded until the checks and
// the placing have succeeded. The list and the shared player count are updated before the hooks,
// so the hooks already see the new player counted.
u32 SMap::AddPlayer(SPlayer* player, const SLogicVector& pos) {
    if (!player || !g_hasOps) return 0;
    SNpc* avatar = g_ops.avatarOf(player);
    if (!avatar) return 0;
    if (SMap* old = avatar->GetMap()) {
        char line[96];
        std::snprintf(line, sizeof line, "%d Map Invalid AddPlayer OldMap:%d\n", static_cast<i32>(m_template),
                      static_cast<i32>(old->GetTemplateID()));
        MapLog(line, 4, 1);
        return 0;
    }
    SLogicVector at;
    if (!CanAddPlayerP(player, pos, at) || !Place(avatar, at)) return 0;
    m_players.push_back(player);
    m_entered = 1;
    if (m_shr) m_shr->ChgComData(SISS_PLAYERS, static_cast<i32>(m_players.size()));
    // Remembered before the hooks run; the mark is taken off after them, and then only if the map
    // holds more players than the center's threshold.
    const bool recycling = m_shr && m_shr->GetComData(SISS_RECYCLING) != 0;
    PlayerEnterSync(player);
    OnPlayerEnter(player);
    // Enough players came back for the center to stop emptying this channel.
    if (recycling && static_cast<i32>(m_players.size()) > SGetCenterComShrData(SCSD_CHANNEL_MAP_PLAYERS))
        m_shr->ChgComData(SISS_RECYCLING, 0);
    return 1;
}

// Takes a player out: the leaving hook, the leave steps, the list and shared count, then the
// avatar. If a hook has already moved the avatar off this map, the rest is not done and the answer
// is still 1, as the player is gone.
u32 SMap::RemovePlayer(SPlayer* player) {
    if (!player || !g_hasOps) return 0;
    SNpc* avatar = g_ops.avatarOf(player);
    if (!avatar || avatar->m_mapIndex != m_index) return 0;
    // Kept to notice a hook that moved the avatar. A change of zone within this map is logged and
    // the removal goes on.
    const i32 zone = avatar->m_zoneIndex;
    if (g_npcOps.leaving) g_npcOps.leaving(avatar);
    if (avatar->m_mapIndex == m_index) OnPlayerLeave(player);
    if (avatar->m_mapIndex != m_index || avatar->m_zoneIndex != zone) {
        SMap* cur = avatar->GetMap();
        char line[96];
        std::snprintf(line, sizeof line, "%d Map RmvTrans CurMap:%d\n", static_cast<i32>(m_template),
                      cur ? static_cast<i32>(cur->GetTemplateID()) : 0);
        MapLog(line, 4, 1);
    }
    if (avatar->m_mapIndex != m_index) {
        MapLog("OnNpcLeave", 15, 3);
        return 1;
    }
    auto it = std::find(m_players.begin(), m_players.end(), player);
    if (it != m_players.end()) m_players.erase(it);
    if (m_shr) m_shr->ChgComData(SISS_PLAYERS, static_cast<i32>(m_players.size()));
    DoRemoveNpc(avatar);
    PlayerLeaveSync(player);
    return 1;
}

// Answers whether a player may leave on request: 1 allows, 0 keeps the player. Flag 0x10 refuses
// outright, then the map's script may refuse, and the director is asked last.
u32 SMap::OnPlayerReqLeave(SPlayer* player) {
    if (!player) return 1;
    if (m_flags & 0x10) return 0;
    i32 answer = 1;
    if (CallMapEvent("OnPlayerReqLeave", player, nullptr, &answer) && answer == 0) return 0;
    u32 allowed = 1;
    if (SNpc* director = GetDirector(); director && g_npcOps.aiPlayerReqLeave)
        allowed = g_npcOps.aiPlayerReqLeave(director, player) != 0 ? 1 : 0;
    // Leaving a running battle costs the camp's stake, even when the director keeps the player.
    if ((m_battleFormat == 0 || m_battleFormat == 1) && m_gameState != 2 && g_hasOps) {
        SNpc* avatar = g_ops.avatarOf(player);
        // Camp 1 stakes data slot 1, any other camp slot 0. The amount is passed on negated, so a
        // stake of 50 is booked as -50.
        const i32 stake = GetData(avatar && avatar->GetUnaryAttr(SNUA_CAMP) == 1 ? 1 : 0);
        if (g_ops.battleChg) g_ops.battleChg(player, -stake, m_battleType, 161, m_battleFormat);
        SDBLogPlayerBattleQuit(GetGameUUID(), g_ops.roleUUID ? g_ops.roleUUID(player) : "", nullptr, 0,
                               g_ops.centerWord9 ? g_ops.centerWord9(player) : -1);
    }
    if (allowed) ++m_stats[6];
    return allowed;
}

// Counts the members of each team on this map. The entry goes when its last member leaves, so
// IsTeamIn merely has to ask whether the key exists.
void SMap::OnLocalTeamMembChg(u32 team, i32 delta) {
    auto it = m_teams.find(team);
    if (it == m_teams.end()) {
        m_teams[team] = delta;
        return;
    }
    it->second += delta;
    if (it->second < 1) m_teams.erase(it);
}

u32 SMap::IsTeamIn(u32 team) const { return m_teams.count(team) ? 1 : 0; }

// Moves an actor between zones of this map. Its position should already be the new one, as MoveNpc
// sees to; only lists and sight are handled here. Passing the other zone as the one to skip limits
// the messages to the players for whom something changes.
u32 SMap::NpcChangeZone(SNpc* npc, i32 from, i32 to) {
    if (!npc || !GetZone(from) || !GetZone(to) || from == to) return 0;
    npc->m_zoneIndex = to;
    LeaveZone(m_zones[from], npc);
    // Who loses sight first, then who gains it, so a client never shows the actor twice.
    TellWatchers(npc, from, to, false, 0);
    TellOwnSight(npc, from, to, false);
    EnterZone(m_zones[to], npc);
    TellWatchers(npc, to, from, true, 0);
    TellOwnSight(npc, to, from, true);
    return 1;
}

u32 SMap::PlayerChangeZone(SPlayer* player, i32 from, i32 to) {
    SNpc* avatar = player && g_hasOps ? g_ops.avatarOf(player) : nullptr;
    return avatar && avatar->m_mapIndex == m_index ? NpcChangeZone(avatar, from, to) : 0;
}

u32 SMap::MoveNpc(SNpc* npc, const SLogicVector& pos) {
    i32 to = ZoneOf(pos.x, pos.y);
    if (!npc || npc->m_mapIndex != m_index || to < 0 || pos.z < 0) return 0;
    // The old zone has to be worked out before SetPos overwrites the position it comes from.
    i32 from = ZoneOf(npc->GetX(), npc->GetY());
    npc->SetPos(pos.x, pos.y, pos.z);
    npc->SetMoved();
    if (from != to && from >= 0) NpcChangeZone(npc, from, to);
    return 1;
}

// Hides the actor from the players around it while it stays in its zone's list. With leaveMap 0
// this looks like walking out of sight, and DistranparentNpcInMap brings it back.
void SMap::TranparentNpcInMap(SNpc* npc) {
    if (npc && npc->m_mapIndex == m_index) TellWatchers(npc, npc->m_zoneIndex, -1, false, 0);
}

void SMap::DistranparentNpcInMap(SNpc* npc) {
    if (npc && npc->m_mapIndex == m_index) TellWatchers(npc, npc->m_zoneIndex, -1, true, 0);
}

void SMap::MsgBroadCastMap(const void* msg, u32 len) {
    for (i32 z = 0; z < m_zoneCount; ++z)
        if (m_zones[z]) m_zones[z]->SendMsgToZonePlayer(msg, len, -1, 0, 0);
}

// The place of the walk is kept in the map and its zones, so there can be one walk over players at
// a time. Call this first, then IterPlayer until it returns null; a second walk started in between
// would reset the first.
void SMap::RestartIterPlayer() {
    m_iterPlayerZone = 0;
    if (SZone* z = GetZone(0)) z->RestartIterPlayer();
}

SPlayer* SMap::IterPlayer() {
    for (SZone* z = GetZone(m_iterPlayerZone); z; z = GetZone(m_iterPlayerZone)) {
        if (SPlayer* p = z->IterPlayer()) return p;
        // The next zone's own walk must be reset before it is read, or it would go on from where
        // an earlier walk stopped.
        if (SZone* next = GetZone(++m_iterPlayerZone)) next->RestartIterPlayer();
    }
    return nullptr;
}

void SMap::RestartIterNpc() {
    m_iterNpcZone = 0;
    if (SZone* z = GetZone(0)) z->RestartIterNpc();
}

SNpc* SMap::IterNpc(const char* group) {
    for (SZone* z = GetZone(m_iterNpcZone); z; z = GetZone(m_iterNpcZone)) {
        if (SNpc* n = z->IterNpc(group)) return n;
        if (SZone* next = GetZone(++m_iterNpcZone)) next->RestartIterNpc();
    }
    return nullptr;
}

i32 SMap::MapCoordToZoneIdx(const SLogicVector& pos) const { return pos.z < 0 ? -1 : ZoneOf(pos.x, pos.y); }

u32 SMap::IsValidPos(const SLogicVector& pos) const { return MapCoordToZoneIdx(pos) >= 0 ? 1 : 0; }

i32 SMap::FindZone(const SZonePos& pos) const {
    if (pos.x < 0 || pos.y < 0 || pos.x >= m_zonesX || pos.y >= m_zonesY) return -1;
    return pos.y * m_zonesX + pos.x;
}

// Collects the zone of pos and the neighbours whose border is closer than reach, at most max of
// them. It looks one zone out, however large the reach.
i32 SMap::SearchAroundZone(const SLogicVector& pos, SZone** out, i32 max, i32 reach) const {
    if (!out || max < 1) return 0;
    // The grid alone decides here: a position past the width but inside the last zone still has a zone.
    if (!m_valid || pos.x < 0 || pos.y < 0 || pos.z < 0) return 0;
    const i32 col = pos.x / kZoneSize, row = pos.y / kZoneSize;
    SZone* center = GetZone(FindZone(SZonePos{col, row}));
    if (!center) return 0;
    i32 n = 0;
    out[n++] = center;
    const i32 xr = pos.x % kZoneSize, yr = pos.y % kZoneSize;
    // Direction 0 is towards higher y, 4 lower y, 2 lower x and 6 higher x. At 10 from the low x
    // border and far from the others, a reach of 50 adds direction 2 alone. A corner zone needs
    // both of its sides in reach, and as corners come last a small max drops them first.
    const bool d0 = kZoneSize - yr < reach, d4 = yr < reach, d2 = xr < reach, d6 = kZoneSize - xr < reach;
    const struct {
        bool on;
        u32 dir;
    } order[] = {{d0, 0}, {d4, 4}, {d2, 2}, {d6, 6}, {d0 && d2, 1}, {d0 && d6, 7}, {d2 && d4, 3}, {d4 && d6, 5}};
    for (const auto& o : order) {
        if (n >= max) break;
        if (!o.on) continue;
        if (SZone* z = GetConnectedZone(center, o.dir)) out[n++] = z;
    }
    return n;
}

i32 SMap::CalcSpawnCnt(const char* group, u32 excludeScene) const {
    i32 n = 0;
    for (i32 z = 0; z < m_zoneCount; ++z)
        if (m_zones[z]) n += m_zones[z]->CalcSpawnCnt(group, excludeScene);
    return n;
}

void SMap::FetchSpawns(const char* group, std::vector<i32>& out) const {
    for (i32 z = 0; z < m_zoneCount; ++z)
        if (m_zones[z]) m_zones[z]->FetchSpawns(group, out);
}

u32 SMap::NpcTemplateOf(i32 npc, u32& templateId) const {
    SNpc* n = NpcAt(npc);
    if (!n || n->m_mapIndex != m_index) return 0;
    templateId = n->GetTemplateId();
    return 1;
}

// The map's script goes first, then the director is made, and the spawner runs once before the
// director hears OnSpawnComplete. Saved actors come back at the end, after these events.
void SMap::OnMapOpen() {
    CallMapEvent("OnMapOpen", nullptr, nullptr, nullptr);
    InitDirector();
    if (SNpc* d = GetDirector(); d && g_hasNpcOps && g_npcOps.step20) g_npcOps.step20(d);
    m_spawner.Active();
    DirectorEvent("OnMapOpen");
    DirectorEvent("OnSpawnComplete");
    Arrange();
}

// Calls the director's handler in the NpcAi scripts with its AI type and the actor itself. Without
// a director, an AI type or a handler nothing happens, and callers are not told.
void SMap::DirectorEvent(const char* event) {
    SNpc* director = GetDirector();
    const SMapNpcOps* npcs = SGetMapNpcOps();
    if (!director || !npcs || !npcs->aiType) return;
    const u32 type = npcs->aiType(director);
    IScriptEnv* env = SGetScriptEnv();
    if (type == 0 || !env) return;
    SScriptCallHelper call(env, SSDataPath("NpcAi", event), 0);
    if (call.IsReady() && env->PushVal(type) && env->PushVal(SSCRIPTOBJARG{director, "SNpc"})) call.DoCall();
}

void SMap::Arrange() {
    const i32 type = GetType();
    // A league's map brings back every member's house through its league.
    if (type == 4) {
        if (g_hasNpcOps && g_npcOps.leagueLand) g_npcOps.leagueLand(m_index, nullptr, 1);
        return;
    }
    if ((type != 0 && type != 5) || !SMapTemplateQueryer(m_template).IsValid()) return;
    // Of a channel's instances only the first brings its saved actors back; a channel the world opened
    // without the center's shared block is its only one.
    if (!m_isInstance && m_shr && m_shr->GetComData(SISS_FIRST) == 0) return;
    if (g_hasNpcOps && g_npcOps.loadSaved) g_npcOps.loadSaved(m_template, m_instance);
}

void SMap::OnMapClose() {
    DirectorEvent("OnMapClose");
    CallMapEvent("OnMapClose", nullptr, nullptr, nullptr);
}

void SMap::PlayerEnterSync(SPlayer* player) {
    if (!g_hasOps || !player) return;
    g_ops.enterSync(player);
    if (!g_ops.playerIndex) return;
    const i32 index = g_ops.playerIndex(player);
    for (auto& [id, flag] : m_flagTrackers) flag->Sync(index);
}

// Both Create and Init call this, so a map object used again starts without the director, timers,
// battle or movie of its last use. The index must already be set, because the traps are bound to
// it.
void SMap::ResetPresentation() {
    // A fresh map's director and games too.
    UnitDirector();
    m_gameState = 0;
    m_gameBegin = m_gameEnd = m_bossBirth = 0;
    std::memset(m_bossName, 0, sizeof m_bossName);
    std::memset(m_giftSeed, 0, sizeof m_giftSeed);
    std::memset(m_giftColor, 0, sizeof m_giftColor);
    // -1 stands for no battle; OnPlayerReqLeave takes a stake for formats 0 and 1 alone.
    m_battleFormat = -1;
    m_battleType = 0;
    m_battlers.clear();
    m_timers.clear();
    m_timerIdCounter = 0;
    m_movieStoppers = 0;
    m_audio = 0;
    m_sceneMovie = 0;
    m_flagIdCounter = 0;
    m_traper.Init(m_index);
}

void SMap::PlayerLeaveSync(SPlayer* player) {
    if (g_hasOps && player) g_ops.leaveSync(player);
}
