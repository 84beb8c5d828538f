// The sample's settings in a run folder of a test's own: copied there, the folder made current, its pak
// manager installed and g_CfgMgr made with the item sub-managers; after the test registers its tables, Load
// loads them into a bound world configuration list. Close undoes it all and goes back to the first folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "pak/pakfile_mgr.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/item/item_cfgs.h"

namespace itemtest {

class SampleSettingsRun {
public:
    // Copies the sample's settings and enters the run folder.
    void Enter() {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_cwd = cwd;
        ASSERT_EQ(system(("cp -r '" ORV_SOURCE_DIR "/sample/settings' '" + m_dir.path() + "/'").c_str()), 0);
        ASSERT_TRUE(orvtest::WriteFile(m_dir.file("paklist.txt"),
                                       "[PakDir]\r\n./pak\r\n[PakUpdateNamePerfix]\r\nupdate\r\n[AutoDownload]\r\n\r\n"
                                       "[AutoDownloadDir]\r\n\r\n[Paks]\r\n\r\n[Local]\r\n0\r\n[OnlyInPak]\r\n\r\n"));
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
    }
    // The folder's pak manager and a configuration manager with the item sub-managers; tables written into the
    // folder before this are read as the sample's.
    void OpenCfg() {
        m_paks = SCreatePakfileMgr();
        ASSERT_EQ(m_paks->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr), 1u);
        SSetGlobalPakfileMgr(m_paks);
        SSetCfgSubMgrFactory(SMakeWorldItemCfgSubMgr);
        g_CfgMgr = SCreateLogicCfgMgr();
    }
    // The tables left of the world list registered, all loaded and bound.
    void Load() {
        ASSERT_EQ(orvtest::RegListCfgsLeft(g_CfgMgr), 1);
        ASSERT_EQ(g_CfgMgr->LoadAll(), 1u);
        m_cfgs = std::make_unique<SWorldCfgList>();
        ASSERT_EQ(m_cfgs->Init(g_CfgMgr), 1u);
        SBindCfgList(m_cfgs.get());
    }
    // What Enter, OpenCfg and Load did, undone as far as they got.
    void Close() {
        SBindCfgList(nullptr);
        if (m_cfgs) m_cfgs->Unit();
        m_cfgs.reset();
        if (g_CfgMgr) {
            g_CfgMgr->UnloadAll();
            g_CfgMgr->Release();
            g_CfgMgr = nullptr;
        }
        SSetCfgSubMgrFactory(nullptr);
        SSetGlobalPakfileMgr(nullptr);
        if (m_paks) {
            m_paks->Uninit();
            m_paks->Release();
            m_paks = nullptr;
        }
        if (!m_cwd.empty()) {
            EXPECT_EQ(chdir(m_cwd.c_str()), 0);
        }
    }
    SWorldCfgList* Cfgs() const { return m_cfgs.get(); }

private:
    orvtest::TempDir m_dir;
    std::string m_cwd;
    IPakfileMgr* m_paks = nullptr;
    std::unique_ptr<SWorldCfgList> m_cfgs;
};

}  // namespace itemtest
