// Opening archives and files, reading with the sector, scrambling and cache rules, seeking, single values.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pak/pak_archive.h"
#include "pak/pak_operations.h"
#include "platform/utility.h"

namespace {

// Larger blocks are refused: every handle keeps a block-sized cache, and a damaged header must not make
// each open allocate gigabytes.
constexpr u16 kMaxBlockShift = 16;

// Probing uses size - 1 as a bit mask, which equals a modulo only for powers of two. Zero needs
// its own test, since 0 & (0 - 1) is 0 as well.
bool IsPowerOfTwo(u32 v) { return v && (v & (v - 1)) == 0; }

// Allocates at first use, so handles that never need the buffer do not pay for it. An existing
// buffer is returned without a size check: each buffer must be asked for with the same size every
// time.
bool EnsureBuffer(u8*& buf, size_t size) {
    if (buf) return true;
    buf = static_cast<u8*>(std::malloc(size));
    return buf != nullptr;
}

// The content length of sector (or block-size piece) i.
u32 PieceLength(const SPAKFileHandle* f, u32 i) {
    // Every piece is a full block except perhaps the last: 10000 bytes in 4096-byte blocks give
    // 4096, 4096 and 1808. Piece i must start inside the file, or the unsigned subtraction below
    // wraps.
    u64 start = static_cast<u64>(i) * f->archive->blockSize;
    u64 left = f->fileSize - start;
    return static_cast<u32>(left < f->archive->blockSize ? left : f->archive->blockSize);
}

// Works in place. The key differs for each sector, so data must begin at a sector's or piece's
// start and the caller passes that piece's key.
void Descramble(const SPAKFileHandle* f, u8* data, u32 length, u32 key) {
    if (f->flags & SPAK_FILE_ENCRYPT_SYM) SPakInnerDecryptPAKBlockSym(data, length, key);
    else SPakInnerDecryptPAKBlock(data, length, key);
}

// The table has one offset per sector plus the end of the last, counted from the file's start in
// the archive. The first sector follows the table directly, so t[0] is the table's own length: 3
// sectors give 4 * 4 = 16. This value also shows whether a table is readable or still scrambled.
bool SectorTableValid(const SPAKFileHandle* f, const u32* t) {
    u32 n = f->sectorCount;
    if (t[0] != 4 * (n + 1)) return false;
    for (u32 i = 0; i < n; ++i) {
        // The order test comes first so that the subtraction cannot wrap. A sector may be one byte
        // longer than a block, which is the size ReadPAKBlocks gives its sector buffer.
        if (t[i + 1] < t[i] || t[i + 1] - t[i] > f->archive->blockSize + 1) return false;
    }
    return t[n] <= f->storedSize;
}

// Loads, descrambles (finding a lost key when needed) and checks the sector offset table.
bool LoadSectorTable(SPAKFileHandle* f) {
    if (f->sectorsLoaded) return true;
    u32 words = f->sectorCount + 1;
    u32 bytes = 4 * words;
    u32* t = f->sectorOffsets;
    if (!PakPRead(f->ReadFd(), t, bytes, f->filePos)) return false;
    if ((f->flags & SPAK_FILE_ENCRYPTED) && (f->flags & SPAK_FILE_ENCRYPT_SYM)) {
        // This kind of table uses the fixed key 0, so no key has to be found for it.
        SPakInnerDecryptPAKBlockSym(t, bytes, 0);
    } else if (f->scrambled || t[0] != bytes) {
        f->scrambled = true;
        // Keeps the scrambled words, because descrambling overwrites the table and the key search
        // needs them as they were on disk.
        u32 raw[2] = {t[0], t[1]};
        bool keyKnown = f->fileKey != 0;
        u32 tableKey = 0;
        if (!keyKnown) {
            if (!SPakInnerDetectFileSeed(raw, bytes, &tableKey)) return false;
            // The table is scrambled with fileKey - 1 and sector i with fileKey + i, so a key
            // found from the table is one below the file's.
            f->fileKey = tableKey + 1;
        }
        SPakInnerDecryptPAKBlock(t, bytes, f->fileKey - 1);
        if (t[0] != bytes || t[1] - t[0] > f->archive->blockSize + 1) {
            // The computed key was wrong; find the one the table was really scrambled with.
            if (!PakPRead(f->ReadFd(), t, bytes, f->filePos)) return false;
            // Starts from a table read afresh, since the first attempt changed it in place.
            if (!SPakInnerDetectFileSeed(raw, bytes, &tableKey)) return false;
            f->fileKey = tableKey + 1;
            SPakInnerDecryptPAKBlock(t, bytes, tableKey);
        }
    }
    if (!SectorTableValid(f, t)) return false;
    // Set only after the check, so a table that failed is read again at the next attempt instead
    // of being used.
    f->sectorsLoaded = true;
    return true;
}

// Reads the block-aligned range [offset, offset + length) of the content into dst; length is a whole number of
// blocks or ends at the file's end.
bool ReadPAKBlocks(SPAKFileHandle* f, u32 offset, u8* dst, u32 length) {
    const u32 bs = f->archive->blockSize;
    if (!f->sectored) {
        if (!PakPRead(f->ReadFd(), dst, length, f->filePos + offset)) return false;
        // Content without sectors is still scrambled in block-size pieces, each with its own key.
        // That is why offset must be aligned: with 4096-byte blocks, offset 8192 starts at piece 2
        // and uses fileKey + 2.
        if (f->scrambled) {
            u32 first = offset / bs;
            for (u32 done = 0, i = 0; done < length; ++i) {
                u32 piece = length - done < bs ? length - done : bs;
                Descramble(f, dst + done, piece, f->fileKey + first + i);
                done += piece;
            }
        }
        return true;
    }
    if (!LoadSectorTable(f)) return false;
    const u32* t = f->sectorOffsets;
    u32 i = offset / bs;
    u32 end = offset + length;
    u32 at = offset;
    while (at < end) {
        // A run of sectors stored unchanged lies contiguous on disk: one read serves it.
        u32 runStart = i, runBytes = 0;
        // A stored length equal to the content length means the sector was not compressed. With
        // offsets 16, 4112, 6112, 7920 for a 10000-byte file, sector 0 (4096) is read directly,
        // sector 1 (2000 for 4096) is decompressed and sector 2 (1808) is read directly again.
        while (at + runBytes < end && t[i + 1] - t[i] == PieceLength(f, i)) {
            runBytes += PieceLength(f, i);
            ++i;
        }
        if (runBytes) {
            if (!PakPRead(f->ReadFd(), dst, runBytes, f->filePos + t[runStart])) return false;
            if (f->scrambled) {
                // Read in one go but descrambled one by one, as each sector has its own key.
                for (u32 s = runStart, off = 0; s < i; off += PieceLength(f, s), ++s) {
                    Descramble(f, dst + off, PieceLength(f, s), f->fileKey + s);
                }
            }
            dst += runBytes;
            at += runBytes;
            continue;
        }
        // Here the run above was empty, so sector i is stored in another length than its content
        // and has to be decompressed.
        u32 content = PieceLength(f, i);
        u32 stored = t[i + 1] - t[i];
        if (!EnsureBuffer(f->sectorBuffer, bs + 1)) return false;
        if (!PakPRead(f->ReadFd(), f->sectorBuffer, stored, f->filePos + t[i])) return false;
        if (f->scrambled) Descramble(f, f->sectorBuffer, stored, f->fileKey + i);
        u32 produced = content;
        // produced goes in as the room in dst and comes back as the bytes made; anything but the
        // exact content length means damaged data.
        if (!SPakInnerCompDecompress(dst, &produced, f->sectorBuffer, stored) || produced != content) return false;
        dst += content;
        at += content;
        ++i;
    }
    return true;
}

// Brings the block at the aligned offset into the handle's cache.
bool LoadCache(SPAKFileHandle* f, u32 blockOffset) {
    if (f->cacheValid && f->cacheOffset == blockOffset) return true;
    if (!EnsureBuffer(f->cache, f->archive->blockSize)) return false;
    // Cleared before the read: a failure halfway leaves the buffer partly overwritten, and it must
    // not be served as the old block.
    f->cacheValid = false;
    u32 left = f->fileSize - blockOffset;
    // The last block may be shorter than the buffer; CacheHolds and SPakReadFile limit themselves
    // to its real length.
    u32 len = left < f->archive->blockSize ? left : f->archive->blockSize;
    if (!ReadPAKBlocks(f, blockOffset, f->cache, len)) return false;
    f->cacheValid = true;
    f->cacheOffset = blockOffset;
    return true;
}

// True when [pos, pos + n) lies inside the block the handle's cache holds.
bool CacheHolds(const SPAKFileHandle* f, u32 pos, u32 n) {
    if (!f->cacheValid || pos < f->cacheOffset) return false;
    // Summed in 64 bits so that a large n cannot wrap into a small value.
    return static_cast<u64>(pos - f->cacheOffset) + n <= PieceLength(f, f->cacheOffset / f->archive->blockSize);
}

// The probe of a name's codes: it starts at the table position code and matches on the two check codes.
SPAKHashEntry* FindNamed(SPAKArchive* ar, const SPAK_FILE_HASH_CODES& codes) {
    const u32 mask = ar->HashSize() - 1;
    const u32 start = codes.hashBase & mask;
    u32 i = start;
    do {
        SPAKHashEntry* e = &ar->hashTable[i];
        // An empty entry ends the chain, while a deleted one is stepped over because entries
        // behind it may have been placed when it was in use. The loop's end test stops a full lap
        // in a table with no empty entry.
        if (e->blockIndex == SPAK_HASH_ENTRY_EMPTY) return nullptr;
        if (e->blockIndex != SPAK_HASH_ENTRY_DELETED && e->name1 == codes.name1 && e->name2 == codes.name2) return e;
        i = (i + 1) & mask;
    } while (i != start);
    return nullptr;
}

// Declared ahead because both ways of opening an archive file call it before its definition.
u32 OpenEntry(SPAKArchive* ar, SPAKHashEntry* entry, SPAKFileHandle** out, u32 privateFd);

// Also serves half-built handles, since free accepts null. The attribute pointers are not freed:
// they point into arrays the archive owns.
void FreeHandle(SPAKFileHandle* f) {
    if (f->diskFd >= 0) ::close(f->diskFd);
    if (f->privateFd >= 0) ::close(f->privateFd);
    std::free(f->sectorOffsets);
    std::free(f->sectorBuffer);
    std::free(f->cache);
    delete f;
}

u32 ReadDisk(SPAKFileHandle* f, u8* dst, u32 count, u32* read) {
    u32 done = 0;
    while (done < count) {
        ssize_t n = ::read(f->diskFd, dst + done, count - done);
        // A signal may interrupt the call before any byte arrives; that is neither the end nor an
        // error.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<u32>(n);
    }
    // The bytes that did arrive are reported even when the call then fails for being short.
    if (read) *read = done;
    if (done < count) return PakFail(SPAK_ERROR_HANDLE_EOF);
    return 1;
}

}  // namespace

