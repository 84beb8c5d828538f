// Chat across worlds through the center: global lines, whispers online and offline, typing notices, the chat
// log, server-wide system messages, system messages to one player and the commands stored for a role.
#include <cstring>

#include "center/society/center_chatmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_society.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "script/scriptenv.h"
#include "tests/support/recording_proc.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "world/society/society_modules.h"
#include "world/society/world_chatmgr.h"

namespace {
using namespace wptest;

u32 U32At(const std::string& m, size_t at) {
    u32 v = 0;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

std::string Str(const std::string& m, size_t at) { return std::string(m.c_str() + at); }

class CenterChat : public TwoWorlds {
protected:
    void BeforeCfgLoad() override {
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_chat_mininterval=0\r\nplayer_chat_min_level_in_globalroom=1\r\n"));
    }
    IRunnerCore* CenterCore() override {
        IRunnerCore* core = TwoWorlds::CenterCore();
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            // The friend service tells a whisper's sender how its store went.
            if (slot == SCM_CHAT || slot == SCM_FRIEND) return SMakeCenterSocietyCenterModule(slot);
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        return core;
    }
    void StartCenter() override {
        TwoWorlds::StartCenter();
        OnCenter([&] {
            ASSERT_TRUE(cc->InitDBProcs(startupCfg, 0));
            ASSERT_TRUE(Chat()->Init());
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_FRIEND)->Init());
        });
    }
    void StopCenter() override {
        if (cc) OnCenter([&] { cc->UnitDBProcs(); });
        TwoWorlds::StopCenter();
    }
    SCenterChatMgr* Chat() { return static_cast<SCenterChatMgr*>(cc->GetModuleMgr().GetModule(SCM_CHAT)); }
    // A role in the game through the center on connection slot `slot`: its world (1 or 2).
    u32 Enter(u32 id, const char* name, u32 slot) {
        SCPlayer* cp = AddThroughCenter(id, name, slot, 10);
        if (!cp) return 0;
        u32 world = 0;
        EXPECT_TRUE(ExchangeUntil([&] {
            SPlayer* p = Player(id);
            world = p ? 1 : InWorld2(id) ? 2 : 0;
            if (!p) p = InWorld2(id);
            return p && p->GetState() == SPS_INGAME && cp->IsTransing() == 0;
        }));
        return world;
    }
    // A client chat request of the player id on its world.
    void Client(u32 id, const std::string& m) {
        auto send = [&] {
            SPlayer* p = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(id);
            ASSERT_NE(p, nullptr);
            SGetWorldChatMgr()->ProcessClientMsg(p->GetPoolIndex(), reinterpret_cast<const u8*>(m.data()),
                                                 static_cast<int>(m.size()));
        };
        if (Player(id)) OnWorld(send);
        else OnWorld2(send);
    }
    static std::string Say(u32 room, const std::string& text) {
        std::string m(6, '\0');
        m[0] = 17;
        std::memcpy(&m[2], &room, 4);
        return m + text + '\0';
    }
    static std::string Whisper(const std::string& to, const std::string& text, u8 sub = 1) {
        std::string m(19, '\0');
        m[0] = 17, m[1] = static_cast<char>(sub);
        std::memcpy(&m[2], to.data(), to.size());
        return m + text + '\0';
    }
    // A world family 4 record straight into the center's chat module.
    void FromWorld(const std::string& m) {
        OnCenter([&] { Chat()->ProcessWorldMsg(1, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
    }
    // The records of that kind a client got.
    std::vector<std::string> Kind(u32 slot, u8 kind) {
        std::vector<std::string> out;
        for (const std::string& m : ChatRecs(slot))
            if (static_cast<u8>(m[1]) == kind) out.push_back(m);
        return out;
    }
    bool Until(u32 slot, u8 kind, size_t n) {
        return ExchangeUntil([&] { return Kind(slot, kind).size() >= n; });
    }
    // A few rounds between the cores, for what must not arrive.
    void Settle() {
        for (int i = 0; i < 5; ++i) Exchange();
    }
    bool DbUntil(const std::function<bool()>& done) {
        return ExchangeUntil([&] {
            OnCenter([&] { cc->ProcessDBResults(); });
            return done();
        });
    }
};

TEST_F(CenterChat, AGlobalLineReachesThePlayerOfTheOtherWorldAndAOneByteTextGoesNowhere) {
    const u32 wa = Enter(950, "Anna", 0), wb = Enter(951, "Bert", 1);
    ASSERT_TRUE(wa && wb);
    ASSERT_NE(wa, wb) << "the fixture places the second role on the other world";
    Quiet();
    Client(950, Say(2, "hello all"));
    ASSERT_TRUE(Until(1, 5, 1));
    const std::string rec = Kind(1, 5)[0];
    EXPECT_EQ(rec.size(), 9u + 29u);
    EXPECT_EQ(Str(rec, 2), "Anna");
    EXPECT_EQ(U32At(rec, 20), 2u);
    EXPECT_EQ(Str(rec, 28), "hello all");
    EXPECT_TRUE(Until(0, 5, 1)) << "the sender sees its own line";

    // The center takes a global line of 2..255 bytes with its end: one byte, or 256, go nowhere.
    Quiet();
    for (size_t n : {0u, 255u}) {
        std::string m(14, '\0');
        m[0] = 4;
        const u32 id = 950, room = 2;
        std::memcpy(&m[2], &id, 4), std::memcpy(&m[6], &room, 4);
        FromWorld(m + std::string(n, 'x') + '\0');
    }
    Settle();
    EXPECT_TRUE(Kind(0, 5).empty());
    EXPECT_TRUE(Kind(1, 5).empty());
}

TEST_F(CenterChat, AWhisperReachesItsTargetOnTheOtherWorldAndComesBackToItsSender) {
    ASSERT_TRUE(Enter(960, "Cora", 0) && Enter(961, "Dirk", 1));
    Quiet();
    Client(960, Whisper("Dirk", "psst"));
    ASSERT_TRUE(Until(1, 6, 1));
    ASSERT_TRUE(Until(0, 6, 1));
    const std::string got = Kind(1, 6)[0], echo = Kind(0, 6)[0];
    EXPECT_EQ(Str(got, 2), "Cora");
    EXPECT_EQ(static_cast<u8>(got[20]) >> 4, 1) << "incoming";
    EXPECT_EQ(static_cast<u8>(got[19]) & 1, 0) << "not an offline message";
    EXPECT_EQ(U32At(got, 21), 0xFFFFFFFFu);
    EXPECT_EQ(Str(got, 25), "psst");
    EXPECT_EQ(Str(echo, 2), "Dirk");
    EXPECT_EQ(static_cast<u8>(echo[20]) >> 4, 0) << "the echo is not incoming";
    EXPECT_EQ(Str(echo, 25), "psst");

    // A typing notice reaches the target as kind 8 with the typer's name.
    std::string typing = Whisper("Dirk", "", 2);
    typing.resize(20);
    typing[19] = 1;
    Client(960, typing);
    ASSERT_TRUE(Until(1, 8, 1));
    EXPECT_EQ(Str(Kind(1, 8)[0], 2), "Cora");
    EXPECT_EQ(Kind(1, 8)[0][19], 1);

    // A target between worlds (world id 0) gets nothing; the sender still gets its echo.
    Quiet();
    SCPlayer* dirk = nullptr;
    OnCenter([&] {
        dirk = Mgr()->FindPlayer(961);
        ASSERT_NE(dirk, nullptr);
    });
    const u32 world = dirk->GetWorldID();
    OnCenter([&] { dirk->SetWorldID(0); });
    Client(960, Whisper("Dirk", "lost"));
    ASSERT_TRUE(Until(0, 6, 1));
    Settle();
    EXPECT_TRUE(Kind(1, 6).empty());
    OnCenter([&] { dirk->SetWorldID(world); });
}

// The GM flag comes from the role's row as its world loads it; the center stamps it on the sender's lines.
TEST_F(CenterChat, AGMRolesLinesAndWhispersCarryItsGMFlagAndOthersDoNot) {
    EnsureRole("Gwendol", "acc");
    EnsureRole("Hartwig", "acc");
    ASSERT_TRUE(Sql("UPDATE role SET gm_flag = IF(name = 'Gwendol', 1, 0) WHERE name IN ('Gwendol', 'Hartwig')"));
    ASSERT_TRUE(Enter(965, "Gwendol", 0) && Enter(966, "Hartwig", 1));
    Quiet();
    Client(965, Say(2, "from a GM"));
    Client(965, Whisper("Hartwig", "a GM asks"));
    ASSERT_TRUE(Until(1, 5, 1) && Until(1, 6, 1) && Until(0, 6, 1));
    EXPECT_EQ(static_cast<u8>(Kind(1, 5)[0][19]) & 15, 1) << "descriptor: GM flag in the low nibble";
    EXPECT_EQ(static_cast<u8>(Kind(1, 6)[0][19]) >> 4, 1) << "the GM's whisper";
    EXPECT_EQ(static_cast<u8>(Kind(0, 6)[0][19]) >> 4, 1) << "the GM's own echo";

    Quiet();
    Client(966, Whisper("Gwendol", "a player answers"));
    ASSERT_TRUE(Until(0, 6, 1) && Until(1, 6, 1));
    EXPECT_EQ(static_cast<u8>(Kind(0, 6)[0][19]) >> 4, 0);
    EXPECT_EQ(static_cast<u8>(Kind(1, 6)[0][19]) >> 4, 0);
}

TEST_F(CenterChat, AWhisperToARoleNotOnlineIsStoredForItAndNothingGoesToAnyWorld) {
    for (const char* name : {"Absent", "AbsentX", "AbsentY", "AbsentZ"}) EnsureRole(name);
    ASSERT_TRUE(Enter(970, "Emil", 0) && Enter(971, "Fern", 1));
    ASSERT_TRUE(Sql("DELETE FROM offline_op WHERE owner = 'Absent'"));
    Quiet();
    Client(970, Whisper("Absent", "see you"));
    ASSERT_TRUE(DbUntil([&] { return SqlValue("SELECT COUNT(*) FROM offline_op WHERE owner = 'Absent'") == "1"; }));
    // The sender's copy of a stored whisper is a plain one: the offline mark is for the delivered line only.
    ASSERT_TRUE(DbUntil([&] { return Kind(0, 6).size() == 1; }));
    EXPECT_EQ(Str(Kind(0, 6)[0], 2), "Absent");
    EXPECT_EQ(static_cast<u8>(Kind(0, 6)[0][19]) & 15, 0);
    EXPECT_EQ(SqlValue("SELECT CONCAT(sender, ' ', op_type, ' ', LENGTH(data), ' ', HEX(LEFT(data, 1))) FROM offline_op "
                       "WHERE owner = 'Absent'"),
              "Emil 4 291 01");
    // The operation holds the sender, the receiver and the text at their places.
    EXPECT_EQ(SqlValue("SELECT CONCAT(SUBSTRING(data, 2, 4), SUBSTRING(data, 19, 6), SUBSTRING(data, 36, 7)) "
                       "FROM offline_op WHERE owner = 'Absent'"),
              "EmilAbsentsee you");
    Settle();
    EXPECT_EQ(Kind(0, 6).size(), 1u);
    EXPECT_TRUE(Kind(1, 6).empty());

    // The call's context, which brings the outcome back to the sender: 03 03, the sender's id, the receiver and
    // the number under which the line waits for the echo.
    orvtest::RecordingProc rec;
    IProcedure* saved = nullptr;
    OnCenter([&] { saved = cc->SwapDataProcedure(&rec); });
    Client(970, Whisper("AbsentZ", "kept"));
    std::string ctx;
    const bool queued = ExchangeUntil([&] {
        OnCenter([&] {
            for (size_t i = 0; i < rec.calls.size() && ctx.empty(); ++i)
                if (rec.calls[i].compare(0, 13, "AddOfflineOp ") == 0) ctx = rec.contexts[i];
        });
        return !ctx.empty();
    });
    OnCenter([&] { cc->SwapDataProcedure(saved); });
    ASSERT_TRUE(queued);
    ASSERT_EQ(ctx.size(), 27u);
    EXPECT_EQ(ctx.substr(0, 2), std::string("\x03\x03", 2));
    EXPECT_EQ(ctx.substr(6, 8), std::string("AbsentZ\0", 8));
    u32 key = 0;
    std::memcpy(&key, &ctx[23], 4);
    OnCenter([&] {
        EXPECT_EQ(Chat()->TakeOflEcho(key), "kept");
        EXPECT_EQ(Chat()->TakeOflEcho(key), "");  // handed out once
    });

    // A cross-server host keeps no whisper: the one sent there is missing once the next, sent back home, is in.
    ASSERT_TRUE(Sql("DELETE FROM offline_op WHERE owner IN ('AbsentX', 'AbsentY')"));
    OnCenter([&] { SSetSvrType(1); });
    Client(970, Whisper("AbsentX", "on the host"));
    Settle();
    OnCenter([&] { SSetSvrType(0); });
    Client(970, Whisper("AbsentY", "at home"));
    ASSERT_TRUE(
        DbUntil([&] { return SqlValue("SELECT COUNT(*) FROM offline_op WHERE owner = 'AbsentY'") == "1"; }));
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM offline_op WHERE owner = 'AbsentX'"), "0");
}

// A name no role holds keeps nothing for whoever takes it later; the sender hears why and sees no line as sent.
TEST_F(CenterChat, AWhisperToANameNoRoleHoldsIsNotStoredNorEchoedAndTheSenderGetsFriendMessage21) {
    UseCenterMaps();
    ASSERT_TRUE(Enter(972, "Greta", 0));
    ASSERT_TRUE(Sql("DELETE FROM offline_op WHERE owner IN ('Ghostname', 'Gonename')"));
    ASSERT_TRUE(Sql("DELETE FROM role WHERE name IN ('Ghostname', 'Gonename')"));
    EnsureRole("Gonename");
    ASSERT_TRUE(Sql("UPDATE role SET deleted = 1 WHERE name = 'Gonename'"));
    u32 storeFailed = 0;
    OnCenter([&] { storeFailed = SGetStringRes()->FriendResStringID(21); });
    ASSERT_NE(storeFailed, 0u);
    for (const char* name : {"Ghostname", "Gonename"}) {
        SCOPED_TRACE(name);
        Quiet();
        Client(972, Whisper(name, "anyone there"));
        ASSERT_TRUE(DbUntil([&] {
            for (const std::string& m : Kind(0, 0))
                if (U32At(m, 4) == storeFailed) return true;
            return false;
        }));
        Settle();
        EXPECT_TRUE(Kind(0, 6).empty()) << "no echo";
        EXPECT_EQ(SqlValue(std::string("SELECT COUNT(*) FROM offline_op WHERE owner = '") + name + "'"), "0");
    }
}

TEST_F(CenterChat, AWhisperToARoleThatRefusesTheSenderGivesTheSenderChatErrorTwoAndNothingElse) {
    UseCenterMaps();  // the center's configuration list, with its string rows
    ASSERT_TRUE(Enter(975, "Jonte", 0) && Enter(976, "Kajsa", 1));
    OnCenter([&] {
        SCPlayerSociety* s = SCPlayerSociety::Of(Mgr()->FindPlayer(976));
        ASSERT_NE(s, nullptr);
        s->GetFriends().SetRefuseStrangers(1);
    });
    Quiet();
    Client(975, Whisper("Kajsa", "hello stranger"));
    u32 refusedId = 0;
    OnCenter([&] {
        const SStringRes* res = SGetStringRes();
        ASSERT_NE(res, nullptr);
        refusedId = res->ChatErrorStringID(2);
    });
    ASSERT_EQ(refusedId, 53u);
    ASSERT_TRUE(ExchangeUntil([&] {
        for (const std::string& m : Kind(0, 0))
            if (U32At(m, 4) == 53) return true;
        return false;
    }));
    // The refused typing notice goes nowhere either.
    std::string typing = Whisper("Kajsa", "", 2);
    typing.resize(20);
    typing[19] = 1;
    Client(975, typing);
    Settle();
    EXPECT_TRUE(Kind(0, 6).empty()) << "no echo";
    EXPECT_TRUE(Kind(1, 6).empty());
    EXPECT_TRUE(Kind(1, 8).empty());
}

TEST_F(CenterChat, RoomChatIsLoggedFromSpyLevelOneOnAndNotAtZero) {
    ASSERT_TRUE(Enter(980, "Gina", 0));
    ASSERT_TRUE(Sql("DELETE FROM chat_log WHERE role_name = 'Gina'"));
    auto line = [&](u32 room, const std::string& text) {
        std::string m(14, '\0');
        m[0] = 4;
        const u32 id = 980;
        std::memcpy(&m[2], &id, 4), std::memcpy(&m[6], &room, 4);
        FromWorld(m + text + '\0');
    };
    OnCenter([&] { Chat()->ChgSpyLv(0); });
    line(2, "unlogged");
    OnCenter([&] { Chat()->ChgSpyLv(1); });
    // A local line is not routed by the center, yet it is logged.
    line(3, "logged");
    ASSERT_TRUE(DbUntil([&] { return SqlValue("SELECT COUNT(*) FROM chat_log WHERE role_name = 'Gina'") == "1"; }));
    EXPECT_EQ(SqlValue("SELECT CONCAT(room, ' ', account, ' ', text) FROM chat_log WHERE role_name = 'Gina'"),
              "3 acc logged");
}

TEST_F(CenterChat, SystemMessagesReachEveryWorldByIdOrAsTextAndOnePlayerThroughItsChatPart) {
    ASSERT_TRUE(Enter(990, "Hugo", 0) && Enter(991, "Iris", 1));
    Quiet();
    FromWorld(std::string("\x04\x02\x05\x00\x00\x00\x07\x09", 8));
    FromWorld(std::string("\x04\x02\x00\x00\x00\x00\x07\x09" "abc\0", 12));
    for (u32 slot : {0u, 1u}) {
        ASSERT_TRUE(Until(slot, 0, 1));
        ASSERT_TRUE(Until(slot, 1, 1));
        const std::string byId = Kind(slot, 0)[0], text = Kind(slot, 1)[0];
        EXPECT_EQ(U32At(byId, 4), 5u);
        EXPECT_EQ(static_cast<u8>(byId[2]), 9u);
        EXPECT_EQ(static_cast<u8>(byId[3]), 7u);
        EXPECT_EQ(Str(text, 6), "abc");
        EXPECT_EQ(static_cast<u8>(text[2]), 9u);
    }

    // To one player: a text of 255 characters arrives whole; 256, or string id 0, send nothing.
    Quiet();
    u32 sent[4] = {};
    OnCenter([&] {
        SCPlayerSociety* s = SCPlayerSociety::Of(Mgr()->FindPlayer(991));
        ASSERT_NE(s, nullptr);
        sent[0] = s->GetChater().SysMsg(std::string(255, 'y').c_str(), 1, 3, 0, 0);
        sent[1] = s->GetChater().SysMsg(std::string(256, 'z').c_str(), 1, 3, 0, 0);
        sent[2] = s->GetChater().SysMsgID(0, 1, 3, 0, 0);
        sent[3] = s->GetChater().SysMsgID(77, 4, 3, 1, 0);
    });
    EXPECT_EQ(sent[0] + sent[1] * 2 + sent[2] * 4 + sent[3] * 8, 9u);
    ASSERT_TRUE(Until(1, 1, 1));
    ASSERT_TRUE(Until(1, 0, 1));
    Settle();
    ASSERT_EQ(Kind(1, 1).size(), 1u);
    EXPECT_EQ(Str(Kind(1, 1)[0], 6), std::string(255, 'y'));
    EXPECT_EQ(U32At(Kind(1, 0)[0], 4), 77u);
    EXPECT_TRUE(Kind(0, 1).empty());
}

TEST_F(CenterChat, TheCommandsStoredForARoleRunInTheirOrderAndAFailedFetchRunsNone) {
    static u8 bufA[4096], bufB[4096];
    SDataTable rows;
    ASSERT_TRUE(rows.Init(bufA, sizeof bufA));
    rows.SetRowColCount(3, 1);
    const char* cmds[] = {"ran = (ran or '') .. 'a'", "ran = ran .. 'b'", "ran = ran .. 'c'"};
    for (u32 r = 0; r < 3; ++r) rows.AppendData(r, 0, cmds[r], static_cast<u32>(std::strlen(cmds[r])));
    rows.SetRetCode(3);
    SDataTable failed;
    ASSERT_TRUE(failed.Init(bufB, sizeof bufB));
    failed.SetRowColCount(1, 1);
    failed.AppendData(0, 0, "ran = 'failed'", 14);
    failed.SetRetCode(0);
    OnCenter([&] {
        SCPlayerOfflineMsg part;
        part.OnLoad(&rows);
        part.OnLoad(&failed);
        EXPECT_EQ(SGetScriptEnv()->DoString("assert(ran == 'abc')"), 1u);
    });
}

}  // namespace
