// The task book's special kinds of task: the random-task boards, the circle tasks and the activity rewards
// computed from the task table.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "platform/logic_math.h"
#include "world/combat/npcstatuslist.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/wplayer_ibagent.h"
#include "world/player/wplayer_svruistate.h"
#include "world/task/playertask.h"
#include "world/task/task_cfgs.h"

namespace {

// Task value slot with the free board refreshes left: RefreshRandTask() spends one per use and the
// daily reset in playertask_time.cpp refills it.
constexpr u32 kFreeRefreshVal = 35;

u32 NowSec() { return static_cast<u32>(SUnixTimeStamp()); }

// The board's row, or -1.
i32 BoardRow(const SRandomTasktCfg* cfg, u32 board) {
    // Boards count from 1 and rows from 0, so a table of 5 rows takes boards 1 to 5 as rows 0 to
    // 4. The null test must come first because the row count is read through cfg.
    if (!cfg || board < 1 || board > static_cast<u32>(cfg->GetRowNum())) return -1;
    return static_cast<i32>(board - 1);
}

// The range id of the first level group holding the level; 0 when none matches (a group without a range
// ends the search).
u32 BoardRange(const SRandomTasktCfg* cfg, i32 row, i32 level) {
    // The columns of one group repeat every three cells, hence the stride of 3 * k.
    for (i32 k = 0; k < SRDC_GROUPS; ++k) {
        const u32 range = cfg->GetInt(row, SRDC_RANDATAID0 + 3 * k);
        if (range == 0) return 0;
        const i32 lo = static_cast<i32>(cfg->GetInt(row, SRDC_MINLV0 + 3 * k));
        const i32 hi = static_cast<i32>(cfg->GetInt(row, SRDC_MAXLV0 + 3 * k));
        // The upper bound is exclusive: with lo 10 and hi 20, level 19 matches and level 20 goes
        // on to the next group. Where groups overlap, the earlier one wins.
        if (lo <= level && level < hi) return range;
    }
    return 0;
}

// Without a player config the interval is -1, which makes SyncRandTask() treat the board as due at
// once.
i32 RandInterval() { return static_cast<i32>(SGetPlayerCfg() ? SGetPlayerCfg()->Get(SPCS_RANDTASK, PRT_TASK_RAND_REFRESHINTERVAL) : -1); }

// The circle's row, or -1; its holder task, or 0 (also for a holder outside the task ids).
i32 CircleRow(const SCircleTaskCfg* cfg, u32 circle) {
    if (!cfg || circle < 1 || circle > static_cast<u32>(cfg->GetRowNum())) return -1;
    return static_cast<i32>(circle - 1);
}

u32 CircleHolder(u32 circle) {
    const SCircleTaskCfg* cfg = SGetCircleTaskCfg();
    const i32 row = CircleRow(cfg, circle);
    if (row < 0) return 0;
    const i32 holder = cfg->GetInt(row, SCTC_RCVTASK_ID);
    // The cell is compared as a signed number, so a negative holder becomes 0 instead of a huge
    // task id.
    return holder >= 1 && holder <= static_cast<i32>(SPlayerTask::kTasks) ? static_cast<u32>(holder) : 0;
}

u32 TaskValid(u32 id) {
    const STaskCfgSet* t = SGetTaskCfgSet();
    return t && id >= 1 && id <= static_cast<u32>(t->GetRowNum()) ? 1 : 0;
}

// An invalid id or an absent table reads as 0, so callers need no check of their own but cannot
// tell this from a stored 0.
i32 TaskCell(u32 id, i32 col) {
    return TaskValid(id) ? static_cast<i32>(SGetTaskCfgSet()->GetInt(static_cast<i32>(id - 1), col)) : 0;
}

// Ranked rewards use the "_0" coefficients, win or loss rewards the "_1" ones: experience, bound money,
// money, score.
i32 RewardCoef(i32 set, i32 kind) {
    // The order of kinds is shared: the reward loops use one index k for these keys, for the
    // weight columns from STRW_VAL_EXP and for the task columns from STCC_INCPAR_EXP and
    // STCC_FAILPAR_EXP. Reordering one of them would mix up the rewards.
    static const i32 keys[2][4] = {
        {PCV_PLAYER_COMMON_VAL_ECO_EXP_0, PCV_PLAYER_COMMON_VAL_ECO_BINDMONEY_0, PCV_PLAYER_COMMON_VAL_ECO_CONMONEY_0,
         PCV_PLAYER_COMMON_VAL_ECO_TASKVAL_0},
        {PCV_PLAYER_COMMON_VAL_ECO_EXP_1, PCV_PLAYER_COMMON_VAL_ECO_BINDMONEY_1, PCV_PLAYER_COMMON_VAL_ECO_CONMONEY_1,
         PCV_PLAYER_COMMON_VAL_ECO_TASKVAL_1}};
    return SGetPlayerComVar(keys[set][kind]);
}

i32 RewardWeight(i32 level, i32 kind) {
    const STaskRewardWeightSet* w = SGetTaskRewardWtCfgSet();
    return w ? w->GetWeight(level, static_cast<STaskRewardWeightCol>(STRW_VAL_EXP + kind)) : 0;
}

// Converting NaN or an out-of-range double to i32 is undefined behaviour, so those cases are
// settled before the cast: 3e9 becomes 2147483647 and NaN becomes 0.
i32 ClampToI32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<i32>(v);
}

