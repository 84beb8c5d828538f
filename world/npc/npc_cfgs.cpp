#include "world/npc/npc_cfgs.h"


namespace {

SNpcTemplateSetCreator s_NpcTemplate;
SNpcPKRelationSetCreator s_NpcPKRelation;
SNpcCfgCreator s_NpcCfg;
SStandinTabCreator<SNpcDropSet> s_NpcDrop("./settings/npc/npcdrop.txt");
SNpcFigureSetCreator s_NpcFigure("./settings/npc/npcfigures.txt");

const SCfgDecl kDecls[] = {
    {"NpcTemplate", &s_NpcTemplate, 1},
    {"NpcPKRelation", &s_NpcPKRelation, 1},
    {"NpcCfg", &s_NpcCfg, 1},
    {"NpcDrop", &s_NpcDrop, 1},
    {"NpcFigure", &s_NpcFigure, 1},
};

}  // namespace


SNpcTemplateSet* SGetNpcTemplateSet() { return SGetCoreCfgAs<SNpcTemplateSet>(SWCP_NpcTemplate, SCFG_NO_POS); }
SNpcPKRelationSet* SGetPKRelationSet() { return SGetCoreCfgAs<SNpcPKRelationSet>(SWCP_NpcPKRelation, SCFG_NO_POS); }
SNpcCfg* SGetNpcCfg() { return SGetCoreCfgAs<SNpcCfg>(SWCP_NpcCfg, SCFG_NO_POS); }
SNpcDropSet* SGetNpcDropSet() { return SGetCoreCfgAs<SNpcDropSet>(SWCP_NpcDrop, SCFG_NO_POS); }
SNpcFigureSet* SGetNpcFigureSet() { return SGetCoreCfgAs<SNpcFigureSet>(SWCP_NpcFigure, SCFG_NO_POS); }

// ---- tables with their own loaders ----

namespace {

template <class T>
class SOwnCreator final : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override { return new (std::nothrow) T; }
};

SOwnCreator<SNpcMotionSet> s_MotionCfg;
SStandinTabCreator<SStandinTabCfg> s_figures("./settings/npc/res/figuredesc.txt");

SNpcAniCfgCreator s_Anicfgs;

class SResCreator final : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override { return new (std::nothrow) SNpcResSet(s_figures); }
} s_NpcRes;

const SCfgDecl kOwnDecls[] = {
    {"MotionCfg", &s_MotionCfg, 1},
    {"Anicfgs", &s_Anicfgs, 1},
    {"NpcRes", &s_NpcRes, 1},
};

STabConfigHelper* Make(STabConfigCreator& c) {
    return static_cast<STabConfigHelper*>(c.Create());
}

void Drop(STabConfigHelper* t) {
    if (t) t->Release();
}

}  // namespace

SNpcResSet::SNpcResSet(STabConfigCreator& figures) : m_figures(Make(figures)) {}
SNpcResSet::~SNpcResSet() { Drop(m_figures); }

void SNpcResSet::Preload() {
    if (m_figures) m_figures->Preload();
}

u32 SNpcResSet::Reload(const ILogicCfg* old) {
    const SNpcResSet* prev = dynamic_cast<const SNpcResSet*>(old);
    return m_figures && m_figures->Reload(prev ? prev->m_figures : nullptr) ? 1 : 0;
}

u32 SNpcResSet::GetMemUsed() const { return m_figures ? m_figures->GetMemUsed() : 0; }

SNpcMotionSet* GetNpcMotionSet() { return SGetCoreCfgAs<SNpcMotionSet>(SWCP_MotionCfg, SCFG_NO_POS); }
SNpcAniCfgSet* SGetAniCfgSet() { return SGetCoreCfgAs<SNpcAniCfgSet>(SWCP_Anicfgs, SCFG_NO_POS); }
SNpcResSet* SGetNpcResSet() { return SGetCoreCfgAs<SNpcResSet>(SWCP_NpcRes, SCFG_NO_POS); }

const SNpcAnimationNameSet* SGetNpcAnimationNameSet() {
    const SNpcAniCfgSet* set = SGetAniCfgSet();
    return set ? &set->GetNames() : nullptr;
}


i32 SRegWorldNpcCfg(ILogicCfgMgr* mgr, const char* name) {
    i32 r = SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
    return r >= 0 ? r : SRegCfgByName(mgr, kOwnDecls, sizeof kOwnDecls / sizeof kOwnDecls[0], name);
}

SNpcFigureSetCreator::SNpcFigureSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("npc_figure_id");
    DecColStr("npc_figure_res", 128);
    DecColInt("npc_figure_flag");
    DecColInt("npc_figure_r");
    DecColInt("npc_figure_h");
    for (const char* n : {"npc_figure_hurt_ef", "npc_figure_death_res", "npc_figure_pick_ef", "npc_figure_death_ef",
                          "npc_figure_revive_ef"})
        DecColStr(n, 64);
    for (const char* n : {"npc_figure_run_distance", "npc_figure_walk_distance", "npc_figure_runback_distance",
                          "npc_figure_walkback_distance", "npc_figure_popup_p", "npc_figure_popup_speed_limit",
                          "npc_figure_popup_times_limit"})
        DecColInt(n);
}

ILogicCfg* SNpcFigureSetCreator::Create() { return new (std::nothrow) SNpcFigureSet(GetPath(), &GetDecleration()); }
