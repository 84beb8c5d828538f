/*
 * Keeps one player's friend list on the center. Load asks the database for the stored blob, and
 * OnLoaded unpacks it, marks the list loaded, tells the world and starts the reads of offline
 * messages and intimacy records. Edits are applied to the base class first, then passed to the
 * player's world and marked dirty for a later Save. Adding an offline stranger is split in two:
 * AddFriend starts a role lookup and OnRoleFindResult finishes it from the echoed context bytes.
 * Active does the timed work in small slices: friend states, summon expiry, offline messages and
 * the divorce delay.
 */
#include "center/society/cplayer_friends.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "center/cplayer_link/cplayer_link.h"
#include "center/login/login_calls.h"
#include "center/society/center_friendmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_society.h"
#include "center/society/frd_intimity.h"
#include "core/center_shrdata.h"
#include "core/cfg_list.h"
#include "core/ini_config.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "platform/utility.h"

namespace {

// While this is null, Now falls back to the system's Unix time. One clock serves every player's
// list.
SCPlayerFriends::SClockFn g_clock = nullptr;
u32 Now() { return g_clock ? g_clock() : static_cast<u32>(SUnixTimeStamp()); }

// playercfg.ini: PlayerCommonVar keys 74 invite expiry, 85 intimacy action cooldown; PlayerTreasureBowl key 3.
constexpr i32 kCfgCommon = 0, kCfgInviteExpire = 74, kCfgActCooldown = 85, kCfgTBowl = 3, kCfgTBowlLimit = 3;
// Seconds, compared with Unix times: 7 * 24 * 3600 = 604800, seven days.
constexpr u32 kDivorceDelay = 604800;
// A full batch of 20 takes three Active calls, 8 + 8 + 4, and the third one asks for the next
// batch.
constexpr u32 kMsgsPerSecond = 8, kMsgBatch = 20;
// The stored operation kind of a private message to an offline role.
constexpr u32 kOflPrivateMsg = 4;
// With 64 unexpired requests waiting, a new one pushes out the entry at the front of the
// container.
constexpr u32 kAddReqsMax = 64;

// Gives -1 while the player config is not available, so callers have to treat values of zero or
// less as "not set" where that matters.
i32 Cfg(i32 section, i32 key) {
    auto* cfg = SGetCoreCfgAs<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg);
    return cfg ? static_cast<i32>(cfg->GetInt(section, key)) : -1;
}

// A null or empty name counts as nobody, as does a center without a player directory. A non-null
// result means the player is online.
ICPlayer* ByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d && name && name[0] ? d->FindCPlayerByName(name) : nullptr;
}
ICPlayer* ById(u32 id) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d ? d->FindCPlayer(id) : nullptr;
}
// The friend list of another online player; null without one.
SCPlayerFriends* ListOf(ICPlayer* p) {
    SCPlayerSociety* s = SCPlayerSociety::Of(p);
    return s ? &s->GetFriends() : nullptr;
}
// Role data and offline operations go to the owner's own database index; the intimacy calls below
// pass -1 instead.
i32 DbIndex(ICPlayer* p) { return p->GetShrData().GetCenterShrIData(SPSC_DB_INDEX); }

// A "FrdMgr:" call to the world of `to`, parked while it changes worlds.
template <class... A>
void Call(ICPlayer* to, const char* name, A... args) {
    if (!to) return;
    u8 buf[8192];
    // A call that does not fit the buffer has length 0 and is not sent.
    if (u32 len = SBuildWorldCall(buf, sizeof buf, name, args...)) to->SendMsgToPlayerWorld(buf, len);
}

void Log(const char* role, const char* what, u32 a, u32 b) {
    char line[160];
    std::snprintf(line, sizeof line, "%s FriendsList %s (%u, %u)", role, what, a, b);
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 4);
}

// The friend-list context: [3][kind][u32 player id] and the kind's fields.
struct SFrdCtx {
    SProcContext c{3};
    // The kinds used here are 0 for the role lookup of AddFriend, 1 for one intimacy record, 2 for
    // offline messages, 4 for the treasure bowl and 5 for all intimacy records. The player id lets
    // the result find its way back to the right list.
    SFrdCtx(u8 kind, u32 playerId) {
        c.Put(kind);
        c.Put(playerId);
    }
    // The name takes a fixed 17 bytes, zero-filled, so whatever follows starts at offset 2 + 4 +
    // 17 = 23. OnRoleFindResult reads the group from there.
    SFrdCtx& Name(const char* s) {
        char f[17] = {};
        if (s) std::strncpy(f, s, 16);
        c.Put(f, sizeof f);
        return *this;
    }
};

SFrdEntry EntryOf(const char* name, const SFriendInfo& f) {
    SFrdEntry e;
    SStrPadCopy(e.name, name, 16);
    e.group = f.group;
    // Bit 4 carries the online flag and the bits below it the profession: profession 3 gives 0x13
    // online and 0x03 offline. The profession must stay below 16 to leave the flag readable.
    e.combined = static_cast<u8>(((f.online ? 1u : 0u) << 4) | (f.prof & 0xFFu));
    e.level = static_cast<u8>(f.level);
    e.mapTemplate = f.mapTemplate;
    e.appellation = static_cast<u8>(f.appellation);
    e.relations = f.relations;
    e.tbowl = f.tbowl;
    return e;
}

}  // namespace

void SCPlayerFriends::SetClock(SClockFn clock) { g_clock = clock; }

// Resets the session state but not the groups and friends, which Unit and OnLoaded clear. With
// m_loaded at 0, the edits that check it answer friend_op_sysbusy until the stored list is in.
void SCPlayerFriends::Init(ICPlayer* owner) {
    m_owner = owner;
    m_loaded = 0;
    m_summons.clear();
    m_summonCursor = 0;
    m_addReqs.clear();
    m_msgs.clear();
    m_msgCursor = 0;
    m_msgState = 0;
    m_divorceTime = 0;
}

