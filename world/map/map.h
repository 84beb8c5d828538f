// A running map instance (SMap): a grid of 4096 x 4096 zones (world/map/zone.h) taken from the zone store and
// holding the players and actors on it; an avatar sees the nine zones around its own, and the map tells the
// players when actors come into and go out of that sight. It opens from a template row, ticks once a second,
// closes when it stays empty or its instance time is over. A map lives in a block of the process-wide map pool
// g_Maps (its pool index names it everywhere) and is used only on the runner of the world that created it.
// Players enter under the map's entry checks (ChkEnterCondition, the barrier test of CanAddNpc) and run the map's
// enter and leave hooks; a hook that moves the player away ends the sequence with a trace line.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/instance_shrdata.h"
#include "platform/base.h"
#include "nav/map_geometry.h"
#include "platform/logic_math.h"
#include "platform/logic_uuid.h"
#include "records/cplayer_shrdata.h"
#include "world/map/map_flag.h"
#include "world/map/map_spawner.h"
#include "world/map/map_template.h"
#include "world/map/map_traper.h"
#include "world/map/zone.h"

class SMap;
class SMapGeometry;
class SNpc;
class SPlayer;
class SLeagueObj;

// The entry conditions (Mapdef map_enter_cond_*): a check answers 0 or the first failing bit.
enum SMapEnterCond : u32 {
    map_enter_cond_basic = 1,
    map_enter_cond_playerlv_min = 2,
    map_enter_cond_sex = 4,
    map_enter_cond_team = 8,
    map_enter_cond_prof = 16,
    map_enter_cond_status = 32,
    map_enter_cond_fatigue = 64,
    map_enter_cond_playercount_limit = 128,
    map_enter_cond_owner = 256,
    map_enter_cond_script = 512,
    map_enter_cond_busy = 1024,
    map_enter_cond_timeslimit = 2048,
    map_enter_cond_minplayer_limit = 4096,
    map_enter_cond_introlimit = 8192,
};
// What a player's entry checks: everything up to 512 but the owner.
constexpr u32 kPlayerEnterMask = 767;

// What the map asks of the players on it; the player subsystem installs it (SSetMapPlayerOps), and a map
// without it tells the players nothing. Every entry is set.
struct SMapPlayerOps {
    // The player's avatar, or null.
    SNpc* (*avatarOf)(SPlayer* player);
    // SPlayer::OnEnterMap / OnLeaveMap.
    void (*onEnterMap)(SPlayer* player, SMap* map);
    void (*onLeaveMap)(SPlayer* player, SMap* map);
    // SPlayer::SyncCurMap / SyncLeaveMap.
    void (*enterSync)(SPlayer* player);
    void (*leaveSync)(SPlayer* player);
    // An actor (NPC pool index) comes into the player's sight (force: its full state at once), goes out of it
    // (leaveMap 0) or leaves the map (leaveMap 1).
    void (*npcInSight)(SPlayer* player, i32 npc, u32 force);
    void (*npcOutSight)(SPlayer* player, i32 npc, u32 leaveMap);
    // SPlayer::ChangeMapToPos.
    void (*changeMapToPos)(SPlayer* player, u32 mapTemplateId, u32 revivePoint, u32 instanceId, u32 mode);
    // Optional: the player's pool index (-1 for none), the player's team id, whether the world state is 3
    // (leaving the world).
    i32 (*playerIndex)(SPlayer* player) = nullptr;
    u32 (*teamId)(SPlayer* player) = nullptr;
    // Optional: the player's id; sends bytes to its client; whether its chat takes messages; whether a task is
    // in progress; sends the player off the map (reviving a dead avatar first); a system message to its client.
    u32 (*playerId)(SPlayer* player) = nullptr;
    void (*sendMsg)(SPlayer* player, const u8* msg, u32 len) = nullptr;
    u32 (*chatRecv)(SPlayer* player) = nullptr;
    u32 (*taskProc)(SPlayer* player, u32 taskId) = nullptr;
    void (*kickOut)(SPlayer* player) = nullptr;
    void (*sysMsg)(SPlayer* player, const char* text) = nullptr;
    // Optional, for channel recycling: whether the player is leaving the world (world state 3); the members
    // of its team on this world, the player included (nothing without a team); sends it to another world or
    // channel (SPlayer::ToExchangeWorld); a system message by string id.
    u32 (*leavingWorld)(SPlayer* player) = nullptr;
    void (*teamOnWorld)(SPlayer* player, std::vector<SPlayer*>& out) = nullptr;
    u32 (*exchangeWorld)(SPlayer* player, const SWorldPos& pos) = nullptr;
    void (*sysMsgId)(SPlayer* player, u32 stringId) = nullptr;
    // Optional, for the map's presentation: the player's movie starts (SPlayerMovie::Play) / stops; whether
    // the player asked to stop the playing movie; audio starts / stops; a move to a map instance and position
    // (SPlayer::ChangeMap); a system message with its two values, by string id with its two values, a banner.
    void (*moviePlay)(SPlayer* player, u32 movie) = nullptr;
    void (*movieStop)(SPlayer* player) = nullptr;
    u32 (*movieStopAsked)(SPlayer* player) = nullptr;
    void (*playAudio)(SPlayer* player, u32 id, u32 arg) = nullptr;
    void (*stopAudio)(SPlayer* player, u32 id) = nullptr;
    u32 (*changeMap)(SPlayer* player, u32 mapTemplateId, const SLogicVector& pos, u32 instanceId) = nullptr;
    void (*sysMsgArgs)(SPlayer* player, const char* text, u32 a, u32 b) = nullptr;
    void (*sysMsgIdArgs)(SPlayer* player, u32 stringId, u32 a, u32 b) = nullptr;
    void (*banner)(SPlayer* player, const struct SMapBanner& banner) = nullptr;
    // Optional, for the local searches: what a player shows in a search (0 when it shows nothing); what the
    // world's team registry knows of a team (0 for a team it does not know).
    u32 (*searchInfo)(SPlayer* player, struct SMapSearchInfo& out) = nullptr;
    u32 (*teamInfo)(u32 team, struct SMapTeamInfo& out) = nullptr;
    // Optional, for traps: the player goes through a trap (SPlayer::TrapTo); the instance choice panel opens
    // (SPlayerInstanceChoicer::ReqOpen); the server-driven panel closes (SWPlayerSvrUIState::Close(0)).
    void (*trapTo)(SPlayer* player, u32 mapId, u32 reviveId, u32 movieId, i32 teamWait) = nullptr;
    void (*openInstChoice)(SPlayer* player, u32 choiceId) = nullptr;
    void (*closeSvrUI)(SPlayer* player) = nullptr;
    // Optional: the player whose avatar the actor is (null for other actors); without it the actor's owner
    // index names the player.
    SPlayer* (*playerOf)(SNpc* npc) = nullptr;
    // Optional, for the map set: the live player at a pool index (null for none); the facts the entry checks
    // read (0 when unknown); whether the avatar carries a status of that template; the center's answer to
    // the player's request for an instance id.
    SPlayer* (*playerAt)(i32 index) = nullptr;
    u32 (*enterFacts)(SPlayer* player, struct SMapEnterFacts& out) = nullptr;
    u32 (*hasStatus)(SPlayer* player, i32 statusTemplate) = nullptr;
    void (*centerInstanceId)(u32 playerId, u32 mapId, u32 instanceId) = nullptr;
    // Optional, for games and battles: the player's instance agent starts / ends a game; its highest hit,
    // total score and kill count; the player's battle score of a type and its change (delta, type, reason,
    // format); a battle log row's role UUID and the center-written word 9 of its shared block; its level.
    void (*instGameStart)(SPlayer* player) = nullptr;
    void (*instGameEnd)(SPlayer* player, u32 won) = nullptr;
    i32 (*instHighestHit)(SPlayer* player) = nullptr;
    i32 (*instTotalScore)(SPlayer* player) = nullptr;
    i32 (*instKillCount)(SPlayer* player) = nullptr;
    i32 (*battleScore)(SPlayer* player, i32 type) = nullptr;
    void (*battleChg)(SPlayer* player, i32 delta, i32 type, i32 reason, i32 format) = nullptr;
    const char* (*roleUUID)(SPlayer* player) = nullptr;
    i32 (*centerWord9)(SPlayer* player) = nullptr;
    i32 (*level)(SPlayer* player) = nullptr;
    // The stakes of a battle between camp sums a >= b (SCalcBattleScore); a global system message by id.
    i32 (*calcBattleScore)(i32 format, i32 a, i32 b, u32 higherWins) = nullptr;
    void (*globalMsg)(u32 msgId, const char* text) = nullptr;
    // Optional, for the entry steps: the predefined and local revive point become row `row` of map `map`;
    // the current activity (shared world slot 9 and the client's activity attribute) becomes `id`, with
    // logEvent the player's task event 139 logged for it; the position the player leaves an instance for
    // (read / written); where it stood before this map.
    void (*setRevive)(SPlayer* player, u32 map, u32 row) = nullptr;
    void (*setActivity)(SPlayer* player, i32 id, u32 logEvent) = nullptr;
    void (*instRemPos)(SPlayer* player, SWorldPos& out) = nullptr;
    void (*setInstRemPos)(SPlayer* player, const SWorldPos& pos) = nullptr;
    void (*lastPos)(SPlayer* player, SWorldPos& out) = nullptr;
    // Optional: an integer of the player configuration (section 0) by key index; 0 without it.
    i32 (*playerCfg)(i32 key) = nullptr;
};

