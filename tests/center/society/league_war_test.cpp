// The league war season: its record, the sign-up list, the level table and a whole season on a set clock.
#include "center/society/leagueactivity.h"

#include <cstring>
#include <string>
#include <vector>

#include "compress/mlzocompressor.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "platform/time.h"
#include "tests/center/society/league_fixture.h"
#include "tests/support/recording_proc.h"

namespace {

using namespace lgtest;

// The arguments of one Reward call, kept by value so that a whole season's rewards can be checked
// in the order they were given.
struct SReward {
    std::string name;
    i32 level, rank;
    u32 top, winner;
};

// Stands in for everything the season does to the outside. Calls are stored in order, while role,
// rule, children and refuseSaves let a test choose the answers the season gets.
class SRecordingOutlet final : public ILeagueWarOutlet {
public:
    u32 Role() override { return role; }
    // A fixed answer instead of a random one makes the choice of pairing rule repeatable. The
    // default 0 selects the rule that meets slot 0 with slot 4.
    u32 Rand(i32) override { return rule; }
    // A null text is stored as an empty string, because a std::string must not be built from a
    // null pointer.
    void ServerMsg(u32 stringId, const char* text) override { msgs.push_back({stringId, text ? text : ""}); }
    void LeaguePlaced(const char* uuid, u32) override { placed.push_back(uuid); }
    void ReturnMoney(const char* uuid, u32, i32 gold) override { refunds.push_back({uuid, gold}); }
    void Reward(const char* name, u32, i32, i32 level, i32 rank, u32 top, u32 winner) override {
        rewards.push_back({name, level, rank, top, winner});
    }
    void ClearMoney(const char* uuid, u32) override { cleared.push_back(uuid); }
    // Numbers start at 1 and rise by one, so the counter is both the last instance handed out and
    // the count of maps made so far.
    u32 CreateWarMap() override { return ++instances; }
    void InstanceExc(u32 instance, const char* text) override { texts.push_back(std::to_string(instance) + ":" + text); }
    void OpenWarMap(u32 instance, i32 level, i32 series) override { opened.push_back({instance, level, series}); }
    u32 SaveRecord(const u8* record, u32 len) override {
        // A refusal leaves saved and saves untouched, so a test can tell a refused write from one
        // that went through.
        if (refuseSaves) return 0;
        saved.assign(reinterpret_cast<const char*>(record), len);
        ++saves;
        return 1;
    }
    void LoadRecord() override { ++loads; }
    void LoadGMCmds() override {}
    i32 SendToChild(i32 child, const u8* msg, u32 len) override {
        // Built with an explicit length, since a binary message may hold zero bytes that would end
        // a C string early.
        pushed.push_back({child, std::string(reinterpret_cast<const char*>(msg), len)});
        return 1;
    }
    i32 ChildCount() override { return children; }
    void ClearChildren() override { ++childClears; }
    void WinLog(const char* winner, const char* loser) override { wins.push_back({winner, loser}); }
    i32 LeagueScore(const char*) override { return -1; }
    void Refund(const char*, i32) override {}
    void RunScript(const char* text) override { scripts.push_back(text); }

    u32 role = 0, rule = 0, instances = 0, saves = 0, loads = 0, childClears = 0;
    bool refuseSaves = false;
    i32 children = 0;
    std::vector<std::pair<u32, std::string>> msgs;
    std::vector<std::string> placed, cleared, texts, scripts;
    std::vector<std::pair<std::string, i32>> refunds;
    std::vector<SReward> rewards;
    struct SOpen {
        u32 instance;
        i32 level, series;
    };
    std::vector<SOpen> opened;
    std::string saved;
    std::vector<std::pair<i32, std::string>> pushed;
    std::vector<std::pair<std::string, std::string>> wins;

