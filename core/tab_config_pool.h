// Large blocks of tab table versions (a table's text and its record). A version that goes gives its blocks to
// a small process-wide store, and the next version of a big table takes them back: a hot update then writes
// into pages already mapped instead of faulting in fresh ones (the heap hands large blocks back to the
// system). Blocks below 1 MiB go straight to the heap; the store keeps at most 64 MiB. Any thread.
#pragma once
#include <cstddef>

#include "platform/base.h"

class SCfgBlock {
public:
    SCfgBlock() = default;
    ~SCfgBlock() { Reset(); }
    SCfgBlock(SCfgBlock&& o) noexcept : m_data(o.m_data), m_capacity(o.m_capacity) {
        o.m_data = nullptr;
        o.m_capacity = 0;
    }
    SCfgBlock& operator=(SCfgBlock&& o) noexcept;
    SCfgBlock(const SCfgBlock&) = delete;
    SCfgBlock& operator=(const SCfgBlock&) = delete;

    // At least bytes of room, its contents left as they are; 1, or 0 (empty) when the heap fails. What the
    // block held before goes back.
    u32 Make(size_t bytes);
    // Gives the block back; empty afterwards.
    void Reset();
    char* Data() const { return m_data; }
    size_t Capacity() const { return m_capacity; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    char* m_data = nullptr;
    size_t m_capacity = 0;
};
