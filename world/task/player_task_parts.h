// Stand-in for the player components of the tasks subsystem other than the task list, the quiz
// (playeranswer.h), the first gifts (player_firstgift.h) and the daily sign-in (player_signup.h): duels and the
// activity sign-up agent, each bound to its player and doing nothing yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"
#include "world/task/player_firstgift.h"
#include "world/task/player_signup.h"
#include "world/task/playeranswer.h"

// Duels.
class SPlayerFight {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }

private:
    i32 m_owner = -1;
};

// The sign-up agent.
class SWPlayerSignuper {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }

private:
    i32 m_owner = -1;
};
