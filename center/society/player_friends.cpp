#include "center/society/player_friends.h"

#include <algorithm>
#include <cstring>

#include "center/society/frd_intimity.h"

void SFriendGroup::SetGroupName(const char* name) {
    std::memset(m_name, 0, sizeof m_name);
    if (name) std::strncpy(m_name, name, kFriendGroupNameMax);
}

void SFriendGroup::RemoveMember(const char* name) {
    if (!name) return;
    auto it = std::find(m_members.begin(), m_members.end(), name);
    if (it != m_members.end()) m_members.erase(it);
}

namespace {
u32 BadGroupName(const char* name) {
    const u32 n = SFriendNameLen(name);
    return n < 1 || n > kFriendGroupNameMax ? 1 : 0;
}
u32 IsFixedGroup(u32 id) { return id >= kFriendGroupDefault && id <= kFriendGroupContact ? 1 : 0; }
}  // namespace

u32 SPlayerFriends::CanCreateGroup(const char* name) {
    if (BadGroupName(name)) return friend_groupname_wrongrule;
    if (m_groups.size() >= kFriendGroupMax) return friend_group_exceedmax;
    if (FindGroup(name)) return friend_group_alreadyexist;
    return 0;
}

u32 SPlayerFriends::CreateGroup(const char* name, u32& outId, u32 wantedId) {
    outId = 0;
    if (u32 err = CanCreateGroup(name)) return err;
    const u32 id = wantedId ? wantedId : GenGroupID();
    m_groups[id].Init(id, name);
    outId = id;
    return 0;
}

u32 SPlayerFriends::CanDestroyGroup(u32 id) {
    SFriendGroup* g = FindGroup(id);
    if (!g) return friend_group_notexist;
    if (g->GetMemberCnt()) return friend_group_notempty;
    if (IsFixedGroup(id)) return friend_op_failed;
    return 0;
}

u32 SPlayerFriends::DestroyGroup(u32 id) {
    if (u32 err = CanDestroyGroup(id)) return err;
    m_groups.erase(id);
    return 0;
}

u32 SPlayerFriends::CanAddFriend(const char* name, u32 group) {
    if (!SFriendNameLen(name)) return friend_player_notexist;
    if (SFriendInfo* f = FindFriend(name); f && f->group == group) {
        if (group == kFriendGroupDefault) return f->appellation ? static_cast<u32>(frined_already_exist) : 0u;
        return group == kFriendGroupBlack ? friend_already_black : friend_op_failed;
    }
    SFriendGroup* g = FindGroup(group);
    if (!g) return friend_group_notexist;
    if (group == kFriendGroupDefault && g->GetMemberCnt() >= kFriendDefaultMax) return friend_limit_reached;
    if (group == kFriendGroupBlack && g->GetMemberCnt() >= kFriendBlackMax) return friend_num_exceed_max;
    return 0;
}

u32 SPlayerFriends::AddFriend(const char* name, u32 group, u32& existed, const SFriendRtInfo* rt) {
    existed = 0;
    if (u32 err = CanAddFriend(name, group)) return err;
    if (FindFriend(name)) {
        existed = 1;
        return ChgGroup(name, group);
    }
    SFriendGroup* g = FindGroup(group);
    if (!g) return friend_group_notexist;
    g->AddMember(name);
    SFriendInfo& f = m_friends[name];
    f = SFriendInfo{};
    if (rt) static_cast<SFriendRtInfo&>(f) = *rt;
    f.group = group;
    f.blocked = group == kFriendGroupBlack ? 1 : 0;
    return 0;
}

u32 SPlayerFriends::ChgGroup(const char* name, u32 group) {
    if (!SFriendNameLen(name)) return friend_player_notexist;
    SFriendInfo* f = FindFriend(name);
    if (!f) return friend_not_added;
    SFriendGroup* from = FindGroup(f->group);
    SFriendGroup* to = FindGroup(group);
    if (!from || !to) return friend_group_notexist;
    from->RemoveMember(name);
    to->AddMember(name);
    if (group == kFriendGroupBlack) f->blocked = 1;
    else if (f->group == kFriendGroupBlack) f->blocked = 0;
    f->group = group;
    return 0;
}

