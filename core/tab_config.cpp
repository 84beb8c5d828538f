#include "core/tab_config.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pak/pakfile.h"
#include "platform/utility.h"

namespace {

constexpr u32 kRecordUnit = 1024;
constexpr i32 kTextFrame = 4096;
constexpr u32 kNumWidth = 5;   // the value and one spare byte
constexpr u32 kTextWidth = 9;  // the pointer and one spare byte
constexpr size_t kMaxTabText = 32767;  // as the tab parser: a line and its zero fit one 32 KiB frame

u64 RoundUp(u64 n) { return (n + kRecordUnit - 1) / kRecordUnit * kRecordUnit; }

const char* kEmpty = "";

const u8* RowCell(const STabConfigDecleration* decl, const u8* row, i32 col, u32 type) {
    if (!decl || !row || col < 0 || static_cast<size_t>(col) >= decl->cols.size()) return nullptr;
    const STabConfigCol& c = decl->cols[static_cast<size_t>(col)];
    if (c.type != type) return nullptr;
    return row + c.offset;
}

u32 CellInt(const u8* cell) {
    if (!cell) return 0xFFFFFFFFu;
    u32 v;
    std::memcpy(&v, cell, sizeof(v));
    return v;
}

float CellFloat(const u8* cell) {
    if (!cell) return 0.0f;
    float v;
    std::memcpy(&v, cell, sizeof(v));
    return v;
}

const char* CellStr(const u8* cell) {
    if (!cell) return kEmpty;
    const char* v;
    std::memcpy(&v, cell, sizeof(v));
    return v ? v : kEmpty;
}

}  // namespace

// ---- queryer ----

u32 STabRowQueryer::GetInt(i32 col) const { return CellInt(RowCell(m_decl, m_row, col, STAB_COL_INT)); }
float STabRowQueryer::GetFloat(i32 col) const { return CellFloat(RowCell(m_decl, m_row, col, STAB_COL_FLOAT)); }
const char* STabRowQueryer::GetStr(i32 col) const { return CellStr(RowCell(m_decl, m_row, col, STAB_COL_STR)); }

// ---- declaration ----

STabConfigCreator::STabConfigCreator(const char* path) : m_path(path ? path : "") {}

void STabConfigCreator::DecCol(const char* name, u32 width, u32 type) {
    if (!name || !*name) return;
    STabConfigCol col;
    col.name = name;
    col.width = width;
    col.type = type;
    col.offset = static_cast<i32>(m_decl.rowWidth);
    m_decl.cols.push_back(std::move(col));
    m_decl.rowWidth += width;
}

void STabConfigCreator::DecColInt(const char* name) { DecCol(name, kNumWidth, STAB_COL_INT); }
void STabConfigCreator::DecColFloat(const char* name) { DecCol(name, kNumWidth, STAB_COL_FLOAT); }
void STabConfigCreator::DecColStr(const char* name, u32) { DecCol(name, kTextWidth, STAB_COL_STR); }

ILogicCfg* STabConfigCreator::Create() { return new (std::nothrow) STabConfigHelper(m_path, &m_decl); }

// ---- one version ----

STabConfigHelper::STabConfigHelper(const std::string& path, const STabConfigDecleration* decl)
    : m_texts(kTextFrame), m_path(path), m_decl(decl) {}

STabConfigHelper::~STabConfigHelper() = default;

void STabConfigHelper::Preload() {
    m_text.reset();
    char* text = nullptr;
    u32 size = 0;
    m_textLen = 0;
    if (SPakfileReadWhole(m_path.c_str(), &text, &size)) {
        m_text.reset(text);
        m_textLen = size;
    }
}

u32 STabConfigHelper::Reload(const ILogicCfg* old) {
    if (!m_text || !m_decl) return 0;
    // Like a file read by the tab parser, the text ends at its first zero byte.
    const size_t len = strnlen(m_text.get(), m_textLen);
    std::unique_ptr<char[]> block(m_text.release());
    return Build(std::move(block), len, old);
}

u32 STabConfigHelper::ReloadText(const char* text, const ILogicCfg* oldCfg) {
    if (!text || !m_decl) return 0;
    const size_t len = std::strlen(text);
    std::unique_ptr<char[]> block(new (std::nothrow) char[len + 1]);
    if (!block) return 0;
    std::memcpy(block.get(), text, len + 1);
    return Build(std::move(block), len, oldCfg);
}

