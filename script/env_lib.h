// The environment library every script state gets while it is configured: the debugger's two script-facing
// classes and the start-up chunk (the global-variable lock, Orvane.Require, Orvane.Debug, the rebound globals).
#pragma once

struct lua_State;

// Registers the library into the state and leaves the stack as it found it; returns 1.
int tolua_orv_env_open(lua_State* L);
int luaopen_orv_env(lua_State* L);
