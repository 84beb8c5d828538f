// The level tables: the load check of the experience columns, the 64-bit requirement, and the row reader by
// profession, series and level through a core's readers.
#include "world/player/player_lvcfg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// A table text with every declared column; rows give (low, high) of the requirement, other cells level-based.
std::string Table(const std::vector<std::pair<std::string, std::string>>& exps) {
    SPlayerLvCreator c;
    const auto& cols = c.GetDecleration().cols;
    std::string text, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
        text += (i ? "\t" : "") + cols[i].name;
        marks += i ? "\t1" : "1";
    }
    text += "\r\n" + marks + "\r\n";
    int lv = 1;
    for (const auto& [low, high] : exps) {
        for (size_t i = 0; i < cols.size(); ++i) {
            std::string v = i == SPLC_EXP_LOW ? low : i == SPLC_EXP_HIGH ? high : i == SPLC_TIP ? "tip" : std::to_string(lv * 100 + static_cast<int>(i));
            text += (i ? "\t" : "") + v;
        }
        text += "\r\n";
        ++lv;
    }
    return text;
}

u32 Loads(const std::string& text, i64* firstExp = nullptr) {
    SPlayerLvCreator c;
    auto* cfg = static_cast<SPlayerLvCfg*>(c.Create());
    u32 ok = cfg->LoadText(text.c_str());
    if (ok && firstExp) {
        SPlayerLvCfgQueyer q;
        cfg->GetRowQueryer(q, 0);
        *firstExp = q.GetLvExp();
    }
    cfg->Release();
    return ok;
}

TEST(PlayerLvCfg, LoadCheckOfTheRequirementColumns) {
    struct {
        const char* low;
        const char* high;
        u32 loads;
        i64 exp;
    } cases[] = {
        {"-1", "0", 0, 0},            // a negative requirement
        {"-1", "1", 1, 8589934591},   // low taken unsigned: 2 x 2^32 - 1
        {"5", "-1", 0, 0},            // a negative high word
        {"0", "0", 1, 0},
        {"2147483647", "0", 1, 2147483647},
    };
    for (const auto& c : cases) {
        i64 exp = -7;
        // The bad row second, so the check walks past a good one.
        EXPECT_EQ(Loads(Table({{"100", "0"}, {c.low, c.high}})), c.loads) << c.low << " " << c.high;
        EXPECT_EQ(Loads(Table({{c.low, c.high}}), &exp), c.loads) << c.low << " " << c.high;
        if (c.loads) {
            EXPECT_EQ(exp, c.exp) << c.low << " " << c.high;
        }
    }
    // An empty table loads.
    EXPECT_EQ(Loads(Table({})), 1u);
}

TEST(PlayerLvCfg, RowsByProfessionSeriesAndLevel) {
    orvtest::TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ASSERT_EQ(system("mkdir -p settings/player/playerlv"), 0);
    for (int p = 0; p < 5; ++p) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < 3 + p; ++i) rows.push_back({std::to_string(1000 * (p + 1) + i), "0"});
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playerlv/levelup_" + std::to_string(p) + "_0.txt", Table(rows)));
    }
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    ASSERT_EQ(SGlobalRegPlayerLvCfg(mgr), 1u);
    ASSERT_EQ(mgr->LoadAll(), 1u);
    {
        SPlayerLvCfgMgr readers;
        ASSERT_EQ(readers.Init(mgr), 1u);
        for (int p = 0; p < 5; ++p) {
            SProfessionType prof = static_cast<SProfessionType>(p);
            const int n = 3 + p;
            EXPECT_EQ(SGetPlayerMaxLv(prof, SRSS_SERIES0), n);
            SPlayerLvCfgQueyer last = SGetPlayerLvCfg(prof, SRSS_SERIES0, n);
            ASSERT_TRUE(last.IsValid());
            EXPECT_EQ(last.GetLvExp(), 1000 * (p + 1) + n - 1);
            // Column 3 of row n: the level-based value of the fixture.
            EXPECT_EQ(last.GetLifeUpLimit(), n * 100 + 3);
            EXPECT_EQ(last.GetSkill(3), 0);
            EXPECT_STREQ(last.GetTip(), "tip");
            EXPECT_FALSE(SGetPlayerLvCfg(prof, SRSS_SERIES0, n + 1).IsValid());
            EXPECT_FALSE(SGetPlayerLvCfg(prof, SRSS_SERIES0, 0).IsValid());
        }
        for (auto [prof, series] : {std::pair{5, 0}, std::pair{-1, 0}, std::pair{0, 1}}) {
            SPlayerLvCfgQueyer q = SGetPlayerLvCfg(static_cast<SProfessionType>(prof), static_cast<SRoleSkillSeries>(series), 1);
            EXPECT_FALSE(q.IsValid());
            EXPECT_EQ(q.GetLvExp(), -1);
            EXPECT_EQ(q.GetLifeUpLimit(), -1);
            EXPECT_EQ(SGetPlayerMaxLv(static_cast<SProfessionType>(prof), static_cast<SRoleSkillSeries>(series)), 0);
        }
    }
    // Without a bound manager nothing is found.
    EXPECT_FALSE(SGetPlayerLvCfg(SPT_PROF0, SRSS_SERIES0, 1).IsValid());
    mgr->UnloadAll();
    mgr->Release();
    ASSERT_EQ(chdir("/"), 0);
}

}  // namespace
