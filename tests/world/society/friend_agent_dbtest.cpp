// The world half of the friend list: the agent's checks and what it sends the center, and the center's family 7
// messages turned into the client's 0x7F records.
#include <cstring>

#include "core/center_shrdata.h"
#include "records/friend_defs.h"
#include "script/scriptenv.h"
#include "tests/world/player/world_fixture.h"
#include "tests/world/society/friend_settings.h"
#include "world/combat/npcstatuslist.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/society/society_modules.h"
#include "world/society/wplayer_friendagent.h"
#include "world/society/wplayer_friendagentmgr.h"

namespace {

using namespace wptest;

using frdtest::g_ms;

// A single world with the friend module added. Tests call a player's friend agent through Do() and
// look for the resulting call in the center sink, or push a center message in with ToWorld() and
// read the client's records or script calls back. Time for the agent's rate check moves only when
// a test changes g_ms.
class FriendAgent : public WorldPlayers {
protected:
    static constexpr u32 kActStatus = 11;
    // The extra module is a global hook, so it is set before the fixture starts its world and
    // cleared again in the destructor, or the next fixture would inherit it.
    FriendAgent() { g_ExtraWorldModule = frdtest::FriendModule; }
    ~FriendAgent() override { g_ExtraWorldModule = nullptr; }
    void BeforeCfgLoad() override {
        // The intimacy actions' statuses (PlayerCfg keys 81 to 84).
        std::string keys;
        // Action i is tied to status 11 + i, so actions 0 to 3 give statuses 11 to 14. The table
        // registered below must hold the same four ids.
        for (u32 i = 0; i < 4; ++i)
            keys += "player_intimity_act_status_id_" + std::to_string(i) + "=" + std::to_string(kActStatus + i) + "\r\n";
        ASSERT_TRUE(frdtest::FriendSettings(g_CfgMgr, keys));
        std::map<u32, TestStatusRow> rows;
        for (u32 i = 0; i < 4; ++i) rows[kActStatus + i] = {-1, static_cast<i32>(kActStatus + i), 1, 0};
        RegTestStatusTable(g_CfgMgr, rows);
        // Client gates that reach the content-only calls.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.Imt(p) p:GetFriends():AddIntimity('Bob', 5) end\n"
                                       "function C2SGate.AddRel(p) p:GetFriends():ReqAddAppendRelation('Bob', 1) end\n"
                                       "function C2SGate.RmvRel(p) p:GetFriends():ReqRmvAppendRelation('Bob', 1) end\n"
                                       "function C2SGate.Lim(p) p:GetFriends():ModFriendsLimit(10) end\n"
                                       "function C2SGate.MgrImt(p)\n"
                                       "  FrdMgr:AddIntimity('Abi', 'Bob', 7) C2SGate.mgrImt = 1\n"
                                       "end\n"));
    }
    // The world is torn down first, while the fake clock is still installed; the clock is shared
    // by all agents and has to be reset for later tests.
    void TearDown() override {
        WorldPlayers::TearDown();
        SWPlayerFriendAgent::SetClock(nullptr);
    }
    SPlayer* Role(u32 id, const char* name, u32 slot) {
        EnsureRole(name);
        return Enter(id, name, slot);
    }
    // The friend message kind of the last system message the player's client got since the last look; 0 none.
    u32 LastMsg(SPlayer* p) {
        // The client gets a string table row, not a kind, so the kind is found by trying each one
        // from 1 up until its row matches. Reading also uses the message up: tests call this once
        // and ignore the result to drop an older message.
        u32 row = 0, k = 0;
        OnWorld([&] {
            row = LastSysMsgRow(p);
            for (u32 i = 1; row && i < friend_str_resnum && !k; ++i)
                if (SGetStringRes()->FriendResStringID(static_cast<int>(i)) == row) k = i;
        });
        return k;
    }
    // Runs fn on the world, then one pass so that what it sent reaches the center sink.
    void Do(const std::function<void()>& fn) {
        OnWorld([&] { fn(); });
        Pass();
    }
    // The 0x7F records the client on slot got, as raw messages.
    std::vector<std::string> FriendRecords(u32 slot) {
        FlushClients();
        // The connection's message list is guarded by its mutex, so the matching records are
        // copied out under the lock and the caller can compare them freely.
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (!m.empty() && static_cast<u8>(m[0]) == 0x7F) out.push_back(m);
        return out;
    }
    // Feeds raw bytes to the world's runner as if the center had sent them, then runs a pass so
    // that they are handled before the test looks.
    void ToWorld(const std::string& msg) {
        ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(msg.data()), static_cast<u32>(msg.size())));
        Pass();
    }
    // One friend entry of 34 bytes: the name at 0, the group at 17, a combined byte at 21 with the
    // online flag in its high four bits and the profession in the low four, the level at 22 and
    // the appellation at 27. Copying at most 16 characters leaves byte 16 as the terminator.
    static std::string Entry(const char* name, u32 group, u8 combined, u8 appellation) {
        std::string e(kFrdEntrySize, '\0');
        std::strncpy(&e[0], name, 16);
        std::memcpy(&e[17], &group, 4);
        e[21] = static_cast<char>(combined);
        e[22] = 30;
        e[27] = static_cast<char>(appellation);
        return e;
    }
    // The full list: family 7, kind 0, the player id at 2, the feel text at 6, the group and
    // friend counts at 39 and 40, then the groups followed by the friends. The counts are taken
    // from the vectors, so a test that wants a mismatch has to cut the finished string.
    static std::string SyncAll(u32 id, std::vector<std::string> groups, std::vector<std::string> friends) {
        std::string m(kFrdSyncHead, '\0');
        m[0] = 7;
        m[1] = 0;
        std::memcpy(&m[2], &id, 4);
        std::strcpy(&m[6], "hi");
        m[39] = static_cast<char>(groups.size());
        m[40] = static_cast<char>(friends.size());
        for (auto& g : groups) m += g;
        for (auto& f : friends) m += f;
        return m;
    }
    // A group record of 15 bytes: up to 10 characters of name, a terminator, and the id at 11.
    static std::string Group(const char* name, u32 id) {
        std::string g(kFrdGroupRecSize, '\0');
        std::strncpy(&g[0], name, 10);
        std::memcpy(&g[11], &id, 4);
        return g;
    }
};

