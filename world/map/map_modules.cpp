/*
 * Carries out the center's orders for maps, keeps them ticking and closes them, with template
 * answers and channel lists on the side. ProcessCenterMsg picks a handler by the message id; a
 * create order goes through ApplyCreateInstance into a pool block, an entry in m_running and a
 * registration in m_regs. The tick drops a closed map's entry and hands its index to
 * DestroyMapIdx, which reports to the center and frees the block. m_running holds the maps of this
 * world only, while m_regs also holds channels that run elsewhere, so a registration does not mean
 * that a map can be found here. Requests for new instances wait in m_ops, one under way at a time.
 */
#include "world/map/map_modules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/cfg_list.h"
#include "core/client_call.h"
#include "core/instance_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/time_task.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "logging/logic_loger.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pool.h"
#include "world/map/map_pos_cfgs.h"
#include "world/npc/npc.h"

namespace {

constexpr u8 kFamily = 2;
constexpr i32 kNoIdx = -1;
// Bit of the template's flags column that lets a create order's four parameters into the map's
// data.
constexpr u32 kSpecialInhireMapData = 0x8;
constexpr i32 kEvDebug = 11;

void Log(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kEvDebug, 3);
}

// The Get and Put helpers copy bytes because message fields sit at odd offsets, such as the u64 at
// 69, where a direct load through a cast pointer would be undefined.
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
u64 Get64(const u8* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return v;
}
// Keeps the low 16 bits only, so 65537 would be written as 1.
void Put16(u8* p, u32 v) {
    const u16 x = static_cast<u16>(v);
    std::memcpy(p, &x, 2);
}
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// Eight bytes: family, id, the map id as u16 at 2, the instance id as u32 at 4. This file sends id
// 0 for a map that closed or could not be created, 1 for a removed registration and 6 to ask for a
// close.
void SendMapId(u8 id, u32 mapId, u32 instanceId) {
    u8 m[8] = {kFamily, id};
    Put16(m + 2, mapId);
    Put32(m + 4, instanceId);
    SSendMsgToCenter(m, sizeof m);
}

// A level 0..2 column of the row, or `none` for a missing row or a level outside 0..2.
i32 LevelCol(u32 mapId, i32 level, i32 first, i32 none) {
    // The three level columns lie side by side, so level 2 of a group that starts at first is read
    // from first + 2.
    SMapTemplateQueryer row(mapId);
    if (!row.IsValid() || level < 0 || level > 2) return none;
    return row.GetInt(first + level);
}

void TickInvoker(void* self) { static_cast<SMapSet*>(self)->TimeTrigger1FPS(); }

}  // namespace

// Least length for each message id, up to the end of the last field its handler reads: a create
// order ends with four i32 from 77, so 77 + 16 = 93. Keep it in step with the offsets in the
// handlers.
const int SMapSet::kMsgLen[6] = {93, 8, 16, 8, 12, 6};
// Indexed by the message id, so the order of the entries is part of the protocol.
const SMapSet::Handler SMapSet::m_CenterProtocolProcess[6] = {
    &SMapSet::OnCreateInstance, &SMapSet::OnDestroyInstance,          &SMapSet::OnRegInstance,
    &SMapSet::OnUnregInstance,  &SMapSet::OnPlayerInstanceIDResponse, &SMapSet::OnEchoCreateInstance,
};

u32 SMapSet::Init() {
    // A block size of 0 means not created yet; SGetMapFlagTrackerPool may have created the pool
    // already, and then it is kept.
    if (m_flagPool.GetBlockSize() == 0) m_flagPool.Create(static_cast<i32>(sizeof(SMapFlagTracker)), -1);
    m_scratch.reserve(256);
    // The chain stops at the first failure: scripts load only after the global is published, and
    // the timer starts only once they have loaded.
    return SPublishScriptGlobal(this, "SMapSet", "MapSet") && ReloadScripts() &&
                   SRegTimeTask(STTL_1000MS, TickInvoker, this)
               ? 1
               : 0;
}

u32 SMapSet::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    if (!env || !env->DoFile("./scripts/map/preload.lua")) return 0;
    // Template ids are taken to run from 1 to the row count. Without a template set the count is 0
    // and only the preload script runs.
    const SMapTemplateSet* set = SGetMapTemplateSet();
    const i32 rows = set ? set->GetRowNum() : 0;
    char path[64];
    // Maps without a script of their own are the common case.
    for (i32 id = 1; id <= rows; ++id) {
        std::snprintf(path, sizeof path, "./scripts/map/mapenvs/map%d.lua", id);
        env->DoFile(path);
    }
    return 1;
}

