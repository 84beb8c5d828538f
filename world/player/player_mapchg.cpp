// The player's steps of changing maps and servers: attaching to a map, moves inside the world, transfer
// schedules with their fallbacks, the hand-over of a distant destination to the transport, the map hooks and
// the client's map-loading handshake. A world that runs no map at all (a content without a map table) keeps its
// players in the world without one.
#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_core.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_loger.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/item/itemtemplate.h"
#include "world/map/map.h"
#include "world/map/map_modules.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_battleman.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_trans.h"
#include "world/society/league_map_arranger.h"
#include "world/society/leagueobj.h"
#include "world/society/playerleague.h"
#include "world/society/society_msg.h"
#include "world/society/society_modules.h"

namespace {

// The largest u32, which is also what -1 becomes when cast, so a signed index of -1 compares equal
// to it.
constexpr u32 kNoMap = 4294967295u;
constexpr int kTransLogLevel = 4;
// The status that marks a move to another map, and the revive point column of the map template.
constexpr u32 kChgMapStatus = 1217;
constexpr int kTplDefRevivePoint = 71;
constexpr u32 kSpyEnterMap = 20;
constexpr u32 kSpyLeaveMap = 21;
// The fatigue event of an instance entry.
constexpr i32 kInstanceFatigueEvent = 64;

void TransLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, kTransLogLevel);
}

// Map ids start at 1, while a coordinate of 0 is still valid. ExcScheduleTrans relies on this test
// to pass over fallbacks that have no position.
bool PosValid(const SWorldPos& p) { return p.mapId >= 1 && p.x >= 0 && p.y >= 0 && p.z >= 0; }

void Unset(SWorldPos& p) { p = SWorldPos(); }

// The map reaches the players on it through these.
SNpc* AvatarOf(SPlayer* p) { return p->GetNpc(); }
void EnterMap(SPlayer* p, SMap* m) { p->OnEnterMap(m); }
void LeaveMap(SPlayer* p, SMap* m) { p->OnLeaveMap(m); }
void EnterSync(SPlayer* p) { p->SyncCurMap(); }
void LeaveSync(SPlayer* p) { p->SyncLeaveMap(); }
void InSight(SPlayer* p, i32 npc, u32 force) { p->GetSyncMgr().AddNpcInClient(npc, force); }
// When the NPC leaves the map the player's own hook runs; when it merely goes out of range it is
// just taken off the client's list.
void OutSight(SPlayer* p, i32 npc, u32 leaveMap) {
    if (leaveMap) p->OnNpcLeaveMap(npc);
    else p->GetSyncMgr().RmvNpcInClient(npc, 0);
}
void ToMapPos(SPlayer* p, u32 map, u32 point, u32 instance, u32 mode) { p->ChangeMapToPos(map, point, instance, mode); }
u32 IdOf(SPlayer* p) { return p->GetPlayerId(); }
void SendTo(SPlayer* p, const u8* msg, u32 len) { p->SendMsgToClient(msg, len, 0); }
void KickOut(SPlayer* p) {
    // The revive comes before the move, so that the schedule built by ChangeOutMap starts with a
    // living avatar.
    if (p->IsDead()) p->ExcRevive(player_revive_local, 0);
    p->ChangeOutMap();
}

// The members of the player's team on this world, the player among them; nothing without a team.
void TeamOnWorld(SPlayer* p, std::vector<SPlayer*>& out) {
    // The registry keeps the position of the walk itself, since NextIter takes no argument.
    // Copying the members out first lets the caller act on them without a second walk disturbing
    // this one.
    const SWorldTeamRegestry* reg = p->GetTeam().GetRegestry();
    if (!p->GetTeamId() || !reg) return;
    for (SPlayer* member = reg->BeginIter(); member; member = reg->NextIter()) out.push_back(member);
}

