/*
 * Steps a character's current action in 50 ms frames and switches it between standing, running,
 * jumping, dodging, flying, turning, special actions, casts and hurts. Active turns elapsed time
 * into frames; a frame first tries the queued command, then advances the motion, then runs the
 * handler of the current state, which may end it and start the next. The Force methods skip the
 * queue: they put their arguments into m_cmd, run the matching Do method at once and clear m_cmd,
 * so a command still queued is lost. State switches go through ChgDoing, and m_data is scratch
 * space whose words mean something different in each state.
 */
#include "world/npc/npc_action.h"

#include <cstdlib>
#include <cstring>

#include "nav/map_geometry.h"
#include "platform/time.h"
#include "world/combat/skill.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion_cfg.h"

namespace {

// One frame is 50 units, which is 50 ms when the actor's action speed is 100 percent.
constexpr u32 kFrameUnits = 50;
// Directions count 65536 to the full circle, so 16384 is a quarter turn.
constexpr i32 kQuarter = 16384;

// Run state words.
enum : u32 { kRunKind, kRunSpeed, kRunDir, kRunX, kRunY, kRunFlag, kRunCounter, kRunBlocked, kRunPending, kRunSync };
// Jump state words.
enum : u32 { kJumpLevel, kJumpLanded, kJumpHandled, kJumpChanges, kJumpNext };
// Dodge state words.
enum : u32 { kDodgeProtected, kDodgeChain, kDodgeDone };
// Fly state words.
enum : u32 { kFlyFrames = 1, kFlyLong = 2 };

// The angle between two directions, folded to 0..32768.
i32 AngleDiff(u32 a, u32 b) {
    // The subtraction wraps in 16 bits, so directions on both sides of zero compare correctly: 100
    // against 65436 gives 200, and the reverse gives 65336, folded to 200 as well.
    i32 d = static_cast<i32>((a - b) & 0xFFFF);
    return d > 32768 ? 65536 - d : d;
}

// Keeps only the low 16 bits, so a negative velocity goes out in two's complement form. The copy
// through memcpy lets a field sit at an odd offset of a message.
void Put16(u8* p, u32 v) {
    const u16 x = static_cast<u16>(v);
    std::memcpy(p, &x, 2);
}
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// Direction class of a move relative to the facing: 0 forward, 1 backward, 2 or 3 a side.
u32 DirClass(u32 moveDir, u32 facing) {
    // 5461 is about 30 degrees, so forward and backward are cones of 60 degrees and the sides take
    // the rest. With a facing of 0, a move towards 16384 is class 3 and one towards 49152 is class
    // 2.
    const i32 d = AngleDiff(moveDir, facing);
    if (d <= 5461) return 0;
    if (d >= 32768 - 5461) return 1;
    const u32 inc = (moveDir - facing) & 0xFFFF;
    return inc <= 32768 ? 3 : 2;
}

}  // namespace

// The actor is held by index and looked up on each use, so the result can become null between two
// calls and callers have to check it.
SNpc* SNpcAction::Owner() const { return m_owner >= 0 ? SNpcStore::GetNpc(m_owner) : nullptr; }

void SNpcAction::Init(int ownerIndex) {
    // Has to come before the assignment below, which resets the cast record along with the other
    // members.
    ReleaseCastDamage();
    // The two m_relax values are the only ones carried over the reset.
    const u32 relax0 = m_relax[0], relax1 = m_relax[1];
    *this = SNpcAction();
    m_relax[0] = relax0, m_relax[1] = relax1;
    m_owner = ownerIndex;
    m_motion.Init(ownerIndex);
    m_lastEnvChk = SGetMilliSecondes();
}

void SNpcAction::Unit() {
    // Done while the owner index is still set; once it is -1, Owner() returns null and the methods
    // that need the actor do nothing.
    ReleaseCastDamage();
    m_motion.Unit();
    m_owner = -1;
    m_cur = m_prev = SRecord();
}

u32 SNpcAction::HasAct(u32 act) const {
    SNpc* n = Owner();
    return n && n->GetActData(act) ? 1 : 0;
}

void SNpcAction::PlayAct(u32 act, float speed, u32 merged) { m_motion.PlayAct(static_cast<i32>(act), speed, 0, 0, merged); }

// ---- the frame loop ----

u32 SNpcAction::Now() {
    if (m_clock == 0) return SGetMilliSecondes();
    if (m_clock == 1) {
        m_now = SGetMilliSecondes();
        m_clock = 2;
    }
    return m_now;
}

void SNpcAction::Active(u32 ms) {
    // The frames of one call are one moment: the clock is read at most once for all of them.
    m_clock = 1;
    Frames(ms);
    m_clock = 0;
}

void SNpcAction::Frames(u32 ms) {
    SNpc* n = Owner();
    if (!n) return;
    // Time that does not fill a frame is carried over. At 100 percent, calls of 70 ms give 70
    // units (1 frame, 20 left), then 90 (1 frame, 40 left), then 110 (2 frames, 10 left).
    const u32 units = static_cast<u32>(n->GetCalcActAccPercent()) * ms / 100 + m_leftover;
    for (u32 f = 0; f < units / kFrameUnits; ++f) {
        // Counted down before the pause test, so the run lock also shrinks in frames that are
        // skipped.
        if (m_relLock > 0) --m_relLock;
        if (m_pause > 0) {
            // The rest of this call is dropped; the leftover keeps its value.
            --m_pause;
            return;
        }
        // The command goes first so that a state begun by it is already moved and handled in the
        // same frame.
        CommandStep();
        m_motion.Active(50);
        StateStep();
        ++m_frames;
        // With a stride of 2 each handled frame is followed by a skipped one; SetLandVelocity
        // doubles the speed to make up for it.
        m_pause += m_stride - 1;
        // A step may detach or remove the actor, so it is looked up again before the next frame.
        if (!Owner()) return;
    }
    m_leftover = units % kFrameUnits;
}

void SNpcAction::CommandStep() {
    // The type is copied first because a Do method can start further actions through the Force
    // methods, which overwrite and clear m_cmd.
    const u32 type = m_cmd.doing;
    if (type == npcdo_specialaction) DoSpecialAction(0, 1);
    if (type == npcdo_bigturn && m_cur.doing != npcdo_bigturn) DoBigTurn();
    if (type == npcdo_run) DoRun();
    // The command is dropped whether or not it was accepted, so a queued command gets one attempt
    // and is not retried in later frames.
    m_cmd = SRecord();
}

// Advances the current state by one frame. The environment is checked after the handler, so it
// sees the state the handler left behind, and ChangeCheck comes last to report what either of them
// changed.
void SNpcAction::StateStep() {
    switch (m_cur.doing) {
        case npcdo_stand: ++m_data[0]; break;
        case npcdo_run:
            if (!OnLandMove()) OnRunEnd();
            break;
        case npcdo_jump: OnJump(); break;
        case npcdo_dodge: OnDodge(); break;
        case npcdo_fly: OnFly(); break;
        case npcdo_bigturn: OnBigTurn(); break;
        case npcdo_specialaction: OnSpecial(); break;
        case npcdo_skill: OnSkill(); break;
        case npcdo_hurt: OnHurt(); break;
        case npcdo_standup: OnStandup(); break;
        case npcdo_death: OnDeath(); break;
        case npcdo_revive: OnRevive(); break;
        case npcdo_caught: OnCatched(); break;
        default: break;
    }
    EnvCheck();
    ChangeCheck();
}

