// The one record form of a pet (the "Creature" block, the pet view, stalls and mixing) and the block's header.
// Integers are little-endian and unaligned, texts zero-padded. Plain functions; any thread.
#pragma once
#include "platform/base.h"

class SCreatureList;

// The block header as read; older versions leave the later fields at their defaults.
struct SCreatureDBDataHeaderV2 {
    u32 version = 2;
    u16 count = 0;
    i16 curIdx = -1;
    u8 curState = 0;
    u8 extendNum = 0;
    u32 spiritStatus = 0;
    u32 coolDownEnd = 0;
};

// A pet's record, version 1 (175 bytes); a version 0 record (158 bytes) lacks the fields from expiry on.
struct SCreatureTransferDataV1 {
    static constexpr u32 kSize = 175;
    static constexpr u32 kSizeV0 = 158;
    u16 version = 1;
    char uuid[51] = {};
    u16 templateId = 0;
    u8 type = 0, sex = 0;
    i32 baseExtra = 0;
    u8 fitMul = 0;
    i32 genius = 0, growth = 0;
    u8 character = 0, guardType = 0;
    i32 lifetime = 0;
    u16 level = 0;
    i64 exp = 0;
    i32 fit = 0, loyal = 0;
    u8 manualIdx = 0, mixTimes = 0;
    u32 skills[9] = {};
    u32 npcTemplate = 0;
    u8 baseP[6] = {};
    char name[17] = {};
    u32 overdate = 0;
    u8 bind = 0;
    i32 unbindCnt = 0;
    u32 specialFlag = 0;
};

class SCreatureTransHelper {
public:
    static constexpr u32 kHeaderSize = 26;
    // 26 bytes of version 2; 0 when room is below that.
    static u32 SaveCreatureHeader(const SCreatureDBDataHeaderV2& header, u8* buffer, u32 room);
    // A header of that version or older: the bytes used, 0 when too short. Versions 0 and 1 take the spirit
    // status from the pet settings.
    static u32 LoadCreatureHeaderV0(const u8* data, u32 length, SCreatureDBDataHeaderV2& header);
    static u32 LoadCreatureHeaderV1(const u8* data, u32 length, SCreatureDBDataHeaderV2& header);
    static u32 LoadCreatureHeaderV2(const u8* data, u32 length, SCreatureDBDataHeaderV2& header);
    // 175 bytes; 0 when room is below that.
    static u32 SaveCreatureTransferData(const SCreatureTransferDataV1& record, u8* buffer, u32 room);
    // A record (version 0 when its first u16 is 0): the bytes used, 0 when too short.
    static u32 LoadCreatureTransferDataV0(const u8* data, u32 length, SCreatureTransferDataV1& record);
    static u32 LoadCreatureTransferDataV1(const u8* data, u32 length, SCreatureTransferDataV1& record);
    // The whole block of a list: its length, 0 when it does not fit in room.
    static u32 SaveAllCreatureData(const SCreatureList& list, u8* buffer, u32 room);
    // Fills the list from a block: the bytes used, 0 on the first failure (the pets read before stay).
    static u32 LoadAllCreatureData(SCreatureList& list, const u8* data, u32 length);
};
