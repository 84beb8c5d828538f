// The map's director, its games and activities with their gift colours, two-camp battles, and the map-wide
// operations the instance scripts use on actors, spawns, missiles, ground objects, league lands and revive
// points.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/center_shrdata.h"
#include "core/client_call.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/svr_startup_cfg.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "nav/map_geometry.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/statistic/world_statistic.h"

namespace {

// First of the shared block's gift cursors, three slots per template id: template 10 at level 2
// uses 5127 + 30 + 2 = 5159.
constexpr i32 kGiftSlot = 5127;
constexpr u32 kBattleStatus = 2678;
constexpr i32 kBattleReason = 161;
constexpr u32 kBattleMsg = 574;
constexpr i32 kStrWinners = 2475, kStrFormat0 = 2476;
// The ideographic comma of the GBK code page.
constexpr char kNameSep[] = "\xA1\xA2";

// Template 512's seeds: the shared block keeps reward cursors only for templates 0..511, and the slots after
// them hold the start time and the channel recycle threshold.
std::atomic<i32> g_Cursor512{-1};

// Moves a cursor on by 6 and returns a base for GenGift to reduce to a table row. Templates below
// 512 have one cursor per level in the center's shared block; from 512 on a single cursor of this
// process serves all levels. The level must be 0 to 2, or the slot of another template would be
// moved.
i32 TakeSeedBase(u32 templateId, i32 level) {
    if (templateId < 512) return SAddCenterComShrData(kGiftSlot + static_cast<i32>(templateId) * 3 + level, 6);
    i32 cur = g_Cursor512.load(std::memory_order_relaxed);
    if (cur < 0) {
        const i32 start = static_cast<i32>(SLogicRand(12));
        // The exchange succeeds only while the cursor still holds the value read above, so threads
        // that meet here on first use end up with one common start.
        g_Cursor512.compare_exchange_strong(cur, start, std::memory_order_relaxed);
    }
    return g_Cursor512.fetch_add(6, std::memory_order_relaxed);
}

const SMapPlayerOps* Ops() { return SGetMapPlayerOps(); }
const SMapNpcOps* NpcOps() { return SGetMapNpcOps(); }

SNpc* AvatarOf(SPlayer* p) {
    const SMapPlayerOps* ops = Ops();
    return ops && p ? ops->avatarOf(p) : nullptr;
}

void LogDebug(const char* text, i32 event, i32 level) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, event, level);
}

// The database indexes a battle log goes to: every child database on a cross server, else the own (-1).
std::vector<i32> BattleLogDbs() {
    std::vector<i32> out;
    if (SGetSvrType() == 0) {
        out.push_back(-1);
        return out;
    }
    const SIniConfigHelper* cfg = GetGlobalServerStartupCfg();
    const i32 n = cfg ? static_cast<i32>(cfg->GetInt(SSC_CROSS, SSC_WARHOSTGAMESVRCNT)) : 0;
    // The configured count is capped at SSC_GNODE_COUNT. Without a configuration the list stays
    // empty and the battle logs are written nowhere.
    for (i32 i = 0; i < n && i < SSC_GNODE_COUNT; ++i) out.push_back(i);
    return out;
}

// Missile template columns the scatter reads: the move style (0 keeps it on the ground) and its height.
constexpr i32 kMissleMoveStyleCol = 3;
constexpr i32 kMissleHightCol = 10;

// Every missile of the map's zones, copied: a missile's end may change the lists.
std::vector<i32> MisslesOf(SZone* const* zones, i32 n) {
    // A null zone adds nothing, so callers can pass the map's zone array as it is.
    std::vector<i32> out;
    for (i32 z = 0; z < n; ++z)
        if (zones[z]) out.insert(out.end(), zones[z]->GetMissles().begin(), zones[z]->GetMissles().end());
    return out;
}

void StatusAt(SNpc* avatar, u32 status, i32 level) {
    const SMapNpcOps* n = NpcOps();
    if (avatar && n && n->statusAtLv) n->statusAtLv(avatar, status, level);
}

}  // namespace

// ---- director ----

void SMap::OnPlayerMonitorDataChged(SPlayer* player, u32 bit) {
    SNpc* director = GetDirector();
    const SMapNpcOps* n = NpcOps();
    if (!director || !player || !n || !n->aiType) return;
    // A director whose AI type is 0 gets no script call.
    const u32 type = n->aiType(director);
    IScriptEnv* env = SGetScriptEnv();
    if (type == 0 || !env) return;
    // The script receives the AI type, the director, the player and the bit, in this order; if one
    // push fails the call is dropped.
    SScriptCallHelper call(env, SSDataPath("NpcAi", "OnPlyMonDataChg"), 0);
    if (call.IsReady() && env->PushVal(type) && env->PushVal(SSCRIPTOBJARG{director, "SNpc"}) &&
        env->PushVal(SSCRIPTOBJARG{player, "SPlayer"}) && env->PushVal(bit))
        call.DoCall();
}

