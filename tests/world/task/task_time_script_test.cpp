// Scripted task windows ask the task scripts: the hooks of TaskEnv, called as methods, on the world core's own
// script state (a real runner thread, so the core's accessors find it).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "script/scriptenv.h"
#include "tests/support/closure_core.h"
#include "world/task/task_time.h"

namespace {

using TaskCore = orvtest::SClosureCore;

TEST(TaskTimeScript, ScriptedWindowsAskTaskEnv) {
    IRunnerMgr* runners = SCreateRunnerMgr(1);
    auto core = std::make_unique<TaskCore>();
    // The core is attached before the runner starts, so the thread has it from its first pass.
    ASSERT_TRUE(runners->GetRunner(0)->SetCore(core.get()));
    ASSERT_TRUE(runners->GetRunner(0)->Startup());
    core->Run([&] {
        IScriptEnv* env = SCreateScriptEnv("World1", 1);
        core->SetScriptEnv(env);
        // The assert on self fails if a hook is called without TaskEnv as its first argument. The
        // open table starts empty, so ChkEnable answers nil until a row is set, and DayOpenState
        // knows task 7 only.
        ASSERT_TRUE(env->DoString(
            "TaskEnv = {open = {}}\n"
            "function TaskEnv:CustomLeftTimeToOpen(id, toOpen) assert(self == TaskEnv) return id * 10 + toOpen end\n"
            "function TaskEnv:ChkEnable(id) return self.open[id] end\n"
            "function TaskEnv:DayOpenState(id) return id == 7 and 2 or nil end\n"
            "function TaskEnv:WeakOpenState(id) return 3 end\n"));
        const _ORV_DATETIME now = {2021, 6, 15, 12, 0, 0, 2};
        const STaskTimeObj seven = STaskTimeObj::FromCells(7, STaskTimeObj::kScripted, "", "");
        const STaskTimeObj eight = STaskTimeObj::FromCells(8, STaskTimeObj::kScripted, "", "");
        // The hook computes id * 10 + toOpen: 7 * 10 + 1 = 71 towards opening, and 70 towards
        // closing.
        EXPECT_EQ(seven.GetLeftTimeTo(1, now), 71);
        EXPECT_EQ(seven.GetLeftTimeTo(0, now), 70);
        EXPECT_EQ(seven.NeedOpen(now), 0);  // the hook answers nothing
        // NeedClose mirrors NeedOpen: nil from ChkEnable means not open, hence due to close.
        // Setting open[7] below flips both.
        EXPECT_EQ(seven.NeedClose(now), 1);
        ASSERT_TRUE(env->DoString("TaskEnv.open[7] = 1"));
        EXPECT_EQ(seven.NeedOpen(now), 1);
        EXPECT_EQ(seven.NeedClose(now), 0);
        EXPECT_EQ(seven.DayOpenState(now), 2);
        // For task 8 the hook returns nil, which reads as 0.
        EXPECT_EQ(eight.DayOpenState(now), 0);
        EXPECT_EQ(seven.WeakOpenState(now), 3);
        // A hook that fails gives 0.
        ASSERT_TRUE(env->DoString("function TaskEnv:CustomLeftTimeToOpen() error('no') end"));
        EXPECT_EQ(seven.GetLeftTimeTo(1, now), 0);
    });
    // The runner thread uses the core, so it is stopped and waited for before the core is
    // destroyed; the runner manager is released last.
    runners->ShutdownAll();
    runners->WaitForAll();
    core.reset();
    runners->Release();
}

}  // namespace
