// The skills one actor owns (a member of every SNpc, bound by the owner's pool index): a monster's template
// skills, a player avatar's learned skills with levels, proficiency, enhancements and cool-downs. The list
// answers the first cast checks, keeps the common and group cool-downs, keeps passive skills' statuses and
// the skill-effect groups applied, computes the prayer rank, tells the client and reads and writes the
// player's "SkillList" block. Only player avatars get messages, dirty marks and saving. Used on the runner of
// the owner's world only; nothing is locked.
#pragma once
#include <map>

#include "platform/base.h"

class IProcResult;
class SNpc;
class SSkill;
struct SSkillCondFailedInfo;

// What the list asks of an avatar's player (subsystem 7 installs it); an entry left null answers 0 or does
// nothing.
struct SSkillListPlayerOps {
    // Marks data block 1 of the player for saving.
    void (*markDirty)(i32 player) = nullptr;
    // The profession's common cool-down time in ms.
    i32 (*commonCDTime)(i32 player) = nullptr;
    // The Unix time the player went offline last.
    u32 (*offlineTime)(i32 player) = nullptr;
    void (*setPrayRank)(i32 player, u32 rank) = nullptr;
    // The player setting player_common_pray_level_p.
    i32 (*prayLevelP)() = nullptr;
    // The open server-side UI of the player.
    u32 (*svrUIType)(i32 player) = nullptr;
    // 1 while the player's pet-skill cool-down has not ended.
    u32 (*petCDBusy)(i32 player) = nullptr;
    // The role name and the player's database index (loading and saving the block).
    const char* (*roleName)(i32 player) = nullptr;
    i32 (*dbIndex)(i32 player) = nullptr;
};
void SSetSkillListPlayerOps(const SSkillListPlayerOps& ops);

class SPlayerLeague;

// What learning and levelling up ask of an avatar's player (subsystem 7 installs it); an entry left null
// answers 0 or does nothing.
struct SSkillLearnPlayerOps {
    // The open server-side UI's parameter i.
    u32 (*uiParam)(i32 player, i32 i) = nullptr;
    i32 (*level)(i32 player) = nullptr;
    i32 (*prof)(i32 player) = nullptr;
    // The role's skill series.
    i32 (*series)(i32 player) = nullptr;
    // Ordinary and bound money in the item box.
    i32 (*money)(i32 player) = nullptr;
    i32 (*bindMoney)(i32 player) = nullptr;
    i64 (*exp)(i32 player) = nullptr;
    // SPlayerExp::CostExp: 1 when spent.
    u32 (*costExp)(i32 player, i32 amount) = nullptr;
    i32 (*energy)(i32 player) = nullptr;
    void (*modEnergy)(i32 player, i32 d) = nullptr;
    // SPlayer::Pay and SPlayer::UnionPay (the parts paid from money and from bound money): 1 when paid.
    u32 (*pay)(i32 player, i32 amount, i32 reason, u32 sub) = nullptr;
    u32 (*unionPay)(i32 player, i32 amount, i32 bindReason, u32 bindSub, i32 reason, u32 sub, u32* money,
                    u32* bind) = nullptr;
    // SPlayerExp::SkillLvUpContributeHistroy.
    void (*history)(i32 player, i64 a, i64 b) = nullptr;
    SPlayerLeague* (*league)(i32 player) = nullptr;
    // SPrayer::IsSkillCanPray and SPrayer::ChgSkillPrayable.
    u32 (*canPray)(i32 player, u32 skill) = nullptr;
    void (*chgPrayable)(i32 player, u32 skill, u32 on) = nullptr;
    // The player setting player_skilllvup_event.
    i32 (*lvUpEvent)() = nullptr;
};
void SSetSkillLearnPlayerOps(const SSkillLearnPlayerOps& ops);
// Where the player common events of learning go (the game-event log sits above this library); the process
// installs it on the main thread.
void SSetSkillComEventLogger(void (*fn)(i32 player, i32 event, i32 value));

// Payment modes of learning and levelling up.
enum SSkillLvUpMode : i32 {
    skill_lvup_exp = 0,
    skill_lvup_profacient = 1,
    skill_lvup_pray = 2,
};

class SNpcSkillList {
public:
    static constexpr u32 kMaxSkills = 256;
    static constexpr i32 kEffectGroups = 512;
    // The blob: i16 version, u8 count, i32 points, then the records.
    static constexpr u32 kBlobHead = 7;
    static constexpr u32 kRecordV1 = 8;
    static constexpr u32 kRecordV2 = 12;
    static constexpr u32 kBlobMax = kBlobHead + 255 * kRecordV2;

    // Binds the owner and clears the cool-down end, points, counts, prayer flag and effect groups.
    void Init(i32 owner);
    // Gives every owned record back to the store, without the removal hooks or messages. The owner's Unit
    // calls it; the list never frees records on its own destruction (the store may be gone by then).
    void Unit();

