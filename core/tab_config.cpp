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

float CellFloat(const u8* cell) {
    if (!cell) return 0.0f;
    float v;
    std::memcpy(&v, cell, sizeof(v));
    return v;
}

}  // namespace

// ---- queryer ----

u32 STabRowQueryer::GetInt(i32 col) const { return STabCellInt(STabRowCell(m_decl, m_row, col, STAB_COL_INT)); }
float STabRowQueryer::GetFloat(i32 col) const { return CellFloat(STabRowCell(m_decl, m_row, col, STAB_COL_FLOAT)); }
const char* STabRowQueryer::GetStr(i32 col) const { return STabCellStr(STabRowCell(m_decl, m_row, col, STAB_COL_STR)); }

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

namespace {

// Room for a text of size bytes: its closing zero and 64 more zero bytes, so that the scanners below may read
// whole 64-byte blocks up to the text's end.
constexpr size_t kScanPad = 64;

char* TakeTextRoom(void* ctx, u32 size) {
    SCfgBlock& block = *static_cast<SCfgBlock*>(ctx);
    if (!block.Make(static_cast<size_t>(size) + 1 + kScanPad)) return nullptr;
    std::memset(block.Data() + size, 0, 1 + kScanPad);
    return block.Data();
}

}  // namespace

void STabConfigHelper::Preload() {
    m_text.Reset();
    m_textLen = 0;
    char* text = nullptr;
    u32 size = 0;
    if (SPakfileReadWholeTo(m_path.c_str(), TakeTextRoom, &m_text, &text, &size)) m_textLen = size;
    else m_text.Reset();
}

u32 STabConfigHelper::Reload(const ILogicCfg* old) {
    if (!m_text || !m_decl) return 0;
    return Build(std::move(m_text), m_textLen, old);
}

u32 STabConfigHelper::ReloadText(const char* text, const ILogicCfg* oldCfg) {
    if (!text || !m_decl) return 0;
    const size_t len = std::strlen(text);
    SCfgBlock block;
    if (len > 0xFFFFFFFFu || !TakeTextRoom(&block, static_cast<u32>(len))) return 0;
    std::memcpy(block.Data(), text, len);
    return Build(std::move(block), len, oldCfg);
}

namespace {

// The bits of the bytes equal to a or b among the 64 at s; *onlyB gets those equal to b, *zeros the zero
// bytes.
u64 Mask64(const char* s, char a, char b, u64* onlyB, u64* zeros) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vz = _mm_setzero_si128();
    __m128i v[4];
    for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
    u64 ma = 0, mb = 0, mz = 0;
    for (int i = 0; i < 4; ++i) {
        ma |= static_cast<u64>(static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], va)))) << (16 * i);
        mb |= static_cast<u64>(static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], vb)))) << (16 * i);
    }
    // Zero bytes are rare (the text's end): looked for one by one only when the block holds one.
    const __m128i low = _mm_min_epu8(_mm_min_epu8(v[0], v[1]), _mm_min_epu8(v[2], v[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(low, vz)))
        for (int i = 0; i < 4; ++i)
            mz |= static_cast<u64>(static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], vz)))) << (16 * i);
    *onlyB = mb;
    *zeros = mz;
    return ma | mb;
#else
    u64 ma = 0, mb = 0, mz = 0;
    for (int i = 0; i < 64; ++i) {
        ma |= static_cast<u64>(s[i] == a) << i;
        mb |= static_cast<u64>(s[i] == b) << i;
        mz |= static_cast<u64>(s[i] == 0) << i;
    }
    *onlyB = mb;
    *zeros = mz;
    return ma | mb;
#endif
}

// A cell's integer as Satoi64 reads it, with the plain digits most cells hold read inline.
i32 CellToInt(const char* t) {
    u32 v = 0;
    const char* s = t;
    for (; s - t < 9 && static_cast<unsigned char>(*s - '0') < 10; ++s) v = v * 10 + static_cast<u32>(*s - '0');
    if (!*s && s != t) return static_cast<i32>(v);
    return static_cast<i32>(static_cast<u32>(static_cast<u64>(Satoi64(t))));
}

