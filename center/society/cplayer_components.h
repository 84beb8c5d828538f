// Stands in for the center player's society parts not built yet (ranking, league): each
// keeps the operations the
// player's society set (cplayer_society.h) calls and does nothing with them. A part that is built moves to its
// own files and leaves this one.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"
#include "platform/logic_uuid.h"

class IProcResult;

class SCPlayerRank {
public:
    void Init(ICPlayer*) {}
    void Unit() {}
};

class SCPlayerLeague {
public:
    void Init(ICPlayer*) {}
    void Unit() {}
    // Queue the league load / save with the context given; 1 when queued.
    i32 Load(u8*, u32) { return 1; }
    i32 Save(u8*, u32) { return 1; }
    void OnLoad(IProcResult*) {}
    // The name of the league the player belongs to; "" for none.
    const char* GetLeagueName() const { return ""; }
    void Online() {}
    void Offline() {}
    void OnMemLevelChg(i32) {}
    void OnCurContributeChg(i32) {}
    void OnAllContributeChg(i32) {}
    // Base event (kind, value) to the player's world.
    void NotifyBaseEvent(i32, i32) {}
    // The database results of the part's own calls (league subs 13 to 24).
    void ProcessDbRet(IProcResult*) {}
};

