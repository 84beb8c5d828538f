// A skill through a cast: the cast check with its result codes, the range and line tests, the targets of a
// hit (the single target, the caster, or an area search across the zone grid with its shape filters), and the
// hit split into the calculation step that fills the damage buffer and the application step that carries it
// out. Also the aim helpers of the AI and of automatic casting.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/server_core.h"
#include "nav/map_geometry.h"
#include "world/combat/damage_helper.h"
#include "world/combat/combat_modules.h"
#include "world/combat/skill.h"
#include "world/combat/missle.h"
#include "world/combat/missleset.h"
#include "world/combat/skill_mgr.h"
#include "world/map/map.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_utility.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_store.h"

namespace {

// Offsets into the raw key-frame record, read through I32 or U8. The shape values start at 530 and
// KeyS steps by 4, so these count bytes, and values such as 91 or 521 are not aligned to four. The
// flags and the self status chance are single bytes, so they must go through U8.
enum : u32 {
    key_offset_fwd = 8,
    key_offset_side = 12,
    key_offset_up = 16,
    key_dir_offset = 28,
    key_window_begin = 32,
    key_window_end = 36,
    key_self_status = 40,
    key_self_status_prob = 44,
    key_catch_ef = 91,
    key_caught_act = 95,
    key_flags = 521,
    key_range_shape = 526,
    key_shape_s0 = 530,
};

SNpc* Live(i32 idx) { return SNpcStore::GetNpc(idx); }

// Angles here run 65536 to a full turn. This gives the unsigned difference from zero, 0 to 32768
// (half a turn), whichever way round: -100 masks to 65436 and comes back as 100.
i32 Fold(i32 d) {
    d &= 0xFFFF;
    return d > 32768 ? 65536 - d : d;
}

i64 Sq(i64 v) { return v * v; }

// Coordinates are widened before the subtraction, so distant points do not overflow 32 bits when
// squared.
i32 Dist3(const SLogicVectorBase& a, const SLogicVectorBase& b) {
    return g_MathUtility.Sqrt(Sq(static_cast<i64>(a.x) - b.x) + Sq(static_cast<i64>(a.y) - b.y) +
                              Sq(static_cast<i64>(a.z) - b.z));
}

// A live actor standing on the caster's map.
SNpc* OnMapOf(const SNpc* caster, i32 idx) {
    // Null comes back for a missing or removed actor, one on another map, or a caster without a
    // map. Death is not tested here, so callers that care must ask IsDead themselves.
    SNpc* n = Live(idx);
    return n && caster && !n->IsRemoved() && n->GetMapIndex() == caster->GetMapIndex() && caster->GetMap() ? n
                                                                                                            : nullptr;
}

// What value i means depends on key_range_shape. Shape 1 (fan): radius, height, angle. Shape 2
// (box): height, width, length. Shape 3 (circle): radius. Shape 4 (ring fan): inner radius, outer
// radius, height, angle. CalcAtkRadius, FetchFilterParams and GetAiAtkInfo each index by this
// layout and have to change together.
i32 KeyS(const SMotionSkillDmgKeyFrame* key, i32 i) { return key->I32(key_shape_s0 + 4 * static_cast<u32>(i)); }

}  // namespace

// ---- the shape filters ----

i32 SSkillTargetFilter::InRect(const SLogicVector& origin, const SLogicVector& pos, i32 radius, void* shape) {
    SDirSkillFilterParam* s = static_cast<SDirSkillFilterParam*>(shape);
    const i32 w = s->param1 / 2;
    const i32 d = Dist3(origin, pos);
    // A full width below 2 or above 8191 switches the width test off, and so does an origin that
    // lies within the target's own radius.
    if (w < 1 || w > 4095 || d < radius) {
        s->result = 0;
        return 1;
    }
    const i32 a = g_MathUtility.RotByZAxis(pos.x - origin.x, pos.y - origin.y);
    const i32 e = Fold(a - ((s->dir + s->dirOffset) & 0xFFFF));
    // More than a quarter turn off the facing line is behind the origin. Exactly 16384 still
    // passes, and then counts its whole distance as sideways.
    if (e >= 16385) {
        s->result = 2147483647;
        return 0;
    }
    // The sine is fixed point with 65536 as one. With d = 200 and e = 8192 (45 degrees) side is
    // about 141, so a half width of 100 and a target radius of 50 (150 together) is a hit.
    const i32 side = static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(e)) * d >> 16);
    s->result = side;
    return static_cast<i64>(radius) + w > side ? 1 : 0;
}

i32 SSkillTargetFilter::InSpread(const SLogicVector& origin, const SLogicVector& pos, i32 radius, void* shape) {
    SDirSkillFilterParam* s = static_cast<SDirSkillFilterParam*>(shape);
    // param1 is the full opening angle, not the half. Below 1 or above 65534 the fan is taken as a
    // whole circle and accepts the target.
    const i32 angle = s->param1;
    if (angle < 1 || angle > 65534) {
        s->result = 0;
        return 1;
    }
    const i32 c = (s->dir + s->dirOffset) & 0xFFFF;
    SLogicVector apex = origin;
    // The tip of the fan is pulled back 64 units against the facing, so a target right at the
    // origin has a usable angle instead of one that flips with tiny offsets.
    apex.ExtendByAngle(c + 32768, 64);
    const i32 d = Dist3(apex, pos);
    // Besides accepting a tip inside the target's body, this keeps radius / d at or below one for
    // the arcsine that follows.
    if (d < radius) {
        s->result = 0;
        return 1;
    }
    const i32 a = g_MathUtility.RotByZAxis(pos.x - apex.x, pos.y - apex.y);
    // Half the angle the target's body covers as seen from the tip. Radius 50 at d = 100 gives a
    // ratio of 32768 and about 5461 (30 degrees). With its centre 8000 off the facing, the result
    // is (8000 - 5461) * 2 = 5078, inside a fan of 8192.
    const i32 half = d > 0 ? g_MathUtility.AngleASin(static_cast<i32>(static_cast<i64>(radius) * 65536 / d)) : 0;
    const i32 e = Fold(a - c);
    s->result = std::max(0, e - half) * 2;
    return s->result < angle ? 1 : 0;
}

// The table by filter type - 1; the ring (type 3) tests its hole before its fan.
const SSkillTargetFilter::Filter SSkillTargetFilter::m_Filter[4] = {&SSkillTargetFilter::InRect,
                                                                     &SSkillTargetFilter::InSpread,
                                                                     &SSkillTargetFilter::InSpread, nullptr};

// ---- range and line tests ----

