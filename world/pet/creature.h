// One pet of one player, and the process-wide store its objects come from.
//
// A pet is made from a row of the pet template table with rolled values (sex, fit multiplier, growth, genius,
// character, manual skill, life time, six base percentages), carries thirteen single-value attributes that
// change under their own rules, six derived attributes recomputed from them, up to nine description skills
// and, in the view state, a follower body beside its owner. It belongs to exactly one pet list and lives on
// its owner's world core; nothing in it is locked. The store's pool and id counter are shared by all world
// cores. The player's pet list (world/pet/creature_list.h) is reached through this header.
#pragma once
#include <vector>

#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "world/combat/numeric.h"
#include "world/npc/npc_validater.h"

class SNpc;
class SPlayer;
class SSkill;
struct SCreatureTransferDataV1;
class SCreatureTemplateQueryer;
class SCreatureCfg;
struct SCreatureFormulaCfg;

enum SCreatureUnaryAttr : i32 {
    creature_unary_guardtype = 0,
    creature_unary_lv = 1,
    creature_unary_exp = 2,
    creature_unary_fit = 3,
    creature_unary_loyal = 4,
    creature_unary_lifetime = 5,
    creature_unary_state = 6,  // 0 in the list, 1 guarding, 2 shown beside the owner
    creature_unary_mixtimes = 7,
    creature_unary_tradelock = 8,
    creature_unary_overdate = 9,  // Unix seconds; 0 never expires
    creature_unary_bind = 10,
    creature_unary_unbindcnt = 11,
    creature_unary_specialflag = 12,
    creature_unary_num = 13,
};

enum SCreatureCompoundAttr : i32 {
    creature_compound_phyatk = 0,
    creature_compound_magatk = 1,
    creature_compound_phydef = 2,
    creature_compound_magdef = 3,
    creature_compound_explode = 4,
    creature_compound_explodedef = 5,
    creature_compound_num = 6,
};

enum SCreatureSpecialFlag : i32 {
    creature_special_log = 1,           // events of the pet are logged; stored
    creature_special_fightrefresh = 2,  // the fight ladder refreshes the pet's record; not stored
};

enum SCreatureState : i32 { creature_state_none = 0, creature_state_guard = 1, creature_state_view = 2 };

enum SCreatureCharacter : i32 {
    creature_character_puerility = 0,
    creature_character_composure = 1,
    creature_character_bravery = 2,
    creature_character_bashful = 3,
    creature_character_naughty = 4,
};

enum SCreatureInvalid : i32 { creature_invalid_no = 0, creature_invalid_overtime = 1, creature_invalid_lesslv = 2 };

// A pet's description skills, at most nine ids in place: making, loading and copying a pet allocates nothing
// for them. Reads like the vector it stands for; a push past nine is ignored.
class SCreatureSkillSlots {
public:
    static constexpr u32 kRoom = 9;
    u32 size() const { return m_n; }
    bool empty() const { return m_n == 0; }
    void clear() { m_n = 0; }
    void push_back(u32 id) {
        if (m_n < kRoom) m_ids[m_n++] = id;
    }
    void erase(const u32* at) {
        const u32 k = static_cast<u32>(at - m_ids);
        if (k >= m_n) return;
        for (u32 i = k + 1; i < m_n; ++i) m_ids[i - 1] = m_ids[i];
        --m_n;
    }
    u32& operator[](u32 i) { return m_ids[i]; }
    u32 operator[](u32 i) const { return m_ids[i]; }
    u32* begin() { return m_ids; }
    u32* end() { return m_ids + m_n; }
    const u32* begin() const { return m_ids; }
    const u32* end() const { return m_ids + m_n; }

private:
    u32 m_ids[kRoom] = {};
    u32 m_n = 0;
};

class SCreature {
public:
    static constexpr u32 kMaxSkills = SCreatureSkillSlots::kRoom;
    static constexpr i32 kAttrs = 6;
    static constexpr u32 kRecordMsgLen = 72;  // the 134/0 and 134/4 record before the name
    static constexpr u32 kSkillMsgLen = 42;

    // ---- creation and identity ----
    // Clears every field, a new UUID, then the template's values and fresh rolls. 0 when no UUID could be
    // made or the template is invalid. The first score save falls within a minute.
    u32 Init(u32 id, u32 templateId);
    // A stored pet: the slot cleared and filled from the record alone (no roll, no new UUID); 0 when the
    // record's template does not exist.
    u32 InitFromRecord(u32 id, const SCreatureTransferDataV1& record);
    // The template's name, looks and rolls (see Init); 0 for an invalid template.
    u32 LoadFromTemplate(u32 templateId);
    // Removes the body; before the pet goes back to its store.
    void Unit();

