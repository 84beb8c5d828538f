// The center's point rankings: which ranking is recomputed when and by which procedure, the statue leaders,
// the weekly reward cycle with its mails and log rows, the GM's clears, and the procedures themselves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "center/society/center_gm_cmd.h"
#include "center/society/center_ranking_mgr.h"
#include "center/society/center_taskvalue_mgr.h"
#include "platform/time.h"
#include "tests/center/society/society_center_fixture.h"
#include "tests/support/rank_support.h"
#include "tests/support/rows_result.h"
#include "tests/support/sql_call.h"

namespace {

using teamtest::CallBytes;
using teamtest::CallName;

i64 g_clock = 0;
i64 TestClock() { return g_clock; }

std::string Ctx(std::initializer_list<u8> head, std::initializer_list<u32> words = {}) {
    std::string c(head.begin(), head.end());
    for (u32 w : words) c.append(reinterpret_cast<const char*>(&w), 4);
    return c;
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, '\t')) out.push_back(cell);
    return out;
}

std::string Join(const std::vector<std::string>& cells) {
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? "\t" : "") + cells[i];
    return out;
}

// The sample's rank lists with rewards: Level (type 6) its own, Recharge (type 3) through its label, and
// Equipment moved onto type 6 with a reward of its own, so that type 6 is asked twice in one cycle.
void WriteRewardedRankLists() {
    std::ifstream in("settings/task/ranklist.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    in.close();
    for (size_t i = 2; i < lines.size(); ++i) {
        const bool cr = !lines[i].empty() && lines[i].back() == '\r';
        if (cr) lines[i].pop_back();
        std::vector<std::string> c = Split(lines[i]);
        c.resize(75);
        if (c[0] == "1") c[9] = "1";
        if (c[0] == "3") c[49] = "1";
        if (c[0] == "6") c[6] = "6", c[9] = "1", c[48] = "6";
        lines[i] = Join(c) + (cr ? "\r" : "");
    }
    std::ofstream out("settings/task/ranklist.txt", std::ios::trunc);
    for (const std::string& l : lines) out << l << "\n";
}

class PointRanks : public sctest::SocietyCenter {
protected:
    PointRanks() : SocietyCenter({SCM_GLOBALTASK, SCM_GMCMD, SCM_RANKING}) {}
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("mkdir -p scripts/task settings/task && cp " ORV_SOURCE_DIR
                         "/sample/scripts/task/preload_center.lua scripts/task/"),
                  0);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_daytask_hour=5\r\n"
                                       "player_weaktask_wday=1\r\nplayer_common_billboard_refreshtime=600\r\n"
                                       "player_common_billboard_figure_refreshtime=" + figureRefresh + "\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/pointrank.txt",
                                       "rank_type\trank_point_type\trank_eq_filter\trank_range_filter_min\t"
                                       "rank_range_filter_max\trank_sort\trank_sort_extra\r\n0\t0\t0\t0\t0\t0\t0\r\n"
                                       "1\t1\t2\t10\t20\t1\t1\r\n3\t3\t0\t0\t0\t1\t0\r\n5\t5\t0\t0\t0\t0\t0\r\n"));
        std::string score = "score_attr_id\tscore_attr_sync\tscore_attr_rwd\r\n0\t0\t0\r\n";
        for (u32 t = 1; t <= 4; ++t) score += std::to_string(t) + "\t0\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/task/score.txt", score));
        std::string wrd = "rankwrd_id\trankwrd_desc\trankwrd_is_gains_item";
        for (u32 p = 0; p < 10; ++p) wrd += "\trankwrd_gains_item" + std::to_string(p);
        for (u32 p = 0; p < 10; ++p) wrd += "\trankwrd_gains_title" + std::to_string(p);
        wrd += "\trankwrd_gains_title_other\r\n0";
        for (u32 i = 1; i < 24; ++i) wrd += "\t0";
        // Set 1 rewards places 1-10 (place 3 gets a cell of two numbers); set 2 gives nothing.
        wrd += "\r\n1\tRewarded\t1";
        for (u32 p = 0; p < 10; ++p) wrd += p == 2 ? "\t7,2" : "\t" + std::to_string(100 + p) + ",1,3,4";
        for (u32 p = 0; p < 11; ++p) wrd += "\t";
        wrd += "\r\n2\tNone\t0\t5,1,0,0";
        for (u32 p = 0; p < 20; ++p) wrd += "\t";
        wrd += "\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/task/rankwrd.txt", wrd));
        ASSERT_EQ(orvtest::RegSampleRankList(g_CfgMgr), 1);
        WriteRewardedRankLists();
        static SScoreSetCreator scores("./settings/task/score.txt");
        static SScoreTypeSetCreator types("./settings/pointrank.txt");
        static SRankWrdSetCreator rewards("./settings/task/rankwrd.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("Score", &scores, 1), 1u);
        ASSERT_EQ(g_CfgMgr->RegCfg("pointrank", &types, 1), 1u);
        ASSERT_EQ(g_CfgMgr->RegCfg("Rankwrd", &rewards, 1), 1u);
    }
    void SetUp() override {
        sctest::SocietyCenter::SetUp();
        g_clock = 1800000000;
        SCenterRankingMgr::SetClock(TestClock);
    }
    void TearDown() override {
        SCenterRankingMgr::SetClock(nullptr);
        sctest::SocietyCenter::TearDown();
    }
    SCenterRankingMgr* Rank() { return Module<SCenterRankingMgr>(SCM_RANKING); }
    std::string figureRefresh = "5";
    SCenterGlobalTaskMgr* Tasks() { return Module<SCenterGlobalTaskMgr>(SCM_GLOBALTASK); }
    // The calls of those names, in order.
    std::vector<std::string> Named(std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        for (const std::string& c : proc.calls)
            for (const char* n : names)
                if (c.rfind(std::string(n) + " ", 0) == 0 || c == n) out.push_back(c);
        return out;
    }
    // An answer of rows in GetPointRank's columns, one per name (profession 2).
    orvtest::RowsResult Leaders(const std::string& ctx, const std::vector<std::string>& names, i32 ret = 1) {
        std::vector<std::vector<std::string>> rows;
        for (size_t i = 0; i < names.size(); ++i)
            rows.push_back({"0", names[i], "", "u" + std::to_string(i), std::to_string(900 - i), "2", "30",
                            std::to_string(i + 1), "0"});
        return orvtest::RowsResult(ret, ctx, rows);
    }
};

