/*
 * Advances an actor's action and carries out the movement that comes of it. Active cuts elapsed
 * time into steps; in each one the frame's hit events run, the motion's displacement is added to
 * that of the environment slots, and ApplyMove sends the sum through the map geometry. CondAct
 * chooses the next frame only after the move, so loops and landings are judged on the position
 * just reached. Events call back into the actor and may end or replace the action, so owner and
 * motion are looked up again after them. GetHuntingPos and CalcEnv use the same arithmetic on
 * copies of the state.
 */
#include "world/npc/npc_motion_ctrl.h"

#include <cstdlib>
#include <cstring>

#include "nav/map_geometry.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion_cfg.h"

namespace {

// Also the time unit of the slot velocities, since Integrate divides by it: a change here would
// alter playback and environment speeds alike.
constexpr i32 kFrameMs = 50;
constexpr i32 kSpeedPercentAttr = SNCA_SCALE;

// Keeps the low 32 bits, so an overflowing result wraps: 2147483648 becomes -2147483648.
i32 Wrap(i64 v) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(v))); }

bool IsZero(const SLogicVectorBase& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Adds in 64 bits and then wraps, because overflow in a plain signed 32-bit addition would be
// undefined.
void AddTo(SLogicVectorBase& a, const SLogicVectorBase& b) {
    a.x = Wrap(static_cast<i64>(a.x) + b.x);
    a.y = Wrap(static_cast<i64>(a.y) + b.y);
    a.z = Wrap(static_cast<i64>(a.z) + b.z);
}

// With raw 0 the input is in whole units and becomes fixed point, 3 turning into 3072; otherwise
// it is fixed point already. The factor must stay equal to 1 << SNPC_ENV_SHIFT.
SLogicVectorBase Scaled(const SLogicVectorBase& v, u32 raw) {
    if (raw) return v;
    return {Wrap(static_cast<i64>(v.x) * 1024), Wrap(static_cast<i64>(v.y) * 1024), Wrap(static_cast<i64>(v.z) * 1024)};
}

// One slot over dt ms: its displacement (fixed point) into out, the velocity advanced when update is set, the
// distance of a limited slot spent.
void Integrate(SNpcEnvSlot& s, i32 dt, SLogicVectorBase& out) {
    // The share of the acceleration that falls on dt: 50 ms takes all of it, 25 ms half, rounded
    // towards zero.
    i64 dv[3] = {static_cast<i64>(dt) * s.a.x / kFrameMs, static_cast<i64>(dt) * s.a.y / kFrameMs,
                 static_cast<i64>(dt) * s.a.z / kFrameMs};
    // Gravity never rounds away: a falling slot always gains some speed.
    if (dt != 0 && s.a.z < 0 && dv[2] == 0) dv[2] = -1;
    const i64 v[3] = {s.v.x, s.v.y, s.v.z};
    i64 d[3];
    // Uses the mean of the starting and final velocity. With v 10240, a -1024 and dt 50 the step
    // is (20480 - 1024) / 2 = 9728, or 9.5 units, and the velocity ends at 9216.
    for (int i = 0; i < 3; ++i) d[i] = (2 * v[i] + dv[i]) / 2 * dt / kFrameMs;
    if (s.flags & 1) {
        const i64 len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // The root of the squared fixed-point lengths is fixed point itself; the shift turns it
        // into the whole units in which dist is counted.
        const i64 len = static_cast<i64>(g_MathUtility.Sqrt(len2)) >> SNPC_ENV_SHIFT;
        if (len > s.dist) {
            const i64 full = g_MathUtility.Sqrt(len2);
            const i64 want = static_cast<i64>(s.dist) << SNPC_ENV_SHIFT;
            // Shortens the step to the distance left and keeps its direction. With dist 3 and d
            // (8192, 0, 0), len is 8, want is 3072 and the step becomes 3072, exactly 3 units.
            for (int i = 0; i < 3; ++i) d[i] = full > 0 ? d[i] * want / full : 0;
            s.dist = 0;
        } else {
            s.dist -= static_cast<i32>(len);
        }
    }
    out = {Wrap(d[0]), Wrap(d[1]), Wrap(d[2])};
    // The velocity is written back on every call, even when the distance ran out, so a caller that
    // only predicts has to pass a copy of the slot.
    s.v = {Wrap(v[0] + dv[0]), Wrap(v[1] + dv[1]), Wrap(v[2] + dv[2])};
}

// A slot with acceleration but no velocity is not idle: it has yet to start moving. Flags and
// distance play no part.
bool SlotIdle(const SNpcEnvSlot& s) { return IsZero(s.v) && IsZero(s.a); }

}  // namespace

// ---- lifecycle ----

void SNpcMotionCtrl::Init(i32 owner) {
    *this = SNpcMotionCtrl();
    // Has to follow the reset, which sets the owner back to -1.
    m_owner = owner;
}

// Resolved from the pool index at every call, so the controller never holds a pointer to the
// actor.
SNpc* SNpcMotionCtrl::Owner() const { return m_owner >= 0 ? SNpcStore::GetNpc(m_owner) : nullptr; }

