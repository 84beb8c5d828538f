/*
 * Rewrites the walkable and ledge flags of a heightfield's spans in place, so each pass works on
 * what the earlier ones left. Columns are read as hf.spans[x + z * width], each a list of spans
 * going upward in which the next span's smin is the ceiling over the current one. The low-obstacle
 * pass borrows the ledge flag as a marker and clears it everywhere, so it has to run before
 * SNBFilterLedgeSpans or the real ledge marks are lost.
 */
#include "navbuild/navbuildfilter.h"

#include "navbuild/navbuildtimes.h"

namespace {

constexpr int kTopless = 0xffff;

// The ceiling over a span. The topmost span of a column has none and gets 0xffff.
inline int Top(const SNBSpan* s) { return s->next ? static_cast<int>(s->next->smin) : kTopless; }
inline int Mini(int a, int b) { return a < b ? a : b; }
inline int Maxi(int a, int b) { return a > b ? a : b; }
inline int Absi(int a) { return a < 0 ? -a : a; }

}  // namespace

bool SNBPointInPoly2D(const float* verts, int nverts, float px, float pz) {
    bool inside = false;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++) {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // The z test is half open: a vertex exactly at pz counts as not above, so an outline
        // passing through pz at a corner flips the result once, not twice. It also keeps level
        // edges out, so the division never meets vj[2] == vi[2].
        if ((vi[2] > pz) != (vj[2] > pz) && px < vi[0] + (vj[0] - vi[0]) * (pz - vi[2]) / (vj[2] - vi[2]))
            inside = !inside;
    }
    return inside;
}

void SNBFilterLowHangingWalkableObstacles(int walkableClimb, SNBHeightfield& hf) {
    const int n = hf.width * hf.height;
    for (int i = 0; i < n; ++i) {
        SNBSpan* below = nullptr;
        for (SNBSpan* s = hf.spans[i]; s; below = s, s = s->next) {
            // The raised span gets the ledge flag alone, so the span above it still finds a
            // non-walkable one below and cannot be raised from it.
            if (below && (below->flags & SNB_SPAN_WALKABLE) && !(s->flags & SNB_SPAN_WALKABLE) &&
                Absi(static_cast<int>(s->smax) - static_cast<int>(below->smax)) <= walkableClimb)
                s->flags = SNB_SPAN_LEDGE;
        }
        for (SNBSpan* s = hf.spans[i]; s; s = s->next) {
            if (s->flags & SNB_SPAN_LEDGE) s->flags = s->flags | SNB_SPAN_WALKABLE;
            s->flags = s->flags & ~SNB_SPAN_LEDGE;
        }
    }
}

void SNBFilterLedgeSpans(int walkableHeight, int walkableClimb, SNBHeightfield& hf) {
    const long long start = SNBGetPerformanceTimer();
    const int w = hf.width;
    const int h = hf.height;
    for (int z = 0; z < h; ++z) {
        for (int x = 0; x < w; ++x) {
            for (SNBSpan* s = hf.spans[x + z * w]; s; s = s->next) {
                if (!(s->flags & SNB_SPAN_WALKABLE)) continue;
                const int bot = s->smax;
                const int top = Top(s);
                int minh = kTopless;
                int asmin = bot, asmax = bot;
                for (int dir = 0; dir < 4; ++dir) {
                    const int nx = x + SNBGetDirOffsetX(dir);
                    const int nz = z + SNBGetDirOffsetY(dir);
                    if (nx < 0 || nz < 0 || nx >= w || nz >= h) {
                        // The tile's border counts as a deep drop: with climb 3 and bot 5 minh
                        // becomes -8, below -3, and the span is flagged.
                        minh = Mini(minh, -walkableClimb - bot);
                        continue;
                    }
                    const SNBSpan* ns = hf.spans[nx + nz * w];
                    // The open space under the neighbour's first span is tried too, with a floor
                    // one climb below zero. An empty column has only this space.
                    int nbot = -walkableClimb;
                    int ntop = ns ? static_cast<int>(ns->smin) : kTopless;
                    if (Mini(top, ntop) - Maxi(bot, nbot) > walkableHeight) minh = Mini(minh, nbot - bot);
                    for (; ns; ns = ns->next) {
                        nbot = ns->smax;
                        ntop = Top(ns);
                        if (Mini(top, ntop) - Maxi(bot, nbot) > walkableHeight) {
                            minh = Mini(minh, nbot - bot);
                            if (Absi(nbot - bot) <= walkableClimb) {
                                asmin = Mini(asmin, nbot);
                                asmax = Maxi(asmax, nbot);
                            }
                        }
                    }
                }
                if (minh < -walkableClimb) s->flags = s->flags | SNB_SPAN_LEDGE;
                // Each neighbour can be in reach while the ground is too steep across the span:
                // bot 10, neighbours at 8 and 12 and climb 3 give 12 - 8 = 4, a ledge.
                if (asmax - asmin > walkableClimb) s->flags = s->flags | SNB_SPAN_LEDGE;
            }
        }
    }
    SNBAddTime(&SNBBuildTimes::filterLedges, start);
}

