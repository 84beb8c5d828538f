/*
 * Keeps one player's friends and the named groups they are sorted into. A friend is held twice, as
 * an SFriendMap entry with its data and group id and as a name in that group's member list, so
 * adding, moving and removing must change both. The mutating calls run their checks before
 * touching anything and return 0 on success or an error code. SFriendMap puts entries in blocks
 * that do not move, orders them through an index of pointers sorted by name, and has a cursor that
 * CircleIter advances one friend per call.
 */
#include "center/society/player_friends.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "center/society/frd_intimity.h"

void SFriendGroup::SetGroupName(const char* name) {
    std::memset(m_name, 0, sizeof m_name);
    if (name) std::strncpy(m_name, name, kFriendGroupNameMax);
}

// Turns a name into a zero-padded key. Returns 0, with the key left blank, for a null, empty or
// overlong name; the length scan stops one byte past the limit, which is enough to tell that a
// name is too long.
u32 SFriendNameKey(const char* name, SFriendName& key) {
    std::memset(key.text, 0, sizeof key.text);
    const size_t n = name ? strnlen(name, kFriendNameMax + 1) : 0;
    if (n == 0 || n > kFriendNameMax) return 0;
    std::memcpy(key.text, name, n);
    return 1;
}

// Entries are reused in place without running a destructor.
static_assert(std::is_trivially_destructible_v<SFriendEntry> && std::is_trivially_copyable_v<SFriendEntry>);

// Does not look for duplicates: callers must know that the name is not in the group yet.
void SFriendGroup::AddMember(const char* name) {
    if (!name) return;
    SFriendName key;
    std::strncpy(key.text, name, kFriendNameMax);
    m_members.push_back(key);
}

void SFriendGroup::RemoveMember(const char* name) {
    SFriendName key;
    if (!SFriendNameKey(name, key)) return;
    auto it = std::find_if(m_members.begin(), m_members.end(),
                           [&](const SFriendName& m) { return SFriendNameCmp(m.text, key.text) == 0; });
    if (it != m_members.end()) m_members.erase(it);
}

// Binary search for the first entry not less than key, which is also where a new key belongs; the
// index size when all are smaller. The caller must still compare the names.
size_t SFriendMap::Lower(const SFriendName& key) const {
    auto it = std::lower_bound(m_index.begin(), m_index.end(), key.text,
                               [](const SFriendEntry* e, const char* k) { return SFriendNameCmp(e->name, k) < 0; });
    return static_cast<size_t>(it - m_index.begin());
}

SFriendEntry* SFriendMap::Find(const SFriendName& key) const {
    const size_t at = Lower(key);
    return at < m_index.size() && SFriendNameCmp(m_index[at]->name, key.text) == 0 ? m_index[at] : nullptr;
}

// Makes room for n more entries. With 3 erased and 2 fresh slots, Reserve(40) moves the 2 over,
// giving 5, and allocates 35; Reserve(1) with nothing spare allocates 32.
void SFriendMap::Reserve(u32 n) {
    if (Spare() >= n) return;
    // A new block of at least 32 entries; what the last one has left is kept with the erased ones.
    for (; m_fresh != m_freshEnd; ++m_fresh) m_free.push_back(reinterpret_cast<SFriendEntry*>(m_fresh));
    const size_t add = std::max<size_t>(n - m_free.size(), 32);
    m_fresh = m_blocks.emplace_back(new SSlot[add]).get();
    m_freshEnd = m_fresh + add;
    // Room for every spare slot, so filling them does not reallocate the index.
    m_index.reserve(m_index.size() + Spare());
}

