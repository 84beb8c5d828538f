// The center's game-master commands, the script object "GM": the operator's commands on players, mail,
// banners, switches and global values, reached through the management bridge, a role's stored commands and the
// center's own code. A player command builds a script text that the player's world runs with Me bound to him
// (the world's "GM" object does the work); texts enter it only as quoted literals. No rights check: clients
// have no path to the center's script state, and the world's half refuses while a client call runs. Center
// runner only.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

class ICPlayer;
class IProcResult;

class SCenterGMCmd : public ICenterLogicModule {
public:
    // Publishes "GM"; ReloadScripts loads nothing.
    u32 Init() override;
    u32 ReloadScripts() { return 1; }

    // ---- Players, by role name; a player not online is left alone unless said otherwise ----
    void ChgPlayerVipLevel(const char* name, i32 level);
    void AddStatusToPlayer(const char* name, i32 status, i32 level, i32 duration, i32 a, i32 b, i32 c);
    // Never logged and never stored: it runs only for a player online.
    void ChgPlayerStorePwd(const char* name, const char* password);
    void HaveNewReply(const char* name);
    void PlayerTrapTo(const char* name, i32 map, i32 point);
    void AddItemToPlayer(const char* name, i32 genre, i32 detail, i32 particular, i32 level, i32 count, i32 bound,
                         i32 equip, i32 randSeed, i32 lifetime);
    void AddBindMoneyToPlayer(const char* name, i32 amount);
    void AddMoneyToPlayer(const char* name, i32 amount);
    void AddExpToPlayer(const char* name, i32 amount);
    // Game-event 87 (amount, name, online or not) either way.
    void AddBindIBToPlayer(const char* name, i32 amount);
    void ForceSaveAll(const char* name);
    void KickPlayer(const char* name);
    void KickPlayerByAccId(u32 billAccId);
    // Kicks, then (unless data writes are limited) bans the login for that many seconds.
    void ChgPlayerFreeze(const char* name, i32 seconds);
    // Online: the world mutes (-1 for ever, 0 lifts); offline and data writes not limited: stored for the role.
    void ChgPlayerNoChatTime(const char* name, i32 seconds);
    // Online: the world adds it; else the account's balance in the database. Game-event 87; the result.
    u32 AddBindIBToAcc(u32 billAccId, i32 amount);
    u32 AddFirstIBGift(u32 billAccId);
    // The player's stored commands are fetched and run again.
    void ExecuteGMCommond(const char* name);
    // A script text run in the center's script state at the role's next login; 1 when queued.
    u32 Save(const char* name, const char* text);

    // ---- Every player and the worlds ----
    void ExecuteGMCmdToAllPlayer(const char* text);
    // A system mail with money fields and one item to a role, sent by world 1; 1 when the call went out.
    u32 SendMailToPlayer(const char* receiver, const char* title, const char* body, i32 senderKind, i32 money,
                         i32 price, i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound, i32 color,
                         i32 timeLimit);
    u32 SendMailToAllPlayer(const char* title, const char* body, i32 senderKind, i32 money, i32 price, i32 number,
                            i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound, i32 color,
                            i32 timeLimit);
    void SysScriptEnvMemUsedLog();
    void ShowBannerToAll(u32 stringId, u32 showMs, u32 value, const char* t1, const char* t2, const char* t3,
                         const char* t4, i32 byteB, i32 showType);
    // A world's debug line (its "GM:SendLog"): to the management bridge when one is connected, else into the
    // center's running log beside the center's own lines.
    void SendLog(int category, const char* text, int level);
    void SysSellMoney(i32 a, i32 b, i32 c);
    void SysSellDiamond(i32 a, i32 b, i32 c);

    // ---- Switches and global values ----
    void TreasureFuncEnable(i32 v);
    void NewDataFuncEnable(i32 v);
    void CrtFightFuncEnable(i32 v);
    void LeagueWarFuncEnable(i32 v);
    void RideSkillFuncEnable(i32 v);
    void ChgShareTaskExpAddition(i32 v);
    void ChgShareKillExpAddition(i32 v);
    void ChgGlobalSmeltGoldCfg(i32 v);
    // The random-roll base of the item rules plus the operator's offset (global task value 49). A change
    // whose final value falls outside 1..100 is refused with a running-log line.
    i32 GetGlobalResetBatchMinPercent();
    void ChgGlobalResetBatchMinPercent(i32 offset);
    // Upgrade level 1..30's minimum value of the upgrade rules plus its offset (global task value level + 18).
    i32 GetGlobalUpEquipLvMinValEx(i32 level);
    void ChgGlobalUpEquipLvMinValEx(i32 level, i32 offset);
    void SysMemoryLeagueNumLog();

    // ---- Leagues (league ids are 50-byte texts); nothing while data writes are limited ----
    // Level 1 and up with an upgrade row for building 0: a registered league's building 0, else the stored one.
    void SetLeagueLevel(const char* league, i32 level);
    // Gold 1 and up: a registered league's gold, else the stored one.
    void SetLeagueGold(const char* league, i32 gold);
    // Queue the removal and the transfer (the old leader's new position 1..4); their results come back to the
    // league registry under sub ids 26 and 25.
    void RemoveLeagueMember(const char* league, const char* member);
    void TransferLeagueLeader(const char* league, const char* leaderUuid, const char* newLeader, i32 position);
    // The league registry's results of those (context subs 25 and 26). A transfer made (code 1) tells billing,
    // both players' positions and worlds, the league's cache and leader and the game-event log; a removal made
    // from a registered league tells its members and takes the member out, online or not.
    static void ProcessLeagueDbRet(IProcResult* result);

    // ---- The league war season ----
    // Its state and counts into the season's log; cleared (on a child server only by its host); the
    // sign-ups and ranks of one server id given to another.
    void GetLeagueWarInfo();
    void ClearLeagueWarInfo();
    void ChangeSeverID(u32 oldId, u32 newId);

    // ---- Rankings ----
    // Empties every instance ranking, in the database and on the worlds.
    void ClearAllInstRank();
    // The point rankings' operations (CRankMgr): recompute a 1-based row of the point-rank table now, refresh
    // the statues, clear one point id, every point, every point and ranking.
    void RefreshRank(i32 row);
    void RefRankStatue();
    void ClearPoint(i32 id);
    void ClearAllPoint();
    void ClearAllPointRank();

    // The online player of that role name (null when none), and the text his world runs for him.
    static ICPlayer* Online(const char* name);
    static void RunFor(ICPlayer* player, const char* text);

private:
    static void OnTransferLeader(IProcResult* result, const u8* ctx);
    static void OnRemoveMember(IProcResult* result, const u8* ctx);
};

SCenterGMCmd* SGetCenterGMCmd();
