// The sample run folder's package list with its base pak, built by sample/make-paks with paktool.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/tab.h"
#include "tests/pak/content_fixture.h"

namespace {

using contenttest::ContentTest;

class SamplePakListTest : public ContentTest {};

TEST_F(SamplePakListTest, BasePakFromTheSampleFolderIsRead) {
    const std::string sample = std::string(ORV_SOURCE_DIR) + "/sample";
    const std::string paktool = std::string(ORV_BINARY_DIR) + "/tools/paktool/paktool";
    ASSERT_TRUE(SDirIsExist(paktool.c_str())) << "paktool is built with the tree";
    Write("paklist.txt", orvtest::ReadFile(sample + "/paklist.txt"));
    std::string cmd = "'" + sample + "/make-paks' '" + paktool + "' '" + Dir().path() + "' >/dev/null";
    ASSERT_EQ(0, std::system(cmd.c_str()));

    IPakfileMgr* mgr = SCreatePakfileMgr();
    ASSERT_EQ(1u, mgr->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr));
    SSetGlobalPakfileMgr(mgr);
    EXPECT_EQ(SPakfile::KIND_PAK, KindOf("./settings/paksample.txt"));
    EXPECT_EQ(orvtest::ReadFile(sample + "/paksrc/base/settings/paksample.txt"), Read("./settings/paksample.txt"));
    STabFile tab;
    ASSERT_EQ(1, tab.Load("./settings/paksample.txt"));
    EXPECT_EQ(3, tab.GetHeight());
    EXPECT_STREQ("base pak", tab.GetValStr(3, 2));
    std::vector<SPAKFILEERRORINFO> errors;
    EXPECT_EQ(1u, mgr->ChkValid("./paklist.txt", errors));
    SSetGlobalPakfileMgr(nullptr);
    mgr->Release();
}

}  // namespace
