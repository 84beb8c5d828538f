// Writes one XML document front to back into a buffer of fixed capacity: elements, attributes, text
// (optionally converted from a code page to UTF-8), numbers and Base64 data. It never grows: a write that
// does not fit erases the whole document, so a caller gets either a complete document or an empty one.
// Texts and attribute values are escaped (& < > " ') so that outside text cannot change the document's
// structure. No declaration, no whitespace is added. One thread at a time.
#pragma once
#include "platform/base.h"

class SXmlSerialize {
public:
    // An empty document in the 256-byte inline buffer.
    SXmlSerialize();
    // As above; a size above 256 takes a zero-filled heap buffer of that size instead.
    explicit SXmlSerialize(u32 size);
    ~SXmlSerialize();
    SXmlSerialize(const SXmlSerialize&) = delete;
    SXmlSerialize& operator=(const SXmlSerialize&) = delete;

    // Every write returns 1, or 0 after erasing the document (later writes start a new one).

    // Opens a child element (closing the parent's start tag); at most 100 open at once.
    i32 AddElement(const char* name);
    // Adds ` name="value"` to the open start tag; the value is escaped.
    i32 SetAttribute(const char* name, const char* value);
    i32 SetAttribute(const char* name, u64 value);
    i32 SetAttribute(const char* name, i64 value);
    i32 SetAttribute(const char* name, u32 value);
    i32 SetAttribute(const char* name, i32 value);
    // Appends escaped text to the innermost element; with a code page (an iconv name) the text is first
    // converted from it to UTF-8.
    i32 SetText(const char* text, const char* codepage = nullptr);
    i32 SetText(u64 value);
    i32 SetText(i64 value);
    i32 SetText(u32 value);
    i32 SetText(i32 value);
    // Appends len bytes of data as standard Base64.
    i32 SetText(const u8* data, u32 len);
    // Writes the end tag of the innermost open element (never the short form); 0 when none is open.
    i32 EndElement();

    // Empties the document; the buffer (inline or heap) stays.
    void Erase();
    // Empties the document and frees a heap buffer, returning to the 256-byte inline buffer.
    void Clear();

    // The document so far, from its first byte; valid until the next write. Zero-terminated while a byte
    // of room remains; GetLength is authoritative.
    const char* GetText() const { return m_buf; }
    u32 GetLength() const { return m_used; }

    // Standard Base64 (RFC 4648 alphabet, "=" fill, no line breaks) of length bytes into out with a
    // terminating zero. Returns 1 with room set to the characters written (without the zero); 0 when data
    // or out is null or room is less than ((length + 2) / 3) * 4 + 1.
    static i32 Base64Encode(const void* data, u32 length, char* out, u32& room);

private:
    static constexpr u32 kInline = 256;
    static constexpr u32 kMaxDepth = 100;

    i32 Fail();
    i32 PutChar(char c);
    i32 CopyText(const char* text, bool escape);
    i32 CloseStartTag();
    i32 EscapeInPlace(u32 start, u32 len);
    i32 PutAttribute(const char* name, const char* value);

    char m_inline[kInline];
    char* m_heap;
    char* m_buf;  // m_heap or m_inline
    u32 m_used;
    u32 m_capacity;
    u32 m_open[kMaxDepth];  // where each open element's name begins
    u32 m_depth;
    u32 m_closed;  // 0 while the innermost start tag still takes attributes
};
