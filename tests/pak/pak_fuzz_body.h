// One fuzz input: the bytes as an archive file, opened, searched, read whole, verified, checked and reported. Shared by
// the libFuzzer program and by the test that replays the kept inputs.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pak/pak_operations.h"

namespace pakfuzz {

// Reads a file through odd-sized pieces, bounded so that a huge claimed size costs little.
inline void Drain(SPAKFileHandle* f) {
    static u8 buf[70001];
    u32 got = 0, total = 0;
    while (total < (8u << 20) && SPakReadFile(f, buf, sizeof(buf), &got)) total += got;
    SPakSetFilePointer(f, -3, nullptr, SPAK_FILE_END);
    SPakReadFile(f, buf, 10, &got);
    SPakSetFilePointer(f, 131069, nullptr, SPAK_FILE_BEGIN);
    SPakReadFile(f, buf, 9, &got);
}

inline void OneInput(const u8* data, size_t size) {
    int fd = ::memfd_create("pakfuzz", MFD_CLOEXEC);
    if (fd < 0) return;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
    for (u32 flags : {0u, SPAK_OPEN_FORCE_V0}) {
        SPAKArchive* ar = nullptr;
        if (!SPakOpenArchive(path, 0, flags, &ar)) continue;
        u32 count = static_cast<u32>(SPakGetFileInfo(ar, SPAK_INFO_BLOCK_TABLE_SIZE));
        for (u32 i = 0; i < count && i < 64; ++i) {
            SPAKFileHandle* f = nullptr;
            if (!SPakOpenFileEx(ar, reinterpret_cast<const char*>(static_cast<uintptr_t>(i)), SPAK_OPEN_BY_INDEX, &f, i & 1)) {
                continue;
            }
            Drain(f);
            SPakCloseFile(f);
        }
        SPAK_FIND_DATA fd2;
        if (SPAKSearch* s = SPakFindFirstFile(ar, "*", &fd2, nullptr)) {
            int n = 0;
            do SPakVerifyFile(ar, fd2.fileName, SPAK_VERIFY_CRC32 | SPAK_VERIFY_MD5);
            while (++n < 64 && SPakFindNextFile(s, &fd2));
            SPakFindClose(s);
        }
        if (SPAKListFileCache* lc = SPakListFileFindFirstFile(ar, nullptr, "*", &fd2)) {
            int n = 0;
            while (++n < 256 && SPakListFileFindNextFile(lc, &fd2)) {
            }
            SPakListFileFindClose(lc);
        }
        std::string dump;
        SPakDumpFileInfos(ar, dump, nullptr);
        SPakVerifyArchive(ar, dump);
        SPakCloseArchive(ar);
    }
    ::close(fd);
}

}  // namespace pakfuzz