// Products of 64-bit signed integers that may wrap, computed without undefined behaviour.
i64 MulWrap(i64 a, i64 b) { return static_cast<i64>(static_cast<u64>(a) * static_cast<u64>(b)); }

}  // namespace

// ---- random-task boards ----

void SPlayerTask::SyncRandTask(u32 board) {
    const SRandomTasktCfg* cfg = SGetRandomTaskCfg();
    const i32 row = BoardRow(cfg, board);
    if (row < 0) return;
    const u32 last = GetTaskVal(static_cast<u32>(cfg->GetInt(row, SRDC_CDANNAL_ID)));
    // With a last refresh at 1000 and an interval of 600, a call at 1599 only resends the board
    // and one at 1600 draws anew. The refresh has to come before the send, which reads back the
    // stored start and time.
    if (static_cast<i64>(NowSec()) >= static_cast<i64>(last) + RandInterval()) RefreshRandTask(board);
    SendRandSelTask(board);
}

// Draws a new line-up for the board. Only the random starting entry and the time are stored as
// task values; SendRandSelTask() hands the same start to LineSelectId() again to rebuild the four
// ids.
void SPlayerTask::RefreshRandTask(u32 board) {
    const SRandomTasktCfg* cfg = SGetRandomTaskCfg();
    const i32 row = BoardRow(cfg, board);
    SPlayer* p = Owner();
    if (row < 0 || !p) return;
    const u32 range = BoardRange(cfg, row, p->GetLevel());
    const STaskRandRangeCfg* ranges = SGetTaskRandRangeCfg();
    if (range && ranges) {
        const i32 entries = ranges->GetEntryCount(range);
        // An empty range starts at entry 0, so SLogicRand() is not asked for a number out of none.
        const i32 start = entries > 0 ? static_cast<i32>(SLogicRand(entries)) : 0;
        ChgTaskVal(static_cast<u32>(cfg->GetInt(row, SRDC_ENDING_ID)), start);
        // All boards share this array, so it is emptied first: a slot that LineSelectId() does not
        // fill holds 0 and not an id from an earlier draw.
        for (u32& id : m_randSel) id = 0;
        ranges->LineSelectId(range, start, 4, m_randSel, nullptr);
        for (u32 id : m_randSel)
            if (id) ChgTaskDoneCnt(id, 0);
    }
    // The time is stamped even when no range fits the player's level, so such a board also waits
    // out the interval before SyncRandTask() refreshes it again.
    ChgTaskVal(static_cast<u32>(cfg->GetInt(row, SRDC_CDANNAL_ID)), static_cast<i32>(NowSec()));
}

void SPlayerTask::SendRandSelTask(u32 board) {
    const SRandomTasktCfg* cfg = SGetRandomTaskCfg();
    const i32 row = BoardRow(cfg, board);
    SPlayer* p = Owner();
    if (row < 0 || !p) return;
    const u32 range = BoardRange(cfg, row, p->GetLevel());
    const STaskRandRangeCfg* ranges = SGetTaskRandRangeCfg();
    if (range && ranges) {
        // The array may still hold the draw of another board, so it is rebuilt from the start
        // stored for this one.
        for (u32& id : m_randSel) id = 0;
        ranges->LineSelectId(range, static_cast<i32>(GetTaskVal(static_cast<u32>(cfg->GetInt(row, SRDC_ENDING_ID)))),
                             4, m_randSel, nullptr);
    }
    const i64 since = static_cast<i64>(NowSec()) - GetTaskVal(static_cast<u32>(cfg->GetInt(row, SRDC_CDANNAL_ID)));
    // With an interval of 600, a refresh 250 seconds ago leaves 350 seconds, and one 700 seconds
    // ago leaves 0 rather than -100.
    const i64 left = std::max<i64>(0, RandInterval() - since);
    SPlayerClientCall("OpenRdTsk")
        .Val(board)
        .Val(static_cast<i32>(std::min<i64>(left, INT32_MAX)))
        .Val(m_randSel[0])
        .Val(m_randSel[1])
        .Val(m_randSel[2])
        .Val(m_randSel[3])
        .SendTo(p);
}