// Runs during static initialization and fills two tables of functions, one for players and one for
// NPCs, through which the map code reaches them. The constant exists to trigger the lambda; its
// value carries no information. A new entry in either table has to be set before the matching SSet
// call below.
const bool g_mapOpsSet = [] {
    SInstallNpcPlayerOps();
    SMapPlayerOps ops{AvatarOf, EnterMap, LeaveMap, EnterSync, LeaveSync, InSight, OutSight, ToMapPos};
    ops.playerId = IdOf;
    ops.playerIndex = [](SPlayer* p) { return p->GetPoolIndex(); };
    ops.teamId = [](SPlayer* p) { return p->GetTeamId(); };
    ops.sendMsg = SendTo;
    ops.taskProc = [](SPlayer* p, u32 task) { return p->GetTask().IsTaskProc(task); };
    ops.kickOut = KickOut;
    ops.leavingWorld = [](SPlayer* p) -> u32 { return p->GetState() == SPS_LEAVING ? 1 : 0; };
    ops.teamOnWorld = TeamOnWorld;
    ops.exchangeWorld = [](SPlayer* p, const SWorldPos& pos) { return p->ToExchangeWorld(pos); };
    ops.sysMsgId = [](SPlayer* p, u32 id) {
        if (SWorldChatMgr* chat = SGetWorldChatMgr()) chat->SysMsgIdTo(p->GetPoolIndex(), id, 0, 3, 0);
    };
    ops.sysMsg = [](SPlayer* p, const char* text) { p->GetChater().SysMsg(text, 0, 3, 0); };
    ops.sysMsgArgs = [](SPlayer* p, const char* text, u32 a, u32 b) { p->GetChater().SysMsg(text, a, b, 0); };
    ops.chatRecv = [](SPlayer* p) { return p->GetChater().CanRecv(); };
    ops.moviePlay = [](SPlayer* p, u32 movie) { p->GetMovie().Play(movie); };
    ops.movieStop = [](SPlayer* p) { p->GetMovie().Stop(); };
    ops.movieStopAsked = [](SPlayer* p) { return p->GetMovie().IsStopRequested(); };
    ops.playAudio = [](SPlayer* p, u32 id, u32 arg) { p->PlayAudio(id, arg); };
    ops.stopAudio = [](SPlayer* p, u32 id) { p->StopAudio(id); };
    ops.changeMap = [](SPlayer* p, u32 map, const SLogicVector& pos, u32 instance) -> u32 {
        p->ChangeMap(map, pos.x, pos.y, pos.z, instance, 0);
        return 1;
    };
    ops.sysMsgIdArgs = [](SPlayer* p, u32 id, u32 a, u32 b) {
        p->GetChater().SysMsgID(id, a, b, "", "", "", "", 0, 2000, 1, 0);
    };
    ops.banner = [](SPlayer* p, const SMapBanner& b) {
        p->ShowBanner(b.stringId, b.time, b.a, b.texts[0], b.texts[1], b.texts[2], b.texts[3], b.b, b.c, b.d, b.f);
    };
    ops.searchInfo = [](SPlayer* p, SMapSearchInfo& out) -> u32 {
        out.name = p->GetName();
        out.level = p->GetLevel();
        out.prof = p->GetProf();
        out.league = nullptr;
        out.playerId = p->GetPlayerId();
        return 1;
    };
    ops.teamInfo = [](u32 team, SMapTeamInfo& out) -> u32 {
        SWorldTeamAgentMgr* mgr = SGetWorldTeamAgentMgr();
        const SWorldTeamRegestry* reg = mgr ? mgr->FindTeamRegistry(team) : nullptr;
        if (!reg) return 0;
        out.count = static_cast<u32>(reg->GetMemberCnt());
        out.search = reg->GetSearchText();
        out.title = reg->GetDesc();
        out.targetKind = static_cast<u8>(reg->GetDestKind());
        out.targetId = static_cast<u32>(reg->GetDestId());
        out.targetLv = static_cast<u8>(reg->GetDestLv());
        for (i32 i = 0; i < 3; ++i) out.targetExtra[i] = static_cast<u8>(reg->GetSetting(i));
        return 1;
    };
    ops.trapTo = [](SPlayer* p, u32 map, u32 revive, u32 movie, i32 teamWait) {
        p->TrapTo(map, revive, movie, teamWait, 0);
    };
    ops.openInstChoice = [](SPlayer* p, u32 choice) { p->GetInstanceChoicer().ReqOpen(choice); };
    // Takes a player id instead of a pointer and looks the player up again, because he may be gone
    // by the time an id for his instance arrives. In that case the call does nothing.
    ops.centerInstanceId = [](u32 playerId, u32 map, u32 id) {
        SPlayerSet* set = SGetPlayerSet();
        if (SPlayer* p = set ? set->FindPlayer(playerId) : nullptr) p->GetInstanceAgent().ProcessCenterInstanceID(map, id);
    };
    ops.instGameStart = [](SPlayer* p) { p->GetInstanceAgent().OnGameStart(); };
    ops.instGameEnd = [](SPlayer* p, u32 won) { p->GetInstanceAgent().OnGameEnd(won); };
    ops.instHighestHit = [](SPlayer* p) { return p->GetInstanceAgent().GetHighedHitCount(); };
    ops.instTotalScore = [](SPlayer* p) { return p->GetInstanceAgent().CalcTotalScore(); };
    ops.instKillCount = [](SPlayer* p) { return p->GetInstanceAgent().GetKillCount(); };
    ops.battleScore = [](SPlayer* p, i32 type) { return p->GetBattleMan().GetScore(type); };
    ops.battleChg = [](SPlayer* p, i32 delta, i32 type, i32 reason, i32 format) {
        p->GetBattleMan().BattleChg(delta, type, static_cast<u32>(reason), format);
    };
    ops.roleUUID = [](SPlayer* p) -> const char* { return p->GetUUIDStr(); };
    ops.centerWord9 = [](SPlayer* p) -> i32 { return p->GetShrData() ? p->GetShrData()->GetCenterShrIData(static_cast<SPlayerShrCenterWIData>(9)) : -1; };
    ops.level = [](SPlayer* p) -> i32 { return p->GetLevel(); };
    ops.calcBattleScore = SCalcBattleScore;
    ops.globalMsg = [](u32 id, const char* text) {
        if (SWorldChatMgr* chat = SGetWorldChatMgr()) chat->GlobalMsg(id, 2000, 0, 0, text, "", "", "", 1, 3, 0, 1);
    };
    ops.closeSvrUI = [](SPlayer* p) { p->GetSvrUIState().Close(SPSUI_NONE); };
    ops.playerOf = [](SNpc* n) { return n->GetPlayer(); };
    ops.playerAt = SGetPlayerByIndex;
    ops.enterFacts = [](SPlayer* p, SMapEnterFacts& f) -> u32 {
        f.level = p->GetLevel();
        f.sex = p->GetSex();
        f.profession = p->GetProf();
        f.fatigue = p->GetTotalFatigue();
        f.hasTeam = p->GetTeamId() != 0 ? 1 : 0;
        return 1;
    };
    // Sets both revive points. GetRevivePos prefers the local one as long as the player stays on
    // this map; the preset takes over after OnLeaveMap has cleared it.
    ops.setRevive = [](SPlayer* p, u32 map, u32 row) {
        p->SetRevivePredefPos(map, row);
        p->SetLocalRevivePos(row);
    };
    // The id is written to two places, the shared world data and the synchronized attribute, and
    // both must change together. Clearing or restoring an activity can pass logEvent 0 to stay out
    // of the event log.
    ops.setActivity = [](SPlayer* p, i32 id, u32 logEvent) {
        if (SCWPlayerShrData* shr = p->GetShrData()) shr->ChgWorldShrIData(SPSW_ACTIVITY, id);
        p->ChgSyncAttr(SPAA_ACTIVITYTASK, id);
        if (logEvent) SLogicLogHelper::LogPlayerTaskEvent(p->GetPoolIndex(), 139, static_cast<u32>(id));
    };
    ops.instRemPos = [](SPlayer* p, SWorldPos& out) { out = p->GetInstanceRemPos(); };
    ops.setInstRemPos = [](SPlayer* p, const SWorldPos& pos) { p->SetInstanceRemPos(pos); };
    ops.lastPos = [](SPlayer* p, SWorldPos& out) { out = p->GetReturnPos(); };
    ops.playerCfg = SGetPlayerComVar;
    SSetMapPlayerOps(ops);
    SMapNpcOps npcs;
    npcs.getNpc = SNpcStore::GetNpc;
    npcs.destroyNpc = [](i32 index) {
        if (SNpcSet* set = SGetNpcSet()) set->Destroy(index);
    };
    npcs.transTo = [](SNpc* n, const SLogicVector& pos) { n->TransTo(pos, 0, 1); };
    npcs.loadSaved = SNpcSet::OnMapArrange;
    npcs.entered = SNpcSet::OnEnteredMap;
    npcs.leaving = [](SNpc* n) { n->OnChgMap(); };
    npcs.chgMapDone = [](SNpc* n) {
        n->OnChgMapDone();
        // The avatar's talents learn of the new map: the style switch's cool-down holds only on some.
        if (SPlayer* p = n->GetPlayer(); p && n->GetMap()) p->GetTalent().OnEnterMap(n->GetMap());
    };
    // Arriving counts as a move in place: a trap under the arrival point is entered.
    npcs.posChged = [](SNpc* n) {
        n->SetMoved();
        n->ChkTrap(n->GetPos(), n->GetPos(), 0);
    };
    npcs.combatLvFix = [](SNpc* n, u32 begin) { begin ? n->BeginCombatLvFix() : n->EndCombatLvFix(); };
    npcs.fightState = [](SNpc* n, u32 on) { n->SetFightState(on, 0); };
    // Persistence -2 keeps the template's own (0 would end the status at once).
    npcs.selfStatus = [](SNpc* n, u32 status) { n->AddStatusTo(n, status, 0, -2); };
    npcs.castEF = [](SNpc* n, u32 effect) { n->CastEF(effect, 0, nullptr); };
    npcs.aiType = [](SNpc* n) { return n->GetAICtrl()->GetType(); };
    npcs.moveFilter = [](SNpc* n) { return n->GetMoveCollideFilter(); };
    npcs.collideFlags = [](SNpc* n) { return n->GetCollideChkFlag(); };
    npcs.createDirector = [](u32 tpl, i32 mapIdx) -> SNpc* {
        SNpcSet* set = SGetNpcSet();
        const i32 i = set ? set->Create(tpl, 1, mapIdx, SLogicVector(1, 1, 1), 0, 0, 1, 1, nullptr, 0, 0, nullptr, "",
                                        0, 0, -1, -1)
                          : -1;
        // Create answers with an index, and 0 is a valid one, so the test is for negative values.
        // A missing NPC set takes the same path through -1.
        return i >= 0 ? SNpcStore::GetNpc(i) : nullptr;
    };
    npcs.killSelf = [](SNpc* n) { n->KillSelf(n); };
    npcs.isGamer = [](SNpc* n) { return n->IsGamerType(); };
    npcs.forceImeDead = [](SNpc* n) { n->ForceImeDead(); };
    // The level goes where a skill's level goes.
    npcs.statusAtLv = [](SNpc* n, u32 status, i32 level) {
        n->GetStatusList()->AddStatus(n->GetIndex(), status, 0, static_cast<u32>(level));
    };
    npcs.chgAIType = [](SNpc* n, u32 type) { n->GetAICtrl()->ResetAIType(type); };
    // Gives -1 for a null text, for a text that is no template id and for an id without a
    // template, so a random colour is drawn just for an existing item.
    npcs.itemRandColor = [](const char* text) -> i32 {
        SItemTemplateId id;
        if (!text || !SItemTemplateStr2Id(text, id) || !SGetItemTemplate(id).IsValid()) return -1;
        return SItemMgr::RandColor(id);
    };
    npcs.barrier = [](SNpc* n, u32 add) { add ? n->AddBarrier() : n->RmvBarrier(); };
    npcs.aiPlayerEnter = [](SNpc* d, SPlayer* p) { d->GetAICtrl()->OnPlayerEnter(p); };
    npcs.aiPlayerReqLeave = [](SNpc* d, SPlayer* p) { return d->GetAICtrl()->OnPlyReqLv(p); };
    // With a player the trap counts as his and n is not used; without one the NPC callbacks run.
    // The director's AI thus hears of each crossing once, not as both player and NPC.
    npcs.aiTrap = [](SNpc* d, SNpc* n, SPlayer* p, const char* trap, u32 row, u32 enter) {
        SNpcAI* ai = d->GetAICtrl();
        if (p) enter ? ai->OnPlayerEnterTrap(p, trap, row) : ai->OnPlayerLeaveTrap(p, trap, row);
        else enter ? ai->OnNpcEnterTrap(n, trap, row) : ai->OnNpcLeaveTrap(n, trap, row);
    };
    npcs.step20 = [](SNpc* n) { n->TimeTrigger20FPS(); };
    npcs.leagueLand = [](i32 map, const char* name, u32 load) {
        load ? SLeagueMapArranger::LoadNpcs(map, name) : SLeagueMapArranger::UnloadNpcs(map, name);
    };
    SSetMapNpcOps(npcs);
    return true;
}();

