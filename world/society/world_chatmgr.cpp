/*
 * Builds chat and system records, delivers them on this world and exchanges chat with the center.
 * A Pack method writes into the shared m_pack buffer and returns it with a length, or null, so its
 * result must be sent before anything else is packed. Client lines are copied, filtered and
 * checked, then delivered here or passed to the center. What the center sends comes in through
 * ProcessCenterMsg, is packed again and goes to everyone, one player, a team or a league. Item,
 * pet, ride and player links are formatted in a second shared buffer, m_link.
 */
#include "world/society/world_chatmgr.h"

#include <cstdio>
#include <cstring>

#include "core/c2w_messager.h"
#include "core/content_text.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "script/script_helper.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/zone.h"
#include "world/item/item.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_template_cfg.h"
#include "world/pet/ride.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/society/leaguemgr.h"
#include "world/society/leagueobj.h"
#include "world/society/wplayer_chat.h"
#include "world/society/world_teamagent_mgr.h"

namespace {

// A record under construction in the pack buffer; once anything did not fit it yields null.
class SRec {
public:
    // The record type and the kind take the first two bytes, which is why m_at starts at 2.
    SRec(u8* buf, u8 kind) : m_buf(buf) { m_buf[0] = 0x7C, m_buf[1] = kind; }
    // The width of the field follows the argument's type, so callers cast to u8 or u16 where the
    // record needs a shorter one. memcpy allows any offset, aligned or not.
    template <class T>
    SRec& Num(T v) {
        if (Room(sizeof v)) std::memcpy(m_buf + m_at, &v, sizeof v), m_at += sizeof v;
        return *this;
    }
    // A 17-byte name: at most 16 characters, last byte 0.
    SRec& Name(const char* name) {
        if (!Room(17)) return *this;
        std::memset(m_buf + m_at, 0, 17);
        if (name) std::strncpy(reinterpret_cast<char*>(m_buf + m_at), name, 16);
        m_at += 17;
        return *this;
    }
    // A missing text refuses the record rather than sending an empty one.
    SRec& Text(const char* t) {
        if (!t) m_bad = true;
        const size_t n = t ? std::strlen(t) : 0;
        // A null text has already set m_bad, so Room answers false and the null is never copied
        // from.
        if (Room(n + 1)) std::memcpy(m_buf + m_at, t, n), m_buf[m_at + n] = 0, m_at += n + 1;
        return *this;
    }
    const u8* Done(int& length) const {
        length = m_bad ? 0 : static_cast<int>(m_at);
        return m_bad ? nullptr : m_buf;
    }

private:
    // m_bad is never cleared, so after one field that did not fit, later ones write nothing even
    // if they would fit. A record can thus not go out with a gap in it.
    bool Room(size_t n) {
        if (m_at + n > static_cast<size_t>(SWorldChatMgr::kPackRoom)) m_bad = true;
        return !m_bad;
    }
    u8* m_buf;
    size_t m_at = 2;
    bool m_bad = false;
};

// Counts bytes, and takes null as too long, so a text that passes can go straight to strlen and
// memcpy.
bool TooLong(const char* t) { return !t || std::strlen(t) > SWorldChatMgr::kMaxText; }

// Profession in the upper four bits, gm flag in the lower four: 3 and 1 give 0x31. The center
// handlers split the same byte with >> 4 and & 15.
u8 Descriptor(u32 prof, u32 gmFlag) { return static_cast<u8>(((prof & 15) << 4) | (gmFlag & 15)); }

SPlayer* ValidAt(i32 index) {
    SPlayer* p = SGetPlayerByIndex(index);
    return p && p->IsValid() ? p : nullptr;
}

// A text field of a center record: from `at` to the end, NUL within.
const char* CenterText(const u8* m, int len, int at) {
    // Needs at least one byte at the offset and a NUL as the record's last byte, so string
    // functions stop inside the record. An empty text, a lone NUL, passes.
    if (len <= at || m[len - 1] != 0) return nullptr;
    return reinterpret_cast<const char*>(m + at);
}

// A name field of 17 bytes copied with its last byte forced to 0.
void CopyName(char (&out)[17], const u8* at) {
    std::memcpy(out, at, 16);
    out[16] = 0;
}

u32 U32At(const u8* m, int at) {
    u32 v;
    std::memcpy(&v, m + at, 4);
    return v;
}

SPlayer* PlayerById(u32 id) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(id) : nullptr;
}

u32 SendToCenter(const u8* m, size_t n) { return SSendMsgToCenter(m, static_cast<int>(n)); }

// Packs a named call for the center: the header, then the values in the order given. The fold
// stops at the first value PushVal refuses, and then nothing is sent; the caller gets no result.
template <class... V>
void CallCenter(const char* name, V... vals) {
    u8 buf[10240];
    const i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
    if (head <= 0) return;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!(packer.PushVal(vals) && ...)) return;
    SSendMsgToCenter(buf, head + packer.GetPackedSize());
}

// Center calls send an empty text for a null one, whereas SRec::Text refuses the whole record.
const char* Or(const char* t) { return t ? t : ""; }

}  // namespace

SWorldChatMgr* SGetWorldChatMgr() { return SGetWorldModuleAs<SWorldChatMgr>(SWM_CHAT); }

u32 SWorldChatMgr::Init() { return SPublishScriptGlobal(this, "SWorldChatMgr", "ChatMgr"); }

// ---- packing ----

const u8* SWorldChatMgr::PackSysMsgID(u32 stringId, u32 index, u32 category, int& length, const char* t1,
                                      const char* t2, const char* t3, const char* t4, u32 value, u32 showMs,
                                      u32 showType, u32 flag) {
    length = 0;
    // The order of the calls is the byte layout of the record. showMs travels in 16 bits, so 65535
    // is the longest time it can carry.
    return SRec(m_pack, 0)
        .Num(static_cast<u8>(category)).Num(static_cast<u8>(index)).Num(stringId).Num(value)
        .Num(static_cast<u16>(showMs)).Num(static_cast<u8>(showType)).Num(static_cast<u8>(flag))
        .Text(t1).Text(t2).Text(t3).Text(t4)
        .Done(length);
}