    u32 MsgCount(u32 id) const {
        u32 n = 0;
        for (const auto& m : msgs) n += m.first == id ? 1 : 0;
        return n;
    }
};

// Sign-up Monday 20:00-21:30, banner 20:10; war time t on Wednesday + t: announce 19:30, admission 19:50,
// war 20:00-20:30. The pairing rules meet slot a with 4 + a (rule 0) or 7 - a (rule 1).
class LeagueWar : public LeagueFixture {
protected:
    // Adds the war's sections to the base fixture's ini. The times and pairing rules are generated
    // in loops so that they follow the scheme described above the class.
    std::string LeagueIni() const override {
        std::string s = LeagueFixture::LeagueIni();
        s += "[LeagueWarTime]\r\nannounce_time_interval=0\r\nshow_rank_time_interval=1\r\n"
             "signup_begin_week_time=1\r\nsignup_begin_hour_time=20\r\nsignup_begin_minute_time=0\r\n"
             "signup_end_week_time=1\r\nsignup_end_hour_time=21\r\nsignup_end_minute_time=30\r\n"
             "signup_showbanner_hour_time=20\r\nsignup_showbanner_minute_time=10\r\n";
        const char* kinds[4] = {"announce", "admission", "warbegin", "warend"};
        // The rows go with the names in kinds, each an hour and a minute. All three series share
        // these times and differ only in the weekday.
        const int hm[4][2] = {{19, 30}, {19, 50}, {20, 0}, {20, 30}};
        for (int k = 0; k < 4; ++k)
            for (int t = 0; t < 3; ++t) {
                // One moment is spread over three keys: type0 is the weekday, type1 the hour,
                // type2 the minute. The war of series 1 becomes warbegin_warrule_type0_time1=4,
                // type1 20 and type2 0, which is Thursday at 20:00.
                const int v[3] = {3 + t, hm[k][0], hm[k][1]};
                for (int p = 0; p < 3; ++p)
                    s += std::string(kinds[k]) + "_warrule_type" + std::to_string(p) + "_time" + std::to_string(t) +
                         "=" + std::to_string(v[p]) + "\r\n";
            }
        s += "[LeagueWarRule]\r\n";
        // Four entries describe all eight slots, because each names a left slot and its opponent.
        // Rule 1 gives 0-7, 1-6, 2-5 and 3-4.
        for (int a = 0; a < 4; ++a) {
            s += "rule0_league" + std::to_string(a) + "_against=" + std::to_string(4 + a) + "\r\n";
            s += "rule1_league" + std::to_string(a) + "_against=" + std::to_string(7 - a) + "\r\n";
        }
        // The expected announcements are built from these texts. The space in front of each pair,
        // bye and rank text separates the entries in the joined line. Names are given only for two
        // levels and one series, and rank texts only for two places.
        s += "[LeagueWarStr]\r\nwar_against_title=%s of %s:\r\nwar_rank_title=%s ranks:\r\n"
             "war_against_onfrontation= %s-%s\r\nwar_against_matchbye= %s free\r\n"
             "league_war_level_str0=L1\r\nleague_war_level_str1=L2\r\nleague_war_series_str0=S1\r\n"
             "league_war_rank_str0= 1.%s\r\nleague_war_rank_str1= 2.%s\r\n";
        return s;
    }
    void SetUp() override {
        LeagueFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the check is
        // needed to stop here as well.
        if (HasFatalFailure()) return;
        core.SetCompressor(SCreateMiniLzoCompressor());
        war.SetOutlet(&out);
        war.Init();
        // LoadRecord of this outlet only counts the call and no result ever arrives, so the season
        // is marked as loaded by hand.
        war.SetLoaded(1);
    }
    void TearDown() override {
        war.SetOutlet(nullptr);
        LeagueFixture::TearDown();
    }
    // Local time on the week of Sunday 27 December 2026, day 0 Sunday.
    static i64 At(int day, int hour, int minute) {
        // Day 5 becomes 32 December, so the Friday of this week relies on SFromDataTime carrying
        // over into January.
        _ORV_DATETIME d{2026, 12, 27 + day, hour, minute, 0, 0};
        return SFromDataTime(d);
    }
    // Several ticks at one clock value show whether an action tied to a minute is repeated within
    // it.
    void TickAt(int day, int hour, int minute, int times = 1) {
        SSetUnixTimeStamp(At(day, hour, minute));
        for (int i = 0; i < times; ++i) war.TimeTrigger1FPS();
    }
    static std::string Name(int i) { return "Lg" + std::to_string(i); }
    static std::string Id(int i) { return "id-" + std::to_string(i); }
    std::string Record() {
        std::vector<u8> buf(SLeagueActivity::kRecordMax);
        const u32 n = war.SaveToBuff(buf.data(), static_cast<u32>(buf.size()));
        return std::string(reinterpret_cast<const char*>(buf.data()), n);
    }
    std::vector<std::string> Signups() const {
        std::vector<std::string> v;
        for (const SLeagueWarCacheData& c : war.GetSignups()) v.push_back(c.name);
        return v;
    }

