/*
 * Relays mail messages from clients and the center to the player's mail agent, and builds the
 * system mails this world sends. For a mail to one role, the arguments become descriptions,
 * BuildRecords turns these into item records, and SendSysMailMsg packs everything into one message
 * to the center. SysSendMailToAll makes its records the same way but stores the mail through the
 * database and then has the center notify the players. Items exist here just long enough to be
 * copied into a record and are then destroyed.
 */
#include "world/society/world_mailagent_mgr.h"

#include <cstdio>
#include <cstring>

#include "core/c2w_messager.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemtransfer.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/society/society_modules.h"
#include "world/society/wplayer_mailagent.h"

namespace {

// Bytes before the text: the last fixed field starts at 81 and takes 4, which gives 85.
constexpr u32 kSysMailHead = 85;

// The format must take one string and then one integer, in that order. Longer lines are cut to the
// buffer.
void Log5(const char* format, const char* receiver, i32 plusCount) {
    char line[256];
    std::snprintf(line, sizeof line, format, receiver ? receiver : "", plusCount);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 5);
}

void LogTemplate(const char* receiver, i32 plusCount, const SSysMailPlusDesc& d) {
    char line[256];
    std::snprintf(line, sizeof line, "Sysmail:szReciever %s Plus:%d  ItemInit %d,%d,%d,%d \n", receiver ? receiver : "",
                  plusCount, d.v[0], d.v[1], d.v[2], d.v[3]);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 5);
}

// Clears the whole field and copies at most field - 1 bytes, so the text always ends in a zero and
// no old bytes follow it. A field of 17 holds 16 characters.
void PutText(u8* p, const char* text, u32 field) {
    std::memset(p, 0, field);
    if (text) std::memcpy(p, text, strnlen(text, field - 1));
}

template <class T>
T At(const u8* p, u32 at) {
    T v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

void DropLine(const char* what, int len) {
    char line[128];
    std::snprintf(line, sizeof line, "Mail center message dropped: %s (%d bytes)", what, len);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 5);
}

// Gives an empty string instead of null, so the result can be passed on without a test.
const char* MailText(i32 index) {
    SStringRes* res = SGetStringRes();
    const char* s = res ? res->MailResString(index) : nullptr;
    return s ? s : "";
}

SItemTemplateId TemplateOf(const SSysMailPlusDesc& d) {
    SItemTemplateId t;
    t.genre = d.v[0], t.detailType = d.v[1], t.particular = d.v[2], t.level = d.v[3];
    return t;
}

// The template's largest stack, at least 1; 0 for a missing template.
i32 StackOf(const SItemTemplateId& t) {
    // The stack size is read from a temporary item of count 1, which must be destroyed again
    // before returning. On the early return there is no item to destroy.
    const i32 idx = SItemMgr::CreateItem(t, 1, 0);
    SItem* it = SGetItemByIndex(idx);
    if (!it) return 0;
    const i32 s = it->GetMaxStackCount();
    SItemMgr::DestoryItem(idx);
    return s < 1 ? 1 : s;
}

template <class... V>
void CallCenter(const char* name, V... values) {
    u8 buf[512];
    const i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
    if (head <= 0) return;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    // Packing stops at the first value that does not fit, and then nothing is sent, so the center
    // does not get a call with arguments cut off.
    if (!(packer.PushVal(values) && ...)) return;
    SSendMsgToCenter(buf, head + packer.GetPackedSize());
}

}  // namespace

u32 SWorldMailAgentMgr::Init() { return SPublishScriptGlobal(this, "SWorldMailAgentMgr", "MailMgr"); }

void SWorldMailAgentMgr::ProcessClientMsg(int playerIndex, const u8* msg, int len) {
    // Two bytes are needed to read the sub-id, and 7 is the highest one passed on. The agent
    // receives the length for its own checks.
    if (!msg || len <= 1 || msg[1] > 7) return;
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    if (p) p->GetMails().ProcessClientMsg(msg, static_cast<u32>(len));
}

void SWorldMailAgentMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 2 || msg[1] > 4) return;
    // Shortest length for each sub-id, indexed directly, so the table must grow together with the
    // bound of 4 above. Sub 1 needs 56: the title starts at 24 and takes 32. The smallest entry,
    // 7, already covers the player id at bytes 2 to 5.
    static constexpr int kMin[5] = {8, 56, 7, 11, 14};
    if (len < kMin[msg[1]]) return DropLine("too short", len);
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* p = set ? set->FindPlayer(At<u32>(msg, 2)) : nullptr;
    if (!p) return;
    SWPlayerMailAgent& agent = p->GetMails();
    switch (msg[1]) {
        case 0:
            return agent.SendNewmailCount(At<u16>(msg, 6));
        case 1: {
            char sender[17], title[32];
            std::memcpy(sender, msg + 7, 17);
            std::memcpy(title, msg + 24, 32);
            // The sender and title fields may arrive completely filled, so the last byte of each
            // is forced to zero before they are used as strings.
            sender[16] = 0, title[31] = 0;
            return agent.SendNewmailNotify(msg[6], sender, title);
        }
        case 2:
            // The echo comes in two lengths: 7 bytes carry a one-byte code, 8 or more a 16-bit
            // one.
            return agent.OnEcho(len >= 8 ? At<u16>(msg, 6) : msg[6]);
        case 3:
            return agent.OnListPage(msg, static_cast<u32>(len));
        case 4:
            return agent.OnMailContent(msg, static_cast<u32>(len));
        default:
            return;
    }
}

// Tests in a fixed order and logs just the first refusal; the comma operator makes each of these
// returns yield 0 after logging.
u32 SWorldMailAgentMgr::SysSendMailPreChk(const char* receiver, const char* title, const char* text, i32 money,
                                          i32 price, i32 plusCount, i32 maxPlus) {
    if (!receiver || !receiver[0]) return Log5("Sysmail:szReciever %s Plus:%d  szReciverFailed\n", receiver, plusCount), 0;
    // The title test uses >= and the text test below uses >, so the longest title is 30 characters
    // (30 + 1 < 32) and the longest text 511 (511 + 1 = 512).
    if (title && std::strlen(title) + 1 >= kMailTitleSize)
        return Log5("Sysmail:szReciever %s Plus:%d  nTitileSize\n", receiver, plusCount), 0;
    if (text && std::strlen(text) + 1 > kMailTextSize)
        return Log5("Sysmail:szReciever %s Plus:%d  nContentSize\n", receiver, plusCount), 0;
    if (money > kMailMaxMoney || money < 0)
        return Log5("Sysmail:szReciever %s Plus:%d  nPostMoney\n", receiver, plusCount), 0;
    if (price > kMailMaxMoney || price < 0)
        return Log5("Sysmail:szReciever %s Plus:%d  nMailCost\n", receiver, plusCount), 0;
    if (plusCount < 0 || plusCount > maxPlus)
        return Log5("Sysmail:szReciever %s Plus:%d  nPlusNum\n", receiver, plusCount), 0;
    return 1;
}

