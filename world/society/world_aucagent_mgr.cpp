/*
 * Routes auction traffic between a player's client and the center. A client request goes by its
 * second byte to the player's auction part, while a center message is first checked for length by
 * its sub-id. It then refreshes a search, becomes a page for the client, or takes money or an
 * item. Past that length check, the two taking handlers answer the center on every path with
 * result 1 or 0. The class adds no fields of its own, so each handler finds the player anew from
 * the id in the message.
 */
#include "world/society/world_aucagent_mgr.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_loger.h"
#include "platform/raw_bytes.h"
#include "platform/logic_uuid.h"
#include "platform/uuid.h"
#include "world/item/item.h"
#include "world/item/itemcfg.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemlist.h"
#include "world/item/itemmgr.h"
#include "world/item/itemtransfer.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_spyer.h"
#include "world/society/wplayer_aucagent.h"

namespace {

// The entry sizes are in bytes. Together with kPageMax they fix the buffer in OnPage: 8 + 506 * 7
// = 3550 bytes.
constexpr u32 kPageMax = 7, kListingEntry = 506, kRequireEntry = 96;
constexpr i32 kMsgOk = 0;
constexpr i32 kPayReason = 21, kRemoveReason = 8, kLogTaken = 49;
constexpr int kSpyItemString = 14;

// Checks no bounds: the minimum lengths in ProcessCenterMsg keep the offsets used below inside the
// message.
template <class T>
T At(const u8* p, u32 at) {
    return SGetRaw<T>(p + at);
}

void DropLine(const char* what, u32 sub, int len) {
    char line[128];
    std::snprintf(line, sizeof line, "Auction message dropped: sub %u %s (%d bytes)", sub, what, len);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 5);
}

SPlayer* FindById(u32 id) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(id) : nullptr;
}

}  // namespace

u32 SWorldAucAgentMgr::Init() { return SPublishScriptGlobal(this, "SWorldAucAgentMgr", "AucMgr"); }

void SWorldAucAgentMgr::ProcessClientMsg(int playerIndex, const u8* msg, int len) {
    // Only the sub-id is checked here. The length goes along with the message to the player's
    // auction part.
    if (!msg || len <= 1 || msg[1] > 10) return;
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    if (!p) return;
    SWPlayerAucAgent& a = p->GetAucAgent();
    const u32 n = static_cast<u32>(len);
    switch (msg[1]) {
        case 0:
            return a.ReqSearch(msg, n);
        case 1:
            return a.ReqSell(msg, n);
        case 2:
            return a.ReqBuy(msg, n);
        case 3:
            return a.ReqBid(msg, n);
        case 4:
            return a.ReqCancel(msg, n);
        case 5:
            return a.ReqReqSearch(msg, n);
        case 6:
            return a.ReqReqAdd(msg, n);
        case 7:
            return a.ReqReqSell(msg, n);
        case 10:
            return a.ReqReqCancel(msg, n);
        default:
            // Lock and unlock of a request do nothing.
            return;
    }
}

void SWorldAucAgentMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 2 || msg[1] > 4) return;
    // The least length for sub-ids 0 to 4, each covering the last fixed byte its handler reads.
    // OnOpResult reads msg[7] and needs 8, OnTakeMoney reads four bytes from 6 and needs 10,
    // OnTakeItem reads msg[10] and needs 11, and a page has a 12-byte head.
    static constexpr u32 kMin[5] = {8, 12, 10, 12, 11};
    const u32 sub = msg[1], n = static_cast<u32>(len);
    if (n < kMin[sub]) return DropLine("too short", sub, len);
    switch (sub) {
        case 0:
            return OnOpResult(msg, n);
        case 1:
            return OnPage(msg, n, kListingEntry, 0);
        case 2:
            return OnTakeMoney(msg, n);
        case 3:
            return OnPage(msg, n, kRequireEntry, 1);
        default:
            return OnTakeItem(msg, n);
    }
}

// Byte 6 is the kind of operation and byte 7 its result; a result other than 1 is ignored here.
// Kinds 1 to 5 refresh the listing search, any other kind the request search.
void SWorldAucAgentMgr::OnOpResult(const u8* msg, u32) {
    SPlayer* p = FindById(At<u32>(msg, 2));
    if (!p || msg[7] != 1) return;
    SWorldSendAucMsg(p->GetPoolIndex(), kMsgOk);
    const u8 kind = msg[6];
    if (kind >= 1 && kind <= 5)
        p->GetAucAgent().RefreshSearch();
    else
        p->GetAucAgent().RefreshReqSearch();
}

