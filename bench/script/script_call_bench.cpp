// A C++ call into a Lua function with three arguments and one result through SScriptCallHelper, beside the
// bare lua_getglobal + push + lua_pcall of the same function; and packing/unpacking speed of a mixed table.
#include <benchmark/benchmark.h>

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bench/support/bench_ratio.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

namespace {

IScriptEnv* Env() {
    // Created on the first call and shared by the four benchmarks, so Sum3 and Mixed are loaded
    // once. main releases it.
    static IScriptEnv* env = [] {
        IScriptEnv* e = SCreateScriptEnv("Bench", 1);
        e->DoString("function Sum3(a, b, c) return a + b + c end\n"
                    "Mixed = {id = 12345, name = 'a role name', hp = 98.5, pos = {x = 100, y = -200, z = 3},\n"
                    "  items = {1, 2, 3, 4, 5, 6, 7, 8}, flags = {on = 1, text = 'something longer than a word'}}");
        return e;
    }();
    return env;
}

void BM_CallHelper(benchmark::State& st) {
    IScriptEnv* env = Env();
    i32 sum = 0;
    for (auto _ : st) {
        // The order matters: the helper names the function, the arguments are pushed, then DoCall
        // runs it. The helper lives for one iteration, so its construction and destruction are
        // part of the time.
        SScriptCallHelper call(env, "Sum3", 0);
        env->PushVal(static_cast<i32>(1));
        env->PushVal(static_cast<i32>(2));
        env->PushVal(static_cast<i32>(3));
        call.DoCall();
        // Index 0 is the first result, translated to its stack position while the helper still
        // exists.
        env->ToVal(call.ResultIdx2StackIdx(0), sum);
        benchmark::DoNotOptimize(sum);
    }
}

// The ceiling: what a hand-written call through the library costs.
void BM_BarePcall(benchmark::State& st) {
    lua_State* L = Env()->GetState();
    for (auto _ : st) {
        // The function is looked up by name on each pass, since the helper is also given a name
        // each time.
        lua_getglobal(L, "Sum3");
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        lua_pushnumber(L, 3);
        lua_pcall(L, 3, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        // lua_pcall replaces the function and its three arguments with one value, so one pop
        // brings the stack back to its starting height.
        lua_pop(L, 1);
    }
}

void BM_PackMixed(benchmark::State& st) {
    IScriptEnv* env = Env();
    lua_State* L = env->GetState();
    // The table stays on top of the stack for the whole loop, which is why -1 finds it on each
    // pass.
    lua_getglobal(L, "Mixed");
    char buf[4096];
    i32 size = 0;
    for (auto _ : st) {
        SScriptValPacker p(buf, sizeof(buf));
        p.PushStackVal(env, -1, 1);
        size = p.GetPackedSize();
        benchmark::DoNotOptimize(buf);
    }
    lua_pop(L, 1);
    // The table never changes, so the last pass's size stands for all of them.
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * size);
}

void BM_UnpackMixed(benchmark::State& st) {
    IScriptEnv* env = Env();
    lua_State* L = env->GetState();
    lua_getglobal(L, "Mixed");
    char packed[4096];
    SScriptValPacker p(packed, sizeof(packed));
    p.PushStackVal(env, -1, 1);
    lua_pop(L, 1);
    const i32 size = p.GetPackedSize();
    char work[4096];
    for (auto _ : st) {
        // Each pass unpacks a fresh copy, so nothing done to the buffer carries over to the next.
        // The copy is included in the time.
        std::memcpy(work, packed, static_cast<size_t>(size));
        SScriptUnpackVals(L, work, size);
        // One value was packed, so one is popped, and the stack does not grow over the iterations.
        lua_pop(L, 1);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * size);
}

BENCHMARK(BM_CallHelper);
BENCHMARK(BM_BarePcall);
BENCHMARK(BM_PackMixed);
BENCHMARK(BM_UnpackMixed);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    rep.PrintTimeRatio("call with 3 arguments and 1 result (bare / helper)", "BM_CallHelper", "BM_BarePcall");
    for (const char* n : {"BM_PackMixed", "BM_UnpackMixed"}) {
        // A benchmark that was filtered out has no entry and is left out of the output.
        auto it = rep.runs.find(n);
        if (it != rep.runs.end()) std::printf("%s: %.1f MB/s\n", n, it->second.bytesPerSec / 1e6);
    }
    benchmark::Shutdown();
    // Comes last, because the benchmarks share this one environment and its Lua state.
    Env()->Release();
    return 0;
}
