/*
 * Serves one player's mail box between the client, the center and the database. Client requests
 * are checked against the cached list page and the open mail, then go to the center as family 7
 * messages; answers return through OnListPage, OnMailContent and OnEcho. Only one take, send,
 * delete or return is pending at a time, described by m_pending and the m_op fields, until an
 * echo, a time-out or logout ends it. Money and items are taken before the center is asked, so
 * failing paths must return them or leave them to the database. A send first stores an owed row
 * and mails after that.
 */
#include "world/society/wplayer_mailagent.h"

#include <cstdio>
#include <cstring>

#include "core/center_shrdata.h"
#include "core/content_text.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/kernel.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/item/player_trade.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/wplayer_dbman.h"
#include "world/player/wplayer_owed.h"
#include "world/statistic/world_statistic.h"
#include "world/society/society_modules.h"
#include "world/society/world_mailagent_mgr.h"

namespace {

constexpr u32 kMailWindow = 4;
// Milliseconds that must pass between two rate-checked requests of one player.
constexpr u32 kOpInterval = 100;
// A delete or return the center never answered is forgotten after this long.
constexpr u32 kEchoWait = 10000;
// A send the center never answered is settled from the owed store after this long.
constexpr u32 kSendWait = 30000;
constexpr int kStatMailTax = 12;
// These are indexes of mail strings and also result codes: an echo result other than 0 is handed
// to Msg unchanged, so both meanings have to keep the same numbers.
constexpr i32 kMsgOk = 0, kMsgFailed = 1, kMsgBusy = 2, kMsgTooFast = 3, kMsgRedoing = 4, kMsgMoney = 5,
              kMsgSpace = 6, kMsgTooLong = 7, kMsgCannotMail = 9, kMsgPlace = 10, kMsgPriced = 11;
// The room value with which a client leaves the choice of place to the bag.
constexpr i32 kRoomAny = 14;
// An exclusive bound: the largest content message sent is 3360 bytes.
constexpr u32 kContentLimit = 3361;

template <class T>
T At(const u8* p, u32 at) {
    // Copied rather than cast because message fields are unaligned, such as the i32 at offset 51.
    // The caller must already know that the bytes are there.
    T v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
template <class T>
void Put(u8* p, u32 at, T v) {
    std::memcpy(p + at, &v, sizeof v);
}
// Clears the whole field first, so no leftover bytes travel and the text ends in a NUL: a 17-byte
// field takes 16 characters. Null text gives a field of zeros.
void PutText(u8* p, const char* text, u32 field) {
    std::memset(p, 0, field);
    if (text) std::memcpy(p, text, strnlen(text, field - 1));
}
// Unlike PutText this leaves the bytes behind the NUL as they were, which is enough for local
// strings but not for message fields.
void CopyText(char* out, const char* in, u32 field) {
    const size_t n = in ? strnlen(in, field - 1) : 0;
    if (n) std::memcpy(out, in, n);
    out[n] = 0;
}

void RunLog(const char* text, int level = 5) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, 0, level);
}

i32 Cfg(i32 key) {
    const i32 v = SGetPlayerComVar(key);
    // A negative setting counts as 0, so that a tax can never turn into a payment to the player.
    return v < 0 ? 0 : v;
}

i32 ItemLogLvMin() {
    const SItemCfg* cfg = SGetItemCfg();
    return cfg ? cfg->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

void StatTax(i32 tax) {
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->ConcurrencyComChg(kStatMailTax, tax);
}

const char* MailText(i32 index) {
    SStringRes* res = SGetStringRes();
    const char* s = res ? res->MailResString(index) : nullptr;
    return s ? s : "";
}

SItemTemplateId TemplateOfRecord(const SItemTransferDataV2& rec) {
    SItemTemplateId t;
    t.genre = rec.Get<u8>(SITO_GENRE);
    t.detailType = rec.Get<u16>(SITO_DETAIL);
    t.particular = rec.Get<u16>(SITO_PARTICULAR);
    t.level = rec.Get<u16>(SITO_LEVEL);
    return t;
}

// Finds out by creating one item and destroying it at once; without the second step every check
// would use up a pool item.
bool TemplateExists(const SItemTemplateId& t) {
    const i32 idx = SItemMgr::CreateItem(t, 1, 0);
    if (idx < 0) return false;
    SItemMgr::DestoryItem(idx);
    return true;
}

}  // namespace

SWPlayerMailAgent::SWPlayerMailAgent() { m_opRec.Clear(); }

void SWPlayerMailAgent::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    // The rate check starts at Init, so a request within the first 100 ms is told it came too
    // fast.
    m_lastOp = SGetMilliSecondes();
    ClearCache();
    m_pending = kOpNone;
    m_counted = 0;
    m_guardWait = m_guardId = 0;
    m_opMoneyMail = 0;
    m_filterMask = 0;
    m_filterText[0] = 0;
}

void SWPlayerMailAgent::Unit() {
    // What a send took is in the owed store and comes back at the next login unless its mail was stored; a
    // take is settled at the database, and a money mail's payee is paid from the store now, not at a login.
    if (m_pending == kOpMoney || m_pending == kOpPlus) SettleTake();
    if (m_pending == kOpSend && m_opMoneyMail)
        if (SPlayer* p = Owner()) SDBSettleOwedMoneyMails(p->GetAccountWord(), nullptr, 0, p->GetDBIndex());
    if (m_pending != kOpNone) {
        SPlayer* p = Owner();
        char line[256];
        std::snprintf(line, sizeof line,
                      "Mail operation %u of %s pending at logout: mail %u to/from %s money %d price %d tax+money %d "
                      "postage %d items %u money mail %u owed row %u%s",
                      m_pending, p ? p->GetName() : "", m_opMail, m_opName, m_opMoney, m_opPrice, m_opTaxMoney,
                      m_opPostage, m_opRecN, m_opMoneyMail, m_guardId,
                      ", left to the owed store");
        RunLog(line, 4);
    }
    ClearCache();
    m_pending = kOpNone;
    m_counted = 0;
    m_guardWait = m_guardId = 0;
    m_opTaxMoney = m_opPostage = 0;
    m_opRecN = 0;
    // Reset last, because the settling and the log line above still find the player through it.
    m_owner = -1;
}

void SWPlayerMailAgent::ClearCache() {
    m_cacheN = 0;
    // The open mail is an index into the cache, so it cannot outlive the page it points into.
    CloseCurMail();
}

