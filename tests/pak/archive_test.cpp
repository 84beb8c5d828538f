// Creating, adding, saving, reopening and reading archives.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <atomic>
#include <thread>

#include "pak/pak_archive.h"
#include "platform/crc32.h"
#include "tests/pak/pak_test_util.h"

using namespace paktest;

namespace {

// Copies the header out of the raw file at byte offset at. A file too short for a whole header
// yields the zeroed struct, so the field checks that follow fail instead of reading past the end.
SPAKHeader ReadHeader(const std::string& path, size_t at = 0) {
    std::string bytes = orvtest::ReadFile(path);
    SPAKHeader h{};
    if (bytes.size() >= at + sizeof(h)) std::memcpy(&h, bytes.data() + at, sizeof(h));
    return h;
}

TEST(PakArchive, NewArchiveHeaderAndPositions) {
    orvtest::TempDir dir;
    // want is the requested hash table size and n the one expected. Requests are rounded up to a
    // power of two, 20480 to 32768 and 5 to 8, while 0 gives 4 and the larger request of 300000
    // ends at 262144.
    struct Case {
        u32 want, n;
    } cases[] = {{20480, 32768}, {0, 4}, {5, 8}, {300000, 262144}};
    for (const Case& c : cases) {
        std::string path = dir.file("h.pak");
        SPAKArchive* ar = nullptr;
        ASSERT_EQ(1u, SPakCreateArchiveEx(path.c_str(), SPAK_CREATE_ALWAYS | SPAK_CREATE_LARGE | SPAK_CREATE_ATTRIBUTES,
                                          c.want, &ar));
        EXPECT_EQ(c.n, SPakGetFileInfo(ar, SPAK_INFO_HASH_TABLE_SIZE));
        EXPECT_EQ(2u, SPakGetFileInfo(ar, SPAK_INFO_BLOCK_TABLE_SIZE));
        EXPECT_EQ(131072u, SPakGetFileInfo(ar, SPAK_INFO_BLOCK_SIZE));
        std::string src = dir.file("one");
        orvtest::WriteFile(src, "hello");
        ASSERT_EQ(1u, SPakAddFile(ar, src.c_str(), "one.txt", 0));
        SPAKFileHandle* f = nullptr;
        ASSERT_EQ(1u, SPakOpenFileEx(ar, "one.txt", SPAK_OPEN_BY_NAME, &f, 0));
        // The first file's data starts right after the three table areas.
        EXPECT_EQ(68u + 34u * c.n, SPakGetFileInfo(f, SPAK_INFO_POSITION));
        SPakCloseFile(f);
        ASSERT_EQ(1u, SPakCloseArchive(ar));

        std::string bytes = orvtest::ReadFile(path);
        ASSERT_GE(bytes.size(), 68u);
        EXPECT_EQ(0, std::memcmp(bytes.data(), "VQX\x1A", 4));
        SPAKHeader h = ReadHeader(path);
        EXPECT_EQ(68u, h.headerSize);
        EXPECT_EQ(3u, h.formatVersion);
        EXPECT_EQ(8u, h.blockShift);
        // The tables follow the 68-byte header with room for n entries each: 16 bytes per hash
        // entry, 16 per block entry and 2 per high-position entry, 34 together. For n = 8 they
        // start at 68, 196 and 324, and file data starts at 340. The block table gets this room
        // although only three entries are in use.
        EXPECT_EQ(68u, h.hashTablePos);
        EXPECT_EQ(68u + 16u * c.n, h.blockTablePos);
        u64 hiPos = h.hiBlockTablePos;
        EXPECT_EQ(68u + 32u * c.n, hiPos);
        EXPECT_EQ(c.n, h.hashTableSize);
        EXPECT_EQ(3u, h.blockTableSize);
        EXPECT_EQ(0u, h.hashTablePosHi);
    }
}

// Reads back 54 files, nine sizes in six storage forms. The sizes lie on both sides of the limits
// where storage changes: 4 bytes for scrambling, 32 for sectors and 131072 for a block.
TEST(PakArchive, RoundTripSizesAndStorageForms) {
    orvtest::TempDir dir;
    const size_t sizes[] = {0, 1, 3, 31, 32, 131071, 131072, 131073, 3 * 1024 * 1024 + 17};
    const u32 forms[] = {0, SPAK_FILE_ENCRYPTED, SPAK_FILE_COMPRESS, SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS,
                         SPAK_FILE_ENCRYPTED | SPAK_FILE_ENCRYPT_SYM | SPAK_FILE_COMPRESS,
                         SPAK_FILE_ENCRYPTED | SPAK_FILE_ENCRYPT_SYM};
    std::vector<FileSpec> files;
    u32 seed = 1;
    for (size_t s : sizes) {
        for (u32 form : forms) {
            files.push_back({"dir\\f_" + std::to_string(s) + "_" + std::to_string(form) + ".bin", Pattern(s, seed++), form});
        }
    }
    std::string path = dir.file("rt.pak");
    ASSERT_TRUE(BuildArchive(dir, path, files, 128));

    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    for (const FileSpec& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.content, ReadAll(ar, f.name.c_str()));
        EXPECT_EQ(1u, SPakVerifyFile(ar, f.name.c_str(), SPAK_VERIFY_CRC32 | SPAK_VERIFY_MD5));
        SPAKFileHandle* h = nullptr;
        ASSERT_EQ(1u, SPakOpenFileEx(ar, f.name.c_str(), SPAK_OPEN_BY_NAME, &h, 0));
        u32 crc = 0;
        ASSERT_EQ(1u, SPakGetFileCRC32(h, &crc));
        EXPECT_EQ(SToCrc32(f.content.data(), static_cast<i32>(f.content.size())), crc);
        u32 flags = static_cast<u32>(SPakGetFileInfo(h, SPAK_INFO_FLAGS));
        u32 want = f.flags;
        // Small files lose storage flags. Three bytes asked for scrambled and in sectors end with
        // neither, while 31 bytes keep SPAK_FILE_ENCRYPTED and lose SPAK_FILE_COMPRESS.
        // SPAK_FILE_ENCRYPT_SYM stays as requested in both cases.
        if (f.content.size() < 4) want &= ~(SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS);
        if (f.content.size() < 32) want &= ~SPAK_FILE_COMPRESS;
        EXPECT_EQ(want | SPAK_FILE_EXISTS, flags);
        // Storage: stored size is the content, plus the offset table when in sectors.
        u32 stored = static_cast<u32>(SPakGetFileInfo(h, SPAK_INFO_COMPRESSED_SIZE));
        // Rounds up to whole blocks: 131073 bytes make 2 sectors and the largest file makes 25.
        // The offset table has one entry more, for the end of the last sector, so that file stores
        // 3145745 + 4 * 26 = 3145849 bytes. The data itself does not shrink under
        // SPAK_FILE_COMPRESS.
        u32 sectors = static_cast<u32>((f.content.size() + 131071) / 131072);
        EXPECT_EQ(f.content.size() + ((want & SPAK_FILE_COMPRESS) ? 4 * (sectors + 1) : 0), stored);

        // Reads in odd pieces across block edges give the same bytes.
        if (f.content.size() > 1000) {
            std::string got;
            // 70001 does not divide the block size, so the second piece crosses the edge at 131072
            // in files that reach it. The loop goes by the count and not by the result, since the
            // last, short read reports 0 although its bytes are valid.
            std::string piece(70001, '\0');
            SPakSetFilePointer(h, 0, nullptr, SPAK_FILE_BEGIN);
            u32 n = 0;
            do {
                SPakReadFile(h, piece.data(), static_cast<u32>(piece.size()), &n);
                got.append(piece.data(), n);
            } while (n == piece.size());
            EXPECT_EQ(f.content, got);
            EXPECT_EQ(131000u + 10, SPakSetFilePointer(h, 131000, nullptr, SPAK_FILE_BEGIN) + 10);
            std::string mid(200, '\0');
            u32 want200 = static_cast<u32>(std::min<size_t>(200, f.content.size() > 131000 ? f.content.size() - 131000 : 0));
            SPakReadFile(h, mid.data(), 200, &n);
            EXPECT_EQ(want200, n);
            EXPECT_EQ(f.content.substr(std::min<size_t>(131000, f.content.size()), n), mid.substr(0, n));
        }
        SPakCloseFile(h);
    }
    // Internal files are listed with every added name.
    std::string list = ReadAll(ar, "(listfile)");
    EXPECT_NE(std::string::npos, list.find("(listfile)\r\n"));
    EXPECT_NE(std::string::npos, list.find("(attributes)\r\n"));
    EXPECT_NE(std::string::npos, list.find(files.back().name + "\r\n"));
    SPakCloseArchive(ar);
}

