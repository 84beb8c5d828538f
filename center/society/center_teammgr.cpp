/*
 * Owns the center's teams and carries out the team requests that worlds send for their players. A
 * request names its player by id; the methods find the online player and the team, let SCTeam
 * decide, and send its result code back through SendResult. Teams are built in pool blocks and
 * found by id in m_teams, so their construction and destruction are done by hand in Create,
 * Destroy and Unit. A one-second tick drives the teams, and two hooks give the map manager access
 * to their instance tickets.
 */
#include "center/society/center_teammgr.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "center/map/center_map_modules.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/center_module_mgr.h"
#include "core/server_core.h"
#include "core/cfg_list.h"
#include "core/instance_shrdata.h"
#include "core/map_template_cols.h"
#include "core/time_task.h"
#include "logging/logic_loger.h"

namespace {

constexpr i32 kLogCategory = 2;

void Log(const char* text, i32 level) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kLogCategory, level);
}

ICPlayer* Online(u32 id) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d && id ? d->FindCPlayer(id) : nullptr;
}

ICPlayer* OnlineByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d && name ? d->FindCPlayerByName(name) : nullptr;
}

// Message fields can lie at odd offsets, where reading through a wider pointer would be
// misaligned; copying the bytes avoids that. The values are in the machine's own byte order.
u32 Get16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// The map manager's view of team tickets: only teams this module knows own instances.
SInstanceTicketSet* TeamTickets(u32 teamId) {
    // The team is looked up by id on each call because it may have ended since the last one. The
    // returned pointer leads into the team object and must not outlive it.
    SCenterTeamMgr* m = SGetCenterTeamMgr();
    SCTeam* t = m ? m->FindTeam(teamId) : nullptr;
    return t ? &t->GetTickets() : nullptr;
}

void TeamInstDestroy(u32 teamId, u32 mapId, u32 id) {
    SCenterTeamMgr* m = SGetCenterTeamMgr();
    if (SCTeam* t = m ? m->FindTeam(teamId) : nullptr) t->OnInstDestroy(mapId, id);
}

}  // namespace

SCenterTeamMgr* SGetCenterTeamMgr() { return SGetCenterModuleAs<SCenterTeamMgr>(SCM_TEAM); }

// ---------------------------------------------------------------------------------------------------------
// Module

u32 SCenterTeamMgr::Init() {
    // The pool and the tick keep their own flags, so calling Init again neither creates the pool
    // nor registers the timer a second time. Blocks have the size of one SCTeam, which Create
    // relies on for its placement new.
    if (!m_poolCreated) m_poolCreated = m_pool.Create(static_cast<i32>(sizeof(SCTeam)), -1) ? 1 : 0;
    if (!m_poolCreated) {
        Log("SCenterTeamMgr alloc failed", 3);
        return 0;
    }
    m_idCounter = kFirstIdBase;
    if (!SPublishScriptGlobal(this, "SCenterTeamMgr", "CTeamMgr")) return 0;
    if (!m_tickRegistered) {
        if (!SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCenterTeamMgr*>(self)->TimeTrigger1FPS(); },
                          this))
            return 0;
        m_tickRegistered = 1;
    }
    // The current hooks are fetched, two are replaced and the whole set is written back, so hooks
    // set by others stay in place.
    SCenterMapPlayerHooks hooks = SGetCenterMapPlayerHooks();
    hooks.findTeamTickets = TeamTickets;
    hooks.teamInstDestroy = TeamInstDestroy;
    SSetCenterMapPlayerHooks(hooks);
    return m_arranger.Init();
}

void SCenterTeamMgr::Unit() {
    // The map holds plain pointers into the pool, so nothing else runs the destructors. They must
    // run before Clear gives up the blocks.
    for (auto& [id, team] : m_teams) team->~SCTeam();
    m_teams.clear();
    m_pool.Clear();
    m_arranger.Unit();
}

void SCenterTeamMgr::TimeTrigger1FPS() {
    // Stepping on first lets a team end itself in its own tick.
    for (auto it = m_teams.begin(); it != m_teams.end();) {
        // A team's Active may destroy that team but not the one after it, since the iterator
        // already stands there.
        SCTeam* team = (it++)->second;
        team->Active();
    }
}

void SCenterTeamMgr::ProcessWorldMsg(u32 worldId, const u8* msg, int len) {
    if (!msg || len < 2 || msg[1] != 0) return;
    ProcessEnter(worldId, msg, len);
}

