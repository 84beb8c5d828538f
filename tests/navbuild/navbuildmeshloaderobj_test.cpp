/*
 * Checks SNBMeshLoaderObj through its public arrays, along two ways in: OBJ text or files, and
 * triangles or indexed batches handed over in memory. Both ways end in the same arrays, with three
 * floats per vertex, three indices and one normal per triangle, and one flag per group of three
 * vertices. Appending calls build on what the loader already holds, so later expectations in a
 * test depend on the counts left by earlier steps.
 */
#include "navbuild/navbuildmeshloaderobj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navbuild/navbuildlog.h"
#include "tests/support/test_support.h"

namespace {

// With no triangles the range is empty, which is what the "too short" case compares against.
std::vector<int> Tris(const SNBMeshLoaderObj& m) { return std::vector<int>(m.m_tris, m.m_tris + m.m_triCount * 3); }

// A failed ASSERT here leaves only this helper; the calling test goes on with whatever the loader
// holds.
void LoadFrom(SNBMeshLoaderObj& m, const std::string& text) {
    ASSERT_EQ(m.LoadText(text.data(), static_cast<u32>(text.size())), 1);
}

const char* kThree = "v 0 0 0\nv 1 0 0\nv 0 0 1\n";

TEST(NavMeshLoader, FaceRowForms) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> tris;
    } cases[] = {
        {"slashes", std::string(kThree) + "f 1/2/3 2/3/4 3/4/5\n", {0, 1, 2}},
        {"negative", std::string(kThree) + "f -3 -2 -1\n", {0, 1, 2}},
        {"fan of five", "v 0 0 0\nv 1 0 0\nv 2 0 1\nv 1 0 2\nv 0 0 1\nf 1 2 3 4 5\n", {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"number past the count", "v 0 0 0\nv 1 0 0\nv 2 0 1\nv 1 0 2\nf 1 2 9 3 4\n", {0, 2, 3}},
        {"too short", std::string(kThree) + "f 1 2\n", {}},
        {"zero is no vertex", std::string(kThree) + "f 0 1 2\nf 1 2 3\n", {0, 1, 2}},
        {"negative counts back from before its row", std::string(kThree) + "f -1 -2 -4\nv 5 5 5\nf 1 2 -1\n",
         {0, 1, 3}},
        {"normals and texture rows are no vertices", "vn 0 1 0\nvt 0 0\n" + std::string(kThree) + "f 1 2 3\n",
         {0, 1, 2}},
        {"comments, blanks, CR and backslashes", "# v 9 9 9\n\n   \n\tv 0 0 0\r\nv 1 0\\ 0\nv 0 0 1\nf 1 2 3\r\n",
         {0, 1, 2}},
    };
    // A bad index drops the triangles that use it, not just the corner. In "f 1 2 9 3 4" the fan
    // is (0,1,8), (0,8,2), (0,2,3), and only the last survives; skipping the 9 would have given
    // two triangles. Negative numbers use the count at their row: with three vertices -4 gives -1
    // and is refused, while after the fourth vertex -1 gives 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNBMeshLoaderObj m;
        LoadFrom(m, c.text);
        EXPECT_EQ(Tris(m), c.tris);
        // The group count rounds up, so five vertices have two flags, the second covering vertices
        // 3 and 4.
        for (int g = 0; g < (m.m_vertCount + 2) / 3; ++g) EXPECT_EQ(m.m_flags[g], 1u);
    }
}

TEST(NavMeshLoader, VertexRowsAndNormals) {
    SNBMeshLoaderObj m;
    // The bare "v" still takes a vertex slot; otherwise the face's 4 would be past the count.
    LoadFrom(m, "v 1.5 2 -3\nv 1 0\nv\nv 0 0 2\nf 1 2 4\n");
    ASSERT_EQ(m.m_vertCount, 4);
    EXPECT_FLOAT_EQ(m.m_verts[0], 1.5f);
    EXPECT_FLOAT_EQ(m.m_verts[2], -3.0f);
    // Fields that do not parse stay 0.
    EXPECT_FLOAT_EQ(m.m_verts[3], 1.0f);
    EXPECT_FLOAT_EQ(m.m_verts[5], 0.0f);
    EXPECT_FLOAT_EQ(m.m_verts[6], 0.0f);
    // (b - a) x (c - a), scaled to unit length.
    SNBMeshLoaderObj flat;
    // Corners 1 3 2 give b - a = (0,0,1) and c - a = (1,0,0), whose cross product is (0,1,0). The
    // second face repeats a corner but is still stored.
    LoadFrom(flat, "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 3 2\nf 1 1 2\n");
    ASSERT_EQ(flat.m_triCount, 2);
    EXPECT_FLOAT_EQ(flat.m_normals[1], 1.0f);
    EXPECT_FLOAT_EQ(flat.m_normals[0], 0.0f);
    // A degenerate triangle keeps the zero normal.
    EXPECT_FLOAT_EQ(flat.m_normals[3] + flat.m_normals[4] + flat.m_normals[5], 0.0f);
}

