// One 50 ms tick of the missile module with 4 x MaxCon (MaxCon 1000) straight missiles flying among 2000
// actors, each step searching its zones, against raw swept-circle tests of the same missiles over the actors of
// the same zones: the ratio of the two, and the share of one 50 ms tick the missiles use.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "tests/support/motion_support.h"
#include "world/combat/missle.h"
#include "world/combat/missleset.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

constexpr double kTickNs = 50e6;
constexpr int kMissles = 4000;
constexpr int kActors = 2000;

volatile u64 g_sink;

// The seed is fixed, so each run places the same actors and missiles as long as the order of the
// calls to Rand stays the same.
u32 g_seed = 12345;
// A linear congruential step that relies on u32 wrap-around. Bits 16 to 30 are used, so the value
// before the modulo is 0 to 32767, and no larger result comes out whatever n is.
i32 Rand(i32 n) {
    g_seed = g_seed * 214013 + 2531011;
    return static_cast<i32>((g_seed >> 16) & 0x7FFF) % n;
}

// Builds a one-row table from the template set's own column list, so a column added there appears
// here as well, empty if it is text and 0 if not. The three lines are the names, a filler of zeros
// and the row; the ifs below replace the default by column name.
std::string TemplateText() {
    const auto& decl = SMissleTemplateSet::m_Creator.GetDecleration();
    std::string head, marks, row;
    for (size_t i = 0; i < decl.cols.size(); ++i) {
        const std::string& n = decl.cols[i].name;
        head += (i ? "\t" : "") + n;
        marks += i ? "\t0" : "0";
        std::string v = decl.cols[i].type == STAB_COL_STR ? "" : "0";
        if (n == "missle_move_kind" || n == "missle_move_style") v = "1";
        // Over 20 ticks a second this is 10 a tick, the step length the raw tests have written in.
        if (n == "missle_speed") v = "200";
        if (n == "missle_lifetime") v = "-1";
        // The raw tests add this same 60 into their radius, so the two have to change together.
        if (n == "missle_colide_range") v = "60";
        if (n == "missle_mcolide_z") v = "-1";
        if (n == "missle_mcolide_flag") v = "4";
        row += (i ? "\t" : "") + v;
    }
    return head + "\r\n" + marks + "\r\n" + row + "\r\n";
}

}  // namespace

