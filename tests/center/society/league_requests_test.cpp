// A member's league requests on the center: founding through the billing answer, responding, leaving,
// positions, texts, gold and land, with the procedures they queue and the results that come back.
#include <string>
#include <vector>

#include "center/society/cplayer_league.h"
#include "core/server_interface_imp.h"
#include "tests/center/society/league_registry_fixture.h"

namespace {

using namespace lgtest;

// Fixture for tests that drive a member's requests end to end. A request enters through mgr or
// directly through Part(p). The procedure it queues is recorded by core.proc together with its
// context bytes, and Answer feeds a result back under the same context. Most of the state change
// belongs to that second half, so the tests check both sides of the answer. Effects are read from
// the league's attributes, from the calls recorded on the fake players and from what port
// collected. Since those records pile up, a test clears them before the step it wants to measure.
class LeagueRequests : public LeagueRegistry {
protected:
    // Builds on the base fixture's text. The new keys go straight behind the section header so
    // that they land inside that section. The header has to be present: find would otherwise
    // return npos and replace would throw. Tests rely on these numbers, for example 1000 as the
    // gold of a new league, 10 as the price of a declaration and 40 as the fee for renaming
    // positions.
    std::string LeagueIni() const override {
        std::string ini = LeagueFixture::LeagueIni();
        const std::string head = "[LeagueCommonVar]\r\n";
        ini.replace(ini.find(head), head.size(),
                    head + "league_init_gold=1000\r\nleague_create_respond_num=1\r\nleague_chg_decla_gold=10\r\n"
                           "league_gold_convert_num=5\r\nleague_apply_destory_time=3600\r\n"
                           "league_init_prosperity=10\r\nleague_init_popularity=20\r\n"
                           "league_ib_convert_num=3\r\nleague_chg_posname_gold=40\r\nleague_scale_cfg0=1\r\n"
                           "league_scale_cfg1=0\r\nleague_build_cfg0=0\r\nleague_build_cfg1=0\r\n");
        // ChiefOfAll has ten characters on purpose: the founding record keeps eight per position
        // name, so the first test expects ChiefOfA there. Positions 2 and 3 get no name here, and
        // their slots in that record are expected to be empty.
        const std::string pos = "league_posname0=Chief\r\n";
        ini.replace(ini.find(pos), pos.size(), "league_posname0=ChiefOfAll\r\nleague_posname1=Vice\r\n");
        return ini;
    }
    // Level 1 upgrades: the hall costs 50 gold, 5 prosperity, 6 popularity; the others 30, 4 and 3.
    std::string LeagueBuildUpgrade() const override {
        // Column names and row values are matched by their place, so a column added here needs a
        // value at the same index in both rows below. There are 17 columns and 17 values per row.
        std::vector<std::string> cols = {"leaguebuildupgrade_level", "leaguebuildupgrade_scale_canupgrade",
                                         "leaguebuildupgrade_scale_needbuildcnt", "leaguebuildupgrade_scale_needbuildlv",
                                         "leaguebuildupgrade_scale_costgold", "leaguebuildupgrade_scale_costprosperity",
                                         "leaguebuildupgrade_scale_costpopularity", "leaguebuildupgrade_scale_needprogress",
                                         "leaguebuildupgrade_build_canupgrade", "leaguebuildupgrade_coffers_costgold",
                                         "leaguebuildupgrade_shop_costgold", "leaguebuildupgrade_house_costgold",
                                         "leaguebuildupgrade_store_costgold", "leaguebuildupgrade_college_costgold",
                                         "leaguebuildupgrade_build_costprosperity", "leaguebuildupgrade_build_costpopularity",
                                         "leaguebuildupgrade_build_needprogress"};
        // The building test spends the level 1 figures: with 78 gold, 10 prosperity and 200
        // popularity, one building leaves 48, 6 and 197. Level 2 has 0 in both canupgrade columns.
        return TabRows(cols, {{"1", "1", "0", "0", "50", "5", "6", "100", "1", "30", "30", "30", "30", "30", "4", "3", "50"},
                              {"2", "0", "0", "0", "0", "0", "0", "200", "0", "0", "0", "0", "0", "0", "0", "0", "80"}});
    }
    // Dereferences what Of returns, so the player must already have his society part; the tests
    // pass players made by Fake.
    SCPlayerLeague& Part(orvtest::FakePlayer* p) { return SCPlayerSociety::Of(p)->GetLeague(); }
    // A registered league of that state with gold; its members join through Member.
    SCLeagueObj* League(const char* id, const char* name, i32 state, i32 gold = 100) {
        // State 0 stands for a league still being founded and 1 for a formal one, as the tests use
        // them. The member count is not touched here, so a test that needs a certain starting
        // count sets league_unary_memcnt itself.
        SCLeagueObj* l = Take(id, name);
        l->SetUnaryAttr(league_unary_house, 1);
        l->SetUnaryAttr(league_unary_coffers, 1);
        l->SetUnaryAttr(league_unary_state, state);
        l->SetUnaryAttr(league_unary_gold, gold);
        return l;
    }
    // His membership row of that league at position arrives.
    void Member(orvtest::FakePlayer* p, const char* id, i32 position) {
        // Column 3 carries the position and column 26 the league id. The context is two bytes with
        // a zero in it, hence the explicit length: built from the literal alone, the string would
        // end after the first byte. The tests register the league before they call this.
        SLoadRow row;
        row.Set(3, position).Set(26, id);
        Part(p).OnLoad(row.Result(std::string("\x02\x00", 2)));
    }
    // A result of code ret for the context, with the row given.
    void Answer(const std::string& ctx, i32 ret, SLoadRow row = SLoadRow()) {
        // The row is copied into a member, so it outlives the processing of the result and stays
        // until the next Answer replaces it. No request has to be pending: several tests build a
        // context by hand and answer it, because the handler takes what it needs from the context
        // and the row.
        m_answer = row;
        mgr.ProcessDbRet(m_answer.Result(ctx, ret));
    }
    // Builds the common context head: byte 0 is 10, byte 1 the sub id, bytes 2 to 5 the player id
    // with its low byte first, and the request's own data starts at index 6. Ctx(14, 1) gives 0A
    // 0E 01 00 00 00. The offsets of 6 and more used on contexts in the tests count from this
    // layout.
    static std::string Ctx(u8 sub, u32 playerId, const std::string& rest = "") {
        std::string c = {10, static_cast<char>(sub)};
        for (int i = 0; i < 4; ++i) c += static_cast<char>(playerId >> (8 * i));
        return c + rest;
    }
    std::vector<std::string> Events(orvtest::FakePlayer* p) const { return p->Calls("LeagueMgr:NtyBaseEvent"); }
    // Expected bytes of one event: the player, the event number and its value. For event 2 the
    // value is the new position, so Event(1, 2, 3) tells player 1 that he now stands at position
    // 3.
    static std::string Event(u32 pid, i32 e, i32 v) { return orvtest::CallBytes("LeagueMgr:NtyBaseEvent", pid, e, v); }
    // Expected bytes of a refund: the player, the gold and a reason. The tests see reason 0 for a
    // founding fee, 1 for renamed positions and 2 for a gold deposit.
    static std::string Revert(u32 pid, i32 g, i32 r) { return orvtest::CallBytes("LeagueMgr:RevertPlyGold", pid, g, r); }
    // Cuts a recorded procedure call into its arguments, dropping the name before the first space.
    // Quotes are not looked at, so a text argument holding a comma would be cut in two; the calls
    // split here carry none. Empty arguments are kept: n commas give n + 1 entries.
    static std::vector<std::string> Split(const std::string& call) {
        std::vector<std::string> out;
        std::string cur;
        for (char c : call.substr(call.find(' ') + 1)) {
            if (c == ',') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        out.push_back(cur);
        return out;
    }
    SLoadRow m_answer;
};

// The billing stub answers at once with success, so RspCrt has already passed through billing and
// queued CreateSociety when it returns; that is why IsCreating is 0 before the database has
// answered. The player becomes leader later, when the result with code 1 comes in.
TEST_F(LeagueRequests, AFoundingReachesCreateSocietyWithItsRecordsAndContextAndItsResultMakesHimLeader) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    a->SetUUID("role-a");
    mgr.RspCrt(1, "Lg", "we rule");
    EXPECT_EQ(billing.creates, std::vector<std::string>{"Lg"});
    EXPECT_EQ(Part(a).IsCreating(), 0u);
    const auto calls = Calls("CreateSociety");
    ASSERT_EQ(calls.size(), 1u);
    const std::string ctx = core.proc.contexts.back();
    // 56 bytes are the head of 6 and an id field of 50. The id fills at most 49 of them, and the
    // last byte, index 55, must stay zero.
    ASSERT_EQ(ctx.size(), 56u);
    EXPECT_EQ(ctx.substr(0, 6), Ctx(14, 1));
    // The id is made during the request and cannot be known beforehand, so it is taken from the
    // context. c_str() cuts the padding off at the first zero. The first argument of the procedure
    // is then compared with it, which ties the stored record to the context that finds it again.
    const std::string id = ctx.substr(6, 49).c_str();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(ctx[55], 0);

