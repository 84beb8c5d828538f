// Stand-in for the player's team agent of the world-side society agents: no team yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"

// The player's team.
class SWPlayerTeamAgent {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    void RegInWorld() {}
    void UnRegInWorld() {}
    // Asks to leave the team.
    void ReqLeave() {}
    // A team request to receive a task, passed on to the members once teams run; nothing yet.
    void ReqTaskRcv(u32, i32, i32) {}
    // The team's member count; 0 without a team record.
    i32 GetMemberCnt() const { return 0; }
    // 1 when the player leads its team.
    u32 IsLeader() const { return 0; }

private:
    i32 m_owner = -1;
};
