// The remote debugger end to end on a loopback port: a script state on a core thread of its own, its hooker,
// the debug server and the client with a recording shell; and the wire's framing and bounds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "script/script_dbg_client.h"
#include "script/script_dbg_hooker.h"
#include "script/script_dbg_net.h"
#include "script/script_dbg_svr.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "tests/script/script_dbg_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvtest::SCore;
using orvtest::SValidator;
using orvtest::SSinkPrinter;

struct SShell : IScriptRemoteDbgShell {
    std::vector<i32> logins, selects;
    std::vector<std::vector<DbgableInfo>> lists;
    std::vector<std::string> breaks, exprs, prints;
    i32 stops = 0;
    void OnLogginResult(i32 code) override { logins.push_back(code); }
    void OnDbgableList(i32 count, const DbgableInfo* e) override { lists.emplace_back(e, e + count); }
    void OnSelectResult(i32 code) override { selects.push_back(code); }
    void OnBreak(const char* text) override { breaks.emplace_back(text); }
    void OnExpressions(const char* text) override { exprs.emplace_back(text); }
    void OnStop() override { ++stops; }
    void OnPrintMsg(const char* text) override { prints.emplace_back(text); }
};

// Drives the client until the condition holds; false after a wide time-out.
bool Pump(IScriptRemoteDbgClient* c, const std::function<bool()>& done, int seconds = 20) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        c->Dispatch();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Selects the state, asking again while another client still holds it.
bool SelectWhenFree(IScriptRemoteDbgClient* c, SShell& sh, u32 id) {
    for (int i = 0; i < 500; ++i) {
        size_t n = sh.selects.size();
        c->SelectDbgTarget(id);
        if (!Pump(c, [&] { return sh.selects.size() > n; })) return false;
        if (sh.selects.back() == SDBG_SELECT_OK) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
        if (x == s) return true;
    return false;
}

class DbgTest : public ::testing::Test {
protected:
    void SetUp() override {
        svr = static_cast<SScriptRemoteDbgSvr*>(SCreateScriptRemoteDbgSvr());
        svr->SetAccountValidator(&validator);
        ASSERT_EQ(svr->Start("127.0.0.1", 0), 1u);
        port = svr->GetPort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override { svr->Release(); }

    // A client logged in as dev and, when select is set, debugging the first state.
    IScriptRemoteDbgClient* Attach(SShell& sh, bool select) {
        IScriptRemoteDbgClient* c = SCreateScriptDbgClient(&sh);
        c->Start("127.0.0.1", port, "dev", "s3cret");
        EXPECT_TRUE(Pump(c, [&] { return !sh.logins.empty(); }));
        if (select) {
            c->SelectDbgTarget(0);
            EXPECT_TRUE(Pump(c, [&] { return !sh.selects.empty(); }));
        }
        return c;
    }

    SValidator validator;
    SScriptRemoteDbgSvr* svr = nullptr;
    int port = 0;
};

// ---- raw peers for the bounds ----

int RawConnect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<u16>(port));
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void RawFrame(int fd, const std::string& payload, int lengthField = -1) {
    u32 len = lengthField < 0 ? static_cast<u32>(payload.size()) : static_cast<u32>(lengthField);
    std::string f;
    f += static_cast<char>(len & 0xFF);
    f += static_cast<char>((len >> 8) & 0xFF);
    f += payload;
    ASSERT_EQ(send(fd, f.data(), f.size(), MSG_NOSIGNAL), static_cast<ssize_t>(f.size()));
}

std::string Login(const char* account, const char* password) {
    std::string m(kSDbgLoginLen, '\0');
    m[0] = SDBG_MSG_LOGIN;
    std::memcpy(&m[1], account, std::strlen(account));
    std::memcpy(&m[1 + kSDbgFieldLen], password, std::strlen(password));
    return m;
}

// Reads one frame's payload; "" when the peer closed (or nothing came within the time-out).
std::string RawRead(int fd, int seconds = 20) {
    std::string got;
    auto end = Clock::now() + std::chrono::seconds(seconds);
    u32 need = 0;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char b[4096];
        ssize_t n = recv(fd, b, need ? std::min<size_t>(sizeof(b), need + 2 - got.size()) : 2 - got.size(), 0);
        if (n <= 0) return "";
        got.append(b, static_cast<size_t>(n));
        if (!need && got.size() >= 2) need = static_cast<u8>(got[0]) | (static_cast<u8>(got[1]) << 8);
        if (need && got.size() == need + 2) return got.substr(2);
    }
    return "";
}

