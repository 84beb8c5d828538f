/*
 * Carries out operator commands, each of them a thin step that hands its arguments to the target
 * player or to the world's mail module. Command text enters through ExecuteGMCmd, which binds the
 * player to GM.pPlayer and runs the text in the script environment; the text then calls back into
 * the methods here. Those methods first ask Refused, so nothing is changed while a client's call
 * runs. ExcGMCmdToAllPlayer repeats the same text for each online player.
 */
#include "world/society/world_gm_cmd.h"

#include <cstdio>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "logging/logic_loger.h"
#include "script/scriptenv.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skilllevel.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_exp.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_dbman.h"
#include "world/society/society_modules.h"
#include "world/society/world_mailagent_mgr.h"
#include "world/society/wplayer_gmagent.h"

namespace {

// The limit is inclusive: MainSeries handles skill 4000 and skips 4001.
constexpr u32 kMaxSeriesSkill = 4000;
constexpr u32 kSeriesSkillState = 2;
constexpr i32 kKickByGM = 7;

void Log(const char* text, i32 kind) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kind, 1);
}

}  // namespace

u32 SWorldGMCmd::Refused(const char* command) {
    if (!SIsInClientCall()) return 0;
    char line[128];
    std::snprintf(line, sizeof line, "GM:%s refused: a client call runs", command ? command : "");
    Log(line, 1);
    return 1;
}

u32 SWorldGMCmd::Init() {
    // Publishing comes first so that the script run by ReloadScripts can already find "GM". The
    // script's own result is not looked at: Init still returns 1 when the file could not be run.
    if (!SPublishScriptGlobal(this, "SWorldGMCmd", "GM")) return 0;
    ReloadScripts();
    return 1;
}

u32 SWorldGMCmd::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    return env && env->DoFile("./scripts/gmcmd/worldgm.lua") ? 1 : 0;
}

// Returns from the calling method, so it fits only methods that return void and have a parameter
// named p. The null test comes first, so a missing player is dropped without a log line, while a
// refusal leaves one.
#define ORV_GM_GUARD(name) \
    if (!p || Refused(name)) return

void SWorldGMCmd::ChgPlayerVipLevel(SPlayer* p, i32 level) {
    ORV_GM_GUARD("ChgPlayerVipLevel");
    p->SetUserDefinedVipLv(level);
}

void SWorldGMCmd::AddStatusToPlayer(SPlayer* p, u32 status, i32 level, i32 duration, i32 a, i32 b, i32 c) {
    ORV_GM_GUARD("AddStatusToPlayer");
    // The avatar is both the object called and the first argument. A player without an avatar gets
    // no status.
    if (SNpc* avatar = p->GetNpc()) avatar->AddStatusTo(avatar, status, level, duration, a, b, static_cast<u32>(c));
}

void SWorldGMCmd::ChgPlayerStorePwd(SPlayer* p, const char* password) {
    ORV_GM_GUARD("ChgPlayerStorePwd");
    // The stored password is a digest, so it cannot be handed back as the old one: the operator sets the new one.
    p->GetItemList().SetNewPassword(password ? password : "");
}

void SWorldGMCmd::HaveNewReply(SPlayer* p) {
    ORV_GM_GUARD("HaveNewReply");
    p->GetGMAgent().HaveNewReply();
}

void SWorldGMCmd::PlayerTrapTo(SPlayer* p, u32 map, u32 point) {
    ORV_GM_GUARD("PlayerTrapTo");
    p->TrapTo(map, point, 0, 1, 0);
}

void SWorldGMCmd::AddItemToPlayer(SPlayer* p, i32 genre, i32 detail, i32 particular, i32 level, i32 count, u32 bound,
                                  u32 equip, i32 randSeed, i32 lifetime) {
    ORV_GM_GUARD("AddItemToPlayer");
    p->SysAddItem(genre, detail, particular, level, count, 12, 39, 0, bound, 0, equip, randSeed, -1, lifetime);
}

void SWorldGMCmd::AddBindIBToPlayer(SPlayer* p, i32 amount) {
    ORV_GM_GUARD("AddBindIBToPlayer");
    p->GMGainBindIB(amount);
}

void SWorldGMCmd::AddBindMoneyToPlayer(SPlayer* p, i32 amount) {
    ORV_GM_GUARD("AddBindMoneyToPlayer");
    p->GMBindEarn(amount);
}

void SWorldGMCmd::AddMoneyToPlayer(SPlayer* p, i32 amount) {
    ORV_GM_GUARD("AddMoneyToPlayer");
    p->GMEarn(amount);
}

void SWorldGMCmd::AddExpToPlayer(SPlayer* p, i32 amount) {
    ORV_GM_GUARD("AddExpToPlayer");
    p->GetExpComp().AddExp(amount, SPEAR_TASK, 0, 1);
}

void SWorldGMCmd::ForceSaveAll(SPlayer* p) {
    ORV_GM_GUARD("ForceSaveAll");
    p->GetDBMgr().SaveAll(0);
}

void SWorldGMCmd::KickPlayer(SPlayer* p) {
    ORV_GM_GUARD("KickPlayer");
    p->Kick(kKickByGM);
}

