// Stand-in for the action state machine of an actor: it keeps the current doing and the two stand-to-relax
// times; the frame step and the commands that change the doing come with the action state machine. Used on
// the runner of the actor's world.
#pragma once
#include "platform/base.h"

enum SNpcActionType : u32 {
    npcdo_none = 0,
    npcdo_stand = 1,
    npcdo_run = 2,
    npcdo_skill = 3,
    npcdo_hurt = 4,
    npcdo_death = 5,
    npcdo_revive = 6,
    npcdo_specialaction = 7,
};

class SNpcAction {
public:
    void Init(int ownerIndex) {
        m_owner = ownerIndex;
        m_doing = npcdo_stand;
    }
    void Unit() {
        m_owner = -1;
        m_doing = npcdo_none;
    }
    // Advances the activity by ms of game time.
    void Active(u32) {}
    u32 GetCurDoing() const { return m_doing; }
    // The doing shown to clients and its four parameters (none yet); the client action playing and its frame
    // (the stand animation, code 0, until motion playback).
    u32 GetBroadcastDoing(u32 params[4]) const {
        for (int i = 0; i < 4; ++i) params[i] = 0;
        return m_doing;
    }
    u32 GetCurCAct() const { return 0; }
    u32 GetCurCActFrame() const { return 0; }
    void SetCurDoing(u32 doing) { m_doing = doing; }
    // Stops an activity tied to the actor's position (a map change: 20 on leaving, 10 after arriving).
    void StopPosRelativeAct(u32) {}
    void RefreshLandPos() {}
    void OnActGroupChged() {}
    void OnChgRes() {}
    // The two stand-to-relax times, in ticks.
    void SetRelaxTime(u32 which, u32 ticks) { m_relax[which ? 1 : 0] = ticks; }
    u32 GetRelaxTime(u32 which) const { return m_relax[which ? 1 : 0]; }

private:
    int m_owner = -1;
    u32 m_doing = npcdo_none;
    u32 m_relax[2] = {0, 0};
};
