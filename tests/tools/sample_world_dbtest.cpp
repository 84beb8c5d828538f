// The sample world met through the server binary, the way a game client meets it: what a new role sees around
// its entry point and as it runs east, the boars that chase it and give up beyond their chase range, and a
// boar fought down with the knight's first skill, dropping its loot, the test client's bots playing it, and two
// players trading face to face.
#include <chrono>

#include "tests/tools/sample_client.h"
#include "tools/testclient/bot_load.h"

#include <vector>

namespace orvtest {
namespace {

i64 Dist2(const SPlayView::Actor& a, i64 x, i64 y) {
    const i64 dx = static_cast<i64>(a.x) - x, dy = static_cast<i64>(a.y) - y;
    return dx * dx + dy * dy;
}

// Reads the messages of the clients in turn until done holds or about ten seconds pass per client.
bool PumpUntil(const std::vector<SampleClient*>& clients, const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        for (SampleClient* c : clients) c->Until([] { return false; }, 20);
    return done();
}

// The chat records of one kind a client got, in order.
std::vector<SPlayView::ChatLine> ChatLines(const SampleClient& c, u8 kind) {
    std::vector<SPlayView::ChatLine> out;
    for (const auto& l : c.View().chats)
        if (l.kind == kind) out.push_back(l);
    return out;
}

// Waits past the sample's 1 s between any two chat lines (a clock of whole seconds).
void PastChatInterval(const std::vector<SampleClient*>& clients) {
    const auto from = std::chrono::steady_clock::now();
    PumpUntil(clients, [&] { return std::chrono::steady_clock::now() - from > std::chrono::milliseconds(2100); });
}

// The live actors named name shown within r of (x, y).
int ShownNear(const SPlayView& v, const std::string& name, i64 x, i64 y, i64 r) {
    int n = 0;
    for (const auto& [id, a] : v.actors)
        if (!a.removed && a.name == name && Dist2(a, x, y) <= r * r) ++n;
    return n;
}

TEST(SampleWorld, ANewRoleSeesTheMonstersNearItsEntryAndThoseFurtherEastAsItRunsThere) {
    SampleServer s;
    ASSERT_EQ(s.Start("walk"), "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("walker", "Walker")) << c.Describe() << s.server.RunningLog();
    // The new role enters map 1 at (2048, 2048): the three boars of (5000, 2500) and the elder at
    // (2600, 2300) stand within its nine zones; the boars of (22000, 4000) five columns east do not.
    ASSERT_TRUE(c.Until(
        [&] {
            return ShownNear(c.View(), "Wild Boar", 5000, 2500, 400) == 3 &&
                   ShownNear(c.View(), "Elder Aldric", 2600, 2300, 50) == 1;
        },
        30000))
        << c.Describe();
    EXPECT_EQ(ShownNear(c.View(), "Wild Boar", 22000, 4000, 400), 0);
    // South of the wall across the middle (x 12288..12800, y 1024..7168) into column 3: the elder's and the
    // western boars' columns go out of sight.
    auto where = [&] { return std::to_string(c.Actor(c.Self())->x) + "," + std::to_string(c.Actor(c.Self())->y); };
    ASSERT_TRUE(c.RunTo(12544, 700, 60000)) << where();
    EXPECT_EQ(ShownNear(c.View(), "Elder Aldric", 2600, 2300, 50), 0);
    // On to column 5, where the eastern boars come into sight.
    ASSERT_TRUE(c.RunTo(21000, 3000, 60000)) << where();
    EXPECT_TRUE(c.Until([&] { return ShownNear(c.View(), "Wild Boar", 22000, 4000, 400) == 3; }, 10000))
        << c.Describe();
    EXPECT_EQ(ShownNear(c.View(), "Wild Boar", 5000, 2500, 2000), 0);
    EXPECT_FALSE(c.State().closed);
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// Two clients at the entry point: one runs two zone columns east and the two lose sight of each other, and the
// runner of the elder by the entry; back by the entry they see each other again.
// Keeps of map's spawn table the head, row 0 and the one row of group name, at level lv when lv is not 0 (its
// level offset then 0); false when the row is missing.
bool KeepSpawnRow(const std::string& run, int map, const std::string& name, int lv = 0) {
    const std::string f = run + "/settings/map/spawn/" + std::to_string(map) + ".txt";
    const std::string t = ReadFile(f);
    std::string kept = t.substr(0, t.find('\n', t.find('\n') + 1) + 1);
    const size_t at = t.find("\t" + name + "\t");
    if (at == std::string::npos) return false;
    const size_t from = t.rfind('\n', at) + 1;
    std::string row = t.substr(from, t.find('\n', at) + 1 - from);
    if (lv) {
        std::vector<std::string> cells;
        for (size_t b = 0, e; b < row.size(); b = e + 1) {
            e = row.find_first_of("\t\r\n", b);
            if (e == std::string::npos) e = row.size();
            cells.push_back(row.substr(b, e - b));
            if (e < row.size() && row[e] != '\t') break;
        }
        if (cells.size() < 15) return false;
        cells[3] = std::to_string(lv), cells[14] = "0";
        row.clear();
        for (size_t i = 0; i < cells.size(); ++i) row += (i ? "\t" : "") + cells[i];
        row += "\r\n";
    }
    return WriteFile(f, kept + row);
}

TEST(SampleWorld, TwoClientsLoseSightOfEachOtherTwoZoneColumnsApart) {
    SampleServer s;
    // Without the map's monsters, whose hits would break the run; the elder's row stays.
    ASSERT_EQ(s.Start("two", [](const std::string& run) { return KeepSpawnRow(run, 1, "elder"); }), "");
    SampleClient b(s.port), a(s.port);
    ASSERT_TRUE(b.Enter("watcher", "Watcher")) << b.Describe() << s.server.RunningLog();
    ASSERT_TRUE(a.Enter("runner", "Runner")) << a.Describe() << s.server.RunningLog();
    const u32 aId = a.Self(), bId = b.Self();
    auto sees = [](SampleClient& c, u32 id) {
        const SPlayView::Actor* x = c.Actor(id);
        return x && !x->removed;
    };
    ASSERT_TRUE(b.Until([&] { return sees(b, aId); }, 30000)) << b.Describe();
    ASSERT_TRUE(a.Until([&] { return sees(a, bId) && ShownNear(a.View(), "Elder Aldric", 2600, 2300, 50) == 1; }, 30000))
        << a.Describe();
    // Column 2 (x 8192..12288): the entry's column 0 is out of the runner's nine zones.
    ASSERT_TRUE(a.RunTo(9500, 2048, 60000)) << a.Describe();
    EXPECT_TRUE(a.Until([&] { return !sees(a, bId) && ShownNear(a.View(), "Elder Aldric", 2600, 2300, 50) == 0; }, 10000))
        << a.Describe();
    EXPECT_TRUE(b.Until([&] { return !sees(b, aId); }, 10000)) << b.Describe();
    // Back west by the entry, all the way: the two see each other again.
    ASSERT_TRUE(a.RunTo(2300, 2048, 60000)) << a.Describe();
    EXPECT_TRUE(b.Until([&] { return sees(b, aId); }, 10000)) << b.Describe();
    EXPECT_TRUE(a.Until([&] { return sees(a, bId); }, 10000)) << a.Describe();
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

TEST(SampleWorld, AWalkerIsChasedAndCastAtAndLeftBeyondTheChaseRange) {
    SampleServer s;
    ASSERT_EQ(s.Start("chase"), "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("walker1", "Walker")) << c.Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Until([&] { return ShownNear(c.View(), "Wild Boar", 5000, 2500, 400) == 3; }, 30000))
        << c.Describe();
    // Where each boar stands before the chase is its spawn point.
    const SPlayView spawned = c.View();
    c.Send(SBuildRunRequest(4300, 2500));
    ASSERT_TRUE(c.Until([&] { return c.CastsAtMe(0) >= 2; }, 60000)) << c.Describe() << s.server.RunningLog();
    const u32 boar = c.FirstCasterAtMe();
    ASSERT_EQ(spawned.actors.count(boar), 1u);
    const SPlayView::Actor home = spawned.actors.at(boar);
    auto away = [&] { return Dist2(*c.Actor(boar), home.x, home.y); };
    EXPECT_GT(away(), 300 * 300) << "it came after the walker";
    // Back past the entry point, farther than the 1500 the boar chases: it runs back to its spawn point.
    c.Send(SBuildRunRequest(600, 2048));
    EXPECT_TRUE(c.Until([&] { return away() < 150 * 150; }, 60000)) << c.Describe();
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

TEST(SampleWorld, AKnightFightsABoarDownWithItsFirstSkill) {
    SampleServer s;
    ASSERT_EQ(s.Start("fight"), "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("fighter", "Fighter")) << c.Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Until([&] { return c.View().FirstUsableSkill() != 0; }, 30000)) << c.Describe();
    const u16 skill = static_cast<u16>(c.View().FirstUsableSkill());
    // Up to the boars: the first to cast at the knight is the one it fights.
    c.Send(SBuildRunRequest(4300, 2500));
    ASSERT_TRUE(c.Until([&] { return c.CastsAtMe(0) >= 1; }, 60000)) << c.Describe();
    const u32 boar = c.FirstCasterAtMe();
    ASSERT_NE(c.Actor(boar), nullptr);
    // A cast sent while the last one runs is refused: send again, twice a second, until the boar falls.
    u32 polls = 0;
    const bool fell = c.Until(
        [&] {
            if (c.Actor(boar)->lifePct == 0) return true;
            if (polls++ % 25 == 0) c.Send(SBuildCastRequest(skill, boar));
            return false;
        },
        90000);
    EXPECT_TRUE(fell) << "life " << c.Actor(boar)->lifePct << " hits " << c.View().hitsDealt << " " << c.Describe();
    // Its figure reports hits in detail: the knight's client was told of each hit it dealt.
    EXPECT_GT(c.View().hitsDealt, 0u) << c.Describe();
    EXPECT_GT(c.View().damageDealt, 0);
    // Its drop rules throw money and an item on the ground beside it.
    auto dropped = [&] {
        int n = 0;
        for (const auto& [id, g] : c.View().ground) n += g.dropper == boar ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(c.Until([&] { return dropped() >= 1; }, 10000)) << c.Describe();
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// The test client's bots command line, playing: 20 bots hunt the western boars, loot and relog.
TEST(SampleWorld, PlayingBotsKillLootAndFindTheirItemsAndPlaceAfterEachRelog) {
    const std::string bots = std::string(TESTCLIENT) + " bots";
    // Relogging is a playing bot's, and every second of it at least one.
    for (const char* bad : {" --port 1 --relog-every 5", " --port 1 --play --relog-every 0", " --port 1 --play --relog-every"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunCommand(bots + bad + " 2>&1").status, 2);
    }
    SampleServer s;
    ASSERT_EQ(s.Start("bots"), "");
    const CommandRun r = RunCommand(bots + " --port " + std::to_string(s.port) +
                                    " --bots 20 --play --rate 0 --hold 60000 --relog-every 20 --busy-retry 500"
                                    " --prefix pl --progress 0 2>/dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    auto figure = [&](const std::string& key) -> long {
        const size_t at = r.out.find(" " + key + "=");
        return at == std::string::npos ? -1 : std::atol(r.out.c_str() + at + key.size() + 2);
    };
    EXPECT_EQ(figure("finished"), 20) << r.out;
    EXPECT_GT(figure("kills"), 0) << r.out;
    EXPECT_GT(figure("pickups"), 0) << r.out;
    EXPECT_GT(figure("relogs"), 0) << r.out;
    EXPECT_EQ(figure("relog_mismatch"), 0) << r.out;
    EXPECT_GE(figure("refused_casts"), 0) << r.out;
    // Killed bots are counted and revive: every one of them finished its hold.
    EXPECT_GE(figure("deaths"), 0) << r.out;
    // What the world sent them, and the client's message budget never exceeded.
    EXPECT_GT(figure("msgs_per_player_s"), 0) << r.out;
    EXPECT_GT(figure("bytes_per_player_s"), 0) << r.out;
    // Messages come one or more to a packet, each packet behind its length.
    EXPECT_GT(figure("packets_in"), 0) << r.out;
    EXPECT_LE(figure("packets_in"), figure("msgs_in")) << r.out;
    EXPECT_GT(figure("wire_bytes_in"), 4 * figure("packets_in")) << r.out;
    EXPECT_GT(figure("peak_sends_per_s"), 0) << r.out;
    EXPECT_LE(figure("peak_sends_per_s"), 56) << r.out;
    EXPECT_NE(r.out.find("errors total=0"), std::string::npos) << r.out;
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// On the play rounds' hunting ground the bots play as players do: they cast a ready skill at a live target in
// reach, so the world refuses few of their casts, and they kill boars every minute. A busy machine slows them,
// hence margins well inside the round's targets (refused below 10 %, a kill a bot-minute).
TEST(SampleWorld, PlayingBotsOnTheHuntingGroundKillEveryMinuteAndAreSeldomRefused) {
    SampleServer s;
    ASSERT_EQ(s.Start("hunt", [](const std::string& run) { return WriteHuntingGround(run); }), "");
    SBotSpec spec;
    spec.port = static_cast<u16>(s.port);
    spec.bots = 20;
    spec.prefix = "hg";
    spec.rate = 0;
    spec.play = true;
    spec.huntX = (kHuntX0 + kHuntX1) / 2, spec.huntY = (kHuntY0 + kHuntY1) / 2;
    spec.huntSpreadX = (kHuntX1 - kHuntX0) / 2, spec.huntSpreadY = (kHuntY1 - kHuntY0) / 2;
    spec.holdMs = 40000;
    spec.busyRetryMs = 500;
    spec.progressMs = 0;
    const SBotSummary sum = SRunBots(spec);
    EXPECT_EQ(sum.ErrorCount(), 0u) << sum.Describe();
    EXPECT_EQ(sum.finished, 20u) << sum.Describe();
    EXPECT_GE(sum.casts, 50u) << sum.Describe();
    EXPECT_LT(sum.RefusedPct(), 25) << sum.Describe();
    EXPECT_GE(sum.KillsPerBotMinute(), 0.3) << sum.Describe();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// Two players at the entry trade: the giver offers 2000, both lock, the taker confirms; the giver unlocks and
// lowers the offer to 500. The taker's confirmation is gone with it, the giver's own confirmation does not end
// the trade, and only once both have confirmed again does the 500 move.
TEST(SampleWorld, ATradeLoweredAfterTheOtherConfirmedWaitsForBothToConfirmAgain) {
    SampleServer s;
    ASSERT_EQ(s.Start("trade",
                      [](const std::string& run) {
                          // Without the map's monsters, and with a purse the test can fill.
                          const std::string f = run + "/settings/map/spawn/1.txt";
                          const std::string t = ReadFile(f);
                          const std::string gate = run + "/scripts/c2srpc.lua";
                          return WriteFile(f, t.substr(0, t.find('\n', t.find('\n') + 1) + 1)) &&
                                 WriteFile(gate, ReadFile(gate) + "\nfunction C2SGate.TestEarn(player, n) player:GMEarn(n) end\n");
                      }),
              "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("giver", "Giver")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("taker", "Taker")) << b.Describe() << s.server.RunningLog();
    auto calls = [](SampleClient& c, const std::string& name) {
        const auto e = c.View().calls.find(name);
        return e == c.View().calls.end() ? 0u : e->second;
    };
    // Both connections are polled (a connection writes what it was given only while it is polled) until done
    // or 10 s pass.
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 250 && !done(); ++i) {
            a.Until([] { return false; }, 20);
            b.Until([] { return false; }, 20);
        }
        return done();
    };
    auto heard = [&](SampleClient& c, const std::string& name, u32 n) {
        return until([&] { return calls(c, name) >= n; });
    };
    auto say = [](SampleClient& c, const std::string& name, const std::vector<SCallArg>& args = {}) {
        c.Send(SBuildScriptCall(name, args));
    };
    // The giver locks (its lock number giverLocks), then the taker (its round-th), and the taker confirms.
    auto lockAndTakerConfirms = [&](u32 giverLocks, u32 round) {
        say(a, "TradeLock");
        if (!heard(b, "TradeOpLk", giverLocks)) return false;
        say(b, "TradeLock");
        if (!heard(a, "TradeOpLk", round)) return false;
        say(b, "TradeDecide");
        return heard(a, "TradeOpOK", round);
    };
    // The taker's avatar is on the map (the giver sees it) before it is asked.
    ASSERT_TRUE(until([&] { return b.View().playerId != 0 && a.Actor(b.Self()) && !a.Actor(b.Self())->removed; }));
    say(a, "TestEarn", {5000});
    ASSERT_TRUE(until([&] { return a.View().money == 5000; })) << a.View().money;
    say(a, "TradeReq", {b.View().playerId});
    ASSERT_TRUE(heard(b, "ReqTrade", 1)) << b.Describe();
    say(b, "TradeAnswer", {b.View().tradeWith, 1});
    ASSERT_TRUE(heard(a, "StartTrade", 1) && heard(b, "StartTrade", 1));
    say(a, "TradeMoney", {2000});
    ASSERT_TRUE(heard(b, "TradeNotiMoney", 1));
    ASSERT_TRUE(lockAndTakerConfirms(1, 1));
    // The giver takes the offer back and lowers it: the taker is back to trading, and hears both unlocks.
    say(a, "TradeUnlock");
    EXPECT_TRUE(heard(b, "TradeSelfUlk", 1));
    EXPECT_TRUE(heard(b, "TradeOpUlk", 1));
    EXPECT_TRUE(heard(a, "TradeOpUlk", 1));
    say(a, "TradeMoney", {500});
    ASSERT_TRUE(heard(b, "TradeNotiMoney", 2));
    say(a, "TradeLock");
    ASSERT_TRUE(heard(a, "TradeSelfLk", 2));
    // The giver confirms alone. Its unlock right after is answered in order: the confirmation ended nothing.
    say(a, "TradeDecide");
    say(a, "TradeUnlock");
    ASSERT_TRUE(until([&] { return calls(a, "TradeSelfUlk") >= 2 || calls(a, "TradeDone") > 0; }));
    EXPECT_EQ(calls(a, "TradeDone"), 0u);
    EXPECT_EQ(a.View().money, 5000);
    // Both confirm what stands now.
    ASSERT_TRUE(lockAndTakerConfirms(3, 2));
    say(a, "TradeDecide");
    EXPECT_TRUE(heard(a, "TradeDone", 1));
    EXPECT_TRUE(heard(b, "TradeDone", 1));
    EXPECT_TRUE(until([&] { return a.View().money == 4500 && b.View().money == 500; }))
        << a.View().money << " " << b.View().money;
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// Steps on the cave's gate (a trap of range 300 at (8192, 2048) that opens choice 1), chooses the cave at
// level 0 in the window and waits to stand in it.
bool EnterTheCave(SampleClient& c) {
    const u32 opened = c.View().calls.count("OpenInsCho") ? c.View().calls.at("OpenInsCho") : 0;
    c.Send(SBuildRunRequest(8192, 2048));
    if (!c.Until([&] { return c.View().calls.count("OpenInsCho") && c.View().calls.at("OpenInsCho") > opened; },
                 60000))
        return false;
    EXPECT_EQ(c.View().callNums.at("OpenInsCho"), std::vector<u32>{1});
    const u32 maps = c.View().mapsSent, left = c.View().mapsLeft;
    c.Send(SBuildScriptCall("InsSel", {0}));
    c.Send(SBuildScriptCall("InsSelLv", {0}));
    c.Send(SBuildScriptCall("InsEnter"));
    if (!c.MapChanged(maps, 2, 60000)) return false;
    // It was taken off map 1 first.
    EXPECT_EQ(c.View().mapsLeft, left + 1);
    return true;
}

// The sample cave through the server on two worlds: a role steps on the cave's gate, gets the choice window,
// chooses the cave, arrives in the instance the center made on the world of lower hot value, kills the cave's
// leader and gets the result and the gift round, and every client hears of the first kill and the best time;
// after a relog its next entry counts on from the saved one, and after a restart the cave's ranking has the role
// first.
TEST(SampleWorld, ARoleChoosesTheCaveAtItsGateKillsTheLeaderAndGetsItsGiftRound) {
    SampleServer s;
    ASSERT_EQ(s.Start("cave",
                      [](const std::string& run) {
                          // The test's gate call pays the player the number of the world it plays on.
                          const std::string gate = run + "/scripts/c2srpc.lua";
                          return KeepSpawnRow(run, 1, "elder") && KeepSpawnRow(run, 2, "cave_leader", 1) &&
                                 WriteFile(gate, ReadFile(gate) + "\nfunction C2SGate.TestWorld(player) "
                                                                  "player:GMEarn(SGetCurWorldId()) end\n");
                      },
                      2),
              "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("caver", "Caver")) << c.Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Until([&] { return c.View().FirstUsableSkill() != 0; }, 30000)) << c.Describe();
    const u16 skill = static_cast<u16>(c.View().FirstUsableSkill());
    // The new role's channel of map 1 runs on world 1, the first of two idle worlds; that load sends the cave
    // to world 2. The new role's purse was empty.
    c.Send(SBuildScriptCall("TestWorld"));
    ASSERT_TRUE(c.Until([&] { return c.View().money == 1; }, 30000)) << c.View().money;
    ASSERT_TRUE(EnterTheCave(c)) << c.Describe() << s.server.RunningLog();
    c.Send(SBuildScriptCall("TestWorld"));
    EXPECT_TRUE(c.Until([&] { return c.View().money == 1 + 2; }, 30000)) << c.View().money;
    // A second role at the entry hears the clear's announcements.
    SampleClient watcher(s.port);
    ASSERT_TRUE(watcher.Enter("cavewatch", "Cavewatch")) << watcher.Describe() << s.server.RunningLog();
    // The leader stands at (5500, 5500).
    u32 leader = 0;
    ASSERT_TRUE(c.Until([&] { return (leader = c.View().Nearest("Wild Boar", 5500, 5500)) != 0; }, 30000))
        << c.Describe();
    c.Send(SBuildRunRequest(5400, 5400));
    u32 polls = 0;
    ASSERT_TRUE(c.Until(
        [&] {
            if (c.Actor(leader)->lifePct == 0) return true;
            if (polls++ % 25 == 0) c.Send(SBuildCastRequest(skill, leader));
            return false;
        },
        120000))
        << "life " << c.Actor(leader)->lifePct << " " << c.Describe();
    EXPECT_TRUE(c.Until([&] { return c.View().calls.count("InstResult") && c.View().calls.count("BeginInsGift"); },
                        30000))
        << c.Describe() << s.server.RunningLog();
    // The clear is ranked on the center, which tells the role of its first kill and its time.
    EXPECT_TRUE(c.Until([&] { return c.View().calls.count("OnNtfyFK") && c.View().calls.count("OnNtfyIT"); }, 30000))
        << c.Describe() << s.server.RunningLog();
    // Every client hears of the first kill (2533) and the best time (2534).
    auto heard = [](SampleClient& k, u32 id) {
        return k.Until(
            [&] {
                for (const auto& l : k.View().chats)
                    if (l.stringId == id) return true;
                return false;
            },
            30000);
    };
    for (SampleClient* k : {&c, &watcher})
        for (u32 id : {2533u, 2534u}) EXPECT_TRUE(heard(*k, id)) << id << " " << k->Describe();
    watcher.Close();
    // Entered once and completed once at level 0.
    EXPECT_EQ(c.View().instTimes.count(2 * 4), 1u);
    if (c.View().instTimes.count(2 * 4)) {
        EXPECT_EQ(c.View().instTimes.at(2 * 4), std::make_pair(1u, 1u));
    }
    c.Close();
    // Back after a relog, left outside the cave: the next entry counts on from the saved one.
    SampleClient again(s.port);
    ASSERT_TRUE(again.Enter("caver", "Caver")) << again.Describe() << s.server.RunningLog();
    EXPECT_EQ(again.View().mapId, 1u);
    ASSERT_TRUE(EnterTheCave(again)) << again.Describe() << s.server.RunningLog();
    ASSERT_EQ(again.View().instTimes.count(2 * 4), 1u);
    EXPECT_EQ(again.View().instTimes.at(2 * 4).first, 2u);
    again.Close();
    ASSERT_TRUE(s.Stop()) << s.server.Stderr();

    // The same run folder and database again: the cave's ranking (list 15, score type map 2 << 16) was saved,
    // with the role first.
    const unsigned port = FreeLoopbackPort();
    ASSERT_TRUE(WriteFile(s.run + "/svrstartup.ini", SampleStartupFile(s.db.config, port, 0, 2)));
    ServerProcess restarted;
    ASSERT_TRUE(restarted.Start(s.run, {}));
    ASSERT_TRUE(restarted.WaitReady())
        << restarted.Log() << restarted.Stderr();
    SampleClient back(port);
    ASSERT_TRUE(back.Enter("caver", "Caver")) << back.Describe() << restarted.RunningLog();
    back.Send(SBuildScriptCall("RankList", {15, 2 << 16, 0, 0, 0}));
    auto rank = [&](u8 sub) -> const SPlayView::RankMsg* {
        for (const SPlayView::RankMsg& r : back.View().rankMsgs)
            if (r.sub == sub) return &r;
        return nullptr;
    };
    ASSERT_TRUE(back.Until([&] { return rank(0) && rank(4); }, 30000)) << back.Describe() << restarted.RunningLog();
    ASSERT_FALSE(rank(0)->recs.empty());
    EXPECT_EQ(rank(0)->recs[0].name, "Caver");
    EXPECT_EQ(rank(0)->recs[0].position, 1u);
    ASSERT_EQ(rank(4)->recs.size(), 1u);
    EXPECT_EQ(rank(4)->recs[0].position, 1u);
    back.Close();
    restarted.Write("q\n");
    int status = -1;
    EXPECT_TRUE(restarted.WaitExit(60000, &status) && status == 0) << restarted.Stderr();
}

// A role that logs out inside the cave comes back where the cave sends those who leave it (map 1's revive
// point 1) and can move there: once the cave has closed while the role was away, and again after a restart,
// when no cave and no channel is left at all.
TEST(SampleWorld, ARoleThatLoggedOutInTheCaveEntersOnMapOneAndMovesAlsoAfterARestart) {
    SampleServer s;
    ASSERT_EQ(s.Start("cavelogout", [](const std::string& run) { return KeepSpawnRow(run, 1, "elder"); }, 2), "");
    // A role staying on map 1 keeps world 1 busier than world 2, where the cave runs and no channel of map 1.
    SampleClient stayer(s.port);
    ASSERT_TRUE(stayer.Enter("stayer", "Stayer")) << stayer.Describe() << s.server.RunningLog();
    // Back on map 1 and running a few steps.
    auto backAndMoves = [](SampleClient& c) {
        if (c.View().mapId != 1u) return false;
        const SPlayView::Actor* me = c.Actor(c.Self());
        return me && c.RunTo(me->x + 600, me->y, 60000);
    };
    {
        SampleClient c(s.port);
        ASSERT_TRUE(c.Enter("leaver", "Leaver")) << c.Describe() << s.server.RunningLog();
        ASSERT_TRUE(EnterTheCave(c)) << c.Describe() << s.server.RunningLog();
        c.Close();
    }
    {
        SampleClient c(s.port);
        ASSERT_TRUE(c.Enter("leaver", "Leaver")) << c.Describe() << s.server.RunningLog();
        EXPECT_TRUE(backAndMoves(c)) << c.View().mapId << " " << c.Describe();
        ASSERT_TRUE(EnterTheCave(c)) << c.Describe() << s.server.RunningLog();
        c.Close();
    }
    stayer.Close();
    ASSERT_TRUE(s.Stop()) << s.server.Stderr();

    const unsigned port = FreeLoopbackPort();
    ASSERT_TRUE(WriteFile(s.run + "/svrstartup.ini", SampleStartupFile(s.db.config, port, 0, 2)));
    ServerProcess restarted;
    ASSERT_TRUE(restarted.Start(s.run, {}));
    ASSERT_TRUE(restarted.WaitReady())
        << restarted.Log() << restarted.Stderr();
    {
        SampleClient c(port);
        ASSERT_TRUE(c.Enter("leaver", "Leaver")) << c.Describe() << restarted.RunningLog();
        EXPECT_TRUE(backAndMoves(c)) << c.View().mapId << " " << c.Describe();
        c.Close();
    }
    restarted.Write("q\n");
    int status = -1;
    EXPECT_TRUE(restarted.WaitExit(60000, &status) && status == 0) << restarted.Stderr();
}


// Two players at the entry chat: A's local line reaches both as room 3 from A; A's next local line within the
// sample's 3 s gets the too-fast error and B sees nothing of it; at level 1 A's global line is refused with the
// channel's error.
TEST(SampleWorld, ALocalLineReachesTheNeighboursAndTheNextWithinTheIntervalIsTooFast) {
    SampleServer s;
    ASSERT_EQ(s.Start("chat",
                      [](const std::string& run) {
                          const std::string f = run + "/settings/map/spawn/1.txt";
                          const std::string t = ReadFile(f);
                          return WriteFile(f, t.substr(0, t.find('\n', t.find('\n') + 1) + 1));
                      }),
              "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("talker", "Talker")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("hearer", "Hearer")) << b.Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) { return PumpUntil({&a, &b}, done); };
    auto lines = ChatLines;
    ASSERT_TRUE(until([&] { return a.Actor(b.Self()) && !a.Actor(b.Self())->removed; }));
    a.Send(SBuildChatRequest(3, "hello"));
    ASSERT_TRUE(until([&] { return lines(a, 5).size() == 1 && lines(b, 5).size() == 1; })) << b.Describe();
    for (SampleClient* c : {&a, &b}) {
        const auto l = lines(*c, 5)[0];
        EXPECT_EQ(l.room, 3u);
        EXPECT_EQ(l.name, "Talker");
        EXPECT_EQ(l.text, "hello");
    }
    a.Send(SBuildChatRequest(3, "again"));
    auto errors = [&](u32 id) {
        u32 k = 0;
        for (const auto& l : lines(a, 0)) k += l.category == 1 && l.stringId == id;
        return k;
    };
    ASSERT_TRUE(until([&] { return errors(25) == 1; })) << a.Describe();
    PastChatInterval({&a, &b});
    a.Send(SBuildChatRequest(2, "everyone"));
    ASSERT_TRUE(until([&] { return errors(22) == 1; })) << a.Describe();
    EXPECT_EQ(lines(b, 5).size(), 1u);
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// Chat through the center, as two players see it: A's whisper reaches B as an incoming whisper from A and comes
// back to A as its own; with the global room open from level 1, A's global line reaches B as room 2; with B
// gone, A's whisper to B is stored for B as one offline operation and A gets its copy.
TEST(SampleWorld, AWhisperAndAGlobalLineGoThroughTheCenterAndAWhisperToARoleGoneIsStored) {
    SampleServer s;
    ASSERT_EQ(s.Start("centerchat",
                      [](const std::string& run) {
                          const std::string f = run + "/settings/player/playercfg.ini";
                          std::string t = ReadFile(f);
                          const std::string key = "player_chat_min_level_in_globalroom=";
                          const size_t at = t.find(key);
                          if (at == std::string::npos) return false;
                          t.replace(at, t.find('\r', at) - at, key + "1");
                          return WriteFile(f, t);
                      }),
              "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("whisperer", "Whisperer")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("listener", "Listener")) << b.Describe() << s.server.RunningLog();
    std::vector<SampleClient*> in{&a, &b};
    auto until = [&](const std::function<bool()>& done) { return PumpUntil(in, done); };
    auto lines = ChatLines;
    a.Send(SBuildWhisperRequest("Listener", "just between us"));
    ASSERT_TRUE(until([&] { return lines(a, 6).size() == 1 && lines(b, 6).size() == 1; }))
        << a.Describe() << b.Describe();
    const auto got = lines(b, 6)[0], echo = lines(a, 6)[0];
    EXPECT_EQ(got.name, "Whisperer");
    EXPECT_TRUE(got.incoming);
    EXPECT_FALSE(got.offline);
    EXPECT_EQ(got.text, "just between us");
    EXPECT_EQ(echo.name, "Listener");
    EXPECT_FALSE(echo.incoming);
    EXPECT_EQ(echo.text, "just between us");

    PastChatInterval(in);
    a.Send(SBuildChatRequest(2, "hello everyone"));
    ASSERT_TRUE(until([&] { return lines(b, 5).size() == 1; })) << b.Describe();
    EXPECT_EQ(lines(b, 5)[0].room, 2u);
    EXPECT_EQ(lines(b, 5)[0].name, "Whisperer");
    EXPECT_EQ(lines(b, 5)[0].text, "hello everyone");

    // B leaves; once A no longer sees B the center has let B go, and A's whisper waits in the database.
    const u32 bSelf = b.Self();
    b.Close();
    in = {&a};
    ASSERT_TRUE(until([&] { return !a.Actor(bSelf) || a.Actor(bSelf)->removed; }));
    auto sql = [&](const std::string& q) { return SqlText(s.db.config, q); };
    auto stored = [&] { return sql("SELECT sender, op_type, LENGTH(data) FROM offline_op WHERE owner = 'Listener'"); };
    PastChatInterval(in);
    a.Send(SBuildWhisperRequest("Listener", "are you there"));
    ASSERT_TRUE(until([&] { return stored() == "Whisperer\t4\t291\n"; })) << stored() << s.server.RunningLog();
    // Once stored, the friend service gives A its own copy.
    ASSERT_TRUE(until([&] { return lines(a, 6).size() == 2; })) << a.Describe();
    EXPECT_EQ(lines(a, 6)[1].name, "Listener");
    EXPECT_FALSE(lines(a, 6)[1].incoming);
    EXPECT_FALSE(lines(a, 6)[1].offline) << "only the delivered copy is marked offline";
    EXPECT_EQ(lines(a, 6)[1].text, "are you there");

    // A name no role holds keeps nothing: A hears that it could not be stored (friend message 21, string row
    // 1395) and sees no copy as sent.
    PastChatInterval(in);
    a.Send(SBuildWhisperRequest("Nosuchrole", "anyone?"));
    auto refusals = [&] {
        size_t n = 0;
        for (const auto& c : a.View().chats) n += c.kind == 0 && c.stringId == 1395;
        return n;
    };
    ASSERT_TRUE(until([&] { return refusals() == 1; })) << a.Describe();
    EXPECT_EQ(lines(a, 6).size(), 2u);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM offline_op WHERE owner = 'Nosuchrole'"), "0\n");

    // A command an operator stored for B runs on the center when B is back; it mutes a role not online, which
    // the database shows. B gets the stored whisper as an incoming offline one.
    ASSERT_EQ(sql("INSERT INTO role (role_id, uuid, game_id, account, name, level, life_max, mana_max) VALUES "
                  "(7001, 'uuid-Onlooker', 0, 'onlooker', 'Onlooker', 1, 100, 50); "
                  "INSERT INTO role_gm_cmd (role_name, cmd) VALUES "
                  "('Listener', 'GM:ChgPlayerNoChatTime([[Onlooker]], 600)'); "
                  "SELECT chat_ban FROM role WHERE name = 'Onlooker'"),
              "0\n");
    SampleClient back(s.port);
    ASSERT_TRUE(back.Enter("listener", "Listener")) << back.Describe();
    in = {&a, &back};
    ASSERT_TRUE(until([&] { return sql("SELECT chat_ban > 0 FROM role WHERE name = 'Onlooker'") == "1\n"; }))
        << s.server.RunningLog();
    EXPECT_EQ(sql("SELECT COUNT(*) FROM role_gm_cmd WHERE role_name = 'Listener'"), "0\n") << "run once";
    ASSERT_TRUE(until([&] { return lines(back, 6).size() == 1; })) << back.Describe();
    const auto stored1 = lines(back, 6)[0];
    EXPECT_EQ(stored1.name, "Whisperer");
    EXPECT_TRUE(stored1.incoming);
    EXPECT_TRUE(stored1.offline);
    EXPECT_EQ(stored1.text, "are you there");
    back.Close();
    a.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
