/*
 * Checks how a tile blob becomes part of a mesh and leaves it again: the layout of polygon
 * references, slot and salt handling, validation, links, off-mesh connections and saved tile
 * state. Init fixes how the 32 reference bits are divided, AddTile validates a blob, gives it a
 * slot and links it to its neighbours, and RemoveTile unlinks it and retires its references. Tiles
 * added with flag 0 use the caller's buffer in place, so the vectors here have to stay alive while
 * their tile is in use.
 */
#include "nav/navtilemesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "nav/navigation.h"
#include "nav/navnode.h"
#include "tests/nav/nav_suite.h"

namespace {

class NavMesh : public navfix::NavSuite {};

using navfix::MeshPtr;
using navfix::Open4;

// A reference holds salt, tile and polygon from the high bits to the low ones. The salt gets what
// the other two leave of 32 bits: 256 tiles take 8 and 4096 polygons 12, which leaves 12. Six salt
// bits are accepted, five are refused.
TEST_F(NavMesh, InitSplitsTheReference) {
    struct Case {
        i32 tiles, polys, nodes;
        i32 ok;
        u32 tileBits, polyBits, saltBits;
    } cases[] = {
        {256, 4096, 100, 1, 8, 12, 12},
        {1, 1, 100, 1, 1, 1, 30},           // a value of 1 still takes one bit
        {1 << 13, 1 << 13, 100, 1, 13, 13, 6},
        {1 << 14, 1 << 13, 100, 0, 0, 0, 0},  // 5 salt bits
        {256, 4096, 65536, 0, 0, 0, 0},       // more nodes than 16-bit indexes name
        {0, 4096, 100, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        SNMNavMeshParams p = {};
        p.maxTiles = c.tiles;
        p.maxPolys = c.polys;
        p.maxNodes = c.nodes;
        p.tileWidth = p.tileHeight = 1024;
        MeshPtr m{new SNMNavMesh};
        EXPECT_EQ(m->Init(&p), c.ok);
        // A refused Init leaves no bit widths or node pool to check.
        if (!c.ok) continue;
        EXPECT_EQ(m->GetTileBits(), c.tileBits);
        EXPECT_EQ(m->GetPolyBits(), c.polyBits);
        EXPECT_EQ(m->GetSaltBits(), c.saltBits);
        EXPECT_EQ(m->GetNodePool()->GetMaxNodes(), c.nodes);
    }
}

TEST_F(NavMesh, TilesTakeSlotsAndReferences) {
    navfix::SGridBuilder b(Open4());
    MeshPtr m{b.Build(6)};
    ASSERT_NE(m.m, nullptr);
    // The tile field stores slot + 1, so slot 0 gives 1 and slot 3 gives 4. This keeps 0 free to
    // mean no reference.
    EXPECT_EQ(m->GetTileRefAt(0, 0), 1u << m->GetPolyBits());  // slot 0, salt 0
    EXPECT_EQ(m->GetTileRefAt(1, 1), 4u << m->GetPolyBits());
    EXPECT_EQ(m->GetpolysCount(), 16);
    // Started at 0 so that the -1 written for a mesh without a bad tile can be told from an
    // untouched value.
    i32 x = 0, y = 0;
    EXPECT_EQ(m->CheckNavMeshDate(x, y), 1);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);

    std::vector<u8> blob = b.Blob(1, 1);
    EXPECT_EQ(m->AddTile(blob.data(), static_cast<i32>(blob.size()), 0, 0), 0u);  // grid position taken
    navfix::SGrid far = Open4();
    far.origin[0] = 4 * 128;  // the same tiles four tiles further on
    navfix::SGridBuilder fb(far);
    std::vector<u8> moved = fb.Blob(0, 0);
    SNMTileHeader* h = reinterpret_cast<SNMTileHeader*>(moved.data());
    // Column 5 is unoccupied, so the refusals that follow come from the version and from the
    // requested reference, not from a taken grid position.
    h->x = 5;
    h->version = 5;
    EXPECT_EQ(m->AddTile(moved.data(), static_cast<i32>(moved.size()), 0, 0), 0u);
    h->version = -1;  // the version compares signed
    const u32 inUse = m->GetTileRefAt(1, 0);
    EXPECT_EQ(m->AddTile(moved.data(), static_cast<i32>(moved.size()), 0, inUse), 0u);
    // Salt 9, slot 5, polygon 0. The mesh has six slots and its four tiles fill 0 to 3, so slot 5
    // is the last one and free. Asking for a reference restores the tile under its earlier salt.
    const u32 wanted = m->EncodePolyId(9, 5, 0);
    EXPECT_EQ(m->AddTile(moved.data(), static_cast<i32>(moved.size()), 0, wanted), wanted);  // salt 9 restored
    EXPECT_NE(m->GetTileByRef(wanted), nullptr);
    EXPECT_EQ(m->GetTileByRef(m->EncodePolyId(9, 4, 0)), nullptr);  // another salt
    EXPECT_EQ(m->GetTileByRef(m->EncodePolyId(0, 6, 0)), nullptr);  // slot == maximum tiles
    EXPECT_EQ(m->GetPolyByRef(wanted | 4), nullptr);                // polygon index beyond the count
    // A tile reference has zero polygon bits, so a polygon index can simply be or-ed in. The tile
    // has four polygons, making 3 the last valid index.
    EXPECT_NE(m->GetPolyByRef(wanted | 3), nullptr);
    u8* out = nullptr;
    i32 size = 0;
    EXPECT_EQ(m->RemoveTile(wanted, &out, &size, 0), 1);
    EXPECT_EQ(out, moved.data());  // not owned: handed back
    EXPECT_EQ(size, static_cast<i32>(moved.size()));
}

TEST_F(NavMesh, MeshOfOneTileFromItsBlob) {
    navfix::SGridBuilder b(Open4());
    std::vector<u8> blob = b.Blob(1, 1);
    MeshPtr m{new SNMNavMesh};
    ASSERT_EQ(m->Init(blob.data(), static_cast<i32>(blob.size()), 0, 100), 1);
    EXPECT_EQ(m->GetParams()->maxPolys, 4);
    // x 200 / 64 gives column 3 and z 140 / 64 gives row 2. Within tile (1, 1) that is column 1 of
    // row 0, hence polygon 1.
    const i32 p[3] = {200, 0, 140};  // cell (3, 2) of the grid, polygon 1 of the tile
    u32 ref = 0;
    ASSERT_EQ(m->QueryPolygons(p, 0, &ref, 1), 1);
    EXPECT_EQ(ref, m->GetTileRefAt(1, 1) | 1);
    blob[4] = 5;  // version 5
    MeshPtr bad{new SNMNavMesh};
    EXPECT_EQ(bad->Init(blob.data(), static_cast<i32>(blob.size()), 0, 100), 0);
}

TEST_F(NavMesh, LinksInsideAndAcrossTiles) {
    navfix::SGridBuilder b(Open4());
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    // Cell (1, 0): polygon 1 of tile (0, 0); neighbours (1, 1) inside over edge 0, (2, 0) across over edge 1,
    // (0, 0) inside over edge 3.
    const u32 ref = b.Ref(m.m, 1, 0);
    const SNMPoly* poly = m->GetPolyByRef(ref);
    const SNMPolyLink* links = m->GetPolyLinksByRef(ref);
    std::vector<std::vector<u32>> got;
    // Each polygon heads a chain through the link array of its tile. SNM_NULL_LINK ends it, and an
    // index is valid only in that tile's array.
    for (u32 l = poly->firstLink; l != SNM_NULL_LINK; l = links[l].next)
        got.push_back({links[l].ref, links[l].edge, links[l].side, links[l].bmin, links[l].bmax});
    // External links are pushed last, at the head; the internal ones follow in edge order.
    const std::vector<std::vector<u32>> want = {
        {b.Ref(m.m, 2, 0), 1, 0, 3, 251},  // the edge rectangles keep one unit off each end
        {b.Ref(m.m, 1, 1), 0, 0xFF, 0, 0},
        {b.Ref(m.m, 0, 0), 3, 0xFF, 0, 0},
    };
    EXPECT_EQ(got, want);

    // Too few links: later ones are left out, the tile still goes in.
    navfix::SGrid g = Open4();
    // A tile of 2 x 2 cells needs 8 links inside, two for each cell, and 4 more to its neighbour
    // tiles, so 5 run out early.
    g.maxLinks = 5;
    navfix::SGridBuilder few(g);
    MeshPtr m2{few.Build()};
    ASSERT_NE(m2.m, nullptr);
    i32 n = 0;
    for (i32 ip = 0; ip < 4; ++ip) {
        const u32 r = few.Ref(m2.m, ip % 2, ip / 2);
        for (u32 l = m2->GetPolyByRef(r)->firstLink; l != SNM_NULL_LINK; l = m2->GetPolyLinksByRef(r)[l].next) ++n;
    }
    EXPECT_EQ(n, 5);
}

TEST_F(NavMesh, RemovedTileLeavesNoTrace) {
    navfix::SGridBuilder b(Open4());
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const u32 old = b.Ref(m.m, 2, 0);
    const u32 tileRef = m->GetTileRefAt(1, 0);
    EXPECT_EQ(m->RemoveTile(tileRef, nullptr, nullptr, 1), 1);
    // The first removal moved the slot's salt on, so the same reference no longer names a tile.
    EXPECT_EQ(m->RemoveTile(tileRef, nullptr, nullptr, 1), 0);
    EXPECT_EQ(m->GetPolyByRef(old), nullptr);
    EXPECT_EQ(m->GetTileAt(1, 0), nullptr);
    for (i32 cx = 0; cx < 2; ++cx) {
        for (i32 cz = 0; cz < 2; ++cz) {
            const u32 r = b.Ref(m.m, cx, cz);
            const SNMPolyLink* links = m->GetPolyLinksByRef(r);
            // Tile (1, 0) was the neighbour on side 0 of this one, so a leftover link to it would
            // show that side.
            for (u32 l = m->GetPolyByRef(r)->firstLink; l != SNM_NULL_LINK; l = links[l].next)
                EXPECT_NE(links[l].side, 0) << cx << "," << cz;  // nothing points into the removed tile
        }
    }
    std::vector<u8> blob = b.Blob(1, 0);
    const u32 again = m->AddTile(blob.data(), static_cast<i32>(blob.size()), 0, 0);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, tileRef);  // same slot, next salt
    // The mask clears the polygon and tile fields. What remains is the salt in place, and it has
    // to be exactly 1 after one removal.
    EXPECT_EQ(again & ~((1u << (m->GetPolyBits() + m->GetTileBits())) - 1), 1u << (m->GetPolyBits() + m->GetTileBits()));
    u32 path[8];
    const i32 a[3] = {32, 0, 32}, z[3] = {160, 0, 32};
    EXPECT_EQ(m->FindPath(b.Ref(m.m, 0, 0), again | 0, a, z, 0, path, 8), 3);  // linked again both ways
    // blob is declared after m and therefore destroyed first, so the tile is taken out while its
    // data still exists.
    EXPECT_EQ(m->RemoveTile(again, nullptr, nullptr, 1), 1);
}

