// bindgen: turns a binding table and its declaration files into the C++ source that registers the table
// into a Lua state through tolua++ (adapters, user types, classes, constant modules, the open functions).
//
//   bindgen <table file> <output .cpp>
//
// Table file (one directive a line, '#' starts a comment):
//   open <name> [<alias>...]     the open function and its aliases (e.g. the luaopen_ form)
//   usertypes <T> ...            user types in registration order (the line may repeat)
//   include "<header>"           a header the generated source includes
//   use <file>                   a declaration file, registered at this point
//   constants <Module> ...       constant modules, each read from constants/<Module>.txt beside the table
//
// Declaration file:
//   library <cmake target> ...   what the adapters link against (read by the build, ignored here)
//   include "<header>"
//   class <Name> [: <Base>] [pool]    ... end
//   [function] [const] <Name>(<params>)[: <result>] [with <v>, ...] [= <expression>]
//   field <Name>: <n|u|l|s> [readonly] [get <expression>] [set <expression>]
// A function outside a class is a global function. Parameters: n, s, or a class name, each optionally
// "=default" (n=-1, s='', s=nil, SNpc=nil). Results: n (signed 32-bit), u (unsigned 32-bit), l (64-bit),
// s (text), or a class name. "with" appends fixed values after the script's arguments (nil: no object,
// '': empty text, null: no text). An expression replaces the call: $self is the object, $1.. the arguments,
// $* all of them; in a field setter $v is the value.
//
// Constant module file: "NAME = value" lines, and runs: "from v:" (v, v+1, ...), "bits from v:" (v, 2v, ...)
// and "again:" (names registered earlier in the module, with their values), each followed by its names.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Default text is kept exactly as written, quotes included. CValue turns a text default into C++
// when the adapter is written, while a numeric default is pasted as it stands.
struct SParam {
    std::string kind;  // "n", "s" or a class name
    bool hasDefault = false;
    std::string def;   // as written
};

// One overload of a function or method. Overloads stay separate entries under the same name, and
// their order among equals decides their number in Mangle.
struct SFunc {
    std::string name;
    bool isConst = false;
    std::vector<SParam> params;
    std::string result;  // "" none
    std::vector<std::string> with;
    // When set, this is the whole C++ expression to generate, with its $ marks still in place
    // until Substitute runs.
    std::string expr;
    // "file:line" of the declaration, so that Check and Substitute can still point at it long
    // after the file was read.
    std::string where;
};

// An empty get or set means plain access to the member called name. Otherwise they hold
// expressions with $ marks.
struct SField {
    std::string name, type, get, set;
    bool readonly = false;
    std::string where;
};

struct SClass {
    std::string name, base;
    bool pool = false;
    std::vector<SFunc> funcs;
    std::vector<SField> fields;
    std::string where;
};

// The value is 64-bit because a constant may be a negative 32-bit number or an unsigned one up to
// 4294967295, and no single 32-bit type holds both.
struct SConst {
    std::string name;
    long long value;
};

// Constants stay in file order, and a name that is registered twice appears twice.
struct SModule {
    std::string name;
    std::vector<SConst> consts;
};

// One registration step of the table, in order.
struct SItem {
    enum Kind { Class, Func, Constants } kind;
    // Index into classes or globals, depending on kind. It is an index because those vectors keep
    // growing while files are read, which would invalidate pointers. For Constants it is not used:
    // one such item stands for all modules.
    size_t idx;
};

// Everything read from the table and its declaration files. ReadTable and ReadDecl fill it, Check
// tests it, and Emit walks items for the registration order and the other vectors for the
// definitions.
struct STable {
    std::vector<std::string> opens, usertypes, includes;
    std::vector<SClass> classes;
    std::vector<SFunc> globals;
    std::vector<SModule> modules;
    std::vector<SItem> items;
};

// Reading and checking carry on after an error so that one run reports as many as possible. main
// looks at this count between stages and writes no output unless it is zero.
int g_errors = 0;

// Returns nothing, so the parsers write "return Fail(...), false" to report and give up in one
// statement.
void Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    ++g_errors;
}

// '\r' counts as blank, so files with Windows line ends parse the same as others.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Drops a '#' comment that is not inside quotes.
std::string StripComment(const std::string& s) {
    // Holds the quote character that opened the current text, or 0 outside one. Only the same
    // character closes it, so in s='a"#b' # note the cut comes at the second '#'.
    char q = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (q) {
            if (c == q) q = 0;
        } else if (c == '\'' || c == '"') {
            q = c;
        } else if (c == '#') {
            return s.substr(0, i);
        }
    }
    return s;
}

// A file that cannot be opened is already counted as an error here, so callers just return on
// false.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    if (!in) {
        Fail(path, "cannot open");
        return false;
    }
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return true;
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    return w;
}

