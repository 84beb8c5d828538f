// The quiz with a real center and two worlds: the center's question cycle in simulated seconds, the players'
// answers, props and scores through their shared slots, the ranking and the rewards by place; and the center's
// server-opening rank awards, which only world 1 mails.
#include <atomic>
#include <set>

#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/login_calls.h"
#include "center/login/login_modules.h"
#include "center/map/center_map_modules.h"
#include "center/task/center_answermgr.h"
#include "center/task/center_task_modules.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/center_module_mgr.h"
#include "script/center_script_lib.h"
#include "tests/support/item_support.h"
#include "tests/support/mail_support.h"
#include "tests/support/rank_support.h"
#include "tests/center/login/center_runners.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "core/center_shrdata.h"
#include "records/rank_cfgs.h"
#include "world/society/society_modules.h"
#include "world/task/answermgr.h"
#include "world/task/task_modules.h"

namespace {

using namespace wptest;

std::atomic<u32> g_now{1000000};
u32 Now() { return g_now.load(); }

// Question i (1-based) has its right choice at index i % 4.
std::string QuestionTable(int rows) {
    std::string t =
        "answerquestion_question__id\tanswerquestion_question_content\tanswerquestion_right_answer\r\n0\t0\t0\r\n";
    for (int i = 1; i <= rows; ++i) t += std::to_string(i) + "\tq\t" + std::to_string(i % 4 + 1) + "\r\n";
    return t;
}

// What reaches the center's mail family (system mails) from each world, kept as sent.
class MailSink final : public ICenterLogicModule {
public:
    void ProcessWorldMsg(u32 world, const u8* msg, int len) override {
        (world == 1 ? w1 : w2).emplace_back(reinterpret_cast<const char*>(msg), static_cast<size_t>(len));
    }
    std::vector<std::string> w1, w2;
};
MailSink* g_MailSink = nullptr;

class Quiz : public TwoWorlds {
protected:
    // The rank awards build their mailed items in the item pool.
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 64));
        g_Items.blocks = 64;
        SSetCfgSubMgrFactory(orvtest::PlayerAndItemSubMgr);
        TwoWorlds::SetUp();
    }
    void TearDown() override {
        TwoWorlds::TearDown();
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        SSetCfgSubMgrFactory(nullptr);
    }
    void BeforeCfgLoad() override {
        // Both worlds carry the quiz module; the hook is read when a world core is built.
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            if (slot == SWM_ANSWER || slot == SWM_FIRSTGIFT) return SMakeWorldTaskWorldModule(slot);
            return slot == SWM_RANKING || slot == SWM_GMCMD || slot == SWM_MAILAGENT ? SMakeWorldSocietyWorldModule(slot)
                                                                                  : nullptr;
        };
        ASSERT_EQ(system("mkdir -p settings/task"), 0);
        ASSERT_EQ(orvtest::RegSampleRankList(g_CfgMgr), 1);
        // The rank awards mail the item of template 1,1.
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{SItemTemplateId{1, 1, 0, 0}, 10, "Potion"}}), 1);
        ASSERT_TRUE(orvtest::WriteFile("settings/task/answerquestion.txt", QuestionTable(95)));
        // Bands: 200 and more, 1 and more.
        ASSERT_TRUE(orvtest::WriteFile("settings/task/questionreward.txt",
                                       "questionreward_rank_id\tquestionreward_exp_num\tquestionreward_gold_num\t"
                                       "questionreward_rank_interval_low\r\n0\t0\t0\t0\r\n1\t200\t150\t200\r\n"
                                       "2\t100\t50\t1\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/task/questioncfg.ini",
                                       "[QuestionCommonVar]\r\nexp_param_a=100\r\nexp_param_b=1000\r\n"
                                       "gold_param_a=10\r\ngold_param_b=100\r\n"));
        // Two ranking tasks: the first due at once with groups for places 1 and 3 of rank list 7, the second
        // never (award end 0).
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/task/svropentask.txt",
            "svropentask_id\tsvropentask_award_end_time\tsvropentask_is_ranklist\tsvropentask_award_group0_desc\t"
            "svropentask_award_group0_param\tsvropentask_award_group0_item0\tsvropentask_award_group0_item0_cnt\t"
            "svropentask_award_group1_desc\tsvropentask_award_group1_param\tsvropentask_award_group1_item0\t"
            "svropentask_award_group1_item0_cnt\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
            "1\t100\t1\tfirst\t7|1|1|0|0\t1,1,0,0\t1\tthird\t7|3|3|0|0\t1,1,0,0\t1\r\n"
            "2\t0\t1\t\t\t\t0\t\t\t\t0\r\n"));
        for (const char* name : {"answerquestion", "questionreward", "AnswerCommonCfg", "SvrOpenTask"})
            ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, name), 1) << name;
    }
    IRunnerCore* CenterCore() override {
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            if (slot == SCM_ANSWER || slot == SCM_FIRSTGIFT) return SMakeCenterTaskCenterModule(slot);
            if (slot == SCM_MAIL) return g_MailSink = new MailSink;
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        SCenterAnswerMgr::SetClock(Now);
        SAnswerMgr::SetClock(Now);
        centerCore = std::make_unique<orvtest::TaskCore>(true);
        return centerCore.get();
    }
    void StartCenter() override {
        TwoWorlds::StartCenter();
        if (HasFatalFailure()) return;
        bool ok = false;
        OnCenter([&] {
            ASSERT_TRUE(cc->GetCfgList().Init(g_CfgMgr));
            SBindCfgList(&cc->GetCfgList());
            centerCfgBound = true;
            for (u32 slot : {SCM_ANSWER, SCM_FIRSTGIFT})
                ASSERT_TRUE(cc->GetModuleMgr().GetModule(slot)->Init()) << slot;
            ok = true;
        });
        ASSERT_TRUE(ok);
    }
    void StopCenter() override {
        if (cc) OnCenter([&] { Answer()->Unit(); });
        TwoWorlds::StopCenter();
        g_ExtraWorldModule = nullptr;
        SCenterAnswerMgr::SetClock(nullptr);
        SAnswerMgr::SetClock(nullptr);
    }
    // Runs fn on the world core that holds the player.
    void OnPlayer(u32 id, std::function<void(SPlayer&)> fn) {
        bool done = false;
        auto in = [&] {
            if (SPlayer* p = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(id)) fn(*p), done = true;
        };
        OnWorld(in);
        if (!done) OnWorld2(in);
        EXPECT_TRUE(done) << id;
    }
    SCenterAnswerMgr* Answer() { return static_cast<SCenterAnswerMgr*>(cc->GetModuleMgr().GetModule(SCM_ANSWER)); }
    void Exchange() {
        for (int round = 0; round < 2; ++round) {
            OnCenter([&] { cc->GetCommunication().ProcessWorldMsg(); });
            OnWorld([&] {
                world->Pass();
                world->GetCommunication().FlushMsgToCenter();
            });
            OnWorld2([&] {
                world2->Pass();
                world2->GetCommunication().FlushMsgToCenter();
            });
        }
        OnCenter([&] { cc->GetCommunication().ProcessWorldMsg(); });
        OnWorld([&] { FlushAll(); });
        OnWorld2([&] { FlushAll(); });
    }
    void FlushClients2() {
        OnWorld([&] { FlushAll(); });
        OnWorld2([&] { FlushAll(); });
    }
    static void FlushAll() {
        SPlayerSet* set = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET);
        for (i32 idx = set->BeginInterator(); idx >= 0; idx = set->NextIterator())
            if (SPlayer* p = SGetPlayerByIndex(idx)) p->GetMessager().FlushNagleBuff();
    }
    bool ExchangeUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            Exchange();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(35));
        }
        return false;
    }
    // A role of that level logged in through the center on connection slot `slot`, in the game on the world
    // the center chose.
    void Login(u32 id, const char* name, u32 slot, i32 level) {
        SCPlayer* cp = AddThroughCenter(id, name, slot, level);
        ASSERT_NE(cp, nullptr);
        ASSERT_TRUE(ExchangeUntil([&] {
            bool in = false;
            OnWorld([&] { in |= Set().FindPlayer(id) && Set().FindPlayer(id)->GetState() == SPS_INGAME; });
            OnWorld2([&] {
                SPlayer* p = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(id);
                in |= p && p->GetState() == SPS_INGAME;
            });
            return in && cp->IsTransing() == 0;
        }));
        OnPlayer(id, [&](SPlayer& p) { EXPECT_EQ(p.GetLevel(), level); });
    }
    // One simulated second: the center players' tick (scores reach the board), the question cycle, the
    // messages to and from the worlds.
    void Second() {
        ++g_now;
        OnCenter([&] {
            Mgr()->TimeTrigger1FPS();
            Answer()->Routine();
        });
        Exchange();
    }
    // The world's current question number and its arrival.
    std::pair<u32, u32> Question(u32 id) {
        std::pair<u32, u32> q;
        OnPlayer(id, [&](SPlayer&) { q = {SGetAnswerMgr()->GetQuestionNo(), SGetAnswerMgr()->GetQuestionTime()}; });
        return q;
    }
    // The messages 138 of a connection.
    std::vector<std::string> Questions(u32 slot) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const auto& m : conns[slot].msgs)
            if (!m.empty() && static_cast<u8>(m[0]) == kAnswerQuestionMsg) out.push_back(m);
        return out;
    }
    // The display position of the right (right = 1) or a wrong choice in the player's last question.
    u32 Position(u32 slot, bool right) {
        std::vector<std::string> q = Questions(slot);
        EXPECT_FALSE(q.empty());
        if (q.empty()) return 0;
        const std::string& m = q.back();
        i32 id;
        std::memcpy(&id, m.data() + 2, 4);
        for (u32 pos = 0; pos < 4; ++pos)
            if ((static_cast<u8>(m[12 + pos]) == static_cast<u32>(id % 4)) == right) return pos;
        return 0;
    }
    std::vector<std::string> Calls(u32 slot, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    void ClearConn(u32 slot) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        conns[slot].msgs.clear();
    }
    void Begin(u32 source) {
        OnCenter([&] {
            Answer()->BeginAnswer(source);
            SCallWorldByName(SWORLD_ID_ALL, "AnswerMgr:NotifyBeginAnswer", source);
        });
        Exchange();
    }
    // Seconds until the worlds hold question q.
    void UntilQuestion(u32 id, u32 q) {
        for (int i = 0; i < 40 && Question(id).first != q; ++i) Second();
        ASSERT_EQ(Question(id).first, q);
    }

};