// Returns a blank entry carrying the name, or null when the name is already present. The pointer
// stays good through later inserts, but once the friend is erased its slot goes to another.
SFriendEntry* SFriendMap::Insert(const SFriendName& key) {
    // Names that come in order (a stored list) append without a search.
    size_t at = m_index.size();
    if (!m_index.empty() && SFriendNameCmp(m_index.back()->name, key.text) >= 0) {
        at = Lower(key);
        // The last name is not less than key here, so Lower found a position inside the index.
        if (SFriendNameCmp(m_index[at]->name, key.text) == 0) return nullptr;
    }
    Reserve(1);
    void* slot = nullptr;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = m_fresh++;
    }
    // A copy of a blank entry is a few wide stores; making one afresh zeroes it twice.
    static const SFriendEntry kBlank{};
    SFriendEntry* e = new (slot) SFriendEntry(kBlank);
    std::memcpy(e->name, key.text, sizeof e->name);
    m_index.insert(m_index.begin() + static_cast<std::ptrdiff_t>(at), e);
    // Keeps the cursor on the same friend: at 2, an insert at position 1 moves it to 3.
    if (m_cursor != kAtEnd && at <= m_cursor) ++m_cursor;
    return e;
}

u32 SFriendMap::Erase(const SFriendName& key) {
    const size_t at = Lower(key);
    if (at >= m_index.size() || SFriendNameCmp(m_index[at]->name, key.text) != 0) return 0;
    m_free.push_back(m_index[at]);
    m_index.erase(m_index.begin() + static_cast<std::ptrdiff_t>(at));
    // On the erased friend the cursor now stands on the one after it.
    if (m_cursor != kAtEnd && at < m_cursor) --m_cursor;
    if (m_cursor != kAtEnd && m_cursor >= m_index.size()) m_cursor = kAtEnd;
    return 1;
}

// Keeps the blocks for reuse. The slots go back in reverse, so that popping from the end hands
// them out in the old name order.
void SFriendMap::Clear() {
    m_free.insert(m_free.end(), m_index.rbegin(), m_index.rend());
    m_index.clear();
    m_cursor = kAtEnd;
}

// Returns null once after the last friend, then starts over from the first; an empty map gives
// null on every call.
SFriendEntry* SFriendMap::Next() {
    m_cursor = m_cursor == kAtEnd ? 0 : m_cursor + 1;
    if (m_cursor >= m_index.size()) {
        m_cursor = kAtEnd;
        return nullptr;
    }
    return m_index[m_cursor];
}

namespace {
u32 BadGroupName(const char* name) {
    const u32 n = SFriendNameLen(name);
    return n < 1 || n > kFriendGroupNameMax ? 1 : 0;
}
u32 IsFixedGroup(u32 id) { return id >= kFriendGroupDefault && id <= kFriendGroupContact ? 1 : 0; }
}  // namespace

// The limit counts the fixed groups as well, and a duplicate is an exact match of the name.
u32 SPlayerFriends::CanCreateGroup(const char* name) {
    if (BadGroupName(name)) return friend_groupname_wrongrule;
    if (m_groups.size() >= kFriendGroupMax) return friend_group_exceedmax;
    if (FindGroup(name)) return friend_group_alreadyexist;
    return 0;
}

u32 SPlayerFriends::CreateGroup(const char* name, u32& outId, u32 wantedId) {
    outId = 0;
    if (u32 err = CanCreateGroup(name)) return err;
    // A nonzero wantedId is used as given and does not advance m_groupCounter.
    const u32 id = wantedId ? wantedId : GenGroupID();
    m_groups[id].Init(id, name);
    outId = id;
    return 0;
}

u32 SPlayerFriends::CanDestroyGroup(u32 id) {
    SFriendGroup* g = FindGroup(id);
    if (!g) return friend_group_notexist;
    // Tested before the fixed ids, so a fixed group with members reports friend_group_notempty.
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
    // No role has a longer name.
    if (!SFriendNameLen(name) || SFriendNameLen(name) > kFriendNameMax) return friend_player_notexist;
    // A friend already in the target group is answered before the size limits. In the default
    // group one without an appellation passes, so adding it again succeeds even when the group is
    // full.
    if (SFriendInfo* f = FindFriend(name); f && f->group == group) {
        if (group == kFriendGroupDefault) return f->appellation ? static_cast<u32>(frined_already_exist) : 0u;
        return group == kFriendGroupBlack ? friend_already_black : friend_op_failed;
    }
    SFriendGroup* g = FindGroup(group);
    if (!g) return friend_group_notexist;
    // Only the default and black groups are limited here; a count equal to the maximum already
    // refuses.
    if (group == kFriendGroupDefault && g->GetMemberCnt() >= kFriendDefaultMax) return friend_limit_reached;
    if (group == kFriendGroupBlack && g->GetMemberCnt() >= kFriendBlackMax) return friend_num_exceed_max;
    return 0;
}

