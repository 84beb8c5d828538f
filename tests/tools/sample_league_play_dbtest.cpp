// A stored league played through the server binary on the sample run: the leader publishes the sample's league
// task, two members who slay a boar each are paid for it and a hand-in ends it, a member who logs in again shows online on the other
// member's page at once, and a founder short of the founding fee reads its refusal's words.
#include <algorithm>
#include <sstream>
#include <thread>

#include "tests/support/sql_call.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

i64 Purse(SampleClient& c) { return std::max<i64>(c.View().money, 0) + std::max<i64>(c.View().bindMoney, 0); }

// Makes the roles of a and b on the server and stores them as leader (0) and member (4) of the formal league
// "Oakheart"; both are logged out again.
std::string StoreLeague(SampleServer& s, const std::string& a, const std::string& b) {
    {
        SampleClient x(s.port), y(s.port);
        if (!x.Enter("acc" + a, a)) return "entering " + a + x.Describe();
        if (!y.Enter("acc" + b, b)) return "entering " + b + y.Describe();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    SqlCaller sql(s.db.config);
    const std::string ua = sql.Value("SELECT uuid FROM role WHERE name = '" + a + "'");
    const std::string ub = sql.Value("SELECT uuid FROM role WHERE name = '" + b + "'");
    if (ua.empty() || ub.empty()) return "no roles";
    if (!sql.Exec("INSERT INTO society (society_uuid, name, level, state, leader_uuid, leader_name, member_count, "
                  "gold, declaration) VALUES ('sample-lg-t', 'Oakheart', 1, 1, '" + ua + "', '" + a +
                  "', 2, 1000, 'We stand')") ||
        !sql.Exec("INSERT INTO society_member (role_uuid, role_name, position, society_uuid) VALUES ('" + ua + "', '" +
                  a + "', 0, 'sample-lg-t'), ('" + ub + "', '" + b + "', 4, 'sample-lg-t')"))
        return "storing the league";
    return std::string();
}

// A set-up step that changes one "key=value" line of the run folder's league settings.
std::function<bool(const std::string&)> LeagueCfgLine(const std::string& from, const std::string& to) {
    return [from, to](const std::string& run) {
        const std::string f = run + "/settings/task/leaguecfg.ini";
        std::string text = ReadFile(f);
        const size_t at = text.find(from);
        if (at == std::string::npos) return false;
        text.replace(at, from.size(), to);
        return WriteFile(f, text);
    };
}

// Opens the league window, asks to found a league and returns the string id of the society text that answers
// (0 when none came within 20 s).
u32 FoundingRefusal(SampleClient& a, const char* name, const char* declaration) {
    a.Send(SBuildScriptCall("LgOpen"));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    a.Send(SBuildScriptCall("LgCreate", {name, declaration}));
    u32 id = 0;
    a.Until([&] {
        for (const auto& c : a.View().chats)
            if (c.kind == 0 && c.category == 11) id = c.stringId;
        return id != 0;
    }, 20000);
    return id;
}

bool HasFullInfo(SampleClient& c) {
    for (const auto& r : c.View().league.recs)
        if (r.sub == 0) return true;
    return false;
}

// Casts the first usable skill at the nearest boar until it dies.
bool SlayABoar(SampleClient& c, SampleClient& other) {
    if (!c.RunTo(4300, 2500, 60000) || !c.Locate()) return false;
    if (!UntilBoth(c, other, [&] { return c.View().FirstUsableSkill() != 0; })) return false;
    const u16 skill = static_cast<u16>(c.View().FirstUsableSkill());
    const u32 boar = c.View().Nearest("Wild Boar", c.Actor(c.Self())->x, c.Actor(c.Self())->y);
    if (!boar) return false;
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    return UntilBoth(c, other, [&] {
        const SPlayView::Actor* x = c.Actor(boar);
        if (!x || x->lifePct == 0) return true;
        if (std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(500)) {
            c.Send(SBuildCastRequest(skill, boar));
            last = std::chrono::steady_clock::now();
        }
        return false;
    });
}

TEST(SampleLeaguePlay, ALeaderPublishesTheBoarHuntBothMembersWhoSlayABoarArePaidAndAHandInEndsIt) {
    SampleServer s;
    ASSERT_EQ(s.Start("lgtask"), "");
    ASSERT_EQ(StoreLeague(s, "Hunter", "Tracker"), "") << s.server.RunningLog();
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("accHunter", "Hunter")) << a.Describe();
    ASSERT_TRUE(b.Enter("accTracker", "Tracker")) << b.Describe();
    auto until = [&](const std::function<bool()>& done) { return UntilBoth(a, b, done); };
    ASSERT_TRUE(until([&] { return HasFullInfo(a) && HasFullInfo(b); })) << a.Describe() << s.server.RunningLog();
    auto taskRecs = [](SampleClient& c) {
        return std::count_if(c.View().league.recs.begin(), c.View().league.recs.end(),
                             [](const SPlayView::LeagueRec& r) { return r.sub == 18 && r.len == 5; });
    };
    // The leader publishes league task 3; it is waiting and then running (two task state records, sub 18, to him).
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    a.Send(SBuildScriptCall("LgPubTask", {3u}));
    ASSERT_TRUE(until([&] { return taskRecs(a) >= 2; })) << a.Describe() << s.server.RunningLog();
    a.Until([] { return false; }, 500);

    // Each member's first boar on the hunt pays him the bounty.
    const i64 purseA = Purse(a), purseB = Purse(b);
    ASSERT_TRUE(SlayABoar(a, b)) << a.Describe();
    ASSERT_TRUE(until([&] { return Purse(a) == purseA + 200; })) << Purse(a) - purseA << s.server.RunningLog();
    ASSERT_TRUE(SlayABoar(b, a)) << b.Describe();
    ASSERT_TRUE(until([&] { return Purse(b) == purseB + 200; })) << Purse(b) - purseB << s.server.RunningLog();
    // Handed in, the hunt ends for the league.
    a.Send(SBuildScriptCall("TaskReward", {3u, 0u}));
    // The task ended: its final state went to the leader.
    EXPECT_TRUE(until([&] { return taskRecs(a) >= 3; })) << a.Describe();
    EXPECT_TRUE(s.Stop());
}

