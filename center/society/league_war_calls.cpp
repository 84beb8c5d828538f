// The league registry's war calls: the queries that pass to the season, the host's settlements of rewards and
// sign-up gold on this server, and the sign-up results that come back from the host.
#include <cstdio>
#include <cstring>

#include "center/society/center_chatmgr.h"
#include "center/society/cplayer_chater.h"
#include "center/society/cplayer_league.h"
#include "center/society/center_signupmgr.h"
#include "center/society/center_leaguemgr.h"
#include "core/center_core.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "db/db_procedure.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "records/league_cfgs.h"

namespace {

// These are the operation kinds stored for a league that is not found on this server. Both carry
// an 8-byte payload with its data in bytes 4-7, but the layouts differ: four small fields for a
// reward, one 32-bit amount for a refund.
constexpr i32 kOfflineWarReward = 5, kOfflineWarRefund = 6;

u32 WarOn() { return SGetCenterComShrData(SCSD_LEAGUE_WAR_ON) ? 1 : 0; }

// On the host, the child link a child's call came on when it serves the server the call names; -1 otherwise
// (a child can neither speak for another server nor reach these from anywhere but its own link).
i32 CallingChild(u32 svrId) {
    // Two things must agree: the call has to come over a child link, and the server id it names
    // has to resolve to that same link. An id served by link 3 that arrives over link 2 gives -1,
    // and both Remote handlers then drop the call.
    const i32 from = SGetCrossCallChild();
    return from >= 0 && SCrossFindChildSvr(svrId) == from ? from : -1;
}

// Shows a result code as text to a player who is on a child server. Without string resources the
// text is empty, but the flag still goes out.
void TellChildPlayer(i32 child, const char* role, i32 code, u32 flag) {
    SStringRes* res = SGetStringRes();
    if (SCenterChatMgr* chat = SGetCenterChatMgr())
        chat->SysMsgToChildSvrPlayer(child, role, res ? res->SocietyStr(code) : "", 0, 0, flag);
}
// A missing configuration reads as -1, and no age of zero or more is below that, so the age checks
// that use this value then let the request through.
i32 WarTimeKey(i32 key) {
    SLeagueCfg* c = SGetLeagueCfg();
    return c ? c->Get(SLCS_WARTIME, key) : -1;
}

}  // namespace

void SCLeagueMgr::OnChildSvrConnect(int child) { m_activity.OnChildSvrConnect(child); }

void SCLeagueMgr::RspSrhWarSign(u32 playerId, u32 count, u32 first) {
    if (ICPlayer* p = SLeagueOnlinePlayer(playerId)) m_activity.SendSrhWarSignup(p, count, first);
}

void SCLeagueMgr::RspSrhWarRank(u32 playerId, u32 level) {
    if (ICPlayer* p = SLeagueOnlinePlayer(playerId)) m_activity.SendSrhWarRank(p, level);
}

// This change is ignored while the war is switched off.
void SCLeagueMgr::SetLgWarWinGroup(const char* name) {
    if (WarOn()) m_activity.SetLgWarWinGroup(name);
}

void SCLeagueMgr::ClearLeagueWarInfo() {
    // On a child only its host may clear the season.
    if (SIsCrossSvrEnabled() && SGetSvrType() == 0 && !SIsCrossCallFromParent()) return;
    // On the host this also sends the clear to the child servers, and there it arrives as a parent
    // call and passes the check above.
    m_activity.ClearLeagueWarInfo();
}

void SCLeagueMgr::ProcRecvWarSignup(const char* leagueId, const char* name, u32 gold, u32 score,
                                    const char* playerName, u32 continued, u32 accepted) {
    // The host's answer to a sign-up this server forwarded: nobody else may refund or record one.
    if (!SIsCrossCallFromParent()) return;
    // A refusal becomes a refund to the league, and an acceptance adds the sign-up, or the extra
    // gold, to the local list.
    m_activity.ProcRecvWarSignup(leagueId, name, gold, score, playerName, continued, accepted);
}

