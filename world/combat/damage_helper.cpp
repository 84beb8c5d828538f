/*
 * Collects hits as groups of damage records and turns them into the byte messages sent to players.
 * BeginDamageGroup opens a group, PushDamageRecord fills it and EndDamageGroup closes it; m_write
 * marks the open group, m_apply the next to apply, and m_closed counts hits. SyncCurHit reports
 * the group closed last: a summary to the attacker's player, details to the victims' other players
 * and hurt messages broadcast from the victims. It has to run before the Apply that catches up
 * with m_write, which clears the groups. Buffers for casts come from a pool per thread.
 */
#include "world/combat/damage_helper.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/world_communication.h"

#include "world/combat/missle.h"
#include "world/combat/missleset.h"
#include "world/combat/skill.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_store.h"

namespace {

SDamagePlayerOps g_ops;

void Put8(u8* p, u32 v) { p[0] = static_cast<u8>(v); }
void Put16(u8* p, u32 v) { p[0] = static_cast<u8>(v), p[1] = static_cast<u8>(v >> 8); }
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }  // the machine is little-endian, as the wire is
u32 U(i32 v) { return static_cast<u32>(v); }

SNpc* Live(i32 idx) { return SNpcStore::GetNpc(idx); }
SNpc* Live(const SNpcValidater& v) { return v.Get(); }

// The player that hears of an actor's hits: an avatar's own player or a pet's owner's.
SPlayer* RltPlayer(const SNpc* n) { return n ? n->GetRltPlayer() : nullptr; }

// The split count of a hit: the damage key's when it gives one, else the skill's.
i32 SplitOf(const SNpc* attacker, const SSkill* skill, i32 hitIdx) {
    const i32 act = skill->GetActionId();
    // An action id of -1, or no attacker, skips the key and leaves the skill's own split.
    if (act != -1 && attacker) {
        const SMotionSkillDmgKeyFrame* key = skill->KeyOf(attacker, hitIdx);
        if (key && (key->U8(521) & 1)) return key->U8(525);
    }
    return skill->SplitCombat();
}

// Casts of one runner between a key's pre-trigger and its hit (two frames) at the same time.
constexpr i32 kCastBuffers = 32;
struct SCastDamagePool {
    SDamageHelper buffers[kCastBuffers];
    u8 used[kCastBuffers] = {};
};
// Each thread builds its pool on first use, so taking and returning buffers needs no lock.
thread_local std::unique_ptr<SCastDamagePool> t_castPool;

// PackDmg of a record's changes (losses sent as negative changes) without branches on the fields: every
// field is written at the running position, which moves on only past the fields present. Needs 18 bytes of
// room at p, which a summary always has (see kMsgRoom).
u32 PackFullEntry(u8* p, const SDamageRecord& r) {
    const u32 hb = r.hitBits, ex = r.extra;
    // Negated as unsigned, a loss of 100 becomes 0xFFFFFF9C, the bytes of -100, with no signed
    // overflow.
    const u32 life = 0u - U(r.life), mana = 0u - U(r.mana);
    const u32 rl = 0u - U(r.reflectLife), rm = 0u - U(r.reflectMana);
    const u32 flags = static_cast<u32>(hb != 0) | static_cast<u32>(ex != 0) << 1 | static_cast<u32>(life != 0) << 2 |
                      static_cast<u32>(mana != 0) << 3 | static_cast<u32>(r.dodged != 0) << 4 |
                      static_cast<u32>(rl != 0) << 5 | static_cast<u32>(rm != 0) << 6;
    Put32(p, r.victimId);
    Put16(p + 4, flags);
    u8* q = p + 6;
    *q = static_cast<u8>(hb), q += hb != 0;
    *q = static_cast<u8>(ex), q += ex != 0;
    // A zero field is still stored, but q stays where it is and the next store starts over it.
    // Even with all fields present the last store ends at p + 18.
    Put32(q, life), q += (life != 0) * 4;
    Put16(q, mana), q += (mana != 0) * 2;
    Put16(q, rl), q += (rl != 0) * 2;
    Put16(q, rm), q += (rm != 0) * 2;
    return static_cast<u32>(q - p);
}

