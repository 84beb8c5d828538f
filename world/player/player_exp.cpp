/*
 * Holds a player's experience, turns it into levels and keeps the score built from his history
 * totals. AddExp scales a gain by percentages and passes it to DirectAddExp, which filters it,
 * books it and, below a set level, raises levels by itself; above that the player asks through
 * ReqLevelUp. LevelUp takes the cost and applies one level's growth to the avatar. The total is
 * mirrored to the shared data, the client and the ranking by separate calls, so code that changes
 * m_exp must also make the calls that apply. History changes only set a flag, and SyncHistroy
 * works out and publishes the score later.
 */
#include "world/player/player_exp.h"

#include <cmath>
#include <cstdint>

#include "core/center_shrdata.h"
#include "script/script_helper.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill_mgr.h"
#include "world/combat/skilltemplate.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/pet/ride_list.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_event_rows.h"
#include "world/statistic/world_statistic.h"

namespace {

constexpr int kMaxGain = 1000000000;
// The game-event code of a gain by its reason.
constexpr int kExpEvent[SPEAR_COUNT] = {4, 5, 6, 149, 150, 154, 229};
// The map's process counter of the experience gained on it.
constexpr i32 kMapExpCount = 1;
// The chat string of a level-up refused by anti-addiction.
constexpr u32 kNoGainString = 2102;

// A level's row describes the step out of it: the experience needed to leave that level and the
// growth LevelUp gives for doing so.
SPlayerLvCfgQueyer Row(const SPlayer& p, int level) {
    return SGetPlayerLvCfg(p.GetProf(), 0, level);
}

// The player's script call "Histroy" with one value.
void SendHistroy(SPlayer& p, i32 v) { SPlayerClientCall("Histroy").Val(v).SendTo(p); }

}  // namespace

void SPlayerExp::Init(int ownerPoolIndex) {
    *this = SPlayerExp();
    m_owner = ownerPoolIndex;
    // 100 percent leaves a gain as it is. This follows the reset above, which would otherwise wipe
    // both the percentages and the owner.
    for (i32& p : m_extPercent) p = 100;
}

void SPlayerExp::Unit() { m_owner = -1; }

// ---- queries ----

i64 SPlayerExp::GetLvMaxExp() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    SPlayerLvCfgQueyer row = Row(*p, p->GetLevel());
    // A missing row gives 0, which the automatic level loop takes as a sign to stop.
    return row.IsValid() ? row.GetLvExp() : 0;
}

// Tells whether a player at this level may go one higher: the next level needs a row, and the
// level must be below the open maximum. With a maximum of 60, level 59 passes and 60 does not.
u32 SPlayerExp::IsLvAvailable(int level) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !Row(*p, level + 1).IsValid()) return 0;
    return level < SGetPlayerComVar(PCV_PLAYER_OPEN_MAX_LEVEL) ? 1 : 0;
}

u32 SPlayerExp::IsLvAvailable() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p ? IsLvAvailable(p->GetLevel()) : 0;
}

u32 SPlayerExp::CanLevelUp() const { return IsLvAvailable() && m_exp >= GetLvMaxExp() ? 1 : 0; }

i32 SPlayerExp::GetMaxLv() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    i32 open = SGetPlayerComVar(PCV_PLAYER_OPEN_MAX_LEVEL);
    i32 rows = static_cast<i32>(SGetPlayerMaxLv(p->GetProf(), 0));
    // The lower of the open maximum and the levels the profession's table has.
    return open < rows ? open : rows;
}

i32 SPlayerExp::GetExtPercent(SPlayerExpAddReason reason) const {
    return reason >= 0 && reason < SPEAR_COUNT ? m_extPercent[reason] : 0;
}

void SPlayerExp::SetExtPercent(SPlayerExpAddReason reason, int p) {
    if (reason >= 0 && reason < SPEAR_COUNT) m_extPercent[reason] = p;
}

void SPlayerExp::ModKillExpP(int d) {
    // Added as unsigned so that an overflow wraps without undefined behaviour. A negative d takes
    // an earlier bonus back.
    m_extPercent[SPEAR_KILL] = static_cast<i32>(static_cast<u32>(m_extPercent[SPEAR_KILL]) + static_cast<u32>(d));
}

