// One fuzz input for the readers of cube and collision-model bytes: the input is read the way the navigation
// file loader reads it, and every brick of what was accepted is looked up. Shared by the libFuzzer programs
// and their replay test.
#pragma once
#include <cstring>

#include "nav/navdcollision.h"
#include "nav/navtilemesh.h"
#include "tests/nav/nav_cube_fixture.h"

namespace cubefuzz {

// A run of cube records over a mesh with a small palette and a few accurate triangles.
inline void CubeInput(const u8* data, size_t size) {
    SNMNavMesh* mesh = new SNMNavMesh();
    const SNMNavMeshParams p = navcube::Params(8, 0, 0, 0);
    if (!mesh->Init(&p)) {
        mesh->Release();
        return;
    }
    u64 palette[300];
    for (u32 i = 0; i < 300; ++i) palette[i] = (u64{0x9E3779B97F4A7C15} * (i + 1)) ^ (u64{i} << 40);
    mesh->SetPalette(palette, 300);
    const float a[3] = {0, 40, 0}, b[3] = {0, 40, 600}, c[3] = {600, 40, 0};
    for (int i = 0; i < 4; ++i) {
        u32 ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF;
        mesh->AddTriangles(a, b, c, 0, ia, ib, ic);
    }
    mesh->SetBrickDataPresent(1);
    u32 at = 0;
    for (int n = 0; n < 16 && at < size; ++n) {
        u32 used = 0;
        if (mesh->ReadCube(data + at, static_cast<u32>(size - at), used) < 0 || used == 0) break;
        at += used;
    }
    u32 sum = 0;
    for (i32 s = 0; s < mesh->GetMaxCubes(); ++s) {
        const SNMNavMeshCube* cube = mesh->GetCube(static_cast<u32>(s));
        if (!cube || mesh->GetCubeAt(cube->x, cube->y, cube->z) != cube) continue;
        for (u32 i = 0; i < 4096; ++i) sum += cube->GetBrickFlag(i >> 8, (i >> 4) & 15, i & 15, *mesh);
        i32 box[3], top[3];
        cube->GetBox(box, top, *mesh);
        for (i32 k = 0; k < 4; ++k) {
            const i32 q[3] = {box[0] + 37 * k, box[1] + 120 * k, box[2] + 90 * k};
            const float fq[3] = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])};
            float out[3] = {0, 0, 0};
            sum += static_cast<u32>(mesh->GetBrickAccurateHight(q, fq, out, 400.0f));
            sum += mesh->GetCollionFlag(q[0], q[1], q[2]);
        }
    }
    (void)sum;
    mesh->Release();
}

// A run of collision-model records (header and bits), each loaded into a model and swept.
inline void DCollisionInput(const u8* data, size_t size) {
    size_t at = 0;
    for (int n = 0; n < 4 && size - at >= SDCOLLISION_HEADER_SIZE; ++n) {
        SDCollisionHeader h;
        if (!h.Read(data + at, static_cast<u32>(size - at))) break;
        at += SDCOLLISION_HEADER_SIZE;
        const size_t left = size - at;
        const u32 bitsSize = static_cast<u32>(std::min<size_t>(left, h.dataSize > 0 ? static_cast<size_t>(h.dataSize) : 0));
        // Keep each run short: the sweep below visits every brick of the model.
        u64 bricks = u64{h.count[0]} * h.count[1] * h.count[2];
        if (bricks > 4096) h.count[0] = h.count[1] = h.count[2] = 16;
        SDCollision m;
        if (m.LoadFrom(h, data + at, bitsSize)) {
            u32 sum = 0;
            for (u32 i0 = 0; i0 < m.count[0] + 1; ++i0) {
                for (u32 i1 = 0; i1 < m.count[1] + 1; ++i1) {
                    for (u32 i2 = 0; i2 < m.count[2] + 1; ++i2) {
                        const i64 s = m.brickSize;
                        sum += m.GetFlag(static_cast<i32>(m.boundMin[0] + s * i0), static_cast<i32>(m.boundMin[1] + s * i1),
                                         static_cast<i32>(m.boundMin[2] + s * i2));
                    }
                }
            }
            m.SetFlag(m.boundMin[0], m.boundMin[1], m.boundMin[2], 0x40000000, 0, 0);
            sum += m.GetFlag(m.boundMax[0], m.boundMax[1], m.boundMax[2]);
            (void)sum;
        }
        at += bitsSize;
    }
}

}  // namespace cubefuzz
