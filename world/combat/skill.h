// One skill of one actor: its id, when it may next be cast, its state, level, proficiency, enhancements and
// the run-time changes statuses, talents and scripts lay on it. Everything else is read from the skill's
// template row at the moment of use. A record is a block of the process-wide skill store owned by one skill
// list, or a short-lived record on the stack; it never refers to its owner, so operations that need the
// owner take its pool index. Used on the runner of the owner's world only.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"
#include "world/combat/skilltemplate.h"

class SDamageHelper;
class SNpc;
struct SDamageRecord;
struct SMotionSkillDmgKeyFrame;
struct SOutputDamageInfo;

class SMap;
class SZone;

// Results of the cast check (the script constants skill_string_*; 13 has none).
enum SSkillCastResult : i32 {
    skill_string_sucess = 0,
    skill_string_commonfailed = 1,
    skill_string_cooldowning = 2,
    skill_string_unuseable = 3,
    skill_string_costmanafailed = 4,
    skill_string_costlifefailed = 5,
    skill_string_targetneeded = 6,
    skill_string_wrongtarget = 7,
    skill_string_weaponneed = 8,
    skill_string_targetobjstacle = 9,
    skill_string_faraway = 10,
    skill_string_invalid_place = 11,
    skill_string_costwpenergyfailed = 12,
    skill_talent_missing = 13,
};

// What a refused cast check reports: bit 0 of flags = out of range, with the point or target position.
struct SSkillCondFailedInfo {
    u32 flags = 0;
    SLogicVector pos;
};

// The shape of one area search: direction and its offset, the rectangle's width or the fan's angle, the
// ring's inner radius, and what the filter found of the last candidate (side distance or angular excess).
struct SDirSkillFilterParam {
    i32 dir = 0;
    i32 dirOffset = 0;
    i32 param1 = 0;
    i32 param2 = 0;
    i32 result = 0;
};

// The shape filters of area searches: 1 when the candidate at pos with that radius is inside; shape is an
// SDirSkillFilterParam whose result they write. Any thread.
class SSkillTargetFilter {
public:
    using Filter = i32 (*)(const SLogicVector& origin, const SLogicVector& pos, i32 radius, void* shape);
    static i32 InRect(const SLogicVector& origin, const SLogicVector& pos, i32 radius, void* shape);
    static i32 InSpread(const SLogicVector& origin, const SLogicVector& pos, i32 radius, void* shape);
    // By filter type - 1: rectangle, fan, ring (its hole tested apart), none.
    static const Filter m_Filter[4];
};

// The missile changes of a skill's enhancements for one damage key.
struct SSkillMissleEnhanceData {
    i32 lifeTime = 0;
    i32 collide = 0;
    i32 speed = 0;
    i32 flyDist = 0;
    i32 extra = 0;  // collected, not used by creation
};

// What carries a hit: the hit percent of the missile that carries it (100 without one).
struct SSkillCalcEnv {
    i32 hitPercent = 100;
};

// The table side of one hit, the same for every victim: whether it deals positive damage, each damage kind's
// value and level part at the skill's level, the damage percent, the critical strike and debuff settings, the
// map's PvP balance (0 when the map has none) and whether the template can give a victim a status. The
// skill's own changes and the attacker's level are read at each victim. Tables do not change within a hit,
// so the skill row's cells are read once each, and the hurt columns of a victim template once per template.
struct SSkillHitVals {
    i32 caster = -1;
    u32 skillId = 0;
    i32 level = 0;
    u32 positive = 0;
    i64 val[18] = {};
    i64 lvp[18] = {};
    i32 npcPct = 0;
    i32 explodeA = 0, explodeB = 0, explodeC = 0, debuffA = 0;
    i32 pvpBalance = 0;
    u32 targetStatus = 1;  // 0: the template gives a victim no status
    // A cell of the skill's row (row: that skill's), read from the table the first time only.
    i32 Col(const SSkillAttrQueryer& row, i32 col) const {
        if (col < 0 || col >= SKILL_TPL_COLS) return row.Int(col);
        u64& word = have[col >> 6];
        const u64 bit = u64{1} << (col & 63);
        if ((word & bit) == 0) cells[col] = row.Int(col), word |= bit;
        return cells[col];
    }
    i32 Col(i32 col) const { return Col(row, col); }
    SSkillAttrQueryer row{nullptr, 0};  // the skill's row
    // The special flags and forced ministun type and parameter of the last victim template met.
    mutable u32 hurtTpl = 0, hurtTplSet = 0;
    mutable i32 hurtSpecial = 0, hurtForceType = 0, hurtForceParam = 0;

private:
    mutable u64 have[(SKILL_TPL_COLS + 63) / 64] = {};
    mutable i32 cells[SKILL_TPL_COLS] = {};
};

class SSkill;

// While it lives, the calling thread's hits of that skill by vals' caster use vals; the scope before it comes
// back when it goes. Kept per thread, not in the skill, so that no copy of a skill points at a finished hit.
class SSkillHitScope {
public:
    SSkillHitScope(const SSkill* skill, const SSkillHitVals* vals);
    ~SSkillHitScope();
    SSkillHitScope(const SSkillHitScope&) = delete;
    SSkillHitScope& operator=(const SSkillHitScope&) = delete;
    // The values of the open hit of that skill by that caster; null when none is open.
    static const SSkillHitVals* Of(const SSkill* skill, i32 caster);
    // The same for any caster: what the skill's row holds is the same for all.
    static const SSkillHitVals* OfSkill(const SSkill* skill);

private:
    const SSkill* m_prevSkill;
    const SSkillHitVals* m_prevVals;
};