// Does not save. Once m_loaded is 0 a Save writes nothing, so it has to come before this call.
void SCPlayerFriends::Unit() {
    Clear();
    m_summons.clear();
    m_addReqs.clear();
    m_msgs.clear();
    std::memset(m_feel, 0, sizeof m_feel);
    m_loaded = 0;
}

// A result of 1 means that the request was taken, not that the list is there; the data comes later
// through OnLoaded.
i32 SCPlayerFriends::Load(u8* ctx, u32 len) {
    if (!m_owner) return 0;
    char key[] = "FriendsList";
    return SDBGetRoleData(m_owner->GetRoleName(), key, ctx, len, DbIndex(m_owner)) ? 1 : 0;
}

// Gives back the group with exactly this id, making it if needed without going through
// CreateGroup, which picks the id itself. An existing group keeps its name.
SFriendGroup& SCPlayerFriends::ForceGroup(u32 id, const char* name) {
    if (SFriendGroup* g = FindGroup(id)) return *g;
    SFriendGroup& g = m_groups[id];
    g.Init(id, name);
    return g;
}

// Expects an emptied list. The head holds the version at byte 0, the feel text at 1, and the group
// and friend counts at 34 and 35; the group records follow, then the friend records. Null, empty
// or too short data leads to the default groups at the end.
void SCPlayerFriends::LoadFromBuff(const u8* data, u32 len) {
    const char* role = m_owner ? m_owner->GetRoleName() : "";
    SStringRes* res = SGetStringRes();
    if (data && len > 0 && len < kFriendsListHead) Log(role, "shorter than its head", len, kFriendsListHead);
    if (data && len >= kFriendsListHead) {
        std::memcpy(m_feel, data + 1, 32);
        m_feel[32] = 0;
        // Records of version 0 and 1 lack the treasure bowl byte at offset 75, so both the step
        // between records and the read of that byte depend on this choice.
        const u32 rec = data[0] < 2 ? kFriendsListRecV1 : kFriendsListRec;
        u32 g = data[34], f = data[35];
        // A count that passes the blob's length is cut to the whole records that fit, so nothing
        // is read beyond the data. The groups are cut first because the friend records start right
        // after them.
        if (kFriendsListHead + kFrdGroupRecSize * g > len) {
            Log(role, "groups pass its length", g, len);
            g = (len - kFriendsListHead) / kFrdGroupRecSize;
        }
        const u32 fs = kFriendsListHead + kFrdGroupRecSize * g;
        if (fs + rec * f > len) {
            Log(role, "friends pass its length", f, len);
            f = (len - fs) / rec;
        }
        // Both counts are one byte: at most 255 group records and 255 friend records.
        u32 storedIds[255], toIds[256];
        for (u32 i = 0; i < g; ++i) {
            const u8* gr = data + kFriendsListHead + kFrdGroupRecSize * i;
            char name[11] = {};
            std::memcpy(name, gr, 10);
            storedIds[i] = frd_wire::GetU32(gr + 11);
            toIds[i] = 0;
            if (!storedIds[i]) continue;
            SFriendGroup* to = nullptr;
            if (storedIds[i] <= kFriendGroupContact) {
                to = &ForceGroup(storedIds[i], name);
            } else {
                u32 id = 0;
                // The base version is called on purpose: m_loaded is still 0 here, so this class's
                // own CreateGroup would answer friend_op_sysbusy. The new id may differ from the
                // stored one, which is why toIds maps old to new.
                if (SPlayerFriends::CreateGroup(name, id, 0) == 0) to = FindGroup(id);
            }
            // A group that cannot come back gives its friends to the friends proper, so none is lost.
            if (!to) to = &ForceGroup(kFriendGroupDefault, res ? res->DefFriendGroupName(1) : "");
            toIds[i] = to->GetID();
        }
        // A friend record belongs to the first group record of its stored id (its bucket); those of none are
        // bucket g and join group 1. Friends are taken bucket by bucket, each bucket in stored order: that
        // order decides which of two records of one name stays, and the order of each group's members.
        u8 bucket[255];
        // One slot more than there can be group records, for bucket g, which collects friends
        // whose group is not found.
        u32 perBucket[256];
        std::fill_n(perBucket, g + 1, 0u);
        SFriendName names[255];
        u32 byName[255], named = 0, inOrder = 1;
        for (u32 j = 0; j < f; ++j) {
            const u8* r = data + fs + rec * j;
            const u32 stored = frd_wire::GetU32(r + 21);
            u32 i = 0;
            while (i < g && (!storedIds[i] || storedIds[i] != stored)) ++i;
            bucket[j] = static_cast<u8>(i);
            ++perBucket[i];
            // A record with an unusable name stays in the bucket count but out of byName. Its live
            // flag stays 0, so names[j] is not read later, and the reserved sizes are merely a
            // little high.
            if (!SFriendNameFrom(r, names[j])) continue;
            // Equal neighbours also count as out of order, so that duplicates go through the sort
            // and its tie rule.
            if (named && SFriendNameCmp(names[byName[named - 1]].text, names[j].text) >= 0) inOrder = 0;
            byName[named++] = j;
        }
        if (perBucket[g]) {
            Log(role, "friends without their group joined group 1", perBucket[g], 0);
            toIds[g] = ForceGroup(kFriendGroupDefault, res ? res->DefFriendGroupName(1) : "").GetID();
        }
        // Each group's member list grows once. Where buckets fold into one group, its members follow the
        // bucket order rather than the stored one.
        SFriendGroup* groupOf[256];
        u32 used[256], nUsed = 0, folded = 0;
        for (u32 b = 0; b <= g; ++b)
            if (perBucket[b]) used[nUsed++] = b;
        // Finds the buckets that ended in the same group. If buckets 0 and 2 both map to group 1
        // with 4 and 3 friends, the first reserves room for 7, the second reserves nothing, and
        // folded is set.
        for (u32 x = 0; x < nUsed; ++x) {
            const u32 b = used[x];
            groupOf[b] = FindGroup(toIds[b]);
            u32 n = 0, first = 1;
            for (u32 y = 0; y < nUsed; ++y) {
                if (toIds[used[y]] != toIds[b]) continue;
                if (y < x) first = 0;
                if (y != x) folded = 1;
                n += perBucket[used[y]];
            }
            if (first) groupOf[b]->ReserveMembers(groupOf[b]->GetMemberCnt() + n);
        }
        // The place of each record in the order friends are taken; a list this server saved (in name order,
        // one bucket per group) needs none.
        u32 rank[255];
        u8 order[255];
        // A counting sort by bucket. Records in buckets 1, 0, 1 give start {0, 1}, rank {1, 0, 2}
        // and order {1, 0, 2}: record 1 is taken first, then 0 and 2 in stored order. Both arrays
        // stay unset when neither condition holds, so they may be read only under inOrder == 0 or
        // folded.
        if (!inOrder || folded) {
            u32 start[256];
            for (u32 b = 0, at = 0; b <= g; at += perBucket[b], ++b) start[b] = at;
            for (u32 j = 0; j < f; ++j) {
                rank[j] = start[bucket[j]]++;
                order[rank[j]] = static_cast<u8>(j);
            }
        }
        if (!inOrder) {
            // Among records with one name, the lower rank comes first and wins the insert below;
            // the later ones are skipped.
            std::sort(byName, byName + named, [&](u32 x, u32 y) {
                const int c = SFriendNameCmp(names[x].text, names[y].text);
                return c < 0 || (c == 0 && rank[x] < rank[y]);
            });
        }
        u8 live[255] = {};
        ICPlayerDirectory* online = SGetCPlayerDirectory();
        m_friends.Reserve(named);
        for (u32 k = 0; k < named; ++k) {
            const u32 j = byName[k];
            SFriendEntry* e = m_friends.Insert(names[j]);
            if (!e) continue;  // a name taken earlier
            live[j] = 1;
            const u8* r = data + fs + rec * j;
            SFriendInfo& fi = e->info;
            fi.group = toIds[bucket[j]];
            // Blocking is not stored by itself; it follows from membership in the black group.
            fi.blocked = fi.group == kFriendGroupBlack ? 1 : 0;
            fi.prof = r[18];
            fi.level = r[19];
            // Both fields start equal, so Active does not report a freshly loaded count as a
            // change.
            fi.tbowl = fi.tbowlReported = rec == kFriendsListRec ? r[75] : 0;
            // Most friends have no intimacy record: their key stays the empty one.
            if (r[25]) {
                char key[SLUUID::kSize + 1] = {};
                std::memcpy(key, r + 25, SLUUID::kSize);
                fi.intimityKey = SLUUID(key);
            }
            // The stored online byte is ignored, since it may be outdated; the directory knows who
            // is online now.
            fi.online = online && online->FindCPlayerByName(e->name) ? 1 : 0;
        }
        // Members are added in a second pass because the first one ran in name order, which would
        // lose the stored order within groups. Without folding, plain stored order is enough, as
        // each group then has a single bucket.
        for (u32 k = 0; k < f; ++k) {
            const u32 j = folded ? order[k] : k;
            if (live[j]) groupOf[bucket[j]]->AddMember(names[j]);
        }
    }
    // A role with no stored groups starts with the default and the black group. The contact group
    // is ensured for everyone, because AddFriend refuses a contact without it.
    if (m_groups.empty()) {
        ForceGroup(kFriendGroupDefault, res ? res->DefFriendGroupName(1) : "");
        ForceGroup(kFriendGroupBlack, res ? res->DefFriendGroupName(2) : "");
    }
    ForceGroup(kFriendGroupContact, res ? res->DefFriendGroupName(3) : "");
}

