// One core's script state: Lua 5.1 with the engine's allocator, the restricted libraries, the "Orvane" table,
// an error function with stack traces, file loading through the pak file handle and the loaded history.
// An environment belongs to one core and is used only on that core's runner thread; only the reference
// count is atomic.
#pragma once
#include <set>
#include <string>

#include "platform/base.h"

struct lua_State;
struct SSDataPath;
class SScriptAlloc;
class IScriptRemoteDbgSvr;

typedef int (*SScriptNativeFn)(lua_State*);

// Receives printed text piece by piece (no newline added).
class IScriptPrinter {
public:
    virtual void Print(const char* text) = 0;

protected:
    ~IScriptPrinter() = default;
};

// May refuse files before DoFile runs them: 1 lets the file run.
class IScriptFileter {
public:
    virtual u32 IsFileAllowed(const char* file) = 0;

protected:
    ~IScriptFileter() = default;
};

// Supplies a script file's bytes instead of the pak file handle; the buffer stays the loader's.
class IScriptLoader {
public:
    virtual u32 ReadScript(const char* file, const char*& buffer, u32& length) = 0;

protected:
    ~IScriptLoader() = default;
};

// An object pushed as a bound object of its class (tolua++ user type), or as a light pointer when the class
// name is null or empty.
struct SSCRIPTOBJARG {
    void* obj;
    const char* className;
};

// A writable buffer of packed script values and its length; unpacking writes a zero after every string.
struct SSCRIPTPAKARG {
    char* buffer;
    i32 length;
};

// One function put into a table by Register; the list ends with a null function.
struct SScriptReg {
    const char* name;
    SScriptNativeFn func;
};

class IScriptEnv : public IOrvane {
public:
    // The name; "" when not created.
    virtual const char* GetName() = 0;
    // 0 for a null name.
    virtual u32 SetName(const char* name) = 0;
    // The Lua state, or null when not created.
    virtual lua_State* GetState() = 0;
    // When not empty, script files are opened in this pak only.
    virtual u32 SetPakName(const char* pakName) = 0;
    virtual u32 SetFilter(IScriptFileter* filter) = 0;
    // Runs a script file; 1 on success. Errors go to the printer, never raised.
    virtual u32 DoFile(const char* file) = 0;
    // 1 when the file ran successfully through DoFile before (name taken exactly as written).
    virtual u32 IsLoaded(const char* file) = 0;
    virtual void ClearLoadedHistry() = 0;
    // Compiles and runs a text; 1 on success. Precompiled chunks are refused here.
    virtual u32 DoString(const char* text) = 0;
    // Installs a printer (null: standard output); returns the one it replaces.
    virtual IScriptPrinter* ResetCurPrinter(IScriptPrinter* printer) = 0;
    virtual void Print(const char* text) = 0;
    // Turns the global-variable lock off (nonzero) or on (0); the call's success.
    virtual u32 EnableGlobalDataModify(u32 enable) = 0;
    // Bytes the state's allocator holds.
    virtual u32 GetCurMemUsed() = 0;
    // Puts each function, as a closure over this environment, into the global table of that name (made
    // when missing; null or "" means _G). Not a protected call.
    virtual u32 Register(const char* tableName, const SScriptReg* funcs) = 0;
    // Registers with a debug server, or leaves the current one (null).
    virtual u32 EnableDebug(IScriptRemoteDbgSvr* server) = 0;
    virtual u32 IsDebugEnabled() = 0;

    // Stack operations: not protected calls; use them where no script error can arise.
    virtual u32 SetTopIdx(i32 idx) = 0;
    virtual i32 GetTopIdx() = 0;
    virtual u32 Pop(i32 n) = 0;
    virtual u32 CheckStack(i32 n) = 0;
    virtual u32 PushVal(i32 v) = 0;
    virtual u32 PushVal(u32 v) = 0;
    virtual u32 PushVal(float v) = 0;
    virtual u32 PushVal(const char* text) = 0;
    virtual u32 PushVal() = 0;
    virtual u32 PushVal(const SSCRIPTOBJARG& obj) = 0;
    // Unpacks every packed value of the buffer onto the stack; 0 for a null buffer or a bad value (values
    // pushed before it stay).
    virtual u32 PushVal(const SSCRIPTPAKARG& pak) = 0;
    virtual u32 PushTable() = 0;
    virtual u32 PushCopy(i32 idx) = 0;
    virtual u32 GetTableField(i32 tableIdx) = 0;
    virtual u32 SetTableField(i32 tableIdx) = 0;
    virtual u32 NextTableFiled(i32 tableIdx) = 0;
    virtual u32 ToVal(i32 idx, i32& out) = 0;
    virtual u32 ToVal(i32 idx, u32& out) = 0;
    virtual u32 ToVal(i32 idx, float& out) = 0;
    // The state's own text, valid while the value stays on the stack.
    virtual u32 ToVal(i32 idx, const char*& out) = 0;
    virtual u32 ToVal(i32 idx, std::string& out) = 0;
    virtual u32 ToVal(i32 idx, void*& out) = 0;
    // Walks a path of names separated by "." or ":", pushing one value per name looked up (also on failure;
    // the caller restores the top). methodFlag (may be null) tells whether the last separator was ":".
    // With writable set the path's separators are overwritten for a moment.
    virtual u32 GetGlobal(const char* path, u32 writable, u32* methodFlag) = 0;
    // Stores the top value under the path and consumes it; 1 or 0.
    virtual u32 SetGlobal(const char* path) = 0;
    virtual u32 GetGlobal(const SSDataPath& path) = 0;
    virtual u32 SetGlobal(const SSDataPath& path) = 0;
    virtual u32 GetErrFunc() = 0;
    // Protected call of the function below the arguments; the error text goes to the printer and stays on
    // the stack on failure.
    virtual u32 SafeCall(i32 nargs, i32 nresults, i32 errFuncIdx) = 0;
    virtual u32 ResetLoader(IScriptLoader* loader) = 0;
    // A number that changes whenever this state loads or runs a chunk (DoFile, DoString, Orvane.Loadfile and
    // Orvane.Dofile) and that no other state ever had: what a caller resolved from the scripts' definitions
    // stays good while it is unchanged. 0 when not created.
    virtual u64 GetLoadSerial() = 0;
};

// A created environment with its own allocator, or null (also for a null name). The flag is not used.
// The caller owns the one reference.
IScriptEnv* SCreateScriptEnv(const char* name, u32 flag);

// The environment of the native function now running (its one upvalue); valid only inside such a function.
IScriptEnv* SScriptStateToEnv(lua_State* L);
