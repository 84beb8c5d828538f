// A player's pet list in a running world against the real database and fake clients: the first pet goes out
// with its statuses and lent skills, switching and its pacing, maps that forbid pets, the shared experience,
// the limit with its extension, up-mix and dismissal checks, the trade offer's limit, the "Creature" block in
// its versions, a relog that finds the pets again, and a malformed block that is never overwritten.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "platform/logic_math.h"
#include "tests/support/item_support.h"
#include "tests/world/pet/creature_fixture.h"
#include "tests/world/pet/pet_world_fixture.h"
#include "tests/world/pet/ride_fixture.h"
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skilllevel.h"
#include "world/combat/skilltemplate.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_activity.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/creature_transfer.h"
#include "world/pet/ride_list.h"
#include "world/player/player_cfgs.h"
#include "world/player/wplayer_antienthral.h"
#include "world/society/wplayer_teamagent.h"

namespace {

using namespace wptest;
using crttest::Row;

constexpr u32 kGuardStatus = 1, kSpiritStatus = 2;
constexpr u32 kCubBody = 14;
constexpr u32 kWolf = 13, kPup = 17;

class CreatureListDb : public crttest::PetWorldDb {
protected:
    CreatureListDb() : PetWorldDb(256, 64) {}
    // A shown pet's body is placed by its owner's direction.
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    void SetUp() override {
        PetWorldDb::SetUp();
        MakeMap7();
    }
    void BeforeCfgLoad() override {
        PetWorldDb::BeforeCfgLoad();
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{{1, 1, 0, 0}, 20, "Potion"}}), 1);
        // The potion any role may use, without a status or script.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/medicine.txt",
                                       "item_attr_name\titem_attr_general\titem_attr_detail\titem_attr_particualr\t"
                                       "item_attr_level\titem_attr_statck\titem_attr_lvreq\titem_attr_reqpro\r\n"
                                       "1\t1\t1\t1\t1\t1\t1\t1\r\nPotion\t1\t1\t0\t0\t20\t0\t1.1.1.1.1\r\n"));
        crttest::WritePlayerLevels(g_CfgMgr);
        // Statuses 1 (guard), 2 (spirit) and 3 (the reset's buff); skills 1..9, of which the pets know 5, 6 and 7.
        crttest::WriteRideSkills("-1\t1\t0\t0\t1\r\n-1\t2\t0\t0\t1\r\n-1\t3\t0\t0\t1\r\n", crttest::PlainSkills(), 4);
        ridetest::WriteRideTables({{{"ride_name", "Pony"}, {"ride_lv", "1"}}}, {}, {}, {}, "[RideComVal]\r\n");
        ridetest::RegRideTables(g_CfgMgr);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini", ridetest::PlayerCfgText("player_common_creaturerevive_buff=3\r\n")));
        Row skilled = crttest::CreatureRow("Fox");
        skilled["creature_attr_passive_skill_0"] = "5";
        skilled["creature_attr_passive_skill_1"] = "6";
        skilled["creature_attr_manual_skill_0"] = "7";
        Row plain = crttest::CreatureRow("Turtle");
        plain["creature_attr_uselv"] = "0";
        plain["creature_attr_upmix_cost"] = "40";
        // The sample's fox cub actor is the cub's body.
        Row cub = crttest::CreatureRow("Cub");
        cub["creature_attr_base_npc_id"] = std::to_string(kCubBody);
        cub["creature_attr_color"] = "3";
        crttest::WriteCreatureTables({skilled, plain, cub}, {100000, 100000, 100000},
                                     crttest::CreatureCfgText("creature_attr_status=1\r\ncreature_attr_spirit_status=2\r\n"
                                                              "max_extend_num=2\r\n") +
                                         "[CreatureReset]\r\nbase_reset_stone_id=1,1,0,0\r\nresetstone_def_val=100\r\n");
        crttest::RegCreatureTables(g_CfgMgr);
        // A wolf pup (the sample's grey wolf as template 17, in the place of the sample's row of that id or after
        // its last row) of which an actor tracks at most two.
        std::ifstream in("settings/npc/npctemplate.txt", std::ios::binary);
        std::string npcs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = npcs.find("\r\n13\t");
        ASSERT_NE(at, std::string::npos);
        std::vector<std::string> cells;
        std::stringstream row(npcs.substr(at + 2, npcs.find("\r\n", at + 2) - at - 2));
        for (std::string c; std::getline(row, c, '\t');) cells.push_back(c);
        ASSERT_GT(cells.size(), 36u);
        cells[0] = std::to_string(kPup), cells[2] = "Wolf Pup", cells[36] = "2";
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
        if (npcs.size() < 2 || npcs.compare(npcs.size() - 2, 2, "\r\n") != 0) npcs += "\r\n";
        const std::string head = "\r\n" + std::to_string(kPup) + "\t";
        const size_t own = npcs.find(head);
        if (own == std::string::npos) npcs += line + "\r\n";
        else npcs.replace(own + 2, npcs.find("\r\n", own + 2) - own - 2, line);
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/npctemplate.txt", npcs));
    }
    // A new role (unless keep) at (1000, 1000) of map 7 at level 5 with the riding skill.
    SPlayer* EnterAt(u32 id, const char* name, int slot, bool keep = false) {
        SPlayer* p = EnterOnMap7(id, name, slot, keep);
        if (p)
            OnWorld([&] {
                p->GetNpc()->SetLevel(5);
                p->GetNpc()->GetSkillList()->AddSkill(12, 0);
            });
        return p;
    }
    static u32 HasSkill(SPlayer* p, u32 id) { return p->GetNpc()->GetSkillList()->FindSkill(id) ? 1 : 0; }
    static i32 Piles(SPlayer* p, u32 status) { return p->GetNpc()->GetStatusList()->GetStatusPileCount(status); }

};