// Null without an action or an owner. The actor looks the motion up by its present figure and
// group, so the answer can change while m_act stays the same.
const SMotionData* SNpcMotionCtrl::Motion() const {
    SNpc* n = m_act >= 0 ? Owner() : nullptr;
    return n ? n->GetActData(static_cast<u32>(m_act)) : nullptr;
}

// Environment slots and the carried fraction are left alone, so a push in progress goes on across
// a change of action.
void SNpcMotionCtrl::PlayAct(i32 act, float speed, i32, i32, u32 noMove) {
    SNpc* n = Owner();
    if (!n) return;
    const SMotionData* m = act >= 0 ? n->GetActData(static_cast<u32>(act)) : nullptr;
    if (!m) {
        StopAct();
        return;
    }
    m_act = act;
    m_speed = speed;
    m_frame = m_leftover = m_preFrame = 0;
    // With -1 as the last used key, CalcAct tries translation key 0 first.
    m_transKey = m_ctrlKey = -1;
    m_vel = {};
    // Remembered because the motion lookup depends on the group; ChkActGroupChg compares against
    // it.
    m_group = static_cast<i32>(n->GetCurActGroup());
    m_moveType = m->moveType;
    m_envCtrl = m->envCtrl;
    // Lets ActiveEnv report the top of the jump and the fall once more for the new action.
    m_envFlags = 0;
    m_noMove = noMove;
    m_neverPlayed = 0;
    // Unsets the base point; otherwise ground moves of the new action would still head for the old
    // one.
    m_baseMove = SLogicVector(-1, -1, -1);
}

// The actor is left on ground movement with the environment on, so its slots still move it while
// it has no action.
void SNpcMotionCtrl::StopAct() {
    if (!Owner()) return;
    m_act = -1;
    m_speed = 1.0f;
    m_frame = m_leftover = 0;
    m_vel = {};
    // A group of -1 also switches ChkActGroupChg off until the next PlayAct.
    m_group = m_ctrlKey = -1;
    m_moveType = 1;
    m_envCtrl = 1;
    m_envFlags = 0;
}

void SNpcMotionCtrl::ChkActGroupChg() {
    SNpc* n = Owner();
    if (n && m_group >= 0 && static_cast<i32>(n->GetCurActGroup()) != m_group) StopAct();
}

u32 SNpcMotionCtrl::EfJump() const {
    SNpc* n = Owner();
    if (!n || n->GetDoing() != npcdo_jump) return 0;
    SMap* map = n->GetMap();
    // On these maps, or without a map, a jump always pauses playback. Elsewhere it pauses only
    // while slots 2 and 3 have no velocity, so a push can still move a jumping actor.
    if (!map || map->GetType() == 0 || map->GetType() == 4) return 1;
    return IsNoAppend();
}

void SNpcMotionCtrl::Active(u32 elapsed) {
    SNpc* n = Owner();
    if (!n || elapsed == 0 || EfJump()) return;
    ChkActGroupChg();
    // The speed factor stretches time, not distance. With elapsed 130, speed 1.5 and 20 ms carried
    // over, ms is 215: four steps, and 15 ms are kept.
    const i64 ms = static_cast<i64>(static_cast<double>(elapsed) * m_speed) + m_leftover;
    const i64 steps = ms > 0 ? ms / kFrameMs : 0;
    m_leftover = ms > 0 ? static_cast<i32>(ms % kFrameMs) : 0;
    for (i64 s = 0; s < steps; ++s) {
        // Events of the step before may have removed the actor, so it is resolved again.
        n = Owner();
        if (!n) return;
        // Taken before the events. A finished action adds no displacement and does not advance,
        // but the environment below still acts.
        const u32 done = IsActDone();
        SLogicVector delta;
        if (!done) {
            // Runs first so that a hit on this frame has had its pre-hit event before TriggerAct
            // delivers it.
            PreTriggerAct(m_frame);
            TriggerAct(m_frame, delta);
            LocalToWorld(delta);
        }
        if (m_envCtrl) {
            SLogicVector env;
            ActiveEnv(kFrameMs, env);
            AddTo(delta, env);
        }
        const i64 pct = n->GetCompoundAttr(kSpeedPercentAttr, compound_current_idx);
        delta = SLogicVector(Wrap(delta.x * pct / 100), Wrap(delta.y * pct / 100), Wrap(delta.z * pct / 100));
        if (!IsZero(delta)) ApplyMove(delta);
        if (!done && Motion()) {
            // The movement code that keys with condType 1 compare with condParam: 2 on the ground,
            // otherwise 1 rising, 0 level, 3 falling.
            const i32 c = m_moveType == 1 ? 2 : delta.z > 0 ? 1 : delta.z == 0 ? 0 : 3;
            // Without displacement ApplyMove is skipped and MoveTo cannot ask for the environment
            // check, so a loop standing still asks for it here.
            if (m_ctrlKey >= 0 && IsZero(delta)) n->GetAction()->RequestEnvChk();
            const i32 next = CondAct(m_frame, c);
            // The pre-hit cursor runs ahead of the frame and is kept on a plain advance, or its
            // events would fire twice. At frame 5 with the cursor at 7, next 6 keeps 7, while a
            // jump back to 2 sets it to 2 and the loop's pre-hits fire again.
            if (!(next == m_frame + 1 && m_preFrame >= next)) m_preFrame = next;
            m_frame = next;
        }
    }
}

