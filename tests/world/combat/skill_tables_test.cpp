// The skill tables over texts: the template's load rules and conversions, the level rates, the level, series
// and profession tables' lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/combat/skill_fixture.h"

namespace {

using orvtest::SkillRow;
using orvtest::SkillTplText;
using orvtest::TabText;

// Builds the skill tables from short generated texts and checks what the loaders refuse, convert
// and look up. A test writes rows with the fixture's text builders, hands the text to LoadText of
// a set made from the table's own declaration, then reads the result back through the getters.
// LoadText answers 1 or 0 for the table as a whole, so lookups come after a check of that answer.
// GetInt counts rows from 0, whereas skill and series ids count from 1.
struct TplCase {
    const char* col;
    const char* value;
    bool loads;
    i32 stored;  // the cell after the build, when it loads
};

TEST(SkillTemplate, LoadRulesAndConversions) {
    // Several cases sit on both sides of a limit: type -1 loads and -2 does not. Converted columns
    // drop the remainder, so a wait time of 120 is stored as 2 and 49 as 0. For a refused value
    // the stored number is a filler that the loop does not read.
    const TplCase cases[] = {
        {"skill_attr_style", "4", false, 0},
        {"skill_attr_style", "3", true, 3},
        {"skill_attr_basictype", "2", false, 0},
        {"skill_attr_lv", "0", false, 0},
        {"skill_attr_max_lv", "0", false, 0},
        {"skill_attr_cooldown", "-1", false, 0},
        {"skill_attr_target", "-1", false, 0},
        {"skill_attr_type", "-1", true, -1},
        {"skill_attr_type", "-2", false, 0},
        {"skill_attr_damage_type", "2", false, 0},
        {"skill_attr_hurtpercent", "-1", false, 0},
        {"skill_attr_cost_val", "-1", false, 0},
        {"skill_attr_explode_prob", "-1", false, 0},
        {"skill_attr_explode_damage", "-1", false, 0},
        {"skill_attr_missle_form", "5", false, 0},
        {"skill_attr_missle_waittime", "120", true, 2},
        {"skill_attr_missle_waittime", "49", true, 0},
        {"skill_attr_missle_waittime", "-1", false, 0},
        {"skill_attr_missle_gendata", "-1", false, 0},
        {"skill_attr_flyg", "1000", true, 2},
        {"skill_attr_flydist", "19", true, 0},
        {"skill_attr_flyhight", "45", true, 2},
        {"skill_attr_ministuntime", "120", true, 2},
        {"skill_contichg_speed_val", "-40", true, -40},
    };
    const STabConfigDecleration& decl = SSkillTemplateSet::m_Creator.GetDecleration();
    for (const TplCase& c : cases) {
        // Cells are read by index but the case names its column, so the index is searched in the
        // declaration. It stays -1 for an unknown name, and the ASSERT stops the test before
        // GetInt gets it.
        i32 col = -1;
        for (size_t i = 0; i < decl.cols.size(); ++i)
            if (decl.cols[i].name == c.col) col = static_cast<i32>(i);
        ASSERT_GE(col, 0) << c.col;
        // The bad row is the second: the whole table fails, not only the row.
        SSkillTemplateSet set("", &decl);
        const u32 ok = set.LoadText(SkillTplText({{}, {{c.col, c.value}}}).c_str());
        EXPECT_EQ(ok, c.loads ? 1u : 0u) << c.col << "=" << c.value;
        if (ok && c.loads) {
            EXPECT_EQ(static_cast<i32>(set.GetInt(1, col)), c.stored) << c.col << "=" << c.value;
        }
    }

    // Degrees become 65535ths of a turn for filter type 2 only.
    SSkillTemplateSet set("", &decl);
    ASSERT_EQ(set.LoadText(SkillTplText({{{"skill_attr_filter_type", "2"}, {"skill_attr_filter_param1", "90"}},
                                         {{"skill_attr_filter_type", "1"}, {"skill_attr_filter_param1", "90"}}})
                               .c_str()),
              1u);
    // 90 x 65535 / 360 is 16383.75, and the fraction is dropped. The second row has the same 90
    // under filter type 1 and keeps it.
    EXPECT_EQ(static_cast<i32>(set.GetInt(0, skill_attr_filter_param1)), 16383);
    EXPECT_EQ(static_cast<i32>(set.GetInt(1, skill_attr_filter_param1)), 90);

    // Hot updates keep unmarked cells in the units they were converted to, however often they run.
    const std::string row = SkillTplText({{{"skill_attr_missle_waittime", "120"}, {"skill_attr_flyg", "1000"},
                                           {"skill_attr_filter_type", "2"}, {"skill_attr_filter_param1", "90"}}});
    SSkillTemplateSet v1("", &decl), v2("", &decl), v3("", &decl);
    ASSERT_EQ(v1.LoadText(row.c_str()), 1u);
    // The set before is passed in, so v3 takes over from the already updated v2. If a kept cell
    // were converted again, the stored wait time of 2 would become 0, just as 49 does above.
    ASSERT_EQ(v2.LoadText(row.c_str(), &v1), 1u);
    ASSERT_EQ(v3.LoadText(row.c_str(), &v2), 1u);
    for (const SSkillTemplateSet* s : {&v1, &v2, &v3}) {
        EXPECT_EQ(static_cast<i32>(s->GetInt(0, skill_attr_missle_waittime)), 2);
        EXPECT_EQ(static_cast<i32>(s->GetInt(0, skill_attr_flyg)), 2);
        EXPECT_EQ(static_cast<i32>(s->GetInt(0, skill_attr_filter_param1)), 16383);
    }

    // A file without a checked column fails; one without skill_attr_type (read as -1) passes.
    SSkillTemplateSet partial("", &decl);
    EXPECT_EQ(partial.LoadText("skill_attr_style\tskill_attr_lv\r\n0\t0\r\n0\t1\r\n"), 0u);
}

TEST(SkillTemplate, DeclarationInterleavesItsLoops) {
    const auto& cols = SSkillTemplateSet::m_Creator.GetDecleration().cols;
    ASSERT_EQ(cols.size(), static_cast<size_t>(SKILL_TPL_COLS));
    // Spot checks inside the repeated groups pin the order of their columns. Damage columns
    // alternate val and lvp: lvp_0 is at 36 and lvp_17 at 36 + 2 x 17 = 70. An enhancement slot
    // takes five columns, so the hide column of slot 6 is at 175 + 6 x 5 = 205.
    const std::pair<i32, const char*> at[] = {
        {35, "skill_attr_damage_val_0"},      {36, "skill_attr_damage_lvp_0"},       {70, "skill_attr_damage_lvp_17"},
        {96, "skill_attr_costatus_prb0"},     {103, "skill_attr_costatus_tgt2"},     {112, "skill_attr_incostatus_tgt2"},
        {171, "skill_attr_enhance_0_id"},     {175, "skill_attr_enhance_0_hide"},    {205, "skill_attr_enhance_6_hide"},
        {210, "skill_attr_save"},             {259, "skill_special_userdatalvchg_0"}, {266, "skill_user_data_valdisplaytype_2"},
        {275, "skill_lv_connecet_4"},
    };
    for (const auto& a : at) EXPECT_EQ(cols[static_cast<size_t>(a.first)].name, a.second) << a.first;
    EXPECT_EQ(cols[skill_attr_name].type, static_cast<u32>(STAB_COL_STR));
    EXPECT_EQ(cols[skill_attr_cast_lineparam].type, static_cast<u32>(STAB_COL_STR));
    EXPECT_EQ(cols[skill_unable_image].type, static_cast<u32>(STAB_COL_STR));
}

TEST(SkillTemplate, QueryerAndLevelRates) {
    SSkillTemplateSet set("", &SSkillTemplateSet::m_Creator.GetDecleration());
    ASSERT_EQ(set.LoadText(SkillTplText({{{"skill_attr_name", "a"}}, {}, {{"skill_attr_cooldown", "7"}}}).c_str()), 1u);
    EXPECT_TRUE(SSkillAttrQueryer(&set, 3).IsValid());
    EXPECT_EQ(SSkillAttrQueryer(&set, 3).Int(skill_attr_cooldown), 7);
    EXPECT_STREQ(SSkillAttrQueryer(&set, 1).Str(skill_attr_name), "a");
    // The table has three rows, so ids 0 and 4 lie just outside it at either end. A queryer for
    // such an id still answers: -1 for a number and an empty string, not a null pointer, for a
    // text.
    for (u32 id : {0u, 4u}) {
        SSkillAttrQueryer q(&set, id);
        EXPECT_FALSE(q.IsValid());
        EXPECT_EQ(q.Int(skill_attr_cooldown), -1);
        EXPECT_STREQ(q.Str(skill_attr_name), "");
    }

    // Ten rows of rates, the rate of row r is 10 x (r + 1): level 12 reads row 10.
    std::vector<SkillRow> rows;
    for (i32 r = 0; r < 10; ++r) rows.push_back({{"skill_lv_dmg", std::to_string(10 * (r + 1))}});
    SSkillLvRtCfg rates("", &SSkillLvRtCfg::m_Creator.GetDecleration());
    ASSERT_EQ(rates.LoadText(TabText(SSkillLvRtCfg::m_Creator.GetDecleration(), rows).c_str()), 1u);
    EXPECT_EQ(rates.GetLvVal(12, skill_lv_dmg), 100);
    EXPECT_EQ(rates.GetLvVal(3, skill_lv_dmg), 30);
    EXPECT_EQ(rates.GetLvVal(0, skill_lv_dmg), 0);
    // Level 3 has a rate of 30 percent, and 205 x 30 / 100 is 61.5. The fraction is cut towards
    // zero, so -205 gives -61 and not -62.
    EXPECT_EQ(rates.Scale(205, 3, skill_lv_dmg), 61);
    EXPECT_EQ(rates.Scale(-205, 3, skill_lv_dmg), -61);
}

TEST(SkillTables, LevelSeriesAndProfessions) {
    const auto& ld = SSkillLvInfoSet::m_Creator.GetDecleration();
    SSkillLvInfoSet lv("", &ld);
    ASSERT_EQ(lv.LoadText(TabText(ld, {{{"skill_lv1_id", "101"}, {"skill_lv2_id", "102"}, {"skill_lv3_id", "103"},
                                        {"skill_lv2_cost_money", "50"}},
                                       {{"skill_lv1_id", "201"}, {"skill_lv2_id", "202"}},
                                       {{"skill_lv1_id", "0"}, {"skill_lv2_id", "301"}}})
                              .c_str()),
              1u);
    // A higher level's id leads back to the first id of its row, so 103 gives 101. An id in no row
    // is its own base, as 300 and 5000 are. So is 301: its row has 0 as first id and does not
    // count as a valid chain.
    const std::pair<u32, u32> base[] = {{103, 101}, {101, 101}, {202, 201}, {300, 300}, {5000, 5000}, {301, 301}};
    for (const auto& b : base) EXPECT_EQ(lv.GetBaseLvId(b.first), b.second) << b.first;
    EXPECT_EQ(lv.IsLvInfoValid(301), 0u);
    // The second argument is the level and the third picks the value: 0 the skill id, 2 the money
    // cost. Level 101 is outside the chain and gives 0.
    EXPECT_EQ(lv.GetLvInfo(103, 2, 2), 50);
    EXPECT_EQ(lv.GetLvInfo(103, 2, 0), 102);
    EXPECT_EQ(lv.GetLvInfo(103, 101, 0), 0);

    const auto& md = SMainSeriesRelationSet::m_Creator.GetDecleration();
    SMainSeriesRelationSet ms("", &md);
    ASSERT_EQ(ms.LoadText(TabText(md, {{{"mainseries_subskill_0", "5"}},
                                       {{"mainseries_subskill_0", "7"}, {"mainseries_subskill_2", "9"}}})
                              .c_str()),
              1u);
    // Skills 7 and 9 share the second row, which leaves slot 1 empty. The count covers filled
    // slots, 2 here, although 9 sits in slot 2, so a loop over slots must not stop at the count.
    // The flat list closes the gap: it runs 5, 7, 9, and index 3 gives 0.
    EXPECT_EQ(ms.GetMainSeriesOf(7), 2u);
    EXPECT_EQ(ms.GetMainSeriesOf(9), 2u);
    EXPECT_EQ(ms.GetMainSeriesOf(5), 1u);
    EXPECT_EQ(ms.GetMainSubSkillCnt(2), 2);
    EXPECT_EQ(ms.GetMainSeriesSubs(2, 1), 0u);
    EXPECT_EQ(ms.GetMainSeriesSubs(2, 2), 9u);
    EXPECT_EQ(ms.GetMainSubSkillCnt(3), 0);
    EXPECT_EQ(ms.GetFlatSubSkill(2), 9u);
    EXPECT_EQ(ms.GetFlatSubSkill(3), 0u);
    SMainSeriesRelationSet empty("", &md);
    EXPECT_EQ(empty.LoadText(TabText(md, {}).c_str()), 0u);

    const auto& pd = SProfSkillMainSeriesRelationSet::m_Creator.GetDecleration();
    SProfSkillMainSeriesRelationSet none("", &pd);
    ASSERT_EQ(none.LoadText(TabText(pd, {}).c_str()), 1u);
    EXPECT_EQ(none.GetMainSeriesIdNum(2, 0), 0);
    SProfSkillMainSeriesRelationSet bad("", &pd);
    EXPECT_EQ(bad.LoadText(TabText(pd, {{{"prof_main_prof", "1"}, {"prof_main_series", "1"}}}).c_str()), 0u);
    SProfSkillMainSeriesRelationSet ps("", &pd);
    ASSERT_EQ(ps.LoadText(TabText(pd, {{{"prof_main_prof", "3"}, {"prof_main_mainseries_0", "4"},
                                        {"prof_main_mainseries_1", "6"}, {"prof_main_talent_0", "2"},
                                        {"prof_main_talent_1", "-1"}}})
                              .c_str()),
              1u);
    // Profession 3 has its two series, 4 and 6, under second argument 0; under 1 nothing is set
    // and the answer is 0. A talent cell of -1 is read back as 0, the same answer as for a
    // profession without a row.
    EXPECT_EQ(ps.GetMainSeriesIdNum(3, 0), 2);
    EXPECT_EQ(ps.GetMainSeriesId(3, 0, 1), 6u);
    EXPECT_EQ(ps.GetMainSeriesId(3, 1, 1), 0u);
    EXPECT_EQ(ps.GetTalent(3, 0, 0), 2u);
    EXPECT_EQ(ps.GetTalent(3, 0, 1), 0u);
    EXPECT_EQ(ps.GetTalent(1, 0, 0), 0u);
}

}  // namespace
