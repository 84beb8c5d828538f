// The actor's motion lookups, moves, directions, distances and movement entry points.
#include "nav/map_geometry.h"
#include "world/map/map.h"
#include "world/map/map_flag.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_template_cfg.h"

namespace {

// A column of the figure row of the actor's figure; 0 without one.
i32 FigureInt(i32 figure, i32 col) {
    const SNpcFigureSet* set = SGetNpcFigureSet();
    // Figures are numbered from 1, so figure 1 reads row 0 and the row count itself is still
    // valid.
    if (!set || figure < 1 || figure > set->GetRowNum()) return 0;
    const u32 v = set->GetInt(figure - 1, col);
    // An all-ones cell is treated as having no value and read as 0, so callers never see it as -1.
    return v == 0xFFFFFFFFu ? 0 : static_cast<i32>(v);
}

// With raw 0, values above 1024 are taken as fixed point and reduced, smaller ones as whole units:
// 20480 at 150 percent gives 20 and then 30, while 1024 stays 1024 before the percentage.
i32 ScaleDist(i32 v, u32 raw, i32 pct) {
    if (!raw && v > 1024) v >>= 10;
    return static_cast<i32>(static_cast<i64>(v) * pct / 100);
}

}  // namespace

namespace {

// The resource entry of an avatar's figure part, or null.
const SFigureResRecord* AvatarPartRes(u32 figure, i32 part, u32 value) {
    const SNpcResSet* res = SGetNpcResSet();
    return res && figure > 0 ? res->GetRes().GetFigureRes(figure, part, value) : nullptr;
}

}  // namespace

// Players take the group from figure part 2; the others are always in group 0. A change of that
// part makes the motion controller stop the running action.
u32 SNpc::GetCurActGroup() const {
    if (m_type != npc_type_player) return 0;
    const SFigureResRecord* r = AvatarPartRes(static_cast<u32>(m_unary[SNUA_RES]), 2, m_figure[2]);
    return r && r->group > 0 ? static_cast<u32>(r->group) : 0;
}

// A player's figure part 6 may link to another figure, whose motions then replace those of the
// actor's own.
i32 SNpc::GetCurActRes() const {
    if (m_type != npc_type_player) return m_unary[SNUA_RES];
    const SFigureResRecord* r = AvatarPartRes(static_cast<u32>(m_unary[SNUA_RES]), 6, m_figure[6]);
    return r && r->linkedFigure != 0 ? r->linkedFigure : m_unary[SNUA_RES];
}

// The same act can give a different motion, or none, once figure parts 2 or 6 change, so the
// pointer should not be kept across such a change.
const SMotionData* SNpc::GetActData(u32 act) const {
    const SNpcMotionSet* set = GetNpcMotionSet();
    const i32 res = GetCurActRes();
    if (!set || res <= 0) return nullptr;
    return set->GetNpcActData(static_cast<u32>(res), act, static_cast<i32>(GetCurActGroup()));
}

// Returns 1 only when the position was really changed; a move to the same point has no side
// effects.
u32 SNpc::MoveTo(const SLogicVector& pos, i32, u32 trapFlag) {
    if (pos == m_pos) return 0;
    const SLogicVector from = m_pos;
    if (SMap* map = GetMap()) {
        // The map may refuse the move; then barrier, traps and carried actors are left alone.
        if (!map->MoveNpc(this, pos)) return 0;
        UpdateAttachedBarrier();
    } else {
        SetPos(pos.x, pos.y, pos.z);
        SetMoved();
    }
    // Asked for after the move, since the ground under the new position may differ.
    m_action.RequestEnvChk();
    if (m_mapFlag) m_mapFlag->UpdatePos(m_pos);
    ChkTrap(from, m_pos, trapFlag);
    // Those bound to this actor follow by the distance actually covered, read from m_pos and not
    // from the requested point.
    if (!m_binded.empty()) CarryBy(SLogicVector(m_pos.x - from.x, m_pos.y - from.y, m_pos.z - from.z));
    return 1;
}

