/*
 * Turns the two animation tables into lookups from names to action codes and from group names to
 * ids. Reload reads and parses the name file before the group file, and a failure at either step
 * makes the whole load fail.
 */
#include "world/npc/npc_anicfg.h"

#include <cstring>
#include <memory>
#include <new>

#include "pak/pakfile.h"
#include "platform/tab.h"

namespace {

// A cell as the table keeps it: at most 255 characters; "" when missing.
std::string Cell(const STabCtrl& tab, i32 row, i32 col) {
    char buf[256] = {};
    tab.GetVal(row, col, "", buf, sizeof buf);
    return buf;
}

std::string CellByName(const STabCtrl& tab, i32 row, const char* col) {
    char buf[256] = {};
    tab.GetVal(row, col, "", buf, sizeof buf);
    return buf;
}

// On success out owns the text and frees it; on failure out is left as it was.
u32 ReadFile(const char* path, std::unique_ptr<char[]>& out) {
    char* text = nullptr;
    u32 size = 0;
    if (!SPakfileReadWhole(path, &text, &size)) return 0;
    out.reset(text);
    return 1;
}

}  // namespace

u32 SNpcAnimationNameSet::Load(const char* text) {
    if (!text) return 0;
    STabCtrl tab;
    tab.Load(text);
    m_codes.clear();
    for (SNpcClientAction code = 0; code < 256; ++code) {
        // Code 0 is read from row 3 and code 255 from row 258.
        m_names[code] = Cell(tab, static_cast<i32>(code) + 3, 1);
        // A repeated name keeps its last code: in rows 5 and 9 it maps to 6, though codes 2 and 6
        // both keep the name.
        m_codes[m_names[code]] = code;
    }
    return 1;
}

u32 SNpcAnimationNameSet::AniName2CDoing(const char* name, SNpcClientAction& code) const {
    if (!name) return 0;
    auto it = m_codes.find(name);
    if (it == m_codes.end()) return 0;
    code = it->second;
    return 1;
}

u32 SNpcAnimationGroupSet::Load(const char* text) {
    if (!text) return 0;
    STabCtrl tab;
    tab.Load(text);
    m_ids.clear();
    m_next = 0;
    for (i32 row = 3; row <= tab.GetHeight(); ++row) {
        std::string name = CellByName(tab, row, "action_group_name");
        // A repeated name keeps its first id and uses up none: a, b, a, c get 0, 1, 0, 2.
        if (m_ids.emplace(name, m_next).second) ++m_next;
    }
    return 1;
}

i32 SNpcAnimationGroupSet::AniGroup2Id(const char* name) const {
    if (!name || !*name) return -1;
    auto it = m_ids.find(name);
    return it == m_ids.end() ? -1 : it->second;
}

u32 SNpcAniCfgSet::LoadTexts(const char* names, const char* groups) {
    // A failed name table leaves the group table unread.
    return m_names.Load(names) && m_groups.Load(groups) ? 1 : 0;
}

u32 SNpcAniCfgSet::Reload(const ILogicCfg*) {
    std::unique_ptr<char[]> names, groups;
    if (!ReadFile("./settings/npc/res/aniname.txt", names) || !m_names.Load(names.get())) return 0;
    return ReadFile("./settings/npc/res/anigroup.txt", groups) && m_groups.Load(groups.get()) ? 1 : 0;
}

// Gives null when memory runs out.
ILogicCfg* SNpcAniCfgCreator::Create() { return new (std::nothrow) SNpcAniCfgSet; }
