// Ini documents: named sections of named keys with text values, kept in memory, matched by a 32-bit name hash.
// The syntax is the one of every ini file of the server ("./svrstartup.ini", "./version.ini", ini tables).
#pragma once
#include <list>
#include <string>

#include "platform/base.h"
#include "platform/minimem_alloc.h"

class SStrOutput;

// The name hash every ini lookup uses: byte-exact and case-sensitive; the empty text (and null) gives 0x12345678.
u32 SIniString2Id(const char* text);

// The 1-based number of the first line of text (lines as SIniCtrl::Load splits them) that is not an ini line: one
// holding a control character other than a tab (so a file of LF-only line ends is one line that does not parse),
// a "[" header without its "]", or a line without "=" that is neither blank nor a comment. 0 when every line is
// an ini line, or for a null text. Load itself takes any text; a caller that must refuse a broken file asks first.
u32 SIniFindBadLine(const char* text);

struct SINIKEY {
    u32 id;            // SIniString2Id(name)
    const char* name;  // in the document's frame memory
    const char* value;
};

struct SINISECTION {
    u32 id;            // SIniString2Id of the bracketed name
    const char* name;  // bracketed, e.g. "[MAIN]"
    std::list<SINIKEY> keys;  // in order of first appearance
};

// One ini document. Section arguments may be given with or without brackets ("Net" and "[Net]" are the same);
// names are identified by their hash alone. Texts handed out stay valid until the next Clear, Load or
// destruction. Not thread-safe: a document belongs to one thread at a time.
class SIniCtrl {
public:
    SIniCtrl();
    virtual ~SIniCtrl();
    SIniCtrl(const SIniCtrl&) = delete;
    SIniCtrl& operator=(const SIniCtrl&) = delete;

    // Clears, then parses text (ended by its first zero byte): CR-ended lines (a CR LF pair counts as one end),
    // ';' or '#' comments in the first column, "[name]" headers, key=value lines; keys before any header go to
    // "[MAIN]". Lines of 0 or of 2047 characters and more are skipped. Always 1.
    u32 Load(const char* text);

    // 1 with the value copied into buf (cut to size - 1 and terminated); 0 when section or key is missing.
    u32 GetKeyVal(const char* section, const char* key, char* buf, u32 size) const;
    // 1 with *out = the value read as a decimal integer (64-bit saturating, low 32 bits kept);
    // 0 with *out = def when the section or key is missing.
    u32 GetVal(const char* section, const char* key, i32 def, i32* out) const;
    // The same for a decimal floating-point value.
    u32 GetVal(const char* section, const char* key, float def, float* out) const;
    // 1 with the value copied into buf; 0 with def (when not null) copied instead. 0 for a null buf.
    u32 GetVal(const char* section, const char* key, const char* def, char* buf, u32 size) const;

    // 1 when the section exists; 0 for a missing, null or empty name.
    u32 IsSecExist(const char* section) const;
    u32 GetSecNum() const { return static_cast<u32>(m_sections.size()); }
    // With a null or empty section: the first section's bracketed name. Otherwise the name of the section after
    // it; 0 when it is missing or last, when there are no sections or buf is null.
    u32 GetNextSec(const char* section, char* buf, u32 size) const;
    // With a null or empty key: the section's first key name; otherwise the name of the key after it.
    // 0 when the section or the key is missing, the key is last, or buf is null.
    u32 GetNextKey(const char* section, const char* key, char* buf, u32 size) const;

    // Creates section and key when missing (at the ends of their lists) and sets the value; 1 (0 for a null
    // section or key). Names and values are cut to 4095 characters.
    u32 SetKeyVal(const char* section, const char* key, const char* value);
    u32 WriteVal(const char* section, const char* key, i32 value);    // "%d"
    u32 WriteVal(const char* section, const char* key, float value);  // "%f"
    u32 WriteVal(const char* section, const char* key, const char* value);
    void RemoveKey(const char* section, const char* key);
    void RemoveSec(const char* section);
    // Removes every section and releases all text memory.
    void Clear();

    // Appends the document as text: each section's name, then its keys as name=value, every line ended by CR LF.
    u32 Save(SStrOutput& out) const;

protected:
    // The printed document (what Save appends).
    void Print(std::string& out) const;

private:
    SINISECTION* FindSec(const char* section) const;
    SINISECTION* FindSecById(u32 id) const;
    const SINIKEY* FindKey(const char* section, const char* key) const;
    const char* Store(const char* text, size_t len);

    std::list<SINISECTION> m_sections;
    SMiniFrameAlloc m_texts;
};

// An ini document read from a file through the pak file handle (a pak entry, a mini pak file or the disk).
class SIniFile : public SIniCtrl {
public:
    SIniFile() = default;
    ~SIniFile() override;

    // 1 when the whole file was read and parsed; 0 (document unchanged) for a null path or a file that cannot be
    // opened, is 4 GiB or more, or cannot be read whole.
    u32 Load(const char* path);
    // Writes the document to a disk file, creating or truncating it (missing parent folders are made).
    // 1 only when every byte was written.
    u32 Save(const char* path) const;

    // SIniCtrl::Load(text) stays reachable by its qualified name.
    using SIniCtrl::Save;
};
