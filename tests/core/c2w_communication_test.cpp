// Center-world communication and the world's client router, driven on real runner threads: each core of the
// test is a task core whose runner thread runs the closures the test hands it, so that thread-local state
// (the communication, the current runner) stays as in a running server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "compress/mlzocompressor.h"
#include "core/center_communication.h"
#include "core/center_module_mgr.h"
#include "core/named_script_call.h"
#include "core/protocol_size_cs.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "core/world_module_mgr.h"
#include "script/center_script_lib.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "tests/support/closure_core.h"
#include "tests/support/test_support.h"

namespace {

// Shared log of the recording modules below. It has no lock: modules append from runner threads
// inside a closure, and the test reads it after Run has returned.
std::vector<std::string> g_events;

// Stands in for every center module and turns each callback into one line of text, such as "world
// SCenterMailMgr 2 7 2" for sender 2, first byte 7 and length 2. It reads msg[0], so a message
// must have at least one byte.
class RecCenter : public ICenterLogicModule {
public:
    explicit RecCenter(u32 slot) : m_name(g_CenterModuleRegs[slot].name) {}
    void ProcessWorldMsg(u32 w, const u8* msg, int len) override {
        g_events.push_back("world " + m_name + " " + std::to_string(w) + " " + std::to_string(msg[0]) + " " +
                           std::to_string(len));
    }
    void OnWorldConnect(u32 w) override { g_events.push_back("up " + m_name + " " + std::to_string(w)); }
    void OnWorldDisconnect(u32 w) override { g_events.push_back("down " + m_name + " " + std::to_string(w)); }

private:
    std::string m_name;
};

class RecWorld : public IWorldLogicModule {
public:
    // The world id is ignored, so lines from both worlds look the same. Tests that must tell them
    // apart let one world process its messages, compare, and clear g_events before the other.
    RecWorld(u32 slot, u32) : m_name(g_WorldModuleRegs[slot].name) {}
    void ProcessClientMsg(int player, const u8* msg, int len) override {
        g_events.push_back("client " + m_name + " " + std::to_string(player) + " " + std::to_string(msg[0]) + " " +
                           std::to_string(len));
    }
    void ProcessCenterMsg(const u8* msg, int len) override {
        g_events.push_back("center " + m_name + " " + std::to_string(msg[0]) + " " + std::to_string(len));
    }

private:
    std::string m_name;
};

// A core whose runner thread runs the test's closures one at a time until the runner is stopped.
class TaskCore final : public orvtest::SClosureCore {
public:
    explicit TaskCore(SRUNNER_CORE_TYPE type) : SClosureCore(type) {}
    // The script state (with the table of its kind) and the compressor; on the core's thread.
    void Setup(const char* name) {
        IScriptEnv* env = SCreateScriptEnv(name, 1);
        SetScriptEnv(env);
        // The core type decides which library is opened, so SCallWorld exists in the center's
        // scripts and SCallCenter in those of the worlds.
        if (GetCoreType() == SRCT_CENTER) tolua_orv_center_all_open(env->GetState());
        else tolua_orv_world_all_open(env->GetState());
        SetCompressor(SCreateMiniLzoCompressor());
    }
    // Runs a chunk and returns the global number name (-1 when it is no number).
    double Num(const char* name) {
        // The chunk stores the value in __n if it is a number and -1 otherwise. Zero counts as
        // true in Lua, so a global holding 0 comes back as 0, while a real -1 looks the same as a
        // missing global.
        double v = -1;
        Run([&] {
            std::string text = std::string("__n = type(") + name + ") == 'number' and " + name + " or -1";
            GetScriptEnv()->DoString(text.c_str());
            // GetGlobal leaves a value on the script stack; restoring the remembered top keeps
            // repeated calls from piling values up.
            i32 top = GetScriptEnv()->GetTopIdx();
            // The value passes through a float, which is exact for whole numbers up to 16777216,
            // far above what these tests compare.
            float f = -1;
            if (GetScriptEnv()->GetGlobal("__n", 0, nullptr) && GetScriptEnv()->ToVal(-1, f)) v = f;
            GetScriptEnv()->SetTopIdx(top);
        });
        return v;
    }
    void Do(const std::string& text) {
        // A failing assert inside the chunk makes DoString return false, so checks written in Lua
        // are reported as test failures together with their text.
        Run([&] { EXPECT_TRUE(GetScriptEnv()->DoString(text.c_str())) << text; });
    }
};

std::string g_Sent;  // what the router sent to players: "index:bytes" per message
// The first four bytes of a player object are its own pool index, which RouterTest::SetUp writes
// there; the log can therefore name the receiver.
i32 SendToClient(void* player, const u8* msg, int len, u32) {
    i32 index;
    std::memcpy(&index, player, 4);
    g_Sent += std::to_string(index) + ":" + std::string(reinterpret_cast<const char*>(msg), len) + ";";
    return 1;
}
u32 g_Recorded = 0;

// A center and two worlds on real runners, with rings of the given sizes toward each side.
class C2WTest : public ::testing::Test {
protected:
    void SetUp() override { Start(1 << 20, 1 << 20); }
    void Start(u32 toCenter, u32 toWorld) {
        // The script path is relative, so the process moves into the temporary directory before
        // the file is written. TearDown moves out again before m_dir is destroyed.
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p scripts"), 0);
        // Hello treats missing arguments as 0, Boom raises an error, and the last function has a
        // name of exactly 31 characters for the test of name cutting.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.Hello(p, a, b) hello = (a or 0) + (b or 0) end\n"
                                       "function C2SGate.Boom(p) error('boom') end\n"
                                       "function C2SGate." + std::string(31, 'x') + "(p) cut = 1 end\n"));
        g_events.clear();
        // Both factories are set before the module managers are constructed and initialised, so
        // that the managers get recording modules; TearDown clears them.
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* { return new RecCenter(slot); });
        SSetWorldModuleFactory([](u32 slot, u32 w) -> IWorldLogicModule* { return new RecWorld(slot, w); });
        m_runners = SCreateRunnerMgr(3);
        // Runner 0 is the center and runners 1 and 2 are the worlds, so a world's id is also its
        // runner index. m_cores uses that index too, while m_worlds and m_worldMods use id - 1.
        for (u32 w = 1; w <= 2; ++w) ASSERT_TRUE(m_runners->ConnectRunner(0, w, toCenter, 16384, toWorld, 16384));
        m_centerMods = std::make_unique<SCenterModuleMgr>();
        for (u32 w = 0; w < 2; ++w) m_worldMods[w] = std::make_unique<SWorldModuleMgr>(w + 1);
        for (u32 i = 0; i < 3; ++i) {
            m_cores[i] = std::make_unique<TaskCore>(i == 0 ? SRCT_CENTER : SRCT_WORLD);
            // The core is attached before the runner's thread starts, so the thread has something
            // to run from its first pass.
            ASSERT_TRUE(m_runners->GetRunner(i)->SetCore(m_cores[i].get()));
            ASSERT_TRUE(m_runners->GetRunner(i)->Startup());
        }
        // Setup, Bind and Init run as a closure because the communication and script state are
        // thread-local: done on the test's thread, they would be missing where the messages are
        // handled.
        Center().Run([&] {
            Center().Setup("Center");
            m_center.Bind(&Center(), m_centerMods.get(), m_runners, 2);
            ASSERT_TRUE(m_center.Init());
        });
        for (u32 w = 1; w <= 2; ++w) {
            World(w).Run([&, w] {
                World(w).Setup(w == 1 ? "World1" : "World2");
                m_worlds[w - 1].Bind(&World(w), m_worldMods[w - 1].get(), m_runners, w);
                ASSERT_TRUE(m_worlds[w - 1].Init());
            });
        }
    }
    // The order matters. Unit needs the threads that ran Init, so it comes while the runners are
    // still up. The cores may go only after WaitForAll, when no thread can be running them, and
    // the runner manager is released last.
    void TearDown() override {
        Center().Run([&] { m_center.Unit(); });
        for (u32 w = 1; w <= 2; ++w) World(w).Run([&, w] { m_worlds[w - 1].Unit(); });
        m_runners->ShutdownAll();
        m_runners->WaitForAll();
        for (auto& c : m_cores) c.reset();
        m_runners->Release();
        SSetCenterModuleFactory(nullptr);
        SSetWorldModuleFactory(nullptr);
        ASSERT_EQ(chdir("/"), 0);
    }
    TaskCore& Center() { return *m_cores[0]; }
    TaskCore& World(u32 w) { return *m_cores[w]; }
    // One center pass's messaging, then one of each world.
    void Exchange() {
        // The center's pass also flushes what it has batched for the worlds. The worlds then
        // handle that and flush their own batches, which the second center pass collects.
        Center().Run([&] { m_center.ProcessWorldMsg(); });
        for (u32 w = 1; w <= 2; ++w) {
            World(w).Run([&, w] {
                m_worlds[w - 1].ProcessCenterMsg();
                m_worlds[w - 1].FlushMsgToCenter();
            });
        }
        Center().Run([&] { m_center.ProcessWorldMsg(); });
    }

    orvtest::TempDir m_dir;
    IRunnerMgr* m_runners = nullptr;
    std::unique_ptr<TaskCore> m_cores[3];
    std::unique_ptr<SCenterModuleMgr> m_centerMods;
    std::unique_ptr<SWorldModuleMgr> m_worldMods[2];
    SCenterCommunication m_center;
    SWorldCommunication m_worlds[2];
};

