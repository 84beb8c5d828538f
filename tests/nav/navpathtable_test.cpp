#include "nav/navpathtable.h"

#include <gtest/gtest.h>

#include <vector>

#include "nav/navigation.h"
#include "tests/nav/nav_suite.h"
#include "tests/support/test_support.h"

namespace {

class NavPathTable : public navfix::NavSuite {};

using navfix::MeshPtr;
using navfix::Detour;

using V = SLogicVectorBase;

// The 2 x 2 tiles with the wall of the search tests; way points in logic coordinates (map maximum z 256, map
// minimum height -1000): the funnel's way round the wall from cell (0, 0) to cell (0, 2) is S, C1, C2, E.
const V S{32, 224, 1000}, C1{192, 192, 1000}, C2{192, 128, 1000}, E{32, 96, 1000};

// Tables as the builder would write them for that way: tile (0, 0) to tile (0, 1) leaves through cell (1, 0)
// and enters through cell (1, 2), crossing tiles (1, 0) and (1, 1) on the way.
navfix::STableFile DetourTables() {
    navfix::STableFile f;
    f.masks[0] = 1;
    f.tiles.resize(4);
    const i32 grid[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int t = 0; t < 4; ++t) {
        f.tiles[t].resize(1);
        f.tiles[t][0].tx = grid[t][0];
        f.tiles[t][0].ty = grid[t][1];
    }
    navfix::STableTile& t0 = f.tiles[0][0];
    t0.SetPath(0, 0, {S});
    t0.SetPath(1, 1, {V{96, 224, 1000}});
    t0.SetPath(0, 1, {S, V{128, 224, 1000}});
    const i32 n = navfix::STableTile::Neighbour(0, 1);
    t0.pairs[n].push_back(STToTPair{1, 1, 0, 2});
    t0.crossings[n].push_back(STilePath{1, 0, 2, C2});
    t0.crossings[n].push_back(STilePath{3, 1, 0, V{128, 96, 1000}});
    f.tiles[1][0].SetPath(0, 2, {C1});
    f.tiles[3][0].SetPath(1, 0, {V{128, 100, 1000}});
    f.tiles[2][0].SetPath(1, 0, {E});
    // Eight points from polygon 3 to polygon 1 of tile (1, 1): pair entry 7.
    std::vector<V> eight;
    for (i32 i = 0; i < 8; ++i) eight.push_back(V{200 + i, 10, 1000});
    f.tiles[3][0].SetPath(3, 1, eight);
    return f;
}

std::vector<V> Quick(const SNMNavMesh* m, u32 a, u32 b, u32 filter = 1, u32 max = 32) {
    V out[32];
    const i32 n = m->FindPath(a, b, filter, max, out);
    return std::vector<V>(out, out + n);
}

TEST_F(NavPathTable, QuickPathsFollowTheTables) {
    navfix::SGridBuilder b(Detour());
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const std::vector<u8> file = DetourTables().Bytes(*m->GetParams());
    ASSERT_EQ(m->LoadFindPath(file.data(), static_cast<u32>(file.size())), 1);

    // The same way the search and the funnel give, from a few look-ups.
    const u32 from = b.Ref(m.m, 0, 0), to = b.Ref(m.m, 0, 2);
    EXPECT_EQ(Quick(m.m, from, to), (std::vector<V>{S, C1, C2, E}));
    EXPECT_EQ(Quick(m.m, from, to, 2), std::vector<V>{});  // no layer for that filter
    EXPECT_EQ(Quick(m.m, from, to, 0), std::vector<V>{});
    EXPECT_EQ(Quick(m.m, from, to, 1, 3), (std::vector<V>{S, C1, C2}));

    // Within one tile: entry 7 in stored order from 3 to 1, reversed from 1 to 3; at most the maximum.
    EXPECT_EQ(STilePathTable::PairEntry(3, 1), 7u);
    const u32 p3 = b.Ref(m.m, 3, 3), p1 = b.Ref(m.m, 3, 2);
    const std::vector<V> down = Quick(m.m, p3, p1);
    ASSERT_EQ(down.size(), 8u);
    EXPECT_EQ(down.front(), (V{200, 10, 1000}));
    EXPECT_EQ(down.back(), (V{207, 10, 1000}));
    std::vector<V> up = Quick(m.m, p1, p3);
    std::reverse(up.begin(), up.end());
    EXPECT_EQ(up, down);
    const std::vector<V> five = Quick(m.m, p3, p1, 1, 5);
    EXPECT_EQ(five, std::vector<V>(down.begin(), down.begin() + 5));
    EXPECT_EQ(Quick(m.m, p3, b.Ref(m.m, 2, 3)), std::vector<V>{});  // not connected

    // The start polygon is the pair's own: nothing added before the crossings, nothing dropped.
    const std::vector<V> fromExit = Quick(m.m, b.Ref(m.m, 1, 0), to);
    EXPECT_EQ(fromExit, (std::vector<V>{C1, C2, E}));

    V point;
    const i32 centre[3] = {30, 0, 30}, ext[3] = {100, 50, 100};
    EXPECT_EQ(m->FindNearPathPoint(centre, ext, 1, &point), from);
    EXPECT_EQ(point, S);
    EXPECT_EQ(m->FindNearPathPoint(centre, ext, 2, &point), 0u);

    const STilePathTable* t0 = m->GetPathTable(0, 0);
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(t0->GetMemUsed(), 12u * 4 + 4u * 3 + 12 + 24 * 2 + 600);
    EXPECT_EQ(m->IsSidePoly(b.Ref(m.m, 1, 0)), 1);
}

// The first pair connected at both ends is taken: pairs before it whose start side or whose end side the
// tables do not connect are passed over, also when they share the start polygon with the one taken.
TEST_F(NavPathTable, QuickPathTakesTheFirstPairConnectedAtBothEnds) {
    navfix::SGridBuilder b(Detour());
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    navfix::STableFile f = DetourTables();
    const i32 n = navfix::STableTile::Neighbour(0, 1);
    std::vector<STToTPair>& pairs = f.tiles[0][0].pairs[n];
    // A decoy way through a crossing of its own; taking any decoy would put its point in the path.
    f.tiles[0][0].crossings[n].push_back(STilePath{1, 0, 2, V{999, 999, 1000}});
    pairs.insert(pairs.begin(), {STToTPair{2, 1, 2, 3},    // polygon 2 is not in the start tile's table
                                 STToTPair{1, 3, 2, 3},    // the right start, an end the target does not reach
                                 STToTPair{1, 2, 2, 3}});  // likewise
    pairs.push_back(STToTPair{1, 1, 2, 3});                // connected too, but after the first
    const std::vector<u8> file = f.Bytes(*m->GetParams());
    ASSERT_EQ(m->LoadFindPath(file.data(), static_cast<u32>(file.size())), 1);
    EXPECT_EQ(Quick(m.m, b.Ref(m.m, 0, 0), b.Ref(m.m, 0, 2)), (std::vector<V>{S, C1, C2, E}));
}

TEST_F(NavPathTable, TilesTooFarApartHaveNoQuickPath) {
    navfix::SGrid g;
    g.rows = {"........"};
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    navfix::STableFile f;
    f.masks[0] = 1;
    for (i32 t = 0; t < 4; ++t) {
        f.tiles.push_back(std::vector<navfix::STableTile>(1));
        f.tiles.back()[0].tx = t;
        f.tiles.back()[0].SetPath(0, 0, {V{t * 128 + 32, 0, 0}});
    }
    f.tiles[0][0].pairs[navfix::STableTile::Neighbour(2, 0)].push_back(STToTPair{1, 0, 0, 0});
    const std::vector<u8> file = f.Bytes(*m->GetParams());
    ASSERT_EQ(m->LoadFindPath(file.data(), static_cast<u32>(file.size())), 1);
    EXPECT_EQ(Quick(m.m, b.Ref(m.m, 0, 0), b.Ref(m.m, 6, 0)), std::vector<V>{});  // 3 tiles apart
    EXPECT_EQ(Quick(m.m, b.Ref(m.m, 0, 0), b.Ref(m.m, 4, 0)), std::vector<V>{});  // 2 apart, no connected pair
}

TEST_F(NavPathTable, LoadRefusesBadFiles) {
    navfix::SGridBuilder b(Detour());
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const SNMNavMeshParams& p = *m->GetParams();
    auto load = [&](const navfix::STableFile& f) {
        const std::vector<u8> bytes = f.Bytes(p);
        return m->LoadFindPath(bytes.data(), static_cast<u32>(bytes.size()));
    };
    // Layers beyond the count keep no mask.
    navfix::STableFile three = DetourTables();
    three.layerCount = 3;
    const u32 masks[4] = {4, 8, 16, 32};
    std::copy(masks, masks + 4, three.masks);
    for (auto& t : three.tiles) t.resize(3, t[0]);
    ASSERT_EQ(load(three), 1);
    EXPECT_EQ(m->GetLayerMask(0), 4u);
    EXPECT_EQ(m->GetLayerMask(2), 16u);
    EXPECT_EQ(m->GetLayerMask(3), 0u);
    EXPECT_EQ(Quick(m.m, b.Ref(m.m, 0, 0), b.Ref(m.m, 0, 2), 16), (std::vector<V>{S, C1, C2, E}));

    using Edit = std::function<void(navfix::STableFile&)>;
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"magic", [](navfix::STableFile& f) { f.magic = 0x4D534555; }},
        {"version 12", [](navfix::STableFile& f) { f.version = 12; }},
        {"eleven layers", [](navfix::STableFile& f) {
             f.layerCount = 11;
             for (auto& t : f.tiles) t.resize(11, t[0]);
         }},
        {"way-point range", [](navfix::STableFile& f) { f.tiles[1][0].pairIndex[1] = 9; }},
        {"reversed range", [](navfix::STableFile& f) {
             f.tiles[3][0].pairIndex[14] = 5;
             f.tiles[3][0].pairIndex[15] = 4;
         }},
        {"crossing range", [](navfix::STableFile& f) { f.tiles[0][0].pairs[13][0].endCrossing = 3; }},
        {"crossing tile slot", [](navfix::STableFile& f) { f.tiles[0][0].crossings[13][1].tileIndex = 4; }},
        {"no tile there", [](navfix::STableFile& f) { f.tiles[3][0].tx = 7; }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        navfix::STableFile f = DetourTables();
        edit(f);
        EXPECT_EQ(load(f), 0);
    }
    // The tables read before a bad record stay.
    EXPECT_NE(m->GetPathTable(0, 0)->pointCount, 0u);
    const std::vector<u8> good = DetourTables().Bytes(p);
    for (u32 cut : {0u, 83u, 84u, 130u, 190u, static_cast<u32>(good.size()) - 1}) {
        EXPECT_EQ(m->LoadFindPath(good.data(), cut), 0) << cut;
        // A record cut short leaves nothing half read for the look-ups to trip on.
        SLogicVectorBase pt;
        const i32 c[3] = {30, 0, 30}, ext[3] = {300, 50, 300};
        m->FindNearPathPoint(c, ext, 1, &pt);
        Quick(m.m, b.Ref(m.m, 0, 0), b.Ref(m.m, 0, 2));
    }

    orvtest::TempDir dir;
    ASSERT_TRUE(orvtest::WriteFile(dir.file("m.SPath"), std::string(good.begin(), good.end())));
    EXPECT_EQ(m->LoadFindPath(dir.file("m.SPath").c_str()), 1);
    EXPECT_EQ(Quick(m.m, b.Ref(m.m, 0, 0), b.Ref(m.m, 0, 2)), (std::vector<V>{S, C1, C2, E}));
    EXPECT_EQ(m->LoadFindPath(dir.file("missing.SPath").c_str()), 0);
    MeshPtr empty{new SNMNavMesh};
    EXPECT_EQ(empty->LoadFindPath(good.data(), static_cast<u32>(good.size())), 0);  // not initialised
}

}  // namespace
