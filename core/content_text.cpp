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

// An integer conversion with at most a '0' flag and a width up to 32 (the shapes colour and id fields use):
// its text in out (at least 48 bytes), its length; 0 when the C library must format it.
size_t Integer(const char* spec, const char* end, char kind, i32 v, char* out) {
    bool zero = false;
    const char* p = spec;
    for (; *p == '0'; ++p) zero = true;
    if (*p == '-' || *p == '+' || *p == ' ') return 0;
    size_t width = 0;
    for (; p < end; ++p) width = width * 10 + static_cast<size_t>(*p - '0');
    if (width > 32) return 0;
    char digits[12];
    size_t n = 0;
    const bool neg = (kind == 'd' || kind == 'i') && v < 0;
    u32 m = neg ? 0u - static_cast<u32>(v) : static_cast<u32>(v);
    if (kind == 'x' || kind == 'X') {
        const char* hex = kind == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        do {
            digits[n++] = hex[m & 15];
            m >>= 4;
        } while (m);
    } else if (kind == 'd' || kind == 'i' || kind == 'u') {
        do {
            digits[n++] = static_cast<char>('0' + m % 10);
            m /= 10;
        } while (m);
    } else {
        return 0;
    }
    const size_t body = n + (neg ? 1 : 0);
    const size_t pad = width > body ? width - body : 0;
    size_t at = 0;
    if (!zero)
        for (size_t i = 0; i < pad; ++i) out[at++] = ' ';
    if (neg) out[at++] = '-';
    if (zero)
        for (size_t i = 0; i < pad; ++i) out[at++] = '0';
    while (n) out[at++] = digits[--n];
    return at;
}

}  // namespace

u32 SFormatContentText(const char* fmt, const SContentArg* args, u32 n, char* out, u32 size) {
    if (!out || size == 0) return 0;
    if (!fmt) fmt = "";
    // One pass that checks each conversion against its value's kind as it formats; a mismatch found on the way
    // replaces what was written by the text as it stands.
    char piece[64];
    u32 at = 0, arg = 0;
    const size_t last = size - 1;
    auto put = [&](const char* s, size_t len) {
        const size_t room = last - at;
        const size_t k = len < room ? len : room;
        std::memcpy(out + at, s, k);
        at += static_cast<u32>(k);
    };
    const char* p = fmt;
    for (;;) {
        const char* q = p;
        while (*q && *q != '%') ++q;
        if (q != p) put(p, static_cast<size_t>(q - p));
        if (!*q) break;
        if (q[1] == '%') {
            put("%", 1);
            p = q + 2;
            continue;
        }
        char kind = 0;
        const char* end = Conversion(q + 1, &kind);
        if (!end || arg >= n || (kind == 's') != (args[arg].isText != 0)) return Refuse(fmt, out, size);
        const SContentArg& a = args[arg++];
        const bool bare = end == q + 1;
        if (a.isText && bare) {
            put(a.text, std::strlen(a.text));
        } else if (bare && (kind == 'd' || kind == 'i')) {
            put(piece, Decimal(a.num, piece));
        } else if (const size_t k = a.isText ? 0 : Integer(q + 1, end, kind, a.num, piece)) {
            put(piece, k);
        } else {
            // Flags or a width: the C library formats it from the conversion as written.
            const size_t specLen = static_cast<size_t>(end - q + 1);
            char shortSpec[32];
            std::string longSpec;
            const char* spec = shortSpec;
            if (specLen < sizeof shortSpec) {
                std::memcpy(shortSpec, q, specLen);
                shortSpec[specLen] = 0;
            } else {
                longSpec.assign(q, specLen);
                spec = longSpec.c_str();
            }
            if (a.isText) {
                // Straight into the room left, cut as a copy would be.
                const int k = std::snprintf(out + at, size - at, spec, a.text);
                if (k > 0) at += static_cast<u32>(std::min<size_t>(static_cast<size_t>(k), last - at));
            } else {
                const int k = std::snprintf(piece, sizeof piece, spec, a.num);
                if (k > 0) put(piece, std::min<size_t>(static_cast<size_t>(k), sizeof piece - 1));
            }
        }
        p = end + 1;
    }
    if (arg != n) return Refuse(fmt, out, size);
    out[at] = 0;
    return 1;
}

void SContentForm::Prepare(const char* fmt, const SContentArg* args, u32 n) {
    m_fmt = fmt ? fmt : "";
    m_count = 0;
    m_values = n;
    m_textMask = 0;
    m_direct = 0;
    if (n > 32) return;
    for (u32 i = 0; i < n; ++i)
        if (args[i].isText) m_textMask |= 1u << i;
    u32 arg = 0;
    for (const char* p = m_fmt;;) {
        const char* q = std::strchr(p, '%');
        const char* runEnd = q ? q : p + std::strlen(p);
        if (runEnd != p) {
            if (m_count == kMaxPieces) return;
            m_pieces[m_count++] = {p, static_cast<u32>(runEnd - p)};
        }
        if (!q) break;
        if (q[1] == '%') {
            // The second '%' as a run of its own: the next search starts past it.
            if (m_count == kMaxPieces) return;
            m_pieces[m_count++] = {q + 1, 1};
            p = q + 2;
            continue;
        }
        char kind = 0;
        const char* end = Conversion(q + 1, &kind);
        if (!end || end != q + 1 || arg >= n) return;
        const bool text = (m_textMask >> arg) & 1u;
        if (text ? kind != 's' : kind != 'd' && kind != 'i') return;
        if (m_count == kMaxPieces) return;
        m_pieces[m_count++] = {nullptr, arg++};
        p = end + 1;
    }
    m_direct = arg == n;
}

u32 SContentForm::Format(const SContentArg* args, u32 n, char* out, u32 size, u32* length) const {
    u32 mask = 0;
    for (u32 i = 0; i < n && i < 32; ++i)
        if (args[i].isText) mask |= 1u << i;
    if (!m_direct || n != m_values || mask != m_textMask || !out || size == 0) {
        const u32 ok = SFormatContentText(m_fmt, args, n, out, size);
        if (length) *length = out && size ? static_cast<u32>(std::strlen(out)) : 0;
        return ok;
    }
    char piece[16];
    const size_t last = size - 1;
    size_t at = 0;
    auto put = [&](const char* s, size_t len) {
        const size_t k = std::min(len, last - at);
        std::memcpy(out + at, s, k);
        at += k;
    };
    for (u32 i = 0; i < m_count && at < last; ++i) {
        const Piece& pc = m_pieces[i];
        if (pc.text) put(pc.text, pc.len);
        else if (args[pc.len].isText) put(args[pc.len].text, std::strlen(args[pc.len].text));
        else put(piece, Decimal(args[pc.len].num, piece));
    }
    out[at] = 0;
    if (length) *length = static_cast<u32>(at);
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
