/*
 * Turns the triangles of a tile into columns of solid spans, then packs the open space above those
 * spans into a compact field with links between neighbouring floors. Data runs in one direction:
 * SNBCreateHeightfield sets the grid, SNBMarkWalkableTriangles fills per-triangle flags, the
 * rasterize calls feed RasterizeTri and so SNBAddSpan, and SNBBuildCompactHeightfield reads the
 * finished columns. Spans live in pools owned by the heightfield and are recycled through its free
 * list, so they last until SNBFreeHeightfield. The functions near the end do not touch the
 * heightfield; they hand index meshes to the cube and brick walks.
 */
#include "navbuild/navraycast.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "nav/navtilemath.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildtimes.h"

namespace {

inline float Minf(float a, float b) { return a < b ? a : b; }
inline float Maxf(float a, float b) { return a > b ? a : b; }
inline int Clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Takes a span off the free list, first adding a pool when fewer than two are left.
SNBSpan* AllocSpan(SNBHeightfield& hf) {
    if (!hf.freelist || !hf.freelist->next) {
        SNBSpanPool* pool = new (std::nothrow) SNBSpanPool;
        if (!pool) return nullptr;
        pool->next = hf.pools;
        hf.pools = pool;
        SNBSpan* head = hf.freelist;
        // Linking from the last item to the first makes items[0] the new head, so spans are handed
        // out in ascending address order. A span still on the old list ends up behind the new ones
        // and is not lost.
        for (int i = SNB_SPANS_PER_POOL - 1; i >= 0; --i) {
            pool->items[i].next = head;
            head = &pool->items[i];
        }
        hf.freelist = head;
    }
    SNBSpan* s = hf.freelist;
    hf.freelist = s->next;
    return s;
}

// The span goes to the front of the list and is the next one AllocSpan returns. Its memory stays
// with the pool; deleting it singly would be wrong because it is an element of the pool's array.
void FreeSpan(SNBHeightfield& hf, SNBSpan* s) {
    s->next = hf.freelist;
    hf.freelist = s;
}

// floor (or ceil when up) of a height in cells, clamped to 0..0x7fff; the heights handed in are not negative,
// where floor is truncation.
inline u16 HeightCell(float v, bool up) {
    // Written as a negated comparison so that NaN also gives 0. Both limits are tested before the
    // cast, since converting an out-of-range float to int is undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 32767.0f) return 0x7fff;
    const int i = static_cast<int>(v);
    // With v = 3.2 the result is 3, or 4 when up is set; an exact 3.0 gives 3 either way.
    return static_cast<u16>(up && static_cast<float>(i) < v ? i + 1 : i);
}

void RasterizeTri(const float* v0, const float* v1, const float* v2, u8 flags, SNBHeightfield& hf, int flagMergeThr) {
    const float* bmin = hf.bmin;
    const float* bmax = hf.bmax;
    const float cs = hf.cs;
    const float ics = 1.0f / hf.cs;
    const float ich = 1.0f / hf.ch;
    const float by = bmax[1] - bmin[1];
    float tmin[3], tmax[3];
    for (int i = 0; i < 3; ++i) {
        tmin[i] = Minf(v0[i], Minf(v1[i], v2[i]));
        tmax[i] = Maxf(v0[i], Maxf(v1[i], v2[i]));
    }
    // The test is inclusive: a triangle that only touches a face of the box still goes on to the
    // cell walk.
    for (int i = 0; i < 3; ++i) {
        if (tmin[i] > bmax[i] || tmax[i] < bmin[i]) return;
    }
    // The walk gets the last valid column and row, not the counts, and calls back with the height
    // range of the triangle in a cell. The bottom is rounded down and the top up so the span
    // covers the whole piece: with ch 0.5, a range of 1.2 to 1.7 is 2.4 to 3.4 cells and becomes
    // the span 2..4.
    SNavCellWalk(v0, v1, v2, bmin, cs, ics, hf.width - 1, hf.height - 1, by, [&](int x, int z, float smin, float smax) {
        SNBAddSpan(hf, x, z, HeightCell(smin * ich, false), HeightCell(smax * ich, true), flags, flagMergeThr);
    });
}

}  // namespace

