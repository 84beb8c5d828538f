// The league part of every world player: the link to the world copy of the player's league, what scripts and
// other subsystems ask about the player's league (powers, skills, contribution, shop counts), and every league
// request of the player, checked on the world and sent to the center's league registry as a "CLeagueMgr:"
// call; the center's per-player answers come back as 0x84 records and client calls. A plain member of the
// player, bound with Init(owner pool index) and released with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

class SLeagueObj;
class SPlayer;
class SMap;
class SNpc;
class IProcResult;

class SPlayerLeague {
public:
    static constexpr u32 kThrottleMs = 200, kPageSize = 9;

    void Init(int ownerPoolIndex);
    void Unit();
    // The world attach asks the league module for the stored league's copy; the detach gives it back.
    void AttachWolrd();
    void DettachWolrd();
    // Mirrors current and total contribution into the shared player block (slots 19, 20; 6 OR'ed into 18).
    void Online();
    // A drawn prayer item not yet received goes to the player by mail; one the mail refuses is stored as owed to
    // the role and handed out at its next login.
    void Offline();
    // Links the copy of that league when none is linked and this world holds it.
    void AttachLeague(const SLUUID& id, i32 position);
    // Leaves the league here: the module forgets the member, the link and the membership go, and a player on
    // the league map is moved out of it.
    void DettachLeague();
    // The copy was withdrawn: base event 0.
    void LeagueUnRegOp() { NtyBaseEvent(0, 0); }
    // Family-11 subs 22..35 for this player (the module checked bytes 0-5).
    void ProcessC2WAnswer(const u8* msg, u32 len);
    // The league list search result (context kind 2).
    void ProcessDbRet(IProcResult* result);
    void NtyBaseEvent(i32 event, i32 value);
    void SyncAttr(i32 attr, i32 value);
    void RecvInvite(const char* a, const char* b);
    void RecvInviteRsp(const char* a, const char* b);

    // ---- queries ----
    const char* GetLeagueUUIDStr() const { return m_league.m_text; }
    SLeagueObj* GetLeagueObj() const { return m_copy; }
    i32 GetPosition() const { return m_position; }
    // Always 0: the world keeps no position flag.
    u32 GetPositionFlag() const { return 0; }
    // 1 for an active (formal) league copy.
    u32 IsActive() const;
    i32 IsInLeague() const { return IsActive() ? 1 : 0; }
    u32 HavePower(u32 bits) const;
    i32 GetSyncAttr(u32 i) const { return i < 2 ? m_sync[i] : 0; }
    i32 GetPraySlot() const { return m_praySlot; }
    u32 IsMapSameLeague() const;
    u32 HaveLand() const { return m_sync[1] != 0 ? 1 : 0; }
    i32 GetLandId() const { return m_sync[1]; }
    i32 GetLeagueLevel() const;
    i32 GetLeagueMemCnt() const;
    const char* GetLeagueName() const;
    i32 GetLeagueSkillLv(u32 skill) const;
    // -1 without an active league, else the league's level of the skill (0 when it has none).
    i32 GetLeagueSkillLvLmt(u32 skill) const;
    u32 CanPray(u32 skill) const;
    // The league's unary attribute i into *out; 0 (and *out untouched) without a league copy.
    u32 GetLgUnaryAttr(i32 i, i32* out) const;

    // ---- contribution (task value 24, score 43) ----
    i32 GetCurContribute() const;
    i32 GetAllContribute() const;
    void SetContribute(i32 value);
    // Both only with a league copy; CostContribute returns 1 when it lowered the value.
    u32 CostContribute(i32 amount);
    void GainedContribute(i32 amount);

    // ---- league shop: slot 1..100's remaining count in the league's shared ints ----
    // True for a slot below 1; false without an active league or shared ints or for a count below 1.
    u32 ChkSaleItemCnt(i32 slot, i32 count) const;
    void CostSaleItemCnt(i32 slot, i32 count);

    void CompleteLgTask(u32 task);
    // The end of a premium deposit: a call the center cannot get refunds the paid order (IBRefund), and so
    // does the deposit of a player on his way to another world; a deposit sent keeps its order on this world
    // (SLeagueMgr::KeepIBDeposit).
    void StoreIBCallback(unsigned int amount, int ok);
    // amount of a premium deposit went back to the account (SLeagueMgr::RevertPlyIB): the contribution it
    // granted goes with it.
    void RevertIB(i32 amount);
    void ChgPryable(u32 group, u32 skill, u32 add);
    void RspOpenApplyLand(u32 land) { RspSrhLandApplyPly(static_cast<i32>(land)); }
    void Harvest(u32, SNpc*) {}
    void RspFetchSilver(i32) {}
    void RspStoreSilver(i32);

    // ---- content-script changes through the center; GM founding, the state and the ModLg* changes are
    // refused while a client's script call runs ----
    void ModBuildStatistic(i32 v) { ModStatistic(0, v); }
    void ModMaintainStatistic(i32 v) { ModStatistic(1, v); }
    void SetLgState(i32 v);
    void ModLgMoney(i32 d) { ModLgByScript(2, d); }
    void ModLgProsperity(i32 d) { ModLgByScript(10, d); }
    void ModLgPopularity(i32 d) { ModLgByScript(11, d); }
    void ModLgResource(i32 d) { ModLgByScript(12, d); }
    void ModCurBuildProgress(i32 d) { ModLgByScript(14, d); }
    void ModLgDiscussExp(i32 d) { ModLgByScript(15, d); }
    // The engine's own change (the skill list pays a league skill upgrade): not refused in a client call.
    void ModLgUnaryAttr(i32 attr, i32 delta);

