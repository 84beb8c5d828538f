// Helpers of the pak tests: content patterns and one-call archive building and reading.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pak/pak_operations.h"
#include "platform/utility.h"
#include "tests/support/test_support.h"

namespace paktest {

// Bytes that differ at every position and between seeds, so misplaced data shows.
inline std::string Pattern(size_t n, u32 seed = 1) {
    std::string s(n, '\0');
    u32 x = seed * 2654435761u + 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 23);
    }
    return s;
}

// Reads a whole file of an open archive; "<missing>" when it does not open.
inline std::string ReadAll(SPAKArchive* ar, const char* name) {
    SPAKFileHandle* f = nullptr;
    if (!SPakOpenFileEx(ar, name, SPAK_OPEN_BY_NAME, &f, 0)) return "<missing>";
    std::string s(SPakGetFileSize(f, nullptr), '\0');
    u32 got = 0;
    u32 ok = SPakReadFile(f, s.data(), static_cast<u32>(s.size()), &got);
    SPakCloseFile(f);
    if (!ok && !s.empty()) return "<short>";
    s.resize(got);
    return s;
}

inline u32 LastError() { return static_cast<u32>(SGetLastError()); }

// Creates an archive with attributes and the given files (name, content, add flags), saves and closes it.
struct FileSpec {
    std::string name;
    std::string content;
    u32 flags;
};

inline bool BuildArchive(const orvtest::TempDir& dir, const std::string& path, const std::vector<FileSpec>& files,
                         u32 hashSize = 64) {
    SPAKArchive* ar = nullptr;
    if (!SPakCreateArchiveEx(path.c_str(), SPAK_CREATE_ALWAYS | SPAK_CREATE_LARGE | SPAK_CREATE_ATTRIBUTES, hashSize, &ar)) {
        return false;
    }
    int i = 0;
    for (const FileSpec& f : files) {
        std::string src = dir.file("src" + std::to_string(i++));
        orvtest::WriteFile(src, f.content);
        if (!SPakAddFile(ar, src.c_str(), f.name.c_str(), f.flags)) {
            SPakCloseArchive(ar);
            return false;
        }
    }
    return SPakCloseArchive(ar) == 1;
}

}  // namespace paktest
