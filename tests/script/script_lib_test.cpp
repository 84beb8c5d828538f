// The world and center tables: their registration, and the 16 constant modules both carry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "script/bind/bind_runtime.h"
#include "script/center_script_lib.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "tests/support/test_support.h"

namespace {

// Opens the world and center script tables in Lua states and checks what scripts can see there.
// The constant modules are compared with the expected rows of kModules, and with each other,
// through NewState and ModuleFields. Functions are tested by Lua chunks that carry their own
// asserts, and RunIn turns a failed assert into text that the C++ side compares with "". The
// configuration test first runs a server start-up, whose values stay in the process after the
// server object is released and are then read from fresh states.
struct SSpot {
    const char* name;
    // Compared exactly, which works because a double holds every 32-bit integer without rounding,
    // including -2147483648, the value of bit 31 in a signed integer.
    double value;
};
// One row per module: the count of names catches a missing or extra constant anywhere in it, and
// the spots catch wrong values at the places where a numbered run could slip.
struct SModuleSpots {
    const char* module;
    int names;  // distinct names; a repeated registration sets the same field again
    std::vector<SSpot> spots;
};

// First and last of every module, both ends of its bit runs and repeated runs, and the values that break a
// run's count.
const std::vector<SModuleSpots> kModules = {
    {"Playerdef", 177, {{"ORV_ACCOUNT_NAME_MAX_SIZE", 32}, {"title_name_type_num", 2}, {"player_newrole_team_req", 1},
                        {"player_newrole_revequip_1", 1073741824}, {"player_newrole_instrole", -2147483648.0},
                        {"player_newrole_activity_recommand", 1}, {"player_newrole_blessmark", 32768},
                        {"player_svr_managehouse", 27}, {"player_svr_ui_num", 35}, {"player_string_num", 60},
                        {"login_op_res_num", 20}, {"player_shortcut_skill", 2}}},
    {"Constelldef", 32, {{"constellation_type_null", -1}, {"constell_stamp_attr_num", 16}}},
    {"Npcdef", 236, {{"ORV_MAX_NPC_NAME_SIZE", 32}, {"cfresult_type_tie", 2}, {"npc_func_mail", 1},
                     {"npc_func_tabguide_click", 1073741824}, {"npc_func_type", 1073741825}, {"npc_elemattr_invalid", -1},
                     {"npc_elemattr_ice", 0}, {"npc_debuff_val_type_num", 2}, {"ORV_NPC_ELEMATTR_COMPOUND_NUM", 25},
                     {"npc_catetype_function", 10}}},
    {"Skilldef", 102, {{"damage_bt_physics", 0}, {"skill_userval_num", 2}, {"skill_dmg_honor_ministun", 1},
                       {"skill_dmg_honor_extendhel", 4096}}},
    {"Itemdef", 387, {{"ORV_ITEM_MAX_NAMESIZE", 32}, {"item_reclaim_errortype_raclaimnum_overstep", 5},
                      {"ORV_INVENTORY_MAX_MONEY", 2000000000}, {"ORV_NPC_ELEMATTR_COMPOUND_NUM", 25},
                      {"itempart_unidentified", -1}, {"item_append_attr_elemattr_begin", 40},
                      {"item_append_attr_debuffattr_end", 113}, {"pos_masktype_invalid", -1}}},
    {"Chatdef", 38, {{"chat_room_id_invalid", 0}, {"ORV_CHAT_MSG_MINSIZE", 2}}},
    {"Frienddef", 33, {{"ORV_MAX_FRIENDGROUP_COUNT", 6}, {"frd_appendrelation_num", 2}, {"friend_str_opresult_end", 29},
                       {"friend_str_resnum", 34}}},
    {"Maildef", 31, {{"ORV_MAIL_MAX_TITLE_SIZE", 32}, {"mail_str_num", 21}, {"mail_filter_sendername", 1},
                     {"mail_filter_lefttime", 4}}},
    {"Teamdef", 63, {{"team_mem_null", 0}, {"team_findplayer_sort_lv", 1}, {"team_op_invited_already", 17},
                     {"team_item_result_gain", 39}, {"team_test_null", -1}}},
    {"Aucdef", 18, {{"auction_op_sucess", 0}, {"ORV_AUCTION_SEARCH_RET_MAXRECNUM", 7}}},
    {"Taskdef", 51, {{"tt_none", 0}, {"sot_receivemode_num", 3}}},
    {"Mapdef", 44, {{"ORV_MAX_INSTANCE_LV", 3}, {"map_special_enter_chgnotfight", 128}, {"map_enter_cond_basic", 1},
                    {"map_enter_cond_introlimit", 8192}, {"trap_invalid", -1}, {"trap_trans", 0},
                    {"trap_trans_outside", 2}, {"map_type_num", 6}, {"ORV_INSTANCE_GROUP_MAXMAP_NUM", 15},
                    {"map_specail_flag_nouserchg_pkmode", 1}}},
    {"Ibdef", 40, {{"ORV_IBMONYEXCHGE_PAGE_NUM", 12}, {"ib_shop_housesale", 1}}},
    {"Leaguedef", 95, {{"ORV_LEAGUE_SEARCHLS_RET_MAXRECNUM", 6}, {"league_houseattrtype_num", 4},
                       {"league_power_invalid", 0}, {"league_power_replyapply", 2}, {"league_power_modpospower", 2048},
                       {"league_power_lmt", 2049}, {"leaguemem_sortfield_poslevel", 16}}},
    {"Oflmsgdef", 6, {{"oflmsg_runscript", 0}, {"oflmsg_type_num", 6}}},
    {"GMdef", 13, {{"gm_question_type_bug", 0}, {"gm_assesstype_num", 4}}},
};

// The open functions have the shape of a Lua C function, but the tests call them directly, so
// their return value is a plain number here and Lua does not adjust the stack for it.
typedef int (*SOpenFn)(lua_State*);

// The caller owns the returned state and must close it.
lua_State* NewState(SOpenFn open) {
    lua_State* L = luaL_newstate();
    // The chunks run in these states need the standard library for assert, pcall, select and
    // string.find.
    luaL_openlibs(L);
    EXPECT_EQ(open(L), 1);
    return L;
}

// Every field of a module as name -> value.
std::map<std::string, double> ModuleFields(lua_State* L, const char* module) {
    // An absent module gives an empty map, which then fails the comparison with the expected count
    // of names.
    std::map<std::string, double> out;
    lua_getglobal(L, module);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return out;
    }
    // A nil key starts the traversal. Each lua_next replaces the key with the next key and its
    // value, and at the end it removes the key and pushes nothing.
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // lua_tostring changes a numeric key in place, which would upset lua_next, so this relies
        // on the fields having string names. A value that is not a number is stored as 1e300,
        // which matches no expected constant.
        out[lua_tostring(L, -2)] = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 1e300;
        // Only the value is popped, since lua_next needs the key to find the following field.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

}  // namespace