// The same for a cell of len bytes (1 or more) of which 8 may be read: up to 8 plain digits are converted a
// word at a time.
i32 CellToInt(const char* t, size_t len) {
    if (len > 8) return CellToInt(t);
    u64 x;
    std::memcpy(&x, t, 8);
    const u64 keep = len == 8 ? ~u64{0} : (u64{1} << (8 * len)) - 1;
    const u64 zeros = 0x3030303030303030ull & keep, highs = 0xF0F0F0F0F0F0F0F0ull & keep;
    x &= keep;
    // Every byte in '0'..'9': its high half is 3, also after adding 6.
    if ((x & highs) != zeros || ((x + (0x0606060606060606ull & keep)) & highs) != zeros) return CellToInt(t);
    u64 d = (x - zeros) << (8 * (8 - len));  // the first digit in the lowest byte of eight
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
    d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
    return static_cast<i32>(static_cast<u32>(d));
}

u64 Load8(const char* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return v;
}

u32 Load4(const char* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// n bytes (1 or more) at a and at b, both readable, equal; overlapping words instead of a byte loop.
bool SameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (Load8(a + i) != Load8(b + i)) return false;
        return Load8(a + n - 8) == Load8(b + n - 8);
    }
    if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
    return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
}

// What a row does for one declared column: a cell converted, or a text kept from the old version (compared
// with the cell), or a number read from an old version of another declaration.
enum : u8 { SACT_INT, SACT_FLOAT, SACT_STR, SACT_KEEP_STR, SACT_KEEP_INT, SACT_KEEP_FLOAT };
struct SCellAct {
    u8 kind;
    u32 offset;
    u32 cell;  // the file column, 0 for one the file lacks
    i32 col;   // the declared column
};

// What filling a row needs. Build's own state stays in locals: a byte stored through a char pointer could be
// any variable held in memory, which would then be read again after every cut.
struct SRowCtx {
    u8* rec;
    u32 width;
    i32 oldRows;
    const u8* oldRec;  // the old version's record when it has the same declaration
    const STabConfigHelper* old;
    const char* oldBlock;  // its text block
    size_t oldBlockLen;
    const SCellAct* keep;  // for rows the old version had
    const SCellAct* keepEnd;
    const SCellAct* fresh;  // for the others
    const SCellAct* freshEnd;
    char* const* cellAt;
    const size_t* cellLen;
    SCfgTextArena* texts;
};

// Room for half as many rows again; the rows so far (used bytes) move along. False when memory runs out.
bool GrowRecord(SCfgBlock& record, u64& cap, u64 used, u32 width, size_t cols, SRowCtx& ctx) {
    const u64 more = cap + cap / 2 + 16;
    SCfgBlock bigger;
    if (!bigger.Make(more * width + 4 * cols)) return false;
    std::memcpy(bigger.Data(), record.Data(), used);
    record = std::move(bigger);
    cap = more;
    ctx.rec = reinterpret_cast<u8*>(record.Data());
    return true;
}

