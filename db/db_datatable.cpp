/*
 * Writes a stored-procedure answer into one flat buffer and reads it back in place. The writing
 * side calls Init, then SetRowColCount once, then AppendData per cell, with m_used marking where
 * the next bytes go; SetArg and the codes touch only the header. The reading side starts with
 * FromBytes, which leaves m_write null so that the writing calls have no effect. All the GetData
 * forms reach their cell through Cell, where the bounds are checked.
 */
#include "db/db_datatable.h"

#include <cstdlib>
#include <cstring>

namespace {

// Byte offsets of the header fields. The context starts at 20 and takes 256 bytes, which ends the
// header at 276, where the cell entries begin.
constexpr u32 kOffRows = 0;
constexpr u32 kOffCols = 4;
constexpr u32 kOffRet = 8;
constexpr u32 kOffExe = 12;
constexpr u32 kOffCtxLen = 16;
constexpr u32 kOffCtx = 20;
constexpr u32 kEntrySize = 8;
// Numbers are read through a zeroed text buffer of this size, so at most 63 characters count.
constexpr u32 kNumberText = 64;

u32 LoadU32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);  // the table sits at any offset in the ring
    return v;
}

}  // namespace

// Needs no bounds test: a buffer is attached only when it holds the whole header, and the offsets
// passed here lie inside it.
u32 SDataTable::HeadU32(u32 offset) const { return m_read ? LoadU32(m_read + offset) : 0; }

void SDataTable::PutU32(u32 offset, u32 value) {
    if (m_write) std::memcpy(m_write + offset, &value, 4);
}

u32 SDataTable::GetRowCount() { return HeadU32(kOffRows); }
u32 SDataTable::GetColCount() { return HeadU32(kOffCols); }
i32 SDataTable::GetRetCode() { return static_cast<i32>(HeadU32(kOffRet)); }
i32 SDataTable::GetExeCode() { return static_cast<i32>(HeadU32(kOffExe)); }

const u8* SDataTable::GetParam(u32& length) {
    length = 0;
    if (!m_read) return nullptr;
    length = HeadU32(kOffCtxLen);
    // The length comes from the packet, so it is capped to keep callers within the header's
    // context area.
    if (length > kDBContextMax) length = kDBContextMax;
    return m_read + kOffCtx;
}

const u8* SDataTable::Cell(u32 row, u32 col, u32& length) {
    length = 0;
    if (!m_read) return nullptr;
    u64 rows = GetRowCount(), cols = GetColCount();
    if (row >= rows || col >= cols) return nullptr;
    // The index cannot overflow (two 32-bit factors), but eight times it can: bound the index, not the offset.
    u64 index = static_cast<u64>(row) * cols + col;
    // The capacity is at least 276 whenever m_read is set, so the subtraction cannot wrap. With
    // 300 bytes there is room for 3 entries, index 0 to 2.
    if (index >= (m_capacity - kDBTableHeadSize) / kEntrySize) return nullptr;
    u64 entry = kDBTableHeadSize + kEntrySize * index;
    u32 off = LoadU32(m_read + entry);
    u32 len = LoadU32(m_read + entry + 4);
    // An entry never filled is all zero and so counts as missing. The sum is taken in 64 bits so
    // that it cannot wrap: offset 284 with length 16 just fits a capacity of 300, length 17 does
    // not.
    if (len == 0 || off < kDBTableHeadSize || static_cast<u64>(off) + len > m_capacity) return nullptr;
    length = len;
    return m_read + off;
}

u32 SDataTable::GetData(u32 row, u32 col, char* buffer, u32 size) {
    if (!buffer || size == 0) return 0;
    u32 len;
    const u8* cell = Cell(row, col, len);
    if (!cell) return 0;
    // Keeps one byte for the terminator: with size 4, a 3-byte cell is copied whole and a 4-byte
    // cell loses its last byte.
    u32 n = len < size ? len : size - 1;
    std::memcpy(buffer, cell, n);
    buffer[n] = 0;
    return n;
}

u32 SDataTable::GetData(u32 row, u32 col, const char*& data) {
    u32 len;
    data = reinterpret_cast<const char*>(Cell(row, col, len));
    return len;
}

u32 SDataTable::GetData(u32 row, u32 col, unsigned char* buffer, u32 size) {
    if (!buffer || size == 0) return 0;
    u32 len;
    const u8* cell = Cell(row, col, len);
    if (!cell) return 0;
    // No terminator here, so with size 4 a 4-byte cell is copied whole.
    u32 n = len < size ? len : size;
    std::memcpy(buffer, cell, n);
    return n;
}

u32 SDataTable::GetData(u32 row, u32 col, const unsigned char*& data) {
    u32 len;
    data = Cell(row, col, len);
    return len;
}

int SDataTable::GetData(u32 row, u32 col, int& value) {
    char text[kNumberText] = {};
    GetData(row, col, text, sizeof(text));
    value = static_cast<int>(std::strtol(text, nullptr, 10));
    return value;
}

