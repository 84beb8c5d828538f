#include "core/cfg_updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace {

std::atomic<i32> g_alive{0};

// A table whose value is its generation number; a creator can be switched to make failing versions.
class SGenCfg : public SOrvaneImpl<ILogicCfg> {
public:
    SGenCfg(i32 value, bool fail) : m_value(value), m_fail(fail) { g_alive.fetch_add(1); }
    ~SGenCfg() override { g_alive.fetch_sub(1); }
    u32 Reload(const ILogicCfg*) override { return m_fail ? 0 : 1; }
    u32 GetMemUsed() const override { return 1; }
    i32 m_value;
    bool m_fail;
};

class SGenCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override { return new SGenCfg(++m_made, m_fail); }
    bool m_fail = false;
    i32 m_made = 0;
};

i32 ValueOf(ILogicCfgReader* r) { return static_cast<SGenCfg*>(r->GetCfg())->m_value; }

// Bounded wait for a condition that another thread makes true.
template <class F>
bool WaitFor(F f) {
    for (i32 i = 0; i < 20000; ++i) {
        if (f()) return true;
        SThreadSleep(1);
    }
    return f();
}

class CfgUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_mgr = SCreateLogicCfgMgr();
        ASSERT_EQ(m_mgr->RegCfg("A", &m_a, 1), 1u);
        ASSERT_EQ(m_mgr->RegCfg("B", &m_b, 1), 1u);
        ASSERT_EQ(m_mgr->LoadAll(), 1u);
        m_up = m_mgr->AquireCfgUpdater(0);
        ASSERT_NE(m_up, nullptr);
    }
    void TearDown() override {
        m_up->Release();
        m_mgr->UnloadAll();
        m_mgr->Release();
        EXPECT_EQ(g_alive.load(), 0);
    }
    bool Ended() {
        return WaitFor([this] { return !m_up->IsUpdating(); });
    }

    SGenCreator m_a, m_b;
    ILogicCfgMgr* m_mgr = nullptr;
    ILogicCfgUpdater* m_up = nullptr;
};

// Two cores' readers: the old version lives until the last reader on it switches or lets go, and the
// thread ends only once the readers are done.
TEST_F(CfgUpdaterTest, PublishesSwitchesAndFreesOldVersionsOnlyAfterEveryReader) {
    ILogicCfgReader* coreA = m_mgr->AquireCfgReader("A");
    ILogicCfgReader* coreB = m_mgr->AquireCfgReader("A");
    ILogicCfgReader* lagging = m_mgr->AquireCfgReader("B");
    ASSERT_EQ(m_up->BeginUpdate({"A", "", "B"}), 1u);
    EXPECT_EQ(m_up->BeginUpdate({"A"}), 0u);  // one at a time
    ASSERT_TRUE(WaitFor([this] { return m_up->IsReaderCanUpdate() == 1; }));
    EXPECT_EQ(m_up->GetTaskStatus("A"), SCUTS_LOADED);
    EXPECT_EQ(m_up->GetTaskStatus(""), SCUTS_NONE);
    EXPECT_EQ(ValueOf(coreA), 1);
    const i32 before = g_alive.load();
    coreA->DoUpdate();
    EXPECT_EQ(ValueOf(coreA), 2);
    EXPECT_EQ(ValueOf(coreB), 1);  // still on its version
    m_up->NotifyReaderUpdateDone();
    SThreadSleep(20);
    EXPECT_EQ(m_up->IsUpdating(), 1u);  // waits for coreB and the B reader
    EXPECT_EQ(g_alive.load(), before);
    coreB->DoUpdate();
    lagging->Release();  // a reader that lets go no longer holds the update
    ASSERT_TRUE(Ended());
    EXPECT_EQ(m_up->GetTaskStatus("A"), SCUTS_DONE);
    EXPECT_EQ(m_up->GetTaskStatus("B"), SCUTS_DONE);
    EXPECT_EQ(g_alive.load(), before - 2);  // both replaced versions freed
    m_up->EndUpdate();
    EXPECT_EQ(m_up->GetTaskStatus("A"), SCUTS_NONE);
    coreA->Release();
    coreB->Release();
}