TEST(PakArchive, SectorTableOfOneBlockFile) {
    orvtest::TempDir dir;
    std::string path = dir.file("s.pak");
    ASSERT_TRUE(BuildArchive(dir, path, {{"one", Pattern(131072), SPAK_FILE_COMPRESS}}));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    SPAKFileHandle* f = nullptr;
    ASSERT_EQ(1u, SPakOpenFileEx(ar, "one", SPAK_OPEN_BY_NAME, &f, 0));
    u32 pos = static_cast<u32>(SPakGetFileInfo(f, SPAK_INFO_POSITION));
    SPakCloseFile(f);
    SPakCloseArchive(ar);
    std::string bytes = orvtest::ReadFile(path);
    u32 t[2];
    std::memcpy(t, bytes.data() + pos, 8);
    // One sector needs two offsets, counted from the file's data position: its start, right after
    // the 8-byte table, and its end at 131080. The difference is the full 131072 bytes, so the
    // sector keeps its original length.
    EXPECT_EQ(8u, t[0]);
    EXPECT_EQ(8u + 131072u, t[1]);
}

TEST(PakArchive, ReplaceRefuseRemove) {
    orvtest::TempDir dir;
    std::string path = dir.file("r.pak");
    std::string a = dir.file("a"), b = dir.file("b");
    orvtest::WriteFile(a, Pattern(5000, 1));
    orvtest::WriteFile(b, Pattern(7000, 2));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakCreateArchiveEx(path.c_str(), SPAK_CREATE_NEW | SPAK_CREATE_LARGE | SPAK_CREATE_ATTRIBUTES, 16, &ar));
    ASSERT_EQ(1u, SPakAddFile(ar, a.c_str(), "x.txt", SPAK_FILE_COMPRESS));
    // Names compare without regard to case, so X.TXT is a duplicate of x.txt. Without
    // SPAK_FILE_EXISTS the add fails with 30183 and the stored content stays as it was.
    EXPECT_EQ(0u, SPakAddFile(ar, b.c_str(), "X.TXT", 0));
    EXPECT_EQ(30183u, LastError());
    EXPECT_EQ(Pattern(5000, 1), ReadAll(ar, "x.txt"));
    SPAKFileHandle* f = nullptr;
    ASSERT_EQ(1u, SPakOpenFileEx(ar, "x.txt", SPAK_OPEN_BY_NAME, &f, 0));
    u32 firstPos = static_cast<u32>(SPakGetFileInfo(f, SPAK_INFO_POSITION));
    u32 firstBlock = static_cast<u32>(SPakGetFileInfo(f, SPAK_INFO_BLOCKINDEX));
    SPakCloseFile(f);
    // SPAK_FILE_EXISTS in the flags permits replacing. The new content keeps the block entry, but
    // its data goes behind the old data, which takes 5000 bytes plus an 8-byte offset table for
    // its single sector.
    ASSERT_EQ(1u, SPakAddFile(ar, b.c_str(), "x.txt", SPAK_FILE_EXISTS | SPAK_FILE_ENCRYPTED));
    ASSERT_EQ(1u, SPakOpenFileEx(ar, "x.txt", SPAK_OPEN_BY_NAME, &f, 0));
    EXPECT_EQ(firstBlock, SPakGetFileInfo(f, SPAK_INFO_BLOCKINDEX));
    EXPECT_EQ(firstPos + 5000u + 8u, SPakGetFileInfo(f, SPAK_INFO_POSITION));  // after all earlier data
    SPakCloseFile(f);
    EXPECT_EQ(Pattern(7000, 2), ReadAll(ar, "x.txt"));

    // The archive's own list file cannot be removed, in either spelling tried here; 30005 sets
    // this refusal apart from 30002, which means that the name is not there.
    EXPECT_EQ(0u, SPakRemoveFile(ar, "(listfile)"));
    EXPECT_EQ(30005u, LastError());
    EXPECT_EQ(0u, SPakRemoveFile(ar, "(LISTFILE)"));
    EXPECT_EQ(30005u, LastError());
    EXPECT_EQ(0u, SPakRemoveFile(ar, "nothere"));
    EXPECT_EQ(30002u, LastError());
    ASSERT_EQ(1u, SPakRemoveFile(ar, "x.txt"));
    EXPECT_EQ(0u, SPakHasFile(ar, "x.txt"));
    EXPECT_EQ(30002u, LastError());
    // A later file takes the freed block entry but new space.
    ASSERT_EQ(1u, SPakAddFile(ar, a.c_str(), "y.txt", 0));
    ASSERT_EQ(1u, SPakOpenFileEx(ar, "y.txt", SPAK_OPEN_BY_NAME, &f, 0));
    EXPECT_EQ(firstBlock, SPakGetFileInfo(f, SPAK_INFO_BLOCKINDEX));
    // The replaced x.txt began at firstPos + 5008, so y.txt has to start later even though that
    // file was removed: its space is not used again.
    EXPECT_GT(SPakGetFileInfo(f, SPAK_INFO_POSITION), firstPos + 5000u + 8u);
    SPakCloseFile(f);
    ASSERT_EQ(1u, SPakCloseArchive(ar));

    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    std::string list = ReadAll(ar, "(listfile)");
    EXPECT_EQ(std::string::npos, list.find("x.txt"));
    EXPECT_NE(std::string::npos, list.find("y.txt\r\n"));
    EXPECT_EQ("<missing>", ReadAll(ar, "x.txt"));
    SPakCloseArchive(ar);

    // SPAK_CREATE_NEW refuses an existing path.
    EXPECT_EQ(0u, SPakCreateArchiveEx(path.c_str(), SPAK_CREATE_NEW | SPAK_CREATE_LARGE, 16, &ar));
    EXPECT_EQ(30183u, LastError());
}

