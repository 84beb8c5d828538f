#include "core/runner_mgr.h"

#include <new>

namespace {

// The process-wide view of the current runner, independent of which manager owns it, so that the per-core
// accessors need no manager pointer.
thread_local IRunnerCore* t_curCore = nullptr;
thread_local i32 t_curId = -1;


class SRunnerMgr : public SOrvaneImpl<IRunnerMgr> {
public:
    SRunnerMgr() = default;
    ~SRunnerMgr() override { Clear(); }

    i32 Init(u32 count);

    IRunner* GetRunner(u32 i) override { return i < m_count ? &m_runners[i] : nullptr; }
    i32 ConnectRunner(u32 a, u32 b, u32 sizeToA, u32 maxPakToA, u32 sizeToB, u32 maxPakToB) override;
    i32 StartupAll() override;
    void ShutdownAll() override;
    void WaitForAll() override;
    i32 IsAllStoped() override;
    i32 SendMsgTo(u32 target, void* data, u32 len) override;
    u8* RecvMsgFrom(u32 from, u32& len) override;
    IRunnerCore* GetCurRunnerCore() override;
    SRingBuffer* GetRecvRing(u32 from) override;

private:
    void Clear();
    // The calling thread's runner of this manager, or null.
    SRunner* Current() const;

    std::unique_ptr<SRunner[]> m_runners;
    u32 m_count = 0;
    i32 m_tlsSlot = -1;
};

i32 SRunnerMgr::Init(u32 count) {
    if (count == 0) return 0;
    m_tlsSlot = SThreadAllocTLS();
    if (m_tlsSlot < 0) return 0;
    m_runners.reset(new (std::nothrow) SRunner[count]);
    if (!m_runners) {
        Clear();
        return 0;
    }
    m_count = count;
    for (u32 i = 0; i < count; ++i) {
        if (!m_runners[i].Init(i, count, m_tlsSlot)) {
            Clear();
            return 0;
        }
    }
    return 1;
}

void SRunnerMgr::Clear() {
    // Runners join their threads as they go; the slot is freed only after no runner thread can use it.
    m_runners.reset();
    m_count = 0;
    if (m_tlsSlot >= 0) SThreadFreeTLS(m_tlsSlot);
    m_tlsSlot = -1;
}

i32 SRunnerMgr::ConnectRunner(u32 a, u32 b, u32 sizeToA, u32 maxPakToA, u32 sizeToB, u32 maxPakToB) {
    if (a >= m_count || b >= m_count) return 0;
    if (!m_runners[a].ConnectTo(b, sizeToA, maxPakToA)) return 0;
    return m_runners[b].ConnectTo(a, sizeToB, maxPakToB);
}

i32 SRunnerMgr::StartupAll() {
    for (u32 i = 0; i < m_count; ++i) {
        i32 r = m_runners[i].Startup();
        if (!r) return r;
    }
    return 1;
}

void SRunnerMgr::ShutdownAll() {
    for (u32 i = 0; i < m_count; ++i) m_runners[i].Shutdown();
}

void SRunnerMgr::WaitForAll() {
    for (u32 i = 0; i < m_count; ++i) m_runners[i].Wait();
}

i32 SRunnerMgr::IsAllStoped() {
    for (u32 i = 0; i < m_count; ++i) {
        if (m_runners[i].IsRunning() == 1) return 0;
    }
    return 1;
}

SRunner* SRunnerMgr::Current() const {
    if (m_tlsSlot < 0) return nullptr;
    return static_cast<SRunner*>(SThreadGetTLSValue(m_tlsSlot));
}

i32 SRunnerMgr::SendMsgTo(u32 target, void* data, u32 len) {
    if (target >= m_count || m_tlsSlot < 0 || !data) return 0;
    SRunner* self = Current();
    if (!self) return 0;
    if (!m_runners[target].GetRing(self->GetId())) return 0;
    i32 r = m_runners[target].PushPack(self->GetId(), static_cast<const u8*>(data), len);
    if (r && len) {
        if (SWakeup* w = m_runners[target].GetWakeup()) w->Notify();
    }
    return r;
}

u8* SRunnerMgr::RecvMsgFrom(u32 from, u32& len) {
    len = 0;
    if (from >= m_count) return nullptr;
    SRunner* self = Current();
    if (!self) return nullptr;
    return self->PopPack(from, len);
}

SRingBuffer* SRunnerMgr::GetRecvRing(u32 from) {
    if (from >= m_count) return nullptr;
    SRunner* self = Current();
    return self ? self->GetRing(from) : nullptr;
}

IRunnerCore* SRunnerMgr::GetCurRunnerCore() {
    SRunner* self = Current();
    return self ? self->GetCore() : nullptr;
}

}  // namespace

SRunner::~SRunner() {
    // The thread reads the rings and the core; it must be gone before they are.
    m_thread.Close();
    SReleaseWakeup(m_wakeup);
}

