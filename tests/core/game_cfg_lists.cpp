// The configuration lists of the cores over every table the game registers, on a copy of the sample settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "center/login/login_scence_cfg.h"
#include "core/center_cfg_list.h"
#include "core/center_module_mgr.h"
#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "core/world_module_mgr.h"
#include "pak/pakfile_mgr.h"
#include "records/league_cfgs.h"
#include "server/server_parts.h"
#include "tests/support/test_support.h"
#include "world/item/item_cfgs.h"
#include "world/map/map_cfgs.h"
#include "world/npc/npc_cfgs.h"
#include "world/player/player_cfg.h"
#include "world/player/player_cfgs.h"
#include "world/society/society_cfgs.h"
#include "world/task/task_cfgs.h"

namespace {

std::string g_log;
void CaptureLog(const char* text) { g_log += text; }

const char kPakList[] =
    "[PakDir]\r\n./pak\r\n[PakUpdateNamePerfix]\r\nupdate\r\n[AutoDownload]\r\n\r\n[AutoDownloadDir]\r\n\r\n"
    "[Paks]\r\n\r\n[Local]\r\n0\r\n[OnlyInPak]\r\n\r\n";

class GameCfgLists : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_cwd = cwd;
        ASSERT_EQ(system(("cp -r '" ORV_SOURCE_DIR "/sample/settings' '" + m_dir.path() + "/'").c_str()), 0);
        ASSERT_TRUE(orvtest::WriteFile(m_dir.file("paklist.txt"), kPakList));
        // A level table of three rows in place of the sample's.
        ASSERT_TRUE(orvtest::WriteFile(m_dir.file("settings/player/playerlv/levelup_1_0.txt"),
                                       "lv_lv\tlv_exp_low\tlv_exp_high\r\n0\t0\t0\r\n11\t10\t0\r\n12\t20\t0\r\n"
                                       "13\t30\t0\r\n"));
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
        g_log.clear();
        SSetLogicCfgLog(CaptureLog);
        m_paks = SCreatePakfileMgr();
        ASSERT_EQ(m_paks->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr), 1u);
        SSetGlobalPakfileMgr(m_paks);
        SInstallGameModules();
        g_CfgMgr = SCreateLogicCfgMgr();
    }
    void TearDown() override {
        SBindCfgList(nullptr);
        m_world.reset();
        m_world2.reset();
        m_center.reset();
        g_CfgMgr->UnloadAll();
        g_CfgMgr->Release();
        g_CfgMgr = nullptr;
        SSetCfgSubMgrFactory(nullptr);
        SSetWorldModuleFactory(nullptr);
        SSetCenterModuleFactory(nullptr);
        SSetGlobalPakfileMgr(nullptr);
        m_paks->Uninit();
        m_paks->Release();
        SSetLogicCfgLog(nullptr);
        EXPECT_EQ(chdir(m_cwd.c_str()), 0);
    }
    // Registers and loads everything; makes two world lists and the center list (not yet initialised).
    void Load() {
        ASSERT_EQ(SGameServerParts().regCfgs(), 1) << g_log;
        ASSERT_EQ(g_CfgMgr->LoadAll(), 1u) << g_log;
        m_world = std::make_unique<SWorldCfgList>();
        m_world2 = std::make_unique<SWorldCfgList>();
        m_center = std::make_unique<SCenterCfgList>();
    }
    // Publishes a new version of a table from the current files; the writer is the caller's.
    ILogicCfgWriter* Publish(const char* name) {
        ILogicCfgWriter* w = g_CfgMgr->AquireCfgWriter(name);
        if (!w) return nullptr;
        w->PreUpdate();
        if (!w->BeginUpdate()) {
            w->Release();
            return nullptr;
        }
        return w;
    }

    orvtest::TempDir m_dir;
    std::string m_cwd;
    IPakfileMgr* m_paks = nullptr;
    std::unique_ptr<SWorldCfgList> m_world, m_world2;
    std::unique_ptr<SCenterCfgList> m_center;
};

