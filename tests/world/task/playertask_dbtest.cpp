// The task book in a running world: its block, its client messages and the task flow through a stub TaskEnv.
#include <lua.hpp>

#include <algorithm>
#include <cstring>

#include "platform/raw_bytes.h"
#include "platform/time.h"
#include "script/scriptenv.h"
#include "tests/support/item_support.h"
#include "tests/world/task/task_tab_text.h"
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/itemlist.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/npcstatus.h"
#include "world/map/map_cfgs.h"
#include "world/npc/npc.h"
#include "world/player/player_clientcall.h"
#include "world/player/wplayer_ibagent.h"
#include "world/player/wplayer_svruistate.h"
#include "world/task/playertask.h"
#include "world/society/wplayer_teamagent.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_mgr.h"
#include "world/task/task_time.h"
#include "world/task/task_modules.h"
#include "world/task/world_globaltaskagent.h"
#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"

namespace {

// The stub task scripts: every hook records its call in `calls`; answers are steered by globals.
const char* kTaskEnv = R"(
calls = {}
local function note(s) calls[#calls + 1] = s end
allowLoad = 1
allowRwd = 1
rjctBack = 0
TaskEnv = {}
function TaskEnv:LoadTask(p, id) note("LoadTask " .. id) return allowLoad end
function TaskEnv:UnLoadTask(p, id) note("UnLoadTask " .. id) return 1 end
function TaskEnv:GetRcvTxtId(p, id) return 31, 32 end
function TaskEnv:AcptRcv(p, id) note("AcptRcv " .. id) p:GetTask():GainTask(id) return 1 end
function TaskEnv:RjctRcv(p, id) note("RjctRcv " .. id) return rjctBack end
function TaskEnv:CanRwd(p, id) note("CanRwd " .. id) return allowRwd end
function TaskEnv:GetIsAutoRwd(id) return 0 end
function TaskEnv:RwdTask(p, id, choice)
    note("RwdTask " .. id .. " " .. choice)
    p:GetTask():CompleteTask(id)
    return 1
end
function TaskEnv:CanDel(p, id) return 1 end
function TaskEnv:OnParamChg(p, id, t)
    local keys = {}
    for k, v in pairs(t) do keys[#keys + 1] = k .. "=" .. v end
    table.sort(keys)
    note("OnParamChg " .. id .. " " .. table.concat(keys, ","))
end
function TaskEnv:ChkItemCond(p, id) note("ChkItemCond " .. id) end
function TaskEnv:FetchMainProgress(p) return 7 end
noteResets = 0
function TaskEnv:DayTrigger(p) if noteResets == 1 then note("DayTrigger") end end
function TaskEnv:WeakTrigger(p) if noteResets == 1 then note("WeakTrigger") end end
function TaskEnv:TaskValStatusRefresh(p, s, v, t)
    if noteResets == 1 then note("TaskValStatusRefresh " .. s .. " " .. v .. " " .. t) end
end
function TaskEnv:SetTaskEnabled(id, v) note("SetTaskEnabled " .. id .. " " .. v) end
shareBack = 1
function TaskEnv:Abandon(p, id) note("Abandon " .. id) p:GetTask():DelProcTask(id) return 1 end
function TaskEnv:Share(p, t, id) note("Share " .. id .. " " .. t:GetID()) return shareBack end
)";

// Task rows: 6 a branch task (view-limited), 3 an activity, 5 one that completes by itself (scheduleval 5),
// 7 one that lends the profession skill; the others plain main tasks.
std::string TaskTable() {
    // The header row of the table. The order here is free for the rest of the function, since
    // values are chosen by column name and not by position.
    const char* cols[] = {"id", "name", "flags", "scoreid", "actjoinBuff", "signupBuff", "desccircle", "descparam",
                          "descminval", "expecttime", "failpar_exp", "failpar_silver", "failpar_money",
                          "failpar_taskval", "incpar_exp", "incpar_silver", "incpar_money", "incpar_taskval", "group",
                          "enabled", "category", "activitytype", "datetype", "dateparam", "timeparam", "singupimage",
                          "gainef", "direactive", "recommandlv", "autorunmask", "taskdonelimit", "publish",
                          "scheduleval", "clickscripts", "apptype", "task_color", "task_simp_desc"};
    const u32 n = sizeof cols / sizeof cols[0];
    std::string text, marks;
    // The first two lines are built together: the column names and a line with 1 under each of
    // them. The task rows follow.
    for (u32 i = 0; i < n; ++i) {
        text += (i ? "\t" : "") + std::string(cols[i]);
        marks += i ? "\t1" : "1";
    }
    text += "\r\n" + marks + "\r\n";
    for (u32 id = 1; id <= 8; ++id) {
        for (u32 i = 0; i < n; ++i) {
            // Cells not named below hold 0, so a new column changes nothing until a task needs it.
            std::string v = "0";
            const std::string c = cols[i];
            if (c == "id") v = std::to_string(id);
            if (c == "name") v = "task" + std::to_string(id);
            if (c == "category") v = id == 6 ? "2" : id == 3 ? "3" : "1";
            if (c == "scheduleval" && id == 5) v = "5";
            if (c == "flags" && id == 7) v = "4";
            // Tasks 1 and 2 share group 9 and the rest are in group 0.
            if (c == "group") v = id <= 2 ? "9" : "0";
            // The activity's reward columns.
            if (id == 3) {
                // These numbers are the factors of the activity reward test: 10 for the expected
                // time, and parameters in thousandths, so 2000 doubles, 1000 keeps and 500 halves.
                if (c == "expecttime") v = "10";
                if (c == "incpar_exp") v = "2000";
                if (c == "incpar_silver") v = "1000";
                if (c == "incpar_taskval") v = "500";
                if (c == "failpar_exp") v = "500";
                // The task value that also receives the score: the reward test finds its 7 points
                // in value 60.
                if (c == "scoreid") v = "60";
            }
            text += (i ? "\t" : "") + v;
        }
        text += "\r\n";
    }
    return text;
}

class PlayerTaskTest : public wptest::WorldPlayers {
protected:
    // Everything the config reads has to be on disk before its table is registered, so the files
    // are written and copied first and the registration loop comes after them.
    void BeforeCfgLoad() override {
        // The tests work with these values: the day turns at 05:00, the week on weekday 1, value
        // 35 is refilled to 10, and 3600 and 7200 are the durations the reset test finds in its
        // status calls.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_daytask_hour=5\r\n"
                                       "player_weaktask_wday=1\r\nplayer_common_randtask_times=10\r\n"
                                       "player_doubleexptime=3600\r\nplayer_tribbleexptime=7200\r\nplayer_box_initsize=48\r\n"));
        ASSERT_EQ(system("mkdir -p settings/task"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/task/task.txt", TaskTable()));
        ASSERT_EQ(system("mkdir -p settings/dummy && cp " ORV_SOURCE_DIR "/sample/settings/dummy/taskvaldesc.txt "
                         "settings/dummy/ && cp " ORV_SOURCE_DIR "/sample/settings/task/taskrandrange.txt "
                         ORV_SOURCE_DIR "/sample/settings/task/circletaskseries.txt settings/task/"),
                  0);
        for (const char* name : {"task", "taskvaldesc", "taskrandrange", "circletaskseries"})
            ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, name), 1) << name;
        // Up to the profession skills that task 7 lends.
        wptest::RegTestSkillTables(g_CfgMgr, 779);
    }
    // Puts the stub hooks into the world's script state after the world is up. Writing globals
    // there has to be allowed first, or the chunk could not define TaskEnv.
    void SetUp() override {
        WorldPlayers::SetUp();
        if (HasFatalFailure()) return;
        OnWorld([&] {
            IScriptEnv* env = SGetScriptEnv();
            ASSERT_TRUE(env->EnableGlobalDataModify(1));
            ASSERT_TRUE(env->DoString(kTaskEnv));
        });
    }
    // The 0x7D messages the client got since the last call, each as its bytes.
    std::vector<std::string> TaskMsgs(u32 slot) {
        FlushClients();
        // The message list is filled from elsewhere, so it is read and cleared under the
        // connection's lock. The clear drops messages of other kinds as well: a test that wants
        // those must look before calling this.
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (!m.empty() && static_cast<u8>(m[0]) == 0x7D) out.push_back(m);
        conns[slot].msgs.clear();
        conns[slot].sent.clear();
        return out;
    }
    // The script's record of hook calls, then cleared.
    std::string Calls() {
        std::string s;
        OnWorld([&] {
            IScriptEnv* env = SGetScriptEnv();
            lua_State* L = env->GetState();
            // The stack holds the table library, its concat function, the list and the separator.
            // The call takes the last three and leaves one result, so the pop of 2 removes that
            // result and the library.
            lua_getglobal(L, "table");
            lua_getfield(L, -1, "concat");
            lua_getglobal(L, "calls");
            lua_pushstring(L, ";");
            // If the call fails the text stays empty, which a test expecting no calls could not
            // tell from an empty list.
            if (lua_pcall(L, 2, 1, 0) == 0 && lua_isstring(L, -1)) s = lua_tostring(L, -1);
            lua_pop(L, 2);
            // The hooks look up the global by name at each call, so a new table is enough to start
            // a fresh record.
            env->DoString("calls = {}");
        });
        return s;
    }
    void Lua(const char* text) {
        OnWorld([&] { ASSERT_TRUE(SGetScriptEnv()->DoString(text)); });
    }
};

