// One fuzz input for the line checks, walks and searches that read cube brick data and triangle lists: 24
// bytes of two segment ends (six little-endian i32, taken modulo the map box), then cube records read as the
// navigation file loader reads them. Shared by the libFuzzer program and its replay test.
#pragma once
#include <cstring>

#include "nav/navlinecheck.h"
#include "nav/navnode.h"
#include "tests/nav/nav_cube_fixture.h"

namespace linefuzz {

inline i32 Coord(const u8* p, i32 span) {
    u32 v = 0;
    std::memcpy(&v, p, 4);
    return static_cast<i32>(v % static_cast<u32>(span)) - 64;
}

inline void LineInput(const u8* data, size_t size) {
    if (size < 24) return;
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
    for (u32 i = 0; i < 4; ++i) {
        u32 ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF;
        mesh->AddTriangles(a, b, c, (0x10001u << i), ia, ib, ic);
    }
    mesh->SetIdName(1, "one");
    mesh->SetBrickDataPresent(1);
    mesh->SetColumnLimit(4);
    // Ends spread a little beyond the cubes' box, so walks leave it too.
    i32 s[3], e[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = Coord(data + 4 * k, 2200);
        e[k] = Coord(data + 12 + 4 * k, 2200);
    }
    u32 at = 24;
    for (int n = 0; n < 16 && at < size; ++n) {
        u32 used = 0;
        if (mesh->ReadCube(data + at, static_cast<u32>(size - at), used) < 0 || used == 0) break;
        at += used;
    }
    SDObstacleTable table(SLogicVectorBase(8192, 8192, 8192), nullptr);
    SNavCollisionShape obstacle;
    obstacle.type = SSHAPE_CAPSULE;
    obstacle.pos = SLogicVectorBase(e[0] & 0x7FF, 8192 - (e[2] & 0x7FF), s[1] & 0x3FF);
    obstacle.a = 80;
    obstacle.b = 40;
    table.AddShape(&obstacle);
    SNavCollisionShape self;
    self.type = SSHAPE_CAPSULE;
    self.a = 100;
    self.b = 20;
    SDCollisionPar par;
    par.selfShape = &self;
    SCollisionOutPar out;
    u32 sum = 0;
    sum += mesh->LineCheck(s, e, par, out, 0xFFFFFFFF, 3, &table);
    sum += mesh->LineCheck(e, s, par, out, 0x5, 1, nullptr);
    i32 cell[3];
    sum += mesh->LineCheckFast(s, e, 0xFFFF, 0, cell);
    sum += mesh->LineCheckFast(s, e, 0, 1, cell);
    SLineCheckNodeRes res[3];
    u32 count = 3;
    sum += mesh->LineCheckNode(s, e, res, count, 0xFFFF);
    u32 steps = 0, type = 0;
    i32 rec[3 * 64];
    sum += mesh->LineCheck2D(s[0], s[1], s[2], e[0], e[2], 64, par, out, steps, type, rec, 0xFFFFFFFF, 3, &table);
    SNMNodePool pool(256, 64);
    SNMNodeQueue queue(256);
    u32 path[64];
    sum += mesh->FindLevelFathAccurate(s, e, path, 64, &pool, &queue, par, out, 0xFFFFFFFF, 3, &table);
    sum += mesh->FindCubeFath(s, e, path, 64, &pool, &queue, par, out, 0xFFFFFFFF, 1, &table);
    (void)sum;
    table.RemoveShape(&obstacle);
    SDObstacleTable::FreeNodeBlocks(&obstacle);
    mesh->Release();
}

}  // namespace linefuzz
