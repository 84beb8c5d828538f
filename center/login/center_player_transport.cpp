/*
 * Places a player on a world at login and carries him from one world to another while he plays. A
 * move runs through BeginTrans, which marks the player as moving and answers his current world,
 * then ExcTrans, which picks the target world and passes it the index of the player's shared
 * block, then EndTrans, which records the new world and ends the move. A message a world refuses
 * during a move is kept in m_pending, and a 10 ms task sends it again until it is taken or the
 * move no longer stands.
 */
#include "center/login/center_player_transport.h"

#include <cstring>
#include <string>

#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/login_calls.h"
#include "center/map/center_map_modules.h"
#include "core/center_core.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"

namespace {

constexpr i32 kLogCategory = 2;
constexpr u32 kRetryBeginRet = 0, kRetryTrans = 1;

void Log(const char* text, i32 level) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kLogCategory, level);
}

void Put(u8* out, u32 at, const void* v, u32 n) { std::memcpy(out + at, v, n); }

// Copies at most n - 1 bytes of text and zero-pads the field.
void PutText(u8* out, u32 at, const char* text, u32 n) {
    std::memset(out + at, 0, n);
    // At most n - 1 bytes are copied over the zeroed field, so the text always ends in a zero: a
    // 17 byte field takes 16 characters.
    if (text) std::memcpy(out + at, text, strnlen(text, n - 1));
}

SCenterPlayerMgr* Mgr() { return SGetCenterPlayerMgr(); }
SCPlayer* Find(u32 playerId) {
    SCenterPlayerMgr* m = Mgr();
    return m ? m->FindPlayer(playerId) : nullptr;
}

}  // namespace

// Tells whether the shared block at this index still belongs to the player. Both words must match:
// a block reused by another player keeps its index but carries a different id, which gives 0, as
// does an index out of range.
u32 SIsWorldPlayerIndexOf(i32 playerIndex, u32 playerId) {
    if (playerIndex < 0 || playerIndex >= g_Players.blocks) return 0;
    auto* block = static_cast<u32*>(g_Players.alloc.GetBlock(playerIndex));
    if (!block) return 0;
    // The world writes the player's index and id (its first two words) with atomic stores.
    i32 index = static_cast<i32>(__atomic_load_n(block, __ATOMIC_ACQUIRE));
    u32 id = __atomic_load_n(block + 1, __ATOMIC_ACQUIRE);
    return index == playerIndex && id == playerId ? 1 : 0;
}

namespace {
// Set per thread, so the getter returns null on any thread other than the one that ran Init.
thread_local SCenterPlayerTransport* t_trans = nullptr;
}

SCenterPlayerTransport* SGetCenterPlayerTransport() { return t_trans; }

SCenterPlayerTransport::~SCenterPlayerTransport() {
    // Another instance going away must not clear the pointer of the one in use.
    if (t_trans == this) t_trans = nullptr;
}

void SCenterPlayerTransport::Unit() {
    if (t_trans == this) t_trans = nullptr;
    m_pending.clear();
}

u32 SCenterPlayerTransport::Init() {
    if (!SPublishScriptGlobal(this, "SCenterPlayerTransport", "Trans")) {
        Log("SCPlayerTransport Init failed", 3);
        return 0;
    }
    m_pending.clear();
    if (!SRegTimeTask(STTL_10MS, &SCenterPlayerTransport::OnTick, this)) return 0;
    t_trans = this;
    return 1;
}

void SCenterPlayerTransport::OnTick(void* self) { static_cast<SCenterPlayerTransport*>(self)->RetryPending(); }

