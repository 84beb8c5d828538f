// The catalogue generator: what it refuses in a table, and what it makes of procedures added after the fixed
// ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace {

struct SRun {
    int status;
    std::string output;  // standard error
};

// Runs the built generator on a table written to dir. Mode "calls" gets three output paths
// (header, names, calls); any other mode gets the single path p.sql. The mode is passed on
// unchecked, so a test can try an unknown one.
SRun Procgen(const orvtest::TempDir& dir, const std::string& table, const std::string& mode = "calls") {
    orvtest::WriteFile(dir.file("t.table"), table);
    std::string cmd = std::string(ORV_BINARY_DIR) + "/logging/orv_procgen " + mode + " '" + dir.file("t.table") + "'";
    cmd += mode == "calls" ? " '" + dir.file("c.h") + "' '" + dir.file("n.cpp") + "' '" + dir.file("c.cpp") + "'"
                           : " '" + dir.file("p.sql") + "'";
    // Joins standard error to standard output, so a refusal's message is found whichever stream
    // carries it.
    cmd += " 2>&1";
    orvtest::CommandRun run = orvtest::RunCommand(cmd);
    return {run.status, run.out};
}

TEST(Procgen, RefusesBrokenTables) {
    orvtest::TempDir dir;
    struct Case {
        const char* what;
        const char* table;
        const char* message;
    };
    // Each table breaks one rule of the format: a "fixed N" line, then rows of number, name and
    // argument kinds. In the duplicate case row 1 lies beyond "fixed 1", where the order rule no
    // longer applies, so the name check alone must catch it.
    const Case cases[] = {
        {"no fixed line", "0 A\n", "missing the fixed line"},
        {"a gap in the numbers", "fixed 2\n0 A\n2 B\n", "expected procedure number 1"},
        {"fixed rows out of order", "fixed 2\n0 b\n1 A\n", "out of the case-insensitive order"},
        {"a name twice without regard to case", "fixed 1\n0 Abc\n1 aBC\n", "appears twice"},
        {"an unknown kind", "fixed 1\n0 A i16\n", "unknown argument kind i16"},
        {"a repeat of 0", "fixed 1\n0 A i32x0\n", "bad repeat"},
        {"a repeat that is no number", "fixed 1\n0 A i32x3z\n", "bad repeat"},
        {"a name that is no name", "fixed 1\n0 A;B\n", "a name of 1..64"},
        {"fewer rows than fixed", "fixed 3\n0 A\n1 B\n", "fewer rows than fixed"},
    };
    for (const Case& c : cases) {
        SRun r = Procgen(dir, c.table);
        EXPECT_NE(r.status, 0) << c.what;
        // The exit status alone could come from another refusal; the message shows that the
        // intended rule fired.
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    }
    // The table is valid here, so the failure can come only from the mode.
    EXPECT_NE(Procgen(dir, "fixed 1\n0 A\n", "bogus").status, 0);
}

// A procedure added after the fixed ones takes the next number whatever its name, and gets its placeholder.
TEST(Procgen, AddedProceduresFollowTheFixedOnes) {
    orvtest::TempDir dir;
    // Aardvark would sort first but stands after the two fixed rows, so it keeps number 2. "strx2"
    // stands for two str arguments, which makes the bin of beta its third.
    const char* table = "# t\nfixed 2\n0 Alpha u64\n1 beta strx2 bin\n2 Aardvark mstr i8\n";
    SRun r = Procgen(dir, table);
    ASSERT_EQ(r.status, 0) << r.output;
    std::string h = orvtest::ReadFile(dir.file("c.h"));
    EXPECT_NE(h.find("constexpr int kProcCount = 3;"), std::string::npos);
    EXPECT_NE(h.find("constexpr int kProcAardvark = 2;"), std::string::npos);
    // Arguments are named a1, a2 and so on after expansion, and the context, its length and the
    // database index follow them. mstr becomes a writable char*, while str is const.
    EXPECT_NE(h.find("int SDBAardvark(char* a1, char a2, unsigned char* ctx, unsigned int ctxLen, int dbIndex);"),
              std::string::npos);
    EXPECT_NE(h.find("int SDBbeta(const char* a1, const char* a2, SBinary const& a3, unsigned char* ctx"),
              std::string::npos);
    // The names are written in number order, not alphabetically, since the number is the index
    // into this array.
    EXPECT_NE(orvtest::ReadFile(dir.file("n.cpp")).find("\"Alpha\",\n    \"beta\",\n    \"Aardvark\",\n"),
              std::string::npos);

    ASSERT_EQ(Procgen(dir, table, "sql").status, 0);
    std::string sql = orvtest::ReadFile(dir.file("p.sql"));
    // In SQL both str and mstr become TEXT, and bin becomes LONGBLOB. The placeholder body does
    // nothing but set @result to 0.
    EXPECT_NE(sql.find("CREATE OR REPLACE PROCEDURE beta(IN a1 TEXT, IN a2 TEXT, IN a3 LONGBLOB)\nBEGIN\n"
                       "  SET @result = 0;\nEND //"),
              std::string::npos);
    EXPECT_NE(sql.find("CREATE OR REPLACE PROCEDURE Aardvark(IN a1 TEXT, IN a2 TINYINT)"), std::string::npos);
}

// The checked-in placeholders are what the generator makes of the catalogue's table today.
TEST(Procgen, PlaceholderFileMatchesTheTable) {
    orvtest::TempDir dir;
    std::string table = orvtest::ReadFile(std::string(ORV_SOURCE_DIR) + "/logging/logic_procedure.table");
    // With an empty table the comparison below would say nothing about the catalogue.
    ASSERT_FALSE(table.empty());
    ASSERT_EQ(Procgen(dir, table, "sql").status, 0);
    // The match is byte for byte. Comparing inside EXPECT_TRUE keeps a failure to the hint below;
    // EXPECT_EQ would print the contents of both files.
    EXPECT_TRUE(orvtest::ReadFile(dir.file("p.sql")) ==
                orvtest::ReadFile(std::string(ORV_SOURCE_DIR) + "/sql/data/005_placeholders.sql"))
        << "regenerate sql/data/005_placeholders.sql: orv_procgen sql logging/logic_procedure.table "
           "sql/data/005_placeholders.sql";
}

}  // namespace