u32 SNpc::CanTrap() const {
    return IsGamerType() || (static_cast<u32>(GetSpecialFlags()) & 0x80000u) ? 1 : 0;
}

void SNpc::ChkTrap(const SLogicVector& from, const SLogicVector& to, u32 path) {
    SMap* map = GetMap();
    if (!map || !CanTrap()) return;
    const u32 trap = map->GetTraper().ChkTrap(from, to, path);
    // Staying within the same trap does nothing, so its effect is not repeated at every step.
    if (trap == m_trapId) return;
    if (m_trapId != 0) map->UnDoTrap(m_index, m_trapId);
    // Stored before DoTrap: if the trap moves the actor, the nested check finds the new trap
    // already entered.
    m_trapId = trap;
    // Leaving the old trap may have moved the actor off this map.
    if (trap != 0 && GetMap() == map) map->DoTrap(m_index, trap);
}

u32 SNpc::MoveChkCollide(const SLogicVector& delta, i32 length, u32, u32 methodType, SLogicVector& out) {
    out = m_pos;
    SMap* map = GetMap();
    if (!map) return 0;
    // For other methods nothing is moved: the answer is 1 and out keeps the present position.
    if (methodType != 2) return 1;
    SLogicVector step;
    step.Extend(delta, length);
    i32 r = 1;
    out = SLogicVector(m_pos.x + step.x, m_pos.y + step.y, m_pos.z + step.z);
    if (SMapGeometry* geo = map->GetGeometry()) {
        i32 kind = 0;
        r = geo->ChkSpacePos(m_pos.x, m_pos.y, m_pos.z, step.x, step.y, step.z, &out.x, &out.y, &out.z, &kind,
                             &m_barrier, GetMoveCollideFilter(), GetCollideChkFlag(), nullptr, nullptr);
    }
    // The actor goes to the point reached even if it was blocked on the way; the return value
    // tells the two apart.
    MoveTo(out, 3, 1);
    return r ? 1 : 0;
}

// Only computes a step and moves nothing. On failure out is the starting point and dir keeps the
// caller's value.
u32 SNpc::PathTo(const SLogicVector& from, const SLogicVector& to, i32 dist, SLogicVector& out, u32& dir) const {
    out = from;
    SMap* map = GetMap();
    if (!map || dist <= 0) return 0;
    SLogicVector reached = to;
    const i64 dx = static_cast<i64>(to.x) - from.x, dy = static_cast<i64>(to.y) - from.y;
    const i64 len = g_MathUtility.Sqrt(dx * dx + dy * dy);
    if (SMapGeometry* geo = map->GetGeometry()) {
        SLogicBarrier* b = const_cast<SLogicBarrier*>(&m_barrier);
        SLogicVectorBase r;
        geo->StepPos(from, to, dist, r, b, GetMoveCollideFilter(), GetCollideChkFlag(), nullptr, nullptr,
                     m_type == npc_type_player ? 1 : 0, m_type == npc_type_player ? 0 : 1);
        reached = r;
    } else if (len > dist && len > 0) {
        // Without geometry the step is a straight share of the way: from (0, 0) to (300, 400) with
        // dist 100, len is 500 and the result (60, 80). The height is taken from the target at
        // once.
        reached = SLogicVector(static_cast<i32>(from.x + dx * dist / len), static_cast<i32>(from.y + dy * dist / len),
                               to.z);
    }
    // A step that gains no horizontal ground counts as no path, and it has no direction to report
    // either.
    if (reached.x == from.x && reached.y == from.y) return 0;
    out = reached;
    dir = static_cast<u32>(g_MathUtility.RotByZAxis(reached.x - from.x, reached.y - from.y)) & 0xFFFF;
    return 1;
}

