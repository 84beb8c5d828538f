// Replays the builder readers' fuzz inputs under the sanitizers of the normal tree: the fixture files behind each
// reader's pick byte, damaged copies of them, and whatever the fuzz runs kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/navbuild/navinput_fuzz_body.h"
#include "tests/support/test_support.h"

namespace {

const std::string kDir = std::string(ORV_SOURCE_DIR) + "/tests/navbuild/";

std::vector<u8> Seed(u8 pick, const std::string& body) {
    std::vector<u8> v(1, pick);
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

void Damaged(std::vector<u8> v) {
    for (size_t cut = 0; cut <= v.size(); cut += 1 + cut / 8) navinputfuzz::One(v.data(), cut);
    for (size_t i = 1; i < v.size(); ++i) {
        for (u8 x : {u8(0xFF), u8(0x21)}) {
            const u8 keep = v[i];
            v[i] = static_cast<u8>(keep ^ x);
            navinputfuzz::One(v.data(), v.size());
            v[i] = keep;
        }
    }
}

TEST(NavInputFuzzReplay, SeedsDamagedAndKept) {
    Damaged(Seed(0, orvtest::ReadFile(kDir + "data/plane_box.obj")));
    Damaged(Seed(0, orvtest::ReadFile(kDir + "data/stairs_ramp.obj")));
    Damaged(Seed(1, orvtest::ReadFile(kDir + "data/scene.geom")));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(kDir + "fuzz_input", ec)) {
        if (!e.is_regular_file()) continue;
        SCOPED_TRACE(e.path().string());
        const std::string bytes = orvtest::ReadFile(e.path().string());
        navinputfuzz::One(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
        if (bytes.size() < 4096) Damaged(std::vector<u8>(bytes.begin(), bytes.end()));
    }
}

}  // namespace