// A second call, such as the one from the destructor after an explicit Unit, finds both lists
// empty and does nothing.
void SMapSet::Unit() {
    for (u32 t = 0; t <= kMaxMapId; ++t) {
        // Reads begin() afresh each round and erases the entry before closing the map, so no
        // iterator is held across the close and no entry points at a freed block.
        while (!m_running[t].empty()) {
            const i32 idx = m_running[t].begin()->second;
            m_running[t].erase(m_running[t].begin());
            DestroyMapIdx(idx);
        }
    }
    // Loose maps go straight back to the pool, with no message to the center.
    for (i32 idx : std::vector<i32>(m_loose)) SMapPool::DestroyMap(idx);
    m_loose.clear();
}

// ---- center messages ----

void SMapSet::ProcessCenterMsg(const u8* msg, int len) {
    // The length test must come before msg[1] is read, and the bound of 5 guards both tables.
    // Unknown ids are dropped without a log line; messages longer than the minimum pass.
    if (!msg || len < 2 || msg[1] > 5) return;
    if (len < kMsgLen[msg[1]]) {
        char line[96];
        std::snprintf(line, sizeof line, "MapSet dropped a short message %u from the center (%d bytes)", msg[1], len);
        Log(line);
        return;
    }
    (this->*m_CenterProtocolProcess[msg[1]])(msg, len);
}

void SMapSet::OnCreateInstance(const u8* msg, int) {
    const u32 id = Get32(msg + 2), mapId = Get16(msg + 6);
    // The level travels as a signed byte, so 0xFF arrives as -1.
    const i32 level = static_cast<i8>(msg[8]);
    const i32 pool = static_cast<i32>(Get32(msg + 11));
    // One byte more than the 50 copied, so the name ends in a zero even when the sender filled the
    // whole field.
    char owner[51] = {};
    std::memcpy(owner, msg + 19, 50);
    // The shared block comes as a plain address, which has a meaning only because center and world
    // live in one process.
    auto* shr = reinterpret_cast<SCenterInstanceShrData*>(static_cast<uintptr_t>(Get64(msg + 69)));
    i32 params[4];
    for (i32 i = 0; i < 4; ++i) params[i] = static_cast<i32>(Get32(msg + 77 + 4 * i));
    // Registration follows a successful create only. A failed one is reported with the same
    // message as a closed map.
    if (ApplyCreateInstance(mapId, level, msg[9], pool, id, msg[10], owner, Get32(msg + 15), shr, params, 4))
        ApplyRegInstance(mapId, id, shr);
    else
        SendMapId(0, mapId, id);
}

void SMapSet::OnDestroyInstance(const u8* msg, int) {
    // Only asks the map to close. The tick destroys it once ChkClose agrees, so the map can still
    // be found for a while after this.
    if (SMap* m = FindInstanceMap(Get16(msg + 2), Get32(msg + 4))) m->ToClose();
}

void SMapSet::OnRegInstance(const u8* msg, int) {
    ApplyRegInstance(Get16(msg + 6), Get32(msg + 2),
                     reinterpret_cast<SCenterInstanceShrData*>(static_cast<uintptr_t>(Get64(msg + 8))));
}

void SMapSet::OnUnregInstance(const u8* msg, int) { ApplyUnregInstance(Get16(msg + 2), Get32(msg + 4)); }

void SMapSet::OnPlayerInstanceIDResponse(const u8* msg, int) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (ops && ops->centerInstanceId) ops->centerInstanceId(Get32(msg + 2), Get16(msg + 6), Get32(msg + 8));
}

void SMapSet::OnEchoCreateInstance(const u8* msg, int) {
    // The answer carries no request id and is matched to the front of the queue; AnswerFirstOp
    // reads that front without a check of its own.
    if (m_ops.empty()) return;
    AnswerFirstOp(Get32(msg + 2));
}

// ---- running maps ----

