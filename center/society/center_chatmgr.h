// The center end of the chat road: it reads the worlds' chat (world family 4: room chat, whispers, system
// messages, typing notices), finds the players and teams concerned among the online players and sends center
// family 5 records to the worlds that deliver them. Whispers to a role that is not online are stored as offline
// operations; room chat is logged at spy level 1 and above. Scripts reach it as "CChatMgr". Center runner only.
#pragma once
#include <map>
#include <string>

#include "center/cplayer_link/cplayer_link.h"
#include "core/logic_module.h"
#include "platform/logic_uuid.h"
#include "platform/base.h"

class SCTeam;

class SCenterChatMgr : public ICenterLogicModule {
public:
    static constexpr u32 kMaxText = 256;  // the largest text with its terminating byte

    // Publishes the module as "CChatMgr", registers ChkClean every second, opens the global room (shared slot
    // 2 := 1) and sets the spy level to 1; 0 without a script state or when a registration fails.
    u32 Init() override;
    // Family 4 subs 0-3, each length-checked before it is read; anything else is dropped.
    void ProcessWorldMsg(u32 worldId, const u8* msg, int len) override;
    void ChkClean() {}

    // ---- script and center operations ----
    void ChgSpyLv(i32 level) { m_spyLv = level; }
    i32 GetSpyLv() const { return m_spyLv; }
    // "ChatMgr:ShowBannerToAll" with these values to every world; 1.
    u32 ShowBannerToAll(u32 stringId, u32 showSec, u32 value, const char* t1, const char* t2, const char* t3,
                        const char* t4, i32 byteA, i32 byteB);
    // "ChatMgr:GMsg" with these values, in this order, to every world.
    void GlobalMsg(u32 stringId, u32 showMs, u32 bannerValue, const char* t1, const char* t2, const char* t3,
                   const char* t4, i32 byteA, i32 byteB, u32 value, i32 showType, i32 flag);
    // GlobalMsg here and, on a cross-server host, "CChatMgr:GlobalMsg" to every child server.
    void CrossSvrMsg(u32 stringId, u32 showMs, u32 bannerValue, const char* t1, const char* t2, const char* t3,
                     const char* t4, i32 byteA, i32 byteB, u32 value, i32 showType, i32 flag);
    // "ChatMgr:LgMsg" with these values to every world, for a formal league only (state 1); nothing for an
    // unknown league.
    void LeagueMsg(const char* leagueId, u32 stringId, u32 showMs, i32 showType, const char* t1, const char* t2,
                   const char* t3, const char* t4, const char* t5, const char* t6, const char* t7);
    void LeagueMsg(const SLUUID& league, u32 stringId, u32 showMs, i32 showType, const char* t1, const char* t2,
                   const char* t3, const char* t4, const char* t5, const char* t6, const char* t7) {
        LeagueMsg(league.Text(), stringId, showMs, showType, t1, t2, t3, t4, t5, t6, t7);
    }
    // The text to the online player of that role name through the player's chat part, straight to its world.
    void SysMsgToPlayer(const char* roleName, const char* text, u32 index, u32 category, u32 flag);
    // "CChatMgr:SysMsgToPlayer" to that child server.
    void SysMsgToChildSvrPlayer(i32 child, const char* roleName, const char* text, u32 index, u32 category,
                                u32 flag);
    // One family 5 sub 3 record for every player of every world; a text of 2..256 bytes with its end.
    void SysMsgToAll(const char* text, u32 index, u32 category);
    void SysMsgIDToAll(u32 stringId, u32 index, u32 category);
    // One record per member on worlds 1..64; 0 for a null team or a text that cannot be packed.
    u32 SysMsgToTeam(SCTeam* team, const char* text, u32 index, u32 category);
    u32 SysMsgIDToTeam(SCTeam* team, u32 stringId, u32 index, u32 category);
    // Family 5 sub 6 to every world; 0 for an empty league id or a text that cannot be packed.
    u32 SysMsgToLeague(const char* leagueId, const char* text, u32 index, u32 category);
    // Row 2825 with (0xFF, the online player's profession or 100, the name, 0xFF); "" for an empty name. Valid
    // until the next call.
    const char* GetPlayerLinkStr(const char* roleName);

    // ---- whispers ----
    // Stores a whisper to a role that is not online ("AddOfflineOp"); nothing on a cross-server host. Its
    // context carries, after the receiver's name, the number of the kept line (TakeOflEcho): the whole line does
    // not fit into what the database layer hands back.
    void ReqSendOflMsg(ICPlayer* sender, const char* receiver, const char* text);
    // The line of a stored whisper kept for its sender's echo, by the number of its context, and forgotten;
    // "" when none is kept (the oldest go beyond kMaxOflEchoes). Center core.
    std::string TakeOflEcho(u32 key);
    static constexpr u32 kMaxOflEchoes = 256;
    // The sender's own copy of its whisper to other.
    void ToSenderP2PMsg(ICPlayer* sender, const char* other, const char* text, u32 otherProf);
    // A stored whisper handed to its receiver once online.
    void PrivateOflMsgTo(const char* senderName, ICPlayer* receiver, const char* text, u32 time);

private:
    void ProcessRoomChat(const u8* m, int len);
    void ProcessPrivateChat(const u8* m, int len);
    void ProcessSysChat(const u8* m, int len);
    void ProcessPrivateTyping(const u8* m, int len);
    void PrivateChat(ICPlayer* sender, const char* target, const char* text);
    void LogChat(ICPlayer* sender, u32 room, const char* text);
    // The sub 3 record for player id 0 with flag 0 into out; its length, 0 for a text outside 2..256 bytes.
    u32 PackSys(u8* out, u32 stringId, const char* text, u32 index, u32 category);
    u32 ToTeam(SCTeam* team, u8* rec, u32 len);

    i32 m_spyLv = 0;
    char m_link[512] = {};
    std::map<u32, std::string> m_oflEchoes;
    u32 m_oflEchoKey = 0;
};

// The center core's module; null elsewhere.
SCenterChatMgr* SGetCenterChatMgr();
