// A player's rides in a running world against the real database and fake clients: the first ride becomes
// active with its bag cells, summoning puts the figure status and the speed on the avatar, a ride of no life is
// dismissed at the next tick, the passenger seat, dropping a ride whose cells hold items, the view message, and
// the "Ride" block written at logout and read back at the next login.
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "tests/support/item_support.h"
#include "tests/world/pet/creature_fixture.h"
#include "tests/world/pet/pet_world_fixture.h"
#include "tests/world/pet/ride_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "core/center_shrdata.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "world/combat/combat_stores.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skill_mgr.h"
#include "world/combat/skilltemplate.h"
#include "world/combat/skilllevel.h"
#include "world/item/item.h"
#include "world/item/itemcfg.h"
#include "world/pet/pet_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pool.h"
#include "world/map/map_modules.h"
#include "world/npc/npc.h"
#include "world/pet/ride_avatar.h"
#include "world/task/playertask.h"

namespace {

using namespace wptest;
using ridetest::Row;

constexpr u32 kFigureStatus = 1;
constexpr SItemTemplateId kBook{2, 1, 10, 0}, kHighBook{2, 2, 10, 0}, kOats{2, 3, 0, 0}, kHerb{2, 4, 0, 0},
    kColourLock{2, 5, 0, 0}, kSkillLock{2, 6, 0, 0};

i32 Held(SPlayer* p, const SItemTemplateId& t) {
    return p->CountItemInBox(t.genre, t.detailType, t.particular, t.level);
}

u32 ItemIdOf(SPlayer* p, const SItemTemplateId& t) {
    SItem* it = p->GetItemList().FindInItemBox(t.genre, t.detailType, t.particular, t.level);
    return it ? it->GetID() : 0;
}

std::vector<u32> SkillsOf(const SRide* r) {
    std::vector<u32> out;
    for (u32 i = 0; i < r->GetSkillCount(); ++i) out.push_back(r->GetSkillIdByIdx(i));
    return out;
}

class RideDb : public crttest::PetWorldDb {
protected:
    RideDb() : PetWorldDb(0, 256) {}
    void SetUp() override {
        PetWorldDb::SetUp();
        MakeMap7();
    }
    void BeforeCfgLoad() override {
        PetWorldDb::BeforeCfgLoad();
        // Ride skill books teach skill 7 (no needs) and skill 8 (ride level 99); the training items of itemcfg.
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{{1, 1, 0, 0}, 20, "Potion"},
                                                       {kBook, 50, "Book", 0, 0, 1, 0, 0, 7},
                                                       {kHighBook, 50, "High Book", 0, 0, 1, 0, 0, 8},
                                                       {kOats, 50, "Oats"},
                                                       {kHerb, 50, "Herb"},
                                                       {kColourLock, 50, "Colour Lock"},
                                                       {kSkillLock, 50, "Skill Lock"}}),
                  1);
        ASSERT_EQ(system("mkdir -p settings/skill settings/item && sed -e 's/^item_ride_feeditem=.*/item_ride_feeditem=2,3,0,0\\r/' "
                         "-e 's/^item_ride_revive_item=.*/item_ride_revive_item=2,4,0,0\\r/' "
                         "-e 's/^item_ride_lockcolr_item=.*/item_ride_lockcolr_item=2,5,0,0\\r/' " ORV_SOURCE_DIR
                         "/sample/settings/item/itemcfg.ini > settings/item/itemcfg.ini"),
                  0);
        // Skill 12 rides at level 1, which allows 3 rides; skill 8 needs ride level 99.
        std::vector<Row> skills = crttest::PlainSkills();
        skills[7]["skill_special_userdata_0"] = "99";
        // The client may cast skill 1 and the ride skill 12 (column 216).
        skills[0]["skill_attr_canuser_cast"] = skills[11]["skill_attr_canuser_cast"] = "1";
        crttest::WriteRideSkills("-1\t1\t0\t0\t1\r\n", skills, 3);
        Row a = {{"ride_name", "Pony"}, {"ride_color", "1"}, {"ride_lv", "1"}, {"ride_bagnum", "4"},
                 {"ride_status_id", std::to_string(kFigureStatus)}};
        for (int i = 0; i < 6; ++i) {
            const std::string n = std::to_string(i);
            a["ride_base_attr_" + n] = i == 0 ? "20" : "-1";  // physical defence
            a["ride_base_prob_" + n] = "100";
            a["ride_base_rp_" + n] = "100";
            a["ride_append_min_attr_" + n] = "100";
        }
        Row b = a;
        b["ride_name"] = "Mule";
        // Templates 3..5 are one revival group; 5 has another bag size, so no revival reaches it.
        Row roan = a;
        roan["ride_name"] = "Roan";
        roan["ride_group_id"] = "1";
        roan["ride_group_genrate"] = "10";
        for (int i = 0; i < 6; ++i) roan["ride_base_rp_" + std::to_string(i)] = "50";
        Row dun = roan, ox = roan;
        dun["ride_name"] = "Dun";
        ox["ride_name"] = "Ox";
        ox["ride_bagnum"] = "8";
        // Feed level 0 never wins but by a draw of 0, level 1 always wins, level 2 is the last.
        const std::vector<Row> feeds = {
            {{"ride_feed_money_cost", "100"}, {"ride_feed_enhance_p", "10"}, {"ride_feed_suc_rate", "0"},
             {"ride_feed_failed_max", "5"}},
            {{"ride_feed_money_cost", "100"}, {"ride_feed_enhance_p", "20"}, {"ride_feed_suc_rate", "100"},
             {"ride_feed_failed_max", "5"}}};
        std::string ridecfg = "[RideComVal]\r\n[RideOpenGrid]\r\n";
        for (int n = 0; n <= 10; ++n)  // open chances 50, 100, 0, 100, 0, ..., 100 by skill count
            ridecfg += "skill_cnt_" + std::to_string(n) + "=" + (n == 0 ? "50" : n % 2 || n == 10 ? "100" : "0") +
                       "\r\n";
        ridecfg += "[RideReplaceSkill]\r\nreplace_weight0=10\r\n";
        ridetest::WriteRideTables({a, b, roan, dun, ox}, feeds, {}, {}, ridecfg);
        ridetest::RegRideTables(g_CfgMgr);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       ridetest::PlayerCfgText("player_box_initsize=48\r\nplayer_store_initsize=36\r\n"
                                                               "player_ride_regen_cost=500\r\n")));
    }
    // A new role (unless keep) at (1000, 1000) of map 7 with the riding skill.
    SPlayer* EnterAt(u32 id, const char* name, int slot, bool keep = false) {
        SPlayer* p = EnterOnMap7(id, name, slot, keep);
        if (p) OnWorld([&] { p->GetNpc()->GetSkillList()->AddSkill(12, 0); });
        return p;
    }
    std::vector<std::string> Msgs(int slot, char b) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const auto& m : conns[slot].msgs)
            if (!m.empty() && m[0] == b) out.push_back(m);
        return out;
    }
};

