/*
 * Flies missiles tick by tick and turns what they touch into skill hits. Activate ages a missile,
 * ends it when its launcher, target or life conditions fail, and hands it to OnWait or OnFly.
 * OnFly updates the speeds and calls StepFly, which computes a displacement, searches along it for
 * collisions, and then moves through MoveTo, which keeps position and map zone in step. Hits pass
 * through CollideNpc to the skill's damage and the sub-skill casts. Ending goes through DoVanish,
 * which marks the object as vanished without releasing it, and changes reach clients as packed
 * messages broadcast from the missile's zone.
 */
#include "world/combat/missle.h"

#include <cstdlib>
#include <cstring>

#include "nav/map_geometry.h"
#include "platform/time.h"
#include "world/combat/combat_modules.h"
#include "world/combat/missleset.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_mgr.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/statistic/world_statistic.h"

namespace {

// A full turn in angle units: a quarter is 16384, half 32768. Sines, cosines and direction
// components are scaled by 65536 too, hence the shifts by 16 after products.
constexpr i32 kTurn = 65536;

// The C++ remainder keeps the sign of its left side, so -100 stays -100 and needs a turn added to
// become 65436.
i32 Wrap(i32 a) {
    a %= kTurn;
    return a < 0 ? a + kTurn : a;
}

// The actor of a slot while it carries the stored unique id, is not being removed and stands on the map.
SNpc* NpcOn(i32 index, u32 id, i32 mapIndex) {
    // Id 0 stands for no stored actor. For other ids the index alone is not enough: comparing the
    // unique id turns away a different actor that now occupies the slot.
    if (id == 0 || mapIndex < 0) return nullptr;
    SNpc* n = SNpcStore::GetNpc(index);
    return n && n->GetID() == id && !n->IsRemoved() && n->GetMapIndex() == mapIndex ? n : nullptr;
}

// Each component is widened before squaring, because 50000 squared is already beyond a signed
// 32-bit value.
i64 Len3(const SLogicVector& v) {
    return g_MathUtility.Sqrt(static_cast<i64>(v.x) * v.x + static_cast<i64>(v.y) * v.y + static_cast<i64>(v.z) * v.z);
}

// The Put helpers advance the caller's pointer and keep the low bits of the value, so negative
// numbers travel in two's complement. memcpy is used because message fields are not aligned.
void Put8(u8*& p, u32 v) { *p++ = static_cast<u8>(v); }
void Put16(u8*& p, u32 v) {
    const u16 x = static_cast<u16>(v);
    std::memcpy(p, &x, 2), p += 2;
}
void Put32(u8*& p, u32 v) { std::memcpy(p, &v, 4), p += 4; }

SSkill* DescSkill(u32 id) {
    SSkillMgr* mgr = SGetSkillMgr();
    return mgr && id != 0 ? mgr->GetDescSkill(id) : nullptr;
}

// A sub-skill id in its own range, else 0.
u32 SubId(i32 id) { return id >= 1 && id <= 4000 ? static_cast<u32>(id) : 0; }

// The owner's own instance of a skill id, else the description instance.
SSkill* Resolve(u32 id, SNpc* owner) {
    if (id == 0) return nullptr;
    SSkill* s = owner ? owner->GetSkillList()->FindSameSubSkill(id) : nullptr;
    return s ? s : DescSkill(id);
}

}  // namespace

// ---- life cycle ----

u32 SMissle::Init(i32 index, u32 key, u32 templateId) {
    *this = SMissle();
    // Identity is written after the reset above, which would wipe it, and before LoadFromTemplate,
    // which reads m_template.
    m_magic = kMagic;
    m_index = index;
    m_key = key;
    m_template = templateId;
    // Free entries hold -1, which matches no actor index in CheckCanDamage.
    for (i32& s : m_stack) s = -1;
    return LoadFromTemplate();
}

// Copies the columns that change during flight into members; fixed ones are read from the template
// when needed. Answers 0 for an unknown template before touching a field.
u32 SMissle::LoadFromTemplate() {
    SMissleAttrQueryer row(m_template);
    if (!row.IsValid()) return 0;
    m_kind = row.Int(missle_move_kind);
    m_startWait = row.Int(missle_startwaittime);
    if (m_startWait < 0) m_startWait = 0;
    m_hitsLeft = row.Int(missle_max_hitcount);
    m_speed = row.Int(missle_speed);
    m_zspeed = row.Int(missle_zspeed);
    m_zacc = row.Int(missle_zacceleration);
    m_acc = row.Int(missle_accelerate);
    m_radius = row.Int(missle_colide_range);
    m_height = row.Int(missle_mcolide_z);
    m_life = row.Int(missle_lifetime);
    m_distLimit = row.Int(missle_max_flyed_dist);
    m_scale[0] = row.Int(missle_com_moveline_scale_x);
    m_scale[1] = row.Int(missle_com_moveline_scale_y);
    m_scale[2] = row.Int(missle_com_moveline_scale_z);
    m_dmgP = row.Int(missle_atkp);
    // This adds to the current rotation, so loading again without Init's reset would count the
    // template's angles twice.
    ModMoveLineRotation(row.Int(missle_com_moveline_yaw), row.Int(missle_com_moveline_pitch),
                        row.Int(missle_com_moveline_rol));
    return 1;
}

i32 SMissle::Col(i32 col) const { return SMissleAttrQueryer(m_template).Int(col); }

// A height of -1 borrows the radius, and the result is at least 48: radius 30 with height -1 gives
// 48, height 200 stays 200.
i32 SMissle::GetH() const {
    i32 h = m_height == -1 ? GetRadius() : m_height;
    return h < 48 ? 48 : h;
}

i32 SMissle::GetSubSkill() const { return static_cast<i32>(SubId(Col(missle_subskill_id))); }

SMap* SMissle::Map() const {
    SMap* m = SMapPool::GetMap(m_mapIndex);
    return m && m->IsValid() ? m : nullptr;
}

SZone* SMissle::Zone() const {
    SMap* m = Map();
    return m ? m->GetZone(m_zoneIndex) : nullptr;
}

SNpc* SMissle::LiveTarget() const { return NpcOn(m_target, m_targetId, m_mapIndex); }
SNpc* SMissle::LiveLauncher() const { return NpcOn(m_launcher, m_launcherId, m_mapIndex); }

// ---- creator setters ----

void SMissle::SetLauncher(i32 npc) {
    SNpc* n = SNpcStore::GetNpc(npc);
    // An index without an actor is stored as -1 with id 0, which CollideNpc and CastSubSkill read
    // as having no launcher. A launcher that leaves later keeps its index here, and LiveLauncher
    // answers null for it.
    m_launcher = n ? npc : -1;
    m_launcherId = n ? n->GetID() : 0;
}

void SMissle::SetTarget(i32 npc) {
    SNpc* n = SNpcStore::GetNpc(npc);
    m_target = n ? npc : -1;
    m_targetId = n ? n->GetID() : 0;
}

void SMissle::SetDir(const SLogicVector& dir) {
    m_dirv = dir;
    // A purely vertical direction has no bearing, so the previous heading is kept.
    if (dir.x != 0 || dir.y != 0) m_heading = g_MathUtility.RotByZAxis(dir.x, dir.y);
}

void SMissle::ModMoveLineRotation(i32 yaw, i32 pitch, i32 roll) {
    m_yaw = Wrap(m_yaw + yaw), m_pitch = Wrap(m_pitch + pitch), m_roll = Wrap(m_roll + roll);
}