// Takes ints so that bytes above 127 can be written as plain numbers: 255 ends up as the byte FF
// whatever the sign of char.
std::string Msg(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// The value's bytes as they lie in memory, which on a little-endian machine is the order of the
// stored block and of the messages.
std::string Le32(u32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// One stored block: values, done records, notes (id, params, time conditions), random-map-task picks (map, task).
struct Block {
    // The lists are written in this order and their sizes go into the head, so a test can describe
    // a block by its records and let Bytes() do the layout. Ids are not checked, which is how
    // out-of-range records get in.
    std::vector<std::pair<u16, u32>> vals;
    std::vector<std::pair<u16, u8>> done;
    std::vector<u16> notes;
    std::vector<std::pair<u32, u32>> picks;
    std::string Bytes() const {
        // The head is five 16-bit numbers, 10 bytes: a 2, then the counts of values, done records,
        // notes and picks.
        std::string b(10, '\0');
        u16 head[5] = {2, static_cast<u16>(vals.size()), static_cast<u16>(done.size()), static_cast<u16>(notes.size()),
                       static_cast<u16>(picks.size())};
        std::memcpy(&b[0], head, 10);
        // A value record is 6 bytes, a 16-bit id and a 32-bit value; a done record below is 3
        // bytes, the id and a one-byte counter.
        for (auto [id, v] : vals) b += std::string(reinterpret_cast<char*>(&id), 2) + Le32(v);
        for (auto [id, c] : done) b += std::string(reinterpret_cast<char*>(&id), 2) + static_cast<char>(c);
        // A note takes 42 bytes: the id, five parameters and five time conditions. The parameters
        // are 1 to 5, so parameter 4 must read 5 after loading, and no condition has started.
        for (u16 id : notes) {
            b += std::string(reinterpret_cast<char*>(&id), 2);
            for (int k = 0; k < 5; ++k) b += Le32(static_cast<u32>(k + 1));
            for (int k = 0; k < 5; ++k) b += Le32(kTaskTimeNotStarted);
        }
        for (auto [map, task] : picks) b += Le32(map) + Le32(task);
        return b;
    }
};

TEST_F(PlayerTaskTest, ANewRoleGetsItsNotesMessageAndSavesAnEmptyHeader) {
    SPlayer* p = Enter(501, "TaskNew", 0);
    ASSERT_NE(p, nullptr);
    std::vector<std::string> got;
    // Entering sends task messages of several kinds; the second byte 0 picks out the notes
    // message, of which there must be exactly one.
    for (const std::string& m : TaskMsgs(0))
        if (static_cast<u8>(m[1]) == 0) got.push_back(m);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 4104u);
    EXPECT_EQ(SGetRaw<u16>(reinterpret_cast<const u8*>(got[0].data()) + 2), 7u);  // FetchMainProgress
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        EXPECT_TRUE(t.IsLoaded());
        // Entering the game sets values of its own; a book read from an empty block saves an empty header.
        t.Unit();
        t.Init(p->GetIndex());
        // No bytes at all is the valid state of a new role and succeeds, unlike a block that is
        // shorter than its head.
        ASSERT_EQ(t.LoadFromBuff(nullptr, 0), 1u);
        u8 buf[SPlayerTask::kBlockSize];
        ASSERT_EQ(t.SaveToBuff(buf), 10u);
        const u8 head[10] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(buf, head, 10), 0);
    });
}

TEST_F(PlayerTaskTest, ValuesAndCountersSendTheirMessagesWithinTheirRanges) {
    SPlayer* p = Enter(502, "TaskVals", 0);
    ASSERT_NE(p, nullptr);
    TaskMsgs(0);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        // The comparison uses 256 and finds a change, so a message goes out; the byte stored and
        // told is 0.
        t.ChgTaskDoneCnt(9, 256);  // differs from 0 as a whole number, stores its low byte
        t.ModTaskVal(40, 0);       // nothing changes, the message still goes
        t.ChgTaskVal(41, 5);
        t.ChgTaskVal(41, 5);       // unchanged: nothing
        // Ids run to 512, so 513 is ignored and sends nothing. Bit 32 below is outside a 32-bit
        // value and is ignored too, leaving value 41 at 5.
        t.ChgTaskVal(513, 1);
        t.ChgTaskValBit(41, 32, 1);
        EXPECT_EQ(t.GetTaskValBit(41, 32), 0u);
        EXPECT_EQ(t.GetTaskVal(41), 5u);
        EXPECT_EQ(t.GetTaskDoneCnt(9), 0);
        // From 255 one more is 256, whose low byte is 0: this path wraps. Deleting a finished
        // task, tested further down, stays at 255 instead.
        t.ChgTaskDoneCnt(9, 255);
        t.ModTaskDoneCnt(9, 1);  // 256 again: 0
        EXPECT_EQ(t.GetTaskDoneCnt(9), 0);
        // Temporaries stay on the server: none of these calls adds a message to the list below.
        t.ChgTmpVal(3, 9);
        t.ModTmpVal(3, 0);
        EXPECT_EQ(t.GetTmpVal(3), 9);
        // Bit 32 reads bit 0 of the value 9, which is binary 1001, so the answer is 1. The same
        // bit number on a task value gave 0 above.
        EXPECT_EQ(t.GetTaskTmpValBit(3, 32), 1u);  // bit numbers of temporaries wrap
        // Type 0 reads the temporaries and type 1 the task values; an unknown type gives 0.
        EXPECT_EQ(t.GetValByType(0, 3), 9);
        EXPECT_EQ(t.GetValByType(1, 41), 5);
        EXPECT_EQ(t.GetValByType(5, 41), 0);
    });
    // Kind 11 is a counter, with a 32-bit id and one byte. Kind 13 is a value, with a 16-bit id
    // and a 32-bit number. Five messages in call order prove that the ignored calls were silent.
    const std::vector<std::string> want = {
        Msg({0x7D, 11, 9, 0, 0, 0, 0}),  Msg({0x7D, 13, 40, 0, 0, 0, 0, 0}), Msg({0x7D, 13, 41, 0, 5, 0, 0, 0}),
        Msg({0x7D, 11, 9, 0, 0, 0, 255}), Msg({0x7D, 11, 9, 0, 0, 0, 0})};
    EXPECT_EQ(TaskMsgs(0), want);
}

// A stored block of 75 notes: the book takes the first 72 and leaves the rest out.
TEST_F(PlayerTaskTest, ABlockOfMoreThanSeventyTwoNotesKeepsTheFirstSeventyTwo) {
    SPlayer* p = Enter(530, "TaskLimit", 0);
    ASSERT_NE(p, nullptr);
    TaskMsgs(0);
    Block b;
    // Ids 1 to 75 in order, so the id of a note is also its place and the cut after 72 shows
    // directly: 72 is found, 73 and 75 are not.
    for (u16 id = 1; id <= 75; ++id) b.notes.push_back(id);
    const std::string full = b.Bytes();
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        t.Unit();
        t.Init(p->GetIndex());
        ASSERT_EQ(t.LoadFromBuff(reinterpret_cast<const u8*>(full.data()), static_cast<u32>(full.size())), 1u);
        EXPECT_EQ(t.GetNoteCount(), 72u);
        EXPECT_NE(t.GetProcTaskQuery(72), nullptr);
        EXPECT_EQ(t.GetProcTaskQuery(73), nullptr);
        EXPECT_EQ(t.GetProcTaskQuery(75), nullptr);
    });
}

TEST_F(PlayerTaskTest, ABlockLoadsClippedClocksCutRecordsAndRefusedTasks) {
    SPlayer* p = Enter(503, "TaskLoad", 0);
    ASSERT_NE(p, nullptr);
    TaskMsgs(0);
    Calls();
    // A moment the server clock cannot have reached during the test, used once in a value that
    // holds a time and once in one that does not.
    const u32 tomorrow = static_cast<u32>(SUnixTimeStamp()) + 86400;
    Block b;
    // Value 600 and, in the next line, counter 5000 are beyond the id ranges. They must be skipped
    // without spoiling the records after them.
    b.vals = {{10, tomorrow}, {11, tomorrow}, {600, 1}};
    b.done = {{4, 3}, {5000, 1}};
    b.notes = {1, 6};
    const std::string full = b.Bytes();
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        t.Unit();
        t.Init(p->GetIndex());
        ASSERT_EQ(t.LoadFromBuff(reinterpret_cast<const u8*>(full.data()), static_cast<u32>(full.size())), 1u);
        EXPECT_LE(t.GetTaskVal(10), static_cast<u32>(SUnixTimeStamp()));  // a clock value of tomorrow is now
        EXPECT_EQ(t.GetTaskVal(11), tomorrow);                              // others keep their value
        EXPECT_EQ(t.GetTaskDoneCnt(4), 3);
        ASSERT_NE(t.GetProcTaskQuery(1), nullptr);
        EXPECT_EQ(t.GetProcTaskQuery(1)->GetParam(4), 5);
        EXPECT_EQ(t.GetLimitViewCnt(), 1u);  // task 6 is a branch task
        // Saved again: the out-of-range records are gone, the rest in ascending order.
        u8 buf[SPlayerTask::kBlockSize];
        const u32 n = t.SaveToBuff(buf);
        // 10 for the head, two values of 6 bytes, one counter of 3 and two notes of 42 make 109
        // bytes. The block loaded had a third value and a second counter.
        EXPECT_EQ(n, 10u + 2 * 6 + 3 + 2 * 42);

        // A blob whose counts promise more than it holds is read up to its last whole record.
        t.Unit();
        t.Init(p->GetIndex());
        // 19 bytes: the head, the first value whole and 3 of the 6 bytes of the second. The head
        // still promises three values, two counters and two notes, so the reader has to check the
        // length and not rely on the counts.
        const std::string cut = full.substr(0, 10 + 6 + 3);
        ASSERT_EQ(t.LoadFromBuff(reinterpret_cast<const u8*>(cut.data()), static_cast<u32>(cut.size())), 1u);
        EXPECT_EQ(t.GetTaskVal(10) != 0, true);
        EXPECT_EQ(t.GetTaskVal(11), 0u);
        EXPECT_EQ(t.GetNoteCount(), 0u);

        // 1 to 9 bytes fail; a refused LoadTask leaves the book unloaded and unsaveable.
        t.Unit();
        t.Init(p->GetIndex());
        // Nine bytes cannot hold the 10-byte head, so the load fails before anything is read and
        // no hook is called.
        EXPECT_EQ(t.LoadFromBuff(reinterpret_cast<const u8*>(full.data()), 9), 0u);
        EXPECT_EQ(t.IsLoaded(), 0u);
        // The first refusal ends the load: the call record shows LoadTask 1 once more and no
        // second call for task 6.
        SGetScriptEnv()->DoString("allowLoad = 0");
        EXPECT_EQ(t.LoadFromBuff(reinterpret_cast<const u8*>(full.data()), static_cast<u32>(full.size())), 0u);
        EXPECT_EQ(t.IsLoaded(), 0u);
        u8 ctx[8] = {};
        // Saving an unloaded book writes nothing, so a failed load cannot replace the stored block
        // with an empty one.
        EXPECT_EQ(t.Save(ctx, sizeof ctx), 0u);
        SGetScriptEnv()->DoString("allowLoad = 1");
    });
    // In order: the full load, the release of its two notes, and the refused load. The cut block
    // and the short one held no note and left no trace.
    EXPECT_EQ(Calls(), "LoadTask 1;LoadTask 6;UnLoadTask 1;UnLoadTask 6;LoadTask 1");
}

