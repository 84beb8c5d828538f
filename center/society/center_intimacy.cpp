// The calls of "CFrdMgr" that change a pair's intimacy record: intimacy, appended relations, the appellation
// (engagement, marriage, the way back to friends), divorce requests and the engagement check.
#include <cstdio>
#include <cstring>
#include <string>

#include "center/cplayer_link/cplayer_link.h"
#include "center/society/center_friendmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_chater.h"
#include "center/society/cplayer_friends.h"
#include "center/society/cplayer_society.h"
#include "core/cfg_list.h"
#include "core/ini_config.h"
#include "core/server_core.h"
#include "records/cplayer_shrdata.h"
#include "records/prof_sex.h"
#include "script/script_quote.h"

namespace {

// PlayerCommonVar key 77: "player_frd_appellation_intimiy_minval_2", the close-friend threshold.
constexpr i32 kCfgCommon = 0, kCfgCloseFriend = 77;
// Upper bound that AddIntimityImp clamps to; the lower bound is 0.
constexpr u32 kIntimityMax = 1000;
constexpr u32 kStatusBackToFriends = 4305, kStatusEngaged = 4306, kStatusMarried = 4307, kStatusEngageChk = 4332;
constexpr i32 kSocietyNoRecord = 122;

// Null covers a missing directory, a null or empty name and a player who is not found, so callers
// read null as "not online".
ICPlayer* ByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d && name && name[0] ? d->FindCPlayerByName(name) : nullptr;
}
SCPlayerFriends* ListOf(ICPlayer* p) {
    SCPlayerSociety* s = p ? SCPlayerSociety::Of(p) : nullptr;
    return s ? &s->GetFriends() : nullptr;
}
// Accepts a null player or name, so it can be called straight on ByName's result. The pointer
// leads into that player's own friend list: a change through it changes the live record, and
// DBSetIntimity must follow to store it.
SFrdIntimityInfo* RecordOf(ICPlayer* p, const char* other) {
    SCPlayerFriends* list = ListOf(p);
    if (!list || !other) return nullptr;
    SLUUID key;
    SFrdIntimityInfo* rec = nullptr;
    list->GetIntimityInfo(other, key, rec);
    return rec;
}
// Dereferences the player, so callers check for null first.
i32 Sex(ICPlayer* p) { return SProf2Sex(p->GetShrData().GetWorldShrIData(SPSW_PROF)); }

void AddStatus(ICPlayer* p, u32 status) {
    char text[48];
    std::snprintf(text, sizeof text, "Me:AddStatus(%u)", status);
    p->WorldExcScript(text);
}
// A script text of the form prefix "name" suffix, the name quoted whatever it holds.
std::string Quoted(const char* prefix, const char* name, const char* suffix) {
    std::string text = prefix;
    SScriptQuote(text, name);
    return text += suffix;
}
void ShowCoupleName(ICPlayer* p, const char* partner) {
    p->WorldExcScript(Quoted("Me:GetFriends():OnChgNpcCoupleName(", partner, ",1)").c_str());
}
void Appellation(ICPlayer* p, u32 app, u32 time, const char* requester) {
    if (SCPlayerFriends* list = ListOf(p)) list->OnAppellationChg(app, time, requester);
}

}  // namespace

// Either player's list may hold the pair's record, so name1's is searched first and then name2's.
// The finder is online whenever rec is set, because an offline player yields no record; the
// partner may be null. partnerName points at the caller's text, so a pair must not outlive the
// arguments.
SCenterFriendMgr::SPair SCenterFriendMgr::FindPair(const char* name1, const char* name2) {
    SPair pair;
    ICPlayer* p1 = ByName(name1);
    ICPlayer* p2 = ByName(name2);
    if ((pair.rec = RecordOf(p1, name2))) {
        pair.finder = p1, pair.partner = p2;
        pair.partnerName = name2;
    } else if ((pair.rec = RecordOf(p2, name1))) {
        pair.finder = p2, pair.partner = p1;
        pair.partnerName = name1;
    }
    return pair;
}