i32 SNpc::UpdatePosType(const SLogicBarrier** on) {
    if (on) *on = nullptr;
    SMap* map = GetMap();
    // Without a map the actor counts as blocked (2); a map without geometry counts as ground
    // everywhere (1).
    if (!map) return m_posType = 2;
    SMapGeometry* geo = map->GetGeometry();
    if (!geo) return m_posType = 1;
    const SNavCollisionShape* inside = nullptr;
    const i32 t = geo->GetLogicPosType(m_pos, &m_barrier, GetMoveCollideFilter(), &inside, 3);
    // The geometry answers 0 free, 1 solid at the point, 2 solid above: standing is a free point on ground.
    i32 ground = m_pos.z;
    SLogicVector up = m_pos;
    // The search for ground starts 100 above the feet, so a floor slightly higher than the actor
    // is still found.
    up.z += 100;
    const SNavCollisionShape* under = nullptr;
    const i32 noGround = geo->CheckPosBarrier(up, &ground, &m_barrier, GetMoveCollideFilter(), &under, 3);
    // The only dynamic obstacles of a map's scene are actors' barriers.
    if (t != 0) {
        if (on) *on = static_cast<const SLogicBarrier*>(inside);
        return m_posType = 2;
    }
    // Ground up to 10 below the feet counts as standing. At height 105, ground at 96 gives 1 and
    // ground at 85 gives 0, in the air; ground above the feet passes too.
    m_posType = !noGround && m_pos.z - ground <= 10 ? 1 : 0;
    if (on && m_posType == 1) *on = static_cast<const SLogicBarrier*>(under);
    return m_posType;
}

void SNpc::OnEnvSpeedZChgDir(u32 kind) { m_action.OnActEnvChgDir(kind); }

void SNpc::OnActBarrier(u32 flags, u32 landed, const SLogicVector& delta, i32 colId, const SLogicVector& normal) {
    // The action state only learns whether there was a collision id, not which one.
    m_action.OnActBarrier(flags, landed, delta, colId != 0 ? 1 : 0, normal);
}

// ---- figure values ----

i32 SNpc::GetRadius() const { return FigureInt(m_unary[SNUA_RES], SNFC_R); }
i32 SNpc::GetPopupP() const { return FigureInt(m_unary[SNUA_RES], 14); }
i32 SNpc::GetPopupSpeedLimit() const { return FigureInt(m_unary[SNUA_RES], 15); }
i32 SNpc::GetPopupTimesLimit() const { return FigureInt(m_unary[SNUA_RES], 16); }

i32 SNpc::GetActionFrame(u32 act) const {
    const SMotionData* m = GetActData(act);
    return m ? m->frameCount : 0;
}

// ---- distances and gravity ----

i32 SNpc::GetRunDist(u32 forward, u32 raw) const {
    const i32 v = FigureInt(m_unary[SNUA_RES], forward ? SNFC_RUN : SNFC_RUNBACK);
    return ScaleDist(v, raw, GetCompoundAttr(SNCA_RUNSPEED, compound_current_idx));
}

u32 SNpc::JudgeActionState(u32 kind) const {
    switch (kind) {
    case 0:
        return m_action.IsLanding();
    case 1:
        return m_action.IsHurtNormal();
    case 2:
        return IsCasting();
    case 3:
        return m_action.IsRunning();
    default:
        return 0;
    }
}

u32 SNpc::IsDoSpecial(i32 id) const {
    u32 act = 0, p2 = 0, p3 = 0, p4 = 0;
    if (m_action.GetCurDoing(act, p2, p3, p4) != npcdo_specialaction) return 0;
    // An id of -1 accepts any special action.
    return id == -1 || act == static_cast<u32>(id) ? 1 : 0;
}

