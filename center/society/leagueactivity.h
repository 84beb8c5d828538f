// The league war season on the center: the weekly sign-ups paid in league gold, the level table of 8 levels of
// 8 ranks, the three series of paired matches on war maps, the re-ranking after each series and the season's
// end with its rewards, promotions and relegations. One object is a member of the league registry, which ticks
// it once a second and routes its database results. A cross-server host runs the season for its children and
// pushes its record to them; a child never runs it and keeps a read-only copy. Center runner only.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base.h"

class ICPlayer;
class IProcResult;

// One sign-up (84 bytes in the record).
struct SLeagueWarCacheData {
    char uuid[50] = {};
    char name[17] = {};
    u8 zero = 0;
    u32 time = 0;
    u32 gold = 0;
    u32 score = 0;
    u32 svrId = 0;
};

// One ranked league (92 bytes in the record).
struct SLeagueWarData {
    char uuid[50] = {};
    char name[17] = {};
    u8 zero = 0;
    u32 level = 0;
    u32 rank = 0;
    u32 score = 0;
    i32 pair = -1;
    i32 side = -1;
    u32 svrId = 0;
};

// A match of two rank slots of a level: instance 0 none; result -1 to be fought, 0 left won, 1 right won.
struct SLeagueWarPair {
    u32 instance = 0;
    i32 left = -1;
    i32 right = -1;
    i32 result = -1;
};

struct SLeagueWarLevel {
    char slots[8][17] = {};
    SLeagueWarPair pairs[4];
};

// What the season does to the rest of the server. The default one reaches the chat, map, league and
// cross-server modules of the calling center; tests put a recording one in its place.
class ILeagueWarOutlet {
public:
    virtual ~ILeagueWarOutlet() = default;
    // 0 standalone, 1 cross-server host, 2 child.
    virtual u32 Role() = 0;
    virtual u32 Rand(i32 n) = 0;
    // A whole-server text (GlobalMsg, or CrossSvrMsg on the host); text is the first argument or null.
    virtual void ServerMsg(u32 stringId, const char* text) = 0;
    // The league system text 3026 to the members of the sign-up's league.
    virtual void LeaguePlaced(const char* uuid, u32 svrId) = 0;
    virtual void ReturnMoney(const char* uuid, u32 svrId, i32 gold) = 0;
    virtual void Reward(const char* name, u32 svrId, i32 ranked, i32 level, i32 rank, u32 top, u32 winner) = 0;
    virtual void ClearMoney(const char* uuid, u32 svrId) = 0;
    // A war map instance of template 324; 0 when none was made.
    virtual u32 CreateWarMap() = 0;
    virtual void InstanceExc(u32 instance, const char* text) = 0;
    // "LeagueMgr:RecvOpenWarMap" to every world.
    virtual void OpenWarMap(u32 instance, i32 level, i32 series) = 0;
    // The record into global slot 2; 1 when queued.
    virtual u32 SaveRecord(const u8* record, u32 len) = 0;
    // Queues the record's load (GetGlobal(2)) / the stored GM texts (GetGlobalGMCmd(0)).
    virtual void LoadRecord() = 0;
    virtual void LoadGMCmds() = 0;
    // A built cross-server message to child i; 1 when sent.
    virtual i32 SendToChild(i32 child, const u8* msg, u32 len) = 0;
    virtual i32 ChildCount() = 0;
    // "CLeagueMgr:ClearLeagueWarInfo" to every child.
    virtual void ClearChildren() = 0;
    // The common-log row of event 210.
    virtual void WinLog(const char* winner, const char* loser) = 0;
    // The cached score of a league of this server; -1 when it is not cached.
    virtual i32 LeagueScore(const char* uuid) = 0;
    // A refund to a cached league (gold and war sign-up gold); nothing when it is not cached.
    virtual void Refund(const char* uuid, i32 gold) = 0;
    virtual void RunScript(const char* text) = 0;
};