// Rewards a league that is found here at once and otherwise queues the reward under its name. The
// score is given in either case, while item and leader only switch the two extra awards on.
void SCLeagueMgr::WarRewardLeague(const char* name, i32 level, i32 rank, u32 item, u32 leader) {
    if (SIsCrossSvrEnabled() && SGetSvrType() == 0 && !SIsCrossCallFromParent()) return;
    if (SCLeagueObj* l = name && *name ? FindLeagueByName(name) : nullptr) {
        if (item) l->WarAwardItem(rank);
        if (leader) l->WarAwardLeader(level);
        l->WarAwardScore(level, rank);
        return;
    }
    // The range check guards only the stored path, where rank and level are squeezed into single
    // bytes.
    if (SIsCurSvrDataLimit() || !name || !*name || rank < 0 || rank > 7 || level < 0 || level > 7) return;
    // Rank 2 at level 1 with an item and no leader award is stored as 0,0,0,0,2,1,1,0.
    u8 rec[8] = {0, 0, 0, 0, static_cast<u8>(rank), static_cast<u8>(level), static_cast<u8>(item ? 1 : 0),
                 static_cast<u8>(leader ? 1 : 0)};
    SDBAddSocietyOfflineOp("", name, kOfflineWarReward, 1, SBinary{rec, sizeof rec}, 0, 0, nullptr, 0, -1);
}

// Pays sign-up gold back to a league, then wipes the record of what it paid. Zero and negative
// amounts are refused, so this can never take gold away.
void SCLeagueMgr::ReturnWarSignupMoney(const char* leagueId, i32 amount) {
    if (SIsCrossSvrEnabled() && SGetSvrType() == 0 && !SIsCrossCallFromParent()) return;
    if (SIsCurSvrDataLimit() || !leagueId || !*leagueId || amount <= 0) return;
    if (SCLeagueObj* l = FindLeagueById(leagueId)) {
        // Gold moves by the amount, never to an absolute value.
        const i64 gold = static_cast<i64>(l->GetUnaryAttr(league_unary_gold)) + amount;
        // The sum is made in 64 bits and capped: 2147483000 plus 1000 becomes 2147483647 instead
        // of turning negative.
        l->SetUnaryAttr(league_unary_gold, gold > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(gold));
        if (SCenterChatMgr* chat = SGetCenterChatMgr())
            chat->LeagueMsg(leagueId, 3027, 2000, 4, "", "", "", "", "", "", "");
    } else {
        // The season knows the league by id only: the stored refund names it by id, and the league adds it
        // (bytes 4-7) when it next loads.
        u8 rec[8] = {};
        // The amount goes in with its low byte first, so 1000 (0x3E8) fills bytes 4-7 with E8 03
        // 00 00.
        for (u32 i = 0; i < 4; ++i) rec[4 + i] = static_cast<u8>(static_cast<u32>(amount) >> (8 * i));
        if (!SDBAddSocietyOfflineOp("", leagueId, kOfflineWarRefund, 1, SBinary{rec, sizeof rec}, 0, 0, nullptr, 0, -1)) {
            char line[160];
            // Its sign-up money stays on record, so the refund can still be told from it.
            std::snprintf(line, sizeof line, "League war refund not stored:%s[%d]", leagueId, amount);
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 3);
            return;
        }
    }
    // Reached only once the gold was credited or the refund was accepted for storing. Clearing
    // earlier would lose the trace of the payment if the storing failed.
    ClearWarSignupMoney(leagueId);
}

// A league that is found here is changed through its object, and one that is not is changed by a
// direct database update.
void SCLeagueMgr::ClearWarSignupMoney(const char* leagueId) {
    if (SIsCrossSvrEnabled() && SGetSvrType() == 0 && !SIsCrossCallFromParent()) return;
    if (SIsCurSvrDataLimit() || !leagueId || !*leagueId) return;
    if (SCLeagueObj* l = FindLeagueById(leagueId))
        l->SetWarSignupMoney(0);
    else
        SDBSetSocietyWarSignMoney(leagueId, 0, nullptr, 0, -1);
}

