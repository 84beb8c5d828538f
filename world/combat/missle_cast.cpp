// The missiles, summons and attacks on missiles that a skill's hit launches, and the damage a missile's
// collision deals on behalf of its skill.
#include <cstring>

#include "nav/map_geometry.h"
#include "world/combat/combat_modules.h"
#include "world/combat/damage_helper.h"
#include "world/combat/missle.h"
#include "world/combat/missleset.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_template_cfg.h"

namespace {

// Damage key fields read here (byte offsets).
enum : u32 {
    // Each value counts bytes from the start of the key frame and is handed to KeyOf's result
    // through I32, U16 or U8, so it moves whenever the stored frame layout does.
    dk_offset = 8,
    dk_caught_action = 95,
    dk_summon_id = 99,
    dk_summon_lv = 103,
    // Ten slots of 41 bytes start here, so the last one ends at 111 + 410 = 521, where dk_flags
    // begins. A change of slot size or slot count has to move dk_flags too.
    dk_slots = 111,
    dk_slot_size = 41,
    dk_flags = 521,
};

// Angles are counted in 65536 units to a full turn, so 16384 is a quarter turn and 32768 points
// backwards.
constexpr i32 kTurn = 65536;

// The C++ remainder keeps the sign of the dividend, hence the added turn: -100 becomes 65436, and
// 65536 becomes 0. The wide parameter lets callers pass sums that lie outside one turn.
i32 Wrap(i64 a) {
    a %= kTurn;
    return static_cast<i32>(a < 0 ? a + kTurn : a);
}

SNpc* Live(i32 idx) { return SNpcStore::GetNpc(idx); }

// The low seven bits of the target's ID go into the low end of a missile key. A cast without a
// live target contributes 0.
u32 UidPart(i32 target) {
    SNpc* t = Live(target);
    return t ? t->GetID() & 127 : 0;
}

// A missile template takes a launch mode by its kind.
u32 AnswersMode(u32 templateId, i32 mode) {
    // The mode is a set of bits. Kind 4 with follow style 0 answers bit 1 when its select type is
    // 0 and bit 4 otherwise; other templates answer bit 2. Mode 3 therefore launches the first and
    // third group but not the second, and an unknown template answers no mode.
    SMissleAttrQueryer row(templateId);
    if (!row.IsValid()) return 0;
    if (row.Int(missle_move_kind) == 4 && row.Int(missle_follow_style) == 0)
        return (mode & (row.Int(missle_follow_selecttype) == 0 ? 1 : 4)) != 0 ? 1 : 0;
    return (mode & 2) != 0 ? 1 : 0;
}

// r spread of a pseudo-random n: offset - r / 2 + f(n) mod r (the sign of f kept).
i32 Spread(i32 offset, i32 r, i64 f) { return r == 0 ? offset : static_cast<i32>(offset - r / 2 + f % r); }

// The third component is the tangent of the pitch, not a height; CreateMissle turns it back into
// an angle with AngleAtan.
SLogicVector DirVec(i32 dir, i32 z) { return SLogicVector(g_MathUtility.AngleCos(dir), g_MathUtility.AngleSin(dir), z); }

}  // namespace

// Sums the missile bonuses of the active enhancements, starting from a cleared struct. An
// enhancement row holds two entries five columns apart, made of a type, a trigger filter and an
// amount, and entries of the same type add up. A filter of -1 fits whichever trigger is asked for.
// The forms pass -1 as the trigger and so receive just those unfiltered entries.
void SSkill::FetchMissleEnhanceData(SSkillMissleEnhanceData& data, i32 trigger) const {
    data = SSkillMissleEnhanceData();
    for (i32 i = 0; i < GetMaxEnhanceCount(); ++i) {
        if (!IsEnhanced(i)) continue;
        SSkillEnhanceQueryer q(static_cast<u32>(EnhRowId(i)));
        for (i32 k = 0; k < 2; ++k) {
            const i32 type = q.Int(skill_attr_enhance_cfg_rpenhance_0_type + 5 * k);
            const i32 p0 = q.Int(skill_attr_enhance_cfg_rpenhance_0_type + 5 * k + 1);
            const i32 p1 = q.Int(skill_attr_enhance_cfg_rpenhance_0_type + 5 * k + 2);
            if (p0 != -1 && p0 != trigger) continue;
            switch (type) {
                case 1: data.lifeTime += p1; break;
                case 2: data.collide += p1; break;
                case 3: data.speed += p1; break;
                case 6: data.extra += p1; break;
                case 7: data.flyDist += p1; break;
                default: break;
            }
        }
    }
}

