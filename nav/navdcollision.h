// Dynamic collision models: the brick-grid bodies of actor figures, one bit per brick and flag layer.
//
// A model's axes are the navmesh's: axis 1 is the height; a logic offset (x, y, z) turned into the model's
// frame is asked as (x, z, -y). Models are filled by the loader or the builder, then only read, from any
// thread, while they stay registered (nav/navtilemesh.h).
#pragma once
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/logic_math.h"

// One brick of a fast-find list: its indices along the three axes, cut to 8 bits, and a zero byte.
struct SCompressDCol {
    u8 i0 = 0;
    u8 i1 = 0;
    u8 i2 = 0;
    u8 pad = 0;
};

// The 444-byte record that heads each model in a collision model file.
struct SDCollisionHeader {
    i32 dataSize = 0;  // bytes of brick bits behind the header
    u32 brickCount = 0;
    u32 brickSize = 0;
    u32 brickShift = 0;
    u32 count[3] = {0, 0, 0};
    u32 flagUnion = 0;
    u32 layerFlags[32] = {};
    u32 layerCount = 0;
    i32 boundMin[3] = {0, 0, 0};
    i32 boundMax[3] = {0, 0, 0};
    char name[256] = {};

    // Reads the record from little-endian bytes; 0 when fewer than 444 are given.
    i32 Read(const u8* data, u32 size);
};
constexpr u32 SDCOLLISION_HEADER_SIZE = 444;
static_assert(sizeof(SDCollisionHeader) == SDCOLLISION_HEADER_SIZE, "the file record's layout");
// Bricks a model may have along one axis: the fast-find records hold 8-bit indices.
constexpr u32 SDCOLLISION_MAX_AXIS = 256;

class SDCollision {
public:
    SDCollision();
    ~SDCollision();
    SDCollision(const SDCollision&) = delete;
    SDCollision& operator=(const SDCollision&) = delete;

    // Bytes of the bit array; 0 without bits.
    u32 GetBrickDataCount() const;
    // OR of the flags of every layer whose bit is set for the brick holding (x, y, z); 0 outside the
    // bounds (both ends inside), beyond the grid, or without bits or layers.
    u32 GetFlag(i32 x, i32 y, i32 z) const;
    // Sets (clear 0) or clears the bit of layer `flag` for one brick, given by position or, with byIndex
    // non-zero, by indices. A flag sharing no bit with the existing layers adds a layer (at most 32).
    // Writes outside the model or to flag 0 are ignored.
    void SetFlag(i32 x, i32 y, i32 z, u32 flag, i32 clear, i32 byIndex);
    // Rebuilds the fast-find lists from the bits.
    void BuildFastFindData();
    // Fills an empty model from a file's header and the bitsSize bytes of brick bits behind it (a record cut
    // short keeps the rest zero), then builds the fast-find lists. 0, model unchanged, for a header it cannot
    // hold: more than 32 layers, an axis above 256 bricks, a brick count other than the grid's (or the grid's
    // raised to a multiple of 32), a brick size that is not 2^shift, or no memory.
    i32 LoadFrom(const SDCollisionHeader& h, const u8* bits, u32 bitsSize);

    // (world - origin) turned about z by -angle (65536 steps per turn), with the navigation's math tables.
    static SLogicVectorBase TransWorldToLocal(const SLogicVectorBase& world, const SLogicVectorBase& origin, i32 angle);
    static SLogicVectorBase TransWorldToLocal(i32 x, i32 y, i32 z, const SLogicVectorBase& origin, i32 angle);
    // local turned about z by angle, plus origin.
    static SLogicVectorBase TransLocalToWorld(const SLogicVectorBase& local, const SLogicVectorBase& origin, i32 angle);

    u32* bits = nullptr;   // at least layerCount * brickCount bits in whole words, owned
    u32 brickCount = 0;    // bricks of one layer, raised to a multiple of 32
    i32 brickSize = 0;     // 2^shift navigation units
    u32 shift = 0;
    u32 count[3] = {0, 0, 0};
    u32 allFlags = 0;
    u32 layerFlags[32] = {};
    u32 layerCount = 0;
    std::vector<SCompressDCol> layerCells[32];  // occupied bricks per layer
    std::vector<SCompressDCol> cells;           // every occupied brick, axis 0 outermost
    std::vector<SCompressDCol> columns;         // lowest occupied brick of each (axis 0, axis 2) column
    i32 boundMin[3] = {0, 0, 0};
    i32 boundMax[3] = {0, 0, 0};
    char name[256] = {};
    std::string source;  // the collision model file it came from
    u32 loadRefs = 0;    // loads holding the model (the registry's lock guards it)

private:
    i32 BrickIndex(i32 x, i32 y, i32 z, u32& b) const;
};

// --- Collision model files ("VAND", version 4; the registry of nav/navtilemesh.h) ---
//
// Loader thread: the main thread at start-up and the configuration updater during a hot update. Models are
// counted per load: every index SLoadDCollision hands out holds one reference until SUnLoadDCollision gives
// it back, so an old and a new version of a table that both name a model share it safely.

constexpr u32 SDCOLLISION_FILE_MAGIC = 0x444E4156;  // "VAND"
constexpr u32 SDCOLLISION_FILE_VERSION = 4;

// The registry index of the model the file at path uses for animName (one reference added), or -1: a bad
// path, an unreadable or malformed file, or an animation its name table does not list. A file already
// loaded is not read again. buffer, when at least as long as the file, takes the whole file for parsing.
i32 SLoadDCollision(const char* path, const char* animName, u8* buffer, u32 bufferSize);
// Gives back one reference of the model at index; the model is destroyed and its slot emptied at the last.
// Empty slots and indexes beyond the registry are ignored.
void SUnLoadDCollision(u32 index);
// Layers of the model whose flag is 0x200000 or above (its weak spots); 0 for no model.
u32 GetWeeknessNumber(u32 index);
