// Small hand-made scenes for the builder's tests: axis-aligned floors and boxes as indexed triangles, and owners
// of the heightfields built from them.
#pragma once
#include <cstring>
#include <vector>

#include "navbuild/navbuildfilter.h"
#include "navbuild/navraycast.h"

namespace navbscene {

struct SScene {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> flags;

    int Vert(float x, float y, float z) {
        verts.insert(verts.end(), {x, y, z});
        return static_cast<int>(verts.size() / 3 - 1);
    }
    void Tri(int a, int b, int c, unsigned char f) {
        tris.insert(tris.end(), {a, b, c});
        flags.push_back(f);
    }
    // A horizontal rectangle facing up.
    void Floor(float x0, float z0, float x1, float z1, float y, unsigned char f = 1) {
        const int a = Vert(x0, y, z0), b = Vert(x0, y, z1), c = Vert(x1, y, z1), d = Vert(x1, y, z0);
        Tri(a, b, c, f);
        Tri(a, c, d, f);
    }
    // A vertical wall along one axis-aligned segment.
    void Wall(float x0, float z0, float x1, float z1, float y0, float y1, unsigned char f = 0) {
        const int a = Vert(x0, y0, z0), b = Vert(x1, y0, z1), c = Vert(x1, y1, z1), d = Vert(x0, y1, z0);
        Tri(a, b, c, f);
        Tri(a, c, d, f);
    }
    // A closed box: its top carries topFlags, its sides and bottom none.
    void Box(float x0, float z0, float x1, float z1, float y0, float y1, unsigned char topFlags) {
        Floor(x0, z0, x1, z1, y1, topFlags);
        Floor(x0, z0, x1, z1, y0, 0);
        Wall(x0, z0, x1, z0, y0, y1);
        Wall(x1, z0, x1, z1, y0, y1);
        Wall(x1, z1, x0, z1, y0, y1);
        Wall(x0, z1, x0, z0, y0, y1);
    }
    int VertCount() const { return static_cast<int>(verts.size() / 3); }
    int TriCount() const { return static_cast<int>(tris.size() / 3); }
};

struct SHeightfield {
    SNBHeightfield hf;
    SHeightfield(int w, int h, const float* bmin, const float* bmax, float cs, float ch) {
        std::memset(&hf, 0, sizeof hf);
        SNBCreateHeightfield(hf, w, h, bmin, bmax, cs, ch);
    }
    ~SHeightfield() { SNBFreeHeightfield(hf); }
    SHeightfield(const SHeightfield&) = delete;
    SHeightfield& operator=(const SHeightfield&) = delete;
    const SNBSpan* Column(int x, int z) const { return hf.spans[x + z * hf.width]; }
    int SpanCount(int x, int z) const {
        int n = 0;
        for (const SNBSpan* s = Column(x, z); s; s = s->next) ++n;
        return n;
    }
    void Rasterize(const SScene& sc, int climb) {
        for (int i = 0; i < sc.TriCount(); ++i) {
            SNBRasterizeTriangle(&sc.verts[sc.tris[i * 3] * 3], &sc.verts[sc.tris[i * 3 + 1] * 3],
                                 &sc.verts[sc.tris[i * 3 + 2] * 3], sc.flags[i], hf, climb);
        }
    }
};

struct SCompact {
    SNBCompactHeightfield chf;
    SCompact() { std::memset(&chf, 0, sizeof chf); }
    ~SCompact() { SNBFreeCompactHeightfield(chf); }
    SCompact(const SCompact&) = delete;
    SCompact& operator=(const SCompact&) = delete;
    const SNBCompactCell& Cell(int x, int z) const { return chf.cells[x + z * chf.width]; }
    // The index of the compact span of column (x, z) with floor y, or -1.
    int SpanAt(int x, int z, int y) const {
        const SNBCompactCell& c = Cell(x, z);
        for (u32 i = c.index, n = c.index + c.count; i < n; ++i) {
            if (chf.spans[i].y == y) return static_cast<int>(i);
        }
        return -1;
    }
};

// The usual pipeline up to the compact field: rasterise, the three filters, compaction (flags 1).
inline bool BuildCompact(const SScene& sc, SHeightfield& h, SCompact& c, int walkableHeight, int climb) {
    h.Rasterize(sc, climb);
    SNBFilterLowHangingWalkableObstacles(climb, h.hf);
    SNBFilterLedgeSpans(walkableHeight, climb, h.hf);
    SNBFilterWalkableLowHeightSpans(walkableHeight, h.hf);
    return SNBBuildCompactHeightfield(walkableHeight, climb, 1, h.hf, c.chf);
}

}  // namespace navbscene

#include "navbuild/navbuildcontour.h"
#include "navbuild/navbuildmesh.h"
#include "navbuild/navbuildmeshdetail.h"
#include "navbuild/navbuildregion.h"

namespace navbscene {

// One tile of a scene through the whole pipeline: compact field (not eroded), regions, contours, polygon mesh
// and detail mesh.
struct STileBuild {
    SHeightfield h;
    SCompact c;
    SNBContourSet cset;
    SNBPolyMesh pmesh;
    SNBPolyMeshDetail dmesh;
    bool ok = false;
    STileBuild(const SScene& sc, const float* bmin, const float* bmax, int cells, float cs, float ch, int border,
               float sampleDist, float sampleError, int nvp = 6)
        : h(cells, cells, bmin, bmax, cs, ch) {
        std::memset(&cset, 0, sizeof cset);
        std::memset(&pmesh, 0, sizeof pmesh);
        std::memset(&dmesh, 0, sizeof dmesh);
        ok = BuildCompact(sc, h, c, 5, 2) && SNBBuildDistanceField(c.chf) && SNBBuildRegions(c.chf, border, 8, 20) &&
             SNBBuildContours(c.chf, 1.3f, 0, cset) && SNBBuildPolyMesh(cset, nvp, pmesh) &&
             SNBBuildPolyMeshDetail(pmesh, c.chf, sampleDist, sampleError, dmesh);
    }
    ~STileBuild() {
        SNBFreePolyMeshDetail(dmesh);
        SNBFreePolyMesh(pmesh);
        SNBFreeContourSet(cset);
    }
    STileBuild(const STileBuild&) = delete;
    STileBuild& operator=(const STileBuild&) = delete;
};

}  // namespace navbscene
