// IsTextPass over a realistic filter (3000 plain words, 100 patterns) on names and chat lines, beside the
// natural ceiling: a plain memmem scan of every word plus Boost.Regex regex_search of every pattern over the
// same (already compacted) texts. Both must give the same verdict on every text.
#include <benchmark/benchmark.h>

#include <boost/regex.hpp>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "core/text_filter.h"

namespace {

// The fixed seed gives the same words, patterns and texts on each run. All draws come from this
// one sequence, so an added or removed Rnd call changes everything built after it.
unsigned g_seed = 20240601;
unsigned Rnd() {
    g_seed = g_seed * 214013u + 2531011u;
    return (g_seed >> 16) & 0x7FFF;
}

struct Pattern {
    std::string text;
    int mode;
};

std::vector<std::string> g_words;
std::vector<Pattern> g_patterns;
std::vector<std::string> g_texts;

std::string RandomWord(unsigned minLen, unsigned maxLen) {
    std::string w;
    // Both bounds are included: 3 and 7 give 3 + (0 to 4). The count is in characters, so seven
    // double-byte ones make a 14-byte word.
    const unsigned n = minLen + Rnd() % (maxLen - minLen + 1);
    for (unsigned i = 0; i < n; ++i) {
        if (Rnd() % 5 == 0) {  // a double-byte character now and then
            // Lead bytes run from 0xB0 to 0xF7 and trail bytes from 0xA1 to 0xFE, so neither can
            // be mistaken for an ASCII letter.
            w += static_cast<char>(0xB0 + Rnd() % 0x48);
            w += static_cast<char>(0xA1 + Rnd() % 0x5E);
        } else {
            w += static_cast<char>('a' + Rnd() % 26);
        }
    }
    return w;
}

void Build() {
    for (int i = 0; i < 3000; ++i) g_words.push_back(RandomWord(3, 7));
    const char* const stems[] = {"gold", "sell", "cheap", "www", "http", "admin", "gm", "qq", "free", "hack"};
    for (int i = 0; i < 100; ++i) {
        const char* a = stems[Rnd() % 10];
        const char* b = stems[Rnd() % 10];
        std::string p;
        // Four shapes in turn, 25 patterns of each: a free gap, a run of digits, a match tied to
        // the start, and an optional space with letters.
        switch (i % 4) {
        case 0: p = std::string(a) + ".*" + b; break;
        case 1: p = std::string(a) + "[0-9]+" + b; break;
        case 2: p = std::string("^") + a + "[._-]?" + b; break;
        default: p = std::string(a) + " ?" + RandomWord(2, 3).substr(0, 2) + "[a-z]*" + b; break;
        }
        // The two-byte cut above can leave half of a double-byte character. Each high byte becomes
        // an x, so the patterns are pure ASCII: a letter followed by a lone 0xB0 turns into that
        // letter and x.
        for (char& c : p) {
            if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
        }
        // Every third pattern gets mode 1, 34 in all, and the other 66 get mode 2. BoostPatterns
        // reads the same field to choose case handling.
        g_patterns.push_back({p, i % 3 == 0 ? 1 : 2});
    }
    // Names and chat lines, mostly clean, a few holding a listed word or a pattern's match.
    for (int i = 0; i < 500; ++i) {
        std::string t;
        // Odd entries are single-word names; even ones are chat lines of 3 to 10 words.
        const unsigned words = i % 2 ? 1 : 3 + Rnd() % 8;
        for (unsigned w = 0; w < words; ++w) {
            if (!t.empty()) t += ' ';
            const unsigned r = Rnd() % 60;
            if (r == 0) {
                t += g_words[Rnd() % g_words.size()];
            } else if (r == 1) {
                t += "gold cheap sell";
            } else {
                t += RandomWord(2, 6);
            }
        }
        g_texts.push_back(t);
    }
}

// Each call builds a new filter from the same lists, and the caller must Release it.
STextFilter* MakeFilter() {
    auto* f = new STextFilter("");
    for (const std::string& w : g_words) f->AddExp(w.c_str(), 0, 0);
    for (const Pattern& p : g_patterns) f->AddExp(p.text.c_str(), p.mode, 0);
    return f;
}

std::vector<std::string> Compacted(const STextFilter* f) {
    std::vector<std::string> out;
    // Ample for the texts built here: ten words of at most 15 bytes and nine spaces come to 159
    // bytes.
    char buf[1024];
    for (const std::string& t : g_texts) {
        f->TransTxt(t.c_str(), buf, sizeof(buf));
        out.emplace_back(buf);
    }
    return out;
}

std::vector<boost::regex> BoostPatterns() {
    std::vector<boost::regex> res;
    for (const Pattern& p : g_patterns)
        res.emplace_back(p.text, p.mode == 1 ? boost::regex::perl : boost::regex::perl | boost::regex::icase);
    return res;
}

// Returns 0 at the first hit and 1 for a text that passes, so a passing text costs the full 3000
// scans and 100 searches.
int CeilingPass(const std::string& t, const std::vector<boost::regex>& res) {
    for (const std::string& w : g_words) {
        if (memmem(t.data(), t.size(), w.data(), w.size())) return 0;
    }
    for (const boost::regex& re : res) {
        if (boost::regex_search(t.c_str(), re)) return 0;
    }
    return 1;
}

std::map<std::string, long> g_passed;

void BM_IsTextPass(benchmark::State& st) {
    STextFilter* f = MakeFilter();
    long passed = 0;
    for (auto _ : st) {
        // Reset on each pass, so the stored figure is the count for one sweep of the texts and
        // doesn't grow with the iteration count.
        passed = 0;
        for (const std::string& t : g_texts) passed += f->IsTextPass(t.c_str(), 0);
        benchmark::DoNotOptimize(passed);
    }
    g_passed["ours"] = passed;
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(g_texts.size()));
    f->Release();
}

