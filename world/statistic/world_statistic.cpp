/*
 * Gathers the world's game figures in one flat counter array and writes them to the log database
 * in slices. Hooks check their keys and turn them into a counter index; the slot kinds then add,
 * or keep a minimum or maximum. Ticks move one shared cursor through the array, and the save
 * function owning the region under it turns entries into rows and clears them. Hook formulas and
 * region bounds describe the same layout, so they must change together. Shut-down drives the same
 * walk to its end or to a time limit.
 */
#include "world/statistic/world_statistic.h"

#include <new>

#include "core/center_shrdata.h"
#include "core/global_services.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_core.h"
#include "logging/logic_procedure.h"
#include "world/npc/npc.h"

namespace {

constexpr u32 kSaveInterval = 900;   // seconds between cycle starts
constexpr u32 kShutdownLimit = 120;  // seconds the final cycle may take
// Both budgets are per tick: steps bound the counters scanned, rows bound the load on the log
// database. Whichever runs out first ends the tick.
constexpr i32 kTickSteps = 16392;
constexpr i32 kTickRows = 120;
constexpr u32 kFirstMapEntry = 75;
constexpr u32 kLastIndex = 873712;  // a cycle is over once the cursor is past it

// The upper bounds keep the index formulas inside their regions; a negative id cast to unsigned
// becomes huge and is rejected as well.
bool MapKeys(unsigned map, int difficulty) { return map >= 1 && map <= 511 && difficulty >= -1 && difficulty <= 2; }
bool TaskKey(unsigned task) { return task >= 1 && task <= 3071; }
// Averages are taken only where the divisor is known not to be 0.
long long Avg(i64 sum, i64 count) { return count ? sum / count : 0; }

u32 UnixClock() { return static_cast<u32>(SUnixTimeStamp()); }

}  // namespace

SWorldStatisticMgr::SWorldStatisticMgr(SClockFn clock) : m_clock(clock ? clock : UnixClock) {
    m_lastSave = Now();
}

u32 SWorldStatisticMgr::Now() const { return m_clock(); }

u32 SWorldStatisticMgr::Init() {
    if (!SRegTimeTask(STTL_1000MS, ActiveInvoker, this)) return 0;
    if (!SPublishScriptGlobal(this, "SWorldStatisticMgr", "StatMgr")) return 0;
    for (i64& c : m_counter) c = 0;
    m_lastSave = Now();
    m_cursor = 0;
    m_shutdown = 0;
    return 1;
}

// ---- slot kinds ----

void SWorldStatisticMgr::CounterChg(int index, int value) {
    if (value == 0 || index < 0 || static_cast<u32>(index) >= kStatCounterCount) return;
    // The magnitude in 64 bits: -INT32_MIN does not exist in 32.
    i64 v = value;
    m_counter[index] += v < 0 ? -v : v;
}

// An empty slot is 0, which is why a value of 0 is never recorded: it could not be told from "no
// value yet".
void SWorldStatisticMgr::MinChg(int index, int value) {
    if (value == 0 || index < 0 || static_cast<u32>(index) >= kStatCounterCount) return;
    i64& slot = m_counter[index];
    if (slot == 0 || value < slot) slot = value;
}

void SWorldStatisticMgr::MaxChg(int index, int value) {
    if (value == 0 || index < 0 || static_cast<u32>(index) >= kStatCounterCount) return;
    i64& slot = m_counter[index];
    if (value > slot) slot = value;
}

// A value of 0 leaves minimum, maximum and sum alone but still counts. After 0 and then 10 the
// group holds 10, 10, 10, 2, and its saved average is 5.
void SWorldStatisticMgr::Group4(u32 first, int value) {
    int i = static_cast<int>(first);
    MinChg(i, value);
    MaxChg(i + 1, value);
    CounterChg(i + 2, value);
    CounterChg(i + 3, 1);
}

// ---- hooks ----

void SWorldStatisticMgr::ConcurrencyComChg(int id, int amount) {
    if (id < 0 || id > 70) return;
    CounterChg(id, amount);
    if (id <= 38) CounterChg(id % 4, amount);
    else if (id >= 40) CounterChg(40 + id % 4, amount);
}

