// The center player's stored commands: the script texts kept for the role while it was offline, fetched at
// login and run in the center's script state in the order stored. Center runner only.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"

class IProcResult;

class SCPlayerOfflineMsg {
public:
    void Init(ICPlayer* player) { m_player = player; }
    void Unit() {}
    void ProcessDbRet(IProcResult*) {}
    // Queues "GetGMCmd" for the role name with the caller's context on the player's database; 1 when queued.
    i32 Load(u8* ctx, u32 len);
    // A successful result: column 0 of each row, in row order, run as a script text (a missing text as "").
    void OnLoad(IProcResult* result);

private:
    ICPlayer* m_player = nullptr;
};
