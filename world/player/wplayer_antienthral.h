// Anti-addiction: what a player subject to the online-time rules may keep of its gains, by the account's
// accumulated online time T (18000 - the allowance left at login + the seconds online since): full gains below
// 3 hours, half from 3 hours, none from 5 hours; and the periodic banners about the time played. A plain member
// of the player object, used on the owning world's runner only.
#pragma once
#include "platform/base.h"

enum SAntithralState : u32 {
    SATS_UNSET = 0,
    SATS_NORMAL = 1,
    SATS_HALF = 2,
    SATS_ZERO = 3,
};

class SWPlayerAntienthral {
public:
    // Owner, state 0, last report 0.
    void Init(int ownerPoolIndex);
    // Owner -1, state 1.
    void Unit();
    // Runs Active once; the player entered the game.
    void Online() { Active(); }
    // The 1-per-second evaluation: nothing for an account outside the rules (center word 0 not 0); else the
    // state from T and, when due, the state's banner.
    void Active();
    // The part of a gain the player may keep: state 2 halves it (towards zero), state 3 gives 0.
    int FilterExpGain(int amount) const { return Filter(amount); }
    int FilterMoneyGain(int amount) const { return Filter(amount); }
    // A new state resets the report time, so the new state's first banner is due at once.
    void ChgState(SAntithralState state);
    // 1 (and the report time becomes now) when more than the state's interval passed since the last report.
    u32 ChkCanReport();
    // Stamps the report time at the moment T reached at, and shows the banner.
    void Report(int at, unsigned int stringId);

    u32 GetState() const { return m_state; }
    u32 GetLastReport() const { return m_lastReport; }
    // The accumulated online time; 0 without a live owner.
    u32 GetAccTime() const;

private:
    int Filter(int amount) const { return m_state == SATS_HALF ? amount / 2 : m_state == SATS_ZERO ? 0 : amount; }

    i32 m_owner = -1;
    u32 m_state = SATS_UNSET;
    u32 m_lastReport = 0;
};
