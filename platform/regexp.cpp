/*
 * Puts two regular expression engines behind reference-counted objects. The Boost side holds one
 * compiled regex per object and copies results out as strings, while the small engine keeps its
 * last match inside a program that copies share through a count. A group query on that side
 * therefore needs a Match first, with its text still alive. The creating functions hand out an
 * object only after its pattern compiled, and the one-use forms create, run and release such an
 * object within one call.
 */
#include "platform/regexp.h"

#include <boost/regex.hpp>
#include <iterator>
#include <memory>

#include "platform/tiny_regexp_imp.h"

namespace {

const char kNoImp[] = "SNULL STinyRegexpImp";

// Clamps a group number into 0..9, so -3 reads group 0 (the whole match) and 12 reads group 9.
i32 Group(i32 n) { return n < 0 ? 0 : (n > 9 ? 9 : n); }

boost::regex::flag_type Syntax(i32 caseFlag) {
    return caseFlag ? boost::regex::perl : boost::regex::perl | boost::regex::icase;
}

// An unmatched group still adds an empty string, so group i stays i places after the whole match.
// Earlier contents of out are kept.
void AppendGroups(const boost::cmatch& m, std::vector<std::string>& out) {
    for (size_t i = 0; i < m.size(); ++i) out.push_back(m[i].matched ? m[i].str() : std::string());
}

// Boost.Regex stops at the library boundary: its exceptions (bad patterns, runaway matches, memory)
// become a 0 result here.
class SRegexp : public SOrvaneImpl<IRegexp> {
public:
    i32 Reload(const char* pattern, i32 caseFlag) override {
        if (!pattern) return 0;
        try {
            // Compiled into a local first: a bad pattern throws before the swap, which leaves m_re
            // as it was.
            boost::regex fresh(pattern, Syntax(caseFlag));
            m_re.swap(fresh);
            return 1;
        } catch (...) {
            return 0;
        }
    }

