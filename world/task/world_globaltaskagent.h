// The world's agent over the global task values: server-wide task values, temporaries and activity enable flags
// kept in the process-wide shared slots (written in place, no message to the centre), and the world's own set of
// running activities. Published as "GTask"; runs on its world core's runner.
#pragma once
#include <set>

#include "core/logic_module.h"

class SWorldGlobalTaskAgentMgr : public IWorldLogicModule {
public:
    static constexpr u32 kValues = 500;
    static constexpr u32 kTmpValues = 256;
    static constexpr u32 kTasks = 4096;

    // Publishes the module as "GTask".
    u32 Init() override;
    void Unit() override { m_running.clear(); }

    i32 GetTaskVal(u32 id) const;
    u32 GetTaskUVal(u32 id) const { return static_cast<u32>(GetTaskVal(id)); }
    // Sets the value and raises the change flag the centre saves by; other ids are ignored.
    void ChgTaskVal(u32 id, i32 v);
    void ChgTaskUVal(u32 id, u32 v) { ChgTaskVal(id, static_cast<i32>(v)); }
    i32 GetTmpTaskVal(u32 id) const;
    u32 GetTmpTaskUVal(u32 id) const { return static_cast<u32>(GetTmpTaskVal(id)); }
    void ChgTmpTaskVal(u32 id, i32 v);
    void ChgTmpTaskUVal(u32 id, u32 v) { ChgTmpTaskVal(id, static_cast<i32>(v)); }
    // The centre's flag: nonzero while the activity runs.
    u32 GetTaskEnbaled(u32 id) const;
    // Applies an activity task's enable change on this world (the centre has written the flag already):
    // the running set, the "SetTaskEnabled" hook and every online player's client.
    void ChgTaskEnbaled(u32 id, u32 value);

    const std::set<u32>& RunningActivities() const { return m_running; }

private:
    std::set<u32> m_running;
};

// The calling world core's module; null off a world core.
SWorldGlobalTaskAgentMgr* SGetWorldGlobalTaskMgr();