// ---- one frame ----

void SNpcMotionCtrl::CalcAct(const SMotionData& m, i32 frame, i32 ctrlKey, SLogicVectorBase& vel, i32& transKey,
                             SLogicVector& delta) const {
    // Velocity and key index stay untouched too, not only the displacement.
    if (m_noMove) return;
    // While a control key is in force, translation keys are ignored. The step is the mean velocity
    // of the frame: v 20 with a -4 moves 18 and leaves 16.
    if (ctrlKey >= 0 && ctrlKey < static_cast<i32>(m.ctrls.size())) {
        const SMotionCtrlKeyFrame& k = m.ctrls[static_cast<size_t>(ctrlKey)];
        delta.x = Wrap(static_cast<i64>(delta.x) + (2 * static_cast<i64>(vel.x) + k.ax) / 2);
        delta.y = Wrap(static_cast<i64>(delta.y) + (2 * static_cast<i64>(vel.y) + k.ay) / 2);
        delta.z = Wrap(static_cast<i64>(delta.z) + (2 * static_cast<i64>(vel.z) + k.az) / 2);
        AddTo(vel, SLogicVectorBase(k.ax, k.ay, k.az));
        return;
    }
    const i32 count = static_cast<i32>(m.trans.size());
    i32 found = -1;
    // In ordinary playback the wanted key is the one after the last used, so it is tried first;
    // the full scan serves jumps and seeks.
    if (transKey + 1 >= 0 && transKey + 1 < count && m.trans[static_cast<size_t>(transKey + 1)].frame == frame) {
        found = transKey + 1;
    } else {
        for (i32 i = 0; i < count; ++i)
            if (m.trans[static_cast<size_t>(i)].frame == frame) {
                found = i;
                break;
            }
    }
    if (found >= 0) {
        const SMotionTransKeyFrame& t = m.trans[static_cast<size_t>(found)];
        transKey = found;
        vel = {t.dx, t.dy, t.dz};
    } else {
        // A frame without a key does not move, and GetCurActSpeed then reports zero.
        vel = {};
    }
    AddTo(delta, vel);
}

void SNpcMotionCtrl::TriggerAct(i32 frame, SLogicVector& delta) {
    const SMotionData* m = Motion();
    SNpc* n = Owner();
    if (!m || !n) return;
    // Displacement is computed before the hits, because a hit may replace the motion it is read
    // from.
    CalcAct(*m, frame, m_ctrlKey, m_vel, m_transKey, delta);
    for (size_t i = 0; i < m->dmgs.size(); ++i)
        if (m->dmgs[i].HitFrame() == frame) {
            n->OnActHitTrigger(static_cast<i32>(i));
            // The hit may have ended the action or changed the actor's motion.
            m = Motion();
            if (!m || !Owner()) return;
        }
    // Holds on every frame from skillDoneFrame on, so the trigger repeats. It also waits for the
    // first time of the last damage key, so the skill is not done before that hit.
    if (frame >= m->skillDoneFrame && (m->dmgs.empty() || frame >= m->dmgs.back().FirstTime()))
        n->GetAction()->OnSkillDoneTrigger();
}

void SNpcMotionCtrl::PreTriggerAct(i32 frame) {
    const SMotionData* m = Motion();
    SNpc* n = Owner();
    if (!m || !n) return;
    // Pre-hits cover the current frame and the next: at frame 5 the limit is 7, so 5 and 6 are
    // handled. The limit never passes the end of the motion.
    const i32 limit = m->frameCount < frame + 2 ? m->frameCount : frame + 2;
    while (m_preFrame < limit) {
        const SMotionCtrlKeyFrame* key = nullptr;
        if (m_ctrlKey >= 0 && m_ctrlKey < static_cast<i32>(m->ctrls.size())) {
            key = &m->ctrls[static_cast<size_t>(m_ctrlKey)];
        } else {
            for (const SMotionCtrlKeyFrame& k : m->ctrls)
                if (k.frame == m_preFrame) {
                    key = &k;
                    break;
                }
        }
        const bool physics = key && key->action == 1;
        // A physics key may jump back or leave its loop, so the frame after it is not known yet
        // and the cursor does not run ahead.
        if (physics && m_preFrame != frame) return;
        for (size_t i = 0; i < m->dmgs.size(); ++i)
            if (m->dmgs[i].HitFrame() == m_preFrame) {
                n->OnActHitPreTrigger(static_cast<i32>(i));
                m = Motion();
                if (!m || !Owner()) return;
            }
        // The hits of the current frame have been announced; the cursor stays, and Active moves it
        // once the next frame is chosen.
        if (physics) return;
        ++m_preFrame;
    }
}

