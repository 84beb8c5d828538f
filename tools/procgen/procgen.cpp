// procgen: turns the stored-procedure table into the typed calls of the catalogue, or into the placeholder
// bodies of the data database.
//
//   procgen calls <table> <out.h> <names.cpp> <calls.cpp>
//                                 the numbers and SDB<Name> declarations, the name table, the definitions
//   procgen sql <table> <out.sql>             one CREATE OR REPLACE PROCEDURE per row, setting @result to 0
//
// Table (one row a line, '#' starts a comment):
//   fixed <n>                     the first n rows are numbered by the case-insensitive order of their names
//   <number> <Name> <kind>...     kinds i8 u8 i32 u32 i64 u64 str mstr bin, "<kind>x<k>" for k in a row
// Numbers run from 0 without a gap and stay below 512; names are unique without regard to case.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// GenCalls puts cxx into the parameter list and picks the code that pushes an argument by
// comparing name; GenSql reads only sql.
struct SKind {
    const char* name;
    const char* cxx;  // parameter type
    const char* sql;  // placeholder parameter type
};

// A kind name must not contain an 'x', because ReadTable cuts each kind word at its first 'x' to
// find the repeat count. A kind added here gets the plain args->Push call unless GenCalls has a
// branch for its name.
const SKind kKinds[] = {
    {"i8", "char", "TINYINT"},
    {"u8", "unsigned char", "TINYINT UNSIGNED"},
    {"i32", "int", "INT"},
    {"u32", "unsigned int", "INT UNSIGNED"},
    {"i64", "long long", "BIGINT"},
    {"u64", "unsigned long long", "BIGINT UNSIGNED"},
    {"str", "const char*", "TEXT"},
    {"mstr", "char*", "TEXT"},
    {"bin", "SBinary const&", "LONGBLOB"},
};

// In the vector ReadTable returns, number equals the row's index, so the generators may use
// either.
struct SRow {
    int number = 0;
    std::string name;
    // Pointers into kKinds, not owned; a repeated kind is stored once per repetition, so the index
    // here is the argument's position.
    std::vector<const SKind*> args;
    // Kept because the order of the fixed rows is checked only after reading, when the current
    // line number is gone.
    int line = 0;
};

// The cast to unsigned char is needed since std::tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Ends the program with status 1. Callers rely on it not returning: ReadTable goes on to use a
// kind pointer right after the null check that leads here.
[[noreturn]] void Die(const std::string& where, const std::string& why) {
    std::fprintf(stderr, "procgen: %s: %s\n", where.c_str(), why.c_str());
    std::exit(1);
}

// The match is exact and case-sensitive; null means the kind is unknown.
const SKind* FindKind(const std::string& k) {
    for (const SKind& kind : kKinds)
        if (k == kind.name) return &kind;
    return nullptr;
}

