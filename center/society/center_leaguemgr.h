// The center's league registry: every league in memory, keyed by its id, taken from a fixed pool, announced to
// and withdrawn from the worlds, and handed the database results of module 10. Center runner only.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "center/society/center_leagueobj.h"
#include "center/society/leagueactivity.h"
#include "core/logic_module.h"
#include "platform/logic_uuid.h"

class ICPlayer;
class SCPlayerLeague;

// A league queued for deletion. State 2 waiting, 3 asked of the database, 4 deleted.
struct SLeagueDelInfo {
    char name[SCLeagueObj::kNameSize] = {};
    u32 state = 0;
};

class SCLeagueMgr : public ICenterLogicModule, public ILeagueStatusPool {
public:
    static constexpr u32 kRegMsgLen = 60, kUnRegMsgLen = 52, kDelCtxLen = 73, kOfflineOpCtxLen = 52;
    static constexpr u32 kStatusesPerLeague = 256, kDeleteSpacingMs = 20000;
    static constexpr char kPreloadScript[] = "./scripts/status/preload_center.lua";

    // Publishes the module as "CLeagueMgr", makes the league and status pools of MaxCon records (none without a
    // limit), registers the one-second task and runs the status preload script.
    u32 Init() override;
    // Saves every league (unless this server's data writes are limited) with its withdrawal time, then frees
    // everything.
    void Unit() override;
    void NotifyShutdown() override;
    void ProcessDbRet(IProcResult* result) override;

    // The pools of count leagues and count x 256 statuses; all earlier leagues are dropped. 0 for an empty pool.
    u32 InitPool(u32 count);
    // Runs the status preload script in the center's script state; 1 when it ran.
    u32 ReloadScripts();
    // The map manager finds a league that owns an instance, and tells it when its instance is gone.
    static void InstallMapHooks();

    SCLeagueObj* FindLeague(const SLUUID& id) const;
    u32 HaveLeague(const SLUUID& id) const { return FindLeague(id) ? 1 : 0; }
    // By the id's text; null for a null text.
    SCLeagueObj* FindLeagueById(const char* id) const;
    // The first registered league in key order whose name is exactly name; null for none.
    SCLeagueObj* FindLeagueByName(const char* name) const;
    // A fresh record that starts loading itself (purpose 0 by id, 1..4 by name); announced at once when
    // reg is set. The caller enters it in the map. Null when the pool is empty or the load cannot start.
    SCLeagueObj* RequireLeague(const SLUUID& id, const char* name, u32 reg, i32 purpose, u32 playerId,
                               const u8* extra, u32 extraLen);
    // The league of a player being attached to it: the registered one, or a record that loads itself by id,
    // announced and registered at once, with the league's offline operations asked for on the player's
    // database. Null without a player or when the pool is empty.
    SCLeagueObj* GetLeagueQueryer(ICPlayer* player, const SLUUID& id);
    // Enters league in the map under id, replacing what was there.
    void RegisterLeague(const SLUUID& id, SCLeagueObj* league);
    // Unit and back to the pool; the caller has taken it out of the map. Null is ignored.
    void AbandonLeague(SCLeagueObj* league);
    // 11/0 to every world: the id, then the record's pool index and generation (never its address).
    void SyncLeagueReg(const SLUUID& id, SCLeagueObj* league);
    // 11/1 to every world, and the league remembers it was withdrawn.
    void PreAbandonLeague(SCLeagueObj* league);
    // The queued deletion of that league; null for none.
    const SLeagueDelInfo* FindDelLeague(const SLUUID& id) const;
    // Asks the database to delete the league ("DeleteSociety"); an empty name does nothing. 1 when queued.
    u32 DeleteLeague(const SLUUID& id, const char* name);
    // 1, restarting the clock, once more than 20000 ms passed since the last deletion step; else 0.
    u32 ChkDeleteOpTime();
    // Sets the deletion clock (tests back-date it).
    void SetDeleteClock(u32 ms) { m_delClock = ms; }
    // The league walk (a league due for withdrawal is withdrawn from the worlds once, then freed when no world
    // holds a copy any more; a league due for deletion is queued for it, state 2; every other league steps),
    // then the deletion step (at most one deletion asked for per 20 s), then the war season while it is on.
    void TimeTrigger1FPS();
    // The deletion step alone: the first league waiting for deletion is asked for; with none waiting, the
    // database deletes one withdrawn league whose stored recycle time has come ("DeleteDueSociety").
    void DeleteStep();

