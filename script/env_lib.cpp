#include "script/env_lib.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "script/script_dbg_client.h"
#include "script/script_dbg_hooker.h"

namespace {

// The debugger's script-facing methods share four argument shapes; one adapter template per shape keeps the
// usual binding rules: every argument checked before any is used, nothing after the last, a null self refused.
template <class T>
bool CheckSelf(lua_State* L, const char* cls, const char* fn, int argc, const int* kinds, T*& self) {
    tolua_Error err;
    bool ok = tolua_isusertype(L, 1, cls, 0, &err);
    for (int i = 0; ok && i < argc; ++i)
        ok = kinds[i] == 's' ? tolua_isstring(L, 2 + i, 0, &err) : tolua_isnumber(L, 2 + i, 0, &err);
    if (ok) ok = tolua_isnoobj(L, 2 + argc, &err);
    if (!ok) {
        char msg[128];
        std::snprintf(msg, sizeof(msg), "#ferror in function '%s'.", fn);
        tolua_error(L, msg, &err);
        return false;
    }
    self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        char msg[128];
        std::snprintf(msg, sizeof(msg), "invalid 'self' in function '%s'", fn);
        tolua_error(L, msg, nullptr);
        return false;
    }
    return true;
}

template <class T>
struct SBind {
    static const char* cls;
    template <const char* const* Fn, void (T::*M)()>
    static int Void(lua_State* L) {
        T* self;
        if (CheckSelf(L, cls, *Fn, 0, nullptr, self)) (self->*M)();
        return 0;
    }
    template <const char* const* Fn, void (T::*M)(const char*)>
    static int Str(lua_State* L) {
        static const int kinds[] = {'s'};
        T* self;
        if (CheckSelf(L, cls, *Fn, 1, kinds, self)) (self->*M)(tolua_tostring(L, 2, nullptr));
        return 0;
    }
    template <const char* const* Fn, void (T::*M)(i32)>
    static int Num(lua_State* L) {
        static const int kinds[] = {'n'};
        T* self;
        if (CheckSelf(L, cls, *Fn, 1, kinds, self)) (self->*M)(static_cast<i32>(tolua_tonumber(L, 2, 0)));
        return 0;
    }
    template <const char* const* Fn, void (T::*M)(const char*, i32)>
    static int StrNum(lua_State* L) {
        static const int kinds[] = {'s', 'n'};
        T* self;
        if (CheckSelf(L, cls, *Fn, 2, kinds, self))
            (self->*M)(tolua_tostring(L, 2, nullptr), static_cast<i32>(tolua_tonumber(L, 3, 0)));
        return 0;
    }
};
template <> const char* SBind<SScriptDbgHooker>::cls = "SScriptDbgHooker";
template <> const char* SBind<SScriptRemoteDbgClient>::cls = "SScriptRemoteDbgClient";

#define ORV_NAME(n) const char* const kName_##n = #n;
ORV_NAME(AddBreakPoint) ORV_NAME(RemoveBreakPoint) ORV_NAME(AddWatchExpression) ORV_NAME(RemoveWatchExpression)
ORV_NAME(StepInto) ORV_NAME(StepOver) ORV_NAME(StepOut) ORV_NAME(Go) ORV_NAME(Pause) ORV_NAME(DoString)
ORV_NAME(ChangeCurStackLayer) ORV_NAME(Break) ORV_NAME(Expressions) ORV_NAME(PrintMsg)
#undef ORV_NAME

using H = SBind<SScriptDbgHooker>;
using C = SBind<SScriptRemoteDbgClient>;

const luaL_Reg kHookerMethods[] = {
    {"AddBreakPoint", H::StrNum<&kName_AddBreakPoint, &SScriptDbgHooker::AddBreakPoint>},
    {"RemoveBreakPoint", H::StrNum<&kName_RemoveBreakPoint, &SScriptDbgHooker::RemoveBreakPoint>},
    {"AddWatchExpression", H::Str<&kName_AddWatchExpression, &SScriptDbgHooker::AddWatchExpression>},
    {"RemoveWatchExpression", H::Str<&kName_RemoveWatchExpression, &SScriptDbgHooker::RemoveWatchExpression>},
    {"StepInto", H::Void<&kName_StepInto, &SScriptDbgHooker::StepInto>},
    {"StepOver", H::Void<&kName_StepOver, &SScriptDbgHooker::StepOver>},
    {"StepOut", H::Void<&kName_StepOut, &SScriptDbgHooker::StepOut>},
    {"Go", H::Void<&kName_Go, &SScriptDbgHooker::Go>},
    {"Pause", H::Void<&kName_Pause, &SScriptDbgHooker::Pause>},
    {"DoString", H::Str<&kName_DoString, &SScriptDbgHooker::DoString>},
    {"ChangeCurStackLayer", H::Num<&kName_ChangeCurStackLayer, &SScriptDbgHooker::ChangeCurStackLayer>},
};