// Reports the end of a hurt to the AI. One hurt following another has the same state number and is
// not reported as an end. The values passed are unpacked from the hurt's own record: bits 24 to 27
// of the last word and the signed upper half of the third.
void SNpcAction::ChangeCheck() {
    if (m_cur.doing == m_prev.doing) return;
    SNpc* n = Owner();
    if (n && m_prev.doing == npcdo_hurt && m_cur.doing != npcdo_hurt)
        n->GetAICtrl()->OnHurtEnd(static_cast<i32>((m_prev.p[3] >> 24) & 0xF), static_cast<i16>(m_prev.p[2] >> 16),
                                  static_cast<i32>(m_cur.doing));
    m_prev = m_cur;
}

// Finds out what the actor stands on and reacts when the ground is gone. m_envChk is a request: it
// is raised by Leave and by OnActGroupChged, and stays raised until the check really runs.
void SNpcAction::EnvCheck() {
    SNpc* n = Owner();
    if (!n || !n->GetMap()) return;
    n->UpdateActBarrier();
    if (!m_envChk || (static_cast<u32>(n->GetSpecialFlags()) & 0x800)) return;
    const u32 now = Now();
    // At most one check in 200 ms. The unsigned difference stays right when the millisecond
    // counter wraps.
    if (now - m_lastEnvChk < 200) return;
    m_envChk = 0;
    m_lastEnvChk = now;
    const SLogicBarrier* on = nullptr;
    const i32 type = n->UpdatePosType(&on);
    // The actor owning the barrier stood on or in; a record left behind by a gone actor counts as none.
    SNpc* carrier = on ? SNpcStore::GetNpc(on->owner) : nullptr;
    if (carrier && (carrier == n || carrier->IsRemoved() || carrier->GetMap() != n->GetMap() ||
                    carrier->GetBarrier() != on))
        carrier = nullptr;
    const u32 carries = carrier && (carrier->GetCollideAuto() & 0x2) ? 1 : 0;
    if (type == 1) {
        if (!on) {
            n->RefreshBinder(-1);
            return;
        }
        // Standing on another's body: looked at again, as that body may move away.
        m_envChk = 1;
        if (!carrier)
            n->RefreshBinder(-1);
        else if (carries)
            n->RefreshBinder(carrier->GetIndex());
        return;
    }
    // Inside another body, the actor is lifted to a valid place on top of it, but only if that
    // body carries others.
    if (type == 2) {
        SMapGeometry* geo = n->GetMap()->GetGeometry();
        SLogicVectorBase out;
        if (carries && geo && geo->FindValidStandPosOn(n->GetPos(), out, n->GetBarrier()))
            n->MoveTo(SLogicVector(out.x, out.y, out.z), 5, 1);
        return;
    }
    // From here on nothing holds the actor up, so it is unbound from its carrier and the current
    // state decides how it comes down. Casts, deaths and specials fall only while their move type
    // is 1, a hurt only once its animation is over, a jump only once it has landed before.
    n->RefreshBinder(-1);
    switch (m_cur.doing) {
        case npcdo_stand:
        case npcdo_run: PosReact(); break;
        case npcdo_skill:
        case npcdo_death:
        case npcdo_specialaction:
            if (m_motion.GetMoveType() == 1) ForceActionFall();
            break;
        case npcdo_hurt:
            if (m_motion.IsActDone()) ForceActionFall();
            break;
        case npcdo_jump:
            if (m_data[kJumpLanded]) ForceActionFall();
            break;
        default: break;
    }
}

// Turns the current action into a falling one without changing the state, so the animation goes on
// while the actor drops.
void SNpcAction::ForceActionFall() {
    SNpc* n = Owner();
    if (!n) return;
    SLogicVectorBase v, a;
    m_motion.GetEnv(0, v, a, 1);
    // Gravity is added only when the action has no acceleration of its own; its present velocity
    // is kept. The last argument selects 1/1024 units, hence the factor 1024.
    if (a.x == 0 && a.y == 0 && a.z == 0)
        m_motion.ChgSkyEnv(v, SLogicVectorBase(0, 0, -(n->GetG(0) * 1024)), 1);
    m_motion.ForceEnvCtrl(1);
    m_motion.ForceMoveType(2);
}

// Brings the actor to rest where it is: a small gap to the ground is closed by moving it down, a
// large one becomes a fall. Several handlers call this instead of DoStand when their action may
// have ended in the air.
void SNpcAction::PosReact() {
    SNpc* n = Owner();
    if (!n || n->IsDead()) return;
    SMap* map = n->GetMap();
    SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
    if (geo && !(static_cast<u32>(n->GetSpecialFlags()) & 0x800)) {
        SLogicVector up = n->GetPos();
        // The probe starts 200 above the feet so that ground slightly higher than the actor is
        // found too.
        up.z += 200;
        i32 ground = n->GetZ();
        if (!geo->CheckPosBarrier(up, &ground, n->GetBarrier(), n->GetMoveCollideFilter(), nullptr, 3)) {
            // At height 1000, ground at 850 starts a fall while ground at 950 just snaps the actor
            // down. An actor without action 30 cannot jump and is snapped down from greater
            // heights as well.
            if (ground < n->GetZ() - 100 && HasAct(30)) {
                // Standing first sets m_free, without which DoJump would refuse the fall. The
                // return afterwards matters too, since the DoStand below would cancel the jump
                // just begun.
                DoStand();
                ForceJump(0, 0, 0, 1, 1);
                return;
            }
            n->MoveTo(SLogicVector(n->GetX(), n->GetY(), ground), 0, 1);
        }
    }
    DoStand();
}

// ---- state changes ----

void SNpcAction::ChgDoing(u32 doing, u32 freeFlag, u32 p1, u32 p2, u32 p3, u32 p4) {
    m_prev = m_cur;
    Leave(doing);
    m_cur.doing = doing;
    m_cur.p[0] = p1, m_cur.p[1] = p2, m_cur.p[2] = p3, m_cur.p[3] = p4;
    m_free = freeFlag;
}

// Undoes what the old state had set up: ground velocity, base move, animation, cast damage, frame
// stride, dodge protection and control locks. A new state with a lasting effect on the actor needs
// its release here, since a state can be cut short at this point without its own handler seeing
// it.
void SNpcAction::Leave(u32 newDoing) {
    SNpc* n = Owner();
    m_motion.ChgLandEnv(SLogicVectorBase(), SLogicVectorBase(), -1, 1);
    m_motion.ResetBaseMove(SLogicVector(-1, -1, -1));
    m_motion.StopAct();
    m_envChk = 1;
    const u32 old = m_cur.doing;
    if (old == npcdo_skill) ReleaseCastDamage();
    // A run replaced by a run keeps going as one movement, so only the stride is reset; DoLandMove
    // picks it anew.
    if (newDoing == npcdo_run && old == npcdo_run) {
        m_stride = 1;
        return;
    }
    if (old == npcdo_run) m_stride = 1;
    // Leaving the pray action (a move, a cast, a hurt) ends the avatar's prayer.
    if (old == npcdo_specialaction && newDoing != npcdo_specialaction && n && n->GetType() == npc_type_player &&
        SGetNpcPlayerOps().onPrayInterrupt)
        if (SPlayer* p = n->GetPlayer()) SGetNpcPlayerOps().onPrayInterrupt(p);
    // Type 1 dodges never switch these locks on, so they must not switch them off. OnDodge clears
    // the protected word when it releases them itself, which keeps the release from happening
    // twice.
    if (old == npcdo_dodge && n && m_data[kDodgeProtected] && m_cur.p[1] != 1) {
        n->ForceNoDamage(0);
        n->ForceNoCtrl(0);
    }
    if (!n) return;
    const u32 special = static_cast<u32>(n->GetSpecialFlags());
    switch (old) {
        case npcdo_hurt: {
            // Bits 24 to 27 of the last word hold the kind of hurt; kind 2 gets the extra work
            // below once the hurt chain is over.
            const u32 knock = ((m_cur.p[3] >> 24) & 0xF) == 2;
            if (newDoing != npcdo_hurt && n->GetMinistunRecLock() < 1 && n->GetMinistunLRecType() == 2)
                n->SetMinistunLinePercent(100);
            // Whatever follows a hurt, its moves stop ignoring the attacker's body.
            n->ResetColExcepter(nullptr);
            if (knock && newDoing != npcdo_hurt) {
                if (special & (1u << 20)) n->BroadcastMotion();
                if (special & 0x20) n->SetCauseBarrier(1);
            }
            break;
        }
        case npcdo_standup: n->ForceNoCtrl(0); break;
        case npcdo_caught:
        case npcdo_death:
            if (newDoing != old && n->GetTemplateBarrier()) n->SetCauseBarrier(1);
            break;
        default: break;
    }
}

