// The remote script debugger's server: the registry of debuggable script states.
// Only the registration is in place so far; the listener and its protocol come with the debugger itself.
#pragma once
#include <map>
#include <mutex>

#include "platform/base.h"

class IScriptEnv;

// Decides whether an account may debug; called on the debug server's thread.
class IScriptRemoteDbgAccountValidator {
public:
    virtual u32 IsAccountValid(const char* account, const char* password) = 0;

protected:
    ~IScriptRemoteDbgAccountValidator() = default;
};

class IScriptRemoteDbgSvr : public IOrvane {
public:
    // Installs the validator (not owned; null for none).
    virtual void SetAccountValidator(IScriptRemoteDbgAccountValidator* validator) = 0;
    // Starts listening; 1 on success.
    virtual u32 Start(const char* ip, u16 port) = 0;
    virtual void Stop() = 0;
    virtual u32 IsStarted() = 0;
};

class SScriptRemoteDbgSvr : public SOrvaneImpl<IScriptRemoteDbgSvr> {
public:
    void SetAccountValidator(IScriptRemoteDbgAccountValidator* validator) override { m_validator = validator; }
    u32 Start(const char* ip, u16 port) override;
    void Stop() override {}
    u32 IsStarted() override { return 0; }

    // Registers a script environment and returns its new id; never 0xFFFFFFFF. Any thread.
    u32 RegisterDbgable(IScriptEnv* env);
    // Forgets a registered id; an unknown id changes nothing. Any thread.
    void UnRegisterDbgable(u32 id);
    // Number of registered environments (for tests and reports).
    u32 GetDbgableCount();

private:
    std::recursive_mutex m_lock;
    std::map<u32, IScriptEnv*> m_dbgables;
    u32 m_nextId = 0;
    IScriptRemoteDbgAccountValidator* m_validator = nullptr;
};

// A new debug server (not started), reference count 1; null when it cannot be made. The argument has no effect.
IScriptRemoteDbgSvr* SCreateScriptRemoteDbgSvr(int unused = 0);
