// The path finder over a recording navigation: a full path of 256 points built and walked, the cursor rules,
// missing actors, and the trial moves of the reachability questions.
#include <gtest/gtest.h>

#include "nav/path_finder.h"
#include "tests/nav/nav_fake.h"

namespace {

using navfake::SRecordingNav;

struct SActors {
    SMapGeometry* geometry = nullptr;
    SLogicBarrier barrier;
    u32 kind = 1;
};
SActors* g_actors = nullptr;

// Actor 3 is the only live one.
i32 Lookup(i32 index, SPathActor& out) {
    if (!g_actors || index != 3) return 0;
    out.geometry = g_actors->geometry;
    out.barrier = &g_actors->barrier;
    out.moveCollideFilter = 5;
    out.collideChkFlag = 0x21;
    out.kind = g_actors->kind;
    return 1;
}

SNavGeometrySet* g_set = nullptr;
const SNavWorldHooks kHooks = {
    [](i32& rows) {
        rows = 1;
        return 1;
    },
    [](i32, SNavMapTemplateRow& out) {
        out.resName = "town";
        out.width = out.height = 6400;
        return 1;
    },
    []() { return g_set; },
    nullptr,
    nullptr,
};

class PathFinder : public ::testing::Test {
protected:
    void SetUp() override {
        SSetPathActorLookup(Lookup);
        g_actors = &actors;
        g_set = &set;
        static SRecordingNav* pending = nullptr;
        pending = &nav;
        static const SNavWorldHooks withNav = {kHooks.templateRows, kHooks.templateRow, kHooks.currentSet, nullptr,
                                               [](const char*, u32, const char*) -> INavigation* { return pending; }};
        SSetNavWorldHooks(&withNav);
        ASSERT_EQ(1u, set.Init());
        ASSERT_EQ(1, geo.Init(1));
        actors.geometry = &geo;
        nav.calls.clear();
        finder.Init(3);
    }
    void TearDown() override {
        set.Unit();
        SSetNavWorldHooks(nullptr);
        SSetPathActorLookup(nullptr);
        g_actors = nullptr;
    }

