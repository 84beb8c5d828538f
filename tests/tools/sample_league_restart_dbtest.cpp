// A league founded in the game through the server binary, on the sample's two worlds: the founder pays once
// and gets the league's skills at level 0, the list search finds it, the responder on the other world gets his
// position and the league's full information, both hear the bulletin, a second founding of the taken name is
// refused with its society text, gives its fee back and joins nobody, and after a restart on the same database
// the founder's login loads the league by id and brings back its name, gold, position names, powers, skills and
// bulletin, and the league's map takes both members into one instance of it. A deposit above the coffers'
// limit gives back what did not fit, and the purse and the league still add up after a restart.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

bool HasSub(const SampleClient& c, u8 sub) {
    for (const auto& r : c.View().league.recs)
        if (r.sub == sub) return true;
    return false;
}

i32 Unary(const SampleClient& c, u32 attr) {
    const auto e = c.View().league.unary.find(attr);
    return e == c.View().league.unary.end() ? -1 : e->second;
}

// A run folder whose league settings have these whole lines replaced, whose gate lets the test give a player
// money (TestEarn) and which takes one player a channel.
std::function<bool(const std::string&)> FoundingRun(std::vector<std::pair<std::string, std::string>> lines) {
    return [lines](const std::string& run) {
        const std::string f = run + "/settings/task/leaguecfg.ini";
        std::string ini = ReadFile(f);
        for (const auto& [from, to] : lines) {
            // The whole line: "key=1" also begins "key=10".
            size_t at = ini.find(from + "\r\n");
            if (at == std::string::npos) at = ini.find(from + "\n");
            if (at == std::string::npos) return false;
            ini.replace(at, from.size(), to);
        }
        const std::string gate = run + "/scripts/c2srpc.lua";
        return WriteFile(f, ini) &&
               WriteFile(gate, ReadFile(gate) + "\nfunction C2SGate.TestEarn(player, n) player:GMEarn(n) end\n") &&
               SampleOnePlayerPerChannel(run);
    };
}