void SNBFilterWalkableLowHeightSpans(int walkableHeight, SNBHeightfield& hf) {
    const long long start = SNBGetPerformanceTimer();
    const int n = hf.width * hf.height;
    for (int i = 0; i < n; ++i) {
        for (SNBSpan* s = hf.spans[i]; s; s = s->next) {
            if (Top(s) - static_cast<int>(s->smax) <= walkableHeight) s->flags = s->flags & ~SNB_SPAN_WALKABLE;
        }
    }
    SNBAddTime(&SNBBuildTimes::filterLowHeight, start);
}

void SNBDeleteConvexPolyArea(const float* verts, int nverts, float hmin, float hmax, SNBHeightfield& hf) {
    if (nverts < 3) return;
    float minx = verts[0], maxx = verts[0], minz = verts[2], maxz = verts[2];
    for (int i = 1; i < nverts; ++i) {
        const float* v = &verts[i * 3];
        if (v[0] < minx) minx = v[0];
        if (v[0] > maxx) maxx = v[0];
        if (v[2] < minz) minz = v[2];
        if (v[2] > maxz) maxz = v[2];
    }
    const float cs = hf.cs;
    // Leaves early when the polygon's box misses the tile. The casts cut toward zero, so a box
    // ending less than a cell before the border goes on and is settled by the column test.
    if (static_cast<int>((maxx - hf.bmin[0]) / cs) < 0 || static_cast<int>((minx - hf.bmin[0]) / cs) >= hf.width ||
        static_cast<int>((maxz - hf.bmin[2]) / cs) < 0 || static_cast<int>((minz - hf.bmin[2]) / cs) >= hf.height)
        return;
    const int ymin = static_cast<int>((hmin - hf.bmin[1]) / hf.ch);
    const int ymax = static_cast<int>((hmax - hf.bmin[1]) / hf.ch);
    for (int z = 0; z < hf.height; ++z) {
        for (int x = 0; x < hf.width; ++x) {
            const float px = hf.bmin[0] + (x + 0.5f) * cs;
            const float pz = hf.bmin[2] + (z + 0.5f) * cs;
            bool tested = false, inside = false;
            for (SNBSpan* s = hf.spans[x + z * hf.width]; s; s = s->next) {
                if (static_cast<int>(s->smin) < ymin || static_cast<int>(s->smax) > ymax) continue;
                // One polygon test serves the whole column, made only once a span within the
                // height range turns up.
                if (!tested) {
                    inside = SNBPointInPoly2D(verts, nverts, px, pz);
                    tested = true;
                }
                if (inside) s->flags = s->flags & ~SNB_SPAN_WALKABLE;
            }
        }
    }
}
