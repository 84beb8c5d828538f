/*
 * Decides whether one player may chat and builds the chat records for that player's own client. A
 * line goes through ChkCanChat, which asks for the ban, then the intervals, then the room's
 * conditions. Records packed by the world chat manager for this client leave through Send, while
 * typing notices go to the center as a fixed 27-byte message. The player is looked up by pool
 * index on each use, so Init must run first, and Owner gives null for a player no longer valid.
 */
#include "world/society/wplayer_chat.h"

#include <cstring>

#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "platform/time.h"
#include "world/item/item.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/society/society_modules.h"
#include "world/society/world_chatmgr.h"

namespace {

// While this is null the process clocks are read; once set, it drives both the second and the
// millisecond readings below.
u64 (*g_clockMs)() = nullptr;

// Whole seconds for bans and chat intervals: a set clock of 12999 ms reads as 12.
u32 NowSec() { return g_clockMs ? static_cast<u32>(g_clockMs() / 1000) : static_cast<u32>(SUnixTimeStamp()); }
u32 NowMs() { return g_clockMs ? static_cast<u32>(g_clockMs()) : SGetMilliSecondes(); }

// A missing key reads as no interval and no level bar.
i32 Cfg(i32 key) {
    const SPlayerCfg* c = SGetPlayerCfg();
    const i32 v = c ? c->Get(SPCS_COMMONVAR, key) : 0;
    // A negative setting counts as 0. Cast to u32 by the interval checks, -1 would otherwise
    // become an interval of about 136 years.
    return v < 0 ? 0 : v;
}

// A refusal within the interval; an acceptance stamps the room's time.
bool RoomInterval(u32 now, u32& last, i32 key) {
    // The difference is unsigned: with an interval of 5 and a last line at 100, second 104 is
    // refused and 105 passes. A clock set back gives a huge difference and passes too, and an
    // interval of 0 refuses nothing.
    if (now - last < static_cast<u32>(Cfg(key))) return false;
    last = now;
    return true;
}

constexpr u32 kSpeakerItemStatusLog = 6, kSpeakerItemSubReason = 193;

}  // namespace

void SSetChatClock(u64 (*clockMs)()) { g_clockMs = clockMs; }

void SWPlayerChater::Init(i32 ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_lastGlobal = m_lastLocal = m_lastMap = m_lastAny = 0;
    m_lastTyping = 0, m_typed = 0;
    m_spkItem = 0, m_spkKind = 0;
}

SPlayer* SWPlayerChater::Owner() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->IsValid() ? p : nullptr;
}

// The common exit for packed records. A packer that gives null or leaves the length at 0 ends here
// with 0, so callers hand its result on unchecked.
u32 SWPlayerChater::Send(const u8* rec, int len) const {
    SPlayer* p = Owner();
    if (!p || !rec || len <= 0) return 0;
    return p->SendMsgToClient(rec, static_cast<u32>(len), 0);
}

u32 SWPlayerChater::CanSend() const {
    SPlayer* p = Owner();
    if (!p) return 0;
    // An end of 0 bans nobody, as the clock is past it; an end of 1000 refuses second 1000 and
    // allows 1001.
    const u32 end = p->GetChatBanEnd();
    // The ban's last second still bans.
    return end != 0xFFFFFFFFu && NowSec() > end ? 1 : 0;
}

u32 SWPlayerChater::ChkChatTime(u32 room) {
    const u32 now = NowSec();
    // The interval across all rooms is tested first and stamped last. A line refused by either
    // interval leaves both stamps as they were, so retrying too early does not lengthen the wait.
    if (now - m_lastAny < static_cast<u32>(Cfg(PCV_PLAYER_CHAT_MININTERVAL))) return 0;
    bool ok = true;
    // A room that is none of these three keeps ok at true and is bound by the shared interval
    // alone.
    if (room == SCHAT_ROOM_LOCAL) ok = RoomInterval(now, m_lastLocal, PCV_PLAYER_CHAT_LOCALROOM_MININTERVAL);
    else if (room == SCHAT_ROOM_MAP) ok = RoomInterval(now, m_lastMap, PCV_PLAYER_CHAT_MAPROOM_MININTERVAL);
    else if (room == SCHAT_ROOM_GLOBAL) ok = RoomInterval(now, m_lastGlobal, PCV_PLAYER_CHAT_GLOBALROOM_MININTERVAL);
    if (!ok) return 0;
    m_lastAny = now;
    return 1;
}

