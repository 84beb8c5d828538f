/*
 * Writes the navigation mesh and the editor's records to disk as one whole file, as a set split by
 * grid cells, or as a path-table file, and loads them back through the mesh. The small Put helpers
 * append one section each to an SNavFileOut, while the save methods fix the order of the sections.
 * CellsOf is the single source of the cell grid, so the index, the cell files and the list of
 * paths agree on which cells exist. A save creates its output, writes it, calls Finish and then
 * Commit; an early return leaves Commit uncalled.
 */
#include "navbuild/navsample.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <tuple>
#include <vector>

#include "nav/navcube.h"
#include "nav/navigation_imp.h"
#include "nav/navmeshfile.h"
#include "nav/navpathtable.h"
#include "nav/navtilemath.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/naveditor.h"
#include "navbuild/navfileout.h"
#include "navbuild/navinputgeom.h"

namespace {

// Cell numbers run from 0, so a count of 100 still fits (0 to 99), while the number 100 itself
// would make ECodeTileName answer "Error".
constexpr u32 kMaxCellsPerAxis = 100;  // the two-digit cell codes

// The 84-byte head of every navigation file.
void PutHeader(SNavFileOut& out, const SNMNavMesh& m, i32 tileCount) {
    out.U32(SNM_FILE_MAGIC);
    out.I32(SNM_FILE_VERSION);
    out.I32(tileCount);
    // The parameters go out as raw memory, so a change to the struct's layout changes the file
    // format.
    out.Put(m.GetParams(), sizeof(SNMNavMeshParams));
}

// The count in the file and the tiles written must both use this test, because PutTiles leaves no
// mark for the end of its list.
bool TileHasData(const SNMMeshTile* t) { return t->header && t->dataSize > 0; }

i32 TilesWithData(const SNMNavMesh& m) {
    i32 n = 0;
    for (i32 i = 0; i < m.GetMaxTiles(); ++i) n += TileHasData(m.GetTile(i));
    return n;
}

// Empty slots leave no gap in the output, so a tile is identified by the reference before its
// bytes and not by its position.
void PutTiles(SNavFileOut& out, const SNMNavMesh& m) {
    for (i32 i = 0; i < m.GetMaxTiles(); ++i) {
        const SNMMeshTile* t = m.GetTile(i);
        if (!TileHasData(t)) continue;
        out.U32(m.GetTileRef(t));
        out.I32(t->dataSize);
        out.Put(t->data, static_cast<u64>(t->dataSize));
    }
}

// Accepts null, unlike TileHasData, so the result of GetCube can be passed straight in.
bool CubeHasData(const SNMNavMeshCube* c) { return c && c->brickData && c->brickDataSize > 0; }

// The 40-byte head of a cube entry, then its brick form and triangle references.
void PutCube(SNavFileOut& out, const SNMNavMeshCube& c) {
    // Sixteen 16-bit values make 32 bytes, and the two 32-bit values after them complete the 40.
    // The two sizes in the head tell how the bytes behind it divide.
    const u16 head[16] = {c.x, c.y, c.z, c.brickDataSize, c.triListSize, c.layerCount,
                          c.octOffsets[0], c.octOffsets[1], c.octOffsets[2], c.octOffsets[3], c.octOffsets[4],
                          c.octOffsets[5], c.octOffsets[6], c.octOffsets[7], c.octOffsets[8], c.octOffsets[9]};
    out.Put(head, sizeof(head));
    out.U32(0);
    out.U32(c.layerFlagMask);
    // Written without a null check: callers pass only cubes that met CubeHasData, directly or
    // through CellsOf.
    out.Put(c.brickData, c.brickDataSize);
    if (c.triList) out.Put(c.triList, c.triListSize);
}

// Names carry their length and no terminator. The map yields ascending ids, so equal tables give
// equal bytes.
void PutIdNames(SNavFileOut& out, const SNMNavMesh& m) {
    const std::map<u16, std::string>& names = m.GetIdNames();
    out.U32(static_cast<u32>(names.size()));
    for (const auto& [id, name] : names) {
        out.U32(id);
        out.U32(static_cast<u32>(name.size()));
        out.Put(name.data(), name.size());
    }
}

// The cell grid of a tile-file set: cells of edge f over the map box, and per non-empty cell, in i, j, k order,
// the slots of the cubes with brick data whose centres lie in it.
struct SCellGrid {
    u64 n[3] = {0, 0, 0};
    std::map<std::tuple<u32, u32, u32>, std::vector<u32>> cells;
};

// A cell size of 0 gives no cells and counts of 0, which also keeps the divisions below from
// dividing by zero.
SCellGrid CellsOf(const SNMNavMesh& m, u32 f) {
    SCellGrid g;
    if (f == 0) return g;
    i32 lo[3], hi[3];
    m.GetMapBox(lo, hi);
    for (int k = 0; k < 3; ++k) {
        // Widened first, because two 32-bit corners can lie further apart than 32 bits can hold.
        const i64 span = static_cast<i64>(hi[k]) - lo[k];
        // Rounds up so that a partial last cell counts: a span of 1000 with f = 300 gives 1299 /
        // 300 = 4 cells. An empty or inverted axis gives 0.
        g.n[k] = span > 0 ? static_cast<u64>((span + f - 1) / f) : 0;
    }
    for (i32 s = 0; s < m.GetMaxCubes(); ++s) {
        const SNMNavMeshCube* c = m.GetCube(static_cast<u32>(s));
        if (!CubeHasData(c)) continue;
        i32 centre[3];
        c->GetBoxCenter(centre, m);
        u64 at[3];
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            // The upper edge is excluded to keep the cell number below n[k]: with a span of 900
            // and f = 300, a centre on the edge would get cell 3 where only 0 to 2 exist. A cube
            // with its centre outside the box joins no cell.
            inside = centre[k] >= lo[k] && centre[k] < hi[k];
            at[k] = inside ? static_cast<u64>(static_cast<i64>(centre[k]) - lo[k]) / f : 0;
        }
        if (inside) g.cells[{static_cast<u32>(at[0]), static_cast<u32>(at[1]), static_cast<u32>(at[2])}].push_back(
            static_cast<u32>(s));
    }
    return g;
}

