// The AI's script events and its step: an NpcAi event (AI type, actor box and one number) against a bare
// lua_pcall of an empty function in the same state, and one second of the AI of 5,000 actors whose timer fires
// into the script once a second, as a share of that second.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/support/bench_line.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "lua.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

constexpr int kActors = 5000;

class BenchCore final : public SServerCore {
public:
    // Typed as the center so that nothing takes it for a whole world core; the AI needs only its script state.
    BenchCore() : SServerCore(SRCT_CENTER) {}
    void CoreProc(const std::atomic<u32>*) override {}

protected:
    void ProcessDbRet(IProcResult*) override {}
};

}  // namespace

int main() {
    SSetUnixTimeStamp(1000000);
    BenchCore core;
    SCurRunnerCoreScope scope(&core, 1);
    IScriptEnv* env = SCreateScriptEnv("World1", 1);
    if (!env || tolua_orv_world_all_open(env->GetState()) != 1 ||
        !env->DoString("NpcAi = {} function NpcAi.OnTimeTrigger(t, npc, p) end function Empty() end")) {
        std::fprintf(stderr, "script state failed\n");
        return 1;
    }
    core.SetScriptEnv(env);
    if (!SNpcStore::InitSlots(kActors)) {
        std::fprintf(stderr, "actor pool of %d failed\n", kActors);
        return 1;
    }
    std::vector<SNpc*> actors;
    for (int i = 0; i < kActors; ++i) {
        SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        n->GetAICtrl()->SetAIType(1);
        n->GetAICtrl()->SetTimer(0, 1000, 1, 0);
        actors.push_back(n);
    }
    lua_State* L = env->GetState();

    // Event dispatch against the bare call, per call.
    SNpcAI* ai = actors[0]->GetAICtrl();
    const int reps = 20000;
    auto event = [&] { ai->OnTimeTrigger(1); };
    auto bare = [&] {
        lua_getfield(L, LUA_GLOBALSINDEX, "Empty");
        lua_pcall(L, 0, 0, 0);
    };
    // Where the time goes: the call helper alone (path lookup, error function, protected call), and with the
    // numbers but no actor box.
    auto helper = [&] {
        SScriptCallHelper c(env, SSDataPath("NpcAi", "OnTimeTrigger"), 0);
        c.DoCall();
    };
    auto numbers = [&] {
        SScriptCallHelper c(env, SSDataPath("NpcAi", "OnTimeTrigger"), 0);
        env->PushVal(1u);
        env->PushVal(5);
        c.DoCall();
    };
    orvbench::Rounds(event, reps, 3);
    orvbench::Rounds(bare, reps, 3);
    const orvbench::STimes e = orvbench::Rounds(event, reps, 9), b = orvbench::Rounds(bare, reps, 9);
    const orvbench::STimes h = orvbench::Rounds(helper, reps, 9), u = orvbench::Rounds(numbers, reps, 9);
    std::printf("NpcAi event %.0f ns (spread %.0f), bare lua_pcall %.0f ns (spread %.0f); the call helper alone "
                "%.0f ns, with the numbers %.0f ns\n",
                e.median, e.spread, b.median, b.spread, h.median, u.median);
    orvbench::PrintRatio("NpcAi event dispatch vs a bare lua_pcall of an empty function",
                         orvbench::Fmt("%.0f ns", e.median), orvbench::Fmt("%.0f ns", b.median), b.median / e.median,
                         1.0 / 3.0);

    // One second of AI: twenty 20-FPS steps of every actor.
    auto second = [&] {
        for (int t = 0; t < 20; ++t)
            for (SNpc* n : actors) n->GetAICtrl()->Active20FPS();
    };
    second();
    std::vector<double> s;
    for (int k = 0; k < 7; ++k) s.push_back(orvbench::MedianNs(second, 3));
    const double ns = orvbench::Median(s);
    std::printf("AI second of %d actors: %.3f ms (spread %.3f ms)\n", kActors, ns / 1e6, orvbench::Spread(s) / 1e6);
    orvbench::PrintFigure("AI steps of 5000 actors over one second, share of that second", 100.0 * ns / 1e9,
                          "% of 1 s", 5.0);

    for (SNpc* n : actors) SNpcStore::Destroy(n->GetIndex());
    SNpcStore::Unit();
    // The core holds the state's one reference since SetScriptEnv; this releases it.
    core.SetScriptEnv(nullptr);
    return 0;
}
