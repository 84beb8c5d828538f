// The pass-time figures behind the server's status line: percentiles from the histogram, and each reading
// starting the figures again.
#include <gtest/gtest.h>

#include <cstring>

#include "logging/efstat.h"

TEST(PassTimes, PercentilesComeFromTheBucketsAndAReadingStartsThemAgain) {
    SPassTimes t;
    EXPECT_EQ(t.Used(), 0u);
    // 98 short passes, one of 5 ms and one of 40 ms.
    for (int i = 0; i < 98; ++i) t.Add(100);
    t.Add(5000);
    t.Add(40000);
    EXPECT_EQ(t.Used(), 1u);
    SPassTimes::SFigures f = t.Take();
    EXPECT_EQ(f.passes, 100u);
    // The reported value is the top of the sample's bucket, at most about 3 % above it.
    EXPECT_GE(f.p50Ms, 0.100);
    EXPECT_LT(f.p50Ms, 0.1032);
    EXPECT_GE(f.p99Ms, 5.0);
    EXPECT_LT(f.p99Ms, 5.16);
    EXPECT_DOUBLE_EQ(f.maxMs, 40.0);

    SPassTimes::SFigures again = t.Take();
    EXPECT_EQ(again.passes, 0u);
    EXPECT_EQ(again.maxMs, 0.0);

    // A pass under a target stays under it when it is within the bucket width of it: 4.7 ms reads below 5.
    for (i64 us : {i64(33), i64(1000), i64(4700), i64(4999), i64(123457)}) {
        t.Add(us);
        f = t.Take();
        EXPECT_GE(f.p99Ms * 1000, static_cast<double>(us)) << us;
        EXPECT_LT(f.p99Ms * 1000, static_cast<double>(us) * 1.032) << us;
    }
    t.Add(4700);
    EXPECT_LT(t.Take().p99Ms, 5.0);

    // Exact below 32 microseconds; a negative time counts as 0; huge times land in the last buckets.
    t.Add(-5);
    t.Add(31);
    t.Add(i64(1) << 40);
    f = t.Take();
    EXPECT_EQ(f.passes, 3u);
    EXPECT_DOUBLE_EQ(f.p50Ms, 0.031);
    EXPECT_DOUBLE_EQ(f.maxMs, static_cast<double>(i64(1) << 40) / 1000.0);
}

TEST(PassTimes, StatusLineNamesEveryCoreThatPassedAndTheResidentMemory) {
    ASSERT_NE(SPassTimesOf(0), nullptr);
    ASSERT_NE(SPassTimesOf(SPassTimes::kMaxWorlds), nullptr);
    EXPECT_EQ(SPassTimesOf(SPassTimes::kMaxWorlds + 1), nullptr);
    SPassTimesOf(0)->Add(2000);
    SPassTimesOf(3)->Add(300);
    char line[512];
    SPassStatusLine(line, sizeof line);
    EXPECT_EQ(std::strncmp(line, "Status rss_kb=", 14), 0) << line;
    EXPECT_GT(SResidentKb(), 0u);
    EXPECT_NE(std::strstr(line, " center passes=1 p50_ms=2."), nullptr) << line;
    EXPECT_NE(std::strstr(line, " world3 passes=1 p50_ms=0.3"), nullptr) << line;
    EXPECT_EQ(std::strstr(line, "world1 "), nullptr) << line;
    // A short buffer is cut, not overrun.
    char small[20];
    std::memset(small, 'x', sizeof small);
    SPassStatusLine(small, 16);
    EXPECT_EQ(small[16], 'x');
    EXPECT_LT(std::strlen(small), 16u);
}
