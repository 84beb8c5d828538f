/*
 * Keeps this world's copies of the leagues, keyed by league id, and hands center messages,
 * database answers and per-player calls to the league or player they name. A registration builds a
 * copy in a pool block and an unregistration tears it down; in between, sync messages change it
 * and a one-second timer drives it. The walks over the copies keep their position in a member, so
 * that a copy can be removed while the timer is running through them. Gold and premium coming back
 * from the center go to the player, with mail, the role's mail box or the owed store as fallbacks.
 */
#include "world/society/leaguemgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_core.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "records/league_cfgs.h"
#include "records/league_shrdata.h"
#include "records/league_shrdir.h"
#include "records/owed_store.h"
#include "world/map/map.h"
#include "world/map/map_modules.h"
#include "world/npc/npc.h"
#include "world/npc/npc_ai.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_antienthral.h"
#include "world/player/wplayer_ibagent.h"
#include "world/society/playerleague.h"
#include "world/society/society_modules.h"
#include "world/task/playertask.h"
#include "world/task/task_center_call.h"

namespace {

constexpr i32 kEvSysDebug = 21;
// A league id starts at byte 2 and ends before byte 52. An unregistration needs no more than that;
// a registration adds two 32-bit words, which makes 60.
constexpr u32 kRegLen = 60, kUnRegLen = 52, kIdEnd = 52;
constexpr u32 kLeagueMap = 146, kWarMap = 324, kLeagueMapRevive = 1;
constexpr i32 kSilverReason = 65;
// Category 5 kind of a refund mailed to a role by id; bytes 2-5 the role id.
constexpr u8 kRefundMailCtx = 4;
constexpr int kMailSysTitle = 15;

// Held in a pointer so that SetShrResolver can put another lookup in its place; passing null there
// restores this one.
SCWLeagueShrData* (*g_resolve)(u32, u32) = SLeagueShrDir::Resolve;

void DebugLine(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kEvSysDebug, 3);
}

// The system mails' title, which also names their sender.
const char* RefundMailTitle() {
    SStringRes* res = SGetStringRes();
    const char* s = res ? res->MailResString(kMailSysTitle) : nullptr;
    return s ? s : "";
}

void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Copies the fixed-size id as it stands, without looking for a terminator, so the caller must have
// checked that the message reaches its end.
SLUUID IdAt(const u8* p) {
    SLUUID id;
    std::memcpy(id.m_text, p, SLUUID::kSize);
    return id;
}

SPlayer* FindPlayer(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(playerId) : nullptr;
}

void Dropped(u32 sub, u32 len) {
    char line[96];
    std::snprintf(line, sizeof line, "LeagueMgr dropped a league message of sub %u and %u bytes", sub, len);
    DebugLine(line);
}

// A plain function, because SMap takes its league finder as a function pointer. It asks for the
// manager on each call and finds no league when there is none.
SLeagueObj* FindCurLeague(const char* idText) {
    SLeagueMgr* mgr = SGetLeagueMgr();
    return mgr ? mgr->FindLeague(idText) : nullptr;
}

void PassInvoker(void* self) { static_cast<SLeagueMgr*>(self)->TimeTrigger1FPS(); }

using CopyHandler = u32 (SLeagueObj::*)(const u8*, u32);
// Subs 2..16 of the copy; 21 is handled beside them.
constexpr CopyHandler kCopyHandlers[] = {
    &SLeagueObj::ProcessC2WLgSyncAllInfo,           &SLeagueObj::ProcessC2WLgSyncInfoBulletin,
    &SLeagueObj::ProcessC2WLgSyncInfoDeclaration,   &SLeagueObj::ProcessC2WLgSyncInfoBase,
    &SLeagueObj::ProcessC2WLgSyncInfoUnary,         &SLeagueObj::ProcessC2WLgSyncInfoCompound,
    &SLeagueObj::ProcessC2WLgSyncInfoLgName,        &SLeagueObj::ProcessC2WLgSyncInfoPosName,
    &SLeagueObj::ProcessC2WLgSyncInfoPosPower,      &SLeagueObj::ProcessC2WLgSyncInfoSkill,
    &SLeagueObj::ProcessC2WLgSyncInfoPray,          &SLeagueObj::ProcessC2WLgSyncInfoAddApplyInOflOp,
    &SLeagueObj::ProcessC2WLgSyncInfoAddApplyLandOflOp, &SLeagueObj::ProcessC2WLgSyncInfoOflOpRes,
    &SLeagueObj::ProcessC2WLgSyncInfoBaseEvent,
};

