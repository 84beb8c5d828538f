// Motion files served from memory and the motion table read from them, for the actor tests.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/logiccfg.h"
#include "tools/sctgen/sct_writer.h"
#include "world/npc/npc_motion_cfg.h"

namespace orvtest {

// Path -> file bytes; Read is the motion table's file reader.
struct MotionFiles {
    std::map<std::string, std::vector<u8>> files;
    static bool Read(void* ctx, const char* path, std::vector<u8>& out) {
        auto& f = static_cast<MotionFiles*>(ctx)->files;
        auto it = f.find(path);
        if (it == f.end()) return false;
        out = it->second;
        return true;
    }
};

class MotionSource : public ILogicCfgCreator {
public:
    explicit MotionSource(const SNpcMotionSet::Source* s) : src(s) {}
    ILogicCfg* Create() override { return new SNpcMotionSet(src); }
    const SNpcMotionSet::Source* src;
};

// An animation name table in which code n is named "a<n>".
inline std::string AniNames() {
    std::string t = "name\r\nflag\r\n";
    for (int i = 0; i < 256; ++i) t += "a" + std::to_string(i) + "\r\n";
    return t;
}

// Motion data of figure 1 alone, its file written from a motion description; a member of the fixture.
class OneFigureMotions {
public:
    OneFigureMotions(const std::string& res, const char* desc)
        : m_figures("npc_figure_id\tnpc_figure_res\r\nflag\tflag\r\n1\t" + res + "\r\n") {
        m_files.files["./settings/npc/motion/" + res + ".sct"] = sctgen::FromText(desc);
    }
    OneFigureMotions(const OneFigureMotions&) = delete;
    OneFigureMotions& operator=(const OneFigureMotions&) = delete;
    // Registers the table as "MotionCfg", ahead of the empty stand-in.
    void Reg(ILogicCfgMgr* mgr) { mgr->RegCfg("MotionCfg", &m_creator, 1); }

private:
    std::string m_figures;
    std::string m_names = AniNames();
    MotionFiles m_files;
    SNpcMotionSet::Source m_src{m_figures.c_str(), m_names.c_str(), "action_group_name\r\nflag\r\nnormal\r\n",
                                MotionFiles::Read, &m_files};
    MotionSource m_creator{&m_src};
};

}  // namespace orvtest
