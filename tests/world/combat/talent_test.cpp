// A player's talents over small talent tables: adding styles, spending points under the talent rules,
// switching with the cool-down of some maps, clearing, and the "Talent" blob and 'a' message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/c2w_messager.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "tests/support/client_call_support.h"
#include "tests/world/combat/skill_fixture.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill.h"
#include "world/combat/talent.h"

namespace {

using orvtest::SkillRow;

// The player the talent list belongs to, played by the test.
struct FakePlayer {
    // suit starts at -2, apart from the -1 that a style loaded without a suit carries, so a
    // switchSuit call shows up whatever suit it passes.
    i32 level = 1, money = 0, dirty = 0, paid = 0, suit = -2, mapCate = 0;
    u32 cdEnd = 0, shared = 0;
    SNpc* avatar = nullptr;
    std::vector<std::string> sent;
};
// The callbacks installed in SetUp capture nothing and reach the player through this global, so
// SetUp must reset it before each test.
FakePlayer g_p;

// Builds the bytes of a script call with its values in order. Tests compare the result with
// g_p.sent, which checks name, values and encoding at once.
std::string Call(const char* name, std::vector<i32> vals) {
    SClientCall call(name);
    for (i32 v : vals) call.Val(v);
    // The size is passed along because the message may hold zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(call.Bytes()), call.Size());
}

// Copies the value out because an offset in a message need not be aligned for T. There is no
// bounds check, so callers establish the length first.
template <class T>
T At(const std::string& s, size_t off) {
    T v;
    std::memcpy(&v, s.data() + off, sizeof v);
    return v;
}

// Profession 0 has talent groups 1 and 2. Talent 1 (group 1): 3 points at most, statuses 1, 2 for points 1, 2
// and 3 when taken back. Talent 2 (group 1): needs 2 points in talent 1. Talent 3 (group 2). Group 2 gives
// skill 1 to a style that has it as main talent.
class TalentStyles : public orvtest::SkillWorld {
protected:
    // One row without settings of its own is enough: it becomes skill 1, which talent group 2
    // hands out.
    std::vector<SkillRow> Skills() const override { return {{}}; }
    std::vector<SkillRow> Profs() const override {
        return {{{"prof_main_prof", "0"}, {"prof_main_talent_0", "1"}, {"prof_main_talent_1", "2"}}};
    }
    std::vector<SkillRow> Talents() const override {
        return {{{"talent_parent_group_id", "1"}, {"talent_lv_max", "3"}, {"talent_add_status_1", "1"},
                 {"talent_add_status_2", "2"}, {"talent_rmv_status_1", "3"}, {"talent_rmv_status_2", "3"}},
                {{"talent_parent_group_id", "1"}, {"talent_lv_max", "5"}, {"talent_cond_id_0", "1"},
                 {"talent_cond_lv_0", "2"}},
                {{"talent_parent_group_id", "2"}, {"talent_lv_max", "5"}}};
    }
    std::vector<SkillRow> TalentGroups() const override {
        return {{{"talent_group_name", "Blade"}}, {{"talent_group_name", "Guard"}, {"talent_group_skill_id_0", "1"}}};
    }
    // Row 0 is all zeros, and statuses 1 to 3 follow. Each has its own status_group, and the tests
    // expect 1 and 2 to be held side by side.
    std::string Statuses() const override {
        return "status_persist\tstatus_group\tstatus_level\tstatus_precond\r\n0\t0\t0\t0\r\n60000\t1\t0\t0\r\n"
               "60000\t2\t0\t0\r\n60000\t3\t0\t0\r\n";
    }

