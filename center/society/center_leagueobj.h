// One league held on the center: the authority for its figures, buildings, research, rates, positions and
// powers, skills, task queue, ranking scores, prayer groups and the integers it shares with the worlds. Every
// change is checked here, pushed to all worlds as family-11 messages once a second and saved through its save
// slots (center_leagueobj_save.cpp). The league registry allocates the records, drives loading and withdrawal
// and calls TimeTrigger1FPS once a second. Center runner only; nothing here is locked.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "center/map/instance_ticket_set.h"
#include "center/society/center_league_status.h"
#include "center/society/league_members.h"
#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "records/compound_var.h"
#include "records/league_shrdata.h"
#include "records/praydata.h"

class ICPlayer;
class IProcResult;

enum SLeagueUnaryAttrType : i32 {
    league_unary_level = 0,
    league_unary_memcnt = 1,
    league_unary_gold = 2,
    league_unary_coffers = 3,
    league_unary_shop = 4,
    league_unary_house = 5,
    league_unary_store = 6,
    league_unary_college = 7,
    league_unary_state = 8,
    league_unary_online = 9,
    league_unary_prosperity = 10,
    league_unary_popularity = 11,
    league_unary_resource = 12,
    league_unary_curbuild = 13,
    league_unary_curprogress = 14,
    league_unary_research = 15,
    league_unary_discussskill = 16,
    league_unary_freeland = 17,
    league_unary_activity = 18,
    league_unary_count = 19,
};

enum SLeagueCompoundAttrType : i32 { league_compound_count = 4 };

// The league's save slots, run in this order.
enum SLeagueSaveSlot : i32 {
    lgsave_data = 0,
    lgsave_level = 1,
    lgsave_rate = 2,
    lgsave_recycle = 3,
    lgsave_gold = 4,
    lgsave_resource = 5,
    lgsave_prosperity = 6,
    lgsave_curbuild = 7,
    lgsave_curprogress = 8,
    lgsave_buildlv = 9,
    lgsave_warsignmoney = 10,
    lgsave_count = 11,
};

// One entry of the task queue. State: 0 normal, 1 closed, 2 executing, 3 waiting.
struct SLgTaskInfo {
    u32 id = 0;
    u32 taskId = 0;
    u8 state = 0;
    u32 cost = 0;
    u32 progress = 0;
};

// How the league reaches players and worlds. The default goes through the center's player manager and
// communication; tests put a recording one in place.
class ICLeaguePort {
public:
    virtual ~ICLeaguePort() = default;
    // Queues msg for world worldId (SWORLD_ID_ALL: every world); 1 when queued.
    virtual i32 SendToWorld(u32 worldId, const void* msg, u32 len) = 0;
    // The world of the online player with that role id, or of that player id; 0 when not online.
    virtual u32 WorldOfRole(const SLUUID& roleId) = 0;
    virtual u32 WorldOfPlayer(u32 playerId) = 0;
    // The player id of the online player with that role id; 0 when not online.
    virtual u32 PlayerOfRole(const SLUUID& roleId) = 0;
    // The database index of an online player; -1 when not online.
    virtual i32 DbIndexOfPlayer(u32 playerId) = 0;
    // 1 when a player of that role name is online on the center.
    virtual u32 IsOnlineByName(const char* name) = 0;
    // A society message of type to the online player with that role id.
    virtual void SocietyMsgToRole(const SLUUID& roleId, i32 type) = 0;
    // A ready text as a system message (b1 its kind) to the online player with that role id.
    virtual void SysMsgToRole(const SLUUID&, const char*, i32) {}
    // The same with a flag other than 0.
    virtual void SocietyMsgToRoleFlag(const SLUUID& roleId, i32 type, i32) { SocietyMsgToRole(roleId, type); }
    // A league message to the members' chat (show time 2000, show type 4).
    virtual void LeagueMsg(const SLUUID& league, u32 stringId, const char* t1, const char* t2) = 0;
    // The same with all seven texts; a port that keeps two texts gets the first two.
    virtual void LeagueMsgTexts(const SLUUID& league, u32 stringId, const char* const texts[7]) {
        LeagueMsg(league, stringId, texts[0], texts[1]);
    }
    // The same with another show type (1: the founding announcement).
    virtual void LeagueMsgShown(const SLUUID& league, u32 stringId, i32, const char* t1, const char* t2) {
        LeagueMsg(league, stringId, t1, t2);
    }
    // A system mail with one item (the four numbers of its template text) to the role of that name.
    virtual void SendMail(const char* to, const char* title, const char* text, const i32 item[4]) = 0;
    // A script text the role of that name runs once it is online.
    virtual void SaveGMCmd(const char* name, const char* text) = 0;
    // Whether server-opening task taskId's window is open.
    virtual u32 IsInSOTTime(u32 taskId) = 0;
};

