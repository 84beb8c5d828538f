// The cost of the debugger's hook on a script run: the same AI-like script run in a plain state (the ceiling)
// and in states registered with a debug server: with no client, with a client attached and no breakpoint
// (the target: 0.5 or better), and with a client whose breakpoint is on a line that never runs. Interleaved
// rounds, so a noisy moment of the shared machine hits all alike; each ratio is plain time / hooked time, the
// median of the rounds with its spread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/support/bench_line.h"
#include "script/script_dbg_client.h"
#include "script/script_dbg_svr.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

namespace {

const char kScript[] = R"LUA(
Monsters = {}
for i = 1, 40 do
  Monsters[i] = { id = i, x = i * 7 % 100, y = i * 13 % 100, hp = 100 + i, state = "idle", target = 0 }
end

local function Distance2(a, b)
  local dx = a.x - b.x
  local dy = a.y - b.y
  return dx * dx + dy * dy
end

function AiTick(px, py)
  local player = { x = px, y = py }
  local chasing = 0
  for _, m in ipairs(Monsters) do
    local d = Distance2(m, player)
    if d < 900 then
      m.state = "chase"
      m.target = 1
      chasing = chasing + 1
    elseif m.hp < 110 then
      m.state = "flee"
    else
      m.state = "idle"
    end
    m.x = (m.x + 1) % 100
  end
  return string.format("%d of %d chasing", chasing, #Monsters)
end
)LUA";

struct SLoginShell : IScriptRemoteDbgShell {
    int login = -1, select = -1;
    void OnLogginResult(i32 code) override { login = code; }
    void OnDbgableList(i32, const DbgableInfo*) override {}
    void OnSelectResult(i32 code) override { select = code; }
    void OnBreak(const char*) override {}
    void OnExpressions(const char*) override {}
    void OnStop() override {}
    void OnPrintMsg(const char*) override {}
};

struct SAnyAccount : IScriptRemoteDbgAccountValidator {
    u32 IsAccountValid(const char*, const char*) override { return 1; }
};

// Attaches a client to the state with the given id; the state's thread must run for the hand-over to land,
// which the first script run after this does.
IScriptRemoteDbgClient* Attach(SScriptRemoteDbgSvr* svr, u32 id, SLoginShell& sh) {
    IScriptRemoteDbgClient* c = SCreateScriptDbgClient(&sh);
    c->Start("127.0.0.1", svr->GetPort(), "bench", "bench");
    for (int i = 0; i < 5000 && sh.login < 0; ++i) {
        c->Dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    c->SelectDbgTarget(id);
    for (int i = 0; i < 5000 && sh.select < 0; ++i) {
        c->Dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return sh.select == 0 ? c : nullptr;
}

double RunMs(IScriptEnv* env, int calls) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        SScriptCallHelper call(env, "AiTick", 0);
        env->PushVal(static_cast<i32>(i % 100));
        env->PushVal(static_cast<i32>(50));
        call.DoCall();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    auto* svr = static_cast<SScriptRemoteDbgSvr*>(SCreateScriptRemoteDbgSvr());
    IScriptEnv* plain = SCreateScriptEnv("Plain", 1);
    IScriptEnv* hooked = SCreateScriptEnv("Hooked", 1);
    if (!svr || !plain || !hooked || !plain->DoString(kScript) || !hooked->DoString(kScript)) {
        std::fprintf(stderr, "script_dbg_bench: set-up failed\n");
        return 1;
    }
    SAnyAccount anyone;
    svr->SetAccountValidator(&anyone);
    IScriptEnv* attached = SCreateScriptEnv("Attached", 1);
    IScriptEnv* watched = SCreateScriptEnv("Watched", 1);
    if (!attached || !watched || !attached->DoString(kScript) || !watched->DoString(kScript) ||
        !svr->Start("127.0.0.1", 0)) {
        std::fprintf(stderr, "script_dbg_bench: set-up failed\n");
        return 1;
    }
    hooked->EnableDebug(svr);
    attached->EnableDebug(svr);
    watched->EnableDebug(svr);
    SLoginShell sh, sh2;
    IScriptRemoteDbgClient* client = Attach(svr, 1, sh);
    IScriptRemoteDbgClient* client2 = Attach(svr, 2, sh2);
    if (!client || !client2) {
        std::fprintf(stderr, "script_dbg_bench: the client could not attach\n");
        return 1;
    }

    const int kCalls = orvbench::Few(4000, 2), kRounds = orvbench::Few(9);
    RunMs(plain, 200);
    RunMs(hooked, 200);
    RunMs(attached, 200);
    // A breakpoint on a line that never runs: every line is looked at.
    client2->AddBreakPoint("nowhere.lua", 1);
    RunMs(watched, 200);
    std::vector<double> ratios, plainMs, hookedMs, attachedRatios, attachedMs, watchedRatios, watchedMs;
    for (int r = 0; r < kRounds; ++r) {
        double a = RunMs(plain, kCalls);
        double b = RunMs(hooked, kCalls);
        double c = RunMs(attached, kCalls);
        double d = RunMs(watched, kCalls);
        watchedMs.push_back(d);
        watchedRatios.push_back(a / d);
        plainMs.push_back(a);
        hookedMs.push_back(b);
        attachedMs.push_back(c);
        ratios.push_back(a / b);
        attachedRatios.push_back(a / c);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%d rounds of %d script runs (AiTick over 40 monsters)\n", kRounds, kCalls);
    std::printf("plain state: median %.2f ms per round (ceiling)\n", median(plainMs));
    std::printf("registered, no client: median %.2f ms per round\n", median(hookedMs));
    std::printf("registered hook: ratio %.2f (plain / registered), spread [%.2f, %.2f]\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));

    std::printf("client attached, no breakpoint: median %.2f ms per round\n", median(attachedMs));
    std::printf("attached hook: ratio %.2f (plain / attached, target 0.5), spread [%.2f, %.2f]\n", median(attachedRatios),
                *std::min_element(attachedRatios.begin(), attachedRatios.end()),
                *std::max_element(attachedRatios.begin(), attachedRatios.end()));

    std::printf("client attached, a breakpoint elsewhere: median %.2f ms per round\n", median(watchedMs));
    std::printf("breakpoint hook: ratio %.2f (plain / watched), spread [%.2f, %.2f]\n", median(watchedRatios),
                *std::min_element(watchedRatios.begin(), watchedRatios.end()),
                *std::max_element(watchedRatios.begin(), watchedRatios.end()));

    client2->Release();
    watched->EnableDebug(nullptr);
    watched->Release();
    client->Release();
    attached->EnableDebug(nullptr);
    attached->Release();
    hooked->EnableDebug(nullptr);
    hooked->Release();
    plain->Release();
    svr->Release();
    return 0;
}