TEST_F(RideDb, SummonedRideAndItsBlockAcrossARelog) {
    const char* name = "RideRelog";
    SPlayer* p = EnterAt(91, name, 0);
    ASSERT_NE(p, nullptr);
    u32 first = 0, second = 0;
    i32 speed0 = 0, full = 0;
    OnWorld([&] {
        SRideList& l = p->GetRideList();
        SNpc* npc = p->GetNpc();
        ASSERT_EQ(l.GetMaxRideCnt(), 3);
        const i32 def0 = npc->GetCompoundAttr(SNCA_DEFENSE0, compound_append_idx);
        ASSERT_EQ(l.Create(1, 1, 1, 213), 1u);
        SRide* a = l.GetCurActivatedRide();
        ASSERT_NE(a, nullptr);
        first = a->GetID();
        EXPECT_EQ(p->GetItemList().GetRoomSize(SIR_RIDE_BAG, 1), 4);
        // Its first attack attribute (physical defence, 100 x 110 x 100 / 10000) is on the rider.
        EXPECT_EQ(npc->GetCompoundAttr(SNCA_DEFENSE0, compound_append_idx), def0 + 110);
        ASSERT_EQ(l.Create(2, 1, 1, 213), 1u);
        EXPECT_EQ(l.GetCurActivatedRide(), a);  // the second does not take over
        EXPECT_EQ(p->GetItemList().GetRoomSize(SIR_RIDE_BAG, 1), 4);
        for (SRide* r = l.BeginIterRides(); r; r = l.IterNextRides())
            if (r != a) second = r->GetID();
        a->SetCompoundAttr(ride_compound_speed, compound_base_idx, 1250);
        ASSERT_EQ(l.CanSummon(), 1u);
        speed0 = npc->GetCompoundAttr(SNCA_RUNSPEED, compound_append_idx);
        l.SummonRide(1);
        EXPECT_EQ(l.GetSummonStatus(), kFigureStatus);
        EXPECT_TRUE(npc->GetStatusList()->HasStatus(kFigureStatus));
        EXPECT_EQ(npc->GetCompoundAttr(SNCA_RUNSPEED, compound_append_idx), speed0 + 12);
        l.SummonRide(1);  // again: the old bonus goes first
        EXPECT_EQ(npc->GetCompoundAttr(SNCA_RUNSPEED, compound_append_idx), speed0 + 12);
        l.SummonRide(0);
        EXPECT_EQ(l.GetSummonStatus(), 0u);
        EXPECT_FALSE(npc->GetStatusList()->HasStatus(kFigureStatus));
        EXPECT_EQ(npc->GetCompoundAttr(SNCA_RUNSPEED, compound_append_idx), speed0);
        // Switching to the second ride takes the first one's attributes off.
        l.ReqActiveRide(second);
        EXPECT_EQ(l.GetCurActivatedRide()->GetID(), second);
        EXPECT_EQ(npc->GetCompoundAttr(SNCA_DEFENSE0, compound_append_idx), def0 + 110);
        l.ReqActiveRide(first);
        l.SendRideViewTo(p->GetID(), first);
        l.SendRideViewTo(p->GetID(), 12345);  // not one of hers: nothing
        // A tired ride of a role that has not had its one refill on entry.
        full = l.GetCurActivatedRide()->GetLife();
        ASSERT_GT(full, 30);
        l.GetCurActivatedRide()->ModLife(-30);
        p->GetTask().ChgTaskValBit(1, 22, 0);
    });
    const auto whole = Msgs(0, 'R');
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].size(), 117u);
    const auto view = Msgs(0, 'T');
    ASSERT_EQ(view.size(), 1u);
    ASSERT_EQ(view[0].size(), 121u);
    u32 viewer;
    std::memcpy(&viewer, view[0].data() + 117, 4);
    EXPECT_EQ(viewer, 91u);
    Leave(p, 91);
    EXPECT_EQ(SqlValue(std::string("SELECT LENGTH(data) FROM role_data WHERE name = '") + name +
                       "' AND data_key = 'Ride'"),
              std::to_string(7 + 181 * 2));

    SPlayer* again = EnterAt(92, name, 1, true);
    ASSERT_NE(again, nullptr);
    OnWorld([&] {
        SRideList& l = again->GetRideList();
        EXPECT_EQ(l.IsLoaded(), 1u);
        ASSERT_EQ(l.GetRideCnt(), 2);
        SRide* a = l.GetCurActivatedRide();
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->GetName(), "Pony");
        EXPECT_EQ(a->GetCompoundAttr(ride_compound_speed, compound_base_idx), 1250);
        // The entry filled it, once: the role is marked as refilled.
        EXPECT_EQ(a->GetLife(), full);
        EXPECT_EQ(again->GetTask().GetTaskValBit(1, 22), 1u);
        EXPECT_EQ(again->GetItemList().GetRoomSize(SIR_RIDE_BAG, 1), 4);
        SNpc* npc = again->GetNpc();
        const i32 before = npc->GetCompoundAttr(SNCA_RUNSPEED, compound_append_idx);
        ASSERT_EQ(l.CanSummon(), 1u);
        l.SummonRide(1);
        EXPECT_EQ(npc->GetCompoundAttr(SNCA_RUNSPEED, compound_append_idx), before + 12);
    });
    Leave(again, 92);
}

