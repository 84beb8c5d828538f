#include "world/combat/combat_stores.h"

u32 SSkillStore::Init() { return 1; }

void SSkillStore::Unit() {}

u32 SStatusStore::Init() { return 1; }

void SStatusStore::Unit() {}