// Null at any step, whether map, director or AI, ends in null, so the caller has a single test.
SNpcAI* DirectorAI(SMap* map) {
    SNpc* d = map ? map->GetDirector() : nullptr;
    return d ? d->GetAICtrl() : nullptr;
}

}  // namespace

void SLeagueMgr::SetShrResolver(SCWLeagueShrData* (*resolve)(u32, u32)) {
    g_resolve = resolve ? resolve : SLeagueShrDir::Resolve;
}

// The pool comes first, since a registration cannot build a copy without it. The timer is
// registered last, when the module is already published and the maps can find leagues.
u32 SLeagueMgr::Init() {
    const u32 copies = SGetMaxPlayerNum();
    // Outside a configured server (no player limit) the pool has no limit either.
    if (!m_pool.Create(static_cast<i32>(sizeof(SLeagueObj)), copies ? static_cast<i32>(copies) : -1)) return 0;
    if (!SPublishScriptGlobal(this, "SLeagueMgr", "LeagueMgr")) return 0;
    SMap::SetLeagueFinder(FindCurLeague);
    return SRegTimeTask(STTL_1000MS, PassInvoker, this) ? 1 : 0;
}

void SLeagueMgr::Unit() {
    for (m_cursor = m_leagues.begin(); m_cursor != m_leagues.end();) {
        SLeagueObj* o = m_cursor->second;
        // The cursor moves on before the copy is destroyed, so it does not depend on the entry
        // being taken down. The explicit destructor call matches the placement new in
        // ProcessC2WLgReg: the pool hands out and takes back raw blocks.
        ++m_cursor;
        o->Unit();
        o->~SLeagueObj();
        m_pool.Free(o);
    }
    m_leagues.clear();
    m_cursor = m_leagues.end();
    m_pool.Clear();
}

void SLeagueMgr::TimeTrigger1FPS() {
    // The pass count serves as the clock for kept deposits. They are queued oldest first, so
    // dropping stops at the first one young enough: a deposit kept at pass 100 goes once the count
    // exceeds 100 + kIBDepositPasses.
    ++m_passes;
    while (!m_ibDeposits.empty() && m_passes - m_ibDeposits.front().pass > kIBDepositPasses) m_ibDeposits.pop_front();
    for (m_cursor = m_leagues.begin(); m_cursor != m_leagues.end();) {
        SLeagueObj* o = m_cursor->second;
        // Stepping on before the call lets a league be unregistered from inside its own tick. If
        // the next league is unregistered instead, ProcessC2WLgUnReg moves the cursor past it.
        ++m_cursor;
        o->TimeTrigger1FPS();
    }
}

// ---- family 11 ----

void SLeagueMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 2) return;
    const u32 sub = msg[1], n = static_cast<u32>(len);
    // Subs above 35 are ignored without a log line; the ones below are split by what their bytes 2
    // onward name, a league or a player.
    if (sub > 35) return;
    if (sub == 0) return ProcessC2WLgReg(msg, n);
    if (sub == 1) return ProcessC2WLgUnReg(msg, n);
    if (sub >= 17 && sub <= 20) return ProcessTaskRelay(msg, n);
    if (sub >= 22) return ProcessPlayerAnswer(msg, n);
    // The remaining subs all carry a league id, so the message must hold it in full before IdAt
    // copies it.
    if (n < kIdEnd) return Dropped(sub, n);
    SLeagueObj* league = FindLeague(IdAt(msg + 2));
    if (!league) return;
    // The branches above leave subs 2 to 16 and 21. With 21 handled apart, sub - 2 stays within 0
    // to 14, the entries of the handler table.
    const u32 ok = sub == 21 ? league->ProcessC2WLgSyncInfoWarLimit(msg, n) : (league->*kCopyHandlers[sub - 2])(msg, n);
    if (!ok) Dropped(sub, n);
}

void SLeagueMgr::ProcessC2WLgReg(const u8* msg, u32 len) {
    if (len < kRegLen) return Dropped(0, len);
    const SLUUID id = IdAt(msg + 2);
    // A repeated registration changes nothing: the present copy keeps its members, and the world
    // is not counted a second time.
    if (FindLeague(id)) return;
    void* block = m_pool.Alloc();
    if (!block) return;
    SLeagueObj* league = new (block) SLeagueObj;
    league->Init(id);
    m_leagues.emplace(id, league);
    // The 8 bytes name the center registry's slot and generation; a stale pair leaves the copy without them.
    league->SetShrData(g_resolve(Get32(msg + 52), Get32(msg + 56)));
    // Counts this world in for the league; the unregistration takes the same 1 back.
    league->ModWorldRegCnt(1);
}