bool IsIdent(const std::string& s) {
    // The cast to unsigned char is needed because isalpha and isalnum are undefined for negative
    // char values, which non-ASCII bytes can give.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// The keyword must be followed by a blank or the end of the text. So "constants" does not start
// with the word "const", and a method named fieldCount is not taken for a field line.
bool StartsWord(const std::string& s, const char* w) {
    size_t n = std::strlen(w);
    return s.compare(0, n, w) == 0 && (s.size() == n || s[n] == ' ' || s[n] == '\t');
}

// Splits at commas outside quotes and brackets.
std::vector<std::string> SplitTop(const std::string& s) {
    std::vector<std::string> out;
    // Only a comma at depth 0 and outside quotes separates. "n, s='a,b', f(1,2)" gives three
    // parts: n, s='a,b' and f(1,2).
    int depth = 0;
    char q = 0;
    std::string cur;
    for (char c : s) {
        if (q) {
            if (c == q) q = 0;
        } else if (c == '\'' || c == '"') {
            q = c;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 0) {
            out.push_back(Trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    // Blank input gives an empty list, which is how "()" means no parameters. After a comma the
    // last part is kept even when empty, so "n," gives "n" and "", and ParseFunc then rejects the
    // empty one.
    if (!Trim(cur).empty() || !out.empty()) out.push_back(Trim(cur));
    return out;
}

// Consumes the line from left to right: const, name, parameters, result, with, expression. On
// false the error is already reported and f may be half filled, so the caller must drop it.
bool ParseFunc(const std::string& line, const std::string& where, SFunc& f) {
    f.where = where;
    std::string s = line;
    if (StartsWord(s, "const")) {
        f.isConst = true;
        s = Trim(s.substr(5));
    }
    size_t open = s.find('(');
    if (open == std::string::npos) return Fail(where, "expected '(' in: " + line), false;
    f.name = Trim(s.substr(0, open));
    if (!IsIdent(f.name)) return Fail(where, "bad function name: " + f.name), false;
    // Counts nesting to find the bracket that closes the parameter list, so a default such as
    // n=f(1) does not end it early.
    int depth = 0;
    size_t close = std::string::npos;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close == std::string::npos) return Fail(where, "unclosed '(' in: " + line), false;
    for (const std::string& p : SplitTop(s.substr(open + 1, close - open - 1))) {
        SParam prm;
        // The first '=' parts the kind from its default, so "n=-1" gives kind n and default -1.
        // Without one, substr(0, npos) takes the whole text as the kind.
        size_t eq = p.find('=');
        prm.kind = Trim(p.substr(0, eq));
        if (eq != std::string::npos) {
            prm.hasDefault = true;
            prm.def = Trim(p.substr(eq + 1));
            // Check reads the first character of a text default without testing for empty, so an
            // empty default must be stopped here.
            if (prm.def.empty()) return Fail(where, "empty default in: " + line), false;
        }
        if (!IsIdent(prm.kind)) return Fail(where, "bad parameter: " + p), false;
        f.params.push_back(prm);
    }
    std::string rest = Trim(s.substr(close + 1));
    if (!rest.empty() && rest[0] == ':') {
        rest = Trim(rest.substr(1));
        // The result is scanned by character, not by word, so ": n= $1" with no blank before the
        // '=' still gives result n and leaves "= $1".
        size_t n = 0;
        while (n < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[n])) || rest[n] == '_')) ++n;
        f.result = rest.substr(0, n);
        if (f.result.empty()) return Fail(where, "missing result after ':' in: " + line), false;
        rest = Trim(rest.substr(n));
    }
    if (StartsWord(rest, "with")) {
        rest = Trim(rest.substr(4));
        // Looks for the '=' that ends the fixed values and starts the expression. Quoted text is
        // skipped, so with '=', 1 still yields two values.
        size_t eq = std::string::npos;
        char q = 0;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (q) {
                if (rest[i] == q) q = 0;
            } else if (rest[i] == '\'' || rest[i] == '"') {
                q = rest[i];
            } else if (rest[i] == '=' && (i + 1 >= rest.size() || rest[i + 1] != '=')) {
                eq = i;
                break;
            }
        }
        f.with = SplitTop(rest.substr(0, eq));
        // The '=' stays in rest, so the expression after "with" goes through the same test below
        // as one without it.
        rest = eq == std::string::npos ? "" : Trim(rest.substr(eq));
        if (f.with.empty()) return Fail(where, "empty 'with' in: " + line), false;
    }
    if (!rest.empty()) {
        if (rest[0] != '=') return Fail(where, "unexpected text: " + rest), false;
        f.expr = Trim(rest.substr(1));
        if (f.expr.empty()) return Fail(where, "empty expression in: " + line), false;
    }
    return true;
}

