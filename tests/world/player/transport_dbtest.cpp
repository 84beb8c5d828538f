// A world core's player set and transport driven by a fake center: the test pushes the center's messages into
// the world's ring and reads what the world sends back, while the world runs its passes on a runner thread
// against the shared database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "center/login/cplayer_shrdata.h"
#include "compress/mlzocompressor.h"
#include "core/c2w_messager.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/svr_startup_cfg.h"
#include "core/world_core.h"
#include "db/db_procedure.h"
#include "net/net_connection.h"
#include "net/sock.h"
#include "script/script_helper.h"
#include "script/world_script_lib.h"
#include "tests/support/db_support.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/playerset.h"
#include "world/player/world_player_modules.h"

namespace {

// A client connection that keeps what the world sends and hands over what the test queues.
class FakeConn final : public IConnection {
public:
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    i32 SendPak(const u8* body, u32 length) override {
        std::lock_guard<std::mutex> g(mu);
        sent.emplace_back(reinterpret_cast<const char*>(body), length);
        return 1;
    }
    const u8* RecvPak(u32& length) override {
        length = 0;
        return nullptr;
    }
    i32 Send(const u8*, u32) override { return 0; }
    const u8* Recv(u32) override { return nullptr; }
    i32 Shutdown() override { return 1; }
    i32 IsConnected() override { return 1; }
    u16 GetPeerInfo(const char*& address, u16& port) override {
        address = "127.0.0.9";
        port = 5000;
        return port;
    }
    u16 GetLocalInfo(const char*& address, u16& port) override { return GetPeerInfo(address, port); }
    // Whether a packet beginning with these bytes was sent.
    bool Got(const std::string& head) {
        std::lock_guard<std::mutex> g(mu);
        for (const auto& s : sent)
            if (s.compare(0, head.size(), head) == 0) return true;
        return false;
    }
    std::mutex mu;
    std::vector<std::string> sent;
};

// Runs closures on runner 1's thread, where the world core is the current core.
class TaskCore final : public IRunnerCore {
public:
    void CoreProc(const std::atomic<u32>* stop) override {
        std::unique_lock<std::mutex> lock(m_mu);
        while (!stop->load()) {
            if (!m_cv.wait_for(lock, std::chrono::milliseconds(1), [&] { return m_task != nullptr; })) continue;
            std::function<void()> task = std::move(m_task);
            m_task = nullptr;
            lock.unlock();
            task();
            lock.lock();
            m_done = true;
            m_cv.notify_all();
        }
    }
    void Run(std::function<void()> task) {
        std::unique_lock<std::mutex> lock(m_mu);
        m_task = std::move(task);
        m_done = false;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_done; });
    }

private:
    std::mutex m_mu;
    std::condition_variable m_cv;
    std::function<void()> m_task;
    bool m_done = true;
};

u32 g_ClockOffset = 0;
u32 TestClock() { return static_cast<u32>(SUnixTimeStamp()) + g_ClockOffset; }

// What the world sent the center, each message as text: named calls as "Name(v,v,...)", module messages as
// "msg <first byte> <second byte> <length>".
class CenterSink final : public IC2WMsgSink {
public:
    void OnMessage(const u8* msg, u32 len) override {
        if (msg[0] != 1) {
            got.push_back("msg " + std::to_string(msg[0]) + " " + std::to_string(len > 1 ? msg[1] : 0) + " " +
                          std::to_string(len));
            return;
        }
        u32 n = msg[1];
        std::string s(reinterpret_cast<const char*>(msg + 2), n);
        s += "(";
        u32 at = 2 + n + 1;
        bool first = true;
        while (at < len) {
            u8 tag = msg[at++];
            std::string v;
            if ((tag == 'i' || tag == 'u') && at + 4 <= len) {
                u32 x;
                std::memcpy(&x, msg + at, 4);
                at += 4;
                v = tag == 'i' ? std::to_string(static_cast<i32>(x)) : std::to_string(x);
            } else if (tag == 's' && at + 2 <= len) {
                u16 l;
                std::memcpy(&l, msg + at, 2);
                at += 2;
                v = std::string(reinterpret_cast<const char*>(msg + at), l);
                at += l + 1u;
            } else {
                v = "?";
                at = len;
            }
            s += (first ? "" : ",") + v;
            first = false;
        }
        got.push_back(s + ")");
    }
    std::vector<std::string> got;
};

