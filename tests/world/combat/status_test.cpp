// Statuses over a small status table: the group, level, pile and replace rules of adding, the messages of
// adding, removal and refresh, interval ticks, the short list, and the "StatusList" blob with offline time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "platform/time.h"
#include "script/world_script_lib.h"
#include "world/combat/combat_modules.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatus.h"
#include "world/combat/skill_cfgs.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

struct Sent {
    i32 player;
    std::string bytes;
};
std::vector<Sent> g_sent;
void Capture(i32 player, const u8* msg, u32 len) {
    g_sent.push_back({player, std::string(reinterpret_cast<const char*>(msg), len)});
}

const char* const kCols[SSC_NUM] = {
    "status_id", "status_name", "status_persist", "status_event_mask", "status_precond",
    "status_time_triggertime", "status_time_trigger_param", "status_group", "status_level", "status_category_0",
    "status_category_1", "status_category_2", "status_pilecount", "status_replace", "status_share",
    "status_manual", "status_offline", "status_dead", "status_sync", "status_save", "status_extra_param_0",
    "status_extra_param_1", "status_extra_param_2", "status_icon", "status_desc", "status_custom_desc",
    "status_desc_paramaffect", "status_body_efid_0", "status_body_efid_1", "status_body_efid_2",
    "status_body_efid_3", "status_body_efid_4", "status_processbar", "status_value"};

struct Row {
    i32 persist = 10000, mask = 0, trig = 0, param = 0, group = 0, level = 1, pile = 0, replace = 0, share = 0,
        offline = 0, sync = 1, save = 0, cate = 0;
};

std::string Table(const std::vector<Row>& rows) {
    std::string t;
    for (i32 c = 0; c < SSC_NUM; ++c) t += std::string(c ? "\t" : "") + kCols[c];
    t += "\r\n";
    for (i32 c = 0; c < SSC_NUM; ++c) t += c ? "\t0" : "0";
    t += "\r\n";
    i32 id = 1;
    for (const Row& r : rows) {
        i32 v[SSC_NUM] = {};
        v[SSC_ID] = id++, v[SSC_PERSIST] = r.persist, v[SSC_EVENT_MASK] = r.mask, v[SSC_TIME_TRIGGERTIME] = r.trig;
        v[SSC_TIME_TRIGGER_PARAM] = r.param, v[SSC_GROUP] = r.group, v[SSC_LEVEL] = r.level;
        v[SSC_CATEGORY0] = r.cate, v[SSC_PILECOUNT] = r.pile, v[SSC_REPLACE] = r.replace, v[SSC_SHARE] = r.share;
        v[SSC_OFFLINE] = r.offline, v[SSC_SYNC] = r.sync, v[SSC_SAVE] = r.save;
        for (i32 c = 0; c < SSC_NUM; ++c) {
            if (c) t += "\t";
            t += (c == SSC_NAME || c == SSC_ICON || c == SSC_DESC || c == SSC_CUSTOM_DESC) ? "x" : std::to_string(v[c]);
        }
        t += "\r\n";
    }
    return t;
}

template <class T>
T At(const std::string& s, size_t off) {
    T v;
    std::memcpy(&v, s.data() + off, sizeof v);
    return v;
}

