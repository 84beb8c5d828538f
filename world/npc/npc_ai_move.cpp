// How the AI moves its actor: the move state, positioning runs and the script-started actions.
#include "world/npc/npc.h"

#include <utility>

#include "nav/map_geometry.h"
#include "platform/logic_math.h"
#include "platform/time.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pos_cfgs.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_ai_geom.h"
#include "world/npc/npc_store.h"

namespace {

using npc_ai_geom::FlatDist2;
using npc_ai_geom::DirTo;
using npc_ai_geom::Along;

// Angles here count 65536 to a full turn, so 16384 is a quarter turn and 32768 a half turn.
constexpr i32 kDetourStep = 5461;  // a twelfth of a turn
// Compared squared with FlatDist2 in ProcessActionFollow, hence i64.
constexpr i64 kFollowLimit = 6144;

}  // namespace

// Tests a square box, not a circle, and ignores height. With r = 32, offsets of 31 on both axes
// count as close, although the straight distance is about 43, while an offset of 32 on one axis
// does not. Passing -1 selects 32.
u32 SNpcAI::IsPointClosed(const SLogicVectorBase& a, const SLogicVectorBase& b, i32 r) {
    if (r == -1) r = 32;
    const i64 dx = static_cast<i64>(a.x) - b.x, dy = static_cast<i64>(a.y) - b.y;
    return (dx < 0 ? -dx : dx) < r && (dy < 0 ? -dy : dy) < r ? 1 : 0;
}

// ---- the move state ----

void SNpcAI::StopCurMove() { m_move = SMove(); }

// Turns a request into m_move and takes its first step at once through ActiveMove. The types are 1
// straight run, 2 path run, 3 jump, 4 teleport and 5 flight; 0 is ignored. Each early return
// leaves the stored move in m_move.
void SNpcAI::MoveTo(const SLogicVector& dest, i32 flags, i32 type, i32 runType, i32 flySpeed, u32 keepTrying) {
    SNpc* n = Owner();
    if (type == 0 || !n) return;
    if (m_move.mode != 0) {
        // A destination near the current one is dropped so that repeated requests don't restart
        // the move: within 160 units while running (160 * 160 = 25600), within 32 otherwise. A
        // path request may still replace a straight run, which OnRunBarried needs because it asks
        // for the same destination again.
        const i64 d2 = FlatDist2(dest, m_move.dest);
        const i64 keep = n->GetDoing() == npcdo_run ? 25600 : 1024;
        if (d2 < keep && !(type == 2 && m_move.mode == 1)) return;
    }
    // This copy must precede StopCurMove: OnRunBarried passes m_move.dest itself as dest, and
    // resetting m_move would wipe it.
    SLogicVector to = dest;
    // With keepTrying a path request starts as a cheaper straight run; OnRunBarried asks for the
    // path once that run is blocked.
    if ((type == 1 || type == 2) && keepTrying) type = 1;
    if (type == 2) {
        m_path.Clear();
        // The path counts only if it ends within 100 units of dest on both axes. The move then
        // heads for the path's own end point, so that the arrival test in PathStep can succeed.
        if (!m_path.Build(n->GetPos(), dest, m_curAction == 8 ? 0 : 1) || !m_path.GetFinalPos() ||
            !IsPointClosed(*m_path.GetFinalPos(), dest, 100)) {
            m_actSkip = 1;
            return;
        }
        to = *m_path.GetFinalPos();
    } else if (type == 3) {
        // At least 2000 must pass on Now() between jumps. If the jump is refused and keepTrying is
        // set, actions 2 and 3 fall back to a teleport. After a jump, mode 3 reaches the default
        // case of ActiveMove, which clears the move.
        if (Now() - m_lastJump >= 2000 && NpcJumpTo(dest)) {
            // the jump carries the actor
        } else if (!keepTrying) {
            keepTrying = 0;
        } else if (m_curAction == 2 || m_curAction == 3) {
            type = 4;
        }
    }
    // Checked before StopCurMove, so an actor without the teleport flag keeps the move it already
    // had.
    if (type == 4 && !(m_flags & SNAF_TELEPORT)) return;
    StopCurMove();
    m_move.mode = type;
    m_move.dest = to;
    m_move.flySpeed = flySpeed;
    m_move.keepTrying = keepTrying ? 1 : 0;
    if (keepTrying) m_move.flags |= 0x1;
    m_move.flags |= static_cast<u32>(flags);
    if (type == 1 || type == 2) m_move.runType = runType;
    ActiveMove();
}

// Carries out one step of the stored move. Modes 1 and 2 stay in m_move until arrival or failure
// and need repeated calls, which ProcessActionRun and ProcessActionPatrol make; the other modes
// are finished in a single call.
void SNpcAI::ActiveMove() {
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    if (m_move.mode == 0 || !map) return;
    const u32 turn = (m_move.flags & 0x2) ? 1 : 0;
    switch (m_move.mode) {
        case 1:
            if (IsPointClosed(n->GetPos(), m_move.dest, 32)) {
                StopCurMove();
            } else {
                NpcRunTo(m_move.dest, m_move.runType, turn);
                m_actSkip = 2;
            }
            break;
        case 2: PathStep(); break;
        case 4: {
            // The probe starts 256 above the destination and drops to the reported ground only
            // when the barrier check returns zero. Otherwise, or without geometry, the actor is
            // placed at the raised height.
            SLogicVector to(m_move.dest.x, m_move.dest.y, m_move.dest.z + 256);
            i32 ground = to.z;
            if (SMapGeometry* geo = map->GetGeometry())
                if (!geo->CheckPosBarrier(to, &ground, nullptr, n->GetMoveCollideFilter(), nullptr, 3)) to.z = ground;
            n->TransTo(to, 0, 1);
            StopCurMove();
            break;
        }
        case 5:
            NpcFlyTo(m_move.dest, m_move.flySpeed, turn);
            StopCurMove();
            break;
        default: StopCurMove(); break;
    }
}