    const auto args = Split(calls[0]);
    ASSERT_EQ(args.size(), 29u);
    const SLeagueBuildSet* build = SGetLeagueBuildSet();
    // The first 18 arguments in their order. An entry such as bin8 stands for a binary argument of
    // that many bytes, whose content is checked further down through core.proc.blobs. The fourth
    // entry is 0 for a player's founding and 1 in the GM form.
    const std::vector<std::string> fixed = {"'" + id + "'", "'Lg'", "1", "0", "'role-a'", "'Ann'",
                                            std::to_string(build->GetMemCntLmt(1)), "NULL", "bin8", "bin56", "bin26",
                                            "1000", "1", "1", "1", "1", "1", "bin14"};
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 18), fixed);
    // The time stamp is read back from the call and may differ from the clock by up to five
    // seconds. The deadline is compared with this same value instead of a second clock reading, so
    // it can be checked exactly: now + 3600, from league_apply_destory_time.
    const i64 now = std::stoll(args[27]);
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(SUnixTimeStamp()), 5.0);
    EXPECT_EQ(std::stoll(args[18]), now + 3600);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 19, args.begin() + 23), (std::vector<std::string>{"10", "20", "0", "-1"}));
    EXPECT_EQ(args[28], "77");

    ASSERT_EQ(core.proc.blobs.size(), 4u);
    // Seven letters and the closing zero make the 8 bytes announced as bin8. The length is passed
    // explicitly so that the zero belongs to the expected string.
    EXPECT_EQ(core.proc.blobs[0], std::string("we rule\0", 8));
    // The name record: two leading bytes, then slots of 9 bytes, eight for the text and one for
    // its zero. Position p starts at 2 + 9 * p, so position 1 is at 11 and position 4 at 38. The
    // longest name is cut to eight characters, and the slots at 20 and 29 stay empty.
    std::string names(56, '\0');
    names[0] = 1;
    names.replace(2, 8, "ChiefOfA");
    names.replace(11, 4, "Vice");
    names.replace(38, 6, "Member");
    EXPECT_EQ(core.proc.blobs[1], names);
    // Two leading bytes and six 32-bit values, low byte first: 0xFFE, 0x2FE, 0x0E and three zeros,
    // 2 + 6 * 4 = 26 bytes in all. A changed default power shows up here as a different byte.
    const std::string powers = std::string("\x01\x00\xFE\x0F\x00\x00\xFE\x02\x00\x00\x0E\x00\x00\x00", 14) + std::string(12, '\0');
    EXPECT_EQ(core.proc.blobs[2], powers);
    EXPECT_EQ(core.proc.blobs[3], std::string("\x02\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 14));

    // The recorder is a local object, so the log procedure must be set back to nullptr before the
    // test ends; otherwise core would keep a pointer to a destroyed object. It is swapped in just
    // around the answer, so the one row seen belongs to the result and not to the request.
    orvtest::RecordingProc logs;
    core.SwapLogProcedure(&logs);
    Answer(ctx, 1);
    core.SwapLogProcedure(nullptr);
    EXPECT_EQ(logs.Named("WriteLog"), std::vector<std::string>{"WriteLog 204,'role-a','" + id + "',NULL,NULL,0,0,0"});
    ASSERT_NE(Part(a).GetLeague(), nullptr);
    EXPECT_EQ(Part(a).GetLeague()->GetLeagueUUID(), SLUUID(id.c_str()));
    EXPECT_EQ(Part(a).GetPosition(), 0);
    const auto joins = port.OfSub(22);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].world, SWORLD_ID_ALL);
    EXPECT_EQ(joins[0].bytes[56], 0);
    EXPECT_EQ(Events(a), std::vector<std::string>{Event(1, 5, 0)});
    // The fee goes back only when a founding fails. A refund here would mean that the player got
    // the league and his money.
    EXPECT_TRUE(a->Calls("LeagueMgr:RevertPlyGold").empty());

    // The GM form costs nothing and carries the system's declaration.
    orvtest::FakePlayer* g = Fake(2, "Gm");
    // Clearing the recorder first lets the count of one CreateSociety below stand for the GM
    // request alone.
    core.proc.Clear();
    mgr.GMRspCrt(2, "Sys");
    ASSERT_EQ(Calls("CreateSociety").size(), 1u);
    EXPECT_EQ(Split(Calls("CreateSociety")[0])[3], "1");
    EXPECT_EQ(core.proc.blobs[0], std::string("System Create\0", 14));
    // Code 2 is a failure with text 7. The same code gives an ordinary founder his 500 back in the
    // next test, but nothing was paid here, so no refund may appear.
    Answer(core.proc.contexts.back(), 2);
    EXPECT_TRUE(g->Calls("LeagueMgr:RevertPlyGold").empty());
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{7});
}

TEST_F(LeagueRequests, AFailedFoundingGivesTheFeeBackOnceAndAPendingOneRefusesTheSecond) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    struct SCase {
        i32 accept, answer;
    };
    // The billing request refused, and its answer a failure.
    for (SCase c : {SCase{0, 1}, SCase{1, 0}}) {
        // accept 0 makes the request to billing fail at once; accept 1 with answer 0 lets it
        // through and answers with a failure. Both must end alike: 500 back, text 7 and no
        // founding left pending. The second round depends on that last point, since a pending
        // founding would refuse it with text 2.
        billing.accept = c.accept;
        billing.answer = c.answer;
        a->Clear();
        port.societyMsgs.clear();
        mgr.RspCrt(1, "Lg", "we");
        EXPECT_EQ(a->Calls("LeagueMgr:RevertPlyGold"), std::vector<std::string>{Revert(1, 500, 0)}) << c.accept;
        EXPECT_EQ(port.societyMsgs, std::vector<i32>{7});
        EXPECT_EQ(Part(a).IsCreating(), 0u);
    }
    EXPECT_TRUE(Calls("CreateSociety").empty());

    // An answer still to come: a second founding is refused with its own fee back.
    billing.accept = 1;
    // With -1 the stub gives no answer, so the first founding stays pending. The second is refused
    // with text 2 and its own 500 go back, while the first fee stays with the pending request.
    billing.answer = -1;
    a->Clear();
    port.societyMsgs.clear();
    mgr.RspCrt(1, "Lg", "we");
    mgr.RspCrt(1, "Lg2", "we");
    EXPECT_EQ(a->Calls("LeagueMgr:RevertPlyGold"), std::vector<std::string>{Revert(1, 500, 0)});
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{2});
    // The outstanding answer arrives as a failure and returns the first fee, which brings the
    // refunds to two and adds text 7. The repeated answer finds no founding pending and must not
    // pay again.
    Part(a).CreateLeague(77, 0);
    Part(a).CreateLeague(77, 0);
    EXPECT_EQ(a->Calls("LeagueMgr:RevertPlyGold").size(), 2u);
    EXPECT_EQ(port.societyMsgs, (std::vector<i32>{2, 7}));

    // The founder leaves before the billing answer: the fee is owed to him, once; the answer finds no one.
    orvtest::FakePlayer* gone = Fake(5, "Gus");
    gone->account.roleId = 9005;  // the owed row goes by role id, not by the session's player id
    core.proc.Clear();
    mgr.RspCrt(5, "LgGone", "we");
    ASSERT_EQ(Part(gone).IsCreating(), 1u);
    // Unit runs twice to show that the debt is stored once: the first call has to clear the
    // pending founding, or the second would store another 500.
    Part(gone).Unit();
    Part(gone).Unit();
    const auto owed = Calls("AddOwed");
    ASSERT_EQ(owed.size(), 1u);
    // rfind with start position 0 can match at index 0 alone, so a result of 0 means that the text
    // starts with the given prefix. The other prefix checks in these tests work the same way.
    EXPECT_EQ(owed[0].rfind("AddOwed 9005,", 0), 0u) << owed[0];
    EXPECT_NE(owed[0].find(",1,500,145,"), std::string::npos) << owed[0];
    // A success answer that comes after the player has left. His fee is already owed to him, so
    // going on to CreateSociety would give him both the league and the money.
    Part(gone).CreateLeague(78, 1);
    EXPECT_TRUE(Calls("CreateSociety").empty());
    EXPECT_TRUE(gone->Calls("LeagueMgr:RevertPlyGold").empty());
    // Unit was called by hand above, so the part is initialised again before the fixture goes on
    // using this player.
    Part(gone).Init(gone);

    // The stored founding's codes: each gives the fee back, with its text.
    billing.answer = 1;
    struct SCode {
        i32 code;
        std::vector<i32> texts;
    };
    // Code 0 brings text 1, code 2 text 7, code 3 text 8 and code 5 no text, yet the fee goes back
    // in each case. The rounds share one player, so a failure must also leave him free to found
    // again: otherwise the next RspCrt would queue nothing and the check for one context would
    // fail.
    for (const SCode& c : {SCode{0, {1}}, SCode{2, {7}}, SCode{3, {8}}, SCode{5, {}}}) {
        core.proc.Clear();
        a->Clear();
        port.societyMsgs.clear();
        mgr.RspCrt(1, "Lg", "we");
        ASSERT_EQ(core.proc.contexts.size(), 1u);
        Answer(core.proc.contexts.back(), c.code);
        EXPECT_EQ(a->Calls("LeagueMgr:RevertPlyGold"), std::vector<std::string>{Revert(1, 500, 0)}) << c.code;
        EXPECT_EQ(port.societyMsgs, c.texts) << c.code;
        EXPECT_EQ(Part(a).GetLeague(), nullptr);
    }
}

