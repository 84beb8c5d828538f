// Treasure exploring and equipment reclaim of a real world core's player: the draw into the treasure bag, its
// announcement to the center and to clients, the request's refusals, and reclaim for experience.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/center_shrdata.h"
#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"
#include "world/player/wplayer_ibagent.h"
#include "world/task/task_cfgs.h"

namespace {

using namespace wptest;

const SItemTemplateId kPotion{1, 1, 0, 0};
const SItemTemplateId kBlade{0, 16, 1, 0};   // value equipment, level requirement 20
const SItemTemplateId kBlade2{0, 16, 2, 0};  // level requirement 33, eight above the player
const SItemTemplateId kCap{0, 1, 1, 0};      // not value equipment

u64 g_ms = 100000;
u64 TestMs() { return g_ms; }

std::string Row(const std::vector<std::string>& cells) {
    std::string s;
    for (size_t i = 0; i < cells.size(); ++i) s += (i ? "\t" : "") + cells[i];
    return s + "\r\n";
}

class TreasureDb : public itemtest::ItemPlayers {
protected:
    TreasureDb() : ItemPlayers(512) {}
    void SetUp() override {
        ItemPlayers::SetUp();
        SPlayerItemList::SetTreasureClock(TestMs);
        g_ms = 100000;
        SChgCenterComShrData(SCSD_TREASURE_ON, 1);
        role = RoleOfThisTest("Dig");
        ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = '" + role + "'"));
        p = Enter(83, role.c_str(), 0);
        ASSERT_NE(p, nullptr);
        OnWorld([&] { p->GetNpc()->SetLevel(25); });
        Forget();
    }
    void TearDown() override {
        Leave(p, 83);
        SChgCenterComShrData(SCSD_TREASURE_ON, 0);
        SPlayerItemList::SetTreasureClock(nullptr);
        ItemPlayers::TearDown();
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kPotion, 10, "Potion"},
                                                       {kBlade, 1, "Blade", 40, 2, 20},
                                                       {kBlade2, 1, "Long Blade", 40, 2, 33},
                                                       {kCap, 1, "Cap", 10, 2, 20}}),
                  1);
        // Area 0: kind 0 draws 2 for nothing, kind 1 draws 3 for 50, kind 2 draws 13 for nothing; area 1 from
        // level 60. Its prizes: potions not announced, blades announced (type 1), caps announced in chat too.
        std::string area = Row({"treasureareacfg_id", "treasureareacfg_name", "treasureareacfg_type0_cnt",
                                "treasureareacfg_type1_cnt", "treasureareacfg_type2_cnt", "treasureareacfg_type0_cost",
                                "treasureareacfg_type1_cost", "treasureareacfg_type2_cost", "treasureareacfg_minlv",
                                "treasureareacfg_maxlv", "treasureareacfg_issort"});
        area += Row(std::vector<std::string>(11, "0"));
        area += Row({"1", "Ruins", "2", "3", "13", "0", "50", "0", "10", "90", "1"});
        area += Row({"2", "Deep", "1", "1", "1", "0", "0", "0", "60", "90", "0"});
        ASSERT_TRUE(orvtest::WriteFile("settings/item/treasureareacfg.txt", area));
        WriteTreasures("1,1,0,0", 0);
        for (const char* n : {"TreasureCfg", "TreasureAreaCfg", "ItemCfg"}) ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, n), 1) << n;
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/item/itemcfg.ini settings/item/ && sed -i "
                         "-e 's/^explore_treasure_min_lv=[0-9]*/explore_treasure_min_lv=10/' "
                         "-e 's/^item_reclaim_proportion_2=[0-9]*/item_reclaim_proportion_2=30/' settings/item/itemcfg.ini"),
                  0);
        // Item roll-back weight 100 at every level.
        std::string w = Row({"taskrewardweight_attr_plylevel", "taskrewardweight_attr_val_exp",
                             "taskrewardweight_attr_val_bindmoney", "taskrewardweight_attr_val_conmoney",
                             "taskrewardweight_attr_val_score", "taskrewardweight_attr_val_itemrolback"});
        w += Row(std::vector<std::string>(6, "0"));
        for (int lv = 1; lv <= 40; ++lv) w += Row({std::to_string(lv), "100", "1", "1", "1", "100"});
        ASSERT_EQ(system("mkdir -p settings/task"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/task/taskrewardweight.txt", w));
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "taskrewardweight"), 1);
    }
    // One prize row for every profession and level range of area 1: the template, its announcement type.
    static void WriteTreasures(const char* item, int announce) {
        std::string t = Row({"treasurecfg_id", "treasurecfg_desc", "treasurecfg_item_id", "treasurecfg_rand_weight",
                             "treasurecfg_area_limit", "treasurecfg_prof_limit", "treasurecfg_lvrange_limit",
                             "treasurecfg_announcement_type", "treasurecfg_is_middle_show", "treasurecfg_is_gain_bind",
                             "treasurecfg_is_ui_show"});
        t += Row(std::vector<std::string>(11, "0"));
        t += Row({"7", "prize", item, "10", "1", "31", "1023", std::to_string(announce), "0", "1", "0"});
        ASSERT_TRUE(orvtest::WriteFile("settings/item/treasurecfg.txt", t));
    }
    void Forget() {
        Pass();
        std::lock_guard<std::mutex> g(conns[0].mu);
        conns[0].msgs.clear();
        center.got.clear();
    }
    std::vector<std::string> Msgs(char b) {
        std::lock_guard<std::mutex> g(conns[0].mu);
        std::vector<std::string> out;
        for (const auto& m : conns[0].msgs)
            if (!m.empty() && m[0] == b) out.push_back(m);
        return out;
    }
    std::vector<std::string> Calls(const std::string& name) {
        std::vector<std::string> out;
        for (const std::string& c : ScriptCalls(conns[0]))
            if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
        return out;
    }
    SPlayerItemList& Items() { return p->GetItemList(); }
    i32 InBag(const SItemTemplateId& id) {
        return Items().CountItemInAllBox(id.genre, id.detailType, id.particular, id.level, 1) -
               Items().CountItemInAllBox(id.genre, id.detailType, id.particular, id.level, 0);
    }
    SPlayer* p = nullptr;
    std::string role;
};

