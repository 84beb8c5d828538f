// The ranking record the center and the worlds exchange (center family 12) and the worlds send their clients
// (family 0x82): 56 bytes, little-endian, with its packers.
#pragma once
#include <cstring>

#include "platform/base.h"

// One place of a ranking. Names are zero-terminated; the unused tail stays zero on the wire.
struct SRankingRecDescCom {
    u16 position = 0;         // from 1
    char name[17] = {};       // role name
    char league[17] = {};     // league name, empty when none
    u16 profession = 0;
    i16 small2 = 0;           // second small value
    u64 value = 0;            // the ranked value
    i16 small3 = 0;           // third small value
    u8 captain = 0;           // team-captain flag (instance rankings only)
};

constexpr u32 kRankRecBytes = 56;
constexpr u32 kRankCacheMax = 30;  // records a world caches and a center sends per ranking

// Writes the record's 56 bytes at p (the tail zeroed).
inline void SPackRankRec(u8* p, const SRankingRecDescCom& r) {
    std::memset(p, 0, kRankRecBytes);
    std::memcpy(p + 0, &r.position, 2);
    std::memcpy(p + 2, r.name, 16);
    std::memcpy(p + 19, r.league, 16);
    std::memcpy(p + 36, &r.profession, 2);
    std::memcpy(p + 38, &r.small2, 2);
    std::memcpy(p + 40, &r.value, 8);
    std::memcpy(p + 48, &r.small3, 2);
    p[50] = r.captain;
}

// Reads 56 bytes at p; the names are cut at 16 characters whatever the bytes hold.
inline SRankingRecDescCom SUnpackRankRec(const u8* p) {
    SRankingRecDescCom r;
    std::memcpy(&r.position, p + 0, 2);
    std::memcpy(r.name, p + 2, 16);
    std::memcpy(r.league, p + 19, 16);
    std::memcpy(&r.profession, p + 36, 2);
    std::memcpy(&r.small2, p + 38, 2);
    std::memcpy(&r.value, p + 40, 8);
    std::memcpy(&r.small3, p + 48, 2);
    r.captain = p[50];
    return r;
}
