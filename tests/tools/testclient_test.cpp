// Runs the built test client's command line against an echo server of the tests: its exit status and its report.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/net/echo_owner.h"
#include "tests/net/server_fixture.h"
#include "tests/support/test_support.h"
#include "tools/testclient/play_view.h"

namespace {

using ToolRun = orvtest::CommandRun;

// Its stdout and stderr together.
ToolRun Client(const std::string& args) { return orvtest::RunCommand(std::string(TESTCLIENT) + " " + args + " 2>&1"); }

TEST(TestClientTool, EchoRunAgainstAServer) {
    u16 port = 0;
    nettest::ServerPtr server = nettest::StartServer(port, 8, 2);
    SEchoOwner echo(server.get());
    const std::string at = "--port " + std::to_string(port);

    ToolRun ok = Client(at + " --conns 3 --packets 50 --size 100 --timeout 20000");
    EXPECT_EQ(0, ok.status) << ok.out;
    EXPECT_NE(std::string::npos, ok.out.find("connected 3 of 3 to 127.0.0.1:" + std::to_string(port))) << ok.out;
    EXPECT_NE(std::string::npos, ok.out.find("packets=150 bytes=15000 mismatches=0 lost=0")) << ok.out;
    EXPECT_NE(std::string::npos, ok.out.find("complete=1")) << ok.out;

    echo.Stop();
    server.reset();
    // Nobody listens there any more.
    ToolRun none = Client(at + " --timeout 2000");
    EXPECT_EQ(1, none.status) << none.out;
    EXPECT_NE(std::string::npos, none.out.find("connected 0 of 1")) << none.out;

    for (const char* bad : {"", "--port 0", "--port 70000", "--port 1 --size", "--port 1 --size ten", "--colour red"}) {
        SCOPED_TRACE(bad);
        ToolRun r = Client(bad);
        EXPECT_EQ(2, r.status) << r.out;
        EXPECT_EQ(0u, r.out.find("usage: orv_testclient --port N")) << r.out;
    }
}

// A creation the server leaves unanswered (class above 4, sex above 1) is refused with its reason, before any
// connection; the play command wants an account and a role.
TEST(TestClientTool, RefusesRequestsTheServerWouldNotAnswer) {
    for (const char* bad : {"login --port 1 --account a --create 9,0,1,2,3,Name", "login --port 1 --account a --create 1,2,1,2,3,Name",
                            "play --port 1 --account a --role Name --class 9"}) {
        SCOPED_TRACE(bad);
        ToolRun r = Client(bad);
        EXPECT_EQ(2, r.status) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("answers no other")) << r.out;
    }
    for (const char* bad : {"play --port 1 --account a", "play --port 1 --role R", "play --account a --role R"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(2, Client(bad).status);
    }
    // A chat text the server would drop unanswered is refused with the game's own words: 255 bytes are too
    // many for the center's rooms and whispers, 256 for a world's rooms.
    const std::string longText(256, 'x'), centerLong(255, 'x');
    for (const std::string& bad : {"login --port 1 --account a --say 3," + longText,
                                   "login --port 1 --account a --say 2," + centerLong,
                                   "login --port 1 --account a --say 8," + centerLong,
                                   "login --port 1 --account a --whisper Anna," + centerLong}) {
        ToolRun r = Client(bad);
        EXPECT_EQ(2, r.status) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("The message is too long.")) << r.out;
    }
}