// Changes the record in memory only; the caller stores it. A result of 0 means there was nothing
// to change.
u32 SCenterFriendMgr::AddIntimityImp(SFrdIntimityInfo& rec, i32 change) {
    if (change == 0) return 0;
    // Summed in 64 bits because the stored value is unsigned: 30 with a change of -50 gives -20
    // and is kept as 0 instead of wrapping, and 990 plus 50 gives 1040 and is kept as 1000.
    const i64 v = static_cast<i64>(rec.intimity) + change;
    rec.intimity = static_cast<u32>(v < 0 ? 0 : v > kIntimityMax ? kIntimityMax : v);
    auto* cfg = SGetCoreCfgAs<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg);
    const i64 close = cfg ? cfg->GetInt(kCfgCommon, kCfgCloseFriend) : 0;
    // Only 1 and 2 follow the intimacy value; 4 and 5 stay whatever it becomes. With a threshold
    // of 500, going from 490 to 510 turns 1 into 2, and falling back to 490 turns it into 1 again.
    if (rec.appellation == 1 && rec.intimity >= close) rec.appellation = 2;
    else if (rec.appellation == 2 && rec.intimity < close) rec.appellation = 1;
    return 1;
}

// A zero change answers 1 before any lookup, so 1 does not prove that the two have a record.
u32 SCenterFriendMgr::AddIntimity(const char* name1, const char* name2, i32 change) {
    if (SIsCurSvrDataLimit()) return 0;
    if (change == 0) return 1;
    SPair pair = FindPair(name1, name2);
    if (!pair.rec) return 0;
    AddIntimityImp(*pair.rec, change);
    DBSetIntimity(*pair.rec);
    return 1;
}

u32 SCenterFriendMgr::AddAppendRelation(const char* name1, const char* name2, u32 relation) {
    if (SIsCurSvrDataLimit() || relation >= 2) return 0;
    SPair pair = FindPair(name1, name2);
    // A relation already set answers 0 and skips the database write.
    if (!pair.rec || (pair.rec->relations & relation)) return 0;
    pair.rec->relations |= relation;
    DBSetIntimity(*pair.rec);
    return 1;
}

u32 SCenterFriendMgr::RmvAppendRelation(const char* name1, const char* name2, u32 relation) {
    if (SIsCurSvrDataLimit() || relation >= 2) return 0;
    SPair pair = FindPair(name1, name2);
    if (!pair.rec || !(pair.rec->relations & relation)) return 0;
    pair.rec->relations &= ~relation;
    DBSetIntimity(*pair.rec);
    return 1;
}

// A non-zero time records a request made by p1; time 0 clears the request and its requester. The
// players are told rec.appellation as it stands, so a caller that changes the appellation must do
// so before this call. p2 may be null, p1 only when time is 0 and Appellation can skip him.
// Storing is left to the caller.
void SCenterFriendMgr::SetDivorce(ICPlayer* p1, ICPlayer* p2, SFrdIntimityInfo& rec, u32 time) {
    const char* requester = time ? p1->GetRoleName() : "";
    Appellation(p1, rec.appellation, time, requester);
    if (p2) Appellation(p2, rec.appellation, time, requester);
    rec.divorceTime = time;
    // Zeroing the whole field first keeps a terminator after strncpy, which copies at most one
    // byte less than the field holds.
    std::memset(rec.divorceReq, 0, sizeof rec.divorceReq);
    std::strncpy(rec.divorceReq, requester, sizeof rec.divorceReq - 1);
}

u32 SCenterFriendMgr::ChgAppellation(const char* name1, const char* name2, u32 appellation) {
    const u32 done = ChangeAppellation(name1, name2, appellation);
    // A wedding asks for 5 after its money was paid: the asker's world hears how it went, so that a refused
    // marriage gives the money back.
    if (appellation == 5)
        if (ICPlayer* asker = ByName(name2)) {
            char text[48];
            std::snprintf(text, sizeof text, "Me:GetMarriage():OnWeddingRet(%u)", done);
            asker->WorldExcScript(text);
        }
    return done;
}

