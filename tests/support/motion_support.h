// A motion table without figures and an NPC resource table without resources, for tests whose actors play
// nothing: their actions find no motion (instead of reading empty stand-in tables). Register before RegListCfgsLeft.
#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/logiccfg.h"
#include "tests/support/test_support.h"
#include "tools/sctgen/sct_writer.h"
#include "world/npc/npc_figure_cfg.h"
#include "world/npc/npc_motion_cfg.h"

namespace orvtest {

class SNoMotionCfgCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override { return new SNpcMotionSet(&m_src); }

private:
    static bool Read(void*, const char*, std::vector<u8>&) { return false; }
    SNpcMotionSet::Source m_src{"npc_figure_id\tnpc_figure_res\r\nflag\tflag\r\n", "name\r\nflag\r\n",
                                "action_group_name\r\nflag\r\nnormal\r\n", Read, nullptr};
};

// An NPC resource table without any figure's resources.
class SNoNpcResSet final : public SNpcResSet {
public:
    u32 Reload(const ILogicCfg*) override { return 1; }
};

class SNoNpcResCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override { return new SNoNpcResSet; }
};

// Registers the motion table and an empty NPC resource table under their names (an avatar's motions look its
// figure parts up there); 0 when the test registered its own motion table.
inline u32 RegNoMotionCfg(ILogicCfgMgr* mgr) {
    static SNoMotionCfgCreator creator;
    static SNoNpcResCreator res;
    mgr->RegCfg("NpcRes", &res, 1);
    return mgr->RegCfg("MotionCfg", &creator, 1);
}

// The sample's figure, animation name and group tables, and the motion file of the sample figure res written
// from its description, in the working folder's settings; the real motion table ("MotionCfg") reads them.
inline bool WriteSampleMotions(const std::string& res) {
    if (std::system("mkdir -p settings/npc/res settings/npc/motion && cp " ORV_SOURCE_DIR
                    "/sample/settings/npc/npcfigures.txt settings/npc/ && cp " ORV_SOURCE_DIR
                    "/sample/settings/npc/res/aniname.txt " ORV_SOURCE_DIR
                    "/sample/settings/npc/res/anigroup.txt settings/npc/res/") != 0)
        return false;
    std::ifstream in(ORV_SOURCE_DIR "/sample/motionsrc/" + res + ".sctdesc");
    std::stringstream desc;
    desc << in.rdbuf();
    const std::vector<uint8_t> sct = sctgen::FromText(desc.str());
    return !sct.empty() && WriteFile("settings/npc/motion/" + res + ".sct", std::string(sct.begin(), sct.end()));
}

}  // namespace orvtest
