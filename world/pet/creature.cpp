/*
 * Runs a pet from creation to storage. Its data comes either from rolls on a template row (Init)
 * or from a stored record (InitFromRecord); later changes pass through SetUnaryAttr and
 * SetCompoundMember, which mark them for the next Active to send. SetUnaryAttr bounds a value and
 * ApplyUnary then runs its consequences, which may change further attributes, give skills to the
 * owner's avatar or make and kill the body. The owner is held as a player index that Owner()
 * resolves on each use, and SendRecord is what attaches it. SCreatureStore supplies the memory and
 * ids.
 */
#include "world/pet/creature.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/text_filter.h"
#include "logging/logic_procedure.h"
#include "platform/id_runs.h"
#include "platform/minimem_alloc.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "platform/utility.h"
#include "platform/uuid.h"
#include "world/combat/combat_modules.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/pet/creature_cfg.h"
#include "world/pet/creature_template_cfg.h"
#include "world/pet/creature_transfer.h"
#include "world/pet/pet_cfgs.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/statistic/world_statistic.h"

namespace {

// First byte of each message packed here. The second byte tells them apart: 0 full record, 1 unary
// changes, 2 compound changes, 3 skill list, 4 full record after a reset.
constexpr u8 kMsgFamily = 134;
constexpr i32 kScorePeriodS = 60;
constexpr u32 kBodyNameRow = 690;
constexpr i32 kBodyOffset = 200;
constexpr i32 kSkillCateLow = 16;
constexpr i32 kSkillCateHigh = 17;
constexpr i32 kEventUpmix = 201;
constexpr i32 kEventStudy = 202;
constexpr i32 kEventReset = 203;
constexpr i32 kMoneyReason = 127;

// Copies bytes because message fields sit at unaligned offsets; the value goes out in the
// machine's own byte order.
void Put16(u8* p, u32 v) {
    u16 x = static_cast<u16>(v);
    std::memcpy(p, &x, 2);
}
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// The argument is 64 bits wide so that a signed -1 and a large unsigned id both arrive unchanged
// and fail the range test.
u32 ValidSkill(i64 id) { return id >= 1 && id <= 4000 ? 1 : 0; }

i32 Cfg(i32 section, i32 key) { return SCreatureCfgInt(section, key); }
// The calling core's formula settings; all -1 without the table, as its keys read then.
const SCreatureFormulaCfg& Formula() {
    static const SCreatureFormulaCfg kNone;
    const SCreatureCfg* cfg = SGetCreatureCfg();
    return cfg ? cfg->Formula() : kNone;
}
i32 Common(i32 key) { return Cfg(SCCS_COMMON, key); }

// Keeps the low 32 bits instead of overflowing: 2147483648 becomes -2147483648.
i32 Wrap(i64 v) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(v))); }
// Multiplies as unsigned because signed overflow is undefined in C++; the result has the same low
// 32 bits.
i32 MulWrap(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); }

// The first candidate whose cumulative threshold passes r; strict compares with <, else with <=. Without
// branches: r is a fresh roll, so a chain of compares mispredicts on most picks.
inline i32 ThresholdPick(const i32* vals, const i32* ranges, i32 r, u32 strict, i32 none) {
    // Bit i is set when candidate i matches, and bit 5 is a sentinel that keeps the argument of
    // ctz from being zero, which would be undefined. With ranges 200, 500, 800, 950, 1000 and r =
    // 500, the strict form picks index 2 (500 < 800) and the other picks index 1 (500 <= 500).
    u32 hit = 1u << 5;
    for (i32 i = 0; i < 5; ++i) hit |= static_cast<u32>(strict ? r < ranges[i] : r <= ranges[i]) << i;
    const u32 k = static_cast<u32>(__builtin_ctz(hit));
    // Index 0 stands in when nothing matched, so the load stays inside the five candidates; the
    // result is then replaced by none.
    const i32 v = vals[k < 5 ? k : 0];
    return k < 5 ? v : none;
}

// SLogicRand(n) with the calling core looked up once for the two dozen draws of a creation; the same values
// in the same order (off a core, the process generator as SLogicRand uses it).
class SDraws {
public:
    SDraws() : m_core(static_cast<SServerCore*>(SGetCurRunnerCore())) {}
    u32 operator()(i32 n) {
        // A range of 0 yields 0 without taking a number from the generator, and it also keeps the
        // modulo below from dividing by zero.
        if (n == 0) return 0;
        return m_core ? m_core->NextRand() % static_cast<u32>(n) : SLogicRand(n);
    }

private:
    SServerCore* m_core;
};

// The template row's cells, read once for a creation; all 0 for an invalid template, as its queries read.
class SRowCells {
public:
    // Uses the row's own integer array when the queryer offers one and otherwise fills the local
    // copy. In that second case m_at points into this very object, so an instance must not be
    // copied, and pointers taken from it end with it.
    explicit SRowCells(const SCreatureTemplateQueryer& q) : m_at(q.Ints()) {
        if (m_at) return;
        for (i32 c = 0; c < SCREATURE_TEMPLATE_COLS; ++c) m_own[c] = q.IsValid() ? q.GetInt(c) : 0;
        m_at = m_own;
    }
    const i32* operator+(i32 col) const { return m_at + col; }
    const i32* Cells() const { return m_at; }
    i32 operator[](i32 col) const { return m_at[col]; }

private:
    const i32* m_at;
    i32 m_own[SCREATURE_TEMPLATE_COLS];
};

// The body's name: the string row's first "%s" takes the role name. The row is content, never a format.
std::string BodyName(const char* pattern, const char* role) {
    std::string out = pattern ? pattern : "";
    // Replaces the marker as plain text, so any other percent sign in the row or in the role name
    // stays an ordinary character.
    const size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, role ? role : "");
    if (out.size() > 1023) out.resize(1023);
    return out;
}

}  // namespace

// ---- creation and identity ----

u32 SCreature::Init(u32 id, u32 templateId) {
    // Clearing comes first because the load writes only some of the fields and relies on the rest
    // being zero. It also detaches the owner, which the caller has to set again.
    Clear(id);
    SUUID u;
    if (!SUUID::Generate(u)) return 0;
    m_uuid = SLUUID(u);
    return LoadFromTemplate(templateId);
}

u32 SCreature::InitFromRecord(u32 id, const SCreatureTransferDataV1& record) {
    Clear(id);
    SCreatureTemplateQueryer q(record.templateId);
    if (!q.IsValid()) return 0;
    m_templateId = record.templateId;
    // This is the default body; the record replaces it below when it carries an id of its own.
    m_npcTemplateId = static_cast<u32>(q.GetInt(creature_attr_base_npc_id));
    CalcMaxBaseP(q);
    SetCreatureTransfersData(record, q);
    return 1;
}

void SCreature::Clear(u32 id) {
    // Must run before the fields are reset: it needs m_owner to find the avatar and m_body to find
    // the body.
    KillSelfNpc();
    m_id = id;
    m_npcTemplateId = 0;
    m_owner = -1;
    m_templateId = 0;
    m_name[0] = 0;
    m_type = m_sex = m_baseExtra = m_fitMul = m_genius = m_growth = m_character = m_starP = 0;
    // No manual skill slot is chosen yet; 0 would already name the first slot.
    m_manualIdx = -1;
    m_skills.clear();
    std::memset(m_unary, 0, sizeof m_unary);
    for (auto& c : m_compound) c = SCompoundVar();
    std::memset(m_baseP, 0, sizeof m_baseP);
    m_maxBaseP = 0;
    std::memset(m_unaryChg, 0, sizeof m_unaryChg);
    std::memset(m_compoundChg, 0, sizeof m_compoundChg);
    m_chgPending = 0;
    m_body.Clear();
    m_overNotified = 0;
    std::memset(m_scores, 0, sizeof m_scores);
    std::memset(m_scoreChg, 0, sizeof m_scoreChg);
    m_scoreCursor = 0;
    // Spread over the minute so that pets made together do not upload together.
    m_lastScoreSave = SUnixTimeStamp() + SLogicRand(kScorePeriodS);
}

