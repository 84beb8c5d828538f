// Ground walks over the brick grid and the best-first brick searches built on them.
#include "nav/navlinecheck.h"
#include "nav/navnode.h"
#include "nav/navtilemath.h"

namespace {

// Decides whether a mover can walk from brick to brick over the grid, and finds paths out of such
// walks. Everything rests on one walk along a chain of neighbouring columns, climbing or dropping
// at most one brick per column and keeping head room. The straight line check turns its line into
// such a chain. The best-first search walks two or three columns for each neighbour it tries and
// takes the floor height from the walk's records. The caller's node pool and queue are cleared
// when a search begins, so two searches cannot share them at once.
constexpr u32 kMaxChain = 1023;

// Brick tests of one walk, with the cube found last kept.
struct SBrickProbe {
    const SNMNavMesh& mesh;
    const SNMCubeStore& s;
    SDCollisionPar& par;
    SDObstacleTable* table;
    u32 mask;
    // Value 1 turns on the static test, value 2 the dynamic one.
    u32 mode;
    const SNMNavMeshCube* cube = nullptr;
    // Cube coordinates the kept cube was looked up at; -1 matches no lookup, since negative bricks
    // are turned away first.
    i64 at[3] = {-1, -1, -1};
    u32 flags = 0;                               // of the last solid brick
    const SNavCollisionShape* object = nullptr;  // of the last dynamic hit

    // Bricks below zero or past the last cube index count as open.
    bool Static(i64 x, i64 y, i64 z) {
        if (!(mode & 1) || x < 0 || y < 0 || z < 0) return false;
        const i32 cs = s.cubeShift;
        const i64 cx = x >> cs, cy = y >> cs, cz = z >> cs;
        if (!cube || at[0] != cx || at[1] != cy || at[2] != cz) {
            // This test comes before the kept values change, so cube and at stay a matching pair.
            if (cx > 0xFFFF || cy > 0xFFFF || cz > 0xFFFF) return false;
            cube = mesh.GetCubeAt(static_cast<i32>(cx), static_cast<i32>(cy), static_cast<i32>(cz));
            at[0] = cx;
            at[1] = cy;
            at[2] = cz;
            if (!cube) return false;
        }
        // With a cubeShift of 4, x = 37 lies in cube 2, and 37 & 15 picks brick 5 in it.
        const u32 f = cube->GetBrickFlag(static_cast<u32>(x & 15), static_cast<u32>(y & 15), static_cast<u32>(z & 15), mesh);
        if (!(f & mask)) return false;
        flags = f;
        return true;
    }
    // Flags and object change only on a hit, so they must be read right after the test that
    // returned true, as the walk does when it stops.
    bool Dynamic(i64 x, i64 y, i64 z) {
        if (!(mode & 2)) return false;
        const SNavCollisionShape* o = nullptr;
        const u32 f = mesh.GetDynamicBrickFlag(static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(z), par, o, table);
        if (!(f & mask)) return false;
        flags = f;
        object = o;
        return true;
    }
};

// hitPos is left alone, so after a clear walk it still holds what the caller had there.
void ResetOut(SCollisionOutPar& out) {
    out.hitKind = SNAV_HIT_NONE;
    out.hitObject = nullptr;
    out.hitFace = 0;
    out.hitDetail = 0;
    out.normal = nullptr;
}

}  // namespace

