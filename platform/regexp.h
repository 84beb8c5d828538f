// Compiled regular expressions: ITinyRegexp over the platform's small engine (a yes-or-no search, used by
// the text filter) and IRegexp over Boost.Regex in Perl syntax (captures, search, split, replace).
//
// Case flag, everywhere: non-zero compares letters exactly, 0 ignores their case.
// A compiled pattern belongs to one thread at a time; only the reference count is atomic.
#pragma once
#include <string>
#include <vector>

#include "platform/base.h"

class STinyRegexpImp;

class ITinyRegexp : public IOrvane {
public:
    // 1 when the pattern occurs anywhere in the NUL-terminated text ("^" anchors it to the start).
    virtual i32 Match(const char* text) = 0;
};

class IRegexp : public ITinyRegexp {
public:
    // Whole-text match (not a search, unlike ITinyRegexp::Match).
    using ITinyRegexp::Match;
    // Replaces the pattern; 0 (old pattern kept) when Boost.Regex refuses it or it is null.
    virtual i32 Reload(const char* pattern, i32 caseFlag) = 0;
    // Whole-text match; on success appends the match and then every group (empty when it did not take
    // part) to out.
    virtual i32 Match(const char* text, std::vector<std::string>& out) = 0;
    // First match anywhere, appended to out like Match.
    virtual i32 Search(const char* text, std::vector<std::string>& out) = 0;
    // 1 when the pattern occurs anywhere.
    virtual i32 Search(const char* text) = 0;
    // Appends the pieces of text split at the matches to out; text keeps what was not consumed. Returns the
    // number of pieces appended.
    virtual i32 Split(std::string& text, std::vector<std::string>& out) = 0;
    // out = text with every match replaced by the Perl-style format; out untouched on failure (0).
    virtual i32 Replace(const char* text, const char* format, std::string& out) = 0;
};

// A pattern of the small engine. Copies share the compiled program until one of them matches (copy on
// write; the share count is not atomic, so copies stay on one thread). The text of the last Match is the
// caller's and must stay alive while groups are read.
class STinyRegexp : public SOrvaneImpl<ITinyRegexp> {
public:
    // Compiles at once; CompiledOK() tells whether it worked.
    STinyRegexp(const char* pattern, i32 ignoreCase);
    STinyRegexp(const STinyRegexp& other);
    STinyRegexp& operator=(const STinyRegexp& other);
    ~STinyRegexp() override;

    i32 Match(const char* text) override;

    i32 CompiledOK() const;
    // Groups below the first one that did not take part in the last Match (0..9); -1 after no match or
    // without a compiled pattern.
    i32 SubStrings();
    // Offset of group n's start in the last text (-1 when unset); group numbers above 9 mean 9.
    i32 SubStart(i32 n);
    // Length of group n, 0 when it did not take part; -1 without a compiled pattern.
    i32 SubLength(i32 n);
    // Text of group n; empty when it did not take part.
    std::string operator[](i32 n);
    // The format with "&" and "\1".."\9" replaced from the last Match; empty on error.
    std::string GetReplaceString(const char* format);
    // The compiled pattern's error text when there is one, else this object's own.
    const std::string& GetErrorString() const;
    void ClearErrorString();

private:
    void Drop();
    i32 Missing();

    const char* m_subject = nullptr;
    std::string m_error;
    STinyRegexpImp* m_imp = nullptr;
};

// Compiles a pattern of the small engine; null when it is null or does not compile. The caller owns the
// reference.
ITinyRegexp* SCreateTinyRegexp(const char* pattern, i32 caseFlag);

// Compiles a Boost.Regex pattern (Perl syntax); null when it is null or Boost.Regex refuses it. The caller
// owns the reference.
IRegexp* SCreateRegexp(const char* pattern, i32 caseFlag);

// One-use forms, compiling the pattern case-sensitively for the one call; 0 when it does not compile.
i32 SRegexpMatch(const char* pattern, const char* text, std::vector<std::string>& out);
i32 SRegexpMatch(const char* pattern, const char* text);
i32 SRegexpSearch(const char* pattern, const char* text, std::vector<std::string>& out);
i32 SRegexpSearch(const char* pattern, const char* text);
i32 SRegexpSplit(const char* pattern, std::string& text, std::vector<std::string>& out);
i32 SRegexpReplace(const std::string& pattern, const char* text, const char* format, std::string& out);