class WorldPlayers : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p scripts/player settings/player"), 0);
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua", "C2SGate = {}\n"));
        ASSERT_TRUE(orvtest::WriteFile("scripts/player/preload.lua",
                                       "PlayerEvent = {}\nentered = 0\nleft = 0\n"
                                       "function PlayerEvent.OnEnterGame(p) entered = entered + 1 end\n"
                                       "function PlayerEvent.OnLeaveGame(p) left = left + 1 end\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini", "[PlayerCommonVar]\nplayersave_max_interval=300\n"));
        g_CfgMgr = SCreateLogicCfgMgr();
        ASSERT_EQ(SRegPlayerCfg(g_CfgMgr), 1u);
        ASSERT_EQ(g_CfgMgr->LoadAll(), 1u);
        ASSERT_TRUE(g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), 16));
        g_Players.blocks = 16;
        SSetWorldPlayerOps(SGetWorldPlayerOps());
        // Only this subsystem's modules; every other slot idles.
        SSetWorldModuleFactory([](u32 slot, u32) -> IWorldLogicModule* {
            return slot == SWM_PLAYERSET || slot == SWM_PLAYERTRANSPORT ? SMakeWorldPlayerWorldModule(slot) : nullptr;
        });
        runners = SCreateRunnerMgr(2);
        ASSERT_TRUE(runners->ConnectRunner(0, 1, 1 << 20, 16384, 1 << 20, 16384));
        world = std::make_unique<SWorldCore>(1, runners);
        ASSERT_TRUE(runners->GetRunner(1)->SetCore(&task));
        ASSERT_TRUE(runners->GetRunner(1)->Startup());
        std::string port = std::to_string(db.port);
        std::string cfgText;
        for (const char* sec : {"Db", "LogDb"}) {
            cfgText += std::string("[") + sec + "]\r\nHostName=" + db.host + "\r\nUser=" + db.user + "\r\nPwd=" +
                       db.password + "\r\nDBName=" + (sec[0] == 'D' ? db.dataDb : db.logDb) + "\r\nPort=" + port +
                       "\r\n";
        }
        startupCfg = static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create());
        ASSERT_EQ(startupCfg->ReloadMem(cfgText.c_str(), nullptr), 1u);
        bool ok = false;
        OnWorld([&] {
            ASSERT_TRUE(world->InitCoreBase());
            ASSERT_TRUE(world->InitDBProcs(startupCfg, 0));
            world->SetCompressor(SCreateMiniLzoCompressor());
            IScriptEnv* env = SCreateScriptEnv("World1", 1);
            world->SetScriptEnv(env);
            ASSERT_TRUE(tolua_orv_world_all_open(env->GetState()));
            ASSERT_TRUE(world->GetCommunication().Init());
            ASSERT_TRUE(world->GetModuleMgr().Init());
            world->GetScheduler().Start();
            Trans().SetClock(TestClock);
            ok = true;
        });
        ASSERT_TRUE(ok);
        g_ClockOffset = 0;
        for (auto& s : shared) {
            s.ChgCenterShrIData(SPSC_DB_INDEX, -1);
            s.ChgCenterShrIData(SPSC_HOME_SVRID, SGetSvrId());
        }
    }
    void TearDown() override {
        if (world) {
            OnWorld([&] {
                world->GetModuleMgr().Unit();
                world->UnitDBProcs();
                world->UnitCoreBase();
                world->GetCommunication().Unit();
                world->SetScriptEnv(nullptr);
                world->SetCompressor(nullptr);
            });
        }
        if (runners) {
            runners->ShutdownAll();
            runners->WaitForAll();
        }
        world.reset();
        // The set lets go of the players still in it.
        EXPECT_EQ(UsedSlots(), 0);
        if (runners) runners->Release();
        if (startupCfg) startupCfg->Release();
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
        SSetWorldModuleFactory(nullptr);
        SSetWorldPlayerOps(SWorldPlayerOps());
        if (g_CfgMgr) {
            g_CfgMgr->UnloadAll();
            g_CfgMgr->Release();
            g_CfgMgr = nullptr;
        }
        ASSERT_EQ(chdir("/"), 0);
    }

    void OnWorld(std::function<void()> fn) {
        task.Run([&] {
            SCurRunnerCoreScope scope(world.get(), 1);
            fn();
        });
    }
    SRunner* Runner(u32 i) { return static_cast<SRunner*>(runners->GetRunner(i)); }
    SPlayerSet& Set() { return *SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET); }
    SWorldPlayerTransport& Trans() { return *SGetWorldModuleAs<SWorldPlayerTransport>(SWM_PLAYERTRANSPORT); }

    // The center's side.
    void Handoff(u32 id, const char* name, IConnection* conn, SCWPlayerShrData* sh, u32 len = 141,
                 u32 tpl = 0, i32 x = -1) {
        std::string m(141, '\0');
        m[0] = 4;
        std::memcpy(&m[2], &id, 4);
        std::snprintf(&m[6], 50, "uuid-%u", id);
        std::memcpy(&m[56], &conn, 8);
        std::memcpy(&m[64], &sh, 8);
        std::strncpy(&m[72], name, 16);
        std::strncpy(&m[89], "account", 31);
        std::memcpy(&m[121], &tpl, 4);
        i32 pos[3] = {x, x, x};
        std::memcpy(&m[129], pos, 12);
        ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(m.data()), len));
    }
    template <class... V>
    void CallWorld(const char* name, V... vals) {
        u8 buf[4096];
        i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
        ASSERT_GT(head, 0);
        SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
        ASSERT_TRUE((packer.PushVal(vals) && ...));
        ASSERT_TRUE(Runner(1)->PushPack(0, buf, static_cast<u32>(head + packer.GetPackedSize())));
    }
    // One world pass (and its batch flushed), then what reached the center.
    void Pass() {
        OnWorld([&] {
            world->Pass();
            world->GetCommunication().FlushMsgToCenter();
        });
        Drain();
    }
    void Drain() {
        u32 len = 0;
        while (u8* p = Runner(0)->PopPack(1, len)) reader.Dispatch(p, len, lzo.get(), center);
    }
    bool Sent(const std::string& s) const {
        for (const auto& g : center.got)
            if (g == s) return true;
        return false;
    }
    bool SentPrefix(const std::string& s) const {
        for (const auto& g : center.got)
            if (g.compare(0, s.size(), s) == 0) return true;
        return false;
    }
    // Passes, 35 ms apart so that the transport's task works each time, until done() or about 20 s.
    bool PassUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            Pass();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(35));
        }
        return false;
    }
    SPlayer* Player(u32 id) {
        SPlayer* p = nullptr;
        OnWorld([&] { p = Set().FindPlayer(id); });
        return p;
    }
    i32 UsedSlots() { return g_Players.alloc.GetUsedCount(); }

    orvtest::DbConfig db;
    orvtest::TempDir dir;
    IRunnerMgr* runners = nullptr;
    TaskCore task;
    std::unique_ptr<SWorldCore> world;
    SIniConfigHelper* startupCfg = nullptr;
    SCWPlayerShrData shared[16];
    FakeConn conns[16];
    CenterSink center;
    SC2WReader reader{9, SC2W_CENTER_UNPACK};
    struct LzoRelease {
        void operator()(ICompressor* c) const { c->Release(); }
    };
    std::unique_ptr<ICompressor, LzoRelease> lzo{SCreateMiniLzoCompressor()};
};

