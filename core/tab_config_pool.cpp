#include "core/tab_config_pool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kKeepFrom = size_t{1} << 20;
constexpr size_t kKeepBytes = size_t{64} << 20;
constexpr size_t kGrain = size_t{64} << 10;
constexpr size_t kAlign = 64;

struct SKept {
    char* data;
    size_t capacity;
};

struct SBlockStore {
    std::mutex mu;
    std::vector<SKept> kept;  // oldest first
    size_t bytes = 0;

    // The smallest kept block of at least bytes that a request of that size does not waste more than half of.
    char* Take(size_t want, size_t& capacity) {
        std::lock_guard<std::mutex> hold(mu);
        size_t best = kept.size();
        for (size_t i = 0; i < kept.size(); ++i) {
            const size_t c = kept[i].capacity;
            if (c >= want && c / 2 <= want && (best == kept.size() || c < kept[best].capacity)) best = i;
        }
        if (best == kept.size()) return nullptr;
        char* data = kept[best].data;
        capacity = kept[best].capacity;
        bytes -= capacity;
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(best));
        return data;
    }

    void Give(char* data, size_t capacity) {
        std::vector<char*> drop;
        {
            std::lock_guard<std::mutex> hold(mu);
            kept.push_back(SKept{data, capacity});
            bytes += capacity;
            size_t n = 0;
            while (bytes > kKeepBytes && n < kept.size()) {
                bytes -= kept[n].capacity;
                drop.push_back(kept[n].data);
                ++n;
            }
            kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n));
        }
        for (char* d : drop) std::free(d);
    }
};

// Never destroyed: versions may go after the statics at exit.
SBlockStore& Store() {
    static SBlockStore* store = new SBlockStore;
    return *store;
}

}  // namespace

SCfgBlock& SCfgBlock::operator=(SCfgBlock&& o) noexcept {
    if (this != &o) {
        Reset();
        m_data = o.m_data;
        m_capacity = o.m_capacity;
        o.m_data = nullptr;
        o.m_capacity = 0;
    }
    return *this;
}

u32 SCfgBlock::Make(size_t bytes) {
    Reset();
    if (bytes == 0) bytes = 1;
    if (bytes >= kKeepFrom) {
        size_t capacity = 0;
        if (char* data = Store().Take(bytes, capacity)) {
            m_data = data;
            m_capacity = capacity;
            return 1;
        }
        // A little room over the request, so that the next version of a table that grew a bit still fits.
        bytes = (bytes + bytes / 32 + kGrain - 1) / kGrain * kGrain;
    }
    // On a cache line: the system copies a file's bytes into a misaligned buffer several times slower.
    bytes = (bytes + kAlign - 1) / kAlign * kAlign;
    m_data = static_cast<char*>(std::aligned_alloc(kAlign, bytes));
    if (!m_data) return 0;
    m_capacity = bytes;
    return 1;
}

void SCfgBlock::Reset() {
    if (!m_data) return;
    if (m_capacity >= kKeepFrom) Store().Give(m_data, m_capacity);
    else std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
}
