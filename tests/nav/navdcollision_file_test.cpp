// Collision model files: the reader, the name map and the counted loads, as the NPC motion set uses them
// (one load per animation name of a model, one unload per index it kept).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nav/navdcollision.h"
#include "nav/navigation.h"
#include "nav/navtilemesh.h"
#include "tests/support/dcollision_file.h"
#include "tests/support/test_support.h"

namespace {

using SModel = orvtest::SDColModel;

std::string File(const std::vector<std::pair<std::string, std::string>>& names, const std::vector<SModel>& models,
                 u32 version = 4) {
    return orvtest::DCollisionFile(names, models, version);
}

class DCollisionFile : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    void SetUp() override { SNMNavMesh::ClearDCollision(); }
    void TearDown() override { SNMNavMesh::ClearDCollision(); }
    std::string Write(const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(orvtest::WriteFile(dir.file(name), bytes));
        return dir.file(name);
    }
};

TEST_F(DCollisionFile, AnimationsMapToModels) {
    const std::string p = Write("ogre.dnav", File({{"run", "body"}, {"walk", "body"}, {"die", "corpse"},
                                                   {"run", "other"}, {"fly", "nothing"}},
                                                  {{"body", {1, 0x100000, 0x200000}}, {"corpse", {2}}}));
    const i32 run = SLoadDCollision(p.c_str(), "run", nullptr, 0);
    ASSERT_GE(run, 0);
    EXPECT_EQ(SNMNavMesh::GetDCollisionCount(), 2u);
    // Second animation of a loaded file: nothing is read again (the file may even be gone).
    std::remove(p.c_str());
    EXPECT_EQ(SLoadDCollision(p.c_str(), "walk", nullptr, 0), run);
    const i32 die = SLoadDCollision(p.c_str(), "die", nullptr, 0);
    ASSERT_GE(die, 0);
    EXPECT_NE(die, run);
    EXPECT_EQ(SLoadDCollision(p.c_str(), "fly", nullptr, 0), -1);  // names no model of the file
    EXPECT_EQ(SLoadDCollision(p.c_str(), "swim", nullptr, 0), -1);
    EXPECT_EQ(SNMNavMesh::GetDCollisionCount(), 2u);
    EXPECT_EQ(GetWeeknessNumber(static_cast<u32>(run)), 1u);
    EXPECT_EQ(GetWeeknessNumber(static_cast<u32>(die)), 0u);
    EXPECT_EQ(GetWeeknessNumber(99), 0u);
    const SDCollision* m = SNMNavMesh::GetDCollision(static_cast<u32>(run));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetFlag(-10, -10, -10), 1u | 0x100000u | 0x200000u);
    EXPECT_EQ(m->cells.size(), 8u);  // the lookup lists are built

    // Loaded twice (run, walk): the first unload keeps it, the second destroys it.
    SUnLoadDCollision(static_cast<u32>(run));
    EXPECT_NE(SNMNavMesh::GetDCollision(static_cast<u32>(run)), nullptr);
    SUnLoadDCollision(static_cast<u32>(run));
    EXPECT_EQ(SNMNavMesh::GetDCollision(static_cast<u32>(run)), nullptr);
    SUnLoadDCollision(static_cast<u32>(run));  // empty slot
    SUnLoadDCollision(1000);
    EXPECT_NE(SNMNavMesh::GetDCollision(static_cast<u32>(die)), nullptr);
}

TEST_F(DCollisionFile, HotUpdateKeepsWhatTheNewVersionNames) {
    const std::string bytes = File({{"run", "body"}}, {{"body", {1}}});
    const std::string p = Write("imp.dnav", bytes);
    std::vector<u8> buffer(bytes.size());
    const i32 oldVersion = SLoadDCollision(p.c_str(), "run", buffer.data(), static_cast<u32>(buffer.size()));
    ASSERT_GE(oldVersion, 0);
    const i32 newVersion = SLoadDCollision(p.c_str(), "run", nullptr, 0);  // new table version loads first
    EXPECT_EQ(newVersion, oldVersion);
    SUnLoadDCollision(static_cast<u32>(oldVersion));  // then the old version is released
    EXPECT_NE(SNMNavMesh::GetDCollision(static_cast<u32>(newVersion)), nullptr);
    SUnLoadDCollision(static_cast<u32>(newVersion));
    EXPECT_EQ(SNMNavMesh::GetDCollision(static_cast<u32>(newVersion)), nullptr);
    // Once every model of the file is gone it is read again, into new slots.
    const i32 again = SLoadDCollision(p.c_str(), "run", nullptr, 0);
    EXPECT_GT(again, oldVersion);
}

TEST_F(DCollisionFile, RefusedFilesAndModels) {
    EXPECT_EQ(SLoadDCollision(Write("a.dnav", File({}, {{"body", {1}}})).c_str(), "run", nullptr, 0), -1);
    EXPECT_EQ(SLoadDCollision(Write("b.dnav", File({{"run", "body"}}, {{"body", {1}}}, 3)).c_str(), "run", nullptr, 0), -1);
    std::string bad = File({{"run", "body"}}, {{"body", {1}}});
    bad[0] = 'X';
    EXPECT_EQ(SLoadDCollision(Write("c.dnav", bad).c_str(), "run", nullptr, 0), -1);
    EXPECT_EQ(SLoadDCollision(dir.file("missing.dnav").c_str(), "run", nullptr, 0), -1);
    EXPECT_EQ(SLoadDCollision("dir.x/nodot", "run", nullptr, 0), -1);
    // A name table that claims more than the file holds.
    std::string cut = File({{"run", "body"}}, {});
    cut.resize(cut.size() - 3);
    EXPECT_EQ(SLoadDCollision(Write("d.dnav", cut).c_str(), "run", nullptr, 0), -1);

    // Too many layers, or bits that cannot hold every layer: not registered, their animations answer -1;
    // the sound model of the same file is.
    SModel many{"many", std::vector<u32>(33, 1)};
    SModel thin{"thin", {1, 2}, 4};  // 2 layers x 32 bricks need 8 bytes
    const std::string p =
        Write("e.dnav", File({{"a", "many"}, {"b", "thin"}, {"c", "fine"}}, {many, thin, {"fine", {4}}}));
    EXPECT_EQ(SLoadDCollision(p.c_str(), "a", nullptr, 0), -1);
    EXPECT_EQ(SLoadDCollision(p.c_str(), "b", nullptr, 0), -1);
    const i32 fine = SLoadDCollision(p.c_str(), "c", nullptr, 0);
    ASSERT_GE(fine, 0);
    EXPECT_EQ(SNMNavMesh::GetDCollision(static_cast<u32>(fine))->GetFlag(0, 0, 0), 4u);

    // A record cut short by the end of the file is filled as far as the file goes.
    std::string shortRec = File({{"run", "part"}}, {{"part", {1, 2}}});
    shortRec.resize(shortRec.size() - 4);  // the second layer's word is gone
    const i32 part = SLoadDCollision(Write("f.dnav", shortRec).c_str(), "run", nullptr, 0);
    ASSERT_GE(part, 0);
    EXPECT_EQ(SNMNavMesh::GetDCollision(static_cast<u32>(part))->GetFlag(-10, -10, -10), 1u);
}

}  // namespace