void SLeagueMgr::ProcessC2WLgUnReg(const u8* msg, u32 len) {
    if (len < kUnRegLen) return Dropped(1, len);
    const SLUUID id = IdAt(msg + 2);
    auto it = m_leagues.find(id);
    if (it == m_leagues.end()) return;
    SLeagueObj* league = it->second;
    // Members are detached and the maps told while the copy still exists and can be found by its
    // id. Only then does it leave the table and get destroyed.
    league->DettachAllMember();
    if (SMapSet* maps = SGetMapSet()) maps->OnLeagueRmv(id);
    // Erasing would invalidate a cursor standing on this entry, so a walk in progress is first
    // moved to the next league.
    if (m_cursor == it) ++m_cursor;
    m_leagues.erase(it);
    league->ModWorldRegCnt(-1);
    league->Unit();
    league->~SLeagueObj();
    m_pool.Free(league);
}

// Turns a center message into a client message by removing the player id in bytes 2-5. Sub 17
// becomes client kind 15 and carries a count in byte 6 and entries of 7 bytes each: 3 entries need
// 28 bytes in and give 24 out. Subs 18 to 20 become kinds 16 to 18 with a fixed payload of 4, 4
// and 3 bytes.
void SLeagueMgr::ProcessTaskRelay(const u8* msg, u32 len) {
    const u32 sub = msg[1];
    static constexpr u32 kLens[4] = {7, 10, 10, 9};
    // The fixed minimum is tested first, so byte 6 is known to exist when the length of the
    // entries is worked out from it.
    if (len < kLens[sub - 17] || (sub == 17 && len < 7 + 7u * msg[6])) return Dropped(sub, len);
    SPlayer* p = FindPlayer(Get32(msg + 2));
    if (!p) return;
    // Sized for the largest count a byte can hold, 255 entries, so the copy below always fits.
    u8 out[3 + 7 * 255];
    out[0] = 0x84;
    u32 n = 0;
    if (sub == 17) {
        out[1] = 15, out[2] = msg[6];
        // The entries keep their bytes; the center's buffer and ours may be one in the world's reader.
        std::memmove(out + 3, msg + 7, 7u * msg[6]);
        n = 3 + 7u * msg[6];
    } else {
        out[1] = static_cast<u8>(sub - 2);
        n = sub == 20 ? 5 : 6;
        std::memmove(out + 2, msg + 6, n - 2);
    }
    p->SendMsgToClient(out, n, 0);
}

void SLeagueMgr::ProcessPlayerAnswer(const u8* msg, u32 len) {
    // Six bytes are what it takes to read the player id; the whole message then goes on to the
    // player's league part.
    if (len < 6) return Dropped(msg[1], len);
    if (SPlayer* p = FindPlayer(Get32(msg + 2))) p->GetLeague().ProcessC2WAnswer(msg, len);
}

// The context's second byte picks the receiver: 0 and 1 name a league by id, 2 and 3 a player, and
// 4 marks a refund mail. Each branch checks the length it needs before reading the id.
void SLeagueMgr::ProcessDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    if (!ctx || len < 2) return;
    if (ctx[1] <= 1) {
        if (len < kIdEnd) return;
        if (SLeagueObj* league = FindLeague(IdAt(ctx + 2))) league->ProcessDBRet(result);
    } else if (ctx[1] <= 3) {
        if (len < 6) return;
        if (SPlayer* p = FindPlayer(Get32(ctx + 2))) p->GetLeague().ProcessDbRet(result);
    } else if (ctx[1] == kRefundMailCtx && len >= 6 && result->GetRetCode() != 1) {
        // Reached when a refund mail came back with a code other than 1. The gold was not paid out
        // by then, so this line records which role it belonged to.
        char line[128];
        std::snprintf(line, sizeof line, "Player gold lost by league, no mail for role [%u]", Get32(ctx + 2));
        DebugLine(line);
    }
}

// ---- lookups ----

SLeagueObj* SLeagueMgr::FindLeague(const SLUUID& id) {
    auto it = m_leagues.find(id);
    return it == m_leagues.end() ? nullptr : it->second;
}

