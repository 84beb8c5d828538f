// A text log written line by line: values collect in a pending line, and ending it writes
// "YYYY-MM-DD hh:mm:ss -> text" and LF, flushed at once. A continuation line has 19 spaces in place of the
// stamp so it lines up under the entry above. No lock: one thread writes a log at a time.
#pragma once
#include <cstdio>
#include <string>

#include "platform/ioutput.h"

class SLog final : public SStrOutput {
public:
    // Opens path for writing, emptying an existing file. When it cannot be opened, lines go nowhere.
    explicit SLog(const char* path);
    // Closes the file; a pending line that was never ended is dropped.
    ~SLog();
    SLog(const SLog&) = delete;
    SLog& operator=(const SLog&) = delete;

    // While disabled, nothing is added to the pending line and no line is written.
    void SetEnable(i32 enabled) { m_enabled = enabled ? 1 : 0; }
    i32 IsEnable() const { return m_enabled; }

    // Append to the pending line like operator<<; return the bytes appended.
    u32 Out(const char* text) override;
    u32 Out(std::string& text) override;
    // Appends the formatted text (cut to 8191 characters) and ends the line as a new entry.
    u32 Out(const volatile char* format, ...) override __attribute__((format(printf, 2, 3)));

    SOutput& operator<<(const std::string& v) override;
    SOutput& operator<<(const char* v) override;
    SOutput& operator<<(char v) override;  // the number, not the character
    SOutput& operator<<(unsigned char v) override;
    SOutput& operator<<(short v) override;
    SOutput& operator<<(unsigned short v) override;
    SOutput& operator<<(int v) override;
    SOutput& operator<<(unsigned int v) override;
    SOutput& operator<<(long long v) override;
    SOutput& operator<<(unsigned long long v) override;
    SOutput& operator<<(float v) override;
    SOutput& operator<<(SOBin v) override;
    SOutput& operator<<(SOBinInv v) override;
    // Writes the pending line: SOEndl(0) as a new stamped entry, any other value as a continuation.
    SOutput& operator<<(SOEndl v) override;

private:
    void EndLine(bool continuation);

    std::FILE* m_file;
    i32 m_enabled;
};