// Takes one successful result and ignores repeats. After a failed read m_loaded stays 0, so Save
// does not overwrite the stored list with an empty one. A success without rows is a valid empty
// list.
i32 SCPlayerFriends::OnLoaded(IProcResult* r) {
    if (m_loaded || !r || r->GetExeCode() != 0 || r->GetRetCode() == 0) return 0;
    const unsigned char* data = nullptr;
    const u32 n = r->GetRowCount() > 0 ? r->GetData(0, 0, data) : 0;
    Clear();
    LoadFromBuff(data, data ? n : 0);
    m_loaded = 1;
    if (!m_owner) return 1;
    Call(m_owner, "FrdMgr:DBRdy", m_owner->GetPlayerId());
    LoadPrivateMsg();
    PublishCount();
    SFrdCtx ctx(5, m_owner->GetPlayerId());
    SDBGetAllFrdIntimity(m_owner->GetRoleName(), ctx.c.Data(), ctx.c.Size(), -1);
    return 1;
}

// Gives the number of bytes used, or 0 if not even the head fits. Offsets must match LoadFromBuff.
u32 SCPlayerFriends::SaveToBuff(u8* out, u32 cap) const {
    if (cap < kFriendsListHead) return 0;
    std::memset(out, 0, kFriendsListHead);
    // Version 2 tells the load that records include the byte at offset 75.
    out[0] = 2;
    std::memcpy(out + 1, m_feel, 32);
    u32 at = kFriendsListHead, g = 0, f = 0;
    for (const auto& [id, grp] : m_groups) {
        if (g == 255 || at + kFrdGroupRecSize > cap) break;
        frd_wire::PutText(out + at, 11, grp.GetName());
        frd_wire::PutU32(out + at + 11, id);
        at += kFrdGroupRecSize;
        ++g;
    }
    for (const auto& [name, fi] : m_friends) {
        // Recent contacts last for the session; their group is stored, its members are not.
        if (fi.group == kFriendGroupContact) continue;
        if (f == 255 || at + kFriendsListRec > cap) break;
        u8* r = out + at;
        std::memset(r, 0, kFriendsListRec);
        std::memcpy(r, name, sizeof name);  // already zero-padded to its 17 bytes
        r[17] = static_cast<u8>(fi.online);
        r[18] = static_cast<u8>(fi.prof);
        r[19] = static_cast<u8>(fi.level);
        r[20] = static_cast<u8>(fi.mapTemplate);
        frd_wire::PutU32(r + 21, fi.group);
        std::memcpy(r + 25, fi.intimityKey.Text(), 50);
        r[75] = static_cast<u8>(fi.tbowl);
        at += kFriendsListRec;
        ++f;
    }
    // The counts are written last because either loop may stop early, and they must match the
    // records really written.
    out[34] = static_cast<u8>(g);
    out[35] = static_cast<u8>(f);
    return at;
}

