// The game-event log helpers: the row each call queues on the core's log connection (its exact call text),
// the calls that write nothing, and the call stack of unusual money changes.
#include "logging/logic_log_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "core/global_services.h"
#include "core/server_interface_imp.h"
#include "logging/logic_procedure.h"
#include "records/cplayer_shrdata.h"
#include "tests/logging/db_core.h"
#include "world/item/item.h"
#include "tests/world/pet/creature_fixture.h"
#include "tests/world/pet/ride_fixture.h"
#include "world/pet/creature.h"
#include "world/pet/ride.h"
#include "world/player/player.h"

namespace {

constexpr i32 kPlayers = 4;
constexpr i32 kItems = 8;

// Needs the shared test database and builds the pools, tables and connection that the helpers look
// things up in. The helpers take pool indexes for players and items, but pointers for rides and
// creatures, so the latter are made in the tests themselves.
class LogHelper : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        ASSERT_EQ(core.Open(db), 1);
        // The helpers write nothing without installed accessors, as a case below shows, so this
        // comes before any test body.
        SSetLogicLogAccessors(SGetLogicLogAccessors());
        ASSERT_EQ(g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), kPlayers), 1);
        // The pool holds whole pages; every index it can hand out counts.
        g_Players.blocks = g_Players.alloc.GetPageNum() * g_Players.alloc.GetMaxPageNum();
        const char* uuids[] = {"uuid-a", "uuid-b"};
        for (i32 i = 0; i < 2; ++i) {
            i32 idx = g_Players.alloc.AllocIdx();
            ASSERT_GE(idx, 0);
            shared[i].ChgCenterShrIData(SPSC_DB_INDEX, -1);
            // The pool hands out raw blocks, so the player is constructed in place and TearDown
            // has to run its destructor by hand.
            players[i] = new (g_Players.alloc.GetBlock(idx)) SPlayer;
            players[i]->Init(100 + i, "Hero", idx, SLUUID(uuids[i]), nullptr, &shared[i]);
            index[i] = idx;
        }
        ASSERT_EQ(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), kItems), 1);
        g_Items.blocks = g_Items.alloc.GetPageNum() * g_Items.alloc.GetMaxPageNum();
        for (i32 i = 0; i < 2; ++i) {
            i32 idx = g_Items.alloc.AllocIdx();
            ASSERT_GE(idx, 0);
            items[i] = new (g_Items.alloc.GetBlock(idx)) SItem;
            itemIndex[i] = idx;
        }
        items[0]->SetID(77);
        items[0]->SetPoolIndex(itemIndex[0]);
        items[0]->SetTemplateId({1, 2, 3, 40});
        items[0]->SetUUID(SLUUID("item-1"));
        // This count shows up as the 6 in the removed-item row, whose call passes no such number;
        // the added-item calls pass their own 9.
        items[0]->SetAttr(SISA_COUNT, 6);
        // items[1] keeps id 0: absent.
        // Rides read their template's name from the ride table.
        ASSERT_EQ(chdir(rideDir.path().c_str()), 0);
        // Creatures read theirs from the creature table: template 31 is "Wolf".
        std::vector<crttest::Row> pets(31, crttest::CreatureRow("Cub"));
        // Templates are numbered from 1, so entry 30 of the vector is template 31; the 30 entries
        // before it are there to give it that number.
        pets[30] = crttest::CreatureRow("Wolf");
        // The creature tables are written before rides.Open, which is handed the function that
        // registers them.
        crttest::WriteCreatureTables(pets, {}, crttest::CreatureCfgText());
        rides.Open({{{"ride_name", "Swift"}}}, {}, {}, {}, "[RideComVal]\r\n", ridetest::PlayerCfgText(),
                   crttest::RegCreatureTables);
    }
    void TearDown() override {
        // A failed ASSERT in SetUp still leads here, so an entry may be null, and just the objects
        // that were really constructed are destroyed.
        for (SPlayer*& p : players) {
            if (p) p->~SPlayer();
            p = nullptr;
        }
        for (SItem*& it : items) {
            if (it) it->~SItem();
            it = nullptr;
        }
        // Clearing the pools comes after the destructors, because the objects live in the pools'
        // memory. Setting blocks to 0 as well leaves no index in range for a later lookup.
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        core.UnitDBProcs();
        rides.Close();
        ASSERT_EQ(chdir("/"), 0);
    }
    // The call text last built on the log connection.
    static std::string Text() {
        // The call text starts 264 bytes into the record and n counts those bytes too: a record of
        // 300 bytes holds 36 characters of text. With no pending record the result is an empty
        // string, which matches no expected row.
        u32 n = 0;
        const u8* rec = static_cast<SProcedure*>(SGetLogProcedure(-1))->PendingRecord(n);
        return rec ? std::string(reinterpret_cast<const char*>(rec) + 264, n - 264) : std::string();
    }
    // The counter runs on from case to case, so tests compare its value before and after a call
    // and never its absolute value.
    static i32 Rows() { return SGetGlobalService()->GetProcCount(kProcWriteLog); }

    orvtest::DbConfig db;
    orvtest::TempDir rideDir;
    ridetest::RideCfgScope rides;
    logtest::DbCore core;
    // Declared after core because members are destroyed in reverse order: the scope, which holds a
    // pointer to core, ends while core still exists.
    SCurRunnerCoreScope scope{&core, 3};
    // The players are given pointers into this array. TearDown destroys them before the array
    // goes.
    SCWPlayerShrData shared[2];
    SPlayer* players[2] = {};
    SItem* items[2] = {};
    i32 index[2] = {};
    i32 itemIndex[2] = {};
};

