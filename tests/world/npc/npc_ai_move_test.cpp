// The AI moving its actor and choosing targets: the move state, following, running away, patrol order,
// turning and geometry, the owner-first threat queries, threat passed on to friends, the search for helpers, the
// attackable search and formation places.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../combat/skill_fixture.h"
#include "nav/map_geometry.h"
#include "nav/nav_geometry_set.h"
#include "ai_log_script.h"
#include "core/runner_mgr.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pos_cfgs.h"
#include "npc_fixture.h"
#include "tests/nav/nav_fake.h"
#include "tools/sctgen/sct_writer.h"
#include "world/map/map_template.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_ai.h"
#include "tests/world/npc/motion_fixture.h"

namespace orvtest {
namespace {

struct AiMapTemplates : SMapTemplateSetCreator {
    explicit AiMapTemplates(const std::string& path) { m_path = path; }
};

class NpcAiMove : public NpcWorld {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    // 1 a wolf with an AI, 2 an avatar, 3 a creature with an AI.
    std::vector<NpcRow> Templates() const override {
        return {{{"npcta_name", "Wolf"}, {"npcta_type", "1"}, {"npcta_aitype", "2"}},
                {{"npcta_name", "Avatar"}, {"npcta_type", "0"}},
                {{"npcta_name", "Hound"}, {"npcta_type", "3"}, {"npcta_aitype", "2"}}};
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        files.files["./settings/npc/motion/wolf.sct"] = sctgen::FromText("group normal\npair a3 frames 10\n");
        m->RegCfg("MotionCfg", &motions, 1);
        std::string figs = "npc_figure_id\tnpc_figure_res\tnpc_figure_run_distance\tnpc_figure_r\r\n"
                           "d\ts\td\td\r\n1\twolf\t20\t30\r\n";
        ASSERT_TRUE(WriteFile(dir.file("npcfigures.txt"), figs));
        figures = std::make_unique<SNpcFigureSetCreator>(dir.file("npcfigures.txt").c_str());
        m->RegCfg("NpcFigure", figures.get(), 1);
        // Map 1 an open field, map 2 one that limits monsters to players.
        const auto& decl = SMapTemplateSet::m_Creator.GetDecleration();
        ASSERT_TRUE(WriteFile(dir.file("maptemplate.txt"),
                              TabText(decl, {{{decl.cols[SMTC_ID].name, "1"}},
                                             {{decl.cols[SMTC_ID].name, "2"},
                                              {decl.cols[SMTC_EF_NPCFINDLIMIT].name, "1"}}})));
        maps = std::make_unique<AiMapTemplates>(dir.file("maptemplate.txt"));
        m->RegCfg("MapTemplate", maps.get(), 1);
    }
    void SetUp() override {
        NpcWorld::SetUp();
        map = MakeMap(1);
        ASSERT_TRUE(map);
        wolf = Place(1, 1000, 1000);
        ASSERT_TRUE(wolf);
        ai = wolf->GetAICtrl();
    }
    SNpc* Place(u32 t, i32 x, i32 y, SMap* on = nullptr) {
        SNpc* n = Make(t, 1);
        if (!n) return nullptr;
        n->ChgRes(1);
        return (on ? on : map)->AddNpc(n, SLogicVector(x, y, 0)) ? n : nullptr;
    }
    // One second of the actor's AI.
    void Second(SNpc* n) {
        for (int i = 0; i < 20; ++i) n->GetAICtrl()->Active20FPS();
    }