class Statuses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SStatusStore::Init(), 1u);
        // The first ids of the run are 2^32 - 1000 upward.
        EXPECT_EQ(SStatusStore::PeekNextId(), 4294966296u);
        ASSERT_EQ(SNpcStore::InitSlots(64), 1u);
    }

    void SetUp() override {
        // 1 A (group 3, level 5), 2 B (group 3, level 2), 3 interval 400 ms, 4 piles up to 5, 5 offline and
        // saved, 6 shared and shown, 7 persist 0, 8 shared, hears OnMoved.
        std::vector<Row> rows(8);
        rows[0].group = 3, rows[0].level = 5;
        rows[1].group = 3, rows[1].level = 2;
        rows[2].group = 4, rows[2].mask = 4, rows[2].param = 400, rows[2].sync = 0;
        rows[3].group = 5, rows[3].pile = 5, rows[3].mask = 3;
        rows[4].group = 6, rows[4].persist = 60000, rows[4].offline = 1, rows[4].save = 1, rows[4].sync = 2;
        rows[5].group = 7, rows[5].share = 1, rows[5].persist = -1;
        rows[6].group = 8, rows[6].persist = 0, rows[6].mask = 3;
        rows[7].group = 9, rows[7].share = 1, rows[7].persist = -1, rows[7].sync = 0, rows[7].mask = 1 << SSE_MOVED;
        set = new SStatusTemplateSet("", &creator.GetDecleration());
        ASSERT_EQ(set->LoadText(Table(rows).c_str()), 1u);
        ASSERT_EQ(set->GetRowNum(), 8);
        SSetThreadStatusTemplates(set);
        L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_dostring(L,
                                "calls = {}\n"
                                "local function log(name) return function(env, tid, s, ...)\n"
                                "  local a = {...}\n"
                                "  for i = 1, select('#', ...) do a[i] = tostring(a[i]) end\n"
                                "  calls[#calls + 1] = name .. ':' .. tid .. ':' .. table.concat(a, ',') end end\n"
                                "StatusEnv = {OnTime = log('time'), OnAdd = log('add'), OnRmv = log('rmv')}\n"),
                  0);
        SSetStatusScriptState(L);
        SSetStatusSender(&Capture);
        g_sent.clear();
        avatar = SNpcStore::GetNpc(SNpcStore::Create(0, 9));
        ASSERT_NE(avatar, nullptr);
        list = avatar->GetStatusList();
    }

    void TearDown() override {
        if (list) list->Unit();
        if (avatar) SNpcStore::Destroy(avatar->GetIndex());
        SSetStatusSender(nullptr);
        SSetStatusScriptState(nullptr);
        SSetThreadStatusTemplates(nullptr);
        if (L) lua_close(L);
        if (set) set->Release();
    }

    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        lua_getglobal(L, "calls");
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    u32 Add(u32 tid, SStatus** out = nullptr) { return list->AddStatus(avatar->GetIndex(), tid, 0, 0, 0, 0, out); }

    SStatusTemplateSetCreator creator;
    SStatusTemplateSet* set = nullptr;
    lua_State* L = nullptr;
    SNpc* avatar = nullptr;
    SNpcStatusList* list = nullptr;
};

TEST_F(Statuses, GroupLevelRefusesWithoutSideEffectsThenReplaces) {
    u32 a = Add(1);
    ASSERT_NE(a, 0u);
    // 'e' to the player; 'd' goes to the other players around, and this avatar stands on no map.
    ASSERT_EQ(g_sent.size(), 1u);
    g_sent.clear();

    SStatus* out = reinterpret_cast<SStatus*>(1);
    EXPECT_EQ(Add(2, &out), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(list->IsHaveStatusByTemplateID(1), 1u);

    // The same level of another template kills A first: 'f' (9 bytes) then 'e' (12 bytes).
    ASSERT_EQ(set->GetInt(1, SSC_LEVEL), 2u);
    set->SetInt(1, SSC_LEVEL, 5);
    u32 b = Add(2);
    ASSERT_NE(b, 0u);
    ASSERT_GE(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].bytes.size(), 9u);
    EXPECT_EQ(g_sent[0].bytes[0], 'f');
    EXPECT_EQ(At<u32>(g_sent[0].bytes, 5), a);
    EXPECT_EQ(g_sent[1].bytes.size(), 12u);
    EXPECT_EQ(g_sent[1].bytes[0], 'e');
    EXPECT_EQ(At<u32>(g_sent[1].bytes, 1), b);
    EXPECT_EQ(g_sent[1].player, 9);
    EXPECT_EQ(list->IsHaveStatusByTemplateID(1), 0u);
}

