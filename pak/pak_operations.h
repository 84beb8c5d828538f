// Operations on pak archives: opening, reading and searching, then creating, adding, removing, saving and
// combining. Every operation returns 1 (or a handle) on success and 0 (or null) on failure, with one of the
// SPAK_ERROR_* codes of pak/pak_common.h (or the platform's error number for a failed system call) left in
// the calling thread's last error (SGetLastError).
//
// Threads: an archive and its name table belong to one thread at a time for anything that changes them (adding,
// removing, saving, searching with a list file, closing). File handles are independent: several threads may
// read the same archive at once, each through its own handle, since every read is a positioned read.
// A handle must not be used after its archive is closed.
#pragma once
#include <string>

#include "pak/pak_common.h"

struct SPAKArchive;
struct SPAKFileHandle;
struct SPAKSearch;
struct SPAKListFileCache;

// One search result.
struct SPAK_FIND_DATA {
    char fileName[256];
    const char* plainName;  // inside fileName: the part after the last '\', or the whole name
    u32 fileSize;
    u32 flags;
    u32 blockIndex;
    u32 storedSize;
};

// Open flags of SPakOpenArchive; the system itself passes 0.
constexpr u32 SPAK_OPEN_NO_LISTFILE = 0x10000;
constexpr u32 SPAK_OPEN_NO_ATTRIBUTES = 0x20000;
constexpr u32 SPAK_OPEN_FORCE_V0 = 0x40000;

// Scopes of SPakOpenFileEx.
constexpr i32 SPAK_OPEN_BY_NAME = 0;
constexpr i32 SPAK_OPEN_BY_INDEX = 1;   // the name argument carries the block index
constexpr i32 SPAK_OPEN_LOCAL_FILE = -1;

// Seek methods.
constexpr u32 SPAK_FILE_BEGIN = 0, SPAK_FILE_CURRENT = 1, SPAK_FILE_END = 2;

// Checks of SPakVerifyFile.
constexpr u32 SPAK_VERIFY_CRC32 = 1, SPAK_VERIFY_MD5 = 4;

// Codes of SPakGetFileInfo.
enum : u32 {
    SPAK_INFO_HASH_TABLE_SIZE = 2,
    SPAK_INFO_BLOCK_TABLE_SIZE = 3,
    SPAK_INFO_BLOCK_SIZE = 4,
    SPAK_INFO_NUM_FILES = 7,
    SPAK_INFO_HASH_INDEX = 8,
    SPAK_INFO_CODENAME1 = 9,
    SPAK_INFO_CODENAME2 = 10,
    SPAK_INFO_BLOCKINDEX = 12,
    SPAK_INFO_FILE_SIZE = 13,
    SPAK_INFO_COMPRESSED_SIZE = 14,
    SPAK_INFO_FLAGS = 15,
    SPAK_INFO_POSITION = 16,
    SPAK_INFO_KEY = 17,
    SPAK_INFO_KEY_UNFIXED = 18,
};

// Creation dispositions (low 16 bits) and flags of SPakCreateArchiveEx.
constexpr u32 SPAK_CREATE_NEW = 1;
constexpr u32 SPAK_CREATE_ALWAYS = 2;
constexpr u32 SPAK_OPEN_EXISTING = 3;
constexpr u32 SPAK_OPEN_ALWAYS = 4;
constexpr u32 SPAK_CREATE_LARGE = 0x10000;        // 68-byte header, 48-bit positions; without it not reopenable
constexpr u32 SPAK_CREATE_ATTRIBUTES = 0x100000;  // keep "(attributes)"

// Source kinds of SFileAddFileEx.
constexpr u32 SPAK_SOURCE_FILE = 0, SPAK_SOURCE_WAVE = 1, SPAK_SOURCE_ARCHIVE = 2;

// ---------------------------------------------------------------- reading

