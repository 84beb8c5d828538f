// Atom operations, the AI's short awaitable moves with their ends told to the script, and act chains, the
// script's steps run in a row through ExeDefFunc.
#include "world/npc/npc.h"

#include <algorithm>
#include <cstring>

#include "platform/logic_math.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_ai_geom.h"
#include "world/npc/npc_store.h"

namespace {

using npc_ai_geom::FlatDist2;
using npc_ai_geom::DirTo;
using npc_ai_geom::Along;

// Now() minus the start time is compared with this, so it counts in the same milliseconds as the
// limits given to SetAtomOpLmtTime.
constexpr u32 kTurnLimitMs = 3000;
// Bits of m_atom.limitFlags. The bits on the next line belong to m_chainFlags, so equal values
// such as 0x1 do not clash.
constexpr u32 kSuccessOnTimeout = 0x1, kOnlyByTimeout = 0x2;
constexpr u32 kReportAtomEnds = 0x4, kChainForced = 0x1, kChainReplaceable = 0x2;

// The values index m_AtomOpProcess, and ProcessAtomOp accepts 1 to 8, so a new operation needs a
// handler in that table and a wider bound there.
enum : i32 { op_none = 0, op_turn, op_run, op_skill, op_follow, op_formation, op_special, op_dodge, op_jump };

// Converts degrees to the 65536-step circle used for headings: 90 gives 16384 and -90 gives
// -16384. The sign is kept, so a sum that uses the result has to be wrapped. The 64-bit product
// keeps large angles from overflowing.
i32 Steps(i32 degrees) { return static_cast<i32>(static_cast<i64>(degrees) * 65536 / 360); }
// The remainder of a negative number is negative in C++, hence the second addition: -16384 becomes
// 49152. The result lies in 0 to 65535.
i32 Wrap(i64 a) { return static_cast<i32>(((a % 65536) + 65536) % 65536); }

// The actor's per-frame run distance as its compound attribute holds it now.
i32 RunSpeed(const SNpc* n) { return n->GetCompoundAttr(SNCA_RUNSPEED, compound_current_idx); }

// Null counts as not alive, so a caller that has passed this test may use the pointer.
u32 Alive(const SNpc* n) { return n && !n->IsRemoved() && !n->IsDead() ? 1 : 0; }

}  // namespace

// ---- the common life of an operation ----

void SNpcAI::AtomFail(u32 id, i32 result) {
    // Records an end without telling anyone; ProcessAtomOp delivers it on its next pass, so the
    // script does not hear the end from inside the call that asked for the move. Result 1 is used
    // too, for moves whose goal is already met. There is one slot, so a later end replaces one not
    // yet delivered.
    m_atom.doneId = id;
    m_atom.doneResult = result;
    m_atom.hasDone = 1;
}

// Returns the operation to idle without reporting an end. Every start calls it before filling
// m_atom, because it wipes the id, the parameters and the time limit. It leaves limitFlags alone.
void SNpcAI::StopCurAtomOp() {
    if (m_atomOp != 0) {
        if (!(m_flags & SNAF_KEEP_RUN_ATOM)) m_forcedRunType = 2;
        m_flags &= ~SNAF_WALK_NEAR;
    }
    m_atomOp = op_none;
    m_atom.id = 0;
    std::memset(m_atom.p, 0, sizeof m_atom.p);
    m_atom.limit = kUnset;
}

// Starts the clock that AtomTimedOut measures from, so it has to run after StopCurAtomOp. Slot 7
// holds the operation's target, which the handlers fetch again on each pass instead of keeping a
// pointer.
void SNpcAI::OnAtomSetupSuc(SNpc* target, i32 distance) {
    SNpc* n = Owner();
    m_atom.start = Now();
    if (target) {
        m_npc[7].Set(target);
        if (m_npc[6].IsValidToNpc(m_owner)) m_npc[6].Set(target);
    }
    if (n && distance > 0 && m_walkDist > 0) {
        const i64 diff = static_cast<i64>(m_walkDist) - distance;
        // Marks a wanted distance that is within four run steps of m_walkDist. With a run speed of
        // 20, m_walkDist 300 and distance 350 differ by 50, which is within 80, so the flag is
        // set. A distance of -1 skips the test.
        if ((diff < 0 ? -diff : diff) <= 4 * static_cast<i64>(RunSpeed(n))) m_flags |= SNAF_WALK_NEAR;
    }
}

