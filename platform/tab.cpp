/*
 * Turns CR-ended, tab-split text into a grid of cells and reads, edits and prints it. Each row is
 * a range of indexes into one shared cell array, and each cell points at zero-terminated text:
 * loaded text stays in the block it was parsed in, written text goes to the frame allocator. Typed
 * reads by name first turn the name into a number with a linear search, then meet in Cell for the
 * bounds check. Writes meet in SetData, which adds rows and cells as needed. Overwritten texts and
 * moved cells stay in memory until Clear.
 */
#include "platform/tab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/content_file.h"
#include "platform/ioutput.h"
#include "platform/utility.h"

namespace {

constexpr i32 kFrameSize = 32768;
constexpr size_t kMaxText = kFrameSize - 1;  // a line or cell and its zero fit one frame

void CopyCut(const char* text, char* buf, u32 size) {
    if (!buf || size == 0) return;
    if (!text) text = "";
    size_t n = strnlen(text, size - 1);
    memcpy(buf, text, n);
    buf[n] = 0;
}

// Shared by the filler cells of SetData and by GetData for an empty cell. It is a char array only
// because STABLINEDATA holds a char*; a write into it would show in all those cells at once.
char g_empty[1] = {0};

// The number of tabs and CRs (CRs also through *crs), so a load sizes its arrays once. Counted in blocks of
// 255 bytes with byte counters, which the compiler turns into vector compares.
size_t CountSeparators(const char* text, size_t len, size_t* crs) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t tabs = 0, cr = 0, i = 0;
    while (i < len) {
        // A byte counter rises by at most 1 per character, so 255 characters cannot overflow it,
        // while 256 tabs in one block would wrap it to 0. A text of 600 bytes is taken as 255, 255
        // and 90.
        size_t n = len - i < 255 ? len - i : 255;
        u8 t = 0, r = 0;
        for (size_t k = 0; k < n; ++k) {
            t = static_cast<u8>(t + (p[i + k] == '\t'));
            r = static_cast<u8>(r + (p[i + k] == '\r'));
        }
        tabs += t;
        cr += r;
        i += n;
    }
    *crs = cr;
    return tabs + cr;
}

}  // namespace

STabCtrl::STabCtrl() : m_texts(kFrameSize) {
    m_rows.reserve(128);
    m_cells.reserve(128);
}

STabCtrl::~STabCtrl() { Clear(); }

i32 STabCtrl::Load(const char* text) {
    if (!text || !*text) return 1;
    size_t len = strlen(text);
    char* copy = new char[len + 1];
    memcpy(copy, text, len + 1);
    return LoadOwned(copy, len);
}

i32 STabCtrl::LoadOwned(char* text, size_t len) {
    // Ownership is taken first, so the early return for an empty text frees the block too.
    std::unique_ptr<char[]> block(text);
    if (len == 0) return 1;
    size_t crs = 0;
    size_t seps = CountSeparators(text, len, &crs);
    // An upper bound: a cell ends at a tab, a CR or the end of the text, hence the + 1.
    // "Id\tName\r\n7\tbox\r\n" has 2 tabs and 2 CRs, reserves 5 slots and fills 4, giving the rows
    // {0, 2} and {2, 2}.
    m_cells.reserve(m_cells.size() + seps + 1);
    m_rows.reserve(m_rows.size() + crs + 1);
    char* p = text;
    char* end = text + len;
    while (p < end) {
        char* cr = static_cast<char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
        char* lineEnd = cr ? cr : end;
        size_t n = static_cast<size_t>(lineEnd - p);
        if (n > kMaxText) n = kMaxText;  // the rest of an overlong line is dropped
        char* lend = p + n;
        *lend = 0;
        // Tabs become the cells' terminating zeros.
        Row row{static_cast<u32>(m_cells.size()), 0};
        // The body runs at least once, so a blank line still gives a row with one empty cell.
        // Loaded rows therefore never have a count of 0, and FindRow searches on past blank lines.
        for (char* c = p;;) {
            char* tab = static_cast<char*>(memchr(c, '\t', static_cast<size_t>(lend - c)));
            char* cend = tab ? tab : lend;
            *cend = 0;
            m_cells.push_back(STABLINEDATA{c, static_cast<i32>(cend - c) + 1});
            ++row.count;
            if (!tab) break;
            c = tab + 1;
        }
        // Only the first row of an empty table is treated as the header: "Item Id" becomes
        // "ItemId", the name FindColumn then matches. A second load appends its first line as an
        // ordinary row, spaces kept.
        if (m_rows.empty()) {
            STABLINEDATA* cells = Cells(row);
            for (u32 i = 0; i < row.count; ++i) SStrClearChar(cells[i].text, ' ');
        }
        m_rows.push_back(row);
        if (!cr) break;
        // After a final CR LF, p equals end and the loop stops without adding a blank row.
        p = cr + 2;  // every line ends with CR LF; the byte after the CR is not looked at
    }
    // The cells point into this block, so it must live as long as they do. Moving the unique_ptr
    // leaves the text at its address.
    m_blocks.push_back(std::move(block));
    return 1;
}

