// The editor interface: a whole build, save and load through it, its coordinate rules, the operations that
// change nothing, the log, the straight-path cap and the frame drawing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "nav/navigation.h"
#include "nav/navtilemesh.h"
#include "navbuild/naveditor.h"
#include "tests/support/test_support.h"

namespace {

class NavEditorFacade : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SNavInit(4096), 1); }
    static void TearDownTestSuite() { SNavUnInit(); }
    void SetUp() override { SNMNavMesh::ClearDCollision(); }
    void TearDown() override { SNMNavMesh::ClearDCollision(); }
    orvtest::TempDir dir;
};

struct SScene {
    std::vector<float> v;
    std::vector<u32> t;
    u32 Vert(float x, float y, float z) {
        v.insert(v.end(), {x, y, z});
        return static_cast<u32>(v.size() / 3 - 1);
    }
    void Quad(u32 a, u32 b, u32 c, u32 d) { t.insert(t.end(), {a, b, c, a, c, d}); }
    void Floor(float x0, float z0, float x1, float z1, float y) {
        Quad(Vert(x0, y, z0), Vert(x0, y, z1), Vert(x1, y, z1), Vert(x1, y, z0));
    }
    void Box(float x0, float z0, float x1, float z1, float h) {
        Floor(x0, z0, x1, z1, h);
        Quad(Vert(x0, 0, z0), Vert(x1, 0, z0), Vert(x1, h, z0), Vert(x0, h, z0));
        Quad(Vert(x1, 0, z0), Vert(x1, 0, z1), Vert(x1, h, z1), Vert(x1, h, z0));
        Quad(Vert(x1, 0, z1), Vert(x0, 0, z1), Vert(x0, h, z1), Vert(x1, h, z1));
        Quad(Vert(x0, 0, z1), Vert(x0, 0, z0), Vert(x0, h, z0), Vert(x0, h, z1));
    }
    void Accurate(INavMeshEditor* ed, u32 flag) const {
        for (size_t i = 0; i < t.size(); i += 3) ed->AddAccurateTri(&v[t[i] * 3], &v[t[i + 1] * 3], &v[t[i + 2] * 3], flag);
    }
};

std::vector<std::pair<std::string, std::pair<u32, u32>>>* g_progress = nullptr;

// A floor of 4000 x 4000 editor units with a box in its middle, also as accurate triangles, built.
INavMeshEditor* Built() {
    INavMeshEditor* ed = SCreatNavMeshEditor();
    EXPECT_EQ(ed->GetRef(), 1);
    EXPECT_EQ(ed->Init(), 1);
    SScene s;
    s.Floor(0, 0, 4000, 4000, 0);
    s.Box(1600, 1200, 2400, 2800, 300);
    EXPECT_EQ(ed->AddTriangels(s.t.data(), static_cast<unsigned>(s.t.size() / 3), s.v.data(),
                               static_cast<unsigned>(s.v.size() / 3)),
              1);
    s.Accurate(ed, 1);
    SNavMeshParameter& p = *ed->GetPar();
    p.navBoxMin[0] = p.navBoxMin[2] = 0;
    p.navBoxMax[0] = p.navBoxMax[2] = 4000;
    p.navBoxMin[1] = 0;
    p.navBoxMax[1] = 1000;
    const float seed[3] = {400, 0, 2000};
    ed->AddFindPathPoint(seed, 2);
    ed->ReSetPar();
    ed->SetNotify([](const char* text, unsigned done, unsigned total) {
        if (g_progress) g_progress->push_back({text, {done, total}});
    });
    EXPECT_EQ(ed->BuildNavmesh(), 1);
    EXPECT_EQ(ed->HaveMesh(), 1);
    return ed;
}

std::string Bytes(const std::string& path) { return orvtest::ReadFile(path); }

