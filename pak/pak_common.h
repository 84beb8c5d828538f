// The pak archive format: constants, on-disk records, name hashing, the scramblers and the per-sector
// method stage that every reader and writer of archives shares. Everything here is stateless and may be
// called from any thread; the operations on open archives are in pak/pak_operations.h.
#pragma once
#include "platform/base.h"

// ---- error codes, left in the thread's last error (SGetLastError) by every failing pak operation ----
enum : u32 {
    SPAK_ERROR_FILE_NOT_FOUND = 30002,     // no such file in the archive, or no archive file on disk
    SPAK_ERROR_ACCESS_DENIED = 30005,      // "(listfile)" cannot be removed
    SPAK_ERROR_NOT_ENOUGH_MEMORY = 30008,
    SPAK_ERROR_BAD_FORMAT = 30011,         // no header, a table beyond the end, an "(attributes)" too new
    SPAK_ERROR_NO_MORE_FILES = 30018,      // a search found nothing (more)
    SPAK_ERROR_INVALID_DATA = 30031,       // a sector method produced no output
    SPAK_ERROR_HANDLE_EOF = 30038,         // fewer bytes read than asked
    SPAK_ERROR_HASH_FULL = 30039,          // no free hash entry, or the block index would reach N
    SPAK_ERROR_NOT_SUPPORTED = 30050,      // old or foreign header, unknown file flags
    SPAK_ERROR_INVALID_PARAMETER = 30087,  // bad argument or handle
    SPAK_ERROR_DISK_FULL = 30112,          // short write, positions that do not fit, no block entry left
    SPAK_ERROR_ALREADY_EXISTS = 30183,
    SPAK_ERROR_READ_FAULT = 31003,         // a block of a file could not be read (or is damaged)
    SPAK_ERROR_FILE_TOO_LARGE = 31283,     // files of 4 GiB or more
    SPAK_ERROR_FILE_CORRUPT = 31392,       // a table or an attribute array could not be read whole
    SPAK_ERROR_NO_ATTRIBUTE = 35000,       // the archive keeps no such attribute
};

// ---- block entry flags ----
constexpr u32 SPAK_FILE_EXISTS = 0x80000000u;
constexpr u32 SPAK_FILE_ENCRYPT_SYM = 0x00100000u;
constexpr u32 SPAK_FILE_ENCRYPTED = 0x00010000u;
constexpr u32 SPAK_FILE_COMPRESS = 0x00000200u;
constexpr u32 SPAK_FILE_VALID_FLAGS = SPAK_FILE_EXISTS | SPAK_FILE_ENCRYPT_SYM | SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS;
// Any bit of this byte means "stored in sectors behind an offset table".
constexpr u32 SPAK_FILE_SECTOR_MASK = 0x0000FF00u;

// ---- format constants ----
constexpr u32 SPAK_HEADER_MAGIC = 0x1A585156u;  // "VQX" 0x1A
constexpr u32 SPAK_HEADER_SIZE = 68;
constexpr u32 SPAK_HEADER_SIZE_V0 = 36;
constexpr u16 SPAK_FORMAT_VERSION = 3;
constexpr u16 SPAK_DEFAULT_BLOCK_SHIFT = 8;     // 512 << 8 = 131072
constexpr u32 SPAK_HEADER_ALIGN = 512;
constexpr u32 SPAK_MIN_HASH_SIZE = 4;
constexpr u32 SPAK_MAX_HASH_SIZE = 262144;
constexpr u32 SPAK_HASH_ENTRY_EMPTY = 0xFFFFFFFFu;
constexpr u32 SPAK_HASH_ENTRY_DELETED = 0xFFFFFFFEu;
constexpr u32 SPAK_ATTRIBUTES_VERSION = 100;
constexpr u32 SPAK_ATTR_CRC32 = 1, SPAK_ATTR_FILETIME = 2, SPAK_ATTR_MD5 = 4, SPAK_ATTR_EXTVERSION = 8;
constexpr u32 SPAK_ATTR_ALL = 15;
constexpr u32 SPAK_EXT_VERSION_SIZE = 20;
constexpr u32 SPAK_METHOD_STORED = 0x40;        // the only sector method: a copy
constexpr u32 SPAK_SCRAMBLE_TABLE_SIZE = 1280;  // five groups of 256 words

// The two internal files.
#define SPAK_LISTFILE_NAME "(listfile)"
#define SPAK_ATTRIBUTES_NAME "(attributes)"

