/*
 * Checks how combat results become bytes: single damage entries, the buffer of hit groups, the
 * messages a hit sends to players, and hurt messages of each type. A group is opened, filled with
 * records and closed, then either applied or sent with SyncCurHit. The plain tests call the
 * packers directly on local buffers, while the HitMessages tests spawn actors in a world and read
 * back the messages the fixture captured for each player. Records hold losses, whereas entries
 * carry signed changes, so a loss of 250 life goes out as -250.
 */
#include <gtest/gtest.h>

#include "damage_fixture.h"

using namespace orvtest;

namespace {

// Packs one entry and returns just the bytes PackDmg reports as written, so a comparison checks
// length and content together. The 32 bytes of room exceed the longest entry, which is 18 bytes
// with every field present.
std::vector<u8> Entry(u32 uid, i32 life, i32 mana, i32 dodged, i32 hitBits, i32 rl, i32 rm, i32 extra) {
    u8 buf[32];
    const u32 n = SDamageHelper::PackDmg(buf, sizeof buf, uid, life, mana, dodged, hitBits, rl, rm, extra);
    return std::vector<u8>(buf, buf + n);
}

std::vector<u8> Bytes(std::initializer_list<int> b) {
    std::vector<u8> v;
    for (int x : b) v.push_back(static_cast<u8>(x));
    return v;
}

}  // namespace

