// The debugger inside one debuggable script state. While there is nothing to stop at (no client, or a client
// with no breakpoint and the state running) it looks at the state only every thousand instructions; otherwise
// it hooks every call, return and line, takes the client's calls, stops at breakpoints, steps and pauses, and
// while stopped reports the stack, the current layer's locals and the watches until told to run on.
//
// Everything runs on the state's own thread except SetCurDbgConnection, which the server thread calls under
// the server's map lock: the hand-over is one atomic pointer store picked up at the next hook event.
#pragma once
#include <atomic>
#include <map>
#include <set>
#include <string>

extern "C" {
#include <lua.h>
}

#include "platform/base.h"
#include "script/scriptenv.h"

class IScriptDbgNetConnection;
class SScriptRemoteDbgSvr;

// What a debugger client may ask of a state; texts are zero-terminated.
class IScriptDbgC2SRPCProvider {
public:
    virtual void AddBreakPoint(const char* file, i32 line) = 0;
    virtual void RemoveBreakPoint(const char* file, i32 line) = 0;
    virtual void AddWatchExpression(const char* expression) = 0;
    virtual void RemoveWatchExpression(const char* expression) = 0;
    virtual void StepInto() = 0;
    virtual void StepOver() = 0;
    virtual void StepOut() = 0;
    virtual void Go() = 0;
    virtual void Pause() = 0;
    virtual void DoString(const char* text) = 0;
    virtual void ChangeCurStackLayer(i32 layer) = 0;

protected:
    ~IScriptDbgC2SRPCProvider() = default;
};

class SScriptDbgHooker : public IScriptDbgC2SRPCProvider, public IScriptPrinter {
public:
    enum : u32 { kRunning = 0, kStepInto = 1, kStepOver = 2, kStepOut = 3, kStopped = 4 };

    // A hooker bound to no state: nothing is hooked and every operation only keeps its lists.
    SScriptDbgHooker();
    // Hooks env's state at once; id and server are the registration's. Neither is owned.
    SScriptDbgHooker(IScriptEnv* env, u32 id, SScriptRemoteDbgSvr* server);
    // Unhooks and drops the client's connection, if any. The state's thread.
    virtual ~SScriptDbgHooker();
    SScriptDbgHooker(const SScriptDbgHooker&) = delete;
    SScriptDbgHooker& operator=(const SScriptDbgHooker&) = delete;

    void Hook();
    void UnHook();
    // Gives the hooker a selected client's connection (owned from now on). The server thread, under its lock.
    void SetCurDbgConnection(IScriptDbgNetConnection* connection);
    // The hook given to the engine: finds the state's hooker in the registry and runs it.
    static void SLAPLineIHook(lua_State* L, lua_Debug* ar);

    void AddBreakPoint(const char* file, i32 line) override;
    void RemoveBreakPoint(const char* file, i32 line) override;
    void AddWatchExpression(const char* expression) override;
    void RemoveWatchExpression(const char* expression) override;
    void StepInto() override;
    void StepOver() override;
    void StepOut() override;
    void Go() override;
    void Pause() override;
    void DoString(const char* text) override;
    void ChangeCurStackLayer(i32 layer) override;
    // Sends printed text to the client as PrintMsg; nothing without a client.
    void Print(const char* text) override;

    u32 GetRunState() const { return m_runState; }
    u32 GetBreakPointCount() const;
    u32 GetWatchCount() const { return static_cast<u32>(m_watches.size()); }

private:
    void HookFunc(lua_Debug* ar);
    // Every call, return and line (lines 1), or only a sparse instruction count (0).
    void SetMask(u32 lines);
    // Lines matter while stepping, paused or stopped, or with a breakpoint set.
    u32 NeedsLines() const;
    i32 StackDepth();
    u32 CheckConnection();
    void ProtocolProcess();
    void CheckBreakPoints(lua_Debug* ar);
    void StopProc();
    void UpdateStackFrame(i32 layer, i32 extra);
    void SendBreak();
    void SendLocals();
    void SendWatch(const std::string& expression);
    void SendWatches();
    void SendExpression(char kind, const char* name, const char* type, const char* text);
    lua_State* State() const { return m_env ? m_env->GetState() : nullptr; }

    u32 m_id = 0;
    std::map<std::string, std::set<i32>, std::less<>> m_breakPoints;
    std::set<std::string> m_watches;
    u32 m_runState = kRunning;
    u32 m_lines = 0;  // the full hook is installed
    u64 m_lastPoll = 0;  // coarse clock reading of the last receive poll at a line
    i32 m_callDepth = 0;
    i32 m_stepDepth = 0;
    i32 m_curLayer = 0;
    lua_Debug m_frame{};
    IScriptEnv* m_env = nullptr;
    SScriptRemoteDbgSvr* m_server = nullptr;
    std::atomic<IScriptDbgNetConnection*> m_conn{nullptr};
};