// Checks a player's request to sign the league up or to add gold. A child server then hands the
// decision to the host, while other servers decide at once through DoSignWar.
void SCLeagueMgr::RspSignWar(u32 playerId, const char* name, i32 money, u32 continued) {
    if (!WarOn() || SIsCurSvrDataLimit() || !name || !*name) return;
    ICPlayer* p = SLeagueOnlinePlayer(playerId);
    if (!p) return;
    SCLeagueObj* l = FindLeagueByName(name);
    if (!l) return SCenterSendSocietyMsg(p, 45, 0);
    // The age is in seconds, measured from the league's creation.
    const i64 age = SUnixTimeStamp() - static_cast<i64>(l->GetCreateTime());
    if (age < WarTimeKey(LWT_SIGNUP_NEED_CREATETIME)) return SCenterSendSocietyMsg(p, 96, 0);
    // The gold is checked here again: the world's copy may be behind the league's own.
    if (money < 0 || l->GetUnaryAttr(league_unary_gold) < money) return SCenterSendSocietyMsg(p, 21, 0);
    const i32 score = l->GetScoreValue();
    if (SIsCrossSvrEnabled() && SGetSvrType() == 0) {
        // If the call cannot be sent, the player gets code 1 and no gold has moved yet.
        if (!SCrossCallParent("CLeagueMgr:RemoteRspSignWar", static_cast<u32>(SGetSvrId()), name,
                              l->GetLeagueUUID().Text(), money, score, p->GetRoleName(), continued))
            return SCenterSendSocietyMsg(p, 1, 0);
        // The gold is taken now, before the host has answered, so it cannot be spent twice in the
        // meantime. The amount is also added to the sign-up money, which limits what a later
        // refusal can give back: 200 paid before plus 500 now makes 700.
        l->SetUnaryAttr(league_unary_gold, l->GetUnaryAttr(league_unary_gold) - money);
        l->SetWarSignupMoney(l->GetWarSignupMoney() + money);
        return;
    }
    // The answer is immediate here, so the gold is taken only after code 0.
    const i32 code = DoSignWar(static_cast<u32>(SGetSvrId()), name, l->GetLeagueUUID().Text(), money, score, continued);
    SCenterSendSocietyMsg(p, code, code == 0 ? 1 : 0);
    if (code != 0) return;
    l->SetUnaryAttr(league_unary_gold, l->GetUnaryAttr(league_unary_gold) - money);
    l->SetWarSignupMoney(l->GetWarSignupMoney() + money);
    m_activity.SendSrhWarSignup(p, 8, 0);
}

// Decides a sign-up against the season's own list and returns 0 or the message code for the
// player. It moves no league gold; that is left to the callers.
i32 SCLeagueMgr::DoSignWar(u32 svrId, const char* name, const char* leagueId, i32 money, i32 score, u32 continued) {
    SLeagueCfg* c = SGetLeagueCfg();
    if (!c || !c->IsSignupWarTime()) return 1;
    const u32 gold = money < 0 ? 0u : static_cast<u32>(money);
    // Adding gold needs an existing sign-up and is refused to a league already ranked. It comes
    // before the size check, so a full list does not stop it.
    if (continued) {
        if (m_activity.FindRanked(name)) return 95;
        if (!m_activity.HaveSignupWar(name)) return 105;
        return m_activity.RspSignupWarEx(name, gold) ? 0 : 1;
    }
    // The 200th league still gets in, because the list holds 199 at that moment; the next one gets
    // 106.
    if (m_activity.GetSignups().size() > 199) return 106;
    if (m_activity.HaveSignupWar(name)) return 95;
    return m_activity.RspSignupWar(name, leagueId, gold, score < 0 ? 0u : static_cast<u32>(score), svrId,
                                   static_cast<u32>(SUnixTimeStamp()))
               ? 0
               : 1;
}