    std::string names = AniNames();
    MotionFiles files;
    SNpcMotionSet::Source src{"npc_figure_id\tnpc_figure_res\r\nflag\tflag\r\n1\twolf\r\n", names.c_str(),
                              "action_group_name\r\nflag\r\nnormal\r\n", MotionFiles::Read, &files};
    MotionSource motions{&src};
    std::unique_ptr<SNpcFigureSetCreator> figures;
    std::unique_ptr<AiMapTemplates> maps;
    SMap* map = nullptr;
    SNpc* wolf = nullptr;
    SNpcAI* ai = nullptr;
};

TEST_F(NpcAiMove, AMoveNearTheCurrentDestinationKeepsIt) {
    ASSERT_EQ(ai->ActionRunTo(3000, 1000, 0, npc_run_run), 1u);
    ASSERT_EQ(wolf->GetDoing(), static_cast<u32>(npcdo_run));
    EXPECT_EQ(ai->GetCurAction(), 1u);
    EXPECT_EQ(ai->GetMoveMode(), 1);
    ai->MoveTo(SLogicVector(3000, 1100, 0), 0, 1, npc_run_run, 0, 0);
    EXPECT_EQ(ai->GetMoveDest(), SLogicVectorBase(3000, 1000, 0));
    ai->MoveTo(SLogicVector(3000, 1200, 0), 0, 1, npc_run_run, 0, 0);
    EXPECT_EQ(ai->GetMoveDest(), SLogicVectorBase(3000, 1200, 0));
    // A teleport needs flag 0x2; a path without navigation waits a step and starts nothing.
    ai->StopCurMove();
    ai->MoveTo(SLogicVector(1500, 1000, 0), 0, 4, 0, 0, 0);
    EXPECT_EQ(ai->GetMoveMode(), 0);
    ai->SetFlag(SNAF_TELEPORT, 1);
    ai->MoveTo(SLogicVector(1500, 1000, 0), 0, 4, 0, 0, 0);
    EXPECT_EQ(wolf->GetX(), 1500);
    EXPECT_EQ(ai->GetMoveMode(), 0);
    ai->SetActionSkip(0);
    ai->MoveTo(SLogicVector(4000, 4000, 0), 0, 2, 0, 0, 0);
    EXPECT_EQ(ai->GetMoveMode(), 0);
    EXPECT_EQ(ai->GetActionSkip(), 1);
    // The square test behind arrival and path ends.
    struct Case {
        SLogicVectorBase b;
        i32 r;
        u32 closed;
    };
    for (const Case& c : std::vector<Case>{{{99, -99, 0}, 100, 1}, {{150, 0, 0}, 100, 0}, {{31, 31, 5}, -1, 1},
                                           {{32, 0, 0}, -1, 0}})
        EXPECT_EQ(SNpcAI::IsPointClosed({0, 0, 0}, c.b, c.r), c.closed) << c.b.x;
}

TEST_F(NpcAiMove, FollowingEndsBeyondItsLimit) {
    SNpc* near = Place(1, 1500, 1000);
    SNpc* far = Place(1, 7200, 1000);
    ai->ActionFollow(near);
    Second(wolf);
    EXPECT_EQ(ai->GetCurAction(), 2u);
    EXPECT_EQ(ai->GetCurActionTarget(), near);
    ai->ActionFollow(far);
    Second(wolf);
    EXPECT_EQ(ai->GetCurAction(), 0u);
    EXPECT_EQ(ai->GetCurActionTarget(), nullptr);
    // A reach limit ends it sooner.
    ai->ActionFollow(near);
    ai->SetActionReachDistLmt(300);
    Second(wolf);
    EXPECT_EQ(ai->GetCurAction(), 0u);
}

// The same world over a recording navigation whose quick paths are (0, 0, 0), (1, 0, 0), (2, 0, 0).
class NpcAiPath : public NpcAiMove {
protected:
    void SetUp() override {
        NpcAiMove::SetUp();
        ASSERT_TRUE(field.Attach(&nav));
        map->SetGeometry(&field.geo);
    }
    void TearDown() override {
        map->SetGeometry(nullptr);
        NpcAiMove::TearDown();
        field.Release();
    }