// The actor lines the client prints while it holds in the world.
TEST(TestClientActors, DecodesPositionsRemovalsAndRuns) {
    unsigned char pos[36] = {0x1A, 7, 0, 0, 0};
    // x 300, y 400 packed: 17 bits each.
    pos[5] = 300 & 0xFF, pos[6] = 300 >> 8, pos[7] = static_cast<unsigned char>((400 & 0x7F) << 1), pos[8] = 400 >> 7;
    pos[11] = 5, pos[14] = 9;
    EXPECT_EQ(SDescribeActorMsg(pos, sizeof pos), "actor + 7 at 300 400 z 5 level 9");
    unsigned char gone[6] = {0x1F, 7, 0, 0, 0, 1};
    EXPECT_EQ(SDescribeActorMsg(gone, sizeof gone), "actor - 7 left the map");
    unsigned char run[13] = {0x2C, 7, 0, 0, 0, 0, 0, 10, 0, 40, 0, 0, 0};
    EXPECT_EQ(SDescribeActorMsg(run, sizeof run), "actor 7 runs to 10 20");
    unsigned char at[17] = {0x45, 7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(SDescribeActorMsg(at, sizeof at), "actor 7 at 1 2 z 3");
    EXPECT_EQ(SDescribeActorMsg(at, 16), "");
    unsigned char other[5] = {0x22, 7, 0, 0, 0};
    EXPECT_EQ(SDescribeActorMsg(other, sizeof other), "");
    // The leave-map message is the one byte 13; a longer one is not it.
    SPlayView v;
    std::string line;
    const unsigned char left[2] = {13, 0};
    v.Take(left, 1, &line);
    EXPECT_EQ(line, "left the map");
    v.Take(left, 2, &line);
    EXPECT_EQ(v.mapsLeft, 1u);
}

// The view's actor table: ids that share their low bits, entries found again after the table grew, and
// references handed out before the growth still naming the same actors.
TEST(TestClientActors, TheActorTableFindsEveryIdAndKeepsItsReferences) {
    SPlayView::ActorTable t;
    EXPECT_EQ(t.find(5), t.end());
    EXPECT_EQ(0u, t.count(5));
    EXPECT_THROW(t.at(5), std::out_of_range);
    std::vector<SPlayView::Actor*> refs;
    std::vector<u32> ids;
    for (u32 i = 1; i <= 3000; ++i) ids.push_back(i % 3 == 0 ? i << 16 : i);  // a third share their low 16 bits
    for (u32 id : ids) {
        SPlayView::Actor& a = t[id];
        a.x = id;
        refs.push_back(&a);
    }
    ASSERT_EQ(ids.size(), t.size());
    for (size_t k = 0; k < ids.size(); ++k) {
        ASSERT_EQ(refs[k], &t[ids[k]]) << ids[k];
        EXPECT_EQ(ids[k], t.at(ids[k]).x);
        ASSERT_NE(t.find(ids[k]), t.end());
        EXPECT_EQ(ids[k], t.find(ids[k])->first);
    }
    EXPECT_EQ(ids.size(), t.size());  // looking up never added
    size_t k = 0;
    for (const auto& [id, a] : t) EXPECT_EQ(ids[k++], id);  // in the order first seen
    EXPECT_EQ(0u, t.count(7u << 16 | 1));
}

TEST(TestClientPlay, RequestBytes) {
    std::vector<u8> cast(33, 0);
    cast[0] = 16, cast[1] = 1, cast[2] = 1;
    for (int i = 4; i < 8; ++i) cast[static_cast<size_t>(i)] = 0xFF, cast[static_cast<size_t>(i + 24)] = 0xFF;
    cast[8] = 4, cast[9] = 3, cast[10] = 2, cast[11] = 1;
    EXPECT_EQ(SBuildCastRequest(1, 0x01020304), cast);
    EXPECT_EQ(SBuildJumpRequest(0x0102, 3, 4, 5, 1),
              (std::vector<u8>{6, 2, 1, 2, 1, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 1, 0}));
    EXPECT_EQ(SBuildMoveItemRequest(1, 3, 0, 0, -1, 0), (std::vector<u8>{13, 1, 3, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}));
    // The name in bytes 1..32 (31 characters at most), then each value as the server's unpacker reads it.
    std::vector<u8> call = SBuildScriptCall("DialogAnswer", {"4", -2});
    ASSERT_EQ(call.size(), 33u + 5 + 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&call[1])), "DialogAnswer");
    EXPECT_EQ(std::vector<u8>(call.begin() + 33, call.end()), (std::vector<u8>{'s', 1, 0, '4', 0, 'i', 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(SBuildScriptCall(std::string(40, 'a'))[32], 0);
}

TEST(TestClientPlay, ViewFollowsItemsGroundHitsAndSkills) {
    SPlayView v;
    // Two items in the bag; a move onto the other's place swaps them; a removal drops one.
    auto item = [](u32 id, u8 genre, u8 type, u16 x) {
        std::vector<u8> m(131, 0);
        m[0] = 'h';
        std::memcpy(&m[2], &id, 4);
        m[6] = genre, m[13] = type;
        std::memcpy(&m[14], &x, 2);
        return m;
    };
    for (const auto& m : {item(7, 0, 1, 0), item(8, 1, 1, 1)}) v.Take(m.data(), m.size());
    const u8 swap[9] = {'l', 1, 0, 0, 0, 1, 1, 0, 0};
    v.Take(swap, sizeof swap);
    EXPECT_EQ(v.items[7].x, 1);
    EXPECT_EQ(v.items[8].x, 0);
    const u8 gone[6] = {'j', 8, 0, 0, 0, 3};
    v.Take(gone, sizeof gone);
    EXPECT_EQ(v.items.count(8), 0u);
    v.Take(item(9, 0, 1, 2).data(), 130);  // short: not an item
    EXPECT_EQ(v.items.count(9), 0u);

    // A ground object shown and taken away.
    u8 obj[30] = {'z', 5, 0, 0, 0, 2, 0, 9, 0, 0, 0};
    obj[24] = 1 << 4;
    v.Take(obj, sizeof obj);
    ASSERT_EQ(v.ground.count(5), 1u);
    EXPECT_EQ(v.ground[5].dropper, 9u);
    EXPECT_EQ(v.ground[5].kind, 1);
    const u8 taken[10] = {'{', 5, 0, 0, 0, 4};
    v.Take(taken, sizeof taken);
    EXPECT_TRUE(v.ground.empty());

    // A hit summary with a dodge and a hit of 30 life; an entry cut short is not read.
    const u8 hits[] = {'H', 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2,
                       3, 0, 0, 0, 16, 0,                              // victim 3 dodged
                       4, 0, 0, 0, 4, 0, 0xE2, 0xFF, 0xFF, 0xFF};      // victim 4 lost 30
    v.Take(hits, sizeof hits);
    EXPECT_EQ(v.hitsDealt, 1u);
    EXPECT_EQ(v.damageDealt, 30);
    v.Take(hits, sizeof hits - 1);
    EXPECT_EQ(v.damageDealt, 30);

    // The server's AddSkill calls give the skill list; the first usable one (status 2) is the lowest id.
    auto addSkill = [](u32 id, u32 status) {
        std::vector<u8> m = {2, 8, 'A', 'd', 'd', 'S', 'k', 'i', 'l', 'l', 0, 'u', 0, 0, 0, 0, 'u', 0, 0, 0, 0};
        std::memcpy(&m[12], &id, 4);
        std::memcpy(&m[17], &status, 4);
        return m;
    };
    for (const auto& m : {addSkill(12, 0), addSkill(6, 2), addSkill(2, 2)}) v.Take(m.data(), m.size());
    EXPECT_EQ(v.FirstUsableSkill(), 2u);
    std::vector<u8> cut = addSkill(1, 2);
    v.Take(cut.data(), cut.size() - 1);
    EXPECT_EQ(v.FirstUsableSkill(), 2u);

    // A loaded list ('V': points, then id, level, state, enhancement, cool-down per skill) names the skills a
    // relogged role holds; a list whose length is not whole skills is not read.
    SPlayView relogged;
    std::vector<u8> list = {'V', 0, 0, 0, 0, 2, 0, 1, 2, 0, 0, 0, 0, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0};
    relogged.Take(list.data(), list.size() - 1);
    EXPECT_TRUE(relogged.skills.empty());
    std::string line;
    relogged.Take(list.data(), list.size(), &line);
    EXPECT_EQ(relogged.FirstUsableSkill(), 2u);
    EXPECT_EQ(relogged.skills.at(12), 0u);
    EXPECT_EQ(line, "skills 2/lv1/usable 12/lv1/inactive");
}

// A string table file in dir of these rows, after the header and the marks row; its path.
std::string StringTable(const orvtest::TempDir& dir, const std::string& rows) {
    const std::string file = dir.file("stringres.txt");
    EXPECT_TRUE(orvtest::WriteFile(file, "STRING\tAudioId\r\n0\t0\r\n" + rows));
    return file;
}

// A system message prints with its text once the run folder's string table is loaded (its rows from id 1 after
// the header and the marks row, CR LF ends cut); the world's kick prints its reason.
TEST(TestClientPlay, SystemMessagesPrintTheirTextAndAKickItsReason) {
    orvtest::TempDir dir;
    const std::string file = StringTable(dir, "Warrior\t0\r\nThe player is not online.\t0\r\n");
    SPlayView v;
    ASSERT_TRUE(SLoadStrings(file, v.strings));
    EXPECT_FALSE(SLoadStrings(dir.file("missing.txt"), v.strings));
    ASSERT_TRUE(SLoadStrings(file, v.strings));
    std::vector<u8> sys(16, 0);
    sys[0] = 0x7C, sys[2] = 2, sys[4] = 2;
    std::string line;
    v.Take(sys.data(), sys.size(), &line);
    EXPECT_EQ(line, "chat system message category 2 string 2: The player is not online.");
    sys[4] = 3;  // no such row: the number alone
    v.Take(sys.data(), sys.size(), &line);
    EXPECT_EQ(line, "chat system message category 2 string 3");
    // The sample's own table: society message 49 and friend message 21 by their string ids.
    ASSERT_TRUE(SLoadStrings(ORV_SOURCE_DIR "/sample/settings/stringres.txt", v.strings));
    ASSERT_GE(v.strings.size(), 1395u);
    EXPECT_EQ(v.strings[1191 - 1], "That name is not allowed.");
    EXPECT_EQ(v.strings[1395 - 1], "The message could not be stored for the offline player.");
    const u8 kick[2] = {9, 0};
    v.Take(kick, sizeof kick, &line);
    EXPECT_EQ(line, "kicked by the server: reason 0, a message the server does not take");
    EXPECT_EQ(v.kickReason, 0);
}

// Team, league, map and base-information messages print what they mean, the team's members by the names their
// records gave; the base information tells the purse, bound money and experience at entry.
TEST(TestClientPlay, TeamLeagueAndMapMessagesPrintByName) {
    orvtest::TempDir dir;
    SPlayView v;
    ASSERT_TRUE(SLoadStrings(StringTable(dir, "The hunt is on.\t0\r\n"), v.strings));
    auto bytes = [](std::initializer_list<int> head, size_t size) {
        std::vector<u8> m(size, 0);
        size_t i = 0;
        for (int b : head) m[i++] = static_cast<u8>(b);
        return m;
    };
    auto put = [](std::vector<u8>& m, size_t at, const std::string& text) { std::memcpy(&m[at], text.data(), text.size()); };
    // Joined a team of one other member, Anna the captain (id 7) in group 1.
    std::vector<u8> joined = bytes({0x7E, 1, 9, 0, 0, 0, 0x01}, 36);
    joined[10] = 7, joined[15] = 2, joined[17] = 1;
    put(joined, 19, "Anna");
    std::vector<u8> member = bytes({0x7E, 0, 8}, 28);
    member[7] = 1, member[9] = 1;
    put(member, 11, "Bert");
    std::vector<u8> state = bytes({0x7E, 2, 7, 0, 0, 0, 12, 80, 50, 1}, 37);
    state[27] = 2;
    std::vector<u8> group = bytes({0x7E, 5, 8, 0, 0, 0, 3}, 7);
    std::vector<u8> summary = bytes({0x7E, 8}, 71 + 19);
    put(summary, 6, "Boar hunters");
    summary[70] = 5;
    put(summary, 71, "Anna");
    summary[71 + 17] = 12;
    std::vector<u8> league = bytes({0x7C, 10, 1, 0, 0, 0, 0xD0, 0x07, 4}, 9 + 7);
    put(league, 9, "x");
    std::vector<u8> map = bytes({11, 1, 0, 2, 0, 0, 0}, 278);
    std::vector<u8> base = bytes({5, 7}, 62);
    base[33] = 100, base[41] = 5;
    const struct {
        std::vector<u8> msg;
        const char* line;
    } rows[] = {
        {joined, "team message 1, 36 bytes, id 9: joined team 9 with 1 members: Anna (captain, group 1)"},
        {member, "team message 0, 28 bytes, id 8: member joined: Bert (member, group 1)"},
        {state, "team message 2, 37 bytes, id 7: member Anna level 12 life 80% mana 50% on map 1, dead"},
        {group, "team message 5, 7 bytes, id 8: member Bert moved to group 3"},
        {summary, "team message 8, 90 bytes, id 0: summary: \"Boar hunters\", at most 5 members: Anna level 12"},
        {league, "chat league message string 1: The hunt is on. (x)"},
        {map, "map 1 instance 2"},
        {base, "base information: money 100 store 0 bound 5 exp 7 premium 0"},
    };
    for (const auto& r : rows) {
        std::string line;
        v.Take(r.msg.data(), r.msg.size(), &line);
        EXPECT_EQ(line, r.line);
    }
    EXPECT_EQ(v.mapInstance, 2u);
    EXPECT_EQ(v.money, 100);
    EXPECT_EQ(v.bindMoney, 5);
    EXPECT_EQ(v.exp, 7);
    EXPECT_EQ(v.teamRecs.size(), 5u);
}

// The client-gate calls by name: the table's kinds for a known function, a word's own kind for another.
TEST(TestClientPlay, NamedCallsPackTheirValuesByTheTable) {
    std::string error;
    EXPECT_EQ(SBuildNamedCall("DialogAnswer", {"4"}, error), SBuildScriptCall("DialogAnswer", {"4"}));
    EXPECT_EQ(SBuildNamedCall("TaskAccept", {"1", "1"}, error), SBuildScriptCall("TaskAccept", {1, 1}));
    // A name the table lacks goes only when asked for raw: the world kicks a role that sends it.
    EXPECT_EQ(SBuildNamedCall("Custom", {"7", "boar"}, error, true), SBuildScriptCall("Custom", {7, "boar"}));
    EXPECT_EQ(SBuildNamedCall("LgCreate", {"Wolves", "We hunt boars"}, error),
              SBuildScriptCall("LgCreate", {"Wolves", "We hunt boars"}));
    struct Bad {
        std::string name;
        std::vector<std::string> words;
    };
    const std::vector<Bad> bad = {{"Pickup", {"one"}}, {"Revive", {"1", "2"}}, {"", {}}, {std::string(32, 'a'), {}},
                                  {"FriendAd", {"Anna", "1"}}, {"Custom", {"7"}}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(SBuildNamedCall(b.name, b.words, error).empty());
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