void SCenterTeamMgr::ProcessEnter(u32 worldId, const u8* msg, int len) {
    // The last field read below is four bytes at offset 31, so the minimum length has to be at
    // least 35 bytes.
    if (len < static_cast<int>(kEnterLen)) {
        char line[80];
        std::snprintf(line, sizeof line, "Team enter from world %u refused: %d bytes", worldId, len);
        Log(line, 3);
        return;
    }
    SCTeam* team = FindTeam(Get32(msg + 2));
    // The team may have ended while the message was under way, so an unknown id is dropped without
    // a log line.
    if (!team) return;
    i32 values[4];
    std::memcpy(values, msg + 13, sizeof values);
    team->EnterInstance(Get16(msg + 6), msg[8], msg[9], Get16(msg + 10), msg[12], values, 4, Get16(msg + 29),
                        Get32(msg + 31));
}

// ---------------------------------------------------------------------------------------------------------
// Bookkeeping

u32 SCenterTeamMgr::GenID() {
    // After 4294967295 the counter wraps to 0 and is stepped once more to 1, so 0 is never given
    // out as a team id.
    if (++m_idCounter == 0) ++m_idCounter;
    return m_idCounter;
}

// Builds the team in a pool block and enters it in m_teams only after SCTeam::Create has accepted
// the player, so a refused team is never found by id. Both a full team table and an exhausted pool
// give TEAM_BUSY.
u32 SCenterTeamMgr::Create(ICPlayer* player, u32 passive) {
    if (!player) return TEAM_FAILED;
    void* block = m_teams.size() < kMaxTeams ? m_pool.Alloc() : nullptr;
    if (!block) return TEAM_BUSY;
    SCTeam* team = new (block) SCTeam;
    const u32 id = GenID();
    team->Init(id);
    if (const u32 r = team->Create(player, passive)) {
        // A refusal undoes the steps in reverse: the team's own cleanup, its destructor, then the
        // block.
        team->Unit();
        team->~SCTeam();
        m_pool.Free(block);
        return r;
    }
    m_teams[id] = team;
    return TEAM_OK;
}

void SCenterTeamMgr::Destroy(SCTeam* team) {
    if (!team) return;
    const u32 id = team->GetId();
    // The team is still in m_teams while its own Destroy runs, so lookups by id work during that
    // step. The entry goes before the memory is freed, and the caller's pointer is invalid
    // afterwards.
    team->Destroy();
    m_teams.erase(id);
    team->Unit();
    team->~SCTeam();
    m_pool.Free(team);
}

SCTeam* SCenterTeamMgr::FindTeam(u32 id) {
    auto it = m_teams.find(id);
    return it == m_teams.end() ? nullptr : it->second;
}

SCTeam* SCenterTeamMgr::FindTeam(const SLUUID& uuid) {
    // Teams are keyed by id, so a search by UUID walks through them until one matches.
    for (auto& [id, team] : m_teams)
        if (team->GetUUID() == uuid) return team;
    return nullptr;
}

// The first failing check gives the code: a player whose world data is not ready gets TEAM_BUSY
// even when the join flag is missing as well.
u32 SCenterTeamMgr::ChkJoinTeamCond(ICPlayer* player) {
    SCPlayerTeam* part = SCPlayerTeamOf(player);
    if (!part) return TEAM_FAILED;
    if (part->GetTeam()) return TEAM_ALREADYINTEAM;
    if (!SCTeamWorldDataReady(player)) return TEAM_BUSY;
    if (!(part->GetTeamFlags() & SCPlayerTeam::kMayJoin)) return TEAM_PRIVILEGE;
    return TEAM_OK;
}

u32 SCenterTeamMgr::ChkDestroyPassiveTeam(SCTeam* team) {
    if (!team) return 0;
    // A passive team lives on while an invite or a request is open. The return value does not tell
    // whether it was ended, so the caller must not use the team afterwards.
    if (team->IsPassive() && !team->GetInviteCount() && !team->GetRequestCount()) Destroy(team);
    return 1;
}

void SCenterTeamMgr::SendResult(ICPlayer* player, u32 code) {
    if (player) SCTeamCallPlayer(player, "TeamMgr:ResCode", player->GetPlayerId(), code);
}

// Null covers two cases: the player is offline and nobody is answered, or the player has no team
// and has already been sent TEAM_FAILED. Callers therefore return without sending a code of their
// own.
SCTeam* SCenterTeamMgr::TeamOfCaller(u32 playerId, ICPlayer*& player) {
    player = Online(playerId);
    if (!player) return nullptr;
    SCTeam* team = SCTeamOf(player);
    if (!team) SendResult(player, TEAM_FAILED);
    return team;
}

