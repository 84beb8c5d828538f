// The world's players against the center's own player registry and transport: a center core with the real
// registry and transport beside a real world core, each on its own runner, talking through the rings.
#include "center/login/center_player_transport.h"
#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/login_modules.h"
#include "core/center_communication.h"
#include "core/center_module_mgr.h"
#include "tests/center/login/center_runners.h"
#include "tests/world/player/world_fixture.h"

namespace {

using namespace wptest;

class CenterAndWorld : public WorldPlayers {
protected:
    IRunnerCore* CenterCore() override {
        // Set before StartCenter builds the module manager. Just the registry and the transport
        // are made; any other slot stays null.
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        centerCore = std::make_unique<orvtest::TaskCore>(true);
        return centerCore.get();
    }
    void StartCenter() override {
        // A failed ASSERT inside the closure leaves the closure alone, so this flag carries the
        // failure out to StartCenter.
        bool ok = false;
        centerCore->Run([&] {
            centerCore->Setup("Center");
            centerMods = std::make_unique<SCenterModuleMgr>();
            centerCore->m_mods = centerMods.get();
            centerComm.Bind(centerCore.get(), centerMods.get(), runners, 1);
            ASSERT_TRUE(centerComm.Init());
            ASSERT_TRUE(Mgr()->InitWith(1, 30));
            ASSERT_TRUE(CTrans()->Init());
            ok = true;
        });
        ASSERT_TRUE(ok);
    }
    void StopCenter() override {
        // Without a core StartCenter has made nothing that needs ending.
        if (!centerCore) return;
        centerCore->Run([&] {
            // The registry and the messaging end while the module manager they belong to still
            // exists. The core's raw pointer is cleared before the manager is destroyed, so it
            // never dangles.
            Mgr()->Unit();
            centerComm.Unit();
            centerCore->m_mods = nullptr;
            centerMods.reset();
        });
        SSetCenterModuleFactory(nullptr);
    }
    SCenterPlayerMgr* Mgr() { return static_cast<SCenterPlayerMgr*>(centerMods->GetModule(SCM_PLAYER)); }
    SCenterPlayerTransport* CTrans() {
        return static_cast<SCenterPlayerTransport*>(centerMods->GetModule(SCM_PLAYERTRANSPORT));
    }
    // The center's pass of messaging, a world pass, and the center again.
    void Exchange() {
        centerCore->Run([&] { centerComm.ProcessWorldMsg(); });
        OnWorld([&] {
            world->Pass();
            world->GetCommunication().FlushMsgToCenter();
        });
        centerCore->Run([&] { centerComm.ProcessWorldMsg(); });
    }
    bool ExchangeUntil(const std::function<bool()>& done) {
        // 600 rounds with 35 ms of sleep each give up after at least 21 seconds, which leaves time
        // for work that finishes between passes.
        for (int i = 0; i < 600; ++i) {
            Exchange();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(35));
        }
        return false;
    }
    SCPlayer* Add(u32 id, const char* name, IConnection* conn) {
        EnsureRole(name, "acc");
        SAccountData a;
        std::strncpy(a.account, "acc", sizeof a.account - 1);
        a.gameId = 3;
        a.clientLine = 1;
        // The test expects this same -1 from the world's player, which shows that the account data
        // crossed over.
        a.dbIndex = -1;
        a.homeSvrId = static_cast<u32>(SGetSvrId());
        SCPlayer* p = nullptr;
        centerCore->Run([&] { p = Mgr()->Add(id, a, conn, SLUUID(name), name, SWorldPos{}); });
        return p;
    }
    SCPlayer* CenterFind(u32 id) {
        SCPlayer* p = nullptr;
        centerCore->Run([&] { p = Mgr()->FindPlayer(id); });
        return p;
    }

    std::unique_ptr<orvtest::TaskCore> centerCore;
    std::unique_ptr<SCenterModuleMgr> centerMods;
    SCenterCommunication centerComm;
};

TEST_F(CenterAndWorld, RegisteredPlayerComesOnlineInTheWorldAndItsLogoutReachesTheCenter) {
    SCPlayer* cp = Add(401, "Jon", &conns[0]);
    ASSERT_NE(cp, nullptr);
    ASSERT_TRUE(ExchangeUntil([&] { return cp->IsTransing() == 0; }));
    EXPECT_EQ(cp->GetWorldID(), 1u);
    SPlayer* p = Player(401);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetState(), SPS_INGAME);
    EXPECT_STREQ(p->GetAccount(), "acc");
    // The world reads the center's slots of the very block the center keeps.
    EXPECT_EQ(p->GetShrData(), &cp->GetShrData());
    EXPECT_EQ(p->GetDBIndex(), -1);

    // A move to another map goes through the center, which hands the player back to its world.
    OnWorld([&] { EXPECT_EQ(Trans().ReqTransToMap(Set().FindPlayerIdx(401), 5, 9), 1u); });
    // The player is looked up afresh in each round, because the object found before the move may
    // not be the one that comes back. The move counts as done when he is attached in instance 9
    // and the center has finished too.
    ASSERT_TRUE(ExchangeUntil([&] {
        SPlayer* q = Player(401);
        return q && q->IsAttached() && q->GetSavedPos().instanceId == 9 && cp->IsTransing() == 0;
    }));
    OnWorld([&] { EXPECT_EQ(Trans().TransState(401), 0u); });
    EXPECT_EQ(cp->GetWorldID(), 1u);

    OnWorld([&] { Set().FindPlayer(401)->ReqLogoutToRoleLs(); });
    // The two sides end differently: the world drops its player, while the center keeps its entry
    // and stamps an offline time on it.
    ASSERT_TRUE(ExchangeUntil([&] { return Player(401) == nullptr && CenterFind(401) && CenterFind(401)->GetOfflineTime() != 0; }));
    EXPECT_EQ(CenterFind(401)->GetOfflineKind(), 1);
    EXPECT_EQ(UsedSlots(), 0);
}

}  // namespace