// Advances along m_path: stops at the destination or when no point is left, keeps running to the
// current point, or moves on to the next one. It doesn't check the owner, so it relies on
// ActiveMove having done so.
void SNpcAI::PathStep() {
    SNpc* n = Owner();
    SLogicVectorBase point;
    if (IsPointClosed(n->GetPos(), m_move.dest, 32) || !m_path.GetCurrentPos(point)) {
        n->StopRun(1);
        StopCurMove();
        return;
    }
    const u32 turn = (m_move.flags & 0x2) ? 1 : 0;
    // Heading for the waypoint again clears the detour angle, so the next blocked step starts with
    // the smallest sidestep.
    if (!IsPointClosed(n->GetPos(), point, 32)) {
        m_path.RefreshCurPointTime();
        NpcRunTo(point, m_move.runType, turn);
        m_move.detour = 0;
        return;
    }
    // Both reads must succeed and no coordinate may be negative, otherwise the move is dropped.
    if (!m_path.GetNextPos(point) || !m_path.GetCurrentPos(point) || point.x < 0 || point.y < 0 || point.z < 0) {
        StopCurMove();
        return;
    }
    NpcRunTo(point, m_move.runType, turn);
}

// Reacts to a blocked run. A straight run with keepTrying becomes a path run; a path run sidesteps
// at a growing angle; other moves are left as they are.
void SNpcAI::OnRunBarried() {
    SNpc* n = Owner();
    if (!n) return;
    if (m_atomOp == 2) ProcCurAtomopResult(0);
    if (m_move.mode == 1 && m_move.keepTrying) {
        // keepTrying is passed as 0 because MoveTo would otherwise turn the path request back into
        // a straight run. The skip count is written afterwards, replacing whatever MoveTo left
        // there.
        MoveTo(m_move.dest, 0, 2, m_move.runType, 0, 0);
        m_actSkip = 2;
    } else if (m_move.mode == 2) {
        const i32 d = n->GetRunDist(1, 0);
        if (d == 0) return;
        // Each further block widens the angle by 30 degrees from the actor's direction at that
        // time, until PathStep resets it.
        m_move.detour += kDetourStep;
        const i32 heading = static_cast<i32>(n->GetDir()) + m_move.detour;
        NpcRunTo(Along(n->GetPos(), heading, 200), m_move.runType, 0);
        // Waits for part of the 200-unit sidestep before the next decision. With d = 10 the
        // sidestep is 20 steps, and 20 / 6 - 1 gives a skip of 2.
        m_actSkip = 200 / d > 0 ? (200 / d) / 6 - 1 : 1;
    }
}

// Issues the actual run order and settles walk or run. A forced type other than 2 wins outright; 2
// means nothing is forced and the caller's type applies, subject to the walk distance.
void SNpcAI::NpcRunTo(const SLogicVectorBase& dest, i32 runType, u32 turn) {
    SNpc* n = Owner();
    if (!n) return;
    // With focus on and a valid target the actor faces that target while running; only if that
    // fails does it turn towards dest.
    if (turn && !((m_flags & SNAF_FOCUS_TARGET) && FaceToTargetNpc())) TurnTo(dest);
    i32 type = m_forcedRunType;
    if (m_forcedRunType == 2) {
        type = runType;
        // The walk distance matters only while some target is set. Outside that box the actor
        // runs; inside it walks if SNAF_WALK_NEAR is set, and otherwise keeps the caller's type.
        if (m_walkDist > 0 && (m_npc[6].GetID() != 0 || m_actTarget.GetID() != 0)) {
            if (!IsPointClosed(n->GetPos(), dest, m_walkDist)) type = npc_run_run;
            else if (m_flags & SNAF_WALK_NEAR) type = npc_run_walk;
        }
    }
    n->GetAction()->ForceRun(dest.x, dest.y, static_cast<u32>(type), 0);
}

// A speed below 1 gives no flight order, though the turn is still made.
void SNpcAI::NpcFlyTo(const SLogicVectorBase& dest, i32 speed, u32 turn) {
    SNpc* n = Owner();
    if (!n) return;
    if (turn && !((m_flags & SNAF_FOCUS_TARGET) && FaceToTargetNpc())) TurnTo(dest);
    if (speed >= 1) n->GetAction()->ForceFly(dest.x, dest.y, dest.z, speed);
}

u32 SNpcAI::NpcJumpTo(const SLogicVectorBase& dest) {
    SNpc* n = Owner();
    if (!n || !n->GetMap() || !n->CanActJump()) return 0;
    const i32 a = DirTo(n->GetPos(), dest);
    // Multiplying by 32 and shifting by 16 is the same scale as shifting by 11: both divide by
    // 2048, so a component of 65536 becomes 32.
    n->ForceJump(static_cast<u32>(g_MathUtility.AngleCos(a) * 32 >> 16),
                 static_cast<u32>(static_cast<u16>(g_MathUtility.AngleSin(a) >> 11)), 16, 1, 0, 0);
    // Stamped only after a jump was ordered, so a refused attempt doesn't start the waiting time
    // in MoveTo.
    m_lastJump = Now();
    return 1;
}

void SNpcAI::TurnTo(const SLogicVectorBase& dest) {
    SNpc* n = Owner();
    // On the same ground point there is no direction to compute, so the actor keeps its heading.
    if (n && !(dest.x == n->GetX() && dest.y == n->GetY())) n->Turn(DirTo(n->GetPos(), dest), 1, 0, 1, 0);
}

// ---- positioning ----