// True when the server closes the connection within the time-out.
bool ClosedByPeer(int fd, int seconds = 20) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char b[256];
        ssize_t n = recv(fd, b, sizeof(b), 0);
        if (n <= 0) return true;
    }
    return false;
}

}  // namespace

TEST_F(DbgTest, LoginListSelectBreakStepAndRunText) {
    SCore core(svr);
    SShell bad;
    IScriptRemoteDbgClient* c = SCreateScriptDbgClient(&bad);
    c->Start("127.0.0.1", port, "dev", "guess");
    ASSERT_TRUE(Pump(c, [&] { return !bad.logins.empty(); }));
    EXPECT_EQ(bad.logins[0], SDBG_LOGIN_REFUSED);
    c->QeuryDbgableList();  // not logged in: nothing is sent
    c->Release();
    EXPECT_EQ(bad.stops, 1);
    EXPECT_TRUE(bad.lists.empty());

    SShell sh;
    c = Attach(sh, false);
    ASSERT_EQ(sh.logins, std::vector<i32>{SDBG_LOGIN_OK});
    c->QeuryDbgableList();
    ASSERT_TRUE(Pump(c, [&] { return !sh.lists.empty(); }));
    ASSERT_EQ(sh.lists[0].size(), 1u);
    EXPECT_EQ(sh.lists[0][0].id, core.Id());
    EXPECT_STREQ(sh.lists[0][0].name, "World1");
    EXPECT_STREQ(sh.lists[0][0].account, "");
    c->SelectDbgTarget(77);
    c->SelectDbgTarget(core.Id());
    ASSERT_TRUE(Pump(c, [&] { return sh.selects.size() == 2; }));
    EXPECT_EQ(sh.selects, (std::vector<i32>{SDBG_SELECT_NOSTATE, SDBG_SELECT_OK}));

    // The watch goes first so that it is in place by the time the breakpoint can stop the state.
    c->AddWatchExpression("hp + 100");
    c->AddWatchExpression("hp + 100");
    c->AddWatchExpression("nosuch.field");
    c->AddBreakPoint("scripts/ai.lua", 12);
    ASSERT_TRUE(Pump(c, [&] { return sh.exprs.size() >= 5; }));
    ASSERT_EQ(sh.breaks.size(), 1u);
    EXPECT_EQ(sh.breaks[0], "\n@scripts/ai.lua@12@In function Tick\n@scripts/boot.lua@3@In main chunk");
    EXPECT_EQ(sh.exprs, (std::vector<std::string>{"@l@n@number@1", "@l@hp@number@2", "@l@name@string@wolf",
                                                  "@w@hp + 100@number@102", "@w@nosuch.field@Unkown@Unkown"}));

    // Text run in the stopped frame changes its local; printing goes to the client while stopped.
    sh.exprs.clear();
    c->DoString("hp = 40 print('seen ' .. name)");
    ASSERT_TRUE(Pump(c, [&] { return sh.exprs.size() >= 5; }));
    EXPECT_TRUE(Has(sh.exprs, "@l@hp@number@40"));
    EXPECT_TRUE(Has(sh.exprs, "@w@hp + 100@number@140"));
    ASSERT_TRUE(Pump(c, [&] {
        std::string all;
        for (auto& p : sh.prints) all += p;
        return all.find("seen wolf") != std::string::npos;
    }));

    // Step over runs Helper without stopping inside it; step out lands on the caller's next line.
    c->StepOver();
    ASSERT_TRUE(Pump(c, [&] { return sh.breaks.size() == 2; }));
    EXPECT_EQ(sh.breaks[1], "\n@scripts/ai.lua@13@In function Tick\n@scripts/boot.lua@3@In main chunk");
    c->StepOut();
    ASSERT_TRUE(Pump(c, [&] { return sh.breaks.size() == 3; }));
    EXPECT_EQ(sh.breaks[2], "\n@scripts/boot.lua@4@In main chunk");

    c->RemoveBreakPoint("scripts/ai.lua", 12);
    c->Go();
    i32 before = core.Rounds();
    ASSERT_TRUE(Pump(c, [&] { return core.Rounds() > before + 2; }));
    std::vector<i32> results = core.Results();
    std::map<i32, int> seen;
    for (i32 r : results) ++seen[r];
    EXPECT_EQ(seen[41], 1) << "the round that was stopped keeps the value set while stopped";
    EXPECT_GE(seen[3], 2);
    EXPECT_EQ(sh.breaks.size(), 3u);
    c->Release();
}

