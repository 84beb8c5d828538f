/*
 * Loads the missile templates and owns the live missiles made from them. A load runs the table
 * text through Build, which converts speeds and times to 50 ms ticks and parses the text columns;
 * SMissleAttrQueryer then reads rows by template ID. SMissleSet constructs missiles in the blocks
 * of a shared pool and finds them by key, and its timer steps them in key order and destroys those
 * that have vanished. Maps and zones reach missiles by index through a table of callbacks.
 * Creating and destroying must go through SMissleSet, since its key map, ownership flags and
 * change counter have to agree.
 */
#include "world/combat/missleset.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <string>

#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "logging/logic_loger.h"
#include "world/combat/combat_modules.h"
#include "world/combat/missle.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map.h"
#include "platform/logic_math.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_motion_cfg.h"

SMissleTemplateSetCreator SMissleTemplateSet::m_Creator;

// The declaration order fixes the column numbers, and kHead is indexed by the same missle_
// constants that queries use. A column added in the middle shifts those behind it, so the
// constants must move with it.
SMissleTemplateSetCreator::SMissleTemplateSetCreator(const char* path) : STabConfigCreator(path) {
    static const char* const kHead[] = {
        "missle_id", "missle_desc", "missle_move_kind", "missle_move_style", "missle_speed", "missle_accelerate",
        "missle_accelerateex", "missle_speedmax", "missle_speedmin", "missle_lifetime", "missle_hight",
        "missle_zspeed", "missle_autoexplode", "missle_damageinterval", "missle_canrepeatdamage", "missle_atkp",
        "missle_zacceleration", "missle_colide_range", "missle_colide_vanlish", "missle_max_hitcount",
        "missle_max_hitcount_pertime", "missle_colide_chgangle", "missle_colide_stop", "missle_startwaittime",
        "missle_mcolide_flag", "missle_represent_flag", "missle_mcolide_z", "missle_atkfollower",
        "missle_collide_followerskill", "missle_mcolideflloweref", "missle_ignore_barrier", "missle_followhurtaway",
        "missle_followskillstate", "missle_follow_style", "missle_follow_selecttype", "missle_max_flyed_dist",
        "missle_max_flyed_g", "missle_com_moveline", "missle_com_moveline_scale_x", "missle_com_moveline_scale_y",
        "missle_com_moveline_scale_z", "missle_com_moveline_rol", "missle_com_moveline_pitch",
        "missle_com_moveline_yaw", "missle_com_moveline_autochgdir", "missle_com_moveline_loop"};
    static const char* const kTail[] = {
        "missle_subskill_id", "missle_subskill_casttime", "missle_subskill_id_ex", "missle_subskill_casttime_ex",
        "missle_collideef_flag", "missle_colliderange_scale_speed", "missle_colliderange_scale_max",
        "missle_revivetime", "missle_skilldamage_enable", "missle_damage_land", "missle_damage_filter_self",
        "missle_damage_filter_type"};
    // These comparisons are between pointers, not texts; they work because c is taken from the
    // same array.
    for (const char* c : kHead)
        if (c == kHead[missle_desc] || c == kHead[missle_colide_chgangle] || c == kHead[missle_com_moveline])
            DecColStr(c, 256);
        else
            DecColInt(c);
    char name[64];
    for (i32 i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "missle_ef_%d", i);
        DecColStr(name, 64);
    }
    for (const char* c : kTail) DecColInt(c);
    // IDs and probabilities alternate, so the ID of exchange i lies 2 * i columns after the first
    // one.
    for (i32 i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "missle_exchg_id_%d", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "missle_exchg_prob_%d", i);
        DecColInt(name);
    }
    DecColInt("missle_exchg_enable");
    DecColInt("missle_follow_rechginterval");
    DecColInt("missle_follow_chgangle_limit");
}

ILogicCfg* SMissleTemplateSetCreator::Create() {
    return new (std::nothrow) SMissleTemplateSet(GetPath(), &GetDecleration());
}

// Build runs after a successful reload alone, and a failure in either step makes the result 0.
u32 SMissleTemplateSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

u32 SMissleTemplateSet::LoadText(const char* text, const ILogicCfg* old) {
    return ReloadText(text, old) ? Build() : 0;
}

