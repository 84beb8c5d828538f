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

    // ---- The intimacy calls of the worlds and the scripts: 1 done, 0 refused (nothing changed). The pair's
    // record is the one player 1's list links to player 2, else player 2's to player 1 (both online or not).
    // Nothing changes on the cross-server host. ----
    // Intimacy + change within 0..1000 and saved; change 0 succeeds and saves nothing.
    u32 AddIntimity(const char* name1, const char* name2, i32 change);
    // Relation below 2: sets / clears those bits; refused when they are already set / not set.
    u32 AddAppendRelation(const char* name1, const char* name2, u32 relation);
    u32 RmvAppendRelation(const char* name1, const char* name2, u32 relation);
    // 4 engages (both online, different sexes, no couple on either side), 5 marries (from 4, both online),
    // 0..3 set it, and 1 from 4 or 5 ends the couple (status 4305; an offline partner gets it as a stored
    // GM command). Refused above 5 or for the record's own appellation. A call for 5 answers
    // "Me:GetMarriage():OnWeddingRet(result)" to player 2's world, the player whose wedding asked for it.
    u32 ChgAppellation(const char* name1, const char* name2, u32 appellation);
    // Player 1 (online, its list holding the record) asks for a divorce at time, or withdraws it with 0.
    u32 ChgDivorceTime(const char* name1, const char* name2, u32 time);
    // Player 1 online: without a record society message 122 and 0; else tries the engagement and gives
    // player 1 status 4332 whatever came of it, 1.
    u32 EngagePreChk(const char* name1, const char* name2);

    // ---- The intimacy store ----
    // Intimacy + change kept within 0..1000; appellation 1 becomes 2 at or above PlayerCfg key 77 and 2 falls
    // back to 1 below it. 0 for change 0 (nothing done), else 1. Saves nothing.
    static u32 AddIntimityImp(SFrdIntimityInfo& rec, i32 change);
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
    u32 ChangeAppellation(const char* name1, const char* name2, u32 appellation);
    // The record of a pair, the player whose list gave it, the other one (null when offline) and its name.
    struct SPair {
        SFrdIntimityInfo* rec = nullptr;
        ICPlayer* finder = nullptr;
        ICPlayer* partner = nullptr;
        const char* partnerName = "";
    };
    static SPair FindPair(const char* name1, const char* name2);
    // The record's divorce time and requester (p1 when time is set) and both online lists told.
    static void SetDivorce(ICPlayer* p1, ICPlayer* p2, SFrdIntimityInfo& rec, u32 time);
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
