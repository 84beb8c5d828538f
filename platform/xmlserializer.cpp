/*
 * Builds the document by appending at m_used. The '>' of a new start tag is held back, with
 * m_closed at 0, until text, a child or the end tag follows, so attributes must be set directly
 * after AddElement. m_open keeps offsets into the buffer, and EndElement copies the name from
 * there. The private writers may stop halfway and return 0; the public ones turn that into Fail,
 * which wipes the partial text.
 */
#include "platform/xmlserializer.h"

#include <cstdio>
#include <cstring>

#include "platform/csconv.h"

namespace {

// Null means the character is written as it is. Testing single bytes also works on UTF-8, whose
// multi-byte sequences contain no ASCII bytes.
const char* EscapeOf(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        case '\'': return "&apos;";
        default: return nullptr;
    }
}

}  // namespace

// m_closed starts at 1 because there is no start tag to finish, so the first AddElement writes no
// stray '>'.
SXmlSerialize::SXmlSerialize() : m_heap(nullptr), m_buf(m_inline), m_used(0), m_capacity(kInline) {
    std::memset(m_inline, 0, sizeof(m_inline));
    std::memset(m_open, 0, sizeof(m_open));
    m_depth = 0;
    m_closed = 1;
}

// The delegated constructor leaves a valid inline document first, so the destructor can run even
// if the allocation throws. A size of 256 stays inline, 257 goes to the heap.
SXmlSerialize::SXmlSerialize(u32 size) : SXmlSerialize() {
    if (size > kInline) {
        m_heap = new char[size]();
        m_buf = m_heap;
        m_capacity = size;
    }
}

SXmlSerialize::~SXmlSerialize() { Clear(); }

// Zeroes the whole capacity, not just the first byte: PutChar and CopyText write no terminator and
// rely on the zeros that lie beyond m_used.
void SXmlSerialize::Erase() {
    std::memset(m_buf, 0, m_capacity);
    std::memset(m_open, 0, sizeof(m_open));
    m_used = 0;
    m_depth = 0;
    m_closed = 1;
}

// m_buf and m_capacity must be back on the inline buffer before Erase, which writes through them
// and would otherwise touch freed memory.
void SXmlSerialize::Clear() {
    delete[] m_heap;
    m_heap = nullptr;
    m_buf = m_inline;
    m_capacity = kInline;
    Erase();
}

i32 SXmlSerialize::Fail() {
    Erase();
    return 0;
}

// May fill the very last byte, unlike CopyText, so a document ending in '>' can use the full
// capacity and have no terminator.
i32 SXmlSerialize::PutChar(char c) {
    if (m_used >= m_capacity) return 0;
    m_buf[m_used++] = c;
    return 1;
}

// Succeeds only when a byte of room is left afterwards, so the document stays zero-terminated.
i32 SXmlSerialize::CopyText(const char* text, bool escape) {
    if (!text) return 0;
    for (; *text; ++text) {
        const char* esc = escape ? EscapeOf(*text) : nullptr;
        if (esc) {
            size_t n = std::strlen(esc);
            // With capacity 256 and m_used 250, a five-byte escape ends at 255 and fits; a
            // six-byte one would reach 256 and is refused.
            if (m_used + n >= m_capacity) return 0;
            std::memcpy(m_buf + m_used, esc, n);
            m_used += static_cast<u32>(n);
        } else {
            if (m_used + 1 >= m_capacity) return 0;
            m_buf[m_used++] = *text;
        }
    }
    // Matters for an empty text: the loop never runs, and PutChar may already have filled the
    // buffer.
    return m_used < m_capacity;
}

i32 SXmlSerialize::CloseStartTag() {
    if (m_closed) return 1;
    if (!PutChar('>')) return 0;
    m_closed = 1;
    return 1;
}

// Widens the len bytes written at start by their escapes, working from the back so nothing is overwritten
// before it has been moved; 0 when the widened text would leave no byte of room.
i32 SXmlSerialize::EscapeInPlace(u32 start, u32 len) {
    // Each escape replaces one byte, so it adds its length less one: 4 for '&'.
    u32 extra = 0;
    for (u32 i = start; i < start + len; ++i)
        if (const char* e = EscapeOf(m_buf[i])) extra += static_cast<u32>(std::strlen(e)) - 1;
    if (static_cast<u64>(start) + len + extra >= m_capacity) return 0;
    u32 dst = start + len + extra;
    m_buf[dst] = '\0';
    // Takes "a&b" at start 0: extra is 4, b moves to 6, the five-byte escape fills 1 to 5 and a
    // stays at 0. Testing i before the decrement lets the loop end even when start is 0.
    for (u32 i = start + len; i-- > start;) {
        const char* e = EscapeOf(m_buf[i]);
        if (!e) {
            m_buf[--dst] = m_buf[i];
            continue;
        }
        u32 n = static_cast<u32>(std::strlen(e));
        dst -= n;
        std::memcpy(m_buf + dst, e, n);
    }
    m_used = start + len + extra;
    return 1;
}

// The name is written unescaped and must contain no space or '>', since EndElement takes either as
// its end. The depth test comes first to keep the index into m_open below 100.
i32 SXmlSerialize::AddElement(const char* name) {
    if (!name || m_depth >= kMaxDepth) return Fail();
    if (!CloseStartTag() || !PutChar('<')) return Fail();
    // Taken after the '<', so the offset points at the first character of the name.
    m_open[m_depth++] = m_used;
    if (!CopyText(name, false)) return Fail();
    m_closed = 0;
    return 1;
}

