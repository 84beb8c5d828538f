/*
 * Keeps the center server's teams: who belongs, who is captain, pending invitations and join
 * requests, map instances entered together, and the queue for random instances. SCPlayerTeam is
 * the player's side and holds a pointer to the current SCTeam, which SetAddMember and
 * SetRemoveMember keep in step with the team's member table. Many Req* methods check the caller's
 * rank and a settings bit, then hand over to an action method without the rank check. Active is
 * the periodic step: it announces changed attributes, drops stale invitations and requests, and
 * syncs one member per call. Results go out as binary messages starting with byte 6 and a sub-id,
 * or as TeamMgr script calls.
 */
#include "center/society/cteam.h"

#include <cstdio>
#include <cstring>

#include "center/map/center_map_modules.h"
#include "center/society/center_teammgr.h"
#include "center/society/cplayer_society.h"
#include "core/center_communication.h"
#include "core/cfg_list.h"
#include "core/content_text.h"
#include "core/ini_config.h"
#include "core/map_template_cols.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/tab_config.h"
#include "logging/efstat.h"
#include "platform/uuid.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

namespace {

// playercfg.ini, section PlayerCommonVar: player_team_invite_expire_time.
constexpr i32 kCfgCommonVar = 0, kCfgInviteExpire = 59;
constexpr i32 kEfTeamTask = 3;
// Size of the sent table in SyncMember; worlds with a higher id get no member sync.
constexpr u32 kMaxWorldFlags = 64;

// Lifetime added to the current time for a new invitation or request. With no config, or a value
// of zero or less, it is 0, so the entry counts as expired at the next DropStale.
u32 InviteExpiry() {
    auto* cfg = SGetCoreCfgAs<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg);
    const i64 v = cfg ? cfg->GetInt(kCfgCommonVar, kCfgInviteExpire) : -1;
    return v > 0 ? static_cast<u32>(v) : 0;
}

// Id 0 stands for nobody and gives null, which lets callers pass an empty go-between id without
// checking it first.
ICPlayer* Online(u32 id) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d && id ? d->FindCPlayer(id) : nullptr;
}

u32 IdOf(const ICPlayer* p) { return p ? p->GetPlayerId() : 0; }
const char* NameOf(const ICPlayer* p) { return p ? p->GetRoleName() : ""; }
// A null player reads as 0, so the message builders need no check for each field.
i32 Shr(ICPlayer* p, SPlayerShrWorldWIData index) { return p ? p->GetShrData().GetWorldShrIData(index) : 0; }

// Keeps just the low 8 bits, so 300 goes out as 44.
void Put8(u8* p, u32 v) { *p = static_cast<u8>(v); }
// memcpy rather than a cast, because many message fields sit at unaligned offsets. The bytes are
// in host order.
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
// Copies at most size - 1 bytes and writes no terminator, so the target must be zeroed beforehand.
// With size 17 a name keeps up to 16 bytes.
void PutText(u8* p, u32 size, const char* text) {
    if (text) std::memcpy(p, text, strnlen(text, size - 1));
}

// A team string formatted with one role name, as a text system message (cut to 255 characters).
void SendTeamString(ICPlayer* to, u32 stringId, const char* name) {
    SStringRes* res = SGetStringRes();
    if (!to || !res || !to->GetSociety()) return;
    char text[512];
    const SContentArg args[] = {name ? name : ""};
    if (!SFormatContentText(res->TeamResString(static_cast<int>(stringId)), args, 1, text, sizeof text)) return;
    text[255] = 0;
    to->GetSociety()->SysMsg(text, 0, 0);
}

void SendCode(ICPlayer* to, u32 code) {
    if (SCenterTeamMgr* mgr = SGetCenterTeamMgr()) mgr->SendResult(to, code);
}

// The 26-byte member record of sub-ids 0 and 1 (and the tail of sub-id 0).
void PutMemberRecord(u8* p, u32 id, const SCTeam::STeamMembData& m) {
    // Layout: 4 bytes of id, five single bytes, then a 17-byte name, 26 in all. Byte 5 packs two
    // values: sex 1 with member type 2 becomes 0x12.
    Put32(p, id);
    Put8(p + 4, static_cast<u32>(Shr(m.player, SPSW_PROF)));
    Put8(p + 5, (static_cast<u32>(Shr(m.player, SPSW_SEX)) << 4) | m.type);
    Put8(p + 6, static_cast<u32>(Shr(m.player, SPSW_APPEARANCE)));
    Put8(p + 7, static_cast<u32>(m.group));
    Put8(p + 8, static_cast<u32>(m.mark));
    PutText(p + 9, 17, NameOf(m.player));
}

// The collected wish is kept while its player or team waits; one placed at once leaves every room of it.
template <class T>
void PlaceWish(T* who, SRandomInstWish& kept, const i32* maps8, const i32* roles3) {
    // Callers drop the earlier wish first, because kept is overwritten here when the new wish has
    // to wait, and otherwise stays as it was.
    SCenterTeamMgr* mgr = SGetCenterTeamMgr();
    if (!mgr) return;
    SRandomInstWish w;
    w.Collect(maps8, roles3);
    SCRandomTeamArranger& a = mgr->GetArranger();
    if (a.Wait(who, w.maps, w.mapCount, w.roles, w.roleCount)) kept = w;
    else a.Runaway(who, w.maps, w.mapCount, w.roles, w.roleCount);
}

