// The client gate and the login, black-box: the server binary on the test database and the test client.
#include "tests/center/login/gate_fixture.h"

#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace orvtest {
namespace {

// Runs the server binary and talks to its gate over loopback connections, checking the reply
// bytes, the closing of sessions and the running log. A test fills GateSettings before it builds
// the GateServer, which copies them, and starts the server before connecting, since Start picks
// the port and fills the database settings used for seeding. Logins are then started by connection
// number and the driver is run until they finish, or for a fixed time where no answer is expected.
// Close times from the driver are compared with the steady clock read here. The last test runs the
// command line client as a separate process instead.
u64 NowMs() {
    return static_cast<u64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}


// A started server, or the test stops.
#define START_GATE(server)                        \
    std::string why_;                             \
    ASSERT_TRUE((server).Start(&why_)) << why_;

struct Clients {
    STestClient client;
    // Built from client, so it has to stay declared after it: members are constructed in order of
    // declaration, and the other way round the driver would be handed a client that does not exist
    // yet.
    SLoginDriver driver{client};
    // Opens n more connections to the server; their numbers continue from the last.
    bool Connect(const GateServer& s, u32 n = 1) {
        // Fewer than n opened connections count as failure, because the tests address connections
        // by fixed numbers afterwards.
        return client.Connect("127.0.0.1", static_cast<u16>(s.port), n, 10000) == n;
    }
};

// Builds the ten expected bytes of a role page without roles. The gate id goes out low byte first:
// 7 becomes 7, 0, 0, 0 and 0x01020304 would become 4, 3, 2, 1.
std::vector<u8> EmptyPage(u8 total, u8 page, u32 gateId) {
    return Bytes({3, 0, 1, total, page, 0, static_cast<int>(gateId & 0xFF), static_cast<int>((gateId >> 8) & 0xFF),
                  static_cast<int>((gateId >> 16) & 0xFF), static_cast<int>(gateId >> 24)});
}

TEST(LoginGate, PlainLoginReachesAnExactEmptyRolePageAndServesPagesUpToTotalOverFive) {
    GateServer server;
    START_GATE(server);
    Clients c;
    ASSERT_TRUE(c.Connect(server)) << c.client.LastError();
    c.driver.Start(0, Plain(UniqueName("empty")));
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    const SLoginState& st = c.driver.State(0);
    ASSERT_TRUE(st.haveList) << "result " << st.result << " closed " << st.closed;
    ASSERT_GE(st.messages.size(), 3u);
    // The order matters as well as the bytes: the login result comes first with its code in the
    // third byte (1 here, other codes in the tests below), then the queue message, and the role
    // page after them.
    EXPECT_EQ(st.messages[0].bytes, Bytes({3, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(st.messages[1].bytes, Bytes({3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(st.list.bytes, EmptyPage(0, 0, 7));
    EXPECT_FALSE(st.list.fromBatch);

    // Page 0 = total / 5 is served again; page 1 is dropped without an answer.
    c.driver.RequestPage(0, 1);
    // A fixed run, since waiting for completion would wait for an answer that does not come. The
    // login had already set haveList, so finding it false also relies on the request having
    // cleared it.
    c.driver.RunFor(1500);
    EXPECT_FALSE(c.driver.State(0).haveList);
    c.driver.RequestPage(0, 0);
    ASSERT_TRUE(c.driver.RunUntilDone(10000));
    EXPECT_EQ(c.driver.State(0).list.bytes, EmptyPage(0, 0, 7));
}


// The proper body is 290 bytes, so 289 and 291 test one byte to either side. Connections 0 and 1
// send nothing better and must be closed; connection 2 corrects itself and must get its list.
TEST(LoginGate, MalformedLoginsGetNoAnswerAndTheSessionClosesAfterItsLoginWait) {
    GateServer server;
    START_GATE(server);
    Clients c;
    ASSERT_TRUE(c.Connect(server, 3)) << c.client.LastError();
    SLoginSpec shortOne = Plain(UniqueName("short"));
    shortOne.bodySize = 289;
    SLoginSpec longOne = Plain(UniqueName("long"));
    longOne.bodySize = 291;
    // One stamp taken before the first login is sent serves as the start for both close times.
    const u64 start = NowMs();
    c.driver.Start(0, shortOne);
    c.driver.Start(1, longOne);
    // A wrong size is dropped and the session goes on waiting for a proper login.
    SLoginSpec then = Plain(UniqueName("then"));
    then.bodySize = 291;
    c.driver.Start(2, then);
    then.bodySize = 290;
    std::vector<u8> proper = SBuildLoginRequest(then);
    // Gives the server time to read and drop the 291-byte body, so that the proper one arrives as
    // a second attempt on the same connection.
    c.driver.RunFor(1000);
    c.driver.SendBody(2, proper);
    // The limit has to exceed the 45 s allowed below for closing, because the two malformed
    // sessions finish by being closed.
    ASSERT_TRUE(c.driver.RunUntilDone(60000));
    EXPECT_TRUE(c.driver.State(2).haveList);
    for (u32 i : {0u, 1u}) {
        const SLoginState& st = c.driver.State(i);
        EXPECT_TRUE(st.closed) << i;
        EXPECT_TRUE(st.messages.empty()) << i;
        EXPECT_GE(st.closedMs - start, 31000u) << i;
        EXPECT_LE(st.closedMs - start, 45000u) << i;
    }
}

// The fixture's version.ini says 1.0. One client changes the major number and the other the minor,
// which shows that a difference in either is enough for a refusal.
TEST(LoginGate, AnotherClientVersionIsRefusedWithFour) {
    GateServer server;
    START_GATE(server);
    Clients c;
    ASSERT_TRUE(c.Connect(server, 2));
    SLoginSpec major = Plain(UniqueName("major"));
    major.major = 2;
    SLoginSpec minor = Plain(UniqueName("minor"));
    minor.minor = 1;
    c.driver.Start(0, major);
    c.driver.Start(1, minor);
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    for (u32 i : {0u, 1u}) {
        // Exactly one message: after a refusal there is neither a queue message nor a role page.
        ASSERT_EQ(c.driver.State(i).messages.size(), 1u) << i;
        EXPECT_EQ(c.driver.State(i).messages[0].bytes, Bytes({3, 1, 4, 0, 0, 0, 0})) << i;
    }
    // The result leaves before the server closes the connection.
    c.driver.RunFor(6000);
    EXPECT_TRUE(c.driver.State(0).closed);
}

TEST(LoginGate, ASecondLoginOfAnAccountGetsFiveAndLeavesTheFirstAlone) {
    GateServer server;
    START_GATE(server);
    Clients c;
    ASSERT_TRUE(c.Connect(server, 2));
    const std::string acc = UniqueName("dup");
    c.driver.Start(0, Plain(acc));
    // The first login must be complete before the second starts; sent together, either of them
    // could be the one that gets 5.
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    ASSERT_TRUE(c.driver.State(0).haveList);
    c.driver.Start(1, Plain(acc));
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    ASSERT_EQ(c.driver.State(1).messages.size(), 1u);
    EXPECT_EQ(c.driver.State(1).messages[0].bytes, Bytes({3, 1, 5, 0, 0, 0, 0}));
    c.driver.RunFor(5000);
    EXPECT_TRUE(c.driver.State(1).closed);
    EXPECT_FALSE(c.driver.State(0).closed);
    // An open connection alone would not prove that the first session still works, so it has to
    // answer a page request too.
    c.driver.RequestPage(0, 0);
    ASSERT_TRUE(c.driver.RunUntilDone(10000));
    EXPECT_TRUE(c.driver.State(0).haveList);
}

TEST(LoginGate, WebTokenWithinJoinOverIsTakenAndOutsideOrUpperCaseIsRefused) {
    GateSettings s;
    // These have to be set before the server object is built, as it takes its own copy and writes
    // svrstartup.ini from that.
    s.joinKey = "k3y-of-the-portal";
    s.joinOver = 60;
    s.localAccounts = 0;
    GateServer server(s);
    START_GATE(server);
    Clients c;
    ASSERT_TRUE(c.Connect(server, 5));
    auto web = [&](const std::string& acc) {
        SLoginSpec w = Plain(acc);
        w.web = true;
        w.webUid = "u-77";
        w.webServerId = "s1";
        w.joinKey = s.joinKey;
        return w;
    };
    // The server's clock can only be later than ours: ahead by JoinOver is at most JoinOver there, behind by
    // JoinOver + 1 at least that.
    const u32 now = static_cast<u32>(std::time(nullptr));
    // With now at 1000 this stamp is 1060; a server reading 1001 sees a difference of 59 and takes
    // it. The late stamp is 939, which the same server sees as 62 and refuses.
    SLoginSpec atEdge = web(UniqueName("edge"));
    atEdge.webTime = now + 60;
    SLoginSpec late = web(UniqueName("late"));
    late.webTime = now - 61;
    SLoginSpec upper = web(UniqueName("upper"));
    upper.upperDigest = true;
    SLoginSpec wrongKey = web(UniqueName("wrongkey"));
    wrongKey.joinKey = "another-key";
    wrongKey.webTime = now;
    SLoginSpec plain = Plain(UniqueName("plain"));  // no local accounts: refused
    c.driver.Start(0, atEdge);
    c.driver.Start(1, late);
    c.driver.Start(2, upper);
    c.driver.Start(3, wrongKey);
    c.driver.Start(4, plain);
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    bool edgeTaken = c.driver.State(0).haveList;
    // Code 14 is the answer to a stamp out of range, so any other refusal is not retried. If the
    // server's clock still reads 999, the stamp 1060 is 61 ahead.
    if (!edgeTaken && c.driver.State(0).result == 14) {
        // The server's seconds clock is refreshed once per pass: a second that turned between its refresh and
        // our stamp makes the drift one more. Once more, from a fresh stamp.
        ASSERT_TRUE(c.Connect(server));
        SLoginSpec again = web(UniqueName("edge"));
        again.webTime = static_cast<u32>(std::time(nullptr)) + 60;
        // Connections 0 to 4 were opened at the start, so the additional one is number 5.
        c.driver.Start(5, again);
        ASSERT_TRUE(c.driver.RunUntilDone(20000));
        edgeTaken = c.driver.State(5).haveList;
    }
    EXPECT_TRUE(edgeTaken) << c.driver.State(0).result;
    // A stamp out of range gives 14, while a bad digest, a wrong key and a plain login without
    // local accounts share 6. The log lines checked below separate the timeout from the failed
    // digest.
    EXPECT_EQ(c.driver.State(1).result, 14);
    EXPECT_EQ(c.driver.State(2).result, 6);
    EXPECT_EQ(c.driver.State(3).result, 6);
    EXPECT_EQ(c.driver.State(4).result, 6);
    server.Stop();
    const std::string log = server.RunningLog();
    EXPECT_NE(log.find("UserAuthentication SynMod Timeouot Name:" + late.account), std::string::npos) << log;
    EXPECT_NE(log.find("UserAuthentication SynMod Failed Auth Name:" + upper.account), std::string::npos) << log;
    // Neither the key nor a digest the server computed is written anywhere.
    EXPECT_EQ(log.find(s.joinKey), std::string::npos);
    EXPECT_EQ(log.find("&key="), std::string::npos);
    // The wrongKey login was stamped with now, so the digest for its fields under the real key can
    // be rebuilt here and searched for in the log.
    EXPECT_EQ(log.find(SWebLoginDigest(wrongKey.account, "u-77", "s1", s.joinKey, now)), std::string::npos);
}

TEST(LoginGate, NoEnterAcceptsTheLoginWithEighteen) {
    GateSettings s;
    s.noEnter = 1;
    GateServer server(s);
    START_GATE(server);
    Clients c;
    ASSERT_TRUE(c.Connect(server));
    c.driver.Start(0, Plain(UniqueName("noenter")));
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    const SLoginState& st = c.driver.State(0);
    ASSERT_FALSE(st.messages.empty());
    // 18 takes the place of 1 as the result code, yet the login goes on and the role page still
    // arrives.
    EXPECT_EQ(st.messages[0].bytes, Bytes({3, 1, 18, 0, 0, 0, 0}));
    EXPECT_TRUE(st.haveList);
}

TEST(LoginGate, WithOnePlaceTheSecondClientQueuesUntilTheFirstHasLeft) {
    GateSettings s;
    s.maxCon = 1;
    s.maxQueue = 100;
    GateServer server(s);
    START_GATE(server);
    Clients c;
    ASSERT_TRUE(c.Connect(server, 2));
    c.driver.Start(0, Plain(UniqueName("first")));
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    ASSERT_TRUE(c.driver.State(0).haveList) << server.RunningLog() << server.proc.Log() << server.proc.Stdout();
    // The 2000 makes the client keep itself alive while it waits; a silent client in the queue
    // would be dropped after 30 s, as a later test shows.
    c.driver.Start(1, Plain(UniqueName("second")), 2000);
    c.driver.RunFor(4000);
    const SLoginState& st = c.driver.State(1);
    ASSERT_GE(st.messages.size(), 2u);
    EXPECT_EQ(st.messages[0].bytes, Bytes({3, 1, 1, 0, 0, 0, 0}));
    // These are the same bytes a client gets when a place is free, so the missing role page is
    // what shows that it is still waiting.
    EXPECT_EQ(st.messages[1].bytes, Bytes({3, 2, 1, 0, 0, 0}));
    EXPECT_FALSE(st.haveList);
    EXPECT_FALSE(st.closed);
    // Closing the first client frees the single place; the second then gets its page without
    // sending another login.
    c.client.Close(0);
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    EXPECT_TRUE(c.driver.State(1).haveList);
}

TEST(LoginGate, LocalAccountsKeepTheirPasswordAndEscapeTheirNames) {
    GateServer server;
    START_GATE(server);
    Clients c;
    // A quote, a backslash and the double-byte pair whose second byte is a quote.
    const std::string acc = UniqueName("q'b\\c\xbf\x27");
    auto login = [&](const SLoginSpec& spec) {
        // Numbers continue from the last connection, so the count before connecting is the number
        // of the new one. The checks in this lambda are EXPECT because ASSERT returns without a
        // value and cannot be used where a u32 is returned.
        u32 conn = c.client.Count();
        EXPECT_TRUE(c.Connect(server));
        c.driver.Start(conn, spec);
        EXPECT_TRUE(c.driver.RunUntilDone(20000));
        return conn;
    };
    // The name is new, so this login settles the account's password; the later ones are measured
    // against it.
    u32 first = login(Plain(acc, "right horse"));
    ASSERT_TRUE(c.driver.State(first).haveList) << c.driver.State(first).result;
    c.client.Close(first);
    // The first session lets the account go within a pass or two of the close.
    c.driver.RunFor(1500);
    // A refused login lets the account go at once: a run of wrong passwords keeps nobody out, and the right
    // one is taken while the refusals are still on their way out.
    for (int i = 0; i < 3; ++i) {
        u32 wrong = login(Plain(acc, "wrong horse"));
        // 6 is the refusal for the password. An account still held by an earlier attempt would
        // answer 5 instead, so this also shows that it was let go.
        EXPECT_EQ(c.driver.State(wrong).result, 6) << i;
    }
    u32 again = login(Plain(acc, "right horse"));
    EXPECT_TRUE(c.driver.State(again).haveList) << c.driver.State(again).result;
    // While the owner plays, the account is held again.
    u32 second = login(Plain(acc, "right horse"));
    EXPECT_EQ(c.driver.State(second).result, 5);
    // An exchange key that this server never gave out.
    SLoginSpec moved = Plain(UniqueName("moved"));
    // The account is new and would be accepted as a plain login, so the refusal comes from the
    // key.
    moved.exchangeKey = "3f2b8c1e-0d4a-4c6e-9b7a-5e1f2d3c4b5a";
    u32 m = login(moved);
    EXPECT_EQ(c.driver.State(m).result, 6);
    // Names that could break a tag-delimited billing text, and an empty one, are refused.
    for (const std::string& bad : {std::string("a<b"), std::string("a>b"), std::string("a\x01" "b"), std::string()}) {
        // The name with a control byte is written as two adjoining literals, because the hex
        // escape would otherwise take in the b and give the single byte 0x1B.
        u32 conn = login(Plain(bad));
        EXPECT_EQ(c.driver.State(conn).result, 6) << bad;
    }
    // Every refusal is in the running log with its time and the client's address; control bytes of a name
    // are not written as they came.
    server.Stop();
    const std::string log = server.RunningLog();
    const std::string stamp = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d -> ";
    // The account goes into the pattern unescaped, which works because this name holds just
    // letters, digits and an underscore. The name with the quote and backslash would need escaping
    // first.
    EXPECT_TRUE(std::regex_search(log, std::regex("(^|\n)" + stamp + "Login refused Acc:" + moved.account +
                                                  " Peer:127\\.0\\.0\\.1:\\d+ Result:6\n")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(stamp + "Login refused Acc:a\\?b Peer:127\\.0\\.0\\.1:\\d+ Result:6\n")))
        << log;
    EXPECT_EQ(log.find("wrong horse"), std::string::npos);
}

TEST(LoginGate, RolePagesListFiveLiveRolesAndSkipDeletedRows) {
    GateServer server;
    START_GATE(server);
    const std::string acc = UniqueName("roles");
    // Spreads role ids by process id in blocks of 100: process 1234 uses 123410 to 123416 for its
    // seven rows.
    const unsigned base = (static_cast<unsigned>(getpid()) % 100000) * 100 + 10;
    std::string figure(30, '\0');
    // Every byte gets its own value, 1 to 30, so a byte that lands in the wrong place in the reply
    // is noticed.
    for (int i = 0; i < 30; ++i) figure[i] = static_cast<char>(i + 1);
    std::vector<SeedRole> roles;
    for (unsigned k = 0; k < 7; ++k) {
        SeedRole r;
        r.name = acc.substr(0, 12) + "_" + std::to_string(k);
        r.roleId = base + k;
        r.cls = static_cast<int>(k % 4);
        r.level = static_cast<int>(10 + k);
        // Row 1 has no map, which makes the expected map fall back to its reviveMap of 50.
        r.map = k == 1 ? 0 : static_cast<int>(100 + k);
        r.reviveMap = 50;
        r.created = 1000 + k;
        roles.push_back(r);
    }
    roles[1].figure = figure;
    roles[2].deleted = 1;
    roles[3].hold = 1;
    roles[4].locked = 1;
    // Needs the started server, since Start fills server.db, and must come before the login that
    // reads the rows. The 3 matches the default gameId the server was started with.
    ASSERT_TRUE(SeedRoles(server.db, acc, 3, roles));
    Clients c;
    ASSERT_TRUE(c.Connect(server));
    c.driver.Start(0, Plain(acc));
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    const SLoginState& st = c.driver.State(0);
    ASSERT_TRUE(st.haveList);
    EXPECT_TRUE(st.list.fromBatch);
    // Seven rows less the deleted one. Rows marked hold or locked still count and are listed.
    EXPECT_EQ(st.list.total, 6);
    EXPECT_EQ(st.list.page, 0);
    EXPECT_EQ(st.list.gateId, 7u);
    ASSERT_EQ(st.list.roles.size(), 5u);
    // Row 2 is deleted, so the five places of page 0 reach as far as row 5, and row 6 is left for
    // page 1.
    const std::vector<unsigned> shown = {0, 1, 3, 4, 5};
    for (size_t i = 0; i < shown.size(); ++i) {
        const SRoleEntry& e = st.list.roles[i];
        const SeedRole& r = roles[shown[i]];
        EXPECT_EQ(e.name, r.name);
        EXPECT_EQ(e.cls, r.cls);
        EXPECT_EQ(e.level, r.level);
        EXPECT_EQ(e.map, r.map > 0 ? r.map : r.reviveMap) << e.name;
        EXPECT_EQ(e.deleteMark, 0xFFFFFFFFu);
        EXPECT_EQ(e.holdMark, r.hold);
        EXPECT_EQ(e.markers, r.locked ? 2 : 0) << e.name;
    }
    const SRoleEntry& f = st.list.roles[1];
    // The 24 bytes begin at the second stored byte: figure[0] is 2 and figure[23] is 25.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(f.figure[i], i + 2);
    // The next four stored bytes, 26 to 29 (0x1A to 0x1D), read as one word with the low byte
    // first. The last stored byte, 30, is the flag checked next.
    EXPECT_EQ(f.figureWord, 0x1D1C1B1Au);
    EXPECT_EQ(f.figureFlag, 30);
    EXPECT_EQ(st.list.roles[0].figureFlag, 0);

    // With a total of 6, 6 / 5 = 1, so page 1 is the last one served and holds the sixth live
    // role.
    c.driver.RequestPage(0, 1);
    ASSERT_TRUE(c.driver.RunUntilDone(10000));
    const SLoginMsg& p1 = c.driver.State(0).list;
    EXPECT_EQ(p1.page, 1);
    EXPECT_EQ(p1.total, 6);
    ASSERT_EQ(p1.roles.size(), 1u);
    EXPECT_EQ(p1.roles[0].name, roles[6].name);
}

TEST(LoginGate, AQueuedClientThatSendsNothingForThirtySecondsIsDroppedWithoutAMessage) {
    GateSettings s;
    s.maxCon = 1;
    s.maxQueue = 100;
    GateServer server(s);
    START_GATE(server);
    Clients c;
    ASSERT_TRUE(c.Connect(server, 3));
    c.driver.Start(0, Plain(UniqueName("holder")));
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    ASSERT_TRUE(c.driver.State(0).haveList);
    // Taken before the silent client sends its login, so 30 s of silence after that login cannot
    // end less than 30 s from here.
    const u64 start = NowMs();
    c.driver.Start(1, Plain(UniqueName("silent")), 3600000);  // never keeps itself alive
    c.driver.Start(2, Plain(UniqueName("talker")), 4000);
    // 30 s of silence, up to 3 s more in the ending states, and room for a loaded machine.
    const u64 deadline = start + 90000;
    while (!c.driver.State(1).closed && NowMs() < deadline) c.driver.Poll(10);
    // The loop above watches this connection alone: the talker stays in the queue, and waiting for
    // every login to finish would use up the whole timeout.
    const SLoginState& silent = c.driver.State(1);
    std::string seen;
    for (const SLoginMsg& m : silent.messages) seen += std::to_string(m.kind) + ":" + std::to_string(m.bytes.size()) + " ";
    ASSERT_TRUE(silent.closed) << seen << " list " << silent.haveList << " result " << silent.result;
    EXPECT_GE(silent.closedMs - start, 30000u);
    // Only the login result and the queue positions came, nothing at the drop.
    ASSERT_FALSE(silent.messages.empty());
    for (const SLoginMsg& m : silent.messages)
        EXPECT_TRUE(m.kind == SLoginMsg::kQueue || (m.kind == SLoginMsg::kResult && m.code == 1)) << m.bytes.size();
    // The talker waited in the same queue for as long and is still there without a list, so it was
    // the silence that ended the other session, not the wait.
    EXPECT_FALSE(c.driver.State(2).closed);
    EXPECT_FALSE(c.driver.State(2).haveList);
}

// Runs the command line client through the shell and returns its output and error text together;
// status gets the exit code, or -1 if there was no normal exit. The arguments are not quoted, so
// callers must pass plain words. The process id in the file name keeps test processes running side
// by side apart.
std::string RunTool(const std::string& args, int* status) {
    const std::string out = "/tmp/orv_testclient_out_" + std::to_string(getpid());
    const std::string cmd = std::string(ORV_BINARY_DIR) + "/tools/testclient/orv_testclient " + args + " >" + out +
                            " 2>&1";
    int st = std::system(cmd.c_str());
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::string text = ReadFile(out);
    std::remove(out.c_str());
    return text;
}

TEST(LoginGate, TestClientCommandLineSaysWhatHappened) {
    GateServer server;
    START_GATE(server);
    const std::string port = std::to_string(server.port);
    // Starts at a value that none of the expected exit codes has.
    int status = -1;
    std::string out = RunTool("login --port " + port + " --account " + UniqueName("cli") + " --password pw", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("result 1 0\nqueue 1\nrolelist total=0 page=0 roles=0 gate=7 plain\n"), std::string::npos)
        << out;
    out = RunTool("login --port " + port + " --account " + UniqueName("cli") + " --major 9", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("result 4 0"), std::string::npos) << out;
    // The port was free a moment ago and nothing listens on it, so the connection is refused and
    // the tool exits with 3, apart from the 1 of a refused login.
    out = RunTool("login --port " + std::to_string(FreeLoopbackPort()) + " --account x", &status);
    EXPECT_EQ(status, 3) << out;
    EXPECT_NE(out.find("Connection refused"), std::string::npos) << out;
    // Without a port the tool exits with 2.
    out = RunTool("login --account x", &status);
    EXPECT_EQ(status, 2) << out;
}

}  // namespace
}  // namespace orvtest