    u32 GetID() const { return m_id; }
    u32 GetTemplateID() const { return m_templateId; }
    u32 GetNpcTemplateId() const { return m_npcTemplateId; }
    void SetNpcTemplateId(u32 id) { m_npcTemplateId = id; }
    i32 GetBelong() const { return m_owner; }
    void SetBelong(i32 owner) { m_owner = owner; }
    const char* GetName() const { return m_name; }
    // Needs a valid owner and a name that passes the role-name check, not empty and not the current one; cut
    // to 16 characters, the body renamed, the owner told ("RstName").
    void SetName(const char* name);
    // The name as stored, without checks (records); cut to 16 characters, null ignored.
    void SetNameRaw(const char* name);
    const SLUUID& GetUUID() const { return m_uuid; }
    void SetUUID(const SLUUID& uuid) { m_uuid = uuid; }
    // A column of the template row; 0 or "" for an invalid template.
    i32 GetTemplateIntVal(i32 column) const;
    const char* GetTemplateStrVal(i32 column) const;

    // Rolled fields, read and written plainly.
    i32 GetType() const { return m_type; }
    void SetType(i32 v) { m_type = v; }
    i32 GetSex() const { return m_sex; }
    void SetSex(i32 v) { m_sex = v; }
    i32 GetBaseExtra() const { return m_baseExtra; }
    void SetBaseExtra(i32 v) { m_baseExtra = v; }
    i32 GetFitMul() const { return m_fitMul; }
    void SetFitMul(i32 v) { m_fitMul = v; }
    i32 GetGenius() const { return m_genius; }
    void SetGenius(i32 v) { m_genius = v; }
    i32 GetGrow() const { return m_growth; }
    void SetGrow(i32 v) { m_growth = v; }
    i32 GetCharacter() const { return m_character; }
    void SetCharacter(i32 v) { m_character = v; }
    i32 GetBaseStarP() const { return m_starP; }
    // As last recomputed when the pet was sent whole; records do not carry it.
    void SetBaseStarP(i32 v) { m_starP = v; }
    i32 GetMaunualSkillCfgIdx() const { return m_manualIdx; }
    void SetMaunualSkillCfgIdx(i32 v) { m_manualIdx = v; }

    // ---- attributes ----
    // 0 outside 0..12.
    i32 GetUnaryAttr(i32 attr) const { return attr >= 0 && attr < creature_unary_num ? m_unary[attr] : 0; }
    // The change rule of the attribute: nothing for an unchanged value; the check may correct or refuse it;
    // a stored change raises its flag and runs its effect.
    void SetUnaryAttr(i32 attr, i32 value);
    void ModUnaryAttr(i32 attr, i32 delta);
    // Stores without rule, flag or effect (records).
    void LoadUnaryAttr(i32 attr, i32 value) {
        if (attr >= 0 && attr < creature_unary_num) m_unary[attr] = value;
    }
    u32 IsUnaryChged(i32 attr) const { return attr >= 0 && attr < creature_unary_num ? m_unaryChg[attr] : 0; }
    // Member 0..3 of derived attribute 0..5; 0 outside.
    i32 GetCompoundAttr(i32 attr, i32 member) const;
    void SetCompoundAttr(i32 attr, i32 member, i32 value);
    void ModCompoundAttr(i32 attr, i32 member, i32 delta);
    i32 GetBaseRandomP(i32 i) const { return i >= 0 && i < kAttrs ? m_baseP[i] : 0; }
    void SetBaseRandomP(i32 i, i32 value) {
        if (i >= 0 && i < kAttrs) m_baseP[i] = value;
    }
    i32 GetScore(i32 i) const { return i >= 0 && i < kAttrs ? m_scores[i] : 0; }
    void SetScore(i32 i, i32 value);
    // 44 + i for i 0..5, else -1.
    static i32 GetScoreIdByScoreIdx(i32 i) { return i >= 0 && i < kAttrs ? 44 + i : -1; }

    // ---- formulas (0 for an invalid template or an index outside 0..5) ----
    i32 GetResultAttrVal(i32 i) const;
    i32 GetBaseAttrVal(i32 i, u32 useMaximum) const;
    i32 CalcBaseStarP() const;
    i32 CalcLifeVal() const;
    i32 CalcFightVal() const;
    i32 GetFitAddP() const;
    i32 GetFitDelta(i32 i, i32 fit) const;
    // Derived attributes from the others, then the scores.
    void RefreshCompoundAttr();
    // The owner's level (0 without an owner); the level table's experience for the pet's level (0 without).
    i32 GetCurLvUpLimit() const;
    i32 GetCurLvExpUpLimit() const;
    i32 GetMaxGenius() const;
    i32 GetMaxLoyal() const;
    i32 GetMaxFit() const;
    i32 GetMaxLifeTime() const;
    i32 GetUnBindCntLmt() const;

