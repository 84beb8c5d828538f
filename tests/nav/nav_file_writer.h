// Navigation files written from parts: main files in whole and tile-file mode, polygon-tile and cube-tile
// files, and a whole sample map (flat floor of bricks, polygon tiles, optional walls, in-tile path tables) from
// a short description. Only for tests and benchmarks.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "nav/navmeshfile.h"
#include "nav/navtilemesh.h"
#include "tests/nav/nav_cube_fixture.h"
#include "tests/nav/nav_fixture.h"

namespace navfile {

struct SOut {
    std::vector<u8> b;
    void Put(const void* p, size_t n) {
        if (!n) return;
        const size_t at = b.size();
        b.resize(at + n);
        std::memcpy(b.data() + at, p, n);
    }
    template <class T>
    void Val(const T& v) {
        Put(&v, sizeof(T));
    }
};

inline void Header(SOut& o, i32 version, i32 tileCount, const SNMNavMeshParams& p, u32 magic = SNM_FILE_MAGIC) {
    o.Val(magic);
    o.Val(version);
    o.Val(tileCount);
    o.Val(p);
}

struct STile {
    u32 ref = 0;
    std::vector<u8> blob;
    i32 size = -1;  // -1: the blob's size
};

inline void Tiles(SOut& o, const std::vector<STile>& tiles) {
    for (const STile& t : tiles) {
        o.Val(t.ref);
        const i32 size = t.size >= 0 ? t.size : static_cast<i32>(t.blob.size());
        o.Val(size);
        o.Put(t.blob.data(), t.blob.size());
    }
}

// A main file. In tile-file mode the tiles and cubes stay empty and only the array sizes and the list of
// cube-tile files are written.
struct SMainFile {
    u32 magic = SNM_FILE_MAGIC;
    i32 version = SNM_FILE_VERSION;
    i32 tileCount = -1;  // -1: the number of tiles
    u32 mode = 0;
    SNMNavMeshParams params = {};
    std::vector<STile> tiles;
    std::vector<std::vector<u8>> cubes;  // records (nav_cube_fixture.h CubeRecord)
    std::vector<u64> palette;
    std::vector<float> verts;  // 3 per vertex
    std::vector<u32> tris;     // 3 per triangle
    std::vector<u32> triFlags;
    u32 cellSize = SNM_TILE_CELL_DEFAULT;
    // Tile-file mode: the sizes of the arrays the tile files fill, and the cube-tile file codes.
    u32 vertCount = 0, triCount = 0, paletteCount = 0;
    std::vector<u32> tileCodes;
    std::vector<std::pair<u32, std::string>> idNames;
    SNavMeshParameter build;
    std::vector<u8> linkBlock;  // written (with its length) when not empty
    bool writeBuild = true;

