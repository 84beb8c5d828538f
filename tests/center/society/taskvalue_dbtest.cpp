// The center's server-wide task values: the saved blob and its change flag, the task switches with their hooks
// and world calls, the timed activities' announcements, the load the start-up waits for, and the shut-down.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "center/society/center_taskvalue_mgr.h"
#include "core/center_shrdata.h"
#include "tests/center/society/society_center_fixture.h"
#include "tests/support/rows_result.h"
#include "tests/support/sql_call.h"

namespace {

using teamtest::CallBytes;
using teamtest::CallName;

// Builds the context bytes that a reply carries. A list of bytes is taken rather than a C string
// because a context may hold a zero, as {8, 0, 1} does, and a C string would end there. In these
// tests the second byte tells the replies apart: 1 for the stored values, 2 for the opening time,
// 0 for a finished save.
std::string Ctx(std::initializer_list<u8> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Reads the four bytes at a byte offset, not at a value id: value n sits at 4 * (n - 1). The copy
// avoids an unaligned read. Nothing checks the range, so the blob must hold at least at + 4 bytes.
u32 Le32(const std::string& blob, u32 at) {
    u32 v = 0;
    std::memcpy(&v, blob.data() + at, 4);
    return v;
}

// A center with the task module as its only society module. No values are loaded by the fixture
// itself, so a test that depends on loaded values calls Load first, and one that counts saves
// calls Settle after it.
class TaskValues : public sctest::SocietyCenter {
protected:
    TaskValues() : SocietyCenter({SCM_GLOBALTASK}) {}
    // The script has to be in the working directory before the configuration is read. The timed
    // activity test relies on the one activity this sample defines.
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("mkdir -p scripts/task && cp " ORV_SOURCE_DIR
                         "/sample/scripts/task/preload_center.lua scripts/task/"),
                  0);
    }
    SCenterGlobalTaskMgr* Tasks() { return Module<SCenterGlobalTaskMgr>(SCM_GLOBALTASK); }
    // The values as the database gives them when none were stored, and the opening time.
    void Load(u32 openTime = 1700000000) {
        // Hands both replies straight to the module, with no database round trip. The first
        // succeeds without a row, and the second has one row with the time as text.
        OnCenter([&] {
            orvtest::RowsResult values(1, Ctx({8, 1}), {});
            orvtest::RowsResult open(1, Ctx({8, 2}), {{std::to_string(openTime)}});
            Tasks()->ProcessDbRet(&values);
            Tasks()->ProcessDbRet(&open);
        });
    }
    // A weekly point of now, so that the weekly turn-over stays quiet, then one routine to save it.
    void Settle() {
        // Setting the week point is itself a change, so the routine has to run after it to write
        // it out. Clearing the recorded calls afterwards lets a test count saves from zero.
        OnCenter([&] {
            Tasks()->ChgTaskUVal(SCenterGlobalTaskMgr::kWeekPointValue, static_cast<u32>(SGetTime()));
            Tasks()->Routine();
        });
        proc.Clear();
    }
    // Reads a global of the center's script as text; a global that is missing or not convertible
    // gives an empty string. The text is copied before the stack top is put back, since the
    // pointer belongs to the value on the script's stack.
    std::string CenterGlobal(const char* name) {
        std::string v;
        OnCenter([&] {
            IScriptEnv* env = cc->GetScriptEnv();
            const i32 top = env->GetTopIdx();
            const char* s = nullptr;
            if (env->GetGlobal(name, 0, nullptr) && env->ToVal(-1, s) && s) v = s;
            env->SetTopIdx(top);
        });
        return v;
    }
    u32 CallsTo(const std::vector<std::string>& records, const std::string& name) {
        u32 n = 0;
        for (const std::string& r : records) n += CallName(r) == name;
        return n;
    }
};

