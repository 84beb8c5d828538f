// A center player's friend list: the friend list model plus what ties it to one online player. It loads and
// saves the list as the role data "FriendsList", keeps each friend's runtime record current, tells the
// player's world of every change (family 7 and "FrdMgr:" calls), carries friend requests, the recent
// contacts, the links to the pairs' intimacy records, summons of a married partner, treasure-bowl help,
// the delivery of private messages that came while the player was offline, and the seven-day divorce delay.
// Operations return 0 or a friend message kind; 13 until the list is loaded. Center runner only.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "center/society/player_friends.h"
#include "platform/base.h"

class ICPlayer;
class IProcResult;

// "FriendsList": u8 version 2, char[33] feel text, u8 G, u8 F, G 15-byte groups, F 80-byte friends (75 bytes
// before version 2). At most 24140 bytes.
constexpr u32 kFriendsListMax = 24140;
constexpr u32 kFriendsListHead = 36;
constexpr u32 kFriendsListRec = 80, kFriendsListRecV1 = 75;
// At most this many friends outside the recent contacts: the blob's and the full sync's count is one byte.
constexpr u32 kFriendsKeptMax = 255;

struct SPrivateMsgBuff {
    char sender[17] = {};
    char text[256] = {};
    u32 time = 0;
    i32 opId = -1;  // its stored row, deleted once it is delivered
};

class SCPlayerFriends : public SPlayerFriends {
public:
    SCPlayerFriends() = default;
    SCPlayerFriends(const SCPlayerFriends&) = delete;
    SCPlayerFriends& operator=(const SCPlayerFriends&) = delete;

    void Init(ICPlayer* owner);
    void Unit();
    // Queues GetRoleData(role name, "FriendsList") with the caller's context; 1 when queued.
    i32 Load(u8* ctx, u32 len);
    // The "FriendsList" read; 1 when it loaded the list.
    i32 OnLoaded(IProcResult* result);
    // 1 without doing anything while not loaded; else whether SetRoleData was queued.
    i32 Save(u8* ctx, u32 len);
    void SetDirty();
    // Once a second.
    void Active();

    // The blob of the list as saved; its length (0 when cap is too small for the header).
    u32 SaveToBuff(u8* out, u32 cap) const;
    // Reads a stored blob into an empty list (only as far as its counts and length reach; logged when cut)
    // and adds the default groups; the online flags come from the players online now.
    void LoadFromBuff(const u8* data, u32 len);

    // ---- The center friend module's calls ----
    // The list's own forms stay callable beside the ones that also tell the players.
    using SPlayerFriends::AddFriend;
    using SPlayerFriends::CreateGroup;
    u32 ReqAddFrd(const char* name, u32 group);
    u32 ReplyReqAddFrd(u32 accept, const char* requester, u32 requesterGroup);
    u32 AddFriend(const char* name, u32 group, u32 appellation);
    u32 ReqRmvFriend(const char* name);
    u32 ReqAddContacter(const char* name);
    u32 CreateGroup(const char* name);
    u32 DestroyGroup(u32 id) override;
    u32 RenameGroup(u32 id, const char* name) override;
    u32 RemoveFriend(const char* name) override;
    u32 ReqSummon(ICPlayer* target);
    u32 IsReqSummonExist(u32 targetId, u32 erase);
    u32 ReqImtAction(const char* name);
    // accept 0 (a declined action): 0 without effect.
    u32 RecvReqImtAction(u32 accept, const char* requester, u32 requesterId);
    u32 ReqTBowlFrd(const char* name);
    // Family 7 kind 0 to the player's world (only while it has one).
    void SyncAllData();
    void FetchData() { SyncAllData(); }
    void SyncFriendUpdate(const char* name, const SFriendInfo& info);
    void SetFeel(const char* text);
    void SetDivorceTime(u32 t) { m_divorceTime = t; }
    void OnAppellationChg(u32 appellation, u32 time, const char* requester);
    // The friend's key and record (empty and null for a non-friend).
    void GetIntimityInfo(const char* name, SLUUID& key, SFrdIntimityInfo*& rec);
    void CreateIntimity(const char* name, const SLUUID& key, SFrdIntimityInfo* rec);
    void DeleteIntimity(const char* name);
    // 6 for a non-friend, 0 without a record, else the record's appellation.
    u32 GetAppellation(const char* name);
    void LoadIntimity(const char* name, const SLUUID& key);
    void OnRoleFindResult(IProcResult* result);
    void OnLoadPrivateMsg(IProcResult* result);

    // A friend request this player sent to that name and not yet answered (unexpired); erase drops it.
    u32 HasAddReq(const char* name, u32 erase);

    u32 IsLoaded() const { return m_loaded; }
    const char* GetFeel() const { return m_feel; }
    // The 33-byte friends-panel text (the feel text).
    const char* GetPanelText() const { return m_feel; }
    u32 GetDivorceTime() const { return m_divorceTime; }
    u32 GetMsgState() const { return m_msgState; }
    // Friends outside the recent contacts.
    u32 KeptFriendCnt() const;

    // The seconds clock (SUnixTimeStamp unless a test installs one; null restores).
    typedef u32 (*SClockFn)();
    static void SetClock(SClockFn clock);

private:
    void LoadPrivateMsg();
    void SendAdded(const char* name, const SFriendInfo& f);
    void PublishCount();
    // Adds from the database lookup (context kind 0).
    u32 AddLookedUp(const char* name, u32 group, const SFriendRtInfo& rt);
    SFriendGroup& ForceGroup(u32 id, const char* name);

    ICPlayer* m_owner = nullptr;
    u32 m_loaded = 0;
    char m_feel[33] = {};
    std::map<u32, u32> m_summons;  // summoned player id -> expiry
    u32 m_summonCursor = 0;
    std::map<std::string, u32> m_addReqs;  // asked name -> expiry
    std::vector<SPrivateMsgBuff> m_msgs;
    u32 m_msgCursor = 0;
    u32 m_msgState = 0;  // 0 none, 1 loading, 2 delivering, 3 none left
    u32 m_divorceTime = 0;
};