TEST(SampleLeagueRestart, AFoundedLeagueKeepsItsNameToItselfAndComesBackWhole) {
    SampleServer s;
    // New roles have no money: renaming the positions is made free, and founding costs 10; the founders are
    // given 25 and 10 first.
    ASSERT_EQ(s.Start("leaguekeep", FoundingRun({{"league_chg_posname_gold=100", "league_chg_posname_gold=0"},
                                                 {"league_create_gold=0", "league_create_gold=10"},
                                                 // League skills 10 and 12; a repeated id and one out of range
                                                 // add none.
                                                 {"league_skill_0=13", "league_skill_0=12"},
                                                 {"league_skill_1=14", "league_skill_1=10"},
                                                 {"league_skill_2=0", "league_skill_2=12"},
                                                 {"league_skill_3=0", "league_skill_3=5000"}})),
              "");
    const std::vector<std::string> names = {"Chief", "Second", "Elder", "Guard", "Novice"};
    // The powers a new league gives its five positions.
    const std::vector<u32> powers = {4094, 766, 14, 0, 0};
    // A new league's skills, by id, at level 0.
    const std::vector<std::pair<u32, u16>> skills = {{10, 0}, {12, 0}};
    i32 gold = -1;
    {
        SampleClient a(s.port), b(s.port), c(s.port);
        ASSERT_TRUE(a.Enter("lgkfounder", "Founder")) << a.Describe() << s.server.RunningLog();
        ASSERT_TRUE(b.Enter("lgkresponder", "Responder")) << b.Describe() << s.server.RunningLog();
        ASSERT_TRUE(c.Enter("lgkcopier", "Copier")) << c.Describe() << s.server.RunningLog();
        auto until = [&](const std::function<bool()>& done) { return UntilBoth(a, b, done); };
        for (auto [x, money] : {std::pair{&a, 25}, std::pair{&c, 10}}) {
            x->Send(SBuildScriptCall("TestEarn", {money}));
            ASSERT_TRUE(x->Until([&] { return x->View().money == money; }, 20000)) << x->Describe();
            x->Send(SBuildScriptCall("LgOpen"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        a.Send(SBuildScriptCall("LgCreate", {"Lg", "We stand"}));
        ASSERT_TRUE(until([&] { return a.View().league.position == 0 && HasSub(a, 0); }))
            << a.Describe() << s.server.RunningLog();
        // The founding fee was taken, once.
        ASSERT_TRUE(a.Until([&] { return a.View().money == 15; }, 20000)) << a.Describe();
        EXPECT_EQ(a.View().league.name, "Lg");
        EXPECT_EQ(a.View().league.powers, powers);
        EXPECT_EQ(a.View().league.skills, skills);
        EXPECT_EQ(a.View().league.posNames, (std::vector<std::string>{"Leader", "Vice", "Official", "Elite", "Member"}));

        b.Send(SBuildScriptCall("LgRespond", {"Lg"}));
        // Both hear the member count and the state as attribute changes.
        auto formal = [](const SampleClient& x) {
            const auto& got = x.View().league.synced;
            return got.count(1) && got.at(1) == 2 && got.count(8) && got.at(8) == 1;
        };
        ASSERT_TRUE(until([&] { return b.View().league.position == 4 && HasSub(b, 0) && formal(a) && formal(b); }))
            << a.Describe() << b.Describe() << s.server.RunningLog();
        EXPECT_EQ(b.View().league.name, "Lg");
        EXPECT_EQ(b.View().league.skills, skills);
        EXPECT_EQ(a.View().money, 15);

        // The league list finds the new league as one row.
        a.Send(SBuildScriptCall("LgSearchList", {0, "Lg", "", 0, 0, 0, 0, 0}));
        ASSERT_TRUE(a.Until([&] { return HasSub(a, 23); }, 20000)) << a.Describe() << s.server.RunningLog();
        EXPECT_EQ(a.View().league.listNames, std::vector<std::string>{"Lg"});
        for (const auto& r : a.View().league.recs) {
            if (r.sub == 23) {
                EXPECT_EQ(r.len, 6u + 294u);
            }
        }

        // The taken name: society text 7 (string row 1192), and no position for the second founder.
        c.Send(SBuildScriptCall("LgCreate", {"Lg", "Ours now"}));
        ASSERT_TRUE(c.Until([&] {
            for (const auto& l : c.View().chats)
                if (l.kind == 0 && l.category == 11 && l.stringId == 1192) return true;
            return false;
        }, 20000)) << c.Describe() << s.server.RunningLog();
        c.Until([] { return false; }, 500);
        EXPECT_FALSE(HasSub(c, 19));
        EXPECT_FALSE(HasSub(c, 0));
        // And its fee came back.
        EXPECT_TRUE(c.Until([&] { return c.View().money == 10; }, 20000)) << c.View().money;

        a.Send(SBuildScriptCall("LgPosNames", {names[0], names[1], names[2], names[3], names[4]}));
        ASSERT_TRUE(until([&] { return a.View().league.posNames == names; })) << a.Describe() << s.server.RunningLog();
        // A player's league requests are a second apart.
        a.Until([] { return false; }, 1100);
        a.Send(SBuildScriptCall("LgBulletin", {"Meet at the ford"}));
        // Both members hear of it as a bulletin message of its own.
        ASSERT_TRUE(until([&] {
            return HasSub(a, 4) && HasSub(b, 4) && a.View().league.bulletin == "Meet at the ford" &&
                   b.View().league.bulletin == "Meet at the ford";
        })) << a.Describe() << b.Describe() << s.server.RunningLog();
        // The bulletin is paid from the league's gold.
        ASSERT_TRUE(until([&] { return Unary(a, 2) == 1000 - 100; })) << a.Describe();
        gold = Unary(a, 2);

    }
    ASSERT_TRUE(s.Stop());

    // The same run folder and database again.
    ASSERT_EQ(s.Restart(), "");
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("lgkfounder", "Founder")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(a.Until([&] { return HasSub(a, 0); }, 20000)) << a.Describe() << s.server.RunningLog();
    EXPECT_EQ(a.View().league.name, "Lg");
    EXPECT_EQ(a.View().league.leader, "Founder");
    EXPECT_EQ(a.View().league.position, 0);
    EXPECT_EQ(Unary(a, 2), gold);
    EXPECT_EQ(a.View().league.posNames, names);
    EXPECT_EQ(a.View().league.powers, powers);
    EXPECT_EQ(a.View().league.skills, skills);
    EXPECT_EQ(a.View().league.bulletin, "Meet at the ford");
    EXPECT_EQ(a.View().league.declaration, "We stand");

    // The league's own map takes each member there.
    SampleClient b(s.port);
    ASSERT_TRUE(b.Enter("lgkresponder", "Responder")) << b.Describe() << s.server.RunningLog();
    for (SampleClient* x : {&a, &b}) {
        const u32 maps = x->View().mapsSent;
        x->Send(SBuildScriptCall("LgToMap"));
        EXPECT_TRUE(x->MapChanged(maps, 146, 20000)) << x->Describe() << s.server.RunningLog();
    }
    // One instance of it: the two members meet there.
    EXPECT_TRUE(a.Until([&] { return a.View().Nearest("Responder", 0, 0) != 0; }, 20000)) << a.Describe();
    EXPECT_TRUE(s.Stop());
}

// A deposit the coffers cannot hold whole: a thousand gold buys a thousand league gold here, so 12500 into a
// new league's 1000 of a 10000 limit takes 9000 and gives 3500 back, the 500 below a thousand with it; after a
// restart the founder's purse and the league's gold still add up to what he had.
TEST(SampleLeagueRestart, ADepositAboveTheCoffersLimitComesBackAndThePurseAndTheLeagueAddUpAfterARestart) {
    SampleServer s;
    ASSERT_EQ(s.Start("leaguepurse", FoundingRun({{"league_create_gold=0", "league_create_gold=10"},
                                                  {"league_gold_convert_num=1", "league_gold_convert_num=1000"}})),
              "");
    constexpr i32 kHad = 20000, kInitGold = 1000, kLimit = 10000;
    {
        SampleClient a(s.port), b(s.port);
        ASSERT_TRUE(a.Enter("lgpfounder", "PurseChief")) << a.Describe() << s.server.RunningLog();
        ASSERT_TRUE(b.Enter("lgpresponder", "PurseMate")) << b.Describe() << s.server.RunningLog();
        a.Send(SBuildScriptCall("TestEarn", {kHad + 10}));
        ASSERT_TRUE(a.Until([&] { return a.View().money == kHad + 10; }, 20000)) << a.Describe();
        a.Send(SBuildScriptCall("LgOpen"));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        a.Send(SBuildScriptCall("LgCreate", {"Purse", "We pay"}));
        ASSERT_TRUE(a.Until([&] { return a.View().league.position == 0 && HasSub(a, 0); }, 20000))
            << a.Describe() << s.server.RunningLog();
        b.Send(SBuildScriptCall("LgRespond", {"Purse"}));
        ASSERT_TRUE(UntilBoth(a, b, [&] {
            const auto& got = a.View().league.synced;
            return got.count(8) && got.at(8) == 1 && Unary(a, 2) == kInitGold;
        })) << a.Describe() << s.server.RunningLog();
        ASSERT_EQ(a.View().money, kHad);
        // A player's league requests are a second apart.
        a.Until([] { return false; }, 1100);
        a.Send(SBuildScriptCall("LgStoreGold", {12500}));
        ASSERT_TRUE(a.Until([&] { return Unary(a, 2) == kLimit && a.View().money == kHad - 9000; }, 20000))
            << a.View().money << " " << Unary(a, 2) << a.Describe() << s.server.RunningLog();
        // The league's gold is written at its next second.
        a.Until([] { return false; }, 1500);
    }
    ASSERT_TRUE(s.Stop());

    ASSERT_EQ(s.Restart(), "");
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("lgpfounder", "PurseChief")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(a.Until([&] { return HasSub(a, 0) && Unary(a, 2) >= 0; }, 20000)) << a.Describe();
    // The entry's base information shows the purse.
    ASSERT_TRUE(a.Until([&] { return a.View().money >= 0; }, 20000)) << a.Describe();
    EXPECT_EQ(Unary(a, 2), kLimit);
    EXPECT_EQ(a.View().money, kHad - 9000);
    EXPECT_EQ(a.View().money + (Unary(a, 2) - kInitGold), kHad);
    EXPECT_TRUE(s.Stop());
}

}  // namespace
}  // namespace orvtest