TEST_F(RideDb, DismissalSeatAndDropRefusal) {
    const char* name = "RideRules";
    const char* other = "RideGuest";
    SPlayer* p = EnterAt(93, name, 0);
    SPlayer* q = EnterAt(94, other, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    OnWorld([&] {
        SRideList& l = p->GetRideList();
        ASSERT_EQ(l.Create(1, 1, 1, 213), 1u);
        SRide* r = l.GetCurActivatedRide();
        ASSERT_NE(r, nullptr);
        // Not summoned: no seat, string 2824.
        l.Seet(q->GetNpc());
        EXPECT_EQ(LastTextMsg(p), 2824);
        EXPECT_TRUE(r->CanSeet());
        // Summoning checks no life; the next tick dismisses a ride of none with string 2823.
        r->ModLife(-1000);
        EXPECT_EQ(r->GetLife(), 0);
        l.SummonRide(1);
        EXPECT_NE(l.GetSummonStatus(), 0u);
        l.Active();
        EXPECT_EQ(l.GetSummonStatus(), 0u);
        EXPECT_EQ(LastTextMsg(p), 2823);
        r->ModLife(40);
        l.SummonRide(1);
        l.Seet(q->GetNpc());
        ASSERT_FALSE(r->CanSeet());
        EXPECT_EQ(q->GetNpc()->GetCatcher(), p->GetNpc());
        // Five missed ticks free the seat even with good ticks between them.
        SNpc* guest = q->GetNpc();
        const bool misses[] = {true, false, true, false, true, true, false};
        for (bool miss : misses) {
            if (miss) guest->CancelCatched(0);
            else guest->ForceCatched(p->GetNpc(), 0, 1);
            r->SeetChkValid();
        }
        EXPECT_EQ(r->GetSeatMisses(), 4);
        EXPECT_FALSE(r->CanSeet());
        guest->CancelCatched(0);
        r->SeetChkValid();
        EXPECT_TRUE(r->CanSeet());
        // An item in the ride bag keeps the active ride.
        const i32 idx = SItemMgr::CreateItem({1, 1, 0, 0}, 1, 0);
        ASSERT_GE(idx, 0);
        ASSERT_EQ(p->GetItemList().DoAdd(idx, pos_room_ride_bag, 3, 0, 0, nullptr), 1u);
        ForgetSysMsgs(p);
        const u32 id = r->GetID();
        l.ReqDropRide(id);
        EXPECT_EQ(LastItemMsg(p), 19);
        EXPECT_EQ(l.FindRideByID(id), r);
        EXPECT_EQ(l.GetCurActivatedRide(), r);
    });
    Leave(p, 93);
    Leave(q, 94);
}

TEST_F(RideDb, DrainToDismissalAndTheAvatarsStateChanges) {
    const char* name = "RideDrain";
    SPlayer* p = EnterAt(95, name, 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SRideList& l = p->GetRideList();
        ASSERT_EQ(l.Create(1, 1, 1, 213), 1u);
        SRide* r = l.GetCurActivatedRide();
        ASSERT_NE(r, nullptr);
        // The avatar's own ride calls reach the list; the level, feed level and food are the summoned ride's.
        SNpc* avatar = p->GetNpc();
        EXPECT_EQ(SNpcGetCurRideLv(avatar), 0);
        EXPECT_EQ(SNpcCanSummonRide(avatar), l.CanSummon());
        EXPECT_EQ(SNpcCanSummonRide(nullptr), 0u);
        r->ModLife(-1000);
        SNpcModRideLife(avatar, 30);
        SNpcModRideLifeUpLimit(avatar, -5);
        ASSERT_EQ(r->GetLife(), 25);
        SNpcSummonRide(avatar, 1);
        ASSERT_NE(l.GetSummonStatus(), 0u);
        EXPECT_EQ(SNpcGetCurRideLv(avatar), r->GetLevel());
        EXPECT_EQ(SNpcGetSummonedRideFeedLv(avatar), r->GetFeedLv());
        EXPECT_EQ(SNpcIsCurRideFoodType(avatar, r->GetFoodType()), 1u);
        EXPECT_EQ(SNpcIsCurRideFoodType(avatar, r->GetFoodType() + 1), 0u);
        // player_ride_dec_val 10 once more than a minute has passed since the summon or the last drain.
        u32 t = l.GetLastDrainTime();
        l.ActiveAt(t + 60000);
        EXPECT_EQ(r->GetLife(), 25);
        l.ActiveAt(t += 60001);
        EXPECT_EQ(r->GetLife(), 15);
        l.ActiveAt(t + 30000);
        EXPECT_EQ(r->GetLife(), 15);
        l.ActiveAt(t += 60001);
        EXPECT_EQ(r->GetLife(), 5);
        EXPECT_NE(l.GetSummonStatus(), 0u);
        // The drain that empties the ride dismisses it in the same tick.
        EXPECT_NE(LastTextMsg(p), 2823);
        l.ActiveAt(t += 60001);
        EXPECT_EQ(r->GetLife(), 0);
        EXPECT_EQ(l.GetSummonStatus(), 0u);
        EXPECT_EQ(LastTextMsg(p), 2823);
        // Damage, a hurt, death, and on a mount (figure part 6 above 1) a client's combat cast or ride skill
        // each end the summon.
        r->ModLife(50);
        p->GetNpc()->GetSkillList()->AddSkill(1, 0);
        auto cast = [&](u32 skill) {
            p->GetNpc()->ChgFigure(6, 2);
            const i32 pos[3] = {p->GetNpc()->GetPos().x, p->GetNpc()->GetPos().y, p->GetNpc()->GetPos().z};
            SGetSkillPlayerOps().forceCast(p->GetIndex(), skill, -2, 0, 0, pos, 0, 0);
        };
        const std::pair<const char*, std::function<void()>> hooks[] = {
            {"damage", [&] { p->OnDamaged(); }},
            {"hurt", [&] { p->OnHurt(); }},
            {"death", [&] { p->OnDeath(-1); }},
            {"combat cast", [&] { cast(1); }},
            {"ride skill", [&] { cast(12); }}};
        for (const auto& [what, hook] : hooks) {
            l.SummonRide(1);
            ASSERT_NE(l.GetSummonStatus(), 0u) << what;
            hook();
            EXPECT_EQ(l.GetSummonStatus(), 0u) << what;
            EXPECT_EQ(p->GetNpc()->GetStatusList()->HasStatus(kFigureStatus), 0u) << what;
        }
    });
    Leave(p, 95);
}