// The count decides when the league turns formal. With league_create_respond_num=1 the first
// responder brings it to 1 and nothing happens; the second brings it to 2, more than asked for,
// and SetSocietyState is queued.
TEST_F(LeagueRequests, RespondersAttachUntilEnoughTurnTheLeagueFormalAndAResponderWithdraws) {
    SCLeagueObj* l = League("lg-1", "Lg", 0);
    orvtest::FakePlayer* b = Fake(2, "Bob");
    orvtest::FakePlayer* c = Fake(3, "Cid");
    // The league id as the context carries it: 4 characters and 46 zeros fill its field of 50
    // bytes.
    const std::string tail = std::string("lg-1") + std::string(46, '\0');
    Answer(Ctx(19, 2, tail), 0);
    EXPECT_EQ(Part(b).GetLeague(), nullptr);
    Answer(Ctx(19, 2, tail), 1);
    EXPECT_EQ(Part(b).GetLeague(), l);
    EXPECT_EQ(Part(b).GetPosition(), 4);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 1);
    EXPECT_EQ(Events(b), std::vector<std::string>{Event(2, 3, 0)});
    EXPECT_TRUE(Calls("SetSocietyState").empty());
    // A league still being founded announces no new member.
    EXPECT_TRUE(port.leagueMsgs.empty());

    // One responder more than league_create_respond_num: the state is stored with the founding context.
    Answer(Ctx(19, 3, tail), 1);
    // The responder who completes the number gets no event 3 of his own, unlike Bob before him;
    // his answer queues the change of state instead.
    EXPECT_TRUE(Events(c).empty());
    ASSERT_EQ(Calls("SetSocietyState"), std::vector<std::string>{"SetSocietyState 'lg-1',1"});
    const std::string ctx = core.proc.contexts.back();
    // The context holds two leading bytes and the 50 byte id field, followed by further founding
    // data. It has no player id at index 2, so it does not follow the layout of Ctx. The size is
    // pinned because the answer is read back from these bytes.
    ASSERT_EQ(ctx.size(), 123u);
    EXPECT_EQ(ctx.substr(0, 2), std::string("\x0A\x07", 2));
    EXPECT_EQ(ctx.substr(2, 50), tail);

    // Withdrawing: only a responder of a founding league asks, and its result lets him go.
    core.proc.Clear();
    Part(c).RspCancelResp();
    ASSERT_EQ(Calls("RmvSocietyMem"), std::vector<std::string>{"RmvSocietyMem '',NULL,'lg-1',NULL,0"});
    EXPECT_EQ(core.proc.contexts.back(), Ctx(20, 3));
    // The stored change of state was not answered in this test, so the league is still being
    // founded and Cid may withdraw. The result takes him out and brings the count from 2 back to
    // 1.
    Answer(Ctx(20, 3), 1);
    EXPECT_EQ(Part(c).GetLeague(), nullptr);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 1);
    EXPECT_EQ(Events(c), std::vector<std::string>{Event(3, 4, 0)});
}

TEST_F(LeagueRequests, AMemberQuitsThroughTheDatabaseAndTheLeaderCannot) {
    SCLeagueObj* l = League("lg-1", "Lg", 1);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    orvtest::FakePlayer* b = Fake(2, "Bob");
    Member(a, "lg-1", 0);
    Member(b, "lg-1", 4);
    l->SetUnaryAttr(league_unary_memcnt, 2);
    // The leader's request ends before any procedure is queued. The member's request a few lines
    // below does queue one, which shows that the position made the difference.
    mgr.RspQuit(1, "bye");
    EXPECT_TRUE(Calls("RmvSocietyMem").empty());
    mgr.RspQuit(2, "bye");
    ASSERT_EQ(Calls("RmvSocietyMem").size(), 1u);
    std::string reason("bye");
    // The reason travels in a field of 25 bytes filled up with zeros. Comparing the whole context
    // therefore checks the padding as well as the text.
    reason.resize(25, '\0');
    EXPECT_EQ(core.proc.contexts.back(), Ctx(17, 2, reason));
    // Code 0 is a failure: he hears text 1 and stays a member. The same context is then answered
    // with 1, and that is when he leaves and the count falls from 2 to 1. Queuing the request
    // alone changes nothing in memory.
    Answer(Ctx(17, 2, reason), 0);
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{1});
    EXPECT_EQ(Part(b).GetLeague(), l);
    Answer(Ctx(17, 2, reason), 1);
    EXPECT_EQ(Part(b).GetLeague(), nullptr);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 1);
    EXPECT_EQ(Events(b), std::vector<std::string>{Event(2, 7, 0)});
}

// The world took the whole deposit: the league keeps whole thousands while they fit, and every coin it does
// not keep, the rest below a thousand too, goes back to the player.
TEST_F(LeagueRequests, StoringGoldKeepsWholeThousandsAndGivesEveryOtherCoinBack) {
    // Each stored thousand is worth 5 league gold (league_gold_convert_num). Of 2500, two
    // thousands are kept: 2 * 5 raises the league from 100 to 110 and 500 go back. Of 999, no
    // thousand is kept and the whole sum returns.
    SCLeagueObj* l = League("lg-1", "Lg", 1, 100);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    Member(a, "lg-1", 4);
    core.proc.Clear();
    mgr.RspStoreGold(1, 999);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_gold), 100);
    EXPECT_EQ(a->Calls("LeagueMgr:RevertPlyGold"), std::vector<std::string>{Revert(1, 999, 2)});
    EXPECT_EQ(Part(a).GetStatisticVal(2, 2), 0);
    a->Clear();
    mgr.RspStoreGold(1, 2500);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_gold), 110);
    EXPECT_EQ(a->Calls("LeagueMgr:RevertPlyGold"), std::vector<std::string>{Revert(1, 500, 2)});
    // The three counters of this kind rise together, and by the player gold kept, 2000, not by the
    // 2500 offered or the 10 credited. Save then writes the same three values to the database.
    for (u32 tt = 0; tt < 3; ++tt) EXPECT_EQ(Part(a).GetStatisticVal(2, tt), 2000) << tt;
    Part(a).Save(nullptr, 0);
    const auto saved = Calls("SetSocietyMemStoreGold");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NE(saved[0].find(",2000,2000,2000"), std::string::npos) << saved[0];
    a->Clear();

    // The coffers hold 1000: of 200 thousands and 300 178 thousands fit, 22300 go back.
    mgr.RspStoreGold(1, 200300);
    // (1000 - 110) / 5 = 178 thousands fit, so 200300 - 178000 = 22300 go back. That one refund
    // covers both the 22 thousands without room and the 300 below a thousand.
    EXPECT_EQ(l->GetUnaryAttr(league_unary_gold), 1000);
    EXPECT_EQ(a->Calls("LeagueMgr:RevertPlyGold"), std::vector<std::string>{Revert(1, 22300, 2)});
    EXPECT_EQ(Part(a).GetStatisticVal(2, 2), 2000 + 178000);
    a->Clear();

    // Outside a formal league the gold goes back.
    l->SetUnaryAttr(league_unary_state, 0);
    mgr.RspStoreGold(1, 700);
    EXPECT_EQ(a->Calls("LeagueMgr:RevertPlyGold"), std::vector<std::string>{Revert(1, 700, 2)});

    // A depositor (or founder) no longer online: the gold is owed to his role, never to the role whose id
    // happens to be his session number. One logging out still has his record, one removed lately is
    // remembered by the registry, and for one nobody knows nothing is stored.
    orvtest::FakePlayer* out = Fake(77, "Out");
    out->account.roleId = 9077;
    // Marks the player as logging out: his object can still be found and supplies the role id
    // 9077, but the gold is not sent to him as a refund, as the last check of this test shows.
    out->offlineTime = 1;
    // Player 78 has no object here, just this entry of the registry, whose first value 9078 is the
    // role id expected in the owed row. Player 79 has neither, so his 400 leave no row and the
    // count below stays at two.
    dir.left[78] = {9078, -1};
    core.proc.Clear();
    mgr.RspStoreGold(77, 3000);
    mgr.RspCrt(78, "Gone", "we");
    mgr.RspStoreGold(79, 400);
    const auto owed = Calls("AddOwed");
    ASSERT_EQ(owed.size(), 2u);
    EXPECT_EQ(owed[0].rfind("AddOwed 9077,", 0), 0u) << owed[0];
    EXPECT_NE(owed[0].find(",1,3000,147,"), std::string::npos) << owed[0];
    EXPECT_EQ(owed[1].rfind("AddOwed 9078,", 0), 0u) << owed[1];
    EXPECT_NE(owed[1].find(",1,500,145,"), std::string::npos) << owed[1];
    EXPECT_TRUE(out->Calls("LeagueMgr:RevertPlyGold").empty());
}