TEST_F(DbgTest, AStateHeldByOneClientIsFreedWhenItLeaves) {
    SCore core(svr);
    SShell first;
    IScriptRemoteDbgClient* a = Attach(first, true);
    ASSERT_EQ(first.selects, std::vector<i32>{SDBG_SELECT_OK});
    a->AddWatchExpression("Rounds");
    a->AddBreakPoint("scripts/boot.lua", 3);
    ASSERT_TRUE(Pump(a, [&] { return first.breaks.size() == 1; }));

    SShell second;
    IScriptRemoteDbgClient* b = Attach(second, true);
    EXPECT_EQ(second.selects, std::vector<i32>{SDBG_SELECT_HELD});
    b->QeuryDbgableList();
    ASSERT_TRUE(Pump(b, [&] { return !second.lists.empty(); }));
    EXPECT_STREQ(second.lists[0][0].account, "dev");

    // Leaving while the state is stopped lets it run on at once.
    i32 rounds = core.Rounds();
    a->Release();
    EXPECT_EQ(first.stops, 1);
    ASSERT_TRUE(Pump(b, [&] { return core.Rounds() > rounds + 2; }));

    ASSERT_TRUE(SelectWhenFree(b, second, core.Id()));
    // The first client's breakpoint and watch went with it: only a pause stops the state now.
    rounds = core.Rounds();
    ASSERT_TRUE(Pump(b, [&] { return core.Rounds() > rounds + 3; }));
    EXPECT_TRUE(second.breaks.empty());
    b->Pause();
    ASSERT_TRUE(Pump(b, [&] { return second.breaks.size() == 1; }));
    auto settle = Clock::now() + std::chrono::milliseconds(200);
    Pump(b, [&] { return Clock::now() > settle; });
    EXPECT_TRUE(second.exprs.size() <= 3u);  // locals only, no watch
    for (const auto& e : second.exprs) EXPECT_EQ(e.rfind("@l@", 0), 0u) << e;
    b->Go();
    b->Release();
}

TEST_F(DbgTest, MalformedFramesCloseTheConnectionAndTheCoreRunsOn) {
    SCore core(svr);
    struct Case {
        const char* what;
        std::string payload;
        int lengthField;
    };
    std::string big(20000, '\x02');
    const Case cases[] = {
        {"length with its high bit set", "\x02", 0x8001},
        {"login one byte short", Login("dev", "s3cret").substr(0, 128), -1},
        {"login one byte long", Login("dev", "s3cret") + "x", -1},
        {"message type 4", "\x04", -1},
        {"frame above the receive buffer", big, -1},
        {"call before a state was selected", std::string("\0Go\0", 4), -1},
    };
    for (const Case& k : cases) {
        int fd = RawConnect(port);
        ASSERT_GE(fd, 0);
        RawFrame(fd, k.payload, k.lengthField);
        EXPECT_TRUE(ClosedByPeer(fd)) << k.what;
        close(fd);
    }

    // A selected state drops a call whose name has no terminating zero, and is free again afterwards.
    int fd = RawConnect(port);
    RawFrame(fd, Login("dev", "s3cret"));
    EXPECT_EQ(RawRead(fd), std::string("\x01\x00", 2));
    std::string sel = "\x03";
    u32 id = core.Id();
    sel.append(reinterpret_cast<const char*>(&id), 4);
    RawFrame(fd, sel);
    EXPECT_EQ(RawRead(fd), std::string("\x03\x00", 2));
    RawFrame(fd, std::string("\0Pause", 6));
    EXPECT_TRUE(ClosedByPeer(fd));
    close(fd);

    SShell sh;
    IScriptRemoteDbgClient* c = Attach(sh, false);
    ASSERT_EQ(sh.logins, std::vector<i32>{SDBG_LOGIN_OK});
    i32 rounds = core.Rounds();
    ASSERT_TRUE(SelectWhenFree(c, sh, id));
    ASSERT_TRUE(Pump(c, [&] { return core.Rounds() > rounds + 2; }));
    c->Release();
}

