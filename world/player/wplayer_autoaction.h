// The player's automatic skill casting: a continuous cast repeated while the avatar is idle and a forced
// cast tried once, run step by step from the 10-per-second tick, casting from the avatar's skill list. A
// plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SWPlayerAutoAction {
public:
    struct SCast {
        u32 skill = 0;  // valid from 1 to 4000
        i32 kind = 0;   // -1: target is an actor's unique id
        i32 target = 0;
        i32 extra = 0;
    };

    // Binds the component to the player of that pool index (idle, no casts) / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // With a living avatar: enters auto mode (after StopCurAction, auto-cast flags 1) when not in it, then
    // sets the continuous or the forced cast.
    void ContiAutoCast(u32 skill, i32 kind, i32 target, i32 extra);
    void ForceAutoCast(u32 skill, i32 kind, i32 target, i32 extra);
    // The player stopped, died or left the map: a pending forced cast fails, auto mode ends, the casts clear.
    void StopCurAction();
    // The 10-per-second tick: counts the delay down, else runs one step in auto mode: the forced cast first,
    // the continuous one while the avatar stands idle; a target out of reach is run to.
    void Active();

    u32 GetMode() const { return m_mode; }
    i32 GetDelay() const { return m_delay; }
    const SCast& GetContiCast() const { return m_conti; }
    const SCast& GetForceCast() const { return m_force; }

private:
    void SetMode(u32 mode);
    // The report of the forced cast goes nowhere: the client is not told.
    void SendForceCastResult(u32) {}

    i32 m_delay = 0;
    i32 m_owner = -1;
    u32 m_mode = 0;
    SCast m_conti;
    SCast m_force;
};