u32 SSkill::IsInShootRange(const SLogicVector& a, const SLogicVector& b, i32 radius, i32 height, i32 reach,
                           i32 tolerance, u32 full3d) {
    // Here a is the point the attack measures from and b the target that radius and height belong
    // to. The 4096 is slack on the squared distance, so it matters most at short reach: a full 3D
    // reach of 1000 really ends near 1002, a tiny one near 64.
    const i64 dx = static_cast<i64>(a.x) - b.x, dy = static_cast<i64>(a.y) - b.y, dz = static_cast<i64>(a.z) - b.z;
    // The 3D form ignores radius, height and tolerance. Squaring would lose the sign of a negative
    // reach, so the callers in this code stop at a reach below 1 before they get here.
    if (full3d) return dx * dx + dy * dy + dz * dz - 4096 < Sq(reach) ? 1 : 0;
    const i64 rr = std::max<i64>(static_cast<i64>(radius) + reach, 0);
    if (dx * dx + dy * dy - 4096 >= rr * rr) return 0;
    // A tolerance of 0 drops the height test and leaves the flat distance alone to decide.
    if (tolerance == 0) return 1;
    // The height limits differ by side: a target above may be up to tolerance higher, while one at
    // the same level or below is measured by its own height plus 200.
    if (a.z < b.z) return static_cast<i64>(b.z) - a.z <= tolerance ? 1 : 0;
    return static_cast<i64>(a.z) - b.z <= static_cast<i64>(height) + 200 ? 1 : 0;
}

u32 SSkill::CanTravTo(i32 map, const SLogicVector& from, const SLogicVector& to) {
    // Returns 1 when the way is clear and 0 for an unknown map. The other overloads end up here,
    // and they return 0 when an actor is missing.
    SMap* m = SZoneStore::GetMap(map);
    SMapGeometry* geo = m ? m->GetGeometry() : nullptr;
    // A map without geometry blocks nothing.
    if (!geo) return m ? 1 : 0;
    // Both ends are raised by 128, so the trace runs above the given points. Callers that already
    // add half a body height get this on top.
    const SLogicVectorBase f(from.x, from.y, from.z + 128), t(to.x, to.y, to.z + 128);
    return geo->LineTrace(f, t, 3, nullptr, nullptr, nullptr, nullptr) ? 1 : 0;
}

u32 SSkill::CanTravToTargetPos(i32 npc, const SLogicVector& to) {
    SNpc* n = Live(npc);
    return n ? CanTravTo(n->GetMapIndex(), n->GetPos(), to) : 0;
}

u32 SSkill::CanTravTo(const SLogicVector& from, i32 npc) {
    SNpc* n = Live(npc);
    return n ? CanTravTo(n->GetMapIndex(), from, n->GetPos()) : 0;
}

u32 SSkill::CanTravTo(i32 npcA, i32 npcB) {
    SNpc* a = Live(npcA);
    SNpc* b = Live(npcB);
    // Actors on different maps have no line between them, however close their coordinates are.
    if (!a || !b || a->GetMapIndex() != b->GetMapIndex()) return 0;
    return CanTravTo(a->GetMapIndex(), a->GetPos(), b->GetPos());
}

// ---- the cast check ----

i32 SSkill::CanCastSkill(i32 caster, i32 p1, i32 p2, i32 p3, u32 mask, SSkillCondFailedInfo* info) {
    // The target comes as three numbers: p1 = -1 means actor index p2, p1 = -2 means direction p2,
    // otherwise p1, p2, p3 are a point. The first failing test decides the code returned, so
    // moving a test changes which message is reported. Bit 2 of mask turns the checks on and bit 4
    // adds the range test.
    SNpc* c = Live(caster);
    if (!c) return skill_string_commonfailed;
    if ((mask & 2) == 0) return skill_string_sucess;
    if (GetStatus() != skill_status_usable) return skill_string_unuseable;
    if (IsCooling()) return skill_string_cooldowning;
    SSkillAttrQueryer row(m_id);
    if (!row.IsValid()) return skill_string_commonfailed;
    const u32 player = c->GetType() == npc_type_player ? 1 : 0;
    const i32 talent = row.Int(skill_attr_talent_req);
    if (player && talent > 0 && static_cast<i32>(c->GetMainTalentGroup()) != talent) return skill_talent_missing;
    const i32 style = row.Int(skill_attr_style);
    // Style 1 works on the caster itself and leaves here, before the tests for death, cost, place,
    // weapon and range.
    if (style == 1) return skill_string_sucess;
    if (c->IsDead()) return skill_string_commonfailed;
    if (!Cost(caster, 1)) {
        const i32 t = GetCostType();
        return t == 1 ? skill_string_costmanafailed : t == 0 ? skill_string_costlifefailed : skill_string_costwpenergyfailed;
    }
    const u32 target = style == 0 ? 1 : 0;
    if (target && p1 != -1) return skill_string_targetneeded;
    SMap* map = c->GetMap();
    if (!map || c->IsDead()) return skill_string_commonfailed;
    // The map lists up to five forbidden categories and the skill has three. Slots of 0 or less
    // are skipped, otherwise an unused map slot would match a skill category left at 0.
    for (i32 n = 0; n < 5; ++n) {
        const i32 cate = map->GetSkillLimitCate(n);
        if (cate <= 0) continue;
        for (i32 k = 0; k < 3; ++k)
            if (row.Int(skill_attr_category_0 + k) == cate) return skill_string_invalid_place;
    }
    SNpc* tgt = nullptr;
    if (target) {
        tgt = OnMapOf(c, p2);
        if (!tgt) return skill_string_targetneeded;
        if (!c->IsAttackTarget(p2, static_cast<u32>(row.Int(skill_attr_target)))) return skill_string_wrongtarget;
    }
    if (style == 2 && (p1 != -2 || p2 < 0 || p2 > 65535)) return skill_string_commonfailed;
    // Other casters stop here: the weapon, line and range tests below are for players only.
    if (!player) return skill_string_sucess;
    SPlayer* pl = c->GetPlayer();
    if (!pl) return skill_string_commonfailed;
    const SDamagePlayerOps& ops = SGetDamagePlayerOps();
    if (row.Int(skill_attr_needweapon) != 0 && IsNeedWeapon(ops.weaponType ? ops.weaponType(pl) : 0))
        return skill_string_weaponneed;
    if (NeedRayChk()) {
        const u32 clear = p1 != -1 ? CanTravToTargetPos(caster, SLogicVector(p1, p2, p3)) : CanTravTo(caster, p2);
        if (!clear) return skill_string_targetobjstacle;
    }
    if ((mask & 4) == 0) return skill_string_sucess;
    // A reach below 1 means the skill has no range limit to test.
    const i32 reach = GetDoSkillRadius();
    if (reach < 1) return skill_string_sucess;
    const u32 full3d = NeedFull3DChk();
    if (!target) {
        if (style != 3) return skill_string_sucess;
        if (p1 < 0 || p2 < 0) return skill_string_commonfailed;
        const SLogicVector point(p1, p2, p3);
        // The roles are swapped: the distance runs from the aimed point to the caster, so it is
        // the caster's own radius that extends the reach. Tolerance 0 leaves height out of the
        // flat test.
        if (IsInShootRange(point, c->GetPos(), c->GetR(), c->GetH(), reach, 0, full3d)) return skill_string_sucess;
        // Bit 1 of flags says that pos is filled in. Only the too-far result sets it, giving the
        // place the caster was too far from.
        if (info) info->flags |= 1, info->pos = point;
        return skill_string_faraway;
    }
    if (IsInShootRange(c->GetPos(), tgt->GetPos(), tgt->GetR(), tgt->GetH(), reach, c->GetH(), full3d))
        return skill_string_sucess;
    if (info) info->flags |= 1, info->pos = tgt->GetPos();
    return skill_string_faraway;
}

