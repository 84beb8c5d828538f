/*
 * Measures shapes and tests points and shapes against each other. A shape's type decides what its
 * fields a to d mean, so every method here switches on it. Collision models are looked up by index
 * through an installable hook table; without it, or when the lookup fails, a model has no size and
 * is not hit. PointIntersetShape does the exact work, and ShapeIntersetShape mostly reduces shape
 * B to points that it passes to that test.
 */
#include "platform/logic_shape.h"

#include <algorithm>
#include <atomic>

namespace {

// The release store in SSetShapeNavHooks pairs with the acquire loads, so a thread that sees the
// pointer also sees the table contents written before it was installed.
std::atomic<const SShapeNavHooks*> g_hooks{nullptr};

// Supplies the tables for the SNavBaseShape methods, which have no SLogicMath of their own; the
// SLogicMath methods use their own instance for angles and units.
const SLogicMath& ShapeMath() {
    const SShapeNavHooks* h = g_hooks.load(std::memory_order_acquire);
    return h && h->math ? *h->math : g_MathUtility;
}

i32 FindModel(i32 index, SShapeDCollisionView& view) {
    const SShapeNavHooks* h = g_hooks.load(std::memory_order_acquire);
    if (!h || !h->findDCollision) return 0;
    return h->findDCollision(static_cast<u32>(index), view);
}

u32 ModelFlag(const SShapeDCollisionView& view, i32 x, i32 y, i32 z) {
    const SShapeNavHooks* h = g_hooks.load(std::memory_order_acquire);
    if (!h || !h->getFlag) return 0;
    return h->getFlag(view.model, x, y, z);
}

// Positions and sizes wrap like the 32-bit game arithmetic they come from instead of overflowing.
i32 Add(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
i32 Sub(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); }
i32 Neg(i32 a) { return static_cast<i32>(0u - static_cast<u32>(a)); }
i64 Sq(i64 v) { return v * v; }

i64 Extent(const SShapeDCollisionView& m, int axis) {
    return static_cast<i64>(m.boundMax[axis]) - m.boundMin[axis];
}

// Occupied cells that cover the whole grid: the model is as good as its box.
bool Dense(const SShapeDCollisionView& m) {
    // Widened before multiplying, so the product of the grid dimensions is not cut to 32 bits.
    return static_cast<u64>(m.cellCount) ==
           static_cast<u64>(m.dims[0]) * static_cast<u64>(m.dims[1]) * static_cast<u64>(m.dims[2]);
}

// The comparisons include equality, so boxes that only touch count as meeting.
bool BoxesMeet(const SNavBaseShape& a, const SNavBaseShape& b) {
    SLogicVectorBase amin, amax, bmin, bmax;
    a.GetShapeBox(amin, amax);
    b.GetShapeBox(bmin, bmax);
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y && amin.z <= bmax.z &&
           bmin.z <= amax.z;
}

// Angle between the ground direction (dx, dy) and a facing, 0 .. S/2.
i32 AngleDiff(const SLogicMath& m, i32 dx, i32 dy, i32 facing) {
    const i64 s = m.GetAngleSteps();
    i64 f = facing % s;
    if (f < 0) f += s;
    i64 diff = m.RotByZAxis(dx, dy) - f;
    if (diff < 0) diff = -diff;
    // Goes the shorter way round: with 65536 steps, direction 500 and facing 65000 differ by
    // 64500, which becomes 1036.
    if (diff > s / 2) diff = s - diff;
    return static_cast<i32>(diff);
}

// Radii below 20 count as 20, so that tiny shapes still catch a point.
i64 MinRadius(i32 r) { return r <= 19 ? 20 : r; }

}  // namespace

// Only the pointer is kept, so the table must stay alive and unchanged while any thread may use
// it. Null uninstalls it.
void SSetShapeNavHooks(const SShapeNavHooks* hooks) { g_hooks.store(hooks, std::memory_order_release); }

const SShapeNavHooks* SGetShapeNavHooks() { return g_hooks.load(std::memory_order_acquire); }

