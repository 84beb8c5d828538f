/*
 * Parses ini text into ordered sections and keys, then answers lookups, edits and walks over them.
 * Names are matched by the id SIniString2Id computes, not by comparing text; the stored names
 * serve the walks and Print. BracketName brings section arguments to the form the sections are
 * stored under, so "MAIN" and "[MAIN]" reach the same one. Load and the WriteVal overloads all go
 * through SetKeyVal, which copies texts into the pool m_texts. That pool is released as a whole in
 * Clear, so a replaced or removed text keeps its space until then.
 */
#include "platform/ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/content_file.h"
#include "platform/ioutput.h"
#include "platform/utility.h"

namespace {

constexpr i32 kFrameSize = 4096;
constexpr size_t kMaxText = kFrameSize - 1;  // a text and its zero fit one frame
constexpr size_t kMaxSecName = 127;          // brackets included
// Longest line Load accepts; a longer one is skipped whole rather than cut.
constexpr size_t kMaxLine = 2046;

// Brings a section argument to its bracketed form in out (room for kMaxSecName + 1).
void BracketName(const char* section, char* out) {
    // A name that starts with '[' is taken as already bracketed and copied as it is, so passing a
    // stored name back in leaves it unchanged.
    if (section[0] == '[') {
        size_t n = strnlen(section, kMaxSecName);
        memcpy(out, section, n);
        out[n] = 0;
        return;
    }
    // Two characters are kept free for the brackets: at most 125 + 2 = 127, and the zero fills the
    // 128-byte buffer.
    size_t n = strnlen(section, kMaxSecName - 2);
    out[0] = '[';
    memcpy(out + 1, section, n);
    out[n + 1] = ']';
    out[n + 2] = 0;
}

void ClearBlanks(char* text) {
    SStrClearChar(text, ' ');
    SStrClearChar(text, '\t');
}

void CopyCut(const char* text, char* buf, u32 size) {
    if (!buf || size == 0) return;
    size_t n = strnlen(text, size - 1);
    memcpy(buf, text, n);
    buf[n] = 0;
}

}  // namespace

// Hashes a name to the id used for all matching. Case matters, and so does order, since each byte
// is multiplied by its position counted from 1. For "a", t = 97 * 1, h = -1649 = 0xFFFFF98F, and
// the final xor gives 0xEDCBAFF7. Changing any step changes every id.
u32 SIniString2Id(const char* text) {
    if (!text || !*text) return 0x12345678u;
    u32 h = 0;
    u32 i = 1;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, ++i) {
        // Bytes from 0x80 up are sign-extended, so 0xE9 enters as 0xFFFFFFE9. The cast through i8
        // makes this the same whether plain char is signed or not.
        u32 c = static_cast<u32>(static_cast<i32>(static_cast<i8>(*p)));
        u32 t = c * i + h;
        // One subtraction is enough for a full reduction: the largest u32 less 0x8000000B is
        // 0x7FFFFFF4, already below the limit.
        if (t >= 0x8000000Bu) t -= 0x8000000Bu;
        h = 0u - 17u * t;
    }
    return h ^ 0x12345678u;
}

SIniCtrl::SIniCtrl() : m_texts(kFrameSize) {}

SIniCtrl::~SIniCtrl() { Clear(); }

// Copies text into the pool, so callers may free or reuse theirs at once. The length is cut to
// what one frame holds with its zero; null means the pool gave no memory.
const char* SIniCtrl::Store(const char* text, size_t len) {
    if (len > kMaxText) len = kMaxText;
    char* p = static_cast<char*>(m_texts.Alloc(static_cast<i32>(len + 1)));
    if (!p) return nullptr;
    memcpy(p, text, len);
    p[len] = 0;
    return p;
}

SINISECTION* SIniCtrl::FindSecById(u32 id) const {
    // Scans in stored order and compares ids only. The cast lets the const lookups share this with
    // SetKeyVal and RemoveKey, which change the section found.
    for (const SINISECTION& s : m_sections)
        if (s.id == id) return const_cast<SINISECTION*>(&s);
    return nullptr;
}

SINISECTION* SIniCtrl::FindSec(const char* section) const {
    if (!section || !*section) return nullptr;
    char name[kMaxSecName + 1];
    BracketName(section, name);
    return FindSecById(SIniString2Id(name));
}

const SINIKEY* SIniCtrl::FindKey(const char* section, const char* key) const {
    if (!key) return nullptr;
    SINISECTION* s = FindSec(section);
    if (!s) return nullptr;
    u32 id = SIniString2Id(key);
    for (const SINIKEY& k : s->keys)
        if (k.id == id) return &k;
    return nullptr;
}