// A table without the precondition column reads it as -1 like any absent integer column, so the script
// precondition decides every add, the same way each time: a refusal leaves nothing behind.
TEST_F(Statuses, AbsentPrecondColumnLetsThePreconditionDecideEveryAdd) {
    set->Release();
    set = new SStatusTemplateSet("", &creator.GetDecleration());
    ASSERT_EQ(set->LoadText("status_persist\tstatus_group\tstatus_level\r\n0\t0\t0\r\n10000\t1\t1\r\n"), 1u);
    SSetThreadStatusTemplates(set);
    ASSERT_EQ(set->GetInt(0, SSC_PRECOND), 0xFFFFFFFFu);
    ASSERT_EQ(luaL_dostring(L,
                            "allow = 0\n"
                            "StatusEnv.PreCond = function(env, tid, s, launcher, a, b)\n"
                            "  calls[#calls + 1] = 'pre:' .. tid .. ':' .. a .. ',' .. b\n"
                            "  return allow end\n"),
              0);
    for (i32 i = 0; i < 5; ++i) {
        SStatus* out = reinterpret_cast<SStatus*>(1);
        EXPECT_EQ(list->AddStatus(avatar->GetIndex(), 1, 7, 8, 0, 0, &out), 0u);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(Calls(), std::vector<std::string>(5, "pre:1:7,8"));
    EXPECT_TRUE(list->GetStatuses().empty());
    EXPECT_TRUE(g_sent.empty());

    ASSERT_EQ(luaL_dostring(L, "allow = 1"), 0);
    EXPECT_NE(list->AddStatus(avatar->GetIndex(), 1, 7, 8, 0, 0), 0u);
    EXPECT_EQ(list->IsHaveStatusByTemplateID(1), 1u);
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[5], "pre:1:7,8");
    EXPECT_EQ(calls[6].substr(0, 6), "add:1:");
}

TEST_F(Statuses, PilesDecPileAndKillOnce) {
    SStatus* out = nullptr;
    u32 id = Add(4, &out);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Add(4, &out), 0u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetID(), id);
    EXPECT_EQ(Add(4), 0u);
    EXPECT_EQ(list->GetStatusPileCount(4), 3);
    g_sent.clear();
    list->DecPileByID(id);
    ASSERT_EQ(g_sent.size(), 1u);
    const std::string& g = g_sent[0].bytes;
    ASSERT_EQ(g.size(), 10u);
    EXPECT_EQ(g[0], 'g');
    EXPECT_EQ(At<u32>(g, 1), id);
    EXPECT_EQ(g[5], 1);
    EXPECT_EQ(At<i32>(g, 6), 2);
    // The pile change told the script: removal of a pile, then the add of one by nobody.
    std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "rmv:4:1");
    EXPECT_EQ(calls.back().substr(0, 6), "add:4:");

    g_sent.clear();
    SStatus* s = list->FindStatusInstanceByID(id);
    ASSERT_NE(s, nullptr);
    s->Kill();
    s->Kill();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].bytes[0], 'f');
    calls = Calls();
    EXPECT_EQ(calls.back(), "rmv:4:0");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("rmv:4:0")), 1);
}

TEST_F(Statuses, IntervalTickFiresTwiceAndKeepsTheRest) {
    SStatus* out = nullptr;
    ASSERT_NE(Add(3, &out), 0u);
    ASSERT_NE(out, nullptr);
    list->Active1FPS();
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("time:3:")), 2);
    EXPECT_EQ(out->GetAccumulated(), 200u);
    EXPECT_EQ(out->GetPersist(), 9000);
    // Suspended, it neither fires nor loses time.
    out->SuspendResume();
    list->Active1FPS();
    EXPECT_EQ(out->GetPersist(), 9000);
    calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("time:3:")), 2);
}