// Launches along one of two routes. Trigger -1 uses the skill's own missile template and its form,
// wall, line, fan or circle; another trigger reads the slots of that damage key frame. Both end in
// CreateMissle. p1 selects the meaning of p2: -1 makes it a target index, -2 a direction.
u32 SSkill::CastMissle(i32 mode, u32 seed, i32 caster, i32 p1, i32 p2, i32 p3, i32 missile, i32 trigger, i32 t,
                       i32 hitParam) {
    SSkillMissleEnhanceData data;
    if (trigger == -1) {
        const i32 tid = GetMissleId();
        if (tid <= 0 || !AnswersMode(static_cast<u32>(tid), mode)) return 0;
        FetchMissleEnhanceData(data, -1);
        switch (Tpl(skill_attr_missle_form)) {
            case 1: CastWallMissle(caster, p1, p2, p3, data, missile, seed); break;
            case 2: CastLineMissle(caster, p1, p2, p3, data, missile, seed); break;
            case 3: CastSpreedMissle(caster, p1, p2, p3, data, missile, seed); break;
            case 4: CastCircleMissle(caster, p1, p2, p3, data, missile, seed); break;
            default: break;
        }
        // On this route 1 reports that the mode matched; the forms' own results are not passed on.
        return 1;
    }
    SNpc* c = Live(caster);
    if (!c || GetActionId() == -1) return 0;
    const SMotionSkillDmgKeyFrame* key = KeyOf(c, trigger);
    if (!key) return 0;
    FetchMissleEnhanceData(data, trigger);
    // The caster's scale in percent, applied further down to the launch offset so that the missile
    // starts at the matching point of a larger or smaller body.
    const i32 pct = c->GetCompoundAttr(SNCA_SCALE, compound_current_idx);
    u32 launched = 0;
    for (i32 slot = 0; slot < 10; ++slot) {
        const u32 b = dk_slots + dk_slot_size * static_cast<u32>(slot);
        u32 tid = static_cast<u32>(key->I32(b));
        if (tid == 0) continue;
        // Template number 26 in a slot selects the skill's own missile instead of a fixed one.
        if (tid == 26) tid = static_cast<u32>(GetMissleId());
        // A slot naming no template ends the whole launch.
        if (!SMissleAttrQueryer(tid).IsValid()) return 0;
        if (!AnswersMode(tid, mode)) continue;
        // The slot is open from begin to end inclusive, and an end below 1 leaves it open. Begin 2
        // with end 4 launches at t 2, 3 and 4; begin 2 with end 0 launches at t 2 and later.
        const i32 begin = key->I32(b + 32), end = key->I32(b + 36);
        if (begin > t || (end >= 1 && end < t)) continue;
        const u32 mask = key->U8(b + 40);
        // Bit i + 1 of the mask stands for enhancement i, and one active enhancement is enough. A
        // mask of 6 launches when enhancement 0 or 1 is active. Masks 0 and 1 ask for none.
        if (mask > 1) {
            u32 ok = 0;
            for (i32 i = 0; i < 7 && !ok; ++i) ok = IsEnhanced(i) && (mask >> (i + 1) & 1);
            if (!ok) continue;
        }
        // The slot's own angle is added to the aimed direction if p2 carries one, else to the
        // caster's facing.
        i32 dir = Wrap(static_cast<i64>(p1 == -2 ? p2 : static_cast<i32>(c->GetDir())) + key->U16(b + 24));
        const i32 target = p1 == -1 ? p2 : -1;
        i32 extraDir = 0, pitch = 0;
        // Without a usable aim the launch is level, whatever FetchExtraDir left in pitch.
        if (!FetchExtraDir(c->GetPos(), p1, p2, p3, extraDir, pitch)) pitch = 0;
        // The scatter comes from the arguments and the direction alone, so the same cast repeats
        // the same pattern. The slot and the time enter with their own weights to shift the value
        // between launches. It is taken before dir gets its own spread.
        const i64 n = static_cast<i64>(seed) * 9 + dir + static_cast<i64>(trigger) * 7 + static_cast<i64>(t) * 5 + 13 * slot;
        // Offsets are stored signed and spreads unsigned. Without the i16 cast a stored offset of
        // -50 would read as 65486.
        const i32 ox = static_cast<i16>(key->U16(b + 4)), oy = static_cast<i16>(key->U16(b + 8)),
                  oz = static_cast<i16>(key->U16(b + 12));
        const i32 sx = key->U16(b + 6), sy = key->U16(b + 10), sz = key->U16(b + 14);
        // With n 30 and r 16 this yields 10 + 30 + 60 = 100, and Spread around 0 then gives -8 + 4
        // = -4.
        auto tail = [&](i32 r) { return n / 3 + n + (r ? n * r / 8 : 0); };
        i32 x = sx ? Spread(ox, sx, n * sx / 10 + n * n / 3 + n) : ox;
        i32 y = Spread(oy, sy, tail(sy));
        i32 z = Spread(oz, sz, tail(sz));
        // Scaling follows the scatter, so the spread grows with the body too: at 150 percent a
        // scattered offset of 40 becomes 60.
        x = static_cast<i32>(static_cast<i64>(x) * pct / 100), y = static_cast<i32>(static_cast<i64>(y) * pct / 100);
        z = static_cast<i32>(static_cast<i64>(z) * pct / 100);
        SLogicVector origin = c->GetPos();
        if (x != 0 || y != 0 || z != 0) {
            i32 wx = 0, wy = 0, wz = 0;
            // The offset is turned by the caster's facing and the aim pitch. The slot's own pitch
            // and the random turns are applied after this, so they change the flight but not the
            // starting point.
            g_MathUtility.TransDeltaLocalToWorld(x, y, z, static_cast<i32>(c->GetDir()), 65535 - pitch, 0, wx, wy, wz);
            origin = SLogicVector(origin.x + wx, origin.y + wy, origin.z + wz);
        }
        pitch -= key->U16(b + 20);
        if (const i32 ps = key->U16(b + 22)) pitch = Spread(pitch, ps, tail(ps));
        if (const i32 ds = key->U16(b + 26)) dir = Spread(dir, ds, tail(ds));
        // The spreads can leave the range of one turn: a dir of -300 becomes 65236 here.
        pitch = Wrap(pitch), dir = Wrap(dir);
        const SLogicVector v = DirVec(dir, IsPitchAf() ? g_MathUtility.AngeleTan(pitch) : 0);
        // The seed fills the upper half of the key, so just its low 16 bits survive, and the
        // trigger is cut to five bits. SMissleSet::Create refuses a key that is still in use.
        const u32 mkey = seed << 16 | (static_cast<u32>(trigger) & 31) << 11 | (static_cast<u32>(slot) & 15) << 5 |
                         UidPart(target);
        // Dividing by 50 turns the stored delay into ticks of the 50 ms timer, rounded down: 120
        // gives 2.
        const i32 idx = CreateMissle(caster, target, data, origin, v, static_cast<i32>(key->I32(b + 28) / 50), trigger,
                                     tid, mkey);
        // A failed creation gives -1, for which SGetMissle returns null; the remaining slots still
        // get their turn.
        if (SMissle* m = SGetMissle(idx)) {
            m->ModMoveLineRotation(0, 0, key->U16(b + 16));
            // The attach offset is the slot's plain value, without scatter, scale or rotation.
            m->SetAttachOffset(ox, oy, oz);
            m->SetHitDir(hitParam);
            launched = 1;
        }
    }
    return launched;
}

