#include "platform/content_file.h"

#include <atomic>
#include <new>

#include "platform/file.h"

namespace {

std::atomic<SContentFileReader> g_reader{nullptr};

}  // namespace

void SSetContentFileReader(SContentFileReader reader) { g_reader.store(reader, std::memory_order_release); }

u32 SContentFileRead(const char* path, char** text, u32* size) {
    if (!path || !text || !size) return 0;
    SContentFileReader r = g_reader.load(std::memory_order_acquire);
    return r ? r(path, text, size) : SContentFileReadDisk(path, text, size);
}

u32 SContentFileReadDisk(const char* path, char** text, u32* size) {
    if (!path || !text || !size) return 0;
    i32 fd = SFileOpen(path, SFILE_READ);
    if (fd < 0) return 0;
    i64 len = SFileGetFileLength(fd);
    char* buf = len < 0 || len >= 0x100000000ll ? nullptr : new (std::nothrow) char[(static_cast<u64>(len) + 4096) & ~u64(4095)];
    if (!buf) {
        SFileClose(fd);
        return 0;
    }
    u32 want = static_cast<u32>(len);
    u32 got = 0;
    u32 n = 0;
    while (got < want && SFileRead(fd, buf + got, want - got, n)) got += n;
    SFileClose(fd);
    if (got < want) {
        delete[] buf;
        return 0;
    }
    buf[want] = 0;
    *text = buf;
    *size = want;
    return 1;
}

i32 SContentFileCreate(const char* path, u32 truncate) {
    if (!path || !*path) return -1;
    char parent[ORV_MAX_PATH];
    if (SStrParentPath(path, parent, sizeof(parent)) && parent[0] && !SDirCreate(parent, 0)) return -1;
    return SFileCreate(path, truncate ? static_cast<u32>(SFILE_TRUNC) : 0u);
}

u32 SContentFileWriteAll(const char* path, const char* data, u64 len) {
    i32 fd = SContentFileCreate(path, 1);
    if (fd < 0) return 0;
    u64 done = 0;
    u32 n = 0;
    while (done < len) {
        u64 chunk = len - done > 0x40000000u ? 0x40000000u : len - done;
        if (!SFileWrite(fd, data + done, static_cast<u32>(chunk), n)) break;
        done += n;
    }
    SFileClose(fd);
    return done == len ? 1 : 0;
}