// Event functions are found once per state: after the status scripts ran again (a new StatusEnv) and the
// found ones were forgotten, events call the new functions, and an event that lost its function calls nothing.
TEST_F(Statuses, RerunScriptsReplaceTheEventFunctions) {
    ASSERT_NE(Add(3), 0u);
    list->Active1FPS();
    ASSERT_EQ(luaL_dostring(L, "StatusEnv = {OnTime = function() calls[#calls + 1] = 'new' end}"), 0);
    SDropStatusEventFns(L);
    list->Active1FPS();
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("time:3:")), 2);
    EXPECT_GT(std::count(calls.begin(), calls.end(), std::string("new")), 0);
    ASSERT_EQ(luaL_dostring(L, "StatusEnv = {}"), 0);
    SDropStatusEventFns(L);
    const size_t before = Calls().size();
    list->Active1FPS();
    EXPECT_EQ(Calls().size(), before);
}

TEST_F(Statuses, PersistZeroAddsAndRemovesAtOnce) {
    EXPECT_EQ(Add(7), 0u);
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].substr(0, 6), "add:7:");
    EXPECT_EQ(calls[1], "rmv:7:0");
    EXPECT_EQ(list->IsHaveStatusByTemplateID(7), 0u);
    EXPECT_EQ(list->GetSubscribers(SSE_ADD), 1u);  // counted until the next tick frees it
    list->Active1FPS();
    EXPECT_EQ(list->GetSubscribers(SSE_ADD), 0u);
    EXPECT_TRUE(list->GetStatuses().empty());
}

// A script that keeps a status after it ended cannot reach the instance another status now uses: its box
// carries the instance's serial, and a call through it is refused.
TEST_F(Statuses, AKeptStatusBoxIsRefusedOnceItsInstanceServesAnother) {
    ASSERT_EQ(tolua_orv_world_all_open(L), 1);
    ASSERT_EQ(luaL_dostring(L, "StatusEnv = {OnAdd = function(env, tid, s) if tid == 4 then kept = s end end}"), 0);
    SDropStatusEventFns(L);
    SStatus* first = nullptr;
    ASSERT_NE(Add(4, &first), 0u);
    ASSERT_EQ(luaL_dostring(L, "return kept:GetTempID()"), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 4);
    lua_pop(L, 1);
    list->RmvStatusByTemplateID(4);
    list->Active1FPS();
    SStatus* second = nullptr;
    ASSERT_NE(Add(1, &second), 0u);
    ASSERT_EQ(second, first) << "the pool hands the freed instance out again";
    ASSERT_NE(luaL_dostring(L, "return kept:GetTempID()"), 0) << "read " << lua_tonumber(L, -1);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("released object as 'self'"), std::string::npos);
    lua_pop(L, 1);
}

// A fan-out reaches each live subscriber once wherever it stands, passes killed ones and the others, and reaches
// one that an earlier subscriber added on the way; each call gets the template and the status's own box.
TEST_F(Statuses, AFanOutReachesEverySubscriberOnceAndOnesAddedOnTheWay) {
    ASSERT_EQ(tolua_orv_world_all_open(L), 1);
    ASSERT_EQ(luaL_dostring(L, "moved = {}\n"
                               "StatusEnv.OnMoved = function(env, tid, s)\n"
                               "  if env ~= StatusEnv or tid ~= 8 or s:GetTempID() ~= 8 then error('bad call') end\n"
                               "  moved[#moved + 1] = s:GetID()\n"
                               "  if #moved == 1 then local t = s:GetTarget() t:AddStatusTo(t, 8) end end"),
              0);
    SDropStatusEventFns(L);
    const u32 a = Add(8);
    ASSERT_NE(Add(6), 0u);
    const u32 b = Add(8);
    ASSERT_NE(Add(6), 0u);
    const u32 c = Add(8);
    ASSERT_TRUE(a && b && c);
    list->RmvStatusByID(b);
    EXPECT_EQ(list->GetSubscribers(SSE_MOVED), 3u) << "a killed status counts until the tick frees it";
    auto moved = [&] {
        std::vector<u32> out;
        lua_getglobal(L, "moved");
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            out.push_back(static_cast<u32>(lua_tonumber(L, -1)));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    };
    list->OnMoved();
    std::vector<u32> got = moved();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], c);
    const u32 d = got[2];
    EXPECT_TRUE(d != a && d != b && d != c && list->FindStatusInstanceByID(d)) << "the one added on the way";
    list->Active1FPS();
    list->OnMoved();
    got = moved();
    EXPECT_EQ(got, (std::vector<u32>{a, c, d, a, c, d})) << "after the tick freed the killed one";
}