// Ann answers every question at once; Bob only the last one; Kid is too young to take part.
TEST_F(Quiz, AFullQuizRunsFromBeginToEndOverBothWorlds) {
    Login(1, "QzAnn", 0, 20);
    Login(2, "QzBob", 1, 20);
    Login(3, "QzKid", 2, 10);
    u32 w1 = 0, w2 = 0;
    OnCenter([&] { w1 = Mgr()->FindPlayer(1)->GetWorldID(), w2 = Mgr()->FindPlayer(2)->GetWorldID(); });
    EXPECT_NE(w1, w2);
    Begin(7);
    for (u32 slot : {0u, 1u, 2u}) EXPECT_EQ(Calls(slot, "ABegin"), std::vector<std::string>{"ABegin()"});
    const u32 start = g_now;
    u32 seen = 0, firstAt = 0;
    for (int i = 0; i < 1000 && Calls(0, "AEnd").empty(); ++i) {
        Second();
        const u32 q = Question(1).first;
        if (q == seen || q == 0) continue;
        seen = q;
        if (q == 1) {
            firstAt = g_now;
            for (u32 id : {1u, 2u, 3u}) OnPlayer(id, [](SPlayer& p) { p.GetAnswer().ReqChgAnswerState(1, 0); });
            FlushClients2();
        }
        const u32 right = Position(0, true);
        OnPlayer(1, [&](SPlayer& p) { p.GetAnswer().ReqAnswerQuestion(q, right); });
        const u32 bob = Position(1, q == 30);
        OnPlayer(2, [&](SPlayer& p) { p.GetAnswer().ReqAnswerQuestion(q, bob); });
        FlushClients2();
    }
    EXPECT_EQ(firstAt, start + 11);
    EXPECT_EQ(seen, 30u);
    ASSERT_FALSE(Calls(0, "AEnd").empty());
    // Every question once, from its own slice of three rows, sized by the ranking it carries.
    const std::vector<std::string> asked = Questions(0);
    ASSERT_EQ(asked.size(), 30u);
    for (u32 i = 0; i < asked.size(); ++i) {
        const std::string& m = asked[i];
        i32 id;
        std::memcpy(&id, m.data() + 2, 4);
        EXPECT_EQ(static_cast<u8>(m[6]), i + 1);
        EXPECT_GE(id, static_cast<i32>(3 * i + 1));
        EXPECT_LE(id, static_cast<i32>(3 * i + 3));
        EXPECT_EQ(m.size(), 16u + 21u * static_cast<u8>(m[7]));
    }
    // By question 30 the board held both scorers: Ann with 290 points first.
    const std::string& last = asked.back();
    ASSERT_EQ(static_cast<u8>(last[7]), 1u);
    EXPECT_STREQ(last.data() + 16, "QzAnn");
    i32 top;
    std::memcpy(&top, last.data() + 16 + 17, 4);
    EXPECT_EQ(top, 290);
    EXPECT_EQ(Calls(0, "SAScore").back(), "SAScore(300)");
    EXPECT_EQ(Calls(1, "SAScore"), std::vector<std::string>{"SAScore(10)"});
    EXPECT_TRUE(Questions(2).empty());
    i32 prof = 0;
    OnPlayer(1, [&](SPlayer& p) { prof = p.GetProf(); });
    for (u32 slot : {0u, 1u, 2u}) EXPECT_EQ(Calls(slot, "AEnd"), std::vector<std::string>{"AEnd('QzAnn'," + std::to_string(prof) + ")"});
    // 300 points: the first band, 200 % of 100 x 20 + 1000 and 150 % of 10 x 20 + 100. Bob scored only on the
    // last question, after which no question came to set his scored flag.
    EXPECT_EQ(Calls(0, "AnsRwd"), std::vector<std::string>{"AnsRwd(1,6000,450)"});
    EXPECT_TRUE(Calls(1, "AnsRwd").empty());
    EXPECT_TRUE(Calls(2, "AnsRwd").empty());
    OnPlayer(1, [](SPlayer& p) {
        EXPECT_EQ(p.GetTask().GetTaskDoneCnt(2143), 1);
        EXPECT_EQ(p.GetTask().GetTaskDoneCnt(2144), 1);
    });
    OnCenter([&] { EXPECT_EQ(Answer()->IsRunning(), 0u); });
}

