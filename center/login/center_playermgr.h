// The center's registry of online players (center module "CPlayerMgr", world message 3, database id 2): one
// SCPlayer per player from the moment its login session hands the chosen role over until it is gone. It
// looks players up by id, name and UUID, places new players on the least-loaded world, keeps the per-world,
// per-game and per-line counts, relays the worlds' player messages (family 3), and once a second finishes
// logouts, reports the online count and autosaves a few players. Center runner only.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "center/login/cplayer.h"
#include "core/logic_module.h"
#include "platform/minimem_alloc.h"
#include "records/left_roles.h"

class IConnection;
class SCenterLoginMgr;
class IProcResult;

// Online players of one billing game id.
struct SGameRegestry {
    u32 count = 0;
};

// Family 3 sub-ids, world to center.
enum : u8 { SCPM_SYNC_DATA = 0, SCPM_SYNC_POS = 1, SCPM_TRANS_PACK = 2 };
constexpr u8 kCPlayerMgrMsgId = 3;
constexpr u8 kCPlayerMgrDbId = 2;
// Context operations of the registry's own calls (byte 1), beside the players' 0 (load) and 1 (save).
constexpr u8 kCPlayerMgrIBChk = 2;

class SCenterPlayerMgr : public ICenterLogicModule, public ICPlayerDirectory {
public:
    SCenterPlayerMgr() = default;
    ~SCenterPlayerMgr() override;

    // Init with the process's world count and MaxCon.
    u32 Init() override;
    // The steps of Init for a given world count and pool size: 0 for no world ("the per-world array"), a pool
    // that cannot be made ("SCenterPlayerMgr alloc failed"), the script object or the tick not registered.
    u32 InitWith(u32 worldCount, u32 maxPlayers);
    // Frees the per-world array and the pool; every record still held is released first.
    void Unit() override;
    void ProcessWorldMsg(u32 worldId, const u8* msg, int len) override;
    void ProcessDbRet(IProcResult* result) override;

    // ---- Registry ----
    // Registers the player and hands it to a world; the record (owned by the registry, valid until Remove),
    // or null when the pool is empty, the id or name is taken, or no world took the hand-off.
    SCPlayer* Add(u32 playerId, const SAccountData& account, IConnection* conn, const SLUUID& roleUuid,
                  const char* roleName, const SWorldPos& entry);
    // Unregisters and destroys the player, telling its login session by the offline kind; unknown ids are
    // ignored.
    void Remove(u32 playerId);
    SCPlayer* FindPlayer(u32 playerId) const;
    SCPlayer* FindPlayerByName(const char* roleName) const;
    SCPlayer* FindPlayerByUUID(const SLUUID& uuid) const;
    // The first in id order with these values; null when none.
    SCPlayer* FindPlayerByAccId(u32 billAccId) const;
    // The registry as the society parts see it (published while the registry is initialised).
    ICPlayer* FindCPlayer(u32 playerId) override { return FindPlayer(playerId); }
    ICPlayer* FindCPlayerByName(const char* roleName) override { return FindPlayerByName(roleName); }
    ICPlayer* FindCPlayerByUUID(const SLUUID& uuid) override { return FindPlayerByUUID(uuid); }
    void ForEachCPlayer(u32 (*fn)(ICPlayer* player, void* ctx), void* ctx) override;
    u32 FindLeftRole(u32 playerId, u32& roleId, i32& dbIndex) override {
        return m_left.Find(playerId, roleId, dbIndex);
    }
    SCPlayer* FindPlayerByPaymentInfo(u32 billAccId, u32 gameId) const;
    SCPlayer* FindPlayerByAccGame(const char* account, u32 gameId) const;
    void RestartIterPlayer();
    SCPlayer* NextIterPlayer();
    // The world with the fewest players (lowest id on ties); 0 without worlds.
    u32 FindFreeworld() const;
    void OnPlayerEnterWorld(SCPlayer* player, u32 worldId);
    void OnPlayerLeaveWorld(SCPlayer* player, u32 worldId);
    void OnChildSvrDisconnect(i32 childIndex);
    void OnParentDisconnect();

    // ---- The one-second tick and its parts ----
    void TimeTrigger1FPS();
    void ScheduleSave();

