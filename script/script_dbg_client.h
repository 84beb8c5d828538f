// The remote debugger's client end, for a debugger front end: connects to a debug server, logs in, lists
// and selects a debuggable state, sends the front end's commands to that state's hooker and passes its
// reports to the front end's shell. One thread, the front end's, uses a client; only the reference count is
// atomic.
#pragma once
#include <atomic>

#include "platform/base.h"
#include "script/script_dbg_net.h"

class IScriptEnv;
class IScriptRemoteDbgShell;
class IScriptRemoteDbgClient;
IScriptRemoteDbgClient* SCreateScriptDbgClient(IScriptRemoteDbgShell* shell);

// What a debugged state tells its client; texts are zero-terminated.
class IScriptDbgS2CRPCProvider {
public:
    virtual void Break(const char* text) = 0;
    virtual void Expressions(const char* text) = 0;

protected:
    ~IScriptDbgS2CRPCProvider() = default;
};

// Implemented by the front end. Texts and records passed are valid only during the call; every call comes
// on the front end's thread from inside Dispatch, Start or Stop.
class IScriptRemoteDbgShell {
public:
    // 0 accepted, 2 refused, 1 when Start could not connect.
    virtual void OnLogginResult(i32 code) = 0;
    // A received list of at least one entry.
    virtual void OnDbgableList(i32 count, const DbgableInfo* entries) = 0;
    // 0 selected, 2 no such state, 3 held by another account.
    virtual void OnSelectResult(i32 code) = 0;
    virtual void OnBreak(const char* text) = 0;
    virtual void OnExpressions(const char* text) = 0;
    virtual void OnStop() = 0;
    virtual void OnPrintMsg(const char* text) = 0;

protected:
    ~IScriptRemoteDbgShell() = default;
};

class IScriptRemoteDbgClient : public IOrvane {
public:
    // Takes every complete message from the server and acts on it; never waits.
    virtual void Dispatch() = 0;
    // Stops first when not stopped, connects (waiting for the connection) and sends the login; a failed
    // connection is reported as login code 1.
    virtual void Start(const char* ip, i32 port, const char* account, const char* password) = 0;
    // With a connection: drops it, stops and calls OnStop; otherwise nothing.
    virtual void Stop() = 0;
    // Logged in only; otherwise nothing is sent.
    virtual void SelectDbgTarget(u32 id) = 0;
    virtual void QeuryDbgableList() = 0;
    // Each sends the command to the selected state's hooker; 1 with a connection, 0 without.
    virtual u32 AddBreakPoint(const char* file, i32 line) = 0;
    virtual u32 RemoveBreakPoint(const char* file, i32 line) = 0;
    virtual u32 AddWatchExpression(const char* expression) = 0;
    virtual u32 RemoveWatchExpression(const char* expression) = 0;
    virtual u32 ChangeCurStackLayer(i32 layer) = 0;
    virtual u32 StepInto() = 0;
    virtual u32 StepOver() = 0;
    virtual u32 StepOut() = 0;
    virtual u32 Go() = 0;
    virtual u32 Pause() = 0;
    virtual u32 DoString(const char* text) = 0;
};

class SScriptRemoteDbgClient : public IScriptRemoteDbgClient, public IScriptDbgS2CRPCProvider {
public:
    enum : u32 { kConnected = 0, kLoggedIn = 1, kDebugging = 2, kStopped = 3 };

    explicit SScriptRemoteDbgClient(IScriptRemoteDbgShell* shell = nullptr);

    i32 AddRef() override { return m_ref.fetch_add(1) + 1; }
    i32 Release() override;
    i32 GetRef() override { return m_ref.load(); }

    void Dispatch() override;
    void Start(const char* ip, i32 port, const char* account, const char* password) override;
    void Stop() override;
    void SelectDbgTarget(u32 id) override;
    void QeuryDbgableList() override;
    u32 AddBreakPoint(const char* file, i32 line) override;
    u32 RemoveBreakPoint(const char* file, i32 line) override;
    u32 AddWatchExpression(const char* expression) override;
    u32 RemoveWatchExpression(const char* expression) override;
    u32 ChangeCurStackLayer(i32 layer) override;
    u32 StepInto() override;
    u32 StepOver() override;
    u32 StepOut() override;
    u32 Go() override;
    u32 Pause() override;
    u32 DoString(const char* text) override;

    // Targets of the hooker's calls; they reach the shell only while debugging a selected state.
    void Break(const char* text) override;
    void Expressions(const char* text) override;
    virtual void PrintMsg(const char* text);

    u32 GetState() const { return m_state; }

protected:
    virtual ~SScriptRemoteDbgClient();

private:
    friend IScriptRemoteDbgClient* SCreateScriptDbgClient(IScriptRemoteDbgShell* shell);
    typedef void (SScriptRemoteDbgClient::*ProtocolHandler)(char* payload, i32 length);
    void ProcessRPC(char* payload, i32 length);
    void ProcessLogginResult(char* payload, i32 length);
    void ProcessDbgableList(char* payload, i32 length);
    void ProcessSelectResult(char* payload, i32 length);
    void SendAccountInfo(const char* account, const char* password);
    u32 SendNoArgs(const char* name);
    u32 SendText(const char* name, const char* text);

    static const ProtocolHandler m_ProtocolProcessReg[4];

    IScriptRemoteDbgShell* m_shell;
    IScriptDbgNetConnection* m_conn = nullptr;
    IScriptEnv* m_env = nullptr;
    u32 m_state = kStopped;
    std::atomic<i32> m_ref{1};
};

// A new stopped client with its script environment, reference count 1; null when it cannot be made. The
// shell is not owned and may be null (results are then dropped).
IScriptRemoteDbgClient* SCreateScriptDbgClient(IScriptRemoteDbgShell* shell);