const luaL_Reg kClientMethods[] = {
    {"Break", C::Str<&kName_Break, &SScriptRemoteDbgClient::Break>},
    {"Expressions", C::Str<&kName_Expressions, &SScriptRemoteDbgClient::Expressions>},
    {"PrintMsg", C::Str<&kName_PrintMsg, &SScriptRemoteDbgClient::PrintMsg>},
};

// The start-up chunk: the global lock, Require, the debugger's evaluation helpers, and the rebound globals.
const char kChunk[] = R"LUA(
function Orvane.GlobalModiMode(nEnable)
  if nEnable == 0 then
    setmetatable(_G, { __newindex = function(t, k, v) error("Can't create global var...", 2) end })
  else
    setmetatable(_G, nil)
  end
end

function Orvane.Require(filename)
  if Orvane.IsLoaded(filename) == 0 then
    Orvane.Dofile(filename)
  end
end

Orvane.Debug = {}
local Debug = Orvane.Debug

Debug.ExcEnvMt = {
  __index = function(t, k)
    local v = Debug.GetLocal(k)
    if v == nil then v = Debug.GetUpValue(k) end
    if v == nil and Debug.FrameEnv ~= nil then v = rawget(Debug.FrameEnv, k) end
    return v
  end,
  __newindex = function(t, k, v)
    if Debug.SetLocal(k, v) == 1 then return end
    if Debug.SetUpValue(k, v) == 1 then return end
    if Debug.FrameEnv ~= nil then rawset(Debug.FrameEnv, k, v) end
  end,
}

function Debug.DumpExp(exp)
  local typename = tolua.type(exp)
  if type(exp) == "table" then
    local parts = {}
    for k, v in pairs(exp) do
      parts[#parts + 1] = "[" .. tostring(k) .. "]=" .. tostring(v)
    end
    return typename, "{" .. table.concat(parts, ",") .. "}"
  end
  return typename, tostring(exp)
end

function Debug.ExpParseToDumpAtLayer(self, exp_str)
  local env = setmetatable({}, Debug.ExcEnvMt)
  local chunk = loadstring("return " .. exp_str)
  if chunk == nil then return "Unkown", "Unkown" end
  setfenv(chunk, env)
  local ok, value = pcall(chunk)
  if not ok then return "Unkown", "Unkown" end
  return self.DumpExp(value)
end

function Debug.DoStringAtLayer(self, str)
  local env = setmetatable({}, Debug.ExcEnvMt)
  local chunk = loadstring(str)
  if chunk == nil then return end
  setfenv(chunk, env)
  local ok, err = pcall(chunk)
  if not ok then print(err) end
end

print = Orvane.Print
loadfile = Orvane.Loadfile
dofile = Orvane.Dofile
module = nil
require = Orvane.Require
)LUA";

// loadstring and load of scripts refuse precompiled chunks: Lua 5.1 does not verify bytecode.
int SafeLoadString(lua_State* L) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    if (len > 0 && s[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        lua_pushstring(L, "precompiled chunks are not accepted");
        return 2;
    }
    const char* name = luaL_optstring(L, 2, s);
    if (luaL_loadbuffer(L, s, len, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// load(f) gathers the pieces first so the signature check sees the real first byte.
int SafeLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) return luaL_error(L, "reader function must return a string");
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (len > 0 && s[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        lua_pushstring(L, "precompiled chunks are not accepted");
        return 2;
    }
    if (luaL_loadbuffer(L, s, len, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

void DeclareClass(lua_State* L, const char* name, const luaL_Reg* methods, size_t count) {
    tolua_cclass(L, name, name, "", nullptr);
    tolua_beginmodule(L, name);
    for (size_t i = 0; i < count; ++i) tolua_function(L, methods[i].name, methods[i].func);
    tolua_endmodule(L);
}

}  // namespace

int tolua_orv_env_open(lua_State* L) {
    int top = lua_gettop(L);
    tolua_open(L);
    tolua_usertype(L, "SScriptDbgHooker");
    tolua_usertype(L, "SScriptRemoteDbgClient");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    DeclareClass(L, "SScriptDbgHooker", kHookerMethods, ORV_COUNTOF(kHookerMethods));
    DeclareClass(L, "SScriptRemoteDbgClient", kClientMethods, ORV_COUNTOF(kClientMethods));
    tolua_endmodule(L);

    lua_pushcfunction(L, SafeLoadString);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadstring");
    lua_pushcfunction(L, SafeLoad);
    lua_setfield(L, LUA_GLOBALSINDEX, "load");

    if (luaL_loadbuffer(L, kChunk, sizeof(kChunk) - 1, "tolua embedded: orv_env") == 0) lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
    return 1;
}

int luaopen_orv_env(lua_State* L) { return tolua_orv_env_open(L); }
