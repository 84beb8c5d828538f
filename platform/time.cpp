/*
 * Reads the wall and monotonic clocks and converts between Unix seconds and local calendar fields.
 * Both directions use the C library's local time zone, LocalTm on the way out and mktime on the
 * way in. The fix-point functions break a time into fields, step back a day or a week when the
 * wanted moment is still ahead, then overwrite the fields and rebuild the time from them. The
 * millisecond readings share one origin, set by whichever of them comes first.
 */
#include "platform/time.h"

#include <sys/time.h>
#include <time.h>

#include <cstdio>

namespace {

i64 MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<i64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The origin of the millisecond clocks, fixed by the first reading.
i64 OriginNs() {
    static const i64 origin = MonotonicNs();
    return origin;
}

tm LocalTm(i64 unixTime) {
    time_t t = static_cast<time_t>(unixTime);
    tm out{};
    localtime_r(&t, &out);
    return out;
}

}  // namespace

i64 SGetTime() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec;
}

u64 SGetMilliSecondes64() {
    // The origin is taken in its own statement before the clock is read again. In one expression
    // the two reads could run in either order, and on the very first call the difference could
    // come out negative and turn into a huge unsigned value.
    i64 origin = OriginNs();
    return static_cast<u64>((MonotonicNs() - origin) / 1000000LL);
}

u32 SGetMilliSecondes() { return static_cast<u32>(SGetMilliSecondes64()); }

i64 SGetMicroSecondes() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<i64>(ts.tv_sec) * 1000000LL + ts.tv_nsec / 1000;
}

i32 STimeInit() {
    SGetMilliSecondes();
    SGetMicroSecondes();
    return 1;
}

void SToDataTime(i64 unixTime, _ORV_DATETIME& dateTime) {
    SFileTimeToDate(unixTime, dateTime);
    dateTime.weekday = LocalTm(unixTime).tm_wday;
}

void SGetDateTime(_ORV_DATETIME& dateTime) { SToDataTime(SGetTime(), dateTime); }

i64 SFromDataTime(const _ORV_DATETIME& dateTime) {
    tm t{};
    t.tm_year = dateTime.year - 1900;
    t.tm_mon = dateTime.month - 1;
    t.tm_mday = dateTime.day;
    t.tm_hour = dateTime.hour;
    t.tm_min = dateTime.minute;
    t.tm_sec = dateTime.second;
    t.tm_isdst = 0;
    return static_cast<i64>(mktime(&t));
}

namespace {
constexpr i64 kDay = 86400;
constexpr i64 kWeek = 604800;

// The day's hour:00:00; out gets the fields of that moment.
i64 OnTheHour(_ORV_DATETIME& out, i32 hour) {
    out.hour = hour;
    out.minute = 0;
    out.second = 0;
    const i64 t = SFromDataTime(out);
    SToDataTime(t, out);
    return t;
}

// A setting left unset reads -1, and no clock shows -1:00:00. Such an hour or weekday counts as 0, so that a
// point is its own point and a reset taken at it does not come again at every check.
i32 InRange(i32 v, i32 top) { return v < 0 || v > top ? 0 : v; }
}  // namespace

i64 SFixPointDayTime(u32 time, i32 hour, _ORV_DATETIME& out) {
    hour = InRange(hour, 23);
    SToDataTime(time, out);
    // With hour 5 and a time of 03:10, today's 05:00 has not come yet, so the fields are taken
    // from a day earlier. Times within the first day of the epoch use 0 instead of going negative.
    if (out.hour < hour) SToDataTime(time >= kDay ? time - kDay : 0, out);
    return OnTheHour(out, hour);
}

i64 SFixPointWeakTime(u32 time, i32 weekday, i32 hour, _ORV_DATETIME& out) {
    weekday = InRange(weekday, 6);
    hour = InRange(hour, 23);
    SToDataTime(time, out);
    if (out.weekday < weekday || (out.weekday == weekday && out.hour < hour)) {
        SToDataTime(time >= kWeek ? time - kWeek : 0, out);
    }
    // The day may leave the month here; mktime carries it over. For weekday 5 asked on a Wednesday
    // (3), the step back lands on last week's Wednesday, and adding 2 gives that week's Friday.
    out.day += weekday - out.weekday;
    out.weekday = weekday;
    return OnTheHour(out, hour);
}

void SFileTimeToDate(i64 unixTime, _ORV_DATETIME& dateTime) {
    tm t = LocalTm(unixTime);
    dateTime.year = t.tm_year + 1900;
    dateTime.month = t.tm_mon + 1;
    dateTime.day = t.tm_mday;
    dateTime.hour = t.tm_hour;
    dateTime.minute = t.tm_min;
    dateTime.second = t.tm_sec;
}

i64 SDateToFileTime(const _ORV_DATETIME& dateTime, i64& unixTime) {
    unixTime = SFromDataTime(dateTime);
    return unixTime;
}

char* SFormatTime(i64 unixTime, char* buffer, u32 size) {
    if (!buffer || size == 0) return buffer;
    tm t = LocalTm(unixTime);
    snprintf(buffer, size, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
    return buffer;
}

char* SFormatNow(char* buffer, u32 size) { return SFormatTime(SGetTime(), buffer, size); }

void STimeValue::Normalize() {
    sec += usec / 1000000;
    usec %= 1000000;
    // After the carry the signs can still differ: 1 s and -200000 us becomes 0 s and 800000 us.
    if (sec > 0 && usec < 0) {
        sec -= 1;
        usec += 1000000;
    } else if (sec < 0 && usec > 0) {
        sec += 1;
        usec -= 1000000;
    }
}

STimeValue& STimeValue::operator++() {
    ++usec;
    Normalize();
    return *this;
}

STimeValue STimeValue::operator++(int) {
    STimeValue old = *this;
    ++*this;
    return old;
}

STimeValue& STimeValue::operator--() {
    --usec;
    Normalize();
    return *this;
}

STimeValue STimeValue::operator--(int) {
    STimeValue old = *this;
    --*this;
    return old;
}
