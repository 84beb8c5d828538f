/*
 * Runs a player's premium shop purchases and gold smelting. A purchase is a chain of asynchronous
 * steps: Buy queries the database (a gift first looks up its receiver), OnGetItem checks and
 * prices the item, payment goes through the premium agent or vouchers, and OnCostIBResult delivers
 * to the bag or by mail. ProcessDbRet routes database answers by an operation byte in the context
 * sent with the query. m_op admits one operation at a time and must return to SIBSOP_NONE on
 * completion, while the purchase's fields carry its data from step to step.
 */
#include "world/item/wplayer_ibshop.h"

#include <cstdio>
#include <cstring>

#include "core/center_shrdata.h"
#include "core/client_call.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/kernel.h"
#include "platform/uuid.h"
#include "script/script_helper.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/item/itemtemplate.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/playerset.h"
#include "world/society/society_modules.h"
#include "world/statistic/world_statistic.h"
#include "world/task/special_task_cfg.h"
#include "world/task/task_cfgs.h"

namespace {

constexpr i64 kMaxI32 = 0x7FFFFFFF;
constexpr i32 kGiftBody = 925;
constexpr i32 kGiftTitle = 2747;

SPlayer* ValidPlayer(i32 owner) {
    SPlayer* p = owner >= 0 ? SGetPlayerByIndex(owner) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

void RunLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

// A client script call with integer values.
void SendCall(i32 owner, const char* name, std::initializer_list<i32> values) {
    // After Unit the owner is -1 and there is no client to call.
    if (owner < 0) return;
    SClientCall call(name);
    for (i32 v : values) call.Val(v);
    call.SendToIndex(owner);
}

// The text with its first "%s" replaced by arg (the rest stays as written), cut to the buffer.
void FormatOne(char* out, size_t size, const char* fmt, const char* arg) {
    if (!fmt) fmt = "";
    const char* at = std::strstr(fmt, "%s");
    if (!at) {
        std::snprintf(out, size, "%s", fmt);
        return;
    }
    // The text is passed as data and never as a format, so other percent signs in it do no harm:
    // "Hi %s, %s" with "Bob" gives "Hi Bob, %s".
    std::snprintf(out, size, "%.*s%s%s", static_cast<int>(at - fmt), fmt, arg ? arg : "", at + 2);
}

SLUUID NewOrder() {
    SUUID id;
    // When no id can be generated the order is a default-constructed one, and the purchase still
    // goes on.
    if (!SUUID::Generate(id)) return SLUUID();
    return SLUUID(id);
}

i32 ReadInt(IProcResult* r, u32 row, u32 col, i32 absent = 0) {
    // A result with fewer columns than expected yields the caller's default.
    if (col >= r->GetColCount()) return absent;
    int v = 0;
    r->GetData(row, col, v);
    return v;
}

void ReadText(IProcResult* r, u32 row, u32 col, char* out, u32 size) {
    // Cleared first, so a missing column leaves an empty string and no text of an earlier
    // purchase.
    std::memset(out, 0, size);
    if (col < r->GetColCount()) r->GetData(row, col, out, size);
}

i32 LogLvMin() {
    const SItemCfg* cfg = SGetItemCfg();
    return cfg ? cfg->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

u32 SmeltOn() { return SGetCenterComShrData(6672) != 0 ? 1 : 0; }

}  // namespace

SPlayer* SWPlayerIBShopAgent::Owner() const { return ValidPlayer(m_owner); }

void SWPlayerIBShopAgent::Init(int ownerPoolIndex) {
    m_op = SIBSOP_NONE;
    m_owner = ownerPoolIndex;
    m_opItem = nullptr;
    m_receiver[0] = 0;
    m_lastResult = -1;
    m_results = 0;
    // The clock starts at Init, so the first search must also wait out the interval.
    m_lastOpTime = SGetMilliSecondes();
}

void SWPlayerIBShopAgent::Unit() {
    m_owner = -1;
    m_opItem = nullptr;
    m_op = SIBSOP_NONE;
}

u32 SWPlayerIBShopAgent::ChkSearchOpTime() {
    const u32 now = SGetMilliSecondes();
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to
    // 0x100 is 512. A refused attempt does not restart the wait.
    if (now - m_lastOpTime < kSearchInterval) return 0;
    m_lastOpTime = now;
    return 1;
}

void SWPlayerIBShopAgent::SendOpResult(i32 code) const { SendCall(m_owner, "IBRes", {code}); }

// Starts a query context with a 6-byte header: the value 4, the operation that ProcessDbRet
// switches on, and the player id at bytes 2..5, by which the answer finds its way back. PutCtx
// appends after it.
void SWPlayerIBShopAgent::BeginCtx(u8 op) {
    std::memset(m_ctx, 0, sizeof m_ctx);
    m_ctx[0] = 4;
    m_ctx[1] = op;
    SPlayer* p = Owner();
    const u32 id = p ? p->GetPlayerId() : 0;
    std::memcpy(m_ctx + 2, &id, 4);
    m_ctxLen = 6;
}

// ---- purchases ----

void SWPlayerIBShopAgent::Buy(u32 shopItemId, const char* receiverName, i32, i32 kind, i32 units) {
    // A second purchase during a running one would overwrite the fields the pending answers rely
    // on, so it is turned away with code 1.
    if (m_op != SIBSOP_NONE) {
        SendOpResult(1);
        return;
    }
    SPlayer* p = Owner();
    if (!p) return;
    const bool gift = receiverName && receiverName[0];
    // The unsigned cast refuses negative kinds together with those above 2.
    if (static_cast<u32>(kind) > 2 || (gift && units < 1)) {
        SendOpResult(3);
        return;
    }
    // The state is stored before any query goes out, because the answer handlers ignore results
    // while m_op is not SIBSOP_BUY.
    m_op = SIBSOP_BUY;
    m_shopItemId = shopItemId;
    m_kind = kind;
    // Only gifts can ask for several units; a purchase for oneself is one unit whatever was
    // passed.
    m_units = gift ? units : 1;
    m_receiver[0] = 0;
    u32 queued = 0;
    if (gift) {
        std::snprintf(m_receiver, sizeof m_receiver, "%s", receiverName);
        // A gift first checks that its receiver exists; OnFindRole then continues with the item
        // query that a purchase for oneself starts at once.
        BeginCtx(SIBSCTX_FINDROLE);
        char pad[17] = {};
        std::memcpy(pad, m_receiver, sizeof pad);
        PutCtx(pad);
        queued = SDBFindRoleInfo(m_receiver, m_ctx, m_ctxLen, p->GetDBIndex()) ? 1 : 0;
    } else {
        queued = QueryItem();
    }
    // Without a queued query no answer will come, so the purchase ends here; otherwise m_op would
    // stay set and block later requests.
    if (!queued) EndPurchase(1);
}

// Shared by Buy and OnFindRole. The context is the 6-byte header plus the 4-byte shop item id, the
// length of 10 that OnGetItem insists on.
u32 SWPlayerIBShopAgent::QueryItem() {
    SPlayer* p = Owner();
    if (!p) return 0;
    BeginCtx(SIBSCTX_GETITEM);
    PutCtx(m_shopItemId);
    return SDBGetIBItem(static_cast<int>(m_shopItemId), m_ctx, m_ctxLen, p->GetDBIndex()) ? 1 : 0;
}

// The single way to close a purchase with a code: it frees the operation slot first and then tells
// the client.
void SWPlayerIBShopAgent::EndPurchase(i32 code) {
    m_op = SIBSOP_NONE;
    SendOpResult(code);
}

void SWPlayerIBShopAgent::OnFindRole(IProcResult* r) {
    // An answer that arrives when no purchase is running is dropped.
    if (m_op != SIBSOP_BUY) return;
    if (r->GetExeCode() != 0) return EndPurchase(1);
    if (r->GetRowCount() < 1) return EndPurchase(4);
    if (!QueryItem()) EndPurchase(1);
}

// Reads the shop row, checks gift permission, room, kind, holding limit and price in turn, and
// then starts the payment. The template, count and packed text go to members because delivery
// happens later, in OnCostIBResult.
void SWPlayerIBShopAgent::OnGetItem(IProcResult* r) {
    u32 len = 0;
    r->GetParam(len);
    if (len != 10 || m_op != SIBSOP_BUY) return;
    SPlayer* p = Owner();
    if (!p) return;
    if (r->GetExeCode() != 0 || r->GetRetCode() == 0) return EndPurchase(1);
    if (r->GetRowCount() < 1) return EndPurchase(3);
    for (u32 c = 0; c < 4; ++c) m_tmpl[c] = ReadInt(r, 0, c);
    m_itemCount = ReadInt(r, 0, 4);
    const i32 price = ReadInt(r, 0, 5);
    const i32 percent = ReadInt(r, 0, 6);
    const i32 currency = ReadInt(r, 0, 7);
    // When the column is absent gifts are refused, whereas the bound-money column after it
    // defaults to allowed.
    const i32 giftAllowed = ReadInt(r, 0, 8, 0);
    m_boundAllowed = ReadInt(r, 0, 9, 1);
    ReadText(r, 0, 11, m_packed, sizeof m_packed);
    const bool gift = m_receiver[0] != 0;
    const SItemTemplateId id{m_tmpl[0], m_tmpl[1], m_tmpl[2], m_tmpl[3]};
    const SItemTemplate t = SGetItemTemplate(id);
    i32 stack = t.IsValid() ? t.Int(SITC_STATCK) : 1;
    // Keeps the division below from dividing by zero.
    if (stack < 1) stack = 1;
    i32 cells = m_itemCount / stack;
    if (cells < 1) cells = 1;
    SPlayerItemList& list = p->GetItemList();
    if (gift && giftAllowed == 0) return EndPurchase(10);
    if (!gift && cells > list.GetRoomSize(0, 3)) return EndPurchase(8);
    if (!t.IsValid() || static_cast<u32>(m_kind) > 2) return EndPurchase(3);
    const i32 limit = t.Int(SITC_RESTRICTCOUNT);
    if (!gift && limit > 0 && list.CountItemInAllBox(id.genre, id.detailType, id.particular, id.level, 1) >= limit)
        return EndPurchase(9);
    // The discount is applied and truncated per unit, before multiplying: price 99 at 50 percent
    // costs 49, so three units cost 147 and not 148.
    const i64 cost = static_cast<i64>(price) * percent / 100;
    const i64 pieces = static_cast<i64>(m_units) * m_itemCount;
    const i64 total = cost * m_units;
    // Nothing is paid for a purchase whose figures leave the 32-bit range.
    if (m_itemCount < 1 || cost < 0 || cost > kMaxI32 || pieces > kMaxI32 || total > kMaxI32) return EndPurchase(3);
    if (currency == 0) {
        // Bound premium currency counts only for a purchase for oneself that allows it. With 30
        // unbound and 50 bound, a total of 60 passes there, while a gift of the same total is
        // refused with code 15.
        const i64 ib = p->GetAttr(SPAA_IB), bound = p->GetAttr(SPAA_BINDIB);
        if (!gift && m_boundAllowed) {
            if (total > ib + bound) return EndPurchase(5);
        } else if (total > ib) {
            return EndPurchase(gift ? 15 : 16);
        }
        // The agent may answer (OnCostIBResult) before it returns; a refusal it did not answer is ours.
        if (!p->GetIBAgent().ReqIBShopOp(static_cast<int>(cost), m_shopItemId, m_units, id,
                                         static_cast<u32>(m_boundAllowed)) &&
            m_op == SIBSOP_BUY) {
            m_op = SIBSOP_NONE;
            SWorldSendItemMsg(m_owner, 7);
        }
        return;
    }
    // A voucher purchase pays for every unit at once.
    if (total > p->GetAttr(SPAA_VOUCHER)) return EndPurchase(5);
    // Vouchers are taken on the spot, with no agent involved, and the cast is covered by the range
    // check above.
    p->ModVoucher(-static_cast<i32>(total));
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->ConcurrencyComChg(10, static_cast<int>(total));
    // Joins the delivery path of a premium payment as an already successful result; the 0 at the
    // end marks it as paid in vouchers.
    OnCostIBResult(0, static_cast<int>(total), NewOrder(), 0);
}

// Puts the configured purchase status on the player's npc; param is 0 for a purchase for oneself
// and 1 for a gift. Without an npc or a positive status id nothing is added, and the purchase goes
// on regardless.
void SWPlayerIBShopAgent::IBShopAgentAddStatusEvent(i32 genre, i32 detail, i32 particular, i32 level, u32 param) {
    SPlayer* p = Owner();
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    SItemMgr* items = SGetItemMgr();
    if (!avatar || !items) return;
    // m_opItem is set only around the AddStatus call, so it names the purchased item during that
    // call and is null again afterwards.
    m_opItem = items->GetDescItem(genre, detail, particular, level);
    const i32 status = SGetPlayerComVar(PCV_PLAYER_COMMON_IBBUY_BUFF);
    if (status > 0)
        avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(status), 0, 0, param, 0, nullptr, 0,
                                           0, -2);
    m_opItem = nullptr;
}

// Returns the number of pieces mailed, which the callers compare with the number bought to work
// out a refund.
i32 SWPlayerIBShopAgent::MailPurchase(SPlayer* p, const char* receiver, const SLUUID& order) {
    SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr();
    if (!mail) return 0;
    char body[512];
    FormatOne(body, sizeof body, SIdToString(kGiftBody), p->GetName());
    const SItemTemplate t = SGetItemTemplate(SItemTemplateId{m_tmpl[0], m_tmpl[1], m_tmpl[2], m_tmpl[3]});
    i32 stack = t.IsValid() ? t.Int(SITC_STATCK) : 1;
    if (stack < 1) stack = 1;
    // One mail carries at most six stacks; each goes on its own so the pieces that went are known.
    const i32 chunk = stack * static_cast<i32>(kMailMaxPlus);
    // Fits 32 bits because OnGetItem has refused larger piece counts.
    const i32 total = m_units * m_itemCount;
    i32 sent = 0;
    while (sent < total) {
        const i32 c = total - sent < chunk ? total - sent : chunk;
        SLUUID out;
        // A gift names its buyer as the sender, so that a gift whose receiver is gone goes back to the buyer.
        const bool gift = std::strcmp(receiver, p->GetName()) != 0;
        if (!mail->SysSendMailPlusEx(receiver, SIdToString(kGiftTitle), body, 2, 0, 0, m_tmpl[0], m_tmpl[1],
                                     m_tmpl[2], m_tmpl[3], c, 1, -1, m_kind, out, order, -1,
                                     gift ? p->GetName() : nullptr, p->GetDBIndex()))
            break;
        // Counted only after the mail was accepted, so a refused mail is never taken for
        // delivered.
        sent += c;
    }
    return sent;
}

void SWPlayerIBShopAgent::RefundUndelivered(SPlayer* p, i32 amount, i32 delivered, u32 viaPremium) {
    const i64 total = static_cast<i64>(m_units) * m_itemCount;
    if (amount <= 0 || total <= 0 || delivered >= total) return;
    // The refund is the undelivered share, rounded down: 100 paid for 300 pieces with 120
    // delivered gives back 100 * 180 / 300 = 60. The product is formed in 64 bits.
    const i64 back = static_cast<i64>(amount) * (total - delivered) / total;
    if (back <= 0) return;
    char line[192];
    std::snprintf(line, sizeof line, "Player %s purchase undelivered: %lld of %lld pieces, %lld %s given back",
                  p->GetName(), static_cast<long long>(total - delivered), static_cast<long long>(total),
                  static_cast<long long>(back), viaPremium ? "premium" : "vouchers");
    RunLog(line);
    // Vouchers are credited directly, while premium currency goes back through the agent that took
    // it.
    if (!viaPremium) {
        p->GainVocher(static_cast<i32>(back), 226, 0);
        return;
    }
    if (!p->GetIBAgent().RefundLastPaid(static_cast<u32>(back))) RunLog("Purchase refund could not be queued");
}

void SWPlayerIBShopAgent::LogPurchase(SPlayer* p, i32 amount, u32 viaPremium, const SLUUID& item) {
    // Event 106 stands for a premium purchase and 226 for vouchers; the receiver is empty when
    // players buy for themselves.
    SLogicLogHelper::LogPlayerIBItemEvent(p->GetPoolIndex(), m_tmpl[0], m_tmpl[1], m_tmpl[2], m_tmpl[3],
                                          m_itemCount, amount, viaPremium ? 106 : 226, item, m_receiver);
}

// Ends a purchase once its payment is decided. A failed payment is logged and reported. Paid goods
// for the buyer go to the bag, or to the buyer's mail if that fails; gifts go straight to the
// receiver's mail.
void SWPlayerIBShopAgent::OnCostIBResult(int result, int amount, const SLUUID& order, unsigned int viaPremium) {
    // Recorded before the purchase check, so results that belong to no running purchase are
    // counted too.
    m_lastResult = result;
    ++m_results;
    SPlayer* p = Owner();
    // Only a purchase of this agent's knows what the payment was for.
    if (!p || m_op != SIBSOP_BUY) return;
    const bool gift = m_receiver[0] != 0;
    // "Player <name> <step> failed,ItemId:g,d,p,l Cnt:n", the running log's line of a purchase gone wrong.
    auto failed = [&](const char* step, bool withRec) {
        char text[256];
        int n = std::snprintf(text, sizeof text, "Player %s %s failed,ItemId:%d,%d,%d,%d Cnt:%d", p->GetName(), step,
                              m_tmpl[0], m_tmpl[1], m_tmpl[2], m_tmpl[3], m_itemCount);
        if (withRec && n > 0 && static_cast<size_t>(n) < sizeof text)
            std::snprintf(text + n, sizeof text - n, "RecId:%u", m_shopItemId);
        RunLog(text);
    };
    if (result != 0) {
        char line[160];
        std::snprintf(line, sizeof line, "IBShopFailed:%s Result:%d RecId:%d\n", p->GetName(), result,
                      static_cast<int>(m_shopItemId));
        RunLog(line);
        i32 code = result;
        // The lack of funds is told to the client with the same three codes that OnGetItem uses
        // for its own check.
        if (result == 5) code = gift ? 15 : (m_boundAllowed ? 5 : 16);
        return EndPurchase(code);
    }
    if (!gift) {
        IBShopAgentAddStatusEvent(m_tmpl[0], m_tmpl[1], m_tmpl[2], m_tmpl[3], 0);
        const SItemTemplateId id{m_tmpl[0], m_tmpl[1], m_tmpl[2], m_tmpl[3]};
        const i32 idx = SItemMgr::CreateItem(id, m_itemCount, 0);
        SItem* it = SGetItemByIndex(idx);
        bool held = false;
        if (!it) {
            // A failed creation does not end the purchase; it falls through to the mail delivery
            // below.
            failed("IBShopCreateItem", false);
        } else {
            it->SetAttr(SISA_BIND, 1);
            it->SetAttr(SISA_SELECTED_ATTR, m_kind);
            // The item carries the payment's order id, which is also written to the purchase log
            // and passed to the mail.
            it->SetUUID(order);
            if (viaPremium) it->ChgSpecialFlag(SISF_IBSHOP, 1);
            it->RepackagedItem(m_packed, 0);
            SItemAddFeedback fb;
            if (p->GetItemList().Add(idx, item_gain_type_ibshopbuy, &fb)) {
                // The feedback may name another item than the one created; idx is used only when
                // it names none.
                SItem* got = SGetItemByIndex(fb.index >= 0 ? fb.index : idx);
                if (got && got->GetLogLevel() >= LogLvMin())
                    SLogicLogHelper::LogPlayerAddItem(m_owner, got->GetPoolIndex(), viaPremium ? 41 : 225, 0, 0,
                                                      m_itemCount, nullptr);
                if (got) p->GetSpyer().RecordPlayerActionStr(SPST_IBSHOP, 22, got->GetName());
                LogPurchase(p, amount, viaPremium, order);
                return EndPurchase(0);
            }
            failed("IBShopAddItem", true);
            // An item that still belongs to the player must not be destroyed, nor mailed as a
            // second copy, so this case skips the mail step.
            if (it->GetOwner() == m_owner) {
                RunLog("Rmv item failed when buy in ibshop ");
                held = true;
            } else {
                SItemMgr::DestoryItem(idx);
            }
        }
        // Paid goods the bag could not take go to the buyer's own mail box instead; what no mail takes is
        // given back.
        if (held) return EndPurchase(3);
        // The buyer's own name as receiver makes MailPurchase treat this as an ordinary delivery
        // and not as a gift.
        const i32 went = MailPurchase(p, p->GetName(), order);
        // A partial delivery also ends with code 3: the pieces already mailed stay with the buyer
        // and only the rest is refunded.
        if (went < m_units * m_itemCount) {
            failed("IBShopSendmail", false);
            RefundUndelivered(p, amount, went, viaPremium);
            return EndPurchase(3);
        }
        SWorldSendPlayerMsg(p->GetPlayerId(), 53);
        LogPurchase(p, amount, viaPremium, order);
        return EndPurchase(0);
    }
    IBShopAgentAddStatusEvent(m_tmpl[0], m_tmpl[1], m_tmpl[2], m_tmpl[3], 1);
    const i32 went = MailPurchase(p, m_receiver, order);
    if (went < m_units * m_itemCount) {
        failed("IBShopSendmail", false);
        RefundUndelivered(p, amount, went, viaPremium);
        return EndPurchase(3);
    }
    SWorldSendPlayerMsg(p->GetPlayerId(), 53);
    LogPurchase(p, amount, viaPremium, order);
    EndPurchase(0);
}

void SWPlayerIBShopAgent::RspOpenRealMoneyShop(i32 param) {
    SPlayer* p = Owner();
    if (!p) return;
    SPlayerItemList& list = p->GetItemList();
    // While the item list is locked for this trade the request is only remembered there, and the
    // client is not notified from here.
    if (list.IsLocked(SPlayerItemList::lock_ibtrade)) {
        list.SetOpenIBTradeCallBack(static_cast<u32>(param));
        return;
    }
    NotifyOpenRealMoneyShop(param);
}

void SWPlayerIBShopAgent::NotifyOpenRealMoneyShop(i32 param) { SendCall(m_owner, "NtyOpRMS", {param}); }

// ---- smelting gold ----

i32 SWPlayerIBShopAgent::GetCurSmeltCnt() const {
    SPlayer* p = Owner();
    if (!p || !SmeltOn()) return 0;
    // Task value 60 holds the number of smeltings done; SmeltGoldCallback sets it and
    // ClearSmeltGoldCnt zeroes it.
    return static_cast<i32>(p->GetTask().GetTaskVal(60));
}

i32 SWPlayerIBShopAgent::GetMaxSmeltCnt() const {
    SPlayer* p = Owner();
    if (!p || !SmeltOn()) return 0;
    i32 n = SGetPlayerComVar(PCV_PLAYER_SMELTGOLD_BASE_MAXCNT);
    const i32 vip = p->GetVipLv();
    const SVIPCfg* cfg = SGetVipCfg();
    // VIP level n reads row n - 1, and only a positive bonus counts: a base of 5 and a bonus of 3
    // allow 8.
    if (cfg && vip >= 1 && vip <= cfg->GetRowNum()) {
        const i32 add = static_cast<i32>(cfg->GetInt(vip - 1, SVIPC_SMELTGOLD_ADDCNT));
        if (add > 0) n += add;
    }
    return n;
}

// The gain is a percentage of the configured base plus a shared value: a base sum of 1000 and a
// row value of 150 give 1500. It is 0 when smelting is off or the number has no row.
i32 SWPlayerIBShopAgent::GetSmeltGainGold(i32 times) const {
    SPlayer* p = Owner();
    const SSmeltGoldCfg* cfg = SGetSmeltGoldCfg();
    if (!p || !SmeltOn() || !cfg) return 0;
    const SSmeltGoldQueryer row(cfg, times);
    if (!row.IsValid()) return 0;
    const u32 base = static_cast<u32>(SGetPlayerComVar(PCV_PLAYER_COMMON_SMELTGOLDCFG)) +
                     static_cast<u32>(SGetGlobalTaskShrData(50));
    // The product wraps as a signed 32-bit one would, then divides with truncation.
    const i32 product = static_cast<i32>(base * static_cast<u32>(row.GetGainGold()));
    return product / 100;
}

void SWPlayerIBShopAgent::ReqSmeltGold() {
    SPlayer* p = Owner();
    if (!p || !SmeltOn()) return SendOpResult(3);
    if (m_op != SIBSOP_NONE) return SendOpResult(1);
    const i32 cur = GetCurSmeltCnt();
    // With smelting on, this also refuses a limit of 0.
    if (cur >= GetMaxSmeltCnt()) return SendOpResult(3);
    const SSmeltGoldCfg* cfg = SGetSmeltGoldCfg();
    // The table is read for the coming smelting: after two of them the third is priced, from row
    // 2.
    const i32 times = cur + 1;
    const SSmeltGoldQueryer row(cfg, times);
    if (!row.IsValid() || row.GetCostIB() <= 0) return SendOpResult(3);
    // Set before the call, because the callback may run inside it and clears the slot itself.
    m_op = SIBSOP_SMELTGOLD;
    // The agent may answer (SmeltGoldCallback) before it returns; a refusal it did not answer is ours.
    if (!p->GetIBAgent().ReqSmeltGold(p, static_cast<u32>(row.GetCostIB()), times) && m_op == SIBSOP_SMELTGOLD) {
        m_op = SIBSOP_NONE;
        SendOpResult(3);
    }
}

void SWPlayerIBShopAgent::SmeltGoldCallback(unsigned int success, int amountPaid, int times) {
    // Freed on failure as well, so the player can try again.
    m_op = SIBSOP_NONE;
    m_lastResult = success ? 0 : 1;
    ++m_results;
    SPlayer* p = Owner();
    if (!p || !success) return;
    // A paid smelting is always delivered; the switch only gates new requests, so the gain is figured as if
    // it were still on.
    const SSmeltGoldCfg* cfg = SGetSmeltGoldCfg();
    // Uses the number that was paid for and not the current counter, so the gain belongs to the
    // same row as the price. Without a row the gain is 0, yet the smelting is still logged and
    // counted.
    const SSmeltGoldQueryer row(cfg, times);
    i32 gain = 0;
    if (row.IsValid()) {
        const u32 base = static_cast<u32>(SGetPlayerComVar(PCV_PLAYER_COMMON_SMELTGOLDCFG)) +
                         static_cast<u32>(SGetGlobalTaskShrData(50));
        gain = static_cast<i32>(base * static_cast<u32>(row.GetGainGold())) / 100;
    }
    SLogicLogHelper::LogPlayerComEvent(m_owner, 236, amountPaid, 0, 0, nullptr);
    if (gain > 0) p->Earn(gain, 235, 0);
    // Stores the number itself and does not add one, so the counter follows the smelting that was
    // paid.
    p->GetTask().ChgTaskVal(60, times);
    SendCall(m_owner, "SmeltGSuc", {times});
}

void SWPlayerIBShopAgent::ReqGetSmeltGainGold(i32 times) {
    // The number is echoed with the gain, so the client can tell which row the answer is for.
    SendCall(m_owner, "GetSGGold", {times, GetSmeltGainGold(times)});
}

void SWPlayerIBShopAgent::ClearSmeltGoldCnt() {
    if (SPlayer* p = Owner()) p->GetTask().ChgTaskVal(60, 0);
}

// ---- answers ----

void SWPlayerIBShopAgent::ProcessDbRet(IProcResult* r) {
    u32 len = 0;
    const u8* ctx = r ? r->GetParam(len) : nullptr;
    // Anything shorter than the header written by BeginCtx has no complete operation and player
    // id, and is ignored.
    if (!ctx || len < 6) return;
    // The byte is the operation given to BeginCtx when the query was sent. Gold and diamond
    // searches share one page handler, told apart by 1 and 2, and unknown operations are dropped.
    switch (ctx[1]) {
        case SIBSCTX_SEARCH:
            return OnSearch(r);
        case SIBSCTX_GETITEM:
            return OnGetItem(r);
        case SIBSCTX_FINDROLE:
            return OnFindRole(r);
        case SIBSCTX_NEWGOLDSALE:
            return OnNewGoldSale(r);
        case SIBSCTX_SEARCHGOLD:
            return OnMarketPage(r, 1);
        case SIBSCTX_WINGOLD:
            return OnWinGold(r);
        case SIBSCTX_SEARCHDIAMOND:
            return OnMarketPage(r, 2);
        case SIBSCTX_NEWDIAMONDSALE:
            return OnNewDiamondSale(r);
        case SIBSCTX_LOCKDIAMOND:
            return OnLockDiamond(r);
        case SIBSCTX_WINDIAMOND:
            return OnWinDiamond(r);
        case SIBSCTX_EXACT:
            return OnExact(r);
        default:
            return;
    }
}
