// The map tables: template columns by declaration index, revive, area and trap lookups with the trap grid, the
// path sets' points, the arrangement's check, and the reward family's registration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pak/pakfile_mgr.h"
#include "platform/logic_math.h"
#include "tests/support/test_support.h"
#include "world/map/map_cfgs.h"

namespace {

// Each test writes a table as text below a temporary working directory, loads it through its
// creator and queries the result. Tables made by Load are kept in m_tables until TearDown releases
// them, so the pointers stay usable for the whole test.
class MapTables : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1);
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p settings/map/instrwd"), 0);
    }
    void TearDown() override {
        for (ILogicCfg* t : m_tables) t->Release();
        ASSERT_EQ(chdir("/"), 0);
    }
    // A table of creator's class loaded from text written to its file; null when the load is refused.
    template <class T>
    T* Load(STabConfigCreator& creator, const std::string& text) {
        EXPECT_TRUE(orvtest::WriteFile(creator.GetPath(), text));
        ILogicCfg* t = creator.Create();
        t->Preload();
        // Kept before Reload is tried, so that a refused table is released in TearDown too.
        m_tables.push_back(t);
        // The cast is not checked: T has to be the class that this creator makes.
        return t->Reload(nullptr) ? static_cast<T*>(t) : nullptr;
    }
    // Header, the updatable line and the rows, tab-separated.
    static std::string Tab(const std::vector<std::string>& cols, const std::vector<std::vector<std::string>>& rows) {
        // Columns a and b with the row 1, 2 become the three lines "a b", "0 0" and "1 2", with
        // tabs between the values. Data rows therefore start at the third line.
        std::string s;
        for (size_t i = 0; i < cols.size(); ++i) s += (i ? "\t" : "") + cols[i];
        s += "\r\n";
        for (size_t i = 0; i < cols.size(); ++i) s += i ? "\t0" : "0";
        s += "\r\n";
        for (const auto& r : rows) {
            for (size_t i = 0; i < r.size(); ++i) s += (i ? "\t" : "") + r[i];
            s += "\r\n";
        }
        return s;
    }

    orvtest::TempDir m_dir;
    std::vector<ILogicCfg*> m_tables;
};

TEST_F(MapTables, TemplateColumnsSitAtTheirDeclarationIndexesAndMissingOnesReadMinusOne) {
    const STabConfigDecleration& d = SMapTemplateSet::m_Creator.GetDecleration();
    ASSERT_EQ(d.cols.size(), 194u);
    // The sampled indexes pin down the repeated groups, where an inserted column would shift
    // everything after it. Balance parameters run on singly (89 + 27 = 116), and the descriptions
    // of points 1 and 7 lie 18 apart, which fits three columns to a point.
    const std::pair<int, const char*> at[] = {
        {0, "map_id"}, {13, "map_instance_lv_min_0"}, {38, "map_inst_rank_rwd_score_lv_0"},
        {41, "map_inst_rank_endgame_score_lv_2"}, {89, "map_lvbalance_param0"}, {116, "map_lvbalance_param27"},
        {140, "map_instance_drop_item2_lv1"}, {144, "map_instance_drop_item2_lv2"}, {157, "map_tabmap_p_1_desc"},
        {175, "map_tabmap_p_7_desc"}, {182, "map_instance_playerlimit_lv_0"}, {188, "map_instance_playerlimit_lv_2"},
        {193, "map_pvprule_use"}};
    for (const auto& [i, name] : at) EXPECT_EQ(d.cols[static_cast<size_t>(i)].name, name) << i;
    EXPECT_EQ(d.cols[157].type, static_cast<u32>(STAB_COL_STR));

    // Row 1 is template 1 whatever its map_id says; a column the file lacks reads -1 or "".
    auto* set = Load<SMapTemplateSet>(SMapTemplateSet::m_Creator,
                                      Tab({"map_id", "map_name", "map_width"}, {{"7", "a", "100"}, {"3", "b", "200"}}));
    ASSERT_NE(set, nullptr);
    STabRowQueryer q;
    ASSERT_EQ(set->GetRowQueryer(q, 0), 1);
    EXPECT_EQ(q.GetInt(SMTC_ID), 7u);
    EXPECT_STREQ(q.GetStr(SMTC_NAME), "a");
    EXPECT_EQ(q.GetInt(SMTC_WIDTH), 100u);
    // This reader returns an unsigned value, so the -1 of a missing column shows only after the
    // cast.
    EXPECT_EQ(static_cast<i32>(q.GetInt(SMTC_PVPRULE_USE)), -1);
    EXPECT_STREQ(q.GetStr(SMTC_RES_NAME), "");
    // Off any core's list the reader is unbound.
    SMapTemplateQueryer none(1);
    // An unbound reader gives the same -1 and empty text as a missing column, so only IsValid
    // tells the two apart.
    EXPECT_EQ(none.IsValid(), 0u);
    EXPECT_EQ(none.GetInt(SMTC_TYPE), -1);
    EXPECT_STREQ(none.GetStr(SMTC_NAME), "");
}