TEST_F(WorldPlayers, HandoffCreatesThePlayerAndBringsItOnline) {
    Handoff(7, "Alice", &conns[0], &shared[0], 141, 3, 5);
    Pass();
    SPlayer* p = Player(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetState(), SPS_INGAME);
    EXPECT_EQ(p->IsAttached(), 1u);
    EXPECT_STREQ(p->GetName(), "Alice");
    EXPECT_STREQ(p->GetAccount(), "account");
    EXPECT_STREQ(p->GetUUIDStr(), "uuid-7");
    EXPECT_EQ(p->GetEnterPos().mapId, 3u);
    EXPECT_EQ(p->GetIP(), SSockStrToIP("127.0.0.9"));
    EXPECT_TRUE(Sent("Trans:EndTrans(7,1)"));
    // The current-player message, then the sync end and the new role's system check.
    EXPECT_TRUE(conns[0].Got(std::string("\x04\x07\0\0\0uuid-7", 11)));
    EXPECT_TRUE(conns[0].Got("\x18"));
    EXPECT_TRUE(conns[0].Got(std::string("\x02\x06" "ChkSys", 8)));
    OnWorld([&] {
        i32 n = -1;
        SGetScriptEnv()->DoString("__n = entered");
        SGetScriptEnv()->GetGlobal("__n", 0, nullptr);
        SGetScriptEnv()->ToVal(-1, n);
        SGetScriptEnv()->Pop(1);
        EXPECT_EQ(n, 1);
    });

    // A negative coordinate keeps the saved position; the same id again is refused, the first player stays.
    Handoff(8, "Bob", &conns[1], &shared[1], 141, 3, -1);
    Handoff(7, "Alice2", &conns[2], &shared[2]);
    Pass();
    ASSERT_NE(Player(8), nullptr);
    EXPECT_EQ(Player(8)->GetEnterPos().mapId, 0u);
    EXPECT_TRUE(Sent("Trans:ReqLogout(7,0)"));
    EXPECT_STREQ(Player(7)->GetName(), "Alice");
    EXPECT_EQ(UsedSlots(), 2);

    // A hand-off of any other length is refused before a field is read.
    center.got.clear();
    Handoff(9, "Carl", &conns[3], &shared[3], 140);
    Pass();
    EXPECT_EQ(Player(9), nullptr);
    EXPECT_TRUE(SentPrefix("GM:SendLog(4,Login hand-off of 140 bytes refused"));
    EXPECT_FALSE(SentPrefix("Trans:ReqLogout"));
}