// Maps 1 and 2 name random-map-task rules 1 (the sample's: task 2) and 9 (no such row); map 3 names none.
class TaskPicks : public PlayerTaskTest {
protected:
    // The base comes first because it makes the settings directory the copy below needs and
    // registers the other task tables.
    void BeforeCfgLoad() override {
        PlayerTaskTest::BeforeCfgLoad();
        wptest::RegTestMapTables(g_CfgMgr,
                                 {{1, {{"map_random_task_rand_id", 1}}}, {2, {{"map_random_task_rand_id", 9}}}, {3, {}}},
                                 {});
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/task/randtask.txt settings/task/"), 0);
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "TaskRand"), 1);
    }
    // The map tables are dropped after the base has taken the world down, since the world uses
    // them until then.
    void TearDown() override {
        PlayerTaskTest::TearDown();
        wptest::EndTestMapTables();
    }
};

TEST_F(TaskPicks, PicksOfMapsWithARuleLoadWithTheirPlaceInItAndSaveUnchanged) {
    SPlayer* p = Enter(509, "TaskPick", 0);
    ASSERT_NE(p, nullptr);
    Block b;
    // The same task on three maps, so what differs is the map's rule alone: one that has a row,
    // one whose row is missing and none at all.
    b.picks = {{1, 2}, {2, 2}, {3, 2}};
    const std::string one = b.Bytes();
    b.picks = {{1, 7}};
    const std::string other = b.Bytes();
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        t.Unit();
        t.Init(p->GetIndex());
        ASSERT_EQ(t.LoadFromBuff(reinterpret_cast<const u8*>(one.data()), static_cast<u32>(one.size())), 1u);
        ASSERT_NE(t.GetRandTaskPick(1), nullptr);
        EXPECT_EQ(t.GetRandTaskPick(1)->taskId, 2u);
        // The place counts from 0: task 2 is the first entry of the sample's rule 1.
        EXPECT_EQ(t.GetRandTaskPick(1)->index, 0);
        EXPECT_EQ(t.GetRandTaskPick(2), nullptr);  // its rule has no row
        EXPECT_EQ(t.GetRandTaskPick(3), nullptr);  // no rule
        u8 buf[SPlayerTask::kBlockSize];
        const u32 n = t.SaveToBuff(buf);
        // One pick of 8 bytes is left after the head; the two that were dropped at loading are not
        // written back.
        ASSERT_EQ(n, 10u + 8u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf) + 10, 8), Le32(1) + Le32(2));
        // A task outside the rule keeps its pick with no place in it.
        t.Unit();
        t.Init(p->GetIndex());
        ASSERT_EQ(t.LoadFromBuff(reinterpret_cast<const u8*>(other.data()), static_cast<u32>(other.size())), 1u);
        ASSERT_NE(t.GetRandTaskPick(1), nullptr);
        EXPECT_EQ(t.GetRandTaskPick(1)->index, -1);
        EXPECT_EQ(t.SaveToBuff(buf), 10u + 8u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf) + 10, 8), Le32(1) + Le32(7));
    });
}

TEST_F(PlayerTaskTest, TheSaveBudgetStopsEachSectionAtItsFirstRecordThatDoesNotFit) {
    SPlayer* p = Enter(504, "TaskFull", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        // Fills the book beyond what a block can hold: all 512 values, 4000 counters and one note.
        for (u32 id = 1; id <= 512; ++id) t.ChgTaskVal(id, 1);
        for (u32 id = 1; id <= 4000; ++id) t.ChgTaskDoneCnt(id, 1);
        t.GainTask(1);
        u8 buf[SPlayerTask::kBlockSize];
        // 10 + 3072 + 7158 = 10240 bytes, the whole block. The 1614 counters that do not fit are
        // left out.
        ASSERT_EQ(t.SaveToBuff(buf), SPlayerTask::kBlockSize);
        // 512 values take 3072 bytes; 2386 done records fill the remaining 7158 exactly; no room for a note.
        EXPECT_EQ(SGetRaw<u16>(buf + 2), 512u);
        // The head must tell the number of records written, not the number held, or a later load
        // would run past the records.
        EXPECT_EQ(SGetRaw<u16>(buf + 4), 2386u);
        EXPECT_EQ(SGetRaw<u16>(buf + 6), 0u);
    });
}

TEST_F(PlayerTaskTest, ReceiveDialogAcceptGainParamChangeAndRewardRunInOrder) {
    SPlayer* p = Enter(505, "TaskFlow", 0);
    ASSERT_NE(p, nullptr);
    TaskMsgs(0);
    Calls();
    OnWorld([&] {
        SWPlayerSvrUIState& ui = p->GetSvrUIState();
        // Opens the receive dialog for task 5, which the book then reports as its dialog task. An
        // answer is accepted for that task and no other.
        ui.OpenTaskRecv(5, 12, "k");
        SPlayerTask& t = p->GetTask();
        EXPECT_EQ(t.GetDlgTaskId(), 5u);
        t.RspRspTaskRcv(6, 1);  // not the dialog's task: ignored
        EXPECT_EQ(t.IsTaskProc(5), 0u);
        // The acceptance closes the dialog and then runs the AcptRcv hook; the stub's hook is what
        // puts the task into the book.
        t.RspRspTaskRcv(5, 1);
        EXPECT_EQ(t.IsTaskProc(5), 1u);
        EXPECT_EQ(ui.GetCurUIType(), SPSUI_NONE);
        // scheduleval 5: a parameter change checks the reward at once, and the reward completes the task.
        t.GetProcTaskQuery(5)->ChgParam(0, 3);
        EXPECT_EQ(t.IsTaskProc(5), 0u);
        EXPECT_EQ(t.GetTaskDoneCnt(5), 1);
        // The schedule points of a task go to value 25 when it completes, here the 5 from the
        // table.
        EXPECT_EQ(t.GetTaskVal(25), 5u);
    });
    std::vector<std::string> got = TaskMsgs(0);
    const std::vector<std::string> want = {
        Msg({0x7D, 4}),                                    // the receive dialog closes
        Msg({0x7D, 7, 5, 0, 0, 0}),                        // note added
        Msg({0x7D, 8, 5, 0, 0, 0, 0, 3, 0, 0, 0}),         // parameter 0 = 3
        Msg({0x7D, 13, 25, 0, 5, 0, 0, 0}),                // schedule points
        Msg({0x7D, 9, 5, 0, 0, 0, 1, 1}),                  // deleted, finished, counter 1
    };
    EXPECT_EQ(got, want);
    // The reward is checked before it is given, and choice 0 is passed since no dialog was
    // involved. OnParamChg is absent: that hook belongs to the book's step, and no step has run
    // here.
    EXPECT_EQ(Calls(), "AcptRcv 5;CanRwd 5;RwdTask 5 0");
}

TEST_F(PlayerTaskTest, ReAddingResetsANoteAndAFullBookTakesNothing) {
    SPlayer* p = Enter(506, "TaskMany", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        ASSERT_EQ(t.GainTask(6), 1u);
        t.GetProcTaskQuery(6)->ChgParam(1, 4);
        // Taking a task again keeps its one note but starts it over, so parameter 1 falls back to
        // 0 and the count of limited tasks stays at 1.
        ASSERT_EQ(t.GainTask(6), 1u);
        EXPECT_EQ(t.GetProcTaskQuery(6)->GetParam(1), 0);
        EXPECT_EQ(t.GetLimitViewCnt(), 1u);
        // Ids from 100 on have no row in the task table, yet they are taken as notes. The loop
        // depends on that to reach the limit.
        for (u32 id = 100; t.GetNoteCount() < SPlayerTask::kMaxNotes; ++id) t.GainTask(id);
        t.GetProcTaskQuery(6)->ChgParam(1, 4);
        EXPECT_EQ(t.GainTask(6), 0u);  // the limit comes before the reset
        EXPECT_EQ(t.GetProcTaskQuery(6)->GetParam(1), 4);
        EXPECT_EQ(t.CanGainTask(), 0u);
        // Reformat drops every note without hooks.
        t.Reformat();
        EXPECT_EQ(t.GetNoteCount(), 0u);
        EXPECT_EQ(t.GetLimitViewCnt(), 0u);
    });
}

TEST_F(PlayerTaskTest, ActivityTasksAndProfessionSkillsFollowTheNote) {
    SPlayer* p = Enter(507, "TaskAct", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        t.GainTask(3);
        // The running activity is shown in the player's shared data and is taken back to 0 when
        // its note goes.
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_ACTIVITY), 3);
        // The second argument 0 deletes the task as unfinished, so its counter does not move.
        t.DelProcTask(3, 0);
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_ACTIVITY), 0);
        EXPECT_EQ(t.GetTaskDoneCnt(3), 0);
        // Four skills, one per profession: 779 for profession 1, 778 for 2, 777 for 3 and 776
        // otherwise. That is why the fixture registers skills up to 779.
        const u32 skill = 776 + (p->GetProf() == 1 ? 3 : p->GetProf() == 2 ? 2 : p->GetProf() == 3 ? 1 : 0);
        t.GainTask(7);
        EXPECT_NE(p->GetNpc()->GetSkillList()->FindSkill(skill), nullptr);
        // The skill is lent and not learned: completing the task takes it away together with the
        // note.
        t.CompleteTask(7);
        EXPECT_EQ(p->GetNpc()->GetSkillList()->FindSkill(skill), nullptr);
        // A counter at 255 stays at 255.
        t.ChgTaskDoneCnt(1, 255);
        t.GainTask(1);
        t.DelProcTask(1, 1);
        EXPECT_EQ(t.GetTaskDoneCnt(1), 255);
    });
}