// Hands out memory from one arena that starts over with each state, so that a state opened after another
// closed lies at the same address, as a heap may place it.
struct SArenaAlloc {
    static std::vector<unsigned char>& Arena() {
        static std::vector<unsigned char> a(16u << 20);
        return a;
    }
    static size_t& Used() {
        static size_t used = 0;
        return used;
    }
    static void* Alloc(void*, void* ptr, size_t osize, size_t nsize) {
        if (nsize == 0) return nullptr;
        const size_t at = (Used() + 15) & ~static_cast<size_t>(15);
        if (at + nsize > Arena().size()) return nullptr;
        Used() = at + nsize;
        if (ptr) std::memcpy(Arena().data() + at, ptr, osize < nsize ? osize : nsize);
        return Arena().data() + at;
    }
    static lua_State* Open() {
        Used() = 0;
        return lua_newstate(&Alloc, nullptr);
    }
};

// Events run in the state set for the thread at the time: switching between two live states, and closing one and
// opening another at the same address, each call reaches the functions of the state it runs in.
TEST_F(Statuses, EventsReachTheStateTheyRunInAcrossSwitchedClosedAndNewStates) {
    const char* const handler = "calls = calls or {}\n"
                                "StatusEnv = StatusEnv or {}\n"
                                "StatusEnv.OnMoved = function(env, tid) calls[#calls + 1] = NAME .. tid end\n";
    auto open = [&](const char* name) {
        lua_State* s = SArenaAlloc::Open();
        luaL_openlibs(s);
        lua_pushstring(s, name);
        lua_setglobal(s, "NAME");
        EXPECT_EQ(luaL_dostring(s, handler), 0);
        return s;
    };
    auto calls = [](lua_State* s) {
        std::vector<std::string> out;
        lua_getglobal(s, "calls");
        for (int i = 1; i <= static_cast<int>(lua_objlen(s, -1)); ++i) {
            lua_rawgeti(s, -1, i);
            out.push_back(lua_tostring(s, -1));
            lua_pop(s, 1);
        }
        lua_pop(s, 1);
        return out;
    };
    lua_pushstring(L, "a");
    lua_setglobal(L, "NAME");
    ASSERT_EQ(luaL_dostring(L, handler), 0);
    SDropStatusEventFns(L);
    ASSERT_NE(Add(8), 0u);
    list->OnMoved();
    lua_State* other = open("b");
    SSetStatusScriptState(other);
    list->OnMoved();
    SSetStatusScriptState(L);
    list->OnMoved();
    EXPECT_EQ(calls(other), (std::vector<std::string>{"b8"}));
    lua_close(other);
    lua_State* first = nullptr;
    for (const char* name : {"c", "d"}) {
        lua_State* fresh = open(name);
        if (!first) first = fresh;
        ASSERT_EQ(fresh, first) << "the arena places each state where the last one was";
        SSetStatusScriptState(fresh);
        list->OnMoved();
        list->OnMoved();
        EXPECT_EQ(calls(fresh), (std::vector<std::string>(2, std::string(name) + "8"))) << name;
        SSetStatusScriptState(L);
        lua_close(fresh);
    }
    list->OnMoved();
    const std::vector<std::string> got = calls(L);
    EXPECT_EQ(std::count(got.begin(), got.end(), std::string("a8")), 3) << got.size();
}

