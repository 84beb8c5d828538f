// World statistics: slot kinds, hooks' indices, and the save cycle on a simulated clock with the rows watched.
#include "world/statistic/world_statistic.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/center_shrdata.h"
#include "core/world_module_mgr.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"

namespace {

// Simulated seconds shared by the tests of this process. Nothing sets the value back, so a test
// has to measure from what it finds, as WholeCycleWithinTheTickBudget does with `start`, and not
// count on 1000000.
u32 g_now = 1000000;
u32 Clock() { return g_now; }

// One written row: `a` to `d` hold the keys, `e` to `h` the figures. The fields stand in the order
// of WriteStat's arguments, and the expected rows are plain brace lists, so swapping two fields
// would silently change what every list means. In {19, 3, 2, 0, 0, 10, 20, 15, 2} the keys are map
// 3 and difficulty 1 stored as 2 (difficulties start at -1), then come minimum 10, maximum 20,
// average 15 and count 2.
struct StatRow {
    int code, a, b, c, d;
    long long e, f, g, h;
    bool operator==(const StatRow&) const = default;
};

// googletest prints a row through this operator when a comparison fails; without it the message
// would show only the raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const StatRow& r) {
    return o << "{" << r.code << ": " << r.a << "," << r.b << "," << r.c << "," << r.d << "; " << r.e << "," << r.f
             << "," << r.g << "," << r.h << "}";
}

// Keeps every row it is handed; `accept` says whether the row counts as queued.
class Watched : public SWorldStatisticMgr {
public:
    Watched() : SWorldStatisticMgr(Clock) {}
    i32 WriteStat(int code, const char* text, int a, int b, int c, int d, long long e, long long f, long long g,
                  long long h, const SBinary& blob, u8*, u32 ctxLen) override {
        // Statistics rows carry numbers only, so any text, blob or context on a row fails the test
        // that caused it.
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(blob.length, 0u);
        EXPECT_EQ(ctxLen, 0u);
        // The row is kept before the answer is given, so refused rows show up in `rows` too; a
        // test that switches `accept` has to clear the list itself.
        rows.push_back({code, a, b, c, d, e, f, g, h});
        return accept;
    }
    // Runs the cycle once a simulated second until it is over; the number of ticks.
    int RunCycle(int limit = 200) {
        // Needs a cycle already started by RestartSave: with the cursor at 0 the loop does not run
        // and 0 comes back. The clock moves before each Active call so that every tick falls in a
        // new second, and `limit` ends the loop if the cursor never gets back to 0.
        int ticks = 0;
        while (GetSaveCursor() != 0 && ticks < limit) {
            ++g_now;
            Active();
            ++ticks;
        }
        return ticks;
    }
    std::vector<StatRow> rows;
    i32 accept = 1;
};

std::unique_ptr<Watched> Make() { return std::make_unique<Watched>(); }

TEST(WorldStatistic, SlotKinds) {
    auto s = Make();
    // A plain counter adds the size of the amount without its sign, so -5 counts as 5. An amount
    // of 0 and an index at either end outside the table change nothing.
    s->CounterChg(10, -5);
    EXPECT_EQ(s->GetCounter(10), 5);
    s->CounterChg(10, 0);
    s->CounterChg(-1, 3);
    s->CounterChg(kStatCounterCount, 3);
    EXPECT_EQ(s->GetCounter(10), 5);
    // The size of INT_MIN does not fit an int, so the amount has to be widened to 64 bits before
    // its sign is dropped.
    s->CounterChg(11, INT_MIN);
    EXPECT_EQ(s->GetCounter(11), 2147483648LL);

    // In a minimum slot 0 means "no value yet": the first amount is taken whatever it is, later
    // ones only if smaller. A 0 is therefore no usable amount, and slot 21 keeps its 7.
    s->MinChg(20, -4);
    EXPECT_EQ(s->GetCounter(20), -4);
    s->MinChg(20, 3);
    EXPECT_EQ(s->GetCounter(20), -4);
    s->MinChg(20, -9);
    EXPECT_EQ(s->GetCounter(20), -9);
    s->MinChg(21, 7);
    s->MinChg(21, 0);
    EXPECT_EQ(s->GetCounter(21), 7);

    // A maximum slot has no such empty state. It starts from a real 0, so a negative amount never
    // shows.
    s->MaxChg(30, -2);
    EXPECT_EQ(s->GetCounter(30), 0);
    s->MaxChg(30, 6);
    s->MaxChg(30, 4);
    EXPECT_EQ(s->GetCounter(30), 6);
}

