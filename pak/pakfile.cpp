/*
 * Serves reading, writing and positioning through one handle that stands on a disk descriptor, an
 * entry of a pak archive or a mini file. Open or Create picks the source and records it in m_kind
 * together with m_fd or m_source; the other methods branch on that kind, so these fields must
 * change together. Close gives the source back by the route it came from and resets the fields.
 * The functions after the class hash names and read whole files through a temporary handle.
 */
#include "pak/pakfile.h"

#include <cstring>
#include <new>

#include "pak/pak_common.h"
#include "pak/pak_mini.h"
#include "pak/pak_operations.h"
#include "pak/pakfile_mgr.h"
#include "platform/content_file.h"
#include "platform/file.h"

namespace {

constexpr size_t kPathMax = 256;

// The cast is unchecked, so whatever is passed to SSetGlobalPakfileMgr must be an SPakfileMgr.
SPakfileMgr* Manager() { return static_cast<SPakfileMgr*>(SGetGlobalPakfileMgr()); }

}  // namespace

SPakfile::~SPakfile() { Close(); }

u32 SPakfile::OpenDisk(const char* path, SPAKFILE_OPEN_MODE mode) {
    // Only the write bit is tested, so a mode with both bits set opens for writing.
    i32 fd = SFileOpen(path, (mode & SPAKFILE_OPEN_WRITE) ? SFILE_WRITE : SFILE_READ);
    if (fd < 0) return 0;
    m_fd = fd;
    m_kind = KIND_DISK;
    m_open = 1;
    return 1;
}

u32 SPakfile::Create(const char* path, u32 truncate) {
    if (!path || m_open) return 0;
    i32 fd = SContentFileCreate(path, truncate);
    if (fd < 0) return 0;
    m_fd = fd;
    m_kind = KIND_DISK;
    m_open = 1;
    return 1;
}

u32 SPakfile::Open(const char* path, const char* pakName, SPAKFILE_OPEN_MODE mode, u32 privateDescriptor) {
    if (!path || m_open) return 0;
    size_t len = strlen(path);
    // A longer path would be cut into the name of some other file: refuse it.
    if (len >= kPathMax) return 0;
    char copy[kPathMax];
    // len is at most 255 here, so len + 1 takes the closing zero along and still fits.
    memcpy(copy, path, len + 1);
    for (char* p = copy; *p; ++p)
        if (*p == '\\') *p = '/';

    SPakfileMgr* mgr = Manager();
    if (!mgr) return OpenDisk(copy, mode);
    bool localFirst = mgr->IsLocalFirst() != 0;
    if (localFirst && SDirIsExist(copy)) return OpenDisk(copy, mode);
    void* source = nullptr;
    if (mgr->OpenMini(copy, &source)) {
        m_source = source;
        m_kind = KIND_MINI;
        m_open = 1;
        return 1;
    }
    if (mgr->FindFile(copy, pakName, &source, privateDescriptor)) {
        m_source = source;
        // Closing must go to the manager that counted this entry as open, even if another has
        // become the global one since.
        m_mgr = mgr;
        m_kind = KIND_PAK;
        m_open = 1;
        return 1;
    }
    // With local files first the disk was already asked above, so this last attempt belongs to the
    // other order.
    if (localFirst || mgr->IsOnlyInPak(copy)) return 0;
    return OpenDisk(copy, mode);
}

void SPakfile::Close() {
    if (!m_open) return;
    switch (m_kind) {
        case KIND_DISK: SFileClose(m_fd); break;
        case KIND_PAK: m_mgr->CloseFile(m_source); break;
        case KIND_MINI: SPakMiniClose(m_source); break;
        default: break;
    }
    m_fd = -1;
    m_source = nullptr;
    m_mgr = nullptr;
    m_kind = KIND_NONE;
    m_open = 0;
}