// What the entry checks of instance maps read of a player.
struct SMapEnterFacts {
    i32 level = 0;
    i32 sex = 0;
    i32 profession = 0;
    i32 series = 0;
    i32 fatigue = 0;
    u32 hasTeam = 0;
    u32 bigTeam = 0;
};

// The values of a banner, passed through to the clients unread.
struct SMapBanner {
    u32 stringId = 0, time = 2000, a = 0;
    const char* texts[4] = {"", "", "", ""};
    i32 b = 1, c = 1, d = 0, e = 0;
    u32 f = 1;
};

// A player as a search entry shows it; the texts live as long as the player.
struct SMapSearchInfo {
    const char* name = "";
    i32 level = 0;
    i32 prof = 0;
    const char* league = nullptr;  // null without a league
    u32 playerId = 0;
};

// A team as the world's team registry describes it.
struct SMapTeamInfo {
    u32 count = 0;
    std::string search;  // "title target description"
    std::string title;
    u8 targetKind = 0;
    u32 targetId = 0;
    u8 targetLv = 0;
    u8 targetExtra[3] = {};
};
void SSetMapPlayerOps(const SMapPlayerOps& ops);
// The installed operations, or null before the player subsystem installed them.
const SMapPlayerOps* SGetMapPlayerOps();

// What the map and its zones ask of the actors' pool; the NPC side installs it. Without it zones hold no actors.
struct SMapNpcOps {
    // The live actor in a pool slot, or null.
    SNpc* (*getNpc)(i32 index) = nullptr;
    // Destroys an actor through the NPC module.
    void (*destroyNpc)(i32 index) = nullptr;
    // Teleports an actor (SNpc::TransTo(pos, 0, 1)).
    void (*transTo)(SNpc* npc, const SLogicVector& pos) = nullptr;
    // Asks for the saved actors of a map that opens (template, instance id); may be null.
    void (*loadSaved)(u32 mapTemplate, u32 instanceId) = nullptr;
    // An actor that entered the map; a savable one gets its placement recorded. May be null.
    void (*entered)(SNpc* npc) = nullptr;
    // Optional: the actor is leaving the map (SNpc::OnChgMap: its binder, map flag, save, AI, statuses,
    // followers and trap), run before it is taken off the zones.
    void (*leaving)(SNpc* npc) = nullptr;
    // Optional steps of a player's entry and leave: the actor finishes its map change (SNpc::OnChgMapDone),
    // begins (1) or ends (0) its combat level fix, enters (1) or leaves (0) its fight state, takes a status
    // on itself.
    void (*chgMapDone)(SNpc* npc) = nullptr;
    // Optional: the actor reports its position as changed in place (its traps are checked where it stands).
    void (*posChged)(SNpc* npc) = nullptr;
    void (*combatLvFix)(SNpc* npc, u32 begin) = nullptr;
    void (*fightState)(SNpc* npc, u32 on) = nullptr;
    void (*selfStatus)(SNpc* npc, u32 status) = nullptr;
    // Optional: the actor casts an effect for the players around it (SNpc::CastEF(effect, 0, none)); the
    // actor's AI type (0 without a script AI); director hooks are reached through the AI.
    void (*castEF)(SNpc* npc, u32 effect) = nullptr;
    u32 (*aiType)(SNpc* npc) = nullptr;
    // Optional: the actor's move collide filter and collision check flags (0 without).
    u32 (*moveFilter)(SNpc* npc) = nullptr;
    u32 (*collideFlags)(SNpc* npc) = nullptr;
    // Optional, for the director and games: a new invisible actor of that template on the map at (1, 1, 1)
    // (null when it cannot be made); the actor kills itself / dies at once; adds a status at a level to
    // itself; resets its AI type.
    SNpc* (*createDirector)(u32 templateId, i32 mapIdx) = nullptr;
    void (*killSelf)(SNpc* npc) = nullptr;
    void (*forceImeDead)(SNpc* npc) = nullptr;
    void (*statusAtLv)(SNpc* npc, u32 status, i32 level) = nullptr;
    void (*chgAIType)(SNpc* npc, u32 type) = nullptr;
    // A random colour for the item template a text names; -1 when it names no valid template.
    i32 (*itemRandColor)(const char* itemText) = nullptr;
    // SNpc::IsGamerType (without it avatars and creatures count as gamers).
    u32 (*isGamer)(SNpc* npc) = nullptr;
    // Optional: the actor's barrier enters (1) or leaves (0) the map geometry as the actor enters or leaves.
    void (*barrier)(SNpc* npc, u32 add) = nullptr;
    // Optional: the director's AI hears that a player entered; it answers whether a player may leave (1
    // without a say).
    void (*aiPlayerEnter)(SNpc* director, SPlayer* player) = nullptr;
    u32 (*aiPlayerReqLeave)(SNpc* director, SPlayer* player) = nullptr;
    // Optional: the director's AI hears an actor step into (enter 1) or out of a named trap; player is the
    // actor's player for an avatar, else null.
    void (*aiTrap)(SNpc* director, SNpc* npc, SPlayer* player, const char* trap, u32 row, u32 enter) = nullptr;
    // Optional: one of the actor's 20-per-second steps, run at once; the league arrangement's actors of that
    // name load onto (1) or unload from (0) the map.
    void (*step20)(SNpc* npc) = nullptr;
    void (*leagueLand)(i32 mapIdx, const char* name, u32 load) = nullptr;
};
void SSetMapNpcOps(const SMapNpcOps& ops);
const SMapNpcOps* SGetMapNpcOps();
// The installed actor lookup (SMapNpcOps::getNpc), null before; the zones' walks call it for every entry.
extern SNpc* (*g_MapNpcAt)(i32 index);
// The installed actor lookup (SMapNpcOps::getNpc), null before; the zones' walks call it for every entry.
extern SNpc* (*g_MapNpcAt)(i32 index);