i32 SNpcAI::GetRunDist() const {
    // A random length counted in run steps: with a step of 20 and a roll of 3, the result is (3 +
    // 5) * 20 = 160.
    SNpc* n = Owner();
    return n ? (static_cast<i32>(Rand(10)) + 5) * n->GetRunDist(1, 0) : 0;
}

// Common end of the positioning methods: adjusts the point, rejects it if blocked, picks walk or
// run, then issues the move. When the point is blocked nothing changes, not even m_actSkip. Walk
// modes other than 0 and 1 leave the choice to this method.
void SNpcAI::RunToDest(const SLogicVector& dest, i32 walkMode, u32 setSkip, u32 keepTrying, i32 keepDistance) {
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    if (!map || !n->CanMove()) return;
    SLogicVector point = dest;
    const i32 toMe = DirTo(dest, n->GetPos());
    // Pulls the point back from dest towards the actor, so it ends keepDistance short on the near
    // side.
    if (keepDistance != 0) point = Along(dest, toMe, keepDistance);
    const i32 two = 2 * n->GetRunDist(1, 0);
    const i64 d2 = FlatDist2(n->GetPos(), point);
    // Points closer than two run steps are pushed out to two steps on the same heading.
    if (d2 < static_cast<i64>(two) * two) point = Along(n->GetPos(), DirTo(n->GetPos(), point), two);
    SLogicVector probe(point.x, point.y, point.z + 150), ground;
    if (map->ChkBarrier(probe, ground, n->GetBarrier(), n->GetMoveCollideFilter(), nullptr, 3)) return;
    i32 type = walkMode;
    if (walkMode != 0 && walkMode != 1) {
        SNpc* t = m_actTarget.Get();
        if (t) {
            // With a target, the actor walks when nearer than AI parameter 5, or 300 if that isn't
            // positive, and runs beyond it. Without one, chance decides.
            const i32 near = GetAIParam(5) > 0 ? GetAIParam(5) : 300;
            type = FlatDist2(n->GetPos(), t->GetPos()) < static_cast<i64>(near) * near ? npc_run_walk : npc_run_run;
        } else {
            type = RandPercent(40) ? npc_run_walk : npc_run_run;
        }
    }
    // Actions 2 and 3 go through m_move, so keepTrying and the recovery in OnRunBarried apply.
    // Elsewhere the run is ordered directly and keepTrying has no effect.
    if (m_curAction == 2 || m_curAction == 3) MoveTo(dest, 0x2, 1, type, 0, keepTrying);
    else NpcRunTo(point, type, 1);
    const i32 step = type == npc_run_walk ? n->GetWalkDist(1, 0) : n->GetRunDist(1, 0);
    // Sets the skip to 3/20 of the number of steps: 400 units at 20 per step is 20 steps, giving
    // 3. Integer division makes it 0 below 7 steps.
    if (setSkip && step > 0)
        m_actSkip = static_cast<i32>(g_MathUtility.Sqrt(FlatDist2(n->GetPos(), point)) / step * 3 / 20);
}

void SNpcAI::RunFace(SNpc* target, i32 range, u32 keepTrying) {
    SNpc* n = Owner();
    if (!n || !target || range < 0 || n->IsRemoved() || !n->CanMove()) return;
    SLogicVector dest;
    target->GetCurHuntingPos(3, dest);
    // Leads a running target by 100 units along its direction, to meet it rather than trail it.
    if (target->GetDoing() == npcdo_run) dest = Along(dest, static_cast<i32>(target->GetDir()), 100);
    // Asks for 40 units less than range so the actor ends up inside it: 100 becomes 60. Ranges of
    // 40 or less become 0, meaning no pull-back.
    RunToDest(dest, -1, 0, keepTrying, range - 40 > 0 ? range - 40 : 0);
}

// Returns 0 when the target is already farther than range or no free point was found. A result of
// 1 means a point was handed to RunToDest, which may still turn it down.
u32 SNpcAI::RunAway(SNpc* target, i32 range) {
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    if (!target || range < 1 || !map || !n->CanMove()) return 0;
    if (FlatDist2(n->GetPos(), target->GetPos()) > static_cast<i64>(range) * range) return 0;
    SMapGeometry* geo = map->GetGeometry();
    const i32 away = DirTo(target->GetPos(), n->GetPos());
    // Probes a point 350 units out, starting 256 above the actor, and settles it on the ground if
    // unblocked. Without geometry any heading is accepted.
    auto free = [&](i32 heading, SLogicVector& out) {
        out = Along(n->GetPos(), heading, 350);
        out.z += 256;
        i32 ground = out.z;
        if (!geo) return true;
        if (geo->CheckPosBarrier(out, &ground, n->GetBarrier(), n->GetMoveCollideFilter(), nullptr, 3)) return false;
        out.z = ground;
        return true;
    };
    SLogicVector point;
    bool found = false;
    // Up to six random headings within about 30 degrees either side of directly away.
    for (i32 i = 0; i < 6 && !found; ++i) found = free(away - kDetourStep + static_cast<i32>(Rand(10922)), point);
    // Last resort for a cornered actor: one try towards the target, within 45 degrees either side,
    // to get past it.
    if (!found) found = free(DirTo(n->GetPos(), target->GetPos()) - 8192 + static_cast<i32>(Rand(16384)), point);
    if (!found) return 0;
    RunToDest(point, 0, 1, 0, 0);
    return 1;
}

