// A player moves between two server binaries on loopback: a game server (the child, on the shared test
// database) and its cross server (the parent, on a private database of its own, reaching the child's
// database through its GNode0 section). The test client follows each exchange gate message with the key it
// carries. A flag the player's world keeps in its saved data shows that the parent played against the
// child's database and that what it saved is there when the player comes home.
#include <cstdlib>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <regex>

#include "tests/center/login/gate_fixture.h"
#include "tools/testclient/role_client.h"

namespace orvtest {
namespace {

constexpr int kChildId = 11;
constexpr int kParentId = 50;
constexpr u32 kGameId = 3;

// Client calls of the test: the child's world asks its center to send the player to the cross server, the
// cross server's world sends it home; Mark sets the lowest clear one of the player's saved new-role flags,
// which the world reports to the client as attribute 2.
const char* const kClientCalls =
    "C2SGate = C2SGate or {}\n"
    "function C2SGate.GoCross(p) SCallCenterCB('GoCross', tostring(p:GetID())) end\n"
    "function C2SGate.GoHome(p) p:ReqExchgBackSvr(0) end\n"
    "function C2SGate.GoHomeToList(p) p:ReqExchgBackSvr(1) end\n"
    "function C2SGate.Mark(p)\n"
    "  local bit = 1\n"
    "  while p:ChkNewroleFlags(bit) == 1 do bit = bit * 2 end\n"
    "  p:ChgNewRoleFlags(bit, 1)\n"
    "end\n"
    // Roles named Auto... go to the cross server as soon as they enter the child's world, and back home to
    // their role list as soon as they enter the cross server's.
    "PlayerEvent = PlayerEvent or {}\n"
    "function PlayerEvent.OnEnterGame(p)\n"
    "  if string.sub(p:GetName(), 1, 4) ~= 'Auto' then return end\n"
    "  if SGetSvrType() == 0 then SCallCenterCB('GoCross', tostring(p:GetID())) else p:ReqExchgBackSvr(1) end\n"
    "end\n";
const char* const kCenterCalls =
    "function SWCallBack(w, a, b)\n"
    "  if a == 'GoCross' then CPlayerMgr:ReqExchgSvr(tonumber(b), 0, -1, -1, -1, 0) end\n"
    "end\n";

struct DbEnd {
    std::string user, password, dataDb, logDb;
    unsigned port = 0;
};

DbEnd Of(const DbConfig& c) { return {c.user, c.password, c.dataDb, c.logDb, c.port}; }

std::string DbSections(const DbEnd& d) {
    std::ostringstream s;
    s << "[Db]\nHostName=127.0.0.1\nUser=" << d.user << "\nPwd=" << d.password << "\nDBName=" << d.dataDb
      << "\nPort=" << d.port << "\n"
      << "[LogDb]\nHostName=127.0.0.1\nUser=" << d.user << "\nPwd=" << d.password << "\nDBName=" << d.logDb
      << "\nPort=" << d.port << "\n";
    return s.str();
}

// One server of the pair in its own folder.
class PairServer {
public:
    ~PairServer() { Stop(); }

    bool Start(const std::string& ini, std::string* why) {
        if (!WriteFile(dir.file("svrstartup.ini"), CrLf(ini)) || !WriteFile(dir.file("paklist.txt"), PakList()) ||
            !WriteFile(dir.file("version.ini"), CrLf("[Version]\nMajorVersion=1\nMinorVersion=0\n")) ||
            !WriteSettings(dir) || !WriteScripts(dir, kCenterCalls) ||
            !WriteFile(dir.file("scripts/c2srpc.lua"), kClientCalls) ||
            !WriteFile(dir.file("settings/player/playercfg.ini"),
                       CrLf("[PlayerCommonVar]\nplayersave_max_interval=300\nplayer_newrole_mapid_0=1\n"
                            "player_newrole_map_revive_0=1\nplayer_newrole_mapid_1=1\n"
                            "player_newrole_map_revive_1=1\n")) ||
            !proc.Start(dir.path(), {})) {
            if (why) *why = "cannot prepare the run folder";
            return false;
        }
        started = true;
        return true;
    }
    bool WaitReady(std::string* why) {
        if (proc.WaitReady())
            return true;
        if (why) *why += proc.Log() + proc.RunningLog();
        return false;
    }
    void Stop() {
        if (!started) return;
        started = false;
        proc.Write("q\n");
        proc.WaitExit(30000);
    }

