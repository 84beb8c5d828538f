// The center's side of the server-opening ranking tasks: once a second it finds the first ranking task whose
// award window has ended and has world 1 mail its next award group, counting the groups sent in global task
// value 3 + the task's place in the list, so a restart resumes where the counters stand. Center runner.
#pragma once
#include <vector>

#include "core/logic_module.h"
#include "platform/base.h"

class SCenterFirstGiftMGr : public ICenterLogicModule {
public:
    struct SRandAwardInfo {
        u32 taskId;
        u32 awardEnd;  // seconds after the opening time; 0 with a task id of 0: spent
    };

    // Publishes "CFirstGiftMgr", registers the tick and builds the rank-award list from the server-opening
    // table; 0 when a step fails.
    u32 Init() override;
    // The rank-award step (not on the cross host; after slot 6665 is set or 600 s from the start).
    void TimeTrigger1FPS();
    // Whether task id's row exists and now lies in its task window (signed, both ends included).
    static u32 IsInSOTTime(u32 taskId);

    const std::vector<SRandAwardInfo>& GetList() const { return m_list; }
    // The Unix-seconds clock; null restores the process clock. Tests only.
    typedef u32 (*SClockFn)();
    static void SetClock(SClockFn clock);

private:
    static void OnTick(void* self);
    std::vector<SRandAwardInfo> m_list;
    u32 m_start = 0;
};

// The center core's module; null without one. Center runner.
SCenterFirstGiftMGr* SGetCFirstGiftMgr();