// Call this after the operation has started, since starting one resets the limit. A negative time
// means no limit.
void SNpcAI::SetAtomOpLmtTime(i32 ms, u32 successOnTimeout, u32 onlyByTimeout) {
    m_atom.limit = ms < 0 ? kUnset : static_cast<u32>(ms);
    m_atom.limitFlags = (successOnTimeout ? kSuccessOnTimeout : 0) | (onlyByTimeout ? kOnlyByTimeout : 0);
}

void SNpcAI::ProcessAtomOp() {
    if (m_atom.hasDone) {
        // The pending end is copied and cleared before the event, because its handler may start
        // another operation or record another end.
        const u32 id = m_atom.doneId;
        const i32 result = m_atom.doneResult;
        m_atom.hasDone = 0;
        // This also drops an operation that was still under way when the new request ended at
        // once.
        StopCurAtomOp();
        OnAtomOpEnd(id, result);
    }
    // Read afresh after the event, so an operation started by the handler gets its first step in
    // this same pass.
    if (m_atomOp > 0 && m_atomOp < 9)
        if (SProcess p = m_AtomOpProcess[m_atomOp]) (this->*p)();
}

void SNpcAI::ProcCurAtomopResult(i32 result) {
    // With kOnlyByTimeout set, a handler's own verdict is ignored and the operation goes on until
    // its limit runs out.
    if (m_atom.id == 0 || (m_atom.limitFlags & kOnlyByTimeout)) return;
    const u32 id = m_atom.id;
    m_atom.hasDone = 0;
    // Stopping comes before the event, or it would wipe an operation that the event's handler has
    // just started. The id is copied first because stopping zeroes it.
    StopCurAtomOp();
    OnAtomOpEnd(id, result);
}

// Returns 1 once the limit has passed. Handlers must then return at once, since the end event may
// already have put another operation in m_atom.
u32 SNpcAI::AtomTimedOut() {
    if (m_atom.limit == kUnset || Now() - m_atom.start < m_atom.limit) return 0;
    if (m_atom.id != 0) {
        const u32 id = m_atom.id;
        m_atom.hasDone = 0;
        StopCurAtomOp();
        // StopCurAtomOp does not touch limitFlags, so they can still be read here.
        OnAtomOpEnd(id, (m_atom.limitFlags & kSuccessOnTimeout) ? 1 : 0);
    }
    return 1;
}

// Routes an end to the act chain, the script or both. A chain whose current act has wait 1 moves
// on with result 1 and ends with 0 on any other result. The script is told when no act is waiting
// or when kReportAtomEnds is set. The id is not matched against the act, so the end of any
// operation counts for the waiting one.
void SNpcAI::OnAtomOpEnd(u32 id, i32 result) {
    if (id == 0 || m_type == 0) return;
    const bool waiting = m_chainRunning && m_cursor >= 0 && m_cursor < static_cast<i32>(m_acts.size()) &&
                         m_acts[static_cast<size_t>(m_cursor)].wait == 1;
    if (waiting && !(m_chainFlags & kReportAtomEnds)) {
        if (result == 1) ExeNextAct();
        else ProcActChainResult(0);
        return;
    }
    RaiseAtomOpEnd(static_cast<i32>(id), result == 1 ? 1 : 0, result);
    // The script may have changed the chain while it heard the end.
    if (waiting && m_chainRunning && m_cursor >= 0 && m_cursor < static_cast<i32>(m_acts.size()) &&
        m_acts[static_cast<size_t>(m_cursor)].wait == 1) {
        if (result == 1) ExeNextAct();
        else ProcActChainResult(0);
    }
}

// ---- turn ----