// Records a spy action with a player string formatted with the map template id (at most 64 bytes).
void SpyMap(SWPlayerSpyer& spy, u32 action, int str, u32 mapId) {
    // Asked first, so that no string is looked up or formatted for an action that is not being
    // recorded.
    if (!spy.IsNeedRecordAction(static_cast<SPlayerSpyType>(action))) return;
    SStringRes* res = SGetStringRes();
    const char* fmt = res ? res->PlayerResString(str) : nullptr;
    char text[64] = {};
    // The resource text is an argument here and not the format, so a percent sign in it is printed
    // as it stands. A missing or empty text leaves the bare map id, and longer results are cut to
    // 63 characters.
    if (fmt && *fmt) std::snprintf(text, sizeof text, "%s %u", fmt, mapId);
    else std::snprintf(text, sizeof text, "%u", mapId);
    spy.RecordPlayerAction(static_cast<SPlayerSpyType>(action), text);
}

}  // namespace

// ---- attaching and moving ----

u32 SPlayer::AttachMap() {
    // Brings a player into the world in three stages: without a map if the world has none to
    // offer, then at the saved position, then through whatever schedule he brought along. A result
    // of 1 means he may stay, which in the first case does not mean that he has a map.
    SMapSet* maps = SGetMapSet();
    // A world without map content (no running map, no template of the saved map) attaches him without a map.
    // With the template he goes by the schedule even while this world runs no map: it asks the center to
    // place him, which runs (or creates) a channel of his map somewhere.
    if (!maps || (maps->GetMapCount() == 0 && !SMapTemplateQueryer(m_savedPos.mapId).IsValid())) {
        if (m_scheduleType != 0) EndScheduleTrans();
        m_enterMapTime = SGetMilliSecondes();
        m_transTries = 0;
        return 1;
    }
    SWorldPos to = m_savedPos;
    if (PosValid(to)) {
        // The position is used up before the attempt. If it stayed, ToExchangeWorld would take a
        // later request for the same destination as already made and not ask the transport.
        Unset(m_savedPos);
        u32 idx = maps->FindMapIdx(to.mapId, to.instanceId);
        // Instance 0 asks for no particular channel, so a channel of the map running on this world
        // will do. A named instance gets no such substitute.
        if (idx == kNoMap && to.instanceId == 0) idx = static_cast<u32>(maps->FindLocalChannelIdx(to.mapId));
        if (idx != kNoMap && AttachNpcToMap(static_cast<i32>(idx), SLogicVector(to.x, to.y, to.z))) {
            // Arriving at the saved position completes the transfer, so fallbacks carried over
            // from it are dropped.
            if (m_scheduleType != 0) EndScheduleTrans();
            return 1;
        }
    }
    if (m_scheduleType == 0) {
        char line[256];
        std::snprintf(line, sizeof line, "%sAttachPlayer failed! To:%u Inst:%u", m_name, to.mapId, to.instanceId);
        TransLog(line);
        OnAttachFailed();
        return 0;
    }
    // The saved position did not work, so the remaining fallbacks are tried. The return value goes
    // by the map he stands on now, since a fallback may also have handed him to the transport
    // without attaching him here.
    ExcScheduleTrans();
    return GetMap() ? 1 : 0;
}

