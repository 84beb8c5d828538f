#include "db/db_datatable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A 2 x 3 table: numbers, texts, a NULL and an empty text, with a context.
struct Built {
    std::vector<u8> buf = std::vector<u8>(1024);
    SDataTable t;
    Built() {
        EXPECT_EQ(t.Init(buf.data(), static_cast<u32>(buf.size())), 1);
        EXPECT_EQ(t.SetArg("ctx", 3), 1);
        EXPECT_EQ(t.SetRowColCount(2, 3), 1);
        const char* cells[2][3] = {{"-5", "hello", nullptr}, {"18446744073709551615", "", "4294967295"}};
        for (u32 r = 0; r < 2; ++r)
            for (u32 c = 0; c < 3; ++c) {
                const char* v = cells[r][c];
                EXPECT_EQ(t.AppendData(r, c, v, v ? static_cast<u32>(std::strlen(v)) : 0), 1) << r << c;
            }
        t.SetRetCode(-7);
        t.SetExeCode(0);
    }
};

TEST(DataTable, BuiltTableReadsBackThroughEveryForm) {
    Built b;
    SDataTable r;  // read the bytes as the core does, in place
    ASSERT_EQ(r.FromBytes(b.t.Bytes(), b.t.UsedLength()), 1);
    EXPECT_EQ(r.GetRowCount(), 2u);
    EXPECT_EQ(r.GetColCount(), 3u);
    EXPECT_EQ(r.GetRetCode(), -7);
    EXPECT_EQ(r.GetExeCode(), 0);
    u32 len = 0;
    const u8* ctx = r.GetParam(len);
    ASSERT_EQ(len, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx), 3), "ctx");

    int i = 1;
    EXPECT_EQ(r.GetData(0, 0, i), -5);
    EXPECT_EQ(i, -5);
    unsigned long long u64v = 0;
    EXPECT_EQ(r.GetData(1, 0, u64v), 18446744073709551615ull);  // exact, not saturated
    unsigned int u32v = 0;
    EXPECT_EQ(r.GetData(1, 2, u32v), 4294967295u);
    long long ll = 0;
    EXPECT_EQ(r.GetData(0, 0, ll), -5);
    short s = 0;
    EXPECT_EQ(r.GetData(0, 0, s), -5);
    unsigned short us = 9;
    EXPECT_EQ(r.GetData(0, 1, us), 0);  // not a number

    const char* p = nullptr;
    EXPECT_EQ(r.GetData(0, 1, p), 5u);
    EXPECT_EQ(std::string(p, 5), "hello");
    // Size 4 from a five-character cell: three characters and a zero.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(r.GetData(0, 1, small, sizeof(small)), 3u);
    EXPECT_STREQ(small, "hel");
    unsigned char raw[3];
    EXPECT_EQ(r.GetData(0, 1, raw, sizeof(raw)), 3u);
    EXPECT_EQ(std::memcmp(raw, "hel", 3), 0);

    // NULL and empty read alike: length 0, null pointer, 0, untouched text buffer.
    for (u32 c : {2u, 1u}) {
        u32 row = c == 2 ? 0 : 1;
        const unsigned char* up = raw;
        EXPECT_EQ(r.GetData(row, c, up), 0u);
        EXPECT_EQ(up, nullptr);
        int n = 3;
        EXPECT_EQ(r.GetData(row, c, n), 0);
        char keep[4] = "abc";
        EXPECT_EQ(r.GetData(row, c, keep, sizeof(keep)), 0u);
        EXPECT_STREQ(keep, "abc");
    }
    // Outside the table, and null or empty buffers.
    EXPECT_EQ(r.GetData(2, 0, p), 0u);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(r.GetData(0, 3, i), 0);
    EXPECT_EQ(r.GetData(0, 1, static_cast<char*>(nullptr), 4), 0u);
    EXPECT_EQ(r.GetData(0, 1, small, 0), 0u);
}