// The first valid keys land on the region's first counter: map 1, difficulty -1 gives 59 + 16 + 0
// = 75, which is kFirstMapEntry. Each map takes 16 counters, four groups of four.
void SWorldStatisticMgr::MapEnterChg(unsigned map, int difficulty, int value) {
    if (!MapKeys(map, difficulty)) return;
    Group4(59 + 16 * map + 4 * static_cast<u32>(difficulty + 1), value);
}

void SWorldStatisticMgr::MapProcessChg(unsigned map, int difficulty, int slot, int value) {
    if (!MapKeys(map, difficulty) || slot < 0 || slot > 9) return;
    CounterChg(static_cast<int>(8227 + 40 * map + 10 * static_cast<u32>(difficulty + 1)) + slot, value);
}

void SWorldStatisticMgr::MapEndChg(unsigned map, int difficulty, int slot, int value) {
    if (!MapKeys(map, difficulty) || slot < 0 || slot > 6) return;
    CounterChg(static_cast<int>(28719 + 28 * map + 7 * static_cast<u32>(difficulty + 1)) + slot, value);
}

// Works on the same slots as MapEndChg. SaveMapEnd divides slots 0..4 by slot 5, so slot 6 is the
// one that carries a maximum through to its row unchanged.
void SWorldStatisticMgr::MapEndMaxChg(unsigned map, int difficulty, int slot, int value) {
    if (!MapKeys(map, difficulty) || slot < 0 || slot > 6) return;
    MaxChg(static_cast<int>(28719 + 28 * map + 7 * static_cast<u32>(difficulty + 1)) + slot, value);
}

void SWorldStatisticMgr::TaskRcvChg(unsigned task, int value) {
    if (TaskKey(task)) Group4(43079 + 4 * task, value);
}

void SWorldStatisticMgr::TaskCompChg(unsigned task, int value) {
    if (TaskKey(task)) Group4(55367 + 4 * task, value);
}

void SWorldStatisticMgr::TaskTotalChg(unsigned task, int kind, int value) {
    if (TaskKey(task) && kind >= 0 && kind <= 3) CounterChg(static_cast<int>(67655 + 4 * task) + kind, value);
}

void SWorldStatisticMgr::EquipEnhanceChg(int level, int first, int second) {
    if (level < 0 || level > 23) return;
    int i = 84091 + 3 * level;
    CounterChg(i, first);
    CounterChg(i + 1, second);
    CounterChg(i + 2, 1);
}

void SWorldStatisticMgr::PlayerLvChg(int level, int profession, unsigned int value) {
    if (level < 0 || level > 99 || profession < 0 || profession > 4) return;
    Group4(static_cast<u32>(84163 + 4 * (100 * profession + level)), static_cast<int>(value));
}

void SWorldStatisticMgr::CommonItemColorChg(int colour, int delta, int kind) {
    if (colour < 2 || colour > 5 || kind < 0 || kind > 3 || delta == 0) return;
    // Added directly because CounterChg would take the magnitude and turn a loss into a gain. The
    // key checks are the bounds check here: the index runs from 86163 (kind 0, colour 2) to 86178
    // (kind 3, colour 5).
    m_counter[86161 + 4 * kind + colour] += delta;
}

void SWorldStatisticMgr::CommonMapColorChg(unsigned map, int difficulty, int colour, int delta, int kind) {
    if (!MapKeys(map, difficulty) || colour < 2 || colour > 5 || (kind != 0 && kind != 1) || delta == 0) return;
    u32 base = kind == 0 ? 86163 : 94355;
    m_counter[base + 16 * map + 4 * static_cast<u32>(difficulty + 1) + static_cast<u32>(colour - 2)] += delta;
    // Keeps the totals over all maps in step with the per-map counters; the keys passed on have
    // already met that hook's own bounds.
    CommonItemColorChg(colour, delta, kind == 0 ? 1 : 3);
}