    SRecordingNav nav;
    SNavGeometrySet set;
    SMapGeometry geo;
    SActors actors;
    SPathFinder finder;
};

TEST_F(PathFinder, BuildsAndWalksAFullPath) {
    nav.findPathCount = 400;  // more than fits: the search is given room for 256
    ASSERT_EQ(1, finder.Build({1, 2, 3}, {500, 600, 0}, 0));
    EXPECT_EQ(256, finder.GetCount());
    const auto* fp = nav.Find("FindPath");
    ASSERT_NE(nullptr, fp);
    EXPECT_EQ(256, fp->args[6]);
    EXPECT_EQ(&actors.barrier, fp->parCopy.selfShape);
    EXPECT_EQ(5u, fp->parCopy.mask);
    EXPECT_EQ(0x21, fp->args[10]);  // the actor's check flag as the search's filter
    ASSERT_NE(nullptr, finder.GetFinalPos());
    EXPECT_EQ(2550, finder.GetFinalPos()->x);
    SLogicVectorBase p, cur;
    for (i32 i = 0; i < 256; ++i) {
        ASSERT_EQ(1, finder.GetCurrentPos(cur));
        ASSERT_EQ(1, finder.GetNextPos(p)) << i;
        EXPECT_EQ(i * 10, p.x);
        EXPECT_EQ(cur.x, p.x);
    }
    EXPECT_EQ(0, finder.GetNextPos(p));
    EXPECT_EQ(0, finder.GetCurrentPos(cur));
    finder.RollbackPos();
    ASSERT_EQ(1, finder.GetCurrentPos(cur));
    EXPECT_EQ(2550, cur.x);
    EXPECT_LT(finder.GetCurPointWaitTime(), 60000u);

    // Quick paths go over the path tables with the check flag and extent 512.
    nav.findPathCount = 1;
    ASSERT_EQ(1, finder.Build({1, 2, 3}, {500, 600, 0}, 1));
    EXPECT_EQ((std::vector<i64>{1, 2, 3, 500, 600, 0, 256, 0x21, 512}), nav.Find("FindPathQuick")->args);
    EXPECT_EQ(finder.GetWayPoint(0), finder.GetFinalPos());
}

TEST_F(PathFinder, CursorRules) {
    nav.findPathCount = 4;
    ASSERT_EQ(1, finder.Build({0, 0, 0}, {9, 9, 0}, 0));
    SLogicVectorBase p;
    finder.SetNextPos(3);  // the last cannot be chosen
    finder.SetNextPos(-1);
    ASSERT_EQ(1, finder.GetCurrentPos(p));
    EXPECT_EQ(0, p.x);
    finder.SetNextPos(2);
    ASSERT_EQ(1, finder.GetNextPos(p));
    EXPECT_EQ(20, p.x);
    finder.RollbackPos();
    finder.RollbackPos();
    finder.RollbackPos();
    finder.RollbackPos();  // not below 0
    ASSERT_EQ(1, finder.GetCurrentPos(p));
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(nullptr, finder.GetWayPoint(4));
    EXPECT_EQ(nullptr, finder.GetWayPoint(-1));

    nav.findPathResult = 0;  // nothing found: empty path
    EXPECT_EQ(0, finder.Build({0, 0, 0}, {9, 9, 0}, 0));
    EXPECT_EQ(nullptr, finder.GetFinalPos());
    EXPECT_EQ(0, finder.GetNextPos(p));
}

TEST_F(PathFinder, MissingActorsAndActorsOffTheMap) {
    nav.findPathCount = 4;
    ASSERT_EQ(1, finder.Build({0, 0, 0}, {9, 9, 0}, 0));
    SPathFinder other;
    other.Init(7);  // not a live actor
    EXPECT_EQ(0, other.Build({0, 0, 0}, {9, 9, 0}, 0));
    EXPECT_EQ(0, other.GetCount());
    EXPECT_EQ(0, other.CanDirectGoto({0, 0, 0}, {0, 0, 5}));
    actors.geometry = nullptr;  // on no map: the path is cleared and nothing is asked
    nav.calls.clear();
    EXPECT_EQ(0, finder.Build({0, 0, 0}, {9, 9, 0}, 0));
    EXPECT_EQ(0, finder.GetCount());
    EXPECT_TRUE(nav.calls.empty());
    EXPECT_EQ(0, finder.CanGotoAround({0, 0, 0}, {5, 5, 0}, 10));
}

TEST_F(PathFinder, TrialMovesAnswerReachability) {
    // Same ground point: 1 at once, whatever the heights.
    EXPECT_EQ(1, finder.CanDirectGoto({4, 4, 0}, {4, 4, 900}));
    EXPECT_EQ(1, finder.CanGotoAround({4, 4, 0}, {4, 4, 900}, 0));
    EXPECT_TRUE(nav.calls.empty());

    nav.moveReached = {100, 200, 7};
    EXPECT_EQ(1, finder.CanDirectGoto({0, 0, 0}, {100, 200, 50}));
    const auto& args = nav.Find("DetectGetGroundNextPos")->args;
    // Unlimited distance; a monster asks for the floor under its start (0, 1).
    EXPECT_EQ((std::vector<i64>{2147483647, 0x21, 3, 0, 1}), (std::vector<i64>(args.begin() + 6, args.end())));
    nav.moveResult = 0;
    EXPECT_EQ(0, finder.CanDirectGoto({0, 0, 0}, {100, 200, 50}));
    // Around ignores the move's result; strictly closer than the radius.
    EXPECT_EQ(1, finder.CanGotoAround({0, 0, 0}, {103, 204, 0}, 6));
    EXPECT_EQ(0, finder.CanGotoAround({0, 0, 0}, {103, 204, 0}, 5));
    EXPECT_EQ(0, finder.CanGotoAround({0, 0, 0}, {100, 200, 0}, 0));
    // A player avatar walks the avatars' way (1, 0).
    actors.kind = 0;
    nav.calls.clear();
    finder.CanDirectGoto({0, 0, 0}, {100, 200, 50});
    const auto& a2 = nav.Find("DetectGetGroundNextPos")->args;
    EXPECT_EQ(1, a2[a2.size() - 2]);
    EXPECT_EQ(0, a2.back());
}

}  // namespace