namespace {

// Finds the tabs and CRs of a text a 64-byte block at a time: one mask per block, then one bit per separator,
// so that a table of short cells is not one library call per cell.
class SSepScan {
public:
    SSepScan(const char* begin, const char* end) : m_begin(begin), m_end(end) {}

    // The first '\t' or '\r' in [from, end), or end.
    const char* Next(const char* from) {
        size_t off = static_cast<size_t>(from - m_begin);
        size_t blk = off & ~size_t{63};
        const size_t len = static_cast<size_t>(m_end - m_begin);
        while (blk < len) {
            if (blk != m_blk) Load(blk);
            const u64 m = m_mask & (~u64{0} << (off - blk));
            if (m) return m_begin + blk + static_cast<size_t>(__builtin_ctzll(m));
            blk += 64;
            off = blk;
        }
        return m_end;
    }

    // The number of CRs in [from, end).
    static size_t CountCr(const char* from, const char* end) {
        size_t n = 0;
        for (; end - from >= 64; from += 64)
            for (u64 m = Mask(from, '\r', '\r'); m; m &= m - 1) ++n;
        for (; from < end; ++from) n += *from == '\r';
        return n;
    }

private:
    static u64 Mask(const char* s, char a, char b) {
#if defined(__SSE2__)
        const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
        u64 m = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
            const u32 bits = static_cast<u32>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
            m |= static_cast<u64>(bits) << (16 * i);
        }
        return m;
#else
        u64 m = 0;
        for (int i = 0; i < 64; ++i) m |= static_cast<u64>(s[i] == a || s[i] == b) << i;
        return m;
#endif
    }

    void Load(size_t blk) {
        m_blk = blk;
        const char* s = m_begin + blk;
        // The last block is read from a copy: the text's buffer may end with it.
        char tail[64];
        if (m_end - s < 64) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, s, static_cast<size_t>(m_end - s));
            s = tail;
        }
        m_mask = Mask(s, '\t', '\r');
    }

    const char* m_begin;
    const char* m_end;
    size_t m_blk = ~size_t{0};
    u64 m_mask = 0;
};

// A cell's integer as Satoi64 reads it, with the plain digits most cells hold read inline.
i32 CellToInt(const char* t) {
    u32 v = 0;
    const char* s = t;
    for (; s - t < 9 && static_cast<unsigned char>(*s - '0') < 10; ++s) v = v * 10 + static_cast<u32>(*s - '0');
    if (!*s && s != t) return static_cast<i32>(v);
    return static_cast<i32>(static_cast<u32>(static_cast<u64>(Satoi64(t))));
}

}  // namespace