// Returns 1 when the whole chain can be walked and 0 at the first stop; steps counts the columns
// reached, the start included. y is the floor brick the mover stands on, so its body begins at y +
// 1. The start comes from x, y and z, and cells[0] is not read. walkType is written only on a
// stop.
u32 SNMNavMesh::CanVexWalk(const SNextPos* cells, u32 count, i32 x, i32 y, i32 z, u32 recordCount,
                           SDCollisionPar& par, SCollisionOutPar& out, u32& steps, u32& walkType, i32* records,
                           u32 mask, u32 mode, SDObstacleTable* table) const {
    const SNMCubeStore& s = m_cubes;
    i64 c = 1;
    if (par.selfShape && par.selfShape->type == SSHAPE_CAPSULE) {
        // Clearance in bricks, rounded down: a = 180 with bricks of 32 gives 360 / 96 = 3. A small
        // capsule can give 0, which leaves the clearance loops below empty.
        c = (2 * static_cast<i64>(par.selfShape->a)) / (3 * static_cast<i64>(s.brickSize));
        if (c > m_columnLimit) c = m_columnLimit;
    }
    if (records && recordCount > 0) {
        records[0] = x;
        records[1] = y;
        records[2] = z;
    }
    ResetOut(out);
    steps = 1;
    if (count < 2) return count == 1 ? 1 : 0;
    if (!cells) return 0;
    SBrickProbe probe{*this, s, par, table, mask, mode};
    // Stops the walk: kind 1 static, 2 dynamic, 0 no floor; the position the centre of the brick.
    auto stop = [&](u32 kind, i64 bx, i64 by, i64 bz) -> u32 {
        out.hitKind = kind;
        out.hitObject = kind == 2 ? probe.object : nullptr;
        out.hitDetail = kind ? probe.flags : 0;
        const i64 half = s.brickSize >> 1;
        // With mapMin 0 and bricks of 32, brick 3 gives 96 + 16 = 112.
        out.hitPos = SLogicVectorBase(static_cast<i32>(s.mapMin[0] + (bx << s.brickShift) + half),
                                      static_cast<i32>(s.mapMin[1] + (by << s.brickShift) + half),
                                      static_cast<i32>(s.mapMin[2] + (bz << s.brickShift) + half));
        walkType = kind ? SWALK_BLOCKED : SWALK_NO_FLOOR;
        return 0;
    };
    i64 cx = x, cy = y, cz = z;
    for (u32 i = 1; i < count; ++i) {
        const i64 nx = cells[i].x, nz = cells[i].z;
        const bool rec = records && i < recordCount;
        // x and z are stored before the tests and the height only after they pass, so the record
        // of a blocked column gets no height.
        if (rec) {
            records[i * 3] = static_cast<i32>(nx);
            records[i * 3 + 2] = static_cast<i32>(nz);
        }
        i64 floor = 0;
        // The brick above the old floor decides: open means going level or down, solid means
        // climbing onto it. With cy = 5, a solid brick 6 becomes the new floor.
        if (!probe.Dynamic(nx, cy + 1, nz) && !probe.Static(nx, cy + 1, nz)) {
            // Searched from the top, so the highest static brick in the way is the one reported.
            for (i64 h = cy + c; h >= cy + 1; --h) {
                if (probe.Static(nx, h, nz)) return stop(1, nx, h, nz);
            }
            // The level floor is tried before the lower one; a drop of two bricks or more ends the
            // walk.
            if (probe.Dynamic(nx, cy, nz) || probe.Static(nx, cy, nz)) {
                floor = cy;
            } else if (probe.Dynamic(nx, cy - 1, nz) || probe.Static(nx, cy - 1, nz)) {
                floor = cy - 1;
            } else {
                return stop(0, nx, cy - 1, nz);
            }
        } else {
            // A climb also raises the head in the column being left, so that column is tested
            // first. With cy = 5 and c = 3 these are bricks 7 and 9 here, then 7 to 9 in the next
            // column.
            if (probe.Dynamic(cx, cy + 2, cz)) return stop(2, cx, cy + 2, cz);
            if (probe.Static(cx, cy + 2, cz)) return stop(1, cx, cy + 2, cz);
            if (probe.Static(cx, cy + c + 1, cz)) return stop(1, cx, cy + c + 1, cz);
            for (i64 h = cy + c + 1; h >= cy + 2; --h) {
                if (probe.Static(nx, h, nz)) return stop(1, nx, h, nz);
            }
            if (probe.Dynamic(nx, cy + 2, nz)) return stop(2, nx, cy + 2, nz);
            // When c is 0 the loop above runs no test, and this is the only static look at that
            // brick.
            if (probe.Static(nx, cy + 2, nz)) return stop(1, nx, cy + 2, nz);
            floor = cy + 1;
        }
        cx = nx;
        cy = floor;
        cz = nz;
        if (rec) records[i * 3 + 1] = static_cast<i32>(floor);
        ++steps;
    }
    return 1;
}

