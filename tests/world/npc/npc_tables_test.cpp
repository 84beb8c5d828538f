// The NPC template table's declaration and load conversions, the settings' conversions and the PK rule index.
#include <gtest/gtest.h>

#include "npc_fixture.h"

namespace {

// The probes sit deep inside the repeated groups, where a wrong group size or a shifted column
// shows up as another name. Dot defense + 15 is 1 * 8 + 7, hence dot1_defense_7. Append attribute
// 14 * 3 + 13 is value 11 of group 3, as two cells stand before a group's values. Drop strategy +
// 71 fits 3 * 18 + 1 * 9 + 8.
TEST(NpcTables, TemplateColumnsStandAtTheirIndexes) {
    SNpcTemplateSetCreator c("unused");
    const auto& cols = c.GetDecleration().cols;
    // This has to be fatal, because the loop below indexes cols with no bounds check of its own.
    ASSERT_EQ(cols.size(), 662u);
    struct Case {
        i32 index;
        const char* name;
    } cases[] = {{SNTC_NAME, "npcta_name"},
                 {SNTC_AITYPE, "npcta_aitype"},
                 {SNTC_AI_PARAM_0 + 39, "npcta_ai_param_39"},
                 {SNTC_LIFE_0 + 4, "npcta_life_4"},
                 {SNTC_DOT_DAMAGE_LOW_0 + 16, "npcta_dot1_damage_low_0"},
                 {SNTC_DOT_DEFENSE_0 + 15, "npcta_dot1_defense_7"},
                 {SNTC_SAVE_UUID, "npcta_save_uuid"},
                 {SNTC_SKILL_0 + 29, "npcta_skill_29"},
                 {SNTC_STRENGTH_LMT_0 + 1, "npcta_strength_lmt_1"},
                 {SNTC_STRENGTH_RECOV_0, "npcta_strength_recov_0"},
                 {SNTC_PHY_MINISTUN_RESIST_0, "npcta_physical_ministun_resist_0"},
                 {SNTC_ELEMVAL_0 + 11, "npcta_elemval_11"},
                 {SNTC_APPENDATTR_0 + 14 * 3 + 13, "npcta_appendattr_val_3_11"},
                 {SNTC_PHY_MINISTUN_RECOVERY, "npcta_physical_ministun_recovery"},
                 {SNTC_HURTSTATE_BLOODPERC, "npcta_hurtstate_bloodperc"},
                 {SNTC_DROP_STRATEGY_0 + 71, "npcta_drop_strategy_3_1_8"},
                 {SNTC_SPAWN_FLAG, "npcta_spawn_flag"},
                 {SNTC_NPC_AUTOPATH_FIX, "npcta_npc_autopath_fix"}};
    for (const Case& k : cases) EXPECT_EQ(cols[static_cast<size_t>(k.index)].name, k.name) << k.index;
    EXPECT_EQ(cols[SNTC_NAME].type, static_cast<u32>(STAB_COL_STR));
}

// A wait is written in milliseconds and kept in frames of 50 ms: 49 / 50 gives 0 and 5000 / 50
// gives 100. A negative wait passes through undivided, so -100 does not become -2.
TEST(NpcTables, ReviveWaitsLoadInFrames) {
    std::string text = orvtest::NpcTemplateText({{{"npcta_reviveframe", "49"}}, {{"npcta_reviveframe", "-100"}},
                                                 {{"npcta_reviveframe", "5000"}}});
    SNpcTemplateSetCreator c("unused");
    SNpcTemplateSet* set = static_cast<SNpcTemplateSet*>(c.Create());
    ASSERT_EQ(set->LoadText(text.c_str()), 1u);
    EXPECT_EQ(static_cast<i32>(SNpcTemplateQueryer(set, 1).GetInt(SNTC_REVIVEFRAME)), 0);
    EXPECT_EQ(static_cast<i32>(SNpcTemplateQueryer(set, 2).GetInt(SNTC_REVIVEFRAME)), -100);
    EXPECT_EQ(static_cast<i32>(SNpcTemplateQueryer(set, 3).GetInt(SNTC_REVIVEFRAME)), 100);
    // Ids run from 1 to the row count, so 0 and 4 lie just outside the three rows. A read through
    // an invalid queryer is still allowed and yields -1.
    EXPECT_FALSE(SNpcTemplateQueryer(set, 0).IsValid());
    EXPECT_FALSE(SNpcTemplateQueryer(set, 4).IsValid());
    EXPECT_EQ(static_cast<i32>(SNpcTemplateQueryer(set, 4).GetInt(SNTC_TYPE)), -1);
    set->Release();
}

TEST(NpcTables, HotUpdatesConvertOnlyWhatTheFileBrings) {
    // The sample marks no column updatable, so every hot update keeps the revive waits of the version before.
    const std::string text = orvtest::ReadFile(ORV_SOURCE_DIR "/sample/settings/npc/npctemplate.txt");
    ASSERT_FALSE(text.empty());
    SNpcTemplateSetCreator c("unused");
    SNpcTemplateSet* v[3] = {};
    for (auto*& s : v) s = static_cast<SNpcTemplateSet*>(c.Create());
    ASSERT_EQ(v[0]->LoadText(text.c_str()), 1u);
    // The second argument is the version before, from which unmarked columns are taken over. Those
    // values are frames already; dividing them again would turn 2 into 2 / 50 = 0.
    ASSERT_EQ(v[1]->LoadText(text.c_str(), v[0]), 1u);
    ASSERT_EQ(v[2]->LoadText(text.c_str(), v[1]), 1u);
    u32 boar = 0;
    for (u32 id = 1; id <= static_cast<u32>(v[0]->GetRowNum()); ++id)
        if (std::string(SNpcTemplateQueryer(v[0], id).GetStr(SNTC_NAME)) == "Wild Boar") boar = id;
    ASSERT_NE(boar, 0u);
    for (auto* s : v) EXPECT_EQ(static_cast<i32>(SNpcTemplateQueryer(s, boar).GetInt(SNTC_REVIVEFRAME)), 2);

    // With the column marked, the update takes the file's milliseconds and converts them once.
    std::vector<std::string> lines;
    for (size_t at = 0, nl; at < text.size(); at = nl + 1) {
        nl = text.find('\n', at);
        // Text without a closing newline still yields its last line: nl becomes the size, and at =
        // size + 1 then ends the loop.
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
    }
    ASSERT_GT(lines.size(), 2u);
    std::string& marks = lines[1];
    size_t cell = 0;
    // GetFileCol counts from 1, so file column 3 is reached after two tabs. The cell's first
    // character is then overwritten in place, which leaves the line's other columns where they
    // were.
    for (i32 col = 1; col < v[0]->GetFileCol(SNTC_REVIVEFRAME); ++col) cell = marks.find('\t', cell) + 1;
    marks[cell] = '1';
    std::string markedText;
    for (const std::string& l : lines) markedText += l + "\n";
    SNpcTemplateSet* marked = static_cast<SNpcTemplateSet*>(c.Create());
    ASSERT_EQ(marked->LoadText(markedText.c_str(), v[2]), 1u);
    EXPECT_EQ(static_cast<i32>(SNpcTemplateQueryer(marked, boar).GetInt(SNTC_REVIVEFRAME)), 2);
    marked->Release();
    for (auto* s : v) s->Release();
}

TEST(NpcTables, SettingsConvertTheirUnits) {
    SNpcCfgCreator c("unused");
    SNpcCfg* cfg = static_cast<SNpcCfg*>(c.Create());
    ASSERT_EQ(cfg->LoadText("[NpcCommonVar]\r\nnpc_defg_normal=4000\r\nnpc_jump_g_lv2_prof1=800\r\n"
                            "npc_relax_interval=10000\r\nnpc_hurtaway_landkeep_frame=525\r\n"
                            "npc_z_zpeed_lv_3_prof4=7000\r\nnpc_value_param=3\r\n[NpcValueSettings]\r\nnpc_val14_value=9\r\n"),
              1u);
    // Each kind of key has its own divisor: 4000 / 400 = 10 and 800 / 400 = 2, 10000 / 50 = 200,
    // 525 / 50 = 10 with the remainder dropped, 7000 / 20 = 350. The two value keys stay as
    // written.
    EXPECT_EQ(cfg->Common(SNCK_DEFG_NORMAL), 10);
    // The per-level keys lie at base + 3 * prof + lv, with lv counted from 1: lv2_prof1 is 3 + 3 +
    // 2 = 8, and lv_3_prof4 below is 32 + 12 + 3 = 47.
    EXPECT_EQ(cfg->Common(3 + 3 * 1 + 2), 2);
    EXPECT_EQ(cfg->Common(SNCK_RELAX_INTERVAL), 200);
    EXPECT_EQ(cfg->Common(SNCK_HURTAWAY_LANDKEEP_FRAME), 10);
    EXPECT_EQ(cfg->Common(32 + 3 * 4 + 3), 350);
    EXPECT_EQ(cfg->Common(SNCK_VALUE_PARAM), 3);
    EXPECT_EQ(static_cast<i32>(cfg->GetInt(1, 29)), 9);
    cfg->Release();
}

TEST(NpcTables, PkRulesAreIndexedPerMode) {
    std::string text = "npcpk_mode\tnpcpk_cond\tnpcpk_match\tnpcpk_result\tnpcpk_switch\r\n0\t0\t0\t0\t0\r\n"
                       "0\t1\t1\t4\t2\r\n6\t1\t1\t4\t2\r\n0\t2\t1\t17\t2\r\n0\t2\t1\t8\t3\r\n0\t4\t0\t8\t1\r\n";
    for (int i = 0; i < 40; ++i) text += "3\t1\t1\t8\t2\r\n";
    SNpcPKRelationSetCreator c("unused");
    SNpcPKRelationSet* set = static_cast<SNpcPKRelationSet*>(c.Create());
    ASSERT_EQ(set->LoadText(text.c_str()), 1u);
    // Five rows name mode 0, but the all-zero row, the one with result 17 and the one with switch
    // 3 are left out of the index. Mode 3 has 40 rows and stops at 32; mode 6 gets no entries even
    // though its row equals a kept one of mode 0.
    EXPECT_EQ(set->GetPKModeEntryNum(0), 2);
    EXPECT_EQ(set->GetPKModeEntryNum(3), 32);
    EXPECT_EQ(set->GetPKModeEntryNum(6), 0);
    // Entry numbers count from 0 over the kept rows without gaps, so entry 1 is the row with
    // condition 4, the last one of mode 0 in the text.
    SNpcPKRelationEntryQueryer second(set, 0, 1);
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(second.Int(SNPK_COND), 4);
    EXPECT_FALSE(SNpcPKRelationEntryQueryer(set, 0, 2).IsValid());
    set->Release();
}

}  // namespace