// Creates the map's director once: while GetDirector still finds one, a further call does nothing.
// A template without a positive director id has none, which is not logged as a failure.
void SMap::InitDirector() {
    if (GetDirector()) return;
    SMapTemplateQueryer row(m_template);
    if (!row.IsValid()) return;
    const i32 id = row.GetInt(SMTC_INSTANCE_DIRECTOR_NPC_ID);
    if (id <= 0) return;
    const SMapNpcOps* n = NpcOps();
    SNpc* d = n && n->createDirector ? n->createDirector(static_cast<u32>(id), m_index) : nullptr;
    if (d) {
        // Index and id are stored together because GetDirector needs both to recognise this NPC
        // later.
        m_director = d->GetIndex();
        m_directorId = d->GetID();
        d->ChgVisible(0);
        return;
    }
    char line[128];
    std::snprintf(line, sizeof line, "Instance Director Init failed MapId:%d , Director:%d \n",
                  static_cast<i32>(m_template), id);
    LogDebug(line, 11, 1);
}

// Looks the director up anew on each call instead of keeping a pointer. The NPC found at the
// stored index counts only if it still has the stored id and is not removed; another NPC at that
// index gives null.
SNpc* SMap::GetDirector() const {
    if (m_director < 0 || !g_MapNpcAt) return nullptr;
    SNpc* d = g_MapNpcAt(m_director);
    return d && d->GetID() == m_directorId && !d->IsRemoved() ? d : nullptr;
}

void SMap::ChgDirectorAI(u32 type) {
    SNpc* d = GetDirector();
    const SMapNpcOps* n = NpcOps();
    if (d && n && n->chgAIType) n->chgAIType(d, type);
}

// ---- games ----

i32 SMap::GetRwdMethordId() const {
    if (!IsGamingInstance() || m_level < 0 || m_level > 2) return 0;
    // The table id comes from the parent template's row, one column per level 0 to 2, whereas
    // GenGift takes its cursor by the map's own template. A result of 0 means no reward table.
    SMapTemplateQueryer row(GetParentTemplateId());
    const i32 v = row.IsValid() ? row.GetInt(SMTC_INSTANCE_RWD_LV_0 + m_level) : 0;
    return v > 0 ? v : 0;
}

void SMap::BeginGame() {
    // Only a game in state 0 can begin, so a second call neither resets the start time nor
    // notifies the players again.
    if (!IsGamingInstance() || m_gameState != 0) return;
    m_gameBegin = static_cast<u32>(SUnixTimeStamp());
    // The state is set first so that the players' scores count from the start.
    m_gameState = 1;
    const SMapPlayerOps* ops = Ops();
    // The loop runs over a copy, so a callback that changes m_players does not upset it.
    if (ops && ops->instGameStart)
        for (SPlayer* p : std::vector<SPlayer*>(m_players)) ops->instGameStart(p);
}

// Closes a game in a fixed order: end time, gift colours, the players' results, statistics, then
// the kills. The state turns 2 last, so the player callbacks and the deaths still see the state
// from before the call.
void SMap::EndGame() {
    if (!IsGamingInstance()) return;
    m_gameEnd = static_cast<u32>(SUnixTimeStamp());
    // The gifts are drawn before instGameEnd runs, so the colours are already there for whatever
    // it does with them.
    GenGift();
    const SMapPlayerOps* ops = Ops();
    i64 hits = 0, scores = 0;
    i32 best = 0;
    const std::vector<SPlayer*> players(m_players);
    for (SPlayer* p : players) {
        if (!ops) break;
        const i32 hit = ops->instHighestHit ? ops->instHighestHit(p) : 0;
        const i32 total = ops->instTotalScore ? ops->instTotalScore(p) : 0;
        // The sums are 64-bit, so adding up many players' int scores does not overflow.
        hits += hit;
        scores += total;
        best = std::max(best, total);
        if (ops->instGameEnd) ops->instGameEnd(p, 1);
    }
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) {
        const u32 t = GetLogTemplateId();
        const i32 n = static_cast<i32>(players.size());
        st->MapEndChg(t, m_level, 0, n);
        // An empty map has no averages, and the test also prevents a division by zero. The
        // averages are cut to whole numbers: 1000 hits over 3 players count as 333.
        if (n > 0) {
            st->MapEndChg(t, m_level, 3, static_cast<i32>(hits / n));
            st->MapEndChg(t, m_level, 4, static_cast<i32>(scores / n));
        }
        // This time runs from the map's creation, not from BeginGame.
        st->MapEndChg(t, m_level, 1, static_cast<i32>(m_gameEnd - m_createTime));
        st->MapEndChg(t, m_level, 2, static_cast<i32>(m_bossBirth));
        st->MapEndMaxChg(t, m_level, 6, best);
        st->MapEndChg(t, m_level, 5, 1);
    }
    GameEndKill();
    m_gameState = 2;
}

