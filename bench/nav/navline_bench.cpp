// Brick line checks per second (bricks walked per microsecond) against a tight loop that looks up the flags of
// the same bricks, listed beforehand, with the same last-cube reuse; and dynamic brick flags per second over
// map instances with 100 and 1000 capsule obstacles against a tight loop that only fetches the same bricks'
// obstacle entries. Same run, rounds alternating; prints the median of the rounds' ours / tight ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "bench/support/bench_line.h"
#include "nav/navgridwalk.h"
#include "nav/navlinecheck.h"
#include "tests/nav/nav_cube_fixture.h"

namespace {

using orvbench::Median;

const i32 kCubes = orvbench::Short() ? 4 : 12;  // 12 x 4 x 12 cubes, about two thirds present
constexpr u32 kSegments = 2048;
constexpr u32 kProbes = 1 << 15;
volatile u32 g_keep = 0;

// Calls f for about the given time and returns items per second, where f returns how many items it
// did. The last call may overrun the stop, so the elapsed time is read again at the end. The clock
// is read once per call, so f should be a sizeable batch.
template <class F>
double Rate(F&& f, double seconds) {
    u64 n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const auto stop = t0 + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < stop) n += f();
    return static_cast<double>(n) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ours and tight are median items per second; lo and hi are the ends of the spread of the ratio.
struct SResult {
    double ours, tight, ratio, lo, hi;
};

template <class A, class B>
SResult Compare(A&& ours, B&& tight) {
    // Short unrecorded runs warm the caches and branch predictors for both sides.
    Rate(ours, 0.1);
    Rate(tight, 0.1);
    std::vector<double> a, b, r;
    for (int i = 0; i < orvbench::Few(7); ++i) {
        a.push_back(Rate(ours, 0.2));
        b.push_back(Rate(tight, 0.2));
        r.push_back(a.back() / b.back());
    }
    // Sorted here so that front and back are the smallest and largest ratio.
    std::sort(r.begin(), r.end());
    return {Median(a), Median(b), Median(r), r.front(), r.back()};
}

}  // namespace

