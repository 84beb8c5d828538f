/*
 * Carries a player's activity gifts between the center, the client and the player object. A list
 * request goes out as a packed script call; its answer fills m_list and is shown either as binary
 * message 23 or as a script table. A draw request remembers the chosen list index, because the
 * answer brings just a yes or no, and that answer hands the gift out and asks for the list again.
 * m_busy ties the steps together: it is set once a request has been sent, blocks further requests,
 * and is cleared first thing when an answer is processed.
 */
#include "world/player/wplayer_gifter.h"

#include <cstdio>
#include <cstring>

#include "core/c2w_messager.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "script/script_helper.h"
#include "world/item/item.h"
#include "world/item/item_msg.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"

namespace {

constexpr i32 kGiftLogEvent = 219;
constexpr u32 kEmptyListText = 2182;
constexpr u32 kItemNameText = 2181;
// Text ids of the amount kinds 0..4: bound money, money, experience, bound premium currency, vouchers.
constexpr u32 kAmountText[5] = {2178, 2179, 2177, 2180, 2793};
// A gift text whose first number is 7 is an amount, not an item: the second number picks the kind,
// and a nonzero third number is the text id of a prefix.
constexpr i32 kAmountGenre = 7;
// Entry layout: gift id at 0, 32 bytes of text at 4, count at 36, begin at 40, end at 44. A full
// message is therefore 7 + 48 * 64 = 3079 bytes, which is kActivityListMsgSize.
constexpr u32 kEntrySize = 48;
// Four template numbers of 4 bytes, then the count.
constexpr u32 kMsg23Record = 20;

u32 Get32(const u8* at) {
    u32 v;
    std::memcpy(&v, at, 4);
    return v;
}
void Put32(u8* at, u32 v) { std::memcpy(at, &v, 4); }

// Writes fmt into out with its %d, %i, %u and %s (in order) replaced by args; every other character, and
// "%%" as "%", is copied. Texts come from the string table, so they are never used as printf formats.
void Format(const char* fmt, const char* const* args, int nargs, char* out, int size) {
    if (size <= 0) return;
    int at = 0, next = 0;
    auto put = [&](char c) {
        // Keeps the last byte for the terminator; text that does not fit is cut off.
        if (at < size - 1) out[at++] = c;
    };
    for (const char* f = fmt ? fmt : ""; *f; ++f) {
        if (f[0] == '%' && f[1] == '%') {
            put('%');
            ++f;
        } else if (f[0] == '%' && (f[1] == 'd' || f[1] == 'i' || f[1] == 'u' || f[1] == 's')) {
            // A placeholder beyond the given arguments is swallowed and prints nothing. With the
            // arguments "Sword" and "3", "%s x%d %d" becomes "Sword x3 ".
            if (next < nargs)
                for (const char* a = args[next]; *a; ++a) put(*a);
            ++next;
            ++f;
        } else {
            put(*f);
        }
    }
    out[at] = 0;
}

// Whether the bag has places for count pieces of a template, stacked as its largest stack allows.
u32 BagFits(SPlayer& p, const SItemTemplateId& t, i32 count) {
    if (count <= 0) return 1;
    const SItemTemplate tpl = SGetItemTemplate(t);
    // A template without a positive stack size counts as one piece per place, which also keeps the
    // division below from dividing by zero.
    i64 stack = tpl.Int(SITC_STATCK) > 0 ? tpl.Int(SITC_STATCK) : 1;
    // Rounds up in 64 bits, so a large count cannot overflow: 25 pieces in stacks of 10 need (25 +
    // 9) / 10 = 3 places.
    i64 need = (static_cast<i64>(count) + stack - 1) / stack;
    return p.GetItemList().GetRoomSize(SIR_ITEMBOX, 3) >= need ? 1 : 0;
}

}  // namespace

// The numbers are read into locals first, so out stays untouched when the text does not parse.
// "1-862-0" yields three numbers and fails; characters after the fourth number are ignored.
u32 SActiveItemTemplateStr2Id(const char* text, SItemTemplateId& out) {
    if (!text) return 0;
    int g = 0, d = 0, p = 0, l = 0;
    if (std::sscanf(text, "%d-%d-%d-%d", &g, &d, &p, &l) != 4) return 0;
    out = SItemTemplateId{g, d, p, l};
    return 1;
}

void SWPlayerGifter::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_busy = 0;
    m_mode = 0;
    m_chosen = -1;
    m_activity = 0;
    m_key.clear();
    m_list.clear();
}

void SWPlayerGifter::Unit() {
    m_list.clear();
    m_owner = -1;
}

void SWPlayerGifter::ReqActivity(u32 activity, const char* key, int mode) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || m_busy) return;
    m_key = key ? key : "";
    u8 buf[256];
    i32 head = SW2CRPCPackHeader("CPlayerMgr:ReqActivityLs", buf, sizeof buf);
    if (head <= 0) return;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!packer.PushVal(p->GetID()) || !packer.PushVal(activity)) return;
    // The state below changes only after the send worked. A failed send leaves the player free to
    // ask again, since no answer would come to clear m_busy.
    if (!SSendMsgToCenter(buf, head + packer.GetPackedSize())) return;
    m_busy = 1;
    m_chosen = -1;
    m_activity = activity;
    m_mode = static_cast<u32>(mode);
}

