// The states that happen to an actor: hurt (flinch, knock-away, push-back), stand-up, death, revive and being
// carried by a catcher.
#include <cstring>

#include "nav/map_geometry.h"
#include "platform/time.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_motion_cfg.h"

namespace {

// Hurt state words.
enum : u32 {
    // Hurt, death and caught states all lay their words over the same m_data from index 0. Each
    // entry clears the array first, so a word has meaning only while its own state is the current
    // doing.
    kHurtFrames,
    // Has two uses. In a normal hurt it is a flag saying the actor was already lying when hit; in
    // a knock-away it counts the OnHurt calls since touchdown.
    kHurtLanded,
    // Counts up only once kHurtKeep has run out; the knock-away needs 40 here before it can stand
    // up.
    kHurtAfterKeep,
    kHurtLandedFlag,
    kHurtImpactV,  // 3 words
    kHurtImpactPos = kHurtImpactV + 3,
    kHurtImpactN = kHurtImpactPos + 3,
    // Set by HurtBarrier on impact and consumed by the next OnHurt, which decides whether to
    // bounce.
    kHurtBouncePending = kHurtImpactN + 3,
    kHurtBounces,
    // Marks a flight high enough to play its motion faster; OnActEnvChgDir adjusts the speed only
    // for these.
    kHurtHighFlight,
    kHurtDizzy,
    // The three X words are not read as settings here. They are kept so that a bounce can hand
    // them to DoHurt again.
    kHurtX1,
    kHurtX2,
    kHurtX3,
    kHurtKeep,
    // 0 before the slide, 1 while sliding after touchdown, 2 once the slide has been stopped.
    kHurtSlid,
};
// Death state words.
enum : u32 { kDeathLie, kDeathComplete, kDeathLying, kDeathTime };
// Caught state words.
enum : u32 { kCatchId, kCatchAuto, kCatchInvalid, kCatchRelease };

constexpr u32 kReviveWait = 10;
constexpr u32 kDeathLieFrames = 10;
constexpr u32 kDeathCompleteFrames = 200;
// The count must exceed this, so the 60th call without a valid catcher ends the hold.
constexpr u32 kCatchGrace = 59;
// What the AI's landing event hears for a landing.
constexpr i32 kLandedValue = 333;

// Copies through memcpy because message fields sit at odd offsets; only the low 16 bits of the
// value survive.
void Put16(u8* p, u32 v) {
    const u16 x = static_cast<u16>(v);
    std::memcpy(p, &x, 2);
}
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

i32 Abs(i32 v) { return v < 0 ? -v : v; }

// Gives at least 1, also when no config is loaded, so a hurt or death sent with zero gravity still
// falls.
i32 DefaultGravity() {
    const SNpcCfg* cfg = SGetNpcCfg();
    const i32 g = cfg ? cfg->Common(SNCK_DEFG_NORMAL) : 0;
    return g > 0 ? g : 1;
}

// The loop part's length of a motion: from its first loop key back to where it jumps; the whole motion
// without one.
i32 LoopLength(const SMotionData* m) {
    // A key at frame 30 that jumps to 10 gives 20. Keys that jump forward are passed over, and a
    // null motion gives 0.
    if (!m) return 0;
    for (const SMotionCtrlKeyFrame& k : m->ctrls)
        if (k.action == 1 && k.frame > k.jumpValue) return k.frame - k.jumpValue;
    return m->frameCount;
}

// Counts every loop key, including those LoopLength passes over for not jumping back.
u32 LoopParts(const SMotionData* m) {
    u32 n = 0;
    if (m)
        for (const SMotionCtrlKeyFrame& k : m->ctrls)
            if (k.action == 1) ++n;
    return n;
}

// The direction facing away from a velocity; -1 when both parts are within 8.
i32 AwayFrom(i32 vx, i32 vy) {
    // So small a velocity gives no useful direction, and callers then keep the current facing.
    // Real results are masked to 0..65535, so -1 cannot be mistaken for one.
    if (Abs(vx) <= 8 && Abs(vy) <= 8) return -1;
    return (g_MathUtility.RotByZAxis(-vx, -vy)) & 0xFFFF;
}

}  // namespace

// ---- hurt ----

i32 SNpcAction::ForceHurt(u32 ministunType, u32 hurtType, i32 a, i32 b, i32 vz, i32 g, u32 style, u32 speedByte,
                          i32 keep, u32 x1, i32 x2, u32 x3) {
    // Packs the arguments into the four state words. c3 holds keep in the low half and vz in the
    // high half. c4 holds, from the low end, style, speed byte and gravity at 8 bits each, then
    // hurt type and ministun type at 4 bits each. Style 1, speed 255, gravity 10, type 2 and
    // ministun 0 give 0x020AFF01. Gravity above 255 loses its upper bits.
    const u32 c3 = (static_cast<u32>(keep) & 0xFFFF) | (static_cast<u32>(vz) << 16);
    const u32 c4 = (style & 0xFF) | ((speedByte & 0xFF) << 8) | ((static_cast<u32>(g) & 0xFF) << 16) |
                   ((hurtType & 0xF) << 24) | ((ministunType & 0xF) << 28);
    // Success hands back x2, not 1; a refused hurt gives 0.
    return DoHurt(static_cast<u32>(a), static_cast<u32>(b), c3, c4, x1, static_cast<u32>(x2), x3) ? x2 : 0;
}