TEST_F(RideDb, RenamingARide) {
    const char* name = "RideNamer";
    SPlayer* p = EnterAt(96, name, 0);
    ASSERT_NE(p, nullptr);
    u32 id = 0;
    OnWorld([&] {
        SRideList& l = p->GetRideList();
        ASSERT_EQ(l.Create(1, 1, 1, 213), 1u);
        SRide* r = l.GetCurActivatedRide();
        ASSERT_NE(r, nullptr);
        id = r->GetID();
        const std::string before = r->GetName();
        LastSysMsgRow(p);
        l.ReqRenameRide(id, "");  // refused by the name check, with player message 35 (string 1578)
        EXPECT_EQ(r->GetName(), before);
        EXPECT_EQ(LastSysMsgRow(p), 1578u);
        l.ReqRenameRide(id + 1, "Nobody");  // not held: nothing said
        EXPECT_EQ(r->GetName(), before);
        EXPECT_EQ(LastSysMsgRow(p), 0u);
        l.ReqRenameRide(id, "Thunder");
        EXPECT_STREQ(r->GetName(), "Thunder");
    });
    FlushClients();
    std::vector<std::string> renames;
    for (const std::string& c : ScriptCalls(conns[0]))
        if (c.rfind("RideRename", 0) == 0) renames.push_back(c);
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0], "RideRename(" + std::to_string(id) + ",'Thunder')");
    // The name comes back with the "Ride" block at the next login.
    Leave(p, 96);
    SPlayer* again = EnterAt(96, name, 0, true);
    ASSERT_NE(again, nullptr);
    OnWorld([&] {
        ASSERT_NE(again->GetRideList().GetCurActivatedRide(), nullptr);
        EXPECT_STREQ(again->GetRideList().GetCurRideName(), "Thunder");
    });
    Leave(again, 96);
}

