// The pet fight ladder across a center and two worlds against the real database: two players enrol, the
// lower one challenges the top rank and wins, the ranks switch, both copies of the fight are stored, and the
// defender on the other world is told through the center and shown the fight. And the center's weekly rank
// rewards from the reward table.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "center/society/center_society_modules.h"
#include "center/task/center_task_modules.h"
#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "script/scriptenv.h"
#include "db/db_datatable.h"
#include "platform/time.h"
#include "platform/logic_math.h"
#include "tests/world/item/trade_tables.h"
#include "tests/world/pet/creature_fixture.h"
#include "tests/world/pet/pet_world_fixture.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "world/item/item.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_activity.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_mgr.h"
#include "world/society/society_modules.h"

namespace {

// The reward mail body of the test's string table: a rank and a text it is never given.
const char kBody[] = "Rank %d of %s";

using namespace wptest;

std::string Hex(const void* data, size_t n) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        const u8 b = static_cast<const u8*>(data)[i];
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

class CreatureLadderDb : public TwoWorlds {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    static ICenterLogicModule* CenterModules(u32 slot) {
        if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
        if (slot == SCM_CRTATY || slot == SCM_GMCMD)
            return slot == SCM_CRTATY ? SMakeCenterTaskCenterModule(slot) : SMakeCenterSocietyCenterModule(slot);
        return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
    }
    IRunnerCore* CenterCore() override {
        IRunnerCore* c = TwoWorlds::CenterCore();
        SSetCenterModuleFactory(CenterModules);
        return c;
    }
    void StartCenter() override {
        TwoWorlds::StartCenter();
        OnCenter([&] {
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_CRTATY)->Init());
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_GMCMD)->Init());
        });
    }
    void SetUp() override {
        // The ladder is one table: this suite's tests, each a process of its own, take turns at it.
        m_lock = open(ORV_BINARY_DIR "/crt_ladder_tests.lock", O_CREAT | O_RDWR, 0644);
        ASSERT_GE(m_lock, 0);
        ASSERT_EQ(flock(m_lock, LOCK_EX), 0);
        crttest::OpenStores(64, 64);
        SChgCenterComShrData(SCSD_CRT_FIGHT_ON, 1);
        // The chat module keeps the streak announcements.
        g_ExtraWorldModule = [](u32 slot) { return slot == SWM_CHAT ? SMakeWorldSocietyWorldModule(slot) : nullptr; };
        TwoWorlds::SetUp();
        SSetCfgSubMgrFactory(nullptr);
        OnWorld([&] {
            world->GetModuleMgr().RegModule(&pets1, 256, 0, 256, SCreatureMgr::kDbId);
            // The pet module answers the center's named calls as "CreatureMgr".
            ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(1));
            ASSERT_TRUE(pets1.Init());
            // World 1 sends the center's system mails: its "GM" here keeps what it is asked to send.
            ASSERT_TRUE(SGetScriptEnv()->DoString(
                "MailLog = {} GM = {}\n"
                "function GM:SendMailToPlayer(r, t, b, k, m, p, g, d, pa, l, c, bd)\n"
                "  MailLog[#MailLog + 1] = table.concat({r, b, g, d, pa, l, c, bd}, '|')\n"
                "end\n"
                "function MailsSent() return table.concat(MailLog, '\\n') end\n"));
            ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(0));
        });
        OnWorld2([&] {
            world2->GetModuleMgr().RegModule(&pets2, 256, 0, 256, SCreatureMgr::kDbId);
            // The pet module answers the center's named calls as "CreatureMgr".
            ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(1));
            ASSERT_TRUE(pets2.Init());
            ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(0));
        });
    }
    // The mails world 1 was asked to send, in order, each as receiver, body, the item's four numbers, count
    // and bound flag.
    std::vector<std::vector<std::string>> WorldMails() {
        std::string all;
        OnWorld([&] {
            IScriptEnv* env = SGetScriptEnv();
            SScriptCallHelper call(env, "MailsSent", 0);
            if (call.DoCall() && call.GetResultNum() > 0) env->ToVal(call.ResultIdx2StackIdx(0), all);
        });
        std::vector<std::vector<std::string>> out;
        std::istringstream lines(all);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string v; std::getline(fields, v, '|');) f.push_back(v);
            out.push_back(f);
        }
        return out;
    }
    void TearDown() override {
        TwoWorlds::TearDown();
        g_ExtraWorldModule = nullptr;
        EndTestMapTables();
        SSetCfgSubMgrFactory(nullptr);
        SChgCenterComShrData(SCSD_CRT_FIGHT_ON, 0);
        crttest::CloseStores();
        if (m_lock >= 0) close(m_lock);
    }
    int m_lock = -1;
    void BeforeCfgLoad() override {
        const std::map<std::string, i32> row = {{"map_width", 20000},      {"map_hight", 20000},
                                                {"map_isinstance", 0},     {"map_ef_playercount", 100},
                                                {"map_ef_recycletime", -1}};
        RegTestMapTables(g_CfgMgr, {{31, row}, {32, row}}, {});
        SSetCfgSubMgrFactory(crttest::PetWorldSubMgrs);
        // The reward mail's body row carries a conversion beside the rank's.
        std::string strings = orvtest::ReadFile(ORV_SOURCE_DIR "/sample/settings/stringres.txt");
        const std::string sampleBody = "Your pet held its place on the ladder this week; here is its reward.";
        const size_t at = strings.find(sampleBody);
        ASSERT_NE(at, std::string::npos);
        strings.replace(at, sampleBody.size(), kBody);
        ASSERT_EQ(system("mkdir -p settings"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/stringres.txt", strings));
        static SStringResCreator stringRes("./settings/stringres.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("StringRes", &stringRes, 1), 1u);
        // No misses and no fatal strikes, so that the fight is decided by the records alone.
        tradetest::RegTables(g_CfgMgr, crttest::CreatureCfgText() +
                                           "[CreatureFight]\r\ncrt_lift_cfg=100\r\ncrt_dodge_basepro=0\r\n"
                                           "crt_fatal_basepro=0\r\ncrt_defense_cfg=100\r\ncrt_fatal_cfg=0\r\n"
                                           "crt_fatal_pro=100\r\nenablechallenge_cnt=3\r\ncrtfight_lesslv=10\r\n"
                                           "fight_award_cfg=1000\r\nfight_award_decreasecfg=50\r\n"
                                           "fight_award_failedcfg=20\r\nfight_award_ranklower=10\r\n"
                                           "continuewin_sysprompt_needcnt0=3\r\ncontinuewin_sysprompt_needcnt1=5\r\n"
                                           "continuewin_sysprompt_needcnt2=7\r\ncontinuewin_sysprompt_needcnt3=10\r\n"
                                           "continuewin_sysprompt_needcnt4=20\r\n"
                                           "continuewin_sysprompt_stringid0=101\r\ncontinuewin_sysprompt_stringid1=102\r\n"
                                           "continuewin_sysprompt_stringid2=103\r\ncontinuewin_sysprompt_stringid3=104\r\n"
                                           "continuewin_sysprompt_stringid4=105\r\n");
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/creatureaward.txt",
                                       "crtaward_rank\tcrtaward_awarditem\tcrtaward_awarditem_cnt\t"
                                       "crtaward_awarditem_isbind\tcrtaward_awarditem_icon\tcrtaward_awarditem_tips\r\n"
                                       "0\t0\t0\t0\t0\t0\r\n1\t1,1,0,0\t5\t1\t\t\r\n2\t\t3\t1\t\t\r\n"
                                       "3\t2,3,4\t1\t0\t\t\r\n"));
        ASSERT_EQ(SRegWorldPetCfg(g_CfgMgr, "CreatureAward"), 1);
    }
    // A role of level 20 on map 31 (world 1) or 32 (world 2), entered through the center.
    SCPlayer* Arrive(u32 id, const char* name, u32 map, int slot) {
        EnsureRole(name, name);
        std::string why;
        EXPECT_TRUE(Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'", &why)) << why;
        EXPECT_TRUE(Sql("UPDATE role SET level = 20, map_id = " + std::to_string(map) +
                            ", pos_x = 500, pos_y = 600, pos_z = 0, instance_id = 0 WHERE name = '" + name + "'",
                        &why))
            << why;
        SCPlayer* cp = HandToCenter(id, name, name, static_cast<u32>(slot));
        if (cp) {
            EXPECT_TRUE(ExchangeUntil([&] { return cp->IsTransing() == 0 && cp->GetWorldID() != 0; }));
        }
        return cp;
    }
    // The centre's maps, with map 31 open on world 1.
    void OpenFirstWorldsMap() {
        UseCenterMaps();
        OnCenter([&] { EXPECT_EQ(CMaps()->CreateInstance(31, 0, 0, nullptr, 0, nullptr, nullptr, 0), 1u); });
        ASSERT_TRUE(ExchangeUntil([&] {
            i32 a = -1;
            OnWorld([&] { a = SGetMapSet()->FindInstanceIdx(31, 1); });
            return a >= 0;
        }));
    }
    SPlayer* On(u32 world, u32 id) { return world == 1 ? Player(id) : InWorld2(id); }
    void Run(u32 world, const std::function<void()>& fn) { world == 1 ? OnWorld(fn) : OnWorld2(fn); }
    // Gives the player one pet that may go out and stores it on the ladder.
    void Enrol(u32 world, SPlayer* p) {
        Run(world, [&] {
            p->CMapReady();
            SCreatureList& l = p->GetCreatureList();
            SCreature* pet = l.Add(1, 0, -1);
            ASSERT_NE(pet, nullptr);
            pet->LoadUnaryAttr(creature_unary_lifetime, 60);
            pet->LoadUnaryAttr(creature_unary_lv, 1);
            ASSERT_EQ(pet->ChkCanBeActive(), -1);
            ASSERT_GT(pet->CalcFightVal(), 0);
            l.GetActivity().MarkRefDirtyFlag(1, 1);
            l.GetActivity().Active();
        });
    }
    u32 Rank(u32 world, SPlayer* p) {
        u32 r = 0;
        Run(world, [&] { r = p->GetCreatureList().GetActivity().GetSelfRank(); });
        return r;
    }
    // The pet messages of a sub-id (8: fights, 6: rank pages) a connection received.
    std::vector<std::string> FightMsgs(int slot, char sub = 8) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 134 && m[1] == sub) out.push_back(m);
        return out;
    }

    SCreatureMgr pets1, pets2;
};

