/*
 * Keeps this world's copy of the ranking lists, one record set for each score type, and dresses
 * the statues of ranked players. BuildCache creates the sets, RefRankWith asks the database for
 * one of them, and the answer returns later through ProcessDbRet to OnRefreshed. Answers and
 * center messages meant for one player go to that player's rank agent. Statues work by version:
 * UpdateStatue notes a new holder and raises the version, and RefStatue brings a map up to date
 * when its stored version differs.
 */
#include "world/society/world_ranking_mgr.h"

#include <cstdio>
#include <cstring>

#include "core/center_shrdata.h"
#include "core/content_text.h"
#include "core/map_template_cols.h"
#include "core/string_res.h"
#include "core/world_core.h"
#include "core/world_module_mgr.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "records/rank_cfgs.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_spawn_cfg.h"
#include "world/map/map_template.h"
#include "world/npc/npc.h"
#include "world/npc/npc_template_cfg.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/society/world_chatmgr.h"
#include "world/task/task_center_call.h"

namespace {

constexpr u32 kStatueMap = 30;
// The map data slot that holds the statue version last applied to that map.
constexpr i32 kStatueMapSlot = 3;
constexpr u32 kFirstPlaceText = 2507;

void Log(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, 0, 4);
}

SPlayer* FindPlayer(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(playerId) : nullptr;
}

u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The record of one answer row: position, names, value and the three small values.
SRankingRecDescCom RowRecord(IProcResult* r, u32 row, u16 position) {
    SRankingRecDescCom rec{};
    // The rank comes from the row's place in the answer, not from a column.
    rec.rank = position;
    r->GetData(row, 1, rec.name, sizeof rec.name);
    r->GetData(row, 2, rec.league, sizeof rec.league);
    unsigned long long value = 0;
    rec.value = r->GetData(row, 4, value);
    unsigned short us = 0;
    short s = 0;
    rec.prof = r->GetData(row, 5, us);
    rec.extra = r->GetData(row, 6, s);
    rec.offset = r->GetData(row, 8, s);
    return rec;
}

// The statue look and name row of a point type: (k, string id); k -1 for none.
struct SStatueKind {
    i32 pointType, k;
    u32 nameRow;
};
// For example, point type 39 takes figure 2 within a profession's group and builds its name from
// string 2639.
constexpr SStatueKind kStatueKinds[] = {{3, 0, 2640}, {4, 1, 2641}, {39, 2, 2639}, {55, 3, 2642}};

}  // namespace

SWorldRankingMgr* SGetWorldRankingMgr() { return SGetWorldModuleAs<SWorldRankingMgr>(SWM_RANKING); }

u32 SWorldRankingMgr::Init() {
    if (!SPublishScriptGlobal(this, "SWorldRankingMgr", "WRankMgr")) return 0;
    m_statueVersion = 0;
    // The sets must exist before the queries start, because RefRankWith ignores a score type that
    // is not in the cache.
    BuildCache();
    for (const auto& e : m_cache) RefRankWith(e.first, 0, 1);
    return 1;
}

void SWorldRankingMgr::Unit() {
    m_cache.clear();
    m_statues.clear();
}

void SWorldRankingMgr::BuildCache() {
    m_initLoaded = 0;
    const SRankListSet* lists = SGetRankListSet();
    if (!lists) return;
    const auto add = [&](u32 scoreType, const SRankListEntry& e, u8 banner) {
        // A score type shared by several lists keeps the list id and data type of the first one;
        // later lists change just the banner flag.
        auto it = m_cache.find(scoreType);
        if (it != m_cache.end()) {
            it->second.banner = banner;
            return;
        }
        SSCacheRkLsRecSet& set = m_cache[scoreType];
        set.rankListId = static_cast<u16>(e.id);
        set.dataType = e.dataType;
        set.scoreType = static_cast<u8>(scoreType);
        set.banner = banner;
    };
    for (u32 i = 0; i < lists->GetEntryCount(); ++i) {
        const SRankListEntry& e = *lists->GetRankListBuildData(i);
        if (!e.enabled || e.type == kRankListInstType) continue;
        const u32 own = lists->GetScoreType(e.id, -1);
        // The list's own score type is added with no banner, and only when it is new, so it cannot
        // clear a banner set by an earlier list. The label score types below do overwrite the
        // flag.
        if (!m_cache.count(own)) add(own, e, 0);
        for (i32 j = 0; j < e.labelCount; ++j) add(lists->GetScoreType(e.id, j), e, lists->IsShowFirstBanner(e.id, j));
    }
}