TEST(SampleLeaguePlay, AMemberWhoLogsInAgainShowsOnlineOnTheOtherMembersPageAtOnce) {
    SampleServer s;
    ASSERT_EQ(s.Start("lgrelog"), "");
    ASSERT_EQ(StoreLeague(s, "Warden", "Ranger"), "") << s.server.RunningLog();
    SampleClient a(s.port);
    auto b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(a.Enter("accWarden", "Warden")) << a.Describe();
    ASSERT_TRUE(b->Enter("accRanger", "Ranger")) << b->Describe();
    ASSERT_TRUE(UntilBoth(a, *b, [&] { return HasFullInfo(a) && HasFullInfo(*b); })) << s.server.RunningLog();
    // Ranger's offline time on Warden's member page; -1 when he is not listed.
    auto rangerOffline = [&]() -> i64 {
        a.MutableView().league.members.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        a.Send(SBuildScriptCall("LgSearchMembers", {0, 0, -1, 0}));
        if (!a.Until([&] { return !a.View().league.members.empty(); }, 10000)) return -2;
        const auto& m = a.View().league.members;
        for (size_t i = 0; i < m.size() && i < a.View().league.memberOffline.size(); ++i)
            if (m[i].first == "Ranger") return a.View().league.memberOffline[i];
        return -1;
    };
    b->Close();
    b.reset();
    a.Until([] { return false; }, 1500);
    ASSERT_GT(rangerOffline(), 0) << a.Describe();
    b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(b->Enter("accRanger", "Ranger")) << b->Describe();
    ASSERT_TRUE(UntilBoth(a, *b, [&] { return HasFullInfo(*b); })) << s.server.RunningLog();
    EXPECT_EQ(rangerOffline(), 0) << a.Describe();
    EXPECT_TRUE(s.Stop());
}

// The founding fee above the new role's purse: the refusal is society text 22, whose row in the run folder reads
// as words.
TEST(SampleLeaguePlay, AFounderShortOfTheFeeReadsTheRefusalsWords) {
    SampleServer s;
    ASSERT_EQ(s.Start("lgfee", LeagueCfgLine("league_create_gold=0", "league_create_gold=900000")), "");
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("accPauper", "Pauper")) << a.Describe();
    const u32 id = FoundingRefusal(a, "Poorhall", "We beg");
    ASSERT_EQ(id, 172u) << a.Describe();
    // String id n is the n-th row after the header and the zero row.
    std::istringstream rows(ReadFile(s.run + "/settings/stringres.txt"));
    std::string line;
    for (u32 i = 0; i <= id + 1 && std::getline(rows, line); ++i) {
    }
    EXPECT_EQ(line.substr(0, line.find('\t')), "You cannot pay the founding or renaming fee.");
    EXPECT_TRUE(s.Stop());
}

// Founding needs level 2 here: a new role of level 1 reads society text 17 and the center founds nothing.
TEST(SampleLeaguePlay, AFounderBelowTheFoundingLevelIsRefusedOnHisWorld) {
    SampleServer s;
    ASSERT_EQ(s.Start("lglevel", LeagueCfgLine("league_create_lv=1", "league_create_lv=2")), "");
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("accNovice", "Novice")) << a.Describe();
    ASSERT_EQ(FoundingRefusal(a, "Greenhall", "We begin"), 2348u) << a.Describe();  // society text 17
    a.Until([] { return false; }, 1500);
    SqlCaller sql(s.db.config);
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM society WHERE name = 'Greenhall'"), "0");
    EXPECT_EQ(a.View().league.position, -1);
    EXPECT_TRUE(s.Stop());
}

}  // namespace
}  // namespace orvtest