void SNpcAction::ForceStand() {
    m_cmd = SRecord{npcdo_stand, {}};
    DoStand();
    m_cmd = SRecord();
}

// Ends a run in either form and returns 1 if there was one. A merged run lies under a cast or a
// special action, which carries on; only the movement and the marker of the merge are removed.
u32 SNpcAction::StopRun() {
    if (m_cur.doing == npcdo_run) {
        DoStand();
        return 1;
    }
    if (!HasMergedRun()) return 0;
    EndMergedRun();
    if (m_cur.doing == npcdo_skill) m_cast.merge = 0;
    else m_data[0] = 0;
    return 1;
}

void SNpcAction::DoStand() {
    // Standing again is a no-op, so the frame count in m_data[0] goes on and the idle animation is
    // not stopped.
    if (m_cur.doing == npcdo_stand) return;
    ChgDoing(npcdo_stand, 1, 0, 0, 0, 0);
    std::memset(m_data, 0, sizeof m_data);
}

// Stops the current action and blocks running for the given number of frames, through m_relLock,
// which DoRun and CanActRun both test. A revive and a caught state whose third word is 1 are left
// alone.
void SNpcAction::StopPosRelativeAct(u32 frames) {
    SNpc* n = Owner();
    if (!n || n->IsDead() || m_cur.doing == npcdo_revive) return;
    if (m_cur.doing == npcdo_caught && m_cur.p[2] == 1) return;
    DoStand();
    m_relLock = static_cast<i32>(frames);
}

void SNpcAction::CmdDoAction(u32 type, u32 c1, u32 c2, u32 c3, u32 c4) {
    // Only these three types are handled by CommandStep. A later command replaces one still
    // waiting for the next frame.
    if (type != npcdo_run && type != npcdo_specialaction && type != npcdo_bigturn) return;
    m_cmd = SRecord{type, {c1, c2, c3, c4}};
}

// ---- run ----

u32 SNpcAction::ForceRun(i32 x, i32 y, u32 runType, u32 flag) {
    m_cmd = SRecord{npcdo_run, {static_cast<u32>(x), static_cast<u32>(y), runType, flag}};
    const u32 r = DoRun();
    m_cmd = SRecord();
    return r;
}

// Starts a run, or slides one under the current action. The order of the cases matters: a cast or
// special that permits movement and whose animation can mix keeps its state and gains a merged
// run; otherwise the run replaces the state, which needs m_free or a cast that accepts the
// interruption.
u32 SNpcAction::DoRun() {
    SNpc* n = Owner();
    if (!n || m_relLock > 0) return 0;
    const u32 runType = m_cmd.p[2];
    const i32 dist = runType == npc_run_walk ? n->GetWalkDist(1, 0) : n->GetRunDist(1, 0);
    if (dist < 1 || !n->GetMap()) return 1;
    if (!n->CanMove()) return 0;
    const i32 x = static_cast<i32>(m_cmd.p[0]), y = static_cast<i32>(m_cmd.p[1]);
    const u32 flag = m_cmd.p[3];
    const u32 mixes = m_motion.IsActCanMix(m_motion.GetCurAct());
    if (m_cur.doing == npcdo_skill) {
        const SSkill* skill = CastSkill();
        if (skill && skill->CanRunCast() && mixes) {
            // The cast stays the current state, hence the 0 even when the actor now moves.
            m_cast.merge = MergeRun(x, y, runType, flag);
            return 0;
        }
        if (!m_free && !ChkSkillActionInterrupt(1)) return 0;
    } else if (m_cur.doing == npcdo_specialaction && ((m_cur.p[2] >> 16) & 0x1) && mixes) {
        m_data[0] = MergeRun(x, y, runType, flag);
        return 0;
    } else if (!m_free) {
        return 0;
    }
    ChgDoing(npcdo_run, 1, m_cmd.p[0], m_cmd.p[1], runType, flag);
    // Mode 2 keeps the facing because the animation can blend a move in another direction; mode 3
    // turns the actor towards the destination. DoLandMove must follow ChgDoing, as it chooses the
    // stride only in the run state.
    const u32 mix = m_motion.IsActCanMix(runType == npc_run_walk ? 39 : 3) ? 2 : 3;
    if (!DoLandMove(x, y, 0, mix, runType, flag)) DoStand();
    return 1;
}

u32 SNpcAction::MergeRun(i32 x, i32 y, u32 runType, u32 flag) {
    if (DoLandMove(x, y, 0, 2, runType, flag, 1)) return 1;
    // A refused destination leaves the previous velocity in place, so an earlier merged run has to
    // be ended explicitly. The return value is what callers store as their merge marker.
    EndMergedRun();
    return 0;
}

void SNpcAction::EndMergedRun() {
    m_motion.ChgLandEnv(SLogicVectorBase(), SLogicVectorBase(), -1, 1);
    m_motion.ResetBaseMove(SLogicVector(-1, -1, -1));
}

// Turns the run under a finished action into a run of its own, to the same destination.
void SNpcAction::ResumeMergedRun() {
    const u32* r = RunWords();
    // Copied before ChgDoing and the memset, after which the words are no longer there to read.
    const u32 x = r[kRunX], y = r[kRunY], kind = r[kRunKind];
    ChgDoing(npcdo_run, 1, x, y, kind, 0);
    std::memset(m_data, 0, sizeof m_data);
    const u32 mix = m_motion.IsActCanMix(kind == npc_run_walk ? 39 : 3) ? 2 : 3;
    if (!DoLandMove(static_cast<i32>(x), static_cast<i32>(y), 0, mix, kind, 0)) PosReact();
}

void SNpcAction::SetLandVelocity(i32 speed, i32 dist, u32 dir) {
    // A speed of 10 with a stride of 2 becomes 20 for the handled frame, and the skipped frame
    // brings the average back to 10. 64 bits keep the product with the 16-bit fraction of the sine
    // and cosine from overflowing.
    const i64 s = static_cast<i64>(speed) * m_stride;
    SLogicVectorBase v(static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(static_cast<i32>(dir))) * s >> 16),
                       static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(static_cast<i32>(dir))) * s >> 16), 0);
    // Speeds above 1024 are given in 1/1024 units.
    m_motion.ChgLandEnv(v, SLogicVectorBase(), dist, speed > 1024 ? 1 : 0);
}

