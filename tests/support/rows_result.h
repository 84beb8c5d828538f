// A stored-procedure answer built by hand for the tests that feed a module its results one by one: text cells,
// a return code, an execution code and the call's context.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/db_datatable.h"

namespace orvtest {

class RowsResult : public IProcResult {
public:
    RowsResult(i32 ret, std::string ctx, std::vector<std::vector<std::string>> rows = {}, i32 exe = 0)
        : ret(ret), exe(exe), ctx(std::move(ctx)), rows(std::move(rows)) {}
    // The count is a constant and Release deletes nothing, so whoever declared the object owns it
    // and it can live on the stack or be returned by value.
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    u32 GetRowCount() override { return static_cast<u32>(rows.size()); }
    // The width comes from the first row alone. Cell checks each row's own length, so a shorter
    // later row just has missing cells.
    u32 GetColCount() override { return rows.empty() ? 0 : static_cast<u32>(rows[0].size()); }
    i32 GetRetCode() override { return ret; }
    i32 GetExeCode() override { return exe; }
    // The pointer leads into ctx and holds only while this object lives and ctx is unchanged.
    const u8* GetParam(u32& length) override {
        length = static_cast<u32>(ctx.size());
        return reinterpret_cast<const u8*>(ctx.data());
    }
    const std::string* Cell(u32 r, u32 c) const {
        return r < rows.size() && c < rows[r].size() ? &rows[r][c] : nullptr;
    }
    // A missing or empty cell gives 0. Other text goes through std::stoll, which throws when it
    // does not start with a number, and is then narrowed to T: "70000" read as unsigned short
    // gives 4464.
    template <typename T>
    T Num(u32 r, u32 c, T& v) {
        const std::string* s = Cell(r, c);
        v = s && !s->empty() ? static_cast<T>(std::stoll(*s)) : 0;
        return v;
    }
    int GetData(u32 r, u32 c, int& v) override { return Num(r, c, v); }
    unsigned int GetData(u32 r, u32 c, unsigned int& v) override { return Num(r, c, v); }
    short GetData(u32 r, u32 c, short& v) override { return Num(r, c, v); }
    unsigned short GetData(u32 r, u32 c, unsigned short& v) override { return Num(r, c, v); }
    long long GetData(u32 r, u32 c, long long& v) override { return Num(r, c, v); }
    unsigned long long GetData(u32 r, u32 c, unsigned long long& v) override { return Num(r, c, v); }
    // Copies at most size - 1 bytes and ends them with a NUL: "hello" into 4 bytes gives "hel" and
    // returns 3. For a missing or empty cell it returns 0 and leaves the buffer as it was.
    u32 GetData(u32 r, u32 c, char* b, u32 size) override {
        const std::string* s = Cell(r, c);
        if (!s || s->empty() || !b || !size) return 0;
        const u32 n = std::min<u32>(static_cast<u32>(s->size()), size - 1);
        std::memcpy(b, s->data(), n);
        b[n] = 0;
        return n;
    }
    // Lends the cell's own bytes without a copy. An empty cell gives a valid pointer and length 0,
    // a missing one nullptr and 0.
    u32 GetData(u32 r, u32 c, const char*& d) override {
        const std::string* s = Cell(r, c);
        d = s ? s->data() : nullptr;
        return s ? static_cast<u32>(s->size()) : 0;
    }
    // Both binary reads report no data whatever the cell holds, as cells here are text.
    u32 GetData(u32, u32, unsigned char*, u32) override { return 0; }
    u32 GetData(u32, u32, const unsigned char*& d) override { return d = nullptr, 0; }
    i32 ret, exe;
    std::string ctx;
    std::vector<std::vector<std::string>> rows;
};

}  // namespace orvtest
