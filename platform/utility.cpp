#include "platform/utility.h"

#include <execinfo.h>
#include <sys/resource.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Copies at most size - 1 characters of [from, from + n) and a zero.
void CopyCut(char* out, u32 size, const char* from, size_t n) {
    if (n > size - 1) n = size - 1;
    memcpy(out, from, n);
    out[n] = 0;
}

}  // namespace

i32 SStrIsKeyChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 1 : 0;
}

void SStrClearChar(char* text, char c) {
    if (!text) return;
    char* out = text;
    for (char* in = text; *in; ++in)
        if (*in != c) *out++ = *in;
    *out = 0;
}

void SStrClearDupChr(char* text, char c) {
    if (!text) return;
    char* out = text;
    for (char* in = text; *in; ++in)
        if (!(*in == c && out > text && out[-1] == c)) *out++ = *in;
    *out = 0;
}

void SStrReplaceChar(char* text, char from, char to) {
    if (!text) return;
    for (; *text; ++text)
        if (*text == from) *text = to;
}

void SStrToLower(char* text) {
    if (!text) return;
    for (; *text; ++text) *text = static_cast<char>(tolower(static_cast<unsigned char>(*text)));
}

void SStrToUpper(char* text) {
    if (!text) return;
    for (; *text; ++text) *text = static_cast<char>(toupper(static_cast<unsigned char>(*text)));
}

i32 SStrHex(const void* bytes, char* out, i32 count) {
    if (!bytes || !out || count < 0) return 0;
    static const char digits[] = "0123456789ABCDEF";
    const u8* in = static_cast<const u8*>(bytes);
    for (i32 i = 0; i < count; ++i) {
        out[2 * i] = digits[in[i] >> 4];
        out[2 * i + 1] = digits[in[i] & 15];
    }
    out[2 * count] = 0;
    return 2 * count;
}

i64 Satoi64(const char* text) {
    if (!text) return 0;
    while (isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Accumulate as a negative number so that INT64_MIN fits.
    i64 value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        i32 d = *text - '0';
        if (value < (LLONG_MIN + d) / 10) return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 - d;
    }
    if (negative) return value;
    return value == LLONG_MIN ? LLONG_MAX : -value;
}

i32 SStrSplit(const char* text, char separator, char* const* pieces, i32 count, u32 pieceSize) {
    if (!text || !pieces || count < 1 || pieceSize == 0) return 0;
    i32 written = 0;
    const char* start = text;
    while (written < count) {
        if (!pieces[written]) return written;
        const char* end = written == count - 1 ? nullptr : strchr(start, separator);
        if (!end) {
            CopyCut(pieces[written], pieceSize, start, strlen(start));
            return written + 1;
        }
        CopyCut(pieces[written], pieceSize, start, static_cast<size_t>(end - start));
        ++written;
        start = end + 1;
    }
    return written;
}

void SStrPadCopy(char* dst, const char* src, size_t n) {
    if (!dst) return;
    const size_t len = src ? strnlen(src, n) : 0;
    if (len) memcpy(dst, src, len);
    memset(dst + len, 0, n - len);
}

i32 SStrCopyInSec(const char* text, char* out, u32 outSize, char open, char close) {
    if (!out || outSize == 0) return 0;
    out[0] = 0;
    if (!text) return 0;
    const char* from = strchr(text, open);
    if (!from) return 0;
    const char* to = strchr(from + 1, close);
    if (!to) return 0;
    CopyCut(out, outSize, from + 1, static_cast<size_t>(to - from - 1));
    return 1;
}

const char* SStrIsInSec(const char* text, const char* position, char open, char close) {
    if (!text || !position) return nullptr;
    const char* from = strchr(text, open);
    if (!from) return nullptr;
    const char* to = strchr(from + 1, close);
    if (!to) return nullptr;
    return position >= from && position <= to ? to + 1 : nullptr;
}

void SDebugBreak() {
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#else
    raise(SIGTRAP);
#endif
}

i32 SIsDebuging() { return 0; }

i32 SEnableCoreDump() {
    rlimit rl;
    rl.rlim_cur = RLIM_INFINITY;
    rl.rlim_max = RLIM_INFINITY;
    return setrlimit(RLIMIT_CORE, &rl) == 0 ? 1 : 0;
}

void SDebugDump(const char*, const char*, const void*) { SEnableCoreDump(); }

i32 SSetMaxOFCount(u32 n) {
    rlimit rl;
    rl.rlim_cur = n;
    rl.rlim_max = n;
    return setrlimit(RLIMIT_NOFILE, &rl) == 0 ? 1 : 0;
}

i32 SBacktrace(char rows[][SBACKTRACE_ROW_SIZE]) {
    if (!rows) return 0;
    void* frames[SBACKTRACE_ROWS];
    i32 n = backtrace(frames, SBACKTRACE_ROWS);
    if (n <= 0) return 0;
    char** symbols = backtrace_symbols(frames, n);
    for (i32 i = 0; i < n; ++i) {
        const char* s = symbols ? symbols[i] : "?";
        CopyCut(rows[i], SBACKTRACE_ROW_SIZE, s, strlen(s));
    }
    free(symbols);
    return n;
}

void SSetLastError(i32 code) { errno = code; }

i32 SGetLastError() { return errno; }

i32 SGetErrorDesc(i32 code, char* buffer, u32 size) {
    if (!buffer || size == 0) return 0;
    char scratch[256];
    const char* text = strerror_r(code, scratch, sizeof(scratch));
    CopyCut(buffer, size, text, strlen(text));
    return 1;
}