// Bends the heading away from the target as the actor gets closer: straight at it from the far
// limit outwards, a quarter turn aside at minDistance, linear between. With limits 100 and 700, a
// distance of 400 gives 16384 * 300 / 600 = 8192, or 45 degrees. The caller must make sure the
// owner exists.
i32 SNpcAI::RunBehindHeading(SNpc* target, u32 side, i32 minDistance, i32 maxDistance) const {
    SNpc* n = Owner();
    const i32 d = GetDistToNpc(target);
    const i32 near = maxDistance < 900 ? maxDistance : 900;
    float offset = 0;
    // The order of tests also protects the division: if minDistance is not below near, one of the
    // first two branches always applies, so the divisor can't be zero.
    if (d >= near) offset = 0;
    else if (d <= minDistance) offset = 16384;
    else offset = 16384.0f * static_cast<float>(d - near) / static_cast<float>(minDistance - near);
    const i32 off = static_cast<i32>(offset);
    // Adding 65535 before the remainder keeps the sum from going negative when the offset is
    // subtracted.
    const i64 heading = static_cast<i64>(DirTo(n->GetPos(), target->GetPos())) + (side ? off : -off) + 65535;
    return static_cast<i32>(heading % 65535);
}

void SNpcAI::RunBehind(SNpc* target, u32 side, i32 minDistance, i32 maxDistance) {
    SNpc* n = Owner();
    if (!n || !target) return;
    RunToDest(Along(n->GetPos(), RunBehindHeading(target, side, minDistance, maxDistance), GetRunDist()), -1, 1, 1, 0);
}

// Circles a target in short legs. direction is read and written back, so the caller must keep it
// between calls: 0 is towards, 1 away, 2 and 3 the two sides, 4 not chosen yet. At minDistance or
// closer the actor is made to back off.
void SNpcAI::RunAround(SNpc* target, i32& direction, u32 fixed, i32 minDistance, i32 maxDistance, i32 skip) {
    SNpc* n = Owner();
    if (!n || !target || !n->CanMove()) return;
    if (minDistance > maxDistance) std::swap(minDistance, maxDistance);
    const i32 d = GetDistToNpc(target);
    if (d > minDistance) {
        if (!fixed) {
            // The new direction is never the old one. About 55 percent of the time it is the
            // opposite in the same pair (0 and 1, or 2 and 3); the rest goes to the other pair, 22
            // to 78 in favour of its second member.
            const u32 p = RandPercent(55);
            const u32 q = p ? 0 : RandPercent(22);
            if (direction == 4) direction = static_cast<i32>(Rand(4));
            switch (direction) {
                case 0: direction = p ? 1 : (q ? 2 : 3); break;
                case 1: direction = p ? 0 : (q ? 2 : 3); break;
                case 2: direction = p ? 3 : (q ? 0 : 1); break;
                case 3: direction = p ? 2 : (q ? 0 : 1); break;
                default: break;
            }
        }
        if (direction == 2 || direction == 3) {
            // Returns before m_actSkip = skip, because RunBehind has RunToDest compute the skip
            // from the distance.
            RunBehind(target, direction == 2, minDistance, maxDistance);
            return;
        }
    } else {
        direction = 1;
    }
    const i32 step = GetRunDist();
    const i32 toward = DirTo(n->GetPos(), target->GetPos());
    if (direction == 0) {
        if (minDistance >= step - d) {
            direction = 1;
            return;
        }
        RunToDest(Along(n->GetPos(), toward, step), -1, 0, 1, 0);
    } else if (direction == 1) {
        // Backing off must not carry the actor past maxDistance. At distance 600 with a step of
        // 150 and a limit of 700, 750 is too far, so it goes sideways instead.
        if (maxDistance <= step + d) {
            direction = RandPercent(50) ? 2 : 3;
            RunBehind(target, direction == 2, minDistance, maxDistance);
            return;
        }
        RunToDest(Along(n->GetPos(), toward + 32768, step), -1, 0, 1, 0);
    }
    m_actSkip = skip;
}

// Plays one of two special actions if the actor is free and has data for at least one. Returns 0
// when nothing was started, so the caller can do something else.
u32 SNpcAI::DoFightFunny(i32 minDistance, i32 maxDistance, SNpc* target) {
    SNpc* n = Owner();
    if (!n || (!n->GetActData(105) && !n->GetActData(106)) || !n->GetAction()->IsFree()) return 0;
    if (target) {
        const i64 d2 = FlatDist2(n->GetPos(), target->GetPos());
        // The lower limit is loosened by 30: a minimum of 130 refuses only targets nearer than
        // 100. A limit of 0 or less switches that check off.
        const i64 lo = minDistance - 30;
        if (minDistance > 0 && d2 < lo * lo) return 0;
        if (maxDistance > 0 && d2 > static_cast<i64>(maxDistance) * maxDistance) return 0;
    }
    const u32 act = RandPercent(50) ? 105 : 106;
    n->GetAction()->ForceSpecial(act, 0, 1, 1, 1, 0, static_cast<u32>(-1), 1, 0, 1);
    return 1;
}

void SNpcAI::RandRunAround(const SLogicVector& centre, i32 range) {
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    if (!map || range < 1) return;
    // Picks a spot in a square with side range centred on centre, probed from 256 above. A blocked
    // spot is not replaced here; the call just does nothing.
    SLogicVector p(centre.x - range / 2 + static_cast<i32>(Rand(range)), centre.y - range / 2 + static_cast<i32>(Rand(range)),
                   centre.z + 256);
    i32 ground = p.z;
    if (SMapGeometry* geo = map->GetGeometry()) {
        if (geo->CheckPosBarrier(p, &ground, n->GetBarrier(), n->GetMoveCollideFilter(), nullptr, 3)) return;
        p.z = ground;
    } else {
        p.z = centre.z;
    }
    MoveTo(p, 0x2, 1, npc_run_walk, 0, 0);
}

void SNpcAI::RandRun(i32 range) {
    StopCurAction();
    if (SNpc* n = Owner()) RandRunAround(n->GetPos(), range);
}