TEST_F(DbgTest, AClientThatStopsReadingIsDroppedOnceItsSendQueueIsFullAndTheCoreRunsOn) {
    SCore core(svr);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<u16>(port));
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    RawFrame(fd, Login("dev", "s3cret"));
    ASSERT_EQ(RawRead(fd), std::string("\x01\x00", 2));
    // List requests, never reading a reply: the server's queue towards this client fills up.
    const std::string list = std::string("\x01\x00", 2) + static_cast<char>(SDBG_MSG_LIST);
    auto end = Clock::now() + std::chrono::seconds(30);
    size_t sent = 0;
    bool refused = false;
    while (Clock::now() < end && sent < 4000000) {
        ssize_t n = send(fd, list.data(), list.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(list.size())) {
            ++sent;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            refused = true;  // the server closed the connection
            break;
        }
        if (sent % 1024 == 0) {
            pollfd p{fd, POLLRDHUP, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                refused = true;
                break;
            }
        }
    }
    EXPECT_TRUE(refused || ClosedByPeer(fd)) << sent << " requests sent";
    close(fd);

    // Another client is served as before.
    SShell sh;
    IScriptRemoteDbgClient* c = Attach(sh, false);
    ASSERT_EQ(sh.logins, std::vector<i32>{SDBG_LOGIN_OK});
    i32 rounds = core.Rounds();
    ASSERT_TRUE(SelectWhenFree(c, sh, core.Id()));
    ASSERT_TRUE(Pump(c, [&] { return core.Rounds() > rounds + 2; }));
    c->Release();
}

TEST_F(DbgTest, ThreeRefusedLoginsCloseAfterAPause) {
    int fd = RawConnect(port);
    ASSERT_GE(fd, 0);
    RawFrame(fd, Login("", "s3cret"));  // an empty account is refused whatever the validator says
    EXPECT_EQ(RawRead(fd), std::string("\x01\x02", 2));
    RawFrame(fd, Login("dev", "nope"));
    EXPECT_EQ(RawRead(fd), std::string("\x01\x02", 2));
    auto sent = Clock::now();
    RawFrame(fd, Login("dev", "nope2"));
    EXPECT_EQ(RawRead(fd), std::string("\x01\x02", 2));
    RawFrame(fd, Login("dev", "s3cret"));  // not read any more
    EXPECT_TRUE(ClosedByPeer(fd));
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(900));
    close(fd);

}

TEST(DbgClient, FailedConnectionAndCommandsWithoutOne) {
    SShell sh;
    IScriptRemoteDbgClient* c = SCreateScriptDbgClient(&sh);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Go(), 0u);
    c->Start("127.0.0.1", 1, "dev", "s3cret");  // nothing listens on port 1
    EXPECT_EQ(sh.logins, std::vector<i32>{SDBG_LOGIN_NOCONNECT});
    EXPECT_EQ(sh.stops, 0);
    c->Release();
    EXPECT_EQ(sh.stops, 0);
}

