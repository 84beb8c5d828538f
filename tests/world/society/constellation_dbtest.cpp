// The player's constellation on one world over the test database: the birthday set once and loaded back, the
// daily fortune and its end at midnight, the stored record, the stamp allowance as the client sees it, and the
// bonuses after a level rise.
#include <cstring>
#include <ctime>

#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "script/scriptenv.h"
#include "tests/support/item_support.h"
#include "tests/world/player/world_fixture.h"
#include "tests/world/society/constellation_tables.h"
#include "world/item/item.h"
#include "world/player/player.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_modules.h"

namespace {

using namespace wptest;
using namespace cnstest;

u32 g_now = 0;
// The player whose experience a test's purse gate spends.
SPlayer* g_drained = nullptr;
u32 FakeNow() { return g_now ? g_now : static_cast<u32>(SUnixTimeStamp()); }

IWorldLogicModule* ConstellModule(u32 slot) {
    return slot == SWM_CONSTELLATION ? SMakeWorldSocietyWorldModule(slot) : nullptr;
}

i64 LocalTime(int year, int month, int day, int hour, int minute, int second) {
    tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<i64>(mktime(&t));
}

class Constellation : public WorldPlayers {
protected:
    Constellation() { g_ExtraWorldModule = ConstellModule; }
    ~Constellation() override { g_ExtraWorldModule = nullptr; }
    void BeforeCfgLoad() override {
        // Sign 1 matches only itself; every sign has one star of its own attribute (sign s raises s by 10),
        // and every sign adds 5 of attribute 12 per finished level.
        std::vector<Sign> signs(12);
        std::vector<Star> stars;
        for (int s = 0; s < 12; ++s) {
            signs[s].weights.assign(12, s == 1 ? 0 : 1);
            signs[s].stampAttrs = {{12, 5}};
            stars.push_back({s, 1, StarOdds(), s, 10});
        }
        signs[1].weights[1] = 5;
        ASSERT_TRUE(WriteTables("settings/player", signs, stars, CfgText(3, 25, 2, "1,1,0,0")));
        for (const char* name : {"constellation", "constellstar", "constellbuff", "constellcfg"})
            ASSERT_EQ(SRegWorldSocietyCfg(g_CfgMgr, name), 1);
        SChgCenterComShrData(SCSD_CONSTELLATION_ON, 1);
        g_now = 0;
        SPlayerConstellation::SetClock(FakeNow);
        // A client gate that reaches the content-only stamp counters.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.Stamps(p)\n"
                                       "  local c = p:GetConstellation()\n"
                                       "  c:RefreshStampCnt() c:ModStampExtraMaxCnt(3) c:ModStampExtraResidueCnt(4)\n"
                                       "  C2SGate.stamped = 1\n"
                                       "end\n"));
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        SChgCenterComShrData(SCSD_CONSTELLATION_ON, 0);
        SPlayerConstellation::SetClock(nullptr);
    }
    // Every star's odds of success in percent.
    virtual int StarOdds() const { return 100; }
    SPlayer* Role(u32 id, const char* name) {
        EnsureRole(name);
        Sql(std::string("DELETE FROM role_star WHERE name = '") + name + "'");
        // Enough for every stamp of the tests.
        Sql(std::string("UPDATE role SET experience = 1000, bag_money = 1000, energy = 100 WHERE name = '") + name + "'");
        return Enter(id, name, 0);
    }
    SPlayer* Relog(u32 id, const char* name) {
        SPlayer* p = Player(id);
        OnWorld([&] { p->ReqLogout(); });
        EXPECT_TRUE(PassUntil([&] { return Player(id) == nullptr; }));
        {
            std::lock_guard<std::mutex> g(conns[0].mu);
            conns[0].msgs.clear();
        }
        seen = 0;
        return Enter(id, name, 0);
    }
    std::vector<std::string> Calls(const std::string& name) {
        FlushClients();
        std::vector<std::string> out;
        for (const std::string& c : ScriptCalls(conns[0]))
            if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
        return out;
    }
    // The 0x88 messages of that sub since the last look.
    std::vector<std::string> Subs(u8 sub) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[0].mu);
        std::vector<std::string> out;
        for (size_t k = seen; k < conns[0].msgs.size(); ++k) {
            const std::string& m = conns[0].msgs[k];
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x88 && static_cast<u8>(m[1]) == sub) out.push_back(m);
        }
        return out;
    }
    void Look() {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[0].mu);
        seen = conns[0].msgs.size();
    }
    // The counters of sub 3 messages since the last look: index -> last value.
    std::map<int, int> Counters() {
        std::map<int, int> out;
        for (const std::string& m : Subs(3))
            for (size_t at = 2; at + 5 <= m.size(); at += 5) {
                i32 v;
                std::memcpy(&v, m.data() + at + 1, 4);
                out[static_cast<u8>(m[at])] = v;
            }
        return out;
    }
    size_t seen = 0;
};