// One pass over the text, read as the tab parser reads it (lines end with CR LF, the byte after the CR is not
// looked at, an overlong line is cut, the header's spaces are dropped, an empty cell reads as absent): the
// cells are cut in place and converted straight into the record, and the record's texts point into the
// block, which this version keeps.
u32 STabConfigHelper::Build(std::unique_ptr<char[]> block, size_t len, const ILogicCfg* oldCfg) {
    char* const begin = block.get();
    char* const end = begin + len;
    // The header and the marks row, each up to its CR (or the end); null when the text has no such line.
    char* lineText[2] = {nullptr, nullptr};
    char* lineEnd[2] = {nullptr, nullptr};
    char* p = begin;
    bool more = len > 0;
    for (int i = 0; i < 2 && more; ++i) {
        char* cr = static_cast<char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
        char* e = cr ? cr : end;
        char* lend = p + std::min(static_cast<size_t>(e - p), kMaxTabText);
        *lend = 0;
        lineText[i] = p;
        lineEnd[i] = lend;
        more = cr && cr + 2 < end;
        if (more) p = cr + 2;
    }
    if (!lineText[1]) return 0;
    char* const data = more ? p : end;
    const size_t cols = m_decl->cols.size();
    if (!more && cols == 0) return 0;
    // At most one data row per CR, and one after the last.
    const u64 rowsCap = more ? SSepScan::CountCr(data, end) + 1 : 0;
    const u64 capBytes = rowsCap * m_decl->rowWidth;
    const u64 size = RoundUp(capBytes + 4 * cols);
    if (size == 0 || size > 0xFFFFFFFFull) return 0;
    std::unique_ptr<u8[]> record(new (std::nothrow) u8[size]);
    if (!record) return 0;
    std::memset(record.get(), 0, size);

    const STabConfigHelper* old = dynamic_cast<const STabConfigHelper*>(oldCfg);
    // Texts of the new version must not live in the arena of the version being built before this one
    // (a failed earlier attempt); start from an empty arena.
    m_texts.Clear();

    // The cells of a line up to the last file column any declared column reads; null beyond the line's end.
    std::vector<char*> cell;
    auto split = [&](char* text, char* lend, size_t upTo) {
        cell.assign(upTo + 1, nullptr);
        char* c = text;
        for (size_t j = 1;; ++j) {
            char* tab = static_cast<char*>(std::memchr(c, '\t', static_cast<size_t>(lend - c)));
            char* cend = tab ? tab : lend;
            *cend = 0;
            if (j <= upTo) cell[j] = c;
            if (!tab || j >= upTo) break;
            c = tab + 1;
        }
    };
    // The header: every cell, spaces dropped, searched by name (the first match).
    size_t headerCells = 1;
    for (const char* c = lineText[0]; c < lineEnd[0]; ++c) headerCells += *c == '\t';
    split(lineText[0], lineEnd[0], headerCells);
    for (size_t j = 1; j <= headerCells; ++j) SStrClearChar(cell[j], ' ');
    std::vector<i32> fileCol(cols, -1);
    size_t lastCol = 0;
    for (size_t c = 0; c < cols; ++c) {
        for (size_t j = 1; j <= headerCells; ++j)
            if (std::strcmp(cell[j], m_decl->cols[c].name.c_str()) == 0) {
                fileCol[c] = static_cast<i32>(j);
                lastCol = std::max(lastCol, j);
                break;
            }
    }
    auto text = [&](i32 col) -> const char* {
        const char* t = col > 0 ? cell[static_cast<size_t>(col)] : nullptr;
        return t && *t ? t : nullptr;
    };
    std::vector<i32> marks(cols);
    split(lineText[1], lineEnd[1], lastCol);
    for (size_t c = 0; c < cols; ++c) {
        const char* t = text(fileCol[c]);
        marks[c] = t ? static_cast<i32>(static_cast<u32>(static_cast<u64>(Satoi64(t)))) : 0;
    }

    // An old version of the same declaration is read cell by cell straight from its record.
    const bool sameDecl = old && old->m_decl == m_decl && old->m_record;
    const i32 oldRows = old ? old->GetRowNum() : 0;
    std::vector<char*> tabs(lastCol + 1);
    SSepScan scan(data, end);
    i32 rows = 0;
    for (char* line = data; more && line < end;) {
        // The line's first lastCol tabs, then its CR.
        size_t nTabs = 0;
        char* s = line;
        for (;;) {
            s = const_cast<char*>(scan.Next(s));
            if (s == end || *s == '\r') break;
            if (nTabs < lastCol) tabs[nTabs++] = s;
            ++s;
        }
        char* lend = line + std::min(static_cast<size_t>(s - line), kMaxTabText);
        *lend = 0;
        // The cells as split cuts them: a tab past the cut does not count.
        cell.assign(lastCol + 1, nullptr);
        if (lastCol > 0) {
            char* c = line;
            for (size_t j = 1;; ++j) {
                char* tab = j - 1 < nTabs && tabs[j - 1] < lend ? tabs[j - 1] : nullptr;
                char* cend = tab ? tab : lend;
                *cend = 0;
                cell[j] = c;
                if (!tab || j >= lastCol) break;
                c = tab + 1;
            }
        }
        const i32 r = rows;
        u8* row = record.get() + static_cast<u64>(r) * m_decl->rowWidth;
        const u8* oldRow = sameDecl && old->m_rows > r ? old->m_record.get() + static_cast<u64>(r) * m_decl->rowWidth
                                                      : nullptr;
        const bool keepOld = oldRows > r;
        for (size_t c = 0; c < cols; ++c) {
            const STabConfigCol& col = m_decl->cols[c];
            u8* at = row + col.offset;
            const bool fromOld = marks[c] != 1 && keepOld;
            const i32 ci = static_cast<i32>(c);
            if (fromOld && oldRow && col.type != STAB_COL_STR) {
                std::memcpy(at, oldRow + col.offset, 4);
                continue;
            }
            switch (col.type) {
            case STAB_COL_INT: {
                i32 v = -1;
                if (fromOld) {
                    v = static_cast<i32>(old->GetInt(r, ci));
                } else if (const char* t = text(fileCol[c])) {
                    v = CellToInt(t);
                }
                std::memcpy(at, &v, sizeof(v));
                break;
            }
            case STAB_COL_FLOAT: {
                float v = 0.0f;
                if (fromOld) {
                    v = old->GetFloat(r, ci);
                } else if (const char* t = text(fileCol[c])) {
                    v = std::strtof(t, nullptr);
                }
                std::memcpy(at, &v, sizeof(v));
                break;
            }
            default: {
                const char* v = kEmpty;
                if (fromOld) {
                    // The old version goes: its text is copied, unless the new cell holds the same text.
                    const char* src = kEmpty;
                    if (oldRow) {
                        std::memcpy(&src, oldRow + col.offset, sizeof(src));
                        if (!src) src = kEmpty;
                    } else {
                        src = old->GetStr(r, ci);
                    }
                    if (*src) {
                        const char* t = text(fileCol[c]);
                        v = t && std::strcmp(t, src) == 0 ? t : m_texts.Copy(src, std::strlen(src));
                    }
                } else if (const char* t = text(fileCol[c])) {
                    v = t;
                }
                if (!v) {
                    // The arena was cleared: whatever this object held before is gone too.
                    m_record.reset();
                    m_rows = 0;
                    return 0;
                }
                std::memcpy(at, &v, sizeof(v));
                break;
            }
            }
        }
        ++rows;
        if (s == end) break;
        line = s + 2;  // every line ends with CR LF; the byte after the CR is not looked at
    }
    const u64 rowBytes = static_cast<u64>(rows) * m_decl->rowWidth;
    u8* colMap = record.get() + rowBytes;
    for (size_t c = 0; c < cols; ++c) std::memcpy(colMap + 4 * c, &fileCol[c], 4);
    m_record = std::move(record);
    m_cells = std::move(block);
    m_rows = rows;
    m_keptRows = old ? std::min(rows, old->GetRowNum()) : 0;
    m_keptCols.assign(cols, 0);
    for (size_t c = 0; c < cols; ++c) m_keptCols[c] = marks[c] != 1 ? 1 : 0;
    return 1;
}