    // The order of these members matters. The core must exist before the scope that makes it
    // current, and war, declared last, is destroyed first, while the core and the outlet are still
    // there.
    orvtest::SRecordingProcCore core;
    SCurRunnerCoreScope scope{&core, 0};
    SRecordingOutlet out;
    SLeagueActivity war;
};

TEST_F(LeagueWar, AnEmptyRecordIsTheTwelveByteHeaderAndAnEmptySignupListElevenBytes) {
    EXPECT_EQ(Record(), std::string(12, '\0'));
    u8 msg[64];
    const u32 n = war.BuildSrhWarSignup(msg, sizeof msg, 0x01020304, 8, 0);
    ASSERT_EQ(n, 11u);
    // The message starts with family 11 and sub 34, then the third argument with its low byte
    // first. The argument 8 shows up as 0x40, and the last four bytes are the total, the first
    // index and the number of entries. The explicit length is needed because of the zeros inside.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg), n), std::string("\x0b\x22\x04\x03\x02\x01\x40\0\0\0\0", 11));
}

TEST_F(LeagueWar, SignupsKeepTimeOrderAtEqualGoldUntilGoldIsAddedAndTheListPagesFromAnIndex) {
    ASSERT_EQ(war.RspSignupWar("A", "id-a", 500, 1, 1, 100), 1u);
    ASSERT_EQ(war.RspSignupWar("B", "id-b", 500, 1, 1, 101), 1u);
    ASSERT_EQ(war.RspSignupWar("C", "id-c", 900, 1, 1, 102), 1u);
    // C leads with 900 although it came last. A stands before B at equal gold because its time,
    // 100, is earlier than 101.
    EXPECT_EQ(Signups(), (std::vector<std::string>{"C", "A", "B"}));
    // Refusals change nothing.
    EXPECT_EQ(war.RspSignupWar("A", "id-x", 999, 1, 1, 103), 0u);
    EXPECT_EQ(war.RspSignupWar("", "id-x", 999, 1, 1, 103), 0u);
    EXPECT_EQ(war.RspSignupWar("D", "", 999, 1, 1, 103), 0u);
    EXPECT_EQ(war.RspSignupWarEx("D", 10), 0u);
    ASSERT_EQ(war.RspSignupWarEx("B", 1), 1u);
    // One more gold gives B 501. That moves it past A with 500 despite the later time, but not
    // past C with 900.
    EXPECT_EQ(Signups(), (std::vector<std::string>{"C", "B", "A"}));

    u8 msg[256];
    const u32 n = war.BuildSrhWarSignup(msg, sizeof msg, 7, 8, 1);
    // Each entry takes 21 bytes, a name field of 17 and four bytes of gold. Starting at index 1 of
    // three sign-ups leaves two entries.
    ASSERT_EQ(n, 11u + 21 * 2);
    // The total counts the whole list, 3, not the entries sent. The next two bytes are the first
    // index and the number of entries in this page.
    EXPECT_EQ(msg[7] | msg[8] << 8, 3);
    EXPECT_EQ(msg[9], 1);
    EXPECT_EQ(msg[10], 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg + 11), 17), std::string("B\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 17));
    // The gold follows the 17-byte name of the first entry, at offset 28, and already includes the
    // one that was added.
    EXPECT_EQ(Le32(std::string(reinterpret_cast<char*>(msg), n), 11 + 17), 501u);
    EXPECT_EQ(war.BuildSrhWarSignup(msg, sizeof msg, 7, 8, 3), 11u) << "first index past the list";
}

TEST_F(LeagueWar, OneSeasonRunsFromTheSignupWindowToTheRewards) {
    TickAt(1, 19, 59);
    EXPECT_EQ(war.GetWarState(), 0u);
    TickAt(1, 20, 0);
    EXPECT_EQ(war.GetWarState(), 1u);
    // Ten sign-ups; the score orders the placement: Lg0 the best.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(war.RspSignupWar(Name(i).c_str(), Id(i).c_str(), 1000 + i, 100 - i, 1, 5), 1u);
    // Three ticks within 20:10 must still give a single banner.
    TickAt(1, 20, 10, 3);
    EXPECT_EQ(out.MsgCount(2804), 1u) << "the banner once in its minute";
    TickAt(1, 21, 30);
    ASSERT_EQ(war.GetWarState(), 2u);
    EXPECT_EQ(war.GetNextOp(), 1u);
    // The end of the window moves the sign-ups into the table and empties the list. Eight leagues
    // fill level 0, and the remaining two start level 1.
    EXPECT_TRUE(war.GetSignups().empty());
    EXPECT_EQ(out.placed.size(), 0u) << "no place was fought for";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::string(war.GetLevel(0).slots[i]), Name(i));
    EXPECT_EQ(std::string(war.GetLevel(1).slots[0]), Name(8));
    EXPECT_EQ(std::string(war.GetLevel(1).slots[1]), Name(9));

