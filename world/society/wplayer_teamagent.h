// The player's team on the world and its door to the center team service: client requests checked here and
// sent to the center as "CTeamMgr:" calls, the center's answers turned into the player's team state and
// client calls, and the team's registry on this world for the other world parts. A plain member of the
// player, bound with Init(owner pool index) and released with Unit(); the owning world's runner only.
#pragma once
#include "platform/base.h"
#include "world/society/wteam_registry.h"

class SPlayer;
class SNpc;

class SWPlayerTeamAgent {
public:
    // Result codes the agent sends itself.
    static constexpr i32 kCodeSuccess = 0, kCodeFailed = 4, kCodeBusy = 6, kCodePrivilege = 7, kCodeTooFast = 9,
                         kCodeAlreadyJoin = 14, kCodeDescTooLong = 18;
    static constexpr u32 kOpInterval = 1000;

    void Init(int ownerPoolIndex);
    void Unit();
    // Registers the player in its team's registry here (entering the world or joining); nothing without team.
    void RegInWorld();
    void UnRegInWorld();
    // The one-second step: the player's live state to the members here.
    void Active();

    // ---- client requests (bound for scripts) ----
    void ReqCreate(u32 x);
    void ReqCreateCustomized(i32 kind, i32 destId, i32 level, const char* desc, i32 s1, i32 s2, i32 s3, u32 x);
    void ReqLeave();
    void ReqKick(u32 member);
    void ReqDissmiss();
    void ReqRstInst(u32 mapTemplateId);
    void ReqSwitchCap(u32 member);
    void ReqSwitchMod(u32 mode);
    void ReqSwitchPMod(u32 mode);
    // The pick line stays as the center set it (2 for a new team): the client has no say in it, so nothing
    // goes to the center.
    void ReqSwitchPLine(i32) {}
    void ReqInviteId(u32 target);
    void ReqInviteName(const char* name);
    void ReplyInvite(u32 inviter, u32 answer);
    void ReqJoin(u32 target);
    void ReqJoinByPlayerName(const char* name);
    void ReplyJoin(u32 applicant, u32 answer);
    void ReqModify(i32 kind, i32 destId, i32 level, const char* desc, i32 s1, i32 s2, i32 s3);
    void ReqChgGroup(u32 member, i32 group);
    void ReqMark(u32 member, i32 mark);
    void ReqFlag(u32 kind, i32 v1, i32 v2, i32 v3);
    void ReqTaskRcv(u32 a, u32 b, u32 c);
    void ReqRandomTeam(i32 v1, i32 v2, i32 v3, i32 v4, i32 v5, i32 v6, i32 v7, i32 v8, i32 v9, i32 v10, i32 v11);
    void ReqTeamTrans();
    void ReqTransToCaptain(i32 x);
    void ReqSearchActivityLs(u32 activityId);
    void ReqSearchMemInfo(u32 teamId);
    void ReqSummary(u32 teamId);

    // ---- local requests ----
    void ReqSearchLocalPlayers(const char* name, i32 prof, i32 minLv, i32 maxLv, const char* league, i32 sortKey,
                               u32 descending, i32 page);
    void ReqSearchLocalLs(const char* text, i32 page);
    void ReqAssign(u32 itemId, u32 targetId);
    void ReqGamble(u32 itemId, i32 choice);
    void ReqView(u32 member);
    void ReqRevive(u32 member);
    void ReqEditInfo();
    // Members of the whole team (0 without registry); the average level and the lowest level here, or the
    // player's own level.
    i32 GetMembNum() const;
    u32 IsCaptain() const { return m_memberType == 2 ? 1 : 0; }
    i32 GetAvgLv() const;
    i32 GetMinLocalMembLv() const;
    // Members here whose avatar is strictly closer than range to the player's (the player counts itself).
    i32 GetNearMembCount(i32 range) const;
    void BeginIterMemb();
    // The next member here that is the player or strictly closer than range (any when range is 0); null at
    // the end or without avatar or registry.
    SPlayer* NextIterMemb(i32 range);
    // Milliseconds since the last passed request; 4294967295 when the clock reads less.
    u32 GetOpDeltaTime() const;

