/*
 * Keeps the votes a player has given and counts those received. A vote touches two components: the
 * voter's adds the votee to its list, then calls the votee's own component, which changes its
 * counter. Withdrawing takes the same path with -1.
 */
#include "world/society/player_vote.h"

#include <algorithm>

#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/society/society_msg.h"

i32 g_PlayerVoteCntMax = 1;

namespace {

constexpr i32 kSocRefused = 1;
constexpr i32 kMonitorVote = 16;

SPlayer* Valid(i32 index) {
    SPlayer* p = SGetPlayerByIndex(index);
    return p && p->IsValid() ? p : nullptr;
}
// Id 0 is never looked up. A votee not found on this world makes GetVoteState answer 1.
SPlayer* Here(u32 id) {
    SPlayerSet* set = SGetPlayerSet();
    return set && id ? set->FindPlayer(id) : nullptr;
}

}  // namespace

void SPlayerVote::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_votees.clear();
    m_received = 0;
}

u32 SPlayerVote::GetVoteState(i32 kind, u32 votee) const {
    // The size is compared as a signed i64, so a maximum of 0 or less refuses every vote.
    if (kind != 0 || !Here(votee) || static_cast<i64>(m_votees.size()) >= g_PlayerVoteCntMax) return 1;
    return m_votees.empty() ? 0 : 2;
}

void SPlayerVote::RspVote(i32 kind, u32 votee) {
    if (kind != 0 || GetVoteState(kind, votee) != 0) return SWorldSendSocietyMsg(m_owner, kSocRefused, 0);
    AddVotee(kind, votee);
    SPlayer* me = Valid(m_owner);
    if (SPlayer* v = Here(votee)) v->GetVote().RecvVote(kind, me ? me->GetPlayerId() : 0);
}

void SPlayerVote::RspCancelVote(i32 kind, u32 votee) {
    if (kind != 0 || GetVoteState(kind, votee) != 2) return SWorldSendSocietyMsg(m_owner, kSocRefused, 0);
    DelVotee(kind, votee);
    SPlayer* me = Valid(m_owner);
    if (SPlayer* v = Here(votee)) v->GetVote().RecvCancelVote(kind, me ? me->GetPlayerId() : 0);
}

void SPlayerVote::AddVotee(i32 kind, u32 votee) {
    if (kind != 0) return;
    m_votees.push_back(votee);
    if (SPlayer* p = Valid(m_owner)) SPlayerCompCall(*p, "AddVote", kind, votee);
}

void SPlayerVote::DelVotee(i32 kind, u32 votee) {
    if (kind != 0) return;
    auto it = std::find(m_votees.begin(), m_votees.end(), votee);
    // Only the first match is erased; the content script is told even when there was none.
    if (it != m_votees.end()) m_votees.erase(it);
    if (SPlayer* p = Valid(m_owner)) SPlayerCompCall(*p, "DelVote", kind, votee);
}

void SPlayerVote::RecvVote(i32 kind, u32) {
    if (kind == 0) Received(1);
}

void SPlayerVote::RecvCancelVote(i32 kind, u32) {
    if (kind == 0) Received(-1);
}

void SPlayerVote::Received(i32 delta) {
    m_received += delta;
    // Triggered after the change, so a reader sees the new count.
    if (SPlayer* p = Valid(m_owner)) p->TriggerMonitorDataChg(kMonitorVote);
}
