// The center's friend module, the script object "CFrdMgr": runs the worlds' friend calls for the players
// online on the center through their friend lists, carries the exchanges between two players (friend
// requests, summons of a married partner, treasure-bowl help), keeps the store of intimacy records, and
// receives the friend system's database results (id 3). Center runner only.
#pragma once
#include <map>

#include "center/society/frd_intimity.h"
#include "core/logic_module.h"
#include "platform/base.h"
#include "platform/logic_uuid.h"

class ICPlayer;

class SCenterFriendMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CFrdMgr"; 0 without a script state.
    u32 Init() override;
    // Empties the intimacy store.
    void Unit() override;
    void ProcessDbRet(IProcResult* result) override;

    // ---- The worlds' calls (the first value names the player; nothing while it is not online) ----
    void GainDta(u32 id);
    void ReqAddFrd(u32 id, const char* name, u32 group, u32 notify = 1);
    void ReplyReqAddFrd(u32 replierId, u32 accept, const char* requester, u32 group, u32 notify = 1);
    void AddFrd(u32 id, const char* name, u32 group, u32 notify = 1);
    void RmvFrd(u32 id, const char* name);
    void CrtGrp(u32 id, const char* name);
    void RenGrp(u32 id, u32 group, const char* name);
    void DelGrp(u32 id, u32 group);
    void ChgF(u32 id, const char* text);
    void ReqAddContacter(u32 id, const char* name);
    void SetPreventUnFam(u32 id, u32 flag);
    void ReqImtAction(u32 id, const char* name, u32 notify = 1);
    void ReplyReqImtAction(u32 replierId, u32 accept, const char* requester, u32 requesterId, u32 notify = 1);
    void ReqSummon(u32 summonerId, const char* target, u32 notify = 1);
    void ReplyReqSummon(u32 targetId, u32 accept, const char* summoner, u32 summonerId, u32 notify = 1);
    // Reasons 0..3; others are ignored.
    void CancelSummon(u32 summonerId, u32 targetId, u32 reason);
    void ReqTBowlFrd(u32 id, const char* name);

    // ---- The intimacy store ----
    // A new record for an accepted friendship (first name the asker), stored, saved and linked on both lists;
    // null when either is not online.
    SFrdIntimityInfo* CreateIntimity(ICPlayer* first, ICPlayer* second);
    // Queues "SetFrdIntimity" (nothing on the cross-server host).
    void DBSetIntimity(const SFrdIntimityInfo& rec);
    // Erases the record, if stored. Both lists have dropped their links before.
    void RmvIntimityImp(const SLUUID& id);
    SFrdIntimityInfo* FindIntimity(const SLUUID& id);
    u32 GetIntimityCnt() const { return static_cast<u32>(m_store.size()); }

private:
    void OnDBLoadIntimityAll(ICPlayer* p, IProcResult* r);
    void OnDBLoadIntimity(ICPlayer* p, IProcResult* r, const u8* ctx, u32 len);
    void OnOfflineMsgStored(ICPlayer* p, IProcResult* r, const u8* ctx, u32 len);
    void OnTBowlRet(ICPlayer* p, IProcResult* r, const u8* ctx, u32 len);

    std::map<SLUUID, SFrdIntimityInfo> m_store;
};

// The calling core's module; null off the center runner.
SCenterFriendMgr* SGetCenterFriendMgr();

// Friend message kind k to the player as a system message (string FriendResStringID(k), category 2); nothing
// for a null player or k = 0.
void SCenterSendFriendMsg(ICPlayer* player, u32 k);
