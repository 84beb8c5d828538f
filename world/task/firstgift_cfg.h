// The promotion tables: server-opening tasks "SvrOpenTask" (svropentask.txt, 220 columns, a task addressed by
// its row number, ten award groups with parameter quintuples built at every load), festival tasks
// "FestivalTask" (festivaltask.txt, 81 columns of which the server reads only the buff) and the first-charge
// gift "firstgift" (one row per profession, nine goods). Read by declaration index.
#pragma once
#include <vector>

#include "core/tab_config.h"
#include "platform/base.h"

constexpr i32 kSOTGroups = 10;
constexpr i32 kSOTGroupItems = 5;

enum SSvrOpenTaskCol : i32 {
    SSOT_ID = 0,
    SSOT_TASK_BEGIN = 4,
    SSOT_TASK_END = 5,
    SSOT_AWARD_BEGIN = 6,
    SSOT_AWARD_END = 7,
    SSOT_IS_RANKLIST = 9,
    SSOT_GROUP_DESC = 10,       // + group
    SSOT_GROUP_PARAM = 20,      // + group
    SSOT_FINISH_VAL = 30,       // + group
    SSOT_FINISH_BIT = 40,       // + group
    SSOT_RECEIVE_VAL = 50,      // + group
    SSOT_RECEIVE_BIT = 60,      // + group
    SSOT_ITEM = 70,             // + 5 group + item
    SSOT_ITEM_CNT = 120,        // + 5 group + item
    SSOT_ITEM_BIND = 170,       // + 5 group + item
};

class SSvrOpenTaskCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The rows, then each row's quintuples: a group with a description parses its parameter text
    // "%d|%d|%d|%d|%d" (fields that do not parse stay 0; an empty text gives -1 for all five), a group
    // without one keeps zeros.
    u32 Reload(const ILogicCfg* old) override;
    // Parameter index (0..4) of group (0..9) of task id (its 1-based row); -1 out of range.
    i32 GetParam(i32 taskId, i32 group, i32 index) const;
    // Tests: loads from a text.
    u32 LoadText(const char* text);

private:
    void BuildParams();
    std::vector<i32> m_params;  // rows x 10 x 5
};

// A view of one server-opening task: the row of task id and its quintuples; valid while the table version lives.
class SSvrOpenTaskQueryer {
public:
    explicit SSvrOpenTaskQueryer(u32 taskId);
    i32 IsValid() const { return m_cfg && m_row >= 0 ? 1 : 0; }
    // -1 for a group outside 0..9, an index outside 0..4 or an unbound queryer.
    i32 GetSOTParam(i32 group, i32 index) const;
    i32 GetInt(i32 col) const { return IsValid() ? static_cast<i32>(m_cfg->GetInt(m_row, col)) : -1; }
    const char* GetStr(i32 col) const { return IsValid() ? m_cfg->GetStr(m_row, col) : ""; }

private:
    const SSvrOpenTaskCfg* m_cfg = nullptr;
    i32 m_row = -1;
};

class SSvrOpenTaskCreator : public STabConfigCreator {
public:
    explicit SSvrOpenTaskCreator(const char* path);
    ILogicCfg* Create() override;
};

enum SFestivalTaskCol : i32 {
    SFTC_ID = 0,
    SFTC_BUFFID = 4,
};

class SFestivalTaskCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The buff of festival id (its 1-based row); -1 when no such row.
    i32 GetBuff(u32 festivalId) const;
    u32 HasRow(u32 festivalId) const { return festivalId >= 1 && festivalId <= static_cast<u32>(GetRowNum()); }
};

class SFestivalTaskCreator : public STabConfigCreator {
public:
    explicit SFestivalTaskCreator(const char* path);
    ILogicCfg* Create() override;
};

constexpr i32 kFirstGiftGoods = 9;

class SFirstGiftCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // Goods d (0..8) of the profession's row: its template text ("" when none) and count (0 when none).
    const char* GetGoods(i32 profession, i32 d) const;
    i32 GetGoodsNum(i32 profession, i32 d) const;
};

class SFirstGiftCreator : public STabConfigCreator {
public:
    explicit SFirstGiftCreator(const char* path);
    ILogicCfg* Create() override;
};
