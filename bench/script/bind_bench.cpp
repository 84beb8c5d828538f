// A generated adapter called as a method, o:Add(i, 2), against hand-written lua_CFunctions doing the same work:
// one on tolua++'s own checks registered into the same class (the same lookup, so the ratio is the adapter's),
// one on a plain userdata whose metatable's __index is a method table (the bare Lua idiom, so the ratio also
// holds tolua++'s class lookup). All run from the same kind of Lua loop in the same script state.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bench/script/bind_bench_obj.h"
#include "bench/support/bench_ratio.h"
#include "script/bind/bind_runtime.h"
#include "script/scriptenv.h"

int tolua_orv_bench_all_open(lua_State* L);

namespace {

const int kCallsPerRun = 1000;

// The same method written by hand on tolua++'s own calls, registered into the same class.
int HandAddInClass(lua_State* L) {
    tolua_Error e;
    if (!tolua_isusertype(L, 1, "SBenchObj", 0, &e) || !tolua_isnumber(L, 2, 0, &e) || !tolua_isnumber(L, 3, 0, &e) ||
        !tolua_isnoobj(L, 4, &e)) {
        tolua_error(L, "#ferror in function 'HandAdd'.", &e);
        return 0;
    }
    SBenchObj* self = static_cast<SBenchObj*>(tolua_tousertype(L, 1, nullptr));
    i32 a = static_cast<i32>(tolua_tonumber(L, 2, 0));
    i32 b = static_cast<i32>(tolua_tonumber(L, 3, 0));
    if (!self) tolua_error(L, "invalid 'self' in function 'HandAdd'", nullptr);
    lua_pushnumber(L, self->Add(a, b));
    return 1;
}

// The hand-written method: the box's class, two numbers and nothing more checked, then the call.
int HandAdd(lua_State* L) {
    // The script allocator's blocks are not pointer-aligned: the box is read and written byte-wise.
    SBenchObj* self = nullptr;
    std::memcpy(&self, luaL_checkudata(L, 1, "HandBenchObj"), sizeof self);
    lua_Integer a = luaL_checkinteger(L, 2);
    lua_Integer b = luaL_checkinteger(L, 3);
    if (lua_gettop(L) > 3) return luaL_error(L, "too many arguments");
    if (!self) return luaL_error(L, "invalid self");
    lua_pushnumber(L, self->Add(static_cast<i32>(a), static_cast<i32>(b)));
    return 1;
}

struct SBench {
    IScriptEnv* env = nullptr;
    SBenchObj bound, hand;
    SBench() {
        env = SCreateScriptEnv("Bench", 1);
        lua_State* L = env->GetState();
        tolua_orv_bench_all_open(L);
        luaL_getmetatable(L, "SBenchObj");
        lua_pushcfunction(L, HandAddInClass);
        lua_setfield(L, -2, "HandAdd");
        lua_pop(L, 1);
        SScriptPushObject(L, &bound, "SBenchObj");
        lua_setglobal(L, "B");

        SBenchObj* handPtr = &hand;
        std::memcpy(lua_newuserdata(L, sizeof handPtr), &handPtr, sizeof handPtr);
        luaL_newmetatable(L, "HandBenchObj");
        lua_newtable(L);
        lua_pushcfunction(L, HandAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "H");

        env->DoString("function RunBound(n) local o = B for i = 1, n do o:Add(i, 2) end end\n"
                      "function RunHand(n) local o = H for i = 1, n do o:Add(i, 2) end end\n"
                      "function RunHandInClass(n) local o = B for i = 1, n do o:HandAdd(i, 2) end end\n"
                      "function RunBoundDirect(n) local o, f = B, SBenchObj.Add for i = 1, n do f(o, i, 2) end end\n"
                      "function RunHandDirect(n) local o, f = H, H.Add for i = 1, n do f(o, i, 2) end end");
    }
};

SBench& Bench() {
    static SBench b;
    return b;
}

void RunLoop(benchmark::State& st, const char* fn) {
    lua_State* L = Bench().env->GetState();
    for (auto _ : st) {
        lua_getglobal(L, fn);
        lua_pushinteger(L, kCallsPerRun);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            st.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            break;
        }
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kCallsPerRun);
}

void BM_BoundMethod(benchmark::State& st) { RunLoop(st, "RunBound"); }
void BM_HandWrittenMethod(benchmark::State& st) { RunLoop(st, "RunHand"); }

void BM_HandInClass(benchmark::State& st) { RunLoop(st, "RunHandInClass"); }
void BM_BoundDirect(benchmark::State& st) { RunLoop(st, "RunBoundDirect"); }
void BM_HandDirect(benchmark::State& st) { RunLoop(st, "RunHandDirect"); }

BENCHMARK(BM_BoundMethod);
BENCHMARK(BM_HandInClass);
BENCHMARK(BM_BoundDirect);
BENCHMARK(BM_HandDirect);
BENCHMARK(BM_HandWrittenMethod);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // With --benchmark_repetitions the medians are compared; the machine may be shared.
    auto figure = [&](const std::string& n) {
        auto it = rep.runs.find(n + "_median");
        if (it == rep.runs.end()) it = rep.runs.find(n);
        return it == rep.runs.end() ? 0.0 : it->second.nsPerIter / kCallsPerRun;
    };
    struct {
        const char* label;
        const char* ours;
        const char* ceiling;
    } pairs[] = {
        {"bound method o:Add(i, 2), generated / hand-written in the same class", "BM_BoundMethod", "BM_HandInClass"},
        {"bound method o:Add(i, 2), generated / plain userdata with a method table", "BM_BoundMethod",
         "BM_HandWrittenMethod"},
        {"bound function called directly f(o, i, 2) (generated / hand-written)", "BM_BoundDirect", "BM_HandDirect"},
    };
    for (const auto& p : pairs) {
        double a = figure(p.ours), b = figure(p.ceiling);
        if (a > 0 && b > 0)
            // At most 1.5 times the ceiling's time: a speed ratio of 1 / 1.5.
            orvbench::PrintRatio(p.label, orvbench::Fmt("%.1f ns", a), orvbench::Fmt("%.1f ns", b), b / a, 1 / 1.5);
    }
    benchmark::Shutdown();
    Bench().env->Release();
    return 0;
}
