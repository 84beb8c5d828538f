/*
 * Runs a ride from creation through levelling, feeding, revival and skill study to the bonuses,
 * skills and passenger seat it gives its rider. State sits in unary and compound arrays whose
 * setters flag real changes; the tick in Active sends the flagged entries and uploads changed
 * scores. Training alters the inputs first and then calls RefreshBaseAttr, which recomputes the
 * attack values and scores from them. Apply and DeApply must be paired, since the amounts given to
 * the rider are remembered between them. The store at the end hands out ids and memory blocks, so
 * a ride from Require goes back through Abandon.
 */
#include "world/pet/ride.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_procedure.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "platform/uuid.h"
#include "logging/logic_loger.h"
#include "world/combat/numeric.h"
#include "world/combat/skilltemplate.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_msg.h"
#include "world/item/itemcfg.h"
#include "world/item/itemtemplate.h"
#include "world/statistic/world_statistic.h"
#include "world/npc/npc.h"
#include "world/pet/pet_cfgs.h"
#include "world/pet/ride_list.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"

namespace {

constexpr i32 kRideSkillSwitchSlot = 6666;
constexpr i32 kSeatFarSq = 268435456;  // 16384 logic units
constexpr int kStrSeatTaken = 2096;
constexpr int kStrTooFar = 21;  // task message 1
constexpr u32 kFeedStatus = 2409;
constexpr u32 kStatTrainMoney = 36;
constexpr i32 kPayFeed = 158, kRmvFeed = 160, kPayRevive = 157, kRmvRevive = 161;
// ItemStrVar keys in the order itemcfg.ini declares them.
constexpr i32 kKeyReviveItem = 29, kKeyLockColourItem = 30, kKeyFeedItem = 31;

// Keeps the low 16 bits only, so 65537 is written as 1. The copy goes through memcpy because
// message fields sit at odd offsets.
void Put16(u8* p, u32 v) {
    u16 x = static_cast<u16>(v);
    std::memcpy(p, &x, 2);
}
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// The item template an ItemStrVar key names; 0 when the key is empty or does not parse.
u32 CfgItem(i32 key, SItemTemplateId& id) {
    const SItemCfg* c = SGetItemCfg();
    const char* text = c ? c->GetStr(SICS_STR, key) : nullptr;
    return text && text[0] && SItemTemplateStr2Id(text, id) ? 1 : 0;
}

u32 HeldInBox(SPlayer* p, const SItemTemplateId& id) {
    return p->CountItemInBox(id.genre, id.detailType, id.particular, id.level) > 0 ? 1 : 0;
}

u32 TakeOne(SPlayer* p, const SItemTemplateId& id, i32 reason) {
    return p->SysRmvItem(id.genre, id.detailType, id.particular, id.level, 1, reason, 0);
}

// A payment whose items could not be taken goes back to the owner, so a failed removal costs nothing.
void Refund(SPlayer* p, i32 cost, i32 reason, const char* what) {
    p->Earn(cost, reason, 0);
    char line[160];
    std::snprintf(line, sizeof line, "%s ride %s: item removal failed after payment, %d money given back\n",
                  p->GetName(), what, cost);
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 4, 1);
}

// Called only once both the money and the items are gone, so a refunded payment never enters the
// statistic.
void AddTrainMoney(i32 cost) {
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->ConcurrencyComChg(kStatTrainMoney, cost);
}

}  // namespace

// ---- creation and identity ----

u32 SRide::Init(u32 id, i32 templateId, i32 level, i32 owner, const char* uuid) {
    const SRideCfg* cfg = SGetRideCfg();
    // An unknown template fails before any field is touched.
    if (!cfg || !cfg->IsValid(templateId)) return 0;
    m_id = id;
    m_name[0] = 0;
    m_exp = 0;
    m_level = level;
    m_owner = owner;
    std::memset(m_unary, 0, sizeof m_unary);
    std::memset(m_unaryChg, 0, sizeof m_unaryChg);
    m_unaryAny = 0;
    for (auto& c : m_compound) c = SCompoundVar();
    std::memset(m_compoundChg, 0, sizeof m_compoundChg);
    m_compoundAny = 0;
    std::memset(m_applied, 0, sizeof m_applied);
    std::memset(m_basePct, 0, sizeof m_basePct);
    m_passenger.Clear();
    m_missCnt = 0;
    std::memset(m_scores, 0, sizeof m_scores);
    std::memset(m_scoreChg, 0, sizeof m_scoreChg);
    m_skills.clear();
    // Written past SetUnaryAttr, so the starting template is not flagged as a change.
    m_unary[ride_unary_template] = templateId;
    if (uuid && uuid[0]) {
        m_uuid = SLUUID(uuid);
    } else {
        SUUID u;
        if (!SUUID::Generate(u)) return 0;
        m_uuid = SLUUID(u);
    }
    m_uploadCursor = 0;
    // Active uploads once the clock is more than 60000 ms past this mark, so the random part
    // spreads out the first uploads: an offset of 25000 gives a first upload after about 85
    // seconds.
    m_nextUpload = SGetMilliSecondes() + SLogicRand(60000);
    LoadFromeTemplate();
    return 1;
}