u32 SMapSet::ApplyCreateInstance(u32 mapId, i32 level, i32 mode, i32 poolIndex, u32 instanceId, u32 ownerType,
                                 const char* owner, u32 teamId, SCenterInstanceShrData* shr, const i32* params,
                                 i32 paramCount) {
    // With no block there is nothing to set up, so this ends without a log line.
    if (poolIndex == kNoIdx) return 0;
    // A block index that names no block of g_Maps cannot be freed either.
    if (poolIndex < 0 || poolIndex >= g_Maps.blocks) {
        Log("MapSet refused a create order with a pool index outside the map pool");
        return 0;
    }
    if (mapId < 1 || mapId > kMaxMapId || !SMapTemplateQueryer(mapId).IsValid() ||
        !SMapPool::InitMapAt(poolIndex, mapId, level, mode))
        return 0;
    SMap* map = SMapPool::GetMap(poolIndex);
    SMapTemplateQueryer row(mapId);
    // Copies at most four values, fewer when paramCount is smaller, and none when params is null.
    // Data, instance id, shared block and owner are all set before OnMapOpen, so its code can read
    // them.
    if (static_cast<u32>(row.GetInt(SMTC_FLAGS)) & kSpecialInhireMapData)
        for (i32 i = 0; i < 4 && i < paramCount && params; ++i) map->SetData(i, params[i]);
    map->SetInstanceId(instanceId);
    map->SetShrData(shr);
    // Owner type 2 keeps the team id and an empty name; types 1 and 3 keep the name and team 0;
    // other types get neither.
    map->SetOwner(ownerType, ownerType == 2 ? teamId : 0, ownerType == 1 || ownerType == 3 ? owner : "");
    auto& running = m_running[mapId];
    auto old = running.find(instanceId);
    // An older map under the same id in another block is closed first. Its index is copied before
    // the erase ends the iterator. DestroyMapIdx also removes the registration of this id, which
    // OnCreateInstance adds again after this method returns.
    if (old != running.end() && old->second != poolIndex) {
        const i32 was = old->second;
        running.erase(old);
        DestroyMapIdx(was);
    }
    // Entered before OnMapOpen, so lookups made while the map opens already find it.
    running[instanceId] = poolIndex;
    map->OnMapOpen();
    return 1;
}

void SMapSet::ApplyRegInstance(u32 mapId, u32 instanceId, SCenterInstanceShrData* shr) {
    if (mapId > kMaxMapId) return;
    // try_emplace leaves an existing entry alone, so a repeated registration changes neither the
    // shared block nor the clients' lists.
    auto [it, fresh] = m_regs[mapId].try_emplace(instanceId);
    if (!fresh) return;
    it->second.templateId = mapId;
    it->second.shr = shr;
    SMapTemplateQueryer row(mapId);
    // Only channel templates have a list to sync; instances do not.
    if (row.IsValid() && !row.IsInstance()) SyncChnl(mapId, -1);
}

void SMapSet::ApplyUnregInstance(u32 mapId, u32 instanceId) {
    if (mapId > kMaxMapId) return;
    // Erasing an unknown id does nothing, yet the answer still goes out; only a map id above the
    // limit returns without one. The erase comes before the sync, so the new lists no longer show
    // the channel.
    m_regs[mapId].erase(instanceId);
    SendMapId(1, mapId, instanceId);
    SMapTemplateQueryer row(mapId);
    if (row.IsValid() && !row.IsInstance()) SyncChnl(mapId, -1);
}

void SMapSet::DestroyMapIdx(i32 poolIndex) {
    SMap* m = SMapPool::GetMap(poolIndex);
    if (!m) return;
    // Both ids are read while the map exists, since the messages below need them. OnMapClose runs
    // on a live map and the block is freed last.
    const u32 mapId = m->GetTemplateID(), id = m->GetInstanceId();
    m->OnMapClose();
    SendMapId(0, mapId, id);
    ApplyUnregInstance(mapId, id);
    SMapPool::DestroyMap(poolIndex);
}

void SMapSet::TimeTrigger1FPS() {
    for (u32 t = 0; t <= kMaxMapId; ++t) {
        auto& running = m_running[t];
        for (auto it = running.begin(); it != running.end();) {
            SMap* m = SMapPool::GetMap(it->second);
            if (m) m->TimeTrigger1FPS();
            if (m && !m->ChkClose()) {
                ++it;
                continue;
            }
            // Reached by a closed map and by an entry whose block holds no map; for the latter
            // DestroyMapIdx returns at once. The erase yields the next iterator before the close
            // code runs.
            const i32 idx = it->second;
            it = running.erase(it);
            DestroyMapIdx(idx);
        }
    }
    // Walks a copy, because DestroyMap erases from m_loose. An index whose map has gone in the
    // meantime reads as null and is skipped.
    for (i32 idx : std::vector<i32>(m_loose)) {
        SMap* m = SMapPool::GetMap(idx);
        if (!m) continue;
        m->TimeTrigger1FPS();
        if (!m->ChkClose()) continue;
        m->OnMapClose();
        DestroyMap(idx);
    }
}

