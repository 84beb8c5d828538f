// Actors standing on the first sample map as make run builds it: the quick path query goes round the wall and
// the AI's path move takes it; actors' barriers stand in the map's obstacles and stop the movers that collide
// with their class.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "nav/map_geometry.h"
#include "nav/nav_geometry_set.h"
#include "nav/navigation.h"
#include "nav/path_finder.h"
#include "npc_fixture.h"
#include "world/map/map_pool.h"
#include "world/map/map_template.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_figure_cfg.h"
#include "world/npc/npc_ai.h"

namespace orvtest {
namespace {

struct PathMapTemplates : SMapTemplateSetCreator {
    explicit PathMapTemplates(const std::string& path) { m_path = path; }
};

std::string g_mapDir;
SNavGeometrySet* g_set = nullptr;

class LivePath : public NpcWorld {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1);
        // Node blocks for the actors' barriers in the obstacle tables.
        ASSERT_EQ(SNavInit(64), 1);
    }
    static void TearDownTestSuite() { SNavUnInit(); }
    std::vector<NpcRow> Templates() const override {
        return {{{"npcta_name", "Boar"}, {"npcta_type", "1"}, {"npcta_aitype", "2"}}};
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        maps = std::make_unique<PathMapTemplates>(ORV_SOURCE_DIR "/sample/settings/map/maptemplate.txt");
        m->RegCfg("MapTemplate", maps.get(), 1);
        figures = std::make_unique<SNpcFigureSetCreator>(ORV_SOURCE_DIR "/sample/settings/npc/npcfigures.txt");
        m->RegCfg("NpcFigure", figures.get(), 1);
    }
    void SetUp() override {
        NpcWorld::SetUp();
        ASSERT_EQ(std::system(("'" ORV_SOURCE_DIR "/sample/make-maps' '" NAVBUILD "' '" + built.path() + "'").c_str()), 0);
        g_mapDir = built.file("map/");
        g_set = &set;
        static const SNavWorldHooks hooks = {
            [](i32& rows) {
                rows = 1;
                return 1;
            },
            [](i32, SNavMapTemplateRow& out) {
                out.resName = "sample01";
                out.width = 24576;
                out.height = 8192;
                return 1;
            },
            []() { return g_set; }, nullptr,
            [](const char*, u32 load, const char*) -> INavigation* {
                return SCreateNavigation((g_mapDir + "sample01.SNav").c_str(), load,
                                         (g_mapDir + "sample01.SPath").c_str());
            }};
        SSetNavWorldHooks(&hooks);
        ASSERT_EQ(set.Init(), 1u);
        ASSERT_EQ(geo.Init(1), 1);
        map = SMapPool::GetMap(SMapPool::CreateMap(1, 0, 24576, 8192, 0));
        ASSERT_TRUE(map);
        boar = Make(1, 1);
        ASSERT_TRUE(boar);
        boar->ChgRes(2);  // the sample's boar figure
        // West of the wall.
        ASSERT_TRUE(map->AddNpc(boar, SLogicVector(11000, 4096, 32)));
        map->SetGeometry(&geo);
    }
    void TearDown() override {
        if (map) map->SetGeometry(nullptr);
        NpcWorld::TearDown();
        set.Unit();
        SSetNavWorldHooks(nullptr);
    }

    TempDir built;
    std::unique_ptr<PathMapTemplates> maps;
    std::unique_ptr<SNpcFigureSetCreator> figures;
    SNavGeometrySet set;
    SMapGeometry geo;
    SMap* map = nullptr;
    SNpc* boar = nullptr;
};

TEST_F(LivePath, AQuickPathGoesRoundTheWallAndTheAiMoveTakesIt) {
    // The sample map checks static and dynamic obstacles; the same flags choose its path table.
    EXPECT_EQ(boar->GetCollideChkFlag(), 3u);
    EXPECT_EQ(boar->GetMoveCollideFilter(), 4u);  // a colliding mover whose own barrier is not in the scene
    const SLogicVector to(13600, 4096, 32);
    SPathFinder path;
    path.Init(boar->GetIndex());
    ASSERT_EQ(path.Build(boar->GetPos(), to, 1), 1);
    ASSERT_GE(path.GetCount(), 3);
    EXPECT_EQ(*path.GetFinalPos(), to);
    bool round = false;
    for (i32 i = 1; i + 1 < path.GetCount(); ++i) round |= path.GetWayPoint(i)->y <= 1024 || path.GetWayPoint(i)->y >= 7168;
    EXPECT_TRUE(round);

    SNpcAI* ai = boar->GetAICtrl();
    ai->MoveTo(to, 0, 2, npc_run_run, 0, 0);
    EXPECT_EQ(ai->GetMoveMode(), 2);
    EXPECT_EQ(ai->GetActionSkip(), 0);

    // Off the map the actor has no path, and the check flag turns to every brick.
    map->RemoveNpc(boar);
    EXPECT_EQ(boar->GetCollideChkFlag(), 0xFFFFFFFFu);
    EXPECT_EQ(boar->GetMoveCollideFilter(), 0u);
    EXPECT_EQ(path.Build(SLogicVector(11000, 4096, 32), to, 1), 0);
}