TEST_F(Quiz, AnswersScoreByTheirSecondsOnceAndPropsFollowTheirRules) {
    Login(1, "QzAnn", 0, 20);
    Begin(1);
    UntilQuestion(1, 1);
    OnPlayer(1, [](SPlayer& p) { p.GetAnswer().ReqChgAnswerState(1, 0); });
    FlushClients2();
    ASSERT_EQ(Questions(0).size(), 1u);
    // An answer e seconds after the question arrived.
    auto answerAt = [&](u32 q, u32 e, bool right) {
        UntilQuestion(1, q);
        g_now = Question(1).second + e;
        const u32 pos = Position(0, right);
        OnPlayer(1, [&](SPlayer& p) { p.GetAnswer().ReqAnswerQuestion(q, pos); });
        FlushClients2();
    };
    answerAt(1, 4, true);
    // A second answer to the same question gets nothing.
    OnPlayer(1, [&](SPlayer& p) { p.GetAnswer().ReqAnswerQuestion(1, Position(0, true)); });
    answerAt(2, 5, true);
    answerAt(3, 17, true);
    answerAt(4, 25, true);
    EXPECT_EQ(Calls(0, "AResult").size(), 4u);
    answerAt(5, 26, true);
    OnPlayer(1, [](SPlayer& p) { p.GetAnswer().ReqUseProp(0, 5); });
    FlushClients2();
    EXPECT_EQ(Calls(0, "AResult").size(), 4u);
    EXPECT_EQ(Calls(0, "UsDProp"), std::vector<std::string>{"UsDProp(0)"});
    // The double survives a wrong answer and doubles the next right one.
    UntilQuestion(1, 6);
    OnPlayer(1, [](SPlayer& p) {
        EXPECT_EQ(p.GetAnswer().GetPropCount(0), 3u);
        p.GetAnswer().ReqUseProp(0, 6);
    });
    answerAt(6, 0, false);
    OnPlayer(1, [](SPlayer& p) { EXPECT_EQ(p.GetAnswer().IsDoublePending(), 1u); });
    answerAt(7, 0, true);
    EXPECT_EQ(Calls(0, "SAScore"),
              (std::vector<std::string>{"SAScore(10)", "SAScore(19)", "SAScore(25)", "SAScore(31)", "SAScore(51)"}));
    EXPECT_EQ(Calls(0, "AResult"), (std::vector<std::string>{"AResult(1)", "AResult(1)", "AResult(1)", "AResult(1)",
                                                             "AResult(0)", "AResult(1)"}));
    // Three removals, each a wrong position; the fourth has no prop left.
    UntilQuestion(1, 8);
    const u32 right = Position(0, true);
    for (int i = 0; i < 4; ++i) OnPlayer(1, [](SPlayer& p) { p.GetAnswer().ReqUseProp(1, 8); });
    FlushClients2();
    const std::vector<std::string> removed = Calls(0, "UsRProp");
    ASSERT_EQ(removed.size(), 3u);
    for (const std::string& r : removed) {
        EXPECT_EQ(r.compare(0, 10, "UsRProp(1,"), 0) << r;
        EXPECT_NE(r, "UsRProp(1," + std::to_string(right) + ")");
        EXPECT_NE(r, "UsRProp(1,-1)");
    }
    // The board has the score the world published.
    Second();
    OnCenter([&] {
        Answer()->ReqGetScore(1);
        EXPECT_EQ(Answer()->GetQuestionNo(), 9u);
    });
}

