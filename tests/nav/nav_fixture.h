// Test meshes from a tiny description: a character grid of square cells cut into square tiles, each walkable
// cell one quad polygon, written as the builder's tile blobs; and path-table files written from tables given by
// hand. Only for tests and benchmarks.
//
// Grid: rows[r][c] is cell (c, r); column c runs along x, row r along z, each cell `cell` units from `origin`.
// '#' is a hole; '.' a walkable cell with flags 0; 'a'..'p' a walkable cell with flags 1 << (letter - 'a').
// Quads wind clockwise seen with x to the right and z up, as the builder writes them. Heights come from
// `height(x, z)` (flat 0 by default). A tile's polygons are its walkable cells, row by row.
#pragma once
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "nav/navpathtable.h"
#include "nav/navtilemesh.h"

namespace navfix {

struct SOffMesh {
    i32 start[3];
    i32 end[3];
    i32 rad = 50;
    bool bidir = false;
};

// A lone quad over a cell at its own height, with walls all round: a floor above or below the grid.
struct SFloor {
    i32 cx;
    i32 cz;
    i32 y;
};

struct SGrid {
    std::vector<std::string> rows;
    i32 cell = 64;
    i32 cellsPerTile = 2;  // cell x cellsPerTile must be a power of two
    i32 origin[3] = {0, 0, 0};
    i32 bvShift = 3;
    bool bvTree = true;
    i32 maxLinks = -1;  // per tile; -1 for enough
    i32 climb = 50;
    std::function<i32(i32 x, i32 z)> height = [](i32, i32) { return 0; };
    std::vector<SOffMesh> offMesh;
    std::vector<SFloor> floors;  // polygons after the tile's grid cells, in list order
};

// Where a cell's polygon lives.
struct SCellPoly {
    i32 tx = 0;
    i32 ty = 0;
    i32 index = -1;
};

inline i32 Log2(i32 v) {
    i32 r = 0;
    while ((1 << r) < v) ++r;
    return r;
}

class SGridBuilder {
public:
    explicit SGridBuilder(SGrid g) : m_g(std::move(g)) {
        m_h = static_cast<i32>(m_g.rows.size());
        m_w = m_h ? static_cast<i32>(m_g.rows[0].size()) : 0;
        m_tilesX = (m_w + m_g.cellsPerTile - 1) / m_g.cellsPerTile;
        m_tilesY = (m_h + m_g.cellsPerTile - 1) / m_g.cellsPerTile;
        for (i32 ty = 0; ty < m_tilesY; ++ty)
            for (i32 tx = 0; tx < m_tilesX; ++tx) Index(tx, ty);
    }

    i32 TilesX() const { return m_tilesX; }
    i32 TilesY() const { return m_tilesY; }
    i32 TileEdge() const { return m_g.cell * m_g.cellsPerTile; }

    SNMNavMeshParams Params(i32 maxTiles = 0) const {
        SNMNavMeshParams p = {};
        const i32 edge = TileEdge();
        for (int k = 0; k < 3; ++k) p.mapMin[k] = m_g.origin[k];
        p.mapMin[1] = m_g.origin[1] - 1000;
        p.mapMax[0] = m_g.origin[0] + m_tilesX * edge;
        p.mapMax[1] = m_g.origin[1] + 1000;
        p.mapMax[2] = m_g.origin[2] + m_tilesY * edge;
        p.tileWidth = edge;
        p.tileHeight = edge;
        p.bvShift = m_g.bvShift;
        p.tileShift = Log2(edge) - m_g.bvShift;
        p.maxTiles = maxTiles ? maxTiles : m_tilesX * m_tilesY;
        p.maxPolys = m_g.cellsPerTile * m_g.cellsPerTile + static_cast<i32>(m_g.offMesh.size() + m_g.floors.size());
        p.maxNodes = 4096;
        return p;
    }

    bool Walkable(i32 cx, i32 cz) const {
        return cx >= 0 && cz >= 0 && cx < m_w && cz < m_h && m_g.rows[cz][cx] != '#' && m_g.rows[cz][cx] != ' ';
    }
    SCellPoly Cell(i32 cx, i32 cz) const {
        auto it = m_cells.find({cx, cz});
        return it == m_cells.end() ? SCellPoly{} : it->second;
    }
    // The centre of a cell on the surface.
    void Centre(i32 cx, i32 cz, i32* out) const {
        out[0] = m_g.origin[0] + cx * m_g.cell + m_g.cell / 2;
        out[2] = m_g.origin[2] + cz * m_g.cell + m_g.cell / 2;
        out[1] = m_g.origin[1] + m_g.height(out[0], out[2]);
    }

