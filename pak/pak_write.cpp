// Creating archives, adding and removing files, saving names, attributes and tables, combining.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "pak/pak_archive.h"
#include "pak/pak_operations.h"
#include "platform/crc32.h"
#include "platform/file.h"
#include "platform/md5.h"
#include "platform/utility.h"

namespace {

// Bits that SPakCompSetDataCompression accepts, 0x1A together: a mask of 0x0A passes, one with
// 0x01 set is refused.
constexpr u32 kDataMaskBits = 0x02 | 0x08 | 0x10;
// Shared by all archives of the process and loaded anew for each compressed sector, so a change
// made while a file is being added applies from its next sector on.
std::atomic<u32> g_dataMethodMask{0x02};

struct WaveMethod {
    u32 mask;
    i32 level;
};
// Indexed by quality without a check at the point of use; SFileAddFileEx refuses values of 3 and
// up, so a new row here needs that limit raised too.
constexpr WaveMethod kWaveMethods[3] = {{0x08, -1}, {0x81, 4}, {0x81, 2}};

// Clamps the wish, then doubles from the minimum until it is covered, so one slot more than the
// minimum asks for twice the minimum. Other code wraps slot numbers with n - 1 as a bit mask,
// which needs a power of two.
u32 RoundHashSize(u32 want) {
    if (want < SPAK_MIN_HASH_SIZE) return SPAK_MIN_HASH_SIZE;
    if (want > SPAK_MAX_HASH_SIZE) return SPAK_MAX_HASH_SIZE;
    u32 n = SPAK_MIN_HASH_SIZE;
    while (n < want) n <<= 1;
    return n;
}

// Where a file's bytes come from: a disk descriptor, or an open file of another archive.
struct Source {
    // Decides which of the other two fields is used: handle for SPAK_SOURCE_ARCHIVE, fd for the
    // other kinds. The struct owns neither; whoever builds it closes them.
    u32 kind;
    int fd;
    SPAKFileHandle* handle;