TEST(NavMeshLoader, LongLineIsCutAt511) {
    // 600 characters without blanks: a row of 511, then one of 89. A face row shows the cut: the first row
    // holds "f 1 2 " and filler, the second starts with the rest.
    std::string line = "v" + std::string(510, '1');
    // The first 511 characters end just before this "v", so the rest parses as its own row. Uncut,
    // there would be one vertex.
    line += "v 7 8 9";
    line.resize(600, ' ');
    SNBMeshLoaderObj m;
    LoadFrom(m, line + "\n");
    ASSERT_EQ(m.m_vertCount, 2);
    EXPECT_FLOAT_EQ(m.m_verts[3], 7.0f);
    EXPECT_FLOAT_EQ(m.m_verts[5], 9.0f);

    // The second row is exactly the last 89 characters.
    std::string faces = std::string(kThree) + "#" + std::string(510, 'x') + "f 1 2 3" + std::string(82, 'y') + "\n";
    // 511 comment characters, 7 of face, 82 of filler and the newline make 601. The comment does
    // not carry over the cut, and "3yyy" still reads as 3.
    ASSERT_EQ(faces.size() - std::string(kThree).size(), 601u);
    SNBMeshLoaderObj f;
    LoadFrom(f, faces);
    EXPECT_EQ(Tris(f), (std::vector<int>{0, 1, 2}));
}

TEST(NavMeshLoader, FileLoadRecordsPath) {
    const std::string path = std::string(ORV_SOURCE_DIR) + "/tests/navbuild/data/plane_box.obj";
    SNBMeshLoaderObj m;
    ASSERT_EQ(m.Load(path.c_str()), 1);
    EXPECT_EQ(std::string(m.m_fileName), path);
    EXPECT_EQ(m.m_vertCount, 12);
    EXPECT_EQ(m.m_triCount, 2 + 2 + 4 * 2);
    EXPECT_LE(m.m_vertCount, m.m_vertCap);
    EXPECT_LE(m.m_triCount, m.m_triCap);
    SNBMeshLoaderObj stairs;
    ASSERT_EQ(stairs.Load((std::string(ORV_SOURCE_DIR) + "/tests/navbuild/data/stairs_ramp.obj").c_str()), 1);
    EXPECT_EQ(stairs.m_triCount, 8);
    // The third triangle's indices, checking corner order as well as the count.
    EXPECT_EQ(std::vector<int>(stairs.m_tris + 2 * 3, stairs.m_tris + 3 * 3), (std::vector<int>{4, 6, 5}));

    SNBMeshLoaderObj missing;
    EXPECT_EQ(missing.Load("/nonexistent/mesh.obj"), 0);
    EXPECT_EQ(missing.m_fileName[0], 0);
}

TEST(NavMeshLoader, AddTriangleGrowsAndFlags) {
    SNBMeshLoaderObj m;
    const float a[3] = {100, 200, 300}, b[3] = {400, 0, 0}, c[3] = {0, 0, 400};
    // The fourth argument turns on the division by 100, the fifth is the flag. Corners are not
    // shared, so each call adds three vertices.
    m.AddTriangle(a, b, c, 1, 7);
    m.AddTriangle(a, b, c, 0, 9);
    EXPECT_EQ(m.m_vertCount, 6);
    EXPECT_EQ(m.m_triCount, 2);
    EXPECT_EQ(m.m_vertCap, 8);
    EXPECT_EQ(m.m_triCap, 8);
    EXPECT_EQ(Tris(m), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m.m_flags[0], 7u);
    EXPECT_EQ(m.m_flags[1], 9u);
    EXPECT_FLOAT_EQ(m.m_verts[0], 1.0f);  // divided by the scale 100
    EXPECT_FLOAT_EQ(m.m_verts[9], 100.0f);
    // Nine vertices no longer fit in 8, while three triangles still do.
    m.AddTriangle(a, b, c, 0, 1);
    EXPECT_EQ(m.m_vertCap, 16);  // doubling
    EXPECT_EQ(m.m_flags[2], 1u);
}

