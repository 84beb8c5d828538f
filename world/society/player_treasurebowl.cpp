/*
 * Runs one player's bowl through requests whose answers arrive later. A request checks the state,
 * queues a database operation or a call to the center, and marks m_pending; while the mark stands,
 * further requests are refused. Database answers come in through ProcessDbRet, which picks the
 * handler by the second context byte, while the center's answers arrive as direct calls. At login
 * the order is Load, OnLoadRet, then the queries for today's fills and for the count. Count
 * changes go through SetCount, which also updates the shared data.
 */
#include "world/society/player_treasurebowl.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "core/server_core.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "core/server_interface_imp.h"
#include "platform/utility.h"
#include "records/cplayer_shrdata.h"
#include "records/owed_store.h"
#include "world/combat/npcstatuslist.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/society/society_msg.h"
#include "world/society/wplayer_friendagentmgr.h"
#include "world/statistic/world_statistic.h"
#include "world/task/task_center_call.h"

namespace {

constexpr u8 kFriendDbId = 10;
constexpr u32 kCdStatus = 2751;
constexpr u32 kServedTaskVal = 61;
constexpr i32 kSocNotQueued = 1, kSocPending = 2, kSocCrossHost = 124, kSocFriendLimit = 126;
constexpr u32 kFrdMsgFilled = 0, kFrdMsgSelfFull = 25;
constexpr i32 kLogFriendFill = 168, kLogGains = 169;
constexpr int kStatFriendFill = 69, kStatGains = 70;
constexpr u32 kNameBytes = 17;

// Gives null for a missing player and for one that is not valid. Load and OnLoadRet look the
// player up directly and do without the IsValid test.
SPlayer* Valid(i32 index) {
    SPlayer* p = SGetPlayerByIndex(index);
    return p && p->IsValid() ? p : nullptr;
}
// Without a configuration every key reads 0. Limit() is then 0 as well, and CanBeSelfTBowl refuses
// because no count of 0 or more is below it.
i32 Cfg(i32 key) {
    const SPlayerCfg* cfg = SGetPlayerCfg();
    return cfg ? cfg->Get(SPCS_TREASUREBOWL, key) : 0;
}
i32 Limit() { return Cfg(PTB_PLAYER_TREASURE_LIMITDO); }
u32 HasCd(SPlayer* p) {
    SNpc* npc = p->GetNpc();
    return npc && npc->GetStatusList()->IsHaveStatusByTemplateID(kCdStatus) ? 1 : 0;
}
// The status template comes from a common variable; 0 or less means that a fill gives no status.
void AfterFillStatus(SPlayer* p) {
    const i32 tpl = SGetPlayerComVar(PCV_PLAYER_COMMON_TREASUREBOWL);
    if (tpl > 0) p->AddStatus(static_cast<u32>(tpl));
}
// [10, op, player id]
struct SBowlCtx {
    // A plain byte array has no padding, so the id sits at offset 2 exactly; memcpy is used
    // because that offset is not aligned for a u32.
    u8 b[6];
    SBowlCtx(u8 op, u32 id) {
        b[0] = kFriendDbId;
        b[1] = op;
        std::memcpy(b + 2, &id, 4);
    }
};
// [10, op, player id, role id, database index]: what a collection's answer needs once its player left.
struct SGainsCtx {
    // The first six bytes follow the layout of SBowlCtx, so ProcessDbRet can read the operation
    // without knowing which context it holds.
    u8 b[14];
    SGainsCtx(u32 id, u32 roleId, i32 db) {
        b[0] = kFriendDbId;
        b[1] = SPlayerTreasureBowl::kDbGains;
        std::memcpy(b + 2, &id, 4);
        std::memcpy(b + 6, &roleId, 4);
        std::memcpy(b + 10, &db, 4);
    }
};
// Used for the two history queries. The fill, count and collection answers compare the return code
// with particular values instead.
u32 Succeeded(IProcResult* r) { return r && r->GetRetCode() != 0 && r->GetExeCode() == 0 ? 1 : 0; }
// An answer without rows reads as 0. The caller must have checked r for null.
i32 FirstInt(IProcResult* r) {
    i32 v = 0;
    if (r->GetRowCount() > 0) r->GetData(0, 0, v);
    return v;
}
// The offset is taken before the resize and the address after it, because growing the vector may
// move its bytes.
void PutU32(std::vector<u8>& m, u32 v) {
    const size_t at = m.size();
    m.resize(at + 4);
    std::memcpy(&m[at], &v, 4);
}
// Names take a fixed 17 bytes. The field is zeroed first and the copy is told 16, which keeps the
// last byte as terminator.
void PutName(std::vector<u8>& m, const char* name) {
    const size_t at = m.size();
    m.resize(at + kNameBytes, 0);
    SStrPadCopy(reinterpret_cast<char*>(&m[at]), name, kNameBytes - 1);
}
// Midnight in the server's local time zone: 15:42:10 becomes 00:00:00 of the same date. OnLoadRet
// passes it as the start of today's query.
i32 TodayMidnight() {
    const time_t now = static_cast<time_t>(SUnixTimeStamp());
    tm t{};
    localtime_r(&now, &t);
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    return static_cast<i32>(mktime(&t));
}

}  // namespace

