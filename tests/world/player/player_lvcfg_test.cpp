// The level tables: the load check of the experience columns, the 64-bit requirement and the row reader.
#include "world/player/player_cfgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/player/level_table.h"


namespace {

// A table text with every declared column; rows give (low, high) of the requirement, other cells level-based.
std::string Table(const std::vector<std::pair<std::string, std::string>>& exps) {
    return wptest::LevelTableText(static_cast<int>(exps.size()), [&](int lv, size_t i) -> std::string {
        const auto& [low, high] = exps[static_cast<size_t>(lv - 1)];
        return i == SPLC_EXP_LOW ? low : i == SPLC_EXP_HIGH ? high : i == SPLC_TIP ? "tip" : std::to_string(lv * 100 + static_cast<int>(i));
    });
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

TEST(PlayerLvCfg, RowReaderColumnsAndAnInvalidReader) {
    SPlayerLvCreator c;
    auto* cfg = static_cast<SPlayerLvCfg*>(c.Create());
    ASSERT_EQ(cfg->LoadText(Table({{"100", "0"}, {"200", "0"}, {"300", "0"}}).c_str()), 1u);
    EXPECT_EQ(cfg->GetRowNum(), 3);
    SPlayerLvCfgQueyer last;
    ASSERT_EQ(cfg->GetRowQueryer(last, 2), 1);
    EXPECT_EQ(last.GetLvExp(), 300);
    // Row 3 of the fixture: 300 + the declared column.
    EXPECT_EQ(last.GetLifeUpLimit(), 303);
    EXPECT_EQ(last.GetSkill(2), 315);
    EXPECT_EQ(last.GetSkill(3), 0);
    EXPECT_EQ(last.GetWeaponResStatus(5), 0);
    EXPECT_EQ(last.GetLvUpStatus(), 363);
    EXPECT_STREQ(last.GetTip(), "tip");
    SPlayerLvCfgQueyer none;
    EXPECT_EQ(cfg->GetRowQueryer(none, 3), 0);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetLvExp(), -1);
    EXPECT_EQ(none.GetLifeUpLimit(), -1);
    cfg->Release();
    // Without a world's list nothing is found.
    EXPECT_FALSE(SGetPlayerLvCfg(0, 0, 1).IsValid());
    EXPECT_EQ(SGetPlayerMaxLv(0, 0), 0u);
}

}  // namespace