// The words change meaning with the type in c4. For a knock-away c1 and c2 are the horizontal
// velocity; for a push-back they are a signed distance and a direction; for a normal hurt they are
// a frame count and the direction to face. The type may be rewritten below according to what the
// actor is doing, so later code must test the local type and not the one passed in.
u32 SNpcAction::DoHurt(u32 c1, u32 c2, u32 c3, u32 c4, u32 x1, u32 x2, u32 x3) {
    SNpc* n = Owner();
    if (!n || !n->GetZone() || n->IsRemoved() || n->IsDead()) return 0;
    if (n->GetType() == npc_type_player && SGetNpcPlayerOps().onDelayedEvent)
        if (SPlayer* p = n->GetPlayer()) SGetNpcPlayerOps().onDelayedEvent(p, 0);
    u32 type = (c4 >> 24) & 0xF;
    // While held, only a knock-away gets through. Once a release is pending GetCatcher gives -1
    // and this test no longer blocks.
    if (m_cur.doing == npcdo_caught && GetCatcher() >= 0 && type != hurt_type_hurtaway) return 0;
    // A cast lets through only the hurts it may be interrupted by; the interrupt cancels it.
    if (m_cur.doing == npcdo_skill && !ChkSkillActionInterrupt(2)) return 0;
    // Both values come from the state being left, so they must be read before ChgDoing and the
    // memset below wipe it.
    const u32 landing = IsLanding();
    const u32 landLeft = GetLandLeftFrame();
    // A knock-away that has not touched down counts as airborne even if the position type says
    // otherwise.
    const u32 inHurtaway = m_cur.doing == npcdo_hurt && HurtType() == hurt_type_hurtaway && !m_data[kHurtLandedFlag];
    const u32 special = static_cast<u32>(n->GetSpecialFlags());
    u32 onGround = (n->GetPosType() != 0 && !inHurtaway) || landing;
    // This flag makes the actor count as airborne, which turns the other hurt types into
    // knock-aways below.
    if (special & 0x8) onGround = 0;
    u32 airborne = 0;
    if (!onGround) {
        airborne = 1;
        // An actor hit in mid-air cannot flinch or be pushed on the spot. Its hurt becomes a
        // knock-away that carries on with the present flight velocity and gravity, so the caller's
        // c1, c2 and c3 are dropped and only the ministun bits of c4 remain.
        if (type != hurt_type_hurtaway) {
            SLogicVectorBase v, acc;
            m_motion.GetSkyEnv(v, acc);
            const SNpcCfg* cfg = SGetNpcCfg();
            const u32 landKeep = cfg ? static_cast<u32>(cfg->Common(SNCK_HURTAWAY_LANDKEEP_FRAME)) : 0;
            c1 = static_cast<u32>(v.x), c2 = static_cast<u32>(v.y);
            c3 = (landKeep & 0xFFFF) | (static_cast<u32>(v.z) << 16);
            c4 = (c4 & 0xF0000000u) | (static_cast<u32>(hurt_type_hurtaway) << 24) |
                 ((static_cast<u32>(-acc.z) & 0xFF) << 16) | (255u << 8);
            type = hurt_type_hurtaway;
        }
    }
    // A lying actor is not pushed: it gets a normal hurt as long as motion 17. The push direction
    // says where to move while a normal hurt's says where to face, hence the half turn: 10000
    // becomes 42768.
    if (type == hurt_type_pushback && landing) {
        const u32 dir = (c2 + 32768) & 0xFFFF;
        c1 = static_cast<u32>(n->GetActionFrame(17));
        c2 = dir, c3 = 0;
        c4 = (c4 & 0xF0000000u) | (static_cast<u32>(hurt_type_normal) << 24) | (c4 & 0x00FF0000u) | (255u << 8);
        type = hurt_type_normal;
    }
    // A zero gravity byte stands for the default.
    if (((c4 >> 16) & 0xFF) == 0) c4 |= (static_cast<u32>(DefaultGravity()) & 0xFF) << 16;
    // Remembers the take-off spot, only when leaving the ground, so hits taken in flight do not
    // overwrite it.
    if (type == hurt_type_hurtaway && n->GetPosType() == 1 && !airborne) m_lastLand = n->GetPos();

    // Everything needed from the previous state has been read by now; the words of the new one can
    // only be filled after the memset.
    ChgDoing(npcdo_hurt, 0, c1, c2, c3, c4);
    std::memset(m_data, 0, sizeof m_data);
    m_data[kHurtX1] = x1, m_data[kHurtX2] = x2, m_data[kHurtX3] = x3 & 0xFFFF;
    const u32 scene = n->GetType() == npc_type_sceneobj ? 1 : 0;
    if (type == hurt_type_hurtaway) {
        const i32 vx = static_cast<i32>(c1), vy = static_cast<i32>(c2);
        // The cast to i16 restores the sign lost in packing: -5 travels as 0xFFFB and comes back
        // as -5.
        const i32 vz = static_cast<i16>(c3 >> 16);
        const i32 g = static_cast<i32>((c4 >> 16) & 0xFF);
        const u32 style = c4 & 0xFF;
        const i32 away = AwayFrom(vx, vy);
        if (away >= 0 && !scene) n->TurnAtOnce(static_cast<u32>(away));
        const i16 keep = static_cast<i16>(c3 & 0xFFFF);
        m_data[kHurtKeep] = keep > 0 ? static_cast<u32>(keep) : 0;
        u32 act = style == 1 ? 19 : style == 2 ? 43 : 18;
        // Special flight motions are optional; an actor without one falls back to 18.
        if (!HasAct(act)) act = 18;
        float speed = 1.0f;
        // Fits the looped motion to the flight. t is the number of frames to the top, 2 * t the
        // whole flight. With vz 60 and g 5, t is 12, so a loop of 48 frames plays at 48 / 24 =
        // 2.0. A loop of 20 fits already, and as the height 60 * 12 / 2 = 360 exceeds 150, it
        // plays at 1.6 and is marked as a high flight. The speed is capped at 4.
        if (style != 1 && g > 0) {
            i32 t = vz / g;
            if (t < 1) t = 1;
            const i32 loop = LoopLength(n->GetActData(act));
            if (loop > 2 * t) {
                speed = static_cast<float>(loop) / static_cast<float>(2 * t);
                if (speed > 4.0f) speed = 4.0f;
            } else if (static_cast<i64>(vz) * t / 2 > 150) {
                speed = 1.6f;
                m_data[kHurtHighFlight] = 1;
            }
        }
        PlayAct(act, speed);
        m_motion.ForceEnvCtrl(1);
        m_motion.ForceMoveType(2);
        m_motion.ChgSkyEnv(SLogicVectorBase(vx, vy, vz), SLogicVectorBase(0, 0, -g), 0);
        // The actor is already off the ground in both cases, so the motion skips ahead to its
        // loop.
        if (airborne || style == 1) m_motion.SeekToLoop(1);
        // The same flag makes HurtBarrier kill the actor at its first touchdown.
        if (special & 0x20) n->SetCauseBarrier(0);
    } else if (type == hurt_type_pushback) {
        // The sign picks the way: positive moves along dir, negative against it, with motion 187
        // if the actor has it.
        const i32 dist = static_cast<i32>(c1);
        const u32 dir = c2 & 0xFFFF;
        const u32 act = dist < 0 && HasAct(187) ? 187 : 17;
        const i32 len = Abs(dist);
        // The sine and cosine are fixed point with 16 fraction bits. Multiplying in 64 bits keeps
        // long distances from overflowing before the shift.
        const SLogicVector to(n->GetX() + static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(static_cast<i32>(dir))) * dist >> 16),
                              n->GetY() + static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(static_cast<i32>(dir))) * dist >> 16),
                              n->GetZ());
        SLogicVector reached;
        u32 way = 0;
        if (len > 0 && n->PathTo(n->GetPos(), to, len, reached, way)) {
            n->MoveTo(reached, 1, 1);
            // A pushed actor faces back towards where it came from, a pulled one faces the way it
            // moves. The path's own direction is used, since it may differ from dir.
            if (!scene) n->TurnAtOnce(dist > 0 ? (way + 32768) & 0xFFFF : way);
        }
        PlayAct(act, 1.0f);
    } else {
        // Hitting an actor that lies after a knock-away keeps its remaining lying time instead of
        // the caller's frames, so the hit neither lengthens nor shortens it.
        const i32 frames = landLeft > 0 ? static_cast<i32>(landLeft) : static_cast<i32>(c1);
        m_data[kHurtFrames] = static_cast<u32>(frames);
        // Passing the flag on keeps the actor lying through repeated hits, and makes OnHurt end in
        // a stand-up.
        m_data[kHurtLanded] = landing;
        m_data[kHurtLandedFlag] = landing;
        u32 first = 256, second = 256;
        GetHurtNormalAct(c4 >> 28, n->IsFightState(), first, second);
        // For a normal hurt the high half of c3 chooses the motion: zero plays the short flinch,
        // anything else the second one. A lying actor gets motion 20 either way.
        if (landing || (c3 >> 16) == 0) {
            u32 act = landing ? 20 : first != 256 ? first : 15;
            float speed = 1.0f;
            // Stretches the flinch to last exactly the hurt: a 30-frame motion in a 15-frame hurt
            // plays at 2.0.
            if (!landing && frames > 0) {
                const SMotionData* m = n->GetActData(act);
                if (m && m->frameCount > 0) speed = static_cast<float>(m->frameCount) / static_cast<float>(frames);
            }
            PlayAct(act, speed);
        } else {
            // The second motion runs at its own speed and is ended by OnHurt or CancelHurtDizz
            // through this mark, not by scaling.
            if (second != 256) m_data[kHurtDizzy] = 1;
            PlayAct(second != 256 ? second : first, 1.0f);
        }
        if (!scene) n->TurnAtOnce(c2 & 0xFFFF);
    }
    n->OnHurt(static_cast<i32>(type));
    return 1;
}

