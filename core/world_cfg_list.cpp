/*
 * Ties a world's reader slots to the names generated from the include, and gives out the thread's
 * bound list after ruling out a center list.
 */
#include "core/world_cfg_list.h"

const char* const SWorldCfgList::m_Names[SWCP_COUNT] = {
#define ORV_WCFG(pos, name) #name,
#include "core/world_cfg_names.inc"
#undef ORV_WCFG
};

SWorldCfgList::SWorldCfgList() : SCfgList(m_readers, m_Names, SWCP_COUNT, 0, (1u << SCFGSUB_COUNT) - 1) {}

SWorldCfgList* SGetWorldCfgList() {
    SCfgList* l = SGetBoundCfgList();
    return l && !l->IsCenter() ? static_cast<SWorldCfgList*>(l) : nullptr;
}

ILogicCfg* SGetWorldCfg(u32 pos) { return SGetCoreCfg(pos, SCFG_NO_POS); }