// The usual entry, a loss of life with or without hit bits, in two stores; any other goes the full way.
u32 PackEntry(u8* p, const SDamageRecord& r) {
    if ((U(r.mana) | U(r.reflectLife) | U(r.reflectMana) | r.extra | r.dodged) != 0) return PackFullEntry(p, r);
    const u32 hb = r.hitBits, life = 0u - U(r.life);
    const u32 hasHb = hb != 0, hasLife = life != 0;
    // With hitBits 2 and a loss of 100 the flags are 1 + 4 = 5: bytes 0 to 3 hold the victim id, 4
    // and 5 the flags, 6 the hit bits, and life starts at 7, for a length of 11. Without hit bits
    // life starts at byte 6, over the zero left there. This layout relies on little-endian order.
    const u64 head = r.victimId | static_cast<u64>(hasHb | hasLife << 2) << 32 | static_cast<u64>(hb) << 48;
    std::memcpy(p, &head, 8);
    std::memcpy(p + 6 + hasHb, &life, 4);
    return 6 + hasHb + 4 * hasLife;
}

// PackSummary checks no room itself, so this bound on a 16-byte header and entries of at most 18
// bytes is what protects its buffer when kRecords grows.
static_assert(16 + SDamageHelper::kRecords * 18 <= SDamageHelper::kMsgRoom, "a summary always fits its buffer");

}  // namespace

void SSetDamagePlayerOps(const SDamagePlayerOps& ops) { g_ops = ops; }
const SDamagePlayerOps& SGetDamagePlayerOps() { return g_ops; }

i32 SPlayerIndexOf(const SPlayer* player) {
    if (!player) return -1;
    i32 idx;
    // The index is read from the first four bytes of the player object, so SPlayer has to keep it
    // there.
    std::memcpy(&idx, player, 4);
    return idx;
}

void SDamageRecord::SetVictim(const SNpc* npc) {
    victimId = npc ? npc->GetID() : 0;
    victimIdx = npc ? npc->GetIndex() : -1;
    // Taken when the record is made: PackSummary goes by this copy, while SyncDetail reads the
    // flag again as it sends.
    shown = npc && (npc->GetRPFlag() & 8) ? 1 : 0;
}

// ---- the buffer ----

void SDamageHelper::ClearGroup(i32 g) {
    SDamageRecGroup& grp = m_groups[g];
    grp.hitIdx = -1;
    grp.count = 0;
    grp.apply = 1;
    grp.honor = 0;
}

void SDamageHelper::Clear() {
    for (i32 g = 0; g < kGroups; ++g) ClearGroup(g);
    m_write = m_closed = m_apply = 0;
}

u32 SDamageHelper::BeginDamageGroup(i32 hitIdx) {
    // Opening does not move m_write, so a second call before EndDamageGroup wipes the records
    // pushed so far. With all kGroups slots in use it returns 0 and changes nothing.
    if (m_write > kGroups - 1 || m_write < 0) return 0;
    ClearGroup(m_write);
    m_groups[m_write].hitIdx = hitIdx;
    return 1;
}

void SDamageHelper::PushDamageRecord(const SDamageRecord& rec) {
    if (!InRange(m_write)) return;
    SDamageRecGroup& grp = m_groups[m_write];
    // Records beyond kRecords are dropped, and the caller is not told.
    if (grp.count >= kRecords) return;
    grp.records[grp.count++] = rec;
}

void SDamageHelper::EndDamageGroup() {
    ++m_write;
    // Apply does not reset m_closed, so hit numbers keep rising while the group slots are reused,
    // until Clear.
    ++m_closed;
}