void SNpcAI::ImpAtomTurn(const SLogicVectorBase& pos, i32 mode, i32 tolerance, u32 id) {
    SNpc* n = Owner();
    if (!Alive(n) || !n->IsActionCanTurn(0)) {
        AtomFail(id, 0);
        return;
    }
    const i32 dir = static_cast<i32>(n->GetDir());
    const i32 a = DirTo(n->GetPos(), pos);
    // Takes the shorter way round the circle: 60000 and 1000 differ by 59000, which folds to 6536.
    i32 diff = dir > a ? dir - a : a - dir;
    if (diff > 32768) diff = 65536 - diff;
    // Mode 0 wants the actor to look at least the tolerance away from the point; other modes want
    // it within the tolerance. If that already holds, the turn ends with success and nothing is
    // started.
    if ((mode == 0 && diff >= tolerance) || (mode != 0 && diff <= tolerance)) {
        AtomFail(id, 1);
        return;
    }
    const i32 above = (a - dir + 65536) & 0xFFFF;
    const bool back = (above > 0 && above < 32768) || above == 0 || above == 32768;
    // Aims at the edge of the tolerance that is nearer to the present direction. Facing 0 with the
    // point at 16384 and a tolerance of 2000, the heading is 14384, not 16384. In mode 0, a point
    // at 1000 with tolerance 4000 gives -3000, wrapped to 62536.
    const i32 heading = Wrap(back ? static_cast<i64>(a) - tolerance : static_cast<i64>(a) + tolerance);
    StopCurAtomOp();
    m_atomOp = op_turn;
    m_atom.id = id;
    m_atom.p[0] = heading;
    OnAtomSetupSuc(nullptr, -1);
    // Set after StopCurAtomOp, which would have cleared it. A later SetAtomOpLmtTime replaces it.
    m_atom.limit = kTurnLimitMs;
    n->Turn(heading, 1, 0, 1, 0);
}

void SNpcAI::ProcessAtomOpTurn() {
    SNpc* n = Owner();
    if (AtomTimedOut() || !n) return;
    // Reaching the stored heading is success. If the actor has instead settled on a logic
    // direction other than that heading, something else turned it and the operation fails.
    if (static_cast<i32>(n->GetDir()) == m_atom.p[0]) ProcCurAtomopResult(1);
    else if (n->GetDir() == n->GetLogicDir()) ProcCurAtomopResult(0);
}

void SNpcAI::AtomTurnToNpc(u32 id, SNpc* target, i32 mode, i32 toleranceDeg) {
    if (!target) AtomFail(id, 0);
    else ImpAtomTurn(target->GetPos(), mode, Steps(toleranceDeg), id);
}

void SNpcAI::AtomTurnToRevPos(u32 id, u32 reviveId, i32 mode, i32 toleranceDeg) {
    ImpAtomTurn(GetLocalRevivePos(reviveId), mode, Steps(toleranceDeg), id);
}

void SNpcAI::AtomTurnByAngle(u32 id, i32 degrees) {
    SNpc* n = Owner();
    if (!n) {
        AtomFail(id, 0);
        return;
    }
    const i32 heading = static_cast<i32>((static_cast<i64>(n->GetDir()) + 65535 + Steps(degrees)) % 65535);
    // The angle is turned into a point 300 units ahead on that heading, so the common turn code
    // can be used. Mode 1 with tolerance 0 asks for that exact direction.
    ImpAtomTurn(Along(n->GetPos(), heading, 300), 1, 0, id);
}

// ---- run ----

void SNpcAI::ImpAtomRun(const SLogicVector& pos, u32 id) {
    SNpc* n = Owner();
    if (!Alive(n) || pos.x < 0 || pos.y < 0 || pos.z < 0 || !n->CanMove()) {
        AtomFail(id, 0);
        return;
    }
    StopCurAtomOp();
    m_atomOp = op_run;
    m_atom.id = id;
    // Only x and y are kept, because arrival is judged on the flat distance.
    m_atom.p[0] = pos.x;
    m_atom.p[1] = pos.y;
    OnAtomSetupSuc(nullptr, -1);
    MoveTo(pos, 0, 1, npc_run_run, 0, 1);
}

void SNpcAI::ProcessAtomOpRun() {
    SNpc* n = Owner();
    if (AtomTimedOut() || !n) return;
    // The distance is squared, so 400 means within 20 units. Arrival is tested before the check on
    // npcdo_run below, so an actor that has stopped at its goal succeeds instead of failing.
    if (FlatDist2(n->GetPos(), SLogicVectorBase(m_atom.p[0], m_atom.p[1], 0)) <= 400) {
        ProcCurAtomopResult(1);
        return;
    }
    ActiveMove();
    if (n->GetDoing() != npcdo_run) ProcCurAtomopResult(0);
}

void SNpcAI::AtomRunToRevPos(u32 id, u32 reviveId) { ImpAtomRun(GetLocalRevivePos(reviveId), id); }

