// What the actor asks of its player (world/npc/npc.h); installed with the map's player operations
// (world/player/player_mapchg.cpp), before any world runs.
#include "core/string_res.h"
#include "core/content_text.h"
#include "core/world_communication.h"
#include "world/combat/combat_modules.h"
#include "world/combat/damage_helper.h"
#include "world/combat/skill.h"
#include "world/combat/skill_mgr.h"
#include "world/combat/skilltemplate.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_deathpunisher.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_cfgs.h"
#include "world/player/playerset.h"
#include "world/society/society_modules.h"

namespace {

// The functions from here down to the installer are the targets of its op tables. Those that take
// an SPlayer* use it unchecked, so the caller must hold a live player; those that take a pool
// index look the player up first.
void OnMove(SPlayer* p) { p->OnMove(); }

// Fresh on the map: not under 31 s online on a first login, and entered less than 2 s ago.
u32 IsMapFresh(SPlayer* p) {
    // The first test wins: a first login at 30 s online gives 0 even 500 ms after the entry, while
    // from 31 s on the entry time alone decides. That time is in milliseconds, so 1999 is fresh
    // and 2000 is not.
    if (p->IsFirstLogin() && p->GetOnlineTime() < 31) return 0;
    return p->GetEnterMapDeltaTime() < 2000 ? 1 : 0;
}

// Picks the row by the player's prof and series and the given level, then one value of it by
// column number. *out is written only together with the result 1; a missing row or an unknown
// column gives 0 and leaves it as it was, so the caller must test the result first.
u32 LvCfgValue(SPlayer* p, i32 level, u32 column, i32* out) {
    SPlayerLvCfgQueyer row = SGetPlayerLvCfg(p->GetProf(), static_cast<i32>(p->GetAttr(SPAA_SERIES)), level);
    if (!row.IsValid()) return 0;
    i32 v = 0;
    switch (column) {
        case SNLF_EXPLODE: v = row.GetTheroyMaxExplode(); break;
        case SNLF_EXPLODE_RESIST: v = row.GetTheroyMaxExplodeResist(); break;
        case SNLF_ATTACK: v = row.GetTheroyMaxAttack(); break;
        case SNLF_MAGATTACK: v = row.GetTheroyMaxMagAttack(); break;
        case SNLF_DEFENSE: v = row.GetTheroyMaxDefense(); break;
        case SNLF_LIFEUPLIMIT: v = row.GetTheroyMaxLifeuplimit(); break;
        case SNLF_MANAUPLIMIT: v = row.GetTheroyMaxManauplimit(); break;
        case SNLF_WEAPON_REC: v = row.GetTheroyMaxWeaponRec(); break;
        case SNLF_DEC_DMG: v = row.GetDecDmg(); break;
        case SNLF_IGNORE_RESIST: v = row.GetIgnoreResist(); break;
        case SNLF_LIFE_RECOVERY: v = row.GetLifeRecovery(); break;
        case SNLF_MANA_RECOVERY: v = row.GetManaRecovery(); break;
        default:
            // The element columns are half-open ranges whose offset is the element index:
            // SNLF_ELEM_ATK + 2 reads GetElemAtk(2). The tests rely on the enumerators ELEM_ATK,
            // ELEM_ATKPROB, ELEM_RESIST and DEC_DMG standing in this order; a column put between
            // them without a case of its own would be read as an element.
            if (column >= SNLF_ELEM_ATK && column < SNLF_ELEM_ATKPROB) v = row.GetElemAtk(static_cast<int>(column - SNLF_ELEM_ATK));
            else if (column >= SNLF_ELEM_ATKPROB && column < SNLF_ELEM_RESIST)
                v = row.GetElemAtkProb(static_cast<int>(column - SNLF_ELEM_ATKPROB));
            else if (column >= SNLF_ELEM_RESIST && column < SNLF_DEC_DMG)
                v = row.GetElemProbResist(static_cast<int>(column - SNLF_ELEM_RESIST));
            else return 0;
    }
    *out = v;
    return 1;
}

i64 GetExp(SPlayer* p) { return static_cast<i64>(p->GetExp()); }
i32 CurTalentP(SPlayer* p, u32 talent) { return p->GetTalent().GetCurTalentP(talent); }
void SetRankScore(SPlayer* p, u32 kind, i32 value) { p->GetRankAgent().SetScore(kind, value, -1, 0); }
// The six variables must have consecutive numbers: i = 2 reads the one two after REC_0. Anything
// from 6 up gives 0, and so does a negative number, which turns into a large unsigned one.
i32 AiTriggerRec(u32 i) { return i < 6 ? SGetPlayerComVar(PCV_PLAYER_DAMAGEED_AITRIGGER_REC_0 + static_cast<i32>(i)) : 0; }

void SendToClient(SPlayer* p, const u8* msg, u32 len) { p->SendMsgToClient(msg, len, 0); }
u32 SendNpcPack(SPlayer* p, i32 npc, const u8* msg, u32 len, u32 affinity) {
    return p->SendNpcPackToClient(npc, msg, len, static_cast<SNpcAfflityLevel>(affinity), 0, 0);
}
SNpc* AvatarOf(SPlayer* p) { return p->GetNpc(); }
void PrefetchViewer(i32 player, u32 stage) {
    // Only the head is asked for before the slot is known to hold a live player.
    if (stage == 0) {
        // A prefetch is a hint that does not fault on a bad address, so it may come before the
        // slot is checked. The later stages check the slot on each call, as the player may have
        // gone in between.
        __builtin_prefetch(SPlayerPoolObject(player));
        return;
    }
    const SPlayer* p = static_cast<const SPlayer*>(SGetValidPlayer(player));
    if (!p) return;
    switch (stage) {
        case 1:
            p->PrefetchForZoneWalk();
            break;
        case 3:
            p->PrefetchForZoneSend();
            break;
        // Stage 4 calls PrefetchBatchEnd and then falls through to the avatar. Stage 2 and any
        // number above 4 go straight to the default and prefetch for the avatar only, so a new
        // stage needs a case of its own.
        case 4:
            p->PrefetchBatchEnd();
            [[fallthrough]];
        default:
            SNpcStore::PrefetchForView(p->GetAvatarIndex());
    }
}
u32 IsWatchingMovie(SPlayer* p) { return p->GetMovie().IsPlaying(); }
void NpcForceSync(SPlayer* p, i32 npc) { p->NpcForceSync(npc, SNAL_NONE); }
void OnCombatValChged(SPlayer* p, i32 v) { p->OnCombatValChged(v); }
u32 PlayerId(SPlayer* p) { return p->GetPlayerId(); }
const char* RoleUUID(SPlayer* p) { return p->GetUUIDStr(); }
void ReqSyncNpcPos(SPlayer* p, u32 id) { p->GetSyncMgr().ReqSyncNpcPos(id); }
void OnDeath(SPlayer* p, i32 killer) { p->OnDeath(killer); }
void OnDeathComplete(SPlayer* p) { p->OnDeathComplete(); }
void OnLifeChged(SPlayer* p, i32 v) { p->OnLifeChged(v); }
void OnManaChged(SPlayer* p, i32 v) { p->OnManaChged(v); }
void OnHurt(SPlayer* p) { p->OnHurt(); }
void OnDelayedEvent(SPlayer* p, u32 event) { p->GetActionDelayer().OnEvent(static_cast<SDelayedActionEvent>(event)); }
void AddStatus(SPlayer* p, u32 id) { p->AddStatus(id); }
i32 GhostStatus() { return SGetPlayerComVar(PCV_PLAYER_FADE_DEATH_BUFFID); }
i32 KillNpcStatus() { return SGetPlayerComVar(PCV_PLAYER_KILLNPC_BUFFID); }
i32 AiTriggerLine(u32 i) { return i < 6 ? SGetPlayerComVar(PCV_PLAYER_DAMAGEED_AITRIGGER_LINE_0 + static_cast<i32>(i)) : 0; }
i32 PkProtectLevel() { return SGetPlayerComVar(PCV_PLAYER_PK_PROTOCT_LEVEL); }

SNpc* AvatarOfIndex(i32 player) {
    SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(player));
    return p ? p->GetNpc() : nullptr;
}