    navfake::SRecordingNav nav;
    navfake::FieldGeometry field;
};

TEST_F(NpcAiPath, APathEndingShortWaitsAndABlockedPathRunTurnsFurther) {
    ai->MoveTo(SLogicVector(152, 0, 0), 0, 2, npc_run_run, 0, 0);  // the path ends 150 short
    EXPECT_EQ(ai->GetMoveMode(), 0);
    EXPECT_EQ(ai->GetActionSkip(), 1);
    ai->SetActionSkip(0);
    ai->MoveTo(SLogicVector(90, 0, 0), 0, 2, npc_run_run, 0, 0);
    EXPECT_EQ(ai->GetMoveMode(), 2);
    EXPECT_EQ(ai->GetMoveDest(), SLogicVectorBase(2, 0, 0));
    for (i32 k = 1; k <= 3; ++k) {
        ai->OnRunBarried();
        EXPECT_EQ(ai->GetDetourAngle(), 5461 * k) << k;
    }
    ai->ActiveMove();  // the path step runs on toward its point
    EXPECT_EQ(ai->GetDetourAngle(), 0);
    EXPECT_EQ(ai->GetMoveMode(), 2);
}

TEST_F(NpcAiMove, RunningAwayOnlyFromATargetInRange) {
    SNpc* other = Place(1, 1300, 1000);
    EXPECT_EQ(ai->RunAway(other, 200), 0u);
    EXPECT_EQ(ai->RunAway(nullptr, 500), 0u);
    EXPECT_EQ(ai->RunAway(other, 0), 0u);
    EXPECT_EQ(ai->RunAway(other, 500), 1u);
    EXPECT_EQ(wolf->GetDoing(), static_cast<u32>(npcdo_run));
}

TEST_F(NpcAiMove, RunningBehindAndFocusingATarget) {
    struct Case {
        i32 d;
        u32 side;
        i32 heading;
    };
    // min 200, max 800: a quarter turn off within 200, none from 800, half of it at 500 (modulo 65535).
    for (const Case& c : std::vector<Case>{{900, 1, 0}, {100, 1, 16384}, {100, 0, 49151}, {500, 1, 8192}}) {
        SNpc* t = Place(1, 1000 + c.d, 1000);
        EXPECT_EQ(ai->RunBehindHeading(t, c.side, 200, 800), c.heading) << c.d;
        SNpcStore::Destroy(t->GetIndex());
    }
    SNpc* target = Place(1, 1500, 1000);
    ai->ActionFocusTarget(target, 300, 0, 0, 0);  // out of its radius at the first step
    EXPECT_EQ(ai->GetCurAction(), 0u);
    ai->ActionFocusTarget(target, 1000, 2500, 1, 0);
    EXPECT_EQ(ai->GetCurAction(), 5u);
    EXPECT_EQ(ai->GetCurActionTarget(), target);
    ai->SetActionLmtTime(0);  // timed out at once
    Second(wolf);
    EXPECT_EQ(ai->GetCurAction(), 0u);
    // No idle flourish without its special actions; no revive table, no revive point.
    EXPECT_EQ(ai->DoFightFunny(0, 0, target), 0u);
    EXPECT_EQ(ai->GetLocalRevivePos(1), SLogicVectorBase(-1, -1, -1));
}

TEST_F(NpcAiMove, PatrolOrderByPathMode) {
    struct Case {
        i32 mode;
        std::vector<i32> visits;
    };
    for (const Case& c : std::vector<Case>{{1, {0, 1, 2, 3, 2, 1, 0, 1, 2}}, {0, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
                                           {3, {0, 0, 0, 0, 0, 0, 0, 0, 0}}}) {
        std::vector<i32> seen{0};
        i32 back = 0, at = 0;
        while (seen.size() < c.visits.size()) seen.push_back(at = SNpcAI::NextPatrolIndex(c.mode, 4, at, back));
        EXPECT_EQ(seen, c.visits) << c.mode;
    }
}

TEST_F(NpcAiMove, TurnsAndGeometryInDegrees) {
    struct Turn {
        i32 degrees;
        u32 heading;
    };
    for (const Turn& t : std::vector<Turn>{{90, 16384}, {-90, 49151}, {360, 1}, {0, 0}}) {
        wolf->TurnAtOnce(0);
        ai->NpcTurnAngle(t.degrees);
        EXPECT_EQ(wolf->GetLogicDir(), t.heading) << t.degrees;
    }
    wolf->TurnAtOnce(0);
    SNpc* ahead = Place(1, 1300, 1400);  // 500 away, 53 degrees up from the facing
    EXPECT_EQ(ai->GetDistToNpc(ahead), 500);
    EXPECT_EQ(ai->GetDistToNpc(wolf), 0);
    EXPECT_EQ(ai->GetAngleToNpc(ahead), 53);
    EXPECT_EQ(ai->GetRelAngleTo(SLogicVectorBase(1300, 600, 0)), -53);
    EXPECT_NEAR(ai->GetRelDxToNpc(ahead), 300, 1);
    EXPECT_NEAR(ai->GetRelDyToNpc(ahead), 400, 1);
    EXPECT_EQ(ai->GetRelDxToNpc(nullptr), 0x7FFFFFFF);
}

TEST_F(NpcAiMove, OwnerThreatComesFirstAndOwnerRingsEnd) {
    SNpc* owner = Place(1, 1100, 1000);
    SNpc* hound = Place(3, 1200, 1000);
    SNpc* foe = Place(1, 1300, 1000);
    hound->SetOwner(owner);
    hound->SetSummonFlags(0x1);
    SNpcAI* h = hound->GetAICtrl();
    h->ContriThreat(foe, 50);
    EXPECT_EQ(h->GetMostThreat(), foe);  // the owner's table is empty
    EXPECT_EQ(h->GetNpcThreat(foe), -1);  // but the value is read from the owner's alone
    owner->GetAICtrl()->ContriThreat(wolf, 10);
    EXPECT_EQ(h->GetMostThreat(), wolf);
    EXPECT_EQ(h->GetNpcThreat(wolf), 10);
    hound->SetSummonFlags(0);
    EXPECT_EQ(h->GetMostThreat(), foe);
    EXPECT_EQ(h->GetNpcThreat(foe), 50);
    // Two creatures owning each other answer.
    SNpc* other = Place(3, 1400, 1000);
    hound->SetSummonFlags(0x1), other->SetSummonFlags(0x1);
    hound->RmvOwner();  // one owner at a time
    hound->SetOwner(other), other->SetOwner(hound);
    EXPECT_EQ(h->GetMostThreat(), foe);
    EXPECT_EQ(h->GetNpcThreat(foe), -1);
    EXPECT_EQ(other->GetAICtrl()->GetThreatNpcRand(), foe);
    // Threat from itself, of 0, or without an AI is not taken.
    h->ClearAllThreat();
    h->ContriThreat(hound, 5);
    h->ContriThreat(foe, 0);
    EXPECT_EQ(h->GetThreat()->GetCount(), 0u);
}

TEST_F(NpcAiMove, ThreatIsPassedOnAndHelpIsAskedOnlyOfFriendsInRange) {
    // One camp makes friends; another camp is no friend, however near.
    wolf->SetUnaryAttr(SNUA_CAMP, 1);
    SNpc* near = Place(1, 1300, 1000);
    SNpc* idle = Place(1, 1000, 1400);
    SNpc* far = Place(1, 2500, 1000);
    SNpc* rival = Place(1, 1200, 1000);
    SNpc* foe = Place(1, 1000, 600);
    SNpc* avatar = Place(2, 1000, 700);  // no AI type
    for (SNpc* n : {near, idle, far}) n->SetUnaryAttr(SNUA_CAMP, 1);
    rival->SetUnaryAttr(SNUA_CAMP, 2);
    foe->SetUnaryAttr(SNUA_CAMP, 3);
    ai->ContriThreat(foe, 40);
    ai->BrdcstNpcThreat(foe, -1, 1000);  // -1: what the wolf holds against the foe
    ai->BrdcstNpcThreat(foe, 7, 1000);
    struct Held {
        SNpc* who;
        i32 threat;
    };
    for (const Held& h : std::vector<Held>{{near, 47}, {idle, 47}, {far, -1}, {rival, -1}, {wolf, 40}})
        EXPECT_EQ(h.who->GetAICtrl()->GetNpcThreat(foe), h.threat) << h.who->GetX() << "," << h.who->GetY();
    // Threat about an actor without an AI reaches nobody.
    ai->BrdcstNpcThreat(avatar, 30, 1000);
    EXPECT_EQ(near->GetAICtrl()->GetNpcThreat(avatar), -1);
    EXPECT_EQ(near->GetAICtrl()->GetThreat()->GetCount(), 1u);

    // A helper is a friend in range and out of fight whose own worst threat is below the given one
    // (-1: the wolf's own worst, 40), or that has none.
    idle->GetAICtrl()->ClearAllThreat();
    EXPECT_EQ(ai->FindHelper(0, 100), nullptr);
    EXPECT_EQ(ai->FindHelper(1000, -1), idle);
    idle->SetFightState(1, 1);
    EXPECT_EQ(ai->FindHelper(1000, -1), nullptr);  // the near one holds 47
    EXPECT_EQ(ai->FindHelper(1000, 48), near);
    EXPECT_EQ(ai->FindHelper(3000, -1), far);
    far->GetAICtrl()->SetAIType(0);
    EXPECT_EQ(ai->FindHelper(3000, -1), nullptr);
}

TEST_F(NpcAiMove, AttackableSearchHonoursOrderDistanceAndTheMapLimit) {
    // Owners stand on their creatures' map, out of the searches' reach.
    SNpc* avatar = Place(2, 7000, 7000);
    // PK mode 5 is hostile to everyone: the wolf's and the avatar's (which its creatures stand for).
    wolf->SetUnaryAttr(SNUA_PKMODE, 5);
    avatar->SetUnaryAttr(SNUA_PKMODE, 5);
    SNpc* east = Place(3, 1300, 1000);
    SNpc* west = Place(3, 700, 1000);
    SNpc* close = Place(3, 1000, 1100);
    for (SNpc* c : {east, west, close}) c->SetOwner(avatar);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 0), east);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), close);
    map->RemoveNpc(close);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), east);  // equal distance: the first met
    EXPECT_EQ(ai->FindAtkable(200, 0, 1), nullptr);
    // On a map that limits the search a monster finds player avatars only; a player's creature finds all.
    SMap* limited = MakeMap(2);
    SNpc* monster = Place(1, 1000, 1000, limited);
    SNpc* pet = Place(3, 1200, 1000, limited);
    SNpc* keeper = Place(2, 7000, 7000, limited);
    keeper->SetUnaryAttr(SNUA_PKMODE, 5);
    EXPECT_EQ(pet->SetOwner(keeper), 1u);
    EXPECT_EQ(monster->GetAICtrl()->FindAtkable(1000, 0, 1), nullptr);
    EXPECT_EQ(pet->GetAICtrl()->FindAtkable(1000, 0, 1), monster);
}