TEST_F(GameCfgLists, SampleFillsEverySlotOfBothListsAndTheAccessorsPickTheCallingCoresList) {
    Load();
    ASSERT_EQ(m_world->Init(), 1u);
    ASSERT_EQ(m_center->Init(), 1u);
    for (u32 pos = 0; pos < SWCP_COUNT; ++pos) {
        ASSERT_NE(m_world->GetCfg(pos), nullptr) << m_world->GetSlotName(pos);
        EXPECT_EQ(m_world->GetNameMap().Find(m_world->GetSlotName(pos)), m_world->GetReader(pos));
    }
    for (u32 pos = 0; pos < SCCP_COUNT; ++pos) ASSERT_NE(m_center->GetCfg(pos), nullptr) << m_center->GetSlotName(pos);
    EXPECT_EQ(m_world->GetCfg(SWCP_COUNT), nullptr);
    // 104 positions, 5 level tables, 44 item tables, the two shop infos, the sample's shop 1 and compound shop 1, 5
    // enhancement tables, the spawns of maps 1, 2, 146 (the league map) and 324 (the league-war map),
    // traps and areas, the revive points of maps 1, 2, 146 and 324, reward table 1, task reward item table 3, the
    // boar's drop tables (items 1, money 1) and inlay effect list 1.
    EXPECT_EQ(m_world->GetNameMap().GetCount(), 104u + 5 + 44 + 2 + 1 + 1 + 5 + 4 + 2 + 4 + 1 + 1 + 2 + 1);
    EXPECT_EQ(m_center->GetNameMap().GetCount(), 32u + 4);

    EXPECT_EQ(SGetPlayerCfg(), nullptr);  // nothing bound
    SBindCfgList(m_world.get());
    EXPECT_EQ(SGetWorldCfgList(), m_world.get());
    EXPECT_EQ(SGetCenterCfgList(), nullptr);
    EXPECT_EQ(static_cast<ILogicCfg*>(SGetPlayerCfg()), m_world->GetCfg(SWCP_PlayerCfg));
    EXPECT_EQ(static_cast<ILogicCfg*>(SGetFatigueSet()), m_world->GetCfg(SWCP_FatigueCfg));
    EXPECT_EQ(static_cast<ILogicCfg*>(SGetAnswerCommonCfg()), m_world->GetCfg(SWCP_AnswerCommonCfg));
    EXPECT_EQ(SGetLoginScenceCfg(), nullptr);  // center-only tables
    EXPECT_EQ(SGetLeagueTaskSet(), nullptr);
    ASSERT_NE(SGetLeagueCfg(), nullptr);  // the sample's league rules, read on both sides
    EXPECT_EQ(SGetLeagueCfg()->Common(LCV_league_create_lv), 1);
    EXPECT_EQ(SGetLeagueBuildSet()->GetGoldLmt(1), 10000);
    EXPECT_NE(SGetAniCfgSet(), nullptr);
    EXPECT_EQ(SGetNpcAnimationNameSet(), &SGetAniCfgSet()->GetNames());
    // Map families: only ids whose file existed at start-up, none outside 1..512.
    EXPECT_NE(SGetMapSpawnCfg(1), nullptr);
    for (u32 id : {0u, 3u, 512u, 513u, 0xFFFFFFFFu}) EXPECT_EQ(SGetMapSpawnCfg(id), nullptr) << id;
    ASSERT_NE(SGetMapTrapCfg(1), nullptr);
    EXPECT_EQ(SGetMapTrapCfg(1)->GetIntAttr(1, SMTRC_INSCHOICE_ID), 1);
    EXPECT_EQ(SGetMapTrapCfg(1)->FindTrap(8192, 2048, 0), 1);
    EXPECT_EQ(SGetMapTrapCfg(2), nullptr);
    ASSERT_NE(SGetMapReviveCfg(1), nullptr);
    SLogicVector entry;
    EXPECT_EQ(SGetMapReviveCfg(1)->GetPos(1, entry), 1u);
    EXPECT_EQ(entry, SLogicVector(2048, 2048, 0));
    EXPECT_NE(SGetMapReviveCfg(2), nullptr);
    EXPECT_EQ(SGetMapAreaCfg(600), nullptr);
    ASSERT_NE(SGetInstRwdMgr(), nullptr);
    ASSERT_NE(SGetInstRwdMgr()->GetRwdCfg(1), nullptr);
    EXPECT_EQ(SGetInstRwdMgr()->GetRwdCfg(1)->GetRowNum(), 5);
    EXPECT_EQ(SGetInstRwdMgr()->GetRwdCfg(2), nullptr);
    EXPECT_EQ(SGetInsRankCfg()->GetRowNum(), 5);
    // The sample templates: id N is data row N.
    SMapTemplateQueryer plain(1), cave(2);
    ASSERT_EQ(plain.IsValid(), 1u);
    EXPECT_STREQ(plain.GetStr(SMTC_RES_NAME), "sample01");
    EXPECT_EQ(plain.GetInt(SMTC_WIDTH), 24576);
    EXPECT_EQ(plain.GetInt(SMTC_TYPE), map_type_outside);
    EXPECT_EQ(plain.GetInt(SMTC_EF_RECYCLETIME), -1);
    EXPECT_EQ(cave.IsInstance(), 1u);
    EXPECT_EQ(cave.GetInt(SMTC_INSTANCE_LIFETIME), 1800);
    SMapTemplateQueryer league(146);
    EXPECT_EQ(league.GetInt(SMTC_TYPE), map_type_social);
    EXPECT_EQ(league.IsInstance(), 1u);
    SMapTemplateQueryer war(324);
    EXPECT_EQ(war.GetInt(SMTC_TYPE), map_type_battle);
    EXPECT_EQ(war.IsInstance(), 1u);
    EXPECT_EQ(SMapTemplateQueryer(325).IsValid(), 0u);
    EXPECT_EQ(SMapTemplateQueryer(0).IsValid(), 0u);
    // The sample path: four revive points of map 1.
    SMapPathSetQueryer path(1);
    SLogicVector pt;
    path.GetPointPos(3, pt);
    EXPECT_EQ(pt, SLogicVector(2048, 2048, 0));
    EXPECT_EQ(path.GetPointDir(1), 32768);
    EXPECT_EQ(path.FindNearestPointIdx(SLogicVector(6000, 6000, 0)), 1);
    EXPECT_EQ(SGetMapArrange()->GetWorldMapTemplateID(1, 1), 2);
    // Row handles and level tables.
    EXPECT_EQ(SGetObjTemplate(0).cfg, nullptr);
    EXPECT_EQ(SGetObjTemplate(0).row, 0);
    EXPECT_EQ(static_cast<const ILogicCfg*>(SGetObjTemplate(3).cfg), m_world->GetCfg(SWCP_obj));
    EXPECT_EQ(SGetObjTemplate(3).row, 2);
    EXPECT_EQ(SGetPlayerMaxLv(1, 0), 3u);
    EXPECT_EQ(SGetPlayerMaxLv(0, 0), 100u);  // the sample's
    EXPECT_EQ(SGetPlayerMaxLv(1, 1), 0u);
    EXPECT_EQ(SGetPlayerMaxLv(5, 0), 0u);
    EXPECT_EQ(SGetPlayerLvCfg(1, 0, 2).GetInt(0), 12u);
    EXPECT_FALSE(SGetPlayerLvCfg(1, 0, 4).IsValid());
    EXPECT_FALSE(SGetPlayerLvCfg(1, 0, 0).IsValid());
    EXPECT_FALSE(SGetPlayerLvCfg(9, 0, 1).IsValid());
    // The item sub-managers.
    ASSERT_NE(SGetBuySellShopMgr(), nullptr);
    EXPECT_NE(SGetBuySellShopMgr()->GetInfo(), nullptr);
    EXPECT_NE(SGetBuySellShopMgr()->GetShop(1), nullptr);
    EXPECT_EQ(SGetBuySellShopMgr()->GetShop(2), nullptr);
    ASSERT_NE(SGetCompoundShopMgr(), nullptr);
    EXPECT_NE(SGetCompoundShopMgr()->GetInfo(), nullptr);
    EXPECT_NE(SGetUpgradeMainMgr(4), nullptr);
    EXPECT_EQ(SGetUpgradeMainMgr(5), nullptr);
    ASSERT_NE(SGetItemTemplateMgr(), nullptr);
    for (u32 i = 0; i < SITEM_TEMPLATE_TABLES; ++i) EXPECT_NE(SGetItemTemplateMgr()->GetTemplateTable(i), nullptr);
    for (u32 i = 0; i < SITEM_RANDOMBATCH_TABLES; ++i) {
        EXPECT_NE(SGetItemTemplateMgr()->GetRandomBatchTable(i), nullptr);
    }
    EXPECT_EQ(SReloadWorldItemScripts(), 0u);  // no script state on this thread
    EXPECT_NE(SGetDropRulesMgr(), nullptr);
    EXPECT_NE(SGetCompoundRandomMgr(), nullptr);
    EXPECT_NE(SGetItemInlayEffectMgr(), nullptr);
    ASSERT_NE(SGetTaskRwdItemMgr(), nullptr);
    // The sample has the third reward item table only.
    EXPECT_EQ(SGetTaskRwdItemMgr()->IsValidTaskRwdItem(3), 1);
    EXPECT_EQ(SGetTaskRwdItemMgr()->GetWinTotalWeight(3), 100);
    EXPECT_EQ(SGetTaskRwdItemMgr()->IsValidTaskRwdItem(1), 0);
    EXPECT_EQ(SGetTaskRwdItemMgr()->GetTaskRwdItemNum(2), 0);
    // The sample's task tables: the main-line task and the activity, whose circle was indexed at load through the
    // manager's range table.
    ASSERT_NE(SGetTaskCfgSet(), nullptr);
    EXPECT_EQ(SGetTaskCategory(1), 1);
    EXPECT_EQ(SGetTaskCategory(2), 3);
    EXPECT_EQ(*SGetTaskCfgSet()->GetTaskSeriesIds(2), std::vector<u32>{2});
    EXPECT_EQ(STaskTimeObj(2).m_openHour, 20);
    EXPECT_EQ(STaskTimeObj(2).m_duration, 7200);
    EXPECT_EQ(STaskTimeObj(4).m_type, -1);  // no such task
    ASSERT_NE(SGetCircleTaskCfg(), nullptr);
    EXPECT_EQ(SGetCircleTaskCfg()->TaskId2CircleId(2), 1u);
    EXPECT_EQ(SGetCircleTaskCfg()->SelectId(1, 10, nullptr), 2u);
    EXPECT_EQ(SGetCircleTaskCfg()->ChooseId(1, 10, nullptr, 2), 2u);
    EXPECT_EQ(SGetCircleTaskCfg()->ChooseId(1, 10, nullptr, 1), 0u);  // no task of series 1 in the range
    EXPECT_EQ(SGetCircleTaskCfg()->SelectId(1, 500, nullptr), 0u);
    EXPECT_EQ(SSTaskValCfgSet()->IsSyncable(2), 1);
    EXPECT_STREQ(SGetTaskSeriesCfg()->GetStrAttr(1, task_series_name), "Thornvale");

    SBindCfgList(m_center.get());
    EXPECT_EQ(SGetCenterCfgList(), m_center.get());
    EXPECT_EQ(SGetWorldCfgList(), nullptr);
    // The same table through the center's own position and reader.
    EXPECT_EQ(static_cast<ILogicCfg*>(SGetAnswerCommonCfg()), m_center->GetCfg(SCCP_AnswerCommonCfg));
    EXPECT_EQ(static_cast<ILogicCfg*>(SGetPlayerCfg()), m_center->GetCfg(SCCP_PlayerCfg));
    EXPECT_NE(SGetLoginScenceCfg(), nullptr);
    ASSERT_NE(SGetLeagueTaskSet(), nullptr);
    EXPECT_EQ(SGetLeagueTaskSet()->GetEnabledTasks().size(), 1u);
    EXPECT_STREQ(SGetLeagueCfg()->GetStr(SLCS_POSITION, 4), "Member");
    EXPECT_NE(SGetMapSpawnCfg(1), nullptr);
    EXPECT_EQ(SGetMapSpawnCfg(513), nullptr);
    EXPECT_EQ(SGetFatigueSet(), nullptr);  // world-only tables and sub-managers
    EXPECT_EQ(SGetPlayerMaxLv(1, 0), 0u);
    EXPECT_EQ(SGetBuySellShopMgr(), nullptr);

    m_world->Unit();
    EXPECT_EQ(m_world->GetNameMap().GetCount(), 0u);
}