TEST_F(WorldPlayers, LogoutLeadsThroughTheRoutinesAndFreesThePoolEntry) {
    Handoff(11, "Ann", &conns[0], &shared[0]);
    Handoff(12, "Ben", &conns[1], &shared[1]);
    Pass();
    ASSERT_NE(Player(11), nullptr);
    ASSERT_NE(Player(12), nullptr);
    EXPECT_EQ(UsedSlots(), 2);
    OnWorld([&] {
        Set().FindPlayer(11)->ReqLogoutToRoleLs();
        Set().FindPlayer(12)->ReqLogout();
        EXPECT_EQ(Trans().TransState(11), 2u);
        // A player on its way out cannot ask to change worlds.
        EXPECT_EQ(Trans().ReqTransToMap(Set().FindPlayerIdx(12), 5, 0), 0u);
    });
    EXPECT_TRUE(conns[1].Got(std::string("\x09\x08", 2)));
    // The two go offline one after the other, in id order.
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(11,1)"); }));
    EXPECT_FALSE(Sent("Trans:ReqLogout(12,0)"));
    EXPECT_TRUE(conns[0].Got(std::string("\x02\x09" "PrExit2Ls", 11)));
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(12,0)"); }));
    EXPECT_EQ(Player(11), nullptr);
    EXPECT_EQ(Player(12), nullptr);
    EXPECT_EQ(UsedSlots(), 0);
    OnWorld([&] {
        EXPECT_EQ(Trans().GetLogoutCount(), 0u);
        EXPECT_EQ(Trans().GetSecondPhaseCount(), 0);
        EXPECT_EQ(Set().GetCount(), 0);
    });
}

// Fills the world's data-connection request ring behind a call that sleeps, so that the next call is refused
// until the sleep ends. Returns the number of calls queued.
// Long enough for the transport's first passes, which begin a second after the scheduler starts.
constexpr u32 kRingHoldMs = 8000;

int FillDataRing(u32 sleepMs) {
    IProcedure* proc = SGetProcedure(-1);
    IProcArgs* args = proc->GetArgsInterface();
    u8 ctx[6] = {0xEE, 0, 0, 0, 0, 0};
    args->Begin("orvtest_sleep");
    args->Push(static_cast<int>(sleepMs));
    args->End(ctx, sizeof ctx);
    if (!proc->CallProcedure()) return 0;
    // Big records first, then ever smaller ones, until not even a call without a blob fits.
    std::string blob(200000, 'a');
    int n = 1;
    for (u32 size = 200000;; size /= 10) {
        for (; n < 100000; ++n) {
            args->Begin("orvtest_sleep");
            args->Push(0);
            if (size > 0) args->Push(SBinary{blob.data(), size});
            args->End(ctx, sizeof ctx);
            if (!proc->CallProcedure()) break;
        }
        if (size == 0) break;
    }
    return n;
}

