/*
 * Loads filter entries from a tab file and tests or masks byte strings against them. Reload hands
 * each row to AddExp, which sorts plain words into buckets by first byte and compiles the rest
 * into patterns, per category. IsTextPass strips blanks through TransTxt, then needs both the word
 * and the pattern test to pass; FilterCommon works on the text as given and uses plain words only.
 * SIsTextPass and SFilterText fetch the calling core's filter and settle the answer when there is
 * none.
 */
#include "core/text_filter.h"

#include <cstring>
#include <new>

#include "core/core_cfgs.h"
#include "platform/regexp.h"
#include "platform/tab.h"

STextFilterCreator STextFilter::m_Creator;

namespace {

constexpr size_t kMaxEntry = 255;
constexpr i32 kCompactBuf = 1024;
constexpr i32 kCompactMax = 1022;
constexpr i32 kMaxMasks = 10;

bool IsDouble(const u8* p) { return p[0] >= 0x80 && p[1] >= 0x80; }

// SStrWordFind over known lengths.
const char* WordFind(const char* text, size_t textLen, const char* word, size_t wordLen) {
    if (!textLen || wordLen > textLen) return nullptr;
    const u8* p = reinterpret_cast<const u8*>(text);
    size_t left = textLen;
    while (left >= wordLen) {
        if (std::memcmp(p, word, wordLen) == 0) return reinterpret_cast<const char*>(p);
        // Stepping over a whole character keeps a hit from starting on a trail byte: in B0 C4 E3
        // the word C4 is not found, as the walk goes from B0 straight to E3. With one byte left,
        // IsDouble would read past the given length.
        size_t step = left >= 2 && IsDouble(p) ? 2 : 1;
        p += step;
        left -= step;
        if (!left) break;
    }
    return nullptr;
}

// Entries must be lower-case, as they are searched in lowered text. Words carry a blank on each
// side, so " or " is not found in "border"; the punctuation marks match anywhere.
const char* const kSqlKeywords[] = {
    ",", ";", "'", "\"", "(", ")", "[", "]", "<", ">", "=",
    " and ", " or ", " not ", " create ", " database ", " drop ", " alter ", " optimize ", " delete ",
    " from ", " select ", " table ", " join ", " insert ", " replace ", " load ", " update ", " use ",
    " flush ", " kill ", " show ", " explain ", " describe ", " lock ", " unlock ", " set ", " grant ",
    " index ", " function ", " where ", " group ", " order ", " call ", " union ",
};
static_assert(sizeof(kSqlKeywords) / sizeof(kSqlKeywords[0]) == 45);

}  // namespace

ILogicCfg* STextFilterCreator::Create() { return new (std::nothrow) STextFilter(m_path); }

STextFilter::STextFilter(const std::string& path) : m_path(path) {}

STextFilter::~STextFilter() {
    for (SCategory& cat : m_cats) {
        for (SPattern& p : cat.patterns) p.exp->Release();
    }
}

u32 STextFilter::Reload(const ILogicCfg*) {
    STabFile tab;
    if (!tab.Load(m_path.c_str())) return 0;
    std::string text;
    for (i32 line = 3; line <= tab.GetHeight(); ++line) {
        i32 mode = 0, category = 0;
        tab.GetVal(line, 1, 0, &mode);
        tab.GetVal(line, 3, 0, &category);
        const char* cell = tab.GetValStr(line, 2);
        text.assign(cell ? cell : "");
        if (text.size() > kMaxEntry) text.resize(kMaxEntry);
        AddExp(text.c_str(), mode, category);
    }
    return 1;
}

void STextFilter::AddExp(const char* text, int mode, int category) {
    if (!text || category < 0 || category >= STEXTFILTER_CATEGORIES) return;
    SCategory& cat = m_cats[category];
    if (mode <= 0) {
        // The cast keeps bytes of 0x80 and more from becoming a negative index. An empty entry
        // lands in bucket 0, which IsCommonPass never opens, as its walk stops before the
        // terminator.
        cat.words[static_cast<u8>(text[0])].emplace_back(text);
        ++cat.wordCount;
        return;
    }
    ITinyRegexp* exp = SCreateTinyRegexp(text, mode == 1 ? 1 : 0);
    if (!exp) return;
    SPattern p;
    p.exp = exp;
    // On the heap because a std::mutex cannot be moved, while the vector moves its patterns when
    // it grows.
    p.lock = std::make_unique<std::mutex>();
    cat.patterns.push_back(std::move(p));
}

int STextFilter::IsCommonPass(int category, const char* text) const {
    if (category < 0 || category >= STEXTFILTER_CATEGORIES) return 0;
    if (!text || !*text) return 1;
    const SCategory& cat = m_cats[category];
    const size_t len = std::strlen(text);
    u8 seen[256] = {};
    for (size_t i = 0; i < len; ++i) {
        const u8 b = static_cast<u8>(text[i]);
        // A word can only occur if its first byte does, so each distinct byte opens its bucket at
        // most once: "abca" needs the buckets of a, b and c. WordFind searches the whole text,
        // whatever i is.
        if (seen[b]) continue;
        seen[b] = 1;
        for (const std::string& w : cat.words[b]) {
            if (WordFind(text, len, w.data(), w.size())) return 0;
        }
    }
    return 1;
}