// The caller has already matched the word "field", whose five letters are cut off first. As in
// ParseFunc, false means the error has been reported and fd is to be dropped.
bool ParseField(const std::string& line, const std::string& where, SField& fd) {
    fd.where = where;
    std::string s = Trim(line.substr(5));
    // The first colon is the one before the type. Colons inside a get or set expression, such as
    // "::", come later and are left alone.
    size_t colon = s.find(':');
    if (colon == std::string::npos) return Fail(where, "field needs ': type'"), false;
    fd.name = Trim(s.substr(0, colon));
    if (!IsIdent(fd.name)) return Fail(where, "bad field name: " + fd.name), false;
    std::string rest = Trim(s.substr(colon + 1));
    std::vector<std::string> w = Words(rest);
    if (w.empty()) return Fail(where, "field needs a type"), false;
    fd.type = w[0];
    if (fd.type != "n" && fd.type != "u" && fd.type != "l" && fd.type != "s")
        return Fail(where, "field type must be n, u, l or s"), false;
    rest = Trim(rest.substr(fd.type.size()));
    if (StartsWord(rest, "readonly")) {
        fd.readonly = true;
        rest = Trim(rest.substr(8));
    }
    // Each position is 0 when the clause opens the text, else that of the blank before the word.
    // This is why the expression starts at 3 (after "get") in one case and 5 further on (after "
    // get ") in the other.
    size_t g = StartsWord(rest, "get") ? 0 : rest.find(" get ");
    size_t st = StartsWord(rest, "set") ? 0 : rest.find(" set ");
    if (g != std::string::npos) {
        size_t from = g == 0 ? 3 : g + 5;
        // Each clause runs up to the other one if that follows, so they may come in either order.
        // In "get $self->x() set $self->y($v)", g is 0 and st is 14, so get is $self->x() and set
        // is $self->y($v).
        size_t to = st != std::string::npos && st > g ? st : rest.size();
        fd.get = Trim(rest.substr(from, to - from));
    }
    if (st != std::string::npos) {
        size_t from = st == 0 ? 3 : st + 5;
        size_t to = g != std::string::npos && g > st ? g : rest.size();
        fd.set = Trim(rest.substr(from, to - from));
    }
    if (g == std::string::npos && st == std::string::npos && !rest.empty())
        return Fail(where, "unexpected text: " + rest), false;
    if (fd.readonly && !fd.set.empty()) return Fail(where, "a read-only field has no setter"), false;
    // The setter EmitField writes accepts a number only, so a text field has to say readonly
    // explicitly.
    if (fd.type == "s" && !fd.readonly) return Fail(where, "text fields are read-only"), false;
    return true;
}

// A bare file name gives ".", so the caller can always append "/" and a name. Files named in the
// table are thus found beside it, whatever the working directory.
std::string Dir(const std::string& path) {
    size_t s = path.rfind('/');
    return s == std::string::npos ? std::string(".") : path.substr(0, s);
}

// The empty string returned on failure never reaches the output, since the counted error stops
// main before Emit.
std::string Unquote(const std::string& s, const std::string& where) {
    std::string t = Trim(s);
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') {
        Fail(where, "expected a quoted header: " + s);
        return "";
    }
    return t.substr(1, t.size() - 2);
}

// Appends one declaration file to the table. Classes and globals also go into items as they are
// met, which fixes their registration order across files.
void ReadDecl(const std::string& path, STable& t, std::set<std::string>& seenGlobals) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) return;
    // The open class, or null outside one. It points into t.classes, which is safe to hold only
    // because no class is added while one is open: a nested class line is refused before the
    // push_back.
    SClass* cls = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string where = path + ":" + std::to_string(i + 1);
        std::string l = Trim(StripComment(lines[i]));
        if (l.empty()) continue;
        if (StartsWord(l, "library")) continue;
        if (StartsWord(l, "include")) {
            t.includes.push_back(Unquote(l.substr(7), where));
        } else if (StartsWord(l, "class")) {
            if (cls) {
                Fail(where, "class inside class " + cls->name);
                continue;
            }
            SClass c;
            c.where = where;
            std::string rest = Trim(l.substr(5));
            std::vector<std::string> w = Words(rest);
            if (w.empty() || !IsIdent(w[0])) {
                Fail(where, "bad class line");
                continue;
            }
            c.name = w[0];
            for (size_t k = 1; k < w.size(); ++k) {
                // The colon has to stand as a word of its own, as in "class A : B pool". The word
                // after it is taken as the base, and ++k steps over it.
                if (w[k] == ":" && k + 1 < w.size()) c.base = w[++k];
                else if (w[k] == "pool") c.pool = true;
                else Fail(where, "unexpected word: " + w[k]);
            }
            // t holds the classes of the files read so far, so a repeat is caught across files
            // too, and the message names the first place.
            for (const SClass& o : t.classes)
                if (o.name == c.name) Fail(where, "class " + c.name + " declared again (" + o.where + ")");
            t.classes.push_back(c);
            t.items.push_back({SItem::Class, t.classes.size() - 1});
            cls = &t.classes.back();
        } else if (l == "end") {
            if (!cls) Fail(where, "'end' outside a class");
            cls = nullptr;
        } else if (StartsWord(l, "field")) {
            SField fd;
            if (!cls) Fail(where, "field outside a class");
            else if (ParseField(l, where, fd)) cls->fields.push_back(fd);
        } else {
            SFunc f;
            // The word "function" is optional and carries no meaning: whether this is a method or
            // a global depends only on cls.
            if (StartsWord(l, "function")) l = Trim(l.substr(8));
            if (!ParseFunc(l, where, f)) continue;
            if (cls) {
                cls->funcs.push_back(f);
            } else {
                if (f.isConst) Fail(where, "a global function cannot be const");
                // Global overloads chain like methods; a name declared again is an overload.
                seenGlobals.insert(f.name);
                t.globals.push_back(f);
                t.items.push_back({SItem::Func, t.globals.size() - 1});
            }
        }
    }
    if (cls) Fail(path, "class " + cls->name + " has no 'end'");
}

