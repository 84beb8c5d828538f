// One 140 x 140 tile through the first build stages (rasterise, the three span filters, compaction, erosion)
// against a plain pass that writes and reads arrays of the same sizes as the tile's spans and compact field
// (the memory bandwidth those stages cannot beat), in the same run. Also triangles rasterised per second
// against the same plain pass. Rounds alternate; prints the median of the rounds' ratios and their spread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/navbuild/navbuild_bench_scene.h"
#include "bench/support/bench_line.h"
#include "navbuild/navbuildarea.h"
#include "navbuild/navbuildfilter.h"
#include "navbuild/navraycast.h"

namespace {

using navbbench::kCh;
using navbbench::kCs;
using navbbench::kTile;
using navbbench::Scene;
using navbbench::kClimb;
using navbbench::kRadius;
using navbbench::kWalkH;
long long g_keep = 0;  // printed, so the work is kept

struct STile {
    int spans = 0, compact = 0;
};

STile BuildTile(const std::vector<float>& verts, const std::vector<int>& tris, const std::vector<unsigned char>& flags,
                const std::vector<unsigned int>& groups, bool stopAfterRaster) {
    const float bmin[3] = {0, 0, 0}, bmax[3] = {kTile * kCs, 8, kTile * kCs};
    SNBHeightfield hf;
    std::memset(&hf, 0, sizeof hf);
    SNBCreateHeightfield(hf, kTile, kTile, bmin, bmax, kCs, kCh);
    SNBRasterizeTriangles(verts.data(), static_cast<int>(verts.size() / 3), tris.data(), flags.data(),
                          static_cast<int>(tris.size() / 3), hf, groups.data(), kClimb);
    STile t;
    for (int i = 0; i < kTile * kTile; ++i) {
        for (const SNBSpan* s = hf.spans[i]; s; s = s->next) ++t.spans;
    }
    if (!stopAfterRaster) {
        SNBFilterLowHangingWalkableObstacles(kClimb, hf);
        SNBFilterLedgeSpans(kWalkH, kClimb, hf);
        SNBFilterWalkableLowHeightSpans(kWalkH, hf);
        SNBCompactHeightfield chf;
        std::memset(&chf, 0, sizeof chf);
        SNBBuildCompactHeightfield(kWalkH, kClimb, 1, hf, chf);
        SNBErodeArea(SNB_WALKABLE_AREA, kRadius, chf);
        t.compact = chf.spanCount;
        g_keep += chf.areas[chf.spanCount / 2];
        SNBFreeCompactHeightfield(chf);
    }
    SNBFreeHeightfield(hf);
    return t;
}

// Writes and reads arrays of the tile's sizes: the span records, then cells, compact spans and areas, each
// read back once per pass the stages make over them.
void PlainPass(const STile& t, std::vector<SNBSpan>& spans, std::vector<u32>& cells, std::vector<u64>& cspans,
               std::vector<u16>& areas) {
    long long sum = 0;
    for (int i = 0; i < t.spans; ++i) {
        spans[i].smin = static_cast<u32>(i);
        spans[i].smax = static_cast<u32>(i + 1);
        spans[i].next = &spans[i];
    }
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 0; i < t.spans; ++i) sum += spans[i].smax;
    }
    for (int i = 0; i < kTile * kTile; ++i) cells[i] = static_cast<u32>(i);
    for (int i = 0; i < t.compact; ++i) {
        cspans[i] = static_cast<u64>(i) * 3;
        areas[i] = 0xffff;
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < kTile * kTile; ++i) sum += cells[i];
        for (int i = 0; i < t.compact; ++i) sum += static_cast<long long>(cspans[i]) + areas[i];
    }
    g_keep += sum;
}

using navbbench::Compare;
using navbbench::SStat;
using navbbench::Seconds;

}  // namespace

int main() {
    std::vector<float> verts;
    std::vector<int> tris;
    Scene(verts, tris);
    const int nt = static_cast<int>(tris.size() / 3);
    std::vector<unsigned char> flags(nt, 0);
    SNBMarkWalkableTriangles(45.0f, verts.data(), static_cast<int>(verts.size() / 3), tris.data(), nt, flags.data());
    std::vector<unsigned int> groups(verts.size() / 9 + 1, 1);
    const STile t = BuildTile(verts, tris, flags, groups, false);
    std::printf("tile %dx%d: %d triangles, %d solid spans, %d compact spans\n", kTile, kTile, nt, t.spans, t.compact);

    std::vector<SNBSpan> spans(t.spans);
    std::vector<u32> cells(kTile * kTile);
    std::vector<u64> cspans(t.compact + 1);
    std::vector<u16> areas(t.compact + 1);
    auto plain = [&] { PlainPass(t, spans, cells, cspans, areas); };

    const SStat raster = Compare([&] { BuildTile(verts, tris, flags, groups, true); }, plain, 3, 20);
    orvbench::PrintRatio("rasterise triangles (per tile, vs plain span pass)",
                         orvbench::Fmt("%.0f tris/s", nt / raster.ours), orvbench::Fmt("%.0f tiles/s", 1 / raster.ceiling),
                         raster.ratio);
    std::printf("  spread %.3f .. %.3f\n", raster.lo, raster.hi);

    const SStat tile = Compare([&] { BuildTile(verts, tris, flags, groups, false); }, plain, 3, 20);
    orvbench::PrintRatio("140x140 tile to eroded compact field (vs plain array pass)",
                         orvbench::Fmt("%.2f ms", tile.ours * 1e3), orvbench::Fmt("%.3f ms", tile.ceiling * 1e3),
                         tile.ratio, 0.10);
    std::printf("  spread %.3f .. %.3f\n", tile.lo, tile.hi);
    std::printf("(checksum %lld)\n", g_keep);
    return 0;
}
