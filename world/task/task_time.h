// The task series and recommendation tables, beside the task time windows (records/task_time.h).
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"
#include "platform/time.h"
#include "records/task_time.h"

// "./settings/task/taskseries.txt"; row = series id - 1.
enum STaskSeriesAttr : i32 {
    task_series_id = 0,
    task_series_name = 1,
    task_series_image = 2,
    task_series_abandall = 3,
};

class STaskSeriesCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    // The cell of row seriesId - 1; 0 / "" for series 0 or beyond the rows.
    i32 GetIntAttr(u32 seriesId, STaskSeriesAttr attr) const;
    const char* GetStrAttr(u32 seriesId, STaskSeriesAttr attr) const;
};

// "./settings/task/recommend.txt": loaded, not queried.
class SRcTaskSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class STaskSeriesCreator : public STabConfigCreator {
public:
    explicit STaskSeriesCreator(const char* path = "");
    ILogicCfg* Create() override;
};
class SRcTaskCreator : public STabConfigCreator {
public:
    explicit SRcTaskCreator(const char* path = "");
    ILogicCfg* Create() override;
};
