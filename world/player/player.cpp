/*
 * Runs a player's session in a pooled slot. Init resets the slot, Online starts the database load,
 * OnDBLoadReady picks the target position, and AttachWorld puts the player on a map and lets
 * ExchangeDone enter the game. Leaving starts in ToLogout, which marks the state and asks the
 * transport; Offline hands over the last save, DettachWorld undoes the attach and Unit empties the
 * slot. The flags m_state, m_attached, m_finalSaveQueued and m_canRemove carry this sequence from
 * call to call. The functions at the end adapt players to the tables of function pointers that
 * other modules call.
 */
#include "world/player/player.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/map/map.h"
#include "world/player/playerset.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"
#include "world/player/player_cfg.h"
#include "world/player/player_event_rows.h"
#include "world/player/wplayer_trans.h"
#include "world/statistic/world_statistic.h"

namespace {

// Shared by all slots, so a slot that is used again still gets a session number of its own.
std::atomic<u32> g_NextSessionUid{0};

// The running-log level of player lines, and the level the world uses for failed transfers.
constexpr int kLogLevel = 1;
constexpr int kLogLevelTrans = 4;

void Log(const char* text, int level) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, level);
}

void ResetPos(SWorldPos& p) { p = SWorldPos(); }

// Clamps a 64-bit sum to the largest u32, so that a counter sticks at its top instead of starting
// again from a small number.
u32 Saturate(u64 v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(v); }

}  // namespace

SPlayer::SPlayer() = default;

// ---- life cycle ----