// Each core sees a new version only after its own UpdateAll; the old version lives until every list switched.
TEST_F(GameCfgLists, AHotUpdateShowsOnEachCoreOnlyAfterItsOwnUpdateAll) {
    Load();
    ASSERT_EQ(m_world->Init(), 1u);
    ASSERT_EQ(m_world2->Init(), 1u);
    ASSERT_EQ(m_center->Init(), 1u);
    EXPECT_EQ(m_world->UpdateAll(), 0u);
    ASSERT_TRUE(orvtest::WriteFile("settings/map/maptemplate.txt", "map_id\r\n1\r\n7\r\n8\r\n9\r\n"));
    ASSERT_TRUE(orvtest::WriteFile("settings/map/spawn/1.txt",
                                   "map_spawn_id\tmap_spawn_objid\tmap_spawn_lvoffset\tmap_spawn_range\r\n"
                                   "0\t0\t0\t0\r\n1\t5\t0\t0\r\n"));
    ASSERT_TRUE(orvtest::WriteFile("settings/map/loginscence.ini",
                                   "[login_scence_newrole0]\r\nfigure_0=42\r\nfigure_0Updatable=1\r\n"));
    ILogicCfgWriter* map = Publish("MapTemplate");
    ILogicCfgWriter* spawn = Publish("MSpawn_1");
    ILogicCfgWriter* scene = Publish("LoginScence");
    ASSERT_TRUE(map && spawn && scene);

    SBindCfgList(m_world.get());
    EXPECT_EQ(SGetMapTemplateSet()->GetRowNum(), 324);
    EXPECT_EQ(SGetMapSpawnCfg(1)->GetRowNum(), 3);  // the sample's three points
    EXPECT_EQ(m_world->UpdateAll(), 2u);
    EXPECT_EQ(SGetMapTemplateSet()->GetRowNum(), 3);
    EXPECT_EQ(SGetMapSpawnCfg(1)->GetRowNum(), 1);
    // Columns not marked updatable keep the values of the version before.
    EXPECT_EQ(SGetMapSpawnCfg(1)->GetIntAttr(1, map_spawn_objid), 11);
    EXPECT_EQ(m_world->UpdateAll(), 0u);

    SBindCfgList(m_world2.get());
    EXPECT_EQ(SGetMapTemplateSet()->GetRowNum(), 324);
    EXPECT_EQ(map->CanFinish(), 0u);  // world 2 and the center still read the old version

    SBindCfgList(m_center.get());
    const i32 oldFigure = SGetLoginScenceCfg()->GetNewRoleFigure(0, 0);
    EXPECT_EQ(SGetMapTemplateSet()->GetRowNum(), 324);
    EXPECT_EQ(m_center->UpdateAll(), 3u);
    EXPECT_EQ(SGetMapTemplateSet()->GetRowNum(), 3);
    EXPECT_EQ(SGetLoginScenceCfg()->GetNewRoleFigure(0, 0), 42);
    EXPECT_NE(oldFigure, 42);
    EXPECT_EQ(scene->CanFinish(), 1u);  // only the center reads the login scenes

    // A world that lets go of its readers no longer holds the update back.
    m_world2->Unit();
    EXPECT_EQ(map->CanFinish(), 1u);
    EXPECT_EQ(spawn->CanFinish(), 1u);
    for (ILogicCfgWriter* w : {map, spawn, scene}) {
        w->EndUpdate();
        w->Release();
    }
}