// A list that was not loaded reports success, as there is nothing to store. The buffer is static
// per thread to keep it off the stack.
i32 SCPlayerFriends::Save(u8* ctx, u32 len) {
    if (!m_loaded) return 1;
    if (!m_owner) return 0;
    static thread_local u8 buf[kFriendsListMax];
    const u32 n = SaveToBuff(buf, sizeof buf);
    return SDBSetRoleData(m_owner->GetRoleName(), "FriendsList", SBinary{buf, n}, ctx, len, DbIndex(m_owner)) ? 1 : 0;
}

void SCPlayerFriends::SetDirty() {
    if (m_owner) m_owner->SetDBDirtyFlag(SCP_DIRTY_FRIEND, 1);
}

void SCPlayerFriends::PublishCount() {
    if (m_owner) m_owner->GetShrData().ChgCenterShrIData(SPSC_FRIEND_NUM, static_cast<i32>(GetFriendCnt()));
}

// Counts the same friends that SaveToBuff writes, so a check against it keeps the saved count
// within its single byte.
u32 SCPlayerFriends::KeptFriendCnt() const {
    u32 n = 0;
    for (const auto& [name, f] : m_friends) n += f.group == kFriendGroupContact ? 0 : 1;
    return n;
}

void SCPlayerFriends::SendAdded(const char* name, const SFriendInfo& f) {
    if (!m_owner) return;
    u8 msg[kFrdAddSize] = {kFrdMsgFamily, kFrdMsgAdd};
    frd_wire::PutU32(msg + 2, m_owner->GetPlayerId());
    frd_wire::PutEntry(msg + 6, EntryOf(name, f));
    m_owner->SendMsgToPlayerWorld(msg, sizeof msg);
}

// Goes straight to the current world and is dropped without one, unlike the single updates sent
// through the player's link. The counts at 39 and 40 are filled in after the loops.
void SCPlayerFriends::SyncAllData() {
    if (!m_owner || !m_owner->GetWorldID()) return;
    static thread_local u8 msg[kFrdSyncBufSize];
    msg[0] = kFrdMsgFamily;
    msg[1] = kFrdMsgSyncAll;
    frd_wire::PutU32(msg + 2, m_owner->GetPlayerId());
    std::memcpy(msg + 6, m_feel, 32);
    msg[38] = 0;
    u32 at = kFrdSyncHead, g = 0, f = 0;
    for (const auto& [id, grp] : m_groups) {
        if (g == 255 || at + kFrdGroupRecSize > sizeof msg) break;
        frd_wire::PutText(msg + at, 11, grp.GetName());
        frd_wire::PutU32(msg + at + 11, id);
        at += kFrdGroupRecSize;
        ++g;
    }
    // The kept friends first, the recent contacts after them, as far as the one-byte count and the buffer go.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [name, fi] : m_friends) {
            // The first pass takes everyone outside the contact group, the second its members.
            // With 250 kept friends and 20 contacts, and room in the buffer, 5 contacts still go
            // out.
            if ((fi.group == kFriendGroupContact) != (pass == 1)) continue;
            if (f == 255 || at + kFrdEntrySize > sizeof msg) break;
            frd_wire::PutEntry(msg + at, EntryOf(name, fi));
            at += kFrdEntrySize;
            ++f;
        }
    }
    msg[39] = static_cast<u8>(g);
    msg[40] = static_cast<u8>(f);
    SSendMsgToWorld(m_owner->GetWorldID(), msg, static_cast<i32>(at));
}

void SCPlayerFriends::SyncFriendUpdate(const char* name, const SFriendInfo& fi) {
    if (!m_owner) return;
    u8 msg[kFrdUpdateSize] = {kFrdMsgFamily, kFrdMsgUpdate};
    frd_wire::PutU32(msg + 2, m_owner->GetPlayerId());
    u8 entry[kFrdEntrySize];
    frd_wire::PutEntry(entry, EntryOf(name, fi));
    std::memcpy(msg + 6, entry, 17);
    // Bytes 17 to 20 of the entry are left out. The 13 bytes after them land at 6 + 17 = 23, and
    // the contact flag follows at 36.
    std::memcpy(msg + 23, entry + 21, 13);
    msg[36] = static_cast<u8>(fi.contact);
    m_owner->SendMsgToPlayerWorld(msg, sizeof msg);
}