void SWorldRankingMgr::RefRankWith(u32 scoreType, u16 version, u32 initialLoad) {
    if (!m_cache.count(scoreType)) return;
    // The context comes back with the answer, and OnRefreshed reads it by offset: score type at 2,
    // version at 6, initial flag at 8, 12 bytes in all. The order and width of these fields must
    // match there.
    SProcContext ctx(static_cast<u8>(kRankDbCategory));
    ctx.Put(static_cast<u8>(SRDK_REFRESH));
    ctx.Put(scoreType);
    ctx.Put(version);
    ctx.Put(initialLoad);
    // Counts only queries that were accepted, since a refused one brings no answer to count down
    // again.
    if (SDBGetPointRank(static_cast<i32>(scoreType), ctx.Data(), ctx.Size(), -1)) ++m_pending;
}

void SWorldRankingMgr::ProcessDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    if (!ctx || len < 2) return;
    if (ctx[1] == SRDK_REFRESH) {
        OnRefreshed(result, ctx, len);
        return;
    }
    // Both remaining kinds carry a player id at bytes 2 to 5, so 6 bytes are needed.
    if (len < 6 || (ctx[1] != SRDK_SELF && ctx[1] != SRDK_POINT)) return;
    SPlayer* p = FindPlayer(Get32(ctx + 2));
    // The player may have left while the query ran; the answer is then dropped.
    if (!p) return;
    if (ctx[1] == SRDK_SELF) {
        p->GetRankAgent().OnDBReqSelfRkLs(result);
    } else {
        p->GetRankAgent().OnDBLoadPoint(result);
    }
}

void SWorldRankingMgr::OnRefreshed(IProcResult* result, const u8* ctx, u32 len) {
    if (len < 12) return;
    u32 scoreType, initial;
    u16 version;
    std::memcpy(&scoreType, ctx + 2, 4);
    std::memcpy(&version, ctx + 6, 2);
    std::memcpy(&initial, ctx + 8, 4);
    // Counted down before the return code is looked at, so a failed query does not stay pending.
    if (m_pending) --m_pending;
    // Only world 1 reports. Failed first loads count too: with 10 sets in the cache, the tenth
    // initial answer sets the flag, whether or not each one brought data.
    if (initial && SGetCurWorldId() == 1 && ++m_initLoaded == m_cache.size()) {
        SChgCenterComShrData(SCSD_RANKINGS_LOADED, 1);
    }
    // A failed refresh leaves the old records and their version in place.
    if (result->GetRetCode() == 0) return;
    auto it = m_cache.find(scoreType);
    if (it == m_cache.end()) return;
    SSCacheRkLsRecSet& set = it->second;
    const u32 rows = result->GetRowCount();
    set.count = static_cast<u8>(rows < kRankListMax ? rows : kRankListMax);
    // All records are cleared first, so a shorter list leaves no old rows behind it. An empty name
    // in the first record also tells ChkPlayerIsFirst that nobody leads.
    for (SRankingRecDescCom& r : set.recs) r = SRankingRecDescCom{};
    for (u32 i = 0; i < set.count; ++i) set.recs[i] = RowRecord(result, i, static_cast<u16>(i + 1));
    // The version is the one sent with the query, so ComparCacheVersion matches only after the
    // records of that version have arrived.
    set.version = version;
}

u32 SWorldRankingMgr::ComparCacheVersion(u32 scoreType, u16 version) const {
    const SSCacheRkLsRecSet* set = GetCacheRecSet(scoreType);
    return set && set->version == version ? 1 : 0;
}

const SSCacheRkLsRecSet* SWorldRankingMgr::GetCacheRecSet(u32 scoreType) const {
    auto it = m_cache.find(scoreType);
    return it == m_cache.end() ? nullptr : &it->second;
}

void SWorldRankingMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 2 || msg[1] > 3) return;
    const u32 kind = msg[1];
    const u32 n = static_cast<u32>(len);
    bool ok = n >= 6;
    if (ok && kind == 0) {
        // The head length is tested before byte 10 is read, and the count is limited before it is
        // used to work out the full length.
        ok = n >= kRankListHead && msg[10] <= kRankListMax && n >= kRankListHead + kRankRecSize * msg[10];
    } else if (ok && kind <= 2) {
        // A message too short for the head gets count -1, which the range test below refuses. The
        // range is tested before the multiplication, so a huge count cannot wrap around to a small
        // size.
        const i32 count = n >= kRankHolderHead ? static_cast<i32>(Get32(msg + 10)) : -1;
        ok = count >= 0 && count <= static_cast<i32>(kRankHolderMax) &&
             n >= kRankHolderHead + kRankHolderEntry * static_cast<u32>(count);
    } else if (ok) {
        ok = n >= kRankSelfSize;
    }
    if (!ok) {
        char line[96];
        std::snprintf(line, sizeof line, "WRankMgr dropped a ranking message of kind %u and %d bytes", kind, len);
        Log(line);
        return;
    }
    SPlayer* p = FindPlayer(Get32(msg + 2));
    if (!p) return;
    SWPlayerRankAgent& a = p->GetRankAgent();
    switch (kind) {
        case 0: a.ProcessResult(msg, n); break;
        case 1: a.ProcessInstTime(msg, n); break;
        case 2: a.ProcessFirstKill(msg, n); break;
        default: a.ProcessSelfResult(msg, n); break;
    }
}

void SWorldRankingMgr::UpdateStatue(const char* roleName, i32 prof, i32 pointType) {
    if (!roleName || !*roleName) return;
    auto it = m_statues.find(pointType);
    // The same holder again leaves the version alone, so maps are not dressed a second time for
    // nothing.
    if (it != m_statues.end() && std::strncmp(it->second.name, roleName, 16) == 0) return;
    SStatue& s = m_statues[pointType];
    std::snprintf(s.name, sizeof s.name, "%s", roleName);
    s.prof = static_cast<u8>(prof);
    ++m_statueVersion;
}

void SWorldRankingMgr::RefStatue(SMap* map) {
    if (!map || map->GetTemplateID() != kStatueMap) return;
    // Makes repeated calls cheap: a map that already carries the current version is left at once.
    if (static_cast<u32>(map->GetData(kStatueMapSlot)) == m_statueVersion) return;
    u32 changed = 0;
    const SPlayerCfg* cfg = SGetPlayerCfg();
    const SStringRes* strings = SGetStringRes();
    for (const auto& e : m_statues) {
        const SMapSpawnCfg* spawn = SGetMapSpawnCfg(kStatueMap);
        if (!spawn) continue;
        char group[40];
        std::snprintf(group, sizeof group, "paihangdiaoxiang_%d", e.first);
        // The spawn group is found by point type, so type 39 looks for "paihangdiaoxiang_39". A
        // statue without a group or a standing NPC is passed over.
        const u32 spawnId = spawn->FindGroupSpawnId(group);
        SNpc* npc = spawnId ? map->FindNpcBySpawnId(spawnId) : nullptr;
        if (!npc) continue;
        const SStatueKind* kind = nullptr;
        for (const SStatueKind& k : kStatueKinds) {
            if (k.pointType == e.first) kind = &k;
        }
        i32 res = 0;
        char name[128] = "";
        // The figure table holds four entries for each profession: profession 2 with point type 39
        // reads entry 2 * 4 + 2 = 10. A profession above 4 gets figure 0.
        if (kind) {
            const i32 prof = e.second.prof;
            res = cfg && prof <= 4 ? cfg->Get(SPCS_BILLBOARDFIGURE, prof * 4 + kind->k) : 0;
            const char* fmt = strings ? strings->Id2String(static_cast<i32>(kind->nameRow)) : "";
            const SContentArg arg(e.second.name);
            SFormatContentText(fmt ? fmt : "", &arg, 1, name, sizeof name);
        } else {
            // An unknown point type is logged, and its NPC then gets figure 0 and an empty name.
            char line[160];
            std::snprintf(line, sizeof line,
                          "Refresh rank statue failed because pointtype invalid , PointType=%d ResId=%d NpcName=%s",
                          e.first, 0, "");
            Log(line);
        }
        npc->ChgRes(res);
        npc->SetName(name);
        changed = 1;
    }
    // The version is stored only when at least one NPC was dressed, so a map whose statues have
    // not appeared yet is tried again on the next call.
    if (changed) map->SetData(kStatueMapSlot, static_cast<i32>(m_statueVersion));
}

