// The process-wide pet and ride stores: SCreatureStore (world/pet/creature.h) and SRideStore
// (world/pet/ride.h).
#pragma once
#include "world/pet/creature.h"
#include "world/pet/ride.h"