// Fills the 12 gift places of each of the two sides from consecutive rows of the reward table,
// starting at a row taken from the cursor. Without a table it returns before the reset, so earlier
// seeds and colours stay.
void SMap::GenGift() {
    const SInstRwdMgr* mgr = SGetInstRwdMgr();
    const i32 id = GetRwdMethordId();
    const SInstRwdCfg* t = mgr && id > 0 ? mgr->GetRwdCfg(id) : nullptr;
    const i32 rows = t ? t->GetRowNum() : 0;
    if (rows <= 0) return;
    std::memset(m_giftSeed, 0, sizeof m_giftSeed);
    std::memset(m_giftColor, 0, sizeof m_giftColor);
    const SMapNpcOps* n = NpcOps();
    const i32 level = m_level < 0 ? 0 : m_level;
    for (i32 side = 0; side < 2; ++side) {
        const u32 base = static_cast<u32>(TakeSeedBase(m_template, level));
        // The unsigned remainder keeps the first row in 0 to rows - 1 even if the cursor has
        // become negative.
        m_giftSeed[side] = static_cast<i32>(base % static_cast<u32>(rows));
        for (i32 i = 0; i < 12; ++i) {
            // Rows wrap at the table's end: with 40 rows and a base of 75 the seed is 35, places 0
            // to 4 take rows 35 to 39 and places 5 to 11 take rows 0 to 6. A table of fewer than
            // 12 rows repeats.
            const i32 row = (i + m_giftSeed[side]) % rows;
            // The random colour is drawn even when the table sets one, because a negative result
            // also tells that the item cannot be used; such a place keeps colour 0.
            const i32 rand = n && n->itemRandColor ? n->itemRandColor(t->GetStr(row, SIRC_ATTR_ITEM)) : -1;
            if (rand < 0) continue;  // no valid item template
            const i32 col = static_cast<i32>(t->GetInt(row, SIRC_ATTR_ITEM_COLOR));
            // A table colour of 0 to 5 is taken as it is; a value outside that range selects the
            // random colour.
            m_giftColor[side][i] = col >= 0 && col <= 5 ? col : rand;
        }
    }
}

i32 SMap::GetGiftColor(i32 side, i32 place) const {
    // A side or place out of range gives 0, the same value as a place without a valid item.
    if (side < 0 || side > 1 || place < 0 || place > 11) return 0;
    return m_giftColor[side][place];
}

void SMap::GameEndKill() {
    const SMapNpcOps* n = NpcOps();
    SNpc* director = GetDirector();
    // The NPCs are gathered first and killed afterwards, since a death may change the zone lists
    // being walked.
    std::vector<SNpc*> doomed;
    for (i32 z = 0; z < m_zoneCount; ++z) {
        if (!m_zones[z] || !g_MapNpcAt) continue;
        for (i32 i : m_zones[z]->GetNpcs()) {
            SNpc* a = g_MapNpcAt(i);
            if (!a) continue;
            // Without the isGamer operation, types 0 and 3 count as gamers.
            const bool gamer = n && n->isGamer ? n->isGamer(a) != 0 : a->GetType() == 0 || a->GetType() == 3;
            // The director, gamers, types 2 and 4 and NPCs already dead are left alone.
            if (a == director || gamer || a->GetType() == 4 || a->GetType() == 2 || a->IsDead()) continue;
            doomed.push_back(a);
        }
    }
    for (SNpc* a : doomed) {
        // The drop id has to be cleared before the kill, so that the death is handled with none
        // set.
        a->m_dropId = 0;
        if (n && n->killSelf) n->killSelf(a);
    }
    // The scene's missiles (launched by no one or by the director) end with the game.
    const SMapMissleOps* m = SGetMapMissleOps();
    if (!m || !m->forceCollideDead) return;
    for (i32 ms : MisslesOf(m_zones, m_zoneCount)) {
        // Without the launcherOf operation each missile counts as launched by no one, and so all
        // of them end.
        const i32 launcher = m->launcherOf ? m->launcherOf(ms) : -1;
        if (launcher < 0 || (director && launcher == director->GetIndex())) m->forceCollideDead(ms);
    }
}