TEST_F(NavMesh, LastSlotOfAPowerOfTwoKeepsItsReferences) {
    // Slot 3 of 4 writes 4 into the two tile bits; the carry into the salt must not spoil its references.
    navfix::SGridBuilder b(Open4());
    SNMNavMeshParams p = b.Params(4);
    // 22 polygon bits and 2 tile bits leave 8 for the salt. For slot 3 the stored 4 does not fit
    // into 2 bits: with salt 0 the reference is 4 << 22, which equals 1 << 24 and reads like salt
    // 1 with an empty tile field.
    p.maxPolys = 1 << 22;  // 8 salt bits, so the loop below wraps them
    MeshPtr m{new SNMNavMesh};
    ASSERT_EQ(m->Init(&p), 1);
    std::vector<std::vector<u8>> blobs;
    for (i32 t = 0; t < 4; ++t) {
        // When the outer vector grows, the inner ones are moved and keep their buffers, so the
        // pointers already given to the mesh stay valid. Counting t row by row puts tile (1, 1)
        // into slot 3.
        blobs.push_back(b.Blob(t % 2, t / 2));
        ASSERT_NE(m->AddTile(blobs.back().data(), static_cast<i32>(blobs.back().size()), 0, 0), 0u);
    }
    const u32 ref = m->GetTileRefAt(1, 1);
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(m->GetTileByRef(ref), m->GetTile(3));
    EXPECT_NE(m->GetPolyByRef(b.Ref(m.m, 3, 3)), nullptr);
    std::vector<u8>& blob = blobs[3];
    u32 r = ref;
    // 256 + 3 rounds pass every salt and go over the wrap. Plain arithmetic at salt 255 would give
    // (255 << 24) + (4 << 22), which is 1 << 32 and so 0 in 32 bits, the value that means failure.
    for (u32 i = 0; i < (1u << m->GetSaltBits()) + 3; ++i) {
        ASSERT_EQ(m->RemoveTile(r, nullptr, nullptr, 0), 1);
        r = m->AddTile(blob.data(), static_cast<i32>(blob.size()), 0, 0);
        ASSERT_NE(r, 0u);  // never the reference 0, whatever the salt
        ASSERT_EQ(m->GetTileByRef(r), m->GetTile(3));
    }
    ASSERT_EQ(m->RemoveTile(r, nullptr, nullptr, 0), 1);
}

