// Verifying, extracting and reporting the files of an archive.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "pak/pak_archive.h"
#include "pak/pak_operations.h"
#include "pak/pakfile_mgr.h"
#include "platform/crc32.h"
#include "platform/md5.h"

namespace {

// Size of one read in bytes. It also bounds the byte counts, so the casts to i32 before the
// checksum updates cannot overflow.
constexpr u32 kStep = 65536;

void AppendF(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the whole text would have had, not what fitted. A 600-character
    // result therefore appends only the 511 characters held in buf, and a negative return appends
    // nothing.
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof(buf) ? static_cast<size_t>(n) : sizeof(buf) - 1);
}

// Takes 16 bytes at v as four i32 in the machine's byte order. The copy avoids any demand on the
// alignment of v.
void AppendVersion(std::string& out, const u8* v) {
    i32 w[4];
    std::memcpy(w, v, sizeof(w));
    AppendF(out, "%d.%d.%d.%d", w[0], w[1], w[2], w[3]);
}

// The name table may be absent, and a slot may be null or hold the deleted marker, which must not
// be dereferenced. The fallback text lets callers pass the result straight to %s.
const char* NameOf(const SPAKArchive* ar, u32 hashIndex) {
    const SPAKNameRec* r = ar->names ? ar->names[hashIndex] : nullptr;
    return r && r != SPAK_NAME_DELETED ? r->name : "(no name)";
}

// Reads one open file whole; false when a read fails. Fills the CRC-32 and the MD5 of what was read.
bool ReadWhole(SPAKFileHandle* f, u32* crcOut, u8* md5Out) {
    static thread_local u8 buf[kStep];
    SCRC32_CONTEX crc;
    SMD5_CONTEX md5;
    SCRC32_Init(&crc);
    SMD5_Init(&md5);
    // Never asks for more than is left, so 150000 bytes are read as 65536, 65536 and 18928. An
    // empty file skips the loop and yields the checksums of no data. On a failed read neither
    // output is written.
    for (u32 left = f->fileSize; left;) {
        u32 want = left < kStep ? left : kStep;
        u32 got = 0;
        if (!SPakReadFile(f, buf, want, &got)) return false;
        SCRC32_Update(&crc, buf, static_cast<i32>(got));
        SMD5_Update(&md5, buf, static_cast<i32>(got));
        left -= got;
    }
    SCRC32_Finish(&crc, crcOut);
    SMD5_Finish(&md5, md5Out);
    return true;
}

// The raw "(attributes)" must be exactly what its head announces for the block count.
void CheckAttributesFile(SPAKArchive* ar, std::string& problems) {
    SPAKHashEntry* e = SPakInnerGetHashEntry(ar, SPAK_ATTRIBUTES_NAME);
    // Having no "(attributes)" is allowed. Having an entry for it while ar->attr is null is a
    // problem.
    if (!e) return;
    if (!ar->attr) {
        problems += "(attributes) cannot be loaded\n";
        return;
    }
    SPAKFileHandle* f = nullptr;
    if (!SPakOpenFileEx(ar, SPAK_ATTRIBUTES_NAME, SPAK_OPEN_BY_NAME, &f, 0)) return;
    u32 head[2] = {};
    u32 got = 0;
    if (SPakReadFile(f, head, sizeof(head), &got)) {
        // Expected size is the 8-byte head plus one array per flag, each with an element for every
        // block. With 10 blocks and the CRC-32 and MD5 flags that is 8 + 40 + 160 = 208 bytes. The
        // ull factors keep the products in 64 bits.
        u64 want = sizeof(head);
        if (head[1] & SPAK_ATTR_CRC32) want += 4ull * ar->BlockCount();
        if (head[1] & SPAK_ATTR_FILETIME) want += 8ull * ar->BlockCount();
        if (head[1] & SPAK_ATTR_MD5) want += 16ull * ar->BlockCount();
        if (head[1] & SPAK_ATTR_EXTVERSION) want += 20ull * ar->BlockCount();
        if (head[0] != SPAK_ATTRIBUTES_VERSION || (head[1] & ~SPAK_ATTR_ALL) || want != f->fileSize) {
            AppendF(problems, "(attributes) has version %u, flags %u and %u bytes: not what %u files take\n", head[0],
                    head[1], f->fileSize, ar->BlockCount());
        }
    }
    SPakCloseFile(f);
}