void ForceCast(i32 player, u32 id, i32 p1, i32 p2, i32 p3, const i32* pos, u32 combo, i32 dir) {
    SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(player));
    // pos must hold three integers, taken as x, y and z. When the player has gone or pos is null,
    // the cast is dropped and the caller is not told.
    if (p && pos) p->ForceCast(id, p1, p2, p3, SLogicVector(pos[0], pos[1], pos[2]), combo, dir);
}

// A watched player's action with a player string taking one integer (at most 64 bytes).
void SpyActionNum(SPlayer* p, u32 kind, i32 str, i32 value) {
    SWPlayerSpyer& spy = p->GetSpyer();
    // Tested before the string is looked up and formatted, so a player who is not watched costs no
    // text work.
    if (!spy.IsNeedRecordAction(static_cast<SPlayerSpyType>(kind))) return;
    const SStringRes* res = SGetStringRes();
    const char* fmt = res ? res->PlayerResString(str) : nullptr;
    char text[64];
    SFormatContentText(fmt ? fmt : "", &value, 1, text, sizeof text);
    spy.RecordPlayerAction(static_cast<SPlayerSpyType>(kind), text);
}

// ---- death rewards ----

i32 PoolIndexOf(SPlayer* p) { return p->GetPoolIndex(); }
u32 AntiState(SPlayer* p) { return p->GetAntienthral().GetState(); }
i32 LevelOf(SPlayer* p) { return p->GetLevel(); }
u32 TeamOf(SPlayer* p) { return p->GetTeamId(); }
u32 TeamMode(SPlayer* p) {
    const SWorldTeamRegestry* reg = p->GetTeam().GetRegestry();
    return reg ? static_cast<u32>(reg->GetTeamMode()) : 0;
}
// The team's members on this world by its registry here; a player whose team has no registry here stands
// alone, so that a kill still rewards the killer.
u32 TeamMembers(SPlayer* p, SPlayer** out, u32 max) {
    const SWorldTeamRegestry* reg = p->GetTeam().GetRegestry();
    // A player with no team gives 0 members whether or not there is a registry, whereas one with a
    // team id but no registry gives 1, himself. The max test keeps out[0] from being written into
    // an array of no size.
    if (p->GetTeamId() == 0 || max == 0) return 0;
    if (!reg) {
        out[0] = p;
        return 1;
    }
    u32 n = 0;
    // At most max members are written: a team of five with max 3 gives the first three and the
    // result 3. The position of the walk is kept behind BeginIter and NextIter, not here, so
    // nothing that could walk the same registry belongs in the loop.
    for (SPlayer* m = reg->BeginIter(); m && n < max; m = reg->NextIter()) out[n++] = m;
    return n;
}
void AddKillExp(SPlayer* p, i32 exp, u32 source) { p->GetExpComp().AddExp(exp, SPEAR_KILL, source, 1); }
// Translates the reward code's own setting numbers into player variables, read afresh on each
// call. An unknown number gives 0, which the caller cannot tell from a variable set to 0.
i32 RewardSetting(u32 which) {
    switch (which) {
        case SDRS_TEAM_SHARE_RANGE:
            return SGetPlayerComVar(PCV_PLAYER_TEAM_SHARE_RANGE);
        case SDRS_EXP_GAIN_LO:
            return SGetPlayerComVar(PCV_PLAYER_EXP_GAIN_PARAM1);
        case SDRS_EXP_GAIN_HI:
            return SGetPlayerComVar(PCV_PLAYER_EXP_GAIN_PARAM2);
        case SDRS_EXP_GAIN_BASE:
            return SGetPlayerComVar(PCV_PLAYER_EXP_GAIN_PARAM3);
        case SDRS_DEATH_ABRADE:
            return SGetPlayerComVar(PCV_PLAYER_COMMON_DEATH_ABRADE);
        default:
            return 0;
    }
}
u32 TaskItem(SPlayer* p, const SItemTemplateId& t, i32 count, u32 taskValue) {
    return p->TaskAddItem(t.genre, t.detailType, t.particular, t.level, count, static_cast<i32>(taskValue), 1, 0, -1);
}
i32 CountItem(SPlayer* p, const SItemTemplateId& t) {
    return p->GetItemList().CountItemInAllBox(t.genre, t.detailType, t.particular, t.level);
}
// Parts 17..27: the weapon up to the speeder.
void AbradeEquips(SPlayer* p, float w) {
    // Both ends are included, which makes 11 parts; a part for which GetEquipment gives null is
    // skipped.
    for (i32 part = 17; part <= 27; ++part)
        if (SItem* it = p->GetItemList().GetEquipment(part)) it->Abrade(w);
}

}  // namespace