    for (int t = 0; t < 3; ++t) {
        // The second tick in the same minute must not move the announcement on to the next level,
        // which is due only at 19:31.
        TickAt(3 + t, 19, 30, 2);
        EXPECT_EQ(war.GetCurSeries(), t);
        if (t == 0) {
            // Group 1 is the left side of a pair and group 2 the right side.
            EXPECT_EQ(war.GetLgWarGroupId(Name(0).c_str()), 1);
            EXPECT_EQ(war.GetLgWarGroupId(Name(4).c_str()), 2) << "rule 0 meets slot 0 with slot 4";
            EXPECT_EQ(war.ChkMatchByeByLgName(Name(8).c_str()), 1u) << "level 2 has no opponent for Lg8";
            ASSERT_FALSE(out.msgs.empty());
            EXPECT_EQ(out.msgs.back(), (std::pair<u32, std::string>{0, "S1 of L1: Lg0-Lg4 Lg1-Lg5 Lg2-Lg6 Lg3-Lg7"}));
            TickAt(3, 19, 31);
            EXPECT_EQ(out.msgs.back(), (std::pair<u32, std::string>{0, "S1 of L2: Lg8 free Lg9 free"}));
        }
        // Taken before the maps open, so the difference gives the maps of this series alone and
        // before + 1 is the first of them.
        const u32 before = out.instances;
        TickAt(3 + t, 19, 50);
        EXPECT_EQ(war.GetSeriesStage(), 1u);
        // Level 1 fights four matches each series; level 2's two leagues meet once, in series 1.
        EXPECT_EQ(out.instances - before, t == 1 ? 5u : 4u) << t;
        EXPECT_EQ(war.GetLgWarMapInstId(Name(0).c_str()), before + 1);
        // The left leagues win; one match of level 1 is never reported and counts for the left too.
        for (u32 a = 1; a < 4; ++a) war.SetLgWarWinGroup(war.GetLgNameByAgainstGroup(0, a, 1));
        TickAt(3 + t, 20, 29);
        EXPECT_EQ(war.GetSeriesStage(), 1u) << "still at war";
        // The war ends exactly at 20:30. One minute earlier the stage was still 1, so the end is
        // neither early nor late.
        TickAt(3 + t, 20, 30);
        EXPECT_EQ(war.GetSeriesStage(), 2u);
    }
    // Four maps in series 0, five in series 1 and four in series 2.
    EXPECT_EQ(out.opened.size(), 13u);
    EXPECT_EQ(out.MsgCount(2802), 3u);
    // Three reported matches in each of three series. The match decided without a report ranks its
    // left league as winner but is not logged as a win.
    EXPECT_EQ(out.wins.size(), 9u);
    // Both sides are named on the map before play, group 1 first. Instance 1 is the match of slot
    // 0 against slot 4, so the names are Lg0 and Lg4.
    EXPECT_EQ(out.texts.front(), "1:ActivityEnv:SetGrpDesc(Me,1,\"Lg0\")");
    EXPECT_EQ(out.texts[1], "1:ActivityEnv:SetGrpDesc(Me,2,\"Lg4\")");

