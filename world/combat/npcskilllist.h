// Stand-in for the skill list of an actor of the combat subsystem: it keeps the ids of the skills added to it;
// its once-a-second and per-tick steps do nothing until skills run. Used on the runner of the actor's world.
#pragma once
#include <algorithm>
#include <vector>

#include "platform/base.h"

class SNpcSkillList {
public:
    void Init(int ownerIndex) {
        m_owner = ownerIndex;
        m_skills.clear();
    }
    void Unit() {
        m_owner = -1;
        m_skills.clear();
    }
    // Once a second, and every 50 ms tick (the effect-group step).
    void Active() {}
    void Active20() {}
    // Adds a skill once; 1 when added, 0 for id 0 or a skill already held.
    u32 AddSkill(u32 id, u32) {
        if (id == 0 || FindSkill(id)) return 0;
        m_skills.push_back(id);
        return 1;
    }
    // Removes a held skill; 1 when it was held.
    u32 RemoveSkill(u32 id) {
        auto it = std::find(m_skills.begin(), m_skills.end(), id);
        if (it == m_skills.end()) return 0;
        m_skills.erase(it);
        return 1;
    }
    u32 FindSkill(u32 id) const { return std::find(m_skills.begin(), m_skills.end(), id) != m_skills.end() ? 1 : 0; }
    u32 GetSkillCount() const { return static_cast<u32>(m_skills.size()); }

private:
    int m_owner = -1;
    std::vector<u32> m_skills;
};