u32 SNpc::IsForthObstruct() const {
    SMap* map = GetMap();
    // Without a map the way counts as obstructed, but a map without geometry leaves it open.
    if (!map) return 1;
    SMapGeometry* geo = map->GetGeometry();
    if (!geo) return 0;
    SLogicVector ahead = m_pos;
    ahead.ExtendByAngle(static_cast<i32>(m_dir), 100);
    SLogicBarrier* b = const_cast<SLogicBarrier*>(&m_barrier);
    SLogicVectorBase r;
    geo->StepPos(m_pos, ahead, 150, r, b, GetMoveCollideFilter(), GetCollideChkFlag(), nullptr, nullptr,
                 m_type == npc_type_player ? 1 : 0, m_type == npc_type_player ? 0 : 1);
    // Obstructed means no horizontal progress at all; a step that gets only part of the way counts
    // as free.
    return r.x == m_pos.x && r.y == m_pos.y ? 1 : 0;
}

u32 SNpc::ChkPos(u32 mapTemplateId, i32 revivePoint, i32 radius) const {
    SMap* map = GetMap();
    SWorldPos at;
    if (!map || map->GetTemplateID() != mapTemplateId || !SGetMapRevivePos(mapTemplateId, revivePoint, at)) return 0;
    const i64 dx = static_cast<i64>(at.x) - m_pos.x, dy = static_cast<i64>(at.y) - m_pos.y,
              dz = static_cast<i64>(at.z) - m_pos.z;
    // Compares squares in 64 bits, which needs no root and does not overflow at map scale. Height
    // counts, and a distance equal to the radius is inside.
    return dx * dx + dy * dy + dz * dz <= static_cast<i64>(radius) * radius ? 1 : 0;
}

void SNpc::EqualRunSpeed(const SNpc* other) {
    if (!other) return;
    const i32 own = FigureInt(m_unary[SNUA_RES], SNFC_RUN);
    // A figure without a run distance cannot be matched, and it would be a division by zero below.
    if (own == 0) return;
    // The percentage at which this figure covers the other's present distance. With 600 for the
    // other and 400 here it is 150; over a base of 100 the appended part becomes 50.
    const i64 pct = static_cast<i64>(other->GetRunDist(1, 1)) * 100 / own;
    SetCompoundAttr(SNCA_RUNSPEED, compound_append_idx,
                    static_cast<i32>(pct - GetCompoundBase(SNCA_RUNSPEED)));
}

i32 SNpc::GetWalkDist(u32 forward, u32 raw) const {
    const i32 v = FigureInt(m_unary[SNUA_RES], forward ? SNFC_WALK : SNFC_WALKBACK);
    return ScaleDist(v, raw, GetCompoundAttr(SNCA_WALKSPEED, compound_current_idx));
}

i32 SNpc::GetRunDistDir(u32 dir, u32 runKind, u32 raw) const {
    // The mask makes the difference right across the wrap: dir 1000 against facing 65000 gives
    // 1536. Folding then leaves an angle from 0 to 32768, whichever side it is on.
    i32 d = static_cast<i32>((dir - m_dir) & 0xFFFF);
    if (d > 32768) d = 65536 - d;
    // 20480 is 112.5 degrees, so sideways movement still counts as forward.
    if (d > 20480) {
        // The backward distance is used only if the actor has the backward motion; otherwise it
        // covers the forward one.
        if (runKind == 1) return GetWalkDist(GetActData(40) ? 0 : 1, raw);
        if (runKind == 0) return GetRunDist(GetActData(4) ? 0 : 1, raw);
        return GetRunDist(0, raw);
    }
    return runKind == 1 ? GetWalkDist(1, raw) : GetRunDist(1, raw);
}

i32 SNpc::GetG(i32 level) const {
    const SNpcCfg* cfg = SGetNpcCfg();
    i32 g = 0;
    if (cfg) {
        // A profession of 5 or more uses the values of 0, which keeps the index inside the table.
        const i32 prof = static_cast<i32>(m_prof < 5 ? m_prof : 0);
        // Each profession has three entries behind the common one: profession 2 at level 1 reads
        // offset 7. Levels outside 1 to 3 use the common value.
        g = level >= 1 && level <= 3 ? cfg->Common(SNCK_DEFG_NORMAL + 3 * prof + level) : cfg->Common(SNCK_DEFG_NORMAL);
    }
    // A gravity that would never bring a jumper down is 1.
    return g < 1 ? 1 : g;
}