TEST(ScriptLib, BothTablesCarryTheSameConstantModules) {
    lua_State* w = NewState(tolua_orv_world_all_open);
    lua_State* c = NewState(tolua_orv_center_all_open);
    size_t total = 0;
    for (const SModuleSpots& m : kModules) {
        std::map<std::string, double> wf = ModuleFields(w, m.module), cf = ModuleFields(c, m.module);
        EXPECT_EQ(static_cast<int>(wf.size()), m.names) << m.module;
        // With the two maps equal, checking the spots in the world map covers the center map as
        // well.
        EXPECT_EQ(wf, cf) << m.module;
        for (const SSpot& s : m.spots) {
            auto it = wf.find(s.name);
            // Fatal, because the next line dereferences the iterator.
            ASSERT_NE(it, wf.end()) << m.module << "." << s.name;
            EXPECT_EQ(it->second, s.value) << m.module << "." << s.name;
        }
        for (lua_State* L : {w, c}) {
            lua_getglobal(L, m.module);
            // The modules must be plain tables. lua_getmetatable pushes nothing when it returns 0,
            // so the single pop below removes just the module.
            EXPECT_EQ(lua_getmetatable(L, -1), 0) << m.module << " has a metatable";
            lua_pop(L, 1);
        }
        total += wf.size();
    }
    // The names column adds up to 1366, which is 1392 registrations less the 26 repeats. A name
    // found in two modules, such as ORV_NPC_ELEMATTR_COMPOUND_NUM in Npcdef and Itemdef, counts
    // once in each.
    EXPECT_EQ(total, 1392u - 22u - 4u);  // Npcdef repeats 22 names, Mapdef 4
    lua_close(w);
    lua_close(c);
}

