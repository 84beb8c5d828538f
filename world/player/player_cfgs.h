// The world players' tables of the world list: the audio, battle-rate and movie tables (declared beside their
// components), the fatigue, achievement, title and cool-down tables (world/player/player_comp_cfgs.h), and
// the level tables: one tab table per profession (0..4) of skill series 0,
// "./settings/player/playerlv/levelup_%d_0.txt" registered as "PlayerLv%d0"; row r is player level r + 1, found
// by position only.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "core/tab_config.h"
#include "platform/base.h"
#include "world/player/audio_cfg.h"
#include "world/player/player_battleman.h"
#include "world/player/player_comp_cfgs.h"
#include "world/player/player_movie.h"

// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldPlayerCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
SFatigueSet* SGetFatigueSet();
SAudioCfg* SGetAudioCfg();
SPlayerBattlePredefScore* SGetBattlePredefScore();
SPlayerAchieveCfg* SGetPlayerAchieveCfg();
SPlayerTitleSet* SGetPlayerTitleSet();
SMovieCfg* SGetMovieCfg();
SCoolDownCfg* SGetCoolDownCfg();

enum SProfessionType : i32 {
    SPT_PROF0 = 0,
    SPT_PROF_COUNT = 5,
};
enum SRoleSkillSeries : i32 {
    SRSS_SERIES0 = 0,
};

// The declared columns, in declaration order.
enum SPlayerLvCol : i32 {
    SPLC_LV = 0,
    SPLC_EXP_LOW = 1,
    SPLC_EXP_HIGH = 2,
    SPLC_LIFEUPLIMIT = 3,
    SPLC_MANAUPLIMIT = 4,
    SPLC_EXPLODERESIST = 5,
    SPLC_EXPLODE = 6,
    SPLC_MINISTUN = 7,
    SPLC_MINISTUNRESIST = 8,
    SPLC_ATTACK = 9,
    SPLC_DEFENSE = 10,
    SPLC_MAGATTACK = 11,
    SPLC_MAGDEFENSE = 12,
    SPLC_SKILL0 = 13,
    SPLC_THEORY_BEGIN = 16,
    SPLC_ELEM_ATK = 24,
    SPLC_ELEM_ATKPROB = 29,
    SPLC_ELEM_RESIST = 34,
    SPLC_IGNORE_RESIST = 39,
    SPLC_STONE_STATUS0 = 43,
    SPLC_WEAPON_ENERGY_REC = 48,
    SPLC_THEORY_WEAPON_REC = 49,
    SPLC_TIP = 50,
    SPLC_TALENT = 51,
    SPLC_LEARN_SKILL0 = 57,
    SPLC_GUIDE = 62,
    SPLC_STATUS = 63,
    SPLC_COUNT = 64,
};

// One loaded version of a profession's table.
class SPlayerLvCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's load, then the check: fails (0) at the first row whose lv_exp_high is negative, or 0 with
    // a negative lv_exp_low, so that every requirement reads as a non-negative 64-bit number. An empty table
    // loads.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text instead of the file (tests).
    u32 LoadText(const char* text) { return ReloadText(text, nullptr) && Check(); }

private:
    u32 Check() const;
};

// The declaration shared by the five tables, over one profession's file.
class SPlayerLvCreator : public STabConfigCreator {
public:
    explicit SPlayerLvCreator(const char* path = "");
    ILogicCfg* Create() override;
};