// Fills the run words and sets the actor moving in a straight line to the destination. It returns
// 0 without changing anything when there is no owner or the destination is too near. A speed below
// 1 means it is taken from the actor by direction and kind.
u32 SNpcAction::DoLandMove(i32 x, i32 y, i32 speed, u32 mode, u32 runType, u32 flag, u32 merged) {
    SNpc* n = Owner();
    if (!n) return 0;
    const i64 dx = static_cast<i64>(x) - n->GetX(), dy = static_cast<i64>(y) - n->GetY();
    const u32 dir = static_cast<u32>(g_MathUtility.RotByZAxis(static_cast<i32>(dx), static_cast<i32>(dy))) & 0xFFFF;
    const u32 cls = DirClass(dir, n->GetDir());
    // A walk stays a walk only if the actor has action 39 or moves sideways or backwards; a
    // forward walk without that action is handled as a run.
    const u32 kind = runType == npc_run_walk && (HasAct(39) || cls != 0) ? 1 : 0;
    if (speed < 1) speed = n->GetRunDistDir(dir, kind, 1);
    const i32 dist = g_MathUtility.Sqrt(dx * dx + dy * dy) + 1;
    // The root is rounded up by one, so a destination 2 units away gives 3 and is refused, while 3
    // units away gives 4 and is accepted.
    if (dist < 4) return 0;
    if (m_cur.doing == npcdo_run) {
        // Fast fighters are moved every frame, others every second frame. Both ranges mean about 8
        // units or more: above 7 in whole units, or above 8191 in 1/1024 units. So 9000 counts as
        // fast and 5000 does not. Merged runs leave the stride alone, as it would slow the
        // animation above them.
        const bool fast = n->IsFightState() && speed > 7 && (speed < 1024 || speed > 8191);
        m_stride = fast ? 1 : 2;
    }
    u32* r = RunWords();
    r[kRunKind] = kind;
    r[kRunSpeed] = static_cast<u32>(speed);
    r[kRunDir] = dir;
    r[kRunX] = static_cast<u32>(x);
    r[kRunY] = static_cast<u32>(y);
    r[kRunFlag] = flag & 0xFF;
    r[kRunCounter] = 0;
    r[kRunBlocked] = 0;
    // Bit 0 asks OnLandMove to broadcast the run in the next frame; bit 8 remembers whether the
    // actor was last reported moving backwards. A merged run starts without the request.
    r[kRunPending] = merged ? 0 : 1;
    r[kRunSync] = SGetMilliSecondes();
    if (mode == 3 && cls != 1) n->TurnAtOnce(dir);
    m_motion.ResetBaseMove(SLogicVector(x, y, n->GetZ()));
    SetLandVelocity(speed, dist, dir);
    // The run moves the actor along the ground whatever the animation over it says.
    m_motion.ForceEnvCtrl(1);
    m_motion.ForceMoveType(1);
    return 1;
}

// Advances a run by one frame and returns 0 when it is over. It serves both a run of its own and
// one merged into a special action, and leaves ending the state to the caller.
u32 SNpcAction::OnLandMove() {
    SNpc* n = Owner();
    if (!n) return 0;
    u32* const r = RunWords();
    const u32 dir = r[kRunDir];
    const u32 backwards = AngleDiff(dir, n->GetLogicDir()) > kQuarter ? 1 : 0;
    const u32 oldBack = (r[kRunPending] >> 8) & 1;
    if (r[kRunPending] & 1) {
        n->BroadcastRun(SLogicVector(static_cast<i32>(r[kRunX]), static_cast<i32>(r[kRunY]), 0),
                        r[kRunKind], r[kRunFlag]);
        r[kRunPending] = backwards << 8;
    } else {
        const u32 now = Now();
        // The direction is sent again as soon as the actor switches between moving forwards and
        // backwards, and otherwise about twice a second.
        if (backwards != oldBack || now - r[kRunSync] >= 501) {
            n->SyncDir(1, 1);
            r[kRunSync] = now;
            r[kRunPending] = backwards << 8;
        }
    }
    ++r[kRunCounter];
    const i64 dx = static_cast<i64>(static_cast<i32>(r[kRunX])) - n->GetX();
    const i64 dy = static_cast<i64>(static_cast<i32>(r[kRunY])) - n->GetY();
    if (m_motion.IsNoAppend()) {
        // Less than 4 units from the destination counts as arrived: offsets 2 and 3 give 13 and
        // end the run, offsets 4 and 0 give 16 and do not.
        if (r[kRunBlocked] || dx * dx + dy * dy < 16) return 0;
    } else if (m_motion.IsEnvStoped(0)) {
        return 0;
    }
    // The velocity is renewed every second handled frame. The stored direction is not changed by
    // the new aim, so the direction class of the run stays that of its start.
    if ((r[kRunCounter] & 1) == 0) {
        i32 speed = static_cast<i32>(r[kRunSpeed]);
        if (speed < 1) speed = n->GetRunDistDir(dir, r[kRunKind], 1);
        const i32 left = g_MathUtility.Sqrt(dx * dx + dy * dy) + 1;
        // Whole-unit velocities stray from the line; aimed at the destination again, the run still ends there.
        const u32 aim =
            dx || dy ? static_cast<u32>(g_MathUtility.RotByZAxis(static_cast<i32>(dx), static_cast<i32>(dy))) & 0xFFFF
                     : dir;
        SetLandVelocity(speed, m_motion.IsNoAppend() ? left : -1, aim);
    }
    if (r[kRunCounter] >= 2) n->OnRunSuc();
    return 1;
}

// Ends a run with a stopping animation if one fits. Walks and blocked runs go straight to
// standing.
void SNpcAction::OnRunEnd() {
    SNpc* n = Owner();
    if (!n) return;
    if (RunWords()[kRunKind] == 0 && !RunWords()[kRunBlocked]) {
        const bool fight = n->IsFightState(), hurt = fight && n->IsHurtState();
        const u32 cls = DirClass(RunWords()[kRunDir], n->GetLogicDir());
        // Candidates from the most to the least specific mood; the direction class is added to
        // each. A fighter who is not hurt and moved in class 2 tries 145 and then 141.
        const u32 bases[3] = {hurt ? 147u : fight ? 143u : 139u, fight ? 143u : 139u, 139u};
        u32 act = 256;
        for (u32 b : bases)
            if (HasAct(b + cls)) {
                act = b + cls;
                break;
            }
        // A sideways run without a side animation borrows the forward one (0) or, beyond 112.5
        // degrees, the backward one (1).
        if (act == 256 && cls >= 2) {
            const u32 fallback = AngleDiff(RunWords()[kRunDir], n->GetLogicDir()) > 20480 ? 1 : 0;
            for (u32 b : bases)
                if (HasAct(b + fallback)) {
                    act = b + fallback;
                    break;
                }
        }
        if (act != 256) {
            // The run must be gone before the special starts, otherwise DoSpecialAction would see
            // it as still going on.
            DoStand();
            ForceSpecial(act, 0, 0, 1, n->GetLogicDir(), 0, 1, 0, 1, 1);
            return;
        }
    }
    DoStand();
}

// ---- jump ----

void SNpcAction::ForceJump(i32 vx, i32 vy, i32 vz, u32 level, u32 startFlag, u32) {
    m_cmd = SRecord{npcdo_jump, {static_cast<u32>(vx), static_cast<u32>(vy), static_cast<u32>(vz),
                                 (level & 0xFF) | (startFlag << 8)}};
    DoJump();
    m_cmd = SRecord();
}

// Tells whether a further jump may start in the air. The action tested is the fight version of the
// next level: at level 1 it is 34, which is 32 + 2.
u32 SNpcAction::NextJumpAllowed() const {
    return m_cur.doing == npcdo_jump && m_data[kJumpLevel] < 2 && m_data[kJumpNext] && HasAct(33 + m_data[kJumpLevel])
               ? 1
               : 0;
}