namespace {

// The current "MotionCfg": the calling core's, else the manager's published version (loads and hot
// updates run off the cores). The reader is held for the build and released after.
class SMotionCfgRef {
public:
    SMotionCfgRef() {
        // The core's own set wins and needs no reader. Otherwise the manager's reader is taken,
        // and m_set stays null if it holds a different type.
        m_set = GetNpcMotionSet();
        if (m_set || !g_CfgMgr) return;
        m_reader = g_CfgMgr->AquireCfgReader("MotionCfg");
        if (m_reader) m_set = dynamic_cast<SNpcMotionSet*>(m_reader->GetCfg());
    }
    ~SMotionCfgRef() {
        if (m_reader) m_reader->Release();
    }
    // A copy would release the same reader a second time.
    SMotionCfgRef(const SMotionCfgRef&) = delete;
    SMotionCfgRef& operator=(const SMotionCfgRef&) = delete;
    const SNpcMotionSet* Get() const { return m_set; }

private:
    SNpcMotionSet* m_set = nullptr;
    ILogicCfgReader* m_reader = nullptr;
};

}  // namespace

// Derives the parsed angles and move line of each row, and converts the numeric cells in place.
// Fails with 0 when the motion configuration is unavailable; an empty table succeeds without it.
u32 SMissleTemplateSet::Build() {
    m_derived.clear();
    const i32 rows = GetRowNum();
    if (rows == 0) return 1;
    SMotionCfgRef motion;
    if (!motion.Get()) return 0;
    m_derived.resize(static_cast<size_t>(rows));
    // Speeds per second are divided by 20 ticks, accelerations by 20 * 20 and their rate of change
    // by 20 * 20 * 20; milliseconds are divided by 50. A speed of 600 thus becomes 30 per tick.
    static const struct {
        i32 col, div;
        bool positiveOnly;
    } kConv[] = {{missle_speed, 20, false},        {missle_speedmax, 20, false},
                 {missle_speedmin, 20, false},     {missle_zspeed, 20, false},
                 {missle_accelerate, 400, false},  {missle_zacceleration, 400, false},
                 {missle_max_flyed_g, 400, false}, {missle_accelerateex, 8000, false},
                 {missle_follow_rechginterval, 50, false}, {missle_lifetime, 50, true},
                 {missle_damageinterval, 50, true}, {missle_startwaittime, 50, true},
                 {missle_revivetime, 50, true},    {missle_colliderange_scale_speed, 20, true}};
    for (i32 r = 0; r < rows; ++r) {
        SDerived& d = m_derived[static_cast<size_t>(r)];
        const char* turns = GetStr(r, missle_colide_chgangle);
        // The result is the number of angles read, up to four: "90,180" gives 2.
        d.turns = turns && *turns ? std::sscanf(turns, "%d,%d,%d,%d", &d.angles[0], &d.angles[1], &d.angles[2],
                                                &d.angles[3])
                                  : 0;
        // Text made of blanks alone makes sscanf return a negative value, which counts as no
        // angles.
        if (d.turns < 0) d.turns = 0;
        const char* line = GetStr(r, missle_com_moveline);
        d.moveLine = line && *line ? motion.Get()->ComMoveDataName2Idx(line) : -1;
        if (d.moveLine < 0) d.moveLine = -1;
        for (const auto& c : kConv) {
            // A cell kept from the replaced version is already in ticks.
            if (IsCellKept(r, c.col)) continue;
            const i32 v = static_cast<i32>(GetInt(r, c.col));
            // Columns marked positiveOnly keep zero and negative cells as they stand: -1 stays -1,
            // where dividing would turn it into 0. Division rounds toward zero, so 120 becomes 2
            // and 30 becomes 0.
            if (!c.positiveOnly || v > 0) SetInt(r, c.col, v / c.div);
        }
    }
    return 1;
}

i32 SMissleTemplateSet::GetMoveLineIdx(u32 id) const {
    const SDerived* d = Derived(id);
    return d ? d->moveLine : -1;
}

// Walks through the listed angles in a circle: with three angles, n 4 picks index 1 and n -1 picks
// index 2. An unknown ID or an empty list gives 0, before the remainder by zero could occur.
i32 SMissleTemplateSet::GetAngleChg(u32 id, i32 n) const {
    const SDerived* d = Derived(id);
    if (!d || d->turns <= 0) return 0;
    i32 k = n % d->turns;
    if (k < 0) k += d->turns;
    return d->angles[k];
}

