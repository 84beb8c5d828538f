// Inlay tables: the arrangements of "ItemInlay" (inlay.txt), keyed by six stone group ids, and the effect rules
// of "InlayEffect" (inlayeffect.txt), each naming up to six stones and five statuses.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/cfg_list.h"
#include "core/tab_config.h"
#include "world/item/item_compound_rule.h"

enum SItemInlayCol : i32 {
    SIIA_ID = 0,
    SIIA_GROUP_ID_0,         // 1..6
    SIIA_STATUS_ID_0 = 7,    // 7..11
    SIIA_FILTER_ID_0 = 12,   // 12..14
    SIIA_DESC = 15,
    SIIA_COUNT,
};
enum SItemInlayEffectCol : i32 {
    SIIE_ID = 0,
    SIIE_STONE_0,            // 1..6
    SIIE_STATUS_ID_0 = 7,    // 7..11
    SIIE_COUNT,
};

struct SItemInlayArrangeBuildData {
    u32 row = 0;
    SCompoundItemDesc targets[3];  // all zero where the text is empty or does not parse
};

struct SItemInlayStoneBuildData {
    u32 stoneNum = 0;
    SCompoundItemDesc stones[6];  // packed from the front
    u32 statusNum = 0;
    i32 status[5] = {};  // at their column positions, 0 where not positive
};

class SItemInlayArrange : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr) && Build(); }
    // The record of a key ("%d%d%d%d%d%d" of the six group ids); null for a null text or an unknown key.
    const SItemInlayArrangeBuildData* GetBuildData(const char* key) const;

    static class SItemInlayArrangeCreator m_Creator;

private:
    u32 Build();
    std::map<std::string, SItemInlayArrangeBuildData> m_keys;
};
class SItemInlayArrangeCreator : public STabConfigCreator {
public:
    explicit SItemInlayArrangeCreator(const char* path);
    ILogicCfg* Create() override;
};

class SItemInlayEffectArrange : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr) && Build(); }
    // The record of a 0-based row; null outside the rows.
    const SItemInlayStoneBuildData* GetItemInlayStoneBuildData(i32 row) const;

    static class SItemInlayEffectArrangeCreator m_Creator;

private:
    u32 Build();
    std::vector<SItemInlayStoneBuildData> m_rows;
};
class SItemInlayEffectArrangeCreator : public STabConfigCreator {
public:
    explicit SItemInlayEffectArrangeCreator(const char* path);
    ILogicCfg* Create() override;
};

// An arrangement by key (unbound when unknown); the one-argument form reads the calling world's version.
class SItemInlayArrangeQueryer : public STabRowQueryer {
public:
    explicit SItemInlayArrangeQueryer(const char* key);
    SItemInlayArrangeQueryer(const SItemInlayArrange* table, const char* key);
    i32 IsValid() const { return STabRowQueryer::IsValid() && m_build ? 1 : 0; }
    // Target i (0..2), null otherwise.
    const SCompoundItemDesc* GetTargetFilter(i32 i) const;

private:
    const SItemInlayArrangeBuildData* m_build = nullptr;
};

// An effect rule by id (row id - 1); the one-argument form reads the calling world's version.
class SItemInlayEffectArrangeQueryer : public STabRowQueryer {
public:
    explicit SItemInlayEffectArrangeQueryer(u32 ruleId);
    SItemInlayEffectArrangeQueryer(const SItemInlayEffectArrange* table, u32 ruleId);
    i32 IsValid() const { return STabRowQueryer::IsValid() && m_build ? 1 : 0; }
    i32 GetStoneFilterNum() const { return m_build ? static_cast<i32>(m_build->stoneNum) : 0; }
    // Stone i (0..5; all zero at and beyond the count), null otherwise.
    const SCompoundItemDesc* GetStoneFilter(i32 i) const;
    i32 GetInlayStatusNum() const { return m_build ? static_cast<i32>(m_build->statusNum) : 0; }
    // Status k (0..4); 0 otherwise or when invalid.
    i32 GetInlayStatusID(i32 k) const { return m_build && k >= 0 && k < 5 ? m_build->status[k] : 0; }

private:
    const SItemInlayStoneBuildData* m_build = nullptr;
};

// An inlay effect list "inlayeffectcfg%d": one effect rule id per row (inlay_effect_cfg_id).
class SItemInlayEffectCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SItemInlayEffectCfgCreator : public STabConfigCreator {
public:
    explicit SItemInlayEffectCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

// The inlay effect lists 1..9 as one world core sees them.
class SItemInlayEffectTabMgr final : public ICfgSubMgr {
public:
    u32 RegSelf(SCfgNameMap& map) override { return m_tables.RegSelf(map, "inlayeffectcfg%d", 1); }
    SItemInlayEffectCfg* GetCfg(i32 t) const { return static_cast<SItemInlayEffectCfg*>(m_tables.Get(t)); }
    // 1 when t is 1..9 and list t is registered.
    bool IsValidInlayEffect(u32 t) const { return List(t) != nullptr; }
    // The rows of list t; 0 outside 1..9 or without the list.
    i32 GetInlayEffectNum(u32 t) const;
    // The effect rule id of row e of list t; 0 outside the rows.
    u32 GetInlayEffectIDByIdx(u32 t, i32 e) const;

private:
    const SItemInlayEffectCfg* List(u32 t) const { return t >= 1 && t <= 9 ? GetCfg(static_cast<i32>(t)) : nullptr; }
    SCfgIdFamily<9> m_tables;
};