TEST_F(RideDb, FeedingChancesTheFailureBonusAndTheLastLevel) {
    const char* name = "RideFeeder";
    SPlayer* p = EnterAt(99, name, 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SRideList& l = p->GetRideList();
        ASSERT_EQ(l.Create(1, 1, 1, 213), 1u);
        SRide* r = l.GetCurActivatedRide();
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(p->GMEarn(10000), 1u);
        ASSERT_EQ(p->GMAddItem(kOats.genre, kOats.detailType, kOats.particular, kOats.level, 20), 1u);
        const u32 money = p->GetMoneyInBox();
        i32 paid = 0;
        auto feed = [&](const std::function<bool(u32)>& draw) {
            wptest::NextDraw(100, draw);
            l.ReqFeed(0);
            ++paid;
        };
        // Rate 0: a draw of 1 loses; six more losses leave the count at the cap of 5, worth 10 points.
        feed([](u32 v) { return v == 1; });
        EXPECT_EQ(r->GetFeedLv(), 0);
        EXPECT_EQ(r->GetUnaryAttr(ride_unary_feedfail), 1);
        EXPECT_EQ(r->GetFeedSucRate(), 2);
        for (int i = 0; i < 6; ++i) feed([](u32 v) { return v >= 50; });
        EXPECT_EQ(r->GetUnaryAttr(ride_unary_feedfail), 5);
        EXPECT_EQ(r->GetFeedSucExtraRate(), 10);
        EXPECT_EQ(r->GetFeedSucRate(), 10);
        // Rate 0 still wins on a draw of 0; the level's enhancement reaches the avatar's attributes.
        r->SetUnaryAttr(ride_unary_feedfail, 0);
        const i32 before = r->GetAtkAttrVal(0);
        feed([](u32 v) { return v == 0; });
        EXPECT_EQ(r->GetFeedLv(), 1);
        EXPECT_EQ(r->GetUnaryAttr(ride_unary_feedfail), 0);
        EXPECT_EQ(r->GetAtkAttrVal(0), before * 110 / 100);
        // Rate 100 wins on the highest draw.
        feed([](u32 v) { return v == 99; });
        EXPECT_EQ(r->GetFeedLv(), 2);
        EXPECT_EQ(p->GetDBMgr().IsDirty(SPDB_RIDE), 1u);
        // Level 2 is the table's last: refused, nothing paid.
        l.ReqFeed(0);
        EXPECT_EQ(r->GetFeedLv(), 2);
        EXPECT_EQ(p->GetMoneyInBox(), money - 100u * static_cast<u32>(paid));
        EXPECT_EQ(Held(p, kOats), 20 - paid);
        // The feed item cannot be taken after the payment: the money comes back and the ride stays.
        l.SetCurFeedLv(1);
        SItem* oats = p->GetItemList().FindInItemBox(kOats.genre, kOats.detailType, kOats.particular, kOats.level);
        ASSERT_NE(oats, nullptr);
        ASSERT_EQ(p->GetItemList().BeginUseItem(oats->GetPoolIndex()), 1u);
        feed([](u32) { return true; });
        --paid;
        p->GetItemList().EndUseItem(oats->GetPoolIndex());
        EXPECT_EQ(r->GetFeedLv(), 1);
        EXPECT_EQ(r->GetUnaryAttr(ride_unary_feedfail), 0);
        EXPECT_EQ(p->GetMoneyInBox(), money - 100u * static_cast<u32>(paid));
        EXPECT_EQ(Held(p, kOats), 20 - paid);
    });
    FlushClients();
    i32 won = 0, lost = 0;
    for (const std::string& c : ScriptCalls(conns[0])) {
        won += c == "OnRideFeed(1)";
        lost += c == "OnRideFeed(0)";
    }
    EXPECT_EQ(won, 2);
    EXPECT_EQ(lost, 7);
    Leave(p, 99);
}

