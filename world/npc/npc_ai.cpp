// The actor comes first: this header is part of it.
#include "world/npc/npc.h"

#include <cstring>

#include "core/server_core.h"
#include "logging/efstat.h"
#include "platform/time.h"
#include "world/map/map.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_template_cfg.h"

namespace {

constexpr u32 kAngerFlag = 512;
constexpr i32 kEfStatAI = 4;

}  // namespace

// An empty entry does nothing.
const SNpcAI::SProcess SNpcAI::m_ActionProcess[10] = {nullptr,
                                                       &SNpcAI::ProcessActionRun,
                                                       &SNpcAI::ProcessActionFollow,
                                                       &SNpcAI::ProcessActionFollowAtk,
                                                       &SNpcAI::ProcessActionKeepAway,
                                                       &SNpcAI::ProcessActionFocusTarget,
                                                       &SNpcAI::ProcessActionRunForHelp,
                                                       &SNpcAI::ProcessActionCastSkill,
                                                       &SNpcAI::ProcessActionPatrol,
                                                       &SNpcAI::ProcessActionRunAroundSpawn};
const SNpcAI::SProcess SNpcAI::m_AtomOpProcess[9] = {nullptr,
                                                      &SNpcAI::ProcessAtomOpTurn,
                                                      &SNpcAI::ProcessAtomOpRun,
                                                      &SNpcAI::ProcessAtomOpDoSkill,
                                                      &SNpcAI::ProcessAtomOpFollowNpc,
                                                      &SNpcAI::ProcessAtomOpFormFollow,
                                                      &SNpcAI::ProcessAtomDoSpecial,
                                                      &SNpcAI::ProcessAtomDoDodge,
                                                      &SNpcAI::ProcessAtomJump};

namespace {
// Null selects the platform clock in Now(), so passing null to SetClock brings real time back.
u32 (*g_aiClock)() = nullptr;
}  // namespace

u32 SNpcAI::Now() { return g_aiClock ? g_aiClock() : SGetMilliSecondes(); }
void SNpcAI::SetClock(u32 (*clock)()) { g_aiClock = clock; }

// ---- life cycle ----

void SNpcAI::Init(int ownerIndex) {
    m_type = 0;
    m_step = 0;
    m_flags = 0;
    m_tickPaused = 0;
    m_curAction = 0;
    m_owner = ownerIndex;
    m_act = SActData();
    m_actTarget.Clear();
    m_actSkip = 0;
    m_actStart = 0;
    m_actTimeLimit = kUnset;
    m_actReachLimit = -1;
    m_state = 0;
    m_lastAtkSkill = 0;
    m_threat.Init(25, 360);
    m_autoThreat = 1;
    std::memset(m_threatSampler, 0, sizeof m_threatSampler);
    m_path.Init(ownerIndex);
    m_patrol = SPatrol{};
    m_anger = 0;
    m_angerLimit = SCompoundVar();
    m_angerPerDamage = 1;
    m_angerPerHit = 0;
    m_angerDecay = 0;
    m_stuckTime = 5000;
    m_forcedRunType = 2;
    m_atomOp = 0;
    m_move = SMove();
    m_walkDist = 300;
    m_lastJump = Now();
    m_atom = SAtomOp();
    m_atkDepth = 0;
    m_chainId = 0;
    m_acts.clear();
    m_acts.reserve(kMaxActs);
    m_chainFlags = 0;
    m_chainRunning = 0;
    m_cursor = -1;
    std::memset(m_stsc, 0, sizeof m_stsc);
    ClearActSel();
    m_events.clear();
    m_events.reserve(30);
    ClearAllAINpcData();
    ClearAllAINumData();
    ClearAllTimer();
}

// Setting the type to 0 makes IsEnabled() false and ends the once-a-second step. The owner index
// goes back to -1, the value it has before Init.
void SNpcAI::Unit() {
    m_threat.Unit();
    m_events.clear();
    m_owner = -1;
    m_type = 0;
}

