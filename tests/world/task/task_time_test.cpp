/*
 * Checks how the date and time cells of a task window become fields and a duration, and how a
 * window then answers for a given moment: seconds left, whether to open or close, and its state
 * within the day and the week. Moments are built by When and passed in, so no result depends on
 * the clock of the machine. The calendar helpers that step back to the latest daily or weekly
 * reset point are tested separately, as is the series table, which is loaded from generated text.
 */
#include "world/task/task_time.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/world/task/task_tab_text.h"

namespace {

// The local calendar fields of a date and time, the weekday filled in.
_ORV_DATETIME When(int y, int mo, int d, int h, int mi, int s) {
    // The weekday starts as a placeholder 0; converting to seconds and back fills in the real one,
    // which the weekly tests rely on.
    _ORV_DATETIME t{y, mo, d, h, mi, s, 0};
    SToDataTime(SFromDataTime(t), t);
    return t;
}

TEST(TaskTime, WindowTexts) {
    // An empty time cell means the whole day, 0:00 to 23:59, or 86340 seconds. Type 1 ignores its
    // date cell, and type 2 reads it as a single number into m_day. Unreadable parts become 0, so
    // "10:xx" runs from 10:00 to 0:00 and its duration is negative, -36000.
    struct Case {
        int type;
        const char* date;
        const char* time;
        int y, m, d, oh, om, ch, cm, duration;
    } cases[] = {
        {1, "", "", 0, 0, 0, 0, 0, 23, 59, 86340},
        {1, "2020-1-2", "20:00-22:30", 0, 0, 0, 20, 0, 22, 30, 9000},
        {0, "2020-3-4", "8:05-9:00", 2020, 3, 4, 8, 5, 9, 0, 3300},
        {2, "6", "10:00-11:00", 0, 0, 6, 10, 0, 11, 0, 3600},
        {0, "2020-x", "10:xx", 2020, 0, 0, 10, 0, 0, 0, -36000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const STaskTimeObj o = STaskTimeObj::FromCells(1, c.type, c.date, c.time);
        EXPECT_EQ(o.m_year, c.y);
        EXPECT_EQ(o.m_month, c.m);
        EXPECT_EQ(o.m_day, c.d);
        EXPECT_EQ(o.m_openHour, c.oh);
        EXPECT_EQ(o.m_openMinute, c.om);
        EXPECT_EQ(o.m_closeHour, c.ch);
        EXPECT_EQ(o.m_closeMinute, c.cm);
        EXPECT_EQ(o.m_duration, c.duration);
    }
}

TEST(TaskTime, DailyAndDatedWindows) {
    const STaskTimeObj daily = STaskTimeObj::FromCells(2, STaskTimeObj::kDaily, "", "20:00-22:00");
    const _ORV_DATETIME before = When(2021, 6, 15, 19, 59, 30);
    // 19:59:30 is taken as 19:59, so 60 seconds remain to 20:00, not 30.
    EXPECT_EQ(daily.GetLeftTimeTo(1, before), 60);  // the second does not count
    EXPECT_EQ(daily.NeedOpen(before), 0);
    EXPECT_EQ(daily.DayOpenState(before), 1);
    const _ORV_DATETIME during = When(2021, 6, 15, 21, 0, 10);
    EXPECT_EQ(daily.NeedOpen(during), 1);
    EXPECT_EQ(daily.NeedClose(during), 0);
    EXPECT_EQ(daily.DayOpenState(during), 2);
    EXPECT_EQ(daily.GetLeftTimeTo(0, during), 3600);
    const _ORV_DATETIME at = When(2021, 6, 15, 22, 0, 40);
    // The close minute belongs to both sides: at 22:00:40 the window is already due to close, yet
    // its day state stays 2 until 22:01.
    EXPECT_EQ(daily.NeedOpen(at), 0);
    EXPECT_EQ(daily.NeedClose(at), 1);
    EXPECT_EQ(daily.DayOpenState(at), 2);  // still in the close minute
    EXPECT_EQ(daily.DayOpenState(When(2021, 6, 15, 22, 1, 0)), 3);
    EXPECT_EQ(daily.WeakOpenState(at), 2);

    // Open equal to close: never opens.
    const STaskTimeObj empty = STaskTimeObj::FromCells(3, STaskTimeObj::kDaily, "", "12:00-12:00");
    EXPECT_EQ(empty.NeedOpen(When(2021, 6, 15, 12, 0, 0)), 0);
    EXPECT_EQ(empty.NeedOpen(When(2021, 6, 15, 11, 59, 0)), 0);
    EXPECT_EQ(empty.DayOpenState(When(2021, 6, 15, 12, 0, 0)), 0);

    const STaskTimeObj dated = STaskTimeObj::FromCells(4, STaskTimeObj::kFixedDate, "2021-6-16", "10:00-11:00");
    // From 19:59:30 to 10:00 the next day is 14 hours and 30 seconds. Unlike the daily window, a
    // dated one keeps the seconds of now.
    EXPECT_EQ(dated.GetLeftTimeTo(1, before), 14 * 3600 + 30);  // to the minute, from now's exact second
    EXPECT_EQ(dated.DayOpenState(before), 0);                   // not today
    EXPECT_EQ(dated.DayOpenState(When(2021, 6, 16, 10, 30, 0)), 2);
    EXPECT_EQ(dated.NeedOpen(When(2021, 6, 16, 10, 30, 0)), 1);

    // A task without a row: no window.
    const STaskTimeObj none = STaskTimeObj::FromCells(5, -1, "", "");
    EXPECT_EQ(none.GetLeftTimeTo(1, before), 0);
    EXPECT_EQ(none.NeedOpen(before), 0);
    EXPECT_EQ(none.NeedClose(before), 1);
    EXPECT_EQ(none.DayOpenState(before), 0);
    // Scripted windows off a core: the hooks cannot be asked, so 0.
    const STaskTimeObj scripted = STaskTimeObj::FromCells(6, STaskTimeObj::kScripted, "", "");
    EXPECT_EQ(scripted.GetLeftTimeTo(1, before), 0);
    EXPECT_EQ(scripted.NeedOpen(before), 0);
    EXPECT_EQ(scripted.NeedClose(before), 1);
}

TEST(TaskTime, WeeklyWindow) {
    const STaskTimeObj w = STaskTimeObj::FromCells(7, STaskTimeObj::kWeekly, "1", "20:00-21:00");
    const _ORV_DATETIME wed = When(2021, 6, 16, 8, 30, 15);  // a Wednesday
    ASSERT_EQ(wed.weekday, 3);
    // Wednesday 8:30 to the next Monday 20:00 is 5 days, 11 hours and 30 minutes; the 15 seconds
    // are dropped, as for a daily window.
    EXPECT_EQ(w.GetLeftTimeTo(1, wed), 5 * 86400 + 11 * 3600 + 30 * 60);
    // This week's Monday has passed, so the week state is 3, while the day state is 0 because the
    // window is not today.
    EXPECT_EQ(w.WeakOpenState(wed), 3);
    EXPECT_EQ(w.DayOpenState(wed), 0);
    const _ORV_DATETIME mon = When(2021, 6, 14, 21, 5, 0);
    ASSERT_EQ(mon.weekday, 1);
    // On the window's own day the time left does not roll over to next week: five minutes after
    // closing it is negative. The week state is still 2 although the day state is already 3.
    EXPECT_LT(w.GetLeftTimeTo(0, mon), 0);
    EXPECT_EQ(w.NeedClose(mon), 1);
    EXPECT_EQ(w.WeakOpenState(mon), 2);
    EXPECT_EQ(w.DayOpenState(mon), 3);
    // The week starts on Sunday, so the day before the window counts as not yet open, state 1.
    EXPECT_EQ(w.WeakOpenState(When(2021, 6, 13, 9, 0, 0)), 1);  // Sunday
}

TEST(TaskTime, CalendarHelpers) {
    // GetWeekDay counts from Monday = 0, so a Saturday is 5. The weekday field of _ORV_DATETIME
    // counts from Sunday = 0, where Monday is 1; the two must not be mixed.
    EXPECT_EQ(STaskTimeObj::GetWeekDay(2000, 1, 1), 5);
    EXPECT_EQ(STaskTimeObj::GetWeekDay(2021, 6, 14), 0);  // a Monday
    EXPECT_EQ(STaskTimeObj::GetWeekDay(2024, 2, 29), 3);

    _ORV_DATETIME out{};
    // At 3:00 today's 5:00 is still to come, so the latest point is yesterday's. At exactly 5:00
    // the point is the moment itself.
    const u32 three = static_cast<u32>(SFromDataTime(When(2021, 6, 15, 3, 0, 0)));
    EXPECT_EQ(STaskTimeObj::FixPointDayTime(three, 5, out), SFromDataTime(When(2021, 6, 14, 5, 0, 0)));
    EXPECT_EQ(out.day, 14);
    EXPECT_EQ(out.hour, 5);
    const u32 five = static_cast<u32>(SFromDataTime(When(2021, 6, 15, 5, 0, 0)));
    EXPECT_EQ(STaskTimeObj::FixPointDayTime(five, 5, out), five);

    // Sunday the 20th goes back six days to Monday the 14th, 5:00. Monday at 4:00 is an hour short
    // of its own point and goes back a whole week, to the 7th.
    const u32 sunday = static_cast<u32>(SFromDataTime(When(2021, 6, 20, 12, 0, 0)));
    EXPECT_EQ(STaskTimeObj::FixPointWeakTime(sunday, 1, 5, out), SFromDataTime(When(2021, 6, 14, 5, 0, 0)));
    EXPECT_EQ(out.weekday, 1);
    const u32 mondayEarly = static_cast<u32>(SFromDataTime(When(2021, 6, 14, 4, 0, 0)));
    EXPECT_EQ(STaskTimeObj::FixPointWeakTime(mondayEarly, 1, 5, out), SFromDataTime(When(2021, 6, 7, 5, 0, 0)));
    const u32 friday = static_cast<u32>(SFromDataTime(When(2021, 7, 2, 9, 0, 0)));
    EXPECT_EQ(STaskTimeObj::FixPointWeakTime(friday, 1, 5, out), SFromDataTime(When(2021, 6, 28, 5, 0, 0)));
    EXPECT_EQ(out.month, 6);  // across the month

    // An unset hour or weekday (-1) counts as 0: the point of a point is itself, so the day's and the week's
    // resets, which compare now with the point of the stored point, come once and not at every check.
    const u32 noon = static_cast<u32>(SFromDataTime(When(2021, 6, 16, 12, 0, 0)));  // a Wednesday
    // Hours and weekdays past the valid range are treated like -1, so each value gives midnight of
    // the same day, and Sunday the 13th for the week.
    for (i32 bad : {-1, 24, 99}) {
        SCOPED_TRACE(bad);
        const i64 day = STaskTimeObj::FixPointDayTime(noon, bad, out);
        EXPECT_EQ(day, SFromDataTime(When(2021, 6, 16, 0, 0, 0)));
        EXPECT_EQ(STaskTimeObj::FixPointDayTime(static_cast<u32>(day), bad, out), day);
        const i64 week = STaskTimeObj::FixPointWeakTime(noon, bad, bad, out);
        EXPECT_EQ(week, SFromDataTime(When(2021, 6, 13, 0, 0, 0)));  // Sunday, weekday 0
        EXPECT_EQ(STaskTimeObj::FixPointWeakTime(static_cast<u32>(week), bad, bad, out), week);
    }
}

TEST(TaskTime, SeriesTable) {
    STaskSeriesCreator c;
    // Rows are counted from 1. Row 0 and row 3, one past the end, answer an empty text or 0
    // instead of failing.
    STaskSeriesCfg* t = tasktest::Load<STaskSeriesCfg>(
        c, {{{"task_series_name", "road"}, {"task_series_abandall", "1"}}, {{"task_series_name", "hunt"}}});
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetStrAttr(2, task_series_name), "hunt");
    EXPECT_EQ(t->GetIntAttr(1, task_series_abandall), 1);
    EXPECT_STREQ(t->GetStrAttr(0, task_series_name), "");
    EXPECT_STREQ(t->GetStrAttr(3, task_series_name), "");
    EXPECT_EQ(t->GetIntAttr(3, task_series_abandall), 0);
    t->Release();
}

}  // namespace