    // ---- lookup ----
    // The owned record of exactly this id (1..4000), or null.
    SSkill* FindSkill(u32 id) const;
    // The owned record whose id is the level-1 id of id's skill line, or null.
    SSkill* FindSameSubSkill(u32 id) const;
    // Iteration in id order; NextInterator advances first, so the caller may drop the current record.
    SSkill* BeginInterator();
    SSkill* NextInterator();
    u32 GetSkillCount() const { return static_cast<u32>(m_skills.size()); }
    const std::map<u32, SSkill*>& GetSkills() const { return m_skills; }
    i32 GetSkillMainTriggerType(u32 id) const;
    i32 GetActStyleCount(i32 style) const { return style >= 0 && style < 6 ? m_styleCounts[style] : 0; }

    // ---- owning ----
    // 1 when added; 0 for an owned id, 256 owned skills or a record the skill module refuses. An avatar's
    // client hears "AddSkill"(id, state).
    u32 AddSkill(u32 id, u32 state);
    // Nothing for an unowned id; an avatar's client hears "RmvSkill"(id).
    void RemoveSkill(u32 id);
    // RemoveSkill while the avatar's player has the skill-learning UI open.
    void ReqRmvSkill(u32 id);

    // ---- skill points and enhancement ----
    i32 GetSkillPoint() const { return m_points; }
    // 1, or the result of sending 'b' to an avatar's client; nothing for 0.
    u32 ModSkillPoint(i32 d);
    // Enhances slot of the line's record for its cost in points; 1 when done.
    u32 Enhance(u32 id, i32 slot);
    void DehanceAll();
    void ChgAllEnance(u32 state);

    // ---- cool-downs (the process millisecond clock) ----
    void SetComCoolTime(u32 ms);
    void ClearCommmonCD() { SetComCoolTime(0); }
    u32 IsCommonCD() const;
    void CommonCD();
    // The line's record and every owned record of its cool-down group cool down for ms (-1: each its own).
    void CoolDown(u32 id, i32 ms);
    void CoolDownSkill(SSkill* skill, i32 ms);
    void ClearCoolDown(u32 id);
    // Every cooling record of the category (all for a negative one).
    void ClearCateCoolDown(i32 cate);

    // ---- cast check ----
    // 0 when the skill may be cast; 1 not owned, 2 cooling (flag bit 0), else the record's own check.
    // info and out may be null; out gets the record when the record's check ran.
    i32 CanCast(u32 id, i32 a, i32 b, i32 c, u32 flags, SSkillCondFailedInfo* info, SSkill** out);

    // ---- passive skills, levels and states ----
    void RefreshSkillPassive(SSkill* skill);
    void OnSkillCondChg();
    void ChgSkillLv(SSkill* skill, i32 level);
    void ModSkillLExtraLv(u32 id, i32 d);
    void ActiveSkill(u32 id, u32 usable);
    i32 GetCostTypeByID(u32 id) const;
    i32 GetCostValByID(u32 id) const;

    // ---- script modifiers: forwarded to the line's record, nothing without one ----
    void ModTheat(u32 id, i32 d);
    void ModTheatScale(u32 id, i32 d);
    void ModSkillProf(u32 id, i32 d);
    void ModStrengthCost(u32 id, i32 d);
    void ChgStrengthCost(u32 id, i32 v);
    void ModExtraFlags(u32 id, u32 bits, u32 on);
    void ModTriggerFlag(u32 id, u32 bit, u32 on);
    void ModExtraContiLv(u32 id, i32 d);
    void ModExtraContiLimitTime(u32 id, i32 d);
    void ModExtraCastTimeScale(u32 id, i32 d);
    void ModExtraChgEnvV(u32 id, i32 d);
    void ModExtraAtkRadius(u32 id, i32 d);
    void ModExtraAtkWidth(u32 id, i32 d);
    void ModExtraAtkAngle(u32 id, i32 degrees);
    void ModExtraAtkHurtDist(u32 id, i32 d);
    void ModExtraAtkHurtAway(u32 id, i32 a, i32 b, i32 c, i32 d);
    void ModExtraMinistun(u32 id, i32 d);
    void ModExtraMinistunRist(u32 id, i32 d);
    void ModExtraAtkMinistumTime(u32 id, i32 d);
    void EnhanceSummonSkill(u32 id, u32 bit, u32 on);
    void ChgSummonID(u32 id, u32 v);
    void ChgDamageValByID(u32 id, i32 d, i32 k);
    void ChgDamageValPByID(u32 id, i32 p, i32 k);
    void ChgDamageNpcPByID(u32 id, i32 d, i32 k);
    void ChgExplodeProbByID(u32 id, i32 d);
    void ChgExplodePByID(u32 id, i32 d);
    void ChgTargetExtraIncosStatus(u32 id, i32 status, i32 d);
    void ChgSelfExtraIncosStatus(u32 id, i32 status, i32 d);
    void ChgCostByID(u32 id, i32 d);
    void ChgCostPByID(u32 id, i32 d);
    void ChgCDByID(u32 id, i32 d);
    // 1 when the line's record was enhanced (or, for ModDehance, is owned).
    u32 ModEnhance(u32 id, i32 slot);
    u32 ModDehance(u32 id, i32 slot);

