/*
 * Carries friend traffic between the center, the database and the players of this world. The
 * center's calls name a player by id; he is looked up and the call goes on to his friend agent,
 * treasure bowl or marriage part, or is dropped when he is not here. The two summon calls differ:
 * they answer the center with a cancel, because a summoner elsewhere is waiting. Intimacy,
 * relation and appellation changes go the other way, to the center, and are refused inside a
 * client's script call. Nothing is remembered between calls.
 */
#include "world/society/wplayer_friendagentmgr.h"

#include <cstdio>

#include "core/string_res.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "records/friend_defs.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/playerset.h"
#include "world/society/player_society_parts.h"
#include "world/society/wplayer_friendagent.h"
#include "world/task/task_center_call.h"

namespace {

// Null both when there is no player set and when the id is not on this world, so callers need a
// single check.
SPlayer* Find(u32 id) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(id) : nullptr;
}
u32 Named(const char* s) { return s && s[0] ? 1 : 0; }

}  // namespace

void SWorldSendFriendMsg(int index, u32 k) {
    SPlayer* p = SGetPlayerByIndex(index);
    if (!p || !p->IsValid()) return;
    SStringRes* res = SGetStringRes();
    // Without string resources the message still goes out, with string id 0 and the kind beside
    // it.
    const u32 id = res ? res->FriendResStringID(static_cast<int>(k)) : 0;
    p->GetChater().SysMsgID(id, k, 2, "", "", "", "", 0, 2000, 1, 0);
}

void SWorldFriendAgentMgr::ProcessCenterMsg(const u8* msg, int len) {
    // Six bytes cover the family, the kind and the player id at bytes 2-5, all read below. Kinds
    // above the update kind end here without a log line, which is why the switch can take its
    // default branch as the update.
    if (!msg || len < 6 || msg[1] > kFrdMsgUpdate) return;
    // The agent's Process methods leave the length check to their caller, so this has to stay
    // ahead of the dispatch.
    if (!SFriendMsgLenOk(msg, static_cast<u32>(len))) {
        char line[80];
        std::snprintf(line, sizeof line, "FrdMgr family 7 kind %u of %d bytes dropped", msg[1], len);
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 4);
        return;
    }
    SPlayer* p = Find(frd_wire::GetU32(msg + 2));
    if (!p) return;
    SWPlayerFriendAgent& a = p->GetFriends();
    switch (msg[1]) {
        case kFrdMsgSyncAll: a.ProcessSyncAll(msg, static_cast<u32>(len)); break;
        case kFrdMsgAdd: a.ProcessAddFriend(msg, static_cast<u32>(len)); break;
        default: a.ProcessUpdateFriend(msg, static_cast<u32>(len)); break;
    }
}

void SWorldFriendAgentMgr::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 n = 0;
    // The context sent with the query comes back with its result; the player id sits at bytes 2-5.
    // If that player has left meanwhile, the bowl's static handler still gets the result, so it is
    // not dropped.
    const u8* ctx = result->GetParam(n);
    if (!ctx || n < 6) return;
    if (SPlayer* p = Find(frd_wire::GetU32(ctx + 2))) p->GetTreasureBowl().ProcessDbRet(result);
    else SPlayerTreasureBowl::OnGainsRetLeft(result);
}

void SWorldFriendAgentMgr::DBRdy(u32 id) {
    if (SPlayer* p = Find(id)) p->GetFriends().CenterDataReady();
}
void SWorldFriendAgentMgr::OnReqAddFrd(u32 id, const char* requester) {
    if (SPlayer* p = Find(id)) p->GetFriends().OnReqAddFrd(requester);
}
void SWorldFriendAgentMgr::CrtGrp(u32 id, u32 group, const char* name) {
    if (SPlayer* p = Find(id)) p->GetFriends().CrtGrp(group, name);
}
void SWorldFriendAgentMgr::RenGrp(u32 id, u32 group, const char* name) {
    if (SPlayer* p = Find(id)) p->GetFriends().RenGrp(group, name);
}
void SWorldFriendAgentMgr::DelGrp(u32 id, u32 group) {
    if (SPlayer* p = Find(id)) p->GetFriends().DelGrp(group);
}
void SWorldFriendAgentMgr::RmvFrd(u32 id, const char* name) {
    if (SPlayer* p = Find(id)) p->GetFriends().RmvFrd(name);
}
void SWorldFriendAgentMgr::ChgGrp(u32 id, const char* name, u32 group) {
    if (SPlayer* p = Find(id)) p->GetFriends().ChgGrp(name, group);
}
void SWorldFriendAgentMgr::SetPreventSuc(u32 id, u32 flag) {
    if (SPlayer* p = Find(id)) p->GetFriends().SetPreventSuc(flag);
}
void SWorldFriendAgentMgr::OnReqImtAction(u32 id, const char* requester, u32 requesterId) {
    if (SPlayer* p = Find(id)) p->GetFriends().OnReqImtAction(requester, requesterId);
}

