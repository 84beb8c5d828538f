/*
 * Keeps a brick grid as one bit array, layer after layer, and reads, writes, loads and indexes it.
 * A position goes through BrickIndex to a combined brick number, which together with the layer
 * gives the bit; GetFlag and SetFlag share that layout. LoadFrom checks a header, takes over its
 * fields and bits and rebuilds the fast-find lists. SetFlag leaves those lists alone, so
 * BuildFastFindData has to run after a batch of writes before the lists are used again.
 */
#include "nav/navdcollision.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "nav/navtilemath.h"

SDCollision::SDCollision() = default;

SDCollision::~SDCollision() { delete[] bits; }

u32 SDCollision::GetBrickDataCount() const {
    if (!bits) return 0;
    return static_cast<u32>(static_cast<u64>(layerCount) * brickCount / 32 * 4);
}

// Combined index of the brick holding a position; 0 when outside the bounds or off the grid.
i32 SDCollision::BrickIndex(i32 x, i32 y, i32 z, u32& b) const {
    const i32 p[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        if (p[k] < boundMin[k] || p[k] > boundMax[k]) return 0;
    }
    // Shifting a 32-bit value by 32 or more is undefined in C++.
    if (shift > 31) return 0;
    u32 idx[3];
    for (int k = 0; k < 3; ++k) {
        // The subtraction is done unsigned because bounds far apart could overflow a signed one. A
        // distance of 2^31 or more turns negative, stays huge after the shift and fails the count
        // test. With boundMin -32 and shift 4, position -10 gives 22 >> 4 = brick 1.
        idx[k] = static_cast<u32>(static_cast<i32>(static_cast<u32>(p[k]) - static_cast<u32>(boundMin[k])) >> shift);
        // Bounds wider than the grid: the brick lies off the grid, and its combined index would name another.
        if (idx[k] >= count[k]) return 0;
    }
    // Axis 2 runs fastest. With counts 4, 3, 5 the brick (2, 1, 3) becomes (2 * 3 + 1) * 5 + 3 =
    // 38.
    b = (idx[0] * count[1] + idx[1]) * count[2] + idx[2];
    return 1;
}

u32 SDCollision::GetFlag(i32 x, i32 y, i32 z) const {
    u32 b = 0;
    if (!BrickIndex(x, y, z, b)) return 0;
    if (b >= brickCount || !bits || layerCount == 0) return 0;
    u32 flags = 0;
    for (u32 l = 0; l < layerCount; ++l) {
        // Layers follow each other without padding, brickCount bits apart. With 64 bricks, brick
        // 38 of layer 2 is bit 166: word 5, bit 6. The product is 64-bit so that many layers of a
        // large grid cannot wrap it.
        const u64 bit = static_cast<u64>(l) * brickCount + b;
        if (bits[bit / 32] & (1u << (bit % 32))) flags |= layerFlags[l];
    }
    return flags;
}

void SDCollision::SetFlag(i32 x, i32 y, i32 z, u32 flag, i32 clear, i32 byIndex) {
    if (flag == 0) return;
    u32 b = 0;
    if (byIndex) {
        // The unsigned casts turn negative indices into huge ones, so one comparison per axis
        // covers both ends.
        if (static_cast<u32>(x) >= count[0] || static_cast<u32>(y) >= count[1] || static_cast<u32>(z) >= count[2]) return;
        b = (static_cast<u32>(x) * count[1] + static_cast<u32>(y)) * count[2] + static_cast<u32>(z);
    } else if (!BrickIndex(x, y, z, b)) {
        return;
    }
    // The brick was located first, so a write off the grid returns before it can add a layer. A
    // flag that shares bits with existing layers adds none, and is written below only if some
    // layer has exactly that value.
    if ((flag & allFlags) == 0 && layerCount < 32) {
        // Whole words: a loaded model's brick count need not be a multiple of 32.
        const u64 oldWords = (static_cast<u64>(layerCount) * brickCount + 31) / 32;
        const u64 words = (static_cast<u64>(layerCount + 1) * brickCount + 31) / 32;
        // The array starts zeroed and the new layer goes at the end, so existing bits keep their
        // positions and a plain copy is enough. With 40 bricks, one layer takes 2 words and two
        // layers take 3.
        u32* grown = new (std::nothrow) u32[words > 0 ? words : 1]();
        // Nothing has been changed yet, so running out of memory leaves the model as it was.
        if (!grown) return;
        if (bits) std::memcpy(grown, bits, oldWords * sizeof(u32));
        delete[] bits;
        bits = grown;
        layerFlags[layerCount++] = flag;
        allFlags |= flag;
    }
    if (b >= brickCount || !bits || layerCount == 0) return;
    for (u32 l = 0; l < layerCount; ++l) {
        if (layerFlags[l] != flag) continue;
        const u64 bit = static_cast<u64>(l) * brickCount + b;
        if (clear) bits[bit / 32] &= ~(1u << (bit % 32));
        else bits[bit / 32] |= 1u << (bit % 32);
    }
}

