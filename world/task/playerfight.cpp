/*
 * Carries a duel invitation from request to answer between two players of this world. Invite marks
 * both sides at once, each with the other's id, and ReplyInvite accepts an answer only while those
 * two ids still point at each other. The checks return the index of a fight message, with 0 as the
 * pass value, and Msg shows it. An accepted duel is handed to the center, after which both sides
 * are cleared here.
 */
#include "world/task/playerfight.h"

#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "platform/time.h"
#include "world/map/map.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/task/task_center_call.h"

namespace {

constexpr u32 kFightCategory = 15;

SPlayerFight::SClockFn g_seconds = nullptr;
SPlayerFight::SClockFn g_millis = nullptr;

u32 Now() { return g_seconds ? g_seconds() : static_cast<u32>(SUnixTimeStamp()); }
u32 NowMs() { return g_millis ? g_millis() : SGetMilliSecondes(); }

i32 MinLevel() {
    const SPlayerCfg* cfg = SGetPlayerCfg();
    // Without a configuration the minimum is -1, which lets through a player of level 0 or above.
    return cfg ? cfg->Get(SPCS_BATTLEATTR, PBA_PLAYER_BATTLE_LV) : -1;
}

// 5 unless both avatars stand on maps of one template.
u32 SameMapTemplate(SPlayer* a, SPlayer* b) {
    // A player without a map gets the same refusal as one on a different template.
    SMap* ma = a->GetMap();
    SMap* mb = b->GetMap();
    return ma && mb && ma->GetTemplateID() == mb->GetTemplateID() ? 0 : 5;
}

u32 Levels(SPlayer* self, SPlayer* other) {
    const i32 min = MinLevel();
    if (self->GetLevel() < min) return 3;
    if (other->GetLevel() < min) return 4;
    return 0;
}

void Msg(SPlayer* p, u32 index) {
    if (p && index) SWorldSendFightMsg(p->GetIndex(), static_cast<i32>(index), 0);
}

}  // namespace

void SWorldSendFightMsg(i32 playerSlot, i32 index, i32 arg) {
    SPlayer* p = SGetPlayerByIndex(playerSlot);
    SStringRes* res = SGetStringRes();
    if (!p || !res) return;
    p->GetChater().SysMsgID(res->FightStringID(index), static_cast<u32>(index), kFightCategory, "", "", "", "", 0,
                            2000, 1, arg);
}

void SPlayerFight::SetClocks(SClockFn seconds, SClockFn millis) {
    g_seconds = seconds;
    g_millis = millis;
}

void SPlayerFight::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_state = None;
    m_time = 0;
    m_lastReq = 0;
    m_partner = 0;
}

SPlayer* SPlayerFight::Owner() const { return m_owner >= 0 ? SGetPlayerByIndex(m_owner) : nullptr; }

void SPlayerFight::ClearInviteState() {
    m_state = None;
    m_time = 0;
    m_partner = 0;
}

// Starts the expiry time of this side alone; each side later lapses through its own Active.
void SPlayerFight::Set(u32 state, u32 partner) {
    m_state = state;
    m_time = Now();
    m_partner = partner;
}

u32 SPlayerFight::ChkOpTime() {
    const u32 now = NowMs();
    // The signed difference keeps working when the millisecond clock wraps. After an accepted
    // request at 1000, one at 1200 is refused and one at 1201 passes. A refused request leaves
    // m_lastReq alone, so repeated tries do not lengthen the wait.
    if (static_cast<i32>(now - (m_lastReq + kPaceMs)) <= 0) return 0;
    m_lastReq = now;
    return 1;
}

u32 SPlayerFight::ChkCanInvite(SPlayer* target) {
    if (!target) return 5;
    SPlayer* self = Owner();
    if (!self) return 1;
    // The order decides which message the inviter sees: own state first, then the target's, then
    // the levels and last the maps.
    if (m_state == Inviting) return 6;
    if (m_state == Invited) return 7;
    const u32 other = target->GetFight().GetState();
    if (other == Inviting) return 8;
    if (other == Invited) return 9;
    if (u32 lv = Levels(self, target)) return lv;
    return SameMapTemplate(self, target);
}

u32 SPlayerFight::ChkCanFight(SPlayer* inviter) {
    if (!inviter) return 5;
    SPlayer* self = Owner();
    if (!self) return 1;
    // Both sides must still hold their state, because either one may have lapsed since the
    // invitation. ReplyInvite therefore clears the states only after this check.
    if (m_state == None || inviter->GetFight().GetState() == None) return 1;
    if (u32 lv = Levels(self, inviter)) return lv;
    return SameMapTemplate(self, inviter);
}

void SPlayerFight::Invite(SPlayer* target) {
    SPlayer* self = Owner();
    if (u32 why = ChkCanInvite(target)) return Msg(self, why);
    Set(Inviting, target->GetID());
    target->GetFight().Set(Invited, self->GetID());
    SPlayerClientCall("OnReqFight").Val(self->GetName()).SendTo(target);
}

void SPlayerFight::ReqFight(u32 targetPlayerId) {
    SPlayer* self = Owner();
    if (!self) return;
    if (targetPlayerId == 0) return Msg(self, 5);
    // Comes after the empty check, so a request without a target does not use up the pace, while
    // one for a player who is not found does.
    if (!ChkOpTime()) return Msg(self, 2);
    SPlayerSet* set = SGetPlayerSet();
    Invite(set ? set->FindPlayer(targetPlayerId) : nullptr);
}

void SPlayerFight::ReqFightByName(const char* name) {
    SPlayer* self = Owner();
    if (!self) return;
    if (!name || !name[0]) return Msg(self, 5);
    if (!ChkOpTime()) return Msg(self, 2);
    SPlayerSet* set = SGetPlayerSet();
    Invite(set ? set->FindPlayerByName(name) : nullptr);
}

void SPlayerFight::ReplyInvite(const char* inviterName, u32 accept) {
    SPlayer* self = Owner();
    if (!self) return;
    if (!inviterName || !inviterName[0]) return Msg(self, 5);
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* inviter = set ? set->FindPlayerByName(inviterName) : nullptr;
    if (!inviter) {
        // The inviter is not in this world's player set, so its side cannot be cleared directly.
        // The center gets its name together with this player's id.
        STaskCallCenter("CFightMgr:RspClearState", inviterName, self->GetID());
        Msg(self, 5);
        ClearInviteState();
        return;
    }
    SPlayerFight& other = inviter->GetFight();
    if (m_partner != inviter->GetID() || other.m_partner != self->GetID()) return Msg(self, 1);
    if (accept) {
        if (u32 why = ChkCanFight(inviter))
            Msg(self, why);
        else
            STaskCallCenter("CFightMgr:RspToFightMap", self->GetID(), inviter->GetID());
    } else {
        Msg(inviter, 10);
    }
    // Both sides are cleared even when ChkCanFight refused the acceptance, so another try needs a
    // new invitation.
    other.ClearInviteState();
    ClearInviteState();
}

void SPlayerFight::Active() {
    // A time of 0 means no invitation. One made at 1000 still stands at 1060 and lapses at 1061.
    if (m_time != 0 && Now() > m_time + kExpirySeconds) ClearInviteState();
}

void SPlayerFight::ClearBy(u32 requesterId) {
    if (requesterId != 0 && m_partner == requesterId) ClearInviteState();
}
