// Teams through the server binary, as players see them: two roles of the sample on the two worlds invite,
// accept, see each other's state, talk in the team and leave; a join request is refused and then taken, a
// summary is read, and a captain's logout and relog move the lead and bring him back (also through the test
// client's login command, whose team line answers at once). On one world a team
// runs onto the cave's gate together and the captain's choice takes both into one instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "tests/tools/sample_client.h"
#include "tools/testclient/client_calls.h"

namespace {

using namespace orvtest;

constexpr u32 kFirstTeam = 4294966297u;

u32 CallCount(SampleClient& c, const std::string& name) {
    const auto e = c.View().calls.find(name);
    return e == c.View().calls.end() ? 0u : e->second;
}

std::string LastVals(SampleClient& c, const std::string& name) {
    const auto e = c.View().callVals.find(name);
    return e == c.View().callVals.end() ? std::string("<none>") : e->second;
}

// Team records of that sub-type and length (0: any), and naming that id (0: any).
u32 TeamRecs(SampleClient& c, u8 sub, u32 len, u32 id = 0) {
    u32 n = 0;
    for (const SPlayView::TeamRec& r : c.View().teamRecs)
        n += r.sub == sub && (len == 0 || r.len == len) && (id == 0 || r.id == id);
    return n;
}

// Chat records of that kind (and room, for kind 5) holding the text.
u32 ChatsWith(SampleClient& c, u8 kind, const std::string& text, u32 room = 0) {
    u32 n = 0;
    for (const SPlayView::ChatLine& l : c.View().chats)
        n += l.kind == kind && (room == 0 || l.room == room) && l.text.find(text) != std::string::npos;
    return n;
}

// Every connection is polled (a connection writes what it was given only while polled) until done or about
// 40 s pass.
bool Pump(const std::vector<SampleClient*>& cs, const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i)
        for (SampleClient* c : cs) c->Until([] { return false; }, 20);
    return done();
}

// Team requests are paced a second apart from entering on: wait a little more than that.
void Pause(const std::vector<SampleClient*>& cs, u32 ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Pump(cs, [&] { return std::chrono::steady_clock::now() >= end; });
}

// Two roles in the game, the second taking the first's invitation into his new team (the first on a
// fresh server); "" when done, else what failed.
std::string EnterAsTeam(SampleServer& s, SampleClient& a, SampleClient& b, const std::string& nameA,
                        const std::string& nameB) {
    if (!a.Enter(nameA + "acc", nameA) || !b.Enter(nameB + "acc", nameB)) return "entering: " + s.server.RunningLog();
    if (!Pump({&a, &b}, [&] { return a.View().playerId != 0 && b.View().playerId != 0; })) return "no player ids";
    Pause({&a, &b}, 1500);
    a.Send(SBuildScriptCall("TeamInvite", {nameB}));
    if (!Pump({&a, &b}, [&] { return CallCount(b, "TInvite") > 0; })) return "no invitation: " + b.Describe();
    b.Send(SBuildScriptCall("TeamReplyInvite", {kFirstTeam, 1}));
    if (!Pump({&a, &b}, [&] { return TeamRecs(b, 0x01, 36, kFirstTeam) > 0; })) return "not joined: " + b.Describe();
    return "";
}

