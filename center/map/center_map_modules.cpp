/*
 * Decides which world runs each map instance and keeps the center's record of it while the worlds
 * still hold it. CreateInstance settles the id, the owner and the least loaded connected world,
 * then sends the create order and a registration to all worlds. The worlds' messages enter at
 * ProcessWorldMsg; their unregistrations lead through UnregInstance to EraseRecord, which takes
 * the bookkeeping back. Channel maps draw small reusable ids from a table for each map, and a
 * one-second timer flags thinly used channels for recycling. Players, teams and leagues are
 * reached through the callbacks in g_hooks.
 */
#include "center/map/center_map_modules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>

#include "center/map/cplayer_instance.h"
#include "core/c2w_messager.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/center_shrdata.h"
#include "core/cfg_list.h"
#include "core/content_text.h"
#include "core/ini_config.h"
#include "core/map_template_cols.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/tab_config.h"
#include "core/time_task.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "script/script_helper.h"

namespace {

// First byte of the fixed binary messages sent from here; the second byte is the message number,
// counted separately for each direction.
constexpr u8 kFamily = 2;
// Leads the two context bytes that go with a database request. The second is 1 for a load and 0
// for a save, and ProcessDbRet acts on the 1 alone, so the answer to a save is passed over.
constexpr u8 kDbId = 7;
constexpr i32 kEvDebug = 11, kEvReport = 1;
// playercfg.ini, section PlayerCommonVar: player_chnl_recycle_cnt.
constexpr i32 kCfgCommonVar = 0, kCfgChnlRecycleCnt = 261;
constexpr u32 kGlobalRecord = 1;
// Seconds a channel must have existed before it may be flagged, so that a new and still empty
// channel is not picked at once.
constexpr u32 kRecycleAge = 180;

// Each use tests its pointer first; an unset callback makes that step fail or be skipped.
SCenterMapPlayerHooks g_hooks;

// The shared blocks: they live as long as the process. A block returns for reuse only when its record was
// erased after every world's unregistration; blocks of records dropped at shut-down are never reused.
class SShrStore {
public:
    SCenterInstanceShrData* Take() {
        std::lock_guard<std::mutex> g(m_mu);
        // A deque keeps its elements in place when it grows at the end. That matters because the
        // block addresses are sent to the worlds and must stay good.
        if (m_free.empty()) return &m_blocks.emplace_back();
        SCenterInstanceShrData* b = m_free.back();
        m_free.pop_back();
        return b;
    }
    void Give(SCenterInstanceShrData* b) {
        std::lock_guard<std::mutex> g(m_mu);
        m_free.push_back(b);
    }

private:
    std::mutex m_mu;
    std::deque<SCenterInstanceShrData> m_blocks;
    std::vector<SCenterInstanceShrData*> m_free;
};

SShrStore& ShrStore() {
    static SShrStore* store = new SShrStore;  // never destroyed: worlds may outlive the center
    return *store;
}

void Log(const char* text, i32 event, i32 level = 3) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, event, level);
}

void LogId(const char* head, u32 mapId) {
    char line[96];
    std::snprintf(line, sizeof line, "%s%u", head, mapId);
    Log(line, kEvDebug);
}

// The center's row of a map template; unbound for ids outside 1..512 or past the table.
class STplRow {
public:
    explicit STplRow(u32 id) {
        if (id < 1 || id > SCenterMapMgr::kMaxMapId) return;
        // Map ids start at 1 and table rows at 0: id 1 reads row 0 and id 512 reads row 511.
        if (auto* t = SGetCoreCfgAs<STabConfigHelper>(SWCP_MapTemplate, SCCP_MapTemplate))
            t->GetRowQueryer(m_q, static_cast<i32>(id) - 1);
    }
    u32 Valid() const { return m_q.IsValid() ? 1 : 0; }
    i32 Int(i32 col) const { return static_cast<i32>(m_q.GetInt(col)); }
    const char* Str(i32 col) const { return m_q.GetStr(col); }
    // Validity is tested first, so an id without a row is never taken for a channel map.
    u32 IsChannelMap() const { return Valid() && Int(SMTC_ISINSTANCE) == 0 ? 1 : 0; }

private:
    STabRowQueryer m_q;
};

// Fields lie at unaligned offsets such as 11 or 69, hence the copy instead of a cast pointer. The
// byte order is the machine's own, and only the low 16 bits of v are kept.
void Put16(u8* p, u32 v) {
    const u16 x = static_cast<u16>(v);
    std::memcpy(p, &x, 2);
}
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
void Put64(u8* p, u64 v) { std::memcpy(p, &v, 8); }
u32 Get16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
i32 GetI32(const u8* p) {
    i32 v;
    std::memcpy(&v, p, 4);
    return v;
}

i64 Send(u32 worldId, const u8* msg, u32 len) { return SSendMsgToWorld(worldId, msg, static_cast<i32>(len)); }