TEST_F(Quiz, EqualScoresKeepNameOrderAndOfflinePlayersTakeNoPlace) {
    const char* names[] = {"QzZed", "QzAmy", "QzCid", "QzDan"};
    const i32 scores[] = {30, 30, 20, 10};
    for (u32 i = 0; i < 4; ++i) Login(i + 1, names[i], i, 20);
    // Family 14 shorter than its counts say, or of another sub, changes nothing.
    OnCenter([&] {
        u8 bad[8 + 21 * 2] = {14, 0, 1, 0, 0, 0, 5, 3};
        SSendMsgToWorld(SWORLD_ID_ALL, bad, sizeof bad);
        u8 places[3 + 4 * 3] = {14, 1, 4, 1};
        SSendMsgToWorld(SWORLD_ID_ALL, places, sizeof places);
        u8 other[8] = {14, 2};
        SSendMsgToWorld(SWORLD_ID_ALL, other, sizeof other);
    });
    Exchange();
    EXPECT_EQ(Question(1).first, 0u);
    Begin(3);
    UntilQuestion(1, 1);
    for (u32 id = 1; id <= 4; ++id) OnPlayer(id, [](SPlayer& p) { p.GetAnswer().ReqChgAnswerState(1, 1); });
    OnCenter([&] {
        for (u32 i = 0; i < 4; ++i) Answer()->OnPlyAnswerScoreChg(i + 1, scores[i]);
        for (u32 id = 1; id <= 4; ++id) Answer()->ReqGetScore(id);
    });
    Exchange();
    for (u32 i = 0; i < 4; ++i) OnPlayer(i + 1, [&](SPlayer& p) { EXPECT_EQ(p.GetAnswer().GetScore(), scores[i]); });
    UntilQuestion(1, 2);
    FlushClients2();
    const std::vector<std::string> asked = Questions(0);
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].size(), 16u + 4 * 21);
    const char* order[] = {"QzAmy", "QzZed", "QzCid", "QzDan"};
    for (u32 i = 0; i < 4; ++i) EXPECT_STREQ(asked[0].data() + 16 + 21 * i, order[i]) << i;
    // Cid leaves; the center has not seen his score drop yet, so he is still third on the board.
    OnPlayer(3, [](SPlayer& p) { p.ReqLogoutToRoleLs(); });
    ASSERT_TRUE(ExchangeUntil([&] {
        u32 off = 0;
        OnCenter([&] { off = Mgr()->FindPlayer(3) ? Mgr()->FindPlayer(3)->GetOfflineTime() : 1; });
        return off != 0;
    }));
    OnCenter([&] { Answer()->EndAnswer(); });
    Exchange();
    // Amy, Zed and Dan: 30, 30 and 10 points, the second band: 100 % of 3000 and 50 % of 300.
    EXPECT_EQ(Calls(1, "AnsRwd"), std::vector<std::string>{"AnsRwd(1,3000,150)"});
    EXPECT_EQ(Calls(0, "AnsRwd"), std::vector<std::string>{"AnsRwd(2,3000,150)"});
    EXPECT_EQ(Calls(3, "AnsRwd"), std::vector<std::string>{"AnsRwd(3,3000,150)"});
    EXPECT_TRUE(Calls(2, "AnsRwd").empty());
    i32 prof = 0;
    OnPlayer(2, [&](SPlayer& p) { prof = p.GetProf(); });
    EXPECT_EQ(Calls(3, "AEnd"), std::vector<std::string>{"AEnd('QzAmy'," + std::to_string(prof) + ")"});
    OnPlayer(4, [](SPlayer& p) { EXPECT_EQ(p.GetAnswer().GetScore(), 0); });
}

