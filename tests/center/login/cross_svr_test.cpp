// The cross-server link against plain loopback sockets playing the other side, on a clock the test moves.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "center/login/cross_svr.h"
#include "compress/mlzocompressor.h"
#include "core/named_script_call.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "tests/net/net_test_util.h"

namespace {

u32 g_now = 1000;
u32 FakeNow() { return g_now; }

std::vector<std::string> g_log;
void Sink(const char* line) { g_log.emplace_back(line); }

std::string U32(u32 v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A raw peer: a socket, the bytes it has received and whether the other side closed it.
struct Peer {
    int fd = -1;
    std::string in;
    bool closed = false;

    explicit Peer(int f) : fd(f) {
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    Peer(const Peer&) = delete;
    ~Peer() {
        if (fd >= 0) close(fd);
    }
    void Drain() {
        char b[4096];
        for (;;) {
            ssize_t r = recv(fd, b, sizeof b, 0);
            if (r > 0) {
                in.append(b, static_cast<size_t>(r));
                continue;
            }
            if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
            return;
        }
    }
    // The next whole packet body, when one is there.
    bool Next(std::string& body) {
        if (in.size() < 4) return false;
        u32 n = static_cast<u8>(in[0]) | (static_cast<u8>(in[1]) << 8) | (static_cast<u8>(in[2]) << 16) |
                (static_cast<u32>(static_cast<u8>(in[3])) << 24);
        if (in.size() < 4 + n) return false;
        body = in.substr(4, n);
        in.erase(0, 4 + n);
        return true;
    }
    bool Send(const std::string& body) { return nettest::WriteAll(fd, nettest::Frame(body).data(), body.size() + 4); }
};

// A connection to 127.0.0.1:port leaving from the local address from.
int DialFrom(const char* from, u16 port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in src{};
    src.sin_family = AF_INET;
    inet_pton(AF_INET, from, &src.sin_addr);
    sockaddr_in dst = nettest::Loopback(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Steps the link (and drains the peers) every millisecond until pred holds; bounded by real time.
template <class Pred>
bool PumpUntil(SGCrossSvr& link, std::initializer_list<Peer*> peers, Pred pred, u32 ms = 5000) {
    return nettest::WaitFor(
        [&] {
            link.Breathe();
            for (Peer* p : peers) p->Drain();
            return pred();
        },
        ms);
}

// Steps the child link until the parent's listener takes its connection; the accepted socket, -1 if none came.
int AcceptChild(SGCrossSvr& link, int listenFd) {
    int fd = -1;
    nettest::WaitFor([&] {
        link.Breathe();
        pollfd q{listenFd, POLLIN, 0};
        if (poll(&q, 1, 0) == 1) fd = accept(listenFd, nullptr, nullptr);
        return fd >= 0;
    });
    return fd;
}

SCrossCfg ParentCfg(u16 port) {
    SCrossCfg c;
    c.svrType = 1;
    c.svrId = 100;
    c.warSvrId = 100;
    std::snprintf(c.warSvrIp, sizeof c.warSvrIp, "127.0.0.1");
    c.warGatePort = port;
    c.warClientPort = 6100;
    c.hostCnt = 3;
    c.nodes[0].svrId = 7;
    std::snprintf(c.nodes[0].svrIp, sizeof c.nodes[0].svrIp, "127.0.0.1");
    c.nodes[0].clientPort = 6007;
    // A name, resolved when the link starts.
    c.nodes[1].svrId = 8;
    std::snprintf(c.nodes[1].svrIp, sizeof c.nodes[1].svrIp, "localhost");
    c.nodes[1].clientPort = 6008;
    c.nodes[2].svrId = 9;
    std::snprintf(c.nodes[2].svrIp, sizeof c.nodes[2].svrIp, "127.0.0.3");
    return c;
}

struct ParentLink : ::testing::Test {
    SGCrossSvr link;
    u16 port = 0;
    void SetUp() override {
        g_now = 1000;
        g_log.clear();
        link.SetClock(FakeNow);
        link.SetLogSink(Sink);
        for (int attempt = 0; attempt < 5 && !port; ++attempt) {
            u16 p = nettest::FreePort();
            link.UseCfg(ParentCfg(p));
            if (link.Init()) port = p;
            else link.Unit();
        }
        ASSERT_NE(port, 0);
    }
    // A peer from address from that sent first as its first packet; true once the link has taken it in
    // (registered in a slot or closed).
    std::unique_ptr<Peer> Connect(const char* from, const std::string& first) {
        auto p = std::make_unique<Peer>(DialFrom(from, port));
        if (p->fd >= 0 && !first.empty()) p->Send(first);
        return p;
    }
};

TEST_F(ParentLink, RegistrationTakesOnlyTheSlotsIdFromTheSlotsAddress) {
    struct Case {
        const char* from;
        std::string first;
        i32 slot;  // -1: closed
    } cases[] = {
        {"127.0.0.1", U32(7), 0},
        {"127.0.0.1", U32(8), 1},               // "localhost" resolves to the peer's address
        // Before any closed case: a closed connection's slot comes back to the link's three a moment after
        // the peer sees the close, and a connection that finds no slot is closed unlogged.
        {"127.0.0.2", U32(7), -1},              // no slot names 127.0.0.2
        {"127.0.0.1", U32(7), -1},              // slot 0 is taken
        {"127.0.0.1", U32(7) + "x", -1},        // five bytes
        {"127.0.0.1", U32(42), -1},             // no such child
        {"127.0.0.1", U32(9), -1},              // slot 2 belongs to 127.0.0.3
        {"127.0.0.1", std::string("\0\0", 2), -1},  // a ping is not a registration
    };
    std::vector<std::unique_ptr<Peer>> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " first of " + std::to_string(c.first.size()) + " bytes");
        u32 before = link.ChildCount();
        auto p = Connect(c.from, c.first);
        ASSERT_GE(p->fd, 0);
        if (c.slot < 0) {
            EXPECT_TRUE(PumpUntil(link, {p.get()}, [&] { return p->closed; }));
            EXPECT_EQ(link.ChildCount(), before);
        } else {
            EXPECT_TRUE(PumpUntil(link, {p.get()}, [&] { return link.IsChildConnected(c.slot) == 1; }));
            EXPECT_EQ(link.ChildCount(), before + 1);
            kept.push_back(std::move(p));
        }
    }
    // The refused address was closed before it could register and was logged.
    bool logged = false;
    for (const std::string& l : g_log) logged |= l.find("refused from 127.0.0.2") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(link.IsChildConnected(2), 0);
}

TEST_F(ParentLink, TheListenerIsBoundToWarSvrIpAndToNothingElse) {
    // WarSvrIp is 127.0.0.1: the port answers there, and another loopback address of this machine is refused.
    auto dial = [this](const char* to) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in dst = nettest::Loopback(port);
        inet_pton(AF_INET, to, &dst.sin_addr);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) == 0;
        close(fd);
        return ok;
    };
    EXPECT_TRUE(dial("127.0.0.1"));
    EXPECT_FALSE(dial("127.0.0.2"));
    EXPECT_FALSE(dial("127.1.2.3"));
}

TEST_F(ParentLink, SilentPendingConnectionIsClosedAfterThirtySeconds) {
    auto p = Connect("127.0.0.1", "");
    ASSERT_GE(p->fd, 0);
    // Taken into the pending list (on a busy machine that can take a while), then held while the clock stays
    // at 30 s.
    ASSERT_TRUE(PumpUntil(link, {p.get()}, [&] { return link.GetPendingCount() == 1; }));
    g_now += 30000;
    PumpUntil(link, {p.get()}, [] { return false; }, 100);
    EXPECT_FALSE(p->closed);
    g_now += 1;
    EXPECT_TRUE(PumpUntil(link, {p.get()}, [&] { return p->closed; }));
}

TEST_F(ParentLink, RegisteredChildIsPingedAndDroppedAfterThirtySecondsOfSilence) {
    auto p = Connect("127.0.0.1", U32(7));
    ASSERT_TRUE(PumpUntil(link, {p.get()}, [&] { return link.IsChildConnected(0) == 1; }));
    std::string body;
    g_now += 5000;
    ASSERT_TRUE(PumpUntil(link, {p.get()}, [&] { return p->Next(body); }));
    EXPECT_EQ(body, std::string("\0\0", 2));

    // A one-byte packet is no sign of life; a ping is.
    g_now += 10000;
    p->Send(std::string("\0\0", 2));
    PumpUntil(link, {p.get()}, [] { return false; }, 200);
    const u32 lastSign = g_now;
    g_now += 20000;
    p->Send(std::string("\0", 1));
    PumpUntil(link, {p.get()}, [] { return false; }, 200);
    g_now = lastSign + 30000;
    PumpUntil(link, {p.get()}, [] { return false; }, 100);
    EXPECT_EQ(link.IsChildConnected(0), 1);
    g_now += 1;
    EXPECT_TRUE(PumpUntil(link, {p.get()}, [&] { return p->closed; }));
    EXPECT_EQ(link.GetChildConnection(0), nullptr);
    EXPECT_EQ(link.ChildCount(), 0u);

    // The freed slot takes the same child again.
    auto again = Connect("127.0.0.1", U32(7));
    EXPECT_TRUE(PumpUntil(link, {again.get()}, [&] { return link.IsChildConnected(0) == 1; }));
}

TEST_F(ParentLink, NamedCallsFromAChildReachOnlyTheAllowedRoots) {
    const char* root = SGetCenterRemoteCallRoots()[0];
    ASSERT_NE(root, nullptr);
    IScriptEnv* env = SCreateScriptEnv("Center", 1);
    ASSERT_NE(env, nullptr);
    std::string setup = std::string(root) + " = {} function " + root +
                        ":Mark(v) hits = (hits or 0) + v end "
                        "Evil = {} function Evil:Mark(v) evil = v end function Mark(v) bare = v end "
                        "CChatMgr = {} function CChatMgr:GlobalMsg(v) said = v end "
                        "function CChatMgr:SysMsgToPlayer(v) told = v end function CChatMgr:ChgSpyLv(v) spy = v end "
                        "function CChatMgr:LeagueMsg(v) leagued = v end";
    ASSERT_EQ(env->DoString(setup.c_str()), 1u);
    link.SetScriptEnv(env);

    auto p = Connect("127.0.0.1", U32(7));
    ASSERT_TRUE(PumpUntil(link, {p.get()}, [&] { return link.IsChildConnected(0) == 1; }));
    auto call = [&](const std::string& name, u32 v) {
        u8 vals[32];
        SScriptValPacker packer(vals, sizeof vals);
        packer.PushVal(v);
        std::string body("\x01\x00", 2);
        body += static_cast<char>(name.size());
        body += name;
        body += '\0';
        body.append(reinterpret_cast<char*>(vals), static_cast<size_t>(packer.GetPackedSize()));
        p->Send(body);
    };
    g_log.clear();
    call(std::string(root) + ":Mark", 5);
    call("Evil:Mark", 6);
    call("Mark", 7);
    // Server-wide and league chat come only from a parent: the host refuses them from a child, and takes its
    // other calls.
    call("CChatMgr:GlobalMsg", 8);
    call("CChatMgr:SysMsgToPlayer", 9);
    call("CChatMgr:LeagueMsg", 10);
    call("CChatMgr:ChgSpyLv", 2);
    call(std::string(root) + ":Mark", 1);
    EXPECT_TRUE(PumpUntil(link, {p.get()}, [&] { return env->DoString("assert(hits == 6)") == 1; }));
    EXPECT_EQ(env->DoString("assert(evil == nil and bare == nil)"), 1u);
    EXPECT_EQ(env->DoString("assert(said == nil and told == nil and leagued == nil and spy == 2)"), 1u);
    size_t refused = 0;
    for (const std::string& l : g_log) refused += l.find("Cross rpc refused from child 0") != std::string::npos;
    EXPECT_EQ(refused, 5u);
    link.Unit();
    env->Release();
}

TEST_F(ParentLink, LookupsOfChildrenAndGates) {
    EXPECT_EQ(link.FindValidChildSvr(8), 1);
    EXPECT_EQ(link.FindValidChildSvr(100), -1);
    EXPECT_EQ(link.CrossFindChildSvrIdx(100), -2);
    EXPECT_EQ(link.CrossFindChildSvrIdx(9), 2);
    EXPECT_EQ(link.CrossFindChildSvrIdx(55), -3);
    u32 port = 1;
    EXPECT_STREQ(link.CrossFindClientGate(100, port), "127.0.0.1");
    EXPECT_EQ(port, 6100u);
    EXPECT_STREQ(link.CrossFindClientGate(8, port), "localhost");
    EXPECT_EQ(port, 6008u);
    EXPECT_STREQ(link.CrossFindClientGate(55, port), "");
    EXPECT_EQ(port, 0u);
    u8 m[2] = {0, 0};
    EXPECT_EQ(link.SendMsgToChildSvr(0, m, 0), 0);   // free slot
    EXPECT_EQ(link.SendMsgToChildSvr(3, m, 2), 0);   // outside the slots
    auto p = Connect("127.0.0.1", U32(7));
    ASSERT_TRUE(PumpUntil(link, {p.get()}, [&] { return link.IsChildConnected(0) == 1; }));
    EXPECT_EQ(link.SendMsgToChildSvr(0, nullptr, 0), 1);
    EXPECT_EQ(link.SendMsgToChildSvr(0, nullptr, 2), 0);
}

std::string g_lgWar;
void LgWarSink(const u8* d, u32 n) { g_lgWar.assign(reinterpret_cast<const char*>(d), n); }

// The child's side against a plain listener as its parent.
TEST(ChildLink, RegistersPingsAndReconnectsAfterSilence) {
    g_now = 1000;
    nettest::Listener parent;
    ASSERT_GE(parent.fd, 0);
    SCrossCfg c;
    c.svrType = 0;
    c.svrId = 7;
    c.warSvrId = 100;
    std::snprintf(c.warSvrIp, sizeof c.warSvrIp, "127.0.0.1");
    c.warGatePort = parent.port;
    SGCrossSvr link;
    link.SetClock(FakeNow);
    link.UseCfg(c);
    ASSERT_EQ(link.Init(), 1u);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int fd = AcceptChild(link, parent.fd);
        ASSERT_GE(fd, 0);
        Peer p(fd);
        std::string body;
        ASSERT_TRUE(PumpUntil(link, {&p}, [&] { return p.Next(body); }));
        EXPECT_EQ(body, U32(7));
        EXPECT_EQ(link.IsParentConnected(), 1);
        g_now += 5000;
        ASSERT_TRUE(PumpUntil(link, {&p}, [&] { return p.Next(body); }));
        EXPECT_EQ(body, std::string("\0\0", 2));
        // Silence of the parent past 30 s ends the link and a new attempt starts.
        g_now += 25001;
        EXPECT_TRUE(PumpUntil(link, {&p}, [&] { return p.closed; }));
    }
    link.Unit();
}

