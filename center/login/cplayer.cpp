/*
 * Keeps one player's record while the player is on the center: it sends messages to the player's
 * world, loads and saves the center's share of the role, and decides when the record may go.
 * Database calls carry a small context from MakeContext, and ProcessDBRet reads it back to route
 * the result. Ready bits gather in ModDataReady, which starts the offline message load once the
 * mask is full. Init must come first, since it creates the society object that loading, saving and
 * the tick use. At the end Offline queues the final save, TimeTrigger1FPS repeats a refused one,
 * and CanQuit tells when the wait is over.
 */
#include "center/login/cplayer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "center/login/center_loginmgr.h"
#include "center/login/center_playermgr.h"
#include "center/login/login_calls.h"
#include "center/task/center_task_modules.h"
#include "core/center_core.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"

const char* const kCPlayerBaseKey = "InstanceList";

namespace {

// Copies at most size - 1 bytes of text into a field already zeroed.
void CopyField(char* dst, u32 size, const char* text) {
    if (text) std::memcpy(dst, text, strnlen(text, size - 1));
}


constexpr i32 kLogCategory = 2;
constexpr u8 kOpLoad = 0, kOpSave = 1;
constexpr u8 kPartFriend = 0, kPartBase = 1, kPartLeague = 2, kPartOfflineMsg = 3;

u32 UnixNow() { return static_cast<u32>(SUnixTimeStamp()); }
SCPlayer::SClockFn g_clock = UnixNow;

void Log(const char* text, i32 level) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kLogCategory, level);
}

void LogName(const char* name, const char* what, i32 level) {
    std::string line = std::string(name) + what;
    Log(line.c_str(), level);
}

void PutU32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// [2][op][part][u32 player id], and the final byte when given.
u32 MakeContext(u8* ctx, u8 op, u8 part, u32 playerId, i32 final = -1) {
    ctx[0] = kCPlayerMgrDbId;
    ctx[1] = op;
    ctx[2] = part;
    PutU32(ctx + 3, playerId);
    // Loads and the friend save pass no final mark and get 7 bytes; league and base saves get 8. A
    // reader must check the length before it looks at byte 7.
    if (final < 0) return 7;
    ctx[7] = final ? 1 : 0;
    return 8;
}

}  // namespace

SCPlayer::~SCPlayer() { delete m_society; }

void SCPlayer::SetClock(SClockFn clock) { g_clock = clock ? clock : UnixNow; }
u32 SCPlayer::Now() { return g_clock(); }

i32 SCPlayer::Init(u32 playerId, IConnection* conn, const SAccountData& account, const SLUUID& roleUuid,
                   const char* roleName) {
    m_conn = conn;
    m_playerId = playerId;
    m_account = account;
    // Cuts the copied account text here, so later string use of it ends inside the array.
    m_account.account[sizeof m_account.account - 1] = 0;
    m_uuid = roleUuid;
    std::memset(m_roleName, 0, sizeof m_roleName);
    CopyField(m_roleName, sizeof m_roleName, roleName);
    m_saveAcked = 0;
    m_finalBase = kFinalBaseNone;
    m_offlineTime = 0;
    m_offlineKind = 0;
    std::memset(m_exchgKey, 0, sizeof m_exchgKey);
    m_exchgTarget = 0;
    m_exchgBack = 0;
    m_transing = 0;
    m_cacheLen = 0;
    m_worldId = 0;
    u32 now = Now();
    m_loginTime = now;
    m_lastFriendSave = now;
    // Zero makes the first periodic save due at once, unless SetNextAutoSaveTime puts a later
    // stamp here.
    m_lastSave = 0;
    m_pos = SWorldPos{};
    m_ticks = 0;
    m_dataReady = SCP_READY_INIT;
    m_dirty = 0;
    if (!m_society) m_society = SMakeCPlayerSociety();
    // Leaving here skips the components and the shared block, so a record whose Init gave 0 must
    // not be used.
    if (!m_society) return 0;
    m_instance.Init(this);
    m_shr.Init();
    m_society->Init(this);
    m_shr.ChgCenterShrIData(SPSC_AUTH, static_cast<i32>(m_account.authValue));
    m_shr.ChgCenterShrIData(SPSC_ANTIENTHRAL_LEFT, static_cast<i32>(m_account.antienthralLeft));
    m_shr.ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(m_account.billAccId));
    m_shr.ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(m_account.roleId));
    m_shr.ChgCenterShrIData(SPSC_CLIENT_LINE, static_cast<i32>(m_account.clientLine));
    m_shr.ChgCenterShrIData(SPSC_HOME_SVRID, static_cast<i32>(m_account.homeSvrId));
    m_shr.ChgCenterShrIData(SPSC_DB_INDEX, m_account.dbIndex);
    m_shr.ChgCenterShrIData(SPSC_BACK_FLAG, static_cast<i32>(m_account.backFlag));
    return 1;
}

