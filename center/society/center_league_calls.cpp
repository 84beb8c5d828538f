// The worlds' named calls to the league registry ("CLeagueMgr:..."): founding, joining and the requests that
// pass on to the player's league part or to his league, the task calls and the calls by league id.
#include <cstdio>
#include <cstring>

#include "center/login/login_calls.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/cplayer_society.h"
#include "core/center_communication.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_loger.h"
#include "records/league_cfgs.h"
#include "records/owed_store.h"

namespace {

// Why a league is being loaded: RequireLeague is given one of these, and ServeLoadPurpose switches
// on it once the league is there.
constexpr u8 kPurposeToMap = 1, kPurposeRespond = 2, kPurposeApply = 4;
// Bytes of an application's reason that are carried through a league load, without the terminator.
constexpr u32 kReasonKept = 24;
// playercfg.ini, section PlayerCommonVar: how long an invitation holds, in seconds.
constexpr i32 kPcvInviteExpire = 74;
// The society message codes the registry answers with.
constexpr i32 kCodeNotFormal = 1, kCodeNameTaken = 7, kCodeFull = 11, kCodeTooManyApps = 26;
// Compared with "greater than", so a league with 99 waiting applications still takes one more and
// a league with 100 refuses.
constexpr i32 kMaxPendingApps = 99;
// The money-log reasons of a founding fee and a gold deposit given back.
constexpr i32 kFeeBackReason = 145, kDepositBackReason = 147;

ICPlayer* OnlinePlayer(u32 playerId) { return SLeagueOnlinePlayer(playerId); }
SCPlayerLeague* PartOf(ICPlayer* p) { return SLeaguePartOf(p); }
// The online player's league part; null when he is not online.
SCPlayerLeague* PartOf(u32 playerId) { return PartOf(OnlinePlayer(playerId)); }
// His league; null when he is not online or has none.
SCLeagueObj* LeagueOfPlayer(u32 playerId) {
    SCPlayerLeague* part = PartOf(playerId);
    return part ? part->GetLeague() : nullptr;
}
// Gives the league only in state 1; a player whose league is in another state gets null, and the
// task calls then do nothing.
SCLeagueObj* FormalLeagueOf(u32 playerId) {
    SCLeagueObj* l = LeagueOfPlayer(playerId);
    return l && l->GetUnaryAttr(league_unary_state) == 1 ? l : nullptr;
}
// Money the world took for a call of a player who is no longer online here: it is owed to his role at his next
// login (reason: the world's give-back reason of the fee or deposit). The player id is the center's session
// number, so the role comes from the registry, which still holds a player logging out and remembers the ones
// it removed lately.
void OweGold(u32 playerId, i32 amount, i32 reason) {
    // Also ends the case where the fee could not be read from the configuration and came in as 0.
    if (amount <= 0) return;
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    u32 roleId = 0;
    i32 dbIndex = -1;
    if (ICPlayer* p = d ? d->FindCPlayer(playerId) : nullptr) {
        roleId = p->GetAccount().roleId;
        dbIndex = p->GetAccount().dbIndex;
    } else if (d) {
        // Fills both the role id and the database index; if the player is unknown here too, roleId
        // stays 0.
        d->FindLeftRole(playerId, roleId, dbIndex);
    }
    if (roleId) {
        SStoreOwedMoney(roleId, amount, reason, dbIndex);
        return;
    }
    // Without a role there is nobody to owe the money to, so the log line is the only trace of the
    // amount and its reason.
    char line[160];
    std::snprintf(line, sizeof line, "League gold NOT stored as owed: no role known for player %u, amount %d reason %d",
                  playerId, amount, reason);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 5);
}
void Answer(ICPlayer* p, i32 code) {
    if (p) SCLeagueObj::Port().SocietyMsgToRole(p->GetUUID(), code);
}
// Reads four bytes with the lowest first, at any alignment: 10 27 00 00 in hex gives 10000. The
// casts come before the shifts so that a high top byte is not shifted into the sign of an int.
u32 Get32(const u8* p) {
    return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24);
}

}  // namespace

// 0 means that the league takes applications. The order decides which code the player sees when
// several apply: not formal comes before full, and full before too many applications. RspApply
// asks it for a league already registered, ServeLoadPurpose for one that had to be loaded first.
i32 SCLeagueMgr::ApplyCode(const SCLeagueObj& league) {
    if (league.GetUnaryAttr(league_unary_state) != 1) return kCodeNotFormal;
    if (league.GetUnaryAttr(league_unary_memcnt) >= league.GetMemCntLmt()) return kCodeFull;
    if (league.GetApplyInCount() > static_cast<u32>(kMaxPendingApps)) return kCodeTooManyApps;
    return 0;
}

