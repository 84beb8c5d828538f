/*
 * Checks that reward item tables are found by the number in their registered name and that a
 * number without a table gets harmless answers. A table text is written to a temporary file,
 * loaded through the configuration manager, and then looked up by name when the reward manager
 * registers itself. Row count, weight sums and single rows are read back through that manager.
 */
#include "world/task/taskrwd_cfg.h"

#include <gtest/gtest.h>

#include <string>

#include "core/logiccfg.h"
#include "tests/support/test_support.h"
#include "tests/world/task/task_tab_text.h"

namespace {

TEST(TaskRewardItems, OnlyTheTablesThatExistAnswer) {
    orvtest::TempDir dir;
    // This creator only supplies the column list for the text; the one that loads the file is made
    // below, once the path is known.
    STaskRwdItemSetCreator decl;
    const std::string text = tasktest::TabText(
        decl, {{{"taskwrditem_win_itemid", "1,1,0,0"}, {"taskwrditem_win_itemweight", "30"},
                {"taskwrditem_lose_itemweight", "5"}, {"taskwrditem_win_item_isbanner", "1"}},
               {{"taskwrditem_win_itemid", "1,2,0,0"}, {"taskwrditem_win_itemweight", "70"},
                {"taskwrditem_lose_itemweight", "-1"}}});
    const std::string path = dir.file("taskrewarditem3.txt");
    ASSERT_TRUE(orvtest::WriteFile(path, text));
    STaskRwdItemSetCreator creator(path.c_str());
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    ASSERT_EQ(mgr->RegCfg("taskrewarditem3", &creator, 1), 1u);
    ASSERT_EQ(mgr->LoadAll(), 1u);
    {
        // The name map and the reward manager live in an inner block, so both are gone before the
        // tables they look up are unloaded.
        SCfgNameMap map(mgr);
        STaskRwdItemMgr rwd;
        EXPECT_EQ(rwd.RegSelf(map), 1u);
        EXPECT_NE(map.Find("taskrewarditem3"), nullptr);
        EXPECT_EQ(rwd.IsValidTaskRwdItem(3), 1);
        EXPECT_EQ(rwd.GetTaskRwdItemNum(3), 2);
        // The win weights of the two rows add up: 30 + 70 = 100.
        EXPECT_EQ(rwd.GetWinTotalWeight(3), 100);
        // The sum wraps at 32 bits: 5 + 4294967295 is 4 more than the range holds, which leaves 4.
        EXPECT_EQ(rwd.GetLoseTotalWeight(3), 4);  // unsigned sum: 5 + 0xFFFFFFFF
        // Rows are counted from 1, so with two rows both 0 and 3 give an invalid row.
        EXPECT_FALSE(rwd.GetTaskRwdItemInfo(3, 0).IsValid());
        const STabRowQueryer first = rwd.GetTaskRwdItemInfo(3, 1);
        ASSERT_TRUE(first.IsValid());
        EXPECT_STREQ(first.GetStr(STRI_WIN_ITEMID), "1,1,0,0");
        EXPECT_EQ(first.GetInt(STRI_WIN_ITEM_ISBANNER), 1u);
        EXPECT_STREQ(rwd.GetTaskRwdItemInfo(3, 2).GetStr(STRI_WIN_ITEMID), "1,2,0,0");
        EXPECT_FALSE(rwd.GetTaskRwdItemInfo(3, 3).IsValid());
        // None of these numbers has a table here: counts and weights are 0, and even row 1 is
        // invalid.
        for (u32 n : {0u, 1u, 2u, 4u, 10u, 11u}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(rwd.IsValidTaskRwdItem(n), 0);
            EXPECT_EQ(rwd.GetTaskRwdItemNum(n), 0);
            EXPECT_EQ(rwd.GetWinTotalWeight(n), 0);
            EXPECT_EQ(rwd.GetLoseTotalWeight(n), 0);
            EXPECT_FALSE(rwd.GetTaskRwdItemInfo(n, 1).IsValid());
        }
        map.Clear();
    }
    mgr->UnloadAll();
    mgr->Release();
}

}  // namespace
