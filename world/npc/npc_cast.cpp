// The actor's side of casting: the entry points of the AI, scripts and players into the cast state, the
// begin and end hooks of a cast with their cool-downs, and the cast's aim.
#include "world/combat/combat_modules.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_mgr.h"
#include "world/combat/skilltemplate.h"
#include "world/npc/npc.h"

namespace {

constexpr u32 kMaxSkillId = 4000;
// Kinds of skill (column 215) that keep the fight state unchanged, and the protecting kind.
constexpr i32 kKindNoFight1 = 2, kKindNoFight2 = 15, kKindProtect = 19;

// A missing row reads as 0, the same as a stored 0. Callers that must tell the two apart check the
// row's validity themselves.
i32 Col(u32 skill, i32 col) {
    SSkillAttrQueryer row(skill);
    return row.IsValid() ? row.Int(col) : 0;
}

SNpc* Live(SNpc* n) { return n && n->IsValid() && !n->IsRemoved() ? n : nullptr; }

}  // namespace

SNpc* SNpc::GetCatched() const { return SNpcStore::GetNpc(m_action.GetCatched()); }

u32 SNpc::IsKeepProtecting() const {
    const u32 id = m_action.GetCurCastingSkill();
    return id && Col(id, skill_attr_def_use_type) == kKindProtect && !m_action.IsCurSkillDone() ? 1 : 0;
}

i32 SNpc::GetCurCastSkillGrp() const {
    const u32 id = m_action.GetCurCastingSkill();
    return id ? Col(id, skill_attr_group) : 0;
}

// The three outputs are written only when 1 is returned; otherwise they keep the caller's values.
u32 SNpc::GetCurCastParam(i32& a, i32& b, i32& c) const {
    if (!IsCasting()) return 0;
    const SNpcAction::SRecord& r = m_action.GetRecord();
    a = static_cast<i32>(r.p[1]), b = static_cast<i32>(r.p[2]), c = static_cast<i32>(r.p[3]);
    return 1;
}

u32 SNpc::CanCast(u32 skill, SNpc* target) {
    SSkill* own = m_skills.FindSameSubSkill(skill);
    // The actor's own skill wins over the manager's shared description, and its id may differ from
    // the one asked for. That is why the later checks use GetSkillId() instead of the argument.
    SSkill* s = own ? own : (SGetSkillMgr() ? SGetSkillMgr()->GetDescSkill(skill) : nullptr);
    if (!s) return 0;
    i32 p1 = 0, p2 = 0, p3 = 0;
    // DetectSkillParam and both cast checks report success as 0, the reverse of this method's own
    // result.
    if (s->DetectSkillParam(this, target, nullptr, p1, p2, p3, nullptr) != 0) return 0;
    const i32 code = own ? m_skills.CanCast(own->GetSkillId(), p1, p2, p3, 7, nullptr, nullptr)
                         : s->CanCastSkill(m_index, p1, p2, p3, 7, nullptr);
    if (code != 0) return 0;
    return CanActSkill(s->GetSkillId());
}

u32 SNpc::CastSkillTo(u32 skill, SNpc* target) {
    // A skill the actor lacks is added on the spot, but only when its row exists and its save
    // column is 0. It stays in the list even if the cast then fails.
    if (!m_skills.FindSkill(skill)) {
        if (!SSkillAttrQueryer(skill).IsValid() || Col(skill, skill_attr_save) != 0) return 0;
        if (!m_skills.AddSkill(skill, 2)) return 0;
    }
    SSkill* s = m_skills.FindSkill(skill);
    if (!s) return 0;
    i32 p1 = 0, p2 = 0, p3 = 0;
    if (s->DetectSkillParam(this, Live(target), nullptr, p1, p2, p3, nullptr) != 0) return 0;
    // The aim changes only once the parameters are accepted, so a refusal above leaves the
    // previous target in place.
    if (SNpc* t = Live(target)) m_skillTarget.Set(t);
    else m_skillTarget.Clear();
    return m_action.ForceCastSkill(skill, p1, p2, p3, 1) == 0 ? 1 : 0;
}

u32 SNpc::ContiCastSkill(u32 skill) {
    if (IsCasting()) return m_action.ContiCast(skill);
    // With no cast running this starts a fresh one without a target, which also clears the stored
    // skill target.
    return CastSkillTo(skill, nullptr);
}