u32 SPlayerFriends::AddFriend(const char* name, u32 group, u32& existed, const SFriendRtInfo* rt) {
    existed = 0;
    if (u32 err = CanAddFriend(name, group)) return err;
    // A known friend is moved, not inserted again; existed tells the caller which of the two
    // happened.
    if (FindFriend(name)) {
        existed = 1;
        return ChgGroup(name, group);
    }
    SFriendGroup* g = FindGroup(group);
    if (!g) return friend_group_notexist;
    SFriendName key;
    SFriendNameKey(name, key);
    SFriendEntry* e = m_friends.Insert(key);
    if (!e) return frined_already_exist;
    g->AddMember(key);
    SFriendInfo& f = e->info;
    // Copies only the SFriendRtInfo part; group and blocked are set after it.
    if (rt) static_cast<SFriendRtInfo&>(f) = *rt;
    f.group = group;
    f.blocked = group == kFriendGroupBlack ? 1 : 0;
    return 0;
}

// Applies no size limit itself; AddFriend has checked that through CanAddFriend. Moving to the
// same group puts the name at the end of its list.
u32 SPlayerFriends::ChgGroup(const char* name, u32 group) {
    if (!SFriendNameLen(name)) return friend_player_notexist;
    SFriendInfo* f = FindFriend(name);
    if (!f) return friend_not_added;
    SFriendGroup* from = FindGroup(f->group);
    SFriendGroup* to = FindGroup(group);
    // Both groups must exist before either list changes, or the friend would be left in no list.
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
    // A copy of the name, so it stays valid while the member and the entry are removed, even if
    // name points into one of them.
    SFriendName key;
    SFriendNameKey(name, key);
    SFriendGroup* g = FindGroup(m_friends.Find(key)->info.group);
    if (!g) return friend_not_added;
    g->RemoveMember(key.text);
    m_friends.Erase(key);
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
    // Id 0 means no group.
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
    SFriendName key;
    if (!SFriendNameKey(name, key)) return nullptr;
    SFriendEntry* e = m_friends.Find(key);
    return e ? &e->info : nullptr;
}

// Counts the default group only, not friends in other groups.
u32 SPlayerFriends::GetFriendCnt() {
    SFriendGroup* g = FindGroup(kFriendGroupDefault);
    return g ? g->GetMemberCnt() : 0;
}

// Gives the next friend's name and info, both null at the end of a round. The cursor lives in the
// map, so all callers share one round.
const char* SPlayerFriends::CircleIter(SFriendInfo*& out) {
    SFriendEntry* e = m_friends.Next();
    out = e ? &e->info : nullptr;
    return e ? e->name : nullptr;
}

u32 SPlayerFriends::HasCouple() const {
    for (const auto& [name, f] : m_friends)
        if (f.intimity && (f.intimity->appellation == 4 || f.intimity->appellation == 5)) return 1;
    return 0;
}

// One shared bit is enough: relations 6 with mask 2 gives 1; a mask of 0 gives 0.
u32 SPlayerFriends::IsAppendRelation(const char* name, u32 mask) {
    SFriendInfo* f = FindFriend(name);
    return f && (f->relations & mask) ? 1 : 0;
}

// Without m_refuseStrangers a friend's blocked flag decides and strangers pass. With it, strangers
// and friends outside the default group are refused.
u32 SPlayerFriends::IsMsgPrevent(const char* name) {
    SFriendInfo* f = FindFriend(name);
    if (!f) return m_refuseStrangers ? 1 : 0;
    if (!m_refuseStrangers || f->group == kFriendGroupDefault) return f->blocked;
    return 1;
}

// Drops the fixed groups too, so AddFriend fails with friend_group_notexist until groups are
// created again. m_groupCounter and m_refuseStrangers keep their values.
void SPlayerFriends::Clear() {
    m_friends.Clear();
    m_groups.clear();
}