// What the map and its zones ask of the ground objects' pool (by object pool slot); the item side installs
// it. Without it zones hold no objects. Every entry is set.
struct SMapObjOps {
    // The slot holds a live object.
    u32 (*live)(i32 slot) = nullptr;
    // The object's id, its task id (0 none) and the zone it lies in (-1 none).
    u32 (*id)(i32 slot) = nullptr;
    u32 (*taskId)(i32 slot) = nullptr;
    i32 (*zoneOf)(i32 slot) = nullptr;
    // Sets where the object lies (-1, -1 and a position of -1s when it leaves the map).
    void (*setPlace)(i32 slot, i32 map, i32 zone, const SLogicVector& pos) = nullptr;
    // The object's appearance / removal to the players around it, or to one player (pool index).
    void (*broadcastAdd)(i32 slot) = nullptr;
    void (*broadcastRemove)(i32 slot) = nullptr;
    void (*syncAdd)(i32 slot, i32 player) = nullptr;
    void (*syncRemove)(i32 slot, i32 player) = nullptr;
    // Destroys the object through the world's object set.
    void (*destroy)(i32 slot) = nullptr;
    // Optional: the object's template id; a new status object (status template, value) lying on the map at
    // pos, its slot or -1.
    u32 (*templateOf)(i32 slot) = nullptr;
    i32 (*createStatus)(u32 status, u32 value, i32 map, const SLogicVector& pos) = nullptr;
};
void SSetMapObjOps(const SMapObjOps& ops);
const SMapObjOps* SGetMapObjOps();

// What the map and its zones ask of the missiles (missile pool indexes); the missile module installs it.
// Without it maps take no missiles.
struct SMapMissleOps {
    // The slot holds a missile; the zone index it flies in (-1 none).
    u32 (*live)(i32 missle) = nullptr;
    i32 (*zoneOf)(i32 missle) = nullptr;
    // Sets where the missile is (-1, -1 and a position of -1s when it leaves the map).
    void (*setPlace)(i32 missle, i32 map, i32 zone, const SLogicVector& pos) = nullptr;
    // The missile's removal to the players around it.
    void (*broadcastRemove)(i32 missle) = nullptr;
    // Destroys the missile through its core's missile module.
    void (*destroy)(i32 missle) = nullptr;
    // Scene missiles of the spawner: a template cell (1, or 0 and -1 without a row) and the template's revive
    // frames (-1 without a row); a missile of the template made on the map at pos under a key of a fresh seed
    // (bits 16..31) and keyLow, heading at angle with its move line turned by (angle, pitch, roll), waiting,
    // counted for the spawn point and shown around: 1 when made.
    u32 (*templateInt)(u32 templateId, i32 column, i32* out) = nullptr;
    i32 (*reviveFrame)(u32 templateId) = nullptr;
    u32 (*spawn)(u32 templateId, i32 map, const SLogicVector& pos, u32 keyLow, i32 angle, i32 pitch, i32 roll,
                 i32 spawnIndex) = nullptr;
    // Optional: the missile's launcher (actor pool index, -1 none); it collides and dies at once (nothing for
    // one that already vanished).
    i32 (*launcherOf)(i32 missle) = nullptr;
    void (*forceCollideDead)(i32 missle) = nullptr;
    // Optional, for the map-wide operations: a waiting missile of the template made on the map at pos under a
    // key of a fresh seed (bits 16..31) and keyLow, launched by / aimed at those actors (-1 none), shown
    // around: 1 when made. The missile's template id (0 for a free slot) and position; whether the actor may
    // attack the missile's launcher under those relation flags (0 without a live launcher).
    u32 (*create)(u32 templateId, i32 map, const SLogicVector& pos, u32 keyLow, i32 launcher, i32 target) = nullptr;
    u32 (*templateOf)(i32 missle) = nullptr;
    SLogicVector (*posOf)(i32 missle) = nullptr;
    u32 (*mayAttackLauncher)(SNpc* actor, i32 missle, u32 relation) = nullptr;
    // Optional: the missile's full state to one player (pool index) when it is worth showing / its removal.
    void (*syncTo)(i32 missle, i32 player) = nullptr;
    void (*syncRmvTo)(i32 missle, i32 player) = nullptr;
};
void SSetMapMissleOps(const SMapMissleOps& ops);
const SMapMissleOps* SGetMapMissleOps();

class SMap {
public:
    // Makes this slot a running map of that template and instance, width x height logic units (each at least
    // 1), on the calling world. 0 (and nothing changes) for a running slot or a bad size.
    u32 Create(i32 index, u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance);
    // Makes this slot a running map of a template row at an instance level (-1 on a channel) and mode: its
    // size, flags and revive rules from the row, zones ceil(width / 4096) x ceil(height / 4096) from the zone
    // store, a fresh game UUID. 0 with no zone kept for a running slot, a missing row, more than 1296 zones, an
    // exhausted zone store or a failed UUID.
    u32 Init(i32 index, u32 templateId, i32 level, i32 mode);
    // Takes every actor off the map (without telling anyone: the world is closing it) and returns the zones.
    void Destroy();

