// The daily sign-in and member gains in a running world against the real procedures: request pacing, one Sign
// call in flight, calendar days, the month's gift thresholds, calendars of months still to come, and the
// member gains' cool-downs.
#include <algorithm>
#include <cstring>

#include "platform/time.h"
#include "tests/support/mail_support.h"
#include "tests/support/item_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/society/society_modules.h"
#include "world/task/player_signup.h"
#include "world/task/task_modules.h"

namespace {

using namespace wptest;

u32 g_unix = 0;
u32 g_ms = 100000;
u32 Unix() { return g_unix; }
u32 Ms() { return g_ms; }

u32 At(i32 y, i32 mo, i32 d, i32 h, i32 mi, i32 s) {
    _ORV_DATETIME t{y, mo, d, h, mi, s, 0};
    return static_cast<u32>(SFromDataTime(t));
}

SItemTemplateId T(i32 g, i32 d) { return SItemTemplateId{g, d, 0, 0}; }

// Sign-in gifts at 1, 3, 7, 14 and 28 sign-ins: two potions, then a scroll, then potions.
const char* const kRules =
    "signin_rule_id\tsignin_times\tsignin_rewards_item0\tsignin_rewards_item1\tsignin_rewards_item2\t"
    "signin_rewards_item3\tsignin_rewards_item4\tsignin_rewards_item5\tsignin_rewards_item6\t"
    "signin_rewards_item_cnt0\tsignin_rewards_item_cnt1\tsignin_rewards_item_cnt2\tsignin_rewards_item_cnt3\t"
    "signin_rewards_item_cnt4\tsignin_rewards_item_cnt5\tsignin_rewards_item_cnt6\r\n"
    "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
    "1\t1\t1,1,0,0\t\t\t\t\t\t\t2\t0\t0\t0\t0\t0\t0\r\n"
    "2\t3\t1,2,0,0\t\t\t\t\t\t\t1\t0\t0\t0\t0\t0\t0\r\n"
    "3\t7\t1,1,0,0\t\t\t\t\t\t\t3\t0\t0\t0\t0\t0\t0\r\n"
    "4\t14\t1,1,0,0\t\t\t\t\t\t\t4\t0\t0\t0\t0\t0\t0\r\n"
    "5\t28\t1,1,0,0\t\t\t\t\t\t\t5\t0\t0\t0\t0\t0\t0\r\n";

class SignIn : public WorldPlayers {
protected:
    // The member gains' cool-down in seconds (memeber_gains_timestamp).
    virtual i32 CoolDown() const { return 3600; }
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 512));
        g_Items.blocks = 512;
        SSetCfgSubMgrFactory(orvtest::PlayerAndItemSubMgr);
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            if (slot == SWM_SIGNUPMGR) return SMakeWorldTaskWorldModule(slot);
            if (slot == SWM_MAILAGENT) return SMakeWorldSocietyWorldModule(slot);
            return nullptr;
        };
        g_unix = At(2026, 3, 1, 10, 0, 0);
        g_ms = 100000;
        SPlayerSigngup::SetClock(Unix, Ms);
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        SPlayerSigngup::SetClock(nullptr, nullptr);
        g_ExtraWorldModule = nullptr;
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        SSetCfgSubMgrFactory(nullptr);
    }
    void BeforeCfgLoad() override {
        // Potions stack by 10, scrolls not at all; the card is a middle membership item (category 13).
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{T(1, 1), 10, "Potion"},
                                                       {T(1, 2), 1, "Scroll"},
                                                       {T(1, 3), 1, "Silver Card", 0, 0, 1, 0, 13}}),
                  1);
        ASSERT_TRUE(orvtest::WriteFile("settings/item/sign_in_rule.txt", kRules));
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "sign_in_rule"), 1);
        std::string ini = orvtest::ReadFile(ORV_SOURCE_DIR "/sample/settings/item/itemcfg.ini");
        for (const auto& kv : std::vector<std::pair<std::string, std::string>>{
                 {"memeber_gains_item1=", "memeber_gains_item1=1,1,0,0"},
                 {"memeber_gains_item_cnt1=0", "memeber_gains_item_cnt1=25"},
                 {"memeber_gains_timestamp=0", "memeber_gains_timestamp=" + std::to_string(CoolDown())}}) {
            const size_t at = ini.find(kv.first + "\r\n");
            ASSERT_NE(at, std::string::npos) << kv.first;
            ini.replace(at, kv.first.size(), kv.second);
        }
        ASSERT_TRUE(orvtest::WriteFile("settings/item/itemcfg.ini", ini));
    }
    SPlayer* Fresh(u32 id, const char* name, u32 slot) {
        Sql(std::string("DELETE FROM role_signin WHERE role_name = '") + name + "'");
        Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'");
        Sql(std::string("DELETE FROM role WHERE name = '") + name + "'");
        // A verified adult: anti-addiction keeps no gains back.
        shared[slot].ChgCenterShrIData(SPSC_AUTH, 1);
        SPlayer* p = Enter(id, name, slot);
        // The entry's calendar request has come back.
        if (p) {
            EXPECT_TRUE(PassUntil([&] { return !Calendars(slot).empty(); }));
        }
        return p;
    }
    std::vector<std::string> Calendars(u32 slot) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x87 && m[1] == 0) out.push_back(m);
        return out;
    }
    void ClearMsgs(u32 slot) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        conns[slot].msgs.clear();
    }
    // Signs in at g_unix and waits for the Sign result and the month data it asks for.
    void SignAndWait(SPlayer* p, u32 slot) {
        g_ms += 2000;
        OnWorld([&] {
            p->GetDailySignup().ReqSignup();
            ASSERT_EQ(p->GetDailySignup().IsPending(), 1u);
        });
        const size_t before = Calendars(slot).size();
        ASSERT_TRUE(PassUntil([&] { return Calendars(slot).size() > before; }));
    }
    std::string Count(const char* name) {
        return SqlValue(std::string("SELECT COUNT(*) FROM role_signin WHERE role_name = '") + name + "'");
    }
};

