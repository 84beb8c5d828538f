// The universal map actor: every monster, dialogue NPC, scene object, pet body and player avatar is an SNpc in
// a slot of the process-wide actor pool (SNpcStore), addressed by its pool index and guarded by its unique id
// (SNpcValidater). An actor is made from its NPC template row at a level (LoadFromTemplate), carries its
// unary, compound and range attributes, and is ticked 20 times a second by the NPC module, its slower work
// spread over the ticks by its unique id. It has no virtual operations; its parts are plain members bound with
// Init to its pool index and released with Unit. An actor is used only on the runner of the world that holds
// it.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "nav/logic_barrier.h"
#include "platform/base.h"
#include "platform/logic_math.h"
#include "platform/logic_uuid.h"
#include "records/cplayer_shrdata.h"
#include "world/combat/npcstatus.h"
#include "world/combat/numeric.h"
#include "world/combat/npcskilllist.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_deathpunisher.h"
#include "world/npc/npc_talk.h"
#include "world/npc/npc_utility.h"
#include "world/npc/npc_validater.h"

class SLeagueObj;
class SMap;
class SMapFlagTracker;
class SPlayer;
class SSkill;
struct SOutputDamageInfo;
struct SMotionData;
struct SMotionSkillDmgKeyFrame;
class SZone;

enum SNpcType : i32 {
    npc_type_player = 0,
    npc_type_normal = 1,
    npc_type_dialoger = 2,
    npc_type_creature = 3,
    npc_type_sceneobj = 4,
};

enum SNpcUnaryAttr : u32 {
    SNUA_PKMODE = 0,
    SNUA_TITLECOLOR = 1,
    SNUA_TEAMID = 2,
    SNUA_STATEFLAG = 3,
    SNUA_TARGETID = 4,
    SNUA_ACTSPEED = 5,
    SNUA_RES = 6,
    SNUA_SPAWNID = 7,
    SNUA_CAMP = 8,
    SNUA_HAIR = 9,
    SNUA_WEAKNESS = 10,
    SNUA_MAINTALENT = 11,
    SNUA_VIP = 12,
    SNUA_COUNT = 13,
};

// Bits of the state flags (unary 3).
enum SNpcStateFlag : u32 {
    SNSF_NOMOVE = 0x1,
    SNSF_NOSKILL = 0x2,
    SNSF_FIGHT = 0x4,
    SNSF_BARRIER = 0x8,
    SNSF_MINISTUN_NORMAL = 0x10,
    SNSF_MINISTUN_PHY = 0x20,
    SNSF_MINISTUN_MAG = 0x40,
    SNSF_BOUNCE = 0x80,
    SNSF_MOVECOLLIDE = 0x100,
    SNSF_DEAD = 0x400,
    SNSF_CAPTAIN = 0x800,
    SNSF_UNATTACKABLE = 0x2000,
    SNSF_VIP2 = 0x8000,
    SNSF_INITIAL = 400,
};

enum SNpcCompoundAttr : u32 {
    SNCA_LIFEMAX = 0,
    SNCA_MANAMAX = 1,
    SNCA_RUNSPEED = 2,
    SNCA_WALKSPEED = 3,
    SNCA_ATTACKSPEED = 4,
    SNCA_EXPLODE_RES = 5,
    SNCA_EXPLODE = 6,
    SNCA_ATTR7 = 7,  // ministun power
    SNCA_ATTR8 = 8,  // ministun resistance: the normal ministun line's limit
    SNCA_PHY_MINISTUN_RES = 9,
    SNCA_MAG_MINISTUN_RES = 10,
    SNCA_STRENGTH = 11,
    SNCA_DEFENSE0 = 12,
    SNCA_DEFENSE1 = 13,
    SNCA_WEAPONENERGY_REC = 14,
    SNCA_IGNORE_DEF = 15,
    SNCA_FINAL_DEC_DMG = 16,
    SNCA_PHYVAL = 17,
    SNCA_MAGVAL = 18,
    SNCA_ELEMVAL = 19,
    SNCA_ELEM_BEGIN = 20,    // 20 + 5 x element + kind
    SNCA_DEBUFF_BEGIN = 45,  // 45 + 2 x debuff + kind
    SNCA_LIFE_REC = 57,
    SNCA_MANA_REC = 58,
    SNCA_SCALE = 59,
    SNCA_COUNT = 60,
};

enum SNpcRangeAttr : u32 {
    damage_dot_physics = 0,
    damage_dot_magic = 1,
    SNRA_COUNT = 2,
};

// Where a compound attribute's changes are sent.
enum SNpcSyncMethod : u8 { SNSM_NONE = 0, SNSM_OWNER = 1, SNSM_ALL = 2 };
// The sync method of each compound attribute.
SNpcSyncMethod SNpcCompoundSyncMethod(u32 attr);

// Selection kinds (GetSelType).
enum SNpcSelType : u32 {
    npc_sel_null = 0,
    npc_sel_player = 1,
    npc_sel_dialoguer = 2,
    npc_sel_monster = 3,
    npc_sel_lifter = 4,
    npc_sel_cather = 5,
    npc_sel_unlock = 6,
};

// One actor bound to another.
struct SNpcBindedData {
    u32 type = 0;
    i32 index = -1;
    u32 id = 0;
};

// What the actor asks of its player; the player subsystem installs it (SSetNpcPlayerOps). An entry left null
// answers 0 (or nothing) until it is set.
struct SNpcPlayerOps {
    // SPlayer::OnMove.
    void (*onMove)(SPlayer* player) = nullptr;
    // The avatar's map freshness (SNpc::IsMapFresh).
    u32 (*isMapFresh)(SPlayer* player) = nullptr;
    // The column of the player's level table (SNpcLvFixCol) at a level, for the player's profession and skill
    // series: 1 with *out filled when the row exists, else 0.
    u32 (*lvCfgValue)(SPlayer* player, i32 level, u32 column, i32* out) = nullptr;
    // The player's experience.
    i64 (*getExp)(SPlayer* player) = nullptr;
    // The points of a talent in the player's current talent style.
    i32 (*curTalentP)(SPlayer* player, u32 talent) = nullptr;
    // SWPlayerRankAgent::SetScore(kind, value, -1, 0).
    void (*setRankScore)(SPlayer* player, u32 kind, i32 value) = nullptr;
    // "player_damageed_aitrigger_rec_%d" of the player settings (i 0..5).
    i32 (*aiTriggerRec)(u32 i) = nullptr;
    // SPlayer::SendMsgToClient; SPlayer::SendNpcPackToClient(actor, msg, len, affinity): non-zero when sent.
    void (*sendToClient)(SPlayer* player, const u8* msg, u32 len) = nullptr;
    u32 (*sendNpcPack)(SPlayer* player, i32 npcIndex, const u8* msg, u32 len, u32 affinity) = nullptr;
    // The player's avatar (null without one), whether a movie plays for it, its automatic action.
    SNpc* (*avatarOf)(SPlayer* player) = nullptr;
    u32 (*isWatchingMovie)(SPlayer* player) = nullptr;
    // Asks the cache for what a walk over a zone's players reads of the player of that pool index a few
    // visits ahead: stage 0 the slot's head, stage 1 the player's fields, stage 2 its avatar's; each stage
    // expects the one before to have been asked for a little earlier. A walk that sends to each player asks
    // for stages 3 and 4 instead of 1 and 2: they add what a send reads (the sight list, the messager and
    // its batch's end). Any index: a slot that holds no live player is not read beyond its head.
    void (*prefetchViewer)(i32 playerIndex, u32 stage) = nullptr;
    u32 (*isAutoActing)(SPlayer* player) = nullptr;
    // SPlayer::NpcForceSync, SPlayer::OnCombatValChged, the player id and role UUID text.
    void (*npcForceSync)(SPlayer* player, i32 npcIndex) = nullptr;
    void (*onCombatValChged)(SPlayer* player, i32 value) = nullptr;
    u32 (*playerId)(SPlayer* player) = nullptr;
    const char* (*roleUUID)(SPlayer* player) = nullptr;
    const char* (*roleName)(SPlayer* player) = nullptr;
    // SWPlayerSyncMgr::ReqSyncNpcPos of the player's view: the position of the actor of that unique id.
    void (*reqSyncNpcPos)(SPlayer* player, u32 npcId) = nullptr;
    // SPlayerLeague::GetSyncAttr(i) of the player's league (0 without).
    i32 (*leagueSyncAttr)(SPlayer* player, u32 i) = nullptr;
    // SPlayerExp::AddExp(exp, 1, kind, 1) of the player (the task reason, with the player's rates).
    void (*addExp)(SPlayer* player, i32 exp, u32 kind) = nullptr;
    // The world copy of the player's league (null without one) with the player's position and position flag.
    const SLeagueObj* (*league)(SPlayer* player, i32* position, u32* positionFlag) = nullptr;
    // The player's GM flag; whether a player action (SPlayer::IsActionEnabled) is enabled.
    u32 (*isGM)(SPlayer* player) = nullptr;
    u32 (*isActionEnabled)(SPlayer* player, u32 action) = nullptr;
    // The player's server-control flag (player flag 1, set by the script's SvrCtrl).
    u32 (*isSvrCtrl)(SPlayer* player) = nullptr;
    // The name and colour of the player's guarding pet (null: no pet).
    const char* (*guardPetName)(SPlayer* player) = nullptr;
    i32 (*guardPetColor)(SPlayer* player) = nullptr;
    // The avatar's death and its end (SPlayer::OnDeath, SPlayer::OnDeathComplete), the life and mana percents
    // (OnLifeChged, OnManaChged), a hurt (OnHurt), an event of the delayed actions (0 hurt, 2 skill).
    void (*onDeath)(SPlayer* player, i32 killerNpc) = nullptr;
    void (*onDeathComplete)(SPlayer* player) = nullptr;
    void (*onLifeChged)(SPlayer* player, i32 percent) = nullptr;
    void (*onManaChged)(SPlayer* player, i32 percent) = nullptr;
    void (*onHurt)(SPlayer* player) = nullptr;
    void (*onDelayedEvent)(SPlayer* player, u32 event) = nullptr;
    // The avatar left its special action: the prayer ends (SPrayer::OnInterrupt). player_pray_act_id.
    void (*onPrayInterrupt)(SPlayer* player) = nullptr;
    i32 (*prayActId)() = nullptr;
    // The avatar's figure resource changed: the ride list rechecks the riding state (SRideList::OnRideStateChg).
    void (*onRideStateChg)(SPlayer* player) = nullptr;
    // The weapon figure from the equipped weapon (SPlayerItemList::RrefreshWeapon).
    void (*refreshWeapon)(SPlayer* player) = nullptr;
    // Marks a data block of the player dirty; sets or clears player flag 2 (SPlayer::ChgMulddless).
    void (*setDirtyBlock)(SPlayer* player, u32 block) = nullptr;
    void (*chgMuddless)(SPlayer* player, u32 on) = nullptr;
    // The instance agent's kill hooks (SWPlayerInstance::OnKilling / OnKilled) and SPlayer::AddStatus.
    void (*onKilling)(SPlayer* player, SNpc* victim) = nullptr;
    void (*onKilled)(SPlayer* player, SNpc* killer) = nullptr;
    void (*addStatus)(SPlayer* player, u32 statusId) = nullptr;
    // The team agent's area statuses around the player's avatar (SWPlayerTeamAgent::AddStatusByTplId, and
    // RmvStatusByTplId or, with byCate, RmvStatusByCate).
    void (*teamAddStatus)(SPlayer* player, u32 status, i32 range, i32 a, i32 b, i32 persist, i32 c) = nullptr;
    void (*teamRmvStatus)(SPlayer* player, u32 value, i32 range, u32 byCate) = nullptr;
    // The team's shared life around the player's avatar (SWPlayerTeamAgent::AvgBlood).
    void (*teamAvgBlood)(SPlayer* player, i32 range, u32 effect, u32 id, i32 kind) = nullptr;
    // SCreatureList::CanBeCoolDownSkill of the player's pets.
    u32 (*canCDCreatureSkill)(SPlayer* player) = nullptr;
    // The team's members on the player's map (SWPlayerTeamAgent::GetMapTeamMembCnt).
    u32 (*mapTeamMembers)(SPlayer* player) = nullptr;
    // player_fade_death_buffid (the ghost status) and player_killnpc_buffid of the player settings.
    i32 (*ghostStatus)() = nullptr;
    i32 (*killNpcStatus)() = nullptr;
    // "player_damageed_aitrigger_line_%d" (i 0..5) and player_pk_protoct_level of the player settings.
    i32 (*aiTriggerLine)(u32 i) = nullptr;
    i32 (*pkProtectLevel)() = nullptr;
    // Records an action of a watched player (SWPlayerSpyer, nothing when not watched): the text of a player
    // string with its one text conversion taking name, or its integer conversion taking value.
    void (*spyActionText)(SPlayer* player, u32 kind, i32 stringIdx, const char* name) = nullptr;
    void (*spyActionNum)(SPlayer* player, u32 kind, i32 stringIdx, i32 value) = nullptr;
};
void SSetNpcPlayerOps(const SNpcPlayerOps& ops);
const SNpcPlayerOps& SGetNpcPlayerOps();

