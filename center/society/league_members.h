// What a center league keeps about the people around it: its cached members, the members who left, its
// course, and the pending applications to join and for land. The league object owns the lists
// (center_leagueobj.h); the registry's sorts page them.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base.h"
#include "platform/logic_uuid.h"

struct SLeagueMemInfo {
    static constexpr u32 kKinds = 5, kPeriods = 3;
    char name[17] = {};
    u8 position = 0;
    u16 level = 0;
    u8 profession = 0;
    i32 curContribute = 0;
    i32 allContribute = 0;
    u32 offlineTime = 0;  // 0 while online
    // Kind 0 build, 1 protect, 2 stored gold, 3 stored premium currency, 4 race; period 0 week, 1 month, 2 all.
    u32 statistic[kKinds][kPeriods] = {};
    u32 weekStamp = 0;
    u32 monthStamp = 0;
};

// A league's members by role name (byte-wise). Beside the map it keeps the members in name order as a flat
// list, which the member searches sort on every query; it is rebuilt on the first query after a member
// joined, left or was renamed, never on a change of a member's figures.
class SLeagueMemCache : private std::map<std::string, SLeagueMemInfo> {
    using Base = std::map<std::string, SLeagueMemInfo>;

public:
    using Base::at;
    using Base::begin;
    using Base::const_iterator;
    using Base::count;
    using Base::empty;
    using Base::end;
    using Base::find;
    using Base::iterator;
    using Base::size;
    using Base::value_type;

    SLeagueMemCache() = default;
    // A copy's flat list is its own: rebuilt from its own map on its first query.
    SLeagueMemCache(const SLeagueMemCache& o) : Base(o), m_orderStale(1) {}
    SLeagueMemCache(SLeagueMemCache&& o) noexcept : Base(std::move(o)), m_orderStale(1) { o.clear(); }
    SLeagueMemCache& operator=(const SLeagueMemCache& o) {
        Base::operator=(o);
        m_orderStale = 1;
        return *this;
    }
    SLeagueMemCache& operator=(SLeagueMemCache&& o) noexcept {
        Base::operator=(std::move(o));
        m_orderStale = 1;
        o.clear();
        return *this;
    }

    SLeagueMemInfo& operator[](const std::string& name) {
        auto [it, added] = Base::try_emplace(name);
        if (added) m_orderStale = 1;
        return it->second;
    }
    template <typename K>
    std::pair<iterator, bool> emplace(K&& name, const SLeagueMemInfo& m) {
        auto r = Base::emplace(std::forward<K>(name), m);
        if (r.second) m_orderStale = 1;
        return r;
    }
    iterator erase(const_iterator it) {
        m_orderStale = 1;
        return Base::erase(it);
    }
    iterator erase(iterator it) { return erase(const_iterator(it)); }
    void clear() {
        Base::clear();
        m_byName.clear();
        m_orderStale = 0;
    }
    // The members in name order; valid until a member joins, leaves or is renamed.
    const std::vector<SLeagueMemInfo*>& ByName() const {
        if (m_orderStale) {
            m_byName.clear();
            for (auto& e : const_cast<SLeagueMemCache&>(*this)) m_byName.push_back(&e.second);
            m_orderStale = 0;
        }
        return m_byName;
    }

private:
    mutable std::vector<SLeagueMemInfo*> m_byName;
    mutable u8 m_orderStale = 0;
};

struct SLeagueQuitMemInfo {
    char name[17] = {};
    u16 level = 0;
    u8 profession = 0;
    u32 quitTime = 0;
    char reason[25] = {};
};

struct SLeagueCourseInfo {
    u32 time = 0;
    char text[51] = {};
};

struct SLeagueApplyInInfo {
    i32 opId = 0;
    SLUUID roleId;
    char name[17] = {};
    u16 level = 0;
    u8 profession = 0;
    u32 time = 0;
    char reason[25] = {};
    u32 attr17 = 0, attr18 = 0;
};

struct SLeagueApplyLandInfo {
    i32 opId = 0;
    SLUUID roleId;
    char name[17] = {};
    u16 land = 0;
    u16 syncAttr1 = 0;
};

// A member in one of positions 0..2, as the core page shows him.
struct SLeagueCoreMemInfo {
    char name[17] = {};
    u16 level = 0;
    u8 position = 0;
    u8 online = 0;
};