// Returns the frame to go to, or -1 when the key has no say in it. May change move type,
// environment control or the active key on the way.
i32 SNpcMotionCtrl::CondTrigger(const SMotionData& m, i32 frame, i32 i, i32 c) {
    if (i < 0 || i >= static_cast<i32>(m.ctrls.size())) return m.frameCount - 1;
    const SMotionCtrlKeyFrame& k = m.ctrls[static_cast<size_t>(i)];
    SNpc* n = Owner();
    bool holds = false;
    switch (k.condType) {
        case 1: holds = k.condParam == c; break;
        // Types 3 and 4 test the actor's position type: 0 in the air, 1 standing on ground.
        case 2: holds = true; break;
        case 3: holds = n && n->GetPosType() == 0; break;
        case 4: holds = n && n->GetPosType() == 1; break;
        default: break;
    }
    if (holds) {
        // Actions 2 and 3 use jumpValue as a setting, not as a frame, and leave the frame order
        // alone.
        if (k.action == 2) m_moveType = k.jumpValue;
        if (k.action == 3) m_envCtrl = k.jumpValue;
        if (k.action != 1) return -1;
        // The velocity is loaded only on entry. Loading it on each pass would undo the
        // acceleration gathered so far; another loop key cannot take over an active one.
        if (m_ctrlKey < 0) {
            m_ctrlKey = i;
            m_vel = {k.vx, k.vy, k.vz};
        }
        // jumpValue is the first frame of the loop and k.frame the last. With 8 and 12, frames 8
        // to 11 simply advance and 12 goes back to 8.
        return frame == k.frame ? k.jumpValue : -1;
    }
    // The condition failed, so playback goes on behind the loop. An airborne loop from 8 to 12
    // that finds the actor landed at frame 9 continues at 13, even if the loop never took hold.
    if (k.action == 1 && (m_ctrlKey == i || (k.condType == 3 && k.jumpValue <= frame))) {
        m_ctrlKey = -1;
        return k.frame + 1 < m.frameCount ? k.frame + 1 : m.frameCount;
    }
    return -1;
}

i32 SNpcMotionCtrl::CondAct(i32 frame, i32 c) {
    const SMotionData* m = Motion();
    if (!m || !Owner()) return 0;
    if (frame > m->frameCount) return m->frameCount;
    i32 r = -1;
    // Kept in a local because CondTrigger may clear m_ctrlKey, and the key judged here must not be
    // judged again in the loop below.
    const i32 active = m_ctrlKey;
    if (active >= 0) r = CondTrigger(*m, frame, active, c);
    for (i32 i = 0; i < static_cast<i32>(m->ctrls.size()); ++i) {
        const SMotionCtrlKeyFrame& k = m->ctrls[static_cast<size_t>(i)];
        if (i != active) {
            // Loop keys count throughout their range, the others only on their own frame.
            const bool eval = k.action == 1 ? (k.jumpValue <= frame && frame <= k.frame) : k.frame == frame;
            if (eval) {
                const i32 v = CondTrigger(*m, frame, i, c);
                // Later keys override earlier ones and the active key.
                if (v != -1) r = v;
            }
        }
        // Relies on keys sorted by frame. The test comes after the evaluation because a loop that
        // ends later may already cover this frame.
        if (k.frame > frame) break;
    }
    const i32 next = r == -1 ? frame + 1 : r;
    // Stops at frameCount, one past the last frame, the value that IsActDone takes for finished.
    return next < m->frameCount ? next : m->frameCount;
}

// ---- queries ----

u32 SNpcMotionCtrl::IsActDone() const {
    const SMotionData* m = Motion();
    return !m || m_frame >= m->frameCount ? 1 : 0;
}

u32 SNpcMotionCtrl::IsActFree() const {
    const SMotionData* m = Motion();
    return !m || m_frame >= m->freeFrame ? 1 : 0;
}

// Asks about the action passed in, not the one being played.
u32 SNpcMotionCtrl::IsActCanMix(i32 act) const {
    SNpc* n = Owner();
    const SMotionData* m = n && act >= 0 ? n->GetActData(static_cast<u32>(act)) : nullptr;
    return m && m->mixFlag ? 1 : 0;
}

i32 SNpcMotionCtrl::GetCurActTotalFrame() const {
    const SMotionData* m = Motion();
    return m ? m->frameCount : 0;
}

const SMotionSkillDmgKeyFrame* SNpcMotionCtrl::GetActHitData(i32 i) const {
    const SMotionData* m = Motion();
    return m && i >= 0 && i < static_cast<i32>(m->dmgs.size()) ? &m->dmgs[static_cast<size_t>(i)] : nullptr;
}

// True from one frame before the first damage: with FirstTime 10 it starts at frame 9. Motions
// without damage keys count as damaging throughout.
u32 SNpcMotionCtrl::IsDmging() const {
    const SMotionData* m = Motion();
    if (!m || m->dmgs.empty()) return 1;
    return m_frame > m->dmgs[0].FirstTime() - 2 ? 1 : 0;
}

i32 SNpcMotionCtrl::GetCondFrameByIdx(i32 i) const {
    const SMotionData* m = Motion();
    return m && i >= 0 && i < static_cast<i32>(m->ctrls.size()) ? m->ctrls[static_cast<size_t>(i)].frame : -1;
}