// ---- targets ----

i32 SSkill::CalcAtkRadius(const SNpc& caster, i32 trigger) const {
    // Used to choose the zones to search, so it has to pick the same key value as
    // FetchFilterParams does for reach. If the two differ, zones holding valid victims may never
    // be visited.
    const i32 chg = m_sync[skill_sync_atk_radius];
    const i32 base = Tpl0(skill_attr_attack_radius) + chg;
    const SMotionSkillDmgKeyFrame* key = KeyOf(&caster, trigger);
    if (!key) return base;
    switch (key->I32(key_range_shape)) {
        case 0: return 0;
        case 1:
        case 3: return KeyS(key, 0) + chg;
        case 2: return KeyS(key, 2) + chg;
        case 4: return KeyS(key, 1) + chg;
        default: return base;
    }
}

i32 SSkill::FetchFilterParams(i32 caster, i32 trigger, i32 dir, SDirSkillFilterParam* shape, i32* reach, i32* height,
                              SLogicVector& origin) const {
    // The template's values are set first, then the key frame overrides what its shape defines.
    // The return value is the filter type: 0 distance only, 1 box, 2 fan, 3 ring. Origin is both
    // input and output: with a key it moves to the key's offset, so callers pass a copy.
    SNpc* c = Live(caster);
    SSkillAttrQueryer row(m_id);
    shape->dir = dir, shape->dirOffset = 0, shape->result = 0;
    const i32 radChg = m_sync[skill_sync_atk_radius], widthChg = m_sync[skill_sync_atk_width],
              angleChg = m_sync[skill_sync_atk_angle];
    const i32 atkH = row.Int(skill_attr_attack_h);
    *height = atkH >= 1 ? atkH : (c ? c->GetH() : 0);
    i32 f = row.Int(skill_attr_filter_type);
    *reach = row.Int(skill_attr_attack_radius) + radChg;
    // For the template the angle change counts only for a fan. The width change is added only for
    // a key box, and the radius change applies to both sources.
    shape->param1 = row.Int(skill_attr_filter_param1) + (f == 2 ? angleChg : 0);
    shape->param2 = row.Int(skill_attr_filter_param2);
    const SMotionSkillDmgKeyFrame* key = KeyOf(c, trigger);
    if (!key) return f;
    // Scale in percent, applied to the key's offsets but not to its shape sizes: an offset of 200
    // at 150 percent becomes 300.
    const i32 pct = c->GetCompoundAttr(SNCA_SCALE, compound_current_idx);
    i32 wx = 0, wy = 0;
    g_MathUtility.TransDeltaLocalToWorld(static_cast<i32>(static_cast<i64>(key->I32(key_offset_fwd)) * pct / 100),
                                         static_cast<i32>(static_cast<i64>(key->I32(key_offset_side)) * pct / 100),
                                         static_cast<i32>(c->GetDir()), wx, wy);
    origin.x += wx, origin.y += wy;
    origin.z += static_cast<i32>(static_cast<i64>(key->I32(key_offset_up)) * pct / 100);
    shape->dirOffset = key->I32(key_dir_offset);
    switch (key->I32(key_range_shape)) {
        // Shape 0 means the key hits nothing by area: reach 0 makes the callers return before they
        // search.
        case 0: *reach = 0, f = 0; break;
        case 1:
            f = 2, *reach = KeyS(key, 0) + radChg, *height = KeyS(key, 1), shape->param1 = KeyS(key, 2) + angleChg;
            break;
        case 2:
            f = 1, *reach = KeyS(key, 2) + radChg, *height = KeyS(key, 0), shape->param1 = KeyS(key, 1) + widthChg;
            break;
        case 3: f = 0, *reach = KeyS(key, 0) + radChg; break;
        case 4:
            // A ring fan is searched as a fan: its hole is not tested.
            f = 2, *reach = KeyS(key, 1) + radChg, *height = KeyS(key, 2), shape->param1 = KeyS(key, 3) + angleChg;
            shape->param2 = KeyS(key, 0);
            break;
        default: break;
    }
    return f;
}