void SDCollision::BuildFastFindData() {
    for (auto& l : layerCells) l.clear();
    cells.clear();
    columns.clear();
    const i64 size = brickSize;
    for (u32 i0 = 0; i0 < count[0]; ++i0) {
        for (u32 i1 = 0; i1 < count[1]; ++i1) {
            for (u32 i2 = 0; i2 < count[2]; ++i2) {
                const u32 idx[3] = {i0, i1, i2};
                i32 c[3];
                // The brick is probed at its centre, computed in 64 bits. GetFlag applies the
                // bounds, so a brick whose centre lies beyond boundMax is not listed even if its
                // bit is set.
                for (int k = 0; k < 3; ++k) c[k] = static_cast<i32>(boundMin[k] + size / 2 + idx[k] * size);
                const u32 f = GetFlag(c[0], c[1], c[2]);
                if (f == 0) continue;
                SCompressDCol r;
                // The casts lose nothing while each axis has at most SDCOLLISION_MAX_AXIS bricks,
                // which LoadFrom enforces.
                r.i0 = static_cast<u8>(i0);
                r.i1 = static_cast<u8>(i1);
                r.i2 = static_cast<u8>(i2);
                cells.push_back(r);
                bool known = false;
                for (const SCompressDCol& col : columns) {
                    if (col.i0 == r.i0 && col.i2 == r.i2) {
                        known = true;
                        break;
                    }
                }
                // Axis 1, the height, rises in the loop outside axis 2, so the first brick met in
                // a column is its lowest.
                if (!known) columns.push_back(r);
                for (u32 l = 0; l < layerCount; ++l) {
                    if (layerFlags[l] & f) layerCells[l].push_back(r);
                }
            }
        }
    }
}

namespace {

inline u32 Rd32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

}  // namespace

i32 SDCollisionHeader::Read(const u8* data, u32 size) {
    if (!data || size < SDCOLLISION_HEADER_SIZE) return 0;
    // Fields are assembled byte by byte at fixed offsets, so neither the alignment of data nor the
    // byte order of the machine matters. The 32 layer flags fill bytes 32 to 159, and the name
    // runs from 188 to the end at 444.
    dataSize = static_cast<i32>(Rd32(data));
    brickCount = Rd32(data + 4);
    brickSize = Rd32(data + 8);
    brickShift = Rd32(data + 12);
    for (int k = 0; k < 3; ++k) count[k] = Rd32(data + 16 + 4 * k);
    flagUnion = Rd32(data + 28);
    for (int k = 0; k < 32; ++k) layerFlags[k] = Rd32(data + 32 + 4 * k);
    layerCount = Rd32(data + 160);
    for (int k = 0; k < 3; ++k) {
        boundMin[k] = static_cast<i32>(Rd32(data + 164 + 4 * k));
        boundMax[k] = static_cast<i32>(Rd32(data + 176 + 4 * k));
    }
    std::memcpy(name, data + 188, sizeof(name));
    // The file may fill all 256 bytes, and later code reads the name as a C string.
    name[sizeof(name) - 1] = 0;
    return 1;
}