// Null or empty text means no league and is answered without a search.
SLeagueObj* SLeagueMgr::FindLeague(const char* idText) {
    return idText && *idText ? FindLeague(SLUUID(idText)) : nullptr;
}

SLeagueObj* SLeagueMgr::AttachWorld(SPlayer* player, const char* idText) {
    if (!player || !idText || !*idText) return nullptr;
    SLeagueObj* league = FindLeague(idText);
    if (!league) {
        char line[192];
        std::snprintf(line, sizeof line, "This world no this league, LgUUID=%s,WorldID=%d,PlyName=%s\n", idText,
                      static_cast<i32>(SGetCurWorldId()), player->GetName());
        DebugLine(line);
        return nullptr;
    }
    // Attaching goes through OnlyRegMemb, while GetLeagueQueryer uses RegMemb; DettachWorld and
    // NotifyPlyLeave likewise call two different removal methods. Members are registered by player
    // index, so the same index must be used to take them out.
    league->OnlyRegMemb(player->GetIndex());
    return league;
}

// Unlike AttachWorld, a league this world does not hold gives null without a log line.
SLeagueObj* SLeagueMgr::GetLeagueQueryer(SPlayer* player, const SLUUID& id) {
    SLeagueObj* league = player ? FindLeague(id) : nullptr;
    if (league) league->RegMemb(player->GetIndex());
    return league;
}

void SLeagueMgr::DettachWorld(SPlayer* player, SLeagueObj* league) {
    if (player && league) league->OnUnregMemb(player->GetIndex());
}

void SLeagueMgr::NotifyPlyLeave(SPlayer* player, SLeagueObj* league) {
    if (player && league) league->UnregMemb(player->GetIndex());
}

// ---- tables ----

u32 SLeagueMgr::IsSignupWarTime() const {
    const SLeagueCfg* cfg = SGetLeagueCfg();
    return cfg && cfg->IsSignupWarTime() ? 1 : 0;
}

u32 SLeagueMgr::IsEnterWarMapTime() const {
    const SLeagueCfg* cfg = SGetLeagueCfg();
    if (!cfg) return 0;
    // One open slot out of the three is enough.
    for (i32 slot = 0; slot < 3; ++slot)
        if (cfg->IsEnterWarMapTime(slot)) return 1;
    return 0;
}

// Levels 0 to 7 select consecutive entries from LWLV_AWARDITEM0 on; any other level, or a missing
// table, gives 1.
i32 SLeagueMgr::GetWarLevelCfg(i32 level) const {
    const SLeagueCfg* cfg = SGetLeagueCfg();
    if (level < 0 || level > 7 || !cfg) return 1;
    return cfg->Get(SLCS_WARLEVELCFG, LWLV_AWARDITEM0 + level);
}

i32 SLeagueMgr::GetWarMaxMember() const {
    const SLeagueCfg* cfg = SGetLeagueCfg();
    return cfg ? cfg->Common(LCV_league_war_max_member) : -1;
}

// Returns 0 when the five names are filled and distinct, 33 for an empty one and 34 for a
// duplicate. A null counts as empty. The names are checked from the left, so "a", "b", "a", "",
// "c" gives 34, as the pair is met before the gap, while "a", "", "a", "b", "c" gives 33.
i32 SLeagueMgr::ChkLgPosName(const char* a, const char* b, const char* c, const char* d, const char* e) {
    const char* in[5] = {a, b, c, d, e};
    for (i32 i = 0; i < 5; ++i) m_posNames[i] = in[i] ? in[i] : "";
    for (i32 i = 0; i < 5; ++i) {
        // An empty name right after name i is found before name i's duplicates further on.
        if (m_posNames[i].empty() || (i < 4 && m_posNames[i + 1].empty())) return 33;
        for (i32 j = i + 1; j < 5; ++j)
            if (m_posNames[i] == m_posNames[j]) return 34;
    }
    return 0;
}

// ---- calls ----

void SLeagueMgr::AddTaskToPly(u32 playerId, u32 taskId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTask().AcptRcvTask(taskId);
}

void SLeagueMgr::DelTaskToPly(u32 playerId, u32 taskId) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetTask().AbandonTask(taskId);
}

