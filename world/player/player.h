// The world-side player: one object per online role on a world core, in the block of the process-wide pool
// g_Players at its own pool index (SPlayerPoolObject). It holds the role's identity, its scalar state and
// positions, the per-action disable counts and the counters that hold transfers and logouts back, and its
// 59 components as plain members bound by its pool index; its avatar is an NPC it names by NPC pool index.
//
// The object has no virtual functions. The core's router reads its first two fields in place (pool index,
// player id). It belongs to the world whose player set holds it and is used only on that world's runner;
// between two worlds of the process it belongs to none.
#pragma once
#include <list>

#include "core/world_communication.h"
#include "platform/base.h"
#include "platform/logic_math.h"
#include "platform/logic_uuid.h"
#include "records/cplayer_shrdata.h"
#include "records/prof_sex.h"
#include "world/combat/talent.h"
#include "world/item/itemlist.h"
#include "world/item/player_item_parts.h"
#include "world/player/player_inst_choicer.h"
#include "world/player/wplayer_instance.h"
#include "world/pet/creature.h"
#include "world/pet/player_rideview.h"
#include "world/pet/ride_list.h"
#include "world/player/player_achievement.h"
#include "world/player/player_battleman.h"
#include "world/player/player_cominvite.h"
#include "world/player/player_cooldown.h"
#include "world/player/player_exp.h"
#include "world/player/player_fatigue.h"
#include "world/player/player_godviewer.h"
#include "world/player/player_ibprovider.h"
#include "world/player/player_movie.h"
#include "world/player/player_shortcut.h"
#include "world/player/player_title.h"
#include "world/player/prayer.h"
#include "world/player/wplayer_actiondelayer.h"
#include "world/player/wplayer_antienthral.h"
#include "world/player/wplayer_autoaction.h"
#include "world/player/wplayer_dbman.h"
#include "world/player/wplayer_dialogue.h"
#include "world/player/wplayer_gifter.h"
#include "world/player/wplayer_ibagent.h"
#include "world/player/wplayer_messager.h"
#include "world/player/wplayer_spyer.h"
#include "world/player/wplayer_stat.h"
#include "world/player/wplayer_svruistate.h"
#include "world/player/wplayer_syncmgr.h"
#include "world/player/wplayer_verify.h"
#include "world/society/player_society_parts.h"
#include "world/society/playerleague.h"
#include "world/society/wplayer_teamagent.h"
#include "world/task/player_task_parts.h"
#include "world/task/playertask.h"

class IConnection;
class IProcResult;
class SMap;
class SNpc;

// The per-player action types whose disable counts EnableAction keeps.
enum SPlayerActionType : u32 {
    SPAT_SHOW = 0,
    SPAT_EXP = 1,
    SPAT_MOVE = 2,
    SPAT_TRADE = 3,
    SPAT_FRIEND_SUMMON = 4,
    SPAT_FRIEND_TRANS = 5,
    SPAT_FEEL_NPCAI = 6,
    SPAT_ACTIVITY = 7,
    SPAT_SYSCHECK = 8,
    SPAT_COUNT = 9,
};

// The counters that hold transfers and logouts back.
enum SPlayerCounter : u32 {
    SPC_MAPLOADING = 0,  // maps the client was told to load and has not confirmed
    SPC_LOADING = 1,     // outstanding loads: data blocks, the friend list from the center
    SPC_MAILOP = 2,      // mail operations that move money or items
    SPC_COUNT = 3,
};

enum SPlayerState : u32 {
    SPS_LOADING = 1,
    SPS_INGAME = 2,
    SPS_LEAVING = 3,
};

// Kick reasons, one byte sent by the messager.
enum SPlayerKickReason : i32 {
    SPKR_BADMSG = 0,
    SPKR_IDLE = 1,
    SPKR_SHUTDOWN = 2,
    SPKR_DISCONNECT = 3,
    SPKR_LOADFAILED = 4,
    SPKR_TRANSFAILED = 5,
    SPKR_ATTACHFAILED = 6,
    SPKR_GM = 7,
    SPKR_LOGOUT = 8,
};

// Logout kinds read by the transport.
enum SPlayerLogoutKind : u32 {
    SPLK_PLAIN = 0,
    SPLK_ROLELIST = 1,
    SPLK_SVREXCHANGE = 2,
};

// The two ways to revive.
enum SPlayerReviveType : i32 {
    player_revive_local = 0,
    player_revive_remote = 1,
};

// An integer position in logic units.
struct SPlayerLogicPos {
    i32 x = -1, y = -1, z = -1;
};

// One queued point of a transfer schedule.
struct SPlayerTransPoint {
    u32 kind = 0;
    SWorldPos pos;
};

constexpr u32 kPlayerAttrNum = 19;

// The 19 attributes mirrored to the client as [19][index][u32 value].
enum SPlayerAutoSyncAttr : u32 {
    SPAA_SERIES = 0,
    SPAA_FLAGS = 1,
    SPAA_NEWROLE = 2,
    SPAA_HITCNT = 3,
    SPAA_ACTIVITYTASK = 4,
    SPAA_IB = 5,
    SPAA_BINDIB = 6,
    SPAA_HOUSENPC = 7,
    SPAA_ENERGY = 8,
    SPAA_PRAYSTATE = 9,
    SPAA_OFFLINEPRAYITEM = 10,
    SPAA_VOUCHER = 11,
    SPAA_IBTOTAL = 12,
    SPAA_VIPFLAGS = 13,
    SPAA_PICKTASKLIMIT = 14,
    SPAA_VIPGIFT = 15,
    SPAA_SCHEDULETASK = 16,
    SPAA_VIPSCORE = 17,
    SPAA_PRAYRANK = 18,
};

// Player flag bits (attribute 1).
enum SPlayerFlag : u32 {
    SPF_SVRCTRL = 1,
    SPF_MUDDLELESS = 2,
    SPF_CANPRAY = 8,
    SPF_FIRSTCHARGE = 16,
    SPF_UINOBREAK = 32,
    SPF_LOCALREVIVE = 64,
};

class SPlayer {
    // The data manager fills the role's scalar state from the base row and reads it back for the save.
    friend class SWPlayerDBMgr;

public:
    SPlayer();
    SPlayer(const SPlayer&) = delete;
    SPlayer& operator=(const SPlayer&) = delete;

