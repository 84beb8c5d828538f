/*
 * Applies battle results to a player's battle score and gift score, and computes the stake of a
 * battle. A result stored in the database is requested by OnEnterGame, unpacked by
 * ProcessBattleResult and applied by BattleChg, which sends the battle score to the ranking agent
 * and keeps the gift score here. The component holds the owner's pool index, not a pointer, and
 * looks the player up whenever it needs one, so Init must come first. SCalcBattleScore uses no
 * player state, only the configured factors and the rate table.
 */
#include "world/player/player_battleman.h"

#include <new>

#include "core/server_core.h"
#include "db/db_procedure.h"
#include "logging/logic_loger.h"
#include "world/map/map.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_cfgs.h"

namespace {

// The ranking agent's score kinds.
constexpr u32 kBattleScoreKind = 5;
// Both counter tables are indexed by battle kind and have entries for kinds 0 and 1 only, so check
// the kind before indexing.
constexpr u32 kWinCounter[2] = {39, 41};
constexpr u32 kLossCounter[2] = {40, 42};
constexpr i32 kBattleScoreEvent = 85;

// The stake factor of each battle kind.
constexpr i32 kStakeKey[4] = {PCV_PLAYER_BATTLE_SCORE_CALC_K_1V1, PCV_PLAYER_BATTLE_SCORE_CALC_K_5V5,
                              PCV_PLAYER_BATTLE_SCORE_CALC_K_PRACTICE_1V1,
                              PCV_PLAYER_BATTLE_SCORE_CALC_K_PRACTICE_5V5};

i32 GetRowLine(const SPlayerBattlePredefScore& t, i32 row) { return static_cast<i32>(t.GetInt(row, 0)); }

// A map that holds a battle carries its kind (0..3); every other map -1.
u32 IsOnBattleMap(const SPlayer& p) {
    const SMap* map = p.GetMap();
    return map && map->GetBattleFormat() != -1 ? 1 : 0;
}

}  // namespace

// ---- the component ----

void SPlayerBattleMan::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_giftScore = 0;
}

void SPlayerBattleMan::Unit() {
    m_owner = -1;
    m_giftScore = 0;
}

void SPlayerBattleMan::OnEnterGame() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || IsOnBattleMap(*p)) return;
    p->GetDBMgr().QueryBattle();
}

i32 SPlayerBattleMan::GetScore(i32 type) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || type != 0) return 0;
    return p->GetRankAgent().GetScore(kBattleScoreKind);
}

void SPlayerBattleMan::ModBttleScore(i32 d) {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetRankAgent().ModScore(kBattleScoreKind, d, 0, 0);
}

void SPlayerBattleMan::ChgGiftScore(i32 value, i32 type) {
    if (type != 0) return;
    m_giftScore = value;
    SPlayerClientCall("BtS").Val(0).Val(value).SendTo(SGetPlayerByIndex(m_owner));
}

void SPlayerBattleMan::ModGiftScore(i32 d, i32 type, u32 logVal) {
    if (type != 0) return;
    // The sum is taken in 64 bits because a score near the i32 limit plus d could overflow before
    // the clamp below sees it.
    i64 s = static_cast<i64>(m_giftScore) + d;
    if (s < 0) s = 0;
    // A missing cap (read as -1) caps at 0 rather than letting the score grow without bound.
    i64 cap = SGetPlayerComVar(PCV_PLAYER_BATTLE_SCORE_MAX);
    if (s > cap) s = cap < 0 ? 0 : cap;
    // The client is told even when the clamp leaves the score unchanged. The log entry below
    // records the requested d, not the applied change: 90 plus 30 under a cap of 100 stores 100
    // but logs 30.
    ChgGiftScore(static_cast<i32>(s), 0);
    SPlayer* p = SGetPlayerByIndex(m_owner);
    ILogicLoger* log = SGetLoger();
    if (p && log)
        log->CommonLog(kBattleScoreEvent, &p->GetUUID(), nullptr, nullptr, d, 0, nullptr, logVal, p->GetDBIndex());
}