// Finds the flinch and the second motion for a ministun type, with 256 meaning none. The stance's
// own motion comes first and the other stance's stands in for it: type 1 in a fight asks 5 then
// 199 for the first, and 193 then 196 for the second. Types above 2 and actors without a resource
// get 256 for both.
void SNpcAction::GetHurtNormalAct(u32 ministunType, u32 fight, u32& first, u32& second) const {
    static const u32 kFight[3][2] = {{15, 22}, {5, 193}, {6, 194}};
    static const u32 kCalm[3][2] = {{198, 195}, {199, 196}, {200, 197}};
    first = second = 256;
    if (ministunType > 2) return;
    // The owner, its motion set and its resource are found once for the up to four acts asked.
    const SNpc* n = Owner();
    const SNpcMotionSet* set = n ? GetNpcMotionSet() : nullptr;
    const i32 res = set ? n->GetCurActRes() : 0;
    if (res <= 0) return;
    const i32 group = static_cast<i32>(n->GetCurActGroup());
    auto has = [&](u32 act) { return set->GetNpcActData(static_cast<u32>(res), act, group) != nullptr; };
    for (u32 i = 0; i < 2; ++i) {
        const u32 want = fight ? kFight[ministunType][i] : kCalm[ministunType][i];
        const u32 other = fight ? kCalm[ministunType][i] : kFight[ministunType][i];
        const u32 got = has(want) ? want : has(other) ? other : 256;
        (i == 0 ? first : second) = got;
    }
}

