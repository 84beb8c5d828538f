// One fan cast over 2,000 actors: SSkill::Calc of a direction skill whose fan (a quarter turn, reach 1900)
// takes every boar of the 3 x 3 zones around a player's avatar, each target asked, its damage computed and its
// record opened, against the bare target loop over the same boars, which only runs the range test and the fan
// filter. Target: 20 times the bare loop or less, printed as 0.05 or more.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "world/player/player.h"
#include "bench/support/bench_line.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "core/world_communication.h"
#include "platform/logic_math.h"
#include "tests/support/cfg_support.h"
#include "tests/support/motion_support.h"
#include "world/combat/combat_stores.h"
#include "world/combat/damage_helper.h"
#include "world/combat/skill.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/map_template.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_figure_cfg.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_template_cfg.h"

namespace {

constexpr int kTargets = 2000;
// Both values go into the skill's table row and into the bare loop, so the cast and the loop test
// the same fan. 16384 is a quarter of a 65536-step circle.
constexpr i32 kReach = 1900, kAngle = 16384;
// Results are stored here because a volatile write can't be optimised away, which keeps the
// measured work alive.
volatile i32 g_sink;

// Binary mode keeps the \r\n line ends exactly as the callers wrote them.
bool Write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return f.good();
}

// A table of every declared column: the rows' cells by column name, every other cell 0 (texts empty).
using Cells = std::vector<std::pair<std::string, std::string>>;
// Builds the header line, then a line of zeros, then one line per entry of rows, so the first
// entry is row 1 when the zero line counts as row 0. A cell whose name matches no declared column
// is silently left out, so a misspelt name shows up only as a 0 in the table.
std::string Table(const STabConfigDecleration& decl, const std::vector<Cells>& rows) {
    std::string head, marks;
    std::vector<std::string> lines(rows.size());
    for (size_t i = 0; i < decl.cols.size(); ++i) {
        const char* sep = i ? "\t" : "";
        head += sep + decl.cols[i].name;
        marks += std::string(sep) + "0";
        for (size_t r = 0; r < rows.size(); ++r) {
            std::string v = decl.cols[i].type == STAB_COL_STR ? "" : "0";
            // The scan doesn't stop at a match, so if a row names a column twice the last cell
            // wins.
            for (const auto& [name, cell] : rows[r])
                if (name == decl.cols[i].name) v = cell;
            lines[r] += sep + v;
        }
    }
    std::string t = head + "\r\n" + marks + "\r\n";
    for (const std::string& l : lines) t += l + "\r\n";
    return t;
}

// The map the tables name: template 1, every column 0.
struct MapTemplates : SMapTemplateSetCreator {
    explicit MapTemplates(const std::string& path) { m_path = path; }
};

// Template 1 the avatar, 2 the boar; the relations of the actor tests (a player's avatar is the boars' enemy);
// skill 1 the fan.
struct Tables {
    std::string dir;
    // The manager gets plain pointers to the creators below, but this struct owns them and deletes
    // them itself once the manager is gone.
    ILogicCfgMgr* mgr = nullptr;
    SWorldCfgList list;
    SNpcTemplateSetCreator* tpl = nullptr;
    SNpcCfgCreator* cfg = nullptr;
    SNpcPKRelationSetCreator* pk = nullptr;
    SSkillTemplateSetCreator* skills = nullptr;
    SNpcFigureSetCreator* figures = nullptr;
    MapTemplates* maps = nullptr;