TEST(DbgClient, MalformedServerMessagesStopTheClient) {
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ASSERT_EQ(bind(ls, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    ASSERT_EQ(listen(ls, 4), 0);
    socklen_t len = sizeof(sa);
    getsockname(ls, reinterpret_cast<sockaddr*>(&sa), &len);
    int port = ntohs(sa.sin_port);

    struct Case {
        const char* what;
        bool select;       // the fake server lets the client select a state first
        std::string frame;  // raw bytes, length field included
        bool stops;
    };
    std::string entry(sizeof(DbgableInfo), '\0');
    const Case cases[] = {
        {"list whose count is above its entries", false, std::string("\xC6\x00\x02\x02", 4) + entry, true},
        {"empty list", false, std::string("\x02\x00\x02\x00", 4), false},
        {"length with its high bit set", false, std::string("\x05\x80", 2), true},
        {"login reply of three bytes", false, std::string("\x03\x00\x01\x00\x00", 5), true},
        {"call name without its zero", true, std::string("\x06\x00\x00" "Break", 8), true},
    };
    for (const Case& k : cases) {
        SShell sh;
        IScriptRemoteDbgClient* c = SCreateScriptDbgClient(&sh);
        c->Start("127.0.0.1", port, "dev", "s3cret");
        int fd = accept(ls, nullptr, nullptr);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(RawRead(fd).size(), static_cast<size_t>(kSDbgLoginLen)) << k.what;
        RawFrame(fd, std::string("\x01\x00", 2));
        ASSERT_TRUE(Pump(c, [&] { return !sh.logins.empty(); })) << k.what;
        if (k.select) {
            c->SelectDbgTarget(0);
            EXPECT_EQ(RawRead(fd).size(), 5u);
            RawFrame(fd, std::string("\x03\x00", 2));
            ASSERT_TRUE(Pump(c, [&] { return !sh.selects.empty(); })) << k.what;
        }
        ASSERT_EQ(send(fd, k.frame.data(), k.frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(k.frame.size()));
        bool stopped = Pump(c, [&] { return sh.stops > 0; }, k.stops ? 20 : 1);
        EXPECT_EQ(stopped, k.stops) << k.what;
        EXPECT_TRUE(sh.lists.empty() && sh.breaks.empty()) << k.what;
        c->Release();
        close(fd);
    }
    close(ls);
}

TEST(DbgServer, StartStopAndIds) {
    auto* svr = static_cast<SScriptRemoteDbgSvr*>(SCreateScriptRemoteDbgSvr());
    ASSERT_EQ(svr->Start(nullptr, 0), 1u);
    u16 port = svr->GetPort();
    EXPECT_EQ(svr->Start(nullptr, 0), 1u);
    EXPECT_EQ(svr->GetPort(), port);
    int fd = RawConnect(port);  // the default address is the loopback one
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    svr->Stop();
    svr->Stop();
    EXPECT_EQ(svr->IsStarted(), 0u);
    EXPECT_EQ(svr->Start("127.0.0.1", 0), 1u);
    EXPECT_EQ(svr->Start("not an address", 0), 1u);  // already running
    svr->Stop();
    EXPECT_EQ(svr->Start("not an address", 0), 0u);

    // Without a validator nobody gets in.
    ASSERT_EQ(svr->Start(nullptr, 0), 1u);
    fd = RawConnect(svr->GetPort());
    RawFrame(fd, Login("dev", "s3cret"));
    EXPECT_EQ(RawRead(fd), std::string("\x01\x02", 2));
    close(fd);
    svr->Stop();

    // Ids from two threads at once never repeat.
    std::vector<IScriptEnv*> envs[2];
    std::vector<u32> ids[2];
    std::thread t[2];
    for (int k = 0; k < 2; ++k)
        t[k] = std::thread([&, k] {
            for (int i = 0; i < 20; ++i) {
                IScriptEnv* e = SCreateScriptEnv("W", 1);
                ids[k].push_back(svr->RegisterDbgable(e));
                envs[k].push_back(e);
            }
        });
    for (auto& x : t) x.join();
    std::set<u32> all(ids[0].begin(), ids[0].end());
    all.insert(ids[1].begin(), ids[1].end());
    EXPECT_EQ(all.size(), 40u);
    EXPECT_EQ(svr->GetDbgableCount(), 40u);
    for (int k = 0; k < 2; ++k)
        for (size_t i = 0; i < ids[k].size(); ++i) {
            svr->UnRegisterDbgable(ids[k][i]);
            envs[k][i]->Release();
        }
    EXPECT_EQ(svr->GetDbgableCount(), 0u);
    svr->Release();
}

TEST(DbgWire, FramesAreDeliveredWholeAndBounded) {
    IScriptDbgNetServer* ls = CreateScriptDbgNetServer();
    ASSERT_EQ(ls->Open("127.0.0.1", 0), 1u);
    int fd = RawConnect(ls->GetPort());
    ASSERT_GE(fd, 0);
    IScriptDbgNetConnection* c = nullptr;
    for (int i = 0; i < 2000 && !(c = ls->AcceptConnection()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(c, nullptr);
    char buf[64];
    auto recvWithin = [&](char* b, i32 size) {
        for (int i = 0; i < 2000; ++i) {
            if (i32 n = c->Recv(b, size)) return n;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    };

    // An empty frame is skipped; two frames in one segment come one by one.
    std::string two = std::string("\0\0\x03\0abc\x02\0de", 11);
    send(fd, two.data(), two.size(), 0);
    EXPECT_EQ(recvWithin(buf, sizeof(buf)), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(recvWithin(buf, sizeof(buf)), 2);
    EXPECT_EQ(std::string(buf, 2), "de");
    // A payload in pieces comes once, whole.
    send(fd, "\x04\0wx", 4, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(c->Recv(buf, sizeof(buf)), 0);
    send(fd, "yz", 2, 0);
    EXPECT_EQ(recvWithin(buf, sizeof(buf)), 4);
    EXPECT_EQ(std::string(buf, 4), "wxyz");

    // Sending: the largest payload goes, one byte more is refused without writing anything.
    std::string max(32767, 'm');
    EXPECT_EQ(c->Send(max.data(), 32767), 1u);
    EXPECT_EQ(c->Send(max.data(), 32768), 0u);
    EXPECT_EQ(c->Send(max.data(), 0), 0u);
    std::string got = RawRead(fd);
    EXPECT_EQ(got.size(), 32767u);
    EXPECT_EQ(c->IsConnecting(), 1u);

    // A frame larger than the caller's buffer closes the connection.
    send(fd, "\x10\0", 2, 0);
    send(fd, std::string(16, 'q').data(), 16, 0);
    char small[8];
    for (int i = 0; i < 2000 && c->IsConnecting(); ++i) {
        c->Recv(small, sizeof(small));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(c->IsConnecting(), 0u);
    EXPECT_TRUE(ClosedByPeer(fd));
    c->Release();
    close(fd);
    ls->Release();
}

TEST(DbgWire, CallsAreDeliveredToTheGateObject) {
    IScriptEnv* env = SCreateScriptEnv("World1", 1);
    SSinkPrinter sink;
    env->ResetCurPrinter(&sink);
    SScriptDbgHooker hooker;
    auto deliver = [&](const std::string& name, const std::function<void(SScriptValPacker&)>& fill) {
        char msg[kSDbgRPCMax];
        msg[0] = 0;
        std::memcpy(msg + 1, name.c_str(), name.size() + 1);
        i32 head = static_cast<i32>(name.size()) + 2;
        SScriptValPacker p(msg + head, kSDbgRPCMax - head);
        fill(p);
        return SScriptDbgDeliverRPC(env, "Orvane.Debug.C2SRPCGate", &hooker, "SScriptDbgHooker", msg,
                                    head + p.GetPackedSize());
    };
    EXPECT_EQ(deliver("AddBreakPoint", [](SScriptValPacker& p) { p.PushVal("a.lua"); p.PushVal(i32{7}); }), 1u);
    EXPECT_EQ(hooker.GetBreakPointCount(), 1u);
    // Missing values raise the binding's error inside the protected call: nothing reaches the hooker.
    EXPECT_EQ(deliver("AddBreakPoint", [](SScriptValPacker& p) { p.PushVal("b.lua"); }), 1u);
    EXPECT_EQ(deliver("NoSuchCall", [](SScriptValPacker& p) { p.PushVal("c.lua"); }), 1u);
    EXPECT_EQ(hooker.GetBreakPointCount(), 1u);
    EXPECT_EQ(deliver("AddWatchExpression", [](SScriptValPacker& p) { p.PushVal("x + 1"); }), 1u);
    EXPECT_EQ(hooker.GetWatchCount(), 1u);
    EXPECT_EQ(deliver("RemoveBreakPoint", [](SScriptValPacker& p) { p.PushVal("a.lua"); p.PushVal(i32{8}); }), 1u);
    EXPECT_EQ(hooker.GetBreakPointCount(), 1u);
    EXPECT_EQ(deliver("RemoveBreakPoint", [](SScriptValPacker& p) { p.PushVal("a.lua"); p.PushVal(i32{7}); }), 1u);
    EXPECT_EQ(hooker.GetBreakPointCount(), 0u);
    EXPECT_EQ(deliver("StepInto", [](SScriptValPacker&) {}), 1u);
    char noZero[] = {0, 'G', 'o'};
    EXPECT_EQ(SScriptDbgDeliverRPC(env, "Orvane.Debug.C2SRPCGate", &hooker, "SScriptDbgHooker", noZero, 3), 0u);

    // A Break text too long for one call travels without its value.
    std::string longText(5000, 'x');
    SScriptDBGRPCCaller call(nullptr, "Break");
    EXPECT_EQ(call.PushVal(longText.c_str()), 0u);
    EXPECT_EQ(call.GetPackedSize(), 0);
    EXPECT_EQ(call.DoCall(), 0u);
    env->Release();
}
