#include "core/content_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "core/server_core.h"
#include "logging/logic_loger.h"

namespace {

std::mutex g_mu;
std::set<std::string> g_logged;

void LogOnce(const char* fmt) {
    {
        std::lock_guard<std::mutex> g(g_mu);
        if (!g_logged.insert(fmt).second) return;
    }
    std::string line = std::string("Content text does not match its values: ") + fmt;
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line.c_str(), 0, 1);
}

// A text refused: out is the text as it stands, and 0.
u32 Refuse(const char* fmt, char* out, u32 size) {
    const size_t len = std::min<size_t>(std::strlen(fmt), size - 1);
    std::memcpy(out, fmt, len);
    out[len] = 0;
    LogOnce(fmt);
    return 0;
}

// The conversion at p (just past its '%'): its end, and its kind letter; null for one of no known kind.
const char* Conversion(const char* p, char* kind) {
    while (*p == '-' || *p == '0' || *p == '+' || *p == ' ') ++p;
    for (int d = 0; d < 2 && *p >= '0' && *p <= '9'; ++d) ++p;
    switch (*p) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'c': case 's':
            *kind = *p;
            return p;
        default:
            return nullptr;
    }
}

// A bare %d: the number's decimal digits in out (at least 12 bytes), their count.
size_t Decimal(i32 v, char* out) {
    char digits[12];
    size_t n = 0;
    u32 m = v < 0 ? 0u - static_cast<u32>(v) : static_cast<u32>(v);
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m);
    size_t at = 0;
    if (v < 0) out[at++] = '-';
    while (n) out[at++] = digits[--n];
    return at;
}

}  // namespace

u32 SFormatContentText(const char* fmt, const SContentArg* args, u32 n, char* out, u32 size) {
    if (!out || size == 0) return 0;
    if (!fmt) fmt = "";
    // First pass: check every conversion against its value's kind; second: format.
    u32 used = 0;
    for (const char* p = std::strchr(fmt, '%'); p; p = std::strchr(p + 1, '%')) {
        ++p;
        if (*p == '%') continue;
        char kind = 0;
        const char* end = Conversion(p, &kind);
        if (!end || used >= n || (kind == 's') != (args[used].isText != 0)) return Refuse(fmt, out, size);
        p = end;
        ++used;
    }
    if (used != n) return Refuse(fmt, out, size);
    char piece[64];
    u32 at = 0, arg = 0;
    auto put = [&](const char* s, size_t len) {
        const size_t room = size - 1 - at;
        const size_t k = len < room ? len : room;
        std::memcpy(out + at, s, k);
        at += static_cast<u32>(k);
    };
    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            if (!q) q = p + std::strlen(p);
            put(p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        if (p[1] == '%') {
            put("%", 1);
            p += 2;
            continue;
        }
        char kind = 0;
        const char* end = Conversion(p + 1, &kind);
        const SContentArg& a = args[arg++];
        const bool bare = end == p + 1;
        if (a.isText && bare) {
            put(a.text, std::strlen(a.text));
        } else if (bare && (kind == 'd' || kind == 'i')) {
            put(piece, Decimal(a.num, piece));
        } else {
            // Flags or a width: the C library formats it from the conversion as written.
            const size_t specLen = static_cast<size_t>(end - p + 1);
            char shortSpec[32];
            std::string longSpec;
            const char* spec = shortSpec;
            if (specLen < sizeof shortSpec) {
                std::memcpy(shortSpec, p, specLen);
                shortSpec[specLen] = 0;
            } else {
                longSpec.assign(p, specLen);
                spec = longSpec.c_str();
            }
            if (a.isText) {
                // Straight into the room left, cut as a copy would be.
                const int k = std::snprintf(out + at, size - at, spec, a.text);
                if (k > 0) at += static_cast<u32>(std::min<size_t>(static_cast<size_t>(k), size - 1 - at));
            } else {
                const int k = std::snprintf(piece, sizeof piece, spec, a.num);
                if (k > 0) put(piece, std::min<size_t>(static_cast<size_t>(k), sizeof piece - 1));
            }
        }
        p = end + 1;
    }
    out[at] = 0;
    return 1;
}

u32 SFormatContentText(const char* fmt, const i32* args, u32 n, char* out, u32 size) {
    // Content texts carry a handful of numbers; more are refused like a mismatch.
    constexpr u32 kMost = 16;
    if (!out || size == 0) return 0;
    if (n > kMost) return Refuse(fmt ? fmt : "", out, size);
    SContentArg vals[kMost];
    for (u32 i = 0; i < n; ++i) vals[i] = SContentArg(args[i]);
    return SFormatContentText(fmt, vals, n, out, size);
}