TEST_F(PointRanks, ADueRowIsRecomputedByItsProcedureAndARecentOneIsSkipped) {
    OnCenter([&] {
        for (u32 i = 0; i < 4; ++i) Rank()->RankRefVal();
    });
    // The fourth call finds every row recent. Type 3 has a procedure of its own.
    EXPECT_EQ(Named({"RefreshPointRank", "RefreshPointRankCharge"}),
              (std::vector<std::string>{"RefreshPointRank 1,1,1,1,2,10,20", "RefreshPointRankCharge 3,3",
                                        "RefreshPointRank 5,5,0,0,0,0,0"}));
    EXPECT_EQ(proc.contexts[1], Ctx({12, 2}, {3}).substr(0, 6) + std::string("\x01\x00", 2));
    proc.Clear();
    g_clock += 300;
    OnCenter([&] {
        ASSERT_EQ(cc->GetScriptEnv()->DoString("GM:RefreshRank(2)"), 1u);
        // Rows 0 and 4 are no rows of the table.
        Rank()->GMRankRefresh(0);
        Rank()->GMRankRefresh(4);
        Rank()->RankRefVal();  // type 5 was recomputed 300 s ago
    });
    EXPECT_EQ(Named({"RefreshPointRank", "RefreshPointRankCharge"}),
              std::vector<std::string>{"RefreshPointRankCharge 3,3"});
    proc.Clear();
    g_clock += 301;
    OnCenter([&] {
        Rank()->RankRefVal();  // type 1, due
        Rank()->RankRefVal();  // type 3 recomputed 301 s ago is passed over for type 5 in the same call
        EXPECT_EQ(Rank()->GetRefTime(1)->version, 2);
        EXPECT_EQ(Rank()->GetRefTime(3)->version, 2);
        EXPECT_EQ(Rank()->GetRefTime(5)->version, 2);
    });
    EXPECT_EQ(Named({"RefreshPointRank", "RefreshPointRankCharge"}),
              (std::vector<std::string>{"RefreshPointRank 1,1,1,1,2,10,20", "RefreshPointRank 5,5,0,0,0,0,0"}));

    // A recomputation that came back tells every world the type and version; a failed one nobody.
    const std::string refreshed = Ctx({12, 2}, {5}).substr(0, 6) + std::string("\x02\x00", 2);
    auto worlds = ToWorlds([&] {
        orvtest::RowsResult ok(1, refreshed, {});
        orvtest::RowsResult failed(0, refreshed, {});
        Rank()->ProcessDbRet(&ok);
        Rank()->ProcessDbRet(&failed);
    });
    for (u32 w = 1; w <= 2; ++w)
        EXPECT_EQ(worlds[w], std::vector<std::string>{CallBytes("WRankMgr:RefRank", 5, 2)}) << w;
}

