// Two cube steps of a map build, each against a ceiling measured in the same run:
// 1. palette counting: the block patterns of every raw layer of a large scene's cubes counted as the brick-form
//    step counts them, against bare std::unordered_map inserts of the same patterns (already extracted);
// 2. bricks written by CaculeObstruct for the accurate triangles of one busy cube, against memory bandwidth
//    (memset of a 64 MiB buffer) expressed as 32-bit word stores per second, the store a brick write makes.
// Rounds alternate; prints the median of the rounds' ratios and their spread.
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bench/navbuild/navbuild_bench_scene.h"
#include "bench/support/bench_line.h"
#include "nav/navcubevoxel.h"
#include "nav/navtilemesh.h"

namespace {

long long g_keep = 0;  // printed, so the work is kept

struct STri {
    float p[9];
};

// Floors, walls and ramps over a map of 32 x 4 x 32 cubes from the origin, in mesh units.
std::vector<STri> Scene() {
    std::vector<STri> t;
    auto quad = [&](const float* a, const float* b, const float* c, const float* d) {
        STri x, y;
        std::memcpy(x.p, a, 12);
        std::memcpy(x.p + 3, b, 12);
        std::memcpy(x.p + 6, c, 12);
        std::memcpy(y.p, a, 12);
        std::memcpy(y.p + 3, c, 12);
        std::memcpy(y.p + 6, d, 12);
        t.push_back(x);
        t.push_back(y);
    };
    for (int i = 0; i < 32; ++i) {
        // Rolling ground, one strip per cube row.
        const float z0 = i * 512.0f, z1 = z0 + 512;
        for (int k = 0; k < 32; ++k) {
            const float x0 = k * 512.0f, x1 = x0 + 512;
            const float h0 = 300 + 200 * std::sin(k * 0.7f + i), h1 = 300 + 200 * std::sin((k + 1) * 0.7f + i);
            const float a[3] = {x0, h0, z0}, b[3] = {x0, h0, z1}, c[3] = {x1, h1, z1}, d[3] = {x1, h1, z0};
            quad(a, b, c, d);
        }
    }
    for (int w = 0; w < 200; ++w) {
        // Walls of houses and fences, up to three cubes high.
        const float x0 = static_cast<float>((w * 977) % 15000), z0 = static_cast<float>((w * 1733) % 15000);
        const float len = 300.0f + (w % 7) * 250, top = 400.0f + (w % 5) * 300;
        const float a[3] = {x0, 0, z0}, b[3] = {x0 + len, 0, z0}, c[3] = {x0 + len, top, z0}, d[3] = {x0, top, z0};
        quad(a, b, c, d);
        const float f[3] = {x0, 0, z0 + len * 0.6f}, g[3] = {x0, top, z0 + len * 0.6f};
        quad(a, f, g, d);
    }
    return t;
}

struct SMeshDel {
    void operator()(SNMNavMesh* m) const { m->Release(); }
};

}  // namespace