TEST_F(PlayerTaskTest, TheStepTellsChangedParametersByRunningCountThreeNotesAtATime) {
    SPlayer* p = Enter(508, "TaskStep", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        // Four notes, one more than a step handles, so the last one is left for the second step.
        for (u32 id : {1u, 2u, 4u, 6u}) t.GainTask(id);
        // Parameters 1 and 3 change, but the hook's table numbers them 0 and 1 as they come. Both
        // values are 1, hence 0=1,1=1; the table does not say which parameters they were.
        t.GetProcTaskQuery(2)->ChgParam(1, 1);
        t.GetProcTaskQuery(2)->ChgParam(3, 1);
    });
    Calls();
    OnWorld([&] {
        // The first step covers tasks 1, 2 and 4 and the second goes on with 6, without starting
        // again at 1. Within a note the changed parameters are told before the item check.
        p->GetTask().Active();
        p->GetTask().Active();
    });
    EXPECT_EQ(Calls(), "ChkItemCond 1;OnParamChg 2 0=1,1=1;ChkItemCond 2;ChkItemCond 4;ChkItemCond 6");
}

// A book keeps its owner's script box between steps: each book's hooks get their own player, also after a
// chunk has run in the state and after the book has been let go and bound again.
TEST_F(PlayerTaskTest, EachBooksStepPassesItsOwnPlayer) {
    SPlayer* a = Enter(531, "TaskOwnA", 0);
    SPlayer* b = Enter(532, "TaskOwnB", 1);
    ASSERT_TRUE(a && b);
    // The hooks are replaced by ones that write the player's name, so a call made with another
    // book's player shows up in the record.
    Lua("function TaskEnv:ChkItemCond(p, id) calls[#calls + 1] = p:GetName() .. ' ' .. id end\n"
        "function TaskEnv:OnParamChg(p, id, t) calls[#calls + 1] = 'chg ' .. p:GetName() .. ' ' .. id end");
    OnWorld([&] {
        a->GetTask().GainTask(1);
        b->GetTask().GainTask(2);
        b->GetTask().GetProcTaskQuery(2)->ChgParam(0, 3);
    });
    Calls();
    OnWorld([&] {
        a->GetTask().Active();
        b->GetTask().Active();
    });
    EXPECT_EQ(Calls(), "TaskOwnA 1;chg TaskOwnB 2;TaskOwnB 2");
    // Running this chunk between the steps is part of the test: the script box a book keeps must
    // still name its owner afterwards. The steps then run in the opposite order.
    Lua("function TaskEnv:ChkItemCond(p, id) calls[#calls + 1] = 'again ' .. p:GetName() .. ' ' .. id end");
    OnWorld([&] {
        b->GetTask().Active();
        a->GetTask().Active();
    });
    EXPECT_EQ(Calls(), "again TaskOwnB 2;again TaskOwnA 1");
    OnWorld([&] {
        SPlayerTask& t = a->GetTask();
        t.Unit();
        // Binds the first player's book to the second player. The hook must now name TaskOwnB
        // although the book object is the same one, so the kept script box has to be renewed with
        // the binding.
        t.Init(b->GetPoolIndex());
        ASSERT_TRUE(t.LoadFromBuff(nullptr, 0));
        t.GainTask(4);
        t.Active();
        t.Unit();
        // Back to the first player. The expected record also shows that each release unloads the
        // note held at that time, task 1 and then task 4.
        t.Init(a->GetPoolIndex());
        ASSERT_TRUE(t.LoadFromBuff(nullptr, 0));
        t.GainTask(5);
        t.Active();
    });
    EXPECT_EQ(Calls(), "UnLoadTask 1;again TaskOwnB 4;UnLoadTask 4;again TaskOwnA 5");
}

TEST_F(PlayerTaskTest, TheRewardDialogReopensItsDialogueOnALeftReward) {
    SPlayer* p = Enter(509, "TaskRwd", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        t.GainTask(1);
        SWPlayerSvrUIState& ui = p->GetSvrUIState();
        ui.OpenTaskRwd(1, 12, "back");
        EXPECT_EQ(t.GetDlgTaskId(), 1u);
        // The largest 32-bit number stands for leaving without a reward: no hook runs, the task
        // goes on and the dialogue named when the dialog opened comes back.
        t.RspRword(1, 0xFFFFFFFFu);
        EXPECT_EQ(ui.GetCurUIType(), SPSUI_DIALOGUE);
        EXPECT_EQ(t.IsTaskProc(1), 1u);
        // Taken this time.
        ui.OpenTaskRwd(1, 12, "back");
        // The choice goes to the reward hook unchanged, and the hook completes the task. With the
        // reward taken no dialogue opens again.
        t.RspRword(1, 2);
        EXPECT_EQ(t.IsTaskProc(1), 0u);
        EXPECT_EQ(ui.GetCurUIType(), SPSUI_NONE);
        // A reward dialog for a task while another UI is open is refused.
        ui.Close();
        t.AskRewordDlg(1, 0, "");
        EXPECT_EQ(t.GetDlgTaskId(), 0u);
    });
    // One call for two answers: the one that left the reward never reached the script.
    EXPECT_EQ(Calls(), "RwdTask 1 2");
}

// Players on maps 5 and 6 with quest items (genre 3) and a potion to offer.

class TaskItemsAndShares : public PlayerTaskTest {
protected:
    void SetUp() override {
        // The item pool and the factory have to stand before the base setup, which loads the
        // config and brings up the world that uses them. The maps are made last, in the running
        // world.
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 64));
        g_Items.blocks = 64;
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
        PlayerTaskTest::SetUp();
        if (HasFatalFailure()) return;
        MakeMap(5);
        MakeMap(6);
    }
    // Goes the other way round: the world ends first, since its players' bags hold items from the
    // pool, and the pool is cleared after that.
    void TearDown() override {
        PlayerTaskTest::TearDown();
        SSetCfgSubMgrFactory(nullptr);
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }
    void BeforeCfgLoad() override {
        PlayerTaskTest::BeforeCfgLoad();
        wptest::RegTestMapTables(g_CfgMgr, {{5, {}}, {6, {}}}, {});
        // Set again after the map tables are registered, so that this factory is the one in place
        // for the item templates.
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
        auto t = [](i32 g, i32 d) {
            SItemTemplateId id;
            id.genre = g, id.detailType = d;
            return id;
        };
        // The number beside each template is its stack size: 10 of an item fill one cell, which
        // the tests use to reckon the room they need.
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{t(1, 1), 10, "Potion"}, {t(1, 2), 10, "Elixir"},
                                                        {t(3, 1), 10, "Seal"}, {t(3, 2), 10, "Sigil"},
                                                        {t(3, 3), 10, "Relic"}}),
                  1);
        // Schedule reward 0 at 10 points: 3 potions and an elixir; reward 1 at once: four full stacks.
        tasktest::Row first = {{"task_schedule_rwd_limit", "10"}, {"task_schedule_rwd_0_item", "1,1,0,0"},
                               {"task_schedule_rwd_0_cnt", "3"},  {"task_schedule_rwd_1_item", "1,2,0,0"},
                               {"task_schedule_rwd_1_cnt", "1"},  {"task_schedule_rwd_2_item", "bad"}};
        // Four entries of 10, potion and elixir in turn, so this reward wants four free cells. Its
        // limit of 0 means that points never hold it back.
        tasktest::Row second = {{"task_schedule_rwd_limit", "0"}};
        for (int k = 0; k < 4; ++k) {
            second["task_schedule_rwd_" + std::to_string(k) + "_item"] = k % 2 ? "1,2,0,0" : "1,1,0,0";
            second["task_schedule_rwd_" + std::to_string(k) + "_cnt"] = "10";
        }
        // The order of the rows gives the reward its number: the first is reward 0, the second
        // reward 1.
        ASSERT_TRUE(orvtest::WriteFile("settings/task/scheduletasksrwd.txt",
                                       tasktest::TabText(SScheduleTaskRwdCreator(), {first, second})));
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "scheduletasksrwd"), 1);
    }
    // The id of a new stack of that template in the player's bags.
    u32 Give(SPlayer* p, i32 g, i32 d, i32 count) {
        // The feedback holds the index of the stack the items went to, from which the id is looked
        // up. 0 means that no item was found; the item test asserts on it.
        SItemAddFeedback fb;
        EXPECT_EQ(p->GetItemList().Add(g, d, 0, 0, count, 1, &fb), 1u);
        SItem* it = SGetItemByIndex(fb.index);
        return it ? it->GetID() : 0;
    }
};

TEST_F(TaskItemsAndShares, MarkedConditionItemsCountTheirStacksAndGoAsWholeStacks) {
    SPlayer* p = Enter(513, "TaskItems", 0, 5, 1000, 1000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        SPlayerItemList& l = p->GetItemList();
        // Stacks of 4 and 7 quest items, a quest stack of 10 that gets locked, and 10 potions of
        // another genre. Only the first two may count.
        const u32 four = Give(p, 3, 1, 4), seven = Give(p, 3, 2, 7), locked = Give(p, 3, 3, 10),
                  potion = Give(p, 1, 1, 10);
        ASSERT_TRUE(four && seven && locked && potion);
        l.SearchID(locked)->Lock();
        EXPECT_EQ(t.AddRwdItemChoice(four), 0u);  // no task dialog open
        // Items can be offered only within a task dialog, so the receive dialog is opened before
        // the same stack is tried again.
        t.AskRecvDlg(1, 0, "");
        for (u32 id : {four, locked, potion}) ASSERT_EQ(t.AddRwdItemChoice(id), 1u);
        // Genre 3 and -1 in the other fields, which match anything: every quest item fits.
        const char* quest = "3,-1,-1,-1,-1,-1";
        EXPECT_EQ(t.MarkCondItem(quest, 0), 1u);
        // The locked stack and the potion do not count: 4 of 10, and the 4 stay marked.
        EXPECT_EQ(t.MarkCondItem(quest, 10), 0u);
        const std::map<u32, u32> firstMarks = {{four, 1}, {locked, 0}, {potion, 0}};
        // The map holds each offered id with its mark. A failed check still leaves its marks
        // behind, so the removal must not be called after one that did not reach its count.
        EXPECT_EQ(t.GetOfferedItems(), firstMarks);
        ASSERT_EQ(t.AddRwdItemChoice(seven), 1u);
        // 4 + 7 = 11 reaches the 10 asked for.
        EXPECT_EQ(t.MarkCondItem(quest, 10), 1u);
        EXPECT_EQ(t.GetOfferedItems().at(seven), 1u);
        // Removes whole stacks, so 11 items go although 10 were needed. The locked stack and the
        // potions carry no mark and stay.
        t.RmvMarkedCondItem();
        EXPECT_EQ(l.SearchID(four), nullptr);
        EXPECT_EQ(l.SearchID(seven), nullptr);
        ASSERT_NE(l.SearchID(locked), nullptr);
        EXPECT_EQ(l.SearchID(potion)->GetItemCount(), 10);
        // Gone from the box, the marked items no longer count.
        EXPECT_EQ(t.MarkCondItem(quest, 1), 0u);
        t.ClearRwdItemChoice();
        EXPECT_EQ(t.MarkCondItem(quest, 1), 0u);
    });
}

