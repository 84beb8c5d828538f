// Dynamic brick flags: whether the caller's shape, set at a brick's centre, meets an obstacle shape. Both are
// reduced to the centres of the 32-unit bricks holding them; of each pair only the larger is a volume.
#include <cstring>

#include "nav/navdcollision.h"
#include "nav/navlinecheck.h"
#include "nav/navtilemath.h"

namespace {

inline i32 ShapeSize(const SNavBaseShape& s) {
    switch (s.type) {
    case SSHAPE_DCOLLISION: {
        const SDCollision* m = SNMNavMesh::GetDCollision(static_cast<u32>(s.a));
        if (!m) return 0;
        const i64 ext = static_cast<i64>(m->boundMax[0]) + m->boundMax[1] + m->boundMax[2] - m->boundMin[0] -
                        m->boundMin[1] - m->boundMin[2];
        // A sixth of the summed extents is the mean half extent, which is then weighted by ten.
        // Extents 100, 60 and 40 give 200 / 6 = 33, so 330; the division truncates before the
        // multiplication.
        return static_cast<i32>(ext / 6 * 10);
    }
    case SSHAPE_SPHERE: return s.a;
    case SSHAPE_BOX: return static_cast<i32>((static_cast<i64>(s.a) + s.b + s.c) / 3);
    case SSHAPE_CYLINDER:
    case SSHAPE_CAPSULE: return s.b;
    default: return 0;
    }
}

inline i64 Sq(i64 v) { return v * v; }

// Flag bits of the point (a shape's centre) inside the volume shape; 0 outside.
u32 VolumeHit(const SNavBaseShape& vol, const SLogicVectorBase& vp, const SNavBaseShape& pt,
              const SLogicVectorBase& pp) {
    if (vol.type == SSHAPE_DCOLLISION) {
        const SDCollision* m = SNMNavMesh::GetDCollision(static_cast<u32>(vol.a));
        if (!m) return 0;
        const SLogicVectorBase v(pp.x - vp.x, pp.y - vp.y, pp.z - vp.z);
        SLogicVectorBase w;
        // Turns the offset back by the shape's angle plus a fixed 16384 to reach the model's
        // frame. There the second coordinate is height, so GetFlag gets z in second place and y,
        // negated, in third.
        G_NavIntMath.RotVectorByZAxis(v, -(16384 + vol.angle), w);
        return m->GetFlag(w.x, w.z, -w.y);
    }
    // Only models and capsules act as volumes. When the larger shape of a pair is a sphere, box or
    // cylinder, the pair gives 0.
    if (vol.type != SSHAPE_CAPSULE) return 0;
    const i64 base = vp.z, h = vol.a, r2 = Sq(vol.b);
    // Squares taken in 64 bits: far-apart shapes never wrap into a hit.
    const i64 dxy2 = Sq(static_cast<i64>(pp.x) - vp.x) + Sq(static_cast<i64>(pp.y) - vp.y);
    if (pt.type != SSHAPE_CAPSULE) {
        const i64 z = pp.z;
        if (z >= base && z <= base + h) return dxy2 <= r2 ? 1 : 0;
        // Beyond the ends of the axis the capsule is a ball around either end. With base 0, h 100
        // and radius 50, a point 30 off the axis at z 130 hits (900 + 900 <= 2500), while one at z
        // 145 misses (900 + 2025).
        return dxy2 + Sq(z - base - h) <= r2 || dxy2 + Sq(base - z) <= r2 ? 1 : 0;
    }
    const i64 zs = pp.z, hs = pt.a, r = vol.b;
    if (zs > base + h + r && zs + hs < base - r) return 0;
    if (dxy2 > r2) return 0;
    // Both are upright here and pt counts as a bare segment from zs to zs + hs, its own radius
    // unused. Overlapping heights hit at once, as the sideways distance has already passed;
    // otherwise the gap between the nearest ends is added to it.
    if (base < zs + hs) {
        if (zs < base + h) return 1;
        return dxy2 + Sq(base + h - zs) <= r2 ? 1 : 0;
    }
    return dxy2 + Sq(base - (zs + hs)) <= r2 ? 1 : 0;
}

// ownSize: ShapeSize(own), the same for every obstacle of one test.
u32 Collide(const SNavBaseShape& own, i32 ownSize, const SNavBaseShape& other, const SLogicVectorBase& P,
            const SLogicVectorBase& Q) {
    // On equal sizes the caller's own shape is the volume.
    if (ownSize < ShapeSize(other)) return VolumeHit(other, Q, own, P);
    return VolumeHit(own, P, other, Q);
}

// The centre of the 32-unit brick holding the shape, y counted back from the map's far edge D.
SLogicVectorBase ObstacleCentre(const SNavBaseShape& s, i32 D, i32 halfB) {
    SLogicVectorBase q;
    q.x = static_cast<i32>((static_cast<u32>(s.pos.x) & ~31u) + static_cast<u32>(halfB));
    q.z = static_cast<i32>((static_cast<u32>(s.pos.z) & ~31u) + static_cast<u32>(halfB));
    // With D 1000, halfB 16 and y 70, the distance 930 rounds down to 928 and the centre is 1000 -
    // 928 - 16 = 56. Rounding y itself would give another brick whenever D is not a multiple of
    // 32.
    q.y = static_cast<i32>(static_cast<u32>(D) - ((static_cast<u32>(D) - static_cast<u32>(s.pos.y)) & ~31u) -
                           static_cast<u32>(halfB));
    return q;
}

// With an obstacle table, the shapes listed in par are exempt from the test, as is the caller's
// own.
bool Excepted(const SDCollisionPar& par, const SNavCollisionShape* s) {
    if (s == par.selfShape) return true;
    u32 n = par.listCount + par.addedCount;
    if (n > SNAV_MAX_PAR_SHAPES) n = SNAV_MAX_PAR_SHAPES;
    for (u32 i = 0; i < n; ++i) {
        if (par.shapes[i] == s) return true;
    }
    return false;
}

// 1 when the chain of the slot is searched.
inline bool SlotCounts(const SDObstacleTable& t, u16 head, u32 slot, u32 filter) {
    if (head == SDNODE_NONE) return false;
    // Slot 3 is searched whatever the filter. A chain in the other slots is taken or skipped as a
    // whole by the category of its first shape.
    if (slot == 3) return true;
    const SDNode* n = t.GetNodeAt(head);
    return n && n->shape && (n->shape->category & filter);
}

// The volume test: every obstacle entered under the shape's ground box, tested at each of its heights. Kept
// apart so that the point test keeps a small frame.
[[gnu::noinline]] u32 VolumeFlag(const SNavCollisionShape* own, i32 ownSize, const SLogicVectorBase& P, i32 D,
                                 u32 halfB, const SDCollisionPar& par, const SNavCollisionShape*& hitObject,
                                 const SDObstacleTable* table) {
    SLogicVectorBase lo, hi;
    own->GetShapeBox(P, lo, hi);
    const i64 wx = (static_cast<i64>(hi.x) - lo.x) / 32, wy = (static_cast<i64>(hi.y) - lo.y) / 32;
    // A ground box of 992 units or more in x or y is not tested; 991 / 32 = 30 still passes.
    if (wx > 30 || wy > 30 || wx < 0 || wy < 0) return 0;
    SNavCollisionShape* found[512];
    u32 nFound = 0;
    // The address of this call's array serves as the tag that keeps a shape entered in several
    // cells from being collected twice. The tags are cleared below, because a later call may have
    // its array at the same address and would skip shapes still marked.
    void* mark = found;
    for (i64 x = lo.x; x <= hi.x; x += 32) {
        for (i64 y = lo.y; y <= hi.y; y += 32) {
            unsigned short* cells[3];
            table->GetCollision(SLogicVectorBase(static_cast<i32>(x), static_cast<i32>(y), 0), cells);
            for (unsigned short* cell : cells) {
                if (!cell) continue;
                for (u32 slot = 0; slot < 4; ++slot) {
                    if (!SlotCounts(*table, cell[slot], slot, par.mask)) continue;
                    for (const SDNode* node = table->GetNodeAt(cell[slot]); node && nFound < 512; node = node->next) {
                        if (!node->shape || node->shape->scanMark == mark) continue;
                        node->shape->scanMark = mark;
                        found[nFound++] = node->shape;
                    }
                }
            }
        }
    }
    for (u32 i = 0; i < nFound; ++i) found[i]->scanMark = nullptr;
    for (u32 i = 0; i < nFound; ++i) {
        const SNavCollisionShape* o = found[i];
        if (Excepted(par, o)) continue;
        const SLogicVectorBase Q = ObstacleCentre(*o, D, static_cast<i32>(halfB));
        i64 heights = 1;
        // A height of 100 gives 3 tests, at P.z, P.z + 32 and P.z + 64.
        if (own->type == SSHAPE_CYLINDER || own->type == SSHAPE_CAPSULE) heights = own->a / 32;
        if (own->type == SSHAPE_BOX) heights = G_NavIntMath.Sqrt(Sq(own->a) + Sq(own->b) + Sq(own->c)) / 16;
        for (i64 k = 0; k < heights; ++k) {
            SLogicVectorBase at = P;
            at.z = static_cast<i32>(P.z + 32 * k);
            if (const u32 f = Collide(*own, ownSize, *o, at, Q)) {
                hitObject = o;
                return f;
            }
        }
    }
    return 0;
}

}  // namespace

