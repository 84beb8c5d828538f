// The ride tables' derived lookups and draws, a ride's attack attributes and messages, and the "Ride" block of a
// list without a player: its sizes, a save and reload of 90 rides, the refusal of 91 and old short records.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/world/pet/ride_fixture.h"
#include "world/pet/ride_list.h"

namespace {

using ridetest::Row;

// Builds a template row whose six attributes are alike, so a test can check them in one loop
// against a single expected value. With rp and grow at 100 the rolled percentages have no room to
// vary, which is what makes exact attack figures possible for template 1.
Row Ride(const std::string& name, int rp, int grow, int color = 1) {
    Row r = {{"ride_name", name}, {"ride_color", std::to_string(color)}, {"ride_lv", "1"}, {"ride_bagnum", "4"},
             {"ride_status_id", "3"}};
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        r["ride_base_attr_" + n] = "-1";
        r["ride_base_prob_" + n] = "100";
        r["ride_base_rp_" + n] = std::to_string(rp);
        r["ride_append_attr_" + n] = "10";
        r["ride_append_min_attr_" + n] = std::to_string(grow);
    }
    return r;
}

// The rows behind the numbers expected in this file; the classes derived from it reuse them, so
// changing a cell here moves expectations in several tests. The fixture's SetUp calls these
// overrides and writes their results out as table files before loading them.
class RideCfgs : public ridetest::RideTables {
protected:
    std::vector<Row> Rides() const override {
        // Template numbers follow the order of the returned rows: Pony is 1, Mule 2 and Nag 3. The
        // ride_id of 77 is there to show that it has no say in that numbering.
        Row a = Ride("Pony", 100, 100), b = Ride("Mule", 99, 99), c = Ride("Nag", 1, 1);
        a["ride_id"] = "77";
        a["ride_group_id"] = b["ride_group_id"] = "7";
        a["ride_group_genrate"] = "30";
        b["ride_group_genrate"] = "70";
        // Two figure stages: the later one reached wins.
        a["ride_rp_chg_0_lv"] = "1", a["ride_rp_chg_0_rp"] = "5", a["ride_rp_chg_0_status"] = "8";
        a["ride_rp_chg_1_lv"] = "2", a["ride_rp_chg_1_rp"] = "6", a["ride_rp_chg_1_status"] = "9";
        // A stage without a figure. Its level 1 is reached as soon as stage 0's is, and it stands
        // last, so status 10 would win at feed level 1 if a figure of 0 were not passed over.
        a["ride_rp_chg_2_lv"] = "1", a["ride_rp_chg_2_rp"] = "0", a["ride_rp_chg_2_status"] = "10";
        return {a, b, c};
    }
    std::vector<Row> Feeds() const override { return {{{"ride_feed_enhance_p", "50"}}}; }
    std::vector<Row> Skills() const override {
        auto s = [](const char* id, const char* w, const char* g, const char* prof) {
            return Row{{"rideskill_id", id}, {"rideskill_weight", w}, {"rideskill_group_id", g},
                       {"rideskill_belong_prof", prof}};
        };
        // For profession 0 and group 1 just skills 5 and 6 remain, with weights 10 + 20 = 30. Ids
        // 4000 and 4001 sit on either side of the highest id accepted: 4000 forms the group of
        // profession 4, while 4001 is dropped.
        return {s("5", "10", "1", "0"), s("0", "10", "1", "0"), s("4001", "10", "1", "0"), s("8", "0", "1", "0"),
                s("9", "10", "1", "5"), s("6", "20", "1", "0"), s("4000", "5", "2", "4")};
    }
    std::vector<Row> Groups() const override {
        // Group numbers start at 1, so the row with a weight in column weight3 is group 2. Group 1
        // has no weights and group 3 has a negative one, the two ways a row can offer nothing to
        // draw.
        return {{}, {{"rideskillgrp_skillcnt_weight3", "4"}}, {{"rideskillgrp_skillcnt_weight0", "-3"}}};
    }
    std::string RideCfg() const override {
        std::string t = "[RideComVal]\r\nnormal_skillitem0=2,1,0,0\r\n[RideOpenGrid]\r\n";
        // Eleven values, 50 to 60, that give away the index they were read from, so a lookup that
        // is off by one shows up as a wrong number.
        for (int i = 0; i <= 10; ++i) t += "skill_cnt_" + std::to_string(i) + "=" + std::to_string(50 + i) + "\r\n";
        t += "[RideReplaceSkill]\r\n";
        for (int i = 0; i < 10; ++i) t += "replace_weight" + std::to_string(i) + "=" + std::to_string(i + 1) + "\r\n";
        return t;
    }
};