// An online player is added at once, an offline friend already listed just changes group, and an
// offline stranger needs a database lookup. The last case returns friend_op_wait, which is
// nonzero, so callers stop there as they do for an error.
u32 SCPlayerFriends::AddFriend(const char* name, u32 group, u32 appellation) {
    if (SIsCurSvrDataLimit()) return friend_op_failed;
    if (!m_loaded) return friend_op_sysbusy;
    if (group == kFriendGroupContact) {
        SFriendGroup* g = FindGroup(kFriendGroupContact);
        if (!g) return friend_group_notexist;
        if (g->GetMemberCnt() >= kFriendContactMax) {
            // The name is copied because the removal takes away the member it came from.
            std::string oldest = g->GetFirstMemName();
            RemoveFriend(oldest.c_str());
        }
    } else {
        // The blob and the full sync count friends in one byte.
        SFriendInfo* f = FindFriend(name);
        // Someone moving out of the contact group counts as new here, since contacts are not part
        // of the kept number.
        if ((!f || f->group == kFriendGroupContact) && KeptFriendCnt() >= kFriendsKeptMax) return friend_limit_reached;
    }
    ICPlayer* other = ByName(name);
    if (!other) {
        if (SFriendInfo* f = FindFriend(name)) {
            if (f->group == group) return frined_already_exist;
            const u32 err = ChgGroup(name, group);
            if (err) return err;
            if (m_owner) Call(m_owner, "FrdMgr:ChgGrp", m_owner->GetPlayerId(), name, group);
            if (group == kFriendGroupDefault || f->group == kFriendGroupDefault) PublishCount();
            SetDirty();
            return 0;
        }
        if (!m_owner || !SFriendNameLen(name)) return friend_player_notexist;
        SFrdCtx ctx(0, m_owner->GetPlayerId());
        ctx.Name(name).c.Put(group);
        SDBFindRoleInfo(name, ctx.c.Data(), ctx.c.Size(), DbIndex(m_owner));
        return friend_op_wait;
    }
    SFriendRtInfo rt;
    rt.online = 1;
    rt.prof = static_cast<u32>(other->GetShrData().GetWorldShrIData(SPSW_PROF));
    rt.level = static_cast<u32>(other->GetShrData().GetWorldShrIData(SPSW_LEVEL));
    rt.mapTemplate = other->GetWorldPos().mapId;
    if (group == kFriendGroupDefault) {
        rt.appellation = appellation;
        SFriendInfo* f = FindFriend(name);
        const i32 limit = m_owner ? m_owner->GetShrData().GetWorldShrIData(SPSW_FRIEND_LIMIT) : 0;
        // Applies just to someone entering the default group, not to a friend already in it. With
        // a limit of 50, a count of 49 lets one more in and 50 refuses. Without an owner the limit
        // is 0.
        if ((!f || f->group != kFriendGroupDefault) && static_cast<i32>(GetFriendCnt()) >= limit)
            return friend_limit_reached;
    }
    return AddLookedUp(name, group, rt);
}

// The common end of both ways to add. A friend who was listed already needs just the group change
// sent to the world; a new one needs the whole entry.
u32 SCPlayerFriends::AddLookedUp(const char* name, u32 group, const SFriendRtInfo& rt) {
    u32 existed = 0;
    const u32 err = SPlayerFriends::AddFriend(name, group, existed, &rt);
    if (err) return err;
    PublishCount();
    if (existed) {
        if (m_owner) Call(m_owner, "FrdMgr:ChgGrp", m_owner->GetPlayerId(), name, group);
    } else if (SFriendInfo* f = FindFriend(name)) {
        SendAdded(name, *f);
    }
    SetDirty();
    return 0;
}

void SCPlayerFriends::OnRoleFindResult(IProcResult* r) {
    u32 n = 0;
    const u8* ctx = r ? r->GetParam(n) : nullptr;
    // 27 bytes are the context of kind 0: 6 for the head, 17 for the name and 4 for the group.
    if (!ctx || n < 27 || !m_owner) return;
    char name[17] = {};
    std::memcpy(name, ctx + 6, 16);
    const u32 group = frd_wire::GetU32(ctx + 23);
    if (r->GetExeCode() != 0 || r->GetRowCount() != 1) return SCenterSendFriendMsg(m_owner, friend_player_notexist);
    SFriendRtInfo rt;
    i32 v = 0;
    // A result without these columns falls back to profession 5 and level 0.
    rt.prof = r->GetColCount() > 3 ? static_cast<u32>(r->GetData(0, 3, v)) : 5;
    rt.level = r->GetColCount() > 4 ? static_cast<u32>(r->GetData(0, 4, v)) : 0;
    // The stored name, as the database spells it.
    char stored[17] = {};
    if (r->GetData(0, 1, stored, sizeof stored) == 0) std::memcpy(stored, name, sizeof stored);
    // The request was answered with friend_op_wait long before, so an error now has to reach the
    // player as a message.
    if (const u32 err = AddLookedUp(stored, group, rt)) SCenterSendFriendMsg(m_owner, err);
}

// Adds the other player to the own list first and asks afterwards. A lookup still running returns
// friend_op_wait from AddFriend, so an offline player is not asked.
u32 SCPlayerFriends::ReqAddFrd(const char* name, u32 group) {
    if (m_owner && name && std::strcmp(name, m_owner->GetRoleName()) == 0) return friend_op_failed;
    if (u32 err = CanAddFriend(name, group)) return err;
    const u32 err = AddFriend(name, group, 0);
    if (err) return err;
    ICPlayer* other = ByName(name);
    if (other && group == kFriendGroupDefault && m_owner) {
        Call(other, "FrdMgr:OnReqAddFrd", other->GetPlayerId(), m_owner->GetRoleName());
        // Only an asked player can answer: keep the request until it is answered or expires.
        const u32 now = Now();
        for (auto it = m_addReqs.begin(); it != m_addReqs.end();) it = it->second <= now ? m_addReqs.erase(it) : ++it;
        if (m_addReqs.size() >= kAddReqsMax) m_addReqs.erase(m_addReqs.begin());
        // Without a usable setting a request lives 60 seconds: made at 1000, it expires at 1060,
        // still counts at 1059 and is gone at 1060.
        const i32 expire = Cfg(kCfgCommon, kCfgInviteExpire);
        m_addReqs[other->GetRoleName()] = now + static_cast<u32>(expire > 0 ? expire : 60);
    }
    return 0;
}

// With erase 0 this just looks, though an expired request is removed either way. With erase set, a
// live request can be used once.
u32 SCPlayerFriends::HasAddReq(const char* name, u32 erase) {
    auto it = name ? m_addReqs.find(name) : m_addReqs.end();
    if (it == m_addReqs.end()) return 0;
    const u32 live = it->second > Now() ? 1 : 0;
    if (erase || !live) m_addReqs.erase(it);
    return live;
}

