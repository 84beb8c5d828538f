// A map's position tables (revive points "MReve_%d", areas "MArea_%d", traps "MTrap_%d", one each per map id
// whose file exists) and the process-wide path sets "PathSet" and map arrangement "MapArrange". Every table is
// read-only once published; each core reads through its own readers. Rows are numbered from 1 in file order.
#pragma once
#include <memory>
#include <vector>

#include "core/tab_config.h"
#include "platform/base.h"
#include "platform/logic_math.h"

// ---- revive points ----

enum SMapReviveCol : i32 {
    SMRC_ID = 0,
    SMRC_X = 1,
    SMRC_Y = 2,
    SMRC_Z = 3,
    SMRC_ROL = 4,
    SMRC_PITCH = 5,
    SMRC_YAW = 6,
    SMRC_NAME = 7,
};

class SMapReviveCfgCreator : public STabConfigCreator {
public:
    explicit SMapReviveCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

class SMapReviveCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    // Accepts every table.
    u32 Veryfy() { return 1; }
    // Row ids 1..rows; 0 (out unchanged) outside.
    u32 GetPos(i32 rowId, SLogicVector& out) const;
    i32 GetIntAttr(i32 rowId, i32 column) const;
    i32 GetDir(i32 rowId) const;
    // The first row named name, or 0 (also for a null name).
    u32 FindRevivePos(const char* name) const;
};

// ---- areas ----

class SMapAreaCfgCreator : public STabConfigCreator {
public:
    explicit SMapAreaCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

class SMapAreaCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 Veryfy() { return 1; }
    // map_area_type of the first row whose rectangle (edges included) holds (x, y); 0 when none or for a
    // negative coordinate.
    i32 GetAreaType(const SLogicVectorBase& pos) const;
};

// ---- traps ----

enum SMapTrapCol : i32 {
    SMTRC_ID = 0,
    SMTRC_SHAPE = 1,
    SMTRC_X = 2,
    SMTRC_Y = 3,
    SMTRC_Z = 4,
    SMTRC_DIR = 5,
    SMTRC_PITCH = 6,
    SMTRC_ROL = 7,
    SMTRC_TRAPRANGE = 8,
    SMTRC_NAME = 9,
    SMTRC_MAP_ID = 10,
    SMTRC_TOREVIVE_ID = 11,
    SMTRC_ENTER_STATUS_ID = 12,
    SMTRC_LEAVE_STATUS_ID = 13,
    SMTRC_INSCHOICE_ID = 14,
    SMTRC_MOVIE_ID = 15,
    SMTRC_TEAMWAIT = 16,
    SMTRC_HALF_X = 17,
    SMTRC_HALF_Y = 18,
    SMTRC_HALF_Z = 19,
    SMTRC_STYLE = 20,
};

constexpr i32 kTrapGridCells = 64;
constexpr i32 kTrapCellSize = 2048;

class SMapTrapCfgCreator : public STabConfigCreator {
public:
    explicit SMapTrapCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

class SMapTrapCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's reload, then Build; 0 for a row with a negative reach.
    u32 Reload(const ILogicCfg* old) override;
    // Lays every row into the cells its reach covers; 0 (grid empty) for a negative reach.
    u32 Build();
    // The row id of the first trap holding the point, or 0.
    i32 FindTrap(i32 x, i32 y, i32 z) const;
    // Row ids 1..rows; 0 or null outside.
    i32 GetIntAttr(i32 rowId, i32 column) const;
    const char* GetStrAttr(i32 rowId, i32 column) const;
    // The row ids listed in a cell, in table order; null for an empty cell or one outside the grid. Tests.
    const std::vector<i32>* GetCell(i32 col, i32 row) const;

private:
    u32 Holds(i32 rowId, i32 x, i32 y, i32 z) const;
    std::unique_ptr<std::vector<i32>> m_grid[kTrapGridCells * kTrapGridCells];
};

// ---- path sets ----

constexpr i32 kPathMaxPoints = 20;
enum SMapPathCol : i32 {
    SMPC_ID = 0,
    SMPC_MAP_ID = 1,
    SMPC_END_TYPE = 2,
    SMPC_POINTOP_TYPE = 3,
    SMPC_POINTOP_PARAM0 = 4,
    SMPC_POINT_NUM = 6,
    SMPC_POINT0 = 7,  // point i: pointid at 7 + 3i, its operation at 8 + 3i, its parameter at 9 + 3i
};

class SMapPathSetCreator : public STabConfigCreator {
public:
    SMapPathSetCreator();
    ILogicCfg* Create() override;
};

class SMapPathSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 Varify() { return 1; }
    static SMapPathSetCreator m_Creator;
};

// The row of path id (data row id - 1) in the calling world's path sets; unbound when it does not exist. A
// plain value, valid while the core keeps that version. World runners.
class SMapPathSetQueryer : public STabRowQueryer {
public:
    explicit SMapPathSetQueryer(i32 pathId);
    i32 GetPathId() const { return m_id; }
    i32 GetInt(i32 column) const { return static_cast<i32>(STabRowQueryer::GetInt(column)); }
    // out = (0, 0, 0), then the position of point i's revive row when it resolves.
    void GetPointPos(i32 i, SLogicVector& out) const;
    // The facing of point i's revive row, 0 when it does not resolve.
    i32 GetPointDir(i32 i) const;
    // The point nearest to pos (ties: the lower index), or -1.
    i32 FindNearestPointIdx(const SLogicVectorBase& pos) const;

private:
    i32 m_id = 0;
};

// ---- map arrangement ----

constexpr i32 kMapArrangeCols = 128;

class SMapArrangeCreator : public STabConfigCreator {
public:
    SMapArrangeCreator();
    ILogicCfg* Create() override;
};

class SMapArrange : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's reload, then CheckValid.
    u32 Reload(const ILogicCfg* old) override;
    // 0 when a value of 1 or more occurs twice anywhere in the table.
    u32 CheckValid() const;
    // Row id 1.. and column 0..127: the cell, -1 answered as 0.
    i32 GetWorldMapTemplateID(i32 rowId, i32 column) const;
    static SMapArrangeCreator m_Creator;
};
