#include "script/script_dbg_hooker.h"

#include <time.h>

#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "platform/thread.h"
#include "script/script_dbg_net.h"
#include "script/script_dbg_svr.h"
#include "script/script_helper.h"

namespace {
const char kRegKey[] = "SDbgHooker";
const char kGate[] = "Orvane.Debug.C2SRPCGate";
const int kFullMask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE;
// While there is nothing to stop at, the state is only looked at every so many instructions.
const int kIdleCount = 1000;

// The hook runs at every event of an attached state, so the registry read sits behind a per-thread note of
// the last state's hooker. A state is known by its allocator, which coroutines share; every hook and unhook
// moves the generation on, so a note never outlives its hooker.
std::atomic<u32> g_hookGen{0};
struct SHookNote {
    void* ud = nullptr;
    SScriptDbgHooker* hooker = nullptr;
    u32 gen = ~0u;
};
thread_local SHookNote t_note;

// A clock read cheap enough for every line; it moves every few milliseconds.
u64 CoarseTick() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000000000ull + static_cast<u64>(ts.tv_nsec);
}
}  // namespace

SScriptDbgHooker::SScriptDbgHooker() = default;

SScriptDbgHooker::SScriptDbgHooker(IScriptEnv* env, u32 id, SScriptRemoteDbgSvr* server)
    : m_id(id), m_env(env), m_server(server) {
    Hook();
}

SScriptDbgHooker::~SScriptDbgHooker() { UnHook(); }

void SScriptDbgHooker::Hook() {
    lua_State* L = State();
    if (!L) return;
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegKey);
    g_hookGen.fetch_add(1, std::memory_order_acq_rel);
    SetMask(0);
}

void SScriptDbgHooker::SetMask(u32 lines) {
    m_lines = lines;
    if (lines) lua_sethook(State(), SLAPLineIHook, kFullMask, 0);
    else lua_sethook(State(), SLAPLineIHook, LUA_MASKCOUNT, kIdleCount);
}

void SScriptDbgHooker::UnHook() {
    if (!m_env) return;
    if (lua_State* L = State()) {
        lua_sethook(L, nullptr, 0, 0);
        lua_pushnil(L);
        lua_setfield(L, LUA_REGISTRYINDEX, kRegKey);
        g_hookGen.fetch_add(1, std::memory_order_acq_rel);
    }
    if (IScriptDbgNetConnection* c = m_conn.exchange(nullptr, std::memory_order_acq_rel)) c->Release();
}

void SScriptDbgHooker::SetCurDbgConnection(IScriptDbgNetConnection* connection) {
    m_conn.store(connection, std::memory_order_release);
}

void SScriptDbgHooker::SLAPLineIHook(lua_State* L, lua_Debug* ar) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    u32 gen = g_hookGen.load(std::memory_order_acquire);
    SHookNote& note = t_note;
    if (note.ud != ud || note.gen != gen) {
        lua_getfield(L, LUA_REGISTRYINDEX, kRegKey);
        note.hooker = static_cast<SScriptDbgHooker*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        note.ud = ud;
        note.gen = gen;
    }
    if (note.hooker) note.hooker->HookFunc(ar);
}

void SScriptDbgHooker::HookFunc(lua_Debug* ar) {
    if (!m_env) return;
    if (!CheckConnection()) {
        if (m_lines) SetMask(0);
        return;
    }
    if (!m_lines) {
        // Sparse look: take the client's calls, and watch every line once there is something to stop at.
        ProtocolProcess();
        if (NeedsLines()) {
            m_callDepth = StackDepth();
            SetMask(1);
        }
        return;
    }
    switch (ar->event) {
    case LUA_HOOKCALL: ++m_callDepth; return;
    case LUA_HOOKRET:
    case LUA_HOOKTAILRET: --m_callDepth; return;
    case LUA_HOOKLINE: break;
    default: return;
    }
    // The socket is polled once the coarse clock moved (every few milliseconds): a receive per line would
    // make a watched core's scripts many times slower.
    u64 now = CoarseTick();
    if (now != m_lastPoll) {
        m_lastPoll = now;
        ProtocolProcess();
    }
    if (!NeedsLines()) {
        SetMask(0);
        return;
    }
    CheckBreakPoints(ar);
    if (m_runState == kStopped) StopProc();
}

u32 SScriptDbgHooker::NeedsLines() const { return m_runState != kRunning || !m_breakPoints.empty(); }

i32 SScriptDbgHooker::StackDepth() {
    lua_Debug probe;
    i32 n = 0;
    while (lua_getstack(State(), n, &probe)) ++n;
    return n;
}