void SWPlayerMailAgent::CloseCurMail() {
    m_cur = -1;
    m_curTextLen = 0;
    m_curPlusN = 0;
}

u32 SWPlayerMailAgent::ChkOpTime() {
    const u32 now = SGetMilliSecondes();
    // A gap of exactly 100 ms is still refused. The subtraction is unsigned, so a wrapped clock
    // gives the right gap.
    if (now - m_lastOp <= kOpInterval) return 0;
    m_lastOp = now;
    return 1;
}

i32 SWPlayerMailAgent::FindInListCache(u32 mailId) const {
    for (u32 i = 0; i < m_cacheN; ++i)
        if (m_cache[i].id == mailId) return static_cast<i32>(i);
    return -1;
}

SPlayer* SWPlayerMailAgent::Owner() const { return SGetPlayerByIndex(m_owner); }

void SWPlayerMailAgent::Msg(i32 index) const { SWorldSendMailMsg(m_owner, index); }

u32 SWPlayerMailAgent::InMailWindow() const {
    SPlayer* p = Owner();
    return p && static_cast<u32>(p->GetSvrUIState().GetCurUIType()) == kMailWindow ? 1 : 0;
}

void SWPlayerMailAgent::BeginPending(u32 op) {
    m_pending = op;
    // Time-outs are measured from here: kEchoWait for a delete or return, kSendWait for a send or
    // a take.
    m_pendingSince = SGetMilliSecondes();
    // A take is settled at the database when the player leaves before its answer (SettleTake), so only a send
    // holds the logout, until its owed row is stored.
    if (op == kOpSend)
        if (SPlayer* p = Owner()) p->IncCounter(SPC_MAILOP, 1), m_counted = 1;
}

void SWPlayerMailAgent::EndPending() {
    Uncount();
    m_pending = kOpNone;
}

void SWPlayerMailAgent::Uncount() {
    // The flag makes a second call harmless: OnSendGuardRet lifts the logout hold early, and
    // EndPending comes through here again when the echo arrives.
    if (m_counted)
        if (SPlayer* p = Owner()) p->DecCounter(SPC_MAILOP, 1);
    m_counted = 0;
}

// ---- client family 19 ----

void SWPlayerMailAgent::ProcessClientMsg(const u8* msg, u32 len) {
    if (len < 2) return;
    // A delete or return the center never answered no longer blocks the box, nor does a send.
    if (m_pending >= kOpDelete && SGetMilliSecondes() - m_pendingSince > kEchoWait) m_pending = kOpNone;
    // Time-outs are looked for when a client message arrives, before it is handled, so that this
    // same message can already start a new operation.
    if (m_pending == kOpSend && SGetMilliSecondes() - m_pendingSince > kSendWait) SendTimedOut();
    if ((m_pending == kOpMoney || m_pending == kOpPlus) && SGetMilliSecondes() - m_pendingSince > kSendWait) {
        SPlayer* p = Owner();
        // Must run before EndPending: SettleTake reads m_pending to tell a money take from an
        // attachment take.
        const u32 queued = SettleTake();
        char line[160];
        std::snprintf(line, sizeof line, "Mail take %u of %s unanswered: mail %u price %d, %s", m_pending,
                      p ? p->GetName() : "", m_opMail, m_opPrice, queued ? "settled at the database" : "NOT settled");
        RunLog(line, 4);
        EndPending();
        // What the settlement owes comes at once.
        if (queued && p) SWorldTakeOwed(p);
    }
    // Sub 6 checks the mail switch before the window.
    if (msg[1] == 6) return ReqSend(msg, len);
    // The remaining requests are dropped without a message when the mail window is not the open
    // one.
    if (!InMailWindow()) return;
    // Smallest length for each of subs 0 to 5; the handlers read fixed offsets and do not check
    // again. Sub 3 needs 9 bytes: 2 of head, a 4-byte index, then room, x and y.
    static constexpr u32 kSize[6] = {36, 6, 2, 9, 6, 6};
    if (msg[1] > 5 || len < kSize[msg[1]]) return;
    switch (msg[1]) {
        case 0:
            return ReqList(msg, len);
        case 1:
            return ReqOpen(msg, len);
        case 2:
            return ReqTakeMoney();
        case 3:
            return ReqTakePlus(msg, len);
        case 4:
            return ReqDelete(msg, len);
        case 5:
            return ReqReturn(msg, len);
        default:
            return;
    }
}

void SWPlayerMailAgent::ReqList(const u8* msg, u32) {
    if (m_pending) return Msg(kMsgRedoing);
    if (!ChkOpTime()) return Msg(kMsgTooFast);
    char text[32];
    std::memcpy(text, msg + 4, 32);
    // The client's 32 bytes need not hold a NUL, so the last one is overwritten.
    text[31] = 0;
    m_filterMask = msg[3];
    CopyText(m_filterText, text, sizeof m_filterText);
    // Only a failed hand-over is reported here. Listing marks nothing as pending; the page comes
    // later through OnListPage.
    if (!ReqFetchListToCenter(msg[2], msg[3], text)) Msg(kMsgBusy);
}

u32 SWPlayerMailAgent::ReqFetchListToCenter(u8 page, u8 mask, const char* text) {
    SPlayer* p = Owner();
    if (!p) return 0;
    // Forty bytes: the player id at 2, the page at 6, the filter mask at 7 and the filter text
    // from 8 to 39.
    u8 m[40] = {7, 0};
    Put(m, 2, p->GetPlayerId());
    m[6] = page;
    m[7] = mask;
    PutText(m + 8, text, 32);
    return SSendMsgToCenter(m, sizeof m) ? 1 : 0;
}

u32 SWPlayerMailAgent::ReqNewmailCount() {
    SPlayer* p = Owner();
    if (!p) return 0;
    u8 m[6] = {7, 8};
    Put(m, 2, p->GetPlayerId());
    return SSendMsgToCenter(m, sizeof m) ? 1 : 0;
}