TEST_F(CreatureLadderDb, TheLowerRankWinsAndBothSidesKeepTheFight) {
    UseCenterMaps();
    OnCenter([&] {
        EXPECT_EQ(CMaps()->CreateInstance(31, 0, 0, nullptr, 0, nullptr, nullptr, 0), 1u);
        EXPECT_EQ(CMaps()->CreateInstance(32, 0, 0, nullptr, 0, nullptr, nullptr, 0), 1u);
    });
    ASSERT_TRUE(ExchangeUntil([&] {
        i32 a = -1, b = -1;
        OnWorld([&] { a = SGetMapSet()->FindInstanceIdx(31, 1); });
        OnWorld2([&] { b = SGetMapSet()->FindInstanceIdx(32, 1); });
        return a >= 0 && b >= 0;
    }));
    std::string why;
    ASSERT_TRUE(Sql("DELETE FROM crt_ladder", &why)) << why;
    ASSERT_TRUE(Sql("DELETE FROM crt_fight", &why)) << why;

    // The holder enrols first and takes rank 1; his stored pet is then made weak.
    SCPlayer* ch = Arrive(91, "Holder", 31, 0);
    ASSERT_TRUE(ch && ch->GetWorldID() == 1);
    SPlayer* holder = On(1, 91);
    ASSERT_NE(holder, nullptr);
    Enrol(1, holder);
    ASSERT_TRUE(ExchangeUntil([&] { return Rank(1, holder) == 1; }));
    SCrtFightCrtInfo weak;
    OnWorld([&] {
        weak = holder->GetCreatureList().GetActivity().GetSelfCrtInfo();
        EXPECT_EQ(holder->GetTask().GetTaskValBit(1, 23), 1u);
    });
    ASSERT_NE(weak.uuid[0], 0);
    weak.attack = weak.defence = 1;
    weak.explode = weak.explodeDef = 0;
    u8 blob[SCreatureActivity::kRecordBlob] = {1, 0};
    std::memcpy(blob + 2, &weak, sizeof weak);
    ASSERT_TRUE(Sql("UPDATE crt_ladder SET record = X'" + Hex(blob, sizeof blob) + "' WHERE role_name = 'Holder'", &why))
        << why;

    // The climber enrols at rank 2 and is offered the holder.
    SCPlayer* cc2 = Arrive(92, "Climber", 32, 1);
    ASSERT_TRUE(cc2 && cc2->GetWorldID() == 2);
    SPlayer* climber = On(2, 92);
    ASSERT_NE(climber, nullptr);
    Enrol(2, climber);
    ASSERT_TRUE(ExchangeUntil([&] {
        bool offered = false;
        OnWorld2([&] { offered = climber->GetCreatureList().GetActivity().GetChallengeList().count(1) == 1; });
        return offered;
    }));
    EXPECT_EQ(Rank(2, climber), 2u);
    u32 money = 0;
    OnWorld2([&] {
        money = climber->GetMoneyInBox();
        SCreatureActivity& a = climber->GetCreatureList().GetActivity();
        a.AgeRequestTimes(5000);
        a.ReqChallenge(1);
    });
    // The defender on world 1 learns of it through the center and loads the fight.
    ASSERT_TRUE(ExchangeUntil([&] {
        size_t n = 0;
        OnWorld([&] { n = holder->GetCreatureList().GetActivity().GetHistory().size(); });
        return n == 1;
    }));
    EXPECT_EQ(SqlValue("SELECT rank_no FROM crt_ladder WHERE role_name = 'Climber'"), "1");
    EXPECT_EQ(SqlValue("SELECT rank_no FROM crt_ladder WHERE role_name = 'Holder'"), "2");
    EXPECT_EQ(SqlValue("SELECT GROUP_CONCAT(role_name ORDER BY seq) FROM crt_fight"), "Climber,Holder");
    EXPECT_EQ(Rank(1, holder), 2u);
    EXPECT_EQ(Rank(2, climber), 1u);
    OnWorld2([&] {
        // A win at rank 2: 1000 - 1 x 50.
        EXPECT_EQ(climber->GetMoneyInBox() - money, 950u);
        EXPECT_EQ(climber->GetTask().GetTaskVal(56), 1u);
        EXPECT_EQ(climber->GetTask().GetTaskVal(57), 1u);
        const SCreatureActivity& a = climber->GetCreatureList().GetActivity();
        ASSERT_EQ(a.GetHistory().size(), 1u);
        EXPECT_EQ(a.GetLookedAt(), &a.GetHistory().front());
        EXPECT_EQ(a.GetSelfCrtIdx(), a.GetHistory().front().info.ownSide);
        EXPECT_STREQ(a.GetCrtMasterName(1 - a.GetSelfCrtIdx()), "Holder");
        EXPECT_GE(a.GetAllRound(), 1);
    });
    OnWorld([&] {
        const SCacheCrtFightInfo& e = holder->GetCreatureList().GetActivity().GetHistory().front();
        EXPECT_EQ(+e.result.result, 1);
        EXPECT_EQ(+e.result.awarded, 0);
        EXPECT_EQ(+e.result.rank, 2u);
        EXPECT_EQ(+e.result.rankChange, 2);
        EXPECT_STREQ(e.info.players[e.info.ownSide].name, "Holder");
    });
    FlushClients();
    // Each side's client got the 216-byte fight message: won with a better rank, lost with a worse one.
    const std::vector<std::string> mine = FightMsgs(1), theirs = FightMsgs(0);
    ASSERT_EQ(mine.size(), 1u);
    ASSERT_EQ(theirs.size(), 1u);
    for (const std::string* m : {&mine[0], &theirs[0]}) ASSERT_EQ(m->size(), SCreatureActivity::kMsgFightLen);
    EXPECT_EQ(std::string(mine[0].c_str() + 52), "Holder");
    EXPECT_EQ(std::string(theirs[0].c_str() + 52), "Climber");
    EXPECT_EQ(static_cast<u8>(mine[0][208]), 0 * 16 + 1);
    EXPECT_EQ(static_cast<u8>(theirs[0][208]), 1 * 16 + 2);
    u32 award = 0;
    std::memcpy(&award, mine[0].data() + 210, 4);
    EXPECT_EQ(award, 950u);
    EXPECT_EQ(static_cast<u8>(mine[0][214]), 1);
    EXPECT_EQ(static_cast<u8>(theirs[0][214]), 2);
}

