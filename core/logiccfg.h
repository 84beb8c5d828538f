// The logic-configuration manager: the registry of every named configuration table, its two-pass start-up
// load, and the version protocol through which a hot update publishes a new version of a table while the
// cores keep reading the old one.
//
// A table object (ILogicCfg) is one version. The manager keeps the published version of each table; each core
// holds one reader per table it uses and sees the version its reader took, until the core itself calls
// DoUpdate. A writer builds a new version off the cores and publishes it with one pointer store; the version
// it replaced is freed once every reader of the table has switched.
#pragma once
#include "platform/base.h"

class ILogicCfgUpdater;

// One version of one configuration table. Created empty by its creator, filled by Preload and Reload on the
// loading thread before anyone sees it, then only read (from any core, without locks).
class ILogicCfg : public IOrvane {
public:
    // Builds the values. old is the version being replaced (null on the first load); the table takes from it
    // whatever it keeps across updates. 1 on success, 0 on failure (the version is then discarded).
    virtual u32 Reload(const ILogicCfg* old) = 0;
    // Reads what the table needs from its files. No result: a table whose files were not read fails in Reload.
    virtual void Preload() {}
    // Bytes its values occupy.
    virtual u32 GetMemUsed() const = 0;

protected:
    virtual ~ILogicCfg() = default;
};

// Makes empty table objects of one class. Creators are static objects that outlive the manager.
class ILogicCfgCreator {
public:
    // A new, empty table with one reference (owned by the caller); null when it cannot be made.
    virtual ILogicCfg* Create() = 0;

protected:
    virtual ~ILogicCfgCreator() = default;
};

// One core's view of one table. Owned by one core and used only on its thread (the counts it changes are
// shared and atomic). Releasing a reader while a publication is open takes it out of that publication: the
// update then waits only for the readers that remain.
class ILogicCfgReader : public IOrvane {
public:
    // The version this reader shows; valid until this reader switches (and the update ends) or UnloadAll.
    // Null only when the table has never been loaded.
    virtual ILogicCfg* GetCfg() const = 0;
    // 1 when a version other than the one shown has been published.
    virtual u32 CheckUpdate() = 0;
    // Switches to the published version; nothing when already on it.
    virtual void DoUpdate() = 0;
};

// One publication of one table. Used by one thread (the loading thread or the updater's).
class ILogicCfgWriter : public IOrvane {
public:
    // Makes the new version and lets it read its files.
    virtual void PreUpdate() = 0;
    // Builds the new version from the published one and publishes it. 0 when PreUpdate made nothing or the
    // build failed (the new version is then released and the published one stays).
    virtual u32 BeginUpdate() = 0;
    // 1 once every reader of the table has switched to the new version.
    virtual u32 CanFinish() = 0;
    // Frees the replaced version when every reader has switched; does nothing while readers lag. Always 1.
    virtual u32 EndUpdate() = 0;
    // Takes the publication back: 0 once a reader has switched; 1 when nothing was replaced or the replaced
    // version is published again (the new one is released).
    virtual u32 CancelUpdate() = 0;
};

class ILogicCfgMgr : public IOrvane {
public:
    // Adds a table under name, to be made by creator (not owned; it must outlive the manager), loaded in the
    // first pass (firstPass 1) or the second (0). 0 for a null or empty name, a null creator or a name already
    // registered (the first registration stays). Main thread, before LoadAll.
    virtual u32 RegCfg(const char* name, ILogicCfgCreator* creator, u32 firstPass) = 0;
    // Releases the table's version and forgets the name. Readers and writers made before keep working on the
    // forgotten table until they are released.
    virtual void UegCfg(const char* name) = 0;
    // A new reader (one reference, the caller's) already switched to the published version; null for a null
    // or unknown name. Any thread; the reader then belongs to that thread's core.
    virtual ILogicCfgReader* AquireCfgReader(const char* name) = 0;
    // A new writer (one reference, the caller's); null for a null or unknown name.
    virtual ILogicCfgWriter* AquireCfgWriter(const char* name) = 0;
    // A new hot-update driver (one reference, the caller's) bound to this manager, which must outlive it;
    // reloadPaks makes it re-read the package list first (see core/cfg_updater.h).
    virtual ILogicCfgUpdater* AquireCfgUpdater(u32 reloadPaks) = 0;
    // Loads every table: first the firstPass 1 tables, then the others, each pass in registration order.
    // Stops at the first table that fails, writing "<name> Cfg Load Failed\n" to the start-up log, and
    // returns 0; the tables after it stay unloaded. 1 when all loaded. Main thread, before any reader exists.
    virtual u32 LoadAll() = 0;
    // The sum of GetMemUsed over the tables that hold a version. Not while a publication runs.
    virtual u32 CalcMemUsed() const = 0;
    // Releases every published version. Readers must be released first: their versions are freed here.
    virtual void UnloadAll() = 0;
};

// A new, empty manager with one reference (the caller's).
ILogicCfgMgr* SCreateLogicCfgMgr();

// The process's manager: set by the start-up chain before any runner starts, released at shut-down after
// every runner was joined; read by the cores in between.
extern ILogicCfgMgr* g_CfgMgr;

// The published version of a registered table, held for the length of one load: for a table that reads
// another while it loads. Get is null when the manager or the table is missing or never loaded.
class SCfgHold {
public:
    explicit SCfgHold(const char* name) : m_reader(g_CfgMgr ? g_CfgMgr->AquireCfgReader(name) : nullptr) {}
    ~SCfgHold() {
        if (m_reader) m_reader->Release();
    }
    SCfgHold(const SCfgHold&) = delete;
    SCfgHold& operator=(const SCfgHold&) = delete;
    ILogicCfg* Get() const { return m_reader ? m_reader->GetCfg() : nullptr; }

private:
    ILogicCfgReader* m_reader;
};

// Where LoadAll writes its failure lines. The process points it at its start-up log; until then, and when
// given null, lines go to standard error. Main thread, before LoadAll.
typedef void (*SLogicCfgLogFn)(const char* text);
void SSetLogicCfgLog(SLogicCfgLogFn fn);
// One line (without its end) to the same place: what a table finds while it loads on the main thread, before
// any core and its log exist. Any thread.
void SWriteLogicCfgLog(const char* text);
