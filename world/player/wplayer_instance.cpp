/*
 * Runs one player's instance life: entering a map copy, scoring the fight, paying out the result
 * and drawing gifts. Entry takes two steps: EnterInstance checks and remembers the request, and
 * the center's answer reaches ProcessCenterInstanceID, which repeats the check and changes the
 * map. During the game, combat events adjust score slots, from which rank and percentage are
 * derived and sent to the client. OnGameStart resets that state, and OnGameEnd turns a win into
 * experience, a result report and the first gift state. The gift calls then depend on order:
 * BeginGiftRound opens a round, ReqGenGift draws, and ReqAcptGift closes it.
 */
#include "world/player/wplayer_instance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemcfg.h"
#include "world/item/itemtemplate.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_parts_clock.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_actiondelayer.h"
#include "world/society/world_ranking_mgr.h"
#include "world/society/wplayer_teamagent.h"
#include "world/statistic/world_statistic.h"

namespace {

constexpr u8 kFamily = 2;
constexpr u8 kMsgRecord = 2, kMsgReqId = 3, kMsgReset = 7;
constexpr u8 kMsgRank = 15, kMsgPercent = 16;
constexpr i32 kEvMapChg = 4;
// ItemStrVar key of the lucky coin, in the order itemcfg.ini declares them.
constexpr i32 kKeyLuckyCoin = 28;
constexpr i32 kReasonGift = 156, kReasonExtraGift = 137, kAddGift = 12;
constexpr i32 kTaskValGameStart = 40;
constexpr u32 kCondMask = 9;  // basic and team
constexpr i32 kFuncSpecial0 = 4096, kFuncSpecial1 = 256;

// The agent keeps the owner's pool index instead of a pointer, so the player is looked up again in
// each call and the result is tested for null.
SPlayer* Owner(i32 idx) { return SGetPlayerByIndex(idx); }

// Low byte first, and anything above 16 bits is dropped: 0x1234 is written as 0x34, 0x12.
void Put16(u8* p, u32 v) { p[0] = static_cast<u8>(v), p[1] = static_cast<u8>(v >> 8); }
void Put32(u8* p, u32 v) {
    for (i32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

i32 ComVar(i32 key) { return SGetPlayerComVar(key); }

// The rank thresholds of a map's level: inst_rwd_rank_score of rows 0..4 x the template's end-game factor /
// 100; 0 when the map has no level or no template.
u32 Thresholds(const SMap* map, i32 out[5]) {
    if (!map || map->GetInstanceLv() < 0) return 0;
    SMapTemplateQueryer row(map->GetTemplateID());
    const SInsRankCfg* rank = SGetInsRankCfg();
    if (!row.IsValid() || map->GetInstanceLv() > 2) return 0;
    // The factor columns of consecutive levels lie two apart, so level 2 reads the column four
    // after that of level 0. This is why levels above 2 are refused first.
    const i64 factor = row.GetInt(SMTC_INST_RANK_ENDGAME_SCORE_LV_0 + 2 * map->GetInstanceLv());
    for (i32 i = 0; i < 5; ++i) {
        // Missing rows count as 0. The product is taken in 64 bits before the division: a base
        // score of 500 with a factor of 120 gives 600.
        const i64 s = rank && i < rank->GetRowNum() ? static_cast<i32>(rank->GetInt(i, 0)) : 0;
        out[i] = static_cast<i32>(s * factor / 100);
    }
    return 1;
}

// Gives 1 only when the setting exists and parses as an item id; callers must not use id
// otherwise.
u32 LuckyCoin(SItemTemplateId& id) {
    const SItemCfg* c = SGetItemCfg();
    const char* text = c ? c->GetStr(SICS_STR, kKeyLuckyCoin) : nullptr;
    return text && text[0] && SItemTemplateStr2Id(text, id) ? 1 : 0;
}

void LogChgMapFailed(SPlayer* p, u32 map, const char* what) {
    char line[160];
    std::snprintf(line, sizeof line, "%s ChgMap failed! To:%u%s", p->GetName(), map, what);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, kEvMapChg, 1);
}

// The map's gift reward table, or null.
const SInstRwdCfg* RwdTable(const SMap* map) {
    const SInstRwdMgr* mgr = SGetInstRwdMgr();
    const i32 id = map ? map->GetRwdMethordId() : 0;
    return mgr && id > 0 ? mgr->GetRwdCfg(id) : nullptr;
}

}  // namespace

// The whole object is replaced by a fresh one, so nothing of an earlier owner stays. The index has
// to be set after that, or the assignment would wipe it.
void SWPlayerInstance::Init(i32 ownerPoolIndex) {
    *this = SWPlayerInstance();
    m_owner = ownerPoolIndex;
}

// Null also when the player has no body in the world, so callers need one test for both cases.
SMap* SWPlayerInstance::CurMap() const {
    SPlayer* p = Owner(m_owner);
    return p && p->GetNpc() ? p->GetMap() : nullptr;
}

// ---- entering ----

u32 SWPlayerInstance::EnterInstance(u32 mapId, i32 level, i32 mode, i32 create, u32 enterPos, u32 extra,
                                    i32 hasParams, i32 p0, i32 p1, i32 p2, i32 p3) {
    SPlayer* p = Owner(m_owner);
    const SMapSet* set = SGetMapSet();
    if (!p || !set) return 0;
    // A request the center never answered would otherwise lock the player out for the session.
    if (m_pending && SPlayerPartNow() - m_pendingSince < kPendingMs) return 0;
    // Reached with nothing pending or with a request older than kPendingMs, which is given up here
    // so that a new one can start.
    m_pending = 0;
    const u32 entry = set->TransInstanceMapId(mapId, level);
    if (set->BasicChkCanEnter(entry, m_owner, level, 1023) != 0) return 0;
    // The center's answer brings just the map and instance ids. The rest of the request is kept
    // here until ProcessCenterInstanceID hands it to DoEnterIntanceByID.
    m_enterPos = enterPos;
    m_enterLv = level;
    m_enterMode = mode;
    m_enterExtra = extra;
    m_pending = 1;
    m_pendingSince = SPlayerPartNow();
    SMap* cur = CurMap();
    ReqInstanceId(entry, level, mode, create ? 1 : 0, cur ? cur->GetIndex() : -1, hasParams, p0, p1, p2, p3);
    return 1;
}

u32 SWPlayerInstance::ReqInstanceId(u32 mapId, i32 level, i32 mode, u32 create, i32 curMapIdx, i32 hasParams,
                                    i32 p0, i32 p1, i32 p2, i32 p3) {
    SPlayer* p = Owner(m_owner);
    if (!p) return 0;
    i32 params[4] = {p0, p1, p2, p3};
    // Without parameters from the caller, the new request takes over the four data values of the
    // map the player stands on, or zeros when there is none.
    if (!hasParams) {
        const SMap* cur = curMapIdx >= 0 ? SGetMap(curMapIdx) : nullptr;
        for (i32 i = 0; i < 4; ++i) params[i] = cur ? cur->GetData(i) : 0;
    }
    // Fixed layout of 31 bytes: family and message id at 0 and 1, player at 2, map at 6 (16 bits),
    // level at 8, mode at 9, create at 10, four parameters from 11 to 26, time at 27.
    u8 m[31] = {kFamily, kMsgReqId};
    Put32(m + 2, p->GetPlayerId());
    Put16(m + 6, mapId);
    // Going through i8 keeps a negative level readable as a signed byte: -1 travels as 255.
    m[8] = static_cast<u8>(static_cast<i8>(level));
    m[9] = static_cast<u8>(mode);
    m[10] = static_cast<u8>(create);
    for (i32 i = 0; i < 4; ++i) Put32(m + 11 + 4 * i, static_cast<u32>(params[i]));
    Put32(m + 27, static_cast<u32>(SUnixTimeStamp()));
    return SSendMsgToCenter(m, sizeof m) ? 1 : 0;
}

void SWPlayerInstance::ProcessCenterInstanceID(u32 mapId, u32 instanceId) {
    // An answer that nobody waits for is dropped. The flag is cleared before entering, so a
    // refused entry leaves the player free to ask again.
    if (!m_pending) return;
    m_pending = 0;
    DoEnterIntanceByID(mapId, instanceId, m_enterLv, m_enterMode, m_enterPos, m_enterExtra);
}

u32 SWPlayerInstance::DoEnterIntanceByID(u32 mapId, u32 instanceId, i32 level, i32 mode, u32 enterPos, u32 extra) {
    SPlayer* p = Owner(m_owner);
    const SMapSet* set = SGetMapSet();
    // Instance id 0 counts as a refusal by the center. A player without a body cannot be moved
    // either.
    if (!p || !set || instanceId == 0 || !p->GetNpc()) return 0;
    const SGloablInstanceReg* reg = set->FindGlobalInstanceReg(mapId, instanceId);
    SMapTemplateQueryer row(mapId);
    const SMapReviveCfg* revive = SGetMapReviveCfg(mapId);
    if (!reg || !row.IsValid() || !revive) return 0;
    i32 posId = static_cast<i32>(enterPos);
    // Position 0 means the caller named none, and the map's default entrance is used.
    if (posId == 0) posId = row.GetInt(SMTC_DEF_ENTERPOS);
    SLogicVector pos;
    if (!revive->GetPos(posId, pos)) return 0;
    // The request passed every condition before it was sent; the mode stands for them now as the mask.
    if (const u32 r = set->BasicChkCanEnter(mapId, m_owner, level, static_cast<u32>(mode))) {
        char what[48];
        std::snprintf(what, sizeof what, "Result:%u", r);
        LogChgMapFailed(p, mapId, what);
        return 0;
    }
    // A table without the column reads -1: no limit.
    const i32 most = row.GetInt(SMTC_INSTANCE_MAX_PLAYERCOUNT);
    if (row.IsInstance() && reg->shr && most >= 0 && reg->shr->GetComData(SISS_PLAYERS) > most) {
        LogChgMapFailed(p, mapId, "PlayerCntFailed");
        return 0;
    }
    p->ChangeMap(mapId, pos.x, pos.y, pos.z, instanceId, extra);
    return 1;
}

void SWPlayerInstance::ReqRecordInstance(u32 mapId, u32 instanceId) {
    SPlayer* p = Owner(m_owner);
    if (!p) return;
    u8 m[12] = {kFamily, kMsgRecord};
    Put32(m + 2, p->GetPlayerId());
    Put16(m + 6, mapId);
    Put32(m + 8, instanceId);
    SSendMsgToCenter(m, sizeof m);
}

void SWPlayerInstance::ReqResetInstance(u32 mapId) {
    SPlayer* p = Owner(m_owner);
    if (!p) return;
    u8 m[8] = {kFamily, kMsgReset};
    Put32(m + 2, p->GetPlayerId());
    Put16(m + 6, mapId);
    SSendMsgToCenter(m, sizeof m);
}

// Called when something the entry conditions depend on has changed. While ChkEnterCondition still
// returns 0 the player may stay; otherwise a delayed transfer to the revive position is queued.
void SWPlayerInstance::NotifyInstanceCondChged() {
    SPlayer* p = Owner(m_owner);
    SMap* map = CurMap();
    if (!p || !map || !map->IsInstance() || map->ChkEnterCondition(p, kCondMask) == 0) return;
    SWorldPos to;
    p->GetRevivePos(to);
    // Without a usable revive position no transfer is queued, and the player stays where he is.
    if (to.mapId == 0 || to.x < 0 || to.y < 0 || to.z < 0) return;
    SPlayerDelayedAction a(m_owner, SDAT_TRANSFER, 30000, 0);
    a.data[1] = 1;
    // Slots 2 to 6 carry the target: map, instance, then x, y and z.
    a.data[2] = static_cast<i32>(to.mapId);
    a.data[3] = static_cast<i32>(to.instanceId);
    a.data[4] = to.x, a.data[5] = to.y, a.data[6] = to.z;
    p->GetActionDelayer().NewAction(a, 0);
}

// ---- scores ----

i32 SWPlayerInstance::CalcTotalScore() const {
    // Slot 3 counts against the total. Slots 2 and 3 have no upper limit in SetScore, so the sum
    // is taken in 64 bits before clamping: 300 + 200 + 50 - 100 gives 450, and a negative sum
    // gives 0.
    const i64 t = static_cast<i64>(m_score[0]) + m_score[1] + m_score[2] - m_score[3];
    return static_cast<i32>(std::clamp<i64>(t, 0, kMaxTotalScore));
}

// The gate for score events and for both client messages: outside a gaming instance, or once the
// game state is 2, scores are neither changed by events nor sent.
u32 SWPlayerInstance::NeedScoreChk() const {
    const SMap* map = CurMap();
    return map && map->IsGamingInstance() && map->GetGameState() != 2 ? 1 : 0;
}

// Penalties stop at 0 and gains in slots 0 and 1 at kMaxSlotScore. A value that is unchanged after
// this limiting returns early and triggers no rank calculation.
void SWPlayerInstance::SetScore(i32 slot, i32 value) {
    if (slot < 0 || slot > 3) return;
    if (value < 0) value = 0;
    if (slot <= 1 && value > kMaxSlotScore) value = kMaxSlotScore;
    if (m_score[slot] == value) return;
    m_score[slot] = value;
    RecalcRank(true);
}

// Rank is the number of thresholds reached, at most 4, and percent is the way from the last one to
// the next. With thresholds 100, 200, 300, 400, 500 and a total of 250, the rank is 2 and the
// percent (250 - 200) * 100 / 100 = 50.
void SWPlayerInstance::RecalcRank(bool sendNow) {
    i32 th[5];
    if (!Thresholds(CurMap(), th)) return;
    const i32 total = CalcTotalScore();
    i32 rank = 0;
    while (rank < 4 && total >= th[rank]) ++rank;
    const i32 low = rank == 0 ? 0 : th[rank - 1];
    // In bounds because the loop stops at rank 4, the last index of th.
    const i32 high = th[rank];
    // Equal thresholds, such as all zeros from a missing table, would otherwise divide by zero.
    const i32 percent = high == low ? 0 : (total - low) * 100 / (high - low);
    // The percentage is stored before the rank is looked at, because the rank message carries
    // both. A change of percentage alone is only flagged and goes out with the next
    // TimeTrigger10FPS, so a burst of hits costs one message.
    if (percent != m_percent) {
        m_percent = percent;
        m_percentChanged = 1;
    }
    if (rank != m_rank) {
        m_rank = rank;
        if (sendNow) SyncScoreRank();
    }
}

void SWPlayerInstance::SyncScoreRank() {
    SPlayer* p = Owner(m_owner);
    // When the gate refuses, m_percentChanged stays set and the timer tries again on its next run.
    if (!p || !NeedScoreChk()) return;
    const u8 m[3] = {kMsgRank, static_cast<u8>(m_rank), static_cast<u8>(m_percent)};
    p->SendMsgToClient(m, sizeof m, 0);
    m_percentChanged = 0;
}

void SWPlayerInstance::SyncScorePercent() {
    SPlayer* p = Owner(m_owner);
    if (!p || !NeedScoreChk()) return;
    const u8 m[2] = {kMsgPercent, static_cast<u8>(m_percent)};
    p->SendMsgToClient(m, sizeof m, 0);
    m_percentChanged = 0;
}

void SWPlayerInstance::TimeTrigger10FPS() {
    if (m_percentChanged) SyncScorePercent();
    // An m_extraTimer of 0 means no deadline runs. Once the extra round has been open longer than
    // kExtraStageMs without a draw, it is closed as declined.
    if (m_giftState == kGiftExtra && m_extraTimer != 0 && SGetMilliSecondes() - m_extraTimer > kExtraStageMs) {
        ReqAcptGift(0);
        // EndGift already clears the timer, but ReqAcptGift returns early when the player is on no
        // map. Clearing it here keeps the timeout from firing on every tick.
        m_extraTimer = 0;
    }
}

void SWPlayerInstance::OnAttackedTarget(i32 damage) { m_highestHit = std::max(m_highestHit, damage); }

void SWPlayerInstance::OnSpecialNpcKilling(SNpc* npc) {
    // The template id is stored, not the npc, so the list stays valid after the npc is gone;
    // OnGameEnd sends it to the client.
    if (npc) m_special.push_back(npc->GetTemplateId());
}

void SWPlayerInstance::OnHurtAtk() {
    if (NeedScoreChk()) ModScore(0, ComVar(PCV_PLAYER_INSTANCE_MINISTUN_ATK));
}
void SWPlayerInstance::OnHel(i32 amount) {
    // The setting is a percentage of the amount: 20 with an amount of 350 adds 70 points. The
    // product is 64-bit because large amounts could overflow.
    if (NeedScoreChk()) ModScore(0, static_cast<i32>(static_cast<i64>(ComVar(PCV_PLAYER_INSTANCE_HEL_P)) * amount / 100));
}
void SWPlayerInstance::OnProtKeep() {
    if (NeedScoreChk()) ModScore(0, ComVar(PCV_PLAYER_INSTANCE_PROTECT_KEEP));
}
void SWPlayerInstance::OnRolback() {
    if (NeedScoreChk()) ModScore(0, ComVar(PCV_PLAYER_INSTANCE_ROLBACK));
}
// The points for a run of hits come from the script function CalcInstP. If the script is not
// ready, fails or returns no number, the score is left alone.
void SWPlayerInstance::OnClearHit(i32 hits) {
    if (!NeedScoreChk()) return;
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    SScriptCallHelper call(env, SSDataPath("PlayerEnv", "CalcInstP"), 0);
    if (!call.IsReady() || !env->PushVal(hits) || !call.DoCall()) return;
    i32 v = 0;
    if (call.GetResultNum() >= 1 && env->ToVal(call.ResultIdx2StackIdx(0), v)) ModScore(0, v);
}
void SWPlayerInstance::OnFinalKill() {
    if (NeedScoreChk()) ModScore(1, ComVar(PCV_PLAYER_INSTANCE_FINALKILL));
}
void SWPlayerInstance::OnBreak() {
    if (NeedScoreChk()) ModScore(1, ComVar(PCV_PLAYER_INSTANCE_BREAK));
}
void SWPlayerInstance::OnBreaked() {
    if (!NeedScoreChk()) return;
    i32 d = ComVar(PCV_PLAYER_INSTANCE_BREAKED) / 2;
    if (d <= 0) d = 1;
    ModScore(1, d);
    ModScore(0, d);
}
void SWPlayerInstance::OnMultiKill(i32 n) {
    if (NeedScoreChk()) ModScore(1, ComVar(PCV_PLAYER_INSTANCE_MULTIKILL) * n);
}
void SWPlayerInstance::OnImeKill() {
    if (NeedScoreChk()) ModScore(1, ComVar(PCV_PLAYER_INSTANCE_IMEKILL));
}
void SWPlayerInstance::OnExplode() {
    if (NeedScoreChk()) ModScore(1, ComVar(PCV_PLAYER_INSTANCE_EXPLODE));
}
void SWPlayerInstance::OnDamaged() {
    if (!NeedScoreChk()) return;
    i32 d = ComVar(PCV_PLAYER_INSTANCE_DAMAGED_SCORE) / 2;
    // Halving in integers turns a setting of 1 into 0; the minimum of 1 makes each hit cost
    // something in both slots.
    if (d <= 0) d = 1;
    ModScore(1, -d);
    ModScore(0, -d);
    ++m_hurts;
}

void SWPlayerInstance::OnKilling(SNpc* victim) {
    SPlayer* p = Owner(m_owner);
    // Killing one's own body is not counted as a kill.
    if (!p || !victim || victim == p->GetNpc()) return;
    ++m_kills;
    if (victim->GetType() == 0) {
        ++m_pkKills;
        p->TriggerMonitorDataChg(1);
    }
    SMap* map = CurMap();
    if (!map) return;
    // Battle maps keep their own figures, so the kill is passed on there and earns no instance
    // score.
    if (map->HasBattleData()) {
        map->RefreshPlayerBattle(m_owner);
        return;
    }
    if (!map->IsGamingInstance()) return;
    if (NeedScoreChk()) ModScore(1, ComVar(PCV_PLAYER_INSTANCE_KILL_SCORE));
    const i32 fn = victim->GetFunctionType();
    if (fn != kFuncSpecial0 && fn != kFuncSpecial1) return;
    const SWorldTeamRegestry* team = p->GetTeam().GetRegestry();
    if (!team) {
        OnSpecialNpcKilling(victim);
        return;
    }
    // Every member the team walk yields gets the kill in his own list, not just the killer.
    // NextIter takes no position, so the loop body must not start another walk of the same team.
    for (SPlayer* member = team->BeginIter(); member; member = team->NextIter())
        member->GetInstanceAgent().OnSpecialNpcKilling(victim);
}

void SWPlayerInstance::OnKilled(SNpc* killer) {
    SPlayer* p = Owner(m_owner);
    if (!p || !killer) return;
    ++m_deaths;
    p->TriggerMonitorDataChg(2);
}

// ---- game life ----

void SWPlayerInstance::OnGameStart() {
    SPlayer* p = Owner(m_owner);
    SMap* map = CurMap();
    m_kills = m_pkKills = m_deaths = m_highestHit = m_hurts = 0;
    for (i32& s : m_score) s = 0;
    m_percent = m_rank = 0;
    m_percentChanged = 0;
    m_special.clear();
    m_giftState = kGiftNone;
    m_extraTimer = 0;
    m_drawn[0] = m_drawn[1] = 0;
    ClearGift();
    m_gameStart = map ? map->GetGameBeginTime() : 0;
    // The start time is also kept as a task value; OnGameEnd measures the game's length from that
    // value, not from m_gameStart.
    if (p) p->GetTask().ChgTaskVal(kTaskValGameStart, static_cast<i32>(m_gameStart));
    i32 th[5];
    // Maps without rank thresholds start with all scores, rank and percentage at zero.
    if (!Thresholds(map, th)) return;
    // Starts the player midway between the first two thresholds, split evenly over slots 0 and 1.
    // Thresholds 100 and 200 give 150, so 75 each, which matches the rank 1 and 50 percent set
    // below.
    const i32 start = (th[0] + (th[1] - th[0]) / 2) / 2;
    m_score[0] = m_score[1] = start;
    m_percent = 50;
    m_rank = 1;
    if (NeedScoreChk()) {
        SyncScoreRank();
        SyncScorePercent();
    }
}

void SWPlayerInstance::OnGameEnd(u32 won) {
    SPlayer* p = Owner(m_owner);
    SMap* map = CurMap();
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    if (!p || !map || !avatar) return;
    const i32 level = map->GetInstanceLv();
    SMapTemplateQueryer row(map->GetTemplateID());
    if (level < 0 || level > 2 || !row.IsValid()) return;
    const u32 taskStart = p->GetTask().GetTaskVal(kTaskValGameStart);
    // Granted for reaching the end at this level, whether the game was won or not.
    const i32 ach = row.GetInt(SMTC_INSTANCE_ENDGAINACHIVEID_0 + level);
    if (ach > 0) p->GetAchievement().GainAchievement(static_cast<u32>(ach));
    if (won) {
        const u32 now = static_cast<u32>(SUnixTimeStamp());
        i64 gameTime = static_cast<i64>(now) - taskStart;
        // The time is a divisor in the death deduction below, so it must not be 0.
        if (gameTime < 1) gameTime = 1;
        const i64 L = p->GetLevel();
        i64 R = row.GetInt(SMTC_INSTANCE_RECOMMEND_0 + level);
        if (R < 1) R = 1;
        const i64 B = row.GetInt(SMTC_INSTANCE_BASE_EXP_0 + level);
        const i64 n = ComVar(PCV_PLAYER_INSTANCE_LV_N);
        i64 line = ComVar(PCV_PLAYER_INSTANCE_RANK_LINE_0 + std::clamp(m_rank, 0, 4));
        if (line < 0) line = 0;
        // A percentage for the level difference: 100 when the player is at the recommended level,
        // more below it if n is positive. With n 50, R 30 and L 20 it is (500 + 5000) / 50 = 110.
        const i64 q = L + R != 0 ? (n * (R - L) + 100 * (L + R)) / (L + R) : 0;
        // Two percentages apply to the base, hence the 10000. A rank line of 20, base 1000 and q
        // 110 give 120 * 1000 * 110 / 10000 = 1320.
        i32 exp = static_cast<i32>(static_cast<u32>(static_cast<u64>((line + 100) * B * q / 10000)));
        if (exp < 0) exp = 0;
        // Only reported in InstSelfResult; the experience added below does not include it.
        const i32 teamBonus = static_cast<i32>(static_cast<i64>(p->GetTeam().GetMapTeamMembCnt()) * B *
                                               ComVar(PCV_PLAYER_INSTANCE_TEAMEXP_BASE) / 100);
        if (p->IsDead()) {
            const i64 deadMs = avatar->GetDeadTime();
            // A player who is dead at the end loses the share of the game he lay dead. With 1320
            // experience, 30000 ms dead and a game of 300 s, 30 * 1320 / 300 = 132 is taken off.
            const i64 cut = deadMs / 1000 * exp / gameTime;
            exp = static_cast<i32>(std::max<i64>(0, exp - cut));
        }
        // Added in 64 bits and capped at the largest i32, so a big bonus cannot turn the
        // experience negative.
        exp = static_cast<i32>(std::min<i64>(2147483647, static_cast<i64>(exp) + p->GetMarriage().GetInstanceExpBonus(exp)));
        if (exp != 0) p->GetExpComp().AddExp(exp, SPEAR_INSTANCE, map->GetLogTemplateId(), 0);
        // Results.
        SPlayerClientCall self("InstSelfResult");
        self.Val(m_score[0]).Val(m_score[1]).Val(m_hurts).Val(static_cast<i32>(gameTime)).Val(teamBonus);
        self.Val(map->GetGiftSeed(0)).Val(map->GetGiftSeed(1));
        self.BeginTable();
        // Twelve colours for each of the two rounds: index 13 is round 1, slot 1. DoGenGift later
        // takes its colour by the same pair, so the client can match the drawn gift to this table.
        for (i32 i = 0; i < 24; ++i) self.Val(i).Val(map->GetGiftColor(i / 12, i % 12));
        self.EndTable();
        self.SendTo(p);
        if (p->GetTeam().GetRegestry())
            p->GetTeam().SendInsResult(p->GetPlayerId(), static_cast<u32>(exp), m_rank, CalcTotalScore());
        else
            SendGameResult(p->GetPlayerId(), static_cast<u32>(exp), m_rank, CalcTotalScore());
        p->GetTask().OnGameInstanceEnd(m_rank, m_kills, m_deaths, m_hurts);
        p->GetInstanceChoicer().OnGameEnd(map->GetLogTemplateId(), level);
        const i32 buff = ComVar(PCV_PLAYER_INST_COMP_BUFFID);
        if (buff > 0) avatar->AddStatusTo(avatar, static_cast<u32>(buff), 0, -2);
        SItemTemplateId coin;
        // Ranks 3 and 4 earn a lucky coin, the item ReqGenGift takes for drawing again.
        if ((m_rank == 3 || m_rank == 4) && LuckyCoin(coin))
            p->DoGiftItem(coin.genre, coin.detailType, coin.particular, coin.level, 1, kReasonGift, 1, 1, -1, kAddGift);
        SPlayerClientCall special("InsSpcialResult");
        for (u32 id : m_special) special.Val(id);
        special.SendTo(p);
        // The way into the gift rounds: BeginGiftRound does nothing after a lost game, because
        // m_giftState then stays at kGiftNone.
        m_giftState = kGiftWon;
        m_extraTimer = 0;
        ClearGift();
    }
    const u32 keyMap = map->GetParentTemplateId();
    const SInstanceChoice* choices = SGetInstanceChoice();
    SWorldRankingMgr* ranking = SGetWorldRankingMgr();
    if (choices && ranking && choices->HasChoice(keyMap, level)) {
        const u32 end = map->GetGameEndTime();
        ranking->UpdateInstanceRkLs(keyMap, level, p, end - taskStart, end);
    }
    m_gameStart = 0;
}

void SWPlayerInstance::SendGameResult(u32 playerId, u32 exp, i32 rank, i32 total) {
    SPlayerClientCall("InstResult").Val(playerId).Val(exp).Val(rank).Val(total).SendTo(Owner(m_owner));
}

// ---- gifts ----

void SWPlayerInstance::SendToTeamOrSelf(SPlayerClientCall& call) {
    SPlayer* p = Owner(m_owner);
    const SWorldTeamRegestry* team = p ? p->GetTeam().GetRegestry() : nullptr;
    if (!team) {
        call.SendTo(p);
        return;
    }
    for (SPlayer* m = team->BeginIter(); m; m = team->NextIter()) call.SendTo(m);
}

// Moves one step on per call, from won to first and from first to extra; in other states nothing
// happens and no message is sent.
void SWPlayerInstance::BeginGiftRound() {
    if (m_giftState == kGiftWon) {
        m_giftState = kGiftFirst;
        m_extraTimer = 0;
    } else if (m_giftState == kGiftFirst) {
        m_giftState = kGiftExtra;
        m_extraTimer = SGetMilliSecondes();
        // 0 is reserved for a stopped timer, so a clock reading of exactly 0 is moved to 1.
        if (m_extraTimer == 0) m_extraTimer = 1;
        // The first round ends with gift state 2, which would make ReqGenGift refuse every draw of
        // the extra round.
        ClearGift();
    } else {
        return;
    }
    SPlayerClientCall("BeginInsGift").SendTo(Owner(m_owner));
}

// The price depends on m_gift.state: with 1 a gift is on the table and a redraw costs a lucky
// coin, with 2 the round is closed. Otherwise it is the first draw, free in the first round and
// paid with money in the extra one.
void SWPlayerInstance::ReqGenGift() {
    SPlayer* p = Owner(m_owner);
    SMap* map = CurMap();
    if (!p || !map || (m_giftState != kGiftFirst && m_giftState != kGiftExtra)) return;
    if (m_gift.state == 2) return;
    if (m_gift.state == 1) {
        SItemTemplateId coin;
        if (!LuckyCoin(coin) ||
            !p->GetItemList().RmvInTaskBox(coin.genre, coin.detailType, coin.particular, coin.level, 1))
            return;
    } else if (m_giftState == kGiftExtra) {
        const SMapSet* set = SGetMapSet();
        const i32 cost = set ? set->GetInstExtraGiftCost(map->GetLogTemplateId(), map->GetInstanceLv()) : 0;
        if (cost > 0) {
            if (static_cast<i64>(cost) > static_cast<i64>(p->GetMoneyInBox())) return;
            if (!p->Pay(cost, kReasonExtraGift, 0)) return;
            if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->ConcurrencyComChg(24, cost);
        }
    }
    DoGenGift();
    // Once the player has drawn, the timeout no longer applies, so an undecided gift is not
    // declined for him.
    if (m_giftState == kGiftExtra) m_extraTimer = 0;
}

void SWPlayerInstance::DoGenGift() {
    SPlayer* p = Owner(m_owner);
    SMap* map = CurMap();
    const SInstRwdCfg* t = RwdTable(map);
    if (!p || !t || t->GetRowNum() <= 0) return;
    const i32 n = t->GetRowNum();
    const u32 side = m_giftState == kGiftExtra ? 1 : 0;
    const i64 seed = map->GetGiftSeed(static_cast<i32>(side));
    i64 weights[12];
    u64 sum = 0;
    for (i32 k = 0; k < 12; ++k) {
        // Wraps into 0..n-1 even for a negative seed, where % alone gives a negative row: seed -3,
        // k 0 and n 10 give -3, then 7. Tables with fewer than 12 rows repeat rows.
        const i32 r = static_cast<i32>(((seed + k) % n + n) % n);
        // The minimum of 1 keeps each slot drawable and the sum above 0, which the modulo below
        // relies on.
        weights[k] = std::max<i64>(1, static_cast<i32>(t->GetInt(r, SIRC_ATTR_ITEM_WEIGHT)));
        sum += static_cast<u64>(weights[k]);
    }
    // Weights of many rows can pass what one 32-bit draw spans; a draw is 15 bits, so four make the wide one.
    u64 x = 0;
    if (sum <= 0x7FFFFFFFu) {
        x = SLogicRand(static_cast<i32>(sum));
    } else {
        for (int i = 0; i < 4; ++i) x = (x << 15) | SLogicRand(1 << 15);
        x %= sum;
    }
    // Takes the first slot whose running sum passes x: with weights 5, 1, 4 and x = 5, the sum 5
    // does not pass and 6 does, so k is 1. Slot 11 is the fallback and needs no test.
    i32 k = 0;
    for (u64 run = 0; k < 11; ++k) {
        run += static_cast<u64>(weights[k]);
        if (run > x) break;
    }
    // Must stay the same formula as in the weight loop, or the gift would come from another row
    // than the one weighed.
    const i32 r = static_cast<i32>(((seed + k) % n + n) % n);
    m_gift = SGiftStateParam();
    // An item text that does not parse leaves an empty id; ReqAcptGift checks the template before
    // giving an item, and the gift's other parts still count.
    if (!SItemTemplateStr2Id(t->GetStr(r, SIRC_ATTR_ITEM), m_gift.item)) m_gift.item = SItemTemplateId();
    m_gift.bind = static_cast<i32>(t->GetInt(r, SIRC_ATTR_ITEMBIND)) == 1 ? 1 : 0;
    m_gift.exp = static_cast<i32>(t->GetInt(r, SIRC_ATTR_EXP));
    m_gift.bindMoney = static_cast<i32>(t->GetInt(r, SIRC_ATTR_BIND_MONEY));
    m_gift.bindIB = static_cast<i32>(t->GetInt(r, SIRC_ATTR_BIND_IB));
    m_gift.color = map->GetGiftColor(static_cast<i32>(side), k);
    m_gift.state = 1;
    // Redraws count too, so this is the number of draws in the round, not of gifts accepted.
    ++m_drawn[side];
    SPlayerClientCall gift("InsGift");
    gift.Val(p->GetPlayerId())
        .Val(m_gift.item.genre)
        .Val(m_gift.item.detailType)
        .Val(m_gift.item.particular)
        .Val(m_gift.item.level)
        .Val(m_gift.bindMoney)
        .Val(m_gift.exp)
        .Val(m_gift.bindIB)
        .Val(m_gift.color)
        .Val(static_cast<u32>(m_gift.bind));
    SendToTeamOrSelf(gift);
}

void SWPlayerInstance::ReqAcptGift(i32 accept) {
    SPlayer* p = Owner(m_owner);
    if (!p || !CurMap() || (m_giftState != kGiftFirst && m_giftState != kGiftExtra)) return;
    // Declining skips the payout but still closes the round. A player whose anti-addiction state
    // is 3 is treated the same way, even when he accepts.
    if (accept && p->GetAntienthral().GetState() != 3) {
        // Accepting needs a drawn gift. This also stops a second accept from paying again, since
        // the first leaves state 2.
        if (m_gift.state != 1) return;
        if (m_gift.bindMoney > 0) p->DropBindEarn(m_gift.bindMoney);
        if (m_gift.exp > 0) p->GetExpComp().AddExp(m_gift.exp, SPEAR_INSTANCE, 0, 0);
        // The colour goes in as the item's random generation colour.
        if (SGetItemTemplate(m_gift.item).IsValid()) {
            p->DoGiftItem(m_gift.item.genre, m_gift.item.detailType, m_gift.item.particular, m_gift.item.level, 1,
                          kReasonGift, static_cast<u32>(m_gift.bind), 1, m_gift.color, kAddGift);
        }
    }
    ClearGift();
    // Set after ClearGift, so the mark for a finished round is not lost; EndGift looks for it.
    m_gift.state = 2;
    SPlayerClientCall accepted("InsAcpGift");
    accepted.Val(p->GetPlayerId());
    SendToTeamOrSelf(accepted);
    EndGift();
}

void SWPlayerInstance::EndGift() {
    // After the extra round the gifts are over, while the first round keeps its state so that
    // BeginGiftRound can still open the extra one.
    if (m_giftState == kGiftExtra) m_giftState = kGiftNone;
    // Saved across ClearGift: a finished round must stay at 2, or the player could draw again in
    // the same round.
    const i32 keep = m_gift.state;
    ClearGift();
    m_gift.state = keep == 2 ? 2 : 0;
    m_extraTimer = 0;
    SPlayerClientCall("EndInsGift").SendTo(Owner(m_owner));
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) {
        st->CommonInstGiftGen(static_cast<i32>(m_drawn[0]), 1);
        st->CommonInstGiftGen(static_cast<i32>(m_drawn[1]), 2);
    }
}
