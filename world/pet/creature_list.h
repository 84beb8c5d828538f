// A player's pets: the list in the order of addition with its limit and extension, the current pet and its
// state (in the list, guarding, shown), the statuses, skills and attributes lent to the owner's avatar, the
// experience shared with the guarding pet, the requests that pay for changes, the trade hooks, the view sent
// to another player, the draw of finished mixes, the pet database replies and the "Creature" block.
//
// A plain component of the world player, bound with Init(owner pool index) and released with Unit(); used on
// the owner's world runner only. The pets it holds are store objects (world/pet/creature.h) it owns.
#pragma once
#include <map>
#include <vector>

#include "platform/base.h"
#include "world/pet/creature_activity.h"
#include "world/pet/creature_mix.h"
#include "world/pet/player_creatureview.h"

class IProcResult;
class SCreature;
class SNpc;
class SPlayer;

enum SCreatureUpmixError : i32 {
    creature_upmix_error_no = 0,
    creature_upmix_error_less_creature = 1,
    creature_upmix_error_more_uselv = 2,
    creature_upmix_error_less_genius = 3,
    creature_upmix_error_less_money = 4,
    creature_upmix_error_faild = 5,
    creature_upmix_error_presettimer = 6,
};

enum SCreatureMixingError : i32 {
    creature_mixing_error_nomix = 15,
    creature_mixing_error_less_time = 16,
    creature_mixing_error_draw_sucess = 17,
    creature_mixing_error_draw_falid = 18,
    creature_mixing_error_less_crtlist = 19,
};

class SCreatureList {
public:
    static constexpr u32 kSaveBuffer = 65536;
    static constexpr i32 kMaxOffered = 5;  // pets and rides together in one trade
    static constexpr u32 kViewMsgLen = 185;
    static constexpr u32 kReqIntervalMs = 500;

    // ---- life cycle and player hooks ----
    // Clears everything, the spirit status from the settings; 1.
    u32 Init(i32 owner);
    // Every pet back to the pet store.
    void Unit();
    void Online();
    void Offline() {}
    void EnterMap();
    void LeaveMap();
    void RevivalGuardCreature();
    void OnPlayerLvUp() { m_activity.OnPlayerLvUp(); }
    void Active1FPS();
    void Active3FPS() {}
    // (expparam + extra percent) x exp / 100 to the pet that is out.
    void ModGuardCreatureExp(i32 exp);
    SCreatureMix& GetCreatureMix() { return m_mix; }
    SCreatureActivity& GetActivity() { return m_activity; }

    // ---- membership ----
    // Appends the pet (owned by the list from then on) and takes it out when none is out; 0 and "CrtMax"
    // when the list is full (the caller keeps the pet).
    u32 Add(SCreature* pet, u32 countStatistics, i32 logReason);
    // Creates and adds; the pet, or null (nothing kept) for a template below 1, a failed creation or a full
    // list.
    SCreature* Add(i32 templateId, i32 creationArg, i32 logReason);
    SCreature* Add(i32 templateId, i32 type, i32 fitAdd, i32 baseExtra, i32 randomNpc, i32 lifeSeconds, i32 level,
                   i32 logReason);
    // Removes and destroys the pet, then chooses a pet to go out; 0 when it is not in the list.
    u32 Remove(u32 petId, i32 logReason);
    u32 RemoveByIdx(i32 index, i32 logReason);
    // Takes the pet out of the list without destroying it (the caller owns it); null when not held.
    SCreature* DoRemove(u32 petId, i32 logReason);
    void SendRemoveCreature(u32 petId);
    SCreature* SearchID(u32 petId) const;
    i32 FindSame(u32 petId) const;
    // The pet whose UUID equals all 50 characters; null when none.
    SCreature* FindCrtByUUID(const char* uuid) const;
    SCreature* GetCreatureByIdx(i32 index) const;
    i32 GetCreatureCnt() const { return static_cast<i32>(m_pets.size()); }
    i32 GetCurGuardCretureIdx() const;
    // The owner's level row's base count plus the extension; 0 without an owner.
    i32 GetCreatureMaxCnt() const;
    u32 IsCreatureCntLimit() const { return GetCreatureCnt() >= GetCreatureMaxCnt() ? 1 : 0; }
    u32 IsExtend() const;
    void ModExtendNum(i32 delta);
    void SetExtendNum(u32 n);
    u32 GetExtendNum() const { return m_extend; }
    u32 CanAddCreature(const SCreature* pet) const;
    void NotifyMaximum();
    void ChoiceCreature(u32 petId);
    SCreature* GetCurSelCreature() const { return SearchID(m_selected); }
    SPlayer* GetBelongPlayer() const;
    // The owner stands on a map that allows pets out.
    u32 CanActive() const;
    i32 ChkInvalidCreature(u32 petId) const;

