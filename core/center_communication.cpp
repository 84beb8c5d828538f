/*
 * Carries messages between the center and its worlds. Outgoing ones collect in one batch per world
 * and leave when the batch is full or at the end of ProcessWorldMsg. Incoming packets are drained
 * from the rings and split by the reader, which calls OnMessage; the first byte there picks a
 * script call or the module manager. Bind has to precede Init, which creates the messagers and
 * publishes the object in a thread-local pointer. SCallWorld and the free functions find it there,
 * so on other threads they do nothing. World ids start at 1, array indexes and m_curWorld at 0.
 */
#include "core/center_communication.h"

extern "C" {
#include <lua.h>
}

#include "compress/compressor.h"
#include "core/center_module_mgr.h"
#include "core/named_script_call.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "logging/efstat.h"
#include "platform/time.h"
#include "script/bind/bind_runtime.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

namespace {

constexpr u32 kCenterReadLimit = 9;
constexpr i32 kLogCategory = 2;
constexpr i32 kEfStatCompress = 4;
constexpr u32 kCallWorldRoom = 8192;

thread_local SCenterCommunication* t_comm = nullptr;

}  // namespace

// ---- script function ----

int SCenterCommunication::SLAPICallWorldScript(lua_State* L) {
    i32 ok = 0;
    IScriptEnv* env = SScriptStateToEnv(L);
    SCenterCommunication* comm = t_comm;
    i32 top = lua_gettop(L);
    if (env && comm && top >= 2 && lua_isnumber(L, 1) && lua_type(L, 2) == LUA_TSTRING) {
        // A script's -2 becomes 0xFFFFFFFE here, which is SWORLD_ID_ALL.
        u32 worldId = SBindNum{lua_tonumber(L, 1)};
        u8 buf[kCallWorldRoom];
        i32 head = SC2WRPCPackHeader(lua_tostring(L, 2), buf, sizeof buf);
        if (head > 0) {
            // The values go straight behind the header, so both form one message; a header of 30
            // bytes leaves 8162 for them.
            SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
            if (packer.PushCallerStackVal(L, 3, top - 2)) {
                ok = comm->SendMsgToWorld(worldId, buf, head + packer.GetPackedSize()) ? 1 : 0;
            }
        }
    }
    // Reached on every path: bad arguments or a missing communication give the script 0, not an
    // error.
    lua_pushnumber(L, ok);
    return 1;
}

// ---- messager ----

void SC2WMessager::Init(SCenterCommunication* owner, u32 worldId) {
    m_owner = owner;
    m_worldId = worldId;
    m_state = W2C_STATE_NONE;
    m_batch.Clear();
    m_batch.SetLastFlush(SGetMilliSecondes());
}

// Callback of the batch flush; ctx is the messager. Returning 0 tells the flush that the ring
// refused, and the batch is then kept for a later try.
i32 SC2WMessager::SendToRing(void* ctx, const u8* data, u32 len) {
    SC2WMessager* m = static_cast<SC2WMessager*>(ctx);
    IRunnerMgr* runners = m->m_owner->m_runners;
    if (runners && runners->SendMsgTo(m->m_worldId, const_cast<u8*>(data), len)) return 1;
    m->m_owner->m_core->GetLoger().SysDbgLog("Center to World Buffer Overflow!", kLogCategory, 1);
    return 0;
}

i32 SC2WMessager::CacheOneMsgToWorld(const void* msg, u32 len) { return m_batch.CacheOne(msg, len); }

i32 SC2WMessager::CacheMsgToWorld(const void* msg, u32 len) {
    if (CacheOneMsgToWorld(msg, len)) return 1;
    // A message too long for an empty batch gets here too: it forces the waiting messages out
    // early and then fails the second try as well.
    return FlushMsgToWorld() ? CacheOneMsgToWorld(msg, len) : 0;
}

i32 SC2WMessager::SendMsgTo(const void* msg, u32 len) {
    i32 r = CacheMsgToWorld(msg, len);
    if (!r) m_owner->m_core->GetLoger().SysDbgLog("Center to World Buffer SendFailed!", kLogCategory, 1);
    return r;
}

i32 SC2WMessager::FlushMsgToWorld() {
    // Leaves before the timer starts, so that passes with nothing to send do not enter the
    // compression statistics.
    if (m_batch.GetUsed() == 0) return 1;
    SEfStatContributer timer(kEfStatCompress);
    return m_batch.Flush(m_owner->m_core->GetCompressor(), &SendToRing, this, SGetMilliSecondes());
}

// ---- communication ----

SCenterCommunication::SCenterCommunication() : m_reader(kCenterReadLimit, SC2W_CENTER_UNPACK) {}

SCenterCommunication::~SCenterCommunication() { Unit(); }

void SCenterCommunication::Bind(SServerCore* core, SCenterModuleMgr* modules, IRunnerMgr* runners,
                                i32 worldCount) {
    m_core = core;
    m_modules = modules;
    m_runners = runners;
    m_worldCount = worldCount;
}