// Finds where a league fights. The instance and group are filled only when it has no bye, so
// callers may use them only after a result of 0.
i32 SCLeagueMgr::ChkFetchWarData(const char* name, u32& instance, i32& group) const {
    if (m_activity.ChkMatchByeByLgName(name)) return 98;
    instance = m_activity.GetLgWarMapInstId(name);
    group = m_activity.GetLgWarGroupId(name);
    return instance == 0 || group == -1 ? 97 : 0;
}

void SCLeagueMgr::RspToWarMap(u32 playerId) {
    if (!WarOn()) return;
    ICPlayer* p = SLeagueOnlinePlayer(playerId);
    SCPlayerLeague* part = SLeaguePartOf(p);
    if (!p || !part) return;
    SCLeagueObj* l = part->GetLeague();
    if (!l) return SCenterSendSocietyMsg(p, 45, 0);
    // The time since the player joined the league is tested, not the league's age, so a new member
    // has to wait even in an old league.
    if (SUnixTimeStamp() - static_cast<i64>(part->GetJoinTime()) < WarTimeKey(LWT_TRAPTOMAP_NEED_JOINTIME))
        return SCenterSendSocietyMsg(p, 101, 0);
    if (SIsCrossSvrEnabled() && SGetSvrType() == 0) {
        if (!SCrossCallParent("CLeagueMgr:RemoteRspToWarMap", static_cast<u32>(SGetSvrId()), l->GetLeagueName(),
                              p->GetRoleName()))
            SCenterSendSocietyMsg(p, 1, 0);
        return;
    }
    u32 instance = 0;
    i32 group = -1;
    // Any code other than 0 goes to the player and ends the request before a script is built.
    if (const i32 code = ChkFetchWarData(l->GetLeagueName(), instance, group)) return SCenterSendSocietyMsg(p, code, 0);
    char text[96];
    std::snprintf(text, sizeof text, "ActivityEnv:OnPlyEnterLgWar(Me,%d,%u,%d)", static_cast<i32>(SLeagueActivity::kMapTemplate),
                  instance, group);
    p->WorldExcScript(text);
}

void SCLeagueMgr::RemoteRspSignWar(u32 svrId, const char* name, const char* leagueId, i32 money, i32 score,
                                   const char* playerName, u32 continued) {
    const i32 child = CallingChild(svrId);
    if (child < 0 || !name || !*name || !leagueId || !*leagueId) return;
    // The host has no view of the league's gold here, so it relies on the child having checked and
    // taken it before calling.
    const i32 code = DoSignWar(svrId, name, leagueId, money, score, continued);
    const u32 ok = code == 0 ? 1 : 0;
    TellChildPlayer(child, playerName, code, ok);
    // Every child keeps its own copy of the sign-ups, and the asking one gives the money back on a refusal.
    for (i32 i = 0, n = m_activity.ChildCount(); i < n; ++i)
        SCrossCallChild(i, "CLeagueMgr:ProcRecvWarSignup", leagueId, name, money < 0 ? 0u : static_cast<u32>(money),
                        score < 0 ? 0u : static_cast<u32>(score), playerName ? playerName : "", continued, ok);
}

void SCLeagueMgr::RemoteRspToWarMap(u32 svrId, const char* name, const char* playerName) {
    const i32 child = CallingChild(svrId);
    if (child < 0 || !name || !*name || !playerName || !*playerName) return;
    u32 instance = 0;
    i32 group = -1;
    // The refusal goes back over the link the request came on, with flag 0.
    if (const i32 code = ChkFetchWarData(name, instance, group)) return TellChildPlayer(child, playerName, code, 0);
    char text[96];
    std::snprintf(text, sizeof text, "ActivityEnv:OnPlyEnterRemoteLgWar(Me,%d,%u,%d)",
                  static_cast<i32>(SLeagueActivity::kMapTemplate), instance, group);
    // The player is on the child server, so the script text is sent there to be run for that name.
    SCrossCallChild(child, "CPlayerMgr:PlayerExc", playerName, static_cast<const char*>(text));
}