TEST_F(LeagueRequests, OwnPositionsOnlyGoDownAndTheResultTellsHim) {
    League("lg-1", "Lg", 1);
    orvtest::FakePlayer* v = Fake(1, "Vic");
    orvtest::FakePlayer* m = Fake(2, "Mem");
    Member(v, "lg-1", 1);
    Member(m, "lg-1", 4);
    core.proc.Clear();
    // A lower number is a higher position. From position 1, asking for 0 would be a rise, 1 is no
    // change and 5 lies outside 0 to 4, so none of the three reaches the database.
    for (i32 asked : {0, 1, 5}) Part(v).RspModSelfPos(asked, 0);
    EXPECT_TRUE(Calls("SetSocietyMemPosition").empty());
    EXPECT_EQ(Part(v).GetPosition(), 1);

    Part(v).RspModSelfPos(3, 2);
    ASSERT_EQ(Calls("SetSocietyMemPosition").size(), 1u);
    const std::string ctx = core.proc.contexts.back();
    // The data behind the head is the position asked for in one byte and the view in four, low
    // byte first: 03, then 02 00 00 00. The position itself changes when this context comes back
    // with code 1, not at the request.
    EXPECT_EQ(ctx, Ctx(21, 1, std::string("\x03\x02\x00\x00\x00", 5)));
    Answer(ctx, 1);
    EXPECT_EQ(Part(v).GetPosition(), 3);
    EXPECT_EQ(Events(v), std::vector<std::string>{Event(1, 2, 3)});

    // Resigning: an officer becomes a member, a member is told he is one.
    core.proc.Clear();
    mgr.RspResign(1, 0);
    EXPECT_EQ(Calls("SetSocietyMemPosition").size(), 1u);
    // Index 6 is the first byte behind the context head and holds the position asked for.
    // Resigning thus takes the same road as a change of one's own position, with 4 as the target.
    EXPECT_EQ(core.proc.contexts.back()[6], 4);
    mgr.RspResign(2, 0);
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{37});
}

TEST_F(LeagueRequests, DeclarationsWaitTheirSpacingAndARenameLeavesTheDeclaration) {
    SCLeagueObj* l = League("lg-1", "Lg", 1, 100);
    League("lg-2", "Taken", 1);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    Member(a, "lg-1", 0);
    port.sent.clear();
    // The leader of lg-1 names another league. The id in the request must be that of his own
    // league, so nothing is sent out.
    mgr.RspModDeclaration(1, "lg-2", "ours");
    EXPECT_TRUE(port.OfSub(4).empty());
    mgr.RspModDeclaration(1, "lg-1", "ours");
    EXPECT_EQ(port.OfSub(4).size(), 1u);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_gold), 90);
    a->Clear();
    // Asked again at once, the second declaration is refused with text 62. It costs no gold and is
    // not spread, so the gold stays at 90 and the message count at 1, but event 9 is still sent to
    // him.
    mgr.RspModDeclaration(1, "lg-1", "again");
    EXPECT_EQ(port.OfSub(4).size(), 1u);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_gold), 90);
    EXPECT_EQ(Events(a), std::vector<std::string>{Event(1, 9, 0)});
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{62});

    port.societyMsgs.clear();
    // A name in use is refused with text 7 and the league keeps its old one. The free name below
    // must also reach the search by name, or FindLeagueByName would not return the league under
    // it.
    mgr.RspModLgName(1, "lg-1", "Taken");
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{7});
    EXPECT_STREQ(l->GetLeagueName(), "Lg");
    mgr.RspModLgName(1, "lg-1", "Newer");
    EXPECT_STREQ(l->GetLeagueName(), "Newer");
    EXPECT_EQ(port.OfSub(8).size(), 1u);
    // Sub 4 carries declarations and sub 8 names. The count for sub 4 still stands at the one
    // message from before, so the rename did not send the declaration along.
    EXPECT_EQ(port.OfSub(4).size(), 1u);
    EXPECT_EQ(mgr.FindLeagueByName("Newer"), l);
}

TEST_F(LeagueRequests, ALandGrantRunsItsScriptsOnlyForARoleIdThatIsUUIDText) {
    SCLeagueObj* l = League("lg-1", "Lg", 1);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    Member(a, "lg-1", 0);
    l->SetUnaryAttr(league_unary_freeland, 10);
    // Answers a land application as its handler would see it. The data behind the context head is
    // 118 bytes: the kind at index 50 (3 for land), the applicant's name in 17 bytes from 51 and
    // his role id in 50 bytes from 68. The kinds are the ones used when applications are stored: 2
    // to join, 3 for land.
    auto grant = [&](const std::string& role) {
        std::string rest(118, '\0');
        rest[50] = 3;
        rest.replace(51, 3, "Bob");
        rest.replace(68, role.size(), role);
        SLoadRow row;
        row.Set(0, 0).Set(1, 5);
        Answer(Ctx(15, 1, rest), 1, row);
    };
    // The first role id holds quotes and brackets and leaves the free land at 10. The second, hex
    // digits and a hyphen, takes one piece and leaves 9. The result code and the row are the same
    // both times, so the role id alone decides.
    grant("ab\")Me:Bad(\"");
    EXPECT_EQ(l->GetUnaryAttr(league_unary_freeland), 10);
    grant("0a1b2c3d-0e0f");
    EXPECT_EQ(l->GetUnaryAttr(league_unary_freeland), 9);
    // Bob is offline: each grant leaves his status for his next login, his name quoted.
    ASSERT_EQ(port.gmCmds.size(), 2u);
    EXPECT_EQ(port.gmCmds[0].first, "Bob");
    EXPECT_EQ(port.gmCmds[0].second.rfind("GM:AddStatusToPlayer(\"Bob\", ", 0), 0u) << port.gmCmds[0].second;
}

TEST_F(LeagueRequests, KicksReachTheDatabaseOnlyForOthersAndTheKickedHearOfItNowOrAtTheirNextLogin) {
    SCLeagueObj* l = League("lg-1", "Lg", 1);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    orvtest::FakePlayer* c = Fake(3, "Cid");
    Member(a, "lg-1", 0);
    Member(c, "lg-1", 4);
    l->SetUnaryAttr(league_unary_memcnt, 3);
    core.proc.Clear();
    // Ann may kick but names herself, while Cid has a valid target and no power. Neither request
    // may reach the database.
    mgr.RspKick(1, "Ann", 0);
    mgr.RspKick(3, "Ann", 0);  // no power to kick
    EXPECT_TRUE(Calls("RmvSocietyMem").empty());

    // The quote inside the name tests two treatments of it: the context must carry the name
    // unchanged, whereas the script command must escape the quote, or the string in that command
    // would end in the middle of the name.
    const std::string name = "Bo\"b";
    mgr.RspKick(1, name.c_str(), 2);
    ASSERT_EQ(Calls("RmvSocietyMem").size(), 1u);
    std::string field = name;
    field.resize(17, '\0');
    // The data is the name in 17 bytes and the view in four, so the whole context is 6 + 17 + 4 =
    // 27 bytes long.
    const std::string ctx = Ctx(18, 1, field + std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(core.proc.contexts.back(), ctx);
    // Code 2 gives text 36 and leaves the count at 3. Code 1 then removes the member and brings it
    // to 2. The kicked player is not online, so the news is left as a command under his name.
    Answer(ctx, 2);
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{36});
    Answer(ctx, 1);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 2);
    ASSERT_EQ(port.gmCmds.size(), 1u);
    EXPECT_EQ(port.gmCmds[0].first, name);
    EXPECT_EQ(port.gmCmds[0].second.rfind("GM:AddStatusToPlayer(\"Bo\\\"b\", ", 0), 0u) << port.gmCmds[0].second;

    std::string cid = "Cid";
    cid.resize(17, '\0');
    // Cid is online, so the result takes him out of the league directly and tells him with event
    // 12. The number of commands stays at 1, which shows that the two ways of telling a kicked
    // player exclude each other.
    Answer(Ctx(18, 1, cid + std::string(4, '\0')), 1);
    EXPECT_EQ(Part(c).GetLeague(), nullptr);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 1);
    EXPECT_EQ(Events(c), std::vector<std::string>{Event(3, 12, 0)});
    EXPECT_EQ(port.gmCmds.size(), 1u);
}

TEST_F(LeagueRequests, InvitationsGoOnlyToOnlinePlayersOutsideAFormalLeagueAndAreRecorded) {
    League("lg-1", "Lg", 1);
    League("lg-2", "Other", 1);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    orvtest::FakePlayer* b = Fake(2, "Bob");
    orvtest::FakePlayer* c = Fake(3, "Cid");
    Member(a, "lg-1", 0);
    Member(c, "lg-2", 4);
    // Nobody is not online and gives text 3; Cid already sits in a formal league and gives text
    // 12. Neither is sent an invitation.
    mgr.RspInvite(1, "Nobody", "");
    mgr.RspInvite(1, "Cid", "");
    EXPECT_EQ(port.societyMsgs, (std::vector<i32>{3, 12}));
    EXPECT_TRUE(c->Calls("LeagueMgr:RecvInvite").empty());
    mgr.RspInvite(1, "Bob", "");
    EXPECT_EQ(b->Calls("LeagueMgr:RecvInvite"),
              std::vector<std::string>{orvtest::CallBytes("LeagueMgr:RecvInvite", 2u, "Ann", "Lg")});
    // The invitation has to be remembered under the invited player's name and the inviting league;
    // the 1 shows that the entry for Bob and lg-1 was there.
    EXPECT_EQ(mgr.TakeInvitation("Bob", SLUUID("lg-1")), 1u);
}

