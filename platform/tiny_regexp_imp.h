// The platform's small backtracking regular-expression engine, used through STinyRegexp
// (platform/regexp.h).
//
// Syntax: literals, ".", sets "[...]" and "[^...]" with ranges, "^", "$", word boundaries "\<" and "\>",
// groups "(...)" (nine at most), alternation "|", and the greedy repeats "*", "+" and "?". Matching is
// leftmost, and at one position the first alternative that lets the rest match wins. Characters are bytes.
//
// A pattern compiles in two passes into a byte program sized exactly by the first pass. A compiled pattern
// belongs to one thread at a time: matching writes the group positions into it.
#pragma once
#include <string>

#include "platform/base.h"

// An error text, set by number from the engine's table or by text.
class SRegErrorHandler {
public:
    // The table's text of an error number; "Unknown error" for a number not in it.
    static const char* ErrorText(i32 number);
    void regerror(i32 number) { m_error = ErrorText(number); }
    void regerror(const char* text) { m_error = text ? text : ""; }
    const std::string& GetErrorString() const { return m_error; }
    void ClearErrorString() { m_error.clear(); }

protected:
    std::string m_error;
};

class STinyRegexp;

// A compiled pattern with the group positions of its last match.
class STinyRegexpImp : public SRegErrorHandler {
public:
    static constexpr i32 kGroups = 10;
    static constexpr i32 kMaxProgram = 32766;
    // Error number beside the 24 classic ones: a match given up because it would backtrack too deep or
    // too long (the subject is then taken as not matching).
    static constexpr i32 kErrTooComplex = 25;

    // Compiles pattern, first rewritten to ignore case when ignoreCase is non-zero. Compiled() tells
    // whether it worked; on failure the error text says why (a null pattern: error 10, a program beyond
    // 32766 bytes: error 11, else the syntax error).
    STinyRegexpImp(const char* pattern, i32 ignoreCase);
    // A private copy: program, group positions and error text.
    STinyRegexpImp(const STinyRegexpImp& other);
    STinyRegexpImp& operator=(const STinyRegexpImp&) = delete;
    ~STinyRegexpImp();

    // 1 when the pattern occurs in the NUL-terminated subject, with the group positions set (pointers
    // into the subject, valid while the caller keeps it); 0 otherwise, an error recorded where one arose.
    i32 regexec(const char* subject);
    // The format with "&" replaced by the last match and "\0".."\9" by its groups; "\\" and "\&" stand
    // for themselves. Reads the last subject, which must still be alive. Empty on error.
    std::string GetReplaceString(const char* format);

    i32 Compiled() const { return m_compiled; }
    // Group n's positions in the last subject (n in 0..9), null when the group did not take part.
    const char* GroupStart(i32 n) const { return m_startp[n]; }
    const char* GroupEnd(i32 n) const { return m_endp[n]; }
    u32 ProgramSize() const { return m_progSize; }

    // The ignore-case form of a pattern: each ASCII letter outside a set becomes "[Xx]".
    static std::string IgnoreCasePattern(const char* pattern);

private:
    friend class STinyRegexp;
    void regcomp(const char* pattern);

    u32 m_progSize = 0;
    const char* m_startp[kGroups] = {};
    const char* m_endp[kGroups] = {};
    u8 m_first = 0;        // every match begins with this byte; 0 when unknown
    i32 m_useStartMap = 0; // every match begins with a byte marked in m_startMap
    u8 m_startMap[256] = {};
    i32 m_anchored = 0;    // every match begins at the subject's start
    i32 m_must = -1;       // offset in the program of a literal every match contains; -1 for none
    u32 m_mustLen = 0;
    u8* m_program = nullptr;
    i32 m_compiled = 0;
    i32 m_shareCount = 0;  // further STinyRegexp objects sharing this pattern
    i32 m_subStrings = -1;
};