// The sort has to come first, since std::unique drops only equal neighbours.
void SortUnique(std::vector<u32>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// dir/name.ext split into "dir/" (with its slash), "name" and ".ext"; false without a folder part or with the
// last "." before the last "/".
bool SplitSetPath(const std::string& path, std::string& dir, std::string& name, std::string& ext) {
    const size_t slash = path.rfind('/'), dot = path.rfind('.');
    // "maps.d/town" is refused, as its last dot belongs to the folder. Only '/' counts as a
    // separator, and the outputs stay untouched on refusal.
    if (slash == std::string::npos || dot == std::string::npos || dot < slash) return false;
    dir = path.substr(0, slash + 1);
    name = path.substr(slash + 1, dot - slash - 1);
    ext = path.substr(dot);
    return true;
}

// With dir "maps/", name "town" and ext ".SNav", cell (3, 0, 12) becomes
// "maps/town/town030012.SNav".
std::string CellFileName(const std::string& dir, const std::string& name, const std::string& ext, u32 i, u32 j,
                         u32 k) {
    return dir + name + "/" + name + ECodeTileName(i, j, k) + ext;
}

}  // namespace

std::string ECodeTileName(u32 i, u32 j, u32 k) {
    // The limit also keeps the text at six digits, which fit code[8] with the terminator.
    if (i > 99 || j > 99 || k > 99) return "Error";
    char code[8];
    std::snprintf(code, sizeof code, "%02u%02u%02u", i, j, k);
    return code;
}