TEST_F(MapTables, RevivePointsAndAreas) {
    SMapReviveCfgCreator rc("./settings/map/revive.txt");
    auto* rev = Load<SMapReviveCfg>(rc, Tab({"revive_pos_info_x", "revive_pos_info_y", "revive_pos_info_z",
                                             "revive_pos_info_yaw", "revive_name"},
                                            {{"10", "20", "30", "100", "gate"}, {"40", "50", "60", "200", "gate"}}));
    ASSERT_NE(rev, nullptr);
    // Odd starting values, to show that a failed lookup leaves the caller's position alone.
    SLogicVector p(-5, -5, -5);
    // Points are numbered from 1, and 0 means none. With two rows, 0 and 3 are the first numbers
    // outside on either side.
    EXPECT_EQ(rev->GetPos(0, p), 0u);
    EXPECT_EQ(rev->GetPos(3, p), 0u);
    EXPECT_EQ(p, SLogicVector(-5, -5, -5));
    EXPECT_EQ(rev->GetPos(2, p), 1u);
    EXPECT_EQ(p, SLogicVector(40, 50, 60));
    EXPECT_EQ(rev->GetDir(1), 100);
    EXPECT_EQ(rev->FindRevivePos("gate"), 1u);  // the first of two rows of that name
    EXPECT_EQ(rev->FindRevivePos("nowhere"), 0u);
    EXPECT_EQ(rev->FindRevivePos(nullptr), 0u);

    SMapAreaCfgCreator ac("./settings/map/area.txt");
    auto* area = Load<SMapAreaCfg>(ac, Tab({"map_area_type", "map_area_left", "map_area_top", "map_area_width",
                                            "map_area_hight"},
                                           {{"3", "100", "100", "0", "50"}, {"4", "0", "0", "1000", "1000"}}));
    ASSERT_NE(area, nullptr);
    // A width-0 area holds its left edge from top to top + height, edges included; first row wins.
    const std::pair<SLogicVectorBase, i32> cases[] = {
        {{100, 100, 0}, 3}, {{100, 150, 0}, 3}, {{100, 151, 0}, 4}, {{101, 120, 0}, 4},
        {{1000, 1000, 0}, 4}, {{1001, 10, 0}, 0}, {{10, 10, -1}, 0}, {{-1, 10, 0}, 0}};
    // The first area ends at 100 + 50 = 150, so y = 151 falls through to the second area and reads
    // 4. Outside both areas, or with a negative coordinate, the answer is 0.
    for (const auto& [pos, type] : cases) EXPECT_EQ(area->GetAreaType(pos), type) << pos.x << "," << pos.y;
}