i32 SMissleTemplateSet::GetAngleChgCount(u32 id) const {
    const SDerived* d = Derived(id);
    return d ? d->turns : 0;
}

namespace {
// A thread can be given its own templates and set; the log sink is shared by the whole process.
thread_local const SMissleTemplateSet* t_templates = nullptr;
thread_local SMissleSet* t_missleSet = nullptr;
void (*g_logSink)(const char*) = nullptr;
}  // namespace

// Setting the thread's templates to null brings back the shared set.
const SMissleTemplateSet* SMissleTemplates() { return t_templates ? t_templates : SGetMissleTemplateSet(); }
void SSetThreadMissleTemplates(const SMissleTemplateSet* set) { t_templates = set; }
void SSetThreadMissleSet(SMissleSet* set) { t_missleSet = set; }
SMissleSet* SThreadMissleSet() { return t_missleSet; }
void SSetMissleLogSink(void (*sink)(const char*)) { g_logSink = sink; }

// IDs start at 1 and rows at 0, so ID 1 reads row 0. An ID out of range leaves the queryer without
// a row, which callers detect with IsValid.
SMissleAttrQueryer::SMissleAttrQueryer(const SMissleTemplateSet* set, u32 id) {
    if (set && id >= 1 && id <= static_cast<u32>(set->GetRowNum())) set->GetRowQueryer(*this, static_cast<i32>(id - 1));
}

SMissleAttrQueryer::SMissleAttrQueryer(u32 id) : SMissleAttrQueryer(SMissleTemplates(), id) {}

// Turns an index into a missile, or null when the index is out of range, the block holds no live
// missile or the missile carries another index. Code that keeps an index across ticks should look
// it up again through this call.
SMissle* SGetMissle(i32 index) {
    if (index < 0 || index >= g_Missles.blocks) return nullptr;
    SMissle* m = static_cast<SMissle*>(g_Missles.alloc.GetBlock(index));
    return m && m->IsLive() && m->GetIndex() == index ? m : nullptr;
}

// ---- the module ----

namespace {

// The timer passes back the bare pointer from Init, so that pointer must be an SMissleSet.
void TaskTick(void* self) { static_cast<SMissleSet*>(self)->TimeTrigger20FPS(); }

void WriteLog(const char* line) {
    // An installed sink takes the line instead of the logger; with neither, the line is dropped.
    if (g_logSink) g_logSink(line);
    else if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, static_cast<SSysDbgLogEvent>(0), 1);
}

