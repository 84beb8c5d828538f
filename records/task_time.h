// A task's time window (fixed date, daily, weekly or decided by the task scripts), read from the datetype,
// dateparam and timeparam columns of its task table row, and the daily and weekly reset points of the server.
// STaskTimeObj is a value built on demand on the calling core's runner (its table and scripts are that core's:
// a world's or the center's).
#pragma once
#include "platform/base.h"
#include "platform/time.h"

class STaskTimeObj {
public:
    enum { kFixedDate = 0, kDaily = 1, kWeekly = 2, kScripted = 3 };

    // Reads the window of the calling core's task table row taskId - 1 (a missing row: type -1, no window).
    explicit STaskTimeObj(u32 taskId);
    // Fills the fields: type 0 takes the date "%d-%d-%d", type 2 the weekday number (0 = Sunday); time is
    // "%d:%d-%d:%d", "00:00-23:59" when empty. Unparsed fields stay 0.
    void RecTime(i32 type, const char* date, const char* time);

    // Seconds from now to the opening (toOpen nonzero) or the closing; negative once passed. Daily and weekly
    // windows keep now's second, so they count whole minutes. Type 3 asks TaskEnv:CustomLeftTimeToOpen.
    i64 GetLeftTimeTo(u32 toOpen) const { return GetLeftTimeTo(toOpen, Now()); }
    i64 GetLeftTimeTo(u32 toOpen, const _ORV_DATETIME& now) const;
    // 1 when the window should be opened / closed now; type 3 asks TaskEnv:ChkEnable.
    i32 NeedOpen() const { return NeedOpen(Now()); }
    i32 NeedOpen(const _ORV_DATETIME& now) const;
    i32 NeedClose() const { return NeedClose(Now()); }
    i32 NeedClose(const _ORV_DATETIME& now) const;
    // Today's window: 0 none, 1 before, 2 open, 3 after; type 3 asks TaskEnv:DayOpenState.
    i32 DayOpenState() const { return DayOpenState(Now()); }
    i32 DayOpenState(const _ORV_DATETIME& now) const;
    // The week: 1 before the window's weekday, 2 on it (and for daily and dated windows), 3 after; type 3 asks
    // TaskEnv:WeakOpenState.
    i32 WeakOpenState() const { return WeakOpenState(Now()); }
    i32 WeakOpenState(const _ORV_DATETIME& now) const;

    // The weekday of a date, 0 = Monday.
    static i32 GetWeekDay(i32 year, i32 month, i32 day);
    // The latest moment at or before time whose clock shows hour:00:00; out gets its calendar fields.
    static i64 FixPointDayTime(u32 time, i32 hour, _ORV_DATETIME& out);
    // The latest moment at or before time on weekday (0 = Sunday) at hour:00:00; out gets its fields.
    static i64 FixPointWeakTime(u32 time, i32 weekday, i32 hour, _ORV_DATETIME& out);

    i32 m_type = 0;
    i32 m_year = 0;
    i32 m_month = 0;
    i32 m_day = 0;  // type 0: day of the month; type 2: weekday, 0 = Sunday
    i32 m_openHour = 0;
    i32 m_openMinute = 0;
    i32 m_closeHour = 0;
    i32 m_closeMinute = 0;
    i32 m_duration = 0;  // seconds
    u32 m_taskId = 0;

private:
    STaskTimeObj() = default;
    static _ORV_DATETIME Now();
    // The hook's integer answer, 0 when it is missing or answers nothing.
    i32 AskScript(const char* hook, i32 withToOpen, u32 toOpen) const;

public:
    // A window from the three cells without a table (tests and tools).
    static STaskTimeObj FromCells(u32 taskId, i32 type, const char* date, const char* time);
};