int main() {
    if (!SNavInit(1 << 16)) return 1;
    std::mt19937 rng(11);
    SNMNavMesh* mesh = new SNMNavMesh();
    // Room for the full grid, 12 * 4 * 12 = 576 cubes in a full run, though about a third of them
    // are left out below.
    const SNMNavMeshParams p = navcube::Params(kCubes * 4 * kCubes, 0, 0, 0);
    if (!mesh->Init(&p)) {
        std::fprintf(stderr, "navline_bench: mesh refused its parameters\n");
        return 1;
    }
    std::vector<u64> palette;
    std::vector<std::vector<u8>> records;
    for (i32 x = 0; x < kCubes; ++x) {
        for (i32 y = 0; y < 4; ++y) {
            for (i32 z = 0; z < kCubes; ++z) {
                if (rng() % 3 == 0) continue;
                std::map<u32, u32> bricks;
                // 600 draws over the 4096 bricks of a cube. A brick drawn twice collects both
                // flags, so a cube has at most 600 flagged bricks, and only bits 0 to 3 are ever
                // set.
                for (int i = 0; i < 600; ++i) bricks[rng() & 4095] |= 1u << (rng() % 4);
                const auto layers = navcube::LayersOf(bricks, palette, static_cast<navcube::SForm>(rng() % 3));
                records.push_back(navcube::CubeRecord(static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(z),
                                                      navcube::EncodeBrickData(layers), static_cast<u16>(layers.size())));
            }
        }
    }
    // The palette is complete only after the last cube has passed through LayersOf, so it is set
    // here and not inside the loop.
    mesh->SetPalette(palette.data(), static_cast<u32>(palette.size()));
    for (const auto& r : records) {
        u32 used = 0;
        if (mesh->ReadCube(r.data(), static_cast<u32>(r.size()), used) != 1) return 1;
    }

    // --- Line checks: a mask no brick carries, so every segment is walked whole ---
    std::vector<i32> seg(6 * kSegments);
    for (u32 i = 0; i < kSegments; ++i) {
        // Six numbers per segment, two points of x, y, z. Every third one is a height and stays
        // within the 4 cube layers, 2048 units; the others span kCubes cubes of 512.
        for (int k = 0; k < 6; ++k) seg[6 * i + k] = static_cast<i32>(rng() % ((k % 3) == 1 ? 4 * 512 : kCubes * 512));
    }
    std::vector<i32> bricks;  // the bricks each walk tests, start included
    std::vector<u32> firsts;
    for (u32 i = 0; i < kSegments; ++i) {
        firsts.push_back(static_cast<u32>(bricks.size() / 3));
        const i32* s = &seg[6 * i];
        // The callback below delivers the bricks the walk steps into, so the starting brick is
        // added by hand.
        for (int k = 0; k < 3; ++k) bricks.push_back(s[k] >> 5);
        SNavGridWalk w;
        SNavWalkGrid(s, s + 3, p.mapMin, 5, 32, w, [&](const i64*, const i64* b, i32, i64) {
            for (int k = 0; k < 3; ++k) bricks.push_back(static_cast<i32>(b[k]));
            return 0;
        });
    }
    const u32 brickCount = static_cast<u32>(bricks.size() / 3);
    SDCollisionPar par;
    SCollisionOutPar out;
    u32 sinkA = 0, sinkB = 0;
    // Returns bricks and not checks, the same number as the tight loop, so the ratio compares
    // equal work. Bit 30 is set on no brick, which keeps a hit from ending a walk early.
    auto lineOurs = [&]() -> u64 {
        for (u32 i = 0; i < kSegments; ++i) sinkA += mesh->LineCheck(&seg[6 * i], &seg[6 * i + 3], par, out, 1u << 30, 1, nullptr);
        return brickCount;
    };
    auto lineTight = [&]() -> u64 {
        const SNMNavMeshCube* cube = nullptr;
        i32 at[3] = {-1, -1, -1};
        for (u32 i = 0; i < brickCount; ++i) {
            const i32* b = &bricks[3 * i];
            // A cube is 16 bricks wide: brick 37 lies in cube 2 at inner position 5.
            const i32 cx = b[0] >> 4, cy = b[1] >> 4, cz = b[2] >> 4;
            // The cube is looked up again only when the brick leaves it. In a gap cube is null, so
            // there each brick asks again.
            if (!cube || cx != at[0] || cy != at[1] || cz != at[2]) {
                cube = mesh->GetCubeAt(cx, cy, cz);
                at[0] = cx;
                at[1] = cy;
                at[2] = cz;
            }
            if (cube) sinkB |= cube->GetBrickFlag(b[0] & 15, b[1] & 15, b[2] & 15, *mesh) & (1u << 30);
        }
        return brickCount;
    };
    const SResult line = Compare(lineOurs, lineTight);
    // Checks per second are derived from the brick rate. With 40 bricks per segment a pass is
    // 81920 bricks, so 81.92 million bricks/s is 1000 passes, or 2.048 million checks/s.
    std::printf("line checks (%u segments, %.1f bricks each): ours %.1f bricks/us (%.3g checks/s), tight flag loop "
                "over the same bricks %.1f bricks/us; median ratio %.2f (spread %.2f..%.2f), target 0.50\n",
                kSegments, static_cast<double>(brickCount) / kSegments, line.ours / 1e6,
                line.ours / brickCount * kSegments, line.tight / 1e6, line.ratio, line.lo, line.hi);
    orvbench::PrintRatio("line check, bricks walked", orvbench::Fmt("%.1f bricks/us", line.ours / 1e6),
                         orvbench::Fmt("%.1f bricks/us", line.tight / 1e6), line.ratio, 0.50);

    // --- Dynamic brick flags: capsules over one 4096-unit table cell ---
    const i32 D = p.mapMax[2] - p.mapMin[2];
    for (u32 count : {100u, 1000u}) {
        SDObstacleTable table(SLogicVectorBase(8192, 8192, D), nullptr);
        // Sized before the shapes are added, because the table is given the address of each
        // element.
        std::vector<SNavCollisionShape> shapes(count);
        for (SNavCollisionShape& s : shapes) {
            s.type = SSHAPE_CAPSULE;
            s.pos = SLogicVectorBase(static_cast<i32>(rng() % 4096), D - static_cast<i32>(rng() % 4096),
                                     static_cast<i32>(rng() % 512));
            s.a = 120;
            s.b = 20 + static_cast<i32>(rng() % 60);
            table.AddShape(&s);
        }
        SNavCollisionShape self;
        SDCollisionPar dpar;
        dpar.selfShape = &self;
        std::vector<u32> probe(3 * kProbes);
        for (u32 i = 0; i < kProbes; ++i) {
            // Brick indices: 128 * 32 = 4096 units across and 16 * 32 = 512 in height, the same
            // volume the capsules were placed in.
            probe[3 * i] = rng() % 128;
            probe[3 * i + 1] = rng() % 16;
            probe[3 * i + 2] = rng() % 128;
        }
        // The share of hits is counted once outside the timed loops, for the printed line only.
        u32 hits = 0;
        {
            const SNavCollisionShape* hit = nullptr;
            for (u32 i = 0; i < kProbes; ++i)
                hits += mesh->GetDynamicBrickFlag(probe[3 * i], probe[3 * i + 1], probe[3 * i + 2], dpar, hit, &table) != 0;
        }
        auto dynOurs = [&]() -> u64 {
            const SNavCollisionShape* hit = nullptr;
            for (u32 i = 0; i < kProbes; ++i)
                sinkA += mesh->GetDynamicBrickFlag(probe[3 * i], probe[3 * i + 1], probe[3 * i + 2], dpar, hit, &table);
            return kProbes;
        };
        auto dynTight = [&]() -> u64 {
            for (u32 i = 0; i < kProbes; ++i) {
                // Centre of the brick in logic units: brick (3, 2, 5) becomes x 112, y D - 176, z
                // 80.
                const SLogicVectorBase P(static_cast<i32>((probe[3 * i] << 5) + 16),
                                         static_cast<i32>(D - (probe[3 * i + 2] << 5) - 16),
                                         static_cast<i32>((probe[3 * i + 1] << 5) + 16));
                unsigned short* cells[3];
                table.GetCollision(P, cells);
                for (unsigned short* c : cells) {
                    // Entries may be null and are skipped. Adding up four values of each makes the
                    // loop really load the entry's memory, without testing any shape.
                    if (c) sinkB += c[0] + c[1] + c[2] + c[3];
                }
            }
            return kProbes;
        };
        const SResult dyn = Compare(dynOurs, dynTight);
        std::printf("dynamic brick flags, %u obstacles (%u nodes, %.0f%% of probes hit): ours %.3g/s, tight entry "
                    "fetch over the same bricks %.3g/s; median ratio %.2f (spread %.2f..%.2f), target 0.30\n",
                    count, table.GetUsedNodes(), 100.0 * hits / kProbes, dyn.ours, dyn.tight,
                    dyn.ratio, dyn.lo, dyn.hi);
        orvbench::PrintRatio(orvbench::Fmt("dynamic brick flag, %u obstacles", count), orvbench::Fmt("%.3g/s", dyn.ours),
                             orvbench::Fmt("%.3g/s", dyn.tight), dyn.ratio, 0.30);
        // shapes is declared after the table and so is destroyed before it. Taking each shape out
        // by hand leaves the table with no shape that is already gone.
        for (SNavCollisionShape& s : shapes) {
            table.RemoveShape(&s);
            SDObstacleTable::FreeNodeBlocks(&s);
        }
    }
    // The volatile store keeps both sums alive, and with them the timed calls.
    g_keep = sinkA + sinkB;
    mesh->Release();
    SNavUnInit();
    return 0;
}