u32 SWPlayerChater::ChkChatRoom(u32 room) const {
    SPlayer* p = Owner();
    if (!p) return 0;
    switch (room) {
        case SCHAT_ROOM_GLOBAL:
            // Both the center's shared switch and the level are needed; with the switch at 0 no
            // level is enough.
            return g_CShrData.GetComData(SCSD_CHAT_CHANNEL2) != 0 &&
                           p->GetLevel() >= Cfg(PCV_PLAYER_CHAT_MIN_LEVEL_IN_GLOBALROOM)
                       ? 1
                       : 0;
        case SCHAT_ROOM_MAP:
            return p->GetLevel() >= Cfg(PCV_PLAYER_CHAT_MIN_LEVEL_IN_MAPROOM) ? 1 : 0;
        case SCHAT_ROOM_TEAM:
            return p->GetTeamId() != 0 ? 1 : 0;
        case SCHAT_ROOM_SOCIAL: {
            SLeagueMgr* lm = SGetLeagueMgr();
            // The league must be known to the league manager and hold exactly 1 in attribute 8; no
            // manager, no league or another value refuses.
            const SLeagueObj* l = lm ? lm->FindLeague(p->GetLeague().GetLeagueUUIDStr()) : nullptr;
            return l && l->GetUnaryAttr(8) == 1 ? 1 : 0;
        }
        default:
            return 1;
    }
}

u32 SWPlayerChater::ChkCanChat(u32 room) {
    if (!CanSend()) return 0;
    // The times are stamped here, before the room is checked, so a line refused for its room still
    // starts the next interval.
    if (!ChkChatTime(room)) {
        SWorldSendChatMsg(m_owner, SCHAT_ERR_TOOFAST);
        return 0;
    }
    if (!ChkChatRoom(room)) {
        SWorldSendChatMsg(m_owner, SCHAT_ERR_PREVENT_SEND);
        return 0;
    }
    return 1;
}

u32 SWPlayerChater::ChkCanUseSpeaker() const {
    SPlayer* p = Owner();
    if (!p || !m_spkItem || (m_spkKind != 1 && m_spkKind != 2)) return 0;
    // The item may have left the bag or been locked since UseSpeaker stored its id, so it is
    // looked up again at the time of use.
    const SItem* it = p->GetItemList().SearchID(m_spkItem);
    return it && it->GetLockCount() <= 0 ? 1 : 0;
}

u32 SWPlayerChater::UseSpeaker(u32 itemId, u32 kind) {
    SPlayer* p = Owner();
    if (!p || !itemId || (kind != 1 && kind != 2) || !p->GetItemList().SearchID(itemId)) return 0;
    // The choice is stored before the client is told and stays stored even when the send gives 0.
    m_spkItem = itemId, m_spkKind = kind;
    return SPlayerClientCall("UseSpk").Val(static_cast<i32>(kind)).SendTo(p);
}

u32 SWPlayerChater::RmvSpeakerItem() {
    if (!ChkCanUseSpeaker()) return 0;
    SPlayer* p = Owner();
    p->AddStatus(static_cast<u32>(Cfg(PCV_PLAYER_COMMON_CHATWITHTOOL_BUFFID)));
    p->GetItemList().RemoveCount(m_spkItem, 1, kSpeakerItemStatusLog, kSpeakerItemSubReason);
    // A choice is good for one use. Without this reset, a stack with items left would pass
    // ChkCanUseSpeaker again with no new choice.
    CancelUseSpeaker();
    return 1;
}

void SWPlayerChater::ReqChatBySpeaker(const char* text) {
    SPlayer* p = Owner();
    if (!p || !text || !CanSend()) return;
    // Works from the item box and not from the choice made in UseSpeaker, which stays as it is.
    SItem* it = p->GetItemList().FindInItemBox(1, 294, 0, 0);
    if (!it || it->GetLockCount() > 0) return;
    // The speaker is spent once its line went; a line the center cannot get keeps it.
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!chat || !chat->ChatBySpeaker(p->GetPlayerId(), text)) return;
    p->AddStatus(static_cast<u32>(Cfg(PCV_PLAYER_COMMON_CHATWITHTOOL_BUFFID)));
    p->GetItemList().RemoveCount(it->GetID(), 1, kSpeakerItemStatusLog, kSpeakerItemSubReason);
}

u32 SWPlayerChater::SysMsg(const char* text, u32 msgIndex, u32 category, u32 flag) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!chat || !text) return 0;
    int len = 0;
    const u8* rec = chat->PackSysMsg(text, msgIndex, category, len, flag, 1);
    return Send(rec, len);
}