TEST(ChildLink, LeagueWarDataWithABadLengthOrAnUnknownIdIsIgnored) {
    g_now = 1000;
    g_lgWar.clear();
    ICompressor* z = SCreateMiniLzoCompressor();
    ASSERT_NE(z, nullptr);
    nettest::Listener parent;
    SCrossCfg c;
    c.svrType = 0;
    c.svrId = 7;
    std::snprintf(c.warSvrIp, sizeof c.warSvrIp, "127.0.0.1");
    c.warGatePort = parent.port;
    SGCrossSvr link;
    link.SetClock(FakeNow);
    link.SetCompressor(z);
    link.SetLgWarSink(LgWarSink);
    link.UseCfg(c);
    ASSERT_EQ(link.Init(), 1u);
    const int fd = AcceptChild(link, parent.fd);
    ASSERT_GE(fd, 0);
    Peer p(fd);
    std::string body;
    ASSERT_TRUE(PumpUntil(link, {&p}, [&] { return p.Next(body); }));

    const std::string plain = "league war block";
    u8 packed[128];
    u32 m = sizeof packed;
    ASSERT_EQ(z->Compress(packed, m, reinterpret_cast<const u8*>(plain.data()), plain.size(), 1), 1);
    const std::string data(reinterpret_cast<char*>(packed), m);
    p.Send(std::string("\x05\x00", 2) + U32(m + 1) + data);         // says one byte more than it carries
    p.Send(std::string("\x06\x00", 2) + U32(m) + data);             // no such message
    p.Send(std::string("\x05\x00", 2) + U32(m) + data.substr(1) + "x");  // does not unpack
    PumpUntil(link, {&p}, [] { return false; }, 300);
    EXPECT_EQ(g_lgWar, "");
    p.Send(std::string("\x05\x00", 2) + U32(m) + data);
    EXPECT_TRUE(PumpUntil(link, {&p}, [&] { return g_lgWar == plain; }));
    link.Unit();
    z->Release();
}

