// The map geometry against a recording navigation: binding to templates and tables, the geometry set's
// loading and its refusal of resource names that leave ./map/, and what each query hands the navigation.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nav/map_geometry.h"
#include "tests/nav/nav_fake.h"

namespace {

using navfake::SCall;
using navfake::SRecordingNav;

// Stands in for the map subsystem behind the hooks. rows[i] and names[i] describe the same
// template, whose id is i + 1, and log and created record what the code under test reported and
// tried to load.
struct SWorld {
    std::vector<SNavMapTemplateRow> rows;
    std::vector<std::string> names;
    bool tableMissing = false;
    SNavGeometrySet set;
    std::map<std::string, SRecordingNav*> navs;  // by .SNav path; absent: the load fails
    std::vector<std::string> log;
    std::vector<std::string> created;
};
// The hooks are plain function pointers and their lambdas cannot capture, so they reach the
// current test's world through this pointer. It must be set before any hook runs.
SWorld* g_world = nullptr;

const SNavWorldHooks kHooks = {
    [](i32& rows) {
        if (g_world->tableMissing) return 0;
        rows = static_cast<i32>(g_world->rows.size());
        return 1;
    },
    [](i32 row, SNavMapTemplateRow& out) {
        // Rows count from 0 while template ids count from 1.
        if (row < 0 || row >= static_cast<i32>(g_world->rows.size())) return 0;
        out = g_world->rows[row];
        // The pointer is taken at each read and not stored in the row, because names may
        // reallocate as templates are added and move short strings with it.
        out.resName = g_world->names[row].c_str();
        return 1;
    },
    []() { return &g_world->set; },
    [](const char* text) { g_world->log.push_back(text); },
    [](const char* nav, u32 load, const char* table) -> INavigation* {
        // Recorded before the lookup, so a load that fails still shows up in created.
        g_world->created.push_back(std::string(nav) + "|" + std::to_string(load) + "|" + table);
        auto it = g_world->navs.find(nav);
        return it == g_world->navs.end() ? nullptr : it->second;
    },
};

class MapGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        g_world = &world;
        SSetNavWorldHooks(&kHooks);
    }
    // The order matters: the set gives up its navigations while nav and the hooks are still in
    // place, and g_world is cleared last because the hooks dereference it.
    void TearDown() override {
        world.set.Unit();
        SSetNavWorldHooks(nullptr);
        g_world = nullptr;
    }
    // Appends one template; its id is the number of rows after the call, so the first one gets 1.
    void Template(const char* name, i32 width, i32 height, u32 flags = 0) {
        world.rows.push_back({nullptr, width, height, flags});
        world.names.push_back(name);
    }
    // Template 1 "town" bound to nav, the set loaded and geo initialised on it.
    void Bound(u32 flags = 0) {
        Template("town", 6400, 6400, flags);
        world.navs["./map/town.SNav"] = &nav;
        // The set is loaded first because geo.Init takes its navigation from there.
        ASSERT_EQ(1u, world.set.Init());
        ASSERT_EQ(1, geo.Init(1));
        // Drops the calls made while binding, so a test can count and index its own from calls[0].
        nav.calls.clear();
    }

    // Members are destroyed in reverse order: geo goes first, while the nav it is bound to and the
    // world still exist.
    SWorld world;
    SRecordingNav nav;
    SMapGeometry geo;
};

