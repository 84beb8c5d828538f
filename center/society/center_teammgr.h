// The center's team module: owns every team of the server in a fixed pool, gives each its id, finds teams by id
// and UUID, ticks them once a second, and serves the worlds' "CTeamMgr:" calls and team enter messages
// (family 5), answering with "TeamMgr:ResCode". Center runner only.
#pragma once
#include <map>

#include "center/society/cteam.h"
#include "center/society/random_team_arranger.h"
#include "core/logic_module.h"
#include "platform/minimem_alloc.h"

class SCenterTeamMgr : public ICenterLogicModule {
public:
    static constexpr u32 kMaxTeams = 2000;
    static constexpr u32 kFirstIdBase = 4294966296u;  // the counter at Init; the first team is one more
    static constexpr u32 kEnterLen = 35;
    static constexpr u32 kMaxSearchRet = 32, kSearchRecLen = 91, kSearchBufLen = 2919;

    // Creates the pool, sets the id counter, publishes "CTeamMgr", registers the 1 s tick; 0 on a failure.
    u32 Init() override;
    // Releases every team at once.
    void Unit() override;
    // Family 5: sub-id 0 (team enter) only.
    void ProcessWorldMsg(u32 worldId, const u8* msg, int len) override;
    void TimeTrigger1FPS();

    // ---- Bookkeeping ----
    // A result code: 4 without a player, 6 when the pool is full, else the team's Create result.
    u32 Create(ICPlayer* player, u32 passive);
    void Destroy(SCTeam* team);
    SCTeam* FindTeam(u32 id);
    SCTeam* FindTeam(const SLUUID& uuid);
    u32 ChkJoinTeamCond(ICPlayer* player);
    // Destroys a passive team without pending invitations and join requests; 0 for a null team, else 1.
    u32 ChkDestroyPassiveTeam(SCTeam* team);
    // "TeamMgr:ResCode" (player id, code) to the player's world.
    void SendResult(ICPlayer* player, u32 code);
    u32 GenID();
    void SetIdCounter(u32 v) { m_idCounter = v; }
    u32 GetTeamCount() const { return static_cast<u32>(m_teams.size()); }
    const std::map<u32, SCTeam*>& GetTeams() const { return m_teams; }
    SCRandomTeamArranger& GetArranger() { return m_arranger; }

    // ---- "CTeamMgr:" calls; each returns 1 when carried out, 0 when dropped ----
    u32 ReqCreate(u32 playerId, u32 passive);
    u32 ReqCreateCustomized(i32 v0, i32 v1, i32 v2, const char* desc, i32 v3, i32 v4, i32 v5, u32 playerId,
                            u32 passive);
    u32 ReqDissmiss(u32 playerId);
    u32 ReqKick(u32 playerId, u32 memberId);
    u32 ReqLeave(u32 playerId);
    u32 ReqSwtCap(u32 playerId, u32 newCaptain);
    u32 ReqSwtMod(u32 playerId, u32 mode);
    u32 ReqSwtPMod(u32 playerId, u32 mode);
    u32 ReqSwtPLine(u32 playerId, i32 line);
    u32 ReqInviteNM(u32 playerId, const char* name);
    u32 ReqInviteId(u32 playerId, u32 targetId);
    u32 ReplyInvite(u32 playerId, u32 teamId, u32 accept);
    u32 ReqJoin(u32 playerId, u32 teamId);
    u32 ReqJoinNM(u32 playerId, const char* name);
    u32 ReplyJoin(u32 playerId, u32 askerId, u32 accept);
    u32 ReqRstInst(u32 playerId, u32 mapId);
    void ReqFlag(u32 playerId, u32 mapId, i32 x, i32 y, i32 z);
    u32 ReqTaskRcv(u32 playerId, u32 a, u32 b, u32 c);
    u32 ReqCG(u32 playerId, u32 memberId, i32 group);
    u32 ReqModify(u32 playerId, i32 v0, i32 v1, i32 v2, const char* desc, i32 v3, i32 v4, i32 v5);
    u32 ReqSum(u32 playerId, u32 teamId);
    u32 ReqRT(u32 playerId, i32 m0, i32 m1, i32 m2, i32 m3, i32 m4, i32 m5, i32 m6, i32 m7, i32 r0, i32 r1,
              i32 r2);
    void ReqTeamTrans(u32 playerId, u32 mapId, i32 x, i32 y, i32 z, u32 instance);
    u32 ReqSearchMemInfo(u32 playerId, u32 teamId);
    u32 ReqSearchActivityTeam(u32 playerId, u32 activityId);
    void ReqTransToCap(u32 playerId, i32 mapKind);
    void ReqMark(u32 playerId, u32 target, i32 mark);

    // Has the player's world move him to the captain's position; with a map kind above 0 only when the
    // captain's map template has that "map_cate".
    void TransToCap(ICPlayer* player, i32 mapKind);

private:
    void ProcessEnter(u32 worldId, const u8* msg, int len);
    // The requester and his team; code 4 is sent when he has none. null player: dropped.
    SCTeam* TeamOfCaller(u32 playerId, ICPlayer*& player);
    // A request about the team of that id (code 4 without one), answered with the operation's code.
    u32 ByTeamId(u32 playerId, u32 teamId, u32 (SCTeam::*op)(ICPlayer*));
    // The code when nonzero.
    void SendIfNonzero(ICPlayer* player, u32 code) {
        if (code) SendResult(player, code);
    }

    SMiniBlockAlloc m_pool;
    u32 m_poolCreated = 0;
    u32 m_tickRegistered = 0;
    std::map<u32, SCTeam*> m_teams;
    u32 m_idCounter = kFirstIdBase;
    SCRandomTeamArranger m_arranger;
};

// The calling center's team module, or null.
SCenterTeamMgr* SGetCenterTeamMgr();
