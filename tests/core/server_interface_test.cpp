/*
 * Checks how the server settles its world count and pool sizes, and which console input makes its
 * wait loop return. The sizing tests compare results with fixed numbers. The console tests run
 * SConsoleWaitQuit on a second thread, because it blocks, and watch an atomic flag that is set
 * once it has returned. ConsoleFeed drives the loop through a pipe, while the end-of-input test
 * needs a named pipe, which a second writer can open after the first has closed it.
 */
#include "core/server_interface_imp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace {

// A setting above 0 is taken as it is, even past 64. At 0 or below the processor count decides,
// held to 1..64: 96 gives 64 and -5 gives 1.
TEST(ServerInterface, WorldNumFromTheSettingOrTheProcessors) {
    struct {
        i32 setting, processors, expected;
    } cases[] = {{0, 96, 64}, {0, 0, 1}, {-1, 8, 8}, {0, 64, 64}, {0, 65, 64}, {100, 4, 100}, {3, 96, 3},
                 {-1, -5, 1}};
    for (auto c : cases)
        EXPECT_EQ(SSettleWorldNum(c.setting, c.processors), c.expected) << c.setting << " " << c.processors;
}

// Each player counts for 2 maps, 534 items, 4 objs, 4 missles and 832 navigation blocks.
TEST(ServerInterface, PoolAndNavigationSizesFromThePlayerLimit) {
    SProcessPoolSizes s = SCalcPoolSizes(1000);
    EXPECT_EQ(s.players, 1000);
    EXPECT_EQ(s.maps, 2000);
    EXPECT_EQ(s.items, 534000);
    EXPECT_EQ(s.objs, 4000);
    EXPECT_EQ(s.missles, 4000);
    EXPECT_EQ(SCalcNavBlocks(1000), 832000u);
    // Limits far beyond any machine clamp instead of wrapping.
    SProcessPoolSizes big = SCalcPoolSizes(0x7FFFFFFF);
    EXPECT_EQ(big.items, 0x7FFFFFFF);
    EXPECT_EQ(big.maps, 0x7FFFFFFF);
    EXPECT_EQ(SCalcNavBlocks(0x7FFFFFFF), 0xFFFFFFFFu);
}

// Feeds the console loop through a pipe and reports when it returned.
class ConsoleFeed {
public:
    ConsoleFeed() {
        EXPECT_EQ(pipe(m_fds), 0);
        m_in = fdopen(m_fds[0], "r");
        m_thread = std::thread([this] {
            SConsoleWaitQuit(m_in);
            m_done = 1;
        });
    }
    ~ConsoleFeed() {
        // A loop that is still waiting gets a quit line first, or the join would never return.
        if (!m_done) Write("q\n");
        m_thread.join();
        if (m_fds[1] >= 0) close(m_fds[1]);
        // This also closes m_fds[0], which fdopen handed to the stream.
        fclose(m_in);
    }
    void Write(const std::string& s) { ASSERT_EQ(write(m_fds[1], s.data(), s.size()), (ssize_t)s.size()); }
    void CloseInput() {
        close(m_fds[1]);
        m_fds[1] = -1;
    }
    bool DoneWithin(int ms) {
        for (int i = 0; i < ms / 5; ++i) {
            if (m_done) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_done.load() != 0;
    }

private:
    int m_fds[2] = {-1, -1};
    FILE* m_in = nullptr;
    std::atomic<int> m_done{0};
    std::thread m_thread;
};

TEST(ServerInterface, ConsoleIgnoresOtherLinesAndQuitsOnQ) {
    ConsoleFeed feed;
    feed.Write("x\n\n  q\nhello\n");
    // An overlong line whose 256th character is q does not quit either.
    feed.Write(std::string(255, 'a') + "q\n");
    EXPECT_FALSE(feed.DoneWithin(300));
    feed.Write("Quit\n");
    EXPECT_TRUE(feed.DoneWithin(5000));
}

TEST(ServerInterface, UpperCaseQQuits) {
    ConsoleFeed feed;
    feed.Write("Quit now\n");
    EXPECT_TRUE(feed.DoneWithin(5000));
}

TEST(ServerInterface, EndOfInputDoesNotEndTheConsoleLoop) {
    orvtest::TempDir dir;
    std::string fifo = dir.file("console");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<int> done{0};
    // Opening the read end waits for a writer, so the first writer opens first on this thread.
    std::thread reader([&] {
        FILE* in = fopen(fifo.c_str(), "r");
        ASSERT_NE(in, nullptr);
        SConsoleWaitQuit(in);
        done = 1;
        fclose(in);
    });
    FILE* out = fopen(fifo.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fputs("x\n", out);
    fclose(out);  // end of input for the reader
    // Leaves the reader time to meet the end of input, so a loop that stopped there would have set
    // done.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(done.load(), 0);
    out = fopen(fifo.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fputs("quit\n", out);
    fclose(out);
    reader.join();
    EXPECT_EQ(done.load(), 1);
}

}  // namespace