// Aims a knock-away from one point to the other. The current direction stays if the points share x
// and y, if the mode is to keep it, or if keep is set. The limited mode turns by at most a quarter
// circle.
u32 SNpcAction::CalcHurtawayDir(u32 current, const SLogicVector& from, const SLogicVector& to, u32& out, i32,
                                u32 pursuit, u32 keep) {
    current &= 0xFFFF;
    if ((from.x == to.x && from.y == to.y) || pursuit == hurtaway_dir_keep || keep) {
        out = current;
        return out;
    }
    u32 dir = static_cast<u32>(g_MathUtility.RotByZAxis(to.x - from.x, to.y - from.y)) & 0xFFFF;
    if (pursuit == hurtaway_dir_limited) {
        const i32 d = static_cast<i32>((dir - current) & 0xFFFF);
        // Takes the shorter way round before limiting. From 1000 towards 40000 the difference
        // 39000 becomes -26536, is cut to -16384, and the result wraps to 50152.
        const i32 signedD = d > 32768 ? d - 65536 : d;
        if (signedD > 16384 || signedD < -16384)
            dir = (current + static_cast<u32>(signedD > 0 ? 16384 : -16384)) & 0xFFFF;
    }
    out = dir;
    return out;
}

// Advances the current hurt by one frame per call. Normal hurts and push-backs end in PosReact or
// a stand-up; a knock-away handles a pending bounce first, then counts its time on the ground.
void SNpcAction::OnHurt() {
    SNpc* n = Owner();
    if (!n) return;
    switch (HurtType()) {
        case hurt_type_normal: {
            if (static_cast<i32>(m_data[kHurtFrames]) > 0) {
                --m_data[kHurtFrames];
                // The second motion is sent to its end when time runs out, and the check below
                // then waits for it to finish before leaving the state.
                if (m_data[kHurtFrames] == 0 && m_data[kHurtDizzy]) m_motion.SeekToEnd(1, 0, 0);
                if (m_data[kHurtFrames] > 0) return;
            }
            if (m_data[kHurtDizzy] && !m_motion.IsActDone()) return;
            if (m_data[kHurtLanded])
                DoStandup();
            else
                PosReact();
            return;
        }
        case hurt_type_pushback:
            if (m_motion.IsActDone()) PosReact();
            return;
        case hurt_type_hurtaway: break;
        default: PosReact(); return;
    }
    // Knock-away: bounces off what it hit, then lies and stands up.
    if (m_data[kHurtBouncePending]) {
        m_data[kHurtBouncePending] = 0;
        const i32 ivz = static_cast<i32>(m_data[kHurtImpactV + 2]);
        const i32 g = static_cast<i32>((m_cur.p[3] >> 16) & 0xFF);
        const i32 popup = n->GetPopupP();
        const SMotionData* m19 = n->GetActData(19);
        const u32 rp = static_cast<u32>(n->GetRPFlag());
        // A bounce needs motion 19 and the bounce flag. A downward impact must also promise a
        // flight at least as long as the motion's loop, unless flag 0x10 waives it: ivz -100,
        // popup 50 and g 5 give 2 * 50 / 5 = 20 frames.
        const bool possible = m19 && (n->GetStateFlags() & SNSF_BOUNCE) &&
                              ((rp & 0x10) || ivz >= 0 ||
                               (g > 0 && 2 * (static_cast<i64>(popup) * -ivz / 100) / g >= LoopLength(m19)));
        if (possible && static_cast<i32>(m_data[kHurtBounces]) < n->GetPopupTimesLimit()) {
            ++m_data[kHurtBounces];
            const SLogicVectorBase iv(static_cast<i32>(m_data[kHurtImpactV]), static_cast<i32>(m_data[kHurtImpactV + 1]), ivz);
            const SLogicVectorBase nn(static_cast<i32>(m_data[kHurtImpactN]), static_cast<i32>(m_data[kHurtImpactN + 1]),
                                      static_cast<i32>(m_data[kHurtImpactN + 2]));
            const SLogicVectorBase r = g_MathUtility.ReflectDir(iv, nn);
            const i64 len = g_MathUtility.Sqrt(static_cast<i64>(iv.x) * iv.x + static_cast<i64>(iv.y) * iv.y +
                                               static_cast<i64>(iv.z) * iv.z);
            // Popup is the percentage of impact speed kept: 200 at 40 gives 80. The speed limit is
            // a lower bound; a slower rebound is dropped and the actor goes on to lie.
            const i64 speed = len * popup / 100;
            if (speed > n->GetPopupSpeedLimit()) {
                // Scales by the reflected vector's own length, so the result has the wanted speed
                // whatever length ReflectDir returns; a zero vector gives no motion.
                const i64 rl = g_MathUtility.Sqrt(static_cast<i64>(r.x) * r.x + static_cast<i64>(r.y) * r.y +
                                                  static_cast<i64>(r.z) * r.z);
                const i32 vx = rl > 0 ? static_cast<i32>(r.x * speed / rl) : 0;
                const i32 vy = rl > 0 ? static_cast<i32>(r.y * speed / rl) : 0;
                const i32 vz = rl > 0 ? static_cast<i32>(r.z * speed / rl) : 0;
                // DoHurt clears m_data, so everything that must outlive the bounce is copied out
                // first. The count is put back afterwards; otherwise it would restart at 0 and the
                // times limit would never be reached.
                const u32 bounces = m_data[kHurtBounces];
                const u32 ms = m_cur.p[3] >> 28;
                const i32 keep = static_cast<i16>(m_cur.p[2] & 0xFFFF);
                const u32 x1 = m_data[kHurtX1], x2 = m_data[kHurtX2], x3 = m_data[kHurtX3];
                if (DoHurt(static_cast<u32>(vx), static_cast<u32>(vy),
                           (static_cast<u32>(keep) & 0xFFFF) | (static_cast<u32>(vz) << 16),
                           1u | (255u << 8) | (static_cast<u32>(g & 0xFF) << 16) |
                               (static_cast<u32>(hurt_type_hurtaway) << 24) | (ms << 28),
                           x1, x2, x3)) {
                    m_data[kHurtBounces] = bounces;
                    n->SyncHurtaway(ms, hurt_type_hurtaway, static_cast<u32>(vx), static_cast<u32>(vy),
                                    static_cast<u32>(vz), static_cast<u32>(g), 1, 255, static_cast<u32>(keep), x1, x2, x3);
                }
                // The bounce restarted the knock-away, so the landing code below must wait for the
                // next touchdown.
                return;
            }
        }
    }
    // Still flying, or only struck something without landing: no ground time to count yet.
    if (!m_data[kHurtLandedFlag]) return;
    // Runs once, on the first landed call: the actor slides on with the popup percentage of its
    // horizontal impact velocity until the motion is done.
    if (m_data[kHurtLanded] == 0 && (static_cast<u32>(n->GetRPFlag()) & 0x20) && !m_data[kHurtSlid]) {
        m_data[kHurtSlid] = 1;
        const i32 p = n->GetPopupP();
        m_motion.ChgLandEnv(SLogicVectorBase(static_cast<i32>(static_cast<i64>(static_cast<i32>(m_data[kHurtImpactV])) * p / 100),
                                             static_cast<i32>(static_cast<i64>(static_cast<i32>(m_data[kHurtImpactV + 1])) * p / 100), 0),
                            SLogicVectorBase(), -1, 0);
    }
    if (m_data[kHurtSlid] == 1 && m_motion.IsActDone()) {
        m_data[kHurtSlid] = 2;
        m_motion.ChgLandEnv(SLogicVectorBase(), SLogicVectorBase(), -1, 0);
    }
    ++m_data[kHurtLanded];
    // The keep frames pass first, then 40 more. With keep 30 the 70th landed call is the earliest
    // to stand up, and later if the motion is still playing.
    if (m_data[kHurtKeep] > 0) {
        --m_data[kHurtKeep];
        return;
    }
    ++m_data[kHurtAfterKeep];
    if (m_data[kHurtAfterKeep] >= 40 && m_motion.IsActDone()) DoStandup();
}