void SMap::BeginActivity() {
    // Unlike BeginGame, this starts from whatever state the map is in and stamps no start time.
    m_gameState = 1;
    const SMapPlayerOps* ops = Ops();
    if (ops && ops->instGameStart)
        for (SPlayer* p : std::vector<SPlayer*>(m_players)) ops->instGameStart(p);
}

void SMap::EndActivity() {
    m_gameState = 2;
    const SMapPlayerOps* ops = Ops();
    const i32 activity = SMapTemplateQueryer(m_template).GetInt(SMTC_ACTIVITY_AUTOCHG_ID);
    for (SPlayer* p : std::vector<SPlayer*>(m_players)) {
        // One count per player present, with that player's level, and only for a template whose
        // activity column is above 0.
        if (activity > 0)
            if (SWorldStatisticMgr* st = SGetWorldStatistic())
                st->CommonActivityChg(static_cast<u32>(activity), 1, ops && ops->level ? ops->level(p) : 0);
        if (ops && ops->instGameStart) ops->instGameStart(p);
    }
}

i32 SMap::IsPlayerReadyGame() const {
    // Once m_alive exceeds 3 the map counts as ready, whoever is absent.
    if (m_alive > 3) return 1;
    // Before that, a map owned by a team waits for the whole team: 4 players of a team of 5 give
    // 0. If the team cannot be looked up, one player is enough, as for other owners.
    if (m_ownerType == 2) {
        const SMapPlayerOps* ops = Ops();
        SMapTeamInfo info;
        if (ops && ops->teamInfo && ops->teamInfo(m_ownerTeam, info)) return GetPlayerCount() == info.count ? 1 : 0;
    }
    return m_players.empty() ? 0 : 1;
}

i32 SMap::CalcPlayerAvgLv() const {
    const SMapPlayerOps* ops = Ops();
    if (m_players.empty() || !ops || !ops->level) return 0;
    i64 sum = 0;
    for (SPlayer* p : m_players) sum += ops->level(p);
    // The average is cut to a whole number: levels 50, 51 and 53 sum to 154 and give 51.
    return static_cast<i32>(sum / static_cast<i64>(m_players.size()));
}

// Keeps the creation time and name of the boss that died last; each call overwrites the one
// before. EndGame passes the time on to the statistics.
void SMap::OnBossDead(SNpc* boss) {
    if (!boss) return;
    m_bossBirth = boss->GetCreateTime();
    std::strncpy(m_bossName, boss->GetName(), sizeof m_bossName - 1);
    // strncpy writes no terminator when the name fills the buffer, so the last byte is set here.
    m_bossName[sizeof m_bossName - 1] = 0;
}

// ---- battles ----