void SPlayerTreasureBowl::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_count = 0;
    m_served.clear();
    m_pending = kOpNone;
}

// m_count changes even when the player is not valid; only the copy in the shared data is skipped
// then.
void SPlayerTreasureBowl::SetCount(i32 count) {
    m_count = count;
    if (SPlayer* p = Valid(m_owner); p && p->GetShrData()) p->GetShrData()->ChgWorldShrIData(SPSW_TBOWL_COUNT, count);
}

u32 SPlayerTreasureBowl::Load(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // The first name is who filled and the second whose bowl it was. Null and the player's name
    // ask for fills of this bowl by anyone; OnLoadRet asks for today's fills the other way round.
    return p && SDBGetTreasureHis(nullptr, p->GetName(), -1, -1, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SPlayerTreasureBowl::OnLoadRet(IProcResult* r) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !Succeeded(r)) return 0;
    // The cap bounds the message: 80 rows of 21 bytes (17 name, 4 value) after a header of 6 make
    // at most 1686 bytes.
    const u32 rows = r->GetRowCount() < kHistoryRows ? r->GetRowCount() : kHistoryRows;
    if (rows > 0) {
        std::vector<u8> m{0x7F, 3, 0, 0, 0, 0};
        u32 n = 0;
        for (u32 i = 0; i < rows; ++i) {
            char name[kNameBytes] = {};
            r->GetData(i, 0, name, kNameBytes);
            // Own fills are left out, so the number of entries can be below the number of rows.
            // That is why the header's count is written only after the loop.
            if (std::strcmp(name, p->GetName()) == 0) continue;
            u32 v = 0;
            r->GetData(i, 2, v);
            PutName(m, name);
            PutU32(m, v);
            ++n;
        }
        std::memcpy(&m[2], &n, 4);
        p->SendMsgToClient(m.data(), static_cast<u32>(m.size()), 1);
    }
    // Both queries wait until the history has arrived. The return value speaks for the count query
    // alone; whether today's query was queued is not reported.
    SBowlCtx today(kDbToday, p->GetPlayerId()), count(kDbCount, p->GetPlayerId());
    SDBGetTreasureHis(p->GetName(), nullptr, TodayMidnight(), -1, today.b, sizeof today.b, -1);
    return SDBGetTreasureNum(p->GetName(), count.b, sizeof count.b, p->GetDBIndex()) ? 1 : 0;
}

void SPlayerTreasureBowl::ProcessDbRet(IProcResult* r) {
    u32 n = 0;
    const u8* ctx = r ? r->GetParam(n) : nullptr;
    // Six bytes are the shortest context; anything less is dropped before byte 1 is read.
    if (!ctx || n < 6) return;
    switch (ctx[1]) {
        case kDbSelfFill: return OnSelfFillRet(r);
        case kDbCount: return OnCountRet(r);
        case kDbToday: return OnTodayRet(r);
        case kDbGains: return OnGainsRet(r);
        default: return;
    }
}

