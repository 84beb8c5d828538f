// The ranking records both sides read: the 56-byte entry of a ranking as the database rows, the world's rank
// cache, the center's rank family 12 and the client's rank messages carry it, and the sizes of family 12.
#pragma once
#include <cstddef>

#include "platform/base.h"

// One player's entry. Little-endian on the wire; the struct is its own wire form.
struct SRankingRecDescCom {
    u16 rank;          // position from 1 (dense in the instance rankings: equal times share it)
    char name[17];     // role name, zero-terminated
    char league[17];   // league name, zero-terminated, empty when none
    u16 prof;          // profession
    i16 extra;         // second small value (database column 6); 0 in the instance rankings
    u64 value;         // the ranked value (clear time in seconds in the instance rankings)
    i16 offset;        // third small value (database column 8): the rank offset in the instance rankings
    u8 captain;        // 1 when the player led its team (instance rankings only)
    u8 zero[5];
};
static_assert(sizeof(SRankingRecDescCom) == 56, "the ranking record is 56 bytes on the wire");
static_assert(offsetof(SRankingRecDescCom, league) == 19 && offsetof(SRankingRecDescCom, prof) == 36 &&
                  offsetof(SRankingRecDescCom, value) == 40 && offsetof(SRankingRecDescCom, offset) == 48 &&
                  offsetof(SRankingRecDescCom, captain) == 50,
              "ranking record layout");

// The copy of one entry handed out for the asking player.
using SRankRecInfo = SRankingRecDescCom;

// Center family 12 (the rank family): kinds and sizes.
constexpr u8 kRankFamily = 12;
constexpr u8 kRankMsgList = 0, kRankMsgBestTime = 1, kRankMsgFirstKill = 2, kRankMsgSelf = 3;
constexpr u32 kRankListHead = 19;       // kind 0: the head before n entries of 56 bytes
constexpr u32 kRankListMax = 30;        // kind 0: at most 30 entries
constexpr u32 kRankHolderHead = 18;     // kinds 1 and 2: the head before n entries of 24 bytes
constexpr u32 kRankHolderEntry = 24;    // {role name char[17]; 3 zero bytes; captain flag u32}
constexpr u32 kRankHolderMax = 5;       // kinds 1 and 2: at most 5 entries
constexpr u32 kRankSelfSize = 72;       // kind 3