void SMap::BeginBattle() {
    m_gameState = 1;
    // Battle formats 2 and 3 only change the state: no roster, scores, result table or battle log.
    // EndBattle makes the same test, so the two must stay in step.
    if (static_cast<u32>(m_battleFormat) == 2 || static_cast<u32>(m_battleFormat) == 3) return;
    const SMapPlayerOps* ops = Ops();
    m_battlers.clear();
    i64 sum[2] = {0, 0};
    // The players are copied out first because the iterator keeps its position in the map; a
    // callback that restarted it would disturb a loop still under way.
    std::vector<SPlayer*> players;
    RestartIterPlayer();
    while (SPlayer* p = IterPlayer()) players.push_back(p);
    std::vector<SPlayer*> joined;
    for (SPlayer* p : players) {
        SNpc* a = AvatarOf(p);
        if (!a) break;
        // The roster is keyed by avatar name and outlives the player's stay, so EndBattle can
        // still list someone who has left.
        SBattlerData& b = m_battlers[a->GetName()];
        b.prof = a->GetProf();
        b.kills = 0;
        b.score = ops && ops->battleScore ? ops->battleScore(p, 0) : 0;
        // Attribute 8 equal to 1 means camp 1; any other value puts the player in camp 2.
        b.camp = a->GetUnaryAttr(8) == 1 ? 1 : 2;
        sum[b.camp - 1] += b.score;
        joined.push_back(p);
        if (ops && ops->instGameStart) ops->instGameStart(p);
    }
    const i32 s1 = static_cast<i32>(sum[0]), s2 = static_cast<i32>(sum[1]);
    auto calc = [&](i32 a, i32 b, u32 higher) {
        return ops && ops->calcBattleScore ? ops->calcBattleScore(m_battleFormat, a, b, higher) : 0;
    };
    // The larger sum goes first and the last argument tells whether the slot's own camp is the
    // higher one. Data 0 belongs to camp 1 and data 1 to camp 2: sums of 3000 and 3200 give
    // calc(3200, 3000, 0) and calc(3200, 3000, 1). On a tie camp 2 is treated as the higher.
    if (s1 <= s2) {
        SetData(0, calc(s2, s1, 0));
        SetData(1, calc(s2, s1, 1));
    } else {
        SetData(0, calc(s1, s2, 1));
        SetData(1, calc(s1, s2, 0));
    }
    for (i32 db : BattleLogDbs())
        SDBLogBattleBegin(GetGameUUID(), static_cast<u32>(m_battleType), static_cast<u32>(GetData(0)),
                          static_cast<u32>(GetData(1)), nullptr, 0, db);
    // The attendance entries follow the battle's own entry, and only players entered in the roster
    // above get one.
    for (SPlayer* p : joined) {
        SNpc* a = AvatarOf(p);
        const SBattlerData& b = m_battlers[a->GetName()];
        SDBLogPlayerBattleAttend(GetGameUUID(), ops && ops->roleUUID ? ops->roleUUID(p) : "",
                                 static_cast<u32>(ops && ops->battleScore ? ops->battleScore(p, m_battleType) : 0),
                                 static_cast<u32>(b.prof), b.camp == 1 ? 1u : 0u, m_battleFormat, nullptr, 0,
                                 ops && ops->centerWord9 ? ops->centerWord9(p) : -1);
    }
}

// Ends a battle with result 1 for a win of camp 1, 2 for a draw and any other value for a win of
// camp 2. The result table comes from the roster BeginBattle built, while score changes and status
// go to the players still on the map.
void SMap::EndBattle(i32 result) {
    m_gameState = 2;
    if (static_cast<u32>(m_battleFormat) == 2 || static_cast<u32>(m_battleFormat) == 3) return;
    const SMapPlayerOps* ops = Ops();
    std::vector<SPlayer*> players;
    RestartIterPlayer();
    while (SPlayer* p = IterPlayer()) players.push_back(p);
    SClientCall call("BtRes");
    auto table = [&](const std::string& name, const SBattlerData& b, i32 delta) {
        call.BeginTable()
            .Val("Prof")
            .Val(b.prof)
            .Val("Name")
            .Val(name.c_str())
            .Val("KillCnt ")
            .Val(b.kills)
            .Val("Score")
            .Val(b.score)
            .Val("Delta")
            .Val(delta)
            .EndTable();
    };
    if (result == 2) {
        // In a draw the table shows a delta of 0 and nobody's score changes; the players get the
        // status at level 2, where a win gives 0 and a loss 1.
        for (const auto& [name, b] : m_battlers) table(name, b, 0);
        if (call.Fits()) MsgBroadCastMap(call.Bytes(), call.Size());
        for (SPlayer* p : players) {
            SNpc* a = AvatarOf(p);
            if (!a) break;
            StatusAt(a, kBattleStatus, 2);
        }
    } else {
        const i32 winCamp = result == 1 ? 1 : 2;
        // The winner's slot decides the amount for both camps: if camp 1 wins and data 0 is 12,
        // its players gain 12 and the others lose 12, whatever data 1 holds.
        const i32 delta = winCamp == 1 ? GetData(0) : GetData(1);
        std::string winners, losers;
        for (SPlayer* p : players) {
            SNpc* a = AvatarOf(p);
            if (!a) break;
            // The side is read from the avatar as it is now, whereas the table below uses the camp
            // recorded at the start.
            const bool won = a->GetUnaryAttr(8) == 1 ? winCamp == 1 : winCamp == 2;
            if (ops && ops->battleChg) ops->battleChg(p, won ? delta : -delta, m_battleType, kBattleReason, m_battleFormat);
            SDBLogPlayerBattleResult(GetGameUUID(), ops && ops->roleUUID ? ops->roleUUID(p) : "", won ? 1 : 0, nullptr,
                                     0, ops && ops->centerWord9 ? ops->centerWord9(p) : -1);
            StatusAt(a, kBattleStatus, won ? 0 : 1);
            if (ops && ops->instGameEnd) ops->instGameEnd(p, 0);
        }
        // Two passes over the roster put all winners before the losers in the table; the name
        // lists for the announcement are built on the way.
        for (i32 pass = 0; pass < 2; ++pass)
            for (const auto& [name, b] : m_battlers) {
                const bool won = b.camp == winCamp;
                if (won != (pass == 0)) continue;
                table(name, b, won ? delta : -delta);
                std::string& list = won ? winners : losers;
                if (!list.empty()) list += kNameSep;
                list += name;
            }
        // A table too large for one client call is not sent, but the announcement and the log
        // still follow.
        if (call.Fits()) MsgBroadCastMap(call.Bytes(), call.Size());
        SStringRes* res = SGetStringRes();
        std::string text = winners + (res ? res->PlayerResString(kStrWinners) : "") + losers;
        if (m_battleFormat == 0 && res) text += res->PlayerResString(kStrFormat0);
        if (ops && ops->globalMsg) ops->globalMsg(kBattleMsg, text.c_str());
    }
    // Reached for wins and draws alike, so both are logged.
    for (i32 db : BattleLogDbs()) SDBLogBattleEnd(GetGameUUID(), result, nullptr, 0, db);
}

