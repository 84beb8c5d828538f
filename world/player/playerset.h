// The world's player set: the module that owns the world's players (client id 21, center id 3, database id 1,
// script global "PlayerSet"). So far it holds no players; each pass it reads the client packets of those it
// will hold.
#pragma once
#include "core/logic_module.h"
#include "core/world_core.h"

class SPlayerSet : public IWorldLogicModule, public IWorldMsgRoutine {
public:
    // Publishes the set as "PlayerSet".
    u32 Init() override;
    // Reads every player's waiting client packets once and routes each through SProcessPlayerMsg.
    void MsgRoutine() override {}
};

// The calling world's player set; null off a world runner or when its slot holds another module.
SPlayerSet* SGetPlayerSet();
