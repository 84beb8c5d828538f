// An actor's skill list over a small skill table: owning, group and common cool-downs with their 'Y'
// messages, the first cast checks, the prayer rank, effect groups, skill points, and the "SkillList" blob
// with offline time, versions and lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/server_interface_imp.h"
#include "platform/time.h"
#include "tests/world/combat/skill_fixture.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"

namespace {

using orvtest::SkillRow;

// Filled by Capture and cleared in SetUp. Tests clear it again before a step whose messages they
// count from zero.
std::vector<std::string> g_sent;
// Copies the bytes, so a test can look at a message after the call that sent it has returned. The
// first parameter, the receiver, is dropped, so these tests check what was sent and not to whom.
u32 Capture(i32, const u8* msg, u32 len) {
    g_sent.emplace_back(reinterpret_cast<const char*>(msg), len);
    return 1;
}
u32 g_rank = 0;
u32 g_offline = 0;
i32 g_dirty = 0;

// Copies instead of casting the pointer because message and blob fields lie at unaligned offsets
// such as 1, 3 and 10. There is no bounds check, so assert the string's size before reading from
// it.
template <class T>
T At(const std::string& s, size_t off) {
    T v;
    std::memcpy(&v, s.data() + off, sizeof v);
    return v;
}

// 1, 2, 3 cool-down group 4 (3 not saved); 4 common cool-down; 5 prayer; 6 passive with status 1;
// 7 effect group 2; 8 enhancement main with one slot of cost 3.
class SkillList : public orvtest::SkillWorld {
protected:
    // A row's position gives the skill id, counted from 1. Inserting a row in the middle renumbers
    // the ones after it, and the tests use these ids as plain numbers.
    std::vector<SkillRow> Skills() const override {
        return {{{"skill_attr_cdgroup", "4"}, {"skill_attr_cooldown", "3000"}, {"skill_attr_save", "1"}},
                {{"skill_attr_cdgroup", "4"}, {"skill_attr_cooldown", "1000"}, {"skill_attr_save", "1"}},
                {{"skill_attr_cdgroup", "4"}, {"skill_attr_initusable", "1"}},
                {{"skill_attr_cdgroup", "-1"}, {"skill_attr_commoncooldown", "1"}, {"skill_attr_save", "1"}},
                {{"skill_attr_cdgroup", "-1"}, {"skill_attr_act_style", "5"}, {"skill_attr_max_lv", "10"}},
                {{"skill_attr_cdgroup", "-1"}, {"skill_attr_style", "1"}, {"skill_attr_costatus_0", "1"},
                 {"skill_attr_costatus_tgt0", "1"}, {"skill_attr_costatus_prb0", "100"}},
                {{"skill_attr_cdgroup", "-1"}, {"skill_attr_effectgroup", "2"}, {"skill_attr_max_lv", "10"}},
                {{"skill_attr_cdgroup", "-1"}, {"skill_attr_enhance_main", "1"}, {"skill_attr_enhance_max_num", "1"},
                 {"skill_attr_enhance_0_id", "1"}, {"skill_attr_enhance_0_cost", "3"},
                 {"skill_attr_enhance_0_precond", "-1"}, {"skill_attr_enhance_0_relyrolelevel", "-1"},
                 {"skill_attr_save", "1"}}};
    }
    // One row with no columns set is enough: it is enhancement 1, which slot 0 of skill 8 names.
    std::vector<SkillRow> Enhances() const override { return {{}}; }
    // The empty first row is group 1 and only pushes the next one to group 2, the group skill 7
    // names. That group attaches status 2.
    std::vector<SkillRow> EffectGroups() const override {
        return {{}, {{"skilleffectgrp_statusattach", "2"}, {"skilleffectgrp_statusdetach", "0"}}};
    }
    // The row of zeros comes before status 1. Statuses 1 and 2 have different groups, so one does
    // not compete with the other. The precondition column is written out as 0 because an absent
    // integer column reads as -1, which would leave each add to a script precondition.
    std::string Statuses() const override {
        return "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\tstatus_save\t"
               "status_offline\r\n0\t0\t0\t0\t0\t0\t0\r\n60000\t1\t0\t0\t0\t0\t0\r\n60000\t2\t0\t0\t0\t0\t0\r\n";
    }