TEST_F(CreatureListDb, GuardingSwitchingMapsAndExperience) {
    SPlayer* p = EnterAt(81, "PetGuard", 0);
    ASSERT_NE(p, nullptr);
    u32 a = 0, b = 0;
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        ASSERT_EQ(l.GetCreatureMaxCnt(), 3);
        SCreature* fox = l.Add(1, 0, -1);
        ASSERT_NE(fox, nullptr);
        a = fox->GetID();
        // The first pet goes out as guard with both statuses and its three skills.
        EXPECT_EQ(l.GetCurGuardCreture(), fox);
        EXPECT_EQ(fox->GetUnaryAttr(creature_unary_state), creature_state_guard);
        EXPECT_GT(Piles(p, kGuardStatus), 0);
        EXPECT_GT(Piles(p, kSpiritStatus), 0);
        for (u32 s : {5u, 6u, 7u}) EXPECT_EQ(HasSkill(p, s), 1u) << s;
        SCreature* turtle = l.Add(2, 0, -1);
        ASSERT_NE(turtle, nullptr);
        b = turtle->GetID();
        EXPECT_EQ(turtle->GetUnaryAttr(creature_unary_state), 0);  // one pet out at a time
        // A request for the second: the first goes back with its skills, the second comes out.
        l.ReqSwitchGuardState(b, creature_state_guard);
        EXPECT_EQ(l.GetCurGuardCreture(), turtle);
        EXPECT_EQ(fox->GetUnaryAttr(creature_unary_state), 0);
        EXPECT_EQ(HasSkill(p, 5), 0u);
        EXPECT_GT(Piles(p, kGuardStatus), 0);
        // A second request at once is refused with society message 2 and the unchanged choice.
        l.ReqSwitchGuardState(a, creature_state_guard);
        EXPECT_EQ(l.GetCurGuardCreture(), turtle);
        EXPECT_EQ(LastTextMsg(p), static_cast<int>(SGetStringRes()->SocietyStringID(2)));
    });
    const std::vector<std::string> sel = Calls(0, "ChgSelCrt");
    ASSERT_GE(sel.size(), 2u);
    EXPECT_EQ(sel[sel.size() - 1], sel[sel.size() - 2]);
    EXPECT_EQ(sel.back(), "ChgSelCrt(" + std::to_string(b) + ",1)");
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        SCreature* turtle = l.SearchID(b);
        // A map that forbids pets sends it back; an allowed one brings it out in its state.
        p->GetMap()->SetFlags(0x400);
        l.EnterMap();
        EXPECT_EQ(turtle->GetUnaryAttr(creature_unary_state), 0);
        EXPECT_EQ(l.GetCurGuardCreture(), nullptr);
        EXPECT_EQ(Piles(p, kGuardStatus), 0);
        p->GetMap()->SetFlags(0);
        l.EnterMap();
        EXPECT_EQ(l.GetCurGuardCreture(), turtle);
        EXPECT_EQ(turtle->GetUnaryAttr(creature_unary_state), creature_state_guard);
        // (expparam 10 + extra 5) x 1000 / 100.
        u8 buf[6 + 6 * 13];
        turtle->PackUnary(buf);
        l.SetAddExpP(5);
        l.ModGuardCreatureExp(1000);
        EXPECT_EQ(turtle->GetUnaryAttr(creature_unary_exp), 150);
        const u32 n = turtle->PackUnary(buf);
        ASSERT_EQ(n, 6u + 5);
        EXPECT_EQ(buf[0], 134);
        EXPECT_EQ(buf[1], 1);
        EXPECT_EQ(buf[6], creature_unary_exp);
        i32 v;
        std::memcpy(&v, buf + 7, 4);
        EXPECT_EQ(v, 150);
        // A gain through the player: the pet's share is of the amount before the anti-addiction filter, and a
        // gain the filter takes whole reaches no one (the fixture's accounts start there).
        SWPlayerAntienthral& anti = p->GetAntienthral();
        const i32 online = static_cast<i32>(p->GetOnlineTime());
        shared[0].ChgCenterShrIData(SPSC_AUTH, 0);
        shared[0].ChgCenterShrIData(SPSC_ANTIENTHRAL_LEFT, 18000 - 12000 + online);
        anti.Active();
        ASSERT_EQ(anti.GetState(), static_cast<u32>(SATS_HALF));
        const i64 exp = p->GetExpComp().GetExp();
        p->GetExpComp().DirectAddExp(100, SPEAR_KILL, 0);
        EXPECT_EQ(p->GetExpComp().GetExp(), exp + 50);
        EXPECT_EQ(turtle->GetUnaryAttr(creature_unary_exp), 165);
        shared[0].ChgCenterShrIData(SPSC_ANTIENTHRAL_LEFT, online);
        anti.Active();
        ASSERT_EQ(anti.GetState(), static_cast<u32>(SATS_ZERO));
        p->GetExpComp().DirectAddExp(100, SPEAR_KILL, 0);
        EXPECT_EQ(turtle->GetUnaryAttr(creature_unary_exp), 165);
        EXPECT_EQ(p->GetExpComp().GetExp(), exp + 50);
        // Base 3 and an extension of 2: a sixth pet is refused with "CrtMax".
        l.ModExtendNum(2);
        EXPECT_EQ(l.GetCreatureMaxCnt(), 5);
        EXPECT_NE(l.Add(2, 0, -1), nullptr);
        EXPECT_NE(l.Add(2, 0, -1), nullptr);
        EXPECT_NE(l.Add(2, 0, -1), nullptr);
        const i32 used = SCreatureStore::GetUsedCount();
        EXPECT_EQ(l.Add(2, 0, -1), nullptr);
        EXPECT_EQ(SCreatureStore::GetUsedCount(), used);  // the refused pet went back
        EXPECT_EQ(l.GetCreatureCnt(), 5);
        l.ModExtendNum(-10);
        EXPECT_EQ(l.GetExtendNum(), 0u);
        l.ModExtendNum(10);
        EXPECT_EQ(l.GetExtendNum(), 2u);
    });
    EXPECT_EQ(Calls(0, "CrtMax").size(), 1u);
    Leave(p, 81);
}