TEST_F(TaskItemsAndShares, ASharedTaskReachesOnlyAnOnlineTeammateOnTheSameMap) {
    SPlayer* a = Enter(514, "TaskShareA", 0, 5, 1000, 1000);
    SPlayer* b = Enter(515, "TaskShareB", 1, 5, 1100, 1000);
    SPlayer* c = Enter(516, "TaskShareC", 2, 6, 1000, 1000);
    ASSERT_TRUE(a && b && c);
    Calls();
    struct Case {
        // The target to share with, the team ids of the three players and the expected call. The
        // first player and the second are on map 5, the third on map 6.
        u32 target, teamA, teamB, teamC;
        const char* calls;
    };
    // Without a team both have team id 0, which counts as the same team.
    const Case cases[] = {{515, 0, 0, 0, "Share 1 515"}, {515, 7, 7, 0, "Share 1 515"}, {515, 7, 8, 0, ""},
                          {516, 0, 0, 0, ""},            {999, 0, 0, 0, ""},            {0, 0, 0, 0, ""}};
    for (const Case& k : cases) {
        OnWorld([&] {
            // The team ids are set directly, with no team formed; the share reads nothing more
            // than these.
            a->SetTeamId(k.teamA), b->SetTeamId(k.teamB), c->SetTeamId(k.teamC);
            a->GetTask().ReqShare(1, k.target);
        });
        EXPECT_EQ(Calls(), k.calls) << k.target << " " << k.teamA << " " << k.teamB;
    }
    // The players and teams are as in the cases and the target is one that works, so the refusal
    // comes from the task id alone, which is past the range.
    OnWorld([&] { a->GetTask().ReqShare(4097, 515); });
    EXPECT_EQ(Calls(), "");
}

// The clock the next checks run at: 2026-03-11 12:00 UTC, a Wednesday.
constexpr u32 kNoon = 1773230400;

TEST_F(PlayerTaskTest, TimedConditionsFailAtTheirLimitAndReportTheirPassedTime) {
    SPlayer* p = Enter(510, "TaskTimer", 0);
    ASSERT_NE(p, nullptr);
    // The clock is fixed, so the time passed in the checks below is exact. It has to be released
    // again at the end for the tests that follow.
    SSetUnixTimeStamp(kNoon);
    OnWorld([&] {
        p->GetTask().GainTask(1);
        p->GetTask().Active();  // the day's reset out of the way
    });
    TaskMsgs(0);
    // The message carries the task id, then the index of the condition and its passed time, both
    // 32-bit. The passed time also carries the special values for finished and failed.
    auto timeMsg = [](u32 index, u32 passed) { return Msg({0x7D, 1, 1, 0, 0, 0}) + Le32(index) + Le32(passed); };
    OnWorld([&] {
        SProcTaskQueryer* q = p->GetTask().GetProcTaskQuery(1);
        // Starting tells the client a passed time of 0 and finishing tells the finished value.
        // Setting a limit and starting condition 5 send nothing, as the indexes end at 4, so two
        // messages are due.
        q->StartTimer(2);
        q->SetTimerLimit(2, 60);
        q->StartTimer(5);  // no such condition
        EXPECT_EQ(q->IsTimerStart(2), 1u);
        EXPECT_EQ(q->IsTimerStart(5), 0u);
        q->SetTimeCondFinish(4);
        EXPECT_EQ(q->IsTimeCondFinish(4), 1u);
    });
    EXPECT_EQ(TaskMsgs(0), (std::vector<std::string>{timeMsg(2, 0), timeMsg(4, kTaskTimeFinished)}));
    // One second before the limit of 60 the condition still runs and the step sends nothing.
    SSetUnixTimeStamp(kNoon + 59);
    OnWorld([&] {
        p->GetTask().Active();
        EXPECT_EQ(p->GetTask().GetProcTaskQuery(1)->IsTimeCondFailed(2), 0u);
    });
    EXPECT_TRUE(TaskMsgs(0).empty());
    // At the limit the step turns the running condition into failed once.
    SSetUnixTimeStamp(kNoon + 60);
    OnWorld([&] {
        p->GetTask().Active();
        p->GetTask().Active();
        EXPECT_EQ(p->GetTask().GetProcTaskQuery(1)->IsTimeCondFailed(2), 1u);
        EXPECT_EQ(p->GetTask().GetProcTaskQuery(1)->IsTimerStart(2), 0u);
    });
    EXPECT_EQ(TaskMsgs(0), (std::vector<std::string>{timeMsg(2, kTaskTimeFailed)}));
    SRefreshUnixTimeStamp();
}

TEST_F(PlayerTaskTest, DailyAndWeeklyResetsRunOnceAfterAnyAbsence) {
    SPlayer* p = Enter(511, "TaskReset", 0);
    ASSERT_NE(p, nullptr);
    SSetUnixTimeStamp(kNoon);
    _ORV_DATETIME d;
    // The latest 05:00 at or before the given time. Noon less seven hours is the check below, and
    // it also shows the date functions agree with the UTC noon above.
    const u32 today = static_cast<u32>(STaskTimeObj::FixPointDayTime(kNoon, 5, d));    // 05:00 today
    const u32 monday = static_cast<u32>(STaskTimeObj::FixPointWeakTime(kNoon, 1, 5, d));  // Monday 05:00
    ASSERT_EQ(today, kNoon - 7 * 3600);
    ASSERT_EQ(monday, today - 2 * 86400);
    Lua("noteResets = 1");
    Calls();
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        // Last reset two days ago, last weekly one in the week before.
        t.ChgTaskVal(7, static_cast<i32>(today - 2 * 86400));
        t.ChgTaskVal(10, static_cast<i32>(monday - 604800));
        // Bits 0, 8, 11 and 12 are set. The reset clears the last three, and bit 0 must stay,
        // which gives the 1 expected below.
        t.ChgTaskVal(45, static_cast<i32>((1u << 8) | (1u << 11) | (1u << 12) | 1u));
        t.ChgTaskVal(36, 4);
        // Two days were missed but the trigger runs once, and the stored time becomes today's
        // 05:00 and not the time of the step. The second call finds nothing due.
        t.Active();
        t.Active();
        EXPECT_EQ(t.GetTaskVal(7), today);
        EXPECT_EQ(t.GetTaskVal(10), monday);
        // Refilled from player_common_randtask_times, which is 10 in the fixture's config, while
        // value 36 is set back to 0.
        EXPECT_EQ(t.GetTaskVal(35), 10u);
        EXPECT_EQ(t.GetTaskVal(36), 0u);
        EXPECT_EQ(t.GetTaskVal(45), 1u);
        // From 12:00 to the next reset at 05:00 are 17 hours.
        EXPECT_EQ(t.CalcResiduePerdayTime(), 17 * 3600);
    });
    // The daily trigger runs before the weekly one, and the two status calls end with the
    // durations 3600 and 7200 from the config.
    EXPECT_EQ(Calls(), "DayTrigger;WeakTrigger;TaskValStatusRefresh 2178 6 3600;TaskValStatusRefresh 2179 9 7200");
    // A book that never reset (a new role's 0) resets on its first step; a second within the day does not.
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        t.ChgTaskVal(7, 0);
        t.Active();
        // The last second of the task day: the step must not reset again. One second later, below,
        // it must.
        SSetUnixTimeStamp(today + 86399);
        t.Active();
    });
    EXPECT_EQ(Calls(), "DayTrigger");
    SSetUnixTimeStamp(today + 86400);
    OnWorld([&] { p->GetTask().Active(); });
    EXPECT_EQ(Calls(), "DayTrigger");
    SRefreshUnixTimeStamp();
}

TEST_F(TaskItemsAndShares, ScheduleRewardsNeedTheirPointsAndRoomForEveryItemAndGoOnce) {
    SPlayer* p = Enter(524, "TaskSched", 0, 5, 1000, 1000);
    ASSERT_NE(p, nullptr);
    auto told = [&] {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[0].mu);
        u32 n = 0;
        // Each reward given calls this function on the client, so the number of messages naming it
        // is the number of rewards handed out since the last look.
        for (const std::string& m : conns[0].msgs) n += m.find("ScheduleRwded") != std::string::npos;
        conns[0].msgs.clear();
        return n;
    };
    told();
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        SPlayerItemList& l = p->GetItemList();
        t.ChgTaskVal(25, 8);
        t.ReqRwdSchedule(0);  // 8 of 10 points
        EXPECT_EQ(t.IsScheduleRwded(0), 0u);
        // The points are the base and the low part of value 25 together: 2 + 8 meets the limit of
        // 10, while value 25 still holds 8.
        t.ModScheduleTaskBase(2);  // the base counts too
        EXPECT_EQ(t.GetCurScheduleVal(), 10u);
        t.ReqRwdSchedule(0);
        EXPECT_EQ(t.IsScheduleRwded(0), 1u);
        // The same value also keeps which rewards were taken: bit 16 is set for reward 0, above
        // the points.
        EXPECT_EQ(t.GetTaskVal(25), 8u | (1u << 16));
        SItem* potion = l.FindInItemBox(1, 1, 0, 0);
        SItem* elixir = l.FindInItemBox(1, 2, 0, 0);
        ASSERT_TRUE(potion && elixir);
        EXPECT_EQ(potion->GetItemCount(), 3);
        EXPECT_EQ(potion->IsBind(), 1);
        EXPECT_EQ(elixir->GetItemCount(), 1);
        t.ReqRwdSchedule(0);  // taken already
        EXPECT_EQ(potion->GetItemCount(), 3);
        // Four items and three free cells: nothing is given, and the reward stays to be asked again.
        while (l.GetRoomSize(0, 3) > 3) Give(p, 1, 1, 10);
        const i32 used = l.GetRoomSize(0, 2);
        t.ReqRwdSchedule(1);
        EXPECT_EQ(t.IsScheduleRwded(1), 0u);
        // The room is checked for all items before the first is added, so the used cells do not
        // change on a refusal.
        EXPECT_EQ(l.GetRoomSize(0, 2), used);
        // Taking out the single elixir empties its cell. That makes four, and the same request now
        // succeeds.
        l.RemoveCount(elixir->GetID(), 1);
        t.ReqRwdSchedule(1);
        EXPECT_EQ(t.IsScheduleRwded(1), 1u);
        t.ReqRwdSchedule(4);  // no such reward
        EXPECT_EQ(t.IsScheduleRwded(4), 0u);
    });
    // Two rewards were given. The requests with too few points, the repeated one, the one without
    // room and the unknown one told the client nothing.
    EXPECT_EQ(told(), 2u);
}