const u8* SWorldChatMgr::PackSysMsg(const char* text, u32 index, u32 category, int& length, u32 flag, u32 showType) {
    length = 0;
    // A null text is given a length over the limit, so one test refuses both cases.
    const size_t n = text ? std::strlen(text) : kMaxText + 1;
    if (n > kMaxText) return nullptr;
    u8 head[kSysMsgHead];
    PackSysMsgHead(head, index, category, flag, showType);
    std::memcpy(m_pack, head, sizeof head);
    // The text must not lie in m_pack itself, since the head has just been written there. n + 1
    // takes the NUL along.
    std::memcpy(m_pack + sizeof head, text, n + 1);
    length = static_cast<int>(sizeof head + n + 1);
    return m_pack;
}

// Fills bytes 0 to 5, so kSysMsgHead must be at least 6. PackSysMsg copies the whole head and puts
// the text right behind it.
void SWorldChatMgr::PackSysMsgHead(u8 (&head)[kSysMsgHead], u32 index, u32 category, u32 flag, u32 showType) {
    head[0] = 0x7C, head[1] = 1;
    head[2] = static_cast<u8>(category), head[3] = static_cast<u8>(index);
    head[4] = static_cast<u8>(flag), head[5] = static_cast<u8>(showType);
}

const u8* SWorldChatMgr::PackNpcTalkMsgID(u32 npcId, u32 stringId, int& length) {
    return SRec(m_pack, 2).Num(npcId).Num(stringId).Done(length);
}

const u8* SWorldChatMgr::PackNpcTalkMsg(u32 npcId, const char* text, int& length) {
    length = 0;
    if (TooLong(text)) return nullptr;
    return SRec(m_pack, 3).Num(npcId).Text(text).Done(length);
}

const u8* SWorldChatMgr::PackRoomMsgID(const char* name, u32 gmFlag, u32 prof, u32 value, u32 stringId,
                                       int& length, u32 extra) {
    length = 0;
    // String id 0 counts as no string, and the message is refused.
    if (!name || !stringId) return nullptr;
    return SRec(m_pack, 4).Name(name).Num(Descriptor(prof, gmFlag)).Num(stringId).Num(value).Num(extra).Done(length);
}

// Same layout as PackRoomMsgID: 2 bytes of head and 17 of name, then n19 as the byte at offset 19
// and n20, n24 and n28 as four-byte values at 20, 24 and 28. Here the caller supplies the byte at
// 19 ready made instead of through Descriptor.
const u8* SWorldChatMgr::PackRollSysMsg(const char* name, u32 n19, u32 n20, u32 n24, u32 n28, int& length) {
    length = 0;
    if (!name) return nullptr;
    return SRec(m_pack, 4).Name(name).Num(static_cast<u8>(n19)).Num(n20).Num(n24).Num(n28).Done(length);
}

const u8* SWorldChatMgr::PackRoomMsg(const char* name, u32 gmFlag, u32 prof, const char* text, u32 room,
                                     int& length, u32 extra) {
    length = 0;
    if (!name || !room || TooLong(text)) return nullptr;
    return SRec(m_pack, 5).Name(name).Num(Descriptor(prof, gmFlag)).Num(room).Num(extra).Text(text).Done(length);
}

const u8* SWorldChatMgr::PackPrivateMsg(const char* name, const char* text, u32 prof, u32 incoming, u32 gmFlag,
                                        u32 offline, u32 time, int& length) {
    length = 0;
    if (!name || TooLong(text)) return nullptr;
    // Two values share each byte. Nothing is masked as it is in Descriptor, so offline and prof
    // must stay below 16 or they run into the upper half. An incoming line (1) with profession 3
    // gives 0x13.
    return SRec(m_pack, 6)
        .Name(name).Num(static_cast<u8>((gmFlag << 4) | offline)).Num(static_cast<u8>((incoming << 4) | prof))
        .Num(time).Text(text)
        .Done(length);
}

const u8* SWorldChatMgr::PackShowBannerMsgID(int& length, u32 stringId, u32 showSec, u32 value, const char* t1,
                                             const char* t2, const char* t3, const char* t4, u32 byteA,
                                             u32 byteB) {
    length = 0;
    return SRec(m_pack, 7)
        .Num(stringId).Num(static_cast<u16>(showSec)).Num(value).Num(static_cast<u8>(byteA))
        .Num(static_cast<u8>(byteB)).Text(t1).Text(t2).Text(t3).Text(t4)
        .Done(length);
}

const u8* SWorldChatMgr::PackTypingMsg(const char* name, u32 state, int& length) {
    length = 0;
    if (!name) return nullptr;
    // The name's last byte doubles as byte 18, always 0; byte 19 is the state.
    SRec r(m_pack, 8);
    r.Name(name);
    m_pack[19] = static_cast<u8>(state);
    length = 20;
    return m_pack;
}

// All seven texts must be non-null, since a single null makes the whole record fail. An unused
// place takes an empty text.
const u8* SWorldChatMgr::PackLgSysMsgID(u32 stringId, int& length, u32 showMs, u32 showType,
                                        const char* const texts[7]) {
    length = 0;
    SRec r(m_pack, 10);
    r.Num(stringId).Num(static_cast<u16>(showMs)).Num(static_cast<u8>(showType));
    for (int i = 0; i < 7; ++i) r.Text(texts[i]);
    return r.Done(length);
}

// ---- delivery on this world ----