// Returns 0 so that callers can set the code and fail in one statement.
u32 PakFail(u32 code) {
    SSetLastError(static_cast<i32>(code));
    return 0;
}

u32 PakLastError() { return static_cast<u32>(SGetLastError()); }

bool PakArchiveValid(const SPAKArchive* ar) { return ar && ar->header.magic == SPAK_HEADER_MAGIC; }

// A disk file's handle is valid without an archive; diskFd tells the two kinds apart, and the
// functions below branch on it.
bool PakFileValid(const SPAKFileHandle* f) { return f && (f->diskFd >= 0 || PakArchiveValid(f->archive)); }

// All or nothing: meeting the file's end before len bytes fails, though part of buf may be filled
// by then. A length of 0 succeeds without touching the file.
bool PakPRead(int fd, void* buf, size_t len, u64 pos) {
    u8* p = static_cast<u8*>(buf);
    while (len) {
        ssize_t n = ::pread(fd, p, len, static_cast<off_t>(pos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        pos += static_cast<u64>(n);
        len -= static_cast<size_t>(n);
    }
    return true;
}

SPAKHashEntry* SPakInnerGetHashEntry(SPAKArchive* ar, const char* name) {
    SPAK_FILE_HASH_CODES codes;
    SPakComputeHashIdentifyCodes(name, &codes);
    return FindNamed(ar, codes);
}

// Stricter than FindNamed: the full hashBase must agree too, not just the two check codes.
SPAKHashEntry* SPakInnerGetHashEntryByCode(SPAKArchive* ar, const SPAK_FILE_HASH_CODES* codes) {
    const u32 mask = ar->HashSize() - 1;
    const u32 start = codes->hashBase & mask;
    u32 i = start;
    do {
        SPAKHashEntry* e = &ar->hashTable[i];
        if (e->blockIndex == SPAK_HASH_ENTRY_EMPTY) return nullptr;
        if (e->blockIndex != SPAK_HASH_ENTRY_DELETED && e->hashBase == codes->hashBase && e->name1 == codes->name1 &&
            e->name2 == codes->name2) {
            return e;
        }
        i = (i + 1) & mask;
    } while (i != start);
    return nullptr;
}

// Accepts null and archives that are only partly built, so the failure paths of
// PakOpenArchiveInner can use it at any stage.
void PakFreeArchive(SPAKArchive* ar) {
    if (!ar) return;
    PakFreeNameTable(ar);
    PakFreeAttributes(ar);
    std::free(ar->hashTable);
    std::free(ar->blockTable);
    std::free(ar->hiTable);
    if (ar->fd >= 0) ::close(ar->fd);
    ar->header.magic = 0;
    delete ar;
}

// Works in stages: find the header, check its fields, load the tables, compare each block with the
// file's length, then load names and attributes. *out is set only at the very end, so a caller
// never sees a partly loaded archive.
u32 PakOpenArchiveInner(const char* path, u32 openFlags, bool writable, SPAKArchive** out) {
    if (!path || !*path || !out) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    *out = nullptr;
    // The path is copied into the archive, because OpenEntry opens it again for private
    // descriptors.
    if (std::strlen(path) > 255) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    int fd = ::open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // Returns without PakFail, so the error number from open stays in place.
    if (fd < 0) return 0;
    SPAKArchive* ar = new (std::nothrow) SPAKArchive;
    if (!ar) {
        ::close(fd);
        return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    }
    // From here on the archive owns the descriptor and PakFreeArchive closes it.
    ar->fd = fd;
    ar->writable = writable;
    std::strcpy(ar->path, path);
    auto fail = [&](u32 code) {
        // The header copy may hold the magic already; PakFreeArchive clears it.
        PakFreeArchive(ar);
        return PakFail(code);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Freeing closes the descriptor, which may change errno; the number from fstat is what the
        // caller should see.
        int e = errno;
        PakFreeArchive(ar);
        errno = e;
        return 0;
    }
    ar->fileLength = static_cast<u64>(st.st_size);
    ar->tablesOnDisk = true;

    SPAKHeader h{};
    u64 start = 0;
    // The archive may begin after other data, at any multiple of SPAK_HEADER_ALIGN. Positions in
    // the header count from that start, not from the file's.
    for (;; start += SPAK_HEADER_ALIGN) {
        if (start + SPAK_HEADER_SIZE > ar->fileLength || !PakPRead(fd, &h, SPAK_HEADER_SIZE, start)) {
            return fail(SPAK_ERROR_BAD_FORMAT);
        }
        if (h.magic == SPAK_HEADER_MAGIC) break;
    }
    if (h.formatVersion < SPAK_FORMAT_VERSION || h.headerSize != SPAK_HEADER_SIZE) return fail(SPAK_ERROR_NOT_SUPPORTED);
    // Comes after the version check, which therefore still judges the header as stored. Only the
    // copy in memory is changed.
    if (openFlags & SPAK_OPEN_FORCE_V0) {
        h.formatVersion = 0;
        h.headerSize = SPAK_HEADER_SIZE_V0;
        h.hiBlockTablePos = 0;
        h.hashTablePosHi = 0;
        h.blockTablePosHi = 0;
    }
    if (h.blockShift > kMaxBlockShift) return fail(SPAK_ERROR_NOT_SUPPORTED);
    const u32 n = h.hashTableSize;
    if (!IsPowerOfTwo(n) || n < SPAK_MIN_HASH_SIZE || n > SPAK_MAX_HASH_SIZE) return fail(SPAK_ERROR_BAD_FORMAT);
    // The arrays below have n slots each, so a larger count would read past them.
    if (h.blockTableSize > n) h.blockTableSize = n;
    ar->header = h;
    ar->archiveStart = start;
    // A shift of 3 gives 4096 bytes; the largest one accepted, 16, gives 32 MiB.
    ar->blockSize = 512u << h.blockShift;
    // The high half is widened before the shift: high 1 and low 0x200 give 0x100000200.
    ar->hashTableAbs = start + (h.hashTablePos | static_cast<u64>(h.hashTablePosHi) << 32);
    ar->blockTableAbs = start + (h.blockTablePos | static_cast<u64>(h.blockTablePosHi) << 32);
    // Position 0 in the header means there is no such table.
    ar->hiTableAbs = h.hiBlockTablePos ? start + h.hiBlockTablePos : 0;
    const u32 count = h.blockTableSize;
    // Every table must lie inside the file, whole.
    auto tableFits = [&](u64 pos, u64 size) -> u32 {
        // Tested first so that the subtraction in the next test cannot wrap. A table that starts
        // past the end is a bad format; one that starts inside but runs over the end is a cut
        // file.
        if (pos > ar->fileLength) return SPAK_ERROR_BAD_FORMAT;
        if (size > ar->fileLength - pos) return SPAK_ERROR_FILE_CORRUPT;
        return 0;
    };
    if (u32 e = tableFits(ar->hashTableAbs, 16ull * n)) return fail(e);
    if (u32 e = tableFits(ar->blockTableAbs, 16ull * count)) return fail(e);
    if (ar->hiTableAbs) {
        if (u32 e = tableFits(ar->hiTableAbs, 2ull * count)) return fail(e);
    }
    ar->hashTable = static_cast<SPAKHashEntry*>(std::calloc(n, sizeof(SPAKHashEntry)));
    // Has n slots though only count are read from disk, which leaves room for as many blocks as
    // there are hash entries.
    ar->blockTable = static_cast<SPAKBlockEntry*>(std::calloc(n, sizeof(SPAKBlockEntry)));
    ar->hiTable = static_cast<u16*>(std::calloc(n, sizeof(u16)));
    if (!ar->hashTable || !ar->blockTable || !ar->hiTable) return fail(SPAK_ERROR_NOT_ENOUGH_MEMORY);

    if (!PakPRead(fd, ar->hashTable, 16ull * n, ar->hashTableAbs)) return fail(SPAK_ERROR_FILE_CORRUPT);
    SPakInnerDecryptHashTable(ar->hashTable, n);
    if (count && !PakPRead(fd, ar->blockTable, 16ull * count, ar->blockTableAbs)) return fail(SPAK_ERROR_FILE_CORRUPT);
    bool scrambled = false;
    // A readable table has zero in the low byte of every flags field, so one non-zero low byte
    // shows that the table is still scrambled.
    for (u32 i = 0; i < count && !scrambled; ++i) scrambled = (ar->blockTable[i].flags & 0xFF) != 0;
    if (scrambled) SPakInnerDecryptBlockTable(ar->blockTable, count);
    if (ar->hiTableAbs && count && !PakPRead(fd, ar->hiTable, 2ull * count, ar->hiTableAbs)) {
        return fail(SPAK_ERROR_FILE_CORRUPT);
    }
    // Without a high-position table the high halves stay zero; keep the array so positions read uniformly.

    // An archive cut short names bytes it no longer has: refuse it whole rather than open it half empty.
    for (u32 i = 0; i < count; ++i) {
        const SPAKBlockEntry& be = ar->blockTable[i];
        if (!(be.flags & SPAK_FILE_EXISTS)) continue;
        u64 extent = be.storedSize;
        // Files without sectors are read by their content size, so the larger value counts: 4000
        // stored and 5000 content bytes need 5000 in the file.
        if (!(be.flags & SPAK_FILE_SECTOR_MASK) && be.fileSize > extent) extent = be.fileSize;
        const u64 abs = start + ar->BlockPos(i);
        if (abs > ar->fileLength || extent > ar->fileLength - abs) return fail(SPAK_ERROR_FILE_CORRUPT);
    }

    // Names and attributes are optional: a reader goes on without them. A writer must not: its save would
    // write the archive again without the names or checksums it could not load.
    int savedErr = errno;
    bool lost = false;
    if (!(openFlags & SPAK_OPEN_NO_LISTFILE) && PakCreateNameTable(ar) && !SPakInnerAddListFile(ar, nullptr)) {
        // A missing list is normal; it counts as lost only when the archive has an entry for it
        // that could not be loaded.
        lost = SPakInnerGetHashEntry(ar, SPAK_LISTFILE_NAME) != nullptr;
    }
    if (!(openFlags & SPAK_OPEN_NO_ATTRIBUTES) && !SPakInnerSAttrFileLoad(ar)) {
        lost = lost || SPakInnerGetHashEntry(ar, SPAK_ATTRIBUTES_NAME) != nullptr;
    }
    // Nor may it build on entries that name no file, or files it could not read back.
    for (u32 i = 0; writable && !lost && i < n; ++i) {
        const SPAKHashEntry& e = ar->hashTable[i];
        if (e.blockIndex >= SPAK_HASH_ENTRY_DELETED) continue;
        // The index is tested before it is used on the block table.
        lost = e.blockIndex >= count || !(ar->blockTable[e.blockIndex].flags & SPAK_FILE_EXISTS) ||
               (ar->blockTable[e.blockIndex].flags & ~SPAK_FILE_VALID_FLAGS);
    }
    if (lost && writable) return fail(SPAK_ERROR_FILE_CORRUPT);
    errno = savedErr;
    *out = ar;
    return 1;
}

u32 SPakOpenArchive(const char* path, u32, u32 flags, SPAKArchive** out) {
    return PakOpenArchiveInner(path, flags, false, out);
}

u32 SPakOpenFileEx(SPAKArchive* ar, const char* name, i32 scope, SPAKFileHandle** out, u32 privateFd) {
    if (!out) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    *out = nullptr;
    if (scope == SPAK_OPEN_LOCAL_FILE) {
        if (!name || !*name) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
        int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        SPAKFileHandle* f = new (std::nothrow) SPAKFileHandle;
        if (!f) {
            ::close(fd);
            return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
        }
        f->diskFd = fd;
        // Stored without a check, so it may be null; the functions below test diskFd before they
        // use it.
        f->archive = ar;
        *out = f;
        return 1;
    }
    if (!PakArchiveValid(ar)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    SPAKHashEntry* entry = nullptr;
    if (scope == SPAK_OPEN_BY_NAME) {
        if (!name || !*name) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
        entry = SPakInnerGetHashEntry(ar, name);
        // Also keeps deleted markers and damaged indexes away from OpenEntry, which indexes the
        // block table unchecked.
        if (!entry || entry->blockIndex >= ar->BlockCount()) return PakFail(SPAK_ERROR_FILE_NOT_FOUND);
    } else if (scope == SPAK_OPEN_BY_INDEX) {
        // The pointer itself is the number here and is never dereferenced.
        u32 index = static_cast<u32>(reinterpret_cast<uintptr_t>(name));
        // With 10 blocks, index 11 is a bad parameter while 10 is merely not found, so a caller
        // can count up until that code appears.
        if (index > ar->BlockCount()) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
        if (index == ar->BlockCount()) return PakFail(SPAK_ERROR_FILE_NOT_FOUND);
        // A block does not know its hash entry, so the table is searched for it; the entry is
        // needed because the file's key comes from its hashBase. The first match wins.
        for (u32 i = 0; i < ar->HashSize() && !entry; ++i) {
            if (ar->hashTable[i].blockIndex == index) entry = &ar->hashTable[i];
        }
        if (!entry) return PakFail(SPAK_ERROR_FILE_NOT_FOUND);
    } else {
        return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    }
    return OpenEntry(ar, entry, out, privateFd);
}

u32 SPakOpenFileByCodes(SPAKArchive* ar, const SPAK_FILE_HASH_CODES* codes, SPAKFileHandle** out, u32 privateFd) {
    if (!out) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    *out = nullptr;
    if (!PakArchiveValid(ar) || !codes) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    SPAKHashEntry* entry = FindNamed(ar, *codes);
    if (!entry || entry->blockIndex >= ar->BlockCount()) return PakFail(SPAK_ERROR_FILE_NOT_FOUND);
    return OpenEntry(ar, entry, out, privateFd);
}

namespace {

// Makes the handle of a found entry after checking its block entry against the archive file.
u32 OpenEntry(SPAKArchive* ar, SPAKHashEntry* entry, SPAKFileHandle** out, u32 privateFd) {
    const u32 bi = entry->blockIndex;
    SPAKBlockEntry* be = &ar->blockTable[bi];
    // The hash entry alone proves nothing: its block may be unused.
    if (!(be->flags & SPAK_FILE_EXISTS)) return PakFail(SPAK_ERROR_FILE_NOT_FOUND);
    if (be->flags & ~SPAK_FILE_VALID_FLAGS) return PakFail(SPAK_ERROR_NOT_SUPPORTED);

    const u64 rel = ar->BlockPos(bi);
    const u64 abs = ar->archiveStart + rel;
    const bool sectored = (be->flags & SPAK_FILE_SECTOR_MASK) != 0;
    // Rounds up, so 10000 bytes in 4096-byte blocks make 3 sectors. The sum is taken in 64 bits,
    // as it could wrap for sizes near 4 GiB.
    const u32 sectors = static_cast<u32>((static_cast<u64>(be->fileSize) + ar->blockSize - 1) / ar->blockSize);
    // The file's bytes must lie inside the archive file, and a sector table inside the stored size.
    u64 extent = sectored ? be->storedSize : be->fileSize;
    if (sectored && 4ull * (sectors + 1) > be->storedSize) return PakFail(SPAK_ERROR_FILE_CORRUPT);
    // A file with no bytes passes wherever its position points, since nothing will be read there.
    if (extent && (abs > ar->fileLength || extent > ar->fileLength - abs)) return PakFail(SPAK_ERROR_FILE_CORRUPT);

    SPAKFileHandle* f = new (std::nothrow) SPAKFileHandle;
    if (!f) return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    f->archive = ar;
    f->hashEntry = entry;
    f->blockEntry = be;
    f->hashIndex = static_cast<u32>(entry - ar->hashTable);
    f->blockIndex = bi;
    // Two positions are kept: the one relative to the archive goes into the key, the absolute one
    // into reads.
    f->rawFilePos = rel;
    f->filePos = abs;
    f->fileSize = be->fileSize;
    f->storedSize = be->storedSize;
    f->flags = be->flags;
    f->sectored = sectored;
    f->sectorCount = sectors;
    if (sectored) {
        // One word more than the sectors + 1 offsets, so that t[1] exists even for a file without
        // sectors. The table itself is loaded at the first read that needs it.
        f->sectorOffsets = static_cast<u32*>(std::calloc(sectors + 2, sizeof(u32)));
        if (!f->sectorOffsets) {
            FreeHandle(f);
            return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    if (be->flags & SPAK_FILE_ENCRYPTED) {
        f->scrambled = true;
        // Uses the relative position, so the key does not depend on where the archive starts in
        // its file. Example: hashBase 0x1000, position 0x200 and size 0x10 give 0x1200 ^ 0x10 =
        // 0x1210.
        f->fileKey = (entry->hashBase + static_cast<u32>(rel)) ^ be->fileSize;
    }
    if (privateFd) {
        f->privateFd = ::open(ar->path, O_RDONLY | O_CLOEXEC);
        if (f->privateFd < 0) {
            // Saved because freeing the handle may change errno.
            int e = errno;
            FreeHandle(f);
            errno = e;
            return 0;
        }
    }
    // The handle points straight into the archive's arrays, at its block's place, so it sees later
    // changes to them and must not outlive them. MD5 values lie 16 bytes apart, extended versions
    // 20.
    if (ar->attr) {
        if (ar->attr->crc32) f->crc32 = &ar->attr->crc32[bi];
        if (ar->attr->fileTime) f->fileTime = &ar->attr->fileTime[bi];
        if (ar->attr->md5) f->md5 = &ar->attr->md5[16 * static_cast<size_t>(bi)];
        if (ar->attr->extVersion) f->extVersion = &ar->attr->extVersion[20 * static_cast<size_t>(bi)];
    }
    *out = f;
    return 1;
}

}  // namespace

u32 SPakHasFile(SPAKArchive* ar, const char* name) {
    if (!PakArchiveValid(ar) || !name || !*name) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    // Looks only at the hash entry; opening can still fail if the block is unused, damaged or has
    // unknown flags.
    if (!SPakInnerGetHashEntry(ar, name)) return PakFail(SPAK_ERROR_FILE_NOT_FOUND);
    return 1;
}

u32 SPakHasFileByCodes(SPAKArchive* ar, const SPAK_FILE_HASH_CODES* codes) {
    if (!PakArchiveValid(ar) || !codes) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    if (!FindNamed(ar, *codes)) return PakFail(SPAK_ERROR_FILE_NOT_FOUND);
    return 1;
}

// Fills the buffer in order: one direct read if the file is stored plainly, else the rest of a
// started block from the cache, then whole blocks directly, then a last part through the cache.
// With 4096-byte blocks, 8000 bytes from position 1000 of a 10000-byte file come as 3096 + 4096 +
// 808.
u32 SPakReadFile(SPAKFileHandle* f, void* buffer, u32 count, u32* read) {
    if (read) *read = 0;
    if (!PakFileValid(f) || (!buffer && count)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    u8* dst = static_cast<u8*>(buffer);
    if (f->diskFd >= 0) return ReadDisk(f, dst, count, read);
    // Asking for 0 bytes at the end succeeds; asking for more is the end of the file.
    if (f->position >= f->fileSize) return count ? PakFail(SPAK_ERROR_HANDLE_EOF) : 1;
    const u32 bs = f->archive->blockSize;
    u32 left = f->fileSize - f->position;
    u32 want = count < left ? count : left;
    const u32 pos = f->position;
    const u32 end = pos + want;
    u32 done = 0;
    if (want && !f->sectored && !f->scrambled && (want >= bs || end == f->fileSize) && !CacheHolds(f, pos, want)) {
        // Stored as is: wherever the range starts, one read takes it straight to the caller. Short reads
        // inside the file still go through the cache, which serves the small reads that tend to follow.
        if (!PakPRead(f->ReadFd(), dst, want, f->filePos + pos)) return PakFail(SPAK_ERROR_READ_FAULT);
        done = want;
    }
    // Whole-block reads need an aligned start, so a started block is finished from the cache
    // first. If done is still below want afterwards, pos + done is a multiple of bs.
    if (done < want && pos % bs) {
        u32 blockOff = pos - pos % bs;
        if (!LoadCache(f, blockOff)) return PakFail(SPAK_ERROR_READ_FAULT);
        u32 inBlock = pos - blockOff;
        u32 avail = PieceLength(f, blockOff / bs) - inBlock;
        u32 n = want < avail ? want : avail;
        std::memcpy(dst, f->cache + inBlock, n);
        done = n;
    }
    if (done < want && end == f->fileSize) {
        // The rest of the file, whole blocks and the last piece together: no later read can want these
        // blocks again soon, so they go straight to the caller without passing through the cache.
        if (!ReadPAKBlocks(f, pos + done, dst + done, want - done)) return PakFail(SPAK_ERROR_READ_FAULT);
        done = want;
    }
    // The division drops the started last block: 4904 bytes left give 4096.
    u32 whole = (want - done) / bs * bs;
    if (whole) {
        if (!ReadPAKBlocks(f, pos + done, dst + done, whole)) return PakFail(SPAK_ERROR_READ_FAULT);
        done += whole;
    }
    if (done < want) {
        // Loads the whole block though only its front is wanted, so that a following read in
        // sequence finds the rest in memory.
        if (!LoadCache(f, pos + done)) return PakFail(SPAK_ERROR_READ_FAULT);
        std::memcpy(dst + done, f->cache, want - done);
        done = want;
    }
    // Moved only when every step worked: after a read fault the position is unchanged and *read is
    // still 0.
    f->position = pos + done;
    if (read) *read = done;
    // The position has already advanced here and the bytes are valid; only the count was not
    // reached.
    if (done < count) return PakFail(SPAK_ERROR_HANDLE_EOF);
    return 1;
}

u32 SPakSetFilePointer(SPAKFileHandle* f, i32 distance, i32* high, u32 method) {
    if (!PakFileValid(f) || (high && *high != 0)) {
        PakFail(SPAK_ERROR_INVALID_PARAMETER);
        return 0xFFFFFFFFu;
    }
    if (f->diskFd >= 0) {
        // Has to come before whence is indexed, which has just three entries.
        if (method > SPAK_FILE_END) {
            PakFail(SPAK_ERROR_INVALID_PARAMETER);
            return 0xFFFFFFFFu;
        }
        static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        off_t r = ::lseek(f->diskFd, static_cast<off_t>(static_cast<u32>(distance)), whence[method]);
        if (r < 0) return 0xFFFFFFFFu;
        if (high) *high = static_cast<i32>(static_cast<u64>(r) >> 32);
        return static_cast<u32>(r);
    }
    i64 base;
    switch (method) {
    case SPAK_FILE_BEGIN: base = 0; break;
    case SPAK_FILE_CURRENT: base = f->position; break;
    case SPAK_FILE_END: base = f->fileSize; break;
    default: PakFail(SPAK_ERROR_INVALID_PARAMETER); return 0xFFFFFFFFu;
    }
    i64 target = base + distance;
    // A seek to before the start stops at 0 instead of failing: from position 100, a distance of
    // -200 gives 0.
    if (target < 0) target = 0;
    if (target >= 0xFFFFFFFFll) target = 0xFFFFFFFEll;  // the all-ones value means failure
    f->position = static_cast<u32>(target);
    const u32 bs = f->archive->blockSize;
    // The cache survives a move inside its block only. With 4096-byte blocks and the block at 4096
    // loaded, position 5000 keeps it and 9000 drops it.
    if (f->cacheValid && f->position / bs * bs != f->cacheOffset) f->cacheValid = false;
    return f->position;
}

u32 SPakGetFilePos(SPAKFileHandle* f, u32* high) {
    if (!PakFileValid(f)) {
        PakFail(SPAK_ERROR_INVALID_PARAMETER);
        return 0xFFFFFFFFu;
    }
    if (high) *high = 0;
    return f->diskFd >= 0 ? 0 : f->position;
}

u32 SPakGetFileSize(SPAKFileHandle* f, u32* high) {
    if (!f) {
        PakFail(SPAK_ERROR_INVALID_PARAMETER);
        return 0xFFFFFFFFu;
    }
    if (f->diskFd >= 0) {
        struct stat st;
        if (::fstat(f->diskFd, &st) != 0) return 0xFFFFFFFFu;
        if (high) *high = static_cast<u32>(static_cast<u64>(st.st_size) >> 32);
        return static_cast<u32>(st.st_size);
    }
    if (high) *high = 0;
    return f->fileSize;
}

u32 SPakCloseFile(SPAKFileHandle* f) {
    // Null is the only test, because freeing touches nothing of the archive.
    if (!f) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    FreeHandle(f);
    return 1;
}

SPAKArchive* SPakGetArchiveFromFile(SPAKFileHandle* f) {
    // Disk handles are refused, since their archive pointer was stored unchecked.
    if (!PakFileValid(f) || f->diskFd >= 0) {
        PakFail(SPAK_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return f->archive;
}

u32 SPakGetFileCRC32(SPAKFileHandle* f, u32* crc) {
    if (!PakFileValid(f) || !crc) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    // Null when the archive had no such array at the time the file was opened.
    if (!f->crc32) return PakFail(SPAK_ERROR_NO_ATTRIBUTE);
    *crc = *f->crc32;
    return 1;
}

u32 SPakGetFileMD5(SPAKFileHandle* f, u8* buffer, u32 length) {
    if (!PakFileValid(f) || !buffer) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    if (length < 16) return 0;
    if (!f->md5) return PakFail(SPAK_ERROR_NO_ATTRIBUTE);
    std::memcpy(buffer, f->md5, 16);
    return 1;
}

u32 SPakGetFileTime(SPAKFileHandle* f, u32* low, u32* high) {
    if (!PakFileValid(f)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    if (!f->fileTime) return PakFail(SPAK_ERROR_NO_ATTRIBUTE);
    // The 64-bit time is split in halves: 0x500000007 gives high 5 and low 7.
    if (low) *low = static_cast<u32>(*f->fileTime);
    if (high) *high = static_cast<u32>(*f->fileTime >> 32);
    return 1;
}

u32 SPakReadFileExtVersion(SPAKFileHandle* f, u8* buffer, u32 length) {
    if (!PakFileValid(f) || !buffer || length < SPAK_EXT_VERSION_SIZE) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    if (!f->extVersion) return PakFail(SPAK_ERROR_NO_ATTRIBUTE);
    std::memcpy(buffer, f->extVersion, SPAK_EXT_VERSION_SIZE);
    return 1;
}

u32 SPakReadExtVersion(SPAKArchive* ar, u8* buffer, u32 length) {
    if (!PakArchiveValid(ar) || !buffer || length < SPAK_EXT_VERSION_SIZE) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    std::memcpy(buffer, ar->header.extVersion, SPAK_EXT_VERSION_SIZE);
    return SPAK_EXT_VERSION_SIZE;
}

uintptr_t SPakGetFileInfo(SPAKArchive* ar, u32 code) {
    if (PakArchiveValid(ar)) {
        switch (code) {
        case SPAK_INFO_HASH_TABLE_SIZE: return ar->HashSize();
        case SPAK_INFO_BLOCK_TABLE_SIZE: return ar->BlockCount();
        case SPAK_INFO_BLOCK_SIZE: return ar->blockSize;
        case SPAK_INFO_NUM_FILES: {
            u32 n = 0;
            // The block table may contain unused entries, so the files have to be counted one by
            // one.
            for (u32 i = 0; i < ar->BlockCount(); ++i) n += (ar->blockTable[i].flags & SPAK_FILE_EXISTS) ? 1 : 0;
            return n;
        }
        default: break;
        }
    }
    // Reached by an invalid archive and by an unknown code alike.
    PakFail(SPAK_ERROR_INVALID_PARAMETER);
    return ~static_cast<uintptr_t>(0);
}

uintptr_t SPakGetFileInfo(SPAKFileHandle* f, u32 code) {
    // A disk file has no hash entry, so the codes below would have nothing to read.
    if (PakFileValid(f) && f->diskFd < 0) {
        switch (code) {
        case SPAK_INFO_HASH_INDEX: return f->hashIndex;
        case SPAK_INFO_CODENAME1: return f->hashEntry->name1;
        case SPAK_INFO_CODENAME2: return f->hashEntry->name2;
        case SPAK_INFO_BLOCKINDEX: return f->blockIndex;
        case SPAK_INFO_FILE_SIZE: return f->fileSize;
        case SPAK_INFO_COMPRESSED_SIZE: return f->storedSize;
        case SPAK_INFO_FLAGS: return f->flags;
        case SPAK_INFO_POSITION: return static_cast<u32>(f->rawFilePos);
        // For a scrambled file whose stored key was wrong, this changes once the first sector read
        // has found the right one.
        case SPAK_INFO_KEY: return f->fileKey;
        case SPAK_INFO_KEY_UNFIXED:
            // Undoes OpenEntry's formula in reverse order to get back to hashBase: 0x1210 ^ 0x10 =
            // 0x1200, minus position 0x200 gives 0x1000.
            return f->scrambled ? static_cast<u32>((f->fileKey ^ f->fileSize) - static_cast<u32>(f->rawFilePos))
                                : f->fileKey;
        default: break;
        }
    }
    PakFail(SPAK_ERROR_INVALID_PARAMETER);
    return ~static_cast<uintptr_t>(0);
}