TEST_F(FriendAgent, RequestsPassTheRateCheckOnlyAfterMoreThanASecond) {
    SPlayer* a = Role(81, "Ada", 0);
    ASSERT_NE(a, nullptr);
    // Login stamped the clock: the first request within a second is refused.
    g_ms += 500;
    Do([&] { a->GetFriends().ReqAddFrd("Bob", 1, 1); });
    EXPECT_EQ(LastMsg(a), 13u);
    EXPECT_FALSE(SentPrefix("CFrdMgr:ReqAddFrd"));
    // 500 + 501 = 1001 ms since login. This passes only because the refused request did not
    // restamp the clock; measured from the refusal it would be 501 ms.
    g_ms += 501;
    Do([&] { a->GetFriends().ReqAddFrd("Bob", 1, 1); });
    EXPECT_TRUE(Sent("CFrdMgr:ReqAddFrd(81,Bob,1,1)"));
    // Exactly 1000 ms after the last accepted request is still refused; the one further
    // millisecond below makes it 1001 and passes.
    g_ms += 1000;
    Do([&] { a->GetFriends().ReqAddFrd("Cid", 1, 1); });
    EXPECT_FALSE(Sent("CFrdMgr:ReqAddFrd(81,Cid,1,1)"));
    g_ms += 1;
    Do([&] { a->GetFriends().ReqAddFrd("Cid", 1, 1); });
    EXPECT_TRUE(Sent("CFrdMgr:ReqAddFrd(81,Cid,1,1)"));
    // Across the clock's wrap the difference still counts.
    g_ms = 0xFFFFFE00u;
    Do([&] { a->GetFriends().ReqAddFrd("Dan", 1, 1); });
    ASSERT_TRUE(Sent("CFrdMgr:ReqAddFrd(81,Dan,1,1)"));
    // 0xFFFFFE00 lies 512 ms before the wrap and 0x1EA is 490 ms after it, which makes 1002. The
    // unsigned difference gives that directly, while comparing the two times themselves would put
    // the second one earlier.
    g_ms = 0x1EAu;  // 1002 ms later
    Do([&] { a->GetFriends().ReqAddFrd("Eve", 1, 1); });
    EXPECT_TRUE(Sent("CFrdMgr:ReqAddFrd(81,Eve,1,1)"));
    // The other checks, each a second apart: own name, a long name, group 0; silent with notify 0.
    struct Case {
        const char* name;
        u32 group, notify, msg;
    } cases[] = {{"Ada", 1, 1, 1}, {"ABCDEFGHIJKLMNOPQ", 1, 1, 10}, {"Fay", 0, 1, 1}, {"", 1, 1, 10}};
    // The long name has 17 characters, one over the limit of 16. Each round first moves the clock
    // past the rate check, whose message 13 would otherwise hide the one expected, and drops the
    // previous round's message.
    for (const Case& c : cases) {
        g_ms += 1001;
        LastMsg(a);
        Do([&] { a->GetFriends().ReqAddFrd(c.name, c.group, c.notify); });
        EXPECT_EQ(LastMsg(a), c.msg) << c.name;
    }
    g_ms += 1001;
    LastMsg(a);
    Do([&] { a->GetFriends().ReqAddFrd("Fay", 0, 0); });
    EXPECT_EQ(LastMsg(a), 0u);
    EXPECT_FALSE(SentPrefix("CFrdMgr:ReqAddFrd(81,Fay"));
}

