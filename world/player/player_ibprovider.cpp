/*
 * Answers VIP questions from the avatar's level, the configuration tables and two bit sets held as
 * player attributes. For a gift, the configuration supplies the item and the required level,
 * GetVipGiftState combines that level with the taken bits, and ReqVipGift acts only on state 1.
 * The card functions test their privilege bit before they add a status or open a window. The
 * percentage methods just pass their value on to other components of the player.
 */
#include "world/player/player_ibprovider.h"

#include <cstdio>
#include <cstring>

#include "core/ini_config.h"
#include "logging/logic_procedure.h"
#include "platform/ini.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/item/itemmgr.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/task/task_cfgs.h"

namespace {

constexpr i32 kVipScoreCol = 1;
// The eight descriptions fill columns 2 to 9.
constexpr i32 kVipDescCol = 2;
constexpr i32 kVipDescNum = 8;
constexpr i32 kTaskRecvKindCol = 20;
constexpr i32 kDirectRecvKind = 3;

// The integer column of that name in a table row; 0 when the table lacks the column or the row.
i32 IntByName(const STabConfigHelper* t, i32 row, const char* name) {
    if (!t || !t->GetDecleration()) return 0;
    const auto& cols = t->GetDecleration()->cols;
    for (size_t c = 0; c < cols.size(); ++c)
        if (cols[c].name == name && cols[c].type == STAB_COL_INT && row >= 0 && row < t->GetRowNum())
            return static_cast<i32>(t->GetInt(row, static_cast<i32>(c)));
    return 0;
}

// A key of section VipItems of the item configuration (vip_item_%d at 2i, vip_req_%d at 2i + 1) as text;
// 0 when missing.
u32 VipItemKey(const char* fmt, i32 i, char* buf, u32 size) {
    const SItemCfg* cfg = SGetItemCfg();
    if (!cfg || i < 0 || i > 7 || size == 0) return 0;
    // The format only selects which of the pair is read: gift 3 has its item at slot 6 and its
    // level at slot 7.
    const bool req = std::strstr(fmt, "req") != nullptr;
    if (req) {
        const i32 v = cfg->Int(SICS_VIP, 2 * i + 1);
        std::snprintf(buf, size, "%d", v);
        return v == -1 ? 0 : 1;
    }
    // An empty item text still returns 1, so callers also test the first character.
    std::snprintf(buf, size, "%s", cfg->GetStr(SICS_VIP, 2 * i));
    return 1;
}

}  // namespace

void SPlayerIBProvider::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPlayerIBProvider::Unit() { m_owner = -1; }

i32 SPlayerIBProvider::GetVipLv() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    return npc ? npc->GetVip() : 0;
}

i32 SPlayerIBProvider::GetVipScoreLine(i32 level) const {
    const SVIPCfg* cfg = SGetVipCfg();
    // Levels count from 1 and rows from 0, so level 1 reads row 0.
    if (!cfg || level < 1 || level > cfg->GetRowNum()) return -1;
    return static_cast<i32>(cfg->GetInt(level - 1, kVipScoreCol));
}

const char* SPlayerIBProvider::GetVipGiftDesc(i32 level, i32 i) const {
    const SVIPCfg* cfg = SGetVipCfg();
    if (!cfg || level < 1 || i < 0 || i >= kVipDescNum) return "";
    const char* s = cfg->GetStr(level - 1, kVipDescCol + i);
    return s ? s : "";
}

u32 SPlayerIBProvider::GetGiftItem(i32 i, SItemTemplateId& out) const {
    char text[64];
    return VipItemKey("vip_item_%d", i, text, sizeof text) && text[0] && SItemTemplateStr2Id(text, out) ? 1 : 0;
}

i32 SPlayerIBProvider::GetGiftReqLv(i32 i) const {
    char text[32];
    // The -1 for a missing level makes GetVipGiftState answer 0, so a gift without a configured
    // level cannot be taken.
    if (!VipItemKey("vip_req_%d", i, text, sizeof text) || !text[0]) return -1;
    return static_cast<i32>(std::strtol(text, nullptr, 10));
}