// True only if the whole text is one decimal number that fits. "12x" and "0x10" fail because
// parsing stops before the end.
bool ParseInt(const std::string& s, long long& v) {
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // value would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    v = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == 0 && !s.empty();
}

void ReadModule(const std::string& path, SModule& m) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) return;
    enum { None, From, Bits, Again } run = None;
    long long next = 0;
    // Value of each name so far in this module. It catches a name given two different values and
    // supplies the values for an "again" run.
    std::map<std::string, long long> known;
    auto add = [&](const std::string& name, long long v, const std::string& where) {
        if (!IsIdent(name)) return Fail(where, "bad constant name: " + name);
        // The range joins signed and unsigned 32-bit: -1 and 4294967295 are both accepted, and
        // 4294967296 is not.
        if (v < -2147483648LL || v > 4294967295LL) return Fail(where, name + " is out of the 32-bit range");
        auto it = known.find(name);
        // Repeating a name with the same value is allowed and adds a second entry. Only a
        // different value is an error.
        if (it != known.end() && it->second != v) return Fail(where, name + " registered again with another value");
        known[name] = v;
        m.consts.push_back({name, v});
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string where = path + ":" + std::to_string(i + 1);
        std::string l = Trim(StripComment(lines[i]));
        if (l.empty()) continue;
        size_t eq = l.find('=');
        // Tested before the run headers. A "NAME = value" line also ends the current run, so names
        // after it need a new header.
        if (eq != std::string::npos) {
            long long v;
            std::string name = Trim(l.substr(0, eq));
            if (!ParseInt(Trim(l.substr(eq + 1)), v)) {
                Fail(where, "bad value: " + l);
                continue;
            }
            add(name, v, where);
            run = None;
            continue;
        }
        if (l.back() == ':') {
            std::string head = Trim(l.substr(0, l.size() - 1));
            long long v = 0;
            if (head == "again") {
                run = Again;
            } else if (StartsWord(head, "from") && ParseInt(Trim(head.substr(4)), v)) {
                run = From;
                next = v;
            } else if (StartsWord(head, "bits from") && ParseInt(Trim(head.substr(9)), v) && v > 0) {
                run = Bits;
                next = v;
            } else {
                Fail(where, "bad run: " + l);
                run = None;
            }
            continue;
        }
        for (const std::string& name : Words(l)) {
            // A run may span several lines, since next carries over from one to the next. After
            // "from 5:", the lines "A B" and "C" give 5, 6 and 7; after "bits from 4:" they give
            // 4, 8 and 16.
            if (run == None) {
                Fail(where, "name outside a run: " + name);
            } else if (run == Again) {
                auto it = known.find(name);
                if (it == known.end()) Fail(where, name + " is not registered earlier in the module");
                else add(name, it->second, where);
            } else {
                add(name, next, where);
                // Moves on even when add refused the name, so one bad name does not shift the
                // values of those after it.
                next = run == From ? next + 1 : next * 2;
            }
        }
    }
}

// Reads the table line by line and loads each "use" and "constants" file on the spot, so the order
// of the directives becomes the order of registration.
void ReadTable(const std::string& path, STable& t) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) return;
    std::string dir = Dir(path);
    std::set<std::string> globals;
    // Set once a "constants" line has been seen. All modules are registered in one step, so a
    // later "constants" line is accepted only while that step is still the last item, that is,
    // with no class or global function in between.
    bool constants = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string where = path + ":" + std::to_string(i + 1);
        std::string l = Trim(StripComment(lines[i]));
        if (l.empty()) continue;
        std::vector<std::string> w = Words(l);
        if (w[0] == "open") {
            t.opens.insert(t.opens.end(), w.begin() + 1, w.end());
        } else if (w[0] == "usertypes") {
            t.usertypes.insert(t.usertypes.end(), w.begin() + 1, w.end());
        } else if (w[0] == "include") {
            t.includes.push_back(Unquote(l.substr(7), where));
        } else if (w[0] == "use" && w.size() == 2) {
            ReadDecl(dir + "/" + w[1], t, globals);
        } else if (w[0] == "constants") {
            // Consecutive "constants" lines continue one list.
            if (constants && (t.items.empty() || t.items.back().kind != SItem::Constants))
                Fail(where, "constants registered twice");
            for (size_t k = 1; k < w.size(); ++k) {
                SModule m;
                m.name = w[k];
                ReadModule(dir + "/constants/" + w[k] + ".txt", m);
                t.modules.push_back(m);
            }
            // Only the first line adds the step. Later ones just add to modules, which Emit passes
            // as one array.
            if (!constants) t.items.push_back({SItem::Constants, 0});
            constants = true;
        } else {
            Fail(where, "unknown directive: " + w[0]);
        }
    }
    // Emit takes opens[0] as the name of the main function without testing, so at least one name
    // is required.
    if (t.opens.empty()) Fail(path, "no 'open' name");
}

