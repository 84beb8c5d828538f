// The league part of a center player: the league he is attached to and his position in it, what the league
// registry hands over of the worlds' requests, and the calls to his world that give back what it took.
// Center runner only.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"

class IProcResult;
class SCLeagueObj;

class SCPlayerLeague {
public:
    // Positions in a league; in one being founded 0 is the founder and 4 a responder.
    static constexpr i32 kNoPosition = -1, kLeader = 0, kMember = 4;

    void Init(ICPlayer* player);
    void Unit();
    // The membership's load and save with the context given; 1 when queued. Membership is not stored yet:
    // nothing is queued.
    i32 Load(u8*, u32) { return 1; }
    i32 Save(u8*, u32) { return 1; }
    void OnLoad(IProcResult*) {}
    void Online() {}
    void Offline() {}
    void OnMemLevelChg(i32) {}
    void OnCurContributeChg(i32) {}
    void OnAllContributeChg(i32) {}
    // The database results of the part's own calls (league subs 13 to 24).
    void ProcessDbRet(IProcResult*) {}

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
    ICPlayer* m_player = nullptr;
    SCLeagueObj* m_league = nullptr;
    i32 m_position = kNoPosition;
};
