// Calls of script functions by name, data path or stack index, and the packed form of script values that
// travels between cores, servers, clients and the debugger. Everything here runs on the environment's thread.
#pragma once
#include "platform/base.h"

class IScriptEnv;
struct lua_State;

// Up to four names: a global, then each name looked up in the value found before it. The names are not
// copied and must outlive the path.
struct SSDataPath {
    explicit SSDataPath(const char* a, const char* b = nullptr, const char* c = nullptr, const char* d = nullptr)
        : names{a, b, c, d} {}
    const char* names[4];
};

// One script call: construct for a function, push arguments through the environment, DoCall, read results.
// The destructor restores the stack top saved at construction.
class SScriptCallHelper {
public:
    // By dotted name; a last separator ":" passes the table the function was found in as self.
    // writable: the name's characters may be overwritten for a moment (it lies in a writable buffer).
    SScriptCallHelper(IScriptEnv* env, const char* name, u32 writable);
    // By data path; with selfFlag the value in which the last name was found is passed as self.
    SScriptCallHelper(IScriptEnv* env, const SSDataPath& path, u32 selfFlag);
    // By stack index (a copy of that value is called).
    SScriptCallHelper(IScriptEnv* env, i32 stackIdx, u32 selfFlag);
    ~SScriptCallHelper();
    SScriptCallHelper(const SScriptCallHelper&) = delete;
    SScriptCallHelper& operator=(const SScriptCallHelper&) = delete;

    u32 IsReady() const { return m_ready; }
    // Calls with every value above the function as arguments; 0 when not ready or on a script error
    // (the error text went to the environment's printer).
    u32 DoCall();
    i32 GetResultNum() const { return m_resultNum; }
    // Stack index of result n (0 for the first); 0 when n is out of range.
    i32 ResultIdx2StackIdx(i32 n) const;

private:
    void Found(u32 pushSelf);

    IScriptEnv* m_env;
    lua_State* m_L = nullptr;  // the environment's state, kept for the helper's own stack bookkeeping
    i32 m_savedTop = 0;
    i32 m_funcIdx = 0;
    u32 m_ready = 0;
    i32 m_resultNum = 0;
};

// Writes packed values into a caller's buffer (never owned). A refused value changes nothing.
class SScriptValPacker {
public:
    SScriptValPacker() = default;
    SScriptValPacker(void* buffer, i32 capacity) : m_buf(static_cast<u8*>(buffer)), m_cap(capacity) {}

    // 0 when a buffer is already attached.
    u32 Create(void* buffer, i32 capacity);
    i32 GetPackedSize() const { return m_size; }

    u32 PushVal(i32 v);
    u32 PushVal(u32 v);
    u32 PushVal(float v);
    // Packs the bytes up to the text's first zero; 0 when it does not fit or is longer than 65535 bytes.
    u32 PushVal(const char* text);
    u32 PushVal();
    u32 BeginPushTable();
    u32 EndPushTable();
    // Packs count stack values from first (first <= 0: a run ending at the top). 0 on a value without packed
    // form, no room, or a run reaching outside the stack; what was packed before stays counted. The stack is
    // left as it was.
    u32 PushStackVal(IScriptEnv* env, i32 first, i32 count);
    // The same over the stack of the thread that called a C function: a coroutine has a stack of its own, and
    // its arguments are not on the environment's.
    u32 PushCallerStackVal(lua_State* L, i32 first, i32 count);

    // Deepest table nesting that is packed or unpacked; deeper input is an invalid value.
    static const i32 kMaxTableDepth = 32;

private:
    i32 Free() const { return m_cap - m_size; }
    u32 PushNumber(lua_State* L, i32 idx);
    u32 PushStackOne(lua_State* L, i32 idx, i32 depth);

    u8* m_buf = nullptr;
    i32 m_cap = 0;
    i32 m_size = 0;
};

// Unpacks a packed buffer onto the state, one stack value per packed value; writes a zero after each string.
// 1 when every value was pushed (or the length is below 1), 0 on a bad value (values before it stay).
u32 SScriptUnpackVals(lua_State* L, char* buffer, i32 length);
