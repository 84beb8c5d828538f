/*
 * Carries one player's friend traffic between the client and the center. Client requests are
 * checked here for service state, name, group and pace, then passed on as "CFrdMgr:" calls; what
 * comes back reaches the client as 0x7F records or as script calls. The agent keeps no friend
 * list, only the couple's name and married mark, which the sync and update records maintain and
 * which block adding or removing that friend. Summoning runs over both players: each side takes a
 * status once its call to the center went out, and a refusal is reported through SendCancelSummon.
 */
#include "world/society/wplayer_friendagent.h"

#include <cstring>

#include "core/center_shrdata.h"
#include "core/world_communication.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "platform/time.h"
#include "records/cplayer_shrdata.h"
#include "records/friend_defs.h"
#include "world/combat/npcstatuslist.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/society/society_msg.h"
#include "world/society/wplayer_friendagentmgr.h"
#include "world/statistic/world_statistic.h"
#include "world/task/task_center_call.h"

namespace {

SWPlayerFriendAgent::SClockFn g_clock = nullptr;
u32 NowMs() { return g_clock ? g_clock() : SGetMilliSecondes(); }

// The name limits are compared with strlen, so they count bytes without the end zero: a friend
// name of 16 passes, one of 17 is refused.
constexpr u32 kNameMax = 16, kFeelMax = 32, kWorldGroupNameMax = 9, kLimitCap = 150;
constexpr u32 kSocietyCrossHost = 124;
constexpr u32 kStatFuncAddFriend = 10;

// Null counts as empty, so one !Len test covers both. The strcmp calls that come after such a test
// rely on it and must stay behind it.
u32 Len(const char* s) { return s ? static_cast<u32>(std::strlen(s)) : 0; }
u32 FriendServiceOn() { return SGetCenterComShrData(SCSD_FRIEND_ON) != 0 ? 1 : 0; }
i32 CfgKey(i32 key) { return SGetPlayerComVar(key); }

// Whether the avatar carries the status of that PlayerCfg key (never for a key without a status).
u32 HasCfgStatus(SNpc* npc, i32 key) {
    const i32 tpl = CfgKey(key);
    return tpl > 0 && npc->GetStatusList()->IsHaveStatusByTemplateID(static_cast<u32>(tpl)) ? 1 : 0;
}

// The client's 0x7F records, sent so that their batch is compressed whatever its size.
u32 ToClient(SPlayer* p, const u8* bytes, u32 len) { return p ? p->SendMsgToClient(bytes, len, 1) : 0; }

// A null player drops the call, so the callers can pass Owner() straight in.
template <class... V>
void ClientCall(SPlayer* p, const char* name, V... vals) {
    if (p) SPlayerCompCall(*p, name, vals...);
}

}  // namespace

void SWPlayerFriendAgent::SetClock(SClockFn clock) { g_clock = clock; }

// Tells whether a center message is long enough for its sub in byte 1. Longer messages pass,
// unknown subs do not; the Process methods read at fixed offsets only after this check.
u32 SFriendMsgLenOk(const u8* msg, u32 len) {
    if (!msg || len < 6) return 0;
    switch (msg[1]) {
        // The head length is tested before the two counts in bytes 39 and 40 are read, and those
        // counts then give the full size needed.
        case kFrdMsgSyncAll: return len >= kFrdSyncHead && len >= frd_wire::SyncAllSize(msg[39], msg[40]) ? 1 : 0;
        case kFrdMsgAdd: return len >= kFrdAddSize ? 1 : 0;
        case kFrdMsgUpdate: return len >= kFrdUpdateSize ? 1 : 0;
        default: return 0;
    }
}

SPlayer* SWPlayerFriendAgent::Owner() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->IsValid() ? p : nullptr;
}

void SWPlayerFriendAgent::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    // Starting the pace at now means that paced requests in the first second after Init are
    // refused.
    m_lastReq = NowMs();
    m_couple[0] = 0;
    m_married = 0;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // Puts the friend limit back to the configured base; what ModFriendsLimit added before is gone
    // after this.
    if (p && p->GetShrData()) p->GetShrData()->ChgWorldShrIData(SPSW_FRIEND_LIMIT, CfgKey(PCV_PLAYER_COMMON_FRIEND_BASE_CNT));
}