// Stars of odds 40, and the etching item (template 1,1,0,0, one a cell): each of at most 3 adds 25.
class ConstellationEtching : public Constellation {
protected:
    int StarOdds() const override { return 40; }
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 64));
        g_Items.blocks = 64;
        SSetCfgSubMgrFactory(orvtest::PlayerAndItemSubMgr);
        Constellation::SetUp();
    }
    void BeforeCfgLoad() override {
        Constellation::BeforeCfgLoad();
        if (HasFatalFailure()) return;
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kEtch, 1, "Etch"}}), 1);
    }
    void TearDown() override {
        Constellation::TearDown();
        SSetCfgSubMgrFactory(nullptr);
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }
    static constexpr SItemTemplateId kEtch{1, 1, 0, 0};
};

TEST_F(Constellation, ABirthdayIsSetOnceGivesItsSignAndComesBackAtLoginWithTheSavedRecord) {
    SPlayer* p = Role(401, "Stella");
    ASSERT_NE(p, nullptr);
    OnWorld([&] { p->GetConstellation().ReqSetBirthday(2001, 1, 20); });
    ASSERT_TRUE(PassUntil([&] { return !Calls("SyncBrd").empty(); }));
    const u32 birthday = static_cast<u32>(LocalTime(2001, 1, 20, 0, 0, 0));
    EXPECT_EQ(Calls("SyncBrd"), std::vector<std::string>{"SyncBrd(" + std::to_string(birthday) + ",0)"});
    OnWorld([&] {
        EXPECT_EQ(p->GetConstellation().GetSign(), 1);
        EXPECT_EQ(p->GetShrData()->GetWorldShrIData(SPSW_CONSTELL), 1);
        // Set once: a second date changes nothing.
        p->GetConstellation().ReqSetBirthday(2001, 12, 22);
        EXPECT_EQ(p->GetConstellation().GetSign(), 1);
    });
    Pass();
    EXPECT_EQ(Calls("SyncBrd").size(), 1u);
    EXPECT_EQ(SqlValue("SELECT birthday FROM role_star WHERE name = 'Stella'"), std::to_string(birthday));
    p = Relog(401, "Stella");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Calls("SyncBrd"), std::vector<std::string>{"SyncBrd(" + std::to_string(birthday) + ",1)"});
    OnWorld([&] {
        EXPECT_EQ(p->GetConstellation().GetSign(), 1);
        EXPECT_EQ(p->GetShrData()->GetWorldShrIData(SPSW_CONSTELL), 1);
    });
    // The saved record: version 1, 49 bytes, the birthday untouched by the block's save.
    EXPECT_EQ(SqlValue("SELECT CONCAT(LENGTH(data), ',', HEX(LEFT(data, 4)), ',', birthday) FROM role_star "
                       "WHERE name = 'Stella'"),
              "49,01000000," + std::to_string(birthday));
}