// Does the change itself, while ChgAppellation adds the wedding reply. Each refusal returns before
// the record is touched, so a result of 0 leaves nothing to undo.
u32 SCenterFriendMgr::ChangeAppellation(const char* name1, const char* name2, u32 appellation) {
    if (SIsCurSvrDataLimit() || appellation > 5) return 0;
    SPair pair = FindPair(name1, name2);
    SFrdIntimityInfo* rec = pair.rec;
    if (!rec || rec->appellation == appellation) return 0;
    ICPlayer* finder = pair.finder;
    ICPlayer* partner = pair.partner;
    if (appellation == 4) {
        if (!partner || Sex(finder) == Sex(partner)) return 0;
        // The finder's list must exist, since the record came out of it; the partner's may be
        // missing and is tested before HasCouple is asked.
        if (ListOf(finder)->HasCouple() || !ListOf(partner) || ListOf(partner)->HasCouple()) return 0;
        rec->appellation = 4;
        ShowCoupleName(finder, partner->GetRoleName());
        ShowCoupleName(partner, finder->GetRoleName());
        Appellation(finder, 4, 0, "");
        Appellation(partner, 4, 0, "");
        AddStatus(finder, kStatusEngaged);
        AddStatus(partner, kStatusEngaged);
    } else if (appellation == 5) {
        // Marriage is reached only from engagement (4), and the partner must be online.
        if (rec->appellation != 4 || !partner) return 0;
        rec->appellation = 5;
        SetDivorce(finder, partner, *rec, 0);
        Appellation(finder, 5, 0, "");
        Appellation(partner, 5, 0, "");
        AddStatus(finder, kStatusMarried);
        AddStatus(partner, kStatusMarried);
    } else {
        // The old value is read before it is overwritten, because only a step from 4 or 5 back to
        // 1 clears the divorce request and hands out the status.
        const u32 old = rec->appellation;
        rec->appellation = appellation;
        if ((old == 4 || old == 5) && appellation == 1) {
            SetDivorce(finder, partner, *rec, 0);
            AddStatus(finder, kStatusBackToFriends);
            if (partner) {
                AddStatus(partner, kStatusBackToFriends);
            } else if (SCenterGMCmd* gm = SGetCenterGMCmd()) {
                char tail[24];
                std::snprintf(tail, sizeof tail, ",%u)", kStatusBackToFriends);
                // An offline partner has no world to run the status script, so the command is
                // queued under his name for his next login, with 4305 as the status.
                gm->Save(pair.partnerName, Quoted("GM:AddStatusToPlayer(", pair.partnerName, tail).c_str());
            }
        }
    }
    DBSetIntimity(*rec);
    return 1;
}

// Searches only name1's own list, unlike the calls that use FindPair, because name1 is written
// down as the requester and must be online. name2 may be offline.
u32 SCenterFriendMgr::ChgDivorceTime(const char* name1, const char* name2, u32 time) {
    if (SIsCurSvrDataLimit()) return 0;
    ICPlayer* p1 = ByName(name1);
    SFrdIntimityInfo* rec = RecordOf(p1, name2);
    if (!rec) return 0;
    SetDivorce(p1, ByName(name2), *rec, time);
    DBSetIntimity(*rec);
    return 1;
}

// 1 means that name1 is online and has a record with name2, so the engagement was tried; whether
// it succeeded is not part of the answer.
u32 SCenterFriendMgr::EngagePreChk(const char* name1, const char* name2) {
    ICPlayer* p1 = ByName(name1);
    if (!p1) return 0;
    if (!RecordOf(p1, name2)) {
        SCenterSendSocietyMsg(p1, kSocietyNoRecord, 0);
        return 0;
    }
    ChgAppellation(name1, name2, 4);
    AddStatus(p1, kStatusEngageChk);
    return 1;
}
