// The player's side of death and revive, and what the current map allows of them.
#include "core/server_core.h"
#include "core/string_res.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/item/item.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"

namespace {

// The map's flag bits.
constexpr u32 kMapNoReviveChoice = 4, kMapNoLeave = 16, kMapNoDefRevive = 16384;
// The user-revive mask's bits.
constexpr u32 kReviveLocal = 1, kReviveRemote = 2;

// Runs the script function fn of PlayerEvent with the player as its one argument. With no script
// environment, a call that is not ready or a failed push, it does nothing and reports nothing. The
// script may take the avatar away, so callers must fetch it again afterwards.
void CallPlayerHook(SPlayer* p, const char* fn) {
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    SScriptCallHelper call(env, SSDataPath("PlayerEvent", fn), 0);
    if (call.IsReady() && env->PushVal(SSCRIPTOBJARG{p, "SPlayer"})) call.DoCall();
}

void Spy(SWPlayerSpyer& spyer, SPlayerSpyType action, int text) {
    if (!spyer.IsNeedRecordAction(action)) return;
    SStringRes* res = SGetStringRes();
    spyer.RecordPlayerAction(action, res ? res->PlayerResString(text) : "");
}

}  // namespace

void SPlayer::OnDeath(i32) {
    SNpc* npc = GetNpc();
    if (!npc) return;
    m_rides.OnRideStateChg();
    npc->SetFightState(0, 1);
    StopCurAction();
    m_actionDelayer.OnEvent(SDAE_CANCEL);
    m_trade.Cancel(1);
    m_svrUIState.Close(SPSUI_NONE);
    // The fight state, the current and delayed actions, the trade and the server-side window are
    // dealt with before the script runs, so it does not meet a player still in the middle of them.
    // m_dead is set only after it, so the script still sees the old value.
    CallPlayerHook(this, "OnDeath");
    m_dead = 1;
    if (m_shared) m_shared->ChgWorldShrIData(SPSW_ALIVE, 0);
    Spy(m_spyer, SPST_DEATH, 22);
    // The script may have taken the avatar off its map.
    if (SMap* map = GetMap()) map->OnPlayerDeath(this);
}

void SPlayer::OnDeathComplete() { m_godViewer.Enable(1); }

void SPlayer::ExcRevive(SPlayerReviveType type, u32 force) {
    SNpc* npc = GetNpc();
    if (!npc || (!force && !npc->IsDead())) return;
    // The move comes before OnRevive, so that its script and its status apply at the place he is
    // moved to.
    if (type == player_revive_remote) ChangeToRevivePos();
    OnRevive();
    // The move or the scripts may have let the avatar go.
    npc = GetNpc();
    if (!npc) return;
    i32 fade = SGetPlayerComVar(PCV_PLAYER_FADE_DEATH_BUFFID);
    if (fade > 0) npc->GetStatusList()->RmvStatusByTemplateID(static_cast<u32>(fade));
    // Out of the death first: a dead actor's life does not change.
    npc->ForceRevive();
    npc->ModLifeV(1);
    npc->SetMinistunLinePercent(100);
}

void SPlayer::OnRevive() {
    m_godViewer.StopView();
    m_godViewer.Enable(0);
    // Cleared before the script, so the OnRevive script already finds the player marked as living.
    m_dead = 0;
    m_creatures.RevivalGuardCreature();
    CallPlayerHook(this, "OnRevive");
    if (m_shared) m_shared->ChgWorldShrIData(SPSW_ALIVE, 1);
    Spy(m_spyer, SPST_REVIVE, 23);
    if (SNpc* npc = GetNpc()) {
        npc->SetFightState(1, 1);
        i32 buff = SGetPlayerComVar(PCV_PLAYER_COMMON_REVIVE_BUFF_ID);
        if (buff > 0) AddStatus(static_cast<u32>(buff));
    }
}

void SPlayer::ReqRevive(i32 type) {
    SMap* map = GetMap();
    SNpc* npc = GetNpc();
    if (!map || !npc || !CanUserRevive()) return;
    u32 mask = map->GetUserReviveMask();
    if (type == player_revive_local) {
        if (!(mask & kReviveLocal)) return;
    } else if (type == player_revive_remote) {
        if (!(mask & kReviveRemote)) return;
    } else {
        return;
    }
    // Only the type the map names as its cost type is paid. With a cost type of local, a remote
    // revive runs at once, while a local one needs the item; without the item nothing happens and
    // the avatar stays dead.
    if (map->UserReviveCostType() != type) {
        ExcRevive(static_cast<SPlayerReviveType>(type), 0);
        return;
    }
    // A paid revive: the revive item's effect revives through ExcCostRevive.
    if (const SItem* item = FindReviveItem()) m_itemList.EatMecidine(item->GetID(), npc->GetID(), -1);
}

void SPlayer::ExcCostRevive() {
    SMap* map = GetMap();
    SNpc* npc = GetNpc();
    if (!map || !npc) return;
    npc->GetStatusList()->OnCommonEvent(24, 0, 0);
    if (!npc->IsDead()) return;
    // Local wins when both bits are set: mask 3 revives on the spot, mask 2 at the revive
    // position, and so does mask 0.
    ExcRevive(map->GetUserReviveMask() & kReviveLocal ? player_revive_local : player_revive_remote, 0);
}

void SPlayer::ReqLeave() {
    SMap* map = GetMap();
    if (!map || !map->IsInstance() || !map->OnPlayerReqLeave(this)) return;
    // A dead player is revived where he is before the map change; a living one is left alone.
    // ChangeOutMap runs in both cases, and without an avatar too.
    if (SNpc* npc = GetNpc())
        if (npc->IsDead()) ExcRevive(player_revive_local, 0);
    ChangeOutMap();
}

u32 SPlayer::CanLocalRevive() const { return GetMap() ? 1 : 0; }

u32 SPlayer::CanUserRevive() const {
    SMap* map = GetMap();
    return map && !map->ForbidUserRevive() ? 1 : 0;
}

u32 SPlayer::CanUserLeave() const {
    SMap* map = GetMap();
    return map && !(map->GetFlags() & kMapNoLeave) ? 1 : 0;
}

u32 SPlayer::IsDefReviveChoice() const {
    SMap* map = GetMap();
    // Without a map the answer is 1, the opposite of the functions around it.
    return !map || !(map->GetFlags() & kMapNoDefRevive) ? 1 : 0;
}

u32 SPlayer::IsCurCanLocalRevive() const {
    SMap* map = GetMap();
    // The flag overrules the mask: with mask 3 and flag bit 4 set, this and IsCurCanDefPRevive
    // both give 0.
    return map && !(map->GetFlags() & kMapNoReviveChoice) && (map->GetUserReviveMask() & kReviveLocal) ? 1 : 0;
}

u32 SPlayer::IsCurCanDefPRevive() const {
    SMap* map = GetMap();
    return map && !(map->GetFlags() & kMapNoReviveChoice) && (map->GetUserReviveMask() & kReviveRemote) ? 1 : 0;
}

i32 SPlayer::CountReviveItem() const {
    return m_itemList.CountItemInBox(SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_GENERAL),
                                     SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_DETAIL),
                                     SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_PARTICULAR),
                                     SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_LEVEL));
}

SItem* SPlayer::FindReviveItem() const {
    // Must use the same four variables as CountReviveItem, or an item that was counted might not
    // be found here.
    return m_itemList.FindInItemBox(SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_GENERAL),
                                    SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_DETAIL),
                                    SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_PARTICULAR),
                                    SGetPlayerComVar(PCV_PLAYER_DEATH_ITEM_LEVEL));
}