// The player level table columns the level fix reads.
enum SNpcLvFixCol : u32 {
    SNLF_EXPLODE,
    SNLF_EXPLODE_RESIST,
    SNLF_ATTACK,
    SNLF_MAGATTACK,
    SNLF_DEFENSE,
    SNLF_LIFEUPLIMIT,
    SNLF_MANAUPLIMIT,
    SNLF_WEAPON_REC,
    SNLF_ELEM_ATK,  // + element
    SNLF_ELEM_ATKPROB = SNLF_ELEM_ATK + 5,
    SNLF_ELEM_RESIST = SNLF_ELEM_ATKPROB + 5,
    SNLF_DEC_DMG = SNLF_ELEM_RESIST + 5,
    SNLF_IGNORE_RESIST,
    SNLF_LIFE_RECOVERY,
    SNLF_MANA_RECOVERY,
};

class SNpc : public SNpcTalk {
public:
    // ---- lifecycle ----
    // Resets every member for pool slot poolIndex and unique id uniqueId; 1.
    u32 Init(int poolIndex, unsigned uniqueId);
    // Init, then LoadFromTemplate; 0 (the actor stays initialised without template data) for a missing
    // template row or a level above 255.
    u32 Init(int poolIndex, unsigned uniqueId, unsigned templateId, unsigned level, unsigned lineIndex, unsigned,
             unsigned);
    // Loads the template row at a level and line index (-1 or 0..2 picks one of four column groups).
    u32 LoadFromTemplate(unsigned templateId, unsigned level, unsigned lineIndex);
    // Releases followers, the pet body and every part; the slot then holds no actor (unique id 0).
    void Unit();
    // The frame tick (20 a second) and the work it spreads over the ticks by the unique id.
    void TimeTrigger20FPS();
    void TimeTrigger5FPS() {}
    void TimeTrigger3FPS();
    void TimeTrigger1FPS();
    // The actor is leaving its map / has arrived on the new one.
    void OnChgMap();
    void OnChgMapDone();
    // A flag every client of the map draws at the actor with that image; binding again changes only the
    // image. Nothing without a map. The flag follows the actor's moves and goes when it leaves the map.
    void BindMapFlag(u32 image);
    void UnbindMapFlag();
    const SMapFlagTracker* GetMapFlag() const { return m_mapFlag; }
    void RefreshTrap();
    // Players' kinds of actors and those of special flag 0x80000 step into traps.
    u32 CanTrap() const;
    // After a move from `from` to `to`: the map's trap under the move (sampled along it with path set) becomes
    // the current trap, leaving the old one and entering the new. Only gamer-type actors and those with
    // special flag 0x80000 trigger traps.
    void ChkTrap(const SLogicVector& from, const SLogicVector& to, u32 path);
    // Saving of savable actors (template npcta_cansave and a UUID): Save asks the NPC module to store it.
    u32 IsSavable() const;
    u32 IsNeedSave() const;
    void Save();
    // A savable actor's stored copy deleted through the NPC module, for an actor that is gone for good.
    void DelSaved();
    void SetForceSave(unsigned on) { m_forceSave = on; }
    // What Save does beside the call: the dirty flag cleared, the save time stamped (Unix seconds).
    void MarkSaved(u32 now) { m_forceSave = 0, m_lastSave = now; }

    // ---- identity ----
    u32 IsValid() const { return m_id != 0 ? 1 : 0; }
    // Asks for the line of the id and the removed flag, a few actors ahead of a walk.
    void PrefetchForWalk() const { __builtin_prefetch(&m_id); }
    // What TimeTrigger20FPS reads beyond the head: its memo, the sync interval and the first fields of the
    // AI, the action with its motion and the skill list, each on lines of their own.
    void PrefetchForTick() const {
        __builtin_prefetch(&m_tick);
        __builtin_prefetch(&m_tickMemo);
        __builtin_prefetch(&m_syncInterval);
        m_ai.PrefetchForTick();
        m_action.PrefetchForTick();
        m_skills.PrefetchForTick();
    }
    // What a broadcast or a search reads of a viewer's avatar: its id, tick counters and position.
    void PrefetchForView() const {
        __builtin_prefetch(&m_id);
        __builtin_prefetch(&m_tick);
        __builtin_prefetch(&m_pos);
    }
    u32 IsRemoved() const { return m_removed; }
    void SetRemoved(u32 on) { m_removed = on ? 1 : 0; }
    u32 GetID() const { return m_id; }
    i32 GetIndex() const { return m_index; }
    i32 GetType() const { return m_type; }
    // Changes the type and announces it.
    void SetType(SNpcType type);
    // The type as the player layer reads it (0: a player's avatar) and the owning player's pool index.
    u32 GetKind() const { return static_cast<u32>(m_type); }
    i32 GetOwnerIndex() const { return m_ownerPlayer; }
    // Makes the actor a player's avatar (kind 0) owned by that player pool index.
    void SetPlayerOwner(u32 kind, i32 owner) {
        m_type = static_cast<i32>(kind);
        m_ownerPlayer = owner;
    }
    // The avatar's player while its slot is live; null for other actors.
    SPlayer* GetPlayer() const;
    // The owner actor while the owner handle is valid, and its player.
    SNpc* GetOwner() const;
    SPlayer* GetOwnerPlayer() const;
    // 1 when the owner is set: index must be a live actor on this actor's map while no valid owner is held
    // (RmvOwner first); else 0 and nothing changes. Null (or a player without an avatar) gives 0.
    u32 SetOwner(i32 index);
    u32 SetOwner(const SNpc* owner);
    u32 SetOwner(SPlayer* player);
    void RmvOwner() { m_owner.Clear(); }
    // Avatar: its player; creature: its owner's player; others null.
    SPlayer* GetRltPlayer() const;
    u32 IsGamerType() const;
    u32 IsNormalAiSensitive() const { return m_type == npc_type_player || m_type == npc_type_creature ? 1 : 0; }
    u32 GetTemplateId() const { return m_template; }
    const char* GetName() const { return m_name; }
    const char* GetAppendName() const { return m_appendName; }
    const char* GetDescribe() const { return m_describe; }
    // A player avatar's describe: its league position (string rows 2845 or 2846) when its league shows
    // positions, else empty.
    void RebuildDescribe();
    const char* GetMasterName() const { return m_masterName; }
    // Copy at most 31 (describe 255) characters; null names read as ""; a new name or append name is announced
    // around ("NC", "ANC").
    void SetName(const char* name);
    void SetAppendName(const char* name);
    void SetDescribe(const char* text, unsigned len);
    void SetMasterName(const char* name);
    const char* GetUUIDStr() const { return m_uuid; }
    const char* GetMasterUUIDStr() const { return m_masterUuid; }
    void SetUUID(const SLUUID& id);
    void SetMasterUUID(const SLUUID& id) { std::memcpy(m_masterUuid, id.Text(), sizeof m_masterUuid); }
    // Null gives an empty UUID; at most 49 characters are kept.
    void SetMasterUUIDStr(const char* text);
    // The role UUID and name of npc's live player, when npc is a player avatar; else nothing.
    void SetMaster(SNpc* npc);
    // npc is a player avatar whose live player's role UUID is the master UUID.
    u32 IsMaster(SNpc* npc) const;
    // The live player at the master player index, else null.
    SPlayer* GetMasterPlayer() const;
    void SetMasterPlayerIndex(i32 playerIndex) { m_masterPlayer = playerIndex; }
    // A master UUID is set.
    u32 HasMaster() const { return m_masterUuid[0] != 0 ? 1 : 0; }
    // ---- league land (world/npc/npc_league.cpp) ----
    // The house actor on a league's map (type 4) whose league has the master UUID as its own.
    u32 IsLeagueMasterHouse() const;
    // The league land number of this actor (0 for none); whether the land actor stands near it.
    u32 GetLeagueLandPos() const;
    u32 HaveLeagueLand() const;
    // The player holds this actor's land (its league value 1); 0 for null or an actor without land.
    u32 IsPlayerLand(SPlayer* player) const;
    // ---- house values (world/npc/npc_league.cpp): value slots 0..2 are the planting-land, output and
    // extended-planting levels, slot 3 the type being upgraded; the raises act on house actors only ----
    void HouseLevelUp();
    void HousePlantLandLvUp();
    void HouseOutputAddLvUp();
    void HouseExtPlantLvUp();
    i32 GetPlantLandLv() const { return GetValueBuffVal(0); }
    i32 GetOutputAddLv() const { return GetValueBuffVal(1); }
    i32 GetExtPlantLv() const { return GetValueBuffVal(2); }
    i32 GetCurUpLvHouseAttr() const { return GetValueBuffVal(3); }
    // The house level table's planting lands at the planting-land level (and one below) and output addition
    // at the output level; 0 outside the table.
    i32 GetPlantLandNum() const;
    i32 GetPrePlantLandNum() const;
    i32 GetOutputAddition() const;
    const char* GetSpawnGroupName() const { return m_spawnGroup.c_str(); }
    void SetSpawnGroup(const char* group) {
        if (group) m_spawnGroup = group;
    }
    u32 GetSex() const { return m_sex; }
    i32 GetProf() const { return static_cast<i32>(m_prof); }
    i32 GetLevel() const { return static_cast<i32>(m_level); }
    // level + npc_attr_init_lv_append.
    i32 GetCalcLevel() const;
    // Clamped to 1..255; nothing when equal. Statuses hear of the change.
    void SetLevel(i32 level, u32 announce = 0);
    // Seconds since birth; fresh while under 11.
    u32 GetBornedTime() const;
    // Unix seconds of the actor's initialisation.
    u32 GetCreateTime() const { return m_birth; }
    void SetCreateTime(u32 unixSeconds) { m_birth = unixSeconds; }
    void SetBornUnixTimeStamp(u32 unixSeconds) { m_birth = unixSeconds; }
    void ExtendBornedTime(u32 seconds);
    u32 IsFresh() const { return GetBornedTime() < 11 ? 1 : 0; }
    u32 IsMapFresh() const;
    u32 GetTick() const { return m_tick; }
    u32 GetNoneMoveTime() const { return (m_tick - m_lastMoveTick) / 20; }
    u32 GetDefUnfightWeaponRes() const { return 1; }
    void SetSvrComFlag(unsigned mask, unsigned on) { m_svrFlags = on ? (m_svrFlags | mask) : (m_svrFlags & ~mask); }
    u32 GetSvrComFlag() const { return m_svrFlags; }
    void SetUserId(unsigned id) { m_userId = id; }
    u32 GetUserId() const { return m_userId; }
    // While set, damage never kills.
    void SetNoDmgApply(unsigned on) { m_noDmgApply = on; }
    u32 GetNoDmgApply() const { return m_noDmgApply; }
    void SetDeathMode(unsigned mode) { m_deathMode = mode; }
    u32 GetDeathMode() const { return m_deathMode; }
    void ForceNoCtrl(unsigned on) { m_noCtrl += on ? 1 : -1; }
    // A player avatar's player flag 2 (muddledness immunity) set or cleared; nothing for other actors.
    void ForceMuddledness(u32 on);
    void ForceNoDamage(unsigned on) { m_noDamage += on ? 1 : -1; }
    void ForceGhostDeath(unsigned on) { SetSvrComFlag(8, on); }
    i32 GetNoCtrlCount() const { return m_noCtrl; }
    i32 GetNoDamageCount() const { return m_noDamage; }
    void SetStand2RelaxTime(u32 ms, u32 which) { m_action.SetRelaxTime(which, ms / 50); }
    // Remaining lifetime in seconds (-1: none).
    void SetLifeTime(i32 seconds) { m_lifeTime = seconds; }
    i32 GetLifeTime() const { return m_lifeTime; }
    u32 GetSummonFlags() const { return m_summonFlags; }
    void SetSummonFlags(u32 f) { m_summonFlags = f; }
    u32 GetKillExp() const { return m_killExp; }
    u32 GetDropId() const { return m_dropId; }
    void SetDropRateID(u32 id) { m_dropId = id; }
    i32 GetKillerIndex() const { return m_killer; }
    u32 GetBroadcastRange() const { return m_broadcastRange; }
    u32 GetSyncInterval() const { return m_syncInterval; }
    // Sync mode 0 sends every 5 ticks, mode 1 every 3.
    void SwitchSyncMode(u32 mode) { m_syncInterval = mode ? 3 : 5; }
    u32 GetTrapId() const { return m_trapId; }
    void SetTrapId(u32 id) { m_trapId = id; }
    void SetMoved() { m_moved = 1, m_lastMoveTick = m_tick; }
    u32 GetRandSalt() const { return m_randSalt; }
    // The follower ids handed out so far start above 3000.
    u32 GetLastFollowerId() const { return m_lastFollowerId; }
    u32 GetFollowerCount() const { return static_cast<u32>(m_followers.size()); }
    // Followers (any thread that runs this actor's map). The first form makes one on this actor's map at pos,
    // facing direction: its pool index, 0 when the NPC module made none, -1 when refused (tracking while a pet
    // body is out, no live map, a negative coordinate). Tracked followers are kept under followerId (0: the next
    // generated id), an id already kept pointing at the new one. The second form places it at the offsets
    // (scaled, turned by this actor's direction, on the ground); the follower, or null (also for lifetime 0).
    i32 SummonFollower(u32 templateId, i32 level, const SLogicVector& pos, u32 track, i32 lifetime, i32 summonFlags,
                       u32 followerId, i32 appearAtOnce, i32 direction);
    SNpc* SummonFollower(u32 templateId, i32 level, i32 dx, i32 dy, u32 catchIt, i32 catchParam, u32 track,
                         i32 lifetime, u32 flagOne, u32 dieWithoutOwner, u32 followerId, i32 dz, i32 turn,
                         i32 appearAtOnce);
    // 3001, 3002, ... and 3000 again after the counter wraps.
    u32 GenFollowerID();
    // Sets the counter GenFollowerID counts on from.
    void SetLastFollowerId(u32 id) { m_lastFollowerId = id; }
    // The tracked follower of that id while its handle is valid, else null.
    SNpc* FindFollower(u32 id) const;
    // Forgets the stale handles (each second).
    void ChkFollowers();
    // Forgets stale handles, then the longest-lived tracked follower dies at once and is forgotten.
    void ChkReserveFollower();
    // Every tracked follower still alive dies; all are forgotten. Called at this actor's death, map change
    // and release.
    void DissmissAllFollower();
    // Iteration over the tracked followers whose handles are valid: restart, then the next one or null.
    void RestartFollower();
    SNpc* NextFollower();