    TempDir dir;
    ServerProcess proc;
    bool started = false;
};

class CrossPair {
public:
    bool Start(std::string* why) {
        DbConfig shared;
        if (!SharedDb(shared, why)) return false;
        if (!parentDb.Start()) {
            if (why) *why = "the parent's database did not start";
            return false;
        }
        childPort = FreeLoopbackPort();
        parentPort = FreeLoopbackPort();
        linkPort = FreeLoopbackPort();
        std::ostringstream cross;
        cross << "[Cross]\nWarSvrId=" << kParentId << "\nWarSvrIp=127.0.0.1\nWarGatePort=" << linkPort
              << "\nWarClientPort=" << parentPort << "\n";
        std::ostringstream child;
        child << "[Basesetting]\nSvrType=0\nSvrId=" << kChildId << "\nWorldNum=1\n"
              << "[Net]\nMaxCon=16\nPort=" << childPort
              << "\nThreadNum=1\nSendBuff=65536\nRecvBuff=65536\nMaxQueue=8\n"
              << DbSections(Of(shared)) << "[Payment]\nOn=0\nGateId=7\nGameId=" << kGameId
              << "\nLocalAccounts=1\n"
              << cross.str();
        std::ostringstream parent;
        parent << "[Basesetting]\nSvrType=1\nSvrId=" << kParentId << "\nWorldNum=1\n"
               << "[Net]\nMaxCon=16\nPort=" << parentPort
               << "\nThreadNum=1\nSendBuff=65536\nRecvBuff=65536\nMaxQueue=8\n"
               << DbSections(Of(parentDb.config())) << "[Payment]\nOn=0\nGateId=7\nGameId=" << kGameId
               << "\nLocalAccounts=1\n"
               << cross.str() << "WarHostGameSvrCnt=1\n"
               << "[GNode0]\nSvrId=" << kChildId << "\nSvrIp=127.0.0.1\nClientPort=" << childPort
               << "\nDBHost=127.0.0.1\nDBUser=" << shared.user << "\nDBPwd=" << shared.password
               << "\nDBName=" << shared.dataDb << "\nLOGDBHost=127.0.0.1\nLOGDBUser=" << shared.user
               << "\nLOGDBPwd=" << shared.password << "\nLOGDBName=" << shared.logDb << "\n";
        // The child's databases have no port key: the client library's default port, which its environment
        // variable sets, reaches the shared instance.
        const std::string dbPort = std::to_string(shared.port);
        setenv("MYSQL_TCP_PORT", dbPort.c_str(), 1);
        const bool parentUp = parentSvr.Start(parent.str(), why);
        unsetenv("MYSQL_TCP_PORT");
        if (!parentUp || !parentSvr.WaitReady(why)) return false;
        return childSvr.Start(child.str(), why) && childSvr.WaitReady(why);
    }

    std::string Logs() const {
        return "--- child\n" + childSvr.proc.RunningLog() + childSvr.proc.Stdout() + "--- parent\n" +
               parentSvr.proc.RunningLog() + parentSvr.proc.Stdout();
    }

    PrivateDb parentDb;
    PairServer parentSvr, childSvr;
    unsigned childPort = 0, parentPort = 0, linkPort = 0;
};

std::vector<u8> ClientCall(const std::string& name) {
    std::vector<u8> b(33, 0);
    std::memcpy(&b[1], name.data(), name.size() < 31 ? name.size() : 31);
    return b;
}

// The client's side: one account, each server visit a new connection of the same client.
class Traveller {
public:
    explicit Traveller(const std::string& account) { spec = Plain(account); }

