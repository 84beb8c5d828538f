// Stand-in for the creature (pet) object of the pets-and-rides subsystem: what the game-event log reads of a
// creature (its single-value attributes, its template's texts, template id, star level, skills and UUID).
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

enum SCreatureUnaryAttr : i32 {
    SCUA_FIT = 3,  // fitness
    SCUA_COUNT = 16,
};

// The creature's learnt skills.
class SCreatureSkillList {
public:
    u32 GetCount() const { return m_count; }
    u32 m_count = 0;
};

// Used on the owning world's runner.
class SCreature {
public:
    // 0 outside the attributes.
    i32 GetUnaryAttr(SCreatureUnaryAttr attr) const {
        return static_cast<u32>(attr) < SCUA_COUNT ? m_unary[attr] : 0;
    }
    // Column 1 is the template's name; null for any other column or when the template has none.
    const char* GetTemplateStrVal(int column) const { return column == 1 ? m_templateName : nullptr; }

    i32 m_unary[SCUA_COUNT] = {};
    const char* m_templateName = nullptr;  // not owned; outlives the creature
    i32 m_templateId = 0;
    i32 m_starLv = 0;
    SCreatureSkillList m_skillList;
    SLUUID m_uuid;
};
