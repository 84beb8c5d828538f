// The flat result table of one stored-procedure call, as it travels from a connection's worker to the core
// that asked, and the read interface the modules see.
//
// Layout (host byte order): row count u32, column count u32, return code i32 (the procedure's @result),
// execution code i32 (0, a MySQL error number, 666, 667 or 668), context length u32 (0..256), 256 context
// bytes; then rows x columns cell entries (offset from the table start u32, length u32), row by row; then the
// cell bytes in the order they were appended, not zero-terminated.
#pragma once
#include "platform/base.h"

// Header size of a result table, and the longest context a call carries back.
constexpr u32 kDBTableHeadSize = 276;
constexpr u32 kDBContextMax = 256;

// Execution codes beside 0 (the call ran) and MySQL error numbers.
constexpr i32 kDBExeNoResult = 666;   // the query ran but sent nothing after its first result
constexpr i32 kDBExeTooLarge = 667;   // the rows did not fit in one table
constexpr i32 kDBExeRingFull = 668;   // the result ring had no room; rows dropped, context kept

// The answer to one call. Read by the core that took it from its procedure; valid until that core's next
// GetResult on the same procedure. Not reference counted: AddRef and GetRef give 1, Release does nothing.
// Every read outside the table, or of a cell that reaches past the packet, yields nothing (0, null, or an
// untouched buffer).
class IProcResult : public IOrvane {
public:
    // Header fields; 0 when the table has no buffer.
    virtual u32 GetRowCount() = 0;
    virtual u32 GetColCount() = 0;
    virtual i32 GetRetCode() = 0;
    virtual i32 GetExeCode() = 0;
    // The context given with the call and its length; null and 0 without a buffer.
    virtual const u8* GetParam(u32& length) = 0;

    // Numeric reads parse the cell as decimal text (at most 63 characters); an empty or missing cell gives 0.
    // The value is stored in `value` and returned. Signed forms narrow a strtol/strtoll parse; unsigned forms
    // narrow a strtoull parse, so every u64 reads exactly.
    virtual int GetData(u32 row, u32 col, int& value) = 0;
    virtual unsigned int GetData(u32 row, u32 col, unsigned int& value) = 0;
    virtual short GetData(u32 row, u32 col, short& value) = 0;
    virtual unsigned short GetData(u32 row, u32 col, unsigned short& value) = 0;
    virtual long long GetData(u32 row, u32 col, long long& value) = 0;
    virtual unsigned long long GetData(u32 row, u32 col, unsigned long long& value) = 0;
    // Copies the cell as a zero-terminated text: all of it when shorter than size, else size - 1 bytes.
    // Returns the count copied; 0 with the buffer untouched for a null buffer, size 0, an empty or missing cell.
    virtual u32 GetData(u32 row, u32 col, char* buffer, u32 size) = 0;
    // Points at the cell's bytes (inside the table) and returns their length; null and 0 when empty or missing.
    virtual u32 GetData(u32 row, u32 col, const char*& data) = 0;
    // Copies min(size, cell length) bytes; returns that count (0 for a null buffer or size 0).
    virtual u32 GetData(u32 row, u32 col, unsigned char* buffer, u32 size) = 0;
    virtual u32 GetData(u32 row, u32 col, const unsigned char*& data) = 0;
};

// A result table over a buffer it does not own. The worker builds one in its own buffer (Init, SetArg,
// SetRowColCount, AppendData, Set...Code); the core reads one in place in the result ring (FromBytes).
// One thread at a time; no locks.
class SDataTable : public IProcResult {
public:
    SDataTable() = default;

    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }

    u32 GetRowCount() override;
    u32 GetColCount() override;
    i32 GetRetCode() override;
    i32 GetExeCode() override;
    const u8* GetParam(u32& length) override;
    int GetData(u32 row, u32 col, int& value) override;
    unsigned int GetData(u32 row, u32 col, unsigned int& value) override;
    short GetData(u32 row, u32 col, short& value) override;
    unsigned short GetData(u32 row, u32 col, unsigned short& value) override;
    long long GetData(u32 row, u32 col, long long& value) override;
    unsigned long long GetData(u32 row, u32 col, unsigned long long& value) override;
    u32 GetData(u32 row, u32 col, char* buffer, u32 size) override;
    u32 GetData(u32 row, u32 col, const char*& data) override;
    u32 GetData(u32 row, u32 col, unsigned char* buffer, u32 size) override;
    u32 GetData(u32 row, u32 col, const unsigned char*& data) override;

    // Attaches a writable buffer of `capacity` bytes (at least the header) and clears it. 0 on a null buffer
    // or a capacity below the header; the table is then detached.
    i32 Init(u8* buffer, u32 capacity);
    // Zeroes the whole header, context included; the used length becomes the header size.
    void Clear();
    // Drops rows, columns and cells but keeps the codes and the context, so the answer still reaches the
    // module that asked.
    void ClearRows();
    // Stores the context; 0 for a length above 256 or null bytes with a length.
    i32 SetArg(const void* context, u32 length);
    const u8* GetArg(u32& length) { return GetParam(length); }
    // Reserves the cell entries; 0 when they do not fit in the capacity (nothing changes).
    i32 SetRowColCount(u32 rows, u32 cols);
    // Appends one cell. 0 for a cell outside the table, null bytes with a length, or a length above the
    // capacity. When the bytes do not fit, the rows are dropped (ClearRows) and 0 is returned.
    i32 AppendData(u32 row, u32 col, const void* bytes, u32 length);
    void SetRetCode(i32 code);
    void SetExeCode(i32 code);
    // Points the table at a received packet (read-only use); its length becomes the capacity against which
    // every cell is checked. 0 on a null packet or a length below the header; the table is then detached.
    i32 FromBytes(const u8* bytes, u32 length);

    // The table's bytes and used length (the packet the worker sends).
    const u8* Bytes() const { return m_read; }
    u32 UsedLength() const { return m_used; }

private:
    // The cell's bytes and length when the cell lies wholly inside the packet; else null.
    const u8* Cell(u32 row, u32 col, u32& length);
    u32 HeadU32(u32 offset) const;
    void PutU32(u32 offset, u32 value);

    const u8* m_read = nullptr;   // the table, for reading
    u8* m_write = nullptr;        // the same buffer when this side builds it; null for a received packet
    u32 m_capacity = 0;
    u32 m_used = 0;
};
