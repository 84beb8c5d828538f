#include "platform/content_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>

namespace {

std::atomic<SContentFileReader> g_reader{nullptr};

// Makes every missing folder above the file, outermost first.
bool MakeParents(const char* path) {
    std::string p(path);
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] != '/') continue;
        p[i] = 0;
        if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
        p[i] = '/';
    }
    return true;
}

}  // namespace

void SSetContentFileReader(SContentFileReader reader) { g_reader.store(reader, std::memory_order_release); }

u32 SContentFileRead(const char* path, char** text, u32* size) {
    if (!path || !text || !size) return 0;
    SContentFileReader r = g_reader.load(std::memory_order_acquire);
    return r ? r(path, text, size) : SContentFileReadDisk(path, text, size);
}

u32 SContentFileReadDisk(const char* path, char** text, u32* size) {
    if (!path || !text || !size) return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<u64>(st.st_size) >= 0x100000000ull) {
        close(fd);
        return 0;
    }
    u64 len = static_cast<u64>(st.st_size);
    char* buf = new (std::nothrow) char[(len + 4096) & ~u64(4095)];
    if (!buf) {
        close(fd);
        return 0;
    }
    u64 got = 0;
    while (got < len) {
        ssize_t n = read(fd, buf + got, len - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<u64>(n);
    }
    close(fd);
    if (got < len) {
        delete[] buf;
        return 0;
    }
    buf[len] = 0;
    *text = buf;
    *size = static_cast<u32>(len);
    return 1;
}

int SContentFileCreate(const char* path, u32 truncate) {
    if (!path || !*path || !MakeParents(path)) return -1;
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_EXCL);
    return open(path, flags, 0664);
}

u32 SContentFileWriteAll(const char* path, const char* data, u64 len) {
    int fd = SContentFileCreate(path, 1);
    if (fd < 0) return 0;
    u64 done = 0;
    while (done < len) {
        ssize_t n = write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<u64>(n);
    }
    close(fd);
    return done == len ? 1 : 0;
}
