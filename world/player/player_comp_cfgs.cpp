/*
 * Declares the column layouts of the four component tables and binds the row queryers that read
 * them. Each creator's constructor lists its columns in file order, and its Create builds the
 * table object from that list. The column enums in the header are positions in the same order, so
 * adding or moving a DecCol call shifts later reads unless the enum changes with it.
 */
#include "world/player/player_comp_cfgs.h"

#include <cstdio>
#include <new>

#include "world/player/player_cfgs.h"

// The four creators are built during static initialisation, whose order between source files is
// not fixed, so their constructors should not lean on static objects defined elsewhere.
SFatigueSetCreator SFatigueSetCreator::m_Creator;
SPlayerAchieveCreator SPlayerAchieveCreator::m_Creator;
SPlayerTitleSetCreator SPlayerTitleSetCreator::m_Creator;
SCoolDownCreator SCoolDownCreator::m_Creator;

SFatigueSetCreator::SFatigueSetCreator() : STabConfigCreator("./settings/player/fatigue.txt") {
    DecColInt("fatigue_attr_refresh_val");
    DecColInt("fatigue_attr_refresh_limit");
    DecColInt("fatigue_attr_refresh_time");
}
// Gives null when memory runs out instead of throwing, as do the other Create methods, so the
// caller has to test the result.
ILogicCfg* SFatigueSetCreator::Create() { return new (std::nothrow) SFatigueSet(GetPath(), &GetDecleration()); }

SPlayerAchieveCreator::SPlayerAchieveCreator() : STabConfigCreator("./settings/player/achievement.txt") {
    DecColInt("achieve_id");
    DecColStr("achieve_name", 256);
    DecColStr("achieve_group", 256);
    DecColInt("achieve_color");
    DecColStr("achieve_cond", 256);
    DecColInt("achieve_val");
    DecColStr("achieve_desc", 256);
    DecColStr("achieve_extral_desc", 256);
    DecColInt("achieve_buffid");
    DecColInt("achieve_exp");
    DecColInt("achieve_money");
    DecColInt("achieve_bind_money");
    // Twelve columns come before these, so the item texts land on 12 to 15, where SAC_ITEM0 + i
    // expects them, and achieve_valid follows at 18.
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "achieve_item_%d", i);
        DecColStr(name, 64);
    }
    DecColStr("achieve_ef", 256);
    DecColStr("achieve_simpdesc", 256);
    DecColInt("achieve_valid");
    DecColInt("achieve_parent");
}
ILogicCfg* SPlayerAchieveCreator::Create() {
    return new (std::nothrow) SPlayerAchieveCfg(GetPath(), &GetDecleration());
}

SPlayerTitleSetCreator::SPlayerTitleSetCreator() : STabConfigCreator("./settings/player/title.txt") {
    DecColInt("title_attr_id");
    DecColStr("title_attr_name", 128);
    DecColStr("title_attr_desc", 128);
    DecColInt("title_attr_color");
    // These take columns 4 to 121, which puts title_attr_persist at 4 + 118 = 122 and
    // title_attr_valid at 125. Changing the count means changing STC_PERSIST and STC_VALID too.
    for (int i = 0; i < 118; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "title_attr_append_%d", i);
        DecColInt(name);
    }
    DecColInt("title_attr_persist");
    DecColInt("title_attr_priority");
    DecColStr("title_attr_displayef", 128);
    DecColInt("title_attr_valid");
    DecColInt("title_attr_parent");
    DecColInt("title_attr_nametype");
}
ILogicCfg* SPlayerTitleSetCreator::Create() {
    return new (std::nothrow) SPlayerTitleSet(GetPath(), &GetDecleration());
}

i32 SPlayerTitleSet::GetColor(u32 id) const {
    // Id 0 is turned away first because id - 1 would wrap. Id 5 reads row 4.
    if (id == 0) return -1;
    return static_cast<i32>(GetInt(static_cast<i32>(id - 1), STC_COLOR));
}

SCoolDownCreator::SCoolDownCreator() : STabConfigCreator("./settings/player/cooldowncfg.txt") {
    DecColInt("cooldowncfg_id");
    DecColStr("cooldowncfg_name", 64);
    DecColInt("cooldowncfg_calc_buffid");
    DecColInt("cooldowncfg_clear_buffid");
    DecColInt("cooldowncfg_cost_ib_cfg0");
    DecColInt("cooldowncfg_cost_ib_cfg1");
}
ILogicCfg* SCoolDownCreator::Create() { return new (std::nothrow) SCoolDownCfg(GetPath(), &GetDecleration()); }

// The queryers widen to 64 bits before subtracting, so id or level 0 becomes row -1, which Bind
// refuses, and not 4294967295. The row then stays unbound and IsValid tells the caller.
SFatigueQueryer::SFatigueQueryer(i32 level) { Bind(SGetFatigueSet(), static_cast<i64>(level) - 1); }
SPlayerAchieveQueryer::SPlayerAchieveQueryer(u32 id) { Bind(SGetPlayerAchieveCfg(), static_cast<i64>(id) - 1); }
SPlayerTitleQueryer::SPlayerTitleQueryer(u32 id) { Bind(SGetPlayerTitleSet(), static_cast<i64>(id) - 1); }
SCoolDownCfgQueryer::SCoolDownCfgQueryer(u32 id) { Bind(SGetCoolDownCfg(), static_cast<i64>(id) - 1); }
