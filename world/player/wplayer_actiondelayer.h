// The player's delayed actions: actions that take effect only after a delay while the client shows a progress
// bar (using an item, talking to an NPC with a dialogue time) or that run beside it without a bar (leaving an
// instance whose entry condition no longer holds). The delayer holds one main action (the bar) and one
// parallel action per kind, counts their time down on the player's 3-per-second tick, carries each out when its
// time is up, and cancels, pushes back or keeps it when the player is hurt, moves, casts or cancels.
// A plain member of the player object; everything here runs on the owning world's runner.
#pragma once
#include "platform/base.h"

enum SDelayedActionType : i32 {
    SDAT_NONE = -1,
    SDAT_PICKUP = 0,
    SDAT_DIALOG = 1,
    SDAT_USEITEM = 2,
    SDAT_SMITH = 3,
    SDAT_ADDSTATUS = 4,
    SDAT_TRANSFER = 5,
    SDAT_SWITCHCREATURE = 6,
    SDAT_COUNT = 7,
};

enum SDelayedActionEvent : i32 {
    SDAE_HURT = 0,
    SDAE_MOVE = 1,
    SDAE_SKILL = 2,
    SDAE_CANCEL = 3,
};

// One pending action, a plain record copied whole into a slot. The data fields by kind: pick up (0 ground
// object id), dialogue (0 the NPC's unique id), use item (0 item id, 1 and 2 the use arguments), smith (0
// compound id, 1-6 the compound choice), add status (0 switch, 1 status id, 2 the caster's unique id),
// transfer (1 switch, 2 map template, 3 instance, 4-6 x, y, z), switch creature (0 creature id, 1 guard state).
struct SPlayerDelayedAction {
    // An empty action (kind -1).
    SPlayerDelayedAction() = default;
    // total = remaining = delay; no start position; the starter fills the data afterwards.
    SPlayerDelayedAction(int owner, SDelayedActionType kind, int delay, int barType);

    u32 IsEmpty() const { return kind == SDAT_NONE ? 1 : 0; }
    // Empties the action (owner 0, kind -1, bar type, total and remaining 0).
    void Abandon();
    // Carries the kind's action out (nothing when its target has gone), then abandons it.
    void Do();
    // 0 when the action can no longer be cancelled (no time left); else tells the client or the NPC, abandons
    // the action and returns 1.
    u32 Cancel();
    // Pushes the end back by ms (never beyond the full delay) and tells the client; 1.
    u32 Delay(int ms);
    // Counts elapsed milliseconds down and carries the action out when no time is left.
    void OnTime(int elapsed);
    // Cancels, pushes back or ignores, by kind and event; a move within 100 units of the start is ignored.
    void OnEvent(SDelayedActionEvent event, void* arg);

    i32 owner = 0;
    i32 kind = SDAT_NONE;
    i32 barType = 0;
    i32 total = 0;
    i32 remaining = 0;
    i32 startX = -1, startY = -1, startZ = -1;
    i32 data[7] = {};
};

class SWPlayerActionDelayer {
public:
    // Binds the owner, forgets the last tick time and empties every slot.
    void Init(int ownerPoolIndex);
    void Unit() { m_owner = -1; }
    // Starts an action in the main slot (cancelling the one there) or in the parallel slot of its kind. 1 when
    // started or carried out at once (a delay below 1); 0 for an unknown kind, an occupied parallel slot or a
    // main action that could not be cancelled. The main slot's start is sent as [14][0][u32 total][u8 bar].
    u32 NewAction(const SPlayerDelayedAction& action, u32 parallel);
    // The countdown: the elapsed milliseconds since the previous call (none on the first) go to the main slot
    // and then to each occupied parallel slot in kind order.
    void Active();
    // Passes the event to the main slot and to each occupied parallel slot; the argument is not used.
    void OnEvent(SDelayedActionEvent event, void* arg = nullptr);
    // The parallel action of that kind, or null when its slot is empty. Valid until the next change.
    const SPlayerDelayedAction* GetAction(SDelayedActionType kind) const;
    // The main action, or null when the slot is empty.
    const SPlayerDelayedAction* GetMainAction() const { return m_main.IsEmpty() ? nullptr : &m_main; }

private:
    i32 m_owner = -1;
    u32 m_lastTick = 0;
    SPlayerDelayedAction m_main;
    SPlayerDelayedAction m_parallel[SDAT_COUNT];
};