// One stamp is shared by the paced requests, so creating a group also holds back adding a friend.
// A gap of 1000 ms is refused, 1001 passes, and a refusal leaves the stamp alone.
u32 SWPlayerFriendAgent::ChkOpTime() {
    const u32 now = NowMs();
    // Unsigned difference: survives the clock's wrap.
    if (now - m_lastReq <= 1000) return 0;
    m_lastReq = now;
    return 1;
}

void SWPlayerFriendAgent::Msg(u32 kind) const { SWorldSendFriendMsg(m_owner, kind); }

// Shared by the intimacy and summon requests and the reply to a friend request; it does not touch
// the pace. On the player's own name, notify chooses which code is reported.
u32 SWPlayerFriendAgent::PassesNameChk(SPlayer* p, const char* name, u32 notify) const {
    u32 err = 0;
    if (!FriendServiceOn()) err = friend_op_sysbusy;
    else if (!Len(name)) err = friend_player_notexist;
    else if (std::strcmp(name, p->GetName()) == 0) err = notify ? friend_op_failed : friend_op_sucess;
    else return 1;
    if (err) Msg(err);
    return 0;
}

void SWPlayerFriendAgent::ReqAddFrd(const char* name, u32 group, u32 notify) {
    SPlayer* p = Owner();
    if (!p) return;
    if (SIsCurSvrDataLimit()) return SWorldSendSocietyMsg(m_owner, kSocietyCrossHost, 0);
    // The couple's name is refused before ChkOpTime runs, so this attempt does not use up the
    // second. This answer is sent whatever notify says, unlike the ones below.
    if (m_couple[0] && name && std::strcmp(name, m_couple) == 0) return Msg(friend_op_failed);
    u32 err = 0;
    // ChkOpTime stands first and stamps on success, so an attempt that then fails on the service,
    // the name or the group has still used the second.
    if (!ChkOpTime() || !FriendServiceOn()) err = friend_op_sysbusy;
    else if (!Len(name)) err = friend_player_notexist;
    else if (std::strcmp(name, p->GetName()) == 0) err = friend_op_failed;
    else if (Len(name) > kNameMax) err = friend_player_notexist;
    else if (group == 0) err = friend_op_failed;
    if (err) {
        if (notify) Msg(err);
        return;
    }
    STaskCallCenter("CFrdMgr:ReqAddFrd", p->GetID(), name, group, notify);
    // Counted once the checks have passed, whatever the call to the center returned.
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->UseFunc(kStatFuncAddFriend, p->GetLevel());
}

void SWPlayerFriendAgent::ReplyReqAddFrd(u32 accept, const char* name, u32 group, u32 notify) {
    SPlayer* p = Owner();
    if (!p) return;
    if (!PassesNameChk(p, name, notify)) return;
    STaskCallCenter("CFrdMgr:ReplyReqAddFrd", p->GetID(), accept, name, group, notify);
}

void SWPlayerFriendAgent::ReqRmvFrd(const char* name) {
    SPlayer* p = Owner();
    if (!p) return;
    if (SIsCurSvrDataLimit()) return SWorldSendSocietyMsg(m_owner, kSocietyCrossHost, 0);
    if (m_couple[0] && name && std::strcmp(name, m_couple) == 0) return Msg(friend_str_opresult_end);
    if (!FriendServiceOn()) return Msg(friend_op_sysbusy);
    if (!Len(name)) return Msg(friend_player_notexist);
    if (Len(name) > kNameMax) return Msg(friend_not_added);
    // The pace is asked last here, so a request refused for its name or the service state does not
    // delay the next one.
    if (!ChkOpTime()) return Msg(friend_op_sysbusy);
    STaskCallCenter("CFrdMgr:RmvFrd", p->GetID(), name);
}

void SWPlayerFriendAgent::ReqCrtGrp(const char* name) {
    SPlayer* p = Owner();
    if (!p) return;
    if (!ChkOpTime() || !FriendServiceOn()) return Msg(friend_op_sysbusy);
    // A group name has its own limit of 9 bytes, shorter than the 16 of a player name.
    if (!Len(name) || Len(name) > kWorldGroupNameMax) return Msg(friend_groupname_wrongrule);
    STaskCallCenter("CFrdMgr:CrtGrp", p->GetID(), name);
}