enum SSkillStatus : u32 {
    skill_status_inactive = 0,
    skill_status_active = 1,
    skill_status_usable = 2,
};

enum SSkillSyncAttr : u32 {
    skill_sync_status = 0,
    skill_sync_cooldown = 1,
    skill_sync_costval = 2,
    skill_sync_costp = 3,
    skill_sync_enhance = 4,
    skill_sync_enhance_flags = 5,
    skill_sync_contilv = 6,
    skill_sync_damage_val_0 = 7,  // damage value change of kind k at 7 + 2k, its percent change at 8 + 2k
    skill_sync_atk_radius = 43,
    skill_sync_atk_width = 44,
    skill_sync_atk_angle = 45,
    skill_sync_proficiency = 46,
    skill_sync_learned_lv = 47,
    SKILL_SYNC_COUNT = 48,
};

class SSkill {
public:
    // Fresh record of a skill id in a state (2 at most); the template's base level, strength cost, trigger
    // mask and threats. 0.
    u32 Init(u32 id, SSkillStatus state);
    void Unit() {}

    // ---- synchronised attributes ----
    // Stores and marks dirty when the value differs; indexes of 48 and above are ignored.
    void SetSyncAttr(u32 index, i32 value);
    i32 GetSyncAttr(u32 index) const { return index < SKILL_SYNC_COUNT ? m_sync[index] : 0; }
    u32 IsSyncDirty(u32 index) const { return index < SKILL_SYNC_COUNT ? m_dirty[index] : 0; }
    // Packs the dirty attributes as 'X' into buf (room for 243 bytes) and clears their flags; the length, 0
    // when none was dirty.
    u32 PackSyncAttr(u8* buf);
    // Sends them to that player's client; 1 when none was dirty, else the send result.
    u32 SyncAttr(i32 player);

    // ---- identity and state ----
    u32 GetSkillId() const { return m_id; }
    u32 GetStatus() const { return static_cast<u32>(m_sync[skill_sync_status]); }
    // Values 0..2 only.
    void SetStatus(u32 state);
    i32 GetBaseLevel() const { return m_baseLevel; }
    void SetBaseLevel(i32 level) { m_baseLevel = level; }
    i32 GetLearnedLevel() const { return m_sync[skill_sync_learned_lv]; }
    // Base plus learned level.
    i32 GetLevel() const;
    // Learned level += d while base + learned + d stays in 0 .. the level cap; nothing without a row.
    void ModLevel(i32 d);
    i32 GetMaxLevel() const;
    i32 GetOrignalMaxLevel() const;
    const char* GetName() const;
    const char* GetUnableImage() const;

