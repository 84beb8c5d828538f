// A center core and a second world beside the world fixture's first: the center carries the real player
// registry, transport, map and team modules; both worlds load the test's tables. Players added through the center
// go to the world with fewer players.
#pragma once
#include "center/login/center_player_transport.h"
#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/login_modules.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_society_modules.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/center_module_mgr.h"
#include "script/center_script_lib.h"
#include "tests/center/login/center_runners.h"
#include "tests/world/player/world_fixture.h"

namespace wptest {

class TwoWorlds : public WorldPlayers {
protected:
    u32 ExtraWorlds() const override { return 1; }
    IRunnerCore* CenterCore() override {
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            if (slot == SCM_TEAM) return SMakeCenterSocietyCenterModule(slot);
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        centerCore = std::make_unique<orvtest::TaskCore>(true);
        return centerCore.get();
    }
    void StartCenter() override {
        world2 = std::make_unique<SWorldCore>(2, runners);
        ASSERT_TRUE(runners->GetRunner(2)->SetCore(&task2));
        ASSERT_TRUE(runners->GetRunner(2)->Startup());
        bool ok = false;
        OnWorld2([&] {
            ASSERT_TRUE(world2->InitCoreBase());
            ASSERT_TRUE(world2->InitDBProcs(startupCfg, 0));
            world2->SetCompressor(SCreateMiniLzoCompressor());
            IScriptEnv* env = SCreateScriptEnv("World2", 1);
            world2->SetScriptEnv(env);
            ASSERT_TRUE(tolua_orv_world_all_open(env->GetState()));
            ASSERT_TRUE(world2->GetCommunication().Init());
            ASSERT_TRUE(world2->GetCfgList().Init(g_CfgMgr));
            SBindCfgList(&world2->GetCfgList());
            ASSERT_TRUE(world2->GetModuleMgr().Init());
            ASSERT_TRUE(env->EnableGlobalDataModify(0));
            world2->GetScheduler().Start();
            ok = true;
        });
        ASSERT_TRUE(ok);
        ok = false;
        OnCenter([&] {
            // A center core of its own, so that the center's modules find each other through it.
            cc = std::make_unique<SCenterCore>(2, runners);
            SCurRunnerCoreScope scope(cc.get(), 0);
            IScriptEnv* env = SCreateScriptEnv("Center", 1);
            cc->SetScriptEnv(env);
            ASSERT_TRUE(tolua_orv_center_all_open(env->GetState()));
            cc->SetCompressor(SCreateMiniLzoCompressor());
            ASSERT_TRUE(cc->GetCommunication().Init());
            ASSERT_TRUE(Mgr()->InitWith(1 + ExtraWorlds(), 30));
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_PLAYERTRANSPORT)->Init());
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_MAP)->Init());
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_TEAM)->Init());
            ok = true;
        });
        ASSERT_TRUE(ok);
    }
    // The center's map manager reads the templates through a list of the center's own and takes both worlds
    // as connected, so that it places channels and instances on them.
    void UseCenterMaps() {
        OnCenter([&] {
            ASSERT_TRUE(cc->GetCfgList().Init(g_CfgMgr));
            SBindCfgList(&cc->GetCfgList());
            centerCfgBound = true;
            for (u32 w = 1; w <= 1 + ExtraWorlds(); ++w) cc->GetModuleMgr().GetModule(SCM_MAP)->OnWorldConnect(w);
        });
    }
    SCenterMapMgr* CMaps() { return static_cast<SCenterMapMgr*>(cc->GetModuleMgr().GetModule(SCM_MAP)); }
    void StopCenter() override {
        if (cc) {
            OnCenter([&] {
                if (centerCfgBound) {
                    SBindCfgList(nullptr);
                    cc->GetCfgList().Unit();
                }
                cc->GetModuleMgr().GetModule(SCM_TEAM)->Unit();
                Mgr()->Unit();
                cc->GetCommunication().Unit();
                cc->SetScriptEnv(nullptr);
                cc->SetCompressor(nullptr);
                cc.reset();
            });
        }
        SSetCenterModuleFactory(nullptr);
        if (world2) {
            OnWorld2([&] {
                world2->GetModuleMgr().Unit();
                SBindCfgList(nullptr);
                world2->GetCfgList().Unit();
                world2->UnitDBProcs();
                world2->UnitCoreBase();
                world2->GetCommunication().Unit();
                world2->SetScriptEnv(nullptr);
                world2->SetCompressor(nullptr);
            });
            world2.reset();
        }
    }
    void OnCenter(std::function<void()> fn) {
        centerCore->Run([&] {
            if (!cc) return fn();
            SCurRunnerCoreScope scope(cc.get(), 0);
            fn();
        });
    }
    void OnWorld2(std::function<void()> fn) {
        task2.Run([&] {
            SCurRunnerCoreScope scope(world2.get(), 2);
            fn();
        });
    }
    SCenterPlayerMgr* Mgr() { return static_cast<SCenterPlayerMgr*>(cc->GetModuleMgr().GetModule(SCM_PLAYER)); }
    // The center's messaging, a pass of each world, and the center again.
    void Exchange() {
        OnCenter([&] { cc->GetCommunication().ProcessWorldMsg(); });
        OnWorld([&] {
            world->Pass();
            world->GetCommunication().FlushMsgToCenter();
        });
        OnWorld2([&] {
            world2->Pass();
            world2->GetCommunication().FlushMsgToCenter();
        });
        OnCenter([&] { cc->GetCommunication().ProcessWorldMsg(); });
    }
    // Up to a minute: a full parallel test run can slow a hand-off between the cores many times over.
    bool ExchangeUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            Exchange();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(35));
        }
        return false;
    }
    // A role of that level, on account "acc", handed to the center's player registry on connection slot
    // `slot` (null, with a failure, when the registry refuses it); the center then sends it to a world.
    SCPlayer* AddThroughCenter(u32 id, const char* name, u32 slot, i32 level) {
        EnsureRole(name, "acc");
        std::string why;
        EXPECT_TRUE(Sql("UPDATE role SET level = " + std::to_string(level) + " WHERE name = '" + name + "'", &why))
            << why;
        return HandToCenter(id, name, "acc", slot);
    }
    // An existing role of that account handed to the center's player registry on connection slot `slot`.
    SCPlayer* HandToCenter(u32 id, const char* name, const char* account, u32 slot) {
        SAccountData a;
        std::strncpy(a.account, account, sizeof a.account - 1);
        a.gameId = 3;
        a.clientLine = 1;
        a.dbIndex = -1;
        a.homeSvrId = static_cast<u32>(SGetSvrId());
        SCPlayer* cp = nullptr;
        OnCenter([&] { cp = Mgr()->Add(id, a, &conns[slot], SLUUID(name), name, SWorldPos{}); });
        EXPECT_NE(cp, nullptr);
        return cp;
    }
    void FlushClients() override {
        WorldPlayers::FlushClients();
        OnWorld2([&] {
            SPlayerSet* set = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET);
            for (i32 idx = set->BeginInterator(); idx >= 0; idx = set->NextIterator())
                if (SPlayer* p = SGetPlayerByIndex(idx)) p->GetMessager().FlushNagleBuff();
        });
    }
    SPlayer* InWorld2(u32 id) {
        SPlayer* p = nullptr;
        OnWorld2([&] { p = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(id); });
        return p;
    }

    std::unique_ptr<SWorldCore> world2;
    TaskCore task2;
    std::unique_ptr<orvtest::TaskCore> centerCore;
    std::unique_ptr<SCenterCore> cc;
    bool centerCfgBound = false;
};

}  // namespace wptest