    // ---- the pet body (a player avatar's creature) ----
    // Whether a pet body is out (the creature index is a live actor).
    u32 HasCreature() const;
    SNpc* GetCreature() const;
    // Records the pet body brought out for this avatar (-1: none).
    void SetCreature(i32 index) { m_creature = index; }
    // The body dies with this actor as killer (unless dead already) and is forgotten.
    void DismissCreature();
    void OnCreatureDistroyed(i32 index) {
        if (index == m_creature) DismissCreature();
    }
    // A player avatar whose pet list allows a pet skill cool-down; 0 for other actors.
    u32 CanBeCDCreatureSkill() const;

    // ---- carried actors ----
    // Carries the live actor at index (not this one, not already carried); 1 when bound.
    u32 BindNpc(i32 index);
    void UnBindNpc(i32 index);
    // The record of that kind and unique id, or null.
    const SNpcBindedData* FindBinded(u32 type, u32 uniqueId) const;
    u32 GetBindedCount() const { return static_cast<u32>(m_binded.size()); }
    // Changes the actor that carries this one (-1: none); a binder on another map is refused.
    void RefreshBinder(i32 index);
    void RmvBinder();
    // The binder's pool index, -1 when none or no longer valid.
    i32 GetBinder();

    // Player avatars of the same team (a team id, unary 2, that is not 0).
    u32 IsTeammate(const SNpc* npc) const;

    // ---- team statuses (player avatars; a radius of -1 is the whole map instance, else squared distances
    // below radius x radius from the avatar) ----
    // To the related player's team members when share is set and it is in a team, else to this actor.
    void ShareStatus(u32 templateId, i32 a, i32 b, i32 persist, i32 c, u32 share, i32 radius);
    // In a team to its members, else to this avatar alone when alone is set.
    void AddTeamStatusByTplId(u32 templateId, i32 radius, u32 alone);
    void RmvTeamStatusByTplId(u32 templateId, i32 radius, u32 alone);
    void RmvTeamStatusByCate(u32 cate, i32 radius, u32 alone);
    // The members in range (at most five) are brought to their average life, each shown the effect.
    void AvgTeamBlood(i32 radius, u32 effect, u32 id, i32 kind);

    // ---- map and place ----
    // The live map at the map index, or null; its zone at the actor's position.
    SMap* GetMap() const;
    i32 GetMapIndex() const { return m_mapIndex; }
    i32 GetZoneIndex() const { return m_zoneIndex; }
    const SZone* GetZone() const;
    u32 GetMapTemplateId() const;
    u32 GetMapRuntimeId() const;
    // {template, instance, x, y, z} of its map; {0, 0, -1, -1, -1} without one.
    SWorldPos GetWorldPos() const;
    // The place a save keeps: the map it stands on, else the one it last stood on, and GetSavablePos.
    SWorldPos GetSaveableWorldPos() const;
    // Where a save puts the actor: a dead one where it died, an airborne one where it last stood on ground
    // (when it ever did), else its position.
    SLogicVector GetSavablePos() const;
    // The actor's height above the ground below the point up units above it, the ground point in ground (the
    // position when 0): 0 without a map, on ground, when the search fails or finds ground above the actor.
    i32 GetLandPosHight(SLogicVector& ground, i32 up) const;
    // The spawn position on ground, else the ground under it searched from 100 above; 0 when that fails.
    u32 GetRunableSpawnPos(SLogicVector& pos) const;
    void SetWorldPos(const SWorldPos& p) {
        m_saveMapId = p.mapId, m_saveInstId = p.instanceId;
        SetPos(p.x, p.y, p.z);
    }
    // The raw position write; the barrier record goes along (MoveTo tells the geometry).
    void SetPos(i32 x, i32 y, i32 z) {
        m_pos.x = x, m_pos.y = y, m_pos.z = z;
        m_barrier.pos = m_pos;
    }
    const SLogicVector& GetPos() const { return m_pos; }
    i32 GetX() const { return m_pos.x; }
    i32 GetY() const { return m_pos.y; }
    i32 GetZ() const { return m_pos.z; }
    u32 GetDir() const { return m_dir; }
    // Both directions; the change goes out with the direction strategy.
    void SetDir(u32 dir) {
        const u32 old = m_dir;
        m_dir = dir & 0xFFFF, m_logicDir = m_dir, m_chgDir = 1;
        OnDirWritten(old);
        // Carried actors turn along with their carrier.
        if (old != m_dir && !m_binded.empty()) TurnCarried(static_cast<i32>(m_dir) - static_cast<i32>(old));
    }
    const SLogicVector& GetSpawnPos() const { return m_spawnPos; }
    void SetSpawnPos(const SLogicVector& p) { m_spawnPos = p; }
    // Transfers the actor to pos on its map (the map corrects the point onto the ground): plays the movie for
    // a player unless its row flags 0x2, moves without a trap path test, tells the players around (0x41)
    // and the AI. 0 without a map or when the map refuses the point.
    u32 TransTo(const SLogicVector& pos, u32 movie, u32 flag);
    // Transfers to the map's revive point of that number (0 when it has none), onto another actor's position
    // without movie; SwitchPos swaps two actors of one map. 1 when done.
    u32 TransToRevPos(u32 point, u32 movie);
    u32 TransToNpc(SNpc* other);
    u32 SwitchPos(SNpc* other);
    // Transfers the actor to the offset (lx, ly, lz) in the other actor's frame, found on the ground from the
    // other's position, facing the other's way, with an effect before and after (0: none).
    void GuardTrans(SNpc* other, i32 lx, i32 ly, i32 lz, u32 effectBefore, u32 effectAfter);
    // Speech through the world chat module's packet: to the players around (affinity 1, throttled), or by
    // string id to one player. Nothing without the module or for a text it refuses.
    void TalkAroundID(u32 stringId);
    void TalkAround(const char* text);
    void TalkToPlayer(SPlayer* player, u32 stringId);
    // ---- dialogues (world/npc/npc_dialog.cpp) ----
    // 1 when the player's avatar stands on the actor's map within its dialogue radius + 300.
    u32 ChkDialogDistance(i32 playerIndex) const;
    // 1 when a dialogue NPC, alive, accepts a dialogue with that live player within reach: NpcEnv.DefDialgChk
    // (actor, player) answers a non-zero number.
    u32 ChkDialog(i32 playerIndex);
    // Opens the dialogue with a live player within reach: the AI hears of it and NpcEnv.DefDialgFunc(actor,
    // player) runs; with dialogue style 4 the player's avatar leaves its fight state first.
    void Dialog(i32 playerIndex);
    // A player avatar's pending dialogue with this actor was cancelled: counted and told to the AI.
    void OnDialogCancel(SNpc* other);
    // The flags column of a movie row; 0 without table or row.
    static i32 MovieFlags(u32 movie);
    // The action's position reaction: onto the ground below, or a fall; then it stands.
    void PosReact() { m_action.PosReact(); }
    // The nearest actor of that function within range on the actor's map, or null.
    SNpc* SearchNearestFuncNpc(i32 function, i32 range) const;
    u32 IsVisibleTo(SPlayer*) const { return m_visible; }
    // True without a map or on map types 0, 1, 4, 5; in an activity: map type 2.
    u32 IsInSafeArea() const;
    u32 IsInActivity() const;
    // A free position within range around the actor: the first of four probes (x - h, y), (x + h, y),
    // (x, y - h), (x, y + h) with h = range / 2, at height z + 512, that the map's barrier test finds free;
    // when all are blocked the last probe. 0 without a map.
    u32 FindAroundBstPlace(i32 range, SLogicVector& out) const;
    void ChgVisible(u32 on) { m_visible = on ? 1 : 0; }

