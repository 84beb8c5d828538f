// Stand-in for two tables of the tasks subsystem that world players read: the VIP table "vipcfg"
// ("./settings/ib/vipdesc.txt", SVIPCfg, row = VIP level - 1) and the level-gift table "lvgift"
// ("./settings/task/lvgift.txt", SLGift). Each world core reads them through its own readers
// (STaskGiftCfgReaders), bound to its runner thread, until the world's configuration list carries them.
#pragma once
#include <map>

#include "core/logiccfg.h"
#include "core/tab_config.h"
#include "platform/base.h"

enum SVIPCfgCol : i32 {
    SVIPC_LV = 0,
    SVIPC_SCORE = 1,
    SVIPC_DESC0 = 2,
    SVIPC_APPEND_BUFF = 10,
    SVIPC_DEPPEND_BUFF = 11,
    SVIPC_SMELTGOLD_ADDCNT = 12,
};

class SVIPCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

// Columns: 0 lv_gift_attr_lv, then for k = 0..7 the item template text (1 + 2k) and its count (2 + 2k).
class SLGift : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // Builds the level index after the framework's load.
    u32 Reload(const ILogicCfg* old) override;
    // The 0-based row of the last row with that level, or 4294967295.
    u32 GetLvGifts(i32 level) const;
    static constexpr i32 kItems = 8;

private:
    std::map<i32, u32> m_byLevel;
};

// Registers "vipcfg" and "lvgift"; 0 when one fails. Main thread, at start-up.
u32 SRegTaskGiftCfgs(ILogicCfgMgr* mgr);

// One world core's readers of the two tables. Init and Unit on the core's runner.
class STaskGiftCfgReaders {
public:
    STaskGiftCfgReaders() = default;
    ~STaskGiftCfgReaders() { Unit(); }
    STaskGiftCfgReaders(const STaskGiftCfgReaders&) = delete;
    STaskGiftCfgReaders& operator=(const STaskGiftCfgReaders&) = delete;
    // Acquires both readers and binds them to the calling thread; 0 when a table is not registered.
    u32 Init(ILogicCfgMgr* mgr);
    void Unit();
    SVIPCfg* GetVip() const;
    SLGift* GetLvGift() const;

private:
    ILogicCfgReader* m_vip = nullptr;
    ILogicCfgReader* m_gift = nullptr;
};

// The calling core's current versions; null off a bound thread or without the table.
SVIPCfg* SGetVipCfg();
SLGift* SGetLvGiftCfg();