i32 DeCodeTileName(const char* code, u32& i, u32& j, u32& k) {
    // Decoded into locals, so the caller's i, j and k keep their values when the code is not
    // valid.
    i32 x = 0, y = 0, z = 0;
    if (!SNavDeCodeTileName(code, x, y, z)) return 0;
    i = static_cast<u32>(x);
    j = static_cast<u32>(y);
    k = static_cast<u32>(z);
    return 1;
}

i32 SNavEditorHelper::SaveAll(const char* path, std::vector<u32>& cellIds, u32 kind) {
    if (!path || !m_navMesh) return 0;
    SNavFileOut out;
    if (!out.Create(path)) return 0;
    PutAll(out, cellIds, kind);
    // PutAll returns nothing, so success is judged here; Commit is tried only after Finish
    // succeeds.
    return out.Finish() && out.Commit() ? 1 : 0;
}

// Kind 0 writes the whole mesh. Any other kind writes an index: tile and cube counts of 0, and a
// list of cell ids where the palette, vertices and triangles would stand. The other counts, the
// cell size, the names and the build parameters go out either way.
void SNavEditorHelper::PutAll(SNavFileOut& out, std::vector<u32>& cellIds, u32 kind) {
    const SNMNavMesh& m = *m_navMesh;
    PutHeader(out, m, kind == 0 ? TilesWithData(m) : 0);
    out.U32(kind);
    u32 cubes = 0;
    // Counts with the same test as the loop that writes the cubes further down, so the number in
    // the file matches the entries.
    for (i32 s = 0; s < m.GetMaxCubes(); ++s) cubes += CubeHasData(m.GetCube(static_cast<u32>(s)));
    if (kind == 0) PutTiles(out, m);
    out.U32(kind == 0 ? cubes : 0);
    out.U32(m.GetAccurateVertCount());
    out.U32(m.GetAccurateTriCount());
    out.U32(m.GetPaletteCount());
    out.U32(m.TileFiles().cellSize);
    if (kind == 0) {
        // The products are taken in 64 bits, so a large count cannot wrap. A vertex is three
        // floats and a triangle three indices, 12 bytes each.
        out.Put(m.GetPalette(), 8 * u64{m.GetPaletteCount()});
        out.Put(m.GetAccurateVerts(), 12 * u64{m.GetAccurateVertCount()});
        out.Put(m.GetAccurateTris(), 12 * u64{m.GetAccurateTriCount()});
        out.Put(m.GetAccurateTriFlags(), 4 * u64{m.GetAccurateTriCount()});
    } else {
        const SCellGrid g = CellsOf(m, m.TileFiles().cellSize);
        // The ids are appended to whatever the caller's vector holds; only those from here on go
        // into the file.
        const size_t first = cellIds.size();
        for (const auto& [at, slots] : g.cells) {
            // The map is walked in i, j, k order, so a caller starting with an empty vector finds
            // the first cell's id at index 0. Cell (3, 0, 12) has the id 3 + 12 * 1048576 =
            // 12582915.
            cellIds.push_back(SNavCellId(std::get<0>(at), std::get<1>(at), std::get<2>(at)));
        }
        out.U32(static_cast<u32>(cellIds.size() - first));
        out.Put(cellIds.data() + first, 4 * u64{cellIds.size() - first});
    }
    PutIdNames(out, m);
    if (kind == 0) {
        for (i32 s = 0; s < m.GetMaxCubes(); ++s) {
            const SNMNavMeshCube* c = m.GetCube(static_cast<u32>(s));
            if (CubeHasData(c)) PutCube(out, *c);
        }
    }
    out.Put(&m_par, sizeof(m_par));
    u8* block = nullptr;
    u32 size = 0;
    // The block comes as an array this method must free. Without one, the file ends after the
    // parameters, with no size field.
    if (CreatLinkAndVolumeDate(block, size)) {
        out.U32(size);
        out.Put(block, size);
        delete[] block;
    }
}