void SRide::LoadFromeTemplate() {
    SetName(Cfg() ? Cfg()->GetText(GetTemplateId(), ride_name) : "");
    // Level -1 asks for the template's starting level; other values are kept as given.
    if (m_level == -1) m_level = Tpl(ride_lv);
    SetCompoundAttr(ride_compound_lifemax, compound_base_idx, SGetPlayerComVar(PCV_PLAYER_INSTANCE_RIDE_MAX_STRENGTH));
    // The maximum has to be set first, because the starting life is read back from it.
    SetUnaryAttr(ride_unary_life, m_compound[ride_compound_lifemax].Get(compound_current_idx));
}

void SRide::Unit() {
    m_unary[ride_unary_template] = 0;
    m_owner = -1;
}

void SRide::SetName(const char* name) {
    if (!name) return;
    // Longer names are cut; strncpy does not terminate a cut copy, so the last byte is set by
    // hand.
    std::strncpy(m_name, name, sizeof m_name - 1);
    m_name[sizeof m_name - 1] = 0;
}

void SRide::Rename(const char* name) {
    if (!name || !name[0]) return;
    SetName(name);
    if (SPlayer* p = Owner()) SPlayerClientCall("RideRename").Val(m_id).Val(static_cast<const char*>(m_name)).SendTo(p);
}

// Sends the change at once instead of waiting for Active. The attack values are not recomputed
// here; ReGen does that by calling Gen afterwards.
void SRide::ChgTemplateId(i32 templateId) {
    SetUnaryAttr(ride_unary_template, templateId);
    SyncUnaryAttr();
}

// An equal value leaves the flags alone, so nothing is sent for it. The index is unsigned, so a
// negative one becomes huge and fails the range check.
void SRide::SetUnaryAttr(u32 i, i32 v) {
    if (i >= ride_unary_num || m_unary[i] == v) return;
    m_unary[i] = v;
    m_unaryChg[i] = 1;
    m_unaryAny = 1;
}

// The flag is kept per attribute and not per member: a change of the base also makes PackCompound
// send the current value.
void SRide::SetCompoundAttr(u32 i, u32 member, i32 v) {
    if (i >= ride_compound_num || member >= compound_memnum || m_compound[i].Get(member) == v) return;
    m_compound[i].Set(member, v);
    m_compoundChg[i] = 1;
    m_compoundAny = 1;
}

void SRide::SetScore(u32 i, i32 v) {
    if (i >= static_cast<u32>(kScores) || m_scores[i] == v) return;
    m_scores[i] = v;
    m_scoreChg[i] = 1;
}

void SRide::ModLife(i32 delta) {
    // The sum is 64-bit so that a large delta cannot overflow. The lower bound is applied last, so
    // life never ends below 0 even if the maximum is negative.
    i64 v = static_cast<i64>(GetLife()) + delta;
    const i32 top = m_compound[ride_compound_lifemax].Get(compound_current_idx);
    if (v > top) v = top;
    if (v < 0) v = 0;
    SetUnaryAttr(ride_unary_life, static_cast<i32>(v));
}

// ---- template reads ----

SPlayer* SRide::Owner() const { return SGetPlayerByIndex(m_owner); }

SNpc* SRide::Avatar() const {
    SPlayer* p = Owner();
    return p ? p->GetNpc() : nullptr;
}

const SRideCfg* SRide::Cfg() const { return SGetRideCfg(); }

// Gives -1 when there is no table, which is why callers test columns with > 0 or >= 0 before
// trusting them.
i32 SRide::Tpl(i32 col) const {
    const SRideCfg* c = Cfg();
    return c ? c->Get(GetTemplateId(), col) : -1;
}

i32 SRide::GetUseLv() const { return Tpl(ride_uselv); }
i32 SRide::GetBagExtend() const { return Tpl(ride_bagnum); }
i32 SRide::GetFoodType() const { return Tpl(ride_food); }

const char* SRide::GetTemplateName() const {
    const SRideCfg* c = Cfg();
    // Template id 0, the state after Unit, gives an empty text and not null.
    return c && GetTemplateId() != 0 ? c->GetText(GetTemplateId(), ride_name) : "";
}

i32 SRide::GetAttrType(i32 i) const { return i >= 0 && i < kAtkAttrs ? Tpl(ride_base_attr_0 + i) : -1; }

i32 SRide::GetAtkAttrVal(i32 i) const {
    return i >= 0 && i < kAtkAttrs ? m_compound[ride_compound_atk0 + i].Get(compound_current_idx) : 0;
}

i32 SRide::GetAtkAttrGrowP(i32 i) const { return i >= 0 && i < kAtkAttrs ? m_unary[ride_unary_grow0 + i] : 0; }

i32 SRide::CalcValueScore() const {
    // Added as unsigned, because signed overflow would be undefined; a sum that is too large
    // wraps.
    u32 sum = 0;
    for (i32 i = 0; i < kAtkAttrs; ++i) sum += static_cast<u32>(GetAtkAttrVal(i));
    return static_cast<i32>(sum);
}

// Starts from the template's own status and lets three feed stages override it. Each stage is
// three columns: the feed level needed, a value that must be positive for the stage to count, and
// the status. The last stage that matches wins, so with levels 3, 6 and 9 a feed level of 7 takes
// the second one.
i32 SRide::GetStatusId() const {
    i32 s = Tpl(ride_status_id);
    for (i32 k = 0; k < 3; ++k) {
        const i32 base = ride_rp_chg_0_lv + 3 * k;
        if (Tpl(base + 1) > 0 && GetFeedLv() >= Tpl(base)) s = Tpl(base + 2);
    }
    return s;
}