u32 SCreature::LoadFromTemplate(u32 templateId) {
    SCreatureTemplateQueryer q(templateId);
    if (!q.IsValid()) return 0;
    m_templateId = templateId;
    m_npcTemplateId = static_cast<u32>(q.GetInt(creature_attr_base_npc_id));
    m_type = q.GetInt(creature_attr_type);
    SetNameRaw(q.GetStr(creature_attr_name));
    // One row and one read of the settings for the whole creation.
    const SCreatureFormulaCfg& f = Formula();
    // Sets the rolled multipliers, the growth and the life time, which the refresh further down
    // and the owner's later checks build on.
    RandomGen(q, f);
    CalcMaxBaseP(q);
    m_unary[creature_unary_guardtype] = q.GetInt(creature_attr_guard_type);
    // Written straight into the array: SetUnaryAttr would cut the level to 0, because the level
    // limit of a pet without an owner is 0, and it would mark changes for a client that has not
    // seen the pet.
    m_unary[creature_unary_lv] = 1;
    m_unary[creature_unary_exp] = 0;
    m_unary[creature_unary_fit] = 0;
    m_unary[creature_unary_loyal] = f.maxLoyal;
    m_unary[creature_unary_state] = 0;
    m_unary[creature_unary_tradelock] = 0;
    // Has to follow the level and fit above, since both are factors of the result formula.
    RefreshCompoundAttr(q, f);
    LoadAllDescSkill(q);
    return 1;
}

void SCreature::Unit() { KillSelfNpc(); }

void SCreature::SetNameRaw(const char* name) {
    if (!name) return;
    // strncpy leaves no terminator when the source fills the buffer, so the last byte is set by
    // hand.
    std::strncpy(m_name, name, sizeof m_name - 1);
    m_name[sizeof m_name - 1] = 0;
}

void SCreature::SetName(const char* name) {
    SPlayer* p = Owner();
    if (!p || !name || !name[0] || !SIsRoleNamePass(name)) return;
    char cut[sizeof m_name] = {};
    // Cut before comparing, so a long name that shortens to the present one counts as unchanged
    // and sends nothing.
    std::strncpy(cut, name, sizeof cut - 1);
    if (std::strcmp(cut, m_name) == 0) return;
    SetNameRaw(cut);
    // The body shows the name too, so it is updated at once when it stands on the avatar's map.
    if (SNpc* body = GetSelfNpc()) body->SetAppendName(m_name);
    SPlayerClientCall("RstName").Val(m_id).Val(static_cast<const char*>(m_name)).SendTo(p);
}

i32 SCreature::GetTemplateIntVal(i32 column) const {
    SCreatureTemplateQueryer q(m_templateId);
    return q.IsValid() ? q.GetInt(column) : 0;
}

const char* SCreature::GetTemplateStrVal(i32 column) const {
    SCreatureTemplateQueryer q(m_templateId);
    return q.IsValid() ? q.GetStr(column) : "";
}

SPlayer* SCreature::Owner() const {
    // The index can outlive the player's session, hence the extra IsValid test; callers must
    // handle null.
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->IsValid() ? p : nullptr;
}

SNpc* SCreature::Avatar() const {
    SPlayer* p = Owner();
    return p ? p->GetNpc() : nullptr;
}

void SCreature::MarkDirty() const {
    if (SPlayer* p = Owner()) p->GetDBMgr().SetDirtyFlag(SPDB_CREATURE, 1);
}

void SCreature::LogEvent(i32 event, i32 number, i64 value) const {
    SPlayer* p = Owner();
    ILogicLoger* log = SGetLoger();
    if (!p || !log) return;
    SLUUID name(GetTemplateStrVal(creature_attr_name));
    log->CommonLog(event, &p->GetUUID(), &m_uuid, &name, value, number, nullptr, m_templateId, p->GetDBIndex());
}

// ---- attributes ----

void SCreature::SetUnaryAttr(i32 attr, i32 value) {
    // An unchanged value ends here, before any rule runs, so setting the present state again
    // neither repeats the activation checks nor adds the skills twice.
    if (attr < 0 || attr >= creature_unary_num || m_unary[attr] == value) return;
    i32 v = value;
    switch (attr) {
        case creature_unary_lv: {
            // The top is the owner's level, so a pet cannot outgrow its owner; without a valid
            // owner the top is 0.
            const i32 top = GetCurLvUpLimit();
            if (v < 0) v = 0;
            if (v > top) v = top;
            break;
        }
        case creature_unary_exp:
            // A pet that is not out gains no experience; the request is dropped.
            if (m_unary[creature_unary_state] == creature_state_none) return;
            if (v < 0) v = 0;
            // At the level limit experience is held at 0 instead of piling up for later.
            if (m_unary[creature_unary_lv] >= GetCurLvUpLimit()) v = 0;
            break;
        case creature_unary_fit:
            v = v < 0 ? 0 : (v > GetMaxFit() ? GetMaxFit() : v);
            break;
        case creature_unary_loyal:
            v = v < 0 ? 0 : (v > GetMaxLoyal() ? GetMaxLoyal() : v);
            break;
        case creature_unary_lifetime:
            v = v < 0 ? 0 : (v > GetMaxLifeTime() ? GetMaxLifeTime() : v);
            break;
        case creature_unary_state:
            if (v == creature_state_guard || v == creature_state_view) {
                // Taking the pet out needs a clean result of -1. Any other code is sent to the
                // owner as a message and the old state stays; putting the pet away is not checked.
                const i32 code = ChkCanBeActive();
                if (code != -1) {
                    if (m_owner >= 0) SWorldSendCreatureMsg(m_owner, code);
                    return;
                }
            }
            break;
        default:
            break;
    }
    // The bounds may have brought the request back to the stored value, such as fit 12 cut to a
    // maximum of 10 that is already reached.
    if (v == m_unary[attr]) return;
    // Stored before ApplyUnary, which reads it back and may call SetUnaryAttr again for the same
    // or another attribute.
    m_unary[attr] = v;
    m_unaryChg[attr] = 1;
    m_chgPending |= 1;
    ApplyUnary(attr, v);
}

void SCreature::ModUnaryAttr(i32 attr, i32 delta) {
    if (delta == 0 || attr < 0 || attr >= creature_unary_num) return;
    // The sum is formed in 64 bits and wrapped; SetUnaryAttr then applies the bounds of that
    // attribute.
    SetUnaryAttr(attr, Wrap(static_cast<i64>(m_unary[attr]) + delta));
}

void SCreature::ApplyUnary(i32 attr, i32 value) {
    SPlayer* p = Owner();
    // Read after the store, so for a state change this already reflects the new state.
    const u32 out = m_unary[creature_unary_state] != creature_state_none;
    switch (attr) {
        case creature_unary_guardtype:
        case creature_unary_fit:
            RefreshCompoundAttr();
            break;
        case creature_unary_lv:
            // Each change of level gives one chance at a new template skill, whether the pet is
            // out or not.
            GraspSkill(1);
            if (out) {
                RefreshCompoundAttr();
                if (p) p->GetCreatureList().RenewGuardStatus();
                if (p) p->GetCreatureList().MarkRefDirtyFlag(1, 0);
                OnlySetSpecialFlag(creature_special_fightrefresh, 1);
            }
            break;
        case creature_unary_exp: {
            // Read before the level rises, because the limit depends on the level and the old one
            // has to be subtracted. With limits 100 at level 5 and 150 at level 6, experience 320
            // at level 5 gives level 6 with 220 left, then level 7 with 70. Reaching the owner's
            // level on the way sets the rest to 0.
            const i32 limit = GetCurLvExpUpLimit();
            if (value < limit) break;
            // Each step runs the rules again, so several levels can follow one another.
            SetUnaryAttr(creature_unary_lv, m_unary[creature_unary_lv] + 1);
            SetUnaryAttr(creature_unary_exp, Wrap(static_cast<i64>(m_unary[creature_unary_exp]) - limit));
            break;
        }
        case creature_unary_lifetime:
            if (!p) break;
            // Life time that runs out calls the pet back. Life time given to the list's current
            // pet while it is not out puts it on guard again; other pets stay put away.
            if (value < 1 && out) p->GetCreatureList().CallBackCurCreature();
            else if (value >= 1 && !out && p->GetCreatureList().GetCurCreature() == this)
                p->GetCreatureList().SwitchToGuard(this);
            break;
        case creature_unary_state:
            OnStateChged(value);
            break;
        default:
            break;
    }
}

