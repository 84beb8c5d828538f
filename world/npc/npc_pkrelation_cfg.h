// The PK relation table "./settings/npc/pkrelation.txt" (registered as "NpcPKRelation"): rules per PK mode
// 0..5 of which relation one actor has toward another, indexed per mode at every load.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

enum SNpcPKRelationCol : i32 {
    SNPK_MODE = 0,
    SNPK_COND = 1,
    SNPK_MATCH = 2,
    SNPK_RESULT = 3,
    SNPK_SWITCH = 4,
};

class SNpcPKRelationSet : public STabConfigHelper {
public:
    static constexpr i32 kModes = 6;
    static constexpr i32 kMaxRules = 32;
    using STabConfigHelper::STabConfigHelper;
    // The framework's load, then the per-mode index: rows of mode 0..5, result 0..16 and switch at most 2,
    // in file order, at most 32 per mode.
    u32 Reload(const ILogicCfg* old) override;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr) && Index(); }
    // The number of rules of a mode; 0 for a mode outside 0..5.
    i32 GetPKModeEntryNum(i32 mode) const { return mode >= 0 && mode < kModes ? m_count[mode] : 0; }
    // Binds row to the k-th rule of the mode; nothing for an invalid mode or k.
    void GetPKRelationContent(i32 mode, i32 k, STabRowQueryer& row) const;

private:
    u32 Index();
    i32 m_count[kModes] = {};
    i32 m_rows[kModes][kMaxRules] = {};
};

class SNpcPKRelationSetCreator : public STabConfigCreator {
public:
    explicit SNpcPKRelationSetCreator(const char* path = "./settings/npc/pkrelation.txt");
    ILogicCfg* Create() override;
};

// A reader of the k-th rule of a mode in the calling world's table; not valid when there is none.
class SNpcPKRelationEntryQueryer : public STabRowQueryer {
public:
    SNpcPKRelationEntryQueryer(i32 mode, i32 k);
    SNpcPKRelationEntryQueryer(const SNpcPKRelationSet* set, i32 mode, i32 k);
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
};