    // ---- template properties (-1 without a row unless said) ----
    i32 GetStyle() const { return Tpl(skill_attr_style); }
    i32 GetActStyle() const { return Tpl(skill_attr_act_style); }
    u32 NeedTarget() const { return GetActStyle() != 1 && GetStyle() == 0 ? 1 : 0; }
    u32 NeedDir() const { return GetActStyle() != 1 && GetStyle() == 2 ? 1 : 0; }
    u32 NeedPos() const { return GetActStyle() != 1 && GetStyle() == 3 ? 1 : 0; }
    u32 HurtEFPosRelative() const { return GetStyle() == 0 || GetStyle() == 2 ? 1 : 0; }
    u32 IsPhysical() const { return Tpl(skill_attr_basictype) == 0 ? 1 : 0; }
    u32 IsCommonCDAffect() const { return Tpl0(skill_attr_commoncooldown) != 0 ? 1 : 0; }
    u32 IsCreatureCDAffect() const { return Tpl(skill_attr_usercd) == 2 ? 1 : 0; }
    i32 GetCDGroup() const { return Tpl(skill_attr_cdgroup); }
    i32 NeedSpecialCD() const { return Tpl(skill_attr_special_cdnotify); }
    i32 GetAttackType() const { return Tpl(skill_attr_target); }
    i32 GetType() const { return Tpl(skill_attr_type); }
    u32 IsGroup(i32 g) const { return Tpl(skill_attr_group) == g ? 1 : 0; }
    i32 GetEffectGroup() const { return Tpl(skill_attr_effectgroup); }
    i32 GetInterruptMode() const { return Tpl(skill_attr_interruptmode); }
    u32 CanRunInterrupt() const;
    u32 CanJumpInterrupt() const;
    i32 GetNeedWeaponType() const { return Tpl(skill_attr_needweapon); }
    // True when weapon type t does not satisfy the skill (bit t - 1 clear).
    u32 IsNeedWeapon(i32 t) const;
    i32 CalcTotalCastSpeed() const { return Tpl(skill_attr_castspeed) + m_castSpeedChg; }
    i32 GetActionId() const { return m_actionOverride != -1 ? m_actionOverride : Tpl(skill_attr_castacion); }
    i32 GetCastRadius() const { return Tpl(skill_attr_cast_radius); }
    i32 GetAttackRadius() const { return Tpl(skill_attr_attack_radius); }
    i32 GetAttackH() const { return Tpl(skill_attr_attack_h); }
    i32 GetDoSkillRadius() const { return GetStyle() == 3 ? GetCastRadius() : GetAttackRadius(); }
    u32 NeedRayChk() const { return GetStyle() == 0 && GetDoSkillRadius() > 1600 ? 1 : 0; }
    u32 CanRunCast() const;
    u32 CanJumpCast() const { return (Tpl0(skill_attr_canmovecast) & 2) != 0 ? 1 : 0; }
    u32 CanTurnCast() const;
    i32 GetCatchEF() const { return Tpl(skill_attr_catchef); }
    i32 GetCatchedActId() const { return Tpl(skill_attr_catched_actid); }
    i32 IsPossensitive() const { return Tpl0(skill_attr_possensitive); }
    i32 IsDirSensitive() const { return Tpl0(skill_attr_dirsensitive); }
    u32 NeedFull3DChk() const { return Tpl(skill_attr_filter_type) == 0 ? 1 : 0; }
    i32 DirectInsectSkillId() const { return Tpl(skill_attr_direct_insect_skill); }
    u32 IsDirectUsable() const { return GetStatus() == skill_status_usable && Tpl(skill_attr_parent_skill_group) < 1 ? 1 : 0; }
    i32 CauseAutoInsect() const { return Tpl(skill_attr_auto_insect_skill); }
    i32 GetAutoInsectParam() const { return Tpl(skill_attr_auto_insect_param); }
    i32 GetAutoInsectParamEx() const { return Tpl(skill_attr_auto_insect_paramex); }
    i32 GetContiLv() const { return Tpl(skill_insect_lv) + m_sync[skill_sync_contilv]; }
    i32 GetSpecialActType() const { return Tpl0(skill_attr_special_act); }
    i32 GetSpecialActParam(i32 i) const { return i >= 0 && i <= 1 ? Tpl0(skill_attr_special_act_param_0 + i) : 0; }
    i32 GetSpecialEF() const { return Tpl0(skill_attr_special_ef); }
    i32 SplitCombat() const { return Tpl0(skill_attr_splitcombat_info); }
    i32 GetCastType() const { return Tpl0(skill_attr_casttype); }
    u32 ForceCtrl() const;
    u32 ForceCtrl(const SSkillAttrQueryer& row) const;  // the same from the skill's row
    u32 IsEnanceMainSkill() const { return Tpl0(skill_attr_enhance_main) != 0 ? 1 : 0; }
    i32 GetChgDirFlag() const { return Tpl0(skill_attr_chgdir_flag); }
    i32 GetChgDirLimit() const { return Tpl0(skill_attr_chgdir_angle_limit); }
    u32 NeedSave() const { return Tpl0(skill_attr_save) != 0 ? 1 : 0; }
    i32 GetCtrlType() const { return Tpl0(skill_attr_ctrltype); }
    i32 GetSkillMixRunType() const { return Tpl0(skill_mixrun_type); }
    i32 IsPitchAf() const { return Tpl0(skill_attr_pitch_af); }
    i32 IsFadeMinistunAllowed() const { return Tpl0(skill_attr_fadehurt_allow); }
    i32 GetAtkMissleType() const { return Tpl(skill_attr_missle_atk_type); }
    i32 GetAtkMissleParam() const { return Tpl(skill_attr_missle_atk_param); }
    i32 GetDefFunc() const { return Tpl(skill_attr_def_use_type); }
    const char* GetDefFuncStr() const;
    i32 CanUserCast() const { return Tpl0(skill_attr_canuser_cast); }
    i32 GetSpecialFlag() const { return Tpl0(skill_special_flag); }
    u32 CanUiDragout() const { return (GetSpecialFlag() & 2) == 0 ? 1 : 0; }
    u32 CanNoFightUse() const;
    i32 GetContiCastLimitTime() const;
    i32 CanUserChgEnv() const { return Tpl(skill_contichg_speed_op); }
    i32 GetChgEnvChgSpeed() const { return Tpl(skill_contichg_speed_val) + m_envSpeedChg; }
    i32 GetChgEnvBeginTime() const { return Tpl(skill_contichg_speed_def_begintime); }
    i32 GetChgEnvEndTime() const { return Tpl(skill_contichg_speed_def_endtime); }
    i32 GetChgEnvLimitTimes() const { return Tpl(skill_contichg_speed_limit_times); }
    i32 GetChgEnvLimitInterval() const { return Tpl(skill_contichg_speed_limit_interval); }
    i32 GetCheEnvLimitDist() const { return Tpl(skill_contichg_speed_limit_dist); }
    i32 GetTalentGroup() const { return Tpl(skill_attr_talent_req); }
    i32 GetCombatVal() const { return Tpl0(skill_special_userdata_0); }
    i32 GetCurUserDataVal(i32 i) const { return i >= 0 && i <= 2 ? Tpl(skill_special_userdata_0 + 3 * i) : 0; }
    u32 GetConnectSkill(i32 i) const { return i >= 0 && i <= 4 ? static_cast<u32>(Tpl0(skill_lv_connecet_0 + i)) : 0; }
    i32 GetDamagePercent() const { return Tpl(skill_attr_npcdamage_percent); }
    i32 GetDamageVal(i32 k) const { return k >= 0 && k < 18 ? Tpl(skill_attr_damage_val_0 + 2 * k) : 0; }
    i32 GetDamageLvP(i32 k) const { return k >= 0 && k < 18 ? Tpl(skill_attr_damage_lvp_0 + 2 * k) : 0; }
    // The main series of the skill id (1..4000), else 0.
    u32 GetMainSeriesId() const;
    u32 IsProficiencyAve() const;