// Shared by two messages of the same shape: 1, the order to one world to close an instance, and 3,
// the notice to all worlds that it was closed.
void SendMapId(u32 worldId, u8 id, u32 mapId, u32 instanceId) {
    u8 m[8] = {kFamily, id};
    Put16(m + 2, mapId);
    Put32(m + 4, instanceId);
    Send(worldId, m, sizeof m);
}

// Answers a world's create request (message 5) with the new instance id; 0 says that nothing was
// created.
void SendEcho(u32 worldId, u32 id) {
    u8 m[6] = {kFamily, 5};
    Put32(m + 2, id);
    Send(worldId, m, sizeof m);
}

}  // namespace

void SSetCenterMapPlayerHooks(const SCenterMapPlayerHooks& hooks) { g_hooks = hooks; }
const SCenterMapPlayerHooks& SGetCenterMapPlayerHooks() { return g_hooks; }

// Compares raw bytes, which gives the set a consistent order but not a numeric one: on a
// little-endian machine 256 sorts before 1. The key must stay eight bytes without padding, or
// equal keys could differ.
bool SMapInstanceKey::operator<(const SMapInstanceKey& o) const { return std::memcmp(this, &o, 8) < 0; }

// Least length by message number, in the same order as the handler table below. The handlers read
// without checks of their own, so an entry must cover the last byte its handler touches: message 2
// reads four bytes at offset 8 and needs 12.
const int SCenterMapMgr::kMsgLen[8] = {8, 8, 12, 31, 12, 110, 8, 8};
const SCenterMapMgr::Handler SCenterMapMgr::m_ProtocolProcess[8] = {
    &SCenterMapMgr::ProcessInstanceDestroyed,  &SCenterMapMgr::ProcessInstanceUnreged,
    &SCenterMapMgr::ProcessReqRecordInstance,  &SCenterMapMgr::ProcessReqInstanceID,
    &SCenterMapMgr::ProcessRecycleNotify,      &SCenterMapMgr::ProcessEchoCreateInstance,
    &SCenterMapMgr::ProcessReqDestroyInstance, &SCenterMapMgr::ProcessResetInstance,
};

SCenterMapMgr::~SCenterMapMgr() { Unit(); }

u32 SCenterMapMgr::Init() {
    SCenterCommunication* comm = SGetCenterCommunication();
    // A communication object that is missing or reports no worlds leaves the count to
    // SGetWorldNum.
    const i32 n = comm && comm->GetWorldCount() > 0 ? comm->GetWorldCount() : SGetWorldNum();
    return InitWith(n);
}

namespace {
void RecycleTick(void* self) { static_cast<SCenterMapMgr*>(self)->TimeTrigger1FPS(); }
}  // namespace

u32 SCenterMapMgr::InitWith(i32 worldCount) {
    SPublishScriptGlobal(this, "SCenterMapMgr", "CMapMgr");
    if (worldCount < 1) return 0;
    m_worldNum = worldCount;
    // Sized once for the module's life: world ids run from 1 to worldCount, and id w uses entry w
    // - 1.
    m_worlds.reset(new (std::nothrow) SWorldEntry[static_cast<size_t>(worldCount)]);
    if (!m_worlds) return 0;
    SRegTimeTask(STTL_1000MS, RecycleTick, this);
    std::memset(m_channels, 0, sizeof m_channels);
    m_idCounter = kIdStart;
    m_startCounter = m_loaded = 0;
    m_recycleCursor = 0;
    if (auto* cfg = SGetCoreCfgAs<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg)) {
        const i32 v = static_cast<i32>(cfg->GetInt(kCfgCommonVar, kCfgChnlRecycleCnt));
        // TimeTrigger1FPS reads this shared value anew on each tick. A negative setting is ignored
        // and leaves the value already there.
        if (v >= 0) SChgCenterComShrData(SCSD_CHANNEL_MAP_PLAYERS, v);
    }
    char line[64];
    std::snprintf(line, sizeof line, "Center Map Ready, WorldNum:%d", worldCount);
    Log(line, kEvReport);
    // Only asks for the record. The answer comes later through ProcessDbRet, so m_loaded is still
    // 0 if the database has not answered when this returns.
    Load();
    return 1;
}

void SCenterMapMgr::Unit() {
    for (auto& regs : m_regs) regs.clear();
    m_battles.clear();
    m_worlds.reset();
    // Must fall to 0 together with the array: the range checks on world ids then refuse every id
    // instead of reaching into freed entries.
    m_worldNum = 0;
}

void SCenterMapMgr::Load() {
    u8 ctx[2] = {kDbId, 1};
    if (!SDBGetGlobal(static_cast<int>(kGlobalRecord), ctx, sizeof ctx, -1))
        SWriteStartupLog("Global mapdata load failed");
}

u32 SCenterMapMgr::Save() {
    // Byte 0 is the record's version, which OnLoaded tests, and bytes 1 to 4 hold the start
    // counter.
    u8 blob[5] = {1};
    Put32(blob + 1, m_startCounter);
    u8 ctx[2] = {kDbId, 0};
    return SDBSetGlobal(static_cast<int>(kGlobalRecord), SBinary{blob, sizeof blob}, ctx, sizeof ctx, -1) ? 1 : 0;
}

