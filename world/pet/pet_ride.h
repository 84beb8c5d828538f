// Stand-in for the ride (mount) object of the pets-and-rides subsystem: what the game-event log reads of a
// ride (its colour, its template's name, level, feed level, template id and UUID).
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

// Used on the owning world's runner.
class SRide {
public:
    i32 GetColor() const { return m_color; }
    // The template's name, or null when it has none.
    const char* GetTemplateName() const { return m_templateName; }

    i32 m_color = 0;
    const char* m_templateName = nullptr;  // not owned; outlives the ride
    i32 m_level = 0;
    i32 m_feedLv = 0;
    i32 m_templateId = 0;
    SLUUID m_uuid;
};
