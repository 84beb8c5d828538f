// The text filter's work: every chat line against every pattern row, with the small engine
// (STinyRegexp::Match) and, as the ceiling, Boost.Regex regex_search on the same patterns and lines.
#include <benchmark/benchmark.h>

#include <boost/regex.hpp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "platform/regexp.h"

namespace {

// Rows of a chat filter table: mode 1 matches exactly, mode 2 ignores case. Only syntax both engines
// read alike; the small engine folds case outside sets only, so sets list both cases.
struct Row {
    const char* pattern;
    // Only the value 1 is tested for. It gives SCreateTinyRegexp the flag 1 and Boost plain perl
    // syntax; any other value gives 0 and adds icase, so the two engines are always set up from
    // the same choice.
    int mode;
};
const Row kRows[] = {
    {"fuck", 2},           {"f[uU*]+ck", 2},        {"sh[iI1!]t", 2},       {"b[iI1!]tch", 2},
    {"a[sS$][sS$]hole", 2},  {"bastard", 2},         {"wtf", 2},            {"stfu", 2},
    {"retard", 2},         {"\\<cunt\\>", 2},      {"d[iI1]ck", 2},        {"wh[oO0]re", 2},
    {"www\\.", 2},         {"\\.com", 2},          {"\\.net", 2},         {"http", 2},
    {"gold.*sell", 2},     {"sell.*gold", 2},      {"cheap.*gold", 2},    {"buy.*account", 2},
    {"free.*gift", 2},     {"visit.*site", 2},     {"discount", 2},       {"power ?level", 2},
    {"[0-9][0-9][0-9][0-9][0-9][0-9][0-9]+", 1},  {"q ?q ?[0-9][0-9][0-9]", 2},
    {"^gm", 2},            {"\\<gm[0-9]*\\>", 2},  {"admin", 2},          {"moderator", 2},
    {"system notice", 2},  {"\\[[gG][mM]\\]", 2},        {"kill yo(u|urself)", 2}, {"n[oO0]ob", 2},
    {"hack", 2},           {"cheat", 2},           {"bot(ting)?", 2},     {"dupe", 2},
    {"scam", 2},           {"paypal", 2},          {"wechat", 2},         {"discord\\.gg", 2},
};

const char* const kWords[] = {
    "anyone", "want", "to", "team", "up", "for", "the", "dungeon", "lol", "need", "healer", "tank", "pls",
    "selling", "+7", "sword", "500g", "pm", "me", "where", "is", "boss", "spawn", "thanks", "guild", "recruit",
    "lvl", "60", "ok", "brb", "afk", "gg", "nice", "run", "quest", "help", "map", "east", "gate", "trade",
    "buying", "ore", "cheap", "potions", "who", "has", "mount", "raid", "tonight", "at", "8", "server",
    "time", "lag", "again", "haha", "no", "yes", "maybe", "later", "invite", "party", "full", "sorry",
};
// Each entry is written to trip at least one row, so the lines hold matches as well as misses.
const char* const kBad[] = {
    "FUCK", "sh1t", "www.goldshop.com", "qq 12345678", "sell gold cheap", "[GM]", "noob", "Bitch", "botting",
    "discord.gg/x", "visit my site", "free gift",
};

// Builds 400 lines from a fixed seed, so each run of the program tests the same text and hit
// counts can be compared between runs.
std::vector<std::string> ChatLines() {
    std::vector<std::string> lines;
    unsigned seed = 12345;
    // A linear congruential generator. The unsigned arithmetic wraps modulo 2^32 by definition,
    // and the result is bits 16 to 30, a value from 0 to 32767, because the low bits of such a
    // generator repeat after short periods.
    auto rnd = [&seed]() {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 400; ++i) {
        std::string line;
        // The remainder is 0 to 11, so a line has 3 to 14 words.
        const unsigned n = 3 + rnd() % 12;
        for (unsigned w = 0; w < n; ++w) {
            if (!line.empty()) line += ' ';
            // Two draws per word: the first picks the list, the second the entry. About one word
            // in 40 comes from kBad, so with 8.5 words a line on average, some 85 of about 3400
            // words.
            line += rnd() % 40 == 0 ? kBad[rnd() % ORV_COUNTOF(kBad)] : kWords[rnd() % ORV_COUNTOF(kWords)];
        }
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string>& Lines() {
    // Built on the first call and shared after that. Disagreements makes that call from main, so
    // building the lines is never inside a timed loop.
    static const std::vector<std::string> lines = ChatLines();
    return lines;
}

// Matches in one pass over all lines and rows, keyed by engine. The library may call a benchmark
// function several times while it settles the iteration count; the last call's figure stays.
std::map<std::string, long> g_hits;

void BM_TinyMatch(benchmark::State& st) {
    std::vector<ITinyRegexp*> res;
    // Patterns are compiled before the timed loop, so only matching is measured.
    for (const Row& r : kRows) res.push_back(SCreateTinyRegexp(r.pattern, r.mode == 1 ? 1 : 0));
    long hits = 0;
    for (auto _ : st) {
        // Reset on each pass, so the figure kept does not depend on how many iterations the
        // library chose.
        hits = 0;
        for (const std::string& line : Lines())
            for (ITinyRegexp* re : res) hits += re->Match(line.c_str());
        benchmark::DoNotOptimize(hits);
    }
    g_hits["tiny"] = hits;
    // One item is one line tested against one row: 400 lines and 42 rows make 16800 items per
    // iteration.
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * Lines().size() * res.size());
    for (ITinyRegexp* re : res) re->Release();
}

void BM_BoostSearch(benchmark::State& st) {
    std::vector<boost::regex> res;
    for (const Row& r : kRows)
        res.emplace_back(r.pattern, r.mode == 1 ? boost::regex::perl : boost::regex::perl | boost::regex::icase);
    // Declared outside the loop because the last pass's count is stored after it ends.
    long hits = 0;
    for (auto _ : st) {
        hits = 0;
        for (const std::string& line : Lines())
            for (const boost::regex& re : res) hits += boost::regex_search(line.c_str(), re) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    g_hits["boost"] = hits;
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * Lines().size() * res.size());
}

BENCHMARK(BM_TinyMatch);
BENCHMARK(BM_BoostSearch);

}  // namespace

// Both engines must give the same answer on every line and row, or the race means nothing.
long Disagreements() {
    long bad = 0;
    for (const Row& r : kRows) {
        ITinyRegexp* tiny = SCreateTinyRegexp(r.pattern, r.mode == 1 ? 1 : 0);
        const boost::regex re(r.pattern, r.mode == 1 ? boost::regex::perl : boost::regex::perl | boost::regex::icase);
        for (const std::string& line : Lines()) {
            // A row the small engine returned null for counts as matching nothing, so it shows up
            // as a disagreement on each line where Boost finds a match.
            if ((tiny && tiny->Match(line.c_str())) != boost::regex_search(line.c_str(), re)) {
                // The first five are printed; the rest are only counted.
                if (++bad <= 5) std::printf("disagree: /%s/ on \"%s\"\n", r.pattern, line.c_str());
            }
        }
        if (tiny) tiny->Release();
    }
    return bad;
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Runs before the benchmarks and outside their timing. The count is reported beside the ratio
    // and changes neither the run nor the exit code.
    const long bad = Disagreements();
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double tiny = rep.runs["BM_TinyMatch"].itemsPerSec, boost = rep.runs["BM_BoostSearch"].itemsPerSec;
    // A benchmark left out by a command-line filter leaves no rate to compare, so the report is
    // skipped and the division below never sees a zero.
    if (tiny > 0 && boost > 0) {
        std::printf("chat filter, %zu lines x %zu rows: hits %ld vs %ld, %ld disagreements\n", Lines().size(),
                    ORV_COUNTOF(kRows), g_hits["tiny"], g_hits["boost"], bad);
        // Rates are divided, so a ratio above 1 means the small engine is the faster one.
        orvbench::PrintRatio("chat filter regexp", orvbench::Fmt("%.2f M tests/s STinyRegexp::Match", tiny / 1e6),
                             orvbench::Fmt("%.2f M tests/s Boost regex_search", boost / 1e6), tiny / boost);
    }
    benchmark::Shutdown();
    return 0;
}
