// The center's record of one online player: its connection, the account data the login session gathered,
// its role, the world that hosts it, its society components, a cache of the messages for it while it changes
// worlds, and the center's share of loading and saving it. Records live in the player registry's pool and
// belong to the center runner; only the shared block (SCWPlayerShrData) is also touched by the player's world.
#pragma once
#include "center/map/cplayer_instance.h"
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "records/cplayer_shrdata.h"

class IConnection;
class IProcResult;

// Offline kinds.
enum : i32 { SCP_OFFLINE_LOGOUT = 0, SCP_OFFLINE_ROLELIST = 1, SCP_OFFLINE_EXCHGSVR = 2 };
// Bits of the data-ready mask.
// What SaveBase did.
enum : i32 { SCP_SAVE_REFUSED = 0, SCP_SAVE_QUEUED = 1, SCP_SAVE_NOTHING = 2 };

constexpr u32 kTransCacheSize = 8192;
// The role-data key of the center's own record and its size.
extern const char* const kCPlayerBaseKey;  // "InstanceList"
constexpr u32 kCPlayerBaseSize = 55;

class SCPlayer final : public ICPlayer {
public:
    SCPlayer() = default;
    ~SCPlayer();
    SCPlayer(const SCPlayer&) = delete;
    SCPlayer& operator=(const SCPlayer&) = delete;

    // Copies the identity (the role name cut to 16 characters), resets every field and component, and writes
    // the center slots of the shared block from the account data. Always 1.
    i32 Init(u32 playerId, IConnection* conn, const SAccountData& account, const SLUUID& roleUuid,
             const char* roleName);
    // The league component goes online.
    void Online();
    // Leaves its world (the registry's counts follow) and releases the components.
    void Unit();

    // ---- Messages to the player's world ----
    // Cached while a transfer is under way, else sent at once. 1 when sent or cached.
    i32 SendMsgToPlayerWorld(const void* msg, u32 len) override;
    // To the world the player is in now; 0 while in none or when the queue refused it.
    i32 DoSendPack(const void* msg, u32 len);
    // Appends [u16 len][msg] to the transfer cache; 0 ("TransCache overflow") when it does not fit.
    i32 CachePack(const void* msg, u32 len);
    // Sends the cache in order; at the first refusal the rest is dropped ("TransCache failed Sendbuff
    // overflow"). The cache is empty afterwards.
    void FlushTransCache();
    // The world runs the text as a script for this player ("PlayerSet:PlayerExc").
    void WorldExcScript(const char* text) override;
    void ReqUpateIB() { WorldExcScript("Me:UpdIB()"); }

    // ---- World placement ----
    void SetWorldID(u32 worldId);
    void SetWorldPos(const SWorldPos& pos) { m_pos = pos; }
    // The world has loaded the player: position, data-ready bit 2, and the center's own loads.
    void SetAllWorldData(const SWorldPos& pos);

    // ---- Loading and saving ----
    void Load();
    i32 LoadFriend();
    i32 LoadBase();
    i32 LoadLeague();
    i32 LoadOfflineMsg() override;
    i32 SaveFriend();
    i32 SaveLeague(u32 final);
    // SCP_SAVE_QUEUED, SCP_SAVE_REFUSED when the database queue refused it, SCP_SAVE_NOTHING on a cross host
    // or while the record was never loaded (the world never reported the player's data).
    i32 SaveBase(u32 final);
    // A result of one of the player's calls (context of 7 bytes or more, byte 0 = 2).
    void ProcessDBRet(IProcResult* result);
    // A result of one of these calls whose player is gone: stored GM commands the read took out are stored
    // again (AddGMCmd by the row's role name). The number stored.
    static u32 ProcessDroppedDBRet(IProcResult* result);
    void ModDataReady(u32 bits) override;
    // Friends, league and team record as due; final saves everything and reports failures. 0 when a final
    // save could not be queued.
    i32 Save(u32 final);
    // Marks the player offline once (kind: SCP_OFFLINE_*) and queues its final save. With no final record to
    // write the save counts as acknowledged at once; a refused one is tried again each second.
    void Offline(i32 kind);
    // 1 once offline and either the final save was acknowledged or more than 10 s have passed.
    i32 CanQuit() const;
    // Once a second from the registry.
    void TimeTrigger1FPS();
    void SetNextAutoSaveTime(u32 t) { m_lastSave = t; }
    void SetDBDirtyFlag(u32 bits, i32 on) override { m_dirty = on ? (m_dirty | bits) : (m_dirty & ~bits); }

    // ---- Exchange between servers ----
    // Stores the key (at most 49 characters) and the target, and has the world start the move.
    void ExcChgSvr(u32 serverId, const char* key);
    // Off the cross server: asks the login manager to move the player there, to the position given (map 0:
    // its saved one). 0 when not sent (the player got system message 59) or on the cross server.
    i32 ReqExchgSvr(u32 mapTemplate, i32 x, i32 y, i32 z, u32 mapInstance);
    // On the cross server only: sends the player back to its home server; a nonzero serverId sends it without
    // its role name (the client gets its role list there) and is kept as the exchange-back value. 0 when not
    // sent.
    i32 ReqExchgBackSvr(u32 serverId);
    void OnParentDisconnect();

