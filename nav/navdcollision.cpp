#include "nav/navdcollision.h"

#include <cstring>
#include <new>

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
    if (shift > 31) return 0;
    u32 idx[3];
    for (int k = 0; k < 3; ++k) {
        idx[k] = static_cast<u32>(static_cast<i32>(static_cast<u32>(p[k]) - static_cast<u32>(boundMin[k])) >> shift);
        // Bounds wider than the grid: the brick lies off the grid, and its combined index would name another.
        if (idx[k] >= count[k]) return 0;
    }
    b = (idx[0] * count[1] + idx[1]) * count[2] + idx[2];
    return 1;
}

u32 SDCollision::GetFlag(i32 x, i32 y, i32 z) const {
    u32 b = 0;
    if (!BrickIndex(x, y, z, b)) return 0;
    if (b >= brickCount || !bits || layerCount == 0) return 0;
    u32 flags = 0;
    for (u32 l = 0; l < layerCount; ++l) {
        const u64 bit = static_cast<u64>(l) * brickCount + b;
        if (bits[bit / 32] & (1u << (bit % 32))) flags |= layerFlags[l];
    }
    return flags;
}

void SDCollision::SetFlag(i32 x, i32 y, i32 z, u32 flag, i32 clear, i32 byIndex) {
    if (flag == 0) return;
    u32 b = 0;
    if (byIndex) {
        if (static_cast<u32>(x) >= count[0] || static_cast<u32>(y) >= count[1] || static_cast<u32>(z) >= count[2]) return;
        b = (static_cast<u32>(x) * count[1] + static_cast<u32>(y)) * count[2] + static_cast<u32>(z);
    } else if (!BrickIndex(x, y, z, b)) {
        return;
    }
    if ((flag & allFlags) == 0 && layerCount < 32) {
        const u64 oldWords = static_cast<u64>(layerCount) * brickCount / 32;
        const u64 words = oldWords + brickCount / 32;
        u32* grown = new (std::nothrow) u32[words > 0 ? words : 1]();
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
                for (int k = 0; k < 3; ++k) c[k] = static_cast<i32>(boundMin[k] + size / 2 + idx[k] * size);
                const u32 f = GetFlag(c[0], c[1], c[2]);
                if (f == 0) continue;
                SCompressDCol r;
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
                if (!known) columns.push_back(r);
                for (u32 l = 0; l < layerCount; ++l) {
                    if (layerFlags[l] & f) layerCells[l].push_back(r);
                }
            }
        }
    }
}