TEST_F(TreasureDb, AFreeDrawFillsTheTreasureBagAndListsThePrizes) {
    OnWorld([&] {
        EXPECT_EQ(Items().GetTreasureAreaIsSort(0), 1);
        EXPECT_EQ(Items().GetTreasureAreaLvLimit(0, 1), 90);
        EXPECT_EQ(Items().GetTreasureTimesCnt(0, 1), 3);
        EXPECT_EQ(Items().GetTreasureCost(0, 1), 50);
        EXPECT_STREQ(Items().GetTreasureAreaNameByIdx(1), "Deep");
        EXPECT_STREQ(Items().GetTreasureAreaNameByIdx(4), "");
        EXPECT_EQ(Items().GetTreasureCost(4, 0), 0);
        EXPECT_EQ(Items().ReqExploreTreasure(0, 0), 1u);
        EXPECT_EQ(InBag(kPotion), 2);
        // Bound by the row; not announced.
        Items().BeginIter();
        while (SItem* it = Items().NextIter(-1)) EXPECT_EQ(it->IsBind(), 1);
    });
    Pass();
    const auto rewards = Calls("NtyTRwd");
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0].compare(0, 12, "NtyTRwd(0,2,"), 0) << rewards[0];
    EXPECT_FALSE(SentPrefix("msg 9 "));
}

