#include "platform/minimem_alloc.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/thread.h"

namespace {

constexpr i32 kPage = 4096;
// A safe-pool page is carved from this offset, so that every block (slot + 4) is 8-byte aligned.
constexpr i32 kSlotLead = 4;
constexpr i32 kRefillTries = 32;

u8* NextOf(const u8* node) {
    u8* next;
    memcpy(&next, node, sizeof(next));
    return next;
}

void SetNext(u8* node, u8* next) { memcpy(node, &next, sizeof(next)); }

}  // namespace

SMiniBlockSafeAlloc::SMiniBlockSafeAlloc(i32 blockSize, i32 maxBlocks) { Create(blockSize, maxBlocks); }

i32 SMiniBlockSafeAlloc::Create(i32 blockSize, i32 maxBlocks) {
    if (m_created || blockSize < 1 || maxBlocks < 1 || blockSize > 0x7FFFFFFF - 16) return 0;
    i32 slot = (blockSize + 4 + 7) & ~7;
    i32 perPage, pageSize, maxPages;
    if (slot <= kPage) {
        pageSize = kPage;
        perPage = kPage / slot;
        maxPages = static_cast<i32>((static_cast<i64>(maxBlocks) + perPage - 1) / perPage);
    } else {
        perPage = 1;
        pageSize = slot;
        maxPages = maxBlocks;
    }
    i64 capacity = static_cast<i64>(maxPages) * perPage;
    if (capacity > 0x7FFFFFFF) return 0;
    u8** blocks = new (std::nothrow) u8*[capacity]();
    u8** pages = new (std::nothrow) u8*[maxPages]();
    if (!blocks || !pages || !m_freeBlocks.Create(static_cast<i32>(capacity), 0) || !m_pageStack.Create(maxPages, 0)) {
        delete[] blocks;
        delete[] pages;
        m_freeBlocks.Clear();
        m_pageStack.Clear();
        return 0;
    }
    m_blocks = blocks;
    m_pages = pages;
    m_nextBlock.store(0, std::memory_order_relaxed);
    m_nextPage.store(0, std::memory_order_relaxed);
    m_pageSize = pageSize;
    m_blockSize = blockSize;
    m_slotSize = slot;
    m_blocksPerPage = perPage;
    m_maxPages = maxPages;
    m_maxBlocks = maxBlocks;
    m_created = 1;
    return 1;
}

i32 SMiniBlockSafeAlloc::Refill() {
    // Checked first so that an exhausted pool's failed refills do not run the counter round.
    if (m_nextPage.load(std::memory_order_relaxed) >= m_maxPages) return 0;
    // Counted before the page is claimed, so that a caller who finds no page left knows blocks may still come.
    m_carving.fetch_add(1);
    i32 p = SAtomExchangeAdd(&m_nextPage, 1);
    if (p < 0 || p >= m_maxPages) {
        m_carving.fetch_sub(1);
        return 0;
    }
    u8* page = static_cast<u8*>(malloc(static_cast<size_t>(m_pageSize) + 8));
    if (!page) {
        m_carving.fetch_sub(1);
        return 0;  // this page index is spent for good
    }
    m_pages[p] = page;
    m_pageStack.Push(p);
    i32 capacity = m_maxPages * m_blocksPerPage;
    for (i32 k = 0; k < m_blocksPerPage; ++k) {
        i32 b = SAtomExchangeAdd(&m_nextBlock, 1);
        if (b < 0 || b >= capacity) break;
        m_blocks[b] = page + kSlotLead + static_cast<i64>(k) * m_slotSize;
        m_freeBlocks.Push(b);
    }
    m_carving.fetch_sub(1);
    return 1;
}

i32 SMiniBlockSafeAlloc::AllocIdx() {
    if (!m_created) return -1;
    i32 i = m_freeBlocks.Pop();
    for (i32 tries = 0; i < 0; i = m_freeBlocks.Pop()) {
        if (tries < kRefillTries) {
            Refill();
            ++tries;
        } else if (m_carving.load() > 0) {
            // Another thread is still adding its page's blocks: they are not gone, only late.
            sched_yield();
        } else {
            return -1;
        }
    }
    u32 header = static_cast<u32>(i);
    memcpy(m_blocks[i], &header, 4);
    return i;
}

void* SMiniBlockSafeAlloc::Alloc() {
    i32 i = AllocIdx();
    return i < 0 ? nullptr : m_blocks[i] + 4;
}

void SMiniBlockSafeAlloc::FreeIdx(i32 index) {
    if (!m_created || index < 0 || index >= m_maxPages * m_blocksPerPage || !m_blocks[index]) return;
    m_freeBlocks.Push(index);
}

void SMiniBlockSafeAlloc::Free(void* block) {
    if (!m_created || !block) return;
    u8* slot = static_cast<u8*>(block) - 4;
    u32 index;
    memcpy(&index, slot, 4);
    if (index >= static_cast<u32>(m_maxPages * m_blocksPerPage) || m_blocks[index] != slot) return;
    FreeIdx(static_cast<i32>(index));
}

