/*
 * Reads a map's revive points, areas and traps, the path sets and the map arrangement from tab
 * files, and answers lookups on them. Each creator declares its columns in the order of the index
 * constants the readers use; the base class loads the rows, and Reload then runs the table's own
 * check, whose 0 fails the load. Traps are also indexed in a grid, which must be rebuilt from the
 * loaded rows before FindTrap can answer. Path points hold no coordinates: they name revive rows
 * of the path's map. Row ids start at 1, so 0 can mean "not found", while the base class counts
 * from 0.
 */
#include "world/map/map_pos_cfgs.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>

#include "platform/logic_shape.h"
#include "world/map/map_cfgs.h"

// These two tables have fixed file paths, so one static creator each is enough; the per-map
// creators take their path as an argument.
SMapPathSetCreator SMapPathSet::m_Creator;
SMapArrangeCreator SMapArrange::m_Creator;

namespace {

constexpr u32 kText = 64;

// Exact floor square root of a non-negative 64-bit value.
i64 ISqrt(i64 v) {
    // Zero and negative input both answer 0.
    if (v < 1) return 0;
    i64 r = 0;
    // Works out one binary digit of the root per step, from the highest power of four down,
    // without floating point. For v = 10 the step at 4 leaves v = 6, r = 4, and the step at 1
    // leaves v = 1, r = 3, so the answer is 3.
    for (i64 bit = i64{1} << 62; bit > 0; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

// Takes a row id from 1 and does no range check, so callers must have checked it or got it from
// the grid.
i32 RowInt(const STabConfigHelper& t, i32 rowId, i32 col) {
    return static_cast<i32>(t.GetInt(rowId - 1, col));
}

}  // namespace

// ---- revive points ----

SMapReviveCfgCreator::SMapReviveCfgCreator(const char* path) : STabConfigCreator(path) {
    for (const char* c : {"revive_id", "revive_pos_info_x", "revive_pos_info_y", "revive_pos_info_z",
                          "revive_pos_info_rol", "revive_pos_info_pitch", "revive_pos_info_yaw"})
        DecColInt(c);
    // Declared last because SMRC_NAME is 7, after the seven number columns.
    DecColStr("revive_name", kText);
}

ILogicCfg* SMapReviveCfgCreator::Create() { return new (std::nothrow) SMapReviveCfg(GetPath(), &GetDecleration()); }

u32 SMapReviveCfg::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Veryfy() : 0; }

u32 SMapReviveCfg::GetPos(i32 rowId, SLogicVector& out) const {
    if (rowId < 1 || rowId > GetRowNum()) return 0;
    out.x = RowInt(*this, rowId, SMRC_X);
    out.y = RowInt(*this, rowId, SMRC_Y);
    out.z = RowInt(*this, rowId, SMRC_Z);
    return 1;
}

i32 SMapReviveCfg::GetIntAttr(i32 rowId, i32 column) const {
    return rowId < 1 || rowId > GetRowNum() ? 0 : RowInt(*this, rowId, column);
}

i32 SMapReviveCfg::GetDir(i32 rowId) const { return GetIntAttr(rowId, SMRC_YAW); }

u32 SMapReviveCfg::FindRevivePos(const char* name) const {
    if (!name) return 0;
    // The loop counts rows from 0 but answers r + 1, a row id that GetPos and GetDir accept
    // directly.
    for (i32 r = 0; r < GetRowNum(); ++r)
        if (std::strcmp(GetStr(r, SMRC_NAME), name) == 0) return static_cast<u32>(r + 1);
    return 0;
}

// ---- areas ----

SMapAreaCfgCreator::SMapAreaCfgCreator(const char* path) : STabConfigCreator(path) {
    for (const char* c : {"map_area_type", "map_area_left", "map_area_top", "map_area_width", "map_area_hight"})
        DecColInt(c);
}

ILogicCfg* SMapAreaCfgCreator::Create() { return new (std::nothrow) SMapAreaCfg(GetPath(), &GetDecleration()); }

u32 SMapAreaCfg::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Veryfy() : 0; }