void SWorldStatisticMgr::CommonTalentAddP(unsigned talent, int value) {
    if (talent >= 1 && talent <= 256) Group4(761506 + 4 * talent, value);
}

void SWorldStatisticMgr::CommonPVPDeath(int victim, int killer, int value) {
    if (victim < 0 || victim > 4 || killer < 0 || killer > 4) return;
    Group4(static_cast<u32>(762594 + 20 * victim + 4 * killer), value);
}

void SWorldStatisticMgr::CommonCreatureOut(unsigned kind, int sub) {
    if (kind < 1 || kind > 127 || sub < 0 || sub > 2) return;
    CounterChg(static_cast<int>(762691 + 3 * kind) + sub, 1);
}

// The four slots are the sign-up sum, number of scores, score sum and highest score. They are not
// in Group4 order, and SaveActivityAndAttr relies on this layout.
void SWorldStatisticMgr::CommonActivityChg(unsigned activity, int scored, int value) {
    if (activity < 1 || activity > 3071) return;
    int i = static_cast<int>(765350 + 4 * activity);
    if (scored == 0) {
        CounterChg(i, value);
        return;
    }
    CounterChg(i + 1, 1);
    CounterChg(i + 2, value);
    MaxChg(i + 3, value);
}

void SWorldStatisticMgr::CommonAttrValues(int profession, int level, const int (&values)[62]) {
    if (SGetCenterComShrData(SCSD_ATTR_STAT_ON) != 1) return;
    if (profession < 0 || profession > 4 || level < 0 || level > 99) return;
    // Each profession takes 18600 counters: 100 levels of 62 attributes with 3 slots each
    // (maximum, sum, count). The count grows for a value of 0 too, so zeros weigh in the average.
    int base = 777642 + 18600 * profession + 186 * level;
    for (int a = 0; a < 62; ++a) {
        MaxChg(base + 3 * a, values[a]);
        CounterChg(base + 3 * a + 1, values[a]);
        CounterChg(base + 3 * a + 2, 1);
    }
}

void SWorldStatisticMgr::CommonAttrChg(SNpc* player) {
    // The switch is tested here to spare reading the attributes while it is off; CommonAttrValues
    // tests it again for callers that come to it directly.
    if (!player || SGetCenterComShrData(SCSD_ATTR_STAT_ON) != 1) return;
    int values[62];
    for (u32 a = 0; a < SNCA_COUNT; ++a) values[a] = player->GetCompoundAttr(a, compound_current_idx);
    for (u32 j = 0; j < SNRA_COUNT; ++j) values[SNCA_COUNT + j] = player->GetRangeAttr(j, range_high_idx, compound_current_idx);
    CommonAttrValues(player->GetProf(), player->GetLevel(), values);
}

// ---- saving ----

void SWorldStatisticMgr::ActiveInvoker(void* module) { static_cast<SWorldStatisticMgr*>(module)->Active(); }

// The unsigned difference holds across a wrap of the clock. If the clock steps back, the
// difference becomes huge and a new cycle starts at the next idle tick.
void SWorldStatisticMgr::Active() {
    if (m_cursor != 0) {
        ProcessCurSave();
    } else if (static_cast<u32>(Now() - m_lastSave) > kSaveInterval) {
        RestartSave();
    }
}

i32 SWorldStatisticMgr::WriteStat(int code, const char* text, int a, int b, int c, int d, long long e, long long f,
                                  long long g, long long h, const SBinary& blob, u8* ctx, u32 ctxLen) {
    // Counted before the connection is looked up, so calls that end up queuing nothing are
    // included.
    SLogProcedure(kProcWriteLogStat);
    IProcedure* proc = SGetLogProcedure(-1);
    if (!proc) return 0;
    IProcArgs* args = proc->GetArgsInterface();
    if (!args) return 0;
    args->Begin("WriteLogStat");
    // The push order is the procedure's argument order. A refused push returns before
    // CallProcedure, so no row with missing arguments is queued.
    if (!args->Push(code) || !orv_proccall::PushText(args, text) || !args->Push(a) || !args->Push(b) ||
        !args->Push(c) || !args->Push(d) || !args->Push(e) || !args->Push(f) || !args->Push(g) || !args->Push(h)) {
        return 0;
    }
    if (blob.length && !blob.data) return 0;
    if (!orv_proccall::PushBlob(args, blob)) return 0;
    args->End(ctx, ctxLen);
    return proc->CallProcedure();
}