u32 SRide::ChkIsSelfSkill(u32 skillId) const {
    if (skillId < 1 || skillId > 4000) return 0;
    for (u32 s : m_skills)
        if (s == skillId) return 1;
    return 0;
}

// Ids outside 1 to 4000 are skipped and a null array just empties the list. The length is not
// limited here; the message packers stop at kMaxSkills.
void SRide::SetSkills(const u32* ids, u32 n) {
    m_skills.clear();
    for (u32 i = 0; ids && i < n; ++i)
        if (ids[i] >= 1 && ids[i] <= 4000) m_skills.push_back(ids[i]);
}

void SRide::ClearSkillList() {
    // Must come before the clear, as it walks m_skills to know what to take from the rider.
    RmvSkillToPlayer();
    m_skills.clear();
}

// The experience needed to leave the current level, from the row of the owner's profession, series
// and the ride's level. 0 means no owner or no row, and AddExp stops levelling on it.
i64 SRide::GetExpLimit() const {
    SPlayer* p = Owner();
    if (!p) return 0;
    SPlayerLvCfgQueyer q = SGetPlayerLvCfg(p->GetProf(), static_cast<i32>(p->GetAttr(SPAA_SERIES)), m_level);
    return q.IsValid() ? q.GetRideLvExp() : 0;
}

// A ride levels no further than its owner; without an owner the limit is 0.
i32 SRide::GetCurLvMax() const {
    SPlayer* p = Owner();
    return p ? p->GetLevel() : 0;
}

// Tradable only with a valid owner, no trade lock, the traded mark unset, and while it is not the
// owner's active ride.
u32 SRide::CanBeTrade() const {
    SPlayer* p = Owner();
    if (!p || !p->IsValid()) return 0;
    return m_unary[ride_unary_tradelock] <= 0 && m_unary[ride_unary_traded] == 0 &&
                   p->GetRideList().GetCurActivatedRide() != this
               ? 1
               : 0;
}

// Scores 0 to 5, the attack values, map to 50 to 55; score 6, their sum, maps to 58; others give
// -1.
i32 SRide::GetScoreIdByScoreIdx(i32 i) {
    if (i >= 0 && i < 6) return 50 + i;
    return i == 6 ? 58 : -1;
}

// ---- progress ----

void SRide::AddExp(i64 amount) {
    // A ride already above its owner's level gains nothing. One at the same level still stores
    // experience, which the loop below leaves unspent until the owner has levelled.
    SPlayer* p = Owner();
    if (!p || !p->IsValid() || m_level > GetCurLvMax()) return;
    m_exp += amount;
    p->GetDBMgr().SetDirtyFlag(SPDB_RIDE, 1);
    // One gain can pay for several levels: 250 experience against limits of 100 and then 120 gives
    // two levels and leaves 30. A limit of 0 or less ends the loop, which would otherwise go on
    // levelling for free.
    while (m_level < GetCurLvMax()) {
        const i64 limit = GetExpLimit();
        if (limit <= 0 || limit > m_exp) break;
        LvUp();
    }
    SyncExpLv();
}

void SRide::LvUp() {
    // Subtracted before the level rises, because GetExpLimit reads the row of the current level.
    m_exp -= GetExpLimit();
    ++m_level;
    SPlayer* p = Owner();
    i32 speed = 0;
    if (p) {
        SPlayerLvCfgQueyer q = SGetPlayerLvCfg(p->GetProf(), static_cast<i32>(p->GetAttr(SPAA_SERIES)), m_level);
        if (q.IsValid()) speed = q.GetRideSpeed();
    }
    // The speed of the new level's row is added to the base, so speed builds up level by level.
    // Unsigned addition avoids signed overflow.
    SetCompoundAttr(ride_compound_speed, compound_base_idx,
                    static_cast<i32>(static_cast<u32>(GetCompoundAttr(ride_compound_speed, compound_base_idx)) +
                                     static_cast<u32>(speed)));
    RefreshBaseAttr();
    if (!p) return;
    // Switches the owner's active ride off and on again, after the new values are in place.
    p->GetRideList().ExcActiveRide(nullptr);
    p->GetRideList().ExcActiveRide(this);
    if (SNpc* npc = p->GetNpc()) {
        const i32 buff = SGetPlayerComVar(PCV_PLAYER_COMMON_RIDE_LVUP_BUFFID);
        if (buff > 0) npc->GetStatusList()->AddStatus(npc->GetIndex(), static_cast<u32>(buff));
    }
}