i32 SNavEditorHelper::SaveToTileFile(const char* path) {
    std::string dir, name, ext;
    if (!path || !SplitSetPath(path, dir, name, ext)) {
        SNBLogCurrent(SNB_LOG_ERROR, "save tiles: '%s' needs a folder and a name with an extension", path ? path : "");
        return 0;
    }
    if (!m_navMesh) return 0;
    const SNMNavMesh& m = *m_navMesh;
    const SCellGrid g = CellsOf(m, m.TileFiles().cellSize);
    // Checked before a file is opened. With cells of 300, a span of 30000 gives 100 cells and
    // passes, while 30100 gives 101 and is refused.
    if (g.n[0] > kMaxCellsPerAxis || g.n[1] > kMaxCellsPerAxis || g.n[2] > kMaxCellsPerAxis) {
        SNBLogCurrent(SNB_LOG_ERROR, "save tiles: a grid of %llu x %llu x %llu cells passes the %u cells a name holds",
                      static_cast<unsigned long long>(g.n[0]), static_cast<unsigned long long>(g.n[1]),
                      static_cast<unsigned long long>(g.n[2]), kMaxCellsPerAxis);
        return 0;
    }
    // Every file of the set is written beside its target first; only when all went through do they replace the
    // old set, the index last, so a failed save leaves the old set whole.
    std::vector<u32> ids;
    SNavFileOut index;
    if (!index.Create(path)) return 0;
    // Fills ids as well as the index, so it must run before the cell files, which compare against
    // ids[0].
    PutAll(index, ids, 1);
    if (!index.Finish()) return 0;
    // This return also guarantees that ids[0] exists below.
    if (ids.empty()) return index.Commit() ? 1 : 0;

    // Holds each finished output until the commit loop; any return before that destroys them
    // uncommitted.
    std::vector<std::unique_ptr<SNavFileOut>> files;
    const std::string meshPath = dir + name + "/" + name + "navmsh" + ext;
    {
        files.push_back(std::make_unique<SNavFileOut>());
        SNavFileOut& out = *files.back();
        if (!out.Create(meshPath.c_str())) return 0;
        // The header says 0 tiles here, and the real count follows it as a field of its own.
        PutHeader(out, m, 0);
        out.I32(TilesWithData(m));
        PutTiles(out, m);
        if (!out.Finish()) return 0;
    }

    const float* verts = m.GetAccurateVerts();
    const u32* tris = m.GetAccurateTris();
    const u32* values = m.GetAccurateTriFlags();
    for (const auto& [at, slots] : g.cells) {
        const auto [i, j, k] = at;
        std::vector<u32> triSet, vertSet;
        for (u32 s : slots) {
            const SNMNavMeshCube& c = *m.GetCube(s);
            // The smaller count bounds the loop, so GetTriangleRef is not asked past
            // GetTriangleRefCount; a cube without a list contributes nothing.
            const u32 refs = c.triList ? std::min<u32>(c.octOffsets[8], c.GetTriangleRefCount()) : 0;
            for (u32 r = 0; r < refs; ++r) {
                const u32 t = c.GetTriangleRef(r);
                // A reference past the table is dropped, because t later indexes tris and values
                // directly.
                if (t >= m.GetAccurateTriCount()) continue;
                triSet.push_back(t);
                for (int v = 0; v < 3; ++v) {
                    if (tris[t * 3 + v] < m.GetAccurateVertCount()) vertSet.push_back(tris[t * 3 + v]);
                }
            }
        }
        // Cubes of one cell can share triangles, and triangles share vertices; this writes each
        // once, in ascending order.
        SortUnique(triSet);
        SortUnique(vertSet);
        const std::string cellPath = CellFileName(dir, name, ext, i, j, k);
        files.push_back(std::make_unique<SNavFileOut>());
        SNavFileOut& out = *files.back();
        if (!out.Create(cellPath.c_str())) return 0;
        PutHeader(out, m, 0);
        out.U32(static_cast<u32>(slots.size()));
        out.U32(static_cast<u32>(triSet.size()));
        for (u32 t : triSet) {
            // Triangles and vertices keep their mesh-wide numbers: t leads the record and v
            // precedes each position. Cell files can thus repeat an entry without renumbering it.
            const u32 rec[5] = {t, tris[t * 3], tris[t * 3 + 1], tris[t * 3 + 2], values ? values[t] : 0};
            out.Put(rec, sizeof(rec));
        }
        out.U32(static_cast<u32>(vertSet.size()));
        for (u32 v : vertSet) {
            out.U32(v);
            out.Put(&verts[v * 3], 12);
        }
        // The index holds only the palette's count. The entries go into the first cell's file, and
        // the other cells write a count of 0.
        if (SNavCellId(i, j, k) == ids[0]) {
            out.U32(m.GetPaletteCount());
            out.Put(m.GetPalette(), 8 * u64{m.GetPaletteCount()});
        } else {
            out.U32(0);
        }
        for (u32 s : slots) PutCube(out, *m.GetCube(s));
        if (!out.Finish()) return 0;
    }
    for (const std::unique_ptr<SNavFileOut>& f : files) {
        if (!f->Commit()) return 0;
    }
    return index.Commit() ? 1 : 0;
}