void SCenterMapMgr::ProcessDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    if (ctx && len >= 2 && ctx[1] == 1) OnLoaded(result);
}

void SCenterMapMgr::OnLoaded(IProcResult* r) {
    // A second answer must not raise the start counter again.
    if (m_loaded) return;
    if (r->GetRetCode() == 0 || r->GetExeCode() != 0) {
        SWriteStartupLog("Global mapdata load failed");
        return;
    }
    const u8* data = nullptr;
    const u32 n = r->GetRowCount() > 0 ? r->GetData(0, 0, data) : 0;
    // Anything but a version-1 record of at least five bytes is no record.
    if (data && n >= 5 && data[0] == 1) {
        // The raised number is written back at once: a stored 41 becomes 42 here and in the
        // database. If the save cannot be issued, m_loaded stays 0.
        m_startCounter = Get32(data + 1) + 1;
        if (!Save()) {
            Log("Global mapdata saved failed", kEvReport);
            return;
        }
    }
    m_loaded = 1;
}

void SCenterMapMgr::OnWorldConnect(u32 worldId) {
    if (worldId >= 1 && static_cast<i32>(worldId) <= m_worldNum) m_worlds[worldId - 1].connected = 1;
}

// Only stops new instances from going to this world. Its records and its load stay as they are.
void SCenterMapMgr::OnWorldDisconnect(u32 worldId) {
    if (worldId >= 1 && static_cast<i32>(worldId) <= m_worldNum) m_worlds[worldId - 1].connected = 0;
}

i32 SCenterMapMgr::GetHotValue(u32 worldId) const {
    return worldId >= 1 && static_cast<i32>(worldId) <= m_worldNum ? m_worlds[worldId - 1].hot : 0;
}

u32 SCenterMapMgr::IsChannelUsed(u32 mapId, u32 channel) const {
    return mapId <= kMaxMapId && channel <= kMaxChannels ? m_channels[mapId][channel] : 0;
}

const std::map<u32, SInstanceReg>* SCenterMapMgr::FindInstRegs(u32 mapId) const {
    return mapId <= kMaxMapId ? &m_regs[mapId] : nullptr;
}

// The pointer survives the coming and going of other instances, because map nodes do not move; it
// ends when this record is erased.
const SInstanceReg* SCenterMapMgr::FindInstance(u32 mapId, u32 id) const {
    if (mapId > kMaxMapId) return nullptr;
    auto it = m_regs[mapId].find(id);
    return it == m_regs[mapId].end() ? nullptr : &it->second;
}

// ---- ids, worlds and creation ----

u32 SCenterMapMgr::GenChnIdFor(u32 mapId) const {
    if (mapId > kMaxMapId) return 0;
    // Takes the lowest free number, so freed ones are used again: with channels 1 and 3 taken the
    // result is 2. With all taken the result is 0, and CreateInstance gives up.
    for (u32 k = 1; k <= kMaxChannels; ++k)
        if (!m_channels[mapId][k]) return k;
    return 0;
}

u32 SCenterMapMgr::GenId() {
    // Skips 0 when the counter wraps, because 0 stands for no instance. After a wrap an id may
    // still be in use, which CreateInstance checks for its map.
    if (++m_idCounter == 0) m_idCounter = 1;
    return m_idCounter;
}

// The load one instance puts on its world: the player capacity plus the spawn value, which counts
// as at least 50. Capacity 100 gives 150 with a spawn value of 20 and 180 with 80. EraseRecord
// computes it again instead of keeping it, so both columns must stay the same while the instance
// lives.
i32 SCenterMapMgr::CalcMapEFVal(u32 mapId) const {
    STplRow row(mapId);
    if (!row.Valid()) return 0;
    return row.Int(SMTC_EF_PLAYERCOUNT) + std::max(row.Int(SMTC_SPAWN_EF), 50);
}

u32 SCenterMapMgr::FindWorldForInsArrange(u32 mapId) const {
    if (mapId > kMaxMapId) return 0;
    u32 best = 0;
    for (i32 i = 0; i < m_worldNum; ++i) {
        if (!m_worlds[i].connected) continue;
        // The strict comparison leaves a tie with the lower world id. The result stays 0 when no
        // world is connected.
        if (best == 0 || m_worlds[i].hot < m_worlds[best - 1].hot) best = static_cast<u32>(i + 1);
    }
    return best;
}

