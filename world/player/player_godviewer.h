// The player's spectator view: while viewing, the player's avatar is invisible and follows another actor of
// the same map, which the client shows. Scripts switch it on (Enable) and focus it. A plain member of the
// player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SNpc;

class SPlayerGodViewer {
public:
    // Binds the component to the player of that pool index (disabled, not viewing) / stops any view and
    // releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    void Enable(u32 on) { m_enabled = on; }
    u32 IsEnabled() const { return m_enabled; }
    // Only when enabled, with an avatar, for another live actor on the avatar's map: ends a current view,
    // hides the avatar, forbids action 0 and sends "Godfocus"(the actor's unique id).
    void Focus(SNpc* actor);
    // The 1-per-second tick: while the watched actor is still on the avatar's map, the avatar goes to it.
    void Active();
    // While viewing and with an avatar: shows the avatar, allows action 0, sends "StopView"(nil).
    void StopView();
    u32 IsViewing() const { return m_viewing; }
    u32 GetFocusId() const { return m_focusId; }

private:
    // The watched actor when it still lives with its unique id on the avatar's map; else null.
    SNpc* Watched() const;

    u32 m_enabled = 0;
    u32 m_viewing = 0;
    u32 m_focusId = 0;
    i32 m_focusIndex = -1;
    i32 m_owner = -1;
};