// Wraps the argument list in the fixed parts of the call, so that a case spells out just its eight
// columns: event, three ids or names, text, and then a 64-bit, a signed and an unsigned number.
std::string Call(const std::string& args) { return "CALL WriteLog (" + args + ");SELECT @result"; }

TEST_F(LogHelper, RowsOfEachCall) {
    const i32 a = index[0], b = index[1], it = itemIndex[0];
    SRide ride;
    // Of these arguments, 1 and 12 come back in the rows as TmpId=1 and Lv=12; the 9 appears in
    // none of them.
    ASSERT_EQ(ride.Init(9, 1, 12, -1), 1u);
    ride.SetUnaryAttr(ride_unary_color, 3);
    ride.SetUnaryAttr(ride_unary_feedlv, 2);
    ride.SetUUID("ride-1");
    SCreature pet;
    ASSERT_EQ(pet.Init(7, 31), 1u);
    pet.LoadUnaryAttr(creature_unary_fit, 88);
    pet.SetBaseStarP(2);
    const u32 skills[] = {1, 2, 3};
    // Three skills are set here and the rows expect SkillCnt=4, so the printed number is not
    // simply the count passed in.
    pet.SetSkills(skills, 3);
    pet.SetUUID(SLUUID("pet-1"));
    const std::string longText(60, 'q');
    SItemTemplateId tmpl{5, 6, 7, 8};

    // The call is kept as a function, so the loop can read the row counter before it runs.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string text;
    };
    // Argument order and column order differ. Battle score takes 9, 8 and 7 around the event and
    // writes 8, 7, 9. Reputation puts 4000000000 into the signed column, where it becomes
    // 4000000000 - 4294967296 = -294967296. A removed item without a reason writes an empty
    // string, not NULL, and an added item joins 12 and "npc" to "12,npc". Trades take no event
    // argument and write fixed numbers; the money trade names its second player first, the other
    // trades their first.
    const Case cases[] = {
        {"exp", [&] { SLogicLogHelper::LogPlayerExpEvent(a, -20, 11, 5); },
         Call("'11','uuid-a',NULL,NULL,NULL,'-20','5','0'")},
        {"reputation", [&] { SLogicLogHelper::LogPlayerReputaion(a, 9, 12, 4000000000u); },
         Call("'12','uuid-a',NULL,NULL,NULL,'9','-294967296','0'")},
        {"fatigue", [&] { SLogicLogHelper::LogPlayerFatigueEvent(a, 3, 13, 4, 5); },
         Call("'13','uuid-a',NULL,NULL,NULL,'3','4','5'")},
        {"battle score", [&] { SLogicLogHelper::LogBattleScoreEvent(a, 9, 8, 14, 7); },
         Call("'14','uuid-a',NULL,NULL,NULL,'8','7','9'")},
        {"money", [&] { SLogicLogHelper::LogPlayerMoneyEvent(a, 1000000, 15, 2, "shop"); },
         Call("'15','uuid-a',NULL,NULL,'shop','1000000','2','0'")},
        {"common", [&] { SLogicLogHelper::LogPlayerComEvent(a, 16, 1, 2, -3000000000LL, nullptr); },
         Call("'16','uuid-a',NULL,NULL,NULL,'-3000000000','1','2'")},
        {"item", [&] { SLogicLogHelper::LogPlayerComItemEvent(a, it, 17); },
         Call("'17','uuid-a','item-1',NULL,'1,2,3,40','0','0','0'")},
        {"removed item, no reason", [&] { SLogicLogHelper::LogPlayerRmvItem(a, it, 18, 2, nullptr); },
         Call("'18','uuid-a','item-1','','1,2,3,40','2','6','0'")},
        {"added item with a source", [&] { SLogicLogHelper::LogPlayerAddItem(a, it, 19, 1, 9, 12, "npc"); },
         Call("'19','uuid-a','item-1','12,npc','1,2,3,40','1','9','0'")},
        {"added item without one", [&] { SLogicLogHelper::LogPlayerAddItem(a, it, 19, 1, 9, 12, nullptr); },
         Call("'19','uuid-a','item-1','12','1,2,3,40','1','9','0'")},
        {"premium item, text cut to 49",
         [&] { SLogicLogHelper::LogPlayerIBItemEvent(a, 1, 2, 3, 4, 5, 6, 20, SLUUID("ib-1"), longText.c_str()); },
         Call("'20','uuid-a','ib-1','" + std::string(49, 'q') + "','1,2,3,4','6','5','0'")},
        {"ride", [&] { SLogicLogHelper::LogPlayerOpRide(a, &ride, 21); },
         Call("'21','uuid-a','ride-1','Swift','TmpId=1,Color=3,Lv=12,FeedLv=2','0','0','0'")},
        {"creature added", [&] { SLogicLogHelper::LogPlayerAddCreature(a, &pet, 22); },
         Call("'22','uuid-a','pet-1','Wolf','TmpId=31,Fit=88,Star=2,SkillCnt=4','0','0','0'")},
        {"money trade", [&] { SLogicLogHelper::LogTradeMoneyEvent(b, a, 500); },
         Call("'2','uuid-a','uuid-b',NULL,NULL,'500','0','0'")},
        {"item trade", [&] { SLogicLogHelper::LogTradeItemEvent(a, b, tmpl, SLUUID("item-9"), 3, 4); },
         Call("'3','uuid-a','uuid-b','item-9','5,6,7,8','3','4','0'")},
        {"creature trade", [&] { SLogicLogHelper::LogTradeCreatureEvent(b, a, &pet); },
         Call("'199','uuid-b','uuid-a','pet-1','Name=Wolf,Fit=88,Star=2,SkillCnt=4','0','0','0'")},
        {"creature sale", [&] { SLogicLogHelper::LogSaleCreatureEvent(a, b, &pet); },
         Call("'200','uuid-a','uuid-b','pet-1','Name=Wolf,Fit=88,Star=2,SkillCnt=4','0','0','0'")},
        {"ride trade", [&] { SLogicLogHelper::LogTradeRideEvent(a, b, &ride); },
         Call("'220','uuid-a','uuid-b','ride-1','TmpName=Swift,Color=3,Lv=12,FeedLv=2','0','0','0'")},
    };
    for (const Case& c : cases) {
        i32 before = Rows();
        c.call();
        // Exactly one more: a helper that wrote two rows would still leave the right text behind,
        // since Text() shows the last one.
        EXPECT_EQ(Rows(), before + 1) << c.what;
        EXPECT_EQ(Text(), c.text) << c.what;
    }
    // The task row carries the online time of the moment (a second may turn meanwhile).
    auto task = [](u32 online) {
        return Call("'23','uuid-a',NULL,NULL,NULL,'" + std::to_string(online) + "','8','0'");
    };
    // The helper reads the clock somewhere between these two readings. If they are equal or one
    // second apart, its value must be one of them, so either text is accepted.
    u32 t0 = players[0]->GetOnlineTime();
    SLogicLogHelper::LogPlayerTaskEvent(a, 23, 8);
    u32 t1 = players[0]->GetOnlineTime();
    std::string text = Text();
    EXPECT_TRUE(text == task(t0) || text == task(t1)) << text;
}