// Only the start has a height; from there the walk follows the ground. Returns 1 when the full
// chain fits and can be walked. records needs three values per column, up to the smaller of
// maxCells and kMaxChain.
u32 SNMNavMesh::LineCheck2D(i32 x0, i32 y0, i32 z0, i32 x1, i32 z1, u32 maxCells, SDCollisionPar& par,
                            SCollisionOutPar& out, u32& steps, u32& walkType, i32* records, u32 mask, u32 mode,
                            SDObstacleTable* table) const {
    const SNMCubeStore& s = m_cubes;
    const i32 B = s.brickSize, sh = s.brickShift;
    const i32 by = static_cast<i32>((static_cast<i64>(y0) - s.mapMin[1]) >> sh);
    if (maxCells == 0) {
        ResetOut(out);
        steps = 1;
        return 0;
    }
    SNextPos cells[kMaxChain];
    const i64 rx0 = static_cast<i64>(x0) - s.mapMin[0], rz0 = static_cast<i64>(z0) - s.mapMin[2];
    i32 bx = static_cast<i32>(rx0 >> sh), bz = static_cast<i32>(rz0 >> sh);
    const i32 bx0 = bx, bz0 = bz;
    const i32 bx1 = static_cast<i32>((static_cast<i64>(x1) - s.mapMin[0]) >> sh);
    const i32 bz1 = static_cast<i32>((static_cast<i64>(z1) - s.mapMin[2]) >> sh);
    cells[0] = {bx, bz};
    u32 count = 1;
    // Masking gives the offset inside the brick only because brickSize is a power of two.
    i64 fx = rx0 & (B - 1), fz = rz0 & (B - 1);
    i64 dx = static_cast<i64>(x1) - x0, dz = static_cast<i64>(z1) - z0;
    i32 sx = 1, sz = 1;
    // A line running backwards is mirrored so the stepping below deals with positive distances
    // only: an offset of 5 in a brick of 32 becomes 26.
    if (x0 > x1) {
        dx = -dx;
        fx = B - 1 - fx;
        sx = -1;
    }
    if (z0 > z1) {
        dz = -dz;
        fz = B - 1 - fz;
        sz = -1;
    }
    const u32 cap = maxCells < kMaxChain ? maxCells : kMaxChain;
    auto append = [&](i32 ax, i32 az) -> bool {
        if (count >= cap) return false;
        cells[count++] = {ax, az};
        return true;
    };
    // When the chain is full, the part that fits is still walked to fill out, steps and records,
    // but the answer is 0 even if that part is clear.
    auto cut = [&]() -> u32 {
        CanVexWalk(cells, count, bx0, by, bz0, maxCells, par, out, steps, walkType, records, mask, mode, table);
        return 0;
    };
    if (dx < dz) {
        // Positive when the line crosses the x edge before the z edge; scaled by dz to avoid a
        // division. With B = 32, fx = 24, fz = 16, dx = 40 and dz = 64 it is 640 - 512 = 128: at
        // the z edge x would be 34, already past 32.
        i64 err = (B - fz) * dx + (fx - B) * dz;
        while (bz != bz1) {
            if (err <= 0) {
                bz += sz;
                err += dx * B;
                if (!append(bx, bz)) return cut();
            } else {
                // The corner column goes into the chain too, so the walk tests it and the mover
                // cannot slip diagonally between two bricks.
                bx += sx;
                if (!append(bx, bz)) return cut();
                bz += sz;
                if (!append(bx, bz)) return cut();
                err += (dx - dz) * B;
            }
        }
        // The last row can still hold one more x crossing, so the end column is added by itself.
        if (bx != bx1 && !append(bx1, bz1)) return cut();
    } else {
        // The same test with x and z exchanged. Equal distances come here, as does a line inside
        // one brick, whose chain of one column counts as walked.
        i64 err = (fz - B) * dx + (B - fx) * dz;
        while (bx != bx1) {
            if (err <= 0) {
                bx += sx;
                err += dz * B;
                if (!append(bx, bz)) return cut();
            } else {
                bz += sz;
                if (!append(bx, bz)) return cut();
                bx += sx;
                if (!append(bx, bz)) return cut();
                err += (dz - dx) * B;
            }
        }
        if (bz != bz1 && !append(bx1, bz1)) return cut();
    }
    return CanVexWalk(cells, count, bx0, by, bz0, maxCells, par, out, steps, walkType, records, mask, mode, table);
}

namespace {

enum : u32 { kAccurate = 0, kLevel = 1, kCube = 2 };

// Ten bits each for x, height and z as offsets from the start brick, so -3 is stored as 509.
// Offsets outside -512 to 511 wrap round. The two top bits keep a key from being 0, which stands
// for no parent.
inline u32 BrickKey(i64 x, i64 h, i64 z, i64 sx, i64 sy, i64 sz) {
    return 0xC0000000u | (static_cast<u32>((x - sx + 512) & 0x3FF) << 20) |
           (static_cast<u32>((h - sy + 512) & 0x3FF) << 10) | static_cast<u32>((z - sz + 512) & 0x3FF);
}

inline i64 Abs(i64 v) { return v < 0 ? -v : v; }

}  // namespace