void SNpcAI::AtomRandRun(u32 id, i32 range) {
    SNpc* n = Owner();
    if (range < 1) {
        AtomFail(id, 1);
        return;
    }
    if (!n) {
        AtomFail(id, 0);
        return;
    }
    const SLogicVector& p = n->GetPos();
    // Subtracting half the range centres the offset on the actor: with range 100, a draw of 30
    // gives 30 - 50 = -20.
    ImpAtomRun(SLogicVector(p.x + static_cast<i32>(Rand(range)) - range / 2,
                            p.y + static_cast<i32>(Rand(range)) - range / 2, p.z + 256),
               id);
}

void SNpcAI::AtomRunDist(u32 id, i32 degrees, i32 distance) {
    SNpc* n = Owner();
    if (distance < 1) {
        AtomFail(id, 1);
        return;
    }
    if (!n) {
        AtomFail(id, 0);
        return;
    }
    // The angle is relative to the present facing: -90 from direction 0 wraps to 49152.
    ImpAtomRun(Along(n->GetPos(), Wrap(static_cast<i64>(n->GetDir()) + Steps(degrees)), distance), id);
}

void SNpcAI::AtomRunToBack(u32 id, SNpc* target, i32 degrees) {
    SNpc* n = Owner();
    if (!target || !n) {
        AtomFail(id, 0);
        return;
    }
    const i32 d = g_MathUtility.Sqrt(FlatDist2(n->GetPos(), target->GetPos()));
    // Moves round the target on a circle of the present distance, starting from the actor's own
    // side. An angle of 0 gives the place where it stands, and 180 the opposite side.
    SLogicVector p = Along(target->GetPos(), Wrap(static_cast<i64>(DirTo(target->GetPos(), n->GetPos())) + Steps(degrees)), d);
    p.z = n->GetZ();
    ImpAtomRun(p, id);
}

void SNpcAI::AtomRunToNpcFace(u32 id, SNpc* target, i32 distance, u32 face) {
    // Face 0 follows the target as it moves. Otherwise the actor runs once to a point worked out
    // here, which does not change if the target moves on.
    if (face == 0) {
        AtomRunFollowNpc(id, target, distance);
        return;
    }
    SNpc* n = Owner();
    if (!n || !Alive(target)) {
        AtomFail(id, 0);
        return;
    }
    // A distance of -1 asks for the default: both radii plus 200.
    const i32 close = distance == -1 ? n->GetR() + target->GetR() + 200 : distance;
    if (IsPointClosed(n->GetPos(), target->GetPos(), close)) {
        AtomFail(id, 1);
        return;
    }
    // The goal is 150 units inside the wanted distance, so a run to 400 ends 250 from the target,
    // on the side the actor comes from.
    const i32 off = distance - 150 < 0 ? 150 - distance : distance - 150;
    SLogicVector p = Along(target->GetPos(), DirTo(target->GetPos(), n->GetPos()), off);
    p.z = n->GetZ();
    ImpAtomRun(p, id);
}

// ---- follow an actor ----

void SNpcAI::AtomRunFollowNpc(u32 id, SNpc* target, i32 distance) {
    SNpc* n = Owner();
    if (!target || !Alive(n)) {
        AtomFail(id, 0);
        return;
    }
    const i32 close = distance == -1 ? n->GetR() + target->GetR() + 200 : distance;
    if (IsPointClosed(n->GetPos(), target->GetPos(), close)) {
        AtomFail(id, 1);
        return;
    }
    StopCurAtomOp();
    m_atomOp = op_follow;
    m_atom.id = id;
    m_atom.p[0] = close;
    // With -1 or -2 the follow does not end on coming close; ProcessAtomOpFollowNpc then waits and
    // sets off again when the target leaves.
    m_atom.p[1] = distance == -1 || distance == -2 ? 1 : 0;
    OnAtomSetupSuc(target, close);
}