TEST_F(LogHelper, CallsThatWriteNothing) {
    const i32 a = index[0], b = index[1];
    // Neither object is initialised. That is enough here, because the calls they are passed to are
    // expected to stop at another argument.
    SRide ride;
    SCreature pet;
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // The pool limits are tested from both sides: blocks is the first index out of range, while
    // blocks - 1 is in range but holds no player. An item entry with id 0 counts as absent
    // although an object stands in its block.
    const Case cases[] = {
        {"event -1", [&] { SLogicLogHelper::LogPlayerExpEvent(a, 1, -1, 1); }},
        {"money event -1", [&] { SLogicLogHelper::LogPlayerMoneyEvent(a, 2000000, -1, 1, nullptr); }},
        {"item event -1", [&] { SLogicLogHelper::LogPlayerAddItem(a, itemIndex[0], -1, 1, 1, 1, nullptr); }},
        {"ride event -1", [&] { SLogicLogHelper::LogPlayerOpRide(a, &ride, -1); }},
        {"item index -1", [&] { SLogicLogHelper::LogPlayerComItemEvent(a, -1, 5); }},
        {"item index past the pool", [&] { SLogicLogHelper::LogPlayerRmvItem(a, g_Items.blocks, 5, 1, "x"); }},
        {"item id 0 (a free entry)", [&] { SLogicLogHelper::LogPlayerAddItem(a, itemIndex[1], 5, 1, 1, 1, nullptr); }},
        {"no ride", [&] { SLogicLogHelper::LogPlayerOpRide(a, nullptr, 5); }},
        {"ride of a free player slot", [&] { SLogicLogHelper::LogPlayerOpRide(g_Players.blocks - 1, &ride, 5); }},
        {"no creature", [&] { SLogicLogHelper::LogPlayerRmvCreature(a, nullptr, 5); }},
        {"creature trade with a player out of the pool",
         [&] { SLogicLogHelper::LogTradeCreatureEvent(a, g_Players.blocks, &pet); }},
        {"ride trade without a ride", [&] { SLogicLogHelper::LogTradeRideEvent(a, b, nullptr); }},
        {"no accessors installed",
         [&] {
             SSetLogicLogAccessors(nullptr);
             SLogicLogHelper::LogPlayerExpEvent(a, 1, 11, 1);
             SLogicLogHelper::LogTradeRideEvent(a, b, &ride);
             // Put back within the case, so that a case added after it still runs with accessors
             // and is refused for its own reason.
             SSetLogicLogAccessors(SGetLogicLogAccessors());
         }},
    };
    for (const Case& c : cases) {
        i32 before = Rows();
        // The debug lines are watched as well as the rows. Money event -1 uses 2000000, an amount
        // that would otherwise send a call stack, so the event has to be checked before the stack
        // is sent.
        u32 lines = static_cast<u32>(core.toCenter.size());
        c.call();
        EXPECT_EQ(Rows(), before) << c.what;
        EXPECT_EQ(core.toCenter.size(), lines) << c.what;
    }
}