void SWorldChatMgr::SendToAll(const u8* rec, int len) {
    SPlayerSet* set = SGetPlayerSet();
    // A failed pack arrives as null and ends here, so callers pass the result on without a test of
    // their own.
    if (!rec || len <= 0 || !set) return;
    // Freed slots are skipped: stopping at a gap would lose every player after it.
    for (i32 idx = set->BeginInterator(); idx >= 0; idx = set->NextIterator()) {
        SPlayer* p = ValidAt(idx);
        if (p && p->GetChater().CanRecv()) p->SendMsgToClient(rec, static_cast<u32>(len), 0);
    }
}

// Reaches each valid player on the map without asking CanRecv, unlike SendToAll.
void SWorldChatMgr::SendToMap(i32 mapIndex, const u8* rec, int len) {
    SMap* map = SMapPool::GetMap(mapIndex);
    if (!rec || len <= 0 || !map) return;
    for (SPlayer* p : map->GetPlayers())
        if (p && p->IsValid()) p->SendMsgToClient(rec, static_cast<u32>(len), 0);
}

void SWorldChatMgr::SysMsgIdTo(i32 index, u32 stringId, u32 msgIndex, u32 category, u32 flag) {
    if (SPlayer* p = ValidAt(index))
        p->GetChater().SysMsgID(stringId, msgIndex, category, "", "", "", "", 0, 2000, 1, static_cast<i32>(flag));
}

void SWorldChatMgr::SysMsgTo(i32 index, const char* text, u32 msgIndex, u32 category, u32 flag) {
    if (SPlayer* p = ValidAt(index)) p->GetChater().SysMsg(text, msgIndex, category, flag);
}

void SWorldChatMgr::SysMsgToAll(const char* text, u32, u32 category, u32 flag) {
    int len = 0;
    const u8* rec = PackSysMsg(text, 4, category, len, flag, 1);
    SendToAll(rec, len);
}

void SWorldChatMgr::SysMsgIdToAll(u32 stringId, u32 msgIndex, u32 category, u32 flag) {
    int len = 0;
    // The four texts are empty rather than null, because a null would make SRec::Text refuse the
    // record.
    const u8* rec = PackSysMsgID(stringId, msgIndex, category, len, "", "", "", "", 0, 2000, 1, flag);
    SendToAll(rec, len);
}

void SWorldChatMgr::ShowBannerToAll(u32 stringId, u32 showSec, u32 value, const char* t1, const char* t2,
                                    const char* t3, const char* t4, u32 byteA, u32 byteB) {
    int len = 0;
    const u8* rec = PackShowBannerMsgID(len, stringId, showSec, value, t1, t2, t3, t4, byteA, byteB);
    SendToAll(rec, len);
}

void SWorldChatMgr::GMsg(u32 stringId, u32 showMs, u32 bannerValue, const char* t1, const char* t2,
                         const char* t3, const char* t4, i32 byteA, i32 byteB, u32 value, i32 showType, i32 flag) {
    int len = 0;
    const u8* rec = nullptr;
    // Show type 3 is a banner, whose time is sent in whole seconds: 2500 ms becomes 2. Types 0, 1,
    // 2, 4 and 5 make a system message; any other leaves rec null and nothing is sent.
    if (showType == 3)
        rec = PackShowBannerMsgID(len, stringId, showMs / 1000, bannerValue, t1, t2, t3, t4,
                                  static_cast<u32>(byteA), static_cast<u32>(byteB));
    else if (showType >= 0 && showType <= 5)
        rec = PackSysMsgID(stringId, 0, 0, len, t1, t2, t3, t4, value, showMs, static_cast<u32>(showType),
                           static_cast<u32>(flag));
    SendToAll(rec, len);
}

void SWorldChatMgr::SysMsgToMap(i32 mapIndex, const char* text, u32 msgIndex, u32 category) {
    int len = 0;
    const u8* rec = PackSysMsg(text, msgIndex, category, len, 0, 1);
    SendToMap(mapIndex, rec, len);
}

void SWorldChatMgr::SysMsgIdToMap(i32 mapIndex, u32 stringId, u32 msgIndex, u32 category) {
    int len = 0;
    const u8* rec = PackSysMsgID(stringId, msgIndex, category, len, "", "", "", "", 0, 2000, 1, 0);
    SendToMap(mapIndex, rec, len);
}

void SWorldChatMgr::ShowBannerToMap(i32 mapIndex, u32 stringId, u32 showMs, u32 bannerValue, const char* t1,
                                    const char* t2, const char* t3, const char* t4, i32 byteA, i32 showType,
                                    i32 flag, u32 value, i32 byteB) {
    int len = 0;
    // Type 3 goes out as a banner with its time in whole seconds, every other type as a system
    // message.
    const u8* rec = showType == 3 ? PackShowBannerMsgID(len, stringId, showMs / 1000, bannerValue, t1, t2, t3, t4,
                                                        static_cast<u32>(byteA), static_cast<u32>(byteB))
                                  : PackSysMsgID(stringId, 0, 0, len, t1, t2, t3, t4, value, showMs,
                                                 static_cast<u32>(showType), static_cast<u32>(flag));
    SendToMap(mapIndex, rec, len);
}

void SWorldChatMgr::HideBannerToMap(i32 mapIndex) {
    SPlayerClientCall call("HideBaner");
    // This is a client call with its own bytes, so m_pack is left alone. A call that did not fit
    // is not sent.
    if (call.Fits()) SendToMap(mapIndex, call.Bytes(), static_cast<int>(call.Size()));
}

