// The little-endian writer the league's messages to the worlds are built with.
#pragma once
#include <cstring>

#include "platform/base.h"

// Little-endian writer over a caller's buffer; once anything overflows it stays failed.
class SLeagueMsgWriter {
public:
    SLeagueMsgWriter(u8* buf, u32 cap) : m_buf(buf), m_cap(cap) {}
    void U8(u32 v) { Raw(&v, 1); }
    void U16(u32 v) {
        const u8 b[2] = {static_cast<u8>(v), static_cast<u8>(v >> 8)};
        Raw(b, 2);
    }
    void U32(u32 v) {
        const u8 b[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
        Raw(b, 4);
    }
    void I32(i32 v) { U32(static_cast<u32>(v)); }
    // A fixed field: at most size - 1 characters and zeros after.
    void Field(const char* text, u32 size) {
        if (!Room(size)) return;
        std::memset(m_buf + m_len, 0, size);
        if (text) std::memcpy(m_buf + m_len, text, Cut(text, size - 1));
        m_len += size;
    }
    // A text cut to maxLen characters and its terminating zero.
    void Text(const char* text, u32 maxLen) {
        const u32 n = text ? Cut(text, maxLen) : 0;
        Raw(text, n);
        U8(0);
    }
    void Raw(const void* p, u32 n) {
        if (!Room(n)) return;
        if (n) std::memcpy(m_buf + m_len, p, n);
        m_len += n;
    }
    u8* Tail() { return m_buf + m_len; }
    u32 Left() const { return m_ok ? m_cap - m_len : 0; }
    void Skip(u32 n) { Room(n) ? (void)(m_len += n) : (void)0; }
    u32 Len() const { return m_ok ? m_len : 0; }
    u32 Ok() const { return m_ok; }

    static u32 Cut(const char* text, u32 maxLen) {
        u32 n = 0;
        while (n < maxLen && text[n]) ++n;
        return n;
    }

private:
    u32 Room(u32 n) {
        if (!m_ok || m_cap - m_len < n) m_ok = 0;
        return m_ok;
    }
    u8* m_buf;
    u32 m_cap;
    u32 m_len = 0;
    u32 m_ok = 1;
};