TEST_F(SignIn, RequestsArePacedAndOneSignCallIsInFlightAtATime) {
    SPlayer* p = Fresh(41, "Signa", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ForgetSysMsgs(p);
        SPlayerSigngup& s = p->GetDailySignup();
        EXPECT_EQ(s.IsSignup(), 0u);
        g_ms += 2000;
        s.ReqSignup();
        EXPECT_EQ(s.IsPending(), 1u);
        g_ms += 500;
        s.ReqSignup();
        EXPECT_EQ(LastSocietyMsg(p), 2);
        // The refused request did not move the pacing point: 1001 ms after the accepted one.
        g_ms += 501;
        s.ReqSignup();
        EXPECT_EQ(LastSocietyMsg(p), 125);
        g_ms += 2000;
        s.ReqSignupData(3, 0);
        EXPECT_EQ(SocietyMsgCount(p), 2u);
    });
    // The Sign result, then the month data it asks for.
    ASSERT_TRUE(PassUntil([&] { return Calendars(0).size() >= 3; }));
    EXPECT_EQ(Count("Signa"), "1");
    OnWorld([&] {
        SPlayerSigngup& s = p->GetDailySignup();
        EXPECT_EQ(s.IsSignup(), 1u);
        // Signed in today: a second request gets no answer and no call.
        g_ms += 2000;
        s.ReqSignup();
        EXPECT_EQ(s.IsPending(), 0u);
        EXPECT_EQ(SocietyMsgCount(p), 2u);
    });
}

TEST_F(SignIn, MidnightStartsANewDayAndTheMonthsCountsGiveTheirGifts) {
    g_unix = At(2026, 3, 1, 23, 59, 59);
    SPlayer* p = Fresh(42, "Signb", 1);
    ASSERT_NE(p, nullptr);
    SignAndWait(p, 1);
    OnWorld([&] { EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 2); });
    g_unix = At(2026, 3, 2, 0, 0, 1);
    OnWorld([&] { EXPECT_EQ(p->GetDailySignup().IsSignup(), 0u); });
    SignAndWait(p, 1);
    OnWorld([&] {
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 2);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 2, 0, 0), 0);
    });
    g_unix = At(2026, 3, 3, 12, 0, 0);
    SignAndWait(p, 1);
    OnWorld([&] {
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 2);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 2, 0, 0), 1);
        const std::vector<u32>& times = p->GetDailySignup().GetMonthTimes(3);
        EXPECT_EQ(times, (std::vector<u32>{At(2026, 3, 1, 23, 59, 59), At(2026, 3, 2, 0, 0, 1), g_unix}));
        EXPECT_EQ(p->GetDailySignup().GetLastSignupTime(), g_unix);
    });
    EXPECT_EQ(Count("Signb"), "3");
    // The last calendar: month 3, signed now, gift checked, the three times, zeros after.
    const std::string cal = Calendars(1).back();
    ASSERT_EQ(cal.size(), kSignupCalendarSize);
    u32 month, third, fourth;
    std::memcpy(&month, cal.data() + 2, 4);
    std::memcpy(&third, cal.data() + 8 + 8, 4);
    std::memcpy(&fourth, cal.data() + 8 + 12, 4);
    EXPECT_EQ(month, 3u);
    EXPECT_EQ(cal[6], 1);
    EXPECT_EQ(cal[7], 1);
    EXPECT_EQ(third, g_unix);
    EXPECT_EQ(fourth, 0u);
}

