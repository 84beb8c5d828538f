// The center leagues' one-second step: 1000 loaded leagues with three changed attributes each send their sub-6
// message to four worlds' rings. Beside it, the ceiling: the same messages copied into the same rings as one
// packet each. Both drain the rings after every pass the same way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "center/society/center_leagueobj.h"
#include "core/center_communication.h"
#include "core/server_interface_imp.h"
#include "platform/ringbuffer.h"
#include "tests/support/league_support.h"

namespace {

constexpr int kLeagues = 1000, kWorlds = 4;
constexpr u32 kRingBytes = 4u << 20, kMaxPacket = 8192;

struct Rings {
    std::unique_ptr<u8[]> mem[kWorlds];
    SRingBuffer ring[kWorlds];
    Rings() {
        for (int w = 0; w < kWorlds; ++w) {
            mem[w].reset(new u8[kRingBytes]);
            ring[w].Init(mem[w].get(), kRingBytes, kMaxPacket);
        }
    }
    void Send(const void* msg, u32 len) {
        for (auto& r : ring) r.SendPak(msg, len);
    }
    u64 Drain() {
        u64 bytes = 0;
        for (auto& r : ring) {
            u32 n = 0;
            while (u8* p = r.RecvPak(n)) bytes += p[n - 1];
        }
        return bytes;
    }
};

class RingPort final : public orvtest::SQuietLeaguePort {
public:
    explicit RingPort(Rings& r) : m_rings(r) {}
    i32 SendToWorld(u32 worldId, const void* msg, u32 len) override {
        if (worldId != SWORLD_ID_ALL) return 0;
        m_rings.Send(msg, len);
        return 1;
    }

private:
    Rings& m_rings;
};

// Loaded, formal leagues "lg-0" ...
std::vector<std::unique_ptr<SCLeagueObj>> MakeLeagues(Rings& rings) {
    std::vector<std::unique_ptr<SCLeagueObj>> out;
    for (int i = 0; i < kLeagues; ++i) {
        out.emplace_back(new SCLeagueObj);
        // Reset this week: the step does the work of a league whose saves went out, not of one still due.
        orvtest::LoadFormalLeague(*out.back(), "lg-" + std::to_string(i), static_cast<u32>(i + 1),
                                  static_cast<u32>(SUnixTimeStamp()));
        out.back()->TimeTrigger1FPS();
    }
    rings.Drain();
    return out;
}

void BM_LeagueStep(benchmark::State& st) {
    Rings rings;
    RingPort port(rings);
    SCLeagueObj::SetPort(&port);
    auto leagues = MakeLeagues(rings);
    i32 v = 0;
    u64 sink = 0;
    for (auto _ : st) {
        ++v;
        for (auto& lg : leagues) {
            lg->SetUnaryAttr(league_unary_prosperity, v % 5000);
            lg->SetUnaryAttr(league_unary_popularity, (v + 1) % 5000);
            lg->SetUnaryAttr(league_unary_resource, v);
            lg->TimeTrigger1FPS();
        }
        sink += rings.Drain();
    }
    benchmark::DoNotOptimize(sink);
    for (auto& lg : leagues) lg->Unit();
    SCLeagueObj::SetPort(nullptr);
}

void BM_RawRingCopy(benchmark::State& st) {
    Rings rings;
    // The sub-6 message of three attributes: 52 bytes of head and three 5-byte entries.
    std::vector<std::vector<u8>> msgs(kLeagues, std::vector<u8>(67, 0));
    for (int i = 0; i < kLeagues; ++i) {
        msgs[i][0] = 11;
        msgs[i][1] = 6;
        std::snprintf(reinterpret_cast<char*>(&msgs[i][2]), 50, "lg-%d", i);
    }
    u64 sink = 0;
    i32 v = 0;
    for (auto _ : st) {
        ++v;
        for (auto& m : msgs) {
            m[53] = static_cast<u8>(v);
            rings.Send(m.data(), static_cast<u32>(m.size()));
        }
        sink += rings.Drain();
    }
    benchmark::DoNotOptimize(sink);
}

BENCHMARK(BM_LeagueStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawRingCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nOne-second step of %d leagues (3 changed attributes, sub 6 to %d worlds) against copying the same "
                "bytes into the same rings:\n",
                kLeagues, kWorlds);
    // With --benchmark_repetitions the medians are compared; the machine may be shared.
    const bool medians = rep.runs.count("BM_LeagueStep_median") && rep.runs.count("BM_RawRingCopy_median");
    rep.PrintTimeRatio("league step", medians ? "BM_LeagueStep_median" : "BM_LeagueStep",
                       medians ? "BM_RawRingCopy_median" : "BM_RawRingCopy", 0.3);
    benchmark::Shutdown();
    return 0;
}
