#include "world/item/droprule.h"

#include <cstdio>
#include <new>

u32 SDropItemRule::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) && ParseTemplates(); }

u32 SDropItemRule::ParseTemplates() {
    m_templates.assign(static_cast<size_t>(GetRowNum()), SItemTemplateId{});
    for (i32 r = 0; r < GetRowNum(); ++r) {
        const char* text = GetStr(r, SDIC_ITEMID);
        if (!text || !*text) continue;
        if (!SItemTemplateStr2Id(text, m_templates[static_cast<size_t>(r)])) return 0;
    }
    return 1;
}

SItemTemplateId SDropItemRule::GetTemplate(i32 row) const {
    return row >= 0 && static_cast<size_t>(row) < m_templates.size() ? m_templates[static_cast<size_t>(row)]
                                                                      : SItemTemplateId{};
}

SDropItemRuleCreator::SDropItemRuleCreator(const char* path) : STabConfigCreator(path) {
    DecColStr("map_drop_itemid", 64);
    DecColInt("map_drop_item_weight_low");
    DecColInt("map_drop_item_weight_high");
}

ILogicCfg* SDropItemRuleCreator::Create() { return new (std::nothrow) SDropItemRule(GetPath(), &GetDecleration()); }

SDropMoneyRuleCreator::SDropMoneyRuleCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("map_drop_money_low");
    DecColInt("map_drop_money_high");
    char name[64];
    for (const char* side : {"low", "high"})
        for (i32 i = 0; i < 3; ++i) {
            std::snprintf(name, sizeof name, "map_drop_money_weight_%s_param_%d", side, i);
            DecColInt(name);
        }
}

ILogicCfg* SDropMoneyRuleCreator::Create() { return new (std::nothrow) SDropMoneyRule(GetPath(), &GetDecleration()); }
