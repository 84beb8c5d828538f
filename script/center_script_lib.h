// The center table: the script API of the center core (classes, global functions, the 16 constant modules),
// generated from script/bind/center.table. Link the target center_script_lib.
#pragma once

struct lua_State;

// Registers the table into the state (opening tolua++ there if needed) and leaves the stack as it found it;
// returns 1. Call once per state, on the core's thread, before any script of the core runs.
int tolua_orv_center_all_open(lua_State* L);
// The same under the Lua module-loader name.
int luaopen_orv_center_all(lua_State* L);
