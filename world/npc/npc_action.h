// Stand-in for the action state machine of an actor: it keeps the current doing, the two stand-to-relax
// times and the motion control it plays its actions on; the commands that change the doing come with the
// action state machine. Used on the runner of the actor's world.
#pragma once
#include "platform/base.h"
#include "world/npc/npc_motion_ctrl.h"

enum SNpcActionType : u32 {
    npcdo_none = 0,
    npcdo_stand = 1,
    npcdo_run = 2,
    npcdo_skill = 3,
    npcdo_hurt = 4,
    npcdo_death = 5,
    npcdo_revive = 6,
    npcdo_specialaction = 7,
    npcdo_caught = 9,
    npcdo_jump = 11,
    npcdo_standup = 12,
    npcdo_dodge = 13,
    npcdo_fly = 14,
    npcdo_bigturn = 15,
    npcdo_num = 16,
};

class SNpcAction {
public:
    void Init(int ownerIndex) {
        m_owner = ownerIndex;
        m_doing = npcdo_stand;
        m_motion.Init(ownerIndex);
        m_envChk = 0;
        m_skillDone = 0;
        m_hits = m_preHits = 0;
        m_lastHit = m_lastPreHit = -1;
    }
    void Unit() {
        m_owner = -1;
        m_doing = npcdo_none;
        m_motion.Unit();
    }
    // Advances the activity by ms of game time: the motion plays on.
    void Active(u32 ms) { m_motion.Active(ms); }
    SNpcMotionCtrl* GetMotionCtrl() { return &m_motion; }
    // Motion playback's events: a physics key holds without moving (the surroundings want a new look), the
    // action's skill counts as done, a damage key's hit and pre-hit frames.
    void RequestEnvChk() { m_envChk = 1; }
    u32 ChkEnv() {
        const u32 v = m_envChk;
        m_envChk = 0;
        return v;
    }
    void OnSkillDoneTrigger() { ++m_skillDone; }
    u32 GetSkillDoneCount() const { return m_skillDone; }
    void OnActHit(i32 key, u32 pre) {
        if (pre)
            ++m_preHits, m_lastPreHit = key;
        else
            ++m_hits, m_lastHit = key;
    }
    u32 GetHitCount(u32 pre) const { return pre ? m_preHits : m_hits; }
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
    SNpcMotionCtrl m_motion;
    u32 m_envChk = 0;
    u32 m_skillDone = 0;
    u32 m_hits = 0, m_preHits = 0;
    i32 m_lastHit = -1, m_lastPreHit = -1;
    u32 m_relax[2] = {0, 0};
};