// Unusual money changes send the call stack as debug lines before the row; ordinary ones send none.
TEST_F(LogHelper, UnusualMoneySendsTheCallStack) {
    struct Case {
        int amount, event;
        bool stack;
    };
    // Events 7 and 65 send the stack even for an amount of 5. For other events the amount must
    // exceed 1000000: 1000001 does, 1000000 does not. The sign counts, so -5000000 stays silent.
    const Case cases[] = {{5, 7, true}, {5, 65, true}, {1000001, 1, true}, {1000000, 1, false}, {-5000000, 8, false}};
    for (const Case& c : cases) {
        // Emptied for each case, or the lines of an earlier stack would be counted again.
        core.toCenter.clear();
        i32 before = Rows();
        SLogicLogHelper::LogPlayerMoneyEvent(index[0], c.amount, c.event, 0, nullptr);
        EXPECT_EQ(Rows(), before + 1);
        if (c.stack) {
            // How many frames a stack has depends on build and platform, so just the bounds are
            // checked: at least one line and no more than ten.
            EXPECT_GE(core.toCenter.size(), 1u) << c.amount << " " << c.event;
            EXPECT_LE(core.toCenter.size(), 10u);
        } else {
            EXPECT_TRUE(core.toCenter.empty()) << c.amount << " " << c.event;
        }
    }
}

}  // namespace