TEST_F(TreasureDb, RequestsAreRefusedBeforeAnyDrawOrCharge) {
    OnWorld([&] {
        struct {
            i32 area, kind;
        } bad[] = {{-1, 0}, {4, 0}, {0, 3}, {0, -1}, {1, 0}};  // the last: below the area's level
        for (const auto& c : bad) EXPECT_EQ(Items().ReqExploreTreasure(c.area, c.kind), 0u) << c.area << c.kind;
        // Not enough premium currency for kind 1.
        EXPECT_EQ(Items().ReqExploreTreasure(0, 1), 0u);
        // The feature switched off.
        SChgCenterComShrData(SCSD_TREASURE_ON, 0);
        EXPECT_EQ(Items().ReqExploreTreasure(0, 0), 0u);
        SChgCenterComShrData(SCSD_TREASURE_ON, 1);
        g_ms += 1000;
        // Below the feature's minimum level.
        p->GetNpc()->SetLevel(9);
        EXPECT_EQ(Items().ReqExploreTreasure(0, 0), 0u);
        p->GetNpc()->SetLevel(25);
        EXPECT_EQ(InBag(kPotion), 0);
    });
}

TEST_F(TreasureDb, ASecondRequestWithinHalfASecondIsTooFast) {
    OnWorld([&] {
        EXPECT_EQ(Items().ReqExploreTreasure(0, 0), 1u);
        g_ms += 400;
        EXPECT_EQ(Items().ReqExploreTreasure(0, 0), 0u);
        EXPECT_EQ(LastItemMsg(p), 7);
        g_ms += 100;
        EXPECT_EQ(Items().ReqExploreTreasure(0, 0), 1u);
        EXPECT_EQ(InBag(kPotion), 4);
    });
}

TEST_F(TreasureDb, ABagWithFewerFreeCellsThanTheDrawIsRefused) {
    OnWorld([&] {
        // 280 cells, 268 taken: 12 free, fewer than the 13 of kind 2 but enough for kind 0.
        for (int i = 0; i < 268; ++i)
            ASSERT_EQ(Items().AddToRoom(SItemMgr::CreateItem(kBlade, 1, 0), 1, SIR_TREASURE_BAG, nullptr), 1u) << i;
        EXPECT_EQ(Items().ReqExploreTreasure(0, 2), 0u);
        EXPECT_EQ(InBag(kPotion), 0);
        g_ms += 1000;
        EXPECT_EQ(Items().ReqExploreTreasure(0, 0), 1u);
        EXPECT_EQ(InBag(kPotion), 2);
    });
}

// A paid draw is delivered or given back: the feature switched off before the payment's answer gives all of
// it back, a player removed while the answer is out is owed all of it at the next login, and prizes that no
// longer fit the bag give back their share.
TEST_F(TreasureDb, APaidDrawIsDeliveredOrGivenBack) {
    // An account of this test alone: the folder's tests share one database.
    const u32 acc = 400083;
    shared[0].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(acc));
    const std::string balance = "SELECT balance FROM account_ib WHERE account_id = " + std::to_string(acc);
    ASSERT_TRUE(Sql("INSERT INTO account_ib (account_id, balance) VALUES (" + std::to_string(acc) +
                    ", 100) ON DUPLICATE KEY UPDATE balance = 100, bind_balance = 0"));
    // Kind 1 of area 0 draws 3 potions for 50; meanwhile runs before the payment's answer comes.
    auto draw = [&](const std::function<void()>& meanwhile) {
        OnWorld([&] {
            g_ms += 1000;
            p->SetSyncAttr(SPAA_IB, 100);
            EXPECT_EQ(Items().ReqExploreTreasure(0, 1), 1u);
            EXPECT_EQ(p->GetIBAgent().GetPendingKind(), SIBOP_TREASURE);
            meanwhile();
        });
        EXPECT_TRUE(PassUntil([&] { return !p->GetIBAgent().IsPending(); }));
    };
    draw([] { SChgCenterComShrData(SCSD_TREASURE_ON, 0); });
    EXPECT_TRUE(PassUntil([&] { return SqlValue(balance) == "100" && p->GetIB() == 100; }))
        << SqlValue(balance) << " " << p->GetIB();
    OnWorld([&] { EXPECT_EQ(InBag(kPotion), 0); });
    SChgCenterComShrData(SCSD_TREASURE_ON, 1);

    // The player is removed while the draw's answer is out, as at the logout's deadline: what it paid is owed
    // and the next login's balance shows it.
    OnWorld([&] {
        g_ms += 1000;
        p->SetSyncAttr(SPAA_IB, 100);
        EXPECT_EQ(Items().ReqExploreTreasure(0, 1), 1u);
        Set().Destroy(p->GetPoolIndex());
    });
    EXPECT_TRUE(PassUntil([&] { return SqlValue(balance) == "100"; })) << SqlValue(balance);
    ASSERT_TRUE(PassUntil([&] { return Player(83) == nullptr; }));
    shared[0].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(acc));
    p = Enter(83, role.c_str(), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetAccountId(), acc);
    EXPECT_TRUE(PassUntil([&] { return p->GetIB() == 100; })) << p->GetIB();
    // Removed unsaved: the level the test gave is not kept.
    OnWorld([&] { p->GetNpc()->SetLevel(25); });

    // One free cell is left for three prizes: two thirds of 50 come back.
    draw([&] {
        while (Items().GetRoomSize(SIR_TREASURE_BAG, 3) > 1)
            ASSERT_EQ(Items().AddToRoom(SItemMgr::CreateItem(kBlade, 1, 0), 1, SIR_TREASURE_BAG, nullptr), 1u);
    });
    EXPECT_TRUE(PassUntil([&] { return SqlValue(balance) == "83" && p->GetIB() == 83; }))
        << SqlValue(balance) << " " << p->GetIB();
    OnWorld([&] { EXPECT_EQ(InBag(kPotion), 1); });
}

