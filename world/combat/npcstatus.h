// Stand-in for an actor's status list of the combat subsystem: it keeps the templates of the statuses added
// to it (no status table, rules or effects yet), and common events raised on it change nothing. Used on the
// runner of the actor's world.
#pragma once
#include <algorithm>
#include <vector>

#include "platform/base.h"

class SStatus;

class SNpcStatusList {
public:
    // Binds the list to its actor's pool slot / lets go of every status.
    void Init(int ownerIndex) {
        m_owner = ownerIndex;
        m_templates.clear();
    }
    void Unit() {
        m_owner = -1;
        m_templates.clear();
    }
    // The once-a-second step and the events the actor raises; no status reacts yet.
    void Active1FPS() {}
    void OnMoved() {}
    void OnChgMap() {}
    void OnChgMapDone() {}
    void OnLvChg() {}
    // Raises a common status event (15, 16, 19 or 24 from the player object).
    void OnCommonEvent(int, int, int) {}
    // Adds a status of template templateId (0 adds nothing) with that caster; the new status id (1-based
    // count of statuses added), 0 when nothing was added.
    u32 AddStatus(int caster, u32 templateId, u32 = 0, u32 = 0, u32 = 0, u32 = 0, SStatus** out = nullptr,
                  u32 = 0, u32 = 0, int = -2) {
        (void)caster;
        if (out) *out = nullptr;
        if (templateId == 0) return 0;
        m_templates.push_back(templateId);
        return ++m_added;
    }
    // Removes every status of that template.
    void RmvStatusByTemplateID(u32 templateId) {
        m_templates.erase(std::remove(m_templates.begin(), m_templates.end(), templateId), m_templates.end());
    }
    // 1 when a status of that template is held.
    u32 HasStatus(u32 templateId) const {
        return std::find(m_templates.begin(), m_templates.end(), templateId) != m_templates.end() ? 1 : 0;
    }

private:
    int m_owner = -1;
    std::vector<u32> m_templates;
    u32 m_added = 0;
};