TEST_F(NpcAiMove, MonsterSearchFollowsTheZoneOrderThroughRetypesAndMoves) {
    SNpc* avatar = Place(2, 7000, 7000);
    wolf->SetUnaryAttr(SNUA_PKMODE, 5);
    avatar->SetUnaryAttr(SNUA_PKMODE, 5);
    // Monsters (never the wolf's targets) between creatures at equal distance, in one zone.
    SNpc* a = Place(3, 1300, 1000);
    Place(1, 1200, 1000);
    SNpc* b = Place(3, 700, 1000);
    SNpc* turned = Place(1, 1000, 1300);
    Place(1, 900, 1000);
    SNpc* c = Place(3, 1000, 700);
    // Out of reach; it keeps the zone's count of avatars and creatures above 0 whatever the retypes do to it.
    SNpc* away = Place(3, 3500, 3500);
    for (SNpc* n : {a, b, c, away}) n->SetOwner(avatar);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), a);
    // A monster turned creature while standing in the zone is met in its place in the zone's list.
    turned->SetType(npc_type_creature);
    turned->SetOwner(avatar);
    map->RemoveNpc(a);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), b);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 0), b);
    map->RemoveNpc(b);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), turned);
    // One turned back is passed over; one that walks to another zone and back comes last.
    turned->SetType(npc_type_normal);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), c);
    turned->SetType(npc_type_creature);
    EXPECT_EQ(map->MoveNpc(turned, SLogicVector(5000, 1300, 0)), 1u);
    EXPECT_EQ(map->MoveNpc(turned, SLogicVector(1000, 1300, 0)), 1u);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), c);
    map->RemoveNpc(c);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), turned);
    // The nearest one wins even when it is met last.
    SNpc* closest = Place(3, 1050, 1000);
    closest->SetOwner(avatar);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), closest);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 0), turned);
}

