/*
 * Reads and writes single content files whose last 32 bytes describe the bytes before them.
 * Opening checks those bytes against the file's length and keeps a copy in the handle; reads,
 * end-relative seeks and the checksum run then take the content size from that copy. Writing runs
 * the other way: create, write the content, set the trailer fields, and flush last, because a
 * flush puts the copy wherever the position stands. The descriptor's own position is the one
 * cursor, so reads, writes, flushes and checksum runs all move it.
 */
#include "pak/pak_mini.h"

#include <cstring>
#include <new>

#include "platform/crc32.h"
#include "platform/file.h"

namespace {

constexpr u32 kMagic = 0x4D565158u;  // "XQVM"

#pragma pack(push, 1)
// Goes to and from disk as raw bytes, so field order and packing are the file format: 4 + 16 + 4 +
// 4 + 4 = 32.
struct Trailer {
    u32 magic;
    SVERSION version;
    u32 size;
    u32 one;
    u32 crc;
};
#pragma pack(pop)
static_assert(sizeof(Trailer) == SPAK_MINI_TRAILER_SIZE);

struct MiniHandle {
    i32 fd;
    Trailer trailer;
    // Set by content writes and SPakMiniInfo, cleared by a complete flush; closing does not look
    // at it.
    u32 changed;
};

MiniHandle* H(void* mini) { return static_cast<MiniHandle*>(mini); }

// Reads until count bytes or the end; the bytes delivered.
u32 ReadAll(i32 fd, void* buf, u32 count) {
    // One call may deliver less than asked, so the loop goes on from where the last one stopped.
    u32 done = 0, n = 0;
    while (done < count && SFileRead(fd, static_cast<char*>(buf) + done, count - done, n)) done += n;
    return done;
}

u32 WriteAll(i32 fd, const void* buf, u32 count) {
    u32 done = 0, n = 0;
    while (done < count && SFileWrite(fd, static_cast<const char*>(buf) + done, count - done, n)) done += n;
    return done;
}

i64 Position(i32 fd) { return SFileGetPosition(fd); }

}  // namespace

void* SPakMiniOpen(const char* path) {
    if (!path) return nullptr;
    i32 fd = SFileOpen(path, SFILE_READ);
    if (fd < 0) return nullptr;
    i64 len = SFileGetFileLength(fd);
    Trailer t;
    // The length test comes first so that the subtraction cannot go negative and the size fits 32
    // bits. A 1032-byte file must record 1000. The last seek returns to the content's start.
    if (len < static_cast<i64>(SPAK_MINI_TRAILER_SIZE) || len >= 0x100000000ll ||
        SFileSeek(fd, 0, len - SPAK_MINI_TRAILER_SIZE) < 0 || ReadAll(fd, &t, sizeof(t)) != sizeof(t) ||
        t.magic != kMagic || t.size != static_cast<u64>(len) - SPAK_MINI_TRAILER_SIZE || SFileSeek(fd, 0, 0) != 0) {
        SFileClose(fd);
        return nullptr;
    }
    MiniHandle* h = new (std::nothrow) MiniHandle{fd, t, 0};
    // Without a handle nobody else could close the descriptor.
    if (!h) SFileClose(fd);
    return h;
}

void* SPakMiniCreate(const char* path) {
    if (!path) return nullptr;
    i32 fd = SFileCreate(path, SFILE_TRUNC);
    if (fd < 0) return nullptr;
    MiniHandle* h = new (std::nothrow) MiniHandle{fd, Trailer{kMagic, SVERSION{0, 0, 0, 0}, 0, 1, 0}, 0};
    if (!h) SFileClose(fd);
    return h;
}

u32 SPakMiniRead(void* mini, void* buffer, u32 count, u32* read) {
    if (read) *read = 0;
    MiniHandle* h = H(mini);
    if (!h || !buffer) return 0;
    i64 pos = Position(h->fd);
    // Stops at the recorded size, so trailer bytes never pass as content: with size 1000 and
    // position 990, a request for 100 gives 10.
    if (pos < 0 || pos >= static_cast<i64>(h->trailer.size)) return 0;
    u64 left = h->trailer.size - static_cast<u64>(pos);
    if (count > left) count = static_cast<u32>(left);
    u32 got = ReadAll(h->fd, buffer, count);
    if (read) *read = got;
    return got > 0 ? 1 : 0;
}

