// The benchmarks' tile: a 140 x 140 column tile of rolling ground with 60 boxes standing on it.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/support/bench_line.h"
#include "navbuild/navbuildarea.h"
#include "navbuild/navbuildfilter.h"
#include "navbuild/navraycast.h"

namespace navbbench {

// Mean wall seconds of one call of f over reps calls.
template <class F>
double Seconds(F&& f, int reps) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

// Medians of seven alternating rounds (one in the short mode) of ours and the ceiling (seconds per call) and of their ratios.
struct SStat {
    double ours, ceiling, ratio, lo, hi;
};

template <class A, class B>
SStat Compare(A&& ours, B&& ceiling, int repsA, int repsB) {
    repsA = orvbench::Few(repsA);
    repsB = orvbench::Few(repsB);
    Seconds(ours, 1);
    Seconds(ceiling, repsB);
    std::vector<double> a, b, r;
    const int rounds = orvbench::Few(7);
    for (int i = 0; i < rounds; ++i) {
        a.push_back(Seconds(ours, repsA));
        b.push_back(Seconds(ceiling, repsB));
        r.push_back(b.back() / a.back());  // speed of ours over speed of the ceiling
    }
    std::vector<double> sa = a, sb = b;
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    std::sort(r.begin(), r.end());
    return {sa[rounds / 2], sb[rounds / 2], r[rounds / 2], r.front(), r.back()};
}

constexpr int kTile = 140;
constexpr float kCs = 0.3f, kCh = 0.2f;
constexpr int kWalkH = 10, kClimb = 4, kRadius = 2;

// Rolling ground of 2 x 70 x 70 triangles with 60 boxes standing on it.
inline void Scene(std::vector<float>& verts, std::vector<int>& tris) {
    const int n = 70;
    const float step = kTile * kCs / n;
    for (int z = 0; z <= n; ++z) {
        for (int x = 0; x <= n; ++x) {
            verts.insert(verts.end(), {x * step, 1.5f + std::sin(x * 0.3f) * std::cos(z * 0.2f), z * step});
        }
    }
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            const int a = z * (n + 1) + x, b = a + n + 1;
            tris.insert(tris.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    }
    for (int i = 0; i < 60; ++i) {
        const float x0 = 2.0f + (i % 8) * 5.0f, z0 = 2.0f + (i / 8) * 5.0f, s = 1.0f + (i % 3), y1 = 2.5f + (i % 4);
        const int base = static_cast<int>(verts.size() / 3);
        for (int k = 0; k < 8; ++k) {
            verts.insert(verts.end(), {x0 + ((k & 1) ? s : 0), (k & 2) ? y1 : 0.0f, z0 + ((k & 4) ? s : 0)});
        }
        const int faces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 2, 3}, {0, 3, 1},
                                  {4, 5, 7}, {4, 7, 6}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        for (const auto& f : faces) tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2]});
    }
}

// The tile through rasterisation, the filters, compaction and erosion; chf is the caller's to free.
inline bool CompactTile(SNBCompactHeightfield& chf) {
    std::vector<float> verts;
    std::vector<int> tris;
    Scene(verts, tris);
    const int nv = static_cast<int>(verts.size() / 3), nt = static_cast<int>(tris.size() / 3);
    std::vector<unsigned char> flags(nt, 0);
    SNBMarkWalkableTriangles(45.0f, verts.data(), nv, tris.data(), nt, flags.data());
    std::vector<unsigned int> groups(nv / 3 + 1, 1);
    const float bmin[3] = {0, 0, 0}, bmax[3] = {kTile * kCs, 8, kTile * kCs};
    SNBHeightfield hf;
    std::memset(&hf, 0, sizeof hf);
    std::memset(&chf, 0, sizeof chf);
    SNBCreateHeightfield(hf, kTile, kTile, bmin, bmax, kCs, kCh);
    SNBRasterizeTriangles(verts.data(), nv, tris.data(), flags.data(), nt, hf, groups.data(), kClimb);
    SNBFilterLowHangingWalkableObstacles(kClimb, hf);
    SNBFilterLedgeSpans(kWalkH, kClimb, hf);
    SNBFilterWalkableLowHeightSpans(kWalkH, hf);
    const bool ok = SNBBuildCompactHeightfield(kWalkH, kClimb, 1, hf, chf) && SNBErodeArea(SNB_WALKABLE_AREA, kRadius, chf);
    SNBFreeHeightfield(hf);
    return ok;
}

}  // namespace navbbench