// A stored fight record as the database hands it back to its player: [7][8][player id] and 4 more bytes,
// rows of (fight id, role name, record, outcome).
struct FightRow {
    FightRow(u32 playerId, const std::string& id, u8 ownSide) {
        table.Init(buf, sizeof buf);
        u8 ctx[10] = {SCreatureMgr::kDbId, 8};
        std::memcpy(ctx + 2, &playerId, 4);
        table.SetArg(ctx, sizeof ctx);
        table.SetRetCode(1);
        table.SetExeCode(0);
        table.SetRowColCount(1, 4);
        u8 rec[SCreatureActivity::kFightBlob] = {1, 0}, res[SCreatureActivity::kResultBlob] = {1, 0};
        SCrtFightInfo info = {};
        info.rounds = 1;
        info.ownSide = ownSide;
        std::memcpy(rec + 2, &info, sizeof info);
        table.AppendData(0, 0, id.data(), static_cast<u32>(id.size()));
        table.AppendData(0, 1, "Keeper", 6);
        table.AppendData(0, 2, rec, sizeof rec);
        table.AppendData(0, 3, res, sizeof res);
    }
    u8 buf[4096];
    SDataTable table;
};

TEST_F(CreatureLadderDb, HistoryPacingAndAWinStreakAgainstALowerRank) {
    OpenFirstWorldsMap();
    std::string why;
    ASSERT_TRUE(Sql("DELETE FROM crt_ladder", &why)) << why;
    ASSERT_TRUE(Sql("DELETE FROM crt_fight", &why)) << why;
    ASSERT_NE(Arrive(93, "Keeper", 31, 0), nullptr);
    SPlayer* p = On(1, 93);
    ASSERT_NE(p, nullptr);
    Enrol(1, p);
    ASSERT_TRUE(ExchangeUntil([&] { return Rank(1, p) == 1; }));
    OnWorld([&] {
        // The pet that is out gains a level: its record is to be refreshed at the next tick, not forced.
        SCreatureActivity& a = p->GetCreatureList().GetActivity();
        SCreature* pet = p->GetCreatureList().GetCreatureByIdx(0);
        ASSERT_NE(pet, nullptr);
        ASSERT_NE(pet->GetUnaryAttr(creature_unary_state), creature_state_none);
        EXPECT_EQ(a.GetRefreshFlag(), 0u);
        pet->SetUnaryAttr(creature_unary_lv, 2);
        EXPECT_EQ(a.GetRefreshFlag(), 1u);
        EXPECT_EQ(a.GetForceFlag(), 0u);
    });
    FlushClients();
    const size_t before = FightMsgs(0).size();
    OnWorld([&] {
        SCreatureActivity& a = p->GetCreatureList().GetActivity();
        // Six records arrive: the first is dropped; one whose own side is not 0 or 1 is kept but not shown.
        for (int i = 1; i <= 6; ++i) {
            FightRow row(93, "fight-" + std::to_string(i), i == 4 ? 5 : 1);
            a.ProcDBRet(&row.table);
        }
        ASSERT_EQ(a.GetHistory().size(), 5u);
        EXPECT_STREQ(a.GetHistory().front().fightId, "fight-2");
        EXPECT_STREQ(a.GetHistory().back().fightId, "fight-6");
        // A record with a context one byte short, or with return code -1, is dropped.
        for (int bad = 0; bad < 2; ++bad) {
            FightRow row(93, "fight-bad", 1);
            if (bad == 0) {
                u8 ctx[9] = {SCreatureMgr::kDbId, 8};
                const u32 id = 93;
                std::memcpy(ctx + 2, &id, 4);
                row.table.SetArg(ctx, sizeof ctx);
                a.ProcDBRet(&row.table);
            } else {
                row.table.SetRetCode(-1);
                a.ProcDBRet(&row.table);
            }
            EXPECT_STREQ(a.GetHistory().back().fightId, "fight-6") << bad;
            EXPECT_STREQ(a.GetHistory().front().fightId, "fight-2") << bad;
        }
        // Replays: one paced out, one of the dropped fight, which changes nothing.
        ForgetSysMsgs(p);
        a.AgeRequestTimes(1000);
        a.ReqLookResult("fight-6");
        ASSERT_NE(a.GetLookedAt(), nullptr);
        EXPECT_STREQ(a.GetLookedAt()->fightId, "fight-6");
        EXPECT_EQ(a.GetSelfCrtIdx(), 1);
        EXPECT_EQ(a.GetAllRound(), 1);
        EXPECT_EQ(a.GetCrtFightState(1, 20), 0);
        EXPECT_STREQ(a.GetCrtMasterName(2), "");
        EXPECT_EQ(LastCreatureMsg(p), -1);
        a.ReqLookResult("fight-5");
        EXPECT_EQ(LastCreatureMsg(p), 11);
        EXPECT_STREQ(a.GetLookedAt()->fightId, "fight-6");
        a.AgeRequestTimes(1000);
        a.ReqLookResult("fight-1");
        EXPECT_STREQ(a.GetLookedAt()->fightId, "fight-6");
        // A challenge at once after an accepted one is paced out; one a second later goes through. A cross host
        // takes none: it neither answers nor paces the next.
        ForgetSysMsgs(p);
        a.AgeRequestTimes(1001);
        SSetSvrType(1);
        a.ReqChallenge(3);
        SSetSvrType(0);
        EXPECT_EQ(LastCreatureMsg(p), -1);
        a.ReqChallenge(3);
        EXPECT_EQ(LastCreatureMsg(p), -1);
        a.ReqChallenge(3);
        EXPECT_EQ(LastCreatureMsg(p), 11);
    });
    FlushClients();
    EXPECT_EQ(FightMsgs(0).size() - before, 5u);

    // The seventh win in a row, against a worse rank: no switch, no rank change, streak row 2 announced.
    u32 money = 0;
    OnWorld([&] {
        p->GetTask().ChgTaskVal(56, 6);
        money = p->GetMoneyInBox();
        SCrtFightCrtInfo weak = {};
        std::snprintf(weak.uuid, sizeof weak.uuid, "uuid-weak");
        weak.level = 1;
        weak.attack = weak.defence = 1;
        p->GetCreatureList().GetActivity().ImitateFight("Nobody", 2, weak, 5);
        EXPECT_EQ(p->GetMoneyInBox() - money, 1000u);
        EXPECT_EQ(p->GetTask().GetTaskVal(56), 7u);
    });
    ASSERT_TRUE(ExchangeUntil([&] {
        std::string last;
        OnWorld([&] { last = p->GetCreatureList().GetActivity().GetHistory().back().info.players[1].name; });
        return last == "Nobody" || last == "Keeper";
    }));
    EXPECT_TRUE(ExchangeUntil([&] { return SqlValue("SELECT COUNT(*) FROM crt_fight WHERE role_name = 'Nobody'") == "1"; }));
    OnWorld([&] {
        const SCacheCrtFightInfo& e = p->GetCreatureList().GetActivity().GetHistory().back();
        EXPECT_EQ(+e.result.result, 0);
        EXPECT_EQ(+e.result.rank, 1u);
        EXPECT_EQ(+e.result.rankChange, 0);
    });
    EXPECT_EQ(Rank(1, p), 1u);
    EXPECT_EQ(SqlValue("SELECT rank_no FROM crt_ladder WHERE role_name = 'Keeper'"), "1");
}