// Returns the new id, or 0 on failure. A social map needs a league; elsewhere a nonzero team goes
// before a single player. With none of these the owner type stays 0, and IsInstanceNeedAutoReg
// reports the instance. The level is forced to -1 on channel maps.
u32 SCenterMapMgr::CreateInstance(u32 mapId, i32 level, i32 mode, const SLUUID* owner, u32 teamId,
                                  const SLUUID* league, const i32* params, i32 paramCount) {
    STplRow row(mapId);
    if (mapId > kMaxMapId || !row.Valid()) return 0;
    const u32 channel = row.IsChannelMap();
    if (channel) level = -1;
    const u32 id = channel ? GenChnIdFor(mapId) : GenId();
    // An id of 0 means that every channel number of the map is taken.
    if (id == 0 || m_regs[mapId].count(id)) return 0;
    const u32 world = FindWorldForInsArrange(mapId);
    if (world < 1) {
        LogId("FindWorldForInsArrange Failed MapId:", mapId);
        return 0;
    }
    u32 ownerType = 0;
    SLUUID ownerId;
    if (row.Int(SMTC_TYPE) == map_type_social) {
        SInstanceTicketSet* tickets =
            league && league->Text()[0] && g_hooks.findLeagueTickets ? g_hooks.findLeagueTickets(*league) : nullptr;
        if (!tickets) return 0;
        tickets->SetInstanceID(mapId, id);
        ownerType = 3;
        ownerId = *league;
        // A league instance carries no team, neither in its record nor in the create order, even
        // if the caller gave one.
        teamId = 0;
    } else if (teamId != 0) {
        SInstanceTicketSet* tickets = g_hooks.findTeamTickets ? g_hooks.findTeamTickets(teamId) : nullptr;
        if (!tickets) return 0;
        tickets->SetInstanceID(mapId, id);
        if (channel) LogId("TeamOwner Created:", mapId);
        // ownerId stays empty here; the team is found again by the teamId in the record.
        ownerType = 2;
    } else if (owner && owner->Text()[0]) {
        SCPlayer* p = g_hooks.findPlayerByUUID ? g_hooks.findPlayerByUUID(*owner) : nullptr;
        if (!p) return 0;
        // The id is noted with the player only for maps that may be entered again.
        if (row.Int(SMTC_INSTANCE_REENTERABLE) != 0 && g_hooks.instanceOf)
            if (SCPlayerInstance* inst = g_hooks.instanceOf(p)) inst->SetInstanceID(mapId, id);
        if (channel) LogId("SignleOwner Created:", mapId);
        ownerType = 1;
        ownerId = *owner;
    }
    // Reserves a map block whose index travels in the create order. This code gives it back only
    // when that order could not be sent.
    const i32 block = g_Maps.alloc.AllocIdx();
    if (block < 0) {
        LogId("g_Maps.Require Failed MapId:", mapId);
        return 0;
    }
    // The count test above makes this a new entry. The reference into it stays good while other
    // instances are added.
    auto [it, fresh] = m_regs[mapId].try_emplace(id);
    SInstanceReg& reg = it->second;
    reg.mapId = mapId;
    reg.shr = ShrStore().Take();
    // A reused block still holds the data of its last instance, so this must come before the
    // values written below.
    reg.shr->Init();
    reg.ownerType = ownerType;
    reg.owner = ownerId;
    reg.teamId = teamId;
    reg.destroyed = 0;
    // Counts every configured world, connected or not, because the registration goes to all of
    // them. With three worlds the record is erased at the third distinct report.
    reg.pendingWorlds = m_worldNum;
    reg.worldId = world;
    reg.unreged.assign(static_cast<size_t>(m_worldNum), 0);
    const i32 ef = CalcMapEFVal(mapId);
    // Charged before the send so that the next choice of a world sees it; the failure branch takes
    // the same ef back.
    m_worlds[world - 1].hot += ef;
    if (channel) m_channels[mapId][id] = 1;
    reg.shr->ChgComData(SISS_CREATETIME, static_cast<i32>(SUnixTimeStamp()));
    // The new entry is already in the map, so a size of 1 means that it is the only instance of
    // this map.
    reg.shr->ChgComData(SISS_FIRST, m_regs[mapId].size() == 1 ? 1 : 0);

    u8 m[93] = {kFamily, 0};
    Put32(m + 2, id);
    Put16(m + 6, mapId);
    m[8] = static_cast<u8>(static_cast<i8>(level));
    m[9] = static_cast<u8>(mode);
    m[10] = static_cast<u8>(ownerType);
    Put32(m + 11, static_cast<u32>(block));
    Put32(m + 15, teamId);
    std::memcpy(m + 19, ownerId.m_text, SLUUID::kSize);
    // A raw address, meaningful only to a receiver that shares this process's memory. The block
    // must therefore not be reused while a world still holds the instance.
    Put64(m + 69, reinterpret_cast<u64>(reg.shr));
    // The message has four parameter places. With two given, the last two go out as zero, and a
    // fifth would be left out.
    for (i32 i = 0; i < 4; ++i) Put32(m + 77 + 4 * i, params && i < paramCount ? static_cast<u32>(params[i]) : 0);
    if (Send(world, m, sizeof m) <= 0) {
        // The world will never run it nor report it closed: nothing of it may stay.
        m_worlds[world - 1].hot -= ef;
        if (channel) m_channels[mapId][id] = 0;
        // reg refers into the entry erased on the next line, so the block is handed back first.
        ShrStore().Give(reg.shr);
        m_regs[mapId].erase(it);
        g_Maps.alloc.FreeIdx(block);
        return 0;
    }
    u8 r[16] = {kFamily, 2};
    Put32(r + 2, id);
    Put16(r + 6, mapId);
    Put64(r + 8, reinterpret_cast<u64>(reg.shr));
    // Goes to the running world too, after its create order. UnregInstance later expects one
    // unregistration from each world.
    Send(SWORLD_ID_ALL, r, sizeof r);
    // Only after the order went out, so the set of battles never holds an instance that failed to
    // start.
    OnCreated(mapId, id);
    return id;
}