TEST_F(TreasureDb, ABracketIsTheFirstThresholdAboveTheLevel) {
    // The sample's thresholds 20, 30, ..., 110.
    struct {
        i32 level, bracket;
    } cases[] = {{1, 0}, {19, 0}, {20, 1}, {25, 1}, {109, 9}, {110, 0}, {150, 0}};
    OnWorld([&] {
        for (const auto& c : cases) {
            p->GetNpc()->SetLevel(c.level);
            EXPECT_EQ(Items().GetTreasureLvRange(), c.bracket) << c.level;
        }
    });
}

// The blade as the prize, announced in the notice (type 1) or also in chat (type 2).
template <int kType>
class AnnouncedTreasureDb : public TreasureDb {
protected:
    void BeforeCfgLoad() override {
        TreasureDb::BeforeCfgLoad();
        WriteTreasures("0,16,1,0", kType);
    }
    // Two blades won: one announcement of 22 + 2 x 256 bytes; a chat message only for type 2.
    void DrawAndCheck() {
        OnWorld([&] { EXPECT_EQ(Items().ReqExploreTreasure(0, 0), 1u); });
        Pass();
        EXPECT_TRUE(Sent("msg 9 0 " + std::to_string(22 + 256 * 2)));
        u32 sys = 0;
        OnWorld([&] { sys = LastSysMsgRow(p); });
        EXPECT_EQ(sys, kType == 2 ? 3014u : 0u);
        EXPECT_EQ(Calls("NtyTRwd").size(), 1u);
    }
};
using NoticeTreasureDb = AnnouncedTreasureDb<1>;
using ChatTreasureDb = AnnouncedTreasureDb<2>;

TEST_F(NoticeTreasureDb, AnnouncedPrizesGoToTheCenterWithoutChat) { DrawAndCheck(); }
TEST_F(ChatTreasureDb, ChatAnnouncedPrizesGoToTheCenterAndToChat) { DrawAndCheck(); }