void SWorldGMCmd::ChgPlayerNoChatTime(SPlayer* p, i32 seconds) {
    ORV_GM_GUARD("ChgPlayerNoChatTime");
    // The ban is stored as an absolute end time: at time 1000, 60 seconds give 1060, and 0 gives
    // 1000, which is already reached. -1 is taken first and stores the largest u32 as the end.
    // Other negative values match neither branch and leave the present ban as it is.
    if (seconds == -1)
        p->SetChatBanEnd(0xFFFFFFFFu);
    else if (seconds >= 0)
        p->SetChatBanEnd(static_cast<u32>(SUnixTimeStamp() + seconds));
}

void SWorldGMCmd::AddAllMainSeriesSkill(SPlayer* p, i32 prof) {
    ORV_GM_GUARD("AddAllMainSeriesSkill");
    MainSeries(p, prof, 1);
}

void SWorldGMCmd::RmvAllMainSeriesSkill(SPlayer* p, i32 prof) {
    ORV_GM_GUARD("RmvAllMainSeriesSkill");
    MainSeries(p, prof, 0);
}

#undef ORV_GM_GUARD

// Walks from the profession to its main series and from each series to its skills. Adding and
// removing share this walk, so both cover the same skill ids. Nothing happens without an avatar or
// when either table is not loaded.
void SWorldGMCmd::MainSeries(SPlayer* p, i32 prof, u32 add) {
    SNpc* avatar = p->GetNpc();
    const SProfSkillMainSeriesRelationSet* profs = SGetProfSkillMainSeriesRelationSet();
    const SMainSeriesRelationSet* series = SGetMainSeriesRelationSet();
    if (!avatar || !profs || !series) return;
    SNpcSkillList* skills = avatar->GetSkillList();
    const i32 n = profs->GetMainSeriesIdNum(prof, 0);
    for (i32 i = 0; i < n; ++i) {
        const u32 id = profs->GetMainSeriesId(prof, 0, i);
        const i32 subs = series->GetMainSubSkillCnt(id);
        for (i32 k = 0; k < subs; ++k) {
            const u32 skill = series->GetMainSeriesSubs(id, k);
            // An unusable id skips just that entry; the rest of the series is still handled.
            if (skill == 0 || skill > kMaxSeriesSkill) continue;
            if (add)
                skills->AddSkill(skill, kSeriesSkillState);
            else
                skills->RemoveSkill(skill);
        }
    }
}

void SWorldGMCmd::ScriptMemUsedLog() {
    if (Refused("ScriptMemUsedLog")) return;
    IScriptEnv* env = SGetScriptEnv();
    char line[96];
    std::snprintf(line, sizeof line, "IScriptEnv CurMemUsed = %d, CurWorldID = %d",
                  env ? static_cast<i32>(env->GetCurMemUsed()) : 0, static_cast<i32>(SGetCurWorldId()));
    Log(line, 1);
}

u32 SWorldGMCmd::SendMailToPlayer(const char* receiver, const char* title, const char* body, i32 senderKind,
                                  i32 money, i32 price, i32 genre, i32 detail, i32 particular, i32 level, i32 count,
                                  u32 bound, i32, i32 timeLimit) {
    if (Refused("SendMailToPlayer")) return 0;
    SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr();
    // The unnamed parameter is the script's colour. The mail gets colour -1 instead, which
    // BuildRecords does not apply, so the item keeps its own.
    return mail ? mail->SysSendMailPlus(receiver, title, body, senderKind, money, price, genre, detail, particular,
                                        level, count, bound, timeLimit, -1, nullptr, nullptr, -1, nullptr, -1)
                : 0;
}

u32 SWorldGMCmd::SendMailToAllPlayer(const char* title, const char* body, i32 senderKind, i32 money, i32 price,
                                     i32 number, i32 genre, i32 detail, i32 particular, i32 level, i32 count,
                                     u32 bound, i32 color, i32 timeLimit) {
    if (Refused("SendMailToAllPlayer")) return 0;
    SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr();
    // senderKind travels as the first number of SysSendMailToAll; the order of the other arguments
    // is the same on both sides.
    return mail ? mail->SysSendMailToAll(title, body, senderKind, money, price, number, genre, detail, particular,
                                         level, count, bound, color, timeLimit)
                : 0;
}

// Does not ask Refused itself; the GM commands named in the text do. An index without a player
// still runs the text, but with no player bound.
void SWorldGMCmd::ExecuteGMCmd(i32 playerIndex, const char* text) {
    IScriptEnv* env = SGetScriptEnv();
    if (!text || !env) return;
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    // The stack height is kept so that whatever the text leaves on the script stack is removed at
    // the end.
    const i32 top = env->GetTopIdx();
    if (p ? env->PushVal(SSCRIPTOBJARG{p, "SPlayer"}) : env->PushVal()) env->SetGlobal(SSDataPath("GM", "pPlayer"));
    env->DoString(text);
    // Unbinds the player after the run, so later script code cannot pick up a pointer to a player
    // who may have left by then.
    if (env->PushVal()) env->SetGlobal(SSDataPath("GM", "pPlayer"));
    env->SetTopIdx(top);
}

void SWorldGMCmd::ExcGMCmdToAllPlayer(const char* text) {
    if (Refused("ExcGMCmdToAllPlayer") || !text) return;
    SPlayerSet* set = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET);
    if (!set) return;
    // The set keeps the position of the walk, so the text must not start another walk over the
    // same set. A negative index ends the loop.
    for (i32 idx = set->BeginInterator(); idx >= 0; idx = set->NextIterator()) ExecuteGMCmd(idx, text);
}