TEST_F(RideCfgs, DerivedLookupsAndDraws) {
    const SRideCfg* rides = SGetRideCfg();
    ASSERT_NE(rides, nullptr);
    EXPECT_FALSE(rides->IsValid(0));
    EXPECT_TRUE(rides->IsValid(3));
    EXPECT_FALSE(rides->IsValid(4));
    EXPECT_STREQ(rides->GetText(1, ride_name), "Pony");  // template 1 is row 0 whatever its ride_id says
    const auto* g = rides->GetGroupSettings(7);
    ASSERT_NE(g, nullptr);
    // Both members of group 7 come back in row order with their own weights, 30 and 70. Nag names
    // no group, and asking for group 0 gives null instead of a list of such rides.
    ASSERT_EQ(g->size(), 2u);
    EXPECT_EQ((*g)[0].templateId, 1u);
    EXPECT_EQ((*g)[1].weight, 70u);
    EXPECT_EQ(rides->GetGroupSettings(0), nullptr);

    // Rows with id 0, id 4001, weight 0 or profession 5 are left out.
    const SRideSkillCfg* skills = SGetRideSkillCfg();
    const SRideSkillGroup* one = skills->GetGroup(0, 1);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->skills.size(), 2u);
    EXPECT_EQ(one->total, 30u);
    EXPECT_EQ(skills->GetGroup(5, 1), nullptr);
    ASSERT_NE(skills->GetGroup(4, 2), nullptr);
    u32 out[10] = {};
    // More wanted than the group holds: each skill at most once.
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(skills->RandomRideSkill(0, 1, out, 10, 5), 2);
        EXPECT_EQ(std::set<u32>(out, out + 2), (std::set<u32>{5, 6}));
    }
    // The fourth argument is the room in the output and the fifth the number wanted. Wanting more
    // than there is room for, 11 into 10 or 4 into 3, draws nothing instead of a shortened set; an
    // unknown profession or group also gives 0.
    EXPECT_EQ(skills->RandomRideSkill(0, 1, out, 10, 11), 0);
    EXPECT_EQ(skills->RandomRideSkill(0, 1, out, 3, 4), 0);
    EXPECT_EQ(skills->RandomRideSkill(5, 1, out, 10, 1), 0);
    EXPECT_EQ(skills->RandomRideSkill(0, 9, out, 10, 1), 0);

    const SRideSkillGrpCfg* counts = SGetRideSkillGrpCfg();
    // Column k (weight k - 1) weighs a count of k skills.
    for (int round = 0; round < 20; ++round) EXPECT_EQ(counts->RandomSkillCnt(2), 4);
    // Nothing to draw yields a count of 0: group 0 and group 4 lie outside the three rows, group 1
    // has no weights and group 3 a negative one.
    for (int group : {0, 1, 3, 4}) EXPECT_EQ(counts->RandomSkillCnt(group), 0) << group;

    const SRideCommonCfg* common = SGetRideCommonCfg();
    EXPECT_EQ(common->GetOpenGridpPro(0), 50);
    EXPECT_EQ(common->GetOpenGridpPro(10), 60);
    EXPECT_EQ(common->GetOpenGridpPro(11), 0);
    // This lookup counts from 1 while the keys count from 0: asking for 1 reads replace_weight0,
    // which is 1, and asking for 10 reads replace_weight9, which is 10. The grid lookup above
    // takes its key's number as it is, so 0 is valid there and not here.
    EXPECT_EQ(common->GetReplaceSkillWeight(1), 1);
    EXPECT_EQ(common->GetReplaceSkillWeight(10), 10);
    EXPECT_EQ(common->GetReplaceSkillWeight(0), 0);
    EXPECT_EQ(common->GetReplaceSkillWeight(11), 0);
    EXPECT_STREQ(common->GetDefaultSkillItem(0), "2,1,0,0");
}