// The archive's own (listfile) and (attributes) take two of the four slots, which leaves room for
// a and b; c is refused with 30039.
TEST(PakArchive, FullHashTable) {
    orvtest::TempDir dir;
    std::string path = dir.file("full.pak");
    std::string src = dir.file("s");
    orvtest::WriteFile(src, "data");
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakCreateArchiveEx(path.c_str(), SPAK_CREATE_ALWAYS | SPAK_CREATE_LARGE | SPAK_CREATE_ATTRIBUTES, 4, &ar));
    ASSERT_EQ(1u, SPakAddFile(ar, src.c_str(), "a", 0));
    ASSERT_EQ(1u, SPakAddFile(ar, src.c_str(), "b", 0));
    EXPECT_EQ(0u, SPakAddFile(ar, src.c_str(), "c", 0));
    EXPECT_EQ(30039u, LastError());
    // The failed claim left the table as it was: the other names still resolve and the archive saves.
    EXPECT_EQ("data", ReadAll(ar, "a"));
    EXPECT_EQ("data", ReadAll(ar, "b"));
    ASSERT_EQ(1u, SPakCloseArchive(ar));
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    EXPECT_EQ("data", ReadAll(ar, "b"));
    SPakCloseArchive(ar);
}

TEST(PakArchive, ShortReadsAndSeeks) {
    orvtest::TempDir dir;
    std::string path = dir.file("sr.pak");
    std::string content = Pattern(1000);
    ASSERT_TRUE(BuildArchive(dir, path, {{"f", content, SPAK_FILE_COMPRESS | SPAK_FILE_ENCRYPTED}, {"empty", "", 0}}));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    SPAKFileHandle* f = nullptr;
    char buf[64];
    u32 got = 99;
    ASSERT_EQ(1u, SPakOpenFileEx(ar, "empty", SPAK_OPEN_BY_NAME, &f, 0));
    EXPECT_EQ(0u, SPakReadFile(f, buf, 1, &got));
    EXPECT_EQ(30038u, LastError());
    EXPECT_EQ(0u, got);
    EXPECT_EQ(1u, SPakReadFile(f, buf, 0, &got));
    SPakCloseFile(f);

    ASSERT_EQ(1u, SPakOpenFileEx(ar, "f", SPAK_OPEN_BY_NAME, &f, 0));
    // Five bytes before the end of 1000 is 995. The read of 10 then returns 0 with 30038, but got
    // is 5 and those five bytes are valid, so callers must look at the count as well as the
    // result.
    EXPECT_EQ(995u, SPakSetFilePointer(f, -5, nullptr, SPAK_FILE_END));
    EXPECT_EQ(0u, SPakReadFile(f, buf, 10, &got));
    EXPECT_EQ(30038u, LastError());
    EXPECT_EQ(5u, got);
    EXPECT_EQ(content.substr(995), std::string(buf, 5));
    // The position is 1000 after the short read, and 1000 - 5000 is clamped to 0 instead of
    // failing. In the other direction there is no clamp: 2000 is accepted in a file of 1000 bytes,
    // and the read there delivers nothing.
    EXPECT_EQ(0u, SPakSetFilePointer(f, -5000, nullptr, SPAK_FILE_CURRENT));
    EXPECT_EQ(2000u, SPakSetFilePointer(f, 2000, nullptr, SPAK_FILE_BEGIN));
    EXPECT_EQ(0u, SPakReadFile(f, buf, 1, &got));
    EXPECT_EQ(0u, got);
    // A high half of 1 asks for position 4294967296, which is refused with 30087. The origin 7 in
    // the call after it is refused as well, with the same 0xFFFFFFFF.
    i32 high = 1;
    EXPECT_EQ(0xFFFFFFFFu, SPakSetFilePointer(f, 0, &high, SPAK_FILE_BEGIN));
    EXPECT_EQ(30087u, LastError());
    EXPECT_EQ(0xFFFFFFFFu, SPakSetFilePointer(f, 0, nullptr, 7));
    SPakCloseFile(f);
    SPakCloseArchive(ar);
}

