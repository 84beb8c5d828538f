// The world's game-master commands, the script object "GM": what the center's GM commands have a world run
// for one player ("GM:KickPlayer(Me)"), the center's named calls for the whole world, and the world's own
// scripts. The commands check no rights: a client reaches them only through the client-gate table, and they
// refuse while a client's call runs. World runner only.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

class SPlayer;

class SWorldGMCmd : public IWorldLogicModule {
public:
    // Publishes "GM" and runs the world's GM script.
    u32 Init() override;
    // Runs "./scripts/gmcmd/worldgm.lua"; 1 when it ran.
    u32 ReloadScripts();

    // ---- One player (null: nothing) ----
    void ChgPlayerVipLevel(SPlayer* p, i32 level);
    void AddStatusToPlayer(SPlayer* p, u32 status, i32 level, i32 duration, i32 a, i32 b, i32 c);
    void ChgPlayerStorePwd(SPlayer* p, const char* password);
    void HaveNewReply(SPlayer* p);
    void PlayerTrapTo(SPlayer* p, u32 map, u32 point);
    void AddItemToPlayer(SPlayer* p, i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound,
                         u32 equip, i32 randSeed, i32 lifetime);
    void AddBindIBToPlayer(SPlayer* p, i32 amount);
    void AddBindMoneyToPlayer(SPlayer* p, i32 amount);
    void AddMoneyToPlayer(SPlayer* p, i32 amount);
    void AddExpToPlayer(SPlayer* p, i32 amount);
    void ForceSaveAll(SPlayer* p);
    void KickPlayer(SPlayer* p);
    // -1 mutes without end, 0 and up for that many seconds from now (0 lifts a mute), below -1 nothing.
    void ChgPlayerNoChatTime(SPlayer* p, i32 seconds);
    void AddAllMainSeriesSkill(SPlayer* p, i32 prof);
    void RmvAllMainSeriesSkill(SPlayer* p, i32 prof);

    // ---- The world ----
    void ScriptMemUsedLog();
    // A system mail to one role through the world's mail module (the colour is not used); its result.
    u32 SendMailToPlayer(const char* receiver, const char* title, const char* body, i32 senderKind, i32 money,
                         i32 price, i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound, i32 color,
                         i32 timeLimit);
    // A system mail to every role; 1 when the mail was stored.
    u32 SendMailToAllPlayer(const char* title, const char* body, i32 senderKind, i32 money, i32 price, i32 number,
                            i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound, i32 color,
                            i32 timeLimit);
    // Runs the text once for every online player of this world, GM.pPlayer set to each.
    void ExcGMCmdToAllPlayer(const char* text);
    void ExecuteGMCmd(i32 playerIndex, const char* text);

    // 1 (with one log line) when a command must not run now: a client's call is running.
    static u32 Refused(const char* command);

private:
    void MainSeries(SPlayer* p, i32 prof, u32 add);
};

SWorldGMCmd* SGetWorldGMCmd();