void SMissle::SetMoveLineRotation(i32 yaw, i32 pitch, i32 roll) {
    m_yaw = Wrap(yaw), m_pitch = Wrap(pitch), m_roll = Wrap(roll);
}

void SMissle::MoveStartWaitTime(i32 delta) {
    m_startWait += delta;
    if (m_startWait < 0) m_startWait = 0;
}

// Rescales speed, vertical speed and move-line scales by (base + delta) / base, where base is the
// template's speed: base 20 and delta 5 turn a speed of 40 into 50. A template speed of 0 leaves
// everything alone, since it is the divisor.
void SMissle::ModiSpeed(i32 delta) {
    const i32 base = Col(missle_speed);
    if (base == 0) return;
    auto scale = [&](i32& v) { v = static_cast<i32>(static_cast<i64>(v) * (base + delta) / base); };
    scale(m_speed), scale(m_zspeed);
    for (i32& s : m_scale) scale(s);
}

void SMissle::ResetMovelineProb(i32 x, i32 y, i32 z, i32 vx, i32 vy, i32 vz, i32 activeKey, i32 frame,
                                i32 speedLimit) {
    m_pos = SLogicVector(x, y, z);
    m_vel[0] = vx, m_vel[1] = vy, m_vel[2] = vz;
    m_activeKey = activeKey, m_frame = frame, m_speedLimit = speedLimit;
}

// ---- operations while it lives ----

void SMissle::ModiSpeedPSync(i32 percent) {
    if (Col(missle_speed) == 0) return;
    // With the limit flag off, OnFly no longer pulls the scaled speed back between the template's
    // minimum and maximum.
    m_speedLimit = 0;
    auto scale = [&](i32& v) { v = static_cast<i32>(static_cast<i64>(v) * percent / 100); };
    scale(m_speed), scale(m_zspeed);
    for (i32& s : m_scale) scale(s);
    BroadcastBasicProb();
}

// Adds delta to the heading and rebuilds the horizontal direction from it; the vertical component
// is kept.
void SMissle::ForceTurn(i32 delta) {
    i32 h = m_heading + delta;
    while (h > 65535) h -= 65535;
    while (h < 0) h += 65535;
    m_heading = h;
    m_dirv = SLogicVector(g_MathUtility.AngleCos(h), g_MathUtility.AngleSin(h), m_dirv.z);
    BroadcastBasicProb();
}

// Tells the zone first, then ends the missile with the sub-skills timed for its end. The last
// message byte tells how it goes: 0 here, 1 followed by an actor id in ForceVanishFollow, 2 for a
// plain removal.
void SMissle::ForceCollideDead() {
    u8 msg[6], *p = msg;
    Put8(p, 0x5F), Put32(p, m_key), Put8(p, 0);
    Send(Zone(), msg, sizeof msg);
    DoVanish(1);
}

void SMissle::ForceVanishFollow(u32 npcId) {
    u8 msg[10], *p = msg;
    Put8(p, 0x5F), Put32(p, m_key), Put8(p, 1), Put32(p, npcId);
    Send(Zone(), msg, sizeof msg);
    // No end sub-skills are cast on this path.
    DoVanish(0);
}

// A missile close to its end is not worth announcing: with a maximum of 100 it is still sent at
// age 19 (81 left) but not at age 20. A maximum of -1 means no limit.
u32 SMissle::NeedSync() const {
    const i32 max = GetMaxLifeTime();
    return max == -1 || max - m_age > 80 ? 1 : 0;
}

void SMissle::OnAtking() {
    if (m_atkCounted) return;
    SNpc* l = LiveLauncher();
    if (!l || l->GetType() != npc_type_player) return;
    // Set after the launcher is confirmed as a player, so a call made while that fails does not
    // use up the single count of this missile.
    m_atkCounted = 1;
    SMap* map = Map();
    if (SWorldStatisticMgr* stat = SGetWorldStatistic()) stat->SkillAtkChg(m_skillId, map && !map->IsPVP() ? 1 : 0);
}

// Ends the missile without end sub-skills when it vanishes on collision and has no hits left. A
// hit count that began as 0 passes this test as well, so such a missile ends at its first
// collision.
void SMissle::DoCollision() {
    if (Col(missle_colide_vanlish) && m_hitsLeft == 0) DoVanish(0);
    else if (!m_vanished) m_state = missle_state_fly;
}

// ---- messages ----

u32 SMissle::PackAll(u8* buf) const {
    // With three scales and three velocities the kind 5 form takes 52 bytes and the other 47;
    // callers give a buffer of 64. Clients read by position, so order and widths are part of the
    // protocol.
    u8* p = buf;
    if (m_kind == 5) {
        Put8(p, 0x5D), Put32(p, m_key), Put16(p, m_template), Put16(p, m_skillId), Put32(p, m_launcherId);
        Put32(p, m_targetId), Put32(p, static_cast<u32>(m_age));
        for (i32 s : m_scale) Put8(p, static_cast<u32>(s));
        Put16(p, m_yaw), Put16(p, m_pitch), Put16(p, m_roll);
        Put32(p, m_pos.x), Put32(p, m_pos.y), Put32(p, m_pos.z);
        for (i32 v : m_vel) Put16(p, static_cast<u32>(v));
        // No active control key is sent as 0xFF.
        Put8(p, m_activeKey < 0 ? 0xFF : m_activeKey), Put16(p, m_frame), Put8(p, m_speedLimit);
    } else {
        Put8(p, 0x5C), Put32(p, m_key), Put16(p, m_template), Put16(p, m_skillId);
        Put32(p, m_pos.x), Put32(p, m_pos.y), Put32(p, m_pos.z);
        Put32(p, m_dirv.x), Put32(p, m_dirv.y), Put32(p, m_dirv.z);
        Put16(p, m_speed), Put16(p, m_zspeed), Put32(p, m_launcherId), Put32(p, m_targetId), Put16(p, m_age);
    }
    return static_cast<u32>(p - buf);
}

void SMissle::Send(SZone* zone, const u8* msg, u32 len) const {
    if (zone) zone->BroadCast(msg, len, -1, 0, 0);
}

void SMissle::SyncAll(i32 player) {
    if (m_vanished || !NeedSync()) return;
    u8 buf[64];
    SSkillSendToPlayer(player, buf, PackAll(buf));
}

void SMissle::SyncAll(SZone* zone) {
    if (m_vanished || !NeedSync()) return;
    u8 buf[64];
    const u32 n = PackAll(buf);
    if (zone) zone->SendMsgToZonePlayer(buf, n, -1, 0, 0);
}

// Unlike SyncAll this skips NeedSync, so a missile near its end is announced too.
void SMissle::BroadcastAll() {
    if (m_vanished) return;
    u8 buf[64];
    Send(Zone(), buf, PackAll(buf));
}

void SMissle::SyncRmv(i32 player) {
    u8 msg[6], *p = msg;
    Put8(p, 0x5F), Put32(p, m_key), Put8(p, 2);
    SSkillSendToPlayer(player, msg, sizeof msg);
}

void SMissle::BroadcastRmv() {
    u8 msg[6], *p = msg;
    // A missile stopped by the map reports the same reason as ForceCollideDead; m_blocked is set
    // in StepFly when the move fails.
    Put8(p, 0x5F), Put32(p, m_key), Put8(p, m_blocked ? 0 : 2);
    Send(Zone(), msg, sizeof msg);
}

