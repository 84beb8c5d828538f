// The player's battle scores: the ladder score (kept by the ranking agent as its score kind 5) that battle
// results raise and lower by a stake fixed at the battle's start, and the gift score that collects the
// points won up to a cap. Also the stake rule and its rate table "BattlePredefScoreCfg". A plain member of
// the player object, used on the owning world's runner.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

class IProcResult;

// Battle kinds of a battle map.
enum SBattleKind : i32 {
    SBK_1V1 = 0,
    SBK_5V5 = 1,
    SBK_PRACTICE_1V1 = 2,
    SBK_PRACTICE_5V5 = 3,
};

class SPlayerBattleMan {
public:
    // Binds the component to the player of that pool index (gift score 0) / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // The player entered the game: away from a battle map, asks the database for a battle result stored
    // while the player was away (its answer comes to ProcessBattleResult).
    void OnEnterGame();

    // Type 0: the battle score (ranking score kind 5); 0 for other types or without a player.
    i32 GetScore(i32 type) const;
    // The battle score changes by d.
    void ModBttleScore(i32 d);
    // Type 0: the gift score becomes value and the client gets "BtS"(0, value); other types do nothing.
    void ChgGiftScore(i32 value, i32 type);
    // Type 0: the gift score moves by d within 0..player_battle_score_max, and a battle score event (85) is
    // logged with d and logVal; other types do nothing.
    void ModGiftScore(i32 d, i32 type = 0, u32 logVal = 0);
    i32 GetGiftScore() const { return m_giftScore; }
    // One battle result: a win counts for kinds 0 and 1 and adds delta to the gift and battle scores; a loss
    // counts for kinds 0 and 1 and costs battle score only at or above player_battle_unaffect_score. The
    // third argument is not used.
    void BattleChg(i32 delta, i32 type, u32 unused, i32 kind);
    // The answer of the stored-result query: one row (delta, kind) with a non-zero return code applies it.
    void ProcessBattleResult(IProcResult* result);

private:
    i32 m_owner = -1;
    i32 m_giftScore = 0;
};

// The rate table "./settings/player/battlepredef.txt": rows of (lower bound of a band of score differences,
// rate in thousandths when the higher side wins, rate when the lower or equal side wins), ascending.
class SPlayerBattlePredefScore : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // 1 with the rates of diff's band (the first row below the first line, the last row at or above the last
    // line); 0 with both 0 for a negative diff or an empty table.
    u32 GetPredefRate(i32 diff, i32& high, i32& low) const;
};

class SPlayerBattlePredefScoreCreator : public STabConfigCreator {
public:
    SPlayerBattlePredefScoreCreator();
    ILogicCfg* Create() override;
    static SPlayerBattlePredefScoreCreator m_Creator;
};

constexpr const char* kBattlePredefScoreCfgName = "BattlePredefScoreCfg";

// The stake of a battle of that kind between side scores a and b (the higher first): ((1000 - rate) x k) /
// 1000, at least 0, with the kind's stake factor k and the rate of |a - b| (the higher side's rate when
// higherWins is not 0). 0 for a kind above 3, without a rate table or a band. World runner (SPlayerSet::
// CalcBattleScore).
i32 SCalcBattleScore(i32 kind, i32 scoreA, i32 scoreB, u32 higherWins);
