// The remote script debugger's server: the registry of debuggable script states, and a listener thread that
// admits debugger clients, checks their logins with the account validator, answers their list queries and
// hands a client's connection to the hooker of the state it selects.
//
// The map of states is shared between the server thread and the states' own threads under one recursive
// mutex; a hooker is made before that lock is taken and destroyed after it is let go, on its state's thread.
#pragma once
#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "platform/base.h"
#include "platform/thread.h"

class IScriptEnv;
class IScriptDbgNetConnection;
class IScriptDbgNetServer;
class SScriptDbgHooker;

// Decides whether an account may debug; called on the debug server's thread.
class IScriptRemoteDbgAccountValidator {
public:
    virtual u32 IsAccountValid(const char* account, const char* password) = 0;

protected:
    ~IScriptRemoteDbgAccountValidator() = default;
};

class IScriptRemoteDbgSvr : public IOrvane {
public:
    // Installs the validator (not owned; null for none, which refuses every login). Any thread.
    virtual void SetAccountValidator(IScriptRemoteDbgAccountValidator* validator) = 0;
    // Listens on ip:port (null or "" is 127.0.0.1) on a thread of its own; 1 when running afterwards (also
    // when it already was), 0 when the address cannot be bound. The thread that owns the server.
    virtual u32 Start(const char* ip, u16 port) = 0;
    // Ends the thread and closes the listener; clients already handed to a state stay attached.
    virtual void Stop() = 0;
    virtual u32 IsStarted() = 0;
};

class SScriptRemoteDbgSvr : public SOrvaneImpl<IScriptRemoteDbgSvr> {
public:
    SScriptRemoteDbgSvr();

    void SetAccountValidator(IScriptRemoteDbgAccountValidator* validator) override {
        m_validator.store(validator, std::memory_order_release);
    }
    u32 Start(const char* ip, u16 port) override;
    void Stop() override;
    u32 IsStarted() override { return m_started.load(std::memory_order_acquire); }

    // Registers a script environment, installing a hooker in its state, and returns its new id; never
    // 0xFFFFFFFF. The environment's thread.
    u32 RegisterDbgable(IScriptEnv* env);
    // Removes a state and destroys its hooker (unhooking it and dropping its client); an unknown id changes
    // nothing. The environment's thread.
    void UnRegisterDbgable(u32 id);
    // Marks a state free for the next client; called by its hooker when the client went away.
    void ClearDbgableSessionInfo(u32 id);
    // Number of registered states (for tests and reports). Any thread.
    u32 GetDbgableCount();
    // The port the listener bound (Start with port 0 picks one); 0 while stopped.
    u16 GetPort() const { return m_port.load(std::memory_order_acquire); }

    // Failed logins after which a client is disconnected, and the pause before that happens.
    static constexpr u32 kMaxLoginFails = 3;
    static constexpr u32 kLoginFailCloseMs = 1000;

private:
    ~SScriptRemoteDbgSvr() override;

    struct DbgSession {
        SScriptDbgHooker* hooker = nullptr;
        std::string account;
        std::string name;
    };
    struct DbgLogginSession {
        IScriptDbgNetConnection* conn = nullptr;
        u32 state = 1;  // 1 connected, 2 logged in, 3 handed over
        std::string account;
        u32 fails = 0;
        u32 closeAt = 0;  // TimeHelper reading after which a session with too many failed logins goes
    };
    typedef u32 (SScriptRemoteDbgSvr::*ProtocolHandler)(DbgLogginSession& s, char* payload, i32 length);

    void SvrProc();
    void ClearLogging();
    u32 ProcessLogginSession(DbgLogginSession& s);
    u32 ProcessProtocol(DbgLogginSession& s, char* payload, i32 length);
    u32 ProcessRPC(DbgLogginSession& s, char* payload, i32 length);
    u32 ProcessLoggin(DbgLogginSession& s, char* payload, i32 length);
    u32 ProcessQueryDbgableList(DbgLogginSession& s, char* payload, i32 length);
    u32 ProcessSelectDbgable(DbgLogginSession& s, char* payload, i32 length);
    void SendDbgLogginResult(IScriptDbgNetConnection* conn, u8 code);
    void SendDbgSelectResult(IScriptDbgNetConnection* conn, u8 code);
    void SendDbgableList(IScriptDbgNetConnection* conn);

    static const ProtocolHandler m_ProtocolProcessReg[4];

    std::recursive_mutex m_lock;  // guards m_dbgables
    std::map<u32, DbgSession> m_dbgables;
    std::list<DbgLogginSession> m_sessions;  // the server thread's alone
    SThreadHelper<SScriptRemoteDbgSvr> m_thread;
    std::atomic<u32> m_started{0};
    std::atomic<u32> m_nextId{0};
    std::atomic<u16> m_port{0};
    IScriptDbgNetServer* m_listener = nullptr;
    std::atomic<IScriptRemoteDbgAccountValidator*> m_validator{nullptr};
};

// A new debug server (not started), reference count 1; null when it cannot be made. The argument has no effect.
IScriptRemoteDbgSvr* SCreateScriptRemoteDbgSvr(int unused = 0);
