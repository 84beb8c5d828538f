// Runners and the runner manager: one thread per core (runner 0 the center, runner w world w), the
// single-producer rings between runners, and the thread's current runner through which the per-core accessors
// find their core.
//
// A runner knows nothing of game logic: its core is any IRunnerCore. Packets between runners are opaque; their
// framing belongs to the center-world messaging.
#pragma once
#include <atomic>
#include <memory>

#include "platform/base.h"
#include "platform/ringbuffer.h"
#include "platform/thread.h"
#include "platform/wakeup.h"

// One core run by a runner thread.
class IRunnerCore {
public:
    // Runs the core on the calling (runner) thread and returns when the core has finished. stop is the runner's
    // stop flag: 0 while the core may run, 1 once another thread asked it to stop; the core polls it each pass.
    virtual void CoreProc(const std::atomic<u32>* stop) = 0;

protected:
    virtual ~IRunnerCore() = default;
};

class IRunner {
public:
    // 0 for null, else stores the core (not owned) and returns 1. Before Startup, on the owner thread.
    virtual i32 SetCore(IRunnerCore* core) = 0;
    // Clears the stop flag, raises the running flag and starts the thread. 0 without a core, while the runner
    // still runs, or when the thread cannot be started (the running flag is then 0 again).
    virtual i32 Startup() = 0;
    // Asks the core to stop (stop flag 1) and wakes its thread; does not wait. Any thread.
    virtual void Shutdown() = 0;
    // 1 from Startup until the core has returned (or the start failed). Any thread.
    virtual u32 IsRunning() = 0;
    // Joins the thread; nothing when it was never started. Owner thread only.
    virtual void Wait() = 0;

protected:
    virtual ~IRunner() = default;
};

class SRunner : public IRunner {
public:
    SRunner() = default;
    ~SRunner() override;
    SRunner(const SRunner&) = delete;
    SRunner& operator=(const SRunner&) = delete;

    // Sets the id, makes slotCount empty ring slots and copies the manager's TLS slot. 0 for a slotCount of 0.
    i32 Init(u32 id, u32 slotCount, i32 tlsSlot);

    i32 SetCore(IRunnerCore* core) override;
    i32 Startup() override;
    void Shutdown() override;
    u32 IsRunning() override;
    void Wait() override;

    // Creates in slot from the ring that carries packets from runner from to this runner, over a buffer of
    // 2 x size bytes (size bytes when doubling overflows) with packets of at most maxPak bytes. 0 when from is
    // not below the slot count, the slot is taken, or the ring refuses the sizes (the slot stays empty).
    i32 ConnectTo(u32 from, u32 size, u32 maxPak);
    // Appends one packet (its 32-bit length and bytes) to the ring from runner from. 1 for len 0 (nothing
    // sent); 0 without that ring, for null data, or when the ring lacks room (nothing written). Only runner
    // from's thread calls it for a given slot.
    i32 PushPack(u32 from, const u8* data, u32 len);
    // The next whole packet from runner from, valid until the next PopPack on that slot, with its length; null
    // without that ring or while no whole packet waits. This runner's thread only.
    u8* PopPack(u32 from, u32& len);
    // The ring from runner from (null when none), for tests and the batch writer's room checks.
    SRingBuffer* GetRing(u32 from) const;

    u32 GetId() const { return m_id; }
    IRunnerCore* GetCore() const { return m_core; }
    u32 IsStopRequested() const { return m_stop.load(std::memory_order_acquire); }
    // What the runner's thread sleeps on between passes that found no work; poked by every packet sent to
    // it and by Shutdown. Null before the first Startup.
    SWakeup* GetWakeup() const { return m_wakeup; }

private:
    struct Ring {
        std::unique_ptr<u8[]> buffer;  // declared first so that the ring detaches before it is freed
        SRingBuffer ring;
    };

    void ThreadMain();