void CheckListFile(SPAKArchive* ar, std::string& problems) {
    if (!SPakInnerGetHashEntry(ar, SPAK_LISTFILE_NAME)) {
        problems += "no (listfile): the names of the files are lost\n";
        return;
    }
    SPAK_FIND_DATA fd;
    SPAKListFileCache* c = SPakListFileFindFirstFile(ar, nullptr, "*", &fd);
    // A null search also results from a list without names, which is no problem, so only other
    // error codes are reported.
    if (!c) {
        u32 e = PakLastError();
        if (e != SPAK_ERROR_NO_MORE_FILES) AppendF(problems, "(listfile) cannot be read (error %u)\n", e);
        return;
    }
    // The first find has already filled fd, so the body runs before the next one is fetched.
    do {
        if (!SPakInnerGetHashEntry(ar, fd.fileName)) AppendF(problems, "(listfile) names %s, which has no entry\n", fd.fileName);
    } while (SPakListFileFindNextFile(c, &fd));
    // Taken before the close, which could replace it. The loop ends alike at the end of the list
    // and on a failure, and only this code tells them apart.
    u32 e = PakLastError();
    SPakListFileFindClose(c);
    if (e != SPAK_ERROR_NO_MORE_FILES) AppendF(problems, "(listfile) cannot be read to its end (error %u)\n", e);
}

}  // namespace

