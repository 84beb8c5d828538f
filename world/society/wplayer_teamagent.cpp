/*
 * Handles one player's team business on the world: requests are checked here and sent to the
 * center as CTeamMgr script calls, and the center's answers then change the player's state and
 * inform the client. The team id lives on the player, while m_memberType and m_memberCnt change
 * when an answer arrives, not when a request leaves. m_reg is the world's registry of the team,
 * set by RegInWorld and cleared by UnRegInWorld; loot, instance and area calls go through it and
 * do nothing or return 0 without it. Both registration calls read the team id, so it must be set
 * when they run.
 */
#include "world/society/wplayer_teamagent.h"

#include <cstring>

#include "core/center_shrdata.h"
#include "platform/logic_math.h"
#include "platform/time.h"
#include "platform/utility.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/society/world_teamagent_mgr.h"
#include "world/statistic/world_statistic.h"
#include "world/task/task_center_call.h"

namespace {

// Index of a center-shared value; while it reads 0, both ways of creating a team answer kCodeBusy.
constexpr i32 kTeamSwitch = 6;
constexpr u32 kMaxName = 16;  // a role name with its terminating zero
constexpr u32 kMaxDesc = 63;
// Caps the rows of a summary or member-info message, whose buffers are sized by it; the join
// message has room for twice as many.
constexpr u32 kListMax = 30;

void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// Squared distance, so callers compare it with a squared range and need no root. The coordinates
// are widened to 64 bits before subtracting to keep the differences and squares from overflowing.
i64 Dist2(const SNpc* a, const SNpc* b) {
    const i64 dx = static_cast<i64>(a->GetX()) - b->GetX(), dy = static_cast<i64>(a->GetY()) - b->GetY(),
              dz = static_cast<i64>(a->GetZ()) - b->GetZ();
    return dx * dx + dy * dy + dz * dz;
}

// Takes 1 to 15 bytes: a name of 15 needs 16 with its zero and passes, one of 16 does not.
bool NameFits(const char* name) { return name && name[0] && std::strlen(name) + 1 <= kMaxName; }

SPlayer* FindOnWorld(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(playerId) : nullptr;
}

}  // namespace

void SWPlayerTeamAgent::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_memberCnt = m_memberType = 0;
    m_reg = nullptr;
    // Counts as an operation just made, so requests that go through ChkOpTime are refused until
    // the interval after Init has passed. The query stamps below start at 0 instead.
    m_lastOpTime = STeamNow();
    m_lastSearchTime = m_lastQueryTime = 0;
    m_voteValue = 0;
    m_voteInviteId = 0;
    m_flagKind = 0;
    // Stands for no flag values until ReqFlag stores some.
    m_flagValues[0] = m_flagValues[1] = m_flagValues[2] = -1;
}

// Forgets the registry without unregistering. UnRegInWorld finds the team through m_owner, so it
// has to run before this resets the index.
void SWPlayerTeamAgent::Unit() {
    m_owner = -1;
    m_memberCnt = 0;
    m_reg = nullptr;
}

SPlayer* SWPlayerTeamAgent::Owner() const { return SGetPlayerByIndex(m_owner); }

u32 SWPlayerTeamAgent::TeamId() const {
    SPlayer* p = Owner();
    return p ? p->GetTeamId() : 0;
}

void SWPlayerTeamAgent::RegInWorld() {
    const u32 team = TeamId();
    SWorldTeamAgentMgr* mgr = SGetWorldTeamAgentMgr();
    if (team == 0 || !mgr) return;
    mgr->RegTeamMember(m_owner, team);
    // Looked up after the registration, so the pointer is to the registry that now holds this
    // member. It may be null, which is why users of m_reg test it.
    m_reg = mgr->FindTeamRegistry(team);
}

// Has to run while the player still carries the team id; with id 0 it returns before touching the
// registration or m_reg.
void SWPlayerTeamAgent::UnRegInWorld() {
    const u32 team = TeamId();
    if (team == 0) return;
    if (SWorldTeamAgentMgr* mgr = SGetWorldTeamAgentMgr()) mgr->UnregTeamMember(m_owner, team);
    m_reg = nullptr;
}

void SWPlayerTeamAgent::Active() {
    if (TeamId() != 0 && m_reg) m_reg->BroadcastRuntimeInfo(m_owner);
}

// ---- checks ----

u32 SWPlayerTeamAgent::ChkOpTime() {
    const u32 now = STeamNow();
    if (now - m_lastOpTime > kOpInterval) {
        m_lastOpTime = now;
        return 1;
    }
    SendOPResult(kCodeTooFast);
    return 0;
}

// The quiet counterpart of ChkOpTime: it sends no code, works on the stamp it is given and already
// passes at exactly kOpInterval.
u32 SWPlayerTeamAgent::ChkQueryTime(u32& stamp) {
    const u32 now = STeamNow();
    if (now - stamp < kOpInterval) return 0;
    stamp = now;
    return 1;
}

