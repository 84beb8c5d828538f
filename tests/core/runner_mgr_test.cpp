#include "core/runner_mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// A core that runs a test-supplied body on its runner thread.
class FnCore : public IRunnerCore {
public:
    explicit FnCore(std::function<void(const std::atomic<u32>*)> fn) : m_fn(std::move(fn)) {}
    void CoreProc(const std::atomic<u32>* stop) override { m_fn(stop); }

private:
    std::function<void(const std::atomic<u32>*)> m_fn;
};

struct MgrRef {
    explicit MgrRef(u32 n) : mgr(SCreateRunnerMgr(n)) {}
    ~MgrRef() {
        if (mgr) mgr->Release();
    }
    IRunnerMgr* mgr;
};

// Polls until cond holds or about five seconds pass.
bool WaitFor(const std::function<bool()>& cond) {
    for (int i = 0; i < 5000; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

TEST(RunnerMgr, CreationAndRanges) {
    EXPECT_EQ(SCreateRunnerMgr(0), nullptr);
    MgrRef m(3);
    ASSERT_NE(m.mgr, nullptr);
    EXPECT_NE(m.mgr->GetRunner(0), nullptr);
    EXPECT_NE(m.mgr->GetRunner(2), nullptr);
    EXPECT_EQ(m.mgr->GetRunner(3), nullptr);
    EXPECT_EQ(m.mgr->GetRunner(4), nullptr);
    EXPECT_EQ(m.mgr->IsAllStoped(), 1);
    EXPECT_EQ(m.mgr->GetRunner(0)->SetCore(nullptr), 0);
    // A runner without a core does not start.
    EXPECT_EQ(m.mgr->GetRunner(0)->Startup(), 0);
    EXPECT_EQ(m.mgr->GetRunner(0)->IsRunning(), 0u);
    EXPECT_EQ(m.mgr->StartupAll(), 0);
}

TEST(RunnerMgr, ConnectRefusesOutOfRangeAndTakenSlots) {
    MgrRef m(3);
    EXPECT_EQ(m.mgr->ConnectRunner(0, 3, 4096, 256, 4096, 256), 0);
    EXPECT_EQ(m.mgr->ConnectRunner(3, 0, 4096, 256, 4096, 256), 0);
    EXPECT_EQ(m.mgr->ConnectRunner(0, 1, 4096, 256, 4096, 256), 1);
    EXPECT_EQ(m.mgr->ConnectRunner(0, 1, 4096, 256, 4096, 256), 0);
    EXPECT_EQ(m.mgr->ConnectRunner(1, 0, 4096, 256, 4096, 256), 0);
    // Sizes the ring refuses leave the slot empty.
    EXPECT_EQ(m.mgr->ConnectRunner(0, 2, 100, 256, 4096, 256), 0);
    EXPECT_EQ(static_cast<SRunner*>(m.mgr->GetRunner(0))->GetRing(2), nullptr);
    // The first half stays when the second fails.
    EXPECT_EQ(m.mgr->ConnectRunner(0, 2, 4096, 256, 100, 256), 0);
    SRingBuffer* toCenter = static_cast<SRunner*>(m.mgr->GetRunner(0))->GetRing(2);
    ASSERT_NE(toCenter, nullptr);
    // The buffer is doubled: 8192 bytes less the packet limit and its length word.
    EXPECT_EQ(toCenter->GetCapacity(), 8192u - 256 - 4);
    EXPECT_EQ(static_cast<SRunner*>(m.mgr->GetRunner(2))->GetRing(0), nullptr);
}

TEST(RunnerMgr, CallsOffARunnerThreadFail) {
    MgrRef m(2);
    ASSERT_EQ(m.mgr->ConnectRunner(0, 1, 4096, 256, 4096, 256), 1);
    char byte = 1;
    EXPECT_EQ(m.mgr->SendMsgTo(1, &byte, 1), 0);
    u32 len = 7;
    EXPECT_EQ(m.mgr->RecvMsgFrom(1, len), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(m.mgr->GetRecvRing(1), nullptr);
    EXPECT_EQ(m.mgr->GetCurRunnerCore(), nullptr);
    EXPECT_EQ(SGetCurRunnerCore(), nullptr);
    EXPECT_EQ(SGetCurRunnerId(), -1);
}

TEST(RunnerMgr, PacketsBothWaysInOrderAndSendEdgeCases) {
    MgrRef m(3);
    IRunnerMgr* mgr = m.mgr;
    ASSERT_EQ(mgr->ConnectRunner(0, 1, 1 << 16, 1024, 1 << 16, 1024), 1);
    std::atomic<int> worldDone{0};
    std::atomic<int> centerSeen{0};
    std::atomic<int> failures{0};
    auto check = [&](bool ok) {
        if (!ok) failures.fetch_add(1);
    };

    FnCore world([&](const std::atomic<u32>* stop) {
        check(SGetCurRunnerId() == 1);
        check(mgr->GetCurRunnerCore() == SGetCurRunnerCore());
        char b = 0;
        check(mgr->SendMsgTo(0, &b, 0) == 1);        // nothing sent
        check(mgr->SendMsgTo(0, nullptr, 4) == 0);   // null data
        check(mgr->SendMsgTo(3, &b, 1) == 0);        // out of range
        check(mgr->SendMsgTo(2, &b, 1) == 0);        // no ring to runner 2
        check(mgr->GetRecvRing(0) != nullptr);
        check(mgr->GetRecvRing(2) == nullptr);  // no ring from runner 2
        check(mgr->GetRecvRing(3) == nullptr);  // out of range
        for (u32 i = 0; i < 100; ++i) check(mgr->SendMsgTo(0, &i, sizeof i) == 1);
        // Echo whatever the center sends until told to stop.
        while (!stop->load()) {
            u32 len = 0;
            u8* p = mgr->RecvMsgFrom(0, len);
            if (p) check(mgr->SendMsgTo(0, p, len) == 1);
            SThreadYield();
        }
        worldDone = 1;
    });
    FnCore center([&](const std::atomic<u32>* stop) {
        check(SGetCurRunnerId() == 0);
        u32 next = 0;
        while (next < 100) {
            u32 len = 0;
            u8* p = mgr->RecvMsgFrom(1, len);
            if (!p) {
                SThreadYield();
                continue;
            }
            u32 v;
            check(len == sizeof v);
            std::memcpy(&v, p, sizeof v);
            check(v == next);
            ++next;
        }
        const char text[] = "hello world";
        check(mgr->SendMsgTo(1, const_cast<char*>(text), sizeof text) == 1);
        // The kept ring reads the same packets as RecvMsgFrom.
        SRingBuffer* in = mgr->GetRecvRing(1);
        check(in != nullptr);
        for (; in;) {
            u32 len = 0;
            u8* p = in->RecvPak(len);
            if (p) {
                check(len == sizeof text && std::memcmp(p, text, len) == 0);
                break;
            }
            SThreadYield();
        }
        u32 none = 0;
        check(mgr->RecvMsgFrom(2, none) == nullptr);  // no ring from runner 2
        centerSeen = 1;
        while (!stop->load()) SThreadYield();
    });
    ASSERT_EQ(mgr->GetRunner(0)->SetCore(&center), 1);
    ASSERT_EQ(mgr->GetRunner(1)->SetCore(&world), 1);
    ASSERT_EQ(mgr->GetRunner(0)->Startup(), 1);
    ASSERT_EQ(mgr->GetRunner(1)->Startup(), 1);
    EXPECT_EQ(mgr->IsAllStoped(), 0);
    ASSERT_TRUE(WaitFor([&] { return centerSeen.load() == 1; }));
    mgr->ShutdownAll();
    mgr->WaitForAll();
    EXPECT_EQ(worldDone.load(), 1);
    EXPECT_EQ(mgr->IsAllStoped(), 1);
    EXPECT_EQ(failures.load(), 0);
}

TEST(RunnerMgr, FullRingRefusesWithoutWriting) {
    MgrRef m(2);
    IRunnerMgr* mgr = m.mgr;
    // 2 x 4096 bytes, packets of at most 512: about 7.6 KiB of room toward runner 0.
    ASSERT_EQ(mgr->ConnectRunner(0, 1, 4096, 512, 4096, 512), 1);
    std::atomic<u32> sent{0};
    std::atomic<int> bigRefused{0};
    FnCore world([&](const std::atomic<u32>*) {
        u8 pkt[100] = {};
        u8 big[600] = {};
        bigRefused = mgr->SendMsgTo(0, big, sizeof big) == 0;
        while (mgr->SendMsgTo(0, pkt, sizeof pkt)) sent.fetch_add(1);
    });
    ASSERT_EQ(mgr->GetRunner(1)->SetCore(&world), 1);
    ASSERT_EQ(mgr->GetRunner(1)->Startup(), 1);
    mgr->GetRunner(1)->Wait();
    EXPECT_EQ(bigRefused.load(), 1);
    SRingBuffer* ring = static_cast<SRunner*>(mgr->GetRunner(0))->GetRing(1);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(sent.load(), (ring->GetCapacity() - 1) / 104);
    EXPECT_EQ(ring->GetDataSize(), sent.load() * 104);
}

TEST(RunnerMgr, RunningFlagClearsWhenTheCoreReturnsAndRunnerRestarts) {
    MgrRef m(1);
    std::atomic<int> runs{0};
    FnCore core([&](const std::atomic<u32>* stop) {
        if (stop->load() != 0) runs.fetch_add(100);
        runs.fetch_add(1);
    });
    IRunner* r = m.mgr->GetRunner(0);
    ASSERT_EQ(r->SetCore(&core), 1);
    ASSERT_EQ(r->Startup(), 1);
    r->Wait();
    EXPECT_EQ(r->IsRunning(), 0u);
    EXPECT_EQ(m.mgr->IsAllStoped(), 1);
    // A stop request before a restart does not carry over: Startup clears it.
    r->Shutdown();
    ASSERT_EQ(r->Startup(), 1);
    r->Wait();
    EXPECT_EQ(runs.load(), 2);
}

TEST(RunnerMgr, StartupWhileRunningIsRefused) {
    MgrRef m(1);
    FnCore core([](const std::atomic<u32>* stop) {
        while (!stop->load()) SThreadYield();
    });
    IRunner* r = m.mgr->GetRunner(0);
    ASSERT_EQ(r->SetCore(&core), 1);
    ASSERT_EQ(r->Startup(), 1);
    EXPECT_EQ(r->Startup(), 0);
    EXPECT_EQ(r->IsRunning(), 1u);
    r->Shutdown();
    r->Wait();
    EXPECT_EQ(r->IsRunning(), 0u);
}

TEST(RunnerMgr, ReleasingAManagerStopsNothingButJoinsAfterStop) {
    IRunnerMgr* mgr = SCreateRunnerMgr(2);
    ASSERT_NE(mgr, nullptr);
    FnCore core([](const std::atomic<u32>* stop) {
        while (!stop->load()) SThreadYield();
    });
    ASSERT_EQ(mgr->GetRunner(1)->SetCore(&core), 1);
    ASSERT_EQ(mgr->StartupAll(), 0);  // runner 0 has no core: stops at the first failure
    ASSERT_EQ(mgr->GetRunner(1)->Startup(), 1);
    mgr->ShutdownAll();
    EXPECT_EQ(mgr->Release(), 0);  // joins the stopped runner
}

TEST(RunnerMgr, ScopeSetsAndRestoresTheCurrentCore) {
    FnCore a([](const std::atomic<u32>*) {});
    FnCore b([](const std::atomic<u32>*) {});
    {
        SCurRunnerCoreScope sa(&a, 0);
        EXPECT_EQ(SGetCurRunnerCore(), &a);
        {
            SCurRunnerCoreScope sb(&b, 3);
            EXPECT_EQ(SGetCurRunnerCore(), &b);
            EXPECT_EQ(SGetCurRunnerId(), 3);
        }
        EXPECT_EQ(SGetCurRunnerCore(), &a);
        EXPECT_EQ(SGetCurRunnerId(), 0);
    }
    EXPECT_EQ(SGetCurRunnerCore(), nullptr);
}

}  // namespace

namespace {

TEST(RunnerMgr, ProcessRingLayoutHoldsAbout48MiBTowardTheCenter) {
    MgrRef m(2);
    IRunnerMgr* mgr = m.mgr;
    ASSERT_EQ(mgr->ConnectRunner(0, 1, 25165824, 16384, 8388608, 16384), 1);
    EXPECT_EQ(static_cast<SRunner*>(mgr->GetRunner(1))->GetRing(0)->GetCapacity(), 16777216u - 16384 - 4);
    std::atomic<u64> queued{0};
    FnCore world([&](const std::atomic<u32>*) {
        static u8 pkt[16380];
        while (mgr->SendMsgTo(0, pkt, sizeof pkt)) queued.fetch_add(sizeof pkt + 4);
    });
    ASSERT_EQ(mgr->GetRunner(1)->SetCore(&world), 1);
    ASSERT_EQ(mgr->GetRunner(1)->Startup(), 1);
    mgr->GetRunner(1)->Wait();
    EXPECT_GT(queued.load(), 50331648u - 2 * 16384 - 16384);
    EXPECT_LE(queued.load(), 50331648u - 16384 - 4);
}

}  // namespace

namespace {

// A runner that sleeps between passes far longer than the test waits is woken by each kind of hand-off.
TEST(RunnerWakeup, PacketsAndStopRequestsWakeASleepingRunner) {
    MgrRef m(2);
    ASSERT_NE(m.mgr, nullptr);
    ASSERT_EQ(m.mgr->ConnectRunner(0, 1, 4096, 256, 4096, 256), 1);
    std::atomic<u32> got{0}, passes{0};
    FnCore sleeper([&](const std::atomic<u32>* stop) {
        for (;;) {
            u32 mark = SRunnerPassMark();
            if (stop->load()) return;
            u32 len = 0;
            while (m.mgr->RecvMsgFrom(0, len)) got.fetch_add(1);
            passes.fetch_add(1);
            SRunnerIdle(mark, 60u * 1000 * 1000);
        }
    });
    std::atomic<u32> send{0};
    FnCore sender([&](const std::atomic<u32>* stop) {
        while (!stop->load()) {
            if (send.exchange(0)) {
                u8 b = 7;
                m.mgr->SendMsgTo(1, &b, 1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_EQ(m.mgr->GetRunner(1)->SetCore(&sleeper), 1);
    ASSERT_EQ(m.mgr->GetRunner(0)->SetCore(&sender), 1);
    ASSERT_EQ(m.mgr->StartupAll(), 1);
    ASSERT_TRUE(WaitFor([&] { return passes.load() >= 1; }));
    for (u32 i = 1; i <= 3; ++i) {
        send.store(1);
        EXPECT_TRUE(WaitFor([&] { return got.load() == i; })) << i;
    }
    // Only the stop request is left to end its minute-long sleep.
    m.mgr->GetRunner(1)->Shutdown();
    EXPECT_TRUE(WaitFor([&] { return m.mgr->GetRunner(1)->IsRunning() == 0; }));
    m.mgr->ShutdownAll();
    m.mgr->WaitForAll();
}

TEST(RunnerWakeup, AWakeupPokedBeforeTheWaitIsNotLost) {
    SWakeup* w = SAcquireWakeup();
    ASSERT_NE(w, nullptr);
    u32 mark = w->Mark();
    EXPECT_EQ(w->Wait(mark, 0), 0);
    w->Notify();
    EXPECT_EQ(w->Wait(mark, 60u * 1000 * 1000), 1);  // returns at once
    EXPECT_EQ(w->Wait(w->Mark(), 0), 1);  // the end of the busy stretch: one more look
    mark = w->Mark();
    std::thread poker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        w->Notify();
    });
    EXPECT_EQ(w->Wait(mark, 60u * 1000 * 1000), 1);
    poker.join();
    EXPECT_EQ(w->Wait(w->Mark(), 1000), 1);  // the end of the busy stretch
    EXPECT_EQ(w->Wait(w->Mark(), 1000), 0);  // a millisecond without a poke
    SReleaseWakeup(w);
}

TEST(RunnerWakeup, APokeWhileTheOwnerIsBusyOnlyRaisesAFlagAndIsNotLost) {
    SWakeup* w = SAcquireWakeup();
    ASSERT_NE(w, nullptr);
    u32 mark = w->Mark();
    w->Notify();
    ASSERT_EQ(w->Wait(mark, 0), 1);  // the owner is busy from here
    mark = w->Mark();
    w->Notify();
    EXPECT_EQ(w->Mark(), mark);  // no count taken
    EXPECT_EQ(w->Wait(mark, 60u * 1000 * 1000), 1);  // but the next wait sees it at once
    EXPECT_EQ(w->Wait(w->Mark(), 60u * 1000 * 1000), 1);  // no poke: busy ends, one more look
    EXPECT_EQ(w->Wait(w->Mark(), 1000), 0);  // now it sleeps
    SReleaseWakeup(w);

    // A producer handing over items as fast as it can, in bursts: the owner never waits out a time-out while
    // an item is there for it.
    w = SAcquireWakeup();
    ASSERT_NE(w, nullptr);
    constexpr u32 kItems = 200000;
    std::atomic<u32> produced{0};
    std::thread producer([&] {
        for (u32 i = 1; i <= kItems; ++i) {
            produced.store(i, std::memory_order_release);
            w->Notify();
            if (i % 1000 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    u32 taken = 0, timeOuts = 0;
    while (taken < kItems && timeOuts < 3) {
        const u32 m = w->Mark();
        taken = produced.load(std::memory_order_acquire);
        if (taken == kItems) break;
        if (w->Wait(m, 5u * 1000 * 1000) == 0 && produced.load(std::memory_order_acquire) > taken) ++timeOuts;
    }
    producer.join();
    EXPECT_EQ(taken, kItems);
    EXPECT_EQ(timeOuts, 0u);
    SReleaseWakeup(w);
}

}  // namespace