TEST_F(PointRanks, TheSecondTicksRecomputeEveryTwentiethAndRefreshStatuesOnTheirInterval) {
    OnCenter([&] {
        for (u32 i = 0; i < 40; ++i) Rank()->TimeTrigger1FPS();
        EXPECT_EQ(Rank()->GetTick(), 40u);
    });
    // Ticks 0 and 20 recompute; ticks 0, 5, ..., 35 ask for the four statue leaders.
    EXPECT_EQ(Named({"RefreshPointRank", "RefreshPointRankCharge"}).size(), 2u);
    const auto statues = proc.Named("GetPointRank");
    ASSERT_EQ(statues.size(), 32u);
    EXPECT_EQ(std::vector<std::string>(statues.begin(), statues.begin() + 4),
              (std::vector<std::string>{"GetPointRank 3", "GetPointRank 4", "GetPointRank 39", "GetPointRank 55"}));
}

class PointRanksNoFigureTime : public PointRanks {
protected:
    PointRanksNoFigureTime() { figureRefresh = "0"; }
};

TEST_F(PointRanksNoFigureTime, AStatueIntervalBelowOneSecondIsOneSecond) {
    OnCenter([&] {
        for (u32 i = 0; i < 3; ++i) Rank()->TimeTrigger1FPS();
    });
    EXPECT_EQ(proc.Named("GetPointRank").size(), 12u);
}

TEST_F(PointRanks, AStatueLeaderGoesToEveryWorldAndAFailedOrEmptyAnswerToNone) {
    proc.Clear();
    // The worlds' call and the GM's.
    OnCenter([&] { ASSERT_EQ(cc->GetScriptEnv()->DoString("CRankMgr:RankRefStatue() GM:RefRankStatue()"), 1u); });
    ASSERT_EQ(proc.contexts.size(), 8u);
    EXPECT_EQ(proc.contexts[5], Ctx({12, 0}, {4}));
    EXPECT_EQ(proc.contexts[1], Ctx({12, 0}, {4}));
    auto worlds = ToWorlds([&] {
        orvtest::RowsResult lead = Leaders(Ctx({12, 0}, {4}), {"Leader", "Second"});
        orvtest::RowsResult none = Leaders(Ctx({12, 0}, {39}), {});
        orvtest::RowsResult failed = Leaders(Ctx({12, 0}, {55}), {"Nobody"}, 0);
        orvtest::RowsResult shortCtx = Leaders(Ctx({12, 0}), {"Short"});
        for (auto* r : {&lead, &none, &failed, &shortCtx}) Rank()->ProcessDbRet(r);
    });
    for (u32 w = 1; w <= 2; ++w)
        EXPECT_EQ(worlds[w], std::vector<std::string>{CallBytes("WRankMgr:UpdateStatue", "Leader", 2, 4)}) << w;
}