u32 SWPlayerChater::SysMsgID(u32 stringId, u32 msgIndex, u32 category, const char* t1, const char* t2,
                             const char* t3, const char* t4, u32 value, u32 showMs, i32 showType, i32 flag) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!chat) return 0;
    int len = 0;
    const u8* rec = chat->PackSysMsgID(stringId, msgIndex, category, len, t1, t2, t3, t4, value, showMs,
                                       static_cast<u32>(showType), static_cast<u32>(flag));
    return Send(rec, len);
}

u32 SWPlayerChater::ShowBanner(u32 stringId, u32 showSec, u32 value, const char* t1, const char* t2,
                               const char* t3, const char* t4, u32 byteA, u32 byteB) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!chat) return 0;
    int len = 0;
    const u8* rec = chat->PackShowBannerMsgID(len, stringId, showSec, value, t1, t2, t3, t4, byteA, byteB);
    return Send(rec, len);
}

u32 SWPlayerChater::SysMsgToPlayer(u32 stringId, u32 showMs, u32 value, u32 bannerValue, const char* t1,
                                   const char* t2, const char* t3, const char* t4, i32 byteA, i32 showType,
                                   i32 flag, u32 msgIndex, u32 category, i32 byteB) {
    if (showType < 0 || showType > 6) return 0;
    // A banner takes bannerValue in place of value, has no use for msgIndex, category or flag, and
    // counts whole seconds: 3500 ms becomes 3.
    if (showType == 3)
        return ShowBanner(stringId, showMs / 1000, bannerValue, t1, t2, t3, t4, static_cast<u32>(byteA),
                          static_cast<u32>(byteB));
    return SysMsgID(stringId, msgIndex, category, t1, t2, t3, t4, value, showMs, showType, flag);
}

u32 SWPlayerChater::HideBanner() { return SPlayerClientCall("HideBaner").SendTo(Owner()); }

u32 SWPlayerChater::PrivateMsg(const char* other, const char* text, u32 prof, u32 incoming, u32 gmFlag,
                               u32 offline, u32 time) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!chat) return 0;
    int len = 0;
    const u8* rec = chat->PackPrivateMsg(other, text, prof, incoming, gmFlag, offline, time, len);
    return Send(rec, len);
}

u32 SWPlayerChater::RoomMsg(const char* sender, u32 room, const char* text, u32 prof, u32 gmFlag) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!chat) return 0;
    int len = 0;
    const u8* rec = chat->PackRoomMsg(sender, gmFlag, prof, text, room, len, 0);
    return Send(rec, len);
}

u32 SWPlayerChater::RoomMsgID(const char* sender, u32 stringId, u32 value, u32 prof, u32 gmFlag) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!chat) return 0;
    int len = 0;
    const u8* rec = chat->PackRoomMsgID(sender, gmFlag, prof, value, stringId, len, 0);
    return Send(rec, len);
}

u32 SWPlayerChater::ProcessCenterTyping(const char* name, u32 state) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!chat) return 0;
    int len = 0;
    const u8* rec = chat->PackTypingMsg(name, state, len);
    return Send(rec, len);
}

void SWPlayerChater::ProcessClientTyping(const char* target, u32 state) {
    SPlayer* p = Owner();
    if (!p || !target) return;
    const u32 now = NowMs();
    // m_typed lets the first notice out whatever the clock reads. A dropped notice does not move
    // the stamp: after one at 1000, a try at 1499 is dropped and one at 1500 goes out.
    if (m_typed && now - m_lastTyping < 500) return;
    m_lastTyping = now, m_typed = 1;
    // Two head bytes, the player id at 2, the target name at 6 to 21, its end at 22 and the state
    // at 23 to 26, which makes 27.
    u8 m[27] = {4, 3};
    const u32 id = p->GetPlayerId();
    std::memcpy(m + 2, &id, 4);
    // A short name is padded with zeros, but one of 16 characters or more gets no end from
    // strncpy, so byte 22 is set by hand.
    std::strncpy(reinterpret_cast<char*>(m + 6), target, 16);
    m[22] = 0;
    std::memcpy(m + 23, &state, 4);
    SSendMsgToCenter(m, sizeof m);
}

// Goes out through the chat manager to the player's league rather than through Send to this
// client; the unnamed numbers are ignored.
void SWPlayerChater::LeagueMsgToPlayer(u32 stringId, u32 showMs, u32, u32, const char* t1, const char* t2,
                                       const char* t3, const char* t4, u32, u32) {
    SPlayer* p = Owner();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!p || !chat) return;
    const char* league = p->GetLeague().GetLeagueUUIDStr();
    SLeagueMgr* lm = SGetLeagueMgr();
    if (!league || !*league || !lm || !lm->FindLeague(league)) return;
    chat->SendSysMsgToLeagueMem(league, stringId, showMs, t1, t2, t3, t4, "", "", "");
}
