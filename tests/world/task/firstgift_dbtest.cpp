// Server-opening tasks, rank awards and the first-charge gift in a running world: the windows measured from
// the opening time, the places a ranking group mails, the receipt checks and the room the gifts need.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/center_shrdata.h"
#include "records/rank_cfgs.h"
#include "tests/support/mail_support.h"
#include "tests/support/item_support.h"
#include "tests/support/rank_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/itemlist.h"
#include "world/society/society_modules.h"
#include "world/task/firstgift_mgr.h"
#include "world/task/task_modules.h"

namespace {

using namespace wptest;

// The opening time in Unix seconds. The windows in the task table are offsets from it.
constexpr u32 kOpen = 1700000000;

// One server-opening task row: the windows, the rank-list flag, and per group its description, parameter text
// and first item cell (template, count, bind); finished bit in task value 60 bit g, received bit 61 bit g.
struct SotRow {
    // Begin and end times are seconds after the opening. isRank is 1 for a task whose groups are
    // mailed by rank and 0 for one whose groups players collect themselves.
    i32 taskBegin, taskEnd, awardBegin, awardEnd, isRank;
    std::vector<std::array<std::string, 3>> groups;  // param, item, count
};

// Builds the whole table as text. The header is made by two loops, conditions for all ten groups
// and then items for all ten, and the value loops must keep this same order or cells land under
// the wrong column.
std::string SotTable(const std::vector<SotRow>& rows) {
    std::vector<std::string> cols = {"svropentask_id", "svropentask_task_begin_time", "svropentask_task_end_time",
                                     "svropentask_award_begin_time", "svropentask_award_end_time",
                                     "svropentask_is_ranklist"};
    for (int g = 0; g < 10; ++g)
        for (const char* f : {"desc", "param", "isfinish_taskval_id", "isfinish_taskval_bit", "isreceive_taskval_id",
                              "isreceive_taskval_bit"})
            cols.push_back("svropentask_award_group" + std::to_string(g) + "_" + f);
    for (int g = 0; g < 10; ++g)
        for (const char* f : {"", "_cnt", "_isbind"}) cols.push_back("svropentask_award_group" + std::to_string(g) + "_item0" + f);
    std::string t, marks;
    // One statement fills two lines: the header and a row of zeros of the same width, which goes
    // between the header and the data.
    for (size_t i = 0; i < cols.size(); ++i) t += (i ? "\t" : "") + cols[i], marks += i ? "\t0" : "0";
    t += "\r\n" + marks + "\r\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        const SotRow& row = rows[r];
        // Ids follow the position in the vector, starting at 1, so the tests' task 3 is the third
        // row given.
        t += std::to_string(r + 1) + "\t" + std::to_string(row.taskBegin) + "\t" + std::to_string(row.taskEnd) + "\t" +
             std::to_string(row.awardBegin) + "\t" + std::to_string(row.awardEnd) + "\t" + std::to_string(row.isRank);
        for (int g = 0; g < 10; ++g) {
            const bool has = g < static_cast<int>(row.groups.size());
            // All ten groups are written, missing ones with empty cells, to keep every row as wide
            // as the header. The bits depend on the group alone: group 0 of one task shares its
            // finished and received bits with group 0 of every other task.
            t += std::string("\t") + (has ? "group" : "") + "\t" + (has ? row.groups[g][0] : "") + "\t60\t" +
                 std::to_string(g) + "\t61\t" + std::to_string(g);
        }
        for (int g = 0; g < 10; ++g) {
            const bool has = g < static_cast<int>(row.groups.size());
            t += "\t" + (has ? row.groups[g][1] : "") + "\t" + (has ? row.groups[g][2] : "0") + "\t1";
        }
        t += "\r\n";
    }
    return t;
}