void SWPlayerFriendAgent::ReqRenGrp(u32 group, const char* name) {
    SPlayer* p = Owner();
    if (!p) return;
    if (!ChkOpTime() || !FriendServiceOn()) return Msg(friend_op_sysbusy);
    if (!Len(name)) return Msg(friend_groupname_wrongrule);
    // The groups from kFriendGroupDefault to kFriendGroupContact cannot be renamed; 0 is refused
    // by a test of its own further down.
    if (group >= kFriendGroupDefault && group <= kFriendGroupContact) return Msg(friend_op_failed);
    if (Len(name) > kWorldGroupNameMax) return Msg(friend_groupname_wrongrule);
    if (group == 0) return Msg(friend_op_failed);
    STaskCallCenter("CFrdMgr:RenGrp", p->GetID(), group, name);
}

void SWPlayerFriendAgent::ReqDelGrp(u32 group) {
    SPlayer* p = Owner();
    if (!p) return;
    if (!ChkOpTime() || !FriendServiceOn()) return Msg(friend_op_sysbusy);
    // One comparison covers group 0 and all groups up to kFriendGroupContact; only those above it
    // can be deleted.
    if (group <= kFriendGroupContact) return Msg(friend_op_failed);
    STaskCallCenter("CFrdMgr:DelGrp", p->GetID(), group);
}

void SWPlayerFriendAgent::ReqSetFeel(const char* text) {
    SPlayer* p = Owner();
    if (!p || !text) return;
    // Null was dropped above, but an empty text passes and is sent on. Neither the pace nor the
    // service switch is asked.
    if (Len(text) > kFeelMax) return Msg(friend_feel_too_long);
    STaskCallCenter("CFrdMgr:ChgF", p->GetID(), text);
}

void SWPlayerFriendAgent::ReqAddContacter(const char* name) {
    SPlayer* p = Owner();
    // Refusals are silent here, and the length test has to come before strcmp because name may be
    // null.
    if (!p || !FriendServiceOn() || !Len(name) || std::strcmp(name, p->GetName()) == 0) return;
    STaskCallCenter("CFrdMgr:ReqAddContacter", p->GetID(), name);
}

void SWPlayerFriendAgent::RspSetPreventUnFam(u32 flag) {
    if (SPlayer* p = Owner()) STaskCallCenter("CFrdMgr:SetPreventUnFam", p->GetID(), flag);
}

void SWPlayerFriendAgent::ReqImtAction(const char* name, u32 notify) {
    SPlayer* p = Owner();
    if (!p) return;
    if (!PassesNameChk(p, name, notify)) return;
    STaskCallCenter("CFrdMgr:ReqImtAction", p->GetID(), name, notify);
}

void SWPlayerFriendAgent::ReplyReqImtAction(u32 accept, const char* name, u32 requesterId, u32 notify) {
    SPlayer* p = Owner();
    if (!p) return;
    if (!PassesNameChk(p, name, notify)) return;
    STaskCallCenter("CFrdMgr:ReplyReqImtAction", p->GetID(), accept, name, requesterId, notify);
}

// Checks the summoning side. Except for a missing avatar, each refusal tells the player why, so
// ReqSummon adds no message of its own.
u32 SWPlayerFriendAgent::CanSummon() {
    SPlayer* p = Owner();
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc) return 0;
    if (HasCfgStatus(npc, PCV_PLAYER_FRD_SUMMON_STATUS_ID)) {
        Msg(friend_already_summoning);
        return 0;
    }
    if (p->IsActionEnabled(SPAT_FRIEND_SUMMON) && !p->IsBusy()) return 1;
    Msg(friend_op_failed);
    return 0;
}

// Checks the side that would be moved. It stays silent, and ReplyReqSummon sends the message.
u32 SWPlayerFriendAgent::CanTrans() {
    SPlayer* p = Owner();
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc || !p->IsActionEnabled(SPAT_FRIEND_TRANS) || p->IsBusy()) return 0;
    return HasCfgStatus(npc, PCV_PLAYER_FRD_TRANS_STATUS_ID) ? 0 : 1;
}

void SWPlayerFriendAgent::ReqSummon(const char* name, u32 notify) {
    SPlayer* p = Owner();
    if (!p) return;
    if (!PassesNameChk(p, name, notify)) return;
    if (!CanSummon() || !p->GetNpc()) return;
    // The summoner's status is set only when the call went out; otherwise the player would be
    // marked as summoning with no request under way, and CanSummon would refuse the next try.
    if (STaskCallCenter("CFrdMgr:ReqSummon", p->GetID(), name, notify)) ChgSumSta(1, 1);
}