    // A fresh status from the pool with its new number; null when the pool is empty.
    SLeagueStatus* RequireStatus(u32& id) override;
    void AbandonStatus(SLeagueStatus* status) override;
    u32 GetFreeStatusCount() const { return static_cast<u32>(m_statusFree.size()); }
    // The next number of the counter, never 0.
    static u32 NextId(std::atomic<i32>& counter);

    // A player joined a league: online, his league part raises base event 16; offline, he gets the join
    // status by a delayed GM command at his next login.
    void NotifyJoinLeagueEvent(const char* roleName);
    // Adds delta to the league's build progress (unary 14); an unknown id is ignored.
    void ModCurProgress(const char* leagueId, i32 delta);

    // ---- The worlds' named calls "CLeagueMgr:..." (center_league_calls.cpp). A player id of a player not
    // online on the center drops the call; answers are society messages to him. ----
    void RspCrt(u32 playerId, const char* name, const char* declaration);
    void GMRspCrt(u32 playerId, const char* name);
    void RspApply(u32 playerId, const char* name, const char* reason);
    void RspRespond(u32 playerId, const char* name);
    void RspReplyInvite(u32 playerId, const char* name);
    void RspInvite(u32 playerId, const char* invitee, const char* leagueId);
    void RspInviteRsp(u32 playerId, const char* invitee, const char* leagueId);
    void RspCancelResp(u32 playerId);
    void RspQuit(u32 playerId, const char* reason);
    void RspKick(u32 playerId, const char* name, i32 value);
    void RspApplyLand(u32 playerId, u32 land);
    void RspReplyApplyIn(u32 playerId, u32 opId, i32 accept, const char* name);
    void RspReplyApplyLand(u32 playerId, u32 opId, i32 accept, const char* name);
    void RspCleanAppIn(u32 playerId);
    void RspCleanAppLand(u32 playerId);
    void RspToLgMap(u32 playerId, const char* name);
    void RspLgActive(u32 playerId, const char* name);
    void RspPubTask(u32 playerId, u32 taskId);
    void RspChgTaskPos(u32 playerId, u32 taskId, u32 otherTaskId);
    void RspCompLgTask(u32 playerId, u32 taskId);
    void RspStoreSilver(u32 playerId, i32 amount);
    void ChgSyncAttr(u32 playerId, i32 index, u32 value, u32 sync);
    void ModStatistic(u32 playerId, i32 statistic, i32 amount);
    void AddPray(u32 playerId, u32 group, u32 skill);
    void RmvPray(u32 playerId, u32 group, u32 skill);
    void RspFetchSilver(u32 playerId, i32 amount);
    // The member requests that pass straight to his league part (cplayer_league_requests.cpp).
    void RspModDeclaration(u32 playerId, const char* leagueId, const char* text);
    void RspModBulletin(u32 playerId, const char* leagueId, const char* text);
    void RspModLgName(u32 playerId, const char* leagueId, const char* text);
    void RspModPosName(u32 playerId, const char* leagueId, const char* a, const char* b, const char* c, const char* d,
                       const char* e);
    void RspModPosPower(u32 playerId, i32 position, u32 mask);
    void RspSetTax(u32 playerId, i32 a, i32 b, i32 c);
    void RspStoreGold(u32 playerId, i32 amount);
    void RspStoreIB(u32 playerId, i32 amount);
    void RspPromotMem(u32 playerId, const char* name, u32 view);
    void RspDemotMem(u32 playerId, const char* name, u32 view);
    void RspResign(u32 playerId, u32 view);
    void RspTrfLeader(u32 playerId, const char* name, u32 view);
    void RspBuild(u32 playerId, i32 building);
    void RspCancelBuild(u32 playerId);
    void RspDisSkill(u32 playerId, u32 skill);
    void RspCalDisSkill(u32 playerId);
    void RspWarLimit(u32 playerId, i32 kind, i32 a, i32 b);
    // By league id; an id not registered is ignored.
    void ModLgUnaryAttr(const char* leagueId, i32 attr, i32 delta);
    void SetLgUnaryAttr(const char* leagueId, i32 attr, i32 value);
    void AddStatus(const char* leagueId, u32 tempId, i32 persistMs);
    void RmvStatus(const char* leagueId, u32 tempId);
    void ResetCacheMemName(const char* newName, const char* oldName, const char* leagueId);

