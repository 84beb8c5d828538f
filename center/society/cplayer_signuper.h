// A center player's current sign-up: the local project it is in with the time it joined and its two parameters,
// or the flag that it is signed up on the cross server. Center runner only.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"

class SCPlayerSignuper {
public:
    void Init(ICPlayer* owner);
    // The record goes away: a project still holding the player lets it go without hooks or messages.
    void Unit();

    // The current project; when id is nonzero the join time is taken.
    void Signup(u32 id);
    // No project, no parameters, no join time.
    void Quit();
    void ClearParam() { m_params[0] = m_params[1] = 0; }
    void SetCurSignupParam(u32 index, u32 value) {
        if (index < 2) m_params[index] = value;
    }
    u32 GetCurSignupParam(u32 index) const { return index < 2 ? m_params[index] : 0; }
    // Milliseconds since joining; 0 when not signed up.
    u32 GetCurSignupWaitTime() const;
    u32 GetCurSignup() const { return m_current; }
    void RemoteSignup() { m_remote = 1; }
    void QuitRemote() { m_remote = 0; }
    u32 IsRemoteSignuping() const { return m_remote; }
    // At logout: the parent hears of a cross-server sign-up first, then the local project lets the player go.
    void Offline();
    ICPlayer* GetOwner() const { return m_owner; }

private:
    ICPlayer* m_owner = nullptr;
    u32 m_joinedAt = 0;
    u32 m_current = 0;
    u32 m_params[2] = {};
    u32 m_remote = 0;
};