// Computes each attack value as (growth + base) * E / 100 and then refreshes the scores. Take M
// 100, A 50, level 11, G 80, B 200, P 90 and E 110: growth is 100 * 50 * 10 / 100 = 500, times 80
// / 100 = 400; base is 200 * 100 * 90 / 10000 = 180; the result is 580 * 110 / 100 = 638. Must run
// after a change of colour, level, feed level or rolled percentages, since nothing else recomputes
// these values.
void SRide::RefreshBaseAttr() {
    const i32 colour = m_unary[ride_unary_color];
    // A colour outside 0 to 5 gives 0, which turns both the growth and the base part into 0.
    const i32 M = colour >= 0 && colour <= 5 ? SGetPlayerComVar(PCV_PLAYER_RIDE_COLOR_ATTR_P_0 + colour) : 0;
    i64 E = 100;
    const i32 feed = GetFeedLv();
    if (feed >= 1) {
        const SRideFeedCfg* f = SGetRideFeedCfg();
        // Feed level 1 uses row 0, so the bonus comes from the row below the one Feed reads for
        // the next attempt. Level 0 or a missing row keeps the neutral 100.
        if (f && feed - 1 < f->GetRowNum()) E = 100 + static_cast<i32>(f->GetInt(feed - 1, ride_feed_enhance_p));
    }
    // The template row read once for the twelve cells.
    const SRideCfg* cfg = Cfg();
    const i32 tpl = GetTemplateId();
    for (i32 i = 0; i < kAtkAttrs; ++i) {
        const i32 B = cfg ? cfg->Get(tpl, ride_base_prob_0 + i) : -1, A = cfg ? cfg->Get(tpl, ride_append_attr_0 + i) : -1;
        const i32 G = m_unary[ride_unary_grow0 + i], P = m_basePct[i];
        // The growth product wraps in 32 bits, as the stored values were made.
        const i32 raw = static_cast<i32>(static_cast<u32>(M) * static_cast<u32>(A) * static_cast<u32>(m_level - 1));
        i64 grow = raw / 100;
        grow = grow * G / 100;
        const i64 base = static_cast<i64>(B) * M * P / 10000;
        i64 v = (grow + base) * E / 100;
        // Clamped before the cast, since the 64-bit result can exceed what the attribute holds.
        if (v > 2147483647LL) v = 2147483647LL;
        if (v < -2147483647LL - 1) v = -2147483647LL - 1;
        SetCompoundAttr(ride_compound_atk0 + i, compound_base_idx, static_cast<i32>(v));
        SetScore(static_cast<u32>(i), GetAtkAttrVal(i));
    }
    // Comes after the loop because it sums the values just set.
    SetScore(6, CalcValueScore());
}

// Rolls colour, base percentages and growths. Mode 2 keeps the present colour, mode 0 takes the
// template's fixed colour when that is 0 or more, and other cases roll one.
void SRide::Gen(i32 mode) {
    if (mode != 2) {
        const i32 fixed = Tpl(ride_color);
        i32 colour = 0;
        if (fixed >= 0 && mode == 0) {
            colour = fixed;
        } else {
            i32 top = 0;
            for (i32 k = 0; k <= 5; ++k)
                if (SGetPlayerComVar(PCV_PLAYER_RIDE_COLOR_ATTR_REV_0 + k) <= m_unary[ride_unary_revive]) top = k;
            i64 sum = 0;
            for (i32 j = 0; j <= top; ++j) sum += SGetPlayerComVar(PCV_PLAYER_RIDE_COLOR_RAND_PROB_0 + j);
            const i64 r = sum > 0 ? SLogicRand(static_cast<i32>(sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum)) : 0;
            i64 run = 0;
            for (i32 j = 0; j <= top; ++j) {
                const i64 w = SGetPlayerComVar(PCV_PLAYER_RIDE_COLOR_RAND_PROB_0 + j);
                // Weighted pick over half-open ranges: weights 50, 30 and 20 cover 0 to 49, 50 to
                // 79 and 80 to 99, so r = 85 gives colour 2. With no weight at all the colour
                // stays 0.
                if (run <= r && r < run + w) {
                    colour = j;
                    break;
                }
                run += w;
            }
        }
        SetUnaryAttr(ride_unary_color, colour);
    }
    // Raises a minimum by a random part of the gap to 100: from 40, a draw of 25 gives 40 + 25 + 1
    // = 66. Minimums of 100 or more give 100.
    auto roll = [](i32 v) {
        if (100 - v > 0) v = v + static_cast<i32>(SLogicRand(100 - v)) + 1;
        return v < 100 ? v : 100;
    };
    // These percentages are kept on the server side of the ride only, whereas the growths below
    // are unary attributes and so reach the client.
    for (i32 i = 0; i < kAtkAttrs; ++i) m_basePct[i] = roll(Tpl(ride_base_rp_0 + i));
    for (i32 i = 0; i < kAtkAttrs; ++i)
        SetUnaryAttr(ride_unary_grow0 + static_cast<u32>(i), roll(Tpl(ride_append_min_attr_0 + i)));
    RefreshBaseAttr();
}

// Draws another template from the ride's group by weight. The ride keeps its template when it has
// no group, the group has fewer than two entries, the draw gives the same one, or the bag sizes
// differ.
void SRide::ReTemplate() {
    const SRideCfg* c = Cfg();
    if (!c) return;
    const i32 g = Tpl(ride_group_id);
    if (g <= 0) return;
    const std::vector<SRideGroupSetting>* list = c->GetGroupSettings(g);
    if (!list || list->size() < 2) return;
    i64 total = 0;
    for (const auto& e : *list) total += e.weight;
    const i64 r = SLogicRand(static_cast<i32>(total > 0x7FFFFFFF ? 0x7FFFFFFF : total));
    u32 pick = list->back().templateId;
    i64 run = 0;
    for (const auto& e : *list) {
        run += e.weight;
        // With weights 10 and 30, r = 9 takes the first entry and r = 10 the second. The last
        // entry, set above, is the fallback.
        if (r < run) {
            pick = e.templateId;
            break;
        }
    }
    if (static_cast<i32>(pick) == GetTemplateId()) return;
    // A template with another bag size is refused, so a revival never changes the ride's bag
    // capacity.
    if (c->Get(static_cast<i32>(pick), ride_bagnum) != GetBagExtend()) return;
    ChgTemplateId(static_cast<i32>(pick));
}