// Gives the number, counted from 1, of the first line that is malformed, or 0 when there is none
// or text is null. In "[A]\r\nx\r\n" the second line has no '=', so the result is 2.
u32 SIniFindBadLine(const char* text) {
    if (!text) return 0;
    u32 number = 1;
    for (const char* p = text; *p; ++number) {
        const char* end = p;
        while (*end && *end != '\r') ++end;
        const char* q = p;
        while (q < end && (*q == ' ' || *q == '\t')) ++q;
        bool ok = true;
        // Applies to comment lines as well. A '\n' without '\r' before it does not end a line, so
        // it counts as a control character here. The unsigned cast lets bytes from 0x80 up pass.
        for (const char* c = p; c < end && ok; ++c)
            if (static_cast<unsigned char>(*c) < 0x20 && *c != '\t') ok = false;
        if (ok && q < end && *q != ';' && *q != '#') {
            if (*q == '[') {
                ok = std::memchr(q, ']', static_cast<size_t>(end - q)) != nullptr;
            } else {
                ok = std::memchr(q, '=', static_cast<size_t>(end - q)) != nullptr;
            }
        }
        if (!ok) return number;
        p = end;
        if (*p == '\r') {
            ++p;
            if (*p == '\n') ++p;
        }
    }
    return 0;
}

u32 SIniCtrl::Load(const char* text) {
    // Whatever was loaded or set before is dropped, even when text is null.
    Clear();
    if (!text) return 1;
    // Keys that come before the first section line land in "[MAIN]". A section header only changes
    // this buffer; the section itself is made by SetKeyVal, so a header without keys leaves no
    // section behind.
    char section[kMaxSecName + 1] = "[MAIN]";
    char line[kMaxLine + 1];
    const char* p = text;
    while (*p) {
        const char* end = p;
        while (*end && *end != '\r') ++end;
        size_t len = static_cast<size_t>(end - p);
        const char* next = end;
        if (*next == '\r') {
            ++next;
            if (*next == '\n') ++next;
        }
        if (len > 0 && len <= kMaxLine && p[0] != ';' && p[0] != '#') {
            memcpy(line, p, len);
            line[len] = 0;
            if (line[0] == '[') {
                // The cut comes before the copy because section holds 127 characters and the zero,
                // far less than line.
                if (len > kMaxSecName) line[kMaxSecName] = 0;
                ClearBlanks(line);
                memcpy(section, line, strlen(line) + 1);
            } else {
                char* eq = strchr(line, '=');
                const char* value = "";
                if (eq) {
                    *eq = 0;
                    // value points into line behind the '=' that was just zeroed, so ClearBlanks
                    // below works on the key alone and blanks in the value stay: "a = 1" stores
                    // key "a" with value " 1". A line without '=' becomes a key with an empty
                    // value.
                    value = eq + 1;
                }
                ClearBlanks(line);
                // A key repeated in the same section replaces the earlier value but keeps its
                // place in the order.
                SetKeyVal(section, line, value);
            }
        }
        p = next;
    }
    return 1;
}

u32 SIniCtrl::GetKeyVal(const char* section, const char* key, char* buf, u32 size) const {
    const SINIKEY* k = FindKey(section, key);
    if (!k) return 0;
    // A null buf is skipped by CopyCut, so the call can serve as a plain test for the key.
    CopyCut(k->value, buf, size);
    return 1;
}

u32 SIniCtrl::GetVal(const char* section, const char* key, i32 def, i32* out) const {
    const SINIKEY* k = section && key ? FindKey(section, key) : nullptr;
    if (!k) {
        if (out) *out = def;
        return 0;
    }
    char num[32];
    CopyCut(k->value, num, sizeof(num));
    i64 v = Satoi64(num);
    // Keeps the low 32 bits of the 64-bit number, so 4294967295 comes out as -1 instead of being
    // clamped.
    if (out) *out = static_cast<i32>(static_cast<u32>(static_cast<u64>(v)));
    return 1;
}

u32 SIniCtrl::GetVal(const char* section, const char* key, float def, float* out) const {
    const SINIKEY* k = section && key ? FindKey(section, key) : nullptr;
    if (!k) {
        if (out) *out = def;
        return 0;
    }
    char num[64];
    CopyCut(k->value, num, sizeof(num));
    if (out) *out = strtof(num, nullptr);
    return 1;
}

u32 SIniCtrl::GetVal(const char* section, const char* key, const char* def, char* buf, u32 size) const {
    if (!buf) return 0;
    const SINIKEY* k = FindKey(section, key);
    if (k) {
        CopyCut(k->value, buf, size);
        return 1;
    }
    // With a null def a missing key leaves buf as it was.
    if (def) CopyCut(def, buf, size);
    return 0;
}

u32 SIniCtrl::IsSecExist(const char* section) const { return FindSec(section) ? 1 : 0; }