// Each hook's keys land on the indices of its region; keys out of bounds change nothing.
TEST(WorldStatistic, HooksFeedTheirIndices) {
    struct Case {
        const char* what;
        void (*hook)(SWorldStatisticMgr&);
        std::map<u32, i64> changed;
    };
    // `changed` lists every counter that may differ from 0, and an empty map means the hook must
    // ignore its keys. Money goes to its own index and, for some ids, to a total as well: id 12
    // feeds 12 and 0, id 45 feeds 45 and 41, while id 2 lands twice on index 2, giving 5 + 5 = 10.
    // Groups of four slots hold minimum, maximum, sum and count, which is why a single map entry
    // of 5 reads 5, 5, 5, 1.
    const Case cases[] = {
        {"money id 2", [](SWorldStatisticMgr& s) { s.ConcurrencyComChg(2, 5); }, {{2, 10}}},
        {"money id 12", [](SWorldStatisticMgr& s) { s.ConcurrencyComChg(12, 5); }, {{12, 5}, {0, 5}}},
        {"money id 39", [](SWorldStatisticMgr& s) { s.ConcurrencyComChg(39, 7); }, {{39, 7}}},
        {"money id 45", [](SWorldStatisticMgr& s) { s.ConcurrencyComChg(45, -7); }, {{45, 7}, {41, 7}}},
        {"money id 71", [](SWorldStatisticMgr& s) { s.ConcurrencyComChg(71, 1); }, {}},
        {"map 0", [](SWorldStatisticMgr& s) { s.MapEnterChg(0, 0, 5); }, {}},
        {"map 512", [](SWorldStatisticMgr& s) { s.MapEnterChg(512, 0, 5); }, {}},
        {"difficulty 3", [](SWorldStatisticMgr& s) { s.MapEnterChg(1, 3, 5); }, {}},
        {"map 1 difficulty -1", [](SWorldStatisticMgr& s) { s.MapEnterChg(1, -1, 5); },
         {{75, 5}, {76, 5}, {77, 5}, {78, 1}}},
        {"map progress", [](SWorldStatisticMgr& s) { s.MapProcessChg(1, -1, 9, 2); }, {{8276, 2}}},
        {"map end and its maximum", [](SWorldStatisticMgr& s) {
             // Kinds 5 and 6 sit side by side, the second fed through the call that keeps a
             // maximum. Kind 7 is out of bounds, so the third call must leave no trace.
             s.MapEndChg(511, 2, 5, 1);
             s.MapEndMaxChg(511, 2, 6, 9);
             s.MapEndChg(1, 0, 7, 1);
         },
         {{43053, 1}, {43054, 9}}},
        {"task received 3071", [](SWorldStatisticMgr& s) { s.TaskRcvChg(3071, 4); },
         {{55363, 4}, {55364, 4}, {55365, 4}, {55366, 1}}},
        {"task 0", [](SWorldStatisticMgr& s) { s.TaskCompChg(0, 4); }, {}},
        {"task total", [](SWorldStatisticMgr& s) { s.TaskTotalChg(1, 3, -2); }, {{67662, 2}}},
        {"equipment level 23", [](SWorldStatisticMgr& s) { s.EquipEnhanceChg(23, 4, 5); },
         {{84160, 4}, {84161, 5}, {84162, 1}}},
        {"player level", [](SWorldStatisticMgr& s) { s.PlayerLvChg(99, 4, 100); },
         {{86159, 100}, {86160, 100}, {86161, 100}, {86162, 1}}},
        {"item colour", [](SWorldStatisticMgr& s) { s.CommonItemColorChg(2, -3, 0); }, {{86163, -3}}},
        {"map colour kind 0", [](SWorldStatisticMgr& s) { s.CommonMapColorChg(1, -1, 2, 5, 0); },
         {{86179, 5}, {86167, 5}}},
        {"map colour kind 1", [](SWorldStatisticMgr& s) { s.CommonMapColorChg(511, 2, 5, -1, 1); },
         {{102546, -1}, {86178, -1}}},
        {"talent 257", [](SWorldStatisticMgr& s) { s.CommonTalentAddP(257, 10); }, {}},
        {"talent 256", [](SWorldStatisticMgr& s) { s.CommonTalentAddP(256, 10); },
         {{762530, 10}, {762531, 10}, {762532, 10}, {762533, 1}}},
        {"player kill 4 by 4", [](SWorldStatisticMgr& s) { s.CommonPVPDeath(4, 4, 50); },
         {{762690, 50}, {762691, 50}, {762692, 50}, {762693, 1}}},
        {"creature", [](SWorldStatisticMgr& s) { s.CommonCreatureOut(1, 0); }, {{762694, 1}}},
        {"activity", [](SWorldStatisticMgr& s) {
             // Two equal scores tell the slots apart: count 2, sum 60, maximum 30. The slot before
             // them, 765378, holds the sign-ups and stays 0 here.
             s.CommonActivityChg(7, 2, 30);
             s.CommonActivityChg(7, 2, 30);
         },
         {{765379, 2}, {765380, 60}, {765381, 30}}},
        {"activity 3072", [](SWorldStatisticMgr& s) { s.CommonActivityChg(3072, 0, 30); }, {}},
    };
    // Each case gets a fresh manager and the whole table is scanned, so a hook that also writes
    // into a neighbouring region fails as well.
    for (const Case& c : cases) {
        auto s = Make();
        c.hook(*s);
        std::map<u32, i64> seen;
        for (u32 i = 0; i < kStatCounterCount; ++i)
            if (s->GetCounter(i)) seen[i] = s->GetCounter(i);
        EXPECT_EQ(seen, c.changed) << c.what;
    }
}