    bool Open(unsigned port) {
        conn = client.Count();
        if (client.Connect("127.0.0.1", static_cast<u16>(port), 1, 10000) != 1) return false;
        driver.Start(conn, spec);
        return true;
    }
    SLoginState& St() { return driver.MutableState(conn); }
    // What the current connection saw, for failure messages.
    std::string Seen() {
        std::ostringstream o;
        o << "conn " << conn << " result " << St().result << " closed " << St().closed << " list " << St().haveList
          << " messages";
        for (const SLoginMsg& m : St().messages) o << " [" << m.kind << ":" << m.bytes.size() << "]";
        return o.str() + "\n";
    }

    // An echo answered by the world: the player is in a world on this connection.
    // The login session drops what it reads, so the echo goes out again every second until one comes back.
    bool InWorld(u32 ms) {
        const u8 first = static_cast<u8>(seq + 1);
        u32 waited = 0;
        return Wait(ms, [&] {
            if (waited++ % 100 == 0) {
                u8 echo[5] = {1, 0x5A, 0, 0, ++seq};
                client.SendPak(conn, echo, sizeof echo);
            }
            for (const SLoginMsg& m : St().messages) {
                if (m.bytes.size() == 5 && m.bytes[0] == 1 && m.bytes[1] == 0x5A &&
                    static_cast<u8>(m.bytes[4] - first) <= static_cast<u8>(seq - first))
                    return true;
            }
            return false;
        });
    }
    // Runs Mark in the world and returns the flags it reports, 0 when no report came.
    u32 Mark() {
        St().messages.clear();
        driver.SendBody(conn, ClientCall("Mark"));
        u32 flags = 0;
        Wait(20000, [&] {
            for (const SLoginMsg& m : St().messages) {
                if (m.bytes.size() == 6 && m.bytes[0] == 19 && m.bytes[1] == 2) {
                    std::memcpy(&flags, &m.bytes[2], 4);
                    return true;
                }
            }
            return false;
        });
        return flags;
    }
    // Sends the call, waits for the exchange gate on this connection and logs in where it points.
    bool Move(const std::string& call, SLoginMsg& gate) {
        St().messages.clear();
        driver.SendBody(conn, ClientCall(call));
        if (!Wait(60000, [&] { return SFindExchangeGate(St()) != nullptr || St().closed; })) return false;
        const SLoginMsg* g = SFindExchangeGate(St());
        if (!g) return false;
        gate = *g;
        // The server the player left keeps its account for a few seconds after the gate message; until then
        // a login there gets 5, and the client tries again with the same key.
        for (int tries = 0; tries < 15; ++tries) {
            if (tries) SThreadSleep(1000);
            const u32 old = conn;
            const i32 next = SFollowExchange(client, driver, spec, gate, 10000);
            if (next < 0) return false;
            client.Close(old);
            conn = static_cast<u32>(next);
            Wait(10000, [&] { return St().result != -1 || St().closed; });
            if (St().result != 5) return true;
        }
        return false;
    }
    bool Wait(u32 ms, const std::function<bool()>& done) {
        for (u32 waited = 0; waited < ms; waited += 10) {
            if (done()) return true;
            driver.Poll(10);
        }
        return done();
    }

