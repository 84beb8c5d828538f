// The league war through the server binary on the sample run: with a sign-up window open all week, a leader
// signs his league up with league gold, another member sees it on the sign-up page, and after a restart of the
// server the page still lists it.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include <thread>

#include "tests/support/sql_call.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

// Sets these keys of the run folder's leaguecfg.ini.
bool SetLeagueKeys(const std::string& run, const std::vector<std::pair<std::string, int>>& keys) {
    const std::string f = run + "/settings/task/leaguecfg.ini";
    std::string ini = ReadFile(f);
    for (const auto& k : keys) {
        const size_t at = ini.find(k.first + "=");
        if (at == std::string::npos) return false;
        const size_t end = ini.find_first_of("\r\n", at);
        ini.replace(at, end - at, k.first + "=" + std::to_string(k.second));
    }
    return WriteFile(f, ini);
}

// The sign-up window from Sunday 00:00 to Saturday 23:59, and any league old enough.
bool OpenSignupAllWeek(const std::string& run) {
    return SetLeagueKeys(run, {{"signup_begin_week_time", 0}, {"signup_begin_hour_time", 0},
                               {"signup_begin_minute_time", 0}, {"signup_end_week_time", 6},
                               {"signup_end_hour_time", 23}, {"signup_end_minute_time", 59},
                               {"signup_need_createtime", 0}});
}

// A prayer costs no contribution and always draws the first item (1,1,0,0).
bool PrayForTheFirstItem(const std::string& run) {
    return SetLeagueKeys(run, {{"league_pray_cost_conb", 0}, {"pray_item_weight0", 100}, {"pray_item_weight1", 0},
                               {"pray_item_weight2", 0}, {"pray_item_weight3", 0}, {"pray_item_weight4", 0}});
}

bool FullInfo(const SampleClient& c) {
    for (const auto& r : c.View().league.recs)
        if (r.sub == 0) return true;
    return false;
}
u32 Pages(const SampleClient& c) {
    u32 n = 0;
    for (const auto& r : c.View().league.recs) n += r.sub == 32;
    return n;
}

TEST(SampleLeagueWar, ALeadersSignupShowsOnAnotherMembersPageAndStaysListedAfterARestart) {
    SampleServer s;
    ASSERT_EQ(s.Start("lgwar", OpenSignupAllWeek), "");
    SqlCaller sql(s.db.config);
    auto a = std::make_unique<SampleClient>(s.port);
    auto b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(a->Enter("warleader", "Warleader")) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(b->Enter("warmember", "Warmember")) << b->Describe() << s.server.RunningLog();
    a->Close(), b->Close();
    a.reset(), b.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string ua = sql.Value("SELECT uuid FROM role WHERE name = 'Warleader'");
    const std::string ub = sql.Value("SELECT uuid FROM role WHERE name = 'Warmember'");
    ASSERT_FALSE(ua.empty() || ub.empty());
    ASSERT_TRUE(sql.Exec("INSERT INTO society (society_uuid, name, level, state, leader_uuid, leader_name, member_count, "
                         "gold, coffers_lv, unreg_time) VALUES ('sample-war-1', 'Ironvale', 1, 1, '" + ua +
                         "', 'Warleader', 2, 5000, 1, UNIX_TIMESTAMP())"));
    ASSERT_TRUE(sql.Exec("INSERT INTO society_member (role_uuid, role_name, position, society_uuid) VALUES ('" + ua +
                         "', 'Warleader', 0, 'sample-war-1'), ('" + ub + "', 'Warmember', 4, 'sample-war-1')"));
    a = std::make_unique<SampleClient>(s.port);
    b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(a->Enter("warleader", "Warleader")) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(b->Enter("warmember", "Warmember")) << b->Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            a->Until([] { return false; }, 20);
            b->Until([] { return false; }, 20);
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return FullInfo(*a) && FullInfo(*b); })) << a->Describe() << s.server.RunningLog();

    // The leader signs up with 1000 of the league's 5000 gold and gets the page at once.
    a->Send(SBuildScriptCall("LgWarSignup", {1000, 0}));
    ASSERT_TRUE(until([&] { return Pages(*a) >= 1; })) << a->Describe() << s.server.RunningLog();
    EXPECT_EQ(a->View().league.warPage, (std::vector<std::pair<std::string, u32>>{{"Ironvale", 1000}}));
    // The member asks for the page from index 0: 7 + 21 bytes, one sign-up.
    b->Send(SBuildScriptCall("LgWarSignups", {0}));
    ASSERT_TRUE(until([&] { return Pages(*b) >= 1; })) << b->Describe();
    EXPECT_EQ(b->View().league.warSignups, 1);
    EXPECT_EQ(b->View().league.warPage, (std::vector<std::pair<std::string, u32>>{{"Ironvale", 1000}}));
    for (const auto& r : b->View().league.recs) {
        if (r.sub != 32) continue;
        EXPECT_EQ(r.len, 7u + 21);
    }
    // The leader sets the war limit (position 2, contribution 10, level 5); the war information window shows it
    // once the league's copy has it.
    a->Send(SBuildScriptCall("LgWarLimit", {2, 10, 5}));
    ASSERT_TRUE(until([&] {
        a->Send(SBuildScriptCall("LgWarInfo", {}));
        return a->Until([&] { return a->View().league.warLimit == std::vector<i32>{2, 10, 5}; }, 300);
    })) << a->Describe() << s.server.RunningLog();
    a->Close(), b->Close();
    a.reset(), b.reset();
    ASSERT_TRUE(s.Stop()) << s.server.Stderr();
    // The league paid its sign-up: the gold saved is 1000 lower and the war sign-up gold holds it.
    EXPECT_EQ(sql.Value("SELECT gold FROM society WHERE society_uuid = 'sample-war-1'"), "4000");

    // The same run folder and database again: the stored season still lists the league.
    const unsigned port = FreeLoopbackPort();
    ASSERT_TRUE(WriteFile(s.run + "/svrstartup.ini", SampleStartupFile(s.db.config, port)));
    // The first run's ready line must not stand for the second's.
    std::remove((s.run + "/stdout.txt").c_str());
    ServerProcess again;
    ASSERT_TRUE(again.Start(s.run, {}));
    ASSERT_TRUE(again.WaitReady())
        << again.Log() << again.Stderr();
    SampleClient c(port);
    SRoleChoice role;
    role.name = "Warmember";
    std::string why;
    ASSERT_TRUE(c.SPlayClient::Enter("warmember", "secret", role, &why)) << why << again.Log();
    ASSERT_TRUE(c.Until([&] { return FullInfo(c); }, 20000)) << c.Describe();
    c.Send(SBuildScriptCall("LgWarSignups", {0}));
    ASSERT_TRUE(c.Until([&] { return Pages(c) >= 1; }, 20000)) << c.Describe() << again.Log();
    EXPECT_EQ(c.View().league.warPage, (std::vector<std::pair<std::string, u32>>{{"Ironvale", 1000}}));
    c.Close();
    again.Write("q\n");
    int status = -1;
    EXPECT_TRUE(again.WaitExit(60000, &status) && status == 0) << again.Stderr();
}

