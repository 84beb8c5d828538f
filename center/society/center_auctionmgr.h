// The center's auction house ("CAucMgr"): world family 8 from the worlds' auction agents and the auction
// procedures' results (database id 5), each handed to the requesting player's auction part. The module keeps
// no state; the market lives in the database. Center runner only.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

class ICPlayer;
class SCPlayerAuction;

// Minimum sizes of world family 8 by sub-id.
constexpr u32 kAucWorldMsgSize[13] = {104, 584, 14, 14, 7, 10, 88, 95, 37, 480, 6, 10, 10};

class SCenterAucMgr : public ICenterLogicModule {
public:
    // Publishes "CAucMgr" and registers the overdue check (1000 ms); 0 when either fails.
    u32 Init() override;
    // Family 8: a message shorter than its sub-id's size is dropped with a log line, one for a player not
    // online on the center silently.
    void ProcessWorldMsg(u32 worldId, const u8* msg, int len) override;
    void ProcessDbRet(IProcResult* result) override;
    // The length check of a family 8 message and, when it passes, its hand-over to that auction part (null:
    // only the check); 0 for a dropped message.
    static u32 Route(SCPlayerAuction* part, u32 worldId, const u8* msg, int len);
    // The procedures end listings and requires past their time; the center runs no expiry of its own.
    void ChkOverdate() {}
};

// The auction string kind to the player as a system message by string id (display bytes kind, 8), to its
// current world. Nothing for a null player.
void SCenterSendAucMsg(ICPlayer* player, i32 kind);