void SMap::RefreshPlayerBattle(i32 playerIndex) {
    const SMapPlayerOps* ops = Ops();
    SPlayer* p = ops && ops->playerAt ? ops->playerAt(playerIndex) : nullptr;
    SNpc* a = AvatarOf(p);
    // A dead avatar's kill count is left as last recorded.
    if (!a || a->IsDead()) return;
    // find rather than operator[], so a player who was not there at the start is not added to the
    // roster. A non-null avatar also proves that ops is set.
    auto it = m_battlers.find(a->GetName());
    if (it != m_battlers.end() && ops->instKillCount) it->second.kills = ops->instKillCount(p);
}

// ---- map-wide operations ----

SNpc* SMap::FindNpcByTemplateId(u32 templateId, const char* group) const {
    for (i32 z = 0; z < m_zoneCount; ++z) {
        if (!m_zones[z]) continue;
        // An empty group name is handed on as null. The first zone with a match decides, in zone
        // order.
        const i32 i = m_zones[z]->FindNpcByTemplateID(templateId, group && group[0] ? group : nullptr);
        if (i >= 0 && g_MapNpcAt) return g_MapNpcAt(i);
    }
    return nullptr;
}

// Attribute 7 is compared as the spawn id less one: id 5 finds the NPC whose attribute is 4. An
// attribute of -1 wraps to 0, so id 0 finds an NPC with that value.
SNpc* SMap::FindNpcBySpawnId(u32 id) const {
    for (i32 z = 0; z < m_zoneCount; ++z) {
        if (!m_zones[z] || !g_MapNpcAt) continue;
        for (i32 i : m_zones[z]->GetNpcs())
            if (SNpc* a = g_MapNpcAt(i))
                if (static_cast<u32>(a->GetUnaryAttr(7)) + 1u == id) return a;
    }
    return nullptr;
}

SNpc* SMap::FindNpcByPos(i32 row, i32 radius) const {
    SLogicVector at;
    if (!GetRevivePos(row, at) || !g_MapNpcAt) return nullptr;
    SZone* zones[9];
    const i32 n = SearchAroundZone(at, zones, 9, radius);
    // Squares are taken in 64 bits, since a radius of 50000 already gives 2,500,000,000, more than
    // an i32 holds.
    const i64 r2 = static_cast<i64>(radius) * radius;
    for (i32 k = 0; k < n; ++k)
        for (i32 i : zones[k]->GetNpcs()) {
            SNpc* a = g_MapNpcAt(i);
            if (!a || a->GetType() != 0) continue;
            const i64 dx = static_cast<i64>(a->GetX()) - at.x, dy = static_cast<i64>(a->GetY()) - at.y,
                      dz = static_cast<i64>(a->GetZ()) - at.z;
            // The distance includes height and the edge counts as inside. The first match in zone
            // order is returned, which need not be the nearest.
            if (dx * dx + dy * dy + dz * dz <= r2) return a;
        }
    return nullptr;
}

void SMap::DecSpawnByP(const char* group, i32 percent) {
    if (percent < 0) return;
    std::vector<i32> list;
    FetchSpawns(group, list);
    // The share is rounded down: 50 percent of 7 spawns is 3, and 99 percent of a single spawn is
    // 0.
    const i64 n = static_cast<i64>(list.size()) * percent / 100;
    const SMapNpcOps* ops = NpcOps();
    // The second bound matters for a percent above 100, where n exceeds the list. An entry whose
    // NPC is gone still uses up one of the n.
    for (i64 k = 0; k < n && k < static_cast<i64>(list.size()); ++k) {
        SNpc* a = g_MapNpcAt ? g_MapNpcAt(list[static_cast<size_t>(k)]) : nullptr;
        if (a && ops && ops->killSelf) ops->killSelf(a);
    }
}