TEST(PakArchive, ArchiveAppendedToAnotherFileAndDamagedTables) {
    orvtest::TempDir dir;
    std::string path = dir.file("base.pak");
    ASSERT_TRUE(BuildArchive(dir, path, {{"a.txt", Pattern(300000, 4), SPAK_FILE_COMPRESS | SPAK_FILE_ENCRYPTED}}));
    std::string bytes = orvtest::ReadFile(path);
    std::string shifted = dir.file("shifted.pak");
    // The archive's bytes are unchanged behind 1024 foreign ones. Reading a.txt still works, so
    // the positions in the header and tables count from the archive's own start and not from the
    // start of the file.
    orvtest::WriteFile(shifted, Pattern(1024, 9) + bytes);
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(shifted.c_str(), 0, 0, &ar));
    EXPECT_EQ(Pattern(300000, 4), ReadAll(ar, "a.txt"));
    SPakCloseArchive(ar);

    // One damaged header field per row. In the second row the block table would begin 8 bytes
    // before the end of the file, which is less than one 16-byte entry.
    struct Damage {
        const char* what;
        size_t offset;
        u32 value;
        u32 error;
    } damages[] = {
        {"hash table beyond the end", 20, 0x7FFFFFF0u, 30011},
        {"block table cut short", 24, static_cast<u32>(bytes.size() - 8), 31392},
        {"old version", 8, 2, 30050},
        {"header size", 4, 36, 30050},
        {"hash size not a power of two", 28, 100, 30011},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::string bad = bytes;
        if (d.offset == 8) {
            // The version is written as 16 bits; four bytes would also overwrite the two behind it
            // and damage more than this row means to.
            u16 v = static_cast<u16>(d.value);
            std::memcpy(&bad[d.offset], &v, 2);
        } else {
            std::memcpy(&bad[d.offset], &d.value, 4);
        }
        std::string p = dir.file("bad.pak");
        orvtest::WriteFile(p, bad);
        EXPECT_EQ(0u, SPakOpenArchive(p.c_str(), 0, 0, &ar));
        EXPECT_EQ(d.error, LastError());
        // On the first pass ar still held the pointer of the closed archive, so this shows that a
        // failed open clears the output and leaves no stale handle behind.
        EXPECT_EQ(nullptr, ar);
    }
    std::string p = dir.file("nohdr.pak");
    orvtest::WriteFile(p, Pattern(5000));
    EXPECT_EQ(0u, SPakOpenArchive(p.c_str(), 0, 0, &ar));
    EXPECT_EQ(30011u, LastError());
}