    u32 IsValid() const { return m_valid; }
    i32 GetIndex() const { return m_index; }
    // The pool index + 1.
    u32 GetRuntimeId() const { return static_cast<u32>(m_index + 1); }
    // A number unique to this run of the slot (never 0 for a running map), for script boxes.
    u32 GetSerial() const { return m_serial; }
    u32 IsInstance() const { return m_isInstance; }
    // An instance of type 1 whose row exists.
    u32 IsGamingInstance() const;
    // The template's type (column 8).
    i32 GetType() const;
    // Template queries; a missing row reads 0 or "".
    const char* GetName() const;
    const char* GetResName() const;
    u32 IsCate(i32 cate) const;
    u32 IsPVP() const { return GetType() == map_type_battle ? 1 : 0; }
    u32 IsFightMap() const { return GetType() != map_type_city && GetType() != map_type_social ? 1 : 0; }
    u32 CanRide() const;
    // map_parent_id, or the own template id when that is 0.
    u32 GetParentTemplateId() const;
    u32 IsSameDescent(u32 id) const;
    i32 GetMapActivityId() const;
    i32 AILimit() const;
    // map_pvprule_use is 1: skill damage between actors is balanced.
    u32 NeedPvpBalance() const;
    // The forbidden skill category n (0..4); 0 outside.
    i32 GetSkillLimitCate(i32 n) const;
    // The forbidden item category n (0..4); 0 outside.
    i32 GetItemLimitCate(i32 n) const;

    void SetInstanceId(u32 id) { m_instance = id; }
    void SetShrData(SCenterInstanceShrData* shr) { m_shr = shr; }
    SCenterInstanceShrData* GetShrData() const { return m_shr; }
    i32 GetInstanceLv() const { return m_level; }
    i32 GetInstanceMode() const { return m_mode; }
    const char* GetGameUUID() const { return m_uuid.c_str(); }
    u32 GetSecondsAlive() const { return m_alive; }
    u32 GetEmptySeconds() const { return m_emptySeconds; }

    // The once-a-second tick: validity report, empty closing (after map_ef_recycletime empty seconds, or 120
    // while the center recycles the channel) and an instance's life with its close notices. A map nobody has
    // entered yet waits out its first 10 seconds before it closes empty: the player it was made for may be on
    // his way from another world.
    void TimeTrigger1FPS();
    // Starts closing: every player is sent off the map.
    void ToClose();
    // 0 while not closing; else kicks who is left and answers 1 once nobody is.
    u32 ChkClose();
    u32 IsClosing() const { return m_closing; }
    // Logs the first fault of a game instance's level or its director (event 4, level 1), once per map.
    void ChkValidMap();
    u32 IsInvalidReported() const { return m_invalidReported; }

    // The four script integers; other indexes read 0 and change nothing.
    i32 GetData(i32 i) const { return i >= 0 && i < 4 ? m_data[i] : 0; }
    void SetData(i32 i, i32 v) {
        if (i >= 0 && i < 4) m_data[i] = v;
    }
    void ModData(i32 i, i32 d) {
        if (i >= 0 && i < 4) m_data[i] = static_cast<i32>(static_cast<u32>(m_data[i]) + static_cast<u32>(d));
    }
    // Shared slot 1 := v; nothing without shared data.
    void ChgActivityData(i32 v);
    // Shared slot 3 += delta; a result of 1 or more stops the recycling (slot 2 := 0).
    void ModNoRecycleCnt(i32 delta);
    // The map's zones by grid index; null outside 0 .. count - 1.
    SZone* GetZone(i32 index) const {
        return index >= 0 && index < m_zoneCount && index < kMaxMapZones ? m_zones[index] : nullptr;
    }
    // The neighbour of a zone of this map in a direction, or null where the grid ends.
    SZone* GetConnectedZone(const SZone* zone, u32 dir) const;
    i32 GetZoneCount() const { return m_zoneCount; }
    i32 GetZoneCols() const { return m_zonesX; }
    i32 GetZoneRows() const { return m_zonesY; }
    u32 GetTemplateID() const { return m_template; }
    u32 GetInstanceId() const { return m_instance; }
    // The world core that runs the map.
    u32 GetWorldId() const { return m_worldId; }
    i32 GetWidth() const { return m_width; }
    i32 GetHeight() const { return m_height; }
    // The instance level, printed as its level.
    i32 GetLevel() const { return m_level < 0 ? 0 : m_level; }
    // The second value the instance was created with.
    i32 GetCreateVal2() const { return 0; }
    // Owner type (0 none, 1 a player, 2 a team, 3 a league), the owning team and the owner's UUID text.
    u32 GetOwnerType() const { return m_ownerType; }
    u32 GetOwnerTeam() const { return m_ownerTeam; }
    const char* GetOwnerUUID() const { return m_ownerUUID; }
    void SetOwner(u32 type, u32 team, const char* uuid);
    // The league is gone: a map it owned forgets it.
    void OnLeagueRmv(const SLUUID& league);
    // The world copy of the owning league (owner type 3), else null; it lives until the league is withdrawn.
    SLeagueObj* GetOwnerLeague() const;
    // How maps find a league copy by its id text; the league module installs it. Any world runner.
    static void SetLeagueFinder(SLeagueObj* (*find)(const char* idText));
    // The text of the map's extra record (its offset 100), or null without a record.
    const char* GetExtraText() const { return nullptr; }
    // Adds to the bytes sent to the clients of players on this map.
    void AddSentBytes(u32 n) { m_sentBytes += n; }
    u64 GetSentBytes() const { return m_sentBytes; }
    // ---- director, games and battles ----
    // The director actor of the template (map_instance_director_npc_id), made once at opening; logged when
    // it cannot be made. UnitDirector forgets it.
    void InitDirector();
    void UnitDirector() { m_director = -1, m_directorId = 0; }
    // The director's AI hears a map event (NpcAi.<event>(AI type, director)).
    void DirectorEvent(const char* event);
    // The live director, or null.
    SNpc* GetDirector() const;
    void ChgDirectorAI(u32 type);
    // A game of a scored game instance begins once (state 0 -> 1) / ends: gift colours, every player's end,
    // the map's end statistics, the remaining monsters killed, state 2.
    void BeginGame();
    void EndGame();
    // Both gift seeds and the 24 colours from the map's reward table; nothing without rows.
    void GenGift();
    // The drawn colour of a place (0 outside side 0..1, place 0..11); the seed of a side.
    i32 GetGiftColor(i32 side, i32 place) const;
    i32 GetGiftSeed(i32 side) const { return side == 0 || side == 1 ? m_giftSeed[side] : 0; }
    // Every live monster (no player-like actor, scene object, dialoguer or the director) dies without drops;
    // the missiles launched by no one or by the director end.
    void GameEndKill();
    void BeginActivity();
    void EndActivity();
    i32 IsPlayerReadyGame() const;
    i32 CalcPlayerAvgLv() const;
    void OnBossDead(SNpc* boss);
    u32 GetBossBirthTime() const { return m_bossBirth; }
    const char* GetBossName() const { return m_bossName; }
    u32 GetGameBeginTime() const { return m_gameBegin; }
    u32 GetGameEndTime() const { return m_gameEnd; }
    // How long the game ran: its end time less its begin time (wrapping as the times do).
    u32 GetGameProcInterval() const { return m_gameEnd - m_gameBegin; }
    // map_instance_rwd_lv_<level> of the parent template for a game instance of level 0..2, else 0.
    i32 GetRwdMethordId() const;
    i32 GetRwdParam() const { return GetRwdMethordId(); }
    // map_instance_rwd_coin_lv_<level> of the parent template for a game instance of level 0..2, else 0.
    i32 GetRwdCoin() const;
    // map_random_task_rand_id of the template; 0 for a missing row.
    i32 GetRandomTaskGroup() const;
    // The area type of the position in the template's area table; 0 without one.
    i32 GetAreaType(const SLogicVectorBase& pos) const;
    // The fatigue a player pays to enter: map_instance_fatigue_<level> for levels 0..2; a member of a team
    // pays its percentage by team size (player_team_fatigue_percent_<size>, percent_1 when the world keeps
    // no record of the team). 0 for a null player or another level.
    i32 GetCostFatigue(SPlayer* player) const;
    // A scored game instance with flag 0x100.
    u32 CanReplay() const { return IsGamingInstance() && (m_flags & 0x100) ? 1 : 0; }

