// A world's view of one team: its members on this world, the attributes and settings the center announces to
// every world, the team's search text, and the loot being shared among the members present (free pick-up,
// rolls, turns, the captain's assignment). The world team module owns one per team id; each member's team
// agent registers its player here while the player is on this world. World runner only.
#pragma once
#include <map>
#include <vector>

#include "platform/base.h"

class SPlayer;
class SMap;
class SNpc;
struct SLogicVector;

// The millisecond clock of the team's intervals and time-outs (SGetMilliSecondes), replaceable for tests;
// null restores it. Set before the world runs.
u32 STeamNow();
void SSetWorldTeamClock(u32 (*msNow)());

// One roll answer: roll 0 means refused or absent (such a member cannot win).
struct SGambleRec {
    u32 playerId;
    i32 roll;
};

// An item being rolled for; the item (pool index) belongs to no bag or ground object meanwhile.
struct SWTeamGambleData {
    i32 item = -1;
    u32 owner = 0;  // the member who picked it up
    std::vector<SGambleRec> recs;
    i32 mapIndex = -1;  // the map it was picked up on
    u32 start = 0;
};

// An item waiting for the captain to hand it out.
struct SWTeamAssignData {
    i32 item = -1;
    u32 owner = 0;
    u32 start = 0;
    i32 mapIndex = -1;
};

class SWorldTeamRegestry {
public:
    static constexpr u32 kDescLen = 64;
    static constexpr u32 kSearchLen = 1024;

    // A fresh registry of that team: no members, no attributes, pick line 2, no destination.
    void Init(u32 teamId);
    // Forgets the members and destroys the item of every pending roll and assignment.
    void Unit();
    // Settles every pending roll and assignment as at its time-out, so that no item is lost when the team
    // ends: an owner who already left the registry but is on this world still takes (or gets dropped
    // around him) what nobody here won. The module calls it before Unit.
    void SettleAll();

    // Adds or updates the member of that player (pool index); 0 for an invalid player.
    u32 Reg(i32 playerIndex);
    // Removes that player's member; an iteration standing on it moves to the next member first.
    u32 Unreg(i32 playerIndex);
    // The attributes of family 6 kind 3.
    void Update(i32 memberCnt, i32 levelSum, i32 teamMode, i32 pickMode, i32 pickLine);
    // The settings of family 6 kind 5 (the description cut to 63 characters); tells the captain's client when
    // the captain is here and marks the search text for the next tick.
    void Edit(i32 destKind, i32 destId, i32 destLv, const char* desc, i32 s1, i32 s2, i32 s3);

    // Member iteration by player id: the first / next member's player, null at the end. Players without a
    // valid pool slot are skipped.
    SPlayer* BeginIter() const;
    SPlayer* NextIter() const;
    // The next member in turn, starting again at the first after the last; null without members.
    SPlayer* NextPicker();
    // The member of that id, or null.
    SPlayer* FindLocalMemb(u32 playerId) const;
    // The first member (by id) whose agent is the captain; null when the captain is not on this world.
    SPlayer* FindCaptain() const;
    // Members whose player stands on the running map of that pool index.
    i32 CalcMembNumInMap(i32 mapIndex) const;
    // The lowest level among the members; 2147483647 without members.
    i32 GetMinLvInWorld() const;
    // fn(each member's pool index, ctx).
    void Foreach(void (*fn)(i32 playerIndex, void* ctx), void* ctx) const;
    // Sends the message to every member's client.
    void BroadcastPack(const u8* msg, i32 len) const;
    // A system message by string id / by text to every member.
    void BroadcastSysMsgId(u32 stringId, u32 a, u32 b) const;
    void BroadcastSysMsg(const char* text, u32 a, u32 b) const;
    // The member's live state (0x7E 0x02, 37 bytes) to every member with an avatar; nothing for an invalid
    // player or one without avatar or map.
    void BroadcastRuntimeInfo(i32 playerIndex) const;

