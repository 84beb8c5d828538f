// The center's item module beside two world cores: treasure announcements relayed to every world, and the
// upgrade-rate phase it steps.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/center_shrdata.h"
#include "tests/support/item_support.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "world/item/center_itemmgr.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"

namespace {

using namespace wptest;

// What the worlds' item modules received from the center: {module, "<first byte> <length>"}.
std::mutex g_mu;
std::vector<std::pair<const void*, std::string>> g_got;

class RecordingItemMgr : public SItemMgr {
public:
    // The item scripts are not part of this test.
    u32 Init() override { return 1; }
    void ProcessCenterMsg(const u8* msg, int len) override {
        {
            std::lock_guard<std::mutex> g(g_mu);
            g_got.emplace_back(this, std::to_string(msg[0]) + " " + std::to_string(len));
        }
        SItemMgr::ProcessCenterMsg(msg, len);
    }
};

u32 g_now = 1000;
u32 Now() { return g_now; }

class CenterItems : public TwoWorlds {
protected:
    void SetUp() override {
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_ITEM ? new RecordingItemMgr : nullptr;
        };
        {
            std::lock_guard<std::mutex> g(g_mu);
            g_got.clear();
        }
        TwoWorlds::SetUp();
    }
    void TearDown() override {
        TwoWorlds::TearDown();
        g_ExtraWorldModule = nullptr;
        SCenterItemMgr::SetClock(nullptr);
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("mkdir -p settings/item && cp " ORV_SOURCE_DIR "/sample/settings/item/itemcfg.ini settings/item/ "
                         "&& sed -i 's/^item_upgrade_refresh_interval=[0-9]*/item_upgrade_refresh_interval=600/' "
                         "settings/item/itemcfg.ini"),
                  0);
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "ItemCfg"), 1);
    }
    std::vector<std::pair<const void*, std::string>> Got() {
        std::lock_guard<std::mutex> g(g_mu);
        return g_got;
    }
};

TEST_F(CenterItems, AnAnnouncementReachesEveryWorldAsFamilySixteenWhenWhole) {
    // n = 2 from world 1: 22 + 512 bytes.
    std::string news(22 + 256 * 2, 'a');
    news[0] = 9, news[1] = 0, news[19] = 1, news[20] = 2, news[21] = 0;
    SCenterItemMgr mgr;
    OnCenter([&] {
        const u8* m = reinterpret_cast<const u8*>(news.data());
        // Short of its count, a short head, more than 50 texts and another sub are dropped.
        mgr.ProcessWorldMsg(1, m, static_cast<int>(news.size()) - 1);
        mgr.ProcessWorldMsg(1, m, 21);
        std::string many(22 + 256 * 51, 'b');
        many[0] = 9, many[1] = 0, many[20] = 51;
        mgr.ProcessWorldMsg(1, reinterpret_cast<const u8*>(many.data()), static_cast<int>(many.size()));
        std::string other = news;
        other[1] = 1;
        mgr.ProcessWorldMsg(1, reinterpret_cast<const u8*>(other.data()), static_cast<int>(other.size()));
        mgr.ProcessWorldMsg(1, m, static_cast<int>(news.size()));
    });
    ASSERT_TRUE(ExchangeUntil([&] { return Got().size() >= 2; }));
    for (int i = 0; i < 5; ++i) Exchange();
    const auto got = Got();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].first, got[1].first);
    EXPECT_EQ(got[0].second, "16 534");
    EXPECT_EQ(got[1].second, "16 534");
}

TEST_F(CenterItems, ThePhaseRisesAndFallsOneStepPerInterval) {
    SChgCenterComShrData(SCSD_UPGRADE_STEP, 0);
    SChgCenterComShrData(SCSD_UPGRADE_DIR, 0);
    SCenterItemMgr::SetClock(Now);
    g_now = 1000;
    // The settings are read through the calling core's list, here the first world's.
    SCenterItemMgr mgr;
    std::vector<i32> phases;
    OnWorld([&] {
        ASSERT_EQ(mgr.Init(), 1u);
        for (int step = 0; step < 9; ++step) {
            g_now += 599;
            mgr.Active();
            EXPECT_EQ(phases.empty() ? 0 : phases.back(), SGetCenterComShrData(SCSD_UPGRADE_STEP)) << step;
            g_now += 1;
            mgr.Active();
            phases.push_back(SGetCenterComShrData(SCSD_UPGRADE_STEP));
            mgr.Active();
            EXPECT_EQ(phases.back(), SGetCenterComShrData(SCSD_UPGRADE_STEP));
        }
    });
    EXPECT_EQ(phases, (std::vector<i32>{1, 2, 3, 4, 3, 2, 1, 0, 1}));
    SChgCenterComShrData(SCSD_UPGRADE_STEP, 0);
    SChgCenterComShrData(SCSD_UPGRADE_DIR, 0);
}

}  // namespace