void SWPlayerMailAgent::ReqOpen(const u8* msg, u32) {
    if (m_pending) return Msg(kMsgRedoing);
    if (!ChkOpTime()) return Msg(kMsgTooFast);
    const u32 id = At<u32>(msg, 2);
    const i32 at = FindInListCache(id);
    // Only a mail on the cached page can be opened, so an id of the client's own making goes no
    // further.
    if (at < 0) return Msg(kMsgFailed);
    // The mail that is already open is answered from memory without asking the center.
    if (at == m_cur) return SendCurMailToClient();
    // Closed before the center is asked, so that a take sent in the meantime cannot act on the
    // mail opened before.
    CloseCurMail();
    SPlayer* p = Owner();
    u8 m[10] = {7, 1};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, id);
    if (!SSendMsgToCenter(m, sizeof m)) Msg(kMsgBusy);
}

// Only books a price the caller has already taken: the statistic gets all of it, the money log
// only amounts from the configured line up, as a negative change.
void SWPlayerMailAgent::PayPrice(i32 price, const char* sender) {
    StatTax(price);
    if (price >= SGetPlayerComVar(PCV_PLAYER_MONEY_CHG_LOGLINE))
        SLogicLogHelper::LogPlayerMoneyEvent(m_owner, -price, 20, 0, sender);
}

void SWPlayerMailAgent::ReqTakeMoney() {
    if (m_pending) return Msg(kMsgRedoing);
    if (!ChkOpTime()) return Msg(kMsgTooFast);
    SPlayer* p = Owner();
    if (m_cur < 0 || m_cache[m_cur].money <= 0) return Msg(kMsgFailed);
    const SHead& h = m_cache[m_cur];
    if (h.price < 0) return Msg(kMsgFailed);
    if (h.price > 0) {
        // Paid before the center is asked. If the center refuses, TakeFailed gives m_opPrice back.
        if (static_cast<i32>(p->GetMoneyInBox()) < h.price || !p->Pay(h.price, -1, 0)) return Msg(kMsgMoney);
        PayPrice(h.price, h.sender);
    }
    // The head refers to a cache slot that an arriving list page may overwrite, so the answer
    // works from these copies.
    m_opMail = h.id;
    m_opPrice = h.price;
    m_opMoney = h.money;
    CopyText(m_opName, h.sender, sizeof m_opName);
    CopyText(m_opTitle, h.title, sizeof m_opTitle);
    // Set before sending, because a failed hand-over goes straight to OnEcho, which chooses its
    // branch by m_pending and returns the price there.
    BeginPending(kOpMoney);
    u8 m[10] = {7, 3};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, h.id);
    if (!SSendMsgToCenter(m, sizeof m)) OnEcho(kMsgBusy);
}

void SWPlayerMailAgent::ReqTakePlus(const u8* msg, u32) {
    if (m_pending) return Msg(kMsgRedoing);
    if (!ChkOpTime()) return Msg(kMsgTooFast);
    SPlayer* p = Owner();
    const i32 index = At<i32>(msg, 2);
    if (m_cur < 0 || m_curPlusN == 0 || index < 0 || index >= static_cast<i32>(m_curPlusN)) return Msg(kMsgFailed);
    const SHead& h = m_cache[m_cur];
    if (h.price < 0) return Msg(kMsgFailed);
    // Only a look at the purse; the price is taken further down, after the item and place checks,
    // so none of those refusals has to pay it back.
    if (h.price > 0 && static_cast<i32>(p->GetMoneyInBox()) < h.price) return Msg(kMsgMoney);
    const SItemTransferDataV2& rec = m_curPlus[index];
    const SItemTemplateId t = TemplateOfRecord(rec);
    if (!TemplateExists(t)) return Msg(kMsgFailed);
    SPlayerItemList& list = p->GetItemList();
    if (!list.AddItemPreChk(rec, 1)) return SWorldSendItemMsg(m_owner, 26);
    // 0xFF stands for no cell and becomes -1, which lets the bag choose the place.
    const i32 room = msg[6], x = msg[7] == 0xFF ? -1 : msg[7], y = msg[8] == 0xFF ? -1 : msg[8];
    const i32 count = rec.Get<u16>(SITO_COUNT);
    // Without a wanted cell any free place will do. A stored count of 0 is checked as 1.
    if (room == kRoomAny || x < 0) {
        if (list.ChkItemCanPlace(t.genre, t.detailType, t.particular, t.level, count < 1 ? 1 : count) <= 0)
            return Msg(kMsgSpace);
    } else if (!list.IsPlaceCanPut(room, x, y)) {
        return Msg(kMsgPlace);
    }
    m_opRec = rec;
    m_opIndex = index;
    m_opRoom = room, m_opX = x, m_opY = y;
    CopyText(m_opName, h.sender, sizeof m_opName);
    CopyText(m_opTitle, h.title, sizeof m_opTitle);
    // Cleared first, so that a refused take of an unpriced mail cannot give back the price of an
    // earlier operation.
    m_opPrice = 0;
    if (h.price > 0) {
        if (!p->Pay(h.price, -1, 0)) return Msg(kMsgMoney);
        m_opPrice = h.price;
        PayPrice(h.price, h.sender);
    }
    m_opMail = h.id;
    BeginPending(kOpPlus);
    u8 m[12 + kMaxPlus * kMailRecordSize];
    m[0] = 7;
    m[1] = 4;
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, h.id);
    u32 n = 0;
    // The center is sent what stays in the mail, not what is taken. With three attachments and
    // index 1, records 0 and 2 are written side by side from offset 12, and the size at 10 is two
    // records.
    for (u32 i = 0; i < m_curPlusN; ++i)
        if (static_cast<i32>(i) != index)
            SItemTransHelper::SaveItemTransferData(m_curPlus[i], m + 12 + kMailRecordSize * n++, kMailRecordSize);
    Put(m, 10, static_cast<u16>(n * kMailRecordSize));
    // What stays in the mail, for a settlement should the answer not come.
    std::memcpy(m_sendMsg, m + 12, n * kMailRecordSize);
    // The buffer is shared with sends, which works because only one operation is pending at a
    // time.
    m_sendLen = n * kMailRecordSize;
    if (!SSendMsgToCenter(m, static_cast<int>(12 + n * kMailRecordSize))) OnEcho(kMsgBusy);
}

void SWPlayerMailAgent::ReqDelete(const u8* msg, u32) {
    // Deleting skips the rate check and also clears it for the request that follows.
    m_lastOp = 0;
    if (m_pending) return Msg(kMsgRedoing);
    const u32 id = At<u32>(msg, 2);
    const i32 at = FindInListCache(id);
    if (at < 0) return Msg(kMsgFailed);
    // A mail that still asks for a price cannot be deleted.
    if (m_cache[at].price >= 1) return Msg(kMsgPriced);
    SPlayer* p = Owner();
    u8 m[10] = {7, 5};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, id);
    // Unlike a take, this is marked pending only after the hand-over: nothing was paid, so a
    // failure needs just the message.
    if (!SSendMsgToCenter(m, sizeof m)) return OnEchoDel(kMsgBusy);
    BeginPending(kOpDelete);
}