void SNpcAI::ProcessAtomOpFollowNpc() {
    SNpc* n = Owner();
    if (AtomTimedOut() || !n) return;
    SNpc* t = GetAINpcData(7);
    if (!t) {
        ProcCurAtomopResult(0);
        return;
    }
    const i32 close = m_atom.p[0];
    if (IsPointClosed(n->GetPos(), t->GetPos(), close)) {
        if (!m_atom.p[1]) ProcCurAtomopResult(1);
        return;
    }
    // While the present destination is still close enough to the target, the move goes on; a new
    // one is made only after the target has moved away from it.
    if (m_move.mode != 0 && IsPointClosed(m_move.dest, t->GetPos(), close)) {
        ActiveMove();
        return;
    }
    const i32 d = g_MathUtility.Sqrt(FlatDist2(n->GetPos(), t->GetPos()));
    // Goes 150 units past the edge of the wanted distance, and at least four run steps, so that
    // small target moves do not need a new path each time. With d 1000, close 300 and run speed
    // 20, the step is the larger of 80 and 850, ending 150 from the target.
    const i32 step = 4 * RunSpeed(n) > d + 150 - close ? 4 * RunSpeed(n) : d + 150 - close;
    MoveTo(Along(n->GetPos(), DirTo(n->GetPos(), t->GetPos()), step), 0, 1, npc_run_run, 0, 1);
}

// ---- skill ----

void SNpcAI::AtomDoSkill(u32 id, u32 skill, SNpc* target, u32 precise, i32 casts, u32 atOnce, i32 angleDeg,
                         u32 aimAtTarget, u32 turnWhileCasting, i32 waitMode) {
    SNpc* n = Owner();
    SSkill* s = n && skill >= 1 && skill <= 4000 ? n->GetSkillList()->FindSkill(skill) : nullptr;
    if (!s || !target || !Alive(n) || !n->CanActSkill(skill) || casts < 1 || (waitMode != 0 && waitMode != 1)) {
        AtomFail(id, 0);
        return;
    }
    StopCurAtomOp();
    m_atomOp = op_skill;
    m_atom.id = id;
    // The parameters are the skill, the flag bits (0x1 precise, 0x2 aim, 0x4 turn while casting),
    // the casts still to do, cast without approaching, the angle in steps and the wait mode.
    // ProcessAtomOpDoSkill and AtomCast read them by these indexes.
    m_atom.p[0] = static_cast<i32>(skill);
    m_atom.p[1] = (precise ? 0x1 : 0) | (aimAtTarget ? 0x2 : 0) | (turnWhileCasting ? 0x4 : 0);
    m_atom.p[2] = casts;
    m_atom.p[3] = atOnce ? 1 : 0;
    m_atom.p[4] = Steps(angleDeg);
    m_atom.p[5] = waitMode;
    i32 height = 0, reach = 0, angle = 0;
    s->GetAiAtkInfo(height, reach, angle, n);
    OnAtomSetupSuc(target, reach);
    if (!atOnce) return;
    // A refused first cast is recorded through AtomFail, so the operation is stopped and its end
    // told on the next pass, not inside this call.
    if (CastSkillTo(skill, target, m_atom.p[1], m_atom.p[4], 100)) --m_atom.p[2];
    else AtomFail(id, 0);
}

// Runs towards the target to about 150 units inside reach x. With d 800, x 500 and run speed 30,
// the step is the larger of 450 and 120, which leaves 350. The owner is not checked here, so the
// caller must have done so.
void SNpcAI::AtomApproach(SNpc* t, i32 d, i32 x) {
    SNpc* n = Owner();
    const i32 far = d + 150 - x, least = 4 * RunSpeed(n);
    MoveTo(Along(n->GetPos(), DirTo(n->GetPos(), t->GetPos()), far > least ? far : least), 0, 1, npc_run_run, 0, 0);
}

void SNpcAI::AtomCast(SNpc* t, u32 skill) {
    SNpc* n = Owner();
    SSkill* s = n->GetSkillList()->FindSkill(skill);
    // A skill whose attack type has bit 0x1 is cast on the actor itself instead of the target.
    SNpc* at = s && (s->GetAttackType() & 0x1) ? n : t;
    // Only a cast that was accepted lowers the count, so a refused one is tried again on the next
    // pass.
    if (CastSkillTo(skill, at, m_atom.p[1], m_atom.p[4], 100)) --m_atom.p[2];
}