// Sends the code itself on refusal, like CaptainOr. Callers join the two with || so that the first
// failing check ends the chain and the client gets a single code.
u32 SWPlayerTeamAgent::InTeamOr(i32 code) {
    if (TeamId() != 0) return 1;
    SendOPResult(code);
    return 0;
}

u32 SWPlayerTeamAgent::CaptainOr(i32 code) {
    if (IsCaptain()) return 1;
    SendOPResult(code);
    return 0;
}

void SWPlayerTeamAgent::SendOPResult(i32 code) {
    if (SPlayer* p = Owner()) SPlayerCompCall(*p, "TeamCode", code);
}

// ---- requests to the center ----

void SWPlayerTeamAgent::ReqCreate(u32 x) {
    SPlayer* p = Owner();
    // The owner is tested first, so a missing player does not move the time stamp.
    if (!p || !ChkOpTime()) return;
    if (SGetCenterComShrData(kTeamSwitch) == 0) return SendOPResult(kCodeBusy);
    if (TeamId() != 0) return SendOPResult(kCodeFailed);
    STaskCallCenter("CTeamMgr:ReqCreate", p->GetPlayerId(), x);
}

void SWPlayerTeamAgent::ReqCreateCustomized(i32 kind, i32 destId, i32 level, const char* desc, i32 s1, i32 s2,
                                            i32 s3, u32 x) {
    if (!ChkOpTime()) return;
    if (SGetCenterComShrData(kTeamSwitch) == 0) return SendOPResult(kCodeBusy);
    SPlayer* p = Owner();
    if (!p) return;
    if (TeamId() != 0) return SendOPResult(kCodeFailed);
    // A null description becomes empty text, so the script call gets a valid string.
    STaskCallCenter("CTeamMgr:ReqCreateCustomized", kind, destId, level, desc ? desc : "", s1, s2, s3,
                    p->GetPlayerId(), x);
}

void SWPlayerTeamAgent::ReqLeave() {
    // Leaving without a team is ignored silently, with no result code.
    if (!ChkOpTime() || TeamId() == 0) return;
    // Owner() needs no test here: TeamId() returns 0 without a player, so a nonzero id proves
    // there is one. The captain's requests below rely on the same through InTeamOr.
    STaskCallCenter("CTeamMgr:ReqLeave", Owner()->GetPlayerId());
}

void SWPlayerTeamAgent::ReqKick(u32 member) {
    if (!ChkOpTime() || !InTeamOr(kCodeFailed) || !CaptainOr(kCodePrivilege)) return;
    STaskCallCenter("CTeamMgr:ReqKick", Owner()->GetPlayerId(), member);
}

void SWPlayerTeamAgent::ReqDissmiss() {
    if (!ChkOpTime() || !InTeamOr(kCodeFailed) || !CaptainOr(kCodePrivilege)) return;
    STaskCallCenter("CTeamMgr:ReqDissmiss", Owner()->GetPlayerId());
}

void SWPlayerTeamAgent::ReqRstInst(u32 mapTemplateId) {
    // Does not use ChkOpTime, so a reset neither waits for the interval nor starts a new one.
    if (!InTeamOr(kCodeFailed) || !CaptainOr(kCodePrivilege)) return;
    STaskCallCenter("CTeamMgr:ReqRstInst", Owner()->GetPlayerId(), mapTemplateId);
}

void SWPlayerTeamAgent::ReqSwitchCap(u32 member) {
    if (!ChkOpTime() || !InTeamOr(kCodeFailed) || !CaptainOr(kCodePrivilege)) return;
    STaskCallCenter("CTeamMgr:ReqSwtCap", Owner()->GetPlayerId(), member);
}

void SWPlayerTeamAgent::ReqSwitchMod(u32 mode) {
    if (!ChkOpTime() || !InTeamOr(kCodeFailed) || !CaptainOr(kCodePrivilege)) return;
    // Reduced to 0 or 1 before the comparison: with a team mode of 2, a request for 1 already
    // counts as fulfilled. A missing registry reads as 0.
    const u32 cur = m_reg && m_reg->GetTeamMode() != 0 ? 1 : 0;
    // Nothing would change, so success is reported from here and the center is not called.
    if (mode == cur) return SendOPResult(kCodeSuccess);
    STaskCallCenter("CTeamMgr:ReqSwtMod", Owner()->GetPlayerId(), mode);
}

void SWPlayerTeamAgent::ReqSwitchPMod(u32 mode) {
    if (!ChkOpTime() || !InTeamOr(kCodeFailed) || !CaptainOr(kCodePrivilege)) return;
    // Unlike the team mode, the pick mode is compared by its full value.
    const u32 cur = m_reg ? static_cast<u32>(m_reg->GetPickMode()) : 0;
    if (mode == cur) return SendOPResult(kCodeSuccess);
    STaskCallCenter("CTeamMgr:ReqSwtPMod", Owner()->GetPlayerId(), mode);
}

