// Replays the kept fuzz inputs of the small regex engine (seeds and every crash once found) under the
// sanitizers of the normal test build.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/tiny_regexp_fuzz_one.h"
#include "tests/support/test_support.h"

namespace {

TEST(TinyRegexpFuzzCases, ReplayEveryKeptInput) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(ORV_SOURCE_DIR) / "tests/platform/fuzz/tiny_regexp";
    int replayed = 0;
    for (const char* dir : {"corpus", "crashes"}) {
        for (const auto& e : fs::directory_iterator(root / dir)) {
            if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
            const std::string bytes = orvtest::ReadFile(e.path().string());
            SCOPED_TRACE(e.path().string());
            EXPECT_EQ(orvfuzz::TinyRegexpOne(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), 0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 10);
}

}  // namespace