u32 SScriptDbgHooker::CheckConnection() {
    IScriptDbgNetConnection* c = m_conn.load(std::memory_order_acquire);
    if (!c) return 0;
    if (c->IsConnecting()) return 1;
    c->Release();
    m_conn.store(nullptr, std::memory_order_release);
    m_breakPoints.clear();
    m_watches.clear();
    m_runState = kRunning;
    if (m_server) m_server->ClearDbgableSessionInfo(m_id);
    return 0;
}

void SScriptDbgHooker::ProtocolProcess() {
    char buf[kSDbgRPCMax];
    for (;;) {
        IScriptDbgNetConnection* c = m_conn.load(std::memory_order_acquire);
        if (!c) return;
        i32 n = c->Recv(buf, sizeof(buf));
        if (n <= 0) return;
        if (static_cast<u8>(buf[0]) != SDBG_MSG_RPC) continue;
        if (!SScriptDbgDeliverRPC(m_env, kGate, static_cast<SScriptDbgHooker*>(this), "SScriptDbgHooker", buf, n))
            c->Drop("RPC name without its terminating zero");
    }
}

void SScriptDbgHooker::CheckBreakPoints(lua_Debug* ar) {
    switch (m_runState) {
    case kStepInto: m_runState = kStopped; return;
    case kStepOver:
        if (m_callDepth <= m_stepDepth) {
            m_runState = kStopped;
            return;
        }
        break;
    case kStepOut:
        if (m_callDepth < m_stepDepth) {
            m_runState = kStopped;
            return;
        }
        break;
    default: break;
    }
    if (m_breakPoints.empty()) return;
    lua_getinfo(State(), "l", ar);
    bool anyFile = false;
    for (const auto& [file, lines] : m_breakPoints)
        if (lines.count(ar->currentline)) anyFile = true;
    if (!anyFile) return;
    lua_getinfo(State(), "S", ar);
    auto it = m_breakPoints.find(std::string_view(ar->short_src));
    if (it != m_breakPoints.end() && it->second.count(ar->currentline)) m_runState = kStopped;
}

void SScriptDbgHooker::StopProc() {
    IScriptPrinter* prev = m_env->ResetCurPrinter(this);
    UpdateStackFrame(0, 0);
    SendBreak();
    SendLocals();
    SendWatches();
    while (CheckConnection()) {
        ProtocolProcess();
        if (m_runState != kStopped) break;
        SThreadYield();
    }
    m_env->ResetCurPrinter(prev);
    UpdateStackFrame(-1, 0);
}

void SScriptDbgHooker::UpdateStackFrame(i32 layer, i32 extra) {
    lua_State* L = State();
    m_curLayer = layer;
    if (layer == -1) {
        m_env->PushVal();
        m_env->SetGlobal("Orvane.Debug.StackFrame");
        return;
    }
    i32 top = lua_gettop(L);
    if (!lua_getstack(L, layer + extra, &m_frame) || !lua_getinfo(L, "f", &m_frame)) {
        lua_settop(L, top);
        return;
    }
    lua_getfenv(L, -1);
    m_env->SetGlobal("Orvane.Debug.FrameEnv");
    lua_settop(L, top);
    m_env->PushVal(SSCRIPTOBJARG{&m_frame, nullptr});
    m_env->SetGlobal("Orvane.Debug.StackFrame");
}

void SScriptDbgHooker::SendBreak() {
    lua_State* L = State();
    std::string text;
    lua_Debug ar;
    char line[32];
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Snl", &ar)) continue;
        if (!ar.source || ar.source[0] != '@' || ar.currentline <= 0) continue;
        std::snprintf(line, sizeof(line), "%d", ar.currentline);
        text += "\n@";
        text += ar.short_src;
        text += "@";
        text += line;
        if (ar.namewhat && ar.namewhat[0]) {
            text += "@In function ";
            text += ar.name ? ar.name : "";
        } else if (ar.what && ar.what[0] == 'm') {
            text += "@In main chunk";
        } else if (ar.what && (ar.what[0] == 'C' || ar.what[0] == 't')) {
            text += "@?";
        } else {
            std::snprintf(line, sizeof(line), "%d", ar.linedefined);
            text += "@In function <";
            text += ar.short_src;
            text += ",";
            text += line;
        }
    }
    SScriptDBGRPCCaller call(m_conn.load(std::memory_order_acquire), "Break");
    call.PushVal(text.c_str());
    call.DoCall();
}