    // ---- proficiency and enhancement ----
    void ModProfecency(i32 d) { SetSyncAttr(skill_sync_proficiency, static_cast<i32>(static_cast<u32>(m_sync[skill_sync_proficiency]) + static_cast<u32>(d))); }
    i32 GetPrficiency() const { return m_sync[skill_sync_proficiency]; }
    // 1 when slot i was enhanced; 0 when refused (slot out of range or already set, conditions with check,
    // an enhancement id without a row after the bit is set).
    u32 Enhance(i32 owner, i32 i, u32 check);
    u32 Dehance(i32 owner, i32 i);
    void ChgEnhance(i32 owner, u32 bits);
    u32 GetEnhanceState() const { return static_cast<u32>(m_sync[skill_sync_enhance]); }
    u32 IsEnhanced(i32 i) const { return i >= 0 && i <= 6 && (GetEnhanceState() >> i & 1) ? 1 : 0; }
    i32 GetEnhancedCount() const;
    i32 GetMaxEnhanceCount() const;
    // The set bits whose slot is not hidden: what the player's skill blob keeps.
    u32 CalcSavableEnhanceState() const;
    i32 GetEnhancePrecond(i32 i) const { return EnhCol(i, 1); }
    i32 GetEnhanceRelyRoleLevel(i32 i) const { return EnhCol(i, 2); }
    // At least 1.
    i32 GetEnhanceCost(i32 i) const;
    const char* GetEnahnceName(i32 i) const;
    const char* GetEnhanceDesc(i32 i) const;
    const char* GetEnhanceImage(i32 i) const;
    i32 GetEnhanceStatusId(i32 i) const;
    i32 GetDehanceStatusId(i32 i) const;
    i32 GetEnhanceParam() const { return m_enhanceParam; }

    // ---- level-up prices for a target level n (0 without a row) ----
    i32 GetLvUpCostMoney(i32 n) const;
    i32 GetLvUpCostExp(i32 n) const;
    i32 GetLvUpCostProfeciency(i32 n) const;
    i32 GetLvUpCostEnergy(i32 n) const;
    i32 GetLvUpCostContribute(i32 n) const;
    i32 GetLvUpLeagueRes(i32 n) const;
    i32 GetLvRideCnt(i32 n) const;
    i32 GetLvUpReq(i32 n) const;

    // ---- costs ----
    i32 GetCostType() const { return Tpl(skill_attr_cost_type); }
    i32 GetCostVal() const { return GetLvCostVal(GetLevel()); }
    i32 GetLvCostVal(i32 n) const;
    i32 GetLvCostP(i32 n) const;
    // What a cast by that actor would cost, without the status filter; at least 0.
    i32 GetTotalCostByNpcIdx(i32 npc) const;
    i32 GetCostStrength() const { return m_strengthCost > 0 ? m_strengthCost : 0; }
    // 1 when the caster can pay (checkOnly) or paid; 0 when it cannot, nothing changed.
    u32 Cost(i32 caster, u32 checkOnly);
    i32 GetCostValExtra() const { return m_sync[skill_sync_costval]; }
    void ChgCostValExtra(i32 d);
    void SetCostValExtra(i32 v) {
        if (v >= 0) SetSyncAttr(skill_sync_costval, v);
    }
    void ChgCostPExtra(i32 d);

    // ---- cool-down (the core's millisecond clock) ----
    // Level-reduced cool-down in ms, at least 0.
    i32 GetCoolDown() const;
    float GetCoolDownSeconds() const { return static_cast<float>(GetCoolDown()) / 1000.0f; }
    void ChgCoolDown(i32 d);
    void SetCoolDown(i32 v) {
        if (v >= 0) SetSyncAttr(skill_sync_cooldown, v);
    }
    // Starts a cool-down of ms (0 starts none).
    void CoolDown(i32 ms);
    u32 IsCooling() const;
    u32 GetLeftCDTime() const;
    void ClearCoolDown() { m_nextCast = 0; }
    void SetNextCastTime(u32 t) { m_nextCast = t; }
    u32 GetNextCastTime() const { return m_nextCast; }
    // factor *= nothing without a caster; else (attack speed + 100) x (cast speed + 100) / 10000.
    void CalcCastAct(SNpc* caster, float& factor) const;
    i32 CalcMincastInterval(i32 caster) const;

    // ---- threat ----
    i32 GetThreat() const;
    i32 GetThreatScale() const { return m_threatScale; }
    i32 CalcThreat(i32 damage) const;
    void ModTheat(i32 d) { m_threat = static_cast<i32>(static_cast<u32>(m_threat) + static_cast<u32>(d)); }
    void ModTheatScale(i32 d) { m_threatScale = static_cast<i32>(static_cast<u32>(m_threatScale) + static_cast<u32>(d)); }
    u32 IsHitTheTarget(i32, i32) const { return 1; }
    u32 IsSensitive(SNpc*) const { return 0; }

