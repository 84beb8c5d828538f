#include "core/center_core.h"

#include <cstdio>

#include "core/global_services.h"
#include "core/server_interface_imp.h"

i32 SCenterCore::Init(u32 worldNum, IRunnerMgr* runners) {
    if (!runners) return 0;
    m_worldNum = worldNum;
    m_runners = runners;
    return 1;
}

void SCenterCore::CoreProc(const std::atomic<u32>* stop) {
    u32 started = 1;
    for (u32 w = 1; w <= m_worldNum && started; ++w) {
        IRunner* r = m_runners->GetRunner(w);
        started = r && r->Startup();
    }
    if (started) {
        std::printf("Server Start ready ...\n");
        std::fflush(stdout);
        while (!stop->load(std::memory_order_acquire) && SGetGlobalService()->ServiceLoop()) {
            SRefreshUnixTimeStamp();
            SThreadYield();
        }
    }
    std::printf("Server shutdowning ...\n");
    std::fflush(stdout);
    for (u32 w = 1; w <= m_worldNum; ++w) {
        if (IRunner* r = m_runners->GetRunner(w)) r->Shutdown();
    }
    for (u32 w = 1; w <= m_worldNum; ++w) {
        IRunner* r = m_runners->GetRunner(w);
        while (r && r->IsRunning()) SThreadYield();
    }
}
