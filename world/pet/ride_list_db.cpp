// The "Ride" block of a player's rides: a 7-byte header (u16 version, i32 index of the active ride, u8 count)
// and one little-endian record per ride. Older versions wrote shorter records; their missing tail reads as 0.
#include <cstdio>
#include <cstring>

#include "db/db_datatable.h"
#include "db/db_procedure.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/utility.h"
#include "world/pet/pet_cfgs.h"
#include "world/pet/ride_list.h"
#include "world/player/player.h"

namespace {

// Offsets in a record (the latest version).
enum : u32 {
    kRecTemplate = 0,
    kRecName = 2,
    kRecExp = 34,
    kRecLevel = 42,
    kRecBasePct = 46,
    kRecLife = 70,
    kRecColor = 74,
    kRecSpeed = 75,
    kRecGrow = 79,
    kRecFeedLv = 85,
    kRecFeedFail = 86,
    kRecRevive = 88,
    kRecUUID = 90,
    kRecTraded = 140,
    kRecSkills = 141,
};

// Indexed by the block version; entry 0 only fills the gap because versions start at 1. Each size
// ends where a field of the layout above begins: version 1 stops at 79, before the grow bytes, and
// version 4 at 140, before the traded flag. A new field therefore has to go at the end, with a new
// size here, or stored blocks would be misread.
constexpr u32 kRecordSizes[] = {0, 79, 85, 90, 140, 141, 181};

// Goes through memcpy because fields such as the i32 at offset 75 are not aligned. The bytes keep
// the machine's own order, so the record is little-endian only where the machine is.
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

// The memset leaves 0 in whatever is not written, such as the slots of skills the ride does not
// have. The layout has room for six attack attributes, 46 + 4 * 6 = 70 and 79 + 6 = 85; a larger
// kAtkAttrs would run into the next field.
void WriteRecord(const SRide& r, u8* rec) {
    std::memset(rec, 0, SRideList::kRecordLen);
    Put<u16>(rec + kRecTemplate, static_cast<u16>(r.GetTemplateId()));
    SStrPadCopy(reinterpret_cast<char*>(rec + kRecName), r.GetName(), 31);
    Put<i64>(rec + kRecExp, r.GetExp());
    Put<i32>(rec + kRecLevel, r.GetLevel());
    for (u32 i = 0; i < SRide::kAtkAttrs; ++i) Put<i32>(rec + kRecBasePct + 4 * i, r.GetBasePercent(i));
    Put<i32>(rec + kRecLife, r.GetLife());
    rec[kRecColor] = static_cast<u8>(r.GetUnaryAttr(ride_unary_color));
    Put<i32>(rec + kRecSpeed, r.GetCompoundAttr(ride_compound_speed, compound_base_idx));
    for (u32 i = 0; i < SRide::kAtkAttrs; ++i) rec[kRecGrow + i] = static_cast<u8>(r.GetUnaryAttr(ride_unary_grow0 + i));
    rec[kRecFeedLv] = static_cast<u8>(r.GetUnaryAttr(ride_unary_feedlv));
    Put<i16>(rec + kRecFeedFail, static_cast<i16>(r.GetUnaryAttr(ride_unary_feedfail)));
    Put<i16>(rec + kRecRevive, static_cast<i16>(r.GetUnaryAttr(ride_unary_revive)));
    // Copies 49 bytes whatever the length of the text, so the last of the field's 50 bytes stays 0
    // from the memset.
    std::memcpy(rec + kRecUUID, r.GetUUID().Text(), 49);
    rec[kRecTraded] = static_cast<u8>(r.GetUnaryAttr(ride_unary_traded));
    for (u32 i = 0; i < SRide::kMaxSkills && i < r.GetSkillCount(); ++i)
        Put<u32>(rec + kRecSkills + 4 * i, r.GetSkillIdByIdx(i));
}

void LogLine(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 4, 1);
}

}  // namespace

u32 SGetRideDBDataSize(u32 version) { return version >= 1 && version <= 6 ? kRecordSizes[version] : 0; }

// Returns the bytes used, or 0 when there are too many rides. An empty list still gives a header
// with count 0 and active index -1, so its result is not 0.
u32 SRideList::SaveToBuff(u8* buf) const {
    Put<u16>(buf, kBlockVersion);
    Put<i32>(buf + 2, -1);
    u32 n = 0;
    for (const auto& e : m_rides) {
        if (n == kMaxSaved) return 0;  // the count is one byte and the record room 90 rides
        WriteRecord(*e.second, buf + kHeadLen + kRecordLen * n);
        // The active ride is kept as its position in this walk; LoadFromBuff compares it with the
        // record number.
        if (e.second == m_active) Put<i32>(buf + 2, static_cast<i32>(n));
        ++n;
    }
    buf[6] = static_cast<u8>(n);
    return kHeadLen + kRecordLen * n;
}