TEST_F(C2WTest, WorldIdsAndTheLargestMessage) {
    std::string big(SC2W_MAX_MSG, 'x');
    big[0] = 7;  // SWorldFriendAgentMgr's center id
    Center().Run([&] {
        u8 m[3] = {5, 1, 2};  // SWorldChatMgr
        // With two worlds the valid ids are 1 and 2, so both neighbours of that range are refused.
        EXPECT_EQ(SSendMsgToWorld(0, m, 3), 0);
        EXPECT_EQ(SSendMsgToWorld(3, m, 3), 0);
        EXPECT_EQ(SSendMsgToWorld(1, m, 3), 1);
        EXPECT_EQ(SSendMsgToWorld(SWORLD_ID_ALL, m, 3), 1);
        // The limit is inclusive: a message of SC2W_MAX_MSG bytes passes and one byte more is
        // refused. The 15356 expected below is that size.
        EXPECT_EQ(SSendMsgToWorld(2, big.data(), static_cast<i32>(big.size())), 1);
        EXPECT_EQ(SSendMsgToWorld(2, big.data(), static_cast<i32>(big.size()) + 1), 0);
        m_center.ProcessWorldMsg();
    });
    World(1).Run([&] { m_worlds[0].ProcessCenterMsg(); });
    // Two equal lines, one from the message to world 1 and one from the message to every world.
    EXPECT_EQ(g_events, (std::vector<std::string>{"center SWorldChatMgr 5 3", "center SWorldChatMgr 5 3"}));
    g_events.clear();
    World(2).Run([&] { m_worlds[1].ProcessCenterMsg(); });
    EXPECT_EQ(g_events, (std::vector<std::string>{"center SWorldChatMgr 5 3", "center SWorldFriendAgentMgr 7 15356"}));

    // Toward the center: first byte 7 reaches the mail service with the sender's id; 10 and above reach none.
    g_events.clear();
    World(2).Run([&] {
        u8 m[2] = {7, 0}, n[2] = {10, 0};
        EXPECT_EQ(SSendMsgToCenter(m, 2), 1u);
        // Being accepted says only that the message entered the batch. No module takes 10, yet the
        // send returns 1 and the center drops it later.
        EXPECT_EQ(SSendMsgToCenter(n, 2), 1u);
        EXPECT_EQ(SSendMsgToCenter(big.data(), static_cast<int>(big.size()) + 1), 0u);
        EXPECT_EQ(m_worlds[1].FlushMsgToCenter(), 1u);
    });
    Center().Run([&] { m_center.ProcessWorldMsg(); });
    EXPECT_EQ(g_events, (std::vector<std::string>{"world SCenterMailMgr 2 7 2"}));
}

