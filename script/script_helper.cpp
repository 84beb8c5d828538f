/*
 * Runs script functions on a stack that is put back afterwards, and turns stack values into tagged
 * bytes and back. A call helper saves the stack top, pushes the error function and the function it
 * looks up, counts whatever the caller pushes above as arguments, and leaves the results where the
 * function stood until its destructor cuts the stack. The packer writes a tag byte per value and
 * recurses into tables; the unpacker reads the same tags and rebuilds the values, so a change to
 * the layout must be made in both.
 */
#include "script/script_helper.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "script/scriptenv.h"

// ---- calls ---------------------------------------------------------------------------------------------

SScriptCallHelper::SScriptCallHelper(IScriptEnv* env, const char* name, u32 writable) : m_env(env) {
    if (!m_env || !(m_L = m_env->GetState())) {
        m_env = nullptr;
        return;
    }
    m_savedTop = lua_gettop(m_L);
    // The error function sits at m_savedTop + 1, the index DoCall hands to SafeCall, so it must be
    // pushed before the lookup puts anything on the stack.
    m_env->GetErrFunc();
    u32 method = 0;
    if (name && m_env->GetGlobal(name, writable, &method)) Found(method);
}

SScriptCallHelper::SScriptCallHelper(IScriptEnv* env, const SSDataPath& path, u32 selfFlag) : m_env(env) {
    if (!m_env || !(m_L = m_env->GetState())) {
        m_env = nullptr;
        return;
    }
    m_savedTop = lua_gettop(m_L);
    m_env->GetErrFunc();
    // Self is the value the last name was found in, so a path of one name has none.
    if (m_env->GetGlobal(path)) Found(selfFlag && path.names[1] ? 1 : 0);
}

SScriptCallHelper::SScriptCallHelper(IScriptEnv* env, i32 stackIdx, u32 /*selfFlag*/) : m_env(env) {
    if (!m_env || !(m_L = m_env->GetState())) {
        m_env = nullptr;
        return;
    }
    m_savedTop = lua_gettop(m_L);
    // A relative index is made absolute before the error function is pushed, which would shift it:
    // with a top of 5, -1 becomes 5. The range test against the saved top then keeps the error
    // function itself from being picked.
    if (stackIdx < 0) stackIdx = m_savedTop + stackIdx + 1;
    m_env->GetErrFunc();
    if (stackIdx < 1 || stackIdx > m_savedTop) return;
    lua_pushvalue(m_L, stackIdx);
    if (lua_isnil(m_L, -1)) return;
    m_funcIdx = lua_gettop(m_L);
    m_ready = 1;
}

// The function is on top and the value it was found in just below it.
void SScriptCallHelper::Found(u32 pushSelf) {
    if (pushSelf && !lua_checkstack(m_L, 1)) return;
    m_funcIdx = lua_gettop(m_L);
    m_ready = 1;
    if (pushSelf) lua_pushvalue(m_L, m_funcIdx - 1);
}

SScriptCallHelper::~SScriptCallHelper() {
    if (m_env) lua_settop(m_L, m_savedTop);
}

u32 SScriptCallHelper::DoCall() {
    if (!m_ready) return 0;
    // Clearing the flag lets a helper make only one call, since the function and its arguments are
    // consumed by it.
    m_ready = 0;
    // Self, when pushed, counts as the first argument. With a saved top of 3 the error function is
    // 4, the owning table 5, the function 6, self 7 and one argument 8, so nargs is 2; two results
    // then land at 6 and 7 and are counted as 7 - 6 + 1.
    i32 nargs = lua_gettop(m_L) - m_funcIdx;
    if (!m_env->SafeCall(nargs, -1, m_savedTop + 1)) {
        m_resultNum = 0;
        return 0;
    }
    m_resultNum = lua_gettop(m_L) - m_funcIdx + 1;
    return 1;
}

i32 SScriptCallHelper::ResultIdx2StackIdx(i32 n) const {
    if (n < 0 || n >= m_resultNum) return 0;
    return m_funcIdx + n;
}

// ---- packing -------------------------------------------------------------------------------------------

