/*
 * Keeps a player's current activity sign-up in step with the center. A request passes the local
 * checks, is queued and raises m_pending, which blocks further requests until OnRspSig or
 * OnRspQuit lowers it. Signing up changes the display at once, but quitting leaves it alone until
 * the center agrees. ChgSignup handles the buff and the client call, Mirror the shared integer and
 * the attribute, so a full change needs both.
 */
#include "world/task/wplayer_signuper.h"

#include "world/map/map.h"
#include "records/cplayer_shrdata.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/task/task_center_call.h"
#include "world/player/playerset.h"
#include "world/task/task_cfgs.h"

namespace {

constexpr const char* kLocalSup = "CSignupMgr:ReqSup";
constexpr const char* kLocalQuit = "CSignupMgr:ReqQuit";

// Whether the player may join an activity, not counting the sign-up it holds itself: a replacing request
// must get past the shared integer that still shows the old one.
u32 CanJoin(const SPlayer* p, u32 own) {
    const SCWPlayerShrData* s = p->GetShrData();
    const i32 shown = s ? s->GetWorldShrIData(SPSW_ACTIVITY) : 0;
    // With 12 held and 12 shown, own = 12 lets the request through; with own = 0 the same 12
    // refuses it. Missing shared data counts as nothing shown.
    if (shown == 0 || (own != 0 && shown == static_cast<i32>(own))) {
        if (!p->IsActionEnabled(SPAT_ACTIVITY)) return 0;
        SMap* map = p->GetMap();
        return map && map->IsGamingInstance() ? 0 : 1;
    }
    return 0;
}

}  // namespace

void SWPlayerSignuper::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_current = 0;
    m_pending = 0;
    m_allowed = 1;
}

void SWPlayerSignuper::Unit() {
    // With no owner index Owner() returns null, so later requests and answers return without
    // effect.
    m_owner = -1;
    m_current = 0;
}

SPlayer* SWPlayerSignuper::Owner() const { return m_owner >= 0 ? SGetPlayerByIndex(m_owner) : nullptr; }

void SWPlayerSignuper::Mirror(SPlayer* p, u32 id) const {
    if (SCWPlayerShrData* s = p->GetShrData()) s->ChgWorldShrIData(SPSW_ACTIVITY, static_cast<i32>(id));
    p->ChgSyncAttr(SPAA_ACTIVITYTASK, static_cast<i32>(id));
}

void SWPlayerSignuper::ChgSignup(u32 id, i32 reason) {
    SPlayer* p = Owner();
    if (!p || id == m_current) return;
    const STaskCfgSet* tasks = SGetTaskCfgSet();
    // The old buff is looked up through m_current, so it must be removed before the new id is
    // stored. Going from 12 to 0 removes the buff of 12, adds none and still tells the client.
    if (m_current) {
        const i32 buff = tasks ? tasks->GetSignupBuff(m_current) : 0;
        if (buff > 0) p->RmvStatusByTpltId(static_cast<u32>(buff));
    }
    m_current = id;
    if (id) {
        const i32 buff = tasks ? tasks->GetSignupBuff(id) : 0;
        if (buff > 0) p->AddStatus(static_cast<u32>(buff));
    }
    SPlayerClientCall("Sigup").Val(id).Val(reason).SendTo(p);
}

i32 SWPlayerSignuper::Signup(const char* call, u32 activityId, u32 param0, u32 param1, i32 replace) {
    SPlayer* p = Owner();
    if (!p) return 0;
    const u32 id = p->GetID();
    // Tested before the replacing branch, because ReqQuit raises m_pending itself; tested after
    // it, the flag would refuse the very request being made.
    if (m_pending) return SWorldSendPlayerMsg(id, kMsgBusy), 0;
    if (!m_allowed) return SWorldSendPlayerMsg(id, kMsgNotAllowed), 0;
    if (!CanJoin(p, m_current)) return SWorldSendPlayerMsg(id, kMsgCannotJoin), 0;
    if (m_current) {
        if (!replace) return SWorldSendPlayerMsg(id, kMsgCannotJoin), 0;
        ReqQuit();
    }
    // The display changes only once the call is queued, so a failure here leaves m_current and the
    // mirrored values as they were.
    if (!STaskCallCenter(call, id, activityId, param0, param1)) return SWorldSendPlayerMsg(id, kMsgBusy), 0;
    ChgSignup(activityId, 0);
    Mirror(p, activityId);
    m_pending = 1;
    return 1;
}

i32 SWPlayerSignuper::Quit(const char* call) {
    SPlayer* p = Owner();
    if (!p) return 0;
    if (m_pending) return SWorldSendPlayerMsg(p->GetID(), kMsgBusy), 0;
    if (!m_current) return 0;
    if (!STaskCallCenter(call, p->GetID())) return SWorldSendPlayerMsg(p->GetID(), kMsgBusy), 0;
    // m_current stays set while waiting, so a refused quit has nothing to restore.
    m_pending = 1;
    return 1;
}

i32 SWPlayerSignuper::ReqSignup(u32 activityId, u32 param0, u32 param1, i32 replace) {
    return Signup(kLocalSup, activityId, param0, param1, replace);
}

i32 SWPlayerSignuper::ReqRemoteSignup(u32 activityId, u32 param0, u32 param1, i32 replace) {
    return Signup("CCrossSignupMgr:ReqSup", activityId, param0, param1, replace);
}

i32 SWPlayerSignuper::ReqQuit() { return Quit(kLocalQuit); }

i32 SWPlayerSignuper::ReqRemoteQuit() { return Quit("CCrossSignupMgr:ReqQuit"); }

void SWPlayerSignuper::OnRspSig(u32 activityId) {
    SPlayer* p = Owner();
    if (!p) return;
    // Lowered before the comparison, so a plain confirmation also unblocks the player. If 12 is
    // current, an answer of 12 ends here, while 0 takes the sign-up back.
    m_pending = 0;
    if (activityId == m_current) return;
    ChgSignup(activityId, 0);
    Mirror(p, activityId);
}

void SWPlayerSignuper::OnRspQuit(u32 ok, i32 reason) {
    SPlayer* p = Owner();
    if (!p) return;
    m_pending = 0;
    // A refusal only ends the wait; the sign-up and its buff remain.
    if (!ok) return;
    Mirror(p, 0);
    ChgSignup(0, reason);
}
