// The pak downloader: the package manager's queue of single files to fetch, the list of fetched files waiting
// to be installed as mini files, and the ring of events the manager's PopupEvent hands out.
//
// The transfer itself is empty in this system: Init starts no worker, the worker body returns at once, and
// ProcTask, KillTask, CtrlRate and ProcessDownloadEvent do nothing, so queued tasks are never taken. The
// completion operations (OnEndDownload and what it calls) state what a transfer does with its result; a
// fetched file stays untrusted until it passes as a mini file whose CRC-32 and version equal its download
// description's.
//
// Threads: PushTask and CancelTask may run on any thread (the queue is under a spin lock). The event ring has
// one producer (the transfer) and one consumer (the caller of PopEvent). The combine list and the transfer
// fields belong to the worker.
#pragma once
#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/event.h"
#include "platform/ringbuffer.h"
#include "platform/thread.h"

class SPakfileMgr;

// One event record as sent through the ring (536 bytes).
#pragma pack(push, 4)
struct SPakDownloadEvent {
    u32 kind;  // 0 installed, 1 failed, 2 progress, 3 rate
    char path[516];
    i64 first;
    i64 second;
};
#pragma pack(pop)
static_assert(sizeof(SPakDownloadEvent) == 536);

class SPakDownloader final : public SThread {
public:
    struct SPakDownloadTask {
        std::string path;
        u32 kind;  // 1 download, 2 cancel
    };
    struct SPakCombineTask {
        std::string path;     // the requested path
        std::string fetched;  // the fetched file
        u32 retryAt;          // SGetMilliSecondes when it may be tried again; 0 at once
    };

    explicit SPakDownloader(SPakfileMgr* manager);
    ~SPakDownloader();

    // 1; keeps nothing and starts no worker.
    u32 Init(const char* folder, const char* arg);
    // Sets the stop flag and joins the worker (at once when it never started).
    void Unit();
    // Queues a download at the end (append nonzero) or the front; 0 for a null or empty path.
    u32 PushTask(const char* path, u32 append);
    // Removes every queued task of the path and puts a cancel task for it at the front.
    void CancelTask(const char* path);
    // The next event record (valid until the next call), or null when there is none.
    const SPakDownloadEvent* PopEvent();
    // Sends an event; the path is cut to 515 bytes. An event that does not fit the ring is lost.
    void SendCommonEvent(const char* path, i32 kind, i64 first, i64 second);
    void SetRateOffset(i32 offset) { m_rateOffset.store(offset, std::memory_order_relaxed); }

    // A snapshot of the queue, front first.
    std::vector<SPakDownloadTask> GetTasks();

    // Completion of one transfer (worker thread).
    void OnProcess(i64 first, i64 second);
    void OnRateChg(i64 first);
    void OnEndDownload(u32 ok);
    u32 DoCombine(SPakCombineTask& task);
    void Combine();
    u32 ChkCpyLocal(const char* path);
    void ClearDlParams();
    // The transfer's hooks; empty.
    void ProcTask(const char*) {}
    void KillTask(const char*) {}
    void CtrlRate() {}
    void ProcessDownloadEvent() {}

    // The current transfer, as a transfer would fill it.
    void SetTransfer(const char* path, const char* fetched, const char* temp, u32 compressed, int fd);
    size_t GetCombineCount() const { return m_combine.size(); }

protected:
    i32 ThreadProc() override { return 1; }

private:
    static constexpr u32 kRingBytes = 64 * 1024;
    static constexpr u32 kRingMaxPacket = 1024;

    SPakfileMgr* m_mgr;
    std::atomic<u32> m_stop{0};
    std::atomic<i32> m_rateOffset{0};
    std::string m_path, m_fetched, m_temp;
    u32 m_compressed = 0;
    int m_fd = -1;
    std::list<SPakDownloadTask> m_tasks;
    SSpinLock m_taskLock;
    std::list<SPakCombineTask> m_combine;
    std::vector<u8> m_ringMemory;
    SRingBuffer m_events;
    SPakDownloadEvent m_popped;
};