void SCPlayer::Online() { m_society->Online(); }

void SCPlayer::Unit() {
    // The world is left first, so the registry hears of it before the society and instance parts
    // are released.
    SetWorldID(0);
    if (m_society) m_society->Unit();
    m_instance.Unit();
}

i32 SCPlayer::SendMsgToPlayerWorld(const void* msg, u32 len) {
    return m_transing ? CachePack(msg, len) : DoSendPack(msg, len);
}

i32 SCPlayer::DoSendPack(const void* msg, u32 len) {
    if (!m_worldId) return 0;
    return SSendMsgToWorld(m_worldId, msg, static_cast<i32>(len)) ? 1 : 0;
}

i32 SCPlayer::CachePack(const void* msg, u32 len) {
    // Since m_cacheLen stays within the cache size, the subtraction cannot wrap, and the 0xFFFF
    // limit keeps the length within its two-byte prefix. A 100-byte message needs 102 bytes: with
    // 8090 in use it just fits, with 8091 it is refused and the cache stays as it was.
    if (!msg || len > 0xFFFF || len + 2 > kTransCacheSize - m_cacheLen) {
        Log("TransCache overflow", 4);
        return 0;
    }
    u16 n = static_cast<u16>(len);
    std::memcpy(m_cache + m_cacheLen, &n, 2);
    std::memcpy(m_cache + m_cacheLen + 2, msg, len);
    m_cacheLen += len + 2;
    return 1;
}

void SCPlayer::FlushTransCache() {
    u32 at = 0;
    // Sends through DoSendPack, because SendMsgToPlayerWorld would append to this same cache while
    // m_transing is set. The new world must already be set: without one the first send gives 0 and
    // the rest is dropped.
    while (at + 2 <= m_cacheLen) {
        u16 n;
        std::memcpy(&n, m_cache + at, 2);
        if (!DoSendPack(m_cache + at + 2, n)) {
            Log("TransCache failed Sendbuff overflow", 4);
            break;
        }
        at += 2u + n;
    }
    m_cacheLen = 0;
}

void SCPlayer::WorldExcScript(const char* text) {
    if (!text) return;
    u8 buf[8192];
    u32 len = SBuildWorldCall(buf, sizeof buf, "PlayerSet:PlayerExc", m_playerId, text);
    if (len) SendMsgToPlayerWorld(buf, len);
}

// Moving from world 3 to 5 reports leaving 3, clears the id, reports entering 5 and then stores 5.
// During the enter call GetWorldID therefore still gives 0. Passing 0 just leaves, and does
// nothing when the player is in no world.
void SCPlayer::SetWorldID(u32 worldId) {
    SCenterPlayerMgr* mgr = SGetCenterPlayerMgr();
    if (m_worldId) {
        if (mgr) mgr->OnPlayerLeaveWorld(this, m_worldId);
        m_worldId = 0;
    }
    if (worldId) {
        if (mgr) mgr->OnPlayerEnterWorld(this, worldId);
        m_worldId = worldId;
    }
}

void SCPlayer::SetAllWorldData(const SWorldPos& pos) {
    m_pos = pos;
    // The world's bit is set before the center's own loads are queued; their results add further
    // bits later through ProcessDBRet.
    ModDataReady(SCP_READY_WORLD);
    Load();
}

void SCPlayer::Load() {
    LoadFriend();
    LoadBase();
    LoadLeague();
    m_society->OnLoad();
}

i32 SCPlayer::LoadFriend() {
    u8 ctx[8];
    return m_society->LoadFriend(ctx, MakeContext(ctx, kOpLoad, kPartFriend, m_playerId));
}