TEST_F(TreasureDb, TheRelayedNewsReachesEveryClientAsXWhenWhole) {
    // n = 2: 22 + 512 bytes, with the name and texts unterminated in their fields.
    std::string news(22 + 256 * 2, 'a');
    news[0] = 16, news[1] = 0, news[19] = 3, news[20] = 2, news[21] = 1;
    OnWorld([&] {
        SItemMgr mgr;
        mgr.ProcessCenterMsg(reinterpret_cast<const u8*>(news.data()), static_cast<int>(news.size()) - 1);
        mgr.ProcessCenterMsg(reinterpret_cast<const u8*>(news.data()), static_cast<int>(news.size()));
    });
    Pass();
    const auto x = Msgs('x');
    ASSERT_EQ(x.size(), 1u);
    ASSERT_EQ(x[0].size(), 21u + 256 * 2);
    EXPECT_EQ(x[0][17], '\0');
    EXPECT_EQ(x[0][16], 'a');
    EXPECT_EQ(x[0][18], 3);
    EXPECT_EQ(x[0][19], 2);
    EXPECT_EQ(x[0][20], 1);
    EXPECT_EQ(x[0][21 + 255], '\0');
    EXPECT_EQ(x[0][21 + 256 + 255], '\0');
    EXPECT_EQ(x[0][21 + 256], 'a');
    // Straight to the list: one byte short, or more than 50 texts, is dropped.
    std::string big(22 + 256 * 51, 'a');
    big[20] = 51;
    OnWorld([&] {
        Items().ProcessTreasureMsg(reinterpret_cast<const u8*>(news.data()), static_cast<i32>(news.size()) - 1);
        Items().ProcessTreasureMsg(reinterpret_cast<const u8*>(big.data()), static_cast<i32>(big.size()));
    });
    Pass();
    EXPECT_EQ(Msgs('x').size(), 1u);
}

TEST_F(TreasureDb, ReclaimGivesExperienceForUpToFortyPiecesInAll) {
    OnWorld([&] {
        // Codes: a fitting blade 0, a cap 3, a blade 8 levels above 4, a low player 2, an unknown id 1.
        ASSERT_EQ(Items().Add(0, 16, 1, 0, 3, 1, nullptr), 1u);
        ASSERT_EQ(Items().Add(0, 16, 2, 0, 1, 1, nullptr), 1u);
        ASSERT_EQ(Items().Add(0, 1, 1, 0, 1, 1, nullptr), 1u);
        std::vector<u32> blades;
        Items().BeginIter();
        u32 cap = 0, longBlade = 0;
        while (SItem* it = Items().NextIter(-1)) {
            if (it->GetTemplateId() == kBlade) blades.push_back(it->GetID());
            if (it->GetTemplateId() == kCap) cap = it->GetID();
            if (it->GetTemplateId() == kBlade2) longBlade = it->GetID();
        }
        ASSERT_EQ(blades.size(), 3u);
        EXPECT_EQ(Items().ChkCanReclaim(blades[0]), 0);
        EXPECT_EQ(Items().ChkCanReclaim(cap), 3);
        EXPECT_EQ(Items().ChkCanReclaim(longBlade), 4);
        EXPECT_EQ(Items().ChkCanReclaim(999999), 1);
        p->GetNpc()->SetLevel(14);
        EXPECT_EQ(Items().ChkCanReclaim(blades[0]), 2);
        p->GetNpc()->SetLevel(25);
        // Colour 2: 30 x 100 / 100 = 30 each.
        EXPECT_EQ(Items().GetReclaimExpPerEquip(2, 25), 30);
        EXPECT_EQ(Items().GetReclaimExpPerEquip(6, 25), 0);

        // 38 reclaimed so far: two of the three blades go, the third stays.
        p->GetTask().ChgTaskVal(53, 38);
        Items().OnOpenEquipReclaim();
        for (u32 id : blades) Items().AddtoReclaimSet(id);
        Items().AddtoReclaimSet(blades[0]);
        Items().AddtoReclaimSet(cap);
        EXPECT_EQ(Items().GetReclaimSet().size(), 4u);
        Items().GainReclaimRwd();
        EXPECT_EQ(Items().GetCurEquipReclaimTimes(), 40);
        EXPECT_EQ(Items().SearchID(blades[0]), nullptr);
        EXPECT_EQ(Items().SearchID(blades[1]), nullptr);
        EXPECT_NE(Items().SearchID(blades[2]), nullptr);
        EXPECT_NE(Items().SearchID(cap), nullptr);
        // The 41st gives nothing and stays.
        Items().GainReclaimRwd();
        EXPECT_NE(Items().SearchID(blades[2]), nullptr);
    });
    Pass();
    EXPECT_EQ(Calls("OpRec").size(), 1u);
    EXPECT_EQ(Calls("RecRes"), (std::vector<std::string>{"RecRes(60)", "RecRes(0)"}));
}

}  // namespace
