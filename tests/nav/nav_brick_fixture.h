// A mesh at map minimum 0 whose cubes hold chosen bricks (navmesh brick coordinates) and chosen accurate
// triangles, for the line-check, walk and search tests and the line-check benchmark.
#pragma once
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "nav/navlinecheck.h"
#include "tests/nav/nav_cube_fixture.h"

namespace navbrick {

struct SMeshDel {
    void operator()(SNMNavMesh* m) const { m->Release(); }
};
using MeshPtr = std::unique_ptr<SNMNavMesh, SMeshDel>;

struct SBrick {
    i32 x, y, z;
    u32 flags;
};

// One accurate triangle (navmesh floats), its flag value, and the cube and octant that list it.
struct STri {
    float a[3], b[3], c[3];
    u32 flag;
    u16 cube[3];
    u32 octant;
};

// extraCubes: cubes that stand without any brick (for the cell checks).
inline MeshPtr MakeBrickMesh(const std::vector<SBrick>& bricks, const std::vector<STri>& tris = {},
                             const std::vector<std::tuple<u16, u16, u16>>& extraCubes = {}) {
    MeshPtr m(new SNMNavMesh());
    const SNMNavMeshParams p = navcube::Params(64, 0, 0, 0);
    if (!m->Init(&p)) return nullptr;
    std::map<std::tuple<u16, u16, u16>, std::map<u32, u32>> cubes;
    for (const SBrick& b : bricks) {
        auto& c = cubes[{static_cast<u16>(b.x >> 4), static_cast<u16>(b.y >> 4), static_cast<u16>(b.z >> 4)}];
        c[static_cast<u32>(((b.x & 15) << 8) | ((b.y & 15) << 4) | (b.z & 15))] |= b.flags;
    }
    for (const auto& e : extraCubes) cubes[e];
    for (const STri& t : tris) cubes[{t.cube[0], t.cube[1], t.cube[2]}];
    for (const STri& t : tris) {
        u32 ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF;
        m->AddTriangles(t.a, t.b, t.c, t.flag, ia, ib, ic);
    }
    std::vector<u64> palette;
    for (const auto& [at, bs] : cubes) {
        std::vector<navcube::SLayer> layers = navcube::LayersOf(bs, palette, navcube::DIRECT);
        std::vector<u32> list;
        std::vector<u16> off(10, 0);
        for (u32 k = 0; k < 8; ++k) {
            off[k] = static_cast<u16>(list.size());
            for (u32 i = 0; i < tris.size(); ++i) {
                const STri& t = tris[i];
                if (t.octant == k && std::make_tuple(t.cube[0], t.cube[1], t.cube[2]) == at) list.push_back(i);
            }
        }
        off[8] = off[9] = static_cast<u16>(list.size());
        const std::vector<u8> rec = navcube::CubeRecord(std::get<0>(at), std::get<1>(at), std::get<2>(at),
                                                        navcube::EncodeBrickData(layers),
                                                        static_cast<u16>(layers.size()), list, off);
        u32 used = 0;
        if (m->ReadCube(rec.data(), static_cast<u32>(rec.size()), used) != 1) return nullptr;
    }
    if (palette.empty()) palette.push_back(~u64{0});
    m->SetPalette(palette.data(), static_cast<u32>(palette.size()));
    m->SetBrickDataPresent(1);
    return m;
}

// A shape set at the centre of navmesh brick (bx, by, bz) of a mesh at minimum 0 and map depth D, in logic units.
inline SLogicVectorBase LogicAtBrick(i32 bx, i32 by, i32 bz, i32 D = 8192) {
    return SLogicVectorBase(bx * 32 + 16, D - bz * 32 - 16, by * 32 + 16);
}

}  // namespace navbrick