void SMissle::BroadcastBasicProb() {
    u8 msg[32], *p = msg;
    if (m_kind == 5) {
        Put8(p, 0x5E), Put32(p, m_key), Put32(p, m_pos.x), Put32(p, m_pos.y), Put32(p, m_pos.z);
        for (i32 v : m_vel) Put16(p, static_cast<u32>(v));
        Put8(p, m_activeKey < 0 ? 0xFF : m_activeKey), Put16(p, m_frame), Put8(p, m_speedLimit);
    } else {
        Put8(p, 0x60), Put32(p, m_key), Put32(p, m_pos.x), Put32(p, m_pos.y), Put32(p, m_pos.z);
        Put16(p, m_speed), Put16(p, m_zspeed), Put8(p, m_speedLimit);
    }
    Send(Zone(), msg, static_cast<u32>(p - msg));
}

// ---- the tick ----

void SMissle::Activate() {
    if (m_vanished || m_index < 0 || m_zoneIndex == -1) return;
    // Index and id are cleared together, so from here on the missile counts as one without a
    // target.
    if (m_targetId != 0 && !LiveTarget()) m_target = -1, m_targetId = 0;
    if (IsOverdue()) {
        DoVanish(1);
        return;
    }
    const i32 maxLife = GetMaxLifeTime();
    // Tested before the age goes up: with a maximum of 5, ticks entered at ages 0 to 4 run and the
    // one entered at 5 ends the missile.
    if (maxLife != -1 && maxLife <= m_age && m_state != missle_state_vanish) {
        ProcessApobiosis();
        return;
    }
    ++m_age;
    // A wait of 3 ends in the tick that brings the age to 3. DoFly changes the state before the
    // dispatch below, so the missile already moves in that tick.
    if (m_age >= m_startWait) {
        if (m_state == missle_state_vanish) return;
        u32 may = 1;
        if (m_kind == 2 && m_launcherId != 0) may = SNpcStore::GetNpc(m_launcher) ? 1 : 0;
        if (may) DoFly();
        else DoVanish(1);
    }
    if (m_state == missle_state_wait) OnWait();
    else if (m_state == missle_state_fly) OnFly();
}

// A missile without a launcher passes. Otherwise the launcher must live on the same map, at most
// one zone away on either axis: from zone (4,4), (5,5) passes and (6,4) fails.
u32 SMissle::LauncherCheckFails() const {
    if (m_launcherId == 0) return 0;
    SNpc* l = LiveLauncher();
    const SZone* lz = l ? l->GetZone() : nullptr;
    const SZone* mz = Zone();
    if (!lz || !mz) return 1;
    const SZonePos a = lz->GetZonePos(), b = mz->GetZonePos();
    return std::abs(a.x - b.x) > 1 || std::abs(a.y - b.y) > 1 ? 1 : 0;
}

u32 SMissle::IsOverdue() const {
    if (LauncherCheckFails()) return 1;
    // Through age 9 the launcher is the sole condition; the ties to the target's state count from
    // age 10.
    if (m_age <= 9) return 0;
    SMissleAttrQueryer row(m_template);
    if (row.Int(missle_followhurtaway)) {
        SNpc* t = LiveTarget();
        if (!t || !t->IsHurtawaySkying()) return 1;
    }
    if (row.Int(missle_followskillstate)) {
        SNpc* t = LiveTarget();
        // The missile lasts while its target is still casting the very skill that made it.
        if (!t || t->GetAction()->GetCurCastingSkill() != m_skillId || t->IsCurSkillDone()) return 1;
    }
    return 0;
}

void SMissle::ProcessApobiosis() {
    // One last search on the spot. If it spends the last hit of a missile that vanishes on
    // collision, ProcessCollision has already ended it, and the DoVanish below returns without
    // casting.
    if (Col(missle_autoexplode)) CheckCollision(SLogicVector(0, 0, 0), 0);
    DoVanish(1);
}

void SMissle::DoFly() {
    if (m_state == missle_state_fly) return;
    m_state = missle_state_fly;
    // Distance is measured from where flight begins, not from where the missile was created.
    m_startPos = m_pos;
    m_shape = SNavBaseShape();
    m_shape.type = SSHAPE_CAPSULE;
    m_shape.pos = m_pos;
    m_shape.a = GetH(), m_shape.b = GetRadius(), m_shape.angle = m_heading, m_shape.d = 1;
}

void SMissle::DoVanish(u32 cast) {
    // A missile that has vanished is left alone, so its spawn counter is not lowered a second
    // time.
    if (m_vanished) return;
    m_state = missle_state_vanish;
    if (m_spawnId != -1)
        if (SMap* map = Map()) map->GetSpawner().DecSpawnCounter(m_spawnId);
    if (cast) CastSubSkills(1, LiveTarget());
    m_vanished = 1;
}

void SMissle::OnWait() {
    if (Col(missle_mcolide_flag) & missle_cf_no_wait_search) return;
    const i32 r = CheckCollision(SLogicVector(0, 0, 0), 0);
    // Result 2 means the map or zone is gone. A hit ends the waiting missile only if its template
    // vanishes on collision and no hits remain; otherwise it goes on waiting.
    if ((r == 1 && Col(missle_colide_vanlish) && m_hitsLeft == 0) || r == 2) DoVanish(0);
}

void SMissle::OnFly() {
    SMissleAttrQueryer row(m_template);
    i32 dz = 0;
    if (row.Int(missle_move_style) != 0) {
        // Climb is the slope's share of the speed plus the vertical speed: speed 100, slope 32768
        // and vertical speed -10 give 40. Move style 0 has no vertical motion of its own.
        dz = static_cast<i32>(static_cast<i64>(m_speed) * m_dirv.z / 65536) + m_zspeed;
        m_zspeed += m_zacc;
    }
    // This tick flies at the speed before acceleration; the changed value serves the next tick.
    const i32 s = m_speed;
    m_speed += m_acc;
    if (m_speedLimit) {
        const i32 lo = row.Int(missle_speedmin), hi = row.Int(missle_speedmax);
        // A bound of 0 means that side has no limit.
        if (lo != 0 && m_speed < lo) m_speed = lo;
        if (hi != 0 && m_speed > hi) m_speed = hi;
    }
    m_acc += row.Int(missle_accelerateex);
    // Growth is a share of the current radius in ten-thousandths, so it compounds: radius 500 at
    // rate 200 becomes 510, and the next growth starts from there.
    m_radius += static_cast<i32>(static_cast<i64>(m_radius) * row.Int(missle_colliderange_scale_speed) / 10000);
    const i32 cap = row.Int(missle_colliderange_scale_max);
    if (cap >= 1 && cap < m_radius) m_radius = cap;
    u32 check = (row.Int(missle_mcolide_flag) & missle_cf_no_fly_search) ? 0 : 1;
    // One step's result; false when the flight ends.
    auto after = [&](i32 r) {
        if (r == 1) {
            DoCollision();
            return m_state == missle_state_fly;
        }
        if (r == 2) {
            DoVanish(0);
            return false;
        }
        return true;
    };
    if (m_kind == 1 || m_kind == 4) {
        i32 g = 2 * GetRadius();
        if (g < 4096) g = 4096;
        // Long flights of these kinds are cut into steps of at least 4096. Speed 10000 with radius
        // 1000 gives two steps of 4096 and a rest of 1808; a climb of 7 is shared as 3, 3 and 1,
        // so the totals are kept.
        const i32 n = s / g;
        if (n == 0) {
            after(StepFly(s, check, dz));
            return;
        }
        SLogicVector before = m_pos;
        for (i32 i = 0; i <= n; ++i) {
            // Once a step leaves the missile in place, the remaining steps of this tick are made
            // without a collision search.
            if (i > 0) check = check && !(m_pos == before) ? 1 : 0;
            before = m_pos;
            const i32 r = i < n ? StepFly(g, check, dz / n) : StepFly(s % g, check, dz % n);
            if (!after(r)) return;
        }
        return;
    }
    after(StepFly(s, check, dz));
}