TEST_F(FriendAgent, FeelTextGroupsAndTheFriendLimit) {
    SPlayer* a = Role(82, "Abe", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetShrData()->GetWorldShrIData(SPSW_FRIEND_LIMIT), 50);
    const std::string f32(32, 'f'), f33(33, 'f');
    // The clock has not moved since login, yet the text is sent: setting the feel text is not held
    // back by the rate check. 32 characters is the longest text accepted.
    Do([&] { a->GetFriends().ReqSetFeel(f32.c_str()); });
    EXPECT_TRUE(Sent("CFrdMgr:ChgF(82," + f32 + ")"));
    Do([&] { a->GetFriends().ReqSetFeel(f33.c_str()); });
    EXPECT_EQ(LastMsg(a), 19u);
    EXPECT_FALSE(Sent("CFrdMgr:ChgF(82," + f33 + ")"));
    g_ms += 1001;
    // Ten characters are refused and nine pass.
    Do([&] { a->GetFriends().ReqCrtGrp("0123456789"); });
    EXPECT_EQ(LastMsg(a), 2u);
    g_ms += 1001;
    Do([&] { a->GetFriends().ReqCrtGrp("012345678"); });
    EXPECT_TRUE(Sent("CFrdMgr:CrtGrp(82,012345678)"));
    g_ms += 1001;
    // Group 3 cannot be deleted, while 4 is the lowest id whose request goes on to the center.
    Do([&] { a->GetFriends().ReqDelGrp(3); });
    EXPECT_EQ(LastMsg(a), 1u);
    g_ms += 1001;
    Do([&] { a->GetFriends().ReqDelGrp(4); });
    EXPECT_TRUE(Sent("CFrdMgr:DelGrp(82,4)"));
    // 50 + 200 would be 250, but the limit is capped at 150.
    Do([&] { a->GetFriends().ModFriendsLimit(200); });
    EXPECT_EQ(a->GetShrData()->GetWorldShrIData(SPSW_FRIEND_LIMIT), 150);
    // With the friend service switched off a request is busy.
    g_ms += 1001;
    // The clock was just moved on by 1001 ms, so message 13 here comes from the switch and not
    // from the rate check. The switch is shared data and is turned back on before the checks.
    OnWorld([&] { SChgCenterComShrData(SCSD_FRIEND_ON, 0); });
    Do([&] { a->GetFriends().ReqCrtGrp("Off"); });
    OnWorld([&] { SChgCenterComShrData(SCSD_FRIEND_ON, 1); });
    EXPECT_EQ(LastMsg(a), 13u);
    EXPECT_FALSE(Sent("CFrdMgr:CrtGrp(82,Off)"));
}