TEST_F(RideCfgs, RolledPercentagesAndAttackAttributes) {
    // Least percentages 100 and 99 both give 100; 1 gives 2..100.
    const struct {
        i32 tpl;
        i32 least, most;
    } rolls[] = {{1, 100, 100}, {2, 100, 100}, {3, 2, 100}};
    for (const auto& c : rolls) {
        // The percentages are random, so the bounds are tried on twenty fresh rides. Template 1
        // and 2 must come out at exactly 100 each time, as their least and most are equal.
        for (int round = 0; round < 20; ++round) {
            SRide r;
            ASSERT_EQ(r.Init(1, c.tpl, -1, -1), 1u);
            r.Gen(0);
            for (u32 i = 0; i < 6; ++i) {
                EXPECT_GE(r.GetBasePercent(i), c.least) << c.tpl;
                EXPECT_LE(r.GetBasePercent(i), c.most) << c.tpl;
                EXPECT_GE(r.GetAtkAttrGrowP(static_cast<i32>(i)), c.least) << c.tpl;
                EXPECT_LE(r.GetAtkAttrGrowP(static_cast<i32>(i)), c.most) << c.tpl;
            }
        }
    }
    // Base 100, growth 10 a level, level 3, percentages 100: colour 1 (x110) gives 22 + 110 = 132 at feed
    // level 0, x150/100 at feed level 1 (row 0); colour 0 with multiplier 0 gives 0.
    const struct {
        // Level 3 counts two growth steps, since level 1 has none. For colour 5 the multiplier is
        // 150: 100 x 150% = 150 plus 2 x 10 x 150% = 30 makes 180. Feed level 1 raises colour 1's
        // 132 by half, to 198.
        i32 colour, feed, value;
    } cases[] = {{1, 0, 132}, {1, 1, 198}, {5, 0, 180}};
    for (const auto& c : cases) {
        SRide r;
        ASSERT_EQ(r.Init(1, 1, 3, -1), 1u);
        r.Gen(0);
        r.SetUnaryAttr(ride_unary_color, c.colour);
        r.SetUnaryAttr(ride_unary_feedlv, c.feed);
        // Colour and feed level both enter the attack attributes, so they are set before this
        // recalculation and the values are read after it.
        r.RefreshBaseAttr();
        for (i32 i = 0; i < 6; ++i) EXPECT_EQ(r.GetAtkAttrVal(i), c.value) << c.colour << " " << c.feed;
        // Index 6 asks for the sum over the six attributes, for example 6 x 132 = 792, while 0 to
        // 5 ask for a single one.
        EXPECT_EQ(r.GetScore(6), 6 * c.value);
        EXPECT_EQ(r.GetScore(0), c.value);
    }
    // The figure status: the template's, then the last stage with a figure the feed level reached.
    SRide r;
    ASSERT_EQ(r.Init(1, 1, 1, -1), 1u);
    EXPECT_EQ(r.GetStatusId(), 3);
    r.SetUnaryAttr(ride_unary_feedlv, 1);
    EXPECT_EQ(r.GetStatusId(), 8);
    r.SetUnaryAttr(ride_unary_feedlv, 2);
    EXPECT_EQ(r.GetStatusId(), 9);
    EXPECT_EQ(r.GetLife(), 100);
    EXPECT_STREQ(r.GetName(), "Pony");
    EXPECT_EQ(r.GetLevel(), 1);
}