    // ---- script modifiers ----
    void ModCostStrength(i32 d) { m_strengthCost = static_cast<i32>(static_cast<u32>(m_strengthCost) + static_cast<u32>(d)); }
    void ChgCostStringth(i32 v) { m_strengthCost = v; }
    void ModEnhanceFlags(u32 bits, u32 on);
    void EnableTrigger(u32 bit, u32 on);
    u32 GetTriggerMask() const { return m_triggerMask; }
    void ModExtraContiLv(i32 d);
    void ModEnhanceContiLimitTime(i32 d) { m_contiTimeChg = static_cast<i32>(static_cast<u32>(m_contiTimeChg) + static_cast<u32>(d)); }
    void ModExtraCastTimeScale(i32 d) { m_castTimeScale = static_cast<i32>(static_cast<u32>(m_castTimeScale) + static_cast<u32>(d)); }
    i32 GetExtraCastTimeScale() const { return m_castTimeScale; }
    void ModExtraChgEnvV(i32 d) { m_envSpeedChg = static_cast<i32>(static_cast<u32>(m_envSpeedChg) + static_cast<u32>(d)); }
    void ModExtraAtkRadius(i32 d) { AddSync(skill_sync_atk_radius, d); }
    void ModExtraAtkWidth(i32 d) { AddSync(skill_sync_atk_width, d); }
    // Degrees, turned into 65536 steps per turn.
    void ModExtraAtkAngle(i32 degrees) { AddSync(skill_sync_atk_angle, static_cast<i32>(static_cast<i64>(degrees) * 65536 / 360)); }
    void ModExtraHurtDist(i32 d) { m_hurtDistChg = static_cast<i32>(static_cast<u32>(m_hurtDistChg) + static_cast<u32>(d)); }
    void ModExtraHurtaway(i32 a, i32 b, i32 c, i32 d);
    const i32* GetExtraHurtaway() const { return m_hurtaway; }
    void ModExtraMinistun(i32 d) { m_ministunChg = static_cast<i32>(static_cast<u32>(m_ministunChg) + static_cast<u32>(d)); }
    void ModExtraMinistunRist(i32 d) { m_ministunRistChg = static_cast<i32>(static_cast<u32>(m_ministunRistChg) + static_cast<u32>(d)); }
    void ModExtraAtkMinistumTime(i32 d) { m_ministunTimeChg = static_cast<i32>(static_cast<u32>(m_ministunTimeChg) + static_cast<u32>(d)); }
    void EnhanceSummonSkill(u32 bit, u32 on);
    u32 GetSummonEnhanceBits() const { return m_summonBits; }
    void ChgSummonId(u32 id) { m_summonId = id; }
    u32 GetSummonId() const { return m_summonId; }
    void ChgExtraDamageV(i32 k, i32 d);
    void ChgExtraDamageVP(i32 k, i32 p);
    void ChgExtraDamageP(i32 k, i32 d);
    void ChgExtraExplodeProb(i32 d);
    void ChgExtraExplodeDamage(i32 d);
    void ChgExtraMaxAtkTarget(i32 d);
    i32 GetExtraExplodeProb() const { return m_explodeProbChg; }
    i32 GetExtraExplodeDamage() const { return m_explodeDmgChg; }
    i32 GetExtraMaxAtkTarget() const { return m_extraTargets; }
    void ChgTargetExtraIncosStatus(i32 id, i32 p);
    void ChgSelfExtraIncosStatus(i32 id, i32 p);
    i32 GetTargetStatusOverride() const { return m_tgtStatus; }
    i32 GetTargetStatusProbChg() const { return m_tgtStatusProb; }
    i32 GetSelfStatusOverride() const { return m_selfStatus; }
    i32 GetSelfStatusProbChg() const { return m_selfStatusProb; }
    i32 GetExtraMinistun() const { return m_ministunChg; }
    i32 GetExtraMinistunRist() const { return m_ministunRistChg; }
    i32 GetExtraMinistunTime() const { return m_ministunTimeChg; }
    i32 GetExtraHurtDist() const { return m_hurtDistChg; }