i32 SMapAreaCfg::GetAreaType(const SLogicVectorBase& pos) const {
    // A negative z is refused too, although the rectangles below test just x and y.
    if (pos.x < 0 || pos.y < 0 || pos.z < 0) return 0;
    for (i32 r = 0; r < GetRowNum(); ++r) {
        // Held in 64 bits so that left + w and top + h cannot wrap. With left 100 and width 50, x
        // from 100 to 150 is inside. Where areas overlap, the earlier row in the file wins.
        const i64 left = static_cast<i32>(GetInt(r, 1)), top = static_cast<i32>(GetInt(r, 2));
        const i64 w = static_cast<i32>(GetInt(r, 3)), h = static_cast<i32>(GetInt(r, 4));
        if (pos.x >= left && pos.x <= left + w && pos.y >= top && pos.y <= top + h)
            return static_cast<i32>(GetInt(r, 0));
    }
    return 0;
}

// ---- traps ----

SMapTrapCfgCreator::SMapTrapCfgCreator(const char* path) : STabConfigCreator(path) {
    for (const char* c : {"map_trap_id", "map_trap_shape", "map_trap_x", "map_trap_y", "map_trap_z", "map_trap_dir",
                          "map_trap_pitch", "map_trap_rol", "map_trap_traprange"})
        DecColInt(c);
    // The name sits between the two runs of number columns because SMTRC_NAME is 9; moving this
    // call would shift the later indices.
    DecColStr("map_trap_name", kText);
    for (const char* c : {"map_trap_map_id", "map_trap_torevive_id", "map_trap_enter_status_id",
                          "map_trap_leave_status_id", "map_trap_inschoice_id", "map_trap_movie_id",
                          "map_trap_teamwait", "map_trap_cube_half_x", "map_trap_cube_half_y",
                          "map_trap_cube_half_z", "map_trap_style"})
        DecColInt(c);
}

ILogicCfg* SMapTrapCfgCreator::Create() { return new (std::nothrow) SMapTrapCfg(GetPath(), &GetDecleration()); }

u32 SMapTrapCfg::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

// Fills the grid that FindTrap searches, so that a lookup tests the traps of one cell instead of
// the whole table. A trap is listed in each grid cell its square of x and y reach overlaps.
u32 SMapTrapCfg::Build() {
    for (auto& c : m_grid) c.reset();
    for (i32 id = 1; id <= GetRowNum(); ++id) {
        i64 reach;
        if (RowInt(*this, id, SMTRC_SHAPE) != 0) {
            const i64 hx = RowInt(*this, id, SMTRC_HALF_X), hy = RowInt(*this, id, SMTRC_HALF_Y);
            const i64 hz = RowInt(*this, id, SMTRC_HALF_Z);
            // The angles are not looked at here, so a box is given half its diagonal as reach:
            // halves of 30, 40 and 0 give 50.
            reach = ISqrt(hx * hx + hy * hy + hz * hz);
        } else {
            reach = RowInt(*this, id, SMTRC_TRAPRANGE);
        }
        // Can arise just from a negative trap range, as ISqrt never answers below 0. The rows
        // already laid are dropped again, so a refused table leaves no half-filled grid.
        if (reach < 0) {
            for (auto& c : m_grid) c.reset();
            return 0;
        }
        // The cell ranges are half open, with the upper end rounded up. For x = 5000 and reach =
        // 1000, c0 is 4000 / 2048 = 1 and c1 is 8047 / 2048 = 3, so columns 1 and 2 list the trap.
        const i64 x = RowInt(*this, id, SMTRC_X), y = RowInt(*this, id, SMTRC_Y);
        // Divisions truncate toward zero, as the lookup's do.
        const i64 c0 = (x - reach) / kTrapCellSize, c1 = (x + reach + kTrapCellSize - 1) / kTrapCellSize;
        const i64 r0 = (y - reach) / kTrapCellSize, r1 = (y + reach + kTrapCellSize - 1) / kTrapCellSize;
        // Clipped to the grid's 64 by 64 cells; a trap wholly beyond its far edge is listed
        // nowhere and cannot be found.
        for (i64 r = r0 < 0 ? 0 : r0; r < r1 && r < kTrapGridCells; ++r)
            for (i64 c = c0 < 0 ? 0 : c0; c < c1 && c < kTrapGridCells; ++c) {
                auto& cell = m_grid[r * kTrapGridCells + c];
                if (!cell) cell.reset(new (std::nothrow) std::vector<i32>);
                if (!cell) return 0;
                // Ids are added in rising order, which makes FindTrap prefer the earlier row where
                // traps overlap.
                cell->push_back(id);
            }
    }
    return 1;
}