TEST_F(Constellation, AFortuneMatchesTheOnlyWeightedSignAndEndsWithinASecondAfterMidnight) {
    SPlayer* p = Role(402, "Luna");
    ASSERT_NE(p, nullptr);
    OnWorld([&] { p->GetConstellation().ReqSetBirthday(1999, 2, 1); });
    ASSERT_TRUE(PassUntil([&] { return !Calls("SyncBrd").empty(); }));
    g_now = static_cast<u32>(LocalTime(2020, 6, 1, 23, 59, 0));
    Look();
    OnWorld([&] { p->GetConstellation().ReqRefreshFortune(); });
    Pass();
    std::vector<std::string> f = Subs(0);
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(f[0].size(), 15u);
    EXPECT_GE(static_cast<u8>(f[0][2]), 4);
    EXPECT_LE(static_cast<u8>(f[0][3]), 10);
    EXPECT_EQ(f[0].substr(12), std::string("\x01\xFF\xFF", 3));
    u32 at;
    std::memcpy(&at, f[0].data() + 8, 4);
    EXPECT_EQ(at, static_cast<u32>(LocalTime(2020, 6, 1, 23, 59, 0)));
    // Drawn once a day.
    OnWorld([&] { p->GetConstellation().ReqRefreshFortune(); });
    Pass();
    EXPECT_EQ(Subs(0).size(), 1u);
    // Midnight: the player's own second tick clears it.
    g_now = static_cast<u32>(LocalTime(2020, 6, 2, 0, 0, 0));
    ASSERT_TRUE(PassUntil([&] { return Subs(0).size() == 2; }));
    f = Subs(0);
    EXPECT_EQ(f[1].substr(2, 2), std::string(2, '\0'));
    EXPECT_EQ(f[1].substr(12), std::string("\xFF\xFF\xFF", 3));
    OnWorld([&] {
        EXPECT_EQ(p->GetConstellation().GetFortuneTime(), 0u);
        EXPECT_EQ(p->GetConstellation().CanDrawFortune(), 1u);
    });
}

// The stamp counters are content's: a client's script call changes none of them; content changes each.
TEST_F(Constellation, TheStampCountersChangeFromContentOnlyNotInAClientCall) {
    SPlayer* p = Role(404, "Lyra");
    ASSERT_NE(p, nullptr);
    auto counters = [&] {
        std::vector<i32> v;
        OnWorld([&] {
            for (i32 i = 0; i < 3; ++i) v.push_back(p->GetConstellation().GetSyncAttr(i));
        });
        return v;
    };
    OnWorld([&] {
        SPlayerConstellation& c = p->GetConstellation();
        c.SetSyncAttr(0, 2);
        c.SetSyncAttr(1, 4);
        c.SetSyncAttr(2, 5);
    });
    std::string m(33, '\0');
    std::memcpy(&m[1], "Stamps", 6);
    conns[0].Queue(m);
    u32 ran = 0;
    PassUntil([&] {
        OnWorld([&] { ran = SGetScriptEnv()->DoString("assert(C2SGate.stamped == 1)"); });
        return ran == 1;
    });
    ASSERT_EQ(ran, 1u) << "the client call ran";
    EXPECT_EQ(counters(), (std::vector<i32>{2, 4, 5}));
    OnWorld([&] {
        SPlayerConstellation& c = p->GetConstellation();
        c.RefreshStampCnt();
        c.ModStampExtraMaxCnt(3);
        c.ModStampExtraResidueCnt(4);
    });
    EXPECT_EQ(counters(), (std::vector<i32>{5, 0, 9}));
}

TEST_F(Constellation, StampsSpendTheDailyAllowanceFirstThenTheLeftOverAndTheClientSeesTheChangedCounters) {
    SPlayer* p = Role(403, "Orion");
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerConstellation& c = p->GetConstellation();
        c.SetSyncAttr(0, 2);
        c.SetSyncAttr(1, 4);
        c.SetSyncAttr(2, 5);
        c.Active();
    });
    Look();
    // Base 3: 2 - 4 + 3 = 1 daily stamp left, then the left-over ones.
    OnWorld([&] {

        p->GetConstellation().ReqStampStar(5, 0);
        p->GetConstellation().Active();
    });
    Pass();
    EXPECT_EQ(Counters(), (std::map<int, int>{{1, 5}, {3 + 5, 1}}));
    EXPECT_EQ(Calls("StampFsh"), std::vector<std::string>{"StampFsh(1)"});
    Look();
    OnWorld([&] {
        p->GetConstellation().ReqStampStar(6, 0);
        p->GetConstellation().Active();
    });
    Pass();
    EXPECT_EQ(Counters(), (std::map<int, int>{{2, 4}, {3 + 6, 1}}));
    // A star already stamped in this level is refused (type 1) and costs nothing.
    i32 energy = 0;
    OnWorld([&] {
        energy = p->GetEnergyPoint();
        p->GetConstellation().ReqStampStar(6, 0);
        EXPECT_EQ(p->GetEnergyPoint(), energy);
        EXPECT_EQ(p->GetConstellation().GetSyncAttr(2), 4);
    });
    // Without energy: type 119, nothing spent.
    OnWorld([&] {
        p->ChgSyncAttr(SPAA_ENERGY, 0);
        EXPECT_EQ(p->GetConstellation().ChkCanStamp(7, 0), 119);
        p->GetConstellation().ReqStampStar(7, 0);
        EXPECT_EQ(p->GetConstellation().GetSyncAttr(2), 4);
        EXPECT_EQ(p->GetConstellation().GetSyncAttr(3 + 7), 0);
    });
}

