#include "pak/pak_mini.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crc32.h"
#include "tests/support/test_support.h"

namespace {

// Writes a mini file the way a tool does: content, trailer info, flush at the end.
bool MakeMini(const std::string& path, const std::string& content, SVERSION v = {1, 2, 3, 4}, bool withCrc = true) {
    void* m = SPakMiniCreate(path.c_str());
    if (!m) return false;
    u32 n = 0;
    if (!content.empty() && (!SPakMiniWrite(m, content.data(), static_cast<u32>(content.size()), &n) || n != content.size()))
        return false;
    u32 crc = withCrc ? SToCrc32(content.data(), static_cast<i32>(content.size())) : 0;
    SPakMiniInfo(m, v, static_cast<u32>(content.size()), crc);
    u32 ok = SPakMiniFlush(m);
    SPakMiniClose(m);
    return ok == 1;
}

TEST(PakMini, WrittenFileOpensReadsAndChecks) {
    orvtest::TempDir dir;
    std::string path = dir.file("a.ssk");
    ASSERT_TRUE(MakeMini(path, "hello mini"));
    EXPECT_EQ(10u + 32u, orvtest::ReadFile(path).size());
    EXPECT_EQ(0, orvtest::ReadFile(path).compare(10, 4, "XQVM"));

    void* m = SPakMiniOpen(path.c_str());
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(10u, SPakMiniGetFileSize(m));
    EXPECT_EQ(0u, SPakMiniGetFilePointer(m));
    SVERSION v{};
    EXPECT_EQ(1u, SPakMiniReadVersion(m, &v));
    EXPECT_EQ(1u, v.major);
    EXPECT_EQ(4u, v.build);
    EXPECT_EQ(1u, SPakMiniChkCRC(m));

    // From the end counts from the end of the content, not of the file.
    EXPECT_EQ(10u, SPakMiniSetFilePointer(m, 0, 2));
    char buf[100];
    u32 n = 7;
    EXPECT_EQ(0u, SPakMiniRead(m, buf, sizeof(buf), &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(4u, SPakMiniSetFilePointer(m, -6, 2));
    EXPECT_EQ(1u, SPakMiniRead(m, buf, sizeof(buf), &n));
    EXPECT_EQ("o mini", std::string(buf, n));
    EXPECT_EQ(0xFFFFFFFFu, SPakMiniSetFilePointer(m, -1, 0));
    EXPECT_EQ(2u, SPakMiniSetFilePointer(m, 2, 0));
    EXPECT_EQ(5u, SPakMiniSetFilePointer(m, 3, 1));
    SPakMiniClose(m);
    EXPECT_EQ(1u, SPakMiniChkCRCPath(path.c_str()));
}

TEST(PakMini, ShortReadNearTheEnd) {
    orvtest::TempDir dir;
    std::string content(50, 'x');
    ASSERT_TRUE(MakeMini(dir.file("m"), content));
    void* m = SPakMiniOpen(dir.file("m").c_str());
    ASSERT_NE(nullptr, m);
    SPakMiniSetFilePointer(m, 40, 0);
    char buf[100];
    u32 n = 0;
    EXPECT_EQ(1u, SPakMiniRead(m, buf, 100, &n));
    EXPECT_EQ(10u, n);  // never past the content into the trailer
    SPakMiniClose(m);
}

TEST(PakMini, NotMiniFiles) {
    orvtest::TempDir dir;
    ASSERT_TRUE(MakeMini(dir.file("good"), "abc"));
    std::string good = orvtest::ReadFile(dir.file("good"));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"short", std::string(31, 'X')},
        {"magic", std::string(good).replace(3, 4, "XQVN")},
        {"size", std::string("z") + good},  // the size field no longer matches the length
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(orvtest::WriteFile(dir.file(c.name), c.bytes));
        EXPECT_EQ(nullptr, SPakMiniOpen(dir.file(c.name).c_str())) << c.name;
        EXPECT_EQ(0u, SPakMiniChkCRCPath(dir.file(c.name).c_str())) << c.name;
    }
    EXPECT_EQ(nullptr, SPakMiniOpen(dir.file("missing").c_str()));
    EXPECT_EQ(nullptr, SPakMiniOpen(nullptr));
}

TEST(PakMini, EmptyContentAndMissingChecksumFailTheCheck) {
    orvtest::TempDir dir;
    // Exactly 32 bytes with a valid trailer: a mini file with empty content; no CRC can match it.
    ASSERT_TRUE(MakeMini(dir.file("empty"), "", {0, 0, 0, 0}, false));
    std::string bytes = orvtest::ReadFile(dir.file("empty"));
    ASSERT_EQ(32u, bytes.size());
    bytes[28] = 1;  // a non-zero stored CRC
    ASSERT_TRUE(orvtest::WriteFile(dir.file("empty"), bytes));
    void* m = SPakMiniOpen(dir.file("empty").c_str());
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0u, SPakMiniGetFileSize(m));
    EXPECT_EQ(0u, SPakMiniChkCRC(m));
    SPakMiniClose(m);

    ASSERT_TRUE(MakeMini(dir.file("nocrc"), "data", {1, 1, 1, 1}, false));
    EXPECT_EQ(0u, SPakMiniChkCRCPath(dir.file("nocrc").c_str()));
}

TEST(PakMini, ChangedContentFailsTheCheck) {
    orvtest::TempDir dir;
    ASSERT_TRUE(MakeMini(dir.file("m"), "original"));
    std::string bytes = orvtest::ReadFile(dir.file("m"));
    bytes[0] = 'O';
    ASSERT_TRUE(orvtest::WriteFile(dir.file("m"), bytes));
    EXPECT_EQ(0u, SPakMiniChkCRCPath(dir.file("m").c_str()));
}

TEST(PakMini, NullHandleDoesNothing) {
    char buf[4];
    u32 n = 9;
    EXPECT_EQ(0u, SPakMiniRead(nullptr, buf, 4, &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(0u, SPakMiniWrite(nullptr, buf, 4, &n));
    EXPECT_EQ(0u, SPakMiniFlush(nullptr));
    EXPECT_EQ(0u, SPakMiniGetFilePointer(nullptr));
    EXPECT_EQ(0u, SPakMiniSetFilePointer(nullptr, 1, 0));
    EXPECT_EQ(0u, SPakMiniGetFileSize(nullptr));
    SVERSION v{9, 9, 9, 9};
    EXPECT_EQ(0u, SPakMiniReadVersion(nullptr, &v));
    EXPECT_EQ(0u, v.major + v.minor + v.revision + v.build);
    EXPECT_EQ(0u, SPakMiniInfo(nullptr, v, 0, 0));
    EXPECT_EQ(0u, SPakMiniChkCRC(nullptr));
    SPakMiniClose(nullptr);
}

}  // namespace