TEST_F(MapTables, TrapGridAndShapes) {
    SMapTrapCfgCreator tc("./settings/map/trap.txt");
    const std::vector<std::string> cols = {"map_trap_shape", "map_trap_x", "map_trap_y", "map_trap_z",
                                           "map_trap_traprange", "map_trap_cube_half_x", "map_trap_cube_half_y",
                                           "map_trap_cube_half_z"};
    auto* trap = Load<SMapTrapCfg>(tc, Tab(cols, {{"0", "1000", "1000", "0", "100", "0", "0", "0"},
                                                  {"1", "5000", "1000", "0", "0", "10", "10", "10"},
                                                  {"0", "130000", "5000", "0", "2000", "0", "0", "0"},
                                                  {"0", "2048", "100", "0", "0", "0", "0", "0"},
                                                  {"2", "9000", "9000", "0", "500", "0", "0", "0"},
                                                  {"0", "60000", "60000", "0", "50000", "0", "0", "0"}}));
    ASSERT_NE(trap, nullptr);
    const struct {
        SLogicVectorBase p;
        i32 id;
    } cases[] = {
        {{1000, 1099, 0}, 1}, {{1000, 1100, 0}, 0}, {{1000, 1000, 99}, 1},  // sphere: strictly inside
        {{5020, 1000, 0}, 2}, {{5021, 1000, 0}, 0}, {{5000, 1020, 20}, 2},  // box: half extents at least 20
        {{129000, 5000, 0}, 3}, {{131071, 5000, 0}, 3}, {{131072, 5000, 0}, 0},
        {{2048, 100, 0}, 0},                                                 // range 0
        {{9000, 9000, 0}, 0},                                                // unknown shape
        {{60000, 99999, 0}, 6}, {{60000, 110000, 0}, 0},                     // a range whose square passes 2^31
        {{-1000, 1000, 0}, 0}};
    // Ids are row numbers from 1, and 0 means no trap. For trap 6 the squared range is 50000 *
    // 50000 = 2500000000, above 2147483648: a point 39999 away is still found, one exactly 50000
    // away is not.
    for (const auto& c : cases) EXPECT_EQ(trap->FindTrap(c.p.x, c.p.y, c.p.z), c.id) << c.p.x << "," << c.p.y;
    // The trap 1072 units below the upper x edge: columns 62 and 63 only; range 0 in no cell.
    for (i32 col = 0; col < kTrapGridCells; ++col) {
        const std::vector<i32>* cell = trap->GetCell(col, 2);
        // A cell may come back null, so that is tested before searching it. With cells of 2048
        // units, the trap at x = 130000 with range 2000 starts at 128000, in column 62, and its
        // upper end of 132000 is held to the last column, 63.
        const bool has = cell && std::find(cell->begin(), cell->end(), 3) != cell->end();
        EXPECT_EQ(has, col == 62 || col == 63) << col;
        const std::vector<i32>* c0 = trap->GetCell(col, 0);
        EXPECT_FALSE(c0 && std::find(c0->begin(), c0->end(), 4) != c0->end()) << col;
    }
    // The stored value stays 10 although the hit test above works with at least 20: the minimum
    // does not change what the table reports.
    EXPECT_EQ(trap->GetIntAttr(2, SMTRC_HALF_X), 10);
    EXPECT_EQ(trap->GetIntAttr(6, SMTRC_HALF_X), 0);
    // Id 0 names no trap, and the text reader answers that with null, not with an empty string.
    EXPECT_EQ(trap->GetStrAttr(0, SMTRC_NAME), nullptr);

    // A negative reach refuses the table.
    SMapTrapCfgCreator bad("./settings/map/trap2.txt");
    EXPECT_EQ(Load<SMapTrapCfg>(bad, Tab(cols, {{"0", "10", "10", "0", "-1", "0", "0", "0"}})), nullptr);
}

TEST_F(MapTables, ArrangementRefusesAMapListedTwice) {
    std::vector<std::string> cols;
    for (int i = 1; i <= 128; ++i) cols.push_back("ID" + std::to_string(i));
    std::vector<std::string> r1(128, "0"), r2(128, "0");
    // The same map stands in different rows and different columns, so the check has to span the
    // whole table. The many zeros show that 0 does not count as listed twice.
    r1[0] = "3";
    r1[1] = "-1";
    r2[5] = "3";
    EXPECT_EQ(Load<SMapArrange>(SMapArrange::m_Creator, Tab(cols, {r1, r2})), nullptr);
    // Only this value differs from the refused table, which proves that the repeated 3 was the
    // reason.
    r2[5] = "4";
    auto* arr = Load<SMapArrange>(SMapArrange::m_Creator, Tab(cols, {r1, r2}));
    ASSERT_NE(arr, nullptr);
    // Rows count from 1 but columns from 0, so (1, 0) is the first cell and column 128 is already
    // past the end.
    EXPECT_EQ(arr->GetWorldMapTemplateID(1, 0), 3);
    EXPECT_EQ(arr->GetWorldMapTemplateID(1, 1), 0);  // -1 answers 0
    EXPECT_EQ(arr->GetWorldMapTemplateID(2, 5), 4);
    EXPECT_EQ(arr->GetWorldMapTemplateID(3, 0), 0);
    EXPECT_EQ(arr->GetWorldMapTemplateID(1, 128), 0);
}

