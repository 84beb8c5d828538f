#include "world/player/playerset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "core/world_module_mgr.h"
#include "db/db_datatable.h"
#include "platform/crc32.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/wplayer_dbman.h"
#include "world/player/wplayer_owed.h"
#include "world/society/society_modules.h"

namespace {

const char* const kPreloadScript = "./scripts/player/preload.lua";
constexpr u32 kCallRoom = 10240;

void Log(const char* text, int event) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, event, 1);
}

void Tick1(void* self) { static_cast<SPlayerSet*>(self)->TimeTrigger1FPS(); }
void Tick10(void* self) { static_cast<SPlayerSet*>(self)->TimeTrigger10FPS(); }

}  // namespace

SPlayerSet::~SPlayerSet() {
    for (const auto& e : m_ids) {
        SPlayer* p = static_cast<SPlayer*>(SPlayerPoolObject(e.second));
        if (!p || p->GetPoolIndex() != e.second || !p->IsValid()) continue;
        p->Unit();
        p->~SPlayer();
        g_Players.alloc.FreeIdx(e.second);
    }
}

u32 SPlayerSet::Init() {
    if (!SGetScriptEnv()) return 0;
    if (!SPublishScriptGlobal(this, "SPlayerSet", "PlayerSet")) {
        Log("SPlayerSet Init failed", 1);
        return 0;
    }
    if (!ReloadScripts()) return 0;
    if (!SRegTimeTask(STTL_1000MS, Tick1, this) || !SRegTimeTask(STTL_100MS, Tick10, this)) return 0;
    for (SCursor& c : m_saveCursor) c = SCursor();
    return 1;
}

u32 SPlayerSet::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    return env && env->DoFile(kPreloadScript) ? 1 : 0;
}

// ---- membership ----

u32 SPlayerSet::Create(u32 playerId, const char* roleName, IConnection* conn, const SLUUID& roleUuid,
                       SCWPlayerShrData* shared) {
    if (playerId == 0 || !roleName || !roleName[0] || !conn || m_ids.count(playerId)) return 0;
    if (g_Players.alloc.GetBlockSize() < static_cast<i32>(SPlayerPoolBlockSize())) return 0;
    i32 idx = g_Players.alloc.AllocIdx();
    if (idx < 0) return 0;
    void* where = SPlayerPoolObject(idx);
    if (!where) {
        g_Players.alloc.FreeIdx(idx);
        return 0;
    }
    SPlayer* p = new (where) SPlayer;
    p->Init(playerId, roleName, idx, roleUuid, conn, shared);
    m_ids[playerId] = idx;
    WalkAdd(playerId, idx, p);
    return 1;
}

void SPlayerSet::Add(int poolIndex) {
    SPlayer* p = SGetPlayerByIndex(poolIndex);
    if (!p || m_ids.count(p->GetPlayerId())) return;
    m_ids[p->GetPlayerId()] = poolIndex;
    WalkAdd(p->GetPlayerId(), poolIndex, p);
    p->AttachWorld();
}

void SPlayerSet::Remove(int poolIndex) {
    SPlayer* p = SGetPlayerByIndex(poolIndex);
    if (!p) return;
    auto it = m_ids.find(p->GetPlayerId());
    if (it == m_ids.end() || it->second != poolIndex) return;
    // The save cursors are keys: one that stood on this entry goes on with the next id.
    if (p->IsAttached()) p->DettachWorld();
    m_left.Keep(p->GetPlayerId(), p->GetAccountWord(), p->GetDBIndex());
    m_ids.erase(it);
    WalkRemove(p->GetPlayerId());
}

void SPlayerSet::WalkAdd(u32 id, i32 index, SPlayer* player) {
    auto at = std::lower_bound(m_walk.begin(), m_walk.end(), id,
                               [](const SWalkEntry& e, u32 key) { return e.id < key; });
    m_walk.insert(at, SWalkEntry{id, index, player});
    ++m_walkGen;
}

void SPlayerSet::WalkRemove(u32 id) {
    auto at = std::lower_bound(m_walk.begin(), m_walk.end(), id,
                               [](const SWalkEntry& e, u32 key) { return e.id < key; });
    if (at == m_walk.end() || at->id != id) return;
    m_walk.erase(at);
    ++m_walkGen;
}