TEST_F(WorldPlayers, FinalSaveRefusedByAFullRingIsRetriedAndThePlayerKept) {
    Handoff(21, "Cid", &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(21), nullptr);
    OnWorld([&] {
        ASSERT_LT(FillDataRing(kRingHoldMs), 100000);
        Set().FindPlayer(21)->ToLogout();
    });
    // While the ring stays full, every pass tries the final save again and the player stays.
    ASSERT_TRUE(PassUntil([&] {
        u32 failed = 0;
        OnWorld([&] { failed = Set().FindPlayer(21)->GetDBMgr().GetFailedSaves(); });
        return failed >= 3;
    }));
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(21);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->IsFinalSaveQueued(), 0u);
        EXPECT_EQ(p->IsAttached(), 1u);
        ASSERT_NE(Trans().FindLogout(21), nullptr);
        EXPECT_EQ(Trans().FindLogout(21)->phase, 0u);
    });
    EXPECT_FALSE(SentPrefix("Trans:ReqLogout"));
    // Once the ring drains the save goes out, its answer comes back and the player is let go.
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(21,0)"); }));
    EXPECT_EQ(Player(21), nullptr);
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_FALSE(SentPrefix("GM:SendLog(4,Player 21"));
}

TEST_F(WorldPlayers, LogoutDeadlineForcesTheEndAndSaysWhenTheSaveIsLost) {
    Handoff(31, "Dan", &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(31), nullptr);
    OnWorld([&] {
        ASSERT_LT(FillDataRing(kRingHoldMs), 100000);
        Set().FindPlayer(31)->ToLogout();
    });
    g_ClockOffset = kLogoutSeconds + 2;
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(31,0)"); }));
    EXPECT_EQ(Player(31), nullptr);
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_TRUE(SentPrefix("GM:SendLog(1,Dan Logout outoftime "));
    EXPECT_TRUE(Sent("GM:SendLog(4,Player 31 Dan destroyed at the logout deadline without its final save,4)"))
        << ::testing::PrintToString(center.got);
}

TEST_F(WorldPlayers, ShuttingDownKicksAtMostFivePlayersATick) {
    for (u32 i = 0; i < 12; ++i) Handoff(100 + i, ("P" + std::to_string(i)).c_str(), &conns[i], &shared[i]);
    Pass();
    auto leaving = [&] {
        int n = 0;
        OnWorld([&] {
            for (u32 i = 0; i < 12; ++i) n += Set().FindPlayer(100 + i)->GetState() == SPS_LEAVING;
        });
        return n;
    };
    ASSERT_EQ(leaving(), 0);
    OnWorld([&] {
        world->PrepareShutdown();
        Set().TimeTrigger10FPS();
    });
    EXPECT_EQ(leaving(), 5);
    // The first five in id order got kick reason 2.
    EXPECT_TRUE(conns[4].Got(std::string("\x09\x02", 2)));
    EXPECT_FALSE(conns[5].Got(std::string("\x09\x02", 2)));
    OnWorld([&] { Set().TimeTrigger10FPS(); });
    EXPECT_EQ(leaving(), 10);
    OnWorld([&] { Set().TimeTrigger10FPS(); });
    EXPECT_EQ(leaving(), 12);
}

