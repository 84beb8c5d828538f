/*
 * Holds the tool texts of all kinds in one flat table of pointers into an arena. Preload fills
 * both from the tab files, and GetToolText only indexes the table, answering an empty string for
 * whatever is out of range or was not loaded. Callers of STransToolTxt therefore never get null.
 */
#include "core/tooltxt.h"

#include <cstdio>
#include <new>

#include "core/core_cfgs.h"
#include "platform/tab.h"

const char* const g_ToolTxtTypeHead[STOOLTXT_KINDS] = {"dlg", "task", "ai", "status", "movie"};

SToolTxtCreator SToolTxt::m_Creator;

namespace {

constexpr i32 kArenaFrame = 2048;
constexpr size_t kSlots = static_cast<size_t>(STOOLTXT_KINDS) * STOOLTXT_NUMBERS * STOOLTXT_LINES;
constexpr i32 kFirstLine = 3;  // file line of text line 0

size_t Slot(i32 kind, u32 number, i32 line) {
    return (static_cast<size_t>(kind - 1) * STOOLTXT_NUMBERS + (number - 1)) * STOOLTXT_LINES +
           static_cast<size_t>(line);
}

}  // namespace

ILogicCfg* SToolTxtCreator::Create() { return new (std::nothrow) SToolTxt(m_folder); }

SToolTxt::SToolTxt(const std::string& folder) : m_folder(folder), m_arena(kArenaFrame) {}

SToolTxt::~SToolTxt() = default;

void SToolTxt::Preload() {
    m_arena.Clear();
    // The trailing () sets all slots to null, which GetToolText reads as no text.
    m_texts.reset(new (std::nothrow) const char*[kSlots]());
    if (!m_texts) return;
    std::string path;
    char name[64];
    for (i32 kind = 1; kind <= STOOLTXT_KINDS; ++kind) {
        // The last number is never read, as the lookups' limit is one higher than the files'.
        for (u32 number = 1; number < STOOLTXT_NUMBERS; ++number) {
            std::snprintf(name, sizeof(name), "/%s_%u_res.txt", g_ToolTxtTypeHead[kind - 1], number);
            path = m_folder + name;
            STabFile tab;
            if (!tab.Load(path.c_str())) continue;
            const i32 last = tab.GetHeight() < kFirstLine + STOOLTXT_LINES - 1 ? tab.GetHeight()
                                                                              : kFirstLine + STOOLTXT_LINES - 1;
            for (i32 fileLine = kFirstLine; fileLine <= last; ++fileLine) {
                const char* cell = tab.GetValStr(fileLine, 2);
                // Copied because tab ends with this iteration, while the table keeps its pointers.
                m_texts[Slot(kind, number, fileLine - kFirstLine)] = m_arena.Copy(cell ? cell : "");
            }
        }
    }
}

// Reads nothing and reports success; the texts come from Preload alone.
u32 SToolTxt::Reload(const ILogicCfg*) { return 1; }

const char* SToolTxt::GetToolText(i32 kind, u32 number, i32 line) const {
    if (!m_texts || kind < 1 || kind > STOOLTXT_KINDS || number == 0 || number > STOOLTXT_NUMBERS || line < 0 ||
        line >= STOOLTXT_LINES)
        return "";
    const char* t = m_texts[Slot(kind, number, line)];
    return t ? t : "";
}

const char* STransToolTxt(i32 kind, u32 number, i32 line) {
    const SToolTxt* t = SGetToolTxt();
    return t ? t->GetToolText(kind, number, line) : "";
}