    void SetUp() override {
        orvtest::SkillWorld::SetUp();
        g_p = FakePlayer();
        // The avatar has to exist before talents.Init, since ops.avatar hands it out from then on.
        // TearDown also uses it without a null check.
        g_p.avatar = Make(0, 7);
        ASSERT_NE(g_p.avatar, nullptr);
        STalentPlayerOps ops;
        // Player 7 is the one valid id, so each list in these tests is bound with Init(7).
        ops.valid = [](i32 p) -> u32 { return p == 7 ? 1 : 0; };
        ops.level = [](i32) { return g_p.level; };
        ops.prof = [](i32) { return 0; };
        ops.avatar = [](i32) { return g_p.avatar; };
        ops.money = [](i32) { return g_p.money; };
        // Refuses a wrong reason or a sum above the purse and changes nothing then. On success,
        // paid adds up what was taken, which lets a test check the price apart from the money
        // left.
        ops.pay = [](i32, i32 amount, i32 reason, u32) -> u32 {
            if (reason != 135 || amount > g_p.money) return 0;
            g_p.money -= amount;
            g_p.paid += amount;
            return 1;
        };
        ops.switchSuit = [](i32, i32 suit) { g_p.suit = suit; };
        // The end of the cool-down is kept as a task value of the player, not in the list. Other
        // task ids read as 0.
        ops.taskVal = [](i32, u32 id) { return id == STalentList::kCDTaskVal ? g_p.cdEnd : 0u; };
        ops.setTaskVal = [](i32, u32 id, u32 v) {
            if (id == STalentList::kCDTaskVal) g_p.cdEnd = v;
        };
        // The current map belongs to exactly one category, so a test moves the player to another
        // kind of map by changing mapCate.
        ops.mapIsCate = [](i32, i32 c) -> u32 { return c == g_p.mapCate ? 1 : 0; };
        ops.shareMainTalent = [](i32, u32 t) { g_p.shared = t; };
        ops.markDirty = [](i32) { ++g_p.dirty; };
        // Each level is worth its own number in points. A first style made at level 10 thus gets 1
        // + 2 + ... + 9 = 45, and one made at level 20 gets 1 + ... + 19 = 190.
        ops.levelTalentPoints = [](i32, i32 level) { return level; };
        ops.send = [](i32, const u8* m, u32 len, u32) -> u32 {
            g_p.sent.emplace_back(reinterpret_cast<const char*>(m), len);
            return 1;
        };
        // Both hooks are in place before talents.Init(7), so the list works against the fake
        // player from its first call.
        SSetTalentPlayerOps(ops);
        SSetTalentSettingsFn([] {
            STalentSettings s;
            // A first style needs level 10; a second needs level 20 and 500 money. Two points in
            // the main group open the other groups, and a switch holds the next one back for 60
            // seconds.
            s.firstStyleLv = 10, s.secondStyleLv = 20, s.secondStyleMoney = 500, s.mainTalentP = 2, s.switchCDTime = 60;
            return s;
        });
        talents.Init(7);
    }
    // The lists are ended while the avatar and the callbacks still exist. The hooks are
    // process-wide, so they are reset before the next test can meet them.
    void TearDown() override {
        talents.Unit();
        g_p.avatar->GetSkillList()->Unit();
        SSetTalentPlayerOps(STalentPlayerOps());
        SSetTalentSettingsFn(nullptr);
        orvtest::SkillWorld::TearDown();
    }
    u32 Has(u32 status) const { return g_p.avatar->GetStatusList()->HasStatus(status); }