void SWPlayerTeamAgent::ReqInviteId(u32 target) {
    SPlayer* p = Owner();
    if (!p) return;
    if (TeamId() != 0) {
        if (!ChkOpTime()) return;
    } else {
        // A player without a team asks for one first. ReqCreate makes the ChkOpTime test itself;
        // testing here as well would stamp the time and make ReqCreate refuse. The invitation
        // follows at once, without waiting for the answer that sets the team id.
        ReqCreate(1);
    }
    STaskCallCenter("CTeamMgr:ReqInviteId", p->GetPlayerId(), target);
}

void SWPlayerTeamAgent::ReqInviteName(const char* name) {
    SPlayer* p = Owner();
    if (!p) return;
    // Checked before the team test, so a bad name neither uses up the interval nor creates a team.
    if (!NameFits(name)) return SendOPResult(kCodeFailed);
    if (TeamId() != 0) {
        if (!ChkOpTime()) return;
    } else {
        ReqCreate(1);
    }
    STaskCallCenter("CTeamMgr:ReqInviteNM", p->GetPlayerId(), name);
}

void SWPlayerTeamAgent::ReplyInvite(u32 inviter, u32 answer) {
    SPlayer* p = Owner();
    if (!p) return;
    // An invitation can be answered only without a team, since a player holds one team id.
    if (TeamId() != 0) return SendOPResult(kCodeFailed);
    STaskCallCenter("CTeamMgr:ReplyInvite", p->GetPlayerId(), inviter, answer);
}

void SWPlayerTeamAgent::ReqJoin(u32 target) {
    SPlayer* p = Owner();
    if (!p) return;
    if (TeamId() != 0) return SendOPResult(kCodeAlreadyJoin);
    STaskCallCenter("CTeamMgr:ReqJoin", p->GetPlayerId(), target);
}

void SWPlayerTeamAgent::ReqJoinByPlayerName(const char* name) {
    SPlayer* p = Owner();
    // Refuses silently, where ReqJoin reports kCodeAlreadyJoin to a player who has a team.
    if (!NameFits(name) || !p || TeamId() != 0) return;
    STaskCallCenter("CTeamMgr:ReqJoinNM", p->GetPlayerId(), name);
}

void SWPlayerTeamAgent::ReplyJoin(u32 applicant, u32 answer) {
    if (!InTeamOr(kCodeFailed) || !CaptainOr(kCodePrivilege)) return;
    STaskCallCenter("CTeamMgr:ReplyJoin", Owner()->GetPlayerId(), applicant, answer);
}

void SWPlayerTeamAgent::ReqModify(i32 kind, i32 destId, i32 level, const char* desc, i32 s1, i32 s2, i32 s3) {
    SPlayer* p = Owner();
    if (!p || !m_reg || !IsCaptain()) return;
    // 63 bytes are accepted and 64 refused, matching the text field that SendEditInfo fills.
    if (desc && std::strlen(desc) > kMaxDesc) return SendOPResult(kCodeDescTooLong);
    STaskCallCenter("CTeamMgr:ReqModify", p->GetPlayerId(), kind, destId, level, desc ? desc : "", s1, s2, s3);
}

void SWPlayerTeamAgent::ReqChgGroup(u32 member, i32 group) {
    SPlayer* p = Owner();
    if (!p || !m_reg || !IsCaptain()) return;
    STaskCallCenter("CTeamMgr:ReqCG", p->GetPlayerId(), member, group);
}

void SWPlayerTeamAgent::ReqMark(u32 member, i32 mark) {
    SPlayer* p = Owner();
    if (!p || !m_reg || !IsCaptain()) return;
    STaskCallCenter("CTeamMgr:ReqMark", p->GetPlayerId(), member, mark);
}

void SWPlayerTeamAgent::ReqFlag(u32 kind, i32 v1, i32 v2, i32 v3) {
    SPlayer* p = Owner();
    if (!p) return;
    // Kept locally before the call goes out, so the agent holds the latest request whatever the
    // center answers.
    m_flagKind = kind;
    m_flagValues[0] = v1, m_flagValues[1] = v2, m_flagValues[2] = v3;
    STaskCallCenter("CTeamMgr:ReqFlag", p->GetPlayerId(), kind, v1, v2, v3);
}

void SWPlayerTeamAgent::ReqTaskRcv(u32 a, u32 b, u32 c) {
    if (!InTeamOr(kCodeFailed) || !CaptainOr(kCodePrivilege)) return;
    STaskCallCenter("CTeamMgr:ReqTaskRcv", Owner()->GetPlayerId(), a, b, c);
}

void SWPlayerTeamAgent::ReqRandomTeam(i32 v1, i32 v2, i32 v3, i32 v4, i32 v5, i32 v6, i32 v7, i32 v8, i32 v9,
                                      i32 v10, i32 v11) {
    SPlayer* p = Owner();
    if (!p) return;
    // A player without a registry may ask alone; with one, it takes the captain and a team of at
    // most 4.
    if (m_reg && (!IsCaptain() || m_reg->GetMemberCnt() > 4)) return;
    // The time is stamped before the UI state is tested, so asking from the wrong screen also
    // starts the interval.
    if (!ChkOpTime() || !p->GetSvrUIState().IsCurUI(SPSUI_RANDOMTEAM)) return;
    STaskCallCenter("CTeamMgr:ReqRT", p->GetPlayerId(), v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11);
}