// Names are pasted unescaped into C++ identifiers, string literals and SQL, so nothing that would
// need quoting may pass.
bool ValidName(const std::string& n) {
    if (n.empty() || n.size() > 64) return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Returns the rows in file order and sets fixed. Any error ends the program here, so a caller gets
// a complete, checked table or nothing.
std::vector<SRow> ReadTable(const char* path, int& fixed) {
    std::ifstream in(path);
    if (!in) Die(path, "cannot open");
    std::vector<SRow> rows;
    std::set<std::string> seen;
    // -1 marks that no fixed line was seen; 0 is a valid count meaning that no row is bound to the
    // name order.
    fixed = -1;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        std::string where = std::string(path) + ":" + std::to_string(lineNo);
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "fixed") {
            // The count is compared with the rows only after the last line, so the fixed line may
            // stand before or after them.
            if (!(words >> fixed) || fixed < 0 || fixed > 512) Die(where, "fixed needs a count of 0..512");
            continue;
        }
        SRow row;
        row.line = lineNo;
        char* end = nullptr;
        long n = std::strtol(first.c_str(), &end, 10);
        // rows.size() is the next free number. After rows 0 and 1 the next line must begin with 2:
        // a 3 would leave a gap, and "2a" is refused because end stops at the 'a'.
        if (*end || n != static_cast<long>(rows.size())) {
            Die(where, "expected procedure number " + std::to_string(rows.size()));
        }
        if (n >= 512) Die(where, "numbers stop at 511, the counters' size");
        row.number = static_cast<int>(n);
        if (!(words >> row.name) || !ValidName(row.name)) Die(where, "a name of 1..64 of A-Z a-z 0-9 _");
        // The set holds lower-case names, so GetItem and getitem collide; the row itself keeps its
        // spelling for the output.
        if (!seen.insert(Lower(row.name)).second) Die(where, "name " + row.name + " appears twice");
        std::string k;
        while (words >> k) {
            int repeat = 1;
            // For "i32x3" x is 3, the number is read from index 4, and the cut leaves "i32", which
            // is then pushed three times. "i32x" has no digits, gives 0 and is refused.
            if (size_t x = k.find('x'); x != std::string::npos) {
                char* rest = nullptr;
                long times = std::strtol(k.c_str() + x + 1, &rest, 10);
                if (*rest || times < 1 || times > 64) Die(where, "bad repeat in " + k);
                repeat = static_cast<int>(times);
                k.resize(x);
            }
            const SKind* kind = FindKind(k);
            if (!kind) Die(where, "unknown argument kind " + k);
            for (int i = 0; i < repeat; ++i) row.args.push_back(kind);
        }
        rows.push_back(row);
    }
    if (fixed < 0) Die(path, "missing the fixed line");
    if (static_cast<int>(rows.size()) < fixed) Die(path, "fewer rows than fixed");
    // Comparing neighbours is enough to order the whole run; rows from index fixed on may have any
    // order. Folding to lower case matters for '_', which sorts before the letters here but would
    // sort after them in upper case.
    for (int i = 1; i < fixed; ++i) {
        if (!(Lower(rows[i - 1].name) < Lower(rows[i].name))) {
            Die(std::string(path) + ":" + std::to_string(rows[i].line),
                rows[i].name + " is out of the case-insensitive order of the fixed rows");
        }
    }
    return rows;
}

void Write(const char* path, const std::string& text) {
    // Binary mode keeps line feeds as they are on every platform.
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A file that could not be opened also ends up here, since its stream is already in the failed
    // state.
    if (!out) Die(path, "cannot write");
}

// Each argument can end in a comma because three parameters follow in every signature. "i32 str"
// gives "int a1, const char* a2, " and then those three. The a1, a2 names must match the ones
// GenCalls uses in the bodies.
std::string Params(const SRow& r) {
    std::string s;
    for (size_t i = 0; i < r.args.size(); ++i) {
        s += r.args[i]->cxx;
        s += " a" + std::to_string(i + 1) + ", ";
    }
    return s + "unsigned char* ctx, unsigned int ctxLen, int dbIndex";
}

