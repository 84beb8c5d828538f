/*
 * Compiles a text pattern into a byte program and runs it against a zero-terminated subject by
 * backtracking. One parser runs twice: the first pass counts bytes and the second writes into a
 * buffer of that size, so both must make the same emitter calls. regcomp then studies the finished
 * program for shortcuts, and regexec uses them to pick the starting positions it hands to the
 * matcher. A match leaves pointers into the subject in m_startp and m_endp, which GetReplaceString
 * reads later, so the subject must still be alive and unchanged by then.
 */
#include "platform/tiny_regexp_imp.h"

#include <cstring>
#include <new>

namespace {

// Program layout: byte 0 the check byte, then nodes of an opcode and a 2-byte little-endian offset to the
// next node (0: none; backward for BACK), literal and set nodes followed by their bytes and a zero.
const u8 kMagic = 0x9C;

// The group number is added to OPEN and CLOSE: group 2 is written as 22 and 32. The matcher and
// FirstBytes test these as ranges, so a new opcode must stay out of 21 to 29 and 31 to 39.
enum : u8 {
    END = 0,
    BOL = 1,
    EOL = 2,
    ANY = 3,
    ANYOF = 4,
    ANYBUT = 5,
    BRANCH = 6,
    BACK = 7,
    EXACTLY = 8,
    NOTHING = 9,
    STAR = 10,
    PLUS = 11,
    WORDA = 12,
    WORDZ = 13,
    OPEN = 20,   // 21..29: group n start
    CLOSE = 30,  // 31..39: group n end
};

// Compile-time flags of a piece of pattern.
enum { WORST = 0, HASWIDTH = 1, SIMPLE = 2, SPSTART = 4 };

// A node handle is the node's offset in the program: 0 is no node, kFail a syntax error.
const i32 kNone = 0;
const i32 kFail = -1;

// Bounds of one match, so that neither a deep nor a long backtrack can take the thread down. A chat
// line never comes near them with the patterns of the text filter.
const i32 kMaxDepth = 10000;
// Steps add up over all the starting positions of one regexec call, because a single executor
// serves the whole search. The depth falls back to zero between tries.
const i64 kMaxSteps = 1000000;

// ErrorText looks a message up by its number, and the code passes bare numbers to Fail and
// regerror, so the entries must keep their places.
const char* const kErrors[] = {
    "",
    "SNULL argument to regexec",
    "corrupted STinyRegexpImp",
    "STinyRegexpImp corruption",
    "corrupted pointers",
    "internal error: bad call of regrepeat",
    "corrupted opcode",
    "SNULL parm to regsub",
    "damaged STinyRegexpImp fed to regsub",
    "damaged match string",
    "SNULL argument to regcomp",
    "STinyRegexpImp too big",
    "too many ()",
    "unterminated ()",
    "unmatched ()",
    "internal error: junk on end",
    "*+ operand could be empty",
    "nested *?+",
    "invalid [] range",
    "unmatched []",
    "internal error: \\0|) unexpected",
    "?+* follows nothing",
    "trailing \\",
    "internal error: Strcspn 0",
    "SNULL STinyRegexpImp",
    "STinyRegexpImp match too complex",
};

bool IsMult(u8 c) { return c == '*' || c == '+' || c == '?'; }

bool IsWord(u8 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// strchr also finds the terminating zero, so a zero c would count as a member. Callers rule out
// the end of the subject first.
bool InSet(const u8* set, u8 c) { return std::strchr(reinterpret_cast<const char*>(set), c) != nullptr; }

// Reads the nodes of a program of known size; a next offset leaving the program counts as none.
class SRegProgramAccessor : public SRegErrorHandler {
protected:
    u8* m_prog = nullptr;
    i32 m_size = 0;

    u8 Op(i32 p) const { return m_prog[p]; }
    const u8* Operand(i32 p) const { return m_prog + p + 3; }
    i32 regnext(i32 p) const {
        // p <= 0 covers both kNone and kFail. The counting pass has no program, so chain walks
        // there end at once.
        if (!m_prog || p <= 0) return kNone;
        const i32 off = m_prog[p + 1] | (m_prog[p + 2] << 8);
        if (off == 0) return kNone;
        const i32 n = Op(p) == BACK ? p - off : p + off;
        // The bound keeps the opcode and both offset bytes of the returned node inside the
        // program.
        return n >= 1 && n + 3 <= m_size ? n : kNone;
    }
};

// The parser, shared by both passes; the emitters decide whether it counts or writes.
class SRegCompilerBase : public SRegProgramAccessor {
public:
    explicit SRegCompilerBase(const char* pattern) : m_parse(reinterpret_cast<const u8*>(pattern)) {}
    virtual ~SRegCompilerBase() = default;

    // Parses the whole pattern; kFail on a syntax error (recorded here).
    i32 Compile(i32& flags) { return reg(0, flags); }
    i32 Groups() const { return m_npar; }

protected:
    // regc appends a byte, and regnode appends a node and returns its handle. reginsert puts a
    // node in front of the operand at opnd. regtail links the last node of p's chain to val, and
    // regoptail does the same for the chain inside a branch.
    virtual void regc(u8 b) = 0;
    virtual i32 regnode(u8 op) = 0;
    virtual void reginsert(u8 op, i32 opnd) = 0;
    virtual void regtail(i32 p, i32 val) = 0;
    virtual void regoptail(i32 p, i32 val) = 0;

private:
    i32 Fail(i32 number) {
        regerror(number);
        return kFail;
    }
    i32 reg(i32 paren, i32& flagp);
    i32 regbranch(i32& flagp);
    i32 regpiece(i32& flagp);
    i32 regatom(i32& flagp);
    i32 regliteral(i32& flagp);

    const u8* m_parse;  // never moves past the pattern's terminating zero
    // Starts at 1 because group 0 is the whole match.
    i32 m_npar = 1;
};

// Builds one level of alternatives: an OPEN node when in parentheses, a chain of BRANCH nodes,
// then the CLOSE or END they lead to. HASWIDTH survives only if every alternative has it, so (a|)
// counts as possibly empty, while SPSTART is set as soon as one alternative has it.
i32 SRegCompilerBase::reg(i32 paren, i32& flagp) {
    flagp = HASWIDTH;
    i32 ret = kNone;
    i32 parno = 0;
    if (paren) {
        if (m_npar >= STinyRegexpImp::kGroups) return Fail(12);
        parno = m_npar++;
        ret = regnode(static_cast<u8>(OPEN + parno));
    }
    i32 flags = 0;
    i32 br = regbranch(flags);
    if (br == kFail) return kFail;
    if (ret != kNone) regtail(ret, br);
    else ret = br;
    if (!(flags & HASWIDTH)) flagp &= ~HASWIDTH;
    flagp |= flags & SPSTART;
    while (*m_parse == '|') {
        ++m_parse;
        br = regbranch(flags);
        if (br == kFail) return kFail;
        regtail(ret, br);
        if (!(flags & HASWIDTH)) flagp &= ~HASWIDTH;
        flagp |= flags & SPSTART;
    }
    const i32 ender = regnode(static_cast<u8>(paren ? CLOSE + parno : END));
    regtail(ret, ender);
    // The chain from ret runs through the branches to ender, but the contents of each branch form
    // a chain of their own. Those must lead to ender too, or a matched alternative would run out
    // of nodes. regoptail ignores the OPEN and CLOSE nodes met on the way.
    for (br = ret; br != kNone; br = regnext(br)) regoptail(br, ender);
    if (paren) {
        if (*m_parse != ')') return Fail(13);
        ++m_parse;
    } else if (*m_parse != 0) {
        return Fail(*m_parse == ')' ? 14 : 15);
    }
    return ret;
}

// One piece with width gives the whole branch width, but a leading repeat counts only in the first
// piece. An empty branch gets a NOTHING node, so that a node still follows the BRANCH header as
// its operand.
i32 SRegCompilerBase::regbranch(i32& flagp) {
    flagp = WORST;
    const i32 ret = regnode(BRANCH);
    i32 chain = kNone;
    while (*m_parse != 0 && *m_parse != '|' && *m_parse != ')') {
        i32 flags = 0;
        const i32 latest = regpiece(flags);
        if (latest == kFail) return kFail;
        flagp |= flags & HASWIDTH;
        if (chain == kNone) flagp |= flags & SPSTART;
        else regtail(chain, latest);
        chain = latest;
    }
    if (chain == kNone) regnode(NOTHING);
    return ret;
}

i32 SRegCompilerBase::regpiece(i32& flagp) {
    i32 flags = 0;
    const i32 ret = regatom(flags);
    if (ret == kFail) return kFail;
    const u8 op = *m_parse;
    if (!IsMult(op)) {
        flagp = flags;
        return ret;
    }
    // An operand that can match empty text would let a repeat go round without consuming input.
    // The ? does not loop, so it accepts one.
    if (!(flags & HASWIDTH) && op != '?') return Fail(16);
    if (op == '*') {
        flagp = WORST | SPSTART;
        if (flags & SIMPLE) {
            reginsert(STAR, ret);
        } else {
            // x* becomes (x&|): a branch around x looping back through BACK, or nothing.
            reginsert(BRANCH, ret);
            // The order matters: the atom's tail is first linked to the new BACK node, and the
            // next call follows that link to BACK and points it at the branch in front of the
            // atom. The second BRANCH has the NOTHING node right behind it as its operand, which
            // makes the empty alternative.
            regoptail(ret, regnode(BACK));
            regoptail(ret, ret);
            regtail(ret, regnode(BRANCH));
            regtail(ret, regnode(NOTHING));
        }
    } else if (op == '+') {
        flagp = WORST | HASWIDTH | SPSTART;
        if (flags & SIMPLE) {
            reginsert(PLUS, ret);
        } else {
            // x+ becomes x(&|): after x, either loop back or go on.
            const i32 next = regnode(BRANCH);
            // BACK is created directly behind the branch at next and so becomes its operand:
            // taking that alternative jumps back to the atom. The BRANCH and NOTHING added last
            // are the way out of the loop.
            regtail(ret, next);
            regtail(regnode(BACK), ret);
            regtail(next, regnode(BRANCH));
            regtail(ret, regnode(NOTHING));
        }
    } else {
        flagp = WORST;
        // x? becomes (x|).
        reginsert(BRANCH, ret);
        // Both alternatives meet at one NOTHING node: the branch chain and the atom's own tail are
        // each linked to it, so whatever follows needs a single link.
        regtail(ret, regnode(BRANCH));
        const i32 next = regnode(NOTHING);
        regtail(ret, next);
        regoptail(ret, next);
    }
    ++m_parse;
    if (IsMult(*m_parse)) return Fail(17);
    return ret;
}

i32 SRegCompilerBase::regatom(i32& flagp) {
    flagp = WORST;
    const u8 c = *m_parse;
    if (c == 0 || c == '|' || c == ')') return Fail(20);
    ++m_parse;
    i32 ret = kNone;
    switch (c) {
    case '^': ret = regnode(BOL); break;
    case '$': ret = regnode(EOL); break;
    case '.':
        ret = regnode(ANY);
        flagp |= HASWIDTH | SIMPLE;
        break;
    case '[': {
        if (*m_parse == '^') {
            ret = regnode(ANYBUT);
            ++m_parse;
        } else {
            ret = regnode(ANYOF);
        }
        // A ] or - right after the opening is an ordinary member, where later a ] would end the
        // set: []a] holds ] and a.
        if (*m_parse == ']' || *m_parse == '-') regc(*m_parse++);
        while (*m_parse != 0 && *m_parse != ']') {
            if (*m_parse == '-') {
                ++m_parse;
                if (*m_parse == ']' || *m_parse == 0) {
                    regc('-');
                } else {
                    // Ranges compare signed bytes: 0x80..0xFF sort below 0x00. The zero byte can never
                    // match and would cut the set short, so it is left out.
                    i32 from = static_cast<i8>(m_parse[-2]);
                    const i32 to = static_cast<i8>(m_parse[0]);
                    if (from > to) return Fail(18);
                    for (++from; from <= to; ++from) {
                        if (from != 0) regc(static_cast<u8>(from));
                    }
                    ++m_parse;
                }
            } else {
                regc(*m_parse++);
            }
        }
        regc(0);
        if (*m_parse != ']') return Fail(19);
        ++m_parse;
        flagp |= HASWIDTH | SIMPLE;
        break;
    }
    case '(': {
        i32 flags = 0;
        ret = reg(1, flags);
        if (ret == kFail) return kFail;
        flagp |= flags & (HASWIDTH | SPSTART);
        break;
    }
    case '*':
    case '+':
    case '?': return Fail(21);
    case '\\':
        if (*m_parse == 0) return Fail(22);
        if (*m_parse == '<' || *m_parse == '>') {
            ret = regnode(*m_parse == '<' ? WORDA : WORDZ);
            ++m_parse;
            break;
        }
        return regliteral(flagp);  // the escaped byte starts a literal
    default:
        // m_parse is already past c, and regliteral takes its first byte from m_parse.
        --m_parse;
        return regliteral(flagp);
    }
    return ret;
}

// A literal from the byte at m_parse. A repeat after a literal of several bytes applies to its last byte
// alone, which is left for the next atom (with its backslash when it had one).
i32 SRegCompilerBase::regliteral(i32& flagp) {
    const u8* p = m_parse;
    const u8* lastStart = p;  // where the last byte taken began, its backslash included
    i32 len = 0;
    for (;;) {
        ++len;
        ++p;
        const u8 n = *p;
        if (n == 0 || std::strchr(".[()|$^\n", n)) break;
        if (IsMult(n)) {
            if (len > 1) {
                // For abc+ the scan stops at the + with len 3. Giving back c leaves the literal
                // ab, and the next atom reads c+ on its own.
                --len;
                p = lastStart;
            }
            break;
        }
        lastStart = p;
        if (n == '\\') {
            const u8 n2 = p[1];
            // \< and \> are word marks and a backslash at the very end is an error. Stopping on
            // the backslash leaves these cases to regatom.
            if (n2 == 0 || n2 == '<' || n2 == '>') break;
            ++p;
        }
    }
    const i32 ret = regnode(EXACTLY);
    // Emit the len bytes taken, skipping the backslashes in front of escaped ones.
    const u8* q = m_parse;
    for (i32 i = 0; i < len; ++i) {
        // The first byte is taken as it stands: regatom has already passed its backslash, so a
        // backslash found there is itself the literal.
        if (i > 0 && *q == '\\') ++q;
        regc(*q++);
    }
    regc(0);
    m_parse = p;
    flagp |= HASWIDTH;
    // A single byte can be repeated by STAR or PLUS, which regrepeat counts in a plain loop;
    // longer literals never get a repeat applied.
    if (len == 1) flagp |= SIMPLE;
    return ret;
}

// First pass: counts the bytes the program will take.
class CRegValidator : public SRegCompilerBase {
public:
    explicit CRegValidator(const char* pattern) : SRegCompilerBase(pattern) {}
    // For the pattern ab this is 13: the check byte, 3 for BRANCH, 3 for EXACTLY plus a, b and a
    // zero, and 3 for END.
    i64 Size() const { return m_count; }

protected:
    void regc(u8) override { ++m_count; }
    i32 regnode(u8) override {
        m_count += 3;
        return 1;  // any handle but none or fail; nothing is ever written through it
    }
    void reginsert(u8, i32) override { m_count += 3; }
    void regtail(i32, i32) override {}
    void regoptail(i32, i32) override {}

private:
    i64 m_count = 1;  // the check byte
};

// Second pass: writes the program into a buffer of the size the first pass counted.
class SRegCompiler : public SRegCompilerBase {
public:
    SRegCompiler(const char* pattern, u8* prog, i32 size) : SRegCompilerBase(pattern) {
        m_prog = prog;
        m_size = size;
    }
    // 1 when the parse filled the buffer exactly.
    i32 Complete() const { return !m_overflow && m_code == m_size; }
    i32 regnextOf(i32 p) const { return regnext(p); }

protected:
    void regc(u8 b) override {
        if (m_code >= m_size) {
            m_overflow = true;
            return;
        }
        m_prog[m_code++] = b;
    }
    i32 regnode(u8 op) override {
        const i32 ret = m_code;
        if (m_code + 3 > m_size) {
            m_overflow = true;
            return ret;
        }
        m_prog[m_code++] = op;
        m_prog[m_code++] = 0;
        m_prog[m_code++] = 0;
        return ret;
    }
    // Moves the atom up 3 bytes and puts the new node in its place, so the caller's handle now
    // names the new node. Offsets are relative, so links inside the moved bytes stay right. No
    // earlier node points at the atom yet, because regbranch links a piece only after regpiece has
    // returned.
    void reginsert(u8 op, i32 opnd) override {
        if (m_code + 3 > m_size || opnd < 1 || opnd > m_code) {
            m_overflow = true;
            return;
        }
        std::memmove(m_prog + opnd + 3, m_prog + opnd, static_cast<size_t>(m_code - opnd));
        m_code += 3;
        m_prog[opnd] = op;
        m_prog[opnd + 1] = 0;
        m_prog[opnd + 2] = 0;
    }
    // Follows the chain to its last node and links that one. BACK stores its distance backwards,
    // to match regnext. A distance of 0 would read as no next node, so it is refused like one too
    // large for two bytes.
    void regtail(i32 p, i32 val) override {
        if (p == kNone || m_overflow) return;
        i32 scan = p;
        for (i32 t = regnext(scan); t != kNone; t = regnext(scan)) scan = t;
        const i32 off = Op(scan) == BACK ? scan - val : val - scan;
        if (off <= 0 || off > 0xFFFF) {
            m_overflow = true;
            return;
        }
        m_prog[scan + 1] = static_cast<u8>(off & 0xFF);
        m_prog[scan + 2] = static_cast<u8>(off >> 8);
    }
    void regoptail(i32 p, i32 val) override {
        if (p == kNone || m_overflow || Op(p) != BRANCH) return;
        // The contents of a branch begin right behind its 3-byte header.
        regtail(p + 3, val);
    }

private:
    i32 m_code = 1;
    bool m_overflow = false;
};

// Matches one subject against a program, recording group positions into the arrays it is given.
class SRegExecutor : public SRegProgramAccessor {
public:
    SRegExecutor(u8* prog, i32 size, const char** startp, const char** endp, SRegErrorHandler& errors)
        : m_startp(startp), m_endp(endp), m_errors(errors) {
        m_prog = prog;
        m_size = size;
    }

    // One try at s: 1 with group 0 set on a match.
    i32 regtry(const u8* bol, const u8* s) {
        // m_bol stays at the start of the subject while s moves along it, so that ^ and \< can
        // judge what stands before s. The groups are cleared for each try because regmatch fills a
        // slot only while it is null.
        m_bol = bol;
        m_input = s;
        for (i32 i = 0; i < STinyRegexpImp::kGroups; ++i) m_startp[i] = m_endp[i] = nullptr;
        if (!regmatch(1)) return 0;
        m_startp[0] = reinterpret_cast<const char*>(s);
        m_endp[0] = reinterpret_cast<const char*>(m_input);
        return 1;
    }
    bool Aborted() const { return m_aborted; }

private:
    // Reports the error once. The flag then makes the enclosing calls return 0 without trying
    // further alternatives, which a plain mismatch would not do.
    i32 Abort() {
        if (!m_aborted) m_errors.regerror(STinyRegexpImp::kErrTooComplex);
        m_aborted = true;
        return 0;
    }
    i32 regmatch(i32 scan);
    i32 regrepeat(i32 p);

    const char** m_startp;
    const char** m_endp;
    SRegErrorHandler& m_errors;
    const u8* m_bol = nullptr;
    const u8* m_input = nullptr;
    i32 m_depth = 0;
    i64 m_steps = 0;
    bool m_aborted = false;
};

// Follows the chain in a loop and recurses only at choices, repeats and groups. A return of 1
// means that the rest of the program up to END has matched, not just this node. After a failure
// m_input is left wherever it stopped, so a caller that goes on must put it back.
i32 SRegExecutor::regmatch(i32 scan) {
    if (m_aborted || m_depth >= kMaxDepth) return Abort();
    struct Depth {
        i32& d;
        explicit Depth(i32& v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth(m_depth);

    while (scan != kNone) {
        if (++m_steps > kMaxSteps) return Abort();
        i32 next = regnext(scan);
        const u8 op = Op(scan);
        switch (op) {
        case BOL:
            if (m_input != m_bol) return 0;
            break;
        case EOL:
            if (*m_input != 0) return 0;
            break;
        case WORDA:
            if (!IsWord(*m_input)) return 0;
            if (m_input > m_bol && IsWord(m_input[-1])) return 0;
            break;
        case WORDZ:
            if (IsWord(*m_input)) return 0;
            break;
        case ANY:
            if (*m_input == 0) return 0;
            ++m_input;
            break;
        case EXACTLY: {
            const u8* opnd = Operand(scan);
            if (*opnd != *m_input) return 0;
            const size_t len = std::strlen(reinterpret_cast<const char*>(opnd));
            // strncmp stops at the subject's terminating zero, so a literal longer than the
            // remaining text fails without reading beyond it.
            if (len > 1 && std::strncmp(reinterpret_cast<const char*>(opnd), reinterpret_cast<const char*>(m_input),
                                        len) != 0)
                return 0;
            m_input += len;
            break;
        }
        case ANYOF:
            if (*m_input == 0 || !InSet(Operand(scan), *m_input)) return 0;
            ++m_input;
            break;
        case ANYBUT:
            if (*m_input == 0 || InSet(Operand(scan), *m_input)) return 0;
            ++m_input;
            break;
        case NOTHING:
        case BACK: break;
        case BRANCH: {
            if (next == kNone || Op(next) != BRANCH) {
                next = scan + 3;  // a single alternative: no choice, no recursion
                break;
            }
            // Each alternative is tried together with all that follows it. For (a|ab)c on abc, a
            // matches but c then fails on b, so the input goes back and ab is tried.
            do {
                const u8* save = m_input;
                if (regmatch(scan + 3)) return 1;
                if (m_aborted) return 0;
                m_input = save;
                scan = regnext(scan);
            } while (scan != kNone && Op(scan) == BRANCH);
            return 0;
        }
        case STAR:
        case PLUS: {
            // The byte that must follow the repeat when a literal comes next; 0 means it is not
            // known and each length has to be tried.
            const u8 nextch = next != kNone && Op(next) == EXACTLY ? *Operand(next) : 0;
            const i32 min = op == STAR ? 0 : 1;
            const u8* save = m_input;
            i32 no = regrepeat(scan + 3);
            // Tries the longest run first and gives back one byte at a time. For a*ab on aab the
            // run takes both a's; at length 2 the next byte is b, not a, so it is skipped, and at
            // length 1 the remaining ab matches.
            while (no >= min) {
                if (nextch == 0 || *m_input == nextch) {
                    if (regmatch(next)) return 1;
                    if (m_aborted) return 0;
                }
                // Lengths rejected by nextch never enter regmatch, so they are counted here to
                // keep long runs within the step limit.
                if (++m_steps > kMaxSteps) return Abort();
                --no;
                m_input = save + no;
            }
            return 0;
        }
        case END: return 1;
        default:
            if (op > OPEN && op < OPEN + STinyRegexpImp::kGroups) {
                const i32 n = op - OPEN;
                const u8* save = m_input;
                // The position is recorded only after the rest has matched, so an abandoned path
                // leaves no trace. The innermost call returns first and later ones find the slot
                // taken, so a repeated group keeps its last round: (.)* on ab gives b for group 1.
                if (!regmatch(next)) return 0;
                if (!m_startp[n]) m_startp[n] = reinterpret_cast<const char*>(save);
                return 1;
            }
            if (op > CLOSE && op < CLOSE + STinyRegexpImp::kGroups) {
                const i32 n = op - CLOSE;
                const u8* save = m_input;
                if (!regmatch(next)) return 0;
                if (!m_endp[n]) m_endp[n] = reinterpret_cast<const char*>(save);
                return 1;
            }
            m_errors.regerror(3);
            return 0;
        }
        scan = next;
    }
    m_errors.regerror(4);
    return 0;
}

// Takes as many bytes as the operand node at p accepts, moves m_input past them and returns the
// count. Each repetition is exactly one byte, which is why the caller can shorten the run with
// save + no.
i32 SRegExecutor::regrepeat(i32 p) {
    const u8* s = m_input;
    const u8* opnd = Operand(p);
    switch (Op(p)) {
    case ANY: s += std::strlen(reinterpret_cast<const char*>(s)); break;
    // The operand byte is never zero, so the loop also stops at the end of the subject.
    case EXACTLY:
        while (*opnd == *s) ++s;
        break;
    case ANYOF:
        while (*s != 0 && InSet(opnd, *s)) ++s;
        break;
    case ANYBUT:
        while (*s != 0 && !InSet(opnd, *s)) ++s;
        break;
    default: m_errors.regerror(5); break;
    }
    const i32 count = static_cast<i32>(s - m_input);
    m_input = s;
    return count;
}

// Marks in map every byte a match starting at node p can begin with. false when a match could begin
// with anything, be empty, or the walk grows too long to be worth it.
bool FirstBytes(const u8* prog, i32 size, i32 p, u8* map, i32& budget) {
    // Steps from node to node by the same rules as regnext.
    auto next = [&](i32 n) -> i32 {
        const i32 off = prog[n + 1] | (prog[n + 2] << 8);
        if (off == 0) return kNone;
        const i32 t = prog[n] == BACK ? n - off : n + off;
        return t >= 1 && t + 3 <= size ? t : kNone;
    };
    auto simple = [&](i32 n) -> bool {
        const u8* opnd = prog + n + 3;
        switch (prog[n]) {
        case EXACTLY: map[opnd[0]] = 1; return true;
        case ANYOF:
            for (; *opnd; ++opnd) map[*opnd] = 1;
            return true;
        case ANYBUT:
            for (int c = 1; c < 256; ++c)
                if (!InSet(opnd, static_cast<u8>(c))) map[c] = 1;
            return true;
        default: return false;
        }
    };
    while (p != kNone) {
        // The budget is shared by reference with the recursive calls, so it limits the whole walk
        // and not each branch.
        if (--budget < 0) return false;
        const u8 op = prog[p];
        if (op == EXACTLY || op == ANYOF || op == ANYBUT) return simple(p);
        // PLUS needs at least one byte of its operand, so the walk can end here.
        if (op == PLUS) return simple(p + 3);
        // STAR may take nothing, so the bytes of what follows count as well: a*b marks a here and
        // then b.
        if (op == STAR) {
            if (!simple(p + 3)) return false;
        } else if (op == BRANCH) {
            const i32 n = next(p);
            if (n != kNone && prog[n] == BRANCH) {
                // Each alternative is followed past its own end into what comes after it, so an
                // empty alternative adds the first bytes of the text behind the choice. One that
                // cannot be determined spoils the whole map.
                for (i32 br = p; br != kNone && prog[br] == BRANCH; br = next(br))
                    if (!FirstBytes(prog, size, br + 3, map, budget)) return false;
                return true;
            }
            p += 3;
            continue;
        } else if (!(op == NOTHING || op == WORDA || op == WORDZ || (op > OPEN && op < OPEN + 10) ||
                     (op > CLOSE && op < CLOSE + 10))) {
            return false;  // END, EOL, BOL, ANY, BACK: a match may start anywhere or be empty
        }
        p = next(p);
    }
    return false;
}

}  // namespace

const char* SRegErrorHandler::ErrorText(i32 number) {
    if (number < 1 || number >= static_cast<i32>(ORV_COUNTOF(kErrors))) return "Unknown error";
    return kErrors[number];
}

// Replaces each letter outside a set with a set of both cases: ab1 becomes [Aa][Bb]1. Sets are
// copied unchanged, so [a-z] still accepts lower case alone. The two cases of an ASCII letter
// differ only in bit 0x20, and one byte grows to at most four, hence the reserve.
std::string STinyRegexpImp::IgnoreCasePattern(const char* pattern) {
    std::string out;
    if (!pattern) return out;
    out.reserve(4 * std::strlen(pattern) + 1);
    bool inSet = false;
    for (const char* p = pattern; *p; ++p) {
        const char c = *p;
        if (inSet) {
            out += c;
            if (c == ']') inSet = false;
        } else if (c == '[') {
            out += c;
            inSet = true;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += '[';
            out += static_cast<char>(c & ~0x20);
            out += static_cast<char>(c | 0x20);
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

STinyRegexpImp::STinyRegexpImp(const char* pattern, i32 ignoreCase) {
    if (ignoreCase && pattern) {
        const std::string folded = IgnoreCasePattern(pattern);
        regcomp(folded.c_str());
    } else {
        regcomp(pattern);
    }
}

STinyRegexpImp::STinyRegexpImp(const STinyRegexpImp& o)
    : SRegErrorHandler(o),
      m_progSize(o.m_progSize),
      m_first(o.m_first),
      m_useStartMap(o.m_useStartMap),
      m_anchored(o.m_anchored),
      m_must(o.m_must),
      m_mustLen(o.m_mustLen),
      m_compiled(o.m_compiled),
      m_subStrings(o.m_subStrings) {
    std::memcpy(m_startMap, o.m_startMap, sizeof m_startMap);
    for (i32 i = 0; i < kGroups; ++i) {
        m_startp[i] = o.m_startp[i];
        m_endp[i] = o.m_endp[i];
    }
    // The copy gets its own program, while its group pointers still refer to the subject the
    // source was matched against. If memory runs out the copy counts as uncompiled, and regexec
    // refuses it because the size is 0.
    if (o.m_program) {
        m_program = new (std::nothrow) u8[o.m_progSize];
        if (m_program) {
            std::memcpy(m_program, o.m_program, o.m_progSize);
        } else {
            m_progSize = 0;
            m_compiled = 0;
            m_must = -1;
        }
    }
}

STinyRegexpImp::~STinyRegexpImp() { delete[] m_program; }

// m_compiled is set only at the very end, so every early return leaves the expression marked
// uncompiled.
void STinyRegexpImp::regcomp(const char* pattern) {
    m_compiled = 0;
    if (!pattern) {
        regerror(10);
        return;
    }
    i32 flags = 0;
    CRegValidator sizer(pattern);
    if (sizer.Compile(flags) == kFail) {
        // Kept for the caller's diagnostics; the pattern stays uncompiled.
        m_error = sizer.GetErrorString();
        return;
    }
    // Compared while still 64 bits wide, before the cast to i32 below.
    if (sizer.Size() > kMaxProgram) {
        regerror(11);
        return;
    }
    const i32 size = static_cast<i32>(sizer.Size());
    delete[] m_program;
    m_program = new (std::nothrow) u8[size];
    m_progSize = 0;
    if (!m_program) return;
    m_progSize = static_cast<u32>(size);
    m_program[0] = kMagic;
    SRegCompiler writer(pattern, m_program, size);
    if (writer.Compile(flags) == kFail || !writer.Complete()) return;

    m_first = 0;
    m_anchored = 0;
    m_must = -1;
    m_mustLen = 0;
    // Beyond the first byte: the set of bytes any match begins with, so that a search skips every
    // other position with one lookup.
    std::memset(m_startMap, 0, sizeof m_startMap);
    // Limits the walk to 64 nodes. The map matters most for patterns folded to ignore case: foo
    // becomes [Ff][Oo][Oo], which has no fixed first byte, yet the map lets a search stop only at
    // F and f.
    i32 budget = 64;
    m_useStartMap = FirstBytes(m_program, size, 1, m_startMap, budget) ? 1 : 0;
    i32 scan = 1;  // the first top-level branch
    // END right after the first branch means there are no other alternatives. With several, a fact
    // taken from the first would not hold for the rest.
    if (m_program[writer.regnextOf(scan)] == END) {
        scan += 3;
        if (m_program[scan] == EXACTLY) m_first = m_program[scan + 3];
        else if (m_program[scan] == BOL) m_anchored = 1;
        // A pattern that starts with a repeat tries every position; a literal it needs rejects most
        // subjects first. The longest one on the main chain (the last of equals) is the best filter.
        if (flags & SPSTART) {
            for (; scan != kNone; scan = writer.regnextOf(scan)) {
                if (m_program[scan] != EXACTLY) continue;
                const u32 len = static_cast<u32>(std::strlen(reinterpret_cast<const char*>(m_program + scan + 3)));
                if (len >= m_mustLen) {
                    // Stored as an offset and not a pointer, so that it also fits the program of a
                    // copied object.
                    m_must = scan + 3;
                    m_mustLen = len;
                }
            }
        }
    }
    m_compiled = 1;
}

i32 STinyRegexpImp::regexec(const char* subject) {
    if (!subject) {
        regerror(1);
        return 0;
    }
    if (!m_program || m_progSize < 1 || m_program[0] != kMagic) {
        regerror(2);
        return 0;
    }
    // The text at m_must ends in a zero like any literal operand, so strstr can search for it
    // directly. A subject without it cannot match at any position.
    if (m_must >= 0 && !std::strstr(subject, reinterpret_cast<const char*>(m_program + m_must))) return 0;
    SRegExecutor ex(m_program, static_cast<i32>(m_progSize), m_startp, m_endp, *this);
    const u8* bol = reinterpret_cast<const u8*>(subject);
    if (m_anchored) return ex.regtry(bol, bol);
    if (m_first != 0) {
        // The start is tried on its own because the search below begins at the second byte. An
        // empty subject stops here, since subject + 1 would lie past its terminator.
        if (ex.regtry(bol, bol)) return 1;
        if (ex.Aborted() || *bol == 0) return 0;
        for (const char* s = std::strchr(subject + 1, m_first); s; s = std::strchr(s + 1, m_first)) {
            if (ex.regtry(bol, reinterpret_cast<const u8*>(s))) return 1;
            if (ex.Aborted()) return 0;
        }
        return 0;
    }
    // A map exists only when a match cannot be empty, so the position of the terminating zero need
    // not be tried.
    if (m_useStartMap) {
        for (const u8* s = bol; *s; ++s) {
            if (!m_startMap[*s]) continue;
            if (ex.regtry(bol, s)) return 1;
            if (ex.Aborted()) return 0;
        }
        return 0;
    }
    // This loop does try the terminating zero, because patterns such as $ or x* can match the
    // empty text there.
    for (const u8* s = bol;; ++s) {
        if (ex.regtry(bol, s)) return 1;
        if (ex.Aborted() || *s == 0) return 0;
    }
}

std::string STinyRegexpImp::GetReplaceString(const char* format) {
    if (!format) {
        regerror(7);
        return std::string();
    }
    if (!m_program || m_progSize < 1 || m_program[0] != kMagic) {
        regerror(8);
        return std::string();
    }
    // Pass 1 sizes the text, pass 2 fills it.
    std::string out;
    for (int pass = 0; pass < 2; ++pass) {
        size_t len = 0;
        for (const char* src = format; *src;) {
            char c = *src++;
            i32 no = -1;
            if (c == '&') no = 0;
            else if (c == '\\' && *src >= '0' && *src <= '9') no = *src++ - '0';
            if (no < 0) {
                if (c == '\\' && (*src == '\\' || *src == '&')) c = *src++;
                if (pass == 1) out[len] = c;
                ++len;
                continue;
            }
            const char* s = m_startp[no];
            const char* e = m_endp[no];
            // A group that took no part in the match, or matched empty text, adds nothing and is
            // not an error.
            if (!s || !e || e <= s) continue;
            const size_t n = static_cast<size_t>(e - s);
            // A match never spans a zero byte, so finding one means the subject has changed since.
            // The check is made in the sizing pass, before anything is copied.
            if (pass == 0 && std::memchr(s, 0, n)) {
                regerror(9);
                return std::string();
            }
            if (pass == 1) std::memcpy(&out[len], s, n);
            len += n;
        }
        if (pass == 0) out.assign(len, '\0');
    }
    return out;
}