TEST_F(FriendAgent, IntimacyRelationsAndTheLimitChangeOnlyFromContentScripts) {
    SPlayer* a = Role(84, "Abi", 0);
    ASSERT_NE(a, nullptr);
    g_ms += 1001;
    // Each client message is 33 bytes: a zero byte, then the gate's name padded with zeros. The
    // gates run these calls inside a client's call, where they must have no effect.
    for (const char* gate : {"Imt", "AddRel", "RmvRel", "Lim", "MgrImt"}) {
        std::string m(33, '\0');
        std::memcpy(&m[1], gate, std::strlen(gate));
        conns[0].Queue(m);
    }
    Pass();
    Pass();
    u32 ran = 0;
    // MgrImt sets this flag after its AddIntimity call, so the flag proves that the gate ran to
    // its end. Without it, the missing center messages below could simply mean that no gate was
    // reached.
    Do([&] { ran = SGetScriptEnv()->DoString("assert(C2SGate.mgrImt == 1)"); });
    EXPECT_EQ(ran, 1u) << "the module's own call ran in the client call";
    for (const char* call : {"CFrdMgr:AddIntimity", "CFrdMgr:AddAppendRelation", "CFrdMgr:RmvAppendRelation"})
        EXPECT_FALSE(SentPrefix(call)) << call;
    EXPECT_EQ(a->GetShrData()->GetWorldShrIData(SPSW_FRIEND_LIMIT), 50);
    // The same calls from the engine's side go through.
    Do([&] {
        a->GetFriends().AddIntimity("Bob", 5);
        a->GetFriends().ReqAddAppendRelation("Bob", 1);
        a->GetFriends().ReqRmvAppendRelation("Bob", 1);
        a->GetFriends().ModFriendsLimit(10);
    });
    EXPECT_TRUE(Sent("CFrdMgr:AddIntimity(Abi,Bob,5)"));
    // Relation calls name the other player first and the asker second, the reverse of AddIntimity.
    // The limit goes from 50 to 60.
    EXPECT_TRUE(Sent("CFrdMgr:AddAppendRelation(Bob,Abi,1)"));
    EXPECT_TRUE(Sent("CFrdMgr:RmvAppendRelation(Bob,Abi,1)"));
    EXPECT_EQ(a->GetShrData()->GetWorldShrIData(SPSW_FRIEND_LIMIT), 60);
}

TEST_F(FriendAgent, AnIntimacyActionGivesItsStatusToBothOnlyWhenBothAreHere) {
    SPlayer* a = Role(85, "Ida", 0);
    SPlayer* b = Role(86, "Ivo", 1);
    ASSERT_TRUE(a && b);
    // The statuses of actions 0 to 3 each avatar carries, as "0123" with "-" for none.
    auto carried = [&](SPlayer* p) {
        std::string s;
        OnWorld([&] {
            for (u32 i = 0; i < 4; ++i)
                s += p->GetNpc()->GetStatusList()->IsHaveStatusByTemplateID(kActStatus + i) ? char('0' + i) : '-';
        });
        return s;
    };
    SWorldFriendAgentMgr* m = nullptr;
    OnWorld([&] { m = SGetWorldFriendAgentMgr(); });
    ASSERT_NE(m, nullptr);
    // A partner elsewhere, or an action past the four, gives nothing.
    Do([&] {
        // Player 999 is not on this world, and actions 4 and -1 lie just outside 0 to 3.
        m->DoImtAction(85, 999, 1);
        m->DoImtAction(85, 86, 4);
        m->DoImtAction(85, 86, -1);
    });
    EXPECT_EQ(carried(a), "----");
    EXPECT_EQ(carried(b), "----");
    Do([&] {
        // Either player may come first: action 0 gives status 11 to both and action 3 gives 14 to
        // both, so the two strings are equal.
        m->DoImtAction(85, 86, 0);
        m->DoImtAction(86, 85, 3);
    });
    EXPECT_EQ(carried(a), "0--3");
    EXPECT_EQ(carried(b), "0--3");
}