// The server's own modules and links: the chat, map and league modules of the calling center, its data
// database and its cross-server link. Center runner only.
class SLeagueWarServerOutlet : public ILeagueWarOutlet {
public:
    u32 Role() override;
    u32 Rand(i32 n) override;
    void ServerMsg(u32 stringId, const char* text) override;
    void LeaguePlaced(const char* uuid, u32 svrId) override;
    void ReturnMoney(const char* uuid, u32 svrId, i32 gold) override;
    void Reward(const char* name, u32 svrId, i32 ranked, i32 level, i32 rank, u32 top, u32 winner) override;
    void ClearMoney(const char* uuid, u32 svrId) override;
    u32 CreateWarMap() override;
    void InstanceExc(u32 instance, const char* text) override;
    void OpenWarMap(u32 instance, i32 level, i32 series) override;
    u32 SaveRecord(const u8* record, u32 len) override;
    void LoadRecord() override;
    void LoadGMCmds() override;
    i32 SendToChild(i32 child, const u8* msg, u32 len) override;
    i32 ChildCount() override;
    void ClearChildren() override;
    void WinLog(const char* winner, const char* loser) override;
    i32 LeagueScore(const char* uuid) override;
    void Refund(const char* uuid, i32 gold) override;
    void RunScript(const char* text) override;

private:
    // On the host the child link of a league's server; -1 for this server's own.
    i32 ChildOf(u32 svrId);
};

class SLeagueActivity {
public:
    static constexpr u32 kMaxRanked = 64, kMaxSignups = 200, kRecordMax = 32768, kPushMax = 16384;
    static constexpr u32 kHeadLen = 12, kCacheLen = 84, kDataLen = 92, kPairLen = 16;
    static constexpr u32 kMapTemplate = 324;
    static constexpr u32 kLogWin = 210;

    SLeagueActivity();
    ~SLeagueActivity();

    // Clears everything; off a child server queues the record's load.
    void Init();
    void Unit();
    void TimeTrigger1FPS();
    // Saves the record off a child server.
    void NotifyShutdown();
    // Registry sub 28: the record, once; then the stored GM texts are asked for.
    void ProcDBLoadWarData(IProcResult* result);
    // Registry sub 29: every row's text runs on the center.
    void ProcDBLoadOfflinemMsg(IProcResult* result);

    // The record into buf; its length, 0 when it does not fit.
    u32 SaveToBuff(u8* buf, u32 size) const;
    // Replaces the season by the record; the bytes used, 0 for a record refused (nothing is kept then).
    u32 LoadFromBuff(const u8* data, int length);
    void LoadChkWarState();
    // 1 when the local time lies in the closed window n (0: announce 0 to admission 0, 1: war end 0 to
    // admission 1, 2: war end 1 to admission 2).
    i32 ChkWarEnableTime(i32 n) const;

    void MarkSaveWarDataFlag(u8 dirty, u32 push);
    u32 DoSaveWarData();
    // Host only: the record, compressed into at most 16384 bytes, to child (-1 every child).
    void DoSyncWarData(i32 child, u32 force);
    void OnChildSvrConnect(i32 child) { DoSyncWarData(child, 1); }

    void ClearLeagueWarInfo();
    void OnChangeSeverID(u32 oldId, u32 newId);
    void GMGetLeagueWarInfo();

    // Sign-ups.
    u32 HaveSignupWar(const char* name) const;
    u32 RspSignupWar(const char* name, const char* uuid, u32 gold, u32 score, u32 svrId, u32 time);
    u32 RspSignupWarEx(const char* name, u32 gold);
    void ProcRecvWarSignup(const char* uuid, const char* name, u32 gold, u32 score, const char* playerName,
                           u32 continued, u32 accepted);
    // Family 11 sub 34 to the player's world; nothing for a null player.
    void SendSrhWarSignup(ICPlayer* player, u32 count, u32 first);
    // The message SendSrhWarSignup sends, into out; its length.
    u32 BuildSrhWarSignup(u8* out, u32 cap, u32 playerId, u32 count, u32 first) const;