TEST_F(PointRanks, AWeeklyCycleAsksEachTypeOnceAndMailsTheTopTenOfAList) {
    // The reward hour of the reward weekday.
    for (u32 i = 0; i < 24 * 8; ++i, g_clock += 3600) {
        _ORV_DATETIME d;
        SToDataTime(g_clock, d);
        if (d.weekday == 1 && d.hour == 5) break;
    }
    OnCenter([&] {
        ASSERT_TRUE(cc->InitDBProcs(startupCfg, 0));  // keeps the recording data connection, opens the log one
        Tasks()->ChgTaskUVal(1, static_cast<u32>(g_clock - 3600));
        Tasks()->ChgTaskUVal(2, 0);
        // Today's cycle is done; the script call that the worlds' GM command reaches starts another.
        Rank()->RankGains();
        EXPECT_EQ(Tasks()->GetTaskUVal(2), 0u);
        ASSERT_EQ(cc->GetScriptEnv()->DoString("CRankMgr:GMRankGains()"), 1u);
        EXPECT_EQ(Tasks()->GetTaskUVal(1), 0u);
    });
    proc.Clear();
    u32 next[5] = {};
    OnCenter([&] {
        for (u32 i = 0; i < 5; ++i) {
            Rank()->RankGains();
            next[i] = Tasks()->GetTaskUVal(2);
        }
        EXPECT_EQ(Tasks()->GetTaskUVal(1), static_cast<u32>(g_clock));
    });
    // Level first; Battle gives nothing, so Recharge's label comes in the same second; Equipment shares Level's
    // type and asks nothing; the cycle ends in the second after the last list and the fifth call is idle.
    EXPECT_EQ(next[0], 1u);
    EXPECT_EQ(next[1], 3u);
    EXPECT_GT(next[2], 3u);
    EXPECT_EQ(next[3], 0u);
    EXPECT_EQ(next[4], 0u);
    EXPECT_EQ(proc.Named("GetPointRank"), (std::vector<std::string>{"GetPointRank 6", "GetPointRank 3"}));
    ASSERT_EQ(proc.contexts.size(), 2u);
    std::string own = Ctx({12, 1}, {6, 1});
    own += std::string("Level") + std::string(12, '\0') + "Overall" + std::string(10, '\0');
    EXPECT_EQ(proc.contexts[0], own);
    EXPECT_EQ(proc.contexts[1].substr(2 + 8 + 17, 4), std::string("All\0", 4));

    // Fifteen leaders: places 1-10 are mailed their cells and logged.
    const std::string tag = "P" + std::to_string(getpid() % 100000) + "_";
    std::vector<std::string> names;
    for (u32 i = 0; i < 15; ++i) names.push_back(tag + std::to_string(i + 1));
    const std::string mark = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    auto worlds = ToWorlds([&] {
        orvtest::RowsResult r = Leaders(proc.contexts[0], names);
        Rank()->ProcessDbRet(&r);
        orvtest::RowsResult shortCtx = Leaders(proc.contexts[0].substr(0, 43), names);
        Rank()->ProcessDbRet(&shortCtx);
    });
    ASSERT_EQ(worlds[1].size(), 10u);
    EXPECT_TRUE(worlds[2].empty());
    const char* body = "Your place in the ranking Level (Overall) earned you this reward.";
    EXPECT_EQ(worlds[1][0], CallBytes("GM:SendMailToPlayer", names[0].c_str(), "Ranking reward", body, 0, 0, 0, 100,
                                      1, 3, 4, 1, 1u, -1, -1));
    EXPECT_EQ(worlds[1][2], CallBytes("GM:SendMailToPlayer", names[2].c_str(), "Ranking reward", body, 0, 0, 0, 7,
                                      2, 0, 0, 1, 1u, -1, -1));
    EXPECT_EQ(worlds[1][9], CallBytes("GM:SendMailToPlayer", names[9].c_str(), "Ranking reward", body, 0, 0, 0, 109,
                                      1, 3, 4, 1, 1u, -1, -1));
    const std::string logged = "SELECT COUNT(*) FROM game_log WHERE id > " + mark +
                               " AND event = 222 AND first_id LIKE '" + tag + "%'";
    std::string count;
    for (int i = 0; i < 600 && count != "10"; ++i) {
        count = LogValue(logged);
        if (count != "10") std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(count, "10");
    EXPECT_EQ(LogValue("SELECT MAX(value) FROM game_log WHERE id > " + mark + " AND event = 222 AND first_id LIKE '" +
                       tag + "%'"),
              "10");
    EXPECT_EQ(LogValue("SELECT CONCAT(number, ' ', second_id, ' ', third_id, ' ', text) FROM game_log WHERE id > " +
                       mark + " AND event = 222 AND first_id = '" + tag + "3'"),
              "6 Level Overall 7,2");
}

// Fills the center's queue toward world 1 with messages no world module reads, until even a bare head is
// refused. The number queued, or -1.
int FillWorldOneQueue(SCenterCommunication& comm) {
    std::string m(4000, '\0');
    u32 seed = 54321;
    for (char& c : m) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    m[0] = static_cast<char>(250);
    int n = 0;
    for (int size : {4000, 400, 40, 2}) {
        int tries = 0;
        while (tries++ < 10000 && comm.SendMsgToWorld(1, m.data(), size) > 0) ++n;
        if (tries > 10000) return -1;
    }
    return n;
}

// World 1 cannot take the reward mails: none is logged as paid, and the next second sends each once.
TEST_F(PointRanks, ARewardMailTheWorldRefusedIsSentAgainAtTheNextTickAndLoggedOnlyThen) {
    OnCenter([&] { ASSERT_TRUE(cc->InitDBProcs(startupCfg, 0)); });
    const std::string tag = "Q" + std::to_string(getpid() % 100000) + "_";
    std::vector<std::string> names;
    for (u32 i = 0; i < 3; ++i) names.push_back(tag + std::to_string(i + 1));
    std::string ctx = Ctx({12, 1}, {6, 1});
    ctx += std::string("Level") + std::string(12, '\0') + "Overall" + std::string(10, '\0');
    const std::string mark = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    const std::string logged =
        "SELECT COUNT(*) FROM game_log WHERE id > " + mark + " AND event = 222 AND first_id LIKE '" + tag + "%'";
    OnCenter([&] {
        ASSERT_GE(FillWorldOneQueue(cc->GetCommunication()), 0);
        orvtest::RowsResult r = Leaders(ctx, names);
        Rank()->ProcessDbRet(&r);
        EXPECT_EQ(Rank()->GetPendingMails(), 3u);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(LogValue(logged), "0");
    // The world reads its queue, the rest of the filler follows it; the next second's retry goes.
    Exchange();
    OnCenter([&] { cc->GetCommunication().GetMessager(1)->FlushMsgToWorld(); });
    Exchange();
    auto worlds = ToWorlds([&] {
        Rank()->TimeTrigger1FPS();
        EXPECT_EQ(Rank()->GetPendingMails(), 0u);
    });
    u32 mails = 0;
    for (const std::string& m : worlds[1]) mails += CallName(m) == "GM:SendMailToPlayer" ? 1 : 0;
    EXPECT_EQ(mails, 3u);
    std::string count;
    for (int i = 0; i < 600 && count != "3"; ++i) {
        count = LogValue(logged);
        if (count != "3") std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(count, "3");
    OnCenter([&] { Rank()->TimeTrigger1FPS(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(LogValue(logged), "3");
}

TEST_F(PointRanks, TheGmsClearsReachTheDatabaseAndEveryRankingIsRefetched) {
    OnCenter([&] {
        Rank()->RankRefVal();  // type 1 at version 1
        proc.Clear();
        SCenterGMCmd* gm = Module<SCenterGMCmd>(SCM_GMCMD);
        gm->ClearPoint(0);
        gm->ClearPoint(5);
        gm->ClearPoint(4);
        gm->ClearAllPointRank();
    });
    EXPECT_EQ(Named({"ClearPoint", "ClearPointRank"}),
              (std::vector<std::string>{"ClearPoint 4", "ClearPoint 1", "ClearPoint 2", "ClearPoint 3",
                                        "ClearPoint 4", "ClearPointRank"}));
    EXPECT_EQ(proc.contexts.back(), Ctx({12, 3}));
    auto worlds = ToWorlds([&] {
        orvtest::RowsResult done(1, Ctx({12, 3}), {});
        Rank()->ProcessDbRet(&done);
    });
    // The type with a refresh time has its version raised; the others are told version 1.
    for (u32 w = 1; w <= 2; ++w)
        EXPECT_EQ(worlds[w], (std::vector<std::string>{CallBytes("WRankMgr:RefRank", 1u, 2), CallBytes("WRankMgr:RefRank", 3u, 1),
                                                      CallBytes("WRankMgr:RefRank", 5u, 1)}))
            << w;
    OnCenter([&] { EXPECT_EQ(Rank()->GetRefTime(1)->lastRefresh, 0u); });
}

// The procedures on the database: the snapshot's order, filters and rises, the recharge ranking, a point
// type's clear.
class PointRankSql : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        // The source type travels as 8 bits: one of the few no other test saves.
        type = 9000 + static_cast<u32>(getpid() % 900);
        src = 120 + static_cast<u32>(getpid() % 8);
        for (u32 t : {type, src}) {
            ASSERT_TRUE(sql().Exec("DELETE FROM rank_point WHERE point_id = " + std::to_string(t)));
            ASSERT_TRUE(sql().Exec("DELETE FROM point_rank WHERE point_id = " + std::to_string(t)));
        }
    }
    orvtest::SqlCaller sql() { return orvtest::SqlCaller(db); }
    void Point(u32 t, const std::string& name, i64 value, i64 value2, u32 prof, u32 level, u32 savedAt) {
        ASSERT_TRUE(sql().Exec("INSERT INTO rank_point (point_id, key_uuid, role_name, point_text, value, value2, "
                               "profession, level, saved_at) VALUES (" +
                               std::to_string(t) + ", 'k" + name + "', '" + name + "', 'L" + name + "', " +
                               std::to_string(value) + ", " + std::to_string(value2) + ", " + std::to_string(prof) +
                               ", " + std::to_string(level) + ", " + std::to_string(savedAt) + ")"));
    }
    // Name and extra of each place of a snapshot, in place order.
    std::string Snapshot(u32 t) {
        orvtest::SqlRows rows;
        EXPECT_EQ(sql().Call("CALL GetPointRank(" + std::to_string(t) + ")", &rows), "1");
        std::string out;
        for (const auto& r : rows) out += r[7] + ":" + r[1] + "/" + r[8] + " ";
        return out;
    }
    orvtest::DbConfig db;
    u32 type = 0, src = 0;
};

TEST_F(PointRankSql, ARefreshRanksTheSourcePointsAndAClearEmptiesOnePointId) {
    Point(src, "Ann", 50, 1, 1, 12, 10);
    Point(src, "Bob", 70, 1, 1, 15, 11);
    Point(src, "Cid", 50, 9, 1, 18, 12);
    Point(src, "Dan", 90, 1, 0, 15, 13);   // another profession
    Point(src, "Eve", 99, 1, 1, 25, 14);   // above the level range
    const std::string s = std::to_string(type), from = std::to_string(src);
    struct Case {
        std::string call, want;
    } cases[] = {
        // Highest first, ties by the second value, profession 1 only, levels 10-20.
        {"RefreshPointRank(" + s + ", " + from + ", 1, 1, 2, 10, 20)", "1:Bob/0 2:Cid/0 3:Ann/0 "},
        // Lowest first, ties by the earlier save, everybody: Ann rose from 3 to 1, Bob fell from 1 to 3.
        {"RefreshPointRank(" + s + ", " + from + ", 0, 0, 0, 0, 0)", "1:Ann/2 2:Cid/0 3:Bob/-2 4:Dan/0 5:Eve/0 "},
        {"RefreshPointRankCharge(" + s + ", " + from + ")", "1:Eve/4 2:Dan/2 3:Bob/0 4:Ann/-3 5:Cid/-3 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sql().Call("CALL " + c.call), "1") << c.call;
        EXPECT_EQ(Snapshot(type), c.want) << c.call;
    }
    orvtest::SqlRows rows;
    ASSERT_EQ(sql().Call("CALL GetPointRank(" + s + ")", &rows), "1");
    EXPECT_EQ(rows[0][2], "LEve");
    EXPECT_EQ(rows[0][4], "99");
    EXPECT_EQ(rows[0][6], "25");
    // A point type of its own is the source when none is given.
    Point(type, "Own", 5, 0, 0, 1, 1);
    EXPECT_EQ(sql().Call("CALL RefreshPointRank(" + s + ", 0, 1, 0, 0, 0, 0)"), "1");
    EXPECT_EQ(Snapshot(type), "1:Own/0 ");
    EXPECT_EQ(sql().Call("CALL ClearPoint(" + from + ")"), "1");
    orvtest::SqlRows left;
    sql().Call("CALL GetPoint(" + from + ", 'kAnn')", &left);
    EXPECT_TRUE(left.empty());
    sql().Call("CALL GetPoint(" + s + ", 'kOwn')", &left);
    EXPECT_EQ(left.size(), 1u);
}

}  // namespace
