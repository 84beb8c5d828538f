// The in-memory model of one player's friend list: named friends, each in exactly one group, a small runtime
// record per friend, and the groups. Every check and operation returns 0 or a friend message kind
// (SFriendStringResIdx). The checks and the operations that a center player's list extends are virtual, in a
// fixed slot order. No input or output of its own; center runner only.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "records/friend_defs.h"

struct SFrdIntimityInfo;

class SFriendGroup {
public:
    void Init(u32 id, const char* name) {
        m_id = id;
        SetGroupName(name);
        m_members.clear();
    }
    // Cut to 10 characters; null makes the name empty.
    void SetGroupName(const char* name);
    // Appends without a duplicate check; null is ignored.
    void AddMember(const char* name) {
        if (name) m_members.emplace_back(name);
    }
    // Removes the first equal name.
    void RemoveMember(const char* name);
    // The oldest member, or null.
    const char* GetFirstMemName() const { return m_members.empty() ? nullptr : m_members.front().c_str(); }
    void Unit() { m_members.clear(); }

    u32 GetID() const { return m_id; }
    const char* GetName() const { return m_name; }
    u32 GetMemberCnt() const { return static_cast<u32>(m_members.size()); }
    const std::vector<std::string>& Members() const { return m_members; }

private:
    std::vector<std::string> m_members;  // oldest first
    u32 m_id = 0;
    char m_name[11] = {};
};

// The runtime part of a friend; all zeros when unknown.
struct SFriendRtInfo {
    u32 online = 0;
    u32 prof = 0;  // the friend's world-shared int 1
    u32 level = 0;
    u32 mapTemplate = 0;
    u32 appellation = 0;
    u32 relations = 0;
    u32 contact = 0;
    u16 tbowl = 0;
    u16 tbowlReported = 0;
};

struct SFriendInfo : SFriendRtInfo {
    u32 blocked = 0;  // 1 exactly while in group 2
    u32 group = 0;
    SLUUID intimityKey;
    SFrdIntimityInfo* intimity = nullptr;  // owned by the center friend module
};

class SPlayerFriends {
public:
    typedef std::map<std::string, SFriendInfo> FriendMap;
    typedef std::map<u32, SFriendGroup> GroupMap;

    // Slots 1-14, in this order.
    virtual u32 CanCreateGroup(const char* name);
    // outId is 0 on failure; wantedId 0 takes a new id from GenGroupID.
    virtual u32 CreateGroup(const char* name, u32& outId, u32 wantedId);
    virtual u32 CanDestroyGroup(u32 id);
    virtual u32 DestroyGroup(u32 id);
    virtual u32 CanAddFriend(const char* name, u32 group);
    // existed is 1 when the name was a friend already (then it was moved); rt may be null.
    virtual u32 AddFriend(const char* name, u32 group, u32& existed, const SFriendRtInfo* rt);
    virtual u32 ChgGroup(const char* name, u32 group);
    virtual u32 CanRenameGroup(u32 id, const char* name);
    virtual u32 RenameGroup(u32 id, const char* name);
    virtual u32 CanRemoveFriend(const char* name);
    virtual u32 RemoveFriend(const char* name);
    virtual u32 CanTransToFrd(const char* name);
    virtual u32 CanSummonFrd(const char* name);
    virtual u32 CanDoImtAction(const char* name);

    u32 GenGroupID();
    // Null for id 0, an unknown id, or (by name) a null or empty name; by name the first in id order.
    SFriendGroup* FindGroup(u32 id);
    SFriendGroup* FindGroup(const char* name);
    SFriendInfo* FindFriend(const char* name);
    // Members of group 1.
    u32 GetFriendCnt();
    // The next friend of a round robin (its name, info in out); null once at the end of each round.
    const char* CircleIter(SFriendInfo*& out);
    // 1 when some friend's intimacy record is engaged or married (appellation 4 or 5).
    u32 HasCouple() const;
    u32 IsAppendRelation(const char* name, u32 mask);
    // Whether private messages from that name are refused.
    u32 IsMsgPrevent(const char* name);
    // Empties both maps and resets the cursor; the group counter and the refuse-strangers flag stay.
    void Clear();

    u32 GetRefuseStrangers() const { return m_refuseStrangers; }
    void SetRefuseStrangers(u32 on) { m_refuseStrangers = on; }
    const FriendMap& Friends() const { return m_friends; }
    const GroupMap& Groups() const { return m_groups; }
    u32 GetGroupCounter() const { return m_groupCounter; }

protected:
    FriendMap m_friends;
    GroupMap m_groups;
    FriendMap::iterator m_cursor = m_friends.end();
    u32 m_groupCounter = static_cast<u32>(-1000);
    u32 m_refuseStrangers = 0;
};

// A friend or group name as the model counts it: 0 for null.
inline u32 SFriendNameLen(const char* s) { return s ? static_cast<u32>(std::char_traits<char>::length(s)) : 0; }
