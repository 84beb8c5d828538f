#include "logging/efstat.h"

#include <cstdio>

#include "platform/ioutput.h"
#include "platform/time.h"

std::atomic<i32> g_EnableStat{0};

const char* const g_LogState[6] = {"world_process_client_msg", "world_process_center_msg", "world_process_db_ret",
                                   "world_logicbreathe",       "world_npc_ai",             "world_npc_action"};

namespace {
std::atomic<SEfStatMgrLocator> g_locator{nullptr};

bool StatOn() { return g_EnableStat.load(std::memory_order_relaxed) != 0; }
}  // namespace

void SChgGlobalEFStatMod(int on) { g_EnableStat.store(on, std::memory_order_relaxed); }

void SSetEFStatMgrLocator(SEfStatMgrLocator locate) { g_locator.store(locate, std::memory_order_release); }

SEfStatMgr* SLocateEFStatMgr() {
    SEfStatMgrLocator locate = g_locator.load(std::memory_order_acquire);
    return locate ? locate() : nullptr;
}

void SEfStatMgr::Init() {
    for (SEntry& e : m_cur) e = SEntry{};
}

void SEfStatMgr::Contribute(int category, long long microseconds) {
    if (category < 0 || category >= kCategories) return;
    SEntry& e = m_cur[category];
    ++e.count;
    e.total += microseconds;
    if (microseconds > e.maximum) e.maximum = microseconds;
}

i32 SEfStatMgr::Breathe() const { return StatOn() ? 1 : 0; }

void SEfStatMgr::EndFrame() {
    if (!StatOn()) return;
    for (i32 i = 0; i < kNamed; ++i) {
        if (m_cur[i].total > m_worst[i].total) m_worst[i] = m_cur[i];
    }
    Init();
}

void SEfStatMgr::Output(SOutput& out, int mode, int count) {
    if (!StatOn() || count == 0) return;
    if (count < 0 || count > kCategories) count = kCategories;
    if (mode == -1) {
        out << "BeginEFState:----------------------------------" << "\n";
        for (i32 i = 0; i < count; ++i) {
            const SEntry& w = m_worst[i];
            if (w.total <= 1 || i >= kNamed) continue;
            out << "Staticstic Item:" << g_LogState[i] << " ----------------- " << "\n";
            out << "TotalPerframe:" << static_cast<float>(static_cast<double>(w.total) / 1000.0) << "ms \n";
            out << "MaxElapsed Perframe:" << static_cast<float>(static_cast<double>(w.maximum) / 1000.0) << "ms \n";
            out << "RunTimePerFrame: " << static_cast<float>(w.count) << "\n";
            out << "--------------------------" << "\n";
        }
        out << "EndEFState:----------------------------------" << SOEndl();
    }
    for (SEntry& e : m_worst) e = SEntry{};
}

SEfStatContributer::SEfStatContributer(int category) : m_category(category) {
    if (!StatOn()) return;
    m_started = 1;
    m_start = SGetMicroSecondes();
}

SEfStatContributer::~SEfStatContributer() {
    if (!m_started || !StatOn()) return;
    i64 elapsed = SGetMicroSecondes() - m_start;
    if (elapsed < 0) {
        std::printf("Huge counter!!%lld\n", static_cast<long long>(elapsed));
        std::fflush(stdout);
        return;
    }
    if (SEfStatMgr* mgr = SLocateEFStatMgr()) mgr->Contribute(m_category, elapsed);
}