TEST_F(TaskValues, TheValuesAreSavedAsOneBlobAndAChangeMadeDuringASaveIsInTheNext) {
    Load();
    Settle();
    OnCenter([&] {
        // Both ids lie just outside the 500 values, 1 to 500, that fill the 2000 bytes of the
        // blob. They read as 0 instead of touching a neighbour.
        for (u32 id : {0u, 501u}) EXPECT_EQ(Tasks()->GetTaskVal(id), 0) << id;
        EXPECT_EQ(Tasks()->GetTmpTaskVal(257), 0);
        EXPECT_EQ(Tasks()->GetTaskEnbaled(4097), 0u);
        Tasks()->ChgTaskVal(501, 3);
        // Settle left the flag at 0, so a flag still at 0 here shows that the write to 501 was
        // dropped and would not cause a save.
        EXPECT_EQ(SGetCenterComShrData(SCSD_GTASK_CHANGED), 0);
        Tasks()->ChgTaskVal(1, 0x01020304);
        Tasks()->ChgTaskVal(100, 7);
        Tasks()->ChgTaskVal(500, -2);
    });
    // A world changes value 2 while the save is being queued, after the values were copied.
    proc.onCall = [&](const std::string& name) {
        // This runs inside Routine, at the moment the call is queued. The blob is already filled,
        // so value 2 is missing from it, and the change flag raised here must survive the rest of
        // Routine or the 9 would not be saved by the next one.
        if (name == "SetGlobal") SChgGlobalTaskShrData(2, 9);
    };
    OnCenter([&] { Tasks()->Routine(); });
    // Without taking the hook off, the second save would write value 2 again while it is being
    // queued.
    proc.onCall = nullptr;
    ASSERT_EQ(proc.Named("SetGlobal"), std::vector<std::string>{"SetGlobal 0,bin2000"});
    ASSERT_EQ(proc.blobs.size(), 1u);
    // The offsets follow 4 * (id - 1): value 1 at 0, value 2 at 4, value 100 at 396 and value 500
    // at 1996, the last four bytes. The -2 comes back as 0xFFFFFFFE because Le32 reads unsigned.
    EXPECT_EQ(Le32(proc.blobs[0], 0), 0x01020304u);
    EXPECT_EQ(Le32(proc.blobs[0], 4), 0u);
    EXPECT_EQ(Le32(proc.blobs[0], 4 * 99), 7u);
    EXPECT_EQ(Le32(proc.blobs[0], 1996), 0xFFFFFFFEu);
    // Drops the first blob, so that blobs[0] below is the one from the second save.
    proc.Clear();
    OnCenter([&] { Tasks()->Routine(); });
    ASSERT_EQ(proc.Named("SetGlobal").size(), 1u);
    EXPECT_EQ(Le32(proc.blobs[0], 4), 9u);
    // A save the database refuses is made at the next second.
    proc.Clear();
    // Only the first SetGlobal from here on is refused. Of the three routines below, the first is
    // refused and leaves the flag at 1, the second saves, and the third finds nothing changed,
    // which leaves one recorded call.
    proc.refuseName = "SetGlobal";
    proc.refuseNth = 1;
    OnCenter([&] {
        Tasks()->ChgTaskVal(3, 1);
        Tasks()->Routine();
        EXPECT_EQ(SGetCenterComShrData(SCSD_GTASK_CHANGED), 1);
        Tasks()->Routine();
        Tasks()->Routine();
    });
    EXPECT_EQ(proc.Named("SetGlobal").size(), 1u);
}

TEST_F(TaskValues, ASwitchChangeCallsItsHookAndTellsEveryWorldOnce) {
    OnCenter([&] {
        // The hooks append to one global string, so a hook that runs twice, in the wrong order or
        // for the wrong id shows in the text.
        ASSERT_TRUE(cc->GetScriptEnv()->DoString(
            "hooks = ''\n"
            "function TaskEnv:OnTaskEnable(id) hooks = hooks .. 'on' .. id .. ';' end\n"
            "function TaskEnv:OnTaskDisable(id) hooks = hooks .. 'off' .. id .. ';' end\n"));
    });
    auto worlds = ToWorlds([&] { Tasks()->ChgTaskEnbaled(77, 5); });
    for (u32 w = 1; w <= 2; ++w)
        EXPECT_EQ(worlds[w], std::vector<std::string>{CallBytes("GTask:ChgTaskEnbaled", 77u, 5u)}) << w;
    EXPECT_EQ(CenterGlobal("hooks"), "on77;");
    OnCenter([&] { EXPECT_EQ(Tasks()->GetTaskEnbaled(77), 5u); });
    // None of the three may have an effect: the first sets the value task 77 already has, and the
    // ids 0 and 4097 are out of range. The unchanged hook text proves that the script was not
    // called either.
    worlds = ToWorlds([&] {
        Tasks()->ChgTaskEnbaled(77, 5);
        Tasks()->ChgTaskEnbaled(0, 1);
        Tasks()->ChgTaskEnbaled(4097, 1);
    });
    EXPECT_TRUE(worlds[1].empty());
    EXPECT_EQ(CenterGlobal("hooks"), "on77;");
    // The hook is chosen by the new value: 5 ran OnTaskEnable, and 0 runs OnTaskDisable.
    worlds = ToWorlds([&] { Tasks()->ChgTaskEnbaled(77, 0); });
    EXPECT_EQ(worlds[2], std::vector<std::string>{CallBytes("GTask:ChgTaskEnbaled", 77u, 0u)});
    EXPECT_EQ(CenterGlobal("hooks"), "on77;off77;");
}

