// A call of a "TaskEnv" script hook on the calling core: arguments pushed between construction and Call,
// results read after.
#pragma once

#include <lua.hpp>

#include "core/server_core.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

// Hooks run for every visited note of every book, so a hook does not look "TaskEnv" and its name up each time:
// the state keeps what each hook name resolved to (a function, or none) until a chunk loads or runs in it
// (IScriptEnv::GetLoadSerial), and a hook TaskEnv does not define is not called at all.
class STaskHook {
public:
    // hook: a literal (the state remembers the hook by its address). Constructs on the calling core's
    // script state; with none, or no such hook, nothing is pushed and Call returns 0.
    explicit STaskHook(const char* hook);
    // Restores the stack top found at construction.
    ~STaskHook();
    STaskHook(const STaskHook&) = delete;
    STaskHook& operator=(const STaskHook&) = delete;

    u32 Ready() const { return m_ready && m_ok ? 1 : 0; }
    // An object as a box of its class (nil for null; a light pointer for an empty class name). type: a
    // literal, as for the hook's name.
    STaskHook& Obj(void* o, const char* type);
    // The value a registry reference holds (one the caller keeps alive) as the next argument.
    STaskHook& Ref(i32 ref) {
        if (Ready()) {
            if (lua_checkstack(m_L, 1)) lua_rawgeti(m_L, LUA_REGISTRYINDEX, ref);
            else m_ok = 0;
        }
        return *this;
    }
    STaskHook& Num(i32 v) {
        if (Ready() && !m_env->PushVal(v)) m_ok = 0;
        return *this;
    }
    STaskHook& Num(u32 v) {
        if (Ready() && !m_env->PushVal(v)) m_ok = 0;
        return *this;
    }
    lua_State* L() const { return m_L; }
    // Keeps what is pushed so far (the hook, its self, leading arguments) for more calls: each Call runs a
    // copy of it with the arguments pushed since, and Again drops those and their results for the next.
    STaskHook& Keep() {
        if (Ready()) m_keepTop = lua_gettop(m_L);
        return Again();
    }
    // The copy is made here, before the call's own arguments, so that Call finds them in place.
    STaskHook& Again() {
        if (!m_keepTop) return *this;
        lua_settop(m_L, m_keepTop);
        m_ready = 1;
        m_ok = lua_checkstack(m_L, m_keepTop - m_funcIdx + 9) ? 1 : 0;
        if (m_ok)
            for (i32 i = m_funcIdx; i <= m_keepTop; ++i) lua_pushvalue(m_L, i);
        m_called = 0;
        return *this;
    }
    // 1 when a chunk has loaded or run in the state since construction: what was resolved may be gone.
    u32 Stale() const { return m_env && m_env->GetLoadSerial() != m_serial ? 1 : 0; }
    // 1 when the call ran without a script error.
    u32 Call();
    // The number of results of a call that ran; 0 otherwise.
    i32 Results() const { return m_called ? m_results : 0; }
    // Result n as an integer; 0 in *has when the call failed or that result is not a number.
    i32 Int(i32 n, u32* has = nullptr) const {
        if (has) *has = 0;
        if (!m_called || n < 0 || n >= m_results) return 0;
        const i32 idx = m_resIdx + n;
        if (lua_type(m_L, idx) != LUA_TNUMBER) return 0;
        if (has) *has = 1;
        return static_cast<i32>(lua_tointeger(m_L, idx));
    }

private:
    IScriptEnv* m_env;
    lua_State* m_L = nullptr;
    i32 m_savedTop = 0;
    void* m_memo = nullptr;  // what the state's hook names and classes resolved to (task_hook.cpp)
    i32 m_funcIdx = 0;
    i32 m_resIdx = 0;
    i32 m_keepTop = 0;  // the top of what Keep kept; 0 when nothing is kept
    i32 m_results = 0;
    u64 m_serial = 0;
    u32 m_ready = 0;
    u32 m_ok = 1;
    u32 m_called = 0;
};