SItemTemplateId T(i32 g, i32 d) { return SItemTemplateId{g, d, 0, 0}; }

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Fixture for promotions on a running world. Task rows 1 to 5 are, in order, a one-day window,
// rank awards, collectable items, an award window already closed, and an item without a stack
// size.
class Promotions : public WorldPlayers {
protected:
    void SetUp() override {
        // The item pool, the factories and the opening time are set before the base SetUp, because
        // that call starts the world which uses them.
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 512));
        g_Items.blocks = 512;
        SSetCfgSubMgrFactory(orvtest::PlayerAndItemSubMgr);
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            if (slot == SWM_FIRSTGIFT) return SMakeWorldTaskWorldModule(slot);
            if (slot == SWM_RANKING || slot == SWM_GMCMD || slot == SWM_MAILAGENT) return SMakeWorldSocietyWorldModule(slot);
            return nullptr;
        };
        SChgCenterComShrData(kSlotOpenTime, static_cast<i32>(kOpen));
        WorldPlayers::SetUp();
    }
    // The world goes down first: items still held by players lie in the pool, so the pool is
    // cleared only after them.
    void TearDown() override {
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
        SChgCenterComShrData(kSlotOpenTime, 0);
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        SSetCfgSubMgrFactory(nullptr);
    }
    void BeforeCfgLoad() override {
        // Potions stack by 10, scrolls not at all; a rune's row gives no stack size. Only scrolls are worth a
        // log row (the sample's item_log_lv_min is 1).
        orvtest::SItemRow scroll{T(1, 2), 1, "Scroll"};
        scroll.logLevel = 1;
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{T(1, 1), 10, "Potion"}, scroll, {T(1, 3), 0, "Rune"}}), 1);
        ASSERT_EQ(system("mkdir -p settings/task settings/player"), 0);
        ASSERT_EQ(orvtest::RegSampleRankList(g_CfgMgr), 1);
        // The award check takes no time argument and goes by the real clock, so the closed window
        // is worked out from the current time. The open ones end 400000000 seconds after the
        // opening, which is more than twelve years.
        const u32 now = static_cast<u32>(SUnixTimeStamp());
        const i32 past = static_cast<i32>(now - kOpen) - 100;  // an award window that closed 100 s ago
        // A rank parameter starts with the list, the first place and the last place. If one of the
        // two places is 0, the other stands alone: 7|0|5 means place 5 and 7|12|0 means place 12.
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/task/svropentask.txt",
            SotTable({{0, 86400, 0, 86400, 0, {}},
                      {0, 0, 0, 400000000, 1,
                       {{"7|0|5|0|0", "1,2,0,0", "1"}, {"7|28|40|0|0", "1,2,0,0", "1"}, {"7|3|1|0|0", "1,2,0,0", "1"},
                        {"7|12|0|0|0", "1,2,0,0", "1"}}},
                      {0, 0, 0, 400000000, 0, {{"", "1,1,0,0", "15"}, {"", "1,2,0,0", "2"}}},
                      {0, 0, 0, past, 0, {{"", "1,1,0,0", "1"}}},
                      {0, 0, 0, 400000000, 0, {{"", "1,3,0,0", "3"}}}})));
        // One row per profession, all alike.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/firstgift.txt",
                                       "firstgift_rs_0\tfirstgift_goodsname0\tfirstgift_goodsnum0\tfirstgift_goodsname1\t"
                                       "firstgift_goodsnum1\r\n0\t0\t0\t0\t0\r\n" +
                                           Repeat("P\t1,1,0,0\t15\t1,2,0,0\t0\r\n", 5)));
        for (const char* name : {"SvrOpenTask", "firstgift"}) ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, name), 1) << name;
    }
    // Removes what an earlier run stored under this name, so that old task bits or items cannot
    // make an award look collected. Having nothing to delete is fine, so the results are not
    // checked.
    SPlayer* Fresh(u32 id, const char* name, u32 slot) {
        Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'");
        Sql(std::string("DELETE FROM role WHERE name = '") + name + "'");
        return Enter(id, name, slot);
    }
    std::vector<std::string> Calls(u32 slot, const std::string& prefix) {
        FlushClients();
        std::vector<std::string> out;
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    // Fills the bag with scrolls until `left` cells stay free.
    void FillBag(SPlayer* p, i32 left) {
        OnWorld([&] {
            // Scrolls do not stack, so each one added takes one free cell. With 20 cells free and
            // left at 1, 19 scrolls are added. A bag with fewer free cells than asked for gets
            // none and fails the check below.
            const i32 n = p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3) - left;
            for (i32 i = 0; i < n; ++i) ASSERT_EQ(p->GMAddItem(1, 2, 0, 0), 1u);
            ASSERT_EQ(p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3), left);
        });
    }
};

TEST_F(Promotions, TheTaskWindowHoldsFromTheOpeningSecondToOneDayAfter) {
    OnWorld([] {
        // Both ends belong to the window: 86400 seconds after the opening is still inside, one
        // second more is outside.
        const std::pair<u32, i32> cases[] = {{kOpen - 1, 0}, {kOpen, 1}, {kOpen + 86400, 1}, {kOpen + 86401, 0}};
        for (const auto& c : cases) EXPECT_EQ(SFirstGiftMgr::IsInSOTWindowAt(1, 0, c.first), c.second) << c.first;
        // Task 9 has no row in the table and counts as outside its window.
        EXPECT_EQ(SFirstGiftMgr::IsInSOTWindowAt(9, 0, kOpen), 0);
        EXPECT_EQ(SFirstGiftMgr::IsInSOTAwardTime(3), 1);
        EXPECT_EQ(SFirstGiftMgr::IsInSOTAwardTime(4), 0);
    });
}