// A query that changes nothing. For a cast it only asks the skill, whereas DoJump goes through
// ChkSkillActionInterrupt.
u32 SNpcAction::CanActJump() const {
    if (!HasAct(30)) return 0;
    if (m_free || NextJumpAllowed()) return 1;
    const SSkill* skill = m_cur.doing == npcdo_skill ? CastSkill() : nullptr;
    return skill && skill->CanJumpInterrupt() ? 1 : 0;
}

void SNpcAction::DoJump() {
    SNpc* n = Owner();
    if (!n || !HasAct(30)) return;
    u32 level = m_cmd.p[3] & 0xFF;
    u32 startFlag = m_cmd.p[3] >> 8;
    const bool jumping = m_cur.doing == npcdo_jump;
    // Level 255 means the next one in the chain: 1 from another state, 2 during a level 1 jump. It
    // is worked out here because m_data is cleared further down.
    if (level == 255) level = jumping ? m_data[kJumpLevel] + 1 : 1;
    if (!m_free && !NextJumpAllowed() && !(m_cur.doing == npcdo_skill && ChkSkillActionInterrupt(64))) return;
    if (m_cur.doing == npcdo_run) startFlag = level == 1 ? 1 : 0;
    const u32 c4 = (level & 0xFF) | (startFlag << 8);
    ChgDoing(npcdo_jump, 0, m_cmd.p[0], m_cmd.p[1], m_cmd.p[2], c4);
    // Level 1 uses action 33 in a fight if the actor has it, otherwise 30.
    u32 act = n->IsFightState() && HasAct(32 + level) ? 32 + level : 29 + level;
    // Recorded only when leaving the ground, so a second jump in the air keeps the first take-off
    // height for the fall measured in OnActBarrier.
    if (n->GetPosType() == 1) m_lastLand = n->GetPos();
    std::memset(m_data, 0, sizeof m_data);
    m_data[kJumpLevel] = level;
    m_data[kJumpNext] = 1;
    const SLogicVector v(static_cast<i32>(m_cmd.p[0]), static_cast<i32>(m_cmd.p[1]), static_cast<i32>(m_cmd.p[2]));
    n->BroadcastJump(v, level, startFlag);
    PlayAct(act, 1.0f);
    m_motion.ChgSkyEnv(v, SLogicVectorBase(), 0);
    m_motion.ForceMoveType(2);
    if (startFlag) m_motion.ChgFrame(2);
}

// Once OnActBarrier has noted the landing, the animation is sent to its closing part, a single
// time. From then on the actor is free, so another action may cut the closing part short.
void SNpcAction::OnJump() {
    if (m_motion.HasSkyCond() && m_data[kJumpLanded] && !m_data[kJumpHandled]) {
        m_motion.SeekToEnd(1, 0, 0);
        m_data[kJumpHandled] = 1;
        m_data[kJumpLevel] = 0;
    }
    if (m_data[kJumpHandled]) m_free = 1;
    if (m_motion.IsActDone()) DoStand();
}

// Changes the horizontal velocity in mid-air and keeps the vertical one. This works once per jump;
// DoJump clears the counter, so a second jump in the air gets its own change.
void SNpcAction::ChgJump(i32 vx, i32 vy) {
    SNpc* n = Owner();
    if (!n || m_cur.doing != npcdo_jump || n->GetPosType() != 0 || m_data[kJumpChanges] >= 1) return;
    SLogicVectorBase v, a;
    m_motion.GetEnv(0, v, a, 0);
    m_motion.ModLandEnv(SLogicVectorBase(vx, vy, v.z), a, 0);
    // The record is kept in step because GetJumpDir and IsJumpDir read the velocity from it.
    m_cur.p[0] = static_cast<u32>(vx), m_cur.p[1] = static_cast<u32>(vy);
    ++m_data[kJumpChanges];
    u8 m[26] = {SNPC_MSG_JUMPDIR};
    Put32(m + 1, n->GetID());
    Put32(m + 7, static_cast<u32>(n->GetX())), Put32(m + 11, static_cast<u32>(n->GetY()));
    Put32(m + 15, static_cast<u32>(n->GetZ()));
    Put16(m + 19, static_cast<u32>(vx)), Put16(m + 21, static_cast<u32>(vy)), Put16(m + 23, static_cast<u32>(v.z));
    m[25] = static_cast<u8>(m_motion.GetCurFrame());
    n->Broadcast(m, sizeof m, 0, 0, 1, -1);
}

// ---- dodge ----

u32 SNpcAction::CanActDodge(u32 direction, u32 dodgeType) const {
    if (direction >= 4 || dodgeType >= 3) return 0;
    switch (m_cur.doing) {
        case npcdo_skill: return 1;
        case npcdo_dodge:
            if (!m_data[kDodgeDone]) return 0;
            if (m_cur.p[1] != 1) return 1;
            return dodgeType == 1 && m_data[kDodgeChain] <= 3 && !m_motion.IsActFree() ? 1 : 0;
        default: return m_free;
    }
}

void SNpcAction::ForceDodge(u32 direction, u32 dodgeType) {
    SNpc* n = Owner();
    if (!n || !n->CanMove() || !CanActDodge(direction, dodgeType)) return;
    m_cmd = SRecord{npcdo_dodge, {direction, dodgeType, 0, 0}};
    DoDodge();
    m_cmd = SRecord();
}

void SNpcAction::DoDodge() {
    SNpc* n = Owner();
    if (!n) return;
    const u32 dir = m_cmd.p[0], type = m_cmd.p[1];
    // The chain length and the chained mark come from the old dodge, so they are read before
    // ChgDoing and the memset.
    const u32 level = m_cur.doing == npcdo_dodge && m_cur.p[1] == 1 ? m_data[kDodgeChain] : 0;
    const u32 chained = type == 1 && m_cur.doing == npcdo_dodge && m_cur.p[1] == 1 ? 1 : 0;
    ChgDoing(npcdo_dodge, 0, dir, type, chained, 0);
    static const u32 kActs[3][4] = {{44, 45, 46, 47}, {136, 38, 41, 42}, {162, 163, 164, 165}};
    const u32 act = kActs[type][dir];
    if (HasAct(act)) {
        std::memset(m_data, 0, sizeof m_data);
        m_data[kDodgeProtected] = 1;
        if (type != 1) {
            // Types 0 and 2 make the actor immune and uncontrollable; OnDodge releases this on the
            // ground, or Leave does if the dodge is cut short.
            n->ForceNoDamage(1);
            n->ForceNoCtrl(1);
        } else {
            m_data[kDodgeChain] = level + 1;
        }
    }
    u8 m[22] = {SNPC_MSG_DODGE};
    Put32(m + 1, n->GetID());
    Put16(m + 5, n->GetDir());
    m[7] = static_cast<u8>(dir), m[8] = static_cast<u8>(type);
    Put32(m + 9, static_cast<u32>(n->GetX())), Put32(m + 13, static_cast<u32>(n->GetY()));
    Put32(m + 17, static_cast<u32>(n->GetZ()));
    m[21] = static_cast<u8>(chained);
    if (!HasAct(act)) return;
    n->Broadcast(m, sizeof m, 0, 0, 1, -1);
    PlayAct(act, 1.0f);
    // A chained dodge skips ahead to the frame of its first condition when there is one.
    if (chained) m_motion.ChgFrame(m_motion.GetCondFrameByIdx(0) > 0 ? m_motion.GetCondFrameByIdx(0) : 0);
}

// Shared by casts and dodges: for a dodge it opens the way for CanActDodge and for the release in
// OnDodge.
void SNpcAction::OnSkillDoneTrigger() {
    ++m_skillDone;
    if (m_cur.doing == npcdo_skill) {
        m_cast.flags |= 0x4;
        if (SNpc* n = Owner()) n->OnCastDone(m_cur.p[0]);
    }
    if (m_cur.doing == npcdo_dodge) m_data[kDodgeDone] = 1;
}