i32 SCPlayer::LoadBase() {
    u8 ctx[8];
    u32 n = MakeContext(ctx, kOpLoad, kPartBase, m_playerId);
    char key[16];
    std::strcpy(key, kCPlayerBaseKey);
    return SDBGetRoleData(m_roleName, key, ctx, n, m_account.dbIndex);
}

i32 SCPlayer::LoadLeague() {
    u8 ctx[8];
    return m_society->LoadLeague(ctx, MakeContext(ctx, kOpLoad, kPartLeague, m_playerId));
}

i32 SCPlayer::LoadOfflineMsg() {
    u8 ctx[8];
    return m_society->LoadOfflineMsg(ctx, MakeContext(ctx, kOpLoad, kPartOfflineMsg, m_playerId));
}

i32 SCPlayer::SaveFriend() {
    u8 ctx[8];
    return m_society->SaveFriend(ctx, MakeContext(ctx, kOpSave, kPartFriend, m_playerId));
}

i32 SCPlayer::SaveLeague(u32 final) {
    u8 ctx[8];
    return m_society->SaveLeague(ctx, MakeContext(ctx, kOpSave, kPartLeague, m_playerId, final ? 1 : 0));
}

i32 SCPlayer::SaveBase(u32 final) {
    // Callers treat this answer as nothing to wait for, unlike a refusal, which the tick tries
    // again for a final save.
    if (SIsCurSvrDataLimit()) return SCP_SAVE_NOTHING;
    // Without the stored record the team in it is unknown; writing ours would wipe it.
    if (!(m_dataReady & SCP_READY_BASE)) return SCP_SAVE_NOTHING;
    u8 rec[kCPlayerBaseSize] = {};
    // Layout: byte 0 is 2, bytes 1 to 4 hold the save time, and the team id text starts at byte 5.
    // OnLoadBaseRet takes a record only when byte 0 is above 1, so a change here must be matched
    // there.
    rec[0] = 2;
    PutU32(rec + 1, Now());
    CopyField(reinterpret_cast<char*>(rec + 5), SLUUID::kSize, m_society->GetTeamUUID());
    u8 ctx[8];
    u32 n = MakeContext(ctx, kOpSave, kPartBase, m_playerId, final ? 1 : 0);
    return SDBSetRoleData(m_roleName, kCPlayerBaseKey, SBinary{rec, kCPlayerBaseSize}, ctx, n, m_account.dbIndex)
               ? SCP_SAVE_QUEUED
               : SCP_SAVE_REFUSED;
}

void SCPlayer::ProcessDBRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    // Seven bytes cover the operation, the part and the player id; a shorter context cannot be
    // routed and is ignored.
    if (!ctx || len < 7) return;
    if (ctx[1] == kOpLoad) {
        switch (ctx[2]) {
            case kPartFriend: m_society->OnFriendLoaded(result); break;
            case kPartBase: OnLoadBaseRet(result); break;
            case kPartLeague: m_society->OnLeagueLoaded(result); break;
            case kPartOfflineMsg: m_society->OnOfflineMsgLoaded(result); break;
            default: break;
        }
    } else if (ctx[1] == kOpSave && ctx[2] == kPartBase && len >= 8 && ctx[7]) {
        // Answered either way, so the player may go; a failed write is still said.
        if (result->GetRetCode() == 0 || result->GetExeCode() != 0) LogName(m_roleName, "Instance Saved failed", 1);
        // CanQuit waits for this mark. Friend and league saves do not raise it, nor does a base
        // save without the final byte.
        m_saveAcked = 1;
    }
}

u32 SCPlayer::ProcessDroppedDBRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    // Other dropped results need no work, because just the offline message read takes data out of
    // storage.
    if (!ctx || len < 7 || ctx[1] != kOpLoad || ctx[2] != kPartOfflineMsg) return 0;
    if (result->GetRetCode() == 0 || result->GetExeCode() != 0) return 0;
    // The read took the stored commands out for a player who left before they could run: they go back.
    u32 stored = 0;
    for (u32 r = 0, rows = result->GetRowCount(); r < rows; ++r) {
        const u8* cell = nullptr;
        const u32 n = result->GetData(r, 0, cell);
        char role[65] = {};
        result->GetData(r, 1, role, sizeof role - 1);
        // Column 0 is the command and column 1 the role name; a row lacking either is skipped, and
        // a refused store is not counted.
        if (cell && n && role[0] && SDBAddGMCmd(role, SBinary{cell, n}, nullptr, 0, -1)) ++stored;
    }
    return stored;
}