TEST_F(TaskItemsAndShares, TwinTasksStartOnlyInATwoPlayerTeamAndFailTogether) {
    SPlayer* a = Enter(521, "TaskTwinA", 0, 5, 1000, 1000);
    SPlayer* b = Enter(522, "TaskTwinB", 1, 5, 1100, 1000);
    SPlayer* c = Enter(523, "TaskTwinC", 2, 5, 1200, 1000);
    ASSERT_TRUE(a && b && c);
    // Acceptance notes who accepted and whether it ran as the partner.
    Lua("function TaskEnv:AcptRcv(p, id) calls[#calls + 1] = 'AcptRcv ' .. id .. ' ' .. p:GetID() .. ' ' .. "
        "p:GetTask():GetTaskTmpValBit(6, 4) p:GetTask():GainTask(id) return 1 end");
    Calls();
    // A manager of the test's own. What the twin tasks leave behind is in the players' books, so a
    // separate object is enough.
    STaskMgr mgr;
    OnWorld([&] {
        // The refusal tells the player why, through string row 2127, and the team of three further
        // down gives the same row.
        EXPECT_EQ(mgr.TwinGain(a, 5, 0, 0), 0u);  // no team
        EXPECT_EQ(LastSysMsgRow(a), 2127u);
        ASSERT_NE(wptest::FormTeam(9, {a, b, c}), nullptr);
        EXPECT_EQ(mgr.CanTwinGain(a, 5), 0u);
        LastSysMsgRow(a);
        EXPECT_EQ(mgr.TwinGain(a, 5, 0, 0), 0u);
        EXPECT_EQ(LastSysMsgRow(a), 2127u);  // a team of three
        wptest::EndTeam(9, {a, b, c});
        // The first player named leads the team, so a is a plain member here and may not start the
        // pair.
        ASSERT_NE(wptest::FormTeam(10, {b, a}), nullptr);
        EXPECT_EQ(mgr.TwinGain(a, 5, 0, 0), 0u);  // not the captain
        // Each member holds its own view of the team, so the captain is changed in both.
        for (SPlayer* p : {a, b}) p->GetTeam().SwitchCaptain(a->GetPlayerId());
        EXPECT_EQ(mgr.CanTwinGain(a, 5), 1u);
    });
    // None of the refused attempts got as far as the acceptance hook.
    EXPECT_EQ(Calls(), "");
    OnWorld([&] {
        EXPECT_EQ(mgr.TwinGain(a, 6, 0, 0), 1u);
        // Temporary 16 tells the sides apart after the start: 0 for the one who asked, 1 for the
        // partner.
        EXPECT_EQ(a->GetTask().GetTmpVal(16), 0);
        EXPECT_EQ(b->GetTask().GetTmpVal(16), 1);
        // The mark of the partner, bit 4 of temporary 6, is set just while its hook runs: the call
        // record shows 1 for player 522, and here it already reads 0.
        EXPECT_EQ(b->GetTask().GetTaskTmpValBit(6, 4), 0u);
        EXPECT_EQ(mgr.CanTwinGain(a, 6), 0u);  // running already
    });
    EXPECT_EQ(Calls(), "AcptRcv 6 521 0;AcptRcv 6 522 1");
    // One side fails: the other's parameter 0 fails too, on this world directly.
    OnWorld([&] {
        a->GetTask().NotiTwinAbandon(522, 6, 1);
        EXPECT_EQ(a->GetTask().GetProcTaskQuery(6)->GetParam(0), -1);
        EXPECT_EQ(b->GetTask().GetProcTaskQuery(6)->GetParam(0), -1);
        // Put back to 0 so that the next notice has something to change; otherwise a notice
        // without effect would look the same.
        b->GetTask().GetProcTaskQuery(6)->ChgParam(0, 0);
        mgr.NotiTwin(522, 521, 6, 2);  // the centre's relay
        EXPECT_EQ(b->GetTask().GetProcTaskQuery(6)->GetParam(0), -1);
        // The failed side's partner is told why: reason 1 is string row 2658.
        b->GetTask().GetProcTaskQuery(6)->ChgParam(0, 0);
        mgr.NotiTwin(522, 521, 6, 1);
        EXPECT_EQ(LastSysMsgRow(b), 2658u);
        // A partner elsewhere is told through the centre.
        a->GetTask().NotiTwinAbandon(777, 6, 1);
    });
    // Nobody with id 777 is in this world, so the notice leaves as a call to the centre with the
    // partner, the sender, the task and the reason, in that order.
    ASSERT_TRUE(PassUntil([&] { return Sent("CPlayerMgr:NotiTwinTask(777,521,6,1)"); }));
    OnWorld([&] {
        wptest::EndTeam(10, {a, b});
        EXPECT_EQ(mgr.CanTwinRwd(nullptr, 6), 0u);
        // The reward works after the team is gone and ends the task for the one player named.
        EXPECT_EQ(mgr.TwinRwd(a, 0, 6), 1u);  // the reward hook completes it
        EXPECT_EQ(a->GetTask().IsTaskProc(6), 0u);
        mgr.TwinDrop(b, 6);  // the abandon hook drops it
        EXPECT_EQ(b->GetTask().IsTaskProc(6), 0u);
        EXPECT_EQ(b->GetTask().GetTaskDoneCnt(6), 1);
    });
}

// Twin tasks with a second task drawn from the sample's range row 1 (always task 2), and the status table
// holding row 2075 that names the partner on each avatar.
class TwinStatusTasks : public TaskItemsAndShares {
protected:
    // Writes a status table long enough to hold row 2075. Registering it comes before the store's
    // Init, which needs the table.
    void BeforeCfgLoad() override {
        TaskItemsAndShares::BeforeCfgLoad();
        ASSERT_EQ(system("mkdir -p settings/skill"), 0);
        // A heading and a row of zeros for status 0, then one row per id, so the position of a row
        // is its status id. A missing row would shift all those after it.
        std::string t = "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\tstatus_save\t"
                        "status_offline\r\n0\t0\t0\t0\t0\t0\t0\r\n";
        for (int id = 1; id <= 2075; ++id) t += "60000\t0\t0\t0\t0\t0\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt", t));
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
    }
    // The partner named by the avatar's status 2075 and its duration; 0 and 0 without one.
    std::pair<u32, i32> TwinMark(SPlayer* p) {
        // Reads the status from the avatar and not from the task book, so the test sees what the
        // mark really looks like in the world.
        for (SStatus* s : p->GetNpc()->GetStatusList()->GetStatuses())
            if (s->GetTempID() == 2075) return {s->GetUIntVal(0), s->GetPersist()};
        return {0, 0};
    }
};

TEST_F(TwinStatusTasks, ASecondTaskFromTheRangeMarksEachAvatarWithItsPartner) {
    SPlayer* a = Enter(531, "TwinMarkA", 0, 5, 1000, 1000);
    SPlayer* b = Enter(532, "TwinMarkB", 1, 5, 1100, 1000);
    ASSERT_TRUE(a && b);
    Lua("function TaskEnv:AcptRcv(p, id) calls[#calls + 1] = 'AcptRcv ' .. id .. ' ' .. p:GetID() "
        "p:GetTask():GainTask(id) return 1 end");
    Calls();
    STaskMgr mgr;
    OnWorld([&] {
        ASSERT_NE(wptest::FormTeam(9, {a, b}), nullptr);
        // Without the status flag both take the second task and carry no mark.
        EXPECT_EQ(mgr.TwinGain(a, 5, 1, 0), 1u);
        EXPECT_EQ(TwinMark(a).first, 0u);
        EXPECT_EQ(TwinMark(b).first, 0u);
    });
    // Both players take the first task before either takes the second, which is drawn once for the
    // pair.
    EXPECT_EQ(Calls(), "AcptRcv 5 531;AcptRcv 5 532;AcptRcv 2 531;AcptRcv 2 532");
    OnWorld([&] {
        // Tasks still running would block a new start, so each player drops both of them first.
        for (SPlayer* p : {a, b}) p->GetTask().ReqAbandon(5), p->GetTask().ReqAbandon(2);
        EXPECT_EQ(mgr.TwinGain(a, 6, 1, 1), 1u);
        // The mark holds the partner's id and has a duration of -1, although its table row says
        // 60000: the duration comes from the twin task and not from the table.
        EXPECT_EQ(TwinMark(a), std::make_pair(532u, -1));
        EXPECT_EQ(TwinMark(b), std::make_pair(531u, -1));
        wptest::EndTeam(9, {a, b});
    });
    EXPECT_EQ(Calls(),
              "Abandon 5;Abandon 2;Abandon 5;Abandon 2;AcptRcv 6 531;AcptRcv 6 532;AcptRcv 2 531;AcptRcv 2 532");
}