void SNBFreeHeightfield(SNBHeightfield& hf) {
    delete[] hf.spans;
    hf.spans = nullptr;
    // The column heads and the free list point into these pools, so deleting the pools ends the
    // life of the spans without walking a column. The next pointer must be read before its pool is
    // deleted.
    while (hf.pools) {
        SNBSpanPool* next = hf.pools->next;
        delete hf.pools;
        hf.pools = next;
    }
    hf.freelist = nullptr;
    hf.width = hf.height = 0;
}

void SNBIntArray::Resize(int n) {
    if (n > m_cap) {
        // Doubling starts from the present capacity, so an empty array asked for 20 goes 8, 16,
        // 32, while one constructed with 5 goes 10, 20. Shrinking keeps the buffer, and elements
        // gained by growing are not initialised.
        int cap = m_cap ? m_cap : 8;
        while (cap < n) cap *= 2;
        int* data = new int[cap];
        if (m_size > 0) std::memcpy(data, m_data, static_cast<size_t>(m_size) * sizeof(int));
        delete[] m_data;
        m_data = data;
        m_cap = cap;
    }
    m_size = n;
}

void SNBCalcBounds(const float* verts, int nv, float* bmin, float* bmax) {
    // Seeding from the first point avoids sentinel values, but it reads that point even when nv is
    // 0.
    for (int k = 0; k < 3; ++k) bmin[k] = bmax[k] = verts[k];
    for (int i = 1; i < nv; ++i) {
        const float* v = &verts[i * 3];
        for (int k = 0; k < 3; ++k) {
            bmin[k] = Minf(bmin[k], v[k]);
            bmax[k] = Maxf(bmax[k], v[k]);
        }
    }
}

// Adding 0.5 before truncation rounds to nearest: an extent of 10 with cs 0.3 is 33.3 cells and
// gives 33, so the grid can end slightly short of the box or reach past it. Here h counts cells
// along z.
void SNBCalcGridSize(const float* bmin, const float* bmax, float cs, int* w, int* h) {
    *w = static_cast<int>((bmax[0] - bmin[0]) / cs + 0.5f);
    *h = static_cast<int>((bmax[2] - bmin[2]) / cs + 0.5f);
}

// The height is divided by cs like the other two axes, so the result counts cubic cells, not the
// ch steps of a heightfield.
void SNBCalcGridSize(const float* bmin, const float* bmax, float cs, int* w, int* h, int* d) {
    *w = static_cast<int>((bmax[0] - bmin[0]) / cs + 0.5f);
    *h = static_cast<int>((bmax[1] - bmin[1]) / cs + 0.5f);
    *d = static_cast<int>((bmax[2] - bmin[2]) / cs + 0.5f);
}

// Pools and free list are left as they are, which is why the object must arrive zeroed: AllocSpan
// follows freelist on the first insertion. An existing column array is not released here.
bool SNBCreateHeightfield(SNBHeightfield& hf, int width, int height, const float* bmin, const float* bmax, float cs,
                          float ch) {
    hf.width = width;
    hf.height = height;
    std::memcpy(hf.bmin, bmin, sizeof(hf.bmin));
    std::memcpy(hf.bmax, bmax, sizeof(hf.bmax));
    hf.cs = cs;
    hf.ch = ch;
    // The sides are widened before multiplying so the product is not computed in int. An empty
    // grid still gets one cleared pointer.
    const size_t n = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    hf.spans = new (std::nothrow) SNBSpan*[n > 0 ? n : 1];
    if (!hf.spans) return false;
    std::memset(hf.spans, 0, (n > 0 ? n : 1) * sizeof(SNBSpan*));
    return true;
}