// ---- checks ----

bool IsBasic(const std::string& k) { return k == "n" || k == "s"; }

// Runs after the whole table is read, because a class or parameter may name a user type that is
// listed further down.
void Check(STable& t) {
    std::set<std::string> types;
    for (const std::string& u : t.usertypes) {
        if (!types.insert(u).second) Fail("usertypes", u + " listed twice");
    }
    auto known = [&](const std::string& k) { return types.count(k) != 0; };
    auto checkFunc = [&](const SFunc& f) {
        // Once a parameter has a default, those after it need one too: (n, n=1) passes and (n=1,
        // n) is reported.
        bool optional = false;
        for (const SParam& p : f.params) {
            if (!IsBasic(p.kind) && !known(p.kind)) Fail(f.where, "unknown parameter type " + p.kind);
            if (p.hasDefault) optional = true;
            else if (optional) Fail(f.where, "a required parameter follows an optional one");
            // EmitFunc passes nullptr as the fallback for object parameters whatever is written
            // here, so any other default would be silently lost.
            if (p.hasDefault && !IsBasic(p.kind) && p.def != "nil") Fail(f.where, "an object default must be nil");
            if (p.hasDefault && p.kind == "s" && p.def != "nil" && p.def.front() != '\'')
                Fail(f.where, "a text default is quoted or nil");
        }
        const std::string& r = f.result;
        if (!r.empty() && r != "n" && r != "u" && r != "l" && r != "s" && !known(r))
            Fail(f.where, "unknown result type " + r);
    };
    for (const SClass& c : t.classes) {
        if (!known(c.name)) Fail(c.where, c.name + " is not among the table's user types");
        if (!c.base.empty() && !known(c.base)) Fail(c.where, "base " + c.base + " is not a user type");
        for (const SFunc& f : c.funcs) checkFunc(f);
    }
    for (const SFunc& f : t.globals) checkFunc(f);
}

// ---- output ----

bool IsPool(const STable& t, const std::string& cls) {
    // False also for the basic kinds and for user types that have no class declaration, so callers
    // may pass any result or parameter kind.
    for (const SClass& c : t.classes)
        if (c.name == cls) return c.pool;
    return false;
}

// Escapes only quotes and backslashes; other characters are copied as they are.
std::string CQuote(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        o += c;
    }
    return o + "\"";
}

// A default or fixed value as C++: nil is no object, null no text, '...' a text.
std::string CValue(const std::string& v) {
    // The words are compared with their quotes, so nil is an object pointer while 'nil' is the
    // text "nil". Anything that matches no case, such as a number or a C++ name, passes through
    // unchanged.
    if (v == "nil") return "nullptr";
    // The cast gives the null a text type, so the generated call sees a const char* and not a bare
    // nullptr.
    if (v == "null") return "static_cast<const char*>(nullptr)";
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return CQuote(v.substr(1, v.size() - 2));
    return v;
}

// Replaces the $ marks with the names of the adapter's local variables. With arguments a1 and a2,
// "$self->Add($2, $1)" becomes "self->Add(a2, a1)" and "$*" becomes "a1, a2". Errors are only
// counted, so main has to test g_errors again after Emit.
std::string Substitute(const std::string& expr, const std::string& self, const std::vector<std::string>& args,
                       const std::string& where) {
    std::string out;
    for (size_t i = 0; i < expr.size(); ++i) {
        if (expr[i] != '$') {
            out += expr[i];
            continue;
        }
        if (expr.compare(i + 1, 4, "self") == 0) {
            // An empty self is how EmitFunc marks a global function, which has no object to refer
            // to.
            if (self.empty()) Fail(where, "$self in a global function");
            out += self;
            i += 4;
        } else if (i + 1 < expr.size() && expr[i + 1] == '*') {
            for (size_t k = 0; k < args.size(); ++k) out += (k ? ", " : "") + args[k];
            i += 1;
        } else if (i + 1 < expr.size() && expr[i + 1] == 'v') {
            // This is the name of the local variable that EmitField declares in a setter.
            out += "v";
            i += 1;
        } else if (i + 1 < expr.size() && std::isdigit(static_cast<unsigned char>(expr[i + 1]))) {
            size_t j = i + 1;
            while (j < expr.size() && std::isdigit(static_cast<unsigned char>(expr[j]))) ++j;
            // The whole run of digits is read, so $12 is argument 12 and not argument 1 followed
            // by a 2. Numbering starts at 1, hence the n - 1 below.
            size_t n = std::strtoul(expr.substr(i + 1, j - i - 1).c_str(), nullptr, 10);
            if (n == 0 || n > args.size()) Fail(where, "no argument $" + std::to_string(n));
            else out += args[n - 1];
            // Stops on the last digit, because the loop's own ++i steps past it.
            i = j - 1;
        } else {
            Fail(where, "bad '$' in expression");
        }
    }
    return out;
}