// Runs on the list of the player who was asked, and needs the requester online. The own list goes
// first; if it refuses, the requester's list is left alone. A refusal by the player returns 0, not
// an error.
u32 SCPlayerFriends::ReplyReqAddFrd(u32 accept, const char* requester, u32 requesterGroup) {
    if (m_owner && requester && std::strcmp(requester, m_owner->GetRoleName()) == 0) return friend_op_failed;
    ICPlayer* other = ByName(requester);
    if (!other) return friend_player_offline;
    if (!accept) return 0;
    if (u32 err = AddFriend(requester, kFriendGroupDefault, 1)) return err;
    SCPlayerFriends* list = ListOf(other);
    return m_owner && list ? list->AddFriend(m_owner->GetRoleName(), requesterGroup, 1) : friend_op_failed;
}

u32 SCPlayerFriends::ReqAddContacter(const char* name) {
    if (!SFriendNameLen(name) || (m_owner && std::strcmp(name, m_owner->GetRoleName()) == 0)) return friend_op_failed;
    // Someone already listed keeps their group and just gets the contact flag. The flag is not
    // saved, so the list is not marked dirty.
    if (SFriendInfo* f = FindFriend(name)) {
        if (!f->contact) {
            f->contact = 1;
            SyncFriendUpdate(name, *f);
        }
        return 0;
    }
    return ReqAddFrd(name, kFriendGroupContact);
}

u32 SCPlayerFriends::ReqRmvFriend(const char* name) {
    if (!m_loaded) return friend_op_sysbusy;
    SFriendInfo* f = FindFriend(name);
    if (!f) return friend_op_failed;
    // Read before the removal, after which f no longer points to a valid entry.
    const u32 wasDefault = f->group == kFriendGroupDefault ? 1 : 0;
    const u32 err = RemoveFriend(name);
    if (!err && wasDefault) PublishCount();
    return err;
}

u32 SCPlayerFriends::RemoveFriend(const char* name) {
    if (SIsCurSvrDataLimit()) return friend_op_failed;
    if (SFriendInfo* f = FindFriend(name); f && f->intimityKey.Text()[0]) {
        // A copy, since DeleteIntimity empties the key in the entry while the manager still needs
        // it. Both players' lists drop their pointers before the manager removes the record, so
        // neither is left pointing at it.
        const SLUUID key = f->intimityKey;
        SDBDeleteFrdIntimity(key.Text(), nullptr, 0, -1);
        DeleteIntimity(name);
        if (m_owner)
            if (SCPlayerFriends* list = ListOf(ByName(name))) list->DeleteIntimity(m_owner->GetRoleName());
        if (SCenterFriendMgr* mgr = SGetCenterFriendMgr()) mgr->RmvIntimityImp(key);
    }
    // The caller's name may point into the entry about to be removed, and the world call needs it
    // afterwards.
    const std::string kept = name ? name : "";
    const u32 err = SPlayerFriends::RemoveFriend(name);
    if (err) return err;
    if (m_owner) Call(m_owner, "FrdMgr:RmvFrd", m_owner->GetPlayerId(), kept.c_str());
    SetDirty();
    return 0;
}

u32 SCPlayerFriends::CreateGroup(const char* name) {
    if (!m_loaded) return friend_op_sysbusy;
    u32 id = 0;
    if (u32 err = SPlayerFriends::CreateGroup(name, id, 0)) return err;
    // The world gets the name as the group holds it, not as the caller passed it.
    if (m_owner) Call(m_owner, "FrdMgr:CrtGrp", m_owner->GetPlayerId(), id, FindGroup(id)->GetName());
    SetDirty();
    return 0;
}

u32 SCPlayerFriends::DestroyGroup(u32 id) {
    if (!m_loaded) return friend_op_sysbusy;
    if (u32 err = SPlayerFriends::DestroyGroup(id)) return err;
    if (m_owner) Call(m_owner, "FrdMgr:DelGrp", m_owner->GetPlayerId(), id);
    SetDirty();
    return 0;
}

u32 SCPlayerFriends::RenameGroup(u32 id, const char* name) {
    if (!m_loaded) return friend_op_sysbusy;
    if (u32 err = SPlayerFriends::RenameGroup(id, name)) return err;
    if (m_owner) Call(m_owner, "FrdMgr:RenGrp", m_owner->GetPlayerId(), id, FindGroup(id)->GetName());
    SetDirty();
    return 0;
}

// Keeps at most 32 bytes; the cleared last byte ends the text. A null text empties it.
void SCPlayerFriends::SetFeel(const char* text) {
    std::memset(m_feel, 0, sizeof m_feel);
    if (text) std::strncpy(m_feel, text, 32);
    SetDirty();
}

