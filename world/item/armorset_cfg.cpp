#include "world/item/armorset_cfg.h"

#include <cstdio>
#include <new>

#include "world/item/item.h"
#include "world/item/item_cfgs.h"

SArmorsetCfgCreator::SArmorsetCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("armorset_id");
    DecColStr("armorset_desc", 64);
    char name[64];
    for (i32 p = 0; p < SArmorsetCfgs::kParts; ++p) {
        std::snprintf(name, sizeof name, "armorset_part%d_name", p);
        DecColStr(name, 32);
        for (i32 i = 0; i < SArmorsetCfgs::kAlternates; ++i) {
            std::snprintf(name, sizeof name, "armorset_alt_part%d_item%d", p, i);
            DecColStr(name, 64);
        }
    }
    for (i32 n = 1; n <= SArmorsetCfgs::kParts; ++n) {
        std::snprintf(name, sizeof name, "armorset_efid_count%d", n);
        DecColInt(name);
    }
}
ILogicCfg* SArmorsetCfgCreator::Create() { return new (std::nothrow) SArmorsetCfgs(GetPath(), &GetDecleration()); }

u32 SArmorsetCfgs::Build() {
    m_sets.assign(static_cast<size_t>(GetRowNum()), SSetBuild{});
    for (i32 r = 0; r < GetRowNum(); ++r) {
        SSetBuild& b = m_sets[static_cast<size_t>(r)];
        for (i32 p = 0; p < kParts; ++p) {
            const char* name = GetStr(r, kColPart0 + 6 * p);
            if (!name || !*name) continue;
            ++b.partCount;
            for (i32 i = 0; i < kAlternates; ++i) {
                const char* text = GetStr(r, kColPart0 + 6 * p + 1 + i);
                if (!text || !*text) break;
                SItemTemplateStr2Id(text, b.equips[p][b.alternates[p]++]);
            }
        }
    }
    return 1;
}

u32 SArmorsetQueryer::Reset(u32 setId) {
    m_build = nullptr;
    Reinit(nullptr, nullptr);
    const SArmorsetCfgs* t = m_table ? m_table : SGetArmorsetCfgs();
    if (!t || setId == 0 || setId > static_cast<u32>(t->GetRowNum())) return 0;
    const i32 row = static_cast<i32>(setId) - 1;
    if (!t->GetRowQueryer(*this, row)) return 0;
    m_build = t->GetBuild(row);
    return m_build ? 1 : 0;
}

const char* SArmorsetQueryer::GetPartName(i32 p) const {
    return m_build && p >= 0 && p < SArmorsetCfgs::kParts ? GetStr(SArmorsetCfgs::kColPart0 + 6 * p) : "";
}

i32 SArmorsetQueryer::GetPartAlternateNum(i32 p) const {
    return m_build && p >= 0 && p < SArmorsetCfgs::kParts ? m_build->alternates[p] : 0;
}

const SItemTemplateId* SArmorsetQueryer::GetPartAlternateEquip(i32 p, i32 i) const {
    if (!m_build || p < 0 || p >= SArmorsetCfgs::kParts || i < 0 || i >= m_build->alternates[p]) return nullptr;
    return &m_build->equips[p][i];
}

u32 SArmorsetQueryer::GetCountStatusId(i32 n) const {
    if (!m_build || n < 1 || n > SArmorsetCfgs::kParts) return 0;
    const i32 id = static_cast<i32>(GetInt(SArmorsetCfgs::kColStatus1 + n - 1));
    return id > 0 ? static_cast<u32>(id) : 0;
}
