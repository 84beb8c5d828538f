// Paths of actors standing on the first sample map as make run builds it: the quick path query goes round the
// wall, and the AI's path move takes it.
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
        ASSERT_EQ(SNavInit(0), 1);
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

}  // namespace
}  // namespace orvtest
