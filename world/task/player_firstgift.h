// A player's server-opening awards, the first-charge gift and the festival notices. Its only state is the
// owner; progress lives in the player's task values, the first-charge state in player flag 0x10. A plain
// member of the world player; runs on the owning world's runner.
#pragma once
#include "platform/base.h"

// Player flag: the first-charge gift may be taken.
constexpr u32 kFlagFirstGift = 0x10;

class SPlayerFirstGift {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() {}
    // Entering the game: "OSTime"(opening time) off the cross host, then the running festival's buff and
    // notice.
    void Online();
    // "FTChg"(festivalId, state) to the client; a nonzero state takes the festival's buff off the avatar.
    void NotifyFTChg(u32 festivalId, u32 state);
    // Collects group (0..9) of server-opening task taskId into the bag: "SOTRecSuc" and the received bit.
    void ReqReceiveAward(u32 taskId, i32 group);
    // Takes the first-charge gift of the player's profession when flag 0x10 is set and the bag has room.
    void ReqGetGift();

    // 1 for an invalid player or task row, 110 not finished, 109 outside the award window, 111 already taken,
    // 0 collectable.
    i32 ChkReceiveSOTItem(u32 taskId, i32 group) const;
    // 1 when collectable; otherwise, with notify, the code as a society message, and 0.
    i32 CanReceiveSOTItem(u32 taskId, i32 group, u32 notify) const;

private:
    i32 m_owner = -1;
};