// Splits the count into stacks: with a stack size of 20, a count of 45 gives records of 20, 20 and
// 5. A count below 1 is taken as 1. If the room runs out first, the remainder is left out and the
// number of records written is returned.
i32 SWorldMailAgentMgr::BuildRecords(const char* receiver, i32 plusCount, const SSysMailPlusDesc& d,
                                     SItemTransferDataV2* out, u32 room, SLUUID* uuidOut, i32 uuidOutCount) {
    const SItemTemplateId t = TemplateOf(d);
    const i32 stack = StackOf(t);
    if (stack < 1) return LogTemplate(receiver, plusCount, d), -1;
    i32 left = d.v[4] < 1 ? 1 : d.v[4];
    u32 n = 0;
    while (left > 0 && n < room) {
        const i32 c = left < stack ? left : stack;
        const i32 idx = SItemMgr::CreateItem(t, c, 0);
        SItem* it = SGetItemByIndex(idx);
        if (!it) return LogTemplate(receiver, plusCount, d), -1;
        it->SetAttr(SISA_BIND, d.v[5] ? 1 : 0);
        // A colour outside 0 to 5, such as -1, leaves the new item's colour alone.
        if (d.v[8] >= 0 && d.v[8] <= 5) it->SetColor(d.v[8]);
        // The time limit in seconds becomes an absolute expiry time; 0 or a negative limit stores
        // 0.
        it->SetAttr(SISA_EXPIRY, d.v[6] > 0 ? static_cast<i32>(SUnixTimeStamp() + d.v[6]) : 0);
        if (d.v[7] >= 0) it->SetAttr(SISA_SELECTED_ATTR, d.v[7]);
        // Everything that changes the item must come before GetItemtransfersData, because the
        // record is what travels. The UUID given to the caller is read after the renewal, so it
        // matches the new item.
        it->RegenUUID();
        it->RandomGen(0);
        it->GetItemtransfersData(out[n]);
        if (uuidOut && static_cast<i32>(n) < uuidOutCount) uuidOut[n] = it->GetUUID();
        SItemMgr::DestoryItem(idx);
        left -= c;
        ++n;
    }
    return static_cast<i32>(n);
}

u32 SWorldMailAgentMgr::SysSendMail(const char* receiver, const char* title, const char* text, i32 senderKind,
                                    i32 money, i32 price, i32 plusCount, const SSysMailPlusDesc* descs,
                                    SLUUID* uuidOut, i32 uuidOutCount, const char* sender, i32 extra) {
    if (!SysSendMailPreChk(receiver, title, text, money, price, plusCount)) return 0;
    if (plusCount > 0 && !descs) return Log5("Sysmail:szReciever %s Plus:%d  pPluses\n", receiver, plusCount), 0;
    SItemTransferDataV2 recs[kMailMaxPlus];
    u32 n = 0;
    // The limit of 6 applies to the records of all descriptions together. If the first description
    // makes 4 stacks, the second has room for 2.
    for (i32 i = 0; i < plusCount && n < kMailMaxPlus; ++i) {
        // The UUID count left may drop below zero when more stacks are made than the caller wants;
        // BuildRecords then writes none.
        const i32 got = BuildRecords(receiver, plusCount, descs[i], recs + n, kMailMaxPlus - n,
                                     uuidOut ? uuidOut + n : nullptr, uuidOutCount - static_cast<i32>(n));
        // A description that cannot be built gives up the whole mail; nothing has been sent at
        // this point.
        if (got < 0) return 0;
        n += static_cast<u32>(got);
    }
    return SendSysMailMsg(senderKind, receiver, sender, title, money, price, text, recs, n, extra);
}

