// The cost of the debugger's hook on a script run: the same AI-like script run in a state registered with a
// debug server (hooked on every call, return and line, no client attached) and in a plain state, in
// interleaved rounds so a noisy moment of the shared machine hits both alike. Prints the median of the
// rounds' ratios (plain time / hooked time; target 0.5 or better) with its spread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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
    hooked->EnableDebug(svr);

    const int kCalls = 4000, kRounds = 9;
    RunMs(plain, 200);
    RunMs(hooked, 200);
    std::vector<double> ratios, plainMs, hookedMs;
    for (int r = 0; r < kRounds; ++r) {
        double a = RunMs(plain, kCalls);
        double b = RunMs(hooked, kCalls);
        plainMs.push_back(a);
        hookedMs.push_back(b);
        ratios.push_back(a / b);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%d rounds of %d script runs (AiTick over 40 monsters)\n", kRounds, kCalls);
    std::printf("hooked, no client: median %.2f ms per round (ours)\n", median(hookedMs));
    std::printf("plain state:       median %.2f ms per round (ceiling)\n", median(plainMs));
    std::printf("debug hook: ratio %.2f (plain / hooked, target 0.5), spread [%.2f, %.2f]\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));

    hooked->EnableDebug(nullptr);
    hooked->Release();
    plain->Release();
    svr->Release();
    return 0;
}