i32 SWorldStatisticMgr::Row(i32& rows, i32 weight, int code, int a, int b, int c, int d, long long e, long long f,
                            long long g, long long h) {
    // The weight is charged whether or not the row gets queued, so a lost connection does not
    // lengthen a tick.
    rows -= weight;
    return WriteStat(code, nullptr, a, b, c, d, e, f, g, h, SBinary{nullptr, 0}, nullptr, 0);
}

// The 18 groups cover counters 0..71 and go out at once with weight 0, outside the tick budgets,
// their row codes being 0..17. They are cleared even when the row was not queued. Restarting
// during a running cycle does not write the entries already cleared a second time.
void SWorldStatisticMgr::RestartSave() {
    m_lastSave = Now();
    m_cursor = 0;
    i32 unlimited = 0;
    for (u32 j = 0; j < 18; ++j) {
        i64* s = &m_counter[4 * j];
        if (s[0] || s[1] || s[2] || s[3]) Row(unlimited, 0, static_cast<int>(j), 0, 0, 0, 0, s[0], s[1], s[2], s[3]);
        s[0] = s[1] = s[2] = s[3] = 0;
    }
    // A cursor other than 0 is what makes Active and ShutdownLoop carry on with the cycle.
    m_cursor = kFirstMapEntry;
}

void SWorldStatisticMgr::ProcessCurSave() {
    // The regions must cover 75..873713 without a gap: a cursor that no function claims would
    // stand still and the cycle would never end. The order need not follow the indexes. At 84091
    // the functions from SavePlayerLv on pass until SaveEquipEnhance moves the cursor to 84163;
    // the rest pass too, and SavePlayerLv picks it up on the next tick.
    static const SSaveFn kChain[] = {
        &SWorldStatisticMgr::SaveMapEnter,       &SWorldStatisticMgr::SaveMapProcess,
        &SWorldStatisticMgr::SaveMapEnd,         &SWorldStatisticMgr::SaveTask,
        &SWorldStatisticMgr::SaveReserved79947,  &SWorldStatisticMgr::SaveReserved79995,
        &SWorldStatisticMgr::SavePlayerLv,       &SWorldStatisticMgr::SaveItemColor,
        &SWorldStatisticMgr::SaveMapItemColor,   &SWorldStatisticMgr::SaveReserved102563,
        &SWorldStatisticMgr::SaveEquipEnhance,   &SWorldStatisticMgr::SaveReserved758435,
        &SWorldStatisticMgr::SaveReserved758438, &SWorldStatisticMgr::SaveTalentAndKills,
        &SWorldStatisticMgr::SaveCreature,       &SWorldStatisticMgr::SaveActivityAndAttr,
    };
    i32 steps = kTickSteps, rows = kTickRows;
    for (SSaveFn fn : kChain) {
        if (!(this->*fn)(steps, rows)) return;
    }
    // Reached only when no function ran out of budget. If the very last entry used up the budget,
    // the cursor waits past the end and is reset one tick later.
    if (m_cursor > kLastIndex) m_cursor = 0;
}

// The budgets are checked after the entry is handled and the cursor moved, so a call inside the
// region always makes progress and may overshoot the row budget. The region's length must be a
// multiple of size, or the next region would start off its entry boundary.
template <class F>
i32 SWorldStatisticMgr::Walk(u32 first, u32 last, u32 size, i32 cost, i32& steps, i32& rows, F entry) {
    while (m_cursor >= first && m_cursor <= last) {
        entry(m_cursor - first, &m_counter[m_cursor], rows);
        steps -= cost;
        m_cursor += size;
        if (steps <= 0 || rows <= 0) return 0;
    }
    return 1;
}