void SNpc::OnFelldown(i32 height) {
    const SNpcCfg* cfg = SGetNpcCfg();
    if (m_type != npc_type_player || !cfg || height < cfg->Common(SNCK_FELLDOWN_LINE)) return;
    const i64 a = cfg->Common(SNCK_FELLDOWN_LINE + 1), b = cfg->Common(SNCK_FELLDOWN_LINE + 2);
    // Height counts in percent of a, b is added, and the sum is in thousandths of the life limit.
    // With a 50, b 20, height 1000 and limit 2000 the damage is 520 * 2000 / 1000 = 1040.
    const i64 dmg = (a * height / 100 + b) * GetLifeUpLimit(compound_current_idx) / 1000;
    // Capped at the life that is left, so a fall cannot take it below zero.
    if (dmg >= 1 && !IsDead()) ModLife(static_cast<i32>(-(dmg < m_life ? dmg : m_life)));
}

void SNpc::OnRunFailed() {
    if (m_type != npc_type_player) {
        if (m_ai.IsEnabled()) m_ai.OnRunBarried();
        return;
    }
    // The first three failures are only counted; the fourth sends the position to the owning
    // player and starts the count again.
    if (++m_failedRuns < 4) return;
    m_failedRuns = 0;
    if (m_ownerPlayer >= 0) SyncRPosTo(m_ownerPlayer);
}

// ---- direction ----

void SNpc::Turn(i32 dir, u32, u32 setDir, u32 setLogic, u32 rotType) {
    // One turn is 65536, so -100 becomes 65436. The mask below catches whatever is more than one
    // turn off.
    if (dir < 0) dir += 65536;
    if (dir > 65535) dir -= 65536;
    const u32 d = static_cast<u32>(dir) & 0xFFFF;
    if (setLogic && m_logicDir != d) m_logicDir = d, m_chgDir = 1;
    if (setDir) {
        // A cast keeps the body where the skill holds it and turns its aim instead.
        if (IsCasting()) UpdateCastDir(static_cast<i32>(d), m_action.GetSkillActPitch(), -1, rotType);
        else SetDirOnly(d);
    }
    // Also brings the body round when only the logical direction was set, as far as the action
    // lets it turn.
    RefreshDir();
}

void SNpc::RefreshDir() {
    // If the action does not allow turning, the logical direction stays ahead of the body until a
    // later call can catch up.
    if (m_dir == m_logicDir || !m_action.IsActionCanTurn(0)) return;
    if (IsCasting()) {
        UpdateCastDir(static_cast<i32>(m_logicDir), m_action.GetSkillActPitch(), -1, 0);
        return;
    }
    i32 angle = static_cast<i32>((m_logicDir - m_dir) & 0xFFFF);
    // Side 1 means turning towards higher angles, side 2 the other way; the angle is folded to the
    // shorter way only afterwards.
    const u32 side = angle <= 32768 ? 1 : 2;
    if (angle > 32768) angle = 65536 - angle;
    if (m_action.GetCurDoing() == npcdo_stand && angle > 13652 && GetActData(158)) {
        // Grows evenly with the angle: 13653, about 75 degrees, gives 120 percent, and half a
        // turn, 32768, gives 150.
        const u32 pct = static_cast<u32>((angle * 30 - 409590) / 19115 + 120);
        m_action.ForceBigTurn(static_cast<i32>(m_logicDir), side, pct);
        return;
    }
    SetDirOnly(m_logicDir);
}

// ---- entry points ----

