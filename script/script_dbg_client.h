// The remote debugger's client. Only the operations that the debug server's calls reach through the bound
// class "SScriptRemoteDbgClient" exist so far; the connection comes with the debugger itself.
#pragma once
#include "platform/base.h"

// What a debugged state tells its client; texts are zero-terminated.
class IScriptDbgS2CRPCProvider {
public:
    virtual void Break(const char* text) = 0;
    virtual void Expressions(const char* text) = 0;

protected:
    ~IScriptDbgS2CRPCProvider() = default;
};

class SScriptRemoteDbgClient : public IScriptDbgS2CRPCProvider {
public:
    virtual ~SScriptRemoteDbgClient() = default;
    void Break(const char*) override {}
    void Expressions(const char*) override {}
    virtual void PrintMsg(const char*) {}
};
