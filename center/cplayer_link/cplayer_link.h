// What the center player and its society parts know of each other. The player (center/login) and the parts
// (center/society) each see the other only through these interfaces, so neither needs the other's body: a part
// reaches its player, and any other online player, through ICPlayer and ICPlayerDirectory; the player reaches
// its parts through ICPlayerSociety, which the society subsystem makes for each player record.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "records/cplayer_shrdata.h"

class IProcResult;
class ICPlayerSociety;
class SInstanceTicketSet;

#pragma pack(push, 1)
// The account record of a role in the game, 68 bytes, built by the login session.
struct SAccountData {
    u32 gameId = 0;
    char account[32] = {};
    u32 billAccId = 0;
    u32 roleId = 0;
    u32 authValue = 0;
    u32 antienthralLeft = 0;  // seconds
    u32 clientLine = 0;       // 1..3
    u32 homeSvrId = 0;
    i32 dbIndex = -1;         // -1 this server's data database, i cross-server child i
    u32 backFlag = 0;
};
#pragma pack(pop)
static_assert(sizeof(SAccountData) == 68, "the account record is 68 bytes");

// Bits of the database dirty mask.
enum : u32 { SCP_DIRTY_FRIEND = 1, SCP_DIRTY_LEAGUE = 2, SCP_DIRTY_BASE = 4 };
// The player's data blocks: once all have arrived he has entered.
enum : u32 { SCP_READY_INIT = 1, SCP_READY_WORLD = 2, SCP_READY_BASE = 4, SCP_READY_LEAGUE = 8, SCP_READY_ALL = 15 };

// The center player as its parts see it.
class ICPlayer {
public:
    virtual u32 GetPlayerId() const = 0;
    // The role name, at most 16 characters.
    virtual const char* GetRoleName() const = 0;
    virtual const SLUUID& GetUUID() const = 0;
    virtual const SAccountData& GetAccount() const = 0;
    // The world the player is in; 0 while in none.
    virtual u32 GetWorldID() const = 0;
    virtual const SWorldPos& GetWorldPos() const = 0;
    // Nonzero once the player went offline (the time it did).
    virtual u32 GetOfflineTime() const = 0;
    // Seconds since this login; 0 for a player that keeps no login time.
    virtual u32 GetOnlineTime() const { return 0; }
    virtual i32 GetLevel() const = 0;
    // 1 once the world's first data sync of the player has arrived.
    virtual u32 IsWorldDataReady() const = 0;
    // 1 while the player is in an activity.
    virtual u32 IsBusy() const = 0;
    // The role's GM flag, carried in chat records; 0 for a player.
    virtual u32 GetGMFlag() const { return 0; }
    virtual SCWPlayerShrData& GetShrData() = 0;
    // To the player's world (cached while it changes worlds); 1 when sent or cached.
    virtual i32 SendMsgToPlayerWorld(const void* msg, u32 len) = 0;
    // The player's world runs the text as a script for this player.
    virtual void WorldExcScript(const char* text) = 0;
    // The role's stored commands are fetched and run (again); 1 when the fetch was queued.
    virtual i32 LoadOfflineMsg() { return 0; }
    virtual void SetDBDirtyFlag(u32 bits, i32 on) = 0;
    // Data blocks of the player that have arrived (SCP_READY_LEAGUE: his league membership).
    virtual void ModDataReady(u32 bits) = 0;
    virtual ICPlayerSociety* GetSociety() = 0;

protected:
    ~ICPlayer() = default;
};

// The player's society parts (chat, team, friends, mail, auction, sign-up, ranking, league, offline messages)
// as the player drives them: its life-cycle events, its loads and saves, and what it answers for them.
class ICPlayerSociety {
public:
    virtual ~ICPlayerSociety() = default;
    // 1 for the inert set used while no society subsystem is built into the program.
    virtual u32 IsInert() const { return 0; }

    virtual void Init(ICPlayer* player) = 0;
    virtual void Unit() = 0;
    virtual void Online() = 0;
    // The player's data is being loaded (the mail box asks for new mail).
    virtual void OnLoad() = 0;
    // Once a second.
    virtual void Active() = 0;
    // The player goes offline: before its final save is queued, and after.
    virtual void PreOffline() = 0;
    virtual void Offline() = 0;
    // Shared-block slots changed (SPSW_CHG_* bits).
    virtual void OnShrDataChg(u32 bits) = 0;

    // Queue a part's load or save with the context given; 1 when queued.
    virtual i32 LoadFriend(u8* ctx, u32 len) = 0;
    virtual i32 SaveFriend(u8* ctx, u32 len) = 0;
    virtual i32 LoadLeague(u8* ctx, u32 len) = 0;
    virtual i32 SaveLeague(u8* ctx, u32 len) = 0;
    virtual i32 LoadOfflineMsg(u8* ctx, u32 len) = 0;
    virtual void OnFriendLoaded(IProcResult* result) = 0;
    virtual void OnLeagueLoaded(IProcResult* result) = 0;
    virtual void OnOfflineMsgLoaded(IProcResult* result) = 0;
    // The saved team and when it was left, from the player's base record.
    virtual void OnTeamLoaded(const SLUUID& team, u32 leftAt) = 0;

    virtual u32 IsInTeam() = 0;
    virtual u32 GetTeamId() = 0;
    // The team's UUID text; "" without a team.
    virtual const char* GetTeamUUID() { return ""; }
    // The instance tickets of the player's team; null without a team.
    virtual SInstanceTicketSet* GetTeamTickets() { return nullptr; }
    // The highest member level of the player's team; the player's own level without one.
    virtual i32 GetTeamMaxLv() = 0;
    virtual u32 GetSignupParam(i32 i) = 0;
    virtual u32 GetSignupWaitTime() = 0;
    // A remote sign-up in progress is given up (the player leaves for the cross server's parent).
    virtual void QuitRemoteSignup() = 0;
    // System messages to the player; 0: nothing was sent.
    virtual u32 SysMsg(const char* text, i32 a, i32 b) = 0;
    virtual u32 SysMsgID(u32 id, i32 a, i32 b) = 0;
    // The 33-byte friends-panel text.
    virtual const char* GetFriendPanelText() = 0;
    // The billing answer to the player's league founding: the group id and whether it was made.
    virtual void CreateLeague(u32, u32) {}
};

// The online players, as the society parts and services find them.
class ICPlayerDirectory {
public:
    virtual ICPlayer* FindCPlayer(u32 playerId) = 0;
    virtual ICPlayer* FindCPlayerByName(const char* roleName) = 0;
    virtual ICPlayer* FindCPlayerByUUID(const SLUUID& uuid) = 0;
    // Calls fn for every player record in the registry; stops when it returns 0.
    virtual void ForEachCPlayer(u32 (*fn)(ICPlayer* player, void* ctx), void* ctx) = 0;
    // The role id and database index of a player the registry removed lately (a player id is a session
    // number, not the role's id); 0 (nothing written) when none is kept.
    virtual u32 FindLeftRole(u32, u32&, i32&) { return 0; }

protected:
    ~ICPlayerDirectory() = default;
};

// The registry of the calling center runner; null before it is made or after it is gone.
ICPlayerDirectory* SGetCPlayerDirectory();
void SSetCPlayerDirectory(ICPlayerDirectory* directory);

// Makes the society parts of one player record; the society subsystem installs it. Without one every player
// gets an inert set that sends nothing and answers "none".
typedef ICPlayerSociety* (*SCPlayerSocietyMaker)();
void SSetCPlayerSocietyMaker(SCPlayerSocietyMaker maker);
ICPlayerSociety* SMakeCPlayerSociety();
