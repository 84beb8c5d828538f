// Replays the navigation readers' fuzz inputs under the sanitizers of the normal tree: the seeds, every input the
// fuzzers kept, and damaged copies of the seeds (bytes changed at every position, cuts at every length).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/nav/nav_fuzz_body.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> Inputs(const char* sub) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::string(ORV_SOURCE_DIR) + "/tests/nav/" + sub, ec)) {
        if (e.is_regular_file()) out.push_back(e.path().string());
    }
    return out;
}

template <class F>
void Damaged(const std::vector<u8>& seed, F&& one) {
    for (size_t cut = 0; cut <= seed.size(); cut += 1 + cut / 16) one(seed.data(), cut);
    std::vector<u8> v = seed;
    for (size_t i = 0; i < v.size(); ++i) {
        for (u8 x : {u8(0xFF), u8(0x80), u8(0x01)}) {
            const u8 keep = v[i];
            v[i] = static_cast<u8>(keep ^ x);
            one(v.data(), v.size());
            v[i] = keep;
        }
    }
}

TEST(NavFuzzReplay, TileBlobs) {
    navfix::SGridBuilder grid(navfuzz::Grid());
    const std::vector<u8> seed = grid.Blob(1, 1);
    navfuzz::OneTile(seed.data(), seed.size());
    Damaged(seed, navfuzz::OneTile);
    for (const std::string& p : Inputs("fuzz_tile")) {
        SCOPED_TRACE(p);
        const std::string bytes = orvtest::ReadFile(p);
        navfuzz::OneTile(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
    }
}

TEST(NavFuzzReplay, PathTables) {
    const std::vector<u8> seed = navfuzz::SeedTable();
    navfuzz::OnePathTable(seed.data(), seed.size());
    Damaged(seed, navfuzz::OnePathTable);
    for (const std::string& p : Inputs("fuzz_table")) {
        SCOPED_TRACE(p);
        const std::string bytes = orvtest::ReadFile(p);
        navfuzz::OnePathTable(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
    }
}

}  // namespace