// Only records the impact; the bounce itself is left to the next OnHurt. The landing part runs
// once per flight, but a bounce clears the landed flag, so the next touchdown reports again.
void SNpcAction::HurtBarrier(u32 landed, const SLogicVector& delta, const SLogicVector& normal) {
    SNpc* n = Owner();
    if (!n || HurtType() != hurt_type_hurtaway) return;
    m_data[kHurtImpactV] = static_cast<u32>(delta.x), m_data[kHurtImpactV + 1] = static_cast<u32>(delta.y);
    m_data[kHurtImpactV + 2] = static_cast<u32>(delta.z);
    m_data[kHurtImpactPos] = static_cast<u32>(n->GetX()), m_data[kHurtImpactPos + 1] = static_cast<u32>(n->GetY());
    m_data[kHurtImpactPos + 2] = static_cast<u32>(n->GetZ());
    m_data[kHurtImpactN] = static_cast<u32>(normal.x), m_data[kHurtImpactN + 1] = static_cast<u32>(normal.y);
    m_data[kHurtImpactN + 2] = static_cast<u32>(normal.z);
    m_data[kHurtBouncePending] = 1;
    if (landed && !m_data[kHurtLandedFlag]) {
        m_data[kHurtLandedFlag] = 1;
        n->GetAICtrl()->OnLanded(kLandedValue);
        n->GetStatusList()->OnHurtland();
        // Comes last, since dying can replace the hurt state whose words were just written.
        if (static_cast<u32>(n->GetSpecialFlags()) & 0x20) n->KillSelf(nullptr);
    }
}

// Ends the second flinch motion early. With the frames at 0, the next OnHurt calls only wait for
// the motion to finish.
void SNpcAction::CancelHurtDizz() {
    SNpc* n = Owner();
    if (!n || m_cur.doing != npcdo_hurt || !m_data[kHurtDizzy]) return;
    m_data[kHurtFrames] = 0;
    n->SyncHurtDizzCancel(1);
    m_motion.SeekToEnd(1, 0, 0);
}

// Outside a high flight only the return to normal speed has an effect.
void SNpcAction::OnActEnvChgDir(u32 changed) {
    if (m_cur.doing != npcdo_hurt || HurtType() != hurt_type_hurtaway) return;
    if (!changed) {
        m_motion.ChgSpeed(1.0f);
        return;
    }
    if (!m_data[kHurtHighFlight]) return;
    // The speed byte is a fraction of 255: 255 is full speed, 51 is 0.2.
    m_motion.ChgSpeed(static_cast<float>((m_cur.p[3] >> 8) & 0xFF) / 255.0f);
    SNpc* n = Owner();
    // Breaking the loop makes sense only if a second one follows for the rest of the flight.
    if (n && LoopParts(n->GetActData(static_cast<u32>(m_motion.GetCurAct()))) >= 2) m_motion.BreakCurLoop();
}

u32 SNpcAction::IsHurtawaySkying() const {
    return m_cur.doing == npcdo_hurt && HurtType() == hurt_type_hurtaway && !m_data[kHurtLandedFlag] ? 1 : 0;
}

// The least time left on the ground: the keep frames plus what is missing from 40. Keep 10 with
// nothing counted gives 50. It can take longer, because OnHurt also waits for the motion.
u32 SNpcAction::GetLandLeftFrame() const {
    if (m_cur.doing != npcdo_hurt || HurtType() != hurt_type_hurtaway || !m_data[kHurtLandedFlag]) return 0;
    const u32 rest = m_data[kHurtAfterKeep] < 40 ? 40 - m_data[kHurtAfterKeep] : 0;
    return m_data[kHurtKeep] + rest;
}

