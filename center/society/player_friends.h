// The in-memory model of one player's friend list: named friends, each in exactly one group, a small runtime
// record per friend, and the groups. Every check and operation returns 0 or a friend message kind
// (SFriendStringResIdx). The checks and the operations that a center player's list extends are virtual, in a
// fixed slot order. No input or output of its own; center runner only.
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "records/friend_defs.h"

struct SFrdIntimityInfo;

// A role name as the friend list keeps it: at most 16 characters, the rest of the field zero, so that two names
// compare as their 16 bytes (byte by byte, as unsigned bytes).
constexpr u32 kFriendNameMax = 16;
struct SFriendName {
    char text[kFriendNameMax + 1] = {};
};
// Fills key from a name; 0 (key empty) for null, empty or longer than a role name can be.
u32 SFriendNameKey(const char* name, SFriendName& key);
// Makes the first 16 bytes of a stored field a name: the bytes after its first zero become zero. Returns its length.
inline u32 SFriendNameFrom(const void* field, SFriendName& key) {
    u64 w[2];
    std::memcpy(w, field, 16);
    u32 len = 0;
    for (int i = 0; i < 2; ++i) {
        // The lowest zero byte of the word (the machine is little-endian), if any.
        const u64 zero = (w[i] - 0x0101010101010101ull) & ~w[i] & 0x8080808080808080ull;
        if (len != 8u * i) w[i] = 0;
        else if (zero) {
            const u32 at = static_cast<u32>(__builtin_ctzll(zero)) / 8;
            w[i] &= at ? ~0ull >> (64 - 8 * at) : 0;
            len += at;
        } else {
            len += 8;
        }
    }
    std::memcpy(key.text, w, 16);
    key.text[16] = 0;
    return len;
}
// The order of two zero-padded names: their first 16 bytes as unsigned bytes, as memcmp gives it.
inline int SFriendNameCmp(const char* a, const char* b) {
    u64 x[2], y[2];
    std::memcpy(x, a, 16);
    std::memcpy(y, b, 16);
    for (int i = 0; i < 2; ++i) {
        const u64 p = __builtin_bswap64(x[i]), q = __builtin_bswap64(y[i]);
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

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
    void AddMember(const char* name);
    void AddMember(const SFriendName& name) { m_members.push_back(name); }
    void ReserveMembers(u32 n) { m_members.reserve(n); }
    // Removes the first equal name.
    void RemoveMember(const char* name);
    // The oldest member, or null.
    const char* GetFirstMemName() const { return m_members.empty() ? nullptr : m_members.front().text; }
    void Unit() { m_members.clear(); }

    u32 GetID() const { return m_id; }
    const char* GetName() const { return m_name; }
    u32 GetMemberCnt() const { return static_cast<u32>(m_members.size()); }
    const std::vector<SFriendName>& Members() const { return m_members; }

private:
    std::vector<SFriendName> m_members;  // oldest first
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

struct SFriendEntry {
    char name[kFriendNameMax + 1] = {};
    SFriendInfo info;
};

// The friends by name, in name order. The entries come from blocks the map keeps (reused after Clear), so an
// entry's address holds until that friend is erased and a full list costs a few allocations, not one per
// friend. Iterates as SFriendEntry (name, info). Also keeps the round-robin cursor that CircleIter walks.
class SFriendMap {
public:
    class const_iterator {
    public:
        explicit const_iterator(SFriendEntry* const* p) : m_p(p) {}
        const SFriendEntry& operator*() const { return **m_p; }
        const SFriendEntry* operator->() const { return *m_p; }
        const_iterator& operator++() {
            ++m_p;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_p == o.m_p; }

    private:
        SFriendEntry* const* m_p;
    };

    SFriendMap() = default;
    SFriendMap(const SFriendMap&) = delete;
    SFriendMap& operator=(const SFriendMap&) = delete;

    size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }
    const_iterator begin() const { return const_iterator(m_index.data()); }
    const_iterator end() const { return const_iterator(m_index.data() + m_index.size()); }

    SFriendEntry* Find(const SFriendName& key) const;
    // A new zeroed entry under that name; null when the name is there already. Cheapest in name order.
    SFriendEntry* Insert(const SFriendName& key);
    // 0 when the name is not there. When the cursor stands on it, the cursor moves on to the next friend first.
    u32 Erase(const SFriendName& key);
    // Room for n more friends without another allocation.
    void Reserve(u32 n);
    void Clear();
    // The cursor's next friend; null once at the end (then it starts over).
    SFriendEntry* Next();

private:
    static constexpr size_t kAtEnd = static_cast<size_t>(-1);
    size_t Lower(const SFriendName& key) const;
    size_t Spare() const { return m_free.size() + static_cast<size_t>(m_freshEnd - m_fresh); }

    struct SSlot {
        alignas(SFriendEntry) unsigned char bytes[sizeof(SFriendEntry)];
    };
    std::vector<SFriendEntry*> m_index;  // by name
    std::vector<SFriendEntry*> m_free;   // erased entries
    std::vector<std::unique_ptr<SSlot[]>> m_blocks;
    SSlot* m_fresh = nullptr;  // the never used rest of the newest block
    SSlot* m_freshEnd = nullptr;
    size_t m_cursor = kAtEnd;
};

class SPlayerFriends {
public:
    typedef SFriendMap FriendMap;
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
    // Null also for a name longer than a role name can be (16 characters).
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
    u32 m_groupCounter = static_cast<u32>(-1000);
    u32 m_refuseStrangers = 0;
};

// A friend or group name as the model counts it: 0 for null.
inline u32 SFriendNameLen(const char* s) { return s ? static_cast<u32>(std::char_traits<char>::length(s)) : 0; }
