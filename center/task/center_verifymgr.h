// The center's holder of the verification pictures' interval count ("CVerifyMgr"). It keeps the count for the
// scripts and runs an empty once-a-second task, where a center-side use of the count would go. Center runner.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

class SCenterVerifyMgr : public ICenterLogicModule {
public:
    static constexpr u32 kDefaultInterval = 2;
    // Publishes "CVerifyMgr", registers the 1 s task and sets the count to 2; 0 when a registration fails.
    u32 Init() override;
    void ModIntervalTimes(i32 n) { m_interval = static_cast<u32>(n); }
    u32 GetIntervalTimes() const { return m_interval; }

private:
    u32 m_interval = 0;
};

SCenterVerifyMgr* SGetCenterVerifyMgr();