i32 SSkill::CalcWeakpointAtk(i32 caster, i32 victim, i32 trigger, i32 dir, const SLogicVector& pos,
                              i32 missile) {
    // Tests the victim's barrier against the shape of the hit and returns the number of the
    // weak-spot layer it met, or 0 for no contact, no geometry or no usable shape. A missile
    // brings its own shape; otherwise it is built from the key or the template.
    SNpc* c = Live(caster);
    SNpc* v = Live(victim);
    SMap* map = c ? c->GetMap() : nullptr;
    SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
    if (!v || !geo) return 0;
    SNavBaseShape shape;
    u32 mode = 0;
    if (const SMissle* m = SGetMissle(missile)) {
        shape = m->GetShape();
    } else {
        const SMotionSkillDmgKeyFrame* key = trigger >= 0 ? KeyOf(c, trigger) : nullptr;
        // Trigger -1 may fall back to the template's shape, but a real trigger without a key frame
        // has none to test.
        if (trigger >= 0 && !key) return 0;
        // The shape the area search of the same hit filters with: the key's, else the template's.
        SDirSkillFilterParam fp;
        i32 reach = 0, height = 0;
        SLogicVector origin = pos;
        const i32 f = FetchFilterParams(caster, trigger, dir, &fp, &reach, &height, origin);
        if (reach < 1) return 0;
        shape.pos = origin;
        shape.angle = (fp.dir + fp.dirOffset) & 0xFFFF;
        switch (f) {
            case 0: shape.type = SSHAPE_SPHERE, shape.angle = 0, shape.a = reach; break;
            case 1:
                // A box starts at the origin, reaches forward and stands on it.
                shape.type = SSHAPE_BOX, shape.d = 1;
                // Box sizes are half extents. A reach of 600, width 200 and height 300 give 300,
                // 100 and 150, and the centre is then lifted by 150 so that the box stands on the
                // origin.
                shape.a = reach / 2, shape.b = fp.param1 / 2, shape.c = height / 2;
                shape.pos.z += shape.c;
                break;
            case 2:
            case 3: {
                // A fan is an upright ring sector; a ring's (and a holed key fan's) inner radius is its hole.
                const u32 hole = f == 3 || (key && key->I32(key_range_shape) == 4);
                shape.type = SSHAPE_SECTOR, shape.a = hole ? fp.param2 : 0, shape.b = reach, shape.c = height;
                shape.d = fp.param1;
                break;
            }
            default: return 0;
        }
        const i32 w = key ? key->WeakMode() : 0;
        mode = w == 1 || w == 2 ? static_cast<u32>(w) : 0;
    }
    SDCollisionPar par;
    par.shapes[0] = v->GetBarrier();
    par.listCount = 1;
    // Zeroed so that a contact which writes no layer reads as 0. A result of 3 << 21 gives weak
    // spot 3.
    u32 results[SNAV_MAX_PAR_SHAPES] = {};
    SCollisionShapeOutPar out;
    out.results = results;
    // The body's weak-spot layers carry their number from bit 21 up.
    return geo->ShapeCheck(shape, par, out, 0, 0, mode) != 0 ? static_cast<i32>(results[0] >> 21) : 0;
}

void SSkill::CalcTarget(SDamageHelper* damage, i32 caster, i32 target, const SLogicVector& origin, i32 dir,
                        i32 lookAhead, i32* bestPause, SDamageRecord* pauseRecord, i32 trigger,
                        const SSkillCalcEnv* env, i32 missile, i32 t, u32 noStatus) {
    // Calculation for one victim. It adds one record to the buffer, even for a dodge, and adds
    // none when an actor is missing. The victim's pause goes to bestPause and pauseRecord, which
    // the caller pushes later.
    SNpc* c = Live(caster);
    SNpc* v = Live(target);
    if (!damage || !c || !v) return;
    SDamageRecord rec;
    rec.SetVictim(v);
    // The casts to u16 wrap the angle into one turn.
    rec.dir = static_cast<u16>(dir);
    // The hit falls within one tick: the victim's template reads, asked by several steps, are read once.
    const u32 memo = v->OpenTickMemo();
    if (!v->OnSkillIn(caster, this)) {
        // The memo opened above has to be closed on this early path as well as on the normal one.
        v->CloseTickMemo(memo);
        rec.dodged = 1;
        damage->PushDamageRecord(rec);
        return;
    }
    // An area hit's victims share the row its open hit holds.
    const SSkillHitVals* hv = SSkillHitScope::OfSkill(this);
    // When an area hit has a scope open, its row is used and this one stays empty, which avoids
    // looking the skill up again for every victim.
    const SSkillAttrQueryer own = hv ? SSkillAttrQueryer(nullptr, 0) : SSkillAttrQueryer(m_id);
    CalcDamage(&rec, hv ? hv->row : own, caster, origin, dir, target, trigger, lookAhead, bestPause, pauseRecord,
               trigger, env, missile, t, noStatus, damage);
    v->CloseTickMemo(memo);
    damage->PushDamageRecord(rec);
    // This callback fires in the calculation step, before Apply runs for the record, and only for
    // a player hurt by someone else.
    const SDamagePlayerOps& ops = SGetDamagePlayerOps();
    if (v != c && v->GetType() == npc_type_player && rec.life > 0 && ops.onDamaged)
        if (SPlayer* p = v->GetPlayer()) ops.onDamaged(p, caster, rec.life);
    // For a player's hit the attack is credited to the missile when there is one, otherwise to the
    // caster's current action.
    if (c->GetType() == npc_type_player) {
        if (SMissle* m = SGetMissle(missile)) m->OnAtking();
        else c->GetAction()->OnAtking();
    }
}

void SSkill::CalcSingleTarget(SDamageHelper* damage, i32 caster, i32 target, const SLogicVector& origin, i32 dir,
                              i32 lookAhead, i32 trigger, const SSkillCalcEnv* env, i32 missile, i32 t) {
    SNpc* v = Live(target);
    if (!damage || !v) return;
    SDamageRecord pauseRec;
    pauseRec.SetVictim(v);
    // The pause record faces the opposite way to the hit: 50000 + 32768 = 82768 wraps to 17232.
    pauseRec.dir = static_cast<u16>(dir + 32768);
    i32 pause = 0;
    CalcTarget(damage, caster, target, origin, dir, lookAhead, &pause, &pauseRec, trigger, env, missile, t, 0);
    if (pause >= 1) damage->PushDamageRecord(pauseRec);
}

