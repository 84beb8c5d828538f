// The AI's script events and its step: an NpcAi event (AI type, actor box and one number) against a bare
// lua_pcall of an empty function in the same state, one second of the AI of 5,000 actors whose timer fires
// into the script once a second, as a share of that second, and the timer's whole script path through the
// sample's AI script 1 on a monster in a 3 x 3 block of zones, alone and with players in sight, against the
// same bare call.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/zone_block_world.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "lua.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "tests/support/test_support.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

constexpr int kActors = 5000;
constexpr int kPlayersInSight = 20;

// The sample's NPC scripts in place of the bench's handler, and a monster of AI type 1 at its spawn point, with
// no player near and then with players of another camp in sight; each line is one timer event of the monster.
int ScriptPath(IScriptEnv* env, double bareNs) {
    if (!env->DoString("NpcAi = nil")) return 1;
    for (const char* f : {ORV_SOURCE_DIR "/sample/scripts/npc/preload.lua", ORV_SOURCE_DIR "/sample/scripts/npc/ai/1.lua"}) {
        const std::string text = orvtest::ReadFile(f);
        if (text.empty() || !env->DoString(text.c_str())) {
            std::fprintf(stderr, "%s failed\n", f);
            return 1;
        }
    }
    orvbench::ZoneBlock block;
    const SLogicVector centre(kZoneSize + kZoneSize / 2, kZoneSize + kZoneSize / 2, 0);
    if (!block.Build(kPlayersInSight, centre)) return 1;
    SNpcPlayerOps ops;
    ops.avatarOf = orvbench::ZoneBlock::AvatarOf;
    SSetNpcPlayerOps(ops);
    SNpc* monster = block.actor;
    monster->SetSpawnPos(centre);
    monster->SetUnaryAttr(SNUA_CAMP, 1);
    SNpcAI* ai = monster->GetAICtrl();
    ai->SetAIType(1);
    const int reps = orvbench::Few(20000, 100);
    auto timer = [&] { ai->OnTimeTrigger(0); };
    auto line = [&](const char* label) {
        timer();
        const orvbench::STimes t = orvbench::Rounds(timer, reps, 9);
        std::printf("%s: %.0f ns (spread %.0f), the monster's action %u\n", label, t.median, t.spread,
                    ai->GetCurAction());
        orvbench::PrintRatio(label, orvbench::Fmt("%.0f ns", t.median), orvbench::Fmt("%.0f ns", bareNs),
                             bareNs / t.median, 0);
    };
    line("AI timer through the sample's AI script 1, no player near, vs a bare lua_pcall of an empty function");
    for (int i = 0; i < kPlayersInSight; ++i) {
        // Around the monster, 300 to 700 away.
        const i32 d = 300 + 20 * i, dx = (i % 2 ? d : -d) / 2, dy = (i % 4 < 2 ? d : -d) * 3 / 4;
        SNpc* a = block.AddAvatar(i, SLogicVector(centre.x + dx, centre.y + dy, 0));
        if (!a) return 1;
        a->SetUnaryAttr(SNUA_CAMP, 2);
    }
    line("AI timer through the sample's AI script 1, 20 players in sight, vs a bare lua_pcall of an empty function");
    SSetNpcPlayerOps(SNpcPlayerOps{});
    return 0;
}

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
    const int rc = ScriptPath(env, b.median);
    // The core holds the state's one reference since SetScriptEnv; this releases it.
    core.SetScriptEnv(nullptr);
    return rc;
}
