// The item world the item benchmarks stand on: in a temporary folder (made the current folder) the sample
// settings and an empty pak list, the item tables loaded into a world configuration list, and an item pool.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/cfg_list.h"
#include "core/world_cfg_list.h"
#include "pak/pakfile_mgr.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/player/player_cfg.h"

namespace orvbench {

// 0 when the world stands (cfgs holds the loaded list, not yet bound; the pool has `blocks` items), else the
// number of the step that failed. playerTables adds the player settings; more, when given, registers further
// tables (1 when it did).
inline int SetUpItemBenchWorld(const orvtest::TempDir& dir, std::unique_ptr<SWorldCfgList>& cfgs, i32 blocks,
                               bool playerTables = false, int (*more)(ILogicCfgMgr*) = nullptr) {
    static const char kPakList[] =
        "[PakDir]\r\n./pak\r\n[PakUpdateNamePerfix]\r\nupdate\r\n[AutoDownload]\r\n\r\n[AutoDownloadDir]\r\n\r\n"
        "[Paks]\r\n\r\n[Local]\r\n0\r\n[OnlyInPak]\r\n\r\n";
    if (std::system(("cp -r '" ORV_SOURCE_DIR "/sample/settings' '" + dir.path() + "/'").c_str()) != 0) return 1;
    if (!orvtest::WriteFile(dir.file("paklist.txt"), kPakList) || chdir(dir.path().c_str()) != 0) return 2;
    IPakfileMgr* paks = SCreatePakfileMgr();
    if (paks->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr) != 1) return 3;
    SSetGlobalPakfileMgr(paks);
    SSetCfgSubMgrFactory(SMakeWorldItemCfgSubMgr);
    g_CfgMgr = SCreateLogicCfgMgr();
    if (SRegWorldItemCfg(g_CfgMgr, "ItemCfg") != 1 || SGlobalReqItemTemplates(g_CfgMgr) != 1 ||
        (playerTables && SRegPlayerCfg(g_CfgMgr) != 1) || (more && more(g_CfgMgr) != 1) ||
        orvtest::RegListCfgsLeft(g_CfgMgr) != 1 ||
        g_CfgMgr->LoadAll() != 1)
        return 4;
    cfgs = std::make_unique<SWorldCfgList>();
    if (cfgs->Init(g_CfgMgr) != 1) return 5;
    if (!g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), blocks)) return 6;
    g_Items.blocks = blocks;
    return 0;
}

// Takes the world down again: the item pool, the configuration list and manager, the pak manager.
inline void TearDownItemBenchWorld(std::unique_ptr<SWorldCfgList>& cfgs) {
    SSetItemOwnerOps(SItemOwnerOps());
    g_Items.alloc.Clear();
    g_Items.blocks = 0;
    SBindCfgList(nullptr);
    cfgs->Unit();
    cfgs.reset();
    g_CfgMgr->UnloadAll();
    g_CfgMgr->Release();
    g_CfgMgr = nullptr;
    SSetCfgSubMgrFactory(nullptr);
    IPakfileMgr* paks = SGetGlobalPakfileMgr();
    SSetGlobalPakfileMgr(nullptr);
    if (paks) {
        paks->Uninit();
        paks->Release();
    }
}

}  // namespace orvbench