namespace {
void Clear(i64* s, u32 n) {
    for (u32 i = 0; i < n; ++i) s[i] = 0;
}
// Map and difficulty slot of an entry of a per-map region whose entries per map are `perMap` wide.
int MapOf(u32 k, u32 perMap) { return static_cast<int>(k / perMap + 1); }
// Yields difficulty + 1, so difficulty -1 is written as 0. For map 2, difficulty 0 the enter group
// starts at counter 95: k = 20, MapOf gives 20 / 16 + 1 = 2 and DiffOf (20 / 4) % 4 = 1.
int DiffOf(u32 k, u32 perDifficulty) { return static_cast<int>((k / perDifficulty) % 4); }
constexpr auto kNothing = [](u32, i64*, i32&) {};
}  // namespace

i32 SWorldStatisticMgr::SaveMapEnter(i32& steps, i32& rows) {
    return Walk(75, 8266, 4, 1, steps, rows, [&](u32 k, i64* s, i32& r) {
        // A group that saw only zeros has a count but no minimum; it is neither written nor
        // cleared, and its count stays for a later cycle.
        if (!s[0] || !s[3]) return;
        Row(r, 1, 19, MapOf(k, 16), DiffOf(k, 4), 0, 0, s[0], s[1], Avg(s[2], s[3]), s[3]);
        Clear(s, 4);
    });
}

i32 SWorldStatisticMgr::SaveMapProcess(i32& steps, i32& rows) {
    return Walk(8267, 28746, 10, 1, steps, rows, [&](u32 k, i64* s, i32& r) {
        // Slot 4 is the divisor of the averages. Until it is fed, the whole entry waits, including
        // slots 5..9. An entry that is written costs 9 of the tick's 120 rows.
        if (!s[4]) return;
        int map = MapOf(k, 40), diff = DiffOf(k, 10);
        Row(r, 3, 20, map, diff, 0, 0, s[0] / s[4], s[1] / s[4], s[2] / s[4], s[3] / s[4]);
        Row(r, 3, 23, map, diff, 0, 0, s[0], s[1], s[5], 0);
        Row(r, 3, 44, map, diff, 0, 0, s[6], s[7], s[8], s[9]);
        Clear(s, 10);
    });
}

i32 SWorldStatisticMgr::SaveMapEnd(i32& steps, i32& rows) {
    return Walk(28747, 43082, 7, 1, steps, rows, [&](u32 k, i64* s, i32& r) {
        if (!s[5]) return;
        int map = MapOf(k, 28), diff = DiffOf(k, 7);
        Row(r, 2, 21, map, diff, 0, 0, s[0] / s[5], s[1] / s[5], s[2] / s[5], s[3] / s[5]);
        Row(r, 2, 22, map, diff, 0, 0, s[5], s[6], s[4] / s[5], 0);
        Clear(s, 7);
    });
}

i32 SWorldStatisticMgr::SaveTask(i32& steps, i32& rows) {
    auto group = [&](int code) {
        return [&, code](u32 k, i64* s, i32& r) {
            // Unlike SaveMapEnter this asks only for the count, so a task that saw nothing but
            // zeros is still written.
            if (!s[3]) return;
            Row(r, 1, code, static_cast<int>(k / 4 + 1), 0, 0, 0, s[0], s[1], Avg(s[2], s[3]), s[3]);
            Clear(s, 4);
        };
    };
    if (!Walk(43083, 55370, 4, 1, steps, rows, group(24))) return 0;
    if (!Walk(55371, 67658, 4, 1, steps, rows, group(25))) return 0;
    return Walk(67659, 79946, 4, 1, steps, rows, [&](u32 k, i64* s, i32& r) {
        if (!s[0]) return;
        Row(r, 1, 26, static_cast<int>(k / 4 + 1), 0, 0, 0, s[0], s[1], s[2], s[3]);
        Clear(s, 4);
    });
}

i32 SWorldStatisticMgr::SaveReserved79947(i32& steps, i32& rows) {
    return Walk(79947, 79994, 4, 1, steps, rows, kNothing);
}