// Appends the paths in the order index, polygon file, cells. A path that cannot be split adds
// nothing, and without a mesh the cells are left out.
void SNavEditorHelper::GetTilePathes(std::string& path, std::vector<std::string>& out) {
    std::string dir, name, ext;
    if (!SplitSetPath(path, dir, name, ext)) return;
    out.push_back(path);
    out.push_back(dir + name + "/" + name + "navmsh" + ext);
    if (!m_navMesh) return;
    const SCellGrid g = CellsOf(*m_navMesh, m_navMesh->TileFiles().cellSize);
    for (const auto& [at, slots] : g.cells) {
        out.push_back(CellFileName(dir, name, ext, std::get<0>(at), std::get<1>(at), std::get<2>(at)));
    }
}

i32 SNavEditorHelper::LoadAll(const char* path) {
    // The old mesh goes before the new one is read, so a failed load does not bring it back; the
    // caller is left with an empty mesh.
    if (m_navMesh) m_navMesh->Release();
    m_navMesh = new (std::nothrow) SNMNavMesh();
    if (!m_navMesh) return 0;
    if (m_navMesh->Load(path, this)) return 1;
    // What a failed load added is not kept.
    m_navMesh->Release();
    m_navMesh = new (std::nothrow) SNMNavMesh();
    return 0;
}

i32 SNavEditorHelper::LoadTileTileNav(const char* path) {
    if (!m_navMesh) return 0;
    char prefix[256], base[256], suffix[256];
    if (!SExtratNavName(path, prefix, base, suffix)) return 0;
    u32 i, j, k;
    // The end of the file name selects the loader: "navmsh" means polygons, six digits such as
    // "030012" a cell, and anything else goes to the general load. All of them load into the
    // existing mesh.
    if (std::strcmp(suffix, "navmsh") == 0) return m_navMesh->LoadNavMesh(path, nullptr, 0);
    if (DeCodeTileName(suffix, i, j, k)) return m_navMesh->LoadCube(path, nullptr, 0);
    return m_navMesh->Load(path, nullptr);
}

i32 SNavEditorHelper::LoadLinkAndVolumeDate(const u8* data, u32 length, u32 version) {
    if (!m_geom) m_geom = new (std::nothrow) SInputGeom();
    if (!m_geom) return 0;
    return m_geom->LoadConAndMeshDate(data, length, version);
}

// On success the caller owns the array and frees it with delete[], as PutAll does.
i32 SNavEditorHelper::CreatLinkAndVolumeDate(u8*& data, u32& size) {
    if (!m_geom) return 0;
    return m_geom->GetConAndMeshDate(data, size);
}

u32 SNavEditorHelper::GetTileFileSize() const { return m_navMesh ? m_navMesh->TileFiles().cellSize : 0; }