void SPlayerTreasureBowl::ReqSelfTBowl() {
    SPlayer* p = Valid(m_owner);
    // A full bowl, used up own fills or a running cooldown end the request without a message; only
    // the later refusals are told to the player.
    if (!p || !CanBeSelfTBowl()) return;
    if (SIsCurSvrDataLimit()) return SWorldSendSocietyMsg(m_owner, kSocCrossHost, 0);
    if (m_pending != kOpNone) return SWorldSendSocietyMsg(m_owner, kSocPending, 0);
    SBowlCtx ctx(kDbSelfFill, p->GetPlayerId());
    if (!SDBAddTreasureNum(p->GetName(), p->GetName(), Limit(), Cfg(PTB_PLAYER_TREASURE_SELFLIMITDO), ctx.b,
                           sizeof ctx.b, p->GetDBIndex()))
        return SWorldSendSocietyMsg(m_owner, kSocNotQueued, 0);
    // Marked only once the operation is queued, so a refused queue leaves the player free to try
    // again.
    m_pending = kOpSelf;
}

void SPlayerTreasureBowl::OnSelfFillRet(IProcResult* r) {
    // Cleared before any check, so that a failed answer does not leave the player blocked from
    // further requests.
    m_pending = kOpNone;
    SPlayer* p = Valid(m_owner);
    if (!p || !r) return;
    if (r->GetRetCode() == 3) return SWorldSendFriendMsg(m_owner, kFrdMsgSelfFull);
    if (r->GetRetCode() != 1) return;
    // The database's count is taken instead of adding 1 here, since friends may have filled the
    // bowl in the meantime.
    SetCount(FirstInt(r));
    p->ModSelfTreasureTimes(1);
    if (SNpc* npc = p->GetNpc()) {
        const i32 cd = Cfg(PTB_PLAYER_TREASURE_CD);
        // Seconds become milliseconds within i32: 90 gives 90000, 1 or less gives 1000, and
        // anything above 2147483 gives 0x7FFFFFFF, because the product would overflow.
        const i32 ms = cd > 1 ? (cd > 0x7FFFFFFF / 1000 ? 0x7FFFFFFF : cd * 1000) : 1000;
        // This status is the cooldown itself; HasCd looks for nothing else.
        npc->GetStatusList()->AddStatus(npc->GetIndex(), kCdStatus, 0, 0, 0, 0, nullptr, 0, 0, ms);
    }
    SPlayerCompCall(*p, "SelfTBowlSuc", m_count, p->GetSelfTreasureTimes());
    AfterFillStatus(p);
    SWorldSendFriendMsg(m_owner, kFrdMsgFilled);
}

void SPlayerTreasureBowl::ReqTBowlFriend(const char* name) {
    SPlayer* p = Valid(m_owner);
    if (!p || !name || !name[0]) return;
    if (std::strcmp(name, p->GetName()) == 0 || IsTBowlFriend(name)) return;
    if (SIsCurSvrDataLimit()) return SWorldSendSocietyMsg(m_owner, kSocCrossHost, 0);
    if (m_pending != kOpNone) return SWorldSendSocietyMsg(m_owner, kSocPending, 0);
    if (static_cast<i32>(p->GetTask().GetTaskVal(kServedTaskVal)) >= Cfg(PTB_PLAYER_TREASURE_TOTAL_TIMES))
        return SWorldSendSocietyMsg(m_owner, kSocFriendLimit, 0);
    // The day's count is used before the center answers. If the center refuses later,
    // ClearTBowlOp(0) gives it back.
    p->GetTask().ModTaskVal(kServedTaskVal, 1);
    if (!STaskCallCenter("CFrdMgr:ReqTBowlFrd", p->GetPlayerId(), name)) {
        // Never asked: the day's count goes back.
        p->GetTask().ModTaskVal(kServedTaskVal, -1);
        return SWorldSendSocietyMsg(m_owner, kSocNotQueued, 0);
    }
    // This mark stays until ClearTBowlOp is called; TBowlToFriends does not clear it.
    m_pending = kOpFriend;
}