void SWPlayerTeamAgent::ReqTeamTrans() {
    SPlayer* p = Owner();
    if (!p || !m_reg || !IsCaptain()) return;
    const u32 now = STeamNow();
    // The same test as ChkOpTime on the same stamp, but written out so that a refusal sends no
    // code.
    if (now - m_lastOpTime <= kOpInterval) return;
    m_lastOpTime = now;
    SNpc* npc = p->GetNpc();
    SMap* map = npc ? npc->GetMap() : nullptr;
    if (!p->GetSvrUIState().IsCurUI(SPSUI_RANDOMTEAM) || !map) return;
    STaskCallCenter("CTeamMgr:ReqTeamTrans", p->GetPlayerId(), map->GetTemplateID(), npc->GetX(), npc->GetY(),
                    npc->GetZ(), map->GetInstanceId());
}

void SWPlayerTeamAgent::ReqTransToCaptain(i32 x) {
    SPlayer* p = Owner();
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!m_reg || !npc || !npc->GetMap()) return;
    STaskCallCenter("CTeamMgr:ReqTransToCap", p->GetPlayerId(), x);
}

void SWPlayerTeamAgent::ReqSearchActivityLs(u32 activityId) {
    if (SPlayer* p = Owner()) STaskCallCenter("CTeamMgr:ReqSearchActivityTeam", p->GetPlayerId(), activityId);
}

void SWPlayerTeamAgent::ReqSearchMemInfo(u32 teamId) {
    SPlayer* p = Owner();
    // Shares its stamp with ReqSummary, so either query holds up the other; a refusal is silent.
    if (!p || !ChkQueryTime(m_lastQueryTime)) return;
    STaskCallCenter("CTeamMgr:ReqSearchMemInfo", p->GetPlayerId(), teamId);
}

void SWPlayerTeamAgent::ReqSummary(u32 teamId) {
    SPlayer* p = Owner();
    if (!p || !ChkQueryTime(m_lastQueryTime)) return;
    SMap* map = p->GetMap();
    // Restricts summaries to teams present on the asker's own map.
    if (!map || !map->IsTeamIn(teamId)) return;
    STaskCallCenter("CTeamMgr:ReqSum", p->GetPlayerId(), teamId);
}

// ---- local requests ----

void SWPlayerTeamAgent::ReqSearchLocalPlayers(const char* name, i32 prof, i32 minLv, i32 maxLv, const char* league,
                                              i32 sortKey, u32 descending, i32 page) {
    SPlayer* p = Owner();
    if (!p) return;
    // ChkQueryTime is silent, so the code is sent here. The stamp is shared with ReqSearchLocalLs,
    // and both searches are answered by the player's map without a call to the center.
    if (!ChkQueryTime(m_lastSearchTime)) return SendOPResult(kCodeTooFast);
    SMap* map = p->GetMap();
    if (!map) return SendOPResult(kCodeFailed);
    map->SearchLocalPlayerTo(p, name, prof, minLv, maxLv, league, sortKey, descending, page);
}

void SWPlayerTeamAgent::ReqSearchLocalLs(const char* text, i32 page) {
    SPlayer* p = Owner();
    if (!p) return;
    if (!ChkQueryTime(m_lastSearchTime)) return SendOPResult(kCodeTooFast);
    SMap* map = p->GetMap();
    if (!map) return SendOPResult(kCodeFailed);
    map->SearchLocalTeamTo(p, text, page);
}

void SWPlayerTeamAgent::ReqAssign(u32 itemId, u32 targetId) {
    if (!InTeamOr(kCodeFailed) || !CaptainOr(kCodePrivilege) || !m_reg) return;
    m_reg->RplyAssign(m_owner, itemId, targetId);
}

void SWPlayerTeamAgent::ReqGamble(u32 itemId, i32 choice) {
    // Open to members who are not captain, unlike ReqAssign.
    if (!InTeamOr(kCodeFailed) || !m_reg) return;
    m_reg->RplyGamble(m_owner, itemId, choice);
}

void SWPlayerTeamAgent::ReqView(u32 member) {
    SPlayer* p = Owner();
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc || !p->GetGodViewer().IsEnabled() || !m_reg) return;
    SPlayer* m = FindOnWorld(member);
    // The viewer can follow a member found on this world, with an avatar and on the same map;
    // otherwise its focus is unchanged.
    if (m && m->GetNpc() && m->GetMap() == p->GetMap()) p->GetGodViewer().Focus(m->GetNpc());
}

void SWPlayerTeamAgent::ReqRevive(u32 member) {
    SPlayer* p = Owner();
    if (!p || !p->GetNpc() || !m_reg) return;
    SPlayer* m = FindOnWorld(member);
    // The member's map is tested for null first, because two players without a map would otherwise
    // compare as being on the same one.
    if (m && m->GetMap() && m->GetMap() == p->GetMap()) p->GetComInviter().AddReviveInvite(m->GetPoolIndex(), 300000);
}

