// The drop rule tables a killed NPC rolls against: "dropitem%d" ("./settings/item/drop/dropitem%d.txt") and
// "dropmoney%d" (".../dropmoney%d.txt"), n = 1..500, each kind registered from 1 up to its first missing file.
// A roll r of 0..9999 takes a row when low < r <= high.
#pragma once
#include <vector>

#include "core/tab_config.h"
#include "world/item/item.h"

enum SDropItemCol : i32 {
    SDIC_ITEMID,  // "%d,%d,%d,%d"
    SDIC_WEIGHT_LOW,
    SDIC_WEIGHT_HIGH,
};

enum SDropMoneyCol : i32 {
    SDMC_LOW,
    SDMC_HIGH,
    // Percentage, per-level factor and constant of the low amount, then of the high amount: a bound is
    // (level x factor + constant) x percentage / 100.
    SDMC_LOW_PARAM_0,
    SDMC_HIGH_PARAM_0 = SDMC_LOW_PARAM_0 + 3,
};

class SDropItemRule : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The common load, then each row's template parsed; 0 when a non-empty template text does not parse.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text (tests).
    u32 LoadText(const char* text) { return ReloadText(text, nullptr) && ParseTemplates(); }
    // Row's template (all zero for an empty text or a row out of range).
    SItemTemplateId GetTemplate(i32 row) const;

private:
    u32 ParseTemplates();
    std::vector<SItemTemplateId> m_templates;
};

class SDropMoneyRule : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SDropItemRuleCreator : public STabConfigCreator {
public:
    explicit SDropItemRuleCreator(const char* path);
    ILogicCfg* Create() override;
};

class SDropMoneyRuleCreator : public STabConfigCreator {
public:
    explicit SDropMoneyRuleCreator(const char* path);
    ILogicCfg* Create() override;
};