// Candidates pass through removal, landing state, range, target mask, shape and wall line in that
// order, and those left go to CalcTarget. The longest pause is handed back through bestPause, so
// that CalcMultiTarget can compare it across zones.
void SSkill::CalcTargetInZone(i32 cap, SDamageHelper* damage, i32 caster, SZone* zone, const SLogicVector& origin0,
                              i32 dir, i32 lookAhead, i32* bestPause, SDamageRecord* pauseRecord, i32 trigger,
                              const SSkillCalcEnv* env, i32 missile, i32 t) {
    SNpc* c = Live(caster);
    SMap* map = c ? c->GetMap() : nullptr;
    if (!damage || !c || !map || !zone) return;
    SSkillAttrQueryer row(m_id);
    SDirSkillFilterParam shape;
    i32 reach = 0, height = 0;
    SLogicVector origin = origin0;
    const i32 f = FetchFilterParams(caster, trigger, dir, &shape, &reach, &height, origin);
    if (reach < 1) return;
    // Without a shape filter the range is a true sphere, so the height from FetchFilterParams
    // plays no part in it.
    const u32 full3d = f == 0 ? 1 : 0;
    const i32 style = row.Int(skill_attr_style), hurtland = row.Int(skill_attr_hurtland);
    const u32 mask = static_cast<u32>(row.Int(skill_attr_target));
    const u32 throughWalls = (row.Int(skill_special_flag) & 1) != 0 ? 1 : 0;
    // On a map with the AI limit, a caster that is not of gamer type walks the player list instead
    // of the whole actor list. Players without an avatar are passed over without ending the walk.
    const u32 playersOnly = !c->IsGamerType() && map->AILimit() ? 1 : 0;
    const SNpcPlayerOps& pops = SGetNpcPlayerOps();
    auto next = [&]() -> SNpc* {
        if (!playersOnly) return zone->SkillIterNpc();
        while (SPlayer* p = zone->SkillIterPlayer())
            if (SNpc* a = pops.avatarOf ? pops.avatarOf(p) : nullptr) return a;
        return nullptr;
    };
    if (playersOnly) zone->RestartSkillIterPlayer();
    else zone->SkillRestartIterNpc();
    for (SNpc* n = next(); n;) {
        SNpc* cand = n;
        // The next candidate is fetched before this one is worked on, so the walk does not depend
        // on what the hit does to the current actor. The zone holds the position of the walk, so a
        // second walk over the same zone inside this loop would disturb it.
        n = next();
        // The cap counts records already in the group, dodges included, and -1 means no limit.
        if (cap != -1 && damage->GetCurRecordNum() >= cap) return;
        if (cand->IsRemoved()) continue;
        // With hurtland 0 landing actors are spared, with 2 only they are hit, and other values
        // hit both.
        if ((hurtland == 0 && cand->IsLanding()) || (hurtland == 2 && !cand->IsLanding())) continue;
        SLogicVector pos;
        // Range and shape use the position for lookAhead, while the wall line below uses where the
        // actor stands now.
        cand->GetCurHuntingPos(lookAhead, pos);
        const i32 r = cand->GetR(), h = cand->GetH();
        if (!IsInShootRange(origin, pos, r, h, reach, height, full3d)) continue;
        if (!c->IsAttackTarget(cand->GetIndex(), mask)) continue;
        if (style == 2 || style == 3) {
            // The target's radius widens the hole: an inner radius of 300 and a body of 50 spare
            // targets up to about 350 away, so a body that reaches into the hole is not hit.
            if (f == 3 && IsInShootRange(origin, pos, r, h, shape.param2, height, full3d)) continue;
            // m_Filter starts at type 1, hence the minus one. The bounds test keeps its empty
            // fourth entry from being called.
            if (f >= 1 && f <= 3 && !SSkillTargetFilter::m_Filter[f - 1](origin, pos, r, &shape)) continue;
        }
        if (style == 2 && !throughWalls) {
            const SLogicVector from(origin.x, origin.y, origin.z + c->GetH() / 2);
            const SLogicVector to(cand->GetX(), cand->GetY(), cand->GetZ() + h / 2);
            if (!CanTravTo(cand->GetMapIndex(), from, to)) continue;
        }
        // The hurt decision names the victim again (with its shown flag) when it reports a pause.
        SDamageRecord prepared;
        prepared.victimId = cand->GetID(), prepared.victimIdx = cand->GetIndex();
        prepared.dir = static_cast<u16>(dir + 32768);
        i32 pause = 0;
        CalcTarget(damage, caster, cand->GetIndex(), origin, dir, lookAhead, &pause, &prepared, trigger, env, missile, t,
                   0);
        // Strictly greater, so of equal pauses the first victim's record stays.
        if (bestPause && pause > *bestPause) {
            *bestPause = pause;
            if (pauseRecord) *pauseRecord = prepared;
        }
    }
}

void SSkill::CalcMultiTarget(SDamageHelper* damage, i32 caster, SMap* map, SZone*, const SLogicVector& origin, i32 dir,
                             i32 lookAhead, i32 trigger, const SSkillCalcEnv* env, i32 missile, i32 t) {
    SNpc* c = Live(caster);
    SSkillAttrQueryer row(m_id);
    if (!c || !map || !damage || !row.IsValid()) return;
    const i32 most = row.Int(skill_attr_mostattack);
    // The extra targets raise a finite limit only: 3 with 2 extra allows 5 records, while -1 stays
    // unlimited.
    const i32 cap = most == -1 ? -1 : most + m_extraTargets;
    if (cap < 1 && cap != -1) return;
    SZone* zones[9];
    // The margin of 160 also brings in zones just past the radius, where a victim's body can reach
    // into the area although its centre lies outside.
    const i32 n = map->SearchAroundZone(origin, zones, 9, CalcAtkRadius(*c, trigger) + 160);
    i32 best = 0;
    SDamageRecord bestRec;
    // The table side of the hit, once for all its victims.
    SSkillHitVals vals;
    FillHitVals(vals, *c);
    {
        // While this scope is open, CalcTarget finds vals through SSkillHitScope::OfSkill. It
        // points at vals, which therefore has to be declared outside the scope and outlive it.
        SSkillHitScope scope(this, &vals);
        for (i32 i = 0; i < n; ++i) {
            if (cap != -1 && damage->GetCurRecordNum() >= cap) break;
            CalcTargetInZone(cap, damage, caster, zones[i], origin, dir, lookAhead, &best, &bestRec, trigger, env,
                             missile, t);
        }
    }
    // An area hit gets at most one pause record, the longest of its victims, pushed after all
    // zones and not held back by the cap.
    if (best != 0) damage->PushDamageRecord(bestRec);
}

// ---- one hit ----

u32 SSkill::Cast(i32 caster, i32 p1, i32 p2, i32 p3, i32 missile, i32 trigger, i32 castTime, i32 hitParam) {
    // One hit from start to end: Calc fills a damage group, the group is closed and synced, then
    // Apply carries it out. Keep this order, since both the sync and Apply read the records that
    // Calc left. Returns 0 without touching anything when the target or direction is unusable.
    SNpc* c = Live(caster);
    if (!c || !c->GetMap() || !SSkillAttrQueryer(m_id).IsValid()) return 0;
    if (p1 == -2 && p2 < 0) return 0;
    if (p1 == -1 && !OnMapOf(c, p2)) return 0;
    SDamageHelper damage;
    damage.BeginDamageGroup(trigger);
    Calc(&damage, caster, p1, p2, p3, 0, missile, trigger, castTime);
    damage.EndDamageGroup();
    damage.SyncCurHit(caster, this, missile);
    Apply(&damage, caster, p1, p2, p3, missile, trigger, castTime, hitParam);
    return 1;
}