TEST_F(MapGeometry, CellsAcrossComeFromTheTemplateSize) {
    struct Case {
        i32 width, height;
        // A cell is 3200 units wide and a started cell counts in full: 3201 gives 2, and 9601, one
        // more than 3 * 3200, gives 4. A zero width or height makes Init fail.
        i32 ok, across, down;
    } cases[] = {{3200, 3200, 1, 1, 1}, {3201, 1, 1, 2, 1}, {6400, 9601, 1, 2, 4}, {0, 3200, 0, 0, 0}, {3200, 0, 0, 0, 0}};
    for (const Case& k : cases) {
        // All templates share the name "town" and so the same recording navigation.
        Template("town", k.width, k.height);
    }
    world.navs["./map/town.SNav"] = &nav;
    ASSERT_EQ(1u, world.set.Init());
    for (u32 id = 1; id <= ORV_COUNTOF(cases); ++id) {
        const Case& k = cases[id - 1];
        SCOPED_TRACE(id);
        SMapGeometry g;
        nav.calls.clear();
        ASSERT_EQ(k.ok, g.Init(id));
        if (!k.ok) {
            // A refused size must not leave an obstacle table behind in the navigation.
            EXPECT_EQ(nullptr, nav.Find("CreateObstacleTable"));
            continue;
        }
        EXPECT_EQ(k.across, g.GetCellsAcross());
        EXPECT_EQ(k.down, g.GetCellsDown());
        const SCall* c = nav.Find("CreateObstacleTable");
        ASSERT_NE(nullptr, c);
        EXPECT_EQ((std::vector<i64>{k.width, k.height, 0}), c->args);
        // 5 is the table id the recording navigation hands out; Unit below must give that same id
        // back and reset the template id to 0.
        EXPECT_EQ(5u, g.GetObstacleTableId());
        g.Unit();
        ASSERT_NE(nullptr, nav.Find("RecycleObstacleTable"));
        EXPECT_EQ(std::vector<i64>{5}, nav.Find("RecycleObstacleTable")->args);
        EXPECT_EQ(0u, g.GetTemplateId());
    }
    SMapGeometry g;
    EXPECT_EQ(0, g.Init(99));  // no such row
    // 0xFFFFFFFF is the answer for "no table". Init then fails and must not stay bound to the
    // navigation.
    nav.tableId = 0xFFFFFFFF;
    EXPECT_EQ(0, g.Init(1));  // no table
    EXPECT_EQ(nullptr, g.GetNavigation());
}

TEST_F(MapGeometry, SetLoadsTemplatesAndRefusesNamesLeavingTheMapFolder) {
    Template("town", 3200, 3200);
    Template("", 3200, 3200);
    Template("../etc/passwd", 3200, 3200);
    Template("sub/town", 3200, 3200);
    Template("sub\\town", 3200, 3200);
    // The fixed parts take 6 characters each, so 244 makes 256 and the terminator no longer fits;
    // 243 makes 255 plus the terminator.
    Template(std::string(244, 'a').c_str(), 3200, 3200);  // "./map/" + name + ".SPath" would not fit 256 bytes
    Template("gone", 3200, 3200);
    Template(std::string(243, 'b').c_str(), 3200, 3200);  // fits exactly
    world.navs["./map/town.SNav"] = &nav;
    // A refused or failed template does not fail Init; its slot merely stays null and the others
    // are still loaded.
    ASSERT_EQ(1u, world.set.Init());
    EXPECT_EQ(&nav, world.set.GetGeometry(1));
    for (u32 id = 2; id <= 8; ++id) EXPECT_EQ(nullptr, world.set.GetGeometry(id)) << id;
    EXPECT_EQ(nullptr, world.set.GetGeometry(0));
    EXPECT_EQ(nullptr, world.set.GetGeometry(513));
    // Only "town", "gone" and the 243-character name get as far as a load; the refused ones are
    // stopped before any path reaches the hook.
    ASSERT_EQ(3u, world.created.size());
    EXPECT_EQ("./map/town.SNav|1|./map/town.SPath", world.created[0]);
    EXPECT_EQ("./map/gone.SNav|1|./map/gone.SPath", world.created[1]);
    EXPECT_EQ("./map/" + std::string(243, 'b') + ".SNav|1|./map/" + std::string(243, 'b') + ".SPath", world.created[2]);
    // Four refusals (ids 3 to 6) and two failed loads (ids 7 and 8). The empty name of id 2 is
    // passed over without a line.
    ASSERT_EQ(6u, world.log.size());
    for (int i = 0; i < 4; ++i) EXPECT_NE(std::string::npos, world.log[i].find("resource name refused")) << world.log[i];
    EXPECT_EQ("./map/gone.SNav Load failed\n", world.log[4]);
    world.set.Unit();
    EXPECT_EQ(0, nav.refs);  // the set released its reference

    world.tableMissing = true;
    // A table that cannot be read is a failure, unlike having no hooks at all, which is checked
    // next.
    EXPECT_EQ(0u, world.set.Init());
    SSetNavWorldHooks(nullptr);
    EXPECT_EQ(1u, world.set.Init());  // no map subsystem: an empty set
    EXPECT_EQ(nullptr, world.set.GetGeometry(1));
}