    // ---- one hit on one victim: damage, hurt and their application (world/combat/skill_damage.cpp) ----
    // Current value and percent of damage kind k (0..17) for that attacker; 0 for other kinds.
    i32 CalcCurDamageVal(i32 k, const SNpc* attacker) const;
    i32 CalcCurNpcDmgP(i32 k) const;
    // The skill deals positive damage: a damage percent or a damage value or level part above 0.
    u32 ChkPositiveDmg() const;
    // Fills the table side of a hit; the current value and percent of kind k from it, as CalcCurDamageVal
    // and CalcCurNpcDmgP give them (level: the attacker's calculation level).
    void FillHitVals(SSkillHitVals& vals, const SNpc& caster) const;
    i32 HitDamageVal(const SSkillHitVals& vals, i32 k, i64 level) const;
    i32 HitDamageP(const SSkillHitVals& vals, i32 k) const;
    // Fills rec for one victim of a hit: damage parts, critical strikes, triggers, reflection, honours, the
    // hurt; pause gets the attacker's pause in frames when it beats *pause (pauseRec then names the
    // victim). Nothing when the attacker left its map or the victim may not be hit.
    void CalcDamage(SDamageRecord* rec, const SSkillAttrQueryer& row, i32 caster, const SLogicVector& origin, i32 dir,
                    i32 victim, i32 trigger, i32 lookAhead, i32* pause, SDamageRecord* pauseRec, i32 keyIndex,
                    const SSkillCalcEnv* env, i32 missile, i32 t, u32 noStatus, SDamageHelper* damage);
    // Carries one record out (avoided records do nothing); the damage part alone.
    void ApplyTarget(const SDamageRecord* rec, i32 caster, i32 victim, i32 trigger);
    void ApplyDamage(const SDamageRecord* rec, i32 caster, i32 victim, i32 trigger);
    // The hurt fields of a record whose victim's ministun broke (or that is forced): stun, knock-away or
    // knock-back, time in frames.
    void CalcMiniStun(SDamageRecord* rec, i32 time, const SSkillAttrQueryer& row, i32 attacker,
                      const SLogicVector& origin, i32 dir, i32 victim, i32 trigger, i32 lookAhead, i32 pauseOnly,
                      i32 keyIndex);
    // Pushes a victim standing inside the attacker's body out along the hurt direction.
    static void CalcNormalMinistunPos(const SLogicVector& origin, i32 hurtDir, i32 attacker, const SLogicVector& from,
                                      i32 victim, const SLogicVector& victimPos, SLogicVector& out);
    // The same with both actors at hand and the victim's special flags read; the distance pushed.
    static i64 PushOutOfBody(const SLogicVector& origin, i32 hurtDir, SNpc* a, SNpc* v, i32 special,
                             const SLogicVector& victimPos, SLogicVector& out);
    static void CalcHurtawayParam(i32 dir, i32 dist, i32 height, i32& vx, i32& vy, i32& vz);
    static u32 ExcHurtAway(i32, i32, i32 p);
    static u32 ExcHurtBack(i32, i32, i32 p);
    // 2 with a knock-away or knock-back chance, else 3: how many frames ahead a hit is computed.
    i32 GetPreCalcFrame() const;
    static i32 CalcHurtKeepFrame(i32, i32, i32 frames) { return frames; }
    i32 GetMinistun() const { return Tpl0(skill_attr_ministun); }
    i32 GetMinistunTime() const { return Tpl0(skill_attr_ministuntime); }
    i32 GetMinistunResistDoing() const { return Tpl0(skill_attr_ministunresist_doing); }
    i32 GetMinistunResistDone() const { return Tpl0(skill_attr_ministunresist_done); }
    i32 GetHurtnormalActType() const { return Tpl0(skill_attr_hurtnormal_type); }
    i32 GetHurtawayProb() const { return Tpl0(skill_attr_hurtaway_prob); }
    i32 GetFlyDist() const { return Tpl0(skill_attr_flydist); }
    i32 GetFlyH() const { return Tpl0(skill_attr_flyhight); }
    i32 GetFlyG() const { return Tpl0(skill_attr_flyg); }
    i32 GetHurtawayDirPersuit() const { return Tpl0(skill_attr_flyflag); }
    i32 GetFlyStyle() const { return Tpl0(skill_attr_flystyle); }
    i32 GetHurtbackProb() const { return Tpl0(skill_attr_hurtback_prob); }
    i32 IsHurtawayPitchAffect() const { return Tpl(skill_attr_flypitchaf); }
    i32 GetHurtawayAirRate() const;
    i32 HurtbackDist() const { return Tpl(skill_attr_hurtback_dist); }
    // The damage key of this skill's action for a hit, or null (no action, no key, no caster).
    const SMotionSkillDmgKeyFrame* KeyOf(const SNpc* caster, i32 key) const;