void SSkill::Calc(SDamageHelper* damage, i32 caster, i32 p1, i32 p2, i32 p3, i32 lookAhead, i32 missile, i32 trigger,
                  i32 castTime) {
    SNpc* c = Live(caster);
    SSkillAttrQueryer row(m_id);
    if (!damage || !c || (p1 < 0 && p2 < 0) || !row.IsValid()) return;
    const i32 style = row.Int(skill_attr_style);
    if (style == 0 && (p1 != -1 || !OnMapOf(c, p2))) return;
    // The scale is a percentage change: castTime 500 with a scale of 20 becomes 600. The key
    // window is compared with this scaled time.
    const i32 t = static_cast<i32>(static_cast<i64>(castTime) * (100 + m_castTimeScale) / 100);
    const SMotionSkillDmgKeyFrame* key = nullptr;
    if (GetActionId() != -1) {
        key = KeyOf(c, trigger);
        // A window end of 0 or less means no time limit. Outside the window, or with flag bit 2
        // set, the group is marked as not applied, so Apply skips missiles, statuses and victims
        // alike.
        if (key && ((key->I32(key_window_end) > 0 && (t < key->I32(key_window_begin) || t > key->I32(key_window_end))) ||
                    (key->U8(key_flags) & 2))) {
            damage->EnableGroupApply(0);
            return;
        }
    }
    // One mask bit per trigger from 0 to 31. Triggers outside that range, such as -1, cannot be
    // masked off, and the range test also keeps the shift valid.
    if (trigger >= 0 && trigger < 32 && (m_triggerMask & (1u << trigger)) == 0) {
        damage->EnableGroupApply(0);
        return;
    }
    // A hit a missile carries aims from where the missile last cast, with the missile's power.
    SLogicVector origin;
    i32 dir = 0;
    // Declared out here because env keeps pointing at it for the rest of the function.
    SSkillCalcEnv missileEnv;
    const SSkillCalcEnv* env = nullptr;
    if (const SMissle* m = missile >= 0 ? SGetMissle(missile) : nullptr) {
        origin = m->GetCastPos(), dir = m->GetCastDir();
        missileEnv.hitPercent = m->GetDmgP();
        env = &missileEnv;
    } else {
        // One call gives both halves of the aim: the position through origin and the facing as the
        // return value.
        dir = static_cast<i32>(c->GetCurHuntingPos(lookAhead, origin));
    }
    // A key that hits only what the caster holds caught.
    if (key && (key->U8(key_flags) & 8)) {
        if (SNpc* held = c->GetCatched())
            CalcSingleTarget(damage, caster, held->GetIndex(), origin, dir, lookAhead, trigger, env, missile, t);
        // Returns even when nothing is held: such a key never falls through to the normal targets.
        return;
    }
    switch (style) {
        case 1: CalcSingleTarget(damage, caster, caster, origin, dir, lookAhead, trigger, env, missile, t); break;
        case 0: CalcSingleTarget(damage, caster, p2, origin, dir, lookAhead, trigger, env, missile, t); break;
        case 2:
            // The direction comes from p2 and replaces the one taken from the missile or the
            // caster; only the origin is kept.
            if (p1 == -2)
                CalcMultiTarget(damage, caster, c->GetMap(), const_cast<SZone*>(c->GetZone()), origin, p2 & 0xFFFF,
                                lookAhead, trigger, env, missile, t);
            break;
        case 3: {
            const SLogicVector point(p1, p2, p3);
            SMap* map = c->GetMap();
            // A point outside the map's zones hits nothing.
            if (!map->GetZone(point.x, point.y)) return;
            CalcMultiTarget(damage, caster, map, nullptr, point, dir, lookAhead, trigger, env, missile, t);
            break;
        }
        default: break;
    }
}

