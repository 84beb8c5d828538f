// What the generated script adapters share: argument conversion, result pushes, the error texts, constant
// modules, and the boxes of pool objects. Everything here runs on the thread that owns the Lua state.
#pragma once
#include <cstring>
#include <string>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "platform/base.h"

// A number argument as the script passed it. It converts to whatever integer or floating type the bound
// operation takes: integers truncate toward zero and then wrap to the target's width (so -1 reaches an
// unsigned parameter as its all-ones value), a value beyond 64 bits saturates and NaN gives 0.
struct SBindNum {
    lua_Number v;

    static i64 Trunc(lua_Number d) {
        if (!(d == d)) return 0;
        if (d >= 9223372036854775807.0) return INT64_MAX;
        if (d <= -9223372036854775808.0) return INT64_MIN;
        return static_cast<i64>(d);
    }
    template <class T>
    T Wrap() const {
        return static_cast<T>(static_cast<u64>(Trunc(v)));
    }
    operator bool() const { return Trunc(v) != 0; }
    operator signed char() const { return Wrap<signed char>(); }
    operator unsigned char() const { return Wrap<unsigned char>(); }
    operator short() const { return Wrap<short>(); }
    operator unsigned short() const { return Wrap<unsigned short>(); }
    operator int() const { return Wrap<int>(); }
    operator unsigned() const { return Wrap<unsigned>(); }
    operator long() const { return Wrap<long>(); }
    operator unsigned long() const { return Wrap<unsigned long>(); }
    operator long long() const { return Wrap<long long>(); }
    operator unsigned long long() const { return Wrap<unsigned long long>(); }
    operator double() const { return v; }
    operator float() const {
        if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
        if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
        return static_cast<float>(v);
    }
};

// A string argument: the script's own text, valid during the call; nil is a null text. Operations that take
// a std::string receive "" for nil.
struct SBindStr {
    const char* p;
    operator const char*() const { return p; }
    operator std::string() const { return p ? std::string(p) : std::string(); }
};

inline void SBindPushStr(lua_State* L, const char* s) {
    if (s) lua_pushstring(L, s);
    else lua_pushnil(L);
}
inline void SBindPushStr(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

// The check of a method's self: a box whose metatable is the class's own (the adapter's first upvalue) passes
// at once; anything else gets tolua++'s full test (derived classes, read-only types, nil). Only a userdata
// takes the quick path: a script can give a table the class's metatable, and such a table must pass the
// full test, which checks the box it names as its instance.
inline int SBindIsSelf(lua_State* L, const char* cls, tolua_Error* err) {
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
        int same = lua_rawequal(L, -1, lua_upvalueindex(1));
        lua_pop(L, 1);
        if (same) return 1;
    }
    return tolua_isusertype(L, 1, cls, 0, err);
}

// Registers a method into the class being registered (tolua_beginmodule of the class) with the class's
// metatable as its upvalue, for SBindIsSelf.
inline void SBindMethod(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushstring(L, name);
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, fn, 1);
    lua_rawset(L, -3);
}

// Raises the argument error of a function from its message ("#ferror in function 'Name'."); never returns.
int SBindArgError(lua_State* L, const char* msg, tolua_Error* err);
// Raises "invalid 'self' in function 'Name'"; never returns.
int SBindSelfError(lua_State* L, const char* fn);
// Raises the error of a box whose pool object was released (or whose slot now holds another object); never
// returns. argIdx 0 is the self of a method.
int SBindStaleError(lua_State* L, const char* fn, int argIdx);
// The field errors: "invalid 'self' in accessing variable 'Name'" and the assignment type error.
int SBindFieldSelfError(lua_State* L, const char* field);
int SBindFieldStaleError(lua_State* L, const char* field);
int SBindFieldTypeError(lua_State* L, tolua_Error* err);

// Pushes an object as a box of the class, nil for a null address. For a pool class (registered below) the
// box carries the slot and unique id; otherwise it is tolua++'s plain box. nil also for a class the state
// has no user type of. Used by the script environment when the server passes objects into scripts.
void SScriptPushObject(lua_State* L, void* obj, const char* cls);

