// The in-memory state of an open archive, a file handle and a search, shared by the pak implementation files.
// Callers outside pak/ hold these only as opaque pointers through pak/pak_operations.h.
#pragma once
#include "pak/pak_common.h"

// A name kept for one or more hash entries with the same two check codes.
struct SPAKNameRec {
    u32 refs;
    u32 length;
    char name[1];  // length characters and a zero
};

// The name table slot meaning "this entry's name was deleted".
SPAKNameRec* const SPAK_NAME_DELETED = reinterpret_cast<SPAKNameRec*>(static_cast<uintptr_t>(1));

struct SPAKAttr {
    u32 version;
    u32 flags;
    u32* crc32;      // N entries each, or null when the flag is clear
    u64* fileTime;
    u8* md5;         // 16 x N
    u8* extVersion;  // 20 x N
};

constexpr u32 SPAK_ARCHIVE_CHANGED = 0x1;
constexpr u32 SPAK_ARCHIVE_NO_NAMES = 0x4;

struct SPAKArchive {
    char path[256];
    int fd = -1;
    bool writable = false;
    u64 archiveStart = 0;
    u64 hashTableAbs = 0, blockTableAbs = 0, hiTableAbs = 0;
    u64 fileLength = 0;  // the archive file's length; kept current by writes
    u32 blockSize = 0;
    SPAKHeader header{};
    SPAKHashEntry* hashTable = nullptr;  // N entries
    SPAKBlockEntry* blockTable = nullptr;
    u16* hiTable = nullptr;
    SPAKAttr* attr = nullptr;
    SPAKNameRec** names = nullptr;  // one slot per hash entry, or null: no name table
    u32 flags = 0;
    bool tablesOnDisk = false;  // the header on disk names complete tables: a save must not write over them
    u32 maxWalk = 0;
    u64 walkSum = 0;
    u32 claims = 0;

    u32 HashSize() const { return header.hashTableSize; }
    u32 BlockCount() const { return header.blockTableSize; }
    u32 DataStart() const { return header.headerSize + 34 * header.hashTableSize; }
    u64 BlockPos(u32 i) const { return blockTable[i].filePos | (hiTable ? static_cast<u64>(hiTable[i]) << 32 : 0); }
};

struct SPAKFileHandle {
    int diskFd = -1;       // a disk file opened through the handle type
    int privateFd = -1;    // the handle's own descriptor of the archive file, or -1
    SPAKArchive* archive = nullptr;
    SPAKHashEntry* hashEntry = nullptr;
    SPAKBlockEntry* blockEntry = nullptr;
    u32 hashIndex = 0, blockIndex = 0;
    u32 fileKey = 0;
    bool scrambled = false;  // known (or found) to be scrambled
    bool sectored = false;   // stored in sectors behind an offset table
    u32 position = 0;
    u64 rawFilePos = 0;      // relative to the archive start
    u64 filePos = 0;         // absolute
    u32 fileSize = 0, storedSize = 0, flags = 0;
    u32* sectorOffsets = nullptr;  // sectorCount + 2 entries
    u32 sectorCount = 0;
    bool sectorsLoaded = false;
    u8* sectorBuffer = nullptr;    // one block plus the method byte
    u8* cache = nullptr;           // one block
    bool cacheValid = false;
    u32 cacheOffset = 0;
    u32* crc32 = nullptr;
    u64* fileTime = nullptr;
    u8* md5 = nullptr;
    u8* extVersion = nullptr;

    int ReadFd() const { return privateFd >= 0 ? privateFd : archive->fd; }
};

struct SPAKSearch {
    SPAKArchive* archive;
    u32 nextIndex;
    char mask[256];
};

// Sets the thread's last error to a pak code and returns 0, so failures read `return PakFail(code);`.
u32 PakFail(u32 code);
// The thread's last error.
u32 PakLastError();

bool PakArchiveValid(const SPAKArchive* ar);
bool PakFileValid(const SPAKFileHandle* f);

// The hash entry of a name or of three codes, or null. Walks as the format's lookup rules say.
SPAKHashEntry* SPakInnerGetHashEntry(SPAKArchive* ar, const char* name);
SPAKHashEntry* SPakInnerGetHashEntryByCode(SPAKArchive* ar, const SPAK_FILE_HASH_CODES* codes);
// Claims a free entry for new codes and gives it a block index; null when the table is full. The entry as it
// was before (empty or deleted) goes to *previous when given, so a failed add can put it back.
SPAKHashEntry* SPakInnerFindFreeHashEntry(SPAKArchive* ar, const SPAK_FILE_HASH_CODES* codes,
                                          SPAKHashEntry* previous = nullptr);

// Whole positioned reads and writes; 1 only when every byte moved.
bool PakPRead(int fd, void* buf, size_t len, u64 pos);
bool PakPWrite(SPAKArchive* ar, const void* buf, size_t len, u64 pos);
// Forces what an archive file was written so far to the disk; false on failure.
bool PakSync(SPAKArchive* ar);
// Called before every write and sync of an archive file, so a test can stop a process at any step of a save.
// Null (the default) in the server.
extern void (*g_pakWriteStepHook)();

// Name table helpers (pak_names.cpp).
bool PakCreateNameTable(SPAKArchive* ar);
void PakFreeNameTable(SPAKArchive* ar);
SPAKNameRec* PakNewNameRec(const char* name, size_t len);
void PakReleaseNameSlot(SPAKArchive* ar, u32 index);
// Gives the entry a name record when it has none; false when out of memory.
bool SPakInnerSListFileCreateNode(SPAKArchive* ar, SPAKHashEntry* entry, const char* name);
// Loads names from the archive's "(listfile)" (listPath null) or a disk list file.
u32 SPakInnerAddListFile(SPAKArchive* ar, const char* listPath);

// Attributes (pak_attributes.cpp).
void PakFreeAttributes(SPAKArchive* ar);
u32 SPakInnerSAttrFileLoad(SPAKArchive* ar);
bool PakCreateAttributes(SPAKArchive* ar);

// Frees an archive's memory and descriptor without saving.
void PakFreeArchive(SPAKArchive* ar);
// The opening steps shared by SPakOpenArchive and SPakCreateArchiveEx.
u32 PakOpenArchiveInner(const char* path, u32 openFlags, bool writable, SPAKArchive** out);