void SMap::ClearDeadNpc(i32 type) {
    const SMapNpcOps* ops = NpcOps();
    SNpc* director = GetDirector();
    std::vector<SNpc*> dead;
    for (i32 z = 0; z < m_zoneCount; ++z) {
        if (!m_zones[z] || !g_MapNpcAt) continue;
        for (i32 i : m_zones[z]->GetNpcs()) {
            SNpc* a = g_MapNpcAt(i);
            // A type above 4 matches NPCs of every type; the director is left out even when dead.
            if (a && a != director && a->IsDead() && (type > 4 || a->GetType() == type)) dead.push_back(a);
        }
    }
    for (SNpc* a : dead)
        if (ops && ops->forceImeDead) ops->forceImeDead(a);
}

i32 SMap::GetRevivePos(i32 row, SLogicVector& out) const {
    SWorldPos at;
    if (!SGetMapRevivePos(m_template, row, at)) return 0;
    // out is written before the test, so a row with a negative coordinate returns 0 but still
    // changes out; a failed lookup leaves it untouched.
    out = SLogicVector(at.x, at.y, at.z);
    if (at.x < 0 || at.y < 0) return 0;
    return at.z >= 0 ? 1 : 0;
}

void SMap::TransAllPlayerTo(i32 row) {
    SLogicVector at;
    // A row without a usable position moves nobody.
    if (!GetRevivePos(row, at)) return;
    for (i32 z = 0; z < m_zoneCount; ++z)
        if (m_zones[z]) m_zones[z]->TransAllPlayerToPos(at);
}

// ---- missiles, ground objects and league lands ----

void SMap::CreateMissleAround(const SLogicVector& pos, u32 templateId, i32 count, i32 radius, SNpc* launcher,
                              SNpc* target) {
    const SMapMissleOps* m = SGetMapMissleOps();
    i32 style = -1, height = 0;
    // Reading the move style also serves as the test that the template can be used; if it fails,
    // nothing is created.
    if (!m_valid || !m || !m->create || !m->templateInt || !m->templateInt(templateId, kMissleMoveStyleCol, &style))
        return;
    m->templateInt(templateId, kMissleHightCol, &height);
    SNpc* director = GetDirector();
    // Without a launcher the director stands in, and -1 means launched by no one. GameEndKill ends
    // both of these kinds.
    const i32 from = launcher ? launcher->GetIndex() : director ? director->GetIndex() : -1;
    const i32 at = target ? target->GetIndex() : -1;
    for (i32 i = 0; i < count; ++i) {
        SLogicVector p = pos;
        // x and y are shifted independently, so the missiles spread over a square around the
        // position, not a circle. A radius of 0 or less puts them all on the point.
        for (i32* c : {&p.x, &p.y}) {
            const i32 off = radius > 0 ? static_cast<i32>(SLogicRand(radius)) : 0;
            *c += SLogicRand(2) ? -off : off;
        }
        if (style == 0)
            if (SMapGeometry* geo = GetGeometry()) {
                i32 z = p.z;
                // The check is made from 100 above the point and hands a height back through z; -1
                // leaves the point's own height.
                geo->CheckPosBarrier(SLogicVectorBase(p.x, p.y, p.z + 100), &z, nullptr, 0, nullptr, 3);
                if (z != -1) p.z = z;
            }
        // The template's height is added after the ground height is set, which would otherwise
        // overwrite it.
        p.z += height;
        // The missile's number goes to bits 5 to 8 and the template to bits 11 to 14: i = 17 with
        // template 35 gives 1 * 32 + 3 * 2048 = 6176. The values repeat after 16 missiles.
        const u32 keyLow = static_cast<u32>(i % 16) * 32 + (templateId % 16) * 2048;
        m->create(templateId, m_index, p, keyLow, from, at);
    }
}

void SMap::CreateMissleArroundPos(i32 row, u32 templateId, i32 count, i32 radius, SNpc* launcher, SNpc* target) {
    SWorldPos at;
    // Row 0 means no position. The table is read directly here, so the test for negative
    // coordinates in GetRevivePos does not apply.
    if (row != 0 && SGetMapRevivePos(m_template, row, at))
        CreateMissleAround(SLogicVector(at.x, at.y, at.z), templateId, count, radius, launcher, target);
}