TEST_F(C2WTest, ScriptCallsBothWaysWithPackedValues) {
    for (u32 w = 1; w <= 2; ++w) {
        // The colon form must pass the table as self, which adds 1000: 5 + 40 + 3 + 1000 = 1048.
        // Without self the arguments would shift and the sum could not come out.
        World(w).Do("Probe = {} function Probe:Got(n, s, t) got = n + t.k + #s + (self == Probe and 1000 or 0) end\n"
                    "Flat = {} function Flat.Got(a) flat = a end");
    }
    // The third parameter exposes an extra argument: it must be nil, otherwise 99 is added and -5
    // * 10 + 2 = -48 becomes 51.
    Center().Do("CProbe = {} function CProbe.Got(a, b, c) cgot = a * 10 + b + (c == nil and 0 or 99) end");
    // The result tells whether the call was sent, not whether it ran: 'Nowhere:Got' gives 1 though
    // world 1 has no such table. World 0, a name of 256 characters and a missing name fail at the
    // sender.
    Center().Do("assert(SCallWorld(2, 'Probe:Got', 5, 'abc', {k = 40}) == 1)\n"
                "assert(SCallWorld(-2, 'Flat.Got', 7) == 1)\n"
                "assert(SCallWorld(1, 'Nowhere:Got', 1) == 1)\n"
                "assert(SCallWorld(0, 'Flat.Got', 1) == 0)\n"
                "assert(SCallWorld(1, string.rep('n', 256)) == 0)\n"
                "assert(SCallWorld(1) == 0)");
    for (u32 w = 1; w <= 2; ++w) World(w).Do("assert(SCallCenter('CProbe.Got', -5, 2) == 1)");
    Exchange();
    EXPECT_EQ(World(2).Num("got"), 1048);
    // Probe exists in world 1 as well, so -1 proves that the call went to world 2 alone.
    EXPECT_EQ(World(1).Num("got"), -1);
    EXPECT_EQ(World(1).Num("flat"), 7);
    EXPECT_EQ(World(2).Num("flat"), 7);
    EXPECT_EQ(Center().Num("cgot"), -48);

    // SCallCenterCB reaches the center's "SWCallBack" with the world's id and both texts.
    Center().Do("function SWCallBack(w, a, b) cb = w * 100 + #a + #b * 10 end");
    World(2).Run([&] { EXPECT_EQ(SCallCenterCB("ab", "xyz"), 1u); });
    Exchange();
    EXPECT_EQ(Center().Num("cb"), 232);
}