    // The season closes one minute after the last war end: no next step, no current series, and
    // the closing messages are sent once each.
    TickAt(5, 20, 31);
    EXPECT_EQ(war.GetNextOp(), 0u);
    EXPECT_EQ(war.GetCurSeries(), -1);
    EXPECT_EQ(out.MsgCount(2803), 1u);
    EXPECT_EQ(out.MsgCount(3015), 1u);
    // Level 1 ends L0 L2 L1 L3 R0 R2 R1 R3; its last two change places with level 2's first two.
    ASSERT_EQ(out.rewards.size(), 64u);
    // The order before the exchange is Lg0 Lg2 Lg1 Lg3 Lg4 Lg6 Lg5 Lg7. Lg5 and Lg7 go down, and
    // Lg8 and Lg9 take their two places.
    const std::vector<std::string> top = {"Lg0", "Lg2", "Lg1", "Lg3", "Lg4", "Lg6", "Lg8", "Lg9"};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(out.rewards[r].name, top[r]) << r;
        EXPECT_EQ(out.rewards[r].top, 1u);
        EXPECT_EQ(out.rewards[r].winner, r == 0 ? 1u : 0u);
    }
    EXPECT_EQ(out.rewards[8].name, "Lg5");
    EXPECT_EQ(out.rewards[9].name, "Lg7");
    // Index 8 is the first rank of the second level. The winner flag is therefore given per level,
    // while top marks the first level only.
    EXPECT_EQ(out.rewards[8].winner, 1u);
    // Index 63 is 7 * 8 + 7, the last rank of the last level. Its slot is free, so the reward
    // carries an empty name.
    EXPECT_EQ(out.rewards[63].level, 7);
    EXPECT_EQ(out.rewards[63].name, "");
    EXPECT_EQ(war.GetLgWarGroupId("Lg0"), -1) << "the pairs are cleared";
    // Only the pairs are cleared at the end. The ten leagues keep their places for the next
    // season.
    EXPECT_EQ(war.GetRanked().size(), 10u);

    // The final ranks are shown level by level, the first level first.
    EXPECT_EQ(out.msgs.back(), (std::pair<u32, std::string>{0, "L1 ranks: 1.Lg0 2.Lg2"}));
    TickAt(5, 20, 32);
    EXPECT_EQ(out.msgs.back(), (std::pair<u32, std::string>{0, "L2 ranks: 1.Lg5 2.Lg7"}));
    // The clock steps back to the Sunday of the same week. The state follows from the weekday and
    // time, so this counts as a moment outside the sign-up window.
    TickAt(0, 10, 0);
    EXPECT_EQ(war.GetWarState(), 0u) << "the season is over outside the sign-up window";
}

TEST_F(LeagueWar, AFullTableRefundsEverySignupAndTheLastLevelLeavesAtTheEnd) {
    for (u32 i = 0; i < 64; ++i)
        ASSERT_EQ(war.DoAddWarLg(Name(i).c_str(), Id(i).c_str(), i / 8, i % 8, 0, 1), 1u);
    ASSERT_EQ(war.RspSignupWar("X", "id-x", 1000, 1, 1, 1), 1u);
    ASSERT_EQ(war.RspSignupWar("Y", "id-y", 301, 1, 1, 2), 1u);
    ASSERT_EQ(war.RspSignupWar("Z", "id-z", 3, 1, 1, 3), 1u);
    war.ArrangeWarInfoPre();
    // The fixture's ini leaves the refund percentage unset: -1 counts as nothing back.
    EXPECT_EQ(out.refunds.size(), 3u);
    // With all 64 places taken no sign-up can be placed, so each goes the refund way and the list
    // is still emptied.
    EXPECT_TRUE(out.placed.empty());
    EXPECT_EQ(war.GetRanked().size(), 64u);
    EXPECT_TRUE(war.GetSignups().empty());

    // A ranking outside a series moves nobody and pairs every level in slot order.
    war.DoArrangeRank();
    // The last two of each level change places with the first two of the level below. Then the
    // last level leaves, 64 - 8 = 56, and each league that leaves has its money cleared.
    war.DoFinalArrange();
    EXPECT_EQ(war.GetRanked().size(), 56u);
    EXPECT_EQ(out.cleared.size(), 8u);
    // Lg54 held slot 6 of level 6 and changed places with Lg56, so it stood in level 7 when that
    // level was removed.
    EXPECT_EQ(war.FindRanked("Lg54"), nullptr) << "level 7's first two went up before it left";
    ASSERT_NE(war.FindRanked("Lg56"), nullptr);
    EXPECT_EQ(war.FindRanked("Lg56")->level, 6u);
    // A ranked league counts as signed up although it has no entry in the sign-up list.
    EXPECT_EQ(war.HaveSignupWar("Lg8"), 1u);
    // Level 1's first two went up, level 0's last two down.
    EXPECT_EQ(war.FindRanked("Lg8")->level, 0u);
    EXPECT_EQ(war.FindRanked("Lg8")->rank, 6u);
    EXPECT_EQ(war.FindRanked("Lg6")->level, 1u);
    EXPECT_EQ(war.FindRanked("Lg6")->rank, 0u);
}

class LeagueWarRefund : public LeagueWar {
protected:
    std::string LeagueIni() const override {
        std::string s = LeagueWar::LeagueIni();
        // The key is put right behind its section header, whose text with the line end is 19
        // characters. The base ini must contain that header: otherwise find returns npos and
        // replace throws.
        s.replace(s.find("[LeagueCommonVar]\r\n"), 19, "[LeagueCommonVar]\r\nleaguewar_return_signupmoney_pro=50\r\n");
        return s;
    }
};