// Key key of section PlayerCommonVar of the player settings; -1 without them.
i32 SLeaguePlayerCommonVar(i32 key);

class SCLeagueObj {
public:
    static constexpr u32 kNameSize = 17, kPosNameSize = 9, kPositions = 5, kMaxText = 255;
    static constexpr u32 kSyncAllFixed = 257, kSyncAllVarMax = 2048, kMsgMax = 4096, kDataBlobMax = 10240;
    static constexpr u32 kLeagueMap = 146;

    SCLeagueObj();

    // The port every league uses; null puts the default back. Center runner, before leagues exist.
    static void SetPort(ICLeaguePort* port);
    static ICLeaguePort& Port();

    // Resets the record and queues its load: purpose 0 by id (also flag 2), 1..4 by name for the registry's
    // waiting request (3 and 4 need extra data). The result of queuing; 1 for another purpose.
    u32 Init(const SLUUID& id, const char* name, u32 regIndex, i32 purpose, u32 playerId, const u8* extra,
             u32 extraLen);
    // Detaches and releases everything (the registry frees the record after).
    void Unit();
    // The one-second step.
    void TimeTrigger1FPS();

    // Identity.
    const SLUUID& GetLeagueUUID() const { return m_id; }
    const char* GetLeagueName() const { return m_name; }
    const SLUUID& GetLeaderUUID() const { return m_leaderId; }
    const char* GetLeaderName() const { return m_leaderName; }
    i32 GetLeaderProf() const { return m_leaderProf; }
    u32 GetRegIndex() const { return m_regIndex; }
    // The registry's generation of this record, carried with the index in the load contexts.
    void SetRegGen(u32 gen) { m_regGen = gen; }
    u32 GetRegGen() const { return m_regGen; }
    u32 IsLoaded() const { return m_loaded; }
    u32 GetCreateTime() const { return m_createTime; }
    u32 GetUnRegTime() const { return m_unregTime; }
    u32 GetActivityResetTime() const { return m_activityReset; }
    u32 GetRecycleTime() const { return m_recycleTime; }
    i32 GetTick() const { return m_tick; }
    SCWLeagueShrData& GetShrData() { return m_shr; }
    SPrayData& GetPrayData() { return m_pray; }
    SInstanceTicketSet& GetTickets() { return m_tickets; }
    SLeagueStatusList& GetStatusList() { return m_status; }

