/*
 * Ties a player to a house that exists in the world as an NPC. Loading supplies the house id, or a
 * level-up creates the house; OnNpcCome then binds the NPC whose template and id match. From then
 * on levels, name and signature are read from that NPC through GetHouseNpc, while limits, costs
 * and needs come from the shared level table. ReqLevelUp takes the contribution and starts a
 * cooldown status on the NPC; it raises no level itself.
 */
#include "world/society/playerhouse.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "platform/uuid.h"
#include "records/league_cfgs.h"
#include "world/combat/npcstatus.h"
#include "world/combat/npcstatuslist.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/society/playerleague.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_msg.h"
#include "world/statistic/world_statistic.h"

namespace {

constexpr i32 kNameRow = 2463, kDescribeRow = 2464;
constexpr u32 kThrottleMs = 200;
constexpr i32 kSocNoHouse = 1, kSocThrottled = 2, kSocNoContribute = 46, kSocAtLimit = 63, kSocCoolDown = 64,
              kSocPrerequisite = 65;
constexpr i32 kLogLvUpStart = 211, kLogLvUpDone = 212;
constexpr u32 kStatHouseFunc = 9;
constexpr u32 kValueRecord = 34;
constexpr u32 kNameRoom = 32, kDescribeRoom = 256;

u32 SystemMs() { return SGetMilliSecondes(); }
// Only the throttle of name and signature changes reads this clock. SetClock with null brings back
// the system's.
u32 (*g_ms)() = SystemMs;

const SPlayerHouseLv* Table() { return SGetPlayerHouseLv(); }

// The row's text with its first "%s" replaced by arg ("%%" reads "%"), cut to room - 1 bytes: a row is never
// used as a printf format.
void FormatOne(char* out, u32 room, const char* fmt, const char* arg) {
    u32 n = 0;
    u32 used = 0;
    auto put = [&](char c) {
        // Characters beyond room - 1 are dropped, which leaves space for the terminator. room must
        // be at least 1.
        if (n + 1 < room) out[n++] = c;
    };
    for (const char* f = fmt ? fmt : ""; *f; ++f) {
        if (f[0] == '%' && f[1] == '%') {
            put('%');
            ++f;
        } else if (f[0] == '%' && f[1] == 's' && !used) {
            // Only the first "%s" is replaced: "A%sB%s" with "X" gives "AXB%s". A "%%s" ends up as
            // the two characters "%s", since "%%" is consumed first.
            for (const char* a = arg ? arg : ""; *a; ++a) put(*a);
            used = 1;
            ++f;
        } else {
            put(*f);
        }
    }
    out[n] = 0;
}

// A missing resource or row reads as an empty text, so callers need no null check.
const char* ResText(i32 row) {
    SStringRes* res = SGetStringRes();
    const char* t = res ? res->Id2String(row) : nullptr;
    return t ? t : "";
}

void WriteLvUpLog(SPlayer& p, const SLUUID& house, i32 event, i32 type, i32 level) {
    ILogicLoger* log = SGetLoger();
    if (log) log->CommonLog(event, &p.GetUUID(), &house, nullptr, type, level, nullptr, 0, p.GetDBIndex());
}

}  // namespace

void SPlayerHouse::SetClock(u32 (*clockMs)()) { g_ms = clockMs ? clockMs : SystemMs; }

void SPlayerHouse::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_houseNpc = -1;
    m_houseId = SLUUID();
    m_loaded = 0;
    // The throttle starts at Init, so a change within the first 200 ms is refused too.
    m_stamp = g_ms();
}

void SPlayerHouse::Unit() {
    m_owner = -1;
    m_loaded = 0;
}

SPlayer* SPlayerHouse::Player() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->IsValid() ? p : nullptr;
}