TEST(WorldStatistic, AttributesOnlyWhileSwitchedOn) {
    auto s = Make();
    int values[62];
    for (int i = 0; i < 62; ++i) values[i] = i + 1;
    // The switch lives in shared data outside the manager, so it is put back after use; otherwise
    // later tests would run with it changed.
    i32 old = SGetCenterComShrData(SCSD_ATTR_STAT_ON);
    // Only the value 1 switches the collection on; 2 is not 0 and still counts nothing.
    SChgCenterComShrData(SCSD_ATTR_STAT_ON, 2);
    s->CommonAttrValues(1, 2, values);
    EXPECT_EQ(s->GetCounter(777642 + 18600 + 372 + 2), 0);
    SChgCenterComShrData(SCSD_ATTR_STAT_ON, 1);
    s->CommonAttrValues(1, 2, values);
    // The first key 5 is past the end, and the counters below show that only the call before it
    // was taken.
    s->CommonAttrValues(5, 2, values);
    SChgCenterComShrData(SCSD_ATTR_STAT_ON, old);
    // The offset for keys 1 and 2: 62 values of three slots make 186 counters, and 100 such blocks
    // make 18600, so 1 * 18600 + 2 * 186 = 18600 + 372.
    u32 base = 777642 + 18600 + 372;
    EXPECT_EQ(s->GetCounter(base), 1);
    EXPECT_EQ(s->GetCounter(base + 2), 1);
    EXPECT_EQ(s->GetCounter(base + 3 * 61), 62);
    EXPECT_EQ(s->GetCounter(base + 3 * 61 + 1), 62);

    // Written as the range attribute for indices 60 and 61.
    s->RestartSave();
    s->RunCycle();
    int range = 0;
    for (const StatRow& r : s->rows) {
        ASSERT_EQ(r.code, 70);
        EXPECT_EQ(r.a, 1);
        EXPECT_EQ(r.b, 2);
        // Two of the 62 rows carry their position in `d` with -1 in `c`: index 60 becomes d = 0
        // with value 61, and index 61 becomes d = 1 with value 62.
        if (r.d >= 0) {
            EXPECT_EQ(r.c, -1);
            EXPECT_EQ(r.e, 61 + r.d);
            ++range;
        }
    }
    EXPECT_EQ(s->rows.size(), 62u);
    EXPECT_EQ(range, 2);
}