TEST(ScriptLib, OpensIntoAnEnvironmentAndLeavesTheStackAsFound) {
    // Each row pairs the two entry points of one table with a class name whose metatable must
    // exist after they have run.
    struct {
        const char* name;
        SOpenFn open, loader;
        const char* type;
    } tables[] = {{"World1", tolua_orv_world_all_open, luaopen_orv_world_all, "SPlayer"},
                  {"Center", tolua_orv_center_all_open, luaopen_orv_center_all, "SCenterTeamMgr"}};
    for (const auto& t : tables) {
        IScriptEnv* env = SCreateScriptEnv(t.name, 1);
        ASSERT_NE(env, nullptr);
        lua_State* L = env->GetState();
        // A value already on the stack makes the height non-zero, so a function that clears the
        // stack instead of balancing it would be noticed.
        lua_pushinteger(L, 7);
        int top = lua_gettop(L);
        EXPECT_EQ(t.open(L), 1);
        EXPECT_EQ(lua_gettop(L), top);
        // A module that already holds a table is reused, and the environment's own registrations stay.
        ASSERT_EQ(env->DoString("Playerdef.extra = 5"), 1u);
        EXPECT_EQ(t.loader(L), 1);
        EXPECT_EQ(lua_gettop(L), top);
        EXPECT_EQ(env->DoString("assert(Playerdef.extra == 5 and Playerdef.ORV_ROLENAME_MAX_SIZE == 17)"
                                "assert(SScriptDbgHooker.AddBreakPoint and Orvane.Debug and tolua.type)"),
                  1u);
        // This pushes nil when the type was never registered, so there is one value to pop either
        // way.
        luaL_getmetatable(L, t.type);
        EXPECT_TRUE(lua_istable(L, -1)) << t.type;
        lua_pop(L, 1);
        env->Release();
    }
}

namespace {

// Runs a chunk in a fresh state of the table; "" on success, else the error text.
std::string RunIn(SOpenFn open, const char* chunk) {
    lua_State* L = NewState(open);
    std::string err;
    // The message belongs to the state, so it is copied into err before lua_close frees it.
    // Compile errors and failed asserts both end up here.
    if (luaL_dostring(L, chunk) != 0) err = lua_tostring(L, -1);
    lua_close(L);
    return err;
}

}  // namespace

// Off a runner thread there is no core: the per-core getters answer nil or "", the process-wide ones work.
TEST(ScriptLib, ServerCoreFunctionsOfBothTables) {
    // Besides plain results, this pins how bad calls are reported. A number as self fails the type
    // check, while nil gets past it and is caught by the separate 'invalid self' test. Numeric
    // strings such as '7' and '20' are accepted where a number is expected.
    const char* shared =
        "assert(SGetStringRes() == nil)\n"
        "assert(SIdToString(3) == '' and STransToolTxt(1, 2, 3) == '')\n"
        "assert(SLogicRand(0) == 0 and SLogicRand('7') < 7)\n"
        "assert(SGetCenterComShrData(20) == SGetCenterComShrData('20'))\n"
        "assert(SIsCrossSvrEnabled() >= 0 and SUnixTimeStamp() > 0)\n"
        "local ok, e = pcall(SStringRes.Id2String, 5)\n"
        "assert(not ok and string.find(e, \"argument #1 is 'number'; 'SStringRes' expected\", 1, true))\n"
        "ok, e = pcall(SStringRes.GetNpcElemAttrName, nil, 1, 2)\n"
        "assert(not ok and string.find(e, \"invalid 'self' in function 'GetNpcElemAttrName'\", 1, true))\n"
        "ok, e = pcall(SIdToString)\n"
        "assert(not ok and string.find(e, \"error in function 'SIdToString'\", 1, true))\n";
    EXPECT_EQ(RunIn(tolua_orv_world_all_open, shared), "");
    EXPECT_EQ(RunIn(tolua_orv_center_all_open, shared), "");
    // 5 is binary 101, so bit 2 is set and bit 1 is clear, and a bit number of 40 gives 0. Setting
    // bit 3 of 0 gives 8, and clearing bit 0 of 15 gives 14. The percentages 100 and 0 leave
    // nothing to chance, and 0:00 to 23:59 covers the whole day, so the result does not depend on
    // when the test runs.
    EXPECT_EQ(RunIn(tolua_orv_world_all_open,
                    "assert(SGetValBit(5, 2) == 1 and SGetValBit(5, 1) == 0 and SGetValBit(5, 40) == 0)\n"
                    "assert(SGetChgedValBit(0, 3, 1) == 8 and SGetChgedValBit(15, 0, 0) == 14)\n"
                    "assert(SLogicRandPercent(100) == 1 and SLogicRandPercent(0) == 0)\n"
                    "assert(SChkInHourMinuteRange(0, 0, 23, 59) == 1)\n"
                    "assert(SSDo('x = 1') == 0)\n"  // no core to run it
                    "assert(SGetGlobalService == nil and SGetWorldNum == nil)\n"),
              "");
    // Both calls must return the identical Lua object, not merely equal ones. GetStartedTime
    // returns no value at all here, which select('#') can tell from a nil.
    EXPECT_EQ(RunIn(tolua_orv_center_all_open,
                    "local g = SGetGlobalService()\n"
                    "assert(tolua.type(g) == 'SGlobalServices' and rawequal(g, SGetGlobalService()))\n"
                    "assert(select('#', g:GetStartedTime()) == 0)\n"
                    "assert(SRemoteStopServer and SGetValBit == nil)\n"),
              "");
}