namespace {

// What the template forms share: facing, origin, target and pitch factor of a cast.
struct SFormBase {
    i32 facing = 0;
    SLogicVector origin;
    i32 target = -1;
    // Once FormBase has run this holds a tangent, ready to be the z of DirVec.
    i32 pitch = 0;
    u32 tidPart = 0;
};

}  // namespace

// Fills the values the four forms start from, and returns false when the caster is gone. A live
// source missile supplies heading and position in place of the caster, but a direction given
// through p1 -2 overrides both headings.
static bool FormBase(const SSkill& s, i32 caster, i32 p1, i32 p2, i32 p3, i32 missile, SFormBase& f) {
    SNpc* c = Live(caster);
    if (!c) return false;
    SMissle* m = SGetMissle(missile);
    f.facing = m ? m->GetHeading() : static_cast<i32>(c->GetDir());
    if (p1 == -2) f.facing = Wrap(p2);
    f.origin = m ? m->GetPos() : c->GetPos();
    f.target = p1 == -1 ? p2 : -1;
    f.tidPart = UidPart(f.target);
    i32 d = 0, pitch = 0;
    // The aim is measured from the caster's position even if the launch point is a missile's. The
    // pitch stays 0 for skills that do not use it or when no aim is found.
    f.pitch = s.IsPitchAf() && SSkill::FetchExtraDir(c->GetPos(), p1, p2, p3, d, pitch) ? g_MathUtility.AngeleTan(pitch) : 0;
    return true;
}

