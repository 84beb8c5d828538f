/*
 * Carries out game master orders on the center. An order for an online player becomes a script
 * line that his world runs through RunFor, and some orders fall back to the database when he is
 * offline. Switches and tuning offsets are written to shared values, while league orders change
 * the league in memory or, when it is not loaded, its database row. Removing a member and changing
 * a leader take two steps: the order packs a context into a database call, and ProcessLeagueDbRet
 * unpacks it and updates memory only after the database has agreed.
 */
#include "center/society/center_gm_cmd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "center/cplayer_link/cplayer_link.h"
#include "center/cplayer_link/social_billing.h"
#include "center/login/login_calls.h"
#include "center/society/center_chatmgr.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_league.h"
#include "center/society/cplayer_society.h"
#include "core/center_core.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "records/item_tuning.h"
#include "records/league_cfgs.h"
#include "script/script_quote.h"

namespace {

// Process shared integers of the switches and additions, and global task values.
constexpr i32 kShrTreasure = 6673, kShrNewData = 6670, kShrCrtFight = 6669, kShrLeagueWar = 6668, kShrRideSkill = 6666;
constexpr i32 kShrTaskExp = 0, kShrKillExp = 1;
// The upgrade offsets below use values 19 to 48 (levels 1 to 30 plus 18), so these two follow
// directly. Raising the top level to 31 would make it share value 49 with the reset batch.
constexpr u32 kGTaskSmeltGold = 50, kGTaskResetBatch = 49;
// Global task value of upgrade level lv's minimum offset: lv + 18, for levels 1..30.
constexpr i32 kGTaskUpgradeBase = 18, kUpgradeLvMax = 30;
constexpr i32 kLogResetBatch = 248, kLogUpgradeMin = 247;
constexpr i32 kTuningFailKind = 24;
constexpr i32 kLogBindIB = 87, kLogFirstGift = 183;
constexpr i32 kLeagueNumLogKind = 21;
constexpr u32 kMailWorld = 1;
constexpr i32 kBannerByteA = 3;
// The first two bytes of a league context: the group, then the order that ProcessLeagueDbRet tells
// apart.
constexpr u8 kLeagueDb = 10, kSubTransfer = 25, kSubRmvMem = 26;
// Field sizes including the closing 0, so a name has at most 16 bytes.
constexpr u32 kLeagueIdLen = 50, kNameLen = 17;
constexpr i32 kLeagueGold = 2;
// Fields in order: two leading bytes, league id, leader UUID, new leader's name, position. The
// name starts at 52 + SLUUID::kSize and the position at 69 + SLUUID::kSize. TransferLeagueLeader
// and OnTransferLeader both count on these offsets, so they have to change together.
constexpr u32 kTransferCtxLen = 2 + kLeagueIdLen + SLUUID::kSize + kNameLen + 4;
// 2 + 50 + 17 = 69 bytes.
constexpr u32 kRmvMemCtxLen = 2 + kLeagueIdLen + kNameLen;
constexpr i32 kLogTransfer = 207, kEventPosition = 2, kEventRemoved = 12;
constexpr u32 kAccountLen = 32, kQuitTextLen = 256;
constexpr i32 kRemovedText = 76;
constexpr u32 kRemovedReasonString = 2336;

// A context's text field of size bytes into out (size + 1 bytes), always ended.
void CtxText(char* out, const u8* at, u32 size) {
    std::memcpy(out, at, size);
    out[size] = 0;
}

// The online player with that role UUID / name; null when none.
ICPlayer* OnlineByUUID(const SLUUID& id) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d ? d->FindCPlayerByUUID(id) : nullptr;
}
ICPlayer* OnlineByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d ? d->FindCPlayerByName(name) : nullptr;
}

// A text into a fixed field of a context, cut to the field with its last byte 0.
void PutText(u8* at, u32 size, const char* text) {
    // The zero fill gives strncpy its end mark and clears the rest of the field. In a field of 17
    // bytes a text of 20 keeps 16.
    std::memset(at, 0, size);
    if (text) std::strncpy(reinterpret_cast<char*>(at), text, size - 1);
}