void SWorldRankingMgr::ResRkLs(u32 playerId, u32 scoreType, i32 label) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetRankAgent().ResRkLs(scoreType, label);
}

void SWorldRankingMgr::Notify(u32 playerId, u32 value, u32 status, const char* call) {
    SPlayer* p = FindPlayer(playerId);
    if (!p) return;
    // The status goes to a player without a team or to the captain; other team members get just
    // the client call below.
    if (p->GetTeamId() == 0 || p->IsUnitCap()) p->AddStatus(status);
    SPlayerCompCall(*p, call, value);
}

void SWorldRankingMgr::ClearInsRank(u32 mapTemplateId) {
    SPlayerClientCall call("CInsRank");
    call.Val(mapTemplateId);
    // A call that outgrew its buffer is not sent at all.
    if (SPlayerSet* set = SGetPlayerSet(); set && call.Fits()) set->BroadCastAllPlayer(call.Bytes(), call.Size());
}

void SWorldRankingMgr::ClearAllInst() {
    SPlayerClientCall call("CAllInst");
    if (SPlayerSet* set = SGetPlayerSet(); set && call.Fits()) set->BroadCastAllPlayer(call.Bytes(), call.Size());
}

void SWorldRankingMgr::GMRankGains() { STaskCallCenter("CRankMgr:GMRankGains"); }
void SWorldRankingMgr::GMRefStatue() { STaskCallCenter("CRankMgr:RankRefStatue"); }

void SWorldRankingMgr::UpdateInstanceRkLs(u32 mapTemplateId, i32 choice, SPlayer* player, u32 elapsed,
                                          u32 endTime) {
    if (!player || mapTemplateId == 0) return;
    char boss[64] = "";
    SMapTemplateQueryer map(mapTemplateId);
    const i32 bossId = map.IsValid() ? map.GetInt(SMTC_EF_BOSSID) : 0;
    // The boss name stays empty when the map is unknown or has no boss, and the request is sent to
    // the center all the same.
    if (bossId > 0) {
        SNpcTemplateQueryer npc(static_cast<u32>(bossId));
        if (npc.IsValid()) std::snprintf(boss, sizeof boss, "%s", npc.GetStr(2));
    }
    STaskCallCenter("InstRank:ReqUpdate", player->GetPlayerId(), mapTemplateId, choice, elapsed, endTime,
                    static_cast<const char*>(boss));
}

void SWorldRankingMgr::ChkPlayerIsFirst(const char* roleName) {
    if (!roleName || !*roleName) return;
    const SRankListSet* lists = SGetRankListSet();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!lists || !chat) return;
    for (const auto& e : m_cache) {
        const SSCacheRkLsRecSet& set = e.second;
        // Only sets with the banner flag count, and just their first record is compared. A role
        // leading two such lists is announced twice.
        if (!set.banner || !set.recs[0].name[0] || std::strcmp(set.recs[0].name, roleName) != 0) continue;
        const char* list = lists->GetRankListName(set.rankListId);
        const char* label = lists->GetRankListLabelDescByScoreType(set.rankListId, e.first);
        // A list or label without a name is skipped, because the message would have a gap in it.
        if (!*list || !*label) continue;
        chat->GlobalMsg(kFirstPlaceText, 2000, 0, 0, list, label, chat->GetPlayerLinkStr(roleName), "", 1, 4, 0, 1);
    }
}
