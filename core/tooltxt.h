// Script text resources ("scriptres"): the numbered text files that dialogue, task, AI, status and movie
// scripts take their texts from, read once per version and looked up by kind, file number and line.
//
// The file of kind K and number N is "<folder>/<prefix>_<N>_res.txt" (prefixes in g_ToolTxtTypeHead, kind 1
// first); a tab table whose lines 3 to 66 hold text lines 0 to 63 in column 2.
#pragma once
#include <memory>
#include <string>

#include "core/cfg_text_arena.h"
#include "core/logiccfg.h"
#include "platform/base.h"

constexpr i32 STOOLTXT_KINDS = 5;
constexpr u32 STOOLTXT_NUMBERS = 5120;
constexpr i32 STOOLTXT_LINES = 64;

// File-name prefixes of kinds 1..5: "dlg", "task", "ai", "status", "movie".
extern const char* const g_ToolTxtTypeHead[STOOLTXT_KINDS];

class SToolTxtCreator;

// One version of every resource text. Built in Preload on the loading thread, then read by every core
// without locks.
class SToolTxt : public SOrvaneImpl<ILogicCfg> {
public:
    explicit SToolTxt(const std::string& folder);
    ~SToolTxt() override;

    // Reads every resource file; missing files, short files and empty cells leave empty texts.
    void Preload() override;
    // Always 1: a version's texts come from its own Preload.
    u32 Reload(const ILogicCfg* old) override;
    u32 GetMemUsed() const override { return 0; }

    // The text, or "" for a kind outside 1..5, a number of 0 or above 5120, a line outside 0..63, or nothing
    // stored. Valid while this version lives.
    const char* GetToolText(i32 kind, u32 number, i32 line) const;

    // The creator registered as "scriptres", over "./settings/scriptres".
    static SToolTxtCreator m_Creator;

private:
    std::string m_folder;
    std::unique_ptr<const char*[]> m_texts;  // kinds x numbers x lines
    SCfgTextArena m_arena;
};

class SToolTxtCreator : public ILogicCfgCreator {
public:
    explicit SToolTxtCreator(const char* folder = "./settings/scriptres") : m_folder(folder ? folder : "") {}
    ILogicCfg* Create() override;

private:
    std::string m_folder;
};

// The text that the calling core's "scriptres" version holds; "" when that core has none.
// Runner threads (or a thread with bound readers, see core/core_cfgs.h).
const char* STransToolTxt(i32 kind, u32 number, i32 line);