// The first frame of a loop key. For other actions jumpValue is no frame, hence -1.
i32 SNpcMotionCtrl::GetCondFromFrameByIdx(i32 i) const {
    const SMotionData* m = Motion();
    if (!m || i < 0 || i >= static_cast<i32>(m->ctrls.size())) return -1;
    const SMotionCtrlKeyFrame& k = m->ctrls[static_cast<size_t>(i)];
    return k.action == 1 ? k.jumpValue : -1;
}

// Looks at the key's starting x velocity in either direction; exactly 16 does not count.
u32 SNpcMotionCtrl::IsCurActLoopMove() const {
    const SMotionData* m = Motion();
    if (!m || m_ctrlKey < 0 || m_ctrlKey >= static_cast<i32>(m->ctrls.size())) return 0;
    return std::abs(m->ctrls[static_cast<size_t>(m_ctrlKey)].vx) > 16 ? 1 : 0;
}

u32 SNpcMotionCtrl::HasSkyCond() const {
    const SMotionData* m = Motion();
    if (!m) return 0;
    for (const SMotionCtrlKeyFrame& k : m->ctrls)
        if (k.action == 1 && k.condType == 3) return 1;
    return 0;
}

// ApplyMove ignores landings before this frame, so frames 0 to 3 are covered; without a motion
// there is no such grace.
i32 SNpcMotionCtrl::GetBarriableFrame() const { return Motion() ? 4 : 0; }

// Covers the action's own velocity only; the environment slots are not included.
void SNpcMotionCtrl::GetCurActSpeed(SLogicVector& out) const {
    out = SLogicVector(static_cast<i32>(static_cast<float>(m_vel.x) * m_speed),
                       static_cast<i32>(static_cast<float>(m_vel.y) * m_speed),
                       static_cast<i32>(static_cast<float>(m_vel.z) * m_speed));
    LocalToWorld(out);
}

void SNpcMotionCtrl::LocalToWorld(SLogicVector& v) const {
    SNpc* n = Owner();
    if (!n) return;
    const i64 pct = n->GetCompoundAttr(kSpeedPercentAttr, compound_current_idx);
    // Both values are computed before the call because v.x and v.y also receive the result.
    const i32 x = Wrap(v.x * pct / 100), y = Wrap(v.y * pct / 100);
    g_MathUtility.TransDeltaLocalToWorld(x, y, static_cast<i32>(n->GetDir()), v.x, v.y);
}

// ---- seeking ----

void SNpcMotionCtrl::ChgFrame(i32 f) {
    if (m_act < 0 || f == m_frame) return;
    m_frame = f;
    const SMotionData* m = Motion();
    if (m && m_ctrlKey >= 0 && m_ctrlKey < static_cast<i32>(m->ctrls.size())) {
        const SMotionCtrlKeyFrame& k = m->ctrls[static_cast<size_t>(m_ctrlKey)];
        // A seek out of the loop's range releases the key, or its velocity would go on driving the
        // actor. In other cases the pre-hit cursor stays where it was.
        if (k.action == 1 && (f < k.jumpValue || f > k.frame)) {
            m_ctrlKey = -1;
            m_preFrame = f;
        }
    }
}

void SNpcMotionCtrl::SeekToFrame(i32, i32 f) {
    const SMotionData* m = Motion();
    if (m && f <= m->frameCount) ChgFrame(f);
}

void SNpcMotionCtrl::SeekToLoop(u32 flags) {
    const SMotionData* m = Motion();
    if ((flags & 1) && m && !m->ctrls.empty() && m->ctrls[0].action == 1) ChgFrame(m->ctrls[0].jumpValue);
}

// Continues behind the loop at once, without waiting for its condition to fail, and restarts the
// pre-hit cursor there.
void SNpcMotionCtrl::BreakCurLoop() {
    const SMotionData* m = Motion();
    if (!m || m_ctrlKey < 0 || m_ctrlKey >= static_cast<i32>(m->ctrls.size())) return;
    const i32 f = m->ctrls[static_cast<size_t>(m_ctrlKey)].frame + 1;
    m_frame = f < m->frameCount ? f : m->frameCount;
    m_ctrlKey = -1;
    m_preFrame = m_frame;
}

// Without bit 0 in flags this only tells whether the motion has a loop key. Mode 1 picks the last
// such key, other modes the first.
u32 SNpcMotionCtrl::SeekToEnd(u32 flags, i32, i32 mode) {
    const SMotionData* m = Motion();
    if (!m) return 0;
    const SMotionCtrlKeyFrame* key = nullptr;
    for (const SMotionCtrlKeyFrame& k : m->ctrls)
        if (k.action == 1) {
            key = &k;
            if (mode != 1) break;
        }
    if (!key) return 0;
    if (flags & 1) {
        const i32 f = key->frame + 1;
        m_frame = f < m->frameCount ? f : m->frameCount;
        m_preFrame = m_frame;
        m_ctrlKey = -1;
    }
    return 1;
}

// ---- prediction ----

