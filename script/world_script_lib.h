// The world table: the script API of a world core (classes, global functions, the 16 constant modules),
// generated from script/bind/world.table. Link the target world_script_lib.
#pragma once

struct lua_State;

// Registers the table into the state (opening tolua++ there if needed) and leaves the stack as it found it;
// returns 1. Call once per state, on the core's thread, before any script of the core runs.
int tolua_orv_world_all_open(lua_State* L);
// The same under the Lua module-loader name.
int luaopen_orv_world_all(lua_State* L);
