// The NPC subsystem's tables of the world list. The template table (world/npc/npc_template_cfg.h), the
// settings (world/npc/npc_cfg.h) and the PK relations (world/npc/npc_pkrelation_cfg.h) are built; the drops, figures, motions, animations and
// resources are still plain readers on their files (core/cfg_standin.h) behind the real class names,
// registration names and accessors.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_pkrelation_cfg.h"
#include "world/npc/npc_template_cfg.h"

ORV_STANDIN_TAB(SNpcDropSet)
ORV_STANDIN_TAB(SNpcFigureSet)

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

// The three tables with loaders of their own. The motion files "./settings/npc/motion/%s.sct" are named by the
// NPC templates, which are not built yet: the stand-in motion set loads none and always succeeds. The
// animation set reads its group and name tables, the resource set its figure descriptions (the per-figure
// files named in them come with the NPC subsystem).
class SNpcMotionSet final : public SOrvaneImpl<ILogicCfg> {
public:
    u32 Reload(const ILogicCfg*) override { return 1; }
    u32 GetMemUsed() const override { return 0; }
};

class SNpcAniCfgSet final : public SOrvaneImpl<ILogicCfg> {
public:
    SNpcAniCfgSet(STabConfigCreator& groups, STabConfigCreator& names);
    ~SNpcAniCfgSet() override;
    void Preload() override;
    // 1 when both tables loaded.
    u32 Reload(const ILogicCfg* old) override;
    u32 GetMemUsed() const override;
    // The animation groups ("anigroup.txt") and the animation-name set ("aniname.txt") of this version.
    const STabConfigHelper* GetGroups() const { return m_groups; }
    const STabConfigHelper* GetNames() const { return m_names; }

private:
    STabConfigHelper* m_groups;
    STabConfigHelper* m_names;
};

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
// The animation-name set that the calling world's "Anicfgs" version holds beside its groups; null off a world.
const STabConfigHelper* SGetNpcAnimationNameSet();