// k counts the overloads of one name within its class, from 0. Globals use G in place of the
// class, so a second global Foo becomes B_G_Foo_1. EmitFunc relies on this form to call overload k
// - 1.
std::string Mangle(const std::string& cls, const std::string& name, size_t k) {
    return "B_" + (cls.empty() ? std::string("G") : cls) + "_" + name + "_" + std::to_string(k);
}

// Writes the push that matches the declared result. Numbers are cast to the declared width before
// lua_Number, so a call returning an int of -1 reaches the script as -1 with n but as 4294967295
// with u.
void EmitPush(std::ostream& o, const STable& t, const std::string& result, const std::string& call) {
    if (result == "n") o << "    lua_pushnumber(L, static_cast<lua_Number>(static_cast<i32>(" << call << ")));\n";
    else if (result == "u") o << "    lua_pushnumber(L, static_cast<lua_Number>(static_cast<u32>(" << call << ")));\n";
    else if (result == "l") o << "    lua_pushnumber(L, static_cast<lua_Number>(static_cast<i64>(" << call << ")));\n";
    else if (result == "s") o << "    SBindPushStr(L, " << call << ");\n";
    else if (IsPool(t, result)) o << "    SBindPushPool<" << result << ">(L, " << call << ", " << CQuote(result) << ");\n";
    else o << "    SBindPushObj(L, " << call << ", " << CQuote(result) << ");\n";
}

// Writes one adapter: check the stack, hand over to the previous overload on a mismatch, convert
// the arguments, test the objects, call, push the result.
void EmitFunc(std::ostream& o, const STable& t, const SClass* cls, const SFunc& f, size_t k) {
    const std::string cname = cls ? cls->name : "";
    // In a method, stack slot 1 is the object, so its arguments start at 2. In a global function
    // they start at 1.
    const int first = cls ? 2 : 1;
    o << "int " << Mangle(cname, f.name, k) << "(lua_State* L) {\n";
    o << "    tolua_Error e{};\n";
    o << "    if (";
    // Joined with || in the generated code, so the first mismatch ends the test and is the one
    // left in e.
    std::vector<std::string> checks;
    if (cls)
        checks.push_back("!SBindIsSelf(L, " + CQuote(f.isConst ? "const " + cname : cname) + ", &e)");
    for (size_t i = 0; i < f.params.size(); ++i) {
        const SParam& p = f.params[i];
        std::string idx = std::to_string(first + static_cast<int>(i));
        std::string def = p.hasDefault ? "1" : "0";
        if (p.kind == "n") checks.push_back("!tolua_isnumber(L, " + idx + ", " + def + ", &e)");
        else if (p.kind == "s") checks.push_back("!tolua_isstring(L, " + idx + ", " + def + ", &e)");
        else checks.push_back("!tolua_isusertype(L, " + idx + ", " + CQuote(p.kind) + ", " + def + ", &e)");
    }
    // The slot after the last parameter must be empty, so extra arguments count as a mismatch. For
    // a method with two parameters that is slot 4. This also lets overloads differ only in how
    // many arguments they take.
    checks.push_back("!tolua_isnoobj(L, " + std::to_string(first + static_cast<int>(f.params.size())) + ", &e)");
    for (size_t i = 0; i < checks.size(); ++i) o << (i ? " ||\n        " : "") << checks[i];
    o << ")\n";
    // Overloads are tried from the last declared back to the first, and only number 0 reports an
    // error. The generated code calls k - 1, so that adapter must already have been written; Emit
    // does so by numbering in order.
    if (k > 0) o << "        return " << Mangle(cname, f.name, k - 1) << "(L);\n";
    else o << "        return SBindArgError(L, " << CQuote("#ferror in function '" + f.name + "'.") << ", &e);\n";
    if (cls) {
        std::string st = (f.isConst ? "const " : "") + cname;
        o << "    " << st << "* self = static_cast<" << st << "*>(tolua_tousertype(L, 1, nullptr));\n";
    }
    std::vector<std::string> args;
    for (size_t i = 0; i < f.params.size(); ++i) {
        const SParam& p = f.params[i];
        std::string a = "a";
        a += std::to_string(i + 1);
        std::string idx = std::to_string(first + static_cast<int>(i));
        args.push_back(a);
        // An expression need not mention every argument, and the attribute keeps the compiler from
        // warning about the rest. A plain call uses them all.
        o << (f.expr.empty() ? "" : "    [[maybe_unused]]");
        if (p.kind == "n")
            o << "    SBindNum " << a << "{tolua_tonumber(L, " << idx << ", " << (p.hasDefault ? p.def : "0") << ")};\n";
        else if (p.kind == "s")
            o << "    SBindStr " << a << "{tolua_tostring(L, " << idx << ", "
              << (p.hasDefault ? CValue(p.def) : "nullptr") << ")};\n";
        else
            o << "    " << p.kind << "* " << a << " = static_cast<" << p.kind << "*>(tolua_tousertype(L, " << idx
              << ", nullptr));\n";
    }
    // These tests stand before the call because it may go through self. The null test comes first,
    // as the pool test is given self.
    if (cls) {
        o << "    if (!self) return SBindSelfError(L, " << CQuote(f.name) << ");\n";
        if (cls->pool)
            o << "    if (!SBindPoolLive<" << cname << ">(L, 1, self)) return SBindStaleError(L, " << CQuote(f.name)
              << ", 0);\n";
    }
    // Pool objects passed as arguments get the same test as self. A null one is let through, since
    // nil may be passed for an object. The last value in the error is the argument's stack slot,
    // where self uses 0.
    for (size_t i = 0; i < f.params.size(); ++i) {
        const SParam& p = f.params[i];
        if (IsBasic(p.kind) || !IsPool(t, p.kind)) continue;
        std::string idx = std::to_string(first + static_cast<int>(i));
        o << "    if (a" << i + 1 << " && !SBindPoolLive<" << p.kind << ">(L, " << idx << ", a" << i + 1
          << ")) return SBindStaleError(L, " << CQuote(f.name) << ", " << idx << ");\n";
    }
    std::string call;
    if (!f.expr.empty()) {
        call = Substitute(f.expr, cls ? "self" : "", args, f.where);
    } else {
        // Fixed values follow the script's arguments. A method Foo(n) with 0, nil becomes
        // self->Foo(a1, 0, nullptr).
        std::vector<std::string> all = args;
        for (const std::string& w : f.with) all.push_back(CValue(w));
        call = (cls ? "self->" : "") + f.name + "(";
        for (size_t i = 0; i < all.size(); ++i) call += (i ? ", " : "") + all[i];
        call += ")";
    }
    if (f.result.empty()) {
        o << "    " << call << ";\n    return 0;\n";
    } else {
        EmitPush(o, t, f.result, call);
        o << "    return 1;\n";
    }
    o << "}\n\n";
}

