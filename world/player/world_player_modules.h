// World players: this subsystem's logic modules, registered in the cores' module managers with their ids and
// script globals: the player set, the player transport, the dialogue manager and the verification pictures.
// Each runs on the runner of its core.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_dialogue.h"
#include "world/player/wplayer_trans.h"
#include "world/player/wplayer_verify.h"

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldPlayerWorldModule(u32 slot);
