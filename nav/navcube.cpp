/*
 * Keeps the cubes of a navigation mesh in a fixed slot array and answers brick, obstruction and
 * ground height queries from them. InitCubes comes first: it puts the slots on a free list, from
 * which AddCube and ReadCube move them into hash chains and to which RemoveCube returns them. Both
 * lists run through the same next field, so a slot stands in only one at a time. Vertices and
 * triangles lie beside the cubes in arrays that double when full, and cubes refer to triangles by
 * number.
 */
#include "nav/navcube.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "nav/navcubevoxel.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// The mask must be a power of two minus one. GetCollionFlag in nav/navcube_lookup.h repeats this
// formula inline, so the constants must change in both places or its lookups will search the wrong
// chain.
inline u32 CubeHash(i32 x, i32 y, i32 z, u32 mask) {
    return (static_cast<u32>(x) * 0x8DA6B343u + static_cast<u32>(y) * 0xD8163841u +
            static_cast<u32>(z) * 0xCB1AB31Fu) & mask;
}

// Reads little-endian byte by byte, so the pointer needs no alignment: bytes 34 12 (hex) give
// 0x1234.
inline u32 Rd16(const u8* p) { return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8); }
inline u32 Rd32(const u8* p) { return Rd16(p) | (Rd16(p + 2) << 16); }

u32 NextPow2(u32 v) {
    u32 n = 1;
    while (n < v && n < 0x80000000u) n <<= 1;
    return n;
}