void SNpcAI::SetAIType(u32 type) {
    if (type < 65535) m_type = type;
}

// Returns 0 before touching any member when the row is missing, so the earlier flags and limits
// stay in force. The line group comes from the owner, with group 0 used when there is none.
u32 SNpcAI::LoadFromTemplate(u32 templateId, u32, u32 level) {
    SNpcTemplateQueryer t(templateId);
    if (!t.IsValid()) return 0;
    m_flags = static_cast<u32>(t.Int(SNTC_SERVER_AIFLAGS));
    SNpc* n = Owner();
    const i32 group = n ? static_cast<i32>(n->LineGroup()) : 0;
    // Four coefficients per line group, the level one above the actor's.
    auto circle = [&](i32 col) {
        // Each group takes four consecutive columns. For group 2 the coefficients are read from
        // col + 8 to col + 11. A first coefficient of 0 or less switches the value off by making
        // it 0, whatever the other three hold.
        const i32 base = col + 4 * group;
        const i32 a = t.Int(base);
        return a > 0 ? SNpcNumeric::LevelComput(static_cast<i32>(level) + 1, a, t.Int(base + 1), t.Int(base + 2),
                                                t.Int(base + 3))
                     : 0;
    };
    m_angerLimit.Set(compound_base_idx, circle(SNTC_ANGER_LMT_0));
    m_angerDecay = circle(SNTC_ANGER_DECAY_0);
    m_threat.SetDecay(circle(SNTC_THREAT_DECAY_0));
    return 1;
}

// The AI keeps a pool index rather than a pointer and looks the actor up on each call, so callers
// here test the result for null.
SNpc* SNpcAI::Owner() const { return SNpcStore::GetNpc(m_owner); }

i32 SNpcAI::GetAIParam(i32 i) const {
    if (i < 0 || i >= 40) return 0;
    SNpc* n = Owner();
    if (!n) return 0;
    SNpcTemplateQueryer t(n->GetTemplateId());
    return t.IsValid() ? t.Int(SNTC_AI_PARAM_0 + i) : 0;
}

u32 SNpcAI::Rand(i32 n) const {
    SNpc* o = Owner();
    return n == 0 ? 0 : SLogicRand(n, o ? o->GetRandSalt() : 0);
}

u32 SNpcAI::RandPercent(i32 p) const {
    SNpc* o = Owner();
    return SLogicRandPercent(p, o ? o->GetRandSalt() : 0) ? 1 : 0;
}

// ---- the two clocks ----

void SNpcAI::Active20FPS() {
    if (m_tickPaused) return;
    // The step counter advances even for a dead, disabled or missing owner. Only a paused AI holds
    // it still.
    ++m_step;
    SNpc* n = Owner();
    if (!n) return;
    // A player actor is stepped only while the server controls it, and then even with AI type 0.
    // Other actors need a nonzero type.
    if (n->GetKind() == npc_type_player) {
        if (!n->IsSvrCtrling()) return;
    } else if (m_type == 0) {
        return;
    }
    if (n->IsDead()) return;
    SEfStatContributer stat(kEfStatAI);
    const bool fast = (m_flags & SNAF_FAST) != 0;
    const u32 id = n->GetID();
    const u32 step = static_cast<u32>(m_step);
    const u32 p = fast ? 2 : 10;
    // Comparing remainders with the actor's id spreads the work of many actors over different
    // frames. With id 47 and no SNAF_FAST, fast timers run at steps 7, 17, 27 and the full AI step
    // at 7, 27, 47. Fast timers are handled before the slower gate below, which would otherwise
    // hold them back.
    if (step % p == id % p) ProcessTimers(1);
    const u32 q = fast ? 6 : 20;
    if (step % q != id % q) return;
    // Events come first, so the threat, chain and action stages of the same step already see what
    // their handlers changed.
    ProcessAIEvent();
    ProcessThreat();
    ProcessAtomOp();
    ActiveActChain();
    ActiveStsc();
    ProcessTimers(0);
    ProcessNormalNpcAct();
    // An atom operation and an action do not run side by side: the operation wins. This must come
    // before ProcessAction, or the action would get one more step while the operation is active.
    if (m_atomOp != 0 && m_curAction != 0) StopCurAction();
    ProcessAction();
}