// The archive header as stored (little-endian, packed to 68 bytes).
#pragma pack(push, 1)
struct SPAKHeader {
    u32 magic;
    u32 headerSize;
    u16 formatVersion;
    u16 blockShift;
    u64 archiveSize;
    u32 hashTablePos;
    u32 blockTablePos;
    u32 hashTableSize;   // N
    u32 blockTableSize;  // entries in use, never above N
    u64 hiBlockTablePos; // 0: no high-position table
    u16 hashTablePosHi;
    u16 blockTablePosHi;
    u8 extVersion[SPAK_EXT_VERSION_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(SPAKHeader) == SPAK_HEADER_SIZE);

struct SPAKHashEntry {
    u32 hashBase;    // full kind-0 hash of the name
    u32 name1;       // kind-1 hash
    u32 name2;       // kind-2 hash
    u32 blockIndex;  // SPAK_HASH_ENTRY_EMPTY / SPAK_HASH_ENTRY_DELETED for unused entries
};
static_assert(sizeof(SPAKHashEntry) == 16);

struct SPAKBlockEntry {
    u32 filePos;     // data position, low 32 bits, relative to the archive start
    u32 storedSize;  // bytes taken in the archive, sector offset table included
    u32 fileSize;    // content size
    u32 flags;
};
static_assert(sizeof(SPAKBlockEntry) == 16);

// The three codes that identify a name in any archive: table position code and the two check codes.
struct SPAK_FILE_HASH_CODES {
    u32 hashBase;
    u32 name1;
    u32 name2;
};

struct SPAKArchive;

// ---- name hashing (case-insensitive over ASCII letters; '/' and '\' differ) ----
// The 1,280-word scramble table, built once at compile time from the documented generator in pak_common.cpp.
const u32* SPakScrambleTable();
// The kind-0..3 hashes of a zero-terminated name.
u32 SPakInnerDecryptHashBaseKey(const char* name);
u32 SPakInnerDecryptName1(const char* name);
u32 SPakInnerDecryptName2(const char* name);
u32 SPakInnerDecryptFileSeed(const char* name);
// The three identifying codes of a name; codes must not be null.
void SPakComputeHashIdentifyCodes(const char* name, SPAK_FILE_HASH_CODES* codes);
// The entry where a name's probe starts (kind-0 hash AND (hashSize - 1)); the full hash goes to *fullHash
// when given. hashSize must be a power of two.
u32 SPakInnerDecryptHashIndex(const char* name, u32 hashSize, u32* fullHash);

// The fixed keys of the two tables (kind-3 hashes of our two key texts).
u32 SPakHashTableKey();
u32 SPakBlockTableKey();

// ---- scramblers; all work in place on whole 32-bit words (1-3 trailing bytes stay as they are) ----
void SPakInnerEncryptPAKBlock(void* data, u32 length, u32 key);
void SPakInnerDecryptPAKBlock(void* data, u32 length, u32 key);
// The alternative scrambler: its own inverse, the key is not used.
void SPakInnerEncryptPAKBlockSym(void* data, u32 length, u32 key);
void SPakInnerDecryptPAKBlockSym(void* data, u32 length, u32 key);
// Tables: count entries of the hash or block table, scrambled with the table's fixed key.
void SPakInnerEncryptHashTable(SPAKHashEntry* table, u32 count);
void SPakInnerDecryptHashTable(SPAKHashEntry* table, u32 count);
void SPakInnerEncryptBlockTable(SPAKBlockEntry* table, u32 count);
void SPakInnerDecryptBlockTable(SPAKBlockEntry* table, u32 count);

// Finds the key that scrambled a sector offset table from its first two stored words, knowing the first plain
// word (the table's size) and that the second plain word is below 65536. Returns 1 and the key in *key.
u32 SPakInnerDetectFileSeed(const u32* stored, u32 plainFirst, u32* key);
// The same from 2 to 16 known leading plain words; returns the key, or 0 for any other count or no key.
u32 SPakInnerDetectFileSeed2(const u32* stored, u32 count, const u32* plain);

// ---- the method-byte stage of one sector ----
// Writes in[0..inLen) through the methods of methodMask into out (capacity *outLen); *outLen becomes the
// output's length. 0 with the error code when the mask is unknown (30087) or a method gives nothing (30031);
// the caller then stores the sector unchanged.
u32 SPakInnerCompCompress(u8* out, u32* outLen, const u8* in, u32 inLen, u32 methodMask, u32 reserved, i32 level);
// Restores one sector of expected length *outLen (the room at out) from in[0..inLen); *outLen becomes the bytes
// produced. 0 with the error code for an unknown method byte (30087), no output (30031) or a size that does
// not fit the room (30031).
u32 SPakInnerCompDecompress(u8* out, u32* outLen, const u8* in, u32 inLen);

// ---- wildcard names: '*' any run, '?' at most one character, case ignored; 1 on a match ----
u32 SPakInnerCheckWildCard(const char* name, const char* mask);