    // ---- life cycle ----
    // Binds a freshly constructed player: identity (name cut to 16 bytes), state loading, components 1..36,
    // the scalar state and positions, the shared block (not owned), then components 37..59 (the messager
    // with the connection, the verification last). Always 1.
    u32 Init(u32 playerId, const char* roleName, i32 poolIndex, const SLUUID& uuid, IConnection* conn,
             SCWPlayerShrData* shared);
    // The account (cut to 31 bytes) and the optional entry position of the hand-off.
    void SetAccount(const char* account);
    void ResetEnterPos(const SWorldPos& pos) { m_enterPos = pos; }
    // Only in state loading: sends the current-player message and starts loading every data block; the
    // loading's result, 0 when either step failed (the transport then destroys the player).
    u32 Online();
    void ProcessDBRet(IProcResult* result);
    // The enter-game chain: all blocks loaded (only in state loading), attach, in game, OnEnterGame.
    void OnDBLoadReady();
    void AttachWorld();
    void ExchangeDone();
    void OnEnterGame();
    // Once per world pass: nothing while leaving; a lost connection kicks with reason 3; otherwise the
    // messager reads the client's packets. nowMs: the pass's millisecond clock.
    void MsgRoutine(u32 nowMs);
    void MsgRoutine() { MsgRoutine(SGetMilliSecondes()); }
    // Asks the cache for what MsgRoutine reads first, ahead of the visit.
    void PrefetchForPass() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_state);
        m_messager.PrefetchForPass();
    }
    // The second step, nearer the visit: the connection handle the messager's fields point at.
    void PrefetchConnectionForPass() const { m_messager.PrefetchConnection(); }
    // Walks over a zone's players (broadcasts, searches) read the avatar's index and the movie after the
    // head: asked for a few players ahead. The avatar's own fields follow once the index is in the cache.
    void PrefetchForZoneWalk() const {
        __builtin_prefetch(&m_npcIndex);
        __builtin_prefetch(&m_movie);
    }
    // A broadcast's walk also sends to each player: the send checks the sight list's owner and appends to
    // the messager's batch, each a further cache miss. The batch's end is asked for once its length is in.
    void PrefetchForZoneSend() const {
        PrefetchForZoneWalk();
        m_messager.PrefetchForPass();
        __builtin_prefetch(&m_syncMgr);
    }
    void PrefetchBatchEnd() const { m_messager.PrefetchBatchEnd(); }
    i32 GetAvatarIndex() const { return m_npcIndex; }

    // ---- ways to leave ----
    // Nothing while leaving; else common event 19 on the avatar's statuses, state leaving, and the
    // transport keeps a logout routine for the player.
    void ToLogout();
    // The messager sends the kick (unless already disconnected), then ToLogout.
    void Kick(i32 reason);
    // The script's logout (kind 0, reason 8), back to the role list (kind 1) and server exchange (kind 2).
    void ReqLogout();
    void ReqLogoutToRoleLs();
    void CmdExchgeSvr();
    void OnAttachFailed() { Kick(SPKR_ATTACHFAILED); }
    void OnLoadFailed() { Kick(SPKR_LOADFAILED); }
    void OnTransReqFailed();

    // ---- the transport's gates and the leave chain ----
    // Not while outstanding loads are counted.
    u32 CanExcTrans() const { return m_counters[SPC_LOADING] == 0 ? 1 : 0; }
    // In state leaving with no mail operation and no paid premium operation outstanding (its answer still
    // moves currency; the transport's deadline bounds the wait).
    u32 CanExcLogout() const {
        return m_state == SPS_LEAVING && m_counters[SPC_MAILOP] == 0 && !m_ibAgent.IsPending() ? 1 : 0;
    }
    // No final save outstanding.
    u32 CanExcRemved() const { return m_canRemove; }
    // The final save: nothing unless attached (a player that never finished loading has nothing to save);
    // OnLeaveGame, then every block. 1 when the final save is queued, was queued before, or is not needed;
    // 0 when it could not be queued, and nothing else changed (the transport tries again).
    u32 Offline();
    void OnLeaveGame();
    // The final save's answer: removable again (in state leaving).
    void OnDBFinalSaveReady();
    void DettachWorld();
    // Releases the avatar and every component in their order; the slot then holds no valid player.
    void Unit();
    // 1 once the final save of this logout was handed to the database.
    u32 IsFinalSaveQueued() const { return m_finalSaveQueued; }

    // ---- identity and state ----
    i32 GetIndex() const { return m_poolIndex; }
    i32 GetPoolIndex() const { return m_poolIndex; }
    u32 GetID() const { return m_playerId; }
    u32 GetPlayerId() const { return m_playerId; }
    u32 IsValid() const { return m_playerId != 0 ? 1 : 0; }
    const char* GetName() const { return m_name; }
    const char* GetAccount() const { return m_account; }
    const char* GetUUIDStr() const { return m_uuid.Text(); }
    const SLUUID& GetUUID() const { return m_uuid; }
    u32 GetState() const { return m_state; }
    u32 IsAttached() const { return m_attached; }
    u32 GetLogoutKind() const { return m_logoutKind; }
    u32 GetGMFlag() const { return m_gmFlag; }
    // Also into the shared block: the center stamps the flag on the chat records it routes.
    void SetGMFlag(u32 flag) {
        m_gmFlag = flag;
        if (m_shared) m_shared->ChgWorldShrIData(SPSW_GM_FLAG, static_cast<i32>(flag));
    }
    // A unique number of this binding of the slot, for script boxes.
    u32 GetSessionUid() const { return m_sessionUid; }
    SCWPlayerShrData* GetShrData() const { return m_shared; }
    // The database index of the role (center slot 9 of the shared block); -1 without a block.
    i32 GetDBIndex() const;
    const SWorldPos& GetEnterPos() const { return m_enterPos; }
    const SWorldPos& GetSavedPos() const { return m_savedPos; }
    const SWorldPos& GetTransTarget() const { return m_transTarget; }
    const SWorldPos& GetReturnPos() const { return m_returnPos; }
    const SWorldPos& GetInstanceRemPos() const { return m_instRemPos; }
    void SetInstanceRemPos(const SWorldPos& pos) { m_instRemPos = pos; }
    void SetSavedPos(const SWorldPos& pos) { m_savedPos = pos; }
    // The instance the center chose for a transfer between worlds: the saved position's, where the receiving
    // world attaches the player.
    void RechoiceExchgInstID(u32 instanceId) { m_savedPos.instanceId = instanceId; }

    // ---- counters and action types ----
    // An index above 2 reads 0 and changes nothing; Inc saturates, Dec stops at 0; both give the new value.
    u32 GetCounter(u32 idx) const { return idx < SPC_COUNT ? m_counters[idx] : 0; }
    u32 IncCounter(u32 idx, u32 n);
    u32 DecCounter(u32 idx, u32 n);
    void CleanCounter(u32 idx);
    // enable 0 raises the type's disable count (not beyond 255), 1 lowers it (not below 0); a type above 8
    // is ignored. A change between 0 and non-zero runs OnForbidActChged.
    void EnableAction(u32 type, u32 enable);
    u32 IsActionEnabled(u32 type) const { return type < SPAT_COUNT && m_actionCounts[type] == 0 ? 1 : 0; }
    u32 GetActionCount(u32 type) const { return type < SPAT_COUNT ? m_actionCounts[type] : 0; }

    // ---- queries ----
    u32 IsLeavingWorld() const { return m_scheduleType != 0 ? 1 : 0; }
    u32 IsSvrExchging() const;
    SNpc* GetNpc() const;
    SMap* GetMap() const;
    u32 IsAlive() const;
    i32 GetLevel() const;
    i32 GetProf() const;
    i32 GetSex() const;
    u32 GetTeamId() const;
    void SetTeamId(u32 id);
    i32 GetRltPlayerCnt() const;
    u32 IsUnitCap() const;
    u32 IsBusy() const;
    u32 CanEnterGameInstance() const { return 1; }
    u32 CanJoinActivity() const;
    u32 GetIP() const { return m_messager.GetIp(); }
    u32 GetOnlineTime() const;
    u32 GetAccOnlineTime() const { return GetOnlineTime(); }
    u32 GetTotalGameTime() const { return m_gameTime + GetOnlineTime(); }
    u32 GetAccOfflineTime() const { return m_lastOffline; }
    u32 GetCreateTime() const { return m_createTime; }
    u32 IsFirstLogin() const { return m_gameTime == 0 ? 1 : 0; }
    u32 GetEnterMapDeltaTime() const;
    u64 GetExp() const { return static_cast<u64>(m_exp.GetExp()); }
    // Spends experience; 1 when it was there.
    u32 CostExp(i32 amount) { return m_exp.CostExp(amount); }
    // The current requirement when the next level is available, else 0.
    u64 GetLvExp() const { return m_exp.IsLvAvailable() ? static_cast<u64>(m_exp.GetLvMaxExp()) : 0; }
    u32 GetHistroy() const { return static_cast<u32>(m_exp.GetHistroy()); }
    u32 IsHistroyZero() const { return m_exp.IsHistroyZero(); }
    u32 GetMainTalent() const { return m_talent.GetCurMainTalent(); }
    u32 HasStoneSetup() const { return m_itemList.GetCurActiveStone() != 0 ? 1 : 0; }
    i32 GetCurFatigueMax() const { return m_fatigue.GetCurFatigueMax(); }
    i32 GetTotalFatigue() const { return m_fatigue.GetTotal(); }
    // Task fatigue: n of at least 1 added up to the level's limit (1) / spent (the cost's result); 0 below 1.
    u32 TaskAddFatigue(i32 n, i32 = 0) {
        if (n < 1) return 0;
        m_fatigue.ModAppend(n, SFE_TASKADD, 0);
        return 1;
    }
    u32 TaskDelFatigue(i32 n, i32 taskArg) { return n >= 1 ? m_fatigue.Cost(n, SFE_TASKCOST, taskArg, 0) : 0; }
    u32 GetAttr(u32 idx) const { return idx < kPlayerAttrNum ? m_attrs[idx] : 0; }
    // The auto-cast flags the automatic actions keep (1 in auto mode).
    u32 GetAutoCastFlags() const { return m_autoCastFlags; }
    void SetAutoCastFlags(u32 flags) { m_autoCastFlags = flags; }

    // ---- the mirrored attributes (an index above 18 is ignored) ----
    // Stores the value without telling the client.
    void SetSyncAttr(u32 attr, i32 value);
    // Stores and sends [19][attr][u32 value] when the value differs; otherwise nothing.
    void ChgSyncAttr(u32 attr, i32 value);
    // Sends the stored value.
    void SyncAttr(u32 attr);
    // Player flags (attribute 1): bits set (on) or cleared, through ChgSyncAttr.
    void ChgFlags(u32 flags, u32 on);
    void ChgCanPray(u32 on) { ChgFlags(SPF_CANPRAY, on); }
    void ChgMulddless(u32 on) { ChgFlags(SPF_MUDDLELESS, on); }
    // New-role flags (attribute 2); a change writes game event 223 and marks the reserve list dirty.
    void ChgNewRoleFlags(u32 bits, i32 on);
    // The second set of new-role flags, in task value 45 (not mirrored).
    void ChgNewRoleFlagsEx(u32 bits, u32 on);
    u32 ChkNewroleFlagEx(u32 bits) const;
    u32 ChkNewroleFlags(u32 bits) const { return (m_attrs[SPAA_NEWROLE] & bits) != 0 ? 1 : 0; }
    // Series 0 only resets the skill series (attribute 0).
    void ChgSeries(i32 series);
    void RemoveSeries() { ChgSyncAttr(SPAA_SERIES, 0); }
    void SetPrayRank(u32 rank) { ChgSyncAttr(SPAA_PRAYRANK, static_cast<i32>(rank)); }
    u32 GetPrayRank() const { return m_attrs[SPAA_PRAYRANK]; }
    u32 GetEnergyLv() const { return m_attrs[SPAA_PRAYRANK]; }
    u32 GetIBTotal() const { return m_attrs[SPAA_IBTOTAL]; }
    u32 GetVipScore() const { return m_attrs[SPAA_VIPSCORE]; }

    // ---- messages to the client and the center; 1 when the messager took them ----
    u32 SyncCurPlayer();
    u32 SyncBaseInfo();
    u32 SyncExp();
    u32 SyncCurMap();
    u32 SyncLeaveMap();
    u32 SyncEnd();
    u32 SendDialogueOpened(u32 npcId);
    // [3][0] and [3][1]; only while the avatar stands on a map.
    void SendCenterData();
    void SendCenterPos();

    // ---- client script calls; a call whose header or a value does not fit is not sent ----
    u32 SendPrepareLogout() { return SendClientScript("PrExit"); }
    u32 OnIBRecharge() {
        UpdIB();
        return SendClientScript("IbRchge");
    }
    u32 ReqUserInput(i32 type, u32 minInterval);
    u32 StopUserInput();
    u32 NotifyClientInput(i32 input);
    u32 PlayAudio(u32 a, u32 b);
    u32 StopAudio(u32 a);
    u32 ForceAutoPath(u32 a, u32 b);
    u32 ShowGuide(i32 guide);
    u32 ShowGameVS(u32 a, const char* s1, const char* s2, i32 b, i32 c, const char* s3, const char* s4);
    // texts: 20 strings (null entries go as empty texts).
    u32 ShowGameBillboard(u32 a, i32 b, const char* const* texts);
    // The chat-ban end the base information carries (Unix seconds; 0 none).
    void SetChatBanEnd(u32 end) { m_chatBanEnd = end; }
    u32 GetChatBanEnd() const { return m_chatBanEnd; }

    // Hands a message to the messager; 1 when taken.
    u32 SendMsgToClient(const u8* data, u32 len, u32 flags) { return m_messager.SendMsg(data, len, flags); }
    u32 SendMsgsToClient(const u8* msgs, const u32* ends, u32 n, u32 flags) {
        return m_messager.SendMsgs(msgs, ends, n, flags);
    }
    // The data manager takes t as its last full save (Unix seconds).
    void SetNextAutoSaveTime(u32 t) { m_dbMgr.SetLastFullSave(t); }
    void LevelUpTo(i32 lv) { m_exp.LevelUpTo(lv); }
    void ReqLevelUp() { m_exp.ReqLevelUp(); }
    // Experience through the scripts: task gains (reason 1 with percentages), a forced level-up, the history
    // and the kill and task percentages.
    void TaskAddExp(i32 amount, u32 logArg = 0) { m_exp.AddExp(amount, SPEAR_TASK, logArg, 1); }
    void ForceLvUp() { m_exp.LevelUp(); }
    void GMModHistry(long long a, long long b) { m_exp.SkillLvUpContributeHistroy(a, b); }
    i32 GetKillExpP() const { return m_exp.GetExtPercent(SPEAR_KILL); }
    void SetKillExpP(i32 p) { m_exp.SetExtPercent(SPEAR_KILL, p); }
    void ModKillExpP(i32 d) { m_exp.ModKillExpP(d); }
    i32 GetTaskExpP() const { return m_exp.GetExtPercent(SPEAR_TASK); }
    void SetTaskExpP(i32 p) { m_exp.SetExtPercent(SPEAR_TASK, p); }
    // The spy level the base row carries; above 0 actions are recorded, above 1 client messages too.
    i32 GetSpyLv() const { return static_cast<i32>(m_spyLv); }
    void SetSpyLv(i32 lv) { m_spyLv = static_cast<u32>(lv); }
    // The account id and its second word (center slots 2 and 3); 0 without a shared block.
    u32 GetAccountId() const { return m_shared ? static_cast<u32>(m_shared->GetCenterShrIData(SPSC_BILL_ACCID)) : 0; }
    u32 GetAccountWord() const { return m_shared ? static_cast<u32>(m_shared->GetCenterShrIData(SPSC_ROLEID)) : 0; }
    // A banner or chat system message by string id through the player's chat part.
    u32 ShowBanner(u32 stringId, u32 time, u32, const char*, const char*, const char*, const char*, i32, i32, i32,
                   u32);
    u32 SendChatSysMsg(u32 stringId, u32 showMs);

    // ---- money (player_money.cpp); amounts are i32, a negative amount is refused with 0 ----
    // Takes from / adds to the bag's money or bound money; the log line from the configured amount, the
    // statistics, the mirrors of the sum of both purses. 1 when done.
    u32 Pay(i32 amount, i32 reason = 17, u32 sub = 0);
    u32 BindPay(i32 amount, i32 reason, u32 sub);
    u32 Earn(i32 amount, i32 reason, u32 sub);
    // Tests only: every Pay (delta -amount) and Earn (delta amount) of money asks the gate first; a gate that
    // answers 0 refuses it as an empty or full purse would. Null, the default, lets all through. Any thread.
    typedef u32 (*SPurseGate)(const SPlayer& who, i32 delta);
    static void SetPurseGate(SPurseGate gate);
    u32 BindEarn(i32 amount, i32 reason, u32 sub);
    // Bound money first, the rest from money; nothing is left half paid.
    u32 UnionPay(i32 amount, i32 bindReason, u32 bindSub, i32 reason, u32 sub, u32* paidMoney, u32* paidBind);
    // With the purses the mask allows (1 money, 2 bound money), bound first; the parts paid in result.
    u32 UltraPay(i32 amount, i32 tag, SUltraPayResult& result, i32 payReason, i32 bindPayReason, i32,
                 i32 earnRefundReason, i32 bindEarnRefundReason, i32 mask);
    // Whether the player could pay (mask 1 money, 2 bound money, 4 premium, 8 bound premium).
    u32 UltraPayCheck(i32 money, i32 premium, i32 mask, u32 notify);
    u32 GMPay(i32 a) { return Pay(a, 24, 0); }
    u32 GMBindPay(i32 a) { return BindPay(a, 84, 0); }
    u32 GMEarn(i32 a);
    u32 GMBindEarn(i32 a);
    u32 TaskEarn(i32 a, u32 task);
    u32 TaskBindEarn(i32 a, u32 task);
    u32 DropEarn(i32 a);
    u32 DropBindEarn(i32 a);
    u32 GetMoneyInBox() const { return static_cast<u32>(m_itemList.GetItemboxMoney()); }
    u32 GetBindMoneyInBox() const { return static_cast<u32>(m_itemList.GetItemboxBindMoney()); }
    // Energy points (attribute 8) and vouchers (attribute 11), saved in block 16.
    i32 GetEnergyPoint() const { return static_cast<i32>(m_attrs[SPAA_ENERGY]); }
    i32 GetEnergyPLimit() const;
    void ModEnergyPoint(i32 delta);
    void ModVoucher(i32 delta);
    u32 GainVocher(i32 amount, i32 reason = 162, u32 sub = 0);
    // Premium currency: the balances come from the account through the premium-currency agent.
    i32 GetIB() const { return static_cast<i32>(m_attrs[SPAA_IB]); }
    // Attribute 12, then the VIP level (a GM-set level in task value 59 first, else from the total).
    void SetIBTotal(u32 total);
    u32 DoChgVipLv(i32 lv);
    void SetUserDefinedVipLv(i32 lv);
    i32 GetVipLv() const;
    void UpdIB() { m_ibAgent.UpdateIB(); }
    void OnIBPay();
    // Moves amount of premium currency to the player of that name on this world; 0 for an amount below 1,
    // oneself, no such player, or a call that could not be queued.
    u32 IBExchange(const char* name, i32 amount);
    u32 GMGainIB(i32 v);
    u32 GMGainBindIB(i32 v);
    u32 GMGainVIPScore(i32 v);
    u32 GMGainIBFirstGift();
    u32 ReqImeCostIB(u32 cost, i32 param) { return m_ibAgent.ReqImeCost(cost, param); }

    // ---- items given by the system (player_items.cpp); 1 when all were added ----
    u32 SysAddItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count, i32 addType, i32 reason, i32 sub,
                   u32 mark, u32 notify, u32 equip, i32 randSeed, i32 upgrade, i32 lifetime);
    u32 GMAddItem(i32 g, i32 d, i32 p, i32 l, i32 count = 1, u32 equip = 0, i32 randSeed = -1, i32 upgrade = -1,
                  i32 lifetime = -1, u32 mark = 1) {
        return SysAddItem(g, d, p, l, count, 12, 39, 0, mark, 0, equip, randSeed, upgrade, lifetime);
    }
    u32 TaskAddItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count = 1, i32 sub = 0, u32 mark = 1,
                    u32 notify = 0, i32 randSeed = -1);
    u32 TaskAddItemStr(const char* templateText, i32 count = 1, i32 sub = 0, u32 mark = 1, u32 notify = 0);
    // As SysAddItem, but what the bag refuses is dropped on the ground around the player.
    u32 DoGiftItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count, i32 sub, u32 mark, u32 notify,
                   i32 randSeed, i32 addType);
    u32 SysRmvItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count, i32 reason, i32 sub);
    u32 TaskRmvItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count = 1, i32 sub = 0);
    // Puts the item on the ground beside the avatar (the player's own for lifetime seconds when belongToMe).
    u32 DropItemAround(i32 itemIndex, u32 belongToMe, i32 lifetime);
    void Pickup(u32 objectId);
    u32 ChkPickup(u32 objectId, i32& objectIndex);
    u32 DoPickupItem(i32 itemIndex);
    void ReqLvUpGift(i32 level);
    u32 IsLvUPGiftGained(i32 level);
    void ChkInvalidFirstGift();
    void OnWeightChged();
    i32 CountItemInBox(i32 g, i32 d, i32 p, i32 l) const { return m_itemList.CountItemInBox(g, d, p, l); }
    i32 CountItemInTaskBox(i32 g, i32 d, i32 p, i32 l) const { return m_itemList.CountItemInTaskBox(g, d, p, l); }
    // 1 when a worn item has that template (worn items are all of genre 0).
    u32 HaveItemEquiped(i32 g, i32 d, i32 p, i32 l) const { return g == 0 ? m_itemList.HaveItemEquiped(d, p, l) : 0; }
    i32 CountItemInAllBox(i32 g, i32 d, i32 p, i32 l, i32 all = 0) const { return m_itemList.CountItemInAllBox(g, d, p, l, all); }
    i32 GetBagSpace() const { return m_itemList.GetRoomSize(SIR_ITEMBOX, 3); }
    i32 GetTaskRoomSpace() const { return m_itemList.GetRoomSize(SIR_TASKBOX, 3); }
    // The client's system report (message 21): disables action type 8 again.
    void ProcessSysReport(const u8* msg, int len);
    // Runs a script text for this player with "Me" set to the player; 1 when it ran without an error.
    u32 ExcScript(const char* code);
    // Writes the player's state lines to the running log.
    void DumpCurState();
    // Sends the client script call of that name without values; 1 when taken.
    u32 SendClientScript(const char* name);
    // Takes every status of that template off the avatar.
    void RmvStatus(u32 templateId) { RmvStatusByTpltId(templateId); }
    // Asks the role's database for the special status of the player's address ([1][10][id]).
    void ReqOnlineStatus();
    // Once per role (task value 1 bit 22) the current mount's life is filled.
    void OnEnterGameFix();
    // The game event of entering (55) or leaving (56) the game: box money, history, experience and a text of
    // level, voucher and energy (and center integer 0 on entry).
    void LogEnterLeave(i32 event);
    // Asks the center to take the player back to its home server (flag 1: to the role list).
    u32 ReqExchgBackSvr(u32 flag);

    // ---- death and revive ----
    // The avatar died: stops what the player was doing, runs PlayerEvent.OnDeath, marks the player dead and
    // tells the map. Nothing without an avatar.
    void OnDeath(i32 killerNpc);
    // The avatar's death action finished: god view becomes possible.
    void OnDeathComplete();
    // Revives in place (local) or at the revive position (remote): nothing without an avatar, nor without
    // force for a living one.
    void ExcRevive(SPlayerReviveType type, u32 force);
    void ExcReviveLocal() { ExcRevive(player_revive_local, 0); }
    void ExcReviveRemote() { ExcRevive(player_revive_remote, 0); }
    // The revive's effects on the player (called by ExcRevive).
    void OnRevive();
    // The player's own request (0 local, 1 remote), as far as the map allows; free unless the map's cost
    // type is the requested one, which takes a revive item from the item box.
    void ReqRevive(i32 type);
    // The revive that a revive item or status carries out when it takes effect.
    void ExcCostRevive();
    // Leaves the instance the player is in (reviving a dead avatar in place first), when the map agrees.
    void ReqLeave();
    u32 IsDead() const { return m_dead; }
    u32 CanLocalRevive() const;
    u32 CanUserRevive() const;
    u32 CanUserLeave() const;
    u32 IsCurCanLeaveMap() const { return CanUserLeave(); }
    u32 IsDefReviveChoice() const;
    u32 IsCurCanLocalRevive() const;
    u32 IsCurCanDefPRevive() const;
    // How many revive items the item box holds; whether it holds one; the first of them (null: none; the
    // item list owns it).
    i32 CountReviveItem() const;
    u32 HasReviveItem() const { return CountReviveItem() > 0 ? 1 : 0; }
    SItem* FindReviveItem() const;

    // ---- player actions ----
    // Talking to an NPC: checks the avatar and the NPC, sends [22][u32 npc id], stops the avatar and starts
    // the dialogue's delayed action (NPC dialogue time, bar 2); when that completes, DoDialg registers the
    // NPC and opens its dialogue.
    void DialogTo(u32 npcId);
    void DoDialg(u32 npcId);
    // Toggles the avatar's fight state.
    void ReqSwitchFightState();
    // The client's new aim point for the avatar's running cast: steers a steerable cast toward it.
    void ChkUpdateEnv(i32 x, i32 y);
    // The client's cast request: the avatar takes the client's position when it agrees, the skill follows a
    // combo chain (columns 150, 153) when combo is set, only client-castable skills (column 216) go on, a
    // combat skill out of fight is refused with cast result 14; a refused cast puts the avatar back where it
    // stood and answers its result (without combo), the pursuit direction takes dir otherwise.
    void ForceCast(u32 skill, i32 a, i32 b, i32 c, const SLogicVector& clientPos, u32 combo, i32 dir);
    // The instance choice creates the player's instance again.
    void ReqReEnterInst();
    // The skill series (attribute 0).
    i32 GetSeries() const { return static_cast<i32>(m_attrs[SPAA_SERIES]); }
    // The kind of client the player plays with: 0, the one game client this server speaks to.
    i32 GetClientType() const { return 0; }
    // Scripted requests for client input; UserInput counts an answer of the expected type at most once per
    // minimum interval.
    void UserInput(i32 type);
    u32 IsWaitingUserInput() const { return m_userInput[0] != 0 ? 1 : 0; }
    i32 GetUserInputCnt() const { return static_cast<i32>(m_userInput[1]); }
    // Inputs 0 and 1 raise common status events 16 and 15 on the avatar.
    void OnClientInput(i32 input);
    // The hit count (attribute 3).
    void ModHitCnt(i32 delta);
    void ClearHitCnt();
    // The monitor mask: the helper only sets bits (1, 2, 4, 8, 16 for each non-zero argument).
    void SetMonitorMask(u32 mask) { m_monitorMask = mask; }
    void SetMonitorMaskHelper(u32 killing, u32 killed, u32 tmpVal, u32 taskVal, u32 vote);
    u32 GetMonitorMask() const { return m_monitorMask; }
    void TriggerMonitorDataChg(i32 bit);
    // Adds a status of that template to the avatar as its own caster; 1 when added, 0 without an avatar.
    u32 AddStatus(u32 templateId);
    // Tests the precondition of a status of that template on the avatar with (a, b), on a status made only
    // for the test: 1 passes (also for a status without one), 0 fails, -1 without an avatar or such status.
    i32 TestStatusPrecond(u32 templateId, u32 a, u32 b);
    // Removes every status of that template from the avatar; 1, or 0 without an avatar.
    u32 RmvStatusByTpltId(u32 templateId);
    // Cancels the current delayed action / stops the automatic action.
    void CancelCurDlyAct() { m_actionDelayer.OnEvent(SDAE_CANCEL); }
    void StopCurAction() { m_autoAction.StopCurAction(); }
    // Task value 34: bits 0-30 the player's own treasure-bowl uses, bit 31 a waiting treasure gift.
    void ChgSelfTreasureTimes(i32 n);
    void ModSelfTreasureTimes(i32 d);
    i32 GetSelfTreasureTimes() const { return static_cast<i32>(m_task.GetTaskVal(34) & 0x7FFFFFFFu); }
    void ChgHaveTreasureGift(u32 on);
    u32 HaveTreasureGift() const { return m_task.GetTaskVal(34) >> 31; }
    void SetPKVal(u32 v) { m_pkVal = v; }
    u32 GetPKVal() const { return m_pkVal; }

    // ---- event hooks ----
    void OnMove();
    void OnPosChg() {}
    void OnDamaged();
    void OnHurt() { m_rides.OnRideStateChg(); }
    void OnJoinTeam();
    void OnLeavTeam();
    void OnJoinLeague() { m_instance.NotifyInstanceCondChged(); }
    void OnLeaveLeague() { m_instance.NotifyInstanceCondChged(); }
    void OnNpcInSight(i32 npc) { m_house.OnNpcCome(npc); }
    void OnNpcOutSight(i32 npc) { m_house.OnNpcLeave(npc); }
    void OnNpcLeaveMap(i32 npc) { m_syncMgr.OnNpcLeaveMap(npc); }
    // Shows an NPC's full state to the client at once (the level plays no part).
    void NpcForceSync(i32 npc, SNpcAfflityLevel) { m_syncMgr.AddNpcInClient(npc, 1); }
    u32 SendNpcPackToClient(i32 npc, const u8* msg, u32 len, SNpcAfflityLevel lv, u32 extra, u32 flags) {
        return m_syncMgr.SendNpcPackToClient(npc, msg, len, lv, extra, flags);
    }
    // Asks the client to hide the NPC of that name.
    void HideNpcInClient(const char* name) { m_syncMgr.HideNpcInClient(name); }
    // Names the player's avatar by NPC pool index (-1: none).
    void BindAvatar(i32 npcIndex) { m_npcIndex = npcIndex; }
    void OnLifeChged(i32 v);
    void OnManaChged(i32 v);
    void OnCombatValChged(i32 v);
    void OnLevelUp(i32 lv);
    void OnSeriesChg() {}
    void ContiCast() {}
    void AddOfflineScript() {}
    void RmvOfflineScript() {}
    void TstIBBuy(i32, i32, i32, i32, i32) {}
    void ChkOnlineAbrade() {}

    // ---- the per-player ticks and the map-change steps this object drives ----
    // The one entry point of the player's periodic work, ten times a second; the slower rates run from it,
    // phased by the player id.
    void TimeTrigger10FPS();
    void TimeTrigger3FPS();
    void TimeTrigger2FPS();
    void TimeTrigger1FPS();
    // The player's own 1-per-second checks.
    void ChkSendCenterData();
    void ChkHitCnt();
    void ChkMapValid();
    void RefOnlineTime();
    u32 GetTick() const { return m_tick; }
    // Puts the avatar on its map (directly at the saved position, else by the schedule); 1 when the player
    // has a place in the world afterwards (a world that runs no map keeps its players without one); 0 when
    // it was kicked or handed to the transport.
    u32 AttachMap();
    // Takes the avatar off its map without a destination.
    void DettachMap();
    // Moves within the world to the running map of that map pool index: 1 done, 0 failed (logged; an add
    // that fails after the player left its map kicks with reason 6). LocalChangeMap for an attached
    // player, AttachNpcToMap for one that stands on no map.
    u32 LocalChangeMap(i32 mapIndex, const SLogicVector& pos);
    u32 AttachNpcToMap(i32 mapIndex, const SLogicVector& pos);
    // The map's hooks when the avatar was added to / is taken off it; OnLeaveMap() for the current map.
    void OnEnterMap(SMap* map);
    void OnLeaveMap(SMap* map);
    void OnLeaveMap();
    // The client confirms a loaded map; the last confirmation enables moves again.
    void CMapReady();
    // Transfer schedules. Points: 0 the transfer target, 1 the return position, 2 the instance exit position,
    // 3 the revive position, 4 kick (attach failed). Run takes the points in order until one is reached or
    // handed to the transport (the schedule then stays open while the player moves).
    void BeginScheduleTrans(u32 type);
    void AddScheduleTrans(u32 point);
    void ExcScheduleTrans();
    void EndScheduleTrans();
    u32 GetScheduleType() const { return m_scheduleType; }
    u32 GetTransTries() const { return m_transTries; }
    void SetTransTarget(const SWorldPos& pos) { m_transTarget = pos; }
    // The revive position (map 0, coordinates -1 when none).
    void GetRevivePos(SWorldPos& out) const;
    // 0 arrived, 1 failed (logged), 2 handed to the transport.
    u32 GoToMap(u32 map, i32 x, i32 y, i32 z, u32 instance);
    // Asks the transport to move the player to another world's map; 1 when asked (or already asked for this
    // very position), 0 for a bad position or while leaving.
    u32 ToExchangeWorld(const SWorldPos& pos);
    void ChangeMap(u32 map, i32 x, i32 y, i32 z, u32 instance, u32 mode);
    // Moves the player off its map (instance exit, revive point, else a kick after 10 tries).
    void ChangeOutMap();
    void ChangeToRevivePos();
    // ChangeMap to a revive point of the map's revive table (0: the template's default point); nothing when
    // the point is not found.
    void ChangeMapToPos(u32 map, u32 revivePoint, u32 instance, u32 mode);
    // Moves the avatar inside its map to a revive point of that map; nothing without one.
    void TransTo(u32 revivePoint, u32 mode);
    // The local revive point from the current map's revive table (kept when not found), flag 64 set.
    void SetLocalRevivePos(u32 revivePoint);
    void SetRevivePredefPos(u32 mapTemplateId, u32 revivePoint);
    // The move of a trap or a script: 0 for an unknown template, else the result of the move asked.
    u32 TrapTo(u32 map, u32 revivePoint, u32 mode, i32 teamMode, i32 instance);
    // The client's request at a transfer NPC; a transfer paid with one use of a transfer item.
    void ReqTrans(u32 map);
    void ReqFreeTrans(i32 type, i32 a, i32 b);
    // Moves to another channel of the map the player is on (not on an instance, not the channel it is on):
    // player message 51 when no world runs the channel, 56 while it is busy, else through the transport.
    void ChgMapChnl(u32 channel);
    // Asks the center to move the player to a revive point of a map on another server (point 0: the
    // template's default point); nothing when the template or the point is unknown.
    void ChangeSvrToMapPos(u32 mapTemplateId, u32 revivePoint, u32 serverId, u32);
    // At entering the game: whether the run of consecutive login days goes on (task value 51).
    void ChkContiOnlineTime();
    // The days of the current run, today counted (what the online status is given).
    u32 GetContiOnlineDays() const;
    u32 GetOnlineBonusDay() const { return m_onlineBonusDay; }
    // The messages the enter-game chain sends; 1 when queued.
    u32 SendCurPlayerMsg() { return SyncCurPlayer(); }
    void SendSyncEnd() { SyncEnd(); }
    void SendPosToCenter() { SendCenterData(); }

    // ---- components ----
    SPlayerExp& GetExpComp() { return m_exp; }
    SPlayerItemList& GetItemList() { return m_itemList; }
    SPlayerBuySell& GetBuySell() { return m_buySell; }
    SPlayerTask& GetTask() { return m_task; }
    SPlayerFight& GetFight() { return m_fight; }
    SPlayerTrade& GetTrade() { return m_trade; }
    SPlayerShortCut& GetShortCut() { return m_shortCut; }
    SPlayerItemViewer& GetItemViewer() { return m_itemViewer; }
    SPlayerMovie& GetMovie() { return m_movie; }
    SPlayerFatigue& GetFatigue() { return m_fatigue; }
    SPlayerInstanceChoicer& GetInstanceChoicer() { return m_instChoicer; }
    SPlayerGodViewer& GetGodViewer() { return m_godViewer; }
    SPlayerComInvite& GetComInviter() { return m_comInvite; }
    SPlayerCompound& GetCompound() { return m_compound; }
    SPlayerBattleMan& GetBattleMan() { return m_battleMan; }
    SPlayerVote& GetVote() { return m_vote; }
    SPlayerHouse& GetHouse() { return m_house; }
    SPlayerLeague& GetLeague() { return m_league; }
    SPlayerMarriager& GetMarriage() { return m_marriager; }
    SPlayerAchievement& GetAchievement() { return m_achievement; }
    SPlayerTitle& GetTitle() { return m_title; }
    STalentList& GetTalent() { return m_talent; }
    SCreatureList& GetCreatureList() { return m_creatures; }
    SRideList& GetRideList() { return m_rides; }
    SPlayerSale& GetPlayerSale() { return m_sale; }
    SPlayerSigngup& GetDailySignup() { return m_signup; }
    SPlayerCreatureViewer& GetCreatureViewer() { return m_creatureViewer; }
    SPlayerConstellation& GetConstellation() { return m_constellation; }
    SPrayer& GetPrayer() { return m_prayer; }
    SPlayerIBProvider& GetIBProvider() { return m_ibProvider; }
    SPlayerFirstGift& GetFirstGift() { return m_firstGift; }
    SPlayerTreasureBowl& GetTreasureBowl() { return m_treasureBowl; }
    SPlayerAnswer& GetAnswer() { return m_answer; }
    SPlayerRideViewer& GetRideViewer() { return m_rideViewer; }
    SPlayerMarriageCooper& GetMarriageCooperate() { return m_marriageCooper; }
    SPlayerCoolDownAgent& GetCDAgent() { return m_coolDown; }
    SWPlayerDBMgr& GetDBMgr() { return m_dbMgr; }
    SWPlayerMessager& GetMessager() { return m_messager; }
    SWPlayerSyncMgr& GetSyncMgr() { return m_syncMgr; }
    SWPlayerAutoAction& GetAutoAction() { return m_autoAction; }
    SWPlayerActionDelayer& GetActionDelayer() { return m_actionDelayer; }
    SWPlayerSvrUIState& GetSvrUIState() { return m_svrUIState; }
    SWPlayerDialogue& GetDialoguer() { return m_dialogue; }
    SWPlayerChater& GetChater() { return m_chater; }
    SWPlayerTeamAgent& GetTeam() { return m_team; }
    SWPlayerFriendAgent& GetFriends() { return m_friends; }
    SWPlayerMailAgent& GetMails() { return m_mails; }
    SWPlayerVerify& GetVerify() { return m_verify; }
    SWPlayerAucAgent& GetAucAgent() { return m_auction; }
    SWPlayerInstance& GetInstanceAgent() { return m_instance; }
    SWPlayerStat& GetStat() { return m_stat; }
    SWPlayerSpyer& GetSpyer() { return m_spyer; }
    SWPlayerSignuper& GetSignuper() { return m_signuper; }
    SWPlayerRankAgent& GetRankAgent() { return m_rankAgent; }
    SWPlayerIBAgent& GetIBAgent() { return m_ibAgent; }
    SWPlayerIBShopAgent& GetIBShopAgent() { return m_ibShopAgent; }
    SWPlayerAntienthral& GetAntienthral() { return m_antienthral; }
    SWPlayerGMAgent& GetGMAgent() { return m_gmAgent; }
    SWPlayerGifter& GetGifter() { return m_gifter; }