    // A battler of a two-camp battle, by the avatar's name.
    struct SBattlerData {
        i32 prof = 0;
        i32 kills = 0;
        i32 score = 0;
        i32 camp = 2;
    };
    void FormatForBattle(i32 format, i32 type) { m_battleFormat = format, m_battleType = type; }
    void FormatForLeague() {}
    i32 GetBattleFormat() const { return m_battleFormat; }
    i32 GetBattleType() const { return m_battleType; }
    u32 HasBattleData() const { return m_battleFormat != -1 ? 1 : 0; }
    const std::map<std::string, SBattlerData>& GetBattlers() const { return m_battlers; }
    // The battle begins: battlers and their camps, the stakes in data slots 0 and 1, the begin and attendance
    // logs. Formats 2 and 3 only set the state.
    void BeginBattle();
    // The battle ends with result 2 (draw), 1 (camp 1 won) or another value (camp 2 won): "BtRes", score
    // changes, statuses, the result and end logs.
    void EndBattle(i32 result);
    // The player's battler record takes its instance kill count.
    void RefreshPlayerBattle(i32 playerIndex);

    // ---- map-wide operations ----
    // The first live actor of the template (and spawn group when given) in zone order, or null.
    SNpc* FindNpcByTemplateId(u32 templateId, const char* group) const;
    // The first actor whose spawn id + 1 is id, or null.
    SNpc* FindNpcBySpawnId(u32 id) const;
    // The first player avatar within radius of revive row `row`, or null.
    SNpc* FindNpcByPos(i32 row, i32 radius) const;
    // The first percent of the group's actors kill themselves.
    void DecSpawnByP(const char* group, i32 percent);
    // Dead actors of that type (any type above 4) other than the director die at once.
    void ClearDeadNpc(i32 type);
    // Row 1..count of the map's revive table; 0 for a missing row or a negative x or y, else whether z >= 0.
    i32 GetRevivePos(i32 row, SLogicVector& out) const;
    // Every player goes to the revive row's position.
    void TransAllPlayerTo(i32 row);
    // Count waiting missiles of a valid template scattered within radius of pos (on the ground for a
    // ground-bound template), launched by the launcher or else the director, aimed at target when given. The
    // Pos form starts from revive row `row` and does nothing for row 0 or a missing row.
    void CreateMissleAround(const SLogicVector& pos, u32 templateId, i32 count, i32 radius, SNpc* launcher,
                            SNpc* target);
    void CreateMissleArroundPos(i32 row, u32 templateId, i32 count, i32 radius, SNpc* launcher, SNpc* target);
    // Missiles of the template (any for 0) within radius of pos collide and die; with an actor, flag 1 spares
    // those it did not launch, flags 2 / 4 those whose launcher it may not attack as a friend / a foe.
    void FadeMissleAround(const SLogicVector& pos, u32 templateId, i32 radius, u32 flags, SNpc* actor);
    void FadeMissleAroundPos(i32 row, u32 templateId, i32 radius, u32 flags, SNpc* actor);
    // Every missile of the map collides and dies; keepOwn spares those of the director or of no one.
    void FadeAllMissle(u32 keepOwn);
    // Every ground object of that template on the map is destroyed.
    void DestroyObj(u32 templateId);
    // A status object (status template, value) at revive row `row`: its object slot, -1 for a missing row or
    // when it cannot be made.
    i32 CreateStatusObj(u32 status, u32 value, i32 row);
    // The league arrangement's actors of that name load onto / unload from the map; nothing for an empty name.
    void CreateLeagueLand(const char* name);
    void DestroyLeagueLand(const char* name);
    // One member of team `team` arrived (delta 1) or left (-1); the entry goes when its count falls below 1.
    void OnLocalTeamMembChg(u32 team, i32 delta);
    // The player asks to leave: refused on a map with flag 0x10 or when MapEvent.OnPlayerReqLeave answers 0;
    // a granted request counts. 1 for a null player.
    u32 OnPlayerReqLeave(SPlayer* player);
    // A player of this map is sent out of it (revived first when dead); nothing for a player elsewhere.
    void KickPlayer(SPlayer* player);
    // 1 while the owner holds the instance: a player owner stands on the map, a team owner is still known to
    // the world; maps of other owner types always pass.
    u32 InstanceOwnerChk() const;
    // The pool index of the owner player while it is on the map, else -1.
    i32 GetOwnerPresent() const { return m_ownerPresent; }
    // The level fix of player avatars' attributes: whether the map needs one, its method (1 scale to the level
    // of parameter 0, 2 replace by a parameter) and its parameters 0..31 (0 outside). A new map needs none.
    u32 NeedLvFix() const { return m_lvFixMethod != 0 ? 1 : 0; }
    i32 GetLvFixMethord() const { return m_lvFixMethod; }
    i32 GetLvFixMethordParam(u32 i) const { return i < 32 ? m_lvFixParam[i] : 0; }
    void SetLvFix(i32 method, const i32* params, u32 n) {
        m_lvFixMethod = method;
        for (u32 i = 0; i < 32; ++i) m_lvFixParam[i] = params && i < n ? params[i] : 0;
    }
    // ---- traps and flags ----
    // The trap finder of this map.
    const SMapTraper& GetTraper() const { return m_traper; }
    // An actor (pool index) of this map steps into / out of trap row: the script and director hooks, then the
    // row's one effect (an enter status; else, for a player, the instance choice panel; else its transfer).
    // Nothing for an actor that is not live or a row the map's trap table does not have.
    void DoTrap(i32 npc, u32 row);
    void UnDoTrap(i32 npc, u32 row);
    // A new flag tracker from the map set's pool under the next flag id, or null when the pool is exhausted or
    // the id is taken. The map owns it until DestroyFlag or its release.
    SMapFlagTracker* CreateFlag();
    // Takes the tracker out of the map (its clients are told) and back to the pool.
    void DestroyFlag(SMapFlagTracker* flag);
    u32 GetFlagCount() const { return static_cast<u32>(m_flagTrackers.size()); }
    // The flag word: 4 forbids the revive choices, 16 leaving by request, 16384 the default revive choice.
    u32 GetFlags() const { return m_flags; }
    void SetFlags(u32 flags) { m_flags = flags; }
    // Bit 1 allows a local revive by request, bit 2 a remote one; the revive type that costs a revive item
    // (-1: none). A new map allows neither.
    u32 GetUserReviveMask() const { return m_reviveMask; }
    i32 UserReviveCostType() const { return m_reviveCostType; }
    void SetUserRevive(u32 mask, i32 costType) { m_reviveMask = mask, m_reviveCostType = costType; }
    // 1 when the map forbids the revive choices (flag 4).
    u32 ForbidUserRevive() const { return (m_flags & 4) != 0 ? 1 : 0; }
    // A player on the map died (counted) / a monitored data item of a player changed.
    void OnPlayerDeath(SPlayer*) { ++m_deaths, ++m_stats[7]; }
    // A player used a medicine of that item category: category 6 and the others are counted apart.
    void OnPlayerUseMedicine(SPlayer*, i32 category) { ++m_stats[category == 6 ? 8 : 9]; }
    // The process counters the player services add to through the player's map: 0 money of kind 1 picked
    // up, 1 experience, 2 fatigue, 3 logged item pick-ups, 5 money of other kinds. Other slots are the map's.
    void AddProcessCount(i32 slot, i32 value) {
        if (slot >= 0 && slot <= 5 && slot != 4) m_stats[slot] = static_cast<i32>(static_cast<u32>(m_stats[slot]) + static_cast<u32>(value));
    }
    i32 GetProcessCount(i32 slot) const { return slot >= 0 && slot < 10 ? m_stats[slot] : 0; }
    // The template the map's statistics go under: the parent's.
    u32 GetLogTemplateId() const { return GetParentTemplateId(); }
    u32 GetDeathCount() const { return m_deaths; }
    // The director's AI hears it (NpcAi.OnPlyMonDataChg(AI type, director, player, bit)).
    void OnPlayerMonitorDataChged(SPlayer* player, u32 bit);