u32 SCenterPlayerTransport::LoginToWorld(u32 playerId, const SWorldPos& entry) {
    SCPlayer* p = Find(playerId);
    if (!p) return 0;
    // The map manager places the player on the world that runs (or now creates) a channel or instance of
    // his map; without an answer he goes to the world with the fewest players.
    SWorldPos at = entry;
    // An instance id of 0 means none was named; the player's own record is then asked for one he
    // can enter.
    u32 instance = entry.instanceId;
    i32 world = 0;
    if (SCenterMapMgr* maps = SGetCenterMapMgr()) {
        if (instance == 0) instance = p->GetInstance().FindEnterableInstance(entry.mapId);
        world = maps->FindEnterableInsWorld(entry.mapId, instance, &instance);
        // A role saved in an instance that no longer runs is put by his world at the instance's remembered
        // exit, so he goes to a world that runs (or now creates) a channel of that map. An entry position
        // names its own place and is left to the world.
        const bool noPos = entry.x < 0 || entry.y < 0 || entry.z < 0;
        // The exit is looked up only when no world was found and a coordinate is negative. With no
        // world and x = -1 it is asked for; with 100, 50, 0 it stays 0 and the entry is kept.
        const u32 exit = world > 0 || !noPos ? 0 : maps->InstanceExitMapId(entry.mapId);
        if (exit) {
            at.mapId = exit;
            instance = p->GetInstance().FindEnterableInstance(exit);
            world = maps->FindEnterableInsWorld(exit, instance, &instance);
        }
    }
    // Without a world from the map manager, at keeps its own instance id. Mgr() cannot be null
    // here, since Find has just gone through it.
    if (world > 0) at.instanceId = instance;
    else world = static_cast<i32>(Mgr()->FindFreeworld());
    // Leaves before the moving flag is set, so a login that found no world does not mark the
    // player as moving.
    if (world <= 0) return 0;
    p->SetTransing(1);
    return SendPlayerLoginWorld(p, static_cast<u32>(world), at);
}

void SCenterPlayerTransport::BuildPlayerLoginWorld(const SCPlayer* p, const SWorldPos& entry, u8* out) {
    std::memset(out, 0, kPlayerLoginWorldSize);
    out[0] = kWorldTransMsgId;
    out[1] = kWorldTransLogin;
    u32 id = p->GetPlayerId();
    Put(out, SPLW_PLAYER_ID, &id, 4);
    PutText(out, SPLW_UUID, p->GetUUID().Text(), SLUUID::kSize);
    // The connection and the shared data travel as raw addresses, not copies, so the message has
    // meaning only inside this process and both objects must outlive its handling.
    u64 conn = reinterpret_cast<u64>(p->GetConnection());
    u64 shr = reinterpret_cast<u64>(&const_cast<SCPlayer*>(p)->GetShrData());
    Put(out, SPLW_CONNECTION, &conn, 8);
    Put(out, SPLW_SHRDATA, &shr, 8);
    PutText(out, SPLW_ROLE_NAME, p->GetRoleName(), 17);
    PutText(out, SPLW_ACCOUNT, p->GetAccount().account, 32);
    Put(out, SPLW_MAP_TEMPLATE, &entry.mapId, 4);
    Put(out, SPLW_MAP_INSTANCE, &entry.instanceId, 4);
    Put(out, SPLW_X, &entry.x, 4);
    Put(out, SPLW_Y, &entry.y, 4);
    Put(out, SPLW_Z, &entry.z, 4);
}

u32 SCenterPlayerTransport::SendPlayerLoginWorld(SCPlayer* player, u32 worldId, const SWorldPos& entry) {
    u8 msg[kPlayerLoginWorldSize];
    BuildPlayerLoginWorld(player, entry, msg);
    return SSendMsgToWorld(worldId, msg, kPlayerLoginWorldSize) ? 1 : 0;
}

namespace {

// A retry goes straight to the world's batch, which does not log a refusal: a ring that stays full for a
// while would otherwise log every tick.
template <class... A>
i32 QueueCall(u32 worldId, u32 quiet, const char* name, A... args) {
    if (!quiet) return SCallWorldByName(worldId, name, args...);
    SCenterCommunication* comm = SGetCenterCommunication();
    SC2WMessager* m = comm ? comm->GetMessager(worldId) : nullptr;
    u8 buf[256];
    u32 len = m ? SBuildWorldCall(buf, sizeof buf, name, args...) : 0;
    // A world without a messager gives length 0 and so counts as a refusal, which keeps the entry
    // pending.
    return len ? m->CacheMsgToWorld(buf, len) : 0;
}

}  // namespace

