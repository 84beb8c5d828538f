// Friend requests between players on two worlds, through the center's friend module and the players' lists,
// with the lists loaded from and saved to the test database.
#include <algorithm>
#include <cstring>

#include "center/society/center_friendmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_society.h"
#include "core/center_shrdata.h"
#include "records/friend_defs.h"
#include "tests/world/society/friend_worlds.h"
#include "world/combat/npcstatuslist.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/society/society_modules.h"
#include "world/society/wplayer_friendagent.h"

namespace {

using namespace wptest;

using frdtest::FriendWorlds;
using frdtest::g_ms;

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
    // An unknown role is friend message 10 (a name no other test makes a role of: they share the database).
    OnCenter([&] { k = List(a).AddFriend("IvyNoSuchRole", 1, 0); });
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
    Marry(a, b);
    OnCenter([&] { Frd()->ReqSummon(101, "Fay", 1); });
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

TEST_F(FriendWorlds, TheSummonStatusesGoWhenTheTargetRefusesOrTheSummonIsCancelled) {
    SCPlayer* a = Login(103, "Gus", 0, 31);
    SCPlayer* b = Login(104, "Hal", 1, 32);
    ASSERT_TRUE(a && b);
    Marry(a, b);
    // Which of the two statuses each avatar carries: "sd" summoning / summoned, "-" for none.
    auto has = [&](SCPlayer* cp) {
        std::string s;
        OnItsWorld(cp, [&](SPlayer* p) {
            SNpcStatusList* l = p->GetNpc()->GetStatusList();
            s = std::string(l->IsHaveStatusByTemplateID(kSummoning) ? "s" : "-") +
                (l->IsHaveStatusByTemplateID(kSummoned) ? "d" : "-");
        });
        return s;
    };
    // Waits until the request reached the target's client, counting its asks.
    size_t asked = 0;
    auto summon = [&] {
        g_ms += 2000;
        OnItsWorld(a, [](SPlayer* p) { p->GetFriends().ReqSummon("Hal", 1); });
        EXPECT_EQ(has(a), "s-");
        ++asked;
        return Until([&] {
            const auto calls = ScriptCalls(conns[1]);
            return static_cast<size_t>(std::count(calls.begin(), calls.end(), "FOnReqSummon('Gus',103)")) >= asked;
        });
    };
    // Refused by the target (reason 1): the summoner's status goes.
    ASSERT_TRUE(summon());
    OnItsWorld(b, [](SPlayer* p) { p->GetFriends().ReplyReqSummon(0, "Gus", 103, 1); });
    EXPECT_TRUE(Until([&] { return has(a) == "--"; }));
    EXPECT_EQ(has(b), "--");
    // Accepted while the summoner stands nowhere valid (reason 3): both statuses go and nobody moves.
    ASSERT_TRUE(summon());
    SWorldPos bad = a->GetWorldPos();
    bad.instanceId = 0;
    OnCenter([&] { a->SetWorldPos(bad); });
    OnItsWorld(b, [](SPlayer* p) {
        p->GetFriends().ReplyReqSummon(1, "Gus", 103, 1);
        EXPECT_TRUE(p->GetNpc()->GetStatusList()->IsHaveStatusByTemplateID(kSummoned));
    });
    EXPECT_TRUE(Until([&] { return has(a) == "--" && has(b) == "--"; }));
    EXPECT_EQ(b->GetWorldID(), 2u);
}

TEST_F(FriendWorlds, ATreasureBowlRequestNeedsAFriendOfGroupOneWhoseBowlIsNotFull) {
    SCPlayer* a = Login(105, "Ike", 0, 31);
    SCPlayer* b = Login(106, "Jan", 1, 32);
    SCPlayer* c = Login(107, "Kit", 2, 31);
    ASSERT_TRUE(a && b && c);
    OnCenter([&] {
        ASSERT_EQ(List(a).AddFriend("Jan", 1, 1), 0u);
        ASSERT_EQ(List(a).AddFriend("Kit", 2, 1), 0u);
        struct Case {
            const char* name;
            i32 filled;  // Jan's bowl count today (the limit is 3)
            u32 answer;
        } cases[] = {{"Ike", 0, 1}, {"", 0, 1}, {"Nobody", 0, 1}, {"Kit", 0, 11}, {"Jan", 3, 26}, {"Jan", 2, 0}};
        for (const Case& k : cases) {
            b->GetShrData().ChgWorldShrIData(SPSW_TBOWL_COUNT, k.filled);
            EXPECT_EQ(List(a).ReqTBowlFrd(k.name), k.answer) << k.name << " " << k.filled;
        }
    });
}

// A fill the database refuses (already filled today: 3; bowl full: 2) gives the filler's day count back; a
// stored one keeps it.
TEST_F(FriendWorlds, ATreasureBowlFillTheDatabaseRefusesGivesTheDayCountBack) {
    ASSERT_TRUE(Sql("DELETE FROM tbowl_fill WHERE owner = 'TbQuin'"));
    ASSERT_TRUE(Sql("DELETE FROM tbowl_count WHERE owner = 'TbQuin'"));
    SCPlayer* a = Login(112, "TbPia", 0, 31);
    SCPlayer* b = Login(113, "TbQuin", 1, 32);
    ASSERT_TRUE(a && b);
    OnCenter([&] { ASSERT_EQ(List(a).AddFriend("TbQuin", 1, 1), 0u); });
    auto dayCount = [&] {
        u32 n = 99;
        OnItsWorld(a, [&](SPlayer* p) { n = p->GetTask().GetTaskVal(61); });
        return n;
    };
    auto fill = [&] { OnItsWorld(a, [](SPlayer* p) { p->GetTreasureBowl().ReqTBowlFriend("TbQuin"); }); };
    struct Case {
        const char* setup;
        u32 message;
    } cases[] = {
        {"INSERT INTO tbowl_fill (filler, owner, fill_time) VALUES ('TbPia', 'TbQuin', UNIX_TIMESTAMP())", 27},
        {"INSERT INTO tbowl_count (owner, cnt) VALUES ('TbQuin', 3)", 26},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.setup);
        ASSERT_TRUE(Sql("DELETE FROM tbowl_fill WHERE owner = 'TbQuin'"));
        ASSERT_TRUE(Sql("DELETE FROM tbowl_count WHERE owner = 'TbQuin'"));
        ASSERT_TRUE(Sql(k.setup));
        fill();
        EXPECT_EQ(dayCount(), 1u);
        ASSERT_TRUE(Until([&] { return LastFriendMsg(a) == k.message; }));
        EXPECT_TRUE(Until([&] { return dayCount() == 0; }));
    }
    ASSERT_TRUE(Sql("DELETE FROM tbowl_fill WHERE owner = 'TbQuin'"));
    ASSERT_TRUE(Sql("DELETE FROM tbowl_count WHERE owner = 'TbQuin'"));
    fill();
    ASSERT_TRUE(Until([&] { return Called(0, "TBToFrd('TbQuin')"); }));
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(dayCount(), 1u);
    EXPECT_EQ(SqlValue("SELECT cnt FROM tbowl_count WHERE owner = 'TbQuin'"), "1");
}

