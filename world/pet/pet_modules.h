// Pets and rides: this subsystem's logic modules, registered in the cores' module managers with their ids and
// script globals: the pet module (world/pet/creature_mgr.h). Each runs on the runner of its core.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "world/pet/creature_mgr.h"

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldPetWorldModule(u32 slot);
