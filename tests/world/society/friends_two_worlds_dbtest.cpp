// Friend requests between players on two worlds, through the center's friend module and the players' lists,
// with the lists loaded from and saved to the test database.
#include <cstring>

#include "center/society/center_friendmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_society.h"
#include "core/center_shrdata.h"
#include "records/friend_defs.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "tests/world/society/friend_settings.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/society/society_modules.h"
#include "world/society/wplayer_friendagent.h"

namespace {

using namespace wptest;

using frdtest::g_ms;

class FriendWorlds : public TwoWorlds {
protected:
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
    void BeforeCfgLoad() override {
        ASSERT_TRUE(frdtest::FriendSettings(g_CfgMgr));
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

TEST_F(FriendWorlds, AnAcceptedRequestAcrossWorldsPutsEachInTheOthersList) {
    SCPlayer* a = Login(91, "Ann", 0, 31);
    SCPlayer* b = Login(92, "Bea", 1, 32);
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->GetWorldID(), b->GetWorldID());
    g_ms += 2000;
    OnItsWorld(a, [](SPlayer* p) { p->GetFriends().ReqAddFrd("Bea", 1, 1); });
    ASSERT_TRUE(Until([&] { return Called(1, "FOnReqAddFrd('Ann')") && Added(0, "Bea", 1, 1); }));
    OnItsWorld(b, [](SPlayer* p) { p->GetFriends().ReplyReqAddFrd(1, "Ann", 1, 1); });
    ASSERT_TRUE(Until([&] { return Added(1, "Ann", 1, 1); }));
    OnCenter([&] {
        ASSERT_NE(List(a).FindFriend("Bea"), nullptr);
        ASSERT_NE(List(b).FindFriend("Ann"), nullptr);
        EXPECT_EQ(List(a).FindFriend("Bea")->group, 1u);
        EXPECT_EQ(List(b).FindFriend("Ann")->group, 1u);
        // One intimacy record, the asker first, linked from both lists.
        EXPECT_EQ(Frd()->GetIntimityCnt(), 1u);
        SFrdIntimityInfo* rec = List(a).FindFriend("Bea")->intimity;
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec, List(b).FindFriend("Ann")->intimity);
        EXPECT_STREQ(rec->name1, "Ann");
        EXPECT_STREQ(rec->name2, "Bea");
        EXPECT_EQ(rec->appellation, 1u);
        EXPECT_EQ(a->GetShrData().GetCenterShrIData(SPSC_FRIEND_NUM), 1);
    });
    // The same answer again finds no request: nothing more happens.
    OnItsWorld(b, [](SPlayer* p) { p->GetFriends().ReplyReqAddFrd(1, "Ann", 1, 1); });
    for (int i = 0; i < 5; ++i) Step();
    OnCenter([&] { EXPECT_EQ(Frd()->GetIntimityCnt(), 1u); });
}

TEST_F(FriendWorlds, AnAnswerNeedsARequestAndARefusalIsReported) {
    SCPlayer* a = Login(93, "Amy", 0, 31);
    SCPlayer* b = Login(94, "Bob", 1, 32);
    SCPlayer* c = Login(95, "Cal", 2, 31);
    ASSERT_TRUE(a && b && c);
    // Bob answers for Cal, who never asked: neither list changes.
    OnItsWorld(b, [](SPlayer* p) { p->GetFriends().ReplyReqAddFrd(1, "Cal", 1, 1); });
    for (int i = 0; i < 8; ++i) Step();
    OnCenter([&] {
        EXPECT_EQ(List(b).FindFriend("Cal"), nullptr);
        EXPECT_EQ(List(c).FindFriend("Bob"), nullptr);
    });
    EXPECT_FALSE(Added(1, "Cal", 1, 1));
    EXPECT_FALSE(Added(2, "Bob", 1, 1));
    // Amy asks, Bob refuses: Amy hears friend message 17.
    g_ms += 2000;
    OnItsWorld(a, [](SPlayer* p) { p->GetFriends().ReqAddFrd("Bob", 1, 1); });
    ASSERT_TRUE(Until([&] { return Called(1, "FOnReqAddFrd('Amy')"); }));
    OnItsWorld(b, [](SPlayer* p) { p->GetFriends().ReplyReqAddFrd(0, "Amy", 1, 1); });
    ASSERT_TRUE(Until([&] { return LastFriendMsg(a) == 17; }));
    OnCenter([&] {
        EXPECT_EQ(List(b).FindFriend("Amy"), nullptr);
        EXPECT_EQ(Frd()->GetIntimityCnt(), 0u);
    });
}

TEST_F(FriendWorlds, AnOfflineRoleIsLookedUpAndTheListIsSaved) {
    EnsureRole("Dora", "acc");
    std::string why;
    ASSERT_TRUE(Sql("UPDATE role SET profession = 3, level = 27 WHERE name = 'Dora'", &why)) << why;
    SCPlayer* a = Login(96, "Ivy", 0, 31);
    ASSERT_NE(a, nullptr);
    u32 k = 0;
    OnCenter([&] { k = List(a).AddFriend("Dora", 1, 0); });
    EXPECT_EQ(k, 12u);
    ASSERT_TRUE(Until([&] { return Added(0, "Dora", 1, 0); }));
    for (const std::string& m : Records(0, 1))
        if (std::strcmp(&m[2], "Dora") == 0) {
            EXPECT_EQ(static_cast<u8>(m[2 + 21]) & 0xF, 3);
            EXPECT_EQ(static_cast<u8>(m[2 + 22]), 27);
        }
    // An unknown role is friend message 10.
    OnCenter([&] { k = List(a).AddFriend("Nobody", 1, 0); });
    EXPECT_EQ(k, 12u);
    ASSERT_TRUE(Until([&] { return LastFriendMsg(a) == 10; }));
    // The list is saved as version 2 with Dora's 80-byte record.
    i32 saved = 0;
    OnCenter([&] {
        EXPECT_NE(a->GetDirty() & SCP_DIRTY_FRIEND, 0u);
        saved = a->SaveFriend();
    });
    ASSERT_EQ(saved, 1);
    ASSERT_TRUE(Until([&] {
        return SqlValue("SELECT CONCAT(LENGTH(data), ',', ASCII(data)) FROM role_data WHERE name = 'Ivy' AND "
                        "data_key = 'FriendsList'") == std::to_string(36 + 15 * 3 + 80) + ",2";
    }));
}

}  // namespace