u32 STabConfigHelper::GetMemUsed() const {
    if (!m_decl) return 0;
    u64 n = RoundUp(static_cast<u64>(m_rows) * m_decl->rowWidth);
    return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(n);
}

const u8* STabConfigHelper::Cell(i32 row, i32 col, u32 type) const {
    if (!m_record || row < 0 || row >= m_rows) return nullptr;
    return RowCell(m_decl, m_record.get() + static_cast<u64>(row) * m_decl->rowWidth, col, type);
}

u32 STabConfigHelper::GetInt(i32 row, i32 col) const { return CellInt(Cell(row, col, STAB_COL_INT)); }
float STabConfigHelper::GetFloat(i32 row, i32 col) const { return CellFloat(Cell(row, col, STAB_COL_FLOAT)); }
const char* STabConfigHelper::GetStr(i32 row, i32 col) const { return CellStr(Cell(row, col, STAB_COL_STR)); }

void STabConfigHelper::SetInt(i32 row, i32 col, i32 value) {
    const u8* cell = Cell(row, col, STAB_COL_INT);
    if (cell) std::memcpy(const_cast<u8*>(cell), &value, sizeof(value));
}

i32 STabConfigHelper::GetRowQueryer(STabRowQueryer& queryer, i32 row) const {
    if (!m_record || row < 0 || row >= m_rows) return 0;
    queryer.Reinit(m_decl, m_record.get() + static_cast<u64>(row) * m_decl->rowWidth);
    return 1;
}

i32 STabConfigHelper::GetFileCol(i32 col) const {
    if (!m_record || col < 0 || static_cast<size_t>(col) >= m_decl->cols.size()) return -1;
    i32 v;
    std::memcpy(&v, m_record.get() + static_cast<u64>(m_rows) * m_decl->rowWidth + 4 * col, sizeof(v));
    return v;
}