// The -1 of a failed name search is refused here, which is how reads by an unknown name end in
// their default.
const STABLINEDATA* STabCtrl::Cell(i32 row, i32 col) const {
    if (row < 1 || col < 1 || row > GetHeight()) return nullptr;
    const Row& r = m_rows[static_cast<size_t>(row - 1)];
    if (static_cast<u32>(col) > r.count) return nullptr;
    return &Cells(r)[col - 1];
}

const char* STabCtrl::CellText(i32 row, i32 col) const {
    const STABLINEDATA* c = Cell(row, col);
    return c && c->text[0] ? c->text : nullptr;
}

const char* STabCtrl::GetValStr(i32 row, i32 col) const {
    const STABLINEDATA* c = Cell(row, col);
    return c ? c->text : nullptr;
}

i32 STabCtrl::GetValLen(i32 row, i32 col) const {
    const STABLINEDATA* c = Cell(row, col);
    return c && c->text[0] ? c->len - 1 : 0;
}

// The length given here counts the closing zero, unlike GetValLen: "box" gives 4 here and 3 there.
i32 STabCtrl::GetData(i32 row, i32 col, const char** text, i32* len) const {
    if (len) *len = 0;
    const STABLINEDATA* c = Cell(row, col);
    if (!c) return 0;
    if (!c->text[0]) {
        if (text) *text = g_empty;
        return 0;
    }
    if (text) *text = c->text;
    if (len) *len = c->len;
    return 1;
}

// The cut to 32 bits makes 4294967297 (2^32 + 1) read as 1.
i32 STabCtrl::GetVal(i32 row, i32 col, i32 def, i32* out) const {
    const char* t = CellText(row, col);
    i32 v = t ? static_cast<i32>(static_cast<u32>(static_cast<u64>(Satoi64(t)))) : def;
    if (out) *out = v;
    return t ? 1 : 0;
}

// The default serves only missing or empty cells. For text that is no number strtof gives 0, and
// the call still returns 1.
i32 STabCtrl::GetVal(i32 row, i32 col, float def, float* out) const {
    const char* t = CellText(row, col);
    float v = t ? strtof(t, nullptr) : def;
    if (out) *out = v;
    return t ? 1 : 0;
}

// The result tells whether the cell has text, even when buf is null or size is 0 and nothing is
// copied. A null def is copied as "".
i32 STabCtrl::GetVal(i32 row, i32 col, const char* def, char* buf, u32 size) const {
    const char* t = CellText(row, col);
    CopyCut(t ? t : def, buf, size);
    return t ? 1 : 0;
}

// Each read by name walks the header again, so a loop over many rows is cheaper with a column
// number fetched once from FindColumn.
i32 STabCtrl::GetVal(i32 row, const char* col, i32 def, i32* out) const {
    return GetVal(row, FindColumn(col), def, out);
}
i32 STabCtrl::GetVal(i32 row, const char* col, float def, float* out) const {
    return GetVal(row, FindColumn(col), def, out);
}
i32 STabCtrl::GetVal(i32 row, const char* col, const char* def, char* buf, u32 size) const {
    return GetVal(row, FindColumn(col), def, buf, size);
}
i32 STabCtrl::GetVal(const char* row, const char* col, i32 def, i32* out) const {
    return GetVal(FindRow(row), FindColumn(col), def, out);
}
i32 STabCtrl::GetVal(const char* row, const char* col, float def, float* out) const {
    return GetVal(FindRow(row), FindColumn(col), def, out);
}
i32 STabCtrl::GetVal(const char* row, const char* col, const char* def, char* buf, u32 size) const {
    return GetVal(FindRow(row), FindColumn(col), def, buf, size);
}

