// Clocks and local-calendar conversions.
//
// SGetMilliSecondes is the clock of every timer and time-out: u32 milliseconds since STimeInit (or the first
// reading), from the monotonic clock, so setting the system time does not move it. It wraps after about 49.7
// days; compare readings by unsigned subtraction. Timers that may run longer use SGetMilliSecondes64, which
// shares its origin and never wraps.
#pragma once
#include "platform/base.h"

// Local calendar fields.
struct _ORV_DATETIME {
    i32 year;     // four digits
    i32 month;    // 1-12
    i32 day;      // 1-31
    i32 hour;     // 0-23
    i32 minute;   // 0-59
    i32 second;   // 0-59 (60 on a leap second)
    i32 weekday;  // 0-6, Sunday 0
};

// Current Unix time in seconds (wall clock).
i64 SGetTime();
// Milliseconds since the clock's origin, cut to 32 bits. Any thread.
u32 SGetMilliSecondes();
// Milliseconds since the same origin, 64 bits. Any thread.
u64 SGetMilliSecondes64();
// The monotonic clock in microseconds; origin is the platform's (boot).
i64 SGetMicroSecondes();
// Fixes the millisecond clock's origin (call once at kernel start-up, before other threads); → 1.
i32 STimeInit();

// The local calendar fields of unixTime.
void SToDataTime(i64 unixTime, _ORV_DATETIME& dateTime);
// The local calendar fields of now.
void SGetDateTime(_ORV_DATETIME& dateTime);
// The Unix time of the first six fields read as local time with daylight-saving time not in effect; the
// weekday is ignored and out-of-range fields are normalised (month 13 is January of the next year).
i64 SFromDataTime(const _ORV_DATETIME& dateTime);
// As SToDataTime, leaving the weekday untouched.
void SFileTimeToDate(i64 unixTime, _ORV_DATETIME& dateTime);
// As SFromDataTime, also storing the result in unixTime; → the result.
i64 SDateToFileTime(const _ORV_DATETIME& dateTime, i64& unixTime);
// The latest moment at or before time whose clock shows hour:00:00; out gets its calendar fields.
i64 SFixPointDayTime(u32 time, i32 hour, _ORV_DATETIME& out);
// The latest moment at or before time on weekday (0 = Sunday) at hour:00:00; out gets its fields.
i64 SFixPointWeakTime(u32 time, i32 weekday, i32 hour, _ORV_DATETIME& out);
// Writes the local time as "YYYY-MM-DD hh:mm:ss" (19 characters and a zero), cut to size; → buffer.
char* SFormatTime(i64 unixTime, char* buffer, u32 size);
// SFormatTime of now; the log writer stamps its lines with it.
char* SFormatNow(char* buffer, u32 size);

// Seconds and microseconds.
struct STimeValue {
    i64 sec = 0;
    i64 usec = 0;

    // Carries whole seconds out of usec until |usec| < 1 000 000, then gives both parts the same sign.
    void Normalize();
    STimeValue& operator++();
    STimeValue operator++(int);
    STimeValue& operator--();
    STimeValue operator--(int);
    // No plain-number form on this platform: reads as 0, and assigning one changes nothing.
    explicit operator i64() const { return 0; }
    STimeValue& operator=(i64) { return *this; }
};