void SRide::RandomSkill(i32 prof) {
    if (SGetCenterComShrData(kRideSkillSwitchSlot) == 0 || prof < 0 || prof > 4) return;
    // Cleared before the tables are read, so each return below leaves the ride without skills.
    m_skills.clear();
    const SRideSkillGrpCfg* grp = SGetRideSkillGrpCfg();
    const SRideSkillCfg* skills = SGetRideSkillCfg();
    if (!grp || !skills) return;
    const i32 g = Tpl(ride_skill_groupid);
    const i32 count = grp->RandomSkillCnt(g);
    if (count < 1) return;
    u32 out[kMaxSkills] = {};
    const i32 n = skills->RandomRideSkill(static_cast<u32>(prof), g, out, kMaxSkills, count);
    // A count outside 1 to kMaxSkills is ignored, since it could not describe what is in out.
    if (n >= 1 && n <= static_cast<i32>(kMaxSkills)) m_skills.insert(m_skills.end(), out, out + n);
}

// ---- training ----

i32 SRide::GetFeedSucExtraRate() const {
    const SRideFeedCfg* f = SGetRideFeedCfg();
    const i32 L = GetFeedLv();
    if (!f || L < 0 || L >= f->GetRowNum()) return 0;
    const i64 cap = f->GetInt(L, ride_feed_failed_max);
    return cap > 0 ? static_cast<i32>(static_cast<i64>(m_unary[ride_unary_feedfail]) * 10 / cap) : 0;
}

i32 SRide::GetFeedSucRate() const {
    const SRideFeedCfg* f = SGetRideFeedCfg();
    const i32 L = GetFeedLv();
    // The row is that of the current level, so a ride past the last row has no further step, and
    // Feed refuses it too.
    if (!f || L < 0 || L >= f->GetRowNum()) return 0;
    return SSatAttr(f->GetInt(L, ride_feed_suc_rate) + GetFeedSucExtraRate());
}

// One training attempt. Returns 1 once money and food are spent, whether the attempt won or not,
// and 0 when nothing was spent; the outcome itself goes to the client.
u32 SRide::Feed(u32& figureChanged) {
    figureChanged = 0;
    const SRideFeedCfg* f = SGetRideFeedCfg();
    SPlayer* p = Owner();
    const i32 L = GetFeedLv();
    if (!f || !p || L < 0 || L >= f->GetRowNum()) return 0;
    const i64 cost = f->GetInt(L, ride_feed_money_cost);
    if (cost < 0 || cost > static_cast<i64>(p->GetMoneyInBox())) return 0;
    SItemTemplateId food{};
    // Money and food are both checked before paying, so the refund below is needed only if the
    // removal itself fails.
    if (!CfgItem(kKeyFeedItem, food) || !HeldInBox(p, food)) return 0;
    const i32 money = static_cast<i32>(cost);
    if (!p->Pay(money, kPayFeed, 0)) return 0;
    if (!TakeOne(p, food, kRmvFeed)) {
        Refund(p, money, kPayFeed, "feed");
        return 0;
    }
    AddTrainMoney(money);
    // Read before the failure count changes, because the count is part of the rate.
    const bool won = GetFeedSucRate() >= static_cast<i32>(SLogicRand(100));
    if (won) {
        SetUnaryAttr(ride_unary_feedlv, L + 1);
        // Failures count for one level only; the next level starts again without their bonus.
        SetUnaryAttr(ride_unary_feedfail, 0);
        RefreshBaseAttr();
    } else {
        const i64 cap = f->GetInt(L, ride_feed_failed_max);
        const i64 n = static_cast<i64>(m_unary[ride_unary_feedfail]) + 1;
        // Held at the row's cap, which keeps the bonus in GetFeedSucExtraRate at 10 or less.
        SetUnaryAttr(ride_unary_feedfail, static_cast<i32>(n < cap ? n : cap));
    }
    SPlayerClientCall("OnRideFeed").Val(won ? 1u : 0u).SendTo(p);
    for (i32 k = 0; k < 3; ++k)
        if (GetFeedLv() == Tpl(ride_rp_chg_0_lv + 3 * k)) figureChanged = 1;
    if (!won) return 1;
    if (SNpc* npc = p->GetNpc())
        npc->GetStatusList()->AddStatus(npc->GetIndex(), kFeedStatus, 0, 0, static_cast<u32>(GetColor()),
                                        static_cast<u32>(GetFeedLv()));
    p->GetDBMgr().SetDirtyFlag(SPDB_RIDE, 1);
    return 1;
}