void SWorldAucAgentMgr::OnPage(const u8* msg, u32 len, u32 entry, u8 clientSub) {
    const u32 count = msg[10];
    // This check bounds both copies below. Seven listings need 12 + 506 * 7 = 3554 bytes of input
    // and fill out to its last byte.
    if (count > kPageMax || len < 12 + entry * count) return DropLine("bad count", msg[1], static_cast<int>(len));
    SPlayer* p = FindById(At<u32>(msg, 2));
    if (!p) return;
    u8 out[8 + kListingEntry * kPageMax];
    out[0] = 0x81;
    out[1] = clientSub;
    // The center's head is 12 bytes and the client's 8. Bytes 6 to 11 move to 2 to 7, which leaves
    // out the player id, and the entries follow.
    std::memcpy(out + 2, msg + 6, 6);
    std::memcpy(out + 8, msg + 12, entry * count);
    SSendMsgToPlayer(p->GetPoolIndex(), out, static_cast<int>(8 + entry * count), 1);
}

void SWorldAucAgentMgr::OnTakeMoney(const u8* msg, u32) {
    const u32 id = At<u32>(msg, 2), amount = At<u32>(msg, 6);
    SPlayer* p = FindById(id);
    // An amount above 0x7FFFFFFF would turn negative as i32, so it is refused before Pay is
    // called. A player not found on this world also gives result 0.
    const bool paid = p && amount <= 0x7FFFFFFFu && p->Pay(static_cast<i32>(amount), kPayReason, 0);
    SendMoneyDecRet(id, paid ? 1 : 0);
}

void SWorldAucAgentMgr::OnTakeItem(const u8* msg, u32) {
    const u32 id = At<u32>(msg, 2), itemId = At<u32>(msg, 6);
    const i32 count = msg[10];
    SPlayer* p = FindById(id);
    SItem* it = nullptr;
    if (p && count > 0) {
        SItemPos pos;
        i32 idx = -1;
        // Only an item lying in the item box is accepted; one at any other position leaves it null
        // and is refused below.
        if (p->GetItemList().GetItemPos(itemId, &pos, &idx) && pos.type == pos_room_itembox) it = SGetItemByIndex(idx);
    }
    if (!it || !it->CurCanExchange() || it->GetItemCount() < count) {
        SendItemDecRet(id, 0, nullptr);
        return;
    }
    // The record is filled while the item still exists, because the branch for a whole stack
    // destroys it.
    SItemTransferDataV2 rec;
    rec.Clear();
    it->GetItemtransfersData(rec);
    SPlayerItemList& list = p->GetItemList();
    // Of a stack of 10 with 3 demanded, the player keeps 7 under the old id. The record was copied
    // from the whole stack, so its unique id and count are both overwritten; otherwise the two
    // parts would share an id.
    if (it->GetItemCount() > count) {
        // The part taken becomes an item of its own.
        SUUID fresh;
        SUUID::Generate(fresh);
        const SLUUID key(fresh);
        std::memcpy(rec.bytes + SITO_UUID, key.m_text, SLUUID::kSize);
        rec.Put<u16>(SITO_COUNT, static_cast<u16>(count));
        if (!list.RemoveCount(itemId, count, kRemoveReason)) {
            SendItemDecRet(id, 0, nullptr);
            return;
        }
    } else {
        // The pool index is read first because the log and DestoryItem need it after the item has
        // left the list. Remove only takes the item off the list, so its log level and name are
        // still read before DestoryItem, which must stay last.
        const i32 poolIndex = it->GetPoolIndex();
        if (!list.Remove(itemId, kRemoveReason)) {
            SendItemDecRet(id, 0, nullptr);
            return;
        }
        const SItemCfg* cfg = SGetItemCfg();
        if (it->GetLogLevel() >= (cfg ? cfg->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0))
            SLogicLogHelper::LogPlayerRmvItem(p->GetPoolIndex(), poolIndex, kLogTaken, 0, nullptr);
        p->GetSpyer().RecordPlayerActionStr(SPST_AUCTION, kSpyItemString, it->GetName());
        SItemMgr::DestoryItem(poolIndex);
    }
    SendItemDecRet(id, 1, &rec);
}

u32 SWorldAucAgentMgr::SendItemDecRet(u32 playerId, u8 result, const SItemTransferDataV2* rec) {
    // The message is 480 bytes whatever the result, and bytes not written stay zero. The record
    // starts at byte 7, so SITEM_TRANSFER_V2_SIZE may be at most 473.
    u8 m[480] = {8, 9};
    std::memcpy(m + 2, &playerId, 4);
    m[6] = result;
    if (rec && result) std::memcpy(m + 7, rec->bytes, SITEM_TRANSFER_V2_SIZE);
    return SSendMsgToCenter(m, sizeof m) ? 1 : 0;
}

u32 SWorldAucAgentMgr::SendMoneyDecRet(u32 playerId, u8 result) {
    u8 m[7] = {8, 4};
    std::memcpy(m + 2, &playerId, 4);
    m[6] = result;
    return SSendMsgToCenter(m, sizeof m) ? 1 : 0;
}

void SWorldSendAucMsg(int playerIndex, int index) {
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    SStringRes* res = SGetStringRes();
    if (!p || !res) return;
    // The index serves twice: it picks the string row and travels as the message's own index.
    p->GetChater().SysMsgID(res->AuctionStringID(index), static_cast<u32>(index), 8, "", "", "", "", 0, 2000, 1, 0);
}