void SPlayer::DettachMap() {
    if (GetMap())
        if (SNpcSet* set = SGetNpcSet()) set->Remove(m_npcIndex);
}

// For an avatar that stands on no map yet. One that already has a map is refused and logged, as
// adding it again would put it on two maps; moves between maps go through LocalChangeMap.
u32 SPlayer::AttachNpcToMap(i32 mapIndex, const SLogicVector& pos) {
    SMap* target = SMapPool::GetMap(mapIndex);
    SNpc* npc = GetNpc();
    if (!target || pos.x < 0 || pos.y < 0 || pos.z < 0 || !npc) return 0;
    if (SMap* old = npc->GetMap()) {
        char line[256];
        std::snprintf(line, sizeof line, "%sAttachNpcToMap failed! Dumplicate PlayerMap Old:%u New:%u", m_name,
                      old->GetTemplateID(), target->GetTemplateID());
        TransLog(line);
        return 0;
    }
    SNpcSet* set = SGetNpcSet();
    if (!set || !set->Add(m_npcIndex, mapIndex, pos)) return 0;
    npc->PosReact();
    return 1;
}

// Moves the player between maps of this world. Everything that can be checked is checked before he
// leaves his old map, so an early refusal leaves him where he was. Returns 1 as well when he
// already stands exactly at the target.
u32 SPlayer::LocalChangeMap(i32 mapIndex, const SLogicVector& pos) {
    SMap* target = SMapPool::GetMap(mapIndex);
    SNpc* npc = GetNpc();
    if (!target || !npc) return 0;
    SMap* cur = npc->GetMap();
    char line[256];
    if (cur == target) {
        if (npc->GetX() == pos.x && npc->GetY() == pos.y && npc->GetZ() == pos.z) return 1;
        return npc->TransTo(pos, 0, 1);
    }
    SLogicVector corrected;
    // This has to precede RemovePlayer: a full or closed target must not cost him his present map.
    // The position it hands back in corrected, not the requested one, is used for AddPlayer.
    if (!target->CanAddPlayer(m_poolIndex, pos, corrected)) {
        std::snprintf(line, sizeof line, "%s LocalChangeMap CanAddPlayer failed! To:%u Inst:%u", m_name,
                      target->GetTemplateID(), target->GetInstanceId());
        TransLog(line);
        return 0;
    }
    if (cur) cur->RemovePlayer(this);
    // Looks again after the removal. If he is still on a map, adding him to the target would list
    // him on two.
    if (SMap* still = GetMap()) {
        std::snprintf(line, sizeof line, "%sGotoMap failed! To:%u Keep:%u", m_name, target->GetTemplateID(),
                      still->GetTemplateID());
        TransLog(line);
        return 0;
    }
    if (!target->AddPlayer(this, corrected)) {
        std::snprintf(line, sizeof line, "%sLocalChangeMap AddPlayer failed! To:%u Inst:%u", m_name,
                      target->GetTemplateID(), target->GetInstanceId());
        TransLog(line);
        // At this point the old map has been left and the new one has not taken him, so he is on
        // no map and the failure cannot simply be reported back.
        OnAttachFailed();
        return 0;
    }
    return 1;
}

// Result codes, which ExcScheduleTrans branches on: 0 he has arrived, 1 the destination failed and
// the next one may be tried, 2 the move was passed on to ToExchangeWorld. The numbers are thus no
// truth values: 0 is the success.
u32 SPlayer::GoToMap(u32 map, i32 x, i32 y, i32 z, u32 instance) {
    if (map < 1 || x < 0 || y < 0 || z < 0) return 1;
    SMapSet* maps = SGetMapSet();
    u32 idx = maps ? maps->FindMapIdx(map, instance) : kNoMap;
    SLogicVector at(x, y, z);
    if (idx != kNoMap) {
        // An attached player has an old map to leave, an unattached one just needs to be added.
        // Both helpers return nonzero for success, so the result is turned round for the codes of
        // this method.
        u32 done = m_attached ? LocalChangeMap(static_cast<i32>(idx), at) : AttachNpcToMap(static_cast<i32>(idx), at);
        return done ? 0 : 1;
    }
    SWorldPos pos;
    pos.mapId = map;
    pos.instanceId = instance;
    pos.x = x;
    pos.y = y;
    pos.z = z;
    if (ToExchangeWorld(pos)) return 2;
    char line[256];
    std::snprintf(line, sizeof line, "%s GoToMap FindMapIdx failed! To:%u Inst:%u", m_name, map, instance);
    TransLog(line);
    return 1;
}

