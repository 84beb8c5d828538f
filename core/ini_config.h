// Ini configuration tables: a fixed declaration of sections and keys, packed into one record per version
// and read by (section index, key index) in declaration order.
//
// A table is declared once in the constructor of a creator derived from SIniConfigCreator and loaded as an
// SIniConfigHelper through the logic-configuration manager. On a hot update a key takes its new value only
// when the new file also holds "<key>Updatable" with a nonzero integer; every other key keeps the value of
// the version being replaced.
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/logiccfg.h"
#include "platform/base.h"

class SIniCtrl;

enum SINI_KEY_TYPE : u32 { SINI_KEY_INT = 0, SINI_KEY_STR = 1, SINI_KEY_FLOAT = 2 };

struct SIniConfigKeyValDec {
    std::string name;
    u32 width = 0;   // 4 for integers and floats, len + 1 for a text of len characters
    u32 type = 0;    // SINI_KEY_TYPE
    u32 offset = 0;  // from the start of its section's values
};

struct SIniConfigSectionDec {
    u32 size = 0;    // the sum of its keys' widths
    u32 offset = 0;  // where its values begin in the record
    std::string name;
    std::vector<SIniConfigKeyValDec> keys;
};

// One loaded version. Reads are lock-free and safe from any thread once the version is published.
class SIniConfigHelper : public SOrvaneImpl<ILogicCfg> {
public:
    // path and sections belong to the creator, which outlives the helper.
    SIniConfigHelper(const std::string& path, const std::vector<SIniConfigSectionDec>* sections);
    ~SIniConfigHelper() override;

    // Reads the whole file through the pak layer; keeps nothing when it cannot be read.
    void Preload() override;
    // Fills the record from the preloaded text (freed afterwards), taking the values of keys not marked
    // updatable from old. 0 without a preloaded text or without any declared value.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text given by the caller (not kept); every value comes from the text.
    u32 ReloadMem(const char* text, const ILogicCfg* old);
    // The record size; 0 without sections.
    u32 GetMemUsed() const override;

    // Reads by declaration index. The getters do not check the declared type. Failure values: -1 (as u32),
    // 0.0 and "", when nothing is loaded or an index is out of range. A text stays valid with this version.
    // Inline: item and pet rules read their settings key by key as they make things.
    u32 GetInt(i32 section, i32 key) const {
        u32 place = 0;
        if (!FindKey(section, key, &place)) return 0xFFFFFFFFu;
        u32 v;
        std::memcpy(&v, m_record.get() + place, sizeof(v));
        return v;
    }
    float GetFloat(i32 section, i32 key) const;
    const char* GetStr(i32 section, i32 key) const;
    // Overwrites an integer in place; for derived tables inside their own Reload only.
    void SetInt(i32 section, i32 key, i32 value);

protected:
    // The place of a declared key in the record, or null.
    const SIniConfigKeyValDec* FindKey(i32 section, i32 key, u32* place) const {
        if (!m_record || section < 0 || key < 0 || static_cast<size_t>(section) >= m_sections->size()) return nullptr;
        const SIniConfigSectionDec& sec = (*m_sections)[static_cast<size_t>(section)];
        if (static_cast<size_t>(key) >= sec.keys.size()) return nullptr;
        const SIniConfigKeyValDec& k = sec.keys[static_cast<size_t>(key)];
        *place = sec.offset + k.offset;
        return &k;
    }

private:
    u32 Fill(const SIniCtrl& doc, const SIniConfigHelper* old);
    u32 RecordSize() const;

    const std::vector<SIniConfigSectionDec>* m_sections;
    std::string m_path;
    std::unique_ptr<u8[]> m_record;
    std::unique_ptr<char[]> m_text;  // the preloaded file, until Reload
};

// The declaration of one ini table. Derived creators declare in their constructor:
//   BeginDecSection("Net"); DecKeyInt("MaxCon"); DecKeyStr("Host", 64); EndDecSection(); ...
// Declaring is not thread-safe; it happens during static initialisation and is read-only afterwards.
class SIniConfigCreator : public ILogicCfgCreator {
public:
    explicit SIniConfigCreator(const char* path);
    ~SIniConfigCreator() override = default;

    // Opens a new section after the previous one; ignored for a null name.
    void BeginDecSection(const char* name);
    // Append a key to the open section; ignored when none is open or the name is null or empty.
    void DecKeyInt(const char* name);
    void DecKeyFloat(const char* name);
    // A text of at most len characters.
    void DecKeyStr(const char* name, u32 len);
    void EndDecSection();

    // A new, empty SIniConfigHelper over this declaration (the caller owns the reference).
    ILogicCfg* Create() override;

    const std::string& GetPath() const { return m_path; }
    const std::vector<SIniConfigSectionDec>& GetSections() const { return m_sections; }

private:
    void DecKey(const char* name, u32 width, u32 type);

    std::string m_path;
    std::vector<SIniConfigSectionDec> m_sections;
    i32 m_open = -1;  // index of the section being declared
};