void SWPlayerMailAgent::ReqReturn(const u8* msg, u32) {
    m_lastOp = 0;
    if (m_pending) return Msg(kMsgRedoing);
    const u32 id = At<u32>(msg, 2);
    const i32 at = FindInListCache(id);
    // Only a mail written by a player has someone to go back to.
    if (at < 0 || m_cache[at].senderKind != mail_sender_player) return Msg(kMsgFailed);
    SPlayer* p = Owner();
    u8 m[59] = {7, 6};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, id);
    // Sender and title come from the cached page, not from the client, who names only the mail id.
    PutText(m + 10, m_cache[at].sender, 17);
    PutText(m + 27, m_cache[at].title, 32);
    if (!SSendMsgToCenter(m, sizeof m)) return OnEchoReturn(kMsgBusy);
    BeginPending(kOpReturn);
}

void SWPlayerMailAgent::ReqSend(const u8* msg, u32 len) {
    if (SGetCenterComShrData(SCSD_MAIL_ON) == 0) return Msg(kMsgBusy);
    // The fixed head is 86 bytes: receiver at 2, title at 19, money at 51, price at 55, item count
    // at 59, item ids from 60 and the text size at 84.
    if (!InMailWindow() || len < 86) return;
    const i16 textSize = At<i16>(msg, 84);
    // The negative test comes first, because the cast would turn -1 into 4294967295.
    if (textSize < 0 || len < 86u + static_cast<u32>(textSize)) return;
    SPlayer* p = Owner();
    if (m_pending) return Msg(kMsgRedoing);
    char receiver[17], title[32];
    std::memcpy(receiver, msg + 2, 17);
    std::memcpy(title, msg + 19, 32);
    receiver[16] = 0, title[31] = 0;
    const u32 count = msg[59];
    if (std::strcmp(receiver, p->GetName()) == 0) return Msg(kMsgFailed);
    // The count has to be bounded before the loop, since it indexes ids here and m_opRecs later.
    if (static_cast<u32>(textSize) > kTextSize || count > kMaxPlus) return Msg(kMsgTooLong);
    u32 ids[kMaxPlus];
    SPlayerItemList& list = p->GetItemList();
    for (u32 i = 0; i < count; ++i) {
        ids[i] = At<u32>(msg, 60 + 4 * i);
        // The same item named twice is refused now; otherwise its second removal would fail after
        // the money was taken.
        for (u32 j = 0; j < i; ++j)
            if (ids[j] == ids[i]) return Msg(kMsgFailed);
        SItemPos pos;
        i32 idx = -1;
        // Only items lying in the item box room can be mailed. This loop just checks; nothing
        // leaves the bag until the payments are through.
        if (!list.GetItemPos(ids[i], &pos, &idx) || pos.type != pos_room_itembox) return Msg(kMsgFailed);
        SItem* it = SGetItemByIndex(idx);
        if (!it) return Msg(kMsgFailed);
        if (!it->CurCanExchange()) return Msg(kMsgCannotMail);
    }
    const i32 textTax = Cfg(PCV_PLAYER_SENDMAIL_TEXT_TAX), plusTax = Cfg(PCV_PLAYER_SENDMAIL_PLUS_TAX);
    // Worked out in 64 bits: a text tax of 10 and a tax of 5 for each of 3 items make 25.
    const i64 postage = static_cast<i64>(textTax) + static_cast<i64>(plusTax) * count;
    const i32 money = At<i32>(msg, 51), price = At<i32>(msg, 55);
    if (money < 0 || price < 0 || money > kMailMaxMoney || price > kMailMaxMoney) return Msg(kMsgFailed);
    // A price is what the receiver pays for the attachments, so it needs at least one of them and
    // excludes enclosed money.
    if (price >= 1 && (money != 0 || count < 1)) return Msg(kMsgFailed);
    // A trade tax left unconfigured reads negative; it charges nothing rather than paying the sender.
    i64 tax = money > 0 ? SPlayerTrade::CalcTradeTax(money) : textTax;
    if (tax < 0) tax = 0;
    // The sums are kept as i32 from here on, so they are bounded before the casts.
    if (tax + money > 0x7FFFFFFF || postage > 0x7FFFFFFF) return Msg(kMsgFailed);
    // The purse is checked against the whole sum before the first of the three payments.
    if (postage < 0 || static_cast<i64>(p->GetMoneyInBox()) < tax + money + postage) return Msg(kMsgMoney);
    const i32 t32 = static_cast<i32>(tax), post32 = static_cast<i32>(postage);
    if (!p->Pay(t32, -1, 0)) return Msg(kMsgMoney);
    // Each payment can still fail on its own, so a failure returns the parts already paid: here
    // the tax, below the tax and the money.
    if (!p->Pay(money, -1, 0)) return GiveBack(t32, "MailSend tax"), Msg(kMsgMoney);
    if (!p->Pay(post32, -1, 0)) return GiveBack(t32 + money, "MailSend money"), Msg(kMsgMoney);
    StatTax(t32);
    if (t32 + money >= SGetPlayerComVar(PCV_PLAYER_MONEY_CHG_LOGLINE))
        SLogicLogHelper::LogPlayerMoneyEvent(m_owner, -(t32 + money), 19, 0, receiver);
    m_opTax = t32;
    // Together with the postage and the item records, this is what a refused send has to return.
    m_opTaxMoney = t32 + money;
    m_opPostage = post32;
    CopyText(m_opName, receiver, sizeof m_opName);
    CopyText(m_opTitle, title, sizeof m_opTitle);
    // Zero marks a player's own send; EchoSend tells it from a money mail by this field.
    m_opMoneyMail = 0;
    m_opRecN = 0;
    const i32 logMin = ItemLogLvMin();
    for (u32 i = 0; i < count; ++i) {
        SItem* it = list.SearchID(ids[i]);
        if (!it || !list.Remove(ids[i], 7)) {
            // An item that cannot be removed ends the send as if the center had refused it. If the
            // second of three fails, m_opRecN is 1, so one item and all the money come back.
            BeginPending(kOpSend);
            return EchoSend(kMsgFailed);
        }
        if (it->GetLogLevel() >= logMin) SLogicLogHelper::LogPlayerRmvItem(m_owner, it->GetPoolIndex(), 47, 0, receiver);
        // After the next line this record is all that is left of the item, so it must be filled
        // before the item is destroyed.
        it->GetItemtransfersData(m_opRecs[m_opRecN++]);
        SItemMgr::DestoryItem(it->GetPoolIndex());
    }
    BeginPending(kOpSend);
    u8* m = m_sendMsg;
    std::memset(m, 0, sizeof m_sendMsg);
    m[0] = 7;
    m[1] = 2;
    Put(m, 2, p->GetPlayerId());
    std::memcpy(m + 6, receiver, 17);
    std::memcpy(m + 23, title, 32);
    Put(m, 55, money);
    Put(m, 59, price);
    Put(m, 63, static_cast<u16>(textSize));
    Put(m, 65, static_cast<u16>(m_opRecN * kMailRecordSize));
    // Byte 67 is 0 for a player's own send and 1 for the mail SendMoneyMail builds.
    m[67] = 0;
    std::memcpy(m + 68, msg + 86, static_cast<u32>(textSize));
    // The last byte is made the NUL whatever the client sent, so a size of 5 carries 4 characters.
    if (textSize > 0) m[68 + textSize - 1] = 0;
    for (u32 i = 0; i < m_opRecN; ++i)
        SItemTransHelper::SaveItemTransferData(m_opRecs[i], m + 68 + textSize + kMailRecordSize * i, kMailRecordSize);
    m_sendLen = 68 + static_cast<u32>(textSize) + m_opRecN * kMailRecordSize;
    // What the send took is stored as owed first; the mail goes once the row is there.
    u8 ctx[6] = {1, SPDBOP_MAILGUARD};
    Put(ctx, 2, p->GetPlayerId());
    m_guardId = 0;
    // Set before the query goes out, so that OnSendGuardRet accepts its answer; the finished
    // message waits in m_sendMsg until then.
    m_guardWait = 1;
    const SBinary plus{m + 68 + textSize, m_opRecN * kMailRecordSize};
    if (!SDBAddOwedMail(p->GetAccountWord(), receiver, title, money, plus, m_opTaxMoney + m_opPostage, ctx, sizeof ctx,
                        p->GetDBIndex())) {
        // A query that was not taken brings no answer, so the send ends here and what it took is
        // returned.
        m_guardWait = 0;
        EchoSend(kMsgBusy);
    }
}

