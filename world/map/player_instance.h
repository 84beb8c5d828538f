// Stand-in for the player's instance components of the maps subsystem: no instance is created yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"

// Instance choice.
class SPlayerInstanceChoicer {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    // The daily and weekly clean-ups of the instance choice.
    void DayClean() {}
    void WeekClean() {}
    // A server script or trap opens a choice for the player; the choice it opened last (0 none).
    void ReqOpen(u32 choice) { m_opened = choice; }
    u32 GetOpenedChoice() const { return m_opened; }

private:
    i32 m_owner = -1;
    u32 m_opened = 0;
};

// Instance entry and records.
class SWPlayerInstance {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    // The player's entry conditions changed.
    void NotifyInstanceCondChged() {}
    // Enters the template's instance (instance -1: a new one). Until instances are created, the entry
    // moves the player to the revive point of the template's running map (SPlayer::ChangeMapToPos); the
    // player's moves report themselves. 1 when the move was asked, 0 without a player.
    u32 EnterInstance(u32 mapTemplateId, i32 instance, i32, i32, u32 revivePoint, u32 mode, i32, i32, i32, i32,
                      i32);
    void OnDamaged() {}
    // Asks for a fresh instance of that map template; until instances are created only the map is kept.
    void ReqResetInstance(u32 mapTemplateId) { m_resetMap = mapTemplateId; }
    u32 GetResetMap() const { return m_resetMap; }

private:
    i32 m_owner = -1;
    u32 m_resetMap = 0;
};
