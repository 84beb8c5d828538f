// Replays the navigation readers' fuzz inputs under the sanitizers of the normal tree: the seeds, every input the
// fuzzers kept, and damaged copies of the seeds (bytes changed at every position, cuts at every length).
#include <gtest/gtest.h>

#include "tests/nav/nav_fuzz_body.h"
#include "tests/nav/nav_replay.h"
#include "tests/support/test_support.h"

namespace {

using navreplay::Inputs;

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
    navreplay::ReplayAll("fuzz_tile", navfuzz::OneTile);
}

TEST(NavFuzzReplay, PathTables) {
    const std::vector<u8> seed = navfuzz::SeedTable();
    navfuzz::OnePathTable(seed.data(), seed.size());
    Damaged(seed, navfuzz::OnePathTable);
    navreplay::ReplayAll("fuzz_table", navfuzz::OnePathTable);
}

}  // namespace