// printf-style numbers into a world text.
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
    // A text longer than 511 bytes is cut, which leaves a broken script line; keep the formats to
    // a few numbers.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Without a logger the event is dropped, and the order itself is not affected.
void Event(i32 event, long long number, int value, const char* text, u32 extra) {
    if (ILogicLoger* l = SGetLoger()) l->CommonLog(event, nullptr, nullptr, nullptr, number, value, text, extra, -1);
}

// The online player of that billing account that is not logging out.
ICPlayer* OnlineByAccount(u32 billAccId) {
    // The lambda captures nothing so that it can be passed as a plain function; the account sought
    // and the player found travel in this struct through ctx.
    struct SFind {
        u32 acc;
        ICPlayer* found;
    } f{billAccId, nullptr};
    if (ICPlayerDirectory* d = SGetCPlayerDirectory())
        d->ForEachCPlayer(
            [](ICPlayer* p, void* ctx) -> u32 {
                auto* f = static_cast<SFind*>(ctx);
                // Answering 1 goes on to the next player and 0 ends the walk. A player who is
                // logging out is passed over, so another one on the same account can still be
                // found.
                if (p->GetAccount().billAccId != f->acc || p->GetOfflineTime()) return 1;
                f->found = p;
                return 0;
            },
            &f);
    return f.found;
}

// A named call to every world, or to one.
template <class... A>
void CallWorlds(const char* name, A... args) {
    u8 buf[8192];
    const u32 len = SBuildWorldCall(buf, sizeof buf, name, args...);
    if (len) SSendMsgToWorld(SWORLD_ID_ALL, buf, static_cast<i32>(len));
}

}  // namespace

SCenterGMCmd* SGetCenterGMCmd() { return SGetCenterModuleAs<SCenterGMCmd>(SCM_GMCMD); }

// The scripts are loaded only once the global is published, and their result becomes that of Init.
u32 SCenterGMCmd::Init() {
    if (!SPublishScriptGlobal(this, "SCenterGMCmd", "GM")) return 0;
    return ReloadScripts();
}

// Stricter than OnlineByName: a player with an offline time set counts as offline here, so an
// order is not handed to a world he is leaving.
ICPlayer* SCenterGMCmd::Online(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d && name && name[0] ? d->FindCPlayerByName(name) : nullptr;
    return p && !p->GetOfflineTime() ? p : nullptr;
}

// Accepts a null player, so orders can pass the result of Online straight in; for an offline
// player the line is simply dropped.
void SCenterGMCmd::RunFor(ICPlayer* player, const char* text) {
    if (player && text) player->WorldExcScript(text);
}

// ---- Players ----

void SCenterGMCmd::ChgPlayerVipLevel(const char* name, i32 level) {
    // Level 5 gives the line "GM:ChgPlayerVipLevel(Me,5)". The simple orders below are built the
    // same way and leave no trace when the player is offline.
    RunFor(Online(name), Fmt("GM:ChgPlayerVipLevel(Me,%d)", level).c_str());
}

void SCenterGMCmd::AddStatusToPlayer(const char* name, i32 status, i32 level, i32 duration, i32 a, i32 b, i32 c) {
    RunFor(Online(name), Fmt("GM:AddStatusToPlayer(Me,%d,%d,%d,%d,%d,%d)", status, level, duration, a, b, c).c_str());
}

void SCenterGMCmd::ChgPlayerStorePwd(const char* name, const char* password) {
    ICPlayer* p = Online(name);
    if (!p) return;
    std::string text = "GM:ChgPlayerStorePwd(Me,";
    // The password is free text, so it is quoted rather than formatted in; otherwise a quote mark
    // inside it could end the string and change the script. SScriptQuote appends to what text
    // already holds.
    SScriptQuote(text, password);
    text += ")";
    RunFor(p, text.c_str());
}