// Only asks the running world to close the instance. The record stays until the worlds have
// reported back through messages 0 and 1.
void SCenterMapMgr::DestroyInstance(u32 mapId, u32 id) {
    const SInstanceReg* reg = FindInstance(mapId, id);
    if (reg && reg->worldId > 0) SendMapId(reg->worldId, 1, mapId, id);
}

void SCenterMapMgr::UnregInstance(u32 mapId, u32 id, u32 worldId) {
    if (mapId > kMaxMapId) return;
    auto it = m_regs[mapId].find(id);
    if (it == m_regs[mapId].end()) return;
    SInstanceReg& reg = it->second;
    // The closing world answers twice; the block must outlive every world's registration.
    if (worldId >= 1 && worldId <= reg.unreged.size()) {
        if (reg.unreged[worldId - 1]) return;
        reg.unreged[worldId - 1] = 1;
    }
    if (--reg.pendingWorlds > 0) return;
    EraseRecord(mapId, id);
}

void SCenterMapMgr::EraseRecord(u32 mapId, u32 id) {
    auto it = m_regs[mapId].find(id);
    if (it == m_regs[mapId].end()) return;
    SInstanceReg& reg = it->second;
    // The record is still in place while the callbacks run, so a lookup from one of them finds it.
    // reg refers into the entry, so the erase has to be the last step.
    OnDestroy(mapId, id);
    if (reg.ownerType == 2 && g_hooks.teamInstDestroy) g_hooks.teamInstDestroy(reg.teamId, mapId, id);
    if (reg.ownerType == 3 && g_hooks.leagueInstDestroy) g_hooks.leagueInstDestroy(reg.owner, mapId);
    if (reg.ownerType == 1 && g_hooks.findPlayerByUUID && g_hooks.instanceOf)
        if (SCPlayer* p = g_hooks.findPlayerByUUID(reg.owner))
            if (SCPlayerInstance* inst = g_hooks.instanceOf(p)) inst->SetInstanceID(mapId, 0);
    // Gives the channel number back to GenChnIdFor; the bound on id protects the table from a
    // write past its end.
    if (STplRow(mapId).IsChannelMap() && id <= kMaxChannels) m_channels[mapId][id] = 0;
    if (reg.worldId >= 1 && static_cast<i32>(reg.worldId) <= m_worldNum)
        m_worlds[reg.worldId - 1].hot -= CalcMapEFVal(mapId);
    // Reached once every world's unregistration was counted, which is what allows another instance
    // to take the block.
    ShrStore().Give(reg.shr);
    m_regs[mapId].erase(it);
}

// Turns to 0 as soon as the running world reports the close, although the record itself may wait
// longer for the other worlds.
u32 SCenterMapMgr::IsInstanceExist(u32 mapId, u32 id) const {
    const SInstanceReg* r = FindInstance(mapId, id);
    return r && !r->destroyed ? 1 : 0;
}

u32 SCenterMapMgr::IsInstanceNeedAutoReg(u32 mapId, u32 id) const {
    const SInstanceReg* r = FindInstance(mapId, id);
    return r && r->ownerType == 0 ? 1 : 0;
}

SCenterInstanceShrData* SCenterMapMgr::FindInstShrData(u32 mapId, u32 id) {
    const SInstanceReg* r = FindInstance(mapId, id);
    return r && r->worldId != 0 ? r->shr : nullptr;
}

// ---- choosing ----

i32 SCenterMapMgr::FindEnterableInsWorld(u32 mapId, u32 id, u32* out) {
    if (out) *out = id;
    STplRow row(mapId);
    if (!row.Valid()) return 0;
    if (const SInstanceReg* r = FindInstance(mapId, id)) return static_cast<i32>(r->worldId);
    // An unknown id on a channel map leads to a channel with room or to a new one, and out then
    // holds the chosen id. The largest int as limit leaves the map's own capacity as the only
    // bound. On other maps the result is 0 and out keeps the id asked for.
    return row.IsChannelMap() ? FindEnterableChlWorld(mapId, 2147483647, 1, out, 1) : 0;
}

u32 SCenterMapMgr::InstanceExitMapId(u32 mapId) const {
    STplRow row(mapId);
    if (!row.Valid() || row.IsChannelMap()) return 0;
    const i32 exit = row.Int(SMTC_INSTANCE_REMPOS_MAP_ID);
    // The exit counts only when it is a channel map itself; otherwise the answer is 0.
    return exit > 0 && STplRow(static_cast<u32>(exit)).IsChannelMap() ? static_cast<u32>(exit) : 0;
}

