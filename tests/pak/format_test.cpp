// The shared format pieces: hashes, scramblers, key finding, the sector method stage, wildcard names.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pak/pak_common.h"
#include "platform/crc32.h"
#include "platform/utility.h"

namespace {

TEST(PakFormat, TableAndHashesAreStable) {
    // Archives on disk depend on these values: a change here makes every existing archive unreadable.
    const u32* t = SPakScrambleTable();
    EXPECT_EQ(0xd2449fb2u, t[0]);
    EXPECT_EQ(0x26fb2646u, t[1279]);
    SPAK_FILE_HASH_CODES c;
    SPakComputeHashIdentifyCodes("(listfile)", &c);
    EXPECT_EQ(0x1ae0465au, c.hashBase);
    EXPECT_EQ(0xedd5b878u, c.name1);
    EXPECT_EQ(0x9a7e47e1u, c.name2);
    EXPECT_EQ(0x65dd0d97u, SPakHashTableKey());
    EXPECT_EQ(0x550e25e4u, SPakBlockTableKey());
}

TEST(PakFormat, NameHashing) {
    const char* pairs[][2] = {{"Settings\\Item.TXT", "settings\\item.txt"}, {"./a/b", "./A/B"}};
    for (auto& p : pairs) {
        for (u32 (*h)(const char*) : {SPakInnerDecryptHashBaseKey, SPakInnerDecryptName1, SPakInnerDecryptName2,
                                      SPakInnerDecryptFileSeed}) {
            EXPECT_EQ(h(p[0]), h(p[1])) << p[0];
        }
    }
    EXPECT_NE(SPakInnerDecryptName1("a/b"), SPakInnerDecryptName1("a\\b"));
    EXPECT_NE(SPakInnerDecryptName1("abc"), SPakInnerDecryptName2("abc"));
    EXPECT_EQ(SPakInnerDecryptHashBaseKey(""), SPakInnerDecryptName2(""));  // both the start value
    // The one-pass codes agree with the single hashes, letters folded and bytes above 127 included.
    for (const char* n : {"", "a", "./Settings/Item.txt", "\xe4\xf6\xfc\xff.dat", "(attributes)",
                          "./data/very/long/path/with/many/components/that/goes/on/and/on.tab"}) {
        SPAK_FILE_HASH_CODES c;
        SPakComputeHashIdentifyCodes(n, &c);
        EXPECT_EQ(SPakInnerDecryptHashBaseKey(n), c.hashBase) << n;
        EXPECT_EQ(SPakInnerDecryptName1(n), c.name1) << n;
        EXPECT_EQ(SPakInnerDecryptName2(n), c.name2) << n;
    }
    u32 full = 0;
    EXPECT_EQ(SPakInnerDecryptHashBaseKey("x.lua") & 1023u, SPakInnerDecryptHashIndex("x.lua", 1024, &full));
    EXPECT_EQ(SPakInnerDecryptHashBaseKey("x.lua"), full);
}

TEST(PakFormat, Scramblers) {
    // Round trips at any alignment; 1 to 3 trailing bytes stay as they are.
    std::vector<u8> buf(64 + 3);
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<u8>(i * 7 + 1);
    for (u32 off = 0; off < 4; ++off) {
        std::vector<u8> b = buf;
        SPakInnerEncryptPAKBlock(b.data() + off, 63, 0x12345678);
        EXPECT_NE(0, std::memcmp(b.data() + off, buf.data() + off, 60));
        EXPECT_EQ(0, std::memcmp(b.data() + off + 60, buf.data() + off + 60, 3));
        SPakInnerDecryptPAKBlock(b.data() + off, 63, 0x12345678);
        EXPECT_EQ(buf, b);
    }
    // Archives on disk depend on the scrambler's output: fixed checksums of 4096 bytes, aligned and not.
    std::vector<u8> big(4096 + 1);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<u8>(i * 7 + 1);
    const u32 golden[2][2] = {{0x5506c00cu, 0x02d7cd1au}, {0x458bff91u, 0xa4b7d127u}};
    for (u32 off = 0; off < 2; ++off) {
        std::vector<u8> e = big, d = big;
        SPakInnerEncryptPAKBlock(e.data() + off, 4096, 0x12345678);
        SPakInnerDecryptPAKBlock(d.data() + off, 4096, 0x9abcdef0);
        EXPECT_EQ(golden[off][0], SToCrc32(e.data() + off, 4096)) << off;
        EXPECT_EQ(golden[off][1], SToCrc32(d.data() + off, 4096)) << off;
    }
    // The alternative scrambler flips the first word only for an odd number of whole words.
    struct Case {
        u32 len;
        bool changed;
    } cases[] = {{8, false}, {4, true}, {12, true}, {15, true}, {3, false}};
    for (const Case& c : cases) {
        std::vector<u8> b(buf.begin(), buf.begin() + c.len);
        SPakInnerEncryptPAKBlockSym(b.data(), c.len, 99);
        EXPECT_EQ(c.changed, b[0] != buf[0]) << c.len;
        EXPECT_EQ(0, std::memcmp(b.data() + 1, buf.data() + 1, c.len - 1));
        SPakInnerDecryptPAKBlockSym(b.data(), c.len, 99);
        EXPECT_EQ(0, std::memcmp(b.data(), buf.data(), c.len));
    }
}

TEST(PakFormat, LostKeysAreFound) {
    u32 x = 12345;
    for (int round = 0; round < 2000; ++round) {
        x = x * 1103515245u + 12345u;
        u32 key = x ^ (x >> 7);
        u32 table[4] = {16, 16 + 3000, 16 + 6000, 16 + 7000};
        u32 plain[4];
        std::memcpy(plain, table, sizeof(plain));
        SPakInnerEncryptPAKBlock(table, sizeof(table), key);
        u32 found = 0;
        ASSERT_EQ(1u, SPakInnerDetectFileSeed(table, 16, &found));
        u32 check[4];
        std::memcpy(check, table, sizeof(check));
        SPakInnerDecryptPAKBlock(check, sizeof(check), found);
        EXPECT_EQ(0, std::memcmp(check, plain, sizeof(plain)));
        EXPECT_EQ(key, SPakInnerDetectFileSeed2(table, 4, plain));
    }
    u32 w[2] = {1, 2}, p[2] = {3, 4};
    EXPECT_EQ(0u, SPakInnerDetectFileSeed2(w, 1, p));
    EXPECT_EQ(0u, SPakInnerDetectFileSeed2(w, 17, p));
}

TEST(PakFormat, SectorMethodStage) {
    u8 in[100], out[256];
    for (int i = 0; i < 100; ++i) in[i] = static_cast<u8>(i);
    u32 outLen = sizeof(out);
    EXPECT_EQ(0u, SPakInnerCompCompress(out, &outLen, in, 100, 0x02, 0, 0));
    EXPECT_EQ(30087, SGetLastError());
    outLen = 50;
    EXPECT_EQ(0u, SPakInnerCompCompress(out, &outLen, in, 100, 0x40, 0, 0));
    outLen = sizeof(out);
    ASSERT_EQ(1u, SPakInnerCompCompress(out, &outLen, in, 100, 0x40, 0, 0));
    EXPECT_EQ(100u, outLen);  // the stored method never saves 2 bytes: the input stays as it is
    EXPECT_EQ(0, std::memcmp(out, in, 100));
    outLen = sizeof(out);
    EXPECT_EQ(0u, SPakInnerCompCompress(out, &outLen, in, 0, 0x40, 0, 0));
    EXPECT_EQ(30031, SGetLastError());

    // Reading: same length copies; otherwise a method byte of 0x40 precedes the content.
    u8 sector[101];
    sector[0] = 0x40;
    std::memcpy(sector + 1, in, 100);
    u32 room = 100;
    ASSERT_EQ(1u, SPakInnerCompDecompress(out, &room, sector, 101));
    EXPECT_EQ(100u, room);
    EXPECT_EQ(0, std::memcmp(out, in, 100));
    room = 100;
    ASSERT_EQ(1u, SPakInnerCompDecompress(out, &room, in, 100));
    sector[0] = 0x41;
    room = 100;
    EXPECT_EQ(0u, SPakInnerCompDecompress(out, &room, sector, 101));
    EXPECT_EQ(30087, SGetLastError());
    sector[0] = 0x40;
    room = 99;  // more content than the sector holds is refused, never written past the room
    EXPECT_EQ(0u, SPakInnerCompDecompress(out, &room, sector, 101));
    room = 100;
    EXPECT_EQ(0u, SPakInnerCompDecompress(out, &room, sector, 1));
}

TEST(PakFormat, WildCards) {
    struct Case {
        const char* name;
        const char* mask;
        u32 match;
    } cases[] = {
        {"ac", "a?c", 1},      {"abc", "a?c", 1},         {"abbc", "a?c", 0},      {"ab", "a??", 1},
        {"x", "*", 1},         {"", "*", 0},              {"a", "", 0},            {"FILE.TXT", "*.txt", 1},
        {"abc", "abc", 1},     {"abcd", "abc", 0},        {"abcd", "abc*", 1},     {"a\\b\\c.lua", "a*c.lua", 1},
        {"a.txt.txt", "*.txt", 0},  // a literal after '*' is taken at its first occurrence, without backtracking
        {"settings\\x.txt", "SETTINGS\\*", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.match, SPakInnerCheckWildCard(c.name, c.mask)) << c.name << " ~ " << c.mask;
}

}  // namespace