// Pays for a revival and rolls the ride anew. Mode 2 keeps the colour and needs a second item for
// it. Returns 0 with the payment given back when an item cannot be taken.
u32 SRide::ReGen(i32 mode) {
    SPlayer* p = Owner();
    if (!p) return 0;
    const i32 cost = SGetPlayerComVar(PCV_PLAYER_RIDE_REGEN_COST);
    if (cost < 0 || static_cast<u32>(cost) > p->GetMoneyInBox()) return 0;
    SItemTemplateId item{}, lock{};
    if (!CfgItem(kKeyReviveItem, item) || !HeldInBox(p, item)) return 0;
    // Both items are looked for before any money moves.
    if (mode == 2 && (!CfgItem(kKeyLockColourItem, lock) || !HeldInBox(p, lock))) return 0;
    if (!p->Pay(cost, kPayRevive, 0)) return 0;
    if (!TakeOne(p, item, kRmvRevive)) {
        Refund(p, cost, kPayRevive, "revival");
        return 0;
    }
    if (mode == 2 && !TakeOne(p, lock, kRmvRevive)) {
        // The revival item already went: it comes back (bound, as a copy cannot say how it was held).
        p->SysAddItem(item.genre, item.detailType, item.particular, item.level, 1, 0, kRmvRevive, 0, 1, 0, 0, -1, -1,
                      -1);
        Refund(p, cost, kPayRevive, "revival");
        return 0;
    }
    AddTrainMoney(cost);
    // Must precede Gen, which reads its colour and minimums from the template the ride has by
    // then.
    ReTemplate();
    Gen(mode);
    // Counted after Gen, so this roll's colours were bounded by the earlier revivals only.
    m_unary[ride_unary_revive] += 1;
    SPlayerClientCall("OnRideRevive").SendTo(p);
    return 1;
}

// Learns a skill, either in a new place or over an old one. A keepSkillId the ride really has is
// protected from replacement; an unknown one counts as none.
void SRide::StudySkill(u32 skillId, u32 keepSkillId) {
    SPlayer* p = Owner();
    if (SGetCenterComShrData(kRideSkillSwitchSlot) == 0 || !p || !p->IsValid() || skillId < 1 || skillId > 4000 ||
        !p->GetNpc())
        return;
    const u32 keep = ChkIsSelfSkill(keepSkillId);
    const u32 n = GetSkillCount() < kMaxSkills ? GetSkillCount() : kMaxSkills;
    const bool active = p->GetRideList().GetCurActivatedRide() == this;
    // The rider loses the old skills while m_skills still lists them; after the change the new
    // list is given. Swapping the order would leave a replaced skill on the rider.
    if (active) RmvSkillToPlayer();
    const SRideCommonCfg* cfg = SGetRideCommonCfg();
    // A protected skill lowers the place count used for the chance by one: with 4 skills and one
    // kept, the chance for 3 is read.
    const i32 open = cfg ? cfg->GetOpenGridpPro(static_cast<i32>(keep ? n - 1 : n)) : 0;
    // With ten skills held there is no room to add, so a replacement is the only possible result.
    if (open > static_cast<i32>(SLogicRand(100)) && n <= 9) {
        m_skills.push_back(skillId);
    } else {
        i32 weights[kMaxSkills] = {};
        i64 sum = 0;
        for (u32 k = 0; k < n; ++k) {
            SSkillAttrQueryer q(m_skills[k]);
            // Skipped skills keep weight 0 and so cannot be drawn below.
            if (!q.IsValid() || (keep && m_skills[k] == keepSkillId)) continue;
            const i32 w = cfg ? cfg->GetReplaceSkillWeight(q.Int(skill_attr_lv)) : 0;
            weights[k] = w > 0 ? w : 0;
            sum += weights[k];
        }
        // When no skill can be replaced, for instance if the only one is protected, the list stays
        // as it was.
        if (sum > 0) {
            const i64 r = SLogicRand(static_cast<i32>(sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum));
            i64 run = 0;
            for (u32 k = 0; k < n; ++k) {
                if (!weights[k]) continue;
                run += weights[k];
                if (r < run) {
                    m_skills[k] = skillId;
                    break;
                }
            }
        }
    }
    if (active) AddSkillToPlayer();
    SyncSkillList();
    SPlayerClientCall("RSStudy").Val(skillId).SendTo(p);
}

// ---- the rider ----

void SRide::Apply() {
    SNpc* npc = Avatar();
    if (!npc) return;
    for (i32 i = 0; i < kAtkAttrs; ++i) {
        m_applied[i] = GetAtkAttrVal(i);
        SNpcNumeric::Modify(npc, GetAttrType(i), m_applied[i]);
    }
    AddSkillToPlayer();
}

void SRide::DeApply() {
    SNpc* npc = Avatar();
    if (!npc) return;
    for (i32 i = 0; i < kAtkAttrs; ++i) {
        SNpcNumeric::Modify(npc, GetAttrType(i), -m_applied[i]);
        // Zeroed so that a repeated DeApply subtracts nothing.
        m_applied[i] = 0;
    }
    UnSeetAll();
    RmvSkillToPlayer();
}

void SRide::AddSkillToPlayer() {
    if (SNpc* npc = Avatar())
        for (u32 s : m_skills) npc->GetSkillList()->AddSkill(s, 2);
}

// Works from the present m_skills, so it has to run before the list is changed or cleared.
void SRide::RmvSkillToPlayer() {
    if (SNpc* npc = Avatar())
        for (u32 s : m_skills) npc->GetSkillList()->RemoveSkill(s);
}