template <class F>
void SPlayerSet::WalkById(F&& visit) {
    // The players' objects are far apart in the pool: their fields are asked for a few visits ahead.
    constexpr size_t kAhead = 12, kConnAhead = 5;
    for (size_t i = 0; i < m_walk.size();) {
        if (i + kAhead < m_walk.size()) m_walk[i + kAhead].player->PrefetchForPass();
        if (i + kConnAhead < m_walk.size()) m_walk[i + kConnAhead].player->PrefetchConnectionForPass();
        const u32 id = m_walk[i].id, gen = m_walkGen;
        if (SPlayer* p = SGetPlayerByIndex(m_walk[i].index)) visit(p);
        if (gen == m_walkGen) {
            ++i;
        } else {
            i = static_cast<size_t>(std::upper_bound(m_walk.begin(), m_walk.end(), id,
                                                     [](u32 key, const SWalkEntry& e) { return key < e.id; }) -
                                    m_walk.begin());
        }
    }
}

void SPlayerSet::Destroy(int poolIndex) {
    SPlayer* p = SGetPlayerByIndex(poolIndex);
    if (!p) return;
    Remove(poolIndex);
    p->Unit();
    p->~SPlayer();
    g_Players.alloc.FreeIdx(poolIndex);
}

// ---- lookups and iteration ----

i32 SPlayerSet::FindPlayerIdx(u32 playerId) const {
    auto it = m_ids.find(playerId);
    return it == m_ids.end() ? -1 : it->second;
}

SPlayer* SPlayerSet::FindPlayer(u32 playerId) const {
    auto it = m_ids.find(playerId);
    return it == m_ids.end() ? nullptr : SGetPlayerByIndex(it->second);
}

SPlayer* SPlayerSet::FindPlayerByName(const char* roleName) const {
    if (!roleName || !roleName[0]) return nullptr;
    for (const auto& e : m_ids) {
        SPlayer* p = SGetPlayerByIndex(e.second);
        if (p && std::strcmp(p->GetName(), roleName) == 0) return p;
    }
    return nullptr;
}

i32 SPlayerSet::BeginInterator() {
    if (m_ids.empty()) {
        m_iter = SCursor();
        return -1;
    }
    m_iter = SCursor{0, m_ids.begin()->first};
    return m_ids.begin()->second;
}

i32 SPlayerSet::NextIterator() {
    if (m_iter.atEnd) return -1;
    auto it = m_ids.upper_bound(m_iter.key);
    if (it == m_ids.end()) {
        m_iter = SCursor();
        return -1;
    }
    m_iter.key = it->first;
    return it->second;
}

std::map<u32, i32>::const_iterator SPlayerSet::Resolve(const SCursor& c) const {
    return c.atEnd ? m_ids.end() : m_ids.lower_bound(c.key);
}

// ---- per pass and per tick ----

void SPlayerSet::MsgRoutine() {
    // Walks by id, so a player that leaves the set during its turn does not end the walk. One clock reading
    // serves the whole walk: a flush falls due at most one walk later, never earlier.
    const u32 nowMs = SGetMilliSecondes();
    WalkById([nowMs](SPlayer* p) { p->MsgRoutine(nowMs); });
}

void SPlayerSet::TimeTrigger10FPS() {
    if (IsWorldShutdownPreparing()) {
        u32 kicks = 0;
        for (auto it = m_ids.begin(); it != m_ids.end() && kicks < kShutdownKicksPerTick;) {
            u32 id = it->first;
            SPlayer* p = SGetPlayerByIndex(it->second);
            if (p && p->IsAttached() && p->GetState() != SPS_LEAVING) {
                p->Kick(SPKR_SHUTDOWN);
                ++kicks;
            }
            it = m_ids.upper_bound(id);
        }
    }
    WalkById([](SPlayer* p) {
        if (p->IsAttached() && p->GetState() != SPS_LEAVING) p->TimeTrigger10FPS();
    });
}

void SPlayerSet::TimeTrigger1FPS() {
    m_left.Pass();
    Schedule(m_saveCursor[0], PCV_PLAYERSAVE_MAX_INTERVAL, &SWPlayerDBMgr::SaveHirate);
    Schedule(m_saveCursor[1], PCV_PLAYERSAVE_MAX_INTERVAL_NORMAL, &SWPlayerDBMgr::SaveNormalrate);
    Schedule(m_saveCursor[2], PCV_PLAYERSAVE_MAX_INTERVAL_LOW, &SWPlayerDBMgr::SaveLowrate);
}