u32 SNpc::ImeCastSkillTo(u32 skill, SNpc* target) {
    if (skill < 1 || skill > kMaxSkillId) return 0;
    // The skill lives only for this call: it never enters m_skills and is cast directly, without
    // going through m_action.
    SSkill s;
    if (!s.Init(skill, skill_status_usable)) return 0;
    s.SetBaseLevel(2);
    SNpc* t = Live(target);
    const SLogicVector pos = t ? t->GetPos() : m_pos;
    i32 p1 = 0, p2 = 0, p3 = 0;
    if (s.DetectSkillParam(this, t, &pos, p1, p2, p3, nullptr) != 0) return 0;
    if (t) m_skillTarget.Set(t);
    else m_skillTarget.Clear();
    const u32 r = s.Cast(m_index, p1, p2, p3, -1, -1, 0, -1);
    s.Unit();
    // The AI is told of the use whatever Cast returned.
    m_ai.OnUseSkill(skill);
    return r;
}

u32 SNpc::OnSkillBeginOut(i32 target, u32 skill) {
    if (!CanSkill() || !SSkillAttrQueryer(skill).IsValid()) return 0;
    // A skill of kind 0 ends what the player's delayed actions wait for.
    if (m_type == npc_type_player && Col(skill, skill_attr_act_style) == 0 && SGetNpcPlayerOps().onDelayedEvent)
        if (SPlayer* p = GetPlayer()) SGetNpcPlayerOps().onDelayedEvent(p, 2);
    if (!IsGamerType()) {
        SNpc* victim = SNpcStore::GetNpc(target);
        // The target passed in counts only if it is a present player; otherwise the actor's
        // current target is taken. The stored skill target is tried only when that gives nothing
        // at all, so a current target that is no player ends the search and no trigger values
        // change.
        if (!victim || victim->GetType() != npc_type_player || victim->IsRemoved()) victim = GetTargetNpc();
        if (!victim) victim = Live(m_skillTarget.Get());
        if (victim && victim->GetType() == npc_type_player)
            for (u32 i = 0; i < 6; ++i)
                victim->ModAiTriggerVal(i, Col(skill, skill_attr_aitrigger_val_0 + static_cast<i32>(i)));
    }
    return m_status.OnSkillOut(target, skill);
}

void SNpc::OnSkillEndOut(u32 skill) {
    SSkillAttrQueryer row(skill);
    if (!row.IsValid()) return;
    const i32 kind = row.Int(skill_attr_def_use_type);
    if (IsFightStateAutoChg() && kind != kKindNoFight1 && kind != kKindNoFight2) SetFightState(1, 1);
    m_ai.OnUseSkill(skill);
    // The cool-down starts here only when this column is 0, and the linked skill's cool-down
    // starts with it. For other values both are left alone.
    if (row.Int(skill_attr_usercd) == 0) {
        m_skills.CoolDown(skill, -1);
        const i32 linked = row.Int(skill_extra_cd_skill_id);
        if (linked > 0) m_skills.CoolDown(static_cast<u32>(linked), -1);
    }
}

void SNpc::OnActHitTrigger(i32 key) {
    // The action hears of every key first; the AI and the statuses hear only of keys set in the
    // skill's mask. The range check also keeps the shift valid: key 5 tests bit 0x20, while 32
    // would be undefined.
    m_action.OnActHit(key, 0);
    const u32 skill = m_action.GetCurCastingSkill();
    if (!skill || key < 0 || key >= 32 || !(static_cast<u32>(Col(skill, skill_attr_notify_trigger_flag)) & (1u << key)))
        return;
    m_ai.OnSkillDmgTrig(skill, key);
    m_status.OnSkillDmgTrigger(skill, key);
}

u32 SNpc::ChkChgSkillEnv(const SLogicVector& first, const SLogicVector& second, u32 param) {
    return IsCasting() ? m_action.ChkChgSkillEnv(first, second, param) : 0;
}

u32 SNpc::ChkChgSkillEnvByDir(i32 degrees) {
    const u32 skill = m_action.GetCurCastingSkill();
    const i32 d = Col(skill, skill_contichg_speed_val);
    if (!skill || d <= 0) return 0;
    // 65535 steps a turn here, as the client counts them.
    const i32 dir = static_cast<i32>((static_cast<i64>(GetDir()) + 65535 + static_cast<i64>(degrees) * 65536 / 360) % 65535);
    const SLogicVector v(static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(dir)) * d >> 16),
                         static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(dir)) * d >> 16), 0);
    return ChkChgSkillEnv(v, SLogicVector(), static_cast<u32>(Col(skill, skill_contichg_speed_limit_dist)));
}