    // Attributes. Getters give 0 outside their ranges; setters ignore bad indexes.
    i32 GetUnaryAttr(i32 index) const { return index >= 0 && index < league_unary_count ? m_unary[index] : 0; }
    void SetUnaryAttr(i32 index, i32 value);
    // The check of a new value (value in/out); 0 refuses the change.
    u32 ChkChgUnaryAttr(i32 index, i32& value) const;
    u32 IsUnaryChanged(i32 index) const { return index >= 0 && index < league_unary_count ? m_unaryChg[index] : 0; }
    i32 GetCompound(i32 attr, i32 member) const;
    void SetCompoundAttr(i32 attr, i32 member, i32 value);
    i32 GetBuildLevel(i32 build) const;
    void SetBuildLevel(i32 build, i32 level);
    i32 GetMemCntLmt() const;
    u32 GetPositionPower(i32 position) const { return position >= 0 && position < 5 ? m_power[position] : 0; }
    const char* GetPositionName(i32 position) const { return position >= 0 && position < 5 ? m_posName[position] : ""; }
    // The given bits of the position's powers while the league is formal; else 0.
    u32 HavePower(i32 position, u32 bits) const;
    // Takes cost from the gold: 0 for a negative cost or one above the gold, 1 for 0 or once taken.
    u32 ChkCostMoney(i32 cost);
    void SetLeagueFlag(u32 bits, u32 on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    u32 GetLeagueFlag() const { return m_flags; }
    void SetWarSignupMoney(i32 value);
    i32 GetWarSignupMoney() const { return m_warSignMoney; }
    i32 GetWarLimit(i32 i) const { return i >= 0 && i < 3 ? m_warLimit[i] : 0; }
    // 1 (and stamped) when more than 300000 ms passed since the last accepted change; else 0.
    u32 ChkModDeclOptime();
    u32 ChkModBullOpTime();
    // The millisecond clock of those two gates (tests; null: SGetMilliSecondes). Before the cores start.
    static void SetTextGateClock(u32 (*clockMs)());
    i32 GetSkillLv(u32 skill) const;
    i32 GetSkillLvLmt(u32 skill) const { return GetSkillLv(skill); }
    const std::map<u32, i32>& GetSkills() const { return m_skills; }
    // Online-member count; nothing for a null player.
    void RegMemb(const ICPlayer* player);
    void UnregMemb(const ICPlayer* player);
    // Withdrawal and deletion times: the withdrawal deadline follows the members online (never while one is,
    // 180000 ms after the last left); the registry announces the withdrawal, which freezes it.
    void RefUnRegTime();
    void SetUnRegTime(u32 ms);
    u32 IsTimeToUnReg() const;
    void SetUnRegAnnounced() { m_unregAnnounced = 1; }
    u32 IsUnRegAnnounced() const { return m_unregAnnounced; }
    u32 IsTimeToDelete() const;
    // Sets the recycle time and queues "SetSocietyRecycleTime"; a formal league takes only "never".
    void SetDeleteTime(u32 t);
    // Upkeep (league_maintain.cpp). The hourly upkeep of a formal league and its level check; the base and
    // normal gold per hour; the catch-up for the hours since withdrawal Unix time w; the Unix time the upkeep is
    // expected to use the league up by (the recycle time while no forecast can be made).
    void DoMaintain();
    void ChkScale();
    i32 GetBaseMaintainGold() const;
    i32 GetNormalMaintainGold() const;
    u32 CanBeNormalMaintain() const;
    void OnloadChkMaintain(u32 w);
    u32 CalDeleteTimeByMaintain() const;
    // Just before the registry frees a withdrawn league: its expected recycle time and its withdrawal time are
    // stored and its marked slots saved (nothing on a server whose data writes are limited).
    void PreUnRegOp();
    // The shop's restock count for the worlds from the shop level.
    void RefShopItemCnt();

    // Scores: index 0 the building score (id 56), 1 the gold (id 57).
    static i32 GetScoreIdByScoreIdx(i32 index) { return index == 0 ? 56 : index == 1 ? 57 : -1; }
    void SetScore(i32 index, i32 value, u32 force);
    i32 GetScore(i32 index) const { return index == 0 || index == 1 ? m_scores[index].value : 0; }
    u32 IsScoreDirty(i32 index) const { return index == 0 || index == 1 ? m_scores[index].dirty : 0; }
    u32 GetScoreTime(i32 index) const { return index == 0 || index == 1 ? m_scores[index].time : 0; }
    // The building score from the levels (64-bit sum saturated to int32); the cache it fills.
    i32 CalScoreValue() const;
    i32 GetScoreValue();
    void ModScoreValue(i32 delta);
    i32 GetBonusScore() const { return m_bonusScore; }

    // League-war awards: levels and ranks 0..7, else nothing.
    void WarAwardScore(i32 level, i32 rank);
    void WarAwardItem(i32 rank);
    void WarAwardLeader(i32 level);

    // Prayer groups.
    u32 AddPrayable(u32 group, u32 skill);
    void RmvPrayable(u32 group, u32 skill);
    void SyncPray();

    // One level of research per call, once enough points are there.
    void ChkDiscussExp();

    // The task queue.
    void LoadTaskCfg();
    void RspPubTask(u32 leagueTaskId);
    void ActiveExecTask();
    void RspChgTaskPos(u32 taskA, u32 taskB);
    void OnPlyCompleteTask(u32 playerId, u32 leagueTaskId);
    const std::vector<SLgTaskInfo>& GetTasks() const { return m_tasks; }
    i32 GetCurTask() const { return m_curTask; }

    // ---- The member cache, the histories, the applications and offline operations (league_members.cpp).
    // Lists hold at most kListMax entries; names are keyed byte-wise. ----
    static constexpr u32 kListMax = 100;
    using SMemCache = SLeagueMemCache;
    const SMemCache& GetMemCache() const { return m_memCache; }
    std::vector<SLeagueQuitMemInfo>& GetQuitList() { return m_quits; }
    // Newest first.
    const std::deque<SLeagueCourseInfo>& GetCourseList() const { return m_course; }
    const std::map<i32, SLeagueApplyInInfo>& GetApplyInList() const { return m_applyIn; }
    const std::map<i32, SLeagueApplyLandInfo>& GetApplyLandList() const { return m_applyLand; }
    u32 GetApplyInCount() const { return static_cast<u32>(m_applyIn.size()); }

    // Caches an online player as a member (0 for null or one already cached); 1.
    u32 PushCacheMemData(ICPlayer* player);
    // A member leaves: in a formal league his history row and quit record, and his land destroyed.
    void PopCacheMemData(const char* name, const char* reason, i32 landFlag, const char* landName);
    // A member renamed: moved to the new name unless that is taken (the leader name follows).
    void ResetCacheMemName(const char* newName, const char* oldName);
    void SetCacheMemOffline(const char* name, u32 time);
    void SetCacheMemPosition(const char* name, i32 position);
    void SetCacheMemLevel(const char* name, i32 level);
    void SetCacheMemCurContribute(const char* name, i32 value);
    void SetCacheMemAllContribute(const char* name, i32 value);
    void SetCacheWeekTimestamp(const char* name, u32 time);
    void SetCacheMonthTimestamp(const char* name, u32 time);
    void SetCacheMemStatistic(const char* name, i32 kind, i32 period, u32 value);
    i32 GetCacheMemLevel(const char* name) const;
    i32 GetCacheCurContribute(const char* name) const;
    i32 GetCacheAllContribute(const char* name) const;
    // -1 when not cached.
    i32 GetCacheMemPosition(const char* name) const;
    // Online members check their own prayers and values; offline ones have their week (a Monday) and month
    // statistics reset here, at the local time now.
    void DoChkStatisticAndPrayCnt(i64 now);
    // Every online member attached to the league drops his link.
    void DettachAllMember();

    // The member, quit and course lists from the database. The member query carries the waiting query.
    u32 QuerySocietyMem(u32 answer, u32 playerId, u32 mode, u32 core, u32 pageSize, u32 start, i32 key, i32 dir);
    u32 QuerySocietyQuitMem();
    u32 QuerySocietyCourse();
    void OnQueryMemOp(IProcResult* result);
    void OnQueryQuitMemOp(IProcResult* result);
    void OnQueryCourseOp(IProcResult* result);
    // Kind 0 founded (name), 1 level reached (level), 2 building finished (text, level), 3 (name, text, level).
    void PushCacheCourseData(const char* name, i32 kind, const char* text, i32 level);

    void OnLoadOflOp(IProcResult* result);
    // A stored gold refund (operation 6) of amount: what fits below the coffers' limit is added and the row
    // deleted; a rest is stored again first, and nothing is applied when it cannot be.
    void OnLoadRefund(i32 opId, u32 amount);
    void OnAddOflOp(IProcResult* result);
    // The requests of a member (player id) the registry hands over.
    void RspReplyApplyIn(u32 playerId, u32 opId, i32 accept, const char* name);
    void RspReplyApplyLand(u32 playerId, u32 opId, i32 accept, const char* name);
    void RspCleanAppIn(u32 playerId);
    void RspCleanAppLand(u32 playerId);
    void RspRespond(u32 playerId);
    void RspReplyInvite(u32 playerId);
    // The founding was stored: the league becomes formal.
    void OnCrtSucess(IProcResult* result);
    // Id -1 empties the list; else the entry of that id, copied out (out may be null). 0 when there is none.
    u32 DeleteApplyInOflOp(i32 id, SLeagueApplyInInfo* out);
    u32 DeleteApplyLandOflOp(i32 id, SLeagueApplyLandInfo* out);
    SLUUID GetApplyInOflOpPlyUUID(i32 id) const;
    SLUUID GetApplyLandOflOpPlyUUID(i32 id) const;

    // ---- The pages to an asking member's world (league_pages.cpp); a player not online gets nothing. ----
    void QueryMem(u32 playerId, u32 mode, u32 core, u32 pageSize, u32 start, i32 key, i32 dir);
    void QueryStatistic(u32 playerId, u32 pageSize, u32 start, i32 key, i32 dir, u32 period);
    void QueryQuitMem(u32 playerId, u32 pageSize, u32 start, i32 key, i32 dir);
    void QueryCourse(u32 playerId, u32 count, u32 start);
    void QueryApplyIn(u32 playerId, u32 pageSize, u32 start, i32 key, i32 dir);
    void QueryApplyLand(u32 playerId, u32 pageSize, u32 start, i32 key, i32 dir);
    void QueryLandApplyPly(u32 playerId, u32 land);
    // Each returns 1 when a page was sent.
    u32 SendSrhMemInfo(ICPlayer* player, u32 core, u32 pageSize, u32 start, i32 key, i32 dir);
    u32 SendSrhCoreMemInfo(ICPlayer* player);
    u32 SendSrhMemStatisticInfo(ICPlayer* player, u32 pageSize, u32 start, i32 key, i32 dir, u32 period);
    u32 SendSrhQuitMemInfo(ICPlayer* player, u32 pageSize, u32 start, i32 key, i32 dir);
    u32 SendSrhMemCourseInfo(ICPlayer* player, u32 count, u32 start);
    u32 SendSrhApplyInInfo(ICPlayer* player, u32 pageSize, u32 start, i32 key, i32 dir);
    u32 SendSrhApplyLandInfo(ICPlayer* player, u32 pageSize, u32 start, i32 key, i32 dir);
    u32 SendSrhLandAppPly(ICPlayer* player, u32 land);

    // The league map and instances.
    u32 TransPlayerToMap(u32 playerId);
    void ResetInstance(u32 mapTemplate);
    void OnInstanceDestroy(u32 mapTemplate);

    // Messages to the worlds (family 11). Each returns 1 when sent.
    u32 SyncAllInfo(const char* bulletin, const char* declaration, const char* const names[5], i32 a, i32 b, i32 c);
    u32 SyncBulletin(const char* text, u32 save);
    u32 SyncDeclaration(const char* text, u32 save);
    u32 SyncInfoBase();
    u32 SyncUnaryAttr();
    u32 SyncCompoundAttr();
    u32 SyncLeagueName(const char* name, u32 save);
    u32 SyncPositionName(const char* const names[5], u32 save);
    u32 SyncPositionPower(i32 position, u32 bits, u32 save);
    u32 SyncLeagusSkill(u32 skill, i32 level, u32 save);
    u32 SyncPrayData(const u8* data, u32 length, u32 save);
    u32 SendOflResult(u32 opId, i32 result, u8 kind);
    u32 BroadcastPower(u32 event, u32 bits, u32 skipPlayer, i32 value);
    u32 SyncTaskBaseToLeader();
    u32 SyncTaskPosSwitchToLeader(const SLgTaskInfo& a, const SLgTaskInfo& b);
    u32 SyncTaskProcToLeader(const SLgTaskInfo& t);
    u32 SyncTaskStateToLeader(const SLgTaskInfo& t);
    u32 SyncWarLimit(i32 a, i32 b, i32 c, u32 save);
    // The named calls to the worlds.
    u32 AddTaskToAll(u32 taskId);
    u32 DelTaskToAll(u32 taskId);
    u32 AddTaskToPly(u32 playerId, u32 taskId);
    u32 DelTaskToPly(u32 playerId, u32 taskId);

    // Persistence (center_leagueobj_save.cpp).
    void MakeSaveDirtyFlag(i32 slot);
    u32 IsSaveDirty(i32 slot) const { return slot >= 0 && slot < lgsave_count ? m_saveDirty[slot] : 0; }
    void SaveStrategy();
    void SaveScore();
    u32 SaveData();
    // Writes the league data blob into buf (cap bytes); its length, or 0 when it does not fit.
    u32 BuildDataBlob(u8* buf, u32 cap) const;
    u32 SaveLevel();
    u32 SaveRate();
    u32 SaveRecycleTime() { return 1; }
    u32 SaveGold();
    u32 SaveResource();
    u32 SaveProsperity();
    u32 SaveCurBuild();
    u32 SaveCurProgress();
    u32 SaveBuildLevel();
    u32 SaveWarSignupMoney();
    u32 SaveDeclaration(const char* text);
    u32 SaveBulletin(const char* text);
    u32 SaveWarLimit(i32 a, i32 b, i32 c);
    u32 SavePosPower(i32 position, u32 bits);
    u32 SavePosName(const char* const names[5]);
    // The 26-byte power blob with position's entry replaced by bits, and the 56-byte name blob.
    u32 BuildPosPowerBlob(i32 position, u32 bits, u8 out[26]) const;
    static void BuildPosNameBlob(const char* const names[5], u8 out[56]);
    // Keeps the new name and saves it with the league (a rename survives a restart).
    u32 SaveLgName(const char* name);
    // Database results whose context byte 1 is a league kind.
    void ProcessDbRet(IProcResult* result);
    void OnLoad(IProcResult* result);
    void OnLoadData(const u8* blob, u32 length);
    u32 LoadLeagueUUID(IProcResult* result);
    // Marks the league data of every online member attached to it arrived.
    void NotifyDataReady();
    u32 LoadLeagueLeader(IProcResult* result);

    // The server-opening events for members not online (while server-opening task 5 runs): the delayed GM
    // command texts they get.
    void SSOTLeagueLvUp();
    void SSOTLeagueMemAdd();
    void SSOTLeagueSkillLvUp();

private:
    struct SScore {
        i32 value = 0;
        u32 time = 0;
        u8 dirty = 0;
    };

    void DoChgUnaryAttr(i32 index, i32 value);
    // The shop's exchange count a new member starts with.
    i32 ExchangeCnt() const;
    // "AddSocietyMem" for an online player joining (context kind 16 or 19).
    u32 AddSocietyMem(ICPlayer* player, u8 kind);
    void OnBuildFinished(i32 build, i32 newLevel);
    void ChkShrDataFlag();
    void ActiveLmtCntReset();
    void ProcTaskToExec(size_t index);
    u32 ProcTaskToWaitExec(size_t index);
    i32 FindTask(u32 leagueTaskId) const;
    u32 SendAll(const void* msg, u32 len);
    u32 SendLeader(const void* msg, u32 len);
    u32 SendTextSub(u8 sub, const char* text, u32 maxLen);
    // A league message of society string code (its string id from the string table).
    void LeagueMsg(i32 code, const char* t1, const char* t2);
    static u32 SocietyString(i32 code);
    void DelayStatusToOffline(i32 statusKey);
    void WarAwardMail(const char* item, const char* to, u32 titleRow, u32 textRow);
    u32 ChkSaveAllowed() const;
    u32 Queued(i32 ok);
    u32 RunSaveSlot(i32 slot);
    void ReadLoad(IProcResult* result);
    u32 StartLoad(i32 purpose, u32 playerId, const u8* extra, u32 extraLen);

    SLUUID m_id, m_leaderId;
    char m_name[kNameSize] = {};
    char m_leaderName[kNameSize] = {};
    i32 m_leaderProf = 0;
    u32 m_regIndex = 0;
    u32 m_regGen = 0;
    u32 m_loaded = 0;
    u32 m_createTime = 0;
    u32 m_unregTime = 0xFFFFFFFFu;
    u32 m_unregAnnounced = 0;
    u32 m_recycleTime = 0xFFFFFFFFu;
    i32 m_tick = 0;
    i32 m_unary[league_unary_count] = {};
    u8 m_unaryChg[league_unary_count] = {};
    SCompoundVar m_rate[league_compound_count];
    u8 m_rateChg[league_compound_count] = {};
    u32 m_power[kPositions] = {};
    char m_posName[kPositions][kPosNameSize] = {};
    i32 m_warLimit[3] = {4, 0, 1};
    std::map<u32, i32> m_skills;
    std::vector<SLgTaskInfo> m_tasks;
    i32 m_curTask = -1;
    SCWLeagueShrData m_shr;
    SPrayData m_pray;
    u8 m_prayChg = 0;
    SLeagueStatusList m_status;
    SInstanceTicketSet m_tickets;
    u32 m_bullTime = 0, m_declTime = 0;
    u32 m_bullStamped = 0, m_declStamped = 0;
    SScore m_scores[2];
    i32 m_scoreCache = 0;
    i32 m_bonusScore = 0;
    i32 m_warSignMoney = 0;
    u32 m_activityReset = 0;
    i64 m_activityDue = 0;  // the first moment the activities reset again
    u32 m_activityDueFor = 0;
    u32 m_activityDueValid = 0;
    u32 m_flags = 0;
    u32 m_warAward[4] = {};
    SMemCache m_memCache;
    std::vector<SLeagueQuitMemInfo> m_quits;
    std::deque<SLeagueCourseInfo> m_course;
    std::map<i32, SLeagueApplyInInfo> m_applyIn;
    std::map<i32, SLeagueApplyLandInfo> m_applyLand;
    u32 m_saveDirty[lgsave_count] = {};
    u32 m_nameDirty = 0;
    u32 m_queueRefused = 0;
};
