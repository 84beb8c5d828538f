/*
 * Turns a player's skill request bytes into calls on the installed player hooks, and serves skill
 * records, template answers, motion-key overrides and the list of actors hit. A request passes the
 * length and id test, goes through the handler table and is then split by sub-type. Descriptions
 * and learning prices draw on one shared ring of scratch records, so each such call can recycle an
 * older result. The attacked list and its per-slot flags work as a pair: Init must succeed before
 * actors can be added, and EndCalcAttacked must run before the next hit is gathered.
 */
#include "world/combat/skill_mgr.h"

#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "platform/time.h"
#include "script/scriptenv.h"
#include "world/combat/combat_stores.h"
#include "world/combat/dmgkey_override.h"
#include "world/combat/skill_cfgs.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_store.h"
#include "world/society/society_modules.h"

namespace {

// One set for the whole process, replaced as a unit by the setter; the handlers test an entry for
// null before calling it.
SSkillPlayerOps g_ops;

// Copies the bytes instead of casting the pointer, so a field may sit at any alignment; the value
// is taken in the host's byte order.
i32 Rd32(const u8* p) {
    i32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The damage key of a figure's action in the calling core's motion table, with the table; null when either
// is missing or the key number is out of range.
const SMotionSkillDmgKeyFrame* FindKey(const char* figure, const char* action, i32 key, const SNpcMotionSet** set) {
    const SNpcMotionSet* motions = GetNpcMotionSet();
    if (!motions || !figure || !action) return nullptr;
    const SMotionData* data = motions->GetNpcActData(figure, action, 0);
    if (!data || key < 0 || static_cast<size_t>(key) >= data->dmgs.size()) return nullptr;
    *set = motions;
    // Points into the motion table itself, not at a copy; the Modify methods hand this address on
    // to name the key they override.
    return &data->dmgs[static_cast<size_t>(key)];
}

}  // namespace

void SSetSkillPlayerOps(const SSkillPlayerOps& ops) { g_ops = ops; }
const SSkillPlayerOps& SGetSkillPlayerOps() { return g_ops; }

// Indexed by message id minus 16. ProcessClientMsg admits id 16 alone, which keeps the index at 0;
// another id needs both a new entry and a wider test there.
const SSkillMgr::Handler SSkillMgr::m_ProtocolProcess[1] = {&SSkillMgr::ProcessAutoCast};

// ---- module life ----

u32 SSkillMgr::Init() {
    if (!SGetScriptEnv()) return 0;
    // The global is published before the preload script runs, so the script can already refer to
    // it.
    if (!SPublishScriptGlobal(this, "SSkillMgr", "SkillMgr")) return 0;
    if (!ReloadScripts()) return 0;
    m_cursor = 0;
    // One byte per actor slot: the actor pool is MaxCon x 16 + 10000 slots.
    return InitAttacked(g_NpcSlotCount > 0 ? g_NpcSlotCount : static_cast<i32>(SGetMaxPlayerNum()) * 16 + 10000);
}

u32 SSkillMgr::InitAttacked(i32 slots) {
    m_attacked.clear();
    m_attacked.reserve(128);
    // Zeroed before the allocation: if that fails, the count stays 0 and AddAttacked turns down
    // every index.
    m_flagCount = 0;
    m_attackedFlags.reset(slots > 0 ? new (std::nothrow) u8[static_cast<size_t>(slots)]() : nullptr);
    if (!m_attackedFlags) return 0;
    m_flagCount = slots;
    return 1;
}

void SSkillMgr::Unit() {
    m_attackedFlags.reset();
    m_flagCount = 0;
}

u32 SSkillMgr::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    return env && env->DoFile("./scripts/skill/preload.lua") ? 1 : 0;
}

void SSkillMgr::ProcessClientMsg(int player, const u8* msg, int len) {
    // Every field is read at a fixed offset of the 33 bytes: a shorter message is dropped unread.
    if (!msg || len < static_cast<int>(kMsgLen) || msg[0] != 16) return;
    (this->*m_ProtocolProcess[msg[0] - 16])(player, msg, len);
}

