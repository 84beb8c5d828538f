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
    // The database results of the part's own calls (league subs 13 to 24).
    void ProcessDbRet(IProcResult*) {}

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
    // Drops the link: leaving, he is one member less.
    void DettachLeague(u32 leaving);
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
    // "LeagueMgr:NtyBaseEvent": base event (kind, value) to his world. 1 when sent.
    u32 NotifyBaseEvent(i32 event, i32 value);

    // The worlds' requests the registry passes on after its own checks. They stand in for the member
    // requests and do nothing yet.
    void RspCrt(const char*, const char*) {}
    void GMRspCrt(const char*) {}
    void RspApply(const char*, const char*) {}
    void RspInvite(const char*, const char*) {}
    void RspInviteRsp(const char*, const char*) {}
    void RspCancelResp() {}
    void RspQuit(const char*) {}
    void RspKick(const char*, i32) {}
    void RspApplyLand(u32) {}
    void RspStoreSilver(i32) {}
    void RspFetchSilver(i32) {}

private:
    u32 RunSlot(u32 slot);
    void ClearAttrs();

    ICPlayer* m_player = nullptr;
    SCLeagueObj* m_league = nullptr;
    i32 m_position = kNoPosition;
    u32 m_joinTime = 0xFFFFFFFFu;
    u32 m_loaded = 0;
    i32 m_unary[lgmem_unary_count] = {};
    i32 m_sync[lgmem_sync_count] = {};
    u8 m_dirty[kSlots] = {};
};
