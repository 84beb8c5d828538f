// What the center's friend lists and the worlds' friend agents share: the friend groups, the result and message
// kinds, and the layouts of the family 7 messages the center writes for a world (all little-endian, unaligned).
// Header-only; any thread.
#pragma once
#include <cstring>

#include "platform/base.h"
#include "platform/utility.h"

// Fixed groups and limits.
enum : u32 {
    kFriendGroupDefault = 1,  // the friends proper
    kFriendGroupBlack = 2,    // the block list
    kFriendGroupContact = 3,  // recent contacts
    kFriendGroupMax = 6,
    kFriendGroupNameMax = 10,  // characters; the field is 11 bytes
    kFriendDefaultMax = 150,
    kFriendBlackMax = 100,
    kFriendContactMax = 100,
};

// Friend result and message kinds: 0 success, else the index of the friend system message that reports it.
enum SFriendStringResIdx : u32 {
    friend_op_sucess = 0,
    friend_op_failed = 1,
    friend_groupname_wrongrule = 2,
    friend_groupname_chgsame = 3,
    friend_group_alreadyexist = 4,
    friend_group_exceedmax = 5,
    friend_group_notexist = 6,
    friend_group_notempty = 7,
    frined_already_exist = 8,
    friend_num_exceed_max = 9,
    friend_player_notexist = 10,
    friend_not_added = 11,
    friend_op_wait = 12,
    friend_op_sysbusy = 13,
    friend_player_offline = 14,
    friend_res_15 = 15,
    friend_already_summoning = 16,
    friend_req_refused = 17,
    friend_summon_needs_couple = 18,
    friend_feel_too_long = 19,
    friend_couple_not_near = 20,
    friend_oflmsg_failed_2 = 21,
    friend_oflmsg_failed_3 = 22,
    friend_oflmsg_failed_4 = 23,
    friend_already_black = 24,
    friend_tbowl_25 = 25,
    friend_tbowl_full = 26,
    friend_tbowl_failed_3 = 27,
    friend_limit_reached = 28,
    friend_str_opresult_end = 29,
    friend_str_friendonline = 30,
    friend_str_friendoffline = 31,
    friend_str_enemy_around = 32,
    friend_str_enemy_leave = 33,
    friend_str_resnum = 34,
};

// Family 7, center to world.
enum : u8 { kFrdMsgFamily = 7, kFrdMsgSyncAll = 0, kFrdMsgAdd = 1, kFrdMsgUpdate = 2 };
constexpr u32 kFrdGroupRecSize = 15;   // char[11] name, u32 id
constexpr u32 kFrdEntrySize = 34;      // one friend record of the messages
constexpr u32 kFrdSyncHead = 41;       // [7][0][u32 id][feel 33][u8 G][u8 F]
constexpr u32 kFrdAddSize = 6 + kFrdEntrySize;  // 40
constexpr u32 kFrdUpdateSize = 37;
constexpr u32 kFrdSyncBufSize = 10331;

// One friend record of the messages, written field by field.
struct SFrdEntry {
    char name[17] = {};
    u32 group = 0;
    u8 combined = 0;  // online << 4 | profession
    u8 level = 0;
    u32 mapTemplate = 0;
    u8 appellation = 0;
    u32 relations = 0;
    u16 tbowl = 0;
};

namespace frd_wire {
inline void PutU16(u8* p, u16 v) { std::memcpy(p, &v, 2); }
inline void PutU32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
inline u16 GetU16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
inline u32 GetU32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
// Copies at most field - 1 bytes of text into a zeroed field.
inline void PutText(u8* p, u32 field, const char* text) {
    SStrPadCopy(reinterpret_cast<char*>(p), text, field - 1);
    p[field - 1] = 0;
}
// Writes a 34-byte record.
inline void PutEntry(u8* p, const SFrdEntry& e) {
    PutText(p, 17, e.name);
    PutU32(p + 17, e.group);
    p[21] = e.combined;
    p[22] = e.level;
    PutU32(p + 23, e.mapTemplate);
    p[27] = e.appellation;
    PutU32(p + 28, e.relations);
    PutU16(p + 32, e.tbowl);
}
// The length a kind-0 message of that many groups and friends must have.
inline u32 SyncAllSize(u32 groups, u32 friends) { return kFrdSyncHead + kFrdGroupRecSize * groups + kFrdEntrySize * friends; }
}  // namespace frd_wire