    // ---- scripts, timers and presentation ----
    // A named timer of the map.
    struct SMapTimer {
        u32 id = 0;
        u32 start = 0;     // millisecond clock at the last restart
        u32 duration = 0;  // ms
        u32 shown = 0;     // clients are told of it
        i32 fired = 0;
        i32 param = 0;
        i32 stopped = 0;   // erased on the next tick
    };
    // Runs server text as a chunk with the map as global "Me" (nil again afterwards); 0 when it fails. Only
    // server code and server scripts call it: outside text enters a chunk only as an escaped string literal.
    u32 ExcScript(const char* text);
    // (Re)starts the named timer under a new id; a shown one is announced ("RmvMT" of the old, "AddMT").
    void RestartTimer(const char* name, u32 durationMs, u32 shown, i32 param);
    // Stops it ("RmvMT" when shown); the next tick erases it.
    void StopTimer(const char* name);
    // The tick's walk: erases stopped timers, fires those that ran out once.
    void ProcessTimer();
    // The milliseconds left of the timer; 0 without one.
    i32 GetTimerLeft(const char* name) const;
    // The timer of that name, or null; valid until the next timer call.
    const SMapTimer* FindTimer(const char* name) const;
    // A timer ran out: the director's AI hears of it.
    void OnMapTimerTrigger(const char* name);
    // Plays a scene movie for every player (a movie row may place them anew); nothing while one plays.
    void PlaySceneMovie(u32 movie);
    void StopSceneMovie();
    u32 IsPlayingMovie() const { return m_sceneMovie != 0 ? 1 : 0; }
    i32 GetMovieStoppers() const { return m_movieStoppers; }
    // A player of the map asked to stop the playing movie.
    void OnPlayerReqStopMovie();
    // Stops the movie once every player asked to.
    void RefreshMovieState();
    void PlayAudio(u32 id, u32 arg);
    // Stops id, or the playing audio for 0.
    void StopAudio(u32 id);
    u32 GetAudio() const { return m_audio; }
    // Client script calls to the map's players, values passed through unread.
    void ShowGameBillboard(u32 a, i32 b, const char* const texts[20]);
    void ShowGameStartCounter(u32 v);
    void ShowGameVS(u32 a, const char* s1, const char* s2, i32 b, i32 c, const char* s3, const char* s4);
    void HideGameVS();
    void ShowBanner(const SMapBanner& banner);
    void HideBanner();
    void SysMsg(const char* text, u32 a, u32 b);
    void SysMsgId(u32 stringId, u32 a, u32 b);
    // Every player's avatar casts the effect; 0 does nothing.
    void EFBroadCastMap(u32 effect);
    // A changed flag word is stored and sent ("SyncMapFlags"); the bit forms go through it.
    void SetSpecialFlags(i32 flags);
    void SetSpecialFlagBit(i32 bit, u32 on);
    void SetForbidPlyExit(u32 on) { SetSpecialFlagBit(0x10, on); }
    // The local searches answered to the asking player (client message 126, subs 9 and 7); nothing for a
    // null player or a page below 1.
    void SearchLocalPlayerTo(SPlayer* player, const char* name, i32 prof, i32 minLv, i32 maxLv, const char* league,
                             i32 sortKey, u32 descending, i32 page);
    void SearchLocalTeamTo(SPlayer* player, const char* text, i32 page);

