// The task hooks' world end: a hook call with the player as its first argument.
#pragma once
#include "records/task_hook.h"

class SPlayer;

// The player as the first argument of a hook.
inline STaskHook& WithTaskPlayer(STaskHook& h, SPlayer* p) { return h.Obj(p, "SPlayer"); }