namespace {

u32 g_now = 0;
u32 FakeNow() { return g_now; }

TEST_F(FriendWorlds, OfflineMessagesComeEightASecondOnceEach) {
    EnsureRole("Olga", "acc");
    std::string why;
    ASSERT_TRUE(Sql("DELETE FROM offline_op WHERE owner = 'Olga'", &why)) << why;
    // Nine private messages stored while Olga was away: [1][sender 17][receiver 17][text 256].
    for (int i = 0; i < 9; ++i) {
        const std::string sender = "Sender" + std::to_string(i);
        std::string blob(291, '\0');
        blob[0] = 1;
        blob.replace(1, sender.size(), sender);
        blob.replace(18, 4, "Olga");
        const std::string text = "text " + std::to_string(i);
        blob.replace(35, text.size(), text);
        std::string hex;
        for (unsigned char ch : blob) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", ch);
            hex += h;
        }
        ASSERT_TRUE(Sql("INSERT INTO offline_op (owner, sender, op_type, data, created_at) VALUES ('Olga', '" + sender +
                            "', 4, x'" + hex + "', " + std::to_string(1000 + i) + ")",
                        &why))
            << why;
    }
    SCPlayer* a = Login(97, "Olga", 0, 31);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(Until([&] {
        u32 st = 0;
        OnCenter([&] { st = List(a).GetMsgState(); });
        return st == 2;
    }));
    // Each reaches Olga's client as an incoming whisper marked offline, with its sending time.
    auto offline = [&] {
        std::vector<std::string> out;
        for (const std::string& m : ChatRecs(0))
            if (m.size() >= 26 && m[1] == 6 && (m[19] & 1)) out.push_back(m);
        return out;
    };
    OnCenter([&] { List(a).Active(); });
    ASSERT_TRUE(Until([&] { return offline().size() >= 8; }));
    EXPECT_EQ(offline().size(), 8u);
    OnCenter([&] { List(a).Active(); });
    ASSERT_TRUE(Until([&] { return offline().size() >= 9; }));
    const std::vector<std::string> got = offline();
    ASSERT_EQ(got.size(), 9u);
    u32 sentAt = 0;
    std::memcpy(&sentAt, got[0].data() + 21, 4);
    EXPECT_EQ(std::string(got[0].c_str() + 2), "Sender0");
    EXPECT_EQ(std::string(got[0].c_str() + 25), "text 0");
    EXPECT_EQ(sentAt, 1000u);
    EXPECT_EQ(std::string(got[8].c_str() + 2), "Sender8");
    // The emptied batch asks for the next: none is left, and none stays stored for the next login.
    ASSERT_TRUE(Until([&] {
        u32 st = 0;
        OnCenter([&] { st = List(a).GetMsgState(); });
        return st == 3;
    }));
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM offline_op WHERE owner = 'Olga'"), "0");
}