    // The base class builds the world first. The sender and the hooks are in place before the
    // avatar is made, and the counters start from zero for each test.
    void SetUp() override {
        orvtest::SkillWorld::SetUp();
        SSetSkillSender(&Capture);
        SSkillListPlayerOps ops;
        ops.setPrayRank = [](i32, u32 r) { g_rank = r; };
        ops.prayLevelP = [] { return 100; };
        ops.offlineTime = [](i32) { return g_offline; };
        ops.markDirty = [](i32) { ++g_dirty; };
        ops.commonCDTime = [](i32) { return 1500; };
        SSetSkillListPlayerOps(ops);
        g_sent.clear();
        g_rank = 0;
        g_dirty = 0;
        avatar = Make(0, 7);
        ASSERT_NE(avatar, nullptr);
        list = avatar->GetSkillList();
    }
    // The list is emptied while the sender and the hooks are still set and before the base class
    // takes the world down. It is null when SetUp stopped at its assertion.
    void TearDown() override {
        if (list) list->Unit();
        SSetSkillSender(nullptr);
        SSetSkillListPlayerOps(SSkillListPlayerOps());
        orvtest::SkillWorld::TearDown();
    }

    // Picks messages by their first byte, the message type, in sending order. It looks through
    // everything since g_sent was last cleared, so a later call returns the earlier messages
    // again.
    std::vector<std::string> Sent(char first) const {
        std::vector<std::string> out;
        for (const auto& s : g_sent)
            if (!s.empty() && s[0] == first) out.push_back(s);
        return out;
    }

