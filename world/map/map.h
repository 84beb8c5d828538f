// Stand-in for a running map instance of the maps subsystem and the map template row reader: the fields and
// operations the player object asks of the map it stands on. No map instance runs yet and the template table
// is not loaded, so every template row reads as missing. Used on the runner of the map's world.
#pragma once
#include "platform/base.h"

class SNpc;
class SPlayer;

class SMap {
public:
    u32 IsValid() const { return 0; }
    u32 IsInstance() const { return 0; }
    u32 IsGamingInstance() const { return 0; }
    // The template's type (column 8).
    i32 GetType() const { return 0; }
    u32 GetTemplateID() const { return 0; }
    u32 GetInstanceId() const { return 0; }
    // The first value the instance was created with, printed as its level.
    i32 GetLevel() const { return 0; }
    // The map's director, or null.
    SNpc* GetDirector() const { return nullptr; }
    // One member of team `team` arrived (delta 1) or left (-1).
    void OnLocalTeamMembChg(u32, i32) {}
    // The player asks to leave; 1 when leaving is accepted.
    u32 OnPlayerReqLeave(SPlayer*) { return 1; }
};

// The template table's row of a map template id (row id - 1).
class SMapTemplateQueryer {
public:
    explicit SMapTemplateQueryer(u32) {}
    // 0 when the row does not exist.
    u32 IsValid() const { return 0; }
    // A column by index; -1 without a row.
    i32 GetInt(int) const { return -1; }
};
