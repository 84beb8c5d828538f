// A team on the center (SCTeam): its members and groups, captain, modes and settings, pending invitations and
// join requests, instance tickets, and the messages that keep the worlds' copies current; and a player's link
// to it (SCPlayerTeam). Teams are made, found and ended by the registry (SCenterTeamMgr). Center runner only.
#pragma once
#include <list>
#include <map>

#include "center/cplayer_link/cplayer_link.h"
#include "center/map/instance_ticket_set.h"
#include "core/tab_config.h"
#include "platform/base.h"
#include "platform/logic_uuid.h"

class SCTeam;

// Result codes of team operations (the script module Teamdef names them).
enum : u32 {
    TEAM_OK = 0,
    TEAM_INVITE_SENT = 1,
    TEAM_DELIVERED = 2,
    TEAM_FAILED = 4,
    TEAM_CREATE_INTEAM = 5,
    TEAM_BUSY = 6,
    TEAM_PRIVILEGE = 7,
    TEAM_SETTING = 8,
    TEAM_TARGET_NOTINTEAM = 10,
    TEAM_FULL = 11,
    TEAM_NOTONLINE = 12,
    TEAM_ALREADYINTEAM = 13,
    TEAM_ALREADYJOIN = 14,
    TEAM_MEMBLOW = 15,
    TEAM_MEMBTOOMANY = 16,
    TEAM_INVITED_ALREADY = 17,
    TEAM_STR_REQUIRE_FAILED = 31,
    TEAM_STR_REQUIRE_NONAME = 32,
    TEAM_STR_JOIN_FAILED = 34,
    TEAM_STR_JOIN_NONAME = 35,
    TEAM_STR_RECOMMEND_FAILED = 36,
};

// Member types.
enum : u32 { TEAM_MEM_NULL = 0, TEAM_MEM_NORMAL = 1, TEAM_MEM_CAPTAIN = 2 };

// Settings bits; an operation whose bit is clear is refused with 8.
enum STeamSetting : u32 {
    TEAM_SET_KICK = 0x001,
    TEAM_SET_INVITE = 0x002,
    TEAM_SET_LEAVE = 0x004,
    TEAM_SET_MODE = 0x008,
    TEAM_SET_DISMISS = 0x010,
    TEAM_SET_CAPTAIN = 0x020,
    TEAM_SET_PICK = 0x040,
    TEAM_SET_GROUP = 0x080,
    TEAM_SET_MODIFY = 0x100,
    TEAM_SET_TRANS = 0x200,
    TEAM_SET_ALL = 0x3FF,
};

// A random-instance wish: up to 15 instance map ids and 3 roles (-1 in an empty slot).
struct SRandomInstWish {
    u32 maps[15];
    u32 mapCount;
    i32 roles[3];
    u32 roleCount;
    void Clear();
    // Map ids that are not 0 and roles below 3, in the order given, from eight maps and three roles.
    void Collect(const i32* maps8, const i32* roles3);
};

// A player's link to his team.
class SCPlayerTeam {
public:
    // Team flags: bit 0 may create a team, bit 1 may join one.
    enum : u32 { kMayCreate = 1, kMayJoin = 2 };
    static constexpr u32 kRelogHold = 600;  // seconds a saved team waits for its member

    void Init(ICPlayer* owner);
    void Unit();
    void Active() {}
    ICPlayer* GetOwner() const { return m_owner; }
    // The team; null without one.
    SCTeam* GetTeam() const { return m_team; }
    void SetTeam(SCTeam* team) { m_team = team; }
    u32 GetTeamId() const;
    // The team's UUID text; "" without a team.
    const char* GetTeamUUID() const;
    u32 IsCaptain() const;
    u32 GetTeamFlags() const { return m_flags; }
    void SetTeamFlags(u32 flags) { m_flags = flags; }

    // The base data loaded: a team left at most 600 s before (savedAt, clamped to now by the caller) takes the
    // player back, and on a re-enterable instance map the player goes to the captain. Nothing on a server whose
    // data writes are limited or for an empty UUID.
    void OnLoaded(const SLUUID& team, u32 savedAt);
    // Back into the team of that UUID, or, with the account's team-restore word, into a new team of that UUID
    // led by the player; a failure is sent to the player as a code.
    void OnDealWithTeam(const SLUUID& team);

    // The random-instance request of a player (with a team, the team's); a result code.
    u32 RandomInst(const i32* maps8, const i32* roles3);
    void CleanRandomInst();
    SRandomInstWish& GetWish() { return m_wish; }

private:
    ICPlayer* m_owner = nullptr;
    SCTeam* m_team = nullptr;
    u32 m_flags = kMayCreate | kMayJoin;
    SRandomInstWish m_wish{};
};

class SCTeam {
public:
    static constexpr u32 kNormalMax = 5, kLargeMax = 30, kGroups = 4, kGroupSize = 5, kDescSize = 64;
    static constexpr u32 kMaxPending = 30;

