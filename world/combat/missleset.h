// Missile templates ("MissleTemplate", missletemplate.txt) and the per-world-core missile module: the registry
// of the core's live missiles by key, their creation and destruction, and the 50 ms tick that drives them.
// Missiles are blocks of the process-wide pool g_Missles, addressed by pool index; a missile is touched only
// by the core whose module holds its key.
#pragma once
#include <map>
#include <vector>

#include "core/logic_module.h"
#include "core/tab_config.h"
#include "platform/base.h"
#include "platform/logic_math.h"

class SMissle;

// Declared columns, in file declaration order.
enum SMissleCol : i32 {
    missle_id = 0, missle_desc, missle_move_kind, missle_move_style, missle_speed, missle_accelerate,
    missle_accelerateex, missle_speedmax, missle_speedmin, missle_lifetime, missle_hight, missle_zspeed,
    missle_autoexplode, missle_damageinterval, missle_canrepeatdamage, missle_atkp, missle_zacceleration,
    missle_colide_range, missle_colide_vanlish, missle_max_hitcount, missle_max_hitcount_pertime,
    missle_colide_chgangle, missle_colide_stop, missle_startwaittime, missle_mcolide_flag, missle_represent_flag,
    missle_mcolide_z, missle_atkfollower, missle_collide_followerskill, missle_mcolideflloweref,
    missle_ignore_barrier, missle_followhurtaway, missle_followskillstate, missle_follow_style,
    missle_follow_selecttype, missle_max_flyed_dist, missle_max_flyed_g, missle_com_moveline,
    missle_com_moveline_scale_x, missle_com_moveline_scale_y, missle_com_moveline_scale_z, missle_com_moveline_rol,
    missle_com_moveline_pitch, missle_com_moveline_yaw, missle_com_moveline_autochgdir, missle_com_moveline_loop,
    missle_ef_0, missle_subskill_id = missle_ef_0 + 6, missle_subskill_casttime, missle_subskill_id_ex,
    missle_subskill_casttime_ex, missle_collideef_flag, missle_colliderange_scale_speed,
    missle_colliderange_scale_max, missle_revivetime, missle_skilldamage_enable, missle_damage_land,
    missle_damage_filter_self, missle_damage_filter_type, missle_exchg_id_0, missle_exchg_enable = missle_exchg_id_0 + 10,
    missle_follow_rechginterval, missle_follow_chgangle_limit, MISSLE_COL_COUNT
};
static_assert(MISSLE_COL_COUNT == 77);

// Bits of missle_mcolide_flag.
enum SMissleColideFlag : i32 {
    missle_cf_hit_missle = 1,
    missle_cf_hitable = 2,
    missle_cf_all_types = 4,
    missle_cf_tell_target = 8,
    missle_cf_no_fly_search = 16,
    missle_cf_force_ctrl = 32,
    missle_cf_no_wait_search = 64,
};

// One loaded version of the table with its derived records (turn list and move-line index per row). Template
// id N is data row N - 1. Read-only once published; any world core.
class SMissleTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's load, then Build; 1 when both succeed.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text (tests and tools).
    u32 LoadText(const char* text, const ILogicCfg* old = nullptr);
    // Move-line index of template id (an index of "MotionCfg"'s common move lines), -1 when missing.
    i32 GetMoveLineIdx(u32 id) const;
    // Turn angle number n modulo the turn count; 0 when the count is 0 or the id has no row.
    i32 GetAngleChg(u32 id, i32 n) const;
    i32 GetAngleChgCount(u32 id) const;

    static class SMissleTemplateSetCreator m_Creator;

private:
    struct SDerived {
        i32 turns = 0;
        i32 angles[4] = {};
        i32 moveLine = -1;
    };
    // Derives the records and converts the per-second and millisecond columns to ticks; 0 without a
    // "MotionCfg" table (when there are rows).
    u32 Build();
    const SDerived* Derived(u32 id) const {
        return id >= 1 && id <= m_derived.size() ? &m_derived[id - 1] : nullptr;
    }
    std::vector<SDerived> m_derived;
};

class SMissleTemplateSetCreator : public STabConfigCreator {
public:
    explicit SMissleTemplateSetCreator(const char* path = "./settings/skill/missletemplate.txt");
    ILogicCfg* Create() override;
};

// The row of one template in a version (the calling core's current one by default); invalid for id 0 or
// beyond the rows, and then reads -1 / "".
class SMissleAttrQueryer : public STabRowQueryer {
public:
    explicit SMissleAttrQueryer(u32 id);
    SMissleAttrQueryer(const SMissleTemplateSet* set, u32 id);
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
};

// The missile table missiles read: one the calling thread set (tests), else the core's current version.
const SMissleTemplateSet* SMissleTemplates();
void SSetThreadMissleTemplates(const SMissleTemplateSet* set);

// The missile of a pool index of g_Missles, or null for a free or bad slot. Any world core may ask; only the
// owning core may use the answer.
SMissle* SGetMissle(i32 index);

// The missile module of one world core (its runner only).
class SMissleSet : public IWorldLogicModule {
public:
    SMissleSet() = default;
    ~SMissleSet() override;
    // Registers the 50 ms tick and sets the seed counter to 0; 0 when the tick cannot be registered.
    u32 Init() override;
    void Unit() override {}

    // The next seed: 1 to 65535, never 0.
    u32 GenMissleSeed();
    // A new missile of the template on the map (pool index) at pos under key: its pool index, or -1 for a
    // bad map, a key already live (logged), a full pool, a template without a row or a map that refuses
    // it. The module owns the missile until Destroy.
    i32 Create(u32 templateId, i32 mapIndex, const SLogicVector& pos, u32 key);
    // Takes a missile of this core off its map and returns it to the pool; nothing for another core's or a
    // free slot.
    void Destroy(i32 index);
    i32 FindMissleIdx(u32 key) const;
    SMissle* FindMissle(u32 key) const;
    // Column missle_revivetime (ticks) of the template, -1 without a row.
    static i32 GetMissleReviveFrame(u32 templateId);
    // The tick: destroys vanished missiles and activates the others, in key order.
    void TimeTrigger20FPS();
    u32 GetCount() const { return static_cast<u32>(m_keys.size()); }
    const std::map<u32, i32>& GetKeys() const { return m_keys; }

private:
    u32 Owns(i32 index) const { return index >= 0 && static_cast<size_t>(index) < m_owned.size() && m_owned[index]; }
    void SetOwned(i32 index, u8 on);

    u16 m_seed = 0;
    std::map<u32, i32> m_keys;
    // Counts insertions and erasures of m_keys: the tick's iterator stays good while it does not move.
    u32 m_changes = 0;
    std::vector<u8> m_owned;
};

// Where the module's failure lines go instead of the core's running log (tests); null restores the log.
void SSetMissleLogSink(void (*sink)(const char* line));
// The calling thread's module in place of the core's (tests and tools); null restores the core's.
void SSetThreadMissleSet(SMissleSet* set);
SMissleSet* SThreadMissleSet();
