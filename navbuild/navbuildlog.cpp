#include "navbuild/navbuildlog.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Each thread of a parallel tile build logs into a log of its own.
thread_local SNBLog* g_log = nullptr;
}

SNBLog::SNBLog() : m_messages(), m_messageCount(0), m_text(), m_textLen(0) {}

SNBLog::~SNBLog() {
    if (g_log == this) g_log = nullptr;
}

void SNBLog::Log(SNBLogCategory category, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    LogV(category, format, ap);
    va_end(ap);
}

void SNBLog::LogV(SNBLogCategory category, const char* format, va_list ap) {
    if (m_messageCount >= kMaxMessages) return;
    const i32 room = kMaxText - m_textLen;
    if (room < 2) return;
    char* at = &m_text[m_textLen];
    *at = static_cast<char>(category);
    const i32 n = std::vsnprintf(at + 1, static_cast<size_t>(room - 2), format, ap);
    if (n > 0) {
        // The whole text's length counts even when it was cut, so a cut message fills the buffer.
        const i64 used = static_cast<i64>(m_textLen) + n + 2;
        m_textLen = used > kMaxText ? kMaxText : static_cast<i32>(used);
    } else {
        at[1] = 0;
    }
    m_messages[m_messageCount++] = at;
}

void SNBSetLog(SNBLog* log) { g_log = log; }
SNBLog* SNBGetLog() { return g_log; }

void SNBLogCurrent(SNBLogCategory category, const char* format, ...) {
    if (!g_log) return;
    va_list ap;
    va_start(ap, format);
    g_log->LogV(category, format, ap);
    va_end(ap);
}