// A coroutine has a stack of its own: the values come from the caller's, not from the environment's.
TEST_F(C2WTest, ScriptCallsFromACoroutinePackTheCoroutinesArguments) {
    World(1).Do("Flat = {} function Flat.Got(a, b) flat = a * 10 + b end");
    Center().Do("CProbe = {} function CProbe.Got(a, b) cgot = a * 10 + b end");
    // The 3 exists only on the coroutine's stack, passed in through x. Packed correctly it gives 3
    // * 10 + 4 = 34 in the world, and the 6 below gives 6 * 10 + 2 = 62 in the center.
    Center().Do("coroutine.wrap(function(x) assert(SCallWorld(1, 'Flat.Got', x, 4) == 1) end)(3)");
    World(1).Do("coroutine.wrap(function(x) assert(SCallCenter('CProbe.Got', x, 2) == 1) end)(6)");
    Exchange();
    EXPECT_EQ(World(1).Num("flat"), 34);
    EXPECT_EQ(Center().Num("cgot"), 62);
}

TEST_F(C2WTest, WorldStatesReachEveryModuleInOrder) {
    // Sends the notice by hand from world w. The reported worldId is separate from the sender,
    // which lets the first case claim id 7 from world 1. State 1 reports startup and state 2
    // shutdown.
    auto noti = [&](u32 w, u32 worldId, i32 state) {
        World(w).Run([&] {
            u8 buf[64];
            i32 head = SW2CRPCPackHeader("SNotiWorldState", buf, sizeof buf);
            // The values follow the header directly, so the packer gets only the rest of the
            // buffer, and the length sent is the header plus the packed size.
            SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
            packer.PushVal(worldId);
            packer.PushVal(state);
            SSendMsgToCenter(buf, head + packer.GetPackedSize());
            m_worlds[w - 1].FlushMsgToCenter();
        });
        Center().Run([&] { m_center.ProcessWorldMsg(); });
    };
    noti(1, 7, 1);  // an id outside 1..N changes nothing
    EXPECT_TRUE(g_events.empty());
    noti(2, 2, 1);
    // One line per module slot. This must be an ASSERT, because the loop below indexes g_events up
    // to SCM_COUNT.
    ASSERT_EQ(g_events.size(), static_cast<size_t>(SCM_COUNT));
    for (u32 i = 0; i < SCM_COUNT; ++i) {
        EXPECT_EQ(g_events[i], std::string("up ") + g_CenterModuleRegs[i].name + " 2");
    }
    // World 2 alone is not enough; the answer turns to 1 once world 1 has reported too.
    EXPECT_EQ(m_center.IsAllWorldStartupReady(), 0);
    noti(1, 1, 1);
    EXPECT_EQ(m_center.IsAllWorldStartupReady(), 1);
    EXPECT_EQ(m_center.IsAllWorldShutdownReady(), 0);
    g_events.clear();
    noti(1, 1, 2);
    noti(2, 2, 2);
    // World 1 reported its shutdown first, so the log opens with its round and closes with that of
    // world 2.
    EXPECT_EQ(g_events.front(), "down SGCrossSvr 1");
    EXPECT_EQ(g_events.back(), "down SCenterCrtAtyMgr 2");
    EXPECT_EQ(m_center.IsAllWorldShutdownReady(), 1);
}