// The measure differs by type: a sphere gives its radius, a box gives c, which GetShapeBox applies
// both above and below pos, and a capsule gives a without its round ends.
i32 SNavBaseShape::GetShapeHeight() const {
    switch (type) {
    case SSHAPE_DCOLLISION: {
        SShapeDCollisionView m;
        return FindModel(a, m) ? static_cast<i32>(Extent(m, 1)) : 0;
    }
    case SSHAPE_SPHERE: return a;
    case SSHAPE_BOX: return c;
    case SSHAPE_CYLINDER:
    case SSHAPE_CAPSULE: return a;
    case SSHAPE_SECTOR: return c;
    default: return 0;
    }
}

i32 SNavBaseShape::GetShapeRadius() const {
    switch (type) {
    case SSHAPE_DCOLLISION: {
        SShapeDCollisionView m;
        if (!FindModel(a, m)) return 0;
        return ShapeMath().Sqrt(Sq(Extent(m, 0)) + Sq(Extent(m, 1))) / 2;
    }
    case SSHAPE_SPHERE: return a;
    case SSHAPE_BOX: return ShapeMath().Sqrt(Sq(a) + Sq(b));
    case SSHAPE_CYLINDER:
    case SSHAPE_CAPSULE:
    case SSHAPE_SECTOR: return b;
    default: return 0;
    }
}

// Reads v as half extents and fits the current type to them; type must be set first. For v = (30,
// 40, 50) a sphere gets radius 70, while a cylinder gets height 100 and radius 50, the half
// diagonal on the ground. A model takes only index, and a sector keeps its opening d.
void SNavBaseShape::SetShapeBox(const SLogicVectorBase& v, i32 index) {
    const SLogicMath& m = ShapeMath();
    switch (type) {
    case SSHAPE_DCOLLISION: a = index; break;
    case SSHAPE_SPHERE: a = m.Sqrt(Sq(v.x) + Sq(v.y) + Sq(v.z)); break;
    case SSHAPE_BOX:
        a = v.x;
        b = v.y;
        c = v.z;
        break;
    case SSHAPE_CYLINDER:
    case SSHAPE_CAPSULE:
        a = Add(v.z, v.z);
        b = m.Sqrt(Sq(v.x) + Sq(v.y));
        break;
    case SSHAPE_SECTOR:
        a = 0;
        b = m.Sqrt(Sq(v.x) + Sq(v.y));
        c = Add(v.z, v.z);
        break;
    default: break;
    }
}

void SNavBaseShape::GetShapeBox(SLogicVectorBase& min, SLogicVectorBase& max) const { GetShapeBox(pos, min, max); }

void SNavBaseShape::GetShapeBox(const SLogicVectorBase& p, SLogicVectorBase& min, SLogicVectorBase& max) const {
    // zlo and zhi are the distances below and above p; they differ for the types whose pos marks
    // the base and not the centre.
    auto around = [&](i32 rx, i32 ry, i32 zlo, i32 zhi) {
        min = SLogicVectorBase(Sub(p.x, rx), Sub(p.y, ry), Sub(p.z, zlo));
        max = SLogicVectorBase(Add(p.x, rx), Add(p.y, ry), Add(p.z, zhi));
    };
    switch (type) {
    case SSHAPE_POINT: min = max = p; break;
    case SSHAPE_DCOLLISION: {
        SShapeDCollisionView m;
        if (!FindModel(a, m)) {
            min = max = SLogicVectorBase();
            break;
        }
        // The full diagonal serves as reach in every direction, so the result does not depend on
        // the shape's angles.
        const i32 r = ShapeMath().Sqrt(Sq(Extent(m, 0)) + Sq(Extent(m, 1)) + Sq(Extent(m, 2)));
        around(r, r, r, r);
        break;
    }
    case SSHAPE_SPHERE: around(a, a, a, a); break;
    case SSHAPE_BOX: around(a, b, c, c); break;
    case SSHAPE_CYLINDER: around(b, b, b, a); break;
    // The round ends add the radius b below the base and above the top.
    case SSHAPE_CAPSULE: around(b, b, b, Add(b, a)); break;
    case SSHAPE_SECTOR: around(b, b, 0, c); break;
    default: min = max = SLogicVectorBase(); break;
    }
}