    // ---- the level table (league_war_brackets.cpp) ----
    u32 DoAddWarLg(const char* name, const char* uuid, u32 level, u32 rank, u32 score, u32 svrId);
    u32 DoChgWarLgLvRank(const char* name, u32 level, u32 rank);
    u32 DoRmvWarLg(const char* name);
    u32 DoRmvWarLgByLvRank(u32 level, u32 rank);
    u32 DoExchangeWarLg(const char* a, const char* b);
    u32 DoExchangeWarLgByLvRank(u32 l1, u32 r1, u32 l2, u32 r2);
    u32 DoChgWarLgAgainst(const char* name, i32 pair, i32 side);
    void DoArrangeWarLgAgainst(u32 level, u32 pair);
    void DoClearWarLgAgainst(u32 level);
    void DoClearAllWarLgAgainst();
    // side 1 left, 2 right; "" for invalid values.
    const char* GetLgNameByAgainstGroup(u32 level, u32 pair, u32 side) const;
    i32 DoPreChkLgWin(u32 level, u32 pair) const;
    i32 GetNewRuleIdx(i32 position, u32 won) const;

    i32 GetLgWarGroupId(const char* name) const;
    u32 GetLgWarMapInstId(const char* name) const;
    u32 ChkMatchByeByLgName(const char* name) const;
    void SetLgWarWinGroup(const char* name);
    void SendSrhWarRank(ICPlayer* player, u32 level);
    u32 BuildSrhWarRank(u8* out, u32 cap, u32 playerId, u32 level) const;

    void ArrangeWarInfoPre();
    void DoRandomAgainst();
    void DoCreateWarMap();
    void DoArrangeRank();
    void DoFinalArrange();
    void BeginAnnounce();
    void EndAnnounce() { m_annOn = 0; }
    void DoAnnounce();
    void BeginShowWarRankMsg();
    void EndShowWarRankMsg() { m_rankOn = 0; }
    void DoShowWarRankMsg();

    // Reads.
    u32 GetWarState() const { return m_state; }
    u32 GetNextOp() const { return m_nextOp; }
    i32 GetCurSeries() const { return m_series; }
    u32 GetSeriesStage() const { return m_stage; }
    u32 IsLoaded() const { return m_loaded; }
    const std::vector<SLeagueWarCacheData>& GetSignups() const { return m_signups; }
    const std::map<std::string, SLeagueWarData>& GetRanked() const { return m_ranked; }
    const SLeagueWarLevel& GetLevel(u32 level) const { return m_levels[level & 7]; }
    const SLeagueWarData* FindRanked(const char* name) const;

    // The child servers the season's outlet serves (the host's WarHostGameSvrCnt).
    i32 ChildCount() { return Out().ChildCount(); }

    // Test seams: the outlet (null puts the default back; not owned), the loaded flag.
    void SetOutlet(ILeagueWarOutlet* outlet);
    void SetLoaded(u32 loaded) { m_loaded = loaded; }
    void SetWarState(u32 state, u32 nextOp) {
        m_state = state;
        m_nextOp = nextOp;
    }

private:
    void ClearSeason();
    void SortSignups();
    void TickState();
    void TickSignup();
    void ClearPair(SLeagueWarPair& p) { p = SLeagueWarPair{}; }
    SLeagueWarData* Ranked(const char* name);
    // The announcement or rank text of one level; 0 when it has no lines.
    u32 ComposeLevel(std::string& out, u32 level, u32 ranks) const;

    ILeagueWarOutlet& Out() { return *m_out; }

    std::unique_ptr<ILeagueWarOutlet> m_default;
    ILeagueWarOutlet* m_out = nullptr;
    std::map<std::string, SLeagueWarData> m_ranked;
    SLeagueWarLevel m_levels[8];
    std::vector<SLeagueWarCacheData> m_signups;
    std::set<std::string> m_signupNames;
    u32 m_state = 0;
    u32 m_nextOp = 0;
    i32 m_series = -1;
    u32 m_stage = 0;
    u32 m_annCounter = 0, m_annOn = 0, m_annTick = 0;
    u32 m_rankCounter = 0, m_rankOn = 0, m_rankTick = 0;
    u32 m_syncTick = 0;
    u8 m_dirty = 0;
    u32 m_loaded = 0;
    u32 m_banner = 0;
    u32 m_push = 0;
    u8 m_pushPending = 0;
};