// Does a fixed small amount per call, so a long list cannot hold up the server. Nothing runs
// before the list is loaded, and its rates assume one call a second.
void SCPlayerFriends::Active() {
    if (!m_loaded) return;
    const u32 now = Now();
    // 1. Three friends a second.
    for (int i = 0; i < 3; ++i) {
        SFriendInfo* f = nullptr;
        const char* name = CircleIter(f);
        if (!name) break;
        u32 changed = 0;
        if (ICPlayer* p = ByName(name)) {
            const SCWPlayerShrData& s = p->GetShrData();
            const u32 prof = static_cast<u32>(s.GetWorldShrIData(SPSW_PROF));
            const u32 level = static_cast<u32>(s.GetWorldShrIData(SPSW_LEVEL));
            const u32 map = p->GetWorldPos().mapId;
            if (!f->online || f->prof != prof || f->level != level || f->mapTemplate != map) changed = 1;
            f->online = 1, f->prof = prof, f->level = level, f->mapTemplate = map;
            const u16 bowl = static_cast<u16>(s.GetWorldShrIData(SPSW_TBOWL_COUNT));
            if (bowl != f->tbowl) f->tbowl = f->tbowlReported = bowl, changed = 1;
        } else {
            if (f->online) f->online = 0, changed = 1;
            // For an offline friend a count that differs from the last reported one is sent once;
            // then the two are equal again.
            if (f->tbowl != f->tbowlReported) f->tbowlReported = f->tbowl, changed = 1;
        }
        const u32 app = f->intimity ? f->intimity->appellation : 0;
        const u32 rel = f->intimity ? f->intimity->relations : 0;
        // Attaching or dropping an intimacy record sends no friend update itself. The difference
        // is noticed here and sent; a dropped record shows as 0 for both values.
        if (app != f->appellation || rel != f->relations) f->appellation = app, f->relations = rel, changed = 1;
        if (changed) SyncFriendUpdate(name, *f);
    }
    // 2. Three summon requests a second: the offline and the expired go.
    for (int i = 0; i < 3 && !m_summons.empty(); ++i) {
        // Continues after the last id looked at and wraps round: with ids 5, 9 and 12 and the
        // cursor at 9, it takes 12, then 5. The cursor is an id, not an iterator, so erasing its
        // entry does no harm.
        auto it = m_summons.upper_bound(m_summonCursor);
        if (it == m_summons.end()) it = m_summons.begin();
        m_summonCursor = it->first;
        if (!ById(it->first) || it->second < now) m_summons.erase(it);
    }
    // 3. Offline private messages, eight a second. Each leaves the store as it is delivered, so a logout
    // keeps the rest for the next login; the next batch is read on the same slot after the deletes.
    if (m_msgState == 2) {
        SCenterChatMgr* chat = SGetCenterChatMgr();
        for (u32 i = 0; i < kMsgsPerSecond && m_msgCursor < m_msgs.size(); ++i, ++m_msgCursor) {
            const SPrivateMsgBuff& m = m_msgs[m_msgCursor];
            // The delete is requested before the delivery, so a message is not shown while its
            // delete was refused. Leaving the loop here does not move the cursor, and the next
            // call tries the same message again.
            if (!m_owner ||
                !SDBDeleteOfflineOp(m.opId, nullptr, nullptr, static_cast<i32>(kOflPrivateMsg), nullptr, 0,
                                    DbIndex(m_owner)))
                break;
            if (chat) chat->PrivateOflMsgTo(m.sender, m_owner, m.text, m.time);
        }
        if (m_msgCursor >= m_msgs.size()) {
            m_msgs.clear();
            m_msgCursor = 0;
            LoadPrivateMsg();
        }
    }
    // 4. The divorce delay.
    if (SGetCenterComShrData(SCSD_NEW_DATA_ON) != 0 && m_divorceTime && now - m_divorceTime >= kDivorceDelay) {
        m_divorceTime = 0;
        if (m_owner) Call(m_owner, "FrdMgr:DoDivorce", m_owner->GetPlayerId());
    }
}

// State 1 means a batch was asked for, 2 that one is being delivered, and 3 that reading has
// ended. A refused query also ends in 3, and Active does not ask again from there.
void SCPlayerFriends::LoadPrivateMsg() {
    if (!m_owner) return;
    m_msgState = 1;
    SFrdCtx ctx(2, m_owner->GetPlayerId());
    if (!SDBQueryOfflineOp(m_owner->GetRoleName(), static_cast<int>(kOflPrivateMsg), static_cast<int>(kMsgBatch), 0, 0,
                           ctx.c.Data(), ctx.c.Size(), DbIndex(m_owner)))
        m_msgState = 3;
}

// An empty or failed batch is what ends the chain of reads.
void SCPlayerFriends::OnLoadPrivateMsg(IProcResult* r) {
    const u32 rows = r && r->GetExeCode() == 0 ? r->GetRowCount() : 0;
    m_msgs.clear();
    m_msgCursor = 0;
    if (rows == 0) {
        m_msgState = 3;
        return;
    }
    for (u32 i = 0; i < rows && i < kMsgBatch; ++i) {
        const unsigned char* blob = nullptr;
        const u32 n = r->GetData(i, 3, blob);
        SPrivateMsgBuff m;
        int id = -1;
        r->GetData(i, 0, id);
        m.opId = id;
        // The sender takes up to 16 bytes from offset 1 and the text up to 255 from offset 35. The
        // length checks let a short blob give a shorter or missing text instead of a read past its
        // end.
        if (blob && n > 1) std::memcpy(m.sender, blob + 1, std::min<u32>(16, n - 1));
        if (blob && n > 35) std::memcpy(m.text, blob + 35, std::min<u32>(255, n - 35));
        r->GetData(i, 4, m.time);
        m_msgs.push_back(m);
    }
    m_msgState = 2;
}

// Needs a listed friend with appellation 5 and no request to the same target still waiting.
// Without a configured expiry the request ends at the current second, and the sweep in Active
// removes it soon after.
u32 SCPlayerFriends::ReqSummon(ICPlayer* target) {
    if (!target) return friend_player_offline;
    SFriendInfo* f = FindFriend(target->GetRoleName());
    if (!f) return friend_not_added;
    if (GetAppellation(target->GetRoleName()) != 5) return friend_summon_needs_couple;
    if (m_summons.count(target->GetPlayerId())) return friend_op_failed;
    const i32 expire = Cfg(kCfgCommon, kCfgInviteExpire);
    m_summons[target->GetPlayerId()] = Now() + static_cast<u32>(expire > 0 ? expire : 0);
    if (m_owner) Call(target, "FrdMgr:OnReqSummon", target->GetPlayerId(), m_owner->GetRoleName(), m_owner->GetPlayerId());
    return 0;
}

// Does not look at the expiry time; a request counts until the sweep in Active removes it.
u32 SCPlayerFriends::IsReqSummonExist(u32 targetId, u32 erase) {
    auto it = m_summons.find(targetId);
    if (it == m_summons.end()) return 0;
    if (erase) m_summons.erase(it);
    return 1;
}