void SNpcAI::ProcessAtomOpDoSkill() {
    SNpc* n = Owner();
    if (AtomTimedOut() || !n) return;
    SNpc* t = GetAINpcData(7);
    if (!t || !Alive(n)) {
        ProcCurAtomopResult(0);
        return;
    }
    const u32 skill = static_cast<u32>(m_atom.p[0]);
    // First phase: get in range and cast, with at most one try per pass, until the count reaches
    // 0. The second phase below waits for the last cast to finish.
    if (m_atom.p[2] > 0) {
        SSkill* s = n->GetSkillList()->FindSkill(skill);
        const i32 r = s ? s->GetDoSkillRadius() : 0;
        if (!m_atom.p[3] && s && r > 0) {
            i32 height = 0, a = 0, angle = 0;
            s->GetAiAtkInfo(height, a, angle, n);
            const i32 d = g_MathUtility.Sqrt(FlatDist2(n->GetPos(), t->GetPos()));
            if (s->NeedPos()) {
                if (d > r) return AtomApproach(t, d, r);
            } else if (s->NeedTarget()) {
                // Both the skill's radius and its AI reach must hold, so the approach uses the
                // smaller of the two.
                if (d > r || d > a) return AtomApproach(t, d, a < r ? a : r);
            } else if (s->NeedDir()) {
                if (m_atom.p[1] & 0x1) {
                    if (d > a) return AtomApproach(t, d, a);
                } else if (d <= a) {
                    return;
                }
            } else {
                return AtomApproach(t, d, 0);
            }
        }
        AtomCast(t, skill);
        return;
    }
    if (n->IsCasting() && (m_atom.p[1] & 0x4) && n->IsActionCanTurn(0)) TurnTo(t->GetPos());
    // Wait mode 1 ends when the skill itself is done, mode 0 as soon as the actor is no longer
    // casting.
    if (m_atom.p[5] == 1 ? n->IsCurSkillDone() : !n->IsCasting()) ProcCurAtomopResult(1);
}

// Ends a wait mode 1 operation at the moment the skill is done, without waiting for the next pass.
// The count must be 0, or an earlier cast of several would end it.
void SNpcAI::OnSkillDone(u32) {
    SNpc* n = Owner();
    if (m_atomOp == op_skill && m_atom.p[2] == 0 && m_atom.p[5] == 1 && n && n->IsCurSkillDone())
        ProcCurAtomopResult(1);
}

// ---- formation ----

void SNpcAI::AtomFormationFollow(u32 id, SNpc* leader, i32 angleDeg, i32 distance, u32 matchSpeed) {
    SNpc* n = Owner();
    // The walk distance must be positive because the speed match below divides by it.
    if (!leader || !Alive(n) || n->GetWalkDist(1, 0) <= 0) {
        AtomFail(id, 0);
        return;
    }
    StopCurAtomOp();
    m_atomOp = op_formation;
    m_atom.id = id;
    m_atom.p[0] = Steps(angleDeg);
    m_atom.p[1] = distance;
    OnAtomSetupSuc(leader, -1);
    // The action speed is a percentage: a leader walking 60 against the actor's 40 gives 150.
    if (matchSpeed)
        n->SetUnaryAttr(SNUA_ACTSPEED, static_cast<i32>(static_cast<double>(leader->GetWalkDist(1, 0)) * 100.0 /
                                                        static_cast<double>(n->GetWalkDist(1, 0))));
}

void SNpcAI::ProcessAtomOpFormFollow() {
    SNpc* n = Owner();
    if (AtomTimedOut() || !n) return;
    SNpc* leader = GetAINpcData(7);
    if (!leader) {
        ProcCurAtomopResult(0);
        return;
    }
    const i32 distance = m_atom.p[1];
    const i32 heading = Wrap(static_cast<i64>(leader->GetDir()) + m_atom.p[0]);
    // The angle between the leader's facing and the direction from the leader to the actor, folded
    // to 0 to 32768. At 16384 or less the actor is in the front half, so it stands still until the
    // leader has passed.
    i32 b = (static_cast<i32>(leader->GetDir()) - DirTo(leader->GetPos(), n->GetPos())) & 0xFFFF;
    if (b > 32768) b = 65536 - b;
    const i32 d = g_MathUtility.Sqrt(FlatDist2(n->GetPos(), leader->GetPos()));
    const i32 own = n->GetWalkDist(1, 0), lead = leader->GetWalkDist(1, 0);
    auto match = [&] {
        if (own > 0) n->SetUnaryAttr(SNUA_ACTSPEED, static_cast<i32>(static_cast<double>(lead) * 100.0 / own));
    };
    if (b <= 16384) {
        n->StopRun(1);
        return;
    }
    if (d < distance) {
        match();
        n->StopRun(1);
        return;
    }
    if (d < distance + 32) match();
    // At 20 or more leader steps too far behind, the actor speeds up in proportion, up to 150.
    // With distance 200, lead 10 and d 420, the gap is 22 steps and 210 is cut to 150.
    if (lead > 0 && (d - distance) / lead > 19 && distance > 0)
        n->SetUnaryAttr(SNUA_ACTSPEED, static_cast<i32>(std::min<i64>(static_cast<i64>(d) * 100 / distance, 150)));
    SLogicVector hunt;
    leader->GetCurHuntingPos(20, hunt);
    // The place in the formation is measured from the position GetCurHuntingPos gave, not from
    // where the leader stands now, at the stored angle from the leader's facing.
    MoveTo(Along(hunt, heading, distance), 0x2, 1, npc_run_walk, 0, 1);
}