void SCenterGMCmd::HaveNewReply(const char* name) { RunFor(Online(name), "GM:HaveNewReply(Me)"); }

void SCenterGMCmd::PlayerTrapTo(const char* name, i32 map, i32 point) {
    RunFor(Online(name), Fmt("GM:PlayerTrapTo(Me,%d,%d)", map, point).c_str());
}

void SCenterGMCmd::AddItemToPlayer(const char* name, i32 genre, i32 detail, i32 particular, i32 level, i32 count,
                                   i32 bound, i32 equip, i32 randSeed, i32 lifetime) {
    RunFor(Online(name), Fmt("GM:AddItemToPlayer(Me,%d,%d,%d,%d,%d,%d,%d,%d,%d)", genre, detail, particular, level,
                             count, bound, equip, randSeed, lifetime)
                             .c_str());
}

void SCenterGMCmd::AddBindMoneyToPlayer(const char* name, i32 amount) {
    RunFor(Online(name), Fmt("GM:AddBindMoneyToPlayer(Me,%d)", amount).c_str());
}

void SCenterGMCmd::AddMoneyToPlayer(const char* name, i32 amount) {
    RunFor(Online(name), Fmt("GM:AddMoneyToPlayer(Me,%d)", amount).c_str());
}

void SCenterGMCmd::AddExpToPlayer(const char* name, i32 amount) {
    RunFor(Online(name), Fmt("GM:AddExpToPlayer(Me,%d)", amount).c_str());
}

// The event is logged even when nobody received the amount; its value tells the cases apart, 1 for
// an online player and 0 for none.
void SCenterGMCmd::AddBindIBToPlayer(const char* name, i32 amount) {
    ICPlayer* p = Online(name);
    RunFor(p, Fmt("GM:AddBindIBToPlayer(Me,%d)", amount).c_str());
    Event(kLogBindIB, amount, p ? 1 : 0, name, 0);
}

void SCenterGMCmd::ForceSaveAll(const char* name) { RunFor(Online(name), "GM:ForceSaveAll(Me)"); }

void SCenterGMCmd::KickPlayer(const char* name) { RunFor(Online(name), "GM:KickPlayer(Me)"); }

void SCenterGMCmd::KickPlayerByAccId(u32 billAccId) { RunFor(OnlineByAccount(billAccId), "GM:KickPlayer(Me)"); }

void SCenterGMCmd::ChgPlayerFreeze(const char* name, i32 seconds) {
    // A negative count would read as a ban of some 136 years.
    if (seconds < 0) return;
    // The kick ends a running session and the stored ban stops the next login. The ban is saved by
    // name, so it works for an offline player too; on the cross-server host only the kick takes
    // place.
    KickPlayer(name);
    if (!SIsCurSvrDataLimit() && name && name[0]) SDBNoLogin(name, static_cast<u32>(seconds), nullptr, 0, -1);
}

// One path or the other: an online player is muted by his world and nothing is written here, while
// an offline one has the mute stored in the database.
void SCenterGMCmd::ChgPlayerNoChatTime(const char* name, i32 seconds) {
    if (ICPlayer* p = Online(name)) return RunFor(p, Fmt("GM:ChgPlayerNoChatTime(Me,%d)", seconds).c_str());
    if (!SIsCurSvrDataLimit() && name && name[0]) SDBNoChat(name, static_cast<u32>(seconds), nullptr, 0, -1);
}

// An account with a player online is credited through his world, otherwise through the database. A
// result of 1 means the script line was handed over or the database call accepted, not that the
// amount has arrived. On the cross-server host an offline account gives 0.
u32 SCenterGMCmd::AddBindIBToAcc(u32 billAccId, i32 amount) {
    u32 result = 0;
    if (ICPlayer* p = OnlineByAccount(billAccId)) {
        // Two statements in one line: the gain has to come first so that UpdIB works on the new
        // amount.
        RunFor(p, Fmt("Me:GMGainBindIB(%d);Me:UpdIB()\n", amount).c_str());
        result = 1;
    } else if (!SIsCurSvrDataLimit()) {
        result = SDBAddAccBalance(billAccId, 0, amount, 0, nullptr, 0, -1) ? 1 : 0;
    }
    // A failed attempt is logged as well, with the result as value and the account in the extra
    // field.
    Event(kLogBindIB, amount, static_cast<int>(result), nullptr, billAccId);
    return result;
}