TEST_F(CreatureListDb, FollowerIdsTheSummonCountAndThePetBody) {
    SPlayer* p = EnterAt(102, "Summoner", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SNpc* a = p->GetNpc();
        const SLogicVector at = a->GetPos();
        auto summon = [&](u32 tpl, u32 track, u32 id = 0) { return a->SummonFollower(tpl, 1, at, track, -1, 0, id, 1, 0); };
        // Ids 3001 and 3002; the pup's summon count of 2 takes the older of two out for a third.
        const i32 first = summon(kPup, 1), second = summon(kPup, 1);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        EXPECT_EQ(a->FindFollower(3001), SNpcStore::GetNpc(first));
        EXPECT_EQ(a->FindFollower(3002), SNpcStore::GetNpc(second));
        const i32 third = summon(kPup, 1);
        ASSERT_GT(third, 0);
        EXPECT_TRUE(SNpcStore::GetNpc(first)->IsRemoved());
        EXPECT_EQ(a->FindFollower(3001), nullptr);
        EXPECT_EQ(a->FindFollower(3002), SNpcStore::GetNpc(second));
        EXPECT_EQ(a->FindFollower(3003), SNpcStore::GetNpc(third));
        EXPECT_EQ(a->GetFollowerCount(), 2u);
        // An id already tracked points at the new follower; the old one lives on untracked.
        const i32 again = summon(kWolf, 1, 3003);
        ASSERT_GT(again, 0);
        EXPECT_EQ(a->FindFollower(3003), SNpcStore::GetNpc(again));
        EXPECT_FALSE(SNpcStore::GetNpc(third)->IsRemoved());
        // The iteration sees the tracked followers in id order.
        a->RestartFollower();
        EXPECT_EQ(a->NextFollower(), SNpcStore::GetNpc(second));
        EXPECT_EQ(a->NextFollower(), SNpcStore::GetNpc(again));
        EXPECT_EQ(a->NextFollower(), nullptr);
        // Past 4294967295 the counter restarts at 3000.
        a->SetLastFollowerId(4294967295u);
        EXPECT_EQ(a->GenFollowerID(), 3000u);
        EXPECT_EQ(a->GenFollowerID(), 3001u);
        // With the pet body out a tracked summon is refused and makes nothing; an untracked one is not.
        SCreatureList& l = p->GetCreatureList();
        SCreature* cub = l.Add(3, 0, -1);
        ASSERT_NE(cub, nullptr);
        l.SwitchGuardState(cub->GetID(), creature_state_view);
        SNpc* body = cub->GetSelfNpc();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(a->GetCreature(), body);
        const u32 tracked = a->GetFollowerCount();
        EXPECT_EQ(summon(kWolf, 1), -1);
        EXPECT_EQ(a->GetFollowerCount(), tracked);
        EXPECT_GT(summon(kWolf, 0), 0);
        // The avatar answers for its pets' skill cool-down.
        EXPECT_EQ(a->CanBeCDCreatureSkill(), 1u);
        l.BeginCoolDownSkill(60);
        EXPECT_EQ(a->CanBeCDCreatureSkill(), 0u);
        // A follower made the role's: its master is the avatar's role, until the UUID is cleared.
        SNpc* wolf = SNpcStore::GetNpc(again);
        wolf->SetMaster(a);
        EXPECT_STREQ(wolf->GetMasterName(), "Summoner");
        EXPECT_EQ(wolf->IsMaster(a), 1u);
        EXPECT_EQ(wolf->IsMaster(wolf), 0u);
        wolf->SetMasterUUIDStr(nullptr);
        EXPECT_STREQ(wolf->GetMasterUUIDStr(), "");
        EXPECT_EQ(wolf->IsMaster(a), 0u);
        // Putting the body away forgets it; dismissing a body kills it.
        l.CallBackCurCreature();
        EXPECT_EQ(a->GetCreature(), nullptr);
        l.SwitchGuardState(cub->GetID(), creature_state_view);
        body = cub->GetSelfNpc();
        ASSERT_NE(body, nullptr);
        a->DismissCreature();
        EXPECT_EQ(a->GetCreature(), nullptr);
        EXPECT_TRUE(body->IsDead());
    });
    Leave(p, 102);
}