void SNpcAI::RunAroundSpawn(i32 range) {
    StopCurAction();
    if (SNpc* n = Owner()) RandRunAround(n->GetSpawnPos(), range);
}

// ---- action control ----

void SNpcAI::StopCurAction() {
    // Drops a forced run type back to 2, unless ForceChgRunType asked to keep it. m_move isn't
    // touched here, so a run already under way goes on until something else ends it.
    if (m_curAction != 0 && !(m_flags & SNAF_KEEP_RUN_ACTION)) m_forcedRunType = 2;
    m_curAction = 0;
    m_actSkip = 0;
    // Wipes the action's parameters, so code that still needs them must copy them first, and a new
    // action must fill them in after this call.
    m_act = SActData();
    m_actTimeLimit = kUnset;
    m_actReachLimit = -1;
    SetActTarget(nullptr);
    // Focus is switched back on for every action, so those that don't want it clear the flag after
    // calling StopCurAction.
    m_flags |= SNAF_FOCUS_TARGET;
}

void SNpcAI::StartAction(i32 id) {
    m_curAction = id;
    m_actStart = Now();
}

// Keeps the stored target and the owner's SNUA_TARGETID attribute in step; 0 there means no
// target.
void SNpcAI::SetActTarget(SNpc* t) {
    if (t) m_actTarget.Set(t);
    else m_actTarget.Clear();
    if (SNpc* n = Owner()) n->SetUnaryAttr(SNUA_TARGETID, t ? static_cast<i32>(t->GetID()) : 0);
}

void SNpcAI::SetCurActionTarget(SNpc* t) {
    SNpc* n = Owner();
    if (m_curAction != 0 && n && !n->IsRemoved()) SetActTarget(t);
}

SNpc* SNpcAI::GetCurActionTarget() const {
    SNpc* n = Owner();
    if (!n || n->IsRemoved() || n->IsDead() || m_curAction == 0) return nullptr;
    return m_actTarget.IsValidToNpc(m_owner) ? m_actTarget.Get() : nullptr;
}

u32 SNpcAI::IsCurActionTimeOut() const {
    return m_curAction != 0 && m_actTimeLimit != kUnset && Now() - m_actStart >= m_actTimeLimit ? 1 : 0;
}

// Despite the name, returns 1 when the actor is at least m_actReachLimit away from pos, which the
// actions treat as a reason to give up. A limit of -1 turns the test off.
u32 SNpcAI::IsActionReachPoint(const SLogicVectorBase& pos) const {
    SNpc* n = Owner();
    if (!n || m_curAction == 0 || m_actReachLimit == -1) return 0;
    return FlatDist2(n->GetPos(), pos) >= static_cast<i64>(m_actReachLimit) * m_actReachLimit ? 1 : 0;
}

// A zero reset argument sets the matching keep flag, so the forced type outlives that stop.
void SNpcAI::ForceChgRunType(i32 type, u32 resetOnAtomStop, u32 resetOnActionStop) {
    m_forcedRunType = type;
    SetFlag(SNAF_KEEP_RUN_ATOM, resetOnAtomStop == 0);
    SetFlag(SNAF_KEEP_RUN_ACTION, resetOnActionStop == 0);
}

u32 SNpcAI::FaceToTargetNpc() {
    SNpc* n = Owner();
    if (!n) return 0;
    SNpc* t = nullptr;
    // While an atom operation runs, its target in slot 6 takes precedence over the action's
    // target. Returning 0 lets the run and flight methods turn to their destination instead.
    if (m_atomOp != 0 && m_npc[6].IsValidToNpc(m_owner)) t = m_npc[6].Get();
    else if (m_actTarget.IsValidToNpc(m_owner)) t = m_actTarget.Get();
    if (!t) return 0;
    TurnTo(t->GetPos());
    return 1;
}

void SNpcAI::ProcessNormalNpcAct() {
    SNpc* n = Owner();
    if (!n || (n->GetKind() != npc_type_normal && n->GetKind() != npc_type_creature) ||
        !(m_flags & SNAF_FOCUS_TARGET))
        return;
    const u32 doing = n->GetDoing();
    if (doing == npcdo_stand || doing == npcdo_run || doing == npcdo_specialaction) FaceToTargetNpc();
}

// ---- actions ----

u32 SNpcAI::LiveOwner(u32 needMap) const {
    SNpc* n = Owner();
    return n && !n->IsRemoved() && !n->IsDead() && (!needMap || n->GetMap()) ? 1 : 0;
}

u32 SNpcAI::ActionRunTo(i32 x, i32 y, i32 z, i32 runType) {
    StopCurAction();
    if (!LiveOwner(1)) return 0;
    StartAction(1);
    // Comes after StartAction because MoveTo takes the first step at once. The return value says
    // the action started, not that the actor arrived.
    MoveTo(SLogicVector(x, y, z), 0x2, 1, runType, 0, 0);
    return 1;
}

u32 SNpcAI::ActionRuntoSpawnPos() {
    SNpc* n = Owner();
    if (!n) return 0;
    const SLogicVector& s = n->GetSpawnPos();
    if (s.x < 0 || s.y < 0) return 0;
    return ActionRunTo(s.x, s.y, s.z, npc_run_run);
}

void SNpcAI::ProcessActionRun() {
    // Mode 0 means the move has arrived or was dropped, and the action ends with it.
    if (!LiveOwner(0) || m_move.mode == 0) StopCurAction();
    else ActiveMove();
}

void SNpcAI::ActionFollow(SNpc* target) {
    StopCurAction();
    if (!target || !LiveOwner(0)) return;
    StartAction(2);
    SetActTarget(target);
}