TEST(DataTable, ZeroRowsHaveNoEntriesAndNoBufferReadsNothing) {
    std::vector<u8> buf(400);
    SDataTable t;
    ASSERT_EQ(t.Init(buf.data(), 400), 1);
    EXPECT_EQ(t.SetRowColCount(0, 4), 1);
    EXPECT_EQ(t.UsedLength(), kDBTableHeadSize);
    EXPECT_EQ(t.AppendData(0, 0, "x", 1), 0);

    SDataTable none;
    u32 len = 5;
    EXPECT_EQ(none.GetParam(len), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(none.GetRowCount(), 0u);
    EXPECT_EQ(none.GetExeCode(), 0);
    EXPECT_EQ(none.Init(nullptr, 400), 0);
    EXPECT_EQ(none.Init(buf.data(), kDBTableHeadSize - 1), 0);
    EXPECT_EQ(none.FromBytes(buf.data(), kDBTableHeadSize - 1), 0);
}

TEST(DataTable, BuilderRefusals) {
    std::vector<u8> buf(300);
    SDataTable t;
    ASSERT_EQ(t.Init(buf.data(), 300), 1);
    std::string ctx(257, 'c');
    EXPECT_EQ(t.SetArg(ctx.data(), 257), 0);
    EXPECT_EQ(t.SetArg(nullptr, 1), 0);
    EXPECT_EQ(t.SetArg(ctx.data(), 256), 1);
    // 276 + 8 * 4 > 300: the entries do not fit.
    EXPECT_EQ(t.SetRowColCount(2, 2), 0);
    EXPECT_EQ(t.GetRowCount(), 0u);
    // 276 + 8 * 3 = 300: they do, but no byte of a cell does.
    EXPECT_EQ(t.SetRowColCount(1, 3), 1);
    EXPECT_EQ(t.AppendData(0, 0, nullptr, 2), 0);
    EXPECT_EQ(t.AppendData(0, 0, nullptr, 0), 1);
    t.SetExeCode(kDBExeTooLarge);
    // Overflowing cell bytes drop the rows but keep the context and codes.
    EXPECT_EQ(t.AppendData(0, 1, "y", 1), 0);
    EXPECT_EQ(t.GetRowCount(), 0u);
    EXPECT_EQ(t.GetColCount(), 0u);
    EXPECT_EQ(t.UsedLength(), kDBTableHeadSize);
    EXPECT_EQ(t.GetExeCode(), kDBExeTooLarge);
    u32 len = 0;
    const u8* p = t.GetParam(len);
    EXPECT_EQ(len, 256u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), len), std::string(256, 'c'));
}

// A packet from the ring is outside input: counts and offsets that point past it must read as nothing.
TEST(DataTable, MalformedPacketsNeverReadOutside) {
    Built b;
    std::vector<u8> pkt(b.t.Bytes(), b.t.Bytes() + b.t.UsedLength());
    struct Case {
        const char* what;
        u32 fieldOffset;
        u32 value;
        u32 cell01;  // what cell (0, 1), "hello", reads as afterwards
    } cases[] = {
        {"row count beyond the entries", 0, 0x40000000, 5},
        {"cell offset past the end", kDBTableHeadSize + 8, 0xFFFFFFF0, 0},
        {"cell length past the end", kDBTableHeadSize + 12, 5000, 0},
        {"cell offset inside the header", kDBTableHeadSize + 8, 4, 0},
        {"context length above 256", 16, 100000, 5},
    };
    for (const Case& c : cases) {
        std::vector<u8> bad = pkt;
        std::memcpy(bad.data() + c.fieldOffset, &c.value, 4);
        SDataTable r;
        ASSERT_EQ(r.FromBytes(bad.data(), static_cast<u32>(bad.size())), 1);
        const char* end = reinterpret_cast<const char*>(bad.data() + bad.size());
        for (u32 row : {0u, 1u, 2u, 1000u, 0x3FFFFFFFu}) {
            for (u32 col = 0; col < 3; ++col) {
                const char* p = nullptr;
                u32 got = r.GetData(row, col, p);
                if (got) {
                    EXPECT_LE(p + got, end) << c.what;
                }
            }
        }
        const char* p = nullptr;
        EXPECT_EQ(r.GetData(0, 1, p), c.cell01) << c.what;
        u32 n = 0;
        r.GetParam(n);
        EXPECT_LE(n, kDBContextMax) << c.what;
    }
    // Counts whose entry offset would wrap around 64 bits (8 x 2^61) name no cell, not the first one.
    std::vector<u8> bad = pkt;
    const u32 rows = 0x20000001, cols = 0xFFFFFFFF;
    std::memcpy(bad.data(), &rows, 4);
    std::memcpy(bad.data() + 4, &cols, 4);
    SDataTable r;
    ASSERT_EQ(r.FromBytes(bad.data(), static_cast<u32>(bad.size())), 1);
    const char* p = "x";
    EXPECT_EQ(r.GetData(0x20000000, 0x20000000, p), 0u);
    EXPECT_EQ(p, nullptr);
}

}  // namespace
