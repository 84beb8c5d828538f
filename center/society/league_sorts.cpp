// The registry's sorts and pages of a league's member, quit and application lists.
#include <algorithm>
#include <cstring>

#include "center/society/center_leaguemgr.h"

namespace {

// Drops the first start entries of v and keeps at most pageSize of the rest; negative values give nothing.
template <typename T>
void Page(std::vector<T>& v, i32 pageSize, i32 start) {
    if (pageSize <= 0 || start < 0 || static_cast<size_t>(start) >= v.size()) {
        v.clear();
        return;
    }
    v.erase(v.begin(), v.begin() + start);
    if (v.size() > static_cast<size_t>(pageSize)) v.resize(static_cast<size_t>(pageSize));
}

// A strict weak order on entries by one integer (larger first when desc), or none (keep the order).
template <typename T>
struct SKeyOrder {
    i64 (*key)(const T&) = nullptr;
    bool desc = false;
    bool operator()(const T* a, const T* b) const { return desc ? key(*a) > key(*b) : key(*a) < key(*b); }
    bool operator()(const T& a, const T& b) const { return desc ? key(a) > key(b) : key(a) < key(b); }
};

using SMem = SLeagueMemInfo;
i64 Offline(const SMem& m) { return m.offlineTime != 0 ? 1 : 0; }
// Online first, then position: one key of two parts.
i64 OnlinePos(const SMem& m) { return Offline(m) * 256 + m.position; }
i64 Level(const SMem& m) { return m.level; }
i64 Prof(const SMem& m) { return m.profession; }
i64 Pos(const SMem& m) { return m.position; }
i64 Contribute(const SMem& m) { return m.curContribute; }
// Ascending: online first, then the largest offline time first; descending the reverse.
i64 OfflineTime(const SMem& m) { return m.offlineTime == 0 ? -(i64{1} << 33) : -static_cast<i64>(m.offlineTime); }
// Position ascending, then the higher level first.
i64 PosLevel(const SMem& m) { return static_cast<i64>(m.position) * 65536 + (65535 - m.level); }

// The member order of key and direction with a statistic period; false for none (map order).
bool MemOrder(i32 key, i32 dir, i32 period, SKeyOrder<SMem>& o, i32& stat) {
    if (dir != 0 && dir != 1) return false;
    const bool d1 = dir == 1;
    stat = -1;
    switch (key) {
        case -1:
        case 0:
            o = {OnlinePos, d1};
            return true;
        case 1:
            o = {Level, !d1};
            return true;
        case 2:
            o = {Prof, d1};
            return true;
        case 3:
            o = {Pos, d1};
            return true;
        case 4:
            o = {Contribute, !d1};
            return true;
        case 5:
            o = {OfflineTime, d1};
            return true;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            if (period < 0 || period > 2) return false;
            stat = key - 11;
            o.desc = !d1;
            return true;
        case 16:
            if (!d1) return false;
            o = {PosLevel, false};
            return true;
        default:
            return false;
    }
}

using SQuit = SLeagueQuitMemInfo;
i64 QLevel(const SQuit& q) { return q.level; }
i64 QProf(const SQuit& q) { return q.profession; }
i64 QTime(const SQuit& q) { return q.quitTime; }
i64 QReason(const SQuit& q) { return static_cast<i64>(std::strlen(q.reason)); }

using SApply = SLeagueApplyInInfo;
i64 ALevel(const SApply& a) { return a.level; }
i64 AProf(const SApply& a) { return a.profession; }
i64 ATime(const SApply& a) { return a.time; }
i64 AReason(const SApply& a) { return static_cast<i64>(std::strlen(a.reason)); }

// Level (keys -1, 0, 1), profession (2), a time (timeKey) and a reason's length (timeKey + 1).
template <typename T>
bool ListOrder(i32 key, i32 dir, i32 timeKey, i64 (*level)(const T&), i64 (*prof)(const T&), i64 (*time)(const T&),
               i64 (*reason)(const T&), SKeyOrder<T>& o) {
    if (dir != 0 && dir != 1) return false;
    const bool d1 = dir == 1;
    if (key == -1 || key == 0 || key == 1) o = {level, !d1};
    else if (key == 2) o = {prof, d1};
    else if (key == timeKey) o = {time, d1};
    else if (key == timeKey + 1) o = {reason, !d1};
    else return false;
    return true;
}

// A member key, either sign, lies within +-2^33: biased it takes 35 bits, the name index the 29 below.
constexpr u32 kMemIndexBits = 29;
constexpr u64 kMemIndexMask = (u64{1} << kMemIndexBits) - 1;
constexpr i64 kMemKeyBias = i64{1} << 34;
constexpr u64 kMemKeyMask = (u64{1} << 35) - 1;

// Orders the words by their key bits alone, a byte at a time from the lowest and only the bytes in which the
// keys differ; each pass is stable, so words of one key keep the order they came in.
void SortByKey(std::vector<u64>& words, std::vector<u64>& spare) {
    u64 any = 0, all = ~u64{0};
    for (u64 w : words) any |= w, all &= w;
    const u64 differ = (any ^ all) >> kMemIndexBits;
    spare.resize(words.size());
    for (u32 shift = 0; shift < 64 && (differ >> shift) != 0; shift += 8) {
        if (((differ >> shift) & 0xFF) == 0) continue;
        const u32 at = kMemIndexBits + shift;
        u32 start[257] = {};
        for (u64 w : words) ++start[((w >> at) & 0xFF) + 1];
        for (u32 b = 1; b < 257; ++b) start[b] += start[b - 1];
        for (u64 w : words) spare[start[(w >> at) & 0xFF]++] = w;
        words.swap(spare);
    }
}

}  // namespace

