// The constellation tables' derived lookups, the sign of a date and the stored record's two versions.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/world/society/constellation_tables.h"
#include "world/society/constellation_cfgs.h"
#include "world/society/constellation_mgr.h"
#include "world/society/player_constellation.h"

namespace {

using namespace cnstest;

// Creates the set, preloads it and expects Reload(nullptr) to return 1 for a good load. The caller
// must call Release() on the result, as the first test does for its three sets.
template <class T, class C>
T* Load(C& creator) {
    T* t = static_cast<T*>(creator.Create());
    t->Preload();
    EXPECT_EQ(t->Reload(nullptr), 1u);
    return t;
}

TEST(ConstellationTables, SignWeightsSumThePositiveOnesAndStarsFollowTheirOrderWithinTheirSign) {
    orvtest::TempDir dir;
    std::vector<Sign> signs(12);
    signs[2].weights = {5, 0, -3, 7};
    signs[2].stampAttrs = {{4, 30}, {16, 9}, {5, 2}};
    // Sign 4's rows with order ids 30, 10 and 20; a row of type 12 belongs to no sign.
    ASSERT_TRUE(WriteTables(dir.path(), signs,
                            {{4, 30, 50, 1, 11}, {4, 10, 50, 2, 12}, {12, 1, 50, 3, 13}, {4, 20, 50, 3, 14}},
                            CfgText(3, 25, 2)));
    SConstellationSetCreator sc(dir.file("constellation.txt").c_str());
    SConstellStarSetCreator stc(dir.file("constellstar.txt").c_str());
    SConstellBuffSetCreator bc(dir.file("constellbuff.txt").c_str());
    SConstellationSet* s = Load<SConstellationSet>(sc);
    SConstellStarSet* st = Load<SConstellStarSet>(stc);
    SConstellBuffSet* b = Load<SConstellBuffSet>(bc);
    // 5 + 7 = 12: the 0 and the -3 add nothing, where a plain sum would give 9. Index 12 is one
    // past the last of the twelve signs and totals 0.
    EXPECT_EQ(s->GetTotalWeight(2), 12);
    EXPECT_EQ(s->GetTotalWeight(12), 0);
    EXPECT_EQ(s->GetStampAddAttrType(2, 0), 4);
    EXPECT_EQ(s->GetStampAddAttrVal(2, 2), 2);
    // Sign 2 fills slots 0 to 2, so slot 3 has no type and gives -1. For a value, a sign out of
    // range gives 0.
    EXPECT_EQ(s->GetStampAddAttrType(2, 3), -1);
    EXPECT_EQ(s->GetStampAddAttrVal(-1, 0), 0);
    EXPECT_EQ(st->GetStarNum(4), 3);
    // A star's id is its row's place in the table counted from 1, the type 12 row included: orders
    // 10, 20 and 30 stand in rows 2, 4 and 1. Id 0 is left to mean no star.
    EXPECT_EQ((std::vector<int>{st->GetStarId(4, 0), st->GetStarId(4, 1), st->GetStarId(4, 2)}), (std::vector<int>{2, 4, 1}));
    EXPECT_EQ(st->GetStarId(4, 3), 0);
    EXPECT_EQ(st->GetStarId(12, 0), 0);
    // Position 1 is the row of order 20, whose last two columns are 3 and 14.
    EXPECT_EQ(st->GetStarAddAttrType(4, 1), 3);
    EXPECT_EQ(st->GetStarAddAttrVal(4, 1), 14);
    EXPECT_EQ(st->GetStarAddAttrType(5, 0), -1);
    EXPECT_EQ(b->GetTotalWeight(), 7);
    s->Release();
    st->Release();
    b->Release();
}

TEST(ConstellationTables, ADateGivesItsSignAndADateTheCalendarLacksNone) {
    struct Case {
        int month, day, sign;
    };
    // Sign 0 runs across the year's end, from 12/22 to 1/19. No year is passed, so 2/29 counts as
    // a date while 2/30 and 4/31 do not.
    for (const Case& c : {Case{1, 19, 0}, {1, 20, 1}, {2, 18, 1}, {2, 19, 2}, {2, 29, 2}, {2, 30, -1}, {4, 31, -1},
                          {6, 21, 5}, {6, 22, 6}, {11, 22, 11}, {12, 21, 11}, {12, 22, 0}, {12, 31, 0}, {0, 5, -1},
                          {13, 1, -1}, {5, 0, -1}})
        EXPECT_EQ(SConstellationMgr::GetConstellByDataTime(c.month, c.day), c.sign) << c.month << "/" << c.day;
}

TEST(ConstellationRecord, VersionOneIsFortyNineBytesAndVersionZeroLoadsWithoutStamps) {
    SConstellRecord rec;
    rec.fortune[0] = 7;
    rec.fortune[1] = 9;
    rec.match[0] = 3;
    rec.level = 2;
    rec.used = 5;
    rec.extra = 258;
    rec.stars[11] = 4;
    u8 buf[64];
    // One byte less than the record needs writes no record and returns 0; with room enough the
    // return value is the size written.
    ASSERT_EQ(SConstellTransHelper::SaveConstellData(rec, buf, 48), 0u);
    ASSERT_EQ(SConstellTransHelper::SaveConstellData(rec, buf, sizeof buf), 49u);
    EXPECT_EQ(std::memcmp(buf, "\x01\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x09", 13), 0);
    EXPECT_EQ(buf[16], 3);
    EXPECT_EQ(buf[17], 255);
    // The extra value 258 is 1 * 256 + 2, stored low byte first: 2 here and 1 in the next byte.
    EXPECT_EQ(buf[35], 2);
    EXPECT_EQ(buf[36], 1);
    EXPECT_EQ(buf[48], 4);
    SConstellRecord back;
    ASSERT_EQ(SConstellTransHelper::LoadConstellData(buf, 49, back), 1u);
    EXPECT_EQ(back.extra, 258);
    EXPECT_EQ(back.stars[11], 4);
    // A short version 1 record is refused and changes nothing.
    SConstellRecord untouched;
    EXPECT_EQ(SConstellTransHelper::LoadConstellData(buf, 48, untouched), 0u);
    EXPECT_EQ(untouched.fortune[0], 0);
    // Version 0 (any version of 0 or less): 31 bytes, the stamps 0.
    std::memset(buf, 0xFF, 4);
    // Four 0xFF bytes read as version -1, which takes the version 0 path and its own minimum of 31
    // bytes.
    EXPECT_EQ(SConstellTransHelper::LoadConstellData(buf, 30, back), 0u);
    ASSERT_EQ(SConstellTransHelper::LoadConstellData(buf, 31, back), 1u);
    EXPECT_EQ(back.fortune[1], 9);
    EXPECT_EQ(back.match[0], 3);
    // The record still held extra 258 and stars[11] 4 from the version 1 load, so the zeros show
    // that loading version 0 clears the stamps.
    EXPECT_EQ(back.level, 0);
    EXPECT_EQ(back.extra, 0);
    EXPECT_EQ(back.stars[11], 0);
}

}  // namespace