void SMap::FadeMissleAround(const SLogicVector& pos, u32 templateId, i32 radius, u32 flags, SNpc* actor) {
    const SMapMissleOps* m = SGetMapMissleOps();
    if (!m || !m->forceCollideDead || !m->templateOf || !m->posOf) return;
    SZone* zones[8];
    const i32 n = SearchAroundZone(pos, zones, 8, radius);
    const i64 r2 = static_cast<i64>(radius) * radius;
    for (i32 ms : MisslesOf(zones, n)) {
        const u32 tpl = m->templateOf(ms);
        // A templateId of 0 matches missiles of every template, while a missile that reports
        // template 0 is passed over.
        if (tpl == 0 || (templateId != 0 && tpl != templateId)) continue;
        const SLogicVector at = m->posOf(ms);
        const i64 dx = static_cast<i64>(at.x) - pos.x, dy = static_cast<i64>(at.y) - pos.y,
                  dz = static_cast<i64>(at.z) - pos.z;
        if (dx * dx + dy * dy + dz * dz > r2) continue;
        // The flags count only with an actor; without one, each matching missile in range ends.
        if (actor) {
            const i32 launcher = m->launcherOf ? m->launcherOf(ms) : -1;
            // Flag 1 limits the fade to the actor's own missiles.
            if ((flags & 1) && launcher != actor->GetIndex()) continue;
            // A launched missile is spared when the actor may not attack its launcher under the
            // given relation, and also when that check is not installed. Missiles without a
            // launcher are not spared here.
            auto spared = [&](u32 relation) {
                return launcher >= 0 && (!m->mayAttackLauncher || !m->mayAttackLauncher(actor, ms, relation));
            };
            // The flags add up: with 2 and 4 both set, a launched missile ends only if it passes
            // the checks for relation 20 and relation 10.
            if ((flags & 2) && spared(20)) continue;
            if ((flags & 4) && spared(10)) continue;
        }
        m->forceCollideDead(ms);
    }
}

void SMap::FadeMissleAroundPos(i32 row, u32 templateId, i32 radius, u32 flags, SNpc* actor) {
    SWorldPos at;
    if (row != 0 && SGetMapRevivePos(m_template, row, at))
        FadeMissleAround(SLogicVector(at.x, at.y, at.z), templateId, radius, flags, actor);
}

void SMap::FadeAllMissle(u32 keepOwn) {
    const SMapMissleOps* m = SGetMapMissleOps();
    if (!m || !m->forceCollideDead) return;
    SNpc* director = GetDirector();
    for (i32 ms : MisslesOf(m_zones, m_zoneCount)) {
        // A nonzero keepOwn keeps the missiles launched by no one or by the director, the very
        // ones GameEndKill ends. Without launcherOf this keeps them all.
        if (keepOwn) {
            const i32 launcher = m->launcherOf ? m->launcherOf(ms) : -1;
            if (launcher < 0 || (director && launcher == director->GetIndex())) continue;
        }
        m->forceCollideDead(ms);
    }
}

void SMap::DestroyObj(u32 templateId) {
    const SMapObjOps* o = SGetMapObjOps();
    if (!o || !o->templateOf) return;
    // The slots are collected first, because destroying an object may change the zone lists.
    std::vector<i32> doomed;
    for (i32 z = 0; z < m_zoneCount; ++z)
        if (m_zones[z])
            for (i32 slot : m_zones[z]->GetObjs())
                if (o->templateOf(slot) == templateId) doomed.push_back(slot);
    for (i32 slot : doomed) o->destroy(slot);
}

i32 SMap::CreateStatusObj(u32 status, u32 value, i32 row) {
    const SMapObjOps* o = SGetMapObjOps();
    SWorldPos at;
    // Row 0, a row without a position or a missing operation gives -1, and nothing is created.
    if (!o || !o->createStatus || row == 0 || !SGetMapRevivePos(m_template, row, at)) return -1;
    return o->createStatus(status, value, m_index, SLogicVector(at.x, at.y, at.z));
}

void SMap::CreateLeagueLand(const char* name) {
    const SMapNpcOps* n = NpcOps();
    // Creating and destroying share one operation, told apart by the last argument, 1 here and 0
    // in DestroyLeagueLand. A null or empty name is ignored.
    if (name && name[0] && n && n->leagueLand) n->leagueLand(m_index, name, 1);
}

void SMap::DestroyLeagueLand(const char* name) {
    const SMapNpcOps* n = NpcOps();
    if (name && name[0] && n && n->leagueLand) n->leagueLand(m_index, name, 0);
}
