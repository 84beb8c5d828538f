/*
 * Carries messages between a world and the center and routes the packets of the world's players.
 * Messages to the center gather in m_batch, which is flushed to runner 0 when full or when
 * ChkCache finds that the clock has moved. Packets from the center go through m_reader, which
 * hands messages back to OnMessage for a script call or the module manager. Client packets pass
 * size checks in ProcessPlayerMsg before reaching the script gate, the echo or the modules. Bind
 * must precede Init, and Init sets the thread-local pointer that the free functions and script
 * functions rely on.
 */
#include "core/world_communication.h"

#include <cstdint>
#include <cstring>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "core/client_call.h"
#include "core/named_script_call.h"
#include "core/protocol_size_cs.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_module_mgr.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

namespace {

constexpr u32 kWorldReadLimit = 16;
constexpr i32 kLogCategory = 2;
constexpr u32 kCallCenterRoom = 10240;
// One id byte and a 32-byte name field; the packed values start right after them.
constexpr int kClientRPCHead = 33;
// No client packet is longer; the client script call copies its values into a room of this size.
constexpr int kClientPakMax = 16384;
const char* const kClientGateScript = "./scripts/c2srpc.lua";

thread_local SWorldCommunication* t_comm = nullptr;
// Depth counters rather than flags: when calls nest, the end of the inner one does not clear the
// mark of the outer one.
thread_local u32 t_centerCall = 0;
thread_local u32 t_clientCall = 0;
SWorldPlayerOps g_PlayerOps;

struct SPlayerHead {
    i32 index;
    u32 playerId;
};

}  // namespace

// ---- script functions ----

int SWorldCommunication::SLAPICallCenterScript(lua_State* L) {
    // Stays 0 through every refused step, so the script gets one numeric result whatever went
    // wrong.
    i32 ok = 0;
    IScriptEnv* env = SScriptStateToEnv(L);
    i32 top = lua_gettop(L);
    if (env && t_comm && top >= 1 && lua_type(L, 1) == LUA_TSTRING) {
        u8 buf[kCallCenterRoom];
        i32 head = SW2CRPCPackHeader(lua_tostring(L, 1), buf, sizeof buf);
        if (head > 0) {
            SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
            // For SCallCenter("f", 7, "x") top is 3, so two values are packed, starting at stack
            // index 2.
            if (packer.PushCallerStackVal(L, 2, top - 1)) {
                ok = t_comm->SendMsgToCenter(buf, static_cast<u32>(head + packer.GetPackedSize())) ? 1 : 0;
            }
        }
    }
    lua_pushnumber(L, ok);
    return 1;
}

int SWorldCommunication::SLAPICallClientScript(lua_State* L) {
    i32 ok = 0;
    IScriptEnv* env = SScriptStateToEnv(L);
    i32 top = lua_gettop(L);
    tolua_Error err;
    if (env && t_comm && top >= 2 && tolua_isusertype(L, 1, "SPlayer", 0, &err) && lua_type(L, 2) == LUA_TSTRING) {
        void* player = tolua_tousertype(L, 1, nullptr);
        SPlayerHead head{};
        if (player) std::memcpy(&head, player, sizeof head);
        // Only a live player of the pool, found again by its own index, is sent to.
        if (player && SGetValidPlayer(head.index) == player) {
            SClientCall call(lua_tostring(L, 2));
            // The player and the name take the first two arguments: with four on the stack, two
            // values are packed from index 3. A call that does not fit is not sent.
            if (call.StackVals(L, 3, top - 2).Fits())
                ok = t_comm->SendMsgToPlayer(head.index, call.Bytes(), call.Size(), 0) ? 1 : 0;
        }
    }
    lua_pushnumber(L, ok);
    return 1;
}

// ---- communication ----

void SSetWorldPlayerOps(const SWorldPlayerOps& ops) { g_PlayerOps = ops; }

void* SPlayerPoolObject(int playerIndex) {
    if (playerIndex < 0 || playerIndex >= g_Players.blocks) return nullptr;
    u8* block = static_cast<u8*>(g_Players.alloc.GetBlock(playerIndex));
    if (!block) return nullptr;
    // Rounds up to the next multiple of 8. An address with remainder 4 moves by 4; with remainder
    // 0 the inner result is 8, which the outer modulo turns into 0.
    return block + ((8 - reinterpret_cast<uintptr_t>(block) % 8) % 8);
}

void* SGetValidPlayer(int playerIndex) {
    void* obj = SPlayerPoolObject(playerIndex);
    // The block must hold the 8-byte head plus the up to 4 bytes that alignment may skip, or the
    // copy below could read past its end.
    if (!obj || g_Players.alloc.GetBlockSize() < static_cast<i32>(sizeof(SPlayerHead) + 4)) return nullptr;
    SPlayerHead head;
    std::memcpy(&head, obj, sizeof head);
    // A slot the player set has let go no longer names itself or has its id cleared.
    return head.index == playerIndex && head.playerId != 0 ? obj : nullptr;
}