void SNpcMotionCtrl::GetHuntingPos(u32 ms, SLogicVector& out) const {
    SNpc* n = Owner();
    out = SLogicVector();
    if (!n) return;
    const SMotionData* m = Motion();
    i64 t = ms;
    if (m_act >= 0) t = static_cast<i64>(static_cast<double>(ms) * m_speed);
    SLogicVector sum;
    if (m) {
        // Copies, so that the prediction leaves the real playback state alone.
        SLogicVectorBase vel = m_vel;
        i32 transKey = m_transKey;
        for (i64 i = 0; i < t / kFrameMs; ++i) {
            SLogicVector d;
            // Frames are simply counted on and the active key is held: loops, conditions and hits
            // are not played.
            CalcAct(*m, m_frame + static_cast<i32>(i), m_ctrlKey, vel, transKey, d);
            LocalToWorld(d);
            AddTo(sum, d);
        }
    }
    if (m_envCtrl) {
        SLogicVector env;
        // Takes the whole time in a single step, unlike the motion above, which goes frame by
        // frame.
        CalcEnv(static_cast<u32>(t), env);
        AddTo(sum, env);
    }
    const i64 pct = n->GetCompoundAttr(kSpeedPercentAttr, compound_current_idx);
    sum = SLogicVector(Wrap(sum.x * pct / 100), Wrap(sum.y * pct / 100), Wrap(sum.z * pct / 100));
    // A move type that moves nothing leaves the actor where it stands; the bare displacement would be a point
    // near the map's origin, which chasers ran to.
    if (m_moveType != 1 && m_moveType != 2) {
        out = n->GetPos();
        return;
    }
    u32 flags = 0;
    GeoMove(n->GetPos(), sum, m_moveType, out, flags);
}

// ---- environment slots ----

void SNpcMotionCtrl::ChgEnv(i32 slot, const SLogicVectorBase& v, const SLogicVectorBase& a, u32 flags, i32 dist,
                            u32 raw) {
    if (!Owner() || slot < 0 || slot >= SNPC_ENV_SLOTS) return;
    SNpcEnvSlot& s = m_env[slot];
    s.v = Scaled(v, raw);
    s.a = Scaled(a, raw);
    s.flags = flags;
    s.dist = dist;
}

// Flags and distance stay, so a limited slot goes on spending what it has left.
void SNpcMotionCtrl::ModEnv(i32 slot, const SLogicVectorBase& v, const SLogicVectorBase& a, u32 raw) {
    if (!Owner() || slot < 0 || slot >= SNPC_ENV_SLOTS) return;
    m_env[slot].v = Scaled(v, raw);
    m_env[slot].a = Scaled(a, raw);
}

void SNpcMotionCtrl::GetEnv(i32 slot, SLogicVectorBase& v, SLogicVectorBase& a, u32 raw) const {
    v = a = SLogicVectorBase();
    if (!Owner() || slot < 0 || slot >= SNPC_ENV_SLOTS) return;
    const SNpcEnvSlot& s = m_env[slot];
    v = s.v, a = s.a;
    // The shift rounds down, not towards zero: 1536 reads as 1, but -1536 as -2.
    if (!raw) {
        v = {v.x >> SNPC_ENV_SHIFT, v.y >> SNPC_ENV_SHIFT, v.z >> SNPC_ENV_SHIFT};
        a = {a.x >> SNPC_ENV_SHIFT, a.y >> SNPC_ENV_SHIFT, a.z >> SNPC_ENV_SHIFT};
    }
}

// A distance of 0 is not unlimited: it makes a limited slot with nothing left, whose velocity the
// next ActiveEnv clears.
void SNpcMotionCtrl::ChgLandEnv(const SLogicVectorBase& v, const SLogicVectorBase& a, i32 dist, u32 raw) {
    if (dist == -1)
        ChgEnv(0, v, a, 0, 0, raw);
    else
        ChgEnv(0, v, a, 1, dist, raw);
}

// Uses the same slot as the land environment, so each replaces the other.
void SNpcMotionCtrl::ChgSkyEnv(const SLogicVectorBase& v, const SLogicVectorBase& a, u32 raw) {
    ChgEnv(0, v, a, 0, 0, raw);
}

// Judges by velocity alone; a slot with only acceleration counts as stopped.
u32 SNpcMotionCtrl::IsEnvStoped(i32 slot) const {
    if (!Owner() || slot < 0 || slot >= SNPC_ENV_SLOTS) return 1;
    const SNpcEnvSlot& s = m_env[slot];
    if (s.v.x != 0 || s.v.y != 0) return 0;
    return s.v.z == 0 ? 1 : 0;
}

u32 SNpcMotionCtrl::IsNoAppend() const { return IsZero(m_env[2].v) && IsZero(m_env[3].v) ? 1 : 0; }

