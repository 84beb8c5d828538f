// The settings world the pet and ride benchmarks stand on: in a temporary folder (made the current folder)
// the sample settings, the named pet-module tables (and the player tables when asked) loaded into a world
// configuration list that is bound.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/pet/pet_cfgs.h"
#include "world/player/player_cfg.h"

namespace orvbench {

// 0 when the world stands, else the number of the step that failed (1 to 5).
inline int SetUpPetBenchWorld(const orvtest::TempDir& dir, std::initializer_list<const char*> tables,
                              bool playerTables, std::unique_ptr<SWorldCfgList>& cfgs) {
    if (std::system(("cp -r '" ORV_SOURCE_DIR "/sample/settings' '" + dir.path() + "/'").c_str()) != 0) return 1;
    if (chdir(dir.path().c_str()) != 0) return 2;
    g_CfgMgr = SCreateLogicCfgMgr();
    for (const char* name : tables)
        if (SRegWorldPetCfg(g_CfgMgr, name) != 1) return 3;
    if ((playerTables && SRegPlayerCfg(g_CfgMgr) != 1) || orvtest::RegListCfgsLeft(g_CfgMgr) != 1 ||
        g_CfgMgr->LoadAll() != 1)
        return 4;
    cfgs = std::make_unique<SWorldCfgList>();
    if (cfgs->Init(g_CfgMgr) != 1) return 5;
    SBindCfgList(cfgs.get());
    return 0;
}

// Unbinds and frees the list, then the configuration manager.
inline void TearDownPetBenchWorld(std::unique_ptr<SWorldCfgList>& cfgs) {
    SBindCfgList(nullptr);
    cfgs->Unit();
    cfgs.reset();
    g_CfgMgr->UnloadAll();
    g_CfgMgr->Release();
    g_CfgMgr = nullptr;
}

}  // namespace orvbench