TEST_F(NavEditorFacade, BuildSaveAndLoadBack) {
    std::vector<std::pair<std::string, std::pair<u32, u32>>> progress;
    g_progress = &progress;
    INavMeshEditor* ed = Built();
    g_progress = nullptr;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().first, "Building");
    EXPECT_EQ(progress.back().second, std::make_pair(100u, 100u));

    std::filesystem::create_directories(dir.file("out"));
    const std::string whole = dir.file("out/m.SNav"), again = dir.file("out/again.SNav"), table = dir.file("out/m.SPath");
    ASSERT_EQ(ed->SaveNavmesh(whole.c_str()), 1);
    ASSERT_EQ(ed->SaveNavmeshToTileFile(dir.file("out/t.SNav").c_str()), 1);
    std::string tilePath = dir.file("out/t.SNav");
    std::vector<std::string> tileFiles;
    ed->GetTilePathes(tilePath, tileFiles);
    ASSERT_FALSE(tileFiles.empty());
    for (const std::string& f : tileFiles) EXPECT_TRUE(std::filesystem::exists(f)) << f;
    ASSERT_EQ(ed->BuildFindPathTable(), 1);
    ASSERT_EQ(ed->SaveNavPathTable(table.c_str()), 1);

    // A second editor loads the file: its parameters, and a save of what it loaded is the same file, tiles,
    // cubes and accurate triangles alike.
    INavMeshEditor* other = SCreatNavMeshEditor();
    other->Init();
    ASSERT_EQ(other->LoadNavMesh(whole.c_str()), 1);
    EXPECT_EQ(std::memcmp(other->GetPar(), ed->GetPar(), sizeof(SNavMeshParameter)), 0);
    ASSERT_EQ(other->LoadNavPathTable(table.c_str()), 1);
    ASSERT_EQ(other->SaveNavmesh(again.c_str()), 1);
    EXPECT_FALSE(Bytes(whole).empty());
    EXPECT_EQ(Bytes(again), Bytes(whole));
    SLogicVectorBase a, b;
    ASSERT_EQ(ed->GetMapSize(a), 1);
    ASSERT_EQ(other->GetMapSize(b), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, SLogicVectorBase(4000, 4000, 1000));

    // Dynamic collision data of a model with its name pair.
    SScene crate;
    crate.Box(0, 0, 320, 320, 320);
    std::vector<float> tris;
    for (u32 i : crate.t) tris.insert(tris.end(), &crate.v[i * 3], &crate.v[i * 3] + 3);
    ed->LoadDCollisionMesh("crate", tris, {}, 0);
    ed->LoadDCollisionMesh("crate", {0, 0, 0, 640, 0, 0, 0, 640, 0}, {}, 0);  // a name already held: nothing
    ed->LoadDCollisionMesh("", tris, {}, 0);
    ed->AddDCollisionPair("idle", "crate");
    ed->AddDCollisionPair("idle", "other");
    ed->AddDCollisionPair("", "crate");
    ASSERT_EQ(ed->BuildDCollison(), 1);
    EXPECT_EQ(SNMNavMesh::GetDCollisionRealCount(), 1u);
    u8* data = nullptr;
    u32 size = 0;
    ASSERT_EQ(ed->GetDCollisionData(data, size), 1);
    ASSERT_GE(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "VAND");
    const std::map<std::string, std::string> pairs = SNMNavMesh::GetDCollisionNames();
    EXPECT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs.begin()->second, "crate");  // the first value of a key stays
    delete[] data;

    // The drawing of the model: its bricks as boxes of 36 vertices in the first chunk; a name without models
    // leaves the list alone.
    std::vector<SNavDBVertex> boxes;
    ed->BeginDraw();
    ed->GetDCollisionDrawVerts("crate", boxes, 0xFFFFFFFF);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.size() % 36, 0u);
    std::vector<SNavDBVertex> kept(1);
    ed->BeginDraw();
    ed->GetDCollisionDrawVerts("none", kept, 0xFFFFFFFF);
    EXPECT_EQ(kept.size(), 1u);

    other->Release();
    EXPECT_EQ(ed->Release(), 0);
}

