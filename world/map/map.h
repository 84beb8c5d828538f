// Stand-in for a running map instance of the maps subsystem and the map template row reader: the fields and
// operations the player object asks of the map it stands on. No map instance runs yet and the template table
// is not loaded, so every template row reads as missing. Used on the runner of the map's world.
#pragma once
#include "center/login/cplayer_shrdata.h"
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
    // The second value the instance was created with.
    i32 GetCreateVal2() const { return 0; }
    // The text of the map's extra record (its offset 100), or null without a record.
    const char* GetExtraText() const { return nullptr; }
    // Adds to the bytes sent to the clients of players on this map.
    void AddSentBytes(u32) {}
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
    // The instance columns: map_isinstance, map_instance_reenterable, map_instance_reenterofflinelimit,
    // map_instance_rempos_map_id, map_instance_rempos_rev_id; 0 without a row.
    u32 IsInstance() const { return 0; }
    u32 IsReenterable() const { return 0; }
    i32 ReenterOfflineLimit() const { return 0; }
    i32 RemPosMapId() const { return 0; }
    i32 RemPosRevId() const { return 0; }
};

// Revive point revId (1-based) of the map template's revive table as a position (instance 0); 0 when the
// template or the row does not exist (no revive table is loaded yet).
inline u32 SGetMapRevivePos(u32, i32, SWorldPos&) { return 0; }
