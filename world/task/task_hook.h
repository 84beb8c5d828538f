// The task hooks' world end: a hook call with the player as its first argument.
#pragma once
#include <optional>

#include "records/task_hook.h"

class SPlayer;

// The player as the first argument of a hook.
inline STaskHook& WithTaskPlayer(STaskHook& h, SPlayer* p) { return h.Obj(p, "SPlayer"); }

// One hook called for one player's notes in turn: the hook, its self and the player are pushed once and
// copied for each call, and looked up again only after a chunk has loaded or run in the state.
class STaskNoteHook {
public:
    STaskNoteHook(const char* hook, SPlayer* p) : m_hook(hook), m_player(p) {}
    // The hook armed for the next call: push the note's arguments, then Call.
    STaskHook& Next() {
        if (!m_h || m_h->Stale()) {
            m_h.reset();
            // Keep arms the first call itself.
            return WithTaskPlayer(m_h.emplace(m_hook), m_player).Keep();
        }
        return m_h->Again();
    }

private:
    const char* m_hook;
    SPlayer* m_player;
    std::optional<STaskHook> m_h;
};
