#include "core/global_services.h"

#include "core/server_interface_imp.h"

namespace {

SGlobalServices g_GlobalServices;

}  // namespace

i32 SGlobalServices::Init() {
    m_stop.store(0, std::memory_order_release);
    m_connected = 0;
    for (auto& c : m_calls) c.store(0, std::memory_order_relaxed);
    for (auto& c : m_failed) c.store(0, std::memory_order_relaxed);
    SWriteStartupLog("Bridge failed");
    return 1;
}

i32 SGlobalServices::StartupLoop() { return m_connected ? 1 : 0; }

i32 SGlobalServices::ServiceLoop() { return IsStopRequested() ? 0 : 1; }

void SGlobalServices::Unit() {}

i32 SGlobalServices::SendLog(i32, const char*, i32) { return 0; }

void SGlobalServices::SendSvrStartupReady() {}

void SGlobalServices::SendShutState() {}

u32 SGlobalServices::IsAccountValid(const char*, const char*) { return 0; }

void SGlobalServices::StatProc(i32 id) {
    if (id >= 0 && id < 512) m_calls[id].fetch_add(1, std::memory_order_relaxed);
}

void SGlobalServices::StatDBFailed(i32 id) {
    if (id >= 0 && id < 512) m_failed[id].fetch_add(1, std::memory_order_relaxed);
}

i32 SGlobalServices::GetProcCount(i32 id) const {
    return id >= 0 && id < 512 ? m_calls[id].load(std::memory_order_relaxed) : 0;
}

i32 SGlobalServices::GetDBFailedCount(i32 id) const {
    return id >= 0 && id < 512 ? m_failed[id].load(std::memory_order_relaxed) : 0;
}

SGlobalServices* SGetGlobalService() { return &g_GlobalServices; }

void SLogProcedure(i32 id) { g_GlobalServices.StatProc(id); }

void SLogDBFailed(i32 id) { g_GlobalServices.StatDBFailed(id); }

void SRemoteStopServer() { g_GlobalServices.StopGame(); }