    // ---- the center's answers (through the world team module) ----
    void Create(u32 teamId);
    void Destroy();
    void Kicked();
    void Leaved();
    void Kick(u32 member);
    void Leave(u32 member);
    void SwitchCaptain(u32 captain);
    void SwitchMode(u32 mode);
    void SwitchPickMode(u32 mode);
    void SwitchPickLine(i32 line);
    void Invited(const char* captainName, u32 teamId, const char* memberName);
    void NotiReqJoin(const char* applicantName, u32 applicantId, const char* memberName);
    void Event(u32 code, u32 value);
    void RcvTask(u32 a, u32 b, u32 c);
    // Family 6 kinds 0, 1, 4, 6, 7, their lengths checked by the module.
    void ProcessAddMemb(const u8* msg, int len);
    void ProcessJoin(const u8* msg, int len);
    void ProcessChgGroup(const u8* msg, int len);
    void ProcessSummary(const u8* msg, int len);
    void ProcessMemInfo(const u8* msg, int len);
    // "TeamCode" with the code.
    void SendOPResult(i32 code);

    // ---- for the other world parts ----
    // The registry's money share; 0 (nothing paid) without registry.
    u32 SharePickupMoney(i32 amount, u32 bound);
    // The registry's item share; 0 without registry.
    u32 ShareItem(i32 item);
    // Members here standing on the player's map; 0 without registry or map.
    i32 GetMapTeamMembCnt() const;
    // The team's settings (0x7E 0x06, 75 bytes) to the client; nothing without registry.
    void SendEditInfo();

    // ---- the team's instances (the player's instance choice and traps) ----
    // The captain's choice for the team: nothing without registry or for a member.
    void ReqEnterInstance();
    void ReqSelInstanceClose();
    void ReqSelInstanceMode(i32 mode);
    void ReqSelInstanceLv(i32 level);
    void ReqSelInstance(i32 slot);
    void ReqChooseInstance(u32 choice);
    // The captain on an instance in play starts the replay vote.
    void ReqReCreateInst();
    void ReqInstanceCanEnter();
    void SendInsResult(u32 playerId, u32 exp, i32 rank, i32 total);
    // Moves the team from this player's trap / every member; 0 without registry or when refused.
    u32 TrapTo(u32 mapTemplateId, u32 position, u32 mode, i32 level, u32 status);
    u32 TransAll(u32 mapTemplateId, u32 position, u32 mode, i32 level);
    // Area effects around the avatar over the members there; nothing without registry or avatar.
    void AddStatusByTplId(u32 status, i32 range, i32 p3, i32 p4, i32 p5, i32 p6);
    void RmvStatusByTplId(u32 status, i32 range);
    void RmvStatusByCate(u32 category, i32 range);
    void AvgBlood(i32 range, u32 effect, u32 p3, i32 p4);
    // The replay vote: asked (vote value 0 and a re-create invitation), answered (1 yes, 2 no), ended.
    void StartVoteRecreateInst();
    void SetVoteValue(i32 v) { m_voteValue = v; }
    void EndVote();

    // The team's registry here, null without; it lives until the module destroys it (which clears this).
    SWorldTeamRegestry* GetRegestry() const { return m_reg; }
    void ForgetRegestry(const SWorldTeamRegestry* reg) {
        if (m_reg == reg) m_reg = nullptr;
    }
    // 0 none, 1 member, 2 captain.
    i32 GetMemberType() const { return m_memberType; }
    // The team's member count as the agent knows it (the center's count on joining, kept by the changes).
    i32 GetMemberCnt() const { return m_memberCnt; }
    u32 IsLeader() const { return IsCaptain(); }
    u32 GetFlagKind() const { return m_flagKind; }
    // Team flag values 1..3 (index 0..2), -1 before any flag request.
    i32 GetFlagValue(i32 i) const { return i >= 0 && i < 3 ? m_flagValues[i] : 0; }
    i32 GetVoteValue() const { return m_voteValue; }

private:
    SPlayer* Owner() const;
    // The registry when this player is its captain, else null.
    SWorldTeamRegestry* CaptainsRegestry() const;
    // The avatar on a map while there is a registry, else null.
    SNpc* AreaAvatar() const;
    u32 TeamId() const;
    // The request interval: more than 1000 ms since the last passed request ("TeamCode" 9 otherwise).
    u32 ChkOpTime();
    // At least 1000 ms since *stamp, which is then set to now.
    static u32 ChkQueryTime(u32& stamp);
    u32 InTeamOr(i32 code);
    u32 CaptainOr(i32 code);
    void DoLeave();
    void AddContact(const char* name);
    // The avatar's common status event.
    void CommonEvent(i32 kind);

    i32 m_owner = -1;
    i32 m_memberCnt = 0;
    i32 m_memberType = 0;
    SWorldTeamRegestry* m_reg = nullptr;
    u32 m_lastOpTime = 0;
    u32 m_lastSearchTime = 0;
    u32 m_lastQueryTime = 0;
    u32 m_flagKind = 0;
    i32 m_flagValues[3] = {-1, -1, -1};
    i32 m_voteValue = 0;
    u32 m_voteInviteId = 0;
};