TEST_F(NavEditorFacade, CoordinatesNoOpsAndLog) {
    INavMeshEditor* ed = Built();
    // Logic x = x - min x, logic y = max z - z, logic z = y - min y, halves rounded away from zero.
    struct SCase {
        float p[3];
        SLogicVectorBase logic;
        float back[3];
    };
    const SCase cases[] = {
        {{100.5f, 32.5f, 200.5f}, {101, 4000 - 201, 33}, {101, 33, 201}},
        {{100.4f, 32.6f, 200.49f}, {100, 4000 - 200, 33}, {100, 33, 200}},
        {{-2.5f, -0.5f, 4000.5f}, {-3, -1, -1}, {-3, -1, 4001}},
    };
    for (const SCase& c : cases) {
        SLogicVectorBase l;
        ASSERT_EQ(ed->TransGraphicToLogic(l, c.p), 1);
        EXPECT_EQ(l, c.logic);
        float back[3];
        ASSERT_EQ(ed->TransLogicToGraphic(back, l), 1);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(back[k], c.back[k]) << k;
    }
    EXPECT_EQ(ed->TestOnNavmesh({400, 2000, 0}), 1);
    EXPECT_EQ(ed->TestOnNavmesh({5000, 2000, 0}), 0);  // off the map

    // The no-ops answer and change nothing, and moving the current cube builds none.
    const std::string before = dir.file("before.SNav"), after = dir.file("after.SNav");
    ASSERT_EQ(ed->SaveNavmesh(before.c_str()), 1);
    const float p[3] = {400, 0, 400};
    EXPECT_EQ(ed->BuildTileAt(p), 0);
    EXPECT_EQ(ed->RemoveTileAt(p), 0);
    EXPECT_EQ(ed->BuildBrickAt(p), 1);
    EXPECT_EQ(ed->RemoveBrickAt(p), 1);
    ed->BuildCubeAt(p);
    ASSERT_EQ(ed->SaveNavmesh(after.c_str()), 1);
    EXPECT_EQ(Bytes(after), Bytes(before));

    // Text is logged as it stands, never as a format.
    ed->CleanLogMessage();
    EXPECT_EQ(ed->GetLogMessageCount(), 0);
    ed->LogMessage("%d%s%n");
    ASSERT_EQ(ed->GetLogMessageCount(), 1);
    EXPECT_STREQ(ed->GetLogMessage(0), "%d%s%n");
    EXPECT_EQ(ed->GetLogMessage(1), nullptr);

    // The line check: the box's accurate faces stop a line through it, a line beside it passes.
    const float s0[3] = {400, 100, 2000}, s1[3] = {3600, 100, 2000}, s2[3] = {400, 100, 400}, s3[3] = {3600, 100, 400};
    float hit[3] = {0, 0, 0};
    EXPECT_NE(ed->LineCheck(s0, s1, hit), 0);
    EXPECT_NEAR(hit[0], 1600, 40);
    EXPECT_EQ(ed->LineCheck(s2, s3, hit), 0);
    ed->Release();
}