void SWPlayerMailAgent::OnSendGuardRet(IProcResult* r) {
    // A send already settled (timed out, or the player relogged) leaves its row to the store.
    if (!m_guardWait || m_pending != kOpSend) return;
    m_guardWait = 0;
    unsigned int id = 0;
    // The send goes on only with the id of a stored row in hand. Without one, a crash or logout
    // would have nothing to restore from, so the send is refused and undone.
    if (!r || r->GetExeCode() != 0 || r->GetRetCode() != 1 || r->GetRowCount() < 1 || !r->GetData(0, 0, id)) {
        RunLog("Mail send refused: its owed row was not stored");
        return EchoSend(kMsgFailed);
    }
    m_guardId = id;
    // If the center cannot be reached, EchoSend deletes the row just stored before it returns the
    // money and items.
    if (!SSendMsgToCenter(m_sendMsg, static_cast<int>(m_sendLen))) return EchoSend(kMsgBusy);
    // From here the store holds what the send took: a logout need not wait for the answer.
    Uncount();
}

// Hands an unanswered take to the database. For an attachment it passes the records that stay and
// the one taken, for money the amount, and for both the price and the sender's name. It returns 1
// when the query was accepted and leaves ending the operation to the caller.
u32 SWPlayerMailAgent::SettleTake() {
    SPlayer* p = Owner();
    if (!p) return 0;
    u8 item[kMailRecordSize] = {};
    const bool plus = m_pending == kOpPlus;
    if (plus) SItemTransHelper::SaveItemTransferData(m_opRec, item, sizeof item);
    return SDBSettleMailTake(m_opMail, p->GetAccountWord(), plus ? 2 : 1,
                             SBinary{plus ? m_sendMsg : nullptr, plus ? m_sendLen : 0}, plus ? 0 : m_opMoney,
                             SBinary{plus ? item : nullptr, plus ? kMailRecordSize : 0}, m_opPrice, m_opName,
                             nullptr, 0, p->GetDBIndex())
               ? 1
               : 0;
}

void SWPlayerMailAgent::SendTimedOut() {
    SPlayer* p = Owner();
    char line[192];
    std::snprintf(line, sizeof line,
                  "Mail send of %s to %s unanswered: tax+money %d postage %d items %u money mail %u, settled from the "
                  "owed store",
                  p ? p->GetName() : "", m_opName, m_opTaxMoney, m_opPostage, m_opRecN, m_opMoneyMail);
    RunLog(line, 4);
    // With nothing pending, OnEcho ignores an answer that comes late. The amounts are cleared
    // below because the store now decides who gets them, and returning them here as well would pay
    // twice.
    EndPending();
    m_guardWait = m_guardId = 0;
    m_opTaxMoney = m_opPostage = 0;
    m_opRecN = 0;
    m_opMoneyMail = 0;
    // The store gives the send back, or pays a money mail's payee, unless its mail was stored, and voids a
    // mail still on its way.
    if (p) SWorldTakeOwed(p);
}

// ---- center family 8 ----

void SWPlayerMailAgent::SendNewmailCount(u16 count) {
    u8 m[4] = {0x80, 0};
    Put(m, 2, count);
    SSendMsgToPlayer(m_owner, m, sizeof m, 0);
}

void SWPlayerMailAgent::SendNewmailNotify(u32 kind, const char* sender, const char* title) {
    u8 m[52] = {0x80, 1};
    m[2] = static_cast<u8>(kind);
    PutText(m + 3, sender, 17);
    PutText(m + 20, title, 32);
    SSendMsgToPlayer(m_owner, m, sizeof m, 0);
}

