// Verifying, extracting and reporting the files of an archive.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "pak/pak_archive.h"
#include "pak/pak_operations.h"
#include "pak/pakfile_mgr.h"
#include "platform/crc32.h"
#include "platform/md5.h"

namespace {

constexpr u32 kStep = 65536;

void AppendF(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof(buf) ? static_cast<size_t>(n) : sizeof(buf) - 1);
}

void AppendVersion(std::string& out, const u8* v) {
    i32 w[4];
    std::memcpy(w, v, sizeof(w));
    AppendF(out, "%d.%d.%d.%d", w[0], w[1], w[2], w[3]);
}

}  // namespace

u32 SPakVerifyFile(SPAKArchive* ar, const char* name, u32 checks) {
    if (!PakArchiveValid(ar) || !name || !*name) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    SPAKFileHandle* f = nullptr;
    if (!SPakOpenFileEx(ar, name, SPAK_OPEN_BY_NAME, &f, 0)) return 1;
    static thread_local u8 buf[kStep];
    SCRC32_CONTEX crc;
    SMD5_CONTEX md5;
    SCRC32_Init(&crc);
    SMD5_Init(&md5);
    u32 left = f->fileSize;
    u32 result = 1;
    while (left) {
        u32 want = left < kStep ? left : kStep;
        u32 got = 0;
        if (!SPakReadFile(f, buf, want, &got)) {
            result = 0;
            break;
        }
        SCRC32_Update(&crc, buf, static_cast<i32>(got));
        SMD5_Update(&md5, buf, static_cast<i32>(got));
        left -= got;
    }
    if (result && (checks & SPAK_VERIFY_CRC32) && f->crc32) {
        u32 c;
        SCRC32_Finish(&crc, &c);
        if (c != *f->crc32) result = 0;
    }
    if (result && (checks & SPAK_VERIFY_MD5) && f->md5) {
        u8 d[16];
        SMD5_Finish(&md5, d);
        if (std::memcmp(d, f->md5, 16) != 0) result = 0;
    }
    int e = errno;
    SPakCloseFile(f);
    errno = e;
    return result;
}

u32 SPakExtractFile(SPAKArchive* ar, const char* name, const char* diskPath) {
    if (!PakArchiveValid(ar) || !name || !*name || !diskPath || !*diskPath) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    SPAKFileHandle* f = nullptr;
    if (!SPakOpenFileEx(ar, name, SPAK_OPEN_BY_NAME, &f, 0)) return 0;
    int fd = ::open(diskPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        int e = errno;
        SPakCloseFile(f);
        errno = e;
        return 0;
    }
    static thread_local u8 buf[kStep];
    u32 err = 0;
    for (;;) {
        u32 got = 0;
        if (!SPakReadFile(f, buf, kStep, &got) && PakLastError() != SPAK_ERROR_HANDLE_EOF) {
            err = PakLastError();
            break;
        }
        if (!got) break;
        const u8* p = buf;
        u32 left = got;
        while (left) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = SPAK_ERROR_DISK_FULL;
                break;
            }
            p += n;
            left -= static_cast<u32>(n);
        }
        if (err) break;
    }
    SPakCloseFile(f);
    if (::close(fd) != 0 && !err) err = SPAK_ERROR_DISK_FULL;
    return err ? PakFail(err) : 1;
}

u32 SPakDumpFileInfos(SPAKArchive* ar, std::string& out, const char* listFile) {
    if (!PakArchiveValid(ar)) return PakFail(SPAK_ERROR_INVALID_PARAMETER);
    out += "PakExtVersion=[";
    AppendVersion(out, ar->header.extVersion);
    out += "]\n";
    SPAK_FIND_DATA fd;
    char formatted[256];
    if (listFile && SPakPathFormat256(listFile, formatted, 0)) listFile = formatted;
    SPAKSearch* s = SPakFindFirstFile(ar, "*", &fd, listFile);
    if (!s) return 1;
    do {
        out += "[";
        out += fd.fileName;
        out += "]\n";
        SPAKFileHandle* f = nullptr;
        if (!SPakOpenFileEx(ar, fd.fileName, SPAK_OPEN_BY_NAME, &f, 0)) continue;
        AppendF(out, "LowSize=%u\n", f->fileSize);
        AppendF(out, "HighSize=%u\n", 0u);
        if (f->crc32) AppendF(out, "CRC=%u\n", *f->crc32);
        if (f->md5) {
            char hex[33];
            for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", f->md5[i]);
            AppendF(out, "MD5=%s\n", hex);
        }
        if (f->fileTime) {
            time_t t = static_cast<time_t>(*f->fileTime);
            struct tm tm {};
            localtime_r(&t, &tm);
            AppendF(out, "Data=%d.%d.%d %d:%d:%d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                    tm.tm_sec);
        }
        if (f->extVersion) {
            out += "ExtVersion=[";
            AppendVersion(out, f->extVersion);
            out += "]\n";
        }
        SPakCloseFile(f);
    } while (SPakFindNextFile(s, &fd));
    SPakFindClose(s);
    return 1;
}