i32 SLogicMath::PointIntersetShape(const SLogicVectorBase& p, const SNavBaseShape& s) const {
    const i32 dx = Sub(p.x, s.pos.x), dy = Sub(p.y, s.pos.y), dz = Sub(p.z, s.pos.z);
    // Squared distances in 64 bits: correct at any range rather than wrapping past 46340 units.
    const i64 q = Sq(dx) + Sq(dy);
    switch (s.type) {
    case SSHAPE_DCOLLISION: {
        SShapeDCollisionView m;
        if (!FindModel(s.a, m)) return 0;
        SLogicVectorBase r;
        // Undoes the placement that cellTest in ShapeIntersetShape applies: turns back by angle
        // plus a quarter turn, then changes axes, since the model's second axis is height. World
        // height r.z becomes the model's y, and -r.y its z.
        RotVectorByZAxis(SLogicVectorBase(dx, dy, dz), Sub(Neg(static_cast<i32>(m_angleSteps / 4)), s.angle), r);
        return ModelFlag(m, r.x, r.z, Neg(r.y)) == 1 ? 1 : 0;
    }
    case SSHAPE_SPHERE: return q + Sq(dz) <= Sq(MinRadius(s.a)) ? 1 : 0;
    case SSHAPE_BOX: {
        const i64 u = m_unit;
        i64 x = dx, y = dy, z = dz;
        // The point is brought into the box's own axes by negated turns about z, then y, then x,
        // the reverse of the order in which TransDeltaLocalToWorld applies them. Changing the
        // order gives wrong results for boxes with more than one angle.
        if (s.angle != 0) {
            const i64 sn = AngleSin(Neg(s.angle)), cs = AngleCos(Neg(s.angle));
            // nx waits in a temporary because the next line still needs the old x.
            const i64 nx = static_cast<i32>((cs * x - sn * y) / u);
            y = static_cast<i32>((cs * y + sn * x) / u);
            x = nx;
        }
        if (s.angle2 != 0) {
            const i64 sn = AngleSin(Neg(s.angle2)), cs = AngleCos(Neg(s.angle2));
            const i64 nz = static_cast<i32>((cs * z - sn * x) / u);
            x = static_cast<i32>((cs * x + sn * z) / u);
            z = nz;
        }
        if (s.angle3 != 0) {
            const i64 sn = AngleSin(Neg(s.angle3)), cs = AngleCos(Neg(s.angle3));
            const i64 ny = static_cast<i32>((cs * y - sn * z) / u);
            z = static_cast<i32>((cs * z + sn * y) / u);
            y = ny;
        }
        const i64 ha = std::max<i64>(s.a, 20), hb = std::max<i64>(s.b, 20), hc = std::max<i64>(s.c, 20);
        // A nonzero d makes the box start at pos and reach forward along its x axis instead of
        // being centred: for a = 100 it covers 0 to 200, not -100 to 100.
        const bool inX = s.d != 0 ? (x >= 0 && x <= 2 * ha) : (x >= -ha && x <= ha);
        return inX && y >= -hb && y <= hb && z >= -hc && z <= hc ? 1 : 0;
    }
    case SSHAPE_CYLINDER: {
        const bool inHeight = p.z >= s.pos.z && static_cast<i64>(p.z) <= static_cast<i64>(s.pos.z) + s.a;
        return inHeight && q <= Sq(std::max<i64>(s.b, 20)) ? 1 : 0;
    }
    case SSHAPE_CAPSULE: {
        // The capsule is an upright cylinder of height a with a ball of radius b around each end
        // of its axis; the point may lie in any of the three.
        const i64 r2 = Sq(MinRadius(s.b));
        const i64 top = static_cast<i64>(s.pos.z) + s.a;
        if (p.z >= s.pos.z && p.z <= top && q <= r2) return 1;
        if (q + Sq(p.z - top) <= r2) return 1;
        return q + Sq(static_cast<i64>(s.pos.z) - p.z) <= r2 ? 1 : 0;
    }
    case SSHAPE_SECTOR: {
        if (dz < 0 || dz > s.c) return 0;
        // a and b are the inner and outer radius, compared as squares to avoid a root.
        if (q < Sq(s.a) || q > Sq(s.b)) return 0;
        // d is the whole opening, so half of it counts on each side of the facing: 16384 accepts
        // differences up to 8192.
        return AngleDiff(*this, dx, dy, s.angle) <= s.d / 2 ? 1 : 0;
    }
    default: return 0;  // a point holds nothing
    }
}