void SDamageHelper::EnableGroupApply(u32 flag) {
    if (InRange(m_write)) m_groups[m_write].apply = flag;
}

// Answers for the group at m_apply, so ask before Apply steps past it.
u32 SDamageHelper::IsCurGroupNeedApply() const { return InRange(m_apply) ? m_groups[m_apply].apply : 0; }

void SDamageHelper::Apply() {
    ++m_apply;
    // With two groups closed m_write is 2: the first Apply makes m_apply 1 and keeps both groups,
    // the second makes it 2, clears both and starts again at slot 0.
    if (m_apply != m_write) return;
    for (i32 g = 0; g < m_write && g < kGroups; ++g) ClearGroup(g);
    m_write = m_apply = 0;
}

void SDamageHelper::MarkCurGroupHonor(u32 bits) {
    if (InRange(m_write)) m_groups[m_write].honor |= bits;
}

// Reads the group still open; once EndDamageGroup has run, the same bits are reached through
// GetLastGroupHonor.
u32 SDamageHelper::GetCurGroupHonor() const { return InRange(m_write) ? m_groups[m_write].honor : 0; }

u32 SDamageHelper::GetLastGroupHonor() const { return InRange(m_write - 1) ? m_groups[m_write - 1].honor : 0; }

void SDamageHelper::ClearLastGroupHonor() {
    if (InRange(m_write - 1)) m_groups[m_write - 1].honor = 0;
}

i32 SDamageHelper::GetGroupRecordNum(i32 group) const {
    // Only closed groups answer: the one at m_write gives 0 even when it already holds records.
    return InRange(group) && group < m_write ? m_groups[group].count : 0;
}

SDamageRecord* SDamageHelper::GetRecord(i32 group, i32 i) {
    if (!InRange(group) || group >= m_write || i < 0 || i >= m_groups[group].count) return nullptr;
    // Points into the buffer itself, so the record is good only until its group is cleared or
    // opened anew.
    return &m_groups[group].records[i];
}

i32 SDamageHelper::GetGroupHitIdx(i32 group) const {
    return InRange(group) && group < m_write ? m_groups[group].hitIdx : 0;
}

// ---- messages ----

u32 SDamageHelper::PackDmg(u8* buf, u32 room, u32 victimId, i32 lifeChange, i32 manaChange, i32 dodged,
                           i32 hitBits, i32 reflectLife, i32 reflectMana, i32 extra) {
    if (!buf || room < 6) return 0;
    // The length is summed before anything is written, so a buffer that is too short stays
    // untouched. A life change of -100 with hit bits 1 gives flags 1 + 4 = 5 and 6 + 1 + 4 = 11
    // bytes; with every field present it is 18.
    u32 flags = 0, len = 6;
    if (static_cast<u8>(hitBits)) flags |= 1, len += 1;
    if (static_cast<u8>(extra)) flags |= 2, len += 1;
    if (lifeChange) flags |= 4, len += 4;
    if (manaChange) flags |= 8, len += 2;
    // A dodge is a flag alone and adds no bytes.
    if (dodged) flags |= 16;
    if (reflectLife) flags |= 32, len += 2;
    if (reflectMana) flags |= 64, len += 2;
    if (len > room) return 0;
    Put32(buf, victimId);
    Put16(buf + 4, flags);
    u8* p = buf + 6;
    if (flags & 1) Put8(p++, U(hitBits));
    if (flags & 2) Put8(p++, U(extra));
    if (flags & 4) Put32(p, U(lifeChange)), p += 4;
    if (flags & 8) Put16(p, U(manaChange)), p += 2;
    if (flags & 32) Put16(p, U(reflectLife)), p += 2;
    if (flags & 64) Put16(p, U(reflectMana)), p += 2;
    return len;
}