u32 CallCount(const SampleClient& c, const std::string& name) {
    const auto e = c.View().calls.find(name);
    return e == c.View().calls.end() ? 0u : e->second;
}
i32 BagCount(const SampleClient& c, u8 genre, u16 detail) {
    i32 n = 0;
    for (const auto& [id, it] : c.View().items)
        if (it.genre == genre && it.detail == detail && it.particular == 0 && it.level == 0 && it.posType == 1) n += it.count;
    return n;
}

TEST(SampleLeagueWar, AMemberWithOnePrayerLeftPraysReceivesTheItemInHisBagAndIsThenRefused) {
    SampleServer s;
    ASSERT_EQ(s.Start("lgpray", PrayForTheFirstItem), "");
    SqlCaller sql(s.db.config);
    auto c = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(c->Enter("prayer", "Prayer")) << c->Describe() << s.server.RunningLog();
    c->Close();
    c.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string u = sql.Value("SELECT uuid FROM role WHERE name = 'Prayer'");
    ASSERT_FALSE(u.empty());
    ASSERT_TRUE(sql.Exec("INSERT INTO society (society_uuid, name, level, state, leader_uuid, leader_name, member_count, "
                         "gold, coffers_lv, unreg_time) VALUES ('sample-pray-1', 'Shrinehold', 1, 1, '" + u +
                         "', 'Prayer', 1, 100, 1, UNIX_TIMESTAMP())"));
    // His one prayer left is today's: the league's daily check leaves it.
    ASSERT_TRUE(sql.Exec("INSERT INTO society_member (role_uuid, role_name, position, society_uuid, exchange_left, "
                         "day_stamp) VALUES ('" + u + "', 'Prayer', 0, 'sample-pray-1', 1, UNIX_TIMESTAMP())"));
    c = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(c->Enter("prayer", "Prayer")) << c->Describe() << s.server.RunningLog();
    const auto& lg = c->View().league;
    ASSERT_TRUE(c->Until([&] { return FullInfo(*c) && lg.syncAttrs.count(0) && lg.syncAttrs.at(0) == 1; }, 20000))
        << c->Describe() << s.server.RunningLog();
    const i32 before = BagCount(*c, 1, 1);

    c->Send(SBuildScriptCall("LgPray", {}));
    ASSERT_TRUE(c->Until([&] { return CallCount(*c, "ExchgItemSuc") >= 1; }, 20000)) << c->Describe();
    EXPECT_EQ(lg.syncAttrs.at(0), 0);
    EXPECT_EQ(lg.praySlot, 0);
    EXPECT_EQ(lg.prayersLeft, 0);
    c->Send(SBuildScriptCall("LgPrayReceive", {}));
    ASSERT_TRUE(c->Until([&] { return CallCount(*c, "ExchgItemSuc") >= 2; }, 20000)) << c->Describe();
    EXPECT_EQ(lg.praySlot, -1);
    EXPECT_EQ(lg.prayersLeft, 0);
    ASSERT_TRUE(c->Until([&] { return BagCount(*c, 1, 1) == before + 1; }, 20000)) << c->Describe();
    // The receipt blesses the member with the sample's prayer status.
    ASSERT_TRUE(c->Until([&] { return c->View().statuses.count(2790) == 1; }, 20000)) << c->Describe();
    // No prayer left: society text 66 (string row 2483).
    c->Send(SBuildScriptCall("LgPray", {}));
    auto refused = [&] {
        for (const auto& l : c->View().chats)
            if (l.kind == 0 && l.category == 11 && l.stringId == 2483) return true;
        return false;
    };
    ASSERT_TRUE(c->Until(refused, 20000)) << c->Describe();
    EXPECT_EQ(CallCount(*c, "ExchgItemSuc"), 2u);
    c->Close();
    ASSERT_TRUE(s.Stop()) << s.server.Stderr();
}

