#include "script/env_lib.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

// Generated from script/bind/env.table: the debugger's two script-facing classes.
int tolua_orv_env_classes_open(lua_State* L);

namespace {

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
        // As with the library's own load, an empty piece ends the chunk.
        if (lua_objlen(L, -1) == 0) {
            lua_pop(L, 1);
            break;
        }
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

}  // namespace

int tolua_orv_env_open(lua_State* L) {
    int top = lua_gettop(L);
    tolua_orv_env_classes_open(L);

    lua_pushcfunction(L, SafeLoadString);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadstring");
    lua_pushcfunction(L, SafeLoad);
    lua_setfield(L, LUA_GLOBALSINDEX, "load");

    if (luaL_loadbuffer(L, kChunk, sizeof(kChunk) - 1, "tolua embedded: orv_env") == 0) lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
    return 1;
}

int luaopen_orv_env(lua_State* L) { return tolua_orv_env_open(L); }
