// Checking a compound rule against what a player offers and running it: material matching, the rule's
// operation status, taking the materials, making the result and training the bound life skill.
#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/string_res.h"
#include "logging/logic_loger.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_compound_rule.h"
#include "world/item/item_modules.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_list.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_event_rows.h"
#include "world/statistic/world_statistic.h"

namespace {

constexpr i32 kMaxI32 = 0x7FFFFFFF;

SPlayer* Valid(i32 index) {
    SPlayer* p = index >= 0 ? SGetPlayerByIndex(index) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

void RunLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

void RuleLog(const char* fmt, const SPlayer* p, u32 rule) {
    char line[160];
    std::snprintf(line, sizeof line, fmt, p->GetName(), static_cast<int>(rule));
    RunLog(line);
}

// The level of the avatar's skill; -1 without the skill.
i32 SkillLevel(SNpc* avatar, i32 skill) {
    const SSkill* s = avatar && skill > 0 ? avatar->GetSkillList()->FindSkill(static_cast<u32>(skill)) : nullptr;
    return s ? s->GetLevel() : -1;
}

// The rule's life-skill requirement holds (or there is none, or no avatar to ask).
bool LifeSkillOk(const SItemCompoundRuleQueryer& q, SNpc* avatar) {
    const i32 skill = q.Int(SICR_BINDLIFESKILL_ID);
    if (skill <= 0 || !avatar) return true;
    return SkillLevel(avatar, skill) >= q.Int(SICR_BINDLIFESKILL_LV);
}

// Trains the rule's life skill for times runs: the share of the rule's proficiency falls with the levels above
// the requirement, to no less than the configured floor.
void TrainLifeSkill(const SItemCompoundRuleQueryer& q, SNpc* avatar, i32 times) {
    const i32 skill = q.Int(SICR_BINDLIFESKILL_ID);
    if (skill < 1 || !avatar) return;
    SSkill* s = avatar->GetSkillList()->FindSkill(static_cast<u32>(skill));
    const i32 need = q.Int(SICR_BINDLIFESKILL_LV);
    if (!s || s->GetLevel() < need) return;
    const i64 reduce = SGetPlayerComVar(PCV_PLAYER_LIFESKILL_LVREDUCE);
    const i64 floor = SGetPlayerComVar(PCV_PLAYER_LIFESKILL_LVREDUCEMIN);
    i64 p = 100 - reduce * (s->GetLevel() - need);
    if (p < floor) p = floor;
    i64 gain = p * q.Int(SICR_BINDLIFEFECENCY) / 100 * times;
    if (gain > kMaxI32) gain = kMaxI32;
    if (gain < -kMaxI32) gain = -kMaxI32;
    if (gain != 0) s->ModProfecency(static_cast<i32>(gain));
}

void Spy(SPlayer* p, const char* itemName) {
    if (!p->GetSpyer().IsNeedRecordAction(SPST_COMPOUND)) return;
    SStringRes* res = SGetStringRes();
    const char* fmt = res ? res->PlayerResString(31) : "";
    char text[64];
    // The string holds one %s for the item's name; anything else is taken as plain text.
    const char* s = std::strstr(fmt, "%s");
    if (s && !std::strchr(s + 2, '%') && std::strchr(fmt, '%') == s)
        std::snprintf(text, sizeof text, "%.*s%s%s", static_cast<int>(s - fmt), fmt, itemName, s + 2);
    else
        std::snprintf(text, sizeof text, "%s", fmt);
    p->GetSpyer().RecordPlayerAction(SPST_COMPOUND, text);
}

i32 LogLvMin() {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

// What a rule makes. produces: the rule names a result (its text, or a random table that exists); found:
// the template and count are known.
struct SResult {
    u32 produces = 0;
    u32 found = 0;
    SItemTemplateId t;
    i32 count = 0;
};

SResult PickResult(const SItemCompoundRuleQueryer& q, i32 matchTotal) {
    SResult r;
    const char* text = q.GetStr(SICR_RESULT_ITEM);
    if (text && *text) {
        r.produces = 1;
        r.found = SItemTemplateStr2Id(text, r.t) ? 1 : 0;
        r.count = q.Int(SICR_RESULT_ITEM_COUNT);
        return r;
    }
    const SCompoundRandomTabMgr* m = SGetCompoundRandomMgr();
    const i32 table = q.Int(SICR_RESULT_RANDOM_TABLE);
    const SCompoundItemRandomCfg* cfg = m ? m->GetCfg(table) : nullptr;
    if (!cfg) return r;
    r.produces = 1;
    const i64 lo = q.Int(SICR_RESULT_LOWER), hi = q.Int(SICR_RESULT_UPPER);
    const i64 span = hi - lo;
    const i64 roll = span > 0 && span <= kMaxI32 ? SLogicRand(static_cast<i32>(span)) : 0;
    const i32 v = static_cast<i32>((lo + roll) * matchTotal / 100);
    const i32 row = cfg->FindRow(v);
    if (row < 0) return r;
    const char* item = m->GetRandomItemByIdx(table, row);
    r.found = item && SItemTemplateStr2Id(item, r.t) ? 1 : 0;
    r.count = m->GetRandomItemCountByIdx(table, row);
    return r;
}

// Logs and reports an item the compound gave the player.
void Gained(SPlayer* p, i32 owner, i32 item, u32 rule, i32 count) {
    const SItem* got = SGetItemByIndex(item);
    if (!got) return;
    if (got->GetLogLevel() >= LogLvMin()) SPlayerEventRows::AddItem(owner, item, 40, static_cast<int>(rule), 0, count);
    Spy(p, got->GetName());
}

// Adds a made item to the list; destroys it when the list refuses it. The pool index it ended in (a stack it
// joined), -1 when refused.
i32 Deliver(SPlayerItemList& list, i32 owner, i32 idx) {
    SItemAddFeedback fb;
    if (list.Add(idx, item_gain_type_compound, &fb)) return fb.index >= 0 ? fb.index : idx;
    const SItem* it = SGetItemByIndex(idx);
    if (it && it->GetOwner() != owner) SItemMgr::DestoryItem(idx);
    return -1;
}

}  // namespace

void SItemCompoundRuleHelper::Clear() {
    for (SSlot& s : m_slot) s = SSlot{};
    m_matchTotal = 0;
    std::memset(m_consume, 0, sizeof m_consume);
}

void SItemCompoundRuleHelper::AutoDeactiveCreature(i32 player, u32 petId) {
    SPlayer* p = Valid(player);
    const SCreature* cur = p ? p->GetCreatureList().GetCurCreature() : nullptr;
    if (cur && petId != 0 && cur->GetID() == petId) p->GetCreatureList().SetCurCrtNotGuardState();
}

void SItemCompoundRuleHelper::AutoActiveCreature(i32 player, u32 petId) {
    SPlayer* p = Valid(player);
    const SCreature* cur = p ? p->GetCreatureList().GetCurCreature() : nullptr;
    if (cur && petId != 0 && cur->GetID() == petId) p->GetCreatureList().SwitchGuardState(petId, 1);
}

i32 SItemCompoundRuleHelper::OnlyChkRule(u32 rule, i32 player, u32 srcId, const u32 ids[SCOMPOUND_MATERIAL_NUM],
                                         u32, u32 petId) {
    SPlayer* p = Valid(player);
    if (!p) return compound_error_failed;
    SPlayerCompound& comp = p->GetCompound();
    comp.Reset();
    const SItemCompoundRuleQueryer q(rule);
    if (!q.IsValid() || q.Int(SICR_TYPE) == -1) return compound_error_no_rule;
    Clear();
    const i32 type = q.Int(SICR_TYPE);
    if (petId != 0 && p->GetCreatureList().SearchID(petId)) {
        if (!ChkIsCreatureRuleType(type)) return compound_error_failed;
        comp.SetSelCreature(petId);
    }
    if (!LifeSkillOk(q, p->GetNpc())) return compound_error_no_rule;
    SPlayerItemList& list = p->GetItemList();
    if (const SCompoundItemDesc* src = q.GetSrcFilter()) {
        const SItem* it = list.SearchID(srcId);
        if (!it) return compound_error_less_src_item;
        if (!MatchDesc(it->GetPoolIndex(), *src, 0)) return compound_error_failed;
        comp.SetSrcItem(it->GetPoolIndex());
    }
    const i32 count = q.GetMaterialFilterNum();
    const u32 perfect = q.Int(SICR_IS_PERFECT_MATCH) ? 1 : 0;
    u32 processed = 0, anyCond1 = 0, askedCount = 0;
    for (i32 j = 0; j < SCOMPOUND_MATERIAL_NUM; ++j) {
        const i32 place = list.GetItemPlaceByID(ids[j]);
        if (place != 1 && place != 7) continue;
        // The same item offered in two slots would count its pieces twice.
        bool repeated = false;
        for (i32 k = 0; k < j; ++k) repeated = repeated || ids[k] == ids[j];
        if (repeated) continue;
        const SItem* it = list.SearchID(ids[j]);
        if (!it || it->GetLockCount() > 0) continue;
        u32 matched = 0;
        for (i32 i = 0; i < count; ++i) {
            if (!processed) {
                m_slot[i].cond = q.GetMaterialConditionType(i);
                if (m_slot[i].cond == 1) anyCond1 = 1;
            }
            const SCompoundItemDesc* d = q.GetMaterialFilter(i);
            if (m_slot[j].used || m_slot[i].satisfied || !d) continue;
            if (d->count > 0) askedCount = 1;
            if (!MatchDesc(it->GetPoolIndex(), *d, 0)) continue;
            const i32 need = m_slot[i].need != 0 ? m_slot[i].need : (d->count < 0 ? 0 : d->count);
            const i32 have = it->GetItemCount();
            if (need <= have) {
                m_slot[i].satisfied = 1;
                m_slot[j].used = 1;
                m_slot[i].need = 0;
                m_matchTotal =
                    static_cast<i32>(static_cast<u32>(m_matchTotal) + static_cast<u32>(q.GetMaterialCfgVal(i)));
                const i64 c = static_cast<i64>(m_consume[j]) + need;
                m_consume[j] = c < have ? static_cast<i32>(c) : have;
            } else {
                m_slot[i].need = need - have;
                m_consume[j] = have;
            }
            if (d->particular == 1) comp.SetStoneIdx(it->GetPoolIndex());
            if (d->particular == 2) comp.SetDistilIdx(it->GetPoolIndex());
            if (type == 4 && d->particular != 3) comp.SetInheritIdx(it->GetPoolIndex());
            matched = 1;
        }
        processed = 1;
        if (!askedCount) {
            char line[96];
            std::snprintf(line, sizeof line, "compound rule %d no have consume item\n", static_cast<int>(rule));
            RunLog(line);
            return compound_error_failed;
        }
        if (!anyCond1) return compound_error_failed;
        if (perfect && !matched) return compound_error_failed;
    }
    bool missing = !processed;
    for (i32 i = 0; i < count && !missing; ++i) missing = m_slot[i].cond == 1 && !m_slot[i].satisfied;
    if (missing) {
        m_matchTotal = 0;
        std::memset(m_consume, 0, sizeof m_consume);
        return compound_error_failed;
    }
    return compound_error_no;
}

i32 SItemCompoundRuleHelper::ChkRule(u32 rule, i32 player, u32 srcId, const u32 ids[SCOMPOUND_MATERIAL_NUM],
                                     u32 extra, u32 petId) {
    if (!Valid(player)) return compound_error_failed;
    if (!SItemCompoundRuleQueryer(rule).IsValid()) return compound_error_no_rule;
    return OnlyChkRule(rule, player, srcId, ids, extra, petId);
}

i32 SItemCompoundRuleHelper::ChkRule(u32 rule, i32 player, const SCompoundChoice& choice) {
    SPlayer* p = Valid(player);
    if (!p) return compound_error_less_src_item;
    const SItemCompoundRuleQueryer q(rule);
    if (!q.IsValid() || q.Int(SICR_TYPE) == -1 || choice.firstId != 0) return compound_error_no_rule;
    SPlayerItemList& list = p->GetItemList();
    const SInventory* box = list.GetRoom(SIR_ITEMBOX);
    if (!box || box->GetFreeSpaceCount() < 2) return compound_error_noenough_boxspace;
    if (choice.probItemId != 0) {
        if (list.GetItemPlaceByID(choice.probItemId) < 0) return compound_error_invalid_probitem;
        const SItem* it = list.SearchID(choice.probItemId);
        if (!it) return compound_error_less_src_item;
        if (it->IsLocked()) return compound_error_item_locked;
        if (it->GetParticular() != 1) return compound_error_invalid_probitem;
    }
    for (i32 i = 0; i < q.GetMaterialFilterNum(); ++i) {
        const SCompoundItemDesc* d = q.GetMaterialFilter(i);
        if (!d || d->count <= 0) continue;
        i64 held = 0;
        for (i32 c = 0; c < box->GetCapacity() && held < d->count; ++c) {
            const SItem* x = SGetItemByIndex(box->CellAt(c));
            if (x && !x->IsLocked() && MatchDesc(x->GetPoolIndex(), *d, 0)) held += x->GetItemCount();
        }
        if (held < d->count) return compound_error_less_mat_item;
    }
    return compound_error_no;
}

i32 SItemCompoundRuleHelper::ExcRule(u32 rule, i32 player, u32 srcId, const u32 ids[SCOMPOUND_MATERIAL_NUM],
                                     u32 extra, u32 petId) {
    const SItemCompoundRuleQueryer q(rule);
    if (!q.IsValid()) return compound_error_no_rule;
    if (const i32 code = ChkRule(rule, player, srcId, ids, extra, petId)) return code;
    SPlayer* p = Valid(player);
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    if (!avatar) return compound_error_no_rule;
    SPlayerCompound& comp = p->GetCompound();
    comp.SetResultCode(compound_error_no);
    const i32 type = q.Int(SICR_TYPE);
    if (type == -1) return compound_error_no_rule;
    SPlayerItemList& list = p->GetItemList();
    const u32 makesItem = type == 0 || type == 9 ? 1 : 0;
    const SInventory* box = list.GetRoom(SIR_ITEMBOX);
    if (makesItem && (!box || box->GetFreeSpaceCount() < 1)) return compound_error_noenough_boxspace;
    const u32 pet = comp.GetSelCreatureId();
    AutoDeactiveCreature(player, pet);
    const i32 status = q.Int(SICR_OPERATION_BUFF);
    if (status > 0) {
        if (const SItem* src = list.SearchID(srcId)) comp.SetSrcItem(src->GetPoolIndex());
        avatar = p->GetNpc();
        if (!avatar) {
            AutoActiveCreature(player, pet);
            return compound_error_failed;
        }
        avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(status));
    }
    AutoActiveCreature(player, pet);
    i32 code = comp.GetResultCode();
    SWorldStatisticMgr* stat = SGetWorldStatistic();
    if (code != compound_error_no && code != compound_error_upgrade_failed && code != compound_error_extract_skill) {
        if (stat) stat->CommonCompoundChg(rule, 0);
        return code;
    }
    // The result is made before a material is taken, so a rule that cannot deliver takes nothing.
    i32 made = -1;
    if (makesItem && code == compound_error_no) {
        const SResult r = PickResult(q, m_matchTotal);
        if (!r.found) return compound_error_failed;
        if (list.ChkItemCanPlace(r.t.genre, r.t.detailType, r.t.particular, r.t.level, r.count < 1 ? 1 : r.count) < 1)
            return compound_error_noenough_boxspace;
        made = SItemMgr::CreateItem(r.t, r.count, 0);
        if (made < 0) {
            RuleLog("%s compound rule %d failed gen item\n", p, rule);
            return compound_error_failed;
        }
        if (q.Int(SICR_BIND)) SGetItemByIndex(made)->SetAttr(SISA_BIND, 1);
    }
    if (stat) stat->CommonCompoundChg(rule, 1);
    for (i32 j = 0; j < SCOMPOUND_MATERIAL_NUM; ++j) {
        const SItem* it = list.SearchID(ids[j]);
        if (!it) continue;
        const i32 n = m_consume[j] < it->GetItemCount() ? m_consume[j] : it->GetItemCount();
        if (n > 0) list.RemoveCount(ids[j], n, 11, 52, 0);
    }
    if (code == compound_error_upgrade_failed || code == compound_error_extract_skill) return code;
    if (made >= 0) {
        const i32 count = SGetItemByIndex(made)->GetItemCount();
        const i32 at = Deliver(list, player, made);
        if (at < 0) RuleLog("%s compound rule %d failed add item\n", p, rule);
        else Gained(p, player, at, rule, count);
    }
    TrainLifeSkill(q, p->GetNpc(), 1);
    return code;
}

i32 SItemCompoundRuleHelper::ExcRuleExceptSrc(i32 player, u32 rule, i32 times) {
    SPlayer* p = Valid(player);
    if (times < 1 || !p) return compound_error_failed;
    const SItemCompoundRuleQueryer q(rule);
    if (!q.IsValid()) return compound_error_no_rule;
    if (!LifeSkillOk(q, p->GetNpc())) return compound_error_no_rule;
    SPlayerItemList& list = p->GetItemList();
    const SInventory* box = list.GetRoom(SIR_ITEMBOX);
    const i32 freeCells = box ? box->GetFreeSpaceCount() : 0;
    // The result: nothing is taken when a named result cannot be made or placed.
    const SResult r = PickResult(q, m_matchTotal);
    if (r.produces && !r.found) return compound_error_failed;
    const i64 total = r.found ? static_cast<i64>(r.count) * times : 0;
    if (r.found && total < 1) return compound_error_failed;
    if (total > kMaxI32) return compound_error_noenough_boxspace;
    i64 cells = 0;
    i32 stack = 0;
    if (r.found) {
        const i32 scratch = SItemMgr::CreateItem(r.t, 1, 0);
        if (scratch < 0) return compound_error_failed;
        stack = SGetItemByIndex(scratch)->GetMaxStackCount();
        SItemMgr::DestoryItem(scratch);
        if (stack > 0) cells = (total + stack - 1) / stack;
        if (cells > freeCells) return compound_error_noenough_boxspace;
    }
    const i32 n = q.GetMaterialFilterNum();
    if (n < 1) return compound_error_no_rule;
    u32 asked = 0;
    for (i32 i = 0; i < n; ++i) {
        const SCompoundItemDesc* d = q.GetMaterialFilter(i);
        if (!d || d->count <= 0) continue;
        asked = 1;
        const i64 want = static_cast<i64>(d->count) * times;
        if (want > kMaxI32 || list.CountUnlockedItemInBox(d->genre, d->detail, d->particular, d->level) < want)
            return compound_error_less_mat_item;
    }
    if (!asked) return compound_error_no_rule;
    const i32 status = q.Int(SICR_OPERATION_BUFF);
    if (status > 0 && !p->GetNpc()) return compound_error_failed;
    for (i32 i = 0; i < n; ++i) {
        const SCompoundItemDesc* d = q.GetMaterialFilter(i);
        if (d && d->count > 0) list.RmvInItemBox(d->genre, d->detail, d->particular, d->level, d->count * times, 0);
    }
    if (status > 0) {
        SNpc* avatar = p->GetNpc();
        const u32 room = static_cast<u32>(freeCells - static_cast<i32>(cells));
        for (i32 k = 0; k < times && avatar; ++k)
            avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(status), 0, 0, room);
    }
    if (r.found) {
        u32 gem = 0;
        for (i64 left = total; left > 0;) {
            const i32 idx = SItemMgr::CreateItem(r.t, static_cast<i32>(left), 0);
            if (idx < 0) {
                RuleLog("%s compound rule %d failed gen item\n", p, rule);
                break;
            }
            SItem* it = SGetItemByIndex(idx);
            if (q.Int(SICR_BIND)) it->SetAttr(SISA_BIND, 1);
            const i32 got = it->GetItemCount();
            if (it->IsGemStone()) gem = 1;
            if (got < 1) SItemMgr::DestoryItem(idx);
            const i32 at = got < 1 ? -1 : Deliver(list, player, idx);
            if (at < 0) {
                RuleLog("%s compound rule %d failed add item\n", p, rule);
                break;
            }
            left -= got;
            Gained(p, player, at, rule, got);
        }
        const SItemCfg* cfg = SGetItemCfg();
        const i32 buff = cfg ? cfg->Int(SICS_OPERATE, SIOP_COMPOUNDSTONE_BUFFID) : 0;
        if (gem && buff > 0)
            if (SNpc* avatar = p->GetNpc())
                avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(buff));
    }
    TrainLifeSkill(q, p->GetNpc(), times);
    return compound_error_no;
}