// The displacement is the chord between the orbit angle less a and the orbit angle itself, times
// the radius; the angle then advances by a for the next call.
void SMissle::OrbitDelta(i32 radius, i32 a, i32 dz, SLogicVector& d) {
    const i32 A = m_orbit;
    i32 p = A - a;
    if (p < 0) p += 65535;
    // The heading lies about a quarter turn ahead of the orbit angle, along the tangent of the
    // circle.
    i32 h = A + 16383;
    if (h > 65534) h -= 65535;
    m_dirv = SLogicVector(g_MathUtility.AngleCos(h), g_MathUtility.AngleSin(h), m_dirv.z);
    m_heading = h;
    d.x = static_cast<i32>((static_cast<i64>(g_MathUtility.AngleCos(A) - g_MathUtility.AngleCos(p)) * radius) >> 16);
    d.y = static_cast<i32>((static_cast<i64>(g_MathUtility.AngleSin(A) - g_MathUtility.AngleSin(p)) * radius) >> 16);
    d.z = dz;
    m_orbit = A + a;
    if (m_orbit > 65534) m_orbit -= 65535;
}

void SMissle::StepDelta(i32 step, i32 dz, SLogicVector& d) {
    auto clampA = [](i64 a) { return static_cast<i32>(a < 1 ? 1 : a > 32768 ? 32768 : a); };
    switch (m_kind) {
        case 1:
            d.x = static_cast<i32>((static_cast<i64>(m_dirv.x) * step) >> 16);
            d.y = static_cast<i32>((static_cast<i64>(m_dirv.y) * step) >> 16);
            d.z = dz;
            break;
        // The step becomes an angle: 504 * 65535 / 5040 = 6553, about a tenth of a turn. clampA
        // keeps it between 1 and half a turn.
        case 2: OrbitDelta(800, clampA(static_cast<i64>(step) * 65535 / 5040), dz, d); break;
        case 3: {
            // The circle widens with age: 500 at age 30, and the full 1000 from age 80.
            i32 r = 200 + 10 * m_age;
            if (r > 1000) r = 1000;
            i32 k = 17 * r / 1000;
            const i64 div = static_cast<i64>(k < 1 ? 1 : k) * 360;
            const i32 extra = 2 * m_age < 300 ? 2 * m_age : 300;
            OrbitDelta(r, clampA((static_cast<i64>(step) + extra) * 65535 / div), dz, d);
            break;
        }
        case 4: {
            SNpc* t = LiveTarget();
            // A step of 0 means riding on the target: the attach offset is rotated by the target's
            // direction, and the displacement jumps straight to that place. Without a target the
            // missile stays put.
            if (step == 0) {
                if (!t) break;
                i32 wx = 0, wy = 0, wz = 0;
                g_MathUtility.TransDeltaLocalToWorld(m_attach[0], m_attach[1], m_attach[2],
                                                     static_cast<i32>(t->GetDir()), 0, 0, wx, wy, wz);
                d = SLogicVector(t->GetX() + wx - m_pos.x, t->GetY() + wy - m_pos.y, t->GetZ() + wz - m_pos.z);
                break;
            }
            const i32 every = Col(missle_follow_rechginterval) < 0 ? 4 : Col(missle_follow_rechginterval);
            // With an interval of 4, four moving steps after a re-aim keep the direction and the
            // fifth aims again; 0 aims at every moving step. A negative column counts as 4.
            if (m_reaim++ >= every) {
                m_reaim = 0;
                if (t) {
                    // Aims at half the target's height rather than at its feet.
                    SLogicVector v(t->GetX() - m_pos.x, t->GetY() - m_pos.y, t->GetZ() - m_pos.z + t->GetH() / 2);
                    const i32 limit = Col(missle_follow_chgangle_limit);
                    const i32 b = g_MathUtility.RotByZAxis(v.x, v.y);
                    if (limit > 0 && m_heading != b && (v.x != 0 || v.y != 0)) {
                        const i32 l = static_cast<i32>(static_cast<i64>(limit) * 65536 / 360);
                        i32 h = m_heading;
                        if (h >= b) {
                            // A gap above half a turn means the shorter way runs through zero.
                            // From heading 60000 to bearing 1000 the gap is 59000, so the heading
                            // is raised, not lowered.
                            if (h - b <= 32767) h -= l;
                            else if ((h += l) >= 65536) h -= 65535;
                        } else {
                            if (b - h <= 32767) h += l;
                            else if ((h -= l) < 0) h += 65535;
                        }
                        // The horizontal length is kept while its bearing is replaced, so the
                        // slope towards the target survives the limited turn.
                        const i64 len = g_MathUtility.Sqrt(static_cast<i64>(v.x) * v.x + static_cast<i64>(v.y) * v.y);
                        v.x = static_cast<i32>(g_MathUtility.AngleCos(h) * len / 65536);
                        v.y = static_cast<i32>(g_MathUtility.AngleSin(h) * len / 65536);
                        v.Normalize();
                        m_dirv = v;
                        m_heading = Wrap(h);
                    } else {
                        v.Normalize();
                        SetDir(v);
                    }
                }
            }
            d.x = static_cast<i32>((static_cast<i64>(m_dirv.x) * step) >> 16);
            d.y = static_cast<i32>((static_cast<i64>(m_dirv.y) * step) >> 16);
            // The climb comes from the direction here; the dz passed in is not used.
            d.z = static_cast<i32>((static_cast<i64>(m_dirv.z) * step) >> 16);
            break;
        }
        case 5:
            TriggerMoveline(d);
            d.z += dz;
            break;
        default: break;
    }
}