// What the start-up file and the shared data say is what the scripts read. The start-up reads the file and
// stops at the missing package list, before the settings tables settle the world count.
TEST(ScriptLib, ServerValuesComeFromTheConfiguration) {
    orvtest::TempDir dir;
    std::string ini = orvtest::ReadFile(ORV_SOURCE_DIR "/sample/svrstartup.ini");
    // Both settings are moved away from the sample's 0, so the values read by the scripts below
    // cannot be mere defaults.
    for (auto [from, to] : {std::pair<const char*, const char*>{"SvrType=0", "SvrType=2"}, {"WarSvrId=0", "WarSvrId=7"}}) {
        size_t at = ini.find(from);
        // The position must be valid, as replace throws when it is given npos.
        ASSERT_NE(at, std::string::npos) << from;
        ini.replace(at, std::strlen(from), to);
    }
    ASSERT_TRUE(orvtest::WriteFile(dir.file("svrstartup.ini"), ini));
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    // The start-up finds its settings and writes its log relative to the working directory. That
    // directory belongs to the whole process, so the old one is saved first and restored after the
    // server is released.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    IServerInterface* server = SCreateServerInterface();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->Startup(), 0);
    server->Shutdown();
    server->Release();
    ASSERT_EQ(chdir(here), 0);
    // The log line shows that the start-up got as far as the package list and did not fail
    // earlier. The spelling has to match the logged text.
    ASSERT_NE(orvtest::ReadFile(dir.file("svrstartup.log")).find("Pakage manager init failed."), std::string::npos);

    // Both values are tried, so a getter that returned a fixed number would fail one of the
    // rounds. Slot 10 of the shared data is the one behind SGetCenterDebugEnable.
    for (i32 debug : {1, 0}) {
        SChgCenterComShrData(10, debug);
        const std::string check = "assert(SGetCenterDebugEnable() == " + std::to_string(debug) + ")\n";
        EXPECT_EQ(RunIn(tolua_orv_world_all_open, (check + "assert(SGetSvrType() == 2 and SIsCrossSvrEnabled() == 1)\n").c_str()),
                  "");
    }
    // The world count is still 0 because the start-up stopped before the step that sets it.
    EXPECT_EQ(RunIn(tolua_orv_center_all_open, "assert(SIsCrossSvrEnabled() == 1 and SGetWorldNum() == 0)\n"), "");
}

TEST(ScriptLib, StringResourcesThroughABox) {
    // The object comes from the class's own creator and is never loaded, which is why its texts
    // are empty. It is given back with Release, not deleted.
    ILogicCfg* cfg = SStringRes::m_Creator.Create();
    ASSERT_NE(cfg, nullptr);
    SStringRes* res = static_cast<SStringRes*>(cfg);
    lua_State* L = NewState(tolua_orv_world_all_open);
    // The name passed here selects the metatable, so the table that registers SStringRes must be
    // open before the object is pushed.
    SScriptPushObject(L, res, "SStringRes");
    lua_setglobal(L, "R");
    // An empty table: every text is "", while the tips ids follow from their (converted) arguments alone.
    EXPECT_EQ(luaL_dostring(L, "assert(R:Id2String(0) == '' and R:Id2String('12') == '')\n"
                               "assert(R:GetNpcElemAttrTipsId(1, 2) == 1352 and R:GetNpcElemAttrTipsId('5', 0) == 0)\n"
                               "assert(R:GetNpcDebuffAttrTipsId(0, '1') == 1372)\n"
                               "assert(R:ProfName(1) ~= nil)\n"
                               "assert(select('#', R:GetInstLvName(2)) == 1)\n"),
              0)
        << lua_tostring(L, -1);
    // The global R still refers to the resource object, so the state is closed before that object
    // is released.
    lua_close(L);
    cfg->Release();
}