// Fills four tables in turn, for death rewards, the actor, damage and skills, and hands each to
// its setter only once it is filled. A new op needs a line here besides its field; one that is not
// assigned keeps its table's default.
void SInstallNpcPlayerOps() {
    SDeathRewardOps rewards;
    rewards.poolIndex = PoolIndexOf;
    rewards.avatarOf = AvatarOf;
    rewards.antiState = AntiState;
    rewards.level = LevelOf;
    rewards.teamId = TeamOf;
    rewards.teamMode = TeamMode;
    rewards.teamMembers = TeamMembers;
    rewards.addExp = AddKillExp;
    rewards.setting = RewardSetting;
    rewards.taskAddItem = TaskItem;
    rewards.countItem = CountItem;
    rewards.abradeEquips = AbradeEquips;
    SSetDeathRewardOps(rewards);

    SNpcPlayerOps ops;
    ops.onMove = OnMove;
    ops.isMapFresh = IsMapFresh;
    ops.lvCfgValue = LvCfgValue;
    ops.getExp = GetExp;
    ops.curTalentP = CurTalentP;
    ops.setRankScore = SetRankScore;
    ops.aiTriggerRec = AiTriggerRec;
    ops.sendToClient = SendToClient;
    ops.sendNpcPack = SendNpcPack;
    ops.avatarOf = AvatarOf;
    ops.isWatchingMovie = IsWatchingMovie;
    ops.prefetchViewer = PrefetchViewer;
    ops.npcForceSync = NpcForceSync;
    ops.onCombatValChged = OnCombatValChged;
    ops.playerId = PlayerId;
    ops.roleUUID = RoleUUID;
    ops.roleName = [](SPlayer* p) -> const char* { return p->GetName(); };
    ops.teamAddStatus = [](SPlayer* p, u32 status, i32 range, i32 a, i32 b, i32 persist, i32 c) {
        p->GetTeam().AddStatusByTplId(status, range, a, b, persist, c);
    };
    // byCate decides how value is read: non-zero makes it a status category, zero a status
    // template id.
    ops.teamRmvStatus = [](SPlayer* p, u32 value, i32 range, u32 byCate) {
        if (byCate)
            p->GetTeam().RmvStatusByCate(value, range);
        else
            p->GetTeam().RmvStatusByTplId(value, range);
    };
    ops.teamAvgBlood = [](SPlayer* p, i32 range, u32 effect, u32 id, i32 kind) {
        p->GetTeam().AvgBlood(range, effect, id, kind);
    };
    ops.mapTeamMembers = [](SPlayer* p) -> u32 { return static_cast<u32>(p->GetTeam().GetMapTeamMembCnt()); };
    ops.canCDCreatureSkill = [](SPlayer* p) -> u32 { return p->GetCreatureList().CanBeCoolDownSkill(); };
    ops.reqSyncNpcPos = ReqSyncNpcPos;
    ops.leagueSyncAttr = [](SPlayer* p, u32 i) -> i32 { return p->GetLeague().GetSyncAttr(i); };
    // Not the kill reward: that one goes through AddKillExp with SPEAR_KILL, while this takes the
    // task route with the caller's kind.
    ops.addExp = [](SPlayer* p, i32 exp, u32 kind) { p->TaskAddExp(exp, kind); };
    // position and flag are written only when the league is found, so the caller must test the
    // returned pointer before reading them. The lookup goes by the UUID text on each call; a
    // player who still holds the UUID of a league the manager does not know gets null.
    ops.league = [](SPlayer* p, i32* position, u32* flag) -> const SLeagueObj* {
        const SPlayerLeague& l = p->GetLeague();
        SLeagueMgr* leagues = SGetLeagueMgr();
        const SLeagueObj* o = leagues ? leagues->FindLeague(l.GetLeagueUUIDStr()) : nullptr;
        if (o) *position = l.GetPosition(), *flag = l.GetPositionFlag();
        return o;
    };
    ops.isGM = [](SPlayer* p) -> u32 { return p->GetGMFlag() != 0 ? 1 : 0; };
    ops.isActionEnabled = [](SPlayer* p, u32 action) -> u32 { return p->IsActionEnabled(action); };
    ops.isSvrCtrl = [](SPlayer* p) -> u32 { return (p->GetAttr(SPAA_FLAGS) & SPF_SVRCTRL) != 0 ? 1 : 0; };
    ops.onDeath = OnDeath;
    ops.onDeathComplete = OnDeathComplete;
    ops.onLifeChged = OnLifeChged;
    ops.onManaChged = OnManaChged;
    ops.onHurt = OnHurt;
    ops.onDelayedEvent = OnDelayedEvent;
    ops.onPrayInterrupt = [](SPlayer* p) { p->GetPrayer().OnInterrupt(); };
    ops.prayActId = []() -> i32 { return SGetPlayerComVar(PCV_PLAYER_PRAY_ACT_ID); };
    ops.onRideStateChg = [](SPlayer* p) { p->GetRideList().OnRideStateChg(); };
    ops.refreshWeapon = [](SPlayer* p) { p->GetItemList().RrefreshWeapon(); };
    ops.setDirtyBlock = [](SPlayer* p, u32 block) { p->GetDBMgr().SetDirtyFlag(static_cast<SPlayerDBMasks>(block), 1); };
    ops.chgMuddless = [](SPlayer* p, u32 on) { p->ChgMulddless(on); };
    ops.addStatus = AddStatus;
    ops.onKilling = [](SPlayer* p, SNpc* victim) { p->GetInstanceAgent().OnKilling(victim); };
    ops.onKilled = [](SPlayer* p, SNpc* killer) { p->GetInstanceAgent().OnKilled(killer); };
    ops.ghostStatus = GhostStatus;
    ops.killNpcStatus = KillNpcStatus;
    ops.aiTriggerLine = AiTriggerLine;
    ops.pkProtectLevel = PkProtectLevel;
    ops.spyActionText = [](SPlayer* p, u32 kind, i32 str, const char* name) {
        p->GetSpyer().RecordPlayerActionStr(static_cast<SPlayerSpyType>(kind), str, name);
    };
    ops.spyActionNum = SpyActionNum;
    SSetNpcPlayerOps(ops);
    SDamagePlayerOps dmg;
    dmg.hitCount = [](SPlayer* p) { return static_cast<i32>(p->GetAttr(SPAA_HITCNT)); };
    dmg.modHitCnt = [](SPlayer* p, i32 d) { p->ModHitCnt(d); };
    // The op's two integers are left unnamed because OnDamaged takes no argument, so they do not
    // reach the player object this way.
    dmg.onDamaged = [](SPlayer* p, i32, i32) { p->OnDamaged(); };
    SSetDamagePlayerOps(dmg);
    // The skill messages' whole set is installed here and only here: a second installer would replace it.
    SSkillPlayerOps skills;
    // The skill ops that concern the player take a pool index and look him up on each call. When
    // that finds nobody, flags reads as 0, avatar as null, and forceCast and updateEnv do nothing.
    skills.flags = [](i32 i) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetAttr(SPAA_FLAGS) : 0;
    };
    skills.avatar = AvatarOfIndex;
    skills.forceCast = ForceCast;
    skills.updateEnv = [](i32 i, i32 x, i32 y) {
        if (SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(i))) p->ChkUpdateEnv(x, y);
    };
    // This op and the two after it get the actor itself and do not test it, so the caller must
    // have checked the avatar for null.
    skills.updateCastDir = [](SNpc* avatar, i32 dir, i32 pitch, i32 pursuit) { avatar->ChkUpdateCastDir(dir, pitch, pursuit); };
    skills.cancelCurSkill = [](SNpc* avatar) { avatar->GetAction()->ChkCancelCurSkill(); };
    skills.updatePosCastDir = [](SNpc* avatar, const SLogicVector& pos, i32 dir, i32 pitch, i32 pursuit) {
        avatar->ChkUpdatePosCastDir(pos, dir, pitch, pursuit);
    };
    SSetSkillPlayerOps(skills);
}
