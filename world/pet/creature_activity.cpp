/*
 * Runs one player's side of a pet ranking ladder: it publishes a snapshot of the strongest pet,
 * draws opponents near the player's rank, simulates duels and settles rank, award and win streak.
 * Most steps are split around a database call: a request packs a small context whose second byte
 * names the step, and ProcDBRet uses that byte to pick the handler that carries on. A challenge
 * runs from ReqChallenge through ProcDBGetCrtInfo, ImitateFight and SettleFight to
 * ProcDBSaveFightInfo, which also stores the defender's copy. The shared state is the own
 * snapshot, the rank, the drawn challenge list, and a bounded fight history into which the
 * looked-at record points.
 */
#include "world/pet/creature_activity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/c2w_messager.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "platform/uuid.h"
#include "platform/logic_uuid.h"
#include "script/script_helper.h"
#include "world/combat/skill_mgr.h"
#include "world/pet/creature.h"
#include "world/pet/creature_cfg.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/pet_cfgs.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/society/society_modules.h"
#include "world/task/playertask.h"

namespace {

constexpr i32 kSwitchSlot = SCSD_CRT_FIGHT_ON;
// Indexes of the player's persistent task values: the win streak, the challenges used, and the
// flag word whose bit 23 marks the player as enrolled.
constexpr u32 kStreakVal = 56, kUsedVal = 57, kFlagsVal = 1;
constexpr i32 kEnrolledBit = 23;
constexpr u8 kMsgFamily = 134;
constexpr u8 kMsgRankPage = 6, kMsgChallenge = 7, kMsgFight = 8;
constexpr i32 kBusyMsg = 11;
constexpr u32 kMaxRounds = SCrtFightInfo::kRounds;
// A stored skill list ends at the first id that is zero or above this bound; see SkillEnd.
constexpr u32 kMaxSkillId = 4000;
constexpr i32 kCatePassive = 12, kCateTrigger = 13, kCateAttack = 30, kCateDefence = 31;
constexpr i32 kEarnReason = 227, kBindEarnReason = 228;

// Step codes carried in byte 1 of the database context. ProcDBRet switches on them, so a new
// request needs both a code here and a case there.
enum : u8 {
    kSubLoadCrt = 3,
    kSubLoadFights = 4,
    kSubSearchRank = 5,
    kSubSetCrt = 6,
    kSubGetCrt = 7,
    kSubGetFight = 8,
    kSubSaveFight = 9,
    kSubSaveTarFight = 10,
    kSubRandom = 11,
};

// Keys into the SCCS_FIGHT configuration. The streak keys form two parallel runs of five: 12 to 16
// hold the win counts, 17 to 21 the message row for the same position.
enum SCrtFightKeyIdx : i32 {
    k_lift = 0,
    k_dodge,
    k_fatalbase,
    k_defense,
    k_fatalcfg,
    k_fatalpro,
    k_enablecnt,
    k_lesslv,
    k_awardcfg,
    k_awarddec,
    k_awardfailed,
    k_awardlower,
    k_streakcnt0,
    k_streakrow0 = k_streakcnt0 + 5,
};

i32 FightCfg(i32 key) { return SCreatureCfgInt(SCCS_FIGHT, key); }

u32 SwitchOn() { return SGetCenterComShrData(kSwitchSlot) != 0 ? 1 : 0; }

// Signed 32-bit arithmetic that wraps, done in unsigned and read back bit for bit.
i32 Wrap(u32 v) { return static_cast<i32>(v); }
i32 Add(i32 a, i32 b) { return Wrap(static_cast<u32>(a) + static_cast<u32>(b)); }
i32 Sub(i32 a, i32 b) { return Wrap(static_cast<u32>(a) - static_cast<u32>(b)); }
i32 Mul(i32 a, i32 b) { return Wrap(static_cast<u32>(a) * static_cast<u32>(b)); }
// Truncating toward zero; the one quotient that does not fit wraps as well.
i32 Div(i32 a, i32 b) { return b == 0 ? 0 : (b == -1 ? Sub(0, a) : a / b); }

// Neutral values of the seven fight modifiers. Slots 3 and 5 are used as factors, so they rest at
// 1; slot 6 is a percentage and rests at 100; the others rest at 0.
i32 Default(i32 k) { return k == 3 || k == 5 ? 1 : (k == 6 ? 100 : 0); }

i64 Clamp(i64 v) { return v < 0 ? 0 : (v > 2147483647 ? 2147483647 : v); }

void DebugText(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

// A result's context of the given length (0: any) with execution code 0 and a usable return code.
const u8* Usable(IProcResult* r, u32 want, u32& len) {
    // The context length is reported even when the result is refused. The row count is not part of
    // the test, so a handler that needs a row has to check for one itself.
    len = 0;
    const u8* ctx = r ? r->GetParam(len) : nullptr;
    if (ctx && (want == 0 || len == want) && r->GetExeCode() == 0 && r->GetRetCode() != -1) return ctx;
    char line[64];
    std::snprintf(line, sizeof line, "ExeCode=%d, RetCode=%d\n", r ? r->GetExeCode() : 0, r ? r->GetRetCode() : 0);
    DebugText(line);
    return nullptr;
}

u32 Word(const u8* p) {
    // Copied rather than cast because the offsets read, such as 67 in a pet record, need not be
    // aligned for a 32-bit load.
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// By value: the fields written are often members of packed records.
template <class T>
void Put(u8*& p, T v) {
    // The caller must size the buffer for the whole message, since the cursor moves on without a
    // bound.
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

// Writes a fixed-width, zero-padded field and keeps its last byte zero: a field of 17 holds at
// most 16 characters. Null text gives an all-zero field, and the cursor moves by the full width
// either way.
void PutText(u8*& p, const char* text, u32 field) {
    std::memset(p, 0, field);
    if (text) std::memcpy(p, text, std::min<size_t>(std::strlen(text), field - 1));
    p += field;
}

void CopyText(char* dst, const char* src, u32 field) {
    std::memset(dst, 0, field);
    if (src) std::memcpy(dst, src, std::min<size_t>(std::strlen(src), field - 1));
}

// Queues the world-to-center script call name(vals...); 0 when it could not be built or queued.
template <class... V>
u32 CallCenter(const char* name, V... vals) {
    u8 buf[1024];
    const i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
    if (head <= 0) return 0;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    // The fold stops at the first value that does not fit, and then nothing is sent.
    if (!(packer.PushVal(vals) && ...)) return 0;
    return SSendMsgToCenter(buf, head + packer.GetPackedSize()) ? 1 : 0;
}

// A new fight id.
void NewFightId(char* out) {
    // Clearing all 50 bytes and copying 49 keeps the last one as terminator. If no id can be
    // generated, the result is an empty string.
    std::memset(out, 0, 50);
    SUUID u;
    if (SUUID::Generate(u)) std::memcpy(out, SLUUID(u).Text(), 49);
}

// Mirrors a rank change for the opponent: 1 (moved up) becomes 2 (moved down) and the reverse,
// while 0 stays 0.
u8 Swap12(u8 v) { return v == 1 ? 2 : (v == 2 ? 1 : v); }

}  // namespace

// Reads a stored record that follows a two-byte header. The output is cleared first, so a missing
// or short blob leaves zeros and returns 0; a longer blob is accepted and its tail ignored. For a
// 100-byte record at least 102 bytes are needed.
u32 SReadCrtBlob(const u8* data, u32 len, void* out, u32 size) {
    std::memset(out, 0, size);
    if (!data || len < 2 + size) return 0;
    std::memcpy(out, data + 2, size);
    return 1;
}

// Collects the configuration and skill tables once per fight, so that the simulation takes them as
// a parameter instead of looking them up in each round.
SCrtFightEnv SCrtFightEnv::FromCore() {
    SCrtFightEnv e;
    e.lift = FightCfg(k_lift);
    e.dodgeBase = FightCfg(k_dodge);
    e.fatalBase = FightCfg(k_fatalbase);
    e.defenseCfg = FightCfg(k_defense);
    e.fatalCfg = FightCfg(k_fatalcfg);
    e.fatalPro = FightCfg(k_fatalpro);
    e.damage = SGetCrtSkillDamageCfg();
    e.effect = SGetCrtSkillEfCfg();
    e.isCate = &SSkillMgr::IsCate;
    return e;
}

// ---- the simulation ----

namespace {

u32 IsCate(const SCrtFightEnv& env, u32 id, i32 cate) { return env.isCate ? env.isCate(id, cate) : 0; }

// Without a table the answer is -1, which RandCrtFightSkill reads in the round columns as "leave
// this modifier alone".
i32 DamageCol(const SCrtFightEnv& env, u32 id, i32 col) { return env.damage ? env.damage->GetIntBySkillID(id, col) : -1; }

u32 SkillEnd(u32 id) { return id == 0 || id > kMaxSkillId; }

}  // namespace

// Turns a stored pet record into fighting numbers. Passive skills are summed first because attack,
// defence and life are scaled by their bonuses; then the skill rows are copied out of the tables
// so the rounds need no lookups. A null record leaves everything zero.
void SCreatureActivity::InitFightVal(const SCrtFightCrtInfo* rec, const SCrtFightEnv& env, SCrtFightFinalCrtInfo& out) {
    std::memset(&out, 0, sizeof out);
    if (!rec) return;
    i32 bonus[6] = {};
    for (u32 i = 0; i < 9 && !SkillEnd(rec->skills[i]); ++i) {
        const u32 id = rec->skills[i];
        if (!IsCate(env, id, kCatePassive) || !env.effect) continue;
        const i32 k = env.effect->GetIntBySkillID(id, 3);
        // Column 3 picks the bonus slot and column 4 the percentage. Slots 0, 1 and 4 feed attack,
        // defence and life below; values outside 0 to 5 are dropped to stay within the array.
        if (k >= 0 && k <= 5) bonus[k] = Add(bonus[k], env.effect->GetIntBySkillID(id, 4));
    }
    out.level = rec->level;
    out.character = rec->character;
    // Multiplied before dividing to keep precision: attack 200 with a bonus of 15 gives 115 * 200
    // / 100 = 230.
    out.attack = Div(Mul(Add(100, bonus[0]), Wrap(rec->attack)), 100);
    out.defence = Div(Mul(Add(100, bonus[1]), Wrap(rec->defence)), 100);
    const i32 sum = Wrap(rec->attack + rec->defence + rec->explode + rec->explodeDef);
    // The divisor 10000 removes two percentages at once. A sum of 1000 with a bonus of 10 and a
    // lift of 150 gives 1000 * 110 * 150 / 10000 = 1650.
    out.life = Div(Mul(Mul(sum, Add(100, bonus[4])), env.lift), 10000);
    const i32 over = std::max(0, Sub(Wrap(rec->explode), Wrap(rec->explodeDef)));
    // A chance in ten-thousandths. With a base of 500, a factor of 50 and a margin of 200 it is
    // 500 + 50 * 200 / 100 = 600; a negative margin counts as zero and leaves the base.
    out.fatal = Add(env.fatalBase, Div(Mul(env.fatalCfg, over), 100));
    std::memcpy(out.skills, rec->skills, sizeof out.skills);
    while (out.skillCount < 9 && !SkillEnd(out.skills[out.skillCount])) {
        const u32 id = out.skills[out.skillCount];
        SCrtFightSkillRow& row = out.rows[out.skillCount++];
        // Kind 1 is an attack trigger and 2 a defence trigger. Kind 0 covers the rest, passives
        // included, and is never picked in a round because the passes look for 1 and 2.
        row.kind = !IsCate(env, id, kCateTrigger) ? 0 : IsCate(env, id, kCateAttack) ? 1 : IsCate(env, id, kCateDefence) ? 2 : 0;
        row.bestCharacter = DamageCol(env, id, 3);
        row.weight = DamageCol(env, id, 4);
        for (i32 k = 0; k < 7; ++k) {
            // Seven columns from 5 hold the change to each modifier, and seven from 12 how many
            // rounds it lasts.
            row.variable[k] = DamageCol(env, id, 5 + k);
            row.round[k] = DamageCol(env, id, 12 + k);
        }
    }
}

// Lays out one side's running state: slots 0 to 6 are modifiers, 7 to 13 the rounds left for the
// modifier seven places lower, and 14 the remaining life.
void SCreatureActivity::InitDamageHelper(const SCrtFightFinalCrtInfo& side, SCrtDamageHelper& h) {
    for (i32 k = 0; k < 15; ++k) h.v[k] = k < 7 ? Default(k) : 0;
    h.v[14] = side.life;
}

void SCreatureActivity::RandCrtFightState(const SCrtFightFinalCrtInfo& x, const SCrtDamageHelper& hx,
                                          SCrtFightRoundData& r, const SCrtFightEnv& env) {
    // One roll decides both outcomes, with the miss band placed before the critical band. With a
    // miss chance of 500 and a fatal value of 600, rolls 0 to 499 miss (state 1), 500 to 1099 are
    // critical (state 2), and the rest are plain hits.
    const i32 roll = static_cast<i32>(SLogicRand(10000));
    const i32 miss = Div(Mul(env.dodgeBase, hx.v[6]), 100);
    r.state = roll < miss ? 1 : (roll < Add(miss, x.fatal) ? 2 : 0);
}

void SCreatureActivity::RandCrtFightSkill(const SCrtFightFinalCrtInfo& x, SCrtDamageHelper& hx,
                                          SCrtFightRoundData& r, const SCrtFightFinalCrtInfo& y,
                                          const SCrtDamageHelper& hy, const SCrtFightEnv&) {
    // One roll covers both passes, so at most one skill fires per side and round. With attack
    // weights 300 and 500 and neutral factors, 0 to 299 picks the first, 300 to 799 the second,
    // and defence skills take the band from 800 up; past the last band nothing fires.
    const i64 roll = SLogicRand(10000);
    r.skill = 0;
    i64 total = 0;
    const SCrtFightSkillRow* fired = nullptr;
    // The acting side's attack skills, then the other side's defence skills, on one running total; the best
    // character is always compared with the acting side's.
    const struct {
        const SCrtFightFinalCrtInfo* owner;
        const SCrtDamageHelper* state;
        u8 kind;
    } passes[2] = {{&x, &hx, 1}, {&y, &hy, 2}};
    for (const auto& pass : passes) {
        for (u32 i = 0; i < pass.owner->skillCount && !fired; ++i) {
            const SCrtFightSkillRow& row = pass.owner->rows[i];
            if (row.kind != pass.kind) continue;
            i64 w = row.weight;
            if (row.bestCharacter == x.character) w *= 2;
            // The factor comes from the side that owns the skill, not from the side that is
            // acting. The 64-bit total keeps doubled and multiplied weights from overflowing.
            w *= pass.state->v[5];
            const i64 before = total;
            total += w;
            if (roll >= before && roll < total) {
                fired = &row;
                r.skill = pass.owner->skills[i];
            }
        }
        if (fired) break;
    }
    if (!fired) return;
    for (i32 k = 0; k < 7; ++k) {
        const i32 d = fired->round[k];
        if (d == -1) continue;
        // Whichever side owns the fired skill, its changes land on the acting side. A skill that
        // fires again while still running adds to the modifier but replaces the remaining rounds.
        hx.v[k] = Add(hx.v[k], fired->variable[k]);
        hx.v[7 + k] = d;
        // A duration of zero or less, other than -1, cancels the modifier: it returns to its
        // neutral value, and whatever was still running there is lost.
        if (d <= 0) hx.v[k] = Default(k), hx.v[7 + k] = 0;
    }
}

void SCreatureActivity::CalcCrtDamageVal(const SCrtFightFinalCrtInfo& x, const SCrtDamageHelper& hx,
                                         SCrtFightRoundData& r, const SCrtFightEnv& env) {
    const i64 L = x.level, D = x.defence, K = env.defenseCfg;
    const i64 P = hx.v[0], Q = hx.v[1], S = hx.v[2], U = hx.v[3];
    // Avoids dividing by zero; the round's damage then keeps the zero that SimulateFight put
    // there.
    if (K * L + D == 0) return;
    // The reduction is a percentage. With level 50, defence 1000, K 20 and no modifiers it is 100
    // * 1000 / (20 * 50 + 1000) = 50, so an attack of 230 then deals 100 * 230 * 50 / 10000 = 115.
    const i64 t = (100 - P) * D / (K * L + D);
    i64 dmg = Clamp((100 + Q + U * S) * static_cast<i64>(x.attack) * (100 - t) / 10000);
    if (r.state == 1) dmg = 0;
    else if (r.state == 2) dmg = Clamp(static_cast<i64>(env.fatalPro) * dmg / 100);
    r.damage = static_cast<u32>(dmg);
}

void SCreatureActivity::CalcCrtEffectVal(const SCrtFightFinalCrtInfo& x, const SCrtDamageHelper& hx,
                                         SCrtFightRoundData& r) {
    // A percentage of the starting life, not of what remains: 5 percent of 1650 is recorded as 82.
    // DoImitateFight subtracts the damage value alone.
    r.effect = static_cast<u32>(Div(Mul(hx.v[4], x.life), 100));
}

u32 SCreatureActivity::DoImitateFight(const SCrtFightFinalCrtInfo& a, SCrtDamageHelper& ha, SCrtFightRoundData& ra,
                                      const SCrtFightFinalCrtInfo& b, SCrtDamageHelper& hb, SCrtFightRoundData& rb,
                                      u32 aFirst, const SCrtFightEnv& env) {
    // Durations run down before anything else in the round, and a modifier that reaches zero goes
    // back to neutral. A skill with duration 1 therefore counts in the round it fires and is gone
    // in the next.
    for (SCrtDamageHelper* h : {&ha, &hb})
        for (i32 k = 0; k < 7; ++k)
            if (h->v[7 + k] > 0 && --h->v[7 + k] == 0) h->v[k] = Default(k);
    // The order of the four draws matters. States are rolled before skills fire, so a change to
    // modifier 6, the miss percentage, is first seen by a later round; and side a's fired skill is
    // already in effect when side b draws its own.
    RandCrtFightState(a, ha, ra, env);
    RandCrtFightState(b, hb, rb, env);
    RandCrtFightSkill(a, ha, ra, b, hb, env);
    RandCrtFightSkill(b, hb, rb, a, ha, env);
    CalcCrtDamageVal(a, ha, ra, env);
    CalcCrtDamageVal(b, hb, rb, env);
    CalcCrtEffectVal(a, ha, ra);
    CalcCrtEffectVal(b, hb, rb);
    // The first striker hits; the second strikes back only when the first did not end the fight.
    SCrtDamageHelper* targets[2] = {aFirst ? &hb : &ha, aFirst ? &ha : &hb};
    // Both damages are computed before either is applied, so the record also shows a blow for a
    // second striker who fell before landing it.
    const u32 dealt[2] = {aFirst ? ra.damage : rb.damage, aFirst ? rb.damage : ra.damage};
    for (u32 i = 0; i < 2; ++i) {
        i32& life = targets[i]->v[14];
        life = Sub(life, Wrap(dealt[i]));
        if (life <= 0) {
            // Pinned to exactly zero because SimulateFight recognises the loser by comparing with
            // 0.
            life = 0;
            return 1;
        }
    }
    return 0;
}

// Plays the duel and returns 0 when the challenger wins, 1 when the defender wins and 2 when the
// rounds run out with both alive. The record is filled by side, side 0 being the one that strikes
// first. Player names and professions are left for ImitateFight to add.
u8 SCreatureActivity::SimulateFight(const SCrtFightCrtInfo& challenger, const SCrtFightCrtInfo& defender,
                                    const SCrtFightEnv& env, SCrtFightInfo& rec) {
    std::memset(&rec, 0, sizeof rec);
    SCrtFightFinalCrtInfo a, b;
    InitFightVal(&challenger, env, a);
    InitFightVal(&defender, env, b);
    const i32 ta = Wrap(challenger.attack + challenger.defence + challenger.explode + challenger.explodeDef);
    const i32 tb = Wrap(defender.attack + defender.defence + defender.explode + defender.explodeDef);
    // The higher total strikes first, and a tie goes to the defender: 1200 against 1200 puts the
    // challenger on side 1.
    const u32 aFirst = ta > tb ? 1 : 0;
    const u32 sa = aFirst ? 0 : 1, sb = 1 - sa;
    rec.ownSide = static_cast<u8>(sa);
    // Copies the leading bytes of the record as they stand. GetCrtName, GetCrtTmpId,
    // IsCrtVariation and SendFightResult read them back by fixed offset, so the field order of the
    // pet record must not change on its own.
    std::memcpy(rec.pets[sa], &challenger, SCrtFightInfo::kPetBytes);
    std::memcpy(rec.pets[sb], &defender, SCrtFightInfo::kPetBytes);
    rec.maxLife[sa] = static_cast<u32>(a.life);
    rec.maxLife[sb] = static_cast<u32>(b.life);
    SCrtDamageHelper ha, hb;
    InitDamageHelper(a, ha);
    InitDamageHelper(b, hb);
    for (u32 n = 0; n < kMaxRounds; ++n) {
        ++rec.rounds;
        if (DoImitateFight(a, ha, rec.round[sa][n], b, hb, rec.round[sb][n], aFirst, env)) break;
    }
    // The challenger is tested first, so one whose record gives no life loses whatever happened to
    // the other side.
    if (ha.v[14] == 0) return 1;
    return hb.v[14] == 0 ? 0 : 2;
}

// ---- rules as numbers ----

void SCreatureActivity::GetChallengeRange(u32 r, i32& low, i32& highExclusive) {
    // Inclusive bands, turned into a half-open range at the end. Rank 3 draws from 1 to 6, rank 10
    // from 1 to 9, rank 500 from 480 to 499, and anything past 1000 from 981 to 1000. Rank 0
    // shares the first band.
    i32 high;
    if (r <= 5) low = 1, high = 6;
    else if (r <= 20) low = 1, high = static_cast<i32>(r) - 1;
    else if (r <= 1000) low = static_cast<i32>(r) - 20, high = static_cast<i32>(r) - 1;
    else low = 981, high = 1000;
    highExclusive = high + 1;
}

i32 SCreatureActivity::CalcAward(u32 rank, u8 result, i32 awardCfg, i32 decrease, i32 failedP, i32 rankLower) {
    // Ranks past rankLower are paid as rankLower, which stops the deduction from growing further.
    const i32 m = static_cast<i32>(std::min<i64>(rank, rankLower));
    // With a base of 5000, a step of 4 and rank 50, the award is 5000 - 49 * 4 = 4804. A loss or a
    // draw with failedP 50 pays 2402.
    i32 award = Sub(awardCfg, Mul(Sub(m, 1), decrease));
    if (result != 0) award = Div(Mul(failedP, award), 100);
    return award;
}

// ---- life cycle ----

SPlayer* SCreatureActivity::Owner() const {
    // The player is looked up again on each call instead of being kept as a pointer, so callers
    // must handle null.
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->IsValid() ? p : nullptr;
}

u32 SCreatureActivity::Init(i32 playerSlot) {
    m_owner = playerSlot;
    m_rank = 0;
    m_challenge.clear();
    m_look = nullptr;
    m_history.clear();
    std::memset(&m_self, 0, sizeof m_self);
    m_refresh = m_force = 0;
    // Both throttles start at the current time, so a request within the first interval after Init
    // is answered as busy.
    m_lastReq = m_lastChallenge = SGetMilliSecondes();
    return 1;
}

// Starts loading the stored state. A player not yet enrolled has nothing to fetch: once the level
// is high enough, a forced refresh is marked and Active publishes the pet later. Enrolled players
// issue two queries, the own pet and then the fight history; 0 means one of them could not be
// issued.
u32 SCreatureActivity::Load() {
    SPlayer* p = Owner();
    if (!p) return 0;
    SPlayerTask& task = p->GetTask();
    if (!task.GetTaskValBit(kFlagsVal, kEnrolledBit)) {
        if (p->GetLevel() >= FightCfg(k_lesslv)) {
            MarkRefDirtyFlag(1, 1);
            task.ChgTaskValBit(kFlagsVal, kEnrolledBit, 1);
        }
        return 1;
    }
    // The context holds the module id, the step code and the player id. The handlers ask Usable
    // for exactly six bytes, so a change of size here must be made there too.
    u8 ctx[6] = {SCreatureMgr::kDbId, kSubLoadCrt};
    const u32 id = p->GetID();
    std::memcpy(ctx + 2, &id, 4);
    if (!SDBGetCreature(p->GetName(), ctx, sizeof ctx, p->GetDBIndex())) return 0;
    ctx[1] = kSubLoadFights;
    return SDBGetCrtFightInfoByRole(p->GetName(), ctx, sizeof ctx, p->GetDBIndex()) ? 1 : 0;
}

// A refresh marked earlier stays pending while the switch is off.
void SCreatureActivity::Active() {
    if (SwitchOn()) RefFightCreature();
}

void SCreatureActivity::OnPlayerLvUp() {
    // An empty uuid means no pet has been recorded yet. The mark is unforced, so the best pet must
    // carry the refresh flag before it is published.
    if (m_self.uuid[0] == 0) MarkRefDirtyFlag(1, 0);
}

void SCreatureActivity::MarkRefDirtyFlag(u32 refresh, u32 force) {
    SPlayer* p = Owner();
    if (!SwitchOn() || !p || p->GetLevel() < FightCfg(k_lesslv)) return;
    // The new values replace both flags instead of being merged with them, so an unforced mark
    // cancels a forced one that is still waiting.
    m_refresh = refresh ? 1 : 0;
    m_force = force ? 1 : 0;
}

void SCreatureActivity::RefFightCreature() {
    if (!m_refresh) return;
    // Cleared up front, so one mark leads to one attempt even if no pet qualifies.
    m_refresh = 0;
    SPlayer* p = Owner();
    if (!p) return;
    SCreatureList& list = p->GetCreatureList();
    SCreature* best = nullptr;
    i32 bestVal = 0;
    for (i32 i = 0; i < list.GetCreatureCnt(); ++i) {
        SCreature* pet = list.GetCreatureByIdx(i);
        // A result of -1 is the one that lets a pet take part.
        if (!pet || pet->ChkCanBeActive() != -1) continue;
        const i32 v = pet->CalcFightVal();
        // The strict comparison from zero skips pets without a positive fight value, and on a tie
        // the earlier pet in the list stays.
        if (v > bestVal) best = pet, bestVal = v;
    }
    if (!best) return;
    if (!m_force && !(best->GetUnaryAttr(creature_unary_specialflag) & creature_special_fightrefresh)) return;
    m_force = 0;
    SCrtFightCrtInfo& r = m_self;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.uuid, best->GetUUID().Text(), sizeof r.uuid);
    CopyText(r.name, best->GetName(), sizeof r.name);
    r.templateId = best->GetTemplateID();
    r.level = static_cast<u16>(best->GetUnaryAttr(creature_unary_lv));
    r.variation = best->GetType() == creature_variation ? 1 : 0;
    r.character = static_cast<u8>(best->GetCharacter());
    auto attr = [&](i32 a) { return static_cast<u32>(best->GetCompoundAttr(a, compound_current_idx)); };
    // Physical and magical values are merged, so the duel knows a single attack and a single
    // defence.
    r.attack = attr(creature_compound_phyatk) + attr(creature_compound_magatk);
    r.defence = attr(creature_compound_phydef) + attr(creature_compound_magdef);
    r.explode = attr(creature_compound_explode);
    r.explodeDef = attr(creature_compound_explodedef);
    r.fightVal = static_cast<u32>(bestVal);
    for (u32 i = 0; i < 9; ++i) r.skills[i] = best->GetDescSkillIdByIdx(i);
    // The first two bytes are the header that SReadCrtBlob skips; the record starts at offset 2.
    u8 blob[kRecordBlob] = {1, 0};
    std::memcpy(blob + 2, &r, sizeof r);
    u8 ctx[6] = {SCreatureMgr::kDbId, kSubSetCrt};
    const u32 id = p->GetID();
    std::memcpy(ctx + 2, &id, 4);
    // The reply reaches ProcDBSetCrtInfo with the rank the pet now holds.
    SDBSetCtrRank(p->GetName(), SBinary{blob, sizeof blob}, p->GetProf(), ctx, sizeof ctx, p->GetDBIndex());
    p->GetTask().ChgTaskValBit(kFlagsVal, kEnrolledBit, 1);
}

void SCreatureActivity::SetSelfRank(u32 rank) {
    // The client hears of a rank only when it changes, so callers may pass the current rank
    // freely.
    if (rank == m_rank) return;
    m_rank = rank;
    if (SPlayer* p = Owner()) SPlayerClientCall("CFRank").Val(static_cast<i32>(rank)).SendTo(p);
}

void SCreatureActivity::RandomChallengeInfo() {
    SPlayer* p = Owner();
    if (!p) return;
    i32 low, high;
    GetChallengeRange(m_rank, low, high);
    u8 ctx[6] = {SCreatureMgr::kDbId, kSubRandom};
    const u32 id = p->GetID();
    std::memcpy(ctx + 2, &id, 4);
    // Asks for up to five opponents. ProcDBRandomFighter replaces the challenge list when the rows
    // arrive; until then the old list stays in force.
    SDBGetRandomCrts(low, high, static_cast<i32>(m_rank), 5, ctx, sizeof ctx, p->GetDBIndex());
}

// ---- requests ----

void SCreatureActivity::ReqOpen() {
    if (SPlayer* p = Owner()) SPlayerClientCall("OpenCF").SendTo(p);
}

void SCreatureActivity::ReqSearchRank(i32 first) {
    SPlayer* p = Owner();
    if (!p || !SwitchOn()) return;
    const u32 now = SGetMilliSecondes();
    // Unsigned subtraction keeps the interval right when the millisecond counter wraps.
    // ReqLookResult uses the same stamp, so each of the two requests delays the other.
    if (now - m_lastReq <= kReqIntervalMs) return SWorldSendCreatureMsg(m_owner, kBusyMsg);
    m_lastReq = now;
    if (first < 1) first = 1;
    if (first > 2147483647 - 10) return;  // the page's last rank would not fit
    u8 ctx[10] = {SCreatureMgr::kDbId, kSubSearchRank};
    const u32 id = p->GetID(), f = static_cast<u32>(first);
    std::memcpy(ctx + 2, &id, 4);
    // The first rank travels in the context because ProcDBSearchRank repeats it in the page
    // header.
    std::memcpy(ctx + 6, &f, 4);
    SDBGetCtrRank(first, 10, ctx, sizeof ctx, p->GetDBIndex());
}

void SCreatureActivity::ReqChallenge(i32 rank) {
    SPlayer* p = Owner();
    if (!p) return;
    // Widened to 64 bits so that a used count above the limit gives a negative number instead of a
    // huge unsigned one. These refusals are silent and leave the throttle stamp untouched.
    const i64 left = static_cast<i64>(FightCfg(k_enablecnt)) - p->GetTask().GetTaskVal(kUsedVal);
    if (left <= 0 || p->GetCreatureList().GetCreatureCnt() < 1 || SIsCurSvrDataLimit() || !SwitchOn()) return;
    const u32 now = SGetMilliSecondes();
    if (now - m_lastChallenge <= kChallengeIntervalMs) return SWorldSendCreatureMsg(m_owner, kBusyMsg);
    m_lastChallenge = now;
    // Picking one's own rank starts no fight; it draws a new list and reports busy.
    if (rank == static_cast<i32>(m_rank)) {
        RandomChallengeInfo();
        return SWorldSendCreatureMsg(m_owner, kBusyMsg);
    }
    u8 ctx[14] = {SCreatureMgr::kDbId, kSubGetCrt};
    const u32 id = p->GetID(), r = static_cast<u32>(rank), one = 1;
    std::memcpy(ctx + 2, &id, 4);
    std::memcpy(ctx + 6, &r, 4);
    // ProcDBGetCrtInfo ignores the reply unless this word is nonzero. Whether the rank is on the
    // drawn list is also decided there.
    std::memcpy(ctx + 10, &one, 4);
    SDBGetCreatureByRank(rank, ctx, sizeof ctx, p->GetDBIndex());
}

void SCreatureActivity::ReqLookResult(const char* fightId) {
    if (!SwitchOn()) return;
    const u32 now = SGetMilliSecondes();
    if (now - m_lastReq <= kReqIntervalMs) return SWorldSendCreatureMsg(m_owner, kBusyMsg);
    m_lastReq = now;
    DoLookResult(fightId);
}

// Selects the record that the Get accessors read. Unlike ReqLookResult it has no throttle, so
// ProcDBSaveFightInfo can open a new fight at once. An unknown id changes nothing.
void SCreatureActivity::DoLookResult(const char* fightId) {
    SPlayer* p = Owner();
    if (!p || !fightId) return;
    char key[50];
    // The id is zero-padded to the full 50 bytes because the comparison covers all of them, not
    // just the text.
    CopyText(key, fightId, sizeof key);
    for (const SCacheCrtFightInfo& e : m_history) {
        if (std::memcmp(e.fightId, key, sizeof key) != 0) continue;
        // This points into the history, so the container must keep its other elements in place
        // when entries are added at the back or removed from the front.
        m_look = &e;
        CallCenter("CCrtAtyMgr:RspToFighMap", p->GetID());
        SPlayerClientCall("CloseCF").SendTo(p);
        return;
    }
}

void SCreatureActivity::PushFightInfo(const SCacheCrtFightInfo& entry) {
    m_history.push_back(entry);
    if (m_history.size() > kHistory) {
        // The looked-at pointer is dropped before its entry goes; the accessors then return their
        // empty defaults.
        if (m_look == &m_history.front()) m_look = nullptr;
        m_history.pop_front();
    }
}

// ---- the looked-at record ----

const SCrtFightInfo* SCreatureActivity::Looked(i32 side) const {
    // The common guard of the accessors by side: no selected record, or a side other than 0 and 1,
    // gives null.
    return m_look && side >= 0 && side <= 1 ? &m_look->info : nullptr;
}

i32 SCreatureActivity::GetAllRound() const { return m_look ? m_look->info.rounds : 0; }
i32 SCreatureActivity::GetSelfCrtIdx() const { return m_look ? m_look->info.ownSide : 0; }

const char* SCreatureActivity::GetCrtMasterName(i32 side) const {
    // The returned pointer stays valid until the next call on the same thread, so a caller that
    // needs both masters' names must copy the first.
    static thread_local char name[18];
    const SCrtFightInfo* f = Looked(side);
    if (!f) return "";
    std::memcpy(name, f->players[side].name, 17);
    name[17] = 0;
    return name;
}

const char* SCreatureActivity::GetCrtName(i32 side) const {
    static thread_local char name[18];
    const SCrtFightInfo* f = Looked(side);
    if (!f) return "";
    // The pet bytes start with a 50-byte uuid and a 17-byte name; the template id follows at 67
    // and the variation mark at 73.
    std::memcpy(name, f->pets[side] + 50, 17);
    name[17] = 0;
    return name;
}

i32 SCreatureActivity::GetCrtTmpId(i32 side) const {
    const SCrtFightInfo* f = Looked(side);
    return f ? static_cast<i32>(Word(f->pets[side] + 67)) : 0;
}

i32 SCreatureActivity::IsCrtVariation(i32 side) const {
    const SCrtFightInfo* f = Looked(side);
    return f ? f->pets[side][73] : 0;
}

i32 SCreatureActivity::GetCrtMaxLife(i32 side) const {
    const SCrtFightInfo* f = Looked(side);
    return f ? static_cast<i32>(f->maxLife[side]) : 0;
}

// Defines one accessor per round field. A round after the end of the fight but below the limit is
// still in range and reads the zeros left by the simulation.
#define ORV_ROUND_FIELD(Fn, field)                                           \
    i32 SCreatureActivity::Fn(i32 side, i32 round) const {                   \
        const SCrtFightInfo* f = Looked(side);                               \
        if (!f || round < 0 || round >= static_cast<i32>(kMaxRounds)) return 0; \
        return static_cast<i32>(f->round[side][round].field);                \
    }
ORV_ROUND_FIELD(GetCrtFightState, state)
ORV_ROUND_FIELD(GetCrtFightSkillId, skill)
ORV_ROUND_FIELD(GetCrtDamageVal, damage)
ORV_ROUND_FIELD(GetCrtEffectVal, effect)
#undef ORV_ROUND_FIELD

i32 SCreatureActivity::GetContinueWinCnt() const {
    SPlayer* p = Owner();
    return p ? static_cast<i32>(p->GetTask().GetTaskVal(kStreakVal)) : 0;
}

void SCreatureActivity::ClearChallengeCnt() {
    if (SPlayer* p = Owner()) p->GetTask().ChgTaskVal(kUsedVal, 0);
}

// ---- the fight and its outcome ----

void SCreatureActivity::ImitateFight(const char* defenderName, u32 defenderProf, const SCrtFightCrtInfo& defender,
                                     i32 defenderRank) {
    SPlayer* p = Owner();
    if (!SwitchOn() || !p) return;
    SCrtFightInfo rec;
    // The challenger fights with the snapshot in m_self, not with the live pet, so later changes
    // to the pet count only after a refresh.
    const u8 result = SimulateFight(m_self, defender, SCrtFightEnv::FromCore(), rec);
    const u32 own = rec.ownSide, other = 1 - own;
    CopyText(rec.players[own].name, p->GetName(), 17);
    rec.players[own].prof = static_cast<u8>(p->GetProf());
    CopyText(rec.players[other].name, defenderName, 17);
    rec.players[other].prof = static_cast<u8>(defenderProf);
    SettleFight(rec, result, defenderName, static_cast<u32>(defenderRank));
}

void SCreatureActivity::SettleFight(const SCrtFightInfo& rec, u8 result, const char* defenderName, u32 rd) {
    SPlayer* p = Owner();
    if (!p) return;
    const u32 r = m_rank;
    // A smaller number is a better rank, so ranks are swapped only after a win over someone placed
    // higher. At rank 120, beating rank 105 trades the two; beating rank 130 moves nobody.
    const u32 switched = result == 0 && rd < r;
    // The swap comes before everything else: if it cannot be requested, there is no award, no
    // saved record and no used challenge.
    if (switched && (!defenderName || !*defenderName || !*p->GetName() ||
                     !SDBSwitchCrtRank(p->GetName(), defenderName, nullptr, 0, p->GetDBIndex())))
        return;
    // The award is based on the rank held before the fight, not on the one just won.
    const i32 award = CalcAward(r, result, FightCfg(k_awardcfg), FightCfg(k_awarddec), FightCfg(k_awardfailed),
                                FightCfg(k_awardlower));
    if (result == 0) p->Earn(award, kEarnReason, 0);
    else p->BindEarn(award, kBindEarnReason, 0);
    SCrtFightResultInfo out = {};
    out.result = result;
    out.awarded = 1;
    out.award = static_cast<u32>(award);
    out.rank = switched ? rd : r;
    // 1 means moved up and 2 moved down. A challenger never drops here, so 2 first appears in the
    // defender's mirrored copy.
    out.rankChange = out.rank == r ? 0 : (out.rank < r ? 1 : 2);
    SetSelfRank(out.rank);

    u8 recBlob[kFightBlob] = {1, 0}, resBlob[kResultBlob] = {1, 0};
    std::memcpy(recBlob + 2, &rec, sizeof rec);
    std::memcpy(resBlob + 2, &out, sizeof out);
    char fightId[50];
    NewFightId(fightId);
    u8 ctx[10] = {SCreatureMgr::kDbId, kSubSaveFight};
    // The defender's rank after the fight travels in the context, since ProcDBSaveFightInfo needs
    // it for the defender's copy.
    const u32 id = p->GetID(), defenderAfter = switched ? r : rd;
    std::memcpy(ctx + 2, &id, 4);
    std::memcpy(ctx + 6, &defenderAfter, 4);
    if (!SDBAddCrtFightInfo(fightId, p->GetName(), SBinary{recBlob, sizeof recBlob}, SBinary{resBlob, sizeof resBlob},
                            ctx, sizeof ctx, p->GetDBIndex()))
        return;
    SPlayerTask& task = p->GetTask();
    // A win extends the streak and a loss resets it; a draw, result 2, leaves it as it was.
    if (result == 0) {
        task.ModTaskVal(kStreakVal, 1);
        AnnounceStreak(task.GetTaskVal(kStreakVal));
        const i32 status = SGetPlayerComVar(PCV_PLAYER_COMMON_CRTFIGHT_STATUS);
        if (status > 0) p->AddStatus(static_cast<u32>(status));
    } else if (result == 1) {
        task.ChgTaskVal(kStreakVal, 0);
    }
    // The attempt counts against the limit whatever the result, once the save request has been
    // accepted.
    task.ModTaskVal(kUsedVal, 1);
    RandomChallengeInfo();
}

void SCreatureActivity::AnnounceStreak(u32 streak) const {
    SPlayer* p = Owner();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!p || !chat) return;
    for (i32 i = 0; i < 5; ++i) {
        // The streak must equal a configured count exactly, so a milestone is announced when it is
        // reached and not on later wins. A match at position 2 takes its count from key 14 and its
        // message from key 19.
        if (static_cast<i64>(streak) != FightCfg(k_streakcnt0 + i)) continue;
        const SCreature* pet = p->GetCreatureList().FindCrtByUUID(m_self.uuid);
        // If the recorded pet is no longer in the list, the name kept in the snapshot is used.
        const char* petLink = pet ? pet->GetName() : m_self.name;
        char count[16];
        std::snprintf(count, sizeof count, "%u", streak);
        chat->GlobalMsg(static_cast<u32>(FightCfg(k_streakrow0 + i)), 2000, 0, 0, p->GetName(), petLink, count,
                        petLink, 1, 4, 0, 1);
        return;
    }
}

// Handles a fight already stored for this player: it takes over the new rank, draws new opponents
// if the rank moved, and then fetches the record. ProcDBGetFightInfo adds it to the history and
// sends it on.
void SCreatureActivity::NotifyFight(const char* fightId, i32 rank) {
    SPlayer* p = Owner();
    if (!p || !fightId) return;
    const u32 was = m_rank;
    SetSelfRank(static_cast<u32>(rank));
    if (m_rank != was) RandomChallengeInfo();
    u8 ctx[10] = {SCreatureMgr::kDbId, kSubGetFight};
    const u32 id = p->GetID();
    // The last four bytes stay zero; they are there because the handler expects a context of ten.
    std::memcpy(ctx + 2, &id, 4);
    SDBGetCrtFightInfo(fightId, ctx, sizeof ctx, p->GetDBIndex());
}

// ---- client messages ----

void SCreatureActivity::SendFightResult(const SCacheCrtFightInfo& e) const {
    SPlayer* p = Owner();
    const u32 own = e.info.ownSide;
    // The side comes from stored data, so it is checked before it is used as an index and to
    // derive the other side.
    if (!p || own > 1) return;
    const u32 other = 1 - own;
    u8 buf[kMsgFightLen];
    u8* w = buf;
    Put(w, kMsgFamily);
    Put(w, kMsgFight);
    char id[50];
    std::memcpy(id, e.fightId, 50);
    id[49] = 0;
    PutText(w, id, 50);
    std::memcpy(w, e.info.players[other].name, 17);
    w[16] = 0;
    w += 17;
    Put(w, e.info.players[other].prof);
    // The player's own pet is written first, whichever side it fought on.
    for (u32 s : {own, other}) {
        const u8* pet = e.info.pets[s];
        std::memcpy(w, pet, 50);
        w[49] = 0;
        w += 50;
        std::memcpy(w, pet + 50, 17);
        w[16] = 0;
        w += 17;
        Put(w, static_cast<u16>(Word(pet + 67)));
    }
    // The result goes in the high four bits and the rank change in the low four: a loss with a
    // drop is 1 * 16 + 2 = 18.
    Put(w, static_cast<u8>(e.result.result * 16 + e.result.rankChange));
    Put(w, e.result.awarded);
    Put(w, e.result.award);
    Put(w, static_cast<u16>(e.result.rank));
    p->SendMsgToClient(buf, static_cast<u32>(w - buf), 0);
}

// ---- database results ----

void SCreatureActivity::ProcDBRet(IProcResult* r) {
    u32 n = 0;
    const u8* ctx = r ? r->GetParam(n) : nullptr;
    // Two bytes are needed to read the step code; the handlers check the result codes themselves
    // through Usable.
    if (!ctx || n < 2) return;
    switch (ctx[1]) {
        case kSubLoadCrt: return ProcDbLoadCrtInfo(r);
        case kSubLoadFights: return ProcDBLoadFightInfo(r);
        case kSubSearchRank: return ProcDBSearchRank(r);
        case kSubSetCrt: return ProcDBSetCrtInfo(r);
        case kSubGetCrt: return ProcDBGetCrtInfo(r);
        case kSubGetFight: return ProcDBGetFightInfo(r);
        case kSubSaveFight: return ProcDBSaveFightInfo(r);
        case kSubSaveTarFight: return ProcDBSaveTarFightInfo(r);
        case kSubRandom: return ProcDBRandomFighter(r);
        default: return;
    }
}

namespace {

// A history entry from a row: column 0 the fight id, 2 the record, 3 the outcome.
void ReadFightRow(IProcResult* r, u32 row, SCacheCrtFightInfo& e) {
    // Starting from zeros means that a missing or short column leaves an empty part instead of
    // stale memory.
    std::memset(&e, 0, sizeof e);
    r->GetData(row, 0, e.fightId, sizeof e.fightId);
    const unsigned char* data = nullptr;
    u32 len = r->GetData(row, 2, data);
    SReadCrtBlob(data, len, &e.info, sizeof e.info);
    data = nullptr;
    len = r->GetData(row, 3, data);
    SReadCrtBlob(data, len, &e.result, sizeof e.result);
}

// Reads an integer column, and serves for professions as well as ranks. The value starts at 0 and
// keeps that if the read writes nothing.
u32 RowRank(IProcResult* r, u32 row, u32 col) {
    int v = 0;
    r->GetData(row, col, v);
    return static_cast<u32>(v);
}

}  // namespace

void SCreatureActivity::ProcDbLoadCrtInfo(IProcResult* r) {
    u32 n;
    if (!Usable(r, 6, n)) return;
    u32 rank = 0;
    std::memset(&m_self, 0, sizeof m_self);
    if (r->GetRowCount() > 0) {
        rank = RowRank(r, 0, 1);
        const unsigned char* data = nullptr;
        const u32 len = r->GetData(0, 2, data);
        SReadCrtBlob(data, len, &m_self, sizeof m_self);
    }
    SetSelfRank(rank);
    // No stored row means the pet is not on the ladder, so a forced refresh is marked for the next
    // Active call to enter it.
    if (rank == 0) MarkRefDirtyFlag(1, 1);
    RandomChallengeInfo();
}

void SCreatureActivity::ProcDBLoadFightInfo(IProcResult* r) {
    u32 n;
    if (!Usable(r, 6, n)) return;
    const u32 rows = std::min<u32>(r->GetRowCount(), kHistory);
    for (u32 i = 0; i < rows; ++i) {
        SCacheCrtFightInfo e;
        ReadFightRow(r, i, e);
        // Rows are added in the order they arrive, so the first one becomes the oldest entry and
        // is the first to be evicted.
        PushFightInfo(e);
        SendFightResult(e);
    }
}

void SCreatureActivity::ProcDBSearchRank(IProcResult* r) {
    u32 n;
    const u8* ctx = Usable(r, 10, n);
    SPlayer* p = Owner();
    if (!ctx || !p) return;
    const u32 rows = std::min<u32>(r->GetRowCount(), 10);
    // The header takes 1 + 1 + 4 + 2 + 1 = 9 bytes and each row a 2-byte rank plus a 17-byte name.
    u8 buf[9 + 19 * 10];
    u8* w = buf;
    Put(w, kMsgFamily);
    Put(w, kMsgRankPage);
    Put(w, static_cast<u32>(r->GetRetCode()));
    Put(w, static_cast<u16>(Word(ctx + 6)));
    Put(w, static_cast<u8>(rows));
    for (u32 i = 0; i < rows; ++i) {
        unsigned short rank = 0;
        r->GetData(i, 0, rank);
        Put(w, static_cast<u16>(rank));
        char name[17] = {};
        r->GetData(i, 1, name, sizeof name);
        PutText(w, name, 17);
    }
    p->SendMsgToClient(buf, static_cast<u32>(w - buf), 0);
}

void SCreatureActivity::ProcDBSetCrtInfo(IProcResult* r) {
    u32 n;
    if (!Usable(r, 6, n) || r->GetRowCount() < 1) return;
    SetSelfRank(RowRank(r, 0, 0));
    // A list that has already been drawn is kept, so publishing a pet does not replace the
    // opponents on offer.
    if (m_challenge.empty()) RandomChallengeInfo();
}

// Second half of a challenge. The row read from the ladder must still show the pet and owner that
// were on the drawn list; then the fight starts. A rank that is not on the list is dropped without
// an answer.
void SCreatureActivity::ProcDBGetCrtInfo(IProcResult* r) {
    u32 n;
    const u8* ctx = Usable(r, 14, n);
    if (!ctx || Word(ctx + 10) == 0 || r->GetRowCount() < 1) return;
    const i32 rank = static_cast<i32>(RowRank(r, 0, 1));
    auto it = m_challenge.find(rank);
    if (it == m_challenge.end()) return;
    char name[17] = {};
    r->GetData(0, 0, name, sizeof name);
    SCrtFightCrtInfo rec;
    const unsigned char* data = nullptr;
    const u32 len = r->GetData(0, 2, data);
    SReadCrtBlob(data, len, &rec, sizeof rec);
    const u32 prof = RowRank(r, 0, 3);
    if (std::memcmp(it->second.uuid, rec.uuid, 50) == 0 && std::strncmp(it->second.name, name, 17) == 0)
        return ImitateFight(name, prof, rec, rank);
    // The ladder moved since the list was drawn: show the new holder of that rank instead of fighting.
    CopyText(it->second.name, name, 17);
    // With the entry updated, a repeated challenge to the same rank matches the new holder and
    // leads to a fight.
    std::memcpy(it->second.uuid, rec.uuid, 50);
    SPlayer* p = Owner();
    if (!p) return;
    u8 buf[3 + 22];
    u8* w = buf;
    Put(w, kMsgFamily);
    Put(w, kMsgChallenge);
    // 0 marks a correction to a single entry; ProcDBRandomFighter sends 1 for a whole new list.
    Put(w, static_cast<u8>(0));
    Put(w, static_cast<u16>(rank));
    Put(w, static_cast<u16>(rec.templateId));
    PutText(w, name, 17);
    Put(w, static_cast<u8>(prof));
    p->SendMsgToClient(buf, sizeof buf, 0);
}

void SCreatureActivity::ProcDBGetFightInfo(IProcResult* r) {
    u32 n;
    if (!Usable(r, 10, n) || r->GetRowCount() < 1) return;
    SCacheCrtFightInfo e;
    ReadFightRow(r, 0, e);
    PushFightInfo(e);
    SendFightResult(e);
}

void SCreatureActivity::ProcDBSaveFightInfo(IProcResult* r) {
    u32 n;
    const u8* ctx = Usable(r, 10, n);
    SPlayer* p = Owner();
    if (!ctx || !p || r->GetRowCount() < 1) return;
    SCacheCrtFightInfo e;
    ReadFightRow(r, 0, e);
    // The entry must be in the history before DoLookResult runs, because that is where it
    // searches.
    PushFightInfo(e);
    DoLookResult(e.fightId);
    SendFightResult(e);
    // The defender's copy of the same fight.
    SCrtFightInfo info = e.info;
    // Only the owner index is flipped. The sides keep their data, as side 0 is still the one that
    // struck first.
    info.ownSide = static_cast<u8>(info.ownSide == 0 ? 1 : 0);
    SCrtFightResultInfo out = {};
    // Win and loss trade places and a draw stays a draw; the award fields remain zero. A
    // challenger who won and rose from 120 to 105 yields a copy with result 1, rank change 2 and
    // rank 120.
    out.result = e.result.result == 2 ? 2 : (e.result.result == 0 ? 1 : 0);
    out.rankChange = Swap12(e.result.rankChange);
    out.rank = Word(ctx + 6);
    const char* defender = info.ownSide <= 1 ? info.players[info.ownSide].name : "";
    char name[17];
    CopyText(name, defender, 17);
    u8 recBlob[kFightBlob] = {1, 0}, resBlob[kResultBlob] = {1, 0};
    std::memcpy(recBlob + 2, &info, sizeof info);
    std::memcpy(resBlob + 2, &out, sizeof out);
    char fightId[50];
    NewFightId(fightId);
    // The layout is 2 bytes of codes, 4 of player id, 17 of defender name and 4 of rank, 27 in
    // all. ProcDBSaveTarFightInfo reads the name at 6 and the rank at 23.
    u8 tctx[27] = {SCreatureMgr::kDbId, kSubSaveTarFight};
    const u32 id = p->GetID();
    std::memcpy(tctx + 2, &id, 4);
    std::memcpy(tctx + 6, name, 17);
    std::memcpy(tctx + 23, &out.rank, 4);
    SDBAddCrtFightInfo(fightId, name, SBinary{recBlob, sizeof recBlob}, SBinary{resBlob, sizeof resBlob}, tctx,
                       sizeof tctx, p->GetDBIndex());
}

void SCreatureActivity::ProcDBSaveTarFightInfo(IProcResult* r) {
    u32 n;
    const u8* ctx = Usable(r, 27, n);
    if (!ctx || r->GetRowCount() < 1) return;
    // One byte longer than the 17 copied, so the name is terminated whatever the context holds.
    char name[18] = {}, fightId[50] = {};
    std::memcpy(name, ctx + 6, 17);
    r->GetData(0, 0, fightId, sizeof fightId);
    CallCenter("CCrtAtyMgr:NotifyFight", static_cast<const char*>(name), static_cast<const char*>(fightId),
               static_cast<i32>(Word(ctx + 23)));
}

void SCreatureActivity::ProcDBRandomFighter(IProcResult* r) {
    u32 n;
    if (!Usable(r, 0, n)) return;
    SPlayer* p = Owner();
    // The list is replaced as a whole, so ranks from an earlier draw can no longer be challenged.
    // A failed query returns before this point and keeps the old list.
    m_challenge.clear();
    const u32 rows = std::min<u32>(r->GetRowCount(), 5);
    u8 buf[3 + 22 * 5];
    u8* w = buf;
    Put(w, kMsgFamily);
    Put(w, kMsgChallenge);
    // 1 announces a full list. No entry count is written; each entry takes 22 bytes, so the
    // message length gives the number.
    Put(w, static_cast<u8>(1));
    for (u32 i = 0; i < rows; ++i) {
        SCrtFightChallengeInfo c = {};
        r->GetData(i, 0, c.name, sizeof c.name);
        const i32 rank = static_cast<i32>(RowRank(r, i, 1));
        SCrtFightCrtInfo rec;
        const unsigned char* data = nullptr;
        const u32 len = r->GetData(i, 2, data);
        SReadCrtBlob(data, len, &rec, sizeof rec);
        // The uuid and name kept here are what ProcDBGetCrtInfo compares when this rank is
        // challenged.
        std::memcpy(c.uuid, rec.uuid, 50);
        m_challenge[rank] = c;
        Put(w, static_cast<u16>(rank));
        Put(w, static_cast<u16>(rec.templateId));
        PutText(w, c.name, 17);
        Put(w, static_cast<u8>(RowRank(r, i, 3)));
    }
    if (p) p->SendMsgToClient(buf, static_cast<u32>(w - buf), 0);
}