namespace {
// Numbers are a tag and four bytes in the machine's byte order; a string is a tag, a two-byte
// length, its text and a zero. The nil tag also closes a table.
const u8 kTagInt = 'i', kTagUint = 'u', kTagFloat = 'f', kTagStr = 's', kTagNil = 'n', kTagTable = 't';
}  // namespace

u32 SScriptValPacker::Create(void* buffer, i32 capacity) {
    if (m_buf) return 0;
    m_buf = static_cast<u8*>(buffer);
    m_cap = capacity;
    m_size = 0;
    return 1;
}

u32 SScriptValPacker::PushVal(i32 v) {
    if (!m_buf || Free() < 5) return 0;
    m_buf[m_size] = kTagInt;
    u32 u = static_cast<u32>(v);
    std::memcpy(m_buf + m_size + 1, &u, 4);
    m_size += 5;
    return 1;
}

u32 SScriptValPacker::PushVal(u32 v) {
    if (!m_buf || Free() < 5) return 0;
    m_buf[m_size] = kTagUint;
    std::memcpy(m_buf + m_size + 1, &v, 4);
    m_size += 5;
    return 1;
}

u32 SScriptValPacker::PushVal(float v) {
    if (!m_buf || Free() < 5) return 0;
    m_buf[m_size] = kTagFloat;
    std::memcpy(m_buf + m_size + 1, &v, 4);
    m_size += 5;
    return 1;
}

u32 SScriptValPacker::PushVal(const char* text) {
    if (!m_buf || !text) return 0;
    size_t len = std::strlen(text);
    // The tag, two length bytes and the closing zero make 4 bytes beside the text, so "abc" needs
    // 7.
    if (len > 0xFFFF || static_cast<i64>(Free()) < static_cast<i64>(len) + 4) return 0;
    u8* p = m_buf + m_size;
    p[0] = kTagStr;
    u16 l16 = static_cast<u16>(len);
    std::memcpy(p + 1, &l16, 2);
    std::memcpy(p + 3, text, len);
    p[3 + len] = 0;
    m_size += static_cast<i32>(len) + 4;
    return 1;
}

u32 SScriptValPacker::PushVal() {
    if (!m_buf || Free() < 1) return 0;
    m_buf[m_size++] = kTagNil;
    return 1;
}

u32 SScriptValPacker::BeginPushTable() {
    if (!m_buf || Free() < 1) return 0;
    m_buf[m_size++] = kTagTable;
    return 1;
}

// A Lua table never has a nil key, so a nil tag where a key is due can only mean the end of the
// table.
u32 SScriptValPacker::EndPushTable() { return PushVal(); }

// A number whose truncation lies within 0.0001 of it travels as an integer; the rest as a float.
u32 SScriptValPacker::PushNumber(lua_State* L, i32 idx) {
    lua_Number d = lua_tonumber(L, idx);
    const double eps = static_cast<double>(0.0001f);
    if (d > 0) {
        // The range test comes first because converting an out-of-range double to an integer is
        // undefined. 3.00005 is packed as the unsigned 3, while 2.9999999 truncates to 2 and stays
        // a float.
        if (d < 4294967296.0) {
            u32 t = static_cast<u32>(static_cast<u64>(d));
            if (std::fabs(static_cast<double>(t) - d) < eps) return PushVal(t);
        }
        return PushVal(static_cast<float>(d));
    }
    i32 t = (d > -2147483649.0) ? static_cast<i32>(d) : INT32_MIN;  // NaN fails the comparison too
    if (std::fabs(static_cast<double>(t) - d) < eps) return PushVal(t);
    return PushVal(static_cast<float>(d));
}

u32 SScriptValPacker::PushStackOne(lua_State* L, i32 idx, i32 depth) {
    switch (lua_type(L, idx)) {
    case LUA_TNUMBER: return PushNumber(L, idx);
    // Reached for real strings only; lua_tostring on a number converts it in place, which would
    // confuse lua_next when the number is a key.
    case LUA_TSTRING: return PushVal(lua_tostring(L, idx));
    case LUA_TNIL: return PushVal();
    case LUA_TTABLE: {
        if (depth >= kMaxTableDepth || !lua_checkstack(L, 3)) return 0;
        if (!BeginPushTable()) return 0;
        // The pushes below would shift a relative index, so the table's index is made absolute
        // first.
        i32 t = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
        lua_pushnil(L);
        while (lua_next(L, t)) {
            i32 top = lua_gettop(L);
            if (!PushStackOne(L, top - 1, depth + 1) || !PushStackOne(L, top, depth + 1)) {
                lua_pop(L, 2);
                return 0;
            }
            lua_pop(L, 1);
        }
        return EndPushTable();
    }
    default: return 0;
    }
}

