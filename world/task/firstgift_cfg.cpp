/*
 * Declares the columns of the open-server task, festival and first-gift tables and reads single
 * values from their rows. The creators build column names in loops, and the order of those
 * declarations fixes the indexes by which the lookups find their columns. The open-server table
 * also unpacks its parameter texts into a flat number array after each successful load, which
 * GetParam and the queryer read instead of parsing text again.
 */
#include "world/task/firstgift_cfg.h"

#include <cstdio>
#include <new>
#include <string>

#include "world/task/task_cfgs.h"

u32 SSvrOpenTaskCfg::Reload(const ILogicCfg* old) {
    // The array is rebuilt right after the rows change, because GetParam checks its arguments
    // against GetRowNum but reads m_params; the two must always cover the same rows. A failed load
    // leaves the array as it was.
    if (!STabConfigHelper::Reload(old)) return 0;
    BuildParams();
    return 1;
}

u32 SSvrOpenTaskCfg::LoadText(const char* text) {
    if (!ReloadText(text, nullptr)) return 0;
    BuildParams();
    return 1;
}

void SSvrOpenTaskCfg::BuildParams() {
    // Five numbers per group, stored row by row: value i of group g in row r sits at (r *
    // kSOTGroups + g) * 5 + i. The assign also clears what an earlier load left behind.
    m_params.assign(static_cast<size_t>(GetRowNum()) * kSOTGroups * 5, 0);
    for (i32 r = 0; r < GetRowNum(); ++r) {
        for (i32 g = 0; g < kSOTGroups; ++g) {
            const char* desc = GetStr(r, SSOT_GROUP_DESC + g);
            // A group without a description counts as unused and keeps its five zeros.
            if (!desc || !desc[0]) continue;
            i32* p = &m_params[(static_cast<size_t>(r) * kSOTGroups + g) * 5];
            const char* text = GetStr(r, SSOT_GROUP_PARAM + g);
            // A described group without parameter text gets -1 throughout, which sets it apart
            // from an unused group.
            if (!text || !text[0]) {
                for (i32 i = 0; i < 5; ++i) p[i] = -1;
                continue;
            }
            // Numbers missing from the end of the text keep the 0 set above: "7|3" gives 7, 3, 0,
            // 0, 0.
            std::sscanf(text, "%d|%d|%d|%d|%d", &p[0], &p[1], &p[2], &p[3], &p[4]);
        }
    }
}

i32 SSvrOpenTaskCfg::GetParam(i32 taskId, i32 group, i32 index) const {
    // Task ids count from 1, so the row number itself is still a valid id; the index runs from 0
    // to 4. Anything outside yields -1, which is also the value of a group without parameter text.
    if (taskId < 1 || taskId > GetRowNum() || group < 0 || group >= kSOTGroups || index < 0 || index > 4) return -1;
    return m_params[(static_cast<size_t>(taskId - 1) * kSOTGroups + group) * 5 + index];
}

SSvrOpenTaskQueryer::SSvrOpenTaskQueryer(u32 taskId) {
    const SSvrOpenTaskCfg* cfg = SGetSvrOpenTaskCfg();
    // The id is compared as unsigned before the cast, so a huge id cannot turn into a negative
    // row. When the test fails, both members keep their initial values.
    if (cfg && taskId >= 1 && taskId <= static_cast<u32>(cfg->GetRowNum())) {
        m_cfg = cfg;
        m_row = static_cast<i32>(taskId) - 1;
    }
}

i32 SSvrOpenTaskQueryer::GetSOTParam(i32 group, i32 index) const {
    // m_row counts from 0 while GetParam takes an id counting from 1: task 5 is held as row 4 and
    // goes back as 5.
    return IsValid() ? m_cfg->GetParam(m_row + 1, group, index) : -1;
}

SSvrOpenTaskCreator::SSvrOpenTaskCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("svropentask_id");
    DecColStr("svropentask_name", 64);
    DecColStr("svropentask_desc", 64);
    // These seven take indexes 3 to 9, so the group columns begin at index 10.
    for (const char* n : {"svropentask_orderid", "svropentask_task_begin_time", "svropentask_task_end_time",
                          "svropentask_award_begin_time", "svropentask_award_end_time", "svropentask_award_mode",
                          "svropentask_is_ranklist"})
        DecColInt(n);
    char name[64];
    // Declares one column kind for all groups in a row. BuildParams depends on this, as it reaches
    // the text of group g by adding g to the index of the first one.
    auto groups = [&](const char* fmt, bool text) {
        for (i32 g = 0; g < kSOTGroups; ++g) {
            std::snprintf(name, sizeof name, fmt, g);
            if (text) {
                DecColStr(name, 64);
            } else {
                DecColInt(name);
            }
        }
    };
    groups("svropentask_award_group%d_desc", true);
    groups("svropentask_award_group%d_param", true);
    groups("svropentask_award_group%d_isfinish_taskval_id", false);
    groups("svropentask_award_group%d_isfinish_taskval_bit", false);
    groups("svropentask_award_group%d_isreceive_taskval_id", false);
    groups("svropentask_award_group%d_isreceive_taskval_bit", false);
    // Here the groups form the outer loop and the items the inner one, so item i of group g lies g
    // * kSOTGroupItems + i columns after the first of its kind.
    auto items = [&](const char* fmt, bool text) {
        for (i32 g = 0; g < kSOTGroups; ++g)
            for (i32 i = 0; i < kSOTGroupItems; ++i) {
                std::snprintf(name, sizeof name, fmt, g, i);
                if (text) {
                    DecColStr(name, 64);
                } else {
                    DecColInt(name);
                }
            }
    };
    items("svropentask_award_group%d_item%d", true);
    items("svropentask_award_group%d_item%d_cnt", false);
    items("svropentask_award_group%d_item%d_isbind", false);
}