TEST_F(Constellation, AfterALevelRiseEveryAttributeCarriesItsNewTotalAndTheMaxLevelStopsStamping) {
    SPlayer* p = Role(404, "Vega");
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerConstellation& c = p->GetConstellation();
        c.ModStampExtraResidueCnt(40);
        for (int s = 0; s < 11; ++s) c.ReqStampStar(s, 0);
        // Before the rise: each stamped sign's star, nothing yet of attribute 12.
        EXPECT_EQ(c.GetApplied(3), 10);
        EXPECT_EQ(c.GetApplied(12), 0);
        c.ReqStampStar(11, 0);
        EXPECT_EQ(c.GetSyncAttr(15), 1);
        EXPECT_EQ(c.GetSyncAttr(3 + 11), 0);
        for (int a = 0; a < 16; ++a) {
            EXPECT_EQ(c.GetApplied(a), c.CalcTotalUpAttrVal(a)) << a;
            EXPECT_EQ(c.GetApplied(a), a < 12 ? 10 : (a == 12 ? 60 : 0)) << a;
        }
        for (int s = 0; s < 12; ++s) c.ReqStampStar(s, 0);
        EXPECT_EQ(c.GetSyncAttr(15), 2);
        EXPECT_EQ(c.GetApplied(12), 120);
        // At stamp_maxlv (2) every stamp is refused.
        EXPECT_EQ(c.ChkCanStamp(0, 0), 1);
    });
}

TEST_F(ConstellationEtching, EachEtchingItemAddsItsBonusToTheStarsOddsUpToCertainty) {
    SPlayer* p = Role(405, "Etcher");
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerConstellation& c = p->GetConstellation();
        c.ModStampExtraResidueCnt(20);
        // Ten single pieces.
        ASSERT_EQ(p->GMAddItem(kEtch.genre, kEtch.detailType, kEtch.particular, kEtch.level, 10), 1u);
        auto rollNext = [](u32 roll) { NextDraw(100, [roll](u32 v) { return v == roll; }); };
        auto held = [&] { return p->CountItemInBox(kEtch.genre, kEtch.detailType, kEtch.particular, kEtch.level); };
        // A success needs the roll below min(40 + 25 x items, 100); every sign's one star, one sign a case.
        struct Case {
            i32 items;
            u32 roll, stamped;
        };
        const Case cases[] = {{0, 39, 1}, {0, 40, 0}, {2, 89, 1}, {2, 90, 0}, {3, 99, 1}};
        for (i32 sign = 0; sign < 5; ++sign) {
            const Case& k = cases[sign];
            const i32 before = held(), energy = p->GetEnergyPoint();
            rollNext(k.roll);
            c.ReqStampStar(sign, 0, k.items);
            EXPECT_EQ(c.GetSyncAttr(3 + sign), static_cast<i32>(k.stamped)) << k.items << " items, roll " << k.roll;
            EXPECT_EQ(held(), before - k.items) << k.items << " items, roll " << k.roll;
            EXPECT_EQ(p->GetEnergyPoint(), energy - 1);
        }
        // More items than etched_max_usecnt (3): nothing spent, nothing stamped.
        const i32 before = held(), energy = p->GetEnergyPoint(), left = c.GetCurStampResidueCnt();
        rollNext(0);
        c.ReqStampStar(5, 0, 4);
        EXPECT_EQ(held(), before);
        EXPECT_EQ(p->GetEnergyPoint(), energy);
        EXPECT_EQ(c.GetCurStampResidueCnt(), left);
        EXPECT_EQ(c.GetSyncAttr(3 + 5), 0);
        // Three left, one of them locked: counted in the bag but not to be taken, so the stamp takes nothing.
        ASSERT_EQ(held(), 3);
        p->GetItemList().FindInItemBox(kEtch.genre, kEtch.detailType, kEtch.particular, kEtch.level)->Lock();
        const u32 money = p->GetMoneyInBox();
        const u64 exp = p->GetExp();
        c.ReqStampStar(5, 0, 3);
        EXPECT_EQ(held(), 3);
        EXPECT_EQ(c.GetSyncAttr(3 + 5), 0);
        EXPECT_EQ(p->GetMoneyInBox(), money);
        EXPECT_EQ(p->GetExp(), exp);
        EXPECT_EQ(p->GetEnergyPoint(), energy);
        EXPECT_EQ(c.GetCurStampResidueCnt(), left);
    });
}

