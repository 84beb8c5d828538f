#include "world/map/map_cfgs.h"

#include "core/cfg_standin.h"


namespace {

SInsRankCfgCreator s_instrankrwd;

const SCfgDecl kDecls[] = {
    {"MapArrange", &SMapArrange::m_Creator, 1},
    {"MapTemplate", &SMapTemplateSet::m_Creator, 1},
    {"PathSet", &SMapPathSet::m_Creator, 1},
    {"InstanceChoice", &SInstanceChoice::m_Creator, 1},
    {"instrankrwd", &s_instrankrwd, 1},
};

}  // namespace

i32 SRegWorldMapCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

SMapArrange* SGetMapArrange() { return SGetCoreCfgAs<SMapArrange>(SWCP_MapArrange, SCCP_MapArrange); }
SMapPathSet* SGetMapPathSet() { return SGetCoreCfgAs<SMapPathSet>(SWCP_PathSet, SCFG_NO_POS); }
SInstanceChoice* SGetInstanceChoice() {
    return SGetCoreCfgAs<SInstanceChoice>(SWCP_InstanceChoice, SCCP_InstanceChoice);
}
SInsRankCfg* SGetInsRankCfg() { return SGetCoreCfgAs<SInsRankCfg>(SWCP_instrankrwd, SCFG_NO_POS); }

// ---- per-map families ----

namespace {

template <class M>
auto FromMgr(u32 kind, u32 id) -> decltype(static_cast<const M*>(nullptr)->GetCfg(0)) {
    const M* m = static_cast<const M*>(SGetCoreCfgSubMgr(kind));
    return m && id <= static_cast<u32>(SMAP_CFG_IDS) ? m->GetCfg(static_cast<i32>(id)) : nullptr;
}

template <class C>
STabConfigCreator* Make(const char* path) {
    return new (std::nothrow) C(path);
}

}  // namespace

i32 SGlobalRegMapSpawnCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "MSpawn_%d", "./settings/map/spawn/%d.txt", 1, SMAP_CFG_IDS, SCFM_EXISTING, 0,
                         Make<SMapSpawnCfgCreator>);
}
i32 SGlobalRegMapTrapCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "MTrap_%d", "./settings/map/trap/%d.txt", 1, SMAP_CFG_IDS, SCFM_EXISTING, 0,
                         Make<SMapTrapCfgCreator>);
}
i32 SGlobalRegMapReviveCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "MReve_%d", "./settings/map/revive/%d.txt", 1, SMAP_CFG_IDS, SCFM_EXISTING, 0,
                         Make<SMapReviveCfgCreator>);
}
i32 SGlobalRegMapAreaCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "MArea_%d", "./settings/map/area/%d.txt", 1, SMAP_CFG_IDS, SCFM_EXISTING, 0,
                         Make<SMapAreaCfgCreator>);
}

i32 SGlobalRegInstRwdCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "instrwd%d", "./settings/map/instrwd/r%d.txt", 1, SINSTRWD_CFG_IDS, SCFM_FROM_FIRST, 0,
                         Make<SInstRwdCreator>);
}

ICfgSubMgr* SMakeWorldMapCfgSubMgr(u32 kind) {
    switch (kind) {
    case SCFGSUB_MAPSPAWN:
        return new (std::nothrow) SMapSpawnCfgMgr;
    case SCFGSUB_MAPTRAP:
        return new (std::nothrow) SMapTrapCfgMgr;
    case SCFGSUB_MAPREVIVE:
        return new (std::nothrow) SMapReviveCfgMgr;
    case SCFGSUB_MAPAREA:
        return new (std::nothrow) SMapAreaCfgMgr;
    case SCFGSUB_INSTRWD:
        return new (std::nothrow) SInstRwdMgr;
    default:
        return nullptr;
    }
}

SMapSpawnCfg* SGetMapSpawnCfg(u32 mapId) { return FromMgr<SMapSpawnCfgMgr>(SCFGSUB_MAPSPAWN, mapId); }
SMapTrapCfg* SGetMapTrapCfg(u32 id) { return FromMgr<SMapTrapCfgMgr>(SCFGSUB_MAPTRAP, id); }
SMapReviveCfg* SGetMapReviveCfg(u32 id) { return FromMgr<SMapReviveCfgMgr>(SCFGSUB_MAPREVIVE, id); }
SMapAreaCfg* SGetMapAreaCfg(u32 id) { return FromMgr<SMapAreaCfgMgr>(SCFGSUB_MAPAREA, id); }
SInstRwdMgr* SGetInstRwdMgr() { return static_cast<SInstRwdMgr*>(SGetCoreCfgSubMgr(SCFGSUB_INSTRWD)); }

