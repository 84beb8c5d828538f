// The world's chat relay and the packer of every chat and system-message record (first byte 0x7C) the world
// sends to its clients. It reads client family 17 (room chat, whispers, typing) and center family 5 (what the
// center routes back), delivers local, map and level chat itself and hands the rest to the center as world
// family 4. Everything runs on the owning world core's runner; a packed record lives in the module's buffer
// until the next pack on the same core, so callers send it at once.
#pragma once
#include <vector>

#include "core/content_text.h"
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "platform/base.h"

class SPlayer;
class SItem;
class SCreature;
class SRide;

// Chat rooms as the records carry them.
enum SChatRoom : u32 {
    SCHAT_ROOM_INVALID = 0,
    SCHAT_ROOM_SYS = 1,
    SCHAT_ROOM_GLOBAL = 2,
    SCHAT_ROOM_LOCAL = 3,
    SCHAT_ROOM_MAP = 4,
    SCHAT_ROOM_TEAM = 5,
    SCHAT_ROOM_LEVEL = 6,
    SCHAT_ROOM_SOCIAL = 7,
    SCHAT_ROOM_SPEAKER = 8,
    SCHAT_ROOM_COMBAT = 9,
};

// Chat errors shown to a sender.
enum SChatError : i32 { SCHAT_ERR_NONE = 0, SCHAT_ERR_PREVENT_SEND = 1, SCHAT_ERR_PREVENT_RECV = 2,
                        SCHAT_ERR_TOOFAST = 5, SCHAT_ERR_NOTONLINE = 6 };

// One item's link cut around its owner's player id: the link for owner o is head, o written by the row's own
// conversion, tail. The links of one item for many owners are then made by writing the id alone.
struct SItemLinkCut {
    char head[256] = {};
    char tail[256] = {};
    char spec[8] = {};  // the id's conversion, "%u" say
    u32 headLen = 0;
    u32 tailLen = 0;
    // The owner's id as the link writes it into out (room for kIdRoom bytes, not terminated); its length.
    static constexpr u32 kIdRoom = 128;
    u32 Id(u32 playerId, char* out) const;
};

class SWorldChatMgr : public IWorldLogicModule {
public:
    static constexpr int kPackRoom = 1024;
    static constexpr u32 kMaxText = 255;

    // Publishes the module as "ChatMgr"; 0 without a script state or when that fails.
    u32 Init() override;
    // Family 17: a message of 1 byte or less, or of a sub above 2, is dropped.
    void ProcessClientMsg(int index, const u8* msg, int len) override;
    // Family 5: subs above 7 and records shorter than their layout are dropped.
    void ProcessCenterMsg(const u8* msg, int len) override;

    // ---- pack operations: the record in the pack buffer with its length, or null (length 0) for a missing
    // text, a text of more than 255 characters, a zero name or room, or texts that do not fit 1024 bytes ----
    const u8* PackSysMsgID(u32 stringId, u32 index, u32 category, int& length, const char* t1, const char* t2,
                           const char* t3, const char* t4, u32 value, u32 showMs, u32 showType, u32 flag);
    const u8* PackSysMsg(const char* text, u32 index, u32 category, int& length, u32 flag, u32 showType);
    // What PackSysMsg puts before its text: its record is this head, the text and the text's NUL, so a caller
    // packing many texts may write them behind a head of its own. Any thread.
    static constexpr u32 kSysMsgHead = 6;
    static void PackSysMsgHead(u8 (&head)[kSysMsgHead], u32 index, u32 category, u32 flag, u32 showType);
    const u8* PackNpcTalkMsgID(u32 npcId, u32 stringId, int& length);
    const u8* PackNpcTalkMsg(u32 npcId, const char* text, int& length);
    const u8* PackRoomMsgID(const char* name, u32 gmFlag, u32 prof, u32 value, u32 stringId, int& length,
                            u32 extra);
    const u8* PackRollSysMsg(const char* name, u32 n19, u32 n20, u32 n24, u32 n28, int& length);
    const u8* PackRoomMsg(const char* name, u32 gmFlag, u32 prof, const char* text, u32 room, int& length,
                          u32 extra);
    // Kind 6; byte 19 (GM flag << 4) | offline, byte 20 (incoming << 4) | profession.
    const u8* PackPrivateMsg(const char* name, const char* text, u32 prof, u32 incoming, u32 gmFlag, u32 offline,
                             u32 time, int& length);
    const u8* PackShowBannerMsgID(int& length, u32 stringId, u32 showSec, u32 value, const char* t1,
                                  const char* t2, const char* t3, const char* t4, u32 byteA, u32 byteB);
    // Kind 8, 20 bytes.
    const u8* PackTypingMsg(const char* name, u32 state, int& length);
    const u8* PackLgSysMsgID(u32 stringId, int& length, u32 showMs, u32 showType, const char* const texts[7]);