void SCreature::OnStateChged(i32 state) {
    if (state == creature_state_guard || state == creature_state_view) {
        // On guard the pet has no body of its own, while in view it has one. Both states lend its
        // skills to the owner's avatar.
        if (state == creature_state_guard) KillSelfNpc();
        else if (!GetSelfNpc()) CreateSelfNpc();
        AddMaunualSkillToPlayer();
        AddDescSkillToPlayer();
        if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->CommonCreatureOut(m_templateId, 0);
        return;
    }
    KillSelfNpc();
    RmvMaunualSkillToPlayer();
    RmvDescSkillToPlayer();
}

i32 SCreature::GetCompoundAttr(i32 attr, i32 member) const {
    if (attr < 0 || attr >= creature_compound_num || member < 0 || member >= static_cast<i32>(compound_memnum)) return 0;
    return m_compound[attr].Get(static_cast<u32>(member));
}

void SCreature::SetCompoundAttr(i32 attr, i32 member, i32 value) {
    // The current value is refused as a target: it follows from the other members and changes when
    // one of them does.
    if (attr < 0 || attr >= creature_compound_num || member < 0 || member >= static_cast<i32>(compound_current_idx)) return;
    SetCompoundMember(attr, member, value);
}

inline void SCreature::SetCompoundMember(i32 attr, i32 member, i32 value) {
    SCompoundVar& c = m_compound[attr];
    if (c.Get(static_cast<u32>(member)) == value) return;
    // Kept to tell whether the write moved the current value. Flag 8 is raised only then, and it
    // is the one flag PackCompound sends for, so a member change without visible effect costs no
    // traffic.
    const i32 before = c.Get(compound_current_idx);
    c.Set(static_cast<u32>(member), value);
    m_compoundChg[attr] |= static_cast<u8>(1u << member);
    m_chgPending |= 2;
    if (c.Get(compound_current_idx) != before) m_compoundChg[attr] |= 8;
}

void SCreature::ModCompoundAttr(i32 attr, i32 member, i32 delta) {
    if (delta == 0) return;
    SetCompoundAttr(attr, member, Wrap(static_cast<i64>(GetCompoundAttr(attr, member)) + delta));
}

void SCreature::SetScore(i32 i, i32 value) {
    if (i < 0 || i >= kAttrs || m_scores[i] == value) return;
    m_scores[i] = value;
    m_scoreChg[i] = 1;
}

// ---- formulas ----

i32 SCreature::GetBaseAttrVal(i32 i, u32 useMaximum) const {
    return BaseAttrValOf(SCreatureTemplateQueryer(m_templateId), i, useMaximum);
}

i32 SCreature::BaseAttrValOf(const SCreatureTemplateQueryer& q, i32 i, u32 useMaximum) const {
    if (!q.IsValid() || i < 0 || i >= kAttrs) return 0;
    return BaseOfCells(SRowCells(q).Cells(), i, useMaximum);
}

inline i32 SCreature::BaseOfCells(const i32* row, i32 i, u32 useMaximum) const {
    // The percentage is either this attribute's own roll or the best candidate of the template. A
    // row value of 250 at 120 percent with 5 extra gives 250 x 120 / 100 + 5 = 305.
    const i64 p = useMaximum ? m_maxBaseP : m_baseP[i];
    return Wrap(static_cast<i64>(row[creature_attr_base_attr_0 + i]) * p / 100 + m_baseExtra);
}

i32 SCreature::GetResultAttrVal(i32 i) const {
    return ResultAttrValOf(SCreatureTemplateQueryer(m_templateId), Formula(), i);
}

i32 SCreature::ResultAttrValOf(const SCreatureTemplateQueryer& q, const SCreatureFormulaCfg& f, i32 i) const {
    if (!q.IsValid() || i < 0 || i >= kAttrs) return 0;
    return ResultOfCells(SRowCells(q).Cells(), f, i);
}

inline i32 SCreature::ResultOfCells(const i32* row, const SCreatureFormulaCfg& f, i32 i) const {
    // Traced with b = 300, c = 100, F = 20, qf = 50, growth 40, g = 50 and level 30: A = 200 x 120
    // x 50 = 1200000, B = 4000 x 50 = 200000 and T = 3000 x 1400000 / 100000000 = 42. A row value
    // of 200 with a multiplier of 110 adds 220, so the result is 262.
    const i32 b = BaseOfCells(row, i, 0);
    const i32 c = f.fitConst[i], qf = f.fitProb[i], g = f.grew[i];
    const i32 F = MulWrap(f.fitparam, m_unary[creature_unary_fit]);
    // Both products wrap in 32 bits, as the stored attributes were made.
    const i32 A = MulWrap(MulWrap(Wrap(static_cast<i64>(b) - c), Wrap(static_cast<i64>(F) + 100)), qf);
    const i32 B = MulWrap(MulWrap(m_growth, 100), g);
    // The product needs 64 bits: even the modest example above reaches 4200000000 before the
    // division.
    const i64 T = static_cast<i64>(m_unary[creature_unary_lv]) * 100 * (static_cast<i64>(A) + B) / 100000000;
    const i64 r = T + static_cast<i64>(row[creature_attr_fit_attr_0 + i]) * m_fitMul / 100;
    return r < 0 ? 0 : Wrap(r);
}

i32 SCreature::CalcBaseStarP() const {
    SCreatureTemplateQueryer q(m_templateId);
    if (!q.IsValid()) return 0;
    // Rates the rolled bases on a percent scale. S is the pet's sum, T the template's, and M is T
    // scaled by the fifth candidate. With T = 1000, a candidate of 80 and S = 950, M is 800 and
    // the result is (950 - 800) x 100 / (1000 - 800) = 75. T itself rates 100 and M rates 0.
    u32 S = 0, T = 0;
    for (i32 i = 0; i < kAttrs; ++i) {
        S += static_cast<u32>(GetBaseAttrVal(i, 0));
        T += static_cast<u32>(q.GetBaseAttrVal(i));
    }
    const i32 M = static_cast<i32>(static_cast<u32>(MulWrap(static_cast<i32>(T), q.GetRandBaseVal(4)))) / 100;
    const i32 div = static_cast<i32>(T - static_cast<u32>(M));
    if (div == 0) return 0;
    const i32 num = MulWrap(static_cast<i32>(S - static_cast<u32>(M)), 100);
    // Dividing the smallest i32 by -1 overflows and can trap, so this case negates in unsigned
    // arithmetic.
    if (div == -1) return static_cast<i32>(0u - static_cast<u32>(num));
    return num / div;
}

i32 SCreature::CalcLifeVal() const {
    u32 sum = 0;
    for (i32 i = 0; i < kAttrs; ++i) sum += static_cast<u32>(m_compound[i].Get(compound_current_idx));
    return MulWrap(static_cast<i32>(sum), Cfg(SCCS_FIGHT, crt_lift_cfg)) / 100;
}

i32 SCreature::CalcFightVal() const {
    u32 sum = 0;
    for (i32 i = 0; i < kAttrs; ++i) sum += static_cast<u32>(m_compound[i].Get(compound_current_idx));
    // Starts at 100 percent and each resolvable skill adds its combat value: a sum of 2000 with
    // skills worth 15 and 10 gives 2000 x 125 / 100 = 2500. Skills the manager does not return add
    // nothing.
    u32 combat = 100;
    for (u32 k = 0; k < m_skills.size(); ++k)
        if (SSkill* s = GetDescSkillByIdx(k)) combat += static_cast<u32>(s->GetCombatVal());
    return MulWrap(static_cast<i32>(sum), static_cast<i32>(combat)) / 100;
}

i32 SCreature::GetFitAddP() const { return MulWrap(Common(fitparam), m_unary[creature_unary_fit]); }

i32 SCreature::GetFitDelta(i32 i, i32 fit) const {
    if (fit < 0 || fit > GetMaxFit() || i < 0 || i >= kAttrs) return 0;
    // Takes the fit from the argument, so a level not yet reached can be asked about: parameter 2,
    // fit 10, base 300 and constant 100 give 2 x 10 x 200 / 100 = 40.
    const i64 d = static_cast<i64>(Common(fitparam)) * fit * (static_cast<i64>(GetBaseAttrVal(i, 0)) - Cfg(SCCS_FITCONST, i));
    return Wrap(d / 100);
}

void SCreature::RefreshCompoundAttr() { RefreshCompoundAttr(SCreatureTemplateQueryer(m_templateId), Formula()); }