u32 SNpcAction::GetLandedFrame() const { return m_cur.doing == npcdo_hurt ? m_data[kHurtLanded] : 0; }

// Lying on the ground for any reason: a landed knock-away, a normal hurt taken while lying, a body
// at rest, or a dodge whose second word is 1.
u32 SNpcAction::IsLanding() const {
    if (m_cur.doing == npcdo_hurt)
        return HurtType() == hurt_type_hurtaway ? m_data[kHurtLandedFlag]
                                                 : HurtType() == hurt_type_normal ? m_data[kHurtLanded] : 0;
    if (m_cur.doing == npcdo_death) return m_data[kDeathLying];
    return m_cur.doing == npcdo_dodge && m_cur.p[1] == 1 ? 1 : 0;
}

// ---- stand-up ----

void SNpcAction::DoStandup() {
    SNpc* n = Owner();
    if (!n) return;
    if (!HasAct(12)) {
        DoStand();
        return;
    }
    ChgDoing(npcdo_standup, 0, 0, 0, 0, 0);
    std::memset(m_data, 0, sizeof m_data);
    n->ForceNoCtrl(1);
    PlayAct(23, 1.0f);
}

// No frame counter here; the end of the motion alone hands over to the stand.
void SNpcAction::OnStandup() {
    if (m_motion.IsActDone()) DoStand();
}

// ---- death ----

void SNpcAction::ForceDead(i32 vx, i32 vy, i32 vz, i32 g, i32 kind) {
    SNpc* n = Owner();
    if (!n) return;
    const i32 lie = n->GetDeathLieFrame();
    // The top 4 bits stay 0, which starts the death in phase 0. A lie time of -1 is packed as
    // 0xFFFF and read back as -1 by DoDeath.
    const u32 c4 = (static_cast<u32>(lie) & 0xFFFF) | ((static_cast<u32>(g) & 0xFF) << 16) |
                   ((static_cast<u32>(kind) & 0xF) << 24);
    DoDeath(static_cast<u32>(vx), static_cast<u32>(vy), static_cast<u32>(vz), c4);
}

// Enters the death state in a fixed order: take notes, run the death hook, then switch state,
// choose the motion and broadcast. The hook can change a lot, so what it may disturb is noted
// before it and checked after it.
void SNpcAction::DoDeath(u32 c1, u32 c2, u32 c3, u32 c4) {
    SNpc* n = Owner();
    if (!n || n->IsDead() || m_deathLatch) return;
    // Blocks a second death raised from within the hook, while the actor is not yet in the death
    // state.
    m_deathLatch = 1;
    const u32 airborne = n->GetPosType() == 0 ? 1 : 0;
    const u32 moving = c1 || c2 || c3 ? 1 : 0;
    if (((c4 >> 16) & 0xFF) == 0) c4 |= (static_cast<u32>(DefaultGravity()) & 0xFF) << 16;
    if (moving && !airborne) m_lastLand = n->GetPos();
    const SWorldPos wp = n->GetSaveableWorldPos();
    m_deathPos = SLogicVector(wp.x, wp.y, wp.z);
    // Exp and level are noted before the hook to tell afterwards whether it credited the killer.
    // ID and index are noted to recognise the killer without touching a pointer that may be stale.
    SNpc* killer = SNpcStore::GetNpc(n->GetKillerIndex());
    const i64 killerExp = killer ? killer->GetExp() : 0;
    const i32 killerLv = killer ? killer->GetLevel() : 0;
    const u32 killerId = killer ? killer->GetID() : 0;
    const u32 killerIdx = killer ? static_cast<u32>(killer->GetIndex()) : 0;
    n->OnDeathAction();
    // The hook may have detached the actor, in which case n must not be used any more.
    if (!Owner()) return;
    // An actor that turns into a ghost never enters the death state, so the latch is released
    // here.
    if (n->NeedDeathGhost()) {
        m_deathLatch = 0;
        n->TriggerGhost();
        return;
    }
    // The death hook may have let the killer go.
    killer = killer && SNpcStore::GetNpc(static_cast<i32>(killerIdx)) == killer && killer->GetID() == killerId ? killer
                                                                                                              : nullptr;
    const u32 creditChanged = killer && (killer->GetExp() != killerExp || killer->GetLevel() != killerLv) ? 1 : 0;
    ChgDoing(npcdo_death, 0, c1, c2, c3, c4);
    std::memset(m_data, 0, sizeof m_data);
    m_deathLatch = 0;
    m_data[kDeathTime] = SGetMilliSecondes();
    const i16 lie = static_cast<i16>(c4 & 0xFFFF);
    m_data[kDeathLie] = kDeathLieFrames;
    // A negative lie time turns the overall timeout off; 2147483647 is the mark OnDeath leaves
    // uncounted.
    m_data[kDeathComplete] = lie >= 0 ? kDeathCompleteFrames : 2147483647u;
    // The phase lives in the top 4 bits of c4: 0 dying, 1 lying, 2 playing motion 25, 3 finished.
    // Starting at another phase than 0 skips the fall and shows the body lying at once.
    const u32 phase = c4 >> 28;
    const u32 scene = n->GetType() == npc_type_sceneobj ? 1 : 0;
    if (phase != 0) {
        PlayAct(26, 1.0f);
        m_data[kDeathLying] = 1;
    } else if ((moving || airborne) && !(static_cast<u32>(n->GetSpecialFlags()) & 0x8)) {
        const i32 away = AwayFrom(static_cast<i32>(c1), static_cast<i32>(c2));
        if (away >= 0 && !scene) n->TurnAtOnce(static_cast<u32>(away));
        PlayAct(HasAct(29) ? 29 : 18, 1.0f);
        m_motion.ForceEnvCtrl(1);
        m_motion.ForceMoveType(2);
        m_motion.ChgSkyEnv(SLogicVectorBase(static_cast<i32>(c1), static_cast<i32>(c2), static_cast<i32>(c3)),
                           SLogicVectorBase(0, 0, -static_cast<i32>((c4 >> 16) & 0xFF)), 0);
    } else {
        PlayAct(24, 1.0f);
    }
    // Message layout: type at 0, actor ID at 1, killer ID at 5, position at 9, velocity at 21 as
    // three 16-bit values, gravity at 27, facing at 29. The last byte has the death kind in its
    // low 4 bits and 0x10 if the killer's exp or level changed.
    u8 m[32] = {SNPC_MSG_DEATH};
    Put32(m + 1, n->GetID());
    Put32(m + 5, killerId);
    Put32(m + 9, static_cast<u32>(n->GetX())), Put32(m + 13, static_cast<u32>(n->GetY()));
    Put32(m + 17, static_cast<u32>(n->GetZ()));
    Put16(m + 21, c1), Put16(m + 23, c2), Put16(m + 25, c3);
    Put16(m + 27, (c4 >> 16) & 0xFF);
    Put16(m + 29, n->GetDir());
    m[31] = static_cast<u8>(((c4 >> 24) & 0xF) | (creditChanged ? 0x10 : 0));
    n->Broadcast(m, sizeof m, 0, 0, 0, -1);
}