// Returns the flag of the first obstacle hit and names it in hitObject; without a hit these are 0
// and null. The brick index by runs along height and so becomes P.z, while bz becomes P.y, counted
// back from the far edge: with 32-unit bricks and D 1000, bz 3 gives 1000 - 96 - 16 = 888.
u32 SNMNavMesh::GetDynamicBrickFlag(u32 bx, u32 by, u32 bz, SDCollisionPar& par,
                                    const SNavCollisionShape*& hitObject, SDObstacleTable* table) const {
    hitObject = nullptr;
    const SNavCollisionShape* own = par.selfShape;
    if (!own) return 0;
    const i32 ownSize = ShapeSize(*own);
    const u32 s = static_cast<u32>(m_cubes.brickShift);
    const u32 halfB = static_cast<u32>(m_cubes.brickSize / 2);
    const i32 D = static_cast<i32>(static_cast<u32>(m_params.mapMax[2]) - static_cast<u32>(m_params.mapMin[2]));
    SLogicVectorBase P;
    P.x = static_cast<i32>((bx << s) + halfB);
    P.y = static_cast<i32>(static_cast<u32>(D) - (bz << s) - halfB);
    P.z = static_cast<i32>((by << s) + halfB);

    // Without a table the listed shapes are themselves the obstacles, the reverse of their part in
    // Excepted. Entries counted by addedCount are not tested here.
    if (!table) {
        const u32 n = par.listCount < SNAV_MAX_PAR_SHAPES ? par.listCount : SNAV_MAX_PAR_SHAPES;
        for (u32 i = 0; i < n; ++i) {
            const SNavCollisionShape* o = par.shapes[i];
            if (!o) continue;
            if (const u32 f = Collide(*own, ownSize, *o, P, ObstacleCentre(*o, D, static_cast<i32>(halfB)))) {
                hitObject = o;
                return f;
            }
        }
        return 0;
    }

    if (own->volumeTest) return VolumeFlag(own, ownSize, P, D, halfB, par, hitObject, table);
    unsigned short* cells[3];
    table->GetCollision(P, cells);
    // The three entries' slots are read before any is looked at, so that their cache misses overlap; most
    // probes find every slot empty and stop here.
    u16 heads[3][4];
    u64 all = ~u64{0};
    for (u32 c = 0; c < 3; ++c) {
        // A missing entry is filled to read as four empty slots. Both this and the early return
        // below need SDNODE_NONE to be 0xFFFF.
        if (cells[c]) std::memcpy(heads[c], cells[c], sizeof(heads[c]));
        else std::memset(heads[c], 0xFF, sizeof(heads[c]));
        u64 w;
        std::memcpy(&w, heads[c], sizeof(w));
        // One slot in use in any entry clears at least one bit, so all stays full only when the
        // twelve slots are empty.
        all &= w;
    }
    if (all == ~u64{0}) return 0;
    for (const u16* cell : heads) {
        for (u32 slot = 0; slot < 4; ++slot) {
            if (!SlotCounts(*table, cell[slot], slot, par.mask)) continue;
            for (const SDNode* node = table->GetNodeAt(cell[slot]); node; node = node->next) {
                const SNavCollisionShape* o = node->shape;
                if (!o || Excepted(par, o)) continue;
                if (const u32 f = Collide(*own, ownSize, *o, P, ObstacleCentre(*o, D, static_cast<i32>(halfB)))) {
                    hitObject = o;
                    return f;
                }
            }
        }
    }
    return 0;
}