    struct SPos {
        u32 mapId = 0, instanceId = 0;
        i32 x = -1, y = -1, z = -1;
    };
    struct STeamMembData {
        ICPlayer* player = nullptr;
        u32 type = TEAM_MEM_NORMAL;
        SPos flag;
        i32 mark = 0;
        i32 group = -1;
    };
    struct STeamInviteInfo {
        u32 playerId;
        u32 expiry;  // server seconds
        u32 goBetween;
    };
    // Why an invitation or join request ends.
    enum SRefuseInviteReason : u32 { kRefused = 0, kExpired = 1, kOffline = 2, kInTeam = 3, kTeamFull = 4 };
    typedef SRefuseInviteReason SRefuseJoinReason;
    typedef std::map<u32, STeamMembData> SMembers;

    // ---- Life (from the registry) ----
    void Init(u32 id);
    // Makes the player its captain; a result code, 0 on success.
    u32 Create(ICPlayer* player, u32 passive);
    // Tells everybody, drops members, invitations and join requests.
    void Destroy();
    void Unit();
    // The one-second tick.
    void Active();

    // ---- Membership ----
    u32 Add(ICPlayer* player);
    void SetAddMember(ICPlayer* player, u32 type);
    // Not a member: 10. The captain's leaving passes the captaincy to the lowest id; the last member's ends the
    // team (ended set).
    u32 DoDelMember(u32 playerId, u32& ended);
    u32 Leave(u32 playerId);
    u32 Kick(u32 playerId);
    u32 ReqLeave(ICPlayer* player);
    u32 ReqKick(ICPlayer* player, u32 memberId);
    u32 ReqDissmiss(ICPlayer* player);

    // ---- Captain, modes, groups, customisation ----
    u32 SwitchCaptain(u32 newCaptain);
    u32 ReqSwitchCaptain(ICPlayer* player, u32 id);
    u32 SwitchTeamMode(u32 mode);
    u32 ReqSwitchTeamMode(ICPlayer* player, u32 mode);
    u32 SwitchPickMode(u32 mode);
    u32 SwitchPickLine(i32 line);
    u32 ReqSwitchPickMode(ICPlayer* player, u32 mode);
    u32 ReqSwitchPickLine(ICPlayer* player, i32 line);
    u32 ReqCG(ICPlayer* player, u32 memberId, i32 group);
    u32 ChgGroup(u32 memberId, i32 group);
    u32 ReqModify(ICPlayer* player, const i32* values6, const char* desc);
    u32 DoModify(const i32* values6, const char* desc);
    void SetTeamSetting(u32 setting, u32 on);

    // ---- Invitations and join requests ----
    u32 ReqInvite(ICPlayer* player, u32 targetId);
    u32 DoReqInvite(ICPlayer* invitee, ICPlayer* goBetween);
    u32 ReqJoin(ICPlayer* player) { return DoReqJoin(player, nullptr); }
    u32 DoReqJoin(ICPlayer* asker, ICPlayer* goBetween);
    u32 ReplyInvite(u32 inviteeId, u32 accept);
    u32 ReqReplyJoin(ICPlayer* captain, u32 askerId, u32 accept);
    u32 IsInInviting(u32 id) const { return FindIn(m_invites, id) != nullptr; }
    const STeamInviteInfo* FindInvite(u32 id) const { return FindIn(m_invites, id); }
    u32 IsInRequiring(u32 id) const { return FindIn(m_requests, id) != nullptr; }
    const STeamInviteInfo* FindRequirer(u32 id) const { return FindIn(m_requests, id); }
    u32 GetInviteCount() const { return static_cast<u32>(m_invites.size()); }
    u32 GetRequestCount() const { return static_cast<u32>(m_requests.size()); }

    // ---- Instances, searches, flags, marks, task offers, transfers ----
    u32 FindEnterableInstance(u32 mapId);
    u32 CreateInstance(u32 mapId, i32 p1, i32 p2, const i32* values, u32 count);
    void EnterInstance(u32 mapId, i32 p1, i32 p2, u32 entry, u32 create, const i32* values, u32 count,
                       u32 filterMap, u32 filterInstance);
    void DoEnterMap(u32 mapId, u32 instance, u32 entry, u32 filterMap, u32 filterInstance);
    void ResetInstance(u32 mapId) { m_tickets.SetInstanceID(mapId, 0); }
    u32 ReqResetInstance(ICPlayer* player, u32 mapId);
    void OnInstDestroy(u32 mapId, u32 instance);
    SInstanceTicketSet& GetTickets() { return m_tickets; }
    u32 ReqSearchMemInfo(ICPlayer* player);
    u32 ReqSummary(ICPlayer* player);
    void ReqFlag(ICPlayer* player, u32 mapId, i32 x, i32 y, i32 z);
    void ReqMark(ICPlayer* player, u32 target, i32 mark);
    void ReqTaskRcv(ICPlayer* player, u32 a, u32 b, u32 c);
    u32 ReqTeamTrans(ICPlayer* player, u32 mapId, i32 x, i32 y, i32 z, u32 instance);
    // The member state of the member at the sync cursor, to every other world holding a member.
    void SyncMember(const STeamMembData& m);