void SLeagueMgr::AddTaskToAll(const char* idText, u32 taskId) {
    SLeagueObj* league = FindLeague(idText);
    if (!league) return;
    // The league itself holds the position of this walk, so it has to be restarted first, and a
    // second walk over the same league inside the loop would disturb it.
    league->RestartIterPlayer();
    while (SPlayer* p = league->IterPlayer()) p->GetTask().AcptRcvTask(taskId);
}

void SLeagueMgr::DelTaskToAll(const char* idText, u32 taskId) {
    SLeagueObj* league = FindLeague(idText);
    if (!league) return;
    league->RestartIterPlayer();
    while (SPlayer* p = league->IterPlayer()) p->GetTask().AbandonTask(taskId);
}

void SLeagueMgr::RecvToLgMap(u32 playerId, u32 instanceId) {
    if (SPlayer* p = FindPlayer(playerId)) p->ChangeMapToPos(kLeagueMap, kLeagueMapRevive, instanceId, 0);
}

void SLeagueMgr::RecvLgAct(u32 playerId, u32) {
    SPlayer* p = FindPlayer(playerId);
    SNpc* director = p && p->GetMap() ? p->GetMap()->GetDirector() : nullptr;
    if (director) director->GetAICtrl()->RecvInterActEvent(director, 7, 0, 0, 0, 7);
}

// Hands the two values to the AI of the war map's director, in data slots 14 and 15. Nothing
// happens when the instance, its director or the AI is not found here.
void SLeagueMgr::RecvOpenWarMap(u32 instanceId, i32 a, i32 b) {
    SMapSet* maps = SGetMapSet();
    if (SNpcAI* ai = DirectorAI(maps ? maps->FindMap(kWarMap, instanceId) : nullptr)) {
        ai->SetAIIntData(14, a);
        ai->SetAIIntData(15, b);
    }
}

void SLeagueMgr::SyncAttr(u32 playerId, i32 attr, i32 value) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetLeague().SyncAttr(attr, value);
}

void SLeagueMgr::NtyBaseEvent(u32 playerId, i32 event, i32 value) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetLeague().NtyBaseEvent(event, value);
}

void SLeagueMgr::RecvInvite(u32 playerId, const char* a, const char* b) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetLeague().RecvInvite(a, b);
}

void SLeagueMgr::RecvInviteRsp(u32 playerId, const char* a, const char* b) {
    if (SPlayer* p = FindPlayer(playerId)) p->GetLeague().RecvInviteRsp(a, b);
}

// Gives league gold back to a player. Someone online gets it directly, or by system mail when Earn
// refuses; someone who has left gets a mail addressed to the role id. Kinds 0, 1 and 2 map to
// reasons 145, 146 and 147, and any other kind to -1.
void SLeagueMgr::RevertPlyGold(u32 playerId, i32 amount, i32 kind) {
    const i32 reason = kind == 0 ? 145 : kind == 1 ? 146 : kind == 2 ? 147 : -1;
    SPlayer* p = FindPlayer(playerId);
    char line[192];
    if (!p) {
        std::snprintf(line, sizeof line,
                      "Player gold lost by league, failed type is [%d]Player is offline, Money lost:[%d]", reason,
                      amount);
        DebugLine(line);
        // The log line above is written for any amount, but a mail needs a positive one.
        if (amount <= 0) return;
        // The player id is the center's session number: the mail goes to the role this world knew him by.
        u32 roleId = 0;
        i32 dbIndex = -1;
        SPlayerSet* set = SGetPlayerSet();
        if (!set || !set->FindLeftRole(playerId, roleId, dbIndex)) {
            std::snprintf(line, sizeof line,
                          "League gold give-back NOT mailed: no role known for player %u, type [%d] amount [%d]",
                          playerId, reason, amount);
            DebugLine(line);
            return;
        }
        if (!SIsCurSvrDataLimit()) {
            // This context comes back with the mail's answer: ProcessDbRet reads the kind from
            // byte 1 and the role id from bytes 2-5 to log a failure.
            u8 ctx[6] = {5, kRefundMailCtx};
            Put32(ctx + 2, roleId);
            const char* title = RefundMailTitle();
            // The length includes the terminating zero, so even an empty title gives a text of one
            // byte.
            const SBinary text{reinterpret_cast<const u8*>(title), static_cast<u32>(std::strlen(title) + 1)};
            SDBSendMailToRoleId(roleId, title, title, text, amount, ctx, sizeof ctx, dbIndex);
        }
        return;
    }
    // The player's own money coming back is no gain: the anti-addiction cut does not apply.
    if (!p->Earn(amount, reason, 0)) {
        std::snprintf(line, sizeof line, "Player gold lost by league, failed type is [%d]Money lost:%s[%d]", reason,
                      p->GetName(), amount);
        DebugLine(line);
        // What the bag could not take waits in the mail box; the center stores no mail without a title.
        if (SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr())
            mail->SysSendMail(p->GetName(), RefundMailTitle(), "", 1, amount);
    }
    // Kind 2 also takes back the contribution, whether the gold was earned or mailed. The division
    // comes first, so just full thousands count: with a rate of 10, an amount of 2500 takes 2 x 10
    // = 20. Without the table the rate is 0 and nothing is taken.
    if (kind == 2) {
        const SLeagueCfg* cfg = SGetLeagueCfg();
        const i32 conb = cfg ? cfg->Common(LCV_league_gold_convert_conb_num) : 0;
        p->GetLeague().GainedContribute(-(conb * (amount / 1000)));
    }
}