void SWorldFriendAgentMgr::DoImtAction(u32 requesterId, u32 partnerId, i32 action) {
    SPlayer* req = Find(requesterId);
    SPlayer* partner = Find(partnerId);
    // Both players are checked before either gets a status, so the pair never ends up half done.
    // The range check matters because the action is added to a config key: action 2 reads key 83,
    // while 4 would read a key that belongs to something else.
    if (!req || !partner || action < 0 || action > 3) return;
    const i32 tpl = SGetPlayerComVar(PCV_PLAYER_INTIMITY_ACT_STATUS_ID_0 + action);
    // A zero or negative template id gives neither player a status.
    if (tpl <= 0) return;
    partner->AddStatus(static_cast<u32>(tpl));
    req->AddStatus(static_cast<u32>(tpl));
}

void SWorldFriendAgentMgr::OnReqSummon(u32 targetId, const char* summoner, u32 summonerId) {
    SPlayer* p = Find(targetId);
    // A player who is here but cannot be moved falls through to the same cancel as one who is
    // absent, so the center gets an answer in both cases.
    if (p && p->GetFriends().CanTrans()) return p->GetFriends().OnReqSummon(summoner, summonerId);
    STaskCallCenter("CFrdMgr:CancelSummon", summonerId, targetId, 0u);
}

void SWorldFriendAgentMgr::DoTransTo(u32 targetId, u32 summonerId, u32 map, i32 x, i32 y, i32 z, i32 instance) {
    SPlayer* p = Find(targetId);
    // Tested at the move itself and not only when the request came in, since a player can become
    // busy in between.
    if (!p || p->IsBusy()) {
        STaskCallCenter("CFrdMgr:CancelSummon", summonerId, targetId, 3u);
        return;
    }
    p->ChangeMap(map, x, y, z, static_cast<u32>(instance), 0);
}

void SWorldFriendAgentMgr::ChgSumSta(u32 id, u32 side, u32 on) {
    if (SPlayer* p = Find(id)) p->GetFriends().ChgSumSta(side, on);
}
void SWorldFriendAgentMgr::FrdTBowl(u32 id, const char* giver, i32 count) {
    SPlayer* p = Find(id);
    // A null or empty giver stops here, before the bowl sees the call.
    if (p && Named(giver)) p->GetTreasureBowl().TBowlByFriends(giver, count);
}
void SWorldFriendAgentMgr::TBowlFrdSuc(u32 id, const char* name) {
    SPlayer* p = Find(id);
    if (p && Named(name)) p->GetTreasureBowl().TBowlToFriends(name);
}
void SWorldFriendAgentMgr::RefFrdTBowl(u32 id, const char* name, i32 count) {
    SPlayer* p = Find(id);
    if (p && Named(name)) p->GetTreasureBowl().RefFrdTBowl(name, count);
}
void SWorldFriendAgentMgr::DoDivorce(u32 id) {
    if (SPlayer* p = Find(id)) p->GetMarriage().Divorce();
}

// Intimacy and relations change only from content scripts, never from a client's call.
void SWorldFriendAgentMgr::AddIntimity(const char* name1, const char* name2, i32 change) {
    if (SIsInClientCall()) return;
    // A null name travels as an empty string, so the center call is given two strings whatever the
    // script passed; the relays below do the same.
    STaskCallCenter("CFrdMgr:AddIntimity", name1 ? name1 : "", name2 ? name2 : "", change);
}
void SWorldFriendAgentMgr::AddAppendRelation(const char* name1, const char* name2, u32 relation) {
    if (SIsInClientCall()) return;
    STaskCallCenter("CFrdMgr:AddAppendRelation", name1 ? name1 : "", name2 ? name2 : "", relation);
}
void SWorldFriendAgentMgr::RmvAppendRelation(const char* name1, const char* name2, u32 relation) {
    if (SIsInClientCall()) return;
    STaskCallCenter("CFrdMgr:RmvAppendRelation", name1 ? name1 : "", name2 ? name2 : "", relation);
}
void SWorldFriendAgentMgr::ChgAppellation(const char* name1, const char* name2, u32 appellation) {
    // Content only: a client's script call must not marry or part anyone.
    if (SIsInClientCall()) return;
    STaskCallCenter("CFrdMgr:ChgAppellation", name1 ? name1 : "", name2 ? name2 : "", appellation);
}