void SNavEditorHelper::SetTileFileSize(u32 size) {
    // The size decides the cell grid, so changing it changes which files the next tile save writes
    // and GetTilePathes lists.
    if (m_navMesh) m_navMesh->TileFiles().cellSize = size;
}

i32 SNavEditorHelper::BuildFindPathTable() {
    if (!m_geom || !m_geom->m_mesh || !m_navMesh) return 0;
    m_navMesh->ClearPathLayers();
    // Points are grouped by type, because each type is built with one call that needs all its
    // points together.
    std::map<u32, std::vector<i32>> groups;
    for (const SFindPathPoint& p : m_geom->m_findPathPoints) {
        i32 at[3];
        VcopyFtoI(at, p.p);
        std::vector<i32>& g = groups[p.type];
        g.insert(g.end(), at, at + 3);
    }
    for (const auto& [type, points] : groups) {
        u32 cut = 0;
        // The coordinates lie flat, three to a point, so 12 numbers are passed as 4 points.
        m_navMesh->BuildPathTable(points.data(), static_cast<u32>(points.size() / 3), type, &cut);
        if (cut) {
            SNBLogCurrent(SNB_LOG_WARNING, "path tables of type %u: %u tiles hold more paths than 65535 points or "
                          "crossings address; the rest of their paths were left out", type, cut);
        }
    }
    return 1;
}

i32 SNavEditorHelper::SaveFindPathTable(const char* path) {
    if (!m_navMesh || !m_geom || !path) return 0;
    const SNMNavMesh& m = *m_navMesh;
    SNavFileOut out;
    if (!out.Create(path)) return 0;
    PutHeader(out, m, TilesWithData(m));
    // Layers count only up to the first mask below 2: masks 5, 2, 0, 7 give 2 layers. The full row
    // of masks is still written after the count.
    u32 layers = 0;
    while (layers < static_cast<u32>(SNM_MAX_PATH_LAYERS) && m.GetLayerMask(static_cast<i32>(layers)) >= 2) ++layers;
    out.U32(layers);
    for (i32 l = 0; l < SNM_MAX_PATH_LAYERS; ++l) out.U32(m.GetLayerMask(l));
    // Every counted layer is tested at slot 0 before the loop below dereferences its tables.
    // Failing here leaves the output uncommitted.
    for (u32 l = 0; l < layers; ++l) {
        if (!m.GetPathTable(static_cast<i32>(l), 0)) {
            SNBLogCurrent(SNB_LOG_ERROR, "save path tables: layer %u of type %u has no tables", l,
                          m.GetLayerMask(static_cast<i32>(l)));
            return 0;
        }
    }
    for (i32 s = 0; s < m.GetMaxTiles(); ++s) {
        const SNMMeshTile* tile = m.GetTile(s);
        if (!TileHasData(tile)) continue;
        for (u32 l = 0; l < layers; ++l) {
            const STilePathTable& t = *m.GetPathTable(static_cast<i32>(l), s);
            out.I32(tile->header->x);
            out.I32(tile->header->y);
            out.U32(t.reserved);
            out.U32(t.pairIndexCount);
            out.U32(t.pointCount);
            out.Put(t.pairIndex, 4 * u64{t.pairIndexCount});
            out.Put(t.points, 12 * u64{t.pointCount});
            // The counts of all neighbours precede their arrays, so the sizes are known before the
            // first array begins.
            for (const STileNeighbourPath& n : t.neighbours) {
                out.U32(n.pairCount);
                out.U32(n.crossingCount);
            }
            for (const STileNeighbourPath& n : t.neighbours) {
                out.Put(n.pairs, sizeof(STToTPair) * u64{n.pairCount});
                out.Put(n.crossings, sizeof(STilePath) * u64{n.crossingCount});
            }
        }
    }
    return out.Finish() && out.Commit() ? 1 : 0;
}

i32 SNavEditorHelper::LoadNavPathTable(const char* path) { return m_navMesh ? m_navMesh->LoadFindPath(path) : 0; }