void SNpcAction::OnDodge() {
    SNpc* n = Owner();
    if (!n) return;
    // Protection lasts until the trigger has fired, the animation is free and the actor is on the
    // ground; a dodge still in the air stays protected.
    if (m_data[kDodgeDone] && !m_free && m_motion.IsActFree() && n->GetPosType() == 1) {
        m_free = 1;
        if (m_data[kDodgeProtected] && m_cur.p[1] != 1) {
            m_data[kDodgeProtected] = 0;
            n->ForceNoDamage(0);
            n->ForceNoCtrl(0);
        }
    }
    if (m_motion.IsActDone()) PosReact();
}

// ---- fly ----

void SNpcAction::ForceFly(i32 x, i32 y, i32 z, i32 speed) {
    // Without a positive speed the flight would make no progress towards its destination.
    if (speed <= 0 || !m_free) return;
    m_cmd = SRecord{npcdo_fly, {static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(z), static_cast<u32>(speed)}};
    DoFly();
    m_cmd = SRecord();
}

void SNpcAction::DoFly() {
    SNpc* n = Owner();
    if (!n) return;
    ChgDoing(npcdo_fly, 0, m_cmd.p[0], m_cmd.p[1], m_cmd.p[2], m_cmd.p[3]);
    std::memset(m_data, 0, sizeof m_data);
    const i64 dx = static_cast<i64>(static_cast<i32>(m_cmd.p[0])) - n->GetX();
    const i64 dy = static_cast<i64>(static_cast<i32>(m_cmd.p[1])) - n->GetY();
    const i64 dz = static_cast<i64>(static_cast<i32>(m_cmd.p[2])) - n->GetZ();
    // 160000 is 400 squared: flights longer than 400 units send progress messages on the way.
    m_data[kFlyLong] = dx * dx + dy * dy + dz * dz > 160000 ? 1 : 0;
    // Byte 5 is left at 0, which marks the start of a flight; OnFly sends the same message type
    // with 1 for progress and 2 for the end, in a shorter form.
    u8 m[34] = {SNPC_MSG_FLY};
    Put32(m + 1, n->GetID());
    Put32(m + 6, static_cast<u32>(n->GetX())), Put32(m + 10, static_cast<u32>(n->GetY()));
    Put32(m + 14, static_cast<u32>(n->GetZ()));
    Put32(m + 18, m_cmd.p[0]), Put32(m + 22, m_cmd.p[1]), Put32(m + 26, m_cmd.p[2]), Put32(m + 30, m_cmd.p[3]);
    n->Broadcast(m, sizeof m, 0, 0, 1, -1);
}

void SNpcAction::OnFly() {
    SNpc* n = Owner();
    if (!n) return;
    const SLogicVector dest(static_cast<i32>(m_cur.p[0]), static_cast<i32>(m_cur.p[1]), static_cast<i32>(m_cur.p[2]));
    const i64 dx = static_cast<i64>(dest.x) - n->GetX(), dy = static_cast<i64>(dest.y) - n->GetY(),
              dz = static_cast<i64>(dest.z) - n->GetZ();
    const i64 d2 = dx * dx + dy * dy + dz * dz, speed = static_cast<i32>(m_cur.p[3]);
    auto flyMsg = [&](u8 phase) {
        u8 m[10] = {SNPC_MSG_FLY};
        Put32(m + 1, n->GetID());
        m[5] = phase;
        Put32(m + 6, m_data[kFlyFrames]);
        n->Broadcast(m, sizeof m, 0, 0, 1, -1);
    };
    const SLogicVector delta(static_cast<i32>(dx), static_cast<i32>(dy), static_cast<i32>(dz));
    // Steps on while more than one step remains. At speed 30, a distance of 100 (10000 against
    // 900) takes a normal step and 25 (625 against 900) takes the last one. Distances up to 10 are
    // finished at once even at lower speeds.
    if (d2 >= 101 && d2 > speed * speed) {
        SLogicVector out;
        const u32 free = n->MoveChkCollide(delta, static_cast<i32>(speed), 3, 2, out);
        ++m_data[kFlyFrames];
        if (!free) {
            // On a collision the point reached becomes the destination in the record, and the
            // flight ends there.
            m_cur.p[0] = static_cast<u32>(out.x), m_cur.p[1] = static_cast<u32>(out.y),
            m_cur.p[2] = static_cast<u32>(out.z);
            flyMsg(2);
            PosReact();
            return;
        }
        if (m_data[kFlyLong] && m_data[kFlyFrames] % 6 == 0) flyMsg(1);
        return;
    }
    flyMsg(2);
    SLogicVector out;
    if (d2 > 0) n->MoveChkCollide(delta, static_cast<i32>(speed), 3, 2, out);
    PosReact();
}

// ---- big turn ----

void SNpcAction::ForceBigTurn(i32 direction, u32 side, u32 speedPercent) {
    if (!m_free) return;
    m_cmd = SRecord{npcdo_bigturn, {static_cast<u32>(direction), side, speedPercent, 0}};
    DoBigTurn();
    m_cmd = SRecord();
}

void SNpcAction::DoBigTurn() {
    SNpc* n = Owner();
    if (!n) return;
    // A percentage of 0 becomes 1, since OnBigTurn divides by it. A direction of -1 means the
    // present facing.
    u32 pct = m_cmd.p[2] ? m_cmd.p[2] : 1;
    const u32 dir = static_cast<i32>(m_cmd.p[0]) == -1 ? n->GetDir() : m_cmd.p[0] & 0xFFFF;
    const u32 side = m_cmd.p[1];
    ChgDoing(npcdo_bigturn, 0, dir, side, pct, 0);
    const bool fight = n->IsFightState();
    const u32 act = side == 1 ? (fight && HasAct(168) ? 168 : 158) : (fight && HasAct(170) ? 170 : 160);
    if (!HasAct(act)) return;
    u8 m[21] = {SNPC_MSG_BIGTURN};
    Put32(m + 1, n->GetID());
    Put16(m + 5, dir);
    m[7] = static_cast<u8>(side), m[8] = static_cast<u8>(pct);
    Put32(m + 9, static_cast<u32>(n->GetX())), Put32(m + 13, static_cast<u32>(n->GetY()));
    Put32(m + 17, static_cast<u32>(n->GetZ()));
    n->Broadcast(m, sizeof m, 0, 0, 1, -1);
    PlayAct(act, static_cast<float>(pct < 200 ? pct : 200) / 100.0f);
}

// The facing is computed from the starting direction in each frame rather than added up, so
// rounding does not accumulate. With 20 frames at 100 percent on side 1, frame 5 adds 16384 * 5 /
// 20 = 4096.
void SNpcAction::OnBigTurn() {
    SNpc* n = Owner();
    if (!n) return;
    const i32 quarter = m_cur.p[1] == 1 ? kQuarter : -kQuarter;
    const i32 total = m_motion.GetCurActTotalFrame();
    const i32 frames = total * 100 / static_cast<i32>(m_cur.p[2] ? m_cur.p[2] : 1);
    i64 dir = m_cur.p[0];
    if (m_motion.IsActDone() || frames <= 0)
        dir += quarter;
    else
        dir += static_cast<i64>(quarter) * m_motion.GetCurFrame() / frames;
    // Directions wrap at 65535.
    dir %= 65535;
    if (dir < 0) dir += 65535;
    n->SetDirOnly(static_cast<u32>(dir));
    if (m_motion.IsActDone()) DoStand();
}

// ---- special ----

