// The logic-module interfaces that every module of a core implements. Init, StartupLoop and ShutdownLoop
// return 1 when done; StartupLoop and ShutdownLoop are polled once per pass until they do. Every operation
// runs on the runner of the module's core.
#pragma once
#include "platform/base.h"

class IProcResult;

class ILogicModule {
public:
    virtual ~ILogicModule() = default;
    virtual u32 Init() { return 1; }
    virtual void Unit() {}
};

class ISvrLogicModule : public ILogicModule {
public:
    virtual u32 StartupLoop() { return 1; }
    virtual void NotifyShutdown() {}
    virtual u32 ShutdownLoop() { return 1; }
    // A result of one of the module's stored-procedure calls; valid only during the call.
    virtual void ProcessDbRet(IProcResult*) {}
};

class IWorldLogicModule : public ISvrLogicModule {
public:
    // One client message of the player at playerIndex (its pool index); msg[0] is one of the module's ids.
    virtual void ProcessClientMsg(int, const u8*, int) {}
    // One center message whose first byte is the module's center id.
    virtual void ProcessCenterMsg(const u8*, int) {}
};

class ICenterLogicModule : public ISvrLogicModule {
public:
    // One message of world worldId whose first byte is the module's world-message id.
    virtual void ProcessWorldMsg(u32, const u8*, int) {}
    // World worldId reported itself started (state 1) / stopped (state 2).
    virtual void OnWorldConnect(u32) {}
    virtual void OnWorldDisconnect(u32) {}
};

// The id value that registers nothing.
constexpr u32 SMODULE_NO_ID = 0xFFFFFFFFu;

// Publishes obj under the script global name in the calling core's script state, as a bound object of class
// cls; what a module's Init does before the core locks the globals. 1 on success; 0 off a core, without a
// state, or for a null name.
u32 SPublishScriptGlobal(void* obj, const char* cls, const char* name);