// Gathers problems instead of stopping at the first. Returns 1 only if this call added no text, so
// the string may already hold something on entry.
u32 SPakVerifyArchive(SPAKArchive* ar, std::string& problems) {
    if (!PakArchiveValid(ar)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    const size_t before = problems.size();
    const u32 n = ar->HashSize(), count = ar->BlockCount();
    // This system writes one header form and keeps the three tables one after another.
    const SPAKHeader& h = ar->header;
    if (h.headerSize == SPAK_HEADER_SIZE && h.formatVersion != SPAK_FORMAT_VERSION) {
        AppendF(problems, "the header's format version is %u, not %u\n", h.formatVersion, SPAK_FORMAT_VERSION);
    }
    // Both the hash table and the block table area span n entries of 16 bytes, n being the hash
    // size and not the block count. With n = 1024 each takes 16384 bytes, and the optional third
    // table adds 2048. A zero hiTableAbs means there is no third table.
    if (ar->blockTableAbs != ar->hashTableAbs + 16ull * n ||
        (ar->hiTableAbs && ar->hiTableAbs != ar->blockTableAbs + 16ull * n)) {
        problems += "the header's table positions do not follow one another\n";
    }
    const u64 tablesEnd = ar->hiTableAbs ? ar->hiTableAbs + 2ull * n : ar->blockTableAbs + 16ull * n;
    if (tablesEnd > ar->fileLength) problems += "the table areas run past the end of the file: it was cut short\n";
    // One byte per block, set when a hash entry points to it. The second loop uses it to find
    // files that cannot be reached by name.
    std::string named(count, 0);
    for (u32 i = 0; i < n; ++i) {
        const SPAKHashEntry& e = ar->hashTable[i];
        // Values from this marker up are not block numbers. They must be skipped before the range
        // test below, which would report them as bad entries.
        if (e.blockIndex >= SPAK_HASH_ENTRY_DELETED) continue;
        // The range test comes first because it guards the index into blockTable.
        if (e.blockIndex >= count || !(ar->blockTable[e.blockIndex].flags & SPAK_FILE_EXISTS)) {
            AppendF(problems, "hash entry %u (%s) names block %u, which holds no file\n", i, NameOf(ar, i), e.blockIndex);
            continue;
        }
        named[e.blockIndex] = 1;
    }
    const SPAKHashEntry* attrEntry = SPakInnerGetHashEntry(ar, SPAK_ATTRIBUTES_NAME);
    for (u32 b = 0; b < count; ++b) {
        if (!(ar->blockTable[b].flags & SPAK_FILE_EXISTS)) continue;
        if (!named[b]) {
            AppendF(problems, "block %u holds a file that no hash entry names\n", b);
            continue;
        }
        SPAKFileHandle* f = nullptr;
        // When opening by index, the name argument carries the block number itself in the pointer
        // and must not be read as a string.
        if (!SPakOpenFileEx(ar, reinterpret_cast<const char*>(static_cast<uintptr_t>(b)), SPAK_OPEN_BY_INDEX, &f, 0)) {
            AppendF(problems, "block %u cannot be opened (error %u)\n", b, PakLastError());
            continue;
        }
        const char* name = NameOf(ar, f->hashIndex);
        u32 crc = 0;
        u8 md5[16];
        if (!ReadWhole(f, &crc, md5)) {
            AppendF(problems, "%s cannot be read whole (error %u)\n", name, PakLastError());
        } else if (!(attrEntry && attrEntry->blockIndex == b)) {
            // "(attributes)" is written after its own checksums were taken: it is checked by its size instead.
            if (f->crc32 && *f->crc32 != crc) AppendF(problems, "%s does not match its stored CRC-32\n", name);
            // Stored checksums are optional: a null pointer means there is nothing to compare
            // with.
            if (f->md5 && std::memcmp(f->md5, md5, 16) != 0) AppendF(problems, "%s does not match its stored MD5\n", name);
        }
        SPakCloseFile(f);
    }
    CheckListFile(ar, problems);
    CheckAttributesFile(ar, problems);
    return problems.size() == before ? 1 : PakFail(SPAK_ERROR_FILE_CORRUPT);
}

u32 SPakVerifyFile(SPAKArchive* ar, const char* name, u32 checks) {
    if (!PakArchiveValid(ar) || !name || !*name) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    SPAKFileHandle* f = nullptr;
    if (!SPakOpenFileEx(ar, name, SPAK_OPEN_BY_NAME, &f, 0)) return 1;
    static thread_local u8 buf[kStep];
    SCRC32_CONTEX crc;
    SMD5_CONTEX md5;
    SCRC32_Init(&crc);
    SMD5_Init(&md5);
    u32 left = f->fileSize;
    u32 result = 1;
    while (left) {
        u32 want = left < kStep ? left : kStep;
        u32 got = 0;
        if (!SPakReadFile(f, buf, want, &got)) {
            result = 0;
            break;
        }
        SCRC32_Update(&crc, buf, static_cast<i32>(got));
        SMD5_Update(&md5, buf, static_cast<i32>(got));
        left -= got;
    }
    // A checksum is compared only if the caller asked for it and the archive stores one; otherwise
    // that check passes.
    if (result && (checks & SPAK_VERIFY_CRC32) && f->crc32) {
        u32 c;
        SCRC32_Finish(&crc, &c);
        if (c != *f->crc32) result = 0;
    }
    if (result && (checks & SPAK_VERIFY_MD5) && f->md5) {
        u8 d[16];
        SMD5_Finish(&md5, d);
        if (std::memcmp(d, f->md5, 16) != 0) result = 0;
    }
    // Closing may change errno, so the value left by the reads is put back for the caller.
    int e = errno;
    SPakCloseFile(f);
    errno = e;
    return result;
}

u32 SPakExtractFile(SPAKArchive* ar, const char* name, const char* diskPath) {
    if (!PakArchiveValid(ar) || !name || !*name || !diskPath || !*diskPath) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    SPAKFileHandle* f = nullptr;
    if (!SPakOpenFileEx(ar, name, SPAK_OPEN_BY_NAME, &f, 0)) return 0;
    // Opened only after the archived file was found, because O_TRUNC would otherwise empty an
    // existing disk file for a name that cannot be opened.
    int fd = ::open(diskPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        int e = errno;
        SPakCloseFile(f);
        errno = e;
        return 0;
    }
    static thread_local u8 buf[kStep];
    u32 err = 0;
    for (;;) {
        u32 got = 0;
        // Every read asks for a full step, so the last one may report end of file and still
        // deliver bytes. For 70000 bytes the second read gives 4464, which must be written; the
        // loop ends when a read gives none.
        if (!SPakReadFile(f, buf, kStep, &got) && PakLastError() != SPAK_ERROR_HANDLE_EOF) {
            err = PakLastError();
            break;
        }
        if (!got) break;
        const u8* p = buf;
        u32 left = got;
        // write may take fewer bytes than offered, so the rest is offered again, and a call
        // interrupted by a signal is repeated.
        while (left) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = SPAK_ERROR_DISK_FULL;
                break;
            }
            p += n;
            left -= static_cast<u32>(n);
        }
        // The break after a failed write leaves only the inner loop.
        if (err) break;
    }
    SPakCloseFile(f);
    // close can report a write error that was held back until now. An earlier error takes
    // precedence, and PakFail runs after both closes so that they cannot replace its code.
    if (::close(fd) != 0 && !err) err = SPAK_ERROR_DISK_FULL;
    return err ? PakFail(err) : 1;
}