    // ---- Views ----
    u32 IsBusy() const override { return m_shr.GetWorldShrIData(SPSW_ACTIVITY) != 0 ? 1 : 0; }
    u32 GetOnlineTime() const override;
    u32 GetAntienthralLeftTime() const;
    u64 GetExp() const;
    i32 GetBattleScore(i32 kind = 0) const { return kind == 0 ? m_shr.GetWorldShrIData(SPSW_RANK_SCORE) : 0; }
    i32 GetTeamMaxLv() { return m_society->GetTeamMaxLv(); }
    i32 GetLevel() const override { return m_shr.GetWorldShrIData(SPSW_LEVEL); }
    u32 IsInTeam() const { return m_society->IsInTeam(); }
    u32 GetTeamId() const { return m_society->GetTeamId(); }
    const char* GetRoleName() const override { return m_roleName; }
    // The role's GM flag as its world loaded it.
    u32 GetGMFlag() const override { return static_cast<u32>(m_shr.GetWorldShrIData(SPSW_GM_FLAG)); }
    u32 GetSignupParam(i32 i) const { return m_society->GetSignupParam(i); }
    u32 GetSignupWaitTime() const { return m_society->GetSignupWaitTime(); }
    u32 SysMsg(const char* text, i32 a = 0, i32 b = 0) { return m_society->SysMsg(text, a, b); }
    u32 SysMsgID(u32 id, i32 a = 0, i32 b = 0) { return m_society->SysMsgID(id, a, b); }

    IConnection* GetConnection() const { return m_conn; }
    const SAccountData& GetAccount() const override { return m_account; }
    const SLUUID& GetUUID() const override { return m_uuid; }
    u32 GetPlayerId() const override { return m_playerId; }
    u32 GetWorldID() const override { return m_worldId; }
    const SWorldPos& GetWorldPos() const override { return m_pos; }
    u32 IsTransing() const { return m_transing; }
    void SetTransing(u32 on) { m_transing = on; }
    u32 GetTransCacheLen() const { return m_cacheLen; }
    i32 GetOfflineKind() const { return m_offlineKind; }
    u32 GetOfflineTime() const override { return m_offlineTime; }
    u32 GetDataReady() const { return m_dataReady; }
    u32 IsWorldDataReady() const override { return m_dataReady & SCP_READY_WORLD ? 1 : 0; }
    u32 GetDirty() const { return m_dirty; }
    u32 GetLastSave() const { return m_lastSave; }
    u32 IsSaveAcked() const { return m_saveAcked; }
    u32 GetExchgTarget() const { return m_exchgTarget; }
    const char* GetExchgKey() const { return m_exchgKey; }
    u32 GetExchgBack() const { return m_exchgBack; }
    SCWPlayerShrData& GetShrData() override { return m_shr; }
    // The player's society parts; never null once the record was initialised.
    ICPlayerSociety* GetSociety() override { return m_society; }

    // The seconds clock the record reads (SUnixTimeStamp unless a test installs another); null restores it.
    typedef u32 (*SClockFn)();
    static void SetClock(SClockFn clock);
    static u32 Now();

private:
    void OnLoadBaseRet(IProcResult* result);
    void OnAllDataReady() { LoadOfflineMsg(); }
    void ShrDataNotify();

    IConnection* m_conn = nullptr;
    SAccountData m_account;
    SLUUID m_uuid;
    u32 m_playerId = 0;
    char m_roleName[17] = {};
    u32 m_saveAcked = 0;
    enum : u32 { kFinalBaseNone = 0, kFinalBaseQueued = 1, kFinalBaseDue = 2 };
    u32 m_finalBase = kFinalBaseNone;  // the final "InstanceList" save
    u32 m_offlineTime = 0;
    i32 m_offlineKind = 0;
    u32 m_loginTime = 0;
    u32 m_worldId = 0;
    u32 m_transing = 0;
    u8 m_cache[kTransCacheSize];
    u32 m_cacheLen = 0;
    SWorldPos m_pos;
    u32 m_ticks = 0;
    u32 m_dataReady = 0;
    u32 m_lastSave = 0;
    u32 m_lastFriendSave = 0;
    u32 m_dirty = 0;
    char m_exchgKey[50] = {};
    u32 m_exchgTarget = 0;
    u32 m_exchgBack = 0;
    SCWPlayerShrData m_shr;
    // Made once for the record and kept while it is reused.
    ICPlayerSociety* m_society = nullptr;
    SCPlayerInstance m_instance;

public:
    SCPlayerInstance& GetInstance() { return m_instance; }
};