    u32 m_id = 0;
    i32 m_tlsSlot = -1;
    std::atomic<u32> m_stop{0};
    std::atomic<u32> m_running{0};
    IRunnerCore* m_core = nullptr;
    SWakeup* m_wakeup = nullptr;
    std::unique_ptr<std::unique_ptr<Ring>[]> m_rings;
    u32 m_slotCount = 0;
    SThreadHelper<SRunner> m_thread;
};

class IRunnerMgr : public IOrvane {
public:
    // Runner i, owned by the manager; null when i is not below the count.
    virtual IRunner* GetRunner(u32 i) = 0;
    // Adds a ring b -> a (sizeToA, maxPakToA) and, when that worked, a ring a -> b. 1 when both exist now;
    // 0 when a or b is out of range or a slot is taken (a ring made by the first half stays). Before the two
    // runners start, on the owner thread.
    virtual i32 ConnectRunner(u32 a, u32 b, u32 sizeToA, u32 maxPakToA, u32 sizeToB, u32 maxPakToB) = 0;
    // Startup on runners 0, 1, ... until the first failure, whose result it returns; 1 when all started.
    virtual i32 StartupAll() = 0;
    // Shutdown on every runner.
    virtual void ShutdownAll() = 0;
    // Wait on every runner in order 0, 1, ...
    virtual void WaitForAll() = 0;
    // 1 when no runner is running (also with no runners). Any thread.
    virtual i32 IsAllStoped() = 0;
    // Sends one packet from the calling runner to runner target. 0 when target is out of range, data is null,
    // the caller is no runner of this manager, there is no ring from the caller, or the ring lacks room
    // (nothing written); 1 for len 0 without sending. Runner threads only.
    virtual i32 SendMsgTo(u32 target, void* data, u32 len) = 0;
    // The next packet that runner from sent to the calling runner (valid until the next receive from that
    // runner) and its length; null when from is out of range, the caller is no runner, there is no ring, or no
    // whole packet waits. Runner threads only.
    virtual u8* RecvMsgFrom(u32 from, u32& len) = 0;
    // The core of the calling thread's runner; null off this manager's runner threads.
    virtual IRunnerCore* GetCurRunnerCore() = 0;
    // The ring RecvMsgFrom(from) reads on the calling runner, null where RecvMsgFrom would fail for want of a
    // runner or a ring. It lives as long as the manager, so a core may keep it instead of finding it again on
    // every pass; read it from that runner's thread only.
    virtual SRingBuffer* GetRecvRing(u32 from) = 0;
};

// A manager with count runners (ids 0..count-1), each with count empty ring slots; null for a count of 0 or
// when no thread-local slot is left. The caller owns the one reference.
IRunnerMgr* SCreateRunnerMgr(u32 count);

// The calling thread's current runner core, set by a runner thread for the whole of CoreProc; null on every
// other thread. The per-core accessors reach their core through it.
IRunnerCore* SGetCurRunnerCore();
// The id of the calling thread's current runner (0 the center, w world w); -1 when there is none.
i32 SGetCurRunnerId();

// A core's loop between two passes: take the mark before the pass, then wait with it. On a runner thread the
// wait sleeps until work is handed to this runner after the mark (a packet from another runner, a database
// result, a received client packet, a new connection, a stop request) or maxUs (1 ms unless the core knows
// it has nothing due sooner); elsewhere it yields once.
u32 SRunnerPassMark();
void SRunnerIdle(u32 mark, u32 maxUs = 1000);
// How long an idle core may sleep: until its next timed task (msUntilDue, -1 for none), at most capMs.
u32 SRunnerIdleBudgetUs(i64 msUntilDue, u32 capMs);

// Makes core the calling thread's current runner core for the scope's life, for code that drives a core's
// parts outside a runner thread (start-up helpers, tests). Restores the previous one on destruction.
class SCurRunnerCoreScope {
public:
    SCurRunnerCoreScope(IRunnerCore* core, i32 runnerId);
    ~SCurRunnerCoreScope();
    SCurRunnerCoreScope(const SCurRunnerCoreScope&) = delete;
    SCurRunnerCoreScope& operator=(const SCurRunnerCoreScope&) = delete;

private:
    IRunnerCore* m_prevCore;
    i32 m_prevId;
};
