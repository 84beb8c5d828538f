// The world's auction module ("AucMgr"): client family 20 handed to the player's auction part, and the
// center's family 9 answers and demands (operation results, listing and request pages, taking money and
// items for a buy or a sale into a request). The market itself is the center's and the database's; a world
// takes and pays. World runner only.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

struct SItemTransferDataV2;

class SWorldAucAgentMgr : public IWorldLogicModule {
public:
    // Publishes "AucMgr"; 0 on failure.
    u32 Init() override;
    void ProcessClientMsg(int playerIndex, const u8* msg, int len) override;
    // Family 9; each sub-id is length-checked, a page of more than 7 entries dropped.
    void ProcessCenterMsg(const u8* msg, int len) override;

    // Family 8 sub 9 (480 bytes: result and the record, zeros with result 0) and sub 4 (7 bytes).
    static u32 SendItemDecRet(u32 playerId, u8 result, const SItemTransferDataV2* rec);
    static u32 SendMoneyDecRet(u32 playerId, u8 result);

private:
    void OnOpResult(const u8* msg, u32 len);
    void OnPage(const u8* msg, u32 len, u32 entry, u8 clientSub);
    void OnTakeMoney(const u8* msg, u32 len);
    void OnTakeItem(const u8* msg, u32 len);
};

// The auction message of that index to the player: category 8, by string id. Nothing for an invalid player.
void SWorldSendAucMsg(int playerIndex, int index);