u32 SPlayerFriends::CanRenameGroup(u32 id, const char* name) {
    if (IsFixedGroup(id)) return friend_op_failed;
    if (!SFriendNameLen(name) || SFriendNameLen(name) > kFriendGroupNameMax) return friend_groupname_wrongrule;
    SFriendGroup* g = FindGroup(id);
    if (!g) return friend_group_notexist;
    if (std::strcmp(g->GetName(), name) == 0) return friend_groupname_chgsame;
    return 0;
}

u32 SPlayerFriends::RenameGroup(u32 id, const char* name) {
    if (u32 err = CanRenameGroup(id, name)) return err;
    FindGroup(id)->SetGroupName(name);
    return 0;
}

u32 SPlayerFriends::CanRemoveFriend(const char* name) { return FindFriend(name) ? 0u : static_cast<u32>(friend_not_added); }

u32 SPlayerFriends::RemoveFriend(const char* name) {
    if (u32 err = CanRemoveFriend(name)) return err;
    auto it = m_friends.find(name);
    SFriendGroup* g = FindGroup(it->second.group);
    if (!g) return friend_not_added;
    g->RemoveMember(name);
    if (m_cursor == it) ++m_cursor;
    m_friends.erase(it);
    return 0;
}

u32 SPlayerFriends::CanTransToFrd(const char* name) { return CanRemoveFriend(name); }
u32 SPlayerFriends::CanSummonFrd(const char* name) { return CanRemoveFriend(name); }
u32 SPlayerFriends::CanDoImtAction(const char* name) { return CanRemoveFriend(name); }

u32 SPlayerFriends::GenGroupID() {
    u32 id = m_groupCounter + 1;
    // A wrap from the largest value gives 5: ids 0..3 are never handed out.
    if (id <= kFriendGroupContact) id += 5;
    m_groupCounter = id;
    return id;
}

SFriendGroup* SPlayerFriends::FindGroup(u32 id) {
    if (!id) return nullptr;
    auto it = m_groups.find(id);
    return it == m_groups.end() ? nullptr : &it->second;
}

SFriendGroup* SPlayerFriends::FindGroup(const char* name) {
    if (!SFriendNameLen(name)) return nullptr;
    for (auto& [id, g] : m_groups)
        if (std::strcmp(g.GetName(), name) == 0) return &g;
    return nullptr;
}

SFriendInfo* SPlayerFriends::FindFriend(const char* name) {
    if (!SFriendNameLen(name)) return nullptr;
    auto it = m_friends.find(name);
    return it == m_friends.end() ? nullptr : &it->second;
}

u32 SPlayerFriends::GetFriendCnt() {
    SFriendGroup* g = FindGroup(kFriendGroupDefault);
    return g ? g->GetMemberCnt() : 0;
}

const char* SPlayerFriends::CircleIter(SFriendInfo*& out) {
    out = nullptr;
    if (m_cursor == m_friends.end()) m_cursor = m_friends.begin();
    else ++m_cursor;
    if (m_cursor == m_friends.end()) return nullptr;
    out = &m_cursor->second;
    return m_cursor->first.c_str();
}

u32 SPlayerFriends::HasCouple() const {
    for (const auto& [name, f] : m_friends)
        if (f.intimity && (f.intimity->appellation == 4 || f.intimity->appellation == 5)) return 1;
    return 0;
}

u32 SPlayerFriends::IsAppendRelation(const char* name, u32 mask) {
    SFriendInfo* f = FindFriend(name);
    return f && (f->relations & mask) ? 1 : 0;
}

u32 SPlayerFriends::IsMsgPrevent(const char* name) {
    SFriendInfo* f = FindFriend(name);
    if (!f) return m_refuseStrangers ? 1 : 0;
    if (!m_refuseStrangers || f->group == kFriendGroupDefault) return f->blocked;
    return 1;
}

void SPlayerFriends::Clear() {
    m_friends.clear();
    m_groups.clear();
    m_cursor = m_friends.end();
}
