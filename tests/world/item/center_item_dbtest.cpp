// The center's item module beside two world cores: treasure announcements relayed to every world and on to the
// clients of both, and the upgrade-rate phase it steps.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "core/center_shrdata.h"
#include "core/world_communication.h"
#include "platform/logic_math.h"
#include "tests/support/item_support.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "world/item/center_itemmgr.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/map/map_cfgs.h"
#include "world/npc/npc.h"

namespace {

using namespace wptest;

// What the worlds' item modules received from the center: {module, "<first byte> <length>"}.
std::mutex g_mu;
// Guarded by g_mu. The pointer only tells one world's module from the other's and is not followed.
std::vector<std::pair<const void*, std::string>> g_got;

class RecordingItemMgr : public SItemMgr {
public:
    // The item scripts are not part of this test.
    u32 Init() override { return 1; }
    // Notes the message, then lets the real module handle it. The inner block releases g_mu first,
    // so that handling does not run under the test's lock.
    void ProcessCenterMsg(const u8* msg, int len) override {
        {
            std::lock_guard<std::mutex> g(g_mu);
            g_got.emplace_back(this, std::to_string(msg[0]) + " " + std::to_string(len));
        }
        SItemMgr::ProcessCenterMsg(msg, len);
    }
};

// The time is set by hand and handed over through Now, so whole intervals pass without waiting.
u32 g_now = 1000;
u32 Now() { return g_now; }

class CenterItems : public TwoWorlds {
protected:
    void SetUp() override {
        // Installed before TwoWorlds::SetUp, so the worlds it brings up can take the recording
        // module. For other slots null is returned.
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
        // The worlds go down before the hook and the clock are reset, so neither changes under a
        // running module.
        TwoWorlds::TearDown();
        g_ExtraWorldModule = nullptr;
        SCenterItemMgr::SetClock(nullptr);
    }
    void BeforeCfgLoad() override {
        // Works on a copy of the sample settings with the interval set to 600. sed also succeeds
        // when it finds no such key, so the sample has to contain it at the start of a line.
        ASSERT_EQ(system("mkdir -p settings/item && cp " ORV_SOURCE_DIR "/sample/settings/item/itemcfg.ini settings/item/ "
                         "&& sed -i 's/^item_upgrade_refresh_interval=[0-9]*/item_upgrade_refresh_interval=600/' "
                         "settings/item/itemcfg.ini"),
                  0);
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "ItemCfg"), 1);
    }
    // Returns a copy, so a test can compare entries without holding the lock.
    std::vector<std::pair<const void*, std::string>> Got() {
        std::lock_guard<std::mutex> g(g_mu);
        return g_got;
    }
};

TEST_F(CenterItems, AnAnnouncementReachesEveryWorldAsFamilySixteenWhenWhole) {
    // n = 2 from world 1: 22 + 512 bytes.
    std::string news(22 + 256 * 2, 'a');
    // A head of 22 bytes, then 256 for each text: family 9 and sub 0 in front, the number of texts
    // at byte 20.
    news[0] = 9, news[1] = 0, news[19] = 1, news[20] = 2, news[21] = 0;
    SCenterItemMgr mgr;
    OnCenter([&] {
        const u8* m = reinterpret_cast<const u8*>(news.data());
        // Short of its count, a short head, more than 50 texts and another sub are dropped.
        mgr.ProcessWorldMsg(1, m, static_cast<int>(news.size()) - 1);
        // One byte less than the head.
        mgr.ProcessWorldMsg(1, m, 21);
        // Has the full length for its 51 texts, so the number alone is wrong.
        std::string many(22 + 256 * 51, 'b');
        many[0] = 9, many[1] = 0, many[20] = 51;
        mgr.ProcessWorldMsg(1, reinterpret_cast<const u8*>(many.data()), static_cast<int>(many.size()));
        std::string other = news;
        other[1] = 1;
        mgr.ProcessWorldMsg(1, reinterpret_cast<const u8*>(other.data()), static_cast<int>(other.size()));
        // The good message goes last, so one wrongly relayed before it would show up in the count
        // below.
        mgr.ProcessWorldMsg(1, m, static_cast<int>(news.size()));
    });
    ASSERT_TRUE(ExchangeUntil([&] { return Got().size() >= 2; }));
    // A few more rounds after both arrivals, to let a surplus message surface.
    for (int i = 0; i < 5; ++i) Exchange();
    const auto got = Got();
    ASSERT_EQ(got.size(), 2u);
    // Two different modules, so each world got the message once, not one world twice.
    EXPECT_NE(got[0].first, got[1].first);
    // The family changes from 9 to 16 while the length stays at 22 + 512 = 534.
    EXPECT_EQ(got[0].second, "16 534");
    EXPECT_EQ(got[1].second, "16 534");
}