TEST_F(WorldPlayers, MoveBetweenWorldsThroughTheCenter) {
    Handoff(41, "Eve", &conns[0], &shared[0]);
    Handoff(42, "Fay", &conns[1], &shared[1]);
    Handoff(43, "Gus", &conns[2], &shared[2]);
    Pass();
    i32 idx = -1;
    OnWorld([&] {
        idx = Set().FindPlayerIdx(41);
        EXPECT_EQ(Trans().ReqTransToMap(idx, 5, 9), 1u);
        EXPECT_EQ(Trans().ReqTransToMap(idx, 5, 9), 0u);
        EXPECT_EQ(Trans().ReqTransToMap(Set().FindPlayerIdx(42), 6, 0), 1u);
        EXPECT_EQ(Trans().ReqTransToMap(Set().FindPlayerIdx(43), 6, 0), 1u);
        // Only a call from the center answers the transport.
        SGetScriptEnv()->DoString("Trans:BeginRet(41, 1)");
        EXPECT_EQ(Trans().FindTransOut(41)->state, 0u);
    });
    Pass();
    EXPECT_TRUE(Sent("Trans:BeginTrans(41,1,5,9)"));
    // Agreed: the player leaves the set but keeps its pool entry; refused: kicked with reason 5.
    CallWorld("Trans:BeginRet", 41u, 1u);
    CallWorld("Trans:BeginRet", 42u, 0u);
    CallWorld("Trans:BeginRet", 999u, 0u);
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ExcTrans(41," + std::to_string(idx) + ",5,9)"); }));
    EXPECT_EQ(Player(41), nullptr);
    EXPECT_TRUE(conns[1].Got(std::string("\x09\x05", 2)));
    EXPECT_EQ(Player(42)->GetState(), SPS_LEAVING);
    EXPECT_EQ(UsedSlots(), 3);
    // The center delivers it (here to the same world): it is in the set and attached again.
    center.got.clear();
    CallWorld("Trans:Trans", idx, 77u);
    Pass();
    ASSERT_NE(Player(41), nullptr);
    EXPECT_EQ(Player(41)->IsAttached(), 1u);
    EXPECT_EQ(Player(41)->GetTransTarget().instanceId, 77u);
    EXPECT_TRUE(Sent("Trans:EndTrans(41,1)"));
    // A request the center never answers counts as refused after 30 s.
    g_ClockOffset = kTransOutAnswerSeconds + 1;
    ASSERT_TRUE(PassUntil([&] { return Player(43)->GetState() == SPS_LEAVING; }));
    EXPECT_TRUE(conns[2].Got(std::string("\x09\x05", 2)));
}

TEST_F(WorldPlayers, CenterCallsRelayAndScriptsOfThePlayerSet) {
    Handoff(51, "Hal", &conns[0], &shared[0]);
    Pass();
    // The center's script text runs for the player with Me set; a world script cannot reach it.
    CallWorld("PlayerSet:PlayerExc", 51u, "exc = Me:GetID()");
    Pass();
    OnWorld([&] {
        SGetScriptEnv()->DoString("PlayerSet:PlayerExc(51, 'exc = 99')");
        i32 n = -1;
        SGetScriptEnv()->GetGlobal("exc", 0, nullptr);
        SGetScriptEnv()->ToVal(-1, n);
        SGetScriptEnv()->Pop(1);
        EXPECT_EQ(n, 51);
    });
    EXPECT_TRUE(SentPrefix("GM:SendLog(1,PlayerExc 51 len 16 crc "));
    // A client message relayed by the center reaches the client; a short one is dropped with a line.
    u8 relay[9] = {3, 0, 51, 0, 0, 0, 0x42, 0x43, 0x44};
    ASSERT_TRUE(Runner(1)->PushPack(0, relay, sizeof relay));
    u8 shortRelay[5] = {3, 0, 51, 0, 0};
    ASSERT_TRUE(Runner(1)->PushPack(0, shortRelay, sizeof shortRelay));
    Pass();
    EXPECT_TRUE(conns[0].Got("BCD"));
    EXPECT_TRUE(SentPrefix("GM:SendLog(4,PlayerSet center message 3/0 of 5 bytes dropped"));
    // A message for a player in another world goes to the center as the relay packet.
    OnWorld([&] {
        u8 m[3] = {9, 8, 7};
        Set().SendPackToPlayer(777, m, 3, 1);
        std::string big(kRelayMsgMax + 1, 'x');
        Set().SendPackToPlayer(777, reinterpret_cast<const u8*>(big.data()), static_cast<int>(big.size()), 0);
    });
    Pass();
    EXPECT_TRUE(Sent("msg 3 2 10"));
    EXPECT_FALSE(Sent("msg 3 2 " + std::to_string(kRelayMsgMax + 8)));
    // Lookups and the script walk.
    Handoff(52, "Ida", &conns[1], &shared[1]);
    Pass();
    OnWorld([&] {
        EXPECT_EQ(Set().FindPlayerByName("Ida"), Set().FindPlayer(52));
        EXPECT_EQ(Set().FindPlayerByName(""), nullptr);
        EXPECT_EQ(Set().BeginInterator(), Set().FindPlayerIdx(51));
        Set().Destroy(Set().FindPlayerIdx(51));
        EXPECT_EQ(Set().NextIterator(), Set().FindPlayerIdx(52));
        EXPECT_EQ(Set().NextIterator(), -1);
    });
}

}  // namespace
