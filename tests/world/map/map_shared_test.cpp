// The small shared pieces of the maps: packed client coordinates, the zone directions, the instance shared
// block and the ticket sets.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "center/map/instance_ticket_set.h"
#include "core/instance_shrdata.h"
#include "world/map/map.h"
#include "world/map/zone_pos.h"

namespace {

TEST(MapCoords, PackedCoordinatesKeepTheirBitsAndUnpackExactly) {
    u8 b[6];
    SMap::PakCoord(0x1FFFF, 0x1FFFF, 63, b);
    EXPECT_EQ(std::memcmp(b, "\xFF\xFF\xFF\xFF\xFF", 5), 0);
    SMap::PakCoord(1, 0, 0, b);
    EXPECT_EQ(std::memcmp(b, "\x01\x00\x00\x00\x00", 5), 0);
    SMap::PakCoord(0x10000, 1, 1, b);  // x bit 16 and y bit 0 share byte 2
    EXPECT_EQ(std::memcmp(b, "\x00\x00\x03\x00\x04", 5), 0);
    SMap::PakCoord(0, 0x18000, 0, b);  // y bits 15-16 in byte 4
    EXPECT_EQ(b[4], 3);
    const struct {
        i32 x, y, z;
    } cases[] = {{0, 0, 0}, {24575, 8191, 63}, {131071, 1, 16383}, {4096, 65536, 64}, {77777, 99999, 12345}};
    for (const auto& c : cases) {
        i32 x, y, z;
        SMap::PakCoordEx(c.x, c.y, c.z, b);
        SMap::UnPackCoordEx(b, x, y, z);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
        SMap::PakCoord(c.x, c.y, c.z, b);
        SMap::UnPackCoord(b, x, y, z);
        EXPECT_EQ(z, c.z & 63);  // the short form keeps 6 bits of z
        EXPECT_EQ(x, c.x);
    }
    // Higher bits are cut.
    i32 x, y, z;
    SMap::PakCoordEx(0x20001, 0x20002, 0x4003, b);
    SMap::UnPackCoordEx(b, x, y, z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
}

TEST(ZoneDirs, OffsetsRunAroundFromPlusY) {
    const SZonePos want[] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
    for (int d = 0; d < SZD_COUNT; ++d) EXPECT_EQ(gZonePosDirOffset[d], want[d]) << d;
    EXPECT_EQ(SZonePos(), (SZonePos{-1, -1}));
}

TEST(InstanceShrData, SixSlotsAndNothingOutsideThem) {
    SCenterInstanceShrData d;
    d.Init();
    for (i32 s = 0; s < SISS_COUNT; ++s) d.ChgComData(s, s + 10);
    d.ChgComData(6, 99);
    d.ChgComData(-1, 99);
    for (i32 s = 0; s < SISS_COUNT; ++s) EXPECT_EQ(d.GetComData(s), s + 10);
    EXPECT_EQ(d.GetComData(6), 0);
    d.Init();
    EXPECT_EQ(d.GetComData(SISS_PLAYERS), 0);
    // Two cores on one block: the center raising the recycle flag, a world writing its player count.
    std::thread world([&] {
        for (i32 i = 1; i <= 1000; ++i) d.ChgComData(SISS_PLAYERS, i);
    });
    for (i32 i = 0; i < 1000; ++i) d.ChgComData(SISS_RECYCLING, 1);
    world.join();
    EXPECT_EQ(d.GetComData(SISS_PLAYERS), 1000);
    EXPECT_EQ(d.GetComData(SISS_RECYCLING), 1);
}

TEST(InstanceTickets, OnlyMapIdsOneTo511) {
    SInstanceTicketSet t;
    for (u32 id : {0u, 1u, 511u, 512u, 0xFFFFFFFFu}) t.SetInstanceID(id, id + 7);
    EXPECT_EQ(t.GetInstanceID(1), 8u);
    EXPECT_EQ(t.GetInstanceID(511), 518u);
    for (u32 id : {0u, 2u, 512u, 0xFFFFFFFFu}) EXPECT_EQ(t.GetInstanceID(id), 0u) << id;
    t.Clear();
    EXPECT_EQ(t.GetInstanceID(1), 0u);
}

}  // namespace
