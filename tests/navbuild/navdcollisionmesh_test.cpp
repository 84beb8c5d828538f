// Dynamic collision models built from triangle meshes, and their collision data read back by the runtime.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nav/navdcollision.h"
#include "nav/navigation.h"
#include "navbuild/naveditor.h"

namespace {

class NavDCollisionMesh : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SNavInit(4096), 1); }
    static void TearDownTestSuite() { SNavUnInit(); }
    void SetUp() override { SNMNavMesh::ClearDCollision(); }
    void TearDown() override { SNMNavMesh::ClearDCollision(); }
};

void Quad(std::vector<float>& v, const float* a, const float* b, const float* c, const float* d) {
    for (const float* p : {a, b, c, a, c, d}) v.insert(v.end(), p, p + 3);
}

// The faces of the box [0, s]^3 (editor units, equal to integer units at scale 100), leaving out face `skip`
// (0..5: -x, +x, -y, +y, -z, +z; -1 none).
std::vector<float> BoxFaces(float s, int skip = -1) {
    const float p[8][3] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    const int faces[6][4] = {{0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    std::vector<float> v;
    for (int f = 0; f < 6; ++f) {
        if (f != skip) Quad(v, p[faces[f][0]], p[faces[f][1]], p[faces[f][2]], p[faces[f][3]]);
    }
    return v;
}

// Flag of brick (x, y, z) of a model.
u32 Brick(const SDCollision& m, u32 x, u32 y, u32 z) {
    const i32 e = m.brickSize;
    return m.GetFlag(m.boundMin[0] + e / 2 + static_cast<i32>(x) * e, m.boundMin[1] + e / 2 + static_cast<i32>(y) * e,
                     m.boundMin[2] + e / 2 + static_cast<i32>(z) * e);
}

std::unique_ptr<SDCollision> Build(const std::vector<float>& verts, std::vector<u32> values, u32 fill) {
    SNavDCollisonMesh mesh;
    EXPECT_EQ(mesh.InitData("box", verts, values, fill), 1);
    auto m = std::make_unique<SDCollision>();
    EXPECT_EQ(mesh.BuildDCollision(m.get()), 1);
    return m;
}

TEST_F(NavDCollisionMesh, BoxOfWholeBricksRoundTheOrigin) {
    const float tri[9] = {100, 300, 150, 200, 300, 150, 150, 330, 200};
    SNavDCollisonMesh mesh;
    ASSERT_EQ(mesh.InitData("far", std::vector<float>(tri, tri + 9), {}, 0), 1);
    EXPECT_EQ(mesh.values, std::vector<u32>{0});  // padded to one per triangle
    EXPECT_EQ(mesh.verts[7], 330);
    SDCollision m;
    EXPECT_EQ(mesh.BuildDCollision(nullptr), 0);
    ASSERT_EQ(mesh.BuildDCollision(&m), 1);
    EXPECT_STREQ(m.name, "far");
    EXPECT_EQ(m.boundMin[0], -1);
    EXPECT_EQ(m.boundMin[1], -1);
    EXPECT_EQ(m.count[0], 201u / 32 + 1);
    EXPECT_EQ(m.boundMax[0], -1 + static_cast<i32>(m.count[0]) * 32 - 1);
    EXPECT_EQ(m.brickCount % 32, 0u);
    EXPECT_GE(m.brickCount, m.count[0] * m.count[1] * m.count[2]);
    EXPECT_EQ(Brick(m, 0, 0, 0), 0u);
    EXPECT_EQ(m.GetFlag(150, 310, 170), 1u);  // on the triangle

    SNavDCollisonMesh longName;
    EXPECT_EQ(longName.InitData(std::string(256, 'n'), {}, {}, 0), 0);
    EXPECT_EQ(longName.InitData(std::string(255, 'n'), {}, {}, 0), 1);
}

TEST_F(NavDCollisionMesh, ClosedShapesAreFilledInside) {
    // Faces at 0 and 320 are bricks 0 and 10 of 11 (the box starts at -1); bricks 1..9 lie inside.
    const std::unique_ptr<SDCollision> closedOwner = Build(BoxFaces(320), {}, 0);
    const SDCollision& closed = *closedOwner;
    ASSERT_EQ(closed.count[0], 11u);
    for (u32 i : {1u, 5u, 9u}) EXPECT_EQ(Brick(closed, i, 5, 5), 1u) << i;
    EXPECT_EQ(Brick(closed, 5, 5, 5), 1u);
    EXPECT_EQ(Brick(closed, 0, 5, 5), 1u);

    // Without the top face every column stays open upwards.
    const std::unique_ptr<SDCollision> openOwner = Build(BoxFaces(320, 3), {}, 0);
    const SDCollision& open = *openOwner;
    EXPECT_EQ(Brick(open, 5, 5, 5), 0u);
    EXPECT_EQ(Brick(open, 5, 0, 5), 1u);

    // A value of 4 on the bottom face's triangles adds a second layer there; bricks no longer exactly 1 wall
    // nothing in, so only the sides close the inside.
    std::vector<u32> values(12, 0);
    values[4] = values[5] = 4;
    const std::unique_ptr<SDCollision> valuedOwner = Build(BoxFaces(320), values, 0);
    const SDCollision& valued = *valuedOwner;
    EXPECT_EQ(valued.layerCount, 2u);
    EXPECT_EQ(Brick(valued, 5, 0, 5), 5u);
    EXPECT_EQ(Brick(valued, 5, 10, 5), 1u);
    EXPECT_EQ(Brick(valued, 5, 5, 5), 0u);

    // With fill the whole box is solid and the values are not used.
    const std::unique_ptr<SDCollision> fullOwner = Build(BoxFaces(100, 3), values, 1);
    const SDCollision& full = *fullOwner;
    EXPECT_EQ(full.layerCount, 1u);
    for (u32 x = 0; x < full.count[0]; ++x)
        for (u32 y = 0; y < full.count[1]; ++y)
            for (u32 z = 0; z < full.count[2]; ++z) EXPECT_EQ(Brick(full, x, y, z), 1u);
}

TEST_F(NavDCollisionMesh, BackEndModelsPaintingAndData) {
    SNavEditorHelper h;
    std::vector<u32> none;
    h.AddDCollisonMesh("crate", BoxFaces(320), none, 0);
    h.AddDCollisonMesh(std::string(300, 'x'), BoxFaces(320), none, 0);  // refused
    EXPECT_EQ(h.HaveDCollision("crate"), 1);
    EXPECT_EQ(h.HaveDCollision("crat"), 0);
    EXPECT_EQ(h.GetDCollisionMeshes().size(), 1u);
    ASSERT_EQ(h.BuildDCollision(), 1);
    ASSERT_EQ(SNMNavMesh::GetDCollisionRealCount(), 1u);
    SDCollision* m = SNMNavMesh::GetDCollision(0);
    ASSERT_NE(m, nullptr);

    // Painting: a radius of 0 changes nothing; a sphere round brick (5, 5, 5) takes value 8 there only.
    const i32 c5 = m->boundMin[0] + 16 + 5 * 32;
    const float centre[3] = {static_cast<float>(c5), static_cast<float>(c5), static_cast<float>(c5)};
    h.SetDCollisionColor("crate", 8, centre, 0, 0);
    EXPECT_EQ(m->layerCount, 1u);
    h.SetDCollisionColor("crate", 8, centre, 20, 0);
    EXPECT_EQ(Brick(*m, 5, 5, 5), 9u);
    EXPECT_EQ(Brick(*m, 6, 5, 5), 1u);
    h.SetDCollisionColor("crate", 8, centre, 20, 1);
    EXPECT_EQ(Brick(*m, 5, 5, 5), 1u);

    // No name pair: no data even with a model.
    u8* data = reinterpret_cast<u8*>(1);
    u32 size = 7;
    EXPECT_EQ(SNavEditorHelper::GetDCollisionData(data, size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    SNavEditorHelper::AddDCollisionPair("", "crate");
    SNavEditorHelper::AddDCollisionPair("idle", "crate");
    SNavEditorHelper::AddDCollisionPair("idle", "other");  // the first value stays
    ASSERT_EQ(SNavEditorHelper::GetDCollisionData(data, size), 1);
    ASSERT_GE(size, 16u + 8 + 4 + 5 + 444);
    const u8 head[12] = {'V', 'A', 'N', 'D', 4, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(data, head, 12), 0);
    EXPECT_EQ(size, 16u + 8 + 4 + 5 + 444 + m->GetBrickDataCount());

    // The runtime reads the file back: the model it gives for the pair's key is solid inside.
    char tmpl[] = "/tmp/navdcol_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/crate.dnav";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
    delete[] data;
    h.ClearDCollision();
    EXPECT_EQ(h.HaveDCollision("crate"), 0);
    EXPECT_EQ(SNMNavMesh::GetDCollisionRealCount(), 0u);
    const i32 index = SLoadDCollision(path.c_str(), "idle", nullptr, 0);
    ASSERT_GE(index, 0);
    const SDCollision* loaded = SNMNavMesh::GetDCollision(static_cast<u32>(index));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->name, "crate");
    EXPECT_EQ(Brick(*loaded, 5, 5, 5), 1u);
    EXPECT_EQ(Brick(*loaded, 2, 7, 3), 1u);
    SUnLoadDCollision(static_cast<u32>(index));
    std::filesystem::remove_all(tmpl);
}

}  // namespace