// Puts the missiles side by side, at right angles to the facing, 32 ahead of the origin.
u32 SSkill::CastWallMissle(i32 caster, i32 p1, i32 p2, i32 p3, const SSkillMissleEnhanceData& data, i32 missile,
                           u32 seed) {
    SFormBase f;
    if (!FormBase(*this, caster, p1, p2, p3, missile, f)) return 0;
    // With a nonzero gendata p1 and p2 are map coordinates for the wall, and the height still
    // comes from the origin.
    if (Tpl0(skill_attr_missle_gendata)) f.origin.x = p1, f.origin.y = p2, f.pitch = 0;
    const i32 n = Tpl0(skill_attr_missle_num), wait = Tpl0(skill_attr_missle_waittime);
    for (i32 i = 0; i < n; ++i) {
        SLogicVector at = f.origin;
        at.ExtendByAngle(f.facing, 32);
        // The row is centred on the origin: three missiles stand at -32, 0 and 32, four at -48,
        // -16, 16 and 48.
        at.ExtendByAngle(Wrap(f.facing + 16384), 32 * i - 16 * (n - 1));
        at.z = f.origin.z;
        // Start delays grow along the wall: a wait of 5 gives 0, 5 and 10. The key keeps four bits
        // of the index, so a count above 16 repeats keys within one cast.
        CreateMissle(caster, f.target, data, at, DirVec(f.facing, f.pitch), i * wait, i, static_cast<u32>(GetMissleId()),
                     seed << 16 | (static_cast<u32>(i) & 15) << 5 | f.tidPart);
    }
    return 1;
}

// The missiles share one starting point, gendata ahead of the origin, and the line arises from
// their delays: with a wait of 4 they leave at 0, 4 and 8 ticks.
u32 SSkill::CastLineMissle(i32 caster, i32 p1, i32 p2, i32 p3, const SSkillMissleEnhanceData& data, i32 missile,
                           u32 seed) {
    SFormBase f;
    if (!FormBase(*this, caster, p1, p2, p3, missile, f)) return 0;
    f.origin.ExtendByAngle(f.facing, Tpl0(skill_attr_missle_gendata));
    const i32 n = Tpl0(skill_attr_missle_num), wait = Tpl0(skill_attr_missle_waittime);
    for (i32 i = 0; i < n; ++i)
        CreateMissle(caster, f.target, data, f.origin, DirVec(f.facing, f.pitch), i * wait, i,
                     static_cast<u32>(GetMissleId()), seed << 16 | (static_cast<u32>(i) & 15) << 5 | f.tidPart);
    return 1;
}

// Fans the missiles out around the facing, s apart in angle and d away from the origin. They share
// the same delay, unlike those of a wall or a line.
u32 SSkill::CastSpreedMissle(i32 caster, i32 p1, i32 p2, i32 p3, const SSkillMissleEnhanceData& data, i32 missile,
                             u32 seed) {
    SFormBase f;
    if (!FormBase(*this, caster, p1, p2, p3, missile, f)) return 0;
    const i32 n = Tpl0(skill_attr_missle_num), s = Tpl0(skill_attr_missle_gendata), d = Tpl0(skill_attr_missle_gendataex);
    const i32 wait = Tpl0(skill_attr_missle_waittime);
    for (i32 i = 0; i < n; ++i) {
        // The fan is symmetric: four missiles with s 1000 get -1500, -500, 500 and 1500.
        const i32 o = (s * (1 - n) + 2 * s * i) / 2;
        const i32 a = Wrap(f.facing + o);
        SLogicVector at = f.origin;
        at.ExtendByAngle(a, d);
        // A start point with a negative coordinate drops that missile alone.
        if (at.x < 0 || at.y < 0) continue;
        const i32 ao = o < 0 ? -o : o;
        // Missiles turned more than a quarter turn from the facing get the opposite slope, so the
        // fan keeps to one tilted plane: rising in front, falling behind.
        CreateMissle(caster, f.target, data, at, DirVec(a, ao >= 16385 && ao < 49152 ? -f.pitch : f.pitch), wait, i,
                     static_cast<u32>(GetMissleId()), seed << 16 | (static_cast<u32>(i) & 15) << 5 | f.tidPart);
    }
    return 1;
}