void SWPlayerTeamAgent::ReqEditInfo() {
    if (m_reg && IsCaptain()) SendEditInfo();
}

void SWPlayerTeamAgent::SendEditInfo() {
    SPlayer* p = Owner();
    if (!p || !m_reg) return;
    // Layout: 0x7E 0x06, kind at 2, destination id at 3, level at 7, description from 8 to 70,
    // settings at 72 to 74. Byte 71 keeps its zero from the initializer and ends a description
    // that fills its field.
    u8 msg[75] = {};
    msg[0] = 0x7E, msg[1] = 0x06;
    msg[2] = static_cast<u8>(m_reg->GetDestKind());
    Put32(msg + 3, static_cast<u32>(m_reg->GetDestId()));
    msg[7] = static_cast<u8>(m_reg->GetDestLv());
    SStrPadCopy(reinterpret_cast<char*>(msg + 8), m_reg->GetDesc(), kMaxDesc);
    for (i32 i = 0; i < 3; ++i) msg[72 + i] = static_cast<u8>(m_reg->GetSetting(i));
    p->SendMsgToClient(msg, sizeof msg, 0);
}

i32 SWPlayerTeamAgent::GetMembNum() const { return m_reg ? m_reg->GetMemberCnt() : 0; }

i32 SWPlayerTeamAgent::GetAvgLv() const {
    // Integer division drops the fraction: three members with a level sum of 100 average 33. The
    // count test also prevents a division by zero.
    if (m_reg && m_reg->GetMemberCnt() > 0) return m_reg->GetLevelSum() / m_reg->GetMemberCnt();
    SPlayer* p = Owner();
    return p ? p->GetLevel() : 0;
}

i32 SWPlayerTeamAgent::GetMinLocalMembLv() const {
    // With one member or no registry the player's own level is the answer.
    if (m_reg && m_reg->GetMemberCnt() > 1) return m_reg->GetMinLvInWorld();
    SPlayer* p = Owner();
    return p ? p->GetLevel() : 0;
}

// Counts members with an avatar on the same map and strictly inside the range; the player counts
// without a distance test, so range 0 leaves just the player. The walk position belongs to the
// registry, so calling this between BeginIterMemb and NextIterMemb moves that walk too.
i32 SWPlayerTeamAgent::GetNearMembCount(i32 range) const {
    SPlayer* p = Owner();
    SNpc* me = p ? p->GetNpc() : nullptr;
    if (!me || !m_reg) return 0;
    // Widened first, since a range of 50000 squares to 2500000000, more than a signed 32-bit value
    // holds.
    const i64 r2 = static_cast<i64>(range) * range;
    i32 n = 0;
    for (SPlayer* m = m_reg->BeginIter(); m; m = m_reg->NextIter()) {
        SNpc* a = m->GetNpc();
        if (a && (m == p || (a->GetMap() == me->GetMap() && Dist2(a, me) < r2))) ++n;
    }
    return n;
}

void SWPlayerTeamAgent::BeginIterMemb() {
    if (m_reg) m_reg->BeginIter();
}

SPlayer* SWPlayerTeamAgent::NextIterMemb(i32 range) {
    SPlayer* p = Owner();
    SNpc* me = p ? p->GetNpc() : nullptr;
    if (!me || !m_reg) return nullptr;
    const i64 r2 = static_cast<i64>(range) * range;
    // BeginIterMemb placed the registry's walk; each call takes the next member that qualifies.
    for (SPlayer* m = m_reg->NextIter(); m; m = m_reg->NextIter()) {
        SNpc* a = m->GetNpc();
        // Range 0 switches the filter off and returns members on other maps or without an avatar
        // as well, unlike GetNearMembCount, where 0 excludes the others.
        if (m == p || range == 0 || (a && a->GetMap() == me->GetMap() && Dist2(a, me) < r2)) return m;
    }
    return nullptr;
}

u32 SWPlayerTeamAgent::GetOpDeltaTime() const {
    const u32 now = STeamNow();
    // A clock reading below the stamp returns the largest u32, so callers see a very long time
    // since the last operation.
    return now < m_lastOpTime ? 4294967295u : now - m_lastOpTime;
}

// ---- the center's answers ----

void SWPlayerTeamAgent::CommonEvent(i32 kind) {
    SPlayer* p = Owner();
    if (SNpc* npc = p ? p->GetNpc() : nullptr) npc->GetStatusList()->OnCommonEvent(kind, 0, 0);
}

void SWPlayerTeamAgent::AddContact(const char* name) {
    if (SPlayer* p = Owner()) p->GetFriends().ReqAddContacter(name);
}

void SWPlayerTeamAgent::Create(u32 teamId) {
    SPlayer* p = Owner();
    if (!p) return;
    // Set before OnJoinTeam runs, because this agent reads the team id from the player, RegInWorld
    // included.
    p->SetTeamId(teamId);
    // Type 2 marks the captain, which the creator is; SwitchCaptain later moves the mark.
    m_memberType = 2;
    m_memberCnt = 1;
    m_voteValue = 0;
    SPlayerCompCall(*p, "CTeam", teamId);
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->UseFunc(8, p->GetLevel());
    p->OnJoinTeam();
    p->AddStatus(static_cast<u32>(SGetPlayerComVar(PCV_PLAYER_COMMON_TEAM_JOIN)));
}