void SLeagueMgr::RevertPlyIB(u32 playerId, i32 amount) {
    // Zero and negative amounts stop here, which makes the casts to u32 below exact.
    if (amount <= 0) return;
    SPlayer* p = FindPlayer(playerId);
    const u32 back = RefundIBDeposits(p, playerId, static_cast<u32>(amount));
    // Whatever no kept order could cover is logged as the difference, so a partial refund leaves a
    // trace of the missing part.
    if (back < static_cast<u32>(amount)) {
        char line[160];
        std::snprintf(line, sizeof line, "Player premium lost by league, no order kept:%u[%u]", playerId,
                      static_cast<u32>(amount) - back);
        DebugLine(line);
    }
    // The player's league part is told the amount really refunded or stored, not the amount asked
    // for.
    if (p && back) p->GetLeague().RevertIB(static_cast<i32>(back));
}

// Remembers a premium payment so that a later give-back can be booked against its order. Account,
// role and database index are copied because the player may be gone by then. When the list is
// full, the oldest deposit makes room for the new one.
void SLeagueMgr::KeepIBDeposit(const SPlayer* player, const SLUUID& order, u32 amount) {
    if (!player || !order.Text()[0] || amount == 0) return;
    if (m_ibDeposits.size() >= kIBDepositMax) m_ibDeposits.pop_front();
    SIBDeposit d;
    d.playerId = player->GetID();
    d.roleId = player->GetAccountWord();
    d.accountId = player->GetAccountId();
    d.dbIndex = player->GetDBIndex();
    d.order = order;
    d.left = amount;
    d.pass = m_passes;
    m_ibDeposits.push_back(d);
}

// The center gives a deposit back once at most, in the order the deposits went, and never more than it
// paid: the oldest kept order that covers the give-back takes it whole and is done with. A give-back no
// single order covers goes against the oldest orders in turn (IBRefund takes no more than an order paid).
// A refund the queue refused waits in the owed store for the role's next login.
u32 SLeagueMgr::RefundIBDeposits(SPlayer* player, u32 playerId, u32 amount) {
    // The player's own agent is used if the account is still the one that paid; otherwise the
    // refund is queued from the kept account and database index. A refund put in the owed store
    // counts as done, so 0 means that both ways failed.
    auto refund = [&](const SIBDeposit& d, u32 take) -> u32 {
        const u32 queued = player && player->GetAccountId() == d.accountId
                               ? player->GetIBAgent().RefundOrder(d.order, take)
                               : static_cast<u32>(SDBIBRefund(d.accountId, d.order.Text(), take, nullptr, 0, d.dbIndex));
        return queued || SStoreOwedIBRefund(d.roleId, d.order.Text(), static_cast<i32>(take), d.dbIndex) ? 1 : 0;
    };
    // Looks for one order large enough. With 50, 200 and 300 kept and 120 to give back, the order
    // of 200 is used and erased, and its other 80 can no longer be claimed. If the refund fails,
    // the order stays in the list and 0 is returned.
    for (auto it = m_ibDeposits.begin(); it != m_ibDeposits.end(); ++it) {
        if (it->playerId != playerId || it->left < amount) continue;
        if (!refund(*it, amount)) return 0;
        m_ibDeposits.erase(it);
        return amount;
    }
    u32 back = 0;
    // No single order was enough, so several are combined. Orders of 50 and 80 with 100 to give
    // back yield 50 and 50, and both are erased. If they add up to less than the amount, the
    // smaller sum is returned.
    for (auto it = m_ibDeposits.begin(); it != m_ibDeposits.end() && back < amount;) {
        if (it->playerId != playerId) {
            ++it;
            continue;
        }
        const u32 take = std::min(it->left, amount - back);
        // Stops at the first failure, leaving this order in the list; what was refunded before it
        // still counts in the result.
        if (!refund(*it, take)) break;
        back += take;
        it = m_ibDeposits.erase(it);
    }
    return back;
}

