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
    while (*p && std::strchr("-0+ ", *p)) ++p;
    for (int d = 0; d < 2 && *p >= '0' && *p <= '9'; ++d) ++p;
    if (!*p || !std::strchr("diuxXcs", *p)) return nullptr;
    *kind = *p;
    return p;
}

}  // namespace

u32 SFormatContentText(const char* fmt, const SContentArg* args, u32 n, char* out, u32 size) {
    if (!out || size == 0) return 0;
    if (!fmt) fmt = "";
    // First pass: check every conversion against its value's kind; second: format.
    u32 used = 0;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        char kind = 0;
        const char* end = Conversion(p, &kind);
        if (!end || used >= n || (kind == 's') != (args[used].isText != 0)) return Refuse(fmt, out, size);
        p = end;
        ++used;
    }
    if (used != n) return Refuse(fmt, out, size);
    u32 at = 0, arg = 0;
    auto put = [&](const char* s, size_t len) {
        const size_t room = size - 1 - at;
        const size_t k = len < room ? len : room;
        std::memcpy(out + at, s, k);
        at += static_cast<u32>(k);
    };
    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            put(p++, 1);
            continue;
        }
        if (p[1] == '%') {
            put("%", 1);
            p += 2;
            continue;
        }
        char kind = 0;
        const char* end = Conversion(p + 1, &kind);
        const std::string spec(p, static_cast<size_t>(end - p + 1));
        const SContentArg& a = args[arg++];
        if (a.isText) {
            // A text may be longer than any piece: measure, then copy what room is left.
            const int k = std::snprintf(nullptr, 0, spec.c_str(), a.text);
            if (k > 0) {
                std::string piece(static_cast<size_t>(k) + 1, '\0');
                std::snprintf(piece.data(), piece.size(), spec.c_str(), a.text);
                put(piece.data(), static_cast<size_t>(k));
            }
        } else {
            char piece[64];
            const int k = std::snprintf(piece, sizeof piece, spec.c_str(), a.num);
            if (k > 0) put(piece, std::min<size_t>(static_cast<size_t>(k), sizeof piece - 1));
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