TEST_F(MapTables, PathSetsDeclareSixtySevenColumnsAndUnboundPathsHaveNoPoints) {
    const STabConfigDecleration& d = SMapPathSet::m_Creator.GetDecleration();
    // Seven leading columns and 20 points of three columns each: 7 + 20 * 3 = 67, with the last
    // one at index 66.
    ASSERT_EQ(d.cols.size(), 67u);
    EXPECT_EQ(d.cols[7].name, "path_pointid_0");
    EXPECT_EQ(d.cols[66].name, "path_point19_param0");
    SMapPathSetQueryer q(1);  // no world core: unbound
    SLogicVector p(1, 2, 3);
    // Unlike the revive lookup, this one overwrites the caller's position, with zeros, when there
    // is nothing to read.
    q.GetPointPos(0, p);
    EXPECT_EQ(p, SLogicVector(0, 0, 0));
    EXPECT_EQ(q.GetPointDir(0), 0);
    EXPECT_EQ(q.FindNearestPointIdx(SLogicVector(0, 0, 0)), -1);
}

TEST_F(MapTables, RewardTablesRegisterUpToTheFirstMissingFile) {
    const char kPakList[] =
        "[PakDir]\r\n./pak\r\n[PakUpdateNamePerfix]\r\nupdate\r\n[AutoDownload]\r\n\r\n[AutoDownloadDir]\r\n\r\n"
        "[Paks]\r\n\r\n[Local]\r\n0\r\n[OnlyInPak]\r\n\r\n";
    ASSERT_TRUE(orvtest::WriteFile("paklist.txt", kPakList));
    const std::string rwd = Tab({"inst_rwd_attr_item", "inst_rwd_attr_item_weight"}, {{"5", "0"}});
    // File 3 is left out on purpose: file 4 exists but lies behind the gap, so it must not be
    // registered.
    for (int k : {1, 2, 4}) ASSERT_TRUE(orvtest::WriteFile("settings/map/instrwd/r" + std::to_string(k) + ".txt", rwd));
    IPakfileMgr* paks = SCreatePakfileMgr();
    ASSERT_EQ(paks->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr), 1u);
    SSetGlobalPakfileMgr(paks);
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    // The result is not the number of tables, since two are registered here.
    EXPECT_EQ(SGlobalRegInstRwdCfg(mgr), 1);
    ASSERT_EQ(mgr->LoadAll(), 1u);
    for (int k = 1; k <= 5; ++k) {
        ILogicCfgReader* r = mgr->AquireCfgReader(("instrwd" + std::to_string(k)).c_str());
        EXPECT_EQ(r != nullptr, k <= 2) << k;
        // Tables 3 to 5 have no reader, so there is nothing to read or release for them.
        if (!r) continue;
        auto* t = static_cast<SInstRwdCfg*>(r->GetCfg());
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->GetStr(0, SIRC_ATTR_ITEM), "5");
        r->Release();
    }
    SInstRwdMgr rm;
    SCfgNameMap names(mgr);
    rm.RegSelf(names);
    EXPECT_NE(rm.GetRwdCfg(1), nullptr);
    EXPECT_NE(rm.GetRwdCfg(2), nullptr);
    // 3 and 4 were never registered, while 0 and 65 probe numbers far from the registered ones;
    // all of them answer null.
    for (i32 k : {0, 3, 4, 65}) EXPECT_EQ(rm.GetRwdCfg(k), nullptr) << k;
    // Taken down in reverse: the name map, which was built on the manager, is cleared before the
    // manager unloads. The global pointer is reset before the pak manager is released, so it never
    // points to a released object.
    names.Clear();
    mgr->UnloadAll();
    mgr->Release();
    SSetGlobalPakfileMgr(nullptr);
    paks->Uninit();
    paks->Release();
}

}  // namespace
