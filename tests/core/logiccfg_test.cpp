#include "core/logiccfg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string>* g_loadOrder = nullptr;
std::string* g_log = nullptr;
std::atomic<i32> g_alive{0};

void CaptureLog(const char* text) {
    if (g_log) *g_log += text;
}

// A table whose value is a generation number; it can be made to fail.
class SFakeCfg : public SOrvaneImpl<ILogicCfg> {
public:
    SFakeCfg(std::string name, i32 value, bool fail) : m_name(std::move(name)), m_value(value), m_fail(fail) {
        g_alive.fetch_add(1);
    }
    ~SFakeCfg() override { g_alive.fetch_sub(1); }
    u32 Reload(const ILogicCfg*) override {
        if (g_loadOrder) g_loadOrder->push_back(m_name);
        return m_fail ? 0 : 1;
    }
    u32 GetMemUsed() const override { return 100; }
    i32 Value() const { return m_value; }

private:
    std::string m_name;
    i32 m_value;
    bool m_fail;
};

class SFakeCreator : public ILogicCfgCreator {
public:
    explicit SFakeCreator(std::string name, bool fail = false) : m_fail(fail), m_name(std::move(name)) {}
    ILogicCfg* Create() override { return new SFakeCfg(m_name, ++m_made, m_fail); }
    bool m_fail;

private:
    std::string m_name;
    i32 m_made = 0;
};

i32 ValueOf(ILogicCfgReader* r) { return static_cast<SFakeCfg*>(r->GetCfg())->Value(); }

class LogicCfgTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_loadOrder = &m_order;
        g_log = &m_log;
        SSetLogicCfgLog(CaptureLog);
        m_mgr = SCreateLogicCfgMgr();
    }
    void TearDown() override {
        m_mgr->Release();
        SSetLogicCfgLog(nullptr);
        g_loadOrder = nullptr;
        g_log = nullptr;
        EXPECT_EQ(g_alive.load(), 0);
    }
    ILogicCfgMgr* m_mgr = nullptr;
    std::vector<std::string> m_order;
    std::string m_log;
};

TEST_F(LogicCfgTest, RegistrationRefusesDuplicatesAndNulls) {
    SFakeCreator a("A"), b("B");
    EXPECT_EQ(m_mgr->RegCfg("A", &a, 1), 1u);
    EXPECT_EQ(m_mgr->RegCfg("A", &b, 1), 0u);
    EXPECT_EQ(m_mgr->RegCfg(nullptr, &b, 1), 0u);
    EXPECT_EQ(m_mgr->RegCfg("", &b, 1), 0u);
    EXPECT_EQ(m_mgr->AquireCfgReader("nope"), nullptr);
    EXPECT_EQ(m_mgr->AquireCfgReader(nullptr), nullptr);
    EXPECT_EQ(m_mgr->AquireCfgWriter("nope"), nullptr);
    ASSERT_EQ(m_mgr->LoadAll(), 1u);
    // The first registration stays: only A's creator ran.
    EXPECT_EQ(m_order, std::vector<std::string>({"A"}));
}

TEST_F(LogicCfgTest, TwoPassesEachInRegistrationOrder) {
    SFakeCreator s1("second1"), f1("first1"), s2("second2"), f2("first2");
    m_mgr->RegCfg("second1", &s1, 0);
    m_mgr->RegCfg("first1", &f1, 1);
    m_mgr->RegCfg("second2", &s2, 0);
    m_mgr->RegCfg("first2", &f2, 1);
    ASSERT_EQ(m_mgr->LoadAll(), 1u);
    EXPECT_EQ(m_order, std::vector<std::string>({"first1", "first2", "second1", "second2"}));
    EXPECT_EQ(m_mgr->CalcMemUsed(), 400u);
    EXPECT_EQ(m_log, "");
}

TEST_F(LogicCfgTest, FailedTableStopsTheLoadAndIsNamed) {
    SFakeCreator a("A"), bad("Bad", true), c("C");
    m_mgr->RegCfg("A", &a, 1);
    m_mgr->RegCfg("Bad", &bad, 1);
    m_mgr->RegCfg("C", &c, 1);
    EXPECT_EQ(m_mgr->LoadAll(), 0u);
    EXPECT_EQ(m_log, "Bad Cfg Load Failed\n");
    EXPECT_EQ(m_order, std::vector<std::string>({"A", "Bad"}));
    ILogicCfgReader* rc = m_mgr->AquireCfgReader("C");
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->GetCfg(), nullptr);
    rc->Release();
    EXPECT_EQ(m_mgr->CalcMemUsed(), 100u);
}