TEST_F(RideDb, RevivalKeepsTheBagSizeAndTheLockedColour) {
    const char* name = "RideReviver";
    SPlayer* p = EnterAt(100, name, 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SRideList& l = p->GetRideList();
        ASSERT_EQ(l.Create(3, 1, 1, 213), 1u);
        SRide* r = l.GetCurActivatedRide();
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(p->GMEarn(100000), 1u);
        for (const SItemTemplateId& t : {kHerb, kColourLock})
            ASSERT_EQ(p->GMAddItem(t.genre, t.detailType, t.particular, t.level, 40), 1u);
        const u32 money = p->GetMoneyInBox();
        const i32 colour = r->GetColor();
        std::set<i32> templates, percents;
        for (int i = 0; i < 20; ++i) {
            l.ReqRevive(0, 1);
            EXPECT_EQ(r->GetColor(), colour);
            EXPECT_EQ(r->GetBagExtend(), 4);
            templates.insert(r->GetTemplateId());
            percents.insert(r->GetBasePercent(0));
        }
        EXPECT_EQ(templates, (std::set<i32>{3, 4}));  // never template 5, which has 8 cells
        EXPECT_GT(percents.size(), 1u);
        EXPECT_EQ(r->GetUnaryAttr(ride_unary_revive), 20);
        // Without the lock only the revival item goes; five plain revivals.
        for (int i = 0; i < 5; ++i) l.ReqRevive(0, 0);
        EXPECT_EQ(r->GetUnaryAttr(ride_unary_revive), 25);
        EXPECT_EQ(p->GetMoneyInBox(), money - 25u * 500u);
        EXPECT_EQ(Held(p, kHerb), 40 - 25);
        EXPECT_EQ(Held(p, kColourLock), 40 - 20);
        // A revival item that cannot be taken after the payment: money back, ride as it was.
        SItem* herb = p->GetItemList().FindInItemBox(kHerb.genre, kHerb.detailType, kHerb.particular, kHerb.level);
        ASSERT_NE(herb, nullptr);
        ASSERT_EQ(p->GetItemList().BeginUseItem(herb->GetPoolIndex()), 1u);
        l.ReqRevive(0, 0);
        p->GetItemList().EndUseItem(herb->GetPoolIndex());
        EXPECT_EQ(r->GetUnaryAttr(ride_unary_revive), 25);
        EXPECT_EQ(p->GetMoneyInBox(), money - 25u * 500u);
        EXPECT_EQ(Held(p, kHerb), 15);
        // A colour lock that cannot be taken once the revival item went: the money and the revival item back.
        SItem* lockItem =
            p->GetItemList().FindInItemBox(kColourLock.genre, kColourLock.detailType, kColourLock.particular,
                                           kColourLock.level);
        ASSERT_NE(lockItem, nullptr);
        ASSERT_EQ(p->GetItemList().BeginUseItem(lockItem->GetPoolIndex()), 1u);
        l.ReqRevive(0, 1);
        p->GetItemList().EndUseItem(lockItem->GetPoolIndex());
        EXPECT_EQ(r->GetUnaryAttr(ride_unary_revive), 25);
        EXPECT_EQ(p->GetMoneyInBox(), money - 25u * 500u);
        EXPECT_EQ(Held(p, kHerb), 15);
        EXPECT_EQ(Held(p, kColourLock), 20);
    });
    FlushClients();
    i32 revived = 0;
    for (const std::string& c : ScriptCalls(conns[0])) revived += c == "OnRideRevive()";
    EXPECT_EQ(revived, 25);
    Leave(p, 100);
}

