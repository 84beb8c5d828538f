// The dialogue state of an actor that SNpc carries (its dialogues themselves are in npc_dialog.cpp): the
// dialogue time and id taken from its template, how many players talk to it and how many dialogues with it
// were cancelled. Used on the runner of the actor's world.
#pragma once
#include "platform/base.h"

class SNpcTalk {
public:
    // Milliseconds a dialogue with this actor takes before it opens (0: at once), and the dialogue it opens.
    u32 GetDialgTime() const { return m_dlgTime; }
    void SetDialgTime(u32 ms) { m_dlgTime = ms; }
    u32 GetDialogId() const { return m_dlgId; }
    void SetDialogId(u32 id) { m_dlgId = id; }
    // The count of players in dialogue with the actor; it never drops below 0.
    void ModDialgueRef(int delta) {
        m_dlgRef += delta;
        if (m_dlgRef < 0) m_dlgRef = 0;
    }
    i32 GetDialgueRef() const { return m_dlgRef; }
    // Dialogues of players with the actor that were cancelled before they opened.
    u32 GetDialogCancelCnt() const { return m_dlgCancels; }

protected:
    void CountDialogCancel() { ++m_dlgCancels; }

private:
    u32 m_dlgTime = 0;
    u32 m_dlgId = 0;
    i32 m_dlgRef = 0;
    u32 m_dlgCancels = 0;
};