// The examples of each group's row, and which entries wait or are lost.
TEST(WorldStatistic, RowsOfACycle) {
    auto s = Make();
    s->ConcurrencyComChg(12, 5);
    s->MapEnterChg(3, 1, 10);
    s->MapEnterChg(3, 1, 20);
    s->PlayerLvChg(5, 1, 0);     // minimum 0, count 1: neither written nor cleared
    s->TaskTotalChg(9, 2, 40);   // kind 0 still 0: waits
    s->CommonActivityChg(7, 2, 30);
    s->CommonActivityChg(7, 2, 50);
    for (int i = 0; i < 3; ++i) s->ActivitySignup(7, 1);
    s->CommonPVPDeath(1, 2, 30);
    s->CommonPVPDeath(1, 2, 40);
    s->MapProcessChg(2, 0, 4, 2);
    s->MapProcessChg(2, 0, 0, 9);
    s->MapEndChg(2, 0, 5, 2);
    s->MapEndChg(2, 0, 4, 7);
    s->CommonItemColorChg(3, 4, 2);
    s->EquipEnhanceChg(2, 10, 20);
    s->EquipEnhanceChg(2, 20, 40);
    s->CommonCreatureOut(3, 2);

    s->RestartSave();
    // RestartSave writes and clears the money counters, indices 0 to 74, on the spot; the ticks
    // then walk on from 75. That is why the money rows are checked and dropped before RunCycle.
    EXPECT_EQ(s->GetSaveCursor(), 75u);
    std::vector<StatRow> start = {{0, 0, 0, 0, 0, 5, 0, 0, 0}, {3, 0, 0, 0, 0, 5, 0, 0, 0}};
    EXPECT_EQ(s->rows, start);
    EXPECT_EQ(s->GetCounter(0), 0);
    EXPECT_EQ(s->GetCounter(12), 0);
    s->rows.clear();
    int ticks = s->RunCycle();
    // A dozen rows still take some 40 ticks or more, because walking over empty counters uses up a
    // tick as well.
    EXPECT_GE(ticks, 40);
    EXPECT_LE(ticks, 60);
    std::vector<StatRow> want = {
        {19, 3, 2, 0, 0, 10, 20, 15, 2},
        {20, 2, 1, 0, 0, 4, 0, 0, 0},
        {23, 2, 1, 0, 0, 9, 0, 0, 0},
        {44, 2, 1, 0, 0, 0, 0, 0, 0},
        {21, 2, 1, 0, 0, 0, 0, 0, 0},
        {22, 2, 1, 0, 0, 2, 0, 3, 0},
        {42, 2, 0, 0, 0, 15, 30, 0, 0},
        {47, 0, 0, 0, 0, 0, 4, 0, 0},
        {63, 1, 2, 0, 0, 40, 30, 35, 2},
        {64, 3, 0, 0, 0, 0, 0, 1, 0},
        {69, 7, 0, 0, 0, 3, 40, 50, 2},
    };
    EXPECT_EQ(s->rows, want);
    // The player-level index is 4 * (100 * second key + first key) plus the slot, here 4 * (100 *
    // 1 + 5) + 3 for the count.
    EXPECT_EQ(s->GetCounter(84163 + 4 * 105 + 3), 1);  // the player-level count stays
    EXPECT_EQ(s->GetCounter(67655 + 36 + 2), 40);      // the task total waits
    EXPECT_EQ(s->GetCounter(765379), 0);
}

// With the rows refused: "always" groups lose their entries, the others keep them for the next cycle.
TEST(WorldStatistic, RefusedRowsAreKeptOnlyWhereClearedOnSuccess) {
    auto s = Make();
    s->accept = 0;
    s->ConcurrencyComChg(12, 5);
    s->MapEnterChg(3, 1, 10);
    s->CommonActivityChg(7, 2, 30);
    s->CommonItemColorChg(2, 4, 0);
    s->CommonItemColorChg(3, 4, 0);
    s->RestartSave();
    s->RunCycle();
    EXPECT_EQ(s->GetCounter(12), 0);
    EXPECT_EQ(s->GetCounter(75 + 4 * 2 + 32 + 3), 0);
    EXPECT_EQ(s->GetCounter(765379), 1);
    // The four colours, 2 to 5, share one row but not one fate: after a refusal colour 2 stays
    // while colour 3 is cleared. The next cycle's row of code 45 therefore holds 4 for colour 2
    // and 0 for colour 3.
    EXPECT_EQ(s->GetCounter(86163), 4);  // colour 2 waits for a written row
    EXPECT_EQ(s->GetCounter(86164), 0);
    s->accept = 1;
    s->rows.clear();
    s->RestartSave();
    s->RunCycle();
    std::vector<StatRow> want = {{45, 0, 0, 0, 0, 4, 0, 0, 0}, {69, 7, 0, 0, 0, 0, 30, 30, 1}};
    EXPECT_EQ(s->rows, want);
}