// The sector table of a one-block file begins with 8 when plain, as SectorTableOfOneBlockFile
// shows. A different first offset therefore gives the scrambling away even with the flag gone, and
// the content must still come out right.
TEST(PakArchive, LostKeyIsFoundFromTheSectorTable) {
    orvtest::TempDir dir;
    std::string path = dir.file("lk.pak");
    std::string content = Pattern(6000, 3);
    ASSERT_TRUE(BuildArchive(dir, path, {{"secret.lua", content, SPAK_FILE_COMPRESS | SPAK_FILE_ENCRYPTED}}));
    // Clear the file's scrambled flag on disk: the reader must notice the scrambled table and find the key.
    std::string bytes = orvtest::ReadFile(path);
    SPAKHeader h;
    std::memcpy(&h, bytes.data(), sizeof(h));
    std::vector<SPAKBlockEntry> blocks(h.blockTableSize);
    // The block table lies scrambled on disk, so it is unscrambled, changed and scrambled again
    // before it goes back to the same place.
    std::memcpy(blocks.data(), bytes.data() + h.blockTablePos, 16 * blocks.size());
    SPakInnerDecryptBlockTable(blocks.data(), h.blockTableSize);
    int changed = 0;
    for (SPAKBlockEntry& b : blocks) {
        // The entry is picked by its size of 6000. The count must be exactly 1: a second match
        // would change another file too, and no match would leave the test proving nothing.
        if (b.fileSize == content.size()) {
            b.flags &= ~SPAK_FILE_ENCRYPTED;
            ++changed;
        }
    }
    ASSERT_EQ(1, changed);
    SPakInnerEncryptBlockTable(blocks.data(), h.blockTableSize);
    std::memcpy(&bytes[h.blockTablePos], blocks.data(), 16 * blocks.size());
    orvtest::WriteFile(path, bytes);

    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    EXPECT_EQ(content, ReadAll(ar, "secret.lua"));
    SPakCloseArchive(ar);
}

// Another writer may store the block table plain: no valid flag lives in the lowest byte, so a table whose
// entries all have it zero must be taken as stored, not descrambled into garbage.
TEST(PakArchive, PlainBlockTableIsReadAsStored) {
    orvtest::TempDir dir;
    std::string path = dir.file("plain.pak");
    // One file per storage form: scrambled in sectors, plain across two blocks, and scrambled in
    // one piece. Taking the table for scrambled would garble the positions, sizes and flags they
    // are read by.
    const std::vector<FileSpec> files = {{"a.txt", Pattern(5000, 1), SPAK_FILE_COMPRESS | SPAK_FILE_ENCRYPTED},
                                         {"b.bin", Pattern(200000, 2), 0},
                                         {"c.lua", Pattern(40, 3), SPAK_FILE_ENCRYPTED}};
    ASSERT_TRUE(BuildArchive(dir, path, files));
    std::string bytes = orvtest::ReadFile(path);
    SPAKHeader h;
    std::memcpy(&h, bytes.data(), sizeof(h));
    std::vector<SPAKBlockEntry> blocks(h.blockTableSize);
    std::memcpy(blocks.data(), bytes.data() + h.blockTablePos, 16 * blocks.size());
    SPakInnerDecryptBlockTable(blocks.data(), h.blockTableSize);
    // Checks the precondition of the test: if the writer had set a flag in the lowest byte, the
    // plain table could not be recognised by that byte.
    for (const SPAKBlockEntry& b : blocks) ASSERT_EQ(0u, b.flags & 0xFF);
    std::memcpy(&bytes[h.blockTablePos], blocks.data(), 16 * blocks.size());
    orvtest::WriteFile(path, bytes);

    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    for (const FileSpec& f : files) {
        EXPECT_EQ(f.content, ReadAll(ar, f.name.c_str())) << f.name;
        EXPECT_EQ(1u, SPakVerifyFile(ar, f.name.c_str(), SPAK_VERIFY_CRC32 | SPAK_VERIFY_MD5)) << f.name;
    }
    SPakCloseArchive(ar);
}

// Names ignore case but not the separator: a/b and a\b are two files with their own content.
TEST(PakArchive, SearchesAndNames) {
    orvtest::TempDir dir;
    std::string path = dir.file("n.pak");
    ASSERT_TRUE(BuildArchive(dir, path,
                             {{"a/b", "slash", 0}, {"a\\b", "backslash", 0}, {"ac", "1", 0}, {"abc", "2", 0},
                              {"abbc", "3", 0}, {"Scripts\\Main.lua", "main", 0}}));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    EXPECT_EQ("slash", ReadAll(ar, "A/B"));
    EXPECT_EQ("backslash", ReadAll(ar, "a\\b"));
    EXPECT_EQ("main", ReadAll(ar, "scripts\\main.LUA"));

    // Collects the names that match mask. The first hit is already in fd when the handle comes
    // back, hence the do loop. Sorting makes the result independent of the search order, and a
    // mask without a match yields an empty list.
    auto find = [&](const char* mask) {
        std::vector<std::string> names;
        SPAK_FIND_DATA fd;
        SPAKSearch* s = SPakFindFirstFile(ar, mask, &fd, nullptr);
        if (!s) return names;
        do names.push_back(fd.fileName);
        while (SPakFindNextFile(s, &fd));
        EXPECT_EQ(30018u, LastError());
        SPakFindClose(s);
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ((std::vector<std::string>{"(attributes)", "(listfile)", "Scripts\\Main.lua", "a/b", "a\\b", "abbc", "abc", "ac"}),
              find("*"));
    // The question mark stands for one character or none: a?c takes abc and ac, but not abbc.
    EXPECT_EQ((std::vector<std::string>{"abc", "ac"}), find("a?c"));
    EXPECT_EQ((std::vector<std::string>{"Scripts\\Main.lua"}), find("*.LUA"));
    EXPECT_TRUE(find("zz*").empty());
    EXPECT_EQ(30018u, LastError());

    SPAK_FIND_DATA fd;
    SPAKSearch* s = SPakFindFirstFile(ar, "scripts*", &fd, nullptr);
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("Main.lua", fd.plainName);
    EXPECT_EQ(4u, fd.fileSize);
    SPakFindClose(s);

    // The list file itself can be searched line by line.
    SPAKListFileCache* lc = SPakListFileFindFirstFile(ar, nullptr, "a*", &fd);
    ASSERT_NE(nullptr, lc);
    // Starts at 1 for the line the first call has already delivered. The five lines are a/b, a\b,
    // ac, abc and abbc; the internal names begin with a parenthesis and the script with S.
    int lines = 1;
    while (SPakListFileFindNextFile(lc, &fd)) ++lines;
    EXPECT_EQ(5, lines);
    SPakListFileFindClose(lc);
    SPakCloseArchive(ar);

    // Without names nothing is found.
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, SPAK_OPEN_NO_LISTFILE | SPAK_OPEN_NO_ATTRIBUTES, &ar));
    // Searching depends on the list file for its names, but opening ac below still works, because
    // the name given by the caller is enough to look it up.
    EXPECT_EQ(nullptr, SPakFindFirstFile(ar, "*", &fd, nullptr));
    EXPECT_EQ(30018u, LastError());
    EXPECT_EQ("1", ReadAll(ar, "ac"));
    SPAKFileHandle* f = nullptr;
    ASSERT_EQ(1u, SPakOpenFileEx(ar, "ac", SPAK_OPEN_BY_NAME, &f, 0));
    u32 crc;
    EXPECT_EQ(0u, SPakGetFileCRC32(f, &crc));
    EXPECT_EQ(35000u, LastError());
    SPakCloseFile(f);
    SPakCloseArchive(ar);
}