    // The answer code of an application to league (0: it may go on): 1 not formal, 11 full, 26 too many
    // pending applications.
    static i32 ApplyCode(const SCLeagueObj& league);
    // Only an invited player may accept: an invitation sent records invitee -> league, inviter and expiry
    // (player setting 74, seconds); taking it needs a match that has not expired, and erases it.
    void RecordInvitation(const char* invitee, const SLUUID& league, const char* inviter);
    void RecordInvitationUntil(const char* invitee, const SLUUID& league, const char* inviter, u32 expireUnix);
    u32 TakeInvitation(const char* invitee, const SLUUID& league);
    // The record of a pool index and generation from a load context; null when it was freed since.
    SCLeagueObj* FromRegIndex(u32 index, u32 gen) const;
    u32 GetFreeCount() const { return static_cast<u32>(m_free.size()); }
    u32 GetLeagueCount() const { return static_cast<u32>(m_leagues.size()); }

    // ---- The league war (league_war_calls.cpp) ----
    // On the cross server: the season's record to a newly connected child.
    void OnChildSvrConnect(int child);
    // A leader's sign-up of his league (money taken from its gold once accepted, or once forwarded to the host
    // on a child server); answered with a society message. Nothing while the war switch is off.
    void RspSignWar(u32 playerId, const char* name, i32 money, u32 continued);
    // The season's answer to a sign-up: 0 accepted, else the society message (1, 95, 105, 106).
    i32 DoSignWar(u32 svrId, const char* name, const char* leagueId, i32 money, i32 score, u32 continued);
    // A member's request to enter his league's war map: society messages 45, 101, 97 or 98, else his world
    // runs the entry with the map instance and his side; on a child server it goes to the host.
    void RspToWarMap(u32 playerId);
    // 98 for a league without a match this series, 97 without a map or side, else 0 with both.
    i32 ChkFetchWarData(const char* name, u32& instance, i32& group) const;
    // The season's sign-up list / level ranks to an online player; nothing for a player not online.
    void RspSrhWarSign(u32 playerId, u32 count, u32 first);
    void RspSrhWarRank(u32 playerId, u32 level);
    // A war map's match result, while the war switch is on.
    void SetLgWarWinGroup(const char* name);
    // On a child server only from the host's link.
    void ClearLeagueWarInfo();
    // The operator's season report (a running-log line) and a server's renumbering in the season's leagues,
    // nothing when the two ids are the same.
    void GMGetLeagueWarInfo() { m_activity.GMGetLeagueWarInfo(); }
    void OnChangeSeverID(u32 oldId, u32 newId) {
        if (oldId != newId) m_activity.OnChangeSeverID(oldId, newId);
    }
    // The host's answer to a forwarded sign-up; refused outside a call from the parent link.
    void ProcRecvWarSignup(const char* leagueId, const char* name, u32 gold, u32 score, const char* playerName,
                           u32 continued, u32 accepted);
    // The season's settlements of a league of this server. On a child server only from the host's link. A
    // league not registered here gets a stored offline operation (reward, refund) or its stored sign-up gold
    // cleared; nothing while this server's data writes are limited.
    void WarRewardLeague(const char* name, i32 level, i32 rank, u32 item, u32 leader);
    void ReturnWarSignupMoney(const char* leagueId, i32 amount);
    void ClearWarSignupMoney(const char* leagueId);
    // The host's side of a child's sign-up (answered to the player there, the result to every child) and of a
    // child's war-map request; refused unless the call came on the link of the server it names.
    void RemoteRspSignWar(u32 svrId, const char* name, const char* leagueId, i32 money, i32 score,
                          const char* playerName, u32 continued);
    void RemoteRspToWarMap(u32 svrId, const char* name, const char* playerName);

    // ---- The worlds' list searches (league_query_calls.cpp). The member search names the league by name and
    // loads one not registered (the 12-byte query waits in the load); the others name it by id and end for an
    // id not registered. The league looks the player up. ----
    static constexpr u8 kPurposeMemQuery = 3;
    static constexpr u32 kMemQueryLen = 12;
    struct SPendingMemQuery {
        u32 mode = 0, core = 0;
        i32 pageSize = 0, start = 0, key = 0, dir = 0;
    };
    // The pending query of a purpose-3 load context; 0 when it does not hold one.
    static u32 ReadPendingMemQuery(const u8* ctx, u32 len, SPendingMemQuery& out);
    void RspSrhMem(u32 playerId, const char* name, u32 mode, u32 core, i32 pageSize, i32 start, i32 key, i32 dir);
    void RspSrhQuitMem(u32 playerId, const char* leagueId, i32 pageSize, i32 start, i32 key, i32 dir);
    void RspSrhAppIn(u32 playerId, const char* leagueId, i32 pageSize, i32 start, i32 key, i32 dir);
    void RspSrhAppLand(u32 playerId, const char* leagueId, i32 pageSize, i32 start, i32 key, i32 dir);
    void RspSrhLandAppPly(u32 playerId, const char* leagueId, u32 land);
    void RspSrhStatistic(u32 playerId, const char* leagueId, i32 pageSize, i32 start, i32 key, i32 dir, i32 period);
    void RspSrhCourse(u32 playerId, const char* leagueId, i32 count, i32 start);