i32 SMapSet::CreateMap(u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance) {
    if (FindInstanceIdx(templateId, instanceId) >= 0) return -1;
    const i32 idx = SMapPool::CreateMap(templateId, instanceId, width, height, isInstance);
    if (idx < 0) return -1;
    // m_running is indexed by template id, 0 to 512; a higher id would run past its end and is
    // kept in the loose list.
    if (templateId <= kMaxMapId) m_running[templateId][instanceId] = idx;
    else m_loose.push_back(idx);
    return idx;
}

void SMapSet::DestroyMap(i32 mapIndex) {
    SMap* m = SMapPool::GetMap(mapIndex);
    if (!m) return;
    // The pool is shared by the worlds, so a live index alone does not make the map ours. It is
    // destroyed only when the loose list or m_running of this world holds that very index.
    auto loose = std::find(m_loose.begin(), m_loose.end(), mapIndex);
    if (loose != m_loose.end()) {
        m_loose.erase(loose);
    } else {
        const u32 t = m->GetTemplateID();
        // m_running[0].end() only gives the iterator a value for ids above the limit; the next
        // line tests the id first and does not compare it then.
        auto it = t <= kMaxMapId ? m_running[t].find(m->GetInstanceId()) : m_running[0].end();
        if (t > kMaxMapId || it == m_running[t].end() || it->second != mapIndex) return;
        m_running[t].erase(it);
    }
    SMapPool::DestroyMap(mapIndex);
}

// ---- lookups ----

i32 SMapSet::FindInstanceIdx(u32 mapId, u32 instanceId) const {
    if (mapId > kMaxMapId) {
        for (i32 idx : m_loose)
            if (SMap* m = SMapPool::GetMap(idx))
                if (m->GetTemplateID() == mapId && m->GetInstanceId() == instanceId) return idx;
        return kNoIdx;
    }
    auto it = m_running[mapId].find(instanceId);
    return it == m_running[mapId].end() ? kNoIdx : it->second;
}

SMap* SMapSet::FindInstanceMap(u32 mapId, u32 instanceId) const {
    // GetMap answers null for -1, so a failed search needs no check here.
    return SMapPool::GetMap(FindInstanceIdx(mapId, instanceId));
}

i32 SMapSet::FindLocalChannelIdx(u32 mapId) const {
    SMapTemplateQueryer row(mapId);
    if (mapId > kMaxMapId || !row.IsValid() || row.IsInstance()) return kNoIdx;
    // The map is sorted by instance id, so the first entry with a live block is the lowest
    // channel.
    for (const auto& [id, idx] : m_running[mapId])
        if (SMapPool::GetMap(idx)) return idx;
    return kNoIdx;
}

u32 SMapSet::GetMapCount() const {
    size_t n = m_loose.size();
    for (const auto& r : m_running) n += r.size();
    return static_cast<u32>(n);
}

const SGloablInstanceReg* SMapSet::FindGlobalInstanceReg(u32 mapId, u32 instanceId) const {
    if (mapId > kMaxMapId) return nullptr;
    auto it = m_regs[mapId].find(instanceId);
    return it == m_regs[mapId].end() ? nullptr : &it->second;
}

const SMapSet::SInstRegs* SMapSet::FindInstReg(u32 mapId) const {
    // Id 0 gets null although the array has an element for it.
    return mapId != 0 && mapId <= kMaxMapId ? &m_regs[mapId] : nullptr;
}

u32 SGloablInstanceReg::IsBusy(i32 extra) const {
    if (!shr) return 1;
    SMapTemplateQueryer row(templateId);
    if (!row.IsValid()) return 1;
    // Summed in 64 bits so a large extra cannot overflow. With a limit of 50 and 48 players, extra
    // 1 gives 49 and is free, extra 2 gives 50 and is busy.
    const i64 players = static_cast<i64>(shr->GetComData(SISS_PLAYERS)) + extra;
    return players >= row.GetInt(SMTC_EF_PLAYERCOUNT) || shr->GetComData(SISS_RECYCLING) != 0 ? 1 : 0;
}