TEST_F(GameCfgLists, AMissingFileStopsTheLoadByNameAndAnUnregisteredTableFailsOnlyTheListsThatHoldIt) {
    ASSERT_EQ(unlink("settings/npc/ride.txt"), 0);
    ASSERT_EQ(SGameServerParts().regCfgs(), 1) << g_log;
    EXPECT_EQ(g_CfgMgr->LoadAll(), 0u);
    EXPECT_EQ(g_log, "ride Cfg Load Failed\n");
    g_CfgMgr->UnloadAll();
    g_CfgMgr->Release();

    ASSERT_TRUE(orvtest::WriteFile("settings/npc/ride.txt", "Id\r\n0\r\n"));
    g_CfgMgr = SCreateLogicCfgMgr();
    Load();
    g_CfgMgr->UegCfg("CoolDownCfg");  // the world list's last-but-three slot; not in the center's
    EXPECT_EQ(m_world->Init(), 0u);
    EXPECT_EQ(m_world->GetReader(SWCP_SmeltGoldCfg), nullptr);  // it stopped at the missing one
    EXPECT_NE(m_world->GetReader(SWCP_constellcfg), nullptr);
    EXPECT_EQ(m_world->GetNameMap().GetCount(), static_cast<u32>(SWCP_CoolDownCfg));
    EXPECT_EQ(m_center->Init(), 1u);
    g_CfgMgr->UegCfg("LeagueTask");
    SCenterCfgList center;
    EXPECT_EQ(center.Init(), 0u);
    SWorldCfgList world;
    EXPECT_EQ(world.Init(), 0u);
}

}  // namespace