    // May return false at any point: the pointers start as null and dir as empty, so the
    // destructor can clean up after a partial load.
    bool Load() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/skill_fan_bench.XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        dir = tmpl;
        // The chain stops at the first file that can't be written. In the skill row the reach goes
        // to skill_attr_attack_radius and the angle to skill_attr_filter_param1, next to filter
        // type 2. The cells are matched to the header by position, so a new column needs a cell in
        // the header, the zero row and the skill row alike.
        const bool written =
            Write(dir + "/npctemplate.txt",
                  Table(SNpcTemplateSetCreator("unused").GetDecleration(),
                        {{{"npcta_name", "Avatar"}, {"npcta_type", "0"}, {"npcta_ministun_dmg_p", "100"}},
                         {{"npcta_name", "Boar"}, {"npcta_type", "1"}, {"npcta_ministun_dmg_p", "100"}}})) &&
            Write(dir + "/maptemplate.txt", Table(SMapTemplateSet::m_Creator.GetDecleration(), {{}})) &&
            Write(dir + "/npccfg.ini",
                  "[NpcCommonVar]\r\nnpc_relax_interval=10000\r\nnpc_attr_init_lv_append=0\r\nnpc_dmgcal_param_min=50\r\n"
                  "npc_dmgcal_param_b=50\r\n") &&
            Write(dir + "/pkrelation.txt",
                  "npcpk_mode\tnpcpk_cond\tnpcpk_match\tnpcpk_result\tnpcpk_switch\r\n0\t0\t0\t0\t0\r\n"
                  "0\t1\t1\t4\t2\r\n1\t1\t1\t4\t2\r\n4\t1\t1\t4\t1\r\n5\t1\t1\t8\t1\r\n") &&
            Write(dir + "/skilltemplate.txt",
                  "skill_attr_lv\tskill_attr_max_lv\tskill_attr_basictype\tskill_attr_style\tskill_attr_cooldown\t"
                  "skill_attr_target\tskill_attr_damage_type\tskill_attr_hurtpercent\tskill_attr_cost_val\t"
                  "skill_attr_explode_prob\tskill_attr_explode_damage\tskill_attr_missle_form\t"
                  "skill_attr_missle_waittime\tskill_attr_missle_gendata\tskill_attr_castacion\t"
                  "skill_attr_damage_avalable\tskill_attr_npcdamage_percent\tskill_attr_attack_radius\t"
                  "skill_attr_attack_h\tskill_attr_mostattack\tskill_attr_filter_type\tskill_attr_filter_param1\t"
                  "skill_attr_notify_trigger_flag\r\n" +
                      std::string("0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n") +
                      "1\t1\t0\t2\t0\t30\t0\t0\t0\t0\t0\t0\t0\t0\t-1\t1\t100\t" + std::to_string(kReach) +
                      "\t500\t-1\t2\t" + std::to_string(kAngle) + "\t-1\r\n");
        if (!written || !Write(dir + "/npcfigures.txt", "npc_figure_id\tnpc_figure_flag\tnpc_figure_r\tnpc_figure_h\r\n"
                                                       "0\t0\t0\t0\r\n1\t15\t40\t180\r\n"))
            return false;
        figures = new SNpcFigureSetCreator((dir + "/npcfigures.txt").c_str());
        maps = new MapTemplates(dir + "/maptemplate.txt");
        tpl = new SNpcTemplateSetCreator((dir + "/npctemplate.txt").c_str());
        cfg = new SNpcCfgCreator((dir + "/npccfg.ini").c_str());
        pk = new SNpcPKRelationSetCreator((dir + "/pkrelation.txt").c_str());
        skills = new SSkillTemplateSetCreator((dir + "/skilltemplate.txt").c_str());
        mgr = SCreateLogicCfgMgr();
        // Every table has to be registered before LoadAll below, which loads them in one go.
        mgr->RegCfg("NpcTemplate", tpl, 1);
        mgr->RegCfg("NpcCfg", cfg, 1);
        mgr->RegCfg("NpcPKRelation", pk, 1);
        mgr->RegCfg("SkillTemplate", skills, 1);
        mgr->RegCfg("NpcFigure", figures, 1);
        mgr->RegCfg("MapTemplate", maps, 1);
        orvtest::RegNoMotionCfg(mgr);
        orvtest::RegListCfgsLeft(mgr);
        if (mgr->LoadAll() != 1 || list.Init(mgr) != 1) return false;
        // The binding points into this object, so it has to outlive all use of the tables. In main
        // it is declared before the map and the actors are made, and is destroyed only when main
        // returns.
        SBindCfgList(&list);
        return true;
    }
    // Undoes Load in reverse: the global binding goes first so that nothing reaches the list while
    // it is taken down, then the list, then the manager, and only then the creators it was
    // pointing to.
    ~Tables() {
        SBindCfgList(nullptr);
        list.Unit();
        if (mgr) {
            mgr->UnloadAll();
            mgr->Release();
        }
        delete tpl;
        delete cfg;
        delete pk;
        delete skills;
        delete figures;
        delete maps;
        // dir is empty when no directory was made, and then there is nothing to remove.
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

int Fail(const char* what) {
    std::fprintf(stderr, "skill_fan_bench: %s failed\n", what);
    return 1;
}

}  // namespace