TEST_F(CreatureListDb, FollowersDieWithTheirSummonerOrOwnerOrLifetime) {
    const i32 m = map->GetIndex();
    const i32 boss = PlaceNpc(m, 3000, 3000, kWolf), keeper = PlaceNpc(m, 5000, 5000, kWolf);
    SNpcValidater guards[2], bound, free;
    OnWorld([&] {
        SNpc* b = SNpcStore::GetNpc(boss);
        SNpc* k = SNpcStore::GetNpc(keeper);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(k, nullptr);
        for (SNpcValidater& g : guards) g.Set(SNpcStore::GetNpc(b->SummonFollower(kWolf, 1, b->GetPos(), 1, -1, 0, 0, 1, 0)));
        // Summon flag 2: dies once its owner is gone; the other only when its 3 seconds are up.
        bound.Set(SNpcStore::GetNpc(k->SummonFollower(kWolf, 1, k->GetPos(), 0, -1, 2, 0, 1, 0)));
        free.Set(SNpcStore::GetNpc(k->SummonFollower(kWolf, 1, k->GetPos(), 0, 3, 0, 0, 1, 0)));
        for (SNpcValidater* v : {&guards[0], &guards[1], &bound, &free}) ASSERT_NE(v->Get(), nullptr);
        EXPECT_EQ(bound.Get()->GetOwner(), k);
        b->ForceDead(-1);
        for (SNpcValidater& g : guards) EXPECT_TRUE(g.Get()->IsDead());
        EXPECT_EQ(b->GetFollowerCount(), 0u);
        SGetNpcSet()->Destroy(keeper);
    });
    ASSERT_TRUE(PassUntil([&] {
        bool done = false;
        OnWorld([&] { done = !guards[0].IsValidInMap(m) && !guards[1].IsValidInMap(m) && !bound.IsValidInMap(m); });
        return done;
    }));
    OnWorld([&] { EXPECT_TRUE(free.IsValidInMap(m) && !free.Get()->IsDead()); });
    ASSERT_TRUE(PassUntil([&] {
        bool dead = false;
        OnWorld([&] { dead = !free.IsValidInMap(m) || free.Get()->IsDead(); });
        return dead;
    }));
}

TEST_F(CreatureListDb, CarriedActorsTurnAndMoveWithTheirCarrierAndOwnersStay) {
    const i32 m = map->GetIndex();
    const i32 deck = PlaceNpc(m, 2000, 2000, kWolf), rider = PlaceNpc(m, 2100, 2000, kWolf),
              pet = PlaceNpc(m, 2500, 2500, kWolf);
    OnWorld([&] {
        SNpc* d = SNpcStore::GetNpc(deck);
        SNpc* r = SNpcStore::GetNpc(rider);
        SNpc* x = SNpcStore::GetNpc(pet);
        r->RefreshBinder(deck);
        EXPECT_EQ(r->GetBinder(), deck);
        EXPECT_EQ(d->BindNpc(rider), 0u);  // once only
        EXPECT_EQ(d->GetBindedCount(), 1u);
        // A quarter turn carries the rider 100 units east round to the rotated side.
        SLogicVector east(100, 0, 0), turned;
        g_MathUtility.RotVectorByZAxis(east, 16384, turned);
        ASSERT_EQ(turned.x * turned.x + turned.y * turned.y, 10000);
        ASSERT_EQ(turned.x, 0);
        d->SetDir(d->GetDir() + 16384);
        EXPECT_EQ(r->GetX(), 2000 + turned.x);
        EXPECT_EQ(r->GetY(), 2000 + turned.y);
        // A move of the carrier carries the rider by the same step.
        const SLogicVector before = r->GetPos();
        ASSERT_EQ(d->MoveTo(SLogicVector(2050, 2000, 0), 1, 1), 1u);
        EXPECT_EQ(r->GetX(), before.x + 50);
        EXPECT_EQ(r->GetY(), before.y);
        r->RefreshBinder(-1);
        EXPECT_EQ(d->GetBindedCount(), 0u);
        EXPECT_EQ(r->GetBinder(), -1);
        // One owner at a time.
        EXPECT_EQ(x->SetOwner(deck), 1u);
        EXPECT_EQ(x->SetOwner(rider), 0u);
        EXPECT_EQ(x->GetOwner(), d);
        x->RmvOwner();
        EXPECT_EQ(x->SetOwner(rider), 1u);
        EXPECT_EQ(x->GetOwner(), r);
        EXPECT_EQ(x->SetOwner(-1), 0u);
    });
}