TEST_F(LeagueWarRefund, SignupsBeyondTheFreePlacesGetTheirPercentageBack) {
    // Sixty-three leagues leave a single free place, slot 7 of level 7.
    for (u32 i = 0; i < 63; ++i) war.DoAddWarLg(Name(i).c_str(), Id(i).c_str(), i / 8, i % 8, 0, 1);
    war.RspSignupWar("X", "id-x", 1000, 1, 1, 1);
    war.RspSignupWar("Y", "id-y", 301, 1, 1, 2);
    war.ArrangeWarInfoPre();
    // X and Y have the same score, and X stands first with 1000 gold, so X gets the last place and
    // Y has to be paid back.
    EXPECT_EQ(out.placed, std::vector<std::string>{"id-x"});
    ASSERT_EQ(out.refunds.size(), 1u);
    // Half of 301 is 150.5, and the fraction is dropped.
    EXPECT_EQ(out.refunds[0], (std::pair<std::string, i32>{"id-y", 150}));
    EXPECT_EQ(std::string(war.GetLevel(7).slots[7]), "X");
}

// A write the database queue refused leaves the record dirty: the next save writes it without a new change.
TEST_F(LeagueWar, ARefusedWriteOfTheRecordIsWrittenAtTheNextSave) {
    ASSERT_EQ(war.DoAddWarLg("A", "id-a", 0, 0, 5, 1), 1u);
    war.MarkSaveWarDataFlag(1, 0);
    out.refuseSaves = true;
    // The return value 0 covers a refused write here and an empty save at the end of the test, so
    // the counter is checked too.
    EXPECT_EQ(war.DoSaveWarData(), 0u);
    EXPECT_EQ(out.saves, 0u);
    out.refuseSaves = false;
    EXPECT_EQ(war.DoSaveWarData(), 1u);
    EXPECT_EQ(out.saves, 1u);
    // What is written is the current state of the record, byte for byte.
    EXPECT_EQ(out.saved, Record());
    // Written once: nothing more until the next change.
    EXPECT_EQ(war.DoSaveWarData(), 0u);
    EXPECT_EQ(out.saves, 1u);
}

TEST_F(LeagueWar, TheTableOperationsRefuseBadSlotsAndKeepNamesAndFieldsInStep) {
    // Levels and slots run from 0 to 7, so 8 is the first bad value for each.
    EXPECT_EQ(war.DoAddWarLg("A", "id-a", 8, 0, 0, 1), 0u);
    EXPECT_EQ(war.DoAddWarLg("A", "id-a", 0, 8, 0, 1), 0u);
    ASSERT_EQ(war.DoAddWarLg("A", "id-a", 0, 0, 5, 1), 1u);
    ASSERT_EQ(war.DoAddWarLg("B", "id-b", 2, 3, 6, 1), 1u);
    EXPECT_EQ(war.DoExchangeWarLg("A", "B"), 1u);
    // A league's place is kept twice, as a name in the level table and as level and rank in its
    // ranked entry. An exchange must change both, so one check looks at each side.
    EXPECT_EQ(std::string(war.GetLevel(2).slots[3]), "A");
    EXPECT_EQ(war.FindRanked("A")->level, 2u);
    EXPECT_EQ(war.FindRanked("B")->rank, 0u);
    EXPECT_EQ(war.DoExchangeWarLgByLvRank(0, 0, 5, 5), 0u) << "a free slot";
    // A league placed over another removes it.
    ASSERT_EQ(war.DoAddWarLg("C", "id-c", 2, 3, 0, 1), 1u);
    // A stood in level 2, slot 3 after the exchange. C takes that slot, and A loses its ranked
    // entry as well, not just its name in the table.
    EXPECT_EQ(war.FindRanked("A"), nullptr);
    EXPECT_EQ(war.DoRmvWarLgByLvRank(4, 4), 0u);
    EXPECT_EQ(war.DoRmvWarLg("C"), 1u);
    // A free slot is one whose name starts with a zero byte.
    EXPECT_EQ(war.GetLevel(2).slots[3][0], 0);
    // A bye: left taken, right free.
    war.DoRandomAgainst();
    // B has held slot 0 since the exchange, and slot 4 opposite is free. The left side wins
    // without a match, and the answer is 0 whichever of the two slots is asked about.
    EXPECT_EQ(war.DoPreChkLgWin(0, 0), 0);
    EXPECT_EQ(war.DoPreChkLgWin(0, 4), 0);
    war.DoAddWarLg("D", "id-d", 0, 4, 0, 1);
    war.DoArrangeWarLgAgainst(0, 0);
    // With D in slot 4 there is a real opponent, so the match is open and the answer becomes -1.
    EXPECT_EQ(war.DoPreChkLgWin(0, 0), -1);
    EXPECT_EQ(war.GetLgWarGroupId("D"), 2);
    // A win outside the war stage, or without a map, counts nothing.
    war.SetLgWarWinGroup("D");
    EXPECT_EQ(war.GetLevel(0).pairs[0].result, -1);
    EXPECT_TRUE(out.wins.empty());
}