TEST_F(LogicCfgTest, ReadersSwitchOnlyOnDoUpdateAndOldVersionLivesUntilAllSwitched) {
    SFakeCreator t("T");
    m_mgr->RegCfg("T", &t, 1);
    ASSERT_EQ(m_mgr->LoadAll(), 1u);
    ILogicCfgReader* r[3];
    for (auto& x : r) {
        x = m_mgr->AquireCfgReader("T");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(ValueOf(x), 1);
        EXPECT_EQ(x->CheckUpdate(), 0u);
    }
    ILogicCfgWriter* w = m_mgr->AquireCfgWriter("T");
    w->PreUpdate();
    ASSERT_EQ(w->BeginUpdate(), 1u);
    EXPECT_EQ(g_alive.load(), 2);
    for (auto& x : r) {
        EXPECT_EQ(x->CheckUpdate(), 1u);
        EXPECT_EQ(ValueOf(x), 1);
    }
    EXPECT_EQ(w->CanFinish(), 0u);

    r[0]->DoUpdate();
    EXPECT_EQ(r[0]->CheckUpdate(), 0u);
    EXPECT_EQ(ValueOf(r[0]), 2);
    EXPECT_EQ(ValueOf(r[1]), 1);  // the other core still sees the old version
    EXPECT_EQ(w->CancelUpdate(), 0u);  // a reader already switched
    r[0]->DoUpdate();  // a second switch counts nothing
    EXPECT_EQ(w->CanFinish(), 0u);
    EXPECT_EQ(w->EndUpdate(), 1u);  // does nothing while readers lag
    EXPECT_EQ(g_alive.load(), 2);

    // A reader made during the publication counts as switched at once.
    ILogicCfgReader* late = m_mgr->AquireCfgReader("T");
    EXPECT_EQ(ValueOf(late), 2);
    EXPECT_EQ(w->CanFinish(), 0u);
    r[1]->DoUpdate();
    r[2]->DoUpdate();
    EXPECT_EQ(w->CanFinish(), 1u);
    EXPECT_EQ(w->EndUpdate(), 1u);
    EXPECT_EQ(g_alive.load(), 1);
    w->Release();
    for (auto& x : r) x->Release();
    late->Release();
}

// A core that ends after switching must not make the lagging cores look switched: the version they show
// stays alive until they switch themselves.
TEST_F(LogicCfgTest, ReleasingASwitchedReaderKeepsTheOldVersionForTheOthers) {
    SFakeCreator t("T");
    m_mgr->RegCfg("T", &t, 1);
    ASSERT_EQ(m_mgr->LoadAll(), 1u);
    ILogicCfgReader* r[3];
    for (auto& x : r) x = m_mgr->AquireCfgReader("T");
    ILogicCfgWriter* w = m_mgr->AquireCfgWriter("T");
    w->PreUpdate();
    ASSERT_EQ(w->BeginUpdate(), 1u);
    r[0]->DoUpdate();
    r[0]->Release();
    EXPECT_EQ(w->CanFinish(), 0u);
    w->EndUpdate();
    EXPECT_EQ(g_alive.load(), 2);
    EXPECT_EQ(ValueOf(r[1]), 1);
    // A lagging reader that ends simply leaves; the last one settles the update.
    r[2]->Release();
    EXPECT_EQ(w->CanFinish(), 0u);
    r[1]->DoUpdate();
    EXPECT_EQ(w->CanFinish(), 1u);
    w->EndUpdate();
    EXPECT_EQ(g_alive.load(), 1);
    w->Release();

    // The next publication counts from a clean slate.
    ILogicCfgReader* fresh = m_mgr->AquireCfgReader("T");
    w = m_mgr->AquireCfgWriter("T");
    w->PreUpdate();
    ASSERT_EQ(w->BeginUpdate(), 1u);
    EXPECT_EQ(w->CanFinish(), 0u);
    r[1]->DoUpdate();
    fresh->Release();
    EXPECT_EQ(w->CanFinish(), 1u);
    w->EndUpdate();
    EXPECT_EQ(ValueOf(r[1]), 3);
    w->Release();
    r[1]->Release();
}