// A zone's count of avatars and creatures follows retypes: a monster turned creature is found with no other
// creature in its zone, and its removal leaves the count right for the next one.
TEST_F(NpcAiMove, AZonesCountOfAvatarsAndCreaturesFollowsRetypes) {
    SNpc* avatar = Place(2, 7000, 7000);
    wolf->SetUnaryAttr(SNUA_PKMODE, 5);
    avatar->SetUnaryAttr(SNUA_PKMODE, 5);
    SNpc* turned = Place(1, 1200, 1000);
    turned->SetType(npc_type_creature);
    turned->SetOwner(avatar);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), turned);
    map->RemoveNpc(turned);
    SNpc* next = Place(3, 1100, 1000);
    next->SetOwner(avatar);
    EXPECT_EQ(ai->FindAtkable(1000, 0, 1), next);
}

TEST_F(NpcAiMove, FormationPlacesRowsAroundTheLeader) {
    struct Slot {
        i32 counter, dir, dist;
    };
    // perRow 3, lateral spacing 100, first row 200 ahead, rows 150 apart.
    for (const Slot& s : std::vector<Slot>{{0, -154, 223}, {1, 180, 200}, {2, 154, 223}, {3, -165, 364}}) {
        i32 dir = 0, dist = 0;
        SNpcAI::FormationSlot(s.counter, 3, 200, 100, 150, dir, dist);
        EXPECT_EQ(dir, s.dir) << s.counter;
        EXPECT_EQ(dist, s.dist) << s.counter;
    }
}

