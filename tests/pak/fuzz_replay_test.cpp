// Replays the archive reader's kept fuzz inputs: the seed archives (which must read back whole) and every input
// the fuzzer found (which must be refused or read without a fault).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/pak/pak_fuzz_body.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> Inputs(const char* sub) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::string(ORV_SOURCE_DIR) + "/tests/pak/" + sub, ec)) {
        if (e.is_regular_file()) out.push_back(e.path().string());
    }
    return out;
}

TEST(PakFuzzReplay, SeedArchivesReadWhole) {
    auto seeds = Inputs("fuzz_corpus");
    ASSERT_FALSE(seeds.empty());
    for (const std::string& p : seeds) {
        SCOPED_TRACE(p);
        SPAKArchive* ar = nullptr;
        ASSERT_EQ(1u, SPakOpenArchive(p.c_str(), 0, 0, &ar));
        SPAK_FIND_DATA fd;
        SPAKSearch* s = SPakFindFirstFile(ar, "*", &fd, nullptr);
        ASSERT_NE(nullptr, s);
        do {
            if (std::string(fd.fileName) == "(attributes)") continue;  // cannot hold its own checksum
            EXPECT_EQ(1u, SPakVerifyFile(ar, fd.fileName, SPAK_VERIFY_CRC32 | SPAK_VERIFY_MD5)) << fd.fileName;
        } while (SPakFindNextFile(s, &fd));
        SPakFindClose(s);
        SPakCloseArchive(ar);
        std::string bytes = orvtest::ReadFile(p);
        pakfuzz::OneInput(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
    }
}

TEST(PakFuzzReplay, FoundInputsAreHandled) {
    for (const std::string& p : Inputs("fuzz_found")) {
        SCOPED_TRACE(p);
        std::string bytes = orvtest::ReadFile(p);
        pakfuzz::OneInput(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
    }
}

}  // namespace