    SLoginSpec spec;
    STestClient client;
    SLoginDriver driver{client};
    u32 conn = 0;
    u8 seq = 0;
};

TEST(CrossMove, APlayerGoesToTheCrossServerWithItsKeyPlaysOnItsHomeDataAndComesBack) {
    CrossPair pair;
    std::string why;
    ASSERT_TRUE(pair.Start(&why)) << why;
    const std::string account = UniqueName("xmove");
    std::string role = "R";
    for (char c : account) {
        if (std::isalnum(static_cast<unsigned char>(c)) && role.size() < 16) role += c;
    }
    Traveller t(account);
    // The child registered in the parent's slot 0 from its own address.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return pair.childSvr.proc.RunningLog().find("Parent Connected") != std::string::npos &&
                   pair.parentSvr.proc.RunningLog().find("Child:127.0.0.1:") != std::string::npos &&
                   pair.parentSvr.proc.RunningLog().find(" Idx:0 Connected") != std::string::npos;
        },
        30000))
        << pair.Logs();

    // Home: a new role enters the child's world and marks its first flag.
    ASSERT_TRUE(t.Open(pair.childPort));
    ASSERT_TRUE(t.driver.RunUntilDone(30000));
    ASSERT_TRUE(t.St().haveList) << t.Seen() << pair.Logs();
    t.St().messages.clear();
    t.driver.SendBody(t.conn, SBuildCreateRoleRequest(0, 0, 1, 2, 3, role));
    ASSERT_TRUE(t.InWorld(30000)) << t.Seen() << pair.Logs();
    EXPECT_EQ(t.Mark(), 1u);

    // To the cross server: the gate message names its client gate and a key; the key's login enters the
    // same role there without a role list, and its saved flag came from the child's database.
    SLoginMsg gate;
    ASSERT_TRUE(t.Move("GoCross", gate)) << t.Seen() << pair.Logs();
    EXPECT_EQ(gate.exchgHost, "127.0.0.1");
    EXPECT_EQ(gate.exchgPort, pair.parentPort);
    EXPECT_EQ(gate.exchgKey.size(), 36u) << gate.exchgKey;
    EXPECT_EQ(gate.exchgFromSvr, static_cast<u32>(kChildId));
    EXPECT_EQ(gate.exchgBack, 0);
    ASSERT_TRUE(t.InWorld(60000)) << t.Seen() << pair.Logs();
    EXPECT_FALSE(t.St().haveList);
    EXPECT_EQ(t.Mark(), 3u) << t.Seen() << pair.Logs();

    // Home again with the role's name: straight into the child's world, with what the cross server saved.
    ASSERT_TRUE(t.Move("GoHome", gate)) << t.Seen() << pair.Logs();
    EXPECT_EQ(gate.exchgPort, pair.childPort);
    EXPECT_EQ(gate.exchgFromSvr, static_cast<u32>(kParentId));
    EXPECT_EQ(gate.exchgBack, 0);
    ASSERT_TRUE(t.InWorld(60000)) << t.Seen() << pair.Logs();
    EXPECT_EQ(t.Mark(), 7u) << t.Seen() << pair.Logs();

    // Once more, and home without the name: the gate says so and the child shows the role list.
    ASSERT_TRUE(t.Move("GoCross", gate)) << t.Seen() << pair.Logs();
    ASSERT_TRUE(t.InWorld(60000)) << t.Seen() << pair.Logs();
    ASSERT_TRUE(t.Move("GoHomeToList", gate)) << t.Seen() << pair.Logs();
    EXPECT_EQ(gate.exchgBack, 1);
    ASSERT_TRUE(t.driver.RunUntilDone(30000));
    ASSERT_TRUE(t.St().haveList) << t.Seen() << pair.Logs();
    ASSERT_EQ(t.St().list.count, 1u);
    EXPECT_EQ(t.St().list.roles[0].name, role);

    // A key is good once: the same key again is refused with 6 (with 5 while the account's last session
    // is still ending).
    t.client.Close(t.conn);
    i32 result = -1;
    for (int tries = 0; tries < 20 && (result == -1 || result == 5); ++tries) {
        if (tries) SThreadSleep(1000);
        Traveller again(account);
        again.spec.exchangeKey = gate.exchgKey;
        ASSERT_TRUE(again.Open(pair.childPort));
        ASSERT_TRUE(again.driver.RunUntilDone(30000));
        result = again.St().result;
    }
    EXPECT_EQ(result, 6);
}

