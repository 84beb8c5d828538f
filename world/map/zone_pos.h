// A zone's place in its map's grid and the eight neighbour directions.
#pragma once
#include "platform/base.h"

// Column and row; (-1, -1) while unset.
struct SZonePos {
    i32 x = -1;
    i32 y = -1;
    bool operator==(const SZonePos& o) const = default;
};

// 0 +y, 1 -x +y, 2 -x, 3 -x -y, 4 -y, 5 +x -y, 6 +x, 7 +x +y.
enum SZoneDir : i32 {
    SZD_UP = 0,
    SZD_UPLEFT = 1,
    SZD_LEFT = 2,
    SZD_DOWNLEFT = 3,
    SZD_DOWN = 4,
    SZD_DOWNRIGHT = 5,
    SZD_RIGHT = 6,
    SZD_UPRIGHT = 7,
    SZD_COUNT = 8,
};

// The (column, row) offset of each direction; constant for the process.
extern const SZonePos gZonePosDirOffset[SZD_COUNT];