void SNpcAI::TimeTrigger1FPS() {
    if (m_type == 0) return;
    // A revive that had to wait is retried here once a second. The pause is lifted before
    // OnRevive, which sets it again if the map still refuses.
    if (m_tickPaused && CanExcRevive()) {
        m_tickPaused = 0;
        OnRevive();
    }
    if (m_tickPaused) return;
    m_threat.TimeTrigger1FPS();
    // Going through SetAnger gives decay its clamping and its event: anger 3 with decay 5 asks for
    // -2, is stored as 0 and raises OnAngerEmpty.
    if (m_anger > 0 && m_angerDecay > 0 && !(m_flags & SNAF_NO_ANGER_DECAY)) SetAnger(m_anger - m_angerDecay);
}

u32 SNpcAI::CanExcRevive() const {
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    if (!map) return 0;
    // The revive is held back only on a gaming instance whose scene movie id is nonzero. The ||
    // binds tighter than the conditional operator, so both tests belong to the condition.
    return !map->IsGamingInstance() || map->GetSceneMovieId() == 0 ? 1 : 0;
}

void SNpcAI::OnRevive() {
    if (m_type == 0) return;
    if (!CanExcRevive()) {
        m_tickPaused = 1;
        return;
    }
    Restore();
    OnReviveEvent();
}

// The action and operation ids are zeroed directly rather than through their stop methods. Anger,
// the flag word and the queued events are not reset here.
void SNpcAI::Restore() {
    m_step = 0;
    m_state = 0;
    m_threat.ClearAll();
    ClearAllAINpcData();
    ClearAllAINumData();
    for (std::string& s : m_str) s.clear();
    ClearAllTimer();
    ClearActSel();
    m_curAction = 0;
    m_atomOp = 0;
    m_atom.id = 0;
    m_atom.hasDone = 0;
    StopActChain();
}

void SNpcAI::ProcessAction() {
    // A skip of 3 suppresses the action for three AI steps and lets it run on the fourth. The
    // other stages of the step carry on meanwhile.
    if (m_actSkip > 0) {
        --m_actSkip;
        return;
    }
    if (m_curAction > 0 && m_curAction < 10)
        if (SProcess p = m_ActionProcess[m_curAction]) (this->*p)();
}

// ---- data slots ----

void SNpcAI::ClearAllAINumData() { std::memset(m_int, 0, sizeof m_int); }

void SNpcAI::SetNpcAIIntData(SNpc* npc, i32 i, i32 v) {
    if (npc && npc->GetAICtrl()->IsEnabled()) npc->GetAICtrl()->SetAIIntData(i, v);
}

void SNpcAI::ModNpcAIIntData(SNpc* npc, i32 i, i32 d) {
    if (npc && npc->GetAICtrl()->IsEnabled()) npc->GetAICtrl()->ModAIIntData(i, d);
}

void SNpcAI::SetAINpcData(i32 i, SNpc* npc) {
    if (i < 0 || i >= kNpcSlots) return;
    if (npc) m_npc[i].Set(npc);
    else m_npc[i].Clear();
}

SNpc* SNpcAI::GetAINpcData(i32 i) const {
    // The handle is checked again on every read, because the stored actor may have gone or changed
    // map since it was set.
    if (i < 0 || i >= kNpcSlots || !m_npc[i].IsValidToNpc(m_owner)) return nullptr;
    return m_npc[i].Get();
}

void SNpcAI::ClearAllAINpcData() {
    for (i32 i = 0; i < 6; ++i) m_npc[i].Clear();
}

// ---- timers ----