// An entry is the id in 4 bytes, 16 flag bits, then only the fields whose flag is set, low byte
// first. Flag 1 is the hit bits and 2 the extra, one byte each; 4 is life in 4 bytes; 8 is mana in
// 2; 0x10 is dodged, which has no payload; 0x20 and 0x40 are reflected life and mana, 2 bytes
// each. Mana 70000 is 0x11170, so its low 16 bits leave as 70 11.
TEST(DamageEntry, FieldsArePresentWhenNonZeroInTheirOrder) {
    const u32 uid = 0x01020304;
    struct Case {
        const char* what;
        std::vector<u8> got, want;
    } cases[] = {
        {"life 250", Entry(uid, -250, 0, 0, 0, 0, 0, 0), Bytes({4, 3, 2, 1, 4, 0, 0x06, 0xFF, 0xFF, 0xFF})},
        {"dodged", Entry(uid, 0, 0, 1, 0, 0, 0, 0), Bytes({4, 3, 2, 1, 0x10, 0})},
        {"mana 70000 low bits", Entry(uid, 0, 70000, 0, 0, 0, 0, 0), Bytes({4, 3, 2, 1, 8, 0, 0x70, 0x11})},
        {"every field", Entry(uid, 1, 2, 1, 5, 3, 4, 9),
         Bytes({4, 3, 2, 1, 0x7F, 0, 5, 9, 1, 0, 0, 0, 2, 0, 3, 0, 4, 0})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Even the shortest entry takes 6 bytes, 4 of id and 2 of flags, so 5 are too few. The next
    // case needs 4 more for life, 10 in all, and gets 9. In both the packer returns 0 rather than
    // a partial length.
    u8 small[5];
    EXPECT_EQ(SDamageHelper::PackDmg(small, sizeof small, uid, 0, 0, 1, 0, 0, 0, 0), 0u);
    u8 room[9];
    EXPECT_EQ(SDamageHelper::PackDmg(room, sizeof room, uid, -1, 0, 0, 0, 0, 0, 0), 0u) << "10 bytes need 10";
}

TEST(DamageBuffer, GroupsOpenCloseAndApplyInOrder) {
    SDamageHelper d;
    SDamageRecord r;
    ASSERT_EQ(d.BeginDamageGroup(7), 1u);
    // Each life value is the record's own push index, so finding 63 in the last slot shows that
    // the first 64 were kept in order and the later six dropped.
    for (i32 i = 0; i < 70; ++i) r.life = i, d.PushDamageRecord(r);
    d.MarkCurGroupHonor(skill_dmg_honor_sky);
    d.EndDamageGroup();
    EXPECT_EQ(d.GetGroupRecordNum(0), 64) << "a 65th record is dropped";
    EXPECT_EQ(i32{d.GetRecord(0, 63)->life}, 63);
    EXPECT_EQ(d.GetRecord(0, 64), nullptr);
    EXPECT_EQ(d.GetGroupHitIdx(0), 7);
    EXPECT_EQ(d.GetLastGroupHonor(), u32{skill_dmg_honor_sky});
    // Together with group 0 this closes ten groups, which is all the buffer holds.
    for (i32 g = 1; g < 10; ++g) {
        ASSERT_EQ(d.BeginDamageGroup(g), 1u);
        d.EndDamageGroup();
    }
    EXPECT_EQ(d.BeginDamageGroup(10), 0u) << "an eleventh group";
    EXPECT_EQ(d.IsCurGroupNeedApply(), 1u);
    d.Apply();
    EXPECT_EQ(d.BeginDamageGroup(10), 0u) << "one apply frees nothing while closed groups wait";
    EXPECT_EQ(d.GetGroupRecordNum(0), 64);
    // Nine more applies after the one above consume all ten groups. Only then does the write index
    // return to 0 and group 0 read as empty, so a new group can be opened.
    for (i32 g = 1; g < 10; ++g) d.Apply();
    EXPECT_EQ(d.GetWriteIdx(), 0);
    EXPECT_EQ(d.GetGroupRecordNum(0), 0);
    EXPECT_EQ(d.GetClosedHits(), 10) << "the closed-hit count stays until Clear";
    ASSERT_EQ(d.BeginDamageGroup(11), 1u);
    // Switching apply off affects the group now open and still shows after it is closed; Clear
    // puts the default of 1 back.
    d.EnableGroupApply(0);
    d.EndDamageGroup();
    EXPECT_EQ(d.IsCurGroupNeedApply(), 0u);
    d.Clear();
    EXPECT_EQ(d.GetClosedHits(), 0);
    EXPECT_EQ(d.IsCurGroupNeedApply(), 1u);
}

// Supplies one skill, id 1, whose split value 3 is expected again in byte 3 of the summary.
class HitMessages : public DamageWorld {
protected:
    std::vector<SkillRow> Skills() const override {
        return {{{"skill_attr_style", "0"}, {"skill_attr_castacion", "-1"}, {"skill_attr_splitcombat_info", "3"}}};
    }
};

TEST_F(HitMessages, SummaryToTheAttackerDetailToOtherVictimsPlayers) {
    SNpc* me = Spawn(1, 100, 100, players[0]);
    SNpc* boar = Spawn(2, 150, 100);
    SNpc* other = Spawn(1, 200, 100, players[1]);
    ASSERT_TRUE(me && boar && other);
    SSkill skill;
    skill.Init(1, skill_status_usable);
    SDamageHelper d;
    ASSERT_EQ(d.BeginDamageGroup(0), 1u);
    SDamageRecord r;
    r.SetVictim(boar), r.life = 250;
    d.PushDamageRecord(r);
    // The record is reset before each reuse, otherwise the boar's life loss would carry over into
    // this entry and change its flags and length.
    r = SDamageRecord(), r.SetVictim(other), r.dodged = 1;
    d.PushDamageRecord(r);
    r = SDamageRecord(), r.SetVictim(me), r.mana = 70000;
    d.PushDamageRecord(r);
    d.MarkCurGroupHonor(skill_dmg_honor_explode);
    d.EndDamageGroup();
    d.SyncCurHit(me->GetIndex(), &skill, -1);

    auto sum = Sent(players[0], 0);
    ASSERT_EQ(sum.size(), 1u);
    const std::vector<u8>& m = sum[0];
    // A 16-byte head, then one entry per victim in push order: the boar's with life (10 bytes) at
    // 16, the dodge (6) at 26 and the mana loss (8) at 32. The flags of each sit 4 bytes into its
    // entry, at 20, 30 and 36.
    ASSERT_EQ(m.size(), 16u + 10 + 6 + 8);
    EXPECT_EQ(m[2], 0) << "hit";
    EXPECT_EQ(m[3], 3) << "split";
    EXPECT_EQ(m[4], 0);
    EXPECT_EQ(Rd<u32>(m, 5), 1u);
    EXPECT_EQ(Rd<u32>(m, 9), me->GetID());
    EXPECT_EQ(Rd<u16>(m, 13), u16{skill_dmg_honor_explode});
    EXPECT_EQ(m[15], 3);
    EXPECT_EQ(Rd<u32>(m, 16), boar->GetID());
    EXPECT_EQ(Rd<u16>(m, 20), 0x0004);
    EXPECT_EQ(Rd<i32>(m, 22), -250);
    EXPECT_EQ(Rd<u16>(m, 30), 0x0010);
    EXPECT_EQ(Rd<u16>(m, 36), 0x0008);
    EXPECT_EQ(Rd<u16>(m, 38), static_cast<u16>(-70000));
    EXPECT_EQ(d.GetLastGroupHonor(), 0u) << "the summary clears the group's honour";

    auto detail = Sent(players[1], 1);
    ASSERT_EQ(detail.size(), 1u);
    // An 11-byte head followed by one 6-byte entry, as the dodge has no payload; the victim's id
    // at 11 is the start of that entry.
    EXPECT_EQ(detail[0].size(), 17u);
    EXPECT_EQ(Rd<u16>(detail[0], 5), 1u);
    EXPECT_EQ(Rd<u32>(detail[0], 7), me->GetID());
    EXPECT_EQ(Rd<u32>(detail[0], 11), other->GetID());
    EXPECT_TRUE(Sent(players[0], 1).empty()) << "a victim of the attacker's own player gets no detail";
    EXPECT_TRUE(Sent(players[0], 2).empty() && Sent(players[1], 2).empty()) << "no hurt, no hurt message";

    SDamageHelper h;
    // Hit index -1 travels as one byte, hence the 255 read back below.
    h.BeginDamageGroup(-1);
    h.MarkCurGroupHonor(skill_dmg_honor_rollback);
    h.SyncHonor(me->GetIndex(), 0, 1);
    auto honor = Sent(players[0], 3);
    ASSERT_EQ(honor.size(), 1u);
    EXPECT_EQ(honor[0].size(), 15u);
    EXPECT_EQ(honor[0][2], 255);
    EXPECT_EQ(Rd<u16>(honor[0], 13), u16{skill_dmg_honor_rollback});
}

TEST_F(HitMessages, HiddenVictimsSendNoSummaryButCountTheCombo) {
    SNpc* me = Spawn(1, 100, 100, players[0]);
    SNpc* a = Spawn(3, 150, 100);
    SNpc* b = Spawn(3, 160, 100);
    ASSERT_TRUE(me && a && b);
    EXPECT_EQ(a->GetRPFlag(), 7u);
    SSkill skill;
    skill.Init(1, skill_status_usable);
    SDamageHelper d;
    d.BeginDamageGroup(0);
    SDamageRecord r;
    r.SetVictim(a), r.life = 10, r.hurtType = 1;
    d.PushDamageRecord(r);
    // The record is not reset here, so the life loss of 10 stays in all three pushes and only the
    // victim or the hurt type changes.
    r.SetVictim(b), r.hurtType = 4;
    d.PushDamageRecord(r);
    r.hurtType = 5;
    d.PushDamageRecord(r);
    d.EndDamageGroup();
    // The combo starts at 4 so that the result shows an addition: types 1 and 5 add one each,
    // giving 6, while type 4 adds nothing.
    g_hitCount[players[0] & 7] = 4;
    d.SyncCurHit(me->GetIndex(), &skill, -1);
    EXPECT_TRUE(Sent(players[0], 0).empty());
    EXPECT_EQ(g_hitCount[players[0] & 7], 6) << "hurt types 1 and 5 count, a pause does not";
}

TEST(HurtMessage, LayoutsByHurtType) {
    SDamageRecord r;
    // Every parameter gets its own value, P0 = 0x11, P2 = 0x33, up to P8 = 0x99, so a byte read
    // back from the message tells which parameter was put there.
    for (i32 i = 0; i < 9; ++i) r.p[i] = 0x11 * (i + 1);
    r.dir = 0xBEEF;
    r.ministunType = 2;
    u8 m[40];
    const struct {
        u8 type;
        // Types 0 and 6 produce no message. The longest layout, type 2 with 39 bytes, sets the
        // room the buffer above must have.
        u32 len;
    } cases[] = {{0, 0}, {1, 33}, {2, 39}, {3, 32}, {4, 19}, {5, 19}, {6, 0}};
    for (auto c : cases) {
        r.hurtType = c.type;
        EXPECT_EQ(SDamageHelper::PackHurt(m, 1, 2, 0, 77, 10, 20, r), c.len) << int(c.type);
    }
    r.hurtType = 2;
    SDamageHelper::PackHurt(m, 1, 2, 0, 77, 10, 20, r);
    std::vector<u8> b(m, m + 39);
    EXPECT_EQ(b[12], (2 << 4) | 2);
    EXPECT_EQ(Rd<i32>(b, 16), 0x11);
    EXPECT_EQ(Rd<u16>(b, 32), 0xBEEF);
    EXPECT_EQ(b[37], 0x88) << "P7";
    // Type 1 orders its parameters differently from type 2: offset 16 holds P2 instead of P0, P0
    // moves to 28 as 16 bits, and P5 follows at 30.
    r.hurtType = 1;
    SDamageHelper::PackHurt(m, 1, 2, 0, 77, 10, 20, r);
    b.assign(m, m + 33);
    EXPECT_EQ(Rd<i32>(b, 16), 0x33) << "P2 first";
    EXPECT_EQ(Rd<u16>(b, 28), 0x11) << "then P0";
    EXPECT_EQ(b[30], 0x66);
}

// The summary's entries are byte for byte the detail entries of its shown records (losses sent as changes),
// over every combination of present fields and the extreme values, hidden records skipped.
TEST(DamageSummary, EntriesAreTheDetailEntriesOfTheShownRecords) {
    const i32 extremes[] = {1, -1, 0x7FFFFFFF, static_cast<i32>(0x80000000u), 70000};
    // Negates through unsigned arithmetic, because negating 0x80000000 as a signed value would
    // overflow; here it maps to itself.
    auto neg = [](i32 x) { return static_cast<i32>(0u - static_cast<u32>(x)); };
    // Seven presence bits make 128 combinations and a group holds 64 records, so two rounds cover
    // them; the second is the one with reflected mana.
    for (i32 round = 0; round < 2; ++round) {
        SDamageHelper d;
        ASSERT_EQ(d.BeginDamageGroup(round), 1u);
        d.MarkCurGroupHonor(0xABCD);
        // Leaves 16 bytes for the head, which is filled in after the loop because it ends with the
        // number of shown records.
        std::vector<u8> want(16);
        u32 shown = 0;
        for (i32 i = 0; i < SDamageHelper::kRecords; ++i) {
            const i32 combo = round * 64 + i;  // bits: hit, extra, life, mana, dodged, reflect life, reflect mana
            const i32 v = extremes[i % 5];
            SDamageRecord r;
            r.victimId = 0x01000000u + static_cast<u32>(combo);
            r.hitBits = combo & 1 ? static_cast<u8>(1 + i) : 0;
            r.extra = combo & 2 ? static_cast<u8>(255 - i) : 0;
            r.life = combo & 4 ? v : 0;
            r.mana = combo & 8 ? neg(v) : 0;
            r.dodged = combo & 16 ? static_cast<u8>(1 + (i & 3)) : 0;
            // Dividing by 3 turns 1 and -1 into 0, so for those the field is absent even when its
            // bit is set.
            r.reflectLife = combo & 32 ? v / 3 : 0;
            r.reflectMana = combo & 64 ? neg(v) : 0;
            r.hurtType = static_cast<u8>(i % 6);
            // Hides records 3, 10, 17 and so on to 59, nine of the 64, which leaves 55 entries in
            // each round.
            r.shown = i % 7 != 3;
            d.PushDamageRecord(r);
            if (!r.shown) continue;
            u8 e[32];
            const u32 n = SDamageHelper::PackDmg(e, sizeof e, r.victimId, neg(r.life), neg(r.mana), r.dodged,
                                                 r.hitBits, neg(r.reflectLife), neg(r.reflectMana), r.extra);
            // A shown record with no fields at all, such as the very first, still takes an entry
            // of id and flags.
            ASSERT_GE(n, 6u);
            want.insert(want.end(), e, e + n);
            ++shown;
        }
        d.EndDamageGroup();
        const u8 head[16] = {'H', 0, 9, 2, 1, 0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0xCD, 0xAB,
                             static_cast<u8>(shown)};
        std::memcpy(want.data(), head, 16);
        u8 m[SDamageHelper::kMsgRoom];
        // Fills the buffer with a non-zero pattern, so a byte the packer failed to write would not
        // pass for an expected zero.
        std::memset(m, 0xEE, sizeof m);
        u32 entries = 0;
        const u32 len = d.PackSummary(m, 9, 2, 1, 0x12345678u, 0xDEADBEEFu, &entries);
        EXPECT_EQ(entries, shown);
        ASSERT_EQ(len, want.size()) << "round " << round;
        EXPECT_EQ(std::vector<u8>(m, m + len), want) << "round " << round;
    }
}
