// The test client's play command through the server binary on the sample run folder, as a content designer
// plays it: a new role fights the boars, completes the guide's task and is paid, buys a potion with that money,
// relogs and hits with its class skill; another dies to the boars, revives and plays on, and one that left the
// game dead comes back alive. A second client sees the new role at full life; an idle client is kicked.
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

// Runs `orv_testclient play` on the server's port with the commands of session; its status and output.
CommandRun Play(const SampleServer& s, const std::string& account, const std::string& role, const std::string& session,
                const std::string& more = "") {
    const std::string file = s.dir.file(account + ".play");
    if (!WriteFile(file, session)) return CommandRun{};
    return RunCommand(std::string(TESTCLIENT) + " play --port " + std::to_string(s.port) + " --account " + account +
                      " --password secret --role " + role + " " + more + " --file '" + file + "' 2>&1");
}

// The first line of out that holds text after from; npos when none.
size_t Find(const std::string& out, const std::string& text, size_t from = 0) { return out.find(text, from); }

TEST(PlaySession, ANewRoleCompletesTheGuidesTaskBuysAPotionWithItsPayAndHitsWithItsClassSkillAfterARelog) {
    SampleServer s;
    ASSERT_EQ(s.Start("play"), "");
    // A watcher by the entry point sees the new role come in.
    SampleClient watcher(s.port);
    ASSERT_TRUE(watcher.Enter("watcher", "Watcher")) << watcher.Describe() << s.server.RunningLog();
    CommandRun r;
    std::thread session([&] {
        r = Play(s, "hero", "Hero",
                 "talk Elder Aldric\nanswer 4\naccept 1\n"
                 "walk 4300 2500\nkill Wild Boar\npickup\n"
                 "walk 2500 2250\ntalk Elder Aldric\nanswer 4\nreward 1\nuntil money 100\n"
                 "talk Elder Aldric\nanswer 1\nbuy 1 1\nuntil money 80\n"
                 "relog\nuntil skills 2/lv1/usable\nwalk 4300 2500\nkill Wild Boar\n");
    });
    u32 hero = 0;
    int firstSeen = -2;
    watcher.Until(
        [&] {
            for (const auto& [id, a] : watcher.View().actors)
                if (a.name == "Hero" && a.lifePct >= 0) hero = id, firstSeen = a.lifePct;
            return hero != 0;
        },
        60000);
    EXPECT_EQ(firstSeen, 100) << "others see a new role at full life";
    session.join();
    watcher.Close();
    EXPECT_EQ(r.status, 0) << r.out;
    // The boar's death reaches the task scripts: the guide pays 500 experience and 100 money for the road.
    const size_t rewarded = Find(r.out, "> reward 1");
    ASSERT_NE(rewarded, std::string::npos) << r.out;
    EXPECT_NE(Find(r.out, " (+500)", rewarded), std::string::npos) << r.out;
    EXPECT_NE(Find(r.out, "money 100 store 0", rewarded), std::string::npos) << r.out;
    // The potion costs 20 of it and comes into the bag.
    const size_t bought = Find(r.out, "> buy 1 1");
    ASSERT_NE(bought, std::string::npos) << r.out;
    EXPECT_NE(Find(r.out, "money 80 store 0", bought), std::string::npos) << r.out;
    EXPECT_NE(Find(r.out, " 1,1,0,0 x", bought), std::string::npos) << r.out;
    // After the relog the loaded skill list holds the class skill, and its casts hit.
    const size_t relogged = Find(r.out, "> relog");
    ASSERT_NE(relogged, std::string::npos) << r.out;
    EXPECT_NE(Find(r.out, "hit by Hero skill 2: Wild Boar -", relogged), std::string::npos) << r.out;
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

TEST(PlaySession, AKilledRoleRevivesAndPlaysOnAndOneThatLeftDeadComesBackAliveAtTheRevivePoint) {
    SampleServer s;
    ASSERT_EQ(s.Start("death"), "");
    // A warrior (class 0) with no money: the shop refuses its purchase with item message 8. At the boars it
    // dies, revives at the map's revive point and walks on; killed again, it leaves the game dead.
    CommandRun first = Play(s, "fallen", "Fallen",
                            "talk Elder Aldric\nanswer 1\nbuy 1 1\nuntil system message item 8 10000\n"
                            "walk 4500 2500\nuntil death 300000\nrevive\nuntil life Fallen 1 mana 10000\n"
                            "use 1,1\nwait 3000\nwhere\n"
                            "walk 2300 2300\nwalk 4500 2500\nuntil death 300000\nquit\n",
                            "--class 0");
    EXPECT_EQ(first.status, 0) << first.out;
    const size_t revived = Find(first.out, "> revive");
    ASSERT_NE(revived, std::string::npos) << first.out;
    EXPECT_NE(Find(first.out, "> walk 2300 2300", revived), std::string::npos);
    EXPECT_EQ(Find(first.out, "failed:"), std::string::npos) << first.out;
    // Revived at 1 life, it drinks one of a new role's potions and heals.
    const size_t drunk = Find(first.out, "> use 1,1");
    ASSERT_NE(drunk, std::string::npos) << first.out;
    const size_t where = Find(first.out, "\nat ", drunk);
    ASSERT_NE(where, std::string::npos) << first.out;
    const std::string healed = first.out.substr(where + 1, first.out.find('\n', where + 1) - where - 1);
    EXPECT_EQ(healed.find(" life 1 "), std::string::npos) << healed;
    // Back in: alive at the revive point (2048, 2048), and it moves.
    CommandRun back = Play(s, "fallen", "Fallen", "where\nwalk 2300 2300\n");
    EXPECT_EQ(back.status, 0) << back.out;
    EXPECT_NE(Find(back.out, "at 2048 2048 life 1 "), std::string::npos) << back.out;
    // The role was made as the sample's class 0 (the account is held a few seconds after the last session).
    CommandRun list;
    for (int tries = 0; tries < 20; ++tries) {
        list = RunCommand(std::string(TESTCLIENT) + " login --port " + std::to_string(s.port) +
                          " --account fallen --password secret 2>&1");
        if (list.status == 0) break;
        SThreadSleep(1000);
    }
    EXPECT_NE(Find(list.out, "role name=Fallen class=0 "), std::string::npos) << list.out;
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// A world drops a player in for more than 150 s whose client has sent nothing for 30 s, and says so in the
// running log; the test client's hold sends what an idle game client sends and keeps its connection.
TEST(PlaySession, AnIdleClientIsKickedAndLoggedWhileAHoldingOneKeepsItsConnection) {
    SampleServer s;
    ASSERT_EQ(s.Start("idle"), "");
    SampleClient silent(s.port);
    ASSERT_TRUE(silent.Enter("silent", "Silent")) << silent.Describe() << s.server.RunningLog();
    // The silent client is not polled (it sends nothing) while the hold runs.
    const CommandRun hold = RunCommand(std::string(TESTCLIENT) + " login --port " + std::to_string(s.port) +
                                       " --account holder --password secret --create 1,0,3,4,5,Holder --hold 190000 2>&1");
    EXPECT_EQ(hold.status, 0) << hold.out;
    EXPECT_NE(hold.out.find("held 190000 ms"), std::string::npos) << hold.out;
    EXPECT_TRUE(silent.Until([&] { return silent.State().closed || silent.State().result == 14; }, 10000))
        << "the silent client is kicked";
    EXPECT_NE(s.server.RunningLog().find("Silent Idle kick: no packet for 30 s"), std::string::npos)
        << s.server.RunningLog();
    EXPECT_EQ(s.server.RunningLog().find("Holder Idle kick"), std::string::npos) << s.server.RunningLog();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// A session typed through a pipe that stays open and silent: what the server sends while no command comes
// prints at once (a banner, another role's whisper), the idle echo goes every 10 s and is answered, and a
// server gone under the session is said plainly and ends it.
TEST(PlaySession, WhileNothingIsTypedTheSessionPrintsWhatComesKeepsItsEchoAndSaysWhenTheServerIsGone) {
    SampleServer s;
    auto prepare = [](const std::string& run) {
        const std::string gate = run + "/scripts/c2srpc.lua";
        return WriteFile(gate, ReadFile(gate) + "\nfunction C2SGate.TestBanner(player) player:ShowBanner(1191, 3000) end\n");
    };
    ASSERT_EQ(s.Start("piped", prepare), "");
    const std::string out = s.dir.file("piper.out");
    std::FILE* typed = popen((std::string(TESTCLIENT) + " play --port " + std::to_string(s.port) +
                              " --account piper --password secret --role Piper --raw-calls --strings '" + s.run +
                              "/settings/stringres.txt' > '" + out + "' 2>&1")
                                 .c_str(),
                             "w");
    ASSERT_NE(typed, nullptr);
    auto printed = [&](const std::string& text, int ms) {
        return WaitUntil([&] { return ReadFile(out).find(text) != std::string::npos; }, ms);
    };
    std::fputs("call TestBanner\n", typed);
    std::fflush(typed);
    EXPECT_TRUE(printed("chat banner string 1191: That name is not allowed.", 60000)) << ReadFile(out);
    // Nothing more is typed from here on.
    CommandRun said;
    for (int tries = 0; tries < 20; ++tries) {
        said = RunCommand(std::string(TESTCLIENT) + " login --port " + std::to_string(s.port) +
                          " --account whisperer --password secret --create 1,0,3,4,5,Whisperer --whisper Piper,psst 2>&1");
        if (said.out.find("result 5 ") == std::string::npos) break;
        SThreadSleep(1000);
    }
    EXPECT_NE(said.out.find("chat whisper to Piper: psst"), std::string::npos) << said.out;
    EXPECT_TRUE(printed("chat whisper from Whisperer: psst", 10000)) << ReadFile(out);
    EXPECT_TRUE(printed("echo answer ", 20000)) << ReadFile(out);
    s.server.Signal(SIGKILL);
    ASSERT_TRUE(s.server.WaitExit(10000));
    EXPECT_TRUE(printed("the server closed the connection", 10000)) << ReadFile(out);
    const int status = pclose(typed);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << ReadFile(out);
    // The banner's call was the only command.
    const std::string all = ReadFile(out);
    EXPECT_EQ(all.find("\n> ", all.find("> call TestBanner") + 1), std::string::npos) << all;
}

// The client-gate names the client does not know stay unsent unless asked for raw, and then the world kicks the
// role, which the session says plainly; a chat line over the limit and a shop row below 1 are refused before
// they go, and a league name over 16 characters and a map line below the room's level by the world.
TEST(PlaySession, AnUnknownCallIsRefusedUnlessRawWhichGetsTheRoleKickedAndTooLongLinesAndLeagueNamesAreRefused) {
    SampleServer s;
    ASSERT_EQ(s.Start("rawcalls"), "");
    // Society message 49 (string row 1191): the name is not one the rules take; nothing is founded.
    CommandRun league = Play(s, "caller", "Caller",
                             "call LgOpen\nwait 600\ncall LgCreate LongnameLongnameLongnameLongname \"We hunt\"\n"
                             "until string 1191 10000\nsay 4 hello\nuntil string 22 5000\nwait 1000\n",
                             "--strings '" + s.run + "/settings/stringres.txt'");
    EXPECT_EQ(league.status, 0) << league.out;
    EXPECT_NE(Find(league.out, " string 1191: That name is not allowed."), std::string::npos) << league.out;
    // A new role's map line: the refusal's row says what the room needs.
    EXPECT_NE(Find(league.out, " string 22: You are not allowed to do that now. To speak, the map room needs level 10,"), std::string::npos)
        << league.out;
    EXPECT_EQ(Find(league.out, "chat room 4 from Caller"), std::string::npos) << league.out;
    EXPECT_EQ(Find(league.out, "league message 19"), std::string::npos) << league.out;
    SThreadSleep(5000);
    const std::string longLine(256, 'x');
    CommandRun r = Play(s, "caller", "Caller", "say 2 " + longLine + "\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(Find(r.out, "failed: The message is too long."), std::string::npos) << r.out;
    // Refused before anything goes: a name the client does not know, a shop row below 1.
    const struct {
        const char* line;
        const char* why;
    } unsent[] = {
        {"call FriendAd Anna 1", "failed: no client-gate function FriendAd"},
        {"buy 0", "failed: shop rows start at 1"},
    };
    for (const auto& c : unsent) {
        r = Play(s, "caller", "Caller", std::string(c.line) + "\n");
        EXPECT_EQ(r.status, 1) << c.line << "\n" << r.out;
        EXPECT_NE(Find(r.out, c.why), std::string::npos) << r.out;
        EXPECT_EQ(Find(r.out, "kicked"), std::string::npos) << r.out;
    }
    r = Play(s, "caller", "Caller", "call FriendAd Anna 1\nwait 5000\n", "--raw-calls");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(Find(r.out, "kicked by the server: reason 0, a message the server does not take"), std::string::npos)
        << r.out;
    EXPECT_NE(Find(r.out, "the server sent the role away (reason 0"), std::string::npos) << r.out;
    EXPECT_EQ(Find(r.out, "message 0x09"), std::string::npos) << r.out;
    // login's chat line waits for its answer: for a whisper to a name no role holds the refusal instead of
    // an echo.
    CommandRun said;
    for (int tries = 0; tries < 20; ++tries) {
        said = RunCommand(std::string(TESTCLIENT) + " login --port " + std::to_string(s.port) +
                          " --account caller --password secret --select Caller --whisper Nosuchrole,hi 2>&1");
        if (said.out.find("result 5 ") == std::string::npos) break;
        SThreadSleep(1000);
    }
    EXPECT_EQ(said.status, 0) << said.out;
    EXPECT_NE(Find(said.out, " string 1395"), std::string::npos) << said.out;
    EXPECT_EQ(Find(said.out, "chat whisper to Nosuchrole"), std::string::npos) << said.out;
    EXPECT_EQ(Find(said.out, "no answer"), std::string::npos) << said.out;
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// The society session files play to their end with two roles at once; what was mailed and bought is where it
// should be after a restart.
TEST(PlaySession, TheSocietySessionsPlayToTheirEndAndTheMailAndTheAuctionDeliverAcrossARestart) {
    SampleServer s;
    // One player a channel of map 1: the second role goes to the channel the other world opens, so friends,
    // whispers, the team, the mail, the auction and the league all cross between the worlds. A gate that
    // fills the purse, for the prelude only, and one that tells a role the world it plays on.
    auto prepare = [](const std::string& run) {
        const std::string gate = run + "/scripts/c2srpc.lua";
        return SampleOnePlayerPerChannel(run) &&
               WriteFile(gate, ReadFile(gate) + "\nfunction C2SGate.TestEarn(player, n) player:GMEarn(n) end\n"
                                                "function C2SGate.TestWorld(player) player:SysMsg(\"on world \" .. SGetCurWorldId()) end\n");
    };
    ASSERT_EQ(s.Start("society", prepare), "");
    for (const char* role : {"Ansgar", "Brita"}) {
        const std::string account = std::string(role) + "acc";
        const CommandRun r = Play(s, account, role, "call TestEarn 1000\nuntil money 1000\n", "--raw-calls");
        ASSERT_EQ(r.status, 0) << r.out;
    }
    const std::string sessions = ORV_SOURCE_DIR "/tools/testclient/sessions/";
    // Each session file as it is, then the world the role played it on.
    auto run = [&](const std::string& role) {
        const std::string file = s.dir.file(role + "-society.play");
        if (!WriteFile(file, ReadFile(sessions + "society-" + (role == "Ansgar" ? "ansgar" : "brita") + ".play") +
                                 "call TestWorld\nuntil on world 10000\n"))
            return CommandRun{};
        return RunCommand(std::string(TESTCLIENT) + " play --port " + std::to_string(s.port) + " --account " + role +
                          "acc --password secret --role " + role + " --raw-calls --file '" + file + "' 2>&1");
    };
    // The center holds an account a few seconds after its logout.
    SThreadSleep(6000);
    CommandRun a, b;
    std::thread other([&] { b = run("Brita"); });
    a = run("Ansgar");
    other.join();
    ASSERT_EQ(a.status, 0) << a.out << "\n----\n" << b.out;
    ASSERT_EQ(b.status, 0) << b.out << "\n----\n" << a.out;
    // Where each stands: a channel of map 1 of its own, the one each world opened for it.
    auto channel = [](const std::string& out) {
        const size_t at = out.find("map 1 instance ");
        return at == std::string::npos ? std::string("none") : out.substr(at + 15, out.find_first_not_of("0123456789", at + 15) - at - 15);
    };
    auto world = [](const std::string& out) {
        const size_t at = out.find(": on world ");
        return at == std::string::npos ? std::string("none") : out.substr(at + 11, out.find('\n', at) - at - 11);
    };
    const std::string chA = channel(a.out), chB = channel(b.out), wA = world(a.out), wB = world(b.out);
    std::printf("Ansgar entered map 1 instance %s on world %s, Brita map 1 instance %s on world %s\n", chA.c_str(),
                wA.c_str(), chB.c_str(), wB.c_str());
    EXPECT_NE(chA, "none") << a.out;
    EXPECT_NE(chB, "none") << b.out;
    EXPECT_NE(chA, chB) << "both roles in one channel";
    EXPECT_TRUE((wA == "1" && wB == "2") || (wA == "2" && wB == "1")) << wA << " " << wB;
    EXPECT_NE(Find(b.out, "mail row 1: from Ansgar: Gift, money 10, 1 attachments"), std::string::npos) << b.out;
    EXPECT_NE(Find(b.out, "mail 1: For the road, 1 attachments"), std::string::npos) << "a quoted text" << b.out;
    EXPECT_NE(Find(b.out, "auction row 1: Ansgar sells 1,1 x"), std::string::npos) << b.out;
    // The gift's and the bought potions both came out of the mail box; Brita's potions as the session left them.
    const size_t gift = Find(b.out, "mail 1 attachment 0 taken");
    ASSERT_NE(gift, std::string::npos) << b.out;
    EXPECT_NE(Find(b.out, " attachment 0 taken", gift + 1), std::string::npos) << b.out;
    const size_t last = b.out.rfind(" 1,1,0,0 x");
    ASSERT_NE(last, std::string::npos) << b.out;
    const std::string potions = b.out.substr(last, b.out.find(' ', last + 10) - last);
    EXPECT_NE(Find(a.out, "league message 19, 3 bytes: own position 0"), std::string::npos) << a.out;
    EXPECT_NE(Find(b.out, "league message 19, 3 bytes: own position 4"), std::string::npos) << b.out;


    // Ansgar lists a third potion, mails a note and finds the league's smallest deposit in the refusal; Brita
    // reads the note and sends it back, bids below the start price and pages on.
    SThreadSleep(6000);
    const std::string strings = " --strings '" + s.run + "/settings/stringres.txt'";
    const CommandRun more = Play(s, "Ansgaracc", "Ansgar",
                                 "talk Elder Aldric\nanswer 1\nbuy 1 1\nwait 1000\ntalk Elder Aldric\nanswer 5\n"
                                 "until call OpenAuction\nauction sell 1,1 30\nwait 1000\ntalk Elder Aldric\nanswer 2\n"
                                 "until call OpenMail\nmail send Brita Note \"Read me\"\nwait 1000\n"
                                 "call LgStoreGold 999\nuntil string 2470 10000\n",
                                 strings);
    EXPECT_EQ(more.status, 0) << more.out;
    EXPECT_NE(Find(more.out, " string 2470: Deposit at least 1000 gold"), std::string::npos) << more.out;
    const CommandRun reply = Play(s, "Britaacc", "Brita",
                                  "talk Elder Aldric\nanswer 2\nuntil call OpenMail\nmail list\nmail read 1\n"
                                  "mail return 1\ntalk Elder Aldric\nanswer 5\nuntil call OpenAuction\n"
                                  "auction search\nauction bid 1 25\nauction search 1\n");
    EXPECT_EQ(reply.status, 0) << reply.out;
    EXPECT_NE(Find(reply.out, "mail row 1: from Ansgar: Note, money 0, 0 attachments"), std::string::npos) << reply.out;
    EXPECT_NE(Find(reply.out, ": Read me, 0 attachments", Find(reply.out, "> mail read 1")), std::string::npos)
        << reply.out;
    EXPECT_NE(Find(reply.out, "mail returned", Find(reply.out, "> mail return 1")), std::string::npos) << reply.out;
    EXPECT_NE(Find(reply.out, "auction row 1: Ansgar sells 1,1 x1, bid 30, buyout 30"), std::string::npos) << reply.out;
    EXPECT_NE(Find(reply.out, "auction listing page 1:", Find(reply.out, "> auction search 1")), std::string::npos)
        << reply.out;

    // After a restart Brita holds them and the mailed money less the price.
    ASSERT_TRUE(s.Stop()) << s.server.Stderr();
    ASSERT_EQ(s.Restart(), "");
    EXPECT_EQ(SqlText(s.db.config, "SELECT bag_money FROM role WHERE name = 'Brita'"), "990\n");
    const CommandRun back = Play(s, "Britaacc", "Brita", "where\n");
    EXPECT_EQ(back.status, 0) << back.out;
    EXPECT_NE(Find(back.out, potions + " in bag"), std::string::npos) << potions << "\n" << back.out;
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