u32 SNpc::ChkChgSkillEnvToPoint(i32 x, i32 y) {
    if (!IsCasting()) return 0;
    // Widened before subtracting, because the difference of two extreme 32-bit coordinates does
    // not fit in 32 bits.
    i64 dx = static_cast<i64>(x) - m_pos.x, dy = static_cast<i64>(y) - m_pos.y;
    // Smaller moves are the client's jitter.
    if (dx >= -31 && dx <= 31 && dy >= -31 && dy <= 31) return 0;
    // A client's point far off any map keeps its side, so that the squares below cannot overflow.
    constexpr i64 kFar = 1 << 24;
    // Each axis is limited separately to 2^24, so the sum of squares is at most 2^49 and the
    // distance fits an i32.
    dx = dx < -kFar ? -kFar : dx > kFar ? kFar : dx;
    dy = dy < -kFar ? -kFar : dy > kFar ? kFar : dy;
    const u32 id = m_action.GetCurCastingSkill();
    SSkill* skill = SSkillAttrQueryer(id).IsValid() ? m_skills.FindSkill(id) : nullptr;
    const i32 speed = skill ? skill->GetChgEnvChgSpeed() : 0;
    if (speed <= 0) return 0;
    const i32 angle = g_MathUtility.RotByZAxis(static_cast<i32>(dx), static_cast<i32>(dy));
    const i32 dist = g_MathUtility.Sqrt(dx * dx + dy * dy);
    i32 limit = Col(id, skill_contichg_speed_limit_dist);
    // The move ends at the point when that is nearer than the limit: limit 500 and distance 200
    // give 200. A limit of -1 is passed on unchanged, never replaced by the distance.
    if (limit != -1 && dist < limit) limit = dist;
    SLogicVector v;
    v.ExtendByAngle(angle, speed);
    return ChkChgSkillEnv(v, SLogicVector(), static_cast<u32>(limit));
}

// ---- the cast's aim ----

void SNpc::UpdateCastDir(i32 dir, i32 pitch, i32 pursuit, u32 rotType) {
    if (!IsCasting()) return;
    // For a skill with an angle limit the direction is only stored in the action, and the actor is
    // not turned here. Without one, both the action and the actor turn at once.
    if (Col(m_action.GetCurCastingSkill(), skill_attr_chgdir_angle_limit) >= 1) {
        m_action.StoreCastDir(dir, pitch, pursuit);
        return;
    }
    DirectUpdateCastDir(dir, pitch, pursuit, rotType);
}

void SNpc::DirectUpdateCastDir(i32 dir, i32 pitch, i32 pursuit, u32) {
    if (!IsCasting()) return;
    m_action.UpdateCastDir(dir, pitch, pursuit);
    SetDirOnly(static_cast<u32>(dir));
}

void SNpc::ChkUpdateCastDir(i32 dir, i32 pitch, i32 pursuit) {
    if (!IsCasting() || !m_action.IsActionCanTurn(0)) return;
    // The logical direction takes the new value, cut to 16 bits, even when UpdateCastDir merely
    // stores the direction.
    m_logicDir = static_cast<u32>(dir) & 0xFFFF;
    UpdateCastDir(dir, pitch, pursuit, 0);
}

void SNpc::ChkUpdatePosCastDir(const SLogicVector& pos, i32 dir, i32 pitch, i32 pursuit) {
    const i64 dx = static_cast<i64>(pos.x) - m_pos.x, dy = static_cast<i64>(pos.y) - m_pos.y;
    // Up to 48 units apart the given direction is used as it is. Farther off, the aim is taken at
    // a point 16384 units ahead of the given position and recomputed from the actor's own, so both
    // lines meet there. An offset of (30, 40) gives 2500 > 2304 and is recomputed.
    if (dx * dx + dy * dy > 48 * 48) {
        const i32 tx = pos.x + static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(dir)) * 16384 >> 16);
        const i32 ty = pos.y + static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(dir)) * 16384 >> 16);
        dir = g_MathUtility.RotByZAxis(tx - m_pos.x, ty - m_pos.y);
    }
    ChkUpdateCastDir(dir, pitch, pursuit);
}
