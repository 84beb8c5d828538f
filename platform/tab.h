// Tab-separated tables: rows of text cells, rows and columns counted from 1, row 1 naming the columns.
// The syntax is the one of every tab configuration table of the server (CR LF line ends, no quoting).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/minimem_alloc.h"

class SStrOutput;

struct STABLINEDATA {
    char* text;  // zero-terminated, in the table's frame memory
    i32 len;     // the text's length plus one
};

// One table in memory. An empty cell reads as missing: typed reads give their default for it. A name that is
// not found stands for row or column -1, which does not exist. Texts handed out stay valid until Clear or
// destruction (an overwritten cell's old text too). Not thread-safe: a table belongs to one thread at a time.
class STabCtrl {
public:
    STabCtrl();
    virtual ~STabCtrl();
    STabCtrl(const STabCtrl&) = delete;
    STabCtrl& operator=(const STabCtrl&) = delete;

    // Appends the rows of text (ended by its first zero byte): one row per CR-ended line (the byte after each CR
    // is skipped unread), cells split at tabs. When the table was empty, spaces are removed from the cells of
    // the new header row. Lines longer than 32767 bytes are cut to that. Always 1.
    i32 Load(const char* text);

    i32 GetHeight() const { return static_cast<i32>(m_rows.size()); }
    // The number of cells of row 1; 0 without rows.
    i32 GetWidth() const { return m_rows.empty() ? 0 : static_cast<i32>(m_rows[0].count); }

    // The cell's text (an empty cell gives ""), or null when the cell does not exist.
    const char* GetValStr(i32 row, i32 col) const;
    // The cell text's length; 0 for a missing or empty cell.
    i32 GetValLen(i32 row, i32 col) const;
    // Non-empty cell: *text = its text, *len = length + 1, 1. Empty cell: *text = "", 0. Missing cell: 0 and
    // *text unchanged. *len (when given) is 0 whenever 1 is not returned.
    i32 GetData(i32 row, i32 col, const char** text, i32* len) const;

    // Typed reads: 1 with the cell's value; 0 with the default when the cell is missing or empty.
    // Integers are read as signed 64-bit decimals that saturate, then cut to their low 32 bits.
    i32 GetVal(i32 row, i32 col, i32 def, i32* out) const;
    i32 GetVal(i32 row, i32 col, float def, float* out) const;
    // Copies the cell (or def) cut to size - 1 characters and terminated into buf.
    i32 GetVal(i32 row, i32 col, const char* def, char* buf, u32 size) const;
    i32 GetVal(i32 row, const char* col, i32 def, i32* out) const;
    i32 GetVal(i32 row, const char* col, float def, float* out) const;
    i32 GetVal(i32 row, const char* col, const char* def, char* buf, u32 size) const;
    i32 GetVal(const char* row, const char* col, i32 def, i32* out) const;
    i32 GetVal(const char* row, const char* col, float def, float* out) const;
    i32 GetVal(const char* row, const char* col, const char* def, char* buf, u32 size) const;

    // The header cell's text; null without rows or for a column outside 1..width.
    const char* GetColName(i32 col) const;
    // The row's first cell text; null when the row does not exist or has no cells.
    const char* GetRowName(i32 row) const;
    // The first header column whose text equals name, or -1.
    i32 FindColumn(const char* name) const;
    // The first row (from the header down) whose first cell equals name, or -1; the search ends at the first
    // row without cells.
    i32 FindRow(const char* name) const;

    // Writes a cell, growing the table as needed (rows without cells, empty cells in that row only);
    // 0 for a row or column below 1. A text longer than 32767 bytes is cut.
    i32 WriteVal(i32 row, i32 col, i32 value);    // "%d"
    i32 WriteVal(i32 row, i32 col, float value);  // "%f"
    // A negative length means the text's own length.
    i32 WriteVal(i32 row, i32 col, const char* text, i32 length = -1);
    i32 WriteVal(i32 row, const char* col, i32 value);
    i32 WriteVal(i32 row, const char* col, float value);
    i32 WriteVal(i32 row, const char* col, const char* text, i32 length = -1);
    i32 WriteVal(const char* row, const char* col, i32 value);
    i32 WriteVal(const char* row, const char* col, float value);
    i32 WriteVal(const char* row, const char* col, const char* text, i32 length = -1);

    // The column of that name, written into row 1 after the last column when missing; -1 for a null or empty
    // name or a failed write.
    i32 InsertColAtEnd(const char* name);
    // Inserts a row without cells after (or at the place of) the given row; 1, or 0 when it does not exist.
    i32 InsertRowAfter(i32 row);
    i32 InsertRowAfter(const char* row);
    i32 InsertBefore(i32 row);
    i32 InsertBefore(const char* row);
    // Removes the row; removing row 1 makes the next row the header. 1, or 0 when it does not exist.
    i32 RemoveRow(i32 row);
    i32 RemoveRow(const char* row);
    // Removes every row and releases all text memory.
    void Clear();

    // Appends the table as text: every row as exactly width fields joined by tabs (cut or padded with empty
    // fields), each ended by CR LF; nothing when the width is 0. 1.
    i32 Save(SStrOutput& out) const;

protected:
    // The printed table (what Save appends).
    void Print(std::string& out) const;
    // Load over a text of len bytes in a new[] block (zero at text[len]) that the table takes over and parses
    // in place, so a whole file is not copied a second time.
    i32 LoadOwned(char* text, size_t len);

private:
    // A row's cells lie together in m_cells; a row that grows moves its cells to the end (old slots are left,
    // like old texts, until Clear), so loading needs no allocation per row.
    struct Row {
        u32 first;
        u32 count;
    };
    STABLINEDATA* Cells(const Row& r) { return m_cells.data() + r.first; }
    const STABLINEDATA* Cells(const Row& r) const { return m_cells.data() + r.first; }
    const STABLINEDATA* Cell(i32 row, i32 col) const;
    const char* CellText(i32 row, i32 col) const;  // null for a missing or empty cell
    i32 SetData(i32 row, i32 col, const char* text, i32 length, i32 grow);

    std::vector<Row> m_rows;
    std::vector<STABLINEDATA> m_cells;
    std::vector<std::unique_ptr<char[]>> m_blocks;  // loaded texts, cut into cells in place
    SMiniFrameAlloc m_texts;                         // written cells
};

// A table read from a file through the pak file handle (a pak entry, a mini pak file or the disk).
class STabFile : public STabCtrl {
public:
    STabFile() = default;
    ~STabFile() override;

    // The result of STabCtrl::Load over the whole file; 0 (table unchanged) for a null path or a file that
    // cannot be opened, is 4 GiB or more, or cannot be read whole.
    i32 Load(const char* path);
    // Writes the table to a disk file, creating or truncating it (missing parent folders are made).
    // 1 only when every byte was written.
    i32 Save(const char* path) const;

    // STabCtrl::Load(text) stays reachable by its qualified name.
    using STabCtrl::Save;
};
