#include "world/task/task_cfg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/world/task/task_tab_text.h"
#include "world/task/task_cfgs.h"

namespace {

using tasktest::Row;

struct Releaser {
    void operator()(ILogicCfg* c) const { c->Release(); }
};
template <class T>
using Ref = std::unique_ptr<T, Releaser>;

TEST(TaskTables, SeriesStopAtTheFirstGroupOutOfRange) {
    STaskCfgCreator c;
    std::vector<Row> rows = {
        {{"id", "1"}, {"name", "first"}, {"group", "3"}, {"flags", "5"}, {"signupBuff", "77"}},
        {{"id", "2"}, {"group", "0"}, {"scheduleval", "4"}},
        {{"id", "3"}, {"group", "3"}, {"scoreid", "9"}, {"actjoinBuff", "8"}, {"taskdonelimit", "2"}},
        {{"id", "4"}, {"group", "511"}},
        {{"id", "5"}, {"group", "600"}},
        {{"id", "6"}, {"group", "3"}},
    };
    Ref<STaskCfgSet> t(tasktest::Load<STaskCfgSet>(c, rows));
    ASSERT_TRUE(t);
    EXPECT_EQ(*t->GetTaskSeriesIds(3), (std::vector<u32>{1, 3}));
    EXPECT_EQ(*t->GetTaskSeriesIds(0), (std::vector<u32>{2}));
    EXPECT_EQ(*t->GetTaskSeriesIds(511), (std::vector<u32>{4}));
    EXPECT_EQ(t->GetTaskSeriesIds(512), nullptr);
    // A -1 group (unsigned: far above 511) ends the lists too.
    rows[1]["group"] = "-1";
    Ref<STaskCfgSet> u(tasktest::Load<STaskCfgSet>(c, rows));
    EXPECT_EQ(*u->GetTaskSeriesIds(3), (std::vector<u32>{1}));
    EXPECT_TRUE(u->GetTaskSeriesIds(0)->empty());

    EXPECT_STREQ(t->GetTaskName(1), "first");
    EXPECT_STREQ(t->GetTaskName(0), "");
    EXPECT_STREQ(t->GetTaskName(7), "");
    EXPECT_EQ(t->HaveTaskFlag(1, kTaskFlagProfSkill), 1);
    EXPECT_EQ(t->HaveTaskFlag(1, 2), 0);
    EXPECT_EQ(t->HaveTaskFlag(9, 0xFFFFFFFFu), 0);
    EXPECT_EQ(t->NeedSvrAutoComplete(2), 1);
    EXPECT_EQ(t->NeedSvrAutoComplete(1), 0);
    EXPECT_EQ(t->NeedSvrAutoComplete(0), 0);
    EXPECT_EQ(t->GetSignupBuff(1), 77);
    EXPECT_EQ(t->GetSignupBuff(7), 0);
    EXPECT_EQ(t->GetTaskScoreId(3), 9);
    EXPECT_EQ(t->GetActJoinStatus(3), 8);
    EXPECT_EQ(t->GetTaskScoreId(0), 0);
    EXPECT_EQ(t->GetTaskDoneLimit(3), 2);
    EXPECT_EQ(t->GetTaskDoneLimit(7), -1);  // unchecked: a task without a row
    EXPECT_EQ(t->GetScheduleVal(7), -1);
    // Off a core there is no table: category 0.
    EXPECT_EQ(SGetTaskCategory(1), 0);
}

TEST(TaskTables, RewardWeightsFallBackToRowZero) {
    STaskRewardWeightCreator c;
    Ref<STaskRewardWeightSet> t(tasktest::Load<STaskRewardWeightSet>(
        c, {{{"taskrewardweight_attr_val_exp", "100"}, {"taskrewardweight_attr_val_score", "7"}},
            {{"taskrewardweight_attr_val_exp", "200"}, {"taskrewardweight_attr_val_score", "-1"}}}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetWeight(2, STRW_VAL_EXP), 200);
    EXPECT_EQ(t->GetWeight(2, STRW_VAL_SCORE), 7);  // a -1 cell
    EXPECT_EQ(t->GetWeight(50, STRW_VAL_EXP), 100);  // beyond the table
    EXPECT_EQ(t->GetWeight(0, STRW_VAL_EXP), 100);
}

TEST(TaskTables, TaskValuesWithoutARowAreSyncable) {
    STaskValCreator c;
    Ref<STaskVal> t(tasktest::Load<STaskVal>(c, {{{"taskval_syncable", "1"}}, {{"taskval_syncable", "0"}}}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->IsSyncable(1), 1);
    EXPECT_EQ(t->IsSyncable(2), 0);
    EXPECT_EQ(t->IsSyncable(3), 1);
    EXPECT_EQ(t->IsSyncable(0), 1);
}

TEST(TaskTables, RandTaskIndexIsTheFirstPositionWithinTheCount) {
    SRandTaskCreator c;
    Ref<SRandTaskSet> t(tasktest::Load<SRandTaskSet>(
        c, {{{"rand_task_task_count", "4"}, {"rand_task_id_0", "11"}, {"rand_task_id_1", "12"},
             {"rand_task_id_2", "11"}, {"rand_task_id_3", "13"}, {"rand_task_id_4", "14"}},
            {{"rand_task_task_count", "40"}, {"rand_task_id_11", "15"}}}));
    ASSERT_TRUE(t);
    EXPECT_EQ(SRandTaskTplQueryer(t.get(), 1).GetTaskIdx(11), 0);
    EXPECT_EQ(SRandTaskTplQueryer(t.get(), 1).GetTaskIdx(13), 3);
    EXPECT_EQ(SRandTaskTplQueryer(t.get(), 1).GetTaskIdx(14), -1);  // past the count
    EXPECT_EQ(SRandTaskTplQueryer(t.get(), 2).GetTaskIdx(15), 11);
    EXPECT_EQ(SRandTaskTplQueryer(t.get(), 2).GetTaskIdx(static_cast<u32>(-1)), -1);  // no entry 12 and up
    EXPECT_FALSE(SRandTaskTplQueryer(t.get(), 3).IsValid());
    EXPECT_EQ(SRandTaskTplQueryer(t.get(), 0).GetTaskIdx(11), -1);
}

}  // namespace
