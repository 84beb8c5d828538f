// The GM question box of a world player: commits paced and cooled down, the question list message, answers
// waiting at login and ratings, against the data database's question table and on results made by hand.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/gm_answer.h"
#include "tests/world/player/world_fixture.h"
#include "world/society/society_modules.h"
#include "world/society/wplayer_gmagent.h"

namespace {
using namespace wptest;

u32 g_ms = 0;
u32 Ms() { return g_ms; }

u32 U32At(const std::string& m, size_t at) {
    u32 v = 0;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// A result of rows of seven cells (texts), with a return code and a context.
class RowsResult : public CtxResult {
public:
    RowsResult(i32 ret, std::string c, std::vector<std::vector<std::string>> r)
        : CtxResult(ret, std::move(c)), rows(std::move(r)) {}
    u32 GetRowCount() override { return static_cast<u32>(rows.size()); }
    u32 GetColCount() override { return 7; }
    const std::string* Cell(u32 r, u32 c) const { return r < rows.size() && c < rows[r].size() ? &rows[r][c] : nullptr; }
    int GetData(u32 r, u32 c, int& v) override { return v = Cell(r, c) ? std::stoi(*Cell(r, c)) : 0; }
    unsigned int GetData(u32 r, u32 c, unsigned int& v) override {
        return v = Cell(r, c) ? static_cast<unsigned>(std::stoul(*Cell(r, c))) : 0;
    }
    u32 GetData(u32 r, u32 c, char* b, u32 size) override {
        const std::string* s = Cell(r, c);
        if (!s || !b || !size || s->empty()) return 0;
        const u32 n = static_cast<u32>(std::min<size_t>(s->size(), size - 1));
        std::memcpy(b, s->data(), n);
        b[n] = 0;
        return n;
    }
    std::vector<std::vector<std::string>> rows;
};

std::string Ctx(u8 op, u32 player, const std::string& tail = "") {
    std::string c(6, '\0');
    c[0] = static_cast<char>(SWPlayerGMAgent::kDbId);
    c[1] = static_cast<char>(op);
    std::memcpy(&c[2], &player, 4);
    return c + tail;
}

class GmQuestionDb : public WorldPlayers {
protected:
    void SetUp() override {
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_GAMEMASTER ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
        g_ms = 100000;
        SWPlayerGMAgent::SetMsClock(Ms);
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        SWPlayerGMAgent::SetMsClock(nullptr);
        g_ExtraWorldModule = nullptr;
    }
    void BeforeCfgLoad() override {
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_common_gm_cdtime=300\r\n"));
    }
    // The question lists (0x85 0) a client got since the last look.
    std::vector<std::string> Lists(u32 slot) {
        FlushClients();
        std::vector<std::string> out;
        std::lock_guard<std::mutex> g(conns[slot].mu);
        for (size_t k = seen; k < conns[slot].msgs.size(); ++k) {
            const std::string& m = conns[slot].msgs[k];
            if (m.size() >= 7 && static_cast<u8>(m[0]) == 133 && m[1] == 0) out.push_back(m);
        }
        seen = conns[slot].msgs.size();
        return out;
    }
    bool Called(u32 slot, const std::string& call) {
        FlushClients();
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c == call) return true;
        return false;
    }
    int LastMsg(SPlayer* p) {
        int m = -1;
        OnWorld([&] { m = LastSocietyMsg(p); });
        return m;
    }
    u32 MsgCount(SPlayer* p) {
        u32 n = 0;
        OnWorld([&] { n = SocietyMsgCount(p); });
        return n;
    }
    void Ask(SPlayer* p, u32 type, const std::string& text) {
        OnWorld([&] { p->GetGMAgent().ReqCmtQue(type, text.c_str()); });
    }
    size_t seen = 0;
};

TEST_F(GmQuestionDb, CommitsArePacedCooledAndStoredCut) {
    const char* name = "GmAsker";
    ASSERT_TRUE(Sql(std::string("DELETE FROM gm_question WHERE role_name = '") + name + "'"));
    SPlayer* p = Enter(91, name, 0);
    ASSERT_NE(p, nullptr);
    Lists(0);
    // The clock started when the player was made: 2000 ms later is still too soon, 2001 ms passes.
    g_ms += 2000;
    Ask(p, 1, "help");
    EXPECT_EQ(LastMsg(p), 2);
    g_ms += 1;
    Ask(p, 1, "help");
    ASSERT_TRUE(PassUntil([&] { return Called(0, "CmtQueSuc()"); }));
    EXPECT_EQ(LastMsg(p), 112);
    u32 cd = 0;
    OnWorld([&] { cd = p->GetGMAgent().GetCmtQueCDTime(); });
    EXPECT_GE(cd, 299u);
    EXPECT_LE(cd, 300u);
    // The list that follows holds the question.
    std::vector<std::string> lists;
    ASSERT_TRUE(PassUntil([&] {
        for (const std::string& m : Lists(0)) lists.push_back(m);
        return !lists.empty();
    }));
    ASSERT_EQ(lists[0].size(), 7u + 529u);
    EXPECT_EQ(static_cast<u8>(lists[0][6]), 1u);
    EXPECT_EQ(U32At(lists[0], 7 + 4), 1u);  // the type
    EXPECT_STREQ(lists[0].c_str() + 7 + 8, "help");
    // Within the cool-down: 114; type 4 is dropped without a word, even then.
    g_ms += 2001;
    Ask(p, 3, "again");
    EXPECT_EQ(LastMsg(p), 114);
    const u32 before = MsgCount(p);
    g_ms += 2001;
    Ask(p, 4, "odd");
    g_ms += 2001;
    Ask(p, 0, "");
    EXPECT_EQ(MsgCount(p), before);
    // Once the cool-down is over, type 3 is taken, and a 5000-byte text is kept as 1023 bytes.
    OnWorld([&] { p->GetTask().ChgTaskVal(SWPlayerGMAgent::kCooldownTaskVal, 0); });
    g_ms += 2001;
    Ask(p, 3, std::string(5000, 'q'));
    ASSERT_TRUE(PassUntil([&] {
        return DbValue(db.dataDb, std::string("SELECT COUNT(*) FROM gm_question WHERE role_name = '") + name + "'") ==
               "2";
    }));
    EXPECT_EQ(DbValue(db.dataDb, std::string("SELECT CONCAT(kind, ':', LENGTH(question)) FROM gm_question WHERE "
                                             "role_name = '") + name + "' ORDER BY id DESC LIMIT 1"),
              "3:1023");
}

TEST_F(GmQuestionDb, AnAnsweredQuestionIsAnnouncedListedAndRated) {
    const char* name = "GmAnswered";
    ASSERT_TRUE(Sql(std::string("DELETE FROM gm_question WHERE role_name = '") + name + "'"));
    SPlayer* p = Enter(92, name, 1);
    ASSERT_NE(p, nullptr);
    // No question yet: state 0, nothing new.
    OnWorld([&] { p->GetGMAgent().HaveNewReply(); });
    ASSERT_TRUE(PassUntil([&] { return Called(1, "NewReply(0,0)"); }));
    g_ms += 2001;
    Lists(1);
    Ask(p, 2, "where is the cave?");
    ASSERT_TRUE(PassUntil([&] { return Called(1, "CmtQueSuc()"); }));
    // The list the commit asks for is read before the answer is written, or it would see the answer.
    ASSERT_TRUE(PassUntil([&] { return !Lists(1).empty(); }));
    std::string why;
    ASSERT_TRUE(orvtest::GmAnswer(db, name, "north of the wood", &why)) << why;
    const std::string id =
        DbValue(db.dataDb, std::string("SELECT id FROM gm_question WHERE role_name = '") + name + "'");
    ASSERT_FALSE(id.empty());
    // A new answer waits (state 2) and nothing is left unanswered, so the cool-down ends.
    OnWorld([&] { p->GetGMAgent().HaveNewReply(); });
    ASSERT_TRUE(PassUntil([&] { return Called(1, "NewReply(2,1)"); }));
    u32 cd = 1;
    OnWorld([&] { cd = p->GetGMAgent().GetCmtQueCDTime(); });
    EXPECT_EQ(cd, 0u);
    OnWorld([&] { p->GetGMAgent().ReqGetQue(0); });
    std::vector<std::string> lists;
    ASSERT_TRUE(PassUntil([&] {
        for (const std::string& m : Lists(1)) lists.push_back(m);
        return !lists.empty();
    }));
    EXPECT_EQ(std::to_string(U32At(lists[0], 7)), id);
    EXPECT_STREQ(lists[0].c_str() + 7 + 268, "north of the wood");
    EXPECT_NE(U32At(lists[0], 7 + 524), 0u);  // answered at
    // Listed, it is no longer new (state 1); the rating is stored and echoed.
    OnWorld([&] { p->GetGMAgent().HaveNewReply(); });
    ASSERT_TRUE(PassUntil([&] { return Called(1, "NewReply(1,0)"); }));
    OnWorld([&] { p->GetGMAgent().ReqAssess(static_cast<u32>(std::stoul(id)), 4); });
    ASSERT_TRUE(PassUntil([&] { return Called(1, "AssessSuc(" + id + ",4,4)"); }));
    EXPECT_EQ(DbValue(db.dataDb, "SELECT rating FROM gm_question WHERE id = " + id), "4");
}

TEST_F(GmQuestionDb, ResultsMadeByHandBuildTheListAndTheCallsAsTheyMust) {
    SPlayer* p = Enter(93, "GmResults", 2);
    ASSERT_NE(p, nullptr);
    const u32 pid = 93;
    std::string start(4, '\0');
    Lists(2);
    // Twelve rows send ten records (5297 bytes); none sends the 7-byte header; a context not of 10 bytes is
    // ignored.
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back({std::to_string(100 + i), "1", "5", "q" + std::to_string(i), "6", "a", "-1"});
    OnWorld([&] {
        RowsResult twelve(12, Ctx(SWPlayerGMAgent::kOpFetch, pid, start), rows);
        p->GetGMAgent().ProcessDBRet(&twelve);
        RowsResult none(0, Ctx(SWPlayerGMAgent::kOpFetch, pid, start), {});
        p->GetGMAgent().ProcessDBRet(&none);
        RowsResult shortCtx(12, Ctx(SWPlayerGMAgent::kOpFetch, pid, start.substr(0, 3)), rows);
        p->GetGMAgent().ProcessDBRet(&shortCtx);
    });
    std::vector<std::string> lists = Lists(2);
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[0].size(), 5297u);
    EXPECT_EQ(static_cast<u8>(lists[0][6]), 10u);
    EXPECT_EQ(U32At(lists[0], 7 + 529 * 9), 109u);
    EXPECT_STREQ(lists[0].c_str() + 7 + 529 * 9 + 8, "q9");
    EXPECT_EQ(U32At(lists[0], 7 + 264), 5u);
    EXPECT_EQ(static_cast<u8>(lists[0][7 + 528]), 0xFFu);
    EXPECT_EQ(lists[1].size(), 7u);
    EXPECT_EQ(static_cast<u8>(lists[1][6]), 0u);
    // Return code 5 is state -1; column 1 of 1 keeps the cool-down.
    OnWorld([&] {
        p->GetTask().ChgTaskVal(SWPlayerGMAgent::kCooldownTaskVal, static_cast<i32>(SUnixTimeStamp() + 100));
        RowsResult odd(5, Ctx(SWPlayerGMAgent::kOpNewReply, pid), {{"7", "1"}});
        p->GetGMAgent().ProcessDBRet(&odd);
        EXPECT_GT(p->GetGMAgent().GetCmtQueCDTime(), 0u);
        // A failed check answers message 1; a rating result needs its 11-byte context.
        RowsResult failed(0, Ctx(SWPlayerGMAgent::kOpNewReply, pid), {});
        p->GetGMAgent().ProcessDBRet(&failed);
        EXPECT_EQ(LastSocietyMsg(p), 1);
        std::string tail(5, '\0');
        const u32 q = 77;
        std::memcpy(&tail[0], &q, 4);
        tail[4] = static_cast<char>(-2);
        RowsResult rated(1, Ctx(SWPlayerGMAgent::kOpAssess, pid, tail), {{"3"}});
        p->GetGMAgent().ProcessDBRet(&rated);
        RowsResult cut(1, Ctx(SWPlayerGMAgent::kOpAssess, pid, tail.substr(0, 4)), {{"9"}});
        p->GetGMAgent().ProcessDBRet(&cut);
    });
    EXPECT_TRUE(Called(2, "NewReply(-1,7)"));
    EXPECT_TRUE(Called(2, "AssessSuc(77,-2,3)"));
    EXPECT_FALSE(Called(2, "AssessSuc(77,-2,9)"));
}

}  // namespace