u32 SPlayer::ToExchangeWorld(const SWorldPos& pos) {
    if (pos.mapId < 1 || pos.x < 0 || pos.y < 0 || pos.z < 0) return 0;
    // A repeated request for the destination already under way counts as accepted, without a
    // second message to the transport. This test stands before the one for SPS_LEAVING, so a
    // player on his way out can repeat his destination but not change it.
    if (std::memcmp(&pos, &m_savedPos, sizeof pos) == 0) return 1;
    if (m_state == SPS_LEAVING) return 0;
    SWorldPlayerTransport* trans = SGetWorldPlayerTransport();
    // The position is remembered once the transport has taken the request. AttachMap reads it
    // later to place the player.
    if (trans && trans->ReqTransToMap(m_poolIndex, pos.mapId, pos.instanceId)) m_savedPos = pos;
    return 1;
}

void SPlayer::ChangeMap(u32 map, i32 x, i32 y, i32 z, u32 instance, u32 mode) {
    SNpc* npc = GetNpc();
    SMap* cur = GetMap();
    if (!cur || !npc) return;
    // Template and instance must both match for a move in place. Another channel of the same map
    // is a real map change and takes the schedule below.
    if (cur->GetTemplateID() == map && cur->GetInstanceId() == instance) {
        npc->TransTo(SLogicVector(x, y, z), mode, 1);
        return;
    }
    npc->GetStatusList()->AddStatus(npc->GetIndex(), kChgMapStatus, 0, 0, mode, map);
    // A change of this kind is already running and its target stays in force; replacing it now
    // would mix two destinations in one schedule.
    if (m_scheduleType == 1) return;
    m_transTarget.mapId = map;
    m_transTarget.instanceId = instance;
    m_transTarget.x = x;
    m_transTarget.y = y;
    m_transTarget.z = z;
    BeginScheduleTrans(1);
    // The order is the order of preference: the target, the place he just left, his revive
    // position, and finally giving up. Kind 2, the remembered instance position, is not part of
    // this list.
    for (u32 point : {0u, 1u, 3u, 4u}) AddScheduleTrans(point);
    ExcScheduleTrans();
}

void SPlayer::ChangeMapToPos(u32 map, u32 revivePoint, u32 instance, u32 mode) {
    i32 point = static_cast<i32>(revivePoint);
    // Point 0 stands for the map's default entry point, taken from its template. If the point does
    // not exist on the map, the player is not moved.
    if (point == 0) point = SMapTemplateQueryer(map).GetInt(kTplDefRevivePoint);
    SWorldPos at;
    if (!SGetMapRevivePos(map, point, at)) return;
    ChangeMap(map, at.x, at.y, at.z, instance, mode);
}

void SPlayer::TransTo(u32 revivePoint, u32 mode) {
    SMap* map = GetMap();
    SWorldPos at;
    // Here point 0 is looked up as it is, unlike in ChangeMapToPos, which replaces it with the
    // default.
    if (!map || !SGetMapRevivePos(map->GetTemplateID(), static_cast<i32>(revivePoint), at)) return;
    GetNpc()->TransTo(SLogicVector(at.x, at.y, at.z), mode, 1);
}

// Sends the player off his present map without a chosen destination: from an instance to the
// position remembered for it, otherwise to his revive position. Does nothing while another
// schedule runs.
void SPlayer::ChangeOutMap() {
    if (m_scheduleType != 0) return;
    // Counts calls, not successes; OnEnterMap sets it back to 0. With nowhere to go, ten calls
    // pass without effect and the eleventh makes the count 11, which queues kind 4 and ends in
    // OnAttachFailed.
    ++m_transTries;
    SMap* map = GetMap();
    if (!map) return;
    BeginScheduleTrans(4);
    u32 queued = 0;
    if (map->IsInstance()) {
        // Kind 0 reads m_transTarget, so the remembered position is copied there and the queue
        // needs no kind of its own for it.
        m_transTarget = m_instRemPos;
        if (PosValid(m_transTarget)) {
            AddScheduleTrans(0);
            ++queued;
        }
    }
    SWorldPos rev;
    GetRevivePos(rev);
    // A revive position on this same map would not take him out, so it is no use as an exit. This
    // is the case while a local revive point is set.
    if (rev.mapId != map->GetTemplateID()) {
        AddScheduleTrans(3);
        ++queued;
    }
    SWorldCore* core = SGetWorldCore();
    if (queued || (core && core->IsShutdownPreparing()) || m_transTries > 10) {
        AddScheduleTrans(4);
        ExcScheduleTrans();
        return;
    }
    // Nothing to try: the change ends, so the next call tries again (its tries still count).
    EndScheduleTrans();
}

void SPlayer::ChangeToRevivePos() {
    // A second call during such a move would discard the fallbacks that are left and start over.
    // Schedules of other types are replaced.
    if (m_scheduleType == 5) return;
    BeginScheduleTrans(5);
    AddScheduleTrans(3);
    AddScheduleTrans(4);
    ExcScheduleTrans();
}

u32 SPlayer::ReqExchgBackSvr(u32 flag) {
    u8 buf[10240];
    i32 head = SW2CRPCPackHeader("CPlayerMgr:ReqExchgBackSvr", buf, sizeof buf);
    if (head <= 0) return 0;
    // The arguments are packed right behind the header in the same buffer, so the packer gets the
    // space that is left and the message length is the header plus the packed size. Nothing is
    // sent if a value does not fit.
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!packer.PushVal(m_playerId) || !packer.PushVal(flag)) return 0;
    return SSendMsgToCenter(buf, head + packer.GetPackedSize());
}

// ---- requests of traps, scripts and the client ----