// Layout: sub-type at byte 1, skill at 2, three parameters at 4, 8 and 12, position at 16 to 27,
// direction at 28, follow-up flag at 32. That last byte is why 33 bytes are required.
void SSkillMgr::ProcessAutoCast(i32 player, const u8* msg, i32) {
    // A held player loses every sub-type, cancelling included; without the flags hook nobody
    // counts as held.
    if (g_ops.flags && (g_ops.flags(player) & 1) != 0) return;
    const u8 sub = msg[1];
    u16 skill;
    std::memcpy(&skill, msg + 2, 2);
    const i32 p1 = Rd32(msg + 4), p3 = Rd32(msg + 12);
    i32 p2 = Rd32(msg + 8);
    // With p1 at -1, p2 carries an actor id and is swapped for that actor's slot index, or -1 when
    // none is found. Sub-type 1 alone uses the swapped value; the others read the message again.
    if (p1 == -1) {
        SNpc* target = SNpcStore::FindById(static_cast<u32>(p2));
        p2 = target ? target->GetIndex() : -1;
    }
    SNpc* avatar = g_ops.avatar ? g_ops.avatar(player) : nullptr;
    switch (sub) {
        case 1: {
            const i32 pos[3] = {Rd32(msg + 16), Rd32(msg + 20), Rd32(msg + 24)};
            if (g_ops.forceCast) g_ops.forceCast(player, skill, p1, p2, p3, pos, msg[32], Rd32(msg + 28));
            break;
        }
        case 2:
            if (avatar && g_ops.updateCastDir) g_ops.updateCastDir(avatar, Rd32(msg + 4), Rd32(msg + 8), Rd32(msg + 12));
            break;
        case 3:
            if (avatar && g_ops.cancelCurSkill) g_ops.cancelCurSkill(avatar);
            break;
        case 4:
            if (avatar && g_ops.updatePosCastDir)
                g_ops.updatePosCastDir(avatar, SLogicVector(Rd32(msg + 16), Rd32(msg + 20), Rd32(msg + 24)), Rd32(msg + 4),
                                       Rd32(msg + 8), Rd32(msg + 12));
            break;
        case 5:
            if (g_ops.updateEnv) g_ops.updateEnv(player, Rd32(msg + 16), Rd32(msg + 20));
            break;
        default:
            break;
    }
}

// ---- skill records ----

SSkill* SSkillMgr::CreateSkill(u32 id, SSkillStatus state) {
    const SSkillTemplateSet* set = SGetSkillTemplateSet();
    // Ids count from 1, so the row count itself is still valid: with 500 rows, 500 passes and 501
    // gives null.
    if (state > skill_status_usable || id == 0 || !set || id > static_cast<u32>(set->GetRowNum())) return nullptr;
    SSkill* s = SSkillStore::Require();
    if (s) s->Init(id, state);
    return s;
}

void SSkillMgr::DestorySkill(SSkill* skill) {
    if (!skill) return;
    // Reset while the record is still the caller's; once it is back in the store the pointer must
    // not be used.
    skill->Unit();
    SSkillStore::Abandon(skill);
}

// The id is checked before the cursor moves, so an unknown id uses up no slot. After slot 31 the
// cursor returns to 0 and the oldest record is overwritten. A negative baseLevel keeps the level
// that Init set.
SSkill* SSkillMgr::NextScratch(u32 id, i32 baseLevel) {
    if (!SSkillAttrQueryer(id).IsValid()) return nullptr;
    SSkill* s = &m_scratch[m_cursor];
    m_cursor = (m_cursor + 1) % kScratch;
    s->Unit();
    s->Init(id, skill_status_usable);
    if (baseLevel >= 0) s->SetBaseLevel(baseLevel);
    return s;
}

SSkill* SSkillMgr::GetDescSkill(u32 id) { return NextScratch(id, -1); }

// Takes a fresh slot per call, so asking seven prices of one skill advances the ring by seven and
// ages any record held from GetDescSkill.
i32 SSkillMgr::FirstLevelCost(u32 id, i32 (SSkill::*cost)(i32) const) {
    SSkill* s = NextScratch(id, 0);
    return s ? (s->*cost)(1) : 0;
}