// Board 1 draws from range row 1 (tasks 1, 2, 4, 6), keeps its refresh time in task value 50 and its start
// entry in 51, gated by task 8; circle 1 is held by task 8 and draws from range row 2 (tasks 2 and 4).
class TaskSpecials : public PlayerTaskTest {
protected:
    void BeforeCfgLoad() override {
        PlayerTaskTest::BeforeCfgLoad();
        // This replaces the base's file as a whole, so the lines the base needs are repeated. The
        // price of 20, the interval of 600 seconds and the factors ending in _0 and _1 are what
        // the tests below reckon with.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_daytask_hour=5\r\n"
                                       "player_weaktask_wday=1\r\nplayer_common_randtask_times=10\r\n"
                                       "player_common_randtask_refresh_ib=20\r\n"
                                       "player_common_val_eco_exp_0=2\r\nplayer_common_val_eco_bindmoney_0=1\r\n"
                                       "player_common_val_eco_conmoney_0=1\r\nplayer_common_val_eco_taskval_0=1\r\n"
                                       "player_common_val_eco_exp_1=3\r\nplayer_common_val_eco_bindmoney_1=1\r\n"
                                       "player_common_val_eco_conmoney_1=1\r\nplayer_common_val_eco_taskval_1=1\r\n"
                                       "[PlayerRandTask]\r\ntask_rand_refreshinterval=600\r\n"));
        using tasktest::Row;
        Row board = {{"task_rand_range_id", "1"}}, circle = {{"task_rand_range_id", "2"}};
        const u32 boardTasks[] = {1, 2, 4, 6};
        // The ranges are upper ends on a scale of 10000. Steps of 2500 give the four tasks equal
        // shares, and circle's 5000 and 10000 below give its two tasks a half each.
        for (int k = 0; k < 4; ++k) {
            board["taskrand_rand_id" + std::to_string(k)] = std::to_string(boardTasks[k]);
            board["taskrand_rand_range" + std::to_string(k)] = std::to_string(2500 * (k + 1));
        }
        circle["taskrand_rand_id0"] = "2", circle["taskrand_rand_range0"] = "5000";
        circle["taskrand_rand_id1"] = "4", circle["taskrand_rand_range1"] = "10000";
        // Written over the sample's copy that the base has put there, so the row numbers 1 and 2
        // mean board and circle in this fixture.
        ASSERT_TRUE(orvtest::WriteFile("settings/task/taskrandrange.txt",
                                       tasktest::TabText(STaskRandRangeCreator(), {board, circle})));
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/task/circletaskseries.txt",
            tasktest::TabText(SCircleTaskCreator(), {{{"task_rand_range_id", "1"},
                                                      {"task_series_lv_group_task_lv_min0", "1"},
                                                      {"task_series_lv_group_task_lv_max0", "200"},
                                                      {"task_series_lv_group_task0", "2"},
                                                      {"task_circle_rcvtask_id", "8"}}})));
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/task/randomtask.txt",
            tasktest::TabText(SRandomTaskCreator(), {{{"randomtask_rantask_id", "1"},
                                                      {"randomtask_cdannal_id", "50"},
                                                      {"randomtask_direcktask_id", "8"},
                                                      {"randomtask_ending_id", "51"},
                                                      {"randomtask_randataid0", "1"},
                                                      {"randomtask_minlv0", "1"},
                                                      {"randomtask_maxlv0", "200"}}})));
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/task/taskrewardweight.txt",
            tasktest::TabText(STaskRewardWeightCreator(), {{{"taskrewardweight_attr_plylevel", "1"},
                                                            {"taskrewardweight_attr_val_exp", "100"},
                                                            {"taskrewardweight_attr_val_bindmoney", "10"},
                                                            {"taskrewardweight_attr_val_conmoney", "20"},
                                                            {"taskrewardweight_attr_val_score", "3"}}})));
        for (const char* name : {"randomtask", "taskrewardweight"}) ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, name), 1) << name;
    }
    // The "OpenRdTsk" calls the client got since the last look, and the one the board's selection makes now.
    std::vector<std::string> Boards(u32 slot) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (m.find("OpenRdTsk") != std::string::npos) out.push_back(m);
        // Clears messages of all kinds, so each look starts from nothing and a second board
        // message in a step would show up as an extra entry.
        conns[slot].msgs.clear();
        return out;
    }
    // Builds the expected call from the book's own selection, since the draw is random. It has to
    // be called after the refresh and before the next one, with the seconds left until the board
    // refreshes.
    static std::string Board(const SPlayerTask& t, i32 left) {
        SPlayerClientCall c("OpenRdTsk");
        c.Val(1u).Val(left);
        for (int k = 0; k < 4; ++k) c.Val(t.GetRandSel()[k]);
        return std::string(reinterpret_cast<const char*>(c.Bytes()), c.Size());
    }
};

TEST_F(TaskSpecials, TheBoardRefreshesFreeWhileValue35LastsThenAsksForPayment) {
    SPlayer* p = Enter(517, "TaskBoard", 0);
    ASSERT_NE(p, nullptr);
    SSetUnixTimeStamp(kNoon);
    OnWorld([&] { p->GetTask().Active(); });  // the day's reset out of the way
    Boards(0);
    std::string first;
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        p->GetSvrUIState().OpenRandTask(1);  // never refreshed: a refresh first
        EXPECT_EQ(t.GetTaskVal(50), kNoon);
        // The start entry is a place on the board, so it lies between 0 and 3.
        EXPECT_LT(t.GetTaskVal(51), 4u);
        std::vector<u32> sel(t.GetRandSel(), t.GetRandSel() + 4);
        // Sorted because the order is random; the four entries must be the four tasks of the
        // range, none of them twice.
        std::sort(sel.begin(), sel.end());
        EXPECT_EQ(sel, (std::vector<u32>{1, 2, 4, 6}));
        first = Board(t, 600);
        // Grants exactly one free refresh for the next step.
        t.ChgTaskVal(35, 1);
    });
    EXPECT_EQ(Boards(0), std::vector<std::string>{first});
    SSetUnixTimeStamp(kNoon + 100);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        t.RefreshRandTask();  // the free one
        EXPECT_EQ(t.GetTaskVal(35), 0u);
        EXPECT_EQ(t.GetTaskVal(50), kNoon + 100);
        EXPECT_EQ(p->GetIBAgent().IsPending(), 0u);
        first = Board(t, 600);
    });
    EXPECT_EQ(Boards(0), std::vector<std::string>{first});
    SSetUnixTimeStamp(kNoon + 200);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        // The price of 20 may be met from both kinds together: 19 and 0 is not enough, and 19 with
        // 1 bound makes it.
        p->ChgSyncAttr(SPAA_IB, 19);
        p->ChgSyncAttr(SPAA_BINDIB, 0);
        t.RefreshRandTask();  // 19 of 20
        EXPECT_EQ(p->GetIBAgent().IsPending(), 0u);
        p->ChgSyncAttr(SPAA_BINDIB, 1);
        t.RefreshRandTask();
        EXPECT_EQ(p->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_REFRESHTASK));
        EXPECT_EQ(p->GetIBAgent().GetPayRecord().premium, 20u);
        EXPECT_EQ(t.GetTaskVal(50), kNoon + 100);  // nothing until paid
        // Result 0 reports the payment as done, and it is this answer that performs the refresh.
        // Until then the board and its time stay as they were.
        p->GetIBAgent().ProcessOpResult(0, SLUUID());
        EXPECT_EQ(t.GetTaskVal(50), kNoon + 200);
        first = Board(t, 600);
    });
    EXPECT_EQ(Boards(0), std::vector<std::string>{first});
    // Opened again 150 s later: no refresh, 450 s left.
    SSetUnixTimeStamp(kNoon + 350);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        p->GetSvrUIState().Close();
        p->GetSvrUIState().OpenRandTask(1);
        EXPECT_EQ(t.GetTaskVal(50), kNoon + 200);
        // Refreshed at 200 and good for 600 seconds, so at 350 there are 200 + 600 - 350 = 450
        // left.
        first = Board(t, 450);
    });
    EXPECT_EQ(Boards(0), std::vector<std::string>{first});
    SRefreshUnixTimeStamp();
}

TEST_F(TaskSpecials, ABoardHandsOutOnlyItsSelectedTasksAndCountsItsGate) {
    SPlayer* p = Enter(518, "TaskBoardRcv", 0);
    ASSERT_NE(p, nullptr);
    Calls();
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        // All four tasks of the range are on the board after a refresh, so task 2 is there
        // whatever the draw.
        const u32 pick = 2;
        t.ReqRcvRandSelTask(pick);  // the board is not open
        EXPECT_EQ(t.IsTaskProc(pick), 0u);
        p->GetSvrUIState().OpenRandTask(1);
        t.ReqRcvRandSelTask(3);  // not on the board
        EXPECT_EQ(t.IsTaskProc(3), 0u);
        t.ReqRcvRandSelTask(pick);
        EXPECT_EQ(t.IsTaskProc(pick), 1u);
        // Each task handed out adds one to the counter of gate task 8. A refused request leaves it
        // alone, as the repeat below shows.
        EXPECT_EQ(t.GetTaskDoneCnt(8), 1);
        t.ReqRcvRandSelTask(pick);  // running already
        EXPECT_EQ(t.GetTaskDoneCnt(8), 1);
    });
    EXPECT_EQ(Calls(), "AcptRcv 2");
}

