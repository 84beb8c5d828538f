// The instance ranking's clear that overflows a full cache: 50 clears of one instance and level are in, the
// 51st arrives through ReqUpdate, which sorts the 51 records by time (stable), publishes the first thirty with
// dense ranks and cuts the cache to them. The ceiling is std::stable_sort of the same 51 records of 56 bytes
// alone. The setup of each cache is not timed. Prints our speed over the ceiling's (median of rounds).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "center/society/cplayer_society.h"
#include "center/society/instance_ranking.h"
#include "tests/support/cplayer_fakes.h"

namespace {

const int kRounds = orvbench::Few(9);
const int kReps = orvbench::Few(2000, 2);
constexpr u32 kClears = 51, kMap = 2, kLevel = 1;
// Ours may take at most three times the bare sort.
constexpr double kTarget = 1.0 / 3;

}  // namespace

int main() {
    SCPlayerSociety::Install();
    std::vector<std::unique_ptr<orvtest::FakePlayer>> players;
    orvtest::TestDirectory dir;
    for (u32 i = 1; i <= kClears; ++i) {
        players.push_back(std::make_unique<orvtest::FakePlayer>(i, "Runner" + std::to_string(i), 1));
        players.back()->GetShrData().ChgWorldShrIData(SPSW_PROF, static_cast<i32>(i % 4));
        dir.fakes[i] = players.back().get();
    }
    SSetCPlayerDirectory(&dir);
    // Clear times in a shuffled order, some equal; the 51st is the slowest, so nothing is announced.
    std::vector<u32> times(kClears);
    for (u32 i = 0; i < kClears; ++i) times[i] = 600 + (i * 7) % 40;
    std::shuffle(times.begin(), times.end() - 1, std::mt19937(7));
    times.back() = 900;

    std::vector<double> ours, ceiling;
    volatile u64 sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        double spent = 0;
        for (int rep = 0; rep < kReps; ++rep) {
            SInstanceRanking rank;
            for (u32 i = 0; i + 1 < kClears; ++i) rank.ReqUpdate(i + 1, kMap, kLevel, times[i], 1, "Boss");
            const double a = orvbench::NowNs();
            rank.ReqUpdate(kClears, kMap, kLevel, times.back(), 1, "Boss");
            spent += orvbench::NowNs() - a;
            const auto* cache = rank.GetCache(SInstanceRanking::Key(kMap, kLevel));
            if (!cache || cache->recs.size() != 30) {
                std::fprintf(stderr, "instance rank bench: the cache holds %zu records\n", cache ? cache->recs.size() : 0);
                return 1;
            }
            sink = sink + cache->recs.size();
            for (auto& p : players) p->Clear();  // the first kill's and best times' calls they were sent
        }
        ours.push_back(spent / kReps);

        // The same 51 records as the cache holds them (by name), sorted by time alone.
        std::vector<SRankingRecDescCom> base(kClears);
        for (u32 i = 0; i < kClears; ++i) {
            std::snprintf(base[i].name, sizeof base[i].name, "Runner%u", i + 1);
            base[i].value = times[i];
        }
        std::sort(base.begin(), base.end(),
                  [](const SRankingRecDescCom& x, const SRankingRecDescCom& y) { return std::string(x.name) < y.name; });
        double bare = 0;
        for (int rep = 0; rep < kReps; ++rep) {
            std::vector<SRankingRecDescCom> list = base;
            const double a = orvbench::NowNs();
            std::stable_sort(list.begin(), list.end(),
                             [](const SRankingRecDescCom& x, const SRankingRecDescCom& y) { return x.value < y.value; });
            bare += orvbench::NowNs() - a;
            sink = sink + list[0].value;
        }
        ceiling.push_back(bare / kReps);
    }
    SSetCPlayerDirectory(nullptr);
    using orvbench::Fmt;
    const double o = orvbench::Median(ours), c = orvbench::Median(ceiling);
    orvbench::PrintRatio("InstRank ReqUpdate re-sorting a full cache of 51",
                         Fmt("%.0f ns (spread %.0f)", o, orvbench::Spread(ours)),
                         Fmt("std::stable_sort of 51 records of 56 bytes %.0f ns", c), c / o, kTarget);
    return 0;
}
