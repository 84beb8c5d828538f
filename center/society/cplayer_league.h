// The league part of a center player: the league he is attached to and his position in it, what the league
// registry hands over of the worlds' requests, and the calls to his world that give back what it took.
// Center runner only.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"

class IProcResult;
class SCLeagueObj;

// The member's own league values: statistics t (0 build, 1 protect, 2 stored gold, 3 stored premium
// currency, 4 race) at t x 3 + time type (0 week, 1 month, 2 all time), then the stamps and contributions.
enum SLeagueMemUnaryAttr : i32 {
    lgmem_week_stamp = 15,
    lgmem_month_stamp = 16,
    lgmem_cur_contribute = 17,
    lgmem_all_contribute = 18,
    lgmem_level = 19,
    lgmem_day_stamp = 20,
    lgmem_unary_count = 21,
};
enum SLeagueMemSyncAttr : i32 { lgmem_sync_exchange = 0, lgmem_sync_landapply = 1, lgmem_sync_count = 2 };

class SCPlayerLeague {
public:
    // Positions in a league; in one being founded 0 is the founder and 4 a responder.
    static constexpr i32 kNoPosition = -1, kLeader = 0, kMember = 4;
    static constexpr u32 kSlots = 9, kStatistics = 5, kTimeTypes = 3, kJoinMsgLen = 57;
    // The power to set up prayer groups.
    static constexpr u32 kPowerPractice = 64;

    void Init(ICPlayer* player);
    void Unit();
    // "LoadSocietyMem" of his role with the player's context, on his database; 1 when queued.
    i32 Load(u8* ctx, u32 len);
    // His dirty slots (nothing before the load arrived or on a server whose data writes are limited); 1.
    i32 Save(u8*, u32);
    // The membership row: attached to his league (loaded by id when needed); his league data block is ready
    // at once without a league or once the league has loaded.
    void OnLoad(IProcResult* result);
    // Contributions from his shared block.
    void Online();
    // Logout: the dirty slots, then the link to the league is dropped.
    void Offline();
    void OnMemLevelChg(i32 v) { SetUnaryAttr(lgmem_level, v); }
    void OnCurContributeChg(i32 v) { SetUnaryAttr(lgmem_cur_contribute, v); }
    void OnAllContributeChg(i32 v) { SetUnaryAttr(lgmem_all_contribute, v); }
    // The database results of the part's own calls (league subs 14 to 23).
    void ProcessDbRet(IProcResult* result);

    // Runs the dirty slots in order; a slot whose call was not queued stays dirty for the next save.
    void SaveMemStrategy();
    void MakeSaveDirtyFlag(u32 slot) {
        if (slot < kSlots) m_dirty[slot] = 1;
    }
    u32 IsSaveDirty(u32 slot) const { return slot < kSlots ? m_dirty[slot] : 0; }
    u32 IsLoaded() const { return m_loaded; }
    i32 GetUnaryAttr(i32 i) const { return i >= 0 && i < lgmem_unary_count ? m_unary[i] : 0; }
    void SetUnaryAttr(i32 i, i32 v);
    i32 GetSyncAttr(i32 i) const { return i >= 0 && i < lgmem_sync_count ? m_sync[i] : 0; }
    void SetSyncAttr(i32 i, i32 v, u32 sync);
    i32 GetStatisticVal(u32 t, u32 tt) const;
    void SetStatisticVal(u32 t, u32 tt, i32 v);
    // A month change clears week and month values, a Monday the week values once.
    void DoChkStatistic();
    // The first check of a day in a formal league gives him the day's prayers (the exchange count of the
    // league shop's level), tells his world and stamps the day.
    void DoChkPrayCnt();
    // The Unix seconds the membership reads (SUnixTimeStamp unless a test installs another); null restores it.
    static void SetClock(i64 (*clock)());
    // Sets week, month and all-time value of t to value + d each (a negative sum becomes 0).
    void ModStatisticVal(u32 t, u32 tt, i32 d);
    void ModStatisticAllTimeVal(u32 t, i32 d);
    u32 GetJoinTime() const { return m_joinTime; }

    // Questions about his league: 0 without a league or while it is not formal.
    u32 IsInLeague() const;
    u32 HavePower(u32 mask) const;
    u32 CanPray(u32 group) const;
    // The league's scale level, whatever is asked.
    i32 GetPrayCntLmt(i32) const;
    u32 AddPrayable(u32 group, u32 skill);
    void RmvPrayable(u32 group, u32 skill);
    i32 GetLgresource() const;
    void CostLgResource(i32 n);
    i32 GetSkillLv(u32 skill) const;
    i32 GetSkillLvLmt(u32 skill) const;

    // Links him to the league of that id at position (the registry loads it when needed): every world hears
    // it (11/22) and the league counts him online; a new member also counts as one more member.
    void AttachLeague(const char* leagueId, i32 position, u32 newMember);
    // Drops the link: leaving, he is one member less and goes to the league's quit list with the reason and
    // the land he held (quitKind above 0, named by quitText); else the league's cache marks him offline.
    void DettachLeague(u32 leaving, const char* reason = "", i32 quitKind = 0, const char* quitText = "");
    // His league leaves memory: the link and his values go, the league's counts are not touched.
    void LeagueUnRegOp();

    ICPlayer* GetPlayer() const { return m_player; }
    // The league he is attached to; null for none.
    SCLeagueObj* GetLeague() const { return m_league; }
    i32 GetPosition() const { return m_position; }
    // The name of his league; "" for none.
    const char* GetLeagueName() const;
    // Attaches him to league at position (null detaches).
    void SetLeague(SCLeagueObj* league, i32 position);