    i32 Match(const char* text) override {
        if (!text) return 0;
        try {
            // Only yes or no is wanted here, so match_any lets Boost settle for whichever match it
            // finds.
            return boost::regex_match(text, m_re, boost::match_any) ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }

    i32 Match(const char* text, std::vector<std::string>& out) override {
        if (!text) return 0;
        try {
            // The match holds pointers into text, so the groups are copied to strings before
            // returning.
            boost::cmatch m;
            if (!boost::regex_match(text, m, m_re)) return 0;
            AppendGroups(m, out);
            return 1;
        } catch (...) {
            return 0;
        }
    }

    i32 Search(const char* text, std::vector<std::string>& out) override {
        if (!text) return 0;
        try {
            boost::cmatch m;
            if (!boost::regex_search(text, m, m_re)) return 0;
            AppendGroups(m, out);
            return 1;
        } catch (...) {
            return 0;
        }
    }

    i32 Search(const char* text) override {
        if (!text) return 0;
        try {
            return boost::regex_search(text, m_re) ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }

    i32 Split(std::string& text, std::vector<std::string>& out) override {
        try {
            // Boost erases what it consumed from text. If the pattern has capture groups, it
            // outputs those groups instead of the pieces between matches.
            return static_cast<i32>(boost::regex_split(std::back_inserter(out), text, m_re));
        } catch (...) {
            return 0;
        }
    }

    i32 Replace(const char* text, const char* format, std::string& out) override {
        if (!text || !format) return 0;
        try {
            // The result is built aside and swapped in last, so a throw leaves out alone and text
            // may even point into out.
            std::string replaced = boost::regex_replace(std::string(text), m_re, std::string(format));
            out.swap(replaced);
            return 1;
        } catch (...) {
            return 0;
        }
    }

private:
    boost::regex m_re;
};

// The one-use forms share this: compile case-sensitively, run, release.
template <class F>
i32 WithRegexp(const char* pattern, F&& run) {
    // The reference is released on the single path after run, so run must not throw; the SRegexp
    // methods used here turn exceptions into 0.
    IRegexp* re = SCreateRegexp(pattern, 1);
    if (!re) return 0;
    const i32 r = run(*re);
    re->Release();
    return r;
}

}  // namespace

STinyRegexp::STinyRegexp(const char* pattern, i32 ignoreCase)
    : m_imp(new (std::nothrow) STinyRegexpImp(pattern, ignoreCase)) {}

STinyRegexp::STinyRegexp(const STinyRegexp& o) : SOrvaneImpl<ITinyRegexp>(), m_subject(o.m_subject), m_error(o.m_error), m_imp(o.m_imp) {
    // The count holds the additional owners, not all of them: 0 means a sole owner, and one copy
    // makes it 1.
    if (m_imp) ++m_imp->m_shareCount;
}

STinyRegexp& STinyRegexp::operator=(const STinyRegexp& o) {
    if (this == &o) return *this;
    // When both objects already share one program, a count of 1 rises to 2 here and Drop brings it
    // back to 1.
    if (o.m_imp) ++o.m_imp->m_shareCount;
    Drop();
    m_subject = o.m_subject;
    m_error = o.m_error;
    m_imp = o.m_imp;
    return *this;
}

STinyRegexp::~STinyRegexp() { Drop(); }

void STinyRegexp::Drop() {
    if (!m_imp) return;
    // With two owners the first Drop takes the count from 1 to 0, and the second finds 0 and
    // deletes.
    if (m_imp->m_shareCount > 0) --m_imp->m_shareCount;
    else delete m_imp;
    m_imp = nullptr;
}

// Gives callers returning a number their -1; those returning a string use it just to record the
// error.
i32 STinyRegexp::Missing() {
    m_error = kNoImp;
    return -1;
}

i32 STinyRegexp::Match(const char* text) {
    ClearErrorString();
    m_subject = text;
    if (!m_imp) {
        m_error = kNoImp;
        return 0;
    }
    // Match results are stored in the program itself, so a shared one is copied first; otherwise
    // this match would overwrite the groups the other owners still read.
    if (m_imp->m_shareCount > 0) {
        STinyRegexpImp* own = new (std::nothrow) STinyRegexpImp(*m_imp);
        if (!own) return 0;
        --m_imp->m_shareCount;
        m_imp = own;
    }
    if (!m_imp->regexec(text)) {
        // -1 keeps "no match" apart from a match without groups, which gives 0.
        m_imp->m_subStrings = -1;
        return 0;
    }
    i32 count = 0;
    // Stops at the first unset group: with 1, 2 and 4 set but not 3, the count is 2.
    for (i32 n = 1; n < STinyRegexpImp::kGroups && m_imp->GroupStart(n) && m_imp->GroupEnd(n); ++n) count = n;
    m_imp->m_subStrings = count;
    return 1;
}

i32 STinyRegexp::CompiledOK() const { return m_imp && m_imp->Compiled() ? 1 : 0; }

i32 STinyRegexp::SubStrings() {
    if (!m_imp) return Missing();
    return m_imp->m_subStrings;
}

i32 STinyRegexp::SubStart(i32 n) {
    if (!m_imp) return Missing();
    const char* s = m_imp->GroupStart(Group(n));
    // Group starts are pointers into the matched text, so the offset is a subtraction from its
    // beginning.
    return s && m_subject ? static_cast<i32>(s - m_subject) : -1;
}

i32 STinyRegexp::SubLength(i32 n) {
    if (!m_imp) return Missing();
    const char* s = m_imp->GroupStart(Group(n));
    const char* e = m_imp->GroupEnd(Group(n));
    // An empty group and an unset one both give 0; SubStart returns -1 just for the unset one.
    return s && e && e > s ? static_cast<i32>(e - s) : 0;
}

std::string STinyRegexp::operator[](i32 n) {
    if (!m_imp) {
        Missing();
        return std::string();
    }
    const char* s = m_imp->GroupStart(Group(n));
    const char* e = m_imp->GroupEnd(Group(n));
    return s && e && e > s ? std::string(s, e) : std::string();
}

std::string STinyRegexp::GetReplaceString(const char* format) {
    if (!m_imp) {
        Missing();
        return std::string();
    }
    return m_imp->GetReplaceString(format);
}

const std::string& STinyRegexp::GetErrorString() const { return m_imp ? m_imp->GetErrorString() : m_error; }

void STinyRegexp::ClearErrorString() {
    m_error.clear();
    if (m_imp) m_imp->ClearErrorString();
}

ITinyRegexp* SCreateTinyRegexp(const char* pattern, i32 caseFlag) {
    if (!pattern) return nullptr;
    // The constructor takes the opposite flag, so caseFlag 1 (exact) becomes ignoreCase 0.
    STinyRegexp* re = new (std::nothrow) STinyRegexp(pattern, caseFlag ? 0 : 1);
    if (!re) return nullptr;
    if (!re->CompiledOK()) {
        re->Release();
        return nullptr;
    }
    return re;
}

IRegexp* SCreateRegexp(const char* pattern, i32 caseFlag) {
    if (!pattern) return nullptr;
    SRegexp* re = new (std::nothrow) SRegexp;
    if (!re) return nullptr;
    if (!re->Reload(pattern, caseFlag)) {
        re->Release();
        return nullptr;
    }
    return re;
}

// A result of 0 covers both a pattern that did not compile and a text that did not match.
i32 SRegexpMatch(const char* pattern, const char* text, std::vector<std::string>& out) {
    return WithRegexp(pattern, [&](IRegexp& re) { return re.Match(text, out); });
}

i32 SRegexpMatch(const char* pattern, const char* text) {
    return WithRegexp(pattern, [&](IRegexp& re) { return re.Match(text); });
}

i32 SRegexpSearch(const char* pattern, const char* text, std::vector<std::string>& out) {
    return WithRegexp(pattern, [&](IRegexp& re) { return re.Search(text, out); });
}

i32 SRegexpSearch(const char* pattern, const char* text) {
    return WithRegexp(pattern, [&](IRegexp& re) { return re.Search(text); });
}

i32 SRegexpSplit(const char* pattern, std::string& text, std::vector<std::string>& out) {
    return WithRegexp(pattern, [&](IRegexp& re) { return re.Split(text, out); });
}

i32 SRegexpReplace(const std::string& pattern, const char* text, const char* format, std::string& out) {
    // Passing c_str() ends the pattern at its first zero character.
    return WithRegexp(pattern.c_str(), [&](IRegexp& re) { return re.Replace(text, format, out); });
}