i32 SMiniBlockSafeAlloc::GetUsedCount() const {
    if (!m_created) return 0;
    // Carved minus free: one less shared counter for every allocation to bounce between cores.
    i32 carved = std::min(m_nextBlock.load(std::memory_order_relaxed), m_maxPages * m_blocksPerPage);
    return carved - m_freeBlocks.GetFreeCount();
}

u8* SMiniBlockSafeAlloc::GetSlot(i32 index) const {
    if (!m_created || index < 0 || index >= m_maxPages * m_blocksPerPage) return nullptr;
    return m_blocks[index];
}

void* SMiniBlockSafeAlloc::GetBlock(i32 index) const {
    u8* slot = GetSlot(index);
    return slot ? slot + 4 : nullptr;
}

i64 SMiniBlockSafeAlloc::GetUsedMem() const {
    if (!m_created) return 0;
    i64 pages = std::min<i64>(m_nextPage.load(std::memory_order_relaxed), m_maxPages);
    i64 tables = static_cast<i64>(m_maxPages) * m_blocksPerPage * 16 + static_cast<i64>(m_maxPages) * 12;
    return tables + pages * m_blocksPerPage * m_slotSize;
}

void SMiniBlockSafeAlloc::Clear() {
    if (m_pages) {
        for (i32 p = m_pageStack.Pop(); p >= 0; p = m_pageStack.Pop()) free(m_pages[p]);
    }
    delete[] m_pages;
    delete[] m_blocks;
    m_pages = nullptr;
    m_blocks = nullptr;
    m_freeBlocks.Clear();
    m_pageStack.Clear();
    m_nextBlock.store(0, std::memory_order_relaxed);
    m_nextPage.store(0, std::memory_order_relaxed);
    m_pageSize = m_blockSize = m_slotSize = m_blocksPerPage = m_maxPages = m_maxBlocks = 0;
    m_created = 0;
}

SMiniBlockAlloc::SMiniBlockAlloc(i32 blockSize, i32 maxBlocks) { Create(blockSize, maxBlocks); }

i32 SMiniBlockAlloc::Create(i32 blockSize, i32 maxBlocks) {
    if (m_created || blockSize < 1 || blockSize > 0x7FFFFFFF - 8) return 0;
    if (blockSize <= 7) {
        m_blocksPerPage = 511;
        m_pageSize = kPage;
    } else if (blockSize + 8 <= kPage) {
        m_blocksPerPage = (kPage - 8) / blockSize;
        m_pageSize = kPage;
    } else {
        m_blocksPerPage = 1;
        m_pageSize = blockSize + 8;
    }
    if (m_blocksPerPage == 1)
        m_maxPages = maxBlocks;
    else
        m_maxPages = maxBlocks == -1 ? -1 : static_cast<i32>((static_cast<i64>(maxBlocks) + m_blocksPerPage - 1) / m_blocksPerPage);
    m_blockSize = blockSize;
    m_free = nullptr;
    m_pageList = nullptr;
    m_pageCount = 0;
    m_created = 1;
    return 1;
}

void* SMiniBlockAlloc::Alloc() {
    if (!m_created) return nullptr;
    if (!m_free) {
        if (m_maxPages != -1 && m_pageCount >= m_maxPages) return nullptr;
        u8* page = static_cast<u8*>(malloc(static_cast<size_t>(m_pageSize)));
        if (!page) return nullptr;
        SetNext(page, m_pageList);
        m_pageList = page;
        ++m_pageCount;
        i32 stride = std::max(m_blockSize, 8);
        for (i32 k = 0; k < m_blocksPerPage; ++k) {
            u8* block = page + 8 + static_cast<i64>(k) * stride;
            SetNext(block, m_free);
            m_free = block;
        }
    }
    u8* block = m_free;
    m_free = NextOf(block);
    return block;
}

void SMiniBlockAlloc::Free(void* block) {
    if (!m_created || !block) return;
    SetNext(static_cast<u8*>(block), m_free);
    m_free = static_cast<u8*>(block);
}

void SMiniBlockAlloc::Clear() {
    while (m_pageList) {
        u8* next = NextOf(m_pageList);
        free(m_pageList);
        m_pageList = next;
    }
    m_free = nullptr;
    m_pageCount = 0;
}

SMiniMemAlloc::SMiniMemAlloc(const SMINIMEM_ALLOC_LEVEL* levels, i32 levelCount) { Create(levels, levelCount); }

SMiniMemAlloc::~SMiniMemAlloc() { Clear(); }