void SCreature::RefreshCompoundAttr(const SCreatureTemplateQueryer& q, const SCreatureFormulaCfg& f) {
    // One template row and one settings read for all six: a load refreshes every pet.
    if (q.IsValid()) {
        // Copies or borrows the row once and must stay alive through the loop that reads its
        // cells.
        const SRowCells row(q);
        for (i32 i = 0; i < kAttrs; ++i) SetCompoundMember(i, compound_base_idx, ResultOfCells(row.Cells(), f, i));
    } else {
        for (i32 i = 0; i < kAttrs; ++i) SetCompoundMember(i, compound_base_idx, 0);
    }
    // Scores are stored in another order than the attributes: score 2 takes attribute 4, score 3
    // takes attribute 2 and score 4 takes attribute 3. Changing this table would upload values
    // under the wrong score ids.
    static const i32 kScoreOf[kAttrs] = {0, 1, 4, 2, 3, 5};
    for (i32 i = 0; i < kAttrs; ++i) {
        const i32 v = m_compound[kScoreOf[i]].m[compound_current_idx];
        // Unchanged scores keep their flag as it is, so a change still waiting for upload is not
        // lost.
        if (m_scores[i] == v) continue;
        m_scores[i] = v;
        m_scoreChg[i] = 1;
    }
}

i32 SCreature::GetCurLvUpLimit() const {
    SPlayer* p = Owner();
    return p ? p->GetLevel() : 0;
}

i32 SCreature::GetCurLvExpUpLimit() const { return SCreatureLvUpQueryer(m_unary[creature_unary_lv]).GetExpLow(); }

i32 SCreature::GetMaxGenius() const { return Common(max_genius); }
i32 SCreature::GetMaxLoyal() const { return Common(max_loyal); }
i32 SCreature::GetMaxFit() const { return Common(max_fit); }
i32 SCreature::GetMaxLifeTime() const { return Common(max_lifetime); }
i32 SCreature::GetUnBindCntLmt() const { return Common(unbind_cnt_lmt); }

// ---- checks ----

i32 SCreature::ChkCanBeActive() const {
    // The first failing check gives the code, so an expired pet that is also locked reports 3, not
    // 6. The result -1 means that nothing stands in the way; 0 is not used.
    if (IsOverdate()) return 3;
    if (IsLocked()) return 6;
    if (m_unary[creature_unary_lv] > GetCurLvUpLimit()) return 4;
    if (m_unary[creature_unary_lifetime] < 1) return 1;
    return -1;
}

i32 SCreature::ChkInvalid() const {
    if (IsOverdate()) return creature_invalid_overtime;
    if (m_unary[creature_unary_lv] > GetCurLvUpLimit()) return creature_invalid_lesslv;
    return creature_invalid_no;
}

u32 SCreature::IsOverdate() const {
    // Zero means no expiry. The stored bits are read as unsigned, so a time beyond 2147483647 does
    // not turn negative, and the pet still counts as valid during the second of the expiry itself.
    const u32 t = static_cast<u32>(m_unary[creature_unary_overdate]);
    return t != 0 && static_cast<i64>(t) < SUnixTimeStamp() ? 1 : 0;
}

u32 SCreature::CanBeTrade() const {
    // An expiry date bars trading even while it lies ahead, and the pet must be put away as well.
    return !IsLocked() && m_unary[creature_unary_state] == creature_state_none && m_unary[creature_unary_bind] == 0 &&
                   m_unary[creature_unary_overdate] == 0
               ? 1
               : 0;
}

u32 SCreature::CanRecordLog() const {
    if (m_unary[creature_unary_specialflag] & creature_special_log) return 1;
    const i32 colour = GetTemplateIntVal(creature_attr_color);
    return colour == 2 || colour == 3 ? 1 : 0;
}

u32 SCreature::AddMixTimes(i32 n) {
    // The unsigned sum also stops a fall below zero: 0 plus -1 becomes 4294967295 and is refused,
    // while 1 plus -1 gives 0 and passes. The total stays within 0 to 2.
    if (static_cast<u32>(m_unary[creature_unary_mixtimes]) + static_cast<u32>(n) > 2) return 0;
    ModUnaryAttr(creature_unary_mixtimes, n);
    return 1;
}

// ---- other operations ----

void SCreature::UnBindOp() {
    // Needs a bound pet with unbindings left; each success uses up one of them.
    if (m_unary[creature_unary_bind] == 0 || m_unary[creature_unary_unbindcnt] >= GetUnBindCntLmt()) return;
    SetUnaryAttr(creature_unary_bind, 0);
    ModUnaryAttr(creature_unary_unbindcnt, 1);
}

void SCreature::ChgSpecialFlag(i32 flag, u32 on) {
    const i32 was = m_unary[creature_unary_specialflag];
    SetUnaryAttr(creature_unary_specialflag, on ? (was | flag) : (was & ~flag));
}

void SCreature::OnlySetSpecialFlag(i32 flag, u32 on) {
    // Changes the bits without marking them, so no message or save follows from this alone.
    // ChgSpecialFlag is the variant that reports the change.
    i32& f = m_unary[creature_unary_specialflag];
    f = on ? (f | flag) : (f & ~flag);
}

void SCreature::SwitchGuardType(i32 type) {
    SPlayer* p = Owner();
    if (!p || !p->GetSvrUIState().IsCurUI(SPSUI_CREATUREGUARDTYPE) || type == m_unary[creature_unary_guardtype]) return;
    const i32 cost = Common(money_chg_type);
    if (!ChkMoney(cost)) return;
    CostMoney(cost);
    // The new type changes the results, so ApplyUnary recomputes the attributes and the next
    // Active sends them.
    SetUnaryAttr(creature_unary_guardtype, type);
}

// ---- rolls ----

void SCreature::RandomNpcTemplateId() {
    SCreatureTemplateQueryer q(m_templateId);
    if (!q.IsValid()) return;
    i32 vals[5], ranges[5];
    // Without a matching candidate the body id set earlier stays in place.
    for (i32 i = 0; i < 5; ++i) vals[i] = q.GetRandNpctemplateIdVal(i), ranges[i] = q.GetRandNpcTemplateIdRange(i);
    const i32 none = -1;
    const i32 v = ThresholdPick(vals, ranges, static_cast<i32>(SLogicRand(1000)), 1, none);
    // A candidate of -1 cannot be told from no candidate; such a template names no body.
    if (v != none) m_npcTemplateId = static_cast<u32>(v);
}

void SCreature::RandomGen() { RandomGen(SCreatureTemplateQueryer(m_templateId), Formula()); }

void SCreature::RandomGen(const SCreatureTemplateQueryer& q, const SCreatureFormulaCfg& f) {
    // The draws in this order: sex, fit, growth, genius, character, manual skill, life time, six bases.
    const SRowCells row(q);
    SDraws rand;
    m_sex = static_cast<i32>(rand(2));
    m_fitMul = ThresholdPick(row + creature_attr_base_fitp_0, row + creature_attr_base_fitp_0_range,
                             static_cast<i32>(rand(1000)), 0, 0);
    m_growth = ThresholdPick(row + creature_attr_hold_0, row + creature_attr_hold_0_range,
                             static_cast<i32>(rand(1000)), 1, 0);
    // The upper bound is included, hence the + 1. Without a settings table the maximum reads -1,
    // the range becomes 0 and the genius is 0.
    m_genius = static_cast<i32>(rand(Wrap(static_cast<i64>(f.maxGenius) + 1)));
    m_character = static_cast<i32>(rand(5));
    i32 manuals = 0;
    // The roll covers the number of filled cells and its result is used as a slot number, so the
    // filled cells are expected to come first: two filled cells give slot 0 or 1.
    for (i32 i = 0; i < 4; ++i) manuals += row[creature_attr_manual_skill_0 + i] >= 1;
    m_manualIdx = static_cast<i32>(rand(manuals));
    // Here the five cells are equally likely; no threshold row is involved.
    m_unary[creature_unary_lifetime] = row[creature_attr_lifetime_0 + static_cast<i32>(rand(5))];
    for (i32 i = 0; i < kAttrs; ++i)
        m_baseP[i] = ThresholdPick(row + creature_attr_base_randp_0, row + creature_attr_base_randp_0_range,
                                   static_cast<i32>(rand(1000)), 0, 0);
}

void SCreature::CalcMaxBaseP() { CalcMaxBaseP(SCreatureTemplateQueryer(m_templateId)); }

