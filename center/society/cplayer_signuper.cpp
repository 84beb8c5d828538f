/*
 * Keeps a player's sign-up record and tells the sign-up manager, and the parent for a remote
 * sign-up, when the player leaves.
 */
#include "center/society/cplayer_signuper.h"

#include "center/society/center_signupmgr.h"
#include "center/society/center_society_modules.h"
#include "platform/time.h"

void SCPlayerSignuper::Init(ICPlayer* owner) {
    m_owner = owner;
    m_joinedAt = 0;
    m_current = 0;
    ClearParam();
    m_remote = 0;
}

void SCPlayerSignuper::Unit() {
    // Must run before the fields are cleared, since Forget needs both the owner and the project.
    if (m_current && m_owner)
        if (SCenterSignupMgr* mgr = SGetCenterSignupMgr()) mgr->Forget(m_owner, m_current);
    m_owner = nullptr;
    m_current = 0;
    m_remote = 0;
}

void SCPlayerSignuper::Signup(u32 id) {
    m_current = id;
    if (id) m_joinedAt = SGetMilliSecondes();
}

void SCPlayerSignuper::Quit() {
    m_current = 0;
    ClearParam();
    m_joinedAt = 0;
}

// Unsigned subtraction survives a wrap of the clock: joined at 4294967290 and read at 10 gives 16.
u32 SCPlayerSignuper::GetCurSignupWaitTime() const { return m_joinedAt ? SGetMilliSecondes() - m_joinedAt : 0; }

void SCPlayerSignuper::Offline() {
    if (!m_owner) return;
    if (m_remote) SCrossCallParent("CCrossSignupMgr:OnPlayerOffline", m_owner->GetRoleName());
    if (SCenterSignupMgr* mgr = SGetCenterSignupMgr()) mgr->OnPlayerOffline(m_owner);
}