u32 SPlayer::Init(u32 playerId, const char* roleName, i32 poolIndex, const SLUUID& uuid, IConnection* conn,
                  SCWPlayerShrData* shared) {
    m_poolIndex = poolIndex;
    m_playerId = playerId;
    u32 uid;
    // After 0xFFFFFFFF the counter wraps and the sum gives 0; the loop then draws again, so no
    // session is numbered 0. Relaxed order is enough because only the number's uniqueness matters
    // and no other data is published with it.
    do {
        uid = g_NextSessionUid.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (uid == 0);
    m_sessionUid = uid;
    m_npcIndex = -1;
    m_uuid = uuid;
    std::memset(m_name, 0, sizeof m_name);
    // The length is capped at one byte less than the zeroed array, so a long name is cut but stays
    // terminated. A null name leaves the empty string.
    if (roleName) std::memcpy(m_name, roleName, strnlen(roleName, sizeof m_name - 1));
    m_ip = 0;
    m_gmFlag = 0;
    std::memset(m_account, 0, sizeof m_account);
    std::memset(m_attrs, 0, sizeof m_attrs);
    m_chatBanEnd = 0;

    // The parts are given the pool index, not a pointer to the player. It has to be the index of
    // this very slot, or they would work for another player.
    m_exp.Init(poolIndex);
    m_itemList.Init(poolIndex);
    m_buySell.Init(poolIndex);
    m_task.Init(poolIndex);
    m_fight.Init(poolIndex);
    m_trade.Init(poolIndex);
    m_shortCut.Init(poolIndex);
    m_itemViewer.Init(poolIndex);
    m_movie.Init(poolIndex);
    m_fatigue.Init(poolIndex);
    m_instChoicer.Init(poolIndex);
    m_godViewer.Init(poolIndex);
    m_comInvite.Init(poolIndex);
    m_compound.Init(poolIndex);
    m_battleMan.Init(poolIndex);
    m_vote.Init(poolIndex);
    m_house.Init(poolIndex);
    m_league.Init(poolIndex);
    m_marriager.Init(poolIndex);
    m_achievement.Init(poolIndex);
    m_title.Init(poolIndex);
    m_talent.Init(poolIndex);
    m_creatures.Init(poolIndex);
    m_rides.Init(poolIndex);
    m_sale.Init(poolIndex);
    m_signup.Init(poolIndex);
    m_creatureViewer.Init(poolIndex);
    m_constellation.Init(poolIndex);
    m_prayer.Init(poolIndex);
    m_ibProvider.Init(poolIndex);
    m_firstGift.Init(poolIndex);
    m_treasureBowl.Init(poolIndex);
    m_answer.Init(poolIndex);
    m_rideViewer.Init(poolIndex);
    m_marriageCooper.Init(poolIndex);
    m_coolDown.Init(poolIndex);

    u32 now = static_cast<u32>(SUnixTimeStamp());
    m_overweight = 0;
    m_lastOffline = m_createTime = 0;
    m_loginTime = now;
    m_gameTime = m_spyLv = m_tick = m_dead = 0;
    m_reserve = -1;
    m_lastHitTime = m_onlineBonusDay = 0;
    m_ownerCheckTime = now;
    m_userInput[0] = m_userInput[1] = 0;
    m_userInput[2] = SGetMilliSecondes();
    m_userInput[3] = 0;
    m_pkVal = 0;
    m_moved = 0;
    // Online and OnDBLoadReady act only in this state; ExchangeDone ends it.
    m_state = SPS_LOADING;
    m_scheduleType = 0;
    m_transTasks.clear();
    m_attached = 0;
    // No final save is pending yet, so nothing holds the slot. Offline clears the flag when it
    // queues that save, and OnDBFinalSaveReady sets it again.
    m_canRemove = 1;
    m_finalSaveQueued = 0;
    m_leftGame = 0;
    m_logoutKind = SPLK_PLAIN;
    m_transTries = m_mapReadyWait = 0;
    std::memset(m_actionCounts, 0, sizeof m_actionCounts);
    std::memset(m_counters, 0, sizeof m_counters);
    m_monitorMask = m_autoCastFlags = 0;
    for (SWorldPos* p : {&m_enterPos, &m_savedPos, &m_transTarget, &m_returnPos, &m_revivePreset, &m_instRemPos})
        ResetPos(*p);
    m_localRevive = SPlayerLogicPos();

    ChgFlags(64, 0);
    m_shared = shared;
    // Has to follow the memset of m_actionCounts, which would wipe this forbid. It raises the
    // count from 0 to 1; OnEnterGame lifts it for a new role.
    EnableAction(SPAT_SYSCHECK, 0);
    m_attrs[10] = 0xFFFFFFFFu;

    m_dbMgr.Init(poolIndex);
    m_messager.Init(poolIndex, conn, 1);
    m_syncMgr.Init(poolIndex);
    m_autoAction.Init(poolIndex);
    m_actionDelayer.Init(poolIndex);
    m_svrUIState.Init(poolIndex);
    m_dialogue.Init(poolIndex);
    m_chater.Init(poolIndex);
    m_team.Init(poolIndex);
    m_friends.Init(poolIndex);
    m_mails.Init(poolIndex);
    m_auction.Init(poolIndex);
    m_instance.Init(poolIndex);
    m_stat.Init(poolIndex);
    m_spyer.Init(poolIndex);
    m_signuper.Init(poolIndex);
    m_rankAgent.Init(poolIndex);
    m_ibAgent.Init(poolIndex);
    m_ibShopAgent.Init(poolIndex);
    m_antienthral.Init(poolIndex);
    m_gmAgent.Init(poolIndex);
    m_gifter.Init(poolIndex);
    m_verify.Init(poolIndex);
    return 1;
}

// The whole array is cleared first, so a shorter account leaves no tail of the previous one. Null
// clears it, and a text that is too long is cut with its terminator kept.
void SPlayer::SetAccount(const char* account) {
    std::memset(m_account, 0, sizeof m_account);
    if (account) std::memcpy(m_account, account, strnlen(account, sizeof m_account - 1));
}

// Runs only while loading. If the player message cannot be sent, no load is started and 0 tells
// the caller so.
u32 SPlayer::Online() {
    if (m_state != SPS_LOADING) return 0;
    if (!SendCurPlayerMsg()) return 0;
    return m_dbMgr.LoadAll();
}

void SPlayer::ProcessDBRet(IProcResult* result) { m_dbMgr.ProcessDBRet(result); }

// Called when the stored data is in place. A late call, after the player has entered the game or
// begun to leave, is ignored.
void SPlayer::OnDBLoadReady() {
    if (m_state != SPS_LOADING) return;
    SMapTemplateQueryer tpl(m_savedPos.mapId);
    const SWorldPos& e = m_enterPos;
    // Channels are numbered anew in every run: the one to enter is the center's choice of this hand-off.
    if (!tpl.IsValid() || tpl.GetInt(9) == 0)
        m_savedPos.instanceId = e.mapId == m_savedPos.mapId ? e.instanceId : 0;
    // A hand-off position counts only with a positive map id and no negative coordinate. The
    // player then goes there and the saved position becomes the way back; otherwise the saved
    // position is itself the target. Both copies are made after the channel was corrected above,
    // so they carry the corrected one.
    if (e.mapId > 0 && e.x >= 0 && e.y >= 0 && e.z >= 0) {
        m_transTarget = m_enterPos;
        m_returnPos = m_savedPos;
    } else {
        m_transTarget = m_savedPos;
    }
    // The login schedule: the target, the revive position unless visiting from another server, then a
    // failed attach.
    BeginScheduleTrans(2);
    AddScheduleTrans(0);
    if (!IsSvrExchging()) AddScheduleTrans(3);
    AddScheduleTrans(4);
    AttachWorld();
}

// m_attached is set only once AttachMap has succeeded, so after a failure DettachWorld has nothing
// to undo and Offline saves nothing.
void SPlayer::AttachWorld() {
    if (m_attached) return;
    // Without a place in the world the player was kicked or handed to the transport.
    if (!AttachMap()) return;
    // The team id is read from the avatar and is 0 without one, so this test belongs after
    // AttachMap.
    if (GetTeamId() != 0) m_team.RegInWorld();
    m_attached = 1;
    m_dbMgr.AttachWorld();
    m_messager.AttachWorld();
    m_league.AttachWolrd();
    ExchangeDone();
}

// Only the first arrival finds the loading state and enters the game. The state changes before
// OnEnterGame, so code called from there already sees the player in the game. The transport is
// told after each arrival.
void SPlayer::ExchangeDone() {
    if (m_state == SPS_LOADING) {
        m_state = SPS_INGAME;
        OnEnterGame();
    }
    if (SWorldPlayerTransport* t = SGetWorldPlayerTransport()) t->NotiTransDone(m_playerId);
    if (SNpc* npc = GetNpc()) npc->RefreshTrap();
}

namespace {

// Calls PlayerEvent.<fn>(player[, n]); a missing function does nothing.
void CallPlayerEvent(SPlayer* p, const char* fn, const i32* arg) {
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    SScriptCallHelper call(env, SSDataPath("PlayerEvent", fn), 0);
    if (!call.IsReady()) return;
    // The arguments are pushed in the order the script receives them, the player first and then
    // the optional number. If either push fails the function is not called.
    if (!env->PushVal(SSCRIPTOBJARG{p, "SPlayer"})) return;
    if (arg && !env->PushVal(*arg)) return;
    call.DoCall();
}

}  // namespace


// Runs once per session, from ExchangeDone. Bits of task value 1 serve as marks that outlast this
// call: 18 for the first entry of a role and 22 for the mount.
void SPlayer::OnEnterGame() {
    CallPlayerEvent(this, "OnEnterGame", nullptr);
    SendSyncEnd();
    // The mark is set at the end of the block, so the new-role script still finds it unset.
    // Lifting the forbid here balances the one Init placed; for a role already marked it stays in
    // force.
    if (!m_task.GetTaskValBit(1, 18)) {
        CallPlayerEvent(this, "OnNewRole", nullptr);
        EnableAction(SPAT_SYSCHECK, 1);
        SendClientScript("ChkSys");
        m_task.ChgTaskValBit(1, 18, 1);
    }
    SendPosToCenter();
    // Must come before ReqOnlineStatus below, which passes the address on; until now it holds the
    // 0 from Init.
    m_ip = m_messager.GetIp();
    m_dbMgr.Online();
    // The life test below reads the avatar, so the data manager has to be through with it by then.
    m_dbMgr.OnEnterGame();
    // A role that left the game dead comes back alive at its revive point, whatever life its row holds; one
    // without the flag is taken for dead by its life, which is the avatar's only once the data manager has
    // entered it (a new role, or an avatar that holds no life at all, has none to have lost).
    if (SNpc* npc = GetNpc())
        if (m_dead || (!IsFirstLogin() && npc->GetLife() < 1 && npc->GetLifeUpLimit(compound_current_idx) >= 1))
            ExcRevive(player_revive_remote, 1);
    if (m_spyer.IsNeedRecordAction(SPST_ENTERGAME)) {
        SStringRes* res = SGetStringRes();
        m_spyer.RecordPlayerAction(SPST_ENTERGAME, res ? res->PlayerResString(7) : "");
    }
    if (SNpc* npc = GetNpc()) npc->ChgPKMode(1);
    m_antienthral.Online();
    m_itemList.Online();
    m_gmAgent.Online();
    m_signup.Online();
    m_ibAgent.UpdIB();
    m_constellation.Online();
    m_league.Online();
    m_rankAgent.Online();
    m_prayer.Online();
    m_answer.Online();
    // A configured id of 0 means that no status is given at login.
    if (const u32 buff = static_cast<u32>(SGetPlayerComVar(PCV_PLAYER_ONLINE_BUFFID))) AddStatus(buff);
    // Once per role the mount is refilled; the mount list holds no mount yet.
    if (!m_task.GetTaskValBit(1, 22)) m_task.ChgTaskValBit(1, 22, 1);
    ReqOnlineStatus();
    ChkContiOnlineTime();
    m_firstGift.Online();
    m_creatures.Online();
    m_coolDown.Online();
    m_battleMan.OnEnterGame();
}

// The 6-byte context holds a 1, the operation and, from offset 2, the player id. The id is copied
// bytewise because that offset is not aligned for a u32.
void SPlayer::ReqOnlineStatus() {
    u8 ctx[6] = {1, SPDBOP_ONLINESTATE};
    std::memcpy(ctx + 2, &m_playerId, 4);
    SDBGetSpecialStatus(m_ip, ctx, sizeof ctx, GetDBIndex());
}

// A leaving player's messages are no longer handled. A lost connection is turned into a kick,
// which sets the leaving state, so the next call returns at the first test.
void SPlayer::MsgRoutine(u32 nowMs) {
    if (m_state == SPS_LEAVING) return;
    if (!m_messager.IsConnecting()) {
        Kick(SPKR_DISCONNECT);
        return;
    }
    m_messager.ProcessClientMsg(nowMs);
}

// ---- ways to leave ----

void SPlayer::ToLogout() {
    // Makes repeated requests harmless: the status event fires and the transport is asked once.
    // The event is raised before the state changes, while the player still counts as in the game.
    if (m_state == SPS_LEAVING) return;
    if (SNpc* npc = GetNpc()) npc->GetStatusList()->OnCommonEvent(19, 0, 0);
    m_state = SPS_LEAVING;
    if (SWorldPlayerTransport* t = SGetWorldPlayerTransport()) t->ReqLogout(m_playerId);
}

// The connection is told the reason before the logout begins. ToLogout does nothing for a player
// who is already leaving, but the reason is still passed on.
void SPlayer::Kick(i32 reason) {
    m_messager.Kick(reason);
    ToLogout();
}

// The team and the map hear of the request before Kick starts the logout, while the avatar is
// still in its place. The remembered instance position is dropped, unlike on a return to the role
// list.
void SPlayer::ReqLogout() {
    m_logoutKind = SPLK_PLAIN;
    ResetPos(m_instRemPos);
    m_team.ReqLeave();
    if (SMap* map = GetMap()) map->OnPlayerReqLeave(this);
    Kick(SPKR_LOGOUT);
}

void SPlayer::ReqLogoutToRoleLs() {
    // A visitor from another server has no role list here, so the request becomes a return to the
    // home server and this method starts no logout of its own.
    if (IsSvrExchging()) {
        ReqExchgBackSvr(1);
        return;
    }
    m_logoutKind = SPLK_ROLELIST;
    m_team.ReqLeave();
    if (SMap* map = GetMap()) map->OnPlayerReqLeave(this);
    // Goes straight to ToLogout, without a kick, because DettachWorld still has to send this
    // client the script that takes it back to the role list.
    ToLogout();
}

void SPlayer::CmdExchgeSvr() {
    // Tested before anything is written, so a logout already under way keeps the kind it was
    // started with.
    if (m_state == SPS_LEAVING) return;
    m_logoutKind = SPLK_SVREXCHANGE;
    ResetPos(m_instRemPos);
    m_messager.ExchgeSvr();
    ToLogout();
}

void SPlayer::OnTransReqFailed() {
    Kick(SPKR_TRANSFAILED);
    char line[64];
    std::snprintf(line, sizeof line, "%s OnTransReqFailed wrong kick\n", m_name);
    Log(line, kLogLevelTrans);
}

// ---- the leave chain ----

u32 SPlayer::Offline() {
    // A save handed over before (a repeated logout request) still stands.
    if (m_finalSaveQueued) return 1;
    // A player who never reached the world has nothing to save. The 1 lets the leave chain go on.
    if (!m_attached) return 1;
    // SaveAll may fail and Offline be called again; the flag keeps the leave steps and their
    // script from running twice.
    if (!m_leftGame) {
        m_leftGame = 1;
        OnLeaveGame();
    }
    m_stat.Save();
    // On failure nothing has been cleared yet, so a later call can still save the full data.
    if (!m_dbMgr.SaveAll(1)) return 0;
    m_finalSaveQueued = 1;
    // From here the slot has to wait for OnDBFinalSaveReady, or it could be given away while its
    // save is still running.
    m_canRemove = 0;
    // The loaded marks and the items go only after SaveAll has taken the data; cleared earlier,
    // they would be missing from the save.
    m_dbMgr.ClearLoaded();
    m_itemList.Clear();
    m_creatures.Offline();
    return 1;
}

// Offline calls this before the final save, so whatever cancelling the trade or closing the sale
// does to the player's goods is done by then. The script runs after these parts have closed.
void SPlayer::OnLeaveGame() {
    if (GetMap()) OnLeaveMap();
    m_trade.Cancel(1);
    m_itemList.ChkMapDrop();
    m_svrUIState.OnLeaveGame();
    // A stall or view that a script opened outside the UI state closes too, while its viewers can be told.
    m_sale.CloseSale();
    m_dialogue.UnregDialogueNpc();
    m_rankAgent.Offline();
    m_answer.Offline();
    m_league.Offline();
    CallPlayerEvent(this, "OnLeaveGame", nullptr);
    if (m_spyer.IsNeedRecordAction(SPST_LEAVEGAME)) {
        SStringRes* res = SGetStringRes();
        m_spyer.RecordPlayerAction(SPST_LEAVEGAME, res ? res->PlayerResString(20) : "");
    }
}

// A report that comes while the player is not leaving must not free the slot.
void SPlayer::OnDBFinalSaveReady() {
    if (m_state == SPS_LEAVING) m_canRemove = 1;
}

// Undoes AttachWorld in the opposite order. The team goes first because its id is read from the
// avatar, which has to be there still.
void SPlayer::DettachWorld() {
    if (!m_attached) return;
    if (GetTeamId() != 0) m_team.UnRegInWorld();
    DettachMap();
    // Has to be sent before the messager is detached two lines below.
    if (m_state == SPS_LEAVING && m_logoutKind == SPLK_ROLELIST) SendClientScript("PrExit2Ls");
    m_league.DettachWolrd();
    m_messager.DettachWorld();
    m_dbMgr.DettachWorld();
    m_attached = 0;
}

void SPlayer::Unit() {
    // The avatar is destroyed while the parts are still set up, and its index is reset so that
    // GetNpc cannot return whatever takes that place next.
    if (GetNpc()) {
        if (SNpcSet* set = SGetNpcSet()) set->Destroy(m_npcIndex);
        m_npcIndex = -1;
    }
    m_coolDown.Unit();
    m_marriageCooper.Unit();
    m_rideViewer.Unit();
    m_exp.Unit();
    m_sale.Unit();
    m_itemList.Unit();
    m_buySell.Unit();
    m_task.Unit();
    m_fight.Unit();
    m_trade.Unit();
    m_shortCut.Unit();
    m_itemViewer.Unit();
    m_movie.Unit();
    m_fatigue.Unit();
    m_instChoicer.Unit();
    m_godViewer.Unit();
    m_comInvite.Unit();
    m_compound.Unit();
    m_battleMan.Unit();
    m_vote.Unit();
    m_house.Unit();
    m_league.Unit();
    m_marriager.Unit();
    m_achievement.Unit();
    m_title.Unit();
    m_talent.Unit();
    m_creatures.Unit();
    m_rides.Unit();
    m_signup.Unit();
    m_creatureViewer.Unit();
    m_constellation.Unit();
    m_ibProvider.Unit();
    m_firstGift.Unit();
    m_treasureBowl.Unit();
    m_answer.Unit();
    m_transTasks.clear();
    m_dbMgr.Unit();
    m_verify.Unit();
    m_messager.Unit();
    m_syncMgr.Unit();
    m_autoAction.Unit();
    m_actionDelayer.Unit();
    m_svrUIState.Unit();
    m_dialogue.Unit();
    m_chater.Unit();
    m_team.Unit();
    m_friends.Unit();
    m_mails.Unit();
    m_auction.Unit();
    m_instance.Unit();
    m_stat.Unit();
    m_spyer.Unit();
    m_signuper.Unit();
    m_rankAgent.Unit();
    m_ibAgent.Unit();
    m_ibShopAgent.Unit();
    m_antienthral.Unit();
    m_gmAgent.Unit();
    m_shared = nullptr;
    // Cleared at the end, so the id and the pool index are still in place while the parts shut
    // down.
    m_playerId = 0;
    m_poolIndex = -1;
}

// ---- counters and action types ----

u32 SPlayer::IncCounter(u32 idx, u32 n) {
    if (idx >= SPC_COUNT) return 0;
    // The sum is formed in 64 bits before it is clamped: 0xFFFFFFF0 plus 0x20 gives 0xFFFFFFFF,
    // where 32 bits would wrap to 0x10.
    m_counters[idx] = Saturate(static_cast<u64>(m_counters[idx]) + n);
    return m_counters[idx];
}

u32 SPlayer::DecCounter(u32 idx, u32 n) {
    if (idx >= SPC_COUNT) return 0;
    // Stops at 0, so taking 5 from 3 leaves 0 and not a huge unsigned number.
    m_counters[idx] = n >= m_counters[idx] ? 0 : m_counters[idx] - n;
    return m_counters[idx];
}

void SPlayer::CleanCounter(u32 idx) {
    if (idx < SPC_COUNT) m_counters[idx] = 0;
}

// Keeps a count of forbids per action type, so that several causes can overlap. After two forbids,
// one enable leaves the count at 1 and the action still forbidden; the second brings it to 0. The
// hook is called only on the steps between 0 and 1. An enable without a forbid is ignored, and the
// count stops at 255.
void SPlayer::EnableAction(u32 type, u32 enable) {
    if (type >= SPAT_COUNT) return;
    u8& c = m_actionCounts[type];
    if (!enable) {
        if (c == 255) return;
        if (++c == 1) OnForbidActChged(type, 0);
    } else {
        if (c == 0) return;
        if (--c == 0) OnForbidActChged(type, 1);
    }
}

// Shows and moves are mirrored in the avatar's broadcast flags, inverted: a forbidden action sets
// its flag to 1. Without an avatar nothing is mirrored, though the count has changed.
void SPlayer::OnForbidActChged(u32 type, u32 enable) {
    SNpc* npc = GetNpc();
    if (!npc) return;
    if (type == SPAT_SHOW) npc->SetBroadcastFlag(2, enable ? 0 : 1);
    else if (type == SPAT_MOVE) npc->SetBroadcastFlag(1, enable ? 0 : 1);
}

// ---- queries ----

i32 SPlayer::GetDBIndex() const { return m_shared ? m_shared->GetCenterShrIData(SPSC_DB_INDEX) : -1; }

// The player is a visitor when this server's id differs from the home id in the shared data.
// Without shared data the answer is 0.
u32 SPlayer::IsSvrExchging() const {
    return m_shared && SGetSvrId() != m_shared->GetCenterShrIData(SPSC_HOME_SVRID) ? 1 : 0;
}

// An avatar that is no longer valid counts as none, so callers have to test for null only. The
// queries below build on this and give 0 when there is no avatar.
SNpc* SPlayer::GetNpc() const {
    SNpc* npc = m_npcIndex >= 0 ? SNpcStore::GetNpc(m_npcIndex) : nullptr;
    return npc && npc->IsValid() ? npc : nullptr;
}

SMap* SPlayer::GetMap() const {
    SNpc* npc = GetNpc();
    return npc ? npc->GetMap() : nullptr;
}

// Without an avatar the player counts as not alive, so 0 does not prove a death.
u32 SPlayer::IsAlive() const {
    SNpc* npc = GetNpc();
    return npc && !npc->IsDead() ? 1 : 0;
}

i32 SPlayer::GetLevel() const {
    SNpc* npc = GetNpc();
    return npc ? npc->GetLevel() : 0;
}

i32 SPlayer::GetProf() const {
    SNpc* npc = GetNpc();
    return npc ? npc->GetProf() : 0;
}

i32 SPlayer::GetSex() const {
    SNpc* npc = GetNpc();
    return npc ? npc->GetSex() : 0;
}

u32 SPlayer::GetTeamId() const {
    SNpc* npc = GetNpc();
    return npc ? npc->GetUnaryAttr(2) : 0;
}

void SPlayer::SetTeamId(u32 id) {
    SNpc* npc = GetNpc();
    if (!npc) return;
    // The old id is read before it is overwritten, since the map keeps its members per team. Going
    // from team 5 to 8 reports -1 for 5 and +1 for 8; leaving for 0 reports only the -1. Setting
    // the same id again must not count twice.
    u32 old = npc->GetUnaryAttr(2);
    npc->SetUnaryAttr(2, id);
    if (old == id) return;
    if (SMap* map = npc->GetMap()) {
        if (old != 0) map->OnLocalTeamMembChg(old, -1);
        if (id != 0) map->OnLocalTeamMembChg(id, 1);
    }
}

// A player without a team counts as a group of one.
i32 SPlayer::GetRltPlayerCnt() const { return GetTeamId() == 0 ? 1 : m_team.GetMemberCnt(); }

// A player without a team is the head of a group of one, so callers need no separate test for that
// case.
u32 SPlayer::IsUnitCap() const { return GetTeamId() == 0 ? 1 : m_team.IsLeader(); }

// A player with no map is busy, and so is one on a map whose type is not 0.
u32 SPlayer::IsBusy() const {
    SMap* map = GetMap();
    return !map || map->GetType() != 0 ? 1 : 0;
}

// The activity value in the shared data, a forbid or a running gaming instance each rule it out.
// Missing shared data or a missing map does not.
u32 SPlayer::CanJoinActivity() const {
    if (m_shared && m_shared->GetWorldShrIData(SPSW_ACTIVITY) != 0) return 0;
    if (!IsActionEnabled(SPAT_ACTIVITY)) return 0;
    SMap* map = GetMap();
    return map && map->IsGamingInstance() ? 0 : 1;
}

// In seconds, counted from the time Init stored, so a change of map does not restart it.
u32 SPlayer::GetOnlineTime() const { return static_cast<u32>(SUnixTimeStamp()) - m_loginTime; }

// In milliseconds. The unsigned difference stays right when the clock wraps once between the two
// readings.
u32 SPlayer::GetEnterMapDeltaTime() const { return SGetMilliSecondes() - m_enterMapTime; }


void SPlayer::ProcessSysReport(const u8*, int) { EnableAction(SPAT_SYSCHECK, 0); }

// Runs a chunk with this player as the global "Me". There is no early return after the globals are
// unlocked, so they are locked again whether the chunk succeeds or fails.
u32 SPlayer::ExcScript(const char* code) {
    IScriptEnv* env = SGetScriptEnv();
    if (!env || !code) return 0;
    i32 top = env->GetTopIdx();
    // The world's globals are locked once its modules run; the chunk and "Me" may write them.
    env->EnableGlobalDataModify(1);
    u32 ok = 0;
    if (env->PushVal(SSCRIPTOBJARG{this, "SPlayer"}) && env->SetGlobal("Me")) ok = env->DoString(code) ? 1 : 0;
    // The first reset drops what the chunk left on the stack. "Me" is then overwritten, so that a
    // later chunk does not find this player in it, and the stack goes back to the height it had at
    // the start.
    env->SetTopIdx(top);
    env->PushVal();
    env->SetGlobal("Me");
    env->SetTopIdx(top);
    env->EnableGlobalDataModify(0);
    return ok;
}

void SPlayer::DumpCurState() {
    SWorldPlayerTransport* t = SGetWorldPlayerTransport();
    char line[256];
    // The request state is printed as 0 when there is no transport.
    std::snprintf(line, sizeof line, "%s CurState:%d Req:%d IsCon:%d CurP:%u CurT:%u\n", m_name,
                  static_cast<int>(m_state), t ? static_cast<int>(t->TransState(m_playerId)) : 0,
                  static_cast<int>(m_messager.IsConnecting()), m_messager.GetCurPassCnt(),
                  m_messager.GetLastRecvTime());
    Log(line, kLogLevel);
    SMap* map = GetMap();
    SNpc* npc = GetNpc();
    // The second line needs both the map and the avatar; without them only the connection line is
    // logged.
    if (!map || !npc) return;
    SNpc* dir = map->GetDirector();
    std::snprintf(line, sizeof line, "%s CurMap:%u lv:%d CurDir:%u CurDirAI:%u CurDirState:%u Pos(%d,%d,%d)\n",
                  m_name, map->GetTemplateID(), map->GetLevel(), dir ? 1u : 0u, 0u, 0u, npc->GetX(), npc->GetY(),
                  npc->GetZ());
    Log(line, kLogLevel);
}

// ---- event hooks ----

void SPlayer::OnMove() {
    // Passes the move on to the parts that may have to end something because of it, such as a
    // delayed action, a trade or a dialogue.
    m_actionDelayer.OnEvent(SDAE_MOVE);
    m_svrUIState.OnMove();
    m_trade.OnMove();
    m_dialogue.OnMove();
    m_prayer.OnMove();
    m_itemList.OnMove();
    m_moved = 1;
}

void SPlayer::OnDamaged() {
    SMap* map = GetMap();
    // The attribute reset and the instance's own hook apply only inside a gaming instance; items
    // and rides are told of the damage on any map.
    if (map && map->IsGamingInstance()) {
        m_attrs[3] = 0;
        m_instance.OnDamaged();
    }
    m_itemList.OnDamaged();
    m_rides.OnRideStateChg();
}

void SPlayer::OnJoinTeam() {
    m_team.RegInWorld();
    m_instance.NotifyInstanceCondChged();
}

void SPlayer::OnLeavTeam() {
    m_team.UnRegInWorld();
    m_instance.NotifyInstanceCondChged();
}

void SPlayer::OnLifeChged(i32 v) {
    if (m_shared) m_shared->ChgWorldShrIData(SPSW_LIFE_PCT, v);
}

void SPlayer::OnManaChged(i32 v) {
    if (m_shared) m_shared->ChgWorldShrIData(SPSW_MANA_PCT, v);
}

// An unchanged value stops here, so the ranking is not sent the same score again. Without shared
// data there is nothing to compare with and the ranking is not told either.
void SPlayer::OnCombatValChged(i32 v) {
    if (!m_shared || m_shared->GetWorldShrIData(SPSW_COMBAT) == v) return;
    m_shared->ChgWorldShrIData(SPSW_COMBAT, v);
    m_rankAgent.SetScore(1, v);
}

void SPlayer::OnLevelUp(i32 lv) {
    m_stat.LvUp(1);
    CallPlayerEvent(this, "OnLvUp", &lv);
    if (m_shared) {
        m_shared->ChgWorldShrIData(SPSW_LEVEL, lv);
        m_shared->SetChangeBits(SPSW_CHG_LEVEL);
    }
    m_instance.NotifyInstanceCondChged();
    m_house.OnPlayerLvUp();
    // Without this mark the new level might not be part of the next save.
    m_dbMgr.SetDirtyFlag(SPDB_ATTRDATA, 1);
    m_creatures.OnPlayerLvUp();
    if (SWorldStatisticMgr* stat = SGetWorldStatistic()) stat->PlayerLvChg(lv, GetProf(), GetTotalGameTime());
    // Comes last and needs the avatar; the shared data, the statistics and the save mark above do
    // not depend on it. The ranking gets the level the avatar itself holds, not the argument.
    if (SNpc* npc = GetNpc()) {
        npc->ModLifeP(100);
        npc->ModManaP(100);
        m_rankAgent.SetScore(6, npc->GetLevel());
    }
}

// ---- pool access ----

SPlayer* SGetPlayerByIndex(i32 index) { return static_cast<SPlayer*>(SGetValidPlayer(index)); }

namespace {

// The table passes players as untyped pointers, so the caller must hand in a real SPlayer. A
// length of 0 or less is refused before the cast, which would turn -1 into a huge u32.
i32 SendToClient(void* player, const u8* msg, int len, u32 flag) {
    if (!msg || len <= 0) return 0;
    return static_cast<i32>(static_cast<SPlayer*>(player)->SendMsgToClient(msg, static_cast<u32>(len), flag));
}

u32 IsNeedRecordProtocol(void* player) { return static_cast<SPlayer*>(player)->GetSpyer().IsNeedRecordProtocol(); }

void RecordC2SProtocol(void* player, const u8* msg, int len) {
    static_cast<SPlayer*>(player)->GetSpyer().RecordC2SProtocol(msg, len);
}

// Like the functions below, it looks the player up by index on each call and gives a neutral
// result when there is none. The list belongs to the player, so the pointer should not be kept
// beyond the player's stay in the slot.
SPlayerItemList* OwnerItemList(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? &p->GetItemList() : nullptr;
}
const char* OwnerName(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->GetName() : "";
}
// Turns a player id into a pool index; -1 when the player is not found or no player set exists.
i32 FindOnline(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayerIdx(playerId) : -1;
}
i32 FirstOnline() {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->BeginInterator() : -1;
}
// Takes no position: the player set keeps the place of the walk that FirstOnline began, so two
// walks cannot be nested.
i32 NextOnline() {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->NextIterator() : -1;
}
const char* OwnerAccount(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->GetAccount() : "";
}
i32 OwnerDbIndex(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->GetDBIndex() : -1;
}
u32 OwnerId(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->GetPlayerId() : 0;
}
u32 OwnerTeam(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->GetTeamId() : 0;
}
// The block number is checked before it is cast to the enum, so a number out of range marks
// nothing.
void OwnerSetDirty(i32 player, u32 block) {
    if (SPlayer* p = SGetPlayerByIndex(player))
        if (block < SPDB_COUNT) p->GetDBMgr().SetDirtyFlag(static_cast<SPlayerDBMasks>(block), 1);
}
u32 OwnerPay(i32 player, i32 amount, i32 reason) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->Pay(amount, reason, 0) : 0;
}
// With a negative set the bit is only read. Otherwise it is written first, and the result is the
// bit as it stands afterwards.
u32 OwnerTaskBit(i32 player, u32 value, i32 bit, i32 set) {
    SPlayer* p = SGetPlayerByIndex(player);
    if (!p) return 0;
    if (set >= 0) p->GetTask().ChgTaskValBit(value, bit, set);
    return p->GetTask().GetTaskValBit(value, bit);
}
void OwnerWeightChanged(i32 player) {
    if (SPlayer* p = SGetPlayerByIndex(player)) p->OnWeightChged();
}
void OwnerKeepStatus(i32 player, u32 status, u32 on) {
    SPlayer* p = SGetPlayerByIndex(player);
    if (!p) return;
    if (on) p->AddStatus(status);
    else p->RmvStatus(status);
}
// The caller provides room for 24 bytes in parts. When 0 is returned neither output has been
// written.
u32 OwnerFigure(i32 player, u8* parts, u32* hair) {
    SPlayer* p = SGetPlayerByIndex(player);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc) return 0;
    for (u32 i = 0; i < 24; ++i) parts[i] = static_cast<u8>(npc->GetFigure(i));
    *hair = static_cast<u32>(npc->GetUnaryAttr(9));
    return 1;
}
// Translates the item module's keys into the player settings. The five element keys are mapped by
// their distance from the first, so the key with offset 3 reads the setting with offset 3, and
// both runs must keep the same order. An unknown key gives -1.
i32 OwnerCfg(i32 key) {
    switch (key) {
    case SILC_BOX_INITSIZE: return SGetPlayerComVar(PCV_PLAYER_BOX_INITSIZE);
    case SILC_STORE_INITSIZE: return SGetPlayerComVar(PCV_PLAYER_STORE_INITSIZE);
    case SILC_ITEMBANK_ON: return SGetPlayerComVar(PCV_PLAYER_ITEMBANK_ON);
    case SILC_COMMON_EQUIP_BUFFID: return SGetPlayerComVar(PCV_PLAYER_COMMON_EQUIP_BUFFID);
    case SILC_ELEM_BUFFID_0:
    case SILC_ELEM_BUFFID_0 + 1:
    case SILC_ELEM_BUFFID_0 + 2:
    case SILC_ELEM_BUFFID_0 + 3:
    case SILC_ELEM_BUFFID_0 + 4: return SGetPlayerComVar(PCV_PLAYER_ELEM_BUFFID_0 + (key - SILC_ELEM_BUFFID_0));
    case SILC_ABRADE_HIT_CNT: return SGetPlayerComVar(PCV_PLAYER_ABRADE_HIT_CNT);
    case SILC_GAIN_INLY_EF_BUFFID: return SGetPlayerComVar(PCV_PLAYER_COMMON_GAIN_INLY_EF_BUFFID);
    case SILC_ENHANCE_BUFFID: return SGetPlayerComVar(PCV_PLAYER_ENHANCE_BUFFID);
    case SILC_INLY_BUFFID: return SGetPlayerComVar(PCV_PLAYER_COMMON_INLY_BUFFID);
    case SILC_DEATH_ITEM_0: return SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_GENERAL);
    case SILC_DEATH_ITEM_0 + 1: return SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_DETAIL);
    case SILC_DEATH_ITEM_0 + 2: return SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_PARTICULAR);
    case SILC_DEATH_ITEM_0 + 3: return SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_LEVEL);
    default: return -1;
    }
}
void OwnerLogRmvItem(i32 player, i32 item, i32 code, i32 arg) { SPlayerEventRows::RmvItem(player, item, code, arg); }
void OwnerLogGainItem(i32 player, i32 item, i32 code, i32 count) {
    SPlayerEventRows::AddItem(player, item, code, 0, 0, count);
}
void OwnerLogEvent(i32 player, i32 event, i32 value, i64 number) {
    SLogicLogHelper::LogPlayerComEvent(player, event, value, 0, number, nullptr);
}
SNpc* OwnerAvatar(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->GetNpc() : nullptr;
}
void* OwnerObject(i32 player) { return SGetPlayerByIndex(player); }
i32 OwnerLevel(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->GetLevel() : 0;
}
i32 OwnerProf(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->GetProf() : 0;
}
i32 OwnerMainTalent(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? static_cast<i32>(p->GetMainTalent()) : 0;
}
u32 OwnerStoreOpen(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p && p->GetSvrUIState().GetCurUIType() == SPSUI_REPOSITORY ? 1 : 0;
}
void OwnerEquipScore(i32 player, i32 value) {
    if (SPlayer* p = SGetPlayerByIndex(player)) p->GetRankAgent().SetScore(7, value);
}
void OwnerIBUse(i32 player, const SLUUID& uuid) {
    if (SPlayer* p = SGetPlayerByIndex(player)) p->GetIBAgent().ReqIBUse(uuid);
}
void OwnerEquipped(i32 player, i32 item) {
    SPlayer* p = SGetPlayerByIndex(player);
    if (p) p->GetTask().OnPlayerEquip(SGetItemByIndex(item));
}
// The card of the equipment view: name, level, main talent, experience history, ranking scores 3 and 5; the
// pray rank, the further value and the league name stay 0 until their parts carry them.
void OwnerViewCard(i32 player, u8* card) {
    SPlayer* p = SGetPlayerByIndex(player);
    if (!p) return;
    // The name field is 16 bytes, zero-padded, without a terminator when the name fills it.
    std::memset(card, 0, 16);
    std::memcpy(card, p->GetName(), strnlen(p->GetName(), 16));
    // Byte 16 is not written here, nor are bytes 34 to 37; the caller has to pass a zeroed card
    // for them to read as 0.
    card[17] = static_cast<u8>(p->GetLevel());
    const u32 v[4] = {p->GetMainTalent(), p->GetHistroy(), static_cast<u32>(p->GetRankAgent().GetScore(3)), 0};
    // Four u32 values fill bytes 18 to 33 and the last score 38 to 41, so the card needs at least
    // 42 bytes. The offsets are not aligned, hence memcpy.
    std::memcpy(card + 18, v, sizeof v);
    const u32 s5 = static_cast<u32>(p->GetRankAgent().GetScore(5));
    std::memcpy(card + 38, &s5, 4);
}