class SmallRingTest : public C2WTest {
protected:
    // Toward each world a ring too small for three full batches.
    void SetUp() override { Start(1 << 20, 20000); }
};

TEST_F(SmallRingTest, AFullRingKeepsTheBatchForTheNextFlush) {
    std::string m(5000, 'r');
    m[0] = 9;  // SWorldAucAgentMgr
    u32 accepted = 0;
    Center().Run([&] {
        // Random bytes, different in every message, do not compress: each batch nearly fills the ring.
        std::mt19937 rnd(7);
        for (int i = 0; i < 12; ++i) {
            // Starts at 1 to leave the module id in byte 0 untouched.
            for (size_t k = 1; k < m.size(); ++k) m[k] = static_cast<char>(rnd());
            // The send returns 1 or 0, so the sum is the number of accepted messages. Twelve make
            // 60000 bytes, three times the ring, so some must be refused.
            accepted += static_cast<u32>(SSendMsgToWorld(1, m.data(), 5000));
        }
        m_center.ProcessWorldMsg();
    });
    EXPECT_LT(accepted, 12u);
    u32 held = 0;
    Center().Run([&] { held = m_center.GetMessager(1)->GetBatch().GetUsed(); });
    // Bytes still in the batch after a pass show that the flush found no room and kept them
    // instead of dropping them.
    EXPECT_GT(held, 0u);
    // Addressed to every world, the full one refuses and the other takes it; the send still says 1.
    i64 all = 0;
    Center().Run([&] {
        all = SSendMsgToWorld(SWORLD_ID_ALL, m.data(), 5000);
        m_center.ProcessWorldMsg();
    });
    EXPECT_EQ(all, 1);
    World(2).Run([&] { m_worlds[1].ProcessCenterMsg(); });
    EXPECT_EQ(g_events, std::vector<std::string>{"center SWorldAucAgentMgr 9 5000"});
    g_events.clear();
    // The first pass empties the ring, the center then has room to flush the batch it held, and
    // the second pass reads that batch.
    World(1).Run([&] { m_worlds[0].ProcessCenterMsg(); });
    Center().Run([&] { m_center.ProcessWorldMsg(); });
    World(1).Run([&] { m_worlds[0].ProcessCenterMsg(); });
    // Every accepted message arrived once, none of the refused ones.
    EXPECT_EQ(g_events.size(), accepted);
    for (const auto& e : g_events) EXPECT_EQ(e, "center SWorldAucAgentMgr 9 5000");
}