// ---- special action, dodge, jump ----

void SNpcAI::AtomDoSpecial(u32 id, u32 action, i32 a3, i32 a4, i32 a5, u32 a6, u32 a7) {
    SNpc* n = Owner();
    if (!Alive(n)) {
        AtomFail(id, 0);
        return;
    }
    StopCurAtomOp();
    m_atomOp = op_special;
    m_atom.id = id;
    m_atom.p[0] = static_cast<i32>(action);
    OnAtomSetupSuc(nullptr, -1);
    // The actor's special start: motion data and a mode below 3, standing first when asked.
    if (!n->GetActData(action) || a3 < 0 || a3 >= 3) return;
    if (a7) n->ForceStand();
    n->GetAction()->ForceSpecial(action, static_cast<u32>(a3), 1, static_cast<u32>(a4), static_cast<u32>(-1), 0, a6, 100,
                                 static_cast<u32>(a5), 1);
}

void SNpcAI::ProcessAtomDoSpecial() {
    SNpc* n = Owner();
    if (!n) return;
    const bool timedOut = m_atom.limit != kUnset && Now() - m_atom.start >= m_atom.limit;
    if (n->GetDoing() == npcdo_specialaction) {
        // A timeout first breaks off the action; its end is reported on a later pass, once the
        // actor has left npcdo_specialaction. AtomTimedOut then decides the result from the limit
        // flags.
        if (timedOut) n->ForceStand();
        return;
    }
    if (!AtomTimedOut()) ProcCurAtomopResult(1);
}

void SNpcAI::AtomDoDodge(u32 id, i32 degrees, i32 a, i32 type) {
    SNpc* n = Owner();
    if (!Alive(n) || !n->GetAction()->CanActDodge(static_cast<u32>(a), static_cast<u32>(type))) {
        AtomFail(id, 0);
        return;
    }
    StopCurAtomOp();
    m_atomOp = op_dodge;
    m_atom.id = id;
    OnAtomSetupSuc(nullptr, -1);
    ForceDodge(degrees, a, type);
}

void SNpcAI::ProcessAtomDoDodge() {
    SNpc* n = Owner();
    if (AtomTimedOut() || !n || n->GetDoing() == npcdo_dodge) return;
    // Any way of leaving the dodge counts as success; the jump handler works the same way.
    ProcCurAtomopResult(1);
}

void SNpcAI::AtomDoJump(u32 id, i32 a, i32 b) {
    SNpc* n = Owner();
    if (!Alive(n) || !n->CanActJump()) {
        AtomFail(id, 0);
        return;
    }
    StopCurAtomOp();
    m_atomOp = op_jump;
    m_atom.id = id;
    OnAtomSetupSuc(nullptr, -1);
    n->ForceJumpDir(a, b);
}

void SNpcAI::ProcessAtomJump() {
    SNpc* n = Owner();
    if (AtomTimedOut() || !n || n->GetDoing() == npcdo_jump) return;
    ProcCurAtomopResult(1);
}

// ---- act chains ----

void SNpcAI::BegCrtActChain(i32 id, u32 force, u32 replaceable) {
    if (id == 0) return;
    if (force) {
        StopActChain();
        m_chainFlags |= kChainForced;
    } else {
        if (m_chainRunning && !(m_chainFlags & kChainReplaceable)) return;
        StopActChain();
    }
    m_chainId = id;
    if (replaceable) m_chainFlags |= kChainReplaceable;
}