TEST_F(SignIn, AMonthStillToComeIsShownEmptyWithoutTheDatabaseAndAGoneSignerIsMailed) {
    g_unix = At(2027, 1, 15, 9, 0, 0);
    SPlayer* p = Fresh(43, "Signc", 2);
    ASSERT_NE(p, nullptr);
    ClearMsgs(2);
    g_ms += 2000;
    // No pass between the request and the look: only an answer from memory can be there.
    OnWorld([&] { p->GetDailySignup().ReqSignupData(12, 0); });
    const std::vector<std::string> cals = Calendars(2);
    ASSERT_EQ(cals.size(), 1u);
    ASSERT_EQ(cals[0].size(), kSignupCalendarSize);
    u32 month;
    std::memcpy(&month, cals[0].data() + 2, 4);
    EXPECT_EQ(month, 12u);
    EXPECT_EQ(cals[0].substr(6), std::string(kSignupCalendarSize - 6, '\0'));
    // A Sign result whose player has gone: the rule row matching its count is mailed to the context's role.
    class Counted final : public CtxResult {
    public:
        using CtxResult::CtxResult;
        u32 GetRowCount() override { return 1; }
        int GetData(u32, u32, int& v) override { return v = 3; }
    };
    std::string ctx(kSignCtxSize, '\0');
    ctx[0] = static_cast<char>(kSignupDbId);
    std::memcpy(&ctx[10], "Gone", 4);
    OnWorld([&] {
        Counted result(1, ctx);
        SSignupMgr::ProcessDbBusySignup(&result);
    });
    Pass();
    const std::vector<orvtest::SentSysMail> mails = orvtest::SentSysMails(center.raw);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].receiver, "Gone");
    ASSERT_EQ(mails[0].recs.size(), 1u);
    EXPECT_EQ(mails[0].recs[0].genre * 10 + mails[0].recs[0].detail, 12);
    EXPECT_EQ(mails[0].recs[0].count, 1);
    EXPECT_EQ(mails[0].recs[0].bound, 1);
}

TEST_F(SignIn, MemberGainsNeedTheLevelsItemAndCoolDownUntilAShopPurchase) {
    SPlayer* p = Fresh(44, "Signd", 3);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ForgetSysMsgs(p);
        SPlayerSigngup& s = p->GetDailySignup();
        // No membership item: no level, and a request does nothing.
        EXPECT_EQ(s.GetMemberLevel(), -1);
        s.ReqReceive(1);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 0);
        ASSERT_EQ(p->GMAddItem(1, 3, 0, 0), 1u);
        EXPECT_EQ(s.GetMemberLevel(), 1);
        // 25 potions by 10: three stacks, the cool-down starts now.
        s.ReqReceive(1);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 25);
        EXPECT_EQ(p->GetTask().GetTaskVal(42), g_unix);
        EXPECT_EQ(s.IsGainsCoolDown(1), 1u);
        s.ReqReceive(1);
        EXPECT_EQ(LastSocietyMsg(p), 115);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 25);
        g_unix += 3600;
        EXPECT_EQ(s.IsGainsCoolDown(1), 0u);
        g_unix -= 1;
        // A category-13 item bought in the premium shop ends the level-1 cool-down.
        const i32 idx = SItemMgr::CreateItem(T(1, 3), 1, 0);
        ASSERT_EQ(p->GetItemList().Add(idx, item_gain_type_ibshopbuy, nullptr), 1u);
        EXPECT_EQ(p->GetTask().GetTaskVal(42), 0u);
        EXPECT_EQ(s.IsGainsCoolDown(1), 0u);
    });
    FlushClients();
    const std::vector<std::string> calls = ScriptCalls(conns[3]);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "MemGainsSuc()"), 1);
}

class SignInNoCoolDown : public SignIn {
protected:
    i32 CoolDown() const override { return 0; }
};

TEST_F(SignInNoCoolDown, ACoolDownOfZeroKeepsEveryLevelCooling) {
    SPlayer* p = Fresh(45, "Signe", 4);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ForgetSysMsgs(p);
        ASSERT_EQ(p->GMAddItem(1, 3, 0, 0), 1u);
        for (i32 level = 0; level <= 3; ++level) EXPECT_EQ(p->GetDailySignup().IsGainsCoolDown(level), 1u) << level;
        p->GetDailySignup().ReqReceive(1);
        EXPECT_EQ(LastSocietyMsg(p), 115);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 0);
    });
}

}  // namespace