int STextFilter::IsAdvancedPass(int category, const char* text) const {
    if (category < 0 || category >= STEXTFILTER_CATEGORIES) return 0;
    if (!text) return 1;
    for (const SPattern& p : m_cats[category].patterns) {
        std::lock_guard<std::mutex> hold(*p.lock);
        if (p.exp->Match(text)) return 0;
    }
    return 1;
}

void STextFilter::TransTxt(const char* text, char* out, int) const {
    i32 o = 0;
    const u8* p = reinterpret_cast<const u8*>(text ? text : "");
    while (*p) {
        const i32 step = IsDouble(p) ? 2 : 1;
        if (step == 1 && *p == ' ') {
            ++p;
            continue;
        }
        // At o = 1021 a single byte still fits, but a two-byte character would make 1023 and ends
        // the copy, so no character is split and the closing zero lands at index 1022 at the
        // latest.
        if (o + step > kCompactMax) break;
        std::memcpy(out + o, p, static_cast<size_t>(step));
        o += step;
        p += step;
    }
    out[o] = 0;
}

int STextFilter::IsTextPass(const char* text, int category) const {
    if (!text || !*text) return 1;
    if (category < 0 || category >= STEXTFILTER_CATEGORIES) return 0;
    char compact[kCompactBuf];
    TransTxt(text, compact, kCompactBuf);
    const SCategory& cat = m_cats[category];
    // The smaller kind first: it is the cheaper test to fail on.
    if (cat.wordCount > cat.patterns.size()) {
        // Both orders give the same answer; with 500 words and 20 patterns the patterns go first.
        return IsAdvancedPass(category, compact) && IsCommonPass(category, compact);
    }
    return IsCommonPass(category, compact) && IsAdvancedPass(category, compact);
}

int STextFilter::FilterCommon(int category, char* text, char mask) const {
    if (!text || !*text || category < 0 || category >= STEXTFILTER_CATEGORIES) return 0;
    const SCategory& cat = m_cats[category];
    const SCategory& reported = m_cats[2];
    const size_t len = std::strlen(text);
    int found = 0;
    u8 seen[256] = {};
    for (size_t i = 0; i < len; ++i) {
        const u8 b = static_cast<u8>(text[i]);
        if (seen[b]) continue;
        seen[b] = 1;
        // Looked for before this byte's words are masked, so that a word listed in both categories
        // is not wiped by its own masking first.
        if (!found) {
            for (const std::string& w : reported.words[b]) {
                if (WordFind(text, std::strlen(text), w.data(), w.size())) {
                    found = 1;
                    break;
                }
            }
        }
        for (const std::string& w : cat.words[b]) {
            if (w.empty()) continue;
            char* from = text;
            for (i32 n = 0; n < kMaxMasks; ++n) {
                const char* hit = WordFind(from, std::strlen(from), w.data(), w.size());
                if (!hit) break;
                char* at = text + (hit - text);
                // One mask per byte, so a word of two double-byte characters becomes four masks.
                // The search resumes behind them, so a mask character that is itself a listed word
                // is not hit again and again.
                std::memset(at, mask, w.size());
                from = at + w.size();
            }
        }
    }
    return found;
}

// The result speaks of category 2 only: text may have been masked even when it is 0.
int STextFilter::FilterText(char* text, char mask) const { return FilterCommon(0, text, mask); }

int STextFilter::Like(const char* text, const char* part) const {
    if (!text || !part) return 0;
    return std::strstr(text, part) ? 1 : 0;
}

const char* SStrWordFind(const char* text, const char* word) {
    if (!text || !word || !*text) return nullptr;
    return WordFind(text, std::strlen(text), word, std::strlen(word));
}

int SIsTextPass(const char* text, int category) {
    if (!text || !*text) return 1;
    const STextFilter* f = SGetTextFilter();
    return f ? f->IsTextPass(text, category) : 0;
}

int SFilterText(char* text, char mask) {
    const STextFilter* f = SGetTextFilter();
    return f ? f->FilterText(text, mask) : 0;
}

int SIsRoleNamePass(const char* name) {
    if (!name || !*name) return 0;
    const u8* p = reinterpret_cast<const u8*>(name);
    while (*p) {
        const u8 b = *p;
        if (b < 0x80) {
            const bool alnum = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
            if (!alnum) return 0;
            ++p;
            continue;
        }
        // A trail byte may lie below 0x80 here, unlike in IsDouble: 81 5C is one character, so 5C
        // never meets the letter and digit test. At the end of the name p[1] is 0, which keeps the
        // step at 1.
        const bool lead = (b >= 0x81 && b <= 0xA0) || (b >= 0xAA && b <= 0xFE);
        p += lead && p[1] >= 0x40 && p[1] <= 0xFE ? 2 : 1;
    }
    return SIsTextPass(name, 1) && SIsTextPass(name, 0) ? 1 : 0;
}

int SSqlKeywordFilter(const char* text) {
    if (!text) return 0;
    char low[128];
    size_t n = 0;
    for (; n < sizeof(low) - 1 && text[n]; ++n) {
        const char c = text[n];
        low[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    low[n] = 0;
    for (const char* k : kSqlKeywords) {
        if (std::strstr(low, k)) return 1;
    }
    return 0;
}