void SPlayerBattleMan::BattleChg(i32 delta, i32 type, u32, i32 kind) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || delta == 0) return;
    SWPlayerRankAgent& rank = p->GetRankAgent();
    // Practice kinds move the scores but not the win and loss counters; this test also keeps kind
    // within the two-entry counter tables.
    const u32 counted = kind == SBK_1V1 || kind == SBK_5V5 ? 1 : 0;
    if (delta > 0) {
        if (counted) rank.ModScore(kWinCounter[kind], 1, 0, 0);
        ModGiftScore(delta, type, static_cast<u32>(delta));
        ModBttleScore(delta);
        return;
    }
    if (counted) rank.ModScore(kLossCounter[kind], 1, 0, 0);
    // The threshold is tested before the loss is taken, so one loss can carry the score below it.
    // With a threshold of 1000, a score of 1005 and delta -20 give 985, and the next loss then
    // costs nothing.
    if (GetScore(type) >= SGetPlayerComVar(PCV_PLAYER_BATTLE_UNAFFECT_SCORE)) ModBttleScore(delta);
}

void SPlayerBattleMan::ProcessBattleResult(IProcResult* result) {
    if (!result || result->GetExeCode() != 0 || result->GetRowCount() != 1) return;
    int delta = 0, kind = 0;
    result->GetData(0, 0, delta);
    result->GetData(0, 1, kind);
    if (result->GetRetCode() == 0 || delta == 0) return;
    BattleChg(delta, 0, 161, kind);
}

// ---- the stake rule ----

u32 SPlayerBattlePredefScore::GetPredefRate(i32 diff, i32& high, i32& low) const {
    high = low = 0;
    i32 rows = GetRowNum();
    if (diff < 0 || rows <= 0) return 0;
    i32 row = rows - 1;
    if (diff < GetRowLine(*this, 0)) {
        row = 0;
    } else {
        for (i32 i = 1; i < rows; ++i) {
            if (GetRowLine(*this, i - 1) <= diff && diff < GetRowLine(*this, i)) {
                row = i - 1;
                break;
            }
        }
    }
    high = static_cast<i32>(GetInt(row, 1));
    low = static_cast<i32>(GetInt(row, 2));
    return 1;
}

SPlayerBattlePredefScoreCreator SPlayerBattlePredefScoreCreator::m_Creator;

// The declaration order fixes the column indexes 0, 1 and 2 that GetRowLine and GetPredefRate
// read.
SPlayerBattlePredefScoreCreator::SPlayerBattlePredefScoreCreator()
    : STabConfigCreator("./settings/player/battlepredef.txt") {
    DecColInt("battle_predefscore_line");
    DecColInt("battle_predefscore_rate_high");
    DecColInt("battle_predefscore_rate_low");
}

ILogicCfg* SPlayerBattlePredefScoreCreator::Create() {
    return new (std::nothrow) SPlayerBattlePredefScore(GetPath(), &GetDecleration());
}

i32 SCalcBattleScore(i32 kind, i32 scoreA, i32 scoreB, u32 higherWins) {
    if (kind < 0 || kind > 3) return 0;
    i32 k = SGetPlayerComVar(kStakeKey[kind]);
    // A missing factor reads as -1 and becomes 0 here, which makes the stake 0.
    if (k < 0) k = 0;
    // The difference wraps in 32 bits; one that stays negative finds no band.
    u32 d = static_cast<u32>(scoreA) - static_cast<u32>(scoreB);
    if (static_cast<i32>(d) < 0) d = 0u - d;
    SPlayerBattlePredefScore* table = SGetBattlePredefScore();
    i32 high = 0, low = 0;
    if (!table || !table->GetPredefRate(static_cast<i32>(d), high, low)) return 0;
    i32 rate = higherWins ? high : low;
    // The product is turned back to signed before the division, so a rate above 1000 gives a
    // negative stake that the next line raises to 0. For example, rate 640 and k 32 give 360 x 32
    // = 11520, and the division drops the fraction to leave 11.
    i32 stake = static_cast<i32>((1000u - static_cast<u32>(rate)) * static_cast<u32>(k)) / 1000;
    return stake > 0 ? stake : 0;
}