// Spreads the missiles evenly over a full turn, at distance d, with one common delay.
u32 SSkill::CastCircleMissle(i32 caster, i32 p1, i32 p2, i32 p3, const SSkillMissleEnhanceData& data, i32 missile,
                             u32 seed) {
    SFormBase f;
    if (!FormBase(*this, caster, p1, p2, p3, missile, f)) return 0;
    const i32 n = Tpl0(skill_attr_missle_num), d = Tpl0(skill_attr_missle_gendata);
    const i32 wait = Tpl0(skill_attr_missle_waittime);
    for (i32 i = 0; i < n; ++i) {
        // Four missiles get 0, 16384, 32768 and 49152. The wide product avoids overflow for large
        // counts, and with n 0 the loop never reaches the division.
        const i32 o = static_cast<i32>(static_cast<i64>(i) * kTurn / n);
        const i32 a = Wrap(f.facing + o);
        SLogicVector at = f.origin;
        at.ExtendByAngle(a, d);
        // As in the fan, the rear half is mirrored: of those four, the one at 32768 gets the
        // negated pitch.
        CreateMissle(caster, f.target, data, at, DirVec(a, o < 16385 || o > 49151 ? f.pitch : -f.pitch), wait, i,
                     static_cast<u32>(GetMissleId()), seed << 16 | (static_cast<u32>(i) & 15) << 5 | f.tidPart);
    }
    return 1;
}

// Common last step of the forms and the key frame slots: checks the start point, creates the
// missile and sets it up for this skill. Returns its index, or -1 when template, caster, map, set,
// start point or creation fails.
i32 SSkill::CreateMissle(i32 caster, i32 target, const SSkillMissleEnhanceData& data, const SLogicVector& pos,
                         const SLogicVector& dir, i32 waitTicks, i32 number, u32 templateId, u32 key) {
    if (templateId == 0) templateId = static_cast<u32>(GetMissleId());
    SMissleAttrQueryer row(templateId);
    SNpc* c = Live(caster);
    SMap* map = c ? c->GetMap() : nullptr;
    SMissleSet* set = SGetMissleSet();
    if (!row.IsValid() || !map || !set) return -1;
    SLogicVector start = pos;
    if (row.Int(missle_move_style) == 0) {
        // Move style 0 starts 100 higher, is tested against the barriers there, and keeps that
        // height. With a position at z 500 and a missle_hight of 60 it starts at 660.
        start.z += 100;
        SMapGeometry* geo = map->GetGeometry();
        i32 ground = start.z;
        if (geo && geo->CheckPosBarrier(start, &ground, nullptr, 0, nullptr, 3)) return -1;
    }
    start.z += row.Int(missle_hight);
    const i32 idx = set->Create(templateId, c->GetMapIndex(), start, key);
    SMissle* m = SGetMissle(idx);
    if (!m) return -1;
    SNpc* owner = c->GetOwner();
    // A caster that has an owner launches in the owner's name, so later target checks on the
    // launcher judge the owner.
    m->SetLauncher(owner ? owner->GetIndex() : caster);
    // Kind 4 with follow style 1 takes the caster itself as its target, whatever target was
    // passed.
    m->SetTarget(row.Int(missle_move_kind) == 4 && row.Int(missle_follow_style) == 1 ? caster : target);
    m->SetSkill(m_id, Tpl(skill_attr_target));
    m->SetDir(dir);
    // A purely vertical direction has no heading, so 0 is used.
    const i32 h = dir.x != 0 || dir.y != 0 ? g_MathUtility.RotByZAxis(dir.x, dir.y) : 0;
    m->ModMoveLineRotation(h, g_MathUtility.AngleAtan(dir.z), 0);
    m->MoveStartWaitTime(waitTicks);
    m->DoWait();
    // The number is the trigger for a key frame launch and the position in the row for a form.
    m->SetDmgKeyNumber(number);
    m->ModiCollide(data.collide);
    m->ModiLifeTime(data.lifeTime);
    m->ModiSpeed(data.speed);
    m->ModiFlyDistLimit(data.flyDist);
    // The players around see it from its first state.
    m->BroadcastAll();
    return idx;
}

