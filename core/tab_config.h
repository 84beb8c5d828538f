// Tab configuration tables: tab-separated files of one row per record, read by (data row, declared column).
//
// File layout: line 1 names the columns, line 2 marks per column whether it takes new values on a hot
// update (exactly 1 means yes), data starts at line 3. Each declared column is found in the file by its header
// name, so the file may order its columns freely; the column index callers use is the declaration order.
// On a hot update an unmarked column keeps the old version's values row by row (by position, not by key).
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cfg_text_arena.h"
#include "core/logiccfg.h"
#include "core/tab_config_pool.h"
#include "platform/base.h"

enum STAB_COL_TYPE : u32 { STAB_COL_INT = 0, STAB_COL_STR = 1, STAB_COL_FLOAT = 2 };

struct STabConfigCol {
    std::string name;
    u32 width = 0;   // 5 for integers and floats, 9 for texts (a pointer into the loaded text)
    u32 type = 0;    // STAB_COL_TYPE
    i32 offset = 0;  // in the packed row
};

struct STabConfigDecleration {
    u32 rowWidth = 0;
    std::vector<STabConfigCol> cols;
};

// The cell of declared column col in a packed row; null for a bad column or one of another type. Inline with
// the readers below: templates are read cell by cell wherever items, pets and skills are made.
inline const u8* STabRowCell(const STabConfigDecleration* decl, const u8* row, i32 col, u32 type) {
    if (!decl || !row || col < 0 || static_cast<size_t>(col) >= decl->cols.size()) return nullptr;
    const STabConfigCol& c = decl->cols[static_cast<size_t>(col)];
    return c.type == type ? row + c.offset : nullptr;
}
// A cell's value; the failure values (-1 as u32, "") for a null cell.
inline u32 STabCellInt(const u8* cell) {
    if (!cell) return 0xFFFFFFFFu;
    u32 v;
    std::memcpy(&v, cell, sizeof(v));
    return v;
}
inline const char* STabCellStr(const u8* cell) {
    const char* v = nullptr;
    if (cell) std::memcpy(&v, cell, sizeof(v));
    return v ? v : "";
}

// A view of one data row of one version; a plain value, valid while that version lives.
class STabRowQueryer {
public:
    STabRowQueryer() = default;
    void Reinit(const STabConfigDecleration* decl, const u8* rowData) {
        m_decl = decl;
        m_row = rowData;
    }
    i32 IsValid() const { return m_decl && m_row ? 1 : 0; }
    // The failure values of STabConfigHelper's getters, also when unbound.
    u32 GetInt(i32 col) const;
    float GetFloat(i32 col) const;
    const char* GetStr(i32 col) const;

private:
    const STabConfigDecleration* m_decl = nullptr;
    const u8* m_row = nullptr;
};

// One loaded version. Reads are lock-free and safe from any thread once the version is published; derived
// tables add their own lookups by overriding Reload (call the base first).
class STabConfigHelper : public SOrvaneImpl<ILogicCfg> {
public:
    // path and decl belong to the creator, which outlives the helper.
    STabConfigHelper(const std::string& path, const STabConfigDecleration* decl);
    ~STabConfigHelper() override;

    // Reads the whole file through the pak layer; keeps nothing when it cannot be read.
    void Preload() override;
    // Fills the record from the preloaded text (kept: the texts point into it), keeping unmarked columns
    // from old.
    // 0 without a text, for fewer than 2 lines, or with neither rows nor columns.
    u32 Reload(const ILogicCfg* old) override;
    // Rows x row width, raised to a multiple of 1024.
    u32 GetMemUsed() const override;

    i32 GetRowNum() const { return m_rows; }
    // Reads by data row and declared column (0-based). Failure values: -1 (as u32), 0.0 and "", for a bad
    // row or column or a column of another type. Texts stay valid with this version.
    u32 GetInt(i32 row, i32 col) const { return STabCellInt(Cell(row, col, STAB_COL_INT)); }
    float GetFloat(i32 row, i32 col) const;
    const char* GetStr(i32 row, i32 col) const { return STabCellStr(Cell(row, col, STAB_COL_STR)); }
    // Overwrites an integer cell; for derived tables inside their own Reload only. Bad indexes are ignored.
    void SetInt(i32 row, i32 col, i32 value);
    // Binds queryer to row and returns 1; 0 (queryer unchanged) for a row out of range.
    i32 GetRowQueryer(STabRowQueryer& queryer, i32 row) const;
    // The file column (1-based) where declared column col was found in the last load; -1 when absent.
    i32 GetFileCol(i32 col) const;
    // 1 when the last load kept the cell's value from the version it replaced (an unmarked column of a row
    // that version had), so a derived table converts only what came from the file.
    u32 IsCellKept(i32 row, i32 col) const {
        return row >= 0 && row < m_keptRows && col >= 0 && static_cast<size_t>(col) < m_keptCols.size() && m_keptCols[col];
    }

    const STabConfigDecleration* GetDecleration() const { return m_decl; }

protected:
    // Loads from a text instead of the file (tests and derived tables that assemble their text).
    u32 ReloadText(const char* text, const ILogicCfg* old);

private:
    const u8* Cell(i32 row, i32 col, u32 type) const {
        if (!m_record || row < 0 || row >= m_rows) return nullptr;
        return STabRowCell(m_decl, Record() + static_cast<u64>(row) * m_decl->rowWidth, col, type);
    }
    u8* Record() const { return reinterpret_cast<u8*>(m_record.Data()); }
    // Fills the record from the first size bytes of block (which it keeps on success; the text ends at its
    // first zero, and the block holds 64 zero bytes after size), keeping unmarked columns from old.
    u32 Build(SCfgBlock block, size_t size, const ILogicCfg* old);

    SCfgBlock m_record;
    i32 m_rows = 0;
    i32 m_keptRows = 0;
    std::vector<u8> m_keptCols;
    SCfgTextArena m_texts;
    SCfgBlock m_text;   // the preloaded file, until Reload
    SCfgBlock m_cells;  // the loaded text, cut into the cells the record's texts point to
    u32 m_textLen = 0;
    std::string m_path;
    const STabConfigDecleration* m_decl;
};

// The declaration of one tab table. Derived creators declare in their constructor:
//   DecColInt("Id"); DecColStr("Name", 32); DecColFloat("Rate"); ...
// Declaring happens during static initialisation; read-only afterwards.
class STabConfigCreator : public ILogicCfgCreator {
public:
    explicit STabConfigCreator(const char* path);
    ~STabConfigCreator() override = default;

    // Append a column; ignored for a null or empty name. len is not used: texts have no length limit.
    void DecColInt(const char* name);
    void DecColFloat(const char* name);
    void DecColStr(const char* name, u32 len);

    // A new, empty STabConfigHelper over this declaration (the caller owns the reference).
    ILogicCfg* Create() override;

    const std::string& GetPath() const { return m_path; }
    const STabConfigDecleration& GetDecleration() const { return m_decl; }

protected:
    std::string m_path;
    STabConfigDecleration m_decl;

private:
    void DecCol(const char* name, u32 width, u32 type);
};