    // ---- motion and movement (world/npc/npc_move.cpp) ----
    // The motion of an action in the actor's figure and current action group, or null; valid while the
    // calling world's motion table version lives.
    const SMotionData* GetActData(u32 act) const;
    SNpcMotionCtrl* GetMotionCtrl() { return m_action.GetMotionCtrl(); }
    u32 GetDoing() const { return m_action.GetCurDoing(); }
    // The kind of place the actor stands at (0 in the air, 1 on ground; 2 on no map).
    i32 GetPosType() const { return GetMap() ? (m_posType < 0 ? 1 : m_posType) : 2; }
    void SetPosType(i32 t) { m_posType = t; }
    // Moves the actor to pos on its map (zone changes included), in place without a map; 1 when it moved, 0
    // for the same point (nothing is told).
    u32 MoveTo(const SLogicVector& pos, i32 kind, u32 flags);
    // Moves length units along delta through space (method 2; other methods move nothing and answer 1); the
    // reached point in out; 1 when the way was free, 0 on a hit or without a map.
    u32 MoveChkCollide(const SLogicVector& delta, i32 length, u32 representType, u32 methodType, SLogicVector& out);
    // A ground step of at most dist units from toward to; 0 when it does not move, else 1 with the point and
    // the step's direction.
    u32 PathTo(const SLogicVector& from, const SLogicVector& to, i32 dist, SLogicVector& out, u32& dir) const;
    // The geometry's position type at the actor's position, cached (1 on a map without navigation). on, when
    // given, gets the actor barrier stood on (type 1) or in (type 2), null when none; it lives while its actor
    // does.
    i32 UpdatePosType(const SLogicBarrier** on = nullptr);
    // The collision parameters of the actor's geometry moves.
    // The collide filter of the actor's moves (0, 4, 5, 6 or 7) by its state flag 0x100, special flag 1 << 20,
    // map flag 0x2000 and barrier class.
    u32 GetMoveCollideFilter() const;
    // The brick flags the actor's moves treat as solid: its map's barrier check flag, -1 without a map.
    u32 GetCollideChkFlag() const;
    u32 MotionMoveNeedNormal() const { return 0; }
    // The figure's run and walk distances per frame (forward or backward), scaled by the run (walk) speed
    // percent; above 1024 they are 1/1024 units, turned into whole units unless raw. 0 without a figure row.
    i32 GetRunDist(u32 forward, u32 raw) const;
    i32 GetWalkDist(u32 forward, u32 raw) const;
    // The distance for a move in direction dir of run kind (1 walk).
    i32 GetRunDistDir(u32 dir, u32 runKind, u32 raw) const;
    // Sets the run speed's append part so the actor runs as far a frame as `other` (nothing without either's
    // figure distance).
    void EqualRunSpeed(const SNpc* other);
    // Gravity of a jump level (1-3 by profession, else the normal one); at least 1.
    i32 GetG(i32 level) const;
    // The vertical speed of the motion's base environment (slot 0), in whole units.
    i32 GetBaseEnvSpeedZ() const {
        SLogicVectorBase v, a;
        m_action.GetMotionCtrl()->GetEnv(0, v, a, 0);
        return v.z;
    }
    // Fall damage of a landing height (player avatars only).
    void OnFelldown(i32 height);
    // Blocked runs: after 4 in a row the player is sent the real position.
    void OnRunFailed();
    void OnRunSuc() { m_failedRuns = 0; }
    u32 GetFailedRuns() const { return m_failedRuns; }
    // ---- direction (65536 steps a turn) ----
    u32 GetLogicDir() const { return m_logicDir; }
    // The direction clients see, alone.
    void SetDirOnly(u32 dir) {
        const u32 old = m_dir;
        if ((dir & 0xFFFF) != m_dir) m_dir = dir & 0xFFFF, m_chgDir = 1;
        OnDirWritten(old);
    }
    // Both directions at once.
    void TurnAtOnce(u32 dir) { SetDir(dir); }
    // Turns toward pos as Turn(direction, a, setDir, 1, 0); nothing for a point within 8 units in x and y.
    void TurnTo(const SLogicVector& pos, u32 a, u32 setDir);
    // Turns toward dir: the logic direction when setLogic, the direction when setDir, then RefreshDir.
    void Turn(i32 dir, u32 a, u32 setDir, u32 setLogic, u32 rotType);
    // Brings the direction to the logic direction: a standing actor with the big-turn animation turns with it
    // above 13652, others at once.
    void RefreshDir();
    // ---- movement entry points of clients, the AI and scripts ----
    void ForceJump(u32 dir, u32 turnDir, u32 move, u32 level, i32 vz, u32 flag);
    void ForceChgJumpDir(u32 dir, u32 x);
    // A jump one level up, turned from the actor's direction by angleDegrees, speed units a frame (0: straight up).
    void ForceJumpDir(i32 angleDegrees, i32 speed);
    void ForceDodge(u32 dir, u32 dodgeDirection, u32 dodgeType);
    // The step animation of direction 0-3 as a special action; whether it exists.
    u32 Step(u32 direction);
    // Plays an item's use action while standing or running: -1 the default drinking action, -2 none.
    void OnTakeDrug(i32 action);
    // Plays special action `action` (nothing without its motion data or with mode 3 and up); stand first
    // stands a live actor. The arguments go to SNpcAction::ForceSpecial as (action, mode, a, b, e, d, c, 100, f, g).
    void StartSpecial(u32 action, u32 mode = 0, u32 a = 1, u32 b = 1, u32 c = 1, u32 d = 0, i32 e = -1, u32 f = 1,
                      u32 stand = 0, u32 g = 1);
    // Ends a running special: one repeating for ever stands, any other plays its ending part.
    void EndSpecial();
    void ChkAgreeClientPos(const SLogicVector& pos) { m_action.ChkClientRunPos(pos); }
    // Flies toward dest as far as the geometry lets it (flags 14) and moves there with trap checks.
    void ForceSkyTo(const SLogicVector& dest, u32 representType);
    // StartSpecial facing the target when one is given.
    void StartSpecialToNpc(const SNpc* target, u32 action, u32 mode = 0, u32 a = 1, u32 b = 1, u32 c = 1, u32 d = 0,
                           i32 e = -1, u32 f = 1);
    // The action's forwards.
    u32 GetJumpDir() const { return m_action.GetJumpDir(); }
    u32 IsJumpDir(u32 dir) const { return m_action.IsJumpDir(dir); }
    u32 CanChgJumpDir() const { return m_action.CanChgJumpDir(); }
    u32 GetDodgeLv() const { return m_action.GetDodgeLv(); }
    u32 IsSpecialLooping() const { return m_action.IsSpecialLooping(); }
    u32 CanActSpecial(u32 act) const { return m_action.CanActSpecial(act); }
    u32 CanActRun() const { return m_action.CanActRun(); }
    u32 IsCmdHurtawaySkying() const { return m_action.IsCmdHurtaway(); }
    // The run direction while running, else the direction.
    u32 GetEnvDir() const { return m_action.IsRunning() ? m_action.GetRunDir() : m_dir; }
    u32 IsReviving() const { return m_action.GetCurDoing() == npcdo_revive ? 1 : 0; }
    // Playing the prayer's action (player_pray_act_id).
    u32 IsPraying() const;
    // The area type at the actor's position in its map template's area table; 0 without either.
    i32 GetCurMapAreaType() const;
    void FlyToWithSpeed(const SLogicVector& dest, i32 speed) {
        if (speed > 0) m_action.ForceFly(dest.x, dest.y, dest.z, speed);
    }
    void ForceStand() { m_action.ForceStand(); }
    // Ends the actor's run where it stands; with broadcast set the stop (0x31) goes to its viewers. 1 when
    // it was running.
    u32 StopRun(u32 broadcast = 1) {
        if (!m_action.StopRun()) return 0;
        if (broadcast) BroadcastStopRun();
        return 1;
    }
    // Busy while the action's free-to-act flag is clear (casting, hurt, caught, jumping, ...).
    u32 IsActionBusy() const { return m_action.IsFree() ? 0 : 1; }
    // The server steers the avatar (its own commands are dropped, its AI steps): an avatar without a live player
    // always, else while its player's server-control flag is set. Never for other actors.
    u32 IsSvrCtrling() const;
    // Casting a skill.
    u32 IsCasting() const { return m_action.GetCurDoing() == npcdo_skill ? 1 : 0; }
    // ---- skill casts (world/npc/npc_cast.cpp) ----
    // The skill (own, else the skill manager's description) could be cast at target now.
    u32 CanCast(u32 skill, SNpc* target);
    // 1 when the action machine took the cast; an actor without the skill learns it first.
    u32 CastSkillTo(u32 skill, SNpc* target);
    u32 ContiCastSkill(u32 skill);
    // Skill ids 1..4000: hit at once, without the action machine.
    u32 ImeCastSkillTo(u32 skill, SNpc* target);
    // The cast starts: the skill id to cast (0 refuses).
    u32 OnSkillBeginOut(i32 target, u32 skill);
    // The cast went out: fight state, the AI and the cool-downs.
    void OnSkillEndOut(u32 skill);
    // The cast reached its done frame: the AI may be waiting for it.
    void OnCastDone(u32 skill) { m_ai.OnSkillDone(skill); }
    u32 ChkCanActSkill(u32 skill) const { return m_action.ChkCanActSkill(skill); }
    u32 CanActSkill(u32 skill) const { return ChkCanActSkill(skill) == 0 ? 1 : 0; }
    u32 IsCurSkillDone() const { return m_action.IsCurSkillDone(); }
    i32 GetCurCastSkillGrp() const;
    u32 GetCurCastParam(i32& a, i32& b, i32& c) const;
    u32 GetCurCastTime() const { return m_action.GetCurCastingTime(); }
    u32 GetCurCastMinisconds() const { return m_action.GetCurCastingTime() * 50; }
    u32 IsActionCanTurn(u32 reason) const { return m_action.IsActionCanTurn(reason); }
    // The cast's aim follows a commanded direction: stored for the turn steps of a turn-limited skill, else
    // taken at once.
    void UpdateCastDir(i32 dir, i32 pitch, i32 pursuit, u32 rotType);
    void ChkUpdateCastDir(i32 dir, i32 pitch, i32 pursuit);
    void ChkUpdatePosCastDir(const SLogicVector& pos, i32 dir, i32 pitch, i32 pursuit);
    void DirectUpdateCastDir(i32 dir, i32 pitch, i32 pursuit, u32 rotType);
    void ClearDirSync() { m_chgDir = 0; }
    // A message to the avatar's own client only.
    void SendOwnClient(const u8* msg, u32 len) const { SendOwn(msg, len); }
    u32 CanActJump() const { return m_action.CanActJump(); }
    void ReqCancelCatched() {
        if (m_type == npc_type_player) CancelCatched(1);
    }
    // Motion playback's events: damage key hit and pre-hit frames, the rise ended (1) or the fall began (0),
    // a blocked move.
    // While casting a skill that lets its user steer it now: the steering (velocity, acceleration, distance
    // limit) for the next cast frame; 1 when taken. ByDir steers by the skill's own speed toward the actor's
    // direction turned by degrees, limited by the skill's steering distance.
    u32 ChkChgSkillEnv(const SLogicVector& first, const SLogicVector& second, u32 param);
    u32 ChkChgSkillEnvByDir(i32 degrees);
    // A player's aim point (x, y): a point more than 31 away on either axis steers an own skill of a steering
    // speed above 0 toward it at that speed, no farther than the point nor the skill's steering distance.
    u32 ChkChgSkillEnvToPoint(i32 x, i32 y);
    // A damage key hit; keys the cast skill's notify flags name are told to the AI and the statuses.
    void OnActHitTrigger(i32 key);
    void OnActHitPreTrigger(i32 key) { m_action.OnActHit(key, 1); }
    void OnEnvSpeedZChgDir(u32 kind);
    void OnActBarrier(u32 flags, u32 landed, const SLogicVector& delta, i32 colId, const SLogicVector& normal);