// Grows a plain array to twice its capacity (8 at first); 0 when memory fails (the old array stays).
template <class T>
i32 Grow(T*& arr, u32 count, u32& cap, u32 per) {
    const u32 want = cap == 0 ? 8 : cap * 2;
    // Doubling a capacity of 0x80000000 wraps to 0, which this test turns into a failure instead
    // of a tiny array.
    if (want <= cap) return 0;
    T* grown = new (std::nothrow) T[static_cast<size_t>(want) * per];
    if (!grown) return 0;
    if (arr) std::memcpy(grown, arr, static_cast<size_t>(count) * per * sizeof(T));
    delete[] arr;
    arr = grown;
    cap = want;
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Bricks of one cube

u32 SNMNavMeshCube::GetBrickFlag(u32 bx, u32 by, u32 bz, const SNMNavMesh& mesh) const {
    // The masks reduce a coordinate to its place within the cube, so brick 21 reads as brick 5.
    return SNMDecodeBrick(*this, bx & 15, by & 15, bz & 15, mesh.GetPalette(), mesh.GetPaletteCount());
}

// Planes stand in ascending flag order without gaps, so the flag of a plane is found by walking
// the set bits of layerFlagMask. With mask 0b1010, plane 0 maps to bit 1 and plane 1 to bit 3.
u32 SNMNavMeshCube::GetBrickFlagBefore(u32 bx, u32 by, u32 bz) const {
    if (!brickData || layerCount == 0) return 0;
    const u32 index = bx * 256 + by * 16 + bz;
    if (index >= 4096) return 0;
    const u32* planes = reinterpret_cast<const u32*>(brickData);
    u32 result = 0;
    u32 k = 0;
    for (u32 l = 0; l < layerCount; ++l, ++k) {
        // Skips forward to the next flag that has a plane. When no set bit is left, k stays as it
        // is and the plane counts as bit k, so a mask of 0 maps plane l to bit l.
        if (k < 32 && !(layerFlagMask & (1u << k))) {
            u32 n = k;
            while (n < 32 && !(layerFlagMask & (1u << n))) ++n;
            if (n < 32) k = n;
        }
        // A plane is 128 words of 32 bits. Brick (1, 2, 5) has index 256 + 32 + 5 = 293, which is
        // bit 5 of word 9.
        if (planes[l * 128 + index / 32] & (1u << (index % 32))) result |= k < 32 ? 1u << k : 0;
    }
    return result;
}

u64 SNMNavMeshCube::GetBrickCube(u32 bx4, u32 by4, u32 bz4, u32 flag) const {
    if (flag == 0 || (flag & (flag - 1)) != 0) return 0;
    u64 pattern = 0;
    for (u32 dx = 0; dx < 4; ++dx) {
        for (u32 dy = 0; dy < 4; ++dy) {
            for (u32 dz = 0; dz < 4; ++dz) {
                // The bit order dx * 16 + dy * 4 + dz is the one SNMDecodeBrick uses to test a
                // palette pattern, so both must change together. Offset (1, 2, 3) is bit 27.
                if (GetBrickFlagBefore(bx4 * 4 + dx, by4 * 4 + dy, bz4 * 4 + dz) & flag)
                    pattern |= u64{1} << (dx * 16 + dy * 4 + dz);
            }
        }
    }
    return pattern;
}

void SNMNavMeshCube::SetBrickFlagBefore(u32 bx, u32 by, u32 bz, u32 flag) {
    if (flag == 0 || (flag & (flag - 1)) != 0) return;
    const u32 index = (bx * 16 + by) * 16 + bz;
    if (index > 4095) return;
    // The number of present flags below this one is the position of its plane. With mask 0b1001
    // and flag 0b0100, k is 1.
    const u32 k = static_cast<u32>(__builtin_popcount(layerFlagMask & (flag - 1)));
    if (!(layerFlagMask & flag)) {
        const u32 words = 128u * (layerCount + 1u);
        // The parentheses zero the new array, so the inserted plane starts with no brick set.
        u32* grown = new (std::nothrow) u32[words]();
        if (!grown) return;
        const u32* old = reinterpret_cast<const u32*>(brickData);
        if (old) {
            std::memcpy(grown, old, k * 512u);
            // Planes from k upward move up by one to open the gap. In the example above, the plane
            // of bit 3 goes from position 1 to 2.
            std::memcpy(grown + (k + 1) * 128, old + k * 128, (layerCount - k) * 512u);
        }
        delete[] reinterpret_cast<u32*>(brickData);
        brickData = reinterpret_cast<u8*>(grown);
        ++layerCount;
        // The mask and layerCount must change together, since readers match planes to flags by
        // counting mask bits.
        layerFlagMask |= flag;
        brickDataSize = static_cast<u16>(std::min<u32>(0xFFFF, layerCount * SNM_CUBE_PLANE_BYTES));
    }
    reinterpret_cast<u32*>(brickData)[k * 128 + index / 32] |= 1u << (index % 32);
}

void SNMNavMeshCube::GetBox(i32* min, i32* max, const SNMNavMesh& mesh) const {
    i32 m[3];
    mesh.GetMapMin(m);
    i32 edge = 0, brick = 0;
    mesh.GetCubeAndBrickSize(edge, brick);
    edge *= brick;
    const u16 c[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        // Unsigned arithmetic wraps where signed overflow would be undefined. With a map minimum
        // of -1000, cube 2 and an edge of 512, the box runs from 24 to 535.
        min[k] = static_cast<i32>(static_cast<u32>(m[k]) + static_cast<u32>(c[k]) * static_cast<u32>(edge));
        max[k] = static_cast<i32>(static_cast<u32>(min[k]) + static_cast<u32>(edge) - 1u);
    }
}

void SNMNavMeshCube::GetBoxCenter(i32* out, const SNMNavMesh& mesh) const {
    i32 min[3], max[3];
    GetBox(min, max, mesh);
    i32 edge = 0, brick = 0;
    mesh.GetCubeAndBrickSize(edge, brick);
    for (int k = 0; k < 3; ++k) out[k] = static_cast<i32>(static_cast<u32>(min[k]) + static_cast<u32>(edge * brick / 2));
}

// The layout is one flag byte per layer, then one 16-bit offset per layer, hence 3 bytes each,
// then the layers at those offsets. Zero layers pass even with null data, because a lookup then
// reads nothing.
i32 SNMCheckCubeBrickData(const u8* data, u32 size, u32 layerCount) {
    if (layerCount == 0) return 1;
    if (!data || static_cast<u64>(layerCount) * 3 > size) return 0;
    for (u32 l = 0; l < layerCount; ++l) {
        const u32 off = Rd16(data + layerCount + 2 * l);
        if (static_cast<u64>(off) + 64 > size) return 0;
        const u8* layer = data + off;
        const u32 room = size - off;
        for (u32 b = 0; b < 64; ++b) {
            const u32 code = layer[b];
            // Codes below 192 are palette indices themselves and need no further bytes.
            if (code < 192) continue;
            // The low six bits pick an entry of the 16-bit table behind the 64 codes: code 195
            // gives entry 3 at byte 70 of the layer.
            const u32 at = 64 + 2 * (code & 63);
            if (at + 2 > room) return 0;
            const u32 v = Rd16(layer + at);
            // Values from 0xFE80 up point to a 32-bit index, counted from the start of the layer:
            // 0xFE80 itself means byte 64. Smaller values are the palette index.
            if (v > 0xFE7F && static_cast<u64>(v - 0xFE40) + 4 > room) return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Cube storage of the mesh

SNMCubeStore::~SNMCubeStore() {
    for (u32 i = 0; i < maxCubes; ++i) {
        delete slots[i].buildTriList;
        if (slots[i].triListOwned) delete[] slots[i].triList;
        // Blocks taken from frames are pieces of larger allocations, so they must not be deleted
        // one by one.
        if (!frameOwned) delete[] slots[i].brickData;
    }
    delete[] slots;
    delete[] hash;
    delete[] palette;
    delete[] verts;
    delete[] tris;
    delete[] triFlags;
}

// Returns 0 once slots exist, so the storage is set up at most once. A mesh without bricks keeps
// hash null, which the lookups and AddCube test before they touch a chain.
i32 SNMNavMesh::InitCubes(const SNMNavMeshParams& p) {
    SNMCubeStore& s = m_cubes;
    if (s.slots) return 0;
    std::memcpy(s.mapMin, p.mapMin, sizeof(s.mapMin));
    if (p.maxCubes <= 0) return 1;  // a mesh without bricks
    // The compact form fixes 16 bricks per cube edge; shifts beyond 20 would push cube boxes past 32 bits.
    if (p.cubeShift != 4 || p.brickShift < 0 || p.brickShift > 20 || p.brickSize != (1 << p.brickShift) ||
        p.cubeEdge != (1 << (p.brickShift + p.cubeShift)))
        return 0;
    s.cubeShift = p.cubeShift;
    s.brickShift = p.brickShift;
    s.brickSize = p.brickSize;
    s.cubeEdge = p.cubeEdge;
    const u32 n = static_cast<u32>(p.maxCubes);
    // Aims at about four cubes per chain: 1000 cubes give 250, rounded up to 256 chains and a mask
    // of 255.
    const u32 chains = NextPow2(std::max<u32>(1, n / 4));
    s.slots = new (std::nothrow) SNMNavMeshCube[n]();
    s.hash = new (std::nothrow) SNMNavMeshCube*[chains]();
    if (!s.slots || !s.hash) {
        delete[] s.slots;
        delete[] s.hash;
        s.slots = nullptr;
        s.hash = nullptr;
        return 0;
    }
    s.maxCubes = n;
    s.hashMask = chains - 1;
    s.freeList = nullptr;
    // Filling the list from the back leaves slot 0 at its head, so cubes are handed out in
    // ascending slot order.
    for (u32 i = n; i-- > 0;) {
        s.slots[i].slotIndex = i;
        s.slots[i].next = s.freeList;
        s.freeList = &s.slots[i];
    }
    return 1;
}

const SNMNavMeshCube* SNMNavMesh::GetCubeAt(i32 x, i32 y, i32 z) const {
    if (!m_cubes.hash) return nullptr;
    for (const SNMNavMeshCube* c = m_cubes.hash[CubeHash(x, y, z, m_cubes.hashMask)]; c; c = c->next) {
        // The stored coordinates are 16-bit and widen to int here, so a negative or larger
        // argument matches no cube.
        if (c->x == x && c->y == y && c->z == z) return c;
    }
    return nullptr;
}

i32 SNMNavMesh::GetCubeIndexAt(i32 x, i32 y, i32 z) const { return GetCubeIndex(GetCubeAt(x, y, z)); }

i32 SNMNavMesh::GetCubeIndex(const SNMNavMeshCube* cube) const {
    if (!cube || !m_cubes.slots) return -1;
    return static_cast<i32>(cube - m_cubes.slots);
}

// An index of -1 from GetCubeIndexAt, cast to u32, fails this bound and yields null, so callers
// can chain the two calls and test once.
const SNMNavMeshCube* SNMNavMesh::GetCube(u32 i) const { return i < m_cubes.maxCubes ? &m_cubes.slots[i] : nullptr; }
SNMNavMeshCube* SNMNavMesh::GetCube(u32 i) { return i < m_cubes.maxCubes ? &m_cubes.slots[i] : nullptr; }
i32 SNMNavMesh::GetMaxCubes() const { return static_cast<i32>(m_cubes.maxCubes); }
i32 SNMNavMesh::GetCubeCount() const { return static_cast<i32>(m_cubes.maxCubes); }

// Moves src into a free slot and takes over its brick and triangle arrays. Returns 0 when there is
// no storage, the position is taken or no slot is free; src then keeps its arrays and must still
// release them.
i32 SNMNavMesh::AddCube(SNMNavMeshCube& src) {
    SNMCubeStore& s = m_cubes;
    if (!s.hash || GetCubeAt(src.x, src.y, src.z) || !s.freeList) return 0;
    SNMNavMeshCube* slot = s.freeList;
    s.freeList = slot->next;
    slot->x = src.x;
    slot->y = src.y;
    slot->z = src.z;
    slot->brickDataSize = src.brickDataSize;
    slot->triListSize = src.triListSize;
    slot->layerCount = src.layerCount;
    std::memcpy(slot->octOffsets, src.octOffsets, sizeof(slot->octOffsets));
    slot->layerFlagMask = src.layerFlagMask;
    slot->brickData = src.brickData;
    slot->triList = src.triList;
    slot->triListOwned = src.triListOwned;
    // Clearing the source leaves the slot as the only owner, so the arrays are not released twice.
    src.brickData = nullptr;
    src.triList = nullptr;
    src.triListOwned = false;
    src.slotIndex = slot->slotIndex;
    SNMNavMeshCube*& head = s.hash[CubeHash(slot->x, slot->y, slot->z, s.hashMask)];
    slot->next = head;
    head = slot;
    ++s.cubeCount;
    return 1;
}

i32 SNMNavMesh::RemoveCube(i32 x, i32 y, i32 z) {
    SNMCubeStore& s = m_cubes;
    const i32 i = GetCubeIndexAt(x, y, z);
    if (i < 0 || static_cast<u32>(i) >= s.maxCubes) return 0;
    SNMNavMeshCube* slot = &s.slots[i];
    // Walking the links rather than the cubes lets the first cube of a chain be unlinked like any
    // other. This must happen before next is reused for the free list.
    for (SNMNavMeshCube** link = &s.hash[CubeHash(x, y, z, s.hashMask)]; *link; link = &(*link)->next) {
        if (*link == slot) {
            *link = slot->next;
            break;
        }
    }
    // A block from frames stays allocated after the removal, because frame memory is given back
    // only as a whole.
    if (!s.frameOwned) delete[] slot->brickData;
    if (slot->triListOwned) delete[] slot->triList;
    slot->brickData = nullptr;
    slot->triList = nullptr;
    slot->triListOwned = false;
    slot->x = slot->y = slot->z = 0;
    slot->next = s.freeList;
    s.freeList = slot;
    --s.cubeCount;
    return 1;
}

i32 SNMNavMesh::ReadCube(const u8* data, u32 size, u32& used) { return ReadCube(data, size, used, false); }

// Returns 1 when the cube was added, 0 when it was refused (no storage, position taken, no free
// slot) and -1 for bad data or no memory. With 0, used is already set, so a caller can step over
// the record.
i32 SNMNavMesh::ReadCube(const u8* data, u32 size, u32& used, bool brickChecked) {
    used = 0;
    if (!data || size < SNM_CUBE_RECORD_SIZE) return -1;
    SNMNavMeshCube c;
    c.x = static_cast<u16>(Rd16(data));
    c.y = static_cast<u16>(Rd16(data + 2));
    c.z = static_cast<u16>(Rd16(data + 4));
    c.brickDataSize = static_cast<u16>(Rd16(data + 6));
    c.triListSize = static_cast<u16>(Rd16(data + 8));
    c.layerCount = static_cast<u16>(Rd16(data + 10));
    for (int k = 0; k < 10; ++k) c.octOffsets[k] = static_cast<u16>(Rd16(data + 12 + 2 * k));
    c.layerFlagMask = Rd32(data + 36);
    const u32 blocks = static_cast<u32>(c.brickDataSize) + c.triListSize;
    // The earlier size test keeps this subtraction from wrapping.
    if (size - SNM_CUBE_RECORD_SIZE < blocks) return -1;
    used = SNM_CUBE_RECORD_SIZE + blocks;
    const u8* body = data + SNM_CUBE_RECORD_SIZE;
    // Lookups read the codes without bounds checks, so brickChecked may be true only if the same
    // bytes have passed this check before.
    if (!brickChecked && !SNMCheckCubeBrickData(body, c.brickDataSize, c.layerCount)) return -1;
    const u32 refs = c.triListSize / 3u;
    for (int k = 0; k < 9; ++k) {
        // Ascending offsets that end within the list keep the range of each of the eight octants
        // inside the triangle data.
        if (c.octOffsets[k] > refs || (k < 8 && c.octOffsets[k] > c.octOffsets[k + 1])) return -1;
    }
    SNMCubeStore& s = m_cubes;
    // Tested before Alloc so that a refused cube takes no frame memory, which could not be
    // returned singly.
    if (!s.hash || GetCubeAt(c.x, c.y, c.z) || !s.freeList) return 0;
    if (s.frames.GetUsedMem() == 0) s.frames.Create(0x100000);
    // Rounded so that every piece of the frames, tile blobs included, stays 8-byte aligned.
    u8* block = blocks ? static_cast<u8*>(s.frames.Alloc(static_cast<i32>((blocks + 7) & ~7u))) : nullptr;
    if (blocks && !block) return -1;
    if (blocks) std::memcpy(block, body, blocks);
    // This switches the whole store: from here on no brickData of any slot is deleted singly, so
    // cubes with heap blocks must not be mixed in.
    s.frameOwned = 1;
    c.brickData = block;
    c.triList = block ? block + c.brickDataSize : nullptr;
    return AddCube(c);
}

void SNMNavMesh::GetCubeAndBrickSize(i32& bricksPerCube, i32& brickSize) const {
    bricksPerCube = 1 << m_cubes.cubeShift;
    brickSize = m_cubes.brickSize;
}

u32 SNMNavMesh::IsObstruct(const i32* position) const { return GetCollionFlag(position[0], position[1], position[2]); }
u32 SNMNavMesh::IsObstruct(i32 x, i32 y, i32 z) const { return GetCollionFlag(x, y, z); }

u32 SNMNavMesh::IsObstruct(const i32* min, const i32* max) const {
    // A step of at least 1 keeps the loops moving. Their 64-bit counters can pass a maximum near
    // the 32-bit limit and still end.
    const i64 step = m_cubes.brickSize > 0 ? m_cubes.brickSize : 1;
    for (i64 x = min[0]; x <= max[0]; x += step) {
        for (i64 y = min[1]; y <= max[1]; y += step) {
            for (i64 z = min[2]; z <= max[2]; z += step) {
                if (GetCollionFlag(static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(z))) return 1;
            }
        }
    }
    return 0;
}

i32 SNMNavMesh::SetPalette(const u64* entries, u32 count) {
    // The copy is made before the old palette goes, so a failed allocation leaves the mesh
    // unchanged. A count of 0 clears the palette.
    u64* copy = count ? new (std::nothrow) u64[count] : nullptr;
    if (count && !copy) return 0;
    if (count) std::memcpy(copy, entries, static_cast<size_t>(count) * sizeof(u64));
    delete[] m_cubes.palette;
    m_cubes.palette = copy;
    m_cubes.paletteCount = count;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Accurate triangles

u32 SNMNavMesh::GetVertIndex(const float* v) {
    SNMCubeStore& s = m_cubes;
    if (s.vertCount + 1 > s.vertCap && !Grow(s.verts, s.vertCount, s.vertCap, 3)) return 0xFFFFFFFF;
    std::memcpy(s.verts + static_cast<size_t>(s.vertCount) * 3, v, 3 * sizeof(float));
    return s.vertCount++;
}

// An index of 0xFFFFFFFF on entry asks for a new vertex, and its number is written back so the
// next triangle can reuse it. If memory fails the triangle is dropped, though vertices already
// added stay.
void SNMNavMesh::AddTriangles(const float* a, const float* b, const float* c, u32 flag, u32& ia, u32& ib, u32& ic) {
    SNMCubeStore& s = m_cubes;
    if (s.triCount + 1 > s.triCap) {
        u32 cap = s.triCap;
        u32* flags = s.triFlags;
        u32 flagCap = s.triCap;
        if (!Grow(s.tris, s.triCount, cap, 3)) return;
        if (!Grow(flags, s.triCount, flagCap, 1)) {
            // Keep both arrays at one capacity: the grown triangle array stays, sized as before.
            return;
        }
        s.triFlags = flags;
        s.triCap = cap;
    }
    if (ia == 0xFFFFFFFF) ia = GetVertIndex(a);
    if (ib == 0xFFFFFFFF) ib = GetVertIndex(b);
    if (ic == 0xFFFFFFFF) ic = GetVertIndex(c);
    if (ia == 0xFFFFFFFF || ib == 0xFFFFFFFF || ic == 0xFFFFFFFF) return;
    u32* t = s.tris + static_cast<size_t>(s.triCount) * 3;
    t[0] = ia;
    t[1] = ib;
    t[2] = ic;
    s.triFlags[s.triCount] = flag;
    ++s.triCount;
}

// The cubes remain, but with a palette count of 0 each brick lookup in the compact form yields 0
// until SetPalette is called.
void SNMNavMesh::ClearAccurateTri() {
    SNMCubeStore& s = m_cubes;
    delete[] s.palette;
    delete[] s.verts;
    delete[] s.tris;
    delete[] s.triFlags;
    s.palette = nullptr;
    s.verts = nullptr;
    s.tris = nullptr;
    s.triFlags = nullptr;
    s.paletteCount = 0;
    s.vertCount = s.vertCap = 0;
    s.triCount = s.triCap = 0;
    s.idNames.clear();
}

// The returned pointers lead into the vertex array and become invalid when GetVertIndex grows it
// or ClearAccurateTri frees it.
i32 SNMNavMesh::GetAccurateTri(u32 t, const float*& a, const float*& b, const float*& c) const {
    const SNMCubeStore& s = m_cubes;
    if (t >= s.triCount) return 0;
    const u32* v = s.tris + static_cast<size_t>(t) * 3;
    if (v[0] >= s.vertCount || v[1] >= s.vertCount || v[2] >= s.vertCount) return 0;
    a = s.verts + static_cast<size_t>(v[0]) * 3;
    b = s.verts + static_cast<size_t>(v[1]) * 3;
    c = s.verts + static_cast<size_t>(v[2]) * 3;
    return 1;
}

void SNMNavMesh::BuildCubeInsectTri() {
    SNMCubeStore& s = m_cubes;
    for (u32 i = 0; i < s.maxCubes; ++i) {
        // Free slots get a list too, because the walk below can add cubes while it runs.
        if (!s.slots[i].buildTriList) s.slots[i].buildTriList = new (std::nothrow) std::vector<u32>();
        if (s.slots[i].buildTriList) s.slots[i].buildTriList->clear();
    }
    if (!s.hash) return;
    i32 mn[3], mx[3];
    GetMapBox(mn, mx);
    const float bmin[3] = {static_cast<float>(mn[0]), static_cast<float>(mn[1]), static_cast<float>(mn[2])};
    const float bmax[3] = {static_cast<float>(mx[0]), static_cast<float>(mx[1]), static_cast<float>(mx[2])};
    for (u32 t = 0; t < s.triCount; ++t) {
        const float *a, *b, *c;
        if (GetAccurateTri(t, a, b, c)) CaculeObstruct_BuildTriInsCube(this, a, b, c, bmin, bmax, t);
    }
}

// Searches six brick levels, from one above p to four below, and returns 1 once both a set brick
// and a triangle height are known. out[1] receives the triangle height and out[2] the top of the
// brick; either may have been written even when the result is 0.
i32 SNMNavMesh::GetBrickAccurateHight(const i32* p, const float* fp, float* out, float maxDrop) const {
    const SNMCubeStore& s = m_cubes;
    if (!s.brickDataPresent || !s.hash) return 0;
    const float lowest = fp[1] - maxDrop;
    const float highest = fp[1] + static_cast<float>(s.brickSize);
    float best = -1000000.0f;
    bool foundHeight = false, foundBrick = false;
    i32 cachedOctant = -1;
    const i32 shift = s.brickShift + s.cubeShift;
    const i64 m = (i64{1} << shift) - 1;
    const i64 rx = static_cast<i64>(p[0]) - s.mapMin[0];
    const i64 rz = static_cast<i64>(p[2]) - s.mapMin[2];
    // The shift rounds toward minus infinity, so a position just below the map minimum gives cube
    // -1 and is rejected, not taken for cube 0.
    const i64 cx = rx >> shift, cz = rz >> shift;
    for (i32 d = 1; d >= -4; --d) {
        const i64 y = static_cast<i64>(p[1]) - s.mapMin[1] + static_cast<i64>(d) * s.brickSize;
        const i64 cy = y >> shift;
        const SNMNavMeshCube* cube = nullptr;
        if (cx >= 0 && cx <= 0xFFFF && cy >= 0 && cy <= 0xFFFF && cz >= 0 && cz <= 0xFFFF)
            cube = GetCubeAt(static_cast<i32>(cx), static_cast<i32>(cy), static_cast<i32>(cz));
        if (cube) {
            const u32 bx = static_cast<u32>((rx & m) >> s.brickShift);
            const u32 by = static_cast<u32>((y & m) >> s.brickShift);
            const u32 bz = static_cast<u32>((rz & m) >> s.brickShift);
            if (!foundBrick && (cube->GetBrickFlag(bx, by, bz, *this) & 1)) {
                foundBrick = true;
                // With a map minimum of 0, cube 1, brick 3 and bricks of 32, the top is 512 + 96 +
                // 32 = 640.
                out[2] = static_cast<float>(cy << shift) + static_cast<float>(by << s.brickShift) +
                         static_cast<float>(s.mapMin[1]) + static_cast<float>(s.brickSize);
            }
            // The numbering must match CaculeObstruct_BuildTri. Brick (9, 3, 12) lies in octant 4
            // + 0 + 1 = 5.
            const i32 octant = static_cast<i32>((bx >> 3) * 4 + (by >> 3) * 2 + (bz >> 3));
            // Levels in the same octant share one triangle list, so it is tested once. The number
            // alone suffices as key: the search spans five bricks, and stepping into the cube
            // below goes from a lower octant to an upper one.
            if (octant != cachedOctant) {
                const u32 refs = cube->GetTriangleRefCount();
                const u32 end = std::min<u32>(cube->octOffsets[octant + 1], refs);
                for (u32 k = cube->octOffsets[octant]; k < end; ++k) {
                    const float *a, *b, *c;
                    if (!GetAccurateTri(cube->GetTriangleRef(k), a, b, c)) continue;
                    float h = 0;
                    if (ClosestHeightPointTriangle(fp, a, b, c, h) && lowest < h && h < highest) {
                        foundHeight = true;
                        best = std::max(best, h);
                    }
                }
            }
            cachedOctant = octant;
        }
        if (foundHeight) {
            out[1] = best;
            if (foundBrick) return 1;
        }
    }
    return 0;
}