u32 SScriptValPacker::PushStackVal(IScriptEnv* env, i32 first, i32 count) {
    if (!env || !env->GetState()) return 0;
    return PushCallerStackVal(env->GetState(), first, count);
}

u32 SScriptValPacker::PushCallerStackVal(lua_State* L, i32 first, i32 count) {
    if (!L) return 0;
    i32 top = lua_gettop(L);
    i32 start;
    if (first >= 1) {
        if (count > 0 && top < static_cast<i64>(first) + count - 1) return 0;
        start = first;
    } else {
        if (count < -static_cast<i64>(first)) return 0;
        // With a top of 5, first -2 and count 2 start at 4 and end at 5; a larger count would pass
        // the top and is refused below.
        start = first + top + 1;
    }
    if (count < 1) return 1;
    if (!m_buf) return 0;
    // Only values on the stack can be read: a run starting below the bottom or passing the top names none.
    const i64 end = static_cast<i64>(start) + count - 1;
    if (start < 1 || end > top) return 0;
    u32 ok = 1;
    for (i32 i = 0; ok && i < count; ++i) ok = PushStackOne(L, start + i, 0);
    lua_settop(L, top);
    return ok;
}

// ---- unpacking -----------------------------------------------------------------------------------------

namespace {

struct SUnpacker {
    lua_State* L;
    char* p;
    i32 left;

    // Pushes one value; 0 on a bad value. depth counts the enclosing tables.
    u32 One(i32 depth) {
        if (left < 1) return 0;
        if (!lua_checkstack(L, 2)) return 0;
        u8 tag = static_cast<u8>(*p);
        switch (tag) {
        case kTagInt: case kTagUint: case kTagFloat: {
            if (left < 5) return 0;
            u32 raw;
            std::memcpy(&raw, p + 1, 4);
            if (tag == kTagInt) lua_pushnumber(L, static_cast<i32>(raw));
            else if (tag == kTagUint) lua_pushnumber(L, raw);
            else {
                float f;
                std::memcpy(&f, &raw, 4);
                lua_pushnumber(L, static_cast<double>(f));
            }
            p += 5;
            left -= 5;
            return 1;
        }
        case kTagNil:
            lua_pushnil(L);
            ++p;
            --left;
            return 1;
        case kTagStr: {
            if (left < 3) return 0;
            u16 len;
            std::memcpy(&len, p + 1, 2);
            if (left - 3 < static_cast<i32>(len) + 1) return 0;
            char* s = p + 3;
            s[len] = '\0';
            lua_pushstring(L, s);
            p += 3 + len + 1;
            left -= 3 + len + 1;
            return 1;
        }
        case kTagTable: {
            if (depth >= SScriptValPacker::kMaxTableDepth) return 0;
            ++p;
            --left;
            lua_newtable(L);
            for (;;) {
                if (left < 1) return 0;
                if (static_cast<u8>(*p) == kTagNil) {
                    ++p;
                    --left;
                    return 1;
                }
                if (!One(depth + 1)) return 0;
                // Lua raises an error for a NaN key, and no protected call is set up here, so it
                // is refused first. A nil key cannot get this far, as its tag ends the table.
                if (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1))) return 0;
                if (!One(depth + 1)) return 0;
                lua_rawset(L, -3);
            }
        }
        default: return 0;
        }
    }
};

}  // namespace

u32 SScriptUnpackVals(lua_State* L, char* buffer, i32 length) {
    if (!L || !buffer) return 0;
    if (length < 1) return 1;
    SUnpacker u{L, buffer, length};
    while (u.left > 0) {
        i32 top = lua_gettop(L);
        if (!u.One(0)) {
            // A half-built table is not a value that was pushed.
            lua_settop(L, top);
            return 0;
        }
    }
    return 1;
}
