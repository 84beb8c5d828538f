/*
 * Turns a task's date and time cells into a window and tells how far now is from its two edges.
 * Both ways of building a window go through RecTime, which keeps only numbers. GetLeftTimeTo is
 * the shared measure: opening, closing and the day state follow from its sign, while the week
 * state compares weekdays. Scripted windows ask TaskEnv hooks through AskScript with the task id,
 * so that id must be set before the first question.
 */
#include "records/task_time.h"

#include <cstdio>

#include "core/cfg_list.h"
#include "core/tab_config.h"
#include "records/task_cols.h"
#include "records/task_hook.h"

namespace {

constexpr i64 kDay = 86400;

_ORV_DATETIME At(const _ORV_DATETIME& day, i32 hour, i32 minute, i32 second) {
    _ORV_DATETIME t = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

}  // namespace

STaskTimeObj::STaskTimeObj(u32 taskId) {
    const STabConfigHelper* t = SGetCoreCfgChecked<STabConfigHelper>(SWCP_task, SCCP_task);
    const i32 row = static_cast<i32>(taskId) - 1;
    const i32 type = t ? static_cast<i32>(t->GetInt(row, STCC_DATETYPE)) : -1;
    RecTime(type, t ? t->GetStr(row, STCC_DATEPARAM) : "", t ? t->GetStr(row, STCC_TIMEPARAM) : "");
    m_taskId = taskId;
}

STaskTimeObj STaskTimeObj::FromCells(u32 taskId, i32 type, const char* date, const char* time) {
    STaskTimeObj o;
    o.RecTime(type, date, time);
    o.m_taskId = taskId;
    return o;
}

void STaskTimeObj::RecTime(i32 type, const char* date, const char* time) {
    m_type = type;
    m_year = m_month = m_day = 0;
    m_openHour = m_openMinute = m_closeHour = m_closeMinute = 0;
    if (!date) date = "";
    if (type == kFixedDate) {
        std::sscanf(date, "%d-%d-%d", &m_year, &m_month, &m_day);
    } else if (type == kWeekly) {
        std::sscanf(date, "%d", &m_day);
    }
    if (!time || !*time) time = "00:00-23:59";
    std::sscanf(time, "%d:%d-%d:%d", &m_openHour, &m_openMinute, &m_closeHour, &m_closeMinute);
    // Texts are content: keep the arithmetic defined for any numbers they hold.
    const i64 d = (static_cast<i64>(m_closeMinute) - m_openMinute + (static_cast<i64>(m_closeHour) - m_openHour) * 60) * 60;
    // "20:00-21:30" gives (30 - 0 + (21 - 20) * 60) * 60 = 5400, and the default text 86340.
    m_duration = static_cast<i32>(static_cast<u32>(d));
}

_ORV_DATETIME STaskTimeObj::Now() {
    _ORV_DATETIME now{};
    SGetDateTime(now);
    return now;
}

i32 STaskTimeObj::AskScript(const char* hook, i32 withToOpen, u32 toOpen) const {
    STaskHook h(hook);
    h.Num(m_taskId);
    if (withToOpen) h.Num(toOpen);
    return h.Call() ? h.Int(0) : 0;
}

i64 STaskTimeObj::GetLeftTimeTo(u32 toOpen, const _ORV_DATETIME& now) const {
    const i32 h = toOpen ? m_openHour : m_closeHour;
    const i32 m = toOpen ? m_openMinute : m_closeMinute;
    switch (m_type) {
        case kFixedDate: {
            _ORV_DATETIME target = At(now, h, m, 0);
            target.year = m_year;
            target.month = m_month;
            target.day = m_day;
            return SFromDataTime(target) - SFromDataTime(now);
        }
        case kDaily:
            return SFromDataTime(At(now, h, m, now.second)) - SFromDataTime(now);
        case kWeekly: {
            const i32 w = m_day;
            const i32 today = now.weekday;
            // With today 5 and w 2 the day is 7 - (5 - 2) = 4 days ahead. On the day itself it
            // stays 0 even after the hour has passed, so the distance is negative until midnight
            // instead of jumping a week.
            const i32 days = w == today ? 0 : (w > today ? w - today : 7 - (today - w));
            return SFromDataTime(At(now, h, m, now.second)) + days * kDay - SFromDataTime(now);
        }
        case kScripted:
            return AskScript("CustomLeftTimeToOpen", 1, toOpen);
        default:
            // An unknown type has both distances 0, so NeedOpen answers 0 and NeedClose 1.
            return 0;
    }
}

i32 STaskTimeObj::NeedOpen(const _ORV_DATETIME& now) const {
    if (m_type == kScripted) return AskScript("ChkEnable", 0, 0);
    // The opening edge belongs to the window, the closing edge does not: daily 20:00-21:30 answers
    // 1 at 20:00:15 and 0 at 21:30:15.
    if (GetLeftTimeTo(1, now) > 0) return 0;
    return GetLeftTimeTo(0, now) > 0 ? 1 : 0;
}

i32 STaskTimeObj::NeedClose(const _ORV_DATETIME& now) const {
    // A missing or failing ChkEnable also reads as 0, so such a window asks to be closed.
    if (m_type == kScripted) return AskScript("ChkEnable", 0, 0) == 0 ? 1 : 0;
    return GetLeftTimeTo(0, now) < 1 ? 1 : 0;
}

i32 STaskTimeObj::DayOpenState(const _ORV_DATETIME& now) const {
    // Tested before the type, so a scripted window with equal opening and closing times answers 0
    // without asking its hook.
    if (m_duration == 0) return 0;
    switch (m_type) {
        case kFixedDate:
            if (now.year != m_year || now.month != m_month || now.day != m_day) return 0;
            break;
        case kDaily:
            break;
        case kWeekly:
            if (now.weekday != m_day) return 0;
            break;
        case kScripted:
            return AskScript("DayOpenState", 0, 0);
        default:
            // No window kind (a task without a row included): no window today.
            return 0;
    }
    // A distance of 0 still counts as before the edge: daily 20:00-21:30 gives 1 through 20:00:59,
    // 2 through 21:30:59, then 3.
    if (GetLeftTimeTo(1, now) >= 0) return 1;
    if (GetLeftTimeTo(0, now) >= 0) return 2;
    return 3;
}

i32 STaskTimeObj::WeakOpenState(const _ORV_DATETIME& now) const {
    // The numbers start at Sunday, so the week runs Sunday to Saturday: for m_day 3, Monday (1)
    // gives 1 and Friday (5) gives 3.
    if (m_type == kWeekly) {
        if (now.weekday < m_day) return 1;
        return now.weekday > m_day ? 3 : 2;
    }
    if (m_type == kScripted) return AskScript("WeakOpenState", 0, 0);
    return 2;
}

i32 STaskTimeObj::GetWeekDay(i32 year, i32 month, i32 day) {
    if (month == 1 || month == 2) {
        month += 12;
        year -= 1;
    }
    // January and February count as months 13 and 14 of the year before: 2024-01-01 sums to 1 + 26
    // + 8 + 2023 + 505 - 20 + 5 = 2548, and 2548 % 7 = 0, Monday. Do not compare the result with
    // m_day, which counts from Sunday.
    const i64 v = static_cast<i64>(day) + 2 * month + (3 * month + 3) / 5 + year + year / 4 - year / 100 + year / 400;
    return static_cast<i32>(v % 7);
}

i64 STaskTimeObj::FixPointDayTime(u32 time, i32 hour, _ORV_DATETIME& out) { return SFixPointDayTime(time, hour, out); }

i64 STaskTimeObj::FixPointWeakTime(u32 time, i32 weekday, i32 hour, _ORV_DATETIME& out) {
    return SFixPointWeakTime(time, weekday, hour, out);
}
