// The fixture of the friend tests with a center: a center friend and chat module beside the two worlds, two
// channel maps the center places on them, roles logged in through the center with their friend lists loaded,
// and readers of what their clients got.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "center/society/center_friendmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_society.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "tests/world/society/friend_settings.h"
#include "world/map/map.h"
#include "world/society/wplayer_friendagent.h"

namespace frdtest {

using namespace wptest;

class FriendWorlds : public TwoWorlds {
protected:
    // The summon statuses (PlayerCfg keys 87 and 88).
    static constexpr u32 kSummoning = 7, kSummoned = 8;
    FriendWorlds() { g_ExtraWorldModule = frdtest::FriendModule; }
    ~FriendWorlds() override { g_ExtraWorldModule = nullptr; }
    IRunnerCore* CenterCore() override {
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            if (slot == SCM_FRIEND || slot == SCM_CHAT) return SMakeCenterSocietyCenterModule(slot);
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        centerCore = std::make_unique<orvtest::TaskCore>(true);
        return centerCore.get();
    }
    // The rows of the one status table a fixture may register: the two summon statuses; a subclass adds its own.
    virtual std::map<u32, TestStatusRow> StatusRows() const {
        return {{kSummoning, {-1, 0, 1, 0}}, {kSummoned, {-1, 0, 1, 0}}};
    }
    void BeforeCfgLoad() override {
        ASSERT_TRUE(frdtest::FriendSettings(g_CfgMgr, "player_frd_summon_status_id=" + std::to_string(kSummoning) +
                                                          "\r\nplayer_frd_trans_status_id=" + std::to_string(kSummoned) +
                                                          "\r\n[PlayerTreasureBowl]\r\nplayer_treasure_limitdo=3\r\n"
                                                          "player_treasure_total_times=2\r\n"));
        RegTestStatusTable(g_CfgMgr, StatusRows());
        // Channel maps 31 and 32, which the center's map manager places on the two worlds.
        const std::map<std::string, i32> row = {{"map_width", 20000}, {"map_hight", 20000}, {"map_isinstance", 0},
                                                {"map_ef_playercount", 100}, {"map_ef_recycletime", -1}};
        RegTestMapTables(g_CfgMgr, {{31, row}, {32, row}}, {});
    }
    void TearDown() override {
        TwoWorlds::TearDown();
        EndTestMapTables();
    }
    void StartCenter() override {
        TwoWorlds::StartCenter();
        UseCenterMaps();
        OnCenter([&] {
            ASSERT_TRUE(cc->InitDBProcs(startupCfg, 0));
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_FRIEND)->Init());
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_CHAT)->Init());
            EXPECT_EQ(CMaps()->CreateInstance(31, 0, 0, nullptr, 0, nullptr, nullptr, 0), 1u);
            EXPECT_EQ(CMaps()->CreateInstance(32, 0, 0, nullptr, 0, nullptr, nullptr, 0), 1u);
        });
        i32 first = -1, second = -1;
        ASSERT_TRUE(ExchangeUntil([&] {
            OnWorld([&] { first = SGetMapSet()->FindInstanceIdx(31, 1); });
            OnWorld2([&] { second = SGetMapSet()->FindInstanceIdx(32, 1); });
            return first >= 0 && second >= 0;
        }));
    }
    void StopCenter() override {
        if (cc) OnCenter([&] { cc->UnitDBProcs(); });
        TwoWorlds::StopCenter();
        SWPlayerFriendAgent::SetClock(nullptr);
    }
    // Each in the other's group 1 with a married pair's intimacy record.
    void Marry(SCPlayer* a, SCPlayer* b) {
        OnCenter([&] {
            ASSERT_EQ(List(a).AddFriend(b->GetRoleName(), 1, 1), 0u);
            ASSERT_EQ(List(b).AddFriend(a->GetRoleName(), 1, 1), 0u);
            SFrdIntimityInfo* rec = Frd()->CreateIntimity(a, b);
            ASSERT_NE(rec, nullptr);
            rec->appellation = 5;
        });
    }
    SCenterFriendMgr* Frd() { return static_cast<SCenterFriendMgr*>(cc->GetModuleMgr().GetModule(SCM_FRIEND)); }
    // The center's messages, the worlds' passes, the center's database results and every client flushed.
    void Step() {
        Exchange();
        OnCenter([&] { cc->ProcessDBResults(); });
        FlushClients();
        OnWorld2([&] {
            SPlayerSet* set = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET);
            for (i32 idx = set->BeginInterator(); idx >= 0; idx = set->NextIterator())
                if (SPlayer* p = SGetPlayerByIndex(idx)) p->GetMessager().FlushNagleBuff();
        });
    }
    bool Until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            Step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    SCPlayerFriends& List(SCPlayer* cp) { return SCPlayerSociety::Of(cp)->GetFriends(); }
    // A role on map 31 (world 1) or 32 (world 2) handed to the center, in the game, with its friend list loaded
    // and shown to its client.
    SCPlayer* Login(u32 id, const char* name, u32 slot, u32 map) {
        EnsureRole(name, "acc");
        EXPECT_TRUE(ForgetRoleData(name));
        std::string why;
        // Other tests make roles of the same names under another account; the hand-off here logs in as "acc".
        EXPECT_TRUE(Sql("UPDATE role SET account = 'acc', map_id = " + std::to_string(map) +
                            ", pos_x = 500, pos_y = 600, pos_z = 0, instance_id = 0 WHERE name = '" + name + "'",
                        &why))
            << why;
        SCPlayer* cp = AddThroughCenter(id, name, slot, 10);
        if (!cp) return nullptr;
        EXPECT_TRUE(Until([&] {
            bool loaded = false;
            OnCenter([&] { loaded = List(cp).IsLoaded(); });
            return loaded && !Records(slot, 0).empty();
        })) << name;
        return cp;
    }
    SPlayer* OnItsWorld(SCPlayer* cp) { return cp->GetWorldID() == 1 ? Player(cp->GetPlayerId()) : InWorld2(cp->GetPlayerId()); }
    void OnItsWorld(SCPlayer* cp, const std::function<void(SPlayer*)>& fn) {
        SPlayer* p = OnItsWorld(cp);
        ASSERT_NE(p, nullptr);
        if (cp->GetWorldID() == 1) OnWorld([&] { fn(p); });
        else OnWorld2([&] { fn(p); });
    }
    // The 0x7F records of that kind the client on slot got.
    std::vector<std::string> Records(u32 slot, u8 kind) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x7F && static_cast<u8>(m[1]) == kind) out.push_back(m);
        return out;
    }
    // A kind-1 record of a friend of that name: its group and online flag.
    bool Added(u32 slot, const char* name, u32 group, u32 online) {
        for (const std::string& m : Records(slot, 1)) {
            u32 g = 0;
            std::memcpy(&g, &m[2 + 17], 4);
            if (std::strcmp(&m[2], name) == 0 && g == group && (static_cast<u8>(m[2 + 21]) >> 4) == online) return true;
        }
        return false;
    }
    bool Called(u32 slot, const std::string& call) {
        const auto calls = ScriptCalls(conns[slot]);
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // The kind of the last friend message (a system message of category 2) the player's client got; 0 none.
    u32 LastFriendMsg(SCPlayer* cp) {
        SPlayer* p = OnItsWorld(cp);
        for (u32 i = 0; p && i < 16; ++i) {
            if (p->GetMessager().GetConnection() != &conns[i]) continue;
            u32 k = 0;
            for (const std::string& m : ChatRecs(i))
                if (m.size() >= 16 && m[1] == 0 && static_cast<u8>(m[2]) == 2) k = static_cast<u8>(m[3]);
            return k;
        }
        return 0;
    }
};

}  // namespace frdtest