TEST_F(FriendAgent, TheCentersListReachesTheClientAndNamesTheCouple) {
    SPlayer* a = Role(83, "Ace", 0);
    ASSERT_NE(a, nullptr);
    const auto groups = std::vector<std::string>{Group("Friends", 1), Group("Blocked", 2)};
    // 41 bytes of head, 2 * 15 of groups and 3 * 34 of friends make 173. Bob's appellation 5 is
    // the married one, so he and not Ann, with 4, is the couple name expected below.
    std::string full = SyncAll(83, groups, {Entry("Ann", 1, 0x13, 4), Entry("Bob", 1, 0x02, 5), Entry("Cal", 2, 0, 0)});
    ASSERT_EQ(full.size(), 173u);
    // A message one byte short of its counts is dropped.
    ToWorld(full.substr(0, 172));
    EXPECT_TRUE(FriendRecords(0).empty());
    ToWorld(full);
    auto recs = FriendRecords(0);
    ASSERT_EQ(recs.size(), 1u);
    // The client's record is the same list without the 4-byte player id, 173 - 4 = 169. The counts
    // move ahead of the text, and from byte 37 on it equals the center's message from byte 41.
    ASSERT_EQ(recs[0].size(), 169u);
    EXPECT_EQ(recs[0][1], 0);
    EXPECT_EQ(recs[0][2], 2);
    EXPECT_EQ(recs[0][3], 3);
    EXPECT_STREQ(&recs[0][4], "hi");
    EXPECT_EQ(recs[0].substr(37), full.substr(41));
    std::string couple;
    OnWorld([&] { couple = a->GetFriends().GetCoupleName(); });
    EXPECT_EQ(couple, "Bob");
    EXPECT_EQ(a->GetFriends().IsMarried(), 1u);
    // A friend added and a friend changed.
    std::string add(6, '\0');
    // Kind 1 has a 6-byte head and one entry of 34 bytes. The client gets 2 + 34 = 36 bytes, with
    // the entry unchanged.
    add[0] = 7, add[1] = 1;
    u32 id = 83;
    std::memcpy(&add[2], &id, 4);
    add += Entry("Dee", 1, 0x11, 0);
    ToWorld(add);
    recs = FriendRecords(0);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].size(), 36u);
    EXPECT_EQ(recs[1].substr(2), add.substr(6));
    std::string upd(kFrdUpdateSize, '\0');
    upd[0] = 7, upd[1] = 2;
    std::memcpy(&upd[2], &id, 4);
    std::strcpy(&upd[6], "Bob");
    upd[23] = 0x02;
    // Changing Bob's appellation from 5 to 1 must also clear the couple name kept by the agent,
    // not just reach the client.
    upd[29] = 1;  // no longer a couple
    ToWorld(upd);
    recs = FriendRecords(0);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[2].size(), 33u);
    OnWorld([&] { couple = a->GetFriends().GetCoupleName(); });
    EXPECT_EQ(couple, "");
    // Kind 2 for a player not on this world and kind 3 are dropped.
    u32 nobody = 999;
    std::memcpy(&upd[2], &nobody, 4);
    ToWorld(upd);
    // The player id is valid again here, so it is the kind alone that gets this message dropped.
    upd[1] = 3;
    std::memcpy(&upd[2], &id, 4);
    ToWorld(upd);
    EXPECT_EQ(FriendRecords(0).size(), 3u);
}

TEST_F(FriendAgent, TheCentersCallsBecomeClientCallsAndRelays) {
    SPlayer* a = Role(84, "Aly", 0);
    ASSERT_NE(a, nullptr);
    CallWorld("FrdMgr:OnReqAddFrd", 84u, "Bob");
    // 4294966297 is 2^32 - 999. An id above the signed range shows that it reaches the client's
    // script as an unsigned number and not as -999.
    CallWorld("FrdMgr:CrtGrp", 84u, 4294966297u, "Guild");
    CallWorld("FrdMgr:ChgGrp", 84u, "Bob", 2u);
    CallWorld("FrdMgr:SetPreventSuc", 84u, 1u);
    // Not on this world: a summon is cancelled with reason 0, a move with reason 3.
    CallWorld("FrdMgr:OnReqSummon", 999u, "Sue", 85u);
    CallWorld("FrdMgr:DoTransTo", 999u, 85u, 7u, 1, 2, 3, 0);
    Pass();
    FlushClients();
    const auto calls = ScriptCalls(conns[0]);
    // The calls are searched for by their whole text, arguments included, and may come in any
    // order among other script calls.
    for (const char* c : {"FOnReqAddFrd('Bob')", "FCrtGrp(4294966297,'Guild')", "FChgGrp('Bob',2)", "FSetPvtSuc(1)"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), c), calls.end()) << c;
    // The reply is addressed to the summoner, 85, and names the absent target, 999, with the
    // reason last, so the two cases differ only in that number.
    EXPECT_TRUE(Sent("CFrdMgr:CancelSummon(85,999,0)"));
    EXPECT_TRUE(Sent("CFrdMgr:CancelSummon(85,999,3)"));
    // The trade's contact request and the data-ready handshake.
    Do([&] { a->GetFriends().ReqAddContacter("Bob"); });
    EXPECT_TRUE(Sent("CFrdMgr:ReqAddContacter(84,Bob)"));
    // When the center reports the player's data ready, the world answers by asking for it with
    // GainDta.
    CallWorld("FrdMgr:DBRdy", 84u);
    Pass();
    EXPECT_TRUE(Sent("CFrdMgr:GainDta(84)"));
}

}  // namespace