TEST_F(MapGeometry, QueryWayPointGroundsTheTargetThenForwardsInOrder) {
    Bound();
    SLogicBarrier self, other;
    self.ResetColExcepter(&other);
    SLogicVectorBase points[16];
    const SLogicVectorBase from{100, 200, 30}, to{900, 800, 40};
    ASSERT_EQ(3u, geo.QueryWayPoint(from, to, points, 16, &self, 6, 0x11));
    ASSERT_EQ(2u, nav.calls.size());
    // The ground probe must come first, because its result replaces the target height: 40 goes in,
    // and the search below is given 77.
    const SCall& t = nav.calls[0];
    EXPECT_EQ("TestPos", t.op);
    // x, y, the height it starts from, the top of the search, mask 3, mode 3.
    EXPECT_EQ((std::vector<i64>{900, 800, 40, 140, 3, 3}), t.args);
    // The probe carries neither the mover's shape nor its excepter, only the mask and the obstacle
    // table; the path search gets all of them.
    EXPECT_EQ(nullptr, t.parCopy.selfShape);
    EXPECT_EQ(6u, t.parCopy.mask);
    EXPECT_EQ(5, t.parCopy.tableId);
    EXPECT_EQ(0u, t.parCopy.listCount);
    const SCall& f = nav.calls[1];
    EXPECT_EQ("FindPath", f.op);
    // from, the grounded target, capacity, count 0, no flag output, 0xFFFF, the mask as filter, option 0, mode 3.
    EXPECT_EQ((std::vector<i64>{100, 200, 30, 900, 800, 77, 16, 0, 0, 0xFFFF, 0x11, 0, 3}), f.args);
    EXPECT_EQ(&self, f.parCopy.selfShape);
    EXPECT_EQ(6u, f.parCopy.mask);
    // The barrier's excepter arrives as the one entry in the list of shapes.
    ASSERT_EQ(1u, f.parCopy.listCount);
    EXPECT_EQ(&other, f.parCopy.shapes[0]);
    EXPECT_EQ(0u, f.parCopy.addedCount);
    EXPECT_EQ(20, points[1].y);

    nav.calls.clear();
    nav.testPosResult = 0;  // no standable ground: no search at all
    EXPECT_EQ(0u, geo.QueryWayPoint(from, to, points, 16, &self, 6, 0x11));
    EXPECT_EQ(nullptr, nav.Find("FindPath"));
    nav.testPosResult = 1;
    nav.findPathResult = 0;
    EXPECT_EQ(0u, geo.QueryWayPoint(from, to, points, 16, nullptr, 6, 0x11));
    // Without a barrier the default point shape stands at from.
    const SCall* np = nav.Find("FindPath");
    ASSERT_NE(nullptr, np);
    EXPECT_EQ(0u, np->parCopy.selfShape->type);
    EXPECT_EQ(100, np->parCopy.selfShape->pos.x);
}