// ---------------------------------------------------------------------------------------------------------
// The worlds' calls

u32 SCenterTeamMgr::ReqCreate(u32 playerId, u32 passive) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    // The return value 1 means that the request was handled, not that a team exists; a refusal
    // reaches the player as a result code.
    SendIfNonzero(p, Create(p, passive));
    return 1;
}

u32 SCenterTeamMgr::ReqCreateCustomized(i32 v0, i32 v1, i32 v2, const char* desc, i32 v3, i32 v4, i32 v5,
                                        u32 playerId, u32 passive) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    if (const u32 r = Create(p, passive)) {
        SendResult(p, r);
        return 1;
    }
    // ReqModify finds the new team through its creator, so the team must exist first. If the
    // settings are refused, the team stays and the player gets the code.
    return ReqModify(playerId, v0, v1, v2, desc, v3, v4, v5);
}

// Body shared by the requests that act on the caller's own team. It needs a playerId in scope,
// lets expr use p, and ends in a return, so nothing can follow it. The team is not touched after
// the call, so a request may end it.
#define ORV_TEAM_CALL(expr)                          \
    ICPlayer* p = nullptr;                           \
    SCTeam* team = TeamOfCaller(playerId, p);        \
    if (!team) return 0;                             \
    SendIfNonzero(p, team->expr);                    \
    return 1

u32 SCenterTeamMgr::ReqDissmiss(u32 playerId) { ORV_TEAM_CALL(ReqDissmiss(p)); }
u32 SCenterTeamMgr::ReqKick(u32 playerId, u32 memberId) { ORV_TEAM_CALL(ReqKick(p, memberId)); }
u32 SCenterTeamMgr::ReqLeave(u32 playerId) { ORV_TEAM_CALL(ReqLeave(p)); }
u32 SCenterTeamMgr::ReqSwtCap(u32 playerId, u32 newCaptain) { ORV_TEAM_CALL(ReqSwitchCaptain(p, newCaptain)); }
u32 SCenterTeamMgr::ReqSwtMod(u32 playerId, u32 mode) { ORV_TEAM_CALL(ReqSwitchTeamMode(p, mode)); }
u32 SCenterTeamMgr::ReqSwtPMod(u32 playerId, u32 mode) { ORV_TEAM_CALL(ReqSwitchPickMode(p, mode)); }
u32 SCenterTeamMgr::ReqSwtPLine(u32 playerId, i32 line) { ORV_TEAM_CALL(ReqSwitchPickLine(p, line)); }
u32 SCenterTeamMgr::ReqCG(u32 playerId, u32 memberId, i32 group) { ORV_TEAM_CALL(ReqCG(p, memberId, group)); }

u32 SCenterTeamMgr::ReqModify(u32 playerId, i32 v0, i32 v1, i32 v2, const char* desc, i32 v3, i32 v4, i32 v5) {
    // The description sits between v2 and v3 in the parameters but is passed separately, so the
    // six numbers are packed without a gap. The array must stand before the macro, which returns.
    const i32 values[6] = {v0, v1, v2, v3, v4, v5};
    ORV_TEAM_CALL(ReqModify(p, values, desc));
}

#undef ORV_TEAM_CALL

u32 SCenterTeamMgr::ReqInviteNM(u32 playerId, const char* name) {
    ICPlayer* p = Online(playerId);
    if (!p || !name) return 0;
    SCTeam* team = SCTeamOf(p);
    if (!team) {
        SendResult(p, TEAM_FAILED);
        return 1;
    }
    ICPlayer* target = OnlineByName(name);
    if (!target) {
        SendResult(p, TEAM_NOTONLINE);
        return 1;
    }
    const u32 r = team->ReqInvite(p, target->GetPlayerId());
    // An invite is answered in either case: with the error code, or with TEAM_INVITE_SENT when the
    // team reported 0.
    SendResult(p, r ? r : TEAM_INVITE_SENT);
    return 1;
}

u32 SCenterTeamMgr::ReqInviteId(u32 playerId, u32 targetId) {
    ICPlayer* p = nullptr;
    SCTeam* team = TeamOfCaller(playerId, p);
    if (!team) return 0;
    const u32 r = team->ReqInvite(p, targetId);
    SendResult(p, r ? r : TEAM_INVITE_SENT);
    return 1;
}

