// The armour set table "armorset" (armorset.txt): per set, the names of its parts, the item templates that
// count as each part and a status for each number of worn parts. Nothing applies the statuses.
#pragma once
#include <vector>

#include "core/tab_config.h"
#include "world/item/itemtemplate.h"

class SArmorsetCfgs : public STabConfigHelper {
public:
    static constexpr i32 kParts = 31, kAlternates = 5;
    static constexpr i32 kColPart0 = 2, kColStatus1 = 188;  // part p name at 2 + 6p; count n status at 187 + n

    struct SSetBuild {
        i32 partCount = 0;
        i32 alternates[kParts] = {};
        SItemTemplateId equips[kParts][kAlternates];
    };

    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override { return STabConfigHelper::Reload(old) ? Build() : 0; }
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr) && Build(); }
    // The derived record of a 0-based row; null outside the rows.
    const SSetBuild* GetBuild(i32 row) const {
        return row >= 0 && static_cast<size_t>(row) < m_sets.size() ? &m_sets[static_cast<size_t>(row)] : nullptr;
    }

private:
    u32 Build();
    std::vector<SSetBuild> m_sets;
};
class SArmorsetCfgCreator : public STabConfigCreator {
public:
    explicit SArmorsetCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

// One set of a table version (the calling world's when none is given); a plain value valid with that version.
class SArmorsetQueryer : public STabRowQueryer {
public:
    SArmorsetQueryer() = default;
    explicit SArmorsetQueryer(const SArmorsetCfgs* table) : m_table(table) {}
    // Binds to set setId (row setId - 1); 0 for 0, an id beyond the rows or no table.
    u32 Reset(u32 setId);
    i32 GetPartCount() const { return m_build ? m_build->partCount : 0; }
    // The part's name; "" for p outside 0..30 or when unbound.
    const char* GetPartName(i32 p) const;
    i32 GetPartAlternateNum(i32 p) const;
    // The i-th alternate's template of part p; null for p outside 0..30 or i beyond its alternates.
    const SItemTemplateId* GetPartAlternateEquip(i32 p, i32 i) const;
    // The status of n worn parts (n 1..31); 0 otherwise, for none, or when unbound.
    u32 GetCountStatusId(i32 n) const;

private:
    const SArmorsetCfgs* m_table = nullptr;
    const SArmorsetCfgs::SSetBuild* m_build = nullptr;
};
