/*
 * Reads task series cells by id and declares the columns of the series and recommendation tables.
 * The creators fix the column order, which STaskSeriesAttr relies on as an index.
 */
#include "world/task/task_time.h"

#include <new>

i32 STaskSeriesCfg::GetIntAttr(u32 seriesId, STaskSeriesAttr attr) const {
    // Zero is refused before the subtraction, which would wrap around for an unsigned id. With 12
    // rows, id 12 reads row 11 and id 13 gives 0.
    if (seriesId == 0 || seriesId > static_cast<u32>(GetRowNum())) return 0;
    return static_cast<i32>(GetInt(static_cast<i32>(seriesId - 1), attr));
}

const char* STaskSeriesCfg::GetStrAttr(u32 seriesId, STaskSeriesAttr attr) const {
    if (seriesId == 0 || seriesId > static_cast<u32>(GetRowNum())) return "";
    return GetStr(static_cast<i32>(seriesId - 1), attr);
}

STaskSeriesCreator::STaskSeriesCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("task_series_id");
    DecColStr("task_series_name", 64);
    DecColStr("task_series_image", 64);
    DecColInt("task_series_abandall");
}
ILogicCfg* STaskSeriesCreator::Create() { return new (std::nothrow) STaskSeriesCfg(GetPath(), &GetDecleration()); }

SRcTaskCreator::SRcTaskCreator(const char* path) : STabConfigCreator(path) { DecColInt("recommend_task_id"); }
ILogicCfg* SRcTaskCreator::Create() { return new (std::nothrow) SRcTaskSet(GetPath(), &GetDecleration()); }