TEST_F(LeagueRequests, PromotionsAndDemotionsGoByTheCachedPositionAndTheResultMovesTheTarget) {
    SCLeagueObj* l = League("lg-1", "Lg", 1);
    // Both arrays share an index, and the player id is that index + 1, so by 2 in the cases means
    // Vice and by 1 means Lead.
    const char* names[] = {"Lead", "Vice", "Vice2", "Offi", "Elite", "Mem"};
    const i32 positions[] = {0, 1, 1, 2, 3, 4};
    std::vector<orvtest::FakePlayer*> ps;
    for (u32 i = 0; i < 6; ++i) {
        ps.push_back(Fake(i + 1, names[i]));
        Member(ps.back(), "lg-1", positions[i]);
        // Has to follow Member, because the cache takes its entry from the player, who has no
        // position in the league until then. Requests find their target's rank in this cache.
        l->PushCacheMemData(ps.back());
    }
    struct SCase {
        u32 by;
        const char* target;
        u32 promote;
        i32 queued;  // the position asked for; -1 refused
        std::vector<i32> texts;
    };
    // A promotion must end below the position of the one who grants it: Vice at 1 can lift Elite
    // from 3 to 2, but not Offi from 2 to 1. Lead is already at 0 and cannot rise. A demotion is
    // refused at the bottom (Mem, text 37) and for an equal (Vice2, text 36). An unknown name ends
    // without a text.
    const SCase cases[] = {
        {2, "Elite", 1, 2, {}},  {2, "Offi", 1, -1, {35}}, {1, "Offi", 1, 1, {}},  {1, "Lead", 1, -1, {35}},
        {2, "Mem", 0, -1, {37}}, {2, "Offi", 0, 3, {}},    {2, "Vice2", 0, -1, {36}}, {2, "Nobody", 1, -1, {}},
    };
    // No result is answered inside the loop, so the cached positions stay as they were set up.
    // That is why Offi can be asked up to 1 in one case and down to 3 in a later one, both times
    // from 2.
    for (const SCase& c : cases) {
        core.proc.Clear();
        port.societyMsgs.clear();
        if (c.promote)
            mgr.RspPromotMem(c.by, c.target, 1);
        else
            mgr.RspDemotMem(c.by, c.target, 1);
        const auto calls = Calls("SetSocietyMemPosition");
        EXPECT_EQ(port.societyMsgs, c.texts) << c.by << " " << c.target;
        if (c.queued < 0) {
            EXPECT_TRUE(calls.empty()) << c.by << " " << c.target;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.by << " " << c.target;
        EXPECT_EQ(calls[0].rfind("SetSocietyMemPosition '','" + std::string(c.target) + "','lg-1'," +
                                     std::to_string(c.queued) + ",''," + std::to_string(c.promote ? 2 : 1), 0),
                  0u)
            << calls[0];
        // Index 30 is byte 24 of the data behind the head and tells promotion from demotion. The
        // result handler needs it to choose the text for the league. The cast keeps char and the
        // unsigned flag comparable.
        EXPECT_EQ(static_cast<u8>(core.proc.contexts.back()[30]), c.promote);
    }

    // The stored promotion moves the target, online, and the league's cache.
    core.proc.Clear();
    mgr.RspPromotMem(2, "Elite", 1);
    Answer(core.proc.contexts.back(), 1);
    // The result must move three things together: the player's own position, the entry in the
    // league's cache and, through event 2, what his client shows. A stale cache would let the next
    // promotion start from the old rank.
    EXPECT_EQ(Part(ps[4]).GetPosition(), 2);
    EXPECT_EQ(l->GetCacheMemPosition("Elite"), 2);
    EXPECT_EQ(Events(ps[4]), std::vector<std::string>{Event(5, 2, 2)});
}

TEST_F(LeagueRequests, TheLeadChangesHandsThroughTheDatabaseAndBillingHearsOfTheNewLeader) {
    SCLeagueObj* l = League("lg-1", "Lg", 1);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    orvtest::FakePlayer* b = Fake(2, "Bob");
    Member(a, "lg-1", 0);
    Member(b, "lg-1", 2);
    l->PushCacheMemData(a);
    l->PushCacheMemData(b);
    core.proc.Clear();
    // Bob is an officer and not the leader, so his attempt to hand the lead over queues nothing.
    mgr.RspTrfLeader(2, "Ann", 0);
    EXPECT_TRUE(Calls("TransferSocietyLeader").empty());
    mgr.RspTrfLeader(1, "Bob", 1);
    ASSERT_EQ(Calls("TransferSocietyLeader"), std::vector<std::string>{"TransferSocietyLeader 'lg-1','',4,'Bob'"});
    std::string field = "Bob";
    field.resize(17, '\0');
    const std::string ctx = Ctx(23, 1, field + std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(core.proc.contexts.back(), ctx);
    // None of these five codes may move the lead. They bring four texts between them, so one of
    // the codes ends without any.
    for (i32 code : {0, 2, 3, 4, 5}) Answer(ctx, code);
    EXPECT_EQ(port.societyMsgs, (std::vector<i32>{1, 1, 1, 1}));
    EXPECT_EQ(Part(a).GetPosition(), 0);

    SLoadRow row;
    // The row names the new leader and brings three numbers along. Billing is expected to receive
    // column 4 first and column 2 second, hence 13,11; distinct values make a swapped column
    // visible.
    row.Set(0, "Bob").Set(1, "role-b").Set(2, 11).Set(3, 12).Set(4, 13);
    Answer(ctx, 1, row);
    // Both ends of the exchange are checked, in the players and in the cache: the old leader drops
    // to 4 while the new one rises to 0. If one side were left out, the league would have two
    // leaders or none.
    EXPECT_EQ(Part(a).GetPosition(), 4);
    EXPECT_EQ(Part(b).GetPosition(), 0);
    EXPECT_EQ(Events(a), std::vector<std::string>{Event(1, 2, 4)});
    EXPECT_EQ(Events(b), std::vector<std::string>{Event(2, 2, 0)});
    EXPECT_EQ(billing.exchanges, std::vector<std::string>{"13,11,Lg"});
    EXPECT_STREQ(l->GetLeaderName(), "Bob");
    EXPECT_EQ(l->GetCacheMemPosition("Bob"), 0);
    EXPECT_EQ(l->GetCacheMemPosition("Ann"), 4);
}

TEST_F(LeagueRequests, ApplicationsKeepTheirRecordAndContextByteForByte) {
    SCLeagueObj* l = League("lg-1", "Lg", 1);
    l->SetUnaryAttr(league_unary_memcnt, 1);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    a->SetUUID("role-a");
    a->GetShrData().ChgWorldShrIData(SPSW_LEVEL, 31);
    a->GetShrData().ChgWorldShrIData(SPSW_PROF, 2);
    // Fixed text field as it stands in the records: the text, filled up with zeros to n bytes. A
    // text longer than n would be cut.
    auto field = [](const std::string& t, size_t n) {
        std::string f = t;
        f.resize(n, '\0');
        return f;
    };
    // The low n bytes of v, lowest first, so the expected records do not depend on the byte order
    // of the machine running the test: le(31, 2) is 1F 00.
    auto le = [](u32 v, int n) {
        std::string b;
        for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i));
        return b;
    };
    core.proc.Clear();
    // An application without a text is dropped before the database. The next one differs in its
    // text alone and is stored.
    mgr.RspApply(1, "Lg", "");
    EXPECT_TRUE(Calls("AddSocietyOfflineOp").empty());
    mgr.RspApply(1, "Lg", "let me in");
    ASSERT_EQ(Calls("AddSocietyOfflineOp"), std::vector<std::string>{"AddSocietyOfflineOp 'role-a','Lg',2,1,bin57,0,0"});
    // 4 + 17 + 2 + 1 + 25 + 4 + 4 = 57 bytes, the bin57 of the call above. Level 31 and profession
    // 2 come from the values set on the player at the start, so the record shows him as he was
    // when he applied.
    const std::string record =
        le(2, 4) + field("Ann", 17) + le(31, 2) + "\x02" + field("let me in", 25) + le(0, 4) + le(0, 4);
    EXPECT_EQ(core.proc.blobs.back(), record);
    // This context has its own layout: two leading bytes, the kind, then the role id in 50 bytes
    // and the application's data. It carries the role id where the contexts made by Ctx have a
    // session player id, so Ctx cannot be used to build it.
    const std::string ctx = std::string("\x0A\x06\x02", 3) + field("role-a", 50) + field("Ann", 17) + le(31, 2) +
                            "\x02" + field("let me in", 25);
    EXPECT_EQ(core.proc.contexts.back(), ctx);

    // A land application of a member of that league.
    Member(a, "lg-1", 4);
    core.proc.Clear();
    Part(a).RspApplyLand(7);
    ASSERT_EQ(Calls("AddSocietyOfflineOp"), std::vector<std::string>{"AddSocietyOfflineOp 'role-a','Lg',3,1,bin25,0,0"});
    // A land application has the same start but carries the number asked for and two zero bytes
    // instead of level, profession and text: 4 + 17 + 2 + 2 = 25 bytes, matching bin25.
    EXPECT_EQ(core.proc.blobs.back(), le(2, 4) + field("Ann", 17) + le(7, 2) + le(0, 2));
    EXPECT_EQ(core.proc.contexts.back(),
              std::string("\x0A\x06\x03", 3) + field("role-a", 50) + field("Ann", 17) + le(7, 2) + le(0, 2));
}

// ---- the officers' works ----