// Produces one frame of a kind 5 path from the shared motion data: by velocity and acceleration
// while a control key is active, else from the recorded frame. The result is then turned from the
// path's own axes into the world's. Without motion data the displacement is 0.
void SMissle::TriggerMoveline(SLogicVector& d) {
    d = SLogicVector(0, 0, 0);
    const SMissleTemplateSet* set = SMissleTemplates();
    const SNpcMotionSet* motions = GetNpcMotionSet();
    const SMotionData* m = set && motions ? motions->GetComMoveData(set->GetMoveLineIdx(m_template)) : nullptr;
    if (!m) return;
    if (m_activeKey >= 0 && static_cast<size_t>(m_activeKey) < m->ctrls.size()) {
        const SMotionCtrlKeyFrame& k = m->ctrls[static_cast<size_t>(m_activeKey)];
        const i32 a[3] = {k.ax, k.ay, k.az};
        i32 out[3];
        // Constant acceleration over one frame: velocity 10 with acceleration 4 moves 12 and
        // leaves velocity 14. The displacement must be taken before the velocity changes.
        for (i32 i = 0; i < 3; ++i) out[i] = (2 * m_vel[i] + a[i]) / 2, m_vel[i] += a[i];
        d = SLogicVector(out[0], out[1], out[2]);
    } else {
        const i32 last = m->frameCount - 1;
        i32 f = m_frame;
        // Past the end a looping path restarts at frame 0, others stay on the last frame.
        if (f >= last) f = Col(missle_com_moveline_loop) ? 0 : last;
        const SMotionTransKeyFrame* key = nullptr;
        i32 at = -1;
        const i32 n = static_cast<i32>(m->trans.size());
        if (n > 0) {
            // The entry after the current one is tried first; the whole list is scanned only when
            // its frame number is not the wanted one.
            i32 guess = m_frame + 1 < n - 1 ? m_frame + 1 : n - 1;
            if (guess >= 0 && m->trans[static_cast<size_t>(guess)].frame == f) at = guess;
            for (i32 i = 0; at < 0 && i < n; ++i)
                if (m->trans[static_cast<size_t>(i)].frame == f) at = i;
        }
        if (at < 0) return;
        key = &m->trans[static_cast<size_t>(at)];
        m_frame = at;
        // Scales are percentages: 150 turns a recorded 20 into 30.
        d = SLogicVector(m_scale[0] * key->dx / 100, m_scale[1] * key->dy / 100, m_scale[2] * key->dz / 100);
        if (key->yaw != 0 || key->pitch != 0) {
            const i32 h = m_heading + key->yaw;
            const i32 p = g_MathUtility.AngleAtan(m_dirv.z) + key->pitch;
            m_dirv = SLogicVector(g_MathUtility.AngleCos(h), g_MathUtility.AngleSin(h), g_MathUtility.AngeleTan(p));
            m_heading = Wrap(h);
        }
    }
    i32 wx = 0, wy = 0, wz = 0;
    g_MathUtility.TransDeltaLocalToWorld(d.x, d.y, d.z, m_yaw, 65535 - m_pitch, m_roll, wx, wy, wz);
    d = SLogicVector(wx, wy, wz);
    if (Col(missle_com_moveline_autochgdir)) {
        i32 h = m_heading, z = m_dirv.z;
        if (std::abs(d.x) > 16 && std::abs(d.y) > 16) h = g_MathUtility.RotByZAxis(d.x, d.y);
        const i64 hl = g_MathUtility.Sqrt(static_cast<i64>(d.x) * d.x + static_cast<i64>(d.y) * d.y);
        if (hl > 16 && std::abs(d.z) > 16) z = static_cast<i32>(static_cast<i64>(d.z) * 65536 / hl);
        m_dirv = SLogicVector(g_MathUtility.AngleCos(h), g_MathUtility.AngleSin(h), z);
        m_heading = h;
    }
}

// Tests control key i against condition c and answers the frame to go to, or -1 when the key has
// no say.
i32 SMissle::CondMovelineFrame(i32 i, i32 c, const void* motion) {
    const SMotionData* m = static_cast<const SMotionData*>(motion);
    const SMotionCtrlKeyFrame& k = m->ctrls[static_cast<size_t>(i)];
    u32 holds = 0;
    if (k.condType == 2) holds = 1;
    else if (k.condType == 1) holds = k.condParam == c ? 1 : 0;
    else if (k.condType == 3 || k.condType == 4) {
        SMap* map = Map();
        SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
        // Without geometry the type is 2, which neither of the two position conditions accepts.
        const i32 t = geo ? geo->GetLogicPosType(m_pos, nullptr, 0, nullptr, 0) : 2;
        holds = (k.condType == 3 && t == 0) || (k.condType == 4 && t == 1) ? 1 : 0;
    }
    const i32 last = m->frameCount - 1;
    if (holds) {
        if (k.action != 1) return -1;
        // The key's starting velocity is taken only when no key was active. A key that keeps
        // holding, or takes over from another, carries on with the speed built up so far.
        if (m_activeKey < 0) m_vel[0] = k.vx, m_vel[1] = k.vy, m_vel[2] = k.vz;
        m_activeKey = i;
        return k.jumpValue;
    }
    // The active key's condition has ended: it is released, and playback resumes at the frame
    // after its own, capped at the last.
    if (m_activeKey == i) {
        m_activeKey = -1;
        return k.frame + 1 < last ? k.frame + 1 : last;
    }
    return -1;
}

// Chooses the next frame of the path. The active key is asked first, then the keys placed on the
// current frame, where a later answer replaces an earlier one; with no answer the path simply
// advances by one.
i32 SMissle::CondMoveline(i32 c) {
    const SMissleTemplateSet* set = SMissleTemplates();
    const SNpcMotionSet* motions = GetNpcMotionSet();
    const SMotionData* m = set && motions ? motions->GetComMoveData(set->GetMoveLineIdx(m_template)) : nullptr;
    if (!m) return m_frame;
    const i32 last = m->frameCount - 1;
    if (m_frame > m->frameCount) return last;
    i32 r = -1;
    if (m_activeKey >= 0 && static_cast<size_t>(m_activeKey) < m->ctrls.size()) r = CondMovelineFrame(m_activeKey, c, m);
    // The loop stops at the first key beyond the current frame, so the keys must be sorted by
    // frame.
    for (size_t i = 0; i < m->ctrls.size() && m->ctrls[i].frame <= m_frame; ++i) {
        if (m->ctrls[i].frame != m_frame || static_cast<i32>(i) == m_activeKey) continue;
        const i32 v = CondMovelineFrame(static_cast<i32>(i), c, m);
        if (v != -1) r = v;
    }
    if (r == -1) r = m_frame + 1;
    return r < last ? r : last;
}

void SMissle::Turn() {
    const SMissleTemplateSet* set = SMissleTemplates();
    // Successive collisions walk through the template's list of turn angles by the cursor.
    i32 h = m_heading + (set ? set->GetAngleChg(m_template, m_turnCursor) : 0);
    if (h > 65535) h -= 65535;
    if (h < 0) h += 65535;
    m_heading = h;
    m_dirv = SLogicVector(g_MathUtility.AngleCos(h), g_MathUtility.AngleSin(h), m_dirv.z);
    ++m_turnCursor;
}

