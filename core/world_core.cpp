#include "core/world_core.h"

i32 SWorldCore::Init(u32 worldId) {
    if (worldId == 0) return 0;
    m_worldId = worldId;
    return 1;
}

void SWorldCore::CoreProc(const std::atomic<u32>* stop) {
    while (!stop->load(std::memory_order_acquire)) SThreadYield();
}