    std::vector<u8> Bytes() const {
        SOut o;
        Header(o, version, tileCount >= 0 ? tileCount : static_cast<i32>(tiles.size()), params, magic);
        o.Val(mode);
        Tiles(o, tiles);
        o.Val(static_cast<u32>(cubes.size()));
        if (version <= 8) {
            for (const auto& c : cubes) o.Put(c.data(), c.size());
        }
        if (mode == 0) {
            o.Val(static_cast<u32>(verts.size() / 3));
            o.Val(static_cast<u32>(tris.size() / 3));
            o.Val(static_cast<u32>(palette.size()));
            if (version >= 10) o.Val(cellSize);
            o.Put(palette.data(), palette.size() * 8);
            o.Put(verts.data(), verts.size() * 4);
            o.Put(tris.data(), tris.size() * 4);
            std::vector<u32> flags = triFlags;
            flags.resize(tris.size() / 3, 0);
            o.Put(flags.data(), flags.size() * 4);
        } else {
            o.Val(vertCount);
            o.Val(triCount);
            o.Val(paletteCount);
            o.Val(cellSize);
            o.Val(static_cast<u32>(tileCodes.size()));
            o.Put(tileCodes.data(), tileCodes.size() * 4);
        }
        o.Val(static_cast<u32>(idNames.size()));
        for (const auto& [id, name] : idNames) {
            o.Val(id);
            o.Val(static_cast<u32>(name.size()));
            o.Put(name.data(), name.size());
        }
        if (version >= 9) {
            for (const auto& c : cubes) o.Put(c.data(), c.size());
        }
        if (writeBuild) o.Val(build);
        if (!linkBlock.empty()) {
            o.Val(static_cast<u32>(linkBlock.size()));
            o.Put(linkBlock.data(), linkBlock.size());
        }
        return o.b;
    }
};

// The polygon-tile file of a mesh in tile-file mode.
inline std::vector<u8> MeshTileFile(const SNMNavMeshParams& p, const std::vector<STile>& tiles,
                                    i32 version = SNM_FILE_VERSION) {
    SOut o;
    Header(o, version, 0, p);
    o.Val(static_cast<u32>(tiles.size()));
    Tiles(o, tiles);
    return o.b;
}

struct STriRecord {
    u32 number;
    u32 v[3];
    u32 flag;
};
struct SVertRecord {
    u32 number;
    float p[3];
};

// A cube-tile file.
struct SCubeTileFile {
    i32 version = SNM_FILE_VERSION;
    std::vector<std::vector<u8>> cubes;
    std::vector<STriRecord> tris;
    std::vector<SVertRecord> verts;
    std::vector<u64> palette;

