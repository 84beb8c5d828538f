// The special task tables in the world's script API: their classes and getters are registered; off a world
// core the getters answer nil.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/world_script_lib.h"

TEST(TaskScriptApi, SpecialTaskTablesAreBound) {
    // A bare Lua state with no world core behind it, which is why the three table getters in the
    // chunk must answer nil.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(tolua_orv_world_all_open(L), 1);
    // The checks run as Lua asserts. The last one calls a method with nil as its object and
    // expects a Lua error that pcall can catch.
    const char* chunk =
        "assert(type(STaskRandRangeCfg.SelectId) == 'function')\n"
        "assert(type(SCircleTaskCfg.SelectId) == 'function')\n"
        "assert(type(STowerRaidCfg) == 'table')\n"
        "assert(type(STowerRaidCfg.Spawn) == 'function' and type(STowerRaidCfg.Trans) == 'function')\n"
        "assert(SGetTaskRandRangeCfg() == nil and SGetCircleTaskCfg() == nil and SGetTowerRaid() == nil)\n"
        "local ok = pcall(STaskRandRangeCfg.SelectId, nil, 1)\n"
        "assert(not ok)\n";
    std::string err;
    // On failure Lua leaves the message on top of the stack. It is copied into err because
    // lua_close frees the original.
    if (luaL_dostring(L, chunk) != 0) err = lua_tostring(L, -1);
    EXPECT_EQ(err, "");
    lua_close(L);
}

TEST(TaskScriptApi, TheDailySignInIsBound) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(tolua_orv_world_all_open(L), 1);
    // Each name is also the assert's message, so a failure puts the missing function's name into
    // err.
    const char* chunk =
        "for _, f in ipairs({'ReqSignup', 'ReqSignupData', 'SetSignupTimes', 'IsSignup', 'ReqReceive', "
        "'ClearnGainsCoolDown'}) do assert(type(SPlayerSigngup[f]) == 'function', f) end\n";
    std::string err;
    if (luaL_dostring(L, chunk) != 0) err = lua_tostring(L, -1);
    EXPECT_EQ(err, "");
    lua_close(L);
}