    // ---- the current pet ----
    void SwitchGuardState(u32 petId, u32 state);
    void SetCurCrtNotGuardState();
    void SendCurGuardCreature(u32 petId, u32 state);
    u32 AutoActiveCreature();
    void AutoActiveSelCreature();
    void AutoDeactiveSelCreature();
    void ActiveSelCreature();
    void DeactiveSelCreature();
    // The client's switch: paced at 500 ms, refused off a map that allows pets.
    void ReqSwitchGuardState(u32 petId, u32 state);
    SCreature* GetCurGuardCreture() const;
    SCreature* GetCurMainUIShowCreature() const { return SearchID(m_curId); }
    SNpc* GetCurGuardCrtNpc() const;
    u32 GetCurState() const { return m_curState; }
    u32 GetRestoreState() const { return m_restoreState; }
    // What a pet asks of its list.
    SCreature* GetCurCreature() const { return SearchID(m_curId); }
    void CallBackCurCreature() { SetCurCrtNotGuardState(); }
    void SwitchToGuard(SCreature* pet);
    void RenewGuardStatus();

    // ---- statuses and attributes on the owner ----
    void AddGuardStatus();
    void RmvGuardStatus();
    void AddSpiritEffectStatus();
    void RmvSpiritEffectStatus();
    void ChgSpiritEffectStatus(u32 statusId);
    u32 GetSpiritStatus() const { return m_spirit; }
    void ReqAddLoyal();
    void AddAttrToPlayer(i32 phyAtk, i32 phyDef, i32 magAtk, i32 magDef, i32 explode, i32 explodeDef);
    void RmvAttrToPlayer();
    void SetAddExpP(u32 p) { m_extraExpP = p; }
    void EnableAutoFeedParam(i32 slot, u32 param, u32 state);
    u32 GetAutoFeedEnableState(i32 slot) const { return slot >= 0 && slot <= 1 ? m_feed[slot][1] : 0; }
    u32 GetAutoFeedEnableParam(i32 slot) const { return slot >= 0 && slot <= 1 ? m_feed[slot][0] : 0; }
    // Uses the first ordinary item of that template key in the owner's item box as a medicine; 1 when one was
    // found and its use started.
    u32 UsedAutoFeedItem(i32 genre, i32 detail, i32 particular, i32 level);

    // ---- pet-skill cool-down ----
    u32 CanBeCoolDownSkill() const;
    void BeginCoolDownSkill(i32 seconds);
    void CleanSkillCD();
    void NotifyCoolDownSkill(i32 seconds);
    u32 GetCoolDownEnd() const { return m_cdEnd; }

    void SetDirtyFlag() const;
    void MarkRefDirtyFlag(u32 refresh, u32 force) { m_activity.MarkRefDirtyFlag(refresh, force); }
    void CostMoney(i32 amount);
    u32 ChkMoney(i32 amount) const;

