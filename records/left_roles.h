// The role ids of the players a registry (the center's or a world's) let go lately, by their player id (the
// center's session number, never the role's id): money given back after its player left is still stored or
// mailed to his role. A session number is not used twice in a run until the counter wraps past 2^32.
// Kept kKeepPasses one-second passes, at most kMax entries (the oldest go first). One core thread.
#pragma once
#include <deque>

#include "platform/base.h"

class SLeftRoles {
public:
    static constexpr u32 kKeepPasses = 600, kMax = 4096;

    // Remembers the player's role; a role id 0 is not kept.
    void Keep(u32 playerId, u32 roleId, i32 dbIndex) {
        if (playerId == 0 || roleId == 0) return;
        if (m_left.size() >= kMax) m_left.pop_front();
        m_left.push_back(SEntry{playerId, roleId, dbIndex, m_passes});
    }
    // 1 with the role of the latest player of that id let go within the kept passes; 0 (nothing written)
    // when none is kept.
    u32 Find(u32 playerId, u32& roleId, i32& dbIndex) const {
        for (auto it = m_left.rbegin(); it != m_left.rend(); ++it) {
            if (it->playerId != playerId) continue;
            roleId = it->roleId;
            dbIndex = it->dbIndex;
            return 1;
        }
        return 0;
    }
    // Once a second: entries older than kKeepPasses passes go.
    void Pass() {
        ++m_passes;
        while (!m_left.empty() && m_passes - m_left.front().pass > kKeepPasses) m_left.pop_front();
    }

private:
    struct SEntry {
        u32 playerId, roleId;
        i32 dbIndex;
        u32 pass;
    };
    std::deque<SEntry> m_left;
    u32 m_passes = 0;
};