    // ---- the cast and its hit (world/combat/skill_cast.cpp) ----
    // The cast check: a result code (0 castable). Mask bit 2 runs the skill's own checks, 4 the range test;
    // info (may be null) gets the out-of-range point.
    i32 CanCastSkill(i32 caster, i32 p1, i32 p2, i32 p3, u32 mask, SSkillCondFailedInfo* info);
    // a in range of b (radius, height) for reach: 3D d^2 - 4096 < reach^2, else on the ground against
    // (radius + reach)^2 with the height tolerance (0: none).
    static u32 IsInShootRange(const SLogicVector& a, const SLogicVector& b, i32 radius, i32 height, i32 reach,
                              i32 tolerance, u32 full3d);
    // Line tests on a map's geometry, both ends raised by 128; 0 for an actor that is not live or actors on
    // different maps.
    static u32 CanTravTo(i32 map, const SLogicVector& from, const SLogicVector& to);
    static u32 CanTravToTargetPos(i32 npc, const SLogicVector& to);
    static u32 CanTravTo(const SLogicVector& from, i32 npc);
    static u32 CanTravTo(i32 npcA, i32 npcB);
    // One immediate hit, computed, sent and applied; 1 when it ran.
    u32 Cast(i32 caster, i32 p1, i32 p2, i32 p3, i32 missile, i32 trigger, i32 castTime, i32 hitParam);
    // Fills the damage buffer's open group with the records of one hit.
    void Calc(SDamageHelper* damage, i32 caster, i32 p1, i32 p2, i32 p3, i32 lookAhead, i32 missile, i32 trigger,
              i32 castTime);
    // Carries out the damage buffer's oldest closed group and steps the buffer on.
    void Apply(SDamageHelper* damage, i32 caster, i32 p1, i32 p2, i32 p3, i32 missile, i32 trigger, i32 castTime,
               i32 hitParam);
    void DeCast(i32 npc) const;
    // The targets of a hit.
    void CalcSingleTarget(SDamageHelper* damage, i32 caster, i32 target, const SLogicVector& origin, i32 dir,
                          i32 lookAhead, i32 trigger, const SSkillCalcEnv* env, i32 missile, i32 t);
    void CalcMultiTarget(SDamageHelper* damage, i32 caster, SMap* map, SZone* zone, const SLogicVector& origin, i32 dir,
                         i32 lookAhead, i32 trigger, const SSkillCalcEnv* env, i32 missile, i32 t);
    void CalcTargetInZone(i32 cap, SDamageHelper* damage, i32 caster, SZone* zone, const SLogicVector& origin, i32 dir,
                          i32 lookAhead, i32* bestPause, SDamageRecord* pauseRecord, i32 trigger,
                          const SSkillCalcEnv* env, i32 missile, i32 t);
    void CalcTarget(SDamageHelper* damage, i32 caster, i32 target, const SLogicVector& origin, i32 dir, i32 lookAhead,
                    i32* bestPause, SDamageRecord* pauseRecord, i32 trigger, const SSkillCalcEnv* env, i32 missile,
                    i32 t, u32 flag);
    // The filter type of a hit with its shape, reach and height tolerance; the origin moved by the key offset.
    i32 FetchFilterParams(i32 caster, i32 trigger, i32 dir, SDirSkillFilterParam* shape, i32* reach, i32* height,
                          SLogicVector& origin) const;
    i32 CalcAtkRadius(const SNpc& caster, i32 trigger) const;
    // The weak spot of the victim's body that the hit's shape meets: the carrying missile's shape, else the
    // shape the hit's area search uses (the action's damage key for trigger, the template's filter for trigger
    // -1: 0 a sphere, 1 a box, 2 a fan, 3 a ring). 0 when it meets none, without a key for a trigger, without
    // a shape, or without the caster map's geometry.
    i32 CalcWeakpointAtk(i32 caster, i32 victim, i32 trigger, i32 dir, const SLogicVector& pos, i32 missile);
    // Aim of cast parameters: direction and pitch (pitch kept within a quarter turn up or down).
    static u32 FetchExtraDir(const SLogicVector& from, i32 p1, i32 p2, i32 p3, i32& dir, i32& pitch);
    static u32 ZeroExtraPitch(i32& p1, i32& p2, i32& p3);
    // AI and automatic casting: the direction to aim, the cast parameters (0 or a result code), the nearest
    // actor in a quarter-turn fan (pool index or -1), and the skill's reach figures.
    i32 DetectSkillDir(SNpc* caster, SNpc* target, const SLogicVector* pos) const;
    i32 DetectSkillParam(SNpc* caster, SNpc* target, const SLogicVector* pos, i32& p1, i32& p2, i32& p3, i32*) const;
    i32 SelectSkillParam(SNpc* caster, SNpc* target, const SLogicVector* pos, i32 dir, i32 pitch, i32& p1, i32& p2,
                         i32& p3) const;
    i32 FindDirAtkable(i32 caster, i32 dir) const;
    void GetAiAtkInfo(i32& height, i32& reach, i32& angle, SNpc* npc) const;

    // ---- missiles, summons and attacks on missiles of a hit (world/combat/missle_cast.cpp) ----
    i32 GetMissleId() const { return Tpl0(skill_attr_missle_id); }
    u32 CanAtkMissle() const { return Tpl0(skill_attr_missle_atk_type) != 0 ? 1 : 0; }
    void FetchMissleEnhanceData(SSkillMissleEnhanceData& data, i32 trigger) const;
    // Launches the missiles of a mode (2 the cast's own, 1 at an attacked target, 4 at a drawn one): the
    // skill's template form without a damage key (trigger -1), else the key's ten slots. 1 when launched (for
    // a form: when it ran); 0 also when a slot names a missile template without a row.
    u32 CastMissle(i32 mode, u32 seed, i32 caster, i32 p1, i32 p2, i32 p3, i32 missile, i32 trigger, i32 t,
                   i32 hitParam);
    u32 CastWallMissle(i32 caster, i32 p1, i32 p2, i32 p3, const SSkillMissleEnhanceData& data, i32 missile, u32 seed);
    u32 CastLineMissle(i32 caster, i32 p1, i32 p2, i32 p3, const SSkillMissleEnhanceData& data, i32 missile, u32 seed);
    u32 CastSpreedMissle(i32 caster, i32 p1, i32 p2, i32 p3, const SSkillMissleEnhanceData& data, i32 missile,
                         u32 seed);
    u32 CastCircleMissle(i32 caster, i32 p1, i32 p2, i32 p3, const SSkillMissleEnhanceData& data, i32 missile,
                         u32 seed);
    // One missile of the caster's map, shown around: its pool index, or -1.
    i32 CreateMissle(i32 caster, i32 target, const SSkillMissleEnhanceData& data, const SLogicVector& pos,
                     const SLogicVector& dir, i32 waitTicks, i32 number, u32 templateId, u32 key);
    // The launch message ('[' from a carrying missile, else '7' or '8' around the caster).
    void SyncMissleApply(i32 caster, i32 p1, i32 p2, i32 p3, i32 missile, i32 trigger, i32 t, i32 hitParam, u32 seed,
                         i32 mode);
    // The skill's summon: the follower's pool index, 0 or negative when none came.
    i32 CastSummonSkill(i32 caster, const SLogicVector& origin, i32 dir, i32 trigger);
    // Strikes the missiles around origin whose launcher the caster may attack.
    void AtkMultiMissle(i32 caster, i32 map, i32 zone, const SLogicVector& origin, i32 dir, i32 trigger);
    void AtkMissleInZone(i32 caster, SZone* zone, const SLogicVector& origin, i32 dir, i32 trigger);
    // A missile's hit on an actor, computed, sent and applied; 0 for an invalid victim or no row.
    u32 Damage(i32 caster, i32 victim, const SLogicVector& pos, i32 dir, i32 missile);
    // The slope factor (a tangent, pitch within about a twelfth of a turn) of the ground dist ahead.
    static i32 CalcZAngleForMissle(i32 map, const SLogicVector& from, i32 dir, i32 dist);