TEST(RemoteCallRoots, OnlyModuleGlobalsAreReachable) {
    const char* const* roots = SGetCenterRemoteCallRoots();
    EXPECT_TRUE(SIsScriptRootAllowed("CTeamMgr:ReqCreate", roots));
    EXPECT_TRUE(SIsScriptRootAllowed("CSignupMgr.Sign", roots));
    EXPECT_TRUE(SIsScriptRootAllowed("GM:SendLog", roots));
    EXPECT_FALSE(SIsScriptRootAllowed("SRemoteStopServer", roots));
    // The root must match as a whole: CTeamMgrX begins with an allowed name and is still refused.
    EXPECT_FALSE(SIsScriptRootAllowed("CTeamMgrX:ReqCreate", roots));
    EXPECT_FALSE(SIsScriptRootAllowed("string.rep", roots));
    EXPECT_FALSE(SIsScriptRootAllowed("", roots));

    IScriptEnv* env = SCreateScriptEnv("Center", 1);
    ASSERT_TRUE(env->DoString("CTeamMgr = {} function CTeamMgr:Probe(v) hit = v end "
                              "function Stop() stopped = 1 end"));
    // Builds a call message with the single value 5 and runs it directly on env, without runners
    // or rings. A null allow list lifts the restriction on roots.
    auto call = [&](const char* name, const char* const* allow) {
        u8 buf[128];
        i32 head = SWS2GRPCPackHeader(name, buf, sizeof buf);
        SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
        packer.PushVal(5);
        return SRunNamedScriptCall(env, buf, static_cast<u32>(head + packer.GetPackedSize()), 2, allow);
    };
    EXPECT_EQ(call("CTeamMgr:Probe", roots), 1);
    EXPECT_EQ(call("Stop", roots), 0);
    // Checks the effects as well as the return values: the allowed call delivered its 5, and the
    // refused one did not run at all.
    EXPECT_TRUE(env->DoString("assert(hit == 5 and stopped == nil)"));
    // Between the cores of one process any path resolves.
    EXPECT_EQ(call("Stop", nullptr), 1);
    EXPECT_TRUE(env->DoString("assert(stopped == 1)"));
    // A name whose zero lies beyond the message is refused.
    u8 cut[6] = {1, 0, 9, 'S', 't', 'o'};
    // The allow list is null, so the root check cannot be the reason for this refusal.
    EXPECT_EQ(SRunNamedScriptCall(env, cut, sizeof cut, 2, nullptr), 0);
    env->Release();
}

// ---- the client router ----

class RouterTest : public C2WTest {
protected:
    void SetUp() override {
        C2WTest::SetUp();
        g_Sent.clear();
        g_Recorded = 0;
        SWorldPlayerOps ops;
        ops.sendToClient = SendToClient;
        // Recording is wanted for every player, so g_Recorded counts each packet that gets as far
        // as the recorder.
        ops.isNeedRecordProtocol = [](void*) -> u32 { return 1; };
        ops.recordC2SProtocol = [](void*, const u8*, int) { ++g_Recorded; };
        SSetWorldPlayerOps(ops);
        ASSERT_TRUE(g_Players.alloc.Create(16, 4));
        // Slots: two players, one whose id was cleared, one let go (it no longer names itself).
        for (i32& idx : m_slot) {
            idx = g_Players.alloc.AllocIdx();
            ASSERT_GE(idx, 0);
            // blocks ends up one above the highest index handed out, which makes it the first
            // index outside the pool in the tests below.
            g_Players.blocks = std::max(g_Players.blocks, idx + 1);
        }
        for (u32 i = 0; i < 4; ++i) {
            // Word 0 is the object's own index and word 1 its id. Slots 0 and 1 are valid with ids
            // 100 and 101, slot 2 has id 0, and slot 3 carries the index of slot 0, so it does not
            // match its place.
            u32 head[2] = {static_cast<u32>(i == 3 ? m_slot[0] : m_slot[i]), i == 2 ? 0u : 100u + i};
            std::memcpy(SPlayerPoolObject(m_slot[i]), head, sizeof head);
        }
    }
    i32 m_slot[4] = {};
    // The pool and the player operations are global, so they are reset here for later tests; the
    // base class then stops the runners.
    void TearDown() override {
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
        SSetWorldPlayerOps(SWorldPlayerOps());
        C2WTest::TearDown();
    }
    // Runs on world 1's thread, where the router finds that world's communication and modules. The
    // result is 1 for an accepted packet and 0 for a refused one.
    i64 Route(int player, const std::string& msg) {
        i64 r = -1;
        World(1).Run([&] { r = SProcessPlayerMsg(player, reinterpret_cast<const u8*>(msg.data()), msg.size()); });
        return r;
    }
    // len includes the id byte, so Pkt(8, 1) is an id with no body.
    static std::string Pkt(u8 id, size_t len) {
        std::string m(len, '\0');
        m[0] = static_cast<char>(id);
        return m;
    }
    // A script call has id 0 in byte 0, the name in bytes 1..32 padded with zeros, and packed
    // values from byte 33 on. A name of 32 characters leaves no terminating zero.
    static std::string Rpc(const std::string& name, const std::string& vals = "") {
        std::string m(33, '\0');
        std::memcpy(&m[1], name.data(), std::min<size_t>(name.size(), 32));
        return m + vals;
    }
};