// A whole cycle on the simulated clock: it starts after 900 s, every tick keeps to its budgets (one entry may
// go past them), every region with an entry is written, and nothing is left afterwards.
TEST(WorldStatistic, WholeCycleWithinTheTickBudget) {
    auto s = Make();
    for (unsigned map = 1; map <= 511; ++map)
        for (int d = -1; d <= 2; ++d) s->MapEnterChg(map, d, 7);  // 2044 rows of code 19
    for (unsigned map = 1; map <= 100; ++map) s->MapProcessChg(map, 0, 4, 1);  // 100 x 3 rows of weight 3
    s->ConcurrencyComChg(60, 3);
    s->MapEndChg(9, 2, 5, 1);
    s->TaskRcvChg(1, 2);
    s->TaskCompChg(3071, 2);
    // Kind 0 is set here on purpose: a task total with kind 0 still at 0 would wait, and the check
    // for an empty table at the end would fail.
    s->TaskTotalChg(5, 0, 1);
    s->EquipEnhanceChg(0, 1, 1);
    s->PlayerLvChg(0, 0, 5);
    for (int kind = 0; kind < 4; ++kind) s->CommonItemColorChg(5, 1, kind);
    // A map colour also counts among the item colours, kind 0 under code 46 and kind 1 under code
    // 48. Those rows exist already through the loop above, so both codes still appear once.
    s->CommonMapColorChg(511, 2, 2, 1, 0);
    s->CommonMapColorChg(1, -1, 2, 1, 1);
    s->CommonTalentAddP(1, 3);
    s->CommonPVPDeath(0, 0, 1);
    s->CommonCreatureOut(127, 0);
    s->CommonActivityChg(3071, 1, 4);
    i32 old = SGetCenterComShrData(SCSD_ATTR_STAT_ON);
    SChgCenterComShrData(SCSD_ATTR_STAT_ON, 1);
    int values[62] = {};
    // The other 61 values are 0 and are written all the same, hence the 62 rows of code 70
    // expected below.
    values[0] = 1;
    s->CommonAttrValues(4, 99, values);
    SChgCenterComShrData(SCSD_ATTR_STAT_ON, old);

    const std::map<int, int> weight = {{19, 1}, {20, 3}, {23, 3}, {44, 3}, {21, 2}, {22, 2}, {49, 2}, {50, 2}};
    u32 start = g_now;
    for (int i = 0; i < 900; ++i) {
        ++g_now;
        s->Active();
    }
    EXPECT_EQ(s->GetSaveCursor(), 0u) << "a cycle starts only after more than 900 s";
    ++g_now;
    s->Active();
    ASSERT_EQ(s->GetSaveCursor(), 75u);
    EXPECT_EQ(s->GetLastSaveStart(), start + 901);
    std::vector<StatRow> money = {{10, 0, 0, 0, 0, 3, 0, 0, 0}, {15, 0, 0, 0, 0, 3, 0, 0, 0}};
    EXPECT_EQ(s->rows, money);  // written at the start, outside the budgets
    s->rows.clear();

    std::map<int, int> perCode;
    int ticks = 0;
    while (s->GetSaveCursor() != 0 && ticks < 200) {
        size_t before = s->rows.size();
        ++g_now;
        s->Active();
        ++ticks;
        int used = 0;
        for (size_t i = before; i < s->rows.size(); ++i) {
            auto w = weight.find(s->rows[i].code);
            used += w == weight.end() ? 1 : w->second;
            ++perCode[s->rows[i].code];
        }
        // An entry may begin while the budget is not yet used up, at 119 at most, and then adds 3
        // * 3 = 9, which gives 128.
        EXPECT_LE(used, 120 + 8) << "tick " << ticks;  // the budget, plus one entry of three rows of weight 3
    }
    EXPECT_EQ(s->GetSaveCursor(), 0u);
    EXPECT_GE(ticks, 50);
    EXPECT_LE(ticks, 80);
    const std::map<int, int> want = {{19, 2044}, {20, 100}, {23, 100}, {44, 100}, {21, 1}, {22, 1}, {24, 1},
                                     {25, 1},    {26, 1},   {42, 1},   {43, 1},   {45, 1}, {46, 1}, {47, 1},
                                     {48, 1},    {49, 1},   {50, 1},   {60, 1},   {63, 1}, {64, 1}, {69, 1},
                                     {70, 62}};
    EXPECT_EQ(perCode, want);
    for (u32 i = 0; i < kStatCounterCount; ++i) ASSERT_EQ(s->GetCounter(i), 0) << "index " << i;
}

