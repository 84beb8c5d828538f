// Replays the cube and collision-model fuzz seeds (which must read back whole), every cut and many one-byte
// damages of them, and whatever the fuzz runs kept.
#include <gtest/gtest.h>

#include "tests/nav/navcube_fuzz_body.h"
#include "tests/nav/nav_replay.h"
#include "tests/support/test_support.h"

namespace {

using navreplay::Inputs;

// Feeds one every cut from empty to whole, then each byte replaced in turn by four values, which
// makes 5 * size + 1 runs. Results are not checked: a run passes by returning.
void Damaged(const std::string& bytes, void (*one)(const u8*, size_t)) {
    const u8* p = reinterpret_cast<const u8*>(bytes.data());
    for (size_t n = 0; n <= bytes.size(); ++n) one(p, n);
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (u8 v : {u8{0}, u8{0xFF}, u8{0xC0}, u8{0x7F}}) {
            // A fresh copy each time keeps damages from adding up.
            std::string d = bytes;
            d[i] = static_cast<char>(v);
            one(reinterpret_cast<const u8*>(d.data()), d.size());
        }
    }
}

TEST(NavCubeFuzzReplay, SeedsReadWholeAndDamageIsRefused) {
    auto cubes = Inputs("fuzz_cube");
    // With no seeds the loop would pass without testing anything.
    ASSERT_FALSE(cubes.empty());
    for (const std::string& f : cubes) {
        SCOPED_TRACE(f);
        const std::string bytes = orvtest::ReadFile(f);
        SNMNavMesh* mesh = new SNMNavMesh();
        const SNMNavMeshParams par = navcube::Params(8, 0, 0, 0);
        ASSERT_EQ(1, mesh->Init(&par));
        u32 at = 0, read = 0;
        while (at < bytes.size()) {
            u32 used = 0;
            // ReadCube answers 0 for a cube that is skipped because its place is taken or no slot
            // is free, so requiring 1 also demands that a seed's records have distinct places and
            // fit the 8 slots.
            ASSERT_EQ(1, mesh->ReadCube(reinterpret_cast<const u8*>(bytes.data()) + at, static_cast<u32>(bytes.size() - at), used));
            at += used;
            ++read;
        }
        EXPECT_EQ(3u, read);
        mesh->Release();
        Damaged(bytes, cubefuzz::CubeInput);
    }
    // Kept inputs only have to run through; they need not read back whole.
    navreplay::ReplayAll("fuzz_cube_found", cubefuzz::CubeInput);
}

TEST(NavCubeFuzzReplay, ModelSeedsLoadAndDamageIsRefused) {
    auto models = Inputs("fuzz_dcol");
    ASSERT_FALSE(models.empty());
    for (const std::string& f : models) {
        SCOPED_TRACE(f);
        const std::string bytes = orvtest::ReadFile(f);
        SDCollisionHeader h;
        ASSERT_EQ(1, h.Read(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size())));
        SDCollision m;
        // The length passed is the header's own dataSize, so a seed has to hold all the bits its
        // header announces.
        ASSERT_EQ(1, m.LoadFrom(h, reinterpret_cast<const u8*>(bytes.data()) + SDCOLLISION_HEADER_SIZE,
                                static_cast<u32>(h.dataSize)));
        EXPECT_FALSE(m.cells.empty());
        Damaged(bytes, cubefuzz::DCollisionInput);
    }
    navreplay::ReplayAll("fuzz_dcol_found", cubefuzz::DCollisionInput);
}

}  // namespace
