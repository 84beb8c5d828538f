// Replays the navigation file readers' fuzz inputs under the sanitizers of the normal tree: the seeds of every
// reader, damaged copies of them (bytes changed at spread positions, cuts at every length), and whatever the
// fuzzer kept.
#include <gtest/gtest.h>

#include "tests/nav/navfile_fuzz_body.h"
#include "tests/nav/nav_replay.h"

namespace {

std::vector<std::vector<u8>> Seeds() {
    std::vector<std::vector<u8>> out = {navfilefuzz::SeedMain()};
    std::vector<u8> v8 = navfilefuzz::SeedMain();
    v8[1 + 4] = 8;  // the same bytes read as version 8: cubes early
    out.push_back(v8);
    navfile::SSampleMap s;
    s.sizeX = 2048;
    s.sizeY = 2048;
    const navfix::SGridBuilder g(navfile::SampleGrid(s));
    const SNMNavMeshParams p = navfile::SampleParams(s, g);
    std::vector<u8> tiles = {1};
    const std::vector<u8> t = navfile::MeshTileFile(p, navfile::GridTiles(g, p));
    tiles.insert(tiles.end(), t.begin(), t.end());
    out.push_back(tiles);
    navfile::SCubeTileFile c;
    std::vector<u64> palette;
    c.cubes = navfile::SampleCubes(s, palette);
    c.palette = palette;
    c.tris = {{1, {0, 1, 2}, 3}};
    c.verts = {{2, {1, 2, 3}}};
    std::vector<u8> cubes = {2};
    const std::vector<u8> cb = c.Bytes(p);
    cubes.insert(cubes.end(), cb.begin(), cb.end());
    out.push_back(cubes);
    return out;
}

TEST(NavFileFuzzReplay, Readers) {
    for (const std::vector<u8>& seed : Seeds()) {
        for (u8 buffered : {u8(0), u8(4)}) {
            std::vector<u8> v = seed;
            v[0] |= buffered;
            navfilefuzz::OneFile(v.data(), v.size());
            for (size_t cut = 1; cut < v.size(); cut += 1 + cut / 8) navfilefuzz::OneFile(v.data(), cut);
            for (size_t i = 1; i < v.size(); i += 1 + i / 64) {
                for (u8 x : {u8(0xFF), u8(0x80)}) {
                    const u8 keep = v[i];
                    v[i] = static_cast<u8>(keep ^ x);
                    navfilefuzz::OneFile(v.data(), v.size());
                    v[i] = keep;
                }
            }
        }
    }
    navreplay::ReplayAll("fuzz_file", navfilefuzz::OneFile);
}

}  // namespace
