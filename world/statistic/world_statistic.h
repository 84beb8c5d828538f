// World statistics ("StatMgr"): one world module per world core holding 873714 signed 64-bit counters that
// the world subsystems feed through hooks, and the save cycle that writes them as "WriteLogStat" rows of the
// core's log database every 900 seconds and at shut-down, clearing what it wrote.
//
// Slot kinds: a sum grows by the magnitude of each value (taken in 64 bits, so INT32_MIN adds 2147483648); a
// count is a sum fed with 1; a minimum takes a non-zero value when empty or smaller; a maximum takes a value
// greater than it holds. A group of four is minimum, maximum, sum, count. A hook whose keys are out of bounds
// changes nothing.
//
// A save cycle walks the counters with a cursor, at most 16392 steps and 120 rows (weights counted) per tick,
// about 50 ticks in all; the money-flow sums are written at the cycle's start. What cannot be queued is not
// retried in the cycle: entries cleared "always" lose it, the others keep it for the next cycle.
//
// Threads: everything runs on the world core's thread that owns the module.
#pragma once
#include "core/logic_module.h"
#include "db/db_procedure.h"
#include "platform/base.h"

class SNpc;
struct SItemTemplateId;

constexpr u32 kStatCounterCount = 873714;

class SWorldStatisticMgr : public IWorldLogicModule {
public:
    // Unix seconds; the save cycle's clock.
    typedef u32 (*SClockFn)();

    // clock: null means SUnixTimeStamp (tests pass their own). The counters start at 0.
    explicit SWorldStatisticMgr(SClockFn clock = nullptr);
    ~SWorldStatisticMgr() override = default;
    SWorldStatisticMgr(const SWorldStatisticMgr&) = delete;
    SWorldStatisticMgr& operator=(const SWorldStatisticMgr&) = delete;

    // Registers Active as a once-a-second task of the core and publishes the module as "StatMgr"; 0 at once
    // when either fails. Then clears the counters and the save state. → 1.
    u32 Init() override;
    void Unit() override {}
    // The final save: the shut-down flag is set and a cycle starts from the beginning at once.
    void NotifyShutdown() override;
    // 0 before NotifyShutdown; then 1 once the final cycle is over or 120 seconds after its start, else one
    // tick and 0.
    u32 ShutdownLoop() override;

    // ---- slot kinds ----
    void CounterChg(int index, int value);
    void MinChg(int index, int value);
    void MaxChg(int index, int value);

    // ---- hooks ----
    // id 0..70; ids 0..38 also feed id mod 4, ids 40..70 also 40 + id mod 4.
    void ConcurrencyComChg(int id, int amount);
    // Maps 1..511, difficulties -1..2.
    void MapEnterChg(unsigned map, int difficulty, int value);
    void MapProcessChg(unsigned map, int difficulty, int slot, int value);  // slot 0..9
    void MapEndChg(unsigned map, int difficulty, int slot, int value);      // slot 0..6
    void MapEndMaxChg(unsigned map, int difficulty, int slot, int value);   // slot 0..6
    // Tasks 1..3071.
    void TaskRcvChg(unsigned task, int value);
    void TaskCompChg(unsigned task, int value);
    void TaskTotalChg(unsigned task, int kind, int value);  // kind 0..3
    void EquipEnhanceChg(int level, int first, int second);  // level 0..23
    void PlayerLvChg(int level, int profession, unsigned int value);  // level 0..99, profession 0..4
    // Adds the delta itself (not its magnitude); colour 2..5, kind 0..3.
    void CommonItemColorChg(int colour, int delta, int kind);
    // Kind 0 or 1; also feeds CommonItemColorChg with kind 1 (for 0) or 3 (for 1).
    void CommonMapColorChg(unsigned map, int difficulty, int colour, int delta, int kind);
    void CommonTalentAddP(unsigned talent, int value);  // talent 1..256
    void CommonPVPDeath(int victim, int killer, int value);  // professions 0..4
    void CommonCreatureOut(unsigned kind, int sub);  // kind 1..127, sub 0..2
    // activity 1..3071; scored 0 is a sign-up, otherwise a score.
    void CommonActivityChg(unsigned activity, int scored, int value);
    // The attribute entries of one player leaving the game: values[0..59] the compound attributes' current
    // values, values[60] and [61] the upper ends of the physical and magic attack ranges. Only while shared
    // integer 6674 holds 1; profession 0..4 and level 0..99.
    void CommonAttrValues(int profession, int level, const int (&values)[62]);
    // The same from a leaving player's avatar: its profession and level, the current values of its 60
    // compound attributes and the upper ends of its two attack ranges. Null changes nothing.
    void CommonAttrChg(SNpc* player);