void SNpcAI::SetTimer(i32 i, i32 ms, i32 param, i32 fast) {
    if (i < 0 || i >= kTimers) return;
    STimer& t = m_timers[i];
    const u32 f = fast ? 1 : 0;
    // Time is stored in whole steps, rounded down. Without SNAF_FAST a slow step is 1000 ms and a
    // fast one 500 ms, so 2700 ms becomes 2 slow or 5 fast steps. The count is not recomputed if
    // SNAF_FAST changes later. A time of 0 or less leaves the timer unset.
    t.interval = ms > 0 ? static_cast<u32>(ms) / StepLen(f) : kUnset;
    if (ms > 0 && t.interval == 0) t.interval = 1;
    t.countdown = t.interval;
    t.sleep = 0;
    t.param = static_cast<u32>(param);
    t.fast = f;
    t.enabled = 1;
}

void SNpcAI::SetTimerInterval(i32 i, i32 ms) {
    if (i < 0 || i >= kTimers) return;
    // This goes through the full setup, so it also restarts the countdown, ends any sleep and
    // enables a disabled timer.
    SetTimer(i, ms, static_cast<i32>(m_timers[i].param), static_cast<i32>(m_timers[i].fast));
}

void SNpcAI::SetTimerSleepTime(i32 i, i32 ms) {
    if (i < 0 || i >= kTimers || m_timers[i].interval == kUnset) return;
    STimer& t = m_timers[i];
    const u32 len = StepLen(t.fast);
    t.sleep = static_cast<u32>(ms) / len;
    // A nonzero sleep shorter than one step still costs one step instead of rounding down to none.
    if (ms != 0 && static_cast<u32>(ms) < len) ++t.sleep;
}

void SNpcAI::SetTimerEnable(i32 i, i32 on) {
    if (i < 0 || i >= kTimers || m_timers[i].interval == kUnset) return;
    STimer& t = m_timers[i];
    const u32 v = on ? 1 : 0;
    // Enabling a timer that is already on must not restart it. Only a change from off to on
    // reloads the countdown.
    if (t.enabled == v) return;
    t.enabled = v;
    if (v) t.countdown = t.interval;
}

void SNpcAI::TriggerTimer(i32 i) {
    // Nothing fires inside this call. The timer goes off at its next processing, and a sleeping or
    // disabled one stays silent until it is awake and enabled.
    if (i >= 0 && i < kTimers) m_timers[i].countdown = 0;
}

void SNpcAI::ClearTimer(i32 i) {
    if (i < 0 || i >= kTimers) return;
    m_timers[i] = STimer{kUnset, kUnset, 0, 0, 0, 0};
}

void SNpcAI::ClearAllTimer() {
    for (i32 i = 0; i < kTimers; ++i) ClearTimer(i);
}

u32 SNpcAI::GetTimerWaitTime(i32 i) const {
    if (i < 0 || i >= kTimers) return 0x7FFFFFFF;
    const STimer& t = m_timers[i];
    if (t.interval == kUnset || !t.enabled) return 0x7FFFFFFF;
    i64 steps = static_cast<i64>(t.interval) - t.countdown - t.sleep;
    if (steps < 1) steps = 1;
    return static_cast<u32>(steps * StepLen(t.fast));
}

void SNpcAI::ProcessTimers(u32 fast) {
    for (i32 i = 0; i < kTimers; ++i) {
        STimer& t = m_timers[i];
        // A param of 0 means there is nothing to report, so such a timer does not even count down.
        if (t.fast != fast || t.interval == kUnset || !t.enabled || t.param == 0) continue;
        if (t.sleep > 0) {
            --t.sleep;
            continue;
        }
        // A triggered timer sits at 0; count it down without wrapping so it fires now.
        if (t.countdown > 0) --t.countdown;
        if (t.countdown < 1) {
            // Reload before the call: the handler may set, clear or disable this same timer, and a
            // later reload would overwrite its choice.
            t.countdown = t.interval;
            OnTimeTrigger(static_cast<i32>(t.param));
        }
    }
}