// Twelve files in 16 slots leave few gaps, so lookups have to step past other entries. A removed
// entry must not stop a lookup the way an empty slot does, or names stored behind it would vanish.
TEST(PakArchive, ProbePastRemovedEntry) {
    orvtest::TempDir dir;
    std::string path = dir.file("p.pak");
    std::string src = dir.file("s");
    orvtest::WriteFile(src, "x");
    SPAKArchive* ar = nullptr;
    // A small table makes names share probe runs.
    ASSERT_EQ(1u, SPakCreateArchiveEx(path.c_str(), SPAK_CREATE_ALWAYS | SPAK_CREATE_LARGE, 16, &ar));
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("file" + std::to_string(i));
        ASSERT_EQ(1u, SPakAddFile(ar, src.c_str(), names.back().c_str(), 0));
    }
    for (int i = 0; i < 12; i += 2) ASSERT_EQ(1u, SPakRemoveFile(ar, names[i].c_str()));
    for (int i = 1; i < 12; i += 2) EXPECT_EQ(1u, SPakHasFile(ar, names[i].c_str())) << names[i];
    ASSERT_EQ(1u, SPakCloseArchive(ar));
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(i % 2 ? "x" : "<missing>", ReadAll(ar, names[i].c_str())) << names[i];
    SPakCloseArchive(ar);
}

// Merges s into t: a name in both takes the source's content, and names found in one of them are
// kept.
TEST(PakArchive, CombineTwoArchives) {
    orvtest::TempDir dir;
    std::string t = dir.file("t.pak"), s = dir.file("s.pak");
    ASSERT_TRUE(BuildArchive(dir, t, {{"keep.txt", "target", 0}, {"both.txt", "old", 0}}));
    ASSERT_TRUE(BuildArchive(dir, s,
                             {{"both.txt", Pattern(200000, 5), SPAK_FILE_COMPRESS | SPAK_FILE_ENCRYPTED},
                              {"new.txt", Pattern(40, 6), SPAK_FILE_ENCRYPTED | SPAK_FILE_ENCRYPT_SYM}}));
    EXPECT_EQ(0u, SPakCombineArchive(t.c_str(), t.c_str()));
    ASSERT_EQ(1u, SPakCombineArchive(t.c_str(), s.c_str()));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(t.c_str(), 0, 0, &ar));
    EXPECT_EQ("target", ReadAll(ar, "keep.txt"));
    EXPECT_EQ(Pattern(200000, 5), ReadAll(ar, "both.txt"));
    EXPECT_EQ(Pattern(40, 6), ReadAll(ar, "new.txt"));
    for (const char* n : {"keep.txt", "both.txt", "new.txt"}) EXPECT_EQ(1u, SPakVerifyFile(ar, n, 5)) << n;
    std::string list = ReadAll(ar, "(listfile)");
    EXPECT_NE(std::string::npos, list.find("new.txt\r\n"));
    EXPECT_NE(std::string::npos, list.find("keep.txt\r\n"));
    SPakCloseArchive(ar);
}

// One open archive serves readers on several threads at once. The threads are joined before the
// archive is closed, since they use it until they end.
TEST(PakArchive, ConcurrentReadersThroughOneArchive) {
    orvtest::TempDir dir;
    std::string path = dir.file("c.pak");
    std::vector<FileSpec> files;
    // Sizes run from 100000 to 155433 bytes, so the files from f4 on, at 131676 bytes, reach into
    // a second block. Odd numbers are stored in sectors.
    for (int i = 0; i < 8; ++i) files.push_back({std::string("f").append(std::to_string(i)), Pattern(100000 + 7919 * i, i + 1), i % 2 ? SPAK_FILE_COMPRESS : 0});
    ASSERT_TRUE(BuildArchive(dir, path, files));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // The start is shifted by the thread number: in round 0 the threads read f0 to f3,
                // and over 20 rounds each of them passes all eight files at least twice.
                const FileSpec& f = files[(t + round) % files.size()];
                if (ReadAll(ar, f.name.c_str()) != f.content) ++bad;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, bad.load());
    SPakCloseArchive(ar);
}

