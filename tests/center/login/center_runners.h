// A center and two worlds on real runner threads for the center's player modules: the center carries the
// real player registry and transport, every other module of both sides records the module messages it gets,
// and each core runs the closures a test hands it on its own thread.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "center/login/login_modules.h"
#include "compress/mlzocompressor.h"
#include "core/center_communication.h"
#include "core/center_module_mgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "core/world_module_mgr.h"
#include "script/center_script_lib.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "tests/support/closure_core.h"
#include "tests/support/test_support.h"

namespace orvtest {

// Module messages a world received: world id, then the bytes.
struct WorldMsg {
    u32 world;
    std::string bytes;
};
// One list is shared by the modules of both worlds and has no lock. That works because Exchange
// lets the worlds read their queues one after the other, so a test should look at the list between
// exchanges and not while a world is still reading.
inline std::vector<WorldMsg>& WorldMsgs() {
    static std::vector<WorldMsg> msgs;
    return msgs;
}

class RecWorldModule : public IWorldLogicModule {
public:
    explicit RecWorldModule(u32 world) : m_world(world) {}
    void ProcessCenterMsg(const u8* msg, int len) override {
        // The explicit length keeps zero bytes inside the message, and the copy stays valid
        // whatever becomes of the caller's buffer.
        WorldMsgs().push_back({m_world, std::string(reinterpret_cast<const char*>(msg), len)});
    }

private:
    u32 m_world;
};

// The center's stand-in core says it is a world, so that nothing takes it for the process's SCenterCore.
class TaskCore final : public orvtest::SClosureCore {
public:
    // Both kinds pass SRCT_WORLD to the base, so m_isCenter is what tells them apart: it picks the
    // script library that Setup opens.
    explicit TaskCore(bool center) : SClosureCore(SRCT_WORLD), m_isCenter(center) {}
    // Start calls this inside Run, so the script environment and the compressor are made on the
    // core's own thread. It must come before Do or Str, which use GetScriptEnv without a check.
    void Setup(const char* name) {
        IScriptEnv* env = SCreateScriptEnv(name, 1);
        SetScriptEnv(env);
        if (m_isCenter) tolua_orv_center_all_open(env->GetState());
        else tolua_orv_world_all_open(env->GetState());
        SetCompressor(SCreateMiniLzoCompressor());
    }
    void Do(const std::string& text) {
        // A script that fails is reported with its text, and the test goes on.
        Run([&] { EXPECT_TRUE(GetScriptEnv()->DoString(text.c_str())) << text; });
    }
    // The global text name ("" when it is no text).
    std::string Str(const char* name) {
        std::string v;
        Run([&] {
            // The stack height is saved here and restored below on both outcomes, so repeated
            // reads leave nothing behind on the script stack.
            i32 top = GetScriptEnv()->GetTopIdx();
            const char* s = nullptr;
            // The text is copied into v before the stack is cut back, because s points into a
            // value that the script environment owns.
            if (GetScriptEnv()->GetGlobal(name, 0, nullptr) && GetScriptEnv()->ToVal(-1, s) && s) v = s;
            GetScriptEnv()->SetTopIdx(top);
        });
        return v;
    }
    using SServerCore::ProcessDbRet;

protected:
    void ProcessDbRet(IProcResult* r) override {
        // A database result that arrives while no module manager is set is dropped; that is the
        // case before Start has set m_mods and after TearDown has cleared it.
        if (m_mods) m_mods->ProcessDbRet(r);
    }

public:
    // Borrowed from the fixture's m_centerMods and changed only on the center's thread.
    SCenterModuleMgr* m_mods = nullptr;

private:
    bool m_isCenter;
};

// Worlds' scripts record the transport's and the player set's named calls in the global "calls".
inline const char* kWorldRecorder =
    "calls = ''\n"
    "local function rec(name, ...) local t = {name} for i = 1, select('#', ...) do t[#t + 1] = tostring(select(i, ...)) end\n"
    "  calls = calls .. table.concat(t, ',') .. ';' end\n"
    "Trans = {} function Trans:BeginRet(...) rec('BeginRet', ...) end function Trans:Trans(...) rec('Trans', ...) end\n"
    "PlayerSet = {} function PlayerSet:PlayerExc(...) rec('PlayerExc', ...) end\n"
    "function PlayerSet:ViewEquip(...) rec('ViewEquip', ...) end function PlayerSet:Rp(...) rec('Rp', ...) end\n"
    "function PlayerSet:ProcessCenterDrawActivityRes(...) rec('DrawRes', ...) end\n"
    "TaskMgr = {} function TaskMgr:NotiTwin(...) rec('NotiTwin', ...) end\n";

// Runner 0 is the center and runners 1 and 2 are the worlds, so a world's id is also its index in
// m_cores, while m_worlds and m_worldMods use id - 1. State that belongs to a core is built, used
// and destroyed inside that core's Run.
class CenterPlayersTest : public ::testing::Test {
protected:
    void SetUp() override { Start(1 << 20, 1 << 20); }
    // Kept apart from SetUp so that a derived fixture can choose other queue sizes for the two
    // directions.
    void Start(u32 toCenter, u32 toWorld) {
        // The scripts folder is a relative path, so the process moves into the temporary folder
        // before anything is written or loaded.
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p scripts"), 0);
        ASSERT_TRUE(WriteFile("scripts/c2srpc.lua", "C2SGate = {}\n"));
        // The list is static and outlives a test, so it is emptied before the worlds of this one
        // start.
        WorldMsgs().clear();
        // The factories are process-wide and must be set before the module managers below are
        // initialised. The center gets real modules in two slots and null in the others.
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        SSetWorldModuleFactory([](u32, u32 w) -> IWorldLogicModule* { return new RecWorldModule(w); });
        m_runners = SCreateRunnerMgr(3);
        // The queues between the center and each world are connected before any runner is started.
        for (u32 w = 1; w <= 2; ++w) ASSERT_TRUE(m_runners->ConnectRunner(0, w, toCenter, 16384, toWorld, 16384));
        for (u32 i = 0; i < 3; ++i) {
            m_cores[i] = std::make_unique<TaskCore>(i == 0);
            ASSERT_TRUE(m_runners->GetRunner(i)->SetCore(m_cores[i].get()));
            ASSERT_TRUE(m_runners->GetRunner(i)->Startup());
        }
        // Order matters here: the scripts first, then the manager, then the binding and Init, and
        // only then Mgr() and Trans(), which fetch their modules from that manager.
        Center().Run([&] {
            Center().Setup("Center");
            m_centerMods = std::make_unique<SCenterModuleMgr>();
            Center().m_mods = m_centerMods.get();
            m_center.Bind(&Center(), m_centerMods.get(), m_runners, 2);
            ASSERT_TRUE(m_center.Init());
            ASSERT_TRUE(Mgr()->InitWith(2, 30));
            ASSERT_TRUE(Trans()->Init());
        });
        for (u32 w = 1; w <= 2; ++w) {
            // w is captured by value and the rest by reference, as the locals and members outlive
            // the Run.
            World(w).Run([&, w] {
                World(w).Setup(w == 1 ? "World1" : "World2");
                m_worldMods[w - 1] = std::make_unique<SWorldModuleMgr>(w);
                m_worlds[w - 1].Bind(&World(w), m_worldMods[w - 1].get(), m_runners, w);
                ASSERT_TRUE(m_worlds[w - 1].Init());
                // Loaded last, so its Trans, PlayerSet and TaskMgr tables replace globals of the
                // same names set earlier.
                ASSERT_TRUE(World(w).GetScriptEnv()->DoString(kWorldRecorder));
            });
        }
    }
    void TearDown() override {
        Center().Run([&] {
            // The player registry is ended while the communication and the manager that holds it
            // still exist.
            Mgr()->Unit();
            m_center.Unit();
            // Cleared before the manager is destroyed, so that ProcessDbRet cannot reach a dead
            // one.
            Center().m_mods = nullptr;
            m_centerMods.reset();
        });
        for (u32 w = 1; w <= 2; ++w) World(w).Run([&, w] {
            m_worlds[w - 1].Unit();
            m_worldMods[w - 1].reset();
        });
        // The cores may be destroyed only after their threads have ended, hence the wait before
        // the resets.
        m_runners->ShutdownAll();
        m_runners->WaitForAll();
        for (auto& c : m_cores) c.reset();
        m_runners->Release();
        // Without this the next test in the process would inherit these factories.
        SSetCenterModuleFactory(nullptr);
        SSetWorldModuleFactory(nullptr);
        // Leaves the temporary folder before m_dir, destroyed after TearDown, goes away.
        ASSERT_EQ(chdir("/"), 0);
    }
    TaskCore& Center() { return *m_cores[0]; }
    TaskCore& World(u32 w) { return *m_cores[w]; }
    // The cast holds because the factory fills this slot with the real module. Use it only between
    // Start and TearDown, on the center's thread.
    SCenterPlayerMgr* Mgr() { return static_cast<SCenterPlayerMgr*>(m_centerMods->GetModule(SCM_PLAYER)); }
    SCenterPlayerTransport* Trans() {
        return static_cast<SCenterPlayerTransport*>(m_centerMods->GetModule(SCM_PLAYERTRANSPORT));
    }
    // Flushes the center's queues and lets both worlds read them, then the center reads the worlds'.
    void Exchange() {
        Center().Run([&] { m_center.ProcessWorldMsg(); });
        for (u32 w = 1; w <= 2; ++w) {
            World(w).Run([&, w] {
                // Each world reads before it flushes, so its answer to a message of this exchange
                // reaches the center in the same exchange. World 1 goes first, which puts its
                // records ahead of world 2's.
                m_worlds[w - 1].ProcessCenterMsg();
                m_worlds[w - 1].FlushMsgToCenter();
            });
        }
        Center().Run([&] { m_center.ProcessWorldMsg(); });
    }
    static SAccountData Account(const char* name, u32 line = 1) {
        SAccountData a;
        // At most size - 1 bytes are copied, so a long name never touches the last byte of the
        // field.
        std::memcpy(a.account, name, strnlen(name, sizeof a.account - 1));
        a.gameId = 3;
        a.clientLine = line;
        return a;
    }
    // Registers a player on the center thread; the record or null.
    SCPlayer* Add(u32 id, const char* name, u32 line = 1) { return Add(id, name, Account("acc", line)); }
    SCPlayer* Add(u32 id, const char* name, const SAccountData& account) {
        SCPlayer* p = nullptr;
        // The uuid is made from the role name, so adding the same name twice also repeats the
        // uuid. There is no connection, and p stays null if the registry returns no record.
        Center().Run([&] { p = Mgr()->Add(id, account, nullptr, SLUUID(name), name, SWorldPos{}); });
        return p;
    }

    TempDir m_dir;
    IRunnerMgr* m_runners = nullptr;
    std::unique_ptr<TaskCore> m_cores[3];
    std::unique_ptr<SCenterModuleMgr> m_centerMods;
    std::unique_ptr<SWorldModuleMgr> m_worldMods[2];
    SCenterCommunication m_center;
    SWorldCommunication m_worlds[2];
};

}  // namespace orvtest
