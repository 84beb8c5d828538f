/*
 * Checks the running clocks, the conversion between seconds and calendar fields, text formatting
 * and a seconds-and-microseconds value. Clock tests compare readings taken in a known order, since
 * exact values cannot be predicted. Calendar tests use a fixture that sets the zone to UTC, so
 * their expected numbers hold on a machine in any zone.
 */
#include "platform/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/thread.h"

namespace {

// Runs the test body in a zone without daylight-saving time.
class TimeUtc : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // The C library takes up the changed TZ variable through this call.
        tzset();
    }
};

}  // namespace

TEST(Clock, MillisecondsAreMonotonicAndShareTheOrigin) {
    ASSERT_EQ(STimeInit(), 1);
    u32 a = SGetMilliSecondes();
    u64 b = SGetMilliSecondes64();
    SThreadSleep(30);
    u32 c = SGetMilliSecondes();
    EXPECT_GE(static_cast<u32>(c - a), 30u);
    // The wide reading was taken between the two narrow ones, so its low half must lie between
    // them if both clocks count from the same origin.
    EXPECT_LE(a, static_cast<u32>(b));
    EXPECT_LE(static_cast<u32>(b), c);

    i64 us1 = SGetMicroSecondes();
    SThreadSleep(2);
    EXPECT_GE(SGetMicroSecondes() - us1, 2000);

    i64 now = SGetTime();
    // One second of slack, because the second may change between the two reads.
    EXPECT_LE(std::abs(now - static_cast<i64>(time(nullptr))), 1);
}

// The 32-bit clock is the low half of the 64-bit one: it wraps at 2^32 ms, so an unsigned difference of two
// readings is the elapsed time across the wrap too.
TEST(Clock, MillisecondClockIsTheLowHalfOfTheWideOne) {
    for (int i = 0; i < 200; ++i) {
        const u64 before = SGetMilliSecondes64();
        const u32 narrow = SGetMilliSecondes();
        const u64 after = SGetMilliSecondes64();
        // Subtracting in 32 bits keeps this right across the wrap: with before at 2^32 - 1 and
        // narrow at 0 the difference is 1, not a huge number.
        ASSERT_LE(static_cast<u32>(narrow - static_cast<u32>(before)), after - before);
        if (after == before) {
            EXPECT_EQ(narrow, static_cast<u32>(before));
        }
        // Most passes run within one millisecond; the occasional sleep makes sure that the clock
        // also moves.
        if (i % 50 == 0) SThreadSleep(1);
    }
}

TEST_F(TimeUtc, EpochAndRoundTrip) {
    _ORV_DATETIME d;
    SToDataTime(0, d);
    EXPECT_EQ(d.year, 1970);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 0);
    EXPECT_EQ(d.minute, 0);
    EXPECT_EQ(d.second, 0);
    // Weekdays count from Sunday as 0, and the epoch fell on a Thursday.
    EXPECT_EQ(d.weekday, 4);

    for (i64 t : {0LL, 1234567890LL, 951782400LL /* 2000-02-29 */, 4102444799LL /* 2099-12-31 23:59:59 */}) {
        SToDataTime(t, d);
        EXPECT_EQ(SFromDataTime(d), t);
        i64 out = -1;
        // The seconds come back both as the result and through the reference, which starts at -1
        // so that a missing write would show.
        EXPECT_EQ(SDateToFileTime(d, out), t);
        EXPECT_EQ(out, t);
    }

    _ORV_DATETIME keep;
    // No weekday is 77, so finding it afterwards shows that this conversion leaves the field
    // alone.
    keep.weekday = 77;
    SFileTimeToDate(1234567890, keep);
    EXPECT_EQ(keep.weekday, 77);
    EXPECT_EQ(keep.year, 2009);

    SGetDateTime(d);
    EXPECT_GE(d.year, 2024);
}

TEST_F(TimeUtc, OutOfRangeFieldsNormalise) {
    _ORV_DATETIME d{2009, 13, 1, 0, 0, 0, 0};  // month 13: January of the next year
    _ORV_DATETIME jan{2010, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(SFromDataTime(d), SFromDataTime(jan));
    _ORV_DATETIME day0{2009, 3, 0, 0, 0, 0, 0};  // day 0: the last of February
    _ORV_DATETIME feb28{2009, 2, 28, 0, 0, 0, 0};
    EXPECT_EQ(SFromDataTime(day0), SFromDataTime(feb28));
}

TEST_F(TimeUtc, FormatPadsAndCuts) {
    char buf[32];
    EXPECT_EQ(SFormatTime(1233803105, buf, sizeof(buf)), buf);  // 2009-02-05 03:05:05
    EXPECT_STREQ(buf, "2009-02-05 03:05:05");
    EXPECT_EQ(strlen(buf), 19u);
    char small[11];
    // Eleven bytes hold ten characters and the terminator, which cuts the text right after the
    // date.
    SFormatTime(1233803105, small, sizeof(small));
    EXPECT_STREQ(small, "2009-02-05");
    SFormatNow(buf, sizeof(buf));
    EXPECT_EQ(strlen(buf), 19u);
}

TEST(TimeValue, Normalize) {
    struct {
        i64 s, us, wantS, wantUs;
    } cases[] = {
        {1, -1, 0, 999999}, {0, 2500000, 2, 500000}, {-1, 1, 0, -999999}, {0, -2500000, -2, -500000},
        {3, 0, 3, 0},
    };
    // Normalising keeps the total, brings the microseconds within 999999 either way and gives both
    // parts the same sign: 1 s - 1 us becomes 0 s 999999 us, and -1 s + 1 us becomes 0 s -999999
    // us.
    for (auto& c : cases) {
        STimeValue v;
        v.sec = c.s;
        v.usec = c.us;
        v.Normalize();
        EXPECT_EQ(v.sec, c.wantS) << c.s << " " << c.us;
        EXPECT_EQ(v.usec, c.wantUs) << c.s << " " << c.us;
    }
    STimeValue v;
    v.sec = 0;
    v.usec = 999999;
    // The increment adds one microsecond and carries into the seconds, while the value returned is
    // the one from before.
    STimeValue old = v++;
    EXPECT_EQ(old.usec, 999999);
    EXPECT_EQ(v.sec, 1);
    EXPECT_EQ(v.usec, 0);
    --v;
    EXPECT_EQ(v.sec, 0);
    EXPECT_EQ(v.usec, 999999);
    // The conversion gives whole seconds and drops the 999999 microseconds without rounding.
    EXPECT_EQ(static_cast<i64>(v), 0);
}
