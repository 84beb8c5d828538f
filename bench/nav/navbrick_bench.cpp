// Brick flag lookups per second at navmesh positions (cube hash probe, then the compact brick decode through
// the palette) against a bare loop that does the same probes and decodes on flat arrays without a mesh around
// them, in the same run. Prints the median of the rounds' ours / bare ratios; rounds alternate so that a busy
// machine slows both sides alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "bench/support/bench_line.h"
#include "nav/navtilemesh.h"
#include "tests/nav/nav_cube_fixture.h"

namespace {

using orvbench::Median;

const i32 kCubesPerAxis = orvbench::Short() ? 4 : 12;  // 12 x 4 x 12 cubes, about two thirds present
// 65536 positions, three coordinates each, drawn once and shared by both sides.
constexpr u32 kPositions = 1 << 16;
volatile u32 g_keep = 0;

// The bare side: the same hash, chains and compact data, read straight.
struct SBareCube {
    i32 x, y, z;
    u32 layers;
    // Points at the mesh's own brick data, so the mesh has to outlive the bare side.
    const u8* data;
    const SBareCube* next;
};

struct SBare {
    std::vector<SBareCube> cubes;
    // Heads of the chains. They point into cubes, which must not grow once the chains are linked.
    std::vector<const SBareCube*> hash;
    u32 mask = 0;
    const u64* palette = nullptr;
    i32 min[3] = {0, 0, 0};
    i32 cubeShift = 9;   // log2 of the cube edge, from the mesh's parameters like ours
    i32 brickShift = 5;
};

// Reads low byte first and one byte at a time, so the address needs no alignment: bytes 34 12 give
// 0x1234.
inline u32 Rd16(const u8* p) { return p[0] | (static_cast<u32>(p[1]) << 8); }

// Finds the cube by hash, then tests the position's brick in each flag layer and gathers the flags
// of the layers that have it set. A position in an absent cube gives 0.
inline u32 BareFlag(const SBare& b, i32 px, i32 py, i32 pz) {
    const i32 rx = px - b.min[0], ry = py - b.min[1], rz = pz - b.min[2];
    const i32 cs = b.cubeShift, bs = b.brickShift, m = (1 << cs) - 1;
    const i32 cx = rx >> cs, cy = ry >> cs, cz = rz >> cs;
    // The same multipliers and mask as where main links the chains; a change to one without the
    // other would make cubes unfindable.
    const u32 h = (static_cast<u32>(cx) * 0x8DA6B343u + static_cast<u32>(cy) * 0xD8163841u +
                   static_cast<u32>(cz) * 0xCB1AB31Fu) & b.mask;
    const SBareCube* c = b.hash[h];
    while (c && (c->x != cx || c->y != cy || c->z != cz)) c = c->next;
    if (!c) return 0;
    const u32 bx = (rx & m) >> bs, by = (ry & m) >> bs, bz = (rz & m) >> bs;
    // A cube has 16 bricks per axis at shifts 9 and 5, grouped into 4 x 4 x 4 blocks of 64 bricks.
    // The low two bits of each brick index choose the bit in a block, the high two the block. An
    // rx of 200 is brick 6: 2 within block 1, adding 32 to bit and 16 to block.
    const u32 bit = (bx & 3) * 16 + (by & 3) * 4 + (bz & 3);
    const u32 block = (bx >> 2) * 16 + (by >> 2) * 4 + (bz >> 2);
    u32 r = 0;
    for (u32 l = 0; l < c->layers; ++l) {
        // The data starts with one flag number per layer, then one 16-bit offset per layer,
        // counted from the start of the data. With 3 layers, the offset of layer 1 is at byte 5.
        const u8* layer = c->data + Rd16(c->data + c->layers + 2 * l);
        u32 e = layer[block];
        // Zero marks a block without any brick in this layer.
        if (!e) continue;
        // Values below 192 are palette indices themselves. 192 to 255 choose one of 64 slots of 16
        // bits behind the 64 block bytes: 194 reads the slot at byte 68.
        if (e >= 192) {
            e = Rd16(layer + 64 + 2 * (e & 63));
            // Slot values from 0xFE80 up are again not indices but the place of a 32-bit one.
            // 0xFE80 - 0xFE40 = 64, so the lowest of them points right behind the block bytes.
            if (e > 0xFE7F) e = Rd16(layer + (e - 0xFE40)) | (Rd16(layer + (e - 0xFE40) + 2) << 16);
        }
        if ((b.palette[e] >> bit) & 1) r |= 1u << (c->data[l] & 31);
    }
    return r;
}

template <class F>
double Rate(F&& f, const std::vector<i32>& pos, double seconds, u32& sink) {
    u64 n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const auto stop = t0 + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < stop) {
        // The clock is read once per full pass over the positions, so its cost hardly shows. A
        // pass that overruns the deadline is counted whole, in both lookups and time.
        for (u32 i = 0; i < kPositions; ++i) sink += f(pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]);
        n += kPositions;
    }
    return static_cast<double>(n) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    // Fixed seed: the cubes, bricks and positions are the same in each run.
    std::mt19937 rng(7);
    const i32 maxCubes = kCubesPerAxis * 4 * kCubesPerAxis;
    SNMNavMesh* mesh = new SNMNavMesh();
    const SNMNavMeshParams p = navcube::Params(maxCubes, -3000, -700, 900);
    if (!mesh->Init(&p)) {
        std::fprintf(stderr, "navbrick_bench: mesh refused its parameters\n");
        return 1;
    }
    // Three flag layers per cube, each block named directly, by a 16-bit or by a 32-bit escape.
    std::vector<u64> palette;
    std::vector<std::vector<u8>> records;
    for (i32 x = 0; x < kCubesPerAxis; ++x) {
        for (i32 y = 0; y < 4; ++y) {
            for (i32 z = 0; z < kCubesPerAxis; ++z) {
                if (rng() % 3 == 0) continue;
                std::map<u32, u32> bricks;
                // Brick numbers are 0..4095, that is 16 x 16 x 16. Repeated draws merge their
                // flags. Each draw sets flag 1, 2 or 4, and one in five adds 8.
                for (int i = 0; i < 900; ++i) bricks[rng() & 4095] |= (1u << (rng() % 3)) | (rng() % 5 == 0 ? 8u : 0u);
                const auto form = static_cast<navcube::SForm>(rng() % 3);
                const auto layers = navcube::LayersOf(bricks, palette, form);
                records.push_back(navcube::CubeRecord(static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(z),
                                                      navcube::EncodeBrickData(layers), static_cast<u16>(layers.size())));
            }
        }
    }
    // Done after the last cube is encoded: the palette vector fills up during the loop, and
    // growing could move the array behind data().
    mesh->SetPalette(palette.data(), static_cast<u32>(palette.size()));
    SBare bare;
    bare.palette = mesh->GetPalette();
    std::memcpy(bare.min, p.mapMin, sizeof(bare.min));
    bare.cubeShift = p.brickShift + p.cubeShift;
    bare.brickShift = p.brickShift;
    for (const auto& r : records) {
        u32 used = 0;
        if (mesh->ReadCube(r.data(), static_cast<u32>(r.size()), used) != 1) {
            std::fprintf(stderr, "navbrick_bench: a cube record was refused\n");
            return 1;
        }
    }
    u32 chains = 1;
    while (chains < static_cast<u32>(maxCubes / 4)) chains <<= 1;
    bare.mask = chains - 1;
    bare.hash.assign(chains, nullptr);
    bare.cubes.reserve(records.size());
    for (i32 i = 0; i < mesh->GetMaxCubes(); ++i) {
        const SNMNavMeshCube* c = mesh->GetCube(static_cast<u32>(i));
        // A slot without brick data holds no cube to look up.
        if (!c->brickData) continue;
        bare.cubes.push_back({c->x, c->y, c->z, c->layerCount, c->brickData, nullptr});
    }
    // Runs as a second pass because it stores addresses of vector elements, which are stable only
    // after the last push_back. Each cube goes in at the head of its chain.
    for (SBareCube& c : bare.cubes) {
        const u32 h = (static_cast<u32>(c.x) * 0x8DA6B343u + static_cast<u32>(c.y) * 0xD8163841u +
                       static_cast<u32>(c.z) * 0xCB1AB31Fu) & bare.mask;
        c.next = bare.hash[h];
        bare.hash[h] = &c;
    }
    std::vector<i32> pos(3 * kPositions);
    for (u32 i = 0; i < kPositions; ++i) {
        // Positions stay inside the grid's box, 512 units per cube, so about a third of them fall
        // into absent cubes and time the miss as well.
        pos[3 * i] = p.mapMin[0] + static_cast<i32>(rng() % (kCubesPerAxis * 512));
        pos[3 * i + 1] = p.mapMin[1] + static_cast<i32>(rng() % (4 * 512));
        pos[3 * i + 2] = p.mapMin[2] + static_cast<i32>(rng() % (kCubesPerAxis * 512));
    }
    u32 sinkA = 0, sinkB = 0;
    for (u32 i = 0; i < kPositions; ++i) {
        // Both sides must give the same flags at each position before anything is timed; a ratio
        // between different answers would mean nothing.
        if (mesh->GetCollionFlag(pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]) != BareFlag(bare, pos[3 * i], pos[3 * i + 1], pos[3 * i + 2])) {
            std::fprintf(stderr, "navbrick_bench: the two sides disagree\n");
            return 1;
        }
    }
    auto ours = [&](i32 x, i32 y, i32 z) { return mesh->GetCollionFlag(x, y, z); };
    auto bareF = [&](i32 x, i32 y, i32 z) { return BareFlag(bare, x, y, z); };
    // Warm-up rounds; their rates are thrown away.
    Rate(ours, pos, 0.2, sinkA);
    Rate(bareF, pos, 0.2, sinkB);
    const int kRounds = orvbench::Few(11);
    std::vector<double> a, b, ratios;
    for (int r = 0; r < kRounds; ++r) {
        a.push_back(Rate(ours, pos, 0.3, sinkA));
        b.push_back(Rate(bareF, pos, 0.3, sinkB));
        ratios.push_back(a.back() / b.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("brick flag lookups (%zu cubes, palette %zu): ours %.3g/s, bare probe and decode %.3g/s (medians); "
                "median of round ratios %.2f (spread %.2f..%.2f), target 0.90\n",
                bare.cubes.size(), palette.size(), Median(a), Median(b), Median(ratios), ratios.front(), ratios.back());
    g_keep = sinkA + sinkB;  // the lookups' results stay live
    mesh->Release();
    return 0;
}