void SPlayerSet::Schedule(SCursor& c, i32 cfgKey, u32 (SWPlayerDBMgr::*save)()) {
    i32 n = static_cast<i32>(m_ids.size());
    if (n == 0) return;
    i32 quota = SPlayerSaveQuota(n, SGetPlayerComVar(cfgKey), static_cast<i32>(SGetMaxPlayerNum()));
    auto start = Resolve(c);
    auto cur = start == m_ids.end() ? m_ids.begin() : start;
    i32 count = 0;
    while (cur != m_ids.end()) {
        SPlayer* p = SGetPlayerByIndex(cur->second);
        ++cur;
        if (p && p->IsAttached()) {
            (p->GetDBMgr().*save)();
            ++count;
        }
        if (count >= quota || cur == start) break;
    }
    c = cur == m_ids.end() ? SCursor() : SCursor{0, cur->first};
}

// ---- sending ----

void SPlayerSet::SendPackToPlayer(u32 playerId, const u8* msg, int len, u32 flag) {
    if (!msg || len <= 0) return;
    if (SPlayer* p = FindPlayer(playerId)) {
        p->SendMsgToClient(msg, static_cast<u32>(len), 0);
        return;
    }
    if (len > kRelayMsgMax) {
        char line[96];
        std::snprintf(line, sizeof line, "PlayerSet relay of %d bytes for player %u too long", len, playerId);
        Log(line, 4);
        return;
    }
    static thread_local u8 buf[7 + kRelayMsgMax];
    buf[0] = 3;
    buf[1] = 2;
    std::memcpy(buf + 2, &playerId, 4);
    buf[6] = flag ? 1 : 0;
    std::memcpy(buf + 7, msg, static_cast<size_t>(len));
    SSendMsgToCenter(buf, 7 + len);
}

void SPlayerSet::BroadCastAllPlayer(const u8* msg, u32 len) {
    for (const auto& e : m_ids) {
        if (SPlayer* p = SGetPlayerByIndex(e.second)) p->SendMsgToClient(msg, len, 0);
    }
}

// ---- module slots ----

void SPlayerSet::ProcessClientMsg(int poolIndex, const u8* msg, int len) {
    SPlayer* p = SGetPlayerByIndex(poolIndex);
    if (p && msg && len > 0 && msg[0] == 21) p->ProcessSysReport(msg, len);
}

void SPlayerSet::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 2 || msg[0] != 3) return;
    if (msg[1] == 0) ProcessCenterTransMsg(msg, len);
    else if (msg[1] == 1) ProcessCenterActivityMsg(msg, len);
}

void SPlayerSet::ProcessCenterTransMsg(const u8* msg, int len) {
    if (len < 6) {
        char line[64];
        std::snprintf(line, sizeof line, "PlayerSet center message 3/0 of %d bytes dropped", len);
        Log(line, 4);
        return;
    }
    u32 id;
    std::memcpy(&id, msg + 2, 4);
    if (SPlayer* p = FindPlayer(id)) p->SendMsgToClient(msg + 6, static_cast<u32>(len - 6), 0);
}

void SPlayerSet::ProcessCenterActivityMsg(const u8* msg, int len) {
    if (len < 6) {
        char line[64];
        std::snprintf(line, sizeof line, "PlayerSet center message 3/1 of %d bytes dropped", len);
        Log(line, 4);
        return;
    }
    u32 id;
    std::memcpy(&id, msg + 2, 4);
    if (SPlayer* p = FindPlayer(id)) p->GetGifter().ProcessActivity(msg, len);
}

void SPlayerSet::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    if (!ctx || len < 6) return;
    u32 id;
    std::memcpy(&id, ctx + 2, 4);
    if (SPlayer* p = FindPlayer(id)) p->ProcessDBRet(result);
    else if (ctx[1] == SPDBOP_OWED) SWorldRestoreOwed(result);
}

// ---- center calls ----

void SPlayerSet::ViewItem(u32 viewerId, u32 targetId, u32 itemId) {
    if (!SIsInCenterCall()) return;
    if (SPlayer* t = FindPlayer(targetId)) t->GetItemViewer().OnViewItemReq(viewerId, itemId);
}