    // ---- what clients receive (world/npc/npc_sync.cpp) ----
    // Sends msg to the players of the actor's zone and its 8 neighbours (and first to the own player of an
    // avatar unless excludeSelf). Mode 0 reaches every player; mode 1 is throttled: it stops after limit + 4
    // sends (limit -1: 56), and past limit / 3 sends skips players watching a movie, idle for more than 19 s
    // or farther than the broadcast range. An invalid player slot met in a zone list is logged and removed.
    void Broadcast(const u8* msg, u32 len, u32 excludeSelf, u32 affinity, u32 mode, i32 limit);
    // The full picture to one player when the actor comes into its view: position, figure, detail and body
    // titles; 1 when a message went out.
    u32 SyncTotal(i32 playerIndex);
    u32 SyncPos(i32 playerIndex);
    u32 SyncFigure(i32 playerIndex);
    u32 SyncDetail(i32 playerIndex);
    u32 SyncBodyTitleTo(i32 playerIndex);
    // The base message to the avatar's own player (at login); the no-argument form sends it to the own player
    // and answers whether the actor is live.
    u32 SyncBase(i32 playerIndex);
    u32 SyncBase() {
        if (IsValid() && m_type == npc_type_player && m_ownerPlayer >= 0) SyncBase(m_ownerPlayer);
        return IsValid();
    }
    // The position reply (0x4D) and the exact position (0x45) to one player; BroadcastPos sends 0x45 around.
    u32 SyncRPosTo(i32 playerIndex) const;
    u32 SyncPosTo(i32 playerIndex) const;
    void BroadcastPos();
    // Shows the actor again to every player around it.
    void ForceSyncAround();
    // Whether a viewer is shown the actor at once.
    u32 SyncIme() const;
    // The staggered pushes of changed values, every 5 (sync mode 1: 3) ticks by the unique id.
    void SyncStrategy();
    void SyncDirStrategy();
    void SyncUnaryAttr();
    void SyncCompoundAttr();
    void SyncRangeAttr();
    void SyncBodyFigure();
    void SyncManaLifeMinistunL();
    void SyncSpecialMinistunL();
    void SyncBodyTitle();
    void SyncCombatVal();
    void SyncDir(u32 dir, u32 logicDir);
    // Event messages.
    void BroadcastRun(const SLogicVector& dest, u32 runType, u32 flag);
    void BroadcastStopRun();
    void BroadcastJump(const SLogicVector& target, u32 level, u32 seek);
    void BroadcastMotion();
    void BroadcastForcePosChg(u32 movie, u32 b);
    void BroadcastRevive();
    void SyncHurtaway(u32 ministunType, u32 hurtType, u32 a, u32 b, u32 vz, u32 g, u32 style, u32 speedByte, u32 keep,
                      u32 x1, u32 x2, u32 x3);
    void SyncHurtDizzCancel(u32 toAll);
    void SyncCastResult(u32 code, u32 b, u32 toAll);
    void SyncLevelUp(u32 announce);
    // The body effect around (mode 1) when toAll, else to player (nothing for null).
    void SyncBodyEF(SPlayer* player, u32 a, u32 b, u32 toAll);
    void CastEF(u32 effect, u32 toAll, const SNpc* target);
    void SyncType();
    void SyncValueBuffVal(u32 i, i32 v, u32 toAll);
    void ChgCoupleName(const char* name, u32 toAll);
    // Asks the own client to cast skill; 1 when it was sent.
    u32 ManualCastSkill(u32 skill);
    // Packers: each writes the changed entries after the message head and clears their flags.
    u32 PackPos(u8* msg) const;
    u32 PackFigure(u8* msg, u32 size) const;
    u32 PackDetail(u8* msg, u32 size, i32 viewerPlayer);
    u32 PackUnary(u8* buf, u32 method);
    u32 PackCompound(u8* buf, u32 method);
    u32 PackRange(u8* buf);
    u32 PackBodyFigure(u8* buf);
    u32 PackBodyTitle(u8* buf, u32 changedOnly);
    // Marks the life, mana and ministun lines changed (their exact and percent messages follow).
    void SetLifeManaChged() { m_chgLifeMana = 1; }

    // ---- parts ----
    SNpcNumeric* GetNumeric() { return &m_numeric; }
    SNpcSkillList* GetSkillList() { return &m_skills; }
    SNpcStatusList* GetStatusList() { return &m_status; }
    SNpcAction* GetAction() { return &m_action; }
    SNpcAI* GetAICtrl() { return &m_ai; }
    SDeathPunisher* GetDeathPunisher() { return &m_punisher; }
    SLogicBarrier* GetBarrier() { return &m_barrier; }

    // ---- life, mana, ministun lines, strength, weapon energy (world/npc/npc_life.cpp) ----
    // Life and mana: at most their level-fixed limits; percents 0 for a limit below 1, and a live life shows
    // at least 1 percent.
    i32 GetLife() const;
    i32 GetMana() const;
    i32 GetLifePercent() const;
    i32 GetManaPercent() const;
    i32 GetLifeP() const { return GetLifePercent(); }
    i32 GetManaP() const { return GetManaPercent(); }
    // Negative stores 0; a change is flagged (and a player avatar's player hears the new percent).
    void SetLife(i32 v);
    void SetMana(i32 v);
    // Clamped to 0..limit; nothing for a dead actor, d or p 0, or a limit below 1. They never kill.
    void ModLifeV(i32 d);
    void ModManaV(i32 d);
    void ModLifeP(i32 p);
    void ModManaP(i32 p);
    // limit x p / 100; nothing for p < 0 (life: or a limit < 0).
    void SetLifePercent(i32 p);
    void SetManaPercent(i32 p);
    // Raw changes that wrap, for restoring saved values; no clamp.
    void ModLife(i32 d) { m_life = static_cast<i32>(static_cast<u32>(m_life) + static_cast<u32>(d)), m_chgLifeMana = 1; }
    void ModMana(i32 d) { m_mana = static_cast<i32>(static_cast<u32>(m_mana) + static_cast<u32>(d)), m_chgLifeMana = 1; }
    void ModMinistun(i32 d) {
        m_ministun[0] = static_cast<i32>(static_cast<u32>(m_ministun[0]) + static_cast<u32>(d));
    }
    // The three ministun lines (kind 0 normal, 1 physical, 2 magic) with limits compound 8, 9, 10 current.
    i32 GetMinistun() const { return m_ministun[0]; }
    i32 GetMinistunLine(u32 kind) const { return kind < 3 ? m_ministun[kind] : 0; }
    i32 GetMinistunLineLimit(u32 kind) const {
        return kind < 3 ? m_compound[SNCA_ATTR8 + kind].m[compound_current_idx] : 0;
    }
    // Negative stores 0 (no upper clamp).
    void SetMinistunLineOf(u32 kind, i32 v);
    void ModMinistunLVOf(u32 kind, i32 d);
    void ModMinistunLPOf(u32 kind, i32 p);
    void SetMinistunLinePercentOf(u32 kind, i32 p);
    i32 GetMinistunLinePercentOf(u32 kind) const;
    void SetMinistunLine(i32 v) { SetMinistunLineOf(0, v); }
    void SetPhyMinistunLine(i32 v) { SetMinistunLineOf(1, v); }
    void SetMagMinistunLine(i32 v) { SetMinistunLineOf(2, v); }
    void ModMinistunLV(i32 d) { ModMinistunLVOf(0, d); }
    void ModPhyMinistunLV(i32 d) { ModMinistunLVOf(1, d); }
    void ModMagMinistunLV(i32 d) { ModMinistunLVOf(2, d); }
    void ModMinistunLP(i32 p) { ModMinistunLPOf(0, p); }
    void ModPhyMinistunLP(i32 p) { ModMinistunLPOf(1, p); }
    void ModMagMinistunLP(i32 p) { ModMinistunLPOf(2, p); }
    void SetMinistunLinePercent(i32 p) { SetMinistunLinePercentOf(0, p); }
    void SetPhyMinistunLinePercent(i32 p) { SetMinistunLinePercentOf(1, p); }
    void SetMagMinistunLinePercent(i32 p) { SetMinistunLinePercentOf(2, p); }
    i32 GetMinistunLinePercent() const { return GetMinistunLinePercentOf(0); }
    i32 GetPhyMinistunLinePercent() const { return GetMinistunLinePercentOf(1); }
    i32 GetMagMinistunLinePercent() const { return GetMinistunLinePercentOf(2); }
    i32 GetMinistunLinePByType(i32 kind) const { return kind >= 0 && kind < 3 ? GetMinistunLinePercentOf(static_cast<u32>(kind)) : 0; }
    i32 GetMinistunResistContent() const;
    // A live attacker's hit lowers the normal line; with recovery type 1 it restarts the recovery wait.
    void RecvMinistun(i32 attacker, i32 amount);
    void LockMinistunRecovery() { ++m_ministunRecLock; }
    void UnlockMinistunRecovery();
    i32 GetMinistunRecLock() const { return m_ministunRecLock; }
    void SetPhyMinistunRecSpeed(i32 v) { m_phyMinistunRec = v; }
    void SetMagMinistunRecSpeed(i32 v) { m_magMinistunRec = v; }
    i32 GetWeaponEnergy() const { return m_weaponEnergy; }
    // Clamped to 0..10000.
    void SetWeaponEnergy(i32 v);
    void ModWeaponEnergy(i32 d) { SetWeaponEnergy(SSatAttr(static_cast<i64>(m_weaponEnergy) + d)); }
    i32 GetStrength() const { return m_strength; }
    // Nothing when v is the stored value; else clamped to 0 .. the strength limit (compound 11); the AI hears
    // of an empty or full strength.
    void SetStrength(i32 v);
    i32 GetStrengthRegen() const { return m_strengthRegen; }
    void SetStrengthRegen(i32 v) { m_strengthRegen = v; }

    // ---- damage intake ----
    // life and mana are amounts to take (negative heals); a lethal life hit kills through ForceDead with the
    // death arguments unless the no-damage-apply flag is set. Nothing for an attacker that is no live actor.
    void RecvDamage(i32 attacker, i32 life, i32 mana, i32 vx, i32 vy, i32 vz, i32 gravity, i32 kind, SSkill* skill);
    void OnRecvDamage(i32 attacker, i32 mana, i32 life, SSkill* skill);
    void OnOwnerRecvDamage(i32 attacker, i32 mana, i32 life, SSkill* skill);
    // The 8 records of a hit summed into life and mana amounts (64-bit, saturated), through the status hooks;
    // while the no-damage counter is positive only healing passes. 0 and 0 for a stale attacker.
    void CalcDamage(i32 attacker, const SOutputDamageInfo* info, i32 count, i32& lifeOut, i32& manaOut, i32 kind,
                    u32 id, u32 markZero, u32 zeroUp);
    // Life and mana changes outside a skill hit (positive heals), through the status hooks and the damage
    // record of the players concerned.
    void CombatModLifeV(i32 delta, SNpc* source, u32 id, i32 kind, i32 flag);
    void CombatModManaV(i32 delta, SNpc* source, u32 id, i32 kind, i32 flag);
    void CombatModLifeP(i32 percent, SNpc* source, u32 id, i32 kind, i32 flag);
    void CombatModManaP(i32 percent, SNpc* source, u32 id, i32 kind, i32 flag);
    // Method 1 the V form, 2 the P form; others nothing.
    void ComModLife(i32 method, i32 value, SNpc* source = nullptr, u32 id = 0, i32 kind = 1);
    void ComModMana(i32 method, i32 value, SNpc* source = nullptr, u32 id = 0, i32 kind = 1);
    void OnHurt(i32 v);
    i32 OnBloodDmgIn(i32 attacker, i32 damage, i32 kind, u32 id) { return m_status.OnBloodDmgIn(attacker, damage, kind, id); }
    i32 OnManaDmgIn(i32 attacker, i32 damage, i32 kind, u32 id) { return m_status.OnManaDmgIn(attacker, damage, kind, id); }
    i32 OnExplodeIn(i32 other, i32 v) { return m_status.OnExplodeIn(other, v); }
    i32 OnExplodeOut(i32 other, i32 v) { return m_status.OnExplodeOut(other, v); }
    // Keep life and mana proportional across the level fix of a fight (player avatars on level-fix maps).
    void BeginCombatLvFix();
    void EndCombatLvFix();
    // Hurt actions through the action state machine; ForceHurt answers x2 when the hurt started, else 0.
    i32 ForceHurt(u32 ministunType, u32 hurtType, i32 a, i32 b, i32 vz, i32 g, u32 style, u32 speedByte, i32 keep,
                  u32 x1, i32 x2, u32 x3);
    void ForceHurtawayWithSync(i32 a, i32 b, i32 vz, i32 g, u32 style, u32 speedByte, i32 keep);
    void CancelHurtDizz() { m_action.CancelHurtDizz(); }
    // The figure's bounce parameters and catch time.
    i32 GetPopupP() const;
    i32 GetPopupSpeedLimit() const;
    i32 GetPopupTimesLimit() const;
    // The figure's radius (0 without a figure row).
    i32 GetRadius() const;
    // The remaining life of a ghost's death status in ms (0 without one).
    u32 GetGhostLife() const;
    i32 GetCatchedTime() const;
    i32 GetActionFrame(u32 act) const;

