// The editor back end's tile build: one 140 x 140 tile through every stage (rasterise .. tile data), and the
// triangles per second of that build over a scene of about a million triangles, against a plain pass that
// writes and reads arrays of the tile's solid spans, compact spans, distances and areas once per stage pass
// over them (the memory bandwidth those stages cannot beat), in the same run. Rounds alternate; prints the
// median of the rounds' ratios and their spread. Last, the scene's tiles on every core against the cores times
// one thread, and (the old ceiling) against one thread.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/navbuild/navbuild_bench_scene.h"
#include "bench/support/bench_line.h"
#include "nav/navigation.h"
#include "navbuild/naveditor.h"
#include "navbuild/navinputgeom.h"
#include "navbuild/navraycast.h"

namespace {

long long g_keep = 0;  // printed, so the work is kept

// Rolling ground of 2 x n x n triangles over side x side editor units, each triangle with vertices of its own
// (flag 1), and a box every 1000 units.
void Scene(SNavEditorHelper& h, int n, float side) {
    const float step = side / n;
    auto height = [](float x, float z) { return 150.0f * std::sin(x * 0.003f) * std::cos(z * 0.002f); };
    std::vector<float> v;
    std::vector<u32> t;
    v.reserve(static_cast<size_t>(n) * n * 18);
    t.reserve(static_cast<size_t>(n) * n * 6);
    auto tri = [&](float ax, float az, float bx, float bz, float cx, float cz) {
        const u32 base = static_cast<u32>(v.size() / 3);
        v.insert(v.end(), {ax, height(ax, az), az, bx, height(bx, bz), bz, cx, height(cx, cz), cz});
        t.insert(t.end(), {base, base + 1, base + 2});
    };
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            const float x0 = x * step, z0 = z * step, x1 = x0 + step, z1 = z0 + step;
            tri(x0, z0, x0, z1, x1, z1);
            tri(x0, z0, x1, z1, x1, z0);
        }
    }
    h.AddVertex(v.data(), static_cast<i32>(v.size() / 3), t.data(), static_cast<i32>(t.size() / 3));
    for (float bx = 500; bx < side; bx += 1000) {
        for (float bz = 500; bz < side; bz += 1000) {
            const float lo = -200, hi = 400, s = 120;
            const float c[8][3] = {{bx - s, lo, bz - s}, {bx + s, lo, bz - s}, {bx - s, hi, bz - s}, {bx + s, hi, bz - s},
                                   {bx - s, lo, bz + s}, {bx + s, lo, bz + s}, {bx - s, hi, bz + s}, {bx + s, hi, bz + s}};
            const int f[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 2, 3}, {0, 3, 1},
                                  {4, 5, 7}, {4, 7, 6}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
            for (const auto& q : f) h.AddTriangle(c[q[0]], c[q[1]], c[q[2]]);
        }
    }
    SNavMeshParameter& p = *h.GetPar();
    p.navBoxMin[0] = p.navBoxMin[2] = 0;
    p.navBoxMax[0] = p.navBoxMax[2] = side;
    p.navBoxMin[1] = -500;
    p.navBoxMax[1] = 500;
}

struct SSizes {
    int solid = 0, compact = 0;
};

// Writes and reads arrays of the tile's sizes: the solid spans for rasterising and the three filters, the
// compact spans, distances and areas for compaction, erosion, the distance field, the regions and contours.
void PlainPass(const SSizes& s, std::vector<SNBSpan>& spans, std::vector<u64>& cspans, std::vector<u16>& dist,
               std::vector<u16>& areas) {
    long long sum = 0;
    for (int i = 0; i < s.solid; ++i) {
        spans[i].smin = static_cast<u32>(i);
        spans[i].smax = static_cast<u32>(i + 1);
        spans[i].next = &spans[i];
    }
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 0; i < s.solid; ++i) sum += spans[i].smax;
    }
    for (int i = 0; i < s.compact; ++i) {
        cspans[i] = static_cast<u64>(i) * 3;
        dist[i] = static_cast<u16>(i);
        areas[i] = 0xffff;
    }
    for (int pass = 0; pass < 6; ++pass) {
        for (int i = 0; i < s.compact; ++i) sum += static_cast<long long>(cspans[i]) + dist[i] + areas[i];
    }
    g_keep += sum;
}

}  // namespace

