// The pet object is world/pet/creature.h; this name is kept for the callers that include it.
#pragma once
#include "world/pet/creature.h"