// The center's rank-award step: one group a second for the first due ranking task, counted in global task
// value 3; the eleventh tick finds the counter at 10 and spends the entry. Only world 1 mails.
TEST_F(Quiz, RankAwardsGoOneGroupASecondToWorldOneOnly) {
    SChgGlobalTaskShrData(3, 0);
    SChgCenterComShrData(6665, 1);
    SChgCenterComShrData(6663, static_cast<i32>(g_now.load()) - 1000);
    auto cache = [] {
        orvtest::FillRankCache(SGetRankListSet()->GetScoreType(7, -1), {"R1", "R2", "R3"});
    };
    // The start's own refresh answers (empty rankings) come first.
    ASSERT_TRUE(ExchangeUntil([&] {
        u32 pending = 0;
        OnWorld([&] { pending += SGetWorldRankingMgr()->GetPendingRefreshes(); });
        OnWorld2([&] { pending += SGetWorldRankingMgr()->GetPendingRefreshes(); });
        return pending == 0;
    }));
    OnWorld(cache);
    OnWorld2(cache);
    std::vector<u32> counters;
    for (int tick = 0; tick < 12; ++tick) {
        OnCenter([&] {
            SGetCFirstGiftMgr()->TimeTrigger1FPS();
            counters.push_back(static_cast<u32>(SGetGlobalTaskShrData(3)));
        });
        Exchange();
    }
    EXPECT_EQ(counters, (std::vector<u32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}));
    OnCenter([&] {
        ASSERT_EQ(SGetCFirstGiftMgr()->GetList().size(), 2u);
        EXPECT_EQ(SGetCFirstGiftMgr()->GetList()[0].taskId, 0u);
        EXPECT_EQ(SGetCFirstGiftMgr()->GetList()[1].taskId, 2u);
    });
    // Groups 0 and 1 name places 1 and 3 of list 7; the others have no parameters.
    std::vector<std::string> w1, w2;
    ASSERT_NE(g_MailSink, nullptr);
    for (const orvtest::SentSysMail& m : orvtest::SentSysMails(g_MailSink->w1)) w1.push_back(m.receiver);
    for (const orvtest::SentSysMail& m : orvtest::SentSysMails(g_MailSink->w2)) w2.push_back(m.receiver);
    EXPECT_EQ(w1, (std::vector<std::string>{"R1", "R3"}));
    EXPECT_TRUE(w2.empty());
    SChgCenterComShrData(6665, 0);
    SChgCenterComShrData(6663, 0);
    SChgGlobalTaskShrData(3, 0);
}

TEST(QuizQuestions, NinetyFiveRowsGiveSlicesOfThree) {
    std::set<i32> first, last;
    for (int i = 0; i < 300; ++i) {
        first.insert(SCenterAnswerMgr::PickQuestion(95, 1));
        last.insert(SCenterAnswerMgr::PickQuestion(95, 30));
    }
    EXPECT_EQ(first, (std::set<i32>{1, 2, 3}));
    EXPECT_EQ(last, (std::set<i32>{88, 89, 90}));
    EXPECT_EQ(SCenterAnswerMgr::PickQuestion(95, 0), -1);
}

TEST(QuizQuestions, PointsFallWithTheSecondsTaken) {
    const std::pair<u32, i32> cases[] = {{0, 10}, {4, 10}, {5, 9}, {8, 9}, {12, 8}, {16, 7}, {17, 6}, {25, 6}};
    for (const auto& c : cases) EXPECT_EQ(SPlayerAnswer::Points(c.first), c.second) << c.first;
}

}  // namespace