const std::vector<i32>* SMapTrapCfg::GetCell(i32 col, i32 row) const {
    if (col < 0 || row < 0 || col >= kTrapGridCells || row >= kTrapGridCells) return nullptr;
    return m_grid[row * kTrapGridCells + col].get();
}

// The exact test behind the grid's coarse one. Shape 0 is a sphere, shape 1 a turned box; other
// shapes hold no point, though Build still lists them. The id must be a valid row id.
u32 SMapTrapCfg::Holds(i32 id, i32 x, i32 y, i32 z) const {
    const i32 cx = RowInt(*this, id, SMTRC_X), cy = RowInt(*this, id, SMTRC_Y), cz = RowInt(*this, id, SMTRC_Z);
    switch (RowInt(*this, id, SMTRC_SHAPE)) {
    case 0: {
        const i64 dx = static_cast<i64>(x) - cx, dy = static_cast<i64>(y) - cy, dz = static_cast<i64>(z) - cz;
        // The range is squared in 64 bits so that large ranges do not wrap.
        const i64 range = RowInt(*this, id, SMTRC_TRAPRANGE);
        // The comparison is strict: a point exactly at the range is outside, and a range of 0 does
        // not hold even its own centre.
        return dx * dx + dy * dy + dz * dz < range * range ? 1 : 0;
    }
    case 1: {
        SNavBaseShape box;
        box.type = SSHAPE_BOX;
        box.angle = RowInt(*this, id, SMTRC_DIR);
        box.angle2 = RowInt(*this, id, SMTRC_PITCH);
        box.angle3 = RowInt(*this, id, SMTRC_ROL);
        box.pos = SLogicVectorBase(cx, cy, cz);
        // Half sizes below 20 are raised to 20, so a flat or zero-sized box still has some
        // thickness.
        auto atLeast20 = [](i32 v) { return v < 20 ? 20 : v; };
        box.a = atLeast20(RowInt(*this, id, SMTRC_HALF_X));
        box.b = atLeast20(RowInt(*this, id, SMTRC_HALF_Y));
        box.c = atLeast20(RowInt(*this, id, SMTRC_HALF_Z));
        return g_MathUtility.PointIntersetShape(SLogicVectorBase(x, y, z), box) ? 1 : 0;
    }
    default:
        return 0;
    }
}

i32 SMapTrapCfg::FindTrap(i32 x, i32 y, i32 z) const {
    // Division truncates toward zero, so x from -2047 to -1 still looks in column 0, where Build
    // puts traps reaching below zero. Anything lower gives a negative column and no cell.
    const std::vector<i32>* cell = GetCell(x / kTrapCellSize, y / kTrapCellSize);
    if (!cell) return 0;
    for (i32 id : *cell)
        if (Holds(id, x, y, z)) return id;
    return 0;
}

i32 SMapTrapCfg::GetIntAttr(i32 rowId, i32 column) const {
    return rowId < 1 || rowId > GetRowNum() ? 0 : RowInt(*this, rowId, column);
}

const char* SMapTrapCfg::GetStrAttr(i32 rowId, i32 column) const {
    return rowId < 1 || rowId > GetRowNum() ? nullptr : GetStr(rowId - 1, column);
}

// ---- path sets ----

SMapPathSetCreator::SMapPathSetCreator() : STabConfigCreator("./settings/map/pathset.txt") {
    for (const char* c : {"path_id", "path_map_id", "path_end_type", "path_pointop_type", "path_pointop_param0",
                          "path_pointop_param1", "path_point_num"})
        DecColInt(c);
    char n[64];
    // Three columns per point, in this order, give the 7 + 3i layout of SMPC_POINT0: point 2 has
    // its id at 13, its operation at 14 and its parameter at 15.
    for (int i = 0; i < kPathMaxPoints; ++i) {
        std::snprintf(n, sizeof n, "path_pointid_%d", i);
        DecColInt(n);
        std::snprintf(n, sizeof n, "path_pointop_%d", i);
        DecColInt(n);
        std::snprintf(n, sizeof n, "path_point%d_param%d", i, 0);
        DecColInt(n);
    }
}