int main() {
    SSetUnixTimeStamp(1000000);
    if (!g_MathUtility.Init(65535, 65536, 65536)) {
        std::fprintf(stderr, "math tables failed\n");
        return 1;
    }
    SMapNpcOps ops;
    ops.getNpc = SNpcStore::GetNpc;
    SSetMapNpcOps(ops);
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    orvtest::RegNoMotionCfg(mgr);
    if (!mgr->LoadAll()) {
        std::fprintf(stderr, "motion table failed\n");
        return 1;
    }
    // Set only after the load has succeeded, and cleared at the end before the manager is
    // unloaded.
    g_CfgMgr = mgr;
    SMissleTemplateSet templates("unused", &SMissleTemplateSet::m_Creator.GetDecleration());
    if (!templates.LoadText(TemplateText().c_str())) {
        std::fprintf(stderr, "templates failed\n");
        return 1;
    }
    // The thread keeps a bare pointer to this local, so it is reset before main returns; the same
    // goes for the missile set below.
    SSetThreadMissleTemplates(&templates);
    if (!SNpcStore::InitSlots(kActors + 16) || !SMapPool::InitSlots(1) ||
        !g_Missles.alloc.Create(sizeof(SMissle), kMissles + 64)) {
        std::fprintf(stderr, "pools failed\n");
        return 1;
    }
    g_Missles.blocks = kMissles + 64;
    const i32 mapIdx = SMapPool::CreateMap(1, 0, 65536, 65536, 0);
    SMap* map = SMapPool::GetMap(mapIdx);
    for (int i = 0; i < kActors; ++i) {
        SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        if (!n || !map->AddNpc(n, SLogicVector(8192 + Rand(49152), 8192 + Rand(49152), 0))) {
            std::fprintf(stderr, "placing actor %d failed\n", i);
            return 1;
        }
    }
    SMissleSet set;
    SSetThreadMissleSet(&set);
    for (int i = 0; i < kMissles; ++i) {
        const i32 idx = set.Create(1, mapIdx, SLogicVector(12000 + Rand(41000), 12000 + Rand(41000), 0),
                                   static_cast<u32>(i + 1) << 5);
        SMissle* m = SGetMissle(idx);
        if (!m) {
            std::fprintf(stderr, "missile %d failed\n", i);
            return 1;
        }
        const i32 a = Rand(32768) * 2;
        m->SetDir(SLogicVector(g_MathUtility.AngleCos(a), g_MathUtility.AngleSin(a), 0));
    }
    // Each call moves the missiles on and nothing puts them back, so the raw tests work on the
    // positions the latest ticks left.
    auto ours = [&] { set.TimeTrigger20FPS(); };
    // The same missiles: one zone search each and a raw swept-circle test against every actor there.
    auto ceiling = [&] {
        u64 hits = 0;
        SZone* zones[16];
        for (const auto& [key, idx] : set.GetKeys()) {
            const SMissle* m = SGetMissle(idx);
            const SLogicVector p = m->GetPos();
            // Directions are scaled by 65536, so a full component gives 10. The shift rounds down:
            // 46341 becomes 7, but -46341 becomes -8.
            const i32 dx = m->GetDir().x * 10 >> 16, dy = m->GetDir().y * 10 >> 16;
            const i64 l2 = static_cast<i64>(dx) * dx + static_cast<i64>(dy) * dy;
            const i32 nz = map->SearchAroundZone(p, zones, 16, 260);
            for (i32 z = 0; z < nz; ++z)
                for (i32 a : zones[z]->GetNpcs()) {
                    const SNpc* n = SNpcStore::GetNpc(a);
                    const i64 ax = n->GetX() - p.x, ay = n->GetY() - p.y;
                    // The template's collision range of 60 plus 40 for the actor, so a hit is a
                    // distance of 100 or less.
                    const i64 r = 60 + 40;
                    // Distance of the actor from the step's segment against the summed radius.
                    i64 t = l2 ? (ax * dx + ay * dy) : 0;
                    // t is the projection onto the step, still multiplied by l2, and the clamp
                    // holds it between the step's two ends. With dx 10, dy 0 and an actor at (50,
                    // 90), l2 is 100 and t falls from 500 to 100; the offset from the end is then
                    // (40, 90), and 1600 + 8100 is within 10000, a hit.
                    t = t < 0 ? 0 : t > l2 ? l2 : t;
                    const i64 qx = l2 ? ax * l2 - dx * t : ax, qy = l2 ? ay * l2 - dy * t : ay;
                    // A step that rounds to zero has no direction: the actor's plain offset is
                    // used, and the divisor 1 avoids dividing by zero.
                    const i64 s = l2 ? l2 : 1;
                    hits += (qx / s) * (qx / s) + (qy / s) * (qy / s) <= r * r;
                }
        }
        g_sink = hits;
    };
    // One untimed pass of each warms caches first; the results are dropped.
    orvbench::MedianNs(ours, 10);
    orvbench::MedianNs(ceiling, 10);
    std::vector<double> a, c;
    for (int k = 0; k < orvbench::Few(7); ++k) {
        a.push_back(orvbench::MedianNs(ours, 20));
        c.push_back(orvbench::MedianNs(ceiling, 20));
    }
    // Sorting gives the median in the middle and the extremes at the ends, which are printed as
    // the spread.
    std::sort(a.begin(), a.end());
    std::sort(c.begin(), c.end());
    const double ns = a[a.size() / 2], bareNs = c[c.size() / 2];
    std::printf("%d missiles (%u live), %d actors: tick %.0f ns (spread %.0f..%.0f), raw tests %.0f ns (spread %.0f..%.0f)\n",
                kMissles, set.GetCount(), kActors, ns, a.front(), a.back(), bareNs, c.front(), c.back());
    // Raw time over tick time, so higher is better; the target of 0.1 lets the tick take ten times
    // as long as the raw tests.
    orvbench::PrintRatio("Missile tick, 4000 flying with collision searches, vs raw swept-circle tests",
                         orvbench::Fmt("%.3f ms", ns / 1e6), orvbench::Fmt("%.3f ms", bareNs / 1e6), bareNs / ns, 0.1);
    orvbench::PrintFigure("Missile tick, 4000 flying, share of one 50 ms tick", 100.0 * ns / kTickNs, "% of 50 ms",
                          20.0);
    while (!set.GetKeys().empty()) set.Destroy(set.GetKeys().begin()->second);
    // The loop above has emptied the set while its pool, map and actors still exist. Only then are
    // the thread pointers cleared and the pools taken down.
    SSetThreadMissleSet(nullptr);
    SSetThreadMissleTemplates(nullptr);
    SMapPool::Unit();
    SNpcStore::Unit();
    g_Missles.alloc.Clear();
    g_CfgMgr = nullptr;
    mgr->UnloadAll();
    mgr->Release();
    return 0;
}