void SCPlayer::OnLoadBaseRet(IProcResult* result) {
    // A failed read leaves the base bit unset. SaveBase then writes nothing, so the stored record
    // is not replaced by one built without its team.
    if (result->GetRetCode() == 0 || result->GetExeCode() != 0) return;
    const unsigned char* blob = nullptr;
    u32 n = result->GetRowCount() ? result->GetData(0, 0, blob) : 0;
    if (blob && n >= kCPlayerBaseSize && blob[0] > 1) {
        u32 t;
        std::memcpy(&t, blob + 1, 4);
        u32 now = Now();
        // A save time ahead of this clock is pulled back: 1000 read when the clock shows 900 is
        // handed on as 900.
        if (t > now) t = now;
        char text[SLUUID::kSize];
        std::memcpy(text, blob + 5, SLUUID::kSize);
        text[SLUUID::kSize - 1] = 0;
        m_society->OnTeamLoaded(SLUUID(text), t);
    }
    // Also reached when there is no row or an old, short record: the read itself worked, so the
    // role may be saved from now on.
    ModDataReady(SCP_READY_BASE);
}

void SCPlayer::ModDataReady(u32 bits) {
    // Comparing before and after makes the follow-up run just on the step to the full mask; a bit
    // reported twice does not load the offline messages again.
    u32 before = m_dataReady;
    m_dataReady |= bits;
    if (before != SCP_READY_ALL && m_dataReady == SCP_READY_ALL) OnAllDataReady();
}

void SCPlayer::TimeTrigger1FPS() {
    ++m_ticks;
    // A final save the queue refused is tried again until it goes out or CanQuit lets the player go.
    if (m_finalBase == kFinalBaseDue && SaveBase(1) != SCP_SAVE_REFUSED) m_finalBase = kFinalBaseQueued;
    m_society->Active();
    ShrDataNotify();
}

void SCPlayer::ShrDataNotify() {
    i32 bits = m_shr.GetWorldShrIData(SPSW_CHANGE_BITS);
    if (!bits) return;
    m_society->OnShrDataChg(static_cast<u32>(bits));
    if (bits & SPSW_CHG_ANSWER_SCORE) {
        if (auto* answer = SGetCenterModuleAs<SCenterAnswerMgr>(SCM_ANSWER)) {
            answer->OnPlyAnswerScoreChg(m_playerId, m_shr.GetWorldShrIData(SPSW_ANSWER_SCORE));
        }
    }
    // Passes the bits read at the top and not a full mask, so a different bit that the world
    // raises during the handling is not included in the clear.
    m_shr.ClearChangeBits(bits);
}

i32 SCPlayer::CanQuit() const {
    // Zero stands for a player still online, which is why Offline stores 1 if the clock itself
    // reads 0.
    if (!m_offlineTime) return 0;
    return (m_saveAcked || Now() - m_offlineTime > 10) ? 1 : 0;
}

