/*
 * Loads what describes an actor's look and answers lookups by 1-based figure id. The figure table
 * is adjusted once after each load; the part names are read from their own file and become the
 * file names under each figure's resource folder. SNpcResSet therefore loads the names first and
 * the resource lists second. Building the lists also needs the published animation and figure
 * configurations, which turn action and resource names into ids.
 */
#include "world/npc/npc_figure_cfg.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/server_core.h"
#include "pak/pakfile.h"
#include "platform/tab.h"
#include "world/npc/npc_anicfg.h"
#include "world/npc/npc_cfgs.h"

namespace {

void Log(const char* text) {
    if (ILogicLoger* log = SGetLoger())
        log->SysDbgLog(text, 0, 1);
    else
        std::fprintf(stderr, "%s\n", text);
}

// Clears all 64 bytes and copies at most 63, so the result is always terminated; a null source
// gives an empty string.
void Copy63(char* dst, const char* src) {
    std::memset(dst, 0, 64);
    if (src) std::memcpy(dst, src, strnlen(src, 63));
}

// A whole file parsed as a plain tab table; false when it cannot be read.
bool ReadTab(const char* path, STabCtrl& tab) {
    char* text = nullptr;
    u32 size = 0;
    if (!SPakfileReadWhole(path, &text, &size)) return false;
    // Takes over the buffer so that it is freed on return; the table goes on being used after
    // that.
    std::unique_ptr<char[]> hold(text);
    tab.Load(hold.get());
    return true;
}

// Never returns null: a column number of 0 or less, or a cell without a value, reads as an empty
// string, so callers only test the first character.
const char* Cell(const STabCtrl& tab, i32 row, i32 col) {
    const char* v = col > 0 ? tab.GetValStr(row, col) : nullptr;
    return v ? v : "";
}

}  // namespace

u32 SNpcResNameIsSafe(const char* name) {
    if (!name) return 0;
    if (name[0] == '/' || name[0] == '\\') return 0;
    // No ".." component between separators.
    const char* p = name;
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        // Only a component of exactly two dots is refused: "a/../b" fails, while "a..b" and "..."
        // pass.
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return 0;
        // Steps over the separator, but stays on the terminator so that the loop ends.
        p = *end ? end + 1 : end;
    }
    return 1;
}

// ---- figures ----

SNpcFigureSetCreator::SNpcFigureSetCreator(const char* path) : STabConfigCreator(path) {
    // Declaration order gives the column numbers of SNpcFigureCol: id and resource are 0 and 1,
    // the three integers 2 to 4, the five strings 5 to 9 and the last seven integers 10 to 16.
    DecColInt("npc_figure_id");
    DecColStr("npc_figure_res", 128);
    for (const char* n : {"npc_figure_flag", "npc_figure_r", "npc_figure_h"}) DecColInt(n);
    for (const char* n : {"npc_figure_hurt_ef", "npc_figure_death_res", "npc_figure_pick_ef", "npc_figure_death_ef",
                          "npc_figure_revive_ef"})
        DecColStr(n, 64);
    for (const char* n : {"npc_figure_run_distance", "npc_figure_walk_distance", "npc_figure_runback_distance",
                          "npc_figure_walkback_distance", "npc_figure_popup_p", "npc_figure_popup_speed_limit",
                          "npc_figure_popup_times_limit"})
        DecColInt(n);
}

ILogicCfg* SNpcFigureSetCreator::Create() { return new (std::nothrow) SNpcFigureSet(GetPath(), &GetDecleration()); }

u32 SNpcFigureSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Varify() : 0; }

u32 SNpcFigureSet::Varify() {
    for (i32 r = 0; r < GetRowNum(); ++r) {
        // A cell kept from the replaced version is already divided.
        if (IsCellKept(r, SNFC_POPUP_SPEED_LIMIT)) continue;
        i32 v = static_cast<i32>(GetInt(r, SNFC_POPUP_SPEED_LIMIT));
        // Integer division drops the remainder: 100 becomes 5 and 15 becomes 0. -1 is left out
        // because -1 / 20 would turn it into 0. A second pass over the same cell would make 5 into
        // 0, which is why kept cells are skipped above.
        if (v != -1) SetInt(r, SNFC_POPUP_SPEED_LIMIT, v / 20);
    }
    return 1;
}

u32 SNpcFigureSet::GetFigureIDByName(const char* res) const {
    // An empty name is refused here, as it would otherwise match the first row whose resource cell
    // is empty.
    if (!res || !*res) return 0;
    for (i32 r = 0; r < GetRowNum(); ++r)
        if (std::strcmp(GetStr(r, SNFC_RES), res) == 0) return static_cast<u32>(r + 1);
    return 0;
}

SNpcFigureQueryer::SNpcFigureQueryer(u32 figureId) : SNpcFigureQueryer(SGetNpcFigureSet(), figureId) {}

SNpcFigureQueryer::SNpcFigureQueryer(const SNpcFigureSet* set, u32 figureId) {
    if (set && figureId >= 1 && figureId <= static_cast<u32>(set->GetRowNum()))
        set->GetRowQueryer(*this, static_cast<i32>(figureId - 1));
}

// ---- part names ----

u32 SFigureDescSet::Load(const char* path) {
    char* text = nullptr;
    u32 size = 0;
    if (!SPakfileReadWhole(path, &text, &size)) return 0;
    std::unique_ptr<char[]> hold(text);
    return LoadText(hold.get());
}