u32 SCenterGMCmd::AddFirstIBGift(u32 billAccId) {
    u32 result = 0;
    if (ICPlayer* p = OnlineByAccount(billAccId)) {
        RunFor(p, "Me:GMGainIBFirstGift( )");
        result = 1;
    } else if (!SIsCurSvrDataLimit()) {
        result = SDBSetAccountFirstCharge(billAccId, 1, nullptr, 0, -1) ? 1 : 0;
    } else {
        // Leaves before the event, so unlike AddBindIBToAcc nothing is logged when the order
        // cannot be tried.
        return 0;
    }
    Event(kLogFirstGift, billAccId, static_cast<int>(result), nullptr, 0);
    return result;
}

// Runs no command itself; it makes an online player load his offline messages.
void SCenterGMCmd::ExecuteGMCommond(const char* name) {
    if (ICPlayer* p = Online(name)) p->LoadOfflineMsg();
}

u32 SCenterGMCmd::Save(const char* name, const char* text) {
    if (!name || !name[0] || !text) return 0;
    // The closing 0 is stored as part of the data, so "abc" becomes four bytes. The copy lives
    // until the database call has returned.
    const std::string bytes(text, std::char_traits<char>::length(text) + 1);
    return SDBAddGMCmd(name, SBinary{reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size())},
                       nullptr, 0, -1)
               ? 1
               : 0;
}

// ---- Every player and the worlds ----

void SCenterGMCmd::ExecuteGMCmdToAllPlayer(const char* text) {
    if (text && text[0]) CallWorlds("GM:ExcGMCmdToAllPlayer", text);
}

u32 SCenterGMCmd::SendMailToPlayer(const char* receiver, const char* title, const char* body, i32 senderKind, i32 money,
                                   i32 price, i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound,
                                   i32 color, i32 timeLimit) {
    // Goes to one fixed world, not to the receiver's, so the receiver need not be online. Null
    // texts travel as empty ones, and the answer says whether the call was sent, not whether the
    // mail arrived.
    return SCallWorldByName(kMailWorld, "GM:SendMailToPlayer", receiver ? receiver : "", title ? title : "",
                            body ? body : "", senderKind, money, price, genre, detail, particular, level, count, bound,
                            color, timeLimit)
               ? 1
               : 0;
}

u32 SCenterGMCmd::SendMailToAllPlayer(const char* title, const char* body, i32 senderKind, i32 money, i32 price,
                                      i32 number, i32 genre, i32 detail, i32 particular, i32 level, i32 count,
                                      u32 bound, i32 color, i32 timeLimit) {
    // The cross-server host refuses a mail to everyone and answers 0.
    if (SIsCurSvrDataLimit()) return 0;
    return SCallWorldByName(kMailWorld, "GM:SendMailToAllPlayer", title ? title : "", body ? body : "", senderKind,
                            money, price, number, genre, detail, particular, level, count, bound, color, timeLimit)
               ? 1
               : 0;
}

void SCenterGMCmd::SysScriptEnvMemUsedLog() { CallWorlds("GM:ScriptMemUsedLog"); }

void SCenterGMCmd::ShowBannerToAll(u32 stringId, u32 showMs, u32 value, const char* t1, const char* t2, const char* t3,
                                   const char* t4, i32 byteB, i32 showType) {
    if (SCenterChatMgr* chat = SGetCenterChatMgr())
        chat->GlobalMsg(stringId, showMs, value, t1, t2, t3, t4, kBannerByteA, byteB, 0, showType, 0);
}

void SCenterGMCmd::SendLog(int category, const char* text, int level) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text ? text : "", category, level);
}

