// One status event fan-out (OnMoved) on an actor carrying 40 statuses of which 0, 1 or 8 subscribe, beside a
// bare lua_pcall of an empty function: with no subscriber the walk is skipped, with k it costs k script calls.
// The state has the world's script classes, as a world core's has, so each call gets the status's own box.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/support/bench_ratio.h"
#include "script/world_script_lib.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatus.h"
#include "world/combat/skill_cfgs.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

lua_State* g_L = nullptr;
SStatusTemplateSetCreator g_creator;
SStatusTemplateSet* g_set = nullptr;

// Template 1 subscribes to nothing, template 2 to OnMoved; both live beside copies of themselves.
void Setup() {
    if (g_L) return;
    const char* const cols[] = {"status_persist", "status_event_mask", "status_group", "status_share",
                                "status_sync", "status_precond", "status_level", "status_replace",
                                "status_save", "status_time_triggertime"};
    std::string t;
    for (const char* c : cols) t += std::string(t.empty() ? "" : "\t") + c;
    t += "\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
    t += "-1\t0\t1\t1\t0\t0\t0\t0\t0\t0\r\n";
    t += "-1\t" + std::to_string(1u << SSE_MOVED) + "\t2\t1\t0\t0\t0\t0\t0\t0\r\n";
    g_set = new SStatusTemplateSet("", &g_creator.GetDecleration());
    g_set->LoadText(t.c_str());
    SStatusStore::Init();
    SNpcStore::InitSlots(64);
    g_L = luaL_newstate();
    luaL_openlibs(g_L);
    tolua_orv_world_all_open(g_L);
    luaL_dostring(g_L, "function Empty() end\nStatusEnv = {OnMoved = function(env, tid, s) end}\n");
}

SNpcStatusList* ListWith(i32 subscribers) {
    static SNpc* npcs[9] = {};
    if (npcs[subscribers]) return npcs[subscribers]->GetStatusList();
    SSetThreadStatusTemplates(g_set);
    SSetStatusScriptState(g_L);
    SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
    npcs[subscribers] = n;
    for (i32 i = 0; i < 40; ++i) n->GetStatusList()->AddStatus(n->GetIndex(), i < subscribers ? 2 : 1);
    return n->GetStatusList();
}

// The fan-out reaches each subscriber with its template and its status: one counted pass per list before the
// timed ones, then the empty handler again.
void CheckFanOut() {
    Setup();
    luaL_dostring(g_L, "seen = 0\nStatusEnv.OnMoved = function(env, tid, s)\n"
                       "  if env == StatusEnv and tid == 2 and s:GetTempID() == 2 then seen = seen + 1 end end\n");
    SDropStatusEventFns(g_L);
    for (i32 k : {0, 1, 8}) ListWith(k)->OnMoved();
    lua_getglobal(g_L, "seen");
    const int seen = static_cast<int>(lua_tonumber(g_L, -1));
    lua_pop(g_L, 1);
    if (seen != 9) {
        std::fprintf(stderr, "status_fanout_bench: %d subscriber calls, 9 expected\n", seen);
        std::exit(1);
    }
    luaL_dostring(g_L, "StatusEnv.OnMoved = function(env, tid, s) end\n");
    SDropStatusEventFns(g_L);
}

void BM_FanOut(benchmark::State& st) {
    Setup();
    SNpcStatusList* list = ListWith(static_cast<i32>(st.range(0)));
    for (auto _ : st) list->OnMoved();
}

void BM_BarePcall(benchmark::State& st) {
    Setup();
    for (auto _ : st) {
        lua_getglobal(g_L, "Empty");
        lua_pcall(g_L, 0, 0, 0);
    }
}

BENCHMARK(BM_FanOut)->Arg(0)->Arg(1)->Arg(8)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BarePcall)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CheckFanOut();
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // With repetitions the medians stand for the runs.
    auto find = [&](const std::string& n) {
        auto it = rep.runs.find(n + "/repeats:5_median");
        return it != rep.runs.end() ? it : rep.runs.find(n);
    };
    auto pc = find("BM_BarePcall");
    for (i32 k : {0, 1, 8}) {
        auto f = find("BM_FanOut/" + std::to_string(k));
        if (f == rep.runs.end() || pc == rep.runs.end() || f->second.nsPerIter <= 0) continue;
        // Speed form: calls' worth over the fan-out; 0 subscribers against one call (target 20, i.e. under
        // 0.05 of a call), k subscribers against k calls (target 0.67, i.e. under 1.5 k calls).
        double ceiling = pc->second.nsPerIter * (k == 0 ? 1 : k);
        orvbench::PrintRatio(("status fan-out, 40 statuses, " + std::to_string(k) + " subscribers").c_str(),
                             orvbench::Fmt("%.1f ns", f->second.nsPerIter), orvbench::Fmt("%.1f ns", ceiling),
                             ceiling / f->second.nsPerIter, k == 0 ? 20.0 : 1.0 / 1.5);
    }
    benchmark::Shutdown();
    return 0;
}
