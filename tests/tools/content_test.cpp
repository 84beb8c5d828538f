// The generators of the sample's content write the files the sample holds, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace orvtest {
namespace {

TEST(SampleContent, TheNpcTemplateGeneratorWritesTheCommittedTable) {
    TempDir dir;
    const std::string out = dir.file("npctemplate.txt");
    const CommandRun r = RunCommand("python3 '" ORV_SOURCE_DIR "/tools/content/make_npctemplate.py' '" + out + "' 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string made = ReadFile(out);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made == ReadFile(ORV_SOURCE_DIR "/sample/settings/npc/npctemplate.txt"))
        << "regenerate sample/settings/npc/npctemplate.txt with tools/content/make_npctemplate.py, or change the "
           "generator along with the table";
}

}  // namespace
}  // namespace orvtest
