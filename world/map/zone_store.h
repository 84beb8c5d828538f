// The zone store (world/map/zone.h) and the map pool (world/map/map_pool.h), for callers that include them
// under this name.
#pragma once
#include "world/map/map_pool.h"
#include "world/map/zone.h"