void SNpcMotionCtrl::Append(const SLogicVectorBase& v, const SLogicVectorBase& a, i32 dist, u32 raw) {
    SNpc* n = Owner();
    if (!n) return;
    // A slot must have neither velocity nor acceleration to be taken, so a push that is still
    // speeding up is not overwritten.
    const i32 slot = SlotIdle(m_env[2]) ? 2 : SlotIdle(m_env[3]) ? 3 : -1;
    if (slot < 0) return;
    ChgEnv(slot, v, a, dist >= 1 ? 1 : 0, dist, raw);
    // Layout: type at 0, actor id at 1, distance at 5, slot at 7, velocity at 8, 10 and 12, x and
    // y acceleration in one byte each at 14 and 15, z at 16. Values go out as the caller passed
    // them, not scaled; memcpy is used because the fields are not aligned.
    u8 msg[20];
    msg[0] = SNPC_MSG_APPEND_ENV;
    const u32 id = n->GetID();
    const u16 d = static_cast<u16>(dist);
    const i16 vx = static_cast<i16>(v.x), vy = static_cast<i16>(v.y), vz = static_cast<i16>(v.z);
    const i32 az = a.z;
    std::memcpy(msg + 1, &id, 4);
    std::memcpy(msg + 5, &d, 2);
    msg[7] = static_cast<u8>(slot);
    std::memcpy(msg + 8, &vx, 2);
    std::memcpy(msg + 10, &vy, 2);
    std::memcpy(msg + 12, &vz, 2);
    msg[14] = static_cast<u8>(a.x);
    msg[15] = static_cast<u8>(a.y);
    std::memcpy(msg + 16, &az, 4);
    n->Broadcast(msg, sizeof msg, 0, 0, 0, -1);
}

void SNpcMotionCtrl::ActiveEnv(u32 ms, SLogicVector& out) {
    out = SLogicVector();
    SNpc* n = Owner();
    if (!n) return;
    SLogicVectorBase sum;
    for (i32 i = 0; i < SNPC_ENV_SLOTS; ++i) {
        SNpcEnvSlot& s = m_env[i];
        if (SlotIdle(s)) continue;
        // The distance was used up in an earlier step, so only the velocity is dropped here.
        if ((s.flags & 1) && s.dist <= 0) {
            s.v = {};
            continue;
        }
        SLogicVectorBase d;
        Integrate(s, static_cast<i32>(ms), d);
        AddTo(sum, d);
    }
    const SNpcEnvSlot& land = m_env[0];
    if (land.a.z < 0) {
        if (!(m_envFlags & 1)) {
            // Reports kind 1 shortly before the top: with a.z -1024 it fires once v.z is 2048 or
            // less, two frames of gravity from standstill.
            if (static_cast<i64>(land.v.z) <= -2 * static_cast<i64>(land.a.z)) {
                // Set before the call: if the actor starts another action in it, the flags cleared
                // by PlayAct stay cleared.
                m_envFlags |= 1;
                n->OnEnvSpeedZChgDir(1);
            }
        } else if (!(m_envFlags & 2) && static_cast<i64>(land.v.z) <= 2 * static_cast<i64>(land.a.z)) {
            // Second report, when v.z has fallen to twice the gravity, -2048 in the same example.
            // Being in the else branch, it comes in a later call than the first.
            m_envFlags |= 2;
            n->OnEnvSpeedZChgDir(0);
        }
    }
    // Adds the fraction left by the last call; without it a slot moving 512 per step would never
    // get anywhere, instead of one unit every second step.
    AddTo(sum, m_remain);
    const i32 mask = (1 << SNPC_ENV_SHIFT) - 1;
    out = SLogicVector(sum.x >> SNPC_ENV_SHIFT, sum.y >> SNPC_ENV_SHIFT, sum.z >> SNPC_ENV_SHIFT);
    // Shift and mask belong together for negative sums as well: -1 gives a move of -1 and a
    // remainder of 1023, which add up to -1 again.
    m_remain = {sum.x & mask, sum.y & mask, sum.z & mask};
}

void SNpcMotionCtrl::CalcEnv(u32 ms, SLogicVector& out) const {
    out = SLogicVector();
    if (!Owner()) return;
    SLogicVectorBase sum;
    for (i32 i = 0; i < SNPC_ENV_SLOTS; ++i) {
        // A copy, because Integrate changes velocity and distance. The carried fraction is not
        // counted in either.
        SNpcEnvSlot s = m_env[i];
        if (SlotIdle(s) || ((s.flags & 1) && s.dist <= 0)) continue;
        SLogicVectorBase d;
        Integrate(s, static_cast<i32>(ms), d);
        AddTo(sum, d);
    }
    out = SLogicVector(sum.x >> SNPC_ENV_SHIFT, sum.y >> SNPC_ENV_SHIFT, sum.z >> SNPC_ENV_SHIFT);
}

// ---- moves through the geometry ----

i32 SNpcMotionCtrl::BarrierMode() const {
    const SMotionData* m = Motion();
    // Without a motion both bits are set: bit 0 stops movement along the blocked axis, bit 1
    // handles landing.
    return m ? m->barrierMode : 3;
}

