// The name table, list files (loading names, searching lines), archive searches and hash entry claims.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pak/pak_archive.h"
#include "pak/pak_operations.h"

namespace {

constexpr u32 kMaxLine = 255;
constexpr u32 kListBuffer = 4096;

// A slot holds null, the deleted marker or a record; only a record may be dereferenced or freed.
bool IsRealName(const SPAKNameRec* r) { return r && r != SPAK_NAME_DELETED; }

const char* PlainName(const char* name) {
    const char* s = std::strrchr(name, '\\');
    return s ? s + 1 : name;
}

// Attaches one name to every entry that carries its check codes, walking on from its first entry.
bool AttachName(SPAKArchive* ar, const char* name, size_t len) {
    // A name the archive does not contain is no error; false is kept for a failed allocation.
    SPAKHashEntry* first = SPakInnerGetHashEntry(ar, name);
    if (!first) return true;
    const u32 mask = ar->HashSize() - 1;
    const u32 start = static_cast<u32>(first - ar->hashTable);
    SPAKNameRec* rec = nullptr;
    u32 i = start;
    do {
        SPAKHashEntry* e = &ar->hashTable[i];
        if (e->blockIndex == SPAK_HASH_ENTRY_EMPTY) break;
        SPAKNameRec*& slot = ar->names[i];
        if (e->blockIndex == SPAK_HASH_ENTRY_DELETED) {
            // Drops the slot's reference first, since the marker overwrites the pointer.
            PakReleaseNameSlot(ar, i);
            slot = SPAK_NAME_DELETED;
        } else if (e->name1 == first->name1 && e->name2 == first->name2 && !IsRealName(slot)) {
            // The record is made at the first slot that needs it and then shared. Its count
            // restarts at 0 so that it ends up equal to the number of slots holding it.
            if (!rec) {
                rec = PakNewNameRec(name, len);
                if (!rec) return false;
                rec->refs = 0;
            }
            ++rec->refs;
            slot = rec;
        }
        // Entries with other codes are stepped over, not taken as the end, because colliding names
        // share one probe chain.
        i = (i + 1) & mask;
    } while (i != start);
    return true;
}

}  // namespace

// Splits a list file into names: lines end at CR or LF, bytes below 33 at a line's start are skipped and at
// most 255 bytes of a line are kept. Reads through a fixed buffer, so a huge or endless list costs no memory.
struct SPAKListFileCache {
    // Owned by the cache; CloseList closes it.
    SPAKFileHandle* file = nullptr;
    char mask[256] = {};
    u8 buffer[kListBuffer];
    u32 bufLen = 0, bufPos = 0;
    bool eof = false;
    char line[kMaxLine + 1];
    u32 lineLen = 0;
    u32 failure = 0;  // the error of a read that failed before the list's end

    // The next non-empty line into line[]; false at the end or when a read failed.
    bool NextLine() {
        lineLen = 0;
        for (;;) {
            if (bufPos == bufLen) {
                if (eof) break;
                u32 got = 0;
                if (!SPakReadFile(file, buffer, kListBuffer, &got) && PakLastError() != SPAK_ERROR_HANDLE_EOF) {
                    failure = PakLastError();
                    got = 0;
                }
                // A short read marks the end, and so does a failed one, which sets got to 0.
                // Callers must therefore look at failure once NextLine returns false.
                if (got < kListBuffer) eof = true;
                bufLen = got;
                bufPos = 0;
                if (!got) break;
            }
            // Unsigned, so that bytes from 128 up do not count as below 33.
            u8 c = buffer[bufPos++];
            if (c == '\r' || c == '\n') {
                if (lineLen) break;
                continue;
            }
            if (lineLen == 0 && c < 33) continue;
            // Further bytes are consumed but dropped: a 300-byte line gives one name of 255 bytes,
            // not two names.
            if (lineLen < kMaxLine) line[lineLen++] = static_cast<char>(c);
        }
        line[lineLen] = 0;
        // A last line without a line break still counts; the call after it finds eof and returns
        // false.
        return lineLen != 0;
    }
};