// Reads of every length class at and across block edges, in every storage form, against a model of the file:
// the plain form takes its bytes straight from the archive file, the others through blocks and the cache.
TEST(PakArchive, ReadsAtBlockEdgesInEveryForm) {
    constexpr u32 bs = 131072;
    const u32 sizes[] = {0, 1, bs - 1, bs, bs + 1, 2 * bs + 3};
    const u32 forms[] = {0, SPAK_FILE_ENCRYPTED, SPAK_FILE_COMPRESS, SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS};
    orvtest::TempDir dir;
    std::vector<FileSpec> files;
    u32 seed = 50;
    for (u32 size : sizes)
        for (u32 form : forms) files.push_back({"e" + std::to_string(size) + "_" + std::to_string(form), Pattern(size, seed++), form});
    std::string path = dir.file("edges.pak");
    ASSERT_TRUE(BuildArchive(dir, path, files, 64));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));

    // Steps on one handle: a seek to an absolute position (kNoSeek: stay), then a read of some length.
    constexpr u32 kNoSeek = 0xFFFFFFFFu;
    struct Step { u32 seek; u32 length; };
    const std::vector<std::vector<Step>> runs = {
        {{0, 0xFFFFFu}},                                      // whole file and past its end
        {{0, bs}, {kNoSeek, bs}, {kNoSeek, bs}},              // block by block
        {{1, 2 * bs}},                                        // unaligned start, long
        {{bs - 1, 2}, {bs - 1, bs + 2}},                      // across one edge, short and long
        {{0, 10}, {kNoSeek, bs}, {kNoSeek, 10}},              // cached, then long, then cached again
        {{5, 3}, {3, 4}, {bs, 1}, {kNoSeek, 0xFFFFFu}},       // inside the cache, then the rest
        {{0, 0}, {bs + 1, 0}, {kNoSeek, 1}},                  // empty reads, one past the end
    };
    std::vector<char> buf(0x100000);
    for (const FileSpec& f : files) {
        const u32 size = static_cast<u32>(f.content.size());
        for (size_t r = 0; r < runs.size(); ++r) {
            SCOPED_TRACE(f.name + " run " + std::to_string(r));
            SPAKFileHandle* h = nullptr;
            ASSERT_EQ(1u, SPakOpenFileEx(ar, f.name.c_str(), SPAK_OPEN_BY_NAME, &h, 0));
            u32 pos = 0;
            for (const Step& st : runs[r]) {
                if (st.seek != kNoSeek) pos = SPakSetFilePointer(h, static_cast<i32>(st.seek), nullptr, SPAK_FILE_BEGIN);
                // The model of a read. The test on pos comes first because size - pos would wrap
                // around after a seek past the end. With size 131073, pos 131071 and length 131074
                // it gives 2.
                const u32 expect = pos >= size ? 0 : std::min(st.length, size - pos);
                u32 got = 12345;
                const u32 ok = SPakReadFile(h, buf.data(), st.length, &got);
                // Success means the full length was delivered, so a read of 0 bytes succeeds even
                // past the end, and a partly filled one fails with 30038.
                EXPECT_EQ(expect == st.length ? 1u : 0u, ok);
                if (!ok) {
                    EXPECT_EQ(30038u, LastError());
                }
                ASSERT_EQ(expect, got);
                EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + got, f.content.begin() + std::min(pos, size)));
                pos += got;
                EXPECT_EQ(pos, SPakGetFilePos(h, nullptr));
            }
            SPakCloseFile(h);
        }
        // Sequential pieces of a length that is no divisor of the block size.
        SPAKFileHandle* h = nullptr;
        ASSERT_EQ(1u, SPakOpenFileEx(ar, f.name.c_str(), SPAK_OPEN_BY_NAME, &h, 0));
        std::string got;
        // The last read may fail and still deliver bytes, so the loop runs on while the result or
        // n is nonzero. 131073 bytes come as 31 pieces of 4097, one of 4066 and an empty read that
        // ends it.
        for (u32 n = 0; SPakReadFile(h, buf.data(), 4097, &n) || n;) got.append(buf.data(), n);
        EXPECT_EQ(f.content, got) << f.name;
        SPakCloseFile(h);
    }
    SPakCloseArchive(ar);
}

// A file whose bytes vanished from the archive file after it was opened is a read fault, whether it would be
// read straight into the caller's buffer or through the cache, and the position stays.
TEST(PakArchive, BytesMissingAfterOpenAreAReadFault) {
    const u32 size = 131072 + 500;
    for (u32 form : {0u, SPAK_FILE_ENCRYPTED, SPAK_FILE_COMPRESS}) {
        SCOPED_TRACE(form);
        orvtest::TempDir dir;
        std::string path = dir.file("t.pak");
        ASSERT_TRUE(BuildArchive(dir, path, {{"f", Pattern(size, 7), form}}));
        SPAKArchive* ar = nullptr;
        ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
        SPAKFileHandle* h = nullptr;
        ASSERT_EQ(1u, SPakOpenFileEx(ar, "f", SPAK_OPEN_BY_NAME, &h, 0));
        // Keep the sector table, if any, and the first 100 bytes of the content.
        const u32 pos = static_cast<u32>(SPakGetFileInfo(h, SPAK_INFO_POSITION));
        // The stored size beyond the content is the offset table: 12 bytes for the two sectors of
        // the third form, 0 for the other two.
        const u32 head = static_cast<u32>(SPakGetFileInfo(h, SPAK_INFO_COMPRESSED_SIZE)) - size;
        ASSERT_EQ(0, ::truncate(path.c_str(), pos + head + 100));
        std::vector<char> buf(size);
        // The first two reads start within the 100 bytes that are left and run past them; the
        // other two start in the missing part.
        const std::pair<u32, u32> reads[] = {{0, size}, {50, 131072}, {200, 10}, {131072, 500}};
        for (auto [at, len] : reads) {
            SCOPED_TRACE(at);
            ASSERT_EQ(at, SPakSetFilePointer(h, static_cast<i32>(at), nullptr, SPAK_FILE_BEGIN));
            u32 got = 99;
            EXPECT_EQ(0u, SPakReadFile(h, buf.data(), len, &got));
            // 31003 tells lost data from the ordinary end of a file, 30038. Unlike a short read at
            // the end, a fault gives a count of 0 even where some of the bytes were still there.
            EXPECT_EQ(31003u, LastError());
            EXPECT_EQ(0u, got);
            EXPECT_EQ(at, SPakGetFilePos(h, nullptr));
        }
        SPakCloseFile(h);
        SPakCloseArchive(ar);
    }
}