u32 SPakDumpFileInfos(SPAKArchive* ar, std::string& out, const char* listFile) {
    if (!PakArchiveValid(ar)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    out += "PakExtVersion=[";
    AppendVersion(out, ar->header.extVersion);
    out += "]\n";
    SPAK_FIND_DATA fd;
    char formatted[256];
    // formatted is declared at function level because listFile may point into it for the search.
    // If formatting fails, the path is used as given.
    if (listFile && SPakPathFormat256(listFile, formatted, 0)) listFile = formatted;
    SPAKSearch* s = SPakFindFirstFile(ar, "*", &fd, listFile);
    if (!s) return 1;
    do {
        out += "[";
        out += fd.fileName;
        out += "]\n";
        SPAKFileHandle* f = nullptr;
        // continue in a do-while goes to the condition, so a file that cannot be opened keeps its
        // name line and the search moves on.
        if (!SPakOpenFileEx(ar, fd.fileName, SPAK_OPEN_BY_NAME, &f, 0)) continue;
        AppendF(out, "LowSize=%u\n", f->fileSize);
        // fileSize is a 32-bit value, so the high half is always zero.
        AppendF(out, "HighSize=%u\n", 0u);
        if (f->crc32) AppendF(out, "CRC=%u\n", *f->crc32);
        if (f->md5) {
            char hex[33];
            // Each call writes two digits and a terminator that the next call overwrites. The last
            // one starts at 30 and ends the string at index 32.
            for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", f->md5[i]);
            AppendF(out, "MD5=%s\n", hex);
        }
        if (f->fileTime) {
            time_t t = static_cast<time_t>(*f->fileTime);
            struct tm tm {};
            // The date is in the local time zone, so the same archive can give different text on
            // another machine. tm counts years from 1900 and months from 0: 124 and 0 print as
            // 2024.1.
            localtime_r(&t, &tm);
            AppendF(out, "Data=%d.%d.%d %d:%d:%d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                    tm.tm_sec);
        }
        if (f->extVersion) {
            out += "ExtVersion=[";
            AppendVersion(out, f->extVersion);
            out += "]\n";
        }
        SPakCloseFile(f);
    } while (SPakFindNextFile(s, &fd));
    SPakFindClose(s);
    return 1;
}