// Opens an archive read-only; the second argument is ignored. *out is null on failure. The caller owns the
// archive until SPakCloseArchive.
u32 SPakOpenArchive(const char* path, u32 priority, u32 flags, SPAKArchive** out);
// Opens a file by name (scope 0), by block index (scope 1, the index passed in place of the name) or a disk
// file (scope -1). With privateFd set the handle reads through a descriptor of its own. The caller owns *out
// until SPakCloseFile; it must be closed before its archive.
u32 SPakOpenFileEx(SPAKArchive* ar, const char* name, i32 scope, SPAKFileHandle** out, u32 privateFd);
// SPakOpenFileEx by name for the codes of a name (SPakComputeHashIdentifyCodes), so that one hashing of a
// name serves a search through many archives; the same results and errors (30087 for null codes).
u32 SPakOpenFileByCodes(SPAKArchive* ar, const SPAK_FILE_HASH_CODES* codes, SPAKFileHandle** out, u32 privateFd);
// 1 when the name has a hash entry; else 30002 (30087 for an empty name or no archive).
u32 SPakHasFile(SPAKArchive* ar, const char* name);
// The same for the codes of a name (30087 for null codes).
u32 SPakHasFileByCodes(SPAKArchive* ar, const SPAK_FILE_HASH_CODES* codes);
// Reads up to count bytes at the handle's position; *read gets the bytes delivered. 1 only when all count
// bytes came; 30038 when the file ended first, 31003 when a block could not be read.
u32 SPakReadFile(SPAKFileHandle* f, void* buffer, u32 count, u32* read);
// Moves the position (method 0 begin, 1 current, 2 end); a non-zero *high fails. Returns the new position or
// 0xFFFFFFFF. Positions past the end are allowed and read nothing.
u32 SPakSetFilePointer(SPAKFileHandle* f, i32 distance, i32* high, u32 method);
// The position of a file inside an archive; 0 for a disk file, 0xFFFFFFFF for a bad handle.
u32 SPakGetFilePos(SPAKFileHandle* f, u32* high);
// The file size (a disk file's high half through *high); 0xFFFFFFFF for a null handle.
u32 SPakGetFileSize(SPAKFileHandle* f, u32* high);
// Frees the handle and its private descriptor.
u32 SPakCloseFile(SPAKFileHandle* f);
// The archive of a valid handle, else null.
SPAKArchive* SPakGetArchiveFromFile(SPAKFileHandle* f);
// Stored attributes; 35000 when the archive keeps no such array.
u32 SPakGetFileCRC32(SPAKFileHandle* f, u32* crc);
u32 SPakGetFileMD5(SPAKFileHandle* f, u8* buffer, u32 length);  // 16 bytes; 0 without error below 16
u32 SPakGetFileTime(SPAKFileHandle* f, u32* low, u32* high);
u32 SPakReadFileExtVersion(SPAKFileHandle* f, u8* buffer, u32 length);  // 20 bytes; 30087 below 20
// The header's 20-byte extended version; returns 20, or 0.
u32 SPakReadExtVersion(SPAKArchive* ar, u8* buffer, u32 length);
// Single values by code (SPAK_INFO_*); all ones with 30087 for an unknown code or the wrong handle kind.
uintptr_t SPakGetFileInfo(SPAKArchive* ar, u32 code);
uintptr_t SPakGetFileInfo(SPAKFileHandle* f, u32 code);

// Searches the archive's names (after adding the names of an optional disk list file). The caller owns the
// search until SPakFindClose; null with 30018 when nothing matches.
SPAKSearch* SPakFindFirstFile(SPAKArchive* ar, const char* mask, SPAK_FIND_DATA* data, const char* listFile);
u32 SPakFindNextFile(SPAKSearch* search, SPAK_FIND_DATA* data);
u32 SPakFindClose(SPAKSearch* search);
// Searches the lines of a list file ("(listfile)" of the archive when listFile is null or empty).
SPAKListFileCache* SPakListFileFindFirstFile(SPAKArchive* ar, const char* listFile, const char* mask,
                                             SPAK_FIND_DATA* data);
