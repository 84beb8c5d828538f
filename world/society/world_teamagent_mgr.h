// The world's end of the center team service: one registry per team that has (or may get) members here, the
// center's family-6 messages turned into client messages and agent calls, and the "TeamMgr" methods the
// center calls by name, each forwarded to the addressed player's team agent. World runner only.
#pragma once
#include <map>

#include "core/logic_module.h"
#include "world/society/wteam_registry.h"

class SWorldTeamAgentMgr : public IWorldLogicModule {
public:
    // Publishes the module as "TeamMgr" and registers the one-second tick; 0 when either fails.
    u32 Init() override;
    void Unit() override {}
    // Family 6, kinds 0-8; other kinds and short messages are dropped.
    void ProcessCenterMsg(const u8* msg, int len) override;

    // The team's registry on this world, or null; it lives until DtyReg of that team.
    SWorldTeamRegestry* FindTeamRegistry(u32 teamId);
    void RegTeamMember(i32 playerIndex, u32 teamId);
    void UnregTeamMember(i32 playerIndex, u32 teamId);
    // Creates an empty registry; nothing when one exists.
    void CrtReg(u32 teamId);
    // Settles the registry's pending loot, releases it and removes it; nothing when there is none.
    void DtyReg(u32 teamId);
    // Ticks every registry in team-id order.
    void Active();
    u32 GetRegCnt() const { return static_cast<u32>(m_regs.size()); }

    // ---- the center's named calls; each does nothing for a player not on this world ----
    void Create(u32 playerId, u32 teamId);
    void Destroy(u32 playerId);
    void Kicked(u32 playerId);
    void Kick(u32 memberId, u32 playerId);
    void Leaved(u32 playerId);
    void Leave(u32 memberId, u32 playerId);
    void SwtCap(u32 captainId, u32 playerId);
    void SwtMod(u32 mode, u32 playerId);
    void SwtPMod(u32 mode, u32 playerId);
    void SwtPLine(i32 line, u32 playerId);
    void ResCode(u32 playerId, i32 code);
    void Invite(u32 playerId, const char* captainName, u32 teamId, const char* memberName);
    void ReqJoin(u32 playerId, u32 applicantId, const char* applicantName, const char* memberName);
    void Event(u32 code, u32 playerId, u32 value);
    void Mark(u32 memberId, i32 mark, u32 playerId);
    void ReqTaskRcv(u32 a, u32 b, u32 c, u32 playerId);
    void InvTTrans(u32 teamId, u32 mapId, i32 x, i32 y, i32 z, u32 instanceId, u32 playerId);

private:
    void ProcessAddMember(const u8* msg, int len);
    void ProcessJoin(const u8* msg, int len);
    void ProcessMembRuntimeInfo(const u8* msg, int len);
    void ProcessUpdateReg(const u8* msg, int len);
    void ProcessMembChgGroup(const u8* msg, int len);
    void ProcessEdit(const u8* msg, int len);
    void ProcessSumary(const u8* msg, int len);
    void ProcessMemInfo(const u8* msg, int len);
    void ProcessTeamActivity(const u8* msg, int len);

    std::map<u32, SWorldTeamRegestry> m_regs;
};

// The calling world core's module, or null.
SWorldTeamAgentMgr* SGetWorldTeamAgentMgr();