u32 SPakfile::GetFileSize(u32* high) {
    if (!m_open) return 0xFFFFFFFFu;
    switch (m_kind) {
        case KIND_DISK: {
            i64 len = SFileGetFileLength(m_fd);
            if (len < 0) return 0xFFFFFFFFu;
            // A length of 5368709120 bytes is split into high 1 and low 1073741824.
            u64 size = static_cast<u64>(len);
            if (high) *high = static_cast<u32>(size >> 32);
            return static_cast<u32>(size);
        }
        case KIND_PAK: {
            u32 h = 0;
            u32 low = SPakGetFileSize(SPakfileMgr::EntryFile(m_source), &h);
            if (high) *high = low == 0xFFFFFFFFu ? 0 : h;
            return low;
        }
        case KIND_MINI:
            if (high) *high = 0;
            return SPakMiniGetFileSize(m_source);
        default: return 0xFFFFFFFFu;
    }
}

u32 SPakfile::SetFilePointer(u32 low, i32* high, SPAKFILE_SET_ORIGIN origin) {
    if (!m_open) return 0xFFFFFFFFu;
    switch (m_kind) {
        case KIND_DISK: {
            // low joins unsigned, so a step back needs high as well: low 0xFFFFFFF6 with *high -1
            // makes -10, while the same low with a null high means 4294967286 bytes forward.
            i64 distance = static_cast<i64>((static_cast<u64>(high ? static_cast<u32>(*high) : 0) << 32) | low);
            i64 pos = SFileSeek(m_fd, static_cast<i32>(origin), distance);
            if (pos < 0) return 0xFFFFFFFFu;
            if (high) *high = static_cast<i32>(static_cast<u64>(pos) >> 32);
            return static_cast<u32>(static_cast<u64>(pos));
        }
        case KIND_PAK:
            return SPakSetFilePointer(SPakfileMgr::EntryFile(m_source), static_cast<i32>(low), high,
                                      static_cast<u32>(origin));
        case KIND_MINI: {
            // The mini call takes a signed 32-bit distance and *high is not read, so low
            // 0xFFFFFFF6 alone means -10. On failure *high keeps the caller's value.
            u32 pos = SPakMiniSetFilePointer(m_source, static_cast<i32>(low), static_cast<u32>(origin));
            if (high && pos != 0xFFFFFFFFu) *high = 0;
            return pos;
        }
        default: return 0xFFFFFFFFu;
    }
}

u32 SPakfile::GetFilePointer(i32* high) {
    if (!m_open) return 0xFFFFFFFFu;
    switch (m_kind) {
        case KIND_DISK: {
            i64 pos = SFileGetPosition(m_fd);
            if (pos < 0) return 0xFFFFFFFFu;
            if (high) *high = static_cast<i32>(static_cast<u64>(pos) >> 32);
            return static_cast<u32>(static_cast<u64>(pos));
        }
        case KIND_PAK: {
            u32 h = 0;
            u32 pos = SPakGetFilePos(SPakfileMgr::EntryFile(m_source), &h);
            if (high) *high = static_cast<i32>(h);
            return pos;
        }
        case KIND_MINI:
            if (high) *high = 0;
            return SPakMiniGetFilePointer(m_source);
        default: return 0xFFFFFFFFu;
    }
}

u32 SPakfile::IsEOF() {
    if (!m_open) return 1;
    if (m_kind == KIND_DISK) return SFileIsEOF(m_fd) ? 1 : 0;
    // Both halves are joined before comparing: position high 1, low 0 lies beyond a size of 4096,
    // which the low halves alone would not show.
    i32 ph = 0;
    u32 sh = 0;
    u32 pl = GetFilePointer(&ph);
    u32 sl = GetFileSize(&sh);
    u64 pos = (static_cast<u64>(static_cast<u32>(ph)) << 32) | pl;
    u64 size = (static_cast<u64>(sh) << 32) | sl;
    return pos >= size ? 1 : 0;
}