// Keeps the column sorted from bottom to top with a gap between neighbouring spans. The new span
// absorbs what it meets and is linked in once, after the loop.
void SNBAddSpan(SNBHeightfield& hf, int x, int y, unsigned short smin, unsigned short smax, unsigned short flags,
                int flagMergeThr) {
    SNBSpan* s = AllocSpan(hf);
    if (!s) {
        if (SNBLog* log = SNBGetLog()) log->Log(SNB_LOG_ERROR, "Adding a span: no memory for another span pool.");
        return;
    }
    // Only the bits that fit the fields are kept, so a height of 0x8001 would be stored as 1.
    // Heights from RasterizeTri are already clamped by HeightCell.
    s->smin = smin & 0x7fff;
    s->smax = smax & 0x7fff;
    s->flags = flags & 3;
    s->next = nullptr;

    const int idx = x + y * hf.width;
    SNBSpan* prev = nullptr;
    SNBSpan* cur = hf.spans[idx];
    while (cur) {
        // Both comparisons are strict, so spans sharing a height merge: 2..5 and 5..9 become 2..9,
        // while 2..4 and 5..9 stay apart. The column is sorted, so the first span above ends the
        // search.
        if (cur->smin > s->smax) break;
        if (cur->smax < s->smin) {
            prev = cur;
            cur = cur->next;
            continue;
        }
        if (cur->smin < s->smin) s->smin = cur->smin;
        if (cur->smax > s->smax) s->smax = cur->smax;
        // The top of s has already been raised here, so a taller cur gives a difference of 0. With
        // a threshold of 1, adding 5..20 over 4..6 gives 14 and drops the old flags, while adding
        // 5..6 into 4..20 gives 0 and combines them.
        const int d = static_cast<int>(s->smax) - static_cast<int>(cur->smax);
        if ((d < 0 ? -d : d) <= flagMergeThr) s->flags = s->flags | cur->flags;
        // The link must be saved first, because FreeSpan reuses the next field for the free list.
        // prev does not move: it remains the last span wholly below s.
        SNBSpan* next = cur->next;
        FreeSpan(hf, cur);
        if (prev)
            prev->next = next;
        else
            hf.spans[idx] = next;
        cur = next;
    }
    if (prev) {
        s->next = prev->next;
        prev->next = s;
    } else {
        s->next = hf.spans[idx];
        hf.spans[idx] = s;
    }
}

// Bits are only added, so the caller must initialise flags beforehand. The vertex count is ignored
// and indices are not checked.
void SNBMarkWalkableTriangles(float walkableSlopeAngle, const float* verts, int, const int* tris, int nt,
                              unsigned char* flags) {
    const float thr = SNavCos(walkableSlopeAngle * (3.1415927f / 180.0f));
    for (int i = 0; i < nt; ++i) {
        const float* a = &verts[tris[i * 3] * 3];
        const float* b = &verts[tris[i * 3 + 1] * 3];
        const float* c = &verts[tris[i * 3 + 2] * 3];
        const float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The normal depends on winding: corners (0,0,0), (0,0,1), (1,0,0) give (0,1,0), pointing
        // up, while swapping the last two gives (0,-1,0), which fails for limits below 90 degrees.
        const float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
        const float len = SNavSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // n[1] / len is the cosine of the slope, so a flatter triangle has a larger value. The
        // length test skips triangles without area and avoids dividing by zero.
        if (len > 0.0f && n[1] / len > thr) flags[i] |= 1;
    }
}

void SNBRasterizeTriangles(const float* verts, const unsigned char* flags, int nt, SNBHeightfield& hf,
                           int flagMergeThr) {
    const long long start = SNBGetPerformanceTimer();
    for (int i = 0; i < nt; ++i) {
        const float* t = &verts[i * 9];
        RasterizeTri(t, t + 3, t + 6, flags[i], hf, flagMergeThr);
    }
    SNBAddTime(&SNBBuildTimes::rasterizeTriangles, start);
}

void SNBRasterizeTriangles(const float* verts, int, const unsigned short* tris, const unsigned char* flags, int nt,
                           SNBHeightfield& hf, int flagMergeThr) {
    const long long start = SNBGetPerformanceTimer();
    for (int i = 0; i < nt; ++i) {
        RasterizeTri(&verts[tris[i * 3] * 3], &verts[tris[i * 3 + 1] * 3], &verts[tris[i * 3 + 2] * 3], flags[i], hf,
                     flagMergeThr);
    }
    SNBAddTime(&SNBBuildTimes::rasterizeTriangles, start);
}