u32 SPakListFileFindNextFile(SPAKListFileCache* cache, SPAK_FIND_DATA* data);
u32 SPakListFileFindClose(SPAKListFileCache* cache);
// Adds the names of a disk list file to the archive's name table.
u32 SPakArchiveAddListFile(SPAKArchive* ar, const char* listFile);
// Collision statistics of hash entry claims since opening.
u32 SPakStaticsHashCollision(SPAKArchive* ar, u32* longest, float* mean);
// Reads the file whole and compares its CRC-32 (checks bit 1) and MD5 (bit 4) with the stored ones; 0 when a
// stored value disagrees or the file cannot be read whole; 1 also when the file cannot be opened.
u32 SPakVerifyFile(SPAKArchive* ar, const char* name, u32 checks);
// Checks everything the format lets the archive be checked against: every hash entry names a file and every file
// is named, every file reads whole and matches its stored CRC-32 and MD5, "(listfile)" reads to its end and names
// only files that exist, and "(attributes)" loads with its exact size. 1 when nothing is wrong; else 0 with one
// line per problem appended to problems.
u32 SPakVerifyArchive(SPAKArchive* ar, std::string& problems);
// Copies a file of the archive to a disk file (created or truncated).
u32 SPakExtractFile(SPAKArchive* ar, const char* name, const char* diskPath);
// Appends the text report of the archive's files to out.
u32 SPakDumpFileInfos(SPAKArchive* ar, std::string& out, const char* listFile);

// ---------------------------------------------------------------- writing

// Creates or opens an archive for writing (disposition and flags as above); the hash table size is brought
// to a power of two in 4..262144. Nothing reaches the disk before the first save.
u32 SPakCreateArchiveEx(const char* path, u32 creation, u32 hashSize, SPAKArchive** out);
// Adds a disk file under a name; SPAK_FILE_EXISTS in flags replaces a file of that name (else 30183).
u32 SPakAddFile(SPAKArchive* ar, const char* diskPath, const char* name, u32 flags);
u32 SPakAddWave(SPAKArchive* ar, const char* diskPath, const char* name, u32 flags, u32 quality);
u32 SFileAddFileEx(SPAKArchive* ar, const char* diskPath, const char* name, u32 flags, u32 quality, u32 sourceKind);
// Removes a file (30005 for "(listfile)", 30002 when absent); its data space stays unused.
u32 SPakRemoveFile(SPAKArchive* ar, const char* name);
// Saves a changed archive: names, attributes, then tables, then header. Every step is attempted; 0 with the
// first error when any failed.
u32 SPakFlushArchive(SPAKArchive* ar);
// Saves (as SPakFlushArchive), then frees the archive even when the save failed; the result reports the save.
// 0 without freeing for an invalid archive.
u32 SPakCloseArchive(SPAKArchive* ar);
// keepNames 0: later saves write an empty name list.
u32 SPakResetArchiveListSaveFlag(SPAKArchive* ar, u32 keepNames);
// Sets the header's extended version (at most 20 bytes); returns the length, or 0.
u32 SPakWriteExtVersion(SPAKArchive* ar, const void* data, u32 length);
// Sets a file's extended-version attribute (at most 20 bytes); 35000 when the archive keeps none.
u32 SPakWriteFileExtVersion(SPAKFileHandle* f, const void* data, u32 length);
// Sets the process-wide data method mask (bits of 0x02, 0x08, 0x10 only).
u32 SPakCompSetDataCompression(u32 mask);
// Copies every file of source into target (fresh positions, target's own keys); 1 when all were copied.
u32 SPakCombineArchive(SPAKArchive* target, SPAKArchive* source);
// Opens both by path, combines, closes both (saving the target); 0 for equal paths.
u32 SPakCombineArchive(const char* targetPath, const char* sourcePath);