TEST_F(NavMesh, SaltWrapsWithinItsBitsAndSkipsZero) {
    navfix::SGrid g;
    g.rows = {".."};
    navfix::SGridBuilder b(g);
    SNMNavMeshParams p = b.Params(1 << 13);
    p.maxPolys = 1 << 13;  // 6 salt bits
    MeshPtr m{new SNMNavMesh};
    ASSERT_EQ(m->Init(&p), 1);
    ASSERT_EQ(m->GetSaltBits(), 6u);
    std::vector<u8> blob = b.Blob(0, 0);
    std::vector<u32> salts;
    // Each round adds and removes the same tile, so slot 0 is reused and its salt advances by one.
    // 66 rounds show the 64 first values and two after the wrap.
    for (int i = 0; i < 66; ++i) {
        const u32 ref = m->AddTile(blob.data(), static_cast<i32>(blob.size()), 0, 0);
        ASSERT_NE(ref, 0u);
        u32 salt, slot, ip;
        m->DecodePolyId(ref, salt, slot, ip);
        EXPECT_EQ(slot, 0u);
        salts.push_back(salt);
        ASSERT_EQ(m->RemoveTile(ref, nullptr, nullptr, 0), 1);
    }
    EXPECT_EQ(salts[0], 0u);
    EXPECT_EQ(salts[63], 63u);
    EXPECT_EQ(salts[64], 1u);  // 64 wraps to 0, which is skipped
    EXPECT_EQ(salts[65], 2u);
}