void SPlayerSet::ViewEquip(u32 viewerId, u32 targetId, int a, int b, int c) {
    if (!SIsInCenterCall()) return;
    if (SPlayer* t = FindPlayer(targetId)) t->GetItemViewer().OnViewEquipReq(viewerId, a, b, c);
}

void SPlayerSet::ViewRide(u32 viewerId, u32 targetId, u32 rideId, int a, int b, int c) {
    if (!SIsInCenterCall()) return;
    if (SPlayer* t = FindPlayer(targetId)) t->GetRideViewer().OnViewRideReq(viewerId, rideId, a, b, c);
}

void SPlayerSet::ViewCreature(u32 viewerId, u32 targetId, u32 creatureId, int, int, int) {
    if (!SIsInCenterCall()) return;
    if (SPlayer* t = FindPlayer(targetId)) t->GetCreatureViewer().OnViewCreatureReq(viewerId, creatureId, 0, 0, 0);
}

void SPlayerSet::ViewCreatureUUID(u32 viewerId, u32 targetId, const char* creatureUuid, int, int, int) {
    if (!SIsInCenterCall()) return;
    if (SPlayer* t = FindPlayer(targetId)) t->GetCreatureViewer().OnViewCrtReqUUID(viewerId, creatureUuid, 0, 0, 0);
}

void SPlayerSet::Rp(u32 askerId, const char* roleName, const char* text, int i1, int i2, u32 found) {
    if (!SIsInCenterCall()) return;
    i32 idx = FindPlayerIdx(askerId);
    if (idx >= 0) SendPlayerInfoTo(found, roleName, text, i1, i2, idx);
}

void SPlayerSet::PlayerExc(u32 playerId, const char* code) {
    if (!SIsInCenterCall() || !code) return;
    SPlayer* p = FindPlayer(playerId);
    if (!p) return;
    i32 n = static_cast<i32>(std::strlen(code));
    char line[96];
    std::snprintf(line, sizeof line, "PlayerExc %u len %d crc %08x", playerId, n, SToCrc32(code, n));
    Log(line, 1);
    p->ExcScript(code);
}

void SPlayerSet::ProcessCenterDrawActivityRes(u32 playerId, u32 result) {
    if (!SIsInCenterCall()) return;
    if (SPlayer* p = FindPlayer(playerId)) p->GetGifter().ProcessActivityResult(result);
}

void SPlayerSet::ReqInfo(SPlayer* player, const char* roleName) {
    if (!player || !roleName || !roleName[0]) return;
    u8 buf[kCallRoom];
    i32 head = SW2CRPCPackHeader("CPlayerMgr:Rp", buf, sizeof buf);
    if (head <= 0) return;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (packer.PushVal(player->GetPlayerId()) && packer.PushVal(roleName))
        SSendMsgToCenter(buf, head + packer.GetPackedSize());
}

void SPlayerSet::SendPlayerInfoTo(u32 v, const char* s1, const char* s2, int i1, int i2, int poolIndex) {
    SPlayerClientCall("Rp").Val(s1).Val(s2).Val(static_cast<i32>(i1)).Val(static_cast<i32>(i2)).Val(v).SendToIndex(
        poolIndex);
}

i32 SPlayerSet::GetCommonCDTime(i32 profession, i32) const {
    if (profession < 0 || profession > 4) return 0;
    return SGetPlayerComVar(PCV_PLAYER_COM_CD_SERIES_0 + profession);
}

i32 SPlayerSaveQuota(i32 n, i32 cfg, i32 maxPlayers) {
    // The product wraps in 32 bits rather than overflowing.
    i32 period = static_cast<i32>(static_cast<u32>(cfg) * static_cast<u32>(maxPlayers)) / 2000;
    if (period > 3600) period = 3600;
    if (cfg > period) period = cfg;
    i32 div = period - 4 > 1 ? period - 4 : 1;
    return n / div + 1;
}

SPlayerSet* SGetPlayerSet() { return SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET); }

void SWorldSendPlayerMsg(u32 playerId, i32 idx) {
    SStringRes* res = SGetStringRes();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    SPlayer* p = res && chat ? SGetPlayerSet()->FindPlayer(playerId) : nullptr;
    if (p) chat->SysMsgIdTo(p->GetPoolIndex(), res->PlayerResStringID(idx), static_cast<u32>(idx), 3, 0);
}
