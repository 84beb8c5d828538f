// The world's side of the global boss: the shared object (center/task/centerglobal_boss.h), whose boss-map
// operations are implemented here, and its award table (gboss_cfg.h).
#pragma once
#include "center/task/centerglobal_boss.h"
#include "world/task/gboss_cfg.h"
