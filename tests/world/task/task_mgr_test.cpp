// The task module's own rules: the day-task calendar test and the NPC state bits.
#include <gtest/gtest.h>

#include "world/task/task_mgr.h"

namespace {

TEST(TaskMgr, DayTasksFollowThePeriodOfTheMonthDay) {
    struct Case {
        i32 period, offset, divisor, day;
        u32 want;
    } cases[] = {
        {7, 0, 1, 14, 1}, {7, 0, 1, 15, 0}, {7, 0, 1, 7, 1},  // q = 7: every seventh day
        {7, 0, 7, 1, 1},  {7, 0, 7, 15, 1},                    // q = 1: every day
        {3, 1, 0, 2, 0},  {0, 1, 1, 2, 0},                     // no divisor, no period
        {3, 0, 4, 5, 1},                                       // q = 0: every day
        {6, 1, 2, 2, 1},  {6, 1, 2, 3, 0},                     // ((1 + day) mod 6) mod 3
    };
    for (const Case& c : cases)
        EXPECT_EQ(STaskMgr::IsDayTaskCanGanedOn(c.period, c.offset, c.divisor, c.day), c.want)
            << c.period << "," << c.offset << "," << c.divisor << " on " << c.day;
}

TEST(TaskMgr, NpcStateBitsNeedExactlyThreeResults) {
    const i32 v[3] = {1, 0, 5};
    EXPECT_EQ(STaskMgr::NpcStateBits(3, v), 5);
    EXPECT_EQ(STaskMgr::NpcStateBits(2, v), 0);
    EXPECT_EQ(STaskMgr::NpcStateBits(4, v), 0);
}

}  // namespace
