// One league as a world sees it: a read-only mirror of the center's league, filled only by the center's
// family-11 messages, and the league's members playing on this world, to whom each change is relayed as an
// 0x84 record. The world league module (world/society/leaguemgr.h) makes, fills and frees the copies. World
// runner only.
#pragma once
#include <map>
#include <set>

#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "records/compound_var.h"
#include "records/praydata.h"

class SCWLeagueShrData;
class SPlayer;
class IProcResult;

class SLeagueObj {
public:
    static constexpr i32 kUnaryAttrs = 19, kCompounds = 4, kPositions = 5;
    static constexpr u32 kNameSize = 17, kPosNameSize = 9, kTextSize = 256;
    static constexpr u32 kSyncAllFixed = 257, kSyncAllMax = 2305, kFullInfoFixed = 149, kFullInfoMax = 2197;
    static constexpr u32 kMsgMax = 4096;

    // Empties the copy for league id: default positions from the league table, powers 4094/766/14/0/0,
    // the skills of main series 18 at level 0, unary 13 and 16 at -1, war limits 4, 0, 1. Returns 1.
    u32 Init(const SLUUID& id);
    void Unit();

    // ---- family 11 (the whole message and its length; the module checked bytes 0-51) ----
    // Each returns 1 when applied, 0 when the length does not fit the layout (nothing applied then).
    u32 ProcessC2WLgSyncAllInfo(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoBulletin(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoDeclaration(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoBase(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoUnary(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoCompound(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoLgName(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoPosName(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoPosPower(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoSkill(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoPray(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoAddApplyInOflOp(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoAddApplyLandOflOp(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoOflOpRes(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoBaseEvent(const u8* msg, u32 len);
    u32 ProcessC2WLgSyncInfoWarLimit(const u8* msg, u32 len);

    // The one-second step: refreshes the shop's sale counters when the center changed their limit.
    void TimeTrigger1FPS() { ChkShrDataFlag(); }
    void ChkShrDataFlag();
    // Results of category 5 kind 0 (the league map's member NPCs); kind 1 is ignored.
    void ProcessDBRet(IProcResult* result);
    // Queues the land and house query of the league map (template, instance) unless this is the cross-server
    // host (then 1); the result of queuing.
    u32 LoadMembNpcs(i32 mapIdx, const char* text, u32 mapTemplate, u32 mapInstance);
    void ProcessLoadMembNpcs(IProcResult* result);

    // The shared ints (not owned, null until registered) and the registration count on them.
    void SetShrData(SCWLeagueShrData* shr) { m_shr = shr; }
    SCWLeagueShrData* GetShrData() const { return m_shr; }
    void ModWorldRegCnt(i32 n);

    // ---- queries ----
    const SLUUID& GetLeagueUUID() const { return m_id; }
    const char* GetUUIDStr() const { return m_id.m_text; }
    const SLUUID& GetLeaderUUID() const { return m_leaderId; }
    const char* GetLeagueName() const { return m_name; }
    const char* GetLeaderName() const { return m_leaderName; }
    i32 GetLeaderProf() const { return m_leaderProf; }
    u32 IsInfoLoaded() const { return m_infoLoaded; }
    // 0 outside 0..18.
    i32 GetUnaryAttr(i32 i) const { return i >= 0 && i < kUnaryAttrs ? m_unary[i] : 0; }
    // Stores a changed value of 0..18; a changed level or member count gives the server-opening status.
    void SetUnaryAttr(i32 i, i32 value);
    void SetCompoundAttr(i32 type, u32 member, i32 value);
    i32 GetCompoundAttr(i32 type, u32 member) const {
        return type >= 0 && type < kCompounds ? m_compound[type].Get(member) : 0;
    }
    i32 GetLevel() const { return m_unary[0]; }
    i32 GetCurBuild() const { return m_unary[13]; }
    // Building 0..5's level; 0 for any other building.
    i32 GetLeagueBuildLv(i32 building) const;
    // 0 unless the league is formal, the position is 0..4 and bits lie in 1..2048; else bits & the mask.
    u32 HavePower(i32 position, u32 bits) const;
    u32 GetPositionPower(i32 position) const { return position >= 0 && position < kPositions ? m_power[position] : 0; }
    // The position's name ("" outside 0..4); the second argument picks a naming scheme, of which the worlds
    // carry the first only.
    const char* GetPositionName(i32 position, i32 = 0) const {
        return position >= 0 && position < kPositions ? m_posName[position] : "";
    }
    // The skill's level, 0 when the league has no such skill.
    i32 GetSkillLv(u32 skill) const;
    i32 GetSkillLvLmt(u32 skill) const { return GetSkillLv(skill); }
    u32 GetSkillCnt() const { return static_cast<u32>(m_skills.size()); }
    const SPrayData& GetPrayData() const { return m_pray; }
    i32 GetWarLimit(i32 i) const { return i >= 0 && i < 3 ? m_warLimit[i] : 0; }
    const char* GetBulletin() const { return m_bulletin; }
    const char* GetDeclaration() const { return m_declaration; }
    // Shared world int 102; 0 without shared ints.
    i32 GetCurEnterWarMapMemCnt() const;
    i32 GetBaseMaintainGold() const;
    i32 GetNormalMaintainGold() const;

    // ---- script calls ----
    void AddStatus(u32 statusTemplate, i32 number);
    void RmvStatus(u32 statusTemplate);
    // Center/world int 2 := n; nothing without shared ints.
    void ChgActiveLmtCnt(i32 n);

    // ---- members on this world (player pool indexes) ----
    // Adds the member and sends it the full information (also when it was there: a debug line then).
    void RegMemb(i32 playerIndex);
    // Adds the member without sending anything.
    void OnlyRegMemb(i32 playerIndex);
    void UnregMemb(i32 playerIndex);
    void OnUnregMemb(i32 playerIndex);
    u32 IsMember(i32 playerIndex) const { return m_members.count(playerIndex) ? 1 : 0; }
    u32 GetMemberCnt() const { return static_cast<u32>(m_members.size()); }
    // Every member's league part forgets the copy; the member set is emptied.
    void DettachAllMember();
    // The message to every member's client; to those whose position holds the bits, leaving out that player id
    // (0: nobody).
    void Broadcast(const u8* msg, u32 len);
    void BroadcastPower(u32 bits, const u8* msg, u32 len, u32 skipPlayerId);
    void RestartIterPlayer() { m_cursor = m_members.begin(); }
    // The member under the cursor, advancing; null after the last.
    SPlayer* IterPlayer();
    // 0x84 sub 0 from the copy to that player; nothing before the first full sync.
    void SyncAllInfoTo(i32 playerIndex);

private:
    void GiveSOTStatus(i32 pcvKey);
    u32 BuildFullInfo(u8* out, u32 cap) const;
    void RelayText(u8 sub, const char* text);
    // A text from byte 52 into the field (size - 1 characters kept), relayed as 0x84 sub; 0 when too short.
    u32 SyncText(char* field, u32 size, u8 sub, const u8* msg, u32 len);
    // bytes of the message from 52 as 0x84 sub to the members who answer applications; 0 when len < need.
    u32 RelayToRepliers(const u8* msg, u32 len, u32 need, u8 sub, u32 bytes);
    void MemberLine(const char* what, i32 playerIndex) const;

    SLUUID m_id;
    SLUUID m_leaderId;
    char m_name[kNameSize] = {};
    char m_leaderName[kNameSize] = {};
    i32 m_unary[kUnaryAttrs] = {};
    SCompoundVar m_compound[kCompounds];
    char m_bulletin[kTextSize] = {};
    char m_declaration[kTextSize] = {};
    char m_posName[kPositions][kPosNameSize] = {};
    u32 m_power[kPositions] = {};
    // Kept in the order the center keeps them, so a full relay lists them as it got them.
    std::map<u32, i32> m_skills;
    SPrayData m_pray;
    i32 m_warLimit[3] = {4, 0, 1};
    i32 m_leaderProf = 0;
    u32 m_infoLoaded = 0;
    std::set<i32> m_members;
    std::set<i32>::iterator m_cursor = m_members.begin();
    SCWLeagueShrData* m_shr = nullptr;
};
