// One world core's friend module, the script object "FrdMgr": hands the center's friend-list messages (family
// 7) to the players' friend agents, runs the center's friend calls for the players of this world, relays the
// world's intimacy changes to the center, and passes the treasure bowls' database results (id 10) on. It keeps
// no state. The world core's runner only.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

class SWorldFriendAgentMgr : public IWorldLogicModule {
public:
    // Publishes the module as "FrdMgr"; 0 without a script state.
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldFriendAgentMgr", "FrdMgr"); }
    // Family 7 kinds 0..2 to the agent of the player named at bytes 2-5; short messages are dropped (logged).
    void ProcessCenterMsg(const u8* msg, int len) override;
    void ProcessDbRet(IProcResult* result) override;

    // ---- The center's calls (the first value names a player of this world; otherwise nothing) ----
    void DBRdy(u32 id);
    void OnReqAddFrd(u32 id, const char* requester);
    void CrtGrp(u32 id, u32 group, const char* name);
    void RenGrp(u32 id, u32 group, const char* name);
    void DelGrp(u32 id, u32 group);
    void RmvFrd(u32 id, const char* name);
    void ChgGrp(u32 id, const char* name, u32 group);
    void SetPreventSuc(u32 id, u32 flag);
    void OnReqImtAction(u32 id, const char* requester, u32 requesterId);
    // Both players on this world and action 0..3: the status of PlayerCfg key 81 + action on both.
    void DoImtAction(u32 requesterId, u32 partnerId, i32 action);
    // A target not on this world (or unable to move) cancels at the center with reason 0.
    void OnReqSummon(u32 targetId, const char* summoner, u32 summonerId);
    // A target not here or busy cancels with reason 3.
    void DoTransTo(u32 targetId, u32 summonerId, u32 map, i32 x, i32 y, i32 z, i32 instance);
    void ChgSumSta(u32 id, u32 side, u32 on);
    void FrdTBowl(u32 id, const char* giver, i32 count);
    void TBowlFrdSuc(u32 id, const char* name);
    void RefFrdTBowl(u32 id, const char* name, i32 count);
    void DoDivorce(u32 id);

    // ---- Relays to "CFrdMgr" (content-only) ----
    void AddIntimity(const char* name1, const char* name2, i32 change);
    void AddAppendRelation(const char* name1, const char* name2, u32 relation);
    void RmvAppendRelation(const char* name1, const char* name2, u32 relation);
    // Nothing inside a client's script call.
    void ChgAppellation(const char* name1, const char* name2, u32 appellation);
};

// The calling world core's module; null off a world runner.
SWorldFriendAgentMgr* SGetWorldFriendAgentMgr();

// Friend message kind k (SFriendStringResIdx) to the player of that pool index as a system message;
// nothing for an index outside the player table or an invalid player.
void SWorldSendFriendMsg(int index, u32 k);