// Finds two candidates in one pass: the emptiest channel not being recycled and, if allowed, the
// emptiest of all. The first wins whenever it exists: with 40 players in an open channel and 10 in
// a recycling one, the open one is taken. A recycling channel still goes before creating a new
// one. Returns the world, or 0 with out set to 0.
i32 SCenterMapMgr::FindEnterableChlWorld(u32 mapId, i32 playerLimit, u32 create, u32* out, u32 allowRecycling) {
    STplRow row(mapId);
    if (!row.IsChannelMap()) return 0;
    const i32 capacity = row.Int(SMTC_EF_PLAYERCOUNT);
    const SInstanceReg* open = nullptr;
    const SInstanceReg* any = nullptr;
    u32 openId = 0, anyId = 0;
    for (const auto& [cid, reg] : m_regs[mapId]) {
        const i32 players = reg.shr->GetComData(SISS_PLAYERS);
        if (players >= capacity || players >= playerLimit) continue;
        // The strict comparison, with ids walked in rising order, leaves a tie with the lower
        // channel.
        if (reg.shr->GetComData(SISS_RECYCLING) == 0 &&
            (!open || players < open->shr->GetComData(SISS_PLAYERS))) {
            open = &reg;
            openId = cid;
        }
        if (allowRecycling && (!any || players < any->shr->GetComData(SISS_PLAYERS))) {
            any = &reg;
            anyId = cid;
        }
    }
    u32 chosen = 0;
    i32 world = 0;
    if (open) {
        chosen = openId;
        world = static_cast<i32>(open->worldId);
    } else if (any) {
        chosen = anyId;
        world = static_cast<i32>(any->worldId);
    } else if (create) {
        chosen = CreateInstance(mapId, -1, 0, nullptr, 0, nullptr, nullptr, 0);
        if (const SInstanceReg* r = chosen ? FindInstance(mapId, chosen) : nullptr) world = static_cast<i32>(r->worldId);
    }
    if (out) *out = chosen;
    return world;
}

u32 SCenterMapMgr::FindExchangeInst(u32 mapId, u32 channel) {
    if (!STplRow(mapId).IsChannelMap()) return channel;
    const SInstanceReg* r = FindInstance(mapId, channel);
    // A move must lead to a clearly emptier channel. With 50 players here the limit is 30, so the
    // target may hold at most 29, which also rules out the present channel. With 20 or fewer the
    // limit is 0, nothing qualifies and the player's channel is returned unchanged.
    i32 limit = r ? r->shr->GetComData(SISS_PLAYERS) - 20 : 0;
    if (limit < 0) limit = 0;
    u32 out = 0;
    // Neither creates a channel nor accepts one being recycled.
    FindEnterableChlWorld(mapId, limit, 0, &out, 0);
    return out ? out : channel;
}

// ---- scripts and reports ----

void SCenterMapMgr::InstanceExc(u32 mapId, u32 id, const char* text) {
    if (!text || !*text) return;
    const SInstanceReg* r = FindInstance(mapId, id);
    if (!r || r->worldId == 0) return;
    std::vector<u8> buf(8192);
    const i32 head = SC2WRPCPackHeader("MapSet:InstanceExc", buf.data(), static_cast<u32>(buf.size()));
    if (head < 0) return;
    SScriptValPacker p(buf.data() + head, static_cast<i32>(buf.size()) - head);
    // Nothing is sent unless all three values were packed, so a world never gets half a call.
    if (!p.PushVal(mapId) || !p.PushVal(id) || !p.PushVal(text)) return;
    Send(r->worldId, buf.data(), static_cast<u32>(head + p.GetPackedSize()));
}

void SCenterMapMgr::OnCreated(u32 mapId, u32 id) {
    if (STplRow(mapId).Int(SMTC_TYPE) == map_type_battle) m_battles.insert({mapId, id});
}

void SCenterMapMgr::OnDestroy(u32 mapId, u32 id) {
    if (STplRow(mapId).Int(SMTC_TYPE) == map_type_battle) m_battles.erase({mapId, id});
}

u32 SCenterMapMgr::RandChooseBattle(SMapInstanceKey& out) {
    if (m_battles.empty()) return 0;
    const u32 k = SLogicRand(static_cast<i32>(m_battles.size()));
    auto it = m_battles.begin();
    // The second test keeps the iterator on the last entry should the random number reach the size
    // of the set.
    for (u32 i = 0; i < k && std::next(it) != m_battles.end(); ++i) ++it;
    out = *it;
    return 1;
}

void SCenterMapMgr::WatchBattles(u32 playerId) {
    SCPlayer* p = g_hooks.findPlayer ? g_hooks.findPlayer(playerId) : nullptr;
    SMapInstanceKey k;
    if (!p || !RandChooseBattle(k) || !g_hooks.worldExcScript) return;
    char text[96];
    // Integers only: nothing from outside enters this script text.
    std::snprintf(text, sizeof text, "Me:ChangeMapToPos( %d,%d,%d )", static_cast<i32>(k.mapId),
                  STplRow(k.mapId).Int(SMTC_DEF_ENTERPOS), static_cast<i32>(k.instanceId));
    g_hooks.worldExcScript(p, text);
}