TEST_F(NavMesh, RefusesBlobsThatDoNotHoldTogether) {
    navfix::SGrid g = Open4();
    // The connection adds a fifth polygon after the four ground ones, so the off-mesh edits below
    // have something real to contradict.
    g.offMesh.push_back({{32, 0, 32}, {96, 0, 96}, 20, true});
    navfix::SGridBuilder b(g);
    const std::vector<u8> good = b.Blob(0, 0);
    // The blob starts with a 100-byte header, followed by vertices of three 32-bit numbers and
    // then polygons of 32 bytes. The edits reach into it by these offsets, so a layout change must
    // be followed here.
    const i32 vertOff = 100;
    const i32 nverts = reinterpret_cast<const SNMTileHeader*>(good.data())->vertCount;
    const i32 polyOff = vertOff + 12 * nverts;
    using Edit = std::function<void(std::vector<u8>&)>;
    auto hdr = [](std::vector<u8>& v) { return reinterpret_cast<SNMTileHeader*>(v.data()); };
    auto poly = [&](std::vector<u8>& v, i32 i) { return reinterpret_cast<SNMPoly*>(v.data() + polyOff + 32 * i); };
    // Each edit spoils one thing in an otherwise good blob. The huge link count also tests the
    // size sum: 0x7FFFFFFF times the size of a link overflows 32 bits, and a wrapped total must
    // not pass for a small one.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"short data", [](std::vector<u8>& v) { v.resize(v.size() - 4); }},
        {"magic", [&](std::vector<u8>& v) { hdr(v)->magic ^= 1; }},
        {"negative count", [&](std::vector<u8>& v) { hdr(v)->detailTriCount = -1; }},
        {"huge count", [&](std::vector<u8>& v) { hdr(v)->maxLinkCount = 0x7FFFFFFF; }},
        {"vertex index", [&](std::vector<u8>& v) { poly(v, 2)->verts[1] = static_cast<u16>(nverts); }},
        {"edge code", [&](std::vector<u8>& v) { poly(v, 0)->neis[2] = 6; }},
        {"seven vertices", [&](std::vector<u8>& v) { poly(v, 1)->vertCount = 7; }},
        {"two-vertex ground", [&](std::vector<u8>& v) { poly(v, 1)->vertCount = 2; }},
        {"off-mesh base", [&](std::vector<u8>& v) { hdr(v)->offMeshBase = 3; }},
        {"off-mesh range", [&](std::vector<u8>& v) { hdr(v)->offMeshConCount = 2; }},
        {"ground typed off-mesh", [&](std::vector<u8>& v) { poly(v, 0)->areaAndtype = 0x40; }},
        {"coordinate", [&](std::vector<u8>& v) { reinterpret_cast<i32*>(v.data() + vertOff)[0] = 1 << 24; }},
        {"detail meshes", [&](std::vector<u8>& v) { hdr(v)->detailMeshCount = 3; }},
        {"polygons beyond the reference bits", [&](std::vector<u8>& v) { hdr(v)->polyCount = 1 << 20; }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        // A fresh copy and a fresh mesh for each case, so that a refusal can only come from its
        // own edit.
        std::vector<u8> bad = good;
        edit(bad);
        MeshPtr m{new SNMNavMesh};
        const SNMNavMeshParams p = b.Params();
        ASSERT_EQ(m->Init(&p), 1);
        EXPECT_EQ(m->AddTile(bad.data(), static_cast<i32>(bad.size()), 0, 0), 0u);
        // A refused blob must not leave its grid position occupied.
        EXPECT_EQ(m->GetTileAt(0, 0), nullptr);
    }
    MeshPtr m{new SNMNavMesh};
    const SNMNavMeshParams p = b.Params();
    ASSERT_EQ(m->Init(&p), 1);
    // The unedited blob goes in under the same parameters, which shows that the refusals above
    // came from the edits.
    std::vector<u8> copy = good;
    EXPECT_NE(m->AddTile(copy.data(), static_cast<i32>(copy.size()), 0, 0), 0u);
    // One spare byte lets the same good data start at an odd address, where its 32-bit fields are
    // not aligned.
    std::vector<u8> odd(copy.size() + 1);
    std::memcpy(odd.data() + 1, good.data(), good.size());
    MeshPtr m2{new SNMNavMesh};
    ASSERT_EQ(m2->Init(&p), 1);
    EXPECT_EQ(m2->AddTile(odd.data() + 1, static_cast<i32>(good.size()), 0, 0), 0u);  // misaligned
}

