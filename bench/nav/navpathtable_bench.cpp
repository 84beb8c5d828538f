// Quick paths from built path tables (SNMNavMesh::FindPath with a point buffer) on a generated mesh of 8 x 8
// tiles of 16 cells with holes, against the same table look-ups done bare: for every pair the pair-index
// entries and crossings its path is made of are found beforehand, and the bare loop only reads those entries
// and copies their way points (no layer choice, no reference decoding, no scan for a connecting pair). Both
// must give the same points for every pair. Pairs lie in one tile or in tiles up to two apart, and only pairs
// the tables connect are timed: all of them, then those within one tile and those across tiles apart.
// The builder's polygon search over the same pairs (FindPathForTable) was the ceiling once; it is a search,
// not a look-up, and its ratio is printed beside the bare one's.
// Prints the median of several rounds of each, their spread, and the medians of the rounds' ratios of our speed
// to both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "nav/navigation.h"
#include "nav/navpathtable.h"
#include "nav/navtilemesh.h"
#include "tests/nav/nav_fixture.h"

namespace {

constexpr i32 kTiles = 8, kCellsPerTile = 4, kCell = 64;
const i32 kRounds = orvbench::Few(11);
constexpr i32 kPairs = 4000;

u32 g_seed = 777;
u32 Rand() {
    g_seed = g_seed * 214013 + 2531011;
    return (g_seed >> 16) & 0x7FFF;
}

volatile u64 g_keep = 0;

// One step of a path's bare replay: what FindPath does for it once the entries are known.
struct SStep {
    enum EKind : u8 { RANGE, POINT, DROP, STOP_IF_FULL } kind;
    bool forward;                   // a range read from the higher-numbered polygon to the lower one
    const u16* index;               // the table's pair index, read at entry * 2
    const SLogicVectorBase* points;
    u64 entry;
    SLogicVectorBase point;
};

struct SPlan {
    std::vector<SStep> steps;
};

// The entries FindPath reads for (from, to), found once with the mesh's own look-ups.
SPlan PlanOf(const SNMNavMesh* m, u32 from, u32 to, u32 filter) {
    SPlan plan;
    i32 layer = -1;
    for (i32 l = 0; l < SNM_MAX_PATH_LAYERS && layer < 0; ++l) {
        if (m->GetLayerMask(l) & filter) layer = l;
    }
    u32 salt, ss, ps, se, pe;
    m->DecodePolyId(from, salt, ss, ps);
    m->DecodePolyId(to, salt, se, pe);
    const STilePathTable* ts = m->GetPathTable(layer, static_cast<i32>(ss));
    const STilePathTable* te = m->GetPathTable(layer, static_cast<i32>(se));
    auto range = [&plan](const STilePathTable* t, u32 a, u32 b) {
        const u64 e = STilePathTable::PairEntry(a, b);
        if (!t || e >= t->pairIndexCount || !t->pairIndex || !t->points) return;
        plan.steps.push_back({SStep::RANGE, a > b, t->pairIndex, t->points, e, {}});
    };
    auto add = [&plan](SStep::EKind k, SLogicVectorBase p = {}) { plan.steps.push_back({k, false, nullptr, nullptr, 0, p}); };
    const SNMTileHeader* hs = m->GetTile(static_cast<i32>(ss))->header;
    const SNMTileHeader* he = m->GetTile(static_cast<i32>(se))->header;
    const i64 dx = static_cast<i64>(he->x) - hs->x + 2, dy = static_cast<i64>(he->y) - hs->y + 2;
    if (dx == 2 && dy == 2) {
        range(ts, ps, pe);
        return plan;
    }
    const STileNeighbourPath& nb = ts->neighbours[dx * 5 + dy];
    const u32 polyMask = (1u << m->GetPolyBits()) - 1;
    const STToTPair* pair = nullptr;
    for (u32 i = 0; i < nb.pairCount && !pair; ++i) {
        if (ts->IsConnected(ps, nb.pairs[i].fromRef & polyMask) && te->IsConnected(pe, nb.pairs[i].toRef & polyMask))
            pair = &nb.pairs[i];
    }
    if (!pair) return plan;
    const u32 pa = pair->fromRef & polyMask, pb = pair->toRef & polyMask;
    if (ps != pa) {
        range(ts, ps, pa);
        add(SStep::STOP_IF_FULL);
        add(SStep::DROP);
    }
    for (u32 i = pair->firstCrossing; i < pair->endCrossing; ++i) {
        const STilePath& x = nb.crossings[i];
        if (x.tileIndex >= static_cast<u32>(m->GetMaxTiles())) continue;
        range(m->GetPathTable(layer, static_cast<i32>(x.tileIndex)), x.fromRef & polyMask, x.toRef & polyMask);
        if (i + 1 < pair->endCrossing) add(SStep::POINT, x.point);
        add(SStep::STOP_IF_FULL);
    }
    if (pb == pe) return plan;
    add(SStep::DROP);
    range(te, pb, pe);
    return plan;
}

// The bare replay: reads the planned pair-index entries and copies their way points, under the same point limit.
i32 Replay(const SPlan& plan, u32 maxPoints, SLogicVectorBase* out) {
    u32 count = 0;
    for (const SStep& s : plan.steps) {
        switch (s.kind) {
        case SStep::RANGE: {
            const u32 first = s.index[s.entry * 2], end = s.index[s.entry * 2 + 1];
            if (s.forward) {
                for (u32 i = first; i < end && count < maxPoints; ++i) out[count++] = s.points[i];
            } else {
                for (u32 i = end; i > first && count < maxPoints; --i) out[count++] = s.points[i - 1];
            }
            break;
        }
        case SStep::POINT:
            if (count < maxPoints) out[count++] = s.point;
            break;
        case SStep::DROP:
            if (count > 0) --count;
            break;
        case SStep::STOP_IF_FULL:
            if (count >= maxPoints) return static_cast<i32>(count);
            break;
        }
    }
    return static_cast<i32>(count);
}

struct SPair {
    u32 from, to;
    i32 s[3], e[3];
    SPlan plan;
};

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
        SPair p{from, to, {}, {}, PlanOf(m, from, to, 1)};
        b.Centre(ax, az, p.s);
        b.Centre(bx, bz, p.e);
        // The bare replay must give FindPath's points exactly, or it would not be the same work.
        SLogicVectorBase bare[64];
        const i32 n1 = m->FindPath(from, to, 1, 64, pts), n2 = Replay(p.plan, 64, bare);
        bool same = n1 == n2;
        for (i32 i = 0; same && i < n1; ++i) same = pts[i].x == bare[i].x && pts[i].y == bare[i].y && pts[i].z == bare[i].z;
        if (!same) {
            std::fprintf(stderr, "navpathtable_bench: the bare replay of pair %u-%u differs from FindPath\n", from, to);
            return 1;
        }
        pairs.push_back(std::move(p));
    }
    if (pairs.empty()) return 1;

    // Each set of pairs timed in alternating rounds; prints its medians and the ratio.
    auto timed = [&](const std::vector<SPair>& set, const char* what) {
        std::vector<double> ours, search, bare;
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
            t0 = std::chrono::steady_clock::now();
            for (const SPair& p : set) g_keep = g_keep + static_cast<u64>(Replay(p.plan, 64, pts));
            bare.push_back(set.size() / Seconds(t0));
        }
        // Each round's three runs sit side by side, so the median of the rounds' own ratios shakes off most of
        // what other work on the shared machine does to all three.
        std::vector<double> toBare, toSearch;
        for (i32 r = 0; r < kRounds; ++r) {
            toBare.push_back(ours[r] / bare[r]);
            toSearch.push_back(ours[r] / search[r]);
        }
        std::sort(ours.begin(), ours.end());
        std::sort(search.begin(), search.end());
        std::sort(bare.begin(), bare.end());
        const double a = ours[ours.size() / 2], c = search[search.size() / 2], d = bare[bare.size() / 2];
        std::printf("%zu pairs%s; table paths/s median %.3g (%.3g-%.3g), bare look-ups/s median %.3g (%.3g-%.3g), "
                    "searches/s median %.3g (%.3g-%.3g)\n",
                    set.size(), what, a, ours.front(), ours.back(), d, bare.front(), bare.back(), c, search.front(),
                    search.back());
        orvbench::PrintRatio(std::string("path-table paths vs the same look-ups done bare") + what,
                             orvbench::Fmt("%.3g paths/s", a), orvbench::Fmt("%.3g bare paths/s", d), orvbench::Median(toBare), 0.8);
        orvbench::PrintRatio(std::string("path-table paths vs FindPathForTable searches (old ceiling, a search)") + what,
                             orvbench::Fmt("%.3g paths/s", a), orvbench::Fmt("%.3g searches/s", c), orvbench::Median(toSearch));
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