TEST(NavMeshLoader, BatchesAppendAndRefuseBadIndices) {
    SNBMeshLoaderObj m;
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 0, 1};
    m.AddTriangle(a, b, c, 0, 5);
    m.AddTriangle(a, b, c, 0, 5);
    std::vector<float> pts(12 * 3);
    for (int i = 0; i < 36; ++i) pts[i] = static_cast<float>(i * 100);
    const u32 idx[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Batch indices are shifted by the 6 vertices already present, so 0 becomes 6. Twelve new
    // vertices fill flag groups 2 to 5.
    ASSERT_EQ(m.AddVertex(pts.data(), 12, idx, 4, 1), 1);
    EXPECT_EQ(m.m_vertCount, 18);
    EXPECT_EQ(m.m_triCount, 6);
    EXPECT_EQ(std::vector<int>(m.m_tris + 6, m.m_tris + 18), (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(m.m_flags[1], 5u);
    for (int g = 2; g <= 5; ++g) EXPECT_EQ(m.m_flags[g], 1u);
    EXPECT_FLOAT_EQ(m.m_verts[6 * 3 + 1], 1.0f);  // scaled

    const u16 idx16[3] = {0, 1, 2};
    ASSERT_EQ(m.AddVertex(pts.data(), 3, idx16, 1), 1);
    EXPECT_FLOAT_EQ(m.m_verts[18 * 3 + 1], 100.0f);  // as given

    SNBLog log;
    SNBSetLog(&log);
    // Index 12 is one past the end of 12 vertices. In bad16 only the second triangle is wrong, yet
    // the first is not added either.
    const u32 bad[3] = {0, 1, 12};
    const u16 bad16[6] = {0, 1, 2, 0, 3, 2};
    EXPECT_EQ(m.AddVertex(pts.data(), 12, bad, 1, 1), 0);
    EXPECT_EQ(m.AddVertex(pts.data(), 3, bad16, 2), 0);
    EXPECT_EQ(m.Load(pts.data(), 12, bad, 1), 0);
    EXPECT_EQ(m.Load(nullptr, 12, idx, 1), 0);
    // Refused calls, Load included, leave the earlier content in place.
    EXPECT_EQ(m.m_vertCount, 21);
    EXPECT_EQ(m.m_triCount, 7);
    // Four refusals but three messages, so at least one returns 0 silently.
    EXPECT_EQ(log.m_messageCount, 3);
    SNBSetLog(nullptr);

    // A batch of 4 vertices ends inside a group: the triangle starting at its fourth vertex still counts.
    SNBMeshLoaderObj odd;
    odd.AddTriangle(a, b, c, 0, 5);
    odd.AddTriangle(a, b, c, 0, 5);
    const u32 four[6] = {0, 1, 2, 3, 0, 1};
    // Vertices 6 to 9 are added, and index 3 becomes 9, in group 3. Rounding 4 / 3 down would flag
    // group 2 only.
    ASSERT_EQ(odd.AddVertex(pts.data(), 4, four, 2, 0), 1);
    EXPECT_EQ(odd.m_tris[9], 9);
    EXPECT_EQ(odd.m_flags[odd.m_tris[9] / 3], 1u);
    EXPECT_EQ(odd.m_flags[1], 5u);

    SNBMeshLoaderObj arrays;
    // This Load takes coordinates unscaled.
    ASSERT_EQ(arrays.Load(pts.data(), 12, idx, 4), 1);
    EXPECT_EQ(arrays.m_vertCount, 12);
    EXPECT_EQ(arrays.m_triCount, 4);
    EXPECT_FLOAT_EQ(arrays.m_verts[4], 400.0f);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(arrays.m_flags[g], 1u);
}

}  // namespace