    // ---- checks (pet message codes) ----
    // 3 expired, 6 locked, 4 above the owner's level, 1 no life time, -1 may go out.
    i32 ChkCanBeActive() const;
    // creature_invalid_overtime, creature_invalid_lesslv or creature_invalid_no.
    i32 ChkInvalid() const;
    u32 IsOverdate() const;
    u32 CanBeTrade() const;
    u32 CanRecordLog() const;
    u32 ChkEnableMix() const { return m_unary[creature_unary_mixtimes] < 2 ? 1 : 0; }
    // 0 when mix times + n (unsigned) would pass 2.
    u32 AddMixTimes(i32 n);
    u32 IsLocked() const { return m_unary[creature_unary_tradelock] > 0 ? 1 : 0; }

    // ---- other operations ----
    void Lock() { LoadUnaryAttr(creature_unary_tradelock, m_unary[creature_unary_tradelock] + 1); }
    void Unlock() { LoadUnaryAttr(creature_unary_tradelock, m_unary[creature_unary_tradelock] - 1); }
    void UnBindOp();
    void ChgSpecialFlag(i32 flag, u32 on);
    void OnlySetSpecialFlag(i32 flag, u32 on);
    // Only with the owner's guard-type window open (16) and a different type; the cost is paid first.
    void SwitchGuardType(i32 type);

    // ---- rolls ----
    void RandomNpcTemplateId();
    void RandomGen();
    void CalcMaxBaseP();
    i32 GetRandomMaunualSkillIdx() const;
    i32 GetRandLiftTime() const;
    i32 GetRandGrowVal() const;
    i32 GetRandFitpP() const;
    i32 GetRandBaseP() const;
    // The template's five base candidates and their ranges.
    void BaseCandidates(i32* vals, i32* ranges) const;

    // ---- raising the fit and resetting ----
    i32 GetUpMixPro() const;
    i32 GetUpMixDegrade() const;
    // 1 when the fit went up, 0 when it fell.
    u32 DoUpmix();
    void ResetAttr(u32 keepCharacter, u32 keepGrowth, u32 keepManual, u32 keepSkills, i32 growth, i32 p0, i32 p1,
                   i32 p2, i32 p3, i32 p4, i32 p5);

    // ---- skills ----
    u32 GetSkillCount() const { return static_cast<u32>(m_skills.size()); }
    // Replaces the list from record slots (ids outside 1..4000 skipped, at most 9).
    void SetSkills(const u32* ids, u32 n);
    void LoadAllDescSkill();
    u32 RandomDescSkillId() const;
    u32 GraspSkill(u32 withChance);
    void StudyDescSkill(u32 skillId);
    u32 IsExtractSkill(i32 category) const;
    u32 DoExtractSkill(i32 category);
    u32 RmvSkill(u32 skillId);
    u32 ChkIsGraspSkill(u32 skillId) const;
    u32 GetDescSkillIdByIdx(u32 i) const { return i < m_skills.size() ? m_skills[i] : 0; }
    SSkill* GetDescSkillByIdx(u32 i) const;
    SSkill* GetMaunualSkill() const;
    // The template's pool or manual skill of a slot; -1 for an invalid template.
    i32 LoadDescSkillId(i32 slot) const;
    i32 LoadMaunualSkillId(i32 slot) const;
    void AddOneSkillToPlayer(u32 id);
    void RmvOneSkillToPlayer(u32 id);
    void AddMaunualSkillToPlayer();
    void RmvMaunualSkillToPlayer();
    void AddDescSkillToPlayer();
    void RmvDescSkillToPlayer();
    void SyncDescSkills();
    u32 PackSkills(u8* buf) const;

    // ---- records ----
    // The pet into a zero-filled record (version 1; at most 9 skills, the name cut to 16 characters).
    void GetCreatureTransfersData(SCreatureTransferDataV1& record) const;
    // The record's values into the pet without change rules; the body template only when the record names
    // one; derived attributes recomputed.
    void SetCreatureTransfersData(const SCreatureTransferDataV1& record);

    // ---- the body ----
    SNpc* CreateSelfNpc();
    void KillSelfNpc();
    SNpc* GetSelfNpc() const;

    // ---- ticks and scores ----
    void Active();
    void SaveScore();
    void NotifyOverdate();
    void CostMoney(i32 amount);
    u32 ChkMoney(i32 amount) const;

