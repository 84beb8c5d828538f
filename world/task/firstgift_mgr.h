// The world's promotions: the server-opening task windows, the rank awards of ranking tasks (mailed by world 1
// when the center says a group is due) and the festival notices. No state of its own; runs on the runner of
// its world core.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

// Process-wide slots of these promotions.
constexpr i32 kSlotOpenTime = 6663;
constexpr i32 kSlotRankListsLoaded = 6665;
// Global task value of the running festival (0: none).
constexpr u32 kGTaskFestival = 14;

class SFirstGiftMgr : public IWorldLogicModule {
public:
    // Publishes "FirstGiftMgr"; 0 without a script state.
    u32 Init() override;

    // Mails the items of group (0..9) of ranking task taskId to the roles at the group's places of its rank
    // list (first rank, last rank, 1-based; at most place 30), one mail per item cell; game event 221 each.
    void SOTRankAward(u32 taskId, i32 group);
    // Tells every player of the world that festival festivalId changed to state; nothing for an unknown row.
    void NotifyFTChg(u32 festivalId, u32 state);

    // Whether the task row exists and opening time + begin <= now <= opening time + end (signed), over the
    // task window (columns 4, 5) / the award window (columns 6, 7).
    static i32 IsInSOTTime(i32 taskId);
    static i32 IsInSOTAwardTime(i32 taskId);
    // The same at a given time; award 0 the task window, 1 the award window.
    static i32 IsInSOTWindowAt(i32 taskId, u32 award, u32 now);
    static u32 GetCurFestivalTaskId();
};

// The calling world core's module; null off a world runner.
SFirstGiftMgr* SGetFirstGiftMgr();