void SNBRasterizeTriangles(const float* verts, int, const int* tris, const unsigned char* flags, int nt,
                           SNBHeightfield& hf, const unsigned int* vertexGroupFlags, int flagMergeThr) {
    const long long start = SNBGetPerformanceTimer();
    for (int i = 0; i < nt; ++i) {
        // Vertices are grouped in threes by index, so a triangle whose first index is 7 looks up
        // group 2. Values other than 1 are skipped here, whereas the cube and brick walks below
        // accept any nonzero flag.
        if (vertexGroupFlags[tris[i * 3] / 3] != 1) continue;
        RasterizeTri(&verts[tris[i * 3] * 3], &verts[tris[i * 3 + 1] * 3], &verts[tris[i * 3 + 2] * 3], flags[i], hf,
                     flagMergeThr);
    }
    SNBAddTime(&SNBBuildTimes::rasterizeTriangles, start);
}

void SNBRasterizeTriangle(const float* a, const float* b, const float* c, unsigned char flags, SNBHeightfield& hf,
                          int flagMergeThr) {
    const long long start = SNBGetPerformanceTimer();
    RasterizeTri(a, b, c, flags, hf, flagMergeThr);
    SNBAddTime(&SNBBuildTimes::rasterizeTriangles, start);
}

// The arrays are released with free to match the calloc and malloc in SNBBuildCompactHeightfield.
// The builder does not allocate dist, so whoever fills it must use the same allocation family.
void SNBFreeCompactHeightfield(SNBCompactHeightfield& chf) {
    std::free(chf.cells);
    std::free(chf.spans);
    std::free(chf.dist);
    std::free(chf.areas);
    chf.cells = nullptr;
    chf.spans = nullptr;
    chf.dist = nullptr;
    chf.areas = nullptr;
}

