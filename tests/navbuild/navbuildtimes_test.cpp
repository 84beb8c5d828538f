/*
 * Checks the fixed limits of the build log, how the current log is installed and removed, and that
 * timing counters stay zero while the clock is stopped. The log and the times are reached through
 * global pointers, so each test that sets one also clears it before ending.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildtimes.h"
#include "tests/navbuild/navbuild_scene.h"

namespace {

TEST(NavBuildLog, KeepsAThousandMessagesAndDropsTheNext) {
    auto log = std::make_unique<SNBLog>();
    // Each message takes 3 bytes: kind, digit and terminator.
    for (int i = 0; i < 1001; ++i) log->Log(SNB_LOG_NOTE, "%d", i % 10);
    EXPECT_EQ(log->m_messageCount, 1000);
    EXPECT_EQ(log->m_textLen, 3000);
    EXPECT_EQ(log->m_messages[999][0], SNB_LOG_NOTE);
    EXPECT_STREQ(log->m_messages[999] + 1, "9");
}

TEST(NavBuildLog, ACutMessageFillsTheBuffer) {
    auto log = std::make_unique<SNBLog>();
    const std::string big(7990, 'a');
    log->Log(SNB_LOG_ERROR, "%s", big.c_str());  // 7992 used
    // Kind, five characters and terminator use 7 of the 8 bytes, leaving too little for the next
    // message.
    log->Log(SNB_LOG_ERROR, "%s", "0123456789");  // room 8: stored cut to 5 characters
    ASSERT_EQ(log->m_messageCount, 2);
    EXPECT_STREQ(log->m_messages[1] + 1, "01234");
    EXPECT_GE(log->m_textLen, 7999);
    log->Log(SNB_LOG_NOTE, "x");
    EXPECT_EQ(log->m_messageCount, 2);
}

TEST(NavBuildLog, TheCurrentLogIsUninstalledWithIt) {
    {
        SNBLog* log = new SNBLog;
        SNBSetLog(log);
        EXPECT_EQ(SNBGetLog(), log);
        // Deleting the log must clear the global pointer, or later logging would use freed memory.
        delete log;
    }
    EXPECT_EQ(SNBGetLog(), nullptr);
}

TEST(NavBuildTimes, TheStoppedClockLeavesEveryCounterZero) {
    EXPECT_EQ(SNBGetPerformanceTimer(), 0);
    EXPECT_EQ(SNBGetDeltaTimeUsec(5, 1000000), 0);
    SNBBuildTimes t;
    std::memset(&t, 0, sizeof t);
    SNBSetBuildTimes(&t);
    navbscene::SScene sc;
    sc.Floor(0, 0, 2, 2, 0);
    const float bmin[3] = {0, 0, 0}, bmax[3] = {2, 1, 2};
    navbscene::SHeightfield h(10, 10, bmin, bmax, 0.2f, 0.1f);
    navbscene::SCompact c;
    ASSERT_TRUE(navbscene::BuildCompact(sc, h, c, 5, 2));
    SNBSetBuildTimes(nullptr);
    // Ties the loop below to the struct's size, so an added counter cannot go unchecked.
    static_assert(sizeof(SNBBuildTimes) == 21 * 4);
    const i32* counters = reinterpret_cast<const i32*>(&t);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(counters[i], 0) << "counter " << i + 1;
}

}  // namespace