int main() {
    mallopt(M_MMAP_THRESHOLD, 1 << 28);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const std::vector<STri> tris = Scene();

    // ---- 1. palette counting over every cube of the scene ----
    SNMNavMeshParams p = {};
    p.mapMax[0] = p.mapMax[2] = 32 * 512;
    p.mapMax[1] = 4 * 512;
    p.tileWidth = p.tileHeight = 2048;
    p.tileShift = 7;
    p.bvShift = 4;
    p.maxTiles = 64;
    p.maxPolys = 64;
    p.maxNodes = 256;
    p.maxCubes = 8192;
    p.cubeEdge = 512;
    p.brickSize = 32;
    p.cubeShift = 4;
    p.brickShift = 5;
    std::unique_ptr<SNMNavMesh, SMeshDel> mesh(new SNMNavMesh());
    if (!mesh->Init(&p)) {
        std::fprintf(stderr, "navbuild_bricks_bench: the mesh did not initialise\n");
        return 1;
    }
    for (size_t i = 0; i < tris.size(); ++i) {
        u32 ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF;
        const u32 flag = (i % 3 == 0 ? 2u : 1u) << 20;  // two brick flags, so most cubes have two layers
        mesh->AddTriangles(tris[i].p, tris[i].p + 3, tris[i].p + 6, flag, ia, ib, ic);
    }
    mesh->BuildCubeInsectTri();
    for (i32 i = 0; i < mesh->GetMaxCubes(); ++i) mesh->BuildBeforeBrickFormAccTri(static_cast<u32>(i));
    std::vector<u64> patterns;  // the ceiling's input: every block's pattern, extracted beforehand
    u32 cubes = 0;
    for (i32 i = 0; i < mesh->GetMaxCubes(); ++i) {
        const SNMNavMeshCube& c = *mesh->GetCube(static_cast<u32>(i));
        if (!c.layerCount) continue;
        ++cubes;
        u32 bit = 0;
        for (u32 l = 0; l < c.layerCount; ++l, ++bit) {
            while (!(c.layerFlagMask & (1u << bit))) ++bit;
            for (u32 b = 0; b < 64; ++b) patterns.push_back(c.GetBrickCube(b >> 4, (b >> 2) & 3, b & 3, 1u << bit));
        }
    }
    std::unordered_map<u64, u32> counts;
    u64 blocks = 0;
    auto count = [&] {
        counts.clear();
        blocks = 0;
        mesh->CountBrickPatterns(counts, blocks);
        g_keep += static_cast<long long>(counts.size() + blocks);
    };
    auto inserts = [&] {
        std::unordered_map<u64, u32> bare;
        for (u64 v : patterns) ++bare[v];
        g_keep += static_cast<long long>(bare.size());
    };
    count();
    std::printf("scene: %zu triangles, %u cubes with layers, %zu blocks, %zu distinct non-empty patterns\n",
                tris.size(), cubes, patterns.size(), counts.size());
    const navbbench::SStat pc = navbbench::Compare(count, inserts, 20, 20);
    orvbench::PrintRatio("palette counting over every cube (vs bare hash-map inserts of the same patterns)",
                         orvbench::Fmt("%.3g blocks/s", static_cast<double>(patterns.size()) / pc.ours),
                         orvbench::Fmt("%.3g blocks/s", static_cast<double>(patterns.size()) / pc.ceiling),
                         pc.ratio, 0.5);
    std::printf("  spread %.3f .. %.3f\n", pc.lo, pc.hi);

    // ---- 2. bricks written by CaculeObstruct into one busy cube ----
    // The cube at (1, 0, 1) of a copy of the scene shifted so that every wall passes through it.
    std::vector<STri> local;
    for (int k = 0; k < 64; ++k) {
        const float x = 16.0f + (k % 8) * 60, z = 16.0f + (k / 8) * 60, h = 100.0f + (k % 5) * 80;
        STri wall = {{x, 0, z, x + 200, 0, z, x + 200, h, z}};
        STri floor = {{0, h, 0, 512, h, 0, 0, h + 5 * (k % 3), 512}};
        STri ramp = {{x, 0, z, x + 150, 150, z, x, 0, z + 150}};
        local.push_back(wall);
        local.push_back(floor);
        local.push_back(ramp);
    }
    const float lo[3] = {0, 0, 0}, hi[3] = {512, 512, 512};
    size_t bricks = 0;
    for (const STri& t : local) {
        std::vector<SLogicVectorBase> cells;
        SCauleInsetctBrick(t.p, t.p + 3, t.p + 6, lo, hi, 32, cells);  // the same walk and limits
        bricks += cells.size();
    }
    auto obstruct = [&] {
        SNMNavMeshCube cube;
        for (size_t i = 0; i < local.size(); ++i) {
            const STri& t = local[i];
            CaculeObstruct(t.p, t.p + 3, t.p + 6, 1u << (i % 3), &cube, 16, 1.0f / 32, 32, lo, hi);
        }
        g_keep += cube.layerCount;
        delete[] cube.brickData;
    };
    constexpr size_t kBuf = size_t{64} << 20;
    std::vector<u8> buf(kBuf);
    int fill = 0;
    auto bandwidth = [&] {
        std::memset(buf.data(), ++fill, kBuf);
        g_keep += buf[kBuf / 2];
    };
    const navbbench::SStat ob = navbbench::Compare(obstruct, bandwidth, 10, 4);
    const double ours = static_cast<double>(bricks) / ob.ours, words = static_cast<double>(kBuf / 4) / ob.ceiling;
    // Compare speeds per round as Compare does: bricks per second over word stores per second.
    const double ratio = (static_cast<double>(bricks) / (kBuf / 4)) * ob.ratio;
    orvbench::PrintRatio("bricks written by CaculeObstruct (vs memset bandwidth as 32-bit stores)",
                         orvbench::Fmt("%.3g bricks/s", ours), orvbench::Fmt("%.3g words/s", words), ratio, 0.1);
    std::printf("  %zu bricks per pass; spread %.3f .. %.3f\n(checksum %lld)\n", bricks,
                ob.lo * static_cast<double>(bricks) / (kBuf / 4), ob.hi * static_cast<double>(bricks) / (kBuf / 4), g_keep);
    return 0;
}