// ---- statistics ----

void SNpcAI::SetStscInfo(i32 type, i32 intervalMs, i32 threshold) {
    if (type < 0 || type >= ai_stsc_num || intervalMs == 0) return;
    SStsc& s = m_stsc[type];
    // The switch survives reconfiguring. The last value restarts at 0, so the first increment
    // after this is the whole current value.
    const i32 on = s.on;
    s = SStsc{on, intervalMs, static_cast<i32>(Now()), 0, 0, threshold};
}

void SNpcAI::SetStscSwitch(i32 type, i32 on) {
    if (type >= 0 && type < ai_stsc_num) m_stsc[type].on = on;
}

i32 SNpcAI::GetStscIncVal(i32 type) const { return type >= 0 && type < ai_stsc_num ? m_stsc[type].inc : 0; }

void SNpcAI::ActiveStsc() {
    const u32 now = Now();
    const i32 values[ai_stsc_num] = {static_cast<i32>(m_threat.GetThreatTotal(m_owner)), m_anger};
    for (i32 k = 0; k < ai_stsc_num; ++k) {
        SStsc& s = m_stsc[k];
        // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps: from
        // 0xFFFFFF00 to 0x100 it gives 512.
        if (!s.on || now - static_cast<u32>(s.last) < static_cast<u32>(s.interval)) continue;
        s.inc = static_cast<i32>(static_cast<u32>(values[k]) - static_cast<u32>(s.lastVal));
        s.lastVal = values[k];
        s.last = static_cast<i32>(now);
    }
    // Notices go out after all samples are taken, so a handler finds both increments up to date.
    // The increment is kept between samples, so a notice repeats each AI step while it reaches the
    // threshold.
    for (i32 k = 0; k < ai_stsc_num; ++k) {
        const SStsc& s = m_stsc[k];
        if (s.on && s.threshold != 0 && s.threshold <= s.inc) OnStscNoti(k, s.inc);
    }
}

void SNpcAI::SetThreatStscSwitch(i32 on, i32 intervalMs) {
    std::memset(m_threatSampler, 0, sizeof m_threatSampler);
    if (on && intervalMs != 0) m_threatSampler[0] = static_cast<u32>(intervalMs);
}

void SNpcAI::ProcessThreat() {
    u32* s = m_threatSampler;
    const u32 now = Now();
    if (s[0] != 0 && now - s[1] >= s[0]) {
        // The total is sampled before the table is stepped, so the increment reflects threat as it
        // stood at the start of this step.
        const u32 total = m_threat.GetThreatTotal(m_owner);
        s[2] = total - s[3];
        s[3] = total;
        s[1] = now;
    }
    m_threat.Active();
}

// ---- action selection ----

void SNpcAI::ClearActSel() {
    std::memset(m_actSel, 0, sizeof m_actSel);
    m_actSelCount = m_actSelTotal = 0;
}

void SNpcAI::BegCrtActSelSys() { ClearActSel(); }

void SNpcAI::SetActSel(i32 entry, i32 weight, i32 factor) {
    if (entry < 1 || entry > kActSel) return;
    m_actSel[entry - 1] = SActSel{weight, factor};
    // Entries come in ascending order from 1: the count grows by one whatever the entry.
    if (entry - 1 >= m_actSelCount) ++m_actSelCount;
}

// Call this after the last SetActSel: the draw uses the total stored here, and without it DoActSel
// finds 0 and returns 0.
void SNpcAI::EndCrtActSelSys() {
    i64 sum = 0;
    for (i32 i = 0; i < m_actSelCount; ++i) sum += m_actSel[i].weight;
    m_actSelTotal = static_cast<i32>(sum);
}

i32 SNpcAI::DoActSel() {
    if (m_actSelCount < 1 || m_actSelTotal < 1) return 0;
    if (m_actSelCount == 1) return 1;
    return DoActSelDraw(SLogicRand(m_actSelTotal));
}