// A rank query's result as the database would hand it to the center: rows of (rank, role name).
struct RankRows {
    RankRows(const std::vector<std::string>& names) {
        table.Init(buf, sizeof buf);
        const u8 ctx[2] = {SCenterCrtAtyMgr::kDbId, 0};
        table.SetArg(ctx, 2);
        table.SetRetCode(1);
        table.SetExeCode(0);
        table.SetRowColCount(static_cast<u32>(names.size()), 2);
        for (u32 r = 0; r < names.size(); ++r) {
            const std::string rank = std::to_string(r + 1);
            table.AppendData(r, 0, rank.data(), static_cast<u32>(rank.size()));
            table.AppendData(r, 1, names[r].data(), static_cast<u32>(names[r].size()));
        }
    }
    u8 buf[4096];
    SDataTable table;
};

TEST_F(CreatureLadderDb, RankPagesStartAtRankOneRefuseTheTopAndIgnoreAnotherContextLength) {
    OpenFirstWorldsMap();
    std::string why;
    ASSERT_TRUE(Sql("DELETE FROM crt_ladder", &why)) << why;
    ASSERT_TRUE(Sql("INSERT INTO crt_ladder (role_name, rank_no) VALUES ('Ace', 1), ('Bee', 2)", &why)) << why;
    ASSERT_NE(Arrive(94, "Pager", 31, 0), nullptr);
    SPlayer* p = On(1, 94);
    ASSERT_NE(p, nullptr);
    auto page = [&](i32 first) {
        OnWorld([&] {
            SCreatureActivity& a = p->GetCreatureList().GetActivity();
            a.AgeRequestTimes(1000);
            a.ReqSearchRank(first);
        });
    };
    // A first rank below 1 asks from rank 1: both entries, with the page's first rank 1.
    page(-3);
    ASSERT_TRUE(ExchangeUntil([&] {
        FlushClients();
        return FightMsgs(0, 6).size() == 1;
    }));
    const std::string first = FightMsgs(0, 6)[0];
    ASSERT_EQ(first.size(), 9u + 19 * 2);
    EXPECT_EQ(static_cast<u8>(first[6]) | static_cast<u8>(first[7]) << 8, 1);
    EXPECT_EQ(static_cast<u8>(first[8]), 2);
    EXPECT_EQ(first.substr(11, 3), "Ace");
    // A page whose last rank would pass the largest rank asks nothing; the highest page that fits is asked.
    page(2147483647 - 9);
    page(2147483647 - 10);
    ASSERT_TRUE(ExchangeUntil([&] {
        FlushClients();
        return FightMsgs(0, 6).size() == 2;
    }));
    EXPECT_EQ(static_cast<u8>(FightMsgs(0, 6)[1][8]), 0);
    // A rank page answer whose context is not the request's ten bytes is dropped.
    OnWorld([&] {
        RankRows shortCtx({"Ace"});
        const u8 ctx[9] = {SCreatureMgr::kDbId, 5, 94, 0, 0, 0, 1, 0, 0};
        shortCtx.table.SetArg(ctx, sizeof ctx);
        p->GetCreatureList().GetActivity().ProcDBRet(&shortCtx.table);
    });
    for (int i = 0; i < 5; ++i) Exchange();
    FlushClients();
    EXPECT_EQ(FightMsgs(0, 6).size(), 2u);
}