    // 1 when the player (pool index) may enter at pos: the map is not closing, the entry conditions of mask 767
    // hold and CanAddNpc accepts its avatar; corrected is the position to use. Refusals are logged.
    u32 CanAddPlayer(i32 playerIndex, const SLogicVector& pos, SLogicVector& corrected);
    u32 CanAddPlayerP(SPlayer* player, const SLogicVector& pos, SLogicVector& corrected);
    // 1 when a live actor may stand at pos: x, y, z not negative, inside a zone and, on a map with navigation,
    // no barrier there (ChkBarrier); corrected is pos on the ground found.
    u32 CanAddNpc(const SNpc* npc, const SLogicVector& pos, SLogicVector& corrected);
    // Puts the player's avatar on the map at pos, then runs OnEnterMap and PlayerEnterSync; the players who
    // see its zone are shown it, and it is shown what stands around it. 0 (nothing changes) without an avatar,
    // for an avatar already on a map or a position off the map.
    u32 AddPlayer(SPlayer* player, const SLogicVector& pos);
    // PlayerLeaveSync and OnLeaveMap, then the avatar leaves (the players around see it leave the map). 0
    // when the player's avatar is not on this map.
    u32 RemovePlayer(SPlayer* player);
    // An actor that is no player's avatar; the same as above without the player's steps.
    u32 AddNpc(SNpc* npc, const SLogicVector& pos);
    u32 RemoveNpc(SNpc* npc);
    // Moves an actor of this map to pos; crossing into another zone changes who sees whom. 0 (it stays) for
    // a position off the map or an actor that is not here.
    u32 MoveNpc(SNpc* npc, const SLogicVector& pos);
    // A ground object (object pool slot) comes to lie at pos: linked into the zone of pos, its place set and
    // its appearance sent to the players around. 0 (nothing changes) for a position off the map or an object
    // that is not live.
    u32 AddObj(i32 objSlot, const SLogicVector& pos);
    // Its removal is sent to the players around, it leaves its zone and lies nowhere.
    void RemoveObj(i32 objSlot);
    // A missile (missile pool slot) enters the zone of pos and gets its place; 0 (nothing changes) for a
    // position outside the zone grid or a free slot.
    u32 AddMissle(i32 missle, const SLogicVector& pos);
    // Its removal is sent around, it leaves its zone and is nowhere (zone -1, position -1s).
    void RemoveMissle(i32 missle);
    // Moves a missile between two zone lists of this map (both indexes valid); 0 otherwise.
    u32 MissleChangeZone(i32 missle, i32 from, i32 to);
    // The navigation questions of this map, or null while it has none (actors then move unblocked): the map's
    // own geometry when its template has a navigation mesh, else one set from outside (not owned).
    SMapGeometry* GetGeometry() const { return m_geometry; }
    void SetGeometry(SMapGeometry* geo) { m_geometry = geo; }
    // The players whose avatars stand on the map, in arrival order.
    const std::vector<SPlayer*>& GetPlayers() const { return m_players; }
    u32 GetPlayerCount() const { return static_cast<u32>(m_players.size()); }
    // The zone of a position, or null off the map.
    const SZone* GetZone(i32 x, i32 y) const;
    // The nearest live actor with that function within range logic units of from (on the ground), or null.
    SNpc* FindNearestFuncNpc(const SNpc* from, i32 function, i32 range) const;

    // ---- entry checks, spawns and zones ----
    // 0 when every condition of the mask holds, else the first failing map_enter_cond_ bit: 1 for a missing
    // row; a channel answers 0; then the map set's basic check, 128 player count, 256 owner, 512 the script
    // MapEnv.ChkEnterCond(template id, map, player).
    u32 ChkEnterCondition(SPlayer* player, u32 mask);
    // out := pos raised by 100, then the geometry's ground test writes the ground height into out.z: 0 when the
    // place is free, non-zero when blocked. A map whose template has no navigation answers 0 with out = pos.
    i32 ChkBarrier(const SLogicVector& pos, SLogicVector& out, SLogicBarrier* barrier, u32 filter,
                   SLogicBarrier** outBarrier, u32 flags);
    // map_barrier_style of the template.
    i32 GetBarrierChkFlag() const;
    // 1 when the map asks a geometry (its own, bound to the template's navigation mesh, or one set).
    u32 HasNavigation() const { return m_geometry ? 1 : 0; }
    // Always, except on a gaming instance whose game ended.
    u32 CanSpawn() const { return !(IsGamingInstance() && m_gameState == 2) ? 1 : 0; }
    SMapSpawner& GetSpawner() { return m_spawner; }
    // Script face of the spawner.
    void EnableSpawn(const char* group, u32 enable, i32 runtimeLevel = -1, i32 level = -1) {
        m_spawner.EnableGroup(group, enable, runtimeLevel, level);
    }
    void ReSpawnGroupByMaxCnt(const char* group, i32 maximum = -1) { m_spawner.ReSpawnGroupByMaxCnt(group, maximum); }
    u32 IsSpawnFinished(const char* group) const { return m_spawner.IsSpawnFinished(group); }
    // Living actors of the group over all zones (scene objects left out with excludeScene); every member,
    // dead or alive.
    i32 CalcSpawnCnt(const char* group, u32 excludeScene) const;
    void FetchSpawns(const char* group, std::vector<i32>& out) const;
    // The template id of a live actor of this map; 0 otherwise.
    u32 NpcTemplateOf(i32 npc, u32& templateId) const;
    // Called by the map set once the map is registered: the MapEvent.OnMapOpen hook, the first spawn pass,
    // then Arrange.
    void OnMapOpen();
    // A map of type 0 or 5 with a template row asks the NPC module for its saved actors (an instance, or the
    // first instance of a channel).
    void Arrange();
    // The MapEvent.OnMapClose hook; the map set calls it before destroying the map.
    void OnMapClose();
    // The grid index of a position's zone, -1 outside (also for a negative coordinate).
    i32 MapCoordToZoneIdx(const SLogicVector& pos) const;
    // x, y, z not negative, inside the width and height and inside a zone.
    u32 IsValidPos(const SLogicVector& pos) const;
    // The grid index of a zone position, -1 outside.
    i32 FindZone(const SZonePos& pos) const;
    // The position's zone first, then the neighbours the reach around the position touches (0, 4, 2, 6, then
    // the corners 1, 7, 3, 5), at most max entries; the count, 0 without output, max below 1 or off the grid.
    i32 SearchAroundZone(const SLogicVector& pos, SZone** out, i32 max, i32 reach) const;
    // A crossing of a zone border (both indexes valid): the zones of the new block not near the old one
    // learn of the actor, those of the old block not near the new one forget it; for a player's avatar the
    // player's own view changes the same way.
    u32 NpcChangeZone(SNpc* npc, i32 from, i32 to);
    u32 PlayerChangeZone(SPlayer* player, i32 from, i32 to);
    // Hides / shows the actor to the players who see its zone block.
    void TranparentNpcInMap(SNpc* npc);
    void DistranparentNpcInMap(SNpc* npc);
    // Sends the message to every player on the map.
    void MsgBroadCastMap(const void* msg, u32 len);
    // The map's walks over its players / actors zone by zone, one cursor each: restart, then each call
    // answers the next, null at the end (a zone's walk ends at a player entry that is no live player and
    // skips dead actor entries). IterNpc with a group name answers only that spawn group's actors.
    void RestartIterPlayer();
    SPlayer* IterPlayer();
    void RestartIterNpc();
    SNpc* IterNpc(const char* group = nullptr);
    // 1 when any of the given bits of the flag word is set.
    u32 HaveSpecialFlagBit(u32 bits) const { return (m_flags & bits) != 0 ? 1 : 0; }
    u32 IsTeamIn(u32 team) const;
    void SetGameState(i32 state) { m_gameState = state; }
    i32 GetGameState() const { return m_gameState; }
    // The scene movie playing on the map (0: none); actors wait with their revive until it ends.
    u32 GetSceneMovieId() const { return m_sceneMovie; }
    void SetSceneMovieId(u32 id) { m_sceneMovie = id; }