u32 SCenterTeamMgr::ReplyInvite(u32 playerId, u32 teamId, u32 accept) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    // The invited player is not in the team yet, so the team is found by the id in the reply and
    // not through the player.
    SCTeam* team = FindTeam(teamId);
    if (!team) {
        SendResult(p, TEAM_FAILED);
        return 1;
    }
    const u32 r = team->ReplyInvite(playerId, accept);
    SendIfNonzero(p, r);
    // The refused invite may have been the last thing a passive team was waiting for. The check
    // follows the reply and comes last because it can free the team.
    if (!r && !accept) ChkDestroyPassiveTeam(team);
    return 1;
}

u32 SCenterTeamMgr::ReqJoin(u32 playerId, u32 teamId) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    SCTeam* team = FindTeam(teamId);
    const u32 r = team ? team->ReqJoin(p) : TEAM_FAILED;
    SendResult(p, r ? r : TEAM_DELIVERED);
    return 1;
}

u32 SCenterTeamMgr::ReqJoinNM(u32 playerId, const char* name) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    ICPlayer* target = OnlineByName(name);
    SCTeam* team = target ? SCTeamOf(target) : nullptr;
    // The order picks the most exact answer: target offline, then target without a team, then the
    // team's own verdict. A null name ends in TEAM_NOTONLINE, because OnlineByName finds nobody
    // for it.
    const u32 r = !target ? TEAM_NOTONLINE : !team ? TEAM_TARGET_NOTINTEAM : team->ReqJoin(p);
    SendResult(p, r ? r : TEAM_DELIVERED);
    return 1;
}

u32 SCenterTeamMgr::ReplyJoin(u32 playerId, u32 askerId, u32 accept) {
    ICPlayer* p = nullptr;
    SCTeam* team = TeamOfCaller(playerId, p);
    if (!team) return 0;
    const u32 r = team->ReqReplyJoin(p, askerId, accept);
    SendIfNonzero(p, r);
    // As in ReplyInvite, a refusal can leave a passive team with nothing open, and the team must
    // not be used after this.
    if (!r && !accept) ChkDestroyPassiveTeam(team);
    return 1;
}

u32 SCenterTeamMgr::ReqRstInst(u32 playerId, u32 mapId) {
    ICPlayer* p = nullptr;
    SCTeam* team = TeamOfCaller(playerId, p);
    if (!team) return 0;
    // The code is sent even when it is 0, so the player also hears of a successful reset.
    SendResult(p, team->ReqResetInstance(p, mapId));
    return 1;
}

void SCenterTeamMgr::ReqFlag(u32 playerId, u32 mapId, i32 x, i32 y, i32 z) {
    ICPlayer* p = nullptr;
    if (SCTeam* team = TeamOfCaller(playerId, p)) team->ReqFlag(p, mapId, x, y, z);
}

u32 SCenterTeamMgr::ReqTaskRcv(u32 playerId, u32 a, u32 b, u32 c) {
    ICPlayer* p = nullptr;
    SCTeam* team = TeamOfCaller(playerId, p);
    if (!team) return 0;
    team->ReqTaskRcv(p, a, b, c);
    return 1;
}

void SCenterTeamMgr::ReqMark(u32 playerId, u32 target, i32 mark) {
    ICPlayer* p = nullptr;
    if (SCTeam* team = TeamOfCaller(playerId, p)) team->ReqMark(p, target, mark);
}

// Runs a query on a team named by its id. The asker needs no tie to that team, which lets players
// look at teams they have not joined.
u32 SCenterTeamMgr::ByTeamId(u32 playerId, u32 teamId, u32 (SCTeam::*op)(ICPlayer*)) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    SCTeam* team = FindTeam(teamId);
    SendIfNonzero(p, team ? (team->*op)(p) : TEAM_FAILED);
    return 1;
}

u32 SCenterTeamMgr::ReqSum(u32 playerId, u32 teamId) { return ByTeamId(playerId, teamId, &SCTeam::ReqSummary); }
u32 SCenterTeamMgr::ReqSearchMemInfo(u32 playerId, u32 teamId) {
    return ByTeamId(playerId, teamId, &SCTeam::ReqSearchMemInfo);
}