TEST_F(Statuses, ShortListHoldsFiftyEntries) {
    for (i32 i = 0; i < 60; ++i) ASSERT_NE(Add(6), 0u);
    g_sent.clear();
    list->SyncAllMin(4);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].bytes.size(), 305u);
    EXPECT_EQ(g_sent[0].bytes[0], 'c');
    EXPECT_EQ(At<u32>(g_sent[0].bytes, 1), avatar->GetID());
    EXPECT_EQ(At<u16>(g_sent[0].bytes, 9), 6);
}

TEST_F(Statuses, IdsStartBelowTheTopAndSkipZero) {
    // The store is process-wide; the first ids of this run are checked by value when this test runs first.
    u32 next = SStatusStore::PeekNextId();
    SStatus* a = SStatusMgr::CreateStatus(1, 0);
    SStatus* b = SStatusMgr::CreateStatus(1, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetID(), next);
    EXPECT_EQ(b->GetID(), next + 1);
    EXPECT_EQ(SStatusMgr::CreateStatus(9, 0), nullptr) << "no such row";
    EXPECT_EQ(SStatusMgr::CreateStatus(0, 0), nullptr);
    SStatusMgr::DestroyStatus(a);
    SStatusMgr::DestroyStatus(b);
    // Walk the counter across the top: 0 never comes out.
    for (u32 i = SStatusStore::PeekNextId(); i != 0; i = SStatusStore::PeekNextId()) {
        SStatus* s = SStatusMgr::CreateStatus(1, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->GetID(), 0u);
        SStatusMgr::DestroyStatus(s);
    }
    SStatus* s = SStatusMgr::CreateStatus(1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetID(), 1u);
    SStatusMgr::DestroyStatus(s);
}

TEST_F(Statuses, BlobKeepsOfflineTimeAndWholeRecordsOnly) {
    ASSERT_NE(list->AddStatus(avatar->GetIndex(), 5, 0, 0, 7, 8, nullptr, 9), 0u);
    ASSERT_NE(Add(4), 0u);  // not saved
    u8 buf[SNpcStatusList::kSaveBuffer];
    i32 size = sizeof buf;
    ASSERT_EQ(list->SaveToBuff(buf, size), 1u);
    ASSERT_EQ(size, 6 + 44);
    EXPECT_EQ(At<u16>(std::string(reinterpret_cast<char*>(buf), size), 0), 1);

    struct Case {
        i64 away;
        i32 persist;
    } cases[] = {{30, 30000}, {70, 1}};
    for (const Case& c : cases) {
        std::string blob(reinterpret_cast<char*>(buf), size);
        i64 saved = SGetTime() - c.away;
        std::memcpy(&blob[6 + 24], &saved, 8);
        list->Unit();
        g_sent.clear();
        ASSERT_EQ(list->LoadFromBuff(reinterpret_cast<const u8*>(blob.data()), static_cast<i32>(blob.size())), 1u);
        ASSERT_EQ(list->GetStatuses().size(), 1u);
        SStatus* s = list->GetStatuses()[0];
        EXPECT_EQ(s->GetTempID(), 5u);
        EXPECT_EQ(s->GetIntVal(0), 7);
        EXPECT_EQ(s->GetIntVal(2), 9);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0].bytes[0], 'e');
        EXPECT_EQ(At<i32>(g_sent[0].bytes, 7), c.persist);
    }
    // 1 ms left: the next tick ends it with 'f'.
    g_sent.clear();
    list->Active1FPS();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].bytes[0], 'f');

    // A count that promises more records than the length holds loads the whole ones only.
    std::string blob(reinterpret_cast<char*>(buf), size);
    i32 three = 3;
    std::memcpy(&blob[2], &three, 4);
    blob.resize(50 + 20);
    list->Unit();
    ASSERT_EQ(list->LoadFromBuff(reinterpret_cast<const u8*>(blob.data()), static_cast<i32>(blob.size())), 1u);
    EXPECT_EQ(list->GetStatuses().size(), 1u);
    list->Unit();
    EXPECT_EQ(list->LoadFromBuff(reinterpret_cast<const u8*>(blob.data()), 49), 1u);
    EXPECT_TRUE(list->GetStatuses().empty());
}

}  // namespace