TEST_F(TaskSpecials, ACircleCountsItsCyclesOnItsHolderAndEndsWithItsReward) {
    SPlayer* p = Enter(519, "TaskCircle", 0);
    ASSERT_NE(p, nullptr);
    // The holder cannot be rewarded yet, so completing a cycle has to lead to another one and not
    // to the end.
    Lua("allowRwd = 0");
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        // The draw gives task 2 or 4, so the test asks which one runs instead of expecting a
        // certain one.
        auto circleTask = [&] { return t.IsTaskProc(2) ? 2u : t.IsTaskProc(4) ? 4u : 0u; };
        t.GainCircle(2);  // no such circle
        EXPECT_EQ(t.GetNoteCount(), 0u);
        t.GainCircle(1);
        ASSERT_EQ(t.IsTaskProc(8), 1u);
        // Parameter 0 of the holder's note is the number of the current cycle and starts at 1. The
        // cycle's own task reads its circle number from there.
        EXPECT_EQ(t.GetProcTaskQuery(8)->GetParam(0), 1);
        const u32 first = circleTask();
        ASSERT_NE(first, 0u);
        EXPECT_EQ(t.GetProcTaskQuery(first)->GetCircles(), 1);
        EXPECT_EQ(t.HasInvalidCircle(1), 0u);
        t.DelProcTask(first, 1);
        // The holder still runs but no task of the circle does: that is the state this call
        // reports.
        EXPECT_EQ(t.HasInvalidCircle(1), 1u);
        // Not yet rewardable: the next cycle offers the next task.
        t.CompCircle(1);
        EXPECT_EQ(t.GetProcTaskQuery(8)->GetParam(0), 2);
        const u32 second = circleTask();
        ASSERT_NE(second, 0u);
        // The finished count is that of the holder task, which has not been rewarded yet.
        EXPECT_EQ(t.GetProcTaskQuery(second)->GetCirclesDoneCnt(), 0);
        SGetScriptEnv()->DoString("allowRwd = 1");
        // With the reward allowed the same call now ends the circle: the holder completes and its
        // counter goes to 1. The cycle's task stays in the book.
        t.CompCircle(1);
        EXPECT_EQ(t.IsTaskProc(8), 0u);
        EXPECT_EQ(t.GetTaskDoneCnt(8), 1);
        EXPECT_EQ(t.GetProcTaskQuery(second)->GetCirclesDoneCnt(), 1);
        EXPECT_EQ(t.GetProcTaskQuery(second)->GetCircles(), 0);  // the holder no longer runs
        t.CompCircle(1);  // nothing without the holder
        EXPECT_EQ(t.GetTaskDoneCnt(8), 1);
    });
}

TEST_F(TaskSpecials, ActivityRewardsFollowRankOrOutcomeAndShowInTheTemporaries) {
    SPlayer* p = Enter(520, "TaskActRwd", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerTask& t = p->GetTask();
        // The four results land in the temporaries whose numbers the call names: experience, bound
        // money, common money and score.
        auto tmps = [&] { return std::vector<i32>{t.GetTmpVal(1), t.GetTmpVal(2), t.GetTmpVal(3), t.GetTmpVal(4)}; };
        // K0 x W x E x (incpar / 1000)^rank: 2*100*10*2^2, 1*10*10*1, 1*20*10*0^2, 1*3*10*0.5^2 = 7.5.
        t.ActRewardRelyRank(3, 2, 1, 2, 3, 4);
        EXPECT_EQ(tmps(), (std::vector<i32>{8000, 100, 0, 7}));
        // The score is written twice, to its temporary and to task value 60 from the scoreid
        // column. The half point of 7.5 is cut off.
        EXPECT_EQ(t.GetTaskVal(60), 7u);
        // A rank factor past the 32-bit range stops at its largest value.
        t.ActRewardRelyRank(3, 40, 1, 2, 3, 4);
        EXPECT_EQ(t.GetTmpVal(1), 2147483647);
        // K1 x E x f x W / 1000 when won, K1 x E x W x failpar / 1000 when lost, then percent / 100.
        t.ActRewardRelyWin(3, 1, 1, 2, 3, 4, 50);
        EXPECT_EQ(tmps(), (std::vector<i32>{1500, 50, 100, 15}));
        // Lost: 3000 x 500 / 1000 = 1500 for the experience. The other three have no failpar in
        // the table and give 0.
        t.ActRewardRelyWin(3, 0, 1, 2, 3, 4, 100);
        EXPECT_EQ(tmps(), (std::vector<i32>{1500, 0, 0, 0}));
        // The percent product wraps in 32 bits: 2000000 x 3000 = 6e9 -> 1705032704.
        t.ActRewardRelyWin(3, 1, 1, 2, 3, 4, 2000000);
        EXPECT_EQ(tmps(), (std::vector<i32>{17050327, 2000000, 4000000, 600000}));
        // A task without a row, or targets outside 1..256, change nothing.
        t.ActRewardRelyWin(99, 1, 1, 2, 3, 4, 100);
        // Each target is checked by itself: 0 and 257 are skipped, while temporaries 3 and 4 are
        // still written, with 200 and 30 at 100 percent.
        t.ActRewardRelyWin(3, 1, 0, 257, 3, 4, 100);
        EXPECT_EQ(tmps(), (std::vector<i32>{17050327, 2000000, 200, 30}));
    });
}

TEST_F(PlayerTaskTest, GlobalValuesLiveInTheSharedSlotsAndActivitiesReachEveryPlayer) {
    SPlayer* p = Enter(512, "TaskGlobal", 0);
    ASSERT_NE(p, nullptr);
    TaskMsgs(0);
    Calls();
    SWorldGlobalTaskAgentMgr g;
    OnWorld([&] {
        // Slot 511 is the flag that tells of a changed value. It is cleared first so the refused
        // calls can be shown to leave it alone.
        SChgCenterComShrData(511, 0);
        // The ids on either side of the valid range 1 to 500. A refused id also reads as 0.
        for (u32 id : {0u, 501u}) {
            g.ChgTaskVal(id, 5);
            EXPECT_EQ(g.GetTaskVal(id), 0);
        }
        g.ChgTmpTaskVal(257, 5);
        EXPECT_EQ(g.GetTmpTaskVal(257), 0);
        EXPECT_EQ(g.GetTaskEnbaled(4097), 0u);
        EXPECT_EQ(SGetCenterComShrData(511), 0);  // out-of-range changes leave the change flag alone
        // The signed and the unsigned call share the same 32 bits, so the largest unsigned value
        // reads back as -1 through the signed one.
        g.ChgTaskUVal(7, 4294967295u);
        EXPECT_EQ(g.GetTaskVal(7), -1);
        EXPECT_EQ(g.GetTaskUVal(7), 4294967295u);
        // Value 7 lies in slot 17, that is the id plus 10.
        EXPECT_EQ(SGetCenterComShrData(17), -1);
        EXPECT_EQ(SGetCenterComShrData(511), 1);
        g.ChgTmpTaskVal(256, 9);
        // Temporary 256 lies in slot 767, that is the id plus 511, so the first temporary follows
        // the flag in slot 511.
        EXPECT_EQ(SGetCenterComShrData(767), 9);
        // The enabled flags start after slot 1027, indexed by the task id. The query reads the
        // slot, so setting it directly is enough.
        SChgCenterComShrData(1027 + 3, 1);
        EXPECT_EQ(g.GetTaskEnbaled(3), 1u);
        // Task 3 is an activity; task 1 is not and changes nothing.
        g.ChgTaskEnbaled(1, 1);
        g.ChgTaskEnbaled(3, 1);
        // Enabling twice tells the players and the script twice, but the activity is listed once.
        g.ChgTaskEnbaled(3, 1);
        EXPECT_EQ(g.RunningActivities().size(), 1u);
    });
    const std::string on = Msg({0x7D, 12, 3, 0, 1});
    EXPECT_EQ(TaskMsgs(0), (std::vector<std::string>{on, on}));
    EXPECT_EQ(Calls(), "SetTaskEnabled 3 1;SetTaskEnabled 3 1");
    OnWorld([&] {
        g.ChgTaskEnbaled(3, 0);
        EXPECT_TRUE(g.RunningActivities().empty());
        // The slots are shared by the process and not by this object, so each one the test touched
        // is set back to 0.
        SChgCenterComShrData(1027 + 3, 0);
        SChgCenterComShrData(17, 0);
        SChgCenterComShrData(767, 0);
        SChgCenterComShrData(511, 0);
    });
    EXPECT_EQ(TaskMsgs(0), (std::vector<std::string>{Msg({0x7D, 12, 3, 0, 0})}));
}

// The world's own global task module, reached by the centre's script calls.
class GlobalTasks : public PlayerTaskTest {
protected:
    void SetUp() override {
        // Set before the base setup, which brings up the world and asks for its modules. Just the
        // global task slot gets a real module here.
        wptest::g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_GLOBALTASKAGENT ? SMakeWorldTaskWorldModule(slot) : nullptr;
        };
        PlayerTaskTest::SetUp();
    }
    // The hook is cleared after the world is down, so no other fixture inherits it.
    void TearDown() override {
        PlayerTaskTest::TearDown();
        wptest::g_ExtraWorldModule = nullptr;
    }
};

TEST_F(GlobalTasks, TheCentresEnablingReachesEveryOnlinePlayer) {
    SPlayer* a = Enter(513, "TaskGlobA", 0);
    SPlayer* b = Enter(514, "TaskGlobB", 1);
    ASSERT_TRUE(a && b);
    TaskMsgs(0);
    TaskMsgs(1);
    Calls();
    // Sent first on purpose: had it caused a message or a hook call, that would appear in the
    // exact lists below.
    CallWorld("GTask:ChgTaskEnbaled", 1u, 1u);  // not an activity
    CallWorld("GTask:ChgTaskEnbaled", 3u, 1u);
    const std::string on = Msg({0x7D, 12, 3, 0, 1});
    // TaskMsgs clears the list on each call, so what the passes deliver is collected here over
    // several of them.
    std::vector<std::string> got[2];
    ASSERT_TRUE(PassUntil([&] {
        for (u32 s = 0; s < 2; ++s)
            for (const std::string& m : TaskMsgs(s))
                if (m.size() > 1 && m[1] == 12) got[s].push_back(m);
        return !got[0].empty() && !got[1].empty();
    }));
    EXPECT_EQ(got[0], std::vector<std::string>{on});
    EXPECT_EQ(got[1], std::vector<std::string>{on});
    // The script hook runs once for the world, however many players are told.
    EXPECT_EQ(Calls(), "SetTaskEnabled 3 1");
    OnWorld([&] {
        SWorldGlobalTaskAgentMgr* g = SGetWorldGlobalTaskMgr();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->RunningActivities().size(), 1u);
        // Takes the activity and its shared slots back, as they would otherwise still be set for
        // the next test.
        g->ChgTaskEnbaled(3, 0);
        SChgCenterComShrData(1027 + 3, 0);
        SChgCenterComShrData(511, 0);
    });
}

}  // namespace