TEST_F(NavMesh, OffMeshConnectionsLand) {
    navfix::SGrid g = Open4();
    g.offMesh.push_back({{40, 0, 40}, {80, 0, 100}, 20, true});     // inside tile (0, 0), both ways
    g.offMesh.push_back({{100, 0, 20}, {150, 0, 20}, 20, false});   // into tile (1, 0), one way
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const u32 base = m->GetTileRefAt(0, 0);
    // Connections are numbered after the tile's four ground polygons, so they are polygons 4 and
    // 5.
    const u32 con0 = base | 4, con1 = base | 5;
    auto targets = [&](u32 ref) {
        std::vector<u32> out;
        const SNMPolyLink* links = m->GetPolyLinksByRef(ref);
        for (u32 l = m->GetPolyByRef(ref)->firstLink; l != SNM_NULL_LINK; l = links[l].next) out.push_back(links[l].ref);
        return out;
    };
    // New links go to the head of the chain, so the landing polygon, linked after the start
    // polygon, comes first.
    EXPECT_EQ(targets(con0), (std::vector<u32>{b.Ref(m.m, 1, 1), b.Ref(m.m, 0, 0)}));
    EXPECT_EQ(targets(con1), (std::vector<u32>{b.Ref(m.m, 2, 0), b.Ref(m.m, 1, 0)}));
    auto has = [&](u32 from, u32 to) {
        const std::vector<u32> t = targets(from);
        return std::find(t.begin(), t.end(), to) != t.end();
    };
    EXPECT_TRUE(has(b.Ref(m.m, 1, 1), con0));   // both ways: the landing links back
    EXPECT_FALSE(has(b.Ref(m.m, 2, 0), con1));  // one way: it does not
    i32 s[3], e[3];
    // The first reference is the polygon the traveller comes from. It decides which end is the
    // start, so the same connection can be returned in either direction.
    ASSERT_EQ(m->GetOffMeshConnectionPolyEndPoints(b.Ref(m.m, 1, 1), con0, s, e), 1);
    EXPECT_EQ(s[0], 80);  // entered from end point 1's polygon: travels from there
    EXPECT_EQ(e[0], 40);
    ASSERT_EQ(m->GetOffMeshConnectionPolyEndPoints(b.Ref(m.m, 0, 0), con0, s, e), 1);
    EXPECT_EQ(s[0], 40);
    // The second reference has to be a connection; a ground polygon has no end points to give.
    EXPECT_EQ(m->GetOffMeshConnectionPolyEndPoints(0, b.Ref(m.m, 0, 0), s, e), 0);
    i32 h = -1;
    EXPECT_EQ(m->GetPolyHeight(con0, s, &h), 1);
    EXPECT_EQ(h, 0);
    // A corridor ending on a connection: the polygon index returned stays inside the corridor.
    i32 r[3];
    // The corridor has one entry, so 0 is the only index that stays inside it.
    const u32 corridor[1] = {con0};
    EXPECT_EQ(m->MoveAlongPathCorridor(s, e, r, corridor, 1), 0);
}