class ZeroColour : public RideCfgs {
protected:
    std::string PlayerCfg() const override {
        std::string t = ridetest::PlayerCfgText();
        const std::string from = "player_ride_color_attr_p_0=100";
        // The search text includes the value 100 that PlayerCfgText writes for colour 0. If that
        // default changes, find returns npos and replace throws std::out_of_range, so the two must
        // be kept in step.
        return t.replace(t.find(from), from.size(), "player_ride_color_attr_p_0=0");
    }
};

TEST_F(ZeroColour, MultiplierZeroGivesNoAttackAttributes) {
    SRide r;
    // At level 9 both the base and eight growth steps would add to the value, so a result of 0
    // shows that the multiplier covers the two parts.
    ASSERT_EQ(r.Init(1, 1, 9, -1), 1u);
    r.Gen(0);
    r.SetUnaryAttr(ride_unary_color, 0);
    r.RefreshBaseAttr();
    for (i32 i = 0; i < 6; ++i) EXPECT_EQ(r.GetAtkAttrVal(i), 0);
    EXPECT_EQ(r.CalcValueScore(), 0);
}

TEST_F(RideCfgs, MessagesHaveTheirSizes) {
    SRide r;
    ASSERT_EQ(r.Init(0x01020304, 1, 1, -1), 1u);
    u8 buf[256];
    // An empty skill message is 6 bytes: the message byte, four for the ride's id and a count of
    // 0.
    EXPECT_EQ(r.PackSkills(buf), 6u);
    EXPECT_EQ(buf[0], 0x53);
    EXPECT_EQ(buf[5], 0);
    const u32 ids[] = {5, 0, 6};  // 0 is no skill
    r.SetSkills(ids, 3);
    // Two skills at four bytes each follow the 6 bytes of the empty form: 6 + 2 x 4 = 14. The 0
    // among the three ids takes up no space.
    EXPECT_EQ(r.PackSkills(buf), 14u);
    EXPECT_TRUE(r.ChkIsSelfSkill(6));
    EXPECT_FALSE(r.ChkIsSelfSkill(0));
    // Marks from Init go with the first 'P'; then nothing until a value changes.
    r.PackUnary(buf);
    EXPECT_EQ(r.PackUnary(buf), 0u);
    r.SetUnaryAttr(ride_unary_feedlv, 2);
    r.SetUnaryAttr(ride_unary_revive, 1);
    r.SetUnaryAttr(ride_unary_revive, 1);
    // Five leading bytes and two entries of five, an index byte and a four-byte value: 5 + 2 x 5 =
    // 15. Setting revive to the same value twice adds no further entry, and revive comes first
    // although feedlv was set before it, so the order of the calls does not show.
    ASSERT_EQ(r.PackUnary(buf), 15u);
    EXPECT_EQ(buf[5], ride_unary_revive);
    EXPECT_EQ(buf[10], ride_unary_feedlv);
    // Packs away the marks left by Init, as was done for the unary values, so that the next
    // message holds the speed alone.
    r.PackCompound(buf);
    r.SetCompoundAttr(ride_compound_speed, compound_base_idx, 500);
    ASSERT_EQ(r.PackCompound(buf), 11u);
    EXPECT_EQ(buf[0], 0x51);
    EXPECT_EQ(buf[5], ride_compound_speed);
    EXPECT_EQ(buf[6], 8);
    i32 v;
    // The value begins at byte 7, which need not be aligned for an i32, so it is copied out and
    // not read through a cast pointer.
    std::memcpy(&v, buf + 7, 4);
    EXPECT_EQ(v, 500);
    r.PackBody(buf, 0x52);
    u32 id;
    std::memcpy(&id, buf + 1, 4);
    EXPECT_EQ(id, 0x01020304u);
    EXPECT_EQ(buf[5], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf + 19), "Pony");
    // The skill count in the body is 2 and not 3, because SetSkills dropped the 0; the second
    // skill is therefore 6.
    EXPECT_EQ(buf[54], 2);
    u16 skill;
    std::memcpy(&skill, buf + 99, 2);
    EXPECT_EQ(skill, 6);
}