TEST_F(Promotions, RankAwardsMailThePlacesOfTheGroupUpToThirty) {
    std::vector<std::string> got;
    // The start's own refresh answers (empty rankings) come first.
    u32 pending = 1;
    // Waits until no refresh is pending, for up to 5000 rounds with a 2 ms sleep in each. An
    // answer arriving later could replace the rankings filled in below.
    for (int i = 0; i < 5000 && pending; ++i) {
        Pass();
        OnWorld([&] { pending = SGetWorldRankingMgr()->GetPendingRefreshes(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(pending, 0u);
    OnWorld([&] {
        std::vector<std::string> names;
        for (int i = 0; i < 30; ++i) names.push_back("R" + std::to_string(i + 1));
        // Index 28 is place 29, which lies inside the range of group 1.
        names[28] = "";  // an empty name gets nothing
        orvtest::FillRankCache(SGetRankListSet()->GetScoreType(7, -1), names);
        orvtest::FillRankCache(SGetRankListSet()->GetScoreType(8, -1), std::vector<std::string>(11, ""));
        SFirstGiftMgr* mgr = SGetFirstGiftMgr();
        // Group 1 asks for places 28 to 40, but the ranking ends at 30. Group 2 runs from 3 to 1
        // and so covers no place.
        for (i32 g = 0; g < 4; ++g) mgr->SOTRankAward(2, g);
        // Groups are numbered 0 to 9, so 10 is past the end and must add no mail.
        mgr->SOTRankAward(2, 10);
        mgr->SOTRankAward(3, 0);  // not a ranking group: no rank list in its parameter
    });
    Pass();
    for (const orvtest::SentSysMail& m : orvtest::SentSysMails(center.raw)) {
        got.push_back(m.receiver);
        ASSERT_EQ(m.recs.size(), 1u);
        // Genre 1 and detail 2 give 12, the scroll. Each mail holds one bound scroll, as the
        // table's item, count and bind cells say.
        EXPECT_EQ(m.recs[0].genre * 10 + m.recs[0].detail, 12);
        EXPECT_EQ(m.recs[0].count, 1);
        EXPECT_EQ(m.recs[0].bound, 1);
    }
    // Group 0: first rank 0, last 5: place 5 alone. Group 1: places 28 to 40: 28 and 30 (29 is nameless).
    // Group 2: first rank after the last. Group 3: place 12 of list 7.
    EXPECT_EQ(got, (std::vector<std::string>{"R5", "R28", "R30", "R12"}));
}

TEST_F(Promotions, AGroupIsCollectedOnceWhileItsAwardWindowIsOpen) {
    SPlayer* p = Fresh(31, "Sota", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerFirstGift& gift = p->GetFirstGift();
        ForgetSysMsgs(p);
        gift.ReqReceiveAward(3, 0);
        // Message 110 refuses a group whose finished bit is not set; setting bit 0 of value 60
        // then lets the same request through.
        EXPECT_EQ(LastSocietyMsg(p), 110);
        p->GetTask().ChgTaskValBit(60, 0, 1);
        gift.ReqReceiveAward(3, 0);
        // 15 potions by 10: two cells.
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 15);
        // Group 1 of this task holds the scrolls, so none may arrive with group 0.
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 2, 0, 0), 0);
        EXPECT_EQ(p->GetTask().GetTaskValBit(61, 0), 1u);
        gift.ReqReceiveAward(3, 0);
        // Message 111 is for a group already received, as kept in bit 0 of value 61. The potion
        // count must not change.
        EXPECT_EQ(LastSocietyMsg(p), 111);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 15);
        // Finished, but the award window has closed.
        gift.ReqReceiveAward(4, 0);
        // Task 4 shares its bits with task 3, so this group is both finished and received by now.
        // Getting 109 and not 111 shows that the window is checked before the received bit.
        EXPECT_EQ(LastSocietyMsg(p), 109);
        EXPECT_EQ(gift.ChkReceiveSOTItem(99, 0), 1);
    });
    // Four requests were made and one succeeded, so the client is told of success exactly once.
    EXPECT_EQ(Calls(0, "SOTRecSuc"), std::vector<std::string>{"SOTRecSuc(3,0)"});
}