    SNpc* avatar = nullptr;
    SNpcSkillList* list = nullptr;
};

// A set message has 8 bytes: 'Y', the u16 id at 1, a 0 at 3 and the u32 time at 4. A clear message
// stops after byte 3, which is then 1.
TEST_F(SkillList, GroupCoolDownSendsOneYPerSkillOfTheGroup) {
    for (u32 id : {1u, 2u, 3u, 4u}) ASSERT_EQ(list->AddSkill(id, 2), 1u);
    EXPECT_EQ(list->AddSkill(1, 2), 0u);
    // Past the list's own steps the answer is the skill's cast check.
    auto own = [&](u32 id, u32 mask) { return list->FindSkill(id)->CanCastSkill(avatar->GetIndex(), 0, 0, 0, mask, nullptr); };
    EXPECT_EQ(list->CanCast(1, 0, 0, 0, 7, nullptr, nullptr), own(1, 7));
    g_sent.clear();
    list->CoolDown(2, -1);
    const auto y = Sent('Y');
    ASSERT_EQ(y.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(y[i].size(), 8u);
        EXPECT_EQ(At<u16>(y[i], 1), i + 1);
        EXPECT_EQ(y[i][3], 0);
    }
    // -1 takes each skill's own time.
    EXPECT_EQ(At<u32>(y[0], 4), 3000u);
    EXPECT_EQ(At<u32>(y[1], 4), 1000u);
    SSkill* out = nullptr;
    // A refusal for cooling still hands the skill back through the last argument, whereas an id
    // that is not in the list gives 1 and a null.
    EXPECT_EQ(list->CanCast(1, 0, 0, 0, 7, nullptr, &out), 2);  // cooling
    EXPECT_EQ(out, list->FindSkill(1));
    EXPECT_EQ(list->CanCast(99, 0, 0, 0, 7, nullptr, &out), 1);
    EXPECT_EQ(out, nullptr);
    // Skill 4 has group -1, so cooling group 4 passes it by.
    EXPECT_FALSE(list->FindSkill(4)->IsCooling());
    // Clearing works on the one skill and not on its group: skill 2 goes on cooling. Index 3 below
    // is the new message, after the three from CoolDown.
    list->ClearCoolDown(1);
    const auto clear = Sent('Y');
    ASSERT_EQ(clear.size(), 4u);
    EXPECT_EQ(clear[3].size(), 4u);
    EXPECT_EQ(clear[3][3], 1);
    EXPECT_FALSE(list->FindSkill(1)->IsCooling());
    EXPECT_TRUE(list->FindSkill(2)->IsCooling());
    list->ClearCateCoolDown(-1);
    EXPECT_FALSE(list->FindSkill(2)->IsCooling());

    // The common cool-down blocks common-cool-down skills only with flag bit 0.
    list->CoolDown(4, 500);
    EXPECT_TRUE(list->IsCommonCD());
    EXPECT_EQ(list->CanCast(4, 0, 0, 0, 7, nullptr, nullptr), 2);
    EXPECT_EQ(list->CanCast(4, 0, 0, 0, 6, nullptr, nullptr), own(4, 6));
    // Skill 1 lacks the common cool-down attribute, so it passes even with bit 0 set in the mask.
    EXPECT_EQ(list->CanCast(1, 0, 0, 0, 7, nullptr, nullptr), own(1, 7));
    list->ClearCommmonCD();
    EXPECT_EQ(list->CanCast(4, 0, 0, 0, 7, nullptr, nullptr), own(4, 7));
}

// Skill 6 attaches status 1 with probability 100, so the status must appear with the skill and go
// with it. Removing a skill that is already gone sends nothing.
TEST_F(SkillList, AddRemoveMessagesLimitAndPassiveStatuses) {
    ASSERT_EQ(list->AddSkill(6, 2), 1u);
    EXPECT_TRUE(avatar->GetStatusList()->IsHaveStatusByTemplateID(1));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_NE(g_sent[0].find("AddSkill"), std::string::npos);
    list->RemoveSkill(6);
    EXPECT_FALSE(avatar->GetStatusList()->IsHaveStatusByTemplateID(1));
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_NE(g_sent[1].find("RmvSkill"), std::string::npos);
    list->RemoveSkill(6);
    EXPECT_EQ(g_sent.size(), 2u);
    // A monster's list sends nothing.
    SNpc* boar = Make();
    ASSERT_EQ(boar->GetSkillList()->AddSkill(1, 2), 1u);
    EXPECT_EQ(g_sent.size(), 2u);
    // TearDown empties the avatar's list only, so this one is emptied here.
    boar->GetSkillList()->Unit();
}

// Level changes reach the outside later: Active passes the rank to the setPrayRank hook and leaves
// the dirty flag clear, and Active20 brings effect group 2 to level 4, the level of skill 7, and
// attaches its status.
TEST_F(SkillList, PrayerRankAndEffectGroups) {
    ASSERT_EQ(list->AddSkill(5, 2), 1u);
    list->ChgSkillLv(list->FindSkill(5), 3);
    list->Active();
    EXPECT_EQ(g_rank, 21700u);
    EXPECT_EQ(list->IsPrayRankDirty(), 0u);

    ASSERT_EQ(list->AddSkill(7, 2), 1u);
    list->ChgSkillLv(list->FindSkill(7), 4);
    // The dirty group 2 is found within the first 30 entries and refreshed once.
    list->Active20();
    EXPECT_EQ(list->GetEffectGroupLevel(2), 4);
    EXPECT_TRUE(avatar->GetStatusList()->IsHaveStatusByTemplateID(2));
}

TEST_F(SkillList, SkillPointsAndEnhancements) {
    ASSERT_EQ(list->AddSkill(8, 2), 1u);
    EXPECT_EQ(list->Enhance(8, 0), 0u);  // no points
    g_sent.clear();
    list->ModSkillPoint(5);
    ASSERT_EQ(Sent('b').size(), 1u);
    EXPECT_EQ(Sent('b')[0].size(), 5u);
    EXPECT_EQ(At<i32>(Sent('b')[0], 1), 5);
    // Slot 0 costs 3, so 5 points become 2 and bit 0 of the enhance state is set. DehanceAll gives
    // the 3 back.
    EXPECT_EQ(list->Enhance(8, 0), 1u);
    EXPECT_EQ(list->GetSkillPoint(), 2);
    EXPECT_EQ(list->FindSkill(8)->GetEnhanceState(), 1u);
    list->DehanceAll();
    EXPECT_EQ(list->GetSkillPoint(), 5);
    EXPECT_EQ(list->FindSkill(8)->GetEnhanceState(), 0u);
    const i32 dirty = g_dirty;
    list->DehanceAll();  // nothing enhanced: still marks the data, no points change
    EXPECT_EQ(g_dirty, dirty + 1);
    EXPECT_EQ(list->GetSkillPoint(), 5);
}

// A blob of records {enhance, id, remaining cd, level, proficiency} at a version.
std::string Blob(i16 version, i32 points, const std::vector<std::vector<i32>>& recs) {
    // The header takes 7 bytes: i16 version at 0, record count in one byte at 2, i32 points at 3.
    std::string b(7, '\0');
    std::memcpy(&b[0], &version, 2);
    b[2] = static_cast<char>(recs.size());
    std::memcpy(&b[3], &points, 4);
    for (const auto& r : recs) {
        // A record is the enhance bits at 0, i16 id at 1, u32 cool-down at 3 and level at 7.
        // Version 2 adds the i32 proficiency at 8, which makes 12 bytes instead of 8, so its
        // records need five values here.
        std::string x(version == 1 ? 8 : 12, '\0');
        x[0] = static_cast<char>(r[0]);
        const i16 id = static_cast<i16>(r[1]);
        const u32 cd = static_cast<u32>(r[2]);
        std::memcpy(&x[1], &id, 2);
        std::memcpy(&x[3], &cd, 4);
        x[7] = static_cast<char>(r[3]);
        if (version == 2) std::memcpy(&x[8], &r[4], 4);
        b += x;
    }
    return b;
}

TEST_F(SkillList, BlobVersionsLengthsAndOfflineTime) {
    // Empties the list before each load, so what a check finds comes from that blob and not from
    // the one before.
    auto load = [&](const std::string& b) {
        list->Unit();
        return list->LoadFromBuff(reinterpret_cast<const u8*>(b.data()), static_cast<u32>(b.size()));
    };
    // The seconds clock stands still here; the load starts on a fresh millisecond, so that it and the list
    // it sends read one millisecond.
    SSetUnixTimeStamp(1700000000);
    // The hook returns a moment in Unix seconds, not a duration: this one is 3 seconds before the
    // clock set above.
    g_offline = 1700000000 - 3;
    g_sent.clear();
    for (const u32 ms = SGetMilliSecondes(); SGetMilliSecondes() == ms;) {
    }
    ASSERT_EQ(load(Blob(2, 9, {{0, 1, 5000, 2, 77}, {0, 2, 5000, 1, 0}})), 1u);
    EXPECT_EQ(list->GetSkillPoint(), 9);
    EXPECT_EQ(list->FindSkill(1)->GetPrficiency(), 77);
    EXPECT_EQ(list->FindSkill(1)->GetBaseLevel(), 2);
    const auto v = Sent('V');
    ASSERT_EQ(v.size(), 1u);
    // A 'V' message has 5 bytes of header and 9 per skill. In the first entry the id is at 5, the
    // level at 7 and the remaining time at 10.
    ASSERT_EQ(v[0].size(), 5u + 9u * 2u);
    EXPECT_EQ(At<u16>(v[0], 5), 1u);
    EXPECT_EQ(static_cast<u8>(v[0][7]), 2u);
    // 5000 ms left at the save, 3 s offline.
    EXPECT_EQ(At<u32>(v[0], 10), 2000u);
    // Ten seconds away exceed the 5000 ms left, so the cool-down is over and must not wrap round
    // to a huge unsigned value.
    g_offline = 1700000000 - 10;
    ASSERT_EQ(load(Blob(2, 9, {{0, 1, 5000, 2, 77}})), 1u);
    EXPECT_FALSE(list->FindSkill(1)->IsCooling());

    const std::string v1 = Blob(1, 3, {{0, 1, 0, 1, 0}, {0, 2, 0, 1, 0}});
    ASSERT_EQ(v1.size(), 23u);
    ASSERT_EQ(load(v1), 1u);
    EXPECT_EQ(list->GetSkillCount(), 2u);
    EXPECT_EQ(list->FindSkill(2)->GetPrficiency(), 0);
    std::string as2 = v1;
    // The same 23 bytes now claim version 2, whose two records would need 7 + 2 * 12 = 31, so the
    // load is refused.
    as2[0] = 2;
    EXPECT_EQ(load(as2), 0u);
    // One byte short of the header is refused, while an empty buffer, further down, loads as an
    // empty list and sends nothing.
    EXPECT_EQ(load(std::string(6, '\0')), 0u);
    EXPECT_EQ(load(Blob(3, 0, {})), 0u);
    EXPECT_EQ(load(Blob(2, 4, {})), 1u);
    EXPECT_EQ(list->GetSkillPoint(), 4);
    g_sent.clear();
    EXPECT_EQ(load(""), 1u);
    EXPECT_TRUE(g_sent.empty());
    // An unknown id fails the load; the records before it stay.
    EXPECT_EQ(load(Blob(2, 0, {{0, 1, 0, 1, 0}, {0, 300, 0, 1, 0}})), 0u);
    EXPECT_NE(list->FindSkill(1), nullptr);
    // A monster loads nothing.
    SNpc* boar = Make();
    // A header without records, a form the player's list accepted above, so the refusal comes from
    // the owner and not from the bytes.
    const std::string b = Blob(2, 0, {});
    EXPECT_EQ(boar->GetSkillList()->LoadFromBuff(reinterpret_cast<const u8*>(b.data()), 7), 0u);
}

// Skill 3 has no save attribute, so two records remain: 7 + 2 * 12 = 31 bytes. The first starts at
// 7 and the second at 19, which puts the id of skill 8 at 20. The points are 4 - 3 = 1.
TEST_F(SkillList, SaveKeepsSavedSkillsAndTheSavableEnhanceBits) {
    for (u32 id : {1u, 3u, 8u}) ASSERT_EQ(list->AddSkill(id, 2), 1u);
    list->ModSkillPoint(4);
    ASSERT_EQ(list->Enhance(8, 0), 1u);
    list->FindSkill(1)->CoolDown(4000);
    u8 buf[SNpcSkillList::kBlobMax];
    const u32 len = list->SaveToBuff(buf);
    ASSERT_EQ(len, 31u);
    const std::string b(reinterpret_cast<const char*>(buf), len);
    EXPECT_EQ(At<i16>(b, 0), 2);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(At<i32>(b, 3), 1);
    EXPECT_EQ(At<i16>(b, 8), 1);
    // Some of the 4000 ms may have run off by the time of the save, so this checks a lower bound.
    // It lies at the skill's own 3000 ms, so the time passed to CoolDown must be the one saved.
    EXPECT_GT(At<u32>(b, 10), 3000u);
    EXPECT_EQ(At<i16>(b, 20), 8);
    EXPECT_EQ(b[19], 1);
}

}  // namespace