void SWorldChatMgr::LgMsg(const char* leagueId, u32 stringId, u32 showMs, i32 showType, const char* t1,
                          const char* t2, const char* t3, const char* t4, const char* t5, const char* t6,
                          const char* t7) {
    SLeagueMgr* leagues = SGetLeagueMgr();
    SLeagueObj* league = leagues ? leagues->FindLeague(leagueId) : nullptr;
    // The league record has no banner form, so type 3 is refused along with types outside 0 to 5.
    if (!league || showType < 0 || showType == 3 || showType > 5) return;
    const char* const texts[7] = {t1, t2, t3, t4, t5, t6, t7};
    int len = 0;
    const u8* rec = PackLgSysMsgID(stringId, len, showMs, static_cast<u32>(showType), texts);
    if (rec) league->Broadcast(rec, static_cast<u32>(len));
}

// ---- requests to the center ----

void SWorldChatMgr::GlobalMsg(u32 stringId, u32 showMs, u32 value, u32 bannerValue, const char* t1,
                              const char* t2, const char* t3, const char* t4, i32 byteA, i32 showType, i32 flag,
                              i32 byteB) {
    // The values do not follow this method's own parameter order. bannerValue goes before the
    // texts and value after byteB, which is the order of GMsg's parameters.
    CallCenter("CChatMgr:GlobalMsg", stringId, showMs, bannerValue, Or(t1), Or(t2), Or(t3), Or(t4), byteA, byteB,
               value, showType, flag);
}

// Puts the player id at 2, the room at 6, extra at 10 and the text with its NUL from 14. The
// buffer leaves 256 bytes for the text, so kMaxText may be at most 255. ChatInRoom spends a
// speaker item only when this returns nonzero.
u32 SWorldChatMgr::ReqChatInRoom(u32 playerId, const char* text, u32 room, u32 extra) {
    if (TooLong(text)) return 0;
    const size_t n = std::strlen(text);
    u8 m[14 + 256] = {4, 0};
    std::memcpy(m + 2, &playerId, 4);
    std::memcpy(m + 6, &room, 4);
    std::memcpy(m + 10, &extra, 4);
    std::memcpy(m + 14, text, n + 1);
    return SendToCenter(m, 14 + n + 1);
}

void SWorldChatMgr::ReqPrivateChat(u32 playerId, const char* target, const char* text) {
    if (!target || TooLong(text)) return;
    const size_t n = std::strlen(text);
    u8 m[23 + 256] = {4, 1};
    std::memcpy(m + 2, &playerId, 4);
    // strncpy adds no NUL to a target of 16 or more characters, so byte 22, the last of the name
    // field, is set to 0 by hand.
    std::strncpy(reinterpret_cast<char*>(m + 6), target, 16);
    m[22] = 0;
    std::memcpy(m + 23, text, n + 1);
    SendToCenter(m, 23 + n + 1);
}

void SWorldChatMgr::SysMsgToCenter(const char* text, u32 msgIndex, u32 category) {
    if (TooLong(text)) return;
    const size_t n = std::strlen(text);
    // Bytes 2 to 5 stay zero. SysMsgIdToCenter puts its string id there in the same kind of
    // record, so an id of 0 goes with a text from byte 8.
    u8 m[8 + 256] = {4, 2};
    m[6] = static_cast<u8>(msgIndex), m[7] = static_cast<u8>(category);
    std::memcpy(m + 8, text, n + 1);
    SendToCenter(m, 8 + n + 1);
}

void SWorldChatMgr::SysMsgIdToCenter(u32 stringId, u32 msgIndex, u32 category) {
    u8 m[8] = {4, 2};
    std::memcpy(m + 2, &stringId, 4);
    m[6] = static_cast<u8>(msgIndex), m[7] = static_cast<u8>(category);
    SendToCenter(m, sizeof m);
}

void SWorldChatMgr::SendSysMsgToLeagueMem(const char* leagueId, u32 stringId, u32 showMs, const char* t1,
                                          const char* t2, const char* t3, const char* t4, const char* t5,
                                          const char* t6, const char* t7) {
    // The values follow the parameter order of LgMsg, with 4 in the place of the show type.
    CallCenter("CChatMgr:LeagueMsg", Or(leagueId), stringId, showMs, static_cast<i32>(4), Or(t1), Or(t2), Or(t3),
               Or(t4), Or(t5), Or(t6), Or(t7));
}

// ---- link texts ----

namespace {

// Passed as the first and the last value of each link.
const char kDelim[2] = {static_cast<char>(0xFF), 0};

// A colour row's RGB value in hexadecimal; 0 for a missing or unreadable row. Every item link reads one, so
// the last text read for each row is kept with its value and read again only when the row's text changed.
i32 ColourOf(i32 row) {
    struct Seen {
        i32 row = -1;
        char text[16] = {};
        i32 value = 0;
    };
    // Each thread has its own eight slots, so no lock is needed. The slot is the row's low three
    // bits: rows 2643 to 2648 fall into 3, 4, 5, 6, 7 and 0, so the colour rows used below do not
    // push one another out.
    thread_local Seen seen[8];
    const char* t = SIdToString(row);
    Seen& s = seen[static_cast<u32>(row) & 7];
    if (s.row == row && std::strcmp(s.text, t) == 0) return s.value;
    unsigned v = 0;
    // Reads at most eight characters as hexadecimal: "FF8000" gives 16744448.
    const i32 value = std::sscanf(t, "%8X", &v) == 1 ? static_cast<i32>(v) : 0;
    // A text of 16 bytes or more is not kept but parsed on each call. The slot's old entry stays
    // usable, since it is matched by its own row and text.
    if (std::strlen(t) < sizeof s.text) {
        s.row = row, s.value = value;
        std::strcpy(s.text, t);
    }
    return value;
}

}  // namespace

// The result is m_link itself, valid only until the next link is made, so a caller that needs two
// links must copy the first. N is counted from the brace list, so the number of values cannot
// drift from the list.
template <size_t N>
const char* SWorldChatMgr::Link(u32 row, const SContentArg (&args)[N]) {
    SFormatContentText(SIdToString(static_cast<i32>(row)), args, N, m_link, sizeof m_link);
    return m_link;
}