TEST_F(Promotions, ACollectedAwardLogsTheItemsWorthLoggingAndEachGainForAWatchedPlayer) {
    SPlayer* p = Fresh(34, "Spyra", 0);
    ASSERT_NE(p, nullptr);
    const std::string uuid = p->GetUUIDStr();
    ASSERT_TRUE(Sql("DELETE FROM spy_action WHERE role_uuid = '" + uuid + "'"));
    // The log keeps rows from earlier runs, so only ids above this mark count. IFNULL gives 0 when
    // the table is empty. The spy rows are instead deleted for this role beforehand.
    const std::string mark = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    OnWorld([&] {
        // The watch level is set before the awards, since gains made earlier would not be
        // recorded.
        p->SetSpyLv(1);
        p->GetTask().ChgTaskValBit(60, 0, 1);
        p->GetTask().ChgTaskValBit(60, 1, 1);
        p->GetFirstGift().ReqReceiveAward(3, 0);
        p->GetFirstGift().ReqReceiveAward(3, 1);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 15);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 2, 0, 0), 2);
    });
    // Two potion stacks and two scrolls: four gains watched, the two scrolls logged.
    const std::string logged =
        "SELECT COUNT(*) FROM game_log WHERE id > " + mark + " AND event = 217 AND first_id = '" + uuid + "'";
    const std::string spied = "SELECT COUNT(*) FROM spy_action WHERE kind = 29 AND role_uuid = '" + uuid + "'";
    // The rows may reach the database some time after the awards, so both counts are polled until
    // they fit. If they never do, the message shows the last figures.
    EXPECT_TRUE(PassUntil([&] { return LogValue(logged) == "2" && SqlValue(spied) == "4"; }))
        << LogValue(logged) << " logged, " << SqlValue(spied) << " spied";
}

TEST_F(Promotions, AwardsAndTheFirstGiftNeedTheRoomTheirStacksTake) {
    SPlayer* p = Fresh(32, "Gifta", 1);
    ASSERT_NE(p, nullptr);
    OnWorld([&] { p->GetTask().ChgTaskValBit(60, 1, 1); });
    // Group 1 of task 3 is two scrolls: two cells.
    FillBag(p, 1);
    OnWorld([&] {
        // One cell is free and two are needed. The request fails as a whole: the received bit
        // stays 0, so the player can collect later.
        p->GetFirstGift().ReqReceiveAward(3, 1);
        EXPECT_EQ(LastTextMsg(p), 157);
        EXPECT_EQ(p->GetTask().GetTaskValBit(61, 1), 0u);
        // The first gift: 15 potions by 10 take two cells, the scroll of count 0 one more.
        ForgetSysMsgs(p);
        // This flag marks the gift as still to be given. A refusal for lack of room leaves it set;
        // a successful collection clears it.
        p->ChgFlags(kFlagFirstGift, 1);
        p->GetFirstGift().ReqGetGift();
        EXPECT_EQ(LastItemMsg(p), 2);
        EXPECT_EQ(p->GetAttr(SPAA_FLAGS) & kFlagFirstGift, kFlagFirstGift);
    });
    OnWorld([&] {
        // Each removed scroll frees one cell, so the free cells go from 1 to 3, exactly what the
        // gift needs. The scroll is looked up again each time because the one found before is
        // gone.
        for (i32 i = 0; i < 2; ++i) p->GetItemList().RemoveCount(p->GetItemList().FindInItemBox(1, 2, 0, 0)->GetID(), 1, 21, 0, 0);
        ASSERT_EQ(p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3), 3);
        p->GetFirstGift().ReqGetGift();
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 15);
        EXPECT_EQ(p->GetAttr(SPAA_FLAGS) & kFlagFirstGift, 0u);
        // Without the flag nothing more is given.
        p->GetFirstGift().ReqGetGift();
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 15);
    });
}

TEST_F(Promotions, AnAwardWithoutAStackSizeTakesACellAPiece) {
    SPlayer* p = Fresh(33, "Runa", 2);
    ASSERT_NE(p, nullptr);
    OnWorld([&] { p->GetTask().ChgTaskValBit(60, 0, 1); });
    // Three runes need three cells, as a missing stack size counts as one per cell. Two free cells
    // are one too few.
    FillBag(p, 2);
    OnWorld([&] {
        p->GetFirstGift().ReqReceiveAward(5, 0);
        EXPECT_EQ(LastTextMsg(p), 157);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 3, 0, 0), 0);
        // Removing one scroll makes three cells free. The award then fits exactly and leaves none,
        // which shows that the runes did not share a cell.
        p->GetItemList().RemoveCount(p->GetItemList().FindInItemBox(1, 2, 0, 0)->GetID(), 1, 21, 0, 0);
        p->GetFirstGift().ReqReceiveAward(5, 0);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 3, 0, 0), 3);
        EXPECT_EQ(p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3), 0);
        // The bit is set only now: the refused attempt before it did not use up the award.
        EXPECT_EQ(p->GetTask().GetTaskValBit(61, 0), 1u);
    });
}

}  // namespace
