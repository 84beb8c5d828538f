/*
 * Carries the pet fight ladder's traffic between worlds, database and mail, keeping no state
 * between calls. NotifyFight and RspToFighMap look up a player and act through his world. The
 * weekly reward runs in two steps: RewardCreature queues a rank query tagged with context bytes,
 * and its result later enters through ProcessDbRet, which hands it to ProcessDbAwardItem to mail
 * one reward per rank. Both steps fetch the reward table anew, so the second checks it again.
 */
#include "center/task/center_crtactivity_mgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/login_calls.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_society_modules.h"
#include "core/cfg_list.h"
#include "core/content_text.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "core/tab_config.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"

namespace {

constexpr u8 kSubAward = 0;
// Columns of the reward table.
constexpr i32 kColItem = 1, kColCount = 2, kColBound = 3;

// Read as no table when a run loads another table in its place.
const STabConfigHelper* AwardTable() {
    return dynamic_cast<const STabConfigHelper*>(SGetCoreCfg(SCFG_NO_POS, SCCP_CreatureAward));
}

}  // namespace

u32 SCenterCrtAtyMgr::Init() { return SPublishScriptGlobal(this, "SCenterCrtAtyMgr", "CCrtAtyMgr"); }

void SCenterCrtAtyMgr::NotifyFight(const char* defenderName, const char* fightId, i32 rank) {
    SCenterPlayerMgr* mgr = SGetCenterPlayerMgr();
    SCPlayer* p = mgr && defenderName ? mgr->FindPlayerByName(defenderName) : nullptr;
    if (!p) return;
    u8 buf[1024];
    const u32 len = SBuildWorldCall(buf, sizeof buf, "CreatureMgr:NotifyFight", p->GetPlayerId(), fightId ? fightId : "",
                                    rank);
    // A length of 0 means that no call was built, and nothing is sent.
    if (len) p->SendMsgToPlayerWorld(buf, len);
}

void SCenterCrtAtyMgr::RspToFighMap(u32 playerId) {
    SCenterPlayerMgr* mgr = SGetCenterPlayerMgr();
    SCPlayer* p = mgr ? mgr->FindPlayer(playerId) : nullptr;
    SCenterMapMgr* maps = SGetCenterMapMgr();
    if (!p || !maps) return;
    const u32 id = maps->CreateInstance(kFightMap, 0, 0, nullptr, 0, nullptr, nullptr, 0);
    if (id == 0) return;
    char text[64];
    // For instance 5 the player's world runs "Me:ChangeMapToPos(360,0,5)".
    std::snprintf(text, sizeof text, "Me:ChangeMapToPos(%u,0,%u)", kFightMap, id);
    p->WorldExcScript(text);
}

u32 SCenterCrtAtyMgr::RewardCreature() {
    const STabConfigHelper* t = AwardTable();
    if (SIsCurSvrDataLimit() || !t || t->GetRowNum() < 1) return 0;
    // These bytes come back with the result; ProcessDbRet tells the query by the second one.
    u8 ctx[2] = {kDbId, kSubAward};
    return SDBGetCtrRank(0, t->GetRowNum(), ctx, sizeof ctx, -1) ? 1 : 0;
}

void SCenterCrtAtyMgr::ProcessDbRet(IProcResult* result) {
    u32 n = 0;
    const u8* ctx = result ? result->GetParam(n) : nullptr;
    // GetParam sets n to the context length, which must cover byte 1 before it is read.
    if (ctx && n >= 2 && ctx[1] == kSubAward) ProcessDbAwardItem(result);
}

void SCenterCrtAtyMgr::ProcessDbAwardItem(IProcResult* result) {
    if (!result || result->GetExeCode() != 0 || result->GetRetCode() == -1) return;
    const STabConfigHelper* t = AwardTable();
    SCenterGMCmd* gm = SGetCenterGMCmd();
    if (!t || !gm) return;
    const char* title = SIdToString(kMailTitleRow);
    const char* body = SIdToString(kMailBodyRow);
    // Bounded by both sides: fewer ranked players leave the last rewards unused, and ranks beyond
    // the table get nothing.
    for (u32 row = 0; row < result->GetRowCount() && row < static_cast<u32>(t->GetRowNum()); ++row) {
        char name[17] = {};
        result->GetData(row, 1, name, sizeof name);
        const char* item = t->GetStr(static_cast<i32>(row), kColItem);
        // A skipped row does not shift the others, because the rank comes from the row index and
        // not from a count of mails.
        if (!name[0] || !item || !item[0]) continue;
        // The item cell is up to four comma-separated numbers, and missing ones stay 0: "3,120,1"
        // gives 3, 120, 1, 0. Anything after the fourth is ignored.
        i32 key[4] = {};
        const char* c = item;
        for (i32 k = 0; k < 4 && *c; ++k) {
            key[k] = static_cast<i32>(std::strtol(c, nullptr, 10));
            c = std::strchr(c, ',');
            if (!c) break;
            ++c;
        }
        // The body is a content text with the rank as its one number; a body of another shape goes as written.
        char text[256];
        const i32 rank = static_cast<i32>(row + 1);
        SFormatContentText(body, &rank, 1, text, sizeof text);
        // The count and bound columns are read from the same table row as the item, so row 0
        // supplies the whole reward of rank 1.
        gm->SendMailToPlayer(name, title ? title : "", text, 0, 0, 0, key[0], key[1], key[2], key[3],
                             static_cast<i32>(t->GetInt(static_cast<i32>(row), kColCount)),
                             t->GetInt(static_cast<i32>(row), kColBound), -1, -1);
    }
}
