// The ".sct" readers and the motion table's lookups, over files written by the sample generator.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/sctgen/sct_writer.h"
#include "world/npc/npc_motion_cfg.h"
#include "tests/world/npc/motion_fixture.h"

namespace {

using orvtest::MotionFiles;

std::vector<u8> Sct(const std::string& text) {
    std::vector<u8> b = sctgen::FromText(text);
    EXPECT_FALSE(b.empty()) << text;
    return b;
}

// Names: codes stand on rows code + 3 of the name table.
const char* kAniNames = "name\r\nflag\r\nstand\r\nwalk\r\nhop\r\nrun\r\n";
const char* kAniGroups = "action_group_name\r\nflag\r\nnormal\r\nfight\r\nsix0\r\nsix1\r\nsix2\r\nsix3\r\nseventh\r\n";

const char* kFigures = "npc_figure_id\tnpc_figure_res\r\nflag\tflag\r\n1\twolf\r\n2\t\r\n3\t../etc/x\r\n4\t/abs\r\n";

TEST(MotionCfg, LoadConversionsAndMovementFlag) {
    SMotionFrameAlloc frames;
    SMotionData m;
    u8 flag = 9;
    auto b = Sct("group normal\npair stand frames 10\ntrans 0 300 0 0\ntrans 1 0 -100 100\n");
    // Detail starts after version, group count, group header and pair head.
    ASSERT_GT(SReadMotionDetail(b.data() + 8 + 68 + 68, static_cast<u32>(b.size() - 144), 2, m, &flag, frames), 0);
    EXPECT_EQ(flag, 0);           // exactly 500: no movement
    EXPECT_EQ(m.skillDoneFrame, 9);  // 0 in the file: frames - 1
    b = Sct("group normal\npair stand frames 10 done 3 free 4\ntrans 0 301 0 0\ntrans 1 0 -100 100\n");
    SMotionData m2;
    ASSERT_GT(SReadMotionDetail(b.data() + 144, static_cast<u32>(b.size() - 144), 2, m2, &flag, frames), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(m2.skillDoneFrame, 3);
    EXPECT_EQ(m2.freeFrame, 4);
    // A control key with action 1 moves; hurt mode 2 divides its values; hurt mode 1 clears a low byte >= 2.
    b = Sct("group normal\npair stand frames 8\nctrl 6 1 1 1 3 0 0 20 0 0 -2\n"
            "dmg 4 7\nset 54 i32 2\nset 58 i32 400\nset 62 i32 41\nset 66 i32 800\n"
            "dmg 1 1\nset 54 i32 1\nset 58 i32 258\n");
    SMotionData m3;
    ASSERT_GT(SReadMotionDetail(b.data() + 144, static_cast<u32>(b.size() - 144), 2, m3, &flag, frames), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(m3.dmgs.size(), 2u);
    EXPECT_EQ(m3.dmgs[0].HurtValue(0), 20);
    EXPECT_EQ(m3.dmgs[0].HurtValue(1), 2);
    EXPECT_EQ(m3.dmgs[0].HurtValue(2), 2);
    EXPECT_EQ(m3.dmgs[0].HitFrame(), 5);
    EXPECT_EQ(m3.dmgs[1].HurtValue(0), 256);
}

TEST(MotionCfg, VersionOneKeysWidenWithZeroedTail) {
    SMotionFrameAlloc frames;
    auto b = Sct("version 1\ngroup normal\npair stand frames 8\ndmg 2 3\nset 546 i32 77\nset 544 u16 5\n");
    auto b2 = Sct("version 2\ngroup normal\npair stand frames 8\ndmg 2 3\nset 546 i32 77\nset 550 u16 9\n");
    EXPECT_EQ(b2.size() - b.size(), 20u);
    SMotionData v1, v2;
    ASSERT_GT(SReadMotionDetail(b.data() + 144, static_cast<u32>(b.size() - 144), 1, v1, nullptr, frames), 0);
    ASSERT_GT(SReadMotionDetail(b2.data() + 144, static_cast<u32>(b2.size() - 144), 2, v2, nullptr, frames), 0);
    ASSERT_EQ(v1.dmgs.size(), 1u);
    EXPECT_EQ(v1.dmgs[0].U16(544), 5);
    EXPECT_EQ(v1.dmgs[0].WeakMode(), 0);
    EXPECT_EQ(v1.dmgs[0].PauseMs(), 0);
    EXPECT_EQ(v2.dmgs[0].WeakMode(), 77);
    EXPECT_EQ(v2.dmgs[0].PauseMs(), 9);
    SMotionData bad;
    EXPECT_EQ(SReadMotionDetail(b.data() + 144, static_cast<u32>(b.size() - 144), 3, bad, nullptr, frames), -1);
    // Every truncation of the detail fails rather than reading past it.
    for (u32 n = 0; n < b2.size() - 144; ++n) {
        std::vector<u8> cut(b2.begin() + 144, b2.begin() + 144 + n);
        SMotionData t;
        EXPECT_EQ(SReadMotionDetail(cut.data(), n, 2, t, nullptr, frames), -1) << n;
    }
}

TEST(MotionCfg, FigureLookupsAndSkipRules) {
    MotionFiles f;
    f.files["./settings/npc/motion/wolf.sct"] = Sct(
        "group normal\npair stand frames 10\npair run frames 6\ntrans 0 600 0 0\n"
        "group fight\npair run frames 0\npair walk frames 4\n"
        "group seventh\npair hop frames 5\n"
        "group nosuch\npair hop frames 5\n"
        "group normal\npair nosuchani frames 5\npair hop frames 3\n");
    SNpcMotionSet set;
    ASSERT_EQ(set.LoadFrom(kFigures, kAniNames, kAniGroups, MotionFiles::Read, &f), 1u);
    EXPECT_EQ(set.GetFigureCount(), 4);
    // stand 0, walk 1, hop 2, run 3; groups normal 0, fight 1.
    ASSERT_NE(set.GetNpcActData(1, 0, 0), nullptr);
    EXPECT_EQ(set.GetNpcActData(1, 0, 4), set.GetNpcActData(1, 0, 0));   // group 0 fallback
    EXPECT_EQ(set.GetNpcActData(1, 0, 9), set.GetNpcActData(1, 0, 0));   // outside 0-5 means 0
    EXPECT_EQ(set.GetNpcActData(1, 3, 1), nullptr);                      // disabled in fight
    EXPECT_NE(set.GetNpcActData(1, 3, 2), nullptr);
    EXPECT_EQ(set.GetNpcActEFFlag(1, 3, 0), 1);
    EXPECT_EQ(set.GetNpcActEFFlag(1, 0, 0), 0);
    EXPECT_NE(set.GetNpcActData(1, 1, 1), nullptr);
    EXPECT_EQ(set.GetNpcActData(1, 1, 0), nullptr);
    EXPECT_EQ(set.GetNpcActData(1, 2, 0)->frameCount, 3);  // groups 6 and unknown skipped; later pairs read
    EXPECT_EQ(set.GetNpcActData(1, 256, 0), nullptr);
    EXPECT_EQ(set.GetNpcActData(5, 0, 0), nullptr);
    EXPECT_EQ(set.GetNpcActData(0u, 0, 0), nullptr);
    EXPECT_EQ(set.GetNpcActData("wolf", "run", 0), set.GetNpcActData(1, 3, 0));
    EXPECT_EQ(set.GetNpcActData("wolf", "stand", 0), nullptr);  // action 0 by name is none
    EXPECT_EQ(set.GetNpcActBarrier(1, 3, 0), -1);
    // Empty and refused resource names leave their figures empty.
    for (u32 fig = 2; fig <= 4; ++fig) EXPECT_EQ(set.GetNpcActData(fig, 0, 0), nullptr) << fig;
}

TEST(MotionCfg, PairMappingToNoActionEndsTheFile) {
    SMotionFrameAlloc frames;
    struct Names final : IMotionNames {
        i32 GroupId(const char*) const override { return 0; }
        bool ActionId(const char* n, u32& a) const override {
            a = std::string(n) == "none" ? 256 : static_cast<u32>(n[0] - 'a');
            return true;
        }
    } names;
    auto b = Sct("group g\npair a frames 2\npair b frames 2\npair none frames 2\npair c frames 2\n");
    SMotionFigure fig;
    SReadMotionSet(b.data(), static_cast<u32>(b.size()), names, fig, frames);
    EXPECT_TRUE(fig.Motion(0, 0) && fig.Motion(0, 1));
    EXPECT_FALSE(fig.Motion(0, 2));
    // A detail length that lies past the end: the pair fails and reading stops inside the buffer.
    b = Sct("group g\npair a frames 2\ntrans 0 1 1 1\n");
    b[8 + 68 + 64] = 0xFF;
    b[8 + 68 + 65] = 0xFF;
    std::vector<u8> cut(b.begin(), b.end() - 10);
    SMotionFigure f2;
    SReadMotionSet(cut.data(), static_cast<u32>(cut.size()), names, f2, frames);
    EXPECT_EQ(f2.Motion(0, 0), nullptr);  // a damaged motion is skipped whole
}

TEST(MotionCfg, MoveLinesFirstNameWins) {
    SMotionFrameAlloc frames;
    auto b = Sct("group lines\npair arc frames 4\npair line frames 6\npair arc frames 9\n");
    std::vector<SMotionData> moves;
    std::map<std::string, i32> idx;
    SReadComMotion(b.data(), static_cast<u32>(b.size()), moves, idx, frames);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(idx.at("arc"), 0);
    EXPECT_EQ(moves[0].frameCount, 4);
    EXPECT_EQ(idx.at("line"), 1);
    std::vector<u8> shortFile(b.begin(), b.begin() + 75);
    SReadComMotion(shortFile.data(), 75, moves, idx, frames);
    EXPECT_TRUE(moves.empty());
    MotionFiles f;
    f.files["./settings/npc/motion/moveline.sct"] = b;
    SNpcMotionSet set;
    ASSERT_EQ(set.LoadFrom(kFigures, kAniNames, kAniGroups, MotionFiles::Read, &f), 1u);
    EXPECT_EQ(set.ComMoveDataName2Idx("line"), 1);
    EXPECT_EQ(set.ComMoveDataName2Idx(""), -1);
    EXPECT_EQ(set.ComMoveDataName2Idx("nope"), -1);
    EXPECT_EQ(set.GetComMoveData(1)->frameCount, 6);
    EXPECT_EQ(set.GetComMoveData(2), nullptr);
}

TEST(MotionCfg, FrameMemoryComesInBlocksAndLargeKeyListsGetTheirOwn) {
    SMotionFrameAlloc frames;
    struct Step {
        size_t bytes;
        size_t blocks;  // after the request
    };
    // 100 and 5000 share no block; 6000 is over a block and takes one of its own, leaving the current one open.
    for (const Step& s : std::vector<Step>{{100, 1}, {6000, 2}, {100, 2}, {5000, 3}, {5120, 4}, {1, 5}}) {
        void* p = frames.Alloc(s.bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        EXPECT_EQ(frames.BlockCount(), s.blocks) << s.bytes;
    }
    // Twelve damage keys (6792 bytes) and a second pair of the same action appending to the first: an earlier
    // copy of the motion keeps its keys.
    std::string text = "group normal\npair stand frames 40\n";
    for (int i = 0; i < 12; ++i) text += "dmg " + std::to_string(i) + " " + std::to_string(i + 2) + "\n";
    auto b = Sct(text);
    SMotionData m;
    ASSERT_GT(SReadMotionDetail(b.data() + 144, static_cast<u32>(b.size() - 144), 2, m, nullptr, frames), 0);
    ASSERT_EQ(m.dmgs.size(), 12u);
    for (u32 i = 0; i < 12; ++i) EXPECT_EQ(m.dmgs[i].HitFrame(), static_cast<i32>(i) + 1) << i;
    const SMotionData before = m;
    ASSERT_GT(SReadMotionDetail(b.data() + 144, static_cast<u32>(b.size() - 144), 2, m, nullptr, frames), 0);
    EXPECT_EQ(m.dmgs.size(), 24u);
    EXPECT_EQ(m.dmgs[23].HitFrame(), 12);
    EXPECT_EQ(before.dmgs.size(), 12u);
    EXPECT_EQ(before.dmgs[11].HitFrame(), 12);
}

TEST(MotionCfg, PathNamesRefused) {
    for (const char* bad : {"../x", "a/../b", "/abs", "\\abs", "a\\..\\b", ".."}) EXPECT_FALSE(SMotionNameIsSafe(bad)) << bad;
    for (const char* ok : {"wolf", "npc/wolf", "a..b", "..a/b"}) EXPECT_TRUE(SMotionNameIsSafe(ok)) << ok;
}

}  // namespace

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sample world's figures, with motion files written from their descriptions as the run script does.
TEST(MotionCfg, SampleFiguresHaveTheirMotions) {
    const std::string top = ORV_SOURCE_DIR "/sample/";
    MotionFiles f;
    for (const char* n : {"human", "boar", "elder", "moveline"})
        f.files[std::string("./settings/npc/motion/") + n + ".sct"] = Sct(Slurp(top + "motionsrc/" + n + ".sctdesc"));
    const std::string figs = Slurp(top + "settings/npc/npcfigures.txt");
    const std::string names = Slurp(top + "settings/npc/res/aniname.txt");
    const std::string groups = Slurp(top + "settings/npc/res/anigroup.txt");
    SNpcMotionSet set;
    ASSERT_EQ(set.LoadFrom(figs.c_str(), names.c_str(), groups.c_str(), MotionFiles::Read, &f), 1u);
    ASSERT_EQ(set.GetFigureCount(), 3);
    for (u32 fig : {1u, 2u}) {
        for (u32 act : {0u, 3u, 198u, 15u, 24u}) EXPECT_NE(set.GetNpcActData(fig, act, 0), nullptr) << fig << " " << act;
        EXPECT_EQ(set.GetNpcActEFFlag(fig, 3, 0), 1);  // run_forward moves 600
        const SMotionData* atk = set.GetNpcActData(fig, 66, 0);
        ASSERT_NE(atk, nullptr);
        ASSERT_EQ(atk->dmgs.size(), 1u);
        EXPECT_EQ(atk->dmgs[0].HitFrame(), 5);
    }
    // The avatars jump, step to four sides, calm and in fight, and sit at a stall.
    for (u32 act : {30u, 173u, 174u, 175u, 176u, 177u, 178u, 179u, 180u, 233u})
        EXPECT_NE(set.GetNpcActData(1, act, 0), nullptr) << act;
    EXPECT_NE(set.GetNpcActData(3, 0, 0), nullptr);
    EXPECT_EQ(set.GetNpcActData(3, 66, 0), nullptr);
    EXPECT_EQ(set.ComMoveDataName2Idx("straight"), 0);
    EXPECT_EQ(set.ComMoveDataName2Idx("arc"), 1);
}

}  // namespace
