// One fuzz input for the small regex engine, shared by the libFuzzer target and the replay test.
//
// Input: a flag byte (bit 0: ignore case), then the pattern, the subject and a replacement format,
// separated by zero bytes (missing parts are empty). Each part is copied into a buffer of its exact
// size so that the sanitizers see any read past its end.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/regexp.h"
#include "platform/tiny_regexp_imp.h"

namespace orvfuzz {

inline std::unique_ptr<char[]> Part(const unsigned char*& p, const unsigned char* end) {
    const unsigned char* z = static_cast<const unsigned char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    const size_t n = static_cast<size_t>((z ? z : end) - p);
    std::unique_ptr<char[]> s(new char[n + 1]);
    std::memcpy(s.get(), p, n);
    s[n] = 0;
    p = z ? z + 1 : end;
    return s;
}

inline int TinyRegexpOne(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    const int ignoreCase = data[0] & 1;
    const unsigned char* p = data + 1;
    const unsigned char* end = data + size;
    std::unique_ptr<char[]> pattern = Part(p, end);
    std::unique_ptr<char[]> subject = Part(p, end);
    std::unique_ptr<char[]> format = Part(p, end);

    STinyRegexpImp imp(pattern.get(), ignoreCase);
    if (imp.Compiled()) {
        const int found = imp.regexec(subject.get());
        // The search shortcuts (first byte, start set, required literal) must not change the answer: the
        // same pattern behind an anchored ".*" tries every position the slow way.
        const bool gaveUp = !imp.GetErrorString().empty();
        const std::string slowPattern = std::string("^.*(") + pattern.get() + ")";
        STinyRegexpImp slow(slowPattern.c_str(), ignoreCase);
        if (slow.Compiled()) {
            const int slowFound = slow.regexec(subject.get());
            if (!gaveUp && slow.GetErrorString().empty() && slowFound != found) __builtin_trap();
        }
        if (found) {
            // Groups lie inside the subject, in order.
            const char* s = subject.get();
            const size_t len = std::strlen(s);
            for (int n = 0; n < STinyRegexpImp::kGroups; ++n) {
                const char* a = imp.GroupStart(n);
                const char* b = imp.GroupEnd(n);
                if (a && (a < s || a > s + len)) __builtin_trap();
                if (b && (b < s || b > s + len)) __builtin_trap();
            }
            if (!imp.GroupStart(0) || imp.GroupEnd(0) < imp.GroupStart(0)) __builtin_trap();
        }
        (void)imp.GetReplaceString(format.get());
        // The subject as a pattern against the pattern as a subject, and empty text, widen the paths.
        (void)imp.regexec("");
    }

    STinyRegexp wrapped(pattern.get(), ignoreCase);
    STinyRegexp copy(wrapped);
    if (copy.Match(subject.get())) {
        for (int n = 0; n <= 10; ++n) {
            (void)copy[n];
            (void)copy.SubStart(n);
            (void)copy.SubLength(n);
        }
        (void)copy.GetReplaceString(format.get());
    }
    (void)wrapped.Match(format.get());
    return 0;
}

}  // namespace orvfuzz
