#include "platform/minimem_alloc.h"

#include <sched.h>
#include <sys/mman.h>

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
constexpr size_t kHugePage = size_t{2} << 20;
// Below this a pool's pages stay separate heap blocks: a range would hold a huge page for a few small ones.
constexpr size_t kRangeAtLeast = 2 * kHugePage;

u8* NextOf(const u8* node) {
    u8* next;
    memcpy(&next, node, sizeof(next));
    return next;
}

void SetNext(u8* node, u8* next) { memcpy(node, &next, sizeof(next)); }

constexpr u32 kBusy = 0xFFFFFFFFu;
constexpr u64 kBusyWord = kBusy;  // the holder stores the next sequence when it lets go

// The cache word after a change from old: the next sequence and the new count.
u64 CacheWord(u64 old, u32 count) { return (((old >> 32) + 1) << 32) | count; }

// Cache slots are numbered per thread for every pool at once: a thread holds its number while it lives, and
// the next thread to start takes it over together with whatever indexes the pools' caches of that number hold.
// Nothing depends on the number being unique: a cache is only ever worked on by the party that swapped kBusy
// in.
std::atomic<u64> g_cacheSlotsTaken{0};
thread_local i32 t_cacheSlot = -1;  // -1 not claimed yet; -2 none (all taken, or the thread is ending)

struct SCacheSlotRelease {
    ~SCacheSlotRelease() {
        if (t_cacheSlot >= 0) g_cacheSlotsTaken.fetch_and(~(1ULL << t_cacheSlot));
        t_cacheSlot = -2;
    }
};

[[gnu::noinline]] i32 ClaimCacheSlot() {
    thread_local SCacheSlotRelease release;  // gives the number back when the thread ends
    (void)release;
    u64 taken = g_cacheSlotsTaken.load(std::memory_order_relaxed);
    for (;;) {
        if (taken == ~0ULL) return t_cacheSlot = -2;
        i32 s = __builtin_ctzll(~taken);
        if (g_cacheSlotsTaken.compare_exchange_weak(taken, taken | (1ULL << s))) return t_cacheSlot = s;
    }
}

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
    SCache* caches = new (std::nothrow) SCache[kCaches];
    if (!blocks || !pages || !caches || !m_freeBlocks.Create(static_cast<i32>(capacity), 0) ||
        !m_pageStack.Create(maxPages, 0)) {
        delete[] blocks;
        delete[] pages;
        delete[] caches;
        m_freeBlocks.Clear();
        m_pageStack.Clear();
        return 0;
    }
    m_blocks = blocks;
    m_pages = pages;
    m_caches = caches;
    // A cache holds at most an eighth of the pool, so that one thread never sits on a small pool's blocks.
    m_cacheLimit = static_cast<i32>(std::min<i64>(kCacheSize, capacity / 8));
    if (m_cacheLimit < 2) m_cacheLimit = 0;
    m_nextBlock.store(0, std::memory_order_relaxed);
    m_nextPage.store(0, std::memory_order_relaxed);
    m_pageSize = pageSize;
    m_blockSize = blockSize;
    m_slotSize = slot;
    m_blocksPerPage = perPage;
    m_maxPages = maxPages;
    m_maxBlocks = maxBlocks;
    m_pageStride = (static_cast<size_t>(pageSize) + 8 + 63) & ~static_cast<size_t>(63);
    const size_t bytes = static_cast<size_t>(maxPages) * m_pageStride;
    if (bytes >= kRangeAtLeast) {
        // Reserved, not committed: only the pages carved are ever touched.
        const size_t want = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
        void* at = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at != MAP_FAILED) {
            // The range starts on a huge-page boundary; the slack before and after goes back.
            const uintptr_t base = reinterpret_cast<uintptr_t>(at);
            const uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
            const size_t used = want - kHugePage;
            if (start > base) munmap(at, start - base);
            if (base + want > start + used) munmap(reinterpret_cast<void*>(start + used), base + want - start - used);
            m_range = reinterpret_cast<u8*>(start);
            m_rangeBytes = used;
            (void)madvise(m_range, m_rangeBytes, MADV_HUGEPAGE);
        }
    }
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
    u8* page = m_range ? m_range + static_cast<size_t>(p) * m_pageStride
                       : static_cast<u8*>(malloc(static_cast<size_t>(m_pageSize) + 8));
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

inline SMiniBlockSafeAlloc::SCache* SMiniBlockSafeAlloc::MyCache() const {
    i32 s = t_cacheSlot;
    if (s < 0) {
        if (s != -1) return nullptr;
        s = ClaimCacheSlot();
        if (s < 0) return nullptr;
    }
    static_assert(kCaches == 64, "a claimed slot is a bit of one 64-bit word");
    return m_cacheLimit ? m_caches + s : nullptr;
}