// Works in three passes: count the matching spans, pack them column by column, then link
// neighbours. Linking needs the packing complete, since it looks at columns on both sides. The
// size checks come before chf is written, so a field that is too large leaves it unchanged.
bool SNBBuildCompactHeightfield(int walkableHeight, int walkableClimb, unsigned char flags, SNBHeightfield& hf,
                                SNBCompactHeightfield& chf) {
    const long long start = SNBGetPerformanceTimer();
    SNBLog* log = SNBGetLog();
    const int w = hf.width;
    const int h = hf.height;
    const size_t cellCount = static_cast<size_t>(w) * static_cast<size_t>(h);

    long long spanCount = 0;
    int widest = 0;
    for (size_t i = 0; i < cellCount; ++i) {
        int n = 0;
        for (const SNBSpan* s = hf.spans[i]; s; s = s->next) {
            if (s->flags == flags) ++n;
        }
        spanCount += n;
        if (n > widest) widest = n;
    }
    // The cell packs a 24-bit first index and an 8-bit count.
    if (spanCount > (1 << 24)) {
        if (log) log->Log(SNB_LOG_ERROR, "Compact heightfield: %lld walkable spans, more than a tile holds (%d).", spanCount, 1 << 24);
        return false;
    }
    if (widest > 255) {
        if (log) log->Log(SNB_LOG_ERROR, "Compact heightfield: a column keeps %d walkable spans, more than %d.", widest, 255);
        return false;
    }

    chf.width = w;
    chf.height = h;
    chf.spanCount = static_cast<i32>(spanCount);
    chf.walkableHeight = walkableHeight;
    chf.walkableClimb = walkableClimb;
    chf.maxRegions = 0;
    std::memcpy(chf.bmin, hf.bmin, sizeof(chf.bmin));
    std::memcpy(chf.bmax, hf.bmax, sizeof(chf.bmax));
    // Raises the box to leave standing room over the highest floor: a walkableHeight of 10 with ch
    // 0.2 adds 2 units.
    chf.bmax[1] += walkableHeight * hf.ch;
    chf.cs = hf.cs;
    chf.ch = hf.ch;

    // Zeroed cells matter: a column without spans is skipped while packing and must read as count
    // 0 when linking.
    chf.cells = static_cast<SNBCompactCell*>(std::calloc(cellCount > 0 ? cellCount : 1, sizeof(SNBCompactCell)));
    if (!chf.cells) {
        if (log) log->Log(SNB_LOG_ERROR, "Compact heightfield: no memory for %d cells.", w * h);
        return false;
    }
    // At least one element is requested, because a zero-size allocation may return null and would
    // look like a failure.
    const size_t sc = static_cast<size_t>(spanCount > 0 ? spanCount : 1);
    chf.spans = static_cast<SNBCompactSpan*>(std::calloc(sc, sizeof(SNBCompactSpan)));
    if (!chf.spans) {
        if (log) log->Log(SNB_LOG_ERROR, "Compact heightfield: no memory for %d spans.", chf.spanCount);
        return false;
    }
    chf.areas = static_cast<u16*>(std::malloc(sc * sizeof(u16)));
    if (!chf.areas) {
        if (log) log->Log(SNB_LOG_ERROR, "Compact heightfield: no memory for the areas of %d spans.", chf.spanCount);
        return false;
    }
    for (size_t i = 0; i < sc; ++i) chf.areas[i] = SNB_WALKABLE_AREA;

    int idx = 0;
    for (int z = 0; z < h; ++z) {
        for (int x = 0; x < w; ++x) {
            const SNBSpan* s = hf.spans[x + z * w];
            if (!s) continue;
            SNBCompactCell& c = chf.cells[x + z * w];
            c.index = static_cast<u32>(idx);
            c.count = 0;
            for (; s; s = s->next) {
                if (s->flags != flags) continue;
                // The open space starts at the top of this solid and ends at the bottom of the
                // next one, whatever that one's flags are. Solids 0..4 and 10..12 give a floor at
                // 4 with height 6 and one at 12 whose height is cut to 255.
                const int bot = s->smax;
                const int top = s->next ? static_cast<int>(s->next->smin) : 0xffff;
                SNBCompactSpan& cs = chf.spans[idx++];
                cs.y = static_cast<u16>(bot);
                cs.h = static_cast<u32>(Clampi(top - bot, 0, 255));
                c.count = c.count + 1;
            }
        }
    }

    int tooHigh = 0;
    for (int z = 0; z < h; ++z) {
        for (int x = 0; x < w; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                SNBCompactSpan& s = chf.spans[i];
                for (int dir = 0; dir < 4; ++dir) {
                    // Set before the border check, so directions leaving the grid or finding no
                    // fitting floor read as unlinked; the zero from calloc would mean layer 0.
                    SNBSetCon(s, dir, SNB_NOT_CONNECTED);
                    const int nx = x + SNBGetDirOffsetX(dir);
                    const int nz = z + SNBGetDirOffsetY(dir);
                    if (nx < 0 || nz < 0 || nx >= w || nz >= h) continue;
                    const SNBCompactCell& nc = chf.cells[nx + nz * w];
                    for (int k = static_cast<int>(nc.index), nk = static_cast<int>(nc.index + nc.count); k < nk; ++k) {
                        const SNBCompactSpan& ns = chf.spans[k];
                        // The two open spaces must overlap by the agent's height, and the floors
                        // may differ by at most the climb. With limits 10 and 3, floor 4 with
                        // height 20 and floor 6 with height 30 share 6 to 24, which is 18, and
                        // differ by 2, so they link. Stored heights stop at 255, so a larger
                        // walkableHeight links nothing.
                        const int bot = s.y > ns.y ? s.y : ns.y;
                        const int top0 = s.y + static_cast<int>(s.h);
                        const int top1 = ns.y + static_cast<int>(ns.h);
                        const int top = top0 < top1 ? top0 : top1;
                        const int dy = static_cast<int>(ns.y) - static_cast<int>(s.y);
                        if (top - bot >= walkableHeight && (dy < 0 ? -dy : dy) <= walkableClimb) {
                            const int layer = k - static_cast<int>(nc.index);
                            // A link has 6 bits and 63 means none, so 62 is the highest layer that
                            // can be stored. The largest refused layer is remembered so that one
                            // message covers the whole build.
                            if (layer > SNB_MAX_LAYERS) {
                                if (layer > tooHigh) tooHigh = layer;
                                continue;
                            }
                            SNBSetCon(s, dir, layer);
                            // Floors are stored from bottom to top, so the lowest fitting one
                            // wins.
                            break;
                        }
                    }
                }
            }
        }
    }
    if (tooHigh > SNB_MAX_LAYERS && log) {
        log->Log(SNB_LOG_ERROR, "Compact heightfield: a neighbour floor at layer %d is beyond the link limit (%d); left unlinked.",
                 tooHigh, SNB_MAX_LAYERS);
    }
    SNBAddTime(&SNBBuildTimes::buildCompact, start);
    return true;
}

