/*
 * Gathers log text in the inherited pending string m_str and writes it out one finished line at a
 * time. Text and values reach m_str through the SStrOutput base; an SOEndl or the formatted Out
 * then calls EndLine, which adds the prefix, writes, flushes and empties m_str. While the log is
 * disabled the entry points return early and leave m_str as it is.
 */
#include "platform/log.h"

#include <cstdarg>
#include <cstring>

#include "platform/time.h"

namespace {
constexpr u32 kFormatRoom = 8192;
constexpr u32 kStampLen = 19;
}  // namespace

SLog::SLog(const char* path) : m_file(path ? std::fopen(path, "wb") : nullptr), m_enabled(1) {}

SLog::~SLog() {
    if (m_file) std::fclose(m_file);
}

void SLog::EndLine(bool continuation) {
    char stamp[kStampLen + 1];
    if (continuation) {
        std::memset(stamp, ' ', kStampLen);
        stamp[kStampLen] = '\0';
    } else {
        SFormatNow(stamp, sizeof(stamp));
    }
    // One write per line, so a line is never split between two flushes.
    std::string line;
    // The 4 is for " -> " and the 1 for the line feed.
    line.reserve(kStampLen + 4 + m_str.size() + 1);
    line.append(stamp).append(" -> ").append(m_str).push_back('\n');
    if (m_file) {
        std::fwrite(line.data(), 1, line.size(), m_file);
        std::fflush(m_file);
    }
    // Cleared even without a file, so pending text cannot pile up.
    m_str.clear();
}

u32 SLog::Out(const char* text) {
    if (!m_enabled || !text) return 0;
    return ToDevice(text, static_cast<u32>(std::strlen(text)));
}

u32 SLog::Out(std::string& text) {
    if (!m_enabled) return 0;
    return ToDevice(text.data(), static_cast<u32>(text.size()));
}

u32 SLog::Out(const volatile char* format, ...) {
    if (!m_enabled || !format) return 0;
    char buf[kFormatRoom];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof(buf), const_cast<const char*>(format), ap);
    va_end(ap);
    if (n < 0) return 0;
    // vsnprintf returns the length the whole text would need: 10000 is cut to 8191 here.
    u32 len = static_cast<u32>(n) < kFormatRoom ? static_cast<u32>(n) : kFormatRoom - 1;
    u32 taken = ToDevice(buf, len);
    EndLine(false);
    return taken;
}

// The qualified base call avoids virtual dispatch, which would come straight back here.
#define ORV_LOG_VALUE(T)                              \
    SOutput& SLog::operator<<(T v) {                  \
        if (m_enabled) SStrOutput::operator<<(v);     \
        return *this;                                 \
    }
ORV_LOG_VALUE(const std::string&)
ORV_LOG_VALUE(const char*)
ORV_LOG_VALUE(char)
ORV_LOG_VALUE(unsigned char)
ORV_LOG_VALUE(short)
ORV_LOG_VALUE(unsigned short)
ORV_LOG_VALUE(int)
ORV_LOG_VALUE(unsigned int)
ORV_LOG_VALUE(long long)
ORV_LOG_VALUE(unsigned long long)
ORV_LOG_VALUE(float)
ORV_LOG_VALUE(SOBin)
ORV_LOG_VALUE(SOBinInv)
#undef ORV_LOG_VALUE

SOutput& SLog::operator<<(SOEndl v) {
    if (m_enabled) EndLine(v.m_kind != 0);
    return *this;
}