void SWPlayerFriendAgent::ReplyReqSummon(u32 accept, const char* name, u32 summonerId, u32 notify) {
    SPlayer* p = Owner();
    if (!p || !p->GetNpc()) return;
    // Reason 1 stands for a target who declined. Reason 2 below is used when the target cannot be
    // moved now or the call to the center failed.
    if (!accept) return SendCancelSummon(summonerId, p->GetID(), 1);
    // Time has passed since OnReqSummon asked the player, so the conditions are tested afresh, now
    // including the transfer status.
    if (!CanTrans()) {
        Msg(friend_op_failed);
        return SendCancelSummon(summonerId, p->GetID(), 2);
    }
    if (!STaskCallCenter("CFrdMgr:ReplyReqSummon", p->GetID(), accept, name ? name : "", summonerId, notify))
        return SendCancelSummon(summonerId, p->GetID(), 2);
    // Side 0 marks the target, and only after the acceptance went out, so the failure paths above
    // have no status to take back.
    ChgSumSta(0, 1);
}

// The next four are content only: a client's script call would otherwise pick any intimacy, relation or limit.
void SWPlayerFriendAgent::AddIntimity(const char* name, i32 change) {
    SPlayer* p = Owner();
    if (!p || SIsInClientCall()) return;
    if (!FriendServiceOn()) return Msg(friend_op_sysbusy);
    if (!Len(name)) return Msg(friend_player_notexist);
    // Both sides are named by player name here, where most other calls give the owner's id.
    STaskCallCenter("CFrdMgr:AddIntimity", p->GetName(), name, change);
}

void SWPlayerFriendAgent::ReqAddAppendRelation(const char* name, u32 relation) {
    SPlayer* p = Owner();
    // Only relations 0 and 1 are taken; anything else ends without a message.
    if (!p || relation >= 2 || SIsInClientCall()) return;
    if (!Len(name)) return Msg(friend_player_notexist);
    if (std::strcmp(name, p->GetName()) == 0) return Msg(friend_op_failed);
    if (Len(name) > kNameMax) return Msg(friend_player_notexist);
    // Goes through the world's agent manager, with the other player's name first and the owner's
    // second.
    if (SWorldFriendAgentMgr* m = SGetWorldFriendAgentMgr()) m->AddAppendRelation(name, p->GetName(), relation);
}

void SWPlayerFriendAgent::ReqRmvAppendRelation(const char* name, u32 relation) {
    SPlayer* p = Owner();
    if (!p || relation >= 2 || SIsInClientCall()) return;
    // Removing is paced while adding is not, and the stamp is used up even when the name is
    // refused below.
    if (!ChkOpTime()) return Msg(friend_op_sysbusy);
    if (!Len(name)) return Msg(friend_player_notexist);
    if (std::strcmp(name, p->GetName()) == 0) return Msg(friend_op_failed);
    if (Len(name) > kNameMax) return Msg(friend_player_notexist);
    if (SWorldFriendAgentMgr* m = SGetWorldFriendAgentMgr()) m->RmvAppendRelation(name, p->GetName(), relation);
}

void SWPlayerFriendAgent::ModFriendsLimit(i32 change) {
    SPlayer* p = Owner();
    if (!p || !p->GetShrData() || SIsInClientCall()) return;
    SCWPlayerShrData* shr = p->GetShrData();
    // Adding as u32 keeps an overflow defined, and negative changes still work: 50 with -10 wraps
    // round to 40. Above 150 the result is cut, so 140 with 20 gives 150.
    i32 v = static_cast<i32>(static_cast<u32>(shr->GetWorldShrIData(SPSW_FRIEND_LIMIT)) + static_cast<u32>(change));
    if (v > static_cast<i32>(kLimitCap)) v = kLimitCap;
    shr->ChgWorldShrIData(SPSW_FRIEND_LIMIT, v);
}

i32 SWPlayerFriendAgent::GetFriendCnt() const {
    SPlayer* p = Owner();
    // Reads the number the center keeps in the shared data; 0 also stands for no valid player or
    // no shared data.
    return p && p->GetShrData() ? p->GetShrData()->GetCenterShrIData(SPSC_FRIEND_NUM) : 0;
}

