#include "core/cfg_updater.h"

#include "pak/pakfile_mgr.h"

namespace {

const char* const kPakList = "./paklist.txt";
// Between passes the thread yields (a sleep of some microseconds), so that a switch the cores make at once is
// seen at once; once nothing has moved for that many passes it sleeps a millisecond instead: the center
// switches in a timed task of its own, and the worlds answer when they handle its message.
constexpr u32 kYieldPasses = 200;
constexpr u32 kPassSleepMs = 1;

}  // namespace

SLogicCfgUpdater::SLogicCfgUpdater(ILogicCfgMgr* mgr, u32 reloadPaks) : m_reloadPaks(reloadPaks ? 1 : 0), m_mgr(mgr) {}

SLogicCfgUpdater::~SLogicCfgUpdater() {
    if (IsUpdating()) {
        CancelUpdate();
        if (m_thread) m_thread->Join();
    }
    EndUpdate();
}

u32 SLogicCfgUpdater::BeginUpdate(const std::vector<std::string>& names) {
    if (IsUpdating()) return 0;
    EndUpdate();
    for (const std::string& name : names) {
        if (name.empty()) continue;
        if (m_tasks.count(name)) {
            EndUpdate();
            return 0;
        }
        m_tasks[name] = std::make_unique<SLogicCfgUpdateTask>();
    }
    m_thread = std::make_unique<SThreadHelper<SLogicCfgUpdater>>();
    m_thread->SetTarget(this, &SLogicCfgUpdater::UpdateThreadProc);
    // Raised before the start, so that the center never sees a started update as already ended.
    m_running.store(1, std::memory_order_release);
    if (!m_thread->Start()) {
        m_running.store(0, std::memory_order_release);
        return 0;
    }
    return 1;
}

u32 SLogicCfgUpdater::GetTaskStatus(const char* name) {
    if (!name) return SCUTS_NONE;
    auto it = m_tasks.find(name);
    return it == m_tasks.end() ? SCUTS_NONE : it->second->state.load(std::memory_order_acquire);
}

u32 SLogicCfgUpdater::IsReaderCanUpdate() {
    // A table that no core reads is finished a pass after it is published; it must not hold the readers'
    // turn back, or the center would wait for a loaded state it can no longer see until shut-down.
    for (const auto& t : m_tasks) {
        const u32 state = t.second->state.load(std::memory_order_acquire);
        if (state != SCUTS_LOADED && state != SCUTS_DONE) return 0;
    }
    return 1;
}

void SLogicCfgUpdater::NotifyReaderUpdateDone() { m_readersDone.store(1, std::memory_order_release); }

u32 SLogicCfgUpdater::IsUpdating() { return m_thread && m_running.load(std::memory_order_acquire) ? 1 : 0; }

void SLogicCfgUpdater::CancelUpdate() { m_cancel.store(1, std::memory_order_release); }

void SLogicCfgUpdater::EndUpdate() {
    if (IsUpdating()) return;
    m_cancel.store(0, std::memory_order_release);
    m_tasks.clear();
    m_thread.reset();
    m_readersDone.store(0, std::memory_order_release);
}

void SLogicCfgUpdater::UpdateThreadProc() {
    m_running.store(1, std::memory_order_release);
    IPakfileMgr* paks = m_reloadPaks ? SGetGlobalPakfileMgr() : nullptr;
    if (m_reloadPaks && (!paks || !paks->Init(kPakList, SPAKFILE_MGR_READ, nullptr))) {
        // The tasks stay queued; the center reads that as a failed update.
        m_running.store(0, std::memory_order_release);
        return;
    }
    u32 still = 0;  // passes since a task last moved
    for (;;) {
        u32 moved = 0;
        u32 allDone = ProcessTasks(&moved);
        still = moved ? 0 : still + 1;
        if (allDone && m_readersDone.load(std::memory_order_acquire)) break;
        u32 failed = 0;
        for (const auto& t : m_tasks) failed |= t.second->state.load(std::memory_order_acquire) == SCUTS_FAILED;
        // One failed table fails the update: no core is to switch to the others alone.
        if (failed || m_cancel.load(std::memory_order_acquire)) {
            CancelPublished();
            break;
        }
        // A pass that moved a task goes on at once: the next step (the readers' switch seen, the old version
        // freed) is often due already.
        if (moved) continue;
        if (still < kYieldPasses) SThreadYield();
        else SThreadSleep(kPassSleepMs);
    }
    if (paks) paks->Uninit();
    m_running.store(0, std::memory_order_release);
}

u32 SLogicCfgUpdater::ProcessTasks(u32* moved) {
    u32 result = 1;
    for (const auto& entry : m_tasks) {
        SLogicCfgUpdateTask& task = *entry.second;
        u32 state = task.state.load(std::memory_order_acquire);
        if (state == SCUTS_DONE) continue;
        if (state == SCUTS_QUEUED) {
            result = 0;
            ILogicCfgWriter* writer = m_mgr ? m_mgr->AquireCfgWriter(entry.first.c_str()) : nullptr;
            *moved = 1;
            if (!writer) {
                task.state.store(SCUTS_FAILED, std::memory_order_release);
                continue;
            }
            if (task.writer) task.writer->Release();
            task.writer = writer;
            writer->PreUpdate();
            task.state.store(writer->BeginUpdate() ? SCUTS_LOADED : SCUTS_FAILED, std::memory_order_release);
        } else if (state == SCUTS_LOADED) {
            // A table finished in this pass counts as done at once: the readers' turn may end the update
            // without another pass.
            if (task.writer && task.writer->CanFinish()) {
                task.writer->EndUpdate();
                task.state.store(SCUTS_DONE, std::memory_order_release);
                *moved = 1;
            } else {
                result = 0;
            }
        } else {
            result = 0;
        }
    }
    return result;
}

void SLogicCfgUpdater::CancelPublished() {
    for (const auto& entry : m_tasks) {
        SLogicCfgUpdateTask& task = *entry.second;
        if (task.state.load(std::memory_order_acquire) == SCUTS_LOADED && task.writer) task.writer->CancelUpdate();
    }
}