void SCenterGMCmd::SysSellMoney(i32 a, i32 b, i32 c) {
    // a and c travel as unsigned numbers, so they must not be negative; b keeps its sign.
    SDBNewGoldSale(0, 0, "", static_cast<u32>(a), b, static_cast<u32>(c), 0, nullptr, 0, -1);
}

void SCenterGMCmd::SysSellDiamond(i32 a, i32 b, i32 c) {
    SDBNewDiamondSale(0, 0, "", static_cast<u32>(a), b, static_cast<u32>(c), 0, 0, 0, 0, 0, "", 0, "", nullptr, 0, -1);
}

// ---- Switches and global values ----

void SCenterGMCmd::TreasureFuncEnable(i32 v) { SChgCenterComShrData(kShrTreasure, v); }
void SCenterGMCmd::NewDataFuncEnable(i32 v) { SChgCenterComShrData(kShrNewData, v); }
void SCenterGMCmd::CrtFightFuncEnable(i32 v) { SChgCenterComShrData(kShrCrtFight, v); }
void SCenterGMCmd::LeagueWarFuncEnable(i32 v) { SChgCenterComShrData(kShrLeagueWar, v); }
void SCenterGMCmd::RideSkillFuncEnable(i32 v) { SChgCenterComShrData(kShrRideSkill, v); }
void SCenterGMCmd::ChgShareTaskExpAddition(i32 v) { SChgCenterComShrData(kShrTaskExp, v); }
void SCenterGMCmd::ChgShareKillExpAddition(i32 v) { SChgCenterComShrData(kShrKillExp, v); }
// Unlike the switches above, this is a global task value and not a shared integer. The number is
// stored as given, without a range check.
void SCenterGMCmd::ChgGlobalSmeltGoldCfg(i32 v) { SChgGlobalTaskShrData(kGTaskSmeltGold, v); }

// What is shared is an offset to the configured base: a base of 20 and an offset of 5 give 25.
i32 SCenterGMCmd::GetGlobalResetBatchMinPercent() {
    return SGetItemRandomBaseDef() + SGetGlobalTaskShrData(kGTaskResetBatch);
}

void SCenterGMCmd::ChgGlobalResetBatchMinPercent(i32 offset) {
    const i32 final = SGetItemRandomBaseDef() + offset;
    // The limit applies to the sum and not to the offset. With a base of 20, offsets from -19 to
    // 80 pass; 81 would make 101 and is logged and dropped, leaving the old offset in force.
    if (final < 1 || final > 100) {
        char line[96];
        std::snprintf(line, sizeof line, "ChgGlobalResetPercent Failed, the final value is:%d", final);
        if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, kTuningFailKind, 1);
        return;
    }
    // The offset is stored, not the final value, because the getter adds the base again. It
    // replaces the earlier offset and does not add to it. The event keeps both numbers.
    SChgGlobalTaskShrData(kGTaskResetBatch, offset);
    Event(kLogResetBatch, offset, final, nullptr, 0);
}

i32 SCenterGMCmd::GetGlobalUpEquipLvMinValEx(i32 level) {
    // Level 30 reads value 48. A level outside 1 to 30 has no value of its own and gets offset 0,
    // so it cannot pick up a neighbouring setting.
    const i32 offset = level >= 1 && level <= kUpgradeLvMax ? SGetGlobalTaskShrData(level + kGTaskUpgradeBase) : 0;
    return SGetItemUpgradeMinVal(level) + offset;
}

void SCenterGMCmd::ChgGlobalUpEquipLvMinValEx(i32 level, i32 offset) {
    // Level 5 writes value 23. Other levels must not get through, since their number would land on
    // a value with another use.
    if (level < 1 || level > kUpgradeLvMax) return;
    SChgGlobalTaskShrData(static_cast<u32>(level + kGTaskUpgradeBase), offset);
    Event(kLogUpgradeMin, offset, SGetItemUpgradeMinVal(level) + offset, nullptr, 0);
}

