/*
 * Turns values into bytes, hands them to the stream's virtual ToDevice, and reads the binary form
 * back. Numbers, texts and raw blocks pass through three helpers that test m_binary to pick the
 * form, while Out hands over its text without looking at it. The text devices refuse the binary
 * form and stop at a zero byte; the file device writes what it is given in either form. The binary
 * form carries no type marks, so a reader must fetch values in the order and with the types they
 * were written.
 */
#include "platform/ioutput.h"

#include <cstdarg>
#include <cstring>

namespace {

constexpr u32 kFormatRoom = 8192;
constexpr u32 kHexTextLimit = 4096;
constexpr u32 kBinBlockLimit = 8192;
constexpr u32 kTextReadLimit = 8192;

// Binary form: the value's host bytes; text form: the printed value (numbers are short).
template <class Raw, class Printed>
SOutput& PutNumber(SOutput& o, Raw raw, Printed printed, const char* format) {
    // sizeof(raw) follows the operator's argument type, so a short gives 2 bytes and a long long
    // 8.
    if (o.m_binary) {
        o.ToDevice(reinterpret_cast<const char*>(&raw), sizeof(raw));
        return o;
    }
    // Long enough for the widest result: the largest float under "%f" has 39 digits, a point and 6
    // decimals, 47 characters with a sign.
    char buf[64];
    int n = std::snprintf(buf, sizeof(buf), format, printed);
    if (n > 0) o.ToDevice(buf, static_cast<u32>(n));
    return o;
}

SOutput& PutText(SOutput& o, const char* data, u32 len) {
    if (o.m_binary) {
        // The length goes out in a device call of its own, as the text operators of SInput expect;
        // an empty text is just its four length bytes.
        o.ToDevice(reinterpret_cast<const char*>(&len), sizeof(len));
        if (len) o.ToDevice(data, len);
    } else {
        o.ToDevice(data, len);
    }
    return o;
}

SOutput& PutBlock(SOutput& o, const void* data, u32 len, bool lastFirst) {
    const u8* p = static_cast<const u8*>(data);
    if (o.m_binary) {
        // lastFirst plays no part here, and no length is sent, so the reader must already know the
        // block's size.
        if (len <= kBinBlockLimit && len) o.ToDevice(reinterpret_cast<const char*>(p), len);
        return o;
    }
    if (len > kHexTextLimit || len == 0) return o;
    static const char kHex[] = "0123456789ABCDEF";
    char buf[kHexTextLimit * 2 + 1];
    for (u32 i = 0; i < len; ++i) {
        // With lastFirst the bytes 34 12 are taken from index 1 down to 0 and print as "1234";
        // without it they print as "3412".
        u8 b = lastFirst ? p[len - 1 - i] : p[i];
        buf[2 * i] = kHex[b >> 4];
        buf[2 * i + 1] = kHex[b & 15];
    }
    buf[2 * len] = '\0';
    o.ToDevice(buf, 2 * len);
    return o;
}

// Text devices take data up to its first zero byte, never past len.
u32 TextLength(const char* data, u32 len) { return static_cast<u32>(strnlen(data, len)); }

void WriteStdout(const char* data, size_t n) {
    if (n) std::fwrite(data, 1, n, stdout);
    std::fflush(stdout);
}

template <class T>
SInput& GetRaw(SInput& in, T& v) {
    in.FromDevice(reinterpret_cast<char*>(&v), sizeof(v));
    return in;
}

}  // namespace

u32 SOutput::Out(const char* text) {
    if (!text) return 0;
    return ToDevice(text, static_cast<u32>(std::strlen(text)));
}

u32 SOutput::Out(const volatile char* format, ...) {
    if (!format) return 0;
    char buf[kFormatRoom];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof(buf), const_cast<const char*>(format), ap);
    va_end(ap);
    if (n < 0) return 0;
    // vsnprintf returns the length of the uncut text, so a result of 10000 must become 8191 here,
    // or ToDevice would be told to read past the end of buf.
    u32 len = static_cast<u32>(n) < kFormatRoom ? static_cast<u32>(n) : kFormatRoom - 1;
    return ToDevice(buf, len);
}

u32 SOutput::Out(std::string& text) { return ToDevice(text.data(), static_cast<u32>(text.size())); }

SOutput& SOutput::operator<<(const std::string& v) {
    return PutText(*this, v.data(), static_cast<u32>(v.size()));
}

SOutput& SOutput::operator<<(const char* v) {
    if (!v) v = "";
    return PutText(*this, v, static_cast<u32>(std::strlen(v)));
}

