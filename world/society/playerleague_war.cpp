// A player's league war requests on the world: the sign-up with league gold, the sign-up and rank pages and
// the war limit, checked here and sent to the center's league registry.
#include "world/society/playerleague.h"

#include "core/server_core.h"
#include "records/league_cfgs.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/society/leagueobj.h"
#include "world/society/leaguemgr.h"
#include "world/task/task_center_call.h"

namespace {

constexpr i32 kWarPageSize = 8;

i32 WarCommon(i32 key) {
    const SLeagueCfg* c = SGetLeagueCfg();
    return c ? c->Common(key) : -1;
}

}  // namespace

void SPlayerLeague::RspOpenSignupLgWar() {
    if (SPlayer* p = Player()) SPlayerClientCall("OpenWarSign").SendTo(p);
}

void SPlayerLeague::RspSignupLgWar(i32 money, u32 continued) {
    SPlayer* p = Player();
    SLeagueMgr* mgr = SGetLeagueMgr();
    if (!p || !DataLimit()) return;
    if (!mgr || !mgr->IsSignupWarTime()) return (void)Refuse(104);
    if (!Active()) return;
    if (m_position != 0 && m_position != 1) return (void)Refuse(103);
    if (money < WarCommon(continued ? LCV_leaguewar_min_continue_signupmoney : LCV_leaguewar_min_signupmoney)) return;
    if (m_copy->GetUnaryAttr(2) < money) return (void)Refuse(21);
    STaskCallCenter("CLeagueMgr:RspSignWar", p->GetID(), m_copy->GetLeagueName(), money, continued);
}

void SPlayerLeague::RspSrhWarLgSignup(i32 first) {
    SPlayer* p = Player();
    if (!p || !SearchThrottle()) return;
    STaskCallCenter("CLeagueMgr:RspSrhWarSign", p->GetID(), kWarPageSize, first);
}

void SPlayerLeague::RspSrhWarLgRank(i32 level) {
    SPlayer* p = Player();
    if (!p || !SearchThrottle()) return;
    STaskCallCenter("CLeagueMgr:RspSrhWarRank", p->GetID(), level);
}

void SPlayerLeague::RspWarLimit(i32 position, i32 contribution, i32 level) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (position < 0 || position > 4 || contribution < 0 || level < 1) return;
    if (!Active()) return;
    if (m_position != 0) return (void)Refuse(31);
    if (m_copy->GetWarLimit(0) == position && m_copy->GetWarLimit(1) == contribution && m_copy->GetWarLimit(2) == level)
        return (void)Refuse(1);
    STaskCallCenter("CLeagueMgr:RspWarLimit", p->GetID(), position, contribution, level);
}

void SPlayerLeague::RspOpenWarLimit() {
    SPlayer* p = Player();
    if (!p || !Active()) return;
    SPlayerClientCall("OpenWL").Val(m_copy->GetWarLimit(0)).Val(m_copy->GetWarLimit(1)).Val(m_copy->GetWarLimit(2)).SendTo(p);
}