// Tells the clients about the cast. A live source missile makes it a message to that missile's
// zone; otherwise it goes out around the caster.
void SSkill::SyncMissleApply(i32 caster, i32 p1, i32 p2, i32 p3, i32 missile, i32 trigger, i32 t, i32 hitParam,
                             u32 seed, i32 mode) {
    SNpc* c = Live(caster);
    if (!c || !c->GetMap()) return;
    u32 tid = static_cast<u32>(p2);
    if (p1 == -1) {
        SNpc* target = Live(p2);
        // p2 is an index into this server's store, so the target's ID is sent instead, or 0 if the
        // target is gone.
        tid = target ? target->GetID() : 0;
    }
    // The longest message, the caster's with its position, takes 41 bytes; the missile's takes 32.
    // New fields must keep within 48.
    u8 msg[48], *p = msg;
    // Copies the first n bytes of the value, which are its low bytes on a little-endian host: a
    // seed sent with 2 keeps its low 16 bits, as in the missile key.
    auto put = [&](u32 v, u32 n) { std::memcpy(p, &v, n), p += n; };
    if (SMissle* m = SGetMissle(missile)) {
        put('[', 1), put(m->GetKey(), 4), put(static_cast<u32>(m->GetPos().x), 4), put(static_cast<u32>(m->GetPos().y), 4);
        put(static_cast<u32>(m->GetPos().z), 4), put(static_cast<u32>(p1), 4), put(tid, 4), put(static_cast<u32>(p3), 4);
        put(seed, 2), put(static_cast<u32>(mode), 1);
        if (SMap* map = SMapPool::GetMap(m->GetMapIndex()))
            if (SZone* z = map->GetZone(m->GetZoneIndex())) z->BroadCast(msg, static_cast<u32>(p - msg), -1, 0, 0);
        return;
    }
    const u32 sensitive = IsPossensitive() ? 1 : 0;
    // The leading character tells the receiver the layout: '7' carries the caster's position, '8'
    // leaves it out.
    put(sensitive ? '7' : '8', 1), put(c->GetID(), 4), put(m_id, 2), put(static_cast<u32>(p1), 4), put(tid, 4);
    put(static_cast<u32>(p3), 4);
    if (sensitive) put(static_cast<u32>(c->GetX()), 4), put(static_cast<u32>(c->GetY()), 4), put(static_cast<u32>(c->GetZ()), 4);
    put(static_cast<u32>(trigger), 1), put(static_cast<u32>(t), 2), put(seed, 2), put(static_cast<u32>(hitParam), 4);
    put(static_cast<u32>(mode), 1);
    c->Broadcast(msg, static_cast<u32>(p - msg), 0, 2, 1, -1);
}