    // ---- learning and levelling up (player avatars; 0 for every other actor) ----
    // The open UI makes this a league operation: prayer settings with parameter 0, skill learning with 2.
    u32 IsCurLeagueOp() const;
    u32 NeedLeagueLmt(u32 id) const;
    u32 CanComsumeHistroy(u32 id) const;
    // Prayer skills only; league -1 lets the open UI choose league or personal.
    u32 CanEnergyLearn(u32 id, i32 league) const;
    u32 IsLearnableSkill(u32 id) const;
    u32 ChkLearnCond(u32 id) const;
    u32 ChkLevelUpCond(u32 id) const;
    u32 InnerCanLearnSkill(u32 id, i32 mode) const;
    u32 InnerCanLevelUpSkill(SSkill* skill, i32 mode) const;
    // Not owned: learnable; owned: can level up.
    u32 CanLevelUpSkill(u32 id, i32 mode) const;
    // Takes the price step by step; nothing is refunded when a later step fails.
    u32 ConsumeUpdateCost(u32 id, i32 mode);
    u32 LearnSkill(u32 id, i32 mode);
    // With the skill-learning UI open: learns an unowned id, else raises its level ("SkillLvUp"(id));
    // refused checks send the skill message 1.
    u32 LevelUpSkill(u32 id, i32 mode);
    void ExcLevelUp(SSkill* skill);
    // With the prayer-setting UI open: the player's or the league's prayer setting of a skill.
    void ReqChgPray(u32 id, u32 on);
    // The price of the next level of an owned line, or of learning an unowned id; 0 without a template row.
    i32 GetLevelUpMoneyCost(u32 id) const;
    i32 GetLevelUpExp(u32 id) const;
    i32 GetLevelUpProfeciency(u32 id) const;
    i32 GetLevelUpEnergyP(u32 id) const;
    i32 GetLevelUpContribute(u32 id) const;
    i32 GetLevelUpLeagueRes(u32 id) const;

    // ---- ticks ----
    // Once a second: an avatar's dirty skill attributes, then the prayer rank when it is due.
    void Active();
    // Twenty times a second: at most 30 effect-group entries looked at and 1 group refreshed.
    void Active20() { ActiveEffectGroup(); }
    // The effect groups' count that Active20 tests, asked for ahead of the frame walk's visit.
    void PrefetchForTick() const { __builtin_prefetch(&m_dirtyGroups); }
    void ActiveEffectGroup();
    void RefreshGrpSkillEffect(i32 group);
    i32 GetEffectGroupLevel(i32 group) const { return group >= 1 && group <= kEffectGroups ? m_groups[group - 1].level : 0; }
    u32 IsPrayRankDirty() const { return m_prayDirty; }

    // ---- persistence (player avatars) ----
    // Queues the block's load / save; 0 for other actors or when the call cannot be queued.
    u32 Load(u8* ctx, u32 ctxLen);
    u32 Save(u8* ctx, u32 ctxLen);
    // The loaded block: 0 for a null or failed result, else LoadFromBuff's result.
    u32 OnLoadRet(IProcResult* result);
    // Writes the blob (version 2, at most 255 saved skills) into buf (kBlobMax bytes); its length.
    u32 SaveToBuff(u8* buf) const;
    // Loads a blob of exactly its length (0 bytes: nothing); 0 for a malformed blob, another actor or an
    // unknown skill id (the records before it stay). Sends 'V' at the end.
    u32 LoadFromBuff(const u8* data, u32 len);
    // 'V' to the avatar's client: the points and every skill (at most 256); 1 when nothing needs sending.
    u32 SyncAll();

private:
    u32 IsAvatar() const;
    // The price getter of the line's record for its next level, or of a fresh record of id for level 1.
    i32 Price(u32 id, i32 (SSkill::*get)(i32) const) const;
    u32 LeagueOpPayable(u32 id) const;
    u32 MoneyPayable(u32 id, i32 m) const;
    i32 Player() const;
    SNpc* Owner() const;
    u32 InnerAdd(u32 id, u32 state);
    void OnAdd(SSkill* s);
    void OnRemove(SSkill* s);
    void MarkDirty() const;
    void MarkDirtyIfSaved(const SSkill* s) const;
    void SendCD(u32 id, u32 op, u32 ms) const;
    void SendCall(const char* name, u32 a, u32 b, u32 n) const;
    u32 IsPassive(const SSkill* s) const;
    void MarkGroup(const SSkill* s);
    void CalcPrayRank();

    struct Group {
        u16 level = 0;
        u8 dirty = 0;
    };

    std::map<u32, SSkill*>::iterator m_iter;
    u32 m_iterValid = 0;
    std::map<u32, SSkill*> m_skills;
    i32 m_owner = -1;
    u32 m_commonCDEnd = 0;
    i32 m_points = 0;
    i32 m_styleCounts[6] = {};
    u32 m_prayDirty = 0;
    Group m_groups[kEffectGroups];
    u32 m_dirtyGroups = 0;
    u16 m_groupCursor = 0;
};
