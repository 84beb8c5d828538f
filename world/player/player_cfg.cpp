/*
 * Declares the player ini file's sections and keys, registers the table and reads single values
 * from it.
 */
#include "world/player/player_cfg.h"

#include <new>

#include "core/cfg_list.h"

SPlayerCfgCreator SPlayerCfgCreator::m_Creator;

SPlayerCfgCreator::SPlayerCfgCreator() : SIniConfigCreator("./settings/player/playercfg.ini") {
// The header expands the same key list into enums, so declaration order and key indexes stay in
// step; a key added to the list reaches both.
#define PCFG_SECTION(id, text) BeginDecSection(text);
#define PCFG_KEY(id, name, text) DecKeyInt(text);
#define PCFG_END(id) EndDecSection();
#include "world/player/player_cfg_keys.inc"
#undef PCFG_SECTION
#undef PCFG_KEY
#undef PCFG_END
}

ILogicCfg* SPlayerCfgCreator::Create() { return new (std::nothrow) SPlayerCfg(GetPath(), &GetSections()); }

u32 SRegPlayerCfg(ILogicCfgMgr* mgr) { return mgr ? mgr->RegCfg(kPlayerCfgName, &SPlayerCfgCreator::m_Creator, 1) : 0; }

SPlayerCfg* SGetPlayerCfg() { return SGetCoreCfgChecked<SPlayerCfg>(SWCP_PlayerCfg, SCCP_PlayerCfg); }

i32 SGetPlayerComVar(i32 key) {
    SPlayerCfg* cfg = SGetPlayerCfg();
    return cfg ? cfg->Get(SPCS_COMMONVAR, key) : -1;
}