namespace {

constexpr int kTplType = 8;
constexpr int kTplIsInstance = 9;
constexpr int kTplMinLevel = 126;
constexpr u32 kLeagueMap = 146;
constexpr i32 kTransNpcFunction = 8;
constexpr i32 kTransNpcRange = 400;
constexpr u32 kVipTrans = 1;
constexpr int kStrLevelTooLow = 33;
constexpr int kStrNoFreeTrans = 54;
constexpr u32 kEntryCheckMask = 1023;
constexpr i32 kMsgNoChannel = 51;
constexpr i32 kMsgChannelBusy = 56;

// A banner is a system message of the chat component, shown for 2000 ms.
void Banner(SPlayer& p, int str) {
    if (SStringRes* res = SGetStringRes())
        p.GetChater().SysMsgID(res->PlayerResStringID(str), static_cast<u32>(str), 0, "", "", "", "", 0, 2000, 1, 0);
}

// Used for both ends of a free transfer, the map he is on and the one he wants to reach.
bool FreeTransType(i32 type) { return type == 0 || type == 4 || type == 5; }

constexpr u32 kVipLeagueTrans = 0x20;
constexpr i32 kMsgNoLeagueLand = 45;
constexpr u32 kLeagueTransStatus = 3197;
constexpr u32 kFreeTransEffect = 20;

// A league of kind 1 (unary attribute 8) has a map of its own.
bool HasLeagueLand(SPlayer& p) {
    const SLeagueObj* league = p.GetLeague().GetLeagueObj();
    return league && league->GetUnaryAttr(8) == 1;
}

// One use of an item of the free-transfer category (item_freemove_cate) pays for a free transfer.
bool PayFreeTransUse(SPlayer& p) {
    // Without the item configuration the category is unknown, and the transfer counts as unpaid.
    const SItemCfg* cfg = SGetItemCfg();
    if (!cfg) return false;
    return p.GetItemList().CostItemCateTimes(cfg->Int(SICS_COMMON, SICK_FREEMOVE_CATE), 1) != 0;
}

}  // namespace

// Chooses between moving the team and moving the player alone. Team mode 0 or having no team means
// alone, mode 1 goes through the team's TrapTo and other modes through TransAll. The result is
// that of the chosen path, or 0 for an unknown map.
u32 SPlayer::TrapTo(u32 map, u32 revivePoint, u32 mode, i32 teamMode, i32 instance) {
    SMapTemplateQueryer tpl(map);
    if (!tpl.IsValid()) return 0;
    SMap* cur = GetMap();
    i32 inst = -1;
    // Going from one instance to another keeps the level of the present one; the instance argument
    // counts when he comes from outside. For a map that is no instance the value stays -1.
    if (tpl.GetInt(kTplIsInstance) != 0) inst = cur && cur->IsInstance() ? cur->GetLevel() : instance;
    if (GetTeamId() != 0 && teamMode != 0) {
        if (teamMode == 1) return m_team.TrapTo(map, revivePoint, mode, inst, 0);
        return m_team.TransAll(map, revivePoint, mode, inst);
    }
    if (cur && cur->GetTemplateID() == map) {
        // Passing the current instance id makes ChangeMap see the same map and instance, so this
        // becomes a move in place and not a change of channel.
        ChangeMapToPos(map, revivePoint, cur->GetInstanceId(), mode);
        return 1;
    }
    return m_instance.EnterInstance(map, inst, 0, 1, revivePoint, mode, 0, 0, 0, 0, 0);
}

void SPlayer::ReqTrans(u32 map) {
    SNpc* npc = GetNpc();
    if (!npc) return;
    // Either condition is enough: a transfer NPC within 400 of him, or the VIP flag, which lets
    // him ask from anywhere.
    if (!npc->SearchNearestFuncNpc(kTransNpcFunction, kTransNpcRange) && !(m_attrs[SPAA_VIPFLAGS] & kVipTrans)) return;
    SMap* cur = GetMap();
    if (!cur || cur->GetTemplateID() == map) return;
    cur->OnPlayerReqLeave(this);
    SMapTemplateQueryer tpl(map);
    if (!tpl.IsValid()) return;
    // Ordinary maps have type 0 and are handled completely in this branch. Of the other types just
    // the league map can be reached this way.
    if (tpl.GetInt(kTplType) == 0) {
        i32 minLv = tpl.GetInt(kTplMinLevel);
        // A minimum of 0 or below means no limit. With a minimum of 30, level 29 gets the banner
        // and level 30 passes.
        if (minLv > 0 && minLv > GetLevel()) {
            Banner(*this, kStrLevelTooLow);
            return;
        }
        SMapSet* maps = SGetMapSet();
        if (maps && maps->BasicChkCanEnter(map, m_poolIndex, 0, kEntryCheckMask) == 0)
            ChangeMapToPos(map, static_cast<u32>(tpl.GetInt(kTplDefRevivePoint)), 0, 0);
        return;
    }
    if (map != kLeagueMap || !m_ibProvider.ChkVCardFunc(kVipLeagueTrans)) return;
    if (HasLeagueLand(*this)) m_league.RspToSelfLgMap();
    else SWorldSendSocietyMsg(m_poolIndex, kMsgNoLeagueLand, 0);
}

// Type 1 goes to the place of an NPC, with a as its template and b unused; type 2 goes to revive
// point b of map a. All the checks come before the payment, so a refused request costs no item
// use.
void SPlayer::ReqFreeTrans(i32 type, i32 a, i32 b) {
    SWorldPos dest;
    u32 point = 0;
    if (type == 1) {
        SNpcSet* set = SGetNpcSet();
        if (!set || !set->GetNpcAutoPathPos(static_cast<u32>(a), dest)) return;
    } else if (type == 2) {
        dest.mapId = static_cast<u32>(a);
        point = static_cast<u32>(b);
    } else {
        return;
    }
    SMap* cur = GetMap();
    if (!cur) return;
    SMapTemplateQueryer tpl(dest.mapId);
    // One banner covers three refusals: his present map does not allow free transfers, the league
    // map is asked for without a league land, or the destination is of a type that is closed to
    // them. An unknown template passes here and is turned away silently below.
    if (!FreeTransType(cur->GetType()) || (dest.mapId == kLeagueMap && !HasLeagueLand(*this)) ||
        (tpl.IsValid() && !FreeTransType(tpl.GetInt(kTplType)))) {
        Banner(*this, kStrNoFreeTrans);
        return;
    }
    if (!tpl.IsValid()) return;
    i32 minLv = tpl.GetInt(kTplMinLevel);
    if (minLv > 0 && minLv > GetLevel()) {
        Banner(*this, kStrLevelTooLow);
        return;
    }
    SMapSet* maps = SGetMapSet();
    SNpc* npc = GetNpc();
    if (!maps || maps->BasicChkCanEnter(dest.mapId, m_poolIndex, 0, kEntryCheckMask) != 0 || !npc) return;
    // A revive point the destination does not have moves no one, so it costs nothing.
    if (type == 2 && dest.mapId != kLeagueMap) {
        const bool here = dest.mapId == cur->GetTemplateID();
        // Has to pick the same point as the move further down. On the present map TransTo takes 0
        // literally, while ChangeMapToPos turns 0 into the default of another map. If the two
        // disagreed, an item use could be spent on a move that then fails.
        const i32 row = point != 0 || here ? static_cast<i32>(point) : tpl.GetInt(kTplDefRevivePoint);
        SWorldPos at;
        if (!SGetMapRevivePos(dest.mapId, row, at)) return;
    }
    // The last condition, since it uses up the item. Further checks belong above this line.
    if (!PayFreeTransUse(*this)) return;
    if (dest.mapId != cur->GetTemplateID()) {
        cur->OnPlayerReqLeave(this);
        if (dest.mapId == kLeagueMap) {
            // The status carries where in the league's map the player is to arrive.
            if (type == 2) npc->GetStatusList()->AddStatus(npc->GetIndex(), kLeagueTransStatus, 0, 0, point);
            else
                npc->GetStatusList()->AddStatus(npc->GetIndex(), kLeagueTransStatus, 0, 0, static_cast<u32>(dest.x),
                                                static_cast<u32>(dest.y), nullptr, static_cast<u32>(dest.z));
            // The status has to be on the avatar before this call, because it carries the arrival
            // place: the revive point for type 2, the three coordinates for type 1.
            m_league.RspToSelfLgMap();
        } else if (type == 2) {
            ChangeMapToPos(dest.mapId, point, 0, 0);
        } else {
            ChangeMap(dest.mapId, dest.x, dest.y, dest.z, 0, 0);
        }
    } else if (type == 2) {
        TransTo(point, 0);
    } else {
        npc->TransTo(SLogicVector(dest.x, dest.y, dest.z), 0, 1);
    }
    npc->CastEF(kFreeTransEffect, 1, nullptr);
}