u32 SPakfile::ReadFile(void* buffer, u32 length, u32* read) {
    if (read) *read = 0;
    if (!m_open || !buffer) return 0;
    switch (m_kind) {
        case KIND_DISK: {
            // Short reads are repeated until length is reached or SFileRead returns false. Bytes
            // gathered before that count as success: 30 of 100 gives *read 30 and result 1. A
            // length of 0 gives 0.
            u32 done = 0, n = 0;
            while (done < length && SFileRead(m_fd, static_cast<char*>(buffer) + done, length - done, n)) done += n;
            if (read) *read = done;
            return done > 0 ? 1 : 0;
        }
        case KIND_PAK: {
            u32 got = 0;
            u32 ok = SPakReadFile(SPakfileMgr::EntryFile(m_source), buffer, length, &got);
            // The count is passed on even when the call fails, so the caller can see a partial
            // read.
            if (read) *read = got;
            return ok ? 1 : 0;
        }
        case KIND_MINI: return SPakMiniRead(m_source, buffer, length, read);
        default: return 0;
    }
}

u32 SPakfile::WriteFile(const void* buffer, u32 length, u32* written) {
    if (written) *written = 0;
    if (!m_open || m_kind != KIND_DISK || !buffer) return 0;
    u32 n = 0;
    if (!SFileWrite(m_fd, buffer, length, n)) return 0;
    if (written) *written = n;
    return 1;
}

u32 SPakfile::GetFileTimeInfomation(i64& accessTime, i64& modifyTime) {
    if (!m_open || m_kind != KIND_DISK) return 0;
    return SFileGetFileTimeInformation(m_fd, accessTime, modifyTime) ? 1 : 0;
}

IPakfile* SCreatePakfile() { return new (std::nothrow) SPakfile; }

void SFileNameToPakHashCodes(const char* name, u32& a, u32& b, u32& c) {
    SPAK_FILE_HASH_CODES codes{0, 0, 0};
    // A null name is hashed as an empty string. To match the codes FindFile computes, the name
    // must first go through SPakPathFormat256.
    SPakComputeHashIdentifyCodes(name ? name : "", &codes);
    a = codes.hashBase;
    b = codes.name1;
    c = codes.name2;
}

u32 SPakfileReadWholeTo(const char* path, char* (*take)(void* ctx, u32 size), void* ctx, char** text, u32* size) {
    if (!path || !take || !text || !size) return 0;
    SPakfile f;
    if (!f.Open(path, nullptr, SPAKFILE_OPEN_READ, 1)) return 0;
    u32 high = 0;
    u32 len = f.GetFileSize(&high);
    // The size and the read length are 32-bit values, so a file of 4 GiB or more is refused.
    if (len == 0xFFFFFFFFu || high != 0) return 0;
    char* buf = take(ctx, len);
    if (!buf) return 0;
    u32 got = 0;
    // An empty file skips the read, because ReadFile answers 0 for a disk read of no bytes and
    // that would look like a failure.
    if (len > 0 && (!f.ReadFile(buf, len, &got) || got != len)) return 0;
    f.Close();
    buf[len] = 0;
    *text = buf;
    *size = len;
    return 1;
}

namespace {

char* TakeWhole(void* ctx, u32 size) {
    // Rounds up to 4096-byte blocks with at least one byte left for the closing zero: 4095 gives
    // 4096, 4096 gives 8192. The sum is made in 64 bits so that a size near 4 GiB does not wrap.
    char* buf = new (std::nothrow) char[(static_cast<u64>(size) + 4096) & ~u64(4095)];
    *static_cast<char**>(ctx) = buf;
    return buf;
}

}  // namespace

u32 SPakfileReadWhole(const char* path, char** text, u32* size) {
    // On success *text is this same block and the caller frees it with delete[]. On failure it is
    // freed here; it is still null if the read ended before asking for room.
    char* buf = nullptr;
    if (SPakfileReadWholeTo(path, TakeWhole, &buf, text, size)) return 1;
    delete[] buf;
    return 0;
}