// Writes the getter G_Class_Field and, unless the field is read-only, the setter S_Class_Field.
// Emit builds the same names when it registers them, so the two must change together.
void EmitField(std::ostream& o, const STable& t, const SClass& c, const SField& fd) {
    // A field has no arguments, so the empty list makes $1 in its expression an error.
    std::string get = fd.get.empty() ? "self->" + fd.name : Substitute(fd.get, "self", {}, fd.where);
    // The opening shared by getter and setter: fetch self from slot 1 and refuse a null object or,
    // for a pool class, one that is no longer live.
    auto head = [&](const char* prefix) {
        o << "int " << prefix << c.name << "_" << fd.name << "(lua_State* L) {\n";
        o << "    " << c.name << "* self = static_cast<" << c.name << "*>(tolua_tousertype(L, 1, nullptr));\n";
        o << "    if (!self) return SBindFieldSelfError(L, " << CQuote(fd.name) << ");\n";
        if (c.pool)
            o << "    if (!SBindPoolLive<" << c.name << ">(L, 1, self)) return SBindFieldStaleError(L, "
              << CQuote(fd.name) << ");\n";
    };
    head("G_");
    EmitPush(o, t, fd.type, get);
    o << "    return 1;\n}\n\n";
    // Emit registers nullptr as the setter on the same condition, so it never refers to a setter
    // that was not written.
    if (fd.readonly) return;
    head("S_");
    o << "    tolua_Error e{};\n";
    o << "    if (!tolua_isnumber(L, 2, 0, &e)) return SBindFieldTypeError(L, &e);\n";
    o << "    SBindNum v{tolua_tonumber(L, 2, 0)};\n";
    // Without an expression the number is cast to the member's own type, whatever its width.
    // remove_reference_t covers members declared as references and is the reason the output
    // includes <type_traits>.
    if (fd.set.empty())
        o << "    self->" << fd.name << " = static_cast<std::remove_reference_t<decltype(self->" << fd.name
          << ")>>(v);\n";
    else
        o << "    " << Substitute(fd.set, "self", {}, fd.where) << ";\n";
    o << "    return 0;\n}\n\n";
}