void GenCalls(const char* table, const char* hPath, const char* namesPath, const char* cppPath) {
    int fixed = 0;
    // The table is read and checked in full before an output is opened, so a bad table leaves the
    // old files untouched.
    std::vector<SRow> rows = ReadTable(table, fixed);
    std::string h =
        "// Generated by procgen from logging/logic_procedure.table; edit the table, not this file.\n"
        "#pragma once\n\n";
    h += "constexpr int kProcCount = " + std::to_string(rows.size()) + ";\n";
    h += "constexpr int kFixedProcCount = " + std::to_string(fixed) + ";\n\n";
    for (const SRow& r : rows) h += "constexpr int kProc" + r.name + " = " + std::to_string(r.number) + ";\n";
    h += "\n";
    for (const SRow& r : rows) h += "int SDB" + r.name + "(" + Params(r) + ");\n";
    Write(hPath, h);

    std::string names =
        "// Generated by procgen from logging/logic_procedure.table; edit the table, not this file.\n"
        "#include \"logging/logic_procedure.h\"\n\n"
        "const char* const g_ProcType[kProcCount] = {\n";
    // Entry i names procedure i, which holds because ReadTable accepts only gapless numbers from
    // 0.
    for (const SRow& r : rows) names += "    \"" + r.name + "\",\n";
    names += "};\n";
    Write(namesPath, names);

    std::string c =
        "// Generated by procgen from logging/logic_procedure.table; edit the table, not this file.\n"
        "#include \"logging/logic_procedure.h\"\n\n"
        "using namespace orv_proccall;\n";
    // Each body calls Start, pushes the arguments in table order and returns what Finish gives; a
    // push that fails returns through Failed instead.
    for (const SRow& r : rows) {
        std::string id = std::to_string(r.number);
        c += "\nint SDB" + r.name + "(" + Params(r) + ") {\n";
        c += "    IProcedure* proc = nullptr;\n";
        c += "    IProcArgs* args = Start(" + id + ", dbIndex, proc);\n";
        c += "    if (!args) return 0;\n";
        for (size_t i = 0; i < r.args.size(); ++i) {
            // Built by appending: g++ 12 at -O2 warns (-Wrestrict, falsely) on "a" + std::string.
            std::string a = "a";
            a += std::to_string(i + 1);
            std::string k = r.args[i]->name;
            if (k == "str") {
                c += "    if (!PushText(args, " + a + ")) return Failed(" + id + ");\n";
            } else if (k == "mstr") {
                c += "    if (!" + a + ") return 0;\n";
                c += "    if (!args->Push(" + a + ")) return Failed(" + id + ");\n";
            } else if (k == "bin") {
                // In the generated test, null data is accepted as long as the length is 0.
                c += "    if (" + a + ".length && !" + a + ".data) return 0;\n";
                c += "    if (!PushBlob(args, " + a + ")) return Failed(" + id + ");\n";
            } else {
                c += "    if (!args->Push(" + a + ")) return Failed(" + id + ");\n";
            }
        }
        c += "    return Finish(" + id + ", proc, args, ctx, ctxLen);\n}\n";
    }
    Write(cppPath, c);
}

void GenSql(const char* table, const char* sqlPath) {
    int fixed = 0;
    std::vector<SRow> rows = ReadTable(table, fixed);
    std::string s =
        "-- Generated by tools/procgen from logging/logic_procedure.table: every procedure of the catalogue with\n"
        "-- its argument list and a body that only sets @result to 0. Files later in name order replace these\n"
        "-- with real bodies; sql/README.md lists the ones still here.\n"
        "DELIMITER //\n";
    // The parameters follow the table's order and are called a1, a2 as in C++; ctx, ctxLen and
    // dbIndex have no counterpart here.
    for (const SRow& r : rows) {
        s += "\nCREATE OR REPLACE PROCEDURE " + r.name + "(";
        for (size_t i = 0; i < r.args.size(); ++i) {
            if (i) s += ", ";
            s += "IN a" + std::to_string(i + 1) + " " + r.args[i]->sql;
        }
        // The body contains a ';', so the file switches the client's delimiter to // first and
        // each procedure ends with that.
        s += ")\nBEGIN\n  SET @result = 0;\nEND //\n";
    }
    s += "\nDELIMITER ;\n";
    Write(sqlPath, s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "calls") == 0) {
        GenCalls(argv[2], argv[3], argv[4], argv[5]);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "sql") == 0) {
        GenSql(argv[2], argv[3]);
        return 0;
    }
    // A wrong command line gives status 2, which tells it apart from the 1 of Die.
    std::fprintf(stderr,
                 "usage: procgen calls <table> <out.h> <names.cpp> <calls.cpp>\n"
                 "       procgen sql <table> <out.sql>\n");
    return 2;
}