void SMapSet::InstanceExc(u32 mapId, u32 instanceId, const char* text) {
    if (SMap* m = FindInstanceMap(mapId, instanceId)) m->ExcScript(text);
}

u32 SMapSet::FindRevivePos(u32 mapId, const char* name) const {
    const SMapReviveCfg* cfg = mapId <= kMaxMapId ? SGetMapReviveCfg(mapId) : nullptr;
    return cfg ? cfg->FindRevivePos(name) : 0;
}

// Closes nothing by itself; the center's order comes back through OnDestroyInstance.
void SMapSet::ReqDestroyInstance(u32 mapId, u32 instanceId) { SendMapId(6, mapId, instanceId); }

void SMapSet::OnLeagueRmv(const SLUUID& league) {
    for (auto& running : m_running)
        for (const auto& [id, idx] : running)
            if (SMap* m = SMapPool::GetMap(idx)) m->OnLeagueRmv(league);
}

// ---- script requests for new instances ----

void SMapSet::QueueCreateInstanceOp(u32 mapId, i32 level, i32 mode, u32 teamId, const char* owner, u32 userValue,
                                    const char* callback) {
    SGlobalInstanceOpDesc op;
    op.param.mapId = mapId;
    op.param.level = level;
    op.param.mode = mode;
    op.param.teamId = teamId;
    // The descriptor starts zeroed and the copy stops one short of the field, so the text stays
    // terminated: an owner is cut at 49 characters, a callback name at 63.
    if (owner) std::strncpy(op.param.owner, owner, sizeof op.param.owner - 1);
    op.userValue = userValue;
    if (callback) std::strncpy(op.callback, callback, sizeof op.callback - 1);
    m_ops.push_back(op);
    if (!m_opInFlight) SendFirstOp();
}

void SMapSet::SendFirstOp() {
    if (m_ops.empty()) return;
    const SGlobalInstanceOpDesc& op = m_ops.front();
    // Bytes not written below stay zero. The owner fills 6 to 55, so the team id follows at 56.
    u8 m[110] = {kFamily, 5};
    Put16(m + 2, op.param.mapId);
    m[4] = static_cast<u8>(static_cast<i8>(op.param.level));
    m[5] = static_cast<u8>(op.param.mode);
    std::memcpy(m + 6, op.param.owner, sizeof op.param.owner);
    Put32(m + 56, op.param.teamId);
    // Set before sending, because a failed send calls AnswerFirstOp, which clears it. That answers
    // the script with 0 and moves on to the next request, so while sends keep failing the queue
    // empties itself.
    m_opInFlight = 1;
    if (!SSendMsgToCenter(m, sizeof m)) AnswerFirstOp(0);
}

void SMapSet::AnswerFirstOp(u32 id) {
    // Copied, since pop_front destroys the element. The queue and the flag are settled before the
    // callback runs, so the callback may queue another request.
    const SGlobalInstanceOpDesc op = m_ops.front();
    m_ops.pop_front();
    m_opInFlight = 0;
    if (op.callback[0]) {
        IScriptEnv* env = SGetScriptEnv();
        SScriptCallHelper call(env, op.callback, 0);
        if (env && call.IsReady() && env->PushVal(id) && env->PushVal(op.userValue)) call.DoCall();
    }
    // With A and B queued, A's callback may queue C; that call already sends B and sets the flag,
    // and without this test B would be sent twice.
    if (!m_opInFlight) SendFirstOp();
}

// ---- channel lists ----

void SMapSet::SyncChnl(u32 mapId, i32 playerIndex) {
    if (mapId == 0 || mapId > kMaxMapId) return;
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    // The first value, then the instances; those that no longer fit are left out.
    auto build = [&](SClientCall& call, u32 first) {
        call.Val(first);
        for (const auto& [id, reg] : m_regs[mapId])
            if (!call.ValIfRoom(id)) break;
        return call.Fits();
    };
    // An index that finds no player leaves this null and goes on to the broadcast below, just like
    // -1.
    SPlayer* player = playerIndex >= 0 && ops && ops->playerAt ? ops->playerAt(playerIndex) : nullptr;
    if (player) {
        const SNpc* avatar = ops->avatarOf ? ops->avatarOf(player) : nullptr;
        const SMap* on = avatar ? avatar->GetMap() : nullptr;
        SClientCall call("SChnlSync");
        // The first value is the instance id of the player's current map, or 0 when there is none.
        if (build(call, on ? on->GetInstanceId() : 0))
            SSendMsgToPlayer(playerIndex, call.Bytes(), static_cast<int>(call.Size()), 0);
        return;
    }
    // Registrations on other worlds have no map here and are skipped. Each channel gets a message
    // of its own because the first value is its own id.
    for (const auto& [id, reg] : m_regs[mapId]) {
        SMap* m = FindInstanceMap(mapId, id);
        if (!m) continue;
        SClientCall call("SChnlSync");
        if (build(call, id)) m->MsgBroadCastMap(call.Bytes(), call.Size());
    }
}

