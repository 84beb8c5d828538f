// A player's transfer schedule: points without a position are skipped, a destination outside the world goes
// to the transport (and the schedule stays while it moves), the last point kicks.
#include "tests/world/player/world_fixture.h"

namespace {

using namespace wptest;

TEST_F(WorldPlayers, ScheduleSkipsUnsetPointsHandsDistantMapsToTheTransportAndKicksLast) {
    Handoff(51, "Hal", &conns[0], &shared[0]);
    Handoff(52, "Ida", &conns[1], &shared[1]);
    Pass();
    OnWorld([&] {
        SPlayer* a = Set().FindPlayer(51);
        SPlayer* b = Set().FindPlayer(52);
        // Unset target (map 0): skipped; then the kick point.
        b->BeginScheduleTrans(1);
        b->AddScheduleTrans(0);
        b->AddScheduleTrans(4);
        b->ExcScheduleTrans();
        EXPECT_EQ(b->GetState(), SPS_LEAVING);

        SWorldPos to;
        to.mapId = 5;
        to.instanceId = 9;
        to.x = 10;
        to.y = 20;
        to.z = 30;
        a->SetTransTarget(to);
        a->BeginScheduleTrans(1);
        for (u32 pt : {0u, 1u, 3u, 4u}) a->AddScheduleTrans(pt);
        a->ExcScheduleTrans();
        // Handed over: the schedule stays open and the player keeps playing until the center answers.
        EXPECT_EQ(a->IsLeavingWorld(), 1u);
        EXPECT_EQ(a->GetState(), SPS_INGAME);
        EXPECT_EQ(a->GetSavedPos().mapId, 5u);
        EXPECT_EQ(a->GetSavedPos().z, 30);
        EXPECT_NE(Trans().FindTransOut(51), nullptr);
        // The same request again is already made.
        EXPECT_EQ(a->ToExchangeWorld(to), 1u);
        // A negative coordinate is no destination.
        to.x = -1;
        EXPECT_EQ(a->ToExchangeWorld(to), 0u);
        EXPECT_EQ(a->GoToMap(5, -1, 0, 0, 0), 1u);
    });
    Pass();
    EXPECT_TRUE(Sent("Trans:BeginTrans(51,1,5,9)"));
    EXPECT_TRUE(conns[1].Got(std::string("\x09\x06", 2)));
    EXPECT_FALSE(conns[0].Got(std::string("\x09", 1)));
}

}  // namespace