u32 SCenterTeamMgr::ReqRT(u32 playerId, i32 m0, i32 m1, i32 m2, i32 m3, i32 m4, i32 m5, i32 m6, i32 m7, i32 r0,
                          i32 r1, i32 r2) {
    ICPlayer* p = Online(playerId);
    SCPlayerTeam* part = SCPlayerTeamOf(p);
    if (!part) return 0;
    const i32 maps[8] = {m0, m1, m2, m3, m4, m5, m6, m7};
    const i32 roles[3] = {r0, r1, r2};
    // RandomInst does not return a team code: nonzero is answered with TEAM_DELIVERED and zero
    // with TEAM_OK.
    SendResult(p, part->RandomInst(maps, roles) ? TEAM_DELIVERED : TEAM_OK);
    return 1;
}

void SCenterTeamMgr::ReqTeamTrans(u32 playerId, u32 mapId, i32 x, i32 y, i32 z, u32 instance) {
    ICPlayer* p = nullptr;
    SCTeam* team = TeamOfCaller(playerId, p);
    if (!team) return;
    const u32 r = team->ReqTeamTrans(p, mapId, x, y, z, instance);
    SendResult(p, r ? r : TEAM_DELIVERED);
}

u32 SCenterTeamMgr::ReqSearchActivityTeam(u32 playerId, u32 activityId) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    SCenterMapMgr* maps = SGetCenterMapMgr();
    // The reply starts with two message bytes, the asker's id at 2 and the record count at 6;
    // records follow from byte 7. The zeroed buffer matters, because the text fields below are
    // copied without their end mark.
    u8 buf[kSearchBufLen] = {6, 8};
    Put32(buf + 2, playerId);
    u32 n = 0;
    for (auto it = m_teams.begin(); it != m_teams.end() && n < kMaxSearchRet; ++it) {
        SCTeam* team = it->second;
        ICPlayer* cap = team->GetCaptain();
        if (!cap || static_cast<u32>(cap->GetShrData().GetWorldShrIData(SPSW_ACTIVITY)) != activityId) continue;
        const SWorldPos& pos = cap->GetWorldPos();
        SCenterInstanceShrData* shr = maps ? maps->FindInstShrData(pos.mapId, pos.instanceId) : nullptr;
        // Teams without a known instance are skipped before n advances, so they leave no gap and
        // do not use up the limit.
        if (!shr) continue;
        u8* r = buf + 7 + kSearchRecLen * n++;
        Put32(r, team->GetId());
        // The name field spans bytes 4 to 20 of the record: at most 16 characters are copied, so
        // the 17th byte stays zero and ends the text. The description from byte 21 is limited in
        // the same way.
        std::memcpy(r + 4, cap->GetRoleName(), strnlen(cap->GetRoleName(), 16));
        std::memcpy(r + 21, team->GetDesc(), strnlen(team->GetDesc(), SCTeam::kDescSize - 1));
        r[85] = static_cast<u8>(cap->GetLevel());
        r[86] = static_cast<u8>(team->GetTeamMemNum());
        Put32(r + 87, static_cast<u32>(shr->GetComData(1)));
    }
    // The count travels in one byte, so kMaxSearchRet must not exceed 255.
    buf[6] = static_cast<u8>(n);
    // Only the filled part is sent. With no match this is the bare 7-byte header, so the asker
    // still gets an answer.
    SSendMsgToWorld(p->GetWorldID(), buf, static_cast<i32>(7 + kSearchRecLen * n));
    return 1;
}

void SCenterTeamMgr::ReqTransToCap(u32 playerId, i32 mapKind) {
    ICPlayer* p = nullptr;
    if (TeamOfCaller(playerId, p)) TransToCap(p, mapKind);
}

void SCenterTeamMgr::TransToCap(ICPlayer* player, i32 mapKind) {
    SCTeam* team = SCTeamOf(player);
    ICPlayer* cap = team ? team->GetCaptain() : nullptr;
    if (!cap) return;
    const SWorldPos& pos = cap->GetWorldPos();
    // A positive mapKind allows the move only when the captain's map has that category; 0 or a
    // negative value accepts any map.
    if (mapKind > 0 && SCTeamTplRow(pos.mapId).Int(SMTC_CATE) != mapKind) return;
    char text[128];
    // Five 32-bit numbers take at most 11 characters each, so the call needs no more than 73
    // characters and fits the buffer. The world the player is on runs it as a script line.
    std::snprintf(text, sizeof text, "Me:ChangeMap(%d,%d,%d,%d,%d)", static_cast<i32>(pos.mapId), pos.x, pos.y,
                  pos.z, static_cast<i32>(pos.instanceId));
    player->WorldExcScript(text);
}