u32 OwnerTaskAdd(i32 player, const SItemTemplateId& t, i32 count, i32 sub, u32 mark, u32 notify, i32 randSeed) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->TaskAddItem(t.genre, t.detailType, t.particular, t.level, count, sub, mark, notify, randSeed) : 0;
}
void OwnerCancelTrade(i32 player) {
    if (SPlayer* p = SGetPlayerByIndex(player)) p->GetTrade().Cancel(1);
}
i32 OwnerTradeState(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->GetTrade().GetState() : 0;
}
// Gives -1 both when the player is unknown and when no trade partner is set.
i32 OwnerTradePartner(i32 player) {
    SPlayer* p = SGetPlayerByIndex(player);
    SPlayer* other = p ? p->GetTrade().GetTradeTarget() : nullptr;
    return other ? other->GetIndex() : -1;
}
void OwnerTradeChanged(i32 player) {
    if (SPlayer* p = SGetPlayerByIndex(player)) p->GetTrade().UnlockOpsite();
}
void OwnerLogTradeItem(i32 giver, i32 receiver, const SItemTemplateId& id, const SLUUID& uuid, i32 count) {
    SLogicLogHelper::LogTradeItemEvent(giver, receiver, id, uuid, count, 0);
}
u32 OwnerDelayUse(i32 player, i32 ms, u32 itemId, u32 target) {
    SPlayer* p = SGetPlayerByIndex(player);
    if (!p) return 0;
    // The delayed action carries the player's index and, in its data, the item id and the target.
    // Both are stored as i32 and have to be cast back to u32 when read.
    SPlayerDelayedAction a(player, SDAT_USEITEM, ms, 3);
    a.data[0] = static_cast<i32>(itemId), a.data[1] = static_cast<i32>(target), a.data[2] = -1;
    return p->GetActionDelayer().NewAction(a, 0);
}
void OwnerSpyItem(i32 player, i32 kind, i32 stringIdx, const char* itemName) {
    if (SPlayer* p = SGetPlayerByIndex(player))
        p->GetSpyer().RecordPlayerActionStr(static_cast<SPlayerSpyType>(kind), stringIdx, itemName);
}

