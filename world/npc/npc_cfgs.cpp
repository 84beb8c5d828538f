/*
 * Ties each NPC table name to a creator object and gives typed access to the loaded tables. Two
 * lists hold the pairs, one for plain tables and one for tables with loaders of their own.
 * SRegWorldNpcCfg searches them by name at start-up, and the getters later fetch a table by its
 * SWCP_ slot. The creators are file statics, so the pointers in the lists stay valid until program
 * exit.
 */
#include "world/npc/npc_cfgs.h"


namespace {

SNpcTemplateSetCreator s_NpcTemplate;
SNpcPKRelationSetCreator s_NpcPKRelation;
SNpcCfgCreator s_NpcCfg;
SNpcDropSetCreator s_NpcDrop;
SNpcFigureSetCreator s_NpcFigure;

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
    // Without memory this gives null instead of throwing.
    ILogicCfg* Create() override { return new (std::nothrow) T; }
};

SOwnCreator<SNpcMotionSet> s_MotionCfg;
SNpcAniCfgCreator s_Anicfgs;
SNpcResSetCreator s_NpcRes;

const SCfgDecl kOwnDecls[] = {
    {"MotionCfg", &s_MotionCfg, 1},
    {"Anicfgs", &s_Anicfgs, 1},
    {"NpcRes", &s_NpcRes, 1},
};

}  // namespace

SNpcMotionSet* GetNpcMotionSet() { return SGetCoreCfgAs<SNpcMotionSet>(SWCP_MotionCfg, SCFG_NO_POS); }
SNpcAniCfgSet* SGetAniCfgSet() { return SGetCoreCfgAs<SNpcAniCfgSet>(SWCP_Anicfgs, SCFG_NO_POS); }
SNpcResSet* SGetNpcResSet() { return SGetCoreCfgAs<SNpcResSet>(SWCP_NpcRes, SCFG_NO_POS); }

const SNpcAnimationNameSet* SGetNpcAnimationNameSet() {
    const SNpcAniCfgSet* set = SGetAniCfgSet();
    return set ? &set->GetNames() : nullptr;
}


i32 SRegWorldNpcCfg(ILogicCfgMgr* mgr, const char* name) {
    // Any result of zero or more from the first list is final, including 0 for a name already
    // taken; the second list is tried on a negative result.
    i32 r = SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
    return r >= 0 ? r : SRegCfgByName(mgr, kOwnDecls, sizeof kOwnDecls / sizeof kOwnDecls[0], name);
}