void SWPlayerFriendAgent::OnChgNpcCoupleName(const char* name, u32 broadcast) {
    SPlayer* p = Owner();
    if (SNpc* npc = p ? p->GetNpc() : nullptr) npc->ChgCoupleName(name ? name : "", broadcast);
}

void SWPlayerFriendAgent::SetCouple(const char* name, u32 married) {
    // Clearing first leaves no tail of a longer old name. For the same reason name must not point
    // into m_couple, and it must not be null.
    std::memset(m_couple, 0, sizeof m_couple);
    std::strncpy(m_couple, name, kNameMax);
    m_married = married;
}

void SWPlayerFriendAgent::CenterDataReady() {
    SPlayer* p = Owner();
    if (!p) return;
    // Holds the player in loading until the friend data is there. ProcessSyncAll lowers the
    // counter again, so the two must stay paired.
    p->IncCounter(SPC_LOADING, 1);
    STaskCallCenter("CFrdMgr:GainDta", p->GetID());
}

void SWPlayerFriendAgent::ProcessSyncAll(const u8* msg, u32 len) {
    SPlayer* p = Owner();
    if (!p || !SFriendMsgLenOk(msg, len) || msg[1] != kFrdMsgSyncAll) return;
    // Each count is a single byte, so 255 groups and 255 friends are the most a message can hold,
    // and the buffer below is sized for exactly that.
    const u32 g = msg[39], f = msg[40];
    const u32 body = kFrdGroupRecSize * g + kFrdEntrySize * f;
    // Kept per thread rather than on the stack because of its size; the next sync on the same
    // thread overwrites it.
    static thread_local u8 out[37 + kFrdGroupRecSize * 255 + kFrdEntrySize * 255];
    out[0] = 0x7F;
    out[1] = 0;
    out[2] = static_cast<u8>(g);
    out[3] = static_cast<u8>(f);
    // The counts move to bytes 2 and 3, so the 33 bytes from 6 to 38 land at 4 to 36 and the
    // records can follow at 37.
    std::memcpy(out + 4, msg + 6, 33);
    // Ends the copied text whatever the center put in its last byte.
    out[36] = 0;
    const u8* friends = msg + kFrdSyncHead + kFrdGroupRecSize * g;
    for (u32 i = 0; i < f; ++i) {
        const u8* r = friends + kFrdEntrySize * i;
        // One byte more than the 16 copied and zeroed beforehand, so a name that fills its field
        // still has an end.
        char name[17] = {};
        std::memcpy(name, r, 16);
        // Byte 27 of a record is the relation: 4 and 5 both name the couple, and 5 also means
        // married. The cached name is dropped when that same friend now shows another relation.
        if (r[27] == 4 || r[27] == 5) SetCouple(name, r[27] == 5 ? 1 : 0);
        else if (m_couple[0] && std::strcmp(name, m_couple) == 0) m_couple[0] = 0;
    }
    std::memcpy(out + 37, msg + kFrdSyncHead, body);
    ToClient(p, out, 37 + body);
    // Reached only for a message that passed the checks; a refused one leaves the loading counter
    // raised.
    p->DecCounter(SPC_LOADING, 1);
}

void SWPlayerFriendAgent::ProcessAddFriend(const u8* msg, u32 len) {
    SPlayer* p = Owner();
    if (!p || !SFriendMsgLenOk(msg, len) || msg[1] != kFrdMsgAdd) return;
    u8 out[2 + kFrdEntrySize] = {0x7F, 1};
    std::memcpy(out + 2, msg + 6, kFrdEntrySize);
    // The name starts at byte 2 of the record, so its end falls on byte 18.
    out[2 + 16] = 0;
    if (SNpc* npc = p->GetNpc()) {
        npc->GetStatusList()->OnCommonEvent(2, 0, 0);
        // The status is optional: a setting of 0 or less adds none, and the record still goes to
        // the client.
        if (const i32 st = CfgKey(PCV_PLAYER_FRIENDCHG_EVENT); st > 0) npc->AddStatusTo(npc, static_cast<u32>(st), 0u, -2);
    }
    ToClient(p, out, sizeof out);
}