void SNpcAI::ProcessActionFollow() {
    SNpc* n = Owner();
    SNpc* t = m_actTarget.IsValidToNpc(m_owner) ? m_actTarget.Get() : nullptr;
    if (!LiveOwner(0) || !t) {
        StopCurAction();
        return;
    }
    const i64 d2 = FlatDist2(n->GetPos(), t->GetPos());
    // Gives up once the target is beyond the action's own limit or farther than kFollowLimit.
    if (IsActionReachPoint(t->GetPos()) || d2 > kFollowLimit * kFollowLimit) {
        n->StopRun(1);
        StopCurAction();
        return;
    }
    const i64 r = n->GetR() + t->GetR();
    // Touching radii count as caught up: with radii 30 and 40 the actor stops at 70 units or less.
    if (d2 <= r * r) n->StopRun(1);
    else RunFace(t, static_cast<i32>(r), 0);
    // Written last, since a straight run started by RunFace leaves its own value in m_actSkip.
    m_actSkip = 3;
}

void SNpcAI::ActionKeepawayFrom(SNpc* target, i32 distance) {
    StopCurAction();
    if (!target || !LiveOwner(0)) return;
    StartAction(4);
    m_act.keepDist = distance;
    SetActTarget(target);
    // With focus off, the actor turns to where it is running instead of facing the one it flees.
    m_flags &= ~SNAF_FOCUS_TARGET;
}

void SNpcAI::ProcessActionKeepAway() {
    SNpc* n = Owner();
    SNpc* t = m_actTarget.IsValidToNpc(m_owner) ? m_actTarget.Get() : nullptr;
    if (!LiveOwner(0) || !t || IsActionReachPoint(t->GetPos())) {
        if (n) n->StopRun(1);
        StopCurAction();
        return;
    }
    // RunAway does nothing while the target is outside keepDist, so the action stays on and
    // resumes fleeing when the target closes in.
    if (!n->IsActionBusy()) RunAway(t, m_act.keepDist);
}

u32 SNpcAI::ActionRunForHelp(SNpc* threatTarget, SNpc* ally, i32 threat) {
    StopCurAction();
    if (!threatTarget || !ally || !LiveOwner(0)) return 0;
    // -1 looks the threat up and requires a positive value; a threat given by the caller may also
    // be 0.
    if (threat == -1) {
        threat = GetNpcThreat(threatTarget);
        if (threat <= 0) return 0;
    }
    if (threat < 0) return 0;
    StartAction(6);
    // The ally takes the action target slot, so the foe is kept as id and index and checked again
    // on each pass.
    m_act.helpId = threatTarget->GetID();
    m_act.helpIdx = threatTarget->GetIndex();
    m_act.threat = threat;
    SetActTarget(ally);
    m_flags &= ~SNAF_FOCUS_TARGET;
    return 1;
}

void SNpcAI::ProcessActionRunForHelp() {
    SNpc* n = Owner();
    SNpc* ally = m_actTarget.IsValidToNpc(m_owner) ? m_actTarget.Get() : nullptr;
    SNpcValidater foe(m_act.helpId, m_act.helpIdx);
    if (!LiveOwner(0) || !ally || !foe.IsValidToNpc(m_owner)) {
        StopCurAction();
        return;
    }
    // RunFace aims 40 short of this reach: radii of 30 and 30 give 210, so it heads for 170 and
    // the distance test can pass.
    const i32 reach = n->GetR() + ally->GetR() + 150;
    if (FlatDist2(n->GetPos(), ally->GetPos()) > static_cast<i64>(reach) * reach) {
        RunFace(ally, reach, 0);
        return;
    }
    // The threat, the foe and the ally are all held in locals before StopCurAction clears the
    // stored ones.
    const i32 threat = m_act.threat;
    SNpc* target = foe.Get();
    StopCurAction();
    ally->GetAICtrl()->OnRecvThreat(n, target, threat);
}

void SNpcAI::ActionFocusTarget(SNpc* target, i32 radius, i32 waitMs, u32 idleFlourish, i32 keepExtra) {
    StopCurAction();
    SNpc* n = Owner();
    if (!target || !LiveOwner(0)) return;
    StartAction(5);
    // The default gap beyond both radii is two of the target's run steps.
    const i32 extra = keepExtra == -1 ? 2 * target->GetRunDist(1, 0) : keepExtra;
    m_act.keepDist = target->GetR() + n->GetR() + extra;
    m_act.radius = radius;
    m_act.flourish = idleFlourish ? 1 : 0;
    m_act.circleDir = 4;
    // Converts the wait from milliseconds to action ticks, rounding a short nonzero wait up to 1.
    // At 20 ticks per second a tick is 50 ms, so 500 ms becomes 10. The divisions need a rate from
    // 1 to 1000.
    const i32 stepMs = 1000 / static_cast<i32>(GetActFPS());
    m_act.wait = waitMs / stepMs;
    if (waitMs != 0 && m_act.wait < 1) m_act.wait = 1;
    if (!n->IsActionBusy()) TurnTo(target->GetPos());
    SetActTarget(target);
    // With no wait the first pass runs immediately, which needs the target stored beforehand.
    if (m_act.wait == 0) ProcessActionFocusTarget();
}