void SCreature::CalcMaxBaseP(const SCreatureTemplateQueryer& q) {
    // Computed once per pet, and Clear resets it to 0. The first candidate is taken whatever its
    // sign, so a row of negative values still yields its largest.
    if (m_maxBaseP != 0) return;
    for (i32 i = 0; i < 5; ++i) {
        const i32 v = q.GetRandBaseVal(i);
        if (i == 0 || v > m_maxBaseP) m_maxBaseP = v;
    }
}

i32 SCreature::GetRandomMaunualSkillIdx() const {
    SCreatureTemplateQueryer q(m_templateId);
    i32 n = 0;
    for (i32 i = 0; i < 4; ++i)
        if (q.GetManunalSkillId(i) >= 1) ++n;
    return static_cast<i32>(SLogicRand(n));
}

i32 SCreature::GetRandLiftTime() const {
    return SCreatureTemplateQueryer(m_templateId).GetRandLeftTimeVal(static_cast<i32>(SLogicRand(5)));
}

i32 SCreature::GetRandGrowVal() const {
    SCreatureTemplateQueryer q(m_templateId);
    i32 vals[5], ranges[5];
    for (i32 i = 0; i < 5; ++i) vals[i] = q.GetRandGrowVal(i), ranges[i] = q.GetRandGrowRange(i);
    return ThresholdPick(vals, ranges, static_cast<i32>(SLogicRand(1000)), 1, 0);
}

i32 SCreature::GetRandFitpP() const {
    SCreatureTemplateQueryer q(m_templateId);
    i32 vals[5], ranges[5];
    for (i32 i = 0; i < 5; ++i) vals[i] = q.GetRandFitpVal(i), ranges[i] = q.GetRandFitpRange(i);
    return ThresholdPick(vals, ranges, static_cast<i32>(SLogicRand(1000)), 0, 0);
}

void SCreature::BaseCandidates(i32* vals, i32* ranges) const {
    SCreatureTemplateQueryer q(m_templateId);
    for (i32 i = 0; i < 5; ++i) vals[i] = q.GetRandBaseVal(i), ranges[i] = q.GetRandBaseRange(i);
}

i32 SCreature::GetRandBaseP() const {
    i32 vals[5], ranges[5];
    BaseCandidates(vals, ranges);
    return ThresholdPick(vals, ranges, static_cast<i32>(SLogicRand(1000)), 0, 0);
}

// ---- raising the fit and resetting ----

i32 SCreature::GetUpMixPro() const { return Cfg(SCCS_FITLV, m_unary[creature_unary_fit]); }

i32 SCreature::GetUpMixDegrade() const {
    const i32 fit = m_unary[creature_unary_fit];
    // At fit 0 there is nothing to lose.
    if (fit < 1) return 0;
    const SCreatureCfg* c = SGetCreatureCfg();
    if (!c) return 0;
    // Finds the first bracket whose upper end covers the fit. With ends 3, 6, 9 and 12, a fit of 5
    // uses bracket 1. The bracket's value is the fit to fall to, not an amount to subtract.
    for (i32 k = 0; k < 4; ++k)
        if (fit <= c->GetUpmixFaildLvRange(k)) return c->GetUpmixFaildDegrade(k);
    return 0;
}

u32 SCreature::DoUpmix() {
    const i32 r = static_cast<i32>(SLogicRand(100));
    // The roll is 0 to 99 and equality succeeds, so a setting of 30 wins on 31 of 100 rolls, while
    // a missing setting of -1 cannot win.
    const u32 ok = r > GetUpMixPro() ? 0 : 1;
    if (ok) ModUnaryAttr(creature_unary_fit, 1);
    else SetUnaryAttr(creature_unary_fit, GetUpMixDegrade());
    // Read again after the change, so the log threshold is tested against the new fit.
    const i32 fit = m_unary[creature_unary_fit];
    if (fit >= Cfg(SCCS_LOG, log_upmix_need) && CanRecordLog()) LogEvent(kEventUpmix, fit, m_templateId);
    if (SPlayer* p = Owner()) SPlayerClientCall("UpMixFsh").Val(m_id).SendTo(p);
    return ok;
}

void SCreature::ResetAttr(u32 keepCharacter, u32 keepGrowth, u32 keepManual, u32 keepSkills, i32 growth, i32 p0,
                          i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) {
    if (!Owner()) return;
    // Init below wipes the whole pet, so what may survive is copied out first. Fields not saved
    // here start afresh: the pet gets a new unique id, the template's name, fit 0 and a newly
    // rolled life time.
    const i32 character = m_character, grow = m_growth, manual = m_manualIdx;
    const SCreatureSkillSlots skills = m_skills;
    const i32 lv = m_unary[creature_unary_lv], exp = m_unary[creature_unary_exp];
    const i32 expiry = m_unary[creature_unary_overdate], mixes = m_unary[creature_unary_mixtimes];
    const i32 flags = m_unary[creature_unary_specialflag];
    const i32 owner = m_owner;
    KillSelfNpc();
    if (!Init(m_id, m_templateId)) return;
    // Init left the pet without an owner, and the unary writes that follow go past SetUnaryAttr,
    // which would refuse experience for a pet that is not out.
    m_owner = owner;
    m_unary[creature_unary_mixtimes] = mixes;
    m_unary[creature_unary_specialflag] = flags;
    m_unary[creature_unary_lv] = lv;
    m_unary[creature_unary_exp] = exp;
    m_unary[creature_unary_overdate] = expiry;
    if (keepCharacter) m_character = character;
    // The order sets the precedence: keeping the old growth wins over a growth passed in, and both
    // win over the new roll.
    if (growth > 0) m_growth = growth;
    if (keepGrowth) m_growth = grow;
    if (keepManual) m_manualIdx = manual;
    if (keepSkills) {
        // Keeping the skills also keeps the manual skill, even when keepManual is 0.
        m_manualIdx = manual;
        m_skills = skills;
    }
    const i32 ps[kAttrs] = {p0, p1, p2, p3, p4, p5};
    // A value of 0 or less leaves the new roll for that attribute.
    for (i32 i = 0; i < kAttrs; ++i)
        if (ps[i] > 0) m_baseP[i] = ps[i];
    // Must come after the level, growth and bases are final, because the results are computed from
    // them and the record sent next should match.
    RefreshCompoundAttr();
    // Also recomputes m_starP, which the log condition below reads, so the two cannot change
    // places.
    SyncResetCreatureAttr(owner);
    if (m_starP >= Cfg(SCCS_LOG, log_reset_need) && CanRecordLog()) {
        SPlayer* p = Owner();
        ILogicLoger* log = SGetLoger();
        SLUUID name(GetTemplateStrVal(creature_attr_name));
        if (p && log)
            log->CommonLog(kEventReset, &p->GetUUID(), &m_uuid, &name, m_templateId, m_starP, nullptr,
                           static_cast<u32>(m_type), p->GetDBIndex());
    }
}

// ---- skills ----

void SCreature::SetSkills(const u32* ids, u32 n) {
    m_skills.clear();
    // Null ids give an empty list. Zero padding from a record fails the id check and is skipped,
    // so the remaining skills close up to the front.
    for (u32 i = 0; ids && i < n && m_skills.size() < kMaxSkills; ++i)
        if (ValidSkill(ids[i])) m_skills.push_back(ids[i]);
}

void SCreature::LoadAllDescSkill() { LoadAllDescSkill(SCreatureTemplateQueryer(m_templateId)); }

void SCreature::LoadAllDescSkill(const SCreatureTemplateQueryer& q) {
    if (!q.IsValid()) return;
    m_skills.clear();
    const SRowCells row(q);
    SDraws rand;
    const i32 chance = row[creature_attr_passive_skill_p];
    for (i32 s = 0; s < 9; ++s) {
        const i32 id = row[creature_attr_passive_skill_0 + s];
        // An empty slot takes no draw because the id is tested first. Equality passes, so a chance
        // of 30 accepts the rolls 0 to 30.
        if (ValidSkill(id) && static_cast<i32>(rand(100)) <= chance) m_skills.push_back(static_cast<u32>(id));
    }
}

u32 SCreature::RandomDescSkillId() const {
    // Answers whether a skill roll succeeds; no id is returned.
    return static_cast<i32>(SLogicRand(100)) <= GetTemplateIntVal(creature_attr_passive_skill_p) ? 1 : 0;
}

