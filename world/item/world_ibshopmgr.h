// The premium shop's world module: hands the answers of the shop's stored procedures (database-result id 4) to
// the agent of the player named in their context. Its center family 10 carries no messages. Its core's runner.
#pragma once
#include "core/logic_module.h"

class SWorldIBShopMgr : public IWorldLogicModule {
public:
    // A result whose context is longer than 5 bytes goes to the online player whose id is at bytes 2..5;
    // a result for a player who has left is dropped.
    void ProcessDbRet(IProcResult* result) override;
    // No messages of this family are handled.
    void ProcessCenterMsg(const u8*, int) override {}
};
