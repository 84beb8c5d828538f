#include "center/society/cplayer_league.h"

#include "center/login/login_calls.h"
#include "center/society/center_leagueobj.h"

namespace {

template <class... A>
u32 CallWorld(ICPlayer* player, const char* name, A... args) {
    if (!player) return 0;
    u8 buf[8192];
    const u32 len = SBuildWorldCall(buf, sizeof buf, name, args...);
    return len && player->SendMsgToPlayerWorld(buf, len) ? 1 : 0;
}

}  // namespace

void SCPlayerLeague::Init(ICPlayer* player) {
    m_player = player;
    m_league = nullptr;
    m_position = kNoPosition;
}

void SCPlayerLeague::Unit() {
    m_player = nullptr;
    m_league = nullptr;
    m_position = kNoPosition;
}

void SCPlayerLeague::SetLeague(SCLeagueObj* league, i32 position) {
    m_league = league;
    m_position = league ? position : kNoPosition;
}

const char* SCPlayerLeague::GetLeagueName() const { return m_league ? m_league->GetLeagueName() : ""; }

u32 SCPlayerLeague::OnRevertPlayerGold(i32 amount, i32 reason) {
    return m_player ? CallWorld(m_player, "LeagueMgr:RevertPlyGold", m_player->GetPlayerId(), amount, reason) : 0;
}

u32 SCPlayerLeague::NotifyBaseEvent(i32 event, i32 value) {
    return m_player ? CallWorld(m_player, "LeagueMgr:NtyBaseEvent", m_player->GetPlayerId(), event, value) : 0;
}