    // ---- membership requests ----
    void RspCrt(const char* name, const char* declaration);
    void GMRspCrtLeague(const char* name);
    void RspApply(const char* league, const char* text);
    void RspRespond(const char* league);
    void RspCancelResp();
    void RspInvite(const char* invitee, const char* leagueName);
    void RspInviteRespond(const char* invitee);
    void RspReplyInvite(u32 accept, const char* inviter, const char* text);
    void RspQuit(const char* text);
    void RspKick(const char* name, i32 v);
    void RspApplyLand(u32 land);
    void RspReplyApplyIn(u32 a, i32 b, const char* name);
    void RspReplyApplyLand(u32 a, i32 b, const char* name);
    void RspCleanAppIn();
    void RspCleanAppLand();

    // ---- management requests ----
    void RspTrfLeader(const char* name, i32 v);
    void RspResign(i32 v);
    void RspPromotMem(const char* name, i32 v);
    void RspDemotMem(const char* name, i32 v);
    void RspModPosPower(i32 position, u32 powers);
    void RspChgPosName(const char* a, const char* b, const char* c, const char* d, const char* e);
    void RspChgLeagueName(const char* name);
    void RspModDeclaration(const char* text);
    void RspModBulletin(const char* text);
    void RspSetTax(i32 a, i32 b, i32 c);
    void RspPubTask(u32 task);
    void RspChgTaskPos(u32 task, i32 other);
    void RspToLgMap(const char* leagueName);
    void RspToSelfLgMap();
    void RspBuild(i32 building);
    // 0 when the upgrade may start, else the society message (40 is never shown).
    i32 ChkBuild(i32 building) const;
    void RspCancelBuild();
    void RspDiscussSkill(u32 skill);
    void RspCancelDiscussSkill();
    // A fee or deposit whose call the center cannot get is given back at once (society message 1).
    void RspStoreGold(i32 amount);
    void RspStoreIB(i32 amount);

    // ---- searches ----
    void RspSrhMem(i32 start, u32 flag, i32 key, i32 direction);
    void RspSrhCoreMem(const char* leagueName);
    void RspSrhQuitMem(i32 start, i32 key, i32 direction);
    void RspSrhAppIn(i32 start, i32 key, i32 direction);
    void RspSrhAppLand(i32 start, i32 key, i32 direction);
    void RspSrhLandApplyPly(i32 land);
    void RspSrhStatistic(i32 start, i32 key, i32 direction, i32 period);
    void RspSrhCourse(i32 start);
    void RspSrhLgLs(i32 page, const char* t1, const char* t2, i32 k, i32 a, i32 b, i32 c, i32 d);

    // ---- league war (playerleague_war.cpp) ----
    void RspOpenSignupLgWar();
    void RspSignupLgWar(i32 money, u32 continued);
    void RspSrhWarLgSignup(i32 first);
    void RspSrhWarLgRank(i32 level);
    void RspWarLimit(i32 position, i32 contribution, i32 level);
    void RspOpenWarLimit();
    void RspToWarMap();
    void RspStartActive();
    // Members on the league-war map (template 324) are counted in the league's shared world int 102.
    void OnEnterMap(SMap* map);
    void OnLeaveMap(SMap* map);
    // ---- the prayer exchange: a draw for contribution, then the drawn item's receipt ----
    void RspExchange();
    // An item neither made nor placed in the bag nor mailed keeps the prayer slot for a later receipt.
    void RspReceiveExchgItem();
    // A content script's league-war award from reward-item table (1..10); refused in a client's call.
    void WarAwardItem(u32 table, u32 won);

    // The millisecond clock of the throttles; null puts the default back. Tests only.
    static void SetClock(u32 (*clockMs)());

private:
    SPlayer* Player() const;
    // The frame's checks; each sends its society message when it fails and returns 0.
    u32 Refuse(i32 msg) const;
    u32 DataLimit() const;
    u32 Throttle();
    u32 SearchThrottle();
    u32 Active(i32 msg = 45) const;
    u32 Power(u32 bits) const;
    u32 FounderAt(i32 position) const;
    // Feeds a paid fee or deposit to the world statistics once its call went to the center.
    void CountPaid(i32 gold) const;
    // Gives back what was paid for a call the center never got (refund kind of RevertPlyGold) and says so.
    void GiveBack(i32 gold, i32 kind) const;
    i32 CanCreate() const;
    i32 CanApply() const;
    i32 CanRespond() const;
    u32 HasSwitchStatus(SPlayer* p) const;
    void AddStatus(i32 pcvKey);
    void AddSwitchStatus();
    void ModStatistic(i32 kind, i32 v);
    void ModText(const char* text, u32 bulletin);
    void ModLgByScript(i32 attr, i32 delta);
    void ChgMemberPosition(const char* call, const char* name, i32 v);
    void SrhApplications(const char* call, i32 start, i32 key, i32 direction);
    void MirrorContribute(i32 bits);
    void ClearMembership();
    void RelayAnswer(const u8* msg, u32 len);

    u32 m_opStamp = 0;
    u32 m_searchStamp = 0;
    SLUUID m_league;
    i32 m_owner = -1;
    SLeagueObj* m_copy = nullptr;
    i32 m_position = -1;
    i32 m_sync[2] = {};
    i32 m_praySlot = -1;
    // The league whose war-map count holds this player (empty when none): the count he raised on entering is
    // the one lowered when he leaves, whatever became of his membership meanwhile.
    SLUUID m_warMapLeague;
};
