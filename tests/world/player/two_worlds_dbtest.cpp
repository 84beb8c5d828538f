// A player changes map to one that a second world core runs: the first world hands it to the center's
// transport, which picks the world that runs the map, and the second world takes over the same player object.
#include "center/login/center_player_transport.h"
#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/login_modules.h"
#include "center/map/center_map_modules.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "script/center_script_lib.h"
#include "core/center_module_mgr.h"
#include "tests/center/login/center_runners.h"
#include "tests/world/player/world_fixture.h"
#include "world/map/map.h"
#include "world/npc/npc.h"

namespace {

using namespace wptest;

class TwoWorlds : public WorldPlayers {
protected:
    u32 ExtraWorlds() const override { return 1; }
    IRunnerCore* CenterCore() override {
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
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
            ASSERT_TRUE(Mgr()->InitWith(1, 30));
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_PLAYERTRANSPORT)->Init());
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_MAP)->Init());
            ok = true;
        });
        ASSERT_TRUE(ok);
    }
    void StopCenter() override {
        if (cc) {
            OnCenter([&] {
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
    bool ExchangeUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            Exchange();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(35));
        }
        return false;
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
};

TEST_F(TwoWorlds, ChangeToAMapOfTheSecondWorldArrivesThereWithItsState) {
    i32 first = -1, second = -1;
    OnWorld([&] { first = SGetMapSet()->CreateMap(31, 0, 20000, 20000); });
    OnWorld2([&] { second = SGetMapSet()->CreateMap(32, 0, 20000, 20000); });
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EnsureRole("Quin", "acc");
    std::string why;
    ASSERT_TRUE(Sql("UPDATE role SET map_id = 31, pos_x = 500, pos_y = 600, pos_z = 0 WHERE name = 'Quin'", &why))
        << why;
    SAccountData a;
    std::strncpy(a.account, "acc", sizeof a.account - 1);
    a.gameId = 3;
    a.clientLine = 1;
    a.dbIndex = -1;
    a.homeSvrId = static_cast<u32>(SGetSvrId());
    SCPlayer* cp = nullptr;
    OnCenter([&] { cp = Mgr()->Add(71, a, &conns[0], SLUUID("Quin"), "Quin", SWorldPos{}); });
    ASSERT_NE(cp, nullptr);
    ASSERT_TRUE(ExchangeUntil([&] { return cp->IsTransing() == 0; }));
    ASSERT_EQ(cp->GetWorldID(), 1u);
    SPlayer* p = Player(71);
    ASSERT_NE(p, nullptr);
    i32 pool = -1;
    OnWorld([&] {
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 31u);
        pool = p->GetPoolIndex();
        p->CMapReady();
        // State the move must keep.
        p->GetTask().ChgTaskVal(7, 1234);
        p->ChgSyncAttr(SPAA_ENERGY, 77);
        p->ChangeMap(32, 1500, 1600, 0, 0, 0);
        EXPECT_EQ(p->IsLeavingWorld(), 1u);
    });
    ASSERT_TRUE(ExchangeUntil([&] {
        SPlayer* q = InWorld2(71);
        return q && q->IsAttached() && cp->IsTransing() == 0 && cp->GetWorldID() == 2;
    }));
    EXPECT_EQ(Player(71), nullptr);
    OnWorld([&] { EXPECT_EQ(SMapPool::GetMap(first)->GetPlayerCount(), 0u); });
    OnWorld2([&] {
        SPlayer* q = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(71);
        // The same object, in the same pool entry, with what it had.
        EXPECT_EQ(q, p);
        EXPECT_EQ(q->GetPoolIndex(), pool);
        EXPECT_EQ(q->GetState(), SPS_INGAME);
        EXPECT_STREQ(q->GetName(), "Quin");
        EXPECT_EQ(q->GetTask().GetTaskVal(7), 1234u);
        EXPECT_EQ(q->GetAttr(SPAA_ENERGY), 77u);
        ASSERT_NE(q->GetMap(), nullptr);
        EXPECT_EQ(q->GetMap()->GetTemplateID(), 32u);
        EXPECT_EQ(q->GetMap()->GetWorldId(), 2u);
        EXPECT_EQ(q->GetNpc()->GetX(), 1500);
        EXPECT_EQ(q->GetNpc()->GetY(), 1600);
        EXPECT_EQ(q->IsLeavingWorld(), 0u);
        EXPECT_EQ(q->GetCounter(SPC_MAPLOADING), 1u);
        q->GetMessager().FlushNagleBuff();
    });
    // The client was told to load the second world's map.
    bool loaded = false;
    {
        std::lock_guard<std::mutex> g(conns[0].mu);
        for (const auto& s : conns[0].msgs) loaded |= s.size() > 2 && s[0] == 11 && s[1] == 32;
    }
    EXPECT_TRUE(loaded);

    // Its logout now runs in the second world.
    OnWorld2([&] { SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(71)->ReqLogoutToRoleLs(); });
    auto centerFind = [&] {
        SCPlayer* c = nullptr;
        OnCenter([&] { c = Mgr()->FindPlayer(71); });
        return c;
    };
    ASSERT_TRUE(ExchangeUntil([&] { return InWorld2(71) == nullptr && centerFind() && centerFind()->GetOfflineTime() != 0; }));
    EXPECT_EQ(UsedSlots(), 0);
}

}  // namespace