// Moves the death through its phases and calls OnDeathComplete once, either when they have run
// their course or when the timeout expires.
void SNpcAction::OnDeath() {
    SNpc* n = Owner();
    if (!n) return;
    u32 phase = m_cur.p[3] >> 28;
    if (phase == 3) return;
    bool complete = false;
    // Counts in every phase before 3, so a motion that never ends cannot hold the body beyond 200
    // calls unless the timeout is off.
    if (m_data[kDeathComplete] != 2147483647u && m_data[kDeathComplete] > 0) --m_data[kDeathComplete];
    if (m_data[kDeathComplete] == 0) {
        complete = true;
    } else if (phase == 0) {
        if (m_motion.IsActDone()) {
            m_data[kDeathLying] = 1;
            // The body may have flown since DoDeath noted its position, so the resting place
            // replaces it.
            m_deathPos = n->GetPos();
            phase = 1;
        }
    } else if (phase == 1) {
        if (m_motion.IsActDone()) {
            if (m_data[kDeathLie] > 0) --m_data[kDeathLie];
            if (m_data[kDeathLie] == 0) {
                // Players skip motion 25 and complete straight from lying.
                if (n->GetType() != npc_type_player && HasAct(25)) {
                    phase = 2;
                    PlayAct(25, 1.0f);
                    // Clears the velocity and gravity left from the flight, so they do not carry
                    // the body on during motion 25.
                    m_motion.ChgSkyEnv(SLogicVectorBase(), SLogicVectorBase(), 0);
                    m_motion.ForceMoveType(1);
                } else {
                    complete = true;
                }
            }
        }
    } else if (phase == 2 && m_motion.IsActDone()) {
        complete = true;
    }
    m_cur.p[3] = (m_cur.p[3] & 0x0FFFFFFFu) | (phase << 28);
    if (!complete) return;
    // Marked finished before the hook runs: a nested call then returns early, and a state started
    // by the hook does not get its words overwritten.
    m_cur.p[3] = (m_cur.p[3] & 0x0FFFFFFFu) | (3u << 28);
    n->OnDeathComplete();
}

u32 SNpcAction::GetDeadTime() const {
    SNpc* n = Owner();
    // For an actor with the dead flag the time comes from the ghost, as m_data then need not hold
    // a death.
    if (n && (n->GetStateFlags() & SNSF_DEAD)) return n->GetGhostLife();
    return m_cur.doing == npcdo_death ? SGetMilliSecondes() - m_data[kDeathTime] : 0;
}

void SNpcAction::RefreshDeathPos() {
    SNpc* n = Owner();
    if (!n || m_cur.doing != npcdo_death) return;
    const SWorldPos wp = n->GetWorldPos();
    m_deathPos = SLogicVector(wp.x, wp.y, wp.z);
}

// ---- revive ----

void SNpcAction::ForceRevive() {
    // A second request would otherwise restart the motion and the wait.
    if (m_cur.doing == npcdo_revive) return;
    DoRevive();
}

void SNpcAction::DoRevive() {
    SNpc* n = Owner();
    if (!n) return;
    ChgDoing(npcdo_revive, 0, 0, 0, 0, 0);
    std::memset(m_data, 0, sizeof m_data);
    m_data[0] = kReviveWait;
    n->SetDead(0);
    SMap* map = n->GetMap();
    if (SMapGeometry* geo = map ? map->GetGeometry() : nullptr) {
        // Searches for ground from 200 above, so a floor slightly over the actor is found too.
        // Ground is accepted down to 99 below: at z 1000, 901 is taken and 900 is not, which keeps
        // the actor from dropping to a lower level.
        SLogicVector up = n->GetPos();
        up.z += 200;
        i32 ground = n->GetZ();
        if (!geo->CheckPosBarrier(up, &ground, n->GetBarrier(), n->GetMoveCollideFilter(), nullptr, 3) &&
            ground >= n->GetZ() - 99 && ground != n->GetZ())
            n->MoveTo(SLogicVector(n->GetX(), n->GetY(), ground), 0, 1);
    }
    n->BroadcastRevive();
    if (HasAct(27)) {
        PlayAct(27, 1.0f);
        return;
    }
    // Without a revive motion there is nothing to wait for, so the revive completes within this
    // call.
    m_data[0] = 0;
    OnRevive();
}