int main() {
    if (SNavInit(0) != 1) return 1;
    // 8 x 8 tiles of 2048 units, 2 x 708 x 708 triangles: about a million (the short mode's
    // scene is a quarter of it and coarser).
    const int n = orvbench::Short() ? 60 : 708;
    const float side = (orvbench::Short() ? 4 : 8) * 2048.0f;
    SNavEditorHelper h;
    h.Init();
    Scene(h, n, side);
    h.SetTile();
    const SInputGeom& g = *h.GetInputGeom();
    const int total = g.m_mesh->m_triCount;

    // A middle tile, built once with its intermediate data kept to size the plain pass.
    const float tcs = 20.48f;
    const float bmin[3] = {g.m_meshBMin[0] + 3 * tcs, g.m_meshBMin[1], g.m_meshBMin[2] + 3 * tcs};
    const float bmax[3] = {bmin[0] + tcs, g.m_meshBMax[1], bmin[2] + tcs};
    h.SetKeepInterResults(1);
    i32 size = 0;
    u8* data = h.BuildTileMesh(3, 3, bmin, bmax, size);
    if (!data || !h.GetCompactHeightfield()) {
        std::printf("the tile did not build\n");
        return 1;
    }
    delete[] data;
    SSizes s;
    s.compact = h.GetCompactHeightfield()->spanCount;
    s.solid = s.compact * 2;  // the walkable floors and the solid below them
    const int tileTris = h.GetTileTriCount();
    std::printf("scene %d triangles; tile 140x140: %d triangles, %d compact spans, %d bytes of tile data\n", total,
                tileTris, s.compact, size);
    h.SetKeepInterResults(0);
    h.Cleanup();

    std::vector<SNBSpan> spans(s.solid + 1);
    std::vector<u64> cspans(s.compact + 1);
    std::vector<u16> dist(s.compact + 1), areas(s.compact + 1);
    auto plain = [&] { PlainPass(s, spans, cspans, dist, areas); };
    auto tile = [&] {
        i32 sz = 0;
        u8* d = h.BuildTileMesh(3, 3, bmin, bmax, sz);
        g_keep += sz;
        delete[] d;
    };
    const navbbench::SStat st = navbbench::Compare(tile, plain, 2, 20);
    orvbench::PrintRatio("140x140 tile through every stage (vs plain span and compact array pass)",
                         orvbench::Fmt("%.2f ms", st.ours * 1e3), orvbench::Fmt("%.3f ms", st.ceiling * 1e3),
                         st.ratio, 0.05);
    std::printf("  spread %.3f .. %.3f\n", st.lo, st.hi);

    // Every tile of the scene, against the plain pass once per tile.
    h.GetPar()->buildTiles = 0;
    if (!h.BuildNavmesh()) return 1;
    i32 tw = 0, th = 0;
    const float corner[3] = {side - 1, 0, side - 1};
    h.GetTilePos(corner, tw, th);
    const int tiles = (tw + 1) * (th + 1);
    const navbbench::SStat all = navbbench::Compare([&] { h.BuildAllTiles(); },
                                                    [&] {
                                                        for (int i = 0; i < tiles; ++i) plain();
                                                    },
                                                    1, 3);
    orvbench::PrintRatio("every tile of a million-triangle scene (vs the plain pass per tile)",
                         orvbench::Fmt("%.0f tris/s", total / all.ours), orvbench::Fmt("%.0f tris/s", total / all.ceiling),
                         all.ratio, 0.05);
    std::printf("  %d tiles; spread %.3f .. %.3f\n", tiles, all.lo, all.hi);

    // The same tiles on every core against one thread times the cores, the most a parallel build of the same
    // work can reach (its output is the same). One thread alone was the ceiling once: a speed-up over it is no
    // share of a bound, so that line is still printed beside.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const navbbench::SStat par = navbbench::Compare(
        [&] {
            h.SetBuildThreads(cores);
            h.BuildAllTiles();
        },
        [&] {
            h.SetBuildThreads(1);
            h.BuildAllTiles();
        },
        1, 1);
    orvbench::PrintRatio(
        orvbench::Fmt("every tile of a million-triangle scene on %d threads (vs %d x one thread)", cores, cores),
        orvbench::Fmt("%.2f s, %.1f tiles/s", par.ours, tiles / par.ours),
        orvbench::Fmt("%.2f s, %.1f tiles/s", par.ceiling / cores, cores * tiles / par.ceiling), par.ratio / cores);
    std::printf("  spread %.2f .. %.2f\n", par.lo / cores, par.hi / cores);
    orvbench::PrintRatio(
        orvbench::Fmt("every tile of a million-triangle scene on %d threads (old ceiling, one thread)", cores),
        orvbench::Fmt("%.2f s, %.1f tiles/s", par.ours, tiles / par.ours),
        orvbench::Fmt("%.2f s, %.1f tiles/s", par.ceiling, tiles / par.ceiling), par.ratio);
    std::printf("  spread %.2f .. %.2f\n", par.lo, par.hi);
    std::printf("(checksum %lld)\n", g_keep);
    SNavUnInit();
    return 0;
}