void SWPlayerMailAgent::OnListPage(const u8* msg, u32 len) {
    const i16 count = At<i16>(msg, 7);
    // Entries are 71 bytes after an 11-byte head, so two of them need 153 bytes. The check stands
    // before ClearCache, so a bad page leaves the old one in use.
    if (count < 0 || count > static_cast<i16>(kPageSize) || len < 11u + 71u * static_cast<u32>(count))
        return RunLog("Mail list page dropped: bad count");
    // A new page also closes the open mail, even if that mail appears in it again.
    ClearCache();
    u8 out[7 + 71 * kPageSize];
    out[0] = 0x80;
    out[1] = 2;
    out[2] = msg[6];
    std::memcpy(out + 3, msg + 7, 4);
    for (i32 i = 0; i < count; ++i) {
        const u8* e = msg + 11 + 71 * i;
        SHead& h = m_cache[i];
        h.id = At<u32>(e, 0);
        std::memcpy(h.sender, e + 4, 17);
        std::memcpy(h.title, e + 21, 32);
        h.sender[16] = 0, h.title[31] = 0;
        h.money = At<i32>(e, 53);
        h.price = At<i32>(e, 57);
        // Bytes 61 and 62 each hold two 4-bit values: 0x21 gives 2 from the high half and 1 from
        // the low one.
        h.senderKind = e[61] >> 4;
        h.low61 = e[61] & 0xF;
        h.plusFlag = e[62] >> 4;
        h.state = e[62] & 0xF;
        h.n63 = At<u32>(e, 63);
        h.n67 = At<u32>(e, 67);
        // The client gets the entry as the center sent it; the forced NULs are only in the cached
        // copy.
        std::memcpy(out + 7 + 71 * i, e, 71);
    }
    m_cacheN = static_cast<u32>(count);
    SSendMsgToPlayer(m_owner, out, static_cast<int>(7 + 71 * count), 1);
}

void SWPlayerMailAgent::OnMailContent(const u8* msg, u32 len) {
    const u32 id = At<u32>(msg, 6);
    const u32 t = At<u16>(msg, 10);
    const i16 a = At<i16>(msg, 12);
    // Both sizes come from the message, so text and attachments together must fit before either is
    // read.
    if (a < 0 || len < 14u + t + static_cast<u32>(a)) return RunLog("Mail content dropped: lengths past the end");
    const i32 at = FindInListCache(id);
    // The page may have been replaced since the mail was asked for; its content is then of no use.
    if (at < 0) return;
    // Attachments are read into local records first, so a malformed message leaves the open mail
    // unchanged.
    SItemTransferDataV2 recs[kMaxPlus];
    u32 n = 0, used = 0;
    const u8* plus = msg + 14 + t;
    while (used < static_cast<u32>(a)) {
        if (n == kMaxPlus) return RunLog("Mail content dropped: too many attachments");
        recs[n].Clear();
        // The loader returns how many bytes it used, and 0 on failure, so the loop steps by that
        // and not by a fixed record size.
        const u32 got = SItemTransHelper::LoadItemTransferDataV2(plus + used, static_cast<u32>(a) - used, recs[n]);
        if (!got) return RunLog("Mail content dropped: attachments do not divide into records");
        used += got;
        ++n;
    }
    m_cache[at].state = 1;
    m_cur = at;
    m_curTextLen = t < kTextSize ? t : kTextSize;
    std::memcpy(m_curText, msg + 14, m_curTextLen);
    // The text is cut to the buffer and its last byte made the NUL; an empty text has no byte to
    // set.
    if (m_curTextLen) m_curText[m_curTextLen - 1] = 0;
    for (u32 i = 0; i < n; ++i) m_curPlus[i] = recs[i];
    m_curPlusN = n;
    // The flag follows the attachments actually read, not what the list entry said.
    m_cache[at].plusFlag = n ? 1 : 0;
    SendCurMailToClient();
    // Opening a mail can change the number of new ones, so the center is asked for it again.
    ReqNewmailCount();
}

void SWPlayerMailAgent::SendCurMailToClient() {
    if (m_cur < 0) return;
    const u32 size = 10 + m_curTextLen + m_curPlusN * kMailRecordSize;
    // Also keeps the writes below inside the buffer. A larger mail is not sent to the client,
    // though it stays open here.
    if (size >= kContentLimit) return;
    u8 m[kContentLimit];
    m[0] = 0x80;
    m[1] = 3;
    Put(m, 2, m_cache[m_cur].id);
    Put(m, 6, static_cast<u16>(m_curTextLen));
    Put(m, 8, static_cast<u16>(m_curPlusN * kMailRecordSize));
    std::memcpy(m + 10, m_curText, m_curTextLen);
    // Written back at the fixed kMailRecordSize, whatever length the records had on arrival.
    for (u32 i = 0; i < m_curPlusN; ++i)
        SItemTransHelper::SaveItemTransferData(m_curPlus[i], m + 10 + m_curTextLen + kMailRecordSize * i,
                                               kMailRecordSize);
    SSendMsgToPlayer(m_owner, m, static_cast<int>(size), 1);
}

// The answer carries a result but not the operation it belongs to; that is known only from
// m_pending, which is why a second operation may not start before the first has ended.
void SWPlayerMailAgent::OnEcho(u32 result) {
    switch (m_pending) {
        case kOpMoney:
            return EchoMoney(result);
        case kOpPlus:
            return EchoPlus(result);
        case kOpSend:
            return EchoSend(result);
        case kOpDelete:
            // Cleared directly, as deletes and returns never hold the logout and so have nothing
            // to uncount.
            m_pending = kOpNone;
            return OnEchoDel(result);
        case kOpReturn:
            m_pending = kOpNone;
            return OnEchoReturn(result);
        default:
            return;
    }
}

void SWPlayerMailAgent::GiveBack(i32 amount, const char* what) {
    SPlayer* p = Owner();
    // The order of the tests matters: Earn is reached only with a positive amount and a player,
    // and its success ends the call. What remains is money the purse refused, which goes by system
    // mail.
    if (amount <= 0 || !p || p->Earn(amount, 11, 0)) return;
    MoneyToSelf(amount, what, "tax lost");
}

// Money the purse cannot take comes by system mail; only when that fails too is it logged as lost.
void SWPlayerMailAgent::MoneyToSelf(i32 amount, const char* what, const char* lost) {
    SPlayer* p = Owner();
    SWorldMailAgentMgr* mgr = SGetWorldMailAgentMgr();
    if (p && mgr &&
        mgr->SysSendMail(p->GetName(), SysTitle(), "", mail_sender_sys, amount, 0, 0, nullptr, nullptr, 0, nullptr,
                         p->GetDBIndex()))
        return;
    char line[160];
    std::snprintf(line, sizeof line, "%s failed ,%s:%d %s", what, lost, amount, p ? p->GetName() : "");
    RunLog(line);
}