// ---- entry checks and template answers ----

u32 SMapSet::BasicChkCanEnter(u32 mapId, i32 playerIndex, i32 level, u32 mask) const {
    // The checks run in a fixed order and the first failure is the answer. The basic ones ignore
    // the mask; each later one runs only when its bit is set.
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    SPlayer* player = playerIndex >= 0 && ops && ops->playerAt ? ops->playerAt(playerIndex) : nullptr;
    SMapTemplateQueryer row(mapId);
    if (!player || !row.IsValid()) return map_enter_cond_basic;
    // Channels, and levels above 2, have no entry conditions and pass here.
    if (level > 2 || !row.IsInstance()) return 0;
    SNpc* avatar = ops->avatarOf ? ops->avatarOf(player) : nullptr;
    if (!avatar) return map_enter_cond_basic;
    SMapEnterFacts f;
    const u32 known = ops->enterFacts ? ops->enterFacts(player, f) : 0;
    // Without the player's facts only the basic checks can be made.
    if (!known) return 0;
    // A negative level is judged by the columns of level 0.
    const i32 lv = level < 0 ? 0 : level;
    const i32 minLv = row.GetInt(SMTC_INSTANCE_LV_MIN_0 + lv);
    // A cell of 0 or less sets no limit. With 30 in the cell, level 29 is refused and 30 passes.
    if ((mask & map_enter_cond_playerlv_min) && minLv > 0 && minLv > f.level) return map_enter_cond_playerlv_min;
    const i32 sex = row.GetInt(SMTC_INSTANCE_SEX);
    // A negative cell admits either sex.
    if ((mask & map_enter_cond_sex) && sex >= 0 && sex != f.sex) return map_enter_cond_sex;
    if ((mask & map_enter_cond_team) && row.GetInt(SMTC_INSTANCE_TEAM_NEED) > 0) {
        if (!f.hasTeam) return map_enter_cond_team;
        if (row.GetInt(SMTC_INSTANCE_TEAM_BIGTEAM) > 0 && !f.bigTeam) return map_enter_cond_team;
    }
    if (mask & map_enter_cond_prof) {
        // Profession plus series picks the bit: 1 and 2 give bit 3, which a mask of 8 admits and a
        // mask of 7 refuses. The remainder keeps the shift below 32.
        const u32 bit = static_cast<u32>(f.profession + f.series) % 32;
        if (((static_cast<u32>(row.GetInt(SMTC_INSTANCE_SERIES_MASK)) >> bit) & 1) == 0) return map_enter_cond_prof;
    }
    const i32 status = row.GetInt(SMTC_INSTANCE_STATUS_NEED);
    // A missing hasStatus hook counts as not having the status.
    if ((mask & map_enter_cond_status) && status > 0 && !(ops->hasStatus && ops->hasStatus(player, status)))
        return map_enter_cond_status;
    // Fatigue equal to the cost is enough.
    if ((mask & map_enter_cond_fatigue) && row.GetInt(SMTC_INSTANCE_FATIGUE_0 + lv) > f.fatigue)
        return map_enter_cond_fatigue;
    return 0;
}