u32 SDamageHelper::PackSummary(u8* buf, i32 hit, i32 split, i32 sourceType, u32 sourceId, u32 attackerId,
                               u32* entries) const {
    // The group must already be closed, as the open one is not read. On the 0 return *entries is
    // left as the caller set it.
    const i32 g = m_write - 1;
    if (!InRange(g)) return 0;
    const SDamageRecGroup& grp = m_groups[g];
    buf[0] = 'H', buf[1] = 0;
    Put8(buf + 2, U(hit)), Put8(buf + 3, U(split)), Put8(buf + 4, U(sourceType));
    Put32(buf + 5, sourceId), Put32(buf + 9, attackerId), Put16(buf + 13, grp.honor);
    u32 len = 16, n = 0;
    // A hidden record is written too and then written over: no branch on whether a victim is shown.
    for (i32 i = 0; i < grp.count; ++i) {
        const SDamageRecord& r = grp.records[i];
        const u32 shown = r.shown != 0;
        // Three entries of 11 bytes with the middle one hidden move len from 16 to 27, 27 and 38:
        // the third is written over the second. If the last one is hidden its bytes lie past len,
        // so only len bytes may be sent.
        len += PackEntry(buf + len, r) * shown;
        n += shown;
    }
    // The count stands in front of the entries but is known only after the loop.
    Put8(buf + 15, n);
    if (entries) *entries = n;
    return len;
}

u32 SDamageHelper::PackHurt(u8* m, i32 hit, i32 split, i32 sourceType, u32 sourceId, u32 attackerId, u32 victimId,
                            const SDamageRecord& r) {
    const u32 type = r.hurtType;
    if (type == 0 || type > 5) return 0;
    m[0] = 'H', m[1] = 2;
    Put8(m + 2, U(hit)), Put8(m + 3, U(split));
    Put32(m + 4, attackerId), Put32(m + 8, victimId);
    // Two values share the byte: type 3 with ministunType 2 gives 0x32.
    Put8(m + 12, (type << 4) | (r.ministunType & 15u));
    // Only the low 16 bits of the source id travel here, while the summary carries all 32.
    Put8(m + 13, U(sourceType)), Put16(m + 14, sourceId);
    i32 p[9];
    std::memcpy(p, r.p, sizeof p);  // the record is packed
    // Each length is the end of that layout's last field. The longest is 39, so m needs at least
    // that much; types 4 and 5 share the default layout.
    switch (type) {
        case 1:
            Put32(m + 16, U(p[2])), Put32(m + 20, U(p[3])), Put32(m + 24, U(p[4]));
            Put16(m + 28, U(p[0])), Put8(m + 30, U(p[5])), Put16(m + 31, U(p[1]));
            return 33;
        case 2:
            Put32(m + 16, U(p[0])), Put32(m + 20, U(p[1])), Put32(m + 24, U(p[2]));
            Put16(m + 28, U(p[5])), Put16(m + 30, U(p[6])), Put16(m + 32, r.dir), Put16(m + 34, U(p[3]));
            Put8(m + 36, U(p[4])), Put8(m + 37, U(p[7])), Put8(m + 38, U(p[8]));
            return 39;
        case 3:
            Put16(m + 16, U(p[1])), Put16(m + 18, U(p[0]));
            Put32(m + 20, U(p[2])), Put32(m + 24, U(p[3])), Put32(m + 28, U(p[4]));
            return 32;
        default:
            Put8(m + 16, U(p[0])), Put16(m + 17, U(p[1]));
            return 19;
    }
}

void SDamageHelper::SyncHurt(i32 hit, i32 split, i32 sourceType, u32 sourceId, const SNpc* attacker,
                             const SDamageRecord& rec) {
    SNpc* victim = Live(rec.Victim());
    // The broadcast starts from the victim, so nothing is sent once its handle no longer resolves.
    if (!victim) return;
    u8 m[40];
    const u32 len = PackHurt(m, hit, split, sourceType, sourceId, attacker ? attacker->GetID() : 0, rec.victimId, rec);
    if (len) victim->Broadcast(m, len, 0, 2, 0, -1);
}