// The shared part of Destroy, Kicked and Leaved. OnLeavTeam comes before the id is cleared, so
// that code run from it can still find the team.
void SWPlayerTeamAgent::DoLeave() {
    SPlayer* p = Owner();
    if (!p) return;
    p->OnLeavTeam();
    p->SetTeamId(0);
    m_memberType = 0;
    m_memberCnt = 0;
}

void SWPlayerTeamAgent::Destroy() {
    SPlayer* p = Owner();
    // With the id already 0 there is nothing to leave, so a repeated answer has no effect. Kicked
    // and Leaved keep the same rule.
    if (!p || TeamId() == 0) return;
    DoLeave();
    SPlayerCompCall(*p, "DTeam");
}

void SWPlayerTeamAgent::Kicked() {
    SPlayer* p = Owner();
    if (!p || TeamId() == 0) return;
    // Raised while the player still has the team, before DoLeave clears it; Destroy raises no such
    // event.
    CommonEvent(20);
    DoLeave();
    SPlayerCompCall(*p, "KTeam");
}

void SWPlayerTeamAgent::Leaved() {
    SPlayer* p = Owner();
    if (!p || TeamId() == 0) return;
    CommonEvent(20);
    // Comes before DoLeave, while the player is still in the team and the registry can still be
    // told.
    if (m_reg) m_reg->ReqSelInstanceClose();
    DoLeave();
    SPlayerCompCall(*p, "LTeam");
}

void SWPlayerTeamAgent::Kick(u32 member) {
    SPlayer* p = Owner();
    if (!p || TeamId() == 0) return;
    // Another member was removed, so this player keeps the team and just the count drops. The
    // client is sent the number after the drop; Leave does the same.
    --m_memberCnt;
    SPlayerCompCall(*p, "KTMemb", member, m_memberCnt);
}

void SWPlayerTeamAgent::Leave(u32 member) {
    SPlayer* p = Owner();
    if (!p || TeamId() == 0) return;
    --m_memberCnt;
    SPlayerCompCall(*p, "LTMemb", member, m_memberCnt);
}

void SWPlayerTeamAgent::SwitchCaptain(u32 captain) {
    SPlayer* p = Owner();
    if (!p || TeamId() == 0) return;
    // Demotes first and promotes after, so a captain named again ends as 2. A former captain
    // becomes 1, and other types stay unchanged unless this player is the one named.
    if (m_memberType == 2) m_memberType = 1;
    if (p->GetPlayerId() == captain) m_memberType = 2;
    SPlayerCompCall(*p, "STCap", captain);
}

void SWPlayerTeamAgent::SwitchMode(u32 mode) {
    SPlayer* p = Owner();
    if (p && TeamId() != 0) SPlayerCompCall(*p, "TeamM", mode);
}

void SWPlayerTeamAgent::SwitchPickMode(u32 mode) {
    SPlayer* p = Owner();
    if (p && TeamId() != 0) SPlayerCompCall(*p, "TeamPM", mode);
}

void SWPlayerTeamAgent::SwitchPickLine(i32 line) {
    SPlayer* p = Owner();
    if (p && TeamId() != 0) SPlayerCompCall(*p, "TeamPL", line);
}

void SWPlayerTeamAgent::Invited(const char* captainName, u32 teamId, const char* memberName) {
    if (SPlayer* p = Owner()) SPlayerCompCall(*p, "TInvite", captainName, teamId, memberName);
}

void SWPlayerTeamAgent::NotiReqJoin(const char* applicantName, u32 applicantId, const char* memberName) {
    if (SPlayer* p = Owner()) SPlayerCompCall(*p, "TNotiJn", applicantName, applicantId, memberName);
}

void SWPlayerTeamAgent::Event(u32 code, u32 value) {
    if (SPlayer* p = Owner()) SPlayerCompCall(*p, "TeamEvent", code, value);
}

void SWPlayerTeamAgent::RcvTask(u32 a, u32 b, u32 c) {
    SPlayer* p = Owner();
    if (p && TeamId() != 0) p->GetTask().ProcTaskRcv(a, static_cast<i32>(b), static_cast<i32>(c), 1);
}

// Forwards the 26-byte member record that starts at byte 6 behind a two-byte header, 28 bytes in
// total. The record begins with the player id.
void SWPlayerTeamAgent::ProcessAddMemb(const u8* msg, int) {
    SPlayer* p = Owner();
    if (!p) return;
    ++m_memberCnt;
    u8 out[28];
    out[0] = 0x7E, out[1] = 0x00;
    std::memcpy(out + 2, msg + 6, 26);
    p->SendMsgToClient(out, sizeof out, 1);
    u32 id;
    std::memcpy(&id, msg + 6, 4);
    // The name comes from the player object, so a newcomer who is not in this world's player set
    // is not added as a contact.
    if (SPlayer* m = FindOnWorld(id)) AddContact(m->GetName());
    CommonEvent(4);
}