void SWPlayerGifter::ProcessActivity(const u8* msg, int len) {
    // Cleared ahead of the checks, because a dropped message is still the answer the player was
    // waiting for.
    m_busy = 0;
    // The center sends only the entries it has (7 + 48 n bytes); a message too short for its count is dropped.
    const u32 want = msg && len >= 7 ? 7 + kEntrySize * (msg[6] < kActivityListMax ? msg[6] : kActivityListMax) : 7;
    if (!msg || len < static_cast<int>(want)) {
        char line[80];
        std::snprintf(line, sizeof line, "Gifter activity list of %d bytes dropped", len);
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 4);
        return;
    }
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    m_list.clear();
    u32 n = msg[6] < kActivityListMax ? msg[6] : kActivityListMax;
    for (u32 i = 0; i < n; ++i) {
        const u8* e = msg + 7 + kEntrySize * i;
        SActivityItemData g;
        g.giftId = Get32(e);
        std::memcpy(g.text, e + 4, 32);
        // The 32 bytes on the wire may be filled completely, without a terminator of their own.
        g.text[32] = 0;
        g.count = Get32(e + 36);
        g.begin = Get32(e + 40);
        g.end = Get32(e + 44);
        // Indexes used later count the kept gifts, not the entries of the message: if entry 0 has
        // no count, entry 1 becomes index 0.
        if (g.count != 0) m_list.push_back(g);
    }
    if (m_mode == 1) {
        u8 out[6 + kMsg23Record * kActivityListMax] = {23};
        Put32(out + 1, m_activity);
        out[5] = static_cast<u8>(m_list.size());
        for (size_t i = 0; i < m_list.size(); ++i) {
            SItemTemplateId t;
            // A text that does not parse still takes up a record with a default template, so
            // record positions keep matching the m_list indexes.
            if (!SActiveItemTemplateStr2Id(m_list[i].text, t)) t = SItemTemplateId();
            u8* r = out + 6 + kMsg23Record * i;
            i32 v[4] = {t.genre, t.detailType, t.particular, t.level};
            std::memcpy(r, v, 16);
            Put32(r + 16, m_list[i].count);
        }
        p->SendMsgToClient(out, static_cast<u32>(6 + kMsg23Record * m_list.size()), 0);
        return;
    }
    if (m_list.empty()) {
        p->GetSvrUIState().OpenSayDialogueId(kEmptyListText, "", "", "", "");
        return;
    }
    SPlayerClientCall call("ActivityRwd");
    call.Val(m_key.c_str()).BeginTable();
    for (size_t i = 0; i < m_list.size(); ++i) {
        char name[256];
        TransGiftName(m_list[i].text, static_cast<int>(m_list[i].count), name, sizeof name);
        // The script table is numbered from 1, while AcptActivity takes the index from 0.
        call.Val(static_cast<u32>(i + 1)).Val(name);
    }
    call.EndTable().SendTo(p);
}

void SWPlayerGifter::TransGiftName(const char* text, int count, char* out, int size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    SItemTemplateId t;
    if (!SActiveItemTemplateStr2Id(text, t)) return;
    char num[16];
    std::snprintf(num, sizeof num, "%d", count);
    if (t.genre == kAmountGenre) {
        char body[256] = {};
        // An amount kind outside 0..4 has no text and would read past kAmountText; the name then
        // consists of the prefix alone. For "7-1-0-0" with count 500, text 2179 is filled with
        // "500" and there is no prefix.
        if (t.detailType >= 0 && t.detailType <= 4) {
            const char* args[] = {num};
            Format(SIdToString(kAmountText[t.detailType]), args, 1, body, sizeof body);
        }
        const char* prefix = t.particular != 0 ? SIdToString(static_cast<u32>(t.particular)) : "";
        std::snprintf(out, static_cast<size_t>(size), "%s%s", prefix ? prefix : "", body);
        return;
    }
    const SItemTemplate tpl = SGetItemTemplate(t);
    const char* args[] = {tpl.Str(SITC_NAME), num};
    Format(SIdToString(kItemNameText), args, 2, out, size);
}

u32 SWPlayerGifter::ChkCurGiftSpace(int index) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || index < 0 || index >= static_cast<int>(m_list.size())) return 0;
    SItemTemplateId t;
    const SActivityItemData& g = m_list[static_cast<size_t>(index)];
    // Amounts take no bag place, so they skip the check that may send the item message.
    if (SActiveItemTemplateStr2Id(g.text, t) && t.genre == kAmountGenre) return 1;
    if (BagFits(*p, t, static_cast<i32>(g.count))) return 1;
    SWorldSendItemMsg(m_owner, 2);
    return 0;
}

