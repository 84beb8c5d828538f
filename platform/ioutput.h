// The one output stream of the system: values become bytes in a text form (numbers printed, raw blocks as
// hex) or a binary form (host bytes, length-prefixed texts) and go to a device: a string, standard output,
// the debug trace, a file or a fixed memory buffer. A stream belongs to the thread that writes it.
#pragma once
#include "platform/base.h"

#include <cstdio>
#include <string>

// Marks a block of raw bytes. Text form: two upper-case hex digits per byte, first byte first, for blocks
// of at most 4096 bytes; binary form: the bytes unchanged, for blocks of at most 8192 bytes. Larger blocks
// write nothing. When read through SInput the block's memory is filled, so it must be writable then.
struct SOBin {
    SOBin(const void* data, u32 len) : m_data(const_cast<void*>(data)), m_len(len) {}
    void* m_data;
    u32 m_len;
};

// As SOBin, but the text form prints the last byte first (a little-endian number reads most significant
// first). The binary form is the bytes in their order.
struct SOBinInv {
    SOBinInv(const void* data, u32 len) : m_data(data), m_len(len) {}
    const void* m_data;
    u32 m_len;
};

// Ends a line. The plain stream ignores the value; the log writer reads 0 as a new entry and anything else
// as a continuation line. Text form: LF and a zero byte; binary form: LF.
struct SOEndl {
    explicit SOEndl(i32 kind = 0) : m_kind(kind) {}
    i32 m_kind;
};

// Devices derive from this and supply ToDevice. Every operator<< returns the stream whatever the device
// did; every Out returns ToDevice's result. Not deletable through this base.
class SOutput {
public:
    explicit SOutput(i32 binary = 0) : m_binary(binary) {}

    // Takes len bytes; returns the number taken, 0 when the device refuses them (binary form on a text
    // device, no room).
    virtual u32 ToDevice(const char* data, u32 len) = 0;
    // The text with its length.
    virtual u32 Out(const char* text);
    // printf-formatted into an 8192-byte buffer; a longer result is cut to 8191 characters. The format's
    // pointer is volatile-qualified only so that a call with a single text picks the plain form above
    // instead of being ambiguous; it is read as an ordinary text.
    virtual u32 Out(const volatile char* format, ...) __attribute__((format(printf, 2, 3)));
    // The string's bytes and size.
    virtual u32 Out(std::string& text);
    virtual SOutput& operator<<(const std::string& v);
    virtual SOutput& operator<<(const char* v);
    virtual SOutput& operator<<(char v);  // text form: the number, not the character
    virtual SOutput& operator<<(unsigned char v);
    virtual SOutput& operator<<(short v);
    virtual SOutput& operator<<(unsigned short v);
    virtual SOutput& operator<<(int v);
    virtual SOutput& operator<<(unsigned int v);
    virtual SOutput& operator<<(long long v);
    virtual SOutput& operator<<(unsigned long long v);
    virtual SOutput& operator<<(float v);  // text form "%f"
    virtual SOutput& operator<<(SOBin v);
    virtual SOutput& operator<<(SOBinInv v);
    virtual SOutput& operator<<(SOEndl v);

    i32 m_binary;  // 0: text form, otherwise binary form

protected:
    ~SOutput() = default;
};

// Collects text in a std::string. Refuses the binary form. Takes each piece up to its first zero byte.
class SStrOutput : public SOutput {
public:
    SStrOutput() : SOutput(0) {}
    u32 ToDevice(const char* data, u32 len) override;
    // The text collected so far; valid until the next write.
    const std::string& Str() const { return m_str; }

protected:
    std::string m_str;
};

// Writes text to standard output, never as a format. Refuses the binary form.
class SStdOutput : public SOutput {
public:
    SStdOutput() : SOutput(0) {}
    u32 ToDevice(const char* data, u32 len) override;
};

// Writes text through STraceDebugString. Refuses the binary form.
class SDebugOutput : public SOutput {
public:
    SDebugOutput() : SOutput(0) {}
    u32 ToDevice(const char* data, u32 len) override;
};

// Writes exactly the bytes given to a file, flushed after every write. The file is created or truncated
// on construction; when it cannot be opened every write returns 0. Closed when the object dies.
class SFileOutput final : public SOutput {
public:
    SFileOutput(const char* path, i32 binary);
    ~SFileOutput();
    SFileOutput(const SFileOutput&) = delete;
    SFileOutput& operator=(const SFileOutput&) = delete;
    u32 ToDevice(const char* data, u32 len) override;

private:
    std::FILE* m_file;
};

// A fixed buffer of N bytes inside the object; never allocates. A write that does not fit whole in the
// room left is dropped (0) and later smaller writes are still taken. Starts in the text form, empty.
template <u32 N>
class SMemOutput final : public SOutput {
public:
    SMemOutput() : SOutput(0), m_used(0) {}
    u32 ToDevice(const char* data, u32 len) override {
        if (len > N - m_used) return 0;
        for (u32 i = 0; i < len; ++i) m_buf[m_used + i] = data[i];
        m_used += len;
        return len;
    }
    // The bytes written, from the buffer's start; valid while the object lives.
    const char* GetBuffer() const { return m_buf; }
    u32 GetSize() const { return m_used; }

private:
    char m_buf[N];
    u32 m_used;
};

// The reading side of the binary form. Texts come as a u32 length and that many bytes; lengths of 8192
// or more read no text and leave an empty one. Not deletable through this base.
class SInput {
public:
    // Fills buf with exactly len bytes; returns the number read (less means the source ran dry).
    virtual u32 FromDevice(char* buf, u32 len) = 0;
    virtual SInput& operator>>(std::string& v);
    // buf must hold 8192 bytes.
    virtual SInput& operator>>(char* buf);
    virtual SInput& operator>>(char& v);
    virtual SInput& operator>>(unsigned char& v);
    virtual SInput& operator>>(short& v);
    virtual SInput& operator>>(unsigned short& v);
    virtual SInput& operator>>(int& v);
    virtual SInput& operator>>(unsigned int& v);
    virtual SInput& operator>>(long long& v);
    virtual SInput& operator>>(unsigned long long& v);
    virtual SInput& operator>>(float& v);
    virtual SInput& operator>>(SOBin& v);
    virtual SInput& operator>>(SOEndl v);

protected:
    ~SInput() = default;
};

// Writes the text unchanged (never as a format) to standard output and flushes it. Any thread.
void STraceDebugString(const char* text);

// Writes "Orvane Assert: <expression> [File:<file>] [Line: <line>]" through out's formatted Out.
void SAssertPrint(SOutput& out, const char* expression, const char* file, u32 line);