// The straight path is cut to the 512 points the buffer holds; nothing is written past what it returns.
TEST_F(NavEditorFacade, CorridorAndStraightPath) {
    INavMeshEditor* ed = Built();
    const float a[3] = {400, 0, 2000}, z[3] = {3600, 0, 2000};
    float na[3], nz[3];
    const u32 ra = ed->FindPoly(a, na), rz = ed->FindPoly(z, nz);
    ASSERT_NE(ra, 0u);
    ASSERT_NE(rz, 0u);
    u32 corridor[256];
    const int n = ed->FindPath(ra, rz, na, nz, 0, corridor, 256);
    ASSERT_GE(n, 2);
    EXPECT_EQ(corridor[n - 1], rz);
    // A corridor round the box 150 times turns at its corners more often than the buffer holds points.
    const float ring[4][3] = {{1000, 0, 2000}, {2000, 0, 3400}, {3000, 0, 2000}, {2000, 0, 600}};
    std::vector<u32> longCorridor;
    float ringNear[3];
    const u32 first = ed->FindPoly(ring[0], ringNear);
    ASSERT_NE(first, 0u);
    longCorridor.push_back(first);
    for (int k = 0; k < 150 * 4; ++k) {
        float from[3], to[3];
        const u32 rf = ed->FindPoly(ring[k % 4], from), rt = ed->FindPoly(ring[(k + 1) % 4], to);
        u32 leg[256];
        const int m = ed->FindPath(rf, rt, from, to, 0, leg, 256);
        ASSERT_GE(m, 2);
        longCorridor.insert(longCorridor.end(), leg + 1, leg + m);
    }
    std::vector<float> pts(600 * 3 + 3, -7.0f);
    std::vector<u8> flags(601, 0xEE);
    std::vector<u32> refs(601, 0xEEEEEEEE);
    const int got = ed->FindStraightPath(ringNear, ringNear, longCorridor.data(), static_cast<int>(longCorridor.size()), pts.data(),
                                         flags.data(), refs.data(), 600);
    ASSERT_GT(got, 0);
    EXPECT_EQ(got, 512);
    for (size_t i = static_cast<size_t>(got) * 3; i < pts.size(); ++i) ASSERT_EQ(pts[i], -7.0f) << i;
    for (size_t i = 512; i < flags.size(); ++i) ASSERT_EQ(flags[i], 0xEE) << i;
    for (size_t i = 512; i < refs.size(); ++i) ASSERT_EQ(refs[i], 0xEEEEEEEEu) << i;
    // A short corridor: the way round the box, in editor units.
    const int np = ed->FindStraightPath(na, nz, corridor, n, pts.data(), nullptr, nullptr, 64);
    ASSERT_GE(np, 3);
    EXPECT_NEAR(pts[(np - 1) * 3], nz[0], 1);
    // The surface ray: a short one arrives; one off the map stops at its walkable west edge, in editor units.
    float hitA[3] = {0, 0, 0}, hitB[3] = {0, 0, 0};
    u32 visited[64];
    const float near[3] = {1000, 0, 2000}, off[3] = {-1000, 0, 2000};
    EXPECT_EQ(ed->RayCastNavmesh(ra, na, near, 0, hitA, hitB, visited, 64), 0);
    EXPECT_EQ(ed->RayCastNavmesh(ra, na, off, 0, hitA, hitB, visited, 64), 1);
    EXPECT_GT(hitA[0], 0);
    EXPECT_LT(hitA[0], 100);
    EXPECT_NEAR(hitA[2], 2000, 1);
    std::vector<SNavDBVertex> bricks;
    float l0[3] = {400, 50, 400}, l1[3] = {1400, 50, 400};
    ed->GetLineCheckPix(l0, l1, bricks);
    EXPECT_GE(bricks.size(), 2u * (1000 / 32));  // two vertices a brick
    float closest[3];
    EXPECT_EQ(ed->ClosestPointOnPoly(ra, a, closest), 1);
    EXPECT_NEAR(closest[0], 400, 1);
    // The path tables of type 2 reach the start polygon from itself.
    SLogicVectorBase way[4];
    EXPECT_EQ(ed->BuildFindPathTable(), 1);
    EXPECT_GT(ed->FindPathTable(ra, ra, 2, 4, way), 0);
    ed->Release();
}

u32 CountColour(const std::vector<SNavDBVertex>& v, u32 colour) {
    u32 n = 0;
    for (const SNavDBVertex& x : v) n += x.colour == colour;
    return n;
}

size_t TriVerts(const std::vector<std::vector<SNavDBVertex>>& chunks) {
    size_t n = 0;
    for (const auto& c : chunks) n += c.size();
    return n;
}