const char* SCenterMapMgr::DumpSchedule() {
    constexpr size_t kCap = 32768;
    std::string out = "Center Map Arrangement:\n";
    auto add = [&](const std::string& piece) {
        // A piece is added whole or left out, so the text stays below 32768 bytes and no map's
        // entry is cut in the middle. A shorter piece may still fit after a longer one was left
        // out.
        if (out.size() + piece.size() < kCap) out += piece;
    };
    char line[256];
    for (i32 w = 1; w <= m_worldNum; ++w) {
        const u32 players = g_hooks.worldPlayerCount ? g_hooks.worldPlayerCount(static_cast<u32>(w)) : 0;
        std::snprintf(line, sizeof line, "WorldId:%d\nPlayerCnt:%u\nHotVal:%d\n", w, players, m_worlds[w - 1].hot);
        add(line);
        for (u32 mapId = 1; mapId <= kMaxMapId; ++mapId) {
            u32 count = 0;
            for (const auto& [id, reg] : m_regs[mapId]) count += reg.worldId == static_cast<u32>(w) ? 1 : 0;
            if (!count) continue;
            STplRow row(mapId);
            std::string piece = row.Str(SMTC_NAME);
            std::snprintf(line, sizeof line, "(%u):%u  ", mapId, count);
            piece += line;
            if (row.IsChannelMap()) {
                for (const auto& [id, reg] : m_regs[mapId]) {
                    if (reg.worldId != static_cast<u32>(w)) continue;
                    std::snprintf(line, sizeof line, "[%u:%d] ", id, reg.shr->GetComData(SISS_PLAYERS));
                    piece += line;
                }
            }
            piece += " \n";
            add(piece);
        }
        add("\n");
    }
    Log(out.c_str(), kEvReport);
    // The text is kept in the member so that the returned pointer outlives this call; the next
    // dump overwrites it.
    m_dump.assign(out.begin(), out.end());
    m_dump.push_back(0);
    return m_dump.data();
}

// ---- channel recycling ----

void SCenterMapMgr::TimeTrigger1FPS() {
    const i32 threshold = SGetCenterComShrData(SCSD_CHANNEL_MAP_PLAYERS);
    const i64 now = SUnixTimeStamp();
    const i32 start = m_recycleCursor;
    // One tick covers at most 256 ids and the cursor remembers where to go on, which spreads the
    // walk over several seconds.
    for (i32 step = 0; step < 256; ++step) {
        const u32 mapId = static_cast<u32>(m_recycleCursor);
        m_recycleCursor = m_recycleCursor >= 511 ? 0 : m_recycleCursor + 1;
        STplRow row(mapId);
        const i32 capacity = row.Int(SMTC_EF_PLAYERCOUNT);
        // A map's only channel is never flagged. The capacity must also be more than twice the
        // threshold: with a threshold of 10 it has to be at least 21.
        if (row.IsChannelMap() && capacity > 2 * threshold && m_regs[mapId].size() > 1) {
            i64 room = 0;
            SInstanceReg* cand = nullptr;
            for (auto& [id, reg] : m_regs[mapId]) {
                // At most one channel of a map is recycled at a time. This ends the whole tick;
                // the cursor has already moved on, so the next tick starts with the following map.
                if (reg.shr->GetComData(SISS_RECYCLING)) return;
                const i32 players = reg.shr->GetComData(SISS_PLAYERS);
                room += capacity - players;
                if (players <= threshold && reg.shr->GetComData(SISS_NORECYCLE) <= 0 &&
                    now - reg.shr->GetComData(SISS_CREATETIME) >= kRecycleAge &&
                    (!cand || players < cand->shr->GetComData(SISS_PLAYERS)))
                    cand = &reg;
            }
            // room sums the free places of all channels, the candidate's own included. With
            // capacity 50, threshold 10 and channels of 45 and 4 players it is 5 + 46 = 51, above
            // the required 30, so the channel with 4 is flagged.
            if (cand && room > threshold + 20) {
                // Only sets the flag. From then on FindEnterableChlWorld passes the channel over
                // as long as an open one has room.
                cand->shr->ChgComData(SISS_RECYCLING, 1);
                return;
            }
        }
        if (m_recycleCursor == start) return;
    }
}

// ---- world messages ----

void SCenterMapMgr::ProcessWorldMsg(u32 worldId, const u8* msg, int len) {
    // The bound on the message number protects both eight-entry tables, which are indexed by it.
    if (!msg || len < 2 || msg[1] > 7) return;
    if (len < kMsgLen[msg[1]]) {
        char line[96];
        std::snprintf(line, sizeof line, "MapMgr dropped a short message %u from world %u (%d bytes)", msg[1],
                      worldId, len);
        Log(line, kEvDebug);
        // An answer is still owed to a script that waits for it.
        if (msg[1] == 5) SendEcho(worldId, 0);
        return;
    }
    (this->*m_ProtocolProcess[msg[1]])(worldId, msg, len);
}

