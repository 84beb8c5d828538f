#include "core/ini_config.h"

#include <cstring>
#include <new>

#include "pak/pakfile.h"
#include "platform/ini.h"

namespace {

constexpr u32 kRecordUnit = 1024;

u32 RoundUp(u32 n) { return (n + kRecordUnit - 1) / kRecordUnit * kRecordUnit; }

}  // namespace

// ---- declaration ----

SIniConfigCreator::SIniConfigCreator(const char* path) : m_path(path ? path : "") {}

void SIniConfigCreator::BeginDecSection(const char* name) {
    if (!name) return;
    SIniConfigSectionDec sec;
    sec.name = name;
    if (!m_sections.empty()) sec.offset = m_sections.back().offset + m_sections.back().size;
    m_sections.push_back(std::move(sec));
    m_open = static_cast<i32>(m_sections.size()) - 1;
}

void SIniConfigCreator::EndDecSection() { m_open = -1; }

void SIniConfigCreator::DecKey(const char* name, u32 width, u32 type) {
    if (m_open < 0 || !name || !*name) return;
    SIniConfigSectionDec& sec = m_sections[static_cast<size_t>(m_open)];
    SIniConfigKeyValDec key;
    key.name = name;
    key.width = width;
    key.type = type;
    key.offset = sec.size;
    sec.keys.push_back(std::move(key));
    sec.size += width;
}

void SIniConfigCreator::DecKeyInt(const char* name) { DecKey(name, 4, SINI_KEY_INT); }
void SIniConfigCreator::DecKeyFloat(const char* name) { DecKey(name, 4, SINI_KEY_FLOAT); }
void SIniConfigCreator::DecKeyStr(const char* name, u32 len) { DecKey(name, len + 1, SINI_KEY_STR); }

ILogicCfg* SIniConfigCreator::Create() { return new (std::nothrow) SIniConfigHelper(m_path, &m_sections); }

// ---- one version ----

SIniConfigHelper::SIniConfigHelper(const std::string& path, const std::vector<SIniConfigSectionDec>* sections)
    : m_sections(sections), m_path(path) {}

SIniConfigHelper::~SIniConfigHelper() = default;

void SIniConfigHelper::Preload() {
    m_text.reset();
    char* text = nullptr;
    u32 size = 0;
    if (SPakfileReadWhole(m_path.c_str(), &text, &size)) m_text.reset(text);
}

u32 SIniConfigHelper::Reload(const ILogicCfg* old) {
    if (!m_text) return 0;
    SIniCtrl doc;
    doc.Load(m_text.get());
    m_text.reset();
    return Fill(doc, dynamic_cast<const SIniConfigHelper*>(old));
}

u32 SIniConfigHelper::ReloadMem(const char* text, const ILogicCfg*) {
    if (!text) return 0;
    SIniCtrl doc;
    doc.Load(text);
    return Fill(doc, nullptr);
}

u32 SIniConfigHelper::RecordSize() const {
    u32 total = 0;
    for (const SIniConfigSectionDec& sec : *m_sections) total += sec.size;
    return RoundUp(total);
}

u32 SIniConfigHelper::GetMemUsed() const { return m_sections->empty() ? 0 : RecordSize(); }

u32 SIniConfigHelper::Fill(const SIniCtrl& doc, const SIniConfigHelper* old) {
    if (m_sections->empty()) return 0;
    u32 size = RecordSize();
    if (size == 0) return 0;
    // One zero byte past the record, so a text read of a non-text key still ends inside the allocation.
    std::unique_ptr<u8[]> record(new (std::nothrow) u8[size + 1]);
    if (!record) return 0;
    std::memset(record.get(), 0, size + 1);

    std::string mark;
    for (size_t s = 0; s < m_sections->size(); ++s) {
        const SIniConfigSectionDec& sec = (*m_sections)[s];
        const char* secName = sec.name.c_str();
        for (size_t k = 0; k < sec.keys.size(); ++k) {
            const SIniConfigKeyValDec& key = sec.keys[k];
            u8* place = record.get() + sec.offset + key.offset;
            mark = key.name + "Updatable";
            i32 updatable = 0;
            doc.GetVal(secName, mark.c_str(), 0, &updatable);
            const bool fromFile = updatable != 0 || !old;
            const i32 si = static_cast<i32>(s), ki = static_cast<i32>(k);
            switch (key.type) {
            case SINI_KEY_INT: {
                i32 v = -1;
                if (fromFile) {
                    doc.GetVal(secName, key.name.c_str(), -1, &v);
                } else {
                    v = static_cast<i32>(old->GetInt(si, ki));
                }
                std::memcpy(place, &v, sizeof(v));
                break;
            }
            case SINI_KEY_FLOAT: {
                float v = 0.0f;
                if (fromFile) {
                    doc.GetVal(secName, key.name.c_str(), 0.0f, &v);
                } else {
                    v = old->GetFloat(si, ki);
                }
                std::memcpy(place, &v, sizeof(v));
                break;
            }
            default: {
                char* dst = reinterpret_cast<char*>(place);
                if (fromFile) {
                    doc.GetVal(secName, key.name.c_str(), "", dst, key.width);
                } else {
                    const char* v = old->GetStr(si, ki);
                    std::strncpy(dst, v, key.width);
                }
                dst[key.width - 1] = 0;
                break;
            }
            }
        }
    }
    m_record = std::move(record);
    return 1;
}

float SIniConfigHelper::GetFloat(i32 section, i32 key) const {
    u32 place = 0;
    if (!FindKey(section, key, &place)) return 0.0f;
    float v;
    std::memcpy(&v, m_record.get() + place, sizeof(v));
    return v;
}

const char* SIniConfigHelper::GetStr(i32 section, i32 key) const {
    u32 place = 0;
    if (!FindKey(section, key, &place)) return "";
    return reinterpret_cast<const char*>(m_record.get() + place);
}

void SIniConfigHelper::SetInt(i32 section, i32 key, i32 value) {
    u32 place = 0;
    if (!FindKey(section, key, &place)) return;
    std::memcpy(m_record.get() + place, &value, sizeof(value));
}