void SNpcAction::OnRevive() {
    SNpc* n = Owner();
    if (!n) return;
    // The wait of 10 starts only after the motion is done, so the tenth call from then on brings
    // the actor to its feet.
    if (HasAct(27) && !m_motion.IsActDone()) return;
    if (m_data[0] > 0) --m_data[0];
    if (m_data[0] > 0) return;
    DoStand();
    PosReact();
    n->OnReviveAction();
}

// ---- caught ----

u32 SNpcAction::ForceCatched(i32 catcher, u32 p2, u32 p3) {
    SNpc* n = Owner();
    SNpc* c = SNpcStore::GetNpc(catcher);
    if (!n || n->IsDead() || !n->GetZone() || !c || c == n || c->IsDead() || c->IsRemoved() ||
        c->GetMapIndex() != n->GetMapIndex())
        return 0;
    ChgDoing(npcdo_caught, 0, static_cast<u32>(catcher), p2, p3, 0);
    std::memset(m_data, 0, sizeof m_data);
    // -1 means held. Any other value is a countdown to leaving the state, and GetCatcher stops
    // naming a catcher.
    m_data[kCatchRelease] = static_cast<u32>(-1);
    // The ID is kept beside the index so that another actor taking over the same index is not
    // mistaken for the catcher.
    m_data[kCatchId] = c->GetID();
    // Calls until the hold ends by itself; -1 means no such limit.
    m_data[kCatchAuto] = static_cast<u32>(n->GetCatchedTime());
    m_data[kCatchInvalid] = 0;
    u8 m[11] = {SNPC_MSG_CATCHED};
    Put32(m + 1, n->GetID());
    Put32(m + 5, c->GetID());
    m[9] = static_cast<u8>(p2), m[10] = static_cast<u8>(p3);
    n->Broadcast(m, sizeof m, 0, 2, 0, -1);
    if (p3 == 1) n->GetStatusList()->OnCommonEvent(23, 0, 0);
    n->SetCauseBarrier(0);
    return 1;
}

i32 SNpcAction::GetCatcher() const {
    return m_cur.doing == npcdo_caught && m_data[kCatchRelease] == static_cast<u32>(-1) ? static_cast<i32>(m_cur.p[0]) : -1;
}

void SNpcAction::OnCatched() {
    SNpc* n = Owner();
    if (!n) return;
    // A released actor stays in this state briefly: CancelCatched sets 1, the next call counts it
    // to 0 and the one after calls PosReact.
    if (m_data[kCatchRelease] != static_cast<u32>(-1)) {
        if (m_data[kCatchRelease] > 0) {
            --m_data[kCatchRelease];
            return;
        }
        PosReact();
        return;
    }
    SNpcValidater handle(m_data[kCatchId], static_cast<i32>(m_cur.p[0]));
    SNpc* c = handle.IsValidToNpc(n->GetIndex()) ? handle.Get() : nullptr;
    bool interrupt = false;
    if (!c) {
        ++m_data[kCatchInvalid];
        // With the third word 0 a lost catcher ends the hold at once; otherwise the grace applies,
        // during which the actor stays where it is.
        if (m_cur.p[2] == 0 || m_data[kCatchInvalid] > kCatchGrace) interrupt = true;
    } else if (c->IsDead() || (m_cur.p[2] == 1 && c->GetFigure(6) < 2)) {
        interrupt = true;
    }
    if (!interrupt && m_data[kCatchAuto] != static_cast<u32>(-1)) {
        // A limit of 3 lets three calls pass and ends the hold on the fourth.
        if (m_data[kCatchAuto] == 0) interrupt = true;
        else --m_data[kCatchAuto];
    }
    if (interrupt) {
        CancelCatched(1);
        return;
    }
    if (c) n->MoveTo(c->GetPos(), 1, 1);
}

// A nonzero mode sets the actor down in front of the catcher, zero releases it where it is. A
// repeated call does nothing, as GetCatcher gives -1 once the release is set.
void SNpcAction::CancelCatched(u32 mode) {
    SNpc* n = Owner();
    if (!n || GetCatcher() < 0) return;
    if (mode != 0) {
        SNpc* c = SNpcValidater(m_data[kCatchId], static_cast<i32>(m_cur.p[0])).Get();
        if (c) {
            // The sum of both radii places the actor just clear of the catcher. If no path leads
            // there, it stays at its present position.
            const i32 d = c->GetRadius() + n->GetRadius();
            const u32 dir = c->GetDir();
            const SLogicVector to(c->GetX() + static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(static_cast<i32>(dir))) * d >> 16),
                                  c->GetY() + static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(static_cast<i32>(dir))) * d >> 16),
                                  c->GetZ());
            SLogicVector reached;
            u32 way = 0;
            if (d > 0 && n->PathTo(n->GetPos(), to, d, reached, way)) n->MoveTo(reached, 2, 1);
        }
        u8 m[17] = {SNPC_MSG_CATCH_DROP};
        Put32(m + 1, n->GetID());
        // Written after the move, so the message carries the final position.
        Put32(m + 5, static_cast<u32>(n->GetX())), Put32(m + 9, static_cast<u32>(n->GetY()));
        Put32(m + 13, static_cast<u32>(n->GetZ()));
        n->Broadcast(m, sizeof m, 0, 2, 0, -1);
    } else {
        u8 m[5] = {SNPC_MSG_CATCH_RELEASE};
        Put32(m + 1, n->GetID());
        n->Broadcast(m, sizeof m, 0, 2, 0, -1);
    }
    m_data[kCatchRelease] = 1;
}