// The client never reaches the cross server: the child keeps the move and answers a plain login with 5, asks
// the parent about it, and lets the account in once the parent says it holds no session for it, well before
// the parent's key would expire (20 s).
TEST(CrossMove, AMoveTheClientNeverFollowsIsDroppedWhenTheParentHasNoSessionForIt) {
    CrossPair pair;
    std::string why;
    ASSERT_TRUE(pair.Start(&why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return pair.childSvr.proc.RunningLog().find("Parent Connected") != std::string::npos; },
                          30000));
    const std::string account = UniqueName("xlost");
    std::string role = "L";
    for (char c : account) {
        if (std::isalnum(static_cast<unsigned char>(c)) && role.size() < 16) role += c;
    }
    Traveller t(account);
    ASSERT_TRUE(t.Open(pair.childPort));
    ASSERT_TRUE(t.driver.RunUntilDone(30000));
    t.St().messages.clear();
    t.driver.SendBody(t.conn, SBuildCreateRoleRequest(0, 0, 1, 2, 3, role));
    ASSERT_TRUE(t.InWorld(30000)) << t.Seen() << pair.Logs();
    t.St().messages.clear();
    t.driver.SendBody(t.conn, ClientCall("GoCross"));
    ASSERT_TRUE(t.Wait(60000, [&] { return SFindExchangeGate(t.St()) != nullptr; })) << t.Seen() << pair.Logs();
    const auto gateAt = std::chrono::steady_clock::now();
    t.client.Close(t.conn);

    // Past the 3 s the child's session keeps the account after the gate.
    SThreadSleep(4500);
    std::vector<i32> results;
    bool listed = false;
    while (!listed && std::chrono::steady_clock::now() - gateAt < std::chrono::seconds(15)) {
        Traveller again(account);
        ASSERT_TRUE(again.Open(pair.childPort));
        ASSERT_TRUE(again.driver.RunUntilDone(10000));
        results.push_back(again.St().result);
        listed = again.St().haveList;
        if (listed) {
            ASSERT_EQ(again.St().list.count, 1u);
            EXPECT_EQ(again.St().list.roles[0].name, role);
        } else {
            SThreadSleep(1000);
        }
    }
    ASSERT_TRUE(listed) << pair.Logs();
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results.front(), 5);
}

TEST(CrossMove, TestClientCommandLineFollowsBothGatesAndTheCrossServerTakesOnlyItsOwnKeys) {
    CrossPair pair;
    std::string why;
    ASSERT_TRUE(pair.Start(&why)) << why;
    const std::string account = UniqueName("xcli");
    std::string role = "Auto";
    for (char c : account) {
        if (std::isalnum(static_cast<unsigned char>(c)) && role.size() < 16) role += c;
    }
    const std::string child = std::to_string(pair.childPort), parent = std::to_string(pair.parentPort);
    CommandRun run = RunCommand(std::string(ORV_BINARY_DIR) + "/tools/testclient/orv_testclient login --port " +
                                child + " --account " + account + " --create 0,0,1,2,3," + role +
                                " --follow 2 --timeout 60000 2>&1");
    EXPECT_EQ(run.status, 0) << run.out << pair.Logs();
    const std::regex there("exchange-gate 127\\.0\\.0\\.1:" + parent + " key=[0-9A-Fa-f-]{36} from=11 back=0\n"
                           "following 127\\.0\\.0\\.1:" + parent + "\nresult 1 0\n");
    const std::regex back("exchange-gate 127\\.0\\.0\\.1:" + child + " key=[0-9A-Fa-f-]{36} from=50 back=1\n"
                          "following 127\\.0\\.0\\.1:" + child + "\n(result 5 0\nfollowing .*\n)*result 1 0\n(queue 1\n)?"
                          "rolelist total=1 page=0 roles=1 gate=7 \\w+\nrole name=" + role + " ");
    EXPECT_TRUE(std::regex_search(run.out, there)) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, back)) << run.out;

    // The cross server takes exchange-key logins only: a plain login is closed without an answer, a key it
    // did not give is refused with 6 and logged.
    Traveller plain(UniqueName("xplain"));
    ASSERT_TRUE(plain.Open(pair.parentPort));
    ASSERT_TRUE(plain.driver.RunUntilDone(20000));
    EXPECT_TRUE(plain.St().closed);
    EXPECT_TRUE(plain.St().messages.empty());
    const std::string stranger = UniqueName("xkey");
    Traveller wrong(stranger);
    wrong.spec.exchangeKey = "1b4e28ba-2fa1-4d2b-883f-0016d3cca427";
    ASSERT_TRUE(wrong.Open(pair.parentPort));
    ASSERT_TRUE(wrong.driver.RunUntilDone(20000));
    EXPECT_EQ(wrong.St().result, 6);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return pair.parentSvr.proc.RunningLog().find("Invalid cross login:TockenFailed Acc: " + stranger) !=
                   std::string::npos;
        },
        10000))
        << pair.Logs();
}

}  // namespace
}  // namespace orvtest