ILogicCfg* SMapPathSetCreator::Create() { return new (std::nothrow) SMapPathSet(GetPath(), &GetDecleration()); }

u32 SMapPathSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Varify() : 0; }

SMapPathSetQueryer::SMapPathSetQueryer(i32 pathId) : m_id(pathId) {
    if (pathId < 1) return;
    if (const SMapPathSet* set = SGetMapPathSet()) set->GetRowQueryer(*this, pathId - 1);
}

void SMapPathSetQueryer::GetPointPos(i32 i, SLogicVector& out) const {
    out = SLogicVector(0, 0, 0);
    // The index is held against both the row's own point count and kPathMaxPoints, so a count
    // above 20 in the file cannot lead to a read past the declared columns.
    if (!IsValid() || i < 0 || i >= GetInt(SMPC_POINT_NUM) || i >= kPathMaxPoints) return;
    const i32 map = GetInt(SMPC_MAP_ID);
    if (map == 0) return;
    // The point id is a revive row id of the path's map. GetPos leaves out alone for a bad row, so
    // the zeros set above stand.
    if (const SMapReviveCfg* rev = SGetMapReviveCfg(static_cast<u32>(map)))
        rev->GetPos(GetInt(SMPC_POINT0 + 3 * i), out);
}

i32 SMapPathSetQueryer::GetPointDir(i32 i) const {
    if (!IsValid() || i < 0 || i >= GetInt(SMPC_POINT_NUM) || i >= kPathMaxPoints) return 0;
    const i32 map = GetInt(SMPC_MAP_ID);
    if (map == 0) return 0;
    const SMapReviveCfg* rev = SGetMapReviveCfg(static_cast<u32>(map));
    return rev ? rev->GetDir(GetInt(SMPC_POINT0 + 3 * i)) : 0;
}

i32 SMapPathSetQueryer::FindNearestPointIdx(const SLogicVectorBase& pos) const {
    const i32 n = GetInt(SMPC_POINT_NUM);
    if (n < 1) return -1;
    // Also the distance limit: a point counts just while its squared distance is below this value,
    // so one 46340 away can be chosen and one 46341 away cannot.
    i64 best = 2147483647;
    i32 answer = -1;
    for (i32 i = 0; i < n; ++i) {
        SLogicVector p;
        GetPointPos(i, p);
        // A point with a negative coordinate is passed over, but later points keep their own
        // index.
        if (p.x < 0 || p.y < 0 || p.z < 0) continue;
        const i64 dx = static_cast<i64>(p.x) - pos.x, dy = static_cast<i64>(p.y) - pos.y;
        const i64 dz = static_cast<i64>(p.z) - pos.z;
        const i64 d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            answer = i;
        }
    }
    return answer;
}

// ---- map arrangement ----

SMapArrangeCreator::SMapArrangeCreator() : STabConfigCreator("./settings/map/maparrange.txt") {
    char n[16];
    for (int i = 1; i <= kMapArrangeCols; ++i) {
        std::snprintf(n, sizeof n, "%s%d", "ID", i);
        DecColInt(n);
    }
}

ILogicCfg* SMapArrangeCreator::Create() { return new (std::nothrow) SMapArrange(GetPath(), &GetDecleration()); }

u32 SMapArrange::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? CheckValid() : 0; }

u32 SMapArrange::CheckValid() const {
    std::unordered_set<i32> seen;
    for (i32 r = 0; r < GetRowNum(); ++r)
        for (i32 c = 0; c < kMapArrangeCols; ++c) {
            const i32 v = static_cast<i32>(GetInt(r, c));
            // Values below 1 are exempt and may repeat. The set spans the whole table, so the same
            // value in two different rows is refused as well, and Reload fails with it.
            if (v >= 1 && !seen.insert(v).second) return 0;
        }
    return 1;
}

i32 SMapArrange::GetWorldMapTemplateID(i32 rowId, i32 column) const {
    if (rowId < 1 || rowId > GetRowNum() || column < 0 || column >= kMapArrangeCols) return 0;
    const i32 v = RowInt(*this, rowId, column);
    // Callers thus have one value, 0, for both a cell of -1 and a position outside the table.
    return v == -1 ? 0 : v;
}