// The fight map has no template here, so no instance is made and the player is not sent anywhere.
TEST_F(CreatureLadderDb, NoFightMapInstanceSendsNoTransfer) {
    OpenFirstWorldsMap();
    ASSERT_NE(Arrive(96, "Watcher", 31, 0), nullptr);
    OnCenter([&] { static_cast<SCenterCrtAtyMgr*>(cc->GetModuleMgr().GetModule(SCM_CRTATY))->RspToFighMap(96); });
    for (int i = 0; i < 20; ++i) Exchange();
    u32 tpl = 0;
    OnWorld([&] {
        SPlayer* p = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(96);
        ASSERT_NE(p, nullptr);
        tpl = p->GetMap() ? p->GetMap()->GetTemplateID() : 0;
        EXPECT_NE(p->GetTransTarget().mapId, SCenterCrtAtyMgr::kFightMap);
    });
    EXPECT_EQ(tpl, 31u);
}

TEST_F(CreatureLadderDb, WeeklyRewardsGoToTheRanksWithARewardRow) {
    UseCenterMaps();
    auto rank = [&](std::vector<std::string> names, i32 ret) {
        OnCenter([&] {
            auto* mgr = static_cast<SCenterCrtAtyMgr*>(cc->GetModuleMgr().GetModule(SCM_CRTATY));
            RankRows rows(names);
            if (ret) rows.table.SetRetCode(ret);
            mgr->ProcessDbRet(&rows.table);
        });
    };
    // Three reward rows, the second without an item: ranks 1 and 3 of a ladder of three are mailed.
    rank({"First", "Second", "Third"}, 0);
    ASSERT_TRUE(ExchangeUntil([&] { return WorldMails().size() >= 2; }));
    auto mails = WorldMails();
    ASSERT_EQ(mails.size(), 2u);
    const std::vector<std::string>& a = mails[0];
    const std::vector<std::string>& c = mails[1];
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(a[0], "First");
    EXPECT_EQ(a[2], "1");
    EXPECT_EQ(a[3], "1");
    EXPECT_EQ(a[6], "5");
    EXPECT_EQ(a[7], "1");
    EXPECT_EQ(a[1], kBody) << "not a format";
    EXPECT_EQ(c[0], "Third");
    EXPECT_EQ((std::vector<std::string>{c[2], c[3], c[4], c[5]}), (std::vector<std::string>{"2", "3", "4", "0"}));
    EXPECT_EQ(c[7], "0");
    // A ladder shorter than the table mails only its ranks; a failed query mails nothing.
    rank({"Only"}, 0);
    ASSERT_TRUE(ExchangeUntil([&] { return WorldMails().size() >= 3; }));
    EXPECT_EQ(WorldMails()[2][0], "Only");
    rank({"Nobody"}, -1);
    Exchange();
    EXPECT_EQ(WorldMails().size(), 3u);
}