TEST(SampleLeagueWar, AMemberWhoPrayedAllHisPrayersPraysAgainWithinAHundredSecondsOfTheDayTurning) {
    SampleServer s;
    ASSERT_EQ(s.Start("lgdaily", PrayForTheFirstItem), "");
    SqlCaller sql(s.db.config);
    auto c = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(c->Enter("daily", "Daily")) << c->Describe() << s.server.RunningLog();
    c->Close();
    c.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string u = sql.Value("SELECT uuid FROM role WHERE name = 'Daily'");
    ASSERT_FALSE(u.empty());
    // A shop of level 1 (the sample's 3 prayers a day); his one prayer left is today's.
    ASSERT_TRUE(sql.Exec("INSERT INTO society (society_uuid, name, level, state, leader_uuid, leader_name, member_count, "
                         "gold, coffers_lv, shop_lv, unreg_time) VALUES ('sample-pray-2', 'Dawnhold', 1, 1, '" + u +
                         "', 'Daily', 1, 100, 1, 1, UNIX_TIMESTAMP())"));
    ASSERT_TRUE(sql.Exec("INSERT INTO society_member (role_uuid, role_name, position, society_uuid, exchange_left, "
                         "day_stamp) VALUES ('" + u + "', 'Daily', 0, 'sample-pray-2', 1, UNIX_TIMESTAMP())"));
    auto refusals = [&] {
        u32 n = 0;
        for (const auto& l : c->View().chats) n += l.kind == 0 && l.category == 11 && l.stringId == 2483;
        return n;
    };
    auto prayAndReceive = [&](u32 answers) {
        c->Send(SBuildScriptCall("LgPray", {}));
        if (!c->Until([&] { return CallCount(*c, "ExchgItemSuc") >= answers + 1; }, 20000)) return false;
        c->Send(SBuildScriptCall("LgPrayReceive", {}));
        return c->Until([&] { return CallCount(*c, "ExchgItemSuc") >= answers + 2; }, 20000);
    };
    c = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(c->Enter("daily", "Daily")) << c->Describe() << s.server.RunningLog();
    const auto* lg = &c->View().league;
    ASSERT_TRUE(c->Until([&] { return FullInfo(*c) && lg->syncAttrs.count(0) && lg->syncAttrs.at(0) == 1; }, 20000))
        << c->Describe() << s.server.RunningLog();
    ASSERT_TRUE(prayAndReceive(0)) << c->Describe();
    c->Send(SBuildScriptCall("LgPray", {}));
    ASSERT_TRUE(c->Until([&] { return refusals() == 1; }, 20000)) << c->Describe();
    c->Close();
    c.reset();
    // His spent prayers are stored at logout; then the stored day turns back by one.
    ASSERT_TRUE(WaitUntil(
        [&] { return sql.Value("SELECT exchange_left FROM society_member WHERE role_uuid = '" + u + "'") == "0"; },
        20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(sql.Exec("UPDATE society_member SET day_stamp = day_stamp - 86400 WHERE role_uuid = '" + u + "'"));

    c = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(c->Enter("daily", "Daily")) << c->Describe() << s.server.RunningLog();
    lg = &c->View().league;
    ASSERT_TRUE(c->Until([&] { return FullInfo(*c); }, 20000)) << c->Describe() << s.server.RunningLog();
    // The league's check every 100 seconds gives the day's prayers back.
    ASSERT_TRUE(c->Until([&] { return lg->syncAttrs.count(0) && lg->syncAttrs.at(0) == 3; }, 110000))
        << c->Describe() << s.server.RunningLog();
    ASSERT_TRUE(prayAndReceive(0)) << c->Describe();
    EXPECT_EQ(lg->prayersLeft, 2);
    c->Close();
    c.reset();
    ASSERT_TRUE(WaitUntil(
        [&] { return sql.Value("SELECT exchange_left FROM society_member WHERE role_uuid = '" + u + "'") == "2"; },
        20000));
    // Stamped today, when the prayers came back.
    EXPECT_EQ(sql.Value("SELECT day_stamp > UNIX_TIMESTAMP() - 300 FROM society_member WHERE role_uuid = '" + u + "'"),
              "1");
    ASSERT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