i32 SPlayerExp::GetGlobalExpExtPercentage(SPlayerExpAddReason reason) {
    // Only kill and task gains have a server-wide bonus, each in its own slot of the shared data.
    // A negative setting counts as none.
    i32 v = reason == SPEAR_KILL ? SGetCenterComShrData(1) : reason == SPEAR_TASK ? SGetCenterComShrData(0) : 0;
    return v < 0 ? 0 : v;
}

// ---- gains ----

void SPlayerExp::AddExp(int amount, SPlayerExpAddReason reason, unsigned int logArg, unsigned int applyPercent) {
    if (amount < 1 || amount > kMaxGain || reason < 0 || reason >= SPEAR_COUNT) return;
    if (applyPercent) {
        // The two percentages are added, not multiplied: 150 of the player's own and 20 global
        // turn 1000 into 1700. The 64-bit type keeps the product from overflowing.
        i64 p = static_cast<i64>(m_extPercent[reason]) + GetGlobalExpExtPercentage(reason);
        if (p <= 0) return;
        i64 scaled = p * amount / 100;
        if (scaled > INT32_MAX) return;
        amount = static_cast<int>(scaled);
    }
    // Scaling rounds down, so a gain of 1 at 50 percent becomes 0 and ends here.
    if (amount < 1) return;
    DirectAddExp(amount, reason, logArg);
}

void SPlayerExp::DirectAddExp(int amount, SPlayerExpAddReason reason, unsigned int logArg) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || reason < 0 || reason >= SPEAR_COUNT) return;
    // From here on g is what the player really gets. The log, the statistics, the map counter and
    // the total use it in place of amount.
    int g = p->GetAntienthral().FilterExpGain(amount);
    // The room left is tested by subtracting from the maximum, because adding first could itself
    // overflow. g is known to be at least 1 by then.
    if (g < 1 || g > kMaxGain || m_exp == INT64_MAX || m_exp > INT64_MAX - g) return;
    if (!p->IsActionEnabled(SPAT_EXP)) return;
    // Gains below the configured amount write no event row. The range test on reason above also
    // guards the index into kExpEvent.
    if (g >= SGetPlayerComVar(PCV_PLAYERLOG_EXP_ADD_AMOUNT))
        SPlayerEventRows::Exp(m_owner, g, kExpEvent[reason], static_cast<int>(logArg));
    if (reason == SPEAR_TASK) {
        if (SWorldStatisticMgr* stat = SGetWorldStatistic()) stat->TaskTotalChg(logArg, 1, g);
    }
    // The guard pet and the mounts take the gain as it came, before the filter.
    p->GetCreatureList().ModGuardCreatureExp(amount);
    p->GetRideList().OnExpIn(amount);
    if (reason == SPEAR_KILL || reason == SPEAR_INSTANCE)
        if (SMap* map = p->GetMap()) map->AddProcessCount(kMapExpCount, g);
    p->GetStat().ExpGain(static_cast<u64>(g));
    m_exp += g;
    WriteShared();
    p->SyncExp();
    p->GetDBMgr().SetDirtyFlag(SPDB_TOPDATA, 1);
    // Below this level the player rises without asking; from it on, experience piles up until
    // ReqLevelUp is called.
    if (p->GetLevel() < SGetPlayerComVar(PCV_PLAYER_EXP_USERLV_LEVEL)) {
        const i64 before = m_exp;
        // Bounded by the table: each pass raises one level or stops.
        for (int guard = 0; guard < 256; ++guard) {
            // Read anew in each pass because the need changes with the level. A need below 1 stops
            // the loop, since such a step would cost nothing.
            i64 need = GetLvMaxExp();
            if (!IsLvAvailable() || need < 1 || need > m_exp) break;
            LevelUp();
        }
        if (m_exp != before) p->SyncExp();
    }
    // Comes after the level loop, so the ranking gets what is left once the level-ups are paid
    // for.
    FeedRanking();
}

