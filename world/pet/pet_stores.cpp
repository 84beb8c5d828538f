/*
 * Start-up and shutdown of SCreatureStore hold no state; Init reports success.
 */
#include "world/pet/pet_stores.h"

u32 SCreatureStore::Init() { return 1; }

void SCreatureStore::Unit() {}