// Switches to another channel of the same map. Instances have no channels to choose from, and
// asking for the present one is ignored without a message.
void SPlayer::ChgMapChnl(u32 channel) {
    SMap* map = GetMap();
    if (!map || map->IsInstance() || map->GetInstanceId() == channel) return;
    SMapSet* maps = SGetMapSet();
    const SGloablInstanceReg* reg = maps ? maps->FindGlobalInstanceReg(map->GetTemplateID(), channel) : nullptr;
    if (!reg) {
        SWorldSendPlayerMsg(m_playerId, kMsgNoChannel);
        return;
    }
    if (reg->IsBusy(10)) {
        SWorldSendPlayerMsg(m_playerId, kMsgChannelBusy);
        return;
    }
    SNpc* npc = GetNpc();
    SWorldPos to;
    to.mapId = map->GetTemplateID();
    to.instanceId = channel;
    to.x = npc->GetX();
    to.y = npc->GetY();
    to.z = npc->GetZ();
    // The coordinates are kept, as both channels share one template. The request goes to the
    // transport even if the channel runs on this world.
    ToExchangeWorld(to);
}

void SPlayer::ChangeSvrToMapPos(u32 mapTemplateId, u32 revivePoint, u32 serverId, u32) {
    SMapTemplateQueryer tpl(mapTemplateId);
    if (!tpl.IsValid()) return;
    i32 point = revivePoint != 0 ? static_cast<i32>(revivePoint) : tpl.GetInt(kTplDefRevivePoint);
    SWorldPos at;
    // The point is turned into coordinates here, so the center receives a finished position and
    // not a row number. A point the map lacks ends the request before anything is sent.
    if (!SGetMapRevivePos(mapTemplateId, point, at)) return;
    u8 buf[10240];
    i32 head = SW2CRPCPackHeader("CPlayerMgr:ReqExchgSvr", buf, sizeof buf);
    if (head <= 0) return;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    // The order of the values is the argument order of the remote call. If one of them cannot be
    // packed the chain stops and nothing is sent, so the center does not get a shortened argument
    // list.
    if (packer.PushVal(m_playerId) && packer.PushVal(mapTemplateId) && packer.PushVal(at.x) && packer.PushVal(at.y) &&
        packer.PushVal(at.z) && packer.PushVal(serverId))
        SSendMsgToCenter(buf, head + packer.GetPackedSize());
}

// ---- revive positions ----

void SPlayer::GetRevivePos(SWorldPos& out) const {
    out = SWorldPos();
    SMap* map = GetMap();
    // A local revive point wins, but it holds coordinates without a map and therefore needs the
    // present one. A negative coordinate means that none is set.
    if (map && m_localRevive.x >= 0 && m_localRevive.y >= 0 && m_localRevive.z >= 0) {
        out.mapId = map->GetTemplateID();
        out.instanceId = map->GetInstanceId();
        out.x = m_localRevive.x;
        out.y = m_localRevive.y;
        out.z = m_localRevive.z;
        return;
    }
    // A new role has no revive point (0): it revives at its revive map's default entry point.
    i32 point = m_revivePoint;
    if (point == 0) point = SMapTemplateQueryer(m_revivePreset.mapId).GetInt(kTplDefRevivePoint);
    // A failed lookup may have written part of the result, so out is reset and callers do not see
    // a half-filled position.
    if (!SGetMapRevivePos(m_revivePreset.mapId, point, out)) out = SWorldPos();
}

void SPlayer::SetLocalRevivePos(u32 revivePoint) {
    SMap* map = GetMap();
    if (!map) return;
    SWorldPos at;
    // Coordinates are stored, not the row, so GetRevivePos can use them without another lookup.
    if (SGetMapRevivePos(map->GetTemplateID(), static_cast<i32>(revivePoint), at)) {
        m_localRevive.x = at.x;
        m_localRevive.y = at.y;
        m_localRevive.z = at.z;
    }
    ChgFlags(SPF_LOCALREVIVE, 1);
}

void SPlayer::SetRevivePredefPos(u32 mapTemplateId, u32 revivePoint) {
    // The old preset is cleared as a whole, so no coordinates of the former map remain beside the
    // new id. GetRevivePos looks the coordinates up from the map and the row when they are needed.
    m_revivePreset = SWorldPos();
    m_revivePreset.mapId = mapTemplateId;
    m_revivePoint = static_cast<i32>(revivePoint);
}

// ---- transfer schedules ----

void SPlayer::BeginScheduleTrans(u32 type) {
    // Type 0 means that no schedule runs; ChangeMap uses 1, ChangeOutMap 4 and ChangeToRevivePos
    // 5. Destinations left from an earlier schedule are discarded, so the new ones have to be
    // added after this call.
    m_scheduleType = type;
    ResetTransTasks();
}