// Handles the player's own request to refresh the open board. The board number comes from the
// server's UI state, so the request carries none; free refreshes are used up before a price is
// asked.
void SPlayerTask::RefreshRandTask() {
    SPlayer* p = Owner();
    if (!p || !p->GetSvrUIState().IsCurUI(SPSUI_RANDTASK)) return;
    m_randBoard = p->GetSvrUIState().GetCurUIParam(0);
    const u32 free = GetTaskVal(kFreeRefreshVal);
    if (free > 0) {
        ChgTaskVal(kFreeRefreshVal, static_cast<i32>(free - 1));
        DoRefreshRandTask();
        return;
    }
    const i32 price = SGetPlayerComVar(PCV_PLAYER_COMMON_RANDTASK_REFRESH_IB);
    // Both balances count towards the price, so 60 and 40 cover a price of 100. The sum is taken
    // in 64 bits to keep two large balances from overflowing.
    if (static_cast<i64>(p->GetAttr(SPAA_IB)) + p->GetAttr(SPAA_BINDIB) < price) return;
    // One purchase at a time: while the agent has an operation pending, a further request is
    // dropped.
    if (p->GetIBAgent().IsPending()) return;
    if (price == 0)
        DoRefreshRandTask();
    else
        p->GetIBAgent().ReqRrefreshOp(price);
}

void SPlayerTask::DoRefreshRandTask() {
    // A paid refresh completes later: it belongs to the board it was bought for.
    RefreshRandTask(m_randBoard);
    SPlayer* p = Owner();
    // The new draw is stored whatever the player is looking at; the message goes out only while
    // that same board is still open.
    if (p && p->GetSvrUIState().IsCurUI(SPSUI_RANDTASK) && p->GetSvrUIState().GetCurUIParam(0) == m_randBoard)
        SendRandSelTask(m_randBoard);
}

// Takes one of the offered tasks. The gate task of the board's row is not accepted here: it is
// tested with CanRcv(), and its done count rises by one for each task taken.
void SPlayerTask::ReqRcvRandSelTask(u32 id) {
    SPlayer* p = Owner();
    if (!p || id < 1 || id > kTasks || IsTaskProc(id) || !p->GetSvrUIState().IsCurUI(SPSUI_RANDTASK)) return;
    const SRandomTasktCfg* cfg = SGetRandomTaskCfg();
    const i32 row = BoardRow(cfg, p->GetSvrUIState().GetCurUIParam(0));
    if (row < 0) return;
    const u32 gate = static_cast<u32>(cfg->GetInt(row, SRDC_DIRECKTASK_ID));
    if (!CanRcv(gate)) return;
    // Empty slots hold 0, which cannot match because ids below 1 were turned away above.
    if (id != m_randSel[0] && id != m_randSel[1] && id != m_randSel[2] && id != m_randSel[3]) return;
    if (!CanRcv(id)) return;
    // A zero result from AcptRcvTask() is not final: if the task is in progress afterwards, it
    // still counts as taken.
    if (!AcptRcvTask(id) && !IsTaskProc(id)) return;
    const i32 buff = SGetPlayerComVar(PCV_PLAYER_COMMON_TASKRAND_BUFFID);
    if (SNpc* avatar = p->GetNpc(); avatar && buff > 0) avatar->AddStatusTo(avatar, static_cast<u32>(buff), id, -2);
    // Counted last, so a refused request leaves the gate's count as it was.
    ModTaskDoneCnt(gate, 1);
}

// ---- circle tasks ----