const std::vector<SLeagueMemInfo*>& SCLeagueMgr::GetMemSortResult(SCLeagueObj::SMemCache& cache, u32 core,
                                                                  i32 pageSize, i32 start, i32 key, i32 dir,
                                                                  u32& total, i32 period) {
    const std::vector<SLeagueMemInfo*>& byName = cache.ByName();
    m_memSort.clear();
    SKeyOrder<SMem> o;
    i32 stat = -1;
    if (!MemOrder(key, dir, period, o, stat)) {
        for (SMem* m : byName)
            if (!core || m->position < 3) m_memSort.push_back(m);
        total = static_cast<u32>(m_memSort.size());
        Page(m_memSort, pageSize, start);
        return m_memSort;
    }
    // Each candidate's key is read once into one word, the name order's index below it, in name order: a
    // stable sort of the words by key is the stable sort of the members (equal keys keep name order).
    m_memKeys.clear();
    const u32 n = static_cast<u32>(byName.size());
    for (u32 i = 0; i < n; ++i) {
        const SMem& m = *byName[i];
        if (core && m.position >= 3) continue;
        const i64 k = stat >= 0 ? static_cast<i64>(m.statistic[stat][period]) : o.key(m);
        // Descending by the complement, not the negation: near keys stay near in their low bits.
        u64 word = static_cast<u64>(k + kMemKeyBias);
        if (o.desc) word ^= kMemKeyMask;
        m_memKeys.push_back((word << kMemIndexBits) | i);
    }
    total = static_cast<u32>(m_memKeys.size());
    if (pageSize <= 0 || start < 0 || static_cast<u32>(start) >= total) return m_memSort;
    SortByKey(m_memKeys, m_memSpare);
    const u32 first = static_cast<u32>(start), want = static_cast<u32>(pageSize);
    const u32 last = total - first < want ? total : first + want;
    for (u32 j = first; j < last; ++j) m_memSort.push_back(byName[m_memKeys[j] & kMemIndexMask]);
    return m_memSort;
}

const std::vector<SLeagueCoreMemInfo>& SCLeagueMgr::GetCoreMemSortResult(const SCLeagueObj::SMemCache& cache) {
    m_coreSort.clear();
    for (const auto& e : cache) {
        const SLeagueMemInfo& m = e.second;
        if (m.position >= 3) continue;
        SLeagueCoreMemInfo c;
        std::copy(m.name, m.name + sizeof m.name, c.name);
        c.level = m.level;
        c.position = m.position;
        c.online = m.offlineTime == 0 ? 1 : 0;
        m_coreSort.push_back(c);
    }
    std::reverse(m_coreSort.begin(), m_coreSort.end());
    return m_coreSort;
}

const std::vector<SLeagueQuitMemInfo>& SCLeagueMgr::GetQuitSortResult(std::vector<SLeagueQuitMemInfo>& list,
                                                                      i32 pageSize, i32 start, i32 key, i32 dir) {
    SKeyOrder<SQuit> o;
    if (ListOrder<SQuit>(key, dir, 9, QLevel, QProf, QTime, QReason, o)) std::stable_sort(list.begin(), list.end(), o);
    m_quitSort.assign(list.begin(), list.end());
    Page(m_quitSort, pageSize, start);
    return m_quitSort;
}

const std::vector<SLeagueApplyInInfo*>& SCLeagueMgr::GetApplyInSortResult(std::map<i32, SLeagueApplyInInfo>& list,
                                                                          i32 pageSize, i32 start, i32 key, i32 dir) {
    m_applyInSort.clear();
    for (auto& e : list) m_applyInSort.push_back(&e.second);
    SKeyOrder<SApply> o;
    if (ListOrder<SApply>(key, dir, 6, ALevel, AProf, ATime, AReason, o))
        std::stable_sort(m_applyInSort.begin(), m_applyInSort.end(), o);
    Page(m_applyInSort, pageSize, start);
    return m_applyInSort;
}

const std::vector<SLeagueApplyLandInfo*>& SCLeagueMgr::GetApplyLandSortResult(
    std::map<i32, SLeagueApplyLandInfo>& list, i32 pageSize, i32 start, i32, i32) {
    // No order is defined on land applications: operation id order for every key.
    m_applyLandSort.clear();
    for (auto& e : list) m_applyLandSort.push_back(&e.second);
    Page(m_applyLandSort, pageSize, start);
    return m_applyLandSort;
}