TEST(ChildLink, NoParentAddressOrPortMeansNoAttempt) {
    nettest::Listener parent;
    for (const char* ip : {"", "127.0.0.1"}) {
        SCrossCfg c;
        c.svrType = 0;
        c.svrId = 7;
        std::snprintf(c.warSvrIp, sizeof c.warSvrIp, "%s", ip);
        c.warGatePort = ip[0] ? 0 : parent.port;
        SGCrossSvr link;
        link.UseCfg(c);
        ASSERT_EQ(link.Init(), 1u);
        for (int i = 0; i < 50; ++i) link.Breathe();
        EXPECT_EQ(parent.Accept(200), -1) << ip;
        EXPECT_EQ(link.IsParentConnected(), 0);
        link.Unit();
    }
}

// Two links in one process: a child registers with the parent, both run each other's named calls, and the
// parent's league-war data reaches the child intact.

TEST(TwoLinks, ChildAndParentExchangeCallsAndLeagueWarData) {
    g_now = 1000;
    g_lgWar.clear();
    ICompressor* z = SCreateMiniLzoCompressor();
    ASSERT_NE(z, nullptr);
    const char* root = SGetCenterRemoteCallRoots()[0];
    IScriptEnv* envs[2] = {SCreateScriptEnv("Parent", 1), SCreateScriptEnv("Child", 1)};
    for (IScriptEnv* e : envs) {
        ASSERT_NE(e, nullptr);
        std::string setup = std::string(root) + " = {} function " + root + ":Mark(v) hits = (hits or 0) + v end "
                            "CChatMgr = {} function CChatMgr:GlobalMsg(v) said = v end "
                            "function CChatMgr:SysMsgToPlayer(v) told = v end "
                            "function CChatMgr:LeagueMsg(v) leagued = v end";
        ASSERT_EQ(e->DoString(setup.c_str()), 1u);
    }
    SGCrossSvr parent, child;
    u16 port = 0;
    parent.SetClock(FakeNow);
    parent.SetScriptEnv(envs[0]);
    parent.SetCompressor(z);
    for (int attempt = 0; attempt < 5 && !port; ++attempt) {
        u16 p = nettest::FreePort();
        parent.UseCfg(ParentCfg(p));
        if (parent.Init()) port = p;
        else parent.Unit();
    }
    ASSERT_NE(port, 0);
    SCrossCfg c;
    c.svrType = 0;
    c.svrId = 8;
    c.warSvrId = 100;
    std::snprintf(c.warSvrIp, sizeof c.warSvrIp, "127.0.0.1");
    c.warGatePort = port;
    child.UseCfg(c);
    child.SetClock(FakeNow);
    child.SetScriptEnv(envs[1]);
    child.SetCompressor(z);
    child.SetLgWarSink(LgWarSink);
    ASSERT_EQ(child.Init(), 1u);

    auto both = [&](auto pred, u32 ms = 5000) {
        return nettest::WaitFor(
            [&] {
                parent.Breathe();
                child.Breathe();
                return pred();
            },
            ms);
    };
    ASSERT_TRUE(both([&] { return parent.IsChildConnected(1) == 1 && child.IsParentConnected() == 1; }));

    u8 vals[16];
    SScriptValPacker packer(vals, sizeof vals);
    packer.PushVal(4u);
    const std::string mark = std::string(root) + ":Mark";
    EXPECT_EQ(child.SendRpcToParent(mark.c_str(), vals, static_cast<u32>(packer.GetPackedSize())), 1);
    EXPECT_EQ(parent.SendRpcToChild(1, mark.c_str(), vals, static_cast<u32>(packer.GetPackedSize())), 1);
    EXPECT_EQ(parent.SendRpcToChild(0, mark.c_str(), vals, 0), 0);  // slot 0 is not connected
    for (IScriptEnv* e : envs) EXPECT_TRUE(both([&] { return e->DoString("assert(hits == 4)") == 1; }));

    // Server-wide and league chat come down only: the child runs them from its parent, the parent refuses them
    // from the child (the mark after them shows that the parent has read them).
    const u32 size = static_cast<u32>(packer.GetPackedSize());
    for (const char* chat : {"CChatMgr:GlobalMsg", "CChatMgr:SysMsgToPlayer", "CChatMgr:LeagueMsg"}) {
        EXPECT_EQ(parent.SendRpcToChild(1, chat, vals, size), 1) << chat;
        child.SendRpcToParent(chat, vals, size);
    }
    EXPECT_EQ(child.SendRpcToParent(mark.c_str(), vals, size), 1);
    EXPECT_TRUE(both([&] { return envs[1]->DoString("assert(said == 4 and told == 4 and leagued == 4)") == 1; }));
    EXPECT_TRUE(both([&] { return envs[0]->DoString("assert(hits == 8)") == 1; }));
    EXPECT_EQ(envs[0]->DoString("assert(said == nil and told == nil and leagued == nil)"), 1u);

    std::string block(20000, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7) % 13);
    EXPECT_EQ(parent.SendLgWarSaveData(1, reinterpret_cast<const u8*>(block.data()), 20000), 1);
    EXPECT_TRUE(both([&] { return g_lgWar.size() == block.size(); }));
    EXPECT_EQ(g_lgWar, block);

    // The link stays up across pings in both directions for a minute of the clock.
    for (int i = 0; i < 12; ++i) {
        g_now += 5000;
        both([] { return false; }, 100);  // short rounds: let pings cross
        if (i % 4 == 3) {
            ASSERT_EQ(parent.IsChildConnected(1), 1) << i;
            ASSERT_EQ(child.IsParentConnected(), 1) << i;
        }
    }
    parent.Unit();
    child.Unit();
    for (IScriptEnv* e : envs) e->Release();
    z->Release();
}

}  // namespace
