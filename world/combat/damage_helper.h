// The damage buffer between computing a skill hit and applying it: up to 10 hit groups of 64 damage records
// (one per victim), each with the hit's honour bits and an apply flag, opened, closed and applied strictly in
// order; and the four forms of the client message 'H' that report hits: the attacker's summary (sub-type 0),
// a victim's detail (1), the hurt seen around the victim (2) and an honour notice (3). A buffer is a fixed set
// of arrays (no allocation); messages are built on the stack. Used on the runner of the caster's world.
#pragma once
#include "platform/base.h"
#include "world/npc/npc_validater.h"

class SNpc;
class SPlayer;
class SSkill;

// One victim's outcome of one hit. Packed: the record is copied whole and its fields are read by value.
#pragma pack(push, 1)
struct SDamageRecord {
    // The victim's handle (SNpcValidater): unique id and pool index.
    u32 victimId = 0;
    i32 victimIdx = -1;
    u16 dir = 0;
    // Positive = loss.
    i32 life = 0;
    i32 mana = 0;
    // 1: the hit missed and nothing is applied.
    u8 dodged = 0;
    // 1 critical strike, 2 break honour, 4 keep honour.
    u8 hitBits = 0;
    u8 extra = 0;
    // 0 normal, 1 physical, 2 magic.
    u8 ministunType = 0;
    // 0 none, 1 stun, 2 knock into the air, 3 knock back, 4 attack pause, 5 flinch keeping control.
    u8 hurtType = 0;
    i32 p[9] = {};
    // Bits 0-4 element statuses, 5-10 debuff statuses to add on apply.
    u32 triggerBits = 0;
    i32 reflectLife = 0;
    i32 reflectMana = 0;
    u8 noCtrl = 0;
    // 1: the victim's hits are shown in detail (represent flag 8), read when the victim is set, so that the
    // attacker's summary needs no look-up per victim.
    u8 shown = 0;

    SNpcValidater Victim() const { return SNpcValidater(victimId, victimIdx); }
    // Points the record at the actor and notes whether its hits are shown (empty for null).
    void SetVictim(const SNpc* npc);
};
#pragma pack(pop)
static_assert(sizeof(SDamageRecord) == 73);

// Honour bits of a hit group (the script constants skill_dmg_honor_*).
enum SDamageHonor : u32 {
    skill_dmg_honor_ministun = 1,
    skill_dmg_honor_sky = 2,
    skill_dmg_honor_land = 4,
    skill_dmg_honor_rollback = 8,
    skill_dmg_honor_recover = 16,
    skill_dmg_honor_keep = 32,
    skill_dmg_honor_finalkill = 64,
    skill_dmg_honor_break = 128,
    skill_dmg_honor_multikill = 256,
    skill_dmg_honer_speedkill = 512,
    skill_dmg_honor_breaked = 1024,
    skill_dmg_honor_explode = 2048,
    skill_dmg_honor_extendhel = 4096,
};

// What the hit messages ask of a player; the player subsystem installs them (SSetDamagePlayerOps). An entry
// left null reads 0 and does nothing.
struct SDamagePlayerOps {
    // The player's hit counter and its change (SPlayer::ModHitCnt).
    i32 (*hitCount)(SPlayer* player) = nullptr;
    void (*modHitCnt)(SPlayer* player, i32 delta) = nullptr;
    // Whether the player's map is a scored game instance, and the calls on its instance agent: the kind is an
    // honour bit (0 for the running combo), the value its count, ratio or combo.
    u32 (*inScoredInstance)(SPlayer* player) = nullptr;
    void (*instanceEvent)(SPlayer* player, u32 kind, i32 value) = nullptr;
    // The weapon type of the player's item list (0 none); SPlayer::OnDamaged by the attacker's pool index.
    i32 (*weaponType)(SPlayer* player) = nullptr;
    void (*onDamaged)(SPlayer* player, i32 attacker, i32 life) = nullptr;
};
// Copied; main thread before the world runners start (tests: on their own thread).
void SSetDamagePlayerOps(const SDamagePlayerOps& ops);
const SDamagePlayerOps& SGetDamagePlayerOps();

// The pool index of a player object (its first field), -1 for null.
i32 SPlayerIndexOf(const SPlayer* player);

class SDamageHelper {
public:
    static constexpr i32 kGroups = 10;
    static constexpr i32 kRecords = 64;
    // Room of a message built on the stack.
    static constexpr u32 kMsgRoom = 2048;

    struct SDamageRecGroup {
        i32 hitIdx = -1;
        SDamageRecord records[kRecords];
        i32 count = 0;
        u32 apply = 1;
        u32 honor = 0;
    };

    SDamageHelper() { Clear(); }