// Returns the number of entries written, or 0 for a null argument or when the pool gives no first
// node. If the goal is not reached, the path leads to the node with the lowest estimate, and the
// return value does not tell the two cases apart. Each walk tried overwrites out, so it speaks of
// the last try and not of the path.
u32 SNMNavMesh::BrickSearch(u32 kind, const i32* from, const i32* to, u32* path, u32 maxPath, SNMNodePool* pool,
                            SNMNodeQueue* queue, SDCollisionPar& par, SCollisionOutPar& out, u32 mask, u32 mode,
                            SDObstacleTable* table) const {
    if (!from || !to || !path || !pool || !queue || maxPath == 0) return 0;
    const SNMCubeStore& st = m_cubes;
    const i32 sh = st.brickShift;
    i64 s[3], e[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = (static_cast<i64>(from[k]) - st.mapMin[k]) >> sh;
        e[k] = (static_cast<i64>(to[k]) - st.mapMin[k]) >> sh;
    }
    // No search is needed here: path gets up to three plain brick coordinates instead of packed
    // keys.
    if (s[0] == e[0] && s[1] == e[1] && s[2] == e[2]) {
        const i64 plain[3] = {e[0], kind == kCube ? e[1] : s[1], e[2]};
        const u32 n = maxPath < 3 ? maxPath : 3;
        for (u32 i = 0; i < n; ++i) path[i] = static_cast<u32>(plain[i]);
        return 1;
    }
    auto dist = [&](i64 ax, i64 ay, i64 az, i64 bx, i64 by, i64 bz) -> i32 {
        if (kind == kCube)
            return VCubedDist(static_cast<i32>(ax), static_cast<i32>(ay), static_cast<i32>(az), static_cast<i32>(bx),
                              static_cast<i32>(by), static_cast<i32>(bz));
        return VLevelDist(static_cast<i32>(ax), static_cast<i32>(az), static_cast<i32>(bx), static_cast<i32>(bz));
    };
    pool->Clear();
    queue->clear();
    const u32 startKey = BrickKey(s[0], kind == kCube ? s[1] : s[1], s[2], s[0], s[1], s[2]) &
                         (kind == kCube ? 0xFFFFFFFFu : ~(0x3FFu << 10));
    SNMNode* start = pool->GetNode(startKey);
    if (!start) return 0;
    start->cost = 0;
    start->total = dist(s[0], s[1], s[2], e[0], e[1], e[2]);
    // Index 0 marks the end of the parent chain; the loops at the end rely on the pool giving null
    // for it.
    start->pidx = 0;
    start->extra = static_cast<u32>(s[1]);
    start->flags = SNM_NODE_OPEN;
    queue->push(start);
    SNMNode* best = start;
    i32 bestH = start->total;
    static const i32 kDirs[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    while (!queue->empty()) {
        SNMNode* cur = queue->pop();
        cur->flags = (cur->flags & ~SNM_NODE_OPEN) | SNM_NODE_CLOSED;
        const i64 x = SNMBrickKeyX(cur->id) + s[0], z = SNMBrickKeyZ(cur->id) + s[2];
        const i64 y = kind == kCube ? SNMBrickKeyY(cur->id) + s[1] : static_cast<i32>(cur->extra);
        // Strides of two bricks can miss the goal by one: from x = 0 towards 5 they land on 4,
        // which must count as arrived.
        const bool arrived = kind == kAccurate ? (x == e[0] && z == e[2]) : (Abs(x - e[0]) <= 1 && Abs(z - e[2]) <= 1);
        if (arrived) {
            best = cur;
            break;
        }
        const SNMNode* parent = pool->GetNodeAtIdx(cur->pidx);
        const u32 parentKey = parent ? parent->id : 0;
        for (const auto& dir : kDirs) {
            const i64 mx = x + dir[0], mz = z + dir[1];
            const i64 fx = kind == kAccurate ? mx : x + 2 * dir[0], fz = kind == kAccurate ? mz : z + 2 * dir[1];
            u32 key = BrickKey(fx, s[1], fz, s[0], s[1], s[2]);
            // Level keys do not change with the floor found, so a known key is dropped before its
            // walk and keeps its first parent. A cube key needs the height that the walk finds.
            if (kind != kCube && (key == parentKey || pool->FindNode(key))) continue;
            SNextPos chain[3] = {{static_cast<i32>(x), static_cast<i32>(z)},
                                 {static_cast<i32>(mx), static_cast<i32>(mz)},
                                 {static_cast<i32>(fx), static_cast<i32>(fz)}};
            const u32 len = kind == kAccurate ? 2 : 3;
            i32 rec[9];
            u32 steps = 0, walk = 0;
            if (!CanVexWalk(chain, len, static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(z), len, par, out,
                            steps, walk, rec, mask, mode, table))
                continue;
            const i64 fh = rec[(len - 1) * 3 + 1];
            if (kind == kCube) {
                key = BrickKey(fx, fh, fz, s[0], s[1], s[2]);
                if (key == parentKey) continue;
            }
            i32 g = 0, h = 0;
            if (kind == kAccurate) {
                if (mx == e[0] && mz == e[2]) {
                    g = cur->cost;
                    h = 0;
                } else {
                    // The step counts half its distance and the estimate the whole, so the search
                    // leans towards the goal and the path need not be the shortest.
                    g = cur->cost + dist(x, y, z, mx, y, mz) / 2;
                    h = dist(mx, y, mz, e[0], e[1], e[2]);
                }
            } else if (Abs(mx - e[0]) <= 1 && Abs(mz - e[2]) <= 1) {
                g = cur->cost + dist(fx, fh, fz, e[0], e[1], e[2]);
                h = 0;
            } else {
                g = cur->cost + dist(x, y, z, mx, kind == kCube ? fh : y, mz) / 2;
                h = dist(fx, fh, fz, e[0], e[1], e[2]);
            }
            SNMNode* node = pool->GetNode(key);
            if (!node) continue;
            // A node already known is taken again only for a lower total; a closed one is then
            // opened and queued once more.
            if ((node->flags & (SNM_NODE_OPEN | SNM_NODE_CLOSED)) && g + h >= node->total) continue;
            node->cost = g;
            node->total = g + h;
            node->pidx = pool->GetNodeIdx(cur);
            if (kind != kCube) node->extra = static_cast<u32>(fh);
            if (h < bestH) {
                best = node;
                bestH = h;
            }
            if (node->flags & SNM_NODE_OPEN) {
                // The total of a queued node has changed, so the queue must put it in order again.
                queue->modify(node);
            } else {
                node->flags = SNM_NODE_OPEN;
                queue->push(node);
            }
        }
    }
    // Turn the parent links around, then write from the start.
    u32 prev = 0;
    // Reverses the list in place, leaving prev at the start node. The parent links are gone
    // afterwards.
    for (SNMNode* n = best; n;) {
        SNMNode* next = pool->GetNodeAtIdx(n->pidx);
        n->pidx = prev;
        prev = pool->GetNodeIdx(n);
        n = next;
    }
    u32 written = 0;
    // A path longer than maxPath loses its goal end, not its start.
    for (SNMNode* n = pool->GetNodeAtIdx(prev); n && written < maxPath; n = pool->GetNodeAtIdx(n->pidx)) {
        u32 entry = n->id;
        if (kind != kCube) entry |= (static_cast<u32>((static_cast<i64>(static_cast<i32>(n->extra)) - s[1] + 512) & 0x3FF) << 10);
        path[written++] = entry;
    }
    return written;
}

// Moves one brick at a time and ends in the goal's own column.
u32 SNMNavMesh::FindLevelFathAccurate(const i32* from, const i32* to, u32* path, u32 maxPath, SNMNodePool* pool,
                                      SNMNodeQueue* queue, SDCollisionPar& par, SCollisionOutPar& out, u32 mask,
                                      u32 mode, SDObstacleTable* table) const {
    return BrickSearch(kAccurate, from, to, path, maxPath, pool, queue, par, out, mask, mode, table);
}

// Moves two bricks at a time, with the middle one walked too, and ends within one brick of the
// goal's column.
u32 SNMNavMesh::FindLevelFath(const i32* from, const i32* to, u32* path, u32 maxPath, SNMNodePool* pool,
                              SNMNodeQueue* queue, SDCollisionPar& par, SCollisionOutPar& out, u32 mask, u32 mode,
                              SDObstacleTable* table) const {
    return BrickSearch(kLevel, from, to, path, maxPath, pool, queue, par, out, mask, mode, table);
}

// Height is part of the key, so one column can be passed on several floors, such as over and under
// a bridge.
u32 SNMNavMesh::FindCubeFath(const i32* from, const i32* to, u32* path, u32 maxPath, SNMNodePool* pool,
                             SNMNodeQueue* queue, SDCollisionPar& par, SCollisionOutPar& out, u32 mask, u32 mode,
                             SDObstacleTable* table) const {
    return BrickSearch(kCube, from, to, path, maxPath, pool, queue, par, out, mask, mode, table);
}