    // ---- Random instances ----
    u32 RandomInst(ICPlayer* player, const i32* maps8, const i32* roles3);
    void CleanRandomInst();
    void RefreshRandomInst();

    // ---- Queries ----
    u32 GetId() const { return m_id; }
    const SLUUID& GetUUID() const { return m_uuid; }
    void SetUUID(const SLUUID& uuid) { m_uuid = uuid; }
    u32 IsCaptain(const ICPlayer* player) const;
    ICPlayer* GetCaptain() const { return m_captain ? m_captain->player : nullptr; }
    u32 IsPlayerIn(u32 id) const { return m_members.count(id) ? 1 : 0; }
    const STeamMembData* FindMember(u32 id) const;
    u32 GetTeamMemNum() const { return static_cast<u32>(m_members.size()); }
    u32 GetBusyTeamMembNum() const;
    i32 CalcMaxLv() const;
    void RefreshLvs();
    u32 IsFull() const { return GetTeamMemNum() >= MemberLimit(); }
    u32 MemberLimit() const { return m_mode ? kLargeMax : kNormalMax; }
    u32 GetTeamMode() const { return m_mode; }
    u32 GetPickMode() const { return m_pickMode; }
    i32 GetPickLine() const { return m_pickLine; }
    u32 GetSettings() const { return m_settings; }
    u32 GetLevelSum() const { return m_levelSum; }
    u32 IsPassive() const { return m_passive; }
    void ClearPassive() { m_passive = 0; }
    const char* GetDesc() const { return m_desc; }
    i32 GetCustom(u32 i) const { return i < 6 ? m_custom[i] : 0; }
    u32 GetGroupSize(u32 g) const { return g < kGroups ? static_cast<u32>(m_groups[g].size()) : 0; }
    SRandomInstWish& GetWish() { return m_wish; }
    // Visits the members in id order, stepping on before each call, so fn may remove the visited member.
    void ForEach(void (*fn)(SCTeam* team, STeamMembData& member, void* ctx), void* ctx);
    const SMembers& GetMembers() const { return m_members; }

    // ---- Messages ----
    // A fixed-layout packet to the members (bytes 2-5 become each recipient's id), except one.
    void SendToMembers(u8* msg, u32 len, u32 exceptId = 0);
    // The named call to the members with each recipient's id appended, except one; packed values in args.
    template <class... A>
    void CallMembers(u32 exceptId, const char* name, A... args);

private:
    static const STeamInviteInfo* FindIn(const std::list<STeamInviteInfo>& l, u32 id);
    u32 IsCaptainId(u32 id) const { return m_captain && m_captain->player && m_captain->player->GetPlayerId() == id; }
    void SetRemoveMember(SMembers::iterator it);
    void SendAttrs();
    void SendJoinViews(STeamMembData& joined);
    void RefuseInvite(u32 reason, std::list<STeamInviteInfo>::iterator it, ICPlayer* invitee);
    void RefuseJoin(u32 reason, std::list<STeamInviteInfo>::iterator it, ICPlayer* asker);
    void DropStale();
    void ResendJoinRequests();

    u32 m_id = 0;
    STeamMembData* m_captain = nullptr;
    u32 m_mode = 0;
    u32 m_settings = TEAM_SET_ALL;
    u32 m_levelSum = 0;
    u32 m_attrChanged = 1;
    u32 m_passive = 0;
    char m_desc[kDescSize] = {};
    i32 m_custom[6] = {-1, 0, 0, 0, 0, 0};
    SMembers m_members;
    std::map<u32, STeamMembData*> m_groups[kGroups];
    std::list<STeamInviteInfo> m_invites;
    std::list<STeamInviteInfo> m_requests;
    u32 m_pickMode = 0;
    i32 m_pickLine = 2;
    SMembers::iterator m_sync;
    SInstanceTicketSet m_tickets;
    SRandomInstWish m_wish{};
    SLUUID m_uuid;
};

// A row of the center's map template table; invalid outside 1..512 or past the table, and then every column
// reads 0.
class SCTeamTplRow {
public:
    explicit SCTeamTplRow(u32 id);
    u32 Valid() const { return m_q.IsValid() ? 1 : 0; }
    i32 Int(i32 col) const;

private:
    STabRowQueryer m_q;
};

// The server seconds the teams read (SUnixTimeStamp unless a test installs another); null restores it.
u32 SCTeamNow();
void SSetTeamClock(u32 (*clock)());
// The team part of a player; null for a null player or one without society parts.
SCPlayerTeam* SCPlayerTeamOf(ICPlayer* player);
// The player's team; null without one.
SCTeam* SCTeamOf(ICPlayer* player);
// 1 once the world's first data sync of the player has arrived.
u32 SCTeamWorldDataReady(ICPlayer* player);
// The named call with the packed values to the player's world (kept while it changes worlds); 1 when sent.
template <class... A>
i32 SCTeamCallPlayer(ICPlayer* player, const char* name, A... args);

#include "center/society/cteam_calls.inl"