u32 SCreature::GraspSkill(u32 withChance) {
    if (withChance && static_cast<i32>(SLogicRand(10000)) > Common(gainpram)) return 0;
    SCreatureTemplateQueryer q(m_templateId);
    i32 n = 0;
    i32 slots[9];
    i32 open = 0;
    // Counts the template's usable skills in n and collects the slots the pet does not know yet.
    for (i32 s = 0; s < 9; ++s) {
        const i32 id = q.GetDescSkillId(s);
        if (!ValidSkill(id)) continue;
        ++n;
        if (!ChkIsGraspSkill(static_cast<u32>(id))) slots[open++] = s;
    }
    // The list may hold studied skills from outside the template, and they count here as well.
    // With 5 template skills, 2 of them known and 1 studied, 5 > 3 and three slots are open, so
    // one can still be learned.
    if (n <= static_cast<i32>(m_skills.size()) || open == 0) return 0;
    const u32 id = static_cast<u32>(q.GetDescSkillId(slots[SLogicRand(open)]));
    if (m_skills.size() >= kMaxSkills) return 0;
    m_skills.push_back(id);
    // The avatar carries the skills only while the pet is out; otherwise OnStateChged hands them
    // over later.
    if (m_unary[creature_unary_state] != creature_state_none) AddOneSkillToPlayer(id);
    SyncDescSkills();
    if (m_owner >= 0 && Owner()) SWorldSendCreatureMsg(m_owner, 7);
    return 1;
}

void SCreature::StudyDescSkill(u32 skillId) {
    if (!ValidSkill(skillId)) return;
    const i32 n = static_cast<i32>(m_skills.size());
    // The chance to open a further place depends on how many skills exist: with 3 skills, key 2 is
    // read, and a setting of 400 appends on rolls 0 to 400. From 9 skills on p stays -1, so the
    // new skill replaces an old one.
    const i32 p = n >= 1 && n <= 8 ? Cfg(SCCS_OPENGRID, n - 1) : -1;
    const i32 r = static_cast<i32>(SLogicRand(1000));
    if (n == 0 || (p >= 0 && p >= r && n <= 8)) {
        m_skills.push_back(skillId);
    } else {
        std::vector<u32> low, high;
        for (u32 k = 0; k < m_skills.size(); ++k) {
            if (SSkillMgr::IsCate(m_skills[k], kSkillCateLow)) low.push_back(k);
            if (SSkillMgr::IsCate(m_skills[k], kSkillCateHigh)) high.push_back(k);
        }
        u32 slot;
        // When both grades are present a roll decides which grade loses a skill, so the higher
        // grade can have odds of its own. Otherwise each slot is equally likely.
        if (!low.empty() && !high.empty()) {
            const std::vector<u32>& grade =
                Common(study_high_skill_pro) >= static_cast<i32>(SLogicRand(1000)) ? high : low;
            slot = grade[SLogicRand(static_cast<i32>(grade.size()))];
        } else {
            // Reached only with at least one skill, since an empty list is handled by the append
            // above.
            slot = SLogicRand(n);
        }
        m_skills[slot] = skillId;
    }
    if (CanRecordLog()) {
        SPlayer* pl = Owner();
        ILogicLoger* log = SGetLoger();
        SLUUID name(GetTemplateStrVal(creature_attr_name));
        if (pl && log)
            log->CommonLog(kEventStudy, &pl->GetUUID(), &m_uuid, &name, m_templateId, static_cast<i32>(skillId),
                           nullptr, static_cast<u32>(m_skills.size()) + 1, pl->GetDBIndex());
    }
    SyncDescSkills();
}

u32 SCreature::IsExtractSkill(i32 category) const {
    for (u32 s : m_skills)
        if (SSkillMgr::IsCate(s, category)) return 1;
    return 0;
}

u32 SCreature::DoExtractSkill(i32 category) {
    std::vector<u32> of;
    for (u32 k = 0; k < m_skills.size(); ++k)
        if (SSkillMgr::IsCate(m_skills[k], category)) of.push_back(k);
    // Returned before any roll, so a pet without a skill of this category uses up no random
    // numbers.
    if (of.empty()) return 0;
    u32 sure;
    // A successful roll guarantees a skill of the category. Categories other than the two graded
    // ones have 1 chance in 1000.
    if (category == kSkillCateLow) sure = Common(extract_low_skill_pro) >= static_cast<i32>(SLogicRand(1000));
    else if (category == kSkillCateHigh) sure = Common(extract_high_skill_pro) >= static_cast<i32>(SLogicRand(1000));
    else sure = SLogicRand(1000) == 0;
    u32 slot;
    if (sure) {
        slot = of[SLogicRand(static_cast<i32>(of.size()))];
    } else {
        // The second chance picks blindly among nine places and fails on an empty place or another
        // category. A pet with 4 skills, 2 of them fitting, succeeds here on 2 of 9 picks.
        slot = SLogicRand(9);
        if (slot >= m_skills.size() || !SSkillMgr::IsCate(m_skills[slot], category)) return 0;
    }
    const u32 id = m_skills[slot];
    m_skills.erase(m_skills.begin() + slot);
    return id;
}

u32 SCreature::RmvSkill(u32 skillId) {
    for (u32 k = 0; k < m_skills.size(); ++k) {
        if (m_skills[k] != skillId) continue;
        m_skills.erase(m_skills.begin() + k);
        // Mirrors the hand-over in GraspSkill: the avatar holds the skill only while the pet is
        // out.
        if (m_unary[creature_unary_state] != creature_state_none) RmvOneSkillToPlayer(skillId);
        SyncDescSkills();
        return 1;
    }
    return 0;
}

u32 SCreature::ChkIsGraspSkill(u32 skillId) const {
    if (!ValidSkill(skillId)) return 0;
    for (u32 s : m_skills)
        if (s == skillId) return 1;
    return 0;
}

SSkill* SCreature::GetDescSkillByIdx(u32 i) const {
    SSkillMgr* mgr = SGetSkillMgr();
    return mgr && i < m_skills.size() ? mgr->GetDescSkill(m_skills[i]) : nullptr;
}

SSkill* SCreature::GetMaunualSkill() const {
    // An invalid template gives -1, which the id check rejects before the cast to unsigned.
    const i32 id = LoadMaunualSkillId(m_manualIdx);
    SSkillMgr* mgr = SGetSkillMgr();
    return mgr && ValidSkill(id) ? mgr->GetDescSkill(static_cast<u32>(id)) : nullptr;
}

i32 SCreature::LoadDescSkillId(i32 slot) const {
    SCreatureTemplateQueryer q(m_templateId);
    return q.IsValid() ? q.GetDescSkillId(slot) : -1;
}

i32 SCreature::LoadMaunualSkillId(i32 slot) const {
    SCreatureTemplateQueryer q(m_templateId);
    return q.IsValid() ? q.GetManunalSkillId(slot) : -1;
}

void SCreature::AddOneSkillToPlayer(u32 id) {
    // The skill goes to the owner's avatar, not to the pet's body. Without an avatar nothing
    // happens.
    SNpc* npc = Avatar();
    if (npc && ValidSkill(id)) npc->GetSkillList()->AddSkill(id, 2);
}

void SCreature::RmvOneSkillToPlayer(u32 id) {
    SNpc* npc = Avatar();
    if (npc && ValidSkill(id)) npc->GetSkillList()->RemoveSkill(id);
}

void SCreature::AddMaunualSkillToPlayer() {
    const i32 id = LoadMaunualSkillId(m_manualIdx);
    if (ValidSkill(id)) AddOneSkillToPlayer(static_cast<u32>(id));
}

void SCreature::RmvMaunualSkillToPlayer() {
    const i32 id = LoadMaunualSkillId(m_manualIdx);
    if (ValidSkill(id)) RmvOneSkillToPlayer(static_cast<u32>(id));
}

void SCreature::AddDescSkillToPlayer() {
    for (u32 s : m_skills) AddOneSkillToPlayer(s);
}

void SCreature::RmvDescSkillToPlayer() {
    for (u32 s : m_skills) RmvOneSkillToPlayer(s);
}

