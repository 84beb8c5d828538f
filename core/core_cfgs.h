// The server core's own configuration tables ("StringRes", "scriptres", "TextFilter"): their registration
// in the start-up chain and their accessors, which read the calling core's configuration list.
#pragma once
#include "core/logiccfg.h"
#include "platform/base.h"

class SStringRes;
class SToolTxt;
class STextFilter;

// Registers one of the three tables by name, all in the first pass: RegCfg's result (0 for a null manager or a
// name already taken); -1 for another name. Main thread, start-up.
i32 SRegServerCoreCfg(ILogicCfgMgr* mgr, const char* name);
// Registers all three in load order: "StringRes", "scriptres", "TextFilter". 1 when all three were
// registered.
u32 SRegServerCoreCfgs(ILogicCfgMgr* mgr);

// The calling core's "scriptres" version; null off a thread with a bound list (core/cfg_list.h).
// (SGetStringRes and SGetTextFilter are declared with their tables.)
SToolTxt* SGetToolTxt();
