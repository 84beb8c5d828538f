// A motion table without figures for tests whose actors play nothing: their actions find no motion (instead of
// reading an empty stand-in table as a motion table). Register it before RegListCfgsLeft.
#pragma once
#include "core/logiccfg.h"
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

// Registers the motion table under its name; 0 when the test registered its own.
inline u32 RegNoMotionCfg(ILogicCfgMgr* mgr) {
    static SNoMotionCfgCreator creator;
    return mgr->RegCfg("MotionCfg", &creator, 1);
}

}  // namespace orvtest
