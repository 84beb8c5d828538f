// The generator refuses malformed declarations and constant data with a line naming the fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace {

struct SGenResult {
    int status;
    std::string output;
};

SGenResult Generate(const orvtest::TempDir& dir, const std::string& table, const std::string& decl,
                    const std::string& module = "") {
    orvtest::WriteFile(dir.path() + "/t.table", table);
    orvtest::WriteFile(dir.path() + "/t.bind", decl);
    if (!module.empty()) {
        std::string cdir = dir.path() + "/constants";
        std::string mk = "mkdir -p '" + cdir + "'";
        EXPECT_EQ(std::system(mk.c_str()), 0);
        orvtest::WriteFile(cdir + "/M.txt", module);
    }
    std::string cmd = std::string(ORV_BINARY_DIR) + "/script/orv_bindgen '" + dir.path() + "/t.table' '" +
                      dir.path() + "/out.cpp' 2>&1";
    orvtest::CommandRun run = orvtest::RunCommand(cmd);
    return {run.status, run.out};
}

}  // namespace

TEST(Bindgen, RefusesMalformedInput) {
    const std::string head = "open t_open\nusertypes SA SB\nuse t.bind\n";
    struct {
        const char* decl;
        const char* module;
        const char* fault;
    } cases[] = {
        {"class SC\nend\n", "", "SC is not among the table's user types"},
        {"class SA\n  F(n, SX)\nend\n", "", "unknown parameter type SX"},
        {"class SA\n  F(n=1, n)\nend\n", "", "a required parameter follows an optional one"},
        {"class SA\n  F(SB=5)\nend\n", "", "an object default must be nil"},
        {"class SA\n  F(): q\nend\n", "", "unknown result type q"},
        {"class SA\n  F(\nend\n", "", "unclosed '('"},
        {"class SA\n  F(n) = $self->G($2)\nend\n", "", "no argument $2"},
        {"class SA\n  field X: s\nend\n", "", "text fields are read-only"},
        {"class SA\n", "", "has no 'end'"},
        {"G(n) = $self->X()\n", "", "$self in a global function"},
        {"", "from 0:\n  a b\nagain:\n  c\n", "c is not registered earlier in the module"},
        {"", "x = 1\ny\n", "name outside a run: y"},
        {"", "x = 5000000000\n", "x is out of the 32-bit range"},
        {"", "x = 1\nx = 2\n", "x registered again with another value"},
        {"", "bits from 0:\n  a\n", "bad run"},
    };
    for (const auto& c : cases) {
        orvtest::TempDir dir;
        std::string table = head + (c.module[0] ? "constants M\n" : "");
        SGenResult r = Generate(dir, table, c.decl, c.module);
        EXPECT_NE(r.status, 0) << c.fault;
        EXPECT_NE(r.output.find(c.fault), std::string::npos) << r.output;
    }
}

TEST(Bindgen, WritesTheTable) {
    orvtest::TempDir dir;
    SGenResult r = Generate(dir, "open t_open t_alias\nusertypes SA\nuse t.bind\nconstants M\n",
                            "class SA\n  F(n, s='', SA=nil): u with 1, nil\nend\n",
                            "from -1:\n  a b\nbits from 4:\n  c d\nagain:\n  a\n");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string out = orvtest::ReadFile(dir.path() + "/out.cpp");
    for (const char* piece : {"int t_open(lua_State* L)", "int t_alias(lua_State* L) { return t_open(L); }",
                              "self->F(a1, a2, a3, 1, nullptr)", "{\"a\", -1.0}", "{\"b\", 0.0}", "{\"c\", 4.0}",
                              "{\"d\", 8.0}", "{\"M\", kConst_M, 5}", "tolua_isusertype(L, 4, \"SA\", 1, &e)"})
        EXPECT_NE(out.find(piece), std::string::npos) << piece;
}
