#include "nav/logic_barrier.h"

u32 SLogicBarrierStore::Init() { return 1; }