    // ---- death and revive (world/npc/npc_death.cpp) ----
    // Dead: state flag 0x400 (a ghost), or the death state.
    u32 IsDead() const {
        return (GetStateFlags() & SNSF_DEAD) != 0 || m_action.GetCurDoing() == npcdo_death ? 1 : 0;
    }
    u32 IsActDead() const { return m_action.GetCurDoing() == npcdo_death ? 1 : 0; }
    u32 IsWatingRevive() const { return m_action.IsWaitingRevive(); }
    void SetDead(u32 on) { SetBroadcastFlag(SNSF_DEAD, on); }
    // The one way to kill a living actor: the killer's pool index, the body's velocity, gravity and death
    // kind. Nothing when dead or while a death of this actor is being processed.
    void ForceDead(i32 killer, i32 vx, i32 vy, i32 vz, i32 gravity, i32 kind);
    void ForceDead(i32 killer) { ForceDead(killer, 0, 0, 0, 0, 0); }
    // The killer (or the actor itself) is noted as kill owner, then ForceDead.
    void KillSelf(SNpc* killer);
    // The death rewards once, without dying.
    void PretendDead(SNpc* killer);
    // Removes a live actor that is not a player avatar at once (deleted from storage when savable).
    void ForceImeDead();
    u32 DeathRmv() const { return m_type != npc_type_player ? 1 : 0; }
    u32 NeedDeathGhost() const;
    void TriggerGhost();
    void AddDeathStatus();
    void AddReviveStatus();
    // Revives an actor that is not a player avatar in place: full life, mana and lines; viaAction 0 runs the
    // revive hook at once, else through the revive action.
    void ExcRevive(u32 viaAction);
    void ForceRevive() { m_action.ForceRevive(); }
    // Called by the action state machine when the death starts, when it has played out, when a revive ends.
    void OnDeathAction();
    void OnDeathComplete();
    void OnReviveAction();
    i32 GetDeadTime() const { return m_action.GetDeadTime(); }
    // The drop-placement fan of the death rewards.
    void SetDropObjPosRange(i32 flag, i32 degrees, i32 distance);
    u32 FindDropablePos(SLogicVector& pos, i32 radius);
    // The caught state.
    u32 ForceCatched(SNpc* catcher, u32 p2, u32 p3) { return catcher ? m_action.ForceCatched(catcher->GetIndex(), p2, p3) : 0; }
    void CancelCatched(u32 mode) { m_action.CancelCatched(mode); }
    u32 IsCatched() const { return m_action.IsBeingCatched(); }
    SNpc* GetCatcher() const;
    u32 CanbeCatchedBy(const SNpc* other) const;
    // ---- targets, distances, searches, fight state (world/npc/npc_target.cpp) ----
    // -1 clears; another index must be a live actor.
    void SetTarget(i32 index);
    void SetTargetNpc(SNpc* target) { SetTarget(target ? target->GetIndex() : -1); }
    // Clears a target that is no longer live, the same actor, or on this map.
    void ValidateTarget();
    SNpc* GetTargetNpc();
    void ResetSkillTarget(i32 index);
    void OnTargetChged() {}
    // Squared 3-D distances: 0 for a stale index, 9223372036854775807 across maps or for null.
    i64 DistanceSquareTo(i32 index) const;
    i64 DistanceSquareTo(const SNpc* other) const;
    u32 IsInRange(const SNpc* other, i32 r) const;
    u32 IsFarFromSpawn(i32 r) const;
    // The nearest player avatar (actor) of the zones within radius whose relation shares a bit with the mask;
    // the first met wins a tie. ownerFilter -1 takes any actor, else those whose owner is (1) or is not (0)
    // this one; a template id of 0 takes any.
    SNpc* SearchNearestPlayer(u32 relationMask, i32 radius) const;
    SNpc* SearchNearestNpc(u32 relationMask, i32 radius, i32 ownerFilter, u32 templateId) const;
    // The first actor within radius whose spawn group is group; null for a null or empty group.
    SNpc* FindAroundNpcGroup(const char* group, i32 radius) const;
    // The map's missile scatter / fade at this actor's position: the scatter names this actor as launcher only
    // with fromSelf; the fade always passes it (for its flags).
    void CreateMissleAround(u32 templateId, i32 count, i32 radius, u32 fromSelf, SNpc* target);
    void FadeMissleAround(u32 templateId, i32 radius, u32 flags);

    // ---- area effects (world/npc/npc_area.cpp) ----
    // Flag 1: the status goes to (or leaves) this actor alone. Otherwise every actor of the zones around within
    // radius, this one as caster; flag 2 skips those failing IsAttackTarget(them, 20), flag 4 (them, 10).
    void AddAroundStatusByTplId(u32 templateId, i32 radius, u32 flags) { AroundStatusByTplId(templateId, radius, flags, 1); }
    void RmvAroundStatusByTplId(u32 templateId, i32 radius, u32 flags) { AroundStatusByTplId(templateId, radius, flags, 0); }
    // Pulls the actor toward a point (or an actor) by one appended move of dist units over time ms; nothing
    // for a time of 0 or a null actor.
    void ForceCombatSuck(const SLogicVector& to, i32 dist, i32 time);
    void ForceCombatSuck(SNpc* to, i32 dist, i32 time);
    // Pulls the attackable actors around (within radius, beyond the own radius; a monster only players and
    // their creatures) toward this one, each by its distance but at most maxDist.
    void AreaCombatSuck(i32 maxDist, i32 time, i32 radius);
    // Passes this actor's threat about target to every peaceful actor with AI in its zone and the 8 around
    // (within radius on the plane when radius > 0); nothing when it holds no threat about target.
    void BroadcastThreat(SNpc* target, i32 radius, u32 excludeSelf);
    // Gives every player avatar of the zones around within radius (squared distance below radius x radius) its
    // player the experience, of that kind.
    void AddExpAround(i32 radius, i32 exp, u32 kind);
    // Queues an interaction event for the target's AI; nothing without one.
    void SendInterActEvent(SNpc* target, i32 a, i32 b, i32 c, i32 d, i32 e);
    // The fight state: flag 4; hold keeps it until it is switched off, else an automatically changing actor
    // leaves it after 601 one-second steps.

    // ---- what a skill hit asks of its attacker and victims (world/npc/npc_attr.cpp) ----
    // The figure's radius and height; 0 without a figure.
    i32 GetR() const;
    i32 GetH() const;
    // The represent flags (a byte; 15 when no row gives one): flag 8 shows hits on the actor in detail.
    u32 GetRPFlag() const;
    // Player avatars and normal NPCs count for hits and kills.
    u32 IsHitContriable() const { return m_type == npc_type_player || m_type == npc_type_normal ? 1 : 0; }
    // Damage key number key of action act in the actor's current motion, or null; valid while the calling
    // world's motion table version lives.
    const SMotionSkillDmgKeyFrame* GetDmgData(u32 act, i32 key) const;
    // The position the action predicts lookAhead frames ahead (the current one for 0 frames or an actor that
    // cannot move); answers the facing.
    u32 GetCurHuntingPos(i32 lookAhead, SLogicVector& out) const;
    // Landing or flying from a knock-away (the action machine's); a hit reads them.
    u32 IsLanding() const { return m_action.IsLanding(); }
    u32 IsHurtawaySkying() const { return m_action.IsHurtawaySkying(); }
    // Whether the actor is landing (kind 0), in a normal hurt (1), casting (2) or running (3); 0 for other kinds.
    u32 JudgeActionState(u32 kind) const;
    // Playing a special action: any (-1) or that one.
    u32 IsDoSpecial(i32 id) const;
    // A ground step toward the point 100 ahead would not move (1 also without a map).
    u32 IsForthObstruct() const;
    // On a map of that template with that revive point, within radius of it (3D).
    u32 ChkPos(u32 mapTemplateId, i32 revivePoint, i32 radius) const;
    // Dodging while uncontrollable.
    u32 IsNoCtrlDoding() const { return m_action.GetCurDoing() == npcdo_dodge && IsNoCtrling() ? 1 : 0; }
    u32 IsNoCtrling() const { return GetActMinistunResist() == -1 || m_noCtrl > 0 ? 1 : 0; }
    u32 IsKeepProtecting() const;
    // The cast skill's ministun resist (-1 uncontrollable); 0 when not casting.
    i32 GetActMinistunResist() const { return m_action.GetActMinistunResist(); }
    // The statuses' say on a critical chance, the damage parts and a skill hit (0 refuses it).
    void OnDotOut(i32 victim, SDamageWrapper& out, SDamageWrapper& reflect, i32 sourceType, u32 skill) {
        m_status.OnDotOut(victim, out, reflect, sourceType, skill);
    }
    void OnDotIn(i32 attacker, SDamageWrapper& in, SDamageWrapper& reflect, i32 sourceType, u32 skill) {
        m_status.OnDotIn(attacker, in, reflect, sourceType, skill);
    }
    u32 OnSkillIn(i32 attacker, SSkill* skill);
    // Hit while in the air: an actor with special flag 0x8000 dies of it (no attacker).
    void OnSkyAtked();
    // Told by a missile that follows it that it hit: reacts only in the air (position type 0).
    void OnPassiveCollide();
    void ForceThrow(u32 mode) { m_action.ForceThrow(mode); }
    void OnCatchSucess(i32 victim) { m_action.OnCastCatch(victim, 0); }
    void OnCatchFailed() { m_action.OnCastCatch(-1, 1); }
    SNpc* GetCatched() const;
    // Whether this actor may attack the actor of that slot. Flags: 1 itself, 2 a hostile non-player, 4 a
    // peaceful non-player, 8 a hostile avatar (and the PK level protection), 16 a peaceful avatar, 32 dead ones
    // too. A live actor on the same map, neither side barred from skills, not reviving; creatures stand for
    // their owners in the relation.
    u32 IsAttackTarget(i32 idx, u32 flags) const;
    // A skill hit raised this actor's threat toward the attacker.
    void OnSkillThreat(i32 attacker, i32 threat);
    // Adds a status of that template to target's list with this actor as its launcher; 0 for null.
    u32 AddStatusTo(SNpc* target, u32 status, u32 skillId, i32 persist);
    // The same with the status's values: a, b and c its integer values 0..2, u (when non-zero) its unsigned
    // value 0, persist its persistence (-2 keeps the template's). The new status's id; 0 for a null target or
    // when nothing new was added.
    u32 AddStatusTo(SNpc* target, u32 status, i32 a, i32 b, i32 persist, i32 c, u32 u);
    u32 IsFightState() const { return (GetStateFlags() & SNSF_FIGHT) != 0 ? 1 : 0; }
    void SetFightState(u32 on, u32 hold);
    u32 IsFightStateAutoChg() const;
    void ChkFightState();
    // The AI trigger values 0..5 of player avatars and player-owned creatures; other actors read 0.
    i32 GetAiTriggerVal(u32 i) const;
    void ModAiTriggerVal(u32 i, i32 d);
    void ModAITriggerValDec(u32 i, i32 d);
    // value + add above the player settings' line of i.
    u32 ChkAiTriggerVal(u32 i, i32 add) const;
    u32 CanSkill() const { return (GetStateFlags() & SNSF_NOSKILL) == 0 ? 1 : 0; }
    u32 CanMove() const { return (GetStateFlags() & SNSF_NOMOVE) == 0 ? 1 : 0; }
    u32 IsCaptain() const { return (GetStateFlags() & SNSF_CAPTAIN) != 0 ? 1 : 0; }
    // ---- barrier (world/npc/npc_barrier.cpp) ----
    // A barrier type (1 for avatars, else the template's) and state flag 0x8.
    u32 CauseBarrier() const { return GetBarrierType() != 0 && (GetStateFlags() & SNSF_BARRIER) != 0 ? 1 : 0; }
    // Sets state flag 0x8 and, on a change, rebuilds the barrier (attached only while it is caused).
    void SetCauseBarrier(u32 on);
    void EnableBarrier(u32 on) { SetCauseBarrier(on); }
    // 0 none, 1 body, 2 animation model: 1 for player avatars, else the template's; 0 without template.
    u32 GetBarrierType() const;
    // Fills the barrier record by the actor's kind and barrier type and attaches it when the actor causes
    // one. Nothing without a map, on a map without geometry or with barriers off (flag 0x2000).
    void AddBarrier();
    // Takes an attached barrier out of the map geometry.
    void RmvBarrier();
    // Keeps an animation-model barrier on the model of the current action; every frame.
    void UpdateActBarrier();
    // The collision model of the current client action (-1 above 255 or without a motion), of an action.
    i32 GetCurActBarrier() const;
    i32 GetActBarrier(u32 act) const;
    u32 NeedSkyRmvBarrier() const { return (static_cast<u32>(GetSpecialFlags()) & 0x20) != 0 ? 1 : 0; }
    void ResetColExcepter(const SLogicBarrier* other) { m_barrier.ResetColExcepter(other); }
    u32 IsBarrierAttached() const { return m_barrier.attached; }
    // The template's automatic collision flags (0x1 off at death, 0x2 carries who stands on it).
    i32 GetCollideAuto() const;
    void EnableMinsitunL(u32 kind, u32 on) {
        if (kind < 3) SetBroadcastFlag(SNSF_MINISTUN_NORMAL << kind, on);
    }
    u32 IsMinistunTypeEnabled(u32 kind) const {
        return kind < 3 && (GetStateFlags() & (SNSF_MINISTUN_NORMAL << kind)) != 0 ? 1 : 0;
    }

