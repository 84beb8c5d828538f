// A call of a "TaskEnv" script hook on the calling core: arguments pushed between construction and Call,
// results read after.
#pragma once

#include <lua.hpp>
#include <optional>

#include "core/server_core.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

class STaskHook {
public:
    // The helper lives in the hook itself: hooks run for every visited note, so no allocation per call.
    explicit STaskHook(const char* hook) : m_env(SGetScriptEnv()) {
        if (m_env) m_call.emplace(m_env, SSDataPath("TaskEnv", hook), 1);
    }
    STaskHook(const STaskHook&) = delete;
    STaskHook& operator=(const STaskHook&) = delete;

    u32 Ready() const { return m_call && m_call->IsReady() && m_ok ? 1 : 0; }
    STaskHook& Obj(void* o, const char* type) {
        if (Ready() && !(o ? m_env->PushVal(SSCRIPTOBJARG{o, type}) : m_env->PushVal())) m_ok = 0;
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
    lua_State* L() const { return m_env->GetState(); }
    // 1 when the call ran without a script error.
    u32 Call() {
        m_called = Ready() && m_call->DoCall() ? 1 : 0;
        return m_called;
    }
    // The number of results of a call that ran; 0 otherwise.
    i32 Results() const { return m_called ? m_call->GetResultNum() : 0; }
    // Result n as an integer; 0 in *has when the call failed or that result is not a number.
    i32 Int(i32 n, u32* has = nullptr) const {
        if (has) *has = 0;
        if (!m_called || n >= m_call->GetResultNum()) return 0;
        const i32 idx = m_call->ResultIdx2StackIdx(n);
        if (lua_type(m_env->GetState(), idx) != LUA_TNUMBER) return 0;
        if (has) *has = 1;
        return static_cast<i32>(lua_tointeger(m_env->GetState(), idx));
    }

private:
    IScriptEnv* m_env;
    std::optional<SScriptCallHelper> m_call;
    u32 m_ok = 1;
    u32 m_called = 0;
};
