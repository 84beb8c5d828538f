// The catalogue's numbering, its calls without a database, and the placeholders of the data database.
#include "logging/logic_procedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/global_services.h"
#include "tests/support/test_support.h"

namespace {

// Folds case so that names compare as the catalogue orders them. The cast to unsigned char is
// needed because std::tolower is undefined for a negative char.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(ProcCatalogue, FixedNumbersAreTheCaseInsensitiveOrderOfTheNames) {
    ASSERT_EQ(kFixedProcCount, 233);
    // Checked before the array is copied: the copy below reads kFixedProcCount entries of
    // g_ProcType and would run past its end if the catalogue were shorter.
    ASSERT_GE(kProcCount, kFixedProcCount);
    std::vector<std::string> names(g_ProcType, g_ProcType + kFixedProcCount);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    EXPECT_EQ(names, sorted);
    std::set<std::string> unique;
    // Covers the procedures added after the fixed ones too. The insert fails when a name differs
    // from an earlier one in case alone, which would also make the sorted order above ambiguous.
    for (i32 i = 0; i < kProcCount; ++i) EXPECT_TRUE(unique.insert(Lower(g_ProcType[i])).second) << g_ProcType[i];

    // Sorting alone would still pass if one name were replaced by another that falls in the same
    // place, so numbers at the start, the middle and the end are pinned. 232 is the last fixed
    // one, as there are 233 counted from 0.
    const std::pair<const char*, i32> known[] = {{"AckCashExchange", 0}, {"GetGlobalGMCmd", 67},
                                                 {"GetGMCmd", 68},       {"WriteLog", 230},
                                                 {"WriteLogStat", 231},  {"WriteSystemLog", 232}};
    for (auto [name, id] : known) EXPECT_STREQ(g_ProcType[id], name);
    EXPECT_EQ(kProcGetGMCmd, 68);
    EXPECT_EQ(kProcWriteLogStat, 231);
    // Valid numbers run from 0 to kProcCount - 1; the first value on either side gives null
    // instead of reading outside the table.
    EXPECT_EQ(SGetProcName(-1), nullptr);
    EXPECT_EQ(SGetProcName(kProcCount), nullptr);
    EXPECT_STREQ(SGetProcName(kProcCreateRole), "CreateRole");
}

// On a thread without a core nothing is queued; the attempt counts, no failure does.
TEST(ProcCatalogue, CallWithoutCoreCountsTheAttemptOnly) {
    SGlobalServices* g = SGetGlobalService();
    // The counters belong to a shared service and may already hold counts from earlier tests, so
    // the checks compare with these starting values.
    i32 calls = g->GetProcCount(kProcAnalyzeTables), failed = g->GetDBFailedCount(kProcAnalyzeTables);
    // A second procedure acts as a control: its counter must not move when another one is called.
    i32 other = g->GetProcCount(kProcAckCashExchange);
    EXPECT_EQ(SDBAnalyzeTables(nullptr, 0, -1), 0);
    EXPECT_EQ(g->GetProcCount(kProcAnalyzeTables), calls + 1);
    EXPECT_EQ(g->GetDBFailedCount(kProcAnalyzeTables), failed);
    EXPECT_EQ(g->GetProcCount(kProcAckCashExchange), other);
}

TEST(ProcContext, CarriesTheModuleIdAndAtMostItsSize) {
    SProcContext ctx(9);
    u32 a = 0x01020304;
    ASSERT_EQ(ctx.Put(a), 1);
    ASSERT_EQ(ctx.Put("xy", 2), 1);
    // One byte for the module id, four for the u32 and two for the text make 7.
    EXPECT_EQ(ctx.Size(), 7u);
    std::string big(kProcContextSize - 7, 'z');
    // One byte too many is refused whole and the size stays at 7. The extra byte is the string's
    // terminator, so the source range is still readable.
    EXPECT_EQ(ctx.Put(big.data(), static_cast<u32>(big.size() + 1)), 0);
    EXPECT_EQ(ctx.Size(), 7u);
    ASSERT_EQ(ctx.Put(big.data(), static_cast<u32>(big.size())), 1);
    EXPECT_EQ(ctx.Size(), kProcContextSize);
    // The context is now full, so even a single byte, here the terminator of the empty literal, is
    // refused.
    EXPECT_EQ(ctx.Put("", 1), 0);

    // Values come back in the order they were put, each with the same type or length.
    SProcContextReader r(ctx.Data(), ctx.Size());
    EXPECT_EQ(r.DbId(), 9);
    u32 back = 0;
    ASSERT_EQ(r.Get(back), 1);
    EXPECT_EQ(back, a);
    char two[2];
    ASSERT_EQ(r.Get(two, 2), 1);
    EXPECT_EQ(std::string(two, 2), "xy");
    u64 tooMuch = 0;
    // A read longer than what is left fails without consuming anything, so Left() still gives the
    // whole remainder.
    EXPECT_EQ(r.Get(big.data(), static_cast<u32>(big.size() + 1)), 0);
    EXPECT_EQ(r.Left(), big.size());
    // A null buffer counts as empty whatever length is claimed: the id reads as 0 and Get fails.
    SProcContextReader none(nullptr, 5);
    EXPECT_EQ(none.DbId(), 0);
    EXPECT_EQ(none.Get(tooMuch), 0);
}

