// The world core: one world's game on its runner (runner w for world id w).
#pragma once
#include "core/runner_mgr.h"

class SWorldCore : public IRunnerCore {
public:
    SWorldCore() = default;
    ~SWorldCore() override = default;

    // Gives the core its world id (1..N). 0 for id 0. Main thread, start-up.
    i32 Init(u32 worldId);
    // The world's pass loop until the center sets the stop flag. World runner.
    void CoreProc(const std::atomic<u32>* stop) override;

    u32 GetWorldId() const { return m_worldId; }

private:
    u32 m_worldId = 0;
};