// The list without a player: no avatar, so nothing becomes active.
class RideBlock : public RideCfgs {
protected:
    // Adds n rides that differ in name, level, experience, skills and speed, so that records mixed
    // up on reload would not compare equal. The experience needs more than 32 bits and feedfail is
    // negative, which a field too narrow or unsigned would spoil. A failed ASSERT here leaves just
    // this helper, and the calling test goes on.
    void Fill(SRideList& list, u32 n) {
        for (u32 i = 0; i < n; ++i) {
            SRide* r = list.CreateOnly(static_cast<i32>(1 + i % 3), static_cast<i32>(1 + i));
            ASSERT_NE(r, nullptr);
            r->Gen(0);
            char name[32];
            std::snprintf(name, sizeof name, "ride %u", i);
            r->SetName(name);
            r->SetExp(1000000000000LL + i);
            const u32 skills[] = {i + 1, 4000};
            r->SetSkills(skills, 2);
            r->SetUnaryAttr(ride_unary_feedfail, -3);
            r->SetUnaryAttr(ride_unary_revive, 7);
            r->SetCompoundAttr(ride_compound_speed, compound_base_idx, 300 + static_cast<i32>(i));
            ASSERT_EQ(list.Add(r), 1u);
        }
    }
};

TEST_F(RideBlock, NinetyRidesSaveAndReloadIdentical) {
    SRideList a, b;
    a.Init(-1);
    b.Init(-1);
    Fill(a, 90);
    std::vector<u8> first(SRideList::kSaveBuffer), second(SRideList::kSaveBuffer);
    const u32 n = a.SaveToBuff(first.data());
    // The header takes 7 bytes (version 2, active ride 4, count 1) and a version 6 record 181: 7 +
    // 90 x 181 = 16297.
    ASSERT_EQ(n, 16297u);
    ASSERT_EQ(b.LoadFromBuff(first.data(), n), 1u);
    EXPECT_EQ(b.GetRideCnt(), 90);
    EXPECT_EQ(b.IsLoaded(), 1u);
    ASSERT_EQ(b.SaveToBuff(second.data()), n);
    // Comparing the second save with the first covers the whole record, including fields that have
    // no check of their own here.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), n), 0);
    // One more and nothing can be saved.
    Fill(a, 1);
    // The list accepts a 91st ride in memory; it is the save that refuses, returning 0 bytes
    // instead of writing the first 90.
    EXPECT_EQ(a.SaveToBuff(first.data()), 0u);
    // The two lists draw on one store: 91 rides in a and 90 in b make 181, within the 256 slots
    // the fixture sets up. Unit has to give them all back.
    EXPECT_EQ(SRideStore::GetUsedCount(), 181);
    a.Unit();
    b.Unit();
    EXPECT_EQ(SRideStore::GetUsedCount(), 0);
}

