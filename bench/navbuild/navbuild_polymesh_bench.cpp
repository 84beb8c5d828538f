// Polygon meshes of one 140 x 140 tile per second against the same vertex welding done as a bare loop over the
// contour points (the hashing every build does once per point), in the same run. Rounds alternate; prints the
// median of the rounds' ratios and their spread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/navbuild/navbuild_bench_scene.h"
#include "bench/support/bench_line.h"
#include "navbuild/navbuildcontour.h"
#include "navbuild/navbuildmesh.h"
#include "navbuild/navbuildregion.h"

namespace {

long long g_keep = 0;  // printed, so the work is kept

using navbbench::Seconds;

}  // namespace

int main() {
    SNBCompactHeightfield chf;
    SNBContourSet cset;
    std::memset(&cset, 0, sizeof cset);
    if (!navbbench::CompactTile(chf) || !SNBBuildDistanceField(chf) || !SNBBuildRegions(chf, navbbench::kRadius + 3, 64, 400) ||
        !SNBBuildContours(chf, 1.3f, 40, cset)) {
        std::fprintf(stderr, "navbuild_polymesh_bench: the tile did not build\n");
        return 1;
    }
    int points = 0;
    for (int i = 0; i < cset.nconts; ++i) points += cset.conts[i].nverts;
    int polys = 0, verts = 0;
    auto ours = [&] {
        SNBPolyMesh mesh;
        std::memset(&mesh, 0, sizeof mesh);
        SNBBuildPolyMesh(cset, 6, mesh);
        polys = mesh.npolys;
        verts = mesh.nverts;
        g_keep += mesh.npolys;
        SNBFreePolyMesh(mesh);
    };
    std::vector<u16> wverts(static_cast<size_t>(points) * 3 + 3);
    std::vector<int> first(4096), next(static_cast<size_t>(points) + 1);
    auto plain = [&] {
        std::fill(first.begin(), first.end(), -1);
        int nv = 0;
        for (int i = 0; i < cset.nconts; ++i) {
            const SNBContour& c = cset.conts[i];
            for (int j = 0; j < c.nverts; ++j) {
                const int* v = &c.verts[j * 4];
                g_keep += addVertex(static_cast<u16>(v[0]), static_cast<u16>(v[1]), static_cast<u16>(v[2]), wverts.data(),
                                    first.data(), next.data(), nv);
            }
        }
    };
    ours();
    std::printf("tile: %d contours, %d outline points, %d polygons, %d vertices\n", cset.nconts, points, polys, verts);
    const navbbench::SStat st = navbbench::Compare(ours, plain, 5, 200);
    orvbench::PrintRatio("140x140 tile polygon mesh (vs bare vertex welding of its outline points)",
                         orvbench::Fmt("%.0f meshes/s", 1 / st.ours), orvbench::Fmt("%.0f weldings/s", 1 / st.ceiling), st.ratio, 0.05);
    std::printf("  spread %.3f .. %.3f\n(checksum %lld)\n", st.lo, st.hi, g_keep);
    SNBFreeContourSet(cset);
    SNBFreeCompactHeightfield(chf);
    return 0;
}