    // "LeagueMgr:RevertPlyGold": his world gives back amount it took (reason 0 the founding fee, 1 position
    // names, 2 stored gold). 1 when sent.
    u32 OnRevertPlayerGold(i32 amount, i32 reason);
    // "LeagueMgr:RevertPlyIB": his world refunds amount of the premium deposit it took. 1 when sent.
    u32 OnRevertPlayerIB(i32 amount);
    // "LeagueMgr:NtyBaseEvent": base event (kind, value) to his world. 1 when sent.
    u32 NotifyBaseEvent(i32 event, i32 value);

    // Who may found, apply, be invited or respond: a known owner of the league level (league_create_lv to
    // found, league_use_lv else) outside a formal league; founding and applying also refuse the founder of a
    // league being founded, responding its founder and responders.
    u32 CanCrtLeague() const;
    u32 CanApplyLeague() const;
    u32 CanInLeague() const;
    u32 CanRespondLeague() const;
    // The officers' checks on a formal league of his (power 16 building, 32 research).
    u32 CanBuild(i32 building) const;
    u32 CanCancelBuild() const;
    u32 CanDisSkill(u32 skill) const;
    u32 CanCancelDisSkill() const;

    // The worlds' requests the registry passes on after its own checks (cplayer_league_requests.cpp). Each
    // checks his rights, changes the league or queues a procedure whose result comes back to ProcessDbRet,
    // and answers with society texts and base events; what the world took is given back where a check fails.
    void RspCrt(const char* name, const char* declaration);
    void GMRspCrt(const char* name);
    // The billing answer to a founding: the league is stored with its first values ("CreateSociety").
    void CreateLeague(u32 groupId, u32 success);
    u32 IsCreating() const { return m_creating; }
    void RspApply(const char* leagueName, const char* reason);
    void RspApplyLand(u32 value);
    void RspInvite(const char* name, const char* text);
    void RspInviteRsp(const char* name);
    void RspCancelResp();
    void RspQuit(const char* reason);
    void RspKick(const char* name, u32 view);
    void RspPromotMem(const char* name, u32 view);
    void RspDemotMem(const char* name, u32 view);
    // Lowers his own position (a higher number than his own, below 5).
    void RspModSelfPos(i32 position, u32 view);
    void RspResign(u32 view);
    void RspTrfLeader(const char* name, u32 view);
    void RspModPosPower(i32 position, u32 mask);
    void RspModPosName(const char* league, const char* const names[5]);
    void RspModDeclaration(const char* leagueId, const char* text);
    void RspModBulletin(const char* leagueId, const char* text);
    void RspModLgName(const char* leagueId, const char* text);
    void RspSetTax(i32 a, i32 b, i32 c);
    void RspStoreGold(i32 amount);
    void RspStoreIB(i32 amount);
    void RspStoreSilver(i32) {}
    void RspFetchSilver(i32) {}
    void RspBuild(i32 building);
    void RspCancelBuild();
    void RspDisSkill(u32 skill);
    void RspCalDisSkill();
    void RspWarLimit(i32 kind, i32 a, i32 b);
    // A new member of his league (online: attached at position; offline: counted) and a removed one.
    void OnMemJoinLeague(const char* name, i32 position);
    void OnMemQuitLeague(const char* name, const char* reason, i32 quitKind, const char* quitText);
    // A league being founded with enough responders becomes formal ("SetSocietyState" with the founding
    // context); 1 when that was queued.
    u32 DoChkRespondMem();

private:
    u32 RunSlot(u32 slot);
    // Mirrors a stored value into his formal league's member cache (the pages and sorts read it).
    void DoChgUnaryAttr(i32 i, i32 v);
    // Changes his position without the request's checks (resigning, a position result).
    void ModSelfPos(i32 position, u32 view);
    void ModTarPos(const char* name, i32 position, u32 promotion, u32 changeOwn, i32 ownPosition, i32 kind, u32 view);
    void ModText(const char* leagueId, const char* text, u32 bulletin);
    void FailCreation(i32 text, u32 revert);
    void ProcDBCrt(IProcResult* r, const u8* ctx, u32 len);
    void ProcDBReplyApply(IProcResult* r, const u8* ctx, u32 len);
    void ProcDBReplyInvite(IProcResult* r, const u8* ctx, u32 len);
    void ProcDBQuit(IProcResult* r, const u8* ctx, u32 len);
    void ProcDBKick(IProcResult* r, const u8* ctx, u32 len);
    void ProcDBAddResp(IProcResult* r, const u8* ctx, u32 len);
    void ProcDBCancelResp(IProcResult* r);
    void ProcDBModSelfPos(IProcResult* r, const u8* ctx, u32 len);
    void ProcDBModTarPos(IProcResult* r, const u8* ctx, u32 len);
    void ProcDBTrfLeader(IProcResult* r, const u8* ctx, u32 len);
    // A formal league of his; null otherwise.
    SCLeagueObj* Formal() const;
    void Text(i32 n, i32 flag = 0) const;
    // A new member of a formal league hears its name, and the league hears of him.
    void JoinTexts() const;
    void LogEvent(i32 event, i64 number = 0, i32 value = 0, const char* text = nullptr, const SLUUID* second = nullptr) const;
    void ClearAttrs();

    ICPlayer* m_player = nullptr;
    SCLeagueObj* m_league = nullptr;
    i32 m_position = kNoPosition;
    u32 m_joinTime = 0xFFFFFFFFu;
    u32 m_loaded = 0;
    i32 m_unary[lgmem_unary_count] = {};
    i32 m_sync[lgmem_sync_count] = {};
    u8 m_dirty[kSlots] = {};
    // The founding under way: its name and declaration until the billing answer.
    u32 m_creating = 0;
    u32 m_systemCreate = 0;
    char m_crtName[17] = {};
    char m_crtDecl[256] = {};
};
