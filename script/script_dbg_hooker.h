// The debugger inside one debuggable script state. Only the operations that scripts reach through the
// bound class "SScriptDbgHooker" exist so far; stepping and breaking come with the debugger itself.
#pragma once
#include "platform/base.h"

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

class SScriptDbgHooker : public IScriptDbgC2SRPCProvider {
public:
    virtual ~SScriptDbgHooker() = default;
    void AddBreakPoint(const char*, i32) override {}
    void RemoveBreakPoint(const char*, i32) override {}
    void AddWatchExpression(const char*) override {}
    void RemoveWatchExpression(const char*) override {}
    void StepInto() override {}
    void StepOver() override {}
    void StepOut() override {}
    void Go() override {}
    void Pause() override {}
    void DoString(const char*) override {}
    void ChangeCurStackLayer(i32) override {}
};