i32 SCenterPlayerTransport::SendBeginRet(u32 worldId, u32 playerId, u32 quiet) {
    return QueueCall(worldId, quiet, "Trans:BeginRet", playerId, 1u);
}

i32 SCenterPlayerTransport::SendTrans(u32 worldId, i32 playerIndex, u32 mapInstance, u32 quiet) {
    return QueueCall(worldId, quiet, "Trans:Trans", playerIndex, mapInstance);
}

void SCenterPlayerTransport::BeginTrans(u32 playerId, u32 fromWorld, u32, u32) {
    SCPlayer* p = Find(playerId);
    if (!p) return;
    // RetryPending drops entries of players who are not moving, so the flag has to be set before
    // an answer can be queued.
    p->SetTransing(1);
    if (SendBeginRet(fromWorld, playerId)) return;
    Log((std::string(p->GetRoleName()) + " Trans failed ,transbuffer overflow").c_str(), 4);
    m_pending.push_back({kRetryBeginRet, playerId, fromWorld, 0, 0});
}

// Picks the target in falling order: the map manager's world, the player's present world, a free
// world, and last world 1. mapInstance is also an output. If the manager finds nothing for a
// player on world 3, the result is 3.
u32 SCenterPlayerTransport::ChooseWorld(SCPlayer* p, u32 mapTemplate, u32& mapInstance) {
    if (mapInstance == 0) mapInstance = p->GetInstance().FindEnterableInstance(mapTemplate);
    i32 world = 0;
    if (SCenterMapMgr* maps = SGetCenterMapMgr()) {
        world = maps->FindEnterableInsWorld(mapTemplate, mapInstance, &mapInstance);
    }
    if (world > 0) return static_cast<u32>(world);
    if (p->GetWorldID()) return p->GetWorldID();
    u32 free = Mgr() ? Mgr()->FindFreeworld() : 0;
    return free ? free : 1;
}

void SCenterPlayerTransport::ExcTrans(u32 playerId, i32 playerIndex, u32 mapTemplate, u32 mapInstance) {
    SCPlayer* p = Find(playerId);
    if (!p) return;
    // The message to the target world carries the index without the player id, so the two must be
    // matched here.
    if (!SIsWorldPlayerIndexOf(playerIndex, playerId)) {
        Log((std::string(p->GetRoleName()) + " PlayerTrans refused, player index does not hold the player").c_str(),
            4);
        return;
    }
    u32 world = ChooseWorld(p, mapTemplate, mapInstance);
    if (SendTrans(world, playerIndex, mapInstance)) return;
    Log("PlayerTrans failed , transbuffer overflow!", 4);
    // The chosen world and instance are stored, so a retry repeats this choice instead of making a
    // new one.
    m_pending.push_back({kRetryTrans, playerId, world, playerIndex, mapInstance});
}

void SCenterPlayerTransport::EndTrans(u32 playerId, u32 worldId) {
    SCPlayer* p = Find(playerId);
    if (!p) return;
    // The new world id is in place before the cache is flushed, and the flag is cleared last, once
    // the move is complete.
    p->SetWorldID(worldId);
    p->FlushTransCache();
    p->SetTransing(0);
}

void SCenterPlayerTransport::ReqLogout(u32 playerId, i32 kind) {
    if (SCPlayer* p = Find(playerId)) p->Offline(kind);
}

void SCenterPlayerTransport::RetryPending() {
    if (m_pending.empty()) return;
    std::vector<SPending> again;
    for (const SPending& r : m_pending) {
        SCPlayer* p = Find(r.playerId);
        // Drops the entry when the player is gone, has finished his move or is going offline.
        if (!p || !p->IsTransing() || p->GetOfflineTime()) continue;
        i32 sent = 0;
        if (r.kind == kRetryBeginRet) {
            sent = SendBeginRet(r.worldId, r.playerId, 1);
        } else {
            // The block may have changed hands since the entry was queued, so ownership is tested
            // again on each try.
            if (!SIsWorldPlayerIndexOf(r.playerIndex, r.playerId)) continue;
            sent = SendTrans(r.worldId, r.playerIndex, r.mapInstance, 1);
        }
        if (!sent) again.push_back(r);
    }
    m_pending.swap(again);
}
