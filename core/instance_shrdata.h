// The live facts of one running map instance that the center's registry record owns and that the world running
// it, and every world that registered it, read and write in place through its address: six 32-bit slots.
#pragma once
#include <atomic>

#include "platform/base.h"

enum SInstanceShrSlot : i32 {
    SISS_PLAYERS = 0,     // players now on the instance; the running world writes its count
    SISS_ACTIVITY = 1,    // the map's activity value
    SISS_RECYCLING = 2,   // 1 while the channel is being emptied: the center raises it, a world lowers it
    SISS_NORECYCLE = 3,   // reasons that keep the channel alive
    SISS_CREATETIME = 4,  // Unix seconds of creation
    SISS_FIRST = 5,       // 1 when it was its map's only instance at creation
    SISS_COUNT = 6,
};

// Read and written from the center runner and world runners at once without a lock: each slot is one relaxed
// 32-bit atomic, so a reader may see a value one update old, and every decision taken on a slot is taken
// again on the next pass. The block lives as long as the center's record.
class SCenterInstanceShrData {
public:
    SCenterInstanceShrData() = default;
    ~SCenterInstanceShrData() = default;
    SCenterInstanceShrData(const SCenterInstanceShrData&) = delete;
    SCenterInstanceShrData& operator=(const SCenterInstanceShrData&) = delete;

    // All slots 0.
    void Init() {
        for (auto& s : m_slots) s.store(0, std::memory_order_relaxed);
    }
    void Unit() {}
    // Stores value into slot; nothing for a slot outside 0..5.
    void ChgComData(i32 slot, i32 value) {
        if (static_cast<u32>(slot) < SISS_COUNT) m_slots[slot].store(value, std::memory_order_relaxed);
    }
    // The slot's value; 0 for a slot outside 0..5.
    i32 GetComData(i32 slot) const {
        return static_cast<u32>(slot) < SISS_COUNT ? m_slots[slot].load(std::memory_order_relaxed) : 0;
    }

private:
    std::atomic<i32> m_slots[SISS_COUNT] = {};
};
static_assert(sizeof(SCenterInstanceShrData) == SISS_COUNT * sizeof(i32), "six 32-bit slots");