// A failing table or an unknown name ends the thread by itself, takes every publication back and leaves the
// updater ready for the next update.
TEST_F(CfgUpdaterTest, OneFailedTaskCancelsTheWholeUpdate) {
    struct Case {
        const char* bad;
        bool failB;
    } cases[] = {{"B", true}, {"Nope", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        ILogicCfgReader* ra = m_mgr->AquireCfgReader("A");
        ILogicCfgReader* rb = m_mgr->AquireCfgReader("B");
        const i32 a = ValueOf(ra), b = ValueOf(rb);
        m_b.m_fail = c.failB;
        ASSERT_EQ(m_up->BeginUpdate({"A", c.bad}), 1u);
        ASSERT_TRUE(Ended());
        EXPECT_EQ(m_up->IsReaderCanUpdate(), 0u);
        EXPECT_EQ(m_up->GetTaskStatus("A"), SCUTS_LOADED);
        EXPECT_EQ(m_up->GetTaskStatus(c.bad), SCUTS_FAILED);
        EXPECT_EQ(ra->CheckUpdate(), 0u);  // the old version is current again
        EXPECT_EQ(rb->CheckUpdate(), 0u);
        ra->DoUpdate();
        EXPECT_EQ(ValueOf(ra), a);
        EXPECT_EQ(ValueOf(rb), b);
        m_up->EndUpdate();
        m_b.m_fail = false;
        ra->Release();
        rb->Release();
    }
    // The next update is accepted and runs through. A reader holds B in its loaded state until it switches:
    // with no reader the thread finishes the task a pass later, and a poll that misses that pass never sees
    // the readers' turn.
    ILogicCfgReader* rb = m_mgr->AquireCfgReader("B");
    ASSERT_EQ(m_up->BeginUpdate({"B"}), 1u);
    ASSERT_TRUE(WaitFor([this] { return m_up->IsReaderCanUpdate() == 1; }));
    rb->DoUpdate();
    m_up->NotifyReaderUpdateDone();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(m_up->GetTaskStatus("B"), SCUTS_DONE);
    rb->Release();
}

// A table without readers is done at once; the readers' turn still comes and the update ends.
TEST_F(CfgUpdaterTest, ATableNobodyReadsDoesNotHoldTheUpdate) {
    ILogicCfgReader* ra = m_mgr->AquireCfgReader("A");
    ASSERT_EQ(m_up->BeginUpdate({"A", "B"}), 1u);
    ASSERT_TRUE(WaitFor([this] { return m_up->GetTaskStatus("B") == SCUTS_DONE; }));
    EXPECT_EQ(m_up->GetTaskStatus("A"), SCUTS_LOADED);
    EXPECT_EQ(m_up->IsReaderCanUpdate(), 1u);
    ra->DoUpdate();
    m_up->NotifyReaderUpdateDone();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(m_up->GetTaskStatus("A"), SCUTS_DONE);
    m_up->EndUpdate();
    ra->Release();
}

TEST_F(CfgUpdaterTest, RefusesANameGivenTwiceAndCancelsOnRequest) {
    EXPECT_EQ(m_up->BeginUpdate({"A", "B", "A"}), 0u);
    EXPECT_EQ(m_up->GetTaskStatus("A"), SCUTS_NONE);
    ILogicCfgReader* ra = m_mgr->AquireCfgReader("A");
    ASSERT_EQ(m_up->BeginUpdate({"A"}), 1u);
    ASSERT_TRUE(WaitFor([this] { return m_up->IsReaderCanUpdate() == 1; }));
    m_up->CancelUpdate();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(ra->CheckUpdate(), 0u);
    ra->Release();
    m_up->EndUpdate();
}

// Destroying the updater mid-update joins its thread.
TEST_F(CfgUpdaterTest, ReleaseDuringAnUpdateJoinsTheThread) {
    ILogicCfgReader* ra = m_mgr->AquireCfgReader("A");
    ILogicCfgUpdater* up = m_mgr->AquireCfgUpdater(0);
    ASSERT_EQ(up->BeginUpdate({"A"}), 1u);
    ASSERT_TRUE(WaitFor([up] { return up->IsReaderCanUpdate() == 1; }));
    up->Release();
    EXPECT_EQ(ra->CheckUpdate(), 0u);
    ra->Release();
}

}  // namespace
