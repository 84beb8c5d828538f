/*
 * Checks the geometry a navigation build starts from: a triangle mesh plus marks such as
 * connections, volumes, link triangles and find-path points. Marks go in through the Add calls in
 * editor units and are kept at a hundredth of that, so the tests pass 1000 and expect 10. They
 * then travel through the binary block or the text file and back, are removed by position, or are
 * merged into the mesh by the chunk build, which needs the box set first. Each test makes its own
 * geometry, and the one thing installed outside it is the log of the last test.
 */
#include "navbuild/navinputgeom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "navbuild/navbuildlog.h"
#include "tests/support/test_support.h"

namespace {

const std::string kData = std::string(ORV_SOURCE_DIR) + "/tests/navbuild/data/";

// The scene file names its mesh relative to the source tree; give it the absolute path.
std::string SceneText() {
    std::string s = orvtest::ReadFile(kData + "scene.geom");
    const std::string rel = "tests/navbuild/data/";
    // Only the first occurrence is replaced. If the scene stopped naming that directory, find
    // would give npos and replace would throw std::out_of_range, so a changed fixture fails here
    // and not later as an odd load error.
    s.replace(s.find(rel), rel.size(), kData);
    return s;
}

std::unique_ptr<SInputGeom> Geom() { return std::make_unique<SInputGeom>(); }

// Fills every kind of mark the block stores. Values depend on the index so that a swapped or
// shifted record shows up in a byte comparison: connection 2 runs from x 200 to 500 with radius
// 2.5, direction 0, area 2 and flags 14. Areas wrap at 256 because they are bytes.
void FillMarks(SInputGeom& g, int ncon, int nvol) {
    for (int i = 0; i < ncon; ++i) {
        const float s[3] = {float(i * 100), 50, 25}, e[3] = {float(i * 100 + 300), -50, 75};
        g.AddOffMeshConnection(s, e, 0.5f + i, static_cast<u8>(i & 1), static_cast<u8>(i), static_cast<u16>(i * 7));
    }
    for (int i = 0; i < nvol; ++i) {
        const float pts[12] = {0, 0, 0, float(100 + i), 0, 0, float(100 + i), 0, 100, 0, 0, 100};
        g.AddConvexVolume(pts, 4, -100, 200, static_cast<u32>(i % 3));
    }
    // The same three corners are used twice in rotated order and with different types, so the two
    // link triangles differ in their bytes though they cover the same ground.
    const float a[3] = {0, 0, 0}, b[3] = {100, 0, 0}, c[3] = {0, 0, 100};
    g.AddLinkTriangle(a, b, c, 4);
    g.AddLinkTriangle(b, c, a, 8);
    g.AddFindPathPoint(b, 2);
}

TEST(NavInputGeom, BlockSizesAndRoundTrip) {
    auto g = Geom();
    FillMarks(*g, 1023, 1023);
    u8* data = nullptr;
    u32 size = 0;
    ASSERT_EQ(g->GetConAndMeshDate(data, size), 1);
    // Header of four 4-byte counts, then 40 bytes a connection, 160 a volume, 40 a link triangle
    // and 16 a find-path point: 16 + 40920 + 163680 + 80 + 16 = 204712.
    EXPECT_EQ(size, 16u + 1023 * 40 + 1023 * 160 + 2 * 40 + 16);
    // Little-endian header and first record.
    EXPECT_EQ(data[0] | data[1] << 8, 1023);
    // The third count is the link triangles and the fourth the find-path points; the second, at
    // offset 4, is the volumes.
    EXPECT_EQ(data[8], 2);
    EXPECT_EQ(data[12], 1);
    float radius;
    // The first record starts behind the 16-byte header, and its six end-point floats take 24
    // bytes before the radius. Copying with memcpy avoids a misaligned or aliased float read.
    std::memcpy(&radius, data + 16 + 24, 4);
    EXPECT_FLOAT_EQ(radius, 0.5f);

    auto back = Geom();
    const float keep[3] = {500, 500, 500};
    // A point put in beforehand shows that a version-11 load replaces the list: afterwards there
    // is one point, and its type is 2, not 9.
    back->AddFindPathPoint(keep, 9);
    ASSERT_EQ(back->LoadConAndMeshDate(data, size, 11), 1);
    EXPECT_EQ(back->m_offMeshConCount, 1023);
    EXPECT_EQ(back->m_volumeCount, 1023);
    EXPECT_EQ(std::memcmp(back->m_offMeshConVerts, g->m_offMeshConVerts, 1023 * 6 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(back->m_offMeshConRads, g->m_offMeshConRads, 1023 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(back->m_offMeshConDirs, g->m_offMeshConDirs, 1023), 0);
    EXPECT_EQ(std::memcmp(back->m_offMeshConAreas, g->m_offMeshConAreas, 1023), 0);
    EXPECT_EQ(std::memcmp(back->m_offMeshConFlags, g->m_offMeshConFlags, 1023 * 2), 0);
    EXPECT_EQ(std::memcmp(back->m_volumes, g->m_volumes, 1023 * sizeof(SConvexVolume)), 0);
    ASSERT_EQ(back->m_linkTris.size(), 2u);
    EXPECT_EQ(std::memcmp(back->m_linkTris.data(), g->m_linkTris.data(), 80), 0);
    ASSERT_EQ(back->m_findPathPoints.size(), 1u);
    EXPECT_EQ(back->m_findPathPoints[0].type, 2u);

    // Shorter than the counts need: refused, nothing changed.
    auto other = Geom();
    other->AddFindPathPoint(keep, 9);
    // One byte short of the computed size, one byte short of the header, and no data. The counts
    // must be checked against the size before anything is stored, or the point added above would
    // be gone.
    EXPECT_EQ(other->LoadConAndMeshDate(data, size - 1, 11), 0);
    EXPECT_EQ(other->LoadConAndMeshDate(data, 15, 11), 0);
    EXPECT_EQ(other->LoadConAndMeshDate(nullptr, size, 11), 0);
    EXPECT_EQ(other->m_offMeshConCount, 0);
    EXPECT_EQ(other->m_findPathPoints.size(), 1u);
    delete[] data;

    // This is connection 1024, one more than a block may carry. The writer then refuses as a whole
    // and leaves the caller's pointer alone, so there is nothing to delete.
    g->AddOffMeshConnection(keep, keep, 1, 0, 0, 0);
    data = nullptr;
    EXPECT_EQ(g->GetConAndMeshDate(data, size), 0);
    EXPECT_EQ(data, nullptr);
}

TEST(NavInputGeom, OldBlockFormAndBadCounts) {
    // A version-10 block: 12-byte header, one connection, one volume, one link triangle, no find-path points.
    std::vector<u8> b(12 + 40 + 160 + 40, 0);
    // The counts sit at offsets 0, 4 and 8, and the first record follows at 12. Read as version
    // 11, the header takes 16 bytes, so the same counts need 256 bytes where this block has 252.
    b[0] = 1;
    b[4] = 1;
    b[8] = 1;
    const u32 nverts = 3;
    // Inside the volume record 38 four-byte words come before the point count, the room of 12
    // points of three floats and two heights.
    std::memcpy(&b[12 + 40 + 38 * 4], &nverts, 4);
    auto g = Geom();
    const float keep[3] = {500, 500, 500};
    g->AddFindPathPoint(keep, 9);
    ASSERT_EQ(g->LoadConAndMeshDate(b.data(), static_cast<u32>(b.size()), 10), 1);
    EXPECT_EQ(g->m_offMeshConCount, 1);
    EXPECT_EQ(g->m_volumeCount, 1);
    EXPECT_EQ(g->m_linkTris.size(), 1u);
    // The older form has no find-path points, so the one added by hand is left in place, unlike
    // with a version-11 load.
    EXPECT_EQ(g->m_findPathPoints.size(), 1u);
    // Read as version 11 the same bytes promise more than they hold.
    EXPECT_EQ(g->LoadConAndMeshDate(b.data(), static_cast<u32>(b.size()), 11), 0);

    // Each case overwrites the first three counts of a zeroed 64-byte block. 0xFFFFFFFF is -1 when
    // taken as a signed count, so a check of the upper limit alone would let it through.
    struct Case {
        const char* name;
        u32 ncon, nvol, ntri;
    } bad[] = {{"1024 connections", 1024, 0, 0},
               {"negative volumes", 0, 0xFFFFFFFFu, 0},
               {"huge triangle count", 0, 0, 0xFFFFFFFFu}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        std::vector<u8> h(64, 0);
        std::memcpy(&h[0], &c.ncon, 4);
        std::memcpy(&h[4], &c.nvol, 4);
        std::memcpy(&h[8], &c.ntri, 4);
        EXPECT_EQ(g->LoadConAndMeshDate(h.data(), static_cast<u32>(h.size()), 11), 0);
        // The one connection from the earlier good load is still there, so a refused block has not
        // cleared the lists.
        EXPECT_EQ(g->m_offMeshConCount, 1);
    }

    // A volume record with 13 points is dropped, the rest of the block is read.
    const u32 thirteen = 13;
    std::memcpy(&b[12 + 40 + 38 * 4], &thirteen, 4);
    ASSERT_EQ(g->LoadConAndMeshDate(b.data(), static_cast<u32>(b.size()), 10), 1);
    // The count falls from 1 to 0 because a load starts its lists afresh; the connection count
    // likewise stays 1 instead of growing to 2.
    EXPECT_EQ(g->m_volumeCount, 0);
    EXPECT_EQ(g->m_offMeshConCount, 1);
}

TEST(NavInputGeom, TextFileRoundTrip) {
    orvtest::TempDir dir;
    const std::string text = SceneText();
    ASSERT_TRUE(orvtest::WriteFile(dir.file("scene.geom"), text));
    auto g = Geom();
    ASSERT_EQ(g->Load(dir.file("scene.geom").c_str()), 1);
    ASSERT_NE(g->m_mesh, nullptr);
    EXPECT_EQ(g->m_mesh->m_vertCount, 12);
    EXPECT_FLOAT_EQ(g->m_meshBMax[0], 20.0f);
    EXPECT_FLOAT_EQ(g->m_meshBMax[1], 1.0f);
    ASSERT_EQ(g->m_offMeshConCount, 2);
    // Each connection takes six floats, start then end, so index 3 is the x of the first one's
    // end.
    EXPECT_FLOAT_EQ(g->m_offMeshConVerts[3], 5.0f);
    EXPECT_FLOAT_EQ(g->m_offMeshConRads[0], 0.6f);
    EXPECT_EQ(g->m_offMeshConDirs[0], 1);
    EXPECT_EQ(g->m_offMeshConAreas[0], 3);
    EXPECT_EQ(g->m_offMeshConFlags[0], 7);
    ASSERT_EQ(g->m_volumeCount, 2);
    EXPECT_EQ(g->m_volumes[0].nverts, 4);
    EXPECT_EQ(g->m_volumes[0].area, 0);
    EXPECT_FLOAT_EQ(g->m_volumes[0].hmax, 2.0f);
    // Index 6 is the x of the third corner, at three floats a corner.
    EXPECT_FLOAT_EQ(g->m_volumes[0].verts[6], 12.0f);
    EXPECT_EQ(g->m_volumes[1].area, 5);

    // The text must come back byte for byte, which fixes the order of the rows and the number
    // format as well as the values.
    ASSERT_EQ(g->Save(dir.file("again.geom").c_str()), 1);
    EXPECT_EQ(orvtest::ReadFile(dir.file("again.geom")), text);
    auto h = Geom();
    ASSERT_EQ(h->Load(dir.file("again.geom").c_str()), 1);
    EXPECT_EQ(std::memcmp(h->m_volumes, g->m_volumes, 2 * sizeof(SConvexVolume)), 0);
    EXPECT_EQ(std::memcmp(h->m_offMeshConVerts, g->m_offMeshConVerts, 12 * sizeof(float)), 0);

    EXPECT_EQ(h->Load(dir.file("none.geom").c_str()), 0);
    ASSERT_TRUE(orvtest::WriteFile(dir.file("badmesh.geom"), "f /nonexistent/mesh.obj\n"));
    EXPECT_EQ(h->Load(dir.file("badmesh.geom").c_str()), 0);
    // A file naming no mesh leaves none, and Save then writes nothing.
    ASSERT_TRUE(orvtest::WriteFile(dir.file("nomesh.geom"), "c 1 2 3  4 5 6  1 0 0 0\n"));
    ASSERT_EQ(h->Load(dir.file("nomesh.geom").c_str()), 1);
    EXPECT_EQ(h->m_mesh, nullptr);
    // The two connections read from the earlier file are replaced by this single one, not added
    // to.
    EXPECT_EQ(h->m_offMeshConCount, 1);
    EXPECT_EQ(h->Save(dir.file("out.geom").c_str()), 0);
}

TEST(NavInputGeom, VolumeRowsTakeTheirPointRows) {
    std::string pts13;
    for (int i = 0; i < 13; ++i) pts13 += "1 2 3\n";
    const std::string text =
        "v 13 1 0 1\n" + pts13 +
        "v 4 2 -1 1\n"
        "c 1 2 3\n"       // read as a point whatever its first character
        "v 9 9 9\n"
        "f\n"
        "4 5 6\n"
        "\n   \r\n"
        "v 3 7 0 1\n1 0 1\n2 0 1\n3 0 1\n";
    auto g = Geom();
    // The 13-point volume is dropped, so the first one kept is the 4-point volume of area 2. It
    // takes the next four rows as its corners: three that do not parse and stay zero, then "4 5
    // 6", which lands at index 9. Blank rows are skipped before the last volume.
    ASSERT_EQ(g->LoadText(text.data(), static_cast<u32>(text.size())), 1);
    ASSERT_EQ(g->m_volumeCount, 2);
    EXPECT_EQ(g->m_volumes[0].area, 2);
    EXPECT_FLOAT_EQ(g->m_volumes[0].verts[0], 0.0f);  // "c 1 2 3" does not parse as "%f %f %f"
    EXPECT_FLOAT_EQ(g->m_volumes[0].verts[3], 0.0f);
    EXPECT_FLOAT_EQ(g->m_volumes[0].verts[9], 4.0f);
    EXPECT_EQ(g->m_volumes[1].area, 7);
    EXPECT_FLOAT_EQ(g->m_volumes[1].verts[6], 3.0f);
    // The "c" row was used up as a corner, so it must not also have become a connection.
    EXPECT_EQ(g->m_offMeshConCount, 0);
}

TEST(NavInputGeom, EditsRemoveTheRightMark) {
    auto g = Geom();
    // Find-path points: the later of two within 1.0 goes.
    const float p1[3] = {0, 0, 0}, p2[3] = {50, 0, 0}, far[3] = {500, 0, 0};
    g->AddFindPathPoint(p1, 1);
    g->AddFindPathPoint(p2, 2);
    g->AddFindPathPoint(far, 3);
    // In stored units this lies 0.2 from the first point and 0.3 from the second. The nearer one
    // stays: order in the list decides, not distance.
    const float at[3] = {20, 0, 0};
    g->RemoveFindPathPoint(at);
    ASSERT_EQ(g->m_findPathPoints.size(), 2u);
    EXPECT_EQ(g->m_findPathPoints[0].type, 1u);
    EXPECT_EQ(g->m_findPathPoints[1].type, 3u);
    const float nowhere[3] = {10000, 0, 0};
    g->RemoveFindPathPoint(nowhere);
    EXPECT_EQ(g->m_findPathPoints.size(), 2u);

    // Volumes: the later of two whose footprints hold the point, whatever its height.
    const float sq[12] = {0, 0, 0, 1000, 0, 0, 1000, 0, 1000, 0, 0, 1000};
    const float small[9] = {0, 0, 0, 200, 0, 0, 0, 0, 200};
    g->AddConvexVolume(sq, 4, 0, 100, 1);
    g->AddConvexVolume(sq, 4, 0, 100, 2);
    g->AddConvexVolume(small, 3, 0, 100, 3);
    // Inside both squares but outside the small triangle, which ends where x + z passes 200. The
    // triangle was added last and still stays, so the search goes back to the last volume that
    // holds the point.
    const float inside[3] = {500, 9999, 500};
    g->RemoveVolume(inside);
    ASSERT_EQ(g->m_volumeCount, 2);
    EXPECT_EQ(g->m_volumes[0].area, 1);
    EXPECT_EQ(g->m_volumes[1].area, 3);
    EXPECT_FLOAT_EQ(g->m_volumes[0].hmax, 1.0f);

    // 3..12 points only; the tool passes high as top.
    const float many[39] = {};
    g->AddConvexVolume(many, 13, 0, 1, 1);
    g->AddConvexVolume(many, 2, 0, 1, 1);
    EXPECT_EQ(g->m_volumeCount, 2);
    // The top height comes first here, the reverse of AddConvexVolume. The point count follows
    // from the vector's length, 9 floats making 3 points, and the area keeps its low byte, so
    // 0x1FF becomes 0xFF.
    g->AddConvexVerts(300, 100, 0x1FF, std::vector<float>(small, small + 9));
    g->AddConvexVerts(300, 100, 1, std::vector<float>(39, 0.0f));
    g->AddConvexVerts(300, 100, 1, std::vector<float>(6, 0.0f));
    ASSERT_EQ(g->m_volumeCount, 3);
    EXPECT_FLOAT_EQ(g->m_volumes[2].hmax, 3.0f);
    EXPECT_FLOAT_EQ(g->m_volumes[2].hmin, 1.0f);
    EXPECT_EQ(g->m_volumes[2].area, 0xFF);

    // Link triangles: the one the segment meets first, from either side; by point, the first within 0.2.
    const float a[3] = {0, 0, 0}, b[3] = {1000, 0, 0}, c[3] = {0, 0, 1000};
    const float a2[3] = {0, 100, 0}, b2[3] = {1000, 100, 0}, c2[3] = {0, 100, 1000};
    g->AddLinkTriangle(a, b, c, 1);
    g->AddLinkTriangle(a2, b2, c2, 2);
    g->AddLinkTriangle(a, b, c, 3);
    // The segment drops from y 500 to -500, so it meets the triangle at 100 after 0.4 of its
    // length and the two at 0 after 0.5.
    const float top[3] = {100, 500, 100}, bottom[3] = {100, -500, 100};
    g->RemoveLinkTriangle(top, bottom);
    ASSERT_EQ(g->m_linkTris.size(), 2u);
    EXPECT_EQ(g->m_linkTris[0].type, 1u);
    g->RemoveLinkTriangle(bottom, top);  // the lower two tie: the earlier goes
    ASSERT_EQ(g->m_linkTris.size(), 1u);
    EXPECT_EQ(g->m_linkTris[0].type, 3u);
    // The heights 30 and 15 are 0.3 and 0.15 once stored, either side of the 0.2 limit.
    const float miss[3] = {100, 30, 100}, near[3] = {100, 15, 100};
    g->RemoveLinkTriangle(miss);
    EXPECT_EQ(g->m_linkTris.size(), 1u);
    g->RemoveLinkTriangle(near);
    EXPECT_TRUE(g->m_linkTris.empty());

    // Connections: the last moves into the deleted slot; the end points are range checked.
    g->AddOffMeshConnection(a, b, 1, 0, 1, 0);
    g->AddOffMeshConnection(a, c, 2, 0, 2, 0);
    g->AddOffMeshConnection(b, c, 3, 0, 3, 0);
    // Deleting changes the index of the last connection: number 2 is now number 0, so an index
    // held across a delete may name another connection.
    g->DeleteOffMeshConnection(0);
    EXPECT_EQ(g->m_offMeshConCount, 2);
    EXPECT_EQ(g->m_offMeshConAreas[0], 3);
    EXPECT_FLOAT_EQ(g->GetConectPointFirst(0)[0], 10.0f);
    EXPECT_EQ(g->getConectPointSecond(2), nullptr);
    EXPECT_EQ(g->GetConectPointFirst(-1), nullptr);

    g->AddIdName(3, "a");
    g->AddIdName(3, "b");
    g->AddAccurateTri(a, b, c, 6);
    // Clears the connections, volumes, find-path points and accurate triangles together with their
    // flags. The id names are kept, and of two names for one id the later holds.
    g->CleanConAndLink();
    EXPECT_EQ(g->m_offMeshConCount + g->m_volumeCount, 0);
    EXPECT_TRUE(g->m_accurateTris.empty() && g->m_accurateFlags.empty() && g->m_findPathPoints.empty());
    EXPECT_EQ(g->m_idNames.at(3), "b");
}

TEST(NavInputGeom, ChunkyBuildAddsLinksAndDropsRemovedTriangles) {
    auto g = Geom();
    ASSERT_EQ(g->LoadMesh((kData + "plane_box.obj").c_str()), 1);
    ASSERT_NE(g->m_chunkyMesh, nullptr);
    EXPECT_EQ(g->m_chunkyMesh->ntris, 12);
    const float lnk[3][3] = {{0, 500, 0}, {100, 500, 0}, {0, 500, 100}};
    g->AddLinkTriangle(lnk[0], lnk[1], lnk[2], 6);
    // A refused build must leave both the mesh and the chunks as they were, or the link triangle
    // would go in twice once a box is set.
    EXPECT_EQ(g->BuildChunkyTriMesh(), 0);  // no box yet
    EXPECT_EQ(g->m_mesh->m_triCount, 12);
    EXPECT_EQ(g->m_chunkyMesh->ntris, 12);

    // A removal volume around the box top (height 1) but below the link triangle (height 5).
    const float vol[12] = {850, 0, 850, 1150, 0, 850, 1150, 0, 1150, 850, 0, 1150};
    // Area 0 marks a removal volume. It spans 8.5 to 11.5 in x and z and 0.5 to 1.5 in height once
    // stored.
    g->AddConvexVolume(vol, 4, 50, 150, 0);
    g->AddConvexVolume(vol, 4, -50, 150, 4);  // an area volume removes nothing
    const float lo[3] = {0, -100, 0}, hi[3] = {2000, 1000, 2000};
    g->SetBox(lo, hi);
    ASSERT_EQ(g->BuildChunkyTriMesh(), 1);
    // Twelve loaded triangles and one link make 13. Removed triangles are not taken out of the
    // arrays; their flags are set to 0, so the count does not fall.
    ASSERT_EQ(g->m_mesh->m_triCount, 13);
    EXPECT_EQ(g->m_chunkyMesh->ntris, 13);
    EXPECT_FLOAT_EQ(g->m_mesh->m_verts[12 * 3 + 1], 5.0f);  // stored converted, appended as stored
    // One flag entry serves three vertices in a row. The link triangle starts at vertex 12, so its
    // type is found in entry 4.
    EXPECT_EQ(g->m_mesh->m_flags[12 / 3], 6u);
    // The box top quad (triangles 2 and 3) starts at vertex 8 (group 2); the sides reach down to 0.
    EXPECT_EQ(g->m_mesh->m_flags[8 / 3], 0u);
    EXPECT_EQ(g->m_mesh->m_flags[0], 1u);
    EXPECT_EQ(g->m_mesh->m_flags[4 / 3], 1u);
    // Built again, the link triangles go in again.
    ASSERT_EQ(g->BuildChunkyTriMesh(), 1);
    // The mesh is not set back between builds, so the link triangle is appended a second time: 12
    // + 1 + 1.
    EXPECT_EQ(g->m_mesh->m_triCount, 14);
}

TEST(NavInputGeom, MeshLoadFailuresAreLogged) {
    SNBLog log;
    // The log is a local object, so the installed pointer must not outlive this test.
    SNBSetLog(&log);
    auto g = Geom();
    EXPECT_EQ(g->LoadMesh("/nonexistent/mesh.obj"), 0);
    const float pts[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Index 3 is one past the last of three vertices. The batch must be refused, since the chunk
    // build would read coordinates through it.
    const u32 bad[3] = {0, 1, 3};
    EXPECT_EQ(g->LoadMesh(pts, 3, bad, 1), 0);
    EXPECT_EQ(log.m_messageCount, 3);  // the batch's own line, then the load's
    // The first character of a stored message is its severity, with the text behind it.
    for (int i = 0; i < log.m_messageCount; ++i) EXPECT_EQ(log.m_messages[i][0], SNB_LOG_ERROR);
    const u32 good[3] = {0, 1, 2};
    EXPECT_EQ(g->LoadMesh(pts, 3, good, 1), 1);
    EXPECT_EQ(g->m_chunkyMesh->ntris, 1);
    // Vertices given to LoadMesh are taken as they are, without the division by 100 that marks go
    // through.
    EXPECT_FLOAT_EQ(g->m_meshBMax[2], 1.0f);
    // An empty mesh file loads with empty bounds.
    orvtest::TempDir dir;
    ASSERT_TRUE(orvtest::WriteFile(dir.file("empty.obj"), "# nothing\n"));
    // A mesh without triangles counts as a success, so callers can meet a chunk mesh with no nodes
    // at all.
    EXPECT_EQ(g->LoadMesh(dir.file("empty.obj").c_str()), 1);
    EXPECT_EQ(g->m_chunkyMesh->nnodes, 0);
    EXPECT_EQ(g->m_chunkyMesh->ntris, 0);
    SNBSetLog(nullptr);
}

}  // namespace