void SCenterGMCmd::SysMemoryLeagueNumLog() {
    SCLeagueMgr* leagues = SGetLeagueRegistry();
    char line[64];
    // Without a league registry the line is still written, with a count of 0.
    std::snprintf(line, sizeof line, "Center memory league num = %d",
                  leagues ? static_cast<i32>(leagues->GetLeagueCount()) : 0);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, kLeagueNumLogKind, 1);
}

// ---- Leagues ----

void SCenterGMCmd::SetLeagueLevel(const char* league, i32 level) {
    const SLeagueBuildUpgradeSet* up = SGetLeagueBuildUpgradeSet();
    // The upper limit for level comes from the upgrade table: a level for which it asks no
    // progress of at least 1 does not exist and is ignored.
    if (SIsCurSvrDataLimit() || !league || level < 1 || !up || up->GetLgBuildUpNeedProgress(0, level) < 1) return;
    SCLeagueMgr* leagues = SGetLeagueRegistry();
    // A loaded league is changed through its object, so that memory does not keep an old level;
    // only one that is not loaded is written straight to the database.
    if (SCLeagueObj* l = leagues ? leagues->FindLeagueById(league) : nullptr)
        l->SetBuildLevel(0, level);
    else
        SDBSetSocietyLevel(league, level, nullptr, 0, -1);
}

void SCenterGMCmd::SetLeagueGold(const char* league, i32 gold) {
    // The gold is set, not added, and has to be at least 1, so this order cannot empty a league's
    // gold.
    if (SIsCurSvrDataLimit() || !league || gold < 1) return;
    SCLeagueMgr* leagues = SGetLeagueRegistry();
    if (SCLeagueObj* l = leagues ? leagues->FindLeagueById(league) : nullptr)
        l->SetUnaryAttr(kLeagueGold, gold);
    else
        SDBSetSocietyGold(league, static_cast<u32>(gold), nullptr, 0, -1);
}

void SCenterGMCmd::RemoveLeagueMember(const char* league, const char* member) {
    if (SIsCurSvrDataLimit() || !league || !member) return;
    // The bytes not listed start as 0. The league in memory is left alone here; OnRemoveMember
    // changes it when the answer brings this context back.
    u8 ctx[2 + kLeagueIdLen + kNameLen] = {kLeagueDb, kSubRmvMem};
    PutText(ctx + 2, kLeagueIdLen, league);
    PutText(ctx + 2 + kLeagueIdLen, kNameLen, member);
    SDBRmvSocietyMem(nullptr, member, league, nullptr, 0, ctx, sizeof ctx, -1);
}

void SCenterGMCmd::TransferLeagueLeader(const char* league, const char* leaderUuid, const char* newLeader,
                                        i32 position) {
    // Position is what the old leader becomes, 1 to 4. 0 is the leader's own position, which
    // OnTransferLeader gives to the heir.
    if (SIsCurSvrDataLimit() || !league || !leaderUuid || !newLeader || position < 1 || position > 4) return;
    u8 ctx[2 + kLeagueIdLen + SLUUID::kSize + kNameLen + 4] = {kLeagueDb, kSubTransfer};
    PutText(ctx + 2, kLeagueIdLen, league);
    PutText(ctx + 2 + kLeagueIdLen, SLUUID::kSize, leaderUuid);
    PutText(ctx + 2 + kLeagueIdLen + SLUUID::kSize, kNameLen, newLeader);
    // Copied byte by byte because the offset need not be aligned for an integer; OnTransferLeader
    // reads it back the same way.
    std::memcpy(ctx + 2 + kLeagueIdLen + SLUUID::kSize + kNameLen, &position, 4);
    SDBTransferSocietyLeader(league, leaderUuid, position, newLeader, ctx, sizeof ctx, -1);
}

void SCenterGMCmd::GetLeagueWarInfo() {
    if (SCLeagueMgr* leagues = SGetLeagueRegistry()) leagues->GMGetLeagueWarInfo();
}

