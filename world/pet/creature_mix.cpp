// Pet mixing (world/pet/creature_mix.h).
#include "world/pet/creature_mix.h"

#include <cstring>

#include "db/db_procedure.h"
#include "logging/logic_procedure.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/item.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_cfg.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/creature_template_cfg.h"
#include "world/pet/creature_transfer.h"
#include "world/pet/pet_cfgs.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_svruistate.h"
#include "world/statistic/world_statistic.h"

namespace {

// Pay is called with kPayReason and the refunding Earn with kRefundReason, so a failed mix that
// had been paid for uses both.
constexpr i32 kPayReason = 181;
constexpr i32 kRefundReason = 182;
constexpr int kStatMixMoney = 36;
constexpr i32 kItemReason = 21;
constexpr i32 kItemLogCode = 191;

i32 Common(i32 key) { return SCreatureCfgInt(SCCS_COMMON, key); }

// Gives null for a negative slot, an empty slot and a player who is no longer valid, so callers
// test one pointer. Unit sets m_owner to -1, which makes Owner return null from then on.
SPlayer* ValidAt(i32 slot) {
    SPlayer* p = slot >= 0 ? SGetPlayerByIndex(slot) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

// Looks the player up afresh by id on each call instead of keeping a pointer, because the partner
// may leave between two steps of a twin mix. Id 0 means no partner and gives null.
SPlayer* Here(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* p = set && playerId ? set->FindPlayer(playerId) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

u32 InUI(SPlayer* p, SPlayerSvrUIType kind) { return p->GetSvrUIState().IsCurUI(kind); }

// Takes null, which lets the failure paths pass an offspring that was not made. With no manager at
// hand the pet is wound down first and then given up to the store, in that order.
void Destroy(SCreature* pet) {
    if (!pet) return;
    if (SCreatureMgr* m = SGetCreatureMgr()) {
        m->DestoryCreature(pet);
        return;
    }
    pet->Unit();
    SCreatureStore::Abandon(pet);
}

// Falls back to a temporary manager when SGetCreatureMgr gives none, so callers only have to
// handle a null pet.
SCreature* Create(u32 templateId) {
    if (SCreatureMgr* m = SGetCreatureMgr()) return m->CreateCreatureByMix(templateId);
    SCreatureMgr local;
    return local.CreateCreatureByMix(templateId);
}

// The counter takes an int, so larger amounts are capped. A twin mix at a cost of 1500000000
// passes 3000000000 and is counted as 2147483647.
void Stat(int counter, i64 amount) {
    if (SWorldStatisticMgr* s = SGetWorldStatistic())
        s->ConcurrencyComChg(counter, amount > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(amount));
}

// The first unlocked item of the self-mix item's template in the item box; null when the setting names no
// template or none is there.
SItem* MixItem(SPlayer* p, u32& named) {
    // Set to 1 once the setting has parsed as a template id. BeginSelfMix uses it to tell a
    // missing setting (creature_mixing_error_falid) from a player without the item
    // (creature_mixing_error_no_stoneitem).
    named = 0;
    const SCreatureCfg* cfg = SGetCreatureCfg();
    const char* text = cfg ? cfg->GetStr(SCCS_COMMON, selfmix_itemid) : "";
    SItemTemplateId id{};
    if (!text || !text[0] || !SItemTemplateStr2Id(text, id)) return nullptr;
    named = 1;
    const SInventory* box = p->GetItemList().GetRoom(SIR_ITEMBOX);
    for (i32 c = 0; box && c < box->GetCapacity(); ++c) {
        SItem* it = SGetItemByIndex(box->CellAt(c));
        // The four parts of the template id must all match. Locked items are passed over, so the
        // search goes on to a later unlocked one.
        if (it && !it->IsLocked() && it->GetGenre() == id.genre && it->GetDetailType() == id.detailType &&
            it->GetParticular() == id.particular && it->GetLevel() == id.level)
            return it;
    }
    return nullptr;
}

}  // namespace

// m_making starts null because GetGeneMixCrt hands it out and it may only point at a pet while
// Generate applies the status.
u32 SCreatureMix::Init(i32 owner) {
    m_owner = owner;
    m_partner = m_selected = m_twinState = 0;
    m_making = nullptr;
    return 1;
}

SPlayer* SCreatureMix::Owner() const { return ValidAt(m_owner); }
SPlayer* SCreatureMix::PartnerHere() const { return Here(m_partner); }

// ---- checks and offspring ----

i32 SCreatureMix::ChkOneCreature(const SCreature* pet) {
    if (!pet) return creature_mixing_error_falid;
    if (pet->GetType() != creature_original) return creature_mixing_error_no_original;
    if (pet->GetUnaryAttr(creature_unary_overdate) != 0) return creature_mixing_error_timelimitcrt;
    if (pet->GetUnaryAttr(creature_unary_loyal) < Common(max_loyal)) return creature_mixing_error_less_loyal;
    // A lifetime equal to the minimum passes; only a smaller one is refused.
    if (Common(mix_min_lifetime) > pet->GetUnaryAttr(creature_unary_lifetime)) return creature_mixing_error_less_lifttime;
    // The count also serves as the key of the level setting. 0 and 1 pick the requirement for the
    // first and second mix, 2 is refused, and a negative count is treated as 0.
    const i32 times = pet->GetUnaryAttr(creature_unary_mixtimes);
    if (times > 1) return creature_mixing_error_max_times;
    // mixtimes1_needlv before the first mix, mixtimes2_needlv before the second.
    if (pet->GetUnaryAttr(creature_unary_lv) < SCreatureCfgInt(SCCS_MIXTIMES, times < 0 ? 0 : times))
        return creature_mixing_error_less_lv;
    return creature_mixing_error_no;
}

// Both offspring take the template of a, which is enough because the callers have already refused
// parents of different templates. The caller owns the result and must pass it to Store or Destroy.
SCreature* SCreatureMix::Generate(SPlayer* actor, SCreature* a, SCreature* b) {
    SCreature* child = Create(a->GetTemplateID());
    if (!child) return nullptr;
    // The sum is made in 64 bits so two large growths can't overflow, and the halving drops the
    // fraction: 30 and 35 give 32.
    child->SetGrow(static_cast<i32>((static_cast<i64>(a->GetGrow()) + b->GetGrow()) / 2));
    const i32 gene = Common(gene_mix_crt);
    SNpc* avatar = actor->GetNpc();
    if (gene > 0 && avatar) {
        // The status goes on the player's npc, not on the pet, so GetGeneMixCrt is how code run by
        // the status can reach the offspring. The pointer has to be set before AddStatus and
        // cleared right after, or it would outlive this pet.
        m_making = child;
        avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(gene));
        m_making = nullptr;
    }
    return child;
}

// Takes over the offspring in both outcomes, so the caller must not touch or destroy it
// afterwards. A return of 1 means the call was queued, not that the database has finished it.
u32 SCreatureMix::Store(SPlayer* actor, SPlayer* receiver, SCreature* offspring) {
    SCreatureTransferDataV1 rec;
    offspring->GetCreatureTransfersData(rec);
    // The pet is flattened into a local buffer first, because Destroy gives the object up before
    // the call is made.
    u8 record[SCreatureTransferDataV1::kSize];
    SCreatureTransHelper::SaveCreatureTransferData(rec, record, sizeof record);
    Destroy(offspring);
    // Bytes 0 and 1 identify the call, bytes 2 to 5 hold the receiver's id, and the remaining
    // eight stay zero.
    u8 ctx[14] = {SCreatureMgr::kDbId, kSubAddMix};
    const u32 id = receiver->GetID();
    std::memcpy(ctx + 2, &id, 4);
    // The records go as bound parameters of the call, never as text of the statement.
    SBinary none{nullptr, 0}, blob{record, sizeof record};
    return SDBAddCreatureMix(receiver->GetUUIDStr(), none, blob, ctx, sizeof ctx, actor->GetDBIndex()) > 0 ? 1 : 0;
}

// ---- windows ----

void SCreatureMix::QueryPending(const SPlayer* other, u32 twin) {
    SPlayer* p = Owner();
    if (!p || !other) return;
    u8 ctx[10] = {SCreatureMgr::kDbId, kSubMixCount};
    const u32 id = p->GetID();
    std::memcpy(ctx + 2, &id, 4);
    std::memcpy(ctx + 6, &twin, 4);
    SDBGetMixTimeupCount(p->GetUUIDStr(), other->GetUUIDStr(), ctx, sizeof ctx, p->GetDBIndex());
}

void SCreatureMix::OpenSingleMix() {
    // A self mix has no second role, so the player stands in for both sides of the question.
    if (SPlayer* p = Owner()) QueryPending(p, 0);
}

i32 SCreatureMix::ChkOpenTwinMix() {
    // Cleared first so that a failed check can't leave an earlier partner behind. Once the partner
    // is found it stays set even if the distance check fails.
    m_partner = 0;
    SPlayer* p = Owner();
    if (!p) return creature_open_mix_error_open_faild;
    const SWorldTeamRegestry* team = p->GetTeam().GetRegestry();
    if (!team || team->GetMemberCnt() != 2) return creature_open_mix_error_no_twins;
    // With exactly two members, the one who isn't this player is the partner.
    for (SPlayer* m = team->BeginIter(); m; m = team->NextIter())
        if (m != p) m_partner = m->GetPlayerId();
    SPlayer* other = PartnerHere();
    if (!other) return creature_open_mix_error_open_faild;
    SNpc* a = p->GetNpc();
    SNpc* b = other->GetNpc();
    if (a && b) {
        // The setting is scaled by 100 before it is compared with positions. Squares are compared
        // in 64 bits, so no root is needed: a setting of 10 gives a range of 1000 and a limit of
        // 1000000, and a distance of exactly 1000 is already too far.
        const i64 range = static_cast<i64>(Common(twins_mix_range)) * 100;
        if (a->GetMapIndex() != b->GetMapIndex() || a->DistanceSquareTo(b) >= range * range)
            return creature_open_mix_error_no_nearby;
    }
    return creature_open_mix_error_no;
}

void SCreatureMix::OpenTwinMix() {
    SPlayer* p = Owner();
    if (!p) return;
    const i32 code = ChkOpenTwinMix();
    if (code != creature_open_mix_error_no) {
        SPlayerClientCall("MixOpnError").Val(code).SendTo(p);
        return;
    }
    // The window doesn't open here. Flag 1 travels with the query, and the reply opens it through
    // DoOpenTwinMix.
    QueryPending(PartnerHere(), 1);
}

void SCreatureMix::ProcessDbGetCrtNum(IProcResult* result) {
    u32 n = 0;
    const u8* ctx = result ? result->GetParam(n) : nullptr;
    // The reply arrives later, so the player is looked up again and a reply for someone who has
    // gone is dropped.
    SPlayer* p = Owner();
    if (!ctx || n != 10 || !p) return;
    if (result->GetExeCode() != 0 && result->GetRetCode() != -1) return;
    if (result->GetRowCount() == 0) return;
    // Cells that the reply lacks or that lie beyond two rows and two columns count as zero. One
    // positive row sum is enough to keep the window shut for either role.
    i32 v[2][2] = {};
    for (u32 row = 0; row < 2 && row < result->GetRowCount(); ++row)
        for (u32 col = 0; col < 2 && col < result->GetColCount(); ++col) result->GetData(row, col, v[row][col]);
    if (static_cast<i64>(v[0][0]) + v[0][1] > 0 || static_cast<i64>(v[1][0]) + v[1][1] > 0) {
        SPlayerClientCall("MixOpnError").Val(static_cast<i32>(creature_open_mix_error_no_draw)).SendTo(p);
        return;
    }
    u32 twin = 0;
    std::memcpy(&twin, ctx + 6, 4);
    if (twin == 0) SPlayerClientCall("OpenSigMix").SendTo(p);
    else if (twin == 1) DoOpenTwinMix();
}

// Looks the partner up once more, since the player may have left while the query ran; in that case
// neither side changes.
void SCreatureMix::DoOpenTwinMix() {
    SPlayer* p = Owner();
    SPlayer* other = PartnerHere();
    if (!p || !other) return;
    SCreatureMix& theirs = other->GetCreatureList().GetCreatureMix();
    // The state is 1 while pets are chosen, 2 once locked and 3 while waiting for the other's
    // confirmation; 0 means no twin mix. Both sides are set together, and the partner learns this
    // player's id here, because only the one who asked ran ChkOpenTwinMix.
    m_twinState = 1;
    theirs.m_twinState = 1;
    theirs.m_partner = p->GetID();
    p->GetSvrUIState().Open(SPSUI_CREATURETWINMIX);
    other->GetSvrUIState().Open(SPSUI_CREATURETWINMIX);
    SPlayerClientCall("OpenTwnMix").Val(other->GetName()).Val(other->GetID()).SendTo(p);
    SPlayerClientCall("OpenTwnMix").Val(p->GetName()).Val(p->GetID()).SendTo(other);
}

// ---- twin mix ----

void SCreatureMix::ReqChgCreature(u32 petId) {
    SPlayer* p = Owner();
    // Only state 1 allows a change, so a locked player can't swap the pet the partner has already
    // seen.
    if (!p || m_twinState != 1 || !InUI(p, SPSUI_CREATURETWINMIX)) return;
    SCreature* pet = p->GetCreatureList().SearchID(petId);
    if (!pet) return;
    const i32 code = ChkOneCreature(pet);
    SPlayer* other = PartnerHere();
    if (code == creature_mixing_error_no) {
        m_selected = petId;
        if (other) SPlayerClientCall("TarCrtChg").Val(petId).Val(pet->GetTemplateID()).Val(pet->GetName()).SendTo(other);
    } else {
        // An unfit pet also cancels an earlier choice, and the partner's window is emptied with id
        // 0. The player still gets the code that explains the refusal.
        m_selected = 0;
        if (other) SPlayerClientCall("TarCrtChg").Val(0u).Val(0u).Val("").SendTo(other);
    }
    SPlayerClientCall("ChoiceCrt").Val(petId).Val(code).SendTo(p);
}

void SCreatureMix::Lock() {
    SPlayer* p = Owner();
    SPlayer* other = PartnerHere();
    if (!p || !other || m_twinState != 1 || !InUI(p, SPSUI_CREATURETWINMIX)) return;
    // With nothing selected, m_selected is 0 and the lock is refused unless the list finds a pet
    // under that id.
    SCreature* pet = p->GetCreatureList().SearchID(m_selected);
    if (!pet) {
        SPlayerClientCall("MixSelfLk").Val(static_cast<i32>(creature_mixing_error_falid)).SendTo(p);
        return;
    }
    // Checked again because the pet may have changed since it was chosen, for example in loyalty
    // or lifetime.
    const i32 code = ChkOneCreature(pet);
    SPlayerClientCall("MixSelfLk").Val(code).SendTo(p);
    if (code != creature_mixing_error_no) return;
    m_twinState = 2;
    // Whoever locks second finds the other already in state 2, so "MixEabOK" goes to both at that
    // moment.
    if (other->GetCreatureList().GetCreatureMix().m_twinState == 2) {
        SPlayerClientCall("MixEabOK").SendTo(p);
        SPlayerClientCall("MixEabOK").SendTo(other);
    }
}

void SCreatureMix::TwinMix() {
    SPlayer* p = Owner();
    SPlayer* other = PartnerHere();
    if (!p || !other || m_twinState != 2 || !InUI(p, SPSUI_CREATURETWINMIX)) return;
    SCreatureMix& theirs = other->GetCreatureList().GetCreatureMix();
    // The first to confirm moves from 2 to 3 and returns. The second, still in 2, finds 3 on the
    // other side and runs the mix for both, so it runs once per pair of confirmations. A repeated
    // confirm from state 3 is ignored by the test above.
    if (theirs.m_twinState == 2) {
        m_twinState = 3;
        return;
    }
    if (theirs.m_twinState != 3) return;
    const i32 cost = Common(mix_cost);
    // side names whom a failure concerns: 1 for the player running this call, 0 for the partner,
    // -1 for neither. Both messages carry the same side, while mine and their can differ.
    i32 side = -1, mine = creature_mixing_error_no, their = creature_mixing_error_no;
    if (!p->Pay(cost, kPayReason)) {
        side = 1, mine = creature_mixing_error_less_cost, their = creature_mixing_error_target_lesscost;
    } else if (!other->Pay(cost, kPayReason)) {
        side = 0, mine = creature_mixing_error_target_lesscost, their = creature_mixing_error_less_cost;
        // This player had already paid when the partner's payment failed, so only this player is
        // refunded.
        p->Earn(cost, kRefundReason, 0);
    } else {
        mine = their = BeginTwinMix(side);
        if (mine != creature_mixing_error_no) {
            p->Earn(cost, kRefundReason, 0);
            other->Earn(cost, kRefundReason, 0);
        } else {
            Stat(kStatMixMoney, 2 * static_cast<i64>(cost));
        }
    }
    // Both states return to 0 on success and failure alike, so another attempt has to go through
    // the window opening again.
    m_twinState = 0;
    m_selected = 0;
    theirs.m_twinState = 0;
    SPlayerClientCall("TwinMixFsh").Val(mine).Val(side).SendTo(p);
    SPlayerClientCall("TwinMixFsh").Val(their).Val(side).SendTo(other);
}

// Each "return side = x, code" sets the out parameter and returns the code. Checks that concern
// the pair, such as equal sex, leave side at the caller's -1.
i32 SCreatureMix::BeginTwinMix(i32& side) {
    SPlayer* p = Owner();
    SPlayer* other = PartnerHere();
    if (!p || !other) return side = 0, creature_mixing_error_falid;
    SCreature* a = p->GetCreatureList().SearchID(m_selected);
    if (!a) return side = 1, creature_mixing_error_falid;
    SCreature* b = other->GetCreatureList().SearchID(other->GetCreatureList().GetCreatureMix().m_selected);
    if (!b) return side = 0, creature_mixing_error_falid;
    // Both pets are checked again at this point because time has passed since each was locked.
    if (i32 c = ChkOneCreature(a)) return side = 1, c;
    if (i32 c = ChkOneCreature(b)) return side = 0, c;
    if (a->GetSex() == b->GetSex()) return creature_mixing_error_no_mixprob;
    if (a->GetTemplateID() != b->GetTemplateID()) return creature_mixing_error_species;
    // Generate leaves the gene status out when there is no npc, so the mix is refused before an
    // offspring is made.
    if (!p->GetNpc()) return side = 1, creature_mixing_error_falid;
    SCreature* first = Generate(p, a, b);
    SCreature* second = first ? Generate(p, a, b) : nullptr;
    if (!first || !second) {
        // If the first was not made this passes null, which Destroy ignores; otherwise the first
        // exists without its sibling and is given back.
        Destroy(first);
        return creature_mixing_error_falid;
    }
    if (!Store(p, p, first)) {
        // Store has already disposed of the first, so only the second is left to give back.
        Destroy(second);
        return creature_mixing_error_falid;
    }
    // The partner's offspring goes through this player's database connection.
    if (!Store(p, other, second)) return creature_mixing_error_falid;
    // Parents are counted only after both offspring are queued, so a refunded twin mix doesn't use
    // up one of their two mixes.
    a->AddMixTimes(1);
    b->AddMixTimes(1);
    return creature_mixing_error_no;
}

void SCreatureMix::CancelTwinMix() {
    // With no twin mix running this sends nothing, so it can be called whenever a pet leaves the
    // list.
    if (m_twinState == 0) return;
    if (SPlayer* other = PartnerHere()) {
        // The partner's fields are cleared directly instead of through the partner's own
        // CancelTwinMix, which would call back into this one.
        SCreatureMix& theirs = other->GetCreatureList().GetCreatureMix();
        theirs.m_twinState = 0;
        theirs.m_partner = 0;
        SPlayerClientCall("TarCelMix").SendTo(other);
    }
    m_twinState = 0;
    m_partner = 0;
    if (SPlayer* p = Owner()) SPlayerClientCall("SlefCelMix").SendTo(p);
}

// ---- self mix ----

void SCreatureMix::SelfMix(u32 petA, u32 petB) {
    SPlayer* p = Owner();
    if (!p || !InUI(p, SPSUI_CREATURESINGLEMIX)) return;
    const i32 cost = Common(mix_cost);
    // Stands as the answer when the payment fails; otherwise BeginSelfMix replaces it.
    i32 code = creature_mixing_error_less_cost;
    u32 failed = 0;
    // Money is taken before the checks and returned on a nonzero code, so the statistic counts
    // only mixes that succeeded.
    if (p->Pay(cost, kPayReason)) {
        code = BeginSelfMix(petA, petB, failed);
        if (code != creature_mixing_error_no) p->Earn(cost, kRefundReason, 0);
        else Stat(kStatMixMoney, cost);
    }
    SPlayerClientCall("MixFsh").Val(code).Val(failed).SendTo(p);
}

i32 SCreatureMix::BeginSelfMix(u32 petA, u32 petB, u32& failedPet) {
    failedPet = 0;
    SPlayer* p = Owner();
    // One pet given twice would otherwise be both parents.
    if (!p || petA == petB) return creature_mixing_error_falid;
    u32 named = 0;
    SItem* item = MixItem(p, named);
    if (!named) return creature_mixing_error_falid;
    if (!item) return creature_mixing_error_no_stoneitem;
    SCreatureList& list = p->GetCreatureList();
    SCreature* a = list.SearchID(petA);
    SCreature* b = list.SearchID(petB);
    if (!a || !b) return creature_mixing_error_falid;
    // failedPet tells the client which parent was refused. It stays 0 for failures of the pair,
    // the item or the storage.
    if (i32 c = ChkOneCreature(a)) return failedPet = petA, c;
    if (i32 c = ChkOneCreature(b)) return failedPet = petB, c;
    if (a->GetSex() == b->GetSex()) return creature_mixing_error_no_mixprob;
    if (a->GetTemplateID() != b->GetTemplateID()) return creature_mixing_error_species;
    if (!p->GetNpc()) return creature_mixing_error_falid;
    // The item goes last, after the checks on both parents, so a refused pair doesn't cost one.
    // Its pointer was found earlier in this call, and only its id is needed here.
    if (!p->GetItemList().RemoveCount(item->GetID(), 1, kItemReason, kItemLogCode, 0))
        return creature_mixing_error_no_stoneitem;
    SCreature* first = Generate(p, a, b);
    SCreature* second = first ? Generate(p, a, b) : nullptr;
    if (!first || !second) {
        Destroy(first);
        return creature_mixing_error_falid;
    }
    if (!Store(p, p, first)) {
        Destroy(second);
        return creature_mixing_error_falid;
    }
    a->AddMixTimes(1);
    if (!Store(p, p, second)) return creature_mixing_error_falid;
    b->AddMixTimes(1);
    return creature_mixing_error_no;
}