// Second half of the requests that had to wait for a league. In the context, byte 1 is the
// purpose, bytes 10 to 13 are the player id and anything from byte 14 on belongs to the purpose.
// The length check therefore has to come before Get32.
void SCLeagueMgr::ServeLoadPurpose(SCLeagueObj* league, const u8* ctx, u32 len) {
    if (!league || len < 14) return;
    const u32 playerId = Get32(ctx + 10);
    ICPlayer* p = OnlinePlayer(playerId);
    // The player may have left while the league was loading; his request then lapses.
    if (!p) return;
    switch (ctx[1]) {
        case kPurposeToMap:
            league->TransPlayerToMap(playerId);
            break;
        case kPurposeRespond:
            league->RspRespond(playerId);
            break;
        case kPurposeMemQuery: {
            SPendingMemQuery q;
            // A query that cannot be read back from the context is dropped without an answer.
            if (ReadPendingMemQuery(ctx, len, q))
                league->QueryMem(playerId, q.mode, q.core, static_cast<u32>(q.pageSize), static_cast<u32>(q.start), q.key,
                                 q.dir);
            break;
        }
        case kPurposeApply: {
            // The first check for this application, since the league's state and counts were not
            // at hand when the player asked.
            if (const i32 code = ApplyCode(*league)) {
                Answer(p, code);
                break;
            }
            // One byte longer than what is copied and zeroed, so the text is terminated even when
            // all 24 bytes are used. A shorter context leaves the reason empty.
            char reason[kReasonKept + 1] = {};
            if (len >= 14 + kReasonKept) std::memcpy(reason, ctx + 14, kReasonKept);
            if (SCPlayerLeague* part = PartOf(p)) part->RspApply(league->GetLeagueName(), reason);
            break;
        }
        default:
            break;
    }
}

// The world has already charged the player when this runs, so a refusal has to return the fee. If
// he is no longer online it is owed to his role; if the name is taken it goes back through his
// league part. The amount is read from the configuration here, as the call does not carry it.
void SCLeagueMgr::RspCrt(u32 playerId, const char* name, const char* declaration) {
    ICPlayer* p = OnlinePlayer(playerId);
    SCPlayerLeague* part = PartOf(p);
    if (!part) {
        const SLeagueCfg* cfg = SGetLeagueCfg();
        return OweGold(playerId, cfg ? cfg->Get(SLCS_COMMONVAR, LCV_league_create_gold) : 0, kFeeBackReason);
    }
    if (!name) return;
    if (FindLeagueByName(name)) {
        // The world took the founding fee before it asked.
        const SLeagueCfg* cfg = SGetLeagueCfg();
        part->OnRevertPlayerGold(cfg ? cfg->Get(SLCS_COMMONVAR, LCV_league_create_gold) : 0, 0);
        Answer(p, kCodeNameTaken);
        return;
    }
    part->RspCrt(name, declaration ? declaration : "");
}

// Has no fee to return, so an offline player or a taken name simply ends the call.
void SCLeagueMgr::GMRspCrt(u32 playerId, const char* name) {
    SCPlayerLeague* part = PartOf(playerId);
    if (!part || !name || FindLeagueByName(name)) return;
    part->GMRspCrt(name);
}

// A registered league is judged and applied to at once. For any other name the league is requested
// with the reason packed alongside, and ServeLoadPurpose finishes the application.
void SCLeagueMgr::RspApply(u32 playerId, const char* name, const char* reason) {
    ICPlayer* p = OnlinePlayer(playerId);
    SCPlayerLeague* part = PartOf(p);
    if (!part || !name) return;
    if (!reason) reason = "";
    if (SCLeagueObj* l = FindLeagueByName(name)) {
        if (const i32 code = ApplyCode(*l)) {
            Answer(p, code);
            return;
        }
        part->RspApply(name, reason);
        return;
    }
    // A fixed block of 25 zeroed bytes: a reason of 30 bytes keeps its first 24, a shorter one is
    // padded with zeros. Sending the full block whatever the text's length lets ServeLoadPurpose
    // copy 24 bytes without knowing that length.
    u8 kept[kReasonKept + 1] = {};
    const size_t n = std::strlen(reason);
    std::memcpy(kept, reason, n < kReasonKept ? n : kReasonKept);
    RequireLeague(SLUUID(), name, 0, kPurposeApply, playerId, kept, sizeof kept);
}