u32 SPlayerHouse::Load(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && SDBGetRoleHouse(p->GetUUIDStr(), GetHouseTemplateId(), ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SPlayerHouse::OnLoadRet(IProcResult* r) {
    // Only the first answer counts; a later one must not replace the house id.
    if (m_loaded) return 0;
    m_loaded = 1;
    if (!r || r->GetRetCode() == 0 || r->GetExeCode() != 0) return 0;
    // No row is still a success: the role has no house and m_houseId stays as Init left it.
    if (r->GetRowCount() > 0) {
        char id[256] = {};
        r->GetData(0, 0, id, sizeof id);
        m_houseId = SLUUID(id);
    }
    return 1;
}

void SPlayerHouse::OnPlayerLvUp() {
    SPlayer* p = Player();
    const i32 grant = SGetPlayerComVar(PCV_PLAYER_CFG_HOUSE_GAIN_LV);
    // A table without the key grants nothing.
    if (!p || !m_loaded || HasHouse() || grant < 0 || p->GetLevel() < grant) return;
    GainHouse(*p);
}

void SPlayerHouse::GainHouse(SPlayer& p) {
    SUUID uuid;
    SUUID::Generate(uuid);
    char id[SLUUID::kSize] = {};
    uuid.ToString(id, sizeof id);
    char name[kNameRoom];
    FormatOne(name, sizeof name, ResText(kNameRow), p.GetName());
    char describe[kDescribeRoom];
    // The text is passed as an argument, never as the format, and is cut to 255 characters.
    std::snprintf(describe, sizeof describe, "%s", ResText(kDescribeRow));
    u8 values[kValueRecord] = {};
    // The offsets in this record are set by hand: 0, 2, 6 and 10 hold 1, bytes 14 to 17 hold 0xFF
    // and the rest stays 0. A change of the record's layout has to be repeated here.
    values[0] = 1;
    for (u32 at : {2u, 6u, 10u}) values[at] = 1;
    std::memset(values + 14, 0xFF, 4);
    if (!SDBSaveNpc(id, p.GetUUIDStr(), p.GetName(), GetHouseTemplateId(), 0, 0, 1, SBinary{nullptr, 0},
                    SBinary{nullptr, 0}, 0xFFFFFFFFu, name,
                    SBinary{describe, static_cast<u32>(std::strlen(describe) + 1)}, SBinary{values, sizeof values},
                    nullptr, 0, p.GetDBIndex()))
        return;
    // Kept only when the save call succeeded; otherwise the id stays as it was and a later
    // level-up tries again.
    m_houseId = SLUUID(id);
}

void SPlayerHouse::OnNpcCome(i32 npc) {
    SPlayer* p = Player();
    SNpc* n = SNpcStore::GetNpc(npc);
    // The template alone is not enough, since other players' houses share it; the id decides whose
    // house it is.
    if (!p || !n || n->GetTemplateId() != GetHouseTemplateId() || !HasHouse() ||
        std::memcmp(n->GetUUIDStr(), m_houseId.m_text, SLUUID::kSize) != 0)
        return;
    m_houseNpc = npc;
    p->ChgSyncAttr(SPAA_HOUSENPC, static_cast<i32>(n->GetID()));
    n->SetMasterPlayerIndex(m_owner);
    // A cooldown may still run when the NPC arrives. The client gets the seconds left and the full
    // length, which is worked out again from the upgrade type that ReqLevelUp stored in value 3.
    if (const SStatus* cd = n->GetStatusList()->FindStatusByTpltID(kLvUpCdStatus))
        SPlayerCompCall(*p, "UpdateHouseLvUpCD", static_cast<i32>(cd->GetPersist() / 1000),
                        GetUpLvCoolDown(n->GetValueBuffVal(3)));
}

void SPlayerHouse::OnNpcLeave(i32 npc) {
    // -1 unbinds whatever is bound; another NPC's index changes nothing.
    if (npc == -1 || npc == m_houseNpc) m_houseNpc = -1;
}

SNpc* SPlayerHouse::GetHouseNpc() const {
    // The index is checked again at each use: its slot may be empty or hold another NPC by now,
    // and then the answer is null.
    SNpc* n = m_houseNpc >= 0 ? SNpcStore::GetNpc(m_houseNpc) : nullptr;
    return n && n->GetTemplateId() == GetHouseTemplateId() &&
                   std::memcmp(n->GetUUIDStr(), m_houseId.m_text, SLUUID::kSize) == 0
               ? n
               : nullptr;
}

i32 SPlayerHouse::GetLevelByType(i32 type) const {
    const SNpc* n = GetHouseNpc();
    if (!n) return 0;
    // The house's level is the NPC's own level; the other three are its values 0 to 2. Without a
    // bound NPC every type reads 0.
    switch (type) {
        case SHUT_HOUSE: return n->GetLevel();
        case SHUT_PLANTLAND: return n->GetValueBuffVal(0);
        case SHUT_OUTPUT: return n->GetValueBuffVal(1);
        case SHUT_PLANT: return n->GetValueBuffVal(2);
        default: return 0;
    }
}

i32 SPlayerHouse::GetHouseLevel() const { return GetLevelByType(SHUT_HOUSE); }
i32 SPlayerHouse::GetPlantLandLv() const { return GetLevelByType(SHUT_PLANTLAND); }
i32 SPlayerHouse::GetOutputAdditionLv() const { return GetLevelByType(SHUT_OUTPUT); }
i32 SPlayerHouse::GetExtPlantLv() const { return GetLevelByType(SHUT_PLANT); }

i32 SPlayerHouse::GetPlantLandNum() const {
    const SPlayerHouseLv* t = Table();
    return t && GetHouseNpc() ? t->GetCurPlantLand(GetPlantLandLv()) : 0;
}
i32 SPlayerHouse::GetOutputAddition() const {
    const SPlayerHouseLv* t = Table();
    return t && GetHouseNpc() ? t->GetCurOutput(GetOutputAdditionLv()) : 0;
}
const char* SPlayerHouse::GetExtPlant() const {
    const SPlayerHouseLv* t = Table();
    return t && GetHouseNpc() ? t->GetCurExtPlant(GetExtPlantLv()) : "";
}
const char* SPlayerHouse::GetHouseName() const {
    const SNpc* n = GetHouseNpc();
    return n ? n->GetName() : "";
}
const char* SPlayerHouse::GetHouseSignature() const {
    const SNpc* n = GetHouseNpc();
    return n ? n->GetDescribe() : "";
}
// The limits depend on the table alone, so these four answer without a house too.
i32 SPlayerHouse::GetHouseLevelLmt() const { return Table() ? Table()->GetHouseLevelLmt() : 0; }
i32 SPlayerHouse::GetPlantLandNumLmt() const { return Table() ? Table()->GetPlantLandNumLmt() : 0; }
i32 SPlayerHouse::GetOutputAdditionLmt() const { return Table() ? Table()->GetOutputAdditionLmt() : 0; }
const char* SPlayerHouse::GetEnablePlantLmt() const { return Table() ? Table()->GetEnablePlantLmt() : ""; }

i32 SPlayerHouse::GetHouseUpLvRes() const {
    // IsLevelUpLmt also answers 1 without a house, so this gives 0 both then and at the top level.
    return Table() && !IsLevelUpLmt(SHUT_HOUSE) ? Table()->GetHouseUpLvRes(GetHouseLevel()) : 0;
}
i32 SPlayerHouse::GetPlantLandUpLvRes() const {
    return Table() && !IsLevelUpLmt(SHUT_PLANTLAND) ? Table()->GetPlantLandUpLvRes(GetPlantLandLv()) : 0;
}
i32 SPlayerHouse::GetOutputUpLvRes() const {
    return Table() && !IsLevelUpLmt(SHUT_OUTPUT) ? Table()->GetOutputUpLvRes(GetOutputAdditionLv()) : 0;
}
const char* SPlayerHouse::GetExtPlantUpLvRes() const {
    return Table() && !IsLevelUpLmt(SHUT_PLANT) ? Table()->GetExtPlantUpLvRes(GetExtPlantLv()) : "";
}

u32 SPlayerHouse::IsLevelUpLmt(i32 type) const {
    const SPlayerHouseLv* t = Table();
    // Whatever cannot be judged counts as at the limit, so callers refuse. With a limit of 5,
    // level 4 may still rise and level 5 may not.
    if (!t || !GetHouseNpc() || type < 0 || type >= SHUT_COUNT) return 1;
    const i32 limit = t->GetUpgradeLvLmt(type);
    return limit < 1 || GetLevelByType(type) >= limit ? 1 : 0;
}

i32 SPlayerHouse::GetUpLvCostContribute(i32 type) const {
    // Table() is not null in the second branch, because IsLevelUpLmt answers 1 without a table.
    return IsLevelUpLmt(type) ? kHouseNoValue : Table()->GetUpgradeLvCost(GetLevelByType(type), type);
}

i32 SPlayerHouse::GetUpLvPreConditions(i32 type) const {
    return IsLevelUpLmt(type) ? kHouseNoValue : Table()->GetUpgradeLvNeeds(GetLevelByType(type), type);
}

i32 SPlayerHouse::GetLevelUpCost() const {
    const SPlayerHouseLv* t = Table();
    // Unlike GetUpLvCostContribute, this asks the table at the level limit as well.
    return t && GetHouseNpc() ? t->GetUpgradeLvCost(GetHouseLevel(), SHUT_HOUSE) : kHouseNoValue;
}

i32 SPlayerHouse::GetUpLvCoolDown(i32 type) const {
    const SLeagueCfg* cfg = SGetLeagueCfg();
    if (!cfg || type < 0 || type >= SHUT_COUNT) return 0;
    // Each type owns two neighbouring keys, a factor per level and a base, in seconds. Type 1
    // reads keys 2 and 3: with 600 and 300, level 4 waits 4 * 600 + 300 = 2700.
    return GetLevelByType(type) * cfg->Get(SLCS_HOUSE, 2 * type) + cfg->Get(SLCS_HOUSE, 2 * type + 1);
}

i32 SPlayerHouse::CanLevelUp(i32 type, u32 report) const {
    SNpc* n = GetHouseNpc();
    // The first failing check decides the code, and 0 means allowed. The cooldown status is shared
    // by all types, so one running upgrade blocks the others. The prerequisite is a house level,
    // also for the types other than the house.
    i32 code = 0;
    if (!n) code = kSocNoHouse;
    else if (n->GetStatusList()->IsHaveStatusByTemplateID(kLvUpCdStatus)) code = kSocCoolDown;
    else if (IsLevelUpLmt(type)) code = kSocAtLimit;
    else if (const i32 need = GetUpLvPreConditions(type); need == kHouseNoValue || need > GetHouseLevel())
        code = kSocPrerequisite;
    if (code && report) SWorldSendSocietyMsg(m_owner, code, 0);
    return code;
}

void SPlayerHouse::ReqLevelUp(i32 type) {
    SPlayer* p = Player();
    SNpc* n = GetHouseNpc();
    if (!p || CanLevelUp(type, 1) != 0 || !n) return;
    const i32 cost = GetUpLvCostContribute(type);
    SPlayerLeague& league = p->GetLeague();
    if (cost > league.GetCurContribute()) return SWorldSendSocietyMsg(m_owner, kSocNoContribute, 0);
    // Paid only after all checks have passed; nothing below gives it back.
    league.CostContribute(cost);
    // The product is formed in 64 bits and then held between one second and the i32 maximum: 2700
    // s gives 2700000 ms, while 3000000 s would exceed i32 and is cut to 0x7FFFFFFF.
    i64 ms = static_cast<i64>(GetUpLvCoolDown(type)) * 1000;
    if (ms < 1000) ms = 1000;
    if (ms > 0x7FFFFFFF) ms = 0x7FFFFFFF;
    n->GetStatusList()->AddStatus(n->GetIndex(), kLvUpCdStatus, 0, 0, 0, 0, nullptr, 0, 0, static_cast<i32>(ms));
    const i32 shown = static_cast<i32>(ms / 1000);
    SPlayerCompCall(*p, "UpdateHouseLvUpCD", shown, shown);
    // Remembers which type is being upgraded; OnNpcCome needs it to find the cooldown's full
    // length.
    n->SetValueBuffVal(3, type, 0);
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->UseFunc(kStatHouseFunc, p->GetLevel());
    // The level logged is the one before the upgrade.
    WriteLvUpLog(*p, m_houseId, kLogLvUpStart, type, GetLevelByType(type));
}

u32 SPlayerHouse::Throttled() {
    const u32 now = g_ms();
    // Unsigned subtraction survives the clock's wrap: from 4294967290 to 250 is 256 ms, which
    // passes. A refusal leaves the stamp alone, so repeated tries do not extend the wait.
    if (static_cast<u32>(now - m_stamp) <= kThrottleMs) {
        SWorldSendSocietyMsg(m_owner, kSocThrottled, 0);
        return 1;
    }
    m_stamp = now;
    return 0;
}

void SPlayerHouse::ReqChgName(const char* name) {
    SPlayer* p = Player();
    SNpc* n = GetHouseNpc();
    // Throttled() comes last because it moves the stamp or sends a message; an unusable request
    // should do neither. Name and signature share the one stamp.
    if (!p || !n || !name || !*name || Throttled()) return;
    n->SetName(name);
    SPlayerCompCall(*p, "OnChgHNSuc", n->GetName());
}

void SPlayerHouse::ReqChgSignature(const char* text) {
    SPlayer* p = Player();
    SNpc* n = GetHouseNpc();
    if (!p || !n || !text || !*text || Throttled()) return;
    // The length passed includes the terminator.
    n->SetDescribe(text, static_cast<unsigned>(std::strlen(text) + 1));
    SPlayerCompCall(*p, "OnRefHD", n->GetDescribe());
}

void SPlayerHouse::HouseLvUpLog(i32 type) {
    SPlayer* p = Player();
    // The level is read at this moment, so the caller has to raise it first for the new level to
    // be logged.
    if (p && type >= 0 && type < SHUT_COUNT) WriteLvUpLog(*p, m_houseId, kLogLvUpDone, type, GetLevelByType(type));
}

void SPlayerHouse::ClearLvUpCD() {
    if (SIsInClientCall()) return;
    // Removing the status is enough for CanLevelUp to allow the next upgrade; value 3 keeps the
    // last type.
    if (SNpc* n = GetHouseNpc()) n->GetStatusList()->RmvStatusByTemplateID(kLvUpCdStatus);
}