const char* SWorldChatMgr::GetItemLinkStr(SPlayer* owner, SItem* item) {
    // Cleared first, so a refused call returns an empty text and not the link made before it.
    m_link[0] = 0;
    if (!owner || !item) return m_link;
    const i32 c = item->GetColor();
    // Colours 0 to 5 use rows 2643 to 2648. Outside that range no row is read and the colour is 0.
    const i32 colour = c >= 0 && c <= 5 ? ColourOf(2643 + c) : 0;
    // The order of the values must match the conversions in row 2520. CutItemLink relies on the
    // player id being the sixth of these nine, so change the two together.
    return Link(2520, {kDelim, item->GetGenre(), item->GetDetailType(), item->GetParticular(), item->GetLevel(),
                       owner->GetPlayerId(), item->GetID(), colour, kDelim});
}

namespace {

// The end (the kind letter) of the conversion whose '%' stands just before p, read as content texts read it;
// null when it is none they know.
const char* ConversionEnd(const char* p) {
    while (*p == '-' || *p == '0' || *p == '+' || *p == ' ') ++p;
    // The width has at most two digits: "08X" skips the 0 as a flag, takes 8 as the width and ends
    // at X. A precision or a length letter, as in "%.2d" or "%ld", gives null.
    for (int d = 0; d < 2 && *p >= '0' && *p <= '9'; ++d) ++p;
    // The test of *p comes first because strchr also finds the NUL that ends its own string, which
    // would make the end of the row look like a conversion.
    return *p && std::strchr("diuxXcs", *p) ? p : nullptr;
}

// Writes the decimal digits without a NUL and returns how many. They come out lowest first, 905 as
// 5, 0, 9, and are then reversed. The do loop gives 0 its one digit, and ten places hold the
// largest u32, 4294967295.
u32 Unsigned(u32 v, char* out) {
    char digits[10];
    u32 n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    for (u32 i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

}  // namespace

// Writes the owner's id as the conversion cut from the row would print it and returns the length,
// with no NUL. Placed between head and tail it completes the link, and out needs room for kIdRoom
// bytes. A plain %u, %d or %i skips the formatter.
u32 SItemLinkCut::Id(u32 playerId, char* out) const {
    if (spec[0] == '%' && spec[2] == 0) {
        if (spec[1] == 'u') return Unsigned(playerId, out);
        // An id above 2147483647 may print with a minus sign under %d or %i, so it is left to the
        // formatter below.
        if ((spec[1] == 'd' || spec[1] == 'i') && static_cast<i32>(playerId) >= 0) return Unsigned(playerId, out);
    }
    char text[kIdRoom + 1];
    const SContentArg arg(playerId);
    SFormatContentText(spec, &arg, 1, text, sizeof text);
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return static_cast<u32>(n);
}

// Splits an item's link into the text before the owner's id and the text after it, so one cut
// serves any number of owners and only Id runs for each. Head, id and tail joined must equal what
// GetItemLinkStr makes. On 0 the cut may be half filled and must not be used; the caller then
// needs the whole link.
u32 SWorldChatMgr::CutItemLink(SItem* item, SItemLinkCut& cut) {
    if (!item) return 0;
    const char* fmt = SIdToString(2520);
    if (!fmt) return 0;
    // The owner's id is the link's sixth value: the row is cut around its sixth conversion.
    const char* at = nullptr;
    const char* end = nullptr;
    for (u32 k = 0, p = 0;;) {
        const char* q = std::strchr(fmt + p, '%');
        if (!q) return 0;
        // "%%" prints a percent sign and uses no value, so it is passed over without being
        // counted.
        if (q[1] == '%') {
            p = static_cast<u32>(q + 2 - fmt);
            continue;
        }
        const char* e = ConversionEnd(q + 1);
        // Past an unknown conversion the count of values can no longer be relied on, so the row is
        // not cut.
        if (!e) return 0;
        // k counts from 0, so 5 is the sixth conversion. at then points to its '%' and end to the
        // character after its kind letter.
        if (k++ == 5) {
            at = q, end = e + 1;
            break;
        }
        p = static_cast<u32>(e + 1 - fmt);
    }
    const size_t specLen = static_cast<size_t>(end - at), headFmtLen = static_cast<size_t>(at - fmt);
    char headFmt[sizeof m_link];
    // A %c id may write a NUL, which ends a whole link where it stands: such a row is not cut.
    if (end[-1] == 's' || end[-1] == 'c' || specLen >= sizeof cut.spec || headFmtLen >= sizeof headFmt) return 0;
    std::memcpy(cut.spec, at, specLen);
    cut.spec[specLen] = 0;
    std::memcpy(headFmt, fmt, headFmtLen);
    headFmt[headFmtLen] = 0;
    const i32 c = item->GetColor();
    const i32 colour = c >= 0 && c <= 5 ? ColourOf(2643 + c) : 0;
    const SContentArg head[] = {kDelim, item->GetGenre(), item->GetDetailType(), item->GetParticular(),
                                item->GetLevel()};
    // The format left after the sixth conversion takes the seventh to ninth values, in the order
    // GetItemLinkStr passes them.
    const SContentArg tail[] = {item->GetID(), colour, kDelim};
    if (!SFormatContentText(headFmt, head, 5, cut.head, sizeof cut.head) ||
        !SFormatContentText(end, tail, 3, cut.tail, sizeof cut.tail))
        return 0;
    // A piece that fills its buffer may have been cut short by the formatter, so the test below
    // wants at least one byte to spare in each.
    cut.headLen = static_cast<u32>(std::strlen(cut.head));
    cut.tailLen = static_cast<u32>(std::strlen(cut.tail));
    // A whole link longer than the link buffer would be cut short where the pieces are not.
    return cut.headLen + 1 < sizeof cut.head && cut.tailLen + 1 < sizeof cut.tail &&
                   cut.headLen + cut.tailLen + SItemLinkCut::kIdRoom < sizeof m_link
               ? 1
               : 0;
}

const char* SWorldChatMgr::GetCreatureLinkStr(SPlayer* owner, SCreature* pet) {
    m_link[0] = 0;
    if (!owner || !pet) return m_link;
    const i32 q = pet->GetTemplateIntVal(creature_attr_color);
    // Pet colours start one row above the items': 0 to 3 use rows 2644 to 2647, so a pet's 0 has
    // the colour of an item's 1.
    const i32 colour = q >= 0 && q <= 3 ? ColourOf(2644 + q) : 0;
    return Link(2521, {kDelim, owner->GetPlayerId(), pet->GetID(), pet->GetTemplateID(), colour, pet->GetName(),
                       kDelim});
}

const char* SWorldChatMgr::GetCreatureLinkStrByTmpId(i32 templateId) {
    m_link[0] = 0;
    if (templateId < 1) return m_link;
    SCreatureTemplateQueryer q(static_cast<u32>(templateId));
    // A template has no owner and no pet of its own, so both ids are 0 and the colour is that of
    // pet colour 0. An unknown template gives an empty name.
    return Link(2521, {kDelim, 0, 0, templateId, ColourOf(2644), q.IsValid() ? q.GetStr(creature_attr_name) : "",
                       kDelim});
}

const char* SWorldChatMgr::GetRideLinkStr(SPlayer* owner, SRide* ride) {
    m_link[0] = 0;
    if (!owner || !ride) return m_link;
    const i32 c = ride->GetColor();
    const i32 colour = c >= 0 && c <= 5 ? ColourOf(2643 + c) : 0;
    return Link(2859, {kDelim, owner->GetPlayerId(), ride->GetID(), ride->GetTemplateId(), colour, ride->GetName(),
                       kDelim});
}

const char* SWorldChatMgr::GetPlayerLinkStr(const char* name) {
    m_link[0] = 0;
    if (!name || !*name) return m_link;
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* p = set ? set->FindPlayerByName(name) : nullptr;
    // The profession is known only for a player found on this world; for any other name 100 is
    // sent in its place.
    return Link(2825, {kDelim, p ? p->GetProf() : 100, name, kDelim});
}

const char* SWorldChatMgr::GetPlayerLinkStrOf(SPlayer* p) {
    m_link[0] = 0;
    const char* name = p ? p->GetName() : nullptr;
    if (!name || !*name) return m_link;
    // A team's announcements name the same players again and again: each player's link is kept with what it
    // was made from and made again only when the row, the profession or the name changed.
    const i32 slot = p->GetPoolIndex();
    const char* fmt = SIdToString(2825);
    const i32 prof = p->GetProf();
    // Without a pool slot there is no place to keep the link, so it is simply made.
    if (slot < 0) return Link(2825, {kDelim, prof, name, kDelim});
    // Grows to the highest slot seen. Growing may move the kept links, so a pointer returned
    // earlier must not be held across another call.
    if (static_cast<size_t>(slot) >= m_playerLinks.size()) m_playerLinks.resize(static_cast<size_t>(slot) + 1);
    SPlayerLink& e = m_playerLinks[static_cast<size_t>(slot)];
    // A slot passes from one player to the next, and the name comparison keeps the new player from
    // getting the old one's link. The row's text is compared as well, so a changed string table
    // takes effect at once.
    if (e.made && e.prof == prof && std::strcmp(e.name, name) == 0 && std::strcmp(e.fmt, fmt) == 0) return e.link;
    const char* link = Link(2825, {kDelim, prof, name, kDelim});
    const size_t n = std::strlen(link), f = std::strlen(fmt), k = std::strlen(name);
    // Cleared before the sizes are tested, so an entry whose texts do not fit counts as empty and
    // its link is made again each time.
    e.made = 0;
    if (n < sizeof e.link && f < sizeof e.fmt && k < sizeof e.name) {
        std::memcpy(e.link, link, n + 1);
        std::memcpy(e.fmt, fmt, f + 1);
        std::memcpy(e.name, name, k + 1);
        e.prof = prof, e.made = 1;
    }
    return link;
}

// ---- client family 17 ----

void SWorldChatMgr::ChatInRoom(SPlayer& p, u32 room, const char* text) {
    SNpc* npc = p.GetNpc();
    int len = 0;
    // Global, team, social and speaker lines are handed to the center and reach players through
    // ProcessCenterMsg. Local, map and level lines are delivered here at once.
    switch (room) {
        case SCHAT_ROOM_SYS:
            // Returns rather than breaks, so a line for the system room does not trigger the
            // common event at the end.
            return;
        case SCHAT_ROOM_GLOBAL:
            ReqChatInRoom(p.GetPlayerId(), text, room, 0);
            if (const SPlayerCfg* c = SGetPlayerCfg()) {
                const i32 buff = c->Get(SPCS_COMMONVAR, PCV_PLAYER_GLOBAL_CHAT_BUFFID);
                if (buff > 0) p.AddStatus(static_cast<u32>(buff));
            }
            break;
        case SCHAT_ROOM_LOCAL: {
            // Without an npc or a map there is no zone, and the line reaches no one.
            const SZone* zone = npc && p.GetMap() ? npc->GetZone() : nullptr;
            const u8* rec = PackRoomMsg(p.GetName(), p.GetGMFlag(), static_cast<u32>(p.GetProf()), text, room, len, 0);
            if (zone && rec) zone->BroadCast(rec, static_cast<u32>(len), -1, 1, 0);
            break;
        }
        case SCHAT_ROOM_MAP:
        case SCHAT_ROOM_LEVEL: {
            SMap* map = p.GetMap();
            // A level line is packed with the map room's number, so both look alike to the client.
            // The level only narrows the receivers: a sender of level 30 reaches the level 30
            // players on the same map.
            const u8* rec = PackRoomMsg(p.GetName(), p.GetGMFlag(), static_cast<u32>(p.GetProf()), text,
                                        SCHAT_ROOM_MAP, len, 0);
            if (!map || !rec) break;
            const i32 level = p.GetLevel();
            for (SPlayer* o : map->GetPlayers()) {
                if (!o || !o->IsValid() || !o->GetChater().CanRecv()) continue;
                if (room == SCHAT_ROOM_LEVEL && o->GetLevel() != level) continue;
                o->SendMsgToClient(rec, static_cast<u32>(len), 0);
            }
            break;
        }
        case SCHAT_ROOM_TEAM:
        case SCHAT_ROOM_SOCIAL:
            ReqChatInRoom(p.GetPlayerId(), text, room, 0);
            break;
        case SCHAT_ROOM_SPEAKER: {
            SWPlayerChater& c = p.GetChater();
            // A refused speaker leaves the method at once: nothing is sent or spent, and the event
            // below does not fire.
            if (!c.ChkCanUseSpeaker()) return;
            // The speaker is spent only for a line that went.
            if (ReqChatInRoom(p.GetPlayerId(), text, room, c.GetSpeakerKind())) c.RmvSpeakerItem();
            break;
        }
        default:
            break;
    }
    // Reached for each room except the system one and a refused speaker, even when the line had no
    // receiver.
    if (npc) npc->GetStatusList()->OnCommonEvent(3, static_cast<i32>(room), 0);
}

void SWorldChatMgr::ProcessClientMsg(int index, const u8* msg, int len) {
    if (!msg || len <= 1 || msg[1] > 2) return;
    SPlayer* p = ValidAt(index);
    if (!p) return;
    // The client's bytes are copied so that the text's last byte can be forced to 0.
    u8 m[19 + 256];
    if (msg[1] == 0) {
        // The text starts at byte 6 and must have at least two bytes, one character and the NUL.
        // The upper limit keeps the copy inside m.
        if (len - 6 < 2 || len - 6 > 256) return;
        std::memcpy(m, msg, static_cast<size_t>(len));
        m[len - 1] = 0;
        u32 room;
        std::memcpy(&room, m + 2, 4);
        const char* text = reinterpret_cast<const char*>(m + 6);
        if (!FilterText(text) || room == SCHAT_ROOM_INVALID) return;
        if (!p->GetChater().ChkCanChat(room)) return;
        ChatInRoom(*p, room, text);
    } else if (msg[1] == 1) {
        // Here the text starts at 19, after the 17-byte name. The longest message, 19 + 256 = 275
        // bytes, fills m exactly.
        if (len - 19 < 2 || len - 19 > 256) return;
        std::memcpy(m, msg, static_cast<size_t>(len));
        m[len - 1] = 0;
        char target[17];
        CopyName(target, m + 2);
        const char* text = reinterpret_cast<const char*>(m + 19);
        // A private line has no room, so it asks with SCHAT_ROOM_INVALID, a value the branch above
        // refuses from the client.
        if (!p->GetChater().ChkCanChat(SCHAT_ROOM_INVALID)) return;
        // A line to oneself is dropped before it costs a message to the center.
        if (std::strcmp(target, p->GetName()) == 0 || !FilterText(text)) return;
        ReqPrivateChat(p->GetPlayerId(), target, text);
    } else {
        // Exactly 2 bytes of head, 17 of name and the state at 19, the layout PackTypingMsg
        // writes.
        if (len != 20) return;
        char target[17];
        CopyName(target, msg + 2);
        p->GetChater().ProcessClientTyping(target, msg[19]);
    }
}

// ---- center family 5 ----

void SWorldChatMgr::OnCenterGlobal(const u8* m, int len) {
    // Byte 2 holds profession and gm flag as Descriptor packs them, and the name fills 3 to 19, so
    // the text starts at 20.
    const char* text = CenterText(m, len, 20);
    if (!text) return;
    char name[17];
    CopyName(name, m + 3);
    int n = 0;
    const u8* rec = PackRoomMsg(name, m[2] & 15, m[2] >> 4, text, SCHAT_ROOM_GLOBAL, n, 0);
    SendToAll(rec, n);
}

void SWorldChatMgr::OnCenterPrivate(const u8* m, int len) {
    const char* text = CenterText(m, len, 28);
    if (!text) return;
    SPlayer* p = PlayerById(U32At(m, 2));
    if (!p) return;
    char name[17];
    CopyName(name, m + 11);
    const u8 f = m[6];
    // One byte carries four values: the low four bits are a number, and bits 6, 7 and 5 are passed
    // in that order as 0 or 1. 0xC3 gives 3, 1, 1, 0.
    p->GetChater().PrivateMsg(name, text, f & 15, (f >> 6) & 1, (f >> 7) & 1, (f >> 5) & 1, U32At(m, 7));
}

void SWorldChatMgr::OnCenterSys(const u8* m, int len) {
    if (len < 13) return;
    const u32 id = U32At(m, 2), sid = U32At(m, 6);
    // A string id other than 0 wins and any text is ignored. With id 0 a proper text from byte 13
    // is required, or the record is dropped.
    const char* text = sid ? nullptr : CenterText(m, len, 13);
    if (!sid && !text) return;
    // Player id 0 addresses everyone on this world. Any other id means that one player, and the
    // message is dropped when the player is not here.
    if (!id) {
        if (sid) SysMsgIdToAll(sid, m[10], m[11], m[12]);
        else SysMsgToAll(text, m[10], m[11], m[12]);
        return;
    }
    SPlayer* p = PlayerById(id);
    if (!p || !p->IsValid()) return;
    if (sid) SysMsgIdTo(p->GetIndex(), sid, m[10], m[11], m[12]);
    else SysMsgTo(p->GetIndex(), text, m[10], m[11], m[12]);
}

void SWorldChatMgr::OnCenterTyping(const u8* m, int len) {
    // The length must be exact: 2 bytes of head, 4 of player id, 17 of name and 4 of state.
    if (len != 27) return;
    SPlayer* p = PlayerById(U32At(m, 2));
    if (!p) return;
    char name[17];
    CopyName(name, m + 6);
    p->GetChater().ProcessCenterTyping(name, U32At(m, 23));
}

void SWorldChatMgr::OnCenterSpeaker(const u8* m, int len) {
    // One byte more than a global line: byte 3 is passed on as the record's extra value, which
    // moves the name to 4 and the text to 21.
    const char* text = CenterText(m, len, 21);
    if (!text) return;
    char name[17];
    CopyName(name, m + 4);
    int n = 0;
    const u8* rec = PackRoomMsg(name, m[2] & 15, m[2] >> 4, text, SCHAT_ROOM_SPEAKER, n, m[3]);
    SendToAll(rec, n);
}

void SWorldChatMgr::ProcessCenterTeamChat(const u8* m, int len) {
    const char* text = CenterText(m, len, 24);
    SWorldTeamAgentMgr* teams = SGetWorldTeamAgentMgr();
    // Without a text or the team module the registry is not looked up, and reg stays null as it
    // does for a team this world does not know.
    const SWorldTeamRegestry* reg = text && teams ? teams->FindTeamRegistry(U32At(m, 2)) : nullptr;
    if (!reg) return;
    char name[17];
    CopyName(name, m + 7);
    // This local struct hides the packing class of the same name. The callback captures nothing,
    // so the record and its length reach it through ctx. rec lives on the stack and msg points
    // into m_pack, so the members must be served before this method returns and nothing may be
    // packed meanwhile.
    struct SRec {
        const u8* msg;
        int len;
    } rec{nullptr, 0};
    rec.msg = PackRoomMsg(name, m[6] & 15, m[6] >> 4, text, SCHAT_ROOM_TEAM, rec.len, 0);
    if (!rec.msg) return;
    reg->Foreach(
        [](i32 index, void* ctx) {
            const SRec& r = *static_cast<const SRec*>(ctx);
            SPlayer* p = SGetPlayerByIndex(index);
            if (p && p->IsValid() && p->GetChater().CanRecv()) p->SendMsgToClient(r.msg, static_cast<u32>(r.len), 0);
        },
        &rec);
}

void SWorldChatMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 2 || msg[1] > 7) return;
    switch (msg[1]) {
        case 0: return OnCenterGlobal(msg, len);
        case 1: return OnCenterPrivate(msg, len);
        case 2: return ProcessCenterTeamChat(msg, len);
        case 3: return OnCenterSys(msg, len);
        case 4: return OnCenterTyping(msg, len);
        case 5: return ProcessCenterLeagueChat(msg, len);
        case 6: return ProcessCenterSysLeagueChat(msg, len);
        case 7: return OnCenterSpeaker(msg, len);
        default: return;
    }
}

