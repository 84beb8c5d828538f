#include "core/core_cfgs.h"

#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "core/string_res.h"
#include "core/text_filter.h"
#include "core/tooltxt.h"

namespace {

const SCfgDecl kDecls[] = {
    {"StringRes", &SStringRes::m_Creator, 1},
    {"scriptres", &SToolTxt::m_Creator, 1},
    {"TextFilter", &STextFilter::m_Creator, 1},
};

}  // namespace

i32 SRegServerCoreCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

u32 SRegServerCoreCfgs(ILogicCfgMgr* mgr) {
    if (!mgr) return 0;
    u32 ok = 1;
    for (const SCfgDecl& d : kDecls) ok &= mgr->RegCfg(d.name, d.creator, d.firstPass);
    return ok;
}

SStringRes* SGetStringRes() { return static_cast<SStringRes*>(SGetCoreCfg(SWCP_StringRes, SCCP_StringRes)); }
SToolTxt* SGetToolTxt() { return static_cast<SToolTxt*>(SGetCoreCfg(SWCP_scriptres, SCCP_scriptres)); }
STextFilter* SGetTextFilter() { return static_cast<STextFilter*>(SGetCoreCfg(SWCP_TextFilter, SCCP_TextFilter)); }