u32 SPlayerTask::NextCircleTask(u32 circle, SProcTaskQueryer* holder) {
    const SCircleTaskCfg* cfg = SGetCircleTaskCfg();
    const i32 row = CircleRow(cfg, circle);
    SPlayer* p = Owner();
    if (row < 0 || !p) return 0;
    // Parameter 0 of the holder is the circle's step. GainCircle() and CompCircle() raise it
    // before they call this method, so it already names the step being filled.
    const i32 cycle = holder->GetParam(0);
    const i32 special = cfg->GetInt(row, SCTC_SPECIALSERIES);
    if (special > 0 && cycle >= 1 && cycle <= 3) {
        // The step that gets the special series is drawn once, from 1 to 3, and kept in parameter
        // 1, where 0 means not drawn yet. If 2 was drawn, steps 1 and 3 skip the special series
        // and step 2 tries it.
        if (holder->GetParam(1) == 0) holder->ChgParam(1, 1 + static_cast<i32>(SLogicRand(3)));
        if (cycle == holder->GetParam(1))
            if (u32 t = cfg->ChooseId(circle, p->GetLevel(), p, static_cast<u32>(special))) return t;
    }
    const i32 fix = cfg->GetInt(row, SCTC_FIXPICKRAND);
    // Steps 4 and 8 try the fixed range first. A pick of 0, here or from the special series, falls
    // through to the ordinary choice, so a step is not left empty just because its preferred
    // source had nothing.
    if (fix > 0 && (cycle == 4 || cycle == 8))
        if (const STaskRandRangeCfg* ranges = SGetTaskRandRangeCfg())
            if (u32 t = ranges->SelectId(static_cast<u32>(fix), p)) return t;
    return cfg->SelectId(circle, p->GetLevel(), p);
}

// Accepts the holder, raises its step and hands out a task for that step. The result of accepting
// is not used; a holder that is not in the book shows up as a null query.
void SPlayerTask::GainCircle(u32 circle) {
    const u32 holder = CircleHolder(circle);
    if (!holder) return;
    AcptRcvTask(holder);
    SProcTaskQueryer* q = GetProcTaskQuery(holder);
    if (!q) return;
    q->ModParam(0, 1);
    // ModParam() may have consequences for the holder, so its presence is tested again and the
    // query fetched anew instead of reusing q.
    if (!IsTaskProc(holder)) return;
    if (u32 next = NextCircleTask(circle, GetProcTaskQuery(holder))) AcptRcvTask(next);
}

void SPlayerTask::CompCircle(u32 circle) {
    const u32 holder = CircleHolder(circle);
    SProcTaskQueryer* q = holder ? GetProcTaskQuery(holder) : nullptr;
    if (!q) return;
    q->ModParam(0, 1);
    if (!IsTaskProc(holder)) return;
    // The reward test comes before the next pick, so a holder that has become ready for its reward
    // ends the circle and no further task is drawn.
    if (CanRwd(holder)) {
        RwdTask(holder, 0);
        return;
    }
    if (u32 next = NextCircleTask(circle, GetProcTaskQuery(holder))) AcptRcvTask(next);
}

void SPlayerTask::DropCircle(u32 circle) {
    const u32 holder = CircleHolder(circle);
    if (!holder) return;
    ReqAbandon(holder);
    // The done count is raised only when the holder is no longer in progress, so an abandon
    // request that was refused costs nothing.
    if (!IsTaskProc(holder)) ModTaskDoneCnt(holder, 1);
}

// Unlike DropCircle(), this goes straight to AbandonTask() and adds nothing to the done count
// itself.
void SPlayerTask::ForceDropCircles(u32 circle) {
    if (const u32 holder = CircleHolder(circle)) AbandonTask(holder);
}

// Returns 1 when the holder is in progress but no task in the book belongs to its circle, which
// means there is no task left to carry the circle on.
u32 SPlayerTask::HasInvalidCircle(u32 circle) const {
    const u32 holder = CircleHolder(circle);
    const SCircleTaskCfg* cfg = SGetCircleTaskCfg();
    if (!holder || !IsTaskProc(holder)) return 0;
    // The table needs no null test here: without it CircleHolder() gives 0 and the method has
    // already returned.
    for (const auto& [id, note] : m_notes)
        if (cfg->TaskId2CircleId(id) == circle) return 0;
    return 1;
}

// Reads the current step from the holder, not from this task's own parameters. A task whose circle
// has no valid holder gets 0.
i32 SProcTaskQueryer::GetCircles() const {
    const SCircleTaskCfg* cfg = SGetCircleTaskCfg();
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!cfg || !p) return 0;
    const u32 holder = CircleHolder(cfg->TaskId2CircleId(GetTaskId()));
    SProcTaskQueryer* q = holder ? p->GetTask().GetProcTaskQuery(holder) : nullptr;
    return q ? q->GetParam(0) : 0;
}

// Uses the holder's done count, which DropCircle() raises too, so a circle given up that way is
// counted as well.
i32 SProcTaskQueryer::GetCirclesDoneCnt() const {
    const SCircleTaskCfg* cfg = SGetCircleTaskCfg();
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!cfg || !p) return 0;
    return p->GetTask().GetTaskDoneCnt(CircleHolder(cfg->TaskId2CircleId(GetTaskId())));
}