TEST_F(CreatureListDb, TeamStatusesReachTheMembersInRange) {
    SPlayer* p = EnterAt(103, "TeamLead", 0);
    SPlayer* q = EnterAt(104, "TeamMate", 1);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    OnWorld([&] {
        SNpc* a = p->GetNpc();
        SNpc* b = q->GetNpc();
        constexpr u32 kBuff = 3;
        // No team: only alone gives or takes the status, and only on the avatar itself.
        a->AddTeamStatusByTplId(kBuff, -1, 0);
        EXPECT_EQ(Piles(p, kBuff), 0);
        a->AddTeamStatusByTplId(kBuff, -1, 1);
        EXPECT_GT(Piles(p, kBuff), 0);
        a->RmvTeamStatusByTplId(kBuff, -1, 1);
        EXPECT_EQ(Piles(p, kBuff), 0);
        EXPECT_EQ(a->IsTeammate(b), 0u);
        ASSERT_NE(FormTeam(9, {p, q}), nullptr);
        EXPECT_EQ(a->IsTeammate(b), 1u);
        // In a team: every member within the radius.
        ASSERT_EQ(b->MoveTo(SLogicVector(a->GetX() + 500, a->GetY(), a->GetZ()), 1, 1), 1u);
        a->AddTeamStatusByTplId(kBuff, 100, 0);
        EXPECT_GT(Piles(p, kBuff), 0);
        EXPECT_EQ(Piles(q, kBuff), 0);
        a->AddTeamStatusByTplId(kBuff, -1, 0);
        EXPECT_GT(Piles(q, kBuff), 0);
        a->RmvTeamStatusByTplId(kBuff, 501, 0);
        EXPECT_EQ(Piles(p, kBuff), 0);
        EXPECT_EQ(Piles(q, kBuff), 0);
        a->ShareStatus(kBuff, 0, 0, -2, 0, 1, 1000);
        EXPECT_GT(Piles(q, kBuff), 0);
        // Lives 100 and 40 become 70 each.
        a->ModLifeV(100 - a->GetLife());
        b->ModLifeV(40 - b->GetLife());
        ASSERT_EQ(b->GetLife(), 40);
        a->AvgTeamBlood(-1, 0, 0, 1);
        EXPECT_EQ(a->GetLife(), 70);
        EXPECT_EQ(b->GetLife(), 70);
        EndTeam(9, {p, q});
    });
    Leave(p, 103);
    Leave(q, 104);
}

TEST_F(CreatureListDb, AShownPetWalksBesideItsOwnerAsAFollower) {
    SPlayer* p = EnterAt(89, "PetShow", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        SNpc* avatar = p->GetNpc();
        SCreature* cub = l.Add(3, 0, -1);
        ASSERT_NE(cub, nullptr);
        // Guarding has no body.
        ASSERT_EQ(l.GetCurGuardCreture(), cub);
        EXPECT_EQ(cub->GetSelfNpc(), nullptr);
        const u32 followers = avatar->GetFollowerCount();
        l.SwitchGuardState(cub->GetID(), creature_state_view);
        SNpc* body = cub->GetSelfNpc();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetTemplateId(), kCubBody);
        EXPECT_EQ(body->GetType(), npc_type_creature);
        EXPECT_EQ(body->GetOwner(), avatar);
        EXPECT_EQ(body->GetLevel(), cub->GetUnaryAttr(creature_unary_lv));
        EXPECT_EQ(body->GetSummonFlags(), 2u);  // dies when its owner is gone
        EXPECT_EQ(body->GetLifeTime(), -1);
        EXPECT_STREQ(body->GetAppendName(), cub->GetName());
        EXPECT_EQ(body->GetValueBuffVal(0), 3);
        EXPECT_EQ(body->GetMap(), avatar->GetMap());
        EXPECT_FALSE(body->IsDead());
        EXPECT_EQ(avatar->GetFollowerCount(), followers + 1);
        EXPECT_EQ(avatar->FindFollower(avatar->GetLastFollowerId()), body);
        // Guarding again and sending it back each take the body away at once.
        l.SwitchGuardState(cub->GetID(), creature_state_guard);
        EXPECT_TRUE(body->IsRemoved());
        EXPECT_EQ(cub->GetSelfNpc(), nullptr);
        l.SwitchGuardState(cub->GetID(), creature_state_view);
        body = cub->GetSelfNpc();
        ASSERT_NE(body, nullptr);
        l.CallBackCurCreature();
        EXPECT_TRUE(body->IsRemoved());
        EXPECT_EQ(cub->GetSelfNpc(), nullptr);
        EXPECT_EQ(cub->GetUnaryAttr(creature_unary_state), 0);
    });
    Leave(p, 89);
}

TEST_F(CreatureListDb, AutoFeedingUsesAMedicineOfTheItemBox) {
    SPlayer* p = EnterAt(90, "PetFeeder", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        EXPECT_EQ(l.UsedAutoFeedItem(1, 1, 0, 0), 0u);
        SPlayerItemList& items = p->GetItemList();
        ASSERT_EQ(items.Add(1, 1, 0, 0, 2, 1, nullptr), 1u);
        EXPECT_EQ(l.UsedAutoFeedItem(1, 2, 0, 0), 0u);  // another template
        EXPECT_EQ(items.CountItemInBox(1, 1, 0, 0), 2);
        EXPECT_EQ(l.UsedAutoFeedItem(1, 1, 0, 0), 1u);
        EXPECT_EQ(items.CountItemInBox(1, 1, 0, 0), 1);
    });
    Leave(p, 90);
}