i32 SPlayerIBProvider::GetVipGiftState(i32 i) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    i32 req = GetGiftReqLv(i);
    // A required level of 0 is open to players without VIP. A level that is not negative also
    // proves that i lies in 0..7, which keeps the shift below valid.
    if (!p || req < 0 || req > GetVipLv()) return 0;
    u32 bit = 1u << (static_cast<u32>(i) % 32);
    return (p->GetAttr(SPAA_VIPGIFT) & bit) ? 2 : 1;
}

void SPlayerIBProvider::ReqVipGift(i32 i) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !p->GetNpc() || GetVipGiftState(i) != 1) return;
    SItemTemplateId t;
    if (!GetGiftItem(i, t)) return;
    // Room is checked before anything changes, so the player can free a place and ask again.
    if (p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3) <= 0) {
        SWorldSendItemMsg(m_owner, 2);
        return;
    }
    if (t == SItemTemplateId()) return;
    // The bit marks the gift as taken for good, so it is set only for an item that arrived.
    if (!p->SysAddItem(t.genre, t.detailType, t.particular, t.level, 1, 18, 167, 0, 1, 0, 0, -1, -1, -1)) return;
    // Keeps the gifts already taken: with bits 1, taking gift 3 gives 1 | 8 = 9.
    u32 bits = p->GetAttr(SPAA_VIPGIFT) | (1u << (static_cast<u32>(i) % 32));
    p->ChgSyncAttr(SPAA_VIPGIFT, static_cast<i32>(bits));
    // The account receives the whole bit set, not just the new bit.
    SDBSetAccountDrawFlag(p->GetAccountId(), static_cast<i32>(bits), nullptr, 0, p->GetDBIndex());
}

u32 SPlayerIBProvider::ChkVCardFunc(i32 mask) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // One matching bit is enough: mask 3 passes when only bit 1 or only bit 2 is set.
    return p && (p->GetAttr(SPAA_VIPFLAGS) & static_cast<u32>(mask)) ? 1 : 0;
}

void SPlayerIBProvider::EnableVCardFunc(i32 mask, u32 on) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    u32 bits = p->GetAttr(SPAA_VIPFLAGS);
    // Other bits stay as they are: from 1, mask 2 switched on gives 3, and switched off again
    // gives 1.
    bits = on ? (bits | static_cast<u32>(mask)) : (bits & ~static_cast<u32>(mask));
    p->ChgSyncAttr(SPAA_VIPFLAGS, static_cast<i32>(bits));
}

void SPlayerIBProvider::ReqOpenVIPCardUI(i32 card) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !ChkVCardFunc(SVCF_OPENUI)) return;
    // The card is used directly as a row index. A row or column that does not exist reads 0, and
    // then no status is added.
    i32 buff = IntByName(SGetVCardCfg(), card, "vcard_buff_id");
    if (buff > 0) p->AddStatus(static_cast<u32>(buff));
}

void SPlayerIBProvider::ReqDirectRcv(u32 task) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    const STaskCfgSet* tasks = SGetTaskCfgSet();
    if (!p || !tasks || task == 0 || !ChkVCardFunc(SVCF_DIRECTRCV)) return;
    if (static_cast<i32>(task) > tasks->GetRowNum()) return;
    // Task ids count from 1, so task 1 is row 0; this is why 0 is refused above.
    if (static_cast<i32>(tasks->GetInt(static_cast<i32>(task - 1), kTaskRecvKindCol)) != kDirectRecvKind) return;
    if (!p->GetTask().CanRcv(task)) return;
    p->GetSvrUIState().OpenTaskRecv(task, 0, "");
}

SItem* SPlayerIBProvider::GetVipGift(i32 i) const {
    SItemTemplateId t;
    SItemMgr* items = SGetItemMgr();
    // Neither the VIP level nor the taken bit is tested, so a gift can be shown before it may be
    // taken.
    if (!items || !GetGiftItem(i, t)) return nullptr;
    return items->GetDescItem(t.genre, t.detailType, t.particular, t.level);
}

void SPlayerIBProvider::ModFatigueP(i32 n) {
    // The value is added to the current bonus, so a caller takes back an earlier 10 by passing
    // -10.
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetFatigue().ModGiveExtP(n);
}

void SPlayerIBProvider::ModInstExpP(i32 n) {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetInstanceAgent().ModExpPercent(n);
}
