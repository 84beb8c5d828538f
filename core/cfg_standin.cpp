/*
 * Registers tables with a configuration manager, either from a declaration list or over files by
 * path. Path registrations draw their creator from a process-wide cache, so a second registration
 * on the same path reuses the first creator. A family is a loop of path registrations over
 * numbered names.
 */
#include "core/cfg_standin.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "pak/pakfile_mgr.h"

namespace {

// Family members' creators by path; they must outlive every manager, so they live as long as the process.
std::mutex g_creatorsLock;
// The map is never deleted, so no destructor runs on it at process exit.
std::map<std::string, std::unique_ptr<STabConfigCreator>>& Creators() {
    static auto* creators = new std::map<std::string, std::unique_ptr<STabConfigCreator>>;
    return *creators;
}

STabConfigCreator* CreatorFor(const char* path, SCfgFamilyMaker make) {
    std::lock_guard<std::mutex> lock(g_creatorsLock);
    auto& map = Creators();
    auto it = map.find(path);
    if (it != map.end()) return it->second.get();
    // Runs under the lock, which is not recursive, so a maker must not register paths itself. A
    // null result is not cached, and the next call tries again.
    STabConfigCreator* c = make(path);
    if (c) map.emplace(path, std::unique_ptr<STabConfigCreator>(c));
    return c;
}

}  // namespace

i32 SRegCfgByName(ILogicCfgMgr* mgr, const SCfgDecl* decls, u32 n, const char* name) {
    if (!name) return -1;
    for (u32 i = 0; i < n; ++i) {
        if (std::strcmp(decls[i].name, name) == 0) {
            return mgr ? static_cast<i32>(mgr->RegCfg(name, decls[i].creator, decls[i].firstPass)) : 0;
        }
    }
    return -1;
}

i32 SRegCfgPath(ILogicCfgMgr* mgr, const char* name, const char* path, u32 firstPass, SCfgFamilyMaker make) {
    if (!mgr || !make || !name || !path) return 0;
    STabConfigCreator* c = CreatorFor(path, make);
    return c ? static_cast<i32>(mgr->RegCfg(name, c, firstPass)) : 0;
}

i32 SRegCfgFamily(ILogicCfgMgr* mgr, const char* nameFmt, const char* pathFmt, i32 first, i32 last, u32 mode,
                  u32 firstPass, SCfgFamilyMaker make) {
    if (!mgr || !make || !nameFmt || !pathFmt) return 0;
    IPakfileMgr* paks = SGetGlobalPakfileMgr();
    if (mode != SCFM_ALWAYS && !paks) return 0;
    for (i32 id = first; id <= last; ++id) {
        char name[96];
        char path[256];
        std::snprintf(name, sizeof name, nameFmt, id);
        std::snprintf(path, sizeof path, pathFmt, id);
        if (mode != SCFM_ALWAYS && !paks->IsPathExist(path)) {
            // With files for ids 1, 2 and 4 and first 1, SCFM_FROM_FIRST stops at 3 and registers
            // 1 and 2, while SCFM_EXISTING also registers 4.
            if (mode == SCFM_FROM_FIRST) break;
            continue;
        }
        // Ids registered before a failure are not taken back.
        if (!SRegCfgPath(mgr, name, path, firstPass, make)) return 0;
    }
    return 1;
}