// The map and zone side of missiles, installed with the missile code.
const bool g_mapOpsInstalled = [] {
    // The initializer fills the table once while the program starts. The callbacks work on
    // indexes, and a missile that is gone gives a plain default: 0 for live, -1 for a zone or
    // launcher.
    SMapMissleOps ops;
    ops.live = [](i32 m) -> u32 { return SGetMissle(m) ? 1 : 0; };
    ops.zoneOf = [](i32 m) -> i32 {
        const SMissle* p = SGetMissle(m);
        return p ? p->GetZoneIndex() : -1;
    };
    ops.setPlace = [](i32 m, i32 map, i32 zone, const SLogicVector& pos) {
        if (SMissle* p = SGetMissle(m)) p->SetPlace(map, zone), p->SetPos(pos);
    };
    ops.broadcastRemove = [](i32 m) {
        if (SMissle* p = SGetMissle(m)) p->BroadcastRmv();
    };
    ops.destroy = [](i32 m) {
        if (SMissleSet* set = SGetMissleSet()) set->Destroy(m);
    };
    ops.syncTo = [](i32 m, i32 player) {
        if (SMissle* p = SGetMissle(m)) p->SyncAll(player);
    };
    ops.syncRmvTo = [](i32 m, i32 player) {
        if (SMissle* p = SGetMissle(m)) p->SyncRmv(player);
    };
    // An unknown template writes -1 and returns 0, so a caller can tell it from a cell that holds
    // -1.
    ops.templateInt = [](u32 tpl, i32 col, i32* out) -> u32 {
        SMissleAttrQueryer row(tpl);
        *out = row.IsValid() ? row.Int(col) : -1;
        return row.IsValid() ? 1 : 0;
    };
    ops.reviveFrame = [](u32 tpl) { return SMissleSet::GetMissleReviveFrame(tpl); };
    ops.spawn = [](u32 tpl, i32 map, const SLogicVector& pos, u32 keyLow, i32 angle, i32 pitch, i32 roll,
                   i32 spawnIndex) -> u32 {
        SMissleSet* set = SGetMissleSet();
        if (!set) return 0;
        // The fresh seed takes the upper 16 bits of the key. keyLow has to fit in the lower 16, or
        // it would mix with the seed.
        SMissle* m = SGetMissle(set->Create(tpl, map, pos, (set->GenMissleSeed() << 16) | keyLow));
        if (!m) return 0;
        // The direction is level; the pitch goes to the move line rotation alone.
        m->SetDir(SLogicVector(g_MathUtility.AngleCos(angle), g_MathUtility.AngleSin(angle), 0));
        m->SetLaunchParam(10);
        m->ModMoveLineRotation(angle, pitch, roll);
        m->DoWait();
        // The spawn index is set before the broadcast, as is the rest of the setup, so the first
        // message is built from the finished missile.
        m->SetSpawnId(spawnIndex);
        m->BroadcastAll();
        return 1;
    };
    ops.launcherOf = [](i32 m) -> i32 {
        const SMissle* p = SGetMissle(m);
        return p ? p->GetLauncher() : -1;
    };
    ops.forceCollideDead = [](i32 m) {
        if (SMissle* p = SGetMissle(m); p && !p->IsVanished()) p->ForceCollideDead();
    };
    ops.create = [](u32 tpl, i32 map, const SLogicVector& pos, u32 keyLow, i32 launcher, i32 target) -> u32 {
        SMissleSet* set = SGetMissleSet();
        SMissle* m = set ? SGetMissle(set->Create(tpl, map, pos, (set->GenMissleSeed() << 16) | keyLow)) : nullptr;
        if (!m) return 0;
        m->SetLaunchParam(10);
        m->DoWait();
        m->SetLauncher(launcher);
        // A negative target leaves the missile's initial target as it is.
        if (target >= 0) m->SetTarget(target);
        m->BroadcastAll();
        return 1;
    };
    ops.templateOf = [](i32 m) -> u32 {
        const SMissle* p = SGetMissle(m);
        return p ? p->GetTemplateId() : 0;
    };
    ops.posOf = [](i32 m) {
        const SMissle* p = SGetMissle(m);
        // A missing missile is reported as the point (-1, -1, -1).
        return p ? p->GetPos() : SLogicVector(-1, -1, -1);
    };
    // Answers for the launcher, and gives 0 for a missile that has none.
    ops.mayAttackLauncher = [](SNpc* actor, i32 m, u32 relation) -> u32 {
        const SMissle* p = SGetMissle(m);
        return p && actor && p->GetLauncher() >= 0 && actor->IsAttackTarget(p->GetLauncher(), relation) ? 1 : 0;
    };
    SSetMapMissleOps(ops);
    return true;
}();

}  // namespace

SMissleSet::~SMissleSet() {
    // Missiles left at shut-down go back to the pool (while it still exists).
    std::vector<i32> left;
    // The indexes are gathered first, because Destroy erases from m_keys and would invalidate the
    // loop's iterator.
    for (const auto& entry : m_keys) left.push_back(entry.second);
    for (i32 idx : left) Destroy(idx);
    m_keys.clear();
}

u32 SMissleSet::Init() {
    (void)g_mapOpsInstalled;
    m_seed = 0;
    // The timer keeps this pointer, so the set must stay at its address while the task is
    // registered.
    return SRegTimeTask(STTL_50MS, TaskTick, this) ? 1 : 0;
}

u32 SMissleSet::GenMissleSeed() {
    // Starting from 0, the first seed is 1; after wrapping round, the count skips 0 again.
    if (++m_seed == 0) m_seed = 1;
    return m_seed;
}

void SMissleSet::SetOwned(i32 index, u8 on) {
    if (index < 0) return;
    // The flags grow on demand: index 5 in a list of two extends it to six, with the gap marked as
    // not owned.
    if (static_cast<size_t>(index) >= m_owned.size()) m_owned.resize(static_cast<size_t>(index) + 1, 0);
    m_owned[static_cast<size_t>(index)] = on;
}

