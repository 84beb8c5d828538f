// Stand-in for the NPC subsystem's dialogue state of an actor, as the player's dialogue and delayed actions use
// it: the dialogue time and the dialogue an NPC opens, whether it accepts a dialogue, how many players talk to
// it, cancelled dialogues and stopped runs. SNpc carries it; used on the runner of the actor's world.
#pragma once
#include "platform/base.h"

// Opens dialogue dialogueId of an NPC for the player of that pool index; the player layer installs it.
using SNpcDialogOpener = void (*)(i32 playerIndex, u32 dialogueId);
// Installs the opener (null: none). Any thread, before the worlds run.
void SSetNpcDialogOpener(SNpcDialogOpener opener);

class SNpcTalk {
public:
    // Milliseconds a dialogue with this actor takes before it opens (0: at once), and the dialogue it opens.
    u32 GetDialgTime() const { return m_dlgTime; }
    void SetDialgTime(u32 ms) { m_dlgTime = ms; }
    u32 GetDialogId() const { return m_dlgId; }
    void SetDialogId(u32 id) { m_dlgId = id; }
    // 1 when the actor accepts a dialogue with that player: its dialogue switch is on and it has a dialogue.
    u32 ChkDialog(i32 playerIndex) const { return playerIndex >= 0 && m_dlgOn && m_dlgId != 0 ? 1 : 0; }
    void EnableDialog(u32 on) { m_dlgOn = on ? 1 : 0; }
    // Opens the actor's dialogue with that player.
    void Dialog(i32 playerIndex) const;
    // The count of players in dialogue with the actor; it never drops below 0.
    void ModDialgueRef(int delta) {
        m_dlgRef += delta;
        if (m_dlgRef < 0) m_dlgRef = 0;
    }
    i32 GetDialgueRef() const { return m_dlgRef; }
    // A player's pending dialogue with the actor was cancelled; counted.
    void OnDialogCancel(const void* avatar) {
        if (avatar) ++m_dlgCancels;
    }
    u32 GetDialogCancelCnt() const { return m_dlgCancels; }
    // Stops a running move; counted.
    void StopRun(u32) { ++m_runStops; }
    u32 GetRunStopCnt() const { return m_runStops; }
    // 1 while the actor is busy with an action that a dialogue may not break.
    u32 IsActionBusy() const { return m_busy; }
    void SetActionBusy(u32 on) { m_busy = on ? 1 : 0; }

private:
    u32 m_dlgTime = 0;
    u32 m_dlgId = 0;
    u32 m_dlgOn = 1;
    i32 m_dlgRef = 0;
    u32 m_dlgCancels = 0;
    u32 m_runStops = 0;
    u32 m_busy = 0;
};