void SSkill::Apply(SDamageHelper* damage, i32 caster, i32 p1, i32 p2, i32 p3, i32 missile, i32 trigger, i32 castTime,
                   i32 hitParam) {
    if (!damage) return;
    SNpc* c = Live(caster);
    SSkillAttrQueryer row(m_id);
    // When Calc switched the group off, or caster, map or row is gone, the buffer is still flushed
    // but the skill adds no effects of its own.
    if (!damage->IsCurGroupNeedApply() || !c || !c->GetMap() || !row.IsValid()) {
        damage->Apply();
        return;
    }
    const SMotionSkillDmgKeyFrame* key = KeyOf(c, trigger);
    if (row.Int(skill_attr_style) == 0 && (p1 != -1 || !OnMapOf(c, p2))) return;
    SLogicVector origin = c->GetPos();
    i32 facing = static_cast<i32>(c->GetDir());
    // A missile's effects start from where it is now, unlike Calc, which aims from where it last
    // cast.
    if (const SMissle* m = SGetMissle(missile)) origin = m->GetPos(), facing = m->GetHeading();
    const i32 t = static_cast<i32>(static_cast<i64>(castTime) * (100 + m_castTimeScale) / 100);
    CastSummonSkill(caster, origin, facing, trigger);
    SMissleSet* missles = SGetMissleSet();
    // One seed serves all missiles of this hit and is passed on with each sync, so both sides work
    // from the same number.
    const u32 seed = missles ? missles->GenMissleSeed() : 0;
    if (missles && CastMissle(2, seed, caster, p1, p2, p3, missile, trigger, t, hitParam))
        SyncMissleApply(caster, p1, p2, p3, missile, trigger, t, hitParam, seed, 2);
    if (trigger == -1) {
        ApplyStatus(row, caster, caster, 1);
    } else if (key) {
        const i32 keyStatus = key->I32(key_self_status);
        // A key status of 190 is not added as an id: it applies the skill's own status to the
        // caster, as trigger -1 does.
        if (keyStatus == 190) {
            ApplyStatus(row, caster, caster, 1);
        } else {
            const i32 id = m_selfStatus != -1 ? m_selfStatus : keyStatus;
            // The skill's id replaces the key's, but its chance is added to it: 30 on the key and
            // 20 on the skill make 50 percent.
            const i32 chance = key->U8(key_self_status_prob) + (m_selfStatusProb != -1 ? m_selfStatusProb : 0);
            if (id > 0 && SLogicRandPercent(chance)) c->AddStatusTo(c, static_cast<u32>(id), m_id, -2);
        }
    }
    SSkillMgr* mgr = SGetSkillMgr();
    // Opens the list of attacked actors that the missiles below read. It has to stay open until
    // EndCalcAttacked after the catch.
    if (mgr) mgr->BeginCalcAttacked();
    const i32 g = damage->GetApplyIdx();
    const i32 threat = GetThreat();
    i32 kills = 0;
    u32 speedKill = 0;
    i32 catchEf = row.Int(skill_attr_catchef), caughtAct = row.Int(skill_attr_catched_actid);
    // With a key both catch settings come from it, and the template's are ignored even where the
    // key has none.
    if (key) catchEf = key->I32(key_catch_ef), caughtAct = key->I32(key_caught_act);
    std::vector<i32> struck;
    for (i32 i = 0; i < damage->GetGroupRecordNum(g); ++i) {
        // Works on a copy, so changes ApplyTarget makes to the record's own fields do not reach
        // the buffer.
        SDamageRecord rec = *damage->GetRecord(g, i);
        // Must stay ahead of Live below, whose result is used without a null test: an earlier
        // record of this loop may have removed the actor.
        if (!rec.Victim().IsValidToNpc(caster)) continue;
        SNpc* v = Live(rec.victimIdx);
        // Taken before the damage, so a victim with several records counts as killed only by the
        // one that finished it.
        const u32 wasDead = v->IsDead();
        const i32 lifeBefore = v->GetLife();
        ApplyTarget(&rec, caster, rec.victimIdx, trigger);
        if (mgr) mgr->AddAttacked(rec.victimIdx, i);
        // A victim can have more than one record, such as a hit and its pause, but should be
        // weighed once for the catch.
        if (catchEf == 1 && std::find(struck.begin(), struck.end(), rec.victimIdx) == struck.end())
            struck.push_back(rec.victimIdx);
        if (!rec.dodged && rec.hurtType != 4 && v != c && threat >= 0) v->OnSkillThreat(caster, CalcThreat(rec.life));
        if (v->IsHitContriable() && v->IsDead() && !wasDead) {
            ++kills;
            // True when this single record covered all the life that was left: 300 left and a hit
            // of 350 counts.
            if (lifeBefore <= rec.life) speedKill = 1;
        }
    }
    // Six or more kills count as a multikill and one to five as a final kill. The instant kill
    // below is reported in addition to either.
    if (kills > 5) OnHonorMultikill(c, damage, kills);
    else if (kills >= 1) OnHonorFinalKill(c, damage);
    if (speedKill) OnHonorImekill(c, damage);
    // Catch effect 1: the attacked target nearest to a caster that holds nothing, among those it can catch.
    SNpc* prey = nullptr;
    if (catchEf == 1 && !c->GetCatched()) {
        // -1 stands for no candidate yet. The choice comes after all the damage, so CanbeCatchedBy
        // judges the victims in the state the hit left them in.
        i64 best = -1;
        for (const i32 idx : struck) {
            SNpc* v = Live(idx);
            if (!v || !v->CanbeCatchedBy(c)) continue;
            const i64 d = Sq(static_cast<i64>(v->GetX()) - c->GetX()) + Sq(static_cast<i64>(v->GetY()) - c->GetY()) +
                          Sq(static_cast<i64>(v->GetZ()) - c->GetZ());
            if (best < 0 || d < best) best = d, prey = v;
        }
    }
    if (mgr && missles) {
        const auto& attacked = mgr->GetAttacked();
        auto aimAt = [&](i32 mode, const std::pair<i32, i32>& entry) {
            const SDamageRecord* rec = damage->GetRecord(g, entry.second);
            const i32 hitDir = rec ? rec->dir : 0;
            // The hit direction goes in the upper 16 bits and pitch 0 in the lower, the layout
            // FetchExtraDir unpacks for p1 = -1. The direction 16384 becomes 0x40000000.
            const i32 aim = static_cast<i32>(static_cast<u32>(hitDir) << 16);
            if (CastMissle(mode, seed, caster, -1, entry.first, aim, missile, trigger, castTime, hitDir))
                SyncMissleApply(caster, -1, entry.first, aim, missile, trigger, castTime, hitDir, seed, mode);
        };
        for (const auto& entry : attacked) aimAt(1, entry);
        // Mode 4 goes to one attacked actor at random, after mode 1 went to each of them. The
        // empty test keeps the random pick from a range of 0.
        if (!attacked.empty()) aimAt(4, attacked[SLogicRand(static_cast<i32>(attacked.size()))]);
    }
    if (catchEf == 1 && prey) {
        const i32 victim = prey->GetIndex();
        // ForceCatched can change the actor store, so the index is compared with prey before and
        // after it. Success also requires that the catcher really is this caster.
        if (Live(victim) == prey) prey->ForceCatched(c, static_cast<u32>(caughtAct), 0);
        if (Live(victim) == prey && prey->GetCatcher() == c) c->OnCatchSucess(victim);
        else c->OnCatchFailed();
    } else if (catchEf == 1) {
        c->OnCatchFailed();
    }
    if (mgr) mgr->EndCalcAttacked();
    damage->SyncHonor(caster, 0, m_id);
    // The buffer is flushed only after statuses, missiles, honors and the catch, which still read
    // its records.
    damage->Apply();
    if (CanAtkMissle()) AtkMultiMissle(caster, c->GetMapIndex(), c->GetZoneIndex(), origin, facing, trigger);
}

void SSkill::DeCast(i32 npc) const {
    // Only style 1 leaves a status tied to the skill being held, so other styles have nothing to
    // undo here.
    SSkillAttrQueryer row(m_id);
    if (row.IsValid() && row.Int(skill_attr_style) == 1) DeppendStatus(row, npc);
}

// ---- aim ----

u32 SSkill::FetchExtraDir(const SLogicVector& from, i32 p1, i32 p2, i32 p3, i32& dir, i32& pitch) {
    // Direction in p2 and pitch in p3 for -2; for -1 both are packed into p3, direction in the
    // upper half.
    if (p1 == -2 || p1 == -1) {
        if (p1 == -2) dir = p2, pitch = p3;
        else dir = static_cast<i32>(static_cast<u32>(p3) >> 16), pitch = p3 & 0xFFFF;
        // Pitch is limited to a quarter turn either side of level, choosing the nearer end: 20000
        // becomes 16384 and 40000 becomes 49152.
        if (pitch > 32767 && pitch < 49152) pitch = 49152;
        else if (pitch >= 16385 && pitch <= 32767) pitch = 16384;
        return 1;
    }
    dir = g_MathUtility.RotByZAxis(p1 - from.x, p2 - from.y);
    pitch = 0;
    return 1;
}

u32 SSkill::ZeroExtraPitch(i32& p1, i32&, i32& p3) {
    // Clears the pitch and keeps the direction. An aimed point carries no pitch and stays as it
    // is.
    if (p1 == -2) p3 = 0;
    else if (p1 == -1) p3 = static_cast<i32>(static_cast<u32>(p3) & 0xFFFF0000u);
    return 1;
}