void SWPlayerFriendAgent::ProcessUpdateFriend(const u8* msg, u32 len) {
    SPlayer* p = Owner();
    if (!p || !SFriendMsgLenOk(msg, len) || msg[1] != kFrdMsgUpdate) return;
    // Two head bytes, 17 of name and 14 of values: 2 + 17 + 14 = 33. The number at message byte 29
    // lands on byte 25.
    u8 out[33] = {0x7F, 2};
    std::memcpy(out + 2, msg + 6, 17);
    out[2 + 16] = 0;
    std::memcpy(out + 19, msg + 23, 14);
    // Points at the copy, whose end was just set at byte 18, so the compares and SetCouple below
    // do not depend on the message being ended.
    const char* name = reinterpret_cast<const char*>(out + 2);
    const u8 appellation = msg[29];
    if (appellation == 4) {
        // With relation 4 a name already kept stays, and only the married mark falls. The avatar
        // is renamed just when the name is new.
        if (!m_couple[0]) {
            SetCouple(name, 0);
            OnChgNpcCoupleName(m_couple, 0);
        }
        m_married = 0;
    } else if (appellation == 5) {
        // Relation 5 replaces the kept name without asking, then shows it on the avatar.
        SetCouple(name, 1);
        OnChgNpcCoupleName(m_couple, 0);
    } else if (m_couple[0] && std::strcmp(name, m_couple) == 0) {
        m_couple[0] = 0;
    }
    ToClient(p, out, sizeof out);
}

// From here to SetPreventSuc the center's news is passed to client script functions unchecked; a
// null name becomes an empty one.
void SWPlayerFriendAgent::OnReqAddFrd(const char* name) { ClientCall(Owner(), "FOnReqAddFrd", name ? name : ""); }
void SWPlayerFriendAgent::OnReqImtAction(const char* name, u32 id) {
    ClientCall(Owner(), "FOnReqImtAction", name ? name : "", id);
}
void SWPlayerFriendAgent::CrtGrp(u32 group, const char* name) { ClientCall(Owner(), "FCrtGrp", group, name ? name : ""); }
void SWPlayerFriendAgent::RenGrp(u32 group, const char* name) { ClientCall(Owner(), "FRenGrp", group, name ? name : ""); }
void SWPlayerFriendAgent::DelGrp(u32 group) { ClientCall(Owner(), "FDelGrp", group); }
void SWPlayerFriendAgent::RmvFrd(const char* name) { ClientCall(Owner(), "FRmvFrd", name ? name : ""); }
void SWPlayerFriendAgent::ChgGrp(const char* name, u32 group) { ClientCall(Owner(), "FChgGrp", name ? name : "", group); }
void SWPlayerFriendAgent::SetPreventSuc(u32 flag) { ClientCall(Owner(), "FSetPvtSuc", flag); }

void SWPlayerFriendAgent::OnReqSummon(const char* name, u32 summonerId) {
    SPlayer* p = Owner();
    if (!p) return;
    // A player who cannot be moved is not asked at all, and the summon is cancelled with reason 0.
    // The transfer status is left to CanTrans at the reply.
    if (p->IsActionEnabled(SPAT_FRIEND_TRANS) && !p->IsBusy()) ClientCall(p, "FOnReqSummon", name ? name : "", summonerId);
    else SendCancelSummon(summonerId, p->GetID(), 0);
}

void SWPlayerFriendAgent::ChgSumSta(u32 side, u32 on) {
    SPlayer* p = Owner();
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc) return;
    // A side other than 0 is the summoner, 0 the target. Each has its own configured status, and a
    // setting of 0 or less turns the marking off.
    const i32 tpl = CfgKey(side ? PCV_PLAYER_FRD_SUMMON_STATUS_ID : PCV_PLAYER_FRD_TRANS_STATUS_ID);
    if (tpl <= 0) return;
    if (on) npc->GetStatusList()->AddStatus(npc->GetIndex(), static_cast<u32>(tpl));
    else npc->GetStatusList()->RmvStatusByTemplateID(static_cast<u32>(tpl));
}

// Names both players by id and only informs the center; no status is changed here.
void SWPlayerFriendAgent::SendCancelSummon(u32 summonerId, u32 targetId, u32 reason) {
    STaskCallCenter("CFrdMgr:CancelSummon", summonerId, targetId, reason);
}