void SNpc::ForceJump(u32 dir, u32 turnDir, u32 move, u32 level, i32 vz, u32 flag) {
    if (level >= 3) return;
    // Turning comes first because GetRunDistDir below measures dir against the facing and may
    // choose the backward distance.
    if (m_action.IsActionCanTurn(1)) Turn(static_cast<i32>(turnDir), 0, 1, 1, 0);
    SLogicVector v;
    if (move) {
        const i32 d = GetRunDistDir(dir, 0, 0);
        // The sine and cosine are scaled by 65536, so the product is shifted back by 16; 64 bits
        // keep it from overflowing.
        v = SLogicVector(static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(static_cast<i32>(dir))) * d >> 16),
                         static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(static_cast<i32>(dir))) * d >> 16), 0);
    }
    m_action.ForceJump(v.x, v.y, vz, level, flag);
}

// The angle is relative to the facing, 90 degrees adding 16384. With speed 0 the jump has no
// horizontal part.
void SNpc::ForceJumpDir(i32 angleDegrees, i32 speed) {
    SLogicVector v;
    if (speed != 0) {
        i64 heading = (static_cast<i64>(m_dir) + 65535 + static_cast<i64>(angleDegrees) * 65536 / 360) % 65535;
        if (heading < 0) heading += 65535;
        v.ExtendByAngle(static_cast<i32>(heading), speed);
    }
    // Goes straight to the action state at the next jump level, so the body is not turned and the
    // level check of ForceJump does not apply.
    m_action.ForceJump(v.x, v.y, 0, m_action.GetCurJumpLv() + 1, 0);
}

void SNpc::ForceChgJumpDir(u32 dir, u32) {
    const i32 d = GetRunDistDir(dir, 0, 0);
    m_action.ChgJump(static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(static_cast<i32>(dir))) * d >> 16),
                     static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(static_cast<i32>(dir))) * d >> 16));
}

void SNpc::ForceDodge(u32 dir, u32 dodgeDirection, u32 dodgeType) {
    // Checked before the turn, so a refused dodge leaves the facing as it was.
    if (!m_action.CanActDodge(dodgeDirection, dodgeType)) return;
    Turn(static_cast<i32>(dir), 0, 1, 1, 0);
    // An actor that cannot move has still been turned by now.
    if (CanMove()) m_action.ForceDodge(dodgeDirection, dodgeType);
}

u32 SNpc::Step(u32 direction) {
    // Guards the index into the two tables, which have four entries each.
    if (direction > 3) return 0;
    static const u32 kFight[4] = {179, 180, 177, 178}, kCalm[4] = {175, 176, 173, 174};
    const u32 act = IsFightState() ? kFight[direction] : kCalm[direction];
    if (!GetActData(act)) return 0;
    m_action.ForceSpecial(act, 0, 1, 1, 65536, 0, 1, 0, 1, 0);
    return 1;
}

void SNpc::StartSpecial(u32 action, u32 mode, u32 a, u32 b, u32 c, u32 d, i32 e, u32 f, u32 stand, u32 g) {
    if (mode >= 3 || !GetActData(action)) return;
    // Leaves the current action first when asked to; a dead actor is not made to stand.
    if (stand && !IsDead()) m_action.ForceStand();
    m_action.ForceSpecial(action, mode, a, b, static_cast<u32>(e), d, c, 100, f, g);
}

void SNpc::EndSpecial() {
    u32 p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    if (m_action.GetCurDoing(p1, p2, p3, p4) != npcdo_specialaction) return;
    // A low byte of 255 in p4 means there is no closing part to play, and the actor just stands.
    if ((p4 & 0xFF) == 255) return m_action.ForceStand();
    // Replays the same action in mode 2 with its stored values. p2 and p3 hold two each, one in
    // the upper 16 bits and one below, which are unpacked here.
    m_action.ForceSpecial(p1, 2, 1, 1, 65536, p3 >> 16, p3 & 0xFFFF, p2 >> 16, p2 & 0xFF, 1);
}