i32 SWorldStatisticMgr::SaveReserved79995(i32& steps, i32& rows) {
    return Walk(79995, 84090, 4, 1, steps, rows, kNothing);
}

i32 SWorldStatisticMgr::SavePlayerLv(i32& steps, i32& rows) {
    return Walk(84163, 86162, 4, 1, steps, rows, [&](u32 k, i64* s, i32& r) {
        if (!s[0] || !s[3]) return;
        // The profession is written from 1 here, while rows 63 and 70 write it from 0. Profession
        // 2 at level 30 starts at counter 85083: k = 920 gives 920 / 400 + 1 = 3 and (920 / 4) %
        // 100 = 30.
        Row(r, 1, 43, static_cast<int>(k / 400 + 1), static_cast<int>((k / 4) % 100), 0, 0, s[0], s[1],
            Avg(s[2], s[3]), s[3]);
        Clear(s, 4);
    });
}

i32 SWorldStatisticMgr::SaveItemColor(i32& steps, i32& rows) {
    // One entry of 16: the four kinds' colours at once.
    return Walk(86163, 86178, 16, 4, steps, rows, [&](u32, i64* s, i32& r) {
        for (int kind = 0; kind < 4; ++kind) {
            i64* c = s + 4 * kind;
            // The deltas are signed, so gains and losses can cancel out; a kind whose four colours
            // all stand at 0 gets no row.
            if (!c[0] && !c[1] && !c[2] && !c[3]) continue;
            i32 ok = Row(r, 1, 45 + kind, 0, 0, 0, 0, c[0], c[1], c[2], c[3]);
            if (ok) c[0] = 0;
            c[1] = c[2] = c[3] = 0;
        }
    });
}

i32 SWorldStatisticMgr::SaveMapItemColor(i32& steps, i32& rows) {
    auto kind = [&](int code) {
        return [&, code](u32 k, i64* s, i32& r) {
            if (!s[0] && !s[1] && !s[2] && !s[3]) return;
            Row(r, 2, code, MapOf(k, 16), DiffOf(k, 4), 0, 0, s[0], s[1], s[2], s[3]);
            Clear(s, 4);
        };
    };
    if (!Walk(86179, 94370, 4, 1, steps, rows, kind(49))) return 0;
    return Walk(94371, 102562, 4, 1, steps, rows, kind(50));
}

i32 SWorldStatisticMgr::SaveReserved102563(i32& steps, i32& rows) {
    // No hook feeds this region, yet the cursor must cross it one counter per step. Its 655872
    // entries take a little over 40 ticks, most of a cycle's length.
    return Walk(102563, 758434, 1, 1, steps, rows, kNothing);
}

i32 SWorldStatisticMgr::SaveEquipEnhance(i32& steps, i32& rows) {
    return Walk(84091, 84162, 3, 3, steps, rows, [&](u32 k, i64* s, i32& r) {
        if (!s[2]) return;
        // Cleared only when the row was queued; otherwise the sums and the count stay together and
        // the next cycle averages over both periods.
        if (Row(r, 1, 42, static_cast<int>(k / 3), 0, 0, 0, s[0] / s[2], s[1] / s[2], 0, 0)) Clear(s, 3);
    });
}

i32 SWorldStatisticMgr::SaveReserved758435(i32& steps, i32& rows) {
    return Walk(758435, 758437, 3, 3, steps, rows, kNothing);
}

i32 SWorldStatisticMgr::SaveReserved758438(i32& steps, i32& rows) {
    return Walk(758438, 759461, 2, 1, steps, rows, kNothing);
}