    // Packed client coordinates: x and y keep 17 bits, z 6 bits (5 bytes, PakCoord) or 14 bits (6 bytes,
    // PakCoordEx); higher bits are cut. The unpackers are their exact inverses. Any thread.
    static void PakCoord(i32 x, i32 y, i32 z, u8* out);
    static void PakCoordEx(i32 x, i32 y, i32 z, u8* out);
    static void UnPackCoord(const u8* in, i32& x, i32& y, i32& z);
    static void UnPackCoordEx(const u8* in, i32& x, i32& y, i32& z);

    // Calls SPlayer::SyncCurMap / SyncLeaveMap for the player.
    void PlayerEnterSync(SPlayer* player);
    void PlayerLeaveSync(SPlayer* player);

private:
    // Takes and links the grid of width x height; 0 (no zone kept) for more than 1296 zones or an empty store.
    u32 BuildGrid(i32 width, i32 height);
    void FreeZones();
    void InstanceActive();
    // While the center recycles this channel: sends its players to the other channels of the template with
    // room, a team together, until none has room (then the recycling ends).
    void ProcessChnlRcycle();
    // Adds the map's process counters to the world statistics, keyed by the log template and level.
    void WriteStatistics();
    void KickAllPlayer();
    i32 ZoneOf(i32 x, i32 y) const;
    bool Near(i32 za, i32 zb) const;
    // Tells every player who sees zone z (but the actor's own player) that the actor came or went.
    void TellWatchers(SNpc* npc, i32 z, i32 skipZone, bool in, u32 leaveMap);
    // Tells the avatar's player about every actor around zone z (skipping those it saw from skipZone).
    void TellOwnSight(SNpc* avatar, i32 z, i32 skipZone, bool in);
    u32 Place(SNpc* npc, const SLogicVector& pos);
    // Takes a live actor of this map off its zone, the spawner's count, the geometry and the map.
    u32 DoRemoveNpc(SNpc* npc);
    // Sends a client call to every player of the map (a null player list: all of them) / to one player.
    void BroadcastCall(const u8* msg, u32 len);
    // Every running shown timer to one entering player.
    void SyncTimersTo(SPlayer* player);
    // Releases every flag tracker without telling anyone.
    void FreeFlags();
    // A fresh map's timers, movie, audio, flag counter and trap finder.
    void ResetPresentation();
    // The player's enter and leave hooks.
    void OnPlayerEnter(SPlayer* player);
    void OnPlayerLeave(SPlayer* player);
    // 1 while the player's avatar still stands on this map; else a trace line naming the step.
    bool StillHere(SPlayer* player, const char* step) const;
    void LoadLvFix(const SMapTemplateQueryer& row);
    // Calls MapEvent.<fn>(template id, map, player[, extra]); the first result through ok/result.
    u32 CallMapEvent(const char* fn, SPlayer* player, const i32* extra, i32* result);
    u32 CallMapEnv(const char* fn, SPlayer* player, i32* result);
    // MapEvent.<fn>(template id, map, player, trap name, row).
    void CallTrapEvent(const char* fn, SPlayer* player, const char* name, u32 row);
    void DirectorTrap(SNpc* npc, SPlayer* player, const char* name, u32 row, u32 enter);
    // The player of an avatar of this world, or null.
    static SPlayer* AvatarPlayer(SNpc* npc);
    // 1 when the player owns the map: its role for owner type 1, its team for type 2.
    u32 IsOwner(SPlayer* player) const;
    // Entry steps 3 to 5: revive point, activity and the position an instance is left for.
    void EnterPositions(SPlayer* player, SNpc* avatar);

    u32 m_valid = 0;
    i32 m_index = -1;
    SMapGeometry* m_geometry = nullptr;
    i32 m_lvFixMethod = 0;
    i32 m_lvFixParam[32] = {};
    u32 m_serial = 0;
    u32 m_template = 0;
    u32 m_instance = 0;
    u32 m_ownerType = 0;
    u32 m_ownerTeam = 0;
    char m_ownerUUID[50] = {};
    i32 m_ownerPresent = -1;
    u32 m_isInstance = 0;
    u32 m_worldId = 0;
    i32 m_width = 0, m_height = 0;
    i32 m_zonesX = 0, m_zonesY = 0, m_zoneCount = 0;
    u64 m_sentBytes = 0;
    // Slots below m_zoneCount hold the grid; the rest are never read, so a new map does not clear 10 KB.
    SZone* m_zones[kMaxMapZones];
    u32 m_alive = 0;
    u32 m_emptySeconds = 0;
    u32 m_entered = 0;
    i32 m_level = -1;
    i32 m_mode = 0;
    u32 m_closing = 0;
    u32 m_invalidReported = 0;
    SCenterInstanceShrData* m_shr = nullptr;
    i32 m_data[4] = {};
    i32 m_stats[10] = {};
    u32 m_createTime = 0;
    std::string m_uuid;
    std::vector<SPlayer*> m_players;
    u32 m_flags = 0;
    u32 m_reviveMask = 0;
    i32 m_reviveCostType = -1;
    u32 m_deaths = 0;
    i32 m_gameState = 0;
    u32 m_sceneMovie = 0;
    u32 m_fromRow = 0;
    u32 m_geoBound = 0;
    SMapGeometry m_ownGeometry;
    SMapSpawner m_spawner;
    std::map<u32, i32> m_teams;
    std::map<std::string, SMapTimer> m_timers;
    u32 m_timerIdCounter = 0;
    i32 m_movieStoppers = 0;
    u32 m_audio = 0;
    std::map<u32, SMapFlagTracker*> m_flagTrackers;
    u32 m_flagIdCounter = 0;
    SMapTraper m_traper;
    i32 m_iterPlayerZone = -1, m_iterNpcZone = -1;
    i32 m_director = -1;
    u32 m_directorId = 0;
    u32 m_gameBegin = 0, m_gameEnd = 0;
    u32 m_bossBirth = 0;
    char m_bossName[32] = {};
    i32 m_giftSeed[2] = {};
    i32 m_giftColor[2][12] = {};
    i32 m_battleFormat = -1, m_battleType = 0;
    std::map<std::string, SBattlerData> m_battlers;
};

// Revive point row (1-based) of the map template's revive table as a position (the template, instance 0); 0
// (out unchanged) when the template has no revive table on the calling world or no such row. World runners.
u32 SGetMapRevivePos(u32 templateId, i32 row, SWorldPos& out);