short SDataTable::GetData(u32 row, u32 col, short& value) {
    char text[kNumberText] = {};
    GetData(row, col, text, sizeof(text));
    // A value outside the range of short is cut to its low 16 bits: "70000" gives 4464.
    value = static_cast<short>(std::strtol(text, nullptr, 10));
    return value;
}

long long SDataTable::GetData(u32 row, u32 col, long long& value) {
    char text[kNumberText] = {};
    GetData(row, col, text, sizeof(text));
    value = std::strtoll(text, nullptr, 10);
    return value;
}

unsigned int SDataTable::GetData(u32 row, u32 col, unsigned int& value) {
    char text[kNumberText] = {};
    GetData(row, col, text, sizeof(text));
    // The unsigned parse accepts a minus sign and wraps, so "-1" gives 4294967295.
    value = static_cast<unsigned int>(std::strtoull(text, nullptr, 10));
    return value;
}

unsigned short SDataTable::GetData(u32 row, u32 col, unsigned short& value) {
    char text[kNumberText] = {};
    GetData(row, col, text, sizeof(text));
    value = static_cast<unsigned short>(std::strtoull(text, nullptr, 10));
    return value;
}

unsigned long long SDataTable::GetData(u32 row, u32 col, unsigned long long& value) {
    char text[kNumberText] = {};
    GetData(row, col, text, sizeof(text));
    value = std::strtoull(text, nullptr, 10);
    return value;
}

i32 SDataTable::Init(u8* buffer, u32 capacity) {
    if (!buffer || capacity < kDBTableHeadSize) {
        m_read = m_write = nullptr;
        m_capacity = m_used = 0;
        return 0;
    }
    m_read = m_write = buffer;
    m_capacity = capacity;
    Clear();
    return 1;
}

void SDataTable::Clear() {
    if (!m_write) return;
    // Only the header is zeroed. Old bytes behind it do no harm, as m_used excludes them and
    // SetRowColCount clears the entries it reserves.
    std::memset(m_write, 0, kDBTableHeadSize);
    m_used = kDBTableHeadSize;
}

void SDataTable::ClearRows() {
    if (!m_write) return;
    PutU32(kOffRows, 0);
    PutU32(kOffCols, 0);
    m_used = kDBTableHeadSize;
}

i32 SDataTable::SetArg(const void* context, u32 length) {
    if (!m_write || length > kDBContextMax || (!context && length)) return 0;
    PutU32(kOffCtxLen, length);
    // The whole area is cleared, so a shorter context leaves no tail of an earlier one.
    std::memset(m_write + kOffCtx, 0, kDBContextMax);
    if (length) std::memcpy(m_write + kOffCtx, context, length);
    return 1;
}

i32 SDataTable::SetRowColCount(u32 rows, u32 cols) {
    // Refused once entries or cells exist; Clear or ClearRows must come first.
    if (!m_write || m_used != kDBTableHeadSize) return 0;
    // Header plus 8 bytes per cell: 2 rows of 3 columns need 276 + 48 = 324, which is also where
    // the first cell's bytes will go.
    u64 need = kDBTableHeadSize + static_cast<u64>(kEntrySize) * rows * cols;
    if (need > m_capacity) return 0;
    PutU32(kOffRows, rows);
    PutU32(kOffCols, cols);
    std::memset(m_write + kDBTableHeadSize, 0, static_cast<size_t>(need - kDBTableHeadSize));
    m_used = static_cast<u32>(need);
    return 1;
}

i32 SDataTable::AppendData(u32 row, u32 col, const void* bytes, u32 length) {
    if (!m_write) return 0;
    u32 rows = GetRowCount(), cols = GetColCount();
    if (row >= rows || col >= cols || (!bytes && length) || length > m_capacity) return 0;
    if (static_cast<u64>(m_used) + length > m_capacity) {
        // The row count is now 0, so further AppendData calls for this answer fail at the range
        // test above.
        ClearRows();
        return 0;
    }
    u32 entry = kDBTableHeadSize + kEntrySize * (row * cols + col);  // below m_used, so no overflow
    // In a 2 by 3 table, cell (1, 2) has index 5 and its entry at 316. Appending the same cell
    // again points the entry at the new bytes, while the old ones still take up room.
    PutU32(entry, m_used);
    PutU32(entry + 4, length);
    if (length) std::memcpy(m_write + m_used, bytes, length);
    m_used += length;
    return 1;
}

void SDataTable::SetRetCode(i32 code) { PutU32(kOffRet, static_cast<u32>(code)); }
void SDataTable::SetExeCode(i32 code) { PutU32(kOffExe, static_cast<u32>(code)); }

i32 SDataTable::FromBytes(const u8* bytes, u32 length) {
    // Cleared first, so that even a refused packet leaves no earlier buffer writable.
    m_write = nullptr;
    if (!bytes || length < kDBTableHeadSize) {
        m_read = nullptr;
        m_capacity = m_used = 0;
        return 0;
    }
    // The bytes are not copied, so they must stay in place as long as the table is read. Only the
    // length is checked here; the counts and entries are checked on each read.
    m_read = bytes;
    m_capacity = length;
    m_used = length;
    return 1;
}