TEST(WorldStatistic, ShutdownRunsAFinalCycleFromTheStart) {
    auto s = Make();
    EXPECT_EQ(s->ShutdownLoop(), 0u);
    s->CommonActivityChg(7, 2, 30);
    s->RestartSave();
    // Drives the walk directly, without the clock, until it has passed the start of the activity
    // region at 765354.
    for (int i = 0; i < 45; ++i) s->ProcessCurSave();
    EXPECT_GT(s->GetSaveCursor(), 765354u);  // the activity was written by this cycle
    // This score lies behind the cursor, so the running cycle would miss it. NotifyShutdown has to
    // start over from 75, and the second row then holds 20 and not 50, since the first 30 were
    // cleared when written.
    s->CommonActivityChg(7, 2, 20);
    s->NotifyShutdown();
    EXPECT_EQ(s->GetSaveCursor(), 75u);
    EXPECT_EQ(s->IsShutdown(), 1u);
    int passes = 0;
    while (s->ShutdownLoop() == 0 && passes < 200) ++passes;
    EXPECT_EQ(s->GetSaveCursor(), 0u);
    ASSERT_EQ(s->rows.size(), 2u);
    EXPECT_EQ(s->rows[1], (StatRow{69, 7, 0, 0, 0, 0, 20, 20, 1}));
    EXPECT_EQ(s->ShutdownLoop(), 1u);

    // Past 120 s the final cycle is abandoned.
    auto late = Make();
    late->NotifyShutdown();
    EXPECT_EQ(late->ShutdownLoop(), 0u);
    g_now += 121;
    // The answer 1 means that the shutdown need not wait any longer, not that everything was
    // saved: the cursor is still inside the table.
    EXPECT_EQ(late->ShutdownLoop(), 1u);
    EXPECT_NE(late->GetSaveCursor(), 0u);
}

// The world's scripts reach the module as "StatMgr" with its four methods; the slot maker makes it only for
// the statistics slot.
TEST(WorldStatistic, ScriptMethodsAndSlot) {
    auto s = Make();
    IScriptEnv* env = SCreateScriptEnv("World1", 1);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(tolua_orv_world_all_open(env->GetState()), 1);
    ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{static_cast<SWorldStatisticMgr*>(s.get()), "SWorldStatisticMgr"}), 1u);
    ASSERT_EQ(env->SetGlobal("StatMgr"), 1u);
    // Scores are cut to whole numbers, so 30 and 50.9 give a sum of 80 and a maximum of 50.
    EXPECT_EQ(env->DoString("StatMgr:ActiveScoreChg(7, 30) StatMgr:ActiveScoreChg(7, 50.9) "
                            "for i = 1, 3 do StatMgr:ActivitySignup(7, 1) end "
                            "StatMgr:PlantGain(3) StatMgr:PlantStolen(3)"),
              1u);
    // The script state holds a bare pointer to the manager in "StatMgr", so it is released while
    // `s` still lives.
    env->Release();
    EXPECT_EQ(s->GetCounter(765378), 3);
    EXPECT_EQ(s->GetCounter(765379), 2);
    EXPECT_EQ(s->GetCounter(765380), 80);
    EXPECT_EQ(s->GetCounter(765381), 50);

    for (u32 slot = 0; slot < SWM_COUNT; ++slot) {
        // The maker hands over ownership, and the unique_ptr frees the module; for the other slots
        // it holds null.
        std::unique_ptr<IWorldLogicModule> m(SMakeWorldStatisticWorldModule(slot));
        EXPECT_EQ(m != nullptr, slot == SWM_STATISTIC) << slot;
        if (m) {
            EXPECT_NE(dynamic_cast<SWorldStatisticMgr*>(m.get()), nullptr);
        }
    }
}

}  // namespace