// ---- activity rewards ----

i32 SPlayerTask::ActReduction(u32 id) const {
    const i32 step = TaskCell(id, STCC_DESCCIRCLE);
    // A step of 0 switches the reduction off and also protects the division below.
    if (step == 0) return 1000;
    const i32 buff = TaskCell(id, STCC_ACTJOINBUFF);
    SPlayer* p = Owner();
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    const i64 piles = buff && avatar ? avatar->GetStatusList()->GetStatusPileCount(static_cast<u32>(buff)) : 0;
    // The factor is in thousandths, and each full step of buff piles takes off one STCC_DESCPARAM.
    // With a step of 5, a parameter of 200 and 12 piles, 12 / 5 gives 2 and the factor is 1000 -
    // 400 = 600.
    const i64 f = 1000 - MulWrap(piles / step, TaskCell(id, STCC_DESCPARAM));
    return static_cast<i32>(std::clamp<i64>(f, 0, 1000));
}

// Pays by rank: coefficient, weight, expected time, the increment raised to the rank, and the
// reduction are multiplied as doubles, then cut to whole numbers and clamped. Coefficient 2,
// weight 10, time 30, increment 500, rank 1 and factor 500 give 600 * 0.5 * 0.5 = 150.
void SPlayerTask::ActRewardRelyRank(u32 id, i32 rank, u32 t0, u32 t1, u32 t2, u32 t3) {
    SPlayer* p = Owner();
    if (!p || !p->GetNpc() || !TaskValid(id)) return;
    const double f = ActReduction(id);
    const double expect = TaskCell(id, STCC_EXPECTTIME);
    i32 out[4];
    for (i32 k = 0; k < 4; ++k) {
        // The cell is in thousandths: below 1000 each further rank shrinks the reward, and rank 0
        // leaves it unscaled.
        const double inc = TaskCell(id, STCC_INCPAR_EXP + k) / 1000.0;
        const double v = static_cast<double>(RewardCoef(0, k)) * RewardWeight(p->GetLevel(), k) * expect *
                         SLogicMath::Pow(inc, rank) * f / 1000.0;
        out[k] = ClampToI32(std::trunc(v));
    }
    ActivityAward(id, out[0], out[1], out[2], out[3], t0, t1, t2, t3);
}

void SPlayerTask::ActRewardRelyWin(u32 id, i32 win, u32 t0, u32 t1, u32 t2, u32 t3, i32 percent) {
    SPlayer* p = Owner();
    if (!p || !p->GetNpc() || !TaskValid(id)) return;
    const i64 expect = TaskCell(id, STCC_EXPECTTIME);
    // The reduction applies to wins only; a loss is scaled by the task's STCC_FAILPAR cells
    // instead.
    const i64 f = win ? ActReduction(id) : 0;
    i32 out[4];
    for (i32 k = 0; k < 4; ++k) {
        const i64 k1 = RewardCoef(1, k), w = RewardWeight(p->GetLevel(), k);
        // Everything is multiplied before the division, so small factors are not truncated away
        // early. A win with coefficient 2, time 30, factor 500 and weight 10 gives 300000 / 1000 =
        // 300, and 50 percent of that is 150.
        const i64 v = win ? MulWrap(MulWrap(MulWrap(k1, expect), f), w) / 1000
                          : MulWrap(MulWrap(MulWrap(k1, expect), w), TaskCell(id, STCC_FAILPAR_EXP + k)) / 1000;
        const u32 amount = static_cast<u32>(v);
        out[k] = static_cast<i32>(static_cast<u32>(percent) * amount) / 100;
    }
    ActivityAward(id, out[0], out[1], out[2], out[3], t0, t1, t2, t3);
}

void SPlayerTask::ActivityAward(u32 id, i32 exp, i32 bind, i32 money, i32 score, u32 t0, u32 t1, u32 t2, u32 t3) {
    SPlayer* p = Owner();
    if (!p) return;
    p->TaskAddExp(exp, id);
    p->TaskBindEarn(bind, id);
    p->TaskEarn(money, id);
    // A task without a score id grants no score, yet t3 still receives the computed amount.
    if (const i32 scoreId = TaskCell(id, STCC_SCOREID)) ModTaskVal(static_cast<u32>(scoreId), score);
    ChgTmpVal(t0, exp);
    ChgTmpVal(t1, bind);
    ChgTmpVal(t2, money);
    ChgTmpVal(t3, score);
}