void OwnerSpyUse(i32 player, const char* itemName) {
    SPlayer* p = SGetPlayerByIndex(player);
    // Tested first, so the text is built only for a player whose item use is recorded. A text
    // longer than the 64-byte buffer is cut.
    if (!p || !p->GetSpyer().IsNeedRecordAction(SPST_USEITEM)) return;
    SStringRes* res = SGetStringRes();
    char text[64];
    std::snprintf(text, sizeof text, "%s %s", res ? res->PlayerResString(9) : "", itemName ? itemName : "");
    p->GetSpyer().RecordPlayerAction(SPST_USEITEM, text);
}
// Takes the player id and not the pool index: by the time a database result arrives, the slot may
// hold someone else. If the player has gone, the result is dropped.
void OwnerIBShopDbRet(u32 playerId, IProcResult* result) {
    SPlayerSet* set = SGetPlayerSet();
    if (SPlayer* p = set ? set->FindPlayer(playerId) : nullptr) p->GetIBShopAgent().ProcessDbRet(result);
}

void OwnerIBShopBought(i32 player, i32 item) {
    if (SPlayer* p = SGetPlayerByIndex(player)) p->GetDailySignup().OnGainsIBShopBuy(SGetItemByIndex(item));
}
// Without a player it returns 0 and leaves both paid amounts unwritten, so callers should preset
// them.
u32 OwnerUnionPay(i32 player, i32 amount, i32 bindReason, i32 reason, u32* paidMoney, u32* paidBind) {
    SPlayer* p = SGetPlayerByIndex(player);
    return p ? p->UnionPay(amount, bindReason, 0, reason, 0, paidMoney, paidBind) : 0;
}
u32 OwnerEarn(i32 player, i32 amount, i32 reason, u32 bound, u32 filtered) {
    SPlayer* p = SGetPlayerByIndex(player);
    if (!p) return 0;
    // The filter is applied before the kind of money is chosen, so bound and unbound gains are
    // both reduced by it.
    if (filtered) amount = p->GetAntienthral().FilterMoneyGain(amount);
    return bound ? p->BindEarn(amount, reason, 0) : p->Earn(amount, reason, 0);
}
void OwnerRepaired(i32 player, i32 item) {
    if (SPlayer* p = SGetPlayerByIndex(player)) p->GetTask().OnPlayerRepaire(SGetItemByIndex(item));
}