    // ---- unary attributes ----
    // 0 for an index above 12.
    i32 GetUnaryAttr(u32 attr) const { return attr < SNUA_COUNT ? m_unary[attr] : 0; }
    // Stores and flags the value when it differs; bad indexes are ignored.
    void SetUnaryAttr(u32 attr, i32 v);
    void ModUnaryAttr(u32 attr, i32 d);
    u32 GetStateFlags() const { return static_cast<u32>(m_unary[SNUA_STATEFLAG]); }
    void SetBroadcastFlag(u32 mask, u32 on);
    void ModActAccPercent(i32 d) {
        if (d != 0) ModUnaryAttr(SNUA_ACTSPEED, d);
    }
    i32 GetCalcActAccPercent() const;
    // Bit 0..7 of the weakness bits; others change nothing.
    void EnableWeakness(u32 bit, u32 on);
    // The weak spots of the actor's animation collision model; 0 unless it causes an animation-shaped barrier.
    u32 GetWeaknessCnt();
    void ChgMainTalentGroup(u32 g) { SetUnaryAttr(SNUA_MAINTALENT, static_cast<i32>(g)); }
    u32 GetMainTalentGroup() const { return static_cast<u32>(m_unary[SNUA_MAINTALENT]); }
    void SetVip(i32 v) { SetUnaryAttr(SNUA_VIP, v); }
    i32 GetVip() const { return m_unary[SNUA_VIP]; }
    u32 GetTargetNpcID() const { return static_cast<u32>(m_unary[SNUA_TARGETID]); }
    u32 IsTargetValid() const { return m_unary[SNUA_TARGETID] != 0 ? 1 : 0; }
    // PK mode 0..5 allowed by the PK relation table's row (mode, 0) for this kind of actor.
    void ChgPKMode(i32 mode);
    // Refused on a map with map flag bit 1.
    void ReqChgPKMode(i32 mode);

    // ---- compound and range attributes ----
    i32 GetCompoundAttr(u32 attr, u32 member) const {
        return attr < SNCA_COUNT && member < compound_memnum ? m_compound[attr].m[member] : 0;
    }
    void SetCompoundAttr(u32 attr, u32 member, i32 v);
    void ModCompoundAttr(u32 attr, u32 member, i32 d);
    // The base member, as the player's saved row keeps it.
    i32 GetCompoundBase(u32 attr) const { return GetCompoundAttr(attr, compound_base_idx); }
    void SetCompoundBase(u32 attr, i32 v) { SetCompoundAttr(attr, compound_base_idx, v); }
    void SetLifeUpLimit(u32 member, i32 v);
    void ModLifeUpLimit(u32 member, i32 d);
    void SetManaUpLimit(u32 member, i32 v);
    void ModManaUpLimit(u32 member, i32 d);
    void ModDotDefense(u32 k, u32 member, i32 d) {
        if (k < 2) ModCompoundAttr(SNCA_DEFENSE0 + k, member, d);
    }
    void ModDebuffAttr(u32 debuff, u32 kind, u32 member, i32 d) {
        if (debuff < 6 && kind < 2) ModCompoundAttr(SNCA_DEBUFF_BEGIN + 2 * debuff + kind, member, d);
    }
    void SetDebuffAttr(u32 debuff, u32 kind, u32 member, i32 v) {
        if (debuff < 6 && kind < 2) SetCompoundAttr(SNCA_DEBUFF_BEGIN + 2 * debuff + kind, member, v);
    }
    i32 GetDebuffAttr(u32 debuff, u32 kind, u32 member) const {
        return debuff < 6 && kind < 2 ? GetCompoundAttr(SNCA_DEBUFF_BEGIN + 2 * debuff + kind, member) : 0;
    }
    void ModElemAttr(u32 element, u32 kind, u32 member, i32 d) {
        if (d != 0 && element < 5 && kind < 5) ModCompoundAttr(SNCA_ELEM_BEGIN + 5 * element + kind, member, d);
    }
    void SetElemAttr(u32 element, u32 kind, u32 member, i32 v) {
        if (element < 5 && kind < 5) SetCompoundAttr(SNCA_ELEM_BEGIN + 5 * element + kind, member, v);
    }
    void ModExplode(u32 member, i32 d) { ModCompoundAttr(SNCA_EXPLODE, member, d); }
    void ModScaleP(u32 member, i32 d) { ModCompoundAttr(SNCA_SCALE, member, d); }

    i32 GetRangeAttr(u32 attr, u32 member, u32 compoundMember) const {
        return attr < SNRA_COUNT && member < range_mem_num && compoundMember < compound_memnum
                   ? m_range[attr].v[member].m[compoundMember]
                   : 0;
    }
    // A draw between the two current values.
    i32 GetRangeAttr(u32 attr) const { return attr < SNRA_COUNT ? m_range[attr].Draw() : 0; }
    void ModRangeAttr(u32 attr, u32 member, u32 compoundMember, i32 d);
    void ModDotDamage(u32 attr, u32 member, u32 compoundMember, i32 d) { ModRangeAttr(attr, member, compoundMember, d); }
    void SetRangeAttr(u32 attr, u32 member, u32 compoundMember, i32 v);
    // The base of the low (0) or high (1) end, as the player's saved row keeps it.
    i32 GetDotDamage(u32 attr, u32 high) const { return GetRangeAttr(attr, high, compound_base_idx); }
    void SetDotDamage(u32 attr, u32 high, i32 v) { SetRangeAttr(attr, high, compound_base_idx, v); }

    // Level-fixed reads: the stored value, replaced on a level-fix map for a player avatar (member 3 only
    // where a member is given).
    u32 IsNeedLvFix() const;
    i32 GetLifeUpLimit(u32 member) const;
    i32 GetManaUpLimit(u32 member) const;
    i32 GetExplode(u32 member) const;
    i32 GetExplodeRist(u32 member) const;
    i32 GetDotDefense(u32 k, u32 member) const;
    i32 GetIgnoreDefDamage(u32 member) const;
    i32 GetFinalDecDamage(u32 member) const;
    i32 GetWeaponEnergyRec(u32 member) const;
    i32 GetDotDamage(u32 k, u32 member, u32 compoundMember) const;
    i32 GetDotDamage(u32 k) const;
    i32 GetLifeRec() const;
    i32 GetManaRec() const;
    i32 GetElemAttr(u32 element, u32 kind, u32 member) const;
    i32 GetAttackElemDmgType() const;
    i32 GetAttackDmgType() const;
    i64 GetExp() const;
    // A player avatar's points of that talent in its current style; 0 for any other actor.
    i32 GetCurTalentP(u32 talent) const;

    // ---- value buffers, titles, figure ----
    i32 GetValueBuffVal(u32 i) const { return i < 6 ? m_valueBuf[i] : -1; }
    void SetValueBuffVal(u32 i, i32 v, u32 toAll);
    u32 GetUnValueBuffVal(u32 i) const { return i < 2 ? m_unValueBuf[i] : 0; }
    void SetUnValueBuffVal(u32 i, u32 v) {
        if (i < 2) m_unValueBuf[i] = v;
    }
    // The worn title of slot 0..7 (0 none; another slot reads 0 and changes nothing).
    u32 GetTitle(int slot) const { return slot >= 0 && slot < 8 ? m_titles[slot] : 0; }
    void ChgTitle(int slot, u32 id);
    u32 GetFigure(u32 part) const { return part < 24 ? m_figure[part] : 0; }
    void ChgFigure(u32 part, u32 v);
    void OnFigureChged(u32 part, u32 regroup);
    void ChgRes(i32 res);
    void ChgDefFigureRes();
    // A player avatar takes its weapon figure from its equipped weapon; any other actor sets figure part 2 to 1.
    void ChgDefWeaponRes();
    // A player avatar's hair colour (unary 9); its player's block 18 is marked dirty so a save keeps it.
    void ChgUserHairColor(i32 color);
    // Riding: figure part 6 above 1.
    u32 IsRide() const { return m_figure[6] > 1 ? 1 : 0; }
    // The figure resource changed: a player avatar's ride list rechecks the riding state, then the action.
    void OnResChged(u32, u32);
    // The four 4-bit appearance fields of a role, 0..3 = bits 12-15, 8-11, 4-7, 0-3 of its appearance word.
    u32 GetAppearance(u32 i) const { return i < 4 ? m_appearance[i] : 0; }
    void SetAppearance(u32 i, u32 v) {
        if (i < 4) m_appearance[i] = v & 15;
    }
    // The action group of a player avatar's figure part 2 resource ("NpcRes"), 0 when it has none; 0 for
    // every other actor.
    u32 GetCurActGroup() const;
    // The motion resource: a player avatar's figure part 6 resource names one when it links a figure (a
    // mount, a weapon), else and for every other actor the figure resource id (unary 6).
    i32 GetCurActRes() const;

    // ---- template ----
    // Scales a spawned actor to a runtime level.
    void RecalcAttr(i32 level);
    void LoadLevelAttr(u32 line);
    void LoadBaseCompAttr(u32 line);
    void LoadSkillTemplate();
    i32 GetDiaRadius() const;
    i32 GetDialogActStyle() const;
    i32 GetDiaId() const;
    i32 GetFunctionType() const { return m_function; }
    // 1 when the function type has a bit of the mask.
    u32 ChkFunctionType(i32 mask) const { return (m_function & mask) != 0 ? 1 : 0; }
    void SetFunction(i32 function) { m_function = function; }
    i32 GetSpecialFlags() const;
    // Keeps the tick's memo of template reads open over work within one tick outside the actor's own (a hit
    // landing on it); 1 when this call opened it, to be given back to CloseTickMemo.
    u32 OpenTickMemo() const;
    void CloseTickMemo(u32 opened) const;
    i32 GetMinistunDmgP() const;
    i32 GetMinistunLRecType() const;
    i32 GetMinistunLRecParam() const;
    i32 GetSummonMaxCount() const;
    i32 GetDeathLieFrame() const;
    i32 GetAIAtkAttr() const;
    i32 GetAIParam(u32 i) const;
    i32 GetPassiveSkill() const;
    i32 GetDeltaAtkPauseTime() const;
    i32 GetForceMinistunType() const;
    i32 GetForceMinistunParam() const;
    u32 IsCate(i32 c) const;
    u32 IsHurtState() const;
    u32 IsResChging() const;
    i32 GetSpawnFlag() const;
    // The actor's row of its map's spawn table: the movie role name ("" without one) and the facing (0).
    const char* GetSpawnMovieRoleName() const;
    i32 GetSpawnDir() const;
    i32 GetRelaxDiaIntv() const;
    i32 GetReviveWaitFrame() const;
    i32 GetDeathMovieId() const;
    i32 GetDlgMovieStyle() const;
    i32 GetPhyForceMinistunTime() const;
    i32 GetMagForceMinistunTime() const;
    u32 OriginalNeedHeadInfo() const;
    u32 GetSelType() const;