template <class T>
void DropWish(T* who, SRandomInstWish& kept) {
    // The arranger is given the same maps and roles that were queued, so the wish may be cleared
    // only after this call.
    if (SCenterTeamMgr* mgr = SGetCenterTeamMgr())
        mgr->GetArranger().Runaway(who, kept.maps, kept.mapCount, kept.roles, kept.roleCount);
    kept.Clear();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Free helpers

namespace {
u32 UnixNow() { return static_cast<u32>(SUnixTimeStamp()); }
// Time source behind SCTeamNow. All expiry checks here read it, so replacing it shifts them
// together.
u32 (*g_clock)() = UnixNow;
}  // namespace

u32 SCTeamNow() { return g_clock(); }
// Null puts the system clock back.
void SSetTeamClock(u32 (*clock)()) { g_clock = clock ? clock : UnixNow; }

// Null when the player has no society set, so callers must check the result.
SCPlayerTeam* SCPlayerTeamOf(ICPlayer* player) {
    SCPlayerSociety* s = SCPlayerSociety::Of(player);
    return s ? &s->GetTeam() : nullptr;
}

SCTeam* SCTeamOf(ICPlayer* player) {
    SCPlayerTeam* t = SCPlayerTeamOf(player);
    return t ? t->GetTeam() : nullptr;
}

// Map ids start at 1 and table rows at 0, so map 1 reads row 0. An id out of range leaves the
// query unset, and Valid() is what tells callers.
SCTeamTplRow::SCTeamTplRow(u32 id) {
    if (id < 1 || id > SCenterMapMgr::kMaxMapId) return;
    if (auto* t = SGetCoreCfgAs<STabConfigHelper>(SWCP_MapTemplate, SCCP_MapTemplate))
        t->GetRowQueryer(m_q, static_cast<i32>(id) - 1);
}

// An invalid row also reads as 0, so code where 0 has a meaning, such as "not an instance", must
// test Valid() first.
i32 SCTeamTplRow::Int(i32 col) const { return Valid() ? static_cast<i32>(m_q.GetInt(col)) : 0; }

u32 SCTeamWorldDataReady(ICPlayer* player) { return player && player->IsWorldDataReady() ? 1 : 0; }

void SRandomInstWish::Clear() {
    std::memset(maps, 0, sizeof maps);
    mapCount = 0;
    // Role 0 is a real choice, so an unused slot is marked with -1 instead.
    for (i32& r : roles) r = -1;
    roleCount = 0;
}

// Packs the used entries to the front. Maps {0, 5, 0, 7, 0, 0, 0, 0} give {5, 7} with mapCount 2,
// and roles {0, 3, 2} give {0, 2}, since 3 and above mean no choice. The pointers must reach eight
// and three values.
void SRandomInstWish::Collect(const i32* maps8, const i32* roles3) {
    Clear();
    for (u32 i = 0; i < 8; ++i)
        if (maps8[i] != 0) maps[mapCount++] = static_cast<u32>(maps8[i]);
    for (u32 i = 0; i < 3; ++i)
        if (roles3[i] < 3) roles[roleCount++] = roles3[i];
}

// ---------------------------------------------------------------------------------------------------------
// SCPlayerTeam

void SCPlayerTeam::Init(ICPlayer* owner) {
    m_owner = owner;
    m_team = nullptr;
    m_flags = kMayCreate | kMayJoin;
    m_wish.Clear();
}

// The wish is dropped while m_owner is still set, because the arranger finds the waiting player by
// that pointer.
void SCPlayerTeam::Unit() {
    CleanRandomInst();
    m_owner = nullptr;
}

u32 SCPlayerTeam::GetTeamId() const { return m_team ? m_team->GetId() : 0; }
const char* SCPlayerTeam::GetTeamUUID() const { return m_team ? m_team->GetUUID().Text() : ""; }
u32 SCPlayerTeam::IsCaptain() const { return m_team && m_team->IsCaptain(m_owner) ? 1 : 0; }

// Puts a returning player back into the saved team, provided the save is no older than kRelogHold
// seconds.
void SCPlayerTeam::OnLoaded(const SLUUID& team, u32 savedAt) {
    if (SIsCurSvrDataLimit() || !m_owner || team.Text()[0] == 0) return;
    // The subtraction is unsigned: a save time ahead of the clock wraps to a very large age.
    if (SCTeamNow() - savedAt > kRelogHold) return;
    OnDealWithTeam(team);
    const SWorldPos& pos = m_owner->GetWorldPos();
    SCTeamTplRow row(pos.mapId);
    // Just for a player who loads inside an instance whose re-enter setting is 2. The team is
    // restored first, because the move is toward its captain.
    if (row.Valid() && row.Int(SMTC_ISINSTANCE) != 0 && row.Int(SMTC_INSTANCE_REENTERABLE) == 2)
        if (SCenterTeamMgr* mgr = SGetCenterTeamMgr()) mgr->TransToCap(m_owner, -1);
}

// Joins the live team with this UUID if there is one. Otherwise a player with backFlag set creates
// a new team, which then takes over the saved UUID.
void SCPlayerTeam::OnDealWithTeam(const SLUUID& uuid) {
    SCenterTeamMgr* mgr = SGetCenterTeamMgr();
    if (!mgr || !m_owner) return;
    if (SCTeam* team = mgr->FindTeam(uuid)) {
        // The result of Add is dropped: if the team is full or refuses, the player simply stays
        // without a team.
        team->Add(m_owner);
        return;
    }
    if (!m_owner->GetAccount().backFlag) return;
    const u32 r = mgr->Create(m_owner, 0);
    if (r) {
        mgr->SendResult(m_owner, r);
        return;
    }
    // Create has given the team a fresh UUID in SCTeam::Init; the saved one replaces it.
    if (m_team) m_team->SetUUID(uuid);
}

// For a team member the request becomes the team's, where just the captain may make it. A player
// alone must first meet the conditions for joining a team.
u32 SCPlayerTeam::RandomInst(const i32* maps8, const i32* roles3) {
    if (m_team) return m_team->RandomInst(m_owner, maps8, roles3);
    SCenterTeamMgr* mgr = SGetCenterTeamMgr();
    if (!mgr) return TEAM_FAILED;
    if (const u32 r = mgr->ChkJoinTeamCond(m_owner)) return r;
    // The old wish leaves the arranger before the new one is placed; otherwise m_wish would be
    // overwritten and its queue entries could no longer be named.
    CleanRandomInst();
    PlaceWish(m_owner, m_wish, maps8, roles3);
    return TEAM_OK;
}

void SCPlayerTeam::CleanRandomInst() { DropWish(m_owner, m_wish); }

// ---------------------------------------------------------------------------------------------------------
// SCTeam: life

void SCTeam::Init(u32 id) {
    // Sets the start state for a team object. The member, invitation and request containers are
    // not cleared here; Destroy empties them.
    m_id = id;
    m_captain = nullptr;
    m_mode = 0;
    m_settings = TEAM_SET_ALL;
    m_levelSum = 0;
    // Makes the first Active call announce the attributes.
    m_attrChanged = 1;
    m_passive = 0;
    std::memset(m_desc, 0, sizeof m_desc);
    const i32 custom[6] = {-1, 0, 0, 0, 0, 0};
    std::memcpy(m_custom, custom, sizeof m_custom);
    m_pickMode = 0;
    m_pickLine = 2;
    // The end position means that the next Active starts a new sync round.
    m_sync = m_members.end();
    m_wish.Clear();
    SUUID u;
    SUUID::Generate(u);
    m_uuid = SLUUID(u);
    m_tickets.Init();
}

// The checks run before any change, so a refused call leaves both team and player as they were.
u32 SCTeam::Create(ICPlayer* player, u32 passive) {
    if (!player) return TEAM_FAILED;
    if (!SCTeamWorldDataReady(player)) return TEAM_BUSY;
    SCPlayerTeam* part = SCPlayerTeamOf(player);
    if (!part) return TEAM_FAILED;
    if (part->GetTeam()) return TEAM_CREATE_INTEAM;
    if (!(part->GetTeamFlags() & SCPlayerTeam::kMayCreate)) return TEAM_PRIVILEGE;
    SetAddMember(player, TEAM_MEM_CAPTAIN);
    // m_captain and m_groups point straight at entries of m_members, so the container must keep an
    // entry in place while others are added or removed. SetRemoveMember clears these pointers
    // before it erases an entry.
    m_captain = &m_members[player->GetPlayerId()];
    m_passive = passive ? 1 : 0;
    SCallWorldByName(SWORLD_ID_ALL, "TeamMgr:CrtReg", m_id);
    SCTeamCallPlayer(player, "TeamMgr:Create", player->GetPlayerId(), m_id);
    SwitchPickLine(2);
    SwitchPickMode(1);
    return TEAM_OK;
}

// Members are told first, while they are still in the table; invited players hear afterwards
// through event 1. Players with an open join request are dropped without a message.
void SCTeam::Destroy() {
    CallMembers(0, "TeamMgr:Destroy");
    SCallWorldByName(SWORLD_ID_ALL, "TeamMgr:DtyReg", m_id);
    m_captain = nullptr;
    while (!m_members.empty()) SetRemoveMember(m_members.begin());
    for (const STeamInviteInfo& i : m_invites)
        if (ICPlayer* p = Online(i.playerId)) SCTeamCallPlayer(p, "TeamMgr:Event", 1u, i.playerId, m_id);
    m_invites.clear();
    m_requests.clear();
    m_sync = m_members.end();
    m_passive = 0;
}

// The team must leave the arranger's queue before the object is given up, since the queue entry
// was made with this pointer.
void SCTeam::Unit() {
    CleanRandomInst();
    m_tickets.Unit();
    m_id = 0;
    m_sync = m_members.end();
}

void SCTeam::Active() {
    // Comes before the flag test, because a changed level sum sets m_attrChanged and then goes out
    // in this same call.
    RefreshLvs();
    if (m_attrChanged) {
        SendAttrs();
        m_attrChanged = 0;
    }
    DropStale();
    // One member is synced per call, in turn: with five members each is synced on every fifth
    // call. An empty team stays at end() and skips the step.
    if (m_sync == m_members.end()) m_sync = m_members.begin();
    if (m_sync != m_members.end()) {
        SyncMember(m_sync->second);
        ++m_sync;
    }
    // Last: a passive team may end here.
    if (SCenterTeamMgr* mgr = SGetCenterTeamMgr()) mgr->ChkDestroyPassiveTeam(this);
}

void SCTeam::SendAttrs() {
    u8 msg[13] = {6, 3};
    Put32(msg + 2, m_id);
    Put8(msg + 6, GetTeamMemNum());
    // Pick mode in the high four bits, team mode in the low four: pick mode 1 with mode 0 gives
    // 0x10.
    Put8(msg + 7, (m_pickMode << 4) | (m_mode & 0xF));
    Put8(msg + 8, static_cast<u32>(m_pickLine));
    Put32(msg + 9, m_levelSum);
    SSendMsgToWorld(SWORLD_ID_ALL, msg, sizeof msg);
}

// ---------------------------------------------------------------------------------------------------------
// Membership

u32 SCTeam::Add(ICPlayer* player) {
    // Joins a player after the checks for presence, room, membership and the manager's join
    // conditions. The team settings are not looked at here; the invitation and request steps do
    // that.
    if (!player) return TEAM_NOTONLINE;
    if (IsFull()) return TEAM_FULL;
    if (IsPlayerIn(player->GetPlayerId())) return TEAM_ALREADYINTEAM;
    if (SCenterTeamMgr* mgr = SGetCenterTeamMgr())
        if (const u32 r = mgr->ChkJoinTeamCond(player)) return r;
    // A team that somebody joins stops being passive.
    m_passive = 0;
    SetAddMember(player, TEAM_MEM_NORMAL);
    SendJoinViews(m_members[player->GetPlayerId()]);
    // Queues a waiting team again now that its membership has changed.
    RefreshRandomInst();
    return TEAM_OK;
}

// Sends two views of one join: present members get the newcomer's record (sub-id 0), the newcomer
// gets the whole team (sub-id 1). With four members already there, the second is 14 + 4 * 26 = 118
// bytes.
void SCTeam::SendJoinViews(STeamMembData& joined) {
    const u32 id = joined.player->GetPlayerId();
    u8 added[32] = {6, 0};
    PutMemberRecord(added + 6, id, joined);
    // Bytes 2 to 5 of the message are still empty here; SendToMembers writes each receiver's id
    // into them.
    SendToMembers(added, sizeof added, id);
    u8 view[14 + 26 * kLargeMax] = {};
    view[0] = 6;
    view[1] = 1;
    Put32(view + 2, id);
    Put32(view + 6, m_id);
    Put8(view + 10, ((m_mode & 0xF) << 4) | joined.type);
    Put8(view + 11, (m_pickMode << 4) | (static_cast<u32>(m_pickLine) & 0xF));
    Put8(view + 12, static_cast<u32>(joined.group));
    Put8(view + 13, static_cast<u32>(joined.mark));
    u32 len = 14;
    for (const auto& [mid, m] : m_members) {
        // Skips the newcomer, and stops records from running past the buffer, which has room for
        // kLargeMax members.
        if (mid == id || len + 26 > sizeof view) continue;
        PutMemberRecord(view + len, mid, m);
        len += 26;
    }
    joined.player->SendMsgToPlayerWorld(view, len);
}

void SCTeam::SetAddMember(ICPlayer* player, u32 type) {
    const u32 id = player->GetPlayerId();
    auto old = m_members.find(id);
    // An entry left under the same id is taken out properly first, so that no group or captain
    // pointer keeps referring to it.
    if (old != m_members.end()) SetRemoveMember(old);
    STeamMembData& m = m_members[id];
    m = STeamMembData{};
    m.player = player;
    m.type = type;
    // The member goes to the first group with room. If all are full, the member still joins and
    // keeps the default group value.
    for (u32 g = 0; g < kGroups; ++g) {
        if (m_groups[g].size() >= kGroupSize) continue;
        m_groups[g][id] = &m;
        m.group = static_cast<i32>(g);
        break;
    }
    if (SCPlayerTeam* part = SCPlayerTeamOf(player)) {
        // The player's own wish ends before the team pointer is set: from then on random instance
        // requests go to the team's wish.
        part->CleanRandomInst();
        part->SetTeam(this);
    }
    RefreshLvs();
    m_attrChanged = 1;
}

// Detaches the member from everything that refers to the entry, then erases it. The reference m
// must not be used after the erase.
void SCTeam::SetRemoveMember(SMembers::iterator it) {
    STeamMembData& m = it->second;
    if (SCPlayerTeam* part = SCPlayerTeamOf(m.player)) {
        part->CleanRandomInst();
        // Clears the pointer just if it still names this team, so a player who has moved on keeps
        // the new one.
        if (part->GetTeam() == this) part->SetTeam(nullptr);
    }
    if (m.group >= 0 && m.group < static_cast<i32>(kGroups)) m_groups[m.group].erase(it->first);
    // The sync position steps past the entry first, because erasing makes an iterator to it
    // invalid.
    if (m_sync == it) ++m_sync;
    if (m_captain == &m) m_captain = nullptr;
    m_members.erase(it);
    RefreshLvs();
    m_attrChanged = 1;
}

// Removes one member without telling anyone. When ended comes back as 1, the team itself was
// handed to the manager for destruction, and the caller must not go on using it.
u32 SCTeam::DoDelMember(u32 playerId, u32& ended) {
    ended = 0;
    auto it = m_members.find(playerId);
    if (it == m_members.end()) return TEAM_TARGET_NOTINTEAM;
    // A leaving captain first passes the role to the first other member who can take it. A captain
    // who is alone finds nobody, so the team ends.
    if (m_captain == &it->second) {
        u32 passed = 0;
        for (auto o = m_members.begin(); o != m_members.end() && !passed; ++o)
            if (o->first != playerId && SwitchCaptain(o->first) == TEAM_OK) passed = 1;
        if (!passed) {
            ended = 1;
            if (SCenterTeamMgr* mgr = SGetCenterTeamMgr()) mgr->Destroy(this);
            return TEAM_OK;
        }
    }
    // Finds the entry again, because the captain change above makes script calls in between.
    SetRemoveMember(m_members.find(playerId));
    return TEAM_OK;
}

u32 SCTeam::Leave(u32 playerId) {
    u32 ended = 0;
    if (const u32 r = DoDelMember(playerId, ended)) return r;
    if (ended) return TEAM_OK;
    // The player is no longer in m_members, so CallMembers would miss them and they are told
    // separately.
    if (ICPlayer* p = Online(playerId)) SCTeamCallPlayer(p, "TeamMgr:Leaved", playerId);
    CallMembers(0, "TeamMgr:Leave", playerId);
    return TEAM_OK;
}

// Same path as Leave, but with its own script calls, so that clients can tell the two cases apart.
u32 SCTeam::Kick(u32 playerId) {
    u32 ended = 0;
    if (const u32 r = DoDelMember(playerId, ended)) return r;
    if (ended) return TEAM_OK;
    if (ICPlayer* p = Online(playerId)) SCTeamCallPlayer(p, "TeamMgr:Kicked", playerId);
    CallMembers(0, "TeamMgr:Kick", playerId);
    return TEAM_OK;
}

// The setting binds just the player's own request; code that calls Leave directly is not held by
// it.
u32 SCTeam::ReqLeave(ICPlayer* player) {
    if (!player) return TEAM_FAILED;
    if (!(m_settings & TEAM_SET_LEAVE)) return TEAM_SETTING;
    return Leave(player->GetPlayerId());
}

u32 SCTeam::ReqKick(ICPlayer* player, u32 memberId) {
    if (!player) return TEAM_FAILED;
    if (!IsCaptain(player)) return TEAM_PRIVILEGE;
    if (!(m_settings & TEAM_SET_KICK)) return TEAM_SETTING;
    return Kick(memberId);
}

u32 SCTeam::ReqDissmiss(ICPlayer* player) {
    if (!player) return TEAM_FAILED;
    if (!IsCaptain(player)) return TEAM_PRIVILEGE;
    if (!(m_settings & TEAM_SET_DISMISS)) return TEAM_SETTING;
    if (SCenterTeamMgr* mgr = SGetCenterTeamMgr()) mgr->Destroy(this);
    return TEAM_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Captain, modes, groups, customisation

u32 SCTeam::SwitchCaptain(u32 newCaptain) {
    // Needs a present captain: in a team whose captain is cleared, no one can be promoted this
    // way.
    if (!m_captain || IsCaptainId(newCaptain)) return TEAM_FAILED;
    auto it = m_members.find(newCaptain);
    if (it == m_members.end()) return TEAM_TARGET_NOTINTEAM;
    // Both types and m_captain change together, because messages send the type while rights are
    // checked through m_captain.
    m_captain->type = TEAM_MEM_NORMAL;
    it->second.type = TEAM_MEM_CAPTAIN;
    m_captain = &it->second;
    CallMembers(0, "TeamMgr:SwtCap", newCaptain);
    // The waiting requests had been shown to the former captain, so the new one gets them again
    // and can answer.
    ResendJoinRequests();
    return TEAM_OK;
}

void SCTeam::ResendJoinRequests() {
    ICPlayer* captain = GetCaptain();
    if (!captain) return;
    for (const STeamInviteInfo& r : m_requests) {
        ICPlayer* asker = Online(r.playerId);
        // An asker who is offline is passed over here; DropStale removes the entry.
        if (!asker) continue;
        SCTeamCallPlayer(captain, "TeamMgr:ReqJoin", captain->GetPlayerId(), r.playerId, asker->GetRoleName(),
                         NameOf(Online(r.goBetween)));
    }
}

u32 SCTeam::ReqSwitchCaptain(ICPlayer* player, u32 id) {
    if (!player) return TEAM_FAILED;
    if (!IsCaptain(player)) return TEAM_PRIVILEGE;
    if (!(m_settings & TEAM_SET_CAPTAIN)) return TEAM_SETTING;
    return SwitchCaptain(id);
}

u32 SCTeam::SwitchTeamMode(u32 mode) {
    if (mode == m_mode) return TEAM_OK;
    // A nonzero mode needs at least two members. Going back to mode 0 is refused while the team
    // has more than kNormalMax members, so a large team must shrink first.
    if (mode && GetTeamMemNum() < 2) return TEAM_MEMBLOW;
    if (!mode && GetTeamMemNum() > kNormalMax) return TEAM_MEMBTOOMANY;
    m_mode = mode;
    m_attrChanged = 1;
    CallMembers(0, "TeamMgr:SwtMod", mode);
    return TEAM_OK;
}

u32 SCTeam::ReqSwitchTeamMode(ICPlayer* player, u32 mode) {
    if (!player) return TEAM_FAILED;
    if (!IsCaptain(player)) return TEAM_PRIVILEGE;
    if (!(m_settings & TEAM_SET_MODE)) return TEAM_SETTING;
    return SwitchTeamMode(mode);
}

u32 SCTeam::SwitchPickMode(u32 mode) {
    // An unchanged value returns early and causes neither a script call nor a new attribute
    // message.
    if (mode == m_pickMode) return TEAM_OK;
    m_pickMode = mode;
    m_attrChanged = 1;
    CallMembers(0, "TeamMgr:SwtPMod", mode);
    return TEAM_OK;
}

u32 SCTeam::SwitchPickLine(i32 line) {
    if (line == m_pickLine) return TEAM_OK;
    m_pickLine = line;
    m_attrChanged = 1;
    CallMembers(0, "TeamMgr:SwtPLine", line);
    return TEAM_OK;
}

u32 SCTeam::ReqSwitchPickMode(ICPlayer* player, u32 mode) {
    if (!player) return TEAM_FAILED;
    if (!IsCaptain(player)) return TEAM_PRIVILEGE;
    if (!(m_settings & TEAM_SET_PICK)) return TEAM_SETTING;
    return SwitchPickMode(mode);
}

u32 SCTeam::ReqSwitchPickLine(ICPlayer* player, i32 line) {
    if (!player) return TEAM_FAILED;
    if (!IsCaptain(player)) return TEAM_PRIVILEGE;
    if (!(m_settings & TEAM_SET_PICK)) return TEAM_SETTING;
    return SwitchPickLine(line);
}

u32 SCTeam::ReqCG(ICPlayer* player, u32 memberId, i32 group) {
    if (!player) return TEAM_FAILED;
    if (!IsCaptain(player)) return TEAM_PRIVILEGE;
    if (!(m_settings & TEAM_SET_GROUP)) return TEAM_SETTING;
    return ChgGroup(memberId, group);
}

// All checks come before the first change, so a move to a full or unknown group leaves the member
// where they were.
u32 SCTeam::ChgGroup(u32 memberId, i32 group) {
    auto it = m_members.find(memberId);
    if (it == m_members.end()) return TEAM_FAILED;
    STeamMembData& m = it->second;
    if (m.group == group) return TEAM_OK;
    if (group < 0 || group >= static_cast<i32>(kGroups) || m_groups[group].size() >= kGroupSize)
        return TEAM_FAILED;
    // A negative group means the member is in no group table, so there is nothing to erase.
    if (m.group >= 0) m_groups[m.group].erase(memberId);
    m_groups[group][memberId] = &m;
    m.group = group;
    u8 msg[15] = {6, 4};
    // Bytes 2 to 5 are left for SendToMembers to fill with the receiver's id.
    Put32(msg + 6, m_id);
    Put32(msg + 10, memberId);
    Put8(msg + 14, static_cast<u32>(group));
    SendToMembers(msg, sizeof msg);
    return TEAM_OK;
}

u32 SCTeam::ReqModify(ICPlayer* player, const i32* values6, const char* desc) {
    if (!player) return TEAM_FAILED;
    // Here the setting is tested before the rank, so a plain member gets TEAM_SETTING when the
    // option is off.
    if (!(m_settings & TEAM_SET_MODIFY)) return TEAM_SETTING;
    if (!IsCaptain(player)) return TEAM_PRIVILEGE;
    return DoModify(values6, desc);
}

u32 SCTeam::DoModify(const i32* values6, const char* desc) {
    // Copies six values, so values6 must point to that many.
    std::memcpy(m_custom, values6, sizeof m_custom);
    // Zeroed first because PutText writes no terminator. A null text therefore leaves an empty
    // description.
    std::memset(m_desc, 0, sizeof m_desc);
    PutText(reinterpret_cast<u8*>(m_desc), sizeof m_desc, desc);
    u8 msg[79] = {6, 5};
    Put32(msg + 2, m_id);
    Put8(msg + 6, static_cast<u32>(m_custom[0]));
    // Just this value travels with all 32 bits; the other five are cut to one byte in the message,
    // while m_custom keeps them whole.
    Put32(msg + 7, static_cast<u32>(m_custom[1]));
    Put8(msg + 11, static_cast<u32>(m_custom[2]));
    std::memcpy(msg + 12, m_desc, sizeof m_desc);
    Put8(msg + 76, static_cast<u32>(m_custom[3]));
    Put8(msg + 77, static_cast<u32>(m_custom[4]));
    Put8(msg + 78, static_cast<u32>(m_custom[5]));
    SSendMsgToWorld(SWORLD_ID_ALL, msg, sizeof msg);
    return TEAM_OK;
}

// setting is a mask of TEAM_SET_ bits, so several can be switched in one call.
void SCTeam::SetTeamSetting(u32 setting, u32 on) { m_settings = on ? (m_settings | setting) : (m_settings & ~setting); }

// ---------------------------------------------------------------------------------------------------------
// Invitations and join requests

const SCTeam::STeamInviteInfo* SCTeam::FindIn(const std::list<STeamInviteInfo>& l, u32 id) {
    // The returned pointer is good until the entry is erased from the list.
    for (const STeamInviteInfo& i : l)
        if (i.playerId == id) return &i;
    return nullptr;
}

u32 SCTeam::ReqInvite(ICPlayer* player, u32 targetId) {
    if (!player) return TEAM_FAILED;
    if (!(m_settings & TEAM_SET_INVITE)) return TEAM_SETTING;
    if (IsCaptain(player)) return DoReqInvite(Online(targetId), nullptr);
    // A member's invitation is a recommendation the captain answers.
    const u32 r = DoReqJoin(Online(targetId), player);
    // The inviter sees the code for an invitation: DoReqJoin speaks from the asker's side and
    // would report TEAM_ALREADYJOIN.
    return r == TEAM_ALREADYJOIN ? TEAM_ALREADYINTEAM : r;
}

// Records an invitation and shows it to the invitee, who answers through ReplyInvite. goBetween is
// null for the captain's own invitation.
u32 SCTeam::DoReqInvite(ICPlayer* invitee, ICPlayer* goBetween) {
    if (!invitee) return TEAM_NOTONLINE;
    if (!(m_settings & TEAM_SET_INVITE)) return TEAM_SETTING;
    if (IsFull()) return TEAM_FULL;
    if (!SCTeamWorldDataReady(invitee)) return TEAM_BUSY;
    if (SCTeamOf(invitee)) return TEAM_ALREADYINTEAM;
    if (IsInInviting(invitee->GetPlayerId())) return TEAM_INVITED_ALREADY;
    if (m_invites.size() >= kMaxPending) return TEAM_BUSY;
    // Ids are stored rather than pointers, since either player may go offline before the answer. A
    // missing go-between is stored as 0.
    m_invites.push_back({invitee->GetPlayerId(), SCTeamNow() + InviteExpiry(), IdOf(goBetween)});
    if (ICPlayer* captain = GetCaptain())
        SCTeamCallPlayer(invitee, "TeamMgr:Invite", invitee->GetPlayerId(), captain->GetRoleName(), m_id,
                         NameOf(goBetween));
    return TEAM_OK;
}

// Serves both a player's own request and a member's recommendation; a goBetween marks the latter.
u32 SCTeam::DoReqJoin(ICPlayer* asker, ICPlayer* goBetween) {
    if (!asker) return TEAM_FAILED;
    if (!(m_settings & TEAM_SET_INVITE)) return TEAM_SETTING;
    if (IsFull()) return TEAM_FULL;
    if (!SCTeamWorldDataReady(asker)) return TEAM_BUSY;
    if (SCTeamOf(asker)) return TEAM_ALREADYJOIN;
    // A repeated request counts as done: no second entry, no new expiry and no second message to
    // the captain.
    if (IsInRequiring(asker->GetPlayerId())) return TEAM_OK;
    if (m_requests.size() >= kMaxPending) return TEAM_BUSY;
    m_requests.push_back({asker->GetPlayerId(), SCTeamNow() + InviteExpiry(), IdOf(goBetween)});
    if (ICPlayer* captain = GetCaptain())
        SCTeamCallPlayer(captain, "TeamMgr:ReqJoin", captain->GetPlayerId(), asker->GetPlayerId(),
                         asker->GetRoleName(), NameOf(goBetween));
    return TEAM_OK;
}

u32 SCTeam::ReplyInvite(u32 inviteeId, u32 accept) {
    auto it = m_invites.begin();
    while (it != m_invites.end() && it->playerId != inviteeId) ++it;
    if (it == m_invites.end()) return TEAM_FAILED;
    if (!accept) {
        // RefuseInvite tells the captain and the go-between, and also erases the entry.
        RefuseInvite(kRefused, it, Online(inviteeId));
        return TEAM_OK;
    }
    // The invitation is used up before Add runs. If Add then fails, for example because the team
    // has filled up, a new invitation is needed, and the caller sees just TEAM_FAILED.
    m_invites.erase(it);
    return Add(Online(inviteeId)) ? TEAM_FAILED : TEAM_OK;
}

u32 SCTeam::ReqReplyJoin(ICPlayer* captain, u32 askerId, u32 accept) {
    if (!captain) return TEAM_FAILED;
    if (!IsCaptain(captain)) return TEAM_PRIVILEGE;
    auto it = m_requests.begin();
    while (it != m_requests.end() && it->playerId != askerId) ++it;
    if (it == m_requests.end()) return TEAM_FAILED;
    if (!accept) {
        RefuseJoin(kRefused, it, Online(askerId));
        return TEAM_OK;
    }
    // Copied out because the erase below destroys the entry.
    const u32 goBetweenId = it->goBetween;
    m_requests.erase(it);
    // The player asked in person, so the captain's yes is enough to join.
    if (!goBetweenId) return Add(Online(askerId)) ? TEAM_FAILED : TEAM_OK;
    // A recommendation accepted becomes an invitation; captain and go-between hear the outcome.
    ICPlayer* goBetween = Online(goBetweenId);
    // A recommended player has not agreed to anything yet, so the player must still accept this
    // invitation.
    const u32 r = DoReqInvite(Online(askerId), goBetween);
    if (goBetween) SendCode(goBetween, r ? r : TEAM_INVITE_SENT);
    SendCode(captain, r ? r : TEAM_INVITE_SENT);
    return r;
}

// Reports the end of an invitation and erases it, so the caller's iterator is invalid afterwards.
// The invitee hears event 0 for expired and event 2 for a full team; event 1 is used by Destroy.
void SCTeam::RefuseInvite(u32 reason, std::list<STeamInviteInfo>::iterator it, ICPlayer* invitee) {
    if (invitee && reason == kExpired) SCTeamCallPlayer(invitee, "TeamMgr:Event", 0u, it->playerId, m_id);
    if (invitee && reason == kTeamFull) SCTeamCallPlayer(invitee, "TeamMgr:Event", 2u, it->playerId, m_id);
    ICPlayer* captain = GetCaptain();
    ICPlayer* goBetween = Online(it->goBetween);
    if (reason == kInTeam) {
        if (captain) SendCode(captain, TEAM_ALREADYINTEAM);
        if (goBetween) SendCode(goBetween, TEAM_ALREADYINTEAM);
    } else if (reason <= kOffline) {
        for (ICPlayer* to : {captain, goBetween}) {
            if (!to) continue;
            // The name comes from the live player record, so an invitee who is offline is reported
            // by a code without a name.
            if (invitee) SendTeamString(to, TEAM_STR_REQUIRE_FAILED, invitee->GetRoleName());
            else SendCode(to, TEAM_STR_REQUIRE_NONAME);
        }
    }
    m_invites.erase(it);
}

// Counterpart for requests, which also erases the entry. For a recommendation the go-between gets
// the notice and the asker gets none, since DoReqJoin did not tell the asker about it either.
void SCTeam::RefuseJoin(u32 reason, std::list<STeamInviteInfo>::iterator it, ICPlayer* asker) {
    ICPlayer* captain = GetCaptain();
    const u32 askerId = it->playerId;
    if (captain && reason >= kExpired && reason <= kInTeam)
        SCTeamCallPlayer(captain, "TeamMgr:Event", reason + 2, captain->GetPlayerId(), askerId);
    if (it->goBetween) {
        if (ICPlayer* goBetween = Online(it->goBetween)) {
            if (reason <= kExpired) SendCode(goBetween, TEAM_STR_RECOMMEND_FAILED);
            else if (reason == kTeamFull) SendCode(goBetween, TEAM_FULL);
        }
    } else if (asker) {
        if (reason <= kExpired) {
            if (captain) SendTeamString(asker, TEAM_STR_JOIN_FAILED, captain->GetRoleName());
            else SendCode(asker, TEAM_STR_JOIN_NONAME);
        } else if (reason == kTeamFull) {
            SendCode(asker, TEAM_FULL);
        }
    }
    m_requests.erase(it);
}

// Removes entries that can no longer be answered. The first matching reason wins: an expired entry
// in a full team is reported as expired.
void SCTeam::DropStale() {
    const u32 now = SCTeamNow();
    auto reason = [&](u32 id, u32 expiry, ICPlayer*& p) -> i32 {
        p = Online(id);
        // Tested first, because the team lookup after it needs a live player record.
        if (!p) return kOffline;
        if (SCTeamOf(p)) return kInTeam;
        // Expiry is the first second at which the entry is gone: made at 1000 with a lifetime of
        // 30, it is dropped at 1030.
        if (now >= expiry) return kExpired;
        if (IsFull()) return kTeamFull;
        return -1;
    };
    for (auto it = m_invites.begin(); it != m_invites.end();) {
        // Steps on before the refusal erases cur; the other iterators of a std::list stay valid.
        auto cur = it++;
        ICPlayer* p = nullptr;
        const i32 r = reason(cur->playerId, cur->expiry, p);
        if (r >= 0) RefuseInvite(static_cast<u32>(r), cur, p);
    }
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        auto cur = it++;
        ICPlayer* p = nullptr;
        const i32 r = reason(cur->playerId, cur->expiry, p);
        if (r >= 0) RefuseJoin(static_cast<u32>(r), cur, p);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Instances

u32 SCTeam::FindEnterableInstance(u32 mapId) {
    // Looks for a running instance in two steps: the one the team holds a ticket for, then any the
    // map manager finds enterable. Returns 0 if there is none.
    SCTeamTplRow row(mapId);
    SCenterMapMgr* maps = SGetCenterMapMgr();
    if (!row.Valid() || !maps) return 0;
    if (u32 ticket = m_tickets.GetInstanceID(mapId)) {
        if (maps->IsInstanceExist(mapId, ticket)) {
            // For a map that is not an instance map, the manager may name another copy. The ticket
            // is updated to it, and 0 leads on to the general search.
            if (row.Int(SMTC_ISINSTANCE) == 0) {
                ticket = maps->FindExchangeInst(mapId, ticket);
                m_tickets.SetInstanceID(mapId, ticket);
            }
            if (ticket) return ticket;
        } else {
            // The instance is gone, so its ticket is cleared and will not be tried again.
            m_tickets.SetInstanceID(mapId, 0);
        }
    }
    u32 id = 0;
    return maps->FindEnterableInsWorld(mapId, 0, &id) ? id : 0;
}

u32 SCTeam::CreateInstance(u32 mapId, i32 p1, i32 p2, const i32* values, u32 count) {
    SCTeamTplRow row(mapId);
    SCenterMapMgr* maps = SGetCenterMapMgr();
    if (!row.Valid() || !maps) return 0;
    const i32 type = row.Int(SMTC_TYPE);
    // The team id is passed along for map types 1 and 2; other types get 0.
    const u32 owner = type == 1 || type == 2 ? m_id : 0;
    m_passive = 0;
    return maps->CreateInstance(mapId, p1, p2, nullptr, owner, nullptr, values, static_cast<i32>(count));
}

// Uses a running instance if there is one, and makes a new one just when create is set. Members
// are moved in DoEnterMap after an instance id is known.
void SCTeam::EnterInstance(u32 mapId, i32 p1, i32 p2, u32 entry, u32 create, const i32* values, u32 count,
                           u32 filterMap, u32 filterInstance) {
    if (!SCTeamTplRow(mapId).Valid()) return;
    u32 instance = FindEnterableInstance(mapId);
    if (!instance) {
        if (!create) return;
        instance = CreateInstance(mapId, p1, p2, values, count);
        if (!instance) return;
    }
    DoEnterMap(mapId, instance, entry, filterMap, filterInstance);
}

// Has each chosen member's world run a map change script. Map 12, entry 3 and instance 40 give
// "Me:ChangeMapToPos( 12,3,40 )".
void SCTeam::DoEnterMap(u32 mapId, u32 instance, u32 entry, u32 filterMap, u32 filterInstance) {
    char text[96];
    std::snprintf(text, sizeof text, "Me:ChangeMapToPos( %d,%d,%d )", static_cast<i32>(mapId),
                  static_cast<i32>(entry), static_cast<i32>(instance));
    for (auto it = m_members.begin(); it != m_members.end();) {
        // The iterator moves on before the call, so the loop survives if the call leads to this
        // member being removed.
        ICPlayer* p = (it++)->second.player;
        if (!p) continue;
        const SWorldPos& pos = p->GetWorldPos();
        // With filterMap set, just members standing in that very map and instance are moved; 0
        // takes everyone.
        if (filterMap && (pos.mapId != filterMap || pos.instanceId != filterInstance)) continue;
        p->WorldExcScript(text);
    }
}

u32 SCTeam::ReqResetInstance(ICPlayer* player, u32 mapId) {
    if (!player) return TEAM_FAILED;
    if (!IsCaptain(player)) return TEAM_PRIVILEGE;
    ResetInstance(mapId);
    return TEAM_OK;
}

void SCTeam::OnInstDestroy(u32 mapId, u32 instance) {
    // Clears the ticket just if it still names the destroyed instance: when 7 ends but the team
    // already holds 9, the 9 stays.
    if (instance && m_tickets.GetInstanceID(mapId) == instance) m_tickets.SetInstanceID(mapId, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Member state, searches, flags, marks, task offers, transfers

void SCTeam::SyncMember(const STeamMembData& m) {
    // Builds one state message about the member and sends it once to each world that holds another
    // member, rather than once per member.
    ICPlayer* p = m.player;
    if (!p) return;
    const SWorldPos& pos = p->GetWorldPos();
    SCTeamTplRow row(pos.mapId);
    u8 msg[41] = {6, 2};
    Put32(msg + 2, p->GetPlayerId());
    Put32(msg + 6, m_id);
    Put8(msg + 10, static_cast<u32>(Shr(p, SPSW_LEVEL)));
    Put8(msg + 11, static_cast<u32>(Shr(p, SPSW_LIFE_PCT)));
    Put8(msg + 12, static_cast<u32>(Shr(p, SPSW_MANA_PCT)));
    Put8(msg + 13, pos.mapId);
    // The copy number is sent just for maps that are not instances; otherwise the byte is 0.
    Put8(msg + 14, row.Valid() && row.Int(SMTC_ISINSTANCE) == 0 ? pos.instanceId : 0);
    Put32(msg + 15, static_cast<u32>(pos.x));
    Put32(msg + 19, static_cast<u32>(pos.y));
    Put32(msg + 23, static_cast<u32>(pos.z));
    Put32(msg + 27, static_cast<u32>(Shr(p, SPSW_COMBAT)));
    // Bit 1 is set when the alive value is 0 and bit 0 for the instance chooser, so a dead chooser
    // sends 3.
    Put8(msg + 31, (Shr(p, SPSW_ALIVE) == 0 ? 2u : 0u) | (Shr(p, SPSW_INST_CHOOSER) != 0 ? 1u : 0u));
    Put8(msg + 32, m.flag.mapId);
    Put32(msg + 33, static_cast<u32>(m.flag.x));
    Put32(msg + 37, static_cast<u32>(m.flag.y));
    const u32 own = p->GetWorldID();
    bool sent[kMaxWorldFlags] = {};
    for (const auto& [id, other] : m_members) {
        const u32 w = other.player ? other.player->GetWorldID() : 0;
        // Skips the member's own world and those already served. The range check also keeps w - 1
        // inside the sent table.
        if (&other == &m || w < 1 || w > kMaxWorldFlags || w == own || sent[w - 1]) continue;
        SSendMsgToWorld(w, msg, sizeof msg);
        sent[w - 1] = true;
    }
}

// The answer goes to the asking player's world, so a player without one is refused. After an
// 11-byte head come 5 bytes per member, which makes 26 bytes for three members.
u32 SCTeam::ReqSearchMemInfo(ICPlayer* player) {
    if (!player || player->GetWorldID() < 1) return TEAM_FAILED;
    u8 msg[11 + 5 * kLargeMax] = {6, 7};
    Put32(msg + 2, player->GetPlayerId());
    Put8(msg + 10, MemberLimit());
    u32 len = 11;
    for (const auto& [id, m] : m_members) {
        if (len + 5 > sizeof msg) break;
        Put32(msg + len, id);
        Put8(msg + len + 4, m.type);
        len += 5;
    }
    SSendMsgToWorld(player->GetWorldID(), msg, static_cast<i32>(len));
    return TEAM_OK;
}

u32 SCTeam::ReqSummary(ICPlayer* player) {
    if (!player || player->GetWorldID() < 1) return TEAM_FAILED;
    u8 msg[75 + 19 * kLargeMax] = {6, 6};
    Put32(msg + 2, player->GetPlayerId());
    std::memcpy(msg + 10, m_desc, sizeof m_desc);
    // Forces an end to the text inside its field, whatever m_desc holds.
    msg[10 + kDescSize - 1] = 0;
    Put8(msg + 74, MemberLimit());
    u32 len = 75;
    for (const auto& [id, m] : m_members) {
        if (len + 19 > sizeof msg) break;
        PutText(msg + len, 17, NameOf(m.player));
        Put8(msg + len + 17, static_cast<u32>(Shr(m.player, SPSW_LEVEL)));
        // The high four bits carry the profession here, while the member record packs sex into
        // that place.
        Put8(msg + len + 18, (static_cast<u32>(Shr(m.player, SPSW_PROF)) << 4) | m.type);
        len += 19;
    }
    SSendMsgToWorld(player->GetWorldID(), msg, static_cast<i32>(len));
    return TEAM_OK;
}

void SCTeam::ReqFlag(ICPlayer* player, u32 mapId, i32 x, i32 y, i32 z) {
    auto it = player ? m_members.find(player->GetPlayerId()) : m_members.end();
    if (it == m_members.end()) return;
    // Just stored at this point; the others receive it with this member's next SyncMember message.
    it->second.flag = SPos{mapId, 0, x, y, z};
}

void SCTeam::ReqMark(ICPlayer* player, u32 target, i32 mark) {
    auto it = player ? m_members.find(player->GetPlayerId()) : m_members.end();
    if (it == m_members.end()) return;
    // The mark is kept on the player who set it and reaches later joiners through the member
    // record. The target is not stored, so just the script call below carries it.
    it->second.mark = mark;
    CallMembers(0, "TeamMgr:Mark", target, mark);
}

void SCTeam::ReqTaskRcv(ICPlayer* player, u32 a, u32 b, u32 c) {
    if (!player) return;
    SEfStatContributer stat(kEfTeamTask);
    // Lets a script stop the offer. If the environment or function is missing, or the call fails
    // or returns nothing, the offer goes out.
    if (IScriptEnv* env = SGetScriptEnv()) {
        SScriptCallHelper call(env, SSDataPath("TaskEnv", "OnTeamReqRecv"), 0);
        if (call.IsReady() && env->PushVal(SSCRIPTOBJARG{this, "SCTeam"}) && env->PushVal(a) && env->PushVal(b) &&
            env->PushVal(c) && call.DoCall() && call.GetResultNum() > 0) {
            i32 v = 1;
            // Only a value that reads as the number 0 stops the offer.
            if (env->ToVal(call.ResultIdx2StackIdx(0), v) && v == 0) return;
        }
    }
    CallMembers(0, "TeamMgr:ReqTaskRcv", a, b, c);
}

// Moves nobody by itself: the destination is sent to the members as a script call.
u32 SCTeam::ReqTeamTrans(ICPlayer* player, u32 mapId, i32 x, i32 y, i32 z, u32 instance) {
    if (!player) return TEAM_FAILED;
    if (!(m_settings & TEAM_SET_TRANS)) return TEAM_SETTING;
    if (!IsPlayerIn(player->GetPlayerId()) || !IsCaptain(player)) return TEAM_PRIVILEGE;
    CallMembers(0, "TeamMgr:InvTTrans", m_id, mapId, x, y, z, instance);
    return TEAM_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Random instances

u32 SCTeam::RandomInst(ICPlayer* player, const i32* maps8, const i32* roles3) {
    if (!IsCaptain(player)) return TEAM_NOTONLINE;
    // A team that has reached kNormalMax has no free place to fill, so it may not queue.
    if (GetTeamMemNum() >= kNormalMax) return TEAM_FULL;
    // Must come before PlaceWish, since the arranger entries can be withdrawn just while m_wish
    // still describes them.
    CleanRandomInst();
    PlaceWish(this, m_wish, maps8, roles3);
    return TEAM_OK;
}

void SCTeam::CleanRandomInst() { DropWish(this, m_wish); }

void SCTeam::RefreshRandomInst() {
    SCenterTeamMgr* mgr = SGetCenterTeamMgr();
    // Empty counts mean the team is not waiting, so there is nothing to renew.
    if (!mgr || (!m_wish.mapCount && !m_wish.roleCount)) return;
    SCRandomTeamArranger& a = mgr->GetArranger();
    // Leaves and enters again with the same wish, so the arranger handles the team afresh. m_wish
    // stays as it is.
    a.Runaway(this, m_wish.maps, m_wish.mapCount, m_wish.roles, m_wish.roleCount);
    a.Wait(this, m_wish.maps, m_wish.mapCount, m_wish.roles, m_wish.roleCount);
}

// ---------------------------------------------------------------------------------------------------------
// Queries and messages

u32 SCTeam::IsCaptain(const ICPlayer* player) const {
    // Compares the player record itself, not the id, so another record with the same id does not
    // count.
    return player && m_captain && m_captain->player == player ? 1 : 0;
}

// The pointer is good until that member is removed.
const SCTeam::STeamMembData* SCTeam::FindMember(u32 id) const {
    auto it = m_members.find(id);
    return it == m_members.end() ? nullptr : &it->second;
}

u32 SCTeam::GetBusyTeamMembNum() const {
    u32 n = 0;
    for (const auto& [id, m] : m_members) n += m.player && m.player->IsBusy() ? 1 : 0;
    return n;
}

// Gives 0 for an empty team.
i32 SCTeam::CalcMaxLv() const {
    i32 best = 0;
    for (const auto& [id, m] : m_members) {
        const i32 lv = Shr(m.player, SPSW_LEVEL);
        if (lv > best) best = lv;
    }
    return best;
}

void SCTeam::RefreshLvs() {
    u32 sum = 0;
    for (const auto& [id, m] : m_members) sum += static_cast<u32>(Shr(m.player, SPSW_LEVEL));
    // Runs on each Active call, so comparing first keeps an unchanged sum from causing a broadcast
    // each time.
    if (sum != m_levelSum) {
        m_levelSum = sum;
        m_attrChanged = 1;
    }
}

// fn may remove the member it is given, since the iterator has already moved on. It must not
// remove the following one.
void SCTeam::ForEach(void (*fn)(SCTeam* team, STeamMembData& member, void* ctx), void* ctx) {
    for (auto it = m_members.begin(); it != m_members.end();) {
        STeamMembData& m = (it++)->second;
        fn(this, m, ctx);
    }
}

void SCTeam::SendToMembers(u8* msg, u32 len, u32 exceptId) {
    for (auto it = m_members.begin(); it != m_members.end();) {
        ICPlayer* p = (it++)->second.player;
        if (!p || p->GetPlayerId() == exceptId) continue;
        // Writes the receiver's id into the shared buffer before each send, so msg needs at least
        // 6 writable bytes, with bytes 2 to 5 reserved for it.
        Put32(msg + 2, p->GetPlayerId());
        p->SendMsgToPlayerWorld(msg, len);
    }
}
