// The chat part of one world player: whether the player may chat (ban, intervals, room conditions), the
// speaker item that pays for speaker chat, typing notices, and the chat records sent to this player's own
// client. A plain member of the player object, bound with Init(pool index) and released with Unit(); it runs
// on the owning world's runner. Nothing of it is saved.
#pragma once
#include "platform/base.h"

class SPlayer;

class SWPlayerChater {
public:
    void Init(i32 ownerPoolIndex);
    void Unit() { m_owner = -1; }

    // False for a ban for ever (0xFFFFFFFF), else whether the clock is past the ban end.
    u32 CanSend() const;
    // Every player receives chat.
    u32 CanRecv() const { return 1; }
    // The intervals; an acceptance stamps the times.
    u32 ChkChatTime(u32 room);
    // The room's conditions (global switch and level, map level, team, formal league).
    u32 ChkChatRoom(u32 room) const;
    // Ban (silent), intervals (too fast), room (prevent send); whispers check room 0.
    u32 ChkCanChat(u32 room);
    u32 ChkCanUseSpeaker() const;

    // The chosen speaker; 0 for an invalid player, item 0, a kind other than 1 or 2 or an item not held, else
    // the result of sending the client "UseSpk".
    u32 UseSpeaker(u32 itemId, u32 kind);
    void CancelUseSpeaker() { m_spkItem = 0, m_spkKind = 0; }
    u32 GetSpeakerKind() const { return m_spkKind; }
    // Spends the chosen speaker: the status, one item; 1 when spent.
    u32 RmvSpeakerItem();
    // Speaker chat with the first small speaker of the bag (genre 1, detail 294): a banned player, no such
    // item, a locked one or a failed removal send nothing; no chat interval applies.
    void ReqChatBySpeaker(const char* text);

    // ---- records to this player's client; 0 when nothing was sent ----
    u32 SysMsg(const char* text, u32 msgIndex, u32 category, u32 flag);
    u32 SysMsgID(u32 stringId, u32 msgIndex, u32 category, const char* t1, const char* t2, const char* t3,
                 const char* t4, u32 value, u32 showMs, i32 showType, i32 flag);
    u32 ShowBanner(u32 stringId, u32 showSec, u32 value, const char* t1, const char* t2, const char* t3,
                   const char* t4, u32 byteA, u32 byteB);
    // Show type above 6 nothing; 3 a banner of showMs / 1000 seconds; else SysMsgID.
    u32 SysMsgToPlayer(u32 stringId, u32 showMs, u32 value, u32 bannerValue, const char* t1, const char* t2,
                       const char* t3, const char* t4, i32 byteA, i32 showType, i32 flag, u32 msgIndex,
                       u32 category, i32 byteB);
    u32 HideBanner();
    u32 PrivateMsg(const char* other, const char* text, u32 prof, u32 incoming, u32 gmFlag, u32 offline, u32 time);
    u32 RoomMsg(const char* sender, u32 room, const char* text, u32 prof, u32 gmFlag);
    u32 RoomMsgID(const char* sender, u32 stringId, u32 value, u32 prof, u32 gmFlag);
    u32 ProcessCenterTyping(const char* name, u32 state);

    // A typing notice to the center, at most one per 500 ms.
    void ProcessClientTyping(const char* target, u32 state);
    // "CChatMgr:LeagueMsg" for the player's league.
    void LeagueMsgToPlayer(u32 stringId, u32 showMs, u32, u32, const char* t1, const char* t2, const char* t3,
                           const char* t4, u32, u32);

private:
    SPlayer* Owner() const;
    u32 Send(const u8* rec, int len) const;

    i32 m_owner = -1;
    u32 m_lastGlobal = 0, m_lastLocal = 0, m_lastMap = 0, m_lastAny = 0;
    u32 m_lastTyping = 0;
    u32 m_typed = 0;
    u32 m_spkItem = 0, m_spkKind = 0;
};

// Sets the millisecond clock the chat intervals and typing read (null: the process clocks). Tests only.
void SSetChatClock(u64 (*clockMs)());
