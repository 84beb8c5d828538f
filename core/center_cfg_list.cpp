/*
 * Hands the base list the center's name table, reader slots and sub-manager bit; lookups go
 * through the list bound to the calling thread, not a global.
 */
#include "core/center_cfg_list.h"

const char* const SCenterCfgList::m_Names[SCCP_COUNT] = {
#define ORV_CCFG(pos, name) #name,
#include "core/center_cfg_names.inc"
#undef ORV_CCFG
};

SCenterCfgList::SCenterCfgList() : SCfgList(m_readers, m_Names, SCCP_COUNT, 1, 1u << SCFGSUB_MAPSPAWN) {}

SCenterCfgList* SGetCenterCfgList() {
    SCfgList* l = SGetBoundCfgList();
    return l && l->IsCenter() ? static_cast<SCenterCfgList*>(l) : nullptr;
}

ILogicCfg* SGetCenterCfg(u32 pos) { return SGetCoreCfg(SCFG_NO_POS, pos); }