    std::vector<u8> Bytes(const SNMNavMeshParams& p) const {
        SOut o;
        Header(o, version, 0, p);
        o.Val(static_cast<u32>(cubes.size()));
        if (version <= 8) {
            for (const auto& c : cubes) o.Put(c.data(), c.size());
        }
        o.Val(static_cast<u32>(tris.size()));
        for (const STriRecord& t : tris) o.Val(t);
        o.Val(static_cast<u32>(verts.size()));
        for (const SVertRecord& v : verts) o.Val(v);
        o.Val(static_cast<u32>(palette.size()));
        o.Put(palette.data(), palette.size() * 8);
        if (version >= 9) {
            for (const auto& c : cubes) o.Put(c.data(), c.size());
        }
        return o.b;
    }
};
static_assert(sizeof(STriRecord) == 20 && sizeof(SVertRecord) == 16, "file record sizes");

// The tiles of a grid as a main file stores them: each blob with the reference its slot had in a mesh built
// from the grid.
inline std::vector<STile> GridTiles(const navfix::SGridBuilder& g, const SNMNavMeshParams& p) {
    std::vector<STile> out;
    SNMNavMesh* m = new SNMNavMesh;
    if (!m->Init(&p)) {
        m->Release();
        return out;
    }
    for (i32 ty = 0; ty < g.TilesY(); ++ty) {
        for (i32 tx = 0; tx < g.TilesX(); ++tx) {
            STile t;
            t.blob = g.Blob(tx, ty);
            u8* data = new u8[t.blob.size()];
            std::memcpy(data, t.blob.data(), t.blob.size());
            t.ref = m->AddTile(data, static_cast<i32>(t.blob.size()), SNM_TILE_FREE_DATA, 0);
            if (!t.ref) delete[] data;
            out.push_back(std::move(t));
        }
    }
    m->Release();
    return out;
}

// A sample map: logic size x by y, a flat floor of one brick layer with its top at logic height 32, polygon
// cells of 512 units in tiles of 2048, and walls: boxes of bricks standing on the floor (mesh x, z from-to
// and a height in bricks) whose cells are holes in the polygons.
struct SWall {
    i32 x0, z0, x1, z1;
    i32 bricks;
};

struct SSampleMap {
    i32 sizeX = 8192;
    i32 sizeY = 8192;
    std::vector<SWall> walls;
    float agentHeight = 2.0f;  // graphic units: 6 bricks of 32
};

constexpr i32 kSampleCell = 512;
constexpr i32 kSampleFloor = 32;

inline bool InWall(const SSampleMap& s, i32 x, i32 z) {
    for (const SWall& w : s.walls) {
        if (x >= w.x0 && x < w.x1 && z >= w.z0 && z < w.z1) return true;
    }
    return false;
}

inline navfix::SGrid SampleGrid(const SSampleMap& s) {
    navfix::SGrid g;
    const i32 cols = s.sizeX / kSampleCell, rows = s.sizeY / kSampleCell;
    for (i32 r = 0; r < rows; ++r) {
        std::string row;
        for (i32 c = 0; c < cols; ++c) {
            // A cell touched by a wall anywhere is a hole.
            bool hole = false;
            for (i32 x = c * kSampleCell; x < (c + 1) * kSampleCell && !hole; x += 32)
                for (i32 z = r * kSampleCell; z < (r + 1) * kSampleCell && !hole; z += 32) hole = InWall(s, x, z);
            row.push_back(hole ? '#' : '.');
        }
        g.rows.push_back(row);
    }
    g.cell = kSampleCell;
    g.cellsPerTile = 4;
    g.origin[0] = 0;
    g.origin[1] = kSampleFloor;
    g.origin[2] = 0;
    g.bvShift = 4;
    return g;
}

inline SNMNavMeshParams SampleParams(const SSampleMap& s, const navfix::SGridBuilder& g) {
    SNMNavMeshParams p = g.Params();
    p.mapMin[0] = p.mapMin[1] = p.mapMin[2] = 0;
    p.mapMax[0] = s.sizeX;
    p.mapMax[1] = 2048;
    p.mapMax[2] = s.sizeY;
    p.maxNodes = 4096;
    p.maxCubes = (s.sizeX / 512) * (s.sizeY / 512) * 4;
    p.cubeEdge = 512;
    p.brickSize = 32;
    p.cubeShift = 4;
    p.brickShift = 5;
    return p;
}

// Accurate ground: two triangles over each cube's square of floor top, listed in the cube's four lower
// octants.
struct SSampleGround {
    std::vector<float> verts;
    std::vector<u32> tris;
    std::vector<u32> flags;
};

// The floor and wall bricks, one record per cube of 512 units; with ground given, the floor triangles too.
inline std::vector<std::vector<u8>> SampleCubes(const SSampleMap& s, std::vector<u64>& palette,
                                                SSampleGround* ground = nullptr) {
    std::map<std::tuple<u16, u16, u16>, std::map<u32, u32>> cubes;
    for (i32 x = 0; x < s.sizeX; x += 32) {
        for (i32 z = 0; z < s.sizeY; z += 32) {
            const i32 bx = x >> 5, bz = z >> 5;
            const auto key = [](i32 bx, i32 by, i32 bz) {
                return static_cast<u32>(((bx & 15) << 8) | ((by & 15) << 4) | (bz & 15));
            };
            cubes[{static_cast<u16>(bx >> 4), 0, static_cast<u16>(bz >> 4)}][key(bx, 0, bz)] |= 1;
            for (const SWall& w : s.walls) {
                if (x < w.x0 || x >= w.x1 || z < w.z0 || z >= w.z1) continue;
                for (i32 by = 1; by <= w.bricks; ++by)
                    cubes[{static_cast<u16>(bx >> 4), static_cast<u16>(by >> 4), static_cast<u16>(bz >> 4)}]
                         [key(bx, by, bz)] |= 1;
            }
        }
    }
    const i32 columns = s.sizeX / 512 + 1;
    if (ground) {
        for (i32 z = 0; z <= s.sizeY / 512; ++z)
            for (i32 x = 0; x < columns; ++x)
                ground->verts.insert(ground->verts.end(), {static_cast<float>(x * 512), static_cast<float>(kSampleFloor),
                                                           static_cast<float>(z * 512)});
    }
    std::vector<std::vector<u8>> out;
    for (const auto& [at, bricks] : cubes) {
        const std::vector<navcube::SLayer> layers = navcube::LayersOf(bricks, palette, navcube::DIRECT);
        std::vector<u32> list;
        std::vector<u16> octants;
        if (ground && std::get<1>(at) == 0) {
            const u32 cx = std::get<0>(at), cz = std::get<2>(at);
            const u32 v00 = cz * columns + cx, v10 = v00 + 1, v01 = v00 + columns, v11 = v01 + 1;
            const u32 t = static_cast<u32>(ground->tris.size() / 3);
            ground->tris.insert(ground->tris.end(), {v00, v01, v10, v10, v01, v11});
            ground->flags.insert(ground->flags.end(), {0x30001, 0x30001});
            // Octants 0, 1, 4 and 5 lie in the lower half, where the floor is.
            for (u32 o = 0; o < 8; ++o) {
                octants.push_back(static_cast<u16>(list.size()));
                if ((o & 2) == 0) list.insert(list.end(), {t, t + 1});
            }
            octants.push_back(static_cast<u16>(list.size()));
            octants.push_back(0);
        }
        out.push_back(navcube::CubeRecord(std::get<0>(at), std::get<1>(at), std::get<2>(at),
                                          navcube::EncodeBrickData(layers), static_cast<u16>(layers.size()), list,
                                          octants));
    }
    if (palette.empty()) palette.push_back(~u64{0});
    return out;
}

// Path tables of one layer (all flags): within each tile, the straight way between two cells' centres when
// no hole lies on it.
inline std::vector<u8> SamplePathTable(const SSampleMap& s, const navfix::SGridBuilder& g, const SNMNavMeshParams& p) {
    navfix::STableFile f;
    f.masks[0] = 0xFFFF;
    const i32 n = 4;
    auto logic = [&](i32 cx, i32 cz) {
        i32 c[3];
        g.Centre(cx, cz, c);
        return SLogicVectorBase(c[0] - p.mapMin[0], p.mapMax[2] - c[2], c[1] - p.mapMin[1]);
    };
    auto clear = [&](i32 ax, i32 az, i32 bx, i32 bz) {
        for (i32 k = 0; k <= 64; ++k) {
            const i32 x = (ax * kSampleCell + kSampleCell / 2) + ((bx - ax) * kSampleCell) * k / 64;
            const i32 z = (az * kSampleCell + kSampleCell / 2) + ((bz - az) * kSampleCell) * k / 64;
            if (!g.Walkable(x / kSampleCell, z / kSampleCell)) return false;
        }
        return true;
    };
    (void)s;
    for (i32 ty = 0; ty < g.TilesY(); ++ty) {
        for (i32 tx = 0; tx < g.TilesX(); ++tx) {
            navfix::STableTile t;
            t.tx = tx;
            t.ty = ty;
            std::vector<std::pair<i32, i32>> cells;  // in polygon order
            for (i32 lz = 0; lz < n; ++lz)
                for (i32 lx = 0; lx < n; ++lx)
                    if (g.Walkable(tx * n + lx, ty * n + lz)) cells.push_back({tx * n + lx, ty * n + lz});
            for (u32 a = 0; a < cells.size(); ++a) {
                for (u32 b = 0; b <= a; ++b) {
                    const auto [ax, az] = cells[a];
                    const auto [bx, bz] = cells[b];
                    if (a == b) t.SetPath(a, b, {logic(ax, az)});
                    else if (clear(ax, az, bx, bz)) t.SetPath(a, b, {logic(ax, az), logic(bx, bz)});
                }
            }
            f.tiles.push_back({t});
        }
    }
    return f.Bytes(p);
}

struct SSampleFiles {
    std::vector<u8> nav;
    std::vector<u8> path;
};

inline SSampleFiles SampleFiles(const SSampleMap& s) {
    const navfix::SGridBuilder g(SampleGrid(s));
    SMainFile f;
    f.params = SampleParams(s, g);
    f.tiles = GridTiles(g, f.params);
    SSampleGround ground;
    f.cubes = SampleCubes(s, f.palette, &ground);
    f.verts = ground.verts;
    f.tris = ground.tris;
    f.triFlags = ground.flags;
    f.build.Reset();
    f.build.agentHeight = s.agentHeight;
    f.build.agentRadius = 0.3f;
    SSampleFiles out;
    out.nav = f.Bytes();
    out.path = SamplePathTable(s, g, f.params);
    return out;
}

}  // namespace navfile
