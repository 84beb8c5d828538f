// The registration helpers every subsystem uses for its tables: by name from a list, one file by path, or a
// numbered family of files.
#pragma once
#include <memory>
#include <string>

#include "core/logiccfg.h"
#include "core/tab_config.h"
#include "platform/base.h"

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

// Registers one table over path with a creator made by make and kept for the process (one per path); RegCfg's
// result, 0 without a manager or maker. Main thread.
i32 SRegCfgPath(ILogicCfgMgr* mgr, const char* name, const char* path, u32 firstPass, SCfgFamilyMaker make);

// Registers the tables named by printf(nameFmt, id) over the files printf(pathFmt, id) for ids first..last as
// mode says. 1 when every registration it tried succeeded; 0 without a manager or creator maker, when a
// registration fails, or (modes other than SCFM_ALWAYS) without a package manager. Main thread.
i32 SRegCfgFamily(ILogicCfgMgr* mgr, const char* nameFmt, const char* pathFmt, i32 first, i32 last, u32 mode,
                  u32 firstPass, SCfgFamilyMaker make);