u32 SDamageHelper::SyncDetail(i32 player, i32 hit, i32 split, i32 sourceType, u32 sourceId, const SNpc* attacker,
                              const SNpcValidater& victim, i32 lifeChange, i32 manaChange, i32 dodged, i32 hitBits,
                              i32 reflectLife, i32 reflectMana, i32 extra) {
    if (!SGetValidPlayer(player)) return 0;
    const SNpc* v = Live(victim);
    // A live victim without this flag bit is kept back, but one that no longer resolves is still
    // reported, with id 0.
    if (v && (v->GetRPFlag() & 8) == 0) return 0;
    u8 m[11 + 18];
    m[0] = 'H', m[1] = 1;
    Put8(m + 2, U(hit)), Put8(m + 3, U(split)), Put8(m + 4, U(sourceType)), Put16(m + 5, sourceId);
    Put32(m + 7, attacker ? attacker->GetID() : 0);
    // 18 bytes hold the largest entry, so PackDmg cannot run out of room here.
    const u32 w = PackDmg(m + 11, 18, v ? victim.GetID() : 0, lifeChange, manaChange, dodged, hitBits, reflectLife,
                          reflectMana, extra);
    return SSkillSendToPlayer(player, m, 11 + w);
}

void SDamageHelper::SyncCurHit(i32 attackerIdx, SSkill* skill, i32 missileIdx) {
    if (!skill) return;
    const SMissle* missile = SGetMissle(missileIdx);
    const i32 sourceType = missile ? 2 : 0;
    const u32 sourceId = missile ? missile->GetKey() : skill->GetSkillId();
    // The hit number and the slot part ways once Apply has reset the groups: after two applied
    // groups, the third one closed is hit 2 in slot 0.
    const i32 hit = m_closed - 1;
    const i32 g = m_write - 1;
    if (hit < 0 || !InRange(g) || m_groups[g].count == 0) return;
    SNpc* attacker = Live(attackerIdx);
    if (!attacker) return;
    SDamageRecGroup& grp = m_groups[g];
    const i32 split = SplitOf(attacker, skill, grp.hitIdx);

    // For an attacker that is not of gamer type own stays null: there is no summary or combo, and
    // every victim's player can get a detail.
    SPlayer* own = attacker->IsGamerType() ? RltPlayer(attacker) : nullptr;
    const i32 ownIdx = SPlayerIndexOf(own);
    if (own) {
        u8 m[kMsgRoom];
        u32 entries = 0;
        const u32 len = PackSummary(m, hit, split, sourceType, sourceId, attacker->GetID(), &entries);
        const i32 start = g_ops.hitCount ? g_ops.hitCount(own) : 0;
        // The events carry the running count, and modHitCnt gets only the difference at the end.
        // From 10, three live, countable victims of which one has hurtType 4 give events with 11
        // and 12, then a change of 2.
        i32 combo = start;
        const u32 scored = g_ops.inScoredInstance && g_ops.inScoredInstance(own);
        for (i32 i = 0; i < grp.count; ++i) {
            const SDamageRecord& r = grp.records[i];
            const SNpc* v = Live(r.Victim());
            if (!v || !v->IsHitContriable() || r.hurtType == 0 || r.hurtType == 4) continue;
            ++combo;
            if (scored && g_ops.instanceEvent) g_ops.instanceEvent(own, 0, combo);
        }
        if (combo != start && g_ops.modHitCnt) g_ops.modHitCnt(own, combo - start);
        // When all records are hidden no summary goes out, though the combo has already been
        // counted.
        if (entries) SSkillSendToPlayer(ownIdx, m, len);
    }
    for (i32 i = 0; i < grp.count; ++i) {
        const SDamageRecord& r = grp.records[i];
        SNpc* v = Live(r.Victim());
        if (!v) continue;
        SPlayer* vp = RltPlayer(v);
        // Own's hits are covered by the summary, so a victim answering to the same player gets no
        // detail. Records hold losses as positive numbers, hence the negated values in the call.
        if (vp && vp != own)
            SyncDetail(SPlayerIndexOf(vp), hit, split, sourceType, sourceId, attacker, r.Victim(), -r.life, -r.mana,
                       r.dodged, r.hitBits, -r.reflectLife, -r.reflectMana, r.extra);
        if (r.hurtType != 0) SyncHurt(hit, split, sourceType, sourceId, attacker, r);
    }
    // Cleared after reporting, so a second call for this group does not send the same honor bits
    // again.
    grp.honor = 0;
}