u32 SIsInCenterCall() { return t_centerCall > 0 ? 1 : 0; }
u32 SIsInClientCall() { return t_clientCall > 0 ? 1 : 0; }

SWorldCommunication::SWorldCommunication() : m_reader(kWorldReadLimit, SC2W_WORLD_UNPACK) {}

void SWorldCommunication::Bind(SServerCore* core, SWorldModuleMgr* modules, IRunnerMgr* runners, u32 worldId) {
    m_worldId = worldId;
    m_core = core;
    m_modules = modules;
    m_runners = runners;
}

i32 SWorldCommunication::Init() {
    IScriptEnv* env = m_core ? m_core->GetScriptEnv() : nullptr;
    if (!env || !env->DoFile(kClientGateScript)) return 0;
    static const SScriptReg kWorldCalls[] = {
        {"SCallCenter", &SLAPICallCenterScript}, {"SCallClient", &SLAPICallClientScript}, {nullptr, nullptr}};
    if (!env->Register(nullptr, kWorldCalls)) return 0;
    m_batch.Clear();
    m_batch.SetLastFlush(SGetMilliSecondes());
    m_fromCenter = m_runners ? m_runners->GetRecvRing(0) : nullptr;
    // Set last: a failed script or registration returns earlier and leaves the thread's pointer as
    // it was.
    t_comm = this;
    return 1;
}

void SWorldCommunication::Unit() {
    // The pointer is thread-local, so Unit has to run on the thread that ran Init to clear it;
    // another communication's pointer is left alone.
    if (t_comm == this) t_comm = nullptr;
    m_fromCenter = nullptr;
}

// The callback that m_batch.Flush sends through; ctx is the communication passed in
// FlushMsgToCenter.
i32 SWorldCommunication::SendToRing(void* ctx, const u8* data, u32 len) {
    SWorldCommunication* c = static_cast<SWorldCommunication*>(ctx);
    if (c->m_runners && c->m_runners->SendMsgTo(0, const_cast<u8*>(data), len)) return 1;
    c->m_core->GetLoger().SysDbgLog("World to Center Buffer Overflow!", kLogCategory, 1);
    return 0;
}

i32 SWorldCommunication::CacheOneMsgToCenter(const void* msg, u32 len) { return m_batch.CacheOne(msg, len); }

i32 SWorldCommunication::CacheMsgToCenter(const void* msg, u32 len) {
    if (CacheOneMsgToCenter(msg, len)) return 1;
    // A message too large even for an empty batch ends here as 0: the flush has nothing to send
    // and reports 1, and the second try is refused like the first.
    return FlushMsgToCenter() ? CacheOneMsgToCenter(msg, len) : 0;
}

u32 SWorldCommunication::SendMsgToCenter(const void* msg, u32 len) {
    if (!m_core) return 0;
    i32 r = CacheMsgToCenter(msg, len);
    if (!r) m_core->GetLoger().SysDbgLog("World to Center Buffer SendFailed!", kLogCategory, 1);
    return r ? 1 : 0;
}

u32 SWorldCommunication::FlushMsgToCenter() {
    if (!m_core) return 0;
    if (m_batch.GetUsed() == 0) return 1;
    return m_batch.Flush(m_core->GetCompressor(), &SendToRing, this, SGetMilliSecondes()) ? 1 : 0;
}

void SWorldCommunication::ChkCache() {
    // Within the millisecond of the last flush, messages keep gathering and wait for a later pass.
    if (m_batch.GetUsed() != 0 && SGetMilliSecondes() != m_batch.GetLastFlush()) FlushMsgToCenter();
}

void SWorldCommunication::ProcessCenterMsg() {
    u32 len = 0;
    if (m_fromCenter) {
        while (u8* pak = m_fromCenter->RecvPak(len)) ProcessCenterProtocol(pak, len);
    } else if (m_runners) {
        while (u8* pak = m_runners->RecvMsgFrom(0, len)) ProcessCenterProtocol(pak, len);
    }
    // Runs after the drain, so messages that the handlers queued for the center can leave in the
    // same pass.
    ChkCache();
}

void SWorldCommunication::ProcessCenterProtocol(u8* msg, u32 len) {
    // Passing *this makes the communication the sink: the reader reports messages through
    // OnMessage.
    m_reader.Dispatch(msg, len, m_core ? m_core->GetCompressor() : nullptr, *this);
}

i32 SWorldCommunication::ProcessCenterRPC(u8* msg, u32 len) {
    if (!m_core) return 0;
    // Raised just around the call, so that SIsInCenterCall gives 1 to whatever the script reaches.
    ++t_centerCall;
    i32 r = SRunNamedScriptCall(m_core->GetScriptEnv(), msg, len, 1, nullptr);
    --t_centerCall;
    return r;
}

void SWorldCommunication::OnMessage(const u8* msg, u32 len) {
    if (msg[0] == 1) {
        // The packet lies in the ring or the reader's room, both ours to write.
        ProcessCenterRPC(const_cast<u8*>(msg), len);
        return;
    }
    if (m_modules) m_modules->ProcessCenterMsg(msg, static_cast<i32>(len));
}

