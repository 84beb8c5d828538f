/*
 * Sorts the owner's accumulated online seconds into a state and times the banners that go with it.
 * Active takes the seconds from GetAccTime, ChgState clears the report time when the state
 * differs, ChkCanReport tests the interval and stamps now, and Report then replaces that stamp
 * with the moment the threshold was reached. That order matters: the banner interval is looked up
 * by the state just set.
 */
#include "world/player/wplayer_antienthral.h"

#include "core/server_interface_imp.h"
#include "world/player/player.h"

namespace {

constexpr u32 kFullTime = 18000;
// Seconds that must be exceeded between two reports, indexed by m_state, so the order has to
// follow SAntithralState.
constexpr u32 kInterval[4] = {1000, 3600, 1800, 900};

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

}  // namespace

void SWPlayerAntienthral::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_state = SATS_UNSET;
    m_lastReport = 0;
}

void SWPlayerAntienthral::Unit() {
    m_owner = -1;
    m_state = SATS_NORMAL;
}

u32 SWPlayerAntienthral::GetAccTime() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SCWPlayerShrData* sh = p ? p->GetShrData() : nullptr;
    if (!sh) return 0;
    return kFullTime - static_cast<u32>(sh->GetCenterShrIData(SPSC_ANTIENTHRAL_LEFT)) + p->GetOnlineTime();
}

void SWPlayerAntienthral::Active() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SCWPlayerShrData* sh = p ? p->GetShrData() : nullptr;
    if (!sh || sh->GetCenterShrIData(SPSC_AUTH) != 0) return;
    // T is signed: an allowance above 18000 counts as time still to come.
    const i32 t = static_cast<i32>(GetAccTime());
    ChgState(t <= 10799 ? SATS_NORMAL : t < 18000 ? SATS_HALF : SATS_ZERO);
    if (!ChkCanReport()) return;
    switch (m_state) {
        case SATS_NORMAL:
            if (t / 3600 == 1) Report(3600, 1400);
            else if (t / 3600 == 2) Report(7200, 1497);
            break;
        case SATS_HALF:
            Report((t / 1800) * 1800, 1402);
            break;
        case SATS_ZERO:
            Report((t / 900) * 900, 1403);
            break;
        default:
            break;
    }
}

void SWPlayerAntienthral::ChgState(SAntithralState state) {
    if (state == m_state) return;
    m_state = state;
    m_lastReport = 0;
}

u32 SWPlayerAntienthral::ChkCanReport() {
    u32 now = Now();
    if (now - m_lastReport <= kInterval[m_state < 4 ? m_state : 0]) return 0;
    m_lastReport = now;
    return 1;
}

void SWPlayerAntienthral::Report(int at, unsigned int stringId) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SCWPlayerShrData* sh = p ? p->GetShrData() : nullptr;
    if (!sh) return;
    // The Unix time at which T reached at.
    u32 left = static_cast<u32>(sh->GetCenterShrIData(SPSC_ANTIENTHRAL_LEFT));
    // Works out as now - (T - at). With T 11000 and at 10800 the stamp lies 200 seconds back, so
    // the next half-state banner is due once T passes 12600.
    m_lastReport = static_cast<u32>(at) - (kFullTime - left) + (Now() - p->GetOnlineTime());
    p->ShowBanner(stringId, 120, 0, "", "", "", "", 3, 5, 0, 0);
}