u32 SCenterCommunication::Init() {
    // The count is checked before it is cast to unsigned below, where a negative one would ask for
    // a huge array.
    if (m_worldCount < 1 || !m_core || !m_runners || !m_core->GetScriptEnv()) return 0;
    static const SScriptReg kCenterCalls[] = {{"SCallWorld", &SLAPICallWorldScript}, {nullptr, nullptr}};
    if (!m_core->GetScriptEnv()->Register(nullptr, kCenterCalls)) return 0;
    m_messagers.reset(new SC2WMessager[static_cast<u32>(m_worldCount)]);
    m_messagerCount = static_cast<u32>(m_worldCount);
    for (u32 i = 0; i < m_messagerCount; ++i) {
        m_messagers[i].Init(this, i + 1);
        // May be null; ProcessWorldMsg then asks the runner manager for the packet on each read.
        m_messagers[i].m_in = m_runners->GetRecvRing(i + 1);
    }
    t_comm = this;
    return 1;
}

void SCenterCommunication::Unit() {
    // Clears the pointer only when it is this object's, so another communication bound to the
    // thread stays. Unit may run twice, as it does when the destructor follows an explicit call.
    if (t_comm == this) t_comm = nullptr;
    m_messagers.reset();
    m_messagerCount = 0;
}

SC2WMessager* SCenterCommunication::GetMessager(u32 worldId) {
    return worldId >= 1 && worldId <= m_messagerCount ? &m_messagers[worldId - 1] : nullptr;
}

i64 SCenterCommunication::SendMsgToWorld(u32 worldId, const void* msg, i32 len) {
    if (len < 0) return 0;
    // The broadcast answers 1 whatever the single sends gave; a world that refused shows only in
    // the log.
    if (worldId == SWORLD_ID_ALL) {
        for (u32 i = 0; i < m_messagerCount; ++i) m_messagers[i].SendMsgTo(msg, static_cast<u32>(len));
        return 1;
    }
    SC2WMessager* m = GetMessager(worldId);
    return m ? m->SendMsgTo(msg, static_cast<u32>(len)) : 0;
}

void SCenterCommunication::ProcessWorldMsg() {
    if (m_runners) {
        // One packet per world and sweep keeps a busy world from holding up the others. With three
        // packets from world 1 and one from world 2 the order is 1, 2, 1, 1, and a fourth sweep
        // finds nothing and ends the loop.
        for (u32 found = 1; found;) {
            found = 0;
            for (u32 i = 0; i < m_messagerCount; ++i) {
                u32 len = 0;
                SRingBuffer* in = m_messagers[i].m_in;
                u8* pak = in ? in->RecvPak(len) : m_runners->RecvMsgFrom(i + 1, len);
                if (!pak) continue;
                found = 1;
                ProcessWorldProtocol(i, pak, len);
            }
        }
    }
    // Comes after the drain so that answers queued by the handlers leave in the same pass. It also
    // retries batches that a full ring refused earlier.
    for (u32 i = 0; i < m_messagerCount; ++i) m_messagers[i].FlushMsgToWorld();
}

void SCenterCommunication::ProcessWorldProtocol(u32 worldIndex, u8* msg, u32 len) {
    // Saved and put back, so a dispatch started from within a handler does not change the world
    // that the outer one reports to the modules.
    u32 saved = m_curWorld;
    m_curWorld = worldIndex;
    m_reader.Dispatch(msg, len, m_core ? m_core->GetCompressor() : nullptr, *this);
    m_curWorld = saved;
}

i32 SCenterCommunication::ProcessRPC(u8* msg, u32 len) {
    return m_core ? SRunNamedScriptCall(m_core->GetScriptEnv(), msg, len, 1, nullptr) : 0;
}

void SCenterCommunication::OnMessage(const u8* msg, u32 len) {
    if (msg[0] == 1) {
        // The packet lies in the ring or the reader's room, both ours to write.
        ProcessRPC(const_cast<u8*>(msg), len);
        return;
    }
    if (m_modules) m_modules->ProcessWorldMsg(m_curWorld + 1, msg, static_cast<i32>(len));
}

void SCenterCommunication::NotifyWorldState(u32 worldId, u32 state) {
    SC2WMessager* m = GetMessager(worldId);
    if (!m) return;
    // Recorded before the modules are told, so a module that asks IsAllWorldStartupReady from its
    // callback finds this world already counted.
    m->SetState(state);
    if (!m_modules) return;
    if (state == W2C_STATE_STARTED) m_modules->OnWorldConnect(worldId);
    else if (state == W2C_STATE_STOPPED) m_modules->OnWorldDisconnect(worldId);
}

i32 SCenterCommunication::AllInState(u32 state) const {
    for (u32 i = 0; i < m_messagerCount; ++i) {
        if (m_messagers[i].GetState() != state) return 0;
    }
    return 1;
}

i32 SCenterCommunication::IsAllWorldStartupReady() const { return AllInState(W2C_STATE_STARTED); }

i32 SCenterCommunication::IsAllWorldShutdownReady() const { return AllInState(W2C_STATE_STOPPED); }

SCenterCommunication* SGetCenterCommunication() { return t_comm; }

i64 SSendMsgToWorld(u32 worldId, const void* msg, i32 len) {
    return t_comm ? t_comm->SendMsgToWorld(worldId, msg, len) : 0;
}

void SNotiWorldState(u32 worldId, i32 state) {
    if (t_comm) t_comm->NotifyWorldState(worldId, static_cast<u32>(state));
}