const char* STabCtrl::GetColName(i32 col) const {
    if (m_rows.empty() || col < 1 || col > GetWidth()) return nullptr;
    return Cells(m_rows[0])[col - 1].text;
}

const char* STabCtrl::GetRowName(i32 row) const {
    if (row < 1 || row > GetHeight() || m_rows[static_cast<size_t>(row - 1)].count == 0) return nullptr;
    return Cells(m_rows[static_cast<size_t>(row - 1)])[0].text;
}

// The match is exact and case-sensitive; of two columns with the same name the left one wins.
i32 STabCtrl::FindColumn(const char* name) const {
    if (!name || m_rows.empty()) return -1;
    const Row& h = m_rows[0];
    const STABLINEDATA* cells = Cells(h);
    for (u32 i = 0; i < h.count; ++i)
        if (strcmp(cells[i].text, name) == 0) return static_cast<i32>(i + 1);
    return -1;
}

i32 STabCtrl::FindRow(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].count == 0) return -1;
        if (strcmp(Cells(m_rows[i])[0].text, name) == 0) return static_cast<i32>(i + 1);
    }
    return -1;
}

// Writing row 5 of a 2-row table with grow set adds rows 3 and 4 without cells. The text must have
// length readable bytes. It is copied to fresh memory, never over the old text, so it may itself
// come from a cell of this table.
i32 STabCtrl::SetData(i32 row, i32 col, const char* text, i32 length, i32 grow) {
    if (row < 1 || col < 1) return 0;
    if (row > GetHeight()) {
        if (!grow) return 0;
        m_rows.resize(static_cast<size_t>(row), Row{0, 0});
    }
    Row& r = m_rows[static_cast<size_t>(row - 1)];
    if (static_cast<u32>(col) > r.count) {
        if (!grow) return 0;
        // With 10 cells stored, writing column 5 of a row {0, 2} copies its two cells to 10 and
        // 11, sets first to 10 and then resizes the array to 15. Only the cell records move, not
        // their texts.
        if (r.count == 0 || r.first + r.count != m_cells.size()) {
            // Not the last cells: move the row's cells to the end, where it can grow in place.
            u32 first = static_cast<u32>(m_cells.size());
            for (u32 i = 0; i < r.count; ++i) m_cells.push_back(m_cells[r.first + i]);
            r.first = first;
        }
        // The row now ends the array, so the added slots belong to it alone; growing in the middle
        // would run into another row's cells.
        m_cells.resize(r.first + static_cast<size_t>(col), STABLINEDATA{g_empty, 1});
        r.count = static_cast<u32>(col);
    }
    size_t len = length > 0 && text ? static_cast<size_t>(length) : 0;
    if (len > kMaxText) len = kMaxText;
    char* copy = static_cast<char*>(m_texts.Alloc(static_cast<i32>(len + 1)));
    if (!copy) return 0;
    if (len) memcpy(copy, text, len);
    copy[len] = 0;
    Cells(r)[col - 1] = STABLINEDATA{copy, static_cast<i32>(len) + 1};
    return 1;
}

i32 STabCtrl::WriteVal(i32 row, i32 col, i32 value) {
    char t[16];
    int n = snprintf(t, sizeof(t), "%d", value);
    return SetData(row, col, t, n, 1);
}

// Six decimals are kept, so 0.0000001 is stored as "0.000000".
i32 STabCtrl::WriteVal(i32 row, i32 col, float value) {
    char t[64];
    int n = snprintf(t, sizeof(t), "%f", static_cast<double>(value));
    if (n >= static_cast<int>(sizeof(t))) n = sizeof(t) - 1;
    return SetData(row, col, t, n, 1);
}

i32 STabCtrl::WriteVal(i32 row, i32 col, const char* text, i32 length) {
    if (!text) text = "";
    if (length < 0) length = static_cast<i32>(strnlen(text, kMaxText));
    return SetData(row, col, text, length, 1);
}