void SNpcAI::ProcessActionFocusTarget() {
    SNpc* n = Owner();
    SNpc* t = m_actTarget.IsValidToNpc(m_owner) ? m_actTarget.Get() : nullptr;
    if (!LiveOwner(0) || !t || IsActionReachPoint(t->GetPos()) ||
        FlatDist2(n->GetPos(), t->GetPos()) > static_cast<i64>(m_act.radius) * m_act.radius || IsCurActionTimeOut()) {
        StopCurAction();
        return;
    }
    const i64 keep2 = static_cast<i64>(m_act.keepDist) * m_act.keepDist;
    // Counts down one tick per pass, but a target coming within keepDist ends the wait early.
    if (m_act.wait > 0) {
        --m_act.wait;
        if (FlatDist2(n->GetPos(), t->GetPos()) > keep2) return;
        m_act.wait = 0;
    }
    if (n->IsActionBusy()) return;
    const u32 doing = n->GetDoing();
    if (doing == npcdo_specialaction) {
        RunAway(t, m_act.keepDist);
        return;
    }
    if (doing != npcdo_stand) return;
    const u32 stood = n->GetAction()->GetStandFrames();
    if (m_act.flourish) {
        const u32 cycle = n->GetAction()->GetRelaxTime(n->IsFightState());
        // The flourish gets a 30 percent chance only after two thirds of the relax cycle: with a
        // cycle of 90, from 60 standing frames on.
        if (stood >= cycle * 2 / 3 && RandPercent(30) && DoFightFunny(m_act.keepDist, 0, t)) return;
    }
    if (stood < 41 && RandPercent(40)) {
        m_act.wait = 2 + static_cast<i32>(Rand(5));
        return;
    }
    // circleDir lives in m_act, so the circling pattern carries over from pass to pass.
    RunAround(t, m_act.circleDir, 0, m_act.keepDist, 700, 3);
}

void SNpcAI::ActionRandRunAroundSpawn(i32 range) {
    StopCurAction();
    SNpc* n = Owner();
    if (!LiveOwner(1)) return;
    StartAction(9);
    m_act.range = range;
    RandRunAround(n->GetSpawnPos(), range);
}

void SNpcAI::ProcessActionRunAroundSpawn() {
    SNpc* n = Owner();
    if (!n || !n->GetMap()) return;
    if (IsCurActionTimeOut()) {
        StopCurAction();
        return;
    }
    // A new spot is chosen whenever the actor isn't running, which also retries after a blocked
    // pick.
    if (n->GetDoing() != npcdo_run) RandRunAround(n->GetSpawnPos(), m_act.range);
}

void SNpcAI::ActionStand() {
    StopCurAction();
    // Needed as well because StopCurAction leaves m_move alone.
    StopCurMove();
    if (SNpc* n = Owner()) n->StopRun(1);
}

// ---- patrol ----

i32 SNpcAI::NextPatrolIndex(i32 mode, i32 count, i32 index, i32& backward) {
    // Mode 0 wraps round, mode 1 goes back and forth, and others stay put. With four points, mode
    // 1 visits 0, 1, 2, 3, 2, 1, 0, 1, without repeating the ends.
    if (mode == 0) return index + 1 >= count ? 0 : index + 1;
    if (mode != 1) return index;
    if (!backward) {
        if (index + 1 < count) return index + 1;
        backward = 1;
        return count - 2 >= 0 ? count - 2 : 0;
    }
    if (index - 1 >= 0) return index - 1;
    backward = 0;
    return count > 1 ? 1 : 0;
}

void SNpcAI::ActionPatrol(u32 pathId, u32 fromNearest, i32 startIndex, i32 speedMode, i32 speed) {
    StopCurAction();
    SNpc* n = Owner();
    if (!LiveOwner(1)) return;
    SMapPathSetQueryer path(static_cast<i32>(pathId));
    // The path must belong to the owner's current map and have at least two points.
    if (!path.IsValid() || static_cast<u32>(path.GetInt(1)) != n->GetMap()->GetTemplateID() || path.GetInt(6) < 2)
        return;
    const i32 count = path.GetInt(6);
    i32 start = fromNearest ? path.FindNearestPointIdx(n->GetPos()) : startIndex;
    if (start < 0 || start >= count) start = 0;
    i32 moveType = 1;
    // Mode 0 walks by forcing the run type, which StopCurAction later undoes; mode 2 flies. Any
    // mode other than 0, 1 and 2 sets moveType 0, for which no movement is ordered.
    if (speedMode == 0) ForceChgRunType(npc_run_walk, 1, 1);
    else if (speedMode == 2) moveType = 5, speed /= 20;
    else if (speedMode != 1) moveType = 0;
    m_patrol = SPatrol{static_cast<i32>(pathId), start, 0, moveType, speed};
    m_flags &= ~SNAF_FOCUS_TARGET;
    StartAction(8);
    ProcessActionPatrol();
}

void SNpcAI::PatrolStop() {
    SNpc* n = Owner();
    if (n && n->GetDoing() == npcdo_run) n->StopRun(0);
    // m_patrol is kept, so PatrolResume can pick up at the stored point.
    if (m_curAction == 8) StopCurAction();
}

void SNpcAI::PatrolResume() {
    // Resumes with speed mode 0, so the actor walks, and ActionPatrol starts the order forward
    // again.
    if (m_curAction != 8) ActionPatrol(static_cast<u32>(m_patrol.pathId), 0, m_patrol.next, 0, 0);
}