// The last definition of each procedure over sql/data in name order: the file it is in.
std::map<std::string, std::string> LastDefinitions() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(std::string(ORV_SOURCE_DIR) + "/sql/data"))
        if (e.path().extension() == ".sql") files.push_back(e.path());
    // directory_iterator promises no order. Sorting by name is what makes "last" mean the file
    // with the highest number prefix.
    std::sort(files.begin(), files.end());
    std::map<std::string, std::string> last;
    const std::string key = "PROCEDURE ";
    for (const fs::path& f : files) {
        std::istringstream in(orvtest::ReadFile(f.string()));
        std::string line;
        while (std::getline(in, line)) {
            // The upper-case copy has the same length as the line, so positions found in it can be
            // used to cut the name from the original.
            std::string up = line;
            for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            size_t at = up.find("CREATE ");
            size_t p = up.find(key);
            // Both words must stand on one line, and a line that starts as a comment is skipped.
            if (at == std::string::npos || p == std::string::npos || up.compare(0, 2, "--") == 0) continue;
            size_t b = p + key.size();
            if (up.compare(b, 14, "IF NOT EXISTS ") == 0) b += 14;
            // The name ends at the first character that is no letter, digit or underscore:
            // "PROCEDURE beta(IN a1 TEXT" gives "beta".
            size_t e = b;
            while (e < line.size() && (std::isalnum(static_cast<unsigned char>(line[e])) || line[e] == '_')) ++e;
            // Plain assignment overwrites, so a later file replaces an earlier definition.
            last[Lower(line.substr(b, e - b))] = f.filename().string();
        }
    }
    return last;
}

// The list of sql/README.md says which procedures are still placeholders; it must be what the files say.
TEST(ProcPlaceholders, ReadmeListsExactlyTheProceduresStillPlaceholders) {
    std::map<std::string, std::string> last = LastDefinitions();
    std::set<std::string> placeholders, missing;
    for (i32 i = 0; i < kProcCount; ++i) {
        auto it = last.find(Lower(g_ProcType[i]));
        if (it == last.end()) missing.insert(g_ProcType[i]);
        else if (it->second == "005_placeholders.sql") placeholders.insert(g_ProcType[i]);
    }
    // The message is evaluated only when the check fails, so begin() is never dereferenced on an
    // empty set.
    EXPECT_TRUE(missing.empty()) << "not defined in sql/data: " << *missing.begin()
                                 << " (regenerate sql/data/005_placeholders.sql with tools/procgen)";

    std::istringstream readme(orvtest::ReadFile(std::string(ORV_SOURCE_DIR) + "/sql/README.md"));
    std::string line;
    bool inList = false;
    std::set<std::string> listed;
    while (std::getline(readme, line)) {
        // Each second-level heading switches the state, so bullets in other sections are not taken
        // for placeholders.
        if (line.rfind("## ", 0) == 0) inList = line == "## Placeholders";
        // For "- `WriteLog`" the name starts at index 3 and runs to the closing backtick.
        if (inList && line.rfind("- `", 0) == 0) listed.insert(line.substr(3, line.find('`', 3) - 3));
    }
    for (const std::string& n : placeholders)
        EXPECT_TRUE(listed.count(n)) << n << " is still a placeholder but missing from sql/README.md";
    for (const std::string& n : listed)
        EXPECT_TRUE(placeholders.count(n)) << n << " has a real body now: take it off the list in sql/README.md";
}

// Texts and blobs reach the databases only as escaped arguments: no procedure body runs SQL built from text.
TEST(ProcPlaceholders, NoProcedureBuildsSqlFromText) {
    namespace fs = std::filesystem;
    for (const char* dir : {"/sql/data", "/sql/log"}) {
        for (const auto& e : fs::directory_iterator(std::string(ORV_SOURCE_DIR) + dir)) {
            if (e.path().extension() != ".sql") continue;
            std::istringstream in(orvtest::ReadFile(e.path().string()));
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                // Text after "--" is dropped so that a comment may mention these words; without a
                // comment, find gives npos and the whole line is kept.
                std::string up = line.substr(0, line.find("--"));
                for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                for (const char* word : {"PREPARE ", "EXECUTE ", "EXECUTE IMMEDIATE"}) {
                    EXPECT_EQ(up.find(word), std::string::npos)
                        << e.path().filename().string() << ":" << n << ": dynamic SQL";
                }
            }
        }
    }
}

}  // namespace