// Makes one step: displacement, collision search, distance limit, then the move. Answers 0 for
// plain flight, 1 for a hit and 2 when the flight must end; OnFly acts on the answer.
i32 SMissle::StepFly(i32 step, u32 check, i32 dz) {
    if (m_state != missle_state_fly) return 2;
    SMissleAttrQueryer row(m_template);
    SLogicVector d(0, 0, 0);
    if (!m_collideStop && !(step == 0 && m_kind == 1)) StepDelta(step, dz, d);
    i32 result = 0;
    u32 interval = 0;
    if (check) {
        const i32 every = row.Int(missle_damageinterval);
        if (row.Int(missle_colide_stop)) {
            // A missile that stops on collision is held between hits. With an interval of 5 and a
            // hit at age 10, ages 11 to 15 return here and the next search comes at 16.
            if (m_nextCollide != 0 && m_nextCollide >= m_age) return 0;
            const i32 r = CheckCollision(d, d.z);
            if (r == 2) return 2;
            if (r == 1) {
                if (every != 0) m_nextCollide = m_age + every;
                m_collideStop = 1;
                return 1;
            }
            // Nothing is touched any more, so the hold is lifted and the following step gets a
            // displacement again.
            m_nextCollide = 0, m_collideStop = 0;
        } else {
            u32 search = 1;
            if (every != 0) {
                // Here the clock runs on searches, hit or not: interval 5 at age 10 searches again
                // at 15. The interval flag also triggers the sub-skills of time 2 below.
                if (m_nextCollide > m_age) search = 0;
                else m_nextCollide = m_age + every, interval = 1;
            }
            if (search) {
                const i32 r = CheckCollision(d, d.z);
                if (r == 2) return 2;
                if (r == 1) {
                    if (row.Int(missle_colide_vanlish) && m_hitsLeft == 0) return 1;
                    // The turn affects later steps; this one still uses the displacement computed
                    // before the hit.
                    Turn();
                    result = 1;
                }
            }
        }
    }
    if (m_distLimit > 0) {
        if (m_distReached) {
            m_speed /= 2;
        } else {
            // Kind 1 measures the straight line from its start, the others add up the length of
            // their steps.
            if (m_kind == 1) {
                const SLogicVector to(m_pos.x + d.x, m_pos.y + d.y, m_pos.z + d.z);
                m_flown = static_cast<i32>(Len3(SLogicVector(to.x - m_startPos.x, to.y - m_startPos.y, to.z - m_startPos.z)));
            } else {
                m_flown += static_cast<i32>(Len3(d));
            }
            if (m_flown >= m_distLimit) {
                if (m_flown > m_distLimit) {
                    const SLogicVector along = d;
                    d.Extend(along, -(m_flown - m_distLimit));
                }
                m_distReached = 1;
                const i32 oldZ = m_dirv.z;
                if (m_hitDir != -1) {
                    m_dirv = SLogicVector(g_MathUtility.AngleCos(m_hitDir), g_MathUtility.AngleSin(m_hitDir), 0);
                    m_heading = Wrap(m_hitDir);
                    m_yaw = Wrap(m_hitDir);
                }
                // Bit 2 of the flag lets the missile outlive its distance limit; without it the
                // flight ends here.
                if (!(row.Int(missle_represent_flag) & 2)) return 2;
                // The climb as a signed angle: only a shot rising more than about ten degrees ends here.
                i32 climb = g_MathUtility.AngleAtan(oldZ);
                if (climb > 32768) climb -= kTurn;
                if (climb > 1819) {
                    // A limited life is cut to the present age for a steep climb, or to eight more
                    // ticks with extra gravity otherwise. An unlimited life (-1) is left as it is.
                    if (m_life != -1) m_life = m_age;
                } else {
                    m_zacc += row.Int(missle_max_flyed_g);
                    if (m_life != -1) m_life = m_age + 8;
                }
            }
        }
    }
    if (d.x != 0 || d.y != 0 || d.z != 0) {
        if (!CheckBeyondZone(d)) {
            // Recorded for BroadcastRmv, which reports a blocked missile differently. The
            // sub-skills of time 0 are cast as on a hit, but with no actor.
            m_blocked = 1;
            CastSubSkills(0, nullptr);
            return 2;
        }
    }
    // Done after the move, because position conditions of the path read m_pos. The argument is 1
    // for rising, 2 for level and 3 for falling.
    if (m_kind == 5) m_frame = CondMoveline(d.z > 0 ? 1 : d.z == 0 ? 2 : 3);
    if (interval) CastSubSkills(2, nullptr);
    if (GetMaxLifeTime() == -1 && m_kind == 5) {
        const u32 now = SGetMilliSecondes();
        // A path missile with no life limit is re-sent to its zone once more than 300 ms have
        // passed since the last time.
        if (now - m_lastSync > 300) BroadcastBasicProb(), m_lastSync = now;
    }
    return result;
}

// Kinds 2 and 3 add the displacement to their launcher's position and so travel with it; when the
// launcher is gone the answer is 0, which ends the flight.
u32 SMissle::CheckBeyondZone(const SLogicVector& delta) {
    SLogicVector base = m_pos;
    if (m_kind == 2 || m_kind == 3) {
        SNpc* l = LiveLauncher();
        if (!l) return 0;
        base = l->GetPos();
    }
    return MoveTo(base.x + delta.x, base.y + delta.y, base.z + delta.z);
}

// Answers 0 when the way is blocked or leads out of the map's zones. A blocked missile is still
// put at the place it reached, so sub-skills cast afterwards start from there.
u32 SMissle::MoveTo(i32 x, i32 y, i32 z) {
    SMap* map = Map();
    if (!map) return 0;
    const SLogicVector to(x, y, z);
    if (to == m_pos) return 1;
    SMissleAttrQueryer row(m_template);
    u32 result = 1;
    SMapGeometry* geo = map->GetGeometry();
    if (row.Int(missle_ignore_barrier) || !geo) {
        // Without navigation nothing blocks.
        m_pos = to;
    } else if (row.Int(missle_move_style) == 0) {
        SLogicVectorBase reached = to;
        const i32 ok = geo->StepPos(m_pos, to, 800, reached, nullptr, 0, 3, nullptr, nullptr, 0, 0);
        // A step that makes no horizontal progress counts as blocked even if StepPos succeeded.
        if (!ok || (reached.x == m_pos.x && reached.y == m_pos.y)) m_pos = reached, result = 0;
        else m_pos = to;
    } else if (row.Int(missle_move_style) == 1) {
        SLogicVectorBase hit;
        u32 flag = 0, kind = 0;
        if (geo->LineTrace(m_pos, to, static_cast<u32>(-1), &hit, &flag, &kind, nullptr)) {
            m_pos = to;
        } else if (kind == 1 && !(flag & 1)) {
            // This kind of obstacle is passed when a second trace with a narrower mask is clear,
            // but from then on ProcessCollision finds nothing for this missile.
            m_collideOn = 0;
            if (geo->LineTrace(m_pos, to, 1, &hit, &flag, &kind, nullptr)) m_pos = to;
            else m_pos = hit, result = 0;
        } else {
            m_pos = hit, result = 0;
        }
    } else {
        return 0;
    }
    const i32 zone = map->MapCoordToZoneIdx(m_pos);
    if (zone < 0 || !map->GetZone(zone)) return 0;
    if (zone != m_zoneIndex) {
        // The map is told while m_zoneIndex still names the old zone; both must change together
        // for zone searches to find the missile.
        map->MissleChangeZone(m_index, m_zoneIndex, zone);
        m_zoneIndex = zone;
    }
    return result;
}

// ---- collision ----

u32 SMissle::ChkInCollisionXY(const SLogicVector& pos, i32 heading, i64 l2, const SLogicVector& point, i64 r2) {
    // Tests a point against a circle swept along the path. A point near the start hits at once,
    // one beyond the far end or behind the start misses, and the rest are judged by their sideways
    // distance from the line.
    const i64 dx = point.x - pos.x, dy = point.y - pos.y;
    const i64 d2 = dx * dx + dy * dy;
    if (d2 < r2) return 1;
    // The farthest accepted point lies beside the path's end, at the root of r2 + l2: for length
    // 300 and radius 100 about 316.
    if (d2 > r2 + l2) return 0;
    i32 a = std::abs(g_MathUtility.RotByZAxis(static_cast<i32>(dx), static_cast<i32>(dy)) - heading) % kTurn;
    // The gap is folded to at most half a turn: bearing 65000 against heading 500 differs by
    // 64500, which is really 1036.
    if (a > 32768) a = kTurn - a;
    if (a > 16384) return 0;
    // At 30 degrees the sine is 32768; for a squared distance of 40000 the result is 10000, a
    // sideways distance of 100.
    const i64 s = g_MathUtility.AngleSin(a);
    // sin^2 x d^2 / 2^32, kept in range for long distances.
    const i64 side = (s * s >> 16) * d2 >> 16;
    return side < r2 ? 1 : 0;
}

// Kind 0 and templates that allow repeated damage may hit an actor again; others skip those still
// in the damage stack.
u32 SMissle::CheckCanDamage(i32 npc) const {
    if (m_kind == 0 || Col(missle_canrepeatdamage)) return 1;
    for (i32 s : m_stack)
        if (s == npc) return 0;
    return 1;
}

void SMissle::PushNpcInDamageStack(i32 npc) {
    for (i32 s : m_stack)
        if (s == npc) return;
    m_stackCursor = (m_stackCursor + 1) % kDmgStack;
    // The stack is a ring: once full, the newest actor replaces the oldest, which can then be hit
    // again.
    m_stack[m_stackCursor] = npc;
}

void SMissle::ClearDmgStack() {
    for (i32& s : m_stack) s = -1;
    m_stackCursor = 0;
}