u32 SCPlayerFriends::ReqImtAction(const char* name) {
    if (m_owner && name && std::strcmp(name, m_owner->GetRoleName()) == 0) return friend_op_failed;
    if (u32 err = CanDoImtAction(name)) return err;
    const u32 app = GetAppellation(name);
    // Refuses 0 to 2, and 6, which GetAppellation gives for someone not on the list.
    if (app <= 2 || app == 6) return friend_op_failed;
    ICPlayer* other = ByName(name);
    if (!other) return friend_str_friendoffline;
    if (m_owner) Call(other, "FrdMgr:OnReqImtAction", other->GetPlayerId(), m_owner->GetRoleName(), m_owner->GetPlayerId());
    return 0;
}

// Runs for the player who was asked, who may answer much later, so the requester and the record
// are checked again.
u32 SCPlayerFriends::RecvReqImtAction(u32 accept, const char* requester, u32 requesterId) {
    if (!accept) return 0;
    if (m_owner && requester && std::strcmp(requester, m_owner->GetRoleName()) == 0) return friend_op_failed;
    if (!ById(requesterId)) return friend_str_friendoffline;
    SFriendInfo* f = FindFriend(requester);
    SFrdIntimityInfo* rec = f ? f->intimity : nullptr;
    if (!rec || rec->appellation < 3 || rec->appellation > 6) return friend_op_failed;
    const u32 now = Now();
    const i32 cd = Cfg(kCfgCommon, kCfgActCooldown);
    // The first action passes because its last time is 0. With a cooldown of 60 and an action at
    // 1000, 1059 is refused and 1060 allowed. A setting of zero or less turns the cooldown off.
    if (rec->lastActTime && cd > 0 && now - rec->lastActTime < static_cast<u32>(cd)) return friend_op_failed;
    rec->lastActTime = now;
    // Appellations 3 to 6 become action numbers 0 to 3, so 5 is sent as 2.
    if (m_owner) Call(m_owner, "FrdMgr:DoImtAction", m_owner->GetPlayerId(), requesterId, static_cast<i32>(rec->appellation) - 3);
    return 0;
}

u32 SCPlayerFriends::ReqTBowlFrd(const char* name) {
    if (SIsCurSvrDataLimit() || !m_owner || !SFriendNameLen(name) || std::strcmp(name, m_owner->GetRoleName()) == 0)
        return friend_op_failed;
    SFriendInfo* f = FindFriend(name);
    if (!f) return friend_op_failed;
    if (f->group != kFriendGroupDefault) return friend_not_added;
    const i32 limit = Cfg(kCfgTBowl, kCfgTBowlLimit);
    // The count can be checked early just for an online friend; the database call gets the limit
    // as well. A return of 0 means the request was taken, and the outcome comes back with context
    // kind 4.
    if (ICPlayer* p = ByName(name); p && p->GetShrData().GetWorldShrIData(SPSW_TBOWL_COUNT) >= limit) return friend_tbowl_full;
    SFrdCtx ctx(4, m_owner->GetPlayerId());
    ctx.Name(name);
    return SDBAddTreasureNum(m_owner->GetRoleName(), name, limit, 1, ctx.c.Data(), ctx.c.Size(), DbIndex(m_owner))
               ? 0u
               : static_cast<u32>(friend_op_failed);
}

// Publishes one number for the appellation and who asked for it: 1 gives 0, 4 gives 1 to 3 and 5
// gives 4 to 6, in the order nobody, the owner, the other. Appellation 5 asked for by the owner
// gives 5. Other appellations leave the published value as it was, while the divorce time is
// replaced in every case, 0 cancelling it.
void SCPlayerFriends::OnAppellationChg(u32 appellation, u32 time, const char* requester) {
    if (m_owner) {
        const u32 none = !requester || !requester[0];
        const u32 mine = !none && std::strcmp(requester, m_owner->GetRoleName()) == 0;
        i32 v = -1;
        if (appellation == 1) v = 0;
        else if (appellation == 4) v = none ? 1 : mine ? 2 : 3;
        else if (appellation == 5) v = none ? 4 : mine ? 5 : 6;
        if (v >= 0) m_owner->GetShrData().ChgCenterShrIData(SPSC_APPELLATION, v);
    }
    m_divorceTime = time;
}

// For someone not listed, the key comes back empty and the record null. The record is handed out
// as a plain pointer, so it must not be kept past its removal.
void SCPlayerFriends::GetIntimityInfo(const char* name, SLUUID& key, SFrdIntimityInfo*& rec) {
    SFriendInfo* f = FindFriend(name);
    key = f ? f->intimityKey : SLUUID();
    rec = f ? f->intimity : nullptr;
}

// The list stores the key but merely points to the record; after a login the pointer has to be set
// again from the loaded intimacy data.
void SCPlayerFriends::CreateIntimity(const char* name, const SLUUID& key, SFrdIntimityInfo* rec) {
    if (SFriendInfo* f = FindFriend(name)) {
        f->intimityKey = key;
        f->intimity = rec;
        SetDirty();
    }
}

// Detaches the record from this side without freeing it or touching the database; RemoveFriend
// does the rest.
void SCPlayerFriends::DeleteIntimity(const char* name) {
    if (SFriendInfo* f = FindFriend(name)) {
        f->intimityKey = SLUUID();
        f->intimity = nullptr;
        SetDirty();
    }
}

// 6 stands for "not on the list" and 0 for a friend without an intimacy record, so callers can
// tell the two apart.
u32 SCPlayerFriends::GetAppellation(const char* name) {
    SFriendInfo* f = FindFriend(name);
    if (!f) return 6;
    return f->intimity ? f->intimity->appellation : 0;
}

void SCPlayerFriends::LoadIntimity(const char* name, const SLUUID& key) {
    if (!m_owner) return;
    SFrdCtx ctx(1, m_owner->GetPlayerId());
    // The key follows the name at offset 23, so the result carries both the friend and the record
    // it was asked for.
    ctx.Name(name).c.Put(key.Text(), SLUUID::kSize);
    SDBGetFrdIntimity(key.Text(), ctx.c.Data(), ctx.c.Size(), -1);
}