TEST_F(NavMesh, TileStateRoundTrip) {
    navfix::SGrid g = Open4();
    g.rows[0] = "bc..";
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    SNMMeshTile* tile = m->GetTile(0);
    const i32 size = m->GetTileStateSize(tile);
    // A 12-byte header and 4 bytes for each of the four polygons, 28 in all. One byte less is
    // refused.
    EXPECT_EQ(size, 12 + 4 * 4);
    std::vector<u8> state(size);
    EXPECT_EQ(m->StoreTileState(tile, state.data(), size - 1), 0);
    ASSERT_EQ(m->StoreTileState(tile, state.data(), size), 1);
    const u32 r0 = b.Ref(m.m, 0, 0);
    EXPECT_EQ(m->GetPolyFlags(r0), 2);
    m->SetPolyFlags(r0, 0x40);
    // Area and type share a byte, with the type in the upper two bits. 0x7F is cut to 0x3F so that
    // an area cannot turn a ground polygon into a connection.
    m->SetPolyArea(r0, 0x7F);  // low 6 bits only
    EXPECT_EQ(m->GetPolyArea(r0), 0x3F);
    ASSERT_EQ(m->RestoreTileState(tile, state.data(), size), 1);
    EXPECT_EQ(m->GetPolyFlags(r0), 2);
    EXPECT_EQ(m->GetPolyArea(r0), 0);
    // Tile 1 also has four polygons and thus the same state size, so it is the stored tile
    // identity that makes this fail.
    EXPECT_EQ(m->RestoreTileState(m->GetTile(1), state.data(), size), 0);  // stored from another tile
    EXPECT_EQ(m->GetAreaCost(3), 1);
    // Areas run from 0 to 63, as six bits allow. Setting 64 has no effect and reading it gives -1.
    m->SetAreaCost(64, 5);
    EXPECT_EQ(m->GetAreaCost(64), -1);
}

}  // namespace