i32 SMiniBlockSafeAlloc::FillCache(SCache* cache) {
    i32 got[kCacheSize / 2];
    i32 n = m_freeBlocks.PopMany(got, m_cacheLimit / 2);
    for (i32 k = 0; k < n; ++k) cache->items[k] = got[n - 1 - k];
    return n;
}

i32 SMiniBlockSafeAlloc::AllocIdx() {
    if (!m_created) return -1;
    i32 i = -1;
    if (SCache* c = MyCache()) {
        u64 w = c->word.exchange(kBusyWord, std::memory_order_acquire);
        u32 n = static_cast<u32>(w);
        // Busy: another thread is taking this cache back; the shared stack serves meanwhile.
        if (n != kBusy) {
            if (n == 0) n = static_cast<u32>(FillCache(c));
            if (n > 0) i = c->items[--n];
            c->word.store(CacheWord(w, n), std::memory_order_release);
        }
    }
    if (i < 0) i = AllocSlow();
    if (i < 0) return -1;
    u32 header = static_cast<u32>(i);
    memcpy(m_blocks[i], &header, 4);
    return i;
}

i32 SMiniBlockSafeAlloc::AllocSlow() {
    for (i32 tries = 0;;) {
        i32 i = m_freeBlocks.Pop();
        if (i >= 0) return i;
        if (tries < kRefillTries) {
            Refill();
            ++tries;
            continue;
        }
        i32 state = 0;
        i = Reclaim(state);
        if (i >= 0) return i;
        // A refill still adding its page's blocks, or a cache in use: the blocks are not gone, only late.
        if (state == 2 && m_carving.load() == 0) return -1;
        sched_yield();
    }
}

i32 SMiniBlockSafeAlloc::Reclaim(i32& state) {
    u64 seen[kCaches];
    state = 1;
    i32 unsettled = 0;
    for (i32 s = 0; s < kCaches; ++s) {
        SCache* c = m_caches + s;
        u64 w = c->word.load(std::memory_order_acquire);
        seen[s] = w;
        u32 n = static_cast<u32>(w);
        if (n == 0) continue;
        if (n == kBusy ||
            !c->word.compare_exchange_strong(w, kBusyWord, std::memory_order_acquire, std::memory_order_relaxed)) {
            unsettled = 1;
            continue;
        }
        // The rest reach the shared stack before the cache is let go, so they are never out of every view.
        if (n > 1) m_freeBlocks.PushMany(c->items, static_cast<i32>(n) - 1);
        i32 i = c->items[n - 1];
        c->word.store(CacheWord(w, 0), std::memory_order_release);
        return i;
    }
    if (unsettled) return -1;
    // Every cache idle and empty on both passes, unchanged between them, and the stack empty in between: at
    // that moment no free block was left anywhere.
    i32 i = m_freeBlocks.Pop();
    if (i >= 0) return i;
    for (i32 s = 0; s < kCaches; ++s)
        if (m_caches[s].word.load(std::memory_order_acquire) != seen[s]) return -1;
    state = 2;
    return -1;
}

void* SMiniBlockSafeAlloc::Alloc() {
    i32 i = AllocIdx();
    return i < 0 ? nullptr : m_blocks[i] + 4;
}

void SMiniBlockSafeAlloc::FreeIdx(i32 index) {
    if (!m_created || index < 0 || index >= m_maxPages * m_blocksPerPage || !m_blocks[index]) return;
    if (SCache* c = MyCache()) {
        u64 w = c->word.exchange(kBusyWord, std::memory_order_acquire);
        u32 n = static_cast<u32>(w);
        if (n != kBusy) {
            if (n >= static_cast<u32>(m_cacheLimit)) {
                // Full: the older half goes to the shared stack, the recent half stays.
                u32 half = n / 2;
                m_freeBlocks.PushMany(c->items, static_cast<i32>(half));
                memmove(c->items, c->items + half, (n - half) * sizeof(i32));
                n -= half;
            }
            c->items[n++] = index;
            c->word.store(CacheWord(w, n), std::memory_order_release);
            return;
        }
    }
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
    i32 cached = 0;
    for (i32 s = 0; s < kCaches; ++s) {
        u32 n = static_cast<u32>(m_caches[s].word.load(std::memory_order_relaxed));
        if (n != kBusy) cached += static_cast<i32>(n);
    }
    return carved - m_freeBlocks.GetFreeCount() - cached;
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
        for (i32 p = m_pageStack.Pop(); p >= 0; p = m_pageStack.Pop())
            if (!m_range) free(m_pages[p]);
    }
    if (m_range) munmap(m_range, m_rangeBytes);
    m_range = nullptr;
    m_rangeBytes = m_pageStride = 0;
    delete[] m_pages;
    delete[] m_blocks;
    delete[] m_caches;
    m_pages = nullptr;
    m_blocks = nullptr;
    m_caches = nullptr;
    m_cacheLimit = 0;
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