// A formal league with a leader holding every power, a vice leader holding none, and a founding league's
// founder; the logger's rows are kept.
class LeagueOfficers : public LeagueRequests {
protected:
    void SetUp() override {
        LeagueRequests::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, not from this one.
        // Without the check the lines below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        lg = League("lg-1", "Lg", 1, 100);
        League("lg-0", "Young", 0);
        lead = Fake(1, "Ann");
        vice = Fake(2, "Vic");
        young = Fake(3, "Yan");
        lead->SetUUID("role-a");
        Member(lead, "lg-1", 0);
        Member(vice, "lg-1", 1);
        Member(young, "lg-0", 0);
        // The powers are set outright after the members have joined, so the tests do not depend on
        // the configured defaults: position 0 holds every bit and position 1 none.
        lg->SyncPositionPower(0, 0xFFFFFFFFu, 0);
        lg->SyncPositionPower(1, 0, 0);
        core.SwapLogProcedure(&logs);
        // Registering leagues and loading members may already have sent something. Clearing at the
        // end of the setup lets a test count messages from zero.
        port.sent.clear();
        port.societyMsgs.clear();
    }
    void TearDown() override {
        // logs is a member of this fixture and dies with it, so core must let go of it first. This
        // comes before the base TearDown, so whatever that does no longer reaches the recorder.
        core.SwapLogProcedure(nullptr);
        LeagueRequests::TearDown();
    }
    std::vector<std::string> Logs() const { return logs.Named("WriteLog"); }
    SCLeagueObj* lg = nullptr;
    orvtest::FakePlayer *lead = nullptr, *vice = nullptr, *young = nullptr;
    orvtest::RecordingProc logs;
};

TEST_F(LeagueOfficers, PowersNamesTaxAndWarLimitsChangeOnlyForTheRightOfficerOfAFormalLeague) {
    // Position powers: a position within 0..4, power 2048, a formal league.
    Part(vice).RspModPosPower(2, 0x30);
    Part(young).RspModPosPower(2, 0x30);
    Part(lead).RspModPosPower(5, 0x30);
    EXPECT_TRUE(port.OfSub(10).empty());
    // The leader's earlier attempt failed because position 5 lies outside 0 to 4; the same power
    // for position 2 is taken over and spread once.
    Part(lead).RspModPosPower(2, 0x30);
    EXPECT_EQ(lg->GetPositionPower(2), 0x30u);
    EXPECT_EQ(port.OfSub(10).size(), 1u);

    // Position names: refused, the fee goes back; granted, the names spread and the leader hears event 10.
    const char* names[5] = {"Boss", "Right", "Hand", "Elder", "Folk"};
    // The fee of 40 was paid before the request arrived, so a refusal has to return it. The vice
    // leader lacks the power, and the founder's league is not formal yet; both get their gold back
    // with reason 1 and no names are spread.
    Part(vice).RspModPosName("", names);
    Part(young).RspModPosName("", names);
    EXPECT_EQ(vice->Calls("LeagueMgr:RevertPlyGold"), std::vector<std::string>{Revert(2, 40, 1)});
    EXPECT_EQ(young->Calls("LeagueMgr:RevertPlyGold"), std::vector<std::string>{Revert(3, 40, 1)});
    EXPECT_TRUE(port.OfSub(9).empty());
    Part(lead).RspModPosName("", names);
    EXPECT_EQ(port.OfSub(9).size(), 1u);
    for (i32 p = 0; p < 5; ++p) EXPECT_STREQ(lg->GetPositionName(p), names[p]) << p;
    EXPECT_EQ(Events(lead), std::vector<std::string>{Event(1, 10, 0)});
    EXPECT_TRUE(lead->Calls("LeagueMgr:RevertPlyGold").empty());

    // Tax: the leader only, even over a vice leader with every power; a, b and c land in attributes 0, 3, 2.
    lg->SyncPositionPower(1, 0xFFFFFFFFu, 0);
    Part(vice).RspSetTax(7, 8, 9);
    Part(young).RspSetTax(7, 8, 9);
    for (i32 attr : {0, 2, 3}) EXPECT_EQ(lg->GetCompound(attr, compound_base_idx), 0) << attr;
    Part(lead).RspSetTax(7, 8, 9);
    EXPECT_EQ(lg->GetCompound(0, compound_base_idx), 7);
    EXPECT_EQ(lg->GetCompound(3, compound_base_idx), 8);
    EXPECT_EQ(lg->GetCompound(2, compound_base_idx), 9);

    // War limits: bad values end silently; a founding league hears 45, a vice leader 31.
    struct SCase {
        orvtest::FakePlayer* by;
        i32 kind, a, b;
        std::vector<i32> texts;
    };
    // The leader's three cases each break one value: kind 5, a first value of -1, a second value
    // of 0. The other two requests carry good values, so their texts come from the state of the
    // league and from the missing power.
    for (const SCase& c : {SCase{lead, 5, 0, 1, {}}, SCase{lead, 1, -1, 1, {}}, SCase{lead, 1, 0, 0, {}},
                           SCase{young, 1, 0, 1, {45}}, SCase{vice, 1, 0, 1, {31}}}) {
        port.societyMsgs.clear();
        Part(c.by).RspWarLimit(c.kind, c.a, c.b);
        EXPECT_EQ(port.societyMsgs, c.texts) << c.kind << " " << c.a << " " << c.b;
    }
    EXPECT_TRUE(port.OfSub(21).empty());
    lead->Clear();
    // Accepted values at the edge of what was refused above: kind 4 passes where 5 did not, and 0
    // passes where -1 did not. The three values are stored as limits 0, 1 and 2 in the order they
    // were given.
    Part(lead).RspWarLimit(4, 0, 3);
    EXPECT_EQ(port.OfSub(21).size(), 1u);
    EXPECT_EQ((std::vector<i32>{lg->GetWarLimit(0), lg->GetWarLimit(1), lg->GetWarLimit(2)}),
              (std::vector<i32>{4, 0, 3}));
    EXPECT_EQ(Events(lead), std::vector<std::string>{Event(1, 15, 0)});
}

TEST_F(LeagueOfficers, PremiumCurrencyCountsEveryUnitForTheLeagueAndWhatItCannotTakeGoesBack) {
    // Zero and negative amounts end without effect. A negative one that got through would lower
    // the league's gold.
    Part(vice).RspStoreIB(0);
    Part(vice).RspStoreIB(-4);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 100);
    Part(vice).RspStoreIB(7);
    // One unit is worth 3 league gold (league_ib_convert_num): 7 * 3 raises 100 to 121. There is
    // no rounding to thousands as with gold, so all 7 units count. The statistics record the units
    // given, not the gold they became.
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 121);
    for (u32 tt = 0; tt < 3; ++tt) EXPECT_EQ(Part(vice).GetStatisticVal(3, tt), 7) << tt;
    SCLeagueObj* young_lg = Part(young).GetLeague();
    ASSERT_NE(young_lg, nullptr);
    Part(young).RspStoreIB(7);
    EXPECT_EQ(young_lg->GetUnaryAttr(league_unary_gold), 100);
    EXPECT_EQ(Part(young).GetStatisticVal(3, 2), 0);
    // A league being founded takes none: the whole deposit goes back to the account.
    EXPECT_EQ(young->Calls("LeagueMgr:RevertPlyIB"),
              std::vector<std::string>{orvtest::CallBytes("LeagueMgr:RevertPlyIB", 3u, 7)});
    EXPECT_TRUE(young->Calls("LeagueMgr:RevertPlyGold").empty());
    // The coffers hold 1000: of 400 at 3 each, 293 fit and 107 go back.
    Part(vice).RspStoreIB(400);
    // (1000 - 121) / 3 = 293 units fill the coffers exactly, and 400 - 293 = 107 go back. The
    // statistic grows by the 293 kept, which makes 300 with the 7 from before.
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 1000);
    EXPECT_EQ(Part(vice).GetStatisticVal(3, 2), 7 + 293);
    EXPECT_EQ(vice->Calls("LeagueMgr:RevertPlyIB"),
              std::vector<std::string>{orvtest::CallBytes("LeagueMgr:RevertPlyIB", 2u, 107)});
    // Full coffers: all of it goes back, and nothing is counted.
    Part(vice).RspStoreIB(5);
    EXPECT_EQ(vice->Calls("LeagueMgr:RevertPlyIB").back(), orvtest::CallBytes("LeagueMgr:RevertPlyIB", 2u, 5));
    EXPECT_EQ(Part(vice).GetStatisticVal(3, 2), 300);
    // A depositor the center holds no more: every world hears of it, only the one that kept his order refunds.
    port.sent.clear();
    mgr.RspStoreIB(90, 12);
    // An amount of 0 for the absent player sends nothing, so the single message below belongs to
    // the deposit of 12.
    mgr.RspStoreIB(90, 0);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].world, SWORLD_ID_ALL);
    EXPECT_EQ(port.sent[0].bytes, orvtest::CallBytes("LeagueMgr:RevertPlyIB", 90u, 12));
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 1000);
}