// The second pet is taken right after the payment, and the check before it found that pet in the list; the
// payment only moves purses, so the taking cannot fail there and the checks are what keep money from going for
// nothing: every refusal pays nothing and takes nothing, the up-mix pays once and takes only the second pet.
TEST_F(CreatureListDb, UpmixPaysOnceAfterEveryCheckAndTakesOnlyTheSecondPet) {
    SPlayer* p = EnterAt(84, "PetUpmixer", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        SCreature* a = l.Add(2, 0, -1);
        SCreature* b = l.Add(2, 0, -1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const u32 aId = a->GetID(), bId = b->GetID();
        a->LoadUnaryAttr(creature_unary_fit, 0);
        ASSERT_EQ(p->Pay(static_cast<i32>(p->GetMoneyInBox()), 0, 0), 1u);
        struct {
            i32 second;
            u32 money;
            i32 genius, code;
        } refused[] = {{2, 100, 3, creature_upmix_error_less_creature},
                       {1, 39, 3, creature_upmix_error_less_money},
                       {1, 100, 0, creature_upmix_error_less_genius}};
        for (const auto& c : refused) {
            ASSERT_EQ(p->Pay(static_cast<i32>(p->GetMoneyInBox()), 0, 0), 1u);
            ASSERT_EQ(p->Earn(static_cast<i32>(c.money), 0, 0), 1u);
            b->SetGenius(c.genius);
            EXPECT_EQ(l.DoUpmix(0, c.second), c.code) << c.code;
            EXPECT_EQ(p->GetMoneyInBox(), c.money) << c.code;
            EXPECT_EQ(l.GetCreatureCnt(), 2) << c.code;
        }
        // 100 held, the cost 40, genius 3 above fit 0: paid once, the second pet gone, the first kept.
        b->SetGenius(3);
        EXPECT_EQ(l.DoUpmix(0, 1), creature_upmix_error_no);
        EXPECT_EQ(p->GetMoneyInBox(), 60u);
        EXPECT_EQ(l.GetCreatureCnt(), 1);
        EXPECT_EQ(l.SearchID(bId), nullptr);
        EXPECT_NE(l.SearchID(aId), nullptr);
        // Nothing left to consume: refused with nothing paid.
        EXPECT_EQ(l.DoUpmix(0, 1), creature_upmix_error_less_creature);
        EXPECT_EQ(p->GetMoneyInBox(), 60u);
    });
    Leave(p, 84);
}

TEST_F(CreatureListDb, UpmixDismissAndTradeOffers) {
    SPlayer* p = EnterAt(82, "PetTrader", 0);
    SPlayer* q = EnterAt(83, "PetTaker", 1);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        SCreature* first = l.Add(2, 0, -1);
        SCreature* timed = l.Add(2, 0, -1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(timed, nullptr);
        timed->LoadUnaryAttr(creature_unary_overdate, static_cast<i32>(SUnixTimeStamp() + 3600));
        // Up-mix with itself, with a time-limited second pet, with a missing one.
        EXPECT_EQ(l.ChkUpMix(0, 0), creature_upmix_error_faild);
        EXPECT_EQ(l.ChkUpMix(0, 1), creature_upmix_error_presettimer);
        EXPECT_EQ(l.ChkUpMix(0, 2), creature_upmix_error_less_creature);
        // The only other pet is time-limited: dismissal refused with pet message 5.
        l.ReqDismiss(first->GetID());
        EXPECT_EQ(l.GetCreatureCnt(), 2);
        EXPECT_EQ(LastCreatureMsg(p), 5);
        ASSERT_NE(l.Add(2, 0, -1), nullptr);
        l.ReqDismiss(first->GetID());
        EXPECT_EQ(l.GetCreatureCnt(), 2);
        EXPECT_EQ(l.SearchID(first->GetID()), nullptr);

        // Three rides and one pet on offer leave room for one more pet; then nothing more goes in. (The
        // active ride of the four is not offered.)
        SRideList& rides = p->GetRideList();
        for (int i = 0; i < 4; ++i) ASSERT_EQ(rides.Create(1, 1, 1, 213), 1u) << i;
        u32 tpl = 0, in = 0;
        for (SRide* r = rides.BeginIterRides(); r; r = rides.IterNextRides()) rides.AddTradeRide(r->GetID(), tpl, in);
        ASSERT_EQ(rides.GetTradeRideCnt(), 3);
        SCreature* c = l.GetCreatureByIdx(0);
        SCreature* d = l.GetCreatureByIdx(1);
        ASSERT_EQ(d->CanBeTrade(), 1u);
        d->LoadUnaryAttr(creature_unary_overdate, 0);
        l.SetCurCrtNotGuardState();
        c->LoadUnaryAttr(creature_unary_overdate, 0);
        EXPECT_EQ(l.AddTradeCreature(c->GetID(), tpl, in), 1u);
        EXPECT_EQ(in, 1u);
        EXPECT_EQ(l.AddTradeCreature(c->GetID(), tpl, in), 0u);  // already offered: locked once
        EXPECT_EQ(in, 1u);
        EXPECT_EQ(c->GetUnaryAttr(creature_unary_tradelock), 1);
        SCreature* e = l.Add(2, 0, -1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(l.AddTradeCreature(d->GetID(), tpl, in), 1u);
        l.ChgSelfTradeCrt(q->GetIndex(), e->GetID(), 1);  // 3 rides and 2 pets: refused
        EXPECT_EQ(l.GetTradeCreatureCnt(), 2);
        EXPECT_EQ(e->GetUnaryAttr(creature_unary_tradelock), 0);
        l.CancelTrade();
        rides.CancelTrade();
        EXPECT_EQ(c->GetUnaryAttr(creature_unary_tradelock), 0);
    });
    const std::vector<std::string> s = Calls(0, "ChgSCrt"), t = Calls(1, "ChgTCrt");
    ASSERT_FALSE(s.empty());
    ASSERT_FALSE(t.empty());
    EXPECT_NE(s.back().find(",0,0)"), std::string::npos) << s.back();
    EXPECT_EQ(t.back(), "ChgTCrt" + s.back().substr(7));
    Leave(p, 82);
    Leave(q, 83);
}

