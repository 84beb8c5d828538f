// Plain readers behind the class names of tables whose subsystem is not built yet, and the registration
// helpers every subsystem uses for its tables. A stand-in tab table reads its file's rows by the one column
// "Id"; a stand-in ini table keeps its file's sections and keys by name. The subsystem that builds a table
// replaces its stand-in class in place; names, files and accessors stay.
#pragma once
#include <memory>
#include <string>

#include "core/logiccfg.h"
#include "core/tab_config.h"
#include "platform/base.h"

class SIniCtrl;

// A tab table read by its rows only (declared column 0: "Id").
class SStandinTabCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

// Makes tables of class T (derived from SStandinTabCfg) over one file. A static of its subsystem, or kept by
// SRegCfgFamily for the process.
template <class T>
class SStandinTabCreator : public STabConfigCreator {
public:
    explicit SStandinTabCreator(const char* path) : STabConfigCreator(path) { DecColInt("Id"); }
    ILogicCfg* Create() override { return new (std::nothrow) T(GetPath(), &GetDecleration()); }
};

// An ini table kept whole: read by section and key name. 0 from Reload when the file could not be read.
class SStandinIniCfg : public SOrvaneImpl<ILogicCfg> {
public:
    explicit SStandinIniCfg(const std::string& path);
    ~SStandinIniCfg() override;
    void Preload() override;
    u32 Reload(const ILogicCfg* old) override;
    u32 GetMemUsed() const override { return 0; }
    // The parsed file; null before a successful Reload.
    const SIniCtrl* GetIni() const { return m_doc.get(); }

private:
    std::string m_path;
    std::unique_ptr<char[]> m_text;
    std::unique_ptr<SIniCtrl> m_doc;
};

template <class T>
class SStandinIniCreator : public ILogicCfgCreator {
public:
    explicit SStandinIniCreator(const char* path) : m_path(path) {}
    ~SStandinIniCreator() override = default;
    ILogicCfg* Create() override { return new (std::nothrow) T(m_path); }

private:
    std::string m_path;
};

// Declares a stand-in class of each kind.
#define ORV_STANDIN_TAB(Cls)                      \
    class Cls : public SStandinTabCfg {           \
    public:                                       \
        using SStandinTabCfg::SStandinTabCfg;     \
    };
#define ORV_STANDIN_INI(Cls)                      \
    class Cls : public SStandinIniCfg {           \
    public:                                       \
        using SStandinIniCfg::SStandinIniCfg;     \
    };

// One table a subsystem registers by name.
struct SCfgDecl {
    const char* name;
    ILogicCfgCreator* creator;
    u32 firstPass;
};

// Registers the table named name from decls (n entries): RegCfg's result (1, or 0 for a name already
// taken or no manager); -1 when decls hold no such name. Main thread, before LoadAll.
i32 SRegCfgByName(ILogicCfgMgr* mgr, const SCfgDecl* decls, u32 n, const char* name);

// Which ids of a numbered family are registered.
enum SCFG_FAMILY_MODE : u32 {
    SCFM_ALWAYS = 0,      // every id of the range
    SCFM_EXISTING = 1,    // each id whose file exists in the package manager
    SCFM_FROM_FIRST = 2,  // first, first + 1, ... up to the first id whose file is missing
};

// Makes the creator of one family member over path; the registration keeps it for the process.
typedef STabConfigCreator* (*SCfgFamilyMaker)(const char* path);
template <class T>
STabConfigCreator* SMakeStandinTabCreator(const char* path) {
    return new (std::nothrow) SStandinTabCreator<T>(path);
}

// Registers one table over path with a creator made by make and kept for the process (one per path); RegCfg's
// result, 0 without a manager or maker. Main thread.
i32 SRegCfgPath(ILogicCfgMgr* mgr, const char* name, const char* path, u32 firstPass, SCfgFamilyMaker make);

// Registers the tables named by printf(nameFmt, id) over the files printf(pathFmt, id) for ids first..last as
// mode says. 1 when every registration it tried succeeded; 0 without a manager or creator maker, when a
// registration fails, or (modes other than SCFM_ALWAYS) without a package manager. Main thread.
i32 SRegCfgFamily(ILogicCfgMgr* mgr, const char* nameFmt, const char* pathFmt, i32 first, i32 last, u32 mode,
                  u32 firstPass, SCfgFamilyMaker make);