void SScriptDbgHooker::SendExpression(char kind, const char* name, const char* type, const char* text) {
    std::string s = "@";
    s += kind;
    s += "@";
    s += name;
    s += "@";
    s += type;
    s += "@";
    s += text;
    SScriptDBGRPCCaller call(m_conn.load(std::memory_order_acquire), "Expressions");
    call.PushVal(s.c_str());
    call.DoCall();
}

void SScriptDbgHooker::SendLocals() {
    lua_State* L = State();
    for (int n = 1;; ++n) {
        const char* nm = lua_getlocal(L, &m_frame, n);
        if (!nm) return;
        i32 valueIdx = lua_gettop(L);
        if (nm[0] == '(') {
            lua_pop(L, 1);
            continue;
        }
        std::string name = nm, type, text;
        u32 done = 0, ready = 0;
        {
            SScriptCallHelper call(m_env, "Orvane.Debug.DumpExp", 0);
            ready = call.IsReady();
            if (ready) {
                lua_pushvalue(L, valueIdx);
                if (call.DoCall()) {
                    done = 1;
                    m_env->ToVal(call.ResultIdx2StackIdx(0), type);
                    m_env->ToVal(call.ResultIdx2StackIdx(1), text);
                }
            }
        }
        lua_settop(L, valueIdx - 1);
        if (!ready) return;
        if (done) SendExpression('l', name.c_str(), type.c_str(), text.c_str());
    }
}

void SScriptDbgHooker::SendWatch(const std::string& expression) {
    std::string type = "Unkown", text = "Unkown";
    {
        SScriptCallHelper call(m_env, "Orvane.Debug:ExpParseToDumpAtLayer", 0);
        if (call.IsReady()) {
            m_env->PushVal(expression.c_str());
            if (call.DoCall()) {
                m_env->ToVal(call.ResultIdx2StackIdx(0), type);
                m_env->ToVal(call.ResultIdx2StackIdx(1), text);
            }
        }
    }
    SendExpression('w', expression.c_str(), type.c_str(), text.c_str());
}

void SScriptDbgHooker::SendWatches() {
    for (const std::string& w : m_watches) SendWatch(w);
}

void SScriptDbgHooker::AddBreakPoint(const char* file, i32 line) { m_breakPoints[file].insert(line); }

void SScriptDbgHooker::RemoveBreakPoint(const char* file, i32 line) {
    auto it = m_breakPoints.find(std::string_view(file));
    if (it == m_breakPoints.end()) return;
    it->second.erase(line);
    if (it->second.empty()) m_breakPoints.erase(it);
}

void SScriptDbgHooker::AddWatchExpression(const char* expression) {
    if (!m_watches.insert(expression).second) return;
    if (m_runState == kStopped && m_env) SendWatch(expression);
}

void SScriptDbgHooker::RemoveWatchExpression(const char* expression) { m_watches.erase(expression); }

void SScriptDbgHooker::StepInto() {
    if (m_runState == kStopped) m_runState = kStepInto;
}

void SScriptDbgHooker::StepOver() {
    if (m_runState != kStopped) return;
    m_runState = kStepOver;
    m_stepDepth = m_callDepth;
}

void SScriptDbgHooker::StepOut() {
    if (m_runState != kStopped) return;
    m_runState = kStepOut;
    m_stepDepth = m_callDepth;
}

void SScriptDbgHooker::Go() {
    if (m_runState == kStopped) m_runState = kRunning;
}

void SScriptDbgHooker::Pause() {
    if (m_runState == kRunning) m_runState = kStopped;
}

void SScriptDbgHooker::DoString(const char* text) {
    if (m_runState != kStopped || !m_env) return;
    {
        SScriptCallHelper call(m_env, "Orvane.Debug:DoStringAtLayer", 0);
        if (call.IsReady()) {
            m_env->PushVal(text);
            call.DoCall();
        }
    }
    SendLocals();
    SendWatches();
}

void SScriptDbgHooker::ChangeCurStackLayer(i32 layer) {
    if (m_runState != kStopped || !m_env || layer < 0) return;
    lua_Debug probe;
    // Inside this method the bound method itself is the innermost level.
    if (!lua_getstack(State(), layer + 1, &probe)) return;
    UpdateStackFrame(layer, 1);
    SendLocals();
    SendWatches();
}

void SScriptDbgHooker::Print(const char* text) {
    IScriptDbgNetConnection* c = m_conn.load(std::memory_order_acquire);
    if (!c || !text) return;
    SScriptDBGRPCCaller call(c, "PrintMsg");
    call.PushVal(text);
    call.DoCall();
}

u32 SScriptDbgHooker::GetBreakPointCount() const {
    u32 n = 0;
    for (const auto& [file, lines] : m_breakPoints) n += static_cast<u32>(lines.size());
    return n;
}