    // Reads up to len bytes; fewer only at the end of the source or on an error.
    u32 Read(u8* buf, u32 len, bool& error) {
        u32 got = 0;
        if (kind == SPAK_SOURCE_ARCHIVE) {
            // Reaching the end of the file is reported as a failure too, but here it just means a
            // short count, so that code is not passed on as an error.
            if (!SPakReadFile(handle, buf, len, &got) && PakLastError() != SPAK_ERROR_HANDLE_EOF) error = true;
            return got;
        }
        // read may return fewer bytes than asked for, so it is repeated until the buffer is full
        // or the source ends; a call interrupted by a signal is simply made again.
        while (got < len) {
            ssize_t n = ::read(fd, buf + got, len - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = true;
            if (n <= 0) break;
            got += static_cast<u32>(n);
        }
        return got;
    }
};

// Lets SPakCombineArchive attach a name to the new slot afterwards. The entry points into the
// target's own hash table.
struct AddResult {
    SPAKHashEntry* entry = nullptr;
    bool replaced = false;
};

// New data goes after everything: the files' extents, and also the file's end, so that the space of a removed
// file that happened to be last is never handed out again.
u64 NextDataPosition(const SPAKArchive* ar) {
    // The result is relative to the archive start, like the positions in the block table. With
    // data ending at 4000 and the file at 5000, new data goes to 5000.
    u64 end = ar->DataStart();
    // The first comparison guards the unsigned subtraction, which would wrap to a huge position
    // for a file still shorter than archiveStart, such as a new empty one.
    if (ar->fileLength > ar->archiveStart && ar->fileLength - ar->archiveStart > end) end = ar->fileLength - ar->archiveStart;
    for (u32 i = 0; i < ar->BlockCount(); ++i) {
        u64 e = ar->BlockPos(i) + ar->blockTable[i].storedSize;
        if (e > end) end = e;
    }
    return end;
}

// Adds one file from a source; on failure every table entry it touched is put back as it was.
u32 SPakInnerAddFileToArchive(SPAKArchive* ar, Source& src, const char* name, const SPAK_FILE_HASH_CODES* byCodes,
                               u32 flags, u32 quality, AddResult* result) {
    // Works in stages: find or claim a hash slot, fill the block entry, write the data past
    // everything in the file, then commit sizes and attributes. Since old data is not overwritten,
    // a failed replacement can go back to the old block entry.
    if (flags & ~SPAK_FILE_VALID_FLAGS) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    u64 size64;
    u64 mtime = 0;
    if (src.kind == SPAK_SOURCE_ARCHIVE) {
        size64 = src.handle->fileSize;
        if (src.handle->fileTime) mtime = *src.handle->fileTime;
    } else {
        struct stat st;
        if (::fstat(src.fd, &st) != 0) return 0;
        size64 = static_cast<u64>(st.st_size);
        mtime = static_cast<u64>(st.st_mtime);
    }
    // Block entries hold the plain size in 32 bits, so a file of exactly 4 GiB is already too
    // large.
    if (size64 >= 0x100000000ull) return PakFail(SPAK_ERROR_FILE_TOO_LARGE);
    const u32 size = static_cast<u32>(size64);
    // Tiny files lose these flags before anything is derived from them. A 20-byte file may still
    // be encrypted but is not compressed, so it gets no sector table; a 3-byte file is stored as
    // it is.
    if (size < 4) flags &= ~(SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS);
    if (size < 32) flags &= ~SPAK_FILE_COMPRESS;

    SPAK_FILE_HASH_CODES codes;
    // A merge passes ready-made codes because the name behind an entry of the source archive may
    // be unknown; otherwise they are computed from the name.
    if (byCodes) codes = *byCodes;
    else SPakComputeHashIdentifyCodes(name, &codes);
    SPAKHashEntry* entry = byCodes ? SPakInnerGetHashEntryByCode(ar, &codes) : SPakInnerGetHashEntry(ar, name);
    const bool replaced = entry != nullptr;
    SPAKHashEntry previous{};
    if (entry) {
        // In the caller's flags this bit means that replacing is allowed. In the block entry
        // written below it is set in any case and marks a file that is present.
        if (!(flags & SPAK_FILE_EXISTS)) return PakFail(SPAK_ERROR_ALREADY_EXISTS);
        previous = *entry;
    } else {
        // This call claims a slot in the table itself and leaves the slot's old content in
        // previous, so each failure from here on has to go through restoreEntry.
        entry = SPakInnerFindFreeHashEntry(ar, &codes, &previous);
        if (!entry) return PakFail(SPAK_ERROR_HASH_FULL);
    }
    const u32 n = ar->HashSize();
    const u32 bi = entry->blockIndex;
    // Undoes just a newly claimed slot; a replaced file's slot keeps its content throughout and
    // needs no undoing.
    auto restoreEntry = [&] {
        if (!replaced) *entry = previous;
    };
    // The block and high-word tables have as many elements as the hash table, so an index of n or
    // more would reach past their ends.
    if (bi >= n) {
        restoreEntry();
        return PakFail(SPAK_ERROR_HASH_FULL);
    }
    const u64 pos = NextDataPosition(ar);
    if (ar->header.formatVersion == 0 &&
        pos + size + 16ull * n + 16ull * ar->BlockCount() > 0x100000000ull) {
        restoreEntry();
        return PakFail(SPAK_ERROR_DISK_FULL);
    }
    // A position is split into 32 bits in the block entry and 16 bits in hiTable, which leaves
    // nowhere to keep bit 48 and above.
    if (pos >> 48) {
        restoreEntry();
        return PakFail(SPAK_ERROR_DISK_FULL);
    }
    const bool scrambled = (flags & SPAK_FILE_ENCRYPTED) != 0;
    const bool sym = scrambled && (flags & SPAK_FILE_ENCRYPT_SYM);
    // The key mixes in the low half of the position and the plain size, so encrypted data cannot
    // be moved without encrypting it again. With hashBase 0x1000, position 0x200 and size 0x30 it
    // is 0x1200 ^ 0x30 = 0x1230.
    const u32 key = scrambled ? (entry->hashBase + static_cast<u32>(pos)) ^ size : 0;

    // Keep what the file's entries held, for a failed add.
    const SPAKBlockEntry oldBlock = ar->blockTable[bi];
    const u16 oldHi = ar->hiTable[bi];
    u32 oldCrc = 0;
    u64 oldTime = 0;
    u8 oldMd5[16] = {}, oldExt[SPAK_EXT_VERSION_SIZE] = {};
    // Attributes are optional as a whole and array by array, hence the separate null tests here,
    // in the rollback and in the commit.
    SPAKAttr* at = ar->attr;
    if (at) {
        if (at->crc32) oldCrc = at->crc32[bi];
        if (at->fileTime) oldTime = at->fileTime[bi];
        if (at->md5) std::memcpy(oldMd5, &at->md5[16 * static_cast<size_t>(bi)], 16);
        if (at->extVersion) std::memcpy(oldExt, &at->extVersion[20 * static_cast<size_t>(bi)], 20);
    }
    const u32 oldCount = ar->BlockCount();
    const u64 oldArchiveSize = ar->header.archiveSize;

    const u32 bs = ar->blockSize;
    const bool sectored = (flags & SPAK_FILE_COMPRESS) != 0;
    // Rounds up, in 64 bits because size + bs - 1 can overflow 32. With bs 4096, a size of 10000
    // gives 14095 / 4096 = 3 sectors, the last one holding 1808 bytes; an empty file has none.
    const u32 sectors = static_cast<u32>((static_cast<u64>(size) + bs - 1) / bs);
    u8* block = static_cast<u8*>(std::malloc(bs));
    u8* packed = sectored ? static_cast<u8*>(std::malloc(2 * static_cast<size_t>(bs))) : nullptr;
    // One element more than there are sectors: element i is where sector i starts, and the last
    // element is where the data ends.
    u32* table = sectored ? static_cast<u32*>(std::calloc(sectors + 1, sizeof(u32))) : nullptr;
    u32 err = 0;
    // Recorded rather than returned, so that a failed allocation takes the same cleanup and
    // rollback path as a failed write.
    if (!block || (sectored && (!packed || !table))) err = SPAK_ERROR_NOT_ENOUGH_MEMORY;

    ar->hiTable[bi] = static_cast<u16>(pos >> 32);
    // The stored size stays 0 until all data is written. The entry is put back from oldBlock if
    // anything fails before that.
    ar->blockTable[bi] = SPAKBlockEntry{static_cast<u32>(pos), 0, size, flags | SPAK_FILE_EXISTS};
    const u64 abs = ar->archiveStart + pos;
    u64 stored = 0;
    const u32 tableBytes = 4 * (sectors + 1);
    if (!err && sectored) {
        // Offsets count from the file's first stored byte, so sector 0 starts right after the
        // table: for 3 sectors, at 4 * 4 = 16. The table written here just reserves the room, as
        // the other offsets are not known until the sectors are packed.
        table[0] = tableBytes;
        if (!PakPWrite(ar, table, tableBytes, abs)) err = SPAK_ERROR_DISK_FULL;
        stored = tableBytes;
    }
    SCRC32_CONTEX crc;
    SMD5_CONTEX md5;
    SCRC32_Init(&crc);
    SMD5_Init(&md5);
    u64 total = 0;
    u32 pieces = 0;
    while (!err && pieces < sectors) {
        bool readError = false;
        // Full sectors, then the rest: 4096, 4096 and 1808 for a size of 10000.
        u32 want = size - pieces * bs < bs ? size - pieces * bs : bs;
        u32 got = src.Read(block, want, readError);
        if (readError || got != want) {
            // The source changed or failed under us; a short file would be recorded with the wrong size.
            err = SPAK_ERROR_READ_FAULT;
            break;
        }
        // Checksums cover the plain bytes and must be taken before the encryption below, which may
        // change block in place.
        SCRC32_Update(&crc, block, static_cast<i32>(got));
        SMD5_Update(&md5, block, static_cast<i32>(got));
        total += got;
        const u8* out = block;
        u32 outLen = got;
        if (sectored) {
            u32 mask = g_dataMethodMask.load(std::memory_order_relaxed);
            i32 level = 0;
            // The first sector of a wave source is packed with the general data mask; the wave
            // methods chosen by quality start with the second.
            if (src.kind == SPAK_SOURCE_WAVE && pieces > 0) {
                mask = kWaveMethods[quality].mask;
                level = kWaveMethods[quality].level;
            }
            // Goes in as the capacity of packed, which was allocated with the same 2 * bs, and
            // comes out as the packed length.
            u32 packedLen = 2 * bs;
            // A failed compression is not an error of the add, since the sector is then stored
            // raw, so errno is kept from changing.
            int savedErr = errno;
            // Packed bytes are taken only if they are fewer than the plain ones. No flag records
            // the choice: a sector whose stored length equals its plain length is a raw one.
            if (SPakInnerCompCompress(packed, &packedLen, block, got, mask, 0, level) && packedLen < got) {
                out = packed;
                outLen = packedLen;
            }
            errno = savedErr;
        }
        if (scrambled) {
            // The cast is allowed because out points to block or packed, both writable buffers of
            // this function.
            u8* w = const_cast<u8*>(out);
            // Each sector has a key of its own, key plus its index, so equal sectors do not depend
            // on the same key and one can be decoded without those before it.
            if (sym) SPakInnerEncryptPAKBlockSym(w, outLen, key + pieces);
            else SPakInnerEncryptPAKBlock(w, outLen, key + pieces);
        }
        if (!PakPWrite(ar, out, outLen, abs + stored)) {
            err = SPAK_ERROR_DISK_FULL;
            break;
        }
        stored += outLen;
        ++pieces;
        // The end of this sector is the start of the next. Sectors packed to 1000, 900 and 400
        // bytes behind a 16-byte table give 16, 1016, 1916, 2316.
        if (sectored) table[pieces] = static_cast<u32>(stored);
    }
    if (!err && total != size) err = SPAK_ERROR_READ_FAULT;
    if (!err && sectored) {
        // The offset table uses key - 1, the one just below the key of sector 0. It is encrypted
        // last because the loop above still writes plain offsets into it.
        if (sym) SPakInnerEncryptPAKBlockSym(table, tableBytes, key - 1);
        else if (scrambled) SPakInnerEncryptPAKBlock(table, tableBytes, key - 1);
        // Replaces the placeholder written before the sectors, now with all offsets filled in.
        if (!PakPWrite(ar, table, tableBytes, abs)) err = SPAK_ERROR_DISK_FULL;
    }
    std::free(block);
    std::free(packed);
    std::free(table);
    // A file just under 4 GiB that does not compress can pass the 32-bit limit once its offset
    // table is added, so the stored size needs a check besides the one on the plain size.
    if (!err && stored > 0xFFFFFFFFull) err = SPAK_ERROR_FILE_TOO_LARGE;
    if (err) {
        // Puts the tables and attributes back in memory. Bytes already written stay in the file,
        // and as PakPWrite has raised fileLength past them, the next add starts behind them.
        ar->blockTable[bi] = oldBlock;
        ar->hiTable[bi] = oldHi;
        if (at) {
            if (at->crc32) at->crc32[bi] = oldCrc;
            if (at->fileTime) at->fileTime[bi] = oldTime;
            if (at->md5) std::memcpy(&at->md5[16 * static_cast<size_t>(bi)], oldMd5, 16);
            if (at->extVersion) std::memcpy(&at->extVersion[20 * static_cast<size_t>(bi)], oldExt, 20);
        }
        ar->header.blockTableSize = oldCount;
        ar->header.archiveSize = oldArchiveSize;
        restoreEntry();
        return PakFail(err);
    }
    ar->blockTable[bi].storedSize = static_cast<u32>(stored);
    entry->blockIndex = bi;
    if (at) {
        // Attributes are indexed by block, not by hash slot, and are filled in once the data is
        // complete, so they describe the new content.
        if (at->crc32) SCRC32_Finish(&crc, &at->crc32[bi]);
        if (at->md5) SMD5_Finish(&md5, &at->md5[16 * static_cast<size_t>(bi)]);
        if (at->fileTime) at->fileTime[bi] = mtime;
        if (at->extVersion) {
            u8* ext = &at->extVersion[20 * static_cast<size_t>(bi)];
            // Cleared first, so a replaced file does not keep the old version data; just a file
            // coming from another archive brings its own along.
            std::memset(ext, 0, SPAK_EXT_VERSION_SIZE);
            if (src.kind == SPAK_SOURCE_ARCHIVE && src.handle->extVersion) {
                std::memcpy(ext, src.handle->extVersion, SPAK_EXT_VERSION_SIZE);
            }
        }
    }
    // The count is one more than the highest block index in use. Reusing a lower index leaves it
    // alone.
    if (bi >= ar->BlockCount()) ar->header.blockTableSize = bi + 1;
    // Holds because pos was chosen behind all other data, so this file's end is the archive's end.
    ar->header.archiveSize = pos + stored;
    ar->flags |= SPAK_ARCHIVE_CHANGED;
    // A replaced file has its name record from before, and a merge passes no name;
    // SPakCombineArchive adds the record itself.
    if (!replaced && src.kind != SPAK_SOURCE_ARCHIVE && name && !SPakInnerSListFileCreateNode(ar, entry, name)) {
        return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    }
    if (result) {
        result->entry = entry;
        result->replaced = replaced;
    }
    return 1;
}

// Reserves a hash slot and an empty block entry for a file whose content is written at save time.
// That save then finds the name and replaces it, so no free slot has to be found at that point.
// Calling it for a name already present changes nothing.
u32 SPakInnerAddInternalFile(SPAKArchive* ar, const char* name) {
    if (SPakInnerGetHashEntry(ar, name)) return 1;
    SPAK_FILE_HASH_CODES codes;
    SPakComputeHashIdentifyCodes(name, &codes);
    SPAKHashEntry previous;
    SPAKHashEntry* e = SPakInnerFindFreeHashEntry(ar, &codes, &previous);
    if (!e) return PakFail(SPAK_ERROR_HASH_FULL);
    const u32 bi = e->blockIndex;
    if (bi >= ar->HashSize()) {
        *e = previous;
        return PakFail(SPAK_ERROR_DISK_FULL);
    }
    ar->blockTable[bi] = SPAKBlockEntry{ar->DataStart(), 0, 0, SPAK_FILE_EXISTS};
    ar->hiTable[bi] = 0;
    if (bi >= ar->BlockCount()) ar->header.blockTableSize = bi + 1;
    if (!SPakInnerSListFileCreateNode(ar, e, name)) return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    return 1;
}

// A write may take just part of the buffer, so the loop goes on with the rest. A return of 0
// counts as a failure, since retrying it could loop forever.
bool WriteAllFd(int fd, const void* buf, size_t len) {
    const u8* p = static_cast<const u8*>(buf);
    while (len) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Adds the content of a private temporary file (already written) under an internal name, then deletes it.
u32 AddTempFile(SPAKArchive* ar, int fd, const char* tmpPath, const char* name, u32 flags) {
    u32 ok = 0;
    // Writing left the descriptor's offset at the end, and Source::Read starts at the current
    // offset; without rewinding, the add would read nothing.
    if (::lseek(fd, 0, SEEK_SET) == 0) {
        Source src{SPAK_SOURCE_FILE, fd, nullptr};
        ok = SPakInnerAddFileToArchive(ar, src, name, nullptr, flags, 0, nullptr);
    } else {
        PakFail(SPAK_ERROR_DISK_FULL);
    }
    // close and unlink may change errno, which carries the reason of a failed add to the caller.
    int e = errno;
    ::close(fd);
    ::unlink(tmpPath);
    errno = e;
    return ok;
}

// A buffered writer of a temporary file.
struct TempWriter {
    // Collects small pieces and writes them out in lumps of 64 KiB or more. The first failure
    // sticks in ok and later data is dropped, so callers can ignore single calls to Put but must
    // call Flush and then test ok.
    int fd;
    std::string buf;
    bool ok = true;
    void Put(const void* p, size_t n) {
        buf.append(static_cast<const char*>(p), n);
        if (buf.size() >= 65536) Flush();
    }
    void Flush() {
        if (ok && !buf.empty() && !WriteAllFd(fd, buf.data(), buf.size())) ok = false;
        buf.clear();
    }
};

u32 SPakInnerSListFileSaveToPAK(SPAKArchive* ar) {
    // An archive without a name table has no list to save, which counts as success. With
    // SPAK_ARCHIVE_NO_NAMES set, an empty list is still stored, replacing the names saved before.
    if (!ar->names) return 1;
    char tmpPath[ORV_MAX_PATH];
    int fd = SFileCreateTemp(SPAK_LISTFILE_NAME, tmpPath);
    if (fd < 0) return PakFail(SPAK_ERROR_DISK_FULL);
    TempWriter w{fd, {}};
    if (!(ar->flags & SPAK_ARCHIVE_NO_NAMES)) {
        const u32 n = ar->HashSize();
        u32 start = 0;
        // Looks for the slot that owns block 0; the walk below begins there, or at slot 0 if there
        // is none.
        for (u32 i = 0; i < n; ++i) {
            if (ar->hashTable[i].blockIndex == 0) start = i;
        }
        u32 prev1 = 0, prev2 = 0;
        for (u32 k = 0; k < n; ++k) {
            // Visits all n slots once, wrapping at the end of the table: with n = 16 and start =
            // 14 the order is 14, 15, 0, 1 and so on up to 13.
            u32 i = (start + k) & (n - 1);
            const SPAKHashEntry& e = ar->hashTable[i];
            if (e.name1 == prev1 || e.name2 == prev2 || e.blockIndex >= SPAK_HASH_ENTRY_DELETED) continue;
            prev1 = e.name1;
            prev2 = e.name2;
            const SPAKNameRec* r = ar->names[i];
            // A slot in use may have no name record, for instance after a merge of files whose
            // names are unknown; such files are left out of the list.
            if (r && r != SPAK_NAME_DELETED) {
                w.Put(r->name, r->length);
                w.Put("\r\n", 2);
            }
        }
        // The 12 is a fixed byte count for the name and its line end, so it has to follow any
        // change of the name.
        if (!SPakInnerGetHashEntry(ar, SPAK_LISTFILE_NAME)) w.Put(SPAK_LISTFILE_NAME "\r\n", 12);
    }
    w.Flush();
    if (!w.ok) {
        ::close(fd);
        ::unlink(tmpPath);
        return PakFail(SPAK_ERROR_DISK_FULL);
    }
    return AddTempFile(ar, fd, tmpPath, SPAK_LISTFILE_NAME, SPAK_FILE_EXISTS | SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS);
}

u32 SPakInnerSAttrFileSaveToPAK(SPAKArchive* ar) {
    SPAKAttr* a = ar->attr;
    if (!a) return 1;
    char tmpPath[ORV_MAX_PATH];
    int fd = SFileCreateTemp(SPAK_ATTRIBUTES_NAME, tmpPath);
    if (fd < 0) return PakFail(SPAK_ERROR_DISK_FULL);
    // Each array is written for the blocks counted here, before the add below. The checksums
    // stored for the attributes file itself are therefore those from before this save, as its new
    // ones do not exist until it has been added.
    const size_t m = ar->BlockCount();
    TempWriter w{fd, {}};
    u32 head[2] = {a->version, a->flags};
    w.Put(head, sizeof(head));
    if (a->crc32) w.Put(a->crc32, 4 * m);
    if (a->fileTime) w.Put(a->fileTime, 8 * m);
    if (a->md5) w.Put(a->md5, 16 * m);
    if (a->extVersion) w.Put(a->extVersion, 20 * m);
    w.Flush();
    if (!w.ok) {
        ::close(fd);
        ::unlink(tmpPath);
        return PakFail(SPAK_ERROR_DISK_FULL);
    }
    return AddTempFile(ar, fd, tmpPath, SPAK_ATTRIBUTES_NAME, SPAK_FILE_EXISTS | SPAK_FILE_COMPRESS);
}

// Ranges are half-open and an empty one overlaps nothing. 100 bytes at 32 end at 132, so they do
// not collide with a range starting at 132.
bool Overlap(u64 a, u64 aLen, u64 b, u64 bLen) { return aLen && bLen && a < b + bLen && b < a + aLen; }

// Where a save puts the tables (relative to the archive start). While the header on disk names tables, the new
// ones must not touch them or any file's data: they go to the slot right after the header when that is free
// (so an archive saved over and over takes turns between two places), else after everything in the file.
u64 NewTablesPosition(const SPAKArchive* ar, u64 area) {
    const u64 front = ar->header.headerSize;
    // Before the first save there are no tables on disk to protect, so they go to the place
    // already set aside for them.
    if (!ar->tablesOnDisk) return ar->hashTableAbs - ar->archiveStart;
    const u64 n = ar->HashSize();
    // Both tables count with their full n slots, as that is how much a save writes, even if fewer
    // blocks are in use.
    bool free = !Overlap(front, area, ar->hashTableAbs - ar->archiveStart, 16 * n) &&
                !Overlap(front, area, ar->blockTableAbs - ar->archiveStart, 16 * n) &&
                !(ar->hiTableAbs && Overlap(front, area, ar->hiTableAbs - ar->archiveStart, 2 * n));
    for (u32 i = 0; free && i < ar->BlockCount(); ++i) {
        if (ar->blockTable[i].flags & SPAK_FILE_EXISTS) free = !Overlap(front, area, ar->BlockPos(i), ar->blockTable[i].storedSize);
    }
    return free ? front : NextDataPosition(ar);
}

// The new tables are written where they overlap nothing the header on disk names and reach the disk before the
// header is switched to them: at every moment the header on disk names complete tables.
u32 SPakInnerSavePAKTables(SPAKArchive* ar) {
    const u32 n = ar->HashSize();
    const u32 count = ar->BlockCount();
    const bool hasHi = ar->hiTableAbs != 0;
    // Per slot 16 bytes of hash entry, 16 of block entry and, where present, 2 of high word: 34816
    // bytes for 1024 slots.
    const u64 area = (hasHi ? 34ull : 32ull) * n;
    const u64 rel = NewTablesPosition(ar, area);
    // Format version 0 keeps 32-bit positions; the others 48 bits for the two tables.
    const u64 limit = ar->header.formatVersion == 0 ? 0x100000000ull : 1ull << 48;
    if (rel + area > limit) return PakFail(SPAK_ERROR_DISK_FULL);
    // The new positions go into a copy, so a save that fails midway leaves ar->header and the
    // table positions as they were.
    SPAKHeader h = ar->header;
    // The tables follow one another. With rel 44 and n 1024 they start at 44, 16428 and 32812; a
    // high-word position of 0 means there is no such table.
    const u64 hashRel = rel, blockRel = rel + 16ull * n, hiRel = hasHi ? rel + 32ull * n : 0;
    h.hashTablePos = static_cast<u32>(hashRel);
    h.hashTablePosHi = static_cast<u16>(hashRel >> 32);
    h.blockTablePos = static_cast<u32>(blockRel);
    h.blockTablePosHi = static_cast<u16>(blockRel >> 32);
    h.hiBlockTablePos = hiRel;
    const u64 start = ar->archiveStart;

    // One buffer serves the tables in turn, and encryption works on this copy because the tables
    // in memory have to stay readable.
    u8* buf = static_cast<u8*>(std::malloc(16 * static_cast<size_t>(n)));
    if (!buf) return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    u32 err = 0;
    std::memcpy(buf, ar->hashTable, 16 * static_cast<size_t>(n));
    SPakInnerEncryptHashTable(reinterpret_cast<SPAKHashEntry*>(buf), n);
    if (!PakPWrite(ar, buf, 16 * static_cast<size_t>(n), start + hashRel)) err = SPAK_ERROR_DISK_FULL;
    // Clears the hash table's remains, so that slots past count reach the disk as zeros. Only the
    // first count entries are encrypted.
    std::memset(buf, 0, 16 * static_cast<size_t>(n));
    std::memcpy(buf, ar->blockTable, 16 * static_cast<size_t>(count));
    SPakInnerEncryptBlockTable(reinterpret_cast<SPAKBlockEntry*>(buf), count);
    if (!err && !PakPWrite(ar, buf, 16 * static_cast<size_t>(n), start + blockRel)) err = SPAK_ERROR_DISK_FULL;
    if (!err && hasHi) {
        std::memset(buf, 0, 2 * static_cast<size_t>(n));
        std::memcpy(buf, ar->hiTable, 2 * static_cast<size_t>(count));
        if (!PakPWrite(ar, buf, 2 * static_cast<size_t>(n), start + hiRel)) err = SPAK_ERROR_DISK_FULL;
    }
    std::free(buf);
    // The first sync must finish before the header is written, or a crash could leave a header
    // naming tables that never reached the disk. The second makes the switch itself durable before
    // success is reported.
    if (!err && !PakSync(ar)) err = SPAK_ERROR_DISK_FULL;
    if (!err && !PakPWrite(ar, &h, h.headerSize, start)) err = SPAK_ERROR_DISK_FULL;
    if (!err && !PakSync(ar)) err = SPAK_ERROR_DISK_FULL;
    if (err) return PakFail(err);
    // From here on the new tables are the ones the disk header names, and the next save will avoid
    // them.
    ar->header = h;
    ar->hashTableAbs = start + hashRel;
    ar->blockTableAbs = start + blockRel;
    ar->hiTableAbs = hasHi ? start + hiRel : 0;
    ar->tablesOnDisk = true;
    return 1;
}

bool WritableArchive(const SPAKArchive* ar) { return PakArchiveValid(ar) && ar->writable; }

}  // namespace

// If set, called once before each PakPWrite and each PakSync, which makes it possible to act
// between the steps of a save. Null means no hook.
void (*g_pakWriteStepHook)() = nullptr;

bool PakSync(SPAKArchive* ar) {
    if (g_pakWriteStepHook) g_pakWriteStepHook();
    // Descriptors that cannot be synced (pipes, memory files) have nothing to force.
    return ::fdatasync(ar->fd) == 0 || errno == EINVAL || errno == EROFS;
}

// Writes at an absolute file position, not one relative to the archive start, and completes
// partial writes. fileLength grows just when the whole buffer is out, and NextDataPosition relies
// on it to find free space.
bool PakPWrite(SPAKArchive* ar, const void* buf, size_t len, u64 pos) {
    if (g_pakWriteStepHook) g_pakWriteStepHook();
    const u8* p = static_cast<const u8*>(buf);
    u64 at = pos;
    size_t left = len;
    while (left) {
        ssize_t n = ::pwrite(ar->fd, p, left, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        at += static_cast<u64>(n);
        left -= static_cast<size_t>(n);
    }
    if (at > ar->fileLength) ar->fileLength = at;
    return true;
}

// The low 16 bits of creation choose how to treat an existing file; the option bits for large
// archives and attributes are tested separately and matter for a new archive only. Nothing but an
// empty file is on disk until the first flush writes the tables.
u32 SPakCreateArchiveEx(const char* path, u32 creation, u32 hashSize, SPAKArchive** out) {
    if (!path || !*path || !out) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    *out = nullptr;
    // Bounds the strcpy into ar->path further down.
    if (std::strlen(path) > 255) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    struct stat st;
    const bool exists = ::stat(path, &st) == 0;
    switch (creation & 0xFFFF) {
    case SPAK_CREATE_NEW:
        if (exists) return PakFail(SPAK_ERROR_ALREADY_EXISTS);
        break;
    case SPAK_CREATE_ALWAYS: break;
    case SPAK_OPEN_EXISTING:
        if (!exists) return PakFail(SPAK_ERROR_FILE_NOT_FOUND);
        return PakOpenArchiveInner(path, 0, true, out);
    case SPAK_OPEN_ALWAYS:
        // A file that opens as an archive is returned as it is; in the other cases control goes on
        // to the creation below, which truncates the path.
        if (exists && PakOpenArchiveInner(path, 0, true, out)) return 1;
        break;
    default: return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    }
    const u32 n = RoundHashSize(hashSize);
    const bool large = (creation & SPAK_CREATE_LARGE) != 0;
    int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    SPAKArchive* ar = new (std::nothrow) SPAKArchive;
    if (!ar) {
        ::close(fd);
        return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    }
    ar->fd = fd;
    ar->writable = true;
    std::strcpy(ar->path, path);
    ar->hashTable = static_cast<SPAKHashEntry*>(std::malloc(16 * static_cast<size_t>(n)));
    ar->blockTable = static_cast<SPAKBlockEntry*>(std::calloc(n, sizeof(SPAKBlockEntry)));
    ar->hiTable = static_cast<u16*>(std::calloc(n, sizeof(u16)));
    if (!ar->hashTable || !ar->blockTable || !ar->hiTable) {
        PakFreeArchive(ar);
        return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    }
    // All ones gives each slot the highest possible block index, which loops over the table skip
    // as unused.
    std::memset(ar->hashTable, 0xFF, 16 * static_cast<size_t>(n));
    SPAKHeader& h = ar->header;
    const u32 hs = large ? SPAK_HEADER_SIZE : SPAK_HEADER_SIZE_V0;
    h.magic = SPAK_HEADER_MAGIC;
    h.headerSize = hs;
    h.formatVersion = large ? SPAK_FORMAT_VERSION : 0;
    h.blockShift = SPAK_DEFAULT_BLOCK_SHIFT;
    // Room for all three tables is counted, 34 bytes per slot behind the header, also in the small
    // format, which has no high-word table on disk.
    h.archiveSize = hs + 34ull * n;
    h.hashTablePos = hs;
    h.blockTablePos = hs + 16 * n;
    h.hashTableSize = n;
    h.blockTableSize = 0;
    h.hiBlockTablePos = large ? hs + 32ull * n : 0;
    ar->archiveStart = 0;
    ar->blockSize = 512u << SPAK_DEFAULT_BLOCK_SHIFT;
    ar->hashTableAbs = h.hashTablePos;
    ar->blockTableAbs = h.blockTablePos;
    ar->hiTableAbs = h.hiBlockTablePos;
    ar->fileLength = 0;
    // Marks the new archive as changed, so that closing it at once still writes its header and
    // tables.
    ar->flags = SPAK_ARCHIVE_CHANGED;
    if (!PakCreateNameTable(ar)) {
        PakFreeArchive(ar);
        return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    }
    if (!SPakInnerAddInternalFile(ar, SPAK_LISTFILE_NAME)) {
        int e = errno;
        PakFreeArchive(ar);
        errno = e;
        return 0;
    }
    // Attributes are a bonus: if they cannot be created, the archive is made without them. Failing
    // to reserve their file entry, however, fails the whole creation.
    if ((creation & SPAK_CREATE_ATTRIBUTES) && PakCreateAttributes(ar) &&
        !SPakInnerAddInternalFile(ar, SPAK_ATTRIBUTES_NAME)) {
        int e = errno;
        PakFreeArchive(ar);
        errno = e;
        return 0;
    }
    *out = ar;
    return 1;
}

u32 SFileAddFileEx(SPAKArchive* ar, const char* diskPath, const char* name, u32 flags, u32 quality, u32 sourceKind) {
    if (!WritableArchive(ar) || !diskPath || !*diskPath || !name || !*name) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    // quality is checked even for sources that do not use it, because it later indexes
    // kWaveMethods.
    if (sourceKind > SPAK_SOURCE_WAVE || quality >= 3) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    // The name list is written by the archive itself at every save.
    if (ar->names && strcasecmp(diskPath, SPAK_LISTFILE_NAME) == 0) return 0;
    int fd = ::open(diskPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    Source src{sourceKind, fd, nullptr};
    u32 ok = SPakInnerAddFileToArchive(ar, src, name, nullptr, flags, quality, nullptr);
    // Keeps the reason of a failed add from being overwritten by close.
    int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

u32 SPakAddFile(SPAKArchive* ar, const char* diskPath, const char* name, u32 flags) {
    return SFileAddFileEx(ar, diskPath, name, flags, 0, SPAK_SOURCE_FILE);
}

u32 SPakAddWave(SPAKArchive* ar, const char* diskPath, const char* name, u32 flags, u32 quality) {
    return SFileAddFileEx(ar, diskPath, name, flags, quality, SPAK_SOURCE_WAVE);
}

u32 SPakRemoveFile(SPAKArchive* ar, const char* name) {
    if (!WritableArchive(ar) || !name || !*name) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    if (strcasecmp(name, SPAK_LISTFILE_NAME) == 0) return PakFail(SPAK_ERROR_ACCESS_DENIED);
    SPAKHashEntry* e = SPakInnerGetHashEntry(ar, name);
    if (e && ar->names) {
        // The slot number follows from the entry's address, as names runs parallel to hashTable.
        // This has to come before the entry is cleared, and the deleted mark keeps the name out of
        // the next saved list.
        PakReleaseNameSlot(ar, static_cast<u32>(e - ar->hashTable));
        ar->names[e - ar->hashTable] = SPAK_NAME_DELETED;
    }
    // Covers an unknown name, a block index outside the table and a block that holds no file.
    if (!e || e->blockIndex >= ar->BlockCount() || !(ar->blockTable[e->blockIndex].flags & SPAK_FILE_EXISTS)) {
        return PakFail(SPAK_ERROR_FILE_NOT_FOUND);
    }
    // Just the table entries are cleared; the data stays in the file and its space is not reused
    // for new files. The hash slot is then marked deleted, a state kept apart from a slot that was
    // empty all along.
    ar->blockTable[e->blockIndex] = SPAKBlockEntry{};
    ar->hiTable[e->blockIndex] = 0;
    *e = SPAKHashEntry{SPAK_HASH_ENTRY_EMPTY, SPAK_HASH_ENTRY_EMPTY, SPAK_HASH_ENTRY_EMPTY, SPAK_HASH_ENTRY_DELETED};
    ar->flags |= SPAK_ARCHIVE_CHANGED;
    return 1;
}

u32 SPakFlushArchive(SPAKArchive* ar) {
    if (!PakArchiveValid(ar)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    // Tested before writability, so flushing an unchanged read-only archive succeeds.
    if (!(ar->flags & SPAK_ARCHIVE_CHANGED)) return 1;
    if (!ar->writable) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    u32 firstErr = 0;
    // The order matters: adding the name list changes checksums that the attributes record, and
    // both files change the block table, so the tables go last. A failed step does not stop the
    // later ones; the first error is the one reported, and the changed flag then stays set so
    // another flush tries again.
    if (!SPakInnerSListFileSaveToPAK(ar)) firstErr = PakLastError();
    if (!SPakInnerSAttrFileSaveToPAK(ar) && !firstErr) firstErr = PakLastError();
    if (!SPakInnerSavePAKTables(ar) && !firstErr) firstErr = PakLastError();
    if (firstErr) return PakFail(firstErr);
    ar->flags &= ~SPAK_ARCHIVE_CHANGED;
    return 1;
}

u32 SPakCloseArchive(SPAKArchive* ar) {
    if (!PakArchiveValid(ar)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    // The archive is freed even if this save fails, so the pointer must not be used again whatever
    // the result; the saved errno tells why.
    u32 ok = SPakFlushArchive(ar);
    int e = errno;
    PakFreeArchive(ar);
    errno = e;
    return ok;
}

u32 SPakResetArchiveListSaveFlag(SPAKArchive* ar, u32 keepNames) {
    if (!PakArchiveValid(ar)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    u32 before = ar->flags & SPAK_ARCHIVE_NO_NAMES;
    if (keepNames) ar->flags &= ~SPAK_ARCHIVE_NO_NAMES;
    else ar->flags |= SPAK_ARCHIVE_NO_NAMES;
    // Marks the archive as changed just when the setting really switched, so repeating a call
    // causes no extra save.
    if ((ar->flags & SPAK_ARCHIVE_NO_NAMES) != before) ar->flags |= SPAK_ARCHIVE_CHANGED;
    return 1;
}

// Returns the number of bytes taken, or 0 for bad arguments. Shorter data is padded with zeros, so
// nothing of a longer earlier value remains.
u32 SPakWriteExtVersion(SPAKArchive* ar, const void* data, u32 length) {
    if (!PakArchiveValid(ar) || !data || length == 0 || length > SPAK_EXT_VERSION_SIZE) return 0;
    std::memset(ar->header.extVersion, 0, SPAK_EXT_VERSION_SIZE);
    std::memcpy(ar->header.extVersion, data, length);
    return length;
}

u32 SPakWriteFileExtVersion(SPAKFileHandle* f, const void* data, u32 length) {
    // Handles of plain disk files are refused. A length of 0 is accepted here and clears the
    // field.
    if (!PakFileValid(f) || f->diskFd >= 0 || !data || length > SPAK_EXT_VERSION_SIZE) {
        return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    }
    if (!f->extVersion) return PakFail(SPAK_ERROR_NO_ATTRIBUTE);
    std::memset(f->extVersion, 0, SPAK_EXT_VERSION_SIZE);
    std::memcpy(f->extVersion, data, length);
    return 1;
}

u32 SPakCompSetDataCompression(u32 mask) {
    if (mask & ~kDataMaskBits) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    g_dataMethodMask.store(mask, std::memory_order_relaxed);
    return 1;
}

// Copies the files in use one by one, reading them decoded and storing them anew, since keys
// depend on the position in the target. Files with the same codes in the target are replaced. A
// failed add ends the merge, but files added before it stay.
u32 SPakCombineArchive(SPAKArchive* target, SPAKArchive* source) {
    if (!WritableArchive(target) || !PakArchiveValid(source)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    u32 missed = 0;
    for (u32 i = 0; i < source->HashSize(); ++i) {
        const SPAKHashEntry e = source->hashTable[i];
        if (e.blockIndex >= SPAK_HASH_ENTRY_DELETED) continue;
        SPAKFileHandle* f = nullptr;
        // With SPAK_OPEN_BY_INDEX the name argument carries the block index itself, not the
        // address of a string.
        if (!SPakOpenFileEx(source, reinterpret_cast<const char*>(static_cast<uintptr_t>(e.blockIndex)),
                            SPAK_OPEN_BY_INDEX, &f, 0)) {
            // A damaged entry of the source is passed over; the others still come across.
            if (!missed) missed = PakLastError();
            continue;
        }
        // The flags are rebuilt from what the open file reports: the encryption bits are kept, and
        // a file stored in sectors is compressed again with the current data mask.
        u32 flags = SPAK_FILE_EXISTS | (f->flags & (SPAK_FILE_ENCRYPTED | SPAK_FILE_ENCRYPT_SYM));
        if (f->sectored) flags |= SPAK_FILE_COMPRESS;
        SPAK_FILE_HASH_CODES codes{e.hashBase, e.name1, e.name2};
        Source src{SPAK_SOURCE_ARCHIVE, -1, f};
        AddResult res;
        u32 ok = SPakInnerAddFileToArchive(target, src, nullptr, &codes, flags, 0, &res);
        // Runs only for files new to the target, as a replaced one keeps its record, and only if
        // both archives track names.
        if (ok && !res.replaced && source->names && target->names) {
            const SPAKNameRec* r = source->names[i];
            if (r && r != SPAK_NAME_DELETED && !SPakInnerSListFileCreateNode(target, res.entry, r->name)) {
                ok = PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
            }
        }
        int err = errno;
        SPakCloseFile(f);
        errno = err;
        if (!ok) return 0;
    }
    // Entries that could not be opened do not stop the merge, but they turn the final result into
    // a failure with the first such error.
    return missed ? PakFail(missed) : 1;
}

u32 SPakCombineArchive(const char* targetPath, const char* sourcePath) {
    if (!targetPath || !sourcePath || std::strcmp(targetPath, sourcePath) == 0) {
        return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    }
    SPAKArchive* target = nullptr;
    SPAKArchive* source = nullptr;
    if (!SPakCreateArchiveEx(targetPath, SPAK_OPEN_EXISTING, 0, &target)) return 0;
    if (!SPakOpenArchive(sourcePath, 0, 0, &source)) {
        int e = errno;
        // Nothing was merged yet, but the target is open and has to be released; errno keeps the
        // reason why the source did not open.
        SPakCloseArchive(target);
        errno = e;
        return 0;
    }
    u32 ok = SPakCombineArchive(target, source);
    int e = errno;
    // Closing the target is what saves the merged files, also after a failed merge, so those that
    // came across are kept. The error of the merge takes precedence over that of the save.
    SPakCloseArchive(source);
    u32 saved = SPakCloseArchive(target);
    if (!ok) {
        errno = e;
        return 0;
    }
    return saved;
}