    // The blob of tile (tx, ty), as the builder writes it.
    std::vector<u8> Blob(i32 tx, i32 ty) const {
        const i32 n = m_g.cellsPerTile, c = m_g.cell;
        std::vector<i32> verts;
        std::map<std::vector<i32>, u16> vertAt;
        auto vertY = [&](i32 x, i32 y, i32 z) {
            auto it = vertAt.find({x, y, z});
            if (it != vertAt.end()) return it->second;
            const u16 i = static_cast<u16>(verts.size() / 3);
            verts.insert(verts.end(), {x, y, z});
            vertAt[{x, y, z}] = i;
            return i;
        };
        auto vert = [&](i32 x, i32 z) { return vertY(x, m_g.origin[1] + m_g.height(x, z), z); };
        std::vector<SNMPoly> polys;
        for (i32 lz = 0; lz < n; ++lz) {
            for (i32 lx = 0; lx < n; ++lx) {
                const i32 cx = tx * n + lx, cz = ty * n + lz;
                if (!Walkable(cx, cz)) continue;
                const i32 x0 = m_g.origin[0] + cx * c, z0 = m_g.origin[2] + cz * c;
                SNMPoly p = {};
                p.vertCount = 4;
                p.verts[0] = vert(x0, z0 + c);
                p.verts[1] = vert(x0 + c, z0 + c);
                p.verts[2] = vert(x0 + c, z0);
                p.verts[3] = vert(x0, z0);
                // Edges: max z, max x, min z, min x; border directions 2, 0, 6, 4.
                const i32 nx[4] = {cx, cx + 1, cx, cx - 1}, nz[4] = {cz + 1, cz, cz - 1, cz};
                const u16 dir[4] = {2, 0, 6, 4};
                for (int e = 0; e < 4; ++e) {
                    if (!Walkable(nx[e], nz[e])) continue;
                    const SCellPoly o = Cell(nx[e], nz[e]);
                    if (o.tx == tx && o.ty == ty) p.neis[e] = static_cast<u16>(o.index + 1);
                    else p.neis[e] = static_cast<u16>(SNM_EXT_LINK | dir[e]);
                }
                const char ch = m_g.rows[cz][cx];
                p.flags = ch >= 'a' && ch <= 'p' ? static_cast<u16>(1u << (ch - 'a')) : 0;
                p.areaAndtype = 0;
                polys.push_back(p);
            }
        }
        for (const SFloor& f : m_g.floors) {
            if (f.cx / n != tx || f.cz / n != ty) continue;
            const i32 x0 = m_g.origin[0] + f.cx * c, z0 = m_g.origin[2] + f.cz * c;
            SNMPoly p = {};
            p.vertCount = 4;
            p.verts[0] = vertY(x0, f.y, z0 + c);
            p.verts[1] = vertY(x0 + c, f.y, z0 + c);
            p.verts[2] = vertY(x0 + c, f.y, z0);
            p.verts[3] = vertY(x0, f.y, z0);
            polys.push_back(p);
        }
        const i32 ground = static_cast<i32>(polys.size());
        std::vector<SNMOffMeshLink> cons;
        const i32 edge = TileEdge();
        auto tileOf = [&](const i32* p, i32& x, i32& y) {
            x = (p[0] - m_g.origin[0]) / edge;
            y = (p[2] - m_g.origin[2]) / edge;
        };
        for (const SOffMesh& o : m_g.offMesh) {
            i32 sx, sy, ex, ey;
            tileOf(o.start, sx, sy);
            tileOf(o.end, ex, ey);
            if (sx != tx || sy != ty) continue;
            SNMOffMeshLink l = {};
            std::memcpy(l.pos, o.start, 12);
            std::memcpy(l.pos + 3, o.end, 12);
            l.rad = o.rad;
            l.poly = static_cast<u32>(polys.size());
            l.flags = o.bidir ? SNM_OFFMESH_CON_BIDIR : 0;
            l.side = 0xFF;
            static const i32 dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
            for (u8 d = 0; d < 8; ++d) {
                if (ex == tx + dx[d] && ey == ty + dy[d]) l.side = d;
            }
            SNMPoly p = {};
            p.vertCount = 2;
            p.verts[0] = static_cast<u16>(verts.size() / 3);
            verts.insert(verts.end(), o.start, o.start + 3);
            p.verts[1] = static_cast<u16>(verts.size() / 3);
            verts.insert(verts.end(), o.end, o.end + 3);
            p.areaAndtype = SNM_POLYTYPE_OFFMESH_CONNECTION << 6;
            polys.push_back(p);
            cons.push_back(l);
        }

        SNMTileHeader h = {};
        h.magic = SNM_TILE_MAGIC;
        h.version = SNM_TILE_VERSION;
        h.x = tx;
        h.y = ty;
        h.polyCount = static_cast<i32>(polys.size());
        h.vertCount = static_cast<i32>(verts.size() / 3);
        h.maxLinkCount = m_g.maxLinks >= 0 ? m_g.maxLinks : h.polyCount * 4 * 4 + static_cast<i32>(cons.size()) * 8;
        h.detailMeshCount = ground;
        h.detailVertCount = 0;
        h.detailTriCount = ground * 2;
        h.offMeshConCount = static_cast<i32>(cons.size());
        h.offMeshBase = ground;
        h.walkableHeight = 200;
        h.walkableRadius = 30;
        h.walkableClimb = m_g.climb;
        h.bmin[0] = m_g.origin[0] + tx * edge;
        h.bmin[2] = m_g.origin[2] + ty * edge;
        h.bmax[0] = h.bmin[0] + edge;
        h.bmax[2] = h.bmin[2] + edge;
        h.bmin[1] = h.bmax[1] = m_g.origin[1];
        for (size_t i = 1; i < verts.size(); i += 3) {
            h.bmin[1] = std::min(h.bmin[1], verts[i]);
            h.bmax[1] = std::max(h.bmax[1], verts[i]);
        }
        h.bmin[1] -= 64;  // the builder's bounds keep a margin round the surface
        h.bmax[1] += 64;
        h.cellSize = 1 << m_g.bvShift;
        std::vector<SNMBVNode> bv;
        if (m_g.bvTree) {
            for (i32 i = 0; i < h.polyCount; ++i) {
                SNMBVNode node = {};
                i32 lo[3], hi[3];
                for (int k = 0; k < 3; ++k) lo[k] = hi[k] = verts[polys[i].verts[0] * 3 + k];
                for (i32 j = 1; j < polys[i].vertCount; ++j) {
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], verts[polys[i].verts[j] * 3 + k]);
                        hi[k] = std::max(hi[k], verts[polys[i].verts[j] * 3 + k]);
                    }
                }
                const i32 q = 1 << m_g.bvShift;
                for (int k = 0; k < 3; ++k) {
                    node.bmin[k] = static_cast<u16>(std::max(0, lo[k] - h.bmin[k]) >> m_g.bvShift);
                    node.bmax[k] = static_cast<u16>((std::max(0, hi[k] - h.bmin[k]) + q - 1) >> m_g.bvShift);
                }
                node.i = i;
                bv.push_back(node);
            }
        }
        h.bvNodeCount = static_cast<i32>(bv.size());

        std::vector<u8> out;
        auto put = [&out](const void* p, size_t n) {
            if (!n) return;
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, p, n);
        };
        put(&h, sizeof(h));
        put(verts.data(), verts.size() * 4);
        put(polys.data(), polys.size() * sizeof(SNMPoly));
        std::vector<SNMPolyLink> links(static_cast<size_t>(h.maxLinkCount));
        put(links.data(), links.size() * sizeof(SNMPolyLink));
        for (i32 i = 0; i < ground; ++i) {
            const SNMDetailMesh dm = {0, 0, static_cast<u16>(i * 2), 2};
            put(&dm, sizeof(dm));
        }
        for (i32 i = 0; i < ground; ++i) {
            const u8 tris[8] = {0, 1, 2, 0, 0, 2, 3, 0};
            put(tris, sizeof(tris));
        }
        put(bv.data(), bv.size() * sizeof(SNMBVNode));
        put(cons.data(), cons.size() * sizeof(SNMOffMeshLink));
        return out;
    }

    // A mesh of every tile with a walkable cell, added row by row (slot order), each blob owned by the mesh.
    // Null when a tile is refused. The caller releases the mesh.
    SNMNavMesh* Build(i32 maxTiles = 0) const {
        SNMNavMesh* mesh = new SNMNavMesh;
        const SNMNavMeshParams p = Params(maxTiles);
        if (!mesh->Init(&p)) {
            mesh->Release();
            return nullptr;
        }
        for (i32 ty = 0; ty < m_tilesY; ++ty) {
            for (i32 tx = 0; tx < m_tilesX; ++tx) {
                const std::vector<u8> blob = Blob(tx, ty);
                u8* data = new u8[blob.size()];
                std::memcpy(data, blob.data(), blob.size());
                if (!mesh->AddTile(data, static_cast<i32>(blob.size()), SNM_TILE_FREE_DATA, 0)) {
                    delete[] data;
                    mesh->Release();
                    return nullptr;
                }
            }
        }
        return mesh;
    }

    // Polygon index of floor k in its tile.
    i32 FloorIndex(size_t k) const {
        const SFloor& f = m_g.floors[k];
        const i32 tx = f.cx / m_g.cellsPerTile, ty = f.cz / m_g.cellsPerTile;
        i32 idx = 0;
        for (const auto& [key, cp] : m_cells) idx += cp.tx == tx && cp.ty == ty;
        for (size_t i = 0; i < k; ++i) {
            idx += m_g.floors[i].cx / m_g.cellsPerTile == tx && m_g.floors[i].cz / m_g.cellsPerTile == ty;
        }
        return idx;
    }

    // The reference of a cell's polygon in a mesh built by Build; 0 for a hole.
    u32 Ref(const SNMNavMesh* mesh, i32 cx, i32 cz) const {
        const SCellPoly c = Cell(cx, cz);
        if (c.index < 0) return 0;
        return mesh->GetTileRefAt(c.tx, c.ty) | static_cast<u32>(c.index);
    }