    // ---- requests ----
    // Each checks in its order, pays with items from the owner's box and puts the status whose script makes
    // the change on the owner's avatar; a failure names a pet message only where it says so (8, 9, 10).
    void ReqReset(u32 petId, u32 lockSkills);
    void ReqResetByIB(u32 petId, u32 lockSkills);
    void ReqUpFitByItem(u32 petId);
    void ReqExtractSkill(u32 petId);
    void ReqStudySkill(u32 petId, u32 itemId);
    // The items of the requests as template keys; 0 when there is none.
    u32 GetResetItem(u32 petId, i32* key) const;
    u32 GetResetItemByIB(u32 petId, i32* key) const;
    u32 GetUpFitItem(u32 petId, i32* key) const;
    void ReqDismiss(u32 petId);
    i32 ChkUpMix(i32 index1, i32 index2) const;
    i32 CalcUpmixCost(i32 index) const;
    i32 DoUpmix(i32 index1, i32 index2);
    void ReqUpmix(i32 index1, i32 index2);
    void SwitchGuardType(u32 petId, i32 type);
    void ResetName(u32 petId, const char* name);
    void ReqDrawCreature();
    void OpenChgGuardType();
    void OpenUpMix();

    // ---- trade hooks ----
    u32 AddTradeCreature(u32 petId, u32& templateId, u32& inOffer);
    u32 RmvTradeCreature(u32 petId, u32& templateId, u32& inOffer);
    void ChgSelfTradeCrt(i32 otherSlot, u32 petId, u32 add);
    void CancelTrade();
    void BeginTradeCrtIter() { m_tradeCursor = 0; }
    SCreature* NexttradeCrtIter();
    u32 ChkPreTrade(i32 otherSlot);
    i32 GetTradeCreatureCnt() const { return static_cast<i32>(m_trade.size()); }

    // ---- view ----
    void SendCreatureViewTo(u32 viewerId, u32 petId) const;
    void SendCreatureViewTo(u32 viewerId, const char* uuid) const;
    // The 185-byte view into buf; 0 without an owner or that pet.
    u32 PackCreatureView(u32 petId, u8* buf) const;

    // ---- database replies ----
    void ProcessDbRet(u8 sub, IProcResult* result);
    void ProcessDbAddMix(IProcResult* result);
    void ProcessDbGetMix(IProcResult* result);
    void SendGetMixError(i32 code);
    void NotifyFight(const char* fightId, i32 rank) { m_activity.NotifyFight(fightId, rank); }

    // ---- the "Creature" block ----
    u32 Save(u8* ctx, u32 len);
    u32 Load(u8* ctx, u32 len);
    u32 OnLoadRet(IProcResult* result);
    // An empty value is a player without pets; otherwise the whole value must be the block.
    u32 LoadFromBuff(const u8* data, u32 length);
    // Header values for the block writer and reader.
    void LoadHeader(u32 extend, u32 spirit, u32 cdEnd);
    u32 GetCurId() const { return m_curId; }

private:
    SNpc* Avatar() const;
    void TakeBackSkills(SCreature* pet);
    void AddPetStatus(i32 statusId) const;
    void RmvPetStatus(i32 statusId) const;
    void ApplyAttrs(i32 sign, const i32* amounts) const;
    // Sends the selected current pet back, adds the status, brings it out again.
    void AddStatusAroundSel(i32 statusId, i32 arg);
    // The first unlocked item of a template key in the owner's item box; null when none.
    class SItem* BoxItem(const i32* key) const;
    u32 RmvBoxItem(const i32* key, i32 reason) const;
    void AddOwnerBuff(i32 playerCfgKey) const;

    i32 m_owner = -1;
    SCreatureMix m_mix;
    SCreatureActivity m_activity;
    std::vector<SCreature*> m_pets;
    u32 m_curId = 0;
    u32 m_curState = 0;
    u32 m_restoreState = 0;
    u32 m_extend = 0;
    std::map<u32, u32> m_trade;  // pet id -> template id
    u32 m_tradeCursor = 0;
    u32 m_cdEnd = 0;
    u32 m_selected = 0;
    u32 m_spirit = 0;
    u32 m_feed[2][2] = {};
    u32 m_extraExpP = 0;
    i32 m_added[6] = {};
    u32 m_lastReq = 0;
    u32 m_loadFailed = 0;
};