// Fills row r from the cells of its line; false when memory runs out.
bool FillRow(const SRowCtx& ctx, i32 r) {
    const u32 width = ctx.width;
    u8* const row = ctx.rec + static_cast<u64>(r) * width;
    const bool keepOld = ctx.oldRows > r;
    const u8* const oldRow = ctx.oldRec && keepOld ? ctx.oldRec + static_cast<u64>(r) * width : nullptr;
    const STabConfigHelper* const old = ctx.old;
    const char* const oldBlock = ctx.oldBlock;
    const size_t oldBlockLen = ctx.oldBlockLen;
    char* const* const cellAt = ctx.cellAt;
    const size_t* const cellLen = ctx.cellLen;
    SCfgTextArena* const texts = ctx.texts;
    const SCellAct* a = keepOld ? ctx.keep : ctx.fresh;
    const SCellAct* const aEnd = keepOld ? ctx.keepEnd : ctx.freshEnd;
    // The old row's values stand for every kept number; the rest is written below.
    if (oldRow) std::memcpy(row, oldRow, width);
    else std::memset(row, 0, width);
    for (; a != aEnd; ++a) {
        const SCellAct act = *a;
        u8* const at = row + act.offset;
        const size_t tlen = cellLen[act.cell];
        const char* const t = tlen ? cellAt[act.cell] : nullptr;
        switch (act.kind) {
        case SACT_INT: {
            const i32 v = t ? CellToInt(t, tlen) : -1;
            std::memcpy(at, &v, sizeof(v));
            break;
        }
        case SACT_FLOAT: {
            const float v = t ? std::strtof(t, nullptr) : 0.0f;
            std::memcpy(at, &v, sizeof(v));
            break;
        }
        case SACT_STR: {
            const char* v = t ? t : kEmpty;
            std::memcpy(at, &v, sizeof(v));
            break;
        }
        case SACT_KEEP_INT: {
            const u32 v = old->GetInt(r, act.col);
            std::memcpy(at, &v, sizeof(v));
            break;
        }
        case SACT_KEEP_FLOAT: {
            const float v = old->GetFloat(r, act.col);
            std::memcpy(at, &v, sizeof(v));
            break;
        }
        default: {
            // The old version goes: its text is copied, unless the new cell holds the same text.
            const char* src = kEmpty;
            if (oldRow) {
                std::memcpy(&src, oldRow + act.offset, sizeof(src));
                if (!src) src = kEmpty;
            } else {
                src = old->GetStr(r, act.col);
            }
            const char* v = kEmpty;
            if (*src) {
                bool same;
                if (!t) same = false;
                else if (oldBlock && src >= oldBlock && static_cast<size_t>(src - oldBlock) + tlen + 1 <= oldBlockLen)
                    same = SameBytes(t, src, tlen + 1);
                else same = std::strcmp(t, src) == 0;
                v = same ? t : texts->Copy(src, std::strlen(src));
            }
            if (!v) return false;
            std::memcpy(at, &v, sizeof(v));
            break;
        }
        }
    }
    return true;
}

}  // namespace