// Reports one change outside any group, so 255 stands in the hit field. The changes go out with
// the sign given, unlike the losses in records, which SyncCurHit negates.
void SDamageHelper::SyncSingle(i32 attackerIdx, i32 victimIdx, i32 sourceType, u32 sourceId, i32 lifeChange,
                               i32 manaChange, i32 dodged, i32 hitBits, i32 reflectLife, i32 reflectMana) {
    SNpc* a = Live(attackerIdx);
    SNpc* v = Live(victimIdx);
    if (!a || !v) return;
    SNpcValidater vh;
    vh.Set(v);
    SPlayer* ap = a->IsGamerType() ? RltPlayer(a) : nullptr;
    if (ap)
        SyncDetail(SPlayerIndexOf(ap), 255, 0, sourceType, sourceId, a, vh, lifeChange, manaChange, dodged, hitBits,
                   reflectLife, reflectMana, 0);
    SPlayer* vp = RltPlayer(v);
    // If both sides answer to the same player, one message is enough.
    if (vp && vp != ap)
        SyncDetail(SPlayerIndexOf(vp), 255, 0, sourceType, sourceId, a, vh, lifeChange, manaChange, dodged, hitBits,
                   reflectLife, reflectMana, 0);
}

void SDamageHelper::SyncHonor(i32 attackerIdx, u32 sourceType, u32 sourceId) const {
    SNpc* a = Live(attackerIdx);
    if (!a || !a->IsGamerType()) return;
    SPlayer* p = RltPlayer(a);
    // These are the bits of the open group, so call this before EndDamageGroup moves m_write on.
    const u32 honor = GetCurGroupHonor();
    if (!p || honor == 0) return;
    u8 m[15];
    m[0] = 'H', m[1] = 3, m[2] = 255, m[3] = 0;
    Put8(m + 4, sourceType), Put32(m + 5, sourceId), Put32(m + 9, a->GetID()), Put16(m + 13, honor);
    SSkillSendToPlayer(SPlayerIndexOf(p), m, sizeof m);
}

SDamageHelper* SAcquireCastDamage() {
    if (!t_castPool) t_castPool.reset(new (std::nothrow) SCastDamagePool);
    if (!t_castPool) return nullptr;
    for (i32 i = 0; i < kCastBuffers; ++i) {
        if (t_castPool->used[i]) continue;
        t_castPool->used[i] = 1;
        // Cleared when taken, not when returned, so a new cast never sees the groups of the
        // previous one. Null means that all kCastBuffers are in use or the pool could not be
        // allocated.
        t_castPool->buffers[i].Clear();
        return &t_castPool->buffers[i];
    }
    return nullptr;
}

void SReleaseCastDamage(SDamageHelper* buffer) {
    if (!buffer || !t_castPool) return;
    const auto at = reinterpret_cast<std::uintptr_t>(buffer), first = reinterpret_cast<std::uintptr_t>(t_castPool->buffers);
    // Has to run on the thread that took the buffer: elsewhere the address falls outside that
    // thread's pool, the call does nothing and the buffer stays in use.
    if (at < first || at >= first + sizeof t_castPool->buffers) return;
    // The distance from the first buffer divided by the buffer size gives the index: three sizes
    // in clears used[3].
    t_castPool->used[(at - first) / sizeof(SDamageHelper)] = 0;
}