TEST_F(LeagueOfficers, ABuildingUpgradePaysItsCostsOnceAndItsCancellationStopsIt) {
    lg->SetUnaryAttr(league_unary_level, 1);
    // -1 means that nothing is being built. It must be set here, because a league takes one
    // building at a time and another value would block the requests below.
    lg->SetUnaryAttr(league_unary_curbuild, -1);
    lg->SetUnaryAttr(league_unary_prosperity, 10);
    lg->SetUnaryAttr(league_unary_popularity, 200);
    // Refused: no power, no such building, a founding league; none of them costs or logs anything.
    Part(vice).RspBuild(1);
    Part(lead).RspBuild(6);
    Part(lead).RspBuild(-1);
    Part(young).RspBuild(1);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_curbuild), -1);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 100);
    EXPECT_TRUE(Logs().empty());

    // Short of gold (48 hours of upkeep, 1 an hour, + cost), prosperity or popularity (cost + 100): refused.
    struct SShort {
        i32 gold, prosperity, popularity;
    };
    // Each case is short by the smallest step in one value: 77 gold where 48 + 30 = 78 are needed,
    // 3 prosperity against a cost of 4, 102 popularity against 3 + 100. The other two values
    // suffice, so the refusal can be pinned to the one that is short.
    for (SShort c : {SShort{77, 10, 200}, SShort{100, 3, 200}, SShort{100, 10, 102}}) {
        lg->SetUnaryAttr(league_unary_gold, c.gold);
        lg->SetUnaryAttr(league_unary_prosperity, c.prosperity);
        lg->SetUnaryAttr(league_unary_popularity, c.popularity);
        Part(lead).RspBuild(1);
        EXPECT_EQ(lg->GetUnaryAttr(league_unary_curbuild), -1) << c.gold << " " << c.prosperity << " " << c.popularity;
    }
    // Gold of exactly 48 hours of upkeep and the cost is enough.
    lg->SetUnaryAttr(league_unary_gold, 78);
    lg->SetUnaryAttr(league_unary_prosperity, 10);
    lg->SetUnaryAttr(league_unary_popularity, 200);
    Part(lead).RspBuild(1);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_curbuild), 1);
    // The 48 hours of upkeep are a reserve and not a payment: 30 of the 78 are taken and 48
    // remain. In the same way popularity loses 3 and not 103. The log row repeats the three costs
    // as 3, 30 and 4.
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 48);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_prosperity), 6);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_popularity), 197);
    EXPECT_EQ(Logs(), std::vector<std::string>{"WriteLog 239,'role-a',NULL,NULL,'3',30,4,0"});
    EXPECT_EQ(port.leagueMsgs, std::vector<u32>{SGetStringRes()->SocietyStringID(84)});
    // One at a time.
    Part(lead).RspBuild(2);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_curbuild), 1);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 48);

    // A progress above zero lets the cancellation prove that it clears both the building and its
    // progress; left behind, the 12 would count for whatever is built next.
    lg->SetUnaryAttr(league_unary_curprogress, 12);
    Part(vice).RspCancelBuild();
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_curbuild), 1);
    Part(lead).RspCancelBuild();
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_curbuild), -1);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_curprogress), 0);
    // With nothing under construction a second cancellation does nothing. The log therefore holds
    // two rows, one for the start and one for the first cancellation.
    Part(lead).RspCancelBuild();
    EXPECT_EQ(Logs().size(), 2u);
    EXPECT_EQ(Logs().back(), "WriteLog 240,'role-a',NULL,NULL,NULL,0,0,0");
}

TEST_F(LeagueOfficers, ASkillDiscussionRunsOneAtATimeBelowTheSkillsTopAndItsCancellationClearsTheResearch) {
    // -1 stands for no discussion. The vice leader has no power, the young league is not formal
    // and 0 is not accepted as a skill, so the value stays at -1 until the leader asks for skill
    // 7.
    lg->SetUnaryAttr(league_unary_discussskill, -1);
    Part(vice).RspDisSkill(7);
    Part(young).RspDisSkill(7);
    Part(lead).RspDisSkill(0);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_discussskill), -1);
    Part(lead).RspDisSkill(7);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_discussskill), 7);
    Part(lead).RspDisSkill(1);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_discussskill), 7);
    EXPECT_EQ(Logs(), std::vector<std::string>{"WriteLog 241,'role-a',NULL,NULL,NULL,7,0,0"});

    // Gives the running discussion some research so that the cancellation has something to clear.
    // Without that reset the next skill discussed would start with 9 points it did not earn.
    lg->SetUnaryAttr(league_unary_research, 9);
    Part(vice).RspCalDisSkill();
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_discussskill), 7);
    Part(lead).RspCalDisSkill();
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_discussskill), -1);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_research), 0);
    Part(lead).RspCalDisSkill();
    EXPECT_EQ(Logs().size(), 2u);
    EXPECT_EQ(Logs().back(), "WriteLog 242,'role-a',NULL,NULL,NULL,0,0,0");

    // Skill 1's top level is 0: nothing to discuss.
    Part(lead).RspDisSkill(1);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_discussskill), -1);
}

// ---- inviting responders ----

class LeagueInviteRsp : public LeagueRequests {
protected:
    // Extends the text of LeagueRequests, so its settings stay in force, and adds the minimum
    // level of 10 under the same header. The test invites one player at level 9, who is refused,
    // and one at 10, who is accepted, so the limit includes 10.
    std::string LeagueIni() const override {
        std::string ini = LeagueRequests::LeagueIni();
        const std::string head = "[LeagueCommonVar]\r\n";
        return ini.replace(ini.find(head), head.size(), head + "league_use_lv=10\r\n");
    }
    // The level goes into the shared data, which must be set before he is invited; a player made
    // by Fake alone has no level chosen by the test.
    orvtest::FakePlayer* At(u32 id, const char* name, i32 level) {
        orvtest::FakePlayer* p = Fake(id, name);
        p->GetShrData().ChgWorldShrIData(SPSW_LEVEL, level);
        return p;
    }
};

TEST_F(LeagueInviteRsp, OnlyAFounderAsksAndEachUnfitTargetGivesItsText) {
    League("lg-0", "Young", 0);
    League("lg-1", "Formal", 1);
    League("lg-2", "Other", 0);
    orvtest::FakePlayer* a = At(1, "Ann", 20);
    Member(a, "lg-0", 0);
    Member(At(2, "Frm", 20), "lg-1", 4);
    Member(At(3, "Rsp", 20), "lg-2", 4);
    Member(At(4, "Fnd", 20), "lg-2", 0);
    At(5, "Low", 9);
    orvtest::FakePlayer* b = At(6, "Bob", 10);
    struct SCase {
        const char* target;
        i32 text;
    };
    // Each target fails for one reason: not online (3), member of a formal league (12), responder
    // of another founding (87), founder himself (86), level below 10 (23). All but the first exist
    // and are online, and the four of them must not receive the question.
    for (SCase c : {SCase{"Nobody", 3}, SCase{"Frm", 12}, SCase{"Rsp", 87}, SCase{"Fnd", 86}, SCase{"Low", 23}}) {
        port.societyMsgs.clear();
        Part(a).RspInviteRsp(c.target);
        EXPECT_EQ(port.societyMsgs, std::vector<i32>{c.text}) << c.target;
    }
    for (u32 id = 2; id <= 5; ++id) EXPECT_TRUE(dir.fakes[id]->Calls("LeagueMgr:RecvInviteRsp").empty()) << id;

    // A founding league's responder, and a formal league's leader, ask nothing.
    orvtest::FakePlayer* r = dir.fakes[3];
    // The target Bob is fit, as the last step of this test shows, so the silence here comes from
    // the askers and from the empty name. These refusals send no text at all, unlike those for an
    // unfit target.
    port.societyMsgs.clear();
    Part(r).RspInviteRsp("Bob");
    Part(dir.fakes[2]).RspInviteRsp("Bob");
    Part(a).RspInviteRsp("");
    EXPECT_TRUE(port.societyMsgs.empty());
    EXPECT_TRUE(b->Calls("LeagueMgr:RecvInviteRsp").empty());

    // The invited player gets the question with the founder's name and the league's, and the
    // founder gets text 85 to confirm it.
    Part(a).RspInviteRsp("Bob");
    EXPECT_EQ(b->Calls("LeagueMgr:RecvInviteRsp"),
              std::vector<std::string>{orvtest::CallBytes("LeagueMgr:RecvInviteRsp", 6u, "Ann", "Young")});
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{85});
}

// ---- results handled for the registry's replies ----

TEST_F(LeagueRequests, AnAcceptedInvitationTakesTheResponderOutOfHisFoundingLeagueIntoTheNewOne) {
    SCLeagueObj* young = League("lg-0", "Young", 0);
    SCLeagueObj* l = League("lg-1", "Lg", 1);
    orvtest::FakePlayer* b = Fake(2, "Bob");
    Member(b, "lg-0", 4);
    young->SetUnaryAttr(league_unary_memcnt, 2);
    const std::string ctx = Ctx(16, 2, std::string("lg-1") + std::string(46, '\0'));
    SLoadRow was;
    // Column 1 names the league the database took him out of. Without it the old league would not
    // be found and its count would stay too high.
    was.Set(1, "lg-0");
    // The refusing codes carry the same row as the success further down. This shows that the code
    // decides and that the row alone moves no one.
    for (i32 code : {0, 2, 3}) Answer(ctx, code, was);
    EXPECT_EQ(Part(b).GetLeague(), young);
    EXPECT_TRUE(Events(b).empty());

    port.leagueMsgs.clear();
    Answer(ctx, 1, was);
    EXPECT_EQ(Part(b).GetLeague(), l);
    EXPECT_EQ(Part(b).GetPosition(), 4);
    EXPECT_EQ(young->GetUnaryAttr(league_unary_memcnt), 1);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 1);
    // The formal league hears of its new member (league text 74).
    EXPECT_EQ(port.leagueMsgs, std::vector<u32>{SGetStringRes()->SocietyStringID(74)});
    ASSERT_FALSE(Events(b).empty());
    // Event 1, leaving the old league, has to come first. He must be out of the founding league
    // before he is attached to the new one.
    EXPECT_EQ(Events(b)[0], Event(2, 1, 0));

    // Not in a founding league before: nothing to leave.
    orvtest::FakePlayer* c = Fake(3, "Cid");
    Answer(Ctx(16, 3, std::string("lg-1") + std::string(46, '\0')), 1);
    EXPECT_EQ(Part(c).GetLeague(), l);
    for (const std::string& e : Events(c)) EXPECT_NE(e, Event(3, 1, 0));
}