// Actors of every barrier kind, on the map's geometry from the start as on a live map.
class LiveBarrier : public LivePath {
protected:
    std::vector<NpcRow> Templates() const override {
        return {{{"npcta_name", "Boar"}, {"npcta_type", "1"}, {"npcta_aitype", "2"}},
                {{"npcta_name", "Ogre"}, {"npcta_type", "1"}, {"npcta_barrier", "1"}},
                {{"npcta_name", "Crate"}, {"npcta_type", "4"}, {"npcta_barrier", "1"}},
                {{"npcta_name", "Elder"}, {"npcta_type", "2"}, {"npcta_barrier", "2"}},
                {{"npcta_name", "Hero"}, {"npcta_type", "0"}}};
    }
    SNpc* Place(u32 t, const SLogicVector& at) {
        SNpc* n = Make(t, 1);
        if (!n) return nullptr;
        n->ChgRes(2);
        return map->AddNpc(n, at) ? n : nullptr;
    }
};

TEST_F(LiveBarrier, EachKindGetsItsClassAndOnlyCausedBarriersStandInTheScene) {
    struct Case {
        u32 tpl;
        u32 cls, cls2, shape, attached, filter;
        i32 group;
    };
    const Case cases[] = {
        {1, 0, 0, SSHAPE_CAPSULE, 0, 4, -1},     // barrier type 0 causes none
        {2, 1, 1, SSHAPE_CAPSULE, 1, 6, 0},      // a monster's body
        {3, 4, 4, SSHAPE_CAPSULE, 1, 7, 2},      // a scene object
        {4, 0, 0, SSHAPE_DCOLLISION, 1, 4, -1},  // a dialogue actor's animation model, class 0 stops nobody
        {5, 2, 2, SSHAPE_CAPSULE, 1, 5, 1},      // a player avatar
    };
    const i32 before = g_GeoRegistry.load();
    i32 x = 8000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tpl);
        SNpc* n = Place(c.tpl, SLogicVector(x += 300, 4096, 32));
        ASSERT_TRUE(n);
        const SLogicBarrier& b = *n->GetBarrier();
        EXPECT_EQ(b.cls, c.cls);
        EXPECT_EQ(b.cls2, c.cls2);
        EXPECT_EQ(b.group, c.group);
        EXPECT_EQ(b.type, c.shape);
        EXPECT_EQ(b.attached, c.attached);
        EXPECT_EQ(b.owner, n->GetIndex());
        EXPECT_EQ(n->GetMoveCollideFilter(), c.filter);
        if (c.shape == SSHAPE_CAPSULE) {
            EXPECT_EQ(b.b, n->GetR());
        }
    }
    EXPECT_EQ(g_GeoRegistry.load(), before + 4);
    // Map flag 0x2000 turns barriers off: nothing more is attached and moves do not collide.
    map->SetFlags(map->GetFlags() | 0x2000);
    SNpc* late = Place(2, SLogicVector(x + 300, 4096, 32));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->IsBarrierAttached(), 0u);
    EXPECT_EQ(late->GetMoveCollideFilter(), 0u);
    EXPECT_EQ(g_GeoRegistry.load(), before + 4);
}

TEST_F(LiveBarrier, AMonsterBodyStopsTheAvatarButNotAnotherMonsterAndFollowsItsOwner) {
    SNpc* ogre = Place(2, SLogicVector(10000, 4096, 32));
    SNpc* hero = Place(5, SLogicVector(9000, 4096, 32));
    SNpc* wolf = Place(1, SLogicVector(9000, 4400, 32));
    ASSERT_TRUE(ogre && hero && wolf);
    ASSERT_EQ(ogre->IsBarrierAttached(), 1u);
    // A straight move of 2000 east through space from x 9000, as a knock or a flight takes it.
    auto reach = [&](SNpc* n) {
        n->MoveTo(SLogicVector(9000, n->GetY(), 40), 1, 0);
        SLogicVector out;
        n->MoveChkCollide(SLogicVector(1, 0, 0), 2000, 3, 2, out);
        return out.x;
    };
    const i32 heroReach = reach(hero);
    EXPECT_LT(heroReach, 10000) << "the avatar stops at the monster";
    wolf->MoveTo(SLogicVector(9000, 4096, 32), 1, 0);
    EXPECT_GE(reach(wolf), 10900) << "monsters pass through each other";

    // The barrier moves with its owner, and switched off it stops nobody.
    ogre->MoveTo(SLogicVector(10000, 4400, 32), 1, 0);
    hero->MoveTo(SLogicVector(9000, 4400, 32), 1, 0);
    EXPECT_LT(reach(hero), 10000);
    ogre->SetCauseBarrier(0);
    EXPECT_EQ(ogre->IsBarrierAttached(), 0u);
    EXPECT_GE(reach(hero), 10900);
    ogre->SetCauseBarrier(1);
    EXPECT_EQ(ogre->IsBarrierAttached(), 1u);
    EXPECT_LT(reach(hero), 10000);
    // Leaving the map takes the barrier out of the scene.
    ASSERT_TRUE(map->RemoveNpc(ogre));
    EXPECT_EQ(ogre->IsBarrierAttached(), 0u);
    EXPECT_GE(reach(hero), 10900);
}

TEST_F(LiveBarrier, ATransferLandsOnTheGroundAndAPointOffTheMapIsRefused) {
    SNpc* hero = Place(5, SLogicVector(9000, 4096, 32));
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->TransTo(SLogicVector(9500, 4096, 600), 0, 1), 1u);
    EXPECT_EQ(hero->GetX(), 9500);
    EXPECT_LT(hero->GetZ(), 100) << "the map corrects the point onto the floor";
    EXPECT_EQ(hero->GetBarrier()->pos.x, 9500) << "the barrier goes along";
    EXPECT_EQ(hero->TransTo(SLogicVector(90000, 4096, 32), 0, 1), 0u);
    EXPECT_EQ(hero->GetX(), 9500);
}

}  // namespace
}  // namespace orvtest