void SWPlayerTeamAgent::ProcessJoin(const u8* msg, int len) {
    SPlayer* p = Owner();
    if (!p) return;
    u32 team;
    std::memcpy(&team, msg + 6, 4);
    // The center's message has 14 leading bytes and 26 for each listed member: a length of 66
    // gives k = 2 and a member count of 3 with this player.
    const i32 k = (len - 14) / 26;
    p->SetTeamId(team);
    // The low four bits hold the member type; the high four are masked off.
    m_memberType = msg[10] & 0x0F;
    m_memberCnt = k + 1;
    m_voteValue = 0;
    // The client message is the center's from the team id on; 0x7E 0x01 takes the place of the recipient id.
    u8 out[10 + 26 * kListMax * 2];
    // Two bytes replace the first six, so a length of 66 gives 62. The buffer holds 60 records; a
    // longer message, or a length below 4 that wraps to a huge number, gives 0 and the client
    // message is skipped while the join itself still takes effect.
    const u32 n = static_cast<u32>(len - 4) <= sizeof out ? static_cast<u32>(len - 4) : 0;
    if (n >= 2) {
        out[0] = 0x7E, out[1] = 0x01;
        std::memcpy(out + 2, msg + 6, n - 2);
        p->SendMsgToClient(out, n, 1);
    }
    p->OnJoinTeam();
    p->AddStatus(static_cast<u32>(SGetPlayerComVar(PCV_PLAYER_COMMON_TEAM_JOIN)));
    for (i32 i = 0; i < k; ++i) {
        u32 id;
        std::memcpy(&id, msg + 14 + 26 * i, 4);
        // The list may name this player, who must not become a contact of their own.
        if (id == p->GetPlayerId()) continue;
        if (SPlayer* m = FindOnWorld(id)) AddContact(m->GetName());
    }
    CommonEvent(4);
}

void SWPlayerTeamAgent::ProcessChgGroup(const u8* msg, int) {
    SPlayer* p = Owner();
    if (!p) return;
    u8 out[7];
    out[0] = 0x7E, out[1] = 0x05;
    // Takes the five bytes from 10 on; the four before them are not passed to the client.
    std::memcpy(out + 2, msg + 10, 5);
    p->SendMsgToClient(out, sizeof out, 1);
}

void SWPlayerTeamAgent::ProcessSummary(const u8* msg, int len) {
    SPlayer* p = Owner();
    if (!p) return;
    // Rows of 19 bytes follow a 75-byte head. A length of 132 gives 3 rows and a client message of
    // 128 bytes; rows beyond 30 are dropped.
    u32 n = static_cast<u32>(len - 75) / 19;
    if (n > kListMax) n = kListMax;
    u8 out[71 + 19 * kListMax];
    out[0] = 0x7E, out[1] = 0x08;
    std::memcpy(out + 2, msg + 6, 4);
    std::memcpy(out + 6, msg + 10, 63);
    // Ends the 63-byte text in front of it; the center's own byte at 73 is not copied, and byte 74
    // follows as byte 70.
    out[69] = 0;
    out[70] = msg[74];
    std::memcpy(out + 71, msg + 75, 19 * n);
    p->SendMsgToClient(out, 71 + 19 * n, 0);
}

void SWPlayerTeamAgent::ProcessMemInfo(const u8* msg, int len) {
    SPlayer* p = Owner();
    if (!p) return;
    // Entries of 5 bytes follow an 11-byte head: a length of 26 gives 3 entries and 22 bytes for
    // the client. Entries beyond 30 are dropped.
    u32 n = static_cast<u32>(len - 11) / 5;
    if (n > kListMax) n = kListMax;
    u8 out[7 + 5 * kListMax];
    out[0] = 0x7E, out[1] = 0x0A;
    std::memcpy(out + 2, msg + 6, 5);
    std::memcpy(out + 7, msg + 11, 5 * n);
    p->SendMsgToClient(out, 7 + 5 * n, 0);
}

// ---- for the other world parts ----

u32 SWPlayerTeamAgent::SharePickupMoney(i32 amount, u32 bound) {
    // Returns 0 without a registry, as ShareItem does, so no sharing takes place for a player
    // without one.
    return m_reg ? m_reg->SharePickupMoney(amount, m_owner, bound) : 0;
}

u32 SWPlayerTeamAgent::ShareItem(i32 item) { return m_reg ? m_reg->ShareItem(item, m_owner) : 0; }

i32 SWPlayerTeamAgent::GetMapTeamMembCnt() const {
    SPlayer* p = Owner();
    SMap* map = p ? p->GetMap() : nullptr;
    // Counts on the map where this player stands; 0 if the player has no map.
    return m_reg && map ? m_reg->CalcMembNumInMap(map->GetIndex()) : 0;
}

// ---- the team's instances ----

SWorldTeamRegestry* SWPlayerTeamAgent::CaptainsRegestry() const { return m_reg && IsCaptain() ? m_reg : nullptr; }

