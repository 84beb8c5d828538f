#include "world/npc/npc_store.h"

u32 SNpcStore::Init() { return 1; }

void SNpcStore::Unit() {}

void SNpcAtkToolInit() {}
SNpc* SNpcStore::GetNpc(i32) { return nullptr; }