// Opening by precomputed codes finds what opening by name finds, with the same errors.
TEST(PakArchive, OpenByCodesMatchesOpenByName) {
    orvtest::TempDir dir;
    std::string path = dir.file("codes.pak");
    ASSERT_TRUE(BuildArchive(dir, path, {{"dir\\A.txt", "alpha", 0}, {"b.txt", Pattern(200000, 3), SPAK_FILE_COMPRESS}}));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(path.c_str(), 0, 0, &ar));
    // The second name differs from the first in case and finds the same file. dir/A.txt has the
    // other separator and, like missing, takes the failure branch.
    for (const char* name : {"dir\\A.txt", "DIR\\a.TXT", "b.txt", "dir/A.txt", "missing"}) {
        SCOPED_TRACE(name);
        SPAK_FILE_HASH_CODES codes;
        SPakComputeHashIdentifyCodes(name, &codes);
        SPAKFileHandle* byName = nullptr;
        // Starts as a non-null value, so the null check in the failure branch shows that the call
        // cleared it.
        SPAKFileHandle* byCodes = reinterpret_cast<SPAKFileHandle*>(1);
        const u32 a = SPakOpenFileEx(ar, name, SPAK_OPEN_BY_NAME, &byName, 0);
        const u32 errA = LastError();
        const u32 b = SPakOpenFileByCodes(ar, &codes, &byCodes, 0);
        ASSERT_EQ(a, b);
        EXPECT_EQ(a, SPakHasFileByCodes(ar, &codes));
        EXPECT_EQ(SPakHasFile(ar, name), SPakHasFileByCodes(ar, &codes));
        if (!a) {
            EXPECT_EQ(errA, LastError());
            EXPECT_EQ(30002u, errA);
            EXPECT_EQ(nullptr, byCodes);
            continue;
        }
        EXPECT_EQ(SPakGetFileInfo(byName, SPAK_INFO_BLOCKINDEX), SPakGetFileInfo(byCodes, SPAK_INFO_BLOCKINDEX));
        std::string x(SPakGetFileSize(byCodes, nullptr), '\0');
        u32 got = 0;
        EXPECT_EQ(1u, SPakReadFile(byCodes, x.data(), static_cast<u32>(x.size()), &got));
        EXPECT_EQ(ReadAll(ar, name), x);
        SPakCloseFile(byName);
        SPakCloseFile(byCodes);
    }
    SPAKFileHandle* h = nullptr;
    // A null for the codes, the archive or the output is refused with 30087, apart from the 30002
    // of a missing file.
    EXPECT_EQ(0u, SPakOpenFileByCodes(ar, nullptr, &h, 0));
    EXPECT_EQ(30087u, LastError());
    EXPECT_EQ(0u, SPakHasFileByCodes(ar, nullptr));
    EXPECT_EQ(30087u, LastError());
    SPAK_FILE_HASH_CODES codes;
    SPakComputeHashIdentifyCodes("b.txt", &codes);
    EXPECT_EQ(0u, SPakOpenFileByCodes(nullptr, &codes, &h, 0));
    EXPECT_EQ(30087u, LastError());
    EXPECT_EQ(0u, SPakOpenFileByCodes(ar, &codes, nullptr, 0));
    EXPECT_EQ(30087u, LastError());
    SPakCloseArchive(ar);
}

TEST(PakArchive, FlushReportsAFailedSave) {
    orvtest::TempDir dir;
    std::string path = dir.file("f.pak");
    std::string src = dir.file("s");
    orvtest::WriteFile(src, Pattern(100));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakCreateArchiveEx(path.c_str(), SPAK_CREATE_ALWAYS | SPAK_CREATE_LARGE, 16, &ar));
    ASSERT_EQ(1u, SPakAddFile(ar, src.c_str(), "a", 0));
    // Swap the archive's descriptor for a read-only one: every write of the save now fails.
    int ro = ::open(path.c_str(), O_RDONLY);
    // dup2 puts the read-only file under the number the archive already holds in ar->fd, so the
    // archive notices nothing until it writes, and ro can be closed at once.
    ASSERT_GE(ro, 0);
    ::dup2(ro, ar->fd);
    ::close(ro);
    EXPECT_EQ(0u, SPakFlushArchive(ar));
    EXPECT_EQ(30112u, LastError());
    // The close cannot save either and returns 0, so a caller who skipped the flush still learns
    // of the loss.
    EXPECT_EQ(0u, SPakCloseArchive(ar));
}

}  // namespace