// ---- Pool objects --------------------------------------------------------------------------------------
// Players, NPCs and items live in fixed pools whose slots the server releases and reuses while scripts may
// still hold their boxes. The owner of such a class specializes this template next to the class:
//   static u32 Key(const T* obj, u32& index, u32& uid);  // 1 and the slot and unique id of a live object
//   static T* Find(u32 index, u32 uid);                 // the live object in that slot with that id, or null
//   static void Push(lua_State* L, const T* obj);       // optional: pushes its box as SBindPushPool would
// and declares the class "pool" in its binding declarations. Boxes of such classes are checked on every call.
template <class T>
struct SScriptPoolTraits;

// The box of a pool object. The address comes first, where tolua++ reads it.
struct SBindPoolBox {
    void* obj;
    u32 index;
    u32 uid;
};

// One pool class as the table registers it, for pushes by class name.
struct SBindPoolClass {
    u32 (*key)(const void* obj, u32& index, u32& uid);
};

template <class T>
struct SBindPoolOf {
    static u32 Key(const void* obj, u32& index, u32& uid) {
        return SScriptPoolTraits<T>::Key(static_cast<const T*>(obj), index, uid);
    }
    static constexpr SBindPoolClass kClass{&Key};
};

// Makes pushes of the class by name (SScriptPushObject) produce pool boxes; the descriptor must outlive the
// state (a static).
void SBindRegisterPool(lua_State* L, const char* cls, const SBindPoolClass* desc);

// The descriptor the class was registered with, null for a class that is not a pool class in this state.
const SBindPoolClass* SBindFindPoolClass(lua_State* L, const char* cls);

// Pushes the box of a pool object with its key; nil for a null address or an object that is not live.
void SBindPushPoolBox(lua_State* L, void* obj, const char* cls, u32 index, u32 uid);
// For callers that push many boxes of one class: pushes the class's metatable and its box cache (two values),
// 0 (nothing pushed) for a class the state does not know; then SBindPushPoolBoxWith pushes one box with them at
// the absolute indices mtIdx and cacheIdx, as SBindPushPoolBox would.
i32 SBindPushPoolClass(lua_State* L, const char* cls);
void SBindPushPoolBoxWith(lua_State* L, void* obj, int mtIdx, int cacheIdx, u32 index, u32 uid);

// 1 when the box at idx is a pool box that still names obj (its address) and the slot still holds it.
// Read with memcpy: the script allocator does not promise aligned blocks.
inline u32 SBindPoolBoxAt(lua_State* L, int idx, SBindPoolBox& box) {
    if (lua_objlen(L, idx) != sizeof(SBindPoolBox)) return 0;
    const void* ud = lua_touserdata(L, idx);
    if (!ud) return 0;
    std::memcpy(&box, ud, sizeof(box));
    return 1;
}

// 1 when the box at idx is a pool box that still names obj (its address) and the slot still holds it.
template <class T>
u32 SBindPoolLive(lua_State* L, int idx, const T* obj) {
    SBindPoolBox box;
    return SBindPoolBoxAt(L, idx, box) && box.obj == obj && SScriptPoolTraits<T>::Find(box.index, box.uid) == obj;
}

// A class whose traits also have Push(L, obj) pushes its boxes through it (boxes it keeps alive or finds
// quicker); it pushes what this would.
template <class T>
void SBindPushPool(lua_State* L, const T* obj, const char* cls) {
    if constexpr (requires { SScriptPoolTraits<T>::Push(L, obj); }) {
        SScriptPoolTraits<T>::Push(L, obj);
    } else {
        u32 index = 0, uid = 0;
        if (!obj || !SScriptPoolTraits<T>::Key(obj, index, uid)) {
            lua_pushnil(L);
            return;
        }
        SBindPushPoolBox(L, const_cast<T*>(obj), cls, index, uid);
    }
}

inline void SBindPushObj(lua_State* L, const void* obj, const char* cls) {
    tolua_pushusertype(L, const_cast<void*>(obj), cls);
}

// Gives the class's metatable a quicker __index for the common case, a method looked up on a box without a
// peer table; every other lookup (peers, fields, bases, numeric keys) goes to tolua++'s own event unchanged.
// Call after the class is registered; a second call changes nothing.
void SBindFastIndex(lua_State* L, const char* cls);

// ---- Constant modules ----------------------------------------------------------------------------------
struct SBindConst {
    const char* name;
    lua_Number value;
};
struct SBindConstModule {
    const char* name;
    const SBindConst* consts;
    u32 count;
};

// Creates each module as a plain table in the current module (reusing a table already there) and sets its
// constants in order.
void SBindOpenConstants(lua_State* L, const SBindConstModule* modules, u32 count);
