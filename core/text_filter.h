// The text filter ("TextFilter"): which player-chosen texts may stand (names) and which words are masked
// in free texts others see, from "./settings/chat/textfilter.txt"; beside it the character rules of names
// and a test for SQL keywords.
//
// Texts are byte strings in a double-byte code page: a byte of 0x80 or more followed by another byte of
// 0x80 or more is one two-byte character; any other byte is a character by itself. Plain words match
// exactly (case-sensitive) and only at character starts.
//
// Categories: 0 holds what may stand in no name and is masked in free texts; 1 what may also stand in no
// name; 2 the words whose presence FilterText reports.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/logiccfg.h"
#include "platform/base.h"

class ITinyRegexp;
class STextFilterCreator;

constexpr i32 STEXTFILTER_CATEGORIES = 3;

// One version of the filter: filled once by Reload, then only read, by any core at once.
class STextFilter : public SOrvaneImpl<ILogicCfg> {
public:
    explicit STextFilter(const std::string& path);
    ~STextFilter() override;

    // Loads the file into this (empty) filter; the old version is not consulted. 0 when the file cannot be
    // read. Entries of a category outside 0..2 and patterns that do not compile are skipped.
    u32 Reload(const ILogicCfg* old) override;
    u32 GetMemUsed() const override { return 0; }

    // Adds one entry: mode 0 or less a plain word, 1 a case-sensitive pattern, 2 or more a pattern that
    // ignores case. Loading thread only, before the filter is published.
    void AddExp(const char* text, int mode, int category);

    // 1 when the text may stand in the category: a null or empty text passes, a category outside 0..2
    // fails. Blanks are removed before testing.
    int IsTextPass(const char* text, int category) const;
    // The word test and the pattern test alone, on the text as given.
    int IsCommonPass(int category, const char* text) const;
    int IsAdvancedPass(int category, const char* text) const;
    // Overwrites every category-0 word in text with mask (at most 10 occurrences of each word); 1 when the
    // text holds a category-2 word. text is written in place and must be a writable, NUL-terminated buffer.
    int FilterText(char* text, char mask) const;
    // The masking walk for one category; 0 and nothing changed for a null or empty text or a bad category.
    int FilterCommon(int category, char* text, char mask) const;
    // 1 when part occurs in text as a plain byte substring; 0 for a null argument.
    int Like(const char* text, const char* part) const;
    // Copies text without its single-byte blanks into out (at least 1024 bytes), at most 1022 bytes and a
    // closing zero; a character that would not fit ends the copy. size is not used.
    void TransTxt(const char* text, char* out, int size) const;

    // The creator registered as "TextFilter", over "./settings/chat/textfilter.txt".
    static STextFilterCreator m_Creator;

private:
    // Matching writes the pattern's group positions, so a pattern is matched by one core at a time.
    struct SPattern {
        ITinyRegexp* exp = nullptr;
        std::unique_ptr<std::mutex> lock;
    };
    struct SCategory {
        std::vector<SPattern> patterns;
        std::vector<std::string> words[256];  // by first byte
        u32 wordCount = 0;
    };

    std::string m_path;
    SCategory m_cats[STEXTFILTER_CATEGORIES];
};

class STextFilterCreator : public ILogicCfgCreator {
public:
    explicit STextFilterCreator(const char* path = "./settings/chat/textfilter.txt") : m_path(path ? path : "") {}
    ILogicCfg* Create() override;

private:
    std::string m_path;
};

// The calling core's current filter, or null when that core has none. Runner threads (or a thread with
// bound readers, see core/core_cfgs.h).
STextFilter* SGetTextFilter();

// IsTextPass on the calling core's filter; a null or empty text passes without it. Without a filter any
// other text fails.
int SIsTextPass(const char* text, int category);
// FilterText on the calling core's filter; 0 and nothing changed without one.
int SFilterText(char* text, char mask);
// The first character-aligned occurrence of word in text, or null (also for null arguments, an empty text
// or a word longer than the text).
const char* SStrWordFind(const char* text, const char* word);
// 1 when name may be a role, league, ride or pet name: letters, digits and double-byte characters only,
// and passing the calling core's filter in categories 1 and 0.
int SIsRoleNamePass(const char* name);
// 1 when the text (its first 127 bytes, lower-cased) holds an SQL keyword of the fixed list; 0 for null.
int SSqlKeywordFilter(const char* text);
