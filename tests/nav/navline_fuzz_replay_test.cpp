// Replays the line-check fuzz seed, its cuts and one-byte damages, and whatever the fuzz runs kept.
#include <gtest/gtest.h>

#include "tests/nav/navline_fuzz_body.h"
#include "tests/nav/nav_replay.h"
#include "tests/support/test_support.h"

namespace {

using navreplay::Inputs;

TEST(NavLineFuzzReplay, SeedCutsAndDamages) {
    ASSERT_EQ(SNavInit(4096), 1);
    const auto seeds = Inputs("fuzz_line");
    ASSERT_FALSE(seeds.empty());
    for (const std::string& f : seeds) {
        SCOPED_TRACE(f);
        const std::string bytes = orvtest::ReadFile(f);
        const u8* p = reinterpret_cast<const u8*>(bytes.data());
        for (size_t n = 0; n <= bytes.size(); n += 7) linefuzz::LineInput(p, n);
        // Damage the segment ends and the cube records (one in three bytes keeps the run short).
        for (size_t i = 0; i < bytes.size(); i += 3) {
            for (u8 v : {u8{0}, u8{0xFF}, u8{0xC0}}) {
                std::string d = bytes;
                d[i] = static_cast<char>(v);
                linefuzz::LineInput(reinterpret_cast<const u8*>(d.data()), d.size());
            }
        }
    }
    navreplay::ReplayAll("fuzz_line_found", linefuzz::LineInput);
    SNavUnInit();
}

}  // namespace