// Places a follower and returns its index; a value of 0 or less means none was made. The ID comes
// from m_summonId or else the template, and a key frame can replace ID and level together.
i32 SSkill::CastSummonSkill(i32 caster, const SLogicVector& origin, i32 dir, i32 trigger) {
    SNpc* c = Live(caster);
    SMap* map = c ? c->GetMap() : nullptr;
    if (!SSkillAttrQueryer(m_id).IsValid() || !map) return 0;
    u32 id = m_summonId != 0 ? m_summonId : static_cast<u32>(Tpl0(skill_attr_summon_id));
    i32 lv = Tpl0(skill_attr_summon_lv);
    const SMotionSkillDmgKeyFrame* key = GetActionId() != -1 ? KeyOf(c, trigger) : nullptr;
    SLogicVector place = origin;
    if (key) {
        const i64 pct = c->GetCompoundAttr(SNCA_SCALE, compound_current_idx);
        const i32 fwd = static_cast<i32>(key->I32(dk_offset) * pct / 100);
        const i32 side = static_cast<i32>(key->I32(dk_offset + 4) * pct / 100);
        const i32 up = static_cast<i32>(key->I32(dk_offset + 8) * pct / 100);
        i32 wx = 0, wy = 0;
        // The key frame's offset follows the caster's own facing, while dir sets the facing of the
        // follower.
        g_MathUtility.TransDeltaLocalToWorld(fwd, side, static_cast<i32>(c->GetDir()), wx, wy);
        place = SLogicVector(origin.x + wx, origin.y + wy, origin.z + up);
        // The value 228 in the key frame keeps the ID and level chosen above.
        if (key->I32(dk_summon_id) != 228)
            id = static_cast<u32>(key->I32(dk_summon_id)), lv = key->I32(dk_summon_lv);
    } else {
        place.ExtendByAngle(dir, GetCastRadius());
    }
    if (static_cast<i32>(id) < 1 || lv < 1) return 0;
    if (SMapGeometry* geo = map->GetGeometry()) {
        SLogicVectorBase reached = place;
        u32 flags = 0;
        // The follower is put at the point FlyTo reports on the way from the origin, which may
        // differ from the wanted place.
        geo->FlyTo(origin, place, 14, &reached, &flags, c->GetBarrier(), 0, 0, nullptr, nullptr);
        place = reached;
    }
    SNpcTemplateQueryer npcRow(id);
    if (!npcRow.IsValid()) return 0;
    const u32 track = (npcRow.Int(SNTC_SPECIAL_FLAG) & 0x2000) ? 0 : 1;
    const i32 idx = c->SummonFollower(id, lv, place, track, Tpl0(skill_attr_summon_lifetime), 2, 0, 0, -1);
    SNpc* f = idx > 0 ? Live(idx) : nullptr;
    if (!f) return idx;
    f->SetDir(static_cast<u32>(dir));
    f->GetSkillList()->ChgAllEnance(GetSummonEnhanceBits());
    f->GetAction()->SetReviveWaitTime(0);
    f->ForceSyncAround();
    if (key && (key->U8(dk_flags) & 4)) {
        f->ForceCatched(c, static_cast<u32>(key->I32(dk_caught_action)), 0);
        // The catch is checked after the attempt, since the follower may have ended up with no
        // catcher or another one, and the caster is told which way it went.
        if (f->GetCatcher() == c) c->OnCatchSucess(f->GetIndex());
        else c->OnCatchFailed();
    }
    return idx;
}

// Lets a skill strike missiles in the zones around the origin, nine at most. The target limit
// serves as a gate here: below 1 ends the call, except -1.
void SSkill::AtkMultiMissle(i32 caster, i32 mapIndex, i32, const SLogicVector& origin, i32 dir, i32 trigger) {
    SNpc* c = Live(caster);
    SMap* map = SMapPool::GetMap(mapIndex);
    if (!c || !map || !map->IsValid() || !SSkillAttrQueryer(m_id).IsValid()) return;
    const i32 most = Tpl(skill_attr_mostattack) + m_extraTargets;
    if (most < 1 && most != -1) return;
    SZone* zones[9];
    // The search reaches 160 beyond the attack radius; AtkMissleInZone then tests the single
    // missiles against the real range.
    const i32 n = map->SearchAroundZone(origin, zones, 9, CalcAtkRadius(*c, trigger) + 160);
    for (i32 i = 0; i < n; ++i) AtkMissleInZone(caster, zones[i], origin, dir, trigger);
}

void SSkill::AtkMissleInZone(i32 caster, SZone* zone, const SLogicVector& origin0, i32 dir, i32 trigger) {
    SNpc* c = Live(caster);
    if (!c || !zone) return;
    SDirSkillFilterParam shape;
    i32 reach = 0, height = 0;
    SLogicVector origin = origin0;
    // The filter gets a local copy of the origin, so the caller's point stays the same for the
    // next zone. The result picks the shape: 1 to 3 index m_Filter from zero, and 0 asks for the
    // full 3D range test.
    const i32 f = FetchFilterParams(caster, trigger, dir, &shape, &reach, &height, origin);
    if (reach < 1) return;
    const u32 full3d = f == 0 ? 1 : 0;
    const i32 style = GetStyle(), type = GetAtkMissleType();
    const u32 mask = static_cast<u32>(Tpl(skill_attr_target));
    // Striking changes no list: the walk copies none.
    for (i32 idx : zone->GetMissles()) {
        SMissle* m = SGetMissle(idx);
        if (!m || m->IsVanished() || m->GetState() == missle_state_vanish) continue;
        SNpc* l = Live(m->GetLauncher());
        // A store index can be taken over by another NPC, so the ID noted at launch must still
        // match.
        if (!l || l->GetID() != m->GetLauncherId() || l->GetMapIndex() != c->GetMapIndex()) continue;
        // Whether a missile may be struck depends on its launcher, not on the missile.
        if (!c->IsAttackTarget(l->GetIndex(), mask)) continue;
        const i32 r = m->GetRadius(), h = m->GetH();
        if (!IsInShootRange(origin, m->GetPos(), r, h, reach, height, full3d)) continue;
        if (style == 2 || style == 3) {
            // For shape 3, param2 is an inner radius: with a reach of 500 and param2 200, missiles
            // within 200 are spared.
            if (f == 3 && IsInShootRange(origin, m->GetPos(), r, h, shape.param2, height, full3d)) continue;
            if (f >= 1 && f <= 3 && !SSkillTargetFilter::m_Filter[f - 1](origin, m->GetPos(), r, &shape)) continue;
        }
        // Type 1 ends the missile, type 2 changes its speed, and other types leave it alone.
        if (type == 1) m->ForceCollideDead();
        else if (type == 2) m->ModiSpeedPSync(GetAtkMissleParam());
    }
}