namespace {

SPAKListFileCache* OpenList(SPAKArchive* ar, const char* listPath) {
    SPAKFileHandle* f = nullptr;
    bool disk = listPath && *listPath;
    if (!SPakOpenFileEx(ar, disk ? listPath : SPAK_LISTFILE_NAME, disk ? SPAK_OPEN_LOCAL_FILE : SPAK_OPEN_BY_NAME, &f, 0)) {
        return nullptr;
    }
    SPAKListFileCache* c = new (std::nothrow) SPAKListFileCache;
    if (!c) {
        // Closed before the error is set, so that closing cannot replace the code.
        SPakCloseFile(f);
        PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    c->file = f;
    return c;
}

void CloseList(SPAKListFileCache* c) {
    SPakCloseFile(c->file);
    delete c;
}

bool SearchNext(SPAKSearch* s, SPAK_FIND_DATA* data) {
    SPAKArchive* ar = s->archive;
    if (!ar->names) return false;
    const u32 n = ar->HashSize();
    for (u32 i = s->nextIndex; i < n; ++i) {
        const SPAKHashEntry* e = &ar->hashTable[i];
        const SPAKNameRec* rec = ar->names[i];
        if (e->blockIndex >= ar->BlockCount() || !IsRealName(rec)) continue;
        if (!SPakInnerCheckWildCard(rec->name, s->mask)) continue;
        // Skips adjacent entries with the same check codes, so that one name with several entries
        // in a row is reported once.
        u32 next = i + 1;
        while (next < n && ar->hashTable[next].name1 == e->name1 && ar->hashTable[next].name2 == e->name2) ++next;
        s->nextIndex = next;
        const SPAKBlockEntry& be = ar->blockTable[e->blockIndex];
        std::memset(data->fileName, 0, sizeof(data->fileName));
        // At most 255 bytes go into the zeroed 256-byte field, so it stays terminated.
        std::memcpy(data->fileName, rec->name, rec->length < 255 ? rec->length : 255);
        data->plainName = PlainName(data->fileName);
        data->fileSize = be.fileSize;
        data->flags = be.flags;
        data->blockIndex = e->blockIndex;
        data->storedSize = be.storedSize;
        return true;
    }
    // Parks the search at the end, so that further calls fail at once.
    s->nextIndex = n;
    return false;
}

}  // namespace

bool PakCreateNameTable(SPAKArchive* ar) {
    if (ar->names) return true;
    // One slot for each hash entry, at the same index; zeroed means no name known.
    ar->names = static_cast<SPAKNameRec**>(std::calloc(ar->HashSize(), sizeof(SPAKNameRec*)));
    return ar->names != nullptr;
}

void PakFreeNameTable(SPAKArchive* ar) {
    if (!ar->names) return;
    for (u32 i = 0; i < ar->HashSize(); ++i) PakReleaseNameSlot(ar, i);
    std::free(ar->names);
    ar->names = nullptr;
}

SPAKNameRec* PakNewNameRec(const char* name, size_t len) {
    SPAKNameRec* r = static_cast<SPAKNameRec*>(std::malloc(sizeof(SPAKNameRec) + len));
    if (!r) return nullptr;
    // One reference suits a record with a single slot; AttachName resets the count and does its
    // own. The name needs no terminator, since len bounds the copy.
    r->refs = 1;
    r->length = static_cast<u32>(len);
    std::memcpy(r->name, name, len);
    r->name[len] = 0;
    return r;
}

void PakReleaseNameSlot(SPAKArchive* ar, u32 index) {
    SPAKNameRec*& slot = ar->names[index];
    // The record goes with its last slot; the deleted marker is only cleared.
    if (IsRealName(slot) && --slot->refs == 0) std::free(slot);
    slot = nullptr;
}

bool SPakInnerSListFileCreateNode(SPAKArchive* ar, SPAKHashEntry* entry, const char* name) {
    if (!ar->names) return true;
    // The slot index comes from the pointer difference, so entry must point into this archive's
    // hash table.
    SPAKNameRec*& slot = ar->names[entry - ar->hashTable];
    // A name already known stays, and its record may be shared with other slots.
    if (IsRealName(slot)) return true;
    SPAKNameRec* r = PakNewNameRec(name, std::strlen(name));
    if (!r) return false;
    slot = r;
    return true;
}

SPAKHashEntry* SPakInnerFindFreeHashEntry(SPAKArchive* ar, const SPAK_FILE_HASH_CODES* codes, SPAKHashEntry* previous) {
    const u32 mask = ar->HashSize() - 1;
    const u32 start = codes->hashBase & mask;
    u32 i = start, walk = 0;
    SPAKHashEntry* e = nullptr;
    do {
        // Takes the first deleted or empty entry on the probe path. With 8 entries and hashBase 14
        // the walk starts at 6; if 6 and 7 are taken it wraps to 0 and walk is 2.
        if (ar->hashTable[i].blockIndex >= SPAK_HASH_ENTRY_DELETED) {
            e = &ar->hashTable[i];
            break;
        }
        ++walk;
        i = (i + 1) & mask;
    } while (i != start);
    if (!e) return nullptr;
    // Copied before the entry is overwritten, so that a caller can put it back.
    if (previous) *previous = *e;
    if (walk > ar->maxWalk) ar->maxWalk = walk;
    ar->walkSum += walk;
    ++ar->claims;
    // Reuses the first unused block, else names the index just past the table. The block is not
    // marked here: a second claim before SPAK_FILE_EXISTS is set on it would get the same index.
    u32 block = ar->BlockCount();
    for (u32 b = 0; b < ar->BlockCount(); ++b) {
        if (!(ar->blockTable[b].flags & SPAK_FILE_EXISTS)) {
            block = b;
            break;
        }
    }
    e->hashBase = codes->hashBase;
    e->name1 = codes->name1;
    e->name2 = codes->name2;
    e->blockIndex = block;
    // The old name or deleted marker belongs to the entry's former file.
    if (ar->names) PakReleaseNameSlot(ar, i);
    return e;
}

u32 SPakInnerAddListFile(SPAKArchive* ar, const char* listPath) {
    if (!ar->names) return 1;
    SPAKListFileCache* c = OpenList(ar, listPath);
    if (!c) return 0;
    bool ok = true;
    while (ok && c->NextLine()) ok = AttachName(ar, c->line, c->lineLen);
    // Read out before CloseList deletes the cache.
    const u32 failure = c->failure;
    CloseList(c);
    // These two are attached whether or not the list names them.
    if (ok) ok = AttachName(ar, SPAK_LISTFILE_NAME, std::strlen(SPAK_LISTFILE_NAME));
    if (ok) ok = AttachName(ar, SPAK_ATTRIBUTES_NAME, std::strlen(SPAK_ATTRIBUTES_NAME));
    // AttachName fails for lack of memory alone, so the code is certain.
    if (!ok) return PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    // A list that could not be read to its end gave only some of its names.
    return failure ? PakFail(failure) : 1;
}

u32 SPakArchiveAddListFile(SPAKArchive* ar, const char* listFile) {
    if (!PakArchiveValid(ar) || !listFile || !*listFile) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    return SPakInnerAddListFile(ar, listFile);
}

SPAKSearch* SPakFindFirstFile(SPAKArchive* ar, const char* mask, SPAK_FIND_DATA* data, const char* listFile) {
    if (!PakArchiveValid(ar) || !mask || !data || std::strlen(mask) > 255) {
        PakFail(SPAK_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The added names stay in the archive's table after the search ends.
    if (listFile && *listFile && !SPakInnerAddListFile(ar, listFile)) return nullptr;
    SPAKSearch* s = new (std::nothrow) SPAKSearch;
    if (!s) {
        PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    s->archive = ar;
    s->nextIndex = 0;
    std::strcpy(s->mask, mask);
    // A first search without a match leaves no handle to close.
    if (!SearchNext(s, data)) {
        delete s;
        PakFail(SPAK_ERROR_NO_MORE_FILES);
        return nullptr;
    }
    return s;
}

u32 SPakFindNextFile(SPAKSearch* search, SPAK_FIND_DATA* data) {
    if (!search || !PakArchiveValid(search->archive) || !data) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    // The search stays allocated at its end; SPakFindClose is still needed.
    if (!SearchNext(search, data)) return PakFail(SPAK_ERROR_NO_MORE_FILES);
    return 1;
}

u32 SPakFindClose(SPAKSearch* search) {
    // Looks into the archive, so a search has to be closed before its archive.
    if (!search || !PakArchiveValid(search->archive)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    delete search;
    return 1;
}

SPAKListFileCache* SPakListFileFindFirstFile(SPAKArchive* ar, const char* listFile, const char* mask,
                                             SPAK_FIND_DATA* data) {
    // A list on disk can be searched without an archive; the archive's own list cannot.
    if (!mask || !data || std::strlen(mask) > 255 || (!PakArchiveValid(ar) && !(listFile && *listFile))) {
        PakFail(SPAK_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SPAKListFileCache* c = OpenList(ar, listFile);
    if (!c) return nullptr;
    std::strcpy(c->mask, mask);
    // The search fills in only the two name fields, so the others read as zero.
    std::memset(data, 0, sizeof(*data));
    if (!SPakListFileFindNextFile(c, data)) {
        // Closing may change errno, so the failed search's value is put back.
        int e = errno;
        CloseList(c);
        errno = e;
        return nullptr;
    }
    return c;
}

u32 SPakListFileFindNextFile(SPAKListFileCache* c, SPAK_FIND_DATA* data) {
    if (!c || !data) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    while (c->NextLine()) {
        if (!SPakInnerCheckWildCard(c->line, c->mask)) continue;
        // Takes the terminator along: at most 255 + 1 bytes, which just fits fileName.
        std::memcpy(data->fileName, c->line, c->lineLen + 1);
        data->plainName = PlainName(data->fileName);
        return 1;
    }
    return PakFail(c->failure ? c->failure : SPAK_ERROR_NO_MORE_FILES);
}

u32 SPakListFileFindClose(SPAKListFileCache* c) {
    if (!c) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    CloseList(c);
    return 1;
}

u32 SPakStaticsHashCollision(SPAKArchive* ar, u32* longest, float* mean) {
    if (!PakArchiveValid(ar)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    if (longest) *longest = ar->maxWalk;
    // Walks of 0, 2 and 1 give a longest of 2 and a mean of 1.0; without claims the mean is 0, not
    // a division by zero.
    if (mean) *mean = ar->claims ? static_cast<float>(ar->walkSum) / static_cast<float>(ar->claims) : 0.0f;
    return 1;
}