i32 SSkill::DetectSkillDir(SNpc* caster, SNpc* target, const SLogicVector* pos) const {
    if (!caster) return 0;
    const SLogicVector& from = caster->GetPos();
    const SLogicVector* to = pos ? pos : target ? &target->GetPos() : nullptr;
    // A goal straight above, below or on the caster has no direction, so the current facing is
    // used.
    if (!to || (to->x == from.x && to->y == from.y)) return static_cast<i32>(caster->GetDir());
    return g_MathUtility.RotByZAxis(to->x - from.x, to->y - from.y);
}

i32 SSkill::SelectSkillParam(SNpc* caster, SNpc* target, const SLogicVector* pos, i32 dir, i32 pitch, i32& p1, i32& p2,
                             i32& p3) const {
    // Builds the p1, p2, p3 that CanCastSkill and Cast expect. Returns 0 when they are filled;
    // other values mean failure and leave them untouched.
    SSkillAttrQueryer row(m_id);
    if (!caster || !row.IsValid() || row.Int(skill_attr_act_style) == 1) return 1;
    const u32 mask = static_cast<u32>(row.Int(skill_attr_target));
    switch (row.Int(skill_attr_style)) {
        case 0: {
            SNpc* t = nullptr;
            // The order of preference is the given target, then the caster itself if the mask
            // allows it, then the nearest attackable actor toward dir, which is tried only when a
            // position was given.
            if (target && caster->IsAttackTarget(target->GetIndex(), mask)) t = target;
            else if (mask & 1) t = caster;
            else if (pos) t = Live(FindDirAtkable(caster->GetIndex(), dir));
            if (!t) return skill_string_targetneeded;
            // Direction 16384 with pitch 100 packs to 0x40000064.
            p1 = -1, p2 = t->GetIndex(), p3 = static_cast<i32>(static_cast<u32>(dir & 0xFFFF) << 16 | (pitch & 0xFFFF));
            return 0;
        }
        case 2: p1 = -2, p2 = dir & 0xFFFF, p3 = pitch; return 0;
        case 3:
            if (!pos) return 1;
            p1 = pos->x, p2 = pos->y, p3 = pos->z;
            return 0;
        default: p1 = p2 = p3 = 0; return 0;
    }
}

i32 SSkill::DetectSkillParam(SNpc* caster, SNpc* target, const SLogicVector* pos, i32& p1, i32& p2, i32& p3,
                             i32*) const {
    if (!caster) return 1;
    return SelectSkillParam(caster, target, pos, DetectSkillDir(caster, target, pos), 0, p1, p2, p3);
}

i32 SSkill::FindDirAtkable(i32 caster, i32 dir) const {
    SNpc* c = Live(caster);
    SMap* map = c ? c->GetMap() : nullptr;
    SSkillAttrQueryer row(m_id);
    if (!map || !row.IsValid()) return -1;
    const SZone* own = c->GetZone();
    if (!own) return -1;
    const u32 mask = static_cast<u32>(row.Int(skill_attr_target));
    // The search looks twice as far as the skill reaches, so the result may still be out of range
    // for the cast itself.
    const i64 reach2 = Sq(2 * static_cast<i64>(GetDoSkillRadius()));
    SDirSkillFilterParam fan;
    // A quarter turn in total, 45 degrees to each side of dir.
    fan.dir = dir, fan.param1 = 16384;
    i32 best = -1;
    i64 bestD = 0;
    auto scan = [&](SZone* z) {
        z->SkillRestartIterNpc();
        for (SNpc* n = z->SkillIterNpc(); n; n = z->SkillIterNpc()) {
            if (n == c || n->IsRemoved() || std::abs(n->GetZ() - c->GetZ()) > 500) continue;
            if (!c->IsAttackTarget(n->GetIndex(), mask)) continue;
            const i64 d = c->DistanceSquareTo(n->GetIndex());
            if (d > reach2) continue;
            if (!SSkillTargetFilter::InSpread(c->GetPos(), n->GetPos(), n->GetR(), &fan)) continue;
            // Keeps the nearest; at equal distance the one found first stays, which favours the
            // caster's own zone because it is scanned first.
            if (best == -1 || d < bestD) best = n->GetIndex(), bestD = d;
        }
    };
    scan(const_cast<SZone*>(own));
    // The own zone and up to eight neighbours are covered. A neighbour that does not exist comes
    // back null.
    for (u32 k = 0; k < 8; ++k)
        if (SZone* z = map->GetConnectedZone(own, k)) scan(z);
    return best;
}

void SSkill::GetAiAtkInfo(i32& height, i32& reach, i32& angle, SNpc* npc) const {
    SSkillAttrQueryer row(m_id);
    height = row.Int(skill_attr_attack_h);
    reach = GetDoSkillRadius() + (npc ? npc->GetR() : 0);
    // 65536 is a full turn, meaning no need to face the target, and it stays when neither template
    // nor key gives an angle.
    angle = 65536;
    if (row.IsValid()) {
        const i32 f = row.Int(skill_attr_filter_type), p1 = row.Int(skill_attr_filter_param1),
                  p2 = row.Int(skill_attr_filter_param2);
        // For a ring the reach is the middle of its band, so the AI does not stand with the target
        // in the hole: 200 and 400 give 300. A box is turned into the angle its width spans at
        // full reach.
        if (f == 2) angle = p1;
        else if (f == 3) reach = (p1 + p2) / 2;
        else if (f == 1) angle = g_MathUtility.AngleAtan(row.Int(skill_attr_attack_radius), p1);
    }
    // The AI judges by the key of trigger 0. Where the key names a reach it replaces the one
    // above, the actor's radius included.
    const SMotionSkillDmgKeyFrame* key = KeyOf(npc, 0);
    if (!key) return;
    switch (key->I32(key_range_shape)) {
        case 1: height = KeyS(key, 1), angle = KeyS(key, 2), reach = KeyS(key, 0); break;
        case 2: height = KeyS(key, 0), angle = g_MathUtility.AngleAtan(KeyS(key, 2), KeyS(key, 1)), reach = KeyS(key, 2); break;
        case 3: reach = KeyS(key, 0); break;
        case 4: height = KeyS(key, 2), reach = (KeyS(key, 1) + KeyS(key, 0)) / 2; break;
        default: break;
    }
    // The attack's own movement up to its first hit lengthens the reach: a step of dx 30, dy 40 at
    // or before that time adds 50.
    const i32 motion = SNpcAttackId2ActId(GetActionId());
    const SMotionData* m = motion < 0 ? nullptr : npc->GetActData(static_cast<u32>(motion));
    if (!m) return;
    for (const SMotionTransKeyFrame& tk : m->trans)
        if (tk.frame <= key->FirstTime())
            reach += g_MathUtility.Sqrt(Sq(tk.dx) + Sq(tk.dy));
}