u32 SPlayerExp::CostExp(int amount) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // A spend is taken whole or refused: 0 means nothing changed. An amount of 0 succeeds, and the
    // level is never lowered.
    if (!p || amount < 0 || amount > m_exp) return 0;
    m_exp -= amount;
    p->SyncExp();
    FeedRanking();
    // Saved like every other change of experience, so a spend is not lost to a logout before the next gain.
    WriteShared();
    p->GetDBMgr().SetDirtyFlag(SPDB_TOPDATA, 1);
    return 1;
}

// ---- level-ups ----

void SPlayerExp::LevelUp() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    // Tests only the avatar and the experience. The level maximum is not looked at here, so
    // callers have to respect it themselves.
    if (!npc || m_exp < GetLvMaxExp()) return;
    const int lv = p->GetLevel();
    // Paid before the level is set, because GetLvMaxExp reads the row of the player's current
    // level. With 1300 held and 1000 needed at level 9, 300 remain and the avatar becomes level
    // 10.
    m_exp -= GetLvMaxExp();
    int next = lv + 1;
    npc->SetLevel(next < 1 ? 1 : next > 255 ? 255 : next);
    // The growth comes from the row of the level just left, which is why lv was saved before
    // SetLevel.
    SPlayerLvCfgQueyer row = Row(*p, lv);
    if (row.IsValid()) {
        // Raises a base value by the row's amount. The sum is unsigned, so an overflow wraps and
        // is not undefined.
        auto add = [npc](u32 attr, i32 d) {
            npc->SetCompoundBase(attr, static_cast<i32>(static_cast<u32>(npc->GetCompoundBase(attr)) + static_cast<u32>(d)));
        };
        auto addDot = [npc](u32 range, i32 d) {
            // Both ends of the damage range rise by the same amount, so the range moves up without
            // getting wider.
            for (u32 high = 0; high < 2; ++high)
                npc->SetDotDamage(range, high,
                                  static_cast<i32>(static_cast<u32>(npc->GetDotDamage(range, high)) + static_cast<u32>(d)));
        };
        add(SNCA_LIFEMAX, row.GetLifeUpLimit());
        add(SNCA_MANAMAX, row.GetManaUpLimit());
        add(SNCA_EXPLODE_RES, row.GetExplodeResist());
        add(SNCA_EXPLODE, row.GetExplode());
        add(SNCA_ATTR7, row.GetMinistun());
        add(SNCA_ATTR8, row.GetMnistunResist());
        addDot(0, row.GetPhyAttack());
        add(SNCA_DEFENSE0, row.GetPhyDefense());
        addDot(1, row.GetMagAttack());
        add(SNCA_DEFENSE1, row.GetMagDefense());
        add(SNCA_WEAPONENERGY_REC, row.GetWeaponEnergyRec());
        if (row.GetTalent() > 0) p->GetTalent().AddTalentRes(row.GetTalent());
        for (int i = 0; i < 3; ++i) {
            const i32 skill = row.GetSkill(i);
            // An empty slot, an id above the allowed maximum or a skill without a valid entry is
            // passed over, and the other slots are still tried.
            if (skill < 1 || skill > static_cast<i32>(ORV_SKILL_MAX_ID) || !SSkillAttrQueryer(static_cast<u32>(skill)).IsValid())
                continue;
            npc->GetSkillList()->AddSkill(static_cast<u32>(skill),
                                          static_cast<u32>(SSkillMgr::GetSkillInitStatus(static_cast<u32>(skill))));
        }
        if (row.GetLvUpStatus() != 0) p->AddStatus(static_cast<u32>(row.GetLvUpStatus()));
    }
    // Called last, when the new level, attributes, skills and status are all in place.
    p->OnLevelUp(npc->GetLevel());
}

void SPlayerExp::ReqLevelUp() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    if (p->GetAntienthral().GetState() == SATS_ZERO) {
        p->SendChatSysMsg(kNoGainString, 2000);
        return;
    }
    const i32 cond = SGetPlayerComVar(PCV_PLAYER_COMMON_LVUP_COND_STATUS);
    // A setting of 0 or less means there is no common condition.
    if (cond > 0 && p->TestStatusPrecond(static_cast<u32>(cond), 0, 0) == 0) return;
    if (!CanLevelUp()) return;
    const i64 before = m_exp;
    // One request raises one level, even if the experience would cover more.
    LevelUp();
    if (m_exp != before) p->SyncExp();
}