TEST_F(RouterTest, SizesIdsAndPlayers) {
    struct {
        u8 id;
        size_t len;
        i64 accepted;
    } cases[] = {
        {1, 4, 0},   {1, 6, 0},   {8, 1, 1},   {8, 2, 0},   {21, 677, 1}, {21, 676, 0}, {3, 13, 1},
        {16, 33, 1}, {16, 32, 0}, {14, 15, 1}, {2, 1, 1},   {2, 900, 1},  {17, 3, 1},   {22, 1, 0},
        {137, 1, 0}, {255, 4, 0},
    };
    const int p = m_slot[0];
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.len));
        EXPECT_EQ(Route(p, Pkt(c.id, c.len)), c.accepted);
    }
    EXPECT_EQ(Route(p, ""), 0);
    // The player slot: id cleared, let go, outside the pool.
    for (int bad : {m_slot[2], m_slot[3], g_Players.blocks, -1}) EXPECT_EQ(Route(bad, Pkt(8, 1)), 0) << bad;
    // The accepted module messages reach their modules; 2 has none.
    std::string who = " " + std::to_string(p) + " ";
    // Six lines for eight accepted packets: the two with id 2 pass the checks but go to no module.
    std::vector<std::string> expect = {"client SNpcSet" + who + "8 1",   "client SPlayerSet" + who + "21 677",
                                       "client SNpcSet" + who + "3 13",  "client SSkillMgr" + who + "16 33",
                                       "client SItemMgr" + who + "14 15", "client SWorldChatMgr" + who + "17 3"};
    EXPECT_EQ(g_events, expect);
    // Every packet that passed the checks was shown to the watch recorder first.
    EXPECT_EQ(g_Recorded, 8u);
}

TEST_F(RouterTest, EchoAndClientScriptCalls) {
    const int p = m_slot[1];
    // The literal is split because a hex escape takes as many hex digits as follow, and a to d are
    // hex digits. The whole packet comes back, id included.
    EXPECT_EQ(Route(p, std::string("\x01" "abcd", 5)), 1);
    EXPECT_EQ(g_Sent, std::to_string(p) + ":\x01" "abcd;");

    std::string vals(64, '\0');
    i32 packed = 0;
    World(1).Run([&] {
        SScriptValPacker packer(vals.data(), 64);
        packer.PushVal(3);
        packer.PushVal(4);
        packed = packer.GetPackedSize();
    });
    // Cut to the packed size, so that the unused part of the 64 bytes is not unpacked as further
    // values.
    vals.resize(packed);
    EXPECT_EQ(Route(p, Rpc("Hello", vals)), 1);
    EXPECT_EQ(World(1).Num("hello"), 7);
    EXPECT_EQ(Route(p, Rpc("Hello")), 1);  // exactly 33 bytes: the player only
    // Both arguments were nil, so Hello stored 0. That replaces the earlier 7 and proves the call
    // ran.
    EXPECT_EQ(World(1).Num("hello"), 0);
    EXPECT_EQ(Route(p, Rpc("Hello").substr(0, 32)), 0);
    EXPECT_EQ(Route(p, Rpc("Missing")), 0);
    // The function exists but raises an error, which the router reports as 0, just like a missing
    // one.
    EXPECT_EQ(Route(p, Rpc("Boom")), 0);
    EXPECT_EQ(Route(p, Rpc("Hello", "\x7f")), 0);  // values that do not unpack
    // A name filling bytes 1..32 without a zero is cut to 31 characters.
    EXPECT_EQ(Route(p, Rpc(std::string(32, 'x'))), 1);
    EXPECT_EQ(World(1).Num("cut"), 1);
}

}  // namespace