void SLeagueMgr::RevertPlyContrib(u32 playerId, i32 amount, i32 flag) {
    // A flag other than 0 skips the player lookup, and with it the whole change.
    SPlayer* p = flag == 0 ? FindPlayer(playerId) : nullptr;
    if (p) p->GetLeague().SetContribute(p->GetLeague().GetCurContribute() + amount);
}

void SLeagueMgr::GivePlySilver(u32 playerId, i32 amount) {
    // Unlike gold that is given back, this silver is a gain, so it passes the anti-addiction
    // filter before it is earned.
    if (SPlayer* p = FindPlayer(playerId)) p->BindEarn(p->GetAntienthral().FilterMoneyGain(amount), kSilverReason, 0);
}

void SLeagueMgr::SetLgWarWinGroup(const char* group) {
    if (group && *group) STaskCallCenter("CLeagueMgr:SetLgWarWinGroup", group);
}

// Works out a percentage of the copy's current value and sends the center that change, not a new
// total; the local copy is left as it is. The division cuts toward zero: -3 percent of 250 is -7.
void SLeagueMgr::ModLeagueUnary(SMap* map, i32 attr, i32 percent) {
    SLeagueObj* league = map ? map->GetOwnerLeague() : nullptr;
    if (!league) return;
    // The product in 64 bits: gold near the int32 limit times a percent would overflow.
    i64 change = static_cast<i64>(league->GetUnaryAttr(attr)) * percent / 100;
    // Limits the result to what the i32 argument can carry: 150 percent of 2,000,000,000 would be
    // 3,000,000,000 and is sent as 2147483647.
    if (change > std::numeric_limits<i32>::max()) change = std::numeric_limits<i32>::max();
    if (change < std::numeric_limits<i32>::min()) change = std::numeric_limits<i32>::min();
    STaskCallCenter("CLeagueMgr:ModLgUnaryAttr", league->GetUUIDStr(), attr, static_cast<i32>(change));
}

void SLeagueMgr::ModLeagueMoney(SMap* map, i32 percent) { ModLeagueUnary(map, 2, percent); }
void SLeagueMgr::ModLeagueProsperity(SMap* map, i32 percent) { ModLeagueUnary(map, 10, percent); }

void SLeagueMgr::SendSysMsgToLeagueMem(SMap* map, u32 stringId, u32 showTime, i32 showType, const char* t1,
                                       const char* t2, const char* t3, const char* t4) {
    SLeagueObj* league = map ? map->GetOwnerLeague() : nullptr;
    if (!league) return;
    // Null texts are sent as empty strings, so the call always has its four text arguments.
    STaskCallCenter("CChatMgr:LeagueMsg", league->GetUUIDStr(), stringId, showTime, showType, t1 ? t1 : "",
                    t2 ? t2 : "", t3 ? t3 : "", t4 ? t4 : "");
}

// Marks the league's activity as running in the shared data, takes one off the activities count
// and sets flag bit 2. Each call lowers the count again, so it belongs to one start.
// NotifyEndActive clears the running mark alone and leaves the count and the flag.
void SLeagueMgr::NotifyStartActive(SMap* map) {
    SLeagueObj* league = map ? map->GetOwnerLeague() : nullptr;
    SCWLeagueShrData* shr = league ? league->GetShrData() : nullptr;
    if (!shr) return;
    shr->ChgWorldShrIData(SLWS_ACTIVE, 1);
    shr->ModCWShrIData(SLCW_ACTIVITIES, -1);
    shr->OrCWShrIData(SLCW_FLAGS, 2);
}

void SLeagueMgr::NotifyEndActive(SMap* map) {
    SLeagueObj* league = map ? map->GetOwnerLeague() : nullptr;
    if (SCWLeagueShrData* shr = league ? league->GetShrData() : nullptr) shr->ChgWorldShrIData(SLWS_ACTIVE, 0);
}