    // ---- messages to this world's players; a pool index that holds no valid player gets nothing ----
    void SysMsgIdTo(i32 index, u32 stringId, u32 msgIndex, u32 category, u32 flag);
    void SysMsgTo(i32 index, const char* text, u32 msgIndex, u32 category, u32 flag);
    // Kind 1 to every valid player; the record's message index is always 4 and its show type 1.
    void SysMsgToAll(const char* text, u32 msgIndex, u32 category, u32 flag);
    void SysMsgIdToAll(u32 stringId, u32 msgIndex, u32 category, u32 flag);
    void ShowBannerToAll(u32 stringId, u32 showSec, u32 value, const char* t1, const char* t2, const char* t3,
                         const char* t4, u32 byteA, u32 byteB);
    // Show types 0, 1, 2, 4, 5 send kind 0, 3 a banner of showMs / 1000 seconds, any other nothing.
    void GMsg(u32 stringId, u32 showMs, u32 bannerValue, const char* t1, const char* t2, const char* t3,
              const char* t4, i32 byteA, i32 byteB, u32 value, i32 showType, i32 flag);
    void SysMsgToMap(i32 mapIndex, const char* text, u32 msgIndex, u32 category);
    void SysMsgIdToMap(i32 mapIndex, u32 stringId, u32 msgIndex, u32 category);
    void ShowBannerToMap(i32 mapIndex, u32 stringId, u32 showMs, u32 bannerValue, const char* t1, const char* t2,
                         const char* t3, const char* t4, i32 byteA, i32 showType, i32 flag, u32 value, i32 byteB);
    void HideBannerToMap(i32 mapIndex);
    // Kind 10 to the members on this world of a league it knows, for show types 0, 1, 2, 4 and 5.
    void LgMsg(const char* leagueId, u32 stringId, u32 showMs, i32 showType, const char* t1, const char* t2,
               const char* t3, const char* t4, const char* t5, const char* t6, const char* t7);

    // ---- requests to the center (world family 4 and named calls); a lost send loses the chat ----
    // "CChatMgr:GlobalMsg": every world runs GMsg.
    void GlobalMsg(u32 stringId, u32 showMs, u32 value, u32 bannerValue, const char* t1, const char* t2,
                   const char* t3, const char* t4, i32 byteA, i32 showType, i32 flag, i32 byteB);
    // Sub 0 / sub 1; a text of more than 255 characters is not sent.
    // 1 when the line was queued for the center.
    u32 ReqChatInRoom(u32 playerId, const char* text, u32 room, u32 extra);
    void ReqPrivateChat(u32 playerId, const char* target, const char* text);
    u32 ChatBySpeaker(u32 playerId, const char* text) { return ReqChatInRoom(playerId, text, SCHAT_ROOM_SPEAKER, 1); }
    void SysMsgToCenter(const char* text, u32 msgIndex, u32 category);
    void SysMsgIdToCenter(u32 stringId, u32 msgIndex, u32 category);
    void SendSysMsgToLeagueMem(const char* leagueId, u32 stringId, u32 showMs, const char* t1, const char* t2,
                               const char* t3, const char* t4, const char* t5, const char* t6, const char* t7);

    // The chat text filter: the world applies none.
    u32 FilterText(const char*) const { return 1; }
    // Chat link texts, each between two 0xFF delimiters, valid until the next link text on this core; "" for
    // a missing player, item, pet or mount. Item: row 2520 with its template, owner, id and the colour of row
    // 2643 + its colour; pet: row 2521 with owner, id, template, the colour of row 2644 + its quality and its
    // name; mount: row 2859 like the pet with the colour of row 2643 + its colour.
    const char* GetItemLinkStr(SPlayer* owner, SItem* item);
    // The item's link cut around its owner's id; 0 for a missing item, or a row that does not cut cleanly
    // (its conversions not matching the values, a link that could be cut short): such links are made whole.
    u32 CutItemLink(SItem* item, SItemLinkCut& cut);
    const char* GetCreatureLinkStr(SPlayer* owner, SCreature* pet);
    const char* GetRideLinkStr(SPlayer* owner, SRide* ride);
    // Row 2521 for a pet template (owner and id 0, the colour of row 2644); "" for a template id below 1.
    const char* GetCreatureLinkStrByTmpId(i32 templateId);
    // Format row 2825 with (0xFF, the profession of the player of that name on this world or 100, name,
    // 0xFF); "" for an empty name.
    const char* GetPlayerLinkStr(const char* name);
    // The same for a player on this world at hand, without looking the name up.
    const char* GetPlayerLinkStrOf(SPlayer* p);

private:
    // Sends the packed record to every valid player of the world who may receive chat.
    void SendToAll(const u8* rec, int len);
    void SendToMap(i32 mapIndex, const u8* rec, int len);
    void ChatInRoom(SPlayer& p, u32 room, const char* text);

    void OnCenterGlobal(const u8* m, int len);
    void OnCenterPrivate(const u8* m, int len);
    void OnCenterSys(const u8* m, int len);
    void OnCenterTyping(const u8* m, int len);
    void OnCenterSpeaker(const u8* m, int len);
    void ProcessCenterTeamChat(const u8* m, int len);
    // Center family 5 subs 5 and 6: league chat and a league system message to the league's members here.
    void ProcessCenterLeagueChat(const u8* m, int len);
    void ProcessCenterSysLeagueChat(const u8* m, int len);

    template <size_t N>
    const char* Link(u32 row, const SContentArg (&args)[N]);

    // A player's link as last made for its pool slot, with the row text, profession and name it came from.
    struct SPlayerLink {
        u32 made = 0;
        i32 prof = 0;
        char name[17] = {};
        char fmt[47] = {};
        char link[96] = {};
    };

    u8 m_pack[kPackRoom] = {};
    char m_link[512] = {};
    std::vector<SPlayerLink> m_playerLinks;
};

// Chat error (0..6) to the player of that pool index as a system message of the chat errors' string row.
void SWorldSendChatMsg(i32 index, i32 error);

// The calling world core's module, null elsewhere.
SWorldChatMgr* SGetWorldChatMgr();
