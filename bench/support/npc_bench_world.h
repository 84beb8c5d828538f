// The world of the NPC movement benchmarks: the sample's map, NPC and figure tables (no motions: a figure's run
// distance moves its actors), one navigation mesh given as files, the actor and map pools, and one map of the
// mesh's size. Actors are placed first and the geometry attached after, since the placing checks of a map
// refuse positions once it has navigation.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "nav/map_geometry.h"
#include "nav/nav_geometry_set.h"
#include "nav/navigation.h"
#include "tests/nav/nav_file_writer.h"
#include "tests/support/cfg_support.h"
#include "tests/support/motion_support.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/map_template.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_figure_cfg.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_template_cfg.h"

namespace orvbench {

struct NpcBenchMesh {
    std::string nav, path, res;
    i32 width = 0, height = 0;
};

inline NpcBenchMesh g_npcBenchMesh;
inline SNavGeometrySet* g_npcBenchSet = nullptr;

// Writes the test mesh of s (the navigation file and its path tables) into dir as res.SNav and res.SPath.
inline bool WriteSampleMesh(const navfile::SSampleMap& s, const std::string& dir, const std::string& res,
                            NpcBenchMesh& out) {
    const navfile::SSampleFiles f = navfile::SampleFiles(s);
    out.nav = dir + "/" + res + ".SNav";
    out.path = dir + "/" + res + ".SPath";
    out.res = res;
    out.width = s.sizeX;
    out.height = s.sizeY;
    std::ofstream nav(out.nav, std::ios::binary), path(out.path, std::ios::binary);
    nav.write(reinterpret_cast<const char*>(f.nav.data()), static_cast<std::streamsize>(f.nav.size()));
    path.write(reinterpret_cast<const char*>(f.path.data()), static_cast<std::streamsize>(f.path.size()));
    return nav.good() && path.good();
}

class NpcBenchWorld {
public:
    // Tables, the mesh, pools for actors and one map; false (with a line on stderr) when any of it fails.
    bool Start(const char* name, const NpcBenchMesh& mesh, int actors) {
        m_name = name;
        SSetUnixTimeStamp(1000000);
        if (!g_MathUtility.Init(65535, 65536, 65536) || !SNavInit(1 << 18)) return Fail("the maths or navigation");
        m_cfgs = SCreateLogicCfgMgr();
        m_cfgs->RegCfg("MapTemplate", &m_templates, 1);
        m_cfgs->RegCfg("NpcTemplate", &m_npcs, 1);
        m_cfgs->RegCfg("NpcCfg", &m_settings, 1);
        m_cfgs->RegCfg("NpcFigure", &m_figures, 1);
        orvtest::RegNoMotionCfg(m_cfgs);
        if (orvtest::RegListCfgsLeft(m_cfgs) != 1 || m_cfgs->LoadAll() != 1 || m_list.Init(m_cfgs) != 1)
            return Fail("the sample tables");
        SBindCfgList(&m_list);
        g_npcBenchMesh = mesh;
        g_npcBenchSet = &m_set;
        SSetNavWorldHooks(&kHooks);
        if (!m_set.Init() || !m_set.GetGeometry(1) || !m_geo.Init(1)) return Fail("the mesh");
        SMapNpcOps ops;
        ops.getNpc = SNpcStore::GetNpc;
        SSetMapNpcOps(ops);
        if (!SNpcStore::InitSlots(actors + 16) || !SMapPool::InitSlots(1)) return Fail("the pools");
        m_map = SMapPool::GetMap(SMapPool::CreateMap(1, 0, mesh.width, mesh.height, 0));
        return m_map ? true : Fail("the map");
    }
    ~NpcBenchWorld() {
        if (m_map) m_map->SetGeometry(nullptr);
        SMapPool::Unit();
        SNpcStore::Unit();
        m_set.Unit();
        SSetNavWorldHooks(nullptr);
        SBindCfgList(nullptr);
        m_list.Unit();
        if (m_cfgs) {
            m_cfgs->UnloadAll();
            m_cfgs->Release();
        }
    }

    // A plain actor at (x, y) on the floor, of figure res; null when placing fails.
    SNpc* Place(i32 x, i32 y, u32 res = 0) {
        SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        if (!n || !m_map->AddNpc(n, SLogicVector(x, y, 32))) {
            std::fprintf(stderr, "%s: placing an actor at (%d, %d) failed\n", m_name, x, y);
            return nullptr;
        }
        if (res) n->ChgRes(res);
        return n;
    }
    void AttachGeometry() { m_map->SetGeometry(&m_geo); }
    SMapGeometry& Geometry() { return m_geo; }
    SMap* Map() const { return m_map; }

private:
    // The sample's map templates: map 1 checks static and dynamic obstacles, the flags that choose its path table.
    struct SampleMapTemplates : SMapTemplateSetCreator {
        SampleMapTemplates() { m_path = ORV_SOURCE_DIR "/sample/settings/map/maptemplate.txt"; }
    };
    static inline const SNavWorldHooks kHooks = {
        [](i32& rows) {
            rows = 1;
            return 1;
        },
        [](i32, SNavMapTemplateRow& out) {
            out.resName = g_npcBenchMesh.res.c_str();
            out.width = g_npcBenchMesh.width;
            out.height = g_npcBenchMesh.height;
            return 1;
        },
        []() { return g_npcBenchSet; },
        nullptr,
        [](const char*, u32 load, const char*) -> INavigation* {
            return SCreateNavigation(g_npcBenchMesh.nav.c_str(), load, g_npcBenchMesh.path.c_str());
        },
    };
    bool Fail(const char* what) {
        std::fprintf(stderr, "%s: %s did not load\n", m_name, what);
        return false;
    }

    const char* m_name = "";
    ILogicCfgMgr* m_cfgs = nullptr;
    SampleMapTemplates m_templates;
    SNpcTemplateSetCreator m_npcs{ORV_SOURCE_DIR "/sample/settings/npc/npctemplate.txt"};
    SNpcCfgCreator m_settings{ORV_SOURCE_DIR "/sample/settings/npc/npccfg.ini"};
    SNpcFigureSetCreator m_figures{ORV_SOURCE_DIR "/sample/settings/npc/npcfigures.txt"};
    SWorldCfgList m_list;
    SNavGeometrySet m_set;
    SMapGeometry m_geo;
    SMap* m_map = nullptr;
};

}  // namespace orvbench