void SNpcAI::ProcessActionPatrol() {
    SNpc* n = Owner();
    if (!LiveOwner(1)) {
        PatrolStop();
        return;
    }
    SMapPathSetQueryer path(m_patrol.pathId);
    const i32 count = path.IsValid() ? path.GetInt(6) : 0;
    if (m_patrol.next < 0 || m_patrol.next >= count) {
        PatrolStop();
        return;
    }
    SLogicVector point;
    path.GetPointPos(m_patrol.next, point);
    // Within 50 units the point counts as reached.
    if (FlatDist2(n->GetPos(), point) <= 2500) {
        const i32 i = m_patrol.next;
        i32 flags = path.GetInt(8 + 3 * i), special = path.GetInt(9 + 3 * i);
        // Bit 0x2 swaps the point's own flags and special action for the path-wide ones; bit 0x1
        // then skips both the turn and the special action.
        if (flags != 0 && (flags & 0x2)) flags = path.GetInt(3), special = path.GetInt(4);
        if (!(flags & 0x1)) {
            if (flags & 0x4) n->Turn(path.GetPointDir(i), 1, 1, 1, 0);
            const i32 time = path.GetInt(5);
            if ((flags & 0x8) && special != 0 && time != 0 && n->GetDoing() != npcdo_specialaction &&
                n->GetAction()->IsFree()) {
                // The patrol ends before the special action starts. The index below still
                // advances, so a later resume heads for the following point.
                PatrolStop();
                n->GetAction()->ForceSpecial(static_cast<u32>(special), 0, 1, static_cast<u32>(time), 1, 0,
                                             static_cast<u32>(-1), 1, 0, 1);
            }
        }
        OnReachPathPt(static_cast<u32>(m_patrol.pathId), static_cast<u32>(path.GetInt(7 + 3 * i)), i);
        m_patrol.next = NextPatrolIndex(path.GetInt(2), count, i, m_patrol.backward);
        // The patrol may have been stopped above or by OnReachPathPt; in that case no new move is
        // issued.
        if (m_curAction != 8) return;
        path.GetPointPos(m_patrol.next, point);
    }
    if (point.x < 0 || point.y < 0 || point.z < 0 || m_patrol.moveType == 0) return;
    if (!(m_patrol.moveType == 5 && n->GetDoing() == npcdo_fly))
        MoveTo(point, 0x2, m_patrol.moveType, npc_run_run, m_patrol.speed, 1);
    // MoveTo ignores a repeated destination, so this call is what keeps the current leg going.
    ActiveMove();
}

// ---- direct commands ----

void SNpcAI::ForceStand() {
    SNpc* n = Owner();
    if (!n) return;
    if (n->GetDoing() == npcdo_run) n->StopRun(1);
    else n->ForceStand();
}

i32 SNpcAI::HeadingBy(i32 degrees) const {
    SNpc* n = Owner();
    const i64 dir = n ? n->GetDir() : 0;
    // 90 degrees is 16384 units: from heading 1000 the sum is 82919, which wraps to 17384. The
    // added 65535 keeps small negative turns from going below zero.
    return static_cast<i32>((dir + 65535 + static_cast<i64>(degrees) * 65536 / 360) % 65535);
}

void SNpcAI::NpcTurnAngle(i32 degrees) {
    SNpc* n = Owner();
    if (n && degrees != 0) n->Turn(HeadingBy(degrees), 1, 0, 1, 0);
}

void SNpcAI::ForceDodge(i32 degrees, i32 a, i32 b) {
    if (SNpc* n = Owner()) n->ForceDodge(static_cast<u32>(HeadingBy(degrees)), static_cast<u32>(a), static_cast<u32>(b));
}

// ---- geometry ----

i32 SNpcAI::GetDistToNpc(SNpc* npc) const {
    SNpc* n = Owner();
    if (!n || !npc || npc == n) return 0;
    return g_MathUtility.Sqrt(FlatDist2(n->GetPos(), npc->GetPos()));
}

// Returns whole degrees, positive up to 180 and negative beyond. From direction 60000 to heading
// 1000 the difference is 6536, giving 35; swapping the two gives -35.
i32 SNpcAI::GetRelAngleTo(const SLogicVectorBase& pos) const {
    SNpc* n = Owner();
    if (!n) return 0;
    const i32 own = static_cast<i32>(n->GetDir());
    const i32 to = DirTo(n->GetPos(), pos);
    const i32 diff = (to - own + 65536) & 0xFFFF;  // counted upward from the actor's direction
    if (diff <= 32768) return diff * 360 / 65536;
    return -((65536 - diff) * 360 / 65536);
}

i32 SNpcAI::GetAngleToNpc(SNpc* npc) const {
    if (!npc) return 0;
    SNpcValidater v;
    v.Set(npc);
    return v.IsValidToNpc(m_owner) ? GetRelAngleTo(npc->GetPos()) : 0;
}

SLogicVector SNpcAI::GetLocalRevivePos(u32 id) const {
    SLogicVector out(-1, -1, -1);
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    const SMapReviveCfg* cfg = map ? SGetMapReviveCfg(map->GetTemplateID()) : nullptr;
    // Returns a fresh (-1, -1, -1) on failure, so nothing GetPos may have written to out reaches
    // the caller.
    if (!cfg || !cfg->GetPos(static_cast<i32>(id), out)) return SLogicVector(-1, -1, -1);
    return out;
}

i32 SNpcAI::GetDistToRevPos(u32 id) const {
    SNpc* n = Owner();
    return n ? g_MathUtility.Sqrt(FlatDist2(n->GetPos(), GetLocalRevivePos(id))) : 0;
}

i32 SNpcAI::GetAngleToRevPos(u32 id) const { return GetRelAngleTo(GetLocalRevivePos(id)); }

// Splits the distance, height included, into the part along the actor's facing, or across it when
// sine is set. A missing owner or npc gives 0x7FFFFFFF.
i32 SNpcAI::RelD(SNpc* npc, u32 sine) const {
    SNpc* n = Owner();
    if (!n || !npc) return 0x7FFFFFFF;
    const i64 dz = static_cast<i64>(n->GetZ()) - npc->GetZ();
    const i64 d = g_MathUtility.Sqrt(FlatDist2(n->GetPos(), npc->GetPos()) + dz * dz);
    i32 r = DirTo(n->GetPos(), npc->GetPos()) - static_cast<i32>(n->GetDir());
    if (r < 0) r += 65535;
    if (r > 65535) r -= 65535;
    const i64 f = sine ? g_MathUtility.AngleSin(r) : g_MathUtility.AngleCos(r);
    // The factor carries 16 fraction bits: 32768 at distance 200 gives 100.
    return static_cast<i32>(f * d >> 16);
}