i32 SWorldStatisticMgr::SaveTalentAndKills(i32& steps, i32& rows) {
    if (!Walk(759462, 761509, 4, 1, steps, rows, kNothing)) return 0;
    if (!Walk(761510, 762533, 4, 1, steps, rows, [&](u32 k, i64* s, i32& r) {
            if (!s[3]) return;
            Row(r, 1, 60, static_cast<int>(k / 4 + 1), 0, 0, 0, s[0], s[1], Avg(s[2], s[3]), s[3]);
            Clear(s, 4);
        })) {
        return 0;
    }
    if (!Walk(762534, 762593, 4, 1, steps, rows, kNothing)) return 0;
    return Walk(762594, 762693, 4, 4, steps, rows, [&](u32 k, i64* s, i32& r) {
        if (!s[3]) return;
        // Maximum before minimum in this row.
        if (Row(r, 1, 63, static_cast<int>(k / 20), static_cast<int>((k / 4) % 5), 0, 0, s[1], s[0],
                Avg(s[2], s[3]), s[3])) {
            Clear(s, 4);
        }
    });
}

i32 SWorldStatisticMgr::SaveCreature(i32& steps, i32& rows) {
    if (!Walk(762694, 763077, 3, 3, steps, rows, [&](u32 k, i64* s, i32& r) {
            if (!s[0] && !s[1] && !s[2]) return;
            if (Row(r, 1, 64, static_cast<int>(k / 3 + 1), 0, 0, 0, s[0], s[1], s[2], 0)) Clear(s, 3);
        })) {
        return 0;
    }
    return Walk(763078, 763081, 4, 4, steps, rows, kNothing);
}

i32 SWorldStatisticMgr::SaveActivityAndAttr(i32& steps, i32& rows) {
    if (!Walk(763082, 763177, 3, 3, steps, rows, kNothing)) return 0;
    if (!Walk(763178, 765353, 2, 2, steps, rows, kNothing)) return 0;
    if (!Walk(765354, 777641, 4, 4, steps, rows, [&](u32 k, i64* s, i32& r) {
            // Sign-ups alone do not produce a row: they wait in slot 0 until the activity has its
            // first score, which also keeps the average's divisor above 0.
            if (!s[1]) return;
            if (Row(r, 1, 69, static_cast<int>(k / 4 + 1), 0, 0, 0, s[0], Avg(s[2], s[1]), s[3], s[1])) {
                Clear(s, 4);
            }
        })) {
        return 0;
    }
    if (!Walk(777642, 870641, 3, 3, steps, rows, [&](u32 k, i64* s, i32& r) {
            if (!s[2]) return;
            // Attributes 0..59 go into column c and the two attack ranges into d as 0 and 1, the
            // unused column being -1. Profession 1, level 10, attribute 61 starts at counter
            // 798285: k = 20643 gives profession 1, level 110 % 100 = 10 and t = 6881 % 62 = 61,
            // so c = -1 and d = 1.
            u32 t = (k / 3) % 62;
            int c = t < 60 ? static_cast<int>(t) : -1;
            int d = t < 60 ? -1 : static_cast<int>(t - 60);
            if (Row(r, 1, 70, static_cast<int>(k / 18600), static_cast<int>((k / 186) % 100), c, d, s[0],
                    Avg(s[1], s[2]), 0, 0)) {
                Clear(s, 3);
            }
        })) {
        return 0;
    }
    return Walk(870642, 873713, 1, 1, steps, rows, kNothing);
}

// ---- shut-down ----

void SWorldStatisticMgr::NotifyShutdown() {
    m_shutdown = 1;
    RestartSave();
}

u32 SWorldStatisticMgr::ShutdownLoop() {
    if (!m_shutdown) return 0;
    if (m_cursor == 0) return 1;
    // Measured from the restart in NotifyShutdown, which set m_lastSave. When the limit is hit,
    // the entries the cursor has not reached stay unwritten.
    if (static_cast<u32>(Now() - m_lastSave) > kShutdownLimit) return 1;
    ProcessCurSave();
    return 0;
}

// ---- the module in its slot ----

SWorldStatisticMgr* SGetWorldStatistic() { return SGetWorldModuleAs<SWorldStatisticMgr>(SWM_STATISTIC); }

IWorldLogicModule* SMakeWorldStatisticWorldModule(u32 slot) {
    // The counters make the object about 7 MB, so it belongs on the heap; a failed allocation
    // gives null, just as a foreign slot does.
    return slot == SWM_STATISTIC ? new (std::nothrow) SWorldStatisticMgr : nullptr;
}