// One pass over the text, read as the tab parser reads it (lines end with CR LF, the byte after the CR is not
// looked at, an overlong line is cut, the header's spaces are dropped, an empty cell reads as absent): each
// line's cells are cut in place and converted straight into its row of the record, whose texts point into the
// block, which this version keeps.
u32 STabConfigHelper::Build(SCfgBlock block, size_t size, const ILogicCfg* oldCfg) {
    char* const begin = block.Data();
    // Like a file read by the tab parser, the text ends at its first zero byte (the block holds one at size
    // at the latest).
    // The header and the marks row, each up to its CR (or the end); null when the text has no such line.
    char* lineText[2] = {nullptr, nullptr};
    char* lineEnd[2] = {nullptr, nullptr};
    char* p = begin;
    bool more = *begin != 0;
    for (int i = 0; i < 2 && more; ++i) {
        char* e = p + std::strcspn(p, "\r");
        const bool cr = *e == '\r';
        char* lend = p + std::min(static_cast<size_t>(e - p), kMaxTabText);
        *lend = 0;
        lineText[i] = p;
        lineEnd[i] = lend;
        // Data follows only when the text goes on past the byte after the CR.
        more = cr && e[1] && e[2];
        if (more) p = e + 2;
    }
    if (!lineText[1]) return 0;
    char* const data = p;
    const size_t dataMax = more ? size - static_cast<size_t>(data - begin) : 0;
    const size_t cols = m_decl->cols.size();
    const u32 width = m_decl->rowWidth;
    if (cols == 0) return 0;

    const STabConfigHelper* old = dynamic_cast<const STabConfigHelper*>(oldCfg);
    // Texts of the new version must not live in the arena of the version being built before this one
    // (a failed earlier attempt); start from an empty arena.
    m_texts.Clear();

    // Room for the rows the old version had and some more, or for as many as the start of the text suggests;
    // it grows when the text holds more.
    u64 cap = 16;
    if (old && old->m_decl == m_decl) {
        cap += static_cast<u64>(old->m_rows) + static_cast<u64>(old->m_rows) / 8;
    } else if (dataMax) {
        const size_t sample = std::min(dataMax, size_t{1} << 16);
        size_t crs = 0;
        for (size_t i = 0; i < sample; ++i) crs += data[i] == '\r';
        cap += (static_cast<u64>(crs) + 1) * dataMax / sample + (static_cast<u64>(crs) + 1) * dataMax / sample / 8;
    }
    SCfgBlock record;
    if (!record.Make(cap * width + 4 * cols)) return 0;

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
    std::vector<u8> kept(cols);
    split(lineText[1], lineEnd[1], lastCol);
    for (size_t c = 0; c < cols; ++c) {
        const char* t = fileCol[c] > 0 ? cell[static_cast<size_t>(fileCol[c])] : nullptr;
        const i32 mark = t && *t ? static_cast<i32>(static_cast<u32>(static_cast<u64>(Satoi64(t)))) : 0;
        kept[c] = mark != 1;
    }

    // An old version of the same declaration is read straight from its record: a row it had starts as a copy
    // of its row, which already holds every kept number. A text it kept in its own block may be compared a
    // known length at a time.
    const bool sameDecl = old && old->m_decl == m_decl && old->m_record;
    const i32 oldRows = old ? old->GetRowNum() : 0;
    const char* const oldBlock = sameDecl ? old->m_cells.Data() : nullptr;
    const size_t oldBlockLen = sameDecl ? old->m_cells.Capacity() : 0;
    // What a row does per declared column, for rows the old version had and for the others.
    std::vector<SCellAct> actKeep, actNew;
    for (size_t c = 0; c < cols; ++c) {
        const STabConfigCol& col = m_decl->cols[c];
        const u8 kind = col.type == STAB_COL_INT ? SACT_INT : col.type == STAB_COL_FLOAT ? SACT_FLOAT : SACT_STR;
        SCellAct act{kind, static_cast<u32>(col.offset), fileCol[c] > 0 ? static_cast<u32>(fileCol[c]) : 0u,
                     static_cast<i32>(c)};
        actNew.push_back(act);
        if (kept[c]) {
            if (kind == SACT_STR) act.kind = SACT_KEEP_STR;
            else if (sameDecl) continue;
            else act.kind = kind == SACT_INT ? SACT_KEEP_INT : SACT_KEEP_FLOAT;
        }
        actKeep.push_back(act);
    }
    // The line's cells 1..lastCol (0 stands for a column the file lacks): start and length; a cell beyond
    // the line's end or empty has length 0.
    std::vector<char*> cellAtV(lastCol + 1, begin);
    std::vector<size_t> cellLenV(lastCol + 1, 0);
    char** const cellAt = cellAtV.data();
    size_t* const cellLen = cellLenV.data();
    SRowCtx ctx{reinterpret_cast<u8*>(record.Data()), width, oldRows, sameDecl ? old->Record() : nullptr, old, oldBlock, oldBlockLen,
                      actKeep.data(), actKeep.data() + actKeep.size(), actNew.data(), actNew.data() + actNew.size(),
                      cellAt, cellLen, &m_texts};
    i32 rows = 0;
    // The line in hand: its start, its cells so far and the start of the cell in hand.
    char* line = data;
    char* c = data;
    size_t n = 0;
    // Ends the line in hand at s (its CR or the text's end) and fills its row; false when memory runs out.
    auto endLine = [cellAt, cellLen, lastCol, &ctx](char* line, char* c, size_t n, char* s, i32 r) {
        if (n < lastCol) {
            ++n;
            cellAt[n] = c;
            cellLen[n] = static_cast<size_t>(s - c);
        }
        char* lend = s;
        if (static_cast<size_t>(s - line) >= kMaxTabText) {
            // The rest of an overlong line is dropped: the first cell that reaches the cut ends there.
            lend = line + kMaxTabText;
            for (size_t j = 1; j <= n; ++j)
                if (cellAt[j] + cellLen[j] >= lend) {
                    cellLen[j] = static_cast<size_t>(lend - cellAt[j]);
                    n = j;
                    break;
                }
        }
        *lend = 0;
        for (size_t j = n + 1; j <= lastCol; ++j) cellLen[j] = 0;
        return FillRow(ctx, r);
    };
    // Cells are cut as the separators come, a 64-byte block at a time: one mask of tabs and CRs per block,
    // then one bit per separator. The block with the text's ending zero is the last.
    char* end = data;
    u64 skip = 0;  // the first byte of the next block follows a CR: not looked at
    bool failed = false;
    for (size_t blk = 0; more && !failed; blk += 64) {
        char* const at = data + blk;
        u64 crs64 = 0;
        u64 zeros = 0;
        u64 sep = Mask64(at, '\t', '\r', &crs64, &zeros) & ~skip;
        skip = 0;
        if (zeros) {
            const u64 in = (u64{1} << __builtin_ctzll(zeros)) - 1;
            sep &= in;
            crs64 &= in;
            end = at + __builtin_ctzll(zeros);
            more = false;
        }
        while (sep) {
            const u32 pos = static_cast<u32>(__builtin_ctzll(sep));
            sep &= sep - 1;
            char* const s = at + pos;
            if (!((crs64 >> pos) & 1)) {
                if (n < lastCol) {
                    *s = 0;
                    ++n;
                    cellAt[n] = c;
                    cellLen[n] = static_cast<size_t>(s - c);
                }
                c = s + 1;
                continue;
            }
            if (static_cast<u64>(rows) == cap && !GrowRecord(record, cap, static_cast<u64>(rows) * width, width, cols, ctx)) {
                failed = true;
                break;
            }
            if (!endLine(line, c, n, s, rows)) {
                failed = true;
                break;
            }
            ++rows;
            // Every line ends with CR LF; the byte after the CR is not looked at.
            if (pos < 63) sep &= ~(u64{2} << pos);
            else skip = 1;
            line = c = s + 2;
            n = 0;
        }
    }
    if (!failed && dataMax && line < end) {
        if (static_cast<u64>(rows) == cap && !GrowRecord(record, cap, static_cast<u64>(rows) * width, width, cols, ctx))
            failed = true;
        else if (endLine(line, c, n, end, rows)) ++rows;
        else failed = true;
    }
    if (RoundUp(static_cast<u64>(rows) * width + 4 * cols) > 0xFFFFFFFFull) failed = true;
    if (failed) {
        // The arena was cleared: whatever this object held before is gone too.
        m_record.Reset();
        m_rows = 0;
        return 0;
    }
    const u64 rowBytes = static_cast<u64>(rows) * width;
    u8* colMap = ctx.rec + rowBytes;
    for (size_t c = 0; c < cols; ++c) std::memcpy(colMap + 4 * c, &fileCol[c], 4);
    m_record = std::move(record);
    m_cells = std::move(block);
    m_rows = rows;
    m_keptRows = old ? std::min(rows, old->GetRowNum()) : 0;
    m_keptCols.assign(cols, 0);
    for (size_t c = 0; c < cols; ++c) m_keptCols[c] = kept[c];
    return 1;
}

u32 STabConfigHelper::GetMemUsed() const {
    if (!m_decl) return 0;
    u64 n = RoundUp(static_cast<u64>(m_rows) * m_decl->rowWidth);
    return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(n);
}

float STabConfigHelper::GetFloat(i32 row, i32 col) const { return CellFloat(Cell(row, col, STAB_COL_FLOAT)); }

void STabConfigHelper::SetInt(i32 row, i32 col, i32 value) {
    const u8* cell = Cell(row, col, STAB_COL_INT);
    if (cell) std::memcpy(const_cast<u8*>(cell), &value, sizeof(value));
}

i32 STabConfigHelper::GetRowQueryer(STabRowQueryer& queryer, i32 row) const {
    if (!m_record || row < 0 || row >= m_rows) return 0;
    queryer.Reinit(m_decl, Record() + static_cast<u64>(row) * m_decl->rowWidth);
    return 1;
}

i32 STabConfigHelper::GetFileCol(i32 col) const {
    if (!m_record || col < 0 || static_cast<size_t>(col) >= m_decl->cols.size()) return -1;
    i32 v;
    std::memcpy(&v, Record() + static_cast<u64>(m_rows) * m_decl->rowWidth + 4 * col, sizeof(v));
    return v;
}