i32 SDCollision::LoadFrom(const SDCollisionHeader& h, const u8* bitsIn, u32 bitsSize) {
    // The shift is tested before it is used, and a limit of 30 keeps the brick size positive as an
    // i32.
    if (h.layerCount > 32 || h.brickShift > 30 || h.brickSize != (1u << h.brickShift)) return 0;
    u64 grid = 1;
    for (u32 c : h.count) {
        if (c > SDCOLLISION_MAX_AXIS) return 0;
        grid *= c;
    }
    // The file's brick count is the grid's, or the grid's raised to whole words.
    if (h.brickCount < grid || h.brickCount > (grid + 31) / 32 * 32) return 0;
    const u64 words = (static_cast<u64>(h.layerCount) * h.brickCount + 31) / 32;
    if (words * 4 > (u64{1} << 30)) return 0;
    u32* fresh = nullptr;
    if (words > 0) {
        fresh = new (std::nothrow) u32[words]();
        if (!fresh) return 0;
        // The copy stops at the smallest of the array, the bytes supplied and the size the header
        // states; a negative stated size copies nothing. Whatever is not copied stays zero,
        // meaning empty bricks.
        const u64 take = std::min<u64>({words * 4, bitsSize, h.dataSize > 0 ? static_cast<u64>(h.dataSize) : 0});
        if (bitsIn && take) std::memcpy(fresh, bitsIn, take);
    }
    // Every check and the allocation are behind this point, so a refused header leaves the old
    // contents whole. With no layers or no bricks, bits becomes null.
    delete[] bits;
    bits = fresh;
    brickCount = h.brickCount;
    brickSize = static_cast<i32>(h.brickSize);
    shift = h.brickShift;
    for (int k = 0; k < 3; ++k) {
        count[k] = h.count[k];
        boundMin[k] = h.boundMin[k];
        boundMax[k] = h.boundMax[k];
    }
    allFlags = h.flagUnion;
    std::memcpy(layerFlags, h.layerFlags, sizeof(layerFlags));
    layerCount = h.layerCount;
    std::memcpy(name, h.name, sizeof(name));
    name[sizeof(name) - 1] = 0;
    BuildFastFindData();
    return 1;
}

SLogicVectorBase SDCollision::TransWorldToLocal(const SLogicVectorBase& world, const SLogicVectorBase& origin,
                                                i32 angle) {
    return TransWorldToLocal(world.x, world.y, world.z, origin, angle);
}

SLogicVectorBase SDCollision::TransWorldToLocal(i32 x, i32 y, i32 z, const SLogicVectorBase& origin, i32 angle) {
    SLogicVectorBase d;
    // Unsigned arithmetic makes far-apart coordinates wrap instead of overflowing, and the angle
    // is negated the same way below.
    d.x = static_cast<i32>(static_cast<u32>(x) - static_cast<u32>(origin.x));
    d.y = static_cast<i32>(static_cast<u32>(y) - static_cast<u32>(origin.y));
    d.z = static_cast<i32>(static_cast<u32>(z) - static_cast<u32>(origin.z));
    SLogicVectorBase out;
    G_NavIntMath.RotVectorByZAxis(d, static_cast<i32>(0u - static_cast<u32>(angle)), out);
    return out;
}

SLogicVectorBase SDCollision::TransLocalToWorld(const SLogicVectorBase& local, const SLogicVectorBase& origin,
                                                i32 angle) {
    SLogicVectorBase out;
    // Rotation comes before the offset, the reverse order of TransWorldToLocal, because the turn
    // is about the model's origin.
    G_NavIntMath.RotVectorByZAxis(local, angle, out);
    out.x = static_cast<i32>(static_cast<u32>(out.x) + static_cast<u32>(origin.x));
    out.y = static_cast<i32>(static_cast<u32>(out.y) + static_cast<u32>(origin.y));
    out.z = static_cast<i32>(static_cast<u32>(out.z) + static_cast<u32>(origin.z));
    return out;
}
