// The global boss's shared figures: damage from N world threads at once (each its own participant, all on the
// one life pool) against a bare atomic add on one shared cache line, and the once-a-second re-rank of 3000
// participants against std::sort of 3000 (index, damage) pairs. Prints our speed over the ceiling's (median of
// rounds, with the spread; targets: 3 times the bare add's time per hit or less, printed as 0.33 or more, for
// each thread count; twice the sort's time or less, printed as 0.50 or more).
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "bench/support/bench_line.h"
#include "records/global_boss.h"

namespace {

const int kRounds = orvbench::Few(9);
constexpr int kHits = 400000;
constexpr i32 kSpacing = 64;  // participants far apart, so each thread's damage has a line of its own

std::atomic<u32> g_line{0};
volatile u64 g_sink;

void Pin(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu % static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Nanoseconds per hit of each of n threads doing hit(t) kHits times, started together.
template <class F>
double Parallel(int n, F&& hit) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> ts;
    std::vector<double> took(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t)
        ts.emplace_back([&, t] {
            Pin(t);
            ++ready;
            while (!go.load()) {
            }
            const double a = orvbench::NowNs();
            for (int k = 0; k < kHits; ++k) hit(t);
            took[static_cast<size_t>(t)] = (orvbench::NowNs() - a) / kHits;
        });
    while (ready.load() != n) {
    }
    go = true;
    for (auto& t : ts) t.join();
    return *std::max_element(took.begin(), took.end());
}

}  // namespace

int main() {
    SGBoss* boss = SGetGBoss();
    boss->Prestart();
    for (i32 i = 0; i < kGBossMaxParticipants; ++i) boss->AddParticipant("p", 0, 30, 0);

    for (int n : {1, 2, 4}) {
        std::vector<double> ours, bare;
        for (int r = 0; r < kRounds; ++r) {
            boss->SetLifeForTest(2000000000);
            ours.push_back(Parallel(n, [&](int t) { boss->ModLifeOf(t * kSpacing, -1); }));
            bare.push_back(Parallel(n, [&](int) { g_line.fetch_add(static_cast<u32>(-1)); }));
        }
        const double o = orvbench::Median(ours), b = orvbench::Median(bare);
        orvbench::PrintRatio(orvbench::Fmt("boss damage from %d thread(s)", n),
                             orvbench::Fmt("%.1f ns per hit (spread %.1f)", o, orvbench::Spread(ours)),
                             orvbench::Fmt("%.1f ns bare shared atomic add (spread %.1f)", b, orvbench::Spread(bare)),
                             b / o, 1.0 / 3);
    }

    // Damages drawn once; every round ranks the same totals afresh, as the center's tick does.
    std::mt19937 rng(7);
    std::vector<SGBossRankData> pairs(kGBossMaxParticipants);
    boss->Prestart();
    for (i32 i = 0; i < kGBossMaxParticipants; ++i) boss->AddParticipant("p", 0, 30, 0);
    boss->SetLifeForTest(2000000000);
    for (i32 i = 0; i < kGBossMaxParticipants; ++i) {
        const i32 d = static_cast<i32>(rng() % 1000000);
        boss->ModLifeOf(i, -d);
        pairs[static_cast<size_t>(i)] = {static_cast<u32>(i), d};
    }
    std::vector<SGBossRankData> work(pairs.size());
    const orvbench::STimes ours = orvbench::Rounds([&] { boss->Rerank(); }, 50, kRounds);
    const orvbench::STimes sort = orvbench::Rounds(
        [&] {
            std::copy(pairs.begin(), pairs.end(), work.begin());
            std::sort(work.begin(), work.end(),
                      [](const SGBossRankData& a, const SGBossRankData& b) { return a.damage > b.damage; });
            g_sink = work[0].index;
        },
        50, kRounds);
    orvbench::PrintRatio(orvbench::Fmt("boss re-rank of %d participants", kGBossMaxParticipants),
                         orvbench::Fmt("%.1f us (spread %.1f)", ours.median / 1e3, ours.spread / 1e3),
                         orvbench::Fmt("%.1f us std::sort of the pairs (spread %.1f)", sort.median / 1e3,
                                       sort.spread / 1e3),
                         sort.median / ours.median, 0.5);
    boss->End();
    return 0;
}
