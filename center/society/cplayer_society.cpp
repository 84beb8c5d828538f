/*
 * Ties the social parts of a player together and passes each stage of the player's life on to the
 * parts that care about it. Install registers the maker through which these objects are created,
 * and Of leads from a player back to its object. Init hands the player to the parts before any
 * other call can use them.
 */
#include "center/society/cplayer_society.h"

#include "center/society/center_society_modules.h"

#include <new>

namespace {
ICPlayerSociety* MakeSociety() { return new (std::nothrow) SCPlayerSociety; }
}  // namespace

SCPlayerSociety* SCPlayerSociety::Of(ICPlayer* player) {
    ICPlayerSociety* s = player ? player->GetSociety() : nullptr;
    // An inert society is not treated as an SCPlayerSociety, so the cast is made only after that
    // test; callers get null for it, as for a missing player.
    return s && !s->IsInert() ? static_cast<SCPlayerSociety*>(s) : nullptr;
}

void SCPlayerSociety::Install() { SSetCPlayerSocietyMaker(MakeSociety); }

void SCPlayerSociety::Init(ICPlayer* player) {
    m_player = player;
    m_chater.Init(player);
    m_team.Init(player);
    m_friends.Init(player);
    m_mail.Init(player);
    m_auction.Init(player);
    m_signuper.Init(player);
    m_rank.Init(player);
    m_league.Init(player);
    m_offlineMsg.Init(player);
}

void SCPlayerSociety::Unit() {
    m_offlineMsg.Unit();
    m_league.Unit();
    m_rank.Unit();
    m_team.Unit();
    m_chater.Unit();
    m_friends.Unit();
    m_mail.Unit();
    m_auction.Unit();
    m_signuper.Unit();
}

void SCPlayerSociety::Online() { m_league.Online(); }

void SCPlayerSociety::OnLoad() { m_mail.DBQueryNewMail(); }

void SCPlayerSociety::Active() {
    m_team.Active();
    m_friends.Active();
}

void SCPlayerSociety::PreOffline() {
    m_auction.Offline();
    m_signuper.Offline();
}

void SCPlayerSociety::Offline() {
    m_league.Offline();
    if (SCTeam* team = m_team.GetTeam()) team->Leave(m_player ? m_player->GetPlayerId() : 0);
}

void SCPlayerSociety::OnShrDataChg(u32 bits) {
    if (!m_player) return;
    SCWPlayerShrData& shr = m_player->GetShrData();
    // The bits are tested one by one, because a single call can report several changes.
    if (bits & SPSW_CHG_LEVEL) m_league.OnMemLevelChg(shr.GetWorldShrIData(SPSW_LEVEL));
    if (bits & SPSW_CHG_CUR_CONTRIBUTE) m_league.OnCurContributeChg(shr.GetWorldShrIData(SPSW_CUR_CONTRIBUTE));
    // Either of the two bits leads to the same value, so both being set still makes one call.
    if (bits & (SPSW_CHG_ALL_CONTRIBUTE | SPSW_CHG_ALL_CONTRIBUTE2)) m_league.OnAllContributeChg(shr.GetWorldShrIData(SPSW_ALL_CONTRIBUTE));
}

i32 SCPlayerSociety::GetTeamMaxLv() {
    if (SCTeam* team = m_team.GetTeam()) return team->CalcMaxLv();
    // Without a team the player's own level stands in for the maximum.
    return m_player ? m_player->GetLevel() : 0;
}

SInstanceTicketSet* SCPlayerSociety::GetTeamTickets() {
    SCTeam* team = m_team.GetTeam();
    return team ? &team->GetTickets() : nullptr;
}

// Does nothing unless the remote flag is set. Without a remote manager there is nobody to pass the
// quit through, so the flag is cleared here directly.
void SCPlayerSociety::QuitRemoteSignup() {
    if (!m_signuper.IsRemoteSignuping()) return;
    // The world hears that the sign-up on the parent is over (reason 2), as if the parent had closed it.
    if (SRemoteCenterSignupMgr* remote = SRemoteGetCenterSignupMgr())
        remote->RspQuit(m_player, 1, 2);
    else
        m_signuper.QuitRemote();
}