TEST_F(MapGeometry, ChkSpacePosTurnsSideBitsIntoKinds) {
    Bound();
    struct Case {
        // The side bits 2, 4 and 8 come out as kinds 1, 2 and 4, and they combine: 2 | 8 gives 5.
        // With no side bit, a flight meant to change height (50 to 90) that ends at 50 reports 4,
        // while one that reaches 60, or was level from the start, reports 0.
        u32 sides;
        i32 toZ;       // the flight's target height (start 50)
        i32 reachedZ;
        i32 kind;
    } cases[] = {{0, 50, 50, 0}, {2, 50, 50, 1}, {4, 50, 50, 2}, {8, 50, 50, 4}, {2 | 8, 50, 50, 5},
                 {0, 90, 50, 4} /* vertical, ends at its start height */, {0, 90, 60, 0}};
    for (const Case& k : cases) {
        nav.flyOut.hitFace = k.sides;
        nav.flyOut.hitPos = {11, 12, k.reachedZ};
        nav.flyOut.hitKind = SNAV_HIT_DYNAMIC;
        SLogicBarrier self, other;
        self.ResetColExcepter(&other);
        // The starting values of -1 show that kind and dyn are really written, even when the
        // answer is 0.
        i32 ox = 0, oy = 0, oz = 0, kind = -1, dyn = -1;
        nav.calls.clear();
        // The caller passes an offset, and the navigation receives the absolute target: 10 + 5 =
        // 15 in the plane, and toZ for the height.
        geo.ChkSpacePos(10, 10, 50, 5, 5, k.toZ - 50, &ox, &oy, &oz, &kind, &self, 7, 9, &dyn, nullptr);
        EXPECT_EQ(k.kind, kind) << k.sides << " " << k.toZ;
        EXPECT_EQ(11, ox);
        EXPECT_EQ(k.reachedZ, oz);
        // A hit of kind SNAV_HIT_DYNAMIC sets the flag to 1.
        EXPECT_EQ(1, dyn);
        EXPECT_EQ(nullptr, self.colExcepter);  // every flight clears the excepter
        ASSERT_NE(nullptr, nav.Find("FlyTo"));
        // from, to, set-position mode 14, the caller's arg, the check mode.
        EXPECT_EQ((std::vector<i64>{10, 10, 50, 15, 15, k.toZ, 14, 9, 3, 0}), nav.Find("FlyTo")->args);
    }
    SMapGeometry unbound;
    i32 ox = 0, oy = 0, oz = 0, kind = 3;
    EXPECT_EQ(0, unbound.ChkSpacePos(1, 2, 3, 4, 5, 6, &ox, &oy, &oz, &kind, nullptr, 0, 0, nullptr, nullptr));
    // Without a navigation the call fails but still writes its outputs: the position becomes -1
    // throughout and the old kind 3 is reset to 0.
    EXPECT_EQ((std::vector<i32>{-1, -1, -1, 0}), (std::vector<i32>{ox, oy, oz, kind}));
}

TEST_F(MapGeometry, CheckModeFollowsTheMapFlag) {
    Template("town", 3200, 3200, 0);
    // The bit 0x2000 switches the check mode from 3 to 1. The extra low bit shows that the flag is
    // tested as a bit and not by comparing the whole value.
    Template("cave", 3200, 3200, 0x2000 | 1);
    world.navs["./map/town.SNav"] = &nav;
    world.navs["./map/cave.SNav"] = &nav;
    ASSERT_EQ(1u, world.set.Init());
    for (u32 id : {1u, 2u}) {
        SCOPED_TRACE(id);
        SMapGeometry g;
        ASSERT_EQ(1, g.Init(id));
        nav.calls.clear();
        i32 z = 0;
        g.TestPos(1, 2, z, 300, nullptr, 4, nullptr, 0x3);
        EXPECT_EQ(77, z);
        // Argument 5 of TestPos is the check mode, and GetDynamicFlag must report the same value.
        EXPECT_EQ(id == 1 ? 3 : 1, nav.calls[0].args[5]);
        EXPECT_EQ(id == 1 ? 3u : 1u, g.GetDynamicFlag());
    }
}