    // Hooks kept for their callers; they count nothing.
    void CommonItemChg(const SItemTemplateId&, int, int) {}
    void CommonItemCost(const SItemTemplateId&, int) {}
    void CommonMapItemChg(unsigned, int, const SItemTemplateId&, int) {}
    void CommonTaskItemChg(unsigned, const SItemTemplateId&, int) {}
    void CommonInstGiftGen(int, int) {}
    void CommonSkillLvupChg(unsigned, int) {}
    void CommonTalentChoose(unsigned, int) {}
    void CommonPVEDeath(int, int) {}
    void CommonCreatureUseFunc(int) {}
    void CommonLifePlantChg(unsigned, int) {}
    void CommonRideChg(unsigned, int) {}
    void CommonCompoundChg(unsigned, unsigned) {}
    void CommonNpcDeathChg(unsigned) {}
    void SkillAtkChg(unsigned, int) {}
    void FatigueComChg(int, int) {}
    // A player's use of a game function (its id, his level) and his cast of a skill (kind 1 outside PVP maps, 0
    // on them) at its level; virtual so that a test can watch the calls.
    virtual void UseFunc(unsigned, int) {}
    virtual void SkillUseChg(unsigned, int, int) {}

    // ---- script methods ("StatMgr") ----
    void PlantGain(int id) { CommonLifePlantChg(static_cast<unsigned>(id), 0); }
    void PlantStolen(int id) { CommonLifePlantChg(static_cast<unsigned>(id), 1); }
    void ActivitySignup(int activity, int value) { CommonActivityChg(static_cast<unsigned>(activity), 0, value); }
    void ActiveScoreChg(int activity, int value) { CommonActivityChg(static_cast<unsigned>(activity), 2, value); }

    // ---- saving ----
    // The timed task: calls Active on the module given.
    static void ActiveInvoker(void* module);
    // Once a second: a tick of the running cycle, or a new cycle when more than 900 s passed since the last.
    void Active();
    // Starts a cycle: writes and clears the money-flow sums and puts the cursor at the first map entry.
    void RestartSave();
    // One tick of the running cycle.
    void ProcessCurSave();
    // Queues one row on the calling core's own log database; 0 when it was not queued (no connection, a
    // refused push or a full ring; a blob with a length and no bytes). Counts the call under WriteLogStat.
    // Virtual so that a test can watch the rows.
    virtual i32 WriteStat(int code, const char* text, int a, int b, int c, int d, long long e, long long f,
                          long long g, long long h, const SBinary& blob, u8* ctx, u32 ctxLen);

    // For reports and tests.
    i64 GetCounter(u32 index) const { return index < kStatCounterCount ? m_counter[index] : 0; }
    u32 GetSaveCursor() const { return m_cursor; }
    u32 GetLastSaveStart() const { return m_lastSave; }
    u32 IsShutdown() const { return m_shutdown; }

private:
    typedef i32 (SWorldStatisticMgr::*SSaveFn)(i32& steps, i32& rows);

    // The save chain, in order; each returns 1 when the cursor is outside its regions, 0 when a budget ran out.
    i32 SaveMapEnter(i32& steps, i32& rows);
    i32 SaveMapProcess(i32& steps, i32& rows);
    i32 SaveMapEnd(i32& steps, i32& rows);
    i32 SaveTask(i32& steps, i32& rows);
    i32 SaveReserved79947(i32& steps, i32& rows);
    i32 SaveReserved79995(i32& steps, i32& rows);
    i32 SavePlayerLv(i32& steps, i32& rows);
    i32 SaveItemColor(i32& steps, i32& rows);
    i32 SaveMapItemColor(i32& steps, i32& rows);
    i32 SaveReserved102563(i32& steps, i32& rows);
    i32 SaveEquipEnhance(i32& steps, i32& rows);
    i32 SaveReserved758435(i32& steps, i32& rows);
    i32 SaveReserved758438(i32& steps, i32& rows);
    i32 SaveTalentAndKills(i32& steps, i32& rows);
    i32 SaveCreature(i32& steps, i32& rows);
    i32 SaveActivityAndAttr(i32& steps, i32& rows);

    // Walks the entries of first..last (entry size, step cost) while the cursor lies there, calling
    // entry(k, slots, rows) for each; 1 when the cursor has left the region, 0 when a budget ran out.
    template <class F>
    i32 Walk(u32 first, u32 last, u32 size, i32 cost, i32& steps, i32& rows, F entry);
    i32 Row(i32& rows, i32 weight, int code, int a, int b, int c, int d, long long e, long long f, long long g,
            long long h);
    void Group4(u32 first, int value);
    u32 Now() const;

    SClockFn m_clock;
    i64 m_counter[kStatCounterCount] = {};
    u32 m_lastSave = 0;
    u32 m_cursor = 0;
    u32 m_shutdown = 0;
};

// The calling world's statistics module; null off a world runner or when its slot holds another module.
SWorldStatisticMgr* SGetWorldStatistic();
// The module of a registration slot when this subsystem makes it (the statistics slot), else null; the
// caller owns it.
IWorldLogicModule* SMakeWorldStatisticWorldModule(u32 slot);