u32 SPakMiniWrite(void* mini, const void* buffer, u32 count, u32* written) {
    if (written) *written = 0;
    MiniHandle* h = H(mini);
    if (!h || !buffer) return 0;
    u32 put = WriteAll(h->fd, buffer, count);
    if (written) *written = put;
    // A partial write also counts as success; callers have to compare *written with count.
    if (put) h->changed = 1;
    return put > 0 ? 1 : 0;
}

u32 SPakMiniFlush(void* mini) {
    MiniHandle* h = H(mini);
    // The position must stand at the end of the content here, as it does after writing it in
    // sequence.
    if (!h || WriteAll(h->fd, &h->trailer, sizeof(h->trailer)) != sizeof(h->trailer)) return 0;
    h->changed = 0;
    return 1;
}

u32 SPakMiniGetFilePointer(void* mini) {
    MiniHandle* h = H(mini);
    if (!h) return 0;
    i64 pos = Position(h->fd);
    return pos < 0 ? 0xFFFFFFFFu : static_cast<u32>(pos);
}

u32 SPakMiniSetFilePointer(void* mini, i32 distance, u32 origin) {
    MiniHandle* h = H(mini);
    if (!h) return 0;
    i64 base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = Position(h->fd); break;
        // Counts from the content's end, not the file's: size 1000 and distance -10 give 990.
        case 2: base = h->trailer.size; break;
        default: return 0xFFFFFFFFu;
    }
    i64 target = base + distance;
    // A negative base means the current position could not be read.
    if (base < 0 || target < 0 || target > 0xFFFFFFFFll) return 0xFFFFFFFFu;
    if (SFileSeek(h->fd, 0, target) < 0) return 0xFFFFFFFFu;
    return static_cast<u32>(target);
}

u32 SPakMiniGetFileSize(void* mini) {
    MiniHandle* h = H(mini);
    return h ? h->trailer.size : 0;
}

u32 SPakMiniReadVersion(void* mini, SVERSION* version) {
    MiniHandle* h = H(mini);
    if (!version) return 0;
    *version = h ? h->trailer.version : SVERSION{0, 0, 0, 0};
    return h ? 1 : 0;
}

u32 SPakMiniGetCRC(void* mini) {
    MiniHandle* h = H(mini);
    return h ? h->trailer.crc : 0;
}

u32 SPakMiniInfo(void* mini, const SVERSION& version, u32 size, u32 crc) {
    MiniHandle* h = H(mini);
    if (!h) return 0;
    h->trailer.version = version;
    // Taken as given; nothing compares it with the bytes written.
    h->trailer.size = size;
    h->trailer.crc = crc;
    h->changed = 1;
    return 1;
}

u32 SPakMiniChkCRC(void* mini) {
    MiniHandle* h = H(mini);
    if (!h || h->trailer.crc == 0) return 0;
    SCRC32_CONTEX ctx;
    SCRC32_Init(&ctx);
    u64 total = 0;
    if (h->trailer.size > 0) {
        char buf[8191];
        u32 n = 0;
        while (SPakMiniRead(mini, buf, sizeof(buf), &n) && n > 0) {
            SCRC32_Update(&ctx, buf, static_cast<i32>(n));
            total += n;
        }
    }
    // A run that started past the beginning collects fewer bytes and fails here, before any
    // checksum is compared.
    if (total != h->trailer.size) return 0;
    u32 crc = 0;
    SCRC32_Finish(&ctx, &crc);
    return crc == h->trailer.crc ? 1 : 0;
}

u32 SPakMiniChkCRCPath(const char* path) {
    void* mini = SPakMiniOpen(path);
    if (!mini) return 0;
    u32 ok = SPakMiniChkCRC(mini);
    SPakMiniClose(mini);
    return ok;
}

void SPakMiniClose(void* mini) {
    MiniHandle* h = H(mini);
    if (!h) return;
    SFileClose(h->fd);
    delete h;
}