TEST_F(TaskValues, ATimedActivityIsAnnouncedOnceBeforeItOpensAndAgainWhenItOpens) {
    // The sample's "Evening Hunt" (task 2): daily 20:00-22:00, switched off at the start.
    OnCenter([&] {
        ASSERT_EQ(Tasks()->GetActivities().size(), 1u);
        EXPECT_EQ(Tasks()->GetActivities()[0].id, 2u);
        EXPECT_EQ(Tasks()->GetTaskEnbaled(2), 0u);
    });
    // Takes today's date but a fixed time, 19:56:40, so the result does not depend on when the
    // test runs. The opening at 20:00 is then t0 + 200 and the end at 22:00 is t0 + 200 + 7200.
    _ORV_DATETIME d;
    SGetDateTime(d);
    d.hour = 19, d.minute = 56, d.second = 40;
    const i64 t0 = SFromDataTime(d);
    // Drives the activity check with a chosen time instead of the clock, passing the same moment
    // as calendar fields and as seconds. Only world 1's records are returned. The calls must go
    // forward in time, because what was already announced is remembered between them.
    auto at = [&](i64 t) {
        _ORV_DATETIME x;
        SToDataTime(t, x);
        return ToWorlds([&] { Tasks()->RoutineActivity(x, t); })[1];
    };
    const std::string soon = CallBytes("ChatMgr:ShowBannerToAll", 2125u, 5u, 0u, "Evening Hunt", "", "", "", 1, 1);
    const std::string open = CallBytes("ChatMgr:ShowBannerToAll", 2126u, 5u, 0u, "Evening Hunt", "", "", "", 1, 1);
    EXPECT_EQ(at(t0), std::vector<std::string>{soon});  // 200 s before the opening
    // 140 s and then 50 s before the opening: still in the time for the early banner, which must
    // not be repeated.
    EXPECT_TRUE(at(t0 + 60).empty());
    EXPECT_TRUE(at(t0 + 150).empty());
    // The order counts: the worlds learn that the task is on before the players read that it has
    // opened.
    EXPECT_EQ(at(t0 + 200), (std::vector<std::string>{CallBytes("GTask:ChgTaskEnbaled", 2u, 1u), open}));
    EXPECT_TRUE(at(t0 + 300).empty());
    // The end at 22:00 only turns the switch off; no banner goes with it.
    EXPECT_EQ(at(t0 + 200 + 7200), std::vector<std::string>{CallBytes("GTask:ChgTaskEnbaled", 2u, 0u)});
    // The next evening again.
    EXPECT_EQ(at(t0 + 86400), std::vector<std::string>{soon});
}

TEST_F(TaskValues, TheStartWaitsForTheValuesAndAKnownOpeningTime) {
    OnCenter([&] {
        // StartupLoop answers 0 while something is still awaited and 1 once the start may go on.
        // Here neither reply has arrived.
        EXPECT_EQ(Tasks()->StartupLoop(), 0u);
        orvtest::RowsResult values(1, Ctx({8, 1}), {});
        Tasks()->ProcessDbRet(&values);
        EXPECT_EQ(Tasks()->StartupLoop(), 0u);
        // Neither reply gives a usable opening time: with ret 0 the call failed, and with ret 1 it
        // succeeded but its row holds 0. Both must leave the start waiting.
        for (i32 ret : {0, 1}) {
            orvtest::RowsResult none(ret, Ctx({8, 2}), {{"0"}});
            Tasks()->ProcessDbRet(&none);
        }
        EXPECT_EQ(Tasks()->StartupLoop(), 0u);
        orvtest::RowsResult open(1, Ctx({8, 2}), {{"1700000000"}});
        Tasks()->ProcessDbRet(&open);
        EXPECT_EQ(Tasks()->StartupLoop(), 1u);
        EXPECT_EQ(SGetCenterComShrData(SCSD_OPEN_TIME), 1700000000);
    });
    // The opening time is the first start's, kept.
    orvtest::SqlCaller sql(db);
    // These calls go to the real database procedure, unlike the hand-made replies above. Equal
    // rows from two calls show that the second returns the stored time and does not set a new one.
    orvtest::SqlRows first, again;
    ASSERT_EQ(sql.Call("CALL GetSvrOpenDate()", &first), "1");
    ASSERT_EQ(sql.Call("CALL GetSvrOpenDate()", &again), "1");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0][0], "0");
    EXPECT_EQ(first, again);
}

TEST_F(TaskValues, TheShutdownWaitsForItsSaveAtMostThirtySeconds) {
    OnCenter([&] { EXPECT_EQ(Tasks()->ShutdownLoop(), 1u); });  // never queued
    Load();
    OnCenter([&] {
        // From here ShutdownLoop answers 0 until the reply to the queued save is handed in, and
        // then 1 at once, without waiting out the thirty seconds.
        Tasks()->NotifyShutdown();
        EXPECT_EQ(Tasks()->ShutdownLoop(), 0u);
        orvtest::RowsResult saved(1, Ctx({8, 0, 1}));
        Tasks()->ProcessDbRet(&saved);
        EXPECT_EQ(Tasks()->ShutdownLoop(), 1u);
    });
    ASSERT_EQ(proc.Named("SetGlobal").size(), 1u);
    EXPECT_EQ(proc.Named("SetGlobal")[0], "SetGlobal 0,bin2000");
}

TEST_F(TaskValues, TheShutdownGivesUpOnALostSaveAfterThirtySeconds) {
    Load();
    OnCenter([&] { Tasks()->NotifyShutdown(); });
    const auto start = std::chrono::steady_clock::now();
    u32 done = 0;
    // The wait runs on the real clock, so this test takes at least thirty seconds. The limit of 90
    // s only keeps a ShutdownLoop that never gives up from hanging the run; in that case done
    // stays 0 and the check below fails.
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(90)) {
        OnCenter([&] { done = Tasks()->ShutdownLoop(); });
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(done, 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