int main() {
    // Comes before the boars are placed, since ExtendByAngle works with angles.
    if (!g_MathUtility.Init(65535, 65536, 65536)) return Fail("the maths");
    SSetUnixTimeStamp(1000000);
    Tables tables;
    if (!tables.Load()) return Fail("the tables");
    g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), 4);
    const i32 player = g_Players.alloc.AllocIdx();
    // The pool may hand out any index, so the block count is set to just cover the one received.
    g_Players.blocks = player + 1;
    // Mirrors the first two fields of SPlayer, index and then id. The copy below writes these 8
    // bytes over the start of the new object, so a change to the start of SPlayer's layout has to
    // be repeated here.
    const struct {
        i32 index;
        u32 id;
    } head{player, 1000u};
    std::memcpy(static_cast<void*>(new (SPlayerPoolObject(player)) SPlayer), &head, sizeof head);
    // 2001 actors are needed, the boars and the avatar, and the pool has 2016 slots.
    if (!SNpcStore::InitSlots(kTargets + 16) || !SSkillStore::Init() || !SMapPool::InitSlots(1)) return Fail("the pools");
    // The map finds an actor by its index through this hook, so it is set before the map is made
    // and anyone enters it.
    SMapNpcOps ops;
    ops.getNpc = SNpcStore::GetNpc;
    SSetMapNpcOps(ops);
    SMap* map = SMapPool::GetMap(SMapPool::CreateMap(1, 0, 3 * kZoneSize, 3 * kZoneSize, 0));
    if (!map) return Fail("the map");
    // Makes one actor and puts it on the map. An owner of 0 or more makes a player's avatar (kind
    // 0, bound to that player), and -1 makes a plain NPC (kind 1). The maximum life is raised
    // before the life is set to the same figure. Null means that some step failed, and main then
    // ends.
    auto spawn = [&](u32 tpl, i32 owner, const SLogicVector& at) -> SNpc* {
        SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(owner >= 0 ? 0 : 1, owner));
        if (!n || !n->LoadFromTemplate(tpl, 10, static_cast<u32>(-1))) return nullptr;
        if (owner >= 0) n->SetPlayerOwner(0, owner);
        n->SetCompoundAttr(SNCA_LIFEMAX, compound_base_idx, 100000000);
        n->SetLife(100000000);
        return map->AddNpc(n, at) ? n : nullptr;
    };
    // The avatar in the middle zone faces east; the boars stand on rings ahead of it within the fan, spread over
    // the zones the search visits.
    const SLogicVector centre(kZoneSize + kZoneSize / 2, kZoneSize + kZoneSize / 2, 0);
    SNpc* me = spawn(1, player, centre);
    if (!me) return Fail("the caster");
    // The bare loop's fan.dir has to be this same direction.
    me->SetDir(0);
    std::vector<SNpc*> boars;
    for (int i = 0; i < kTargets; ++i) {
        SLogicVector at = centre;
        // Angles run from -6000 to 5999, inside the 8192 on either side that a quarter turn
        // allows, and distances from 200 to 1799, inside the reach of 1900. Boar 1, for example,
        // gets angle 97 - 6000 = -5903 and distance 200 + 7919 % 1600 = 1719. Changing the fan or
        // these ranges can leave boars outside, which the check before the timing catches.
        at.ExtendByAngle((i * 97 % 12000) - 6000, 200 + (i * 7919) % 1600);
        SNpc* b = spawn(2, -1, at);
        if (!b) return Fail("a boar");
        b->SetUnaryAttr(SNUA_CAMP, 1);  // another camp than the avatar's: an enemy
        boars.push_back(b);
    }

    SSkill skill;
    skill.Init(1, skill_status_usable);
    static SDamageHelper damage;
    auto ours = [&] {
        // Each cast starts from an empty helper with one open group. Without the Clear, records of
        // earlier casts would still be there, and repeats would not do the same work.
        damage.Clear();
        damage.BeginDamageGroup(0);
        skill.Calc(&damage, me->GetIndex(), -2, 0, 0, 0, -1, -1, 0);
        g_sink = damage.GetCurRecordNum();
    };
    // The bare loop: every boar through the range test and the fan filter the search applies, nothing more.
    auto bare = [&]() -> i32 {
        // Makes the compiler assume that memory may have changed, so it has to run the loop again
        // on every call and can't reuse an earlier count.
        asm volatile("" : : "r"(boars.data()) : "memory");
        SDirSkillFilterParam fan;
        fan.dir = 0, fan.dirOffset = 0, fan.param1 = kAngle;
        const SLogicVector& o = me->GetPos();
        i32 n = 0;
        for (SNpc* b : boars) {
            const SLogicVector& p = b->GetPos();
            // Widened before the subtraction, so neither the difference nor the squares summed
            // below can overflow 32 bits.
            const i64 dx = static_cast<i64>(p.x) - o.x, dy = static_cast<i64>(p.y) - o.y;
            // The reach is measured to the boar's edge, not its centre. With a radius of 40, a
            // boar 1930 away still passes, as 1930 squared is below 1940 squared. Comparing
            // squares saves the root.
            const i64 r = static_cast<i64>(kReach) + b->GetR();
            if (dx * dx + dy * dy > r * r) continue;
            if (SSkillTargetFilter::InSpread(o, p, b->GetR(), &fan)) ++n;
        }
        return n;
    };
    ours();
    const i32 taken = bare();
    // Guards the comparison before any timing: the loop has to take all 2000 boars, and the cast
    // has to end with exactly 64 records. A different count means that the scene or the skill no
    // longer matches what the ratio is meant to compare.
    if (taken != kTargets || damage.GetCurRecordNum() != 64) {
        std::fprintf(stderr, "skill_fan_bench: the bare loop takes %d of %d boars, the cast keeps %d records\n", taken,
                     kTargets, damage.GetCurRecordNum());
        return 1;
    }
    auto ceiling = [&] { g_sink = bare(); };
    // Warm-up runs of both sides, with their results thrown away.
    orvbench::MedianNs(ours, 3);
    orvbench::MedianNs(ceiling, 3);
    std::vector<double> a, c;
    // Cast and loop take turns within each round, so a slow spell of the machine falls on both.
    // The figures printed are medians of these per-round medians.
    for (int r = 0; r < orvbench::Few(7); ++r) {
        a.push_back(orvbench::MedianNs(ours, 9));
        c.push_back(orvbench::MedianNs(ceiling, 9));
    }
    const double ns = orvbench::Median(a), loop = orvbench::Median(c);
    // The loop's time is divided by the cast's, so 0.05 is a cast 20 times as long as the loop. A
    // loop of 10 us against a cast of 150 us would print about 0.067 and meet the target.
    orvbench::PrintRatio("one fan cast over 2000 actors vs the bare range and fan loop",
                         orvbench::Fmt("%.0f us (spread %.0f)", ns / 1000, orvbench::Spread(a) / 1000),
                         orvbench::Fmt("%.0f us (spread %.0f)", loop / 1000, orvbench::Spread(c) / 1000), loop / ns, 0.05);
    SMapPool::Unit();
    SNpcStore::Unit();
    // The player was built by placement new in a pool block, so its destructor has to be called by
    // hand, and before the pool's memory is cleared.
    static_cast<SPlayer*>(SPlayerPoolObject(player))->~SPlayer();
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
    return 0;
}
