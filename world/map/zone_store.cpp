#include "world/map/zone_store.h"

u32 SZoneStore::Init() { return 1; }

void SZoneStore::Unit() {}