    // ---- messages ----
    void SyncCreature(i32 ownerIndex);
    void SyncResetCreatureAttr(i32 ownerIndex);
    void SyncUnaryAttr();
    void SyncCompoundAttr();
    // 134/1 and 134/2 into buf (room for 6 + 6 x 13); flags of what was packed are cleared; 0 when nothing
    // was pending.
    u32 PackUnary(u8* buf);
    u32 PackCompound(u8* buf);
    // The 134/sub record with its name into buf (room for 72 + 17); its length.
    u32 PackRecord(u8* buf, u8 sub) const;

private:
    // Every field reset for the pool id; the body goes first.
    void Clear(u32 id);
    // The formulas with the template row and the settings already at hand.
    i32 BaseAttrValOf(const SCreatureTemplateQueryer& q, i32 i, u32 useMaximum) const;
    i32 ResultAttrValOf(const SCreatureTemplateQueryer& q, const SCreatureFormulaCfg& f, i32 i) const;
    void RefreshCompoundAttr(const SCreatureTemplateQueryer& q, const SCreatureFormulaCfg& f);
    // The same over the template row's cells (a valid row, i within 0..5).
    i32 BaseOfCells(const i32* row, i32 i, u32 useMaximum) const;
    i32 ResultOfCells(const i32* row, const SCreatureFormulaCfg& f, i32 i) const;
    // SetCompoundAttr past its range checks.
    void SetCompoundMember(i32 attr, i32 member, i32 value);
    // A new pet's rolls and skills from its row and settings, drawing as the one-row-at-a-time forms do.
    void RandomGen(const SCreatureTemplateQueryer& q, const SCreatureFormulaCfg& f);
    void LoadAllDescSkill(const SCreatureTemplateQueryer& q);
    void CalcMaxBaseP(const SCreatureTemplateQueryer& q);
    void SetCreatureTransfersData(const SCreatureTransferDataV1& record, const SCreatureTemplateQueryer& q);
    SPlayer* Owner() const;
    SNpc* Avatar() const;
    void ApplyUnary(i32 attr, i32 value);
    void OnStateChged(i32 state);
    void SendRecord(i32 ownerIndex, u8 sub);
    void MarkDirty() const;
    void LogEvent(i32 event, i32 number, i64 value) const;

    u32 m_id = 0;
    u32 m_npcTemplateId = 0;
    i32 m_owner = -1;
    u32 m_templateId = 0;
    char m_name[17] = {};
    i32 m_type = 0;
    i32 m_sex = 0;
    i32 m_baseExtra = 0;
    i32 m_fitMul = 0;
    i32 m_genius = 0;
    i32 m_growth = 0;
    i32 m_character = 0;
    i32 m_starP = 0;
    i32 m_manualIdx = -1;
    SCreatureSkillSlots m_skills;
    i32 m_unary[creature_unary_num] = {};
    // Bit 1: some unary change flag is set; bit 2: some compound one. Lets the tick skip both walks.
    u8 m_chgPending = 0;
    // Unix seconds (the cached clock) of the last score upload.
    i64 m_lastScoreSave = 0;
    SCompoundVar m_compound[creature_compound_num];
    i32 m_baseP[kAttrs] = {};
    i32 m_maxBaseP = 0;
    u8 m_unaryChg[creature_unary_num] = {};
    u8 m_compoundChg[creature_compound_num] = {};
    SLUUID m_uuid;
    SNpcValidater m_body;
    u8 m_overNotified = 0;
    i32 m_scores[kAttrs] = {};
    u8 m_scoreChg[kAttrs] = {};
    u32 m_scoreCursor = 0;
};

// The process-wide pool of pet objects: 66 per player slot; ids from one atomic counter that starts at
// 2^32 - 1000 and never hands out 0.
class SCreatureStore {
public:
    static constexpr i32 kPerPlayer = 66;
    // Creates the pool for the server's player slots; 1 on success. Main thread, start-up.
    static u32 Init();
    // The same with an explicit room (tests). Main thread.
    static u32 InitSlots(i32 pets);
    // Main thread, shut-down.
    static void Unit();
    // A constructed, empty pet, or null when the pool is full; the id in out is spent either way. Any world
    // runner.
    static SCreature* Require(u32& id);
    // Destroys the pet and returns its block; null is ignored. Any world runner.
    static void Abandon(SCreature* pet);
    static i32 GetUsedCount();
    // Restarts the id counter (tests). Main thread, nothing running.
    static void ResetIdGen();
};

#include "world/pet/creature_list.h"