    // Shares an item (pool index) the picker (pool index) took off the ground by the pick mode; 1 when the
    // item was taken or put up (the registry holds it until judged), 0 when it stays where it was.
    u32 ShareItem(i32 item, i32 picker);
    // Picked-up money: amount / whole team's count to each member on the picker's map; 0 (nothing paid) for an
    // invalid picker or a team count of 0.
    u32 SharePickupMoney(i32 amount, i32 picker, u32 bound);
    u32 GambleItem(SPlayer* picker, i32 item);
    // A member's answer to a roll: choice 2 refuses, any other rolls 1..100.
    void RplyGamble(i32 playerIndex, u32 itemId, i32 choice);
    u32 AssignItem(SPlayer* picker, i32 item);
    // The captain's choice: target 0 settles as at the time-out.
    void RplyAssign(i32 captainIndex, u32 itemId, u32 targetId);
    // The one-second tick: roll and assignment time-outs, the search text.
    void Active();

    u32 GetTeamId() const { return m_teamId; }
    // Members of the whole team (kind 3).
    i32 GetMemberCnt() const { return m_memberCnt; }
    // Members on this world.
    i32 GetLocalMembCnt() const { return static_cast<i32>(m_members.size()); }
    i32 GetLevelSum() const { return m_levelSum; }
    i32 GetTeamMode() const { return m_teamMode; }
    i32 GetPickMode() const { return m_pickMode; }
    i32 GetPickLine() const { return m_pickLine; }
    i32 GetDestKind() const { return m_destKind; }
    i32 GetDestId() const { return m_destId; }
    i32 GetDestLv() const { return m_destLv; }
    i32 GetSetting(i32 i) const { return i >= 0 && i < 3 ? m_settings[i] : 0; }
    const char* GetDesc() const { return m_desc; }
    const char* GetSearchText() const { return m_search; }
    u32 GetGambleCnt() const { return static_cast<u32>(m_gambles.size()); }
    u32 GetAssignCnt() const { return static_cast<u32>(m_assigns.size()); }
    const SWTeamGambleData* FindGamble(u32 itemId) const;
    // The winner of a roll's records: one of the highest rolls drawn uniformly; null when the highest is 0
    // or the drawn player is no member here (no other record is tried then).
    SPlayer* FindRollMaxMemb(const SWTeamGambleData& g);