// The title of the operation in hand, or mail string 15 when that is empty.
const char* SWPlayerMailAgent::SysTitle() const { return m_opTitle[0] ? m_opTitle : MailText(15); }

void SWPlayerMailAgent::ItemsBack(const SItemTransferDataV2* recs, u32 n, i32 logEvent) {
    SPlayer* p = Owner();
    if (!p) return;
    SItemTransferDataV2 left[kMaxPlus];
    u32 k = 0;
    for (u32 i = 0; i < n; ++i) {
        SItemAddFeedback fb;
        if (p->GetItemList().Add(recs[i], item_gain_type_mail, &fb)) {
            if (SItem* got = SGetItemByIndex(fb.index))
                if (got->GetLogLevel() >= ItemLogLvMin())
                    SLogicLogHelper::LogPlayerAddItem(m_owner, got->GetPoolIndex(), logEvent, 0, 0, 1, nullptr);
            continue;
        }
        // Refused records are collected first and mailed together after the loop.
        left[k++] = recs[i];
    }
    // What the bag refuses comes by system mail, two records a mail.
    SWorldMailAgentMgr* mgr = SGetWorldMailAgentMgr();
    for (u32 i = 0; i < k; i += 2) {
        // Five refused records go out as mails of 2, 2 and 1.
        const i32 c = k - i >= 2 ? 2 : 1;
        if (!mgr || !mgr->SysSendMailTransPlus(p->GetName(), SysTitle(), "", mail_sender_sys, 0, 0, c, left + i,
                                               nullptr)) {
            char line[160];
            std::snprintf(line, sizeof line, "MailFetchPlus failed: %s lost %d items", p->GetName(), c);
            RunLog(line);
        }
    }
}

// The end of a take: a failure gives the price back with the message of its index (1 then).
u32 SWPlayerMailAgent::TakeFailed(u32 result) {
    EndPending();
    // Reports failure when the player is gone, so EchoMoney and EchoPlus can use Owner() without a
    // check of their own.
    if (!Owner()) return 1;
    if (result == 0) return 0;
    GiveBack(m_opPrice, "MailFetchMoney");
    Msg(static_cast<i32>(result));
    return 1;
}

void SWPlayerMailAgent::EchoMoney(u32 result) {
    if (TakeFailed(result)) return;
    SPlayer* p = Owner();
    if (!p->Earn(m_opMoney, 10, 0)) MoneyToSelf(m_opMoney, "MailFetchMoney", "money lost");
    const i32 at = FindInListCache(m_opMail);
    // Both are cleared so that a second take from the cached head is refused for having no money.
    if (at >= 0) m_cache[at].money = 0, m_cache[at].price = 0;
    u8 m[6] = {0x80, 4};
    Put(m, 2, m_opMail);
    SSendMsgToPlayer(m_owner, m, sizeof m, 0);
    // Pays the price on to the mail's sender. It has to come last: SendMoneyMail refuses while an
    // operation is pending, and then overwrites the m_op name and title with its own.
    if (m_opPrice > 0 && m_opName[0]) SendMoneyMail(m_opName, m_opPrice, m_opTitle);
}

void SWPlayerMailAgent::EchoPlus(u32 result) {
    if (TakeFailed(result)) return;
    SPlayer* p = Owner();
    SItemAddFeedback fb;
    SPlayerItemList& list = p->GetItemList();
    // Tries the cell the client chose, then any place in the bag, then ItemsBack, which falls back
    // on system mail. The bag may have filled up since the request was checked.
    const bool placed = m_opRoom != 14 && m_opX >= 0 && list.AddToPlace(m_opRec, m_opRoom, m_opX, m_opY, 6, &fb);
    if (placed || list.Add(m_opRec, item_gain_type_mail, &fb)) {
        if (SItem* got = SGetItemByIndex(fb.index))
            if (got->GetLogLevel() >= ItemLogLvMin())
                SLogicLogHelper::LogPlayerAddItem(m_owner, got->GetPoolIndex(), 34, 0, 0, 1, nullptr);
    } else {
        ItemsBack(&m_opRec, 1, 34);
    }
    const i32 at = FindInListCache(m_opMail);
    if (at == m_cur && m_cur >= 0 && m_opIndex >= 0 && static_cast<u32>(m_opIndex) < m_curPlusN) {
        // Closes the gap so that indexes match the records the center kept: taking index 1 of A,
        // B, C leaves A, C.
        for (u32 i = static_cast<u32>(m_opIndex); i + 1 < m_curPlusN; ++i) m_curPlus[i] = m_curPlus[i + 1];
        --m_curPlusN;
    }
    if (at >= 0) {
        // The price is paid once for the whole mail, so the other attachments can then be taken
        // without paying.
        m_cache[at].price = 0;
        if (at == m_cur && m_curPlusN == 0) m_cache[at].plusFlag = 0;
    }
    u8 m[10] = {0x80, 5};
    Put(m, 2, m_opMail);
    Put(m, 6, static_cast<u32>(m_opIndex));
    SSendMsgToPlayer(m_owner, m, sizeof m, 0);
    if (m_opPrice > 0 && m_opName[0]) SendMoneyMail(m_opName, m_opPrice, m_opTitle);
}