TEST_F(LogicCfgTest, CancelBeforeAnySwitchRestoresThePreviousVersion) {
    SFakeCreator t("T");
    m_mgr->RegCfg("T", &t, 1);
    ASSERT_EQ(m_mgr->LoadAll(), 1u);
    ILogicCfgReader* r = m_mgr->AquireCfgReader("T");
    ILogicCfgWriter* w = m_mgr->AquireCfgWriter("T");
    EXPECT_EQ(w->BeginUpdate(), 0u);  // nothing prepared
    w->PreUpdate();
    ASSERT_EQ(w->BeginUpdate(), 1u);
    EXPECT_EQ(r->CheckUpdate(), 1u);
    EXPECT_EQ(w->CancelUpdate(), 1u);
    EXPECT_EQ(r->CheckUpdate(), 0u);
    EXPECT_EQ(ValueOf(r), 1);
    EXPECT_EQ(g_alive.load(), 1);
    w->Release();
    r->Release();
}

TEST_F(LogicCfgTest, FailedPublicationKeepsTheCurrentVersion) {
    SFakeCreator t("T");
    m_mgr->RegCfg("T", &t, 1);
    ASSERT_EQ(m_mgr->LoadAll(), 1u);
    ILogicCfgReader* r = m_mgr->AquireCfgReader("T");
    t.m_fail = true;
    ILogicCfgWriter* w = m_mgr->AquireCfgWriter("T");
    w->PreUpdate();
    EXPECT_EQ(w->BeginUpdate(), 0u);
    EXPECT_EQ(r->CheckUpdate(), 0u);
    EXPECT_EQ(ValueOf(r), 1);
    EXPECT_EQ(g_alive.load(), 1);
    w->Release();
    r->Release();
}

TEST_F(LogicCfgTest, UnregisterAndUnload) {
    SFakeCreator a("A"), b("B");
    m_mgr->RegCfg("A", &a, 1);
    m_mgr->RegCfg("B", &b, 1);
    ASSERT_EQ(m_mgr->LoadAll(), 1u);
    m_mgr->UegCfg("A");
    EXPECT_EQ(m_mgr->AquireCfgReader("A"), nullptr);
    EXPECT_EQ(g_alive.load(), 1);
    m_order.clear();
    ASSERT_EQ(m_mgr->LoadAll(), 1u);  // the load order no longer names A
    EXPECT_EQ(m_order, std::vector<std::string>({"B"}));
    m_mgr->UnloadAll();
    EXPECT_EQ(g_alive.load(), 0);
    EXPECT_EQ(m_mgr->CalcMemUsed(), 0u);
}

// Cores read and switch on their own threads while a publisher publishes and finishes versions.
TEST_F(LogicCfgTest, ConcurrentSwitchingNeverSeesAFreedVersion) {
    SFakeCreator t("T");
    m_mgr->RegCfg("T", &t, 1);
    ASSERT_EQ(m_mgr->LoadAll(), 1u);
    constexpr int kCores = 3, kRounds = 200;
    std::vector<ILogicCfgReader*> readers;
    for (int i = 0; i < kCores; ++i) readers.push_back(m_mgr->AquireCfgReader("T"));
    std::atomic<bool> stop{false};
    std::vector<std::thread> cores;
    for (int i = 0; i < kCores; ++i) {
        cores.emplace_back([&, i] {
            i32 last = 0;
            while (!stop.load()) {
                ILogicCfgReader* r = readers[static_cast<size_t>(i)];
                if (r->CheckUpdate()) r->DoUpdate();
                i32 v = ValueOf(r);  // would be a use-after-free under ASan if freed too early
                EXPECT_GE(v, last);
                last = v;
                std::this_thread::yield();
            }
        });
    }
    for (int round = 0; round < kRounds; ++round) {
        ILogicCfgWriter* w = m_mgr->AquireCfgWriter("T");
        w->PreUpdate();
        ASSERT_EQ(w->BeginUpdate(), 1u);
        while (!w->CanFinish()) std::this_thread::yield();
        w->EndUpdate();
        w->Release();
    }
    stop.store(true);
    for (auto& c : cores) c.join();
    EXPECT_EQ(g_alive.load(), 1);
    for (auto* r : readers) r->Release();
}

}  // namespace
