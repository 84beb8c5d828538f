// The builder's one process-wide log: up to 1000 messages in an 8000-byte buffer, each stored as its category
// byte, its text and a zero. Every stage logs only while a log is installed. Builder thread only.
#pragma once
#include <cstdarg>

#include "platform/base.h"

typedef u8 SNBLogCategory;
enum : SNBLogCategory { SNB_LOG_NOTE = 1, SNB_LOG_WARNING = 2, SNB_LOG_ERROR = 3 };

class SNBLog {
public:
    SNBLog();
    // Uninstalls this log when it is the current one.
    ~SNBLog();
    SNBLog(const SNBLog&) = delete;
    SNBLog& operator=(const SNBLog&) = delete;

    // Appends one message; dropped when 1000 are held or fewer than 2 bytes are free. A text longer than the free
    // room is stored cut and leaves the buffer counted full.
    void Log(SNBLogCategory category, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogV(SNBLogCategory category, const char* format, va_list ap) __attribute__((format(printf, 3, 0)));

    enum { kMaxMessages = 1000, kMaxText = 8000 };
    char* m_messages[kMaxMessages];  // each points at a message's category byte
    i32 m_messageCount;
    char m_text[kMaxText];
    i32 m_textLen;
};

// The current log of the calling thread (null at start); the caller keeps ownership.
void SNBSetLog(SNBLog* log);
SNBLog* SNBGetLog();

// Appends one message to the current log; does nothing while none is installed.
void SNBLogCurrent(SNBLogCategory category, const char* format, ...) __attribute__((format(printf, 2, 3)));