void SWPlayerMailAgent::EchoSend(u32 result) {
    EndPending();
    SPlayer* p = Owner();
    if (!p) return;
    if (m_opMoneyMail) {
        // Copied and cleared first, so the money mail is finished whichever way the branches below
        // leave.
        const u32 amount = m_opMoneyMail, guard = m_guardId;
        m_opMoneyMail = 0;
        m_guardId = 0;
        if (result == 0) {
            // The center has the mail, so the row that stood in for it is removed; left in place,
            // it could pay the payee again.
            if (guard) SDBDeleteOwed(guard, nullptr, 0, p->GetDBIndex());
            return;
        }
        // Refused: its stored row goes to the payee, or comes back when the payee is gone.
        if (guard) {
            if (SDBSettleOwedMoneyMails(p->GetAccountWord(), nullptr, 0, p->GetDBIndex())) return;
            char line[128];
            std::snprintf(line, sizeof line, "Money mail of %s refused; its owed row %u stays for the next login",
                          p->GetName(), guard);
            return RunLog(line, 4);
        }
        // No row was stored: the money goes to its payee from the system.
        {
            SWorldMailAgentMgr* mgr = SGetWorldMailAgentMgr();
            if (!mgr || !mgr->SysSendMail(m_opName, SysTitle(), "", mail_sender_sys, static_cast<i32>(amount), 0, 0,
                                          nullptr, nullptr, 0, nullptr, p->GetDBIndex())) {
                char line[160];
                std::snprintf(line, sizeof line, " money mail failed ,G:%u To %s", amount, m_opName);
                RunLog(line, 8);
            }
        }
        return;
    }
    if (result != 0) {
        // The mail was not stored: its owed row goes, and what it took comes back here.
        if (m_guardId && !SDBDeleteOwed(m_guardId, nullptr, 0, p->GetDBIndex())) {
            char line[128];
            std::snprintf(line, sizeof line, "Mail send of %s refused; its owed row %u stays for the next login",
                          p->GetName(), m_guardId);
            RunLog(line, 4);
            // The row could not be deleted and will give the money and items back at the next
            // login. Returning them here too would double them, so the fields are only cleared.
            m_guardId = 0;
            m_opTaxMoney = m_opPostage = 0;
            m_opRecN = 0;
            return Msg(static_cast<i32>(result));
        }
        m_guardId = 0;
        // Reached only when no row was stored or its deletion was accepted, so this is the one
        // place that returns them.
        GiveBack(m_opTaxMoney, "MailSend");
        GiveBack(m_opPostage, "MailSend");
        ItemsBack(m_opRecs, m_opRecN, 35);
        m_opTaxMoney = m_opPostage = 0;
        m_opRecN = 0;
        return Msg(static_cast<i32>(result));
    }
    StatTax(m_opTax);
    // Stored: the mail took its row out already; a row the mail did not find goes too.
    if (m_guardId) SDBDeleteOwed(m_guardId, nullptr, 0, p->GetDBIndex());
    m_guardId = 0;
    m_opTaxMoney = m_opPostage = 0;
    m_opRecN = 0;
    Msg(kMsgOk);
}

void SWPlayerMailAgent::OnEchoDel(u32 result) {
    if (result != 0) return Msg(static_cast<i32>(result));
    u8 m[2] = {0x80, 6};
    SSendMsgToPlayer(m_owner, m, sizeof m, 0);
    // The page still lists the deleted mail, so it is dropped and a new one must be fetched.
    ClearCache();
    // Lets the client's next list request through the rate check.
    m_lastOp = 0;
}

void SWPlayerMailAgent::OnEchoReturn(u32 result) {
    if (result != 0) return Msg(static_cast<i32>(result));
    u8 m[2] = {0x80, 7};
    SSendMsgToPlayer(m_owner, m, sizeof m, 0);
    ClearCache();
}

// Sends a price to its payee as a pending send of its own, with the owed row stored first. Returns
// 1 when that query was accepted; nothing is sent for an empty receiver, while another operation
// runs, or for an amount outside 1 to kMailMaxMoney.
u32 SWPlayerMailAgent::SendMoneyMail(const char* receiverIn, i32 amount, const char* titleIn) {
    SPlayer* p = Owner();
    if (!p || !receiverIn || !receiverIn[0] || m_pending || amount > kMailMaxMoney || amount <= 0) return 0;
    // The callers pass the pending operation's own fields, which this mail takes over.
    char receiver[17], title[32];
    CopyText(receiver, receiverIn, sizeof receiver);
    CopyText(title, titleIn, sizeof title);
    char mailTitle[32], text[kTextSize];
    const SContentArg titleArg[1] = {SContentArg(title)};
    const SContentArg textArgs[2] = {SContentArg(p->GetName()), SContentArg(title)};
    SFormatContentText(MailText(16), titleArg, 1, mailTitle, sizeof mailTitle);
    SFormatContentText(MailText(17), textArgs, 2, text, sizeof text);
    // Counts the NUL, which travels with the text.
    const u32 t = static_cast<u32>(std::strlen(text)) + 1;
    u8 m[68 + kTextSize] = {};
    m[0] = 7;
    m[1] = 2;
    Put(m, 2, p->GetPlayerId());
    PutText(m + 6, receiver, 17);
    PutText(m + 23, mailTitle, 32);
    Put(m, 55, amount);
    Put(m, 63, static_cast<u16>(t));
    m[67] = 1;
    std::memcpy(m + 68, text, t);
    CopyText(m_opName, receiver, sizeof m_opName);
    CopyText(m_opTitle, mailTitle, sizeof m_opTitle);
    m_opRecN = 0;
    // A value above zero makes EchoSend take its money-mail branch, so a refused mail is settled
    // for the payee and not put into this player's purse.
    m_opMoneyMail = static_cast<u32>(amount);
    BeginPending(kOpSend);
    std::memcpy(m_sendMsg, m, 68 + t);
    m_sendLen = 68 + t;
    // The payee's money is stored first, as a player's send is; the mail goes once the row is there.
    u8 ctx[6] = {1, SPDBOP_MAILGUARD};
    Put(ctx, 2, p->GetPlayerId());
    m_guardId = 0;
    m_guardWait = 1;
    if (SDBAddOwedMoneyMail(p->GetAccountWord(), receiver, mailTitle, amount, ctx, sizeof ctx, p->GetDBIndex()))
        return 1;
    m_guardWait = 0;
    // No row exists, so EchoSend pays the payee by system mail at once. The 0 returned below
    // therefore does not mean that the money is lost.
    EchoSend(kMsgFailed);
    return 0;
}

u32 SWPlayerMailAgent::SendMailPlus(const char* receiver, const char* title, const char* text, i32 money, i32 price,
                                    i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound,
                                    i32 timeLimit) {
    SPlayer* p = Owner();
    SWorldMailAgentMgr* mgr = SGetWorldMailAgentMgr();
    // Nothing is charged for it, so only content may send it.
    if (!p || !mgr || SIsInClientCall()) return 0;
    // Goes through the world's mail manager and not through m_pending, so it can be sent while the
    // player has an operation running. It bears the player's name and sender kind.
    return mgr->SysSendMailPlus(receiver, title, text, mail_sender_player, money, price, genre, detail, particular,
                                level, count, bound, timeLimit, -1, nullptr, nullptr, -1, p->GetName(), -1);
}