i32 SRunner::Init(u32 id, u32 slotCount, i32 tlsSlot) {
    if (slotCount == 0) return 0;
    m_rings.reset(new (std::nothrow) std::unique_ptr<Ring>[slotCount]);
    if (!m_rings) return 0;
    m_id = id;
    m_slotCount = slotCount;
    m_tlsSlot = tlsSlot;
    m_thread.SetTarget(this, &SRunner::ThreadMain);
    return 1;
}

i32 SRunner::SetCore(IRunnerCore* core) {
    if (!core) return 0;
    m_core = core;
    return 1;
}

i32 SRunner::Startup() {
    if (!m_core) return 0;
    if (m_running.load(std::memory_order_acquire)) return 0;
    // A thread whose core returned is joined before the next start.
    m_thread.Join();
    if (!m_wakeup && !(m_wakeup = SAcquireWakeup())) return 0;
    m_stop.store(0, std::memory_order_release);
    m_running.store(1, std::memory_order_release);
    i32 r = m_thread.Start();
    if (!r) m_running.store(0, std::memory_order_release);
    return r;
}

void SRunner::Shutdown() {
    m_stop.store(1, std::memory_order_release);
    if (m_wakeup) m_wakeup->Notify();
}

u32 SRunner::IsRunning() { return m_running.load(std::memory_order_acquire); }

void SRunner::Wait() { m_thread.Join(); }

void SRunner::ThreadMain() {
    if (m_core && m_tlsSlot >= 0 && SThreadSetTLSValue(m_tlsSlot, this)) {
        t_curCore = m_core;
        t_curId = static_cast<i32>(m_id);
        SSetThreadWakeup(m_wakeup);
        m_core->CoreProc(&m_stop);
        SSetThreadWakeup(nullptr);
        t_curCore = nullptr;
        t_curId = -1;
        SThreadSetTLSValue(m_tlsSlot, nullptr);
    }
    // Whatever happened above, the runner no longer runs.
    m_running.store(0, std::memory_order_release);
}

i32 SRunner::ConnectTo(u32 from, u32 size, u32 maxPak) {
    if (!m_rings || from >= m_slotCount || m_rings[from]) return 0;
    u64 total = static_cast<u64>(size) * 2;
    if (total > 0xFFFFFFFFull) total = size;
    std::unique_ptr<Ring> ring(new (std::nothrow) Ring);
    if (!ring) return 0;
    ring->buffer.reset(new (std::nothrow) u8[total]);
    if (!ring->buffer) return 0;
    i32 r = ring->ring.Init(ring->buffer.get(), static_cast<u32>(total), maxPak);
    if (!r) return 0;
    m_rings[from] = std::move(ring);
    return r;
}

SRingBuffer* SRunner::GetRing(u32 from) const {
    if (!m_rings || from >= m_slotCount || !m_rings[from]) return nullptr;
    return &m_rings[from]->ring;
}

i32 SRunner::PushPack(u32 from, const u8* data, u32 len) {
    SRingBuffer* ring = GetRing(from);
    if (!ring) return 0;
    if (len == 0) return 1;
    if (!data) return 0;
    return ring->SendPak(data, len);
}

u8* SRunner::PopPack(u32 from, u32& len) {
    len = 0;
    SRingBuffer* ring = GetRing(from);
    if (!ring) return nullptr;
    return ring->RecvPak(len);
}

IRunnerMgr* SCreateRunnerMgr(u32 count) {
    SRunnerMgr* mgr = new (std::nothrow) SRunnerMgr;
    if (!mgr) return nullptr;
    if (!mgr->Init(count)) {
        mgr->Release();
        return nullptr;
    }
    return mgr;
}

IRunnerCore* SGetCurRunnerCore() { return t_curCore; }

u32 SRunnerPassMark() {
    SWakeup* w = SGetThreadWakeup();
    return w ? w->Mark() : 0;
}

void SRunnerIdle(u32 mark, u32 maxUs) {
    if (SWakeup* w = t_curCore ? SGetThreadWakeup() : nullptr)
        w->Wait(mark, maxUs);
    else
        SThreadYield();
}

u32 SRunnerIdleBudgetUs(i64 msUntilDue, u32 capMs) {
    i64 ms = msUntilDue < 0 || msUntilDue > capMs ? capMs : msUntilDue;
    return static_cast<u32>(ms) * 1000;
}

i32 SGetCurRunnerId() { return t_curId; }

SCurRunnerCoreScope::SCurRunnerCoreScope(IRunnerCore* core, i32 runnerId) : m_prevCore(t_curCore), m_prevId(t_curId) {
    t_curCore = core;
    t_curId = runnerId;
}

SCurRunnerCoreScope::~SCurRunnerCoreScope() {
    t_curCore = m_prevCore;
    t_curId = m_prevId;
}