TEST_F(RideBlock, ShortRecordsAndBadBlocks) {
    // A version-1 record (79 bytes): template 3 (least percentages 1), level 4, name, experience, base
    // percentages 0, life 55, colour 2, speed 900.
    std::vector<u8> blk(7 + 79, 0);
    const u16 version = 1;
    const i32 active = -1;
    std::memcpy(&blk[0], &version, 2);
    std::memcpy(&blk[2], &active, 4);
    blk[6] = 1;
    u8* rec = &blk[7];
    const u16 tpl = 3;
    // Fields lie packed without padding: template at 0, a 32-byte name at 2, experience at 34,
    // level at 42, life at 70, colour at 74 and speed at 75, ending at 79. Copying bytes avoids
    // unaligned writes.
    std::memcpy(rec, &tpl, 2);
    std::memcpy(rec + 2, "Old", 3);
    const i64 exp = 42;
    std::memcpy(rec + 34, &exp, 8);
    const i32 level = 4, life = 55, speed = 900;
    std::memcpy(rec + 42, &level, 4);
    std::memcpy(rec + 70, &life, 4);
    rec[74] = 2;
    std::memcpy(rec + 75, &speed, 4);
    SRideList list;
    list.Init(-1);
    ASSERT_EQ(list.LoadFromBuff(blk.data(), static_cast<u32>(blk.size())), 1u);
    SRide* r = list.BeginIterRides();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->GetName(), "Old");
    EXPECT_EQ(r->GetTemplateId(), 3);
    EXPECT_EQ(r->GetLevel(), 4);
    EXPECT_EQ(r->GetExp(), 42);
    EXPECT_EQ(r->GetLife(), 55);
    EXPECT_EQ(r->GetColor(), 2);
    EXPECT_EQ(r->GetCompoundAttr(ride_compound_speed, compound_base_idx), 900);
    for (u32 i = 0; i < 6; ++i) {
        // The stored 0 is lifted to the template's least percentage of 1. The growth percentages,
        // which a version 1 record does not carry, get the same least value, not a random roll.
        EXPECT_EQ(r->GetBasePercent(i), 1);
        EXPECT_EQ(r->GetAtkAttrGrowP(static_cast<i32>(i)), 1);
    }
    EXPECT_EQ(r->GetFeedLv(), 0);
    EXPECT_EQ(r->GetUnaryAttr(ride_unary_revive), 0);
    EXPECT_EQ(r->GetUnaryAttr(ride_unary_traded), 0);
    EXPECT_EQ(r->GetSkillCount(), 0u);
    EXPECT_EQ(std::strlen(r->GetUUID().Text()), 49u);  // a new one
    list.Unit();

    // Success and being loaded are separate results. An empty block counts as a loaded list
    // without rides, whereas a valid header with a count of 0 returns 1 but leaves the list not
    // loaded. The last case lacks one byte of its 79-byte record.
    const struct {
        const char* what;
        std::vector<u8> bytes;
        u32 result, loaded;
    } cases[] = {
        {"empty", {}, 1, 1},
        {"short header", {6, 0, 0xff, 0xff}, 0, 0},
        {"version 0", {0, 0, 0xff, 0xff, 0xff, 0xff, 1}, 0, 0},
        {"version 7", {7, 0, 0xff, 0xff, 0xff, 0xff, 1}, 0, 0},
        {"no records", {6, 0, 0xff, 0xff, 0xff, 0xff, 0}, 1, 0},
        {"a record cut short", std::vector<u8>(blk.begin(), blk.end() - 1), 0, 0},
    };
    for (const auto& c : cases) {
        SRideList l;
        l.Init(-1);
        EXPECT_EQ(l.LoadFromBuff(c.bytes.data(), static_cast<u32>(c.bytes.size())), c.result) << c.what;
        EXPECT_EQ(l.IsLoaded(), c.loaded) << c.what;
        // No ride may stay in the list after a refused block, even when its header was good and
        // announced one.
        EXPECT_EQ(l.GetRideCnt(), 0) << c.what;
        l.Unit();
    }
    // Sizes exist for versions 1 to 6 and 0 stands for an unknown version, in line with the blocks
    // of version 0 and 7 refused above.
    EXPECT_EQ(SGetRideDBDataSize(0), 0u);
    EXPECT_EQ(SGetRideDBDataSize(4), 140u);
    EXPECT_EQ(SGetRideDBDataSize(6), 181u);
    EXPECT_EQ(SGetRideDBDataSize(7), 0u);
}

}  // namespace