TEST_F(RideDb, SkillBooksOpenSlotsReplaceAndProtect) {
    const char* name = "RideScholar";
    SPlayer* p = EnterAt(101, name, 0);
    ASSERT_NE(p, nullptr);
    const i32 wasOn = SGetCenterComShrData(6666);
    SChgCenterComShrData(6666, 1);
    OnWorld([&] {
        SRideList& l = p->GetRideList();
        ASSERT_EQ(l.Create(1, 1, 1, 213), 1u);
        SRide* r = l.GetCurActivatedRide();
        ASSERT_NE(r, nullptr);
        for (const SItemTemplateId& t : {kBook, kHighBook, kSkillLock})
            ASSERT_EQ(p->GMAddItem(t.genre, t.detailType, t.particular, t.level, 30), 1u);
        auto study = [&](u32 keep, const std::function<bool(u32)>& draw) {
            wptest::NextDraw(100, draw);
            l.ReqStudySkill(r->GetID(), ItemIdOf(p, kBook), keep, ItemIdOf(p, kSkillLock));
        };
        // Skill 8 needs ride level 99: NPC message 5, the book stays.
        ForgetSysMsgs(p);
        l.ReqStudySkill(r->GetID(), ItemIdOf(p, kHighBook), 0, 0);
        EXPECT_EQ(LastTextMsg(p), 2857);
        EXPECT_EQ(Held(p, kHighBook), 30);
        // No skills, the open chance of 50 fails: the book is spent, nothing learnt.
        study(0, [](u32 v) { return v >= 50; });
        EXPECT_EQ(Held(p, kBook), 29);
        EXPECT_TRUE(SkillsOf(r).empty());
        study(0, [](u32 v) { return v < 50; });
        EXPECT_EQ(SkillsOf(r), (std::vector<u32>{7}));
        EXPECT_EQ(p->GetNpc()->GetSkillList()->FindSkill(7) != nullptr, true);
        // Two skills, 1 protected: the chance is read for one skill (100) and the book opens a slot; unprotected,
        // the chance for two (0) makes it replace.
        const u32 two[] = {1, 2};
        r->SetSkills(two, 2);
        study(1, [](u32) { return true; });
        EXPECT_EQ(SkillsOf(r), (std::vector<u32>{1, 2, 7}));
        EXPECT_EQ(Held(p, kSkillLock), 29);
        r->SetSkills(two, 2);
        study(0, [](u32) { return true; });
        EXPECT_EQ(r->GetSkillCount(), 2u);
        EXPECT_TRUE(r->ChkIsSelfSkill(7));
        // Three skills with 1 protected (chance for two: 0): only 2 and 3 are ever replaced.
        const u32 three[] = {1, 2, 3};
        for (int i = 0; i < 6; ++i) {
            r->SetSkills(three, 3);
            study(1, [](u32) { return true; });
            const std::vector<u32> got = SkillsOf(r);
            ASSERT_EQ(got.size(), 3u);
            EXPECT_EQ(got[0], 1u);
            EXPECT_TRUE(got[1] == 7 || got[2] == 7);
        }
        // Ten skills: always a replacement, even on an open chance of 100.
        const u32 ten[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12};
        r->SetSkills(ten, 10);
        study(0, [](u32) { return true; });
        EXPECT_EQ(r->GetSkillCount(), 10u);
        EXPECT_TRUE(r->ChkIsSelfSkill(7));
        // A protected skill without the lock item: NPC message 7, the book stays.
        const i32 books = Held(p, kBook);
        l.ReqStudySkill(r->GetID(), ItemIdOf(p, kBook), 1, 0);
        EXPECT_EQ(LastTextMsg(p), 2865);
        EXPECT_EQ(Held(p, kBook), books);
        // The switch off: nothing.
        SChgCenterComShrData(6666, 0);
        l.ReqStudySkill(r->GetID(), ItemIdOf(p, kBook), 0, 0);
        EXPECT_EQ(Held(p, kBook), books);
    });
    SChgCenterComShrData(6666, wasOn);
    FlushClients();
    i32 studied = 0;
    for (const std::string& c : ScriptCalls(conns[0])) studied += c == "RSStudy(7)";
    EXPECT_EQ(studied, 11);
    Leave(p, 101);
}