// Adds the answer 2 for a missile without a map or zone, which callers treat as the end, unlike a
// search that found nothing (0).
i32 SMissle::CheckCollision(const SLogicVector& delta, i32 dz) {
    if (!Map() || !Zone()) return 2;
    return ProcessCollision(delta, dz) ? 1 : 0;
}

// Gathers the zones around the path, tests their actors from cheap to costly conditions, and hits
// them at once or, in single mode, just the nearest. Answers 1 if anything was hit.
u32 SMissle::ProcessCollision(const SLogicVector& delta, i32 dz) {
    if (!m_collideOn) return 0;
    SMap* map = Map();
    SMissleAttrQueryer row(m_template);
    const u32 moving = delta.x != 0 || delta.y != 0 ? 1 : 0;
    const i32 heading = moving ? g_MathUtility.RotByZAxis(delta.x, delta.y) : 0;
    const i64 l2 = static_cast<i64>(delta.x) * delta.x + static_cast<i64>(delta.y) * delta.y;

    SNpc* launcher = LiveLauncher();
    SNpcSkillList* own = launcher ? launcher->GetSkillList() : nullptr;
    SSkill* skill = own ? own->FindSameSubSkill(m_skillId) : nullptr;
    if (!skill) skill = DescSkill(m_skillId);
    SSkill* sub1 = nullptr;
    if (const u32 id = SubId(row.Int(missle_subskill_id))) {
        sub1 = own ? own->FindSameSubSkill(id) : nullptr;
        if (!sub1) sub1 = DescSkill(id);
        // A first sub-skill that cannot be found cancels the whole search, while the second falls
        // back to a temporary instance.
        if (!sub1) return 0;
    }
    SSkill temp;
    SSkill* sub2 = nullptr;
    if (const u32 id = SubId(row.Int(missle_subskill_id_ex))) {
        sub2 = own ? own->FindSameSubSkill(id) : nullptr;
        // The pointer refers to the local temp, so it must not outlive this call.
        if (!sub2) temp.Init(id, skill_status_usable), sub2 = &temp;
    }
    SNpc* target = LiveTarget();
    SSkill* passive = nullptr;
    if (row.Int(missle_collide_followerskill) && target && target->GetPassiveSkill() > 0)
        passive = DescSkill(static_cast<u32>(target->GetPassiveSkill()));

    i32 r = GetRadius(), h = GetH();
    if (row.Int(missle_mcolideflloweref) && target) r += target->GetR(), h += target->GetH();
    // The vertical span is stretched in the direction of travel: z 1000, radius 100, height 200
    // and dz -50 cover 850 to 1200.
    i64 bottom = m_pos.z - r, top = m_pos.z + h;
    if (dz > 0) top += dz;
    else bottom += dz;

    SZone* zones[16];
    i32 nz = map->SearchAroundZone(m_pos, zones, 16, r + 200);
    if (nz < 16 && (moving || delta.z != 0)) {
        SZone* more[9];
        const i32 m = map->SearchAroundZone(SLogicVector(m_pos.x + delta.x, m_pos.y + delta.y, m_pos.z + delta.z), more,
                                            9, r + 200);
        // Zones around the end point are added without repeats; a zone listed twice would have its
        // actors tested twice.
        for (i32 i = 0; i < m && nz < 16; ++i) {
            bool seen = false;
            for (i32 k = 0; k < nz && !seen; ++k) seen = zones[k] == more[i];
            if (!seen) zones[nz++] = more[i];
        }
    }
    if (nz <= 0) return 0;

    const u32 filter = static_cast<u32>(row.Int(missle_damage_filter_self) ? row.Int(missle_damage_filter_type) : m_filter);
    if (moving) {
        m_shape = SNavBaseShape();
        m_shape.type = SSHAPE_BOX;
        m_shape.pos = m_pos;
        m_shape.angle = heading;
        const i32 hl = static_cast<i32>(g_MathUtility.Sqrt(l2));
        m_shape.angle2 = hl > 0 ? 65535 - g_MathUtility.AngleAtan(static_cast<i32>(static_cast<i64>(dz) * 65536 / hl)) : 0;
        // Half the length of the path with a radius at both ends: a move of 300 with radius 100
        // gives 250.
        m_shape.a = (static_cast<i32>(Len3(delta)) + 2 * r) / 2, m_shape.b = r, m_shape.c = h / 2, m_shape.d = 1;
    } else {
        m_shape = SNavBaseShape();
        m_shape.type = SSHAPE_CAPSULE;
        m_shape.pos = m_pos;
        m_shape.a = h, m_shape.b = r, m_shape.angle = m_heading, m_shape.d = 1;
    }

    const i32 flags = row.Int(missle_mcolide_flag);
    const i32 perSearch0 = row.Int(missle_max_hitcount_pertime);
    i32 perSearch = perSearch0 < 0 ? 0 : perSearch0;
    // With a single hit to give, the nearest actor must receive it, not the first one met, so
    // candidates are merely compared during the loop.
    const u32 single = m_hitsLeft == 1 || perSearch0 == 1 || r <= 0 ? 1 : 0;
    // A squared distance: in single mode actors 4096 or more away are not chosen.
    i64 best = static_cast<i64>(1) << 24;
    SNpc* bestNpc = nullptr;
    u32 hits = 0, spent = 0, ended = 0;
    SNpc* director = map->GetDirector();
    // Counts one hit; 1 when the search ends.
    auto counted = [&]() {
        ++hits;
        // A count of 0 means no limit and is never lowered; the same holds for the cap per search.
        if (m_hitsLeft != 0 && --m_hitsLeft == 0) spent = 1, ended = 1;
        if (perSearch != 0 && --perSearch == 0) ended = 1;
        return ended;
    };
    const i64 mid2 = bottom + top, half2 = top - bottom;
    const u32 atkFollower = row.Int(missle_atkfollower) ? 1 : 0, damageLand = row.Int(missle_damage_land) ? 1 : 0;
    SMapGeometry* geo = map->GetGeometry();
    for (i32 zi = 0; zi < nz && !ended; ++zi) {
        SZone* zone = zones[zi];
        zone->MissleRestartIterNpc();
        for (SNpc* n = zone->MissleIterNpc(); n && !ended; n = zone->MissleIterNpc()) {
            if (n->IsRemoved()) continue;
            // The actor being followed is not hit on the way unless the template asks for it.
            if (m_targetId != 0 && n->GetID() == m_targetId && !atkFollower) continue;
            if (n->GetType() != 4 && !(flags & missle_cf_all_types)) continue;
            // The horizontal test first: it turns away nearly every actor of the zones and reads only the
            // actor's place and figure. An actor of barrier kind 2 is hit where the shape meets its barrier,
            // not by distance, and never on a map without geometry.
            const i64 rr = static_cast<i64>(n->GetR()) + r;
            auto nearXY = [&] {
                if (moving) return ChkInCollisionXY(m_pos, heading, l2, n->GetPos(), rr * rr) != 0;
                const i64 dx = n->GetX() - m_pos.x, dy = n->GetY() - m_pos.y;
                return dx * dx + dy * dy <= rr * rr;
            };
            u32 byShape = 0;
            if (!geo) {
                if (!nearXY() || n->GetBarrierType() == 2) continue;
            } else {
                byShape = n->GetBarrierType() == 2 ? 1 : 0;
                if (!byShape && !nearXY()) continue;
            }
            if (n->IsLanding() && !damageLand) continue;
            // Spans overlap when twice the distance of their middles is below the sum of the
            // heights: an actor at 0 to 200 and a missile at 150 to 350 give 300 against 400, a
            // hit.
            const i64 nh = n->GetH();
            // Vertical middles compared at twice their value to stay in integers.
            if (std::llabs(2 * n->GetZ() + nh - mid2) >= nh + half2) continue;
            if (!CheckCanDamage(n->GetIndex())) continue;
            // The launcher decides who is an enemy, then the map's director; with neither, only
            // gamer types are hit.
            if (launcher) {
                if (!launcher->IsAttackTarget(n->GetIndex(), filter)) continue;
            } else if (director) {
                if (!director->IsAttackTarget(n->GetIndex(), filter)) continue;
            } else if (!n->IsGamerType()) {
                continue;
            }
            // The geometry query comes last, after the plain tests have thinned the candidates.
            if (byShape && !ShapeMeetsBarrier(map, n)) continue;
            if (single) {
                const i64 dx = n->GetX() - m_pos.x, dy = n->GetY() - m_pos.y, dzz = n->GetZ() - m_pos.z;
                const i64 d2 = dx * dx + dy * dy + dzz * dzz;
                if (d2 < best) best = d2, bestNpc = n;
                continue;
            }
            CollideNpc(n, skill, sub1, sub2, passive);
            counted();
        }
        if (ended || !(flags & missle_cf_hit_missle)) continue;
        for (i32 other : zone->GetMissles()) {
            SMissle* m = SGetMissle(other);
            if (!m || m == this || m->m_vanished || m->m_launcher == m_launcher) continue;
            SMissleAttrQueryer orow(m->m_template);
            if (!orow.IsValid() || !(orow.Int(missle_mcolide_flag) & missle_cf_hitable)) continue;
            const i64 rr = static_cast<i64>(r) * r + static_cast<i64>(m_radius) * m_radius;
            if (moving) {
                if (!ChkInCollisionXY(m_pos, heading, l2, m->m_pos, rr)) continue;
            } else {
                const i64 dx = m->m_pos.x - m_pos.x, dy = m->m_pos.y - m_pos.y;
                if (dx * dx + dy * dy > rr) continue;
            }
            // The other missile goes through its own collision handling, and the meeting uses up
            // one of this missile's hits.
            m->DoCollision();
            if (counted()) break;
        }
    }
    // The nearest actor is hit after all zones are searched, and is looked up again first because
    // collisions with other missiles may have happened since it was noted. If those used up the
    // hits, it is spared.
    if (single && bestNpc && !ended && !bestNpc->IsRemoved() && SNpcStore::GetNpc(bestNpc->GetIndex()) == bestNpc) {
        CollideNpc(bestNpc, skill, sub1, sub2, passive);
        counted();
    }
    if (spent && row.Int(missle_colide_vanlish)) DoVanish(0);
    return hits > 0 ? 1 : 0;
}