u32 SFigureDescSet::LoadText(const char* text) {
    if (!text) return 0;
    STabCtrl tab;
    tab.Load(text);
    i32 col = tab.FindColumn("figure_name");
    // Part p stands in row p + 3, so part 0 is row 3 and part 23 is row 26. A missing row or
    // column leaves that part's name empty and does not fail the load.
    for (i32 p = 0; p < kNpcFigureParts; ++p) Copy63(m_names[p], Cell(tab, p + 3, col));
    return 1;
}

const char* SFigureDescSet::GetFigurePartDesc(i32 part) const {
    return part >= 0 && part < kNpcFigureParts ? m_names[part] : nullptr;
}

// ---- part resources ----

u32 SFigureResSet::Load(const SFigureDescSet& desc) {
    // Emptied before anything can fail, so a failed load leaves no lists from an earlier one.
    m_lists.clear();
    // Both holds last until the function returns, because anis and figures point into the held
    // configurations.
    SCfgHold ani("Anicfgs"), fig("NpcFigure");
    const auto* anis = dynamic_cast<const SNpcAniCfgSet*>(ani.Get());
    const auto* figures = dynamic_cast<const SNpcFigureSet*>(fig.Get());
    STabCtrl table;
    if (!anis || !figures || !ReadTab("./settings/npc/npcfigures.txt", table)) return 0;
    i32 resCol = table.FindColumn("npc_figure_res");
    char path[512];
    char line[640];
    for (i32 row = 3; row <= table.GetHeight(); ++row) {
        // Data starts at row 3, so row 3 is figure 1, matching the row + 1 ids of
        // GetFigureIDByName. Rows skipped below still use up their id.
        const u32 figure = static_cast<u32>(row - 2);
        const char* res = Cell(table, row, resCol);
        if (!*res) continue;
        // Part 0's file decides whether a figure has resources at all, so its name is checked here
        // along with the folder name.
        if (!SNpcResNameIsSafe(res) || !SNpcResNameIsSafe(desc.GetFigurePartDesc(0))) {
            std::snprintf(line, sizeof line, "NpcRes figure %u skipped: unsafe resource name %s", figure, res);
            Log(line);
            continue;
        }
        std::snprintf(path, sizeof path, "./settings/npc/res/%s/%s.txt", res, desc.GetFigurePartDesc(0));
        STabCtrl first;
        // Without a part 0 file the figure gets no entry in the map, and lookups treat it as
        // unknown.
        if (!ReadTab(path, first)) continue;
        auto& parts = m_lists[figure];
        // All 24 lists exist before any is filled. A part that is skipped below keeps an empty
        // list, so the lookups can index by part without checking the size.
        parts.assign(kNpcFigureParts, {});
        for (i32 p = 0; p < kNpcFigureParts; ++p) {
            const char* part = desc.GetFigurePartDesc(p);
            STabCtrl other;
            // Part 0 was already read above and is used again; the other parts are read into their
            // own table.
            const STabCtrl* tab = &first;
            if (p != 0) {
                if (!SNpcResNameIsSafe(part)) {
                    std::snprintf(line, sizeof line, "NpcRes figure %u part %d skipped: unsafe part name %s", figure,
                                  p, part);
                    Log(line);
                    continue;
                }
                std::snprintf(path, sizeof path, "./settings/npc/res/%s/%s.txt", res, part);
                if (!ReadTab(path, other)) continue;
                tab = &other;
            }
            i32 nameCol = tab->FindColumn("figure_resname"), actCol = tab->FindColumn("figure_afact"),
                descCol = tab->FindColumn("figure_desc");
            for (i32 r = 3; r <= tab->GetHeight(); ++r) {
                SFigureResRecord rec;
                Copy63(rec.name, Cell(*tab, r, nameCol));
                const char* act = Cell(*tab, r, actCol);
                rec.group = *act ? anis->GetGroups().AniGroup2Id(act) : -1;
                Copy63(rec.desc, Cell(*tab, r, descCol));
                // Rows with an empty name are added too, so record index n always corresponds to
                // file row n + 2.
                parts[static_cast<size_t>(p)].push_back(rec);
            }
        }
    }
    // Part 6 records name another figure's resource; a name that matches no figure gives 0.
    for (auto& [figure, parts] : m_lists)
        for (SFigureResRecord& rec : parts[6]) rec.linkedFigure = static_cast<i32>(figures->GetFigureIDByName(rec.name));
    return 1;
}

const SFigureResRecord* SFigureResSet::GetFigureRes(u32 figureId, i32 part, u32 index) const {
    if (index == 0 || part < 0 || part >= kNpcFigureParts) return nullptr;
    auto it = m_lists.find(figureId);
    if (it == m_lists.end()) return nullptr;
    const auto& list = it->second[static_cast<size_t>(part)];
    return index <= list.size() ? &list[index - 1] : nullptr;
}

u32 SFigureResSet::GetFigureResNum(u32 figureId, i32 part) const {
    if (figureId == 0 || part < 0 || part >= kNpcFigureParts) return 0;
    auto it = m_lists.find(figureId);
    return it == m_lists.end() ? 0 : static_cast<u32>(it->second[static_cast<size_t>(part)].size());
}

// The part names must be in place before the lists, since every resource path is built from them.
// If the names fail to load, the lists are not attempted.
u32 SNpcResSet::Reload(const ILogicCfg*) { return m_desc.Load() && m_res.Load(m_desc) ? 1 : 0; }

ILogicCfg* SNpcResSetCreator::Create() { return new (std::nothrow) SNpcResSet; }