    // ---- The sorts and pages of a league's lists (league_sorts.cpp): the candidates sorted by key and
    // direction, the first start of them dropped, at most pageSize kept. The results live in the
    // registry's buffers until the next call. ----
    // Members in name order (only positions 0..2 with core set; total: how many were taken).
    const std::vector<SLeagueMemInfo*>& GetMemSortResult(SCLeagueObj::SMemCache& cache, u32 core, i32 pageSize,
                                                         i32 start, i32 key, i32 dir, u32& total, i32 period);
    // The members in positions 0..2, in descending name order.
    const std::vector<SLeagueCoreMemInfo>& GetCoreMemSortResult(const SCLeagueObj::SMemCache& cache);
    // Sorts the quit list itself, then pages copies of it.
    const std::vector<SLeagueQuitMemInfo>& GetQuitSortResult(std::vector<SLeagueQuitMemInfo>& list, i32 pageSize,
                                                             i32 start, i32 key, i32 dir);
    const std::vector<SLeagueApplyInInfo*>& GetApplyInSortResult(std::map<i32, SLeagueApplyInInfo>& list, i32 pageSize,
                                                                 i32 start, i32 key, i32 dir);
    const std::vector<SLeagueApplyLandInfo*>& GetApplyLandSortResult(std::map<i32, SLeagueApplyLandInfo>& list,
                                                                     i32 pageSize, i32 start, i32 key, i32 dir);
    SLeagueActivity& GetActivity() { return m_activity; }

private:
    struct SInvitation {
        SLUUID league;
        std::string inviter;
        u32 expire = 0;  // Unix seconds
    };
    // What a by-name load was for, served once the league is there.
    void ServeLoadPurpose(SCLeagueObj* league, const u8* ctx, u32 len);
    void OnDeleted(IProcResult* result, const u8* ctx, u32 len);
    void OnDueDeleted(IProcResult* result);
    void OnApplyRecord(IProcResult* result, const u8* ctx, u32 len);
    void OnLoadedByName(IProcResult* result, const u8* ctx, u32 len);

    std::unique_ptr<SCLeagueObj[]> m_pool;
    std::vector<u32> m_gen;  // the league index each record was given; 0 while free
    std::vector<u32> m_free;
    u32 m_poolSize = 0;
    std::map<SLUUID, SCLeagueObj*> m_leagues;
    std::map<SLUUID, SLeagueDelInfo> m_deleted;
    std::unique_ptr<SLeagueStatus[]> m_statusPool;
    std::vector<u32> m_statusFree;
    u32 m_statusPoolSize = 0;
    std::atomic<i32> m_statusIdCounter{0};
    std::atomic<i32> m_leagueIndexCounter{0};
    // The sort buffers of the member and application queries, reserved once.
    std::vector<SLeagueMemInfo*> m_memSort;
    std::vector<u64> m_memKeys, m_memSpare;  // the member sort's (key, name index) words
    std::vector<SLeagueApplyInInfo*> m_applyInSort;
    std::vector<SLeagueApplyLandInfo*> m_applyLandSort;
    std::vector<SLeagueCoreMemInfo> m_coreSort;
    std::vector<SLeagueQuitMemInfo> m_quitSort;
    u32 m_delClock = 0;
    std::map<std::string, SInvitation> m_invites;
    SLeagueActivity m_activity;
};

SCLeagueMgr* SGetCenterLeagueMgr();
// The online player of that id; null when he is not online on the center.
ICPlayer* SLeagueOnlinePlayer(u32 playerId);
// The player's league part; null for a null player or one without society parts.
SCPlayerLeague* SLeaguePartOf(ICPlayer* player);
// The registry the league parts use: the one set (tests), else the calling center's. Null puts that back.
SCLeagueMgr* SGetLeagueRegistry();
void SSetLeagueRegistry(SCLeagueMgr* mgr);
