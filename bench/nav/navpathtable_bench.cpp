// Quick paths from built path tables (SNMNavMesh::FindPath with a point buffer) against the builder's own polygon
// search (FindPathForTable) over the same polygon pairs, on a generated mesh of 8 x 8 tiles of 16 cells with
// holes. Pairs lie in one tile or in tiles up to two apart, and only pairs the tables connect are timed: all of
// them, then those within one tile and those across tiles apart.
// Prints the median of several rounds of each, their spread, and the ratio of our speed to the search's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "nav/navigation.h"
#include "nav/navtilemesh.h"
#include "tests/nav/nav_fixture.h"

namespace {

constexpr i32 kTiles = 8, kCellsPerTile = 4, kCell = 64;
const i32 kRounds = orvbench::Few(7);
constexpr i32 kPairs = 4000;

u32 g_seed = 777;
u32 Rand() {
    g_seed = g_seed * 214013 + 2531011;
    return (g_seed >> 16) & 0x7FFF;
}

struct SPair {
    u32 from, to;
    i32 s[3], e[3];
};

volatile u64 g_keep = 0;

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    if (!SNavInit(0)) return 1;
    navfix::SGrid g;
    g.cell = kCell;
    g.cellsPerTile = kCellsPerTile;
    const i32 n = kTiles * kCellsPerTile;
    for (i32 z = 0; z < n; ++z) {
        std::string row(n, '.');
        for (i32 x = 0; x < n; ++x) {
            if (Rand() % 100 < 10) row[x] = '#';
        }
        g.rows.push_back(row);
    }
    g.rows[0][0] = '.';
    navfix::SGridBuilder b(g);
    SNMNavMesh* m = b.Build();
    if (!m) return 1;
    i32 seed[3];
    b.Centre(0, 0, seed);
    const auto tb = std::chrono::steady_clock::now();
    if (!m->BuildPathTable(seed, 1, 1)) return 1;
    std::printf("tables of %d tiles built in %.2f s\n", kTiles * kTiles, Seconds(tb));

    std::vector<SPair> pairs;
    SLogicVectorBase pts[64];
    for (i32 tries = 0; pairs.size() < kPairs && tries < kPairs * 50; ++tries) {
        const i32 ax = static_cast<i32>(Rand() % n), az = static_cast<i32>(Rand() % n);
        const i32 bx = std::clamp(ax + static_cast<i32>(Rand() % 17) - 8, 0, n - 1);
        const i32 bz = std::clamp(az + static_cast<i32>(Rand() % 17) - 8, 0, n - 1);
        const u32 from = b.Ref(m, ax, az), to = b.Ref(m, bx, bz);
        if (!from || !to || from == to) continue;
        if (m->FindPath(from, to, 1, 64, pts) <= 0) continue;
        SPair p{from, to, {}, {}};
        b.Centre(ax, az, p.s);
        b.Centre(bx, bz, p.e);
        pairs.push_back(p);
    }
    if (pairs.empty()) return 1;

    // Each set of pairs timed in alternating rounds; prints its medians and the ratio.
    auto timed = [&](const std::vector<SPair>& set, const char* what) {
        std::vector<double> ours, search;
        for (i32 r = 0; r < kRounds; ++r) {
            auto t0 = std::chrono::steady_clock::now();
            for (const SPair& p : set) g_keep = g_keep + static_cast<u64>(m->FindPath(p.from, p.to, 1, 64, pts));
            ours.push_back(set.size() / Seconds(t0));
            u32 path[64];
            t0 = std::chrono::steady_clock::now();
            for (const SPair& p : set) {
                g_keep = g_keep + static_cast<u64>(m->FindPathForTable(p.from, p.to, p.s, p.e, 1, path, 64));
            }
            search.push_back(set.size() / Seconds(t0));
        }
        std::sort(ours.begin(), ours.end());
        std::sort(search.begin(), search.end());
        const double a = ours[ours.size() / 2], c = search[search.size() / 2];
        std::printf("%zu pairs%s; table paths/s median %.3g (%.3g-%.3g), searches/s median %.3g (%.3g-%.3g)\n",
                    set.size(), what, a, ours.front(), ours.back(), c, search.front(), search.back());
        orvbench::PrintRatio(std::string("path-table paths vs FindPathForTable searches") + what,
                             orvbench::Fmt("%.3g paths/s", a), orvbench::Fmt("%.3g searches/s", c), a / c, 0.8);
    };
    std::vector<SPair> within, across;
    for (const SPair& p : pairs) {
        const bool same = p.s[0] / (kCell * kCellsPerTile) == p.e[0] / (kCell * kCellsPerTile) &&
                          p.s[2] / (kCell * kCellsPerTile) == p.e[2] / (kCell * kCellsPerTile);
        (same ? within : across).push_back(p);
    }
    timed(pairs, "");
    if (!within.empty()) timed(within, " within one tile");
    if (!across.empty()) timed(across, " across tiles");
    m->Release();
    SNavUnInit();
    return 0;
}