void SPlayerTreasureBowl::TBowlToFriends(const char* name) {
    SPlayer* p = Valid(m_owner);
    if (!p || !name || !name[0]) return;
    // From here on IsTBowlFriend refuses a second fill of the same friend until the day's reset.
    m_served.insert(name);
    // The reward grows with the level: with A at 10 and B at 100, level 30 gives 400. The player
    // receives what FilterMoneyGain leaves of it, while the statistic books the unfiltered amount.
    const i32 reward = Cfg(PTB_PLAYER_TREASURE_BINDIB_A) * p->GetLevel() + Cfg(PTB_PLAYER_TREASURE_BINDIB_B);
    const i32 gain = p->GetAntienthral().FilterMoneyGain(reward);
    p->BindEarn(gain, kLogFriendFill, 0);
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->ConcurrencyComChg(kStatFriendFill, reward);
    SPlayerCompCall(*p, "TBToFrd", name);
    AfterFillStatus(p);
}

void SPlayerTreasureBowl::TBowlByFriends(const char* name, i32 count) {
    SPlayer* p = Valid(m_owner);
    // A bowl already full by the local count ignores the call. Otherwise count is the new total,
    // not an amount to add.
    if (!p || !name || !name[0] || m_count >= Limit()) return;
    SetCount(count);
    SPlayerCompCall(*p, "AddTBRecord", name, static_cast<u32>(SUnixTimeStamp()), count);
}

void SPlayerTreasureBowl::RefFrdTBowl(const char* name, i32 count) {
    SPlayer* p = Valid(m_owner);
    if (p && name) SPlayerCompCall(*p, "RefFrdTB", name, count);
}

void SPlayerTreasureBowl::ClearTBowlOp(u32 ok) {
    if (SIsInClientCall()) return;
    // The mark goes whatever ok says; only the refund below depends on it.
    m_pending = kOpNone;
    SPlayer* p = Valid(m_owner);
    // A refusal that arrives after the daily reset finds the count at 0 already: it must not wrap around.
    if (p && ok == 0 && p->GetTask().GetTaskVal(kServedTaskVal) > 0) p->GetTask().ModTaskVal(kServedTaskVal, -1);
}

void SPlayerTreasureBowl::ReqTBowlGains() {
    SPlayer* p = Valid(m_owner);
    if (!p || !CanBeTBowlGains()) return;
    if (SIsCurSvrDataLimit()) return SWorldSendSocietyMsg(m_owner, kSocCrossHost, 0);
    if (m_pending != kOpNone) return SWorldSendSocietyMsg(m_owner, kSocPending, 0);
    // The longer context carries the role and its database index, because the answer may come
    // after the player has left. Vouchers are given on the answer, not here.
    SGainsCtx ctx(p->GetPlayerId(), p->GetAccountWord(), p->GetDBIndex());
    if (!SDBClearTreasureNum(p->GetName(), ctx.b, sizeof ctx.b, p->GetDBIndex()))
        return SWorldSendSocietyMsg(m_owner, kSocNotQueued, 0);
    m_pending = kOpGains;
}

void SPlayerTreasureBowl::OnGainsRetLeft(IProcResult* r) {
    u32 n = 0;
    const u8* ctx = r ? r->GetParam(n) : nullptr;
    // The length is checked before bytes 6 to 13 are read; a 6-byte context of another operation
    // stops here. Only return code 1 means that the bowl was emptied.
    if (!ctx || n < sizeof(SGainsCtx::b) || ctx[1] != kDbGains || r->GetRetCode() != 1) return;
    u32 roleId = 0;
    i32 db = -1;
    std::memcpy(&roleId, ctx + 6, 4);
    std::memcpy(&db, ctx + 10, 4);
    // The bowl is emptied in the database already: its vouchers are the role's.
    const i32 amount = Cfg(PTB_PLAYER_TREASURE_BINDMONEYEARN);
    if (amount > 0) SStoreOwedVoucher(roleId, amount, db);
}