i32 SCPlayer::Save(u32 final) {
    i32 ret = 1;
    u32 now = Now();
    // The friend save period grows with the player limit and is held between 1800 and 3600
    // seconds: 2000 players give 1800, 3000 give 2700, and 5000 would give 4500 but get 3600.
    u32 period = SGetMaxPlayerNum() * 1800u / 2000u;
    if (period < 1800) period = 1800;
    if (period > 3600) period = 3600;
    if (final || now - m_lastFriendSave > period) {
        if (final || (m_dirty & SCP_DIRTY_FRIEND)) {
            if (SaveFriend()) {
                m_dirty &= ~SCP_DIRTY_FRIEND;
            } else if (final) {
                LogName(m_roleName, "Friend Saved failed", 1);
                ret = 0;
            } else {
                m_dirty &= ~SCP_DIRTY_FRIEND;
            }
        }
        m_lastFriendSave = now;
    }
    // The registry staggers first saves by setting the stamp ahead of now; a stamp ahead counts as not due.
    if (!final && static_cast<i32>(now - m_lastSave) <= 479) return 1;
    // Stamped before the league and base saves, so the next periodic round comes 480 seconds after
    // this one whatever they return.
    m_lastSave = now;
    if (final || (m_dirty & SCP_DIRTY_LEAGUE)) {
        if (!SaveLeague(final) && final) {
            LogName(m_roleName, "League Saved failed", 1);
            ret = 0;
        } else {
            m_dirty &= ~SCP_DIRTY_LEAGUE;
        }
    }
    if (final || (m_dirty & SCP_DIRTY_BASE)) {
        const i32 base = SaveBase(final);
        // Keeps the outcome for later: queued waits for ProcessDBRet, due is repeated by
        // TimeTrigger1FPS, and none lets Offline acknowledge at once.
        if (final) m_finalBase = base == SCP_SAVE_QUEUED ? kFinalBaseQueued : base == SCP_SAVE_REFUSED ? kFinalBaseDue : kFinalBaseNone;
        if (base == SCP_SAVE_REFUSED && final) {
            LogName(m_roleName, "Instance Saved failed", 1);
            return 0;
        }
        m_dirty &= ~SCP_DIRTY_BASE;
    }
    return ret;
}

void SCPlayer::Offline(i32 kind) {
    // A second call changes nothing, so the first kind and time stand and the final save is not
    // queued twice from here.
    if (m_offlineTime) return;
    m_offlineKind = kind;
    m_society->PreOffline();
    Save(1);
    // Only a final record on its way is waited for; a refused one is retried by the tick.
    if (m_finalBase == kFinalBaseNone || SIsCurSvrDataLimit()) m_saveAcked = 1;
    m_society->Offline();
    u32 now = Now();
    m_offlineTime = now ? now : 1;
}

u32 SCPlayer::GetOnlineTime() const { return Now() - m_loginTime; }

u32 SCPlayer::GetAntienthralLeftTime() const {
    // Signed 64-bit arithmetic lets the result go below zero: 100 seconds left after 160 online
    // gives -60 and is returned as 0, where unsigned values would wrap to a huge number.
    i64 left = static_cast<i64>(m_account.antienthralLeft) - GetOnlineTime();
    return left > 0 ? static_cast<u32>(left) : 0;
}

u64 SCPlayer::GetExp() const {
    // Both halves become unsigned before they are joined, or a negative low half would spread its
    // sign over the high one. High 1 and low -1 give 8589934591.
    return (static_cast<u64>(static_cast<u32>(m_shr.GetWorldShrIData(SPSW_EXP_HIGH))) << 32) |
           static_cast<u32>(m_shr.GetWorldShrIData(SPSW_EXP_LOW));
}

void SCPlayer::ExcChgSvr(u32 serverId, const char* key) {
    std::memset(m_exchgKey, 0, sizeof m_exchgKey);
    CopyField(m_exchgKey, sizeof m_exchgKey, key);
    m_exchgTarget = serverId;
    // The key and target are stored before the script goes out, as the session's ExcExchgeSvr
    // reads them from the record when it tells the client where to go.
    WorldExcScript("Me:CmdExchgeSvr()");
}

i32 SCPlayer::ReqExchgSvr(u32 mapTemplate, i32 x, i32 y, i32 z, u32 mapInstance) {
    if (SGetSvrType() == 1) return 0;
    SCenterLoginMgr* login = SGetCenterLoginMgr();
    if (!login) return 0;
    SWorldPos to;
    to.mapId = mapTemplate;
    to.instanceId = mapInstance;
    to.x = x;
    to.y = y;
    to.z = z;
    return login->ReqExchgSvr(this, to, 0);
}

i32 SCPlayer::ReqExchgBackSvr(u32 serverId) {
    if (SGetSvrType() == 0) return 0;
    SCenterLoginMgr* login = SGetCenterLoginMgr();
    if (!login) return 0;
    // Names a server and leaves the position at its default, the reverse of ReqExchgSvr, which
    // gives a position and server 0.
    const i32 sent = login->ReqExchgSvr(this, SWorldPos{}, serverId);
    m_exchgBack = serverId;
    return sent;
}

void SCPlayer::OnParentDisconnect() { m_society->QuitRemoteSignup(); }