// Picks by running sum, then scales the picked weight by its factor percent and shares the
// difference among the others. With weights 50, 30, 20, a factor of 50 and draw 60, the sum
// reaches 80 at the second entry. Its 30 becomes 15, the first becomes 50 * 85 / 70 = 60, and the
// last takes the remaining 25. The result is 2.
i32 SNpcAI::DoActSelDraw(u32 draw) {
    if (m_actSelCount < 1 || m_actSelTotal < 1) return 0;
    if (m_actSelCount == 1) return 1;
    const i32 n = m_actSelCount;
    const i64 total = m_actSelTotal;
    i32 pick = 0;
    i64 run = 0;
    for (i32 i = 0; i < n; ++i) {
        run += m_actSel[i].weight;
        if (run >= static_cast<i64>(draw)) {
            pick = i;
            break;
        }
    }
    const i64 old = m_actSel[pick].weight;
    // The picked entry holds the whole weight, so there is nothing to share with, and the division
    // by total - old below would be by zero.
    if (total - old < 1) return pick + 1;
    const i64 now = old * m_actSel[pick].factor / 100;
    m_actSel[pick].weight = static_cast<i32>(now);
    i64 others = 0;
    for (i32 i = 0; i < n - 1; ++i) {
        if (i == pick) continue;
        m_actSel[i].weight = static_cast<i32>(m_actSel[i].weight * (total - now) / (total - old));
        others += m_actSel[i].weight;
    }
    // The last entry takes whatever the integer divisions dropped, so the weights still add up to
    // the stored total.
    if (pick != n - 1) m_actSel[n - 1].weight = static_cast<i32>(total - now - others);
    return pick + 1;
}

// ---- interaction events ----

void SNpcAI::RecvInterActEvent(SNpc* sender, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) {
    if (!sender) return;
    SNpc* n = Owner();
    if ((m_flags & SNAF_DEAD_NO_EVENT) && n && n->IsDead()) return;
    // The sender is stored as id and index, not as a pointer, since it may be gone by the time the
    // event is delivered.
    m_events.push_back(SNpcAIInterEvent{sender->GetID(), sender->GetIndex(), {p1, p2, p3, p4, p5}});
}

void SNpcAI::ProcessAIEvent() {
    if (m_events.empty()) return;
    // Events raised while these are delivered go with them.
    const size_t count = m_events.size();
    // The second bound covers a handler that empties the queue during delivery.
    for (size_t i = 0; i < count && i < m_events.size(); ++i) {
        // Taken by value: a handler can push another event, and the vector may then move its
        // storage and leave a reference dangling.
        const SNpcAIInterEvent e = m_events[i];
        SNpcValidater v(e.senderId, e.senderIndex);
        // An event outlives its sender: if the sender is no longer valid for this actor, the
        // script still gets the five numbers, with a null sender.
        OnRecvInterAct(v.IsValidToNpc(m_owner) ? v.Get() : nullptr, e.p[0], e.p[1], e.p[2], e.p[3], e.p[4]);
    }
    m_events.clear();
}

// ---- anger ----

void SNpcAI::SetAnger(i32 v) {
    if (v == m_anger) return;
    const i32 limit = m_angerLimit.Get(compound_current_idx);
    if (v > limit) v = limit;
    if (v < 0) v = 0;
    // Compared again after clamping, so pushing past an end raises no second event: at limit 100
    // with anger 100, a request for 130 stops here.
    if (v == m_anger) return;
    // Stored before the events, so a handler that reads or changes anger works from the new value.
    m_anger = v;
    SNpc* n = Owner();
    if (v == 0) {
        if (n) n->SetBroadcastFlag(kAngerFlag, 0);
        OnAngerEmpty();
    }
    if (v == limit) {
        if (n) n->SetBroadcastFlag(kAngerFlag, 1);
        OnAngerFull();
    }
}