i32 SMapSet::GetInstanceMinLv(u32 mapId, i32 level) const {
    if (level < 0) return 0;
    // Levels above 2 read the column of level 2, so level 5 answers like 2; the sibling getters
    // answer 0 there.
    return LevelCol(mapId, std::min(level, 2), SMTC_INSTANCE_LV_MIN_0, 0);
}
i32 SMapSet::GetFatigueCost(u32 mapId, i32 level) const { return LevelCol(mapId, level, SMTC_INSTANCE_FATIGUE_0, 0); }
i32 SMapSet::GetReqPlayerCount(u32 mapId, i32 level) const {
    return LevelCol(mapId, level, SMTC_INSTANCE_REQCOUNT_0, 0);
}
i32 SMapSet::GetRecommendLv(u32 mapId, i32 level) const {
    return LevelCol(mapId, level, SMTC_INSTANCE_RECOMMEND_0, 0);
}
u32 SMapSet::TransInstanceMapId(u32 mapId, i32 level) const {
    // A table without the column reads -1: no other map either.
    const i32 to = LevelCol(mapId, level, SMTC_INSTANCE_TRANS_ID_0, 0);
    return to > 0 ? static_cast<u32>(to) : mapId;
}
i32 SMapSet::GetMapTaskRandomId(u32 mapId) const {
    SMapTemplateQueryer row(mapId);
    return row.IsValid() ? row.GetInt(SMTC_RANDOM_TASK_RAND_ID) : 0;
}
u32 SMapSet::GetInstParentTemplateId(u32 mapId) const {
    SMapTemplateQueryer row(mapId);
    const i32 parent = row.IsValid() ? row.GetInt(SMTC_PARENT_ID) : 0;
    // Goes up one step only: the parent's own parent is not looked at. A map without a parent
    // answers with its own id.
    return parent > 0 ? static_cast<u32>(parent) : mapId;
}
i32 SMapSet::GetInstExtraGiftCost(u32 mapId, i32 level) const {
    if (level > 2) return 0;
    // The price comes from the parent's row, so maps under one parent share it.
    return LevelCol(GetInstParentTemplateId(mapId), level, SMTC_INSTANCE_RWD_COIN_LV_0, 0);
}

u32 SMapSet::GetInstGroupId(u32 mapId) const {
    const SInstanceChoice* t = SGetInstanceChoice();
    u32 choice = 0, slot = 0;
    return t && t->GetChoice(mapId, choice, slot) ? choice : 0;
}

u32 SMapSet::GetInstSelId(u32 mapId) const {
    const SInstanceChoice* t = SGetInstanceChoice();
    u32 choice = 0, slot = 0;
    return t && t->GetChoice(mapId, choice, slot) ? slot : 0;
}

u32 SMapSet::IsInstanceGroupMapSubLvEnabled(u32 choice, i32 slot, i32 level) const {
    const SInstanceChoice* t = SGetInstanceChoice();
    // A shift by 32 or more is undefined for a u32, hence the upper bound. A mask of 5 enables
    // levels 0 and 2 but not 1.
    if (!t || level < 0 || level > 31 || !t->HasGroup(choice)) return 0;
    const i32 mask = t->GetSlotInt(choice, slot, SICC_MAP_LVMASK);
    return (static_cast<u32>(mask) >> level) & 1;
}

u32 SMapPosStr2WorldPos(const char* text, SWorldPos& pos) {
    i32 map = 0, x = 0, y = 0, z = 0;
    // pos is written only after all four numbers were read, so a failed parse leaves it untouched.
    // Text after the fourth number is ignored.
    if (!text || std::sscanf(text, "%d,%d,%d,%d", &map, &x, &y, &z) != 4) return 0;
    pos.mapId = static_cast<u32>(map);
    pos.x = x;
    pos.y = y;
    pos.z = z;
    return 1;
}

SMapSet* SGetMapSet() { return SGetWorldModuleAs<SMapSet>(SWM_MAPSET); }

SMiniBlockAlloc* SGetMapFlagTrackerPool() {
    SMapSet* set = SGetMapSet();
    SMiniBlockAlloc* pool = set ? &set->GetFlagTrackerPool() : nullptr;
    if (!pool) {
        // A caller without a map set gets a pool of its own thread. Trackers taken from it must go
        // back on that same thread.
        thread_local SMiniBlockAlloc local;
        pool = &local;
    }
    // Covers the first use of either pool, including a map set whose Init has not run yet.
    if (pool->GetBlockSize() == 0) pool->Create(static_cast<i32>(sizeof(SMapFlagTracker)), -1);
    return pool;
}

IWorldLogicModule* SMakeWorldMapWorldModule(u32 slot) {
    switch (slot) {
        case SWM_MAPSET:
            // Running out of memory gives null, the same answer as a slot this subsystem does not
            // make.
            return new (std::nothrow) SMapSet;
        default:
            return nullptr;
    }
}