TEST_F(CenterItems, ThePhaseRisesAndFallsOneStepPerInterval) {
    // Step and direction live in data shared beyond this module object, so they are zeroed before
    // the test and again after it.
    SChgCenterComShrData(SCSD_UPGRADE_STEP, 0);
    SChgCenterComShrData(SCSD_UPGRADE_DIR, 0);
    SCenterItemMgr::SetClock(Now);
    g_now = 1000;
    // The settings are read through the calling core's list, here the first world's.
    SCenterItemMgr mgr;
    std::vector<i32> phases;
    OnWorld([&] {
        // The clock stands at 1000 here, and the first interval is counted from that.
        ASSERT_EQ(mgr.Init(), 1u);
        for (int step = 0; step < 9; ++step) {
            // 599 of the 600 seconds: nothing may move yet. The one second added below completes
            // the interval, and a further call at the same time must not step again.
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
    // Nine intervals cover both turning points: the phase climbs to 4, goes down to 0 and starts
    // up again.
    EXPECT_EQ(phases, (std::vector<i32>{1, 2, 3, 4, 3, 2, 1, 0, 1}));
    SChgCenterComShrData(SCSD_UPGRADE_STEP, 0);
    SChgCenterComShrData(SCSD_UPGRADE_DIR, 0);
}

// The real center item module between the two worlds, and a player on each world on map 7.
class CenterRelay : public CenterItems {
protected:
    IRunnerCore* CenterCore() override {
        IRunnerCore* core = TwoWorlds::CenterCore();
        // Set after the base class call, so this choice of modules is the one in force when the
        // core is returned. Slots not named get none.
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_ITEM) return SMakeWorldItemCenterModule(slot);
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            if (slot == SCM_TEAM) return SMakeCenterSocietyCenterModule(slot);
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        return core;
    }
    void SetUp() override {
        CenterItems::SetUp();
        SSetCfgSubMgrFactory(nullptr);
        // A failed ASSERT in the base SetUp only ends that function. Without this check the lines
        // below would use worlds that may not exist.
        if (HasFatalFailure()) return;
        // Both worlds need map 7 before the roles join, because Join places them there.
        OnWorld([&] { SGetMapSet()->CreateMap(7, 0, 40000, 40000, 0); });
        OnWorld2([&] { SGetMapSet()->CreateMap(7, 0, 40000, 40000, 0); });
        // The order matters: the center is expected to put the first role in world 1 and the
        // second in world 2, which Join checks.
        winner = Join(61, "TrNewsWinner", 0, 1);
        reader = Join(62, "TrNewsReader", 1, 2);
    }
    void TearDown() override {
        // Either player may be null when SetUp stopped early. Each logout is waited for, so nobody
        // is still in a world when it is taken down.
        for (auto [id, p, w] : {std::tuple{61u, winner, 1u}, {62u, reader, 2u}})
            if (p) {
                OnAt(w, [&] { p->ReqLogout(); });
                ExchangeUntil([&] { return InWorld(id, w) == nullptr; });
            }
        CenterItems::TearDown();
        SSetCfgSubMgrFactory(nullptr);
    }
    void BeforeCfgLoad() override {
        CenterItems::BeforeCfgLoad();
        RegTestMapTables(g_CfgMgr, {}, {{7, {SLogicVector(300, 400, 0)}}});
        // The factory has to be in place while the tables load; SetUp takes it away again
        // afterwards.
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
    }
    // A role entering through the center on connection slot `slot`, in the world the center picks (which
    // must be `world`).
    SPlayer* Join(u32 id, const char* name, u32 slot, u32 world) {
        EnsureRole(name, "acc");
        std::string why;
        // Moves the stored role to map 7 and out of any instance before it is handed over, so a
        // place saved by an earlier run has no effect.
        EXPECT_TRUE(Sql(std::string("UPDATE role SET map_id = 7, pos_x = 1000, pos_y = 1000, pos_z = 0, "
                                    "instance_id = 0 WHERE name = '") + name + "'",
                        &why))
            << why;
        SCPlayer* cp = HandToCenter(id, name, "acc", slot);
        if (!cp) return nullptr;
        // Three things must hold: the transfer is over, the player exists in the expected world,
        // and it is attached. The existence test comes first, so IsAttached is not called on null.
        EXPECT_TRUE(ExchangeUntil([&] { return cp->IsTransing() == 0 && InWorld(id, world) && InWorld(id, world)->IsAttached(); }));
        EXPECT_EQ(cp->GetWorldID(), world);
        SPlayer* p = InWorld(id, world);
        // Runs on the core of the world that holds the player.
        if (p) OnAt(world, [&] { p->CMapReady(); });
        return p;
    }
    SPlayer* InWorld(u32 id, u32 world) { return world == 1 ? Player(id) : InWorld2(id); }
    void OnAt(u32 world, std::function<void()> fn) { world == 1 ? OnWorld(fn) : OnWorld2(fn); }
    // The client messages of a slot that begin with `type`.
    std::vector<std::string> Client(u32 slot, char type) {
        // Pending output is flushed before the lock is taken, so messages still under way are
        // counted.
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (!m.empty() && m[0] == type) out.push_back(m);
        return out;
    }

    SPlayer* winner = nullptr;
    SPlayer* reader = nullptr;
};

TEST_F(CenterRelay, ATreasureWinOnOneWorldReachesTheClientsOfBothWorldsAsX) {
    ASSERT_TRUE(winner && reader);
    // What a draw with one announced prize sends: family 9 sub 0, the winner's name, profession 2, one item
    // link of 256 bytes, area 1.
    std::string name;
    OnWorld([&] {
        name = winner->GetName();
        u8 msg[22 + 256] = {};
        msg[0] = 9;
        // At most 16 characters and the closing zero, bytes 2 to 18, so a long name cannot run
        // into byte 19.
        std::snprintf(reinterpret_cast<char*>(msg + 2), 17, "%s", winner->GetName());
        msg[19] = 2, msg[20] = 1, msg[21] = 1;
        // Fills 255 of the 256 bytes; the last keeps its zero from the initialisation and ends the
        // text.
        std::memset(msg + 22, 'L', 255);
        ASSERT_EQ(SSendMsgToCenter(msg, sizeof msg), 1u);
    });
    ASSERT_TRUE(ExchangeUntil([&] { return !Client(0, 'x').empty() && !Client(1, 'x').empty(); }));
    for (int i = 0; i < 5; ++i) Exchange();
    for (u32 slot : {0u, 1u}) {
        const auto x = Client(slot, 'x');
        ASSERT_EQ(x.size(), 1u) << slot;
        // The head is one byte shorter than the 22 sent, as the single 'x' replaces family and
        // sub. The fields after it therefore lie one lower: 19 becomes 18, and the link starts at
        // 21.
        ASSERT_EQ(x[0].size(), 21u + 256) << slot;
        EXPECT_EQ(std::string(x[0].c_str() + 1), name) << slot;
        EXPECT_EQ(x[0][18], 2) << slot;
        EXPECT_EQ(x[0][19], 1) << slot;
        EXPECT_EQ(x[0][20], 1) << slot;
        EXPECT_EQ(x[0][21], 'L') << slot;
        // The last byte of the message, at 276: the link arrives with its closing zero.
        EXPECT_EQ(x[0][21 + 255], '\0') << slot;
    }
}

}  // namespace