void SCenterMapMgr::ProcessInstanceDestroyed(u32, const u8* msg, int) {
    const u32 mapId = Get16(msg + 2), id = Get32(msg + 4);
    if (mapId > kMaxMapId) return;
    auto it = m_regs[mapId].find(id);
    if (it == m_regs[mapId].end()) return;
    // Marks the instance closed but keeps its record and shared block, because other worlds may
    // still use them. The notice sent next tells them of the close.
    it->second.destroyed = 1;
    SendMapId(SWORLD_ID_ALL, 3, mapId, id);
}

void SCenterMapMgr::ProcessInstanceUnreged(u32 worldId, const u8* msg, int) {
    UnregInstance(Get16(msg + 2), Get32(msg + 4), worldId);
}

void SCenterMapMgr::ProcessReqRecordInstance(u32, const u8* msg, int) {
    SCPlayer* p = g_hooks.findPlayer ? g_hooks.findPlayer(Get32(msg + 2)) : nullptr;
    SCPlayerInstance* inst = p && g_hooks.instanceOf ? g_hooks.instanceOf(p) : nullptr;
    if (inst) inst->SetInstanceID(Get16(msg + 6), Get32(msg + 8));
}

void SCenterMapMgr::ProcessReqInstanceID(u32, const u8* msg, int) {
    SCPlayer* p = g_hooks.findPlayer ? g_hooks.findPlayer(Get32(msg + 2)) : nullptr;
    SCPlayerInstance* inst = p && g_hooks.instanceOf ? g_hooks.instanceOf(p) : nullptr;
    if (!inst) return;
    const i32 params[4] = {GetI32(msg + 11), GetI32(msg + 15), GetI32(msg + 19), GetI32(msg + 23)};
    // The level travels as a signed byte: 255 in the message is -1 here.
    inst->ReqInstanceId(Get16(msg + 6), static_cast<i8>(msg[8]), msg[9], msg[10], params, 4);
}

void SCenterMapMgr::ProcessRecycleNotify(u32, const u8* msg, int) {
    const u32 mapId = Get16(msg + 2), id = Get32(msg + 4), value = Get32(msg + 8);
    const SInstanceReg* r = FindInstance(mapId, id);
    STplRow row(mapId);
    if (!r || !row.Valid()) return;
    SStringRes* res = SGetStringRes();
    char text[512];
    // The rows name the map, then the value.
    const SContentArg args[] = {row.Str(SMTC_NAME), value};
    if (r->ownerType == 2) {
        if (res && g_hooks.teamSysMsg && SFormatContentText(res->TeamResString(33), args, 2, text, sizeof text))
            g_hooks.teamSysMsg(r->teamId, text);
        return;
    }
    // League-owned and ownerless instances get no message.
    if (r->ownerType != 1) return;
    // A player owner hears it from his chat agent.
    SCPlayer* p = g_hooks.findPlayerByUUID ? g_hooks.findPlayerByUUID(r->owner) : nullptr;
    if (p && res && g_hooks.sysMsg &&
        SFormatContentText(res->PlayerResString(5), args, 2, text, sizeof text))
        g_hooks.sysMsg(p, text);
}

void SCenterMapMgr::ProcessEchoCreateInstance(u32 worldId, const u8* msg, int) {
    // The text field is read for at most 49 bytes, so a missing end zero cannot carry the read
    // into the team id at offset 56.
    const SLUUID uuid(std::string(reinterpret_cast<const char*>(msg + 6), strnlen(reinterpret_cast<const char*>(msg + 6), 49)).c_str());
    // The same uuid is passed as player and as league, since the message has one field for both.
    // The map's type decides inside CreateInstance which of them counts, and a nonzero team goes
    // before the player.
    const u32 id = CreateInstance(Get16(msg + 2), static_cast<i8>(msg[4]), msg[5], &uuid, Get32(msg + 56), &uuid,
                                  nullptr, 0);
    // Sent on failure too, with id 0, because a script in the world waits for the answer.
    SendEcho(worldId, id);
}

// The asking world need not be the one running the instance; DestroyInstance takes that one from
// the record.
void SCenterMapMgr::ProcessReqDestroyInstance(u32, const u8* msg, int) { DestroyInstance(Get16(msg + 2), Get32(msg + 4)); }

void SCenterMapMgr::ProcessResetInstance(u32, const u8* msg, int) {
    SCPlayer* p = g_hooks.findPlayer ? g_hooks.findPlayer(Get32(msg + 2)) : nullptr;
    SCPlayerInstance* inst = p && g_hooks.instanceOf ? g_hooks.instanceOf(p) : nullptr;
    if (inst) inst->ResetInstance(Get16(msg + 6));
}

SCenterMapMgr* SGetCenterMapMgr() { return SGetCenterModuleAs<SCenterMapMgr>(SCM_MAP); }

// Null means either a slot that is not served here or a failed allocation.
ICenterLogicModule* SMakeCenterMapCenterModule(u32 slot) {
    switch (slot) {
        case SCM_MAP:
            return new (std::nothrow) SCenterMapMgr;
        default:
            return nullptr;
    }
}