// An unknown name is not created: its -1 makes SetData return 0. A new column needs InsertColAtEnd
// first.
i32 STabCtrl::WriteVal(i32 row, const char* col, i32 value) { return WriteVal(row, FindColumn(col), value); }
i32 STabCtrl::WriteVal(i32 row, const char* col, float value) { return WriteVal(row, FindColumn(col), value); }
i32 STabCtrl::WriteVal(i32 row, const char* col, const char* text, i32 length) {
    return WriteVal(row, FindColumn(col), text, length);
}
i32 STabCtrl::WriteVal(const char* row, const char* col, i32 value) {
    return WriteVal(FindRow(row), FindColumn(col), value);
}
i32 STabCtrl::WriteVal(const char* row, const char* col, float value) {
    return WriteVal(FindRow(row), FindColumn(col), value);
}
i32 STabCtrl::WriteVal(const char* row, const char* col, const char* text, i32 length) {
    return WriteVal(FindRow(row), FindColumn(col), text, length);
}

// In an empty table the width is 0, so this write creates row 1. Other rows get no cell; reads
// there give the default until one is written.
i32 STabCtrl::InsertColAtEnd(const char* name) {
    if (!name || !*name) return -1;
    i32 col = FindColumn(name);
    if (col > 0) return col;
    col = GetWidth() + 1;
    return WriteVal(1, col, name) ? col : -1;
}

i32 STabCtrl::InsertRowAfter(i32 row) {
    if (row < 1 || row > GetHeight()) return 0;
    // begin() + row is the zero-based place just after the 1-based row: for row 1 the new row
    // becomes row 2. Rows below move down, so row numbers the caller kept go stale.
    m_rows.insert(m_rows.begin() + row, Row{0, 0});
    return 1;
}

i32 STabCtrl::InsertRowAfter(const char* row) { return InsertRowAfter(FindRow(row)); }

i32 STabCtrl::InsertBefore(i32 row) {
    if (row < 1 || row > GetHeight()) return 0;
    // Before row 1 the new row becomes the header. The width is then 0, so Print writes nothing
    // and FindColumn finds nothing until names are written into it.
    m_rows.insert(m_rows.begin() + (row - 1), Row{0, 0});
    return 1;
}

i32 STabCtrl::InsertBefore(const char* row) { return InsertBefore(FindRow(row)); }

i32 STabCtrl::RemoveRow(i32 row) {
    if (row < 1 || row > GetHeight()) return 0;
    // Only the row's index range goes; its cells and texts stay until Clear.
    m_rows.erase(m_rows.begin() + (row - 1));
    return 1;
}

i32 STabCtrl::RemoveRow(const char* row) { return RemoveRow(FindRow(row)); }

void STabCtrl::Clear() {
    // Swapping with an empty vector gives the capacity back, which clear() would keep.
    std::vector<Row>().swap(m_rows);
    std::vector<STABLINEDATA>().swap(m_cells);
    m_blocks.clear();
    m_texts.FreeAll();
}

// With width 3, a row holding just "a" prints as "a", two tabs and CR LF, and a fourth cell is
// left out. Texts are not escaped, so a tab or CR written into a cell splits it on the next load.
void STabCtrl::Print(std::string& out) const {
    size_t width = static_cast<size_t>(GetWidth());
    if (width == 0) return;
    for (const Row& r : m_rows) {
        const STABLINEDATA* cells = Cells(r);
        for (size_t i = 0; i < width; ++i) {
            if (i) out += '\t';
            if (i < r.count) out.append(cells[i].text);
        }
        out += "\r\n";
    }
}

i32 STabCtrl::Save(SStrOutput& out) const {
    std::string text;
    Print(text);
    out << text;
    return 1;
}

STabFile::~STabFile() = default;

i32 STabFile::Load(const char* path) {
    char* text = nullptr;
    u32 size = 0;
    if (!path || !SContentFileRead(path, &text, &size)) return 0;
    // The text ends at its first zero byte, as in STabCtrl::Load. LoadOwned takes the block over,
    // even when the text is empty.
    return LoadOwned(text, strnlen(text, size));
}

i32 STabFile::Save(const char* path) const {
    if (!path) return 0;
    std::string text;
    Print(text);
    return SContentFileWriteAll(path, text.data(), text.size()) ? 1 : 0;
}