void SWPlayerTeamAgent::ReqEnterInstance() {
    if (SWorldTeamRegestry* r = CaptainsRegestry()) r->ReqEnterInstance();
}

void SWPlayerTeamAgent::ReqSelInstanceClose() {
    if (SWorldTeamRegestry* r = CaptainsRegestry()) r->ReqSelInstanceClose();
}

void SWPlayerTeamAgent::ReqSelInstanceMode(i32 mode) {
    if (SWorldTeamRegestry* r = CaptainsRegestry()) r->ReqSelInstanceMode(mode);
}

void SWPlayerTeamAgent::ReqSelInstanceLv(i32 level) {
    if (SWorldTeamRegestry* r = CaptainsRegestry()) r->ReqSelInstanceLv(level);
}

void SWPlayerTeamAgent::ReqSelInstance(i32 slot) {
    if (SWorldTeamRegestry* r = CaptainsRegestry()) r->ReqSelInstance(slot);
}

void SWPlayerTeamAgent::ReqChooseInstance(u32 choice) {
    // Not limited to the captain, so it tests m_reg itself instead of using CaptainsRegestry.
    if (m_reg) m_reg->ReqChooseInstance(Owner(), choice);
}

void SWPlayerTeamAgent::ReqReCreateInst() {
    SPlayer* p = Owner();
    SNpc* npc = p ? p->GetNpc() : nullptr;
    SMap* map = npc ? npc->GetMap() : nullptr;
    SWorldTeamRegestry* r = CaptainsRegestry();
    // Besides the captain's rank this needs the captain to stand in an instance that is in play at
    // that moment.
    if (r && map && map->IsGamingInstance()) r->ReqReCreateInst();
}

void SWPlayerTeamAgent::ReqInstanceCanEnter() {
    if (m_reg) m_reg->ReqInstanceCanEnter(m_owner);
}

void SWPlayerTeamAgent::SendInsResult(u32 playerId, u32 exp, i32 rank, i32 total) {
    if (m_reg) m_reg->SendInsResult(playerId, exp, rank, total);
}

u32 SWPlayerTeamAgent::TrapTo(u32 mapTemplateId, u32 position, u32 mode, i32 level, u32 status) {
    return m_reg ? m_reg->TrapTo(mapTemplateId, position, Owner(), mode, level, status) : 0;
}

u32 SWPlayerTeamAgent::TransAll(u32 mapTemplateId, u32 position, u32 mode, i32 level) {
    // Passes no player where TrapTo names the owner, and a status of 0.
    return m_reg ? m_reg->TrapTo(mapTemplateId, position, nullptr, mode, level, 0) : 0;
}

// Returns the avatar only if the registry and a map are there too. The four area methods below
// therefore use m_reg and GetMap() without testing them again, and a null result makes them do
// nothing.
SNpc* SWPlayerTeamAgent::AreaAvatar() const {
    SPlayer* p = Owner();
    SNpc* npc = p ? p->GetNpc() : nullptr;
    return m_reg && npc && npc->GetMap() ? npc : nullptr;
}

void SWPlayerTeamAgent::AddStatusByTplId(u32 status, i32 range, i32 p3, i32 p4, i32 p5, i32 p6) {
    // The area is centered on where the avatar stands at the time of the call.
    if (SNpc* a = AreaAvatar())
        m_reg->AddStatusByTplId(a->GetMap(), SLogicVector(a->GetX(), a->GetY(), a->GetZ()), status, range, p3, p4, p5,
                                p6);
}

void SWPlayerTeamAgent::RmvStatusByTplId(u32 status, i32 range) {
    if (SNpc* a = AreaAvatar())
        m_reg->RmvStatusByTplId(a->GetMap(), SLogicVector(a->GetX(), a->GetY(), a->GetZ()), status, range);
}

void SWPlayerTeamAgent::RmvStatusByCate(u32 category, i32 range) {
    if (SNpc* a = AreaAvatar())
        m_reg->RmvStatusByCate(a->GetMap(), SLogicVector(a->GetX(), a->GetY(), a->GetZ()), category, range);
}

void SWPlayerTeamAgent::AvgBlood(i32 range, u32 effect, u32 p3, i32 p4) {
    if (SNpc* a = AreaAvatar())
        m_reg->AvgBlood(a->GetMap(), SLogicVector(a->GetX(), a->GetY(), a->GetZ()), range, effect, p3, p4);
}

void SWPlayerTeamAgent::StartVoteRecreateInst() {
    SPlayer* p = Owner();
    if (!p) return;
    m_voteValue = 0;
    // The id is kept so that EndVote can withdraw the invitation before its kVoteMs run out.
    m_voteInviteId = p->GetComInviter().AddTeamRecreateInst(SWorldTeamRegestry::kVoteMs);
}

void SWPlayerTeamAgent::EndVote() {
    SPlayer* p = Owner();
    // Id 0 means no open vote, so a second call removes nothing. The id is cleared even if the
    // player is gone.
    if (p && m_voteInviteId != 0) p->GetComInviter().RemoveInvite(m_voteInviteId);
    m_voteInviteId = 0;
}
