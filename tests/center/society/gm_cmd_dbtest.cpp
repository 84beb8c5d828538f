// The center's GM commands: the world texts they have a player's world run, texts taken in as one literal,
// the offline paths into the database (not on a cross-server host), the switches, and the calls to the worlds.
#include "center/login/center_playermgr.h"
#include "center/society/center_gm_cmd.h"
#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "logging/logic_procedure.h"
#include "tests/center/society/team_fixture.h"
#include "tests/support/recording_proc.h"
#include "tests/support/sql_call.h"
#include "world/item/item_cfgs.h"

namespace {

using namespace teamtest;

class CenterGM : public TeamCenter {
protected:
    IRunnerCore* CenterCore() override {
        IRunnerCore* core = TeamCenter::CenterCore();
        SSetCenterModuleFactory([](u32 slot) { return SocietyCenterModule(slot, {SCM_GMCMD}); });
        return core;
    }
    // Upgrade rules for levels 1..30 with minimum value 10 * level; the item settings are the sample's.
    void BeforeCfgLoad() override {
        std::string rule = "enhance_rule_id\tenhance_equip_need_lv\tenhance_min_stone_num\tenhance_min_upgrade\t"
                           "enhance_max_upgrade\tenhance_upgrade_inherit_loss\r\n1\t1\t1\t1\t1\t1\r\n";
        for (int lv = 1; lv <= 30; ++lv)
            rule += std::to_string(lv) + "\t0\t1\t" + std::to_string(10 * lv) + "\t" + std::to_string(10 * lv + 5) + "\t0\r\n";
        ASSERT_EQ(system("mkdir -p settings/item"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/item/enhance_rule.txt", rule));
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "enhance_rule"), 1);
    }
    void SetUp() override {
        TeamCenter::SetUp();
        if (HasFatalFailure()) return;
        OnCenter([&] {
            ASSERT_TRUE(GM()->Init());
            ASSERT_TRUE(cc->InitDBProcs(startupCfg, 0));
        });
    }
    void TearDown() override {
        if (cc) OnCenter([&] { cc->UnitDBProcs(); });
        TeamCenter::TearDown();
    }
    SCenterGMCmd* GM() { return static_cast<SCenterGMCmd*>(cc->GetModuleMgr().GetModule(SCM_GMCMD)); }
    bool Run(const std::string& text) {
        bool ok = false;
        OnCenter([&] { ok = cc->GetScriptEnv()->DoString(text.c_str()) != 0; });
        return ok;
    }
    // Waits until the database shows the value.
    bool DbUntil(const std::string& query, const std::string& want) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            OnCenter([&] { cc->ProcessDBResults(); });
            if (SqlValue(query) == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(CenterGM, PlayerCommandsHaveTheWorldRunTheirTextForAnOnlinePlayerOnly) {
    FakePlayer* a = Fake(1, "Ann");
    struct Case {
        const char* command;
        const char* text;
    } cases[] = {
        {"GM:ChgPlayerVipLevel('Ann', 3)", "GM:ChgPlayerVipLevel(Me,3)"},
        {"GM:AddStatusToPlayer('Ann', 77)", "GM:AddStatusToPlayer(Me,77,0,0,-2,0,0)"},
        {"GM:HaveNewReply('Ann')", "GM:HaveNewReply(Me)"},
        {"GM:PlayerTrapTo('Ann', 5, 2)", "GM:PlayerTrapTo(Me,5,2)"},
        {"GM:AddItemToPlayer('Ann', 1, 2, 3, 4)", "GM:AddItemToPlayer(Me,1,2,3,4,1,1,0,-1,0)"},
        {"GM:AddItemToPlayer('Ann', 1, 2, 3, 4, 6, 0, 1, 9, 60)", "GM:AddItemToPlayer(Me,1,2,3,4,6,0,1,9,60)"},
        {"GM:AddBindMoneyToPlayer('Ann', -5)", "GM:AddBindMoneyToPlayer(Me,-5)"},
        {"GM:AddMoneyToPlayer('Ann', 10)", "GM:AddMoneyToPlayer(Me,10)"},
        {"GM:AddExpToPlayer('Ann', 100)", "GM:AddExpToPlayer(Me,100)"},
        {"GM:AddBindIBToPlayer('Ann', 8)", "GM:AddBindIBToPlayer(Me,8)"},
        {"GM:ForceSaveAll('Ann')", "GM:ForceSaveAll(Me)"},
        {"GM:KickPlayer('Ann')", "GM:KickPlayer(Me)"},
        {"GM:ChgPlayerNoChatTime('Ann')", "GM:ChgPlayerNoChatTime(Me,0)"},
        {"GM:ChgPlayerNoChatTime('Ann', -1)", "GM:ChgPlayerNoChatTime(Me,-1)"},
        // A text that tries to end the literal stays one literal.
        {"GM:ChgPlayerStorePwd('Ann', 'x\"); GM:KickPlayer(Me) --')",
         "GM:ChgPlayerStorePwd(Me,\"x\\\"); GM:KickPlayer(Me) --\")"},
    };
    for (const Case& c : cases) {
        a->Clear();
        ASSERT_TRUE(Run(c.command)) << c.command;
        EXPECT_EQ(a->scripts, std::vector<std::string>{c.text}) << c.command;
    }
    // Nobody of that name online, or a player logging out: nothing runs.
    a->Clear();
    for (const char* c : {"GM:KickPlayer('Nobody')", "GM:ChgPlayerVipLevel('', 1)", "GM:ChgPlayerStorePwd('Bob', 'p')"})
        ASSERT_TRUE(Run(c)) << c;
    EXPECT_TRUE(a->scripts.empty());

    // By billing account.
    a->account.billAccId = 4242;
    ASSERT_TRUE(Run("GM:KickPlayerByAccId(4242) GM:KickPlayerByAccId(1)"));
    EXPECT_EQ(a->scripts, std::vector<std::string>{"GM:KickPlayer(Me)"});
    a->Clear();
    OnCenter([&] {
        EXPECT_EQ(GM()->AddBindIBToAcc(4242, 30), 1u);
        EXPECT_EQ(GM()->AddFirstIBGift(4242), 1u);
    });
    EXPECT_EQ(a->scripts, (std::vector<std::string>{"Me:GMGainBindIB(30);Me:UpdIB()\n", "Me:GMGainIBFirstGift( )"}));
}

TEST_F(CenterGM, OfflinePathsGoToTheDatabaseExceptOnACrossServerHost) {
    EnsureRole("GmMuted", "gmacc");
    ASSERT_TRUE(Sql("UPDATE role SET chat_ban = 0, login_ban = 0 WHERE name = 'GmMuted'"));
    ASSERT_TRUE(Sql("DELETE FROM role_gm_cmd WHERE role_name = 'GmMuted'"));
    const std::string ban = "SELECT chat_ban FROM role WHERE name = 'GmMuted'";
    ASSERT_TRUE(Run("GM:ChgPlayerNoChatTime('GmMuted', 1000) GM:ChgPlayerNoChatTime('GmMuted', -1)"));
    ASSERT_TRUE(DbUntil(ban, "4294967295")) << SqlValue(ban);
    // On a cross-server host nothing is written: the lifted mute never arrives, the next stored command does.
    OnCenter([&] { SSetSvrType(1); });
    ASSERT_TRUE(Run("GM:ChgPlayerNoChatTime('GmMuted', 0) GM:ChgPlayerFreeze('GmMuted', 60)"));
    OnCenter([&] { SSetSvrType(0); });
    OnCenter([&] { EXPECT_EQ(GM()->Save("GmMuted", "x = 1"), 1u); });
    ASSERT_TRUE(DbUntil("SELECT COUNT(*) FROM role_gm_cmd WHERE role_name = 'GmMuted'", "1"));
    EXPECT_EQ(SqlValue(ban), "4294967295");
    EXPECT_EQ(SqlValue("SELECT login_ban FROM role WHERE name = 'GmMuted'"), "0");
    ASSERT_TRUE(Sql("DELETE FROM role_gm_cmd WHERE role_name = 'GmMuted'"));
    ASSERT_TRUE(Run("GM:ChgPlayerNoChatTime('GmMuted')"));
    ASSERT_TRUE(DbUntil(ban, "0")) << SqlValue(ban);
    const i64 before = SUnixTimeStamp();
    ASSERT_TRUE(Run("GM:ChgPlayerNoChatTime('GmMuted', 600)"));
    ASSERT_TRUE(DbUntil("SELECT chat_ban >= " + std::to_string(before + 600) + " FROM role WHERE name = 'GmMuted'", "1"));
    // A count below -1 changes nothing: the command stored after it arrives, and the mute stays as it was.
    const std::string muted = SqlValue(ban);
    ASSERT_TRUE(Run("GM:ChgPlayerNoChatTime('GmMuted', -5)"));
    OnCenter([&] { EXPECT_EQ(GM()->Save("GmMuted", "x = 2"), 1u); });
    ASSERT_TRUE(DbUntil("SELECT COUNT(*) FROM role_gm_cmd WHERE role_name = 'GmMuted'", "1"));
    EXPECT_EQ(SqlValue(ban), muted);
    ASSERT_TRUE(Sql("DELETE FROM role_gm_cmd WHERE role_name = 'GmMuted'"));
    // A freeze of a role not online bans its login for the seconds given; without seconds it lifts the ban.
    ASSERT_TRUE(Run("GM:ChgPlayerFreeze('GmMuted', 600)"));
    ASSERT_TRUE(DbUntil("SELECT login_ban >= " + std::to_string(before + 600) + " FROM role WHERE name = 'GmMuted'", "1"));
    ASSERT_TRUE(Run("GM:ChgPlayerFreeze('GmMuted')"));
    ASSERT_TRUE(DbUntil("SELECT login_ban FROM role WHERE name = 'GmMuted'", "0"));
    // A negative count bans nothing, on the center nor in the database; a ban that ran out no longer locks
    // the role in its account's list.
    ASSERT_TRUE(Run("GM:ChgPlayerFreeze('GmMuted', -5)"));
    OnCenter([&] { EXPECT_EQ(GM()->Save("GmMuted", "x = 3"), 1u); });
    ASSERT_TRUE(DbUntil("SELECT COUNT(*) FROM role_gm_cmd WHERE role_name = 'GmMuted'", "1"));
    EXPECT_EQ(SqlValue("SELECT login_ban FROM role WHERE name = 'GmMuted'"), "0");
    orvtest::SqlCaller sql(db);
    EXPECT_EQ(sql.Call("CALL NoLogin('GmMuted', 4294967291)"), "0");
    EXPECT_EQ(SqlValue("SELECT login_ban FROM role WHERE name = 'GmMuted'"), "0");
    ASSERT_TRUE(Sql("DELETE FROM role_gm_cmd WHERE role_name = 'GmMuted'"));
    auto listed = [&] {
        orvtest::SqlRows rows;
        sql.Call("CALL GetRoleList('gmacc', 0, 0, 0)", &rows);
        for (const auto& r : rows)
            if (r.size() > 6 && r[0] == "GmMuted") return r[6];
        return std::string("none");
    };
    ASSERT_TRUE(Sql("UPDATE role SET login_ban = UNIX_TIMESTAMP() + 100 WHERE name = 'GmMuted'"));
    EXPECT_EQ(listed(), "1");
    ASSERT_TRUE(Sql("UPDATE role SET login_ban = UNIX_TIMESTAMP() - 1 WHERE name = 'GmMuted'"));
    EXPECT_EQ(listed(), "0");
    ASSERT_TRUE(Sql("UPDATE role SET login_ban = 0 WHERE name = 'GmMuted'"));

    // A stored command keeps its bytes and its zero, for the role's next login.
    const std::string text = "GM:KickPlayer(\"GmMuted\") -- 'quoted'";
    OnCenter([&] {
        EXPECT_EQ(GM()->Save("GmMuted", text.c_str()), 1u);
        EXPECT_EQ(GM()->Save("", text.c_str()), 0u);
    });
    std::string hex;
    for (char ch : text + std::string(1, '\0')) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(ch));
        hex += b;
    }
    ASSERT_TRUE(DbUntil("SELECT HEX(cmd) FROM role_gm_cmd WHERE role_name = 'GmMuted'", hex));
}

// The role logs out before the read of his stored commands comes back: the read took them out, so they are
// stored again for his next login, bytes and zero alike.
TEST_F(CenterGM, StoredCommandsReadForAPlayerWhoLeftAreStoredAgain) {
    ASSERT_TRUE(Sql("DELETE FROM role_gm_cmd WHERE role_name = 'GmGone'"));
    OnCenter([&] {
        EXPECT_EQ(GM()->Save("GmGone", "x = 1"), 1u);
        EXPECT_EQ(GM()->Save("GmGone", "x = 2"), 1u);
    });
    const std::string rows = "SELECT GROUP_CONCAT(HEX(cmd) ORDER BY cmd_id) FROM role_gm_cmd WHERE role_name = 'GmGone'";
    ASSERT_TRUE(DbUntil(rows, "78203D203100,78203D203200"));
    const std::string first = SqlValue("SELECT MAX(cmd_id) FROM role_gm_cmd WHERE role_name = 'GmGone'");
    OnCenter([&] {
        // The center player's load context of the stored commands, for a player id no one holds.
        u8 ctx[7] = {kCPlayerMgrDbId, 0, 3, 0x01, 0xFF, 0xFF, 0x7F};
        EXPECT_EQ(SDBGetGMCmd("GmGone", ctx, sizeof ctx, -1), 1);
    });
    ASSERT_TRUE(DbUntil("SELECT COUNT(*) FROM role_gm_cmd WHERE role_name = 'GmGone' AND cmd_id > " + first, "2"));
    EXPECT_EQ(SqlValue(rows), "78203D203100,78203D203200");
    ASSERT_TRUE(Sql("DELETE FROM role_gm_cmd WHERE role_name = 'GmGone'"));
}

TEST_F(CenterGM, SwitchesAndCallsToTheWorlds) {
    ASSERT_TRUE(Run("GM:TreasureFuncEnable(1) GM:NewDataFuncEnable(2) GM:CrtFightFuncEnable(3) "
                    "GM:LeagueWarFuncEnable(4) GM:RideSkillFuncEnable(5) GM:ChgShareTaskExpAddition(6) "
                    "GM:ChgShareKillExpAddition(7) GM:ChgGlobalSmeltGoldCfg(8)"));
    OnCenter([&] {
        const std::pair<i32, i32> want[] = {{6673, 1}, {6670, 2}, {6669, 3}, {6668, 4}, {6666, 5}, {0, 6}, {1, 7}};
        for (auto [slot, v] : want) EXPECT_EQ(SGetCenterComShrData(slot), v) << slot;
        EXPECT_EQ(SGetGlobalTaskShrData(50), 8);
        SChgCenterComShrData(6669, 1);
    });
    auto sent = ToWorlds([&] {
        GM()->ExecuteGMCmdToAllPlayer("");
        GM()->ExecuteGMCmdToAllPlayer("Me:Nop()");
        GM()->SysScriptEnvMemUsedLog();
        EXPECT_EQ(GM()->SendMailToPlayer("Ann", "t", "b", 0, 0, 0, 1, 2, 3, 4, 1, 1, -1, -1), 1u);
    });
    for (u32 w : {1u, 2u}) {
        ASSERT_GE(sent[w].size(), 2u) << w;
        EXPECT_EQ(sent[w][0], CallBytes("GM:ExcGMCmdToAllPlayer", "Me:Nop()"));
        EXPECT_EQ(sent[w][1], CallBytes("GM:ScriptMemUsedLog"));
    }
    // The mail goes to world 1 only, every value in order.
    ASSERT_EQ(sent[1].size(), 3u);
    EXPECT_EQ(sent[2].size(), 2u);
    EXPECT_EQ(sent[1][2], CallBytes("GM:SendMailToPlayer", "Ann", "t", "b", 0, 0, 0, 1, 2, 3, 4, 1, 1u, -1, -1));
}

// The sample's item_random_base_p_def is 60: a reset offset must keep the final value within 1..100. Upgrade
// offsets take levels 1..30 only (level 31 would land on the reset offset's global value 49).
TEST_F(CenterGM, TuningValuesStayInTheirRangesAndAreLogged) {
    UseCenterMaps();  // the center's own table list, which carries both item tables
    OnCenter([&] {
        for (u32 v = 18; v <= 49; ++v) SChgGlobalTaskShrData(v, 0);
        ASSERT_TRUE(cc->GetLoger().Init("gm_running.log"));
    });
    const std::string mark = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    ASSERT_TRUE(Run("GM:ChgGlobalResetBatchMinPercent(-60) GM:ChgGlobalResetBatchMinPercent(41)\n"
                    "assert(GM:GetGlobalResetBatchMinPercent() == 60)\n"
                    "GM:ChgGlobalResetBatchMinPercent(-59) assert(GM:GetGlobalResetBatchMinPercent() == 1)\n"
                    "GM:ChgGlobalResetBatchMinPercent(40) assert(GM:GetGlobalResetBatchMinPercent() == 100)\n"
                    "GM:ChgGlobalUpEquipLvMinValEx(0, 5) GM:ChgGlobalUpEquipLvMinValEx(31, 7)\n"
                    "GM:ChgGlobalUpEquipLvMinValEx(1, 3) GM:ChgGlobalUpEquipLvMinValEx(30, -4)\n"
                    "assert(GM:GetGlobalUpEquipLvMinValEx(1) == 13 and GM:GetGlobalUpEquipLvMinValEx(30) == 296)"));
    OnCenter([&] {
        EXPECT_EQ(SGetGlobalTaskShrData(49), 40);
        EXPECT_EQ(SGetGlobalTaskShrData(18), 0);
        EXPECT_EQ(SGetGlobalTaskShrData(19), 3);
        EXPECT_EQ(SGetGlobalTaskShrData(48), -4);
        cc->GetLoger().Unit();
    });
    const std::string log = orvtest::ReadFile("gm_running.log");
    for (const char* failed : {":0", ":101"})
        EXPECT_NE(log.find(std::string("ChgGlobalResetPercent Failed, the final value is") + failed), std::string::npos)
            << log;
    const std::string rows = "SELECT GROUP_CONCAT(CONCAT(event, ':', number, ':', value) ORDER BY id) FROM game_log WHERE id > " +
                             mark + " AND event IN (247, 248)";
    EXPECT_TRUE(PassUntil([&] { return LogValue(rows) == "248:-59:1,248:40:100,247:3:13,247:-4:296"; }))
        << LogValue(rows);
}

TEST_F(CenterGM, LeagueCommandsCheckTheirValuesAndQueueTheirCalls) {
    orvtest::RecordingProc rec;
    IProcedure* saved = nullptr;
    OnCenter([&] { saved = cc->SwapDataProcedure(&rec); });
    const std::string lg(50, 'L');
    ASSERT_TRUE(Run("local lg = string.rep('L', 50)\n"
                    "GM:SetLeagueGold(lg, 0) GM:SetLeagueLevel(lg, 0)\n"
                    "GM:TransferLeagueLeader(lg, 'uuid-1', 'Heir', 0) GM:TransferLeagueLeader(lg, 'uuid-1', 'Heir', 5)\n"
                    "GM:SetLeagueGold(lg, 1) GM:TransferLeagueLeader(lg, 'uuid-1', 'Heir', 4)\n"
                    "GM:RemoveLeagueMember(lg, 'Gone')"));
    OnCenter([&] { SSetSvrType(1); });
    ASSERT_TRUE(Run("GM:SetLeagueGold(string.rep('L', 50), 9)"));
    OnCenter([&] {
        SSetSvrType(0);
        cc->SwapDataProcedure(saved);
    });
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"SetSocietyGold '" + lg + "',1",
                                                   "TransferSocietyLeader '" + lg + "','uuid-1',4,'Heir'",
                                                   "RmvSocietyMem NULL,'Gone','" + lg + "',NULL,0"}));
    ASSERT_EQ(rec.contexts.size(), 3u);
    // Transfer: 10, 25, the league id, the UUID, the new leader's name, the position; removal: 10, 26, id, name.
    const std::string& t = rec.contexts[1];
    ASSERT_EQ(t.size(), 123u);
    EXPECT_EQ(t.substr(0, 2), std::string("\x0a\x19", 2));
    EXPECT_EQ(t.substr(2, 49), lg.substr(0, 49));
    EXPECT_EQ(t.substr(52, 7), std::string("uuid-1\0", 7));
    EXPECT_EQ(t.substr(102, 5), std::string("Heir\0", 5));
    EXPECT_EQ(t.substr(119), std::string("\x04\0\0\0", 4));
    const std::string& r = rec.contexts[2];
    ASSERT_EQ(r.size(), 69u);
    EXPECT_EQ(r.substr(0, 2), std::string("\x0a\x1a", 2));
    EXPECT_EQ(r.substr(52, 5), std::string("Gone\0", 5));
    EXPECT_EQ(r[68], '\0');
}

}  // namespace