TEST_F(FriendWorlds, ADivorceComesSevenDaysAfterItsRequestAndTheListStopsAt255) {
    SCPlayer* a = Login(98, "Dina", 0, 31);
    ASSERT_NE(a, nullptr);
    SChgCenterComShrData(SCSD_NEW_DATA_ON, 1);
    g_now = 2000000000u;
    SCPlayerFriends::SetClock(FakeNow);
    OnCenter([&] {
        SCPlayerFriends& f = List(a);
        f.SetDivorceTime(g_now - 604799);
        f.Active();
        EXPECT_EQ(f.GetDivorceTime(), g_now - 604799);
        g_now += 1;
        f.Active();
        EXPECT_EQ(f.GetDivorceTime(), 0u);
        // Without the new-data switch nothing is divorced.
        SChgCenterComShrData(SCSD_NEW_DATA_ON, 0);
        f.SetDivorceTime(1);
        f.Active();
        EXPECT_EQ(f.GetDivorceTime(), 1u);
        SChgCenterComShrData(SCSD_NEW_DATA_ON, 1);
        // 255 friends outside the recent contacts fill what a save and a full list can carry.
        u32 id = 0, existed = 0;
        ASSERT_EQ(f.SPlayerFriends::CreateGroup("Many", id, 0), 0u);
        for (int i = 0; i < 150; ++i)
            ASSERT_EQ(f.SPlayerFriends::AddFriend(("F" + std::to_string(i)).c_str(), 1, existed, nullptr), 0u);
        for (int i = 0; i < 105; ++i)
            ASSERT_EQ(f.SPlayerFriends::AddFriend(("M" + std::to_string(i)).c_str(), id, existed, nullptr), 0u);
        EXPECT_EQ(f.AddFriend("Extra", id, 0), 28u);
        EXPECT_EQ(f.AddFriend("Extra", 3, 0), 12u);
    });
    SCPlayerFriends::SetClock(nullptr);
}

}  // namespace

namespace {

// A context of the friend module's results: [3][kind][u32 player id] and the kind's bytes.
std::string FrdCtx(u8 kind, u32 player, const std::string& rest) {
    std::string c(6, '\0');
    c[0] = 3;
    c[1] = static_cast<char>(kind);
    std::memcpy(&c[2], &player, 4);
    return c + rest;
}

TEST_F(FriendWorlds, AStoredWhisperThatFailedIsToldAndASummonMovesTheTargetOnlyToAValidPlace) {
    SCPlayer* a = Login(101, "Eli", 0, 31);
    SCPlayer* b = Login(102, "Fay", 1, 32);
    ASSERT_TRUE(a && b);
    // An offline whisper the database refused with code 3: friend message 22 for its sender.
    std::string rest(17 + 233, '\0');
    std::strcpy(&rest[0], "Fay");
    std::strcpy(&rest[17], "hello");
    CtxResult stored(3, FrdCtx(3, 101, rest));
    OnCenter([&] { Frd()->ProcessDbRet(&stored); });
    EXPECT_TRUE(Until([&] { return LastFriendMsg(a) == 22; }));
    // Married friends: a summon reaches the partner on the other world.
    OnCenter([&] {
        ASSERT_EQ(List(a).AddFriend("Fay", 1, 1), 0u);
        ASSERT_EQ(List(b).AddFriend("Eli", 1, 1), 0u);
        SFrdIntimityInfo* rec = Frd()->CreateIntimity(a, b);
        ASSERT_NE(rec, nullptr);
        rec->appellation = 5;
        Frd()->ReqSummon(101, "Fay", 1);
    });
    ASSERT_TRUE(Until([&] { return Called(1, "FOnReqSummon('Eli',101)"); }));
    // The summoner on instance 0: the answer moves nobody and drops the request.
    SWorldPos pos = a->GetWorldPos();
    OnCenter([&] {
        SWorldPos bad = pos;
        bad.instanceId = 0;
        a->SetWorldPos(bad);
        Frd()->ReplyReqSummon(102, 1, "Eli", 101, 1);
        EXPECT_EQ(List(a).IsReqSummonExist(102, 0), 0u);
    });
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(b->GetWorldID(), 2u);
    // Asked again, with the summoner where it stands: the partner comes to its place on the first world.
    OnCenter([&] { Frd()->ReqSummon(101, "Fay", 1); });
    OnCenter([&] {
        SWorldPos good = pos;
        good.instanceId = 1;
        a->SetWorldPos(good);
        Frd()->ReplyReqSummon(102, 1, "Eli", 101, 1);
    });
    ASSERT_TRUE(Until([&] { return b->GetWorldID() == 1u && !b->IsTransing() && Player(102) != nullptr; }));
    SPlayer* moved = Player(102);
    OnWorld([&] {
        ASSERT_NE(moved->GetMap(), nullptr);
        EXPECT_EQ(moved->GetMap()->GetTemplateID(), pos.mapId);
        EXPECT_EQ(moved->GetNpc()->GetX(), pos.x);
        EXPECT_EQ(moved->GetNpc()->GetY(), pos.y);
    });
}

}  // namespace