struct AiPathSets : SMapPathSetCreator {
    explicit AiPathSets(const std::string& path) { m_path = path; }
};

// The same world with path sets, map 1's revive rows as their points, and the AI's events logged. Path 1 on
// map 1 goes back and forth over four points (revive rows 1..4, value = row), its common flags turn the actor
// and its common time is 1000 ms: point 0 turns but skips (0x1 | 0x4), point 1 takes the common flags (0x2),
// point 2 does nothing, point 3 plays special action 7 (0x8). Path 2 lies on map 2, path 3 has one point.
class NpcAiPatrol : public NpcAiMove {
protected:
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        NpcAiMove::RegExtraCfgs(m);
        using Row = std::map<std::string, std::string>;
        auto path = [](i32 id, i32 map, i32 points, const std::vector<std::pair<i32, i32>>& ops) {
            Row r{{"path_id", std::to_string(id)},        {"path_map_id", std::to_string(map)},
                  {"path_end_type", "1"},                 {"path_pointop_type", "4"},
                  {"path_pointop_param1", "1000"},        {"path_point_num", std::to_string(points)}};
            for (size_t i = 0; i < ops.size(); ++i) {
                const std::string k = std::to_string(i);
                r["path_pointid_" + k] = std::to_string(i + 1);
                r["path_pointop_" + k] = std::to_string(ops[i].first);
                r["path_point" + k + "_param0"] = std::to_string(ops[i].second);
            }
            return r;
        };
        const std::vector<std::pair<i32, i32>> ops = {{0x5, 0}, {0x2, 0}, {0, 0}, {0x8, 7}};
        ASSERT_TRUE(WriteFile(dir.file("pathset.txt"),
                              TabText(SMapPathSet::m_Creator.GetDecleration(),
                                      {path(1, 1, 4, ops), path(2, 2, 4, ops), path(3, 1, 1, ops)})));
        paths = std::make_unique<AiPathSets>(dir.file("pathset.txt"));
        m->RegCfg("PathSet", paths.get(), 1);
        ASSERT_TRUE(WriteFile(dir.file("revive1.txt"),
                              "revive_pos_info_x\trevive_pos_info_y\trevive_pos_info_z\trevive_pos_info_yaw\r\n"
                              "0\t0\t0\t0\r\n1000\t1000\t0\t49152\r\n2000\t1000\t0\t16384\r\n"
                              "2000\t2000\t0\t32768\r\n1000\t2000\t0\t0\r\n"));
        revive = std::make_unique<SMapReviveCfgCreator>(dir.file("revive1.txt").c_str());
        m->RegCfg("MReve_1", revive.get(), 1);
        SSetCfgSubMgrFactory(SMakeWorldMapCfgSubMgr);
    }
    void SetUp() override {
        NpcAiMove::SetUp();
        env = MakeAiLogEnv(core);
        ASSERT_NE(env, nullptr);
    }
    void TearDown() override {
        core.SetScriptEnv(nullptr);
        NpcAiMove::TearDown();
        SSetCfgSubMgrFactory(nullptr);
    }
    std::vector<std::string> Log() { return TakeLines(env, "AiLog"); }
    std::string Reached(u32 value, i32 index) const {
        return "OnReachPathPt 2 #" + std::to_string(wolf->GetID()) + " 1 " + std::to_string(value) + " " +
               std::to_string(index);
    }
    // The wolf put on a point, then one AI step.
    void StepAt(i32 x, i32 y) {
        map->MoveNpc(wolf, SLogicVector(x, y, 0));
        Second(wolf);
    }

    ScriptOnlyCore core;
    SCurRunnerCoreScope scope{&core, 1};
    IScriptEnv* env = nullptr;
    std::unique_ptr<AiPathSets> paths;
    std::unique_ptr<SMapReviveCfgCreator> revive;
};