u32 SWorldMailAgentMgr::SendSysMailMsg(i32 senderKind, const char* receiver, const char* sender, const char* title,
                                       i32 money, i32 price, const char* text, const SItemTransferDataV2* records,
                                       u32 recordCount, i32 extra) {
    // The center refuses a mail without a text; the title stands in for a missing one.
    const char* body = text && text[0] ? text : (title && title[0] ? title : " ");
    // The length includes the closing zero. Just t - 1 bytes are copied further down, and the zero
    // comes from the cleared buffer.
    const u32 t = static_cast<u32>(strnlen(body, kMailTextSize - 1)) + 1;
    // Sized for the largest mail: 85 + 512 + 6 * 473 = 3435 bytes. The record count is checked
    // before anything is written.
    u8 msg[kSysMailHead + kMailTextSize + kMailMaxPlus * kMailRecordSize] = {};
    if (recordCount > kMailMaxPlus) return 0;
    msg[0] = 7;
    msg[1] = 7;
    msg[2] = static_cast<u8>(senderKind);
    PutText(msg + 3, receiver, 17);
    PutText(msg + 20, sender, 17);
    PutText(msg + 37, title, kMailTitleSize);
    std::memcpy(msg + 69, &money, 4);
    std::memcpy(msg + 73, &price, 4);
    // Both sizes fit 16 bits: at most 512 for the text and 2838 for the records.
    const u16 ts = static_cast<u16>(t), as = static_cast<u16>(recordCount * kMailRecordSize);
    std::memcpy(msg + 77, &ts, 2);
    std::memcpy(msg + 79, &as, 2);
    std::memcpy(msg + 81, &extra, 4);
    std::memcpy(msg + kSysMailHead, body, t - 1);
    // Records follow the text directly, not at a fixed offset. With the text "Hi", t is 3, so the
    // first record starts at 88 and the second at 561.
    for (u32 i = 0; i < recordCount; ++i)
        SItemTransHelper::SaveItemTransferData(records[i], msg + kSysMailHead + t + kMailRecordSize * i, kMailRecordSize);
    return SSendMsgToCenter(msg, static_cast<int>(kSysMailHead + t + as)) ? 1 : 0;
}

u32 SWorldMailAgentMgr::SysSendMailPlus(const char* receiver, const char* title, const char* text, i32 senderKind,
                                        i32 money, i32 price, i32 genre, i32 detail, i32 particular, i32 level,
                                        i32 count, u32 bound, i32 timeLimit, i32 further, SLUUID* uuidOut,
                                        const SLUUID* uuidRef, i32 color, const char* sender, i32 extra) {
    SSysMailPlusDesc d;
    d.v[0] = genre, d.v[1] = detail, d.v[2] = particular, d.v[3] = level, d.v[4] = count;
    d.v[5] = static_cast<i32>(bound), d.v[6] = timeLimit, d.v[7] = further, d.v[8] = color;
    (void)uuidRef;
    // A template of four zeros means a mail without an attachment, whatever the count says.
    const i32 n = genre == 0 && detail == 0 && particular == 0 && level == 0 ? 0 : 1;
    return SysSendMail(receiver, title, text, senderKind, money, price, n, n ? &d : nullptr, uuidOut, uuidOut ? 1 : 0,
                       sender, extra);
}

// Spreads a large count over several mails. With a stack size of 20 one mail carries 120, so 250
// go out as 120, 120 and 10.
u32 SWorldMailAgentMgr::SysSendMailPlusEx(const char* receiver, const char* title, const char* text, i32 senderKind,
                                          i32 money, i32 price, i32 genre, i32 detail, i32 particular, i32 level,
                                          i32 count, u32 bound, i32 timeLimit, i32 further, SLUUID& uuidOut,
                                          const SLUUID& uuidRef, i32 color, const void* sender, i32 extra) {
    const char* from = static_cast<const char*>(sender);
    SSysMailPlusDesc probe;
    probe.v[0] = genre, probe.v[1] = detail, probe.v[2] = particular, probe.v[3] = level;
    const bool none = genre == 0 && detail == 0 && particular == 0 && level == 0;
    // Without a template there is no item to ask, so 1 stands in and the mail takes the
    // single-mail path below.
    const i32 stack = none ? 1 : StackOf(TemplateOf(probe));
    if (stack < 1) return LogTemplate(receiver, count, probe), 0;
    const i32 chunk = stack * static_cast<i32>(kMailMaxPlus);
    // A count below 1 must not reach the loop, which would send nothing; SysSendMailPlus attaches
    // one item for it.
    if (count < 1 || none)
        return SysSendMailPlus(receiver, title, text, senderKind, money, price, genre, detail, particular, level,
                               count, bound, timeLimit, further, &uuidOut, &uuidRef, color, from, extra);
    // Money and price go with the first mail only.
    for (i32 left = count, first = 1; left > 0; left -= chunk, first = 0) {
        const i32 c = left < chunk ? left : chunk;
        // A failure stops the series, but mails sent before it stay sent. The caller's UUID is
        // that of the first stack in the first mail.
        if (!SysSendMailPlus(receiver, title, text, senderKind, first ? money : 0, first ? price : 0, genre, detail,
                             particular, level, c, bound, timeLimit, further, first ? &uuidOut : nullptr, &uuidRef,
                             color, from, extra))
            return 0;
    }
    return 1;
}