void SCLeagueMgr::RspRespond(u32 playerId, const char* name) {
    if (!name || !name[0] || !OnlinePlayer(playerId)) return;
    if (SCLeagueObj* l = FindLeagueByName(name)) {
        l->RspRespond(playerId);
        return;
    }
    // The league's id is not known here, so an empty one is passed and the name identifies the
    // league.
    RequireLeague(SLUUID(), name, 0, kPurposeRespond, playerId, nullptr, 0);
}

void SCLeagueMgr::RspReplyInvite(u32 playerId, const char* name) {
    ICPlayer* p = OnlinePlayer(playerId);
    SCPlayerLeague* part = PartOf(p);
    if (!part || !name) return;
    if (SCLeagueObj* own = part->GetLeague()) {
        const i32 state = own->GetUnaryAttr(league_unary_state);
        // A member of a formal league cannot accept, nor can the leader of one still in state 0.
        // An ordinary member of a state 0 league may go on.
        if (state == 1 || (state == 0 && part->GetPosition() == SCPlayerLeague::kLeader)) return;
    }
    SCLeagueObj* l = FindLeagueByName(name);
    // A league that is not registered is not loaded for this; the reply is dropped and the
    // invitation stays.
    if (!l || l->GetUnaryAttr(league_unary_state) != 1) return;
    // Comes after the other checks because a match uses the invitation up; an earlier refusal
    // leaves it for another try.
    if (!TakeInvitation(p->GetRoleName(), l->GetLeagueUUID())) return;
    l->RspReplyInvite(playerId);
}

// A lifetime of 0 or less makes the invitation expire at the current second. With 60 at time 1000
// it is recorded until 1060.
void SCLeagueMgr::RecordInvitation(const char* invitee, const SLUUID& league, const char* inviter) {
    const i32 life = SLeaguePlayerCommonVar(kPcvInviteExpire);
    RecordInvitationUntil(invitee, league, inviter, static_cast<u32>(SUnixTimeStamp()) + (life > 0 ? life : 0));
}

void SCLeagueMgr::RecordInvitationUntil(const char* invitee, const SLUUID& league, const char* inviter,
                                        u32 expireUnix) {
    if (!invitee || !invitee[0]) return;
    // One invitation is kept per invitee name, so a new one replaces the old, even from a
    // different league.
    SInvitation& inv = m_invites[invitee];
    inv.league = league;
    inv.inviter = inviter ? inviter : "";
    inv.expire = expireUnix;
}

// Returns 1 once per invitation: a match within its time removes the entry, so a second reply
// finds nothing.
u32 SCLeagueMgr::TakeInvitation(const char* invitee, const SLUUID& league) {
    auto it = invitee ? m_invites.find(invitee) : m_invites.end();
    if (it == m_invites.end()) return 0;
    // The expiry second itself still counts: an invitation until 1060 holds at 1060 and is removed
    // when asked for at 1061.
    if (static_cast<u32>(SUnixTimeStamp()) > it->second.expire) {
        m_invites.erase(it);
        return 0;
    }
    // An invitation from another league is left in place, so replying to the wrong league does not
    // cost the player the right one.
    if (!(it->second.league == league)) return 0;
    m_invites.erase(it);
    return 1;
}

// Like most of the calls below, this passes the request to the player's league part and does
// nothing when he is not online. A null text becomes an empty one on the way.
void SCLeagueMgr::RspInvite(u32 playerId, const char* invitee, const char* leagueId) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspInvite(invitee ? invitee : "", leagueId ? leagueId : "");
}

// The third text is accepted to fit the call's arguments and is not used.
void SCLeagueMgr::RspInviteRsp(u32 playerId, const char* invitee, const char*) {
    if (SCPlayerLeague* part = PartOf(playerId))
        part->RspInviteRsp(invitee ? invitee : "");
}

void SCLeagueMgr::RspCancelResp(u32 playerId) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspCancelResp();
}

void SCLeagueMgr::RspQuit(u32 playerId, const char* reason) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspQuit(reason ? reason : "");
}

void SCLeagueMgr::RspKick(u32 playerId, const char* name, i32 value) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspKick(name ? name : "", static_cast<u32>(value));
}

// The id and the text go on as received, null included, unlike the calls that replace null with an
// empty text. The bulletin, league name and position name calls do the same.
void SCLeagueMgr::RspModDeclaration(u32 playerId, const char* leagueId, const char* text) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspModDeclaration(leagueId, text);
}