void SWPlayerGifter::AcptActivity(int index) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || m_busy || index < 0 || index >= static_cast<int>(m_list.size())) return;
    const SActivityItemData& g = m_list[static_cast<size_t>(index)];
    // The space check comes before the request because the center's answer leads straight to
    // handing out the gift. A count of 0 marks a gift already handled by ProcessActivityResult.
    if (g.count == 0 || !ChkCurGiftSpace(index)) return;
    u8 buf[256];
    i32 head = SW2CRPCPackHeader("CPlayerMgr:AcptActivity", buf, sizeof buf);
    if (head <= 0) return;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!packer.PushVal(p->GetID()) || !packer.PushVal(g.giftId) || !packer.PushVal(g.text) ||
        !packer.PushVal(static_cast<i32>(g.count)))
        return;
    if (!SSendMsgToCenter(buf, head + packer.GetPackedSize())) return;
    m_busy = 1;
    // Give later works on this index. While m_busy is set, ReqActivity and AcptActivity refuse, so
    // neither replaces the choice before the answer.
    m_chosen = index;
}

void SWPlayerGifter::Log(const SActivityItemData* gift, u32 result, const char* text) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    ILogicLoger* log = SGetLoger();
    if (!p || !log) return;
    // The gift text travels in the id slot of the log entry; without a gift the slot gets an empty
    // text and the gift id is 0.
    SLUUID key(gift ? gift->text : "");
    log->CommonLog(kGiftLogEvent, &p->GetUUID(), &key, nullptr, gift ? gift->giftId : 0, static_cast<int>(result),
                   text, 0, p->GetDBIndex());
}

u32 SWPlayerGifter::Give(const SActivityItemData& g) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SItemTemplateId t;
    if (!p || !SActiveItemTemplateStr2Id(g.text, t)) return 0;
    i32 n = static_cast<i32>(g.count);
    // Items go through the gift path of the player with all four template numbers; the amounts
    // below use only the second number.
    if (t.genre != kAmountGenre) return p->DoGiftItem(t.genre, t.detailType, t.particular, t.level, n, 0, 1, 0, -1, 12);
    switch (t.detailType) {
        case 0:
            return p->GMBindEarn(n);
        case 1:
            return p->GMEarn(n);
        case 2:
            // Experience is reported as given whatever AddExp does, unlike the other kinds, which
            // pass on the result of their call.
            p->GetExpComp().AddExp(n, static_cast<SPlayerExpAddReason>(1), 0, 1);
            return 1;
        case 3:
            return p->GMGainBindIB(n);
        case 4:
            return p->GainVocher(n, 162, 0);
        default:
            return 0;
    }
}

void SWPlayerGifter::ProcessActivityResult(u32 ok) {
    m_busy = 0;
    const bool valid = m_chosen >= 0 && m_chosen < static_cast<i32>(m_list.size());
    SActivityItemData* g = valid ? &m_list[static_cast<size_t>(m_chosen)] : nullptr;
    // A refused draw leaves the count as it is, so the same entry can be drawn again.
    if (ok == 0) {
        Log(g, 0, valid ? "Gainfailed" : "Invalid ChooseIdx");
        return;
    }
    SItemTemplateId t;
    if (!g) {
        Log(nullptr, 0, "Invalid ChooseIdx");
        return;
    }
    if (static_cast<i32>(g->count) <= 0) {
        Log(g, 0, "Invalid Num");
        return;
    }
    if (!SActiveItemTemplateStr2Id(g->text, t)) {
        Log(g, 0, "Invalid Itemtemplate");
        return;
    }
    u32 given = Give(*g);
    // Set whether or not Give succeeded, so this entry cannot be handed out twice before the new
    // list arrives: AcptActivity refuses it and a repeated answer ends at "Invalid Num".
    g->count = 0;
    Log(g, given, given ? "Add Suc" : "Add Failed");
    // ReqActivity assigns to m_key, so it gets a copy instead of a pointer into the string being
    // written. It goes through only because m_busy was cleared at the top.
    std::string key = m_key;
    ReqActivity(m_activity, key.c_str(), static_cast<int>(m_mode));
}

void SWPlayerGifter::GmTestGfit() {
    // ProcessActivity chooses the display by m_mode, so message 23 must be selected before the
    // built message is passed in. The message follows the center's layout and replaces the list
    // the player had.
    m_mode = 1;
    static const char* const kGifts[6] = {"7-0-0-0", "7-1-0-0", "7-2-0-0", "7-3-0-0", "7-4-0-0", "1-862-0-0"};
    u8 msg[kActivityListMsgSize] = {3, 1};
    SPlayer* p = SGetPlayerByIndex(m_owner);
    Put32(msg + 2, p ? p->GetID() : 0);
    msg[6] = 6;
    u32 now = static_cast<u32>(SUnixTimeStamp());
    for (u32 i = 0; i < 6; ++i) {
        u8* e = msg + 7 + kEntrySize * i;
        Put32(e, i + 1);
        // Copied without a terminator; the zero-filled buffer provides it.
        std::memcpy(e + 4, kGifts[i], std::strlen(kGifts[i]));
        Put32(e + 36, 1);
        Put32(e + 40, now - 3000);
        Put32(e + 44, now + 1000);
    }
    ProcessActivity(msg, sizeof msg);
}
