// The random team arranger placing 10,000 single players, each wishing for one of 50 instance maps in one of
// the three roles, where no team registry runs, so that every one of them waits; beside it the ceiling: the
// same ids inserted into bare std::maps, one per map and role.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "center/society/cplayer_society.h"
#include "center/society/random_team_arranger.h"
#include "tests/support/cplayer_fakes.h"

namespace {

constexpr u32 kPlayers = 10000, kMaps = 50, kRoles = 3;

struct Players {
    std::vector<std::unique_ptr<orvtest::FakePlayer>> all;
    std::vector<u32> maps;
    Players() {
        SCPlayerSociety::Install();
        for (u32 id = 1; id <= kPlayers; ++id) all.push_back(std::make_unique<orvtest::FakePlayer>(id, "Bench", 1));
        for (u32 m = 1; m <= kMaps; ++m) maps.push_back(100 + m);
    }
    static Players& Get() {
        static Players p;
        return p;
    }
};

void BM_BareMaps(benchmark::State& st) {
    Players& ps = Players::Get();
    std::map<u32, ICPlayer*> rooms[kMaps * kRoles];
    for (auto _ : st) {
        for (auto& r : rooms) r.clear();
        for (u32 i = 0; i < kPlayers; ++i) rooms[i % (kMaps * kRoles)][ps.all[i]->GetPlayerId()] = ps.all[i].get();
        benchmark::DoNotOptimize(rooms);
    }
    st.SetItemsProcessed(st.iterations() * kPlayers);
}

void BM_Arrange(benchmark::State& st) {
    Players& ps = Players::Get();
    SCRandomTeamArranger a;
    for (auto _ : st) {
        a.Unit();
        a.InitMaps(ps.maps.data(), kMaps);
        for (u32 i = 0; i < kPlayers; ++i) {
            const u32 k = i % (kMaps * kRoles);
            const u32 map = ps.maps[k / kRoles];
            const i32 role = static_cast<i32>(k % kRoles);
            a.Wait(ps.all[i].get(), &map, 1, &role, 1);
        }
        benchmark::DoNotOptimize(a);
    }
    st.SetItemsProcessed(st.iterations() * kPlayers);
}

BENCHMARK(BM_BareMaps)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_Arrange)->Repetitions(5)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Our time at most 4 times the bare maps': a ratio (ceiling / ours) of 1/4 or more.
    rep.PrintTimeRatio("random team rooms, 10000 waiting players over 50 maps (bare maps / arranger)",
                       "BM_Arrange/repeats:5_median", "BM_BareMaps/repeats:5_median", 1.0 / 4);
    benchmark::Shutdown();
    return 0;
}