u32 SWorldMailAgentMgr::SysSendMailTransPlus(const char* receiver, const char* title, const char* text,
                                             i32 senderKind, i32 money, i32 price, i32 recordCount,
                                             const SItemTransferDataV2* records, const char* sender) {
    // Ready records have a lower limit of 2 instead of the default 6.
    if (!SysSendMailPreChk(receiver, title, text, money, price, recordCount, 2)) return 0;
    if (recordCount > 0 && !records) return Log5("Sysmail:szReciever %s Plus:%d  pPluses\n", receiver, recordCount), 0;
    return SendSysMailMsg(senderKind, receiver, sender, title, money, price, text, records,
                          static_cast<u32>(recordCount), -1);
}

u32 SWorldMailAgentMgr::SysSendMailToAll(const char* title, const char* text, i32 number, i32 money, i32 price,
                                         i32 number2, i32 genre, i32 detail, i32 particular, i32 level, i32 count,
                                         u32 bound, i32 color, i32 timeLimit) {
    if (SIsCurSvrDataLimit()) return 0;
    // Stricter than the check for a single mail: title and text must both be present, with at most
    // 30 and 511 characters.
    if (!title || !title[0] || std::strlen(title) > 30 || !text || !text[0] || std::strlen(text) > 511) return 0;
    if (money < 0 || price < 0 || number2 < 0) return 0;
    SItemTransferDataV2 recs[kMailMaxPlus];
    i32 n = 0;
    if (genre || detail || particular || level) {
        SSysMailPlusDesc d;
        d.v[0] = genre, d.v[1] = detail, d.v[2] = particular, d.v[3] = level, d.v[4] = count;
        d.v[5] = static_cast<i32>(bound), d.v[6] = timeLimit, d.v[7] = -1, d.v[8] = color;
        n = BuildRecords("", 1, d, recs, kMailMaxPlus, nullptr, 0);
        // A template that cannot be built does not stop this mail; it goes out without an
        // attachment.
        if (n < 0) n = 0;
    }
    u8 plus[kMailMaxPlus * kMailRecordSize];
    for (i32 i = 0; i < n; ++i) SItemTransHelper::SaveItemTransferData(recs[i], plus + kMailRecordSize * i, kMailRecordSize);
    const char* sender = MailText(15);
    const SBinary body{text, static_cast<u32>(std::strlen(text) + 1)};
    // The buffer is filled just for the n records made, so the size passed must be n * 473 and not
    // the size of the array.
    const SBinary att{plus, static_cast<u32>(n) * kMailRecordSize};
    u8 ctx[2] = {6, 9};
    if (!SDBSendMailToAll(sender, title, 0, 1, number, body, att, money, price, 30, 0, 0, number2, ctx, sizeof ctx, -1))
        return 0;
    // Sent after the database call was accepted, so players are not told of a mail that was
    // refused here. The first number is 1 when money or an item is attached.
    CallCenter("CMailMgr:NotifyToAll", sender, money > 0 || n > 0 ? 1u : 0u, title, 0u);
    return 1;
}

void SWorldSendMailMsg(int playerIndex, int index) {
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    SStringRes* res = SGetStringRes();
    if (!p || !res) return;
    p->GetChater().SysMsgID(res->MailResStringID(index), static_cast<u32>(index), 7, "", "", "", "", 0, 2000, 1, 0);
}