TEST_F(LeagueRequests, AnAnsweredApplicationMovesTheApplicantOnlineOrOfflineAndEachCodeHasItsText) {
    SCLeagueObj* young = League("lg-0", "Young", 0);
    SCLeagueObj* l = League("lg-1", "Lg", 1);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    Member(a, "lg-1", 0);
    // Same layout as for a land grant, with kind 2 at index 50 for an application to join. The
    // name starts at 51 and the role id at 68.
    auto reply = [&](const std::string& name) {
        std::string rest(118, '\0');
        rest[50] = 2;
        rest.replace(51, name.size(), name);
        rest.replace(68, 6, "role-x");
        return Ctx(15, 1, rest);
    };
    struct SCode {
        i32 code;
        std::vector<i32> texts;
    };
    l->SetUnaryAttr(league_unary_memcnt, 1);
    // Codes 0 and 2 share text 1, code 4 brings 12, code 5 brings 89 and code 3 stays silent. None
    // of them may raise the member count or tell the league, which is checked after the loop.
    for (const SCode& c : {SCode{0, {1}}, SCode{2, {1}}, SCode{4, {12}}, SCode{5, {89}}, SCode{3, {}}}) {
        port.societyMsgs.clear();
        Answer(reply("Bob"), c.code);
        EXPECT_EQ(port.societyMsgs, c.texts) << c.code;
    }
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 1);
    EXPECT_TRUE(port.leagueMsgs.empty());

    // Online, a responder of a founding league: he leaves it and joins as a member.
    orvtest::FakePlayer* b = Fake(2, "Bob");
    Member(b, "lg-0", 4);
    young->SetUnaryAttr(league_unary_memcnt, 3);
    SLoadRow was;
    was.Set(1, "lg-0");
    // The applicant is found by name among the online players. His old league goes from 3 to 2 and
    // he stands at position 4 in the new one.
    Answer(reply("Bob"), 1, was);
    EXPECT_EQ(Part(b).GetLeague(), l);
    EXPECT_EQ(Part(b).GetPosition(), 4);
    EXPECT_EQ(young->GetUnaryAttr(league_unary_memcnt), 2);
    ASSERT_FALSE(Events(b).empty());
    EXPECT_EQ(Events(b)[0], Event(2, 1, 0));

    // Offline: his old league, cached, loses him; this one counts him and tells its members (league text 74).
    port.leagueMsgs.clear();
    // Read now and not written as a number, so the check below measures the offline applicant
    // alone, whatever Bob's joining did to the count.
    const i32 before = l->GetUnaryAttr(league_unary_memcnt);
    // Cid has no player object, so there is nobody to move. The handler adjusts the two leagues by
    // themselves: the old one named in the row goes from 2 to 1 and this one gains one.
    Answer(reply("Cid"), 1, was);
    EXPECT_EQ(young->GetUnaryAttr(league_unary_memcnt), 1);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), before + 1);
    EXPECT_EQ(port.leagueMsgs, std::vector<u32>{SGetStringRes()->SocietyStringID(74)});
}

// ---- the league's own texts and the requester's member page ----

TEST_F(LeagueRequests, PositionsLeavingAndKicksTellTheLeagueAndRefreshTheRequestersPage) {
    SCLeagueObj* l = League("lg-1", "Lg", 1);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    orvtest::FakePlayer* b = Fake(2, "Bob");
    orvtest::FakePlayer* c = Fake(3, "Cid");
    Member(a, "lg-1", 0);
    Member(b, "lg-1", 3);
    Member(c, "lg-1", 4);
    // Done after the members have joined, since the cache copies their positions. The results
    // below look Bob up by name in it.
    for (orvtest::FakePlayer* p : {a, b, c}) l->PushCacheMemData(p);
    l->SetUnaryAttr(league_unary_memcnt, 4);
    auto field = [](const std::string& t, size_t n) {
        std::string f = t;
        f.resize(n, '\0');
        return f;
    };
    const SStringRes* res = SGetStringRes();
    // Who asked, the result, the league text it brings, and the page (family 11) the asker gets for view 1.
    struct SCase {
        const char* what;
        orvtest::FakePlayer* asker;
        std::string ctx;
        i32 text;
        u8 page;
    };
    // Data of a promotion or demotion result, 29 bytes: the new position at 0, the target's name
    // from 5, the direction at 24 and the view in four bytes from 25. Behind the head of 6 the
    // direction lands on index 30 of the whole context.
    std::string tar(29, '\0');
    tar.replace(5, 3, "Bob");
    tar[0] = 2;
    tar[24] = 1;  // promotion
    tar[25] = 1;  // view
    std::string demote = tar;
    demote[0] = 4;
    demote[24] = 0;
    // The order matters. Bob goes to 2, then to 4 and back to 2 by his own request, which is the
    // position the cache must show at the end. Cid's quitting stands last because it takes him out
    // of the league. The view chooses the page: 2 brings page 29 and 1 brings page 26, while
    // quitting brings none.
    const std::vector<SCase> cases = {
        {"promotion", a, Ctx(22, 1, tar), 78, 26},
        {"demotion", a, Ctx(22, 1, demote), 79, 26},
        {"own position", b, Ctx(21, 2, std::string("\x02\x01\x00\x00\x00", 5)), 77, 26},
        {"kick, statistics view", a, Ctx(18, 1, field("Off", 17) + std::string("\x02\x00\x00\x00", 4)), 76, 29},
        {"kick, member view", a, Ctx(18, 1, field("Off2", 17) + std::string("\x01\x00\x00\x00", 4)), 76, 26},
        {"quit", c, Ctx(17, 3, field("bye", 25)), 75, 0},
    };
    for (const SCase& k : cases) {
        port.leagueMsgs.clear();
        a->Clear();
        b->Clear();
        Answer(k.ctx, 1);
        EXPECT_EQ(port.leagueMsgs, std::vector<u32>{res->SocietyStringID(k.text)}) << k.what;
        if (!k.page) continue;
        std::vector<std::string> pages;
        // The asker also receives events and texts. Family 11 in the first byte picks the member
        // pages out of them, and exactly one is expected: none would leave his list stale.
        for (const std::string& m : k.asker->sent)
            if (m.size() >= 6 && m[0] == 11) pages.push_back(m);
        ASSERT_EQ(pages.size(), 1u) << k.what;
        EXPECT_EQ(static_cast<u8>(pages[0][1]), k.page) << k.what;
        if (k.page == 26) {
            EXPECT_EQ(pages[0][6], 1) << k.what;  // the view it was asked from
        }
    }
    EXPECT_EQ(l->GetCacheMemPosition("Bob"), 2);
    EXPECT_EQ(Part(c).GetLeague(), nullptr);
}

// The society and league texts these requests send stand in the sample's string table under their ids, the
// league texts with a place for each value they carry.
TEST_F(LeagueRequests, TheSampleStringRowsHoldEveryTextTheRequestsSend) {
    const SStringRes* res = SGetStringRes();
    ASSERT_NE(res, nullptr);
    auto places = [](const std::string& t) {
        u32 n = 0;
        // Goes on two characters behind each find, so a placeholder is counted once. The number
        // must match the values a sender fills in; a text with too few places would drop one of
        // them.
        for (size_t at = t.find("%s"); at != std::string::npos; at = t.find("%s", at + 2)) ++n;
        return n;
    };
    struct SRow {
        i32 text;
        u32 places;
    };
    // Society text ids with the number of %s each must hold. The texts about a changed position,
    // 77 to 79, take two values; 74 to 76, for joining, leaving and kicks, take one. A new text
    // sent by these requests needs its row here.
    const SRow rows[] = {{0, 0},  {1, 0},  {2, 0},  {3, 0},  {7, 0},  {8, 0},  {9, 0},  {11, 0}, {12, 0},
                         {23, 0}, {26, 0}, {31, 0}, {35, 0}, {36, 0}, {37, 0}, {45, 0}, {56, 1}, {58, 0},
                         {62, 0}, {74, 1}, {75, 1}, {76, 1}, {77, 2}, {78, 2}, {79, 2}, {84, 1}, {85, 0},
                         {86, 0}, {87, 0}, {88, 1}, {89, 0}, {92, 0}};
    for (SRow r : rows) {
        const std::string text = res->SocietyStr(r.text);
        EXPECT_FALSE(text.empty()) << "society text " << r.text << " (string " << res->SocietyStringID(r.text) << ")";
        EXPECT_EQ(places(text), r.places) << r.text << ": " << text;
    }
    EXPECT_STRNE(SIdToString(2336), "");
}

}  // namespace