    // ---- Script operations ----
    u32 GetCount() const { return static_cast<u32>(m_byId.size()); }
    void ViewEquip(u32 viewer, u32 target, i32 a, i32 b, i32 c);
    void ViewEquipName(u32 viewer, const char* name, i32 a, i32 b, i32 c);
    void ViewRide(u32 viewer, u32 target, u32 ride, i32 a, i32 b, i32 c);
    void ViewRideName(u32 viewer, const char* name, u32 ride, i32 a, i32 b, i32 c);
    void ViewCreature(u32 viewer, u32 target, u32 pet, i32 a, i32 b, i32 c);
    void ViewCreatureName(u32 viewer, const char* name, u32 pet, i32 a, i32 b, i32 c);
    void ViewCreatureUUID(u32 viewer, const char* name, const char* petUuid, i32 a, i32 b, i32 c);
    void ViewItem(u32 viewer, u32 target, u32 item);
    void Rp(u32 requester, const char* name);
    void NotiTwinTask(u32 player, u32 a, u32 b, i32 c);
    void PlayerExc(const char* name, const char* text);
    void GlobalExc(const char* text);
    void UpdateIB(const char* name);
    // Queues SetRenameRole for the player's role; 1 when queued.
    u32 ChgRename(const char* name);
    // Credits a charge to the player of that name as if the billing service had sent the notice. Reachable
    // only when TestCharge of section Basesetting is 1: otherwise Init takes it out of the script state and
    // this does nothing.
    void TestCharge(const char* name, u32 detailId, i32 amount);
    // SCPlayer::ReqExchgSvr / ReqExchgBackSvr of a registered player.
    void ReqExchgSvr(u32 player, u32 mapTemplate, i32 x, i32 y, i32 z, u32 mapInstance);
    void ReqExchgBackSvr(u32 player, u32 serverId);
    // The billing service's activity list of a kind, and a draw of one gift, for a registered player; the
    // answer reaches the player's world (at once, as an empty list or a failed draw, without a billing link).
    void ReqActivityLs(u32 player, u32 kind);
    void AcptActivity(u32 player, u32 activity, const char* text, i32 n);
    // The login manager's limit of online players / its pool statistics.
    void ChgLgLine(i32 n);
    void DumpSys();

    // ---- Views for tests and other modules ----
    u32 GetWorldCount() const { return m_worldCount; }
    // Players counted in world w (1..N); 0 outside.
    u32 GetWorldPlayerCount(u32 worldId) const;
    u32 GetGameCount(u32 gameId) const;
    // Players of client line 1..3; 0 outside.
    u32 GetLineCount(u32 line) const { return line >= 1 && line <= 3 ? m_lines[line - 1] : 0; }
    u32 GetRegCounter() const { return m_regCounter; }
    // The autosave cursor's player id; 0 at the end.
    u32 GetSaveCursor() const { return m_saveAtEnd ? 0 : m_saveCursor; }
    // The millisecond clock the tick reads (SGetMilliSecondes unless a test installs another).
    typedef u32 (*SMsClockFn)();
    static void SetMsClock(SMsClockFn clock);
    // The login manager to use instead of the center's (tests); null goes back to the center's. Not owned.
    void SetLoginMgr(SCenterLoginMgr* login) { m_login = login; }

private:
    typedef void (SCenterPlayerMgr::*SProtocolFn)(u32 worldId, const u8* msg, int len);
    static const SProtocolFn m_ProtocolProcess[3];
    void SyncData(u32 worldId, const u8* msg, int len);
    void SyncPos(u32 worldId, const u8* msg, int len);
    void TransPack(u32 worldId, const u8* msg, int len);
    void ProcessIBChk(IProcResult* result);
    static void OnTick(void* self);
    void Destroy(SCPlayer* player);
    SCPlayer* InWorld(u32 playerId) const;
    SCenterLoginMgr* LoginMgr() const;

    std::map<u32, SCPlayer*> m_byId;
    std::map<std::string, SCPlayer*> m_byName;
    std::map<SLUUID, SCPlayer*> m_byUuid;
    std::map<u32, SGameRegestry> m_games;
    SCenterLoginMgr* m_login = nullptr;
    SMiniBlockAlloc m_pool;
    u32 m_poolCreated = 0;
    u32 m_poolUsed = 0;
    u32 m_poolMax = 0;
    std::unique_ptr<u32[]> m_worldCounts;
    u32 m_worldCount = 0;
    u32 m_lines[3] = {};
    u32 m_regCounter = 0;
    u32 m_lastOnlineReport = 0;
    u32 m_lastIBCheck = 0;
    u32 m_iterCursor = 0;
    u32 m_iterAtEnd = 1;
    u32 m_saveCursor = 0;
    u32 m_saveAtEnd = 1;
    u32 m_tickRegistered = 0;
    SLeftRoles m_left;
};

// The center's registry: the one whose Init succeeded on the calling thread (until its Unit); null elsewhere.
SCenterPlayerMgr* SGetCenterPlayerMgr();