void SNpcAction::ForceSpecial(u32 act, u32 loopMode, u32 broadcast, u32 loops, u32 direction, u32 moveFlags,
                              u32 freeFlag, u32 extra, u32 mergeFlag, u32 includeSelf) {
    // The arguments are packed into the four words that DoSpecialAction and OnSpecial take apart:
    // merge flag, loop mode and extra at bits 0, 8 and 16; free flag and move flags at 0 and 16;
    // loop count and direction at 0 and 8.
    m_cmd = SRecord{npcdo_specialaction,
                    {act, (mergeFlag & 0xFF) | ((loopMode & 0xFF) << 8) | (extra << 16),
                     (freeFlag & 0xFFFF) | (moveFlags << 16), (loops & 0xFF) | (direction << 8)}};
    DoSpecialAction(broadcast, includeSelf);
    m_cmd = SRecord();
}

void SNpcAction::DoSpecialAction(u32 broadcast, u32 includeSelf) {
    SNpc* n = Owner();
    if (!n) return;
    const u32 act = m_cmd.p[0], loopMode = (m_cmd.p[1] >> 8) & 0xFF;
    // Loop mode 2 asks for the closing part of the action and is therefore accepted even when the
    // actor is not free.
    if ((!m_free && loopMode != 2) || loopMode >= 3 || !HasAct(act)) return;
    const u32 dirField = m_cmd.p[3] >> 8;
    // The direction field is 24 bits wide, so a value of 65536 or more, such as a packed -1,
    // leaves the facing as it is.
    if (dirField < 65536) n->TurnAtOnce(dirField);
    // A run going on (its own or merged into the special being replaced) may go on under this one.
    const u32 hadRun = IsRunning() && m_cur.doing != npcdo_skill;
    u32 run[kRunSync + 1] = {};
    // Saved here because ChgDoing stops the movement and the memset wipes the words.
    if (hadRun) std::memcpy(run, RunWords(), sizeof run);
    const u32 merge = hadRun && ((m_cmd.p[2] >> 16) & 0x1) && m_motion.IsActCanMix(static_cast<i32>(act)) ? 1 : 0;
    // The merge is written into the record too, so the broadcast and later repeats of the action
    // carry it.
    if (merge && (m_cmd.p[1] & 0xFF) == 0) m_cmd.p[1] |= 1;
    ChgDoing(npcdo_specialaction, m_cmd.p[2] & 0xFFFF, m_cmd.p[0], m_cmd.p[1], m_cmd.p[2], m_cmd.p[3]);
    std::memset(m_data, 0, sizeof m_data);
    if (broadcast) {
        u8 m[25] = {SNPC_MSG_SPECIAL};
        Put32(m + 1, n->GetID());
        m[5] = static_cast<u8>(act), m[6] = static_cast<u8>(loopMode), m[7] = static_cast<u8>(m_cmd.p[1]);
        m[8] = static_cast<u8>(m_cmd.p[2]), m[9] = static_cast<u8>(m_cmd.p[2] >> 16);
        Put16(m + 10, n->GetDir());
        m[12] = static_cast<u8>(m_cmd.p[3]);
        Put32(m + 13, static_cast<u32>(n->GetX())), Put32(m + 17, static_cast<u32>(n->GetY()));
        Put32(m + 21, static_cast<u32>(n->GetZ()));
        n->Broadcast(m, sizeof m, includeSelf ? 0 : 1, 0, 1, -1);
    }
    if (m_motion.GetCurAct() != static_cast<i32>(act)) PlayAct(act, 1.0f, merge);
    if (merge)
        m_data[0] = MergeRun(static_cast<i32>(run[kRunX]), static_cast<i32>(run[kRunY]), run[kRunKind], run[kRunFlag]);
    if (loopMode == 1) m_motion.SeekToLoop(1);
    // An action without a closing part to jump to ends at once.
    if (loopMode == 2 && !m_motion.SeekToEnd(1, 0, 0)) DoStand();
}

void SNpcAction::OnSpecial() {
    SNpc* n = Owner();
    if (!n) return;
    const u32 loops = m_cur.p[3] & 0xFF;
    // A count of 255 is an endless action: it is left before the end of the animation is looked
    // at.
    if (loops == 255) return;
    if (!m_motion.IsActDone()) {
        if (m_data[0] && !OnLandMove()) {
            m_data[0] = 0;
            EndMergedRun();
        }
        return;
    }
    // Copied because both branches below replace m_cur, which the repeat still needs.
    const SRecord was = m_cur;
    if (m_data[0])
        ResumeMergedRun();
    else
        PosReact();
    // The count falls with each repeat: 3 is repeated as 2, then as 1, and then stops. A count of
    // 0 wraps to 255 and becomes endless after its first pass.
    if (loops != 1) {
        m_cmd = SRecord{npcdo_specialaction,
                        {was.p[0], was.p[1], was.p[2], ((loops - 1) & 0xFF) | (n->GetDir() << 8)}};
        // PosReact may have begun a fall, which is not free and would make DoSpecialAction refuse
        // the repeat.
        m_free = 1;
        DoSpecialAction(0, 1);
        m_cmd = SRecord();
    }
}

// ---- queries and notifications ----

u32 SNpcAction::GetCurDoing(u32& p1, u32& p2, u32& p3, u32& p4) const {
    p1 = m_cur.p[0], p2 = m_cur.p[1], p3 = m_cur.p[2], p4 = m_cur.p[3];
    return m_cur.doing;
}

u32 SNpcAction::GetRunDir() const {
    SNpc* n = Owner();
    return IsRunning() ? RunWords()[kRunDir] : n ? n->GetDir() : 0;
}

SLogicVector SNpcAction::GetRunCmdDest() const {
    if (IsRunning()) return SLogicVector(static_cast<i32>(RunWords()[kRunX]), static_cast<i32>(RunWords()[kRunY]), 0);
    SNpc* n = Owner();
    return n ? n->GetPos() : SLogicVector();
}

// Returns 1 while the broadcast of the run is still outstanding, that is until OnLandMove has
// handled its first frame.
u32 SNpcAction::GetRunSyncDlyState(i32& x, i32& y) const {
    x = y = 0;
    if (!IsRunning()) return 0;
    const u32* r = RunWords();
    x = static_cast<i32>(r[kRunX]), y = static_cast<i32>(r[kRunY]);
    return r[kRunPending] & 1;
}

// Gives the action number for the current state, with 256 for none. Standing picks 2 when hurt, 1
// in a fight and otherwise 0; running reports 3 for walks too.
u32 SNpcAction::GetCurCAct() const {
    SNpc* n = Owner();
    switch (m_cur.doing) {
        case npcdo_skill:
        case npcdo_hurt:
        case npcdo_death:
        case npcdo_revive:
        case npcdo_specialaction:
        case npcdo_jump:
        case npcdo_standup:
        case npcdo_dodge: return m_motion.GetCurAct() >= 0 ? static_cast<u32>(m_motion.GetCurAct()) : 256;
        case npcdo_stand:
            if (n && n->IsHurtState() && HasAct(2)) return 2;
            return n && n->IsFightState() && HasAct(1) ? 1 : 0;
        case npcdo_run: return 3;
        default: return 256;
    }
}

i32 SNpcAction::GetCurCActFrame() const { return m_motion.GetCurAct() >= 0 ? m_motion.GetCurFrame() : -1; }

u32 SNpcAction::GetBroadcastDoing(u32 params[4]) const {
    for (int i = 0; i < 4; ++i) params[i] = m_cur.p[i];
    // The last word of a jump also packs the start flag, so a stored 0x102 is replaced by the
    // plain level 2.
    if (m_cur.doing == npcdo_jump) params[3] = m_data[kJumpLevel];
    return m_cur.doing;
}