u32 SCreature::PackSkills(u8* buf) const {
    // The buffer must hold kSkillMsgLen bytes. The length is fixed, so places without a skill go
    // out as id 0.
    std::memset(buf, 0, kSkillMsgLen);
    buf[0] = kMsgFamily;
    buf[1] = 3;
    Put32(buf + 2, m_id);
    for (u32 k = 0; k < kMaxSkills && k < m_skills.size(); ++k) Put32(buf + 6 + 4 * k, m_skills[k]);
    return kSkillMsgLen;
}

void SCreature::SyncDescSkills() {
    SPlayer* p = Owner();
    if (!p) return;
    u8 buf[kSkillMsgLen];
    p->SendMsgToClient(buf, PackSkills(buf), 0);
    // Skills lie outside the unary and compound change flags, so saving has to be requested here.
    MarkDirty();
}

// ---- records ----

void SCreature::GetCreatureTransfersData(SCreatureTransferDataV1& r) const {
    // Every field is written, the texts and skill slots padded with zeros, so the record is not cleared first.
    r.version = 1;
    // strncpy fills the rest of the field with zeros, so no old memory gets into the record.
    std::strncpy(r.uuid, m_uuid.Text(), 50);
    r.uuid[50] = 0;
    r.templateId = static_cast<u16>(m_templateId);
    r.type = static_cast<u8>(m_type);
    r.sex = static_cast<u8>(m_sex);
    r.baseExtra = m_baseExtra;
    r.fitMul = static_cast<u8>(m_fitMul);
    r.genius = m_genius;
    r.growth = m_growth;
    r.character = static_cast<u8>(m_character);
    r.guardType = static_cast<u8>(m_unary[creature_unary_guardtype]);
    r.lifetime = m_unary[creature_unary_lifetime];
    r.level = static_cast<u16>(m_unary[creature_unary_lv]);
    r.exp = m_unary[creature_unary_exp];  // sign-extended from 32 bits
    r.fit = m_unary[creature_unary_fit];
    r.loyal = m_unary[creature_unary_loyal];
    // An unset index of -1 is stored as 255 and comes back as 255, not as -1.
    r.manualIdx = static_cast<u8>(m_manualIdx);
    r.mixTimes = static_cast<u8>(m_unary[creature_unary_mixtimes]);
    for (u32 k = 0; k < kMaxSkills; ++k) r.skills[k] = k < m_skills.size() ? m_skills[k] : 0;
    r.npcTemplate = m_npcTemplateId;
    for (i32 i = 0; i < kAttrs; ++i) r.baseP[i] = static_cast<u8>(m_baseP[i]);
    SStrPadCopy(r.name, m_name, 16);
    r.name[16] = 0;
    r.overdate = static_cast<u32>(m_unary[creature_unary_overdate]);
    r.bind = static_cast<u8>(m_unary[creature_unary_bind]);
    r.unbindCnt = m_unary[creature_unary_unbindcnt];
    // Only the log bit is kept; the other flags describe the running session and start cleared
    // after a load. The guard or view state is not stored either.
    r.specialFlag = static_cast<u32>(m_unary[creature_unary_specialflag]) & creature_special_log;
}

void SCreature::SetCreatureTransfersData(const SCreatureTransferDataV1& r) {
    SetCreatureTransfersData(r, SCreatureTemplateQueryer(r.templateId));
}

void SCreature::SetCreatureTransfersData(const SCreatureTransferDataV1& r, const SCreatureTemplateQueryer& q) {
    // The key reads at most 49 characters, inside the record's 51.
    m_uuid = SLUUID(r.uuid);
    // The fields are written directly, because the bounds and effects in SetUnaryAttr depend on an
    // owner who may not be attached yet.
    m_templateId = r.templateId;
    m_type = r.type;
    m_sex = r.sex;
    m_baseExtra = r.baseExtra;
    m_fitMul = r.fitMul;
    m_genius = r.genius;
    m_growth = r.growth;
    m_character = r.character;
    m_manualIdx = r.manualIdx;
    m_unary[creature_unary_guardtype] = r.guardType;
    m_unary[creature_unary_lv] = r.level;
    m_unary[creature_unary_exp] = static_cast<i32>(static_cast<u32>(static_cast<u64>(r.exp)));
    m_unary[creature_unary_fit] = r.fit;
    m_unary[creature_unary_loyal] = r.loyal;
    m_unary[creature_unary_lifetime] = r.lifetime;
    m_unary[creature_unary_mixtimes] = r.mixTimes;
    m_unary[creature_unary_overdate] = static_cast<i32>(r.overdate);
    m_unary[creature_unary_bind] = r.bind;
    m_unary[creature_unary_unbindcnt] = r.unbindCnt;
    m_unary[creature_unary_specialflag] = static_cast<i32>(r.specialFlag);
    for (i32 i = 0; i < kAttrs; ++i) m_baseP[i] = r.baseP[i];
    // Zero in the record keeps the body id the pet already has, which InitFromRecord takes from
    // the template.
    if (r.npcTemplate != 0) m_npcTemplateId = r.npcTemplate;
    SetSkills(r.skills, kMaxSkills);
    SetNameRaw(r.name);
    // Comes last, as the results are not stored but derived from the level, fit, growth and bases
    // restored above.
    RefreshCompoundAttr(q, Formula());
}

// ---- the body ----

SNpc* SCreature::CreateSelfNpc() {
    SPlayer* p = Owner();
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    // Without a valid owner who has an avatar there is nobody to follow, and no body is made.
    if (!avatar) return nullptr;
    SNpc* body = avatar->SummonFollower(m_npcTemplateId, m_unary[creature_unary_lv], kBodyOffset, 0, 0, 0, 1, -1, 0, 1,
                                        0, 0, 0, 0);
    if (!body) return nullptr;
    body->SetAppendName(m_name);
    body->SetValueBuffVal(0, GetTemplateIntVal(creature_attr_color), 1);
    body->SetName(BodyName(SIdToString(kBodyNameRow), p->GetName()).c_str());
    // Linked in both directions: the pet keeps a weak handle and the avatar keeps the body's pool
    // index. KillSelfNpc undoes both.
    m_body.Set(body);
    avatar->SetCreature(body->GetIndex());
    return body;
}

void SCreature::KillSelfNpc() {
    // Uses the raw handle instead of GetSelfNpc, so a body left behind on another map is removed
    // too.
    if (SNpc* body = m_body.Get()) {
        // The avatar's link is cleared only if it still points at this body, so a newer pet's body
        // stays linked.
        if (SNpc* avatar = Avatar(); avatar && avatar->GetCreature() == body) avatar->SetCreature(-1);
        body->ForceImeDead();
    }
    m_body.Clear();
}

SNpc* SCreature::GetSelfNpc() const {
    SNpc* avatar = Avatar();
    // A body on another map than the avatar counts as absent.
    return avatar && m_body.IsValidToNpc(avatar->GetIndex()) ? m_body.Get() : nullptr;
}

// ---- ticks and scores ----

void SCreature::Active() {
    // Most pets have nothing to send: skip the walks and the owner lookups.
    if (m_chgPending & 1) SyncUnaryAttr();
    if (m_chgPending & 2) SyncCompoundAttr();
    if (IsOverdate()) {
        SPlayer* p = Owner();
        // Only a pet that is out is called back, after which the list may choose a replacement. A
        // pet already put away just gets the notice.
        if (p && m_unary[creature_unary_state] != creature_state_none) {
            p->GetCreatureList().CallBackCurCreature();
            p->GetCreatureList().AutoActiveCreature();
        }
        NotifyOverdate();
    }
    const i64 now = SUnixTimeStamp();
    // The stamp moves on even when no score was waiting.
    if (now - m_lastScoreSave > kScorePeriodS) {
        SaveScore();
        m_lastScoreSave = now;
    }
}

void SCreature::NotifyOverdate() {
    SPlayer* p = Owner();
    // The mark is set only once an owner is there to be told, so the notice waits for one and then
    // goes out a single time.
    if (!p || m_overNotified) return;
    m_overNotified = 1;
    SPlayerClientCall("CrtOver").Val(m_id).SendTo(p);
}

