// The world league module: this world's copy of every league the center registered, kept current by the
// center's family-11 messages and relayed to the league's members here; the "LeagueMgr" calls the center and
// the world scripts make; database results of category 5; and the lookups by which players, maps, NPCs and
// chat reach a league copy. One per world core, on its runner.
#pragma once
#include <deque>
#include <map>
#include <string>

#include "core/logic_module.h"
#include "platform/logic_uuid.h"
#include "platform/minimem_alloc.h"
#include "world/society/leagueobj.h"

class SMap;
class SPlayer;

class SLeagueMgr : public IWorldLogicModule {
public:
    // Creates the copy pool (SGetMaxPlayerNum() copies), publishes "LeagueMgr" and registers the one-second
    // pass at level 8; 0 when a step fails (the pool stays once made, so a module outside a core still
    // takes copies).
    u32 Init() override;
    ~SLeagueMgr() override { Unit(); }
    // Frees every copy (the shared registration count is left alone).
    void Unit() override;
    // Family 11: subs 0..35; a longer sub, a short message or a league or player not here is dropped.
    void ProcessCenterMsg(const u8* msg, int len) override;
    // Category 5: kinds 0/1 to the copy of bytes 2-51, kinds 2/3 to the league part of the player of bytes 2-5;
    // kind 4 answers a refund mailed to the role of bytes 2-5 (a refusal is logged).
    void ProcessDbRet(IProcResult* result) override;
    void TimeTrigger1FPS();

    // ---- lookups; a copy lives until its league is withdrawn (sub 1) or the module goes ----
    SLeagueObj* FindLeague(const SLUUID& id);
    // By the league id's text; null for a null or empty text.
    SLeagueObj* FindLeague(const char* idText);
    u32 HaveLeague(const SLUUID& id) { return FindLeague(id) ? 1 : 0; }
    u32 GetLeagueCnt() const { return static_cast<u32>(m_leagues.size()); }
    // The copy of a player attaching with a stored league id, the player registered without a message; null
    // (with a debug line for a league not held here) otherwise.
    SLeagueObj* AttachWorld(SPlayer* player, const char* idText);
    // The copy for a player the center attaches to it, the player registered with the full information; null
    // for a league not held here.
    SLeagueObj* GetLeagueQueryer(SPlayer* player, const SLUUID& id);
    void DettachWorld(SPlayer* player, SLeagueObj* league);
    void NotifyPlyLeave(SPlayer* player, SLeagueObj* league);

    // ---- tables ----
    u32 IsSignupWarTime() const;
    u32 IsEnterWarMapTime() const;
    i32 GetWarLevelCfg(i32 level) const;
    i32 GetWarMaxMember() const;
    // 0 for five valid names, else the society message: 33 for an empty name, 34 for a name repeated later,
    // whichever comes first in position order.
    i32 ChkLgPosName(const char* a, const char* b, const char* c, const char* d, const char* e);

    // ---- the center's calls and the world scripts' ----
    void AddTaskToPly(u32 playerId, u32 taskId);
    void DelTaskToPly(u32 playerId, u32 taskId);
    void AddTaskToAll(const char* idText, u32 taskId);
    void DelTaskToAll(const char* idText, u32 taskId);
    void RecvToLgMap(u32 playerId, u32 instanceId);
    void RecvLgAct(u32 playerId, u32 instanceId);
    void RecvOpenWarMap(u32 instanceId, i32 a, i32 b);
    void SyncAttr(u32 playerId, i32 attr, i32 value);
    void NtyBaseEvent(u32 playerId, i32 event, i32 value);
    void RecvInvite(u32 playerId, const char* a, const char* b);
    void RecvInviteRsp(u32 playerId, const char* a, const char* b);
    // Money back to the player (kind 0 creation, 1 position rename, 2 gold deposit), whole: a refund passes no
    // anti-addiction cut. Money that cannot be given goes to the player as a system money mail, addressed by
    // his role id when he left this world lately (SPlayerSet::FindLeftRole); with no role known it is logged.
    void RevertPlyGold(u32 playerId, i32 amount, i32 kind);
    // Premium currency of a league deposit the center could not take, back to the account against the orders
    // of that player's deposits this world paid, oldest first, also when he left this world meanwhile; the
    // player here loses the contribution it granted (SPlayerLeague::RevertIB).
    void RevertPlyIB(u32 playerId, i32 amount);
    // Keeps the order of a premium deposit this world paid for the player, for the center's give-back: the
    // center answers a deposit at once, and only when it did not take all of it, so an order is kept for
    // kIBDepositPasses one-second passes (at most kIBDepositMax orders, the oldest go first).
    void KeepIBDeposit(const SPlayer* player, const SLUUID& order, u32 amount);
    static constexpr u32 kIBDepositPasses = 600, kIBDepositMax = 4096;
    void RevertPlyContrib(u32 playerId, i32 amount, i32 flag);
    void GivePlySilver(u32 playerId, i32 amount);
    void SetLgWarWinGroup(const char* group);
    // "CLeagueMgr:ModLgUnaryAttr" of gold (prosperity) × percent / 100 for the league owning the map.
    void ModLeagueMoney(SMap* map, i32 percent);
    void ModLeagueProsperity(SMap* map, i32 percent);
    void SendSysMsgToLeagueMem(SMap* map, u32 stringId, u32 showTime, i32 showType, const char* t1, const char* t2,
                               const char* t3, const char* t4);
    void NotifyStartActive(SMap* map);
    void NotifyEndActive(SMap* map);

    // Test seam: the pool index and generation of sub 0 resolve through this (the shared-block directory
    // by default).
    static void SetShrResolver(class SCWLeagueShrData* (*resolve)(u32 index, u32 gen));

private:
    void ProcessC2WLgReg(const u8* msg, u32 len);
    void ProcessC2WLgUnReg(const u8* msg, u32 len);
    void ProcessTaskRelay(const u8* msg, u32 len);
    void ProcessPlayerAnswer(const u8* msg, u32 len);
    void ModLeagueUnary(SMap* map, i32 attr, i32 percent);

    // Refunds up to amount from the player's kept orders; what was given back (refunded or stored as owed).
    u32 RefundIBDeposits(SPlayer* player, u32 playerId, u32 amount);

    struct SIBDeposit {
        u32 playerId = 0, roleId = 0, accountId = 0;  // the player id is the center's session number
        int dbIndex = -1;
        SLUUID order;
        u32 left = 0;
        u32 pass = 0;
    };
    std::deque<SIBDeposit> m_ibDeposits;
    u32 m_passes = 0;
    SMiniBlockAlloc m_pool;
    std::map<SLUUID, SLeagueObj*> m_leagues;
    std::map<SLUUID, SLeagueObj*>::iterator m_cursor = m_leagues.end();
    std::string m_posNames[5];
};

// The calling world core's module, or null.
SLeagueMgr* SGetLeagueMgr();