namespace {

// The league copy a center record's 50-byte league id names on this world, or null.
SLeagueObj* LeagueAt(const u8* m) {
    // The id may use all 50 bytes without a NUL, so byte 51 ends it. Reading goes up to byte 51 of
    // the record, and both callers have made sure of more than that.
    char id[51];
    std::memcpy(id, m + 2, 50);
    id[50] = 0;
    SLeagueMgr* leagues = SGetLeagueMgr();
    return leagues ? leagues->FindLeague(id) : nullptr;
}

}  // namespace

void SWorldChatMgr::ProcessCenterLeagueChat(const u8* m, int len) {
    // Byte 52 is the Descriptor byte and the name starts at 53, so the text starts at 70, behind
    // the 50-byte league id.
    const char* text = CenterText(m, len, 70);
    SLeagueObj* league = text ? LeagueAt(m) : nullptr;
    if (!league) return;
    char name[17];
    CopyName(name, m + 53);
    int n = 0;
    const u8* rec = PackRoomMsg(name, m[52] & 15, m[52] >> 4, text, SCHAT_ROOM_SOCIAL, n, 0);
    if (rec) league->Broadcast(rec, static_cast<u32>(n));
}

void SWorldChatMgr::ProcessCenterSysLeagueChat(const u8* m, int len) {
    if (len < 58) return;
    // The string id follows the league id, then the index at 56 and the category at 57. As in
    // OnCenterSys, an id of 0 means that a text follows, here from 58.
    const u32 sid = U32At(m, 52);
    const char* text = sid ? nullptr : CenterText(m, len, 58);
    // || binds tighter than ?:, so the league is looked up when there is a string id or a text.
    // With neither, the record is dropped.
    SLeagueObj* league = sid || text ? LeagueAt(m) : nullptr;
    if (!league) return;
    int n = 0;
    const u8* rec = sid ? PackSysMsgID(sid, m[56], m[57], n, "", "", "", "", 0, 2000, 1, 0)
                        : PackSysMsg(text, 4, m[57], n, 0, 1);
    if (rec) league->Broadcast(rec, static_cast<u32>(n));
}

// The error number picks the string row and is also sent as the message index, in category 1. The
// player is checked in SysMsgIdTo, so an index without a valid player does nothing.
void SWorldSendChatMsg(i32 index, i32 error) {
    const SStringRes* res = SGetStringRes();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (res && chat) chat->SysMsgIdTo(index, res->ChatErrorStringID(error), static_cast<u32>(error), 1, 0);
}