// The etching items are taken before the money: a payment the purse refuses gives them back, and spends
// neither money, experience, energy nor the stamp; an experience spend that fails after the payment gives the
// money back as well.
TEST_F(ConstellationEtching, ARefusedPaymentGivesTheEtchingItemsBack) {
    SPlayer* p = Role(406, "EtchRefused");
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerConstellation& c = p->GetConstellation();
        c.ModStampExtraResidueCnt(5);
        ASSERT_EQ(p->GMAddItem(kEtch.genre, kEtch.detailType, kEtch.particular, kEtch.level, 3), 1u);
        auto held = [&] { return p->CountItemInBox(kEtch.genre, kEtch.detailType, kEtch.particular, kEtch.level); };
        const u32 money = p->GetMoneyInBox();
        const u64 exp = p->GetExp();
        const i32 energy = p->GetEnergyPoint(), left = c.GetCurStampResidueCnt();
        SPlayer::SetPurseGate([](const SPlayer&, i32 delta) { return delta < 0 ? 0u : 1u; });
        c.ReqStampStar(0, 0, 2);
        SPlayer::SetPurseGate(nullptr);
        EXPECT_EQ(held(), 3);
        EXPECT_EQ(p->GetMoneyInBox(), money);
        EXPECT_EQ(p->GetExp(), exp);
        EXPECT_EQ(p->GetEnergyPoint(), energy);
        EXPECT_EQ(c.GetCurStampResidueCnt(), left);
        EXPECT_EQ(c.GetSyncAttr(3), 0);
        // Paid, the two are spent.
        NextDraw(100, [](u32 v) { return v == 0; });
        c.ReqStampStar(0, 0, 2);
        EXPECT_EQ(held(), 1);
        EXPECT_EQ(c.GetSyncAttr(3), 1);
        // The experience is gone by the time it is spent (the gate spends it during the payment): the money
        // comes back, then the item.
        g_drained = p;
        const u32 paidBefore = p->GetMoneyInBox();
        const i32 energyBefore = p->GetEnergyPoint(), leftBefore = c.GetCurStampResidueCnt();
        SPlayer::SetPurseGate([](const SPlayer&, i32 delta) {
            if (delta < 0) g_drained->CostExp(static_cast<i32>(g_drained->GetExp()));
            return 1u;
        });
        c.ReqStampStar(1, 0, 1);
        SPlayer::SetPurseGate(nullptr);
        EXPECT_EQ(p->GetExp(), 0u);
        EXPECT_EQ(held(), 1);
        EXPECT_EQ(p->GetMoneyInBox(), paidBefore);
        EXPECT_EQ(p->GetEnergyPoint(), energyBefore);
        EXPECT_EQ(c.GetCurStampResidueCnt(), leftBefore);
        EXPECT_EQ(c.GetSyncAttr(4), 0);
    });
}

}  // namespace
