/*
 * Declares the columns of the three pet fight tables and builds the table objects. A creator fixes
 * the column order and its Create makes the matching table. The two skill tables then rebuild an
 * index after each successful load, which GetIntBySkillID uses to reach a row by skill id.
 */
#include "world/pet/creature_activity_cfg.h"

#include <cstdio>
#include <new>

namespace {

// Declares seven integer columns in a row, numbered 0 to 6 through fmt, which must hold one %d.
void DecNumbered(STabConfigCreator& c, const char* fmt) {
    char name[64];
    for (i32 i = 0; i <= 6; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecColInt(name);
    }
}

}  // namespace

SCrtSkillIndexedCfgCreator SCrtSkillDamageCfg::m_Creator("./settings/npc/creaturedamage.txt", 1);
SCrtSkillIndexedCfgCreator SCrtSkillEffectCfg::m_Creator("./settings/npc/creatureskilleffect.txt", 0);
SCrtAwardCfgCreator SCrtAwardCfg::m_Creator;

SCrtSkillIndexedCfgCreator::SCrtSkillIndexedCfgCreator(const char* path, u32 damage)
    : STabConfigCreator(path), m_damage(damage) {
    // The order must match SCrtSkillDamageCol: the variables take columns 5 to 11 and the rounds
    // 12 to 18.
    if (damage) {
        DecColInt("crtskilldamage_id");
        DecColStr("crtskilldamage_desc", 64);
        DecColInt("crtskilldamage_skillid");
        DecColInt("crtskilldamage_bestcharacter");
        DecColInt("crtskilldamage_weight");
        DecNumbered(*this, "crtskilldamage_variable%d");
        DecNumbered(*this, "crtskilldamage_round%d");
    } else {
        DecColInt("crtskilleffect_id");
        DecColStr("crtskilleffect_desc", 64);
        DecColInt("crtskilleffect_skillid");
        DecColInt("crtskilleffect_skill_chgattr");
        DecColInt("crtskilleffect_skill_chgval");
    }
}

// Null when memory runs out.
ILogicCfg* SCrtSkillIndexedCfgCreator::Create() {
    if (m_damage) return new (std::nothrow) SCrtSkillDamageCfg(GetPath(), &GetDecleration());
    return new (std::nothrow) SCrtSkillEffectCfg(GetPath(), &GetDecleration());
}

// A failed load returns before Build, so the index keeps its earlier content.
u32 SCrtSkillIndexedCfg::Reload(const ILogicCfg* old) {
    if (!STabConfigHelper::Reload(old)) return 0;
    Build();
    return 1;
}

u32 SCrtSkillIndexedCfg::LoadText(const char* text) {
    if (!ReloadText(text, nullptr)) return 0;
    Build();
    return 1;
}

// Clearing first drops skills that are gone from the new text. Column 2 is the skill id in both
// tables.
void SCrtSkillIndexedCfg::Build() {
    m_index.clear();
    for (i32 r = 0; r < GetRowNum(); ++r)
        m_index[GetInt(r, 2)] = static_cast<i32>(GetInt(r, 0));
}

i32 SCrtSkillIndexedCfg::GetIntBySkillID(u32 skillId, i32 col) const {
    auto it = m_index.find(skillId);
    if (it == m_index.end()) return -1;
    // Column 0 counts from 1: a value of 3 reads row 2, wherever the skill's own line stands.
    const i32 row = it->second - 1;
    const STabConfigDecleration* d = GetDecleration();
    if (row < 0 || row >= GetRowNum() || col < 0 || !d || col >= static_cast<i32>(d->cols.size())) return -1;
    return static_cast<i32>(GetInt(row, col));
}

// The order must match SCrtAwardCol.
SCrtAwardCfgCreator::SCrtAwardCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("crtaward_rank");
    DecColStr("crtaward_awarditem", 64);
    DecColInt("crtaward_awarditem_cnt");
    DecColInt("crtaward_awarditem_isbind");
    DecColStr("crtaward_awarditem_icon", 64);
    DecColStr("crtaward_awarditem_tips", 64);
}

ILogicCfg* SCrtAwardCfgCreator::Create() { return new (std::nothrow) SCrtAwardCfg(GetPath(), &GetDecleration()); }