void SMissle::CollideNpc(SNpc* npc, SSkill* skill, SSkill* sub1, SSkill* sub2, SSkill* passive) {
    SMissleAttrQueryer row(m_template);
    // A missile that never had a launcher makes the victim its own attacker. A launcher that has
    // gone gives null, and then no damage is dealt.
    SNpc* attacker = m_launcher == -1 ? npc : LiveLauncher();
    if (attacker && skill && row.Int(missle_skilldamage_enable))
        skill->Damage(attacker->GetIndex(), npc->GetIndex(), m_pos, m_heading, m_index);
    if (sub1 && row.Int(missle_subskill_casttime) == 0) CastSubSkill(sub1, npc);
    if (sub2 && row.Int(missle_subskill_casttime_ex) == 0) CastSubSkill(sub2, npc);
    if (passive) CastSubSkill(passive, npc);
    if (row.Int(missle_mcolide_flag) & missle_cf_tell_target)
        if (SNpc* target = LiveTarget()) target->OnPassiveCollide();
    // Remembered even when the template deals no damage, so the sub-skills are not repeated on the
    // same actor either.
    PushNpcInDamageStack(npc->GetIndex());
}

u32 SMissle::ShapeMeetsBarrier(SMap* map, SNpc* npc) const {
    SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
    if (!geo || !npc) return 0;
    SDCollisionPar par;
    par.shapes[0] = npc->GetBarrier();
    par.listCount = 1;
    u32 results[SNAV_MAX_PAR_SHAPES] = {};
    SCollisionShapeOutPar out;
    out.results = results;
    // A successful query is not enough: the first result must show that this one barrier was met.
    return geo->ShapeCheck(m_shape, par, out, 0, 0, 0) != 0 && results[0] != 0 ? 1 : 0;
}

// Casts the sub-skills whose time column equals when: 0 for a collision or block, 1 for the end of
// the missile, 2 for a damage interval.
void SMissle::CastSubSkills(i32 when, SNpc* hit) {
    SMissleAttrQueryer row(m_template);
    const struct {
        i32 id, time;
    } subs[2] = {{row.Int(missle_subskill_id), row.Int(missle_subskill_casttime)},
                 {row.Int(missle_subskill_id_ex), row.Int(missle_subskill_casttime_ex)}};
    SNpc* owner = nullptr;
    if (when == 1) {
        // At the end a launcher more than a zone away no longer counts, and the map's director
        // supplies the skill lookup instead.
        owner = m_launcherId != 0 && !LauncherCheckFails() ? LiveLauncher() : nullptr;
        if (!owner)
            if (SMap* map = Map()) owner = map->GetDirector();
    } else {
        owner = LiveLauncher();
    }
    for (const auto& s : subs) {
        const u32 id = SubId(s.id);
        if (!id || s.time != when) continue;
        if (SSkill* skill = Resolve(id, owner)) CastSubSkill(skill, hit);
    }
}

void SMissle::CastSubSkill(SSkill* skill, SNpc* hit) {
    if (!skill) return;
    SNpc* caster = nullptr;
    if (m_launcher != -1) {
        caster = LiveLauncher();
        // A launcher that has gone means no cast at all; the fallbacks below are for missiles that
        // never had one.
        if (!caster) return;
    } else if (hit) {
        caster = hit;
    } else if (SMap* map = Map()) {
        caster = map->GetDirector();
    }
    if (hit) {
        const i32 dx = hit->GetX() - m_pos.x, dy = hit->GetY() - m_pos.y;
        i32 b = g_MathUtility.RotByZAxis(dx, dy);
        // So close that the bearing says little: halfway to the missile's own heading.
        if (std::abs(dx) < 16 && std::abs(dy) < 16) {
            // Heading 65000 and bearing 1000 differ by 1536 across zero; half of that, 768, gives
            // 232 after wrapping. Averaging the raw angles would point almost the opposite way.
            i32 diff = Wrap(b - m_heading);
            if (diff > 32768) diff -= kTurn;
            b = Wrap(m_heading + diff / 2);
        }
        m_castPos = hit->GetPos(), m_castDir = b;
    } else {
        m_castPos = m_pos, m_castDir = m_heading;
    }
    if (!caster) return;
    // The first number tells Cast how to read the next: -2 a direction, -1 an actor index,
    // otherwise a position. A skill that needs a target but has no hit actor is cast at the
    // missile's position.
    if (skill->NeedDir()) {
        skill->Cast(caster->GetIndex(), -2, m_heading, 100, m_index, -1, 0, -1);
    } else if (skill->NeedTarget() && hit) {
        skill->Cast(caster->GetIndex(), -1, hit->GetIndex(), 0, m_index, -1, 0, -1);
    } else {
        const SLogicVector& p = hit ? hit->GetPos() : m_pos;
        skill->Cast(caster->GetIndex(), p.x, p.y, p.z, m_index, -1, 0, -1);
    }
}
