// The world players' tables of the world list: the audio, battle-rate and movie tables (declared beside their
// components), the fatigue, achievement, title and cool-down tables (world/player/player_comp_cfgs.h), and
// stand-ins for the player level tables until they are built: plain readers on their files
// (core/cfg_standin.h) behind the real class names, registration names and accessors.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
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

// One player level table: a row per level, row level - 1.
ORV_STANDIN_TAB(SPlayerLvCfg)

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
// reader on row level - 1 (an empty reader without the table or the row).
u32 SGetPlayerMaxLv(i32 profession, i32 series);
STabRowQueryer SGetPlayerLvCfg(i32 profession, i32 series, i32 level);

