// A player's visit to a compound (crafting) shop: the open shop, the money and fatigue its rules cost, the
// requests that run a rule on chosen items or on items from the item box, and the context of the compound in
// progress that the rule executor and the rules' scripts read and write. A plain member of the world player,
// bound with Init(owner pool index); used on the owning world's runner only.
#pragma once
#include "platform/base.h"

class SItem;
class SCreature;

// The choice of a compound (six values).
struct SCompoundChoiceParam {
    i32 v[6] = {};
};

// Which money pays a rule.
enum SBuySellMoneyType : i32 {
    buysell_money_type_invalid = 0,
    buysell_money_type_normal = 1,  // bound money first, the rest in ordinary money
    buysell_money_type_gold = 2,    // ordinary money
    buysell_money_type_num = 3,
};

class SPlayerCompound {
public:
    static constexpr i32 kSrcNum = 7;

    // Binds the owner; no shop, no source ids, the scratch fields reset.
    void Init(int ownerPoolIndex);
    void Unit() { m_owner = -1, m_shop = 0; }
    // The scratch fields of a compound: no source item, indexes -1, result code and pet 0.
    void Reset();
    void CloseShop() { m_shop = 0; }

    // ---- the open shop (0 none, else 1..100) ----
    u32 GetCurShopId() const { return m_shop; }
    // The shop's name ("" without one) and kind (-1).
    const char* GetCurShopName() const;
    i32 GetCurShopType() const;
    // Row ruleIdx of the shop table: cost, fatigue; 0 without a valid shop or row.
    i32 GetCost(i32 ruleIdx) const;
    i32 GetCostFatigue(i32 ruleIdx) const;
    // The row's money type (SBuySellMoneyType); invalid without a row or for an unknown cost rule.
    i32 GetMoneyType(i32 ruleIdx, u32 hasBoundSource) const;

    // ---- checks and charges of the owner ----
    // Type 2: the carried money covers cost; type 1: carried bound and ordinary money together; else 0.
    u32 ChkMoney(i32 type, i32 cost) const;
    // A cost below 1 and type 0 succeed without paying; 0 when the payment fails.
    u32 CostMoney(i32 type, i32 cost);
    u32 ChkFatigue(i32 amount) const;
    u32 CostFatigue(i32 amount);
    // 1 when one of the n ids names a held item whose bound flag is set (wantBound nonzero) or clear.
    u32 ChkBindItem(const u32* ids, i32 n, i32 wantBound) const;

    // ---- the shop window ----
    // Kinds 1, 2 and 6 become the shop and open the compound window; other kinds do nothing.
    void NotifyOpenShop(u32 shopKind);
    // The shop becomes shopId and the client hears "OpenCompound".
    void OpenShop(u32 shopId);
    // Stops the compound action in progress while the compound window is open.
    void ReqCancel();

    // ---- the compound in progress (the executor and the rules' scripts) ----
    SItem* GetSrcItem() const;
    i32 GetStoneIdx() const { return m_stone; }
    i32 GetDistilIdx() const { return m_distil; }
    i32 GetInheritIdx() const { return m_inherit; }
    i32 GetResultCode() const { return m_result; }
    void SetResultCode(i32 code) { m_result = code; }
    u32 GetSelCreatureId() const { return m_pet; }
    // The owner's pet of the chosen id, or null.
    SCreature* GetSelCreature() const;
    void SetSrcItem(i32 poolIndex) { m_src = poolIndex; }
    void SetStoneIdx(i32 i) { m_stone = i; }
    void SetDistilIdx(i32 i) { m_distil = i; }
    void SetInheritIdx(i32 i) { m_inherit = i; }
    void SetSelCreature(u32 petId) { m_pet = petId; }

    // The lowest of the seven source slots whose held item fits the description (-1 = any field); -1 when
    // none does. The main source item is not among them.
    i32 HaveExistItem(i32 g, i32 d, i32 p, i32 l, i32 f5 = -1, i32 f6 = -1, i32 f7 = -1, i32 f8 = -1,
                      i32 f9 = -1) const;
    SItem* GetExistItem(i32 g, i32 d, i32 p, i32 l, i32 f5 = -1, i32 f6 = -1, i32 f7 = -1, i32 f8 = -1,
                        i32 f9 = -1) const;
    // The held item of slot 0..6; null otherwise.
    SItem* GetExistItem(i32 slot) const;

    // ---- requests ----
    // Runs the shop row's rule on the main item and up to seven more; money and fatigue are charged only
    // when the rule succeeds. A failed money, fatigue or rule check sends nothing; otherwise the client
    // hears "CompoundResult" with the code.
    void ReqCompound(u32 ruleIdx, u32 mainItemId, u32 id1, u32 id2 = 0, u32 id3 = 0, u32 id4 = 0, u32 id5 = 0,
                     u32 id6 = 0, u32 id7 = 0, u32 p1 = 0, u32 p2 = 0);
    // count runs of a rule that takes its materials from the item box, at count times the cost and fatigue.
    void ReqCompoundExceptSrc(i32 ruleIdx, i32 count);
    // The code ReqCompoundExceptSrc would meet.
    i32 ChkRuleExceptSrc(i32 ruleIdx, i32 count) const;
    // Binds each held unbound item named, then "CompoundResult"(0).
    void ReqBindItem(u32 id1, u32 id2 = 0, u32 id3 = 0, u32 id4 = 0, u32 id5 = 0, u32 id6 = 0, u32 id7 = 0,
                     u32 id8 = 0);
    void SendCompoundResult(u32 code) const;
    // The smith action's end; compounds run through ReqCompound.
    void Compound(u32, const SCompoundChoiceParam&) {}

private:
    i32 m_owner = -1;
    u32 m_shop = 0;
    u32 m_srcIds[kSrcNum] = {};
    i32 m_src = -1;  // pool index of the source item
    i32 m_stone = -1;
    i32 m_distil = -1;
    i32 m_inherit = -1;
    i32 m_result = 0;
    u32 m_pet = 0;
};