i32 SSkillMgr::GetSkillLearnLv(u32 id) { return FirstLevelCost(id, &SSkill::GetLvUpReq); }
i32 SSkillMgr::GetSkillLearnExp(u32 id) { return FirstLevelCost(id, &SSkill::GetLvUpCostExp); }
i32 SSkillMgr::GetSkillLearnMoney(u32 id) { return FirstLevelCost(id, &SSkill::GetLvUpCostMoney); }
i32 SSkillMgr::GetSkillLearnProfeciency(u32 id) { return FirstLevelCost(id, &SSkill::GetLvUpCostProfeciency); }
i32 SSkillMgr::GetLearnEnergy(u32 id) { return FirstLevelCost(id, &SSkill::GetLvUpCostEnergy); }
i32 SSkillMgr::GetLearnContribute(u32 id) { return FirstLevelCost(id, &SSkill::GetLvUpCostContribute); }
i32 SSkillMgr::GetLearnLeagueRes(u32 id) { return FirstLevelCost(id, &SSkill::GetLvUpLeagueRes); }

// ---- template questions ----

i32 SSkillMgr::GetSkillInitStatus(u32 id) {
    SSkillAttrQueryer q(id);
    return q.IsValid() && q.Int(skill_attr_initusable) != 0 ? skill_status_usable : skill_status_active;
}

// Relies on the three category attributes having consecutive enum values.
u32 SSkillMgr::IsCate(u32 id, i32 cate) {
    SSkillAttrQueryer q(id);
    if (!q.IsValid()) return 0;
    for (i32 k = 0; k < 3; ++k)
        if (q.Int(skill_attr_category_0 + k) == cate) return 1;
    return 0;
}

u32 SSkillMgr::IsProduceSkill(u32 id) {
    SSkillAttrQueryer q(id);
    return q.IsValid() && q.Int(skill_attr_act_style) == 3 ? 1 : 0;
}

// Styles 2 and 3 both count, so whatever IsProduceSkill accepts is accepted here too.
u32 SSkillMgr::IsLifeSkill(u32 id) {
    SSkillAttrQueryer q(id);
    const i32 s = q.IsValid() ? q.Int(skill_attr_act_style) : -1;
    return s == 2 || s == 3 ? 1 : 0;
}

u32 SSkillMgr::IsProficientcyAve(u32 id) { return IsLifeSkill(id); }

u32 SSkillMgr::LearnCostOnlyUnbind(u32 id) {
    SSkillAttrQueryer q(id);
    return q.IsValid() && q.Int(skill_attr_learntype) == 3 ? 1 : 0;
}

i32 SSkillMgr::GetLearnOriginalMax(u32 id) {
    SSkillAttrQueryer q(id);
    return q.IsValid() ? q.Int(skill_attr_original_lv_max) : 0;
}

const char* SSkillMgr::GetTalentGroupName(u32 group) {
    STalentGroupQueryer q(group);
    return q.IsValid() ? q.GetStr(talent_group_name) : "";
}

// Equal ids match without any table. Different ids match when they share a base id from 1 to
// ORV_SKILL_MAX_ID; the lower bound stops two ids that both map to 0 from matching.
u32 SSkillMgr::IsSameSubSkill(u32 a, u32 b) {
    if (a == b) return 1;
    const SSkillLvInfoSet* lv = SGetSkillLvInfoSet();
    if (!lv) return 0;
    const u32 ba = lv->GetBaseLvId(a), bb = lv->GetBaseLvId(b);
    return ba == bb && ba >= 1 && ba <= ORV_SKILL_MAX_ID ? 1 : 0;
}