TEST_F(CreatureListDb, AResetChecksBeforeItPays) {
    SPlayer* p = EnterAt(88, "PetReset", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        SCreature* pet = l.Add(2, 0, -1);
        ASSERT_NE(pet, nullptr);
        ASSERT_EQ(p->GMAddItem(1, 1, 0, 0, 1), 1u);
        SPlayerItemList& items = p->GetItemList();
        // Not an original pet: pet message 8, the stone stays, the buff is on the avatar all the same.
        pet->SetType(creature_variation);
        l.ReqReset(pet->GetID(), 0);
        EXPECT_EQ(LastCreatureMsg(p), 8);
        EXPECT_EQ(items.CountItemInBox(1, 1, 0, 0), 1);
        EXPECT_GT(Piles(p, 3), 0);
        // A time-limited one: message 9.
        pet->SetType(creature_original);
        pet->LoadUnaryAttr(creature_unary_overdate, static_cast<i32>(SUnixTimeStamp() + 3600));
        l.ReqReset(pet->GetID(), 0);
        EXPECT_EQ(LastCreatureMsg(p), 9);
        EXPECT_EQ(items.CountItemInBox(1, 1, 0, 0), 1);
        // With a lock-skill item asked for and none configured nothing happens at all.
        pet->LoadUnaryAttr(creature_unary_overdate, 0);
        l.ReqReset(pet->GetID(), 1);
        EXPECT_EQ(items.CountItemInBox(1, 1, 0, 0), 1);
        // An original pet without skill lock: the stone is spent.
        l.ReqReset(pet->GetID(), 0);
        EXPECT_EQ(items.CountItemInBox(1, 1, 0, 0), 0);
    });
    Leave(p, 88);
}

TEST_F(CreatureListDb, BlockVersionsAndARelog) {
    const char* name = "PetRelog";
    SPlayer* p = EnterAt(84, name, 0);
    ASSERT_NE(p, nullptr);
    std::vector<u8> saved;
    std::string uuid0;
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        u8 buf[SCreatureList::kSaveBuffer];
        // No pets: the header alone, version 2, index -1, state 0.
        ASSERT_EQ(SCreatureTransHelper::SaveAllCreatureData(l, buf, sizeof buf), 26u);
        u32 v;
        std::memcpy(&v, buf, 4);
        EXPECT_EQ(v, 2u);
        EXPECT_EQ(buf[6], 0xFF);
        EXPECT_EQ(buf[7], 0xFF);
        EXPECT_EQ(buf[8], 0);
        SCreature* a = l.Add(1, 0, -1);
        SCreature* b = l.Add(2, 0, -1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        b->LoadUnaryAttr(creature_unary_lv, 4);
        b->LoadUnaryAttr(creature_unary_overdate, 2000000000);
        l.SwitchGuardState(b->GetID(), creature_state_view);
        uuid0 = a->GetUUID().Text();
        const u32 n = SCreatureTransHelper::SaveAllCreatureData(l, buf, sizeof buf);
        ASSERT_EQ(n, 26u + 2 * 175);
        saved.assign(buf, buf + n);
        // Read back into the same player after the list is emptied: the same records again.
        l.Unit();
        ASSERT_EQ(l.Init(p->GetIndex()), 1u);
        ASSERT_EQ(l.LoadFromBuff(saved.data(), n), 1u);
        ASSERT_EQ(l.GetCreatureCnt(), 2);
        EXPECT_EQ(l.GetCurGuardCreture(), l.GetCreatureByIdx(1));
        EXPECT_EQ(l.GetCurState(), creature_state_view);
        EXPECT_EQ(SCreatureTransHelper::SaveAllCreatureData(l, buf, sizeof buf), n);
        EXPECT_EQ(std::vector<u8>(buf, buf + n), saved);

        // A version 1 header with one version 0 record, stored in state 0: it comes out shown (2), with
        // the settings' spirit status.
        std::vector<u8> old(10 + 158, 0);
        old[0] = 1;
        old[4] = 1;       // one pet
        old[6] = 0;       // current index 0
        old[8] = 0;       // state 0
        old[9] = 1;       // extension 1
        std::memcpy(old.data() + 10, saved.data() + 26, 158);
        old[10] = old[11] = 0;  // record version 0
        l.Unit();
        ASSERT_EQ(l.Init(p->GetIndex()), 1u);
        ASSERT_EQ(l.LoadFromBuff(old.data(), static_cast<u32>(old.size())), 1u);
        ASSERT_EQ(l.GetCreatureCnt(), 1);
        EXPECT_STREQ(l.GetCreatureByIdx(0)->GetUUID().Text(), uuid0.c_str());
        EXPECT_EQ(l.GetCurState(), creature_state_view);
        EXPECT_EQ(l.GetSpiritStatus(), kSpiritStatus);
        EXPECT_EQ(l.GetExtendNum(), 1u);
        EXPECT_EQ(l.GetCoolDownEnd(), 0u);

        // The stored current pet has expired: it stays in, another goes out.
        std::vector<u8> expired = saved;
        expired[6] = 1;  // current index 1 (the second pet), state 2
        const u32 past = static_cast<u32>(SUnixTimeStamp() - 10);
        std::memcpy(expired.data() + 26 + 175 + 158, &past, 4);
        l.Unit();
        ASSERT_EQ(l.Init(p->GetIndex()), 1u);
        ASSERT_EQ(l.LoadFromBuff(expired.data(), static_cast<u32>(expired.size())), 1u);
        EXPECT_EQ(l.GetCreatureByIdx(1)->GetUnaryAttr(creature_unary_state), 0);
        EXPECT_EQ(l.GetCurGuardCreture(), l.GetCreatureByIdx(0));

        // Back to the two saved pets for the relog.
        l.Unit();
        ASSERT_EQ(l.Init(p->GetIndex()), 1u);
        ASSERT_EQ(l.LoadFromBuff(saved.data(), static_cast<u32>(saved.size())), 1u);
        l.SetDirtyFlag();
    });
    Leave(p, 84);
    p = EnterAt(85, name, 0, true);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        ASSERT_EQ(l.GetCreatureCnt(), 2);
        EXPECT_STREQ(l.GetCreatureByIdx(0)->GetUUID().Text(), uuid0.c_str());
        EXPECT_EQ(l.GetCreatureByIdx(1)->GetUnaryAttr(creature_unary_lv), 4);
        EXPECT_EQ(l.GetCurState(), creature_state_view);
    });
    Leave(p, 85);
}