private:
    void Index(i32 tx, i32 ty) {
        const i32 n = m_g.cellsPerTile;
        i32 idx = 0;
        for (i32 lz = 0; lz < n; ++lz) {
            for (i32 lx = 0; lx < n; ++lx) {
                const i32 cx = tx * n + lx, cz = ty * n + lz;
                if (Walkable(cx, cz)) m_cells[{cx, cz}] = SCellPoly{tx, ty, idx++};
            }
        }
    }

    SGrid m_g;
    i32 m_w = 0, m_h = 0, m_tilesX = 0, m_tilesY = 0;
    std::map<std::pair<i32, i32>, SCellPoly> m_cells;
};

// One tile's table in one layer, as the path-table file holds it.
struct STableTile {
    i32 tx = 0;
    i32 ty = 0;
    u32 reserved = 0;
    std::vector<u16> pairIndex;  // first, end per entry
    std::vector<SLogicVectorBase> points;
    std::vector<STToTPair> pairs[STILE_PATH_NEIGHBOURS];
    std::vector<STilePath> crossings[STILE_PATH_NEIGHBOURS];

    // Stores the way points of the path from polygon a to polygon b (given in that order).
    void SetPath(u32 a, u32 b, std::vector<SLogicVectorBase> pts) {
        if (a < b) std::reverse(pts.begin(), pts.end());  // kept from the higher polygon to the lower
        const u64 e = STilePathTable::PairEntry(a, b);
        if (pairIndex.size() < (e + 1) * 2) pairIndex.resize((e + 1) * 2, 0);
        pairIndex[e * 2] = static_cast<u16>(points.size());
        points.insert(points.end(), pts.begin(), pts.end());
        pairIndex[e * 2 + 1] = static_cast<u16>(points.size());
    }
    static i32 Neighbour(i32 dx, i32 dy) { return (dx + 2) * 5 + (dy + 2); }
};

