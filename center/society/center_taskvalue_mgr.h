// The server-wide task state on the center ("CGTask"): 500 persistent task values, 256 temporary ones and the
// switches of every task, all in the process-wide shared integers the worlds read in place; the persistent
// values live in global record 0. Timed activities open and close by the task table's windows and are
// announced. Center runner only.
#pragma once
#include <vector>

#include "core/logic_module.h"
#include "platform/base.h"
#include "platform/time.h"

class SCenterGlobalTaskMgr : public ICenterLogicModule {
public:
    static constexpr u32 kValues = 500, kTmpValues = 256, kTasks = 4096;
    // The value blob: values 1..500 as little-endian 32-bit numbers.
    static constexpr u32 kBlobSize = kValues * 4;
    // Value 13: the weekly turn-over point last passed.
    static constexpr u32 kWeekPointValue = 13;
    static constexpr u32 kBannerSoon = 2125, kBannerOpen = 2126;
    static constexpr i64 kBannerGap = 720, kBannerLead = 360;
    static constexpr i64 kShutdownWait = 30;

    // A timed activity: its task id and when it was last announced (Unix seconds, 0 at first).
    struct SActivityGState {
        u32 id;
        u32 lastBanner;
    };

    // Publishes the module as "CGTask", runs the center's task scripts, reads the task table's switches and
    // timed activities, registers Routine (every second) and HiRoutine (every 100 ms) and queues the loads;
    // 0 when a step fails.
    u32 Init() override;
    void Unit() override;
    // 1 once the values and the opening time are loaded.
    u32 StartupLoop() override { return (m_loadFlags & 3u) == 3u ? 1 : 0; }
    void NotifyShutdown() override { Save(1); }
    // 1 once the shut-down save came back, 30 s after it was queued, or at once when it never was.
    u32 ShutdownLoop() override;
    void ProcessDbRet(IProcResult* result) override;
    // Saves changed values, runs the timed activities, the global boss and the weekly turn-over.
    void Routine();
    // Publishes a pending global boss ranking.
    void HiRoutine();
    // Opens and closes the timed activities by their windows at now (calendar fields and Unix time), with
    // the announcement shortly before and at the opening.
    void RoutineActivity(const _ORV_DATETIME& now, i64 unixNow);
    // The weekly turn-over: once a new week has begun (the configured weekday and hour), the pet fight ladder's
    // rewards go out while the ladder is on, and the week's point is kept in value 13. Runs only once the values
    // are loaded, so a restart never mistakes the missing point for a new week.
    void ActivePerweak();
    // Queues the save of values 1..500 (context {8, 0, shutdown}); 1 without saving before they are loaded, 0
    // when it cannot be queued.
    u32 Save(u32 shutdown);
    // Queues the load of the values (context {8, 1}) and of the opening time ({8, 2}); 0 when either cannot be
    // queued.
    u32 Load();
    u32 IsLoaded() const { return m_loadFlags & 1u; }
    // Runs "./scripts/task/preload_center.lua"; 0 when it does not run.
    u32 ReloadScripts();
    // Sets the switches of the task table's published rows and lists the timed activities (enabled 2,
    // category 3).
    void ReloadTaskCfg();

    // Global values 1..500 (0 and ignored outside), temporary values 1..256 (no change flag), task switches.
    i32 GetTaskVal(u32 id) const;
    u32 GetTaskUVal(u32 id) const { return static_cast<u32>(GetTaskVal(id)); }
    void ChgTaskVal(u32 id, i32 value);
    void ChgTaskUVal(u32 id, u32 value) { ChgTaskVal(id, static_cast<i32>(value)); }
    i32 GetTmpTaskVal(u32 id) const;
    u32 GetTmpTaskUVal(u32 id) const { return static_cast<u32>(GetTmpTaskVal(id)); }
    void ChgTmpTaskVal(u32 id, i32 value);
    void ChgTmpTaskUVal(u32 id, u32 value) { ChgTmpTaskVal(id, static_cast<i32>(value)); }
    u32 GetTaskEnbaled(u32 id) const;
    // Switches task id (1..4096) to value: the center's TaskEnv hook and every world hear of a change; the
    // stored value again does nothing.
    void ChgTaskEnbaled(u32 id, u32 value);
    // The local calendar: weekday 0..6 (Sunday 0), hour, minute.
    i32 GetCurWeakDay() const;
    i32 GetCurDayHour() const;
    i32 GetCurMinitue() const;

    const std::vector<SActivityGState>& GetActivities() const { return m_activities; }

private:
    void OnValuesLoaded(IProcResult* r);
    void OnOpenTimeLoaded(IProcResult* r);
    void Banner(u32 stringId, u32 taskId);

    u32 m_loadFlags = 0;  // bit 0 values, bit 1 opening time
    u32 m_shutdownSaved = 0;
    u32 m_shutdownDone = 0;
    std::vector<SActivityGState> m_activities;
};

SCenterGlobalTaskMgr* SGetCenterGlobalTaskMgr();
