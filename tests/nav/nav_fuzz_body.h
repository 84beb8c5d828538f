// Fuzz bodies over the navigation's readers of outside bytes: a tile blob handed to AddTile (then every query
// and search run over what was taken in), and a path-table file handed to LoadFindPath (then quick paths over
// what was read). Nothing may read or write outside the blob, the tables or the caller's buffers.
#pragma once
#include <cstring>
#include <vector>

#include "nav/navigation.h"
#include "nav/navnode.h"
#include "nav/navpathtable.h"
#include "nav/navtilemesh.h"
#include "tests/nav/nav_fixture.h"

namespace navfuzz {

// 4 x 4 cells in 2 x 2 tiles with an off-mesh connection; the fuzzed tile joins them.
inline navfix::SGrid Grid() {
    navfix::SGrid g;
    g.rows = {"..b.", ".#..", "....", "...."};
    g.offMesh.push_back({{40, 0, 40}, {160, 0, 40}, 30, true});
    return g;
}

inline void Start() {
    static const bool started = SNavInit(0) == 1;
    (void)started;
}

// Every query and search over the polygons of one tile.
inline void Exercise(SNMNavMesh* m, const SNMMeshTile* tile, SNMNodePool& pool, SNMNodeQueue& queue) {
    const u32 base = m->GetTileRef(tile);
    const i32 n = tile->header->polyCount;
    const u32 start = m->GetTileRefAt(0, 0);
    const i32 s[3] = {32, 0, 32};
    u32 path[64];
    i32 pts[16 * 3];
    u8 flags[16];
    u32 refs[16];
    for (i32 i = 0; i < n && i < 16; ++i) {
        const u32 ref = base | static_cast<u32>(i);
        i32 c[3] = {0, 0, 0}, out[3], h = 0;
        m->GetPolyCenterPoint(ref, c);
        m->GetPolyHeight(ref, c, &h);
        m->ClosestPointOnPoly(ref, s, out);
        m->ClosestPointOnPolyBoundary(ref, s, out);
        const i32 np = m->FindPath(start, ref, s, c, 0, path, 64, &pool, &queue, i & 1, nullptr);
        if (np > 0) {
            m->FindStraightPath(s, c, path, np, pts, flags, refs, 16);
            m->MoveAlongPathCorridor(s, c, out, path, np);
        }
        u32 visited[16];
        i32 hit[3], normal[3];
        m->Raycast(ref, c, s, 2, hit, normal, visited, 16);
        m->FindDistanceToWall(ref, c, 300, 0, hit, normal);
        u32 around[16];
        m->FindPolysAround(ref, c, 200, 0, around, nullptr, nullptr, 16);
        m->FindPathForTable(ref, start, c, s, 0, path, 64);
        i32 a[3], e[3];
        m->GetOffMeshConnectionPolyEndPoints(start, ref, a, e);
        m->IsSidePoly(ref);
    }
    const i32 centre[3] = {128, 0, 128}, ext[3] = {200, 300, 200};
    u32 found[128];
    m->QueryPolygons(centre, ext, 0, found, 128);
    i32 nearest[3], h = 0;
    m->FindNearestPoly(centre, ext, 0, nearest);
    m->FindLowPoint(centre, ext, 0, &h);
    m->FindLowPoint(centre, 0, &h);
    m->QueryPolygons2(centre, 0, found, 128);
    m->BoxInsect(centre, ext);
    i32 x, y;
    m->CheckNavMeshDate(x, y);
}

inline void OneTile(const u8* data, size_t size) {
    Start();
    if (size > (1u << 20)) return;
    static navfix::SGridBuilder grid(Grid());
    static SNMNodePool pool(512, 128);
    static SNMNodeQueue queue(512);
    SNMNavMeshParams p = grid.Params(8);
    p.maxPolys = 256;
    SNMNavMesh* m = new SNMNavMesh;
    if (!m->Init(&p)) return (void)m->Release();
    std::vector<std::vector<u8>> around;
    for (i32 t = 0; t < 3; ++t) {
        around.push_back(grid.Blob(t % 2, t / 2));
        m->AddTile(around.back().data(), static_cast<i32>(around.back().size()), 0, 0);
    }
    // The blob in aligned memory of its own, so that a read past its end is caught.
    std::vector<u32> words((size + 3) / 4 + 1);
    u8* blob = reinterpret_cast<u8*>(words.data());
    if (size) std::memcpy(blob, data, size);
    std::vector<u8> exact(blob, blob + size);
    u8* owned = size ? new u8[size] : nullptr;
    if (size) std::memcpy(owned, data, size);
    const u32 ref = m->AddTile(owned, static_cast<i32>(size), SNM_TILE_FREE_DATA, 0);
    if (!ref) {
        delete[] owned;
    } else {
        Exercise(m, m->GetTileByRef(ref), pool, queue);
        for (i32 t = 0; t < 3; ++t) Exercise(m, m->GetTile(t), pool, queue);
        m->RemoveTile(ref, nullptr, nullptr, 1);
        Exercise(m, m->GetTile(0), pool, queue);
    }
    m->Release();
}

inline void OnePathTable(const u8* data, size_t size) {
    Start();
    static navfix::SGridBuilder grid(Grid());
    static SNMNavMesh* m = grid.Build();
    if (!m) return;
    m->LoadFindPath(data, static_cast<u32>(size));
    SLogicVectorBase out[16];
    for (i32 a = 0; a < 4; ++a) {
        for (i32 b = 0; b < 4; ++b) {
            const u32 ra = grid.Ref(m, a, 0), rb = grid.Ref(m, b, 3);
            for (u32 filter : {1u, 2u, 0xFFFFu}) {
                m->FindPath(ra, rb, filter, 16, out);
                m->FindPath(rb, ra, filter, 3, out);
                m->FindPath(ra, ra, filter, 16, out);
            }
        }
    }
    const i32 centre[3] = {128, 0, 128}, ext[3] = {200, 300, 200};
    SLogicVectorBase point;
    m->FindNearPathPoint(centre, ext, 0xFFFF, &point);
}

// A valid table file for the grid: a few pair paths per tile and one crossing pair, as seeds and replays use.
inline std::vector<u8> SeedTable() {
    navfix::SGridBuilder grid(Grid());
    navfix::STableFile f;
    f.masks[0] = 1;
    f.masks[1] = 2;
    f.layerCount = 2;
    for (i32 t = 0; t < 4; ++t) {
        std::vector<navfix::STableTile> layers(2);
        for (auto& l : layers) {
            l.tx = t % 2;
            l.ty = t / 2;
            l.SetPath(0, 0, {SLogicVectorBase{t * 10, 5, 1000}});
            l.SetPath(1, 0, {SLogicVectorBase{1, 2, 3}, SLogicVectorBase{4, 5, 6}});
            l.SetPath(2, 1, {SLogicVectorBase{7, 8, 9}});
        }
        layers[0].pairs[navfix::STableTile::Neighbour(0, 1)].push_back(STToTPair{1, 0, 0, 1});
        layers[0].crossings[navfix::STableTile::Neighbour(0, 1)].push_back(STilePath{1, 0, 1, {5, 5, 5}});
        f.tiles.push_back(layers);
    }
    SNMNavMeshParams p = grid.Params();
    return f.Bytes(p);
}

}  // namespace navfuzz