// A declined intimacy action neither stamps the pair's record nor reaches anybody; an accepted one does.
TEST_F(FriendWorlds, ADeclinedIntimacyActionHasNoEffect) {
    SCPlayer* a = Login(114, "ImRae", 0, 31);
    SCPlayer* b = Login(115, "ImSol", 1, 32);
    ASSERT_TRUE(a && b);
    Marry(a, b);
    auto stamped = [&] {
        u32 t = 0;
        OnCenter([&] { t = List(a).FindFriend("ImSol")->intimity->lastActTime; });
        return t;
    };
    const u32 aId = a->GetPlayerId();
    OnItsWorld(b, [&](SPlayer* p) { p->GetFriends().ReplyReqImtAction(0, "ImRae", aId, 1); });
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(stamped(), 0u);
    EXPECT_EQ(LastFriendMsg(b), 0u);
    EXPECT_EQ(LastFriendMsg(a), 0u);
    OnItsWorld(b, [&](SPlayer* p) { p->GetFriends().ReplyReqImtAction(1, "ImRae", aId, 1); });
    EXPECT_TRUE(Until([&] { return stamped() != 0; }));
}

TEST_F(FriendWorlds, APlayersInfoShowsTheFriendTextOfAPlayerOnTheOtherWorld) {
    SCPlayer* a = Login(108, "Lou", 0, 31);
    SCPlayer* b = Login(109, "Max", 1, 32);
    ASSERT_TRUE(a && b);
    OnCenter([&] { List(b).SetFeel("gone fishing"); });
    auto ask = [&](const char* name) {
        OnItsWorld(a, [&](SPlayer* p) { SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->ReqInfo(p, name); });
    };
    // The client call "Rp" that begins so, once it came.
    auto answered = [&](const std::string& head) {
        return Until([&] {
            for (const std::string& c : ScriptCalls(conns[0]))
                if (c.rfind(head, 0) == 0) return true;
            return false;
        });
    };
    ask("Max");
    EXPECT_TRUE(answered("Rp('Max','gone fishing',"));
    ask("Zed");
    EXPECT_TRUE(answered("Rp('Zed','',0,0,0)"));
}

}  // namespace
