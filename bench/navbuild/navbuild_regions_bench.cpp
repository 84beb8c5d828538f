// Distance field, regions and contours of one 140 x 140 tile with many obstacles against one plain pass over
// the same compact spans reading each span's four neighbours (what every stage here does at least once), in
// the same run. Rounds alternate; prints the median of the rounds' ratios and their spread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/navbuild/navbuild_bench_scene.h"
#include "bench/support/bench_line.h"
#include "navbuild/navbuildcontour.h"
#include "navbuild/navbuildregion.h"

namespace {

long long g_keep = 0;  // printed, so the work is kept

using navbbench::Seconds;

}  // namespace

int main() {
    SNBCompactHeightfield chf;
    if (!navbbench::CompactTile(chf)) {
        std::fprintf(stderr, "navbuild_regions_bench: the tile did not build\n");
        return 1;
    }
    int contours = 0;
    auto ours = [&] {
        SNBBuildDistanceField(chf);
        SNBBuildRegions(chf, navbbench::kRadius + 3, 64, 400);
        SNBContourSet cset;
        std::memset(&cset, 0, sizeof cset);
        SNBBuildContours(chf, 1.3f, 40, cset);
        contours = cset.nconts;
        g_keep += cset.nconts;
        SNBFreeContourSet(cset);
    };
    auto plain = [&] {
        long long sum = 0;
        for (int z = 0; z < chf.height; ++z) {
            for (int x = 0; x < chf.width; ++x) {
                const SNBCompactCell& c = chf.cells[x + z * chf.width];
                for (u32 i = c.index, n = c.index + c.count; i < n; ++i) {
                    const SNBCompactSpan& s = chf.spans[i];
                    for (int d = 0; d < 4; ++d) {
                        if (SNBGetCon(s, d) == SNB_NOT_CONNECTED) continue;
                        const int a = static_cast<int>(
                            chf.cells[(x + SNBGetDirOffsetX(d)) + (z + SNBGetDirOffsetY(d)) * chf.width].index) + SNBGetCon(s, d);
                        sum += chf.spans[a].reg + chf.dist[a];
                    }
                }
            }
        }
        g_keep += sum;
    };
    ours();
    std::printf("tile %dx%d: %d compact spans, %d regions, %d contours\n", chf.width, chf.height, chf.spanCount,
                chf.maxRegions, contours);
    const navbbench::SStat st = navbbench::Compare(ours, plain, 3, 30);
    orvbench::PrintRatio("140x140 tile distance field, regions and contours (vs one neighbour pass)",
                         orvbench::Fmt("%.2f ms", st.ours * 1e3), orvbench::Fmt("%.3f ms", st.ceiling * 1e3), st.ratio, 0.10);
    std::printf("  spread %.3f .. %.3f\n(checksum %lld)\n", st.lo, st.hi, g_keep);
    SNBFreeCompactHeightfield(chf);
    return 0;
}
