// The NPC subsystem's tables of the world list. The template table (world/npc/npc_template_cfg.h), the
// settings (world/npc/npc_cfg.h), the PK relations (world/npc/npc_pkrelation_cfg.h) and the animation tables
// (world/npc/npc_anicfg.h) are built; the drops, figures, motions and resources are still plain readers on their files (core/cfg_standin.h) behind the real class names,
// registration names and accessors.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "world/npc/npc_anicfg.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_pkrelation_cfg.h"
#include "world/npc/npc_template_cfg.h"

ORV_STANDIN_TAB(SNpcDropSet)
ORV_STANDIN_TAB(SNpcFigureSet)

// The figure table's columns in their order (the actor reads its movement distances).
class SNpcFigureSetCreator final : public STabConfigCreator {
public:
    explicit SNpcFigureSetCreator(const char* path = "./settings/npc/npcfigures.txt");
    ILogicCfg* Create() override;
};

// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldNpcCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
SNpcTemplateSet* SGetNpcTemplateSet();
SNpcPKRelationSet* SGetPKRelationSet();
SNpcCfg* SGetNpcCfg();
SNpcDropSet* SGetNpcDropSet();
SNpcFigureSet* SGetNpcFigureSet();
// Columns of the figure table.
enum SNpcFigureCol : i32 {
    SNFC_R = 3,
    SNFC_H = 4,
    SNFC_RUN = 10,
    SNFC_WALK = 11,
    SNFC_RUNBACK = 12,
    SNFC_WALKBACK = 13,
};

// The tables with loaders of their own: the motion set is world/npc/npc_motion_cfg.h, the animation tables
// world/npc/npc_anicfg.h; the resource set reads its figure descriptions (the per-figure files named in them
// come with the figure tables).
class SNpcResSet final : public SOrvaneImpl<ILogicCfg> {
public:
    explicit SNpcResSet(STabConfigCreator& figures);
    ~SNpcResSet() override;
    void Preload() override;
    u32 Reload(const ILogicCfg* old) override;
    u32 GetMemUsed() const override;
    // The figure descriptions ("figuredesc.txt") of this version.
    const STabConfigHelper* GetFigures() const { return m_figures; }

private:
    STabConfigHelper* m_figures;
};

SNpcMotionSet* GetNpcMotionSet();
SNpcAniCfgSet* SGetAniCfgSet();
SNpcResSet* SGetNpcResSet();
// The animation-name set of the calling world's "Anicfgs" version; null off a world.
const SNpcAnimationNameSet* SGetNpcAnimationNameSet();