// A view of one row of a level table; not valid when the row does not exist, and then every accessor reads
// -1 (GetSkill and GetWeaponResStatus read 0 for an index outside their columns). Valid while the table
// version it was taken from lives: use it within one pass of the calling core.
class SPlayerLvCfgQueyer : public STabRowQueryer {
public:
    // (unsigned low 32 bits) + (high 32 bits << 32).
    i64 GetLvExp() const;
    i32 GetLifeUpLimit() const { return Col(SPLC_LIFEUPLIMIT); }
    i32 GetManaUpLimit() const { return Col(SPLC_MANAUPLIMIT); }
    i32 GetExplodeResist() const { return Col(SPLC_EXPLODERESIST); }
    i32 GetExplode() const { return Col(SPLC_EXPLODE); }
    i32 GetMinistun() const { return Col(SPLC_MINISTUN); }
    i32 GetMnistunResist() const { return Col(SPLC_MINISTUNRESIST); }
    i32 GetPhyAttack() const { return Col(SPLC_ATTACK); }
    i32 GetPhyDefense() const { return Col(SPLC_DEFENSE); }
    i32 GetMagAttack() const { return Col(SPLC_MAGATTACK); }
    i32 GetMagDefense() const { return Col(SPLC_MAGDEFENSE); }
    i32 GetSkill(int i) const { return i >= 0 && i < 3 ? Col(SPLC_SKILL0 + i) : 0; }
    i32 GetTheroyMaxLifeuplimit() const { return Col(SPLC_THEORY_BEGIN); }
    i32 GetTheroyMaxManauplimit() const { return Col(SPLC_THEORY_BEGIN + 1); }
    i32 GetTheroyMaxExplodeResist() const { return Col(SPLC_THEORY_BEGIN + 2); }
    i32 GetTheroyMaxExplode() const { return Col(SPLC_THEORY_BEGIN + 3); }
    i32 GetTheroyMaxAttack() const { return Col(SPLC_THEORY_BEGIN + 4); }
    i32 GetTheroyMaxDefense() const { return Col(SPLC_THEORY_BEGIN + 5); }
    i32 GetTheroyMaxMagAttack() const { return Col(SPLC_THEORY_BEGIN + 6); }
    i32 GetTheroyMaxMagDefense() const { return Col(SPLC_THEORY_BEGIN + 7); }
    i32 GetElemAtk(int i) const { return Idx(SPLC_ELEM_ATK, i, 5); }
    i32 GetElemAtkProb(int i) const { return Idx(SPLC_ELEM_ATKPROB, i, 5); }
    i32 GetElemProbResist(int i) const { return Idx(SPLC_ELEM_RESIST, i, 5); }
    i32 GetIgnoreResist() const { return Col(SPLC_IGNORE_RESIST); }
    i32 GetDecDmg() const { return Col(SPLC_IGNORE_RESIST + 1); }
    i32 GetLifeRecovery() const { return Col(SPLC_IGNORE_RESIST + 2); }
    i32 GetManaRecovery() const { return Col(SPLC_IGNORE_RESIST + 3); }
    i32 GetWeaponResStatus(int i) const { return i >= 0 && i < 5 ? Col(SPLC_STONE_STATUS0 + i) : 0; }
    i32 GetWeaponEnergyRec() const { return Col(SPLC_WEAPON_ENERGY_REC); }
    i32 GetTheroyMaxWeaponRec() const { return Col(SPLC_THEORY_WEAPON_REC); }
    const char* GetTip() const { return GetStr(SPLC_TIP); }
    i32 GetTalent() const { return Col(SPLC_TALENT); }
    i32 GetCreatureLimit() const { return Col(SPLC_TALENT + 1); }
    i32 GetRideLvExp() const { return Col(SPLC_TALENT + 2); }
    i32 GetRideSpeed() const { return Col(SPLC_TALENT + 3); }
    i32 GetPrayExpSpeed() const { return Col(SPLC_TALENT + 4); }
    i32 GetPrayEnergyPSpeed() const { return Col(SPLC_TALENT + 5); }
    i32 GetLearnSkill(int i) const { return Idx(SPLC_LEARN_SKILL0, i, 5); }
    i32 NeedGuide() const { return Col(SPLC_GUIDE); }
    i32 GetLvUpStatus() const { return Col(SPLC_STATUS); }

private:
    i32 Col(i32 c) const { return static_cast<i32>(GetInt(c)); }
    i32 Idx(i32 first, int i, int n) const { return i >= 0 && i < n ? Col(first + i) : -1; }
};


// The world list's sub-manager of the level tables "PlayerLv%d%d" (profession 0..4, skill series 0).
class SPlayerLvCfgMgr final : public ICfgSubMgr {
public:
    u32 RegSelf(SCfgNameMap& map) override;
    // That table's current version; null for a series other than 0, a profession outside 0..4 or an empty slot.
    SPlayerLvCfg* GetLvCfg(i32 profession, i32 series) const;

private:
    SCfgIdFamily<5> m_tables;
};

// Registers the level tables of professions 0 to 4 (series 0) over
// "./settings/player/playerlv/levelup_%d_0.txt", first pass; 0 when a registration fails, else 1.
i32 SGlobalRegPlayerLvCfg(ILogicCfgMgr* mgr);
// This subsystem's sub-manager of a kind (SCFGSUB_PLAYERLV); null for the others. Owned by the caller.
ICfgSubMgr* SMakeWorldPlayerCfgSubMgr(u32 kind);

// The calling world's level table of a profession and series: its number of rows (0 without one), and a row
// reader on row level - 1 (not valid without the table, for a level below 1 or above the row count).
u32 SGetPlayerMaxLv(i32 profession, i32 series);
SPlayerLvCfgQueyer SGetPlayerLvCfg(i32 profession, i32 series, i32 level);