TEST_F(RideDb, TradeOffersCountsAndTheFullBlock) {
    const char* name = "RideTrader";
    const char* other = "RideBuyer";
    SPlayer* p = EnterAt(95, name, 0);
    SPlayer* q = EnterAt(96, other, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    OnWorld([&] {
        SRideList& l = p->GetRideList();
        // Adding is not limited by the riding skill; creating is.
        for (int i = 0; i < 7; ++i) ASSERT_EQ(l.Add(l.CreateOnly(1, 1)), 1u);
        EXPECT_EQ(l.IsFull(), 1u);
        EXPECT_EQ(l.Create(1, 1, 1, 213), 0u);
        std::vector<u32> ids;
        for (SRide* r = l.BeginIterRides(); r; r = l.IterNextRides())
            if (r != l.GetCurActivatedRide()) ids.push_back(r->GetID());
        ASSERT_EQ(ids.size(), 6u);
        u32 tpl = 0, offered = 9;
        // The active ride is not offered; five others are, the sixth is one too many.
        EXPECT_EQ(l.AddTradeRide(l.GetCurActivatedRide()->GetID(), tpl, offered), 0u);
        EXPECT_EQ(offered, 0u);
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(l.AddTradeRide(ids[i], tpl, offered), 1u) << i;
            EXPECT_EQ(tpl, 1u);
            EXPECT_EQ(offered, 1u);
        }
        // Offered once, it is locked: the trade check refuses it before the offer set is looked at.
        EXPECT_EQ(l.AddTradeRide(ids[0], tpl, offered), 0u);
        EXPECT_EQ(offered, 0u);
        EXPECT_EQ(l.AddTradeRide(ids[5], tpl, offered), 0u);
        EXPECT_EQ(offered, 0u);
        SRide* locked = l.FindRideByID(ids[0]);
        EXPECT_EQ(locked->GetUnaryAttr(ride_unary_tradelock), 1);
        EXPECT_EQ(locked->CanBeTrade(), 0u);
        l.ReqActiveRide(ids[0]);  // an offered ride cannot become active
        EXPECT_NE(l.GetCurActivatedRide(), locked);
        // The buyer holds no ride and rides 3 at most: five offered are too many.
        EXPECT_EQ(q->GetRideList().ChkPreTrade(p->GetIndex()), 0u);
        EXPECT_EQ(LastTextMsg(q), 2848);
        EXPECT_EQ(LastTextMsg(p), 2849);
        EXPECT_EQ(l.RmvTradeRide(ids[1], tpl, offered), 1u);
        EXPECT_EQ(offered, 0u);
        EXPECT_EQ(l.RmvTradeRide(ids[1], tpl, offered), 0u);
        EXPECT_EQ(l.RmvTradeRide(ids[2], tpl, offered), 1u);
        EXPECT_EQ(l.GetTradeRideCnt(), 3);
        EXPECT_EQ(q->GetRideList().ChkPreTrade(p->GetIndex()), 1u);
        // Without the riding skill the buyer may take none.
        q->GetNpc()->GetSkillList()->RemoveSkill(12);
        EXPECT_EQ(q->GetRideList().GetMaxRideCnt(), 0);
        EXPECT_EQ(q->GetRideList().ChkPreTrade(p->GetIndex()), 0u);
        l.CancelTrade();
        EXPECT_EQ(l.GetTradeRideCnt(), 0);
        for (u32 id : ids) EXPECT_EQ(l.FindRideByID(id)->GetUnaryAttr(ride_unary_tradelock), 0) << id;
        // 91 rides: every save of the block fails, and says so with the role's name.
        while (l.GetRideCnt() < 91) ASSERT_EQ(l.Add(l.CreateOnly(2, 1)), 1u);
        u8 ctx[7] = {};
        EXPECT_EQ(l.Save(ctx, sizeof ctx), 0u);
        EXPECT_EQ(l.Save(ctx, sizeof ctx), 0u);
        l.Destroy(ids[5], 214);
        EXPECT_EQ(l.GetRideCnt(), 90);
        EXPECT_EQ(l.Save(ctx, sizeof ctx), 1u);
    });
    Pass();
    int refusals = 0;
    for (const auto& g : center.got)
        if (g.find("RideTrader Ride save refused") != std::string::npos) ++refusals;
    EXPECT_EQ(refusals, 2);
    Leave(p, 95);
    Leave(q, 96);
}

// The sample's content: a new role rides from its first login (skill 12 from the player script, the bay horse
// from its new-role hook), and its ride summons with the mounted figure.
class SampleRide : public RideDb {
protected:
    void BeforeCfgLoad() override {
        PetWorldDb::BeforeCfgLoad();
        ASSERT_EQ(system("mkdir -p settings/npc settings/skill && cp " ORV_SOURCE_DIR "/sample/settings/npc/ride* "
                         "settings/npc/ && cp " ORV_SOURCE_DIR "/sample/settings/skill/status.txt " ORV_SOURCE_DIR
                         "/sample/settings/skill/skilltemplate.txt " ORV_SOURCE_DIR
                         "/sample/settings/skill/skllrtcfg.txt " ORV_SOURCE_DIR
                         "/sample/settings/skill/skilllevel.txt settings/skill/ && cp " ORV_SOURCE_DIR
                         "/sample/scripts/player/preload.lua scripts/player/preload.lua"),
                  0);
        crttest::RegRideSkillCfgs();
        ridetest::RegRideTables(g_CfgMgr);
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/player/playercfg.ini settings/player/"), 0);
    }
};

TEST_F(SampleRide, ANewRoleOwnsItsRideAndSummonsIt) {
    const char* name = "SampleRider";
    SPlayer* p = EnterAt(97, name, 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SRideList& l = p->GetRideList();
        EXPECT_EQ(l.GetMaxRideCnt(), 1);
        ASSERT_EQ(l.GetRideCnt(), 1);
        ASSERT_NE(l.GetCurActivatedRide(), nullptr);
        EXPECT_STREQ(l.GetCurRideName(), "Bay Horse");
        EXPECT_EQ(p->GetItemList().GetRoomSize(SIR_RIDE_BAG, 1), 4);
        ASSERT_EQ(l.CanSummon(), 1u);
        l.SummonRide(1);
        EXPECT_EQ(l.GetSummonStatus(), 5u);
        EXPECT_TRUE(p->GetNpc()->GetStatusList()->HasStatus(5));
        l.SummonRide(0);
    });
    Leave(p, 97);
    SPlayer* again = EnterAt(98, name, 1, true);
    ASSERT_NE(again, nullptr);
    OnWorld([&] { EXPECT_EQ(again->GetRideList().GetRideCnt(), 1); });  // not given a second time
    Leave(again, 98);
}

}  // namespace