// Builds the whole output as text: includes, adapters, constant arrays, then the open function.
// Adapters and arrays come first because the open function refers to them by name.
std::string Emit(const STable& t, const std::string& source) {
    std::ostringstream o;
    o << "// Generated by bindgen from " << source << "; edit the declarations, not this file.\n";
    o << "#include <type_traits>\n\n#include \"script/bind/bind_runtime.h\"\n";
    // Several declaration files may ask for the same header. It is written once, at its first
    // mention.
    std::set<std::string> inc;
    for (const std::string& h : t.includes)
        if (inc.insert(h).second) o << "#include " << CQuote(h) << "\n";
    o << "\nnamespace {\n\n";
    // Adapters.
    std::map<std::string, size_t> globalCount;
    // Adapter names by index in t.globals, kept so that the registration below uses the very names
    // written here.
    std::vector<std::string> globalNames(t.globals.size());
    for (size_t g = 0; g < t.globals.size(); ++g) {
        // Numbers the overloads of a name in order of declaration, across all declaration files.
        size_t k = globalCount[t.globals[g].name]++;
        globalNames[g] = Mangle("", t.globals[g].name, k);
        EmitFunc(o, t, nullptr, t.globals[g], k);
    }
    std::vector<std::vector<std::string>> classNames(t.classes.size());
    for (size_t c = 0; c < t.classes.size(); ++c) {
        // Counted afresh for each class, as the class name is part of the adapter's name.
        std::map<std::string, size_t> count;
        for (const SFunc& f : t.classes[c].funcs) {
            size_t k = count[f.name]++;
            classNames[c].push_back(Mangle(t.classes[c].name, f.name, k));
            EmitFunc(o, t, &t.classes[c], f, k);
        }
        for (const SField& fd : t.classes[c].fields) EmitField(o, t, t.classes[c], fd);
    }
    // Constant modules.
    for (const SModule& m : t.modules) {
        o << "const SBindConst kConst_" << m.name << "[] = {\n";
        // The ".0" makes each value a floating literal, so 4294967295 and -2147483648 need no
        // integer type that holds them.
        for (const SConst& c : m.consts) o << "    {" << CQuote(c.name) << ", " << c.value << ".0},\n";
        o << "};\n";
    }
    if (!t.modules.empty()) {
        o << "const SBindConstModule kConstModules[] = {\n";
        for (const SModule& m : t.modules)
            o << "    {" << CQuote(m.name) << ", kConst_" << m.name << ", " << m.consts.size() << "},\n";
        o << "};\n";
    }
    o << "\n}  // namespace\n\n";
    // The open function.
    o << "int " << t.opens[0] << "(lua_State* L) {\n";
    // The stack height is saved here and restored at the end, so what the registration calls leave
    // behind does not stay on the script's stack.
    o << "    int top = lua_gettop(L);\n    tolua_open(L);\n";
    // User types come before the classes, which are registered under these names and may name one
    // as their base.
    for (const std::string& u : t.usertypes) o << "    tolua_usertype(L, " << CQuote(u) << ");\n";
    for (const SClass& c : t.classes)
        if (c.pool)
            o << "    SBindRegisterPool(L, " << CQuote(c.name) << ", &SBindPoolOf<" << c.name << ">::kClass);\n";
    o << "    tolua_module(L, nullptr, 0);\n    tolua_beginmodule(L, nullptr);\n";
    // Follows the order of the table and its declaration files, so globals, classes and constants
    // appear in the sequence they were declared.
    for (const SItem& it : t.items) {
        if (it.kind == SItem::Constants) {
            o << "    SBindOpenConstants(L, kConstModules, " << t.modules.size() << ");\n";
        } else if (it.kind == SItem::Func) {
            o << "    tolua_function(L, " << CQuote(t.globals[it.idx].name) << ", " << globalNames[it.idx] << ");\n";
        } else {
            const SClass& c = t.classes[it.idx];
            o << "    tolua_cclass(L, " << CQuote(c.name) << ", " << CQuote(c.name) << ", " << CQuote(c.base)
              << ", nullptr);\n";
            o << "    tolua_beginmodule(L, " << CQuote(c.name) << ");\n";
            for (size_t f = 0; f < c.funcs.size(); ++f)
                o << "    SBindMethod(L, " << CQuote(c.funcs[f].name) << ", " << classNames[it.idx][f] << ");\n";
            for (const SField& fd : c.fields)
                o << "    tolua_variable(L, " << CQuote(fd.name) << ", G_" << c.name << "_" << fd.name << ", "
                  << (fd.readonly ? std::string("nullptr") : "S_" + c.name + "_" + fd.name) << ");\n";
            o << "    tolua_endmodule(L);\n";
        }
    }
    o << "    tolua_endmodule(L);\n";
    // Placed after the loop so that each class already has its methods and fields when this runs.
    for (const SClass& c : t.classes) o << "    SBindFastIndex(L, " << CQuote(c.name) << ");\n";
    o << "    lua_settop(L, top);\n    return 1;\n}\n";
    // Each alias is a small function that forwards to the first name, so registration is written
    // only once.
    for (size_t i = 1; i < t.opens.size(); ++i)
        o << "\nint " << t.opens[i] << "(lua_State* L) { return " << t.opens[0] << "(L); }\n";
    return o.str();
}

}  // namespace

// Exit code 2 means wrong usage, 1 an error in the input or in writing, 0 success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bindgen <table file> <output .cpp>\n");
        return 2;
    }
    STable t;
    ReadTable(argv[1], t);
    // Check is skipped after a read error, since a declaration that was dropped would only cause
    // misleading follow-on messages.
    if (!g_errors) Check(t);
    if (g_errors) {
        std::fprintf(stderr, "bindgen: %d error(s)\n", g_errors);
        return 1;
    }
    std::string source = argv[1];
    size_t slash = source.rfind('/');
    // Only the file name goes into the header line, so the output does not depend on the directory
    // the build runs from.
    std::string text = Emit(t, slash == std::string::npos ? source : source.substr(slash + 1));
    // Substitute can still find bad $ marks during Emit. Leaving before the output is opened keeps
    // an earlier output file untouched.
    if (g_errors) return 1;
    // Binary mode keeps line ends as "\n" on every platform, so the output is the same everywhere.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    // Also catches a file that could not be opened, because the write above then fails.
    if (!out) {
        std::fprintf(stderr, "bindgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