ILogicCfg* SSvrOpenTaskCreator::Create() { return new (std::nothrow) SSvrOpenTaskCfg(GetPath(), &GetDecleration()); }

i32 SFestivalTaskCfg::GetBuff(u32 festivalId) const {
    // Festival ids count from 1, so festival 3 reads row 2; an id without a row gives -1.
    return HasRow(festivalId) ? static_cast<i32>(GetInt(static_cast<i32>(festivalId) - 1, SFTC_BUFFID)) : -1;
}

SFestivalTaskCreator::SFestivalTaskCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("festivaltask_id");
    DecColStr("festivaltask_name", 64);
    DecColStr("festivaltask_desc", 64);
    for (const char* n : {"festivaltask_limitlv", "festivaltask_buffid", "festivaltask_begin_month",
                          "festivaltask_begin_day", "festivaltask_end_month", "festivaltask_end_day"})
        DecColInt(n);
    char name[64];
    // Declares one column kind for the three subtasks side by side, numbered 0 to 2 at the end of
    // the name.
    auto subs = [&](const char* fmt, bool text) {
        for (i32 s = 0; s < 3; ++s) {
            std::snprintf(name, sizeof name, fmt, s);
            if (text) {
                DecColStr(name, 64);
            } else {
                DecColInt(name);
            }
        }
    };
    subs("festivalsubtask_rule%d", true);
    subs("festivalsubtask_begin_hour%d", true);
    subs("festivalsubtask_begin_minute%d", false);
    subs("festivalsubtask_end_hour%d", false);
    subs("festivalsubtask_end_minute%d", false);
    subs("festivalsubtask_sysbroadcast_beginhour%d", false);
    subs("festivalsubtask_sysbroadcast_endhour%d", false);
    subs("festivalsubtask_sysbroadcast_interval%d", false);
    subs("festivalsubtask_sysbroadcast_content%d", false);
    // Adds 3 kinds * 3 subtasks * 5 items = 45 columns, kind by kind. The two digits in a name are
    // subtask and item, so subtask 1 with item 3 gives "festivalsubtask_award_item13".
    for (const char* fmt : {"festivalsubtask_award_item%d%d", "festivalsubtask_award_item_cnt%d%d",
                            "festivalsubtask_award_item_isbind%d%d"})
        for (i32 s = 0; s < 3; ++s)
            for (i32 i = 0; i < 5; ++i) {
                std::snprintf(name, sizeof name, fmt, s, i);
                DecColStr(name, 64);
            }
}

ILogicCfg* SFestivalTaskCreator::Create() { return new (std::nothrow) SFestivalTaskCfg(GetPath(), &GetDecleration()); }

const char* SFirstGiftCfg::GetGoods(i32 profession, i32 d) const {
    // The profession is the row itself, counted from 0, unlike the ids of the other two tables.
    if (profession < 0 || profession >= GetRowNum() || d < 0 || d >= kFirstGiftGoods) return "";
    // Two leading columns come first, then name and number alternate: goods 0 uses columns 2 and
    // 3, goods 1 uses 4 and 5.
    return GetStr(profession, 2 + 2 * d);
}

i32 SFirstGiftCfg::GetGoodsNum(i32 profession, i32 d) const {
    if (profession < 0 || profession >= GetRowNum() || d < 0 || d >= kFirstGiftGoods) return 0;
    return static_cast<i32>(GetInt(profession, 3 + 2 * d));
}

SFirstGiftCreator::SFirstGiftCreator(const char* path) : STabConfigCreator(path) {
    DecColStr("firstgift_rs_0", 64);
    DecColStr("firstgift_rs_1", 64);
    char name[64];
    // Name and number must be declared in pairs, since GetGoods and GetGoodsNum compute their
    // columns as 2 + 2 * d and 3 + 2 * d.
    for (i32 d = 0; d < kFirstGiftGoods; ++d) {
        std::snprintf(name, sizeof name, "firstgift_goodsname%d", d);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "firstgift_goodsnum%d", d);
        DecColInt(name);
    }
}

ILogicCfg* SFirstGiftCreator::Create() { return new (std::nothrow) SFirstGiftCfg(GetPath(), &GetDecleration()); }