TEST(SampleTeam, TwoRolesOnTwoWorldsFormATeamTalkInItLeaveJoinAgainAndTheCaptainRelogs) {
    SampleServer s;
    ASSERT_EQ(s.Start("team", SampleOnePlayerPerChannel), "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("teama", "TeamA")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("teamb", "TeamB")) << b.Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) { return Pump({&a, &b}, done); };
    ASSERT_TRUE(until([&] { return a.View().playerId != 0 && b.View().playerId != 0; }));
    const u32 idA = a.View().playerId, idB = b.View().playerId;
    // They stand in channels of their own (on the two worlds): neither sees the other.
    EXPECT_FALSE(a.Actor(b.Self()) && !a.Actor(b.Self())->removed);
    Pause({&a, &b}, 1500);

    // 141: the invitation founds A's team; B accepts and both worlds tell each the other's state.
    a.Send(SBuildScriptCall("TeamInvite", {"TeamB"}));
    ASSERT_TRUE(until([&] { return CallCount(a, "CTeam") > 0 && CallCount(b, "TInvite") > 0; }))
        << a.Describe() << "\n" << b.Describe() << s.server.RunningLog();
    EXPECT_EQ(a.View().callNums.at("CTeam"), std::vector<u32>{kFirstTeam});
    EXPECT_EQ(LastVals(b, "TInvite"), " TeamA " + std::to_string(kFirstTeam) + " ");
    b.Send(SBuildScriptCall("TeamReplyInvite", {kFirstTeam, 1}));
    ASSERT_TRUE(until([&] { return TeamRecs(b, 0x01, 36, kFirstTeam) > 0 && TeamRecs(a, 0x00, 28, idB) > 0; }))
        << a.Describe() << "\n" << b.Describe();
    const auto joined = std::chrono::steady_clock::now();
    ASSERT_TRUE(until([&] { return TeamRecs(a, 0x02, 37, idB) > 0 && TeamRecs(b, 0x02, 37, idA) > 0; }));
    EXPECT_LE(std::chrono::steady_clock::now() - joined, std::chrono::seconds(3));

    // Team chat goes round through the center to the other world.
    a.Send(SBuildChatRequest(5, "meet at the gate"));
    EXPECT_TRUE(until([&] { return ChatsWith(b, 5, "meet at the gate", 5) > 0; })) << b.Describe();
    EXPECT_TRUE(until([&] { return ChatsWith(a, 5, "meet at the gate", 5) > 0; })) << a.Describe();

    // B leaves: A hears of it with the count left.
    b.Send(SBuildScriptCall("TeamLeave"));
    ASSERT_TRUE(until([&] { return CallCount(a, "LTMemb") > 0 && CallCount(b, "LTeam") > 0; }))
        << a.Describe() << "\n" << b.Describe();
    EXPECT_EQ(a.View().callNums.at("LTMemb"), std::vector<u32>({idB, 1}));

    // 161: B asks to join A's team; A refuses, and B reads team string 34 with A's name.
    b.Send(SBuildScriptCall("TeamJoin", {"TeamA"}));
    ASSERT_TRUE(until([&] { return CallCount(a, "TNotiJn") > 0; })) << a.Describe();
    EXPECT_EQ(LastVals(a, "TNotiJn"), " TeamB " + std::to_string(idB) + " ");
    a.Send(SBuildScriptCall("TeamReplyJoin", {idB, 0}));
    EXPECT_TRUE(until([&] { return ChatsWith(b, 1, "TeamA did not take you into the team.") > 0; })) << b.Describe();
    // B asks again and A takes him: B gets the team; B's summary of it lists the two members.
    const u32 joins = TeamRecs(b, 0x01, 36);
    b.Send(SBuildScriptCall("TeamJoin", {"TeamA"}));
    ASSERT_TRUE(until([&] { return CallCount(a, "TNotiJn") > 1; })) << a.Describe();
    Pause({&a, &b}, 1100);
    a.Send(SBuildScriptCall("TeamReplyJoin", {idB, 1}));
    ASSERT_TRUE(until([&] { return TeamRecs(b, 0x01, 36) > joins; })) << b.Describe();
    Pause({&a, &b}, 1100);
    b.Send(SBuildScriptCall("TeamSummary", {kFirstTeam}));
    EXPECT_TRUE(until([&] { return TeamRecs(b, 0x08, 109) > 0; })) << b.Describe();

    // 160: the captain logs out: B leads and hears A leave; A back at once is in the team again.
    a.Close();
    ASSERT_TRUE(Pump({&b}, [&] { return CallCount(b, "STCap") > 0 && CallCount(b, "LTMemb") > 0; })) << b.Describe();
    EXPECT_EQ(b.View().callNums.at("STCap"), std::vector<u32>{idB});
    EXPECT_EQ(b.View().callNums.at("LTMemb"), std::vector<u32>({idA, 1}));
    SampleClient again(s.port);
    bool in = false;
    for (int tries = 0; tries < 30 && !in; ++tries) {
        in = again.Enter("teama", "TeamA");
        if (!in) SThreadSleep(1000);
    }
    ASSERT_TRUE(in) << again.Describe();
    EXPECT_TRUE(Pump({&again, &b}, [&] { return TeamRecs(again, 0x01, 36, kFirstTeam) > 0; })) << again.Describe();
    // The new session's player id is the one B hears.
    ASSERT_TRUE(Pump({&again, &b}, [&] { return again.View().playerId != 0; }));
    EXPECT_TRUE(Pump({&again, &b}, [&] { return TeamRecs(b, 0x00, 28, again.View().playerId) > 0; })) << b.Describe();
    again.Close();
    // Back once more through the login command: its team line waits for itself among the member updates, not
    // for a quiet second that they never leave, so it ends long before its timeout.
    CommandRun said;
    std::chrono::steady_clock::duration took{};
    std::atomic<bool> ended{false};
    std::thread login([&] {
        for (int tries = 0; tries < 20; ++tries) {
            const auto start = std::chrono::steady_clock::now();
            said = RunCommand(std::string(TESTCLIENT) + " login --port " + std::to_string(s.port) +
                              " --account teama --password secret --select TeamA --say 5,back --timeout 60000 2>&1");
            took = std::chrono::steady_clock::now() - start;
            if (said.out.find("result 5 ") == std::string::npos) break;
            SThreadSleep(1000);
        }
        ended = true;
    });
    while (!ended) b.Until([] { return false; }, 20);
    login.join();
    EXPECT_EQ(said.status, 0) << said.out;
    EXPECT_NE(said.out.find("chat room 5 from TeamA: back"), std::string::npos) << said.out;
    EXPECT_EQ(said.out.find("no answer"), std::string::npos) << said.out;
    EXPECT_LT(took, std::chrono::seconds(30)) << said.out;
    EXPECT_TRUE(Pump({&b}, [&] { return ChatsWith(b, 5, "back", 5) > 0; })) << b.Describe();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// 153: on one world a captain and his member run onto the cave's gate (a trap of range 300 at (8192, 2048)
// that opens choice 1): both get the window once both are there; the member's entry moves nobody, the
// captain's choice takes both into one instance of the cave.
TEST(SampleTeam, ATeamAtTheCaveGateChoosesTogetherAndTheCaptainsEntryTakesBothIn) {
    SampleServer s;
    ASSERT_EQ(s.Start("teamcave", {}, 1), "");
    SampleClient a(s.port), b(s.port);
    ASSERT_EQ(EnterAsTeam(s, a, b, "CaveA", "CaveB"), "");
    auto until = [&](const std::function<bool()>& done) { return Pump({&a, &b}, done); };

    a.Send(SBuildRunRequest(8192, 2048));
    b.Send(SBuildRunRequest(8150, 2048));
    ASSERT_TRUE(until([&] { return CallCount(a, "OpenInsCho") > 0 && CallCount(b, "OpenInsCho") > 0; }))
        << a.Describe() << "\n" << b.Describe() << s.server.RunningLog();
    EXPECT_EQ(a.View().callNums.at("OpenInsCho"), std::vector<u32>{1});
    EXPECT_EQ(b.View().callNums.at("OpenInsCho"), std::vector<u32>{1});
    const u32 mapsA = a.View().mapsSent, mapsB = b.View().mapsSent;
    // The member's own choice and entry: nothing happens.
    b.Send(SBuildScriptCall("InsSel", {0}));
    b.Send(SBuildScriptCall("InsEnter"));
    Pause({&a, &b}, 2000);
    EXPECT_EQ(a.View().mapsSent, mapsA);
    EXPECT_EQ(b.View().mapsSent, mapsB);
    EXPECT_EQ(CallCount(b, "SelIns"), 0u);
    // The captain's choice is every member's; his entry takes both to the cave.
    a.Send(SBuildScriptCall("InsSel", {0}));
    a.Send(SBuildScriptCall("InsSelLv", {0}));
    ASSERT_TRUE(until([&] { return CallCount(b, "SelIns") > 0; })) << b.Describe();
    a.Send(SBuildScriptCall("InsEnter"));
    ASSERT_TRUE(until([&] {
        return a.View().mapsSent > mapsA && a.View().mapId == 2 && b.View().mapsSent > mapsB && b.View().mapId == 2;
    })) << a.Describe() << "\n" << b.Describe() << s.server.RunningLog();
    a.MapLoaded();
    b.MapLoaded();
    // One instance: each sees the other there.
    EXPECT_TRUE(until([&] {
        return a.Actor(b.Self()) && !a.Actor(b.Self())->removed && b.Actor(a.Self()) && !b.Actor(a.Self())->removed;
    })) << a.Describe() << "\n" << b.Describe();
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// Sets the named cells of the rows of a tab table whose column `key` reads `value`; false when the table or a
// column is missing.
bool SetCells(const std::string& path, const std::string& key, const std::string& value,
              const std::vector<std::pair<std::string, std::string>>& cells) {
    std::istringstream in(ReadFile(path));
    std::string out, line;
    std::vector<std::string> head;
    bool found = false;
    while (std::getline(in, line)) {
        std::vector<std::string> row;
        std::stringstream ls(line);
        for (std::string c; std::getline(ls, c, '\t');) row.push_back(c);
        auto col = [&](const std::string& name) {
            for (size_t k = 0; k < head.size(); ++k)
                if (head[k] == name || head[k] == name + "\r") return k;
            return head.size();
        };
        if (head.empty()) {
            head = row;
        } else if (col(key) < row.size() && row[col(key)] == value) {
            for (const auto& [name, v] : cells) {
                if (col(name) >= row.size()) return false;
                row[col(name)] = v;
            }
            found = true;
            line.clear();
            for (size_t k = 0; k < row.size(); ++k) line += (k ? "\t" : "") + row[k];
        }
        out += line + "\n";
    }
    return found && WriteFile(path, out);
}

// The boar always takes its first drop option (money and an item for each member there), its money is always
// 40, its item is a red potion, and the potion is of colour 2, the team's pick line.
bool BoarsDropColouredPotions(const std::string& run) {
    return WriteFile(run + "/settings/item/drop/dropmoney1.txt",
                     "map_drop_money_low\tmap_drop_money_high\tmap_drop_money_weight_low_param_0\t"
                     "map_drop_money_weight_low_param_1\tmap_drop_money_weight_low_param_2\t"
                     "map_drop_money_weight_high_param_0\tmap_drop_money_weight_high_param_1\t"
                     "map_drop_money_weight_high_param_2\r\n1\t1\t1\t1\t1\t1\t1\t1\r\n"
                     "-1\t10000\t100\t0\t40\t100\t0\t40\r\n") &&
           SetCells(run + "/settings/item/medicine.txt", "item_attr_name", "Red Potion", {{"item_attr_color", "2"}}) &&
           SetCells(run + "/settings/npc/npctemplate.txt", "npcta_name", "Wild Boar",
                    {{"npcta_drop_strategy_0_0_1", "10001"}, {"npcta_drop_strategy_0_1_0", "10001"}}) &&
           WriteFile(run + "/settings/item/drop/dropitem1.txt",
                     "map_drop_itemid\tmap_drop_item_weight_low\tmap_drop_item_weight_high\r\n1\t1\t1\r\n"
                     "1,1,0,0\t-1\t10000\r\n");
}

i64 Purse(SampleClient& c) { return std::max<i64>(c.View().money, 0) + std::max<i64>(c.View().bindMoney, 0); }

u32 Potions(SampleClient& c) {
    u32 n = 0;
    for (const auto& [id, i] : c.View().items) n += i.genre == 1 && i.detail == 1 && i.particular == 0 && i.posType == 1;
    return n;
}

// 142: on one world the captain kills a boar with his member beside him; the money he picks up is split
// between the two, the potion of the pick line is rolled for by both and goes to one of them, and the
// member's team search of the map lists the team.
TEST(SampleTeam, ATeamSharesABoarsMoneyRollsForItsPotionAndIsFoundByTheMapsSearch) {
    SampleServer s;
    ASSERT_EQ(s.Start("teamloot", BoarsDropColouredPotions, 1), "");
    SampleClient a(s.port), b(s.port);
    ASSERT_EQ(EnterAsTeam(s, a, b, "LootA", "LootB"), "");
    auto until = [&](const std::function<bool()>& done) { return Pump({&a, &b}, done); };
    Pause({&a, &b}, 1100);
    // A new team rolls for its loot (pick mode 1), and a request for the mode it has changes nothing.
    ASSERT_TRUE(until([&] { return CallCount(a, "TeamPM") > 0; })) << a.Describe();
    EXPECT_EQ(a.View().callNums.at("TeamPM"), std::vector<u32>{1});
    const u32 codes = CallCount(a, "TeamCode");
    a.Send(SBuildScriptCall("TeamPickMode", {1u}));
    ASSERT_TRUE(until([&] { return CallCount(a, "TeamCode") > codes; })) << a.Describe();
    EXPECT_EQ(a.View().callNums.at("TeamCode"), std::vector<u32>{0});
    EXPECT_EQ(CallCount(b, "TeamPM"), 0u);

    // Both at the boars; the captain kills the nearest.
    ASSERT_TRUE(b.RunTo(4350, 2500, 60000)) << b.Describe();
    ASSERT_TRUE(a.RunTo(4300, 2500, 60000)) << a.Describe();
    ASSERT_TRUE(until([&] { return a.View().FirstUsableSkill() != 0; }));
    const u16 skill = static_cast<u16>(a.View().FirstUsableSkill());
    ASSERT_TRUE(a.Locate());
    const u32 boar = a.View().Nearest("Wild Boar", a.Actor(a.Self())->x, a.Actor(a.Self())->y);
    ASSERT_NE(boar, 0u) << a.Describe();
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(until([&] {
        const SPlayView::Actor* x = a.Actor(boar);
        if (!x || x->lifePct == 0) return true;
        if (std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(500)) {
            a.Send(SBuildCastRequest(skill, boar));
            last = std::chrono::steady_clock::now();
        }
        return false;
    })) << a.Describe();
    u32 money = 0, potion = 0;
    ASSERT_TRUE(until([&] {
        for (const auto& [id, g] : a.View().ground)
            if (g.dropper == boar) (g.kind == 2 ? money : potion) = id;
        return money != 0 && potion != 0;
    })) << "the boar's drops: money " << money << " potion " << potion << " of " << a.View().ground.size();

    // The money: each purse rises by half of it.
    const SPlayView::Ground coins = a.View().ground.at(money);
    ASSERT_TRUE(a.RunTo(coins.x, coins.y, 60000)) << a.Describe();
    const i64 purseA = Purse(a), purseB = Purse(b);
    a.Send(SBuildScriptCall("Pickup", {static_cast<i32>(money)}));
    ASSERT_TRUE(until([&] { return Purse(a) > purseA && Purse(b) > purseB; }))
        << Purse(a) << " " << Purse(b) << " " << a.Describe();
    Pause({&a, &b}, 500);
    EXPECT_EQ(Purse(a) - purseA, 20) << "half the boar's 40";
    EXPECT_EQ(Purse(b) - purseB, 20) << "half the boar's 40";

    // The potion: both are asked to roll for it, both roll, one of them gets it.
    const SPlayView::Ground drop = a.View().ground.at(potion);
    ASSERT_TRUE(a.RunTo(drop.x, drop.y, 60000)) << a.Describe();
    const u32 potionsBefore = Potions(a) + Potions(b);
    a.Send(SBuildScriptCall("Pickup", {static_cast<i32>(potion)}));
    ASSERT_TRUE(until([&] { return TeamRecs(a, 0x03, 479) > 0 && TeamRecs(b, 0x03, 479) > 0; }))
        << a.Describe() << "\n" << b.Describe();
    u32 item = 0;
    for (const SPlayView::TeamRec& r : a.View().teamRecs)
        if (r.sub == 0x03) item = r.id;
    a.Send(SBuildScriptCall("TeamGamble", {item, 0}));
    b.Send(SBuildScriptCall("TeamGamble", {item, 1}));
    EXPECT_TRUE(until([&] { return Potions(a) + Potions(b) == potionsBefore + 1; }))
        << Potions(a) << " " << Potions(b) << " " << a.Describe();

    // The member's search of the map finds the team.
    Pause({&a, &b}, 1100);
    b.Send(SBuildScriptCall("TeamSearch", {""}));
    EXPECT_TRUE(until([&] { return TeamRecs(b, 0x07, 0) > 0; })) << b.Describe();
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