// Takes a player's character as passenger. The same passenger again is refused silently, another
// one is told the seat is taken, and a refusal for distance is told to the ride's owner.
u32 SRide::Seat(SNpc* npc) {
    if (!npc || npc->GetID() == m_passenger.GetID()) return 0;
    if (m_passenger.GetID() != 0) {
        if (SPlayer* other = npc->GetPlayer()) SWorldSendSysMsg(other->GetIndex(), kStrSeatTaken, nullptr);
        return 0;
    }
    SNpc* rider = Avatar();
    if (!rider) return 0;
    // 64-bit, because squares of differences above 46340 no longer fit in 32 bits. Offsets of
    // 10000 and 12000 give 244000000 and pass; 10000 and 13000 give 269000000 and are too far.
    const i64 dx = static_cast<i64>(rider->GetPos().x) - npc->GetPos().x;
    const i64 dy = static_cast<i64>(rider->GetPos().y) - npc->GetPos().y;
    const i64 dz = static_cast<i64>(rider->GetPos().z) - npc->GetPos().z;
    if (dx * dx + dy * dy + dz * dz > kSeatFarSq) {
        SWorldSendSysMsg(m_owner, kStrTooFar, nullptr);
        return 0;
    }
    if (npc->IsActionBusy() || npc->IsDead() || !npc->GetPlayer()) return 0;
    npc->ForceCatched(rider, 0, 1);
    m_passenger.Set(npc);
    // The misses belong to one seating, so a new passenger starts at 0.
    m_missCnt = 0;
    return 1;
}

void SRide::UnSeet(SNpc* npc) {
    // Only the seated passenger can be released; other characters are left alone.
    if (!npc || m_passenger.GetID() == 0 || npc->GetID() != m_passenger.GetID()) return;
    npc->CancelCatched(0);
    m_passenger.Clear();
}

void SRide::UnSeetAll() {
    SNpc* rider = Avatar();
    if (!rider) return;
    // The passenger is released only if still valid in the rider's map, but the seat is emptied in
    // either case.
    if (m_passenger.IsValidInMap(rider->GetMap()))
        if (SNpc* n = m_passenger.Get()) n->CancelCatched(0);
    m_passenger.Clear();
}

void SRide::SeetChkValid() {
    SNpc* rider = Avatar();
    if (!rider || m_passenger.GetID() == 0) return;
    SNpc* n = m_passenger.Get();
    // Valid also means still held by this rider: a passenger caught by someone else counts as a
    // miss.
    const u32 valid = m_passenger.IsValidToNpc(rider->GetIndex()) && n && n->GetCatcher() == rider;
    if (valid) return;
    // Misses add up over the seating; a good tick in between does not forgive them.
    if (++m_missCnt > 4) {
        m_passenger.Clear();
        m_missCnt = 0;
    }
}

// The ride's tick: sends what changed since the last one, checks the passenger and uploads at most
// one score.
void SRide::Active() {
    if (m_unaryAny) SyncUnaryAttr();
    if (m_compoundAny) SyncCompoundAttr();
    SeetChkValid();
    const u32 now = SGetMilliSecondes();
    // The signed difference stays right when the millisecond counter wraps round.
    if (static_cast<i32>(now - (m_nextUpload + 60000)) > 0) {
        SaveScore();
        m_nextUpload = now;
    }
}

// Writes the first changed score at or after the cursor and stops, so the scores take turns. With
// the cursor at 1 and only score 3 changed, it skips 1 and 2, writes 3 and leaves the cursor at 4.
void SRide::SaveScore() {
    SPlayer* p = Owner();
    if (!p || !p->IsValid()) return;
    for (i32 k = 0; k < kScores; ++k) {
        const u32 i = m_uploadCursor;
        m_uploadCursor = (m_uploadCursor + 1) % kScores;
        if (!m_scoreChg[i]) continue;
        SDBSetPoint(GetScoreIdByScoreIdx(static_cast<i32>(i)), m_uuid.Text(), p->GetName(), GetTemplateName(),
                    nullptr, m_scores[i], 0, static_cast<char>(p->GetProf()), p->GetLevel(), nullptr, 0,
                    p->GetDBIndex());
        m_scoreChg[i] = 0;
        return;
    }
}

// ---- messages ----

u32 SRide::PackUnary(u8* buf) {
    buf[0] = 0x50;
    Put32(buf + 1, m_id);
    u32 at = 5;
    for (u32 i = 0; i < ride_unary_num; ++i) {
        if (!m_unaryChg[i]) continue;
        buf[at] = static_cast<u8>(i);
        Put32(buf + at + 1, static_cast<u32>(m_unary[i]));
        at += 5;
        m_unaryChg[i] = 0;
    }
    m_unaryAny = 0;
    return at > 5 ? at : 0;
}

// Like PackUnary but with six bytes for each entry, and only the current value is carried: two
// changes make 17 bytes.
u32 SRide::PackCompound(u8* buf) {
    buf[0] = 0x51;
    Put32(buf + 1, m_id);
    u32 at = 5;
    for (u32 i = 0; i < ride_compound_num; ++i) {
        if (!m_compoundChg[i]) continue;
        buf[at] = static_cast<u8>(i);
        buf[at + 1] = 8;
        Put32(buf + at + 2, static_cast<u32>(m_compound[i].Get(compound_current_idx)));
        at += 6;
        m_compoundChg[i] = 0;
    }
    m_compoundAny = 0;
    return at > 5 ? at : 0;
}