    // ---- honours of a hit (a living player avatar or player's pet as attacker) ----
    static void OnHonorMinistun(SNpc* attacker, SDamageHelper* damage);
    static void OnHonorSky(SNpc* attacker, SDamageHelper* damage);
    static void OnHonorLand(SNpc* attacker, SDamageHelper* damage);
    static void OnHonorRecover(SNpc* attacker, SDamageHelper* damage, i32 critical, i32 ratio);
    static void OnHonorBreak(SNpc* attacker, SNpc* victim, SDamageHelper* damage, SDamageRecord* rec);
    static void OnHonorMultikill(SNpc* attacker, SDamageHelper* damage, i32 kills);
    static void OnHonorExplode(SNpc* attacker, SDamageHelper* damage, u32 positive);
    static void OnHonorImekill(SNpc* attacker, SDamageHelper* damage);
    static void OnHonorFinalKill(SNpc* attacker, SDamageHelper* damage);
    static void OnHonorKeep(SNpc* victim, SDamageRecord* rec);
    void OnHonorRollback(SNpc* actor);

    // ---- statuses of a cast (passive skills keep theirs on while castable) ----
    // Adds the skill's statuses for mask 1 (the caster's own) or 2 (the target's); both actors must be live.
    void ApplyStatus(const SSkillAttrQueryer& row, i32 caster, i32 target, u32 mask) const;
    // Removes the skill's statuses from the actor, then adds the passive detach status when the row has one.
    void DeppendStatus(const SSkillAttrQueryer& row, i32 npc) const;

private:
    // The hurt decision of a victim after its damage, and carrying the record's hurt out.
    void CalcHurt(SDamageRecord* rec, const SSkillAttrQueryer& row, SNpc* a, SNpc* v, const SOutputDamageInfo* parts,
                  const SLogicVector& origin, i32 dir, i32 trigger, i32 lookAhead, i32* pause, SDamageRecord* pauseRec,
                  i32 keyIndex, const SMotionSkillDmgKeyFrame* key, i32 missile);
    void DoHurt(SDamageRecord* rec, SNpc* a, SNpc* v, i32 trigger, i32 lookAhead, SDamageHelper* damage);
    i32 Tpl(i32 col) const;
    // The same, 0 without a row.
    i32 Tpl0(i32 col) const;
    i32 EnhCol(i32 i, i32 k) const;
    i32 EnhRowId(i32 i) const { return EnhCol(i, 0); }
    void AddSync(u32 index, i32 d) { SetSyncAttr(index, static_cast<i32>(static_cast<u32>(m_sync[index]) + static_cast<u32>(d))); }
    void EnhanceEffects(i32 enhanceId, i32 sign);
    void FlashStatus(i32 owner, i32 statusId) const;

    u32 m_id = 0;
    u32 m_nextCast = 0;
    i32 m_sync[SKILL_SYNC_COUNT] = {};
    i32 m_baseLevel = 0;
    i32 m_actionOverride = -1;
    i32 m_enhanceParam = -1;
    i32 m_castSpeedChg = 0;
    i32 m_explodeProbChg = 0;
    i32 m_explodeDmgChg = 0;
    i32 m_extraTargets = 0;
    u32 m_summonId = 0;
    u32 m_summonBits = 0;
    i32 m_ministunChg = 0;
    i32 m_ministunRistChg = 0;
    i32 m_ministunTimeChg = 0;
    i32 m_hurtDistChg = 0;
    i32 m_hurtaway[4] = {};
    i32 m_contiTimeChg = 0;
    i32 m_castTimeScale = 0;
    i32 m_strengthCost = 0;
    i32 m_selfStatus = -1, m_selfStatusProb = -1;
    i32 m_tgtStatus = -1, m_tgtStatusProb = -1;
    i32 m_envSpeedChg = 0;
    u32 m_triggerMask = 0;
    i32 m_threat = 0;
    i32 m_threatScale = 0;
    u8 m_dirty[SKILL_SYNC_COUNT] = {};
};

// Where the skill code's client messages go: a player pool index of the calling world and the bytes. The
// default hands them to the player's messager; tests capture them. Set on the main thread.
using SSkillSendFn = u32 (*)(i32 player, const u8* msg, u32 len);
void SSetSkillSender(SSkillSendFn fn);
u32 SSkillSendToPlayer(i32 player, const u8* msg, u32 len);
