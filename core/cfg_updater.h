// The config updater: the one thread that loads and publishes new versions of named tables while the cores
// keep running, and frees each replaced version once every reader of its table has switched.
//
// The center's hot-update module drives it: BeginUpdate with the names, IsReaderCanUpdate until every table
// is published, the cores switch their readers, NotifyReaderUpdateDone, then IsUpdating until the thread has
// freed the old versions, and EndUpdate. Every call except the thread's own runs on the center runner.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/logiccfg.h"
#include "platform/base.h"
#include "platform/thread.h"

// Task states, also what GetTaskStatus returns.
enum SCFG_UPDATE_TASK_STATE : u32 {
    SCUTS_NONE = 0,    // not part of the update
    SCUTS_QUEUED = 1,
    SCUTS_LOADED = 2,  // new version published, readers switching
    SCUTS_FAILED = 3,
    SCUTS_DONE = 4,    // every reader switched, old version freed
};

class ILogicCfgUpdater : public IOrvane {
public:
    // Starts the thread on the names (empty ones skipped). 0 while an update runs, for a name given twice
    // (nothing is loaded then) or when the thread cannot start.
    virtual u32 BeginUpdate(const std::vector<std::string>& names) = 0;
    // A name's task state; 0 when it is not a task.
    virtual u32 GetTaskStatus(const char* name) = 0;
    // 1 when every task is published (also with no task).
    virtual u32 IsReaderCanUpdate() = 0;
    // Every core has switched its readers: the thread may finish the tasks and end.
    virtual void NotifyReaderUpdateDone() = 0;
    // 1 while the thread body runs.
    virtual u32 IsUpdating() = 0;
    // Asks the thread to take back what it published and end.
    virtual void CancelUpdate() = 0;
    // Drops the tasks and the ended thread; nothing while the thread runs.
    virtual void EndUpdate() = 0;

protected:
    virtual ~ILogicCfgUpdater() = default;
};

class SLogicCfgUpdater final : public SOrvaneImpl<ILogicCfgUpdater> {
public:
    // mgr is not owned and outlives the updater. reloadPaks: the thread re-reads "./paklist.txt" first.
    SLogicCfgUpdater(ILogicCfgMgr* mgr, u32 reloadPaks);
    // Cancels and joins a running thread, then EndUpdate.
    ~SLogicCfgUpdater() override;

    u32 BeginUpdate(const std::vector<std::string>& names) override;
    u32 GetTaskStatus(const char* name) override;
    u32 IsReaderCanUpdate() override;
    void NotifyReaderUpdateDone() override;
    u32 IsUpdating() override;
    void CancelUpdate() override;
    void EndUpdate() override;

    struct SLogicCfgUpdateTask {
        ILogicCfgWriter* writer = nullptr;  // owned; thread only
        std::atomic<u32> state{SCUTS_QUEUED};
        ~SLogicCfgUpdateTask() {
            if (writer) writer->Release();
        }
    };

private:
    void UpdateThreadProc();
    // One pass in name order; 1 when every task was already done at its start. *moved is raised when a
    // task changed its state.
    u32 ProcessTasks(u32* moved);
    // Takes back every published task's new version (where no reader switched yet).
    void CancelPublished();

    std::unique_ptr<SThreadHelper<SLogicCfgUpdater>> m_thread;
    std::map<std::string, std::unique_ptr<SLogicCfgUpdateTask>> m_tasks;
    std::atomic<u32> m_cancel{0};
    u32 m_reloadPaks;
    std::atomic<u32> m_readersDone{0};
    std::atomic<u32> m_running{0};
    ILogicCfgMgr* m_mgr;
};