// The fixed layout shared by SyncAll and SendViewTo, told apart by the first byte.
void SRide::PackBody(u8* buf, u8 first) const {
    // Zeroing first leaves unused skill places at 0 and the byte after the name as its terminator.
    std::memset(buf, 0, kAllMsgLen);
    buf[0] = first;
    Put32(buf + 1, m_id);
    Put16(buf + 5, static_cast<u32>(GetTemplateId()));
    std::memcpy(buf + 7, &m_exp, 8);
    Put32(buf + 15, static_cast<u32>(m_level));
    std::memcpy(buf + 19, m_name, 31);
    // Life travels as 16 bits and the counters below as single bytes, so only their low bits are
    // sent.
    Put16(buf + 51, static_cast<u32>(GetLife()));
    buf[53] = static_cast<u8>(m_unary[ride_unary_color]);
    buf[54] = static_cast<u8>(m_unary[ride_unary_feedlv]);
    buf[55] = static_cast<u8>(m_unary[ride_unary_revive]);
    Put16(buf + 56, static_cast<u32>(m_unary[ride_unary_feedfail]));
    buf[58] = static_cast<u8>(m_unary[ride_unary_traded]);
    for (i32 i = 0; i < kAtkAttrs; ++i) buf[59 + i] = static_cast<u8>(m_unary[ride_unary_grow0 + i]);
    for (u32 i = 0; i < ride_compound_num; ++i)
        Put32(buf + 65 + 4 * i, static_cast<u32>(m_compound[i].Get(compound_current_idx)));
    for (u32 i = 0; i < kMaxSkills && i < m_skills.size(); ++i) Put16(buf + 97 + 2 * i, m_skills[i]);
}

// The length depends on the count: three skills take 6 + 4 * 3 = 18 bytes. Ids are 32-bit here but
// 16-bit in PackBody.
u32 SRide::PackSkills(u8* buf) const {
    const u32 n = m_skills.size() < kMaxSkills ? static_cast<u32>(m_skills.size()) : kMaxSkills;
    buf[0] = 0x53;
    Put32(buf + 1, m_id);
    buf[5] = static_cast<u8>(n);
    for (u32 i = 0; i < n; ++i) Put32(buf + 6 + 4 * i, m_skills[i]);
    return 6 + 4 * n;
}

void SRide::SyncUnaryAttr() {
    // Room for the case where all attributes changed at once.
    u8 buf[5 + 5 * ride_unary_num];
    const u32 n = PackUnary(buf);
    if (SPlayer* p = Owner(); p && n) p->SendMsgToClient(buf, n, 0);
}

void SRide::SyncCompoundAttr() {
    u8 buf[5 + 6 * ride_compound_num];
    const u32 n = PackCompound(buf);
    if (SPlayer* p = Owner(); p && n) p->SendMsgToClient(buf, n, 0);
}

void SRide::SyncAll() {
    SPlayer* p = Owner();
    if (!p) return;  // nobody to tell (a list being read without its player)
    u8 buf[kAllMsgLen];
    PackBody(buf, 0x52);
    p->SendMsgToClient(buf, kAllMsgLen, 0);
}

void SRide::SyncSkillList() {
    SPlayer* p = Owner();
    if (!p || !p->IsValid()) return;
    u8 buf[6 + 4 * kMaxSkills];
    p->SendMsgToClient(buf, PackSkills(buf), 0);
}

void SRide::SyncExpLv() {
    if (SPlayer* p = Owner())
        SPlayerClientCall("RideExp").Val(m_id).Val(m_level).Val(static_cast<u32>(m_exp)).SendTo(p);
}

void SRide::SendViewTo(u32 viewerId) {
    u8 buf[kViewMsgLen];
    PackBody(buf, 0x54);
    // The view is the common body with the viewer's id added behind it.
    Put32(buf + kAllMsgLen, viewerId);
    if (SPlayerSet* set = SGetPlayerSet()) set->SendPackToPlayer(viewerId, buf, kViewMsgLen, 0);
}

// ---- the store ----

namespace {

SMiniBlockSafeAlloc g_RideStore;
// As u32 the ids start near 4294966296 and climb by one, so they reach 0 after about a thousand
// rides.
std::atomic<i32> g_RideIds{-1000};

}  // namespace

u32 SRideStore::Init() { return InitSlots(static_cast<i32>(SGetMaxPlayerNum()) * kPerPlayer); }

u32 SRideStore::InitSlots(i32 rides) {
    // At least one block is asked for, even when the player limit gives 0 or less.
    if (rides < 1) rides = 1;
    return g_RideStore.Create(static_cast<i32>(sizeof(SRide)), rides) ? 1 : 0;
}

void SRideStore::Unit() { g_RideStore.Clear(); }

SRide* SRideStore::Require(u32& id) {
    do {
        // The atomic step gives each caller its own number, and 0 is passed over so that no ride
        // gets it.
        id = static_cast<u32>(SAtomExchangeAdd(&g_RideIds, 1));
    } while (id == 0);
    void* block = g_RideStore.Alloc();
    // Built in place in the store's block; null when the store is full, though the id is used up
    // by then.
    return block ? new (block) SRide : nullptr;
}

void SRideStore::Abandon(SRide* ride) {
    if (!ride) return;
    // The destructor is called by hand because Free takes back raw memory only; it must run first,
    // while the block still belongs to the ride.
    ride->~SRide();
    g_RideStore.Free(ride);
}

i32 SRideStore::GetUsedCount() { return g_RideStore.GetUsedCount(); }