    // Every group cleared (hit index -1, no records, apply flag 1, honour 0) and the counters 0.
    void Clear();
    // 0 when ten groups are open or closed and not yet applied; else clears the group at the write index for
    // that hit and answers 1.
    u32 BeginDamageGroup(i32 hitIdx);
    // Appends a copy to the open group; a 65th record is dropped.
    void PushDamageRecord(const SDamageRecord& rec);
    void EndDamageGroup();
    void EnableGroupApply(u32 flag);
    u32 IsCurGroupNeedApply() const;
    // The oldest closed group is applied; when none is left the buffer empties (the closed-hit count stays).
    void Apply();

    void MarkCurGroupHonor(u32 bits);
    u32 GetCurGroupHonor() const;
    u32 GetLastGroupHonor() const;
    void ClearLastGroupHonor();

    // Groups below the write index only; 0 or null out of range. A record pointer lives until the group is
    // cleared.
    i32 GetGroupRecordNum(i32 group) const;
    SDamageRecord* GetRecord(i32 group, i32 i);
    i32 GetGroupHitIdx(i32 group) const;
    // The open group's records (the calculation step reads back what it pushed); count 0 outside 0..9.
    i32 GetCurRecordNum() const { return InRange(m_write) ? m_groups[m_write].count : 0; }
    SDamageRecord* GetCurRecord(i32 i) {
        return InRange(m_write) && i >= 0 && i < m_groups[m_write].count ? &m_groups[m_write].records[i] : nullptr;
    }
    i32 GetWriteIdx() const { return m_write; }
    i32 GetApplyIdx() const { return m_apply; }
    i32 GetClosedHits() const { return m_closed; }

    // ---- hit messages ----
    // Sends the group just closed: the summary to the attacker's player, details to the victims' players,
    // the hurt around each hurt victim; then clears that group's honour. Nothing without a skill.
    void SyncCurHit(i32 attackerIdx, SSkill* skill, i32 missileIdx);
    // One change outside a skill hit (hit 255, split 0) to the attacker's player and the victim's own.
    static void SyncSingle(i32 attackerIdx, i32 victimIdx, i32 sourceType, u32 sourceId, i32 lifeChange,
                           i32 manaChange, i32 dodged, i32 hitBits, i32 reflectLife, i32 reflectMana);
    // The honour notice of the open group's honour to the attacker's related player; nothing for honour 0.
    void SyncHonor(i32 attackerIdx, u32 sourceType, u32 sourceId) const;
    // One detail (sub-type 1) of the changes given to player; 0 when nothing was sent.
    static u32 SyncDetail(i32 player, i32 hit, i32 split, i32 sourceType, u32 sourceId, const SNpc* attacker,
                          const SNpcValidater& victim, i32 lifeChange, i32 manaChange, i32 dodged, i32 hitBits,
                          i32 reflectLife, i32 reflectMana, i32 extra);
    // The hurt message (sub-type 2) of a record, broadcast from its victim; nothing for hurt types 0 and
    // above 5. PackHurt writes it into buf (room for 39 bytes) and answers its length, 0 for those types.
    static void SyncHurt(i32 hit, i32 split, i32 sourceType, u32 sourceId, const SNpc* attacker,
                         const SDamageRecord& rec);
    static u32 PackHurt(u8* buf, i32 hit, i32 split, i32 sourceType, u32 sourceId, u32 attackerId, u32 victimId,
                        const SDamageRecord& rec);
    // One damage entry (6 to 18 bytes) into buf with room bytes; the bytes written, 0 under 6 bytes of room
    // or when the entry does not fit.
    static u32 PackDmg(u8* buf, u32 room, u32 victimId, i32 lifeChange, i32 manaChange, i32 dodged, i32 hitBits,
                       i32 reflectLife, i32 reflectMana, i32 extra);
    // The summary of the group just closed for that attacker unique id into buf (room kMsgRoom): header and
    // the entries of the victims shown in detail; the length (16 with no entry), 0 when there is no such
    // group.
    u32 PackSummary(u8* buf, i32 hit, i32 split, i32 sourceType, u32 sourceId, u32 attackerId, u32* entries) const;

private:
    static bool InRange(i32 g) { return g >= 0 && g < kGroups; }
    void ClearGroup(i32 g);

    SDamageRecGroup m_groups[kGroups];
    i32 m_write = 0;
    i32 m_closed = 0;
    i32 m_apply = 0;
};

// Damage buffers that carry a cast's hits from a damage key's pre-trigger (computed and shown) to its hit
// (applied). Each runner thread has a pool of its own, made on its first use; a buffer is cleared when handed
// out and lives until given back. Null when the pool is spent (the hit then computes and applies at once).
// The runner thread of the caster; a buffer of another thread given back is ignored.
SDamageHelper* SAcquireCastDamage();
void SReleaseCastDamage(SDamageHelper* buffer);