void SCenterGMCmd::ClearLeagueWarInfo() {
    if (SCLeagueMgr* leagues = SGetLeagueRegistry()) leagues->ClearLeagueWarInfo();
}

void SCenterGMCmd::ChangeSeverID(u32 oldId, u32 newId) {
    if (SCLeagueMgr* leagues = SGetLeagueRegistry()) leagues->OnChangeSeverID(oldId, newId);
}

void SCenterGMCmd::ProcessLeagueDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    // Other league results are not meant for this module and are passed over without a log line.
    if (!ctx || len < 2 || (ctx[1] != kSubTransfer && ctx[1] != kSubRmvMem)) return;
    const bool transfer = ctx[1] == kSubTransfer;
    // The handlers read at fixed offsets without further checks, so the length has to match
    // exactly before either one runs.
    if (len != (transfer ? kTransferCtxLen : kRmvMemCtxLen)) {
        if (ILogicLoger* l = SGetLoger())
            l->SysDbgLog(transfer ? "GM TransferLeagueLeader result with a malformed context"
                                  : "GM RemoveLeagueMember result with a malformed context",
                         21, 3);
        return;
    }
    // When the database refused or failed, memory stays as it was, still in step with the stored
    // data.
    if (result->GetRetCode() != 1 || result->GetExeCode() != 0 || result->GetRowCount() == 0) return;
    if (transfer)
        OnTransferLeader(result, ctx);
    else
        OnRemoveMember(result, ctx);
}

void SCenterGMCmd::OnTransferLeader(IProcResult* result, const u8* ctx) {
    unsigned int c2 = 0, c4 = 0, c8 = 0;
    char account[kAccountLen + 1] = {}, oldLeader[kNameLen + 1] = {}, name9[kNameLen + 1] = {};
    result->GetData(0, 2, c2);
    result->GetData(0, 4, c4);
    result->GetData(0, 8, c8);
    // The size passed is one less than the buffer, which starts zeroed, so a text that fills its
    // column still ends with 0.
    result->GetData(0, 6, account, kAccountLen);
    result->GetData(0, 7, oldLeader, kNameLen);
    result->GetData(0, 9, name9, kNameLen);
    // Uses only columns of the result, so the request goes out whether or not the league is
    // loaded.
    if (ISocialBilling* billing = SGetSocialBilling()) billing->ReqSocialExchangeDir(account, c8, c4, c2, name9);

    char league[kLeagueIdLen + 1], uuid[SLUUID::kSize + 1], heir[kNameLen];
    CtxText(league, ctx + 2, kLeagueIdLen);
    CtxText(uuid, ctx + 2 + kLeagueIdLen, SLUUID::kSize);
    CtxText(heir, ctx + 2 + kLeagueIdLen + SLUUID::kSize, kNameLen - 1);
    i32 position = 0;
    std::memcpy(&position, ctx + 2 + kLeagueIdLen + SLUUID::kSize + kNameLen, 4);
    const SLUUID leagueId(league), leaderId(uuid);

    // Keeps the player's league and changes his position alone. The event follows the change, so
    // the position it reports is already in force.
    auto reposition = [](ICPlayer* p, i32 pos) {
        SCPlayerSociety* soc = SCPlayerSociety::Of(p);
        if (!soc) return;
        SCPlayerLeague& part = soc->GetLeague();
        part.SetLeague(part.GetLeague(), pos);
        part.NotifyBaseEvent(kEventPosition, pos);
    };
    // With position 2 the old leader becomes 2 and the heir 0. The context holds a UUID for the
    // one and a name for the other, hence the two different lookups.
    reposition(OnlineByUUID(leaderId), position);
    reposition(OnlineByName(heir), 0);
    SCLeagueMgr* leagues = SGetLeagueRegistry();
    // The league keeps its own copy of the positions, which also covers members who are offline,
    // so it is updated apart from the players. If the league is not loaded there is no copy to
    // correct.
    if (SCLeagueObj* l = leagues ? leagues->FindLeague(leagueId) : nullptr) {
        l->SetCacheMemPosition(heir, 0);
        l->SetCacheMemPosition(oldLeader, position);
        l->LoadLeagueLeader(result);
    }
    // Written even when the league is not in memory, since the database has already made the
    // change.
    if (ILogicLoger* l = SGetLoger()) l->CommonLog(kLogTransfer, &leagueId, &leaderId, nullptr, 1, 0, heir, 0, -1);
}

