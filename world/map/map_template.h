// The map template table "MapTemplate" ("./settings/map/maptemplate.txt"): one row per map of the game,
// template id N being data row N. Read on the world cores and the center core, each through its own reader.
#pragma once
#include "core/map_template_cols.h"
#include "core/tab_config.h"
#include "platform/base.h"

class SMapTemplateSetCreator : public STabConfigCreator {
public:
    // Declares the 194 columns in their order.
    SMapTemplateSetCreator();
    ILogicCfg* Create() override;
};

class SMapTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's reload, then Varify.
    u32 Reload(const ILogicCfg* old) override;
    // Accepts every table.
    u32 Varify() { return 1; }
    // The creator "MapTemplate" is registered with (a static that outlives the manager).
    static SMapTemplateSetCreator m_Creator;
};

// The row of a map template id (data row id - 1) in the calling core's current version of the table; ids 0,
// above 512 or beyond the last row give an unbound reader, which reads -1 and "". A plain value, valid while
// the calling core keeps that version (until its next update). World runners and the center runner.
class SMapTemplateQueryer : public STabRowQueryer {
public:
    explicit SMapTemplateQueryer(u32 templateId);
    u32 IsValid() const { return STabRowQueryer::IsValid() ? 1 : 0; }
    // Signed reads: -1 unbound or for a column of another type.
    i32 GetInt(i32 column) const { return static_cast<i32>(STabRowQueryer::GetInt(column)); }
    u32 GetTemplateId() const { return m_id; }
    // The instance columns; 0 without a row.
    u32 IsInstance() const { return IsValid() && GetInt(SMTC_ISINSTANCE) != 0 ? 1 : 0; }
    u32 IsReenterable() const { return IsValid() && GetInt(SMTC_INSTANCE_REENTERABLE) != 0 ? 1 : 0; }
    i32 ReenterOfflineLimit() const { return IsValid() ? GetInt(SMTC_INSTANCE_REENTEROFFLINELIMIT) : 0; }
    i32 RemPosMapId() const { return IsValid() ? GetInt(SMTC_INSTANCE_REMPOS_MAP_ID) : 0; }
    i32 RemPosRevId() const { return IsValid() ? GetInt(SMTC_INSTANCE_REMPOS_REV_ID) : 0; }

private:
    u32 m_id = 0;
};

// The calling core's version: a world's from its list, the center's on the center runner; null elsewhere.
SMapTemplateSet* SGetMapTemplateSet();