i32 SMiniMemAlloc::Create(const SMINIMEM_ALLOC_LEVEL* levels, i32 levelCount) {
    if (m_created) return 0;
    m_created = 1;
    if (!levels) return 1;
    for (i32 i = 0; i < levelCount && i < 255; ++i) {
        if (levels[i].size < 1 || levels[i].size > 0x7FFFFFFF - 16) continue;
        SMiniBlockAlloc* pool = new (std::nothrow) SMiniBlockAlloc(levels[i].size + 1, levels[i].count);
        if (!pool) continue;
        try {
            m_levels.push_back({pool, levels[i].size + 1});
        } catch (...) {
            delete pool;
        }
    }
    std::stable_sort(m_levels.begin(), m_levels.end(),
                     [](const SMINIMEM_LEVEL_INFO& a, const SMINIMEM_LEVEL_INFO& b) { return a.blockSize < b.blockSize; });
    return 1;
}

void* SMiniMemAlloc::Alloc(i32 size) {
    if (!m_created || size < 0 || size > 0x7FFFFFFF - 1) return nullptr;
    i32 need = size + 1;
    auto it = std::lower_bound(m_levels.begin(), m_levels.end(), need,
                               [](const SMINIMEM_LEVEL_INFO& l, i32 n) { return l.blockSize < n; });
    u8* block = nullptr;
    u8 level = 255;
    if (it != m_levels.end()) {
        block = static_cast<u8*>(it->pool->Alloc());
        level = static_cast<u8>(it - m_levels.begin());
    }
    if (!block) {
        // No level fits, or the level is exhausted: the heap serves it rather than failing the caller.
        block = static_cast<u8*>(malloc(static_cast<size_t>(need)));
        level = 255;
        if (!block) return nullptr;
    }
    block[0] = level;
    return block + 1;
}

void SMiniMemAlloc::Free(void* block) {
    if (!block || !m_created) return;
    u8* start = static_cast<u8*>(block) - 1;
    u8 level = start[0];
    if (level == 255)
        free(start);
    else if (level < m_levels.size())
        m_levels[level].pool->Free(start);
}

i64 SMiniMemAlloc::GetMemUsed() const {
    i64 sum = 0;
    for (const auto& l : m_levels) sum += l.pool->GetUsedMem();
    return sum;
}

void SMiniMemAlloc::Clear() {
    for (auto& l : m_levels) delete l.pool;
    m_levels.clear();
}

SMiniFrameAlloc::SMiniFrameAlloc(i32 frameSize) { Create(frameSize); }

i32 SMiniFrameAlloc::Create(i32 frameSize) {
    if (frameSize < 1 || m_frameSize != 0) return 0;
    m_frameSize = frameSize;
    return 1;
}

void* SMiniFrameAlloc::Alloc(i32 bytes) {
    if (bytes < 0 || bytes > m_frameSize) return nullptr;
    if (bytes > m_left || !m_pos) {
        u8* frame = static_cast<u8*>(malloc(static_cast<size_t>(m_frameSize)));
        if (!frame) return nullptr;
        try {
            m_frames.push_back(frame);
        } catch (...) {
            free(frame);
            return nullptr;
        }
        m_pos = frame;
        m_left = m_frameSize;
    }
    u8* out = m_pos;
    m_pos += bytes;
    m_left -= bytes;
    return out;
}

void SMiniFrameAlloc::FreeAll() {
    for (u8* f : m_frames) free(f);
    m_frames.clear();
    m_pos = nullptr;
    m_left = 0;
}

namespace {
constexpr size_t kProfileHeader = 8;
}

void* SMemAllocProfiler::Alloc(i32 size) {
    if (size < 0) return nullptr;
    u8* raw = static_cast<u8*>(malloc(static_cast<size_t>(size) + kProfileHeader));
    if (!raw) return nullptr;
    memcpy(raw + kProfileHeader - 4, &size, 4);
    try {
        ++m_counts[size];
    } catch (...) {
        // The histogram is statistics only; a lost count is not worth failing the allocation.
    }
    m_used += static_cast<u32>(size);
    return raw + kProfileHeader;
}

void SMemAllocProfiler::Free(void* block) {
    if (!block) return;
    u8* raw = static_cast<u8*>(block) - kProfileHeader;
    i32 size;
    memcpy(&size, raw + kProfileHeader - 4, 4);
    m_used -= static_cast<u32>(size);
    free(raw);
}

i32 SMemAllocProfiler::DumpProfile(const char* path) const {
    if (!path) return 0;
    FILE* f = fopen(path, "w");
    if (!f) return 0;
    std::vector<SMEM_PROFILE_INFO> rows;
    for (const auto& [size, times] : m_counts) rows.push_back({size, times});
    std::stable_sort(rows.begin(), rows.end());
    fputs("------------------ Mem Profile -----------------------\n", f);
    fputs("MemSize\tAllocTimes\n", f);
    for (const auto& r : rows) fprintf(f, "%d\t%d\n", r.size, r.times);
    fputs("------------------ End -------------------------------\n\n", f);
    return fclose(f) == 0 ? 1 : 0;
}