void SPlayerTreasureBowl::OnGainsRet(IProcResult* r) {
    m_pending = kOpNone;
    // With any other return code nothing is paid and the count stays, so the collection can be
    // asked for again.
    if (!r || r->GetRetCode() != 1) return;
    SPlayer* p = Valid(m_owner);
    if (!p) return OnGainsRetLeft(r);
    const i32 amount = Cfg(PTB_PLAYER_TREASURE_BINDMONEYEARN);
    p->GainVocher(amount, kLogGains, 0);
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->ConcurrencyComChg(kStatGains, amount);
    SetCount(0);
    // This flag makes CanBeTBowlGains refuse until CleanTBowlInfoByDay or EnableTBowlGains resets
    // it.
    p->ChgHaveTreasureGift(1);
    SPlayerCompCall(*p, "TBowlGainSuc");
}

void SPlayerTreasureBowl::OnCountRet(IProcResult* r) {
    SPlayer* p = Valid(m_owner);
    if (!p || !r || r->GetRetCode() != 1) return;
    SetCount(FirstInt(r));
    SPlayerCompCall(*p, "UpTBCnt", m_count);
}

void SPlayerTreasureBowl::OnTodayRet(IProcResult* r) {
    SPlayer* p = Valid(m_owner);
    if (!p || !Succeeded(r)) return;
    const u32 rows = r->GetRowCount() < kTodayRows ? r->GetRowCount() : kTodayRows;
    if (rows == 0) return p->ChgSelfTreasureTimes(0);
    m_served.clear();
    std::vector<u8> m{0x7F, 4, 0, 0, 0, 0};
    u32 n = 0;
    i32 own = 0;
    for (u32 i = 0; i < rows; ++i) {
        char name[kNameBytes] = {};
        r->GetData(i, 1, name, kNameBytes);
        // Rows with the player's own name are own fills, the rest are friends served. Five rows
        // with two own ones give own = 2, three names in m_served and a message of 6 + 3 * 17 = 57
        // bytes.
        if (std::strcmp(name, p->GetName()) == 0) {
            ++own;
            continue;
        }
        m_served.insert(name);
        PutName(m, name);
        ++n;
    }
    if (n > 0) {
        std::memcpy(&m[2], &n, 4);
        p->SendMsgToClient(m.data(), static_cast<u32>(m.size()), 1);
    }
    // The database's number of own fills replaces the one the player carried.
    p->ChgSelfTreasureTimes(own);
}

// The new day resets the collected flag, the friends served and the own fills. m_count stays, so a
// partly filled bowl carries over.
void SPlayerTreasureBowl::CleanTBowlInfoByDay() {
    SPlayer* p = Valid(m_owner);
    if (!p) return;
    p->ChgHaveTreasureGift(0);
    m_served.clear();
    p->ChgSelfTreasureTimes(0);
    SPlayerCompCall(*p, "TBClear");
}

void SPlayerTreasureBowl::EnableTBowlGains() {
    SPlayer* p = Valid(m_owner);
    if (p && !SIsInClientCall()) p->ChgHaveTreasureGift(0);
}

void SPlayerTreasureBowl::ClearSelfTBowlCD() {
    SPlayer* p = Valid(m_owner);
    if (p && !SIsInClientCall()) p->RmvStatusByTpltId(kCdStatus);
}

u32 SPlayerTreasureBowl::IsTBowlFriend(const char* name) const {
    return name && name[0] && m_served.count(name) ? 1 : 0;
}

u32 SPlayerTreasureBowl::CanBeSelfTBowl() const {
    SPlayer* p = Valid(m_owner);
    // With a limit of 10 and 3 own fills a day, count 9 and 2 own fills pass; count 10 or a third
    // own fill refuses.
    return p && m_count < Limit() && p->GetSelfTreasureTimes() < Cfg(PTB_PLAYER_TREASURE_SELFLIMITDO) && !HasCd(p) ? 1 : 0;
}

u32 SPlayerTreasureBowl::CanBeTBowlGains() const {
    SPlayer* p = Valid(m_owner);
    return p && !p->HaveTreasureGift() && m_count >= Limit() ? 1 : 0;
}

u32 SPlayerTreasureBowl::IsTBowlGains() const {
    SPlayer* p = Valid(m_owner);
    // A player who is not valid reads as having collected.
    return !p || p->HaveTreasureGift() ? 1 : 0;
}

u32 SPlayerTreasureBowl::IsCDSelfTBowl() const {
    SPlayer* p = Valid(m_owner);
    return p && HasCd(p) ? 1 : 0;
}