// Builds a missile in a pool block and puts it on the map. Returns its index, or -1 after undoing
// the steps already taken. A key still in use is refused, and that case is logged.
i32 SMissleSet::Create(u32 templateId, i32 mapIndex, const SLogicVector& pos, u32 key) {
    SMap* map = SMapPool::GetMap(mapIndex);
    if (!map || !map->IsValid()) return -1;
    if (m_keys.count(key)) {
        std::string line = "Missle Create failed:" + std::to_string(templateId) +
                           " MapId:" + std::to_string(map->GetTemplateID());
        WriteLog(line.c_str());
        return -1;
    }
    const i32 idx = g_Missles.alloc.AllocIdx();
    if (idx < 0) return -1;
    void* block = g_Missles.alloc.GetBlock(idx);
    // An index beyond the block count would be rejected by SGetMissle later on, so it is given
    // back at once.
    if (!block || idx >= g_Missles.blocks) {
        g_Missles.alloc.FreeIdx(idx);
        return -1;
    }
    // The object is built inside the pool's memory, which is why its destructor is called by hand
    // before the index is freed.
    SMissle* m = new (block) SMissle;
    if (!m->Init(idx, key, templateId)) {
        m->~SMissle();
        g_Missles.alloc.FreeIdx(idx);
        return -1;
    }
    // Registration comes before AddMissle, because Destroy needs the key entry and the owned flag
    // to undo a refused placement.
    m_keys.emplace(key, idx);
    ++m_changes;
    SetOwned(idx, 1);
    if (!map->AddMissle(idx, pos)) {
        Destroy(idx);
        return -1;
    }
    return idx;
}

// Takes a missile out of the set and the map and frees its block. An index that is not owned, not
// live or not registered under its key is ignored, so a repeated call does nothing.
void SMissleSet::Destroy(i32 index) {
    if (!Owns(index)) return;
    SMissle* m = SGetMissle(index);
    if (!m) return;
    auto it = m_keys.find(m->GetKey());
    if (it == m_keys.end() || it->second != index) return;
    // The entry goes before the map is told, so a nested Destroy for the same missile finds
    // nothing left to do.
    m_keys.erase(it);
    ++m_changes;
    SetOwned(index, 0);
    SMap* map = SMapPool::GetMap(m->GetMapIndex());
    if (map && map->IsValid()) map->RemoveMissle(index);
    // The block is freed last, since Unit and the destructor still use the object in it.
    m->Unit();
    m->~SMissle();
    g_Missles.alloc.FreeIdx(index);
}

i32 SMissleSet::FindMissleIdx(u32 key) const {
    auto it = m_keys.find(key);
    return it == m_keys.end() ? -1 : it->second;
}

// An unknown key gives index -1, which SGetMissle answers with null.
SMissle* SMissleSet::FindMissle(u32 key) const { return SGetMissle(FindMissleIdx(key)); }

// The value is in ticks when positive, as Build has converted it; -1 also stands for an unknown
// template.
i32 SMissleSet::GetMissleReviveFrame(u32 templateId) {
    SMissleAttrQueryer row(templateId);
    return row.IsValid() ? row.Int(missle_revivetime) : -1;
}

// Steps the missiles in ascending key order. The loop header does not advance the iterator,
// because each branch has to choose a way that is valid after its own changes.
void SMissleSet::TimeTrigger20FPS() {
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        const u32 key = it->first;
        const i32 idx = it->second;
        SMissle* m = SGetMissle(idx);
        if (!m) {
            // An entry whose missile is no longer live is dropped here directly, since Destroy
            // would ignore it.
            it = m_keys.erase(it);
            SetOwned(idx, 0);
            continue;
        }
        if (m->IsVanished()) {
            Destroy(idx);
            // Destroy erased the entry under the iterator, so the walk resumes at the next larger
            // key.
            it = m_keys.upper_bound(key);
            continue;
        }
        // If the counter is unchanged after the step, the iterator still holds. Otherwise the
        // search restarts behind this key: while key 9 runs, a new missile with key 10 is stepped
        // in this tick, and one with key 7 waits for the next.
        const u32 changes = m_changes;
        m->Activate();
        // The step may have created or destroyed missiles (sub-skills): then continue after this key.
        if (changes == m_changes) ++it;
        else it = m_keys.upper_bound(key);
    }
}