u32 SRideList::Save(u8* ctx, u32 len) {
    SPlayer* p = Owner();
    if (!p) return 0;
    static thread_local u8 buf[kSaveBuffer];
    const u32 n = SaveToBuff(buf);
    if (n == 0) {
        // The block cannot hold more: every save fails until rides go, and each failure is logged.
        char line[128];
        std::snprintf(line, sizeof line, "%s Ride save refused: %d rides, at most %u fit\n", p->GetName(),
                      GetRideCnt(), kMaxSaved);
        LogLine(line);
        return 0;
    }
    return SDBSetRoleData(p->GetName(), "Ride", SBinary{buf, n}, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SRideList::Load(u8* ctx, u32 len) {
    SPlayer* p = Owner();
    if (!p || !p->IsValid()) return 0;
    char key[] = "Ride";
    return SDBGetRoleData(p->GetName(), key, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

// A second result is ignored once m_loaded is set, so rides are not added twice. A result without
// rows counts as length 0, which LoadFromBuff takes as a player who has no rides yet.
u32 SRideList::OnLoadRet(IProcResult* r) {
    if (!r || m_loaded || r->GetRetCode() == 0 || r->GetExeCode() != 0) return 0;
    const unsigned char* data = nullptr;
    const u32 n = r->GetRowCount() ? r->GetData(0, 0, data) : 0;
    return LoadFromBuff(data, data ? n : 0);
}

u32 SRideList::LoadFromBuff(const u8* data, u32 len) {
    if (len == 0) {
        m_loaded = 1;
        return 1;
    }
    if (!data || len < kHeadLen) return 0;
    const u16 version = Get<u16>(data);
    const u32 size = SGetRideDBDataSize(version);
    if (size == 0) return 0;
    const i32 active = Get<i32>(data + 2);
    const u32 count = data[6];
    if (count == 0) return 1;
    const SRideCfg* cfg = SGetRideCfg();
    u32 at = kHeadLen;
    for (u32 k = 0; k < count; ++k) {
        // The offset never passes len, since each step is checked first, so the unsigned
        // difference cannot wrap.
        if (len - at < size) return 0;
        u8 rec[kRecordLen] = {};
        std::memcpy(rec, data + at, size);
        at += size;
        char uuid[50] = {};
        std::memcpy(uuid, rec + kRecUUID, 49);
        // A stored UUID is taken as it stands; a record without one gets a new one.
        SRide* ride = CreateOnly(Get<u16>(rec + kRecTemplate), Get<i32>(rec + kRecLevel), uuid);
        if (!ride) return 0;
        char name[32] = {};
        std::memcpy(name, rec + kRecName, 31);
        ride->SetName(name);
        ride->SetExp(Get<i64>(rec + kRecExp));
        ride->SetUnaryAttr(ride_unary_life, Get<i32>(rec + kRecLife));
        ride->SetUnaryAttr(ride_unary_color, rec[kRecColor]);
        ride->SetUnaryAttr(ride_unary_revive, Get<i16>(rec + kRecRevive));
        ride->SetUnaryAttr(ride_unary_feedlv, rec[kRecFeedLv]);
        ride->SetUnaryAttr(ride_unary_feedfail, Get<i16>(rec + kRecFeedFail));
        ride->SetUnaryAttr(ride_unary_traded, rec[kRecTraded]);
        const i32 tpl = ride->GetTemplateId();
        for (u32 i = 0; i < SRide::kAtkAttrs; ++i) {
            // The configured values are lower bounds: a stored 3 with a minimum of 5 becomes 5.
            // Grow bytes missing from a version 1 record read as 0 and are lifted the same way.
            const i32 leastBase = cfg ? cfg->Get(tpl, ride_base_rp_0 + static_cast<i32>(i)) : 0;
            const i32 stored = Get<i32>(rec + kRecBasePct + 4 * i);
            ride->SetBasePercent(i, stored > leastBase ? stored : leastBase);
            const i32 leastGrow = cfg ? cfg->Get(tpl, ride_append_min_attr_0 + static_cast<i32>(i)) : 0;
            const i32 grow = rec[kRecGrow + i];
            ride->SetGrowPercent(i, grow > leastGrow ? grow : leastGrow);
        }
        ride->SetCompoundAttr(ride_compound_speed, compound_base_idx, Get<i32>(rec + kRecSpeed));
        ride->RefreshBaseAttr();
        u32 skills[SRide::kMaxSkills];
        for (u32 i = 0; i < SRide::kMaxSkills; ++i) skills[i] = Get<u32>(rec + kRecSkills + 4 * i);
        ride->SetSkills(skills, SRide::kMaxSkills);
        if (!Add(ride)) {
            Release(ride);
            return 0;
        }
        // Comes after Add, so the ride made active is one the list has already accepted; a stored
        // -1 matches no record.
        if (active == static_cast<i32>(k)) ExcActiveRide(ride);
    }
    m_loaded = 1;
    return 1;
}
