// A center league's upkeep: the hourly charge of a formal league, the level it loses when it cannot keep up,
// the catch-up for the hours it spent withdrawn and the forecast of when its upkeep runs out. Every product
// and sum is taken in 64 bits and saturated to int32 before it is stored, so a large table value cannot wrap.
#include <algorithm>
#include <limits>
#include <string>

#include "center/society/center_leagueobj.h"
#include "core/cfg_list.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/tab_config.h"
#include "logging/logic_loger.h"
#include "records/league_cfgs.h"

namespace {

// ChkScale hands this to SetDeleteTime after taking a level.
constexpr u32 kNever = 0xFFFFFFFFu;
// Seconds, in 64 bits so that hours times kHour is not computed in 32.
constexpr i64 kHour = 3600;
// Gold above this many base hours pays the normal upkeep.
constexpr i64 kNormalReserveHours = 48;
constexpr i32 kOnlineShares = 5;
// Skill tables of the center list: the runtime table's research need, the template's highest level.
constexpr i32 kRtNeedCol = 14, kTplMaxLvCol = 250;

// Clamps instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would give a
// negative number.
i32 Sat(i64 v) {
    return static_cast<i32>(std::clamp<i64>(v, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

// Without the config the value is 0, so bonuses and losses built on it drop out.
i32 Common(i32 key) {
    const SLeagueCfg* c = SGetLeagueCfg();
    return c ? c->Common(key) : 0;
}
i32 Maintain(i32 key) {
    const SLeagueCfg* c = SGetLeagueCfg();
    return c ? c->Get(SLCS_MAINTAIN, key) : 0;
}
// Popularity change of online share i, and the share's exclusive upper limit in percent.
i32 ShareChange(i32 i) { return Maintain(i); }
// The maintain table holds the five changes at keys 0 to 4 and their limits at keys 5 to 9, so
// share 2 has its limit at key 7.
i32 ShareLimit(i32 i) { return Maintain(kOnlineShares + i); }

// The hours the gold pays from g: n at normal upkeep (only the gold above the 48-hour base reserve), then b
// at base upkeep, at most hours in all.
struct SPaidHours {
    i64 n = 0, b = 0;
};
// Needs base and normal nonzero, since both divide; the callers check that. With base 100, normal
// 300, 6000 gold and 20 hours, the reserve is 4800, so n = 1200 / 300 = 4 and b = min(4800 / 100,
// 16) = 16.
SPaidHours PaidHours(i64 g, i64 base, i64 normal, i64 hours) {
    SPaidHours p;
    const i64 reserve = base * kNormalReserveHours;
    // The division rounds down, so an hour that would dip into the reserve counts as a base hour.
    p.n = g > reserve ? (g - reserve) / normal : 0;
    if (p.n >= hours) {
        p.n = hours;
        p.b = 0;
    } else {
        p.b = std::min((g - p.n * normal) / base, hours - p.n);
    }
    return p;
}

}  // namespace

// 0 without the config; the functions that divide by it test for that first.
i32 SCLeagueObj::GetBaseMaintainGold() const {
    const SLeagueCfg* c = SGetLeagueCfg();
    return c ? c->GetBaseMaintainGold(m_unary[league_unary_level]) : 0;
}

i32 SCLeagueObj::GetNormalMaintainGold() const {
    const SLeagueCfg* c = SGetLeagueCfg();
    if (!c) return 0;
    // Building 0 (the league's own level) is paid by the base upkeep already.
    i64 sum = 0;
    for (i32 b = 1; b <= 5; ++b) sum += GetBuildLevel(b);
    return c->GetNormalMaintainGold(m_unary[league_unary_level], Sat(sum));
}

// The comparison is strict: at a base of 100, 4800 gold still pays the base upkeep and 4801 the
// normal one.
u32 SCLeagueObj::CanBeNormalMaintain() const {
    return m_unary[league_unary_gold] > static_cast<i64>(GetBaseMaintainGold()) * kNormalReserveHours ? 1 : 0;
}

// Charges one hour, and only to a league in state 1. Prosperity and popularity change first, then
// gold, then the texts go out, and ChkScale comes last, so the texts show the values before any
// level loss.
void SCLeagueObj::DoMaintain() {
    if (m_unary[league_unary_state] != 1) return;
    // A fixed part plus a part per level of building 3: with 5 per level, 10 fixed and level 3,
    // the hour costs 25 prosperity.
    const i64 lost = static_cast<i64>(Common(LCV_league_prosperitycfg0)) * GetBuildLevel(3) +
                     Common(LCV_league_prosperitycfg1);
    SetUnaryAttr(league_unary_prosperity, Sat(m_unary[league_unary_prosperity] - lost));

    const i32 members = m_unary[league_unary_memcnt];
    // Guards the division below against an empty league.
    if (members >= 1) {
        // Rounds down: 7 of 30 members online is 23 percent.
        const i64 share = static_cast<i64>(m_unary[league_unary_online]) * 100 / members;
        for (i32 i = 0; i < kOnlineShares; ++i) {
            // The first limit above the share decides. With limits 20 and 40, a share of 20 falls
            // to the second entry. When no limit is above the share, popularity stays as it is.
            if (ShareLimit(i) <= share) continue;
            SetUnaryAttr(league_unary_popularity,
                         Sat(static_cast<i64>(m_unary[league_unary_popularity]) + ShareChange(i)));
            break;
        }
    }

    const i32 base = GetBaseMaintainGold();
    const SLeagueBuildSet* builds = SGetLeagueBuildSet();
    i32 code = 82;
    i32 research = 0;
    // Judged on the gold before the charge, and it also picks the text: 83 after a normal hour, 82
    // after a base hour.
    if (CanBeNormalMaintain()) {
        code = 83;
        SetUnaryAttr(league_unary_gold, Sat(static_cast<i64>(m_unary[league_unary_gold]) - GetNormalMaintainGold()));
        // Refilled to the limit of building 4, not added to what is left.
        SetUnaryAttr(league_unary_resource, builds ? builds->GetResourceLmt(GetBuildLevel(4)) : 0);
        RefShopItemCnt();
        research = builds ? builds->GetDiscuss(GetBuildLevel(5)) : 0;
        const i32 s = m_unary[league_unary_discussskill];
        // Points are added only while a skill from 1 to 4000 is chosen, yet the text shows the
        // hour's research either way.
        if (s >= 1 && s <= 4000) {
            SetUnaryAttr(league_unary_research, Sat(static_cast<i64>(m_unary[league_unary_research]) + research));
            ChkDiscussExp();
        }
    } else {
        // Charged without checking that the gold covers it; ChkScale judges what remains.
        SetUnaryAttr(league_unary_gold, Sat(static_cast<i64>(m_unary[league_unary_gold]) - base));
    }
    // The texts show the base upkeep even after a normal hour.
    const std::string v[6] = {std::to_string(static_cast<u32>(base)),
                              std::to_string(static_cast<u32>(m_unary[league_unary_gold])),
                              std::to_string(static_cast<u32>(m_unary[league_unary_popularity])),
                              std::to_string(static_cast<u32>(m_unary[league_unary_prosperity])),
                              std::to_string(static_cast<u32>(research)),
                              std::to_string(static_cast<u32>(m_unary[league_unary_resource]))};
    // These point into the strings of v, which must outlive the LeagueMsgTexts call. A base hour
    // leaves the research and resource slots empty.
    const char* texts[7] = {v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str(), "", "", ""};
    if (code == 83) {
        texts[4] = v[4].c_str();
        texts[5] = v[5].c_str();
    }
    Port().LeagueMsgTexts(m_id, SocietyString(code), texts);
    ChkScale();
}

// Both conditions are strict, so gold equal to the base upkeep already costs a level.
void SCLeagueObj::ChkScale() {
    if (m_unary[league_unary_popularity] > 0 && m_unary[league_unary_gold] > GetBaseMaintainGold()) return;
    // A level of 1 stays 1: the attribute check raises 0.
    SetUnaryAttr(league_unary_level, m_unary[league_unary_level] - 1);
    if (ILogicLoger* log = SGetLoger()) {
        // Logged between the level change and the bonuses: the level is the new one, while gold
        // and popularity are still what caused the loss.
        log->CommonLog(209, &m_id, nullptr, nullptr, m_unary[league_unary_level], m_unary[league_unary_gold], nullptr,
                       m_unary[league_unary_popularity], -1);
    }
    SetUnaryAttr(league_unary_gold,
                 Sat(static_cast<i64>(m_unary[league_unary_gold]) + Common(LCV_league_reducelv_addmoney)));
    SetUnaryAttr(league_unary_popularity,
                 Sat(static_cast<i64>(m_unary[league_unary_popularity]) + Common(LCV_league_reducelv_addpopularity)));
    SetDeleteTime(kNever);
}

// Replays the hours since w on local copies and writes them back at the end. Each pass covers the
// hours that gold and popularity last, then takes a level and credits the bonuses for the next
// pass.
void SCLeagueObj::OnloadChkMaintain(u32 w) {
    if (m_unary[league_unary_state] != 1) return;
    const i64 now = SUnixTimeStamp();
    // A clock set back charges nothing.
    if (now < static_cast<i64>(w)) return;
    // Only whole hours count: 7199 seconds are one hour.
    i64 hours = (now - static_cast<i64>(w)) / kHour;
    if (hours < 1) return;

    const SLeagueBuildSet* builds = SGetLeagueBuildSet();
    i64 level = m_unary[league_unary_level];
    i64 prosperity = m_unary[league_unary_prosperity];
    i64 popularity = m_unary[league_unary_popularity];
    i64 gold = m_unary[league_unary_gold];
    i64 resource = m_unary[league_unary_resource];
    i32 skill = m_unary[league_unary_discussskill];
    i64 points = m_unary[league_unary_research];
    // Taken once, before the level falls, and used for every pass.
    const i64 base = GetBaseMaintainGold(), normal = GetNormalMaintainGold();
    const i64 lostPerHour = static_cast<i64>(Common(LCV_league_prosperitycfg0)) * GetBuildLevel(3) +
                            Common(LCV_league_prosperitycfg1);
    // The lowest online share applies to every hour, as if nobody had been online.
    const i64 change = ShareChange(0);
    const i32 resourceLmt = builds ? builds->GetResourceLmt(GetBuildLevel(4)) : 0;
    const i32 restock = builds ? builds->GetMedicineRef(GetBuildLevel(2)) : 0;
    const i64 discuss = builds ? builds->GetDiscuss(GetBuildLevel(5)) : 0;
    const auto* rt = SGetCoreCfgChecked<STabConfigHelper>(SCFG_NO_POS, SCCP_SkillRtCfg);
    const auto* tpl = SGetCoreCfgChecked<STabConfigHelper>(SCFG_NO_POS, SCCP_SkillTemplate);
    // Row 0 of the table belongs to skill 1. A result of 0 turns research off in the loop.
    const i32 maxLv = tpl && skill >= 1 ? static_cast<i32>(tpl->GetInt(skill - 1, kTplMaxLvCol)) : 0;
    auto skillIt = skill >= 1 ? m_skills.find(static_cast<u32>(skill)) : m_skills.end();
    const u32 leagueSkill = skillIt != m_skills.end() ? 1 : 0;
    // -1 marks a skill the league does not have; the loop then adds no points.
    i32 skillLv = leagueSkill ? skillIt->second : -1;
    // All three are divisors below: change in popHours, the other two in PaidHours.
    if (change == 0 || normal == 0 || base == 0) return;

    // Hours the popularity lasts; not positive when it does not fall.
    auto popHours = [&] { return popularity / -change; };
    SPaidHours paid = PaidHours(gold, base, normal, hours);
    // The scarcer of gold and popularity sets the hours of this pass: if gold pays 4 and
    // popularity lasts 7, k is 4.
    i64 k = std::min(paid.n + paid.b, popHours());
    i64 h = std::min(k, hours);
    // One pass per level lost.
    while (h >= 1 && level >= 1) {
        prosperity -= lostPerHour * h;
        popularity += change * h;
        gold -= paid.b * base + paid.n * normal;
        m_shr.ChgShopItemLmtCnt(restock);
        if (skill >= 1 && skill <= 4000 && skillLv != -1 && maxLv > 0) {
            points += h * discuss;
            for (;;) {
                const i64 need = rt ? rt->GetInt(skillLv, kRtNeedCol) : 0;
                // Points equal to the need do not raise the level. A need of 0, as without the
                // table, must end the loop, which would otherwise not stop. With 250 points and a
                // need of 100 each time, two levels are gained and 50 points stay.
                if (points <= need || need <= 0) break;
                ++skillLv;
                // OnQueryMemOp finds this flag once the members are loaded and calls
                // SSOTLeagueLvUp.
                SetLeagueFlag(1, 1);
                if (skillLv >= maxLv) {
                    // At the highest level the research ends and leftover points are dropped; -1
                    // also keeps later passes from adding more.
                    skill = -1;
                    points = 0;
                    break;
                }
                points -= need;
            }
        }
        // The remaining hours are all covered, so no level is lost.
        if (hours <= k) {
            resource = resourceLmt;
            break;
        }
        if (--level <= 0) {
            resource = resourceLmt;
            break;
        }
        gold += Common(LCV_league_reducelv_addmoney);
        // With 10 hours to cover and k at 4, the next pass starts with 6 and the bonuses in hand.
        hours -= k;
        popularity += Common(LCV_league_reducelv_addpopularity);
        paid = PaidHours(gold, base, normal, hours);
        k = std::min(paid.n + paid.b, popHours());
        h = std::min(k, hours);
        resource = resourceLmt;
    }

    SetBuildLevel(0, Sat(level));
    SetUnaryAttr(league_unary_prosperity, Sat(prosperity));
    SetUnaryAttr(league_unary_popularity, Sat(popularity));
    SetUnaryAttr(league_unary_gold, Sat(gold));
    SetUnaryAttr(league_unary_resource, Sat(resource));
    SetUnaryAttr(league_unary_discussskill, skill);
    SetUnaryAttr(league_unary_research, Sat(points));
    // The worlds get the skill levels with the full sync after the load.
    if (leagueSkill) skillIt->second = skillLv;
}

// Walks down the levels, adding up how long each one lasts, and returns that moment in Unix
// seconds. Outside the forecast, in state 0 or without usable table values, it returns
// m_recycleTime unchanged.
u32 SCLeagueObj::CalDeleteTimeByMaintain() const {
    if (m_unary[league_unary_state] == 0) return m_recycleTime;
    const i64 level = m_unary[league_unary_level];
    const i64 base = GetBaseMaintainGold(), normal = GetNormalMaintainGold();
    const i64 change = ShareChange(0);
    if (change == 0 || normal == 0 || base == 0) return m_recycleTime;
    const i64 now = SUnixTimeStamp();
    if (level < 1) return static_cast<u32>(now);

    i64 gold = m_unary[league_unary_gold], popularity = m_unary[league_unary_popularity];
    i64 tn = 0, tb = 0, tp = 0;
    const i64 reserve = base * kNormalReserveHours;
    for (i64 l = 0; l < level; ++l) {
        const i64 popH = popularity / -change;
        i64 n = gold > reserve ? (gold - reserve) / normal : 0;
        i64 rem = gold - n * normal;
        // With base 100, normal 300 and 6000 gold, n is 4 and 4800 stays, which pays 48 more
        // hours: total is 52. The max keeps negative gold from giving negative hours.
        const i64 total = n + std::max<i64>(0, rem / base);
        i64 hours = 0, b = 0, cost = 0;
        if (popH < total) {
            hours = popH;
            // Popularity ends during the normal hours, so only popH of them are charged and no
            // base hour follows.
            if (n > popH) {
                n = popH;
                b = 0;
                rem = gold - popH * normal;
                cost = 0;
            } else {
                // Popularity ends during the base hours: with popH 30 and n 4, b is 26.
                b = popH - n;
                cost = base * b;
            }
        } else {
            hours = total;
            b = total - n;
            cost = base * b;
        }
        tp += hours;
        tn += n;
        tb += b;
        // rem already lacks the normal hours, so only the base hours' cost comes off. The bonus is
        // the one a level loss brings.
        gold = rem + Common(LCV_league_reducelv_addmoney) - cost;
        popularity += hours * change + Common(LCV_league_reducelv_addpopularity);
    }
    const i64 h = std::min(tn + tb, tp);
    // The moment is capped at the largest int32; with no hours left it is now.
    return static_cast<u32>(h > 0 ? Sat(now + h * kHour) : now);
}
