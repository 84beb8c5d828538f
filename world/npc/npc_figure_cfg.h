// How actors look: the figure table "./settings/npc/npcfigures.txt" ("NpcFigure"), the names of the 24 figure
// parts ("./settings/npc/res/figuredesc.txt") and, per figure and part, the list of part resources read from
// "./settings/npc/res/<figure res>/<part name>.txt" ("NpcRes"). Loaded at start-up and on hot updates; each
// world reads its own version.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/logiccfg.h"
#include "core/tab_config.h"
#include "platform/base.h"

enum SNpcFigureCol : i32 {
    SNFC_ID = 0,
    SNFC_RES = 1,
    SNFC_FLAG = 2,
    SNFC_R = 3,
    SNFC_H = 4,
    SNFC_HURT_EF = 5,
    SNFC_DEATH_RES = 6,
    SNFC_PICK_EF = 7,
    SNFC_DEATH_EF = 8,
    SNFC_REVIVE_EF = 9,
    SNFC_RUN_DISTANCE = 10,
    SNFC_WALK_DISTANCE = 11,
    SNFC_RUNBACK_DISTANCE = 12,
    SNFC_WALKBACK_DISTANCE = 13,
    SNFC_RUN = SNFC_RUN_DISTANCE,
    SNFC_WALK = SNFC_WALK_DISTANCE,
    SNFC_RUNBACK = SNFC_RUNBACK_DISTANCE,
    SNFC_WALKBACK = SNFC_WALKBACK_DISTANCE,
    SNFC_POPUP_P = 14,
    SNFC_POPUP_SPEED_LIMIT = 15,
    SNFC_POPUP_TIMES_LIMIT = 16,
};

class SNpcFigureSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's load, then every popup speed limit other than -1 divided by 20; 0 when the load fails.
    u32 Reload(const ILogicCfg* old) override;
    // The same load from a text (tests), as a hot update over old when given.
    u32 LoadText(const char* text, const ILogicCfg* old = nullptr) { return ReloadText(text, old) && Varify(); }
    // The id (row + 1) of the first figure whose resource name is res; 0 for a null or empty name or none.
    u32 GetFigureIDByName(const char* res) const;

private:
    u32 Varify();
};

class SNpcFigureSetCreator : public STabConfigCreator {
public:
    explicit SNpcFigureSetCreator(const char* path = "./settings/npc/npcfigures.txt");
    ILogicCfg* Create() override;
};

// A row of the calling world's figure table (figure id f is row f - 1); not valid for 0 or an unknown id.
class SNpcFigureQueryer : public STabRowQueryer {
public:
    explicit SNpcFigureQueryer(u32 figureId);
    SNpcFigureQueryer(const SNpcFigureSet* set, u32 figureId);
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
};

constexpr i32 kNpcFigureParts = 24;

// The part names: column "figure_name" of rows 3..26 of the description file, at most 63 characters each.
class SFigureDescSet {
public:
    // 0 when the file cannot be read.
    u32 Load(const char* path = "./settings/npc/res/figuredesc.txt");
    u32 LoadText(const char* text);
    // The name of part 0..23 (possibly empty); null otherwise.
    const char* GetFigurePartDesc(i32 part) const;

private:
    char m_names[kNpcFigureParts][64] = {};
};

// One part resource.
struct SFigureResRecord {
    char name[64] = {};
    i32 group = -1;       // the animation group of "figure_afact"; -1 when empty
    i32 linkedFigure = 0;  // part 6 only: the figure of that resource name
    char desc[64] = {};
};

// The resource lists of every figure that has a folder, 24 parts each.
class SFigureResSet {
public:
    // Builds the lists from the published "Anicfgs" and "NpcFigure" versions and npcfigures.txt; 0 when a
    // configuration cannot be acquired or the figure file cannot be read. A figure or part name that would
    // leave the resource folder (a ".." component, a leading "/" or "\") is logged and skipped.
    u32 Load(const SFigureDescSet& desc);
    // Record index (1-based) of the list; null for index 0, an unknown figure, a part outside 0..23 or an
    // index past the list.
    const SFigureResRecord* GetFigureRes(u32 figureId, i32 part, u32 index) const;
    u32 GetFigureResNum(u32 figureId, i32 part) const;

private:
    std::map<u32, std::vector<std::vector<SFigureResRecord>>> m_lists;
};

// "NpcRes": the part names and the resource lists of one version.
class SNpcResSet : public SOrvaneImpl<ILogicCfg> {
public:
    // SFigureDescSet::Load, then SFigureResSet::Load; the old version is not used.
    u32 Reload(const ILogicCfg* old) override;
    u32 GetMemUsed() const override { return 0; }
    const SFigureDescSet& GetDesc() const { return m_desc; }
    const SFigureResSet& GetRes() const { return m_res; }

private:
    SFigureDescSet m_desc;
    SFigureResSet m_res;
};

class SNpcResSetCreator final : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override;
};

// 1 when a name taken from a table may be part of a path under a resource folder: not empty, no ".."
// component, not starting with "/" or "\".
u32 SNpcResNameIsSafe(const char* name);