void SCLeagueMgr::RspModBulletin(u32 playerId, const char* leagueId, const char* text) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspModBulletin(leagueId, text);
}

void SCLeagueMgr::RspModLgName(u32 playerId, const char* leagueId, const char* text) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspModLgName(leagueId, text);
}

void SCLeagueMgr::RspModPosName(u32 playerId, const char* leagueId, const char* a, const char* b, const char* c,
                                const char* d, const char* e) {
    // The order of the arguments becomes the index of the names. The array lives only for this
    // call, so the pointers must not be kept.
    const char* names[5] = {a, b, c, d, e};
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspModPosName(leagueId, names);
}

void SCLeagueMgr::RspModPosPower(u32 playerId, i32 position, u32 mask) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspModPosPower(position, mask);
}

void SCLeagueMgr::RspSetTax(u32 playerId, i32 a, i32 b, i32 c) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspSetTax(a, b, c);
}

// The gold has already left the player in his world, so if he is gone from here the amount is
// stored as owed to his role instead of being dropped.
void SCLeagueMgr::RspStoreGold(u32 playerId, i32 amount) {
    if (SCPlayerLeague* part = PartOf(playerId))
        part->RspStoreGold(amount);
    else
        OweGold(playerId, amount, kDepositBackReason);
}

void SCLeagueMgr::RspStoreIB(u32 playerId, i32 amount) {
    if (SCPlayerLeague* part = PartOf(playerId))
        part->RspStoreIB(amount);
    else if (amount > 0) {
        // Only the world that paid the deposit keeps its order, also once he left it; the others do nothing.
        u8 buf[128];
        // A length of 0 means that the call did not fit or could not be built, and nothing is
        // sent.
        if (const u32 len = SBuildWorldCall(buf, sizeof buf, "LeagueMgr:RevertPlyIB", playerId, amount))
            SCLeagueObj::Port().SendToWorld(SWORLD_ID_ALL, buf, len);
    }
}

void SCLeagueMgr::RspPromotMem(u32 playerId, const char* name, u32 view) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspPromotMem(name ? name : "", view);
}

void SCLeagueMgr::RspDemotMem(u32 playerId, const char* name, u32 view) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspDemotMem(name ? name : "", view);
}

void SCLeagueMgr::RspResign(u32 playerId, u32 view) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspResign(view);
}

void SCLeagueMgr::RspTrfLeader(u32 playerId, const char* name, u32 view) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspTrfLeader(name ? name : "", view);
}

void SCLeagueMgr::RspBuild(u32 playerId, i32 building) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspBuild(building);
}

void SCLeagueMgr::RspCancelBuild(u32 playerId) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspCancelBuild();
}

void SCLeagueMgr::RspDisSkill(u32 playerId, u32 skill) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspDisSkill(skill);
}

void SCLeagueMgr::RspCalDisSkill(u32 playerId) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspCalDisSkill();
}

void SCLeagueMgr::RspWarLimit(u32 playerId, i32 kind, i32 a, i32 b) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspWarLimit(kind, a, b);
}

void SCLeagueMgr::RspApplyLand(u32 playerId, u32 land) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspApplyLand(land);
}

// This call and the next three go to the league object instead of the player's league part, and
// need him to be online and in a league of any state. The player id goes along so that the league
// knows who is acting.
void SCLeagueMgr::RspReplyApplyIn(u32 playerId, u32 opId, i32 accept, const char* name) {
    if (SCLeagueObj* l = LeagueOfPlayer(playerId)) l->RspReplyApplyIn(playerId, opId, accept, name ? name : "");
}

void SCLeagueMgr::RspReplyApplyLand(u32 playerId, u32 opId, i32 accept, const char* name) {
    if (SCLeagueObj* l = LeagueOfPlayer(playerId)) l->RspReplyApplyLand(playerId, opId, accept, name ? name : "");
}

void SCLeagueMgr::RspCleanAppIn(u32 playerId) {
    if (SCLeagueObj* l = LeagueOfPlayer(playerId)) l->RspCleanAppIn(playerId);
}

void SCLeagueMgr::RspCleanAppLand(u32 playerId) {
    if (SCLeagueObj* l = LeagueOfPlayer(playerId)) l->RspCleanAppLand(playerId);
}

// Sends the player at once when the league is registered; otherwise the load carries his id and
// ServeLoadPurpose sends him afterwards.
void SCLeagueMgr::RspToLgMap(u32 playerId, const char* name) {
    if (!name || !OnlinePlayer(playerId)) return;
    if (SCLeagueObj* l = FindLeagueByName(name)) {
        l->TransPlayerToMap(playerId);
        return;
    }
    RequireLeague(SLUUID(), name, 0, kPurposeToMap, playerId, nullptr, 0);
}