i32 SXmlSerialize::PutAttribute(const char* name, const char* value) {
    if (!name || !value || m_used >= m_capacity) return Fail();
    if (!PutChar(' ') || !CopyText(name, false) || !PutChar('=') || !PutChar('"') || !CopyText(value, true) ||
        !PutChar('"'))
        return Fail();
    return 1;
}

i32 SXmlSerialize::SetAttribute(const char* name, const char* value) { return PutAttribute(name, value); }

// The numeric overloads format locally and share PutAttribute; a 64-bit value needs at most 20
// characters, so nothing is cut off.
i32 SXmlSerialize::SetAttribute(const char* name, u64 value) {
    char t[256];
    std::snprintf(t, sizeof(t), "%llu", static_cast<unsigned long long>(value));
    return PutAttribute(name, t);
}

i32 SXmlSerialize::SetAttribute(const char* name, i64 value) {
    char t[256];
    std::snprintf(t, sizeof(t), "%lld", static_cast<long long>(value));
    return PutAttribute(name, t);
}

i32 SXmlSerialize::SetAttribute(const char* name, u32 value) {
    char t[256];
    std::snprintf(t, sizeof(t), "%u", value);
    return PutAttribute(name, t);
}

i32 SXmlSerialize::SetAttribute(const char* name, i32 value) {
    char t[256];
    std::snprintf(t, sizeof(t), "%d", value);
    return PutAttribute(name, t);
}

i32 SXmlSerialize::SetText(const char* text, const char* codepage) {
    if (!text || m_used >= m_capacity) return Fail();
    if (!CloseStartTag()) return Fail();
    if (!codepage) return CopyText(text, true) ? 1 : Fail();
    // The conversion writes straight into the free tail of the buffer. m_used moves only once
    // EscapeInPlace has widened the result, so the unescaped bytes never count as part of the
    // document.
    const u32 start = m_used;
    i32 n = SAnsiToUtf8(text, static_cast<u32>(std::strlen(text)), m_buf + start, m_capacity - start, codepage);
    if (n < 0) return Fail();
    if (!EscapeInPlace(start, static_cast<u32>(n))) return Fail();
    return 1;
}

i32 SXmlSerialize::SetText(u64 value) {
    char t[256];
    std::snprintf(t, sizeof(t), "%llu", static_cast<unsigned long long>(value));
    return SetText(t);
}

i32 SXmlSerialize::SetText(i64 value) {
    char t[256];
    std::snprintf(t, sizeof(t), "%lld", static_cast<long long>(value));
    return SetText(t);
}

i32 SXmlSerialize::SetText(u32 value) {
    char t[256];
    std::snprintf(t, sizeof(t), "%u", value);
    return SetText(t);
}

i32 SXmlSerialize::SetText(i32 value) {
    char t[256];
    std::snprintf(t, sizeof(t), "%d", value);
    return SetText(t);
}

i32 SXmlSerialize::SetText(const u8* data, u32 len) {
    if (m_used >= m_capacity) return Fail();
    if (!CloseStartTag()) return Fail();
    // Goes in as the free space and comes back as the characters written. The Base64 alphabet has
    // none of the escaped characters, so no escape pass follows.
    u32 room = m_capacity - m_used;
    if (!Base64Encode(data, len, m_buf + m_used, room)) return Fail();
    m_used += room;
    return 1;
}

i32 SXmlSerialize::EndElement() {
    if (m_used >= m_capacity || m_depth == 0) return Fail();
    // Finishing the start tag first also guarantees that the stored name is followed by '>' or a
    // space, where the copy below stops.
    if (!CloseStartTag() || !PutChar('<') || !PutChar('/')) return Fail();
    // The name is copied again from where its start tag holds it, up to the tag's '>' or first space.
    for (u32 at = m_open[--m_depth]; m_buf[at] != '>' && m_buf[at] != ' ' && m_buf[at] != '\0'; ++at)
        if (!PutChar(m_buf[at])) return Fail();
    if (!PutChar('>')) return Fail();
    return 1;
}

i32 SXmlSerialize::Base64Encode(const void* data, u32 length, char* out, u32& room) {
    if (!data || !out) return 0;
    // Rounds up to whole groups of three: 4 bytes need 6 / 3 * 4 + 1 = 9. The 64-bit sum keeps a
    // length near the u32 limit from wrapping to a small need.
    if (static_cast<u64>(room) < (static_cast<u64>(length) + 2) / 3 * 4 + 1) return 0;
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const u8* p = static_cast<const u8*>(data);
    u32 o = 0, i = 0;
    for (; i + 3 <= length; i += 3) {
        u32 v = (u32(p[i]) << 16) | (u32(p[i + 1]) << 8) | p[i + 2];
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    // One or two bytes remain; they sit at the top of the 24 bits with zeros below. A single byte
    // 0x4D gives the indexes 19 and 16, hence "TQ==".
    if (u32 left = length - i) {
        u32 v = u32(p[i]) << 16;
        if (left == 2) v |= u32(p[i + 1]) << 8;
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    // The zero is not counted in room, so the next write to the document overwrites it.
    out[o] = '\0';
    room = o;
    return 1;
}