void SNpcAI::PushOneAct(i32 function, i32 wait, i32 check, const char* s1, const char* s2, const char* s3) {
    if (m_chainRunning || m_acts.size() >= static_cast<size_t>(kMaxActs) || function == 0 || (wait != 0 && wait != 1))
        return;
    // Null strings become empty ones, since a std::string must not be built from null.
    m_acts.push_back(SNpcAIAction{function, {s1 ? s1 : "", s2 ? s2 : "", s3 ? s3 : ""}, wait, check});
}

void SNpcAI::CreateActChain(i32 id, u32 force, u32 replaceable, i32 fn1, i32 wait1, i32 check1, i32 fn2, i32 wait2,
                            i32 check2, i32 fn3, i32 wait3, i32 check3, i32 fn4, i32 wait4, i32 check4) {
    if (id == 0 || (!force && m_chainRunning && !(m_chainFlags & kChainReplaceable))) return;
    StopActChain();
    m_chainId = id;
    const i32 acts[4][3] = {{fn1, wait1, check1}, {fn2, wait2, check2}, {fn3, wait3, check3}, {fn4, wait4, check4}};
    // Unused slots are skipped and the rest close up: functions 5, 0, 7 and 0 give two acts. The
    // chain still has to be started.
    for (const auto& a : acts)
        if (a[0] != 0 && (a[1] == 0 || a[1] == 1)) m_acts.push_back(SNpcAIAction{a[0], {"", "", ""}, a[1], a[2]});
    if (force) m_chainFlags |= kChainForced;
    if (replaceable) m_chainFlags |= kChainReplaceable;
}

void SNpcAI::StartActChain() {
    if (m_acts.empty()) {
        ProcActChainResult(0);
        return;
    }
    m_chainRunning = 1;
    // ExeNextAct raises the cursor before using it, so -1 makes act 0 the first.
    m_cursor = -1;
    ExeNextAct();
}

void SNpcAI::ExeNextAct() {
    ++m_cursor;
    if (m_cursor >= static_cast<i32>(m_acts.size())) {
        ProcActChainResult(1);
        return;
    }
    // The act runs script code that may rebuild the chain: call with copies.
    const SNpcAIAction act = m_acts[static_cast<size_t>(m_cursor)];
    // ExeDefFunc tells whether the call ran, not what the script returned, so a script function
    // that returns false does not end the chain.
    if (!ExeDefFunc(act.function, act.s[0].c_str(), act.s[1].c_str(), act.s[2].c_str())) ProcActChainResult(0);
}

// Drives acts with wait 0 by calling their check function; acts with wait 1 are moved on by
// OnAtomOpEnd.
void SNpcAI::ActiveActChain() {
    if (!m_chainRunning || m_cursor < 0 || m_cursor >= static_cast<i32>(m_acts.size())) return;
    const SNpcAIAction& act = m_acts[static_cast<size_t>(m_cursor)];
    if (act.wait != 0) return;
    // The check may stop or rebuild the chain, so m_chainRunning is read again after it and the
    // reference to the act is not used any more.
    if (ExeDefFunc(act.check, nullptr, nullptr, nullptr) && m_chainRunning) ExeNextAct();
}

void SNpcAI::ProcActChainResult(i32 result) {
    const i32 id = m_chainId;
    // Cleared before the event, so that a chain begun by the event's handler is not wiped.
    StopActChain();
    if (m_type != 0) OnActChainEnd(id, result);
}

void SNpcAI::StopActChain() {
    m_acts.clear();
    m_chainFlags = 0;
    m_chainRunning = 0;
    m_cursor = -1;
}

// Sets or clears all three bits of the present chain. StopActChain zeroes them, so call this after
// the chain has been begun or created.
void SNpcAI::SetActChainFlag(u32 reportAtomEnds, u32 bit1, u32 replaceable) {
    m_chainFlags = reportAtomEnds ? (m_chainFlags | kReportAtomEnds) : (m_chainFlags & ~kReportAtomEnds);
    m_chainFlags = bit1 ? (m_chainFlags | kChainForced) : (m_chainFlags & ~kChainForced);
    m_chainFlags = replaceable ? (m_chainFlags | kChainReplaceable) : (m_chainFlags & ~kChainReplaceable);
}