// The step through signed char makes the byte 0xFF print as -1 whether or not plain char is
// signed.
SOutput& SOutput::operator<<(char v) { return PutNumber(*this, v, int(static_cast<signed char>(v)), "%d"); }
SOutput& SOutput::operator<<(unsigned char v) { return PutNumber(*this, v, unsigned(v), "%u"); }
SOutput& SOutput::operator<<(short v) { return PutNumber(*this, v, int(v), "%d"); }
SOutput& SOutput::operator<<(unsigned short v) { return PutNumber(*this, v, unsigned(v), "%u"); }
SOutput& SOutput::operator<<(int v) { return PutNumber(*this, v, v, "%d"); }
SOutput& SOutput::operator<<(unsigned int v) { return PutNumber(*this, v, v, "%u"); }
SOutput& SOutput::operator<<(long long v) { return PutNumber(*this, v, v, "%lld"); }
SOutput& SOutput::operator<<(unsigned long long v) { return PutNumber(*this, v, v, "%llu"); }
SOutput& SOutput::operator<<(float v) { return PutNumber(*this, v, double(v), "%f"); }
SOutput& SOutput::operator<<(SOBin v) { return PutBlock(*this, v.m_data, v.m_len, false); }
SOutput& SOutput::operator<<(SOBinInv v) { return PutBlock(*this, v.m_data, v.m_len, true); }
SOutput& SOutput::operator<<(SOEndl) {
    // The text form ends with a zero so a memory buffer holds a terminated text afterwards.
    if (m_binary)
        ToDevice("\n", 1);
    else
        ToDevice("\n", 2);
    return *this;
}

u32 SStrOutput::ToDevice(const char* data, u32 len) {
    if (m_binary || !data) return 0;
    m_str.append(data, TextLength(data, len));
    // Reports all of len even when the text was cut at a zero: a line end counts as 2 bytes taken
    // though only its LF is stored.
    return len;
}

u32 SStdOutput::ToDevice(const char* data, u32 len) {
    if (m_binary || !data) return 0;
    WriteStdout(data, TextLength(data, len));
    return len;
}

u32 SDebugOutput::ToDevice(const char* data, u32 len) {
    if (m_binary || !data) return 0;
    WriteStdout(data, TextLength(data, len));
    return len;
}

SFileOutput::SFileOutput(const char* path, i32 binary) : SOutput(binary), m_file(nullptr) {
    if (path) m_file = std::fopen(path, "wb");
}

SFileOutput::~SFileOutput() {
    if (m_file) std::fclose(m_file);
}

u32 SFileOutput::ToDevice(const char* data, u32 len) {
    if (!m_file || !data) return 0;
    // Nothing is cut at a zero byte here, so the zero of a text-form line end lands in the file as
    // well.
    size_t n = len ? std::fwrite(data, 1, len, m_file) : 0;
    std::fflush(m_file);
    return static_cast<u32>(n);
}

SInput& SInput::operator>>(std::string& v) {
    // Starts at 0 so that a source with nothing left yields an empty text.
    u32 len = 0;
    *this >> len;
    v.clear();
    if (len == 0 || len >= kTextReadLimit) return *this;
    char buf[kTextReadLimit];
    u32 got = FromDevice(buf, len);
    // Keeps strnlen inside the bytes asked for, should a device report more than that.
    if (got > len) got = len;
    v.assign(buf, strnlen(buf, got));
    return *this;
}

SInput& SInput::operator>>(char* buf) {
    if (!buf) return *this;
    u32 len = 0;
    *this >> len;
    buf[0] = '\0';
    if (len == 0 || len >= kTextReadLimit) return *this;
    u32 got = FromDevice(buf, len);
    // len is at most 8191 here, so the terminator still fits in the 8192 bytes the caller
    // provides.
    buf[got < len ? got : len] = '\0';
    return *this;
}

SInput& SInput::operator>>(char& v) { return GetRaw(*this, v); }
SInput& SInput::operator>>(unsigned char& v) { return GetRaw(*this, v); }
SInput& SInput::operator>>(short& v) { return GetRaw(*this, v); }
SInput& SInput::operator>>(unsigned short& v) { return GetRaw(*this, v); }
SInput& SInput::operator>>(int& v) { return GetRaw(*this, v); }
SInput& SInput::operator>>(unsigned int& v) { return GetRaw(*this, v); }
SInput& SInput::operator>>(long long& v) { return GetRaw(*this, v); }
SInput& SInput::operator>>(unsigned long long& v) { return GetRaw(*this, v); }
SInput& SInput::operator>>(float& v) { return GetRaw(*this, v); }
SInput& SInput::operator>>(SOBin& v) {
    if (v.m_data && v.m_len) FromDevice(static_cast<char*>(v.m_data), v.m_len);
    return *this;
}
SInput& SInput::operator>>(SOEndl) { return *this; }

void STraceDebugString(const char* text) {
    if (!text) return;
    WriteStdout(text, std::strlen(text));
}

void SAssertPrint(SOutput& out, const char* expression, const char* file, u32 line) {
    // The extra arguments select the printf form of Out; null texts were replaced because "%s"
    // must not receive a null pointer.
    out.Out("Orvane Assert: %s [File:%s] [Line: %u]", expression ? expression : "", file ? file : "", line);
}
