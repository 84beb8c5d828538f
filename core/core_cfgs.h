// The server core's own configuration tables ("StringRes", "scriptres", "TextFilter"): their registration
// in the start-up chain, and the readers through which each core sees its version of them.
#pragma once
#include "core/logiccfg.h"
#include "platform/base.h"

class SStringRes;
class SToolTxt;
class STextFilter;

// Registers the tables in load order, all in the first pass: "StringRes", "scriptres", "TextFilter".
// 1 when all three were registered; 0 for a null manager or a name already taken. Main thread, start-up.
u32 SRegServerCoreCfgs(ILogicCfgMgr* mgr);

// One core's readers of the tables above. Made on the core's runner thread after LoadAll, released when the
// core ends; used only on that thread.
class SCoreCfgReaders {
public:
    SCoreCfgReaders() = default;
    ~SCoreCfgReaders() { Unit(); }
    SCoreCfgReaders(const SCoreCfgReaders&) = delete;
    SCoreCfgReaders& operator=(const SCoreCfgReaders&) = delete;

    // Acquires one reader per table; 0 (holding none) when mgr is null or a table is not registered.
    u32 Init(ILogicCfgMgr* mgr);
    // Releases the readers; nothing when there are none.
    void Unit();
    // Switches every reader that has a newer version waiting; returns how many switched.
    u32 DoUpdate();

    // The versions shown; null before Init or when the table was never loaded.
    SStringRes* GetStringRes() const;
    SToolTxt* GetToolTxt() const;
    STextFilter* GetTextFilter() const;

private:
    ILogicCfgReader* m_stringRes = nullptr;
    ILogicCfgReader* m_toolTxt = nullptr;
    ILogicCfgReader* m_textFilter = nullptr;
};

// Binds a core's readers to the calling thread, so that SGetStringRes, SGetToolTxt, SGetTextFilter and the
// text helpers built on them reach that core's versions; null unbinds. A core binds on its runner thread
// before its modules run and unbinds before it releases the readers.
void SBindCoreCfgReaders(SCoreCfgReaders* readers);
// The readers bound to the calling thread, or null.
SCoreCfgReaders* SGetCoreCfgReaders();

// The calling core's "scriptres" version; null off a bound thread. (SGetStringRes and SGetTextFilter are
// declared with their tables.)
SToolTxt* SGetToolTxt();
