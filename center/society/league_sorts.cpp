// The registry's sorts and pages of a league's member, quit and application lists.
#include <algorithm>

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

}  // namespace

const std::vector<SLeagueMemInfo*>& SCLeagueMgr::GetMemSortResult(SCLeagueObj::SMemCache& cache, u32 core,
                                                                  i32 pageSize, i32 start, i32, i32, u32& total, i32) {
    m_memSort.clear();
    for (auto& e : cache)
        if (!core || e.second.position < 3) m_memSort.push_back(&e.second);
    total = static_cast<u32>(m_memSort.size());
    Page(m_memSort, pageSize, start);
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
                                                                      i32 pageSize, i32 start, i32, i32) {
    m_quitSort.assign(list.begin(), list.end());
    Page(m_quitSort, pageSize, start);
    return m_quitSort;
}

const std::vector<SLeagueApplyInInfo*>& SCLeagueMgr::GetApplyInSortResult(std::map<i32, SLeagueApplyInInfo>& list,
                                                                          i32 pageSize, i32 start, i32, i32) {
    m_applyInSort.clear();
    for (auto& e : list) m_applyInSort.push_back(&e.second);
    Page(m_applyInSort, pageSize, start);
    return m_applyInSort;
}

const std::vector<SLeagueApplyLandInfo*>& SCLeagueMgr::GetApplyLandSortResult(
    std::map<i32, SLeagueApplyLandInfo>& list, i32 pageSize, i32 start, i32, i32) {
    m_applyLandSort.clear();
    for (auto& e : list) m_applyLandSort.push_back(&e.second);
    Page(m_applyLandSort, pageSize, start);
    return m_applyLandSort;
}