TEST_F(LeagueWar, RecordsRoundTripAndMalformedOnesKeepNothing) {
    // The clock stands inside the sign-up window, which agrees with state 1 in the record that is
    // saved and loaded here.
    SSetUnixTimeStamp(At(1, 20, 30));
    war.RspSignupWar("A", "id-a", 700, 3, 2, 9);
    war.DoAddWarLg("R", "id-r", 1, 2, 4, 3);
    war.SetWarState(1, 0);
    const std::string rec = Record();
    // One ranked league takes 92 bytes and one sign-up 84, after the 12-byte header: 188 in all.
    ASSERT_EQ(rec.size(), 12u + 92 + 84);
    SLeagueActivity copy;
    copy.SetOutlet(&out);
    ASSERT_EQ(copy.LoadFromBuff(reinterpret_cast<const u8*>(rec.data()), static_cast<int>(rec.size())), rec.size());
    EXPECT_EQ(copy.GetWarState(), 1u);
    ASSERT_EQ(copy.GetSignups().size(), 1u);
    EXPECT_EQ(copy.GetSignups()[0].gold, 700u);
    EXPECT_EQ(copy.GetSignups()[0].svrId, 2u);
    EXPECT_EQ(copy.FindRanked("R")->rank, 2u);

    // The string is taken by value, so each case gets its own altered copy and rec stays valid.
    // The number is written with its low byte first.
    auto put32 = [](std::string s, size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    // Each case breaks one thing in a good record. The header holds the ranked count at offset 4,
    // at most 64, and the sign-up count at 8, at most 200. The ranked entry follows at 12, with
    // its level at 68 and its rank at 72 within it.
    const struct {
        std::string bytes;
        const char* what;
    } bad[] = {
        {rec.substr(0, rec.size() - 1), "cut short"},
        {put32(rec, 4, 65), "65 ranked"},
        {put32(rec, 8, 201), "201 sign-ups"},
        {put32(rec, 12 + 68, 8), "level 8"},
        {put32(rec, 12 + 72, 8), "rank 8"},
        {rec.substr(0, 11), "no header"},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(copy.LoadFromBuff(reinterpret_cast<const u8*>(b.bytes.data()), static_cast<int>(b.bytes.size())), 0u)
            << b.what;
        // The copy still holds the good record when the first bad one arrives. A failed load must
        // therefore clear the old content and not leave it in place.
        EXPECT_TRUE(copy.GetRanked().empty() && copy.GetSignups().empty()) << b.what;
        EXPECT_EQ(copy.GetWarState(), 0u) << b.what;
    }
    copy.SetOutlet(nullptr);
}

TEST_F(LeagueWar, ARestartResumesTheSeasonOnlyWhereTheClockAllows) {
    // Eight leagues fill level 0, so every pair of the level is a real match and Lg0 is on the
    // left.
    for (u32 i = 0; i < 8; ++i) war.DoAddWarLg(Name(i).c_str(), Id(i).c_str(), 0, i, 0, 1);
    war.SetWarState(2, 0);
    // Each row sets a clock and the series and stage stored in the record, then names the next
    // step expected after loading. A 0 there means that the season is dropped.
    struct {
        int day, hour, minute;
        i32 series;
        u32 stage, nextOp;
    } cases[] = {
        {3, 19, 40, 0, 0, 1},   // announced, maps not yet open
        {3, 21, 0, 0, 2, 2},    // between war end 0 and admission 1
        {4, 19, 50, 1, 0, 2},   // admission 1 itself still counts
        {4, 19, 51, 1, 0, 0},   // too late for series 1
        {2, 12, 0, 0, 0, 0},    // sign-up over, before announce 0: dropped
        {5, 10, 0, 1, 2, 2},
    };
    for (const auto& c : cases) {
        SSetUnixTimeStamp(At(c.day, c.hour, c.minute));
        // Pairs are drawn anew for each row, so the record always carries some and the checks
        // below can see whether loading kept or cleared them.
        war.DoRandomAgainst();
        // Series and stage go in through a record.
        std::string rec = Record();
        // There are no sign-ups, so the series and then the stage follow the eight ranked entries
        // directly, at 12 + 92 * 8 = 748, four bytes each with the low byte first.
        const size_t at = 12 + 92 * 8;
        for (int i = 0; i < 4; ++i) {
            rec[at + i] = static_cast<char>(static_cast<u32>(c.series) >> (8 * i));
            rec[at + 4 + i] = static_cast<char>(c.stage >> (8 * i));
        }
        // A fresh season for each row, so nothing from the previous load can affect the outcome.
        SLeagueActivity copy;
        copy.SetOutlet(&out);
        ASSERT_GT(copy.LoadFromBuff(reinterpret_cast<const u8*>(rec.data()), static_cast<int>(rec.size())), 0u);
        EXPECT_EQ(copy.GetNextOp(), c.nextOp) << c.day << " " << c.hour << ":" << c.minute;
        if (c.nextOp == 0) {
            EXPECT_EQ(copy.GetCurSeries(), -1);
            EXPECT_EQ(copy.GetLgWarGroupId(Name(0).c_str()), -1) << "the pairs are cleared";
        } else {
            // When the season resumes, the pairs come back from the record and Lg0 is still on the
            // left.
            EXPECT_EQ(copy.GetLgWarGroupId(Name(0).c_str()), 1);
        }
        copy.SetOutlet(nullptr);
    }
}

TEST_F(LeagueWar, TheHostPushesItsSavedRecordEveryFifthSecondAndToANewChild) {
    // Role 1 makes this season the host, the one that writes the record and pushes it. The other
    // end, further down, gets role 2.
    out.role = 1;
    out.children = 2;
    SSetUnixTimeStamp(At(0, 10, 0));
    war.DoAddWarLg("A", "id-a", 0, 0, 9, 4);
    for (int i = 0; i < 5; ++i) war.TimeTrigger1FPS();
    EXPECT_TRUE(out.pushed.empty()) << "nothing saved, nothing pushed";
    // Adding a league did not ask for a save. The mark does, and the next five ticks then include
    // both the save and one push to each of the two children.
    war.MarkSaveWarDataFlag(1, 0);
    for (int i = 0; i < 5; ++i) war.TimeTrigger1FPS();
    ASSERT_EQ(out.pushed.size(), 2u);
    EXPECT_EQ(out.pushed[0].first, 0);
    EXPECT_EQ(out.pushed[1].first, 1);
    // A child that connects is served at once, without waiting for the fifth second.
    war.OnChildSvrConnect(1);
    ASSERT_EQ(out.pushed.size(), 3u);

    // The child's end: message 5 decompressed and loaded.
    const std::string& m = out.pushed[2].second;
    // The message has a two-byte number and a four-byte length in front of the data, so at least
    // six bytes are needed before these fields are read.
    ASSERT_GE(m.size(), 6u);
    EXPECT_EQ(static_cast<u8>(m[0]) | static_cast<u8>(m[1]) << 8, 5);
    EXPECT_EQ(Le32(m, 2), m.size() - 6);
    ICompressor* z = SGetCompressor();
    ASSERT_NE(z, nullptr);
    u8 raw[SLeagueActivity::kRecordMax];
    // Goes in as the room in raw and is used afterwards as the length of the unpacked record.
    u32 rawLen = sizeof raw;
    ASSERT_EQ(z->DeCompress(raw, rawLen, reinterpret_cast<const u8*>(m.data()) + 6, static_cast<u32>(m.size() - 6)), 1);
    SLeagueActivity child;
    SRecordingOutlet childOut;
    childOut.role = 2;
    child.SetOutlet(&childOut);
    ASSERT_EQ(child.LoadFromBuff(raw, static_cast<int>(rawLen)), rawLen);
    ASSERT_NE(child.FindRanked("A"), nullptr);
    EXPECT_EQ(child.FindRanked("A")->svrId, 4u);
    // A child never runs the season or writes it.
    child.SetLoaded(1);
    child.MarkSaveWarDataFlag(1, 1);
    EXPECT_EQ(child.DoSaveWarData(), 0u);
    child.ClearLeagueWarInfo();
    EXPECT_EQ(childOut.saves, 0u);
    // childOut is declared after child and is destroyed before it, so the pointer has to be taken
    // out first.
    child.SetOutlet(nullptr);

    war.ClearLeagueWarInfo();
    // Clearing on the host writes the empty record at once, without a tick or a separate save, and
    // has the children cleared once.
    EXPECT_EQ(out.saved, std::string(12, '\0'));
    EXPECT_EQ(out.childClears, 1u);
    EXPECT_TRUE(war.GetRanked().empty());
}

}  // namespace