void SCreature::SaveScore() {
    SPlayer* p = Owner();
    if (!p) return;
    for (i32 k = 0; k < kAttrs; ++k) {
        // Sends at most one changed score per call and remembers where to go on, so the six take
        // turns. With the cursor at 4 and only score 1 changed, it passes 4, 5 and 0, sends 1 and
        // stops with the cursor at 2.
        const u32 i = m_scoreCursor;
        m_scoreCursor = (m_scoreCursor + 1) % kAttrs;
        if (!m_scoreChg[i]) continue;
        SDBSetPoint(GetScoreIdByScoreIdx(static_cast<i32>(i)), m_uuid.Text(), p->GetName(),
                    GetTemplateStrVal(creature_attr_name), nullptr, m_scores[i], 0, static_cast<char>(p->GetProf()),
                    p->GetLevel(), nullptr, 0, p->GetDBIndex());
        m_scoreChg[i] = 0;
        return;
    }
}

void SCreature::CostMoney(i32 amount) {
    if (SPlayer* p = Owner()) p->Pay(amount, kMoneyReason, 0);
}

u32 SCreature::ChkMoney(i32 amount) const {
    SPlayer* p = Owner();
    // Compared in 64 bits so that a large balance does not turn negative. Without an owner the
    // answer is no.
    return p && static_cast<i64>(p->GetMoneyInBox()) >= amount ? 1 : 0;
}

// ---- messages ----

u32 SCreature::PackUnary(u8* buf) {
    if (!(m_chgPending & 1)) return 0;
    // Packing uses up the changes: the pending bit and the flag of each written attribute are
    // cleared, so a second call returns 0 until something changes again.
    m_chgPending &= static_cast<u8>(~1u);
    buf[0] = kMsgFamily;
    buf[1] = 1;
    Put32(buf + 2, m_id);
    u32 at = 6;
    for (i32 i = 0; i < creature_unary_num; ++i) {
        // Each entry is one index byte and four value bytes after a 6-byte head, so two changes
        // make 16 bytes. The caller's buffer must have room for every attribute.
        if (!m_unaryChg[i]) continue;
        buf[at] = static_cast<u8>(i);
        Put32(buf + at + 1, static_cast<u32>(m_unary[i]));
        at += 5;
        m_unaryChg[i] = 0;
    }
    return at > 6 ? at : 0;
}

u32 SCreature::PackCompound(u8* buf) {
    if (!(m_chgPending & 2)) return 0;
    m_chgPending &= static_cast<u8>(~2u);
    buf[0] = kMsgFamily;
    buf[1] = 2;
    Put32(buf + 2, m_id);
    u32 at = 6;
    for (i32 i = 0; i < creature_compound_num; ++i) {
        const u8 f = m_compoundChg[i];
        // Cleared even when nothing is sent for it, so a base change that left the current value
        // alone is not looked at again.
        m_compoundChg[i] = 0;
        if (!(f & 8)) continue;
        buf[at] = static_cast<u8>(i);
        // Repeats the flag value as the member mark; the current value follows. An entry takes 6
        // bytes, so three make a message of 24.
        buf[at + 1] = 8;
        Put32(buf + at + 2, static_cast<u32>(m_compound[i].Get(compound_current_idx)));
        at += 6;
    }
    return at > 6 ? at : 0;
}

void SCreature::SyncUnaryAttr() {
    u8 buf[6 + 5 * creature_unary_num];
    const u32 n = PackUnary(buf);
    SPlayer* p = Owner();
    if (!n || !p) return;
    p->SendMsgToClient(buf, n, 0);
    MarkDirty();
}

void SCreature::SyncCompoundAttr() {
    u8 buf[6 + 6 * creature_compound_num];
    const u32 n = PackCompound(buf);
    SPlayer* p = Owner();
    if (!n || !p) return;
    p->SendMsgToClient(buf, n, 0);
    MarkDirty();
}

u32 SCreature::PackRecord(u8* buf, u8 sub) const {
    // The caller needs kRecordMsgLen bytes plus room for the name and its terminator, as the
    // buffer in SendRecord has.
    std::memset(buf, 0, kRecordMsgLen);
    buf[0] = kMsgFamily;
    buf[1] = sub;
    Put32(buf + 2, m_id);
    Put16(buf + 6, m_templateId);
    Put32(buf + 8, m_npcTemplateId);
    buf[12] = static_cast<u8>(m_type);
    buf[13] = static_cast<u8>(m_sex);
    Put32(buf + 14, static_cast<u32>(m_baseExtra));
    buf[18] = static_cast<u8>(m_fitMul);
    Put32(buf + 19, static_cast<u32>(m_genius));
    Put32(buf + 23, static_cast<u32>(m_growth));
    buf[27] = static_cast<u8>(m_character);
    buf[28] = static_cast<u8>(m_unary[creature_unary_guardtype]);
    Put32(buf + 29, static_cast<u32>(m_unary[creature_unary_lifetime]));
    Put16(buf + 33, static_cast<u32>(m_unary[creature_unary_lv]));
    // Widened to 64 bits for the message, where experience fills bytes 35 to 42.
    const i64 exp = m_unary[creature_unary_exp];
    std::memcpy(buf + 35, &exp, 8);
    Put32(buf + 43, static_cast<u32>(m_unary[creature_unary_fit]));
    Put32(buf + 47, static_cast<u32>(m_unary[creature_unary_loyal]));
    buf[51] = static_cast<u8>(m_manualIdx);
    buf[52] = static_cast<u8>(m_unary[creature_unary_mixtimes]);
    Put32(buf + 53, static_cast<u32>(m_unary[creature_unary_overdate]));
    buf[57] = static_cast<u8>(m_unary[creature_unary_bind]);
    Put32(buf + 58, static_cast<u32>(m_unary[creature_unary_unbindcnt]));
    Put32(buf + 62, static_cast<u32>(m_unary[creature_unary_specialflag]));
    for (i32 i = 0; i < kAttrs; ++i) buf[66 + i] = static_cast<u8>(m_baseP[i]);
    const u32 len = static_cast<u32>(std::strlen(m_name));
    // The name follows the fixed part together with its zero byte and determines the total length.
    std::memcpy(buf + kRecordMsgLen, m_name, len + 1);
    return kRecordMsgLen + len + 1;
}

void SCreature::SendRecord(i32 ownerIndex, u8 sub) {
    SPlayer* p = SGetPlayerByIndex(ownerIndex);
    if (!p || !p->IsValid()) return;
    // Attaches the owner before SyncDescSkills, which finds the player through m_owner and would
    // otherwise send nothing.
    m_owner = ownerIndex;
    u8 buf[kRecordMsgLen + sizeof m_name];
    p->SendMsgToClient(buf, PackRecord(buf, sub), 0);
    SyncDescSkills();
    // Refreshed with each full record, because the bases it rates may have been rolled or loaded
    // since the last one.
    m_starP = CalcBaseStarP();
}

void SCreature::SyncCreature(i32 ownerIndex) { SendRecord(ownerIndex, 0); }

void SCreature::SyncResetCreatureAttr(i32 ownerIndex) { SendRecord(ownerIndex, 4); }

// ---- the store ----

namespace {

SMiniBlockSafeAlloc g_CreatureStore;
// Ids start 1000 below the wrap so the skip of 0 is met early.
SIdRuns g_CreatureIds{static_cast<u32>(-1000)};
thread_local SIdRuns::SRun t_CreatureIdRun;

}  // namespace

u32 SCreatureStore::Init() { return InitSlots(static_cast<i32>(SGetMaxPlayerNum()) * kPerPlayer); }

u32 SCreatureStore::InitSlots(i32 pets) {
    // At least one slot is requested, so a player limit of 0 still gives a working store.
    if (pets < 1) pets = 1;
    return g_CreatureStore.Create(static_cast<i32>(sizeof(SCreature)), pets) ? 1 : 0;
}

void SCreatureStore::Unit() { g_CreatureStore.Clear(); }

SCreature* SCreatureStore::Require(u32& id) {
    // The id is drawn before the block, so it is set even when the store is full; callers must go
    // by the returned pointer, not by the id.
    id = g_CreatureIds.Take(t_CreatureIdRun);
    void* block = g_CreatureStore.Alloc();
    // The allocator deals in raw blocks, so the object is constructed in place, and Abandon has to
    // call the destructor itself before freeing the block.
    return block ? new (block) SCreature : nullptr;
}

void SCreatureStore::Abandon(SCreature* pet) {
    if (!pet) return;
    pet->~SCreature();
    g_CreatureStore.Free(pet);
}

i32 SCreatureStore::GetUsedCount() { return g_CreatureStore.GetUsedCount(); }

void SCreatureStore::ResetIdGen() { g_CreatureIds.Reset(static_cast<u32>(-1000)); }