void SNpc::OnTakeDrug(i32 action) {
    const u32 doing = m_action.GetCurDoing();
    if ((doing != npcdo_stand && doing != npcdo_run) || action == -2) return;
    // -1 asks for the default: 250 for a calm actor that has this motion, otherwise 108. -2 was
    // turned away above and plays nothing.
    if (action == -1) action = IsFightState() || !GetActData(250) ? 108 : 250;
    if (action < 0 || !GetActData(static_cast<u32>(action))) return;
    m_action.ForceSpecial(static_cast<u32>(action), 0, 1, 1, static_cast<u32>(-1), 1, 1, 100, 1, 1);
}

void SNpc::StartSpecialToNpc(const SNpc* target, u32 action, u32 mode, u32 a, u32 b, u32 c, u32 d, i32 e, u32 f) {
    // The direction to the target replaces e. Without a target, or with the actor itself, the
    // caller's e stays, as there is no direction to compute.
    if (target && target != this)
        e = static_cast<i32>(static_cast<u32>(g_MathUtility.RotByZAxis(target->GetX() - m_pos.x,
                                                                       target->GetY() - m_pos.y)) & 0xFFFF);
    StartSpecial(action, mode, a, b, c, d, e, f);
}

void SNpc::ForceSkyTo(const SLogicVector& dest, u32 representType) {
    SMap* map = GetMap();
    if (!map) return;
    // Without geometry the destination is taken as it is; otherwise FlyTo replaces it with the
    // point reached.
    SLogicVectorBase reached = dest;
    if (SMapGeometry* geo = map->GetGeometry()) {
        u32 flags = 0;
        geo->FlyTo(m_pos, dest, 14, &reached, &flags, &m_barrier, GetMoveCollideFilter(),
                   static_cast<u32>(GetCollideChkFlag()), nullptr, nullptr);
    }
    MoveTo(SLogicVector(reached.x, reached.y, reached.z), static_cast<i32>(representType), 1);
}

// Returns the height above the ground, with the point below in ground. 0 means standing, no
// geometry or no ground found, and ground is then the actor's own position.
i32 SNpc::GetLandPosHight(SLogicVector& ground, i32 up) const {
    ground = m_pos;
    SMap* map = GetMap();
    SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
    if (!geo || GetPosType() == 1) return 0;
    SLogicVector from = m_pos;
    from.z += up;
    i32 z = m_pos.z;
    SLogicBarrier* own = const_cast<SLogicBarrier*>(&m_barrier);
    // Starting above the feet can hit a floor higher than the actor, which is no landing place and
    // is rejected.
    if (geo->CheckPosBarrier(from, &z, own, GetMoveCollideFilter(), nullptr, 3) || z > m_pos.z) return 0;
    ground.z = z;
    return m_pos.z - z;
}

u32 SNpc::GetRunableSpawnPos(SLogicVector& pos) const {
    pos = m_spawnPos;
    if (GetPosType() == 1) return 1;
    SMap* map = GetMap();
    SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
    if (!geo) return 0;
    SLogicVector from = m_spawnPos;
    from.z += 100;
    i32 z = m_spawnPos.z;
    SLogicBarrier* own = const_cast<SLogicBarrier*>(&m_barrier);
    // On failure pos still holds the plain spawn point, so callers have to look at the return
    // value.
    if (geo->CheckPosBarrier(from, &z, own, GetMoveCollideFilter(), nullptr, 3)) return 0;
    pos.z = z;
    return 1;
}

void SNpc::TurnTo(const SLogicVector& pos, u32 a, u32 setDir) {
    const i32 dx = pos.x - m_pos.x, dy = pos.y - m_pos.y;
    // Within 8 units on both axes the direction would swing with the smallest movement, so the
    // facing is kept.
    if (dx >= -8 && dx <= 8 && dy >= -8 && dy <= 8) return;
    Turn(static_cast<i32>(static_cast<u32>(g_MathUtility.RotByZAxis(dx, dy)) & 0xFFFF), a, setDir, 1, 0);
}
