// The center core: the client gate, the login sessions and the social services, on runner 0. It starts the
// world runners and leads the ordered shut-down.
#pragma once
#include "core/runner_mgr.h"

class SCenterCore : public IRunnerCore {
public:
    SCenterCore() = default;
    ~SCenterCore() override = default;

    // Binds the core to the runner manager whose runners 1..worldNum carry the worlds. 0 for a null manager.
    // Main thread, start-up.
    i32 Init(u32 worldNum, IRunnerMgr* runners);
    // Starts the worlds, runs the center passes until a stop request, then stops the worlds. Runner 0.
    void CoreProc(const std::atomic<u32>* stop) override;

    u32 GetWorldNum() const { return m_worldNum; }

private:
    u32 m_worldNum = 0;
    IRunnerMgr* m_runners = nullptr;
};