// ---- Whole-mesh forms of the cube and brick walks ----

namespace {

// Triangle t of an index mesh when all three of its indices name a vertex.
bool MeshTri(const float* verts, unsigned int nv, const int* tris, unsigned int t, const float*& a, const float*& b,
             const float*& c) {
    const int* i = tris + 3 * static_cast<size_t>(t);
    for (int k = 0; k < 3; ++k) {
        if (i[k] < 0 || static_cast<unsigned int>(i[k]) >= nv) return false;
    }
    a = verts + 3 * static_cast<size_t>(i[0]);
    b = verts + 3 * static_cast<size_t>(i[1]);
    c = verts + 3 * static_cast<size_t>(i[2]);
    return true;
}

}  // namespace

int SCaculeCubeNumber(const float* verts, unsigned int nv, const int* tris, unsigned int nt,
                      const unsigned int* vertexGroupFlags, const float* bmin, const float* bmax,
                      std::set<unsigned long long>& cubes, float cubeSize) {
    if (!verts || !tris || !vertexGroupFlags) return 1;
    for (unsigned int t = 0; t < nt; ++t) {
        const float *a, *b, *c;
        // The order matters: MeshTri has to accept the indices before the first one is used to
        // look up the group. The flag array needs an entry for each group up to (nv - 1) / 3.
        if (!MeshTri(verts, nv, tris, t, a, b, c) || vertexGroupFlags[tris[3 * t] / 3] == 0) continue;
        SCauleTotalCubes(a, b, c, bmin, bmax, cubeSize, cubes);
    }
    return 1;
}

int SCaculeObstructs(const float* verts, unsigned int nv, const int* tris, unsigned int nt,
                     const unsigned int* vertexGroupFlags, SNMNavMeshCube* cube, unsigned int bricksPerCube,
                     float brickSize, const float* boxMin, const float* boxMax) {
    // The negated comparison also rejects NaN, and it keeps the later 1 / brickSize from dividing
    // by zero.
    if (!verts || !tris || !vertexGroupFlags || !(brickSize > 0)) return 0;
    int passed = 0;
    for (unsigned int t = 0; t < nt; ++t) {
        const float *a, *b, *c;
        if (!MeshTri(verts, nv, tris, t, a, b, c)) continue;
        const unsigned int flag = vertexGroupFlags[tris[3 * t] / 3];
        if (flag == 0) continue;
        CaculeObstruct(a, b, c, flag, cube, bricksPerCube, 1.0f / brickSize, brickSize, boxMin, boxMax);
        // Records that a triangle was handed to the walk, not that a brick changed; one lying
        // outside the box counts too.
        passed = 1;
    }
    return passed;
}

void SCaculeObstructs(const float* verts, unsigned int nt, SNMNavMeshCube* cube, unsigned int bricksPerCube,
                      float brickSize, const float* boxMin, const float* boxMax) {
    if (!verts || !(brickSize > 0)) return;
    for (unsigned int t = 0; t < nt; ++t) {
        const float* p = verts + 9 * static_cast<size_t>(t);
        CaculeObstruct(p, p + 3, p + 6, 0, cube, bricksPerCube, 1.0f / brickSize, brickSize, boxMin, boxMax);
    }
}

int IsInsectMesh(const float*, unsigned int, const int*, unsigned int, const float*, const float*, unsigned int) {
    return 0;
}
