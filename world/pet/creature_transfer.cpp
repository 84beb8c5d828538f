/*
 * Converts pets and the pet list's header to and from the packed bytes kept in the database. A
 * saved list is one header followed by pet records back to back. Each loader returns the number of
 * bytes it used, or 0 on failure, and the next read starts after them. Newer loaders pass older
 * versions down to the older loader and then add their own fields, so old data still loads.
 * Offsets are written out by hand, so a save function and its loaders must change together.
 */
#include "world/pet/creature_transfer.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "world/pet/creature.h"
#include "world/pet/creature_cfg.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_mgr.h"
#include "world/player/player.h"

namespace {

template <class T>
void Put(u8* p, T v) {
    std::memcpy(p, &v, sizeof v);
}
template <class T>
T Get(const u8* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Stands in for the spirit status that old headers lack; a setting of zero or below gives 0.
u32 DefaultSpirit() {
    const i32 s = SCreatureCfgInt(SCCS_COMMON, creature_attr_spirit_status);
    return s > 0 ? static_cast<u32>(s) : 0;
}

}  // namespace

u32 SCreatureTransHelper::SaveCreatureHeader(const SCreatureDBDataHeaderV2& h, u8* b, u32 room) {
    if (!b || room < kHeaderSize) return 0;
    std::memset(b, 0, kHeaderSize);
    // Writes version 2 whatever h.version holds, since the layout below is the version 2 one.
    Put<u32>(b, 2);
    Put<u16>(b + 4, h.count);
    Put<i16>(b + 6, h.curIdx);
    b[8] = h.curState;
    b[9] = h.extendNum;
    Put<u32>(b + 10, h.spiritStatus);
    Put<u32>(b + 14, h.coolDownEnd);
    return kHeaderSize;
}

u32 SCreatureTransHelper::LoadCreatureHeaderV0(const u8* d, u32 len, SCreatureDBDataHeaderV2& h) {
    if (!d || len < 9) return 0;
    // Reads the nine bytes common to the three versions and fills the later fields with defaults.
    // It does not check the version, because the newer loaders call it for their own data too.
    h = SCreatureDBDataHeaderV2();
    h.version = Get<u32>(d);
    h.count = Get<u16>(d + 4);
    h.curIdx = Get<i16>(d + 6);
    h.curState = d[8];
    h.extendNum = 0;
    h.spiritStatus = DefaultSpirit();
    h.coolDownEnd = 0;
    return 9;
}

u32 SCreatureTransHelper::LoadCreatureHeaderV1(const u8* d, u32 len, SCreatureDBDataHeaderV2& h) {
    if (!d || len < 9) return 0;
    // Only the low 16 bits of the version word decide. Version 0 data ends after nine bytes, so
    // the tenth must not be taken as extendNum.
    if ((Get<u32>(d) & 0xFFFF) == 0) return LoadCreatureHeaderV0(d, len, h);
    if (len < 10 || !LoadCreatureHeaderV0(d, len, h)) return 0;
    h.extendNum = d[9];
    return 10;
}

u32 SCreatureTransHelper::LoadCreatureHeaderV2(const u8* d, u32 len, SCreatureDBDataHeaderV2& h) {
    if (!d || len < 9) return 0;
    const u32 v = Get<u32>(d) & 0xFFFF;
    // Versions 0 and 1 go down the chain, which returns 9 or 10, so the first pet record is then
    // read from the right place.
    if (v < 2) return LoadCreatureHeaderV1(d, len, h);
    if (len < kHeaderSize) return 0;
    // Its result needs no test: the length is already known to cover a full header. The default
    // spirit status it sets is replaced on the next line.
    LoadCreatureHeaderV1(d, len, h);
    h.spiritStatus = Get<u32>(d + 10);
    h.coolDownEnd = Get<u32>(d + 14);
    return kHeaderSize;
}

u32 SCreatureTransHelper::SaveCreatureTransferData(const SCreatureTransferDataV1& r, u8* b, u32 room) {
    if (!b || room < SCreatureTransferDataV1::kSize) return 0;
    std::memset(b, 0, SCreatureTransferDataV1::kSize);
    Put<u16>(b, r.version);
    // The uuid takes 50 bytes without a terminator, and the loader adds one. A longer field would
    // move each offset after it.
    std::memcpy(b + 2, r.uuid, 50);
    Put<u16>(b + 52, r.templateId);
    b[54] = r.type;
    b[55] = r.sex;
    Put<i32>(b + 56, r.baseExtra);
    b[60] = r.fitMul;
    Put<i32>(b + 61, r.genius);
    Put<i32>(b + 65, r.growth);
    b[69] = r.character;
    b[70] = r.guardType;
    Put<i32>(b + 71, r.lifetime);
    Put<u16>(b + 75, r.level);
    Put<i64>(b + 77, r.exp);
    Put<i32>(b + 85, r.fit);
    Put<i32>(b + 89, r.loyal);
    b[93] = r.manualIdx;
    b[94] = r.mixTimes;
    // Nine skills of four bytes fill 95 to 130, so skill 8 is at 127 and npcTemplate follows at
    // 131.
    for (u32 i = 0; i < 9; ++i) Put<u32>(b + 95 + 4 * i, r.skills[i]);
    Put<u32>(b + 131, r.npcTemplate);
    std::memcpy(b + 135, r.baseP, 6);
    std::memcpy(b + 141, r.name, 16);
    // Ends the 16 name bytes at 141 to 156. The fields after this byte exist only from version 1
    // on.
    b[157] = 0;
    Put<u32>(b + 158, r.overdate);
    b[162] = r.bind;
    Put<i32>(b + 163, r.unbindCnt);
    Put<u32>(b + 167, r.specialFlag);
    return SCreatureTransferDataV1::kSize;
}

u32 SCreatureTransHelper::LoadCreatureTransferDataV0(const u8* b, u32 len, SCreatureTransferDataV1& r) {
    if (!b || len < SCreatureTransferDataV1::kSizeV0) return 0;
    // Every field is written below, so the record is not cleared first: a block load reads hundreds.
    r.version = Get<u16>(b);
    std::memcpy(r.uuid, b + 2, 50);
    // The terminators are set here, so uuid and name can be used as C strings even if the stored
    // bytes fill their fields.
    r.uuid[50] = 0;
    r.templateId = Get<u16>(b + 52);
    r.type = b[54];
    r.sex = b[55];
    r.baseExtra = Get<i32>(b + 56);
    r.fitMul = b[60];
    r.genius = Get<i32>(b + 61);
    r.growth = Get<i32>(b + 65);
    r.character = b[69];
    r.guardType = b[70];
    r.lifetime = Get<i32>(b + 71);
    r.level = Get<u16>(b + 75);
    r.exp = Get<i64>(b + 77);
    r.fit = Get<i32>(b + 85);
    r.loyal = Get<i32>(b + 89);
    r.manualIdx = b[93];
    r.mixTimes = b[94];
    for (u32 i = 0; i < 9; ++i) r.skills[i] = Get<u32>(b + 95 + 4 * i);
    r.npcTemplate = Get<u32>(b + 131);
    std::memcpy(r.baseP, b + 135, 6);
    std::memcpy(r.name, b + 141, 16);
    r.name[16] = 0;
    // Version 0 lacks these four fields. LoadCreatureTransferDataV1 overwrites them after this
    // call when the record has them.
    r.overdate = 0;
    r.bind = 0;
    r.unbindCnt = 0;
    r.specialFlag = 0;
    return SCreatureTransferDataV1::kSizeV0;
}

u32 SCreatureTransHelper::LoadCreatureTransferDataV1(const u8* b, u32 len, SCreatureTransferDataV1& r) {
    if (!b || len < SCreatureTransferDataV1::kSizeV0) return 0;
    // The version is read per record, so old and new records may follow each other in one block.
    // The returned size tells the caller how far to step.
    if (Get<u16>(b) == 0) return LoadCreatureTransferDataV0(b, len, r);
    if (len < SCreatureTransferDataV1::kSize || !LoadCreatureTransferDataV0(b, len, r)) return 0;
    r.overdate = Get<u32>(b + 158);
    r.bind = b[162];
    r.unbindCnt = Get<i32>(b + 163);
    r.specialFlag = Get<u32>(b + 167);
    return SCreatureTransferDataV1::kSize;
}

// Returns the total bytes written, or 0 if the room runs out; the buffer may then hold a partial
// list and must not be stored.
u32 SCreatureTransHelper::SaveAllCreatureData(const SCreatureList& list, u8* buffer, u32 room) {
    SCreatureDBDataHeaderV2 h;
    h.count = static_cast<u16>(list.GetCreatureCnt());
    h.curIdx = static_cast<i16>(list.GetCurGuardCretureIdx());
    h.curState = static_cast<u8>(list.GetCurState());
    h.extendNum = static_cast<u8>(list.GetExtendNum());
    h.spiritStatus = list.GetSpiritStatus();
    h.coolDownEnd = list.GetCoolDownEnd();
    u32 at = SaveCreatureHeader(h, buffer, room);
    if (at == 0) return 0;
    for (i32 i = 0; i < list.GetCreatureCnt(); ++i) {
        SCreatureTransferDataV1 rec;
        list.GetCreatureByIdx(i)->GetCreatureTransfersData(rec);
        // The room shrinks by what is already written, so the record's own size test guards the
        // end of the whole buffer.
        const u32 n = SaveCreatureTransferData(rec, buffer + at, room - at);
        if (n == 0) return 0;
        at += n;
    }
    return at;
}

u32 SCreatureTransHelper::LoadAllCreatureData(SCreatureList& list, const u8* data, u32 length) {
    SCreatureDBDataHeaderV2 h;
    u32 at = LoadCreatureHeaderV2(data, length, h);
    if (at == 0) return 0;
    list.LoadHeader(h.extendNum, h.spiritStatus, h.coolDownEnd);
    // Used only when SGetCreatureMgr gives no manager. Creating and destroying a pet then go
    // through the same one.
    SCreatureMgr local;
    SCreatureMgr* mgr = SGetCreatureMgr();
    if (!mgr) mgr = &local;
    SCreature* expiredCur = nullptr;
    // Runs until the bytes are used up and does not consult the stored count. pos is the record's
    // place in the block, which curIdx refers to; a negative curIdx matches no pet.
    for (i32 pos = 0; at < length; ++pos) {
        SCreatureTransferDataV1 rec;
        const u32 n = LoadCreatureTransferDataV1(data + at, length - at, rec);
        if (n == 0) return 0;
        at += n;
        SCreature* pet = mgr->CreateCreatureFromRecord(rec);
        if (!pet) return 0;
        if (!list.Add(pet, 0, -1)) {
            // The log line reads the pet, so it has to be built before the pet is destroyed.
            if (SPlayer* p = list.GetBelongPlayer()) {
                char line[200];
                std::snprintf(line, sizeof line, "Creature data load failed, PlyUUID =%s TmpId=%u Lv=%d Type=%d",
                              p->GetUUIDStr(), pet->GetTemplateID(), pet->GetUnaryAttr(creature_unary_lv),
                              pet->GetType());
                if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 19, 5);
            }
            mgr->DestoryCreature(pet);
            return 0;
        }
        if (pos == h.curIdx) {
            // An expired current pet isn't put back on guard; it is only remembered. A live one
            // gets its saved state, with 0 passed on as 2.
            if (pet->IsOverdate()) expiredCur = pet;
            else list.SwitchGuardState(pet->GetID(), h.curState == 0 ? 2 : h.curState);
        }
    }
    // Waits until the loop is done, so that the remaining pets are in the list when
    // AutoActiveCreature runs.
    if (expiredCur) list.AutoActiveCreature();
    return at;
}