void SCenterGMCmd::OnRemoveMember(IProcResult* result, const u8* ctx) {
    char league[kLeagueIdLen + 1], name[kNameLen];
    CtxText(league, ctx + 2, kLeagueIdLen);
    CtxText(name, ctx + 2 + kLeagueIdLen, kNameLen - 1);
    SCLeagueMgr* leagues = SGetLeagueRegistry();
    SCLeagueObj* l = leagues ? leagues->FindLeague(SLUUID(league)) : nullptr;
    // Without the league in memory there is no member cache, count or attached player to correct.
    if (!l) return;
    int landFlag = 0;
    char quitText[kQuitTextLen + 1] = {}, role[SLUUID::kSize + 1] = {};
    result->GetData(0, 0, landFlag);
    result->GetData(0, 1, quitText, kQuitTextLen);
    // The quit text begins with the member's role UUID. It is cut out here to find him online,
    // while the whole text goes on to the quit list.
    std::memcpy(role, quitText, SLUUID::kSize);

    SCenterChatMgr* chat = SGetCenterChatMgr();
    const char* link = chat ? chat->GetPlayerLinkStr(name) : nullptr;
    const SStringRes* res = SGetStringRes();
    // The league hears of the removal before the member is detached. The chat link is preferred,
    // and the bare name stands in when there is none.
    SCLeagueObj::Port().LeagueMsg(l->GetLeagueUUID(), res ? res->SocietyStringID(kRemovedText) : 0,
                                  link && link[0] ? link : name, "");
    const char* reason = SIdToString(kRemovedReasonString);
    SCPlayerSociety* soc = SCPlayerSociety::Of(OnlineByUUID(SLUUID(role)));
    // The player has to be attached to this very league. If he is offline or already belongs to
    // another one, he must not be detached, and the path at the end is taken.
    if (soc && soc->GetLeague().GetLeague() == l) {
        // Leaving detaches him and counts one member less; his cache entry goes to the quit list.
        soc->GetLeague().DettachLeague(1);
        l->PopCacheMemData(name, reason, landFlag, quitText);
        soc->GetLeague().NotifyBaseEvent(kEventRemoved, 0);
        return;
    }
    // Nobody was detached on this path, so the member count has to be lowered by hand. Doing so on
    // the path above as well would count him twice.
    l->SetUnaryAttr(league_unary_memcnt, l->GetUnaryAttr(league_unary_memcnt) - 1);
    l->PopCacheMemData(name, reason, landFlag, quitText);
}

// This order and the ranking orders below only hand over to their module, and do nothing when the
// core has none.
void SCenterGMCmd::ClearAllInstRank() {
    if (SInstanceRanking* r = SGetInstanceRanking()) r->GMClearAllInstRank();
}

void SCenterGMCmd::RefreshRank(i32 row) {
    if (SCenterRankingMgr* r = SGetCenterRankingMgr()) r->GMRankRefresh(row);
}

void SCenterGMCmd::RefRankStatue() {
    if (SCenterRankingMgr* r = SGetCenterRankingMgr()) r->RankRefStatue();
}

void SCenterGMCmd::ClearPoint(i32 id) {
    if (SCenterRankingMgr* r = SGetCenterRankingMgr()) r->GMClearPoint(id);
}

void SCenterGMCmd::ClearAllPoint() {
    if (SCenterRankingMgr* r = SGetCenterRankingMgr()) r->GMClearAllPoint();
}

void SCenterGMCmd::ClearAllPointRank() {
    if (SCenterRankingMgr* r = SGetCenterRankingMgr()) r->GMClearAllPointRank();
}