    // ---- the team's instances, the replay vote, trap moves and area effects ----
    static constexpr u32 kVoteReplay = 1;
    static constexpr u32 kVoteMs = 10000;
    // Every member of the team is on this world with the instance choice window open on the same choice and
    // stands on the same map; that choice in *choice.
    u32 IsAllInstanceReady(u32* choice = nullptr) const;
    // Opens the player's choice silently; once the whole team is ready, every member's window for real.
    void ReqChooseInstance(SPlayer* p, u32 choice);
    void ReqSelInstance(i32 slot);
    // The mode for every member; each member failing the entry check is told to all.
    void ReqSelInstanceMode(i32 mode);
    // The level member by member; the first failing member is told to all and the rest keep their level.
    void ReqSelInstanceLv(i32 level);
    void ReqSelInstanceClose();
    void BroadcastInstanceChoiceRes(u32 result, u32 memberId) const;
    // The captain's choice for the whole team: every member must pass its entry check, then the center is
    // asked for the instance (family 5).
    void ReqEnterInstance();
    // "InsCanE" to the player: per slot and level 0 or the first failing member's result.
    void ReqInstanceCanEnter(i32 playerIndex) const;
    void ReqReCreateInst() { StartVote(kVoteReplay, kVoteMs); }
    void StartVote(u32 kind, u32 durationMs);
    // The running vote's second: time-out, a refusal, or everybody on the captain's map agreeing.
    void ProcessVote();
    void EndVote();
    u32 GetVoteKind() const { return m_voteKind; }
    // Moves the team through a teleport (trigger = the member who stepped on it) or all members (no trigger);
    // 1 when moved or the entry was asked for.
    u32 TrapTo(u32 mapTemplateId, u32 position, SPlayer* trigger, u32 mode, i32 level, u32 status);
    // Every member's instance result.
    void SendInsResult(u32 playerId, u32 exp, i32 rank, i32 total) const;
    // The center's team entry (family 5, 35 bytes); the values travel as they are, from = the source map.
    u32 DoEnterInstance(u32 mapTemplateId, i32 level, i32 mode, u32 create, u32 position, i32 v0, i32 v1, i32 v2,
                        i32 v3, const SMap* from) const;
    // Area effects around a point of a map (range -1: the whole map), over every member's avatar there.
    void AddStatusByTplId(const SMap* map, const SLogicVector& at, u32 status, i32 range, i32 p3, i32 p4, i32 p5,
                          i32 p6) const;
    void RmvStatusByTplId(const SMap* map, const SLogicVector& at, u32 status, i32 range) const;
    void RmvStatusByCate(const SMap* map, const SLogicVector& at, u32 category, i32 range) const;
    // Every avatar there gets the average life (and casts the effect when nonzero).
    void AvgBlood(const SMap* map, const SLogicVector& at, i32 range, u32 effect, u32 p3, i32 p4) const;
    // The avatars of the members there, at most max; their count.
    u32 AreaAvatars(const SMap* map, const SLogicVector& at, i32 range, SNpc** out, u32 max) const;

private:
    using Members = std::map<u32, i32>;
    SPlayer* At(Members::const_iterator it) const;
    // The member of that id; while settling at the team's end also the player on this world.
    SPlayer* FindOwner(u32 playerId) const;
    // Records with fewer entries than members here get rolls for the silent members first.
    void DoGambleJurge(SWTeamGambleData& g);
    void AnnounceRoll(SPlayer* p, i32 item, i32 roll) const;
    void AnnounceRoll(SPlayer* p, const char* itemLink, i32 roll) const;
    // Text 37 (a roll) or 38 (roll 0: refused) for the player into text; its number, 0 without a text.
    static u32 FormatRoll(SPlayer* p, const char* itemLink, i32 roll, char (&text)[256]);
    // Rolls 1..100 for the members here without a record, in member order, and announces them.
    void AutoRoll(SWTeamGambleData& g);
    u32 TryAssignJurge(const SWTeamAssignData& a, u32 playerId);
    void DoAssignJurge(const SWTeamAssignData& a, u32 itemId);
    // The item's link for the player as its gain text names it.
    void GainLink(SPlayer* p, i32 item, char (&link)[256]) const;
    // Text 39: the player got the item of that link.
    void AnnounceGain(SPlayer* p, const char* link) const;
    // The members as the running judge keeps them (looked up once for all its rolls), made again when they
    // changed.
    void KeepTickMembers() const;
    void RebuildSearchText();
    // The members standing on that map.
    template <class F>
    void EachOnMap(const SMap* map, F f) const;
    // The first member on the map failing the entry check of (map, level); 0 and null when all pass.
    u32 FirstFailOnMap(const SMap* map, u32 mapId, i32 level, SPlayer** who) const;
    void VoteSucceeded(SPlayer* captain, SMap* map);

    Members m_members;
    // Changes whenever the members do.
    u32 m_memberGen = 0;
    mutable Members::const_iterator m_iter = m_members.end();
    Members::const_iterator m_picker = m_members.end();
    u32 m_teamId = 0;
    i32 m_memberCnt = 0;
    i32 m_pickMode = 0;
    i32 m_pickLine = 2;
    std::map<u32, SWTeamGambleData> m_gambles;
    std::map<u32, SWTeamAssignData> m_assigns;
    i32 m_teamMode = 0;
    i32 m_levelSum = 0;
    i32 m_searchDirty = 0;
    u32 m_settling = 0;
    char m_desc[kDescLen] = {};
    char m_search[kSearchLen] = {};
    i32 m_destKind = -1;
    i32 m_destId = 0;
    i32 m_destLv = 0;
    i32 m_settings[3] = {};
    u32 m_voteKind = 0;
    // The vote's end on the 32-bit millisecond clock, compared by signed difference so that it holds across
    // the clock's wrap.
    u32 m_voteDeadline = 0;
    std::vector<u32> m_scratch;
};