// The centre's global task module as well: its weekly turn-over gives the ladder's rewards.
class CreatureLadderWeekly : public CreatureLadderDb {
protected:
    IRunnerCore* CenterCore() override {
        IRunnerCore* c = CreatureLadderDb::CenterCore();
        SSetCenterModuleFactory([](u32 slot) {
            return slot == SCM_GLOBALTASK ? SMakeCenterSocietyCenterModule(slot) : CenterModules(slot);
        });
        return c;
    }
    void StartCenter() override {
        ASSERT_TRUE(Sql("DELETE FROM global_data WHERE id = 0"));
        CreatureLadderDb::StartCenter();
        OnCenter([&] {
            ASSERT_TRUE(cc->InitDBProcs(startupCfg, 0));
            // Loaded by hand: the test runs the routine itself.
            ASSERT_TRUE(Tasks()->Load());
        });
    }
    void StopCenter() override {
        if (cc) OnCenter([&] { cc->UnitDBProcs(); });
        CreatureLadderDb::StopCenter();
    }
    SCenterGlobalTaskMgr* Tasks() { return static_cast<SCenterGlobalTaskMgr*>(cc->GetModuleMgr().GetModule(SCM_GLOBALTASK)); }
    size_t Mails() {
        size_t n = 0;
        Exchange();
        n = WorldMails().size();
        return n;
    }
    bool CenterUntil(const std::function<bool()>& done) {
        return ExchangeUntil([&] {
            bool ok = false;
            OnCenter([&] {
                cc->ProcessDBResults();
                ok = done();
            });
            return ok;
        });
    }
};

