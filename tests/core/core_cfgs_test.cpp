/*
 * Loads the string, tool-text and text-filter tables through a configuration manager and reads
 * them back through global accessors, which answer from the list that SBindCfgList bound last. A
 * test registers its tables first, then calls LoadAll, and only after that initialises its lists
 * and binds one. The fixture makes the sample folder the working directory and collects the
 * manager's messages in g_log, so a test can compare the exact text of a failed load.
 */
#include "core/core_cfgs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/cfg_list.h"
#include "core/string_res.h"
#include "core/text_filter.h"
#include "core/tooltxt.h"
#include "core/world_cfg_list.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"

namespace {

std::string g_log;
void CaptureLog(const char* text) { g_log += text; }

// Runs in the sample run folder, where the tables' fixed paths lead to the sample content.
class CoreCfgsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        m_cwd = cwd;
        ASSERT_EQ(chdir(ORV_SOURCE_DIR "/sample"), 0);
        g_log.clear();
        SSetLogicCfgLog(CaptureLog);
        m_mgr = SCreateLogicCfgMgr();
    }
    void TearDown() override {
        // The first test returns with its own list still bound, so the binding is cleared before
        // the tables are unloaded.
        SBindCfgList(nullptr);
        m_mgr->UnloadAll();
        m_mgr->Release();
        SSetLogicCfgLog(nullptr);
        EXPECT_EQ(chdir(m_cwd.c_str()), 0);
    }
    std::string m_cwd;
    ILogicCfgMgr* m_mgr = nullptr;
};

TEST_F(CoreCfgsTest, SampleContentLoadsAndEachCoreSeesItThroughItsList) {
    ASSERT_EQ(SRegServerCoreCfgs(m_mgr), 1u);
    EXPECT_EQ(SRegServerCoreCfgs(m_mgr), 0u);  // the names are taken
    EXPECT_EQ(SRegServerCoreCfgs(nullptr), 0u);
    EXPECT_EQ(SRegServerCoreCfg(m_mgr, "PlayerCfg"), -1);
    orvtest::RegListCfgsLeft(m_mgr);
    ASSERT_EQ(m_mgr->LoadAll(), 1u) << g_log;
    EXPECT_EQ(g_log, "");

    EXPECT_EQ(SGetStringRes(), nullptr);  // nothing bound yet
    EXPECT_STREQ(SIdToString(1), "");
    SWorldCfgList readers;
    ASSERT_EQ(readers.Init(m_mgr), 1u);
    SBindCfgList(&readers);
    EXPECT_EQ(SGetWorldCfgList(), &readers);
    ASSERT_NE(SGetStringRes(), nullptr);
    EXPECT_STREQ(SIdToString(1), "Warrior");
    EXPECT_STREQ(SIdToString(6), SGetStringRes()->GetSysMsgSenderName());
    EXPECT_STREQ(SIdToString(0), "");
    EXPECT_STREQ(SIdToString(100000), "");
    EXPECT_STREQ(SGetStringRes()->ChatRoomName(1), "World");
    EXPECT_STRNE(STransToolTxt(1, 1, 0), "");
    EXPECT_STRNE(STransToolTxt(5, 1, 0), "");
    EXPECT_STREQ(STransToolTxt(1, 2, 0), "");
    EXPECT_EQ(SIsRoleNamePass("Hero01"), 1);
    EXPECT_EQ(SIsRoleNamePass("TheGM"), 0);
    // A blocked word is found inside a longer name too, and the next check finds one despite
    // spaces and mixed case.
    EXPECT_EQ(SIsRoleNamePass("xcheatx"), 0);
    EXPECT_EQ(SIsTextPass("F u C k", 0), 0);
    // The filter writes into the text it is given, hence an array and not a literal: the five
    // letters of the word become five stars and the length stays the same.
    char stall[] = "cheap cheat gold";
    EXPECT_EQ(SFilterText(stall, '*'), 0);
    EXPECT_STREQ(stall, "cheap ***** gold");
    EXPECT_EQ(readers.UpdateAll(), 0u);
}

TEST_F(CoreCfgsTest, HotUpdateOfAStringShowsOnlyOnTheCoreThatSwitched) {
    orvtest::TempDir dir;
    const std::string path = dir.file("stringres.txt");
    ASSERT_TRUE(orvtest::WriteFile(path, "STRING\r\n1\r\nold1\r\nold2\r\n"));
    SStringResCreator strings(path.c_str());
    ASSERT_EQ(m_mgr->RegCfg("StringRes", &strings, 1), 1u);
    ASSERT_EQ(m_mgr->RegCfg("scriptres", &SToolTxt::m_Creator, 1), 1u);
    ASSERT_EQ(m_mgr->RegCfg("TextFilter", &STextFilter::m_Creator, 1), 1u);
    orvtest::RegListCfgsLeft(m_mgr);
    ASSERT_EQ(m_mgr->LoadAll(), 1u) << g_log;
    SWorldCfgList coreA, coreB;
    ASSERT_EQ(coreA.Init(m_mgr), 1u);
    ASSERT_EQ(coreB.Init(m_mgr), 1u);

    // The new file has one string fewer, so after the switch id 2 must read as empty and not keep
    // old2.
    ASSERT_TRUE(orvtest::WriteFile(path, "STRING\r\n1\r\nnew1\r\n"));
    ILogicCfgWriter* w = m_mgr->AquireCfgWriter("StringRes");
    w->PreUpdate();
    ASSERT_EQ(w->BeginUpdate(), 1u);
    SBindCfgList(&coreA);
    EXPECT_STREQ(SIdToString(1), "old1");
    // Only StringRes was published again, so one table switches.
    EXPECT_EQ(coreA.UpdateAll(), 1u);
    EXPECT_STREQ(SIdToString(1), "new1");
    EXPECT_STREQ(SIdToString(2), "");
    EXPECT_STREQ(SGetStringRes()->GetRideBaseAttrName(6), "");
    SBindCfgList(&coreB);
    EXPECT_STREQ(SIdToString(1), "old1");
    EXPECT_STREQ(SIdToString(2), "old2");
    // coreB has not called UpdateAll yet and still reads the old version, which keeps the writer
    // from finishing.
    EXPECT_EQ(w->CanFinish(), 0u);
    coreB.UpdateAll();
    EXPECT_EQ(w->CanFinish(), 1u);
    w->EndUpdate();
    w->Release();
    SBindCfgList(nullptr);
    coreA.Unit();
    coreB.Unit();
}

TEST_F(CoreCfgsTest, MissingTableFileFailsTheLoadByName) {
    SStringResCreator strings("./settings/no-such-stringres.txt");
    ASSERT_EQ(m_mgr->RegCfg("StringRes", &strings, 1), 1u);
    ASSERT_EQ(m_mgr->RegCfg("TextFilter", &STextFilter::m_Creator, 1), 1u);
    EXPECT_EQ(m_mgr->LoadAll(), 0u);
    // The whole log is compared: the missing file gives this one line and TextFilter adds none.
    EXPECT_EQ(g_log, "StringRes Cfg Load Failed\n");
    SWorldCfgList readers;
    EXPECT_EQ(readers.Init(m_mgr), 0u);  // scriptres is not registered
}

}  // namespace