TEST_F(NavEditorFacade, FrameDrawing) {
    INavMeshEditor* ed = Built();
    const float centre[3] = {2000, 0, 2000};
    std::vector<SNavDBVertex> points, lines;
    std::vector<std::vector<SNavDBVertex>> chunks;
    ed->BeginDraw();
    ed->GetDrawVertex(points, lines, chunks, 0x1 | 0x2 | 0x8, 0xFFFFFFFF, centre, 1e6f);
    ASSERT_FALSE(points.empty());
    ASSERT_FALSE(lines.empty());
    ASSERT_FALSE(chunks.empty());
    EXPECT_GT(CountColour(lines, 0x4000FFFFu), 0u);   // the tile grid
    EXPECT_EQ(CountColour(lines, 0x80FFFFFFu), 24u);  // the input bounds box
    // Without BeginDraw, a second frame adds the same again.
    std::vector<SNavDBVertex> points2, lines2;
    std::vector<std::vector<SNavDBVertex>> chunks2;
    ed->GetDrawVertex(points2, lines2, chunks2, 0x1 | 0x2 | 0x8, 0xFFFFFFFF, centre, 1e6f);
    EXPECT_EQ(points2.size(), 2 * points.size());
    EXPECT_EQ(lines2.size(), 2 * lines.size());
    EXPECT_EQ(TriVerts(chunks2), 2 * TriVerts(chunks));

    // Tiles nearer than the radius only: a centre on a tile's bounds centre with radius 0 draws no tile.
    ed->BeginDraw();
    ed->GetDrawVertex(points, lines, chunks, 0x2, 0, centre, 0);
    EXPECT_TRUE(chunks.empty());
    EXPECT_TRUE(points.empty());
    ed->BeginDraw();
    const float high[3] = {2000, 1e7f, 2000};  // far above, but near in x and z
    ed->GetDrawVertex(points, lines, chunks, 0x2, 0, high, 1500);
    ASSERT_FALSE(chunks.empty());
    EXPECT_GT(CountColour(chunks[0], 0x40C0C0FFu), 0u);  // polygons of flags 0
    EXPECT_EQ(CountColour(points, 0xC4000000u), points.size());

    // Cubes: within the radius and 30 build units of the centre only.
    ed->BeginDraw();
    ed->GetDrawVertex(points, lines, chunks, 0x4, 0xFFFFFFFF, centre, 1e6f);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(TriVerts(chunks) % 36, 0u);
    ed->BeginDraw();
    const float away[3] = {2000, 4000, 2000};  // 40 build units up
    ed->GetDrawVertex(points, lines, chunks, 0x4, 0xFFFFFFFF, away, 1e6f);
    EXPECT_TRUE(chunks.empty());

    // One polygon in its colour at opacity 0x40; a reference naming none draws nothing.
    const float a[3] = {400, 0, 2000};
    float na[3];
    const u32 ra = ed->FindPoly(a, na);
    ASSERT_NE(ra, 0u);
    ed->BeginDraw();
    ed->DrawNavmeshPoly(ra, 0xFF123456);
    ed->DrawNavmeshPoly(0xFFFFFFF0u, 0xFF123456);
    ed->GetDrawVertex(points, lines, chunks, 0, 0, centre, 0);
    ASSERT_FALSE(chunks.empty());
    EXPECT_GT(CountColour(chunks[0], 0x40123456u), 0u);
    EXPECT_EQ(CountColour(chunks[0], 0x40123456u) % 3, 0u);

    // Path polygons of type 2 (built from the seed), and none for path type 0.
    ASSERT_EQ(ed->BuildFindPathTable(), 1);
    ed->BeginDraw();
    ed->GetDrawVertex(points, lines, chunks, 0x100, 0, centre, 0);
    EXPECT_TRUE(chunks.empty());
    ed->BeginDraw();
    ed->GetDrawVertex(points, lines, chunks, 0x100, 2, centre, 0);
    EXPECT_FALSE(chunks.empty());
    ed->Release();
}