TEST_F(MapGeometry, AnswersWithoutNavigation) {
    SMapGeometry g;
    i32 z = 5, ox = 0, oy = 0, oz = 0;
    // A non-null dummy that is never dereferenced; it lets the test see that the call resets the
    // pointer to null.
    const SNavCollisionShape* hit = reinterpret_cast<const SNavCollisionShape*>(&z);
    EXPECT_EQ(1, g.CheckPosBarrier({1, 2, 3}, &z, nullptr, 0, &hit, 3));
    EXPECT_EQ(-1, z);
    EXPECT_EQ(nullptr, hit);
    EXPECT_EQ(2, g.GetLogicPosType({1, 2, 3}, nullptr, 0, nullptr, 3));
    // An unbound geometry answers 1, the opposite of the 0 returned further down when the
    // navigation reports a hit.
    EXPECT_EQ(1, g.LineTrace({1, 2, 3}, {4, 5, 6}, 3, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, g.PrechkGroundNextPos({1, 2, 3}, {4, 5, 6}, 10, nullptr, 0, 3));
    EXPECT_EQ(0u, g.QueryWayPoint({1, 2, 3}, {4, 5, 6}, nullptr, 4, nullptr, 0, 3));
    EXPECT_EQ(0, g.GetGeoMinBoxSize());
    SLogicVectorBase out{9, 9, 9};
    EXPECT_EQ(0, g.FindJumpPath({1, 2, 3}, {4, 5, 6}, out, 1, 2, 3, nullptr, 0, 0));
    // The 9s put in beforehand must be overwritten, so a failed jump leaves a zero vector and no
    // stale position.
    EXPECT_EQ(0, out.x + out.y + out.z);
    // A zero offset succeeds even unbound and returns the start position; any real move, like the
    // 3, 4 below, fails without a navigation.
    EXPECT_EQ(1, g.ChkGroundPos(7, 8, 9, 0, 0, &ox, &oy, &oz, nullptr, 0, 0, nullptr, nullptr, 0, 0));
    EXPECT_EQ((std::vector<i32>{7, 8, 9}), (std::vector<i32>{ox, oy, oz}));
    EXPECT_EQ(0, g.ChkGroundPos(7, 8, 9, 3, 4, &ox, &oy, &oz, nullptr, 0, 0, nullptr, nullptr, 0, 0));
    EXPECT_EQ(2, g.GetPosType(1, 2, 3));
    SLogicBarrier b;
    // The registry is shared by all geometries, so its count is compared with the value before; a
    // refused attach must not change it.
    const i32 before = g_GeoRegistry.load();
    EXPECT_EQ(0, g.AttachBarrier(&b));
    EXPECT_EQ(before, g_GeoRegistry.load());
}

TEST_F(MapGeometry, MovesAndBarriersReachTheNavigation) {
    Bound();
    ASSERT_EQ(1, g_MathUtility.Init(65535, 0x10000, 0x10000));
    // A zero offset answers without the navigation; otherwise the target height is 0 and the distance the
    // plane length of the offset.
    i32 ox = 0, oy = 0, oz = 0;
    EXPECT_EQ(1, geo.ChkGroundPos(10, 20, 30, 0, 0, &ox, &oy, &oz, nullptr, 1, 2, nullptr, nullptr, 0, 1));
    EXPECT_TRUE(nav.calls.empty());
    nav.moveReached = {13, 24, 31};
    ASSERT_EQ(1, geo.ChkGroundPos(10, 20, 30, 3, 4, &ox, &oy, &oz, nullptr, 1, 2, nullptr, nullptr, 1, 0));
    // The target is 10 + 3 and 20 + 4 with height 0, and the offset 3, 4 has the length 5. The 2
    // and the closing 1, 0 are the caller's own values, with the check mode 3 between them.
    EXPECT_EQ((std::vector<i64>{10, 20, 30, 13, 24, 0, 5, 2, 3, 1, 0}), nav.Find("DetectGetGroundNextPos")->args);
    EXPECT_EQ(31, oz);
    // A failed ground move clears the excepter; a successful one keeps it.
    SLogicBarrier self, other;
    // The excepter must survive the first move, where the navigation succeeds, and be gone after
    // the second, where moveResult is 0.
    self.ResetColExcepter(&other);
    SLogicVectorBase reached;
    geo.DetectGetGroundNextPos({0, 0, 0}, {5, 5, 0}, 9, reached, &self, 0, 0, nullptr, nullptr, 0, 0);
    EXPECT_EQ(&other, self.colExcepter);
    nav.moveResult = 0;
    geo.DetectGetGroundNextPos({0, 0, 0}, {5, 5, 0}, 9, reached, &self, 0, 0, nullptr, nullptr, 0, 0);
    EXPECT_EQ(nullptr, self.colExcepter);

    // Line traces see the static scene only.
    nav.calls.clear();
    nav.lineResult = 1;
    nav.lineOut.hitPos = {4, 4, 4};
    nav.lineOut.hitFace = 8;
    nav.lineOut.hitKind = 1;
    nav.lineOut.hitDetail = 0x40;
    SLogicVectorBase hp;
    u32 face = 0, type = 0, brick = 0;
    // The result is inverted: the navigation's 1 for a hit becomes 0 here, and the hit's position,
    // face, kind and detail go to the four outputs.
    EXPECT_EQ(0, geo.LineTrace({1, 1, 1}, {9, 9, 9}, 0x7, &hp, &face, &type, &brick));
    EXPECT_EQ((std::vector<u32>{4, 8, 1, 0x40}), (std::vector<u32>{static_cast<u32>(hp.x), face, type, brick}));
    const SCall& lc = nav.calls[0];
    // Table id -1 takes the place of the bound table 5 that the other queries pass, which leaves
    // the attached barriers out; the mask has all bits set.
    EXPECT_EQ(-1, lc.parCopy.tableId);
    EXPECT_EQ(0xFFFFFFFFu, lc.parCopy.mask);
    EXPECT_EQ((std::vector<i64>{1, 1, 1, 9, 9, 9, 7, 3}), lc.args);

    // Jumps hand on the integers as first, third, second.
    SLogicVectorBase v;
    geo.FindJumpPath({0, 0, 0}, {1, 1, 1}, v, 100, 200, 300, nullptr, 0, 44);
    // The first six arguments, the two positions, are skipped. 100, 200, 300 arrives as 100, 300,
    // 200, followed by the caller's 44 and the check mode.
    EXPECT_EQ((std::vector<i64>{100, 300, 200, 44, 3, 0, 0, 0}),
              (std::vector<i64>(nav.Find("FindJumpPath")->args.begin() + 6, nav.Find("FindJumpPath")->args.end())));

    const i32 before = g_GeoRegistry.load();
    SLogicBarrier b;
    // The attached flag decides whether an update is forwarded: nothing is sent before
    // AttachBarrier, and the same call after it reaches the navigation.
    geo.UpdateBarrier(&b);  // not attached: nothing
    EXPECT_EQ(nullptr, nav.Find("UpdateObstacleShape"));
    ASSERT_EQ(1, geo.AttachBarrier(&b));
    EXPECT_EQ(1u, b.attached);
    EXPECT_EQ(before + 1, g_GeoRegistry.load());
    // The shape goes into the bound table 5 and is identified by the barrier's own address.
    EXPECT_EQ((std::vector<i64>{5, reinterpret_cast<i64>(&b)}), nav.Find("AddObstacleShape")->args);
    geo.UpdateBarrier(&b);
    EXPECT_NE(nullptr, nav.Find("UpdateObstacleShape"));
    // Detaching undoes all three effects of the attach: the flag, the registry count and the shape
    // in the navigation.
    geo.DettachBarrier(&b);
    EXPECT_EQ(0u, b.attached);
    EXPECT_EQ(before, g_GeoRegistry.load());
    EXPECT_NE(nullptr, nav.Find("RemoveObstacleShape"));
    g_MathUtility.UnInit();
}

}  // namespace
