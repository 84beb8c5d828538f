/*
 * Hands C++ objects to Lua scripts as boxes and raises the bindings' errors. For a class
 * registered with SBindRegisterPool a box holds the object's address, index and uid, so it can be
 * told from the box of a later object at the same address; other classes go through tolua++.
 * SScriptPushObject chooses the way, and the pool push reuses a cached box while its key matches.
 * FastIndex shortens lookups on boxes without a peer table, which is how new pool boxes are
 * marked.
 */
#include "script/bind/bind_runtime.h"

#include <cstdio>

extern "C" {
#include <lauxlib.h>
}

namespace {

// Registry table: class name -> light userdata of its SBindPoolClass.
const char kPoolClasses[] = "orv_pool_classes";

// Pushes the weak box cache tolua++ keeps for the class whose metatable is at mtIdx.
void PushBoxCache(lua_State* L, int mtIdx) {
    // Leaves one value pushed: the class's own cache or, when it has none, the one shared through
    // the registry.
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, mtIdx);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
}

// Upvalues: tolua++'s __index event, the class metatable. The metamethod is only found through the box's own
// metatable, so that table is the box's.
int FastIndex(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING) {
        lua_getfenv(L, 1);
        // Only a box without a peer table takes the short way; with one, fields set by scripts may
        // come before the class's, so tolua++'s event decides.
        if (lua_rawequal(L, -1, TOLUA_NOPEER)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, lua_upvalueindex(2));
            if (!lua_isnil(L, -1)) return 1;
        }
        lua_settop(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

}  // namespace

void SBindFastIndex(lua_State* L, const char* cls) {
    luaL_getmetatable(L, cls);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, "__index");
    lua_rawget(L, -2);
    // An __index that is already FastIndex stays, so repeated calls do not stack one wrapper on
    // another.
    if (lua_tocfunction(L, -1) == FastIndex || lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    // The metatable goes above the old event, which makes the event upvalue 1 and the table
    // upvalue 2, as FastIndex reads them.
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, FastIndex, 2);
    lua_pushstring(L, "__index");
    lua_insert(L, -2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int SBindArgError(lua_State* L, const char* msg, tolua_Error* err) {
    // tolua_error raises a Lua error and does not come back; the 0 only lets a binding return this
    // call.
    tolua_error(L, msg, err);
    return 0;
}

int SBindSelfError(lua_State* L, const char* fn) {
    char msg[160];
    std::snprintf(msg, sizeof(msg), "invalid 'self' in function '%s'", fn);
    tolua_error(L, msg, nullptr);
    return 0;
}

int SBindStaleError(lua_State* L, const char* fn, int argIdx) {
    if (argIdx == 0) return luaL_error(L, "released object as 'self' in function '%s'", fn);
    return luaL_error(L, "released object as argument #%d in function '%s'", argIdx, fn);
}

int SBindFieldSelfError(lua_State* L, const char* field) {
    char msg[160];
    std::snprintf(msg, sizeof(msg), "invalid 'self' in accessing variable '%s'", field);
    tolua_error(L, msg, nullptr);
    return 0;
}

int SBindFieldStaleError(lua_State* L, const char* field) {
    return luaL_error(L, "released object in accessing variable '%s'", field);
}

int SBindFieldTypeError(lua_State* L, tolua_Error* err) {
    // The #v prefix makes tolua_error add the type names found in err, so err must be filled here;
    // the messages without # can pass null.
    tolua_error(L, "#vinvalid type in variable assignment.", err);
    return 0;
}

void SBindRegisterPool(lua_State* L, const char* cls, const SBindPoolClass* desc) {
    lua_getfield(L, LUA_REGISTRYINDEX, kPoolClasses);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kPoolClasses);
    }
    // Only the address is stored, so desc must outlive its use by the state; registering a class
    // again replaces its entry.
    lua_pushlightuserdata(L, const_cast<SBindPoolClass*>(desc));
    lua_setfield(L, -2, cls);
    lua_pop(L, 1);
}

i32 SBindPushPoolClass(lua_State* L, const char* cls) {
    luaL_getmetatable(L, cls);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    // The cache ends up above the metatable, and callers rely on that order; a return of 0 leaves
    // nothing pushed.
    PushBoxCache(L, lua_gettop(L));
    return 1;
}

void SBindPushPoolBoxWith(lua_State* L, void* obj, int mtIdx, int cacheIdx, u32 index, u32 uid) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    // The pushes from here on shift relative indexes, so mtIdx and cacheIdx must be absolute.
    lua_pushlightuserdata(L, obj);
    lua_rawget(L, cacheIdx);
    // The cached box is this object's only while its key matches: a reused slot gets a box of its own and
    // the old box stays stale.
    SBindPoolBox box;
    // If the cached box holds (5, 101) and the object now has key (5, 102), the uid differs and a
    // new box replaces it in the cache.
    if (SBindPoolBoxAt(L, -1, box) && box.index == index && box.uid == uid) return;
    lua_pop(L, 1);
    box = {obj, index, uid};
    std::memcpy(lua_newuserdata(L, sizeof(SBindPoolBox)), &box, sizeof(box));
    lua_pushvalue(L, mtIdx);
    lua_setmetatable(L, -2);
    // A new userdata starts with the running function's environment; without this mark FastIndex
    // would not recognize the box as having no peer.
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, -2);
    lua_pushlightuserdata(L, obj);
    lua_pushvalue(L, -2);
    lua_rawset(L, cacheIdx);
}

void SBindPushPoolBox(lua_State* L, void* obj, const char* cls, u32 index, u32 uid) {
    if (!obj || !SBindPushPoolClass(L, cls)) {
        lua_pushnil(L);
        return;
    }
    const int mt = lua_gettop(L) - 1;
    SBindPushPoolBoxWith(L, obj, mt, mt + 1, index, uid);
    // The box takes the metatable's slot and the cache is dropped, for a net push of one value.
    lua_replace(L, mt);
    lua_settop(L, mt);
}

const SBindPoolClass* SBindFindPoolClass(lua_State* L, const char* cls) {
    lua_getfield(L, LUA_REGISTRYINDEX, kPoolClasses);
    const SBindPoolClass* desc = nullptr;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, cls);
        desc = static_cast<const SBindPoolClass*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return desc;
}

void SScriptPushObject(lua_State* L, void* obj, const char* cls) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    const SBindPoolClass* desc = SBindFindPoolClass(L, cls);
    if (!desc) {
        // tolua++ reads the class's metatable without checking it: a class this state does not know
        // arrives as nil rather than crashing the push.
        luaL_getmetatable(L, cls);
        int known = lua_istable(L, -1);
        lua_pop(L, 1);
        if (known) tolua_pushusertype(L, obj, cls);
        else lua_pushnil(L);
        return;
    }
    u32 index = 0, uid = 0;
    // When key yields no key for the object, the script gets nil instead of a box.
    if (!desc->key(obj, index, uid)) {
        lua_pushnil(L);
        return;
    }
    SBindPushPoolBox(L, obj, cls, index, uid);
}

void SBindOpenConstants(lua_State* L, const SBindConstModule* modules, u32 count) {
    for (u32 m = 0; m < count; ++m) {
        // The module is looked up in the table on top of the stack, so the caller must have the
        // enclosing module open there.
        tolua_module(L, modules[m].name, 0);
        tolua_beginmodule(L, modules[m].name);
        for (u32 i = 0; i < modules[m].count; ++i) tolua_constant(L, modules[m].consts[i].name, modules[m].consts[i].value);
        tolua_endmodule(L);
    }
}