TEST_F(CreatureListDb, AMalformedBlockKicksAndIsNeverOverwritten) {
    const char* name = "PetBroken";
    SPlayer* p = EnterAt(86, name, 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ASSERT_NE(p->GetCreatureList().Add(2, 0, -1), nullptr);
        p->GetCreatureList().SetDirtyFlag();
    });
    Leave(p, 86);
    // Cut the stored block inside its record.
    std::string why;
    ASSERT_TRUE(Sql(std::string("UPDATE role_data SET data = LEFT(data, 100) WHERE name = '") + name +
                        "' AND data_key = 'Creature'",
                    &why))
        << why;
    const std::string before = SqlValue(std::string("SELECT HEX(data) FROM role_data WHERE name = '") + name +
                                        "' AND data_key = 'Creature'");
    ASSERT_EQ(before.size(), 200u);
    EnsureRole(name);
    Handoff(87, name, &conns[1], &shared[1]);
    Pass();
    EXPECT_TRUE(PassUntil([&] { return Player(87) == nullptr; }));
    EXPECT_EQ(SqlValue(std::string("SELECT HEX(data) FROM role_data WHERE name = '") + name +
                       "' AND data_key = 'Creature'"),
              before);
}

// A ladder answer is used only with execution code 0, a return code other than -1 and the request's context
// length; any other is dropped with its codes on the debug output.
TEST_F(CreatureListDb, ALadderAnswerThatDoesNotFitIsDroppedWithItsCodesLogged) {
    SPlayer* p = EnterAt(97, "PetLadder", 0);
    ASSERT_NE(p, nullptr);
    Calls(0, "");
    struct Case {
        i32 exe, ret;
        u32 ctxLen;
        const char* line;
    };
    const Case cases[] = {
        {1064, 1, 6, "GM:SendLog(0,ExeCode=1064, RetCode=1\n,5)"},
        {0, -1, 6, "GM:SendLog(0,ExeCode=0, RetCode=-1\n,5)"},
        {0, 2, 5, "GM:SendLog(0,ExeCode=0, RetCode=2\n,5)"},
        {0, 1, 6, nullptr},
    };
    for (const Case& c : cases) {
        center.got.clear();
        OnWorld([&] {
            u8 buf[1024];
            SDataTable t;
            t.Init(buf, sizeof buf);
            const u8 ctx[6] = {SCreatureMgr::kDbId, 3, 97, 0, 0, 0};
            t.SetArg(ctx, c.ctxLen);
            t.SetRetCode(c.ret);
            t.SetExeCode(c.exe);
            t.SetRowColCount(1, 3);
            t.AppendData(0, 0, "PetLadder", 9);
            t.AppendData(0, 1, "7", 1);
            p->GetCreatureList().GetActivity().ProcDBRet(&t);
        });
        Pass();
        if (c.line) {
            EXPECT_TRUE(Sent(c.line)) << c.line;
            EXPECT_EQ(p->GetCreatureList().GetActivity().GetSelfRank(), 0u) << c.line;
        } else {
            EXPECT_FALSE(SentPrefix("GM:SendLog(0,ExeCode="));
            EXPECT_EQ(p->GetCreatureList().GetActivity().GetSelfRank(), 7u);
        }
    }
    EXPECT_EQ(Calls(0, "CFRank"), std::vector<std::string>{"CFRank(7)"});
}

}  // namespace