// Walks the sections: start with a null or empty name, then pass each result back in until 0. buf
// needs 128 bytes to hold the longest name, because a cut name would be looked up as a different
// one.
u32 SIniCtrl::GetNextSec(const char* section, char* buf, u32 size) const {
    if (!buf || m_sections.empty()) return 0;
    if (!section || !*section) {
        CopyCut(m_sections.front().name, buf, size);
        return 1;
    }
    SINISECTION* s = FindSec(section);
    if (!s) return 0;
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (&*it != s) continue;
        if (++it == m_sections.end()) return 0;
        CopyCut(it->name, buf, size);
        return 1;
    }
    return 0;
}

// The same walk over the keys of one section. buf must take the whole key name, since the next
// call finds its place by hashing it.
u32 SIniCtrl::GetNextKey(const char* section, const char* key, char* buf, u32 size) const {
    SINISECTION* s = FindSec(section);
    if (!buf || !s || s->keys.empty()) return 0;
    if (!key || !*key) {
        CopyCut(s->keys.front().name, buf, size);
        return 1;
    }
    u32 id = SIniString2Id(key);
    for (auto it = s->keys.begin(); it != s->keys.end(); ++it) {
        if (it->id != id) continue;
        if (++it == s->keys.end()) return 0;
        CopyCut(it->name, buf, size);
        return 1;
    }
    return 0;
}

u32 SIniCtrl::SetKeyVal(const char* section, const char* key, const char* value) {
    if (!section || !*section || !key) return 0;
    if (!value) value = "";
    char name[kMaxSecName + 1];
    BracketName(section, name);
    u32 sid = SIniString2Id(name);
    SINISECTION* s = FindSecById(sid);
    if (!s) {
        const char* stored = Store(name, strlen(name));
        if (!stored) return 0;
        m_sections.push_back(SINISECTION{sid, stored, {}});
        s = &m_sections.back();
    }
    // Stored before the key is touched, so when the pool gives no memory an existing key keeps its
    // old value.
    const char* v = Store(value, strlen(value));
    if (!v) return 0;
    u32 kid = SIniString2Id(key);
    for (SINIKEY& k : s->keys) {
        if (k.id == kid) {
            k.value = v;
            return 1;
        }
    }
    const char* kn = Store(key, strlen(key));
    if (!kn) return 0;
    s->keys.push_back(SINIKEY{kid, kn, v});
    return 1;
}

u32 SIniCtrl::WriteVal(const char* section, const char* key, i32 value) {
    char text[16];
    // 16 bytes hold the longest case, "-2147483648" with its zero.
    snprintf(text, sizeof(text), "%d", value);
    return SetKeyVal(section, key, text);
}

u32 SIniCtrl::WriteVal(const char* section, const char* key, float value) {
    char text[64];
    // The largest float takes a sign, 39 digits, the point and 6 decimals, 47 characters in all.
    // Six decimals are all that is kept, so 0.0000001 is stored as "0.000000".
    snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return SetKeyVal(section, key, text);
}

u32 SIniCtrl::WriteVal(const char* section, const char* key, const char* value) {
    return SetKeyVal(section, key, value);
}

void SIniCtrl::RemoveKey(const char* section, const char* key) {
    SINISECTION* s = FindSec(section);
    if (!s || !key) return;
    u32 id = SIniString2Id(key);
    for (auto it = s->keys.begin(); it != s->keys.end(); ++it) {
        if (it->id == id) {
            s->keys.erase(it);
            return;
        }
    }
}

void SIniCtrl::RemoveSec(const char* section) {
    SINISECTION* s = FindSec(section);
    if (!s) return;
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (&*it == s) {
            m_sections.erase(it);
            return;
        }
    }
}

void SIniCtrl::Clear() {
    // The sections go first because their names and values point into m_texts.
    m_sections.clear();
    m_texts.FreeAll();
}

void SIniCtrl::Print(std::string& out) const {
    for (const SINISECTION& s : m_sections) {
        // The stored name already carries its brackets. Load keeps neither comment lines nor blank
        // lines, so printing a loaded text leaves them out.
        out += s.name;
        out += "\r\n";
        for (const SINIKEY& k : s.keys) {
            out += k.name;
            out += '=';
            out += k.value;
            out += "\r\n";
        }
    }
}

u32 SIniCtrl::Save(SStrOutput& out) const {
    std::string text;
    Print(text);
    out << text;
    return 1;
}

SIniFile::~SIniFile() = default;

u32 SIniFile::Load(const char* path) {
    char* text = nullptr;
    u32 size = 0;
    // When the read fails, SIniCtrl::Load is not reached and the earlier contents stay.
    if (!path || !SContentFileRead(path, &text, &size)) return 0;
    SIniCtrl::Load(text);
    // The buffer is owned here and can go at once, since Store has copied each text that is kept.
    delete[] text;
    return 1;
}

u32 SIniFile::Save(const char* path) const {
    if (!path) return 0;
    std::string text;
    Print(text);
    return SContentFileWriteAll(path, text.data(), text.size());
}