    STalentList talents;
};

TEST_F(TalentStyles, StylesNeedLevelsMoneyAndTheProfessionsGroups) {
    g_p.level = 9;
    // One level below firstStyleLv.
    EXPECT_EQ(talents.AddTalentStyle(1), 0u);
    g_p.level = 10;
    EXPECT_EQ(talents.AddTalentStyle(3), 0u);  // not a group of the profession
    ASSERT_EQ(talents.AddTalentStyle(1), 1u);
    EXPECT_EQ(talents.GetTalentStyleCnt(), 1u);
    EXPECT_EQ(talents.GetCurTalentStyle(), 0);
    EXPECT_EQ(talents.GetStyle(0)->leftPoints, 45);  // levels 1 .. 9
    EXPECT_EQ(talents.GetCurMainTalent(), 1u);
    EXPECT_STREQ(talents.GetCurTalentStyleName(), "Blade");
    EXPECT_EQ(g_p.shared, 1u);
    EXPECT_EQ(g_p.avatar->GetMainTalentGroup(), 1u);
    EXPECT_EQ(g_p.dirty, 1);
    // Spending 2 leaves the first style with 43. The second style's 45 further down can therefore
    // only be the first one's total, not what it has left.
    ASSERT_EQ(talents.AddPoint(0, 1, 2), 1u);

    // The second style: level and money, the other group whatever is asked, the first style's total.
    g_p.level = 20;
    // One short of the price, with the level already met, so money is the sole reason for the
    // refusal.
    g_p.money = 499;
    EXPECT_EQ(talents.AddTalentStyle(1), 0u);
    g_p.money = 600;
    ASSERT_EQ(talents.AddTalentStyle(1), 1u);
    EXPECT_EQ(g_p.paid, 500);
    EXPECT_EQ(talents.GetCurTalentStyle(), 1);
    EXPECT_EQ(talents.GetCurMainTalent(), 2u);
    // Level 20 alone would give 190 points; the second style takes the 45 of the first instead.
    EXPECT_EQ(talents.GetStyle(1)->leftPoints, 45);
    EXPECT_NE(g_p.avatar->GetSkillList()->FindSkill(1), nullptr);  // the group's skill
    // With level and money both plentiful, the number of styles is what stops a third.
    g_p.money = 10000;
    EXPECT_EQ(talents.AddTalentStyle(2), 0u);
    EXPECT_EQ(talents.GetTalentStyleCnt(), 2u);
}

TEST_F(TalentStyles, PointsFollowTheTalentRules) {
    g_p.level = 10;
    ASSERT_EQ(talents.AddTalentStyle(1), 1u);
    // Group 2 is not the main talent: the main group needs 2 points first.
    EXPECT_EQ(talents.AddPoint(0, 3, 1), 0u);
    EXPECT_EQ(talents.AddPoint(0, 2, 1), 0u);  // talent 1 holds fewer than 2
    EXPECT_EQ(talents.AddPoint(0, 1, 0), 0u);
    EXPECT_EQ(talents.AddPoint(0, 1, 46), 0u);  // more than the left points
    // Taking two points at once applies the status of each point on the way, 1 and 2, not just the
    // last.
    ASSERT_EQ(talents.AddPoint(0, 1, 2), 1u);
    EXPECT_TRUE(Has(1) && Has(2));
    EXPECT_EQ(talents.GetCurTalentP(1), 2);
    // 2 + 2 would pass talent_lv_max, and the request is refused whole: the single point that
    // would still fit is not taken.
    EXPECT_EQ(talents.AddPoint(0, 1, 2), 0u);  // 3 at most
    EXPECT_EQ(talents.AddPoint(0, 1, 1), 1u);
    EXPECT_EQ(talents.AddPoint(0, 2, 1), 1u);
    EXPECT_EQ(talents.AddPoint(0, 3, 1), 1u);
    // Three points in talent 1, one in talent 2 and one in talent 3.
    EXPECT_EQ(talents.GetStyle(0)->leftPoints, 45 - 5);
    // Group 1 counts talents 1 and 2, so 3 + 1 = 4; the fifth point lies in group 2.
    EXPECT_EQ(talents.GetStyle(0)->groups.at(1).points, 4u);

    const i32 dirty = g_p.dirty;
    // Clearing hands back all 5 points and applies talent_rmv_status, which is status 3 for both
    // points that have one.
    talents.ClearTalentStyle(0);
    EXPECT_EQ(talents.GetStyle(0)->leftPoints, 45);
    EXPECT_EQ(talents.GetCurTalentP(1), 0);
    EXPECT_TRUE(Has(3));
    EXPECT_EQ(g_p.sent.back(), Call("ClearTalent", {0}));
    EXPECT_GT(g_p.dirty, dirty);  // saved with the next save
    talents.SaveSuitByTalent(0, 4);
    EXPECT_EQ(talents.GetStyle(0)->suit, 4);
    EXPECT_EQ(g_p.sent.back(), Call("SaveTSSuc", {0, 4}));
    // The clearing raised the counter by at least one, so passing dirty + 1 shows that saving the
    // suit marked the player too.
    EXPECT_GT(g_p.dirty, dirty + 1);
    talents.AddTalentRes(5);
    EXPECT_EQ(talents.GetStyle(0)->leftPoints, 50);
    EXPECT_EQ(g_p.sent.back(), Call("AddTalentRes", {5}));
}

TEST_F(TalentStyles, PointsForTheOtherStyleWaitForItsSwitch) {
    g_p.level = 20;
    g_p.money = 500;
    ASSERT_EQ(talents.AddTalentStyle(1), 1u);
    ASSERT_EQ(talents.AddTalentStyle(2), 1u);
    ASSERT_EQ(talents.GetCurTalentStyle(), 1);
    // Style 0 is not the current one. Its points are booked there, while the avatar gets no status
    // before the switch.
    ASSERT_EQ(talents.AddPoint(0, 1, 2), 1u);
    EXPECT_EQ(talents.GetTalentP(0, 1), 2);
    EXPECT_EQ(talents.GetTalentP(1, 1), 0);
    // The first style was made at level 20 here, so both have 190. The 2 points spent in style 0
    // do not touch this one.
    EXPECT_EQ(talents.GetStyle(1)->leftPoints, 190);
    EXPECT_FALSE(Has(1));
    talents.SaveSuitByTalent(0, 3);
    // The switch applies the statuses of points spent earlier, puts on the suit saved for that
    // style and shares its main talent, group 1.
    talents.SwitchStyle(0, 1);
    EXPECT_EQ(g_p.sent.back(), Call("SwitchTalent", {0}));
    EXPECT_TRUE(Has(1) && Has(2));
    EXPECT_EQ(g_p.suit, 3);
    EXPECT_EQ(g_p.shared, 1u);
}

TEST_F(TalentStyles, SwitchCoolDownOnSomeMaps) {
    g_p.level = 20;
    g_p.money = 500;
    ASSERT_EQ(talents.AddTalentStyle(1), 1u);
    ASSERT_EQ(talents.AddTalentStyle(2), 1u);
    g_p.mapCate = 3;
    // The first switch goes through and starts the cool-down; only the next one is held back.
    talents.ReqSwitchTalentStyle(0);
    EXPECT_EQ(talents.GetCurTalentStyle(), 0);
    const i32 left = talents.GetSwitchCDTime();
    // The lower bound leaves a few seconds for a slow run, as the time is read from a running
    // clock.
    EXPECT_GT(left, 55);
    EXPECT_LE(left, 60);
    g_p.sent.clear();
    talents.ReqSwitchTalentStyle(1);
    // The refused switch keeps style 0 and answers with a single message.
    EXPECT_EQ(talents.GetCurTalentStyle(), 0);
    ASSERT_EQ(g_p.sent.size(), 1u);
    // The remaining seconds, read in the same second or the next.
    const i32 now = talents.GetSwitchCDTime();
    EXPECT_TRUE(g_p.sent[0] == Call("TalentOpResult", {0, 0, now}) || g_p.sent[0] == Call("TalentOpResult", {0, 0, now + 1}));
    // Another kind of map lifts it.
    g_p.mapCate = 5;
    // The map's category is answered by mapIsCate from g_p.mapCate, which is why the fixture
    // itself can be passed as the argument.
    talents.OnEnterMap(this);
    EXPECT_EQ(talents.GetSwitchCDTime(), 0);
    talents.ReqSwitchTalentStyle(1);
    EXPECT_EQ(talents.GetCurTalentStyle(), 1);
}

TEST_F(TalentStyles, BlobVersionsAndTheAllTalentsMessage) {
    u8 buf[STalentList::kBlobMax];
    // Without styles the blob is its 4-byte head: a 16-bit version, one more byte, and the number
    // of styles in byte 3.
    EXPECT_EQ(talents.SaveToBuff(buf), 4u);
    EXPECT_EQ(At<u16>(std::string(reinterpret_cast<char*>(buf), 4), 0), 2);
    EXPECT_EQ(buf[3], 0);

    // Version 1: one style (main talent 1, 7 points left) of talents 1 (2 points) and 3 (1 point).
    const u8 v1[18] = {1, 0, 0, 1, 2, 0, 7, 0, 0, 0, 1, 0, 1, 0, 2, 3, 0, 1};
    ASSERT_EQ(talents.LoadFromBuff(v1, sizeof v1), 1u);
    EXPECT_TRUE(talents.IsLoaded());
    ASSERT_EQ(talents.GetTalentStyleCnt(), 1u);
    EXPECT_EQ(talents.GetStyle(0)->suit, -1);
    EXPECT_EQ(talents.GetStyle(0)->leftPoints, 7);
    EXPECT_EQ(talents.GetCurTalentP(1), 2);
    EXPECT_EQ(talents.GetCurTalentP(3), 1);
    // Loading also applies the statuses of the stored points to the avatar, as spending them
    // would.
    EXPECT_TRUE(Has(2));
    ASSERT_FALSE(g_p.sent.empty());
    // This refers into g_p.sent, so it must not be read once another list has loaded and sent a
    // message, since growing the vector can move its strings.
    const std::string& all = g_p.sent.back();
    ASSERT_EQ(all.size(), 617u);
    EXPECT_EQ(all[0], 'a');
    EXPECT_EQ(all[1], 1);
    EXPECT_EQ(all[2], 0);
    EXPECT_EQ(all[3], 1);                 // main talent
    EXPECT_EQ(At<i32>(all, 4), 7);        // left points
    EXPECT_EQ(At<i32>(all, 8), -1);       // suit
    EXPECT_EQ(all[12], 2);                // groups
    EXPECT_EQ(At<u16>(all, 13), 1);       // group 1 ...
    EXPECT_EQ(all[15], 1);                // ... with one talent
    EXPECT_EQ(all[16], 1);
    EXPECT_EQ(all[17], 2);
    // Groups lie 99 bytes apart however few talents they hold, so the second one is found without
    // reading the first.
    EXPECT_EQ(At<u16>(all, 13 + 99), 2);  // group 2

    // Written back as version 2, and read again into a fresh list.
    const u32 len = talents.SaveToBuff(buf);
    // The 4-byte head, 20 bytes for the style and 3 for each talent: a 16-bit id and one byte of
    // points.
    ASSERT_EQ(len, 4u + 20u + 2u * 3u);
    STalentList again;
    again.Init(7);
    ASSERT_EQ(again.LoadFromBuff(buf, len), 1u);
    EXPECT_EQ(again.GetCurTalentP(1), 2);
    EXPECT_EQ(again.GetStyle(0)->leftPoints, 7);
    again.Unit();

    // Damaged blobs: short, an unknown version, a cut talent record, more styles than a player has.
    STalentList bad;
    bad.Init(7);
    const u8 shortBlob[3] = {2, 0, 0};
    EXPECT_EQ(bad.LoadFromBuff(shortBlob, 3), 0u);
    // Long enough for a head and a style, so the version 3 is what gets it refused.
    u8 v3[24] = {3, 0, 0, 1};
    EXPECT_EQ(bad.LoadFromBuff(v3, sizeof v3), 0u);
    // The last talent record lacks its points byte: 17 bytes where 18 are needed.
    EXPECT_EQ(bad.LoadFromBuff(v1, sizeof v1 - 1), 0u);
    u8 three[4] = {2, 0, 0, 3};
    EXPECT_EQ(bad.LoadFromBuff(three, 4), 0u);
    bad.Unit();
}

}  // namespace