// Stores the kind and not a position. ExcScheduleTrans looks the position up when its turn comes,
// so a return position written during the move itself is already the current one.
void SPlayer::AddScheduleTrans(u32 point) {
    SPlayerTransPoint t;
    t.kind = point;
    m_transTasks.push_back(t);
}

void SPlayer::EndScheduleTrans() {
    m_scheduleType = 0;
    ResetTransTasks();
}

// Works through the queued destinations until one takes the player. Kind 0 is the target, 1 the
// place he left, 2 the remembered instance position, 3 the revive position, and 4 gives up. If the
// target fails and no return position is set, for example, the revive position is next.
void SPlayer::ExcScheduleTrans() {
    char line[512];
    while (!m_transTasks.empty()) {
        SPlayerTransPoint t = m_transTasks.front();
        // Taken off before the attempt. If the player is handed to the transport, the queue then
        // holds just the destinations not yet tried, and AttachMap goes on with those.
        m_transTasks.pop_front();
        SWorldPos d;
        switch (t.kind) {
            case 0: d = m_transTarget; break;
            case 1: d = m_returnPos; break;
            case 2: d = m_instRemPos; break;
            case 3: GetRevivePos(d); break;
            case 4: {
                SWorldPos rev;
                GetRevivePos(rev);
                std::snprintf(line, sizeof line,
                              "%s Trans attach failed! To:%u Inst:%u  RevP:%u LeavePos:%u Rem:%u TryTimes:%u", m_name,
                              m_transTarget.mapId, d.instanceId, rev.mapId, m_returnPos.mapId, m_instRemPos.mapId,
                              m_transTries);
                TransLog(line);
                OnAttachFailed();
                return;
            }
            default: d.mapId = 0; break;
        }
        // A destination without a position is skipped without a log line; this is normal for a
        // fallback that was never filled in.
        if (!PosValid(d)) continue;
        u32 r = GoToMap(d.mapId, d.x, d.y, d.z, d.instanceId);
        if (r == 1) {
            std::snprintf(line, sizeof line, "%s ChgMap failed! To:%u", m_name, d.mapId);
            TransLog(line);
            continue;
        }
        // Handed to the transport: the player leaves the world with its schedule.
        if (r == 2) return;
        // He has arrived, so the other fallbacks must go, or a later call would move him again.
        EndScheduleTrans();
        return;
    }
}

// ---- map hooks and the map-loading handshake ----

void SPlayer::OnEnterMap(SMap* map) {
    // Runs the arrival work of the player's components and then closes the move: the return
    // position and the count of tries are cleared, since both belong to the journey that has just
    // ended.
    if (!map) return;
    SpyMap(m_spyer, kSpyEnterMap, 25, map->GetTemplateID());
    m_task.OnPlayerEnter(map);
    m_talent.OnEnterMap(map);
    m_league.OnEnterMap(map);
    m_creatures.EnterMap();
    // Where riding is not allowed, summoning ride 0 puts the present one away. Elsewhere the ride
    // state is refreshed if summoning is currently impossible.
    if (!map->CanRide()) m_rides.SummonRide(0);
    else if (!m_rides.CanSummon()) m_rides.OnRideStateChg();
    m_enterMapTime = SGetMilliSecondes();
    if (map->IsGamingInstance()) {
        const i32 cost = map->GetCostFatigue(this);
        // The drop value is adjusted just when the fatigue could be paid, with the same amount.
        if (m_fatigue.Cost(cost, kInstanceFatigueEvent, static_cast<i32>(map->GetTemplateID()), map->GetLevel()))
            m_fatigue.ModDropVal(cost);
    }
    // From here on the place he came from is no longer a fallback. OnLeaveMap writes a new one at
    // the next departure.
    Unset(m_returnPos);
    m_transTries = 0;
    // Channels concern ordinary maps. An instance is neither announced to the client this way nor
    // recorded here as the channel he is on.
    if (!map->IsInstance()) {
        if (SMapSet* maps = SGetMapSet()) maps->SyncChnl(map->GetTemplateID(), m_poolIndex);
        // The center's ticket follows the channel the player is on.
        m_instance.ReqRecordInstance(map->GetTemplateID(), map->GetInstanceId());
    }
}

void SPlayer::OnLeaveMap(SMap* map) {
    // A map may have no director, and the map itself may be null when the version without an
    // argument is called while he is on none.
    if (SNpc* director = map ? map->GetDirector() : nullptr) director->GetAICtrl()->OnPlayerLeave(this);
    // The coordinates belong to the map being left. GetRevivePos would otherwise combine them with
    // the id of the next map.
    m_localRevive = SPlayerLogicPos();
    ChgFlags(SPF_LOCALREVIVE, 0);
    // Becomes fallback kind 1 of a running schedule, so that a failed change can bring him back to
    // where he stood.
    if (SNpc* npc = GetNpc()) m_returnPos = npc->GetWorldPos();
    m_itemList.ChkMapDrop();
    // The current action, the open trade, the dialogue partner and the prayer are all tied to the
    // old surroundings and are ended here, so that none of them goes on across the change.
    StopCurAction();
    m_svrUIState.OnChgMap();
    m_instance.OnChgMap();
    m_dialogue.UnregDialogueNpc();
    m_trade.Cancel(1);
    m_moved = 1;
    if (map) SpyMap(m_spyer, kSpyLeaveMap, 26, map->GetTemplateID());
    m_task.OnPlayerLeave(map);
    m_league.OnLeaveMap(map);
    m_creatures.LeaveMap();
    m_prayer.OnInterrupt();
}

void SPlayer::OnLeaveMap() { OnLeaveMap(GetMap()); }

void SPlayer::CMapReady() {
    // An answer that nobody waits for is ignored; counting it would take the counter below zero
    // and disturb the next load.
    if (m_counters[SPC_MAPLOADING] == 0) return;
    // Several loads can be outstanding after quick changes. With a counter of 2 the first answer
    // leaves 1 and changes nothing; the second reaches 0 and lets the player be seen and move
    // again. He therefore stays locked until the last map is loaded.
    if (--m_counters[SPC_MAPLOADING] != 0) return;
    EnableAction(SPAT_SHOW, 1);
    EnableAction(SPAT_MOVE, 1);
    m_mapReadyWait = 0;
}
