// Task hooks on a world core's state: a hook resolved once still follows the scripts as chunks redefine it,
// replace TaskEnv or take the hook away, and each state answers with its own hooks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "records/task_hook.h"
#include "script/scriptenv.h"
#include "tests/support/closure_core.h"
#include "world/task/task_hook.h"

namespace {

// The hook's first result; -1 when the call did not run.
i32 Ask(const char* hook, i32 arg) {
    STaskHook h(hook);
    h.Num(arg);
    return h.Call() ? h.Int(0) : -1;
}

// Runs body on a started core of its own.
void OnACore(const std::function<void(orvtest::SClosureCore*)>& body) {
    IRunnerMgr* runners = SCreateRunnerMgr(1);
    auto core = std::make_unique<orvtest::SClosureCore>();
    ASSERT_TRUE(runners->GetRunner(0)->SetCore(core.get()));
    ASSERT_TRUE(runners->GetRunner(0)->Startup());
    core->Run([&] { body(core.get()); });
    runners->ShutdownAll();
    runners->WaitForAll();
    core.reset();
    runners->Release();
}

TEST(TaskHook, FollowsTheScriptsAsChunksRedefineTaskEnv) {
    OnACore([](orvtest::SClosureCore* core) {
        IScriptEnv* a = SCreateScriptEnv("World1", 1);
        IScriptEnv* b = SCreateScriptEnv("World2", 1);
        ASSERT_TRUE(a && b);
        // The test keeps its own reference to each; the core takes one for the state it runs.
        auto use = [&](IScriptEnv* env) {
            env->AddRef();
            core->SetScriptEnv(env);
        };
        use(a);
        EXPECT_EQ(Ask("Probe", 1), -1);  // no TaskEnv yet
        ASSERT_TRUE(a->DoString("TaskEnv = {base = 10}\nfunction TaskEnv:Probe(n) return self.base + n end"));
        EXPECT_EQ(Ask("Probe", 1), 11);
        EXPECT_EQ(Ask("Probe", 2), 12);
        EXPECT_EQ(Ask("Other", 2), -1);
        ASSERT_TRUE(a->DoString("function TaskEnv:Probe(n) return self.base * n end\n"
                                "function TaskEnv:Other(n) return -n end"));
        EXPECT_EQ(Ask("Probe", 3), 30);
        EXPECT_EQ(Ask("Other", 2), -2);
        // A new TaskEnv table is the self of every hook from then on.
        ASSERT_TRUE(a->DoString("TaskEnv = {base = 100, Probe = function(self, n) return self.base + n end}"));
        EXPECT_EQ(Ask("Probe", 1), 101);
        EXPECT_EQ(Ask("Other", 1), -1);
        // A chunk that fails half-way still counts: what it defined before its error is called.
        EXPECT_FALSE(a->DoString("TaskEnv.Probe = function(self, n) return 7 end\nerror('stop')"));
        EXPECT_EQ(Ask("Probe", 1), 7);
        ASSERT_TRUE(a->DoString("TaskEnv.Probe = nil\ncalled = 0\n"));
        EXPECT_EQ(Ask("Probe", 1), -1);

        // Another state on the same thread has its own hooks; switching back finds the first one's again.
        use(b);
        EXPECT_EQ(Ask("Other", 5), -1);
        ASSERT_TRUE(b->DoString("TaskEnv = {}\nfunction TaskEnv:Other(n) return n + 1000 end"));
        EXPECT_EQ(Ask("Other", 5), 1005);
        use(a);
        EXPECT_EQ(Ask("Other", 5), -1);
        EXPECT_EQ(Ask("Probe", 5), -1);
        use(b);
        EXPECT_EQ(Ask("Other", 6), 1006);
        core->SetScriptEnv(nullptr);
        a->Release();
        b->Release();
    });
}

// A hook kept for a player's notes: each call gets its own arguments and results, a failing call does not
// stop the next, and a chunk run between calls is followed as by a fresh hook.
TEST(TaskHook, AKeptHookCallsEachNoteAndFollowsChunksBetweenCalls) {
    OnACore([](orvtest::SClosureCore* core) {
        IScriptEnv* env = SCreateScriptEnv("World1", 1);
        ASSERT_TRUE(env);
        env->AddRef();
        core->SetScriptEnv(env);
        ASSERT_TRUE(env->DoString("seen = ''\nTaskEnv = {base = 10}\n"
                                  "function TaskEnv:Note(p, id)\n"
                                  "  seen = seen .. tostring(p) .. ':' .. id .. ' '\n"
                                  "  if id == 2 then error('bad note') end\n"
                                  "  return self.base + id\n"
                                  "end"));
        lua_State* L = env->GetState();
        const int top = lua_gettop(L);
        {
            STaskNoteHook note("Note", nullptr);
            std::vector<i32> got;
            for (i32 id = 1; id <= 3; ++id) {
                STaskHook& h = note.Next();
                h.Num(id);
                got.push_back(h.Call() ? h.Int(0) : -1);
            }
            EXPECT_EQ(got, (std::vector<i32>{11, -1, 13}));
            ASSERT_TRUE(env->DoString("function TaskEnv:Note(p, id) return -id end"));
            STaskHook& h = note.Next();
            h.Num(4);
            ASSERT_TRUE(h.Call());
            EXPECT_EQ(h.Results(), 1);
            EXPECT_EQ(h.Int(0), -4);
            ASSERT_TRUE(env->DoString("TaskEnv.Note = nil"));
            EXPECT_FALSE(note.Next().Num(5).Call());
        }
        EXPECT_EQ(lua_gettop(L), top);
        lua_getglobal(L, "seen");
        EXPECT_STREQ(lua_tostring(L, -1), "nil:1 nil:2 nil:3 ");
        lua_pop(L, 1);
        core->SetScriptEnv(nullptr);
        env->Release();
    });
}

}  // namespace