// Deals this skill's damage to one victim. The records are first collected in a group, then
// announced, then applied one by one, with status effects and the helper's own Apply last.
u32 SSkill::Damage(i32 caster, i32 victim, const SLogicVector& pos, i32 dir, i32 missile) {
    SNpc* v = Live(victim);
    SSkillAttrQueryer row(m_id);
    if (!v || !row.IsValid()) return 0;
    SMissle* m = SGetMissle(missile);
    SSkillCalcEnv env;
    // A missile can carry a damage percentage of its own; without a live missile the hit counts in
    // full.
    env.hitPercent = m ? m->GetDmgP() : 100;
    SDamageHelper damage;
    damage.BeginDamageGroup(-1);
    i32 pause = 0;
    SDamageRecord pauseRec;
    CalcTarget(&damage, caster, victim, pos, dir, 0, &pause, &pauseRec, -1, &env, missile, 0, 1);
    damage.EndDamageGroup();
    damage.SyncCurHit(caster, this, missile);
    const i32 g = damage.GetApplyIdx();
    for (i32 i = 0; i < damage.GetGroupRecordNum(g); ++i) {
        // The record is copied, so changes ApplyTarget makes to its fields stay out of the
        // helper's list.
        SDamageRecord rec = *damage.GetRecord(g, i);
        if (rec.Victim().IsValidToNpc(caster)) ApplyTarget(&rec, caster, rec.victimIdx, -1);
    }
    // Both are looked up again, because applying the records may have removed either one.
    if (Live(caster) && Live(victim)) ApplyStatus(row, caster, victim, 2);
    damage.Apply();
    return 1;
}

// Returns the tangent of the ground's slope over dist in direction dir, or 0, meaning level, when
// there is no map, geometry, distance or reachable point.
i32 SSkill::CalcZAngleForMissle(i32 mapIndex, const SLogicVector& from, i32 dir, i32 dist) {
    SMap* map = SMapPool::GetMap(mapIndex);
    if (!map || !map->IsValid() || dist == 0) return 0;
    SMapGeometry* geo = map->GetGeometry();
    if (!geo) return 0;
    SLogicVector to = from;
    to.ExtendByAngle(dir, dist);
    SLogicVectorBase reached = to;
    if (!geo->StepPos(from, to, 800, reached, nullptr, 0, 3, nullptr, nullptr, 0, 0)) return 0;
    // The slope is a sine with 65536 as 1: a rise of 50 over 200 gives 16384, about 14.5 degrees.
    // Values beyond 1 are cut off, as they have no arcsine.
    const i64 s = static_cast<i64>(reached.z - from.z) * 65536 / dist;
    i32 pitch = g_MathUtility.AngleASin(static_cast<i32>(s < -65536 ? -65536 : s > 65536 ? 65536 : s));
    // Downward angles come back in the upper half of the turn and must turn negative before the
    // limits: 65000 becomes -536, where the limit alone would make it a steep climb.
    if (pitch > 32768) pitch -= kTurn;
    // 5461 units are about 30 degrees, the steepest slope returned either way.
    if (pitch > 5461) pitch = 5461;
    if (pitch < -5461) pitch = -5461;
    return g_MathUtility.AngeleTan(pitch);
}