void SPlayerExp::LevelUpTo(int target) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    i32 open = SGetPlayerComVar(PCV_PLAYER_OPEN_MAX_LEVEL);
    // The target is cut to the open maximum here because LevelUp does not test it.
    if (target > open) target = open;
    const int lv = p->GetLevel();
    if (target <= lv) return;
    for (int i = 0; i < target - lv; ++i) {
        // Tops up just what the current level lacks; with enough already held, nothing is added.
        // Where DirectAddExp has raised the level by itself, the LevelUp below returns if the rest
        // does not cover the next one.
        i64 needed = GetLvMaxExp() - m_exp;
        if (needed > INT32_MAX) DirectAddExp(INT32_MAX, SPEAR_LEVELUPTO, 0);
        else if (needed >= 1) DirectAddExp(static_cast<int>(needed), SPEAR_LEVELUPTO, 0);
        LevelUp();
    }
}

// ---- history ----

void SPlayerExp::SkillLvUpContributeHistroy(long long a, long long b) {
    if (a == 0 && b == 0) return;
    m_histA = static_cast<i64>(static_cast<u64>(m_histA) + static_cast<u64>(a));
    m_histB = static_cast<i64>(static_cast<u64>(m_histB) + static_cast<u64>(b));
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    i32 status = SGetPlayerComVar(PCV_PLAYER_HISTROYCHG_EVENT);
    // Both 0 and -1 stand for no status to add.
    if (p->GetNpc() && status != 0 && status != -1) p->AddStatus(static_cast<u32>(status));
    p->GetDBMgr().SetDirtyFlag(SPDB_TOPDATA, 1);
    // Only marks the change. The power calculation and the sends wait for SyncHistroy, so several
    // contributions can share one update.
    m_histChanged = 1;
}

i32 SPlayerExp::CalcHistroy() const {
    // The exponents are configured in hundredths. With both at 50, totals of 400 and 900 give (20
    // + 30) x 10 = 500.
    const float pa = static_cast<float>(SGetPlayerComVar(PCV_PLAYER_HISTROY_PARAM_A)) / 100.0f;
    const float pb = static_cast<float>(SGetPlayerComVar(PCV_PLAYER_HISTROY_PARAM_B)) / 100.0f;
    const double a = static_cast<double>(static_cast<i32>(static_cast<u32>(m_histA)));
    const double b = static_cast<double>(static_cast<i32>(static_cast<u32>(m_histB)));
    double v = (std::pow(a, static_cast<double>(pa)) + std::pow(b, static_cast<double>(pb))) * 10.0;
    // A negative base with a fractional exponent gives NaN; out-of-range values are clamped rather than
    // converted with undefined behaviour.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<i32>(v);
}

void SPlayerExp::SyncHistroy() {
    if (!m_histChanged) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    // Calculated once, so the ranking, the shared data and the client all receive the same number.
    m_histroy = CalcHistroy();
    p->GetRankAgent().SetScore(2, m_histroy);
    if (SCWPlayerShrData* sh = p->GetShrData()) sh->ChgWorldShrIData(SPSW_EXP_HISTORY, m_histroy);
    SendHistroy(*p, m_histroy);
    // Cleared only after everything is sent; a call that finds no player returns earlier and
    // leaves the change waiting.
    m_histChanged = 0;
}

// ---- mirrors ----

void SPlayerExp::WriteShared() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SCWPlayerShrData* sh = p ? p->GetShrData() : nullptr;
    if (!sh) return;
    // The shared data takes 32-bit values, so the total is split in two. 4294967301 is stored as
    // low 5 and high 1, and a reader must take the low half as unsigned when joining them.
    u64 e = static_cast<u64>(m_exp);
    sh->ChgWorldShrIData(SPSW_EXP_LOW, static_cast<i32>(static_cast<u32>(e)));
    sh->ChgWorldShrIData(SPSW_EXP_HIGH, static_cast<i32>(static_cast<u32>(e >> 32)));
}

void SPlayerExp::FeedRanking() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    p->GetRankAgent().SetScore(8, static_cast<i32>(static_cast<u32>(static_cast<u64>(m_exp))), 6);
}