// Predicts where the actor will be after the given number of frames and returns the direction it
// will have. The frames are scaled by action speed first: 10 frames at 150 percent with a stride
// of 1 are 15 steps. An actor that cannot move is predicted to stay in place.
u32 SNpcAction::GetHuntingPos(u32 frames, SLogicVector& out) const {
    SNpc* n = Owner();
    if (!n) return 0;
    out = n->GetPos();
    const u32 steps = static_cast<u32>(n->GetCalcActAccPercent()) * frames / 100 / static_cast<u32>(m_stride);
    if (steps == 0 || !n->CanMove()) return n->GetDir();
    if (IsRunning()) {
        const u32* r = RunWords();
        // Under a skill or special the animation's own motion comes first.
        SLogicVector from = n->GetPos();
        if (m_cur.doing != npcdo_run) m_motion.GetHuntingPos(steps * 50, from);
        out = from;
        const i32 d = n->GetRunDistDir(r[kRunDir], r[kRunKind], 0) * static_cast<i32>(steps);
        SLogicVector dest(static_cast<i32>(r[kRunX]), static_cast<i32>(r[kRunY]), from.z);
        u32 way = 0;
        return n->PathTo(from, dest, d, out, way) ? way : n->GetDir();
    }
    m_motion.GetHuntingPos(steps * 50, out);
    return n->GetDir();
}

// Moves a running actor towards a reported position, limited to three times its run distance per
// call. With a run distance of 10 and a report 60 units ahead, the target is 30 units ahead.
// PathTo then decides how far it really gets.
void SNpcAction::ChkClientRunPos(const SLogicVector& pos) {
    SNpc* n = Owner();
    if (!n || (m_cur.doing != npcdo_run && !(m_cur.doing == npcdo_skill && HasMergedRun()))) return;
    const i64 limit = 3 * static_cast<i64>(n->GetRunDist(1, 0));
    const i64 dx = static_cast<i64>(pos.x) - n->GetX(), dy = static_cast<i64>(pos.y) - n->GetY(),
              dz = static_cast<i64>(pos.z) - n->GetZ();
    const i64 len = g_MathUtility.Sqrt(dx * dx + dy * dy + dz * dz);
    SLogicVector to = pos;
    if (len > limit && len > 0) {
        to = SLogicVector(static_cast<i32>(n->GetX() + dx * limit / len), static_cast<i32>(n->GetY() + dy * limit / len),
                          static_cast<i32>(n->GetZ() + dz * limit / len));
    }
    SLogicVector reached;
    u32 dir = 0;
    const i32 dist = g_MathUtility.Sqrt((static_cast<i64>(to.x) - n->GetX()) * (static_cast<i64>(to.x) - n->GetX()) +
                                        (static_cast<i64>(to.y) - n->GetY()) * (static_cast<i64>(to.y) - n->GetY()));
    if (n->PathTo(n->GetPos(), to, dist, reached, dir)) n->MoveTo(reached, 1, 1);
}

// The hit counters rise in every state; only a cast handles the hit further.
void SNpcAction::OnActHit(i32 key, u32 pre) {
    if (pre)
        ++m_preHits;
    else
        ++m_hits;
    if (m_cur.doing != npcdo_skill) return;
    if (pre) OnSkillPreHit(key);
    else OnSkillHit(key);
}

// Passes a collision or landing to the current state, mostly by setting a word of m_data that its
// handler reads in a later step.
void SNpcAction::OnActBarrier(u32, u32 landed, const SLogicVector& delta, u32 broadcast, const SLogicVector& normal) {
    SNpc* n = Owner();
    if (!n) return;
    if (broadcast && (static_cast<u32>(n->GetSpecialFlags()) & (1u << 20))) n->BroadcastMotion();
    if (m_cur.doing == npcdo_run) {
        m_data[kRunBlocked] = 1;
        n->OnRunFailed();
    } else if (HasMergedRun()) {
        RunWords()[kRunBlocked] = 1;
    }
    if ((m_cur.doing == npcdo_jump || GetCastMerge() == 2) && landed) m_data[kJumpLanded] = 1;
    if (m_cur.doing == npcdo_hurt) HurtBarrier(landed, delta, normal);
    // m_data[2] makes the AI hear of a dead body's landing only once.
    if (m_cur.doing == npcdo_death && landed && !m_data[2]) {
        m_data[2] = 1;
        n->GetAICtrl()->OnLanded(333);
    }
    if (landed && (m_cur.doing == npcdo_jump || m_cur.doing == npcdo_skill || m_cur.doing == npcdo_hurt) &&
        !n->IsDead()) {
        // Taking off at height 500 and landing at 200 reports a fall of 300. A negative stored
        // height means there is no starting point to measure from.
        if (m_lastLand.z >= 0) n->OnFelldown(m_lastLand.z - n->GetZ());
        m_lastLand = n->GetPos();
    }
}

void SNpcAction::OnActGroupChged() {
    m_envChk = 1;
    if (m_cur.doing == npcdo_run) {
        // The run is started again to the same destination so that its mode is chosen from the new
        // animations. Other states are reset only when free; the rest play on.
        ForceRun(static_cast<i32>(m_cur.p[0]), static_cast<i32>(m_cur.p[1]), m_cur.p[2], 0);
    } else if (m_free) {
        DoStand();
    }
}

void SNpcAction::OnChgRes() {
    SNpc* n = Owner();
    if (n && !n->IsDead()) DoStand();
}

// Makes the present position the start of the next measured fall.
void SNpcAction::RefreshLandPos() {
    if (SNpc* n = Owner()) m_lastLand = n->GetPos();
}

// ---- queries of the jump, dodge and run ----

u32 SNpcAction::GetJumpDir() const {
    SNpc* n = Owner();
    const u32 own = n ? n->GetDir() : 0;
    if (m_cur.doing != npcdo_jump) return own;
    const i32 vx = static_cast<i32>(m_cur.p[0]), vy = static_cast<i32>(m_cur.p[1]);
    if (vx == 0 && vy == 0) return own;
    return static_cast<u32>(g_MathUtility.RotByZAxis(vx, vy)) & 0xFFFF;
}

u32 SNpcAction::IsJumpDir(u32 dir) const {
    if (m_cur.doing != npcdo_jump || (m_cur.p[0] == 0 && m_cur.p[1] == 0)) return 0;
    // 800 is about 4.4 degrees to either side.
    return AngleDiff(GetJumpDir(), dir & 0xFFFF) <= 800 ? 1 : 0;
}

u32 SNpcAction::CanChgJumpDir() const {
    SNpc* n = Owner();
    // The same conditions as the guard in ChgJump; the two have to be changed together.
    return n && m_cur.doing == npcdo_jump && n->GetPosType() == 0 && m_data[kJumpChanges] < 1 ? 1 : 0;
}

u32 SNpcAction::GetDodgeLv() const {
    return m_cur.doing == npcdo_dodge && m_cur.p[1] == 1 ? m_data[kDodgeChain] : 0;
}

// Asks the conditions of DoRun without starting anything. It does not test whether the animation
// can mix, so DoRun may still refuse a run that is allowed here.
u32 SNpcAction::CanActRun() const {
    SNpc* n = Owner();
    if (!n || m_relLock > 0 || !n->CanMove()) return 0;
    if (m_free) return 1;
    if (m_cur.doing == npcdo_skill) {
        const SSkill* skill = CastSkill();
        return skill && (skill->CanRunCast() || skill->CanRunInterrupt()) ? 1 : 0;
    }
    return m_cur.doing == npcdo_specialaction && ((m_cur.p[2] >> 16) & 0x1) ? 1 : 0;
}