private:
    void OnForbidActChged(u32 type, u32 enable);
    // World integers 11 and 12 and ranking scores 9 and 10 from both purses.
    void MirrorMoney();
    void ResetTransTasks() { m_transTasks.clear(); }

    // Read in place by the router: the first field is the pool index, the second the player id.
    i32 m_poolIndex = -1;
    u32 m_playerId = 0;
    u32 m_sessionUid = 0;
    i32 m_npcIndex = -1;
    SLUUID m_uuid;
    char m_name[17] = {};
    u32 m_ip = 0;
    u32 m_gmFlag = 0;
    char m_account[32] = {};
    u32 m_attrs[kPlayerAttrNum] = {};
    u32 m_chatBanEnd = 0;
    SCWPlayerShrData* m_shared = nullptr;

    // Components 1..36.
    SPlayerExp m_exp;
    SPlayerItemList m_itemList;
    SPlayerBuySell m_buySell;
    SPlayerTask m_task;
    SPlayerFight m_fight;
    SPlayerTrade m_trade;
    SPlayerShortCut m_shortCut;
    SPlayerItemViewer m_itemViewer;
    SPlayerMovie m_movie;
    SPlayerFatigue m_fatigue;
    SPlayerInstanceChoicer m_instChoicer;
    SPlayerGodViewer m_godViewer;
    SPlayerComInvite m_comInvite;
    SPlayerCompound m_compound;
    SPlayerBattleMan m_battleMan;
    SPlayerVote m_vote;
    SPlayerHouse m_house;
    SPlayerLeague m_league;
    SPlayerMarriager m_marriager;
    SPlayerAchievement m_achievement;
    SPlayerTitle m_title;
    STalentList m_talent;
    SCreatureList m_creatures;
    SRideList m_rides;
    SPlayerSale m_sale;
    SPlayerSigngup m_signup;
    SPlayerCreatureViewer m_creatureViewer;
    SPlayerConstellation m_constellation;
    SPrayer m_prayer;
    SPlayerIBProvider m_ibProvider;
    SPlayerFirstGift m_firstGift;
    SPlayerTreasureBowl m_treasureBowl;
    SPlayerAnswer m_answer;
    SPlayerRideViewer m_rideViewer;
    SPlayerMarriageCooper m_marriageCooper;
    SPlayerCoolDownAgent m_coolDown;

    // Scalar state.
    u32 m_overweight = 0;
    u32 m_lastOffline = 0;
    u32 m_createTime = 0;
    u32 m_loginTime = 0;
    u32 m_gameTime = 0;
    u32 m_spyLv = 0;
    u32 m_tick = 0;
    u32 m_dead = 0;
    i32 m_reserve = -1;
    u32 m_lastHitTime = 0;
    u32 m_onlineBonusDay = 0;
    u32 m_ownerCheckTime = 0;
    u32 m_userInput[4] = {};
    u32 m_pkVal = 0;
    u8 m_moved = 0;
    u32 m_state = SPS_LOADING;
    u32 m_scheduleType = 0;
    std::list<SPlayerTransPoint> m_transTasks;
    u32 m_attached = 0;
    u32 m_canRemove = 1;
    u32 m_finalSaveQueued = 0;
    u32 m_leftGame = 0;
    u32 m_logoutKind = SPLK_PLAIN;
    u32 m_transTries = 0;
    u32 m_mapReadyWait = 0;
    u32 m_enterMapTime = 0;
    u8 m_actionCounts[SPAT_COUNT] = {};
    u32 m_counters[SPC_COUNT] = {};
    u32 m_monitorMask = 0;
    u32 m_autoCastFlags = 0;

    // Positions.
    SWorldPos m_enterPos;
    SWorldPos m_savedPos;
    SWorldPos m_transTarget;
    SWorldPos m_returnPos;
    SWorldPos m_revivePreset;
    i32 m_revivePoint = 0;
    SWorldPos m_instRemPos;
    SWorldPos m_lastSavedPos;
    SPlayerLogicPos m_localRevive;

    // Components 37..59.
    SWPlayerDBMgr m_dbMgr;
    SWPlayerMessager m_messager;
    SWPlayerSyncMgr m_syncMgr;
    SWPlayerAutoAction m_autoAction;
    SWPlayerActionDelayer m_actionDelayer;
    SWPlayerSvrUIState m_svrUIState;
    SWPlayerDialogue m_dialogue;
    SWPlayerChater m_chater;
    SWPlayerTeamAgent m_team;
    SWPlayerFriendAgent m_friends;
    SWPlayerMailAgent m_mails;
    SWPlayerVerify m_verify;
    SWPlayerAucAgent m_auction;
    SWPlayerInstance m_instance;
    SWPlayerStat m_stat;
    SWPlayerSpyer m_spyer;
    SWPlayerSignuper m_signuper;
    SWPlayerRankAgent m_rankAgent;
    SWPlayerIBAgent m_ibAgent;
    SWPlayerIBShopAgent m_ibShopAgent;
    SWPlayerAntienthral m_antienthral;
    SWPlayerGMAgent m_gmAgent;
    SWPlayerGifter m_gifter;
};

// The player object in pool slot index when it holds a valid player (SGetValidPlayer); else null. World
// runners.
SPlayer* SGetPlayerByIndex(i32 index);
// The block size of the player pool: the object and the 4 bytes that align it in its block.
constexpr u32 SPlayerPoolBlockSize() { return static_cast<u32>(sizeof(SPlayer)) + 4; }

// The router's and sender's view of the players, for SSetWorldPlayerOps.
SWorldPlayerOps SGetWorldPlayerOps();
// The items' view of their owners, for SSetItemOwnerOps.
SItemOwnerOps SGetItemOwnerOps();
// The game-event log helpers' readers of players, items, rides and creatures, for SSetLogicLogAccessors.
struct SLogicLogAccessors;
const SLogicLogAccessors* SGetLogicLogAccessors();
// Installs what the actors ask of their players (SSetNpcPlayerOps). Any thread, before the worlds run.
void SInstallNpcPlayerOps();