void BM_MemmemBoost(benchmark::State& st) {
    STextFilter* f = MakeFilter();
    const std::vector<std::string> texts = Compacted(f);
    // The compacted texts are separate strings, so the filter can go before the timed loop starts.
    f->Release();
    const std::vector<boost::regex> res = BoostPatterns();
    long passed = 0;
    for (auto _ : st) {
        passed = 0;
        for (const std::string& t : texts) passed += CeilingPass(t, res);
        benchmark::DoNotOptimize(passed);
    }
    g_passed["ceiling"] = passed;
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(texts.size()));
}

BENCHMARK(BM_IsTextPass);
BENCHMARK(BM_MemmemBoost);

// Verdicts that differ text by text (a plain word found off a character start by memmem, or an engine
// difference) are counted, so the comparison is known to be like for like.
long Disagreements() {
    STextFilter* f = MakeFilter();
    const std::vector<std::string> texts = Compacted(f);
    const std::vector<boost::regex> res = BoostPatterns();
    long bad = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Compacted keeps the order of g_texts, so index i names the same text in both lists. The
        // filter gets the raw form and the ceiling the compacted one.
        if (f->IsTextPass(g_texts[i].c_str(), 0) != CeilingPass(texts[i], res)) ++bad;
    }
    f->Release();
    return bad;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come first: the check and both benchmarks read the global lists built here.
    Build();
    benchmark::Initialize(&argc, argv);
    // Runs outside the timed loops, so the comparison adds nothing to either rate.
    const long bad = Disagreements();
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double ours = rep.runs["BM_IsTextPass"].itemsPerSec, ceiling = rep.runs["BM_MemmemBoost"].itemsPerSec;
    if (ours > 0 && ceiling > 0) {
        std::printf("text filter, %zu texts, %zu words, %zu patterns: passed %ld vs %ld, %ld disagreements\n",
                    g_texts.size(), g_words.size(), g_patterns.size(), g_passed["ours"], g_passed["ceiling"], bad);
        // A ratio above 1 means the filter handles more texts per second than the ceiling.
        orvbench::PrintRatio("text filter", orvbench::Fmt("%.3f M texts/s IsTextPass", ours / 1e6),
                             orvbench::Fmt("%.3f M texts/s memmem + Boost", ceiling / 1e6), ours / ceiling);
    }
    benchmark::Shutdown();
    return 0;
}