u32 SSkillMgr::IsSkillCanInsect(SSkill* from, SSkill* to, i32 param, u32* raised) {
    if (!from || !to) return 0;
    SSkillAttrQueryer f(from->GetSkillId());
    if (!f.IsValid()) return 0;
    SSkillAttrQueryer t(to->GetSkillId());
    // A negative group bars every follow-up and 0 accepts any group. A positive one, say 7,
    // demands that `to` has group 7, unless its id is 0.
    const i32 g = f.Int(skill_attr_insect_skill_group);
    if (g < 0) return 0;
    if (g != 0 && to->GetSkillId() != 0 && (!t.IsValid() || t.Int(skill_attr_group) != g)) return 0;
    const i32 d = f.Int(skill_attr_direct_insect_skill);
    if (d != 0) {
        const i32 cond = f.Int(skill_attr_direct_insect_skill_cond);
        const i32 need = f.Int(skill_attr_direct_insect_skill_param);
        // With need 30, the named skill is refused at param 29 and goes on to the later checks at
        // 30.
        if (to->GetSkillId() == static_cast<u32>(d) && cond == 1 && param < need) return 0;
        if (to == from && cond == 1) return need >= param ? 1 : 0;
    }
    if (!t.IsValid()) return 1;
    const i32 parent = t.Int(skill_attr_parent_skill_group);
    if (parent > 0 && parent != f.Int(skill_attr_group)) return 0;
    // Written only when the level rises and never cleared, so the caller must set it to 0 first. A
    // `to` without a template row has already returned 1 above.
    if (raised && from->GetContiLv() < to->GetContiLv()) *raised = 1;
    return 1;
}

// ---- motion damage keys ----

void SSkillMgr::ModifySkillDmgParam(const char* figure, const char* action, i32 key, i32 pause, float a, float b) {
    const SNpcMotionSet* set = nullptr;
    const SMotionSkillDmgKeyFrame* k = FindKey(figure, action, key, &set);
    if (!k) return;
    // Only the low 16 bits of the pause are kept, so it has to lie within 0 to 65535.
    SSetDmgKeyOverride(set, k, 550, static_cast<u16>(pause));
    // Adding 0.5 before the cast rounds positive values to the nearest: b = 100 gives 66.67 + 0.5,
    // stored as 67.
    SSetDmgKeyOverride(set, k, 0, static_cast<i32>(2.0f * b / 3.0f + 0.5f));
    SSetDmgKeyOverride(set, k, 4, static_cast<i32>(2.0f * a / 3.0f + 0.5f));
}

void SSkillMgr::ModifyActHurtawayParam(const char* figure, const char* action, i32 key, i32 dist, i32 height,
                                       i32 gravity, i32 air) {
    const SNpcMotionSet* set = nullptr;
    const SMotionSkillDmgKeyFrame* k = FindKey(figure, action, key, &set);
    if (!k || k->HurtMode() != 2) return;
    // Integer division drops the remainder: a distance of 250 becomes 12, and one below 20 becomes
    // 0.
    SSetDmgKeyOverride(set, k, 58, dist / 20);
    SSetDmgKeyOverride(set, k, 62, height / 20);
    SSetDmgKeyOverride(set, k, 66, gravity / 400);
    SSetDmgKeyOverride(set, k, 82, air);
}

// ---- attacked list ----

void SSkillMgr::AddAttacked(i32 npc, i32 record) {
    if (npc < 0 || npc >= m_flagCount || !m_attackedFlags || m_attackedFlags[npc]) return;
    m_attackedFlags[npc] = 1;
    m_attacked.emplace_back(npc, record);
}

// Clears just the flags of listed actors, so the cost follows the hits and not the slot count. The
// list must be emptied last, as it alone tells which flags are set. If this call is skipped, those
// actors are ignored in the next hit.
void SSkillMgr::EndCalcAttacked() {
    for (const auto& a : m_attacked)
        if (a.first >= 0 && a.first < m_flagCount) m_attackedFlags[a.first] = 0;
    m_attacked.clear();
}

// The code both selects the text and travels with the message; without string resources or a chat
// manager nothing is sent.
void SWorldSendSkillMsg(i32 player, i32 code) {
    const SStringRes* res = SGetStringRes();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!res || !chat) return;
    chat->SysMsgIdTo(static_cast<u32>(player), res->SkillResStringID(code), static_cast<u32>(code), 6, 0);
}