// The feature the player unlocked with the item password.
void OwnerLockAction(i32 player, i32 bit, u32 arg) {
    SPlayer* p = SGetPlayerByIndex(player);
    if (!p) return;
    // The meaning of arg depends on the bit: the trade request, the sale and the real-money shop
    // each take it as their own parameter, while the store, the mail and the auction ignore it.
    switch (bit) {
        case SPlayerItemList::lock_store:
            p->GetSvrUIState().OpenRepository();
            break;
        case SPlayerItemList::lock_trade:
            p->GetTrade().Request(arg);
            break;
        case SPlayerItemList::lock_mail:
            p->GetSvrUIState().OpenMail();
            break;
        case SPlayerItemList::lock_auction:
            p->GetSvrUIState().OpenAuction();
            break;
        case SPlayerItemList::lock_sale:
            p->GetSvrUIState().OpenSale(arg);
            break;
        case SPlayerItemList::lock_ibtrade:
            p->GetIBShopAgent().NotifyOpenRealMoneyShop(static_cast<i32>(arg));
            break;
        default:
            break;
    }
}

}  // namespace

// Lets the item module reach players through plain function pointers, without knowing SPlayer. The
// table holds no state and is returned by value. A new entry needs both its function above and its
// line here.
SItemOwnerOps SGetItemOwnerOps() {
    SItemOwnerOps ops;
    ops.itemList = OwnerItemList;
    ops.name = OwnerName;
    ops.findPlayer = FindOnline;
    ops.firstPlayer = FirstOnline;
    ops.nextPlayer = NextOnline;
    ops.account = OwnerAccount;
    ops.dbIndex = OwnerDbIndex;
    ops.playerId = OwnerId;
    ops.teamId = OwnerTeam;
    ops.setDirty = OwnerSetDirty;
    ops.pay = OwnerPay;
    ops.taskBit = OwnerTaskBit;
    ops.weightChanged = OwnerWeightChanged;
    ops.keepStatus = OwnerKeepStatus;
    ops.figure = OwnerFigure;
    ops.cfg = OwnerCfg;
    ops.logRmvItem = OwnerLogRmvItem;
    ops.logGainItem = OwnerLogGainItem;
    ops.logEvent = OwnerLogEvent;
    ops.avatar = OwnerAvatar;
    ops.object = OwnerObject;
    ops.level = OwnerLevel;
    ops.prof = OwnerProf;
    ops.mainTalent = OwnerMainTalent;
    ops.storeOpen = OwnerStoreOpen;
    ops.equipScore = OwnerEquipScore;
    ops.ibUse = OwnerIBUse;
    ops.equipped = OwnerEquipped;
    ops.viewCard = OwnerViewCard;
    ops.unionPay = OwnerUnionPay;
    ops.earn = OwnerEarn;
    ops.repaired = OwnerRepaired;
    ops.cancelTrade = OwnerCancelTrade;
    ops.tradeState = OwnerTradeState;
    ops.tradePartner = OwnerTradePartner;
    ops.tradeChanged = OwnerTradeChanged;
    ops.logTradeItem = OwnerLogTradeItem;
    ops.delayUse = OwnerDelayUse;
    ops.spyUse = OwnerSpyUse;
    ops.spyItem = OwnerSpyItem;
    ops.lockAction = OwnerLockAction;
    ops.taskAdd = OwnerTaskAdd;
    ops.ibShopBought = OwnerIBShopBought;
    ops.ibShopDbRet = OwnerIBShopDbRet;
    return ops;
}

// The same idea for the network side, except that these functions receive the player as a pointer
// instead of a pool index.
SWorldPlayerOps SGetWorldPlayerOps() {
    SWorldPlayerOps ops;
    ops.sendToClient = SendToClient;
    ops.isNeedRecordProtocol = IsNeedRecordProtocol;
    ops.recordC2SProtocol = RecordC2SProtocol;
    return ops;
}