TEST_F(NpcAiPatrol, APatrolWorksEachPointsFlagsRaisesItsEventAndGoesBackAndForth) {
    // A path of another map, or of one point, does not start.
    for (u32 id : {2u, 3u, 9u}) {
        ai->ActionPatrol(id, 1, 0, 1, 0);
        EXPECT_NE(ai->GetCurAction(), 8u) << id;
    }
    EXPECT_TRUE(Log().empty());
    // From the nearest point, standing on it: reached at once, its turn skipped, off to point 1.
    wolf->TurnAtOnce(0);
    ai->ActionPatrol(1, 1, 0, 1, 0);
    EXPECT_EQ(ai->GetCurAction(), 8u);
    EXPECT_EQ(Log(), std::vector<std::string>{Reached(1, 0)});
    EXPECT_EQ(ai->GetMoveDest(), SLogicVectorBase(2000, 1000, 0));
    EXPECT_EQ(wolf->GetDoing(), static_cast<u32>(npcdo_run));

    // Without moving (speed mode 3) from point 0, the wolf put on each point in turn.
    map->MoveNpc(wolf, SLogicVector(1000, 1000, 0));
    wolf->TurnAtOnce(0);
    ai->ActionPatrol(1, 0, 0, 3, 0);
    EXPECT_EQ(ai->GetCurAction(), 8u);
    EXPECT_EQ(Log(), std::vector<std::string>{Reached(1, 0)});
    EXPECT_EQ(wolf->GetLogicDir(), 0u) << "0x1 skips the point's turn";
    StepAt(1500, 1000);
    EXPECT_TRUE(Log().empty()) << "not there yet";
    StepAt(2010, 990);  // within 50
    EXPECT_EQ(Log(), std::vector<std::string>{Reached(2, 1)});
    EXPECT_EQ(wolf->GetLogicDir(), 16384u) << "the common flags turn it to the point's direction";
    StepAt(2000, 2000);
    EXPECT_EQ(Log(), std::vector<std::string>{Reached(3, 2)});
    EXPECT_EQ(wolf->GetLogicDir(), 16384u) << "no flags, no turn";
    EXPECT_EQ(ai->GetCurAction(), 8u);
    // The special action's point ends the patrol; resuming heads back to point 2.
    StepAt(1000, 2000);
    EXPECT_EQ(Log(), std::vector<std::string>{Reached(4, 3)});
    EXPECT_NE(ai->GetCurAction(), 8u);
    ai->PatrolResume();
    EXPECT_EQ(ai->GetCurAction(), 8u);
    EXPECT_EQ(ai->GetMoveDest(), SLogicVectorBase(2000, 2000, 0));
}

}  // namespace
}  // namespace orvtest