struct STableFile {
    u32 magic = STILE_PATH_MAGIC;
    i32 version = STILE_PATH_VERSION;
    u32 masks[SNM_MAX_PATH_LAYERS] = {};
    u32 layerCount = 1;
    std::vector<std::vector<STableTile>> tiles;  // per tile, its table in each layer

    std::vector<u8> Bytes(const SNMNavMeshParams& params) const {
        std::vector<u8> out;
        auto put = [&out](const void* p, size_t n) {
            if (!n) return;
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, p, n);
        };
        const i32 count = static_cast<i32>(tiles.size());
        put(&magic, 4);
        put(&version, 4);
        put(&count, 4);
        put(&params, sizeof(params));
        put(&layerCount, 4);
        put(masks, sizeof(masks));
        for (const auto& layers : tiles) {
            for (const STableTile& t : layers) {
                const u32 pairCount = static_cast<u32>(t.pairIndex.size() / 2), pointCount = static_cast<u32>(t.points.size());
                put(&t.tx, 4);
                put(&t.ty, 4);
                put(&t.reserved, 4);
                put(&pairCount, 4);
                put(&pointCount, 4);
                put(t.pairIndex.data(), t.pairIndex.size() * 2);
                put(t.points.data(), t.points.size() * 12);
                for (i32 n = 0; n < STILE_PATH_NEIGHBOURS; ++n) {
                    const u32 c[2] = {static_cast<u32>(t.pairs[n].size()), static_cast<u32>(t.crossings[n].size())};
                    put(c, 8);
                }
                for (i32 n = 0; n < STILE_PATH_NEIGHBOURS; ++n) {
                    put(t.pairs[n].data(), t.pairs[n].size() * sizeof(STToTPair));
                    put(t.crossings[n].data(), t.crossings[n].size() * sizeof(STilePath));
                }
            }
        }
        return out;
    }
};

}  // namespace navfix