    // ---- change flags ----
    u8 GetUnaryChg(u32 attr) const { return attr < SNUA_COUNT ? m_chgUnary[attr] : 0; }
    u8 GetCompoundChg(u32 attr) const { return attr < SNCA_COUNT ? m_chgCompound[attr] : 0; }
    u8 GetRangeChg(u32 attr) const { return attr < SNRA_COUNT ? m_chgRange[attr] : 0; }
    u8 GetFigureChg(u32 part) const { return part < 24 ? m_chgFigure[part] : 0; }
    u8 GetTitleChg(u32 i) const { return i < 8 ? m_chgTitle[i] : 0; }
    u8 IsAnyFigureChged() const { return m_chgAnyFigure; }
    u8 IsCombatValChged() const { return m_chgCombatVal; }
    u8 IsAnyTitleChged() const { return m_chgAnyTitle; }
    void ClearChgFlags();

private:
    static i32 Pct(i32 v, i32 max) { return max > 0 ? static_cast<i32>(static_cast<i64>(v) * 100 / max) : 0; }
    i32 TplInt(i32 col, i32 def) const;
    u32 LineGroup() const { return m_lineGroup; }
    i32 LvFix(i32 stored, u32 column, u32 param) const;
    // A compound member; the current one as combat sees it on a level-fix map.
    i32 LvFixedCompound(u32 attr, u32 member, u32 column, u32 param) const;
    void OnCompoundChanged(u32 attr, u32 member, i32 before);
    void OnRangeChanged(u32 attr, u32 member, u32 compoundMember, i32 before);
    void ClampLifeToLimit();
    void ClampManaToLimit();
    void ChkDecAITriggerVal();
    void ChkMinistunRecovery();
    u32 HasAiTriggers() const;
    void AroundStatusByTplId(u32 templateId, i32 radius, u32 flags, u32 add);
    void ChkLifeManaRecovery();
    void ChkWeaponEnergyRecovery();
    void ChkSpecialMinistunRecovery();
    void CallNpcEnv(const char* fn, SNpc* other, u32 withOther);
public:
    // Whether the template gives the actor a barrier (player avatars always have one).
    u32 GetTemplateBarrier() const;
private:
    SNpc* DoSummonFollower(u32 templateId, i32 level, const SLogicVector& pos, u32 track, i32 lifetime,
                           i32 summonFlags, u32 followerId, i32 appearAtOnce, i32 direction, u32& refused);
    void CarryBy(const SLogicVector& delta);
    // A player avatar's team removal through its team agent, or on itself alone (when asked) without a team.
    void RmvTeamStatus(u32 value, i32 radius, u32 alone, u32 byCate);
    void TurnCarried(i32 angle);
    void UpdateAttachedBarrier();
    // The geometry learns of a turn with the frame's barrier update.
    void OnDirWritten(u32 old) {
        if (old != m_dir) m_barrier.angle = static_cast<i32>(m_dir);
    }
    void SendPlayerScore(u32 kind, i32 value) const;
    void BroadcastZone(SZone* zone, const u8* msg, u32 len, SPlayer* except, i32& count, u32 affinity, u32 mode,
                       i32 limit);
    u32 SendTo(i32 playerIndex, const u8* msg, u32 len) const;
    void SendOwn(const u8* msg, u32 len) const;
    u32 FigureWord() const;
    void AnnounceName(const char* call, const char* text);

    friend class SNpcStore;
    // The map keeps the actor's map index and zone while it stands there.
    friend class SMap;
    friend class SNpcAI;

    u32 m_removed = 0;
    i32 m_type = npc_type_normal;
    i32 m_index = -1;
    i32 m_ownerPlayer = -1;
    u32 m_id = 0;
    char m_name[32] = {};
    char m_appendName[32] = {};
    u32 m_sex = 0;
    u32 m_tick = 0;
    u32 m_runBroadcast = 0;
    u32 m_lastMoveTick = 0;
    u32 m_template = 0;
    // Within one 20-FPS tick no table switches version, so the special flags and the map's barrier style,
    // read several times a frame, are read once a tick (keyed on the template they come from).
    struct STickMemo {
        u32 on = 0;
        u32 has = 0;  // bit 0: special, bit 1: chk
        u32 specialTpl = 0;
        i32 special = 0;
        u32 chkMapTpl = 0;
        u32 chk = 0;
    };
    mutable STickMemo m_tickMemo;
    char m_describe[256] = {};
    i32 m_valueBuf[6] = {};
    u32 m_unValueBuf[2] = {};
    i32 m_mapIndex = -1;
    i32 m_zoneIndex = -1;
    SLogicBarrier m_barrier;
    i32 m_barrierAngle = 0;  // the direction the geometry last had of an attached barrier
    SLogicVector m_spawnPos{-1, -1, -1};
    SLogicVector m_pos{-1, -1, -1};
    u32 m_dir = 0;
    u32 m_logicDir = 0;
    u32 m_prof = 0;
    u32 m_level = 1;
    i32 m_life = 100;
    i32 m_mana = 100;
    i32 m_ministun[3] = {100, 0, 0};
    i32 m_weaponEnergy = 0;
    i32 m_unary[SNUA_COUNT] = {};
    SCompoundVar m_compound[SNCA_COUNT];
    SRangeVar m_range[SNRA_COUNT];
    u32 m_figure[24] = {};
    u32 m_titles[8] = {};
    SNpcAction m_action;
    SNpcNumeric m_numeric;
    SNpcSkillList m_skills;
    SNpcStatusList m_status;
    u32 m_killExp = 0;
    u32 m_ministunRecStamp = 0;
    i32 m_targetIndex = -1;
    std::vector<SNpcBindedData> m_binded;
    SNpcValidater m_binder;
    SNpcValidater m_skillTarget;
    u32 m_randSalt = 0;
    i32 m_posType = -1;
    std::string m_spawnGroup;
    char m_masterName[32] = {};
    SMapFlagTracker* m_mapFlag = nullptr;
    u32 m_broadcastRange = 6144;
    u32 m_svrFlags = 0;
    u32 m_deathMode = 0;
    u32 m_fightCounter = 0;
    u32 m_visible = 1;
    i32 m_lifeTime = -1;
    u32 m_birth = 0;
    u32 m_dropId = 0;
    i32 m_noCtrl = 0;
    i32 m_noDamage = 0;
    i32 m_ministunRecLock = 0;
    i32 m_phyMinistunRec = 0;
    i32 m_magMinistunRec = 0;
    i32 m_strength = 0;
    i32 m_strengthRegen = 0;
    u32 m_trapId = 0;
    u32 m_userId = 0;
    u32 m_noDmgApply = 0;
    u32 m_syncInterval = 5;
    u8 m_chgLifeMana = 0;
    u8 m_chgSpecialMinistun = 0;
    u8 m_chgUnary[SNUA_COUNT] = {};
    u8 m_chgCompound[SNCA_COUNT] = {};
    u8 m_chgRange[SNRA_COUNT] = {};
    u8 m_chgFigure[24] = {};
    u8 m_chgTitle[8] = {};
    u8 m_chgAnyFigure = 0;
    u8 m_chgCombatVal = 0;
    u8 m_chgDir = 0;
    u8 m_chgFigureSinceCreation = 0;
    u8 m_chgAnyTitle = 0;
    u8 m_chgAnyTitleEver = 0;
    u32 m_lastDirSync = 0;
    u32 m_lastRecovery = 0;
    i32 m_killer = -1;
    SNpcAI m_ai;
    SDeathPunisher m_punisher;
    i32 m_aiTrigger[6] = {};
    i32 m_aiTriggerDec[6] = {};
    SNpcValidater m_owner;
    u32 m_summonFlags = 0;
    i32 m_creature = -1;
    std::map<u32, SNpcValidater> m_followers;
    u64 m_followerCursor = 0;  // the next follower id NextFollower looks from; above u32 at the end
    u32 m_lastFollowerId = 3000;
    u32 m_forceSave = 0;
    u32 m_lastSave = 0;
    u32 m_moved = 0;
    u32 m_failedRuns = 0;
    char m_uuid[50] = {};
    char m_masterUuid[50] = {};
    i32 m_masterPlayer = -1;
    // Beside the template: the line group picked at load, the function type, the role's appearance and the
    // map a save keeps after the actor left it.
    u32 m_lineGroup = 0;
    i32 m_function = 0;
    u32 m_appearance[4] = {};
    u32 m_saveMapId = 0, m_saveInstId = 0;
};

#include "world/map/zone_store.h"
#include "world/npc/npc_store.h"

inline SNpc* SNpcStore::GetNpc(i32 index) {
    if (index < 0 || index >= g_NpcSlotCount || !g_NpcSlots) return nullptr;
    SNpc* n = g_NpcSlots[index].load(std::memory_order_acquire);
    return n && n->IsValid() ? n : nullptr;
}

inline void SNpcStore::Prefetch(i32 index) {
    if (index < 0 || index >= g_NpcSlotCount || !g_NpcSlots) return;
    if (SNpc* n = g_NpcSlots[index].load(std::memory_order_relaxed)) n->PrefetchForWalk();
}

inline void SNpcStore::PrefetchForTick(i32 index) {
    if (index < 0 || index >= g_NpcSlotCount || !g_NpcSlots) return;
    if (SNpc* n = g_NpcSlots[index].load(std::memory_order_relaxed)) n->PrefetchForTick();
}

inline void SNpcStore::PrefetchForView(i32 index) {
    if (index < 0 || index >= g_NpcSlotCount || !g_NpcSlots) return;
    if (SNpc* n = g_NpcSlots[index].load(std::memory_order_relaxed)) n->PrefetchForView();
}

inline SMap* SNpc::GetMap() const { return m_mapIndex >= 0 ? SZoneStore::GetMap(m_mapIndex) : nullptr; }

inline void SNpcValidater::Set(const SNpc* npc) {
    m_id = npc ? npc->GetID() : 0;
    m_index = npc ? npc->GetIndex() : -1;
}

inline SNpc* SNpcValidater::Get() const {
    if (m_id == 0) return nullptr;
    SNpc* npc = SNpcStore::GetNpc(m_index);
    return npc && npc->GetID() == m_id ? npc : nullptr;
}

inline u32 SNpcValidater::IsValidInMap(i32 mapIndex) const {
    SNpc* npc = Get();
    return npc && !npc->IsRemoved() && mapIndex >= 0 && SZoneStore::GetMap(mapIndex) && npc->GetMapIndex() == mapIndex
               ? 1
               : 0;
}

inline u32 SNpcValidater::IsValidToNpc(i32 askerIndex) const {
    SNpc* asker = SNpcStore::GetNpc(askerIndex);
    return asker ? IsValidInMap(asker->GetMapIndex()) : 0;
}

#include "world/map/map.h"

inline u32 SNpcValidater::IsValidInMap(const SMap* map) const {
    if (map) return IsValidInMap(map->GetIndex());
    // No map asked for: the actor must stand on none.
    SNpc* npc = Get();
    return npc && !npc->IsRemoved() && !npc->GetMap() ? 1 : 0;
}
