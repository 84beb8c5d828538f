/*
 * Defines the eight neighbour offsets, one per SZoneDir value, in enum order.
 */
#include "world/map/zone_pos.h"

const SZonePos gZonePosDirOffset[SZD_COUNT] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
