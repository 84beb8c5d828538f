// The society parts of one center player record, made for each record by the society subsystem (installed when
// its modules are made) and driven by the player through ICPlayerSociety. Society code that holds a player
// finds the part it needs here: SCPlayerSociety::Of(player)->GetFriends().
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "center/society/cplayer_auction.h"
#include "center/society/cplayer_chater.h"
#include "center/society/cplayer_rank.h"
#include "center/society/cplayer_friends.h"
#include "center/society/cplayer_league.h"
#include "center/society/cplayer_mail.h"
#include "center/society/cplayer_signuper.h"
#include "center/society/cteam.h"
#include "center/society/cplayer_offlinemsg.h"

class SCPlayerSociety final : public ICPlayerSociety {
public:
    // The society set of the player; null for a null player or an inert set.
    static SCPlayerSociety* Of(ICPlayer* player);
    // Every player record made from now on gets an SCPlayerSociety.
    static void Install();

    void Init(ICPlayer* player) override;
    void Unit() override;
    void Online() override;
    void OnLoad() override;
    void Active() override;
    void PreOffline() override;
    void Offline() override;
    void OnShrDataChg(u32 bits) override;
    i32 LoadFriend(u8* ctx, u32 len) override { return m_friends.Load(ctx, len); }
    i32 SaveFriend(u8* ctx, u32 len) override { return m_friends.Save(ctx, len); }
    i32 LoadLeague(u8* ctx, u32 len) override { return m_league.Load(ctx, len); }
    i32 SaveLeague(u8* ctx, u32 len) override { return m_league.Save(ctx, len); }
    i32 LoadOfflineMsg(u8* ctx, u32 len) override { return m_offlineMsg.Load(ctx, len); }
    void OnFriendLoaded(IProcResult* result) override { m_friends.OnLoaded(result); }
    void OnLeagueLoaded(IProcResult* result) override { m_league.OnLoad(result); }
    void CreateLeague(u32 groupId, u32 success) override { m_league.CreateLeague(groupId, success); }
    void OnOfflineMsgLoaded(IProcResult* result) override { m_offlineMsg.OnLoad(result); }
    void OnTeamLoaded(const SLUUID& team, u32 leftAt) override { m_team.OnLoaded(team, leftAt); }
    u32 IsInTeam() override { return m_team.GetTeam() ? 1 : 0; }
    u32 GetTeamId() override { return m_team.GetTeamId(); }
    const char* GetTeamUUID() override { return m_team.GetTeamUUID(); }
    SInstanceTicketSet* GetTeamTickets() override;
    i32 GetTeamMaxLv() override;
    u32 GetSignupParam(i32 i) override { return m_signuper.GetCurSignupParam(i); }
    u32 GetSignupWaitTime() override { return m_signuper.GetCurSignupWaitTime(); }
    void QuitRemoteSignup() override;
    // Straight to the player's world, flag 0.
    u32 SysMsg(const char* text, i32 a, i32 b) override { return m_chater.SysMsg(text, a, b, 0, 0); }
    u32 SysMsgID(u32 id, i32 a, i32 b) override { return m_chater.SysMsgID(id, a, b, 0, 0); }
    const char* GetFriendPanelText() override { return m_friends.GetPanelText(); }

    ICPlayer* GetPlayer() const { return m_player; }
    SCPlayerChater& GetChater() { return m_chater; }
    SCPlayerTeam& GetTeam() { return m_team; }
    SCPlayerFriends& GetFriends() { return m_friends; }
    SCPlayerMail& GetMail() { return m_mail; }
    SCPlayerAuction& GetAuction() { return m_auction; }
    SCPlayerSignuper& GetSignuper() { return m_signuper; }
    SCPlayerRank& GetRank() { return m_rank; }
    SCPlayerLeague& GetLeague() { return m_league; }
    SCPlayerOfflineMsg& GetOfflineMsg() { return m_offlineMsg; }

private:
    ICPlayer* m_player = nullptr;
    SCPlayerChater m_chater;
    SCPlayerTeam m_team;
    SCPlayerFriends m_friends;
    SCPlayerMail m_mail;
    SCPlayerAuction m_auction;
    SCPlayerSignuper m_signuper;
    SCPlayerRank m_rank;
    SCPlayerLeague m_league;
    SCPlayerOfflineMsg m_offlineMsg;
};