i64 SWorldCommunication::SendMsgToPlayer(int playerIndex, const u8* msg, int len, u32 flag) {
    void* player = SGetValidPlayer(playerIndex);
    if (!player || !g_PlayerOps.sendToClient) return 0;
    return g_PlayerOps.sendToClient(player, msg, len, flag);
}

i64 SWorldCommunication::ProcessPlayerMsg(int playerIndex, const u8* msg, int len) {
    void* player = SGetValidPlayer(playerIndex);
    if (!player || !msg || len <= 0) return 0;
    u8 id = msg[0];
    // Must come before the size lookup, which uses the id as an index into g_C2SProtoSize.
    if (id > SC2S_MAX_ID) return 0;
    if (g_C2SProtoSize[id] != SC2S_ANY_SIZE && static_cast<u32>(len) != g_C2SProtoSize[id]) return 0;
    // Recording follows the size checks and precedes dispatch, so a packet refused above is not
    // recorded, while one whose script call fails later is.
    if (g_PlayerOps.isNeedRecordProtocol && g_PlayerOps.recordC2SProtocol &&
        g_PlayerOps.isNeedRecordProtocol(player)) {
        g_PlayerOps.recordC2SProtocol(player, msg, len);
    }
    // The script result is passed on, so a failed call counts as a refused packet; a module
    // message gives 1 whatever the module does.
    if (id == 0) return ProcessClientRPC(playerIndex, msg, len);
    if (id == 1) return ProcessPing(playerIndex, msg, len);
    if (m_modules) m_modules->ProcessClientMsg(playerIndex, msg, len);
    return 1;
}

i32 SWorldCommunication::ProcessClientRPC(int playerIndex, const u8* msg, int len) {
    // Accepts lengths from 33 to 16417 (33 + 16384), which keeps the copy into vals below within
    // its room.
    if (!msg || len < kClientRPCHead || len - kClientRPCHead > kClientPakMax) return 0;
    IScriptEnv* env = m_core ? m_core->GetScriptEnv() : nullptr;
    void* player = SGetValidPlayer(playerIndex);
    if (!env || !player) return 0;
    // The name is bytes 1..31 (byte 32 counts as its end); it and the values are copied out of the
    // connection's ring, which is not ours to write.
    char name[kClientRPCHead - 1];
    std::memcpy(name, msg + 1, sizeof name - 1);
    // The copy fills 31 of the 32 bytes; the last is set to zero here, so a name without its own
    // end still stops.
    name[sizeof name - 1] = 0;
    SScriptCallHelper call(env, SSDataPath("C2SGate", name), 0);
    if (!call.IsReady()) return 0;
    // Pushed before the packed values, so the script function receives the player as its first
    // argument.
    if (!env->PushVal(SSCRIPTOBJARG{player, "SPlayer"})) return 0;
    int valLen = len - kClientRPCHead;
    if (valLen > 0) {
        char vals[kClientPakMax];
        std::memcpy(vals, msg + kClientRPCHead, static_cast<size_t>(valLen));
        if (!env->PushVal(SSCRIPTPAKARG{vals, valLen})) return 0;
    }
    ++t_clientCall;
    const bool ok = call.DoCall();
    --t_clientCall;
    return ok ? 1 : 0;
}

i32 SWorldCommunication::ProcessPing(int playerIndex, const u8* msg, int len) {
    // A ping too short to carry its four bytes gets no reply but is still accepted.
    if (!msg || len < 5) return 1;
    u8 reply[5];
    reply[0] = 1;
    std::memcpy(reply + 1, msg + 1, 4);
    SendMsgToPlayer(playerIndex, reply, 5, 0);
    return 1;
}

SWorldCommunication* SGetWorldCommunication() { return t_comm; }

u32 SSendMsgToCenter(const void* msg, int len) {
    // A negative length is refused before the cast, which would turn -1 into 4294967295.
    return t_comm && len >= 0 ? t_comm->SendMsgToCenter(msg, static_cast<u32>(len)) : 0;
}

i64 SSendMsgToPlayer(int playerIndex, const u8* msg, int len, u32 flag) {
    return t_comm ? t_comm->SendMsgToPlayer(playerIndex, msg, len, flag) : 0;
}

i64 SProcessPlayerMsg(int playerIndex, const u8* msg, int len) {
    return t_comm ? t_comm->ProcessPlayerMsg(playerIndex, msg, len) : 0;
}

u32 SCallCenterCB(const char* a, const char* b) {
    if (!t_comm) return 0;
    u8 buf[kCallCenterRoom];
    i32 head = SW2CRPCPackHeader("SWCallBack", buf, sizeof buf);
    if (head <= 0) return 0;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    // The receiver gets the world id first, then the two texts; if one of them does not fit,
    // nothing is sent.
    if (!packer.PushVal(t_comm->GetWorldId()) || !packer.PushVal(a ? a : "") || !packer.PushVal(b ? b : "")) return 0;
    return t_comm->SendMsgToCenter(buf, static_cast<u32>(head + packer.GetPackedSize()));
}