TEST_F(CreatureLadderWeekly, ANewWeekMailsTheLadderOnceAndOnlyWhileTheLadderIsOn) {
    UseCenterMaps();
    std::string why;
    ASSERT_TRUE(Sql("DELETE FROM crt_ladder", &why)) << why;
    ASSERT_TRUE(Sql("INSERT INTO crt_ladder (role_name, rank_no) VALUES ('First', 1), ('Second', 2), ('Third', 3)", &why))
        << why;
    // Nothing turns over before the values are loaded: the stored point is not known yet.
    OnCenter([&] {
        Tasks()->ActivePerweak();
        EXPECT_EQ(Tasks()->GetTaskVal(SCenterGlobalTaskMgr::kWeekPointValue), 0);
    });
    ASSERT_TRUE(CenterUntil([&] { return Tasks()->IsLoaded() != 0; }));
    // Tests running beside this one save the same global row, maybe with this week's point already: the point
    // starts unknown here, and the change flag clear.
    OnCenter([&] { Tasks()->ChgTaskUVal(SCenterGlobalTaskMgr::kWeekPointValue, 0); });
    SChgCenterComShrData(SCSD_GTASK_CHANGED, 0);
    // A first turn-over with the ladder off only keeps the week's point (within the last week), and saves it.
    SChgCenterComShrData(SCSD_CRT_FIGHT_ON, 0);
    u32 week = 0;
    OnCenter([&] {
        Tasks()->ActivePerweak();
        week = Tasks()->GetTaskUVal(SCenterGlobalTaskMgr::kWeekPointValue);
        const i64 now = SGetTime();
        EXPECT_TRUE(week <= now && now - week < 604800) << week;
        EXPECT_EQ(SGetCenterComShrData(SCSD_GTASK_CHANGED), 1);
        Tasks()->Routine();
    });
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", week & 0xFF, week >> 8 & 0xFF, week >> 16 & 0xFF, week >> 24);
    EXPECT_TRUE(CenterUntil([&] {
        return SqlValue("SELECT CONCAT(LENGTH(data), ':', HEX(SUBSTRING(data, 49, 4))) FROM global_data WHERE id = 0") ==
               std::string("2000:") + hex;
    }));
    EXPECT_EQ(Mails(), 0u);

    // The same week again with the ladder on: nothing.
    SChgCenterComShrData(SCSD_CRT_FIGHT_ON, 1);
    OnCenter([&] { Tasks()->ActivePerweak(); });
    for (int i = 0; i < 5; ++i) OnCenter([&] { cc->ProcessDBResults(); });
    EXPECT_EQ(Mails(), 0u);

    // A week later: ranks 1 and 3 have reward rows with items and are mailed, once.
    OnCenter([&] {
        Tasks()->ChgTaskUVal(SCenterGlobalTaskMgr::kWeekPointValue, week - 604800);
        Tasks()->ActivePerweak();
        EXPECT_EQ(Tasks()->GetTaskUVal(SCenterGlobalTaskMgr::kWeekPointValue), week);
        Tasks()->ActivePerweak();
    });
    ASSERT_TRUE(ExchangeUntil([&] {
        OnCenter([&] { cc->ProcessDBResults(); });
        return WorldMails().size() >= 2;
    }));
    for (int i = 0; i < 5; ++i) OnCenter([&] { cc->ProcessDBResults(); });
    Exchange();
    const auto mails = WorldMails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0][0], "First");
    EXPECT_EQ(mails[1][0], "Third");
}

}  // namespace
