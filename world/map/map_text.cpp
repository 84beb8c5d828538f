/*
 * Turns a text and a list of integers into bounded output in two passes over the text. The first
 * pass only checks and counts conversions, so nothing is written before a mismatch is found; the
 * raw text is then copied out and reported. The second pass relies on that check and gives each
 * conversion its own snprintf call. The set of reported texts is shared by all callers under a
 * mutex.
 */
#include "world/map/map_text.h"

#include <cstdio>
#include <algorithm>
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
        // The lock covers only the set and ends with this block, so the logger is called without
        // it.
        std::lock_guard<std::mutex> g(g_mu);
        if (!g_logged.insert(fmt).second) return;
    }
    std::string line = std::string("Content text does not match its numbers: ") + fmt;
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line.c_str(), 0, 1);
}

void Raw(const char* fmt, char* out, u32 size) {
    const size_t len = std::min<size_t>(std::strlen(fmt), size - 1);
    std::memcpy(out, fmt, len);
    out[len] = 0;
}

}  // namespace

u32 SFormatContentText(const char* fmt, const i32* args, u32 n, char* out, u32 size) {
    if (!out || size == 0) return 0;
    if (!fmt) fmt = "";
    // First pass: check every conversion; second: format.
    u32 used = 0;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-0+ ", *p)) ++p;
        for (int d = 0; d < 2 && *p >= '0' && *p <= '9'; ++d) ++p;
        if (!*p || !std::strchr("diuxXc", *p) || used >= n) {
            Raw(fmt, out, size);
            LogOnce(fmt);
            return 0;
        }
        ++used;
    }
    if (used != n) {
        Raw(fmt, out, size);
        LogOnce(fmt);
        return 0;
    }
    u32 at = 0, arg = 0;
    auto put = [&](const char* s, size_t len) {
        // One byte is kept back for the terminator. With size 8, "Level %d" and 42, "Level "
        // leaves room for 8 - 1 - 6 = 1 character, and out becomes "Level 4".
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
        const char* start = p++;
        while (std::strchr("-0+ ", *p)) ++p;
        for (int d = 0; d < 2 && *p >= '0' && *p <= '9'; ++d) ++p;
        std::string spec(start, static_cast<size_t>(p - start + 1));
        char piece[64];
        const int k = std::snprintf(piece, sizeof piece, spec.c_str(), args[arg++]);
        // snprintf returns the full length even when it cut the piece: %99d gives 99, of which the
        // 63 characters held in piece are copied.
        if (k > 0) put(piece, std::min<size_t>(static_cast<size_t>(k), sizeof piece - 1));
        ++p;
    }
    out[at] = 0;
    return 1;
}