// More octant references than one cube may list: the build goes on and says so in the log.
TEST_F(NavEditorFacade, CrowdedCubeIsLogged) {
    INavMeshEditor* ed = SCreatNavMeshEditor();
    ed->Init();
    SScene s;
    s.Floor(0, 0, 2048, 2048, 0);
    ASSERT_EQ(ed->AddTriangels(s.t.data(), 2, s.v.data(), 4), 1);
    // 6000 triangles of the diagonal plane x = z through cube (1, 1, 1), four octants each.
    for (int i = 0; i < 6000; ++i) {
        const float a[3] = {512, 512, 512}, b[3] = {1023, 512, 1023}, c[3] = {1023, 1023.0f - (i % 300), 1023};
        ed->AddAccurateTri(a, b, c, 1);
    }
    SNavMeshParameter& p = *ed->GetPar();
    for (int k = 0; k < 3; ++k) {
        p.navBoxMin[k] = 0;
        p.navBoxMax[k] = 2048;
    }
    ed->ReSetPar();
    ed->CleanLogMessage();
    ASSERT_EQ(ed->BuildNavmesh(), 1);
    bool logged = false;
    for (int i = 0; i < ed->GetLogMessageCount(); ++i) logged |= std::strstr(ed->GetLogMessage(i), "too many") != nullptr;
    EXPECT_TRUE(logged);
    ed->Release();
}

// The interface's slots stand in the tool's order, the two of our own after its last one: a tool built to
// that order calls through the table what it means to. A virtual member pointer of this ABI holds 1 + the
// slot's offset in the table.
template <class F>
std::ptrdiff_t Slot(F f) {
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } r;
    static_assert(sizeof f == sizeof r);
    std::memcpy(&r, &f, sizeof r);
    return static_cast<std::ptrdiff_t>((r.ptr - 1) / sizeof(void*));
}

