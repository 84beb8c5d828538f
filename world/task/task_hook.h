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
    // The player given as the box a registry reference holds (boxRef, kept by the caller); as p when boxRef
    // is LUA_NOREF.
    STaskNoteHook(const char* hook, i32 boxRef, SPlayer* p)
        : m_hook(hook), m_player(p), m_boxRef(boxRef), m_byRef(boxRef != LUA_NOREF ? 1 : 0) {}
    // The hook armed for the next call: push the note's arguments, then Call.
    STaskHook& Next() {
        if (!m_h || m_h->Stale()) {
            m_h.reset();
            // Keep arms the first call itself.
            STaskHook& h = m_h.emplace(m_hook);
            return (m_byRef ? h.Ref(m_boxRef) : WithTaskPlayer(h, m_player)).Keep();
        }
        return m_h->Again();
    }

private:
    const char* m_hook;
    SPlayer* m_player = nullptr;
    i32 m_boxRef = LUA_NOREF;
    u32 m_byRef = 0;
    std::optional<STaskHook> m_h;
};
