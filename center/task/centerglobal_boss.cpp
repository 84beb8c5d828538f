/*
 * Carries the event from sign-up to the end banner. Sign-up puts the player into the record and
 * the list index into the player's shared data; the start walks the list in that order and has
 * each participant it still finds run an enter script; the tick advances the record. The functions
 * keep no state of their own and work on the SGBoss their caller passes.
 */
#include "center/task/centerglobal_boss.h"

#include <cstdio>

#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_society_modules.h"
#include "core/center_core.h"
#include "core/cfg_list.h"
#include "core/map_template_cols.h"
#include "core/server_interface_imp.h"
#include "core/tab_config.h"

namespace {

constexpr u32 kEndBanner = 2922;

// The players per boss-map instance; 0 without the template.
i32 MapCapacity(u32 mapId) {
    auto* t = SGetCoreCfgAs<STabConfigHelper>(SWCP_MapTemplate, SCCP_MapTemplate);
    if (!t || mapId < 1 || mapId > static_cast<u32>(t->GetRowNum())) return 0;
    return static_cast<i32>(t->GetInt(static_cast<i32>(mapId) - 1, SMTC_EF_PLAYERCOUNT));
}

u32 NewInstance(u32 mapId) {
    SCenterMapMgr* maps = SGetCenterModuleAs<SCenterMapMgr>(SCM_MAP);
    return maps ? maps->CreateInstance(mapId, -1, 0, nullptr, 0, nullptr, nullptr, 0) : 0;
}

}  // namespace

void SGBossPushStartParam(SGBoss* boss, SCPlayer* player) {
    if (!boss || !player) return;
    // Taken before AddParticipant, while the count still equals the index of the entry about to be
    // added.
    const i32 index = boss->GetCount();
    SCWPlayerShrData& shr = player->GetShrData();
    if (!boss->AddParticipant(player->GetRoleName(), static_cast<u32>(shr.GetWorldShrIData(SPSW_PROF)),
                              shr.GetWorldShrIData(SPSW_LEVEL), player->GetPlayerId()))
        return;
    shr.ChgCenterShrIData(SPSC_GBOSS_PARAM, index);
}

void SGBossStart(SGBoss* boss) {
    if (!boss) return;
    // Comes before the early returns, so the pool is sized even when no map can be opened.
    boss->SizeLifePool();
    const i32 count = boss->GetCount();
    const i32 mapId = SGetGBossSetting(SGBK_MAP_ID);
    if (mapId <= 0) return;
    const i32 capacity = MapCapacity(static_cast<u32>(mapId));
    if (capacity < 1 || count == 0) return;
    u32 instance = NewInstance(static_cast<u32>(mapId));
    if (!instance) return;
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    for (i32 i = 0; i < count; ++i) {
        const u32 id = boss->TakeCenterPlayerId(i);
        if (SCPlayer* cp = players && id ? players->FindPlayer(id) : nullptr) {
            char text[96];
            // The five entry positions are dealt in turn: participants 0 and 5 both get the first.
            std::snprintf(text, sizeof text, "TaskEnv[%u]:PlyEnter(%u,%u,%d)", kGBossTaskId,
                          static_cast<u32>(mapId), instance, SGetGBossSetting(SGBK_ENTERPOS_0 + i % 5));
            cp->WorldExcScript(text);
        }
        // Leaves before the capacity test, so a list that exactly fills its last map opens no
        // empty one.
        if (i + 1 == count) break;
        // With capacity 3 and 7 participants, new instances are made after indexes 2 and 5. Absent
        // players count too, as the split goes by index.
        if ((i + 1) % capacity == 0 && !(instance = NewInstance(static_cast<u32>(mapId)))) return;
    }
}

void SGBossActiveCenter(SGBoss* boss) {
    if (!boss || !boss->Advance()) return;
    if (SCenterChatMgr* chat = SGetCenterChatMgr()) chat->ShowBannerToAll(kEndBanner, 5, 0, "", "", "", "", 1, 1);
}