TEST(NavEditorSlots, OperationsFollowEachOtherInTheToolsOrderAndOursComeLast) {
    using E = INavMeshEditor;
    const std::pair<const char*, std::ptrdiff_t> order[] = {
        {"Init", Slot(&E::Init)},
        {"GetPar", Slot(&E::GetPar)},
        {"GetTileFileSize", Slot(&E::GetTileFileSize)},
        {"SetTileFileSize", Slot(&E::SetTileFileSize)},
        {"AddTriangels32", Slot(static_cast<int (E::*)(const unsigned int*, unsigned int, const float*, unsigned int)>(
                               &E::AddTriangels))},
        {"AddTriangels16", Slot(static_cast<int (E::*)(const unsigned short*, unsigned int, const float*,
                                                       unsigned int)>(&E::AddTriangels))},
        {"AddTriangle", Slot(&E::AddTriangle)},
        {"SetNavBox", Slot(&E::SetNavBox)},
        {"LoadNavMesh", Slot(&E::LoadNavMesh)},
        {"SaveNavmesh", Slot(&E::SaveNavmesh)},
        {"LoadNavPathTable", Slot(&E::LoadNavPathTable)},
        {"SaveNavPathTable", Slot(&E::SaveNavPathTable)},
        {"SaveNavmeshToTileFile", Slot(&E::SaveNavmeshToTileFile)},
        {"ReSetPar", Slot(&E::ReSetPar)},
        {"CleanInputSceneMesh", Slot(&E::CleanInputSceneMesh)},
        {"CleanNavAndInput", Slot(&E::CleanNavAndInput)},
        {"RayCast", Slot(&E::RayCast)},
        {"LineCheck", Slot(&E::LineCheck)},
        {"IsInObstruct", Slot(&E::IsInObstruct)},
        {"AddMeshLink", Slot(&E::AddMeshLink)},
        {"RemoveMeshLink", Slot(&E::RemoveMeshLink)},
        {"AddConvexVolumes", Slot(&E::AddConvexVolumes)},
        {"RemoveConvexVolumes", Slot(&E::RemoveConvexVolumes)},
        {"AddLinkTriangels", Slot(&E::AddLinkTriangels)},
        {"RemoveLinkTriangels1", Slot(static_cast<void (E::*)(const float*)>(&E::RemoveLinkTriangels))},
        {"RemoveLinkTriangels2", Slot(static_cast<void (E::*)(const float*, const float*)>(&E::RemoveLinkTriangels))},
        {"AddFindPathPoint", Slot(&E::AddFindPathPoint)},
        {"RemoveFindPathPoint", Slot(&E::RemoveFindPathPoint)},
        {"BuildTileAt", Slot(&E::BuildTileAt)},
        {"BuildNavmesh", Slot(&E::BuildNavmesh)},
        {"BuildFindPathTable", Slot(&E::BuildFindPathTable)},
        {"RemoveTileAt", Slot(&E::RemoveTileAt)},
        {"RemoveAllTile", Slot(&E::RemoveAllTile)},
        {"BuildCubeAt", Slot(&E::BuildCubeAt)},
        {"RemoveCubeAt", Slot(&E::RemoveCubeAt)},
        {"BuildBrickAt", Slot(&E::BuildBrickAt)},
        {"RemoveBrickAt", Slot(&E::RemoveBrickAt)},
        {"CheckNavMeshDate", Slot(&E::CheckNavMeshDate)},
        {"FindPoly", Slot(&E::FindPoly)},
        {"ClosestPointOnPoly", Slot(&E::ClosestPointOnPoly)},
        {"FindPath", Slot(&E::FindPath)},
        {"FindStraightPath", Slot(&E::FindStraightPath)},
        {"FindPathTable", Slot(&E::FindPathTable)},
        {"RayCastNavmesh", Slot(&E::RayCastNavmesh)},
        {"GetLogMessageCount", Slot(&E::GetLogMessageCount)},
        {"GetLogMessage", Slot(&E::GetLogMessage)},
        {"LogMessage", Slot(&E::LogMessage)},
        {"CleanLogMessage", Slot(&E::CleanLogMessage)},
        {"GetTilePos", Slot(&E::GetTilePos)},
        {"GetCubePos", Slot(&E::GetCubePos)},
        {"SetNotify", Slot(&E::SetNotify)},
        {"GetLineCheckPix", Slot(&E::GetLineCheckPix)},
        {"AddAccurateTri", Slot(&E::AddAccurateTri)},
        {"AddIdName", Slot(&E::AddIdName)},
        {"BeginDraw", Slot(&E::BeginDraw)},
        {"DrawNavmeshPoly", Slot(&E::DrawNavmeshPoly)},
        {"GetDrawVertex", Slot(&E::GetDrawVertex)},
        {"TransGraphicToLogic", Slot(&E::TransGraphicToLogic)},
        {"TransLogicToGraphic", Slot(&E::TransLogicToGraphic)},
        {"GetMapSize", Slot(&E::GetMapSize)},
        {"HaveMesh", Slot(&E::HaveMesh)},
        {"ClearDCollision", Slot(&E::ClearDCollision)},
        {"AddDCollisionPair", Slot(&E::AddDCollisionPair)},
        {"LoadDCollisionMesh", Slot(&E::LoadDCollisionMesh)},
        {"GetDCollisionDrawVerts", Slot(&E::GetDCollisionDrawVerts)},
        {"SetDCollisionColor", Slot(&E::SetDCollisionColor)},
        {"BuildDCollison", Slot(&E::BuildDCollison)},
        {"GetDCollisionData", Slot(&E::GetDCollisionData)},
        {"TestOnNavmesh", Slot(&E::TestOnNavmesh)},
        {"GetTilePathes", Slot(&E::GetTilePathes)},
        {"SetBuildThreads", Slot(&E::SetBuildThreads)},
        {"GetTileGrid", Slot(&E::GetTileGrid)},
    };
    ASSERT_EQ(std::size(order), 72u);
    // The counting operations come first and the interface's own right after them: no destructor slot
    // stands between, where a tool's Init would land.
    EXPECT_EQ(Slot(&E::AddRef), 0);
    EXPECT_EQ(Slot(&E::Release), 1);
    EXPECT_EQ(Slot(&E::GetRef), 2);
    EXPECT_EQ(order[0].second, 3);
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_EQ(order[i].second, order[i - 1].second + 1) << order[i].first << " after " << order[i - 1].first;
}

}  // namespace