// The roles are not symmetric: A is the region, B the thing looked for in it, and swapping them
// can change the answer. Pairs without a rule of their own only test B's position against A.
i32 SLogicMath::ShapeIntersetShape(const SNavBaseShape& A, const SNavBaseShape& B) const {
    // Samples B's vertical axis every 32 units up to h (at most 1000) inside a widened copy of box A.
    auto sampleAxis = [&](i32 widen, i32 h) -> i32 {
        SNavBaseShape box = A;
        box.volumeTest = 0;
        box.a = Add(box.a, widen);
        box.b = Add(box.b, widen);
        box.c = Add(box.c, widen);
        // The cap limits the work to 32 point tests. The top itself is tested only when h is a
        // multiple of 32: h = 100 tests 0, 32, 64 and 96.
        h = std::min(h, 1000);
        for (i32 k = 0; k <= h; k += 32) {
            if (PointIntersetShape(SLogicVectorBase(B.pos.x, B.pos.y, Add(B.pos.z, k)), box)) return 1;
        }
        return 0;
    };
    // Occupied cells of model B, placed in the world, tested inside A one by one.
    auto cellTest = [&](const SShapeDCollisionView& m) -> i32 {
        const i64 cs = m.cellSize;
        // The same quarter turn as in the model case of PointIntersetShape; the two must change
        // together.
        const i32 turn = Add(B.angle, static_cast<i32>(m_angleSteps / 4));
        for (u32 i = 0; i < m.cellCount; ++i) {
            // Each cell takes 4 bytes, of which the first three are its grid coordinates.
            const u8* cell = m.cells + 4 * static_cast<size_t>(i);
            i32 centre[3];
            // The middle of the cell on each axis: boundMin -100, cell 3 and size 10 give -100 +
            // 30 + 5 = -65.
            for (int k = 0; k < 3; ++k) centre[k] = static_cast<i32>(m.boundMin[k] + cell[k] * cs + cs / 2);
            i32 wx, wy, wz;
            TransDeltaLocalToWorld(centre[0], Neg(centre[2]), centre[1], turn, B.angle2, B.angle3, wx, wy, wz);
            if (PointIntersetShape(SLogicVectorBase(Add(wx, B.pos.x), Add(wy, B.pos.y), Add(wz, B.pos.z)), A))
                return 1;
        }
        return 0;
    };

    if (A.type == SSHAPE_SECTOR && B.type == SSHAPE_CAPSULE) {
        const i64 rise = static_cast<i64>(B.pos.z) - A.pos.z;
        // The height ranges must overlap: the capsule's base may lie at most c above the sector's,
        // and at most its own height a below it.
        if (rise > A.c || rise < -static_cast<i64>(B.a)) return 0;
        const i32 dx = Sub(B.pos.x, A.pos.x), dy = Sub(B.pos.y, A.pos.y);
        const i64 q = Sq(dx) + Sq(dy);
        if (q < Sq(A.a) || q > Sq(A.b)) return 0;
        return AngleDiff(*this, dx, dy, A.angle) < A.d / 2 ? 1 : 0;
    }
    if (A.type == SSHAPE_BOX && B.type == SSHAPE_DCOLLISION) {
        SShapeDCollisionView m;
        if (!FindModel(B.a, m)) return 0;
        // A large, completely filled model is treated as a column, which needs at most 32 point
        // tests instead of one for each of more than 300 cells.
        if (m.cellCount > 300 && Dense(m)) {
            // Half the average extent, used as the column's thickness: extents 60, 120 and 60 give
            // 240 / 6 = 40.
            const i32 e = static_cast<i32>((Extent(m, 0) + Extent(m, 1) + Extent(m, 2)) / 6);
            const i32 h = B.GetShapeHeight();
            return h < 0 ? 0 : sampleAxis(e, h);
        }
        return cellTest(m);
    }
    // Widening the box by the capsule's radius lets points on its axis stand for its full
    // thickness.
    if (A.type == SSHAPE_BOX && B.type == SSHAPE_CAPSULE) return B.a < 0 ? 0 : sampleAxis(B.b, B.a);
    if (B.type == SSHAPE_DCOLLISION) {
        SShapeDCollisionView m;
        if (!FindModel(B.a, m)) return 0;
        // For a filled model, comparing the bounding boxes replaces the test of every cell.
        if (Dense(m)) return BoxesMeet(A, B) ? 1 : 0;
        return cellTest(m);
    }
    return PointIntersetShape(B.pos, A);
}