u32 SNpcMotionCtrl::GeoMove(const SLogicVector& from, const SLogicVector& delta, i32 type, SLogicVector& reached,
                            u32& flags) const {
    SNpc* n = Owner();
    flags = 0;
    SMap* map = n ? n->GetMap() : nullptr;
    SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
    // The unhindered target, which stands when there is no geometry to correct it.
    reached = SLogicVector(Wrap(static_cast<i64>(from.x) + delta.x), Wrap(static_cast<i64>(from.y) + delta.y),
                           Wrap(static_cast<i64>(from.z) + delta.z));
    // A map without navigation blocks nothing.
    if (!geo) return 1;
    SLogicBarrier* barrier = n->GetBarrier();
    const u32 filter = n->GetMoveCollideFilter(), chk = n->GetCollideChkFlag();
    SLogicVectorBase normal;
    SLogicVectorBase* wantNormal = n->MotionMoveNeedNormal() ? &normal : nullptr;
    const u32 player = n->GetType() == npc_type_player ? 1 : 0;
    i32 hit = 0;
    if (type == 1) {
        i32 ok;
        // With a base point set, only the horizontal length of delta matters: (3, 4) becomes a
        // step of 5 towards that point.
        if (m_baseMove.x != -1 || m_baseMove.y != -1 || m_baseMove.z != -1) {
            const i32 len =
                g_MathUtility.Sqrt(static_cast<i64>(delta.x) * delta.x + static_cast<i64>(delta.y) * delta.y);
            SLogicVectorBase out;
            ok = geo->StepPos(from, m_baseMove, len, out, barrier, filter, chk, &hit, wantNormal, player, !player);
            reached = out;
        } else {
            ok = geo->ChkGroundPos(from.x, from.y, from.z, delta.x, delta.y, &reached.x, &reached.y, &reached.z,
                                   barrier, filter, chk, &hit, wantNormal, player, !player);
        }
        // Ground moves do not tell the axes apart, so any block is reported as 7.
        if (!ok) flags = 7;
        return ok ? 1 : 0;
    }
    i32 kind = 0;
    const i32 ok = geo->ChkSpacePos(from.x, from.y, from.z, delta.x, delta.y, delta.z, &reached.x, &reached.y,
                                    &reached.z, &kind, barrier, filter, chk, &hit, wantNormal);
    flags = static_cast<u32>(kind);
    // A space move can succeed and still touch something; it is clear only when no kind was
    // reported.
    return ok && kind == 0 ? 1 : 0;
}

u32 SNpcMotionCtrl::ApplyMove(const SLogicVector& delta) {
    SNpc* n = Owner();
    if (!n || IsZero(delta) || !n->GetMap()) return 0;
    const SLogicVector from = n->GetPos();
    // Nothing is moved from a position with a negative coordinate; the caller gets the code of a
    // full block.
    if (from.x < 0 || from.y < 0 || from.z < 0) return 7;
    if (m_moveType != 1 && m_moveType != 2) return 0;
    SLogicVector reached;
    u32 flags = 0;
    const u32 clear = GeoMove(from, delta, m_moveType, reached, flags);
    // The actor moves as far as the geometry allows before the block is handled, so the handlers
    // see its new position.
    n->MoveTo(reached, 4, 0);
    SLogicVector d = delta;
    if (m_moveType == 1) {
        if (clear) return 0;
        BarrierMove(7, d);
        n->OnActBarrier(7, 0, d, static_cast<i32>(flags), SLogicVector());
        return 7;
    }
    // The first frames of an action may start below the ground: a landing there is no block.
    if (m_act >= 0 && delta.z < 0 && (flags & 4) && m_frame < GetBarriableFrame()) flags &= ~4u;
    if (flags == 0) return 0;
    if (flags & 4) BarrierMove(4, d);
    // Tests the original delta, since BarrierMove may already have set d.z to 0.
    const u32 landed = delta.z < 0 && (flags & 4) ? 1 : 0;
    n->OnActBarrier(flags, landed, d, 0, SLogicVector());
    return flags;
}

// Kinds are compared as whole values, not as bits, so 7 changes neither the slots nor delta.
void SNpcMotionCtrl::BarrierMove(u32 kind, SLogicVector& delta) {
    SNpc* n = Owner();
    if (!n) return;
    const i32 mode = BarrierMode();
    if (mode & 3) {
        for (SNpcEnvSlot& s : m_env) {
            // Only velocity heading into the obstacle is cancelled; a slot pulling away keeps its
            // speed. Zero counts as positive.
            auto same = [](i32 a, i32 b) { return (a < 0 && b < 0) || (a >= 0 && b >= 0); };
            if (mode & 1) {
                if (kind == 1 && same(s.v.x, delta.x)) s.v.x = 0;
                if (kind == 2 && same(s.v.y, delta.y)) s.v.y = 0;
                if (kind == 4 && same(s.v.z, delta.z)) s.v.z = 0;
            }
            // Landing ends every slot's velocity, sideways too, and its downward acceleration, or
            // gravity would build up again on the ground.
            if (kind == 4 && delta.z < 0 && (mode & 2)) {
                s.v = {};
                if (s.a.z < 0) s.a.z = 0;
            }
        }
    }
    if (kind == 1 && (mode & 1)) delta.x = 0;
    if (kind == 2 && (mode & 1)) delta.y = 0;
    if (kind == 4) {
        if (delta.z < 0 && (mode & 2) && n->GetPosType() == 1) {
            delta.z = 0;
            const SMotionData* m = Motion();
            if (m && !m->ctrls.empty()) {
                const SMotionCtrlKeyFrame& last = m->ctrls.back();
                // The airborne loop that closes the motion has reached its end, so the rest of the
                // action moves along the ground.
                if (last.condType == 3 && last.action == 1 && m_frame >= last.frame) m_moveType = 1;
            }
        }
        if (mode & 1) delta.z = 0;
    }
}