// Works on a registered league only and never starts a load.
void SCLeagueMgr::RspLgActive(u32 playerId, const char* name) {
    ICPlayer* p = OnlinePlayer(playerId);
    SCLeagueObj* l = p && name ? FindLeagueByName(name) : nullptr;
    if (!l) return;
    const u32 inst = l->GetTickets().GetInstanceID(SCLeagueObj::kLeagueMap);
    // An instance id of 0 means that there is no league map to report, so the world gets no call.
    if (!inst) return;
    u8 buf[256];
    const u32 len = SBuildWorldCall(buf, sizeof buf, "LeagueMgr:RecvLgAct", playerId, inst);
    if (len) p->SendMsgToPlayerWorld(buf, len);
}

// The three task calls go through FormalLeagueOf, so they have no effect for a league that is not
// in state 1.
void SCLeagueMgr::RspPubTask(u32 playerId, u32 taskId) {
    if (SCLeagueObj* l = FormalLeagueOf(playerId)) l->RspPubTask(taskId);
}

void SCLeagueMgr::RspChgTaskPos(u32 playerId, u32 taskId, u32 otherTaskId) {
    if (SCLeagueObj* l = FormalLeagueOf(playerId)) l->RspChgTaskPos(taskId, otherTaskId);
}

void SCLeagueMgr::RspCompLgTask(u32 playerId, u32 taskId) {
    if (SCLeagueObj* l = FormalLeagueOf(playerId)) l->OnPlyCompleteTask(playerId, taskId);
}

void SCLeagueMgr::RspStoreSilver(u32 playerId, i32 amount) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspStoreSilver(amount);
}

// The value arrives unsigned and is stored signed, so 4294967295 sets the attribute to -1.
void SCLeagueMgr::ChgSyncAttr(u32 playerId, i32 index, u32 value, u32 sync) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->SetSyncAttr(index, static_cast<i32>(value), sync);
}

void SCLeagueMgr::ModStatistic(u32 playerId, i32 statistic, i32 amount) {
    // A negative number is dropped before the cast, which would turn -1 into 4294967295.
    if (SCPlayerLeague* part = PartOf(playerId); part && statistic >= 0)
        part->ModStatisticAllTimeVal(static_cast<u32>(statistic), amount);
}

void SCLeagueMgr::AddPray(u32 playerId, u32 group, u32 skill) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->AddPrayable(group, skill);
}

void SCLeagueMgr::RmvPray(u32 playerId, u32 group, u32 skill) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RmvPrayable(group, skill);
}

void SCLeagueMgr::RspFetchSilver(u32 playerId, i32 amount) {
    if (SCPlayerLeague* part = PartOf(playerId)) part->RspFetchSilver(amount);
}

// From here on the calls name a league by its id and need no player; an id that finds no league is
// ignored.
void SCLeagueMgr::ModLgUnaryAttr(const char* leagueId, i32 attr, i32 delta) {
    if (SCLeagueObj* l = FindLeagueById(leagueId))
        l->SetUnaryAttr(attr, l->GetUnaryAttr(attr) + delta);
}

void SCLeagueMgr::SetLgUnaryAttr(const char* leagueId, i32 attr, i32 value) {
    if (SCLeagueObj* l = FindLeagueById(leagueId)) l->SetUnaryAttr(attr, value);
}

// The status goes on the league's own list, not on its members one by one; the duration is in
// milliseconds.
void SCLeagueMgr::AddStatus(const char* leagueId, u32 tempId, i32 persistMs) {
    if (SCLeagueObj* l = FindLeagueById(leagueId)) l->GetStatusList().AddStatus(tempId, persistMs);
}

// Removal goes by the template id, the same number that AddStatus was given.
void SCLeagueMgr::RmvStatus(const char* leagueId, u32 tempId) {
    if (SCLeagueObj* l = FindLeagueById(leagueId)) l->GetStatusList().RmvStatusByTemplateID(tempId);
}

// The new name comes before the old one, here and in the league's method; swapping them would look
// for the wrong member.
void SCLeagueMgr::ResetCacheMemName(const char* newName, const char* oldName, const char* leagueId) {
    if (SCLeagueObj* l = FindLeagueById(leagueId))
        l->ResetCacheMemName(newName ? newName : "", oldName ? oldName : "");
}
