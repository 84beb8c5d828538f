#include "world/item/buysell.h"

#include <new>

#include "core/cfg_standin.h"
#include "core/logiccfg.h"

SBuySellInfoCreator::SBuySellInfoCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("buysell_shropid");
    DecColStr("buysell_name", 64);
    DecColStr("buysell_desc", 256);
    DecColInt("buysell_style");
    DecColInt("buysell_moneytype");
    DecColInt("buysell_moneytypeparam");
    DecColStr("buysell_moneystrtypename", 64);
}

ILogicCfg* SBuySellInfoCreator::Create() { return new (std::nothrow) SBuysellInfoCfg(GetPath(), &GetDecleration()); }

SBuySellItemSetCreator::SBuySellItemSetCreator(const char* path) : STabConfigCreator(path) {
    DecColStr("buysell_item_template", 64);
    for (const char* c : {"buysell_item_bind", "buysell_item_price", "buysell_item_cate", "buysell_item_limit",
                          "buysell_item_level", "buysell_item_color", "buysell_item_league_limit",
                          "buysell_item_limit_type", "buysell_item_type_num"})
        DecColInt(c);
}

ILogicCfg* SBuySellItemSetCreator::Create() { return new (std::nothrow) SBuysellCfg(GetPath(), &GetDecleration()); }

u32 SBuySellItemQueryer::GetItemTemplate(SItemTemplateId& id) const {
    const char* text = GetStr(SBGC_TEMPLATE);
    return text && *text && SItemTemplateStr2Id(text, id) ? 1 : 0;
}

u32 SBuySellShopMgr::RegSelf(SCfgNameMap& map) {
    m_info = map.Enter("buysellinfo");
    return (m_info ? 1 : 0) + m_shops.RegSelf(map, "buysell%d", 1);
}

SBuysellInfoCfg* SBuySellShopMgr::GetInfo() const {
    return m_info ? static_cast<SBuysellInfoCfg*>(m_info->GetCfg()) : nullptr;
}

STabRowQueryer SBuySellShopMgr::GetShopInfo(u32 shop) const {
    STabRowQueryer q;
    const SBuysellInfoCfg* info = GetInfo();
    if (!info || shop == 0 || shop > 100 || static_cast<i64>(shop) > info->GetRowNum()) return q;
    info->GetRowQueryer(q, static_cast<i32>(shop) - 1);
    return q;
}

SBuySellItemQueryer SBuySellShopMgr::GetShopItemInfo(u32 shop, u32 row) const {
    SBuySellItemQueryer q;
    const SBuysellCfg* t = shop >= 1 && shop <= 100 ? GetShop(static_cast<i32>(shop)) : nullptr;
    if (!t || row == 0 || static_cast<i64>(row) > t->GetRowNum()) return q;
    t->GetRowQueryer(q, static_cast<i32>(row) - 1);
    return q;
}

i32 SBuySellShopMgr::GetShopItemNum(u32 shop) const {
    const SBuysellCfg* t = shop >= 1 && shop <= 100 ? GetShop(static_cast<i32>(shop)) : nullptr;
    return t ? t->GetRowNum() : 0;
}

u32 SBuySellShopMgr::IsValidShop(u32 shop) const {
    const SBuysellInfoCfg* info = GetInfo();
    if (!info || shop < 1 || shop > 100 || static_cast<i64>(shop) > info->GetRowNum()) return 0;
    return GetShop(static_cast<i32>(shop)) ? 1 : 0;
}

namespace {

STabConfigCreator* MakeInfoCreator(const char* path) { return new (std::nothrow) SBuySellInfoCreator(path); }
STabConfigCreator* MakeItemSetCreator(const char* path) { return new (std::nothrow) SBuySellItemSetCreator(path); }

}  // namespace

i32 SGlobalRegShopCfg(ILogicCfgMgr* mgr) {
    return SRegCfgPath(mgr, "buysellinfo", "./settings/item/buysell/info.txt", 1, MakeInfoCreator) &&
                   SRegCfgFamily(mgr, "buysell%d", "./settings/item/buysell/%d.txt", 1, 100, SCFM_FROM_FIRST, 1,
                                 MakeItemSetCreator)
               ? 1
               : 0;
}
