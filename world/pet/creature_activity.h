// The pet fight ladder of one player: enrolment with a stored copy of his best pet, his rank, the players he
// may challenge, the challenge itself (simulated at once, round by round, from the two stored records), the
// money it pays, the fight records kept for both sides and their replay, and the win streak.
//
// A plain member of the pet list (world/pet/creature_list.h), bound with Init(owner pool index); used on the
// owner's world runner only. The ranks and fight records live in the database; nothing here is saved with
// the player but the streak, the used challenges and the enrolment bit in his task book.
#pragma once
#include <list>
#include <map>

#include "platform/base.h"

class IProcResult;
class SPlayer;
class SCrtSkillDamageCfg;
class SCrtSkillEffectCfg;

#pragma pack(push, 1)
// A ladder record: the pet as stored on the ladder.
struct SCrtFightCrtInfo {
    char uuid[50];
    char name[17];
    u32 templateId;
    u16 level;
    u8 variation;
    u8 character;
    u32 attack;
    u32 defence;
    u32 explode;
    u32 explodeDef;
    u32 fightVal;
    u32 skills[9];
};
static_assert(sizeof(SCrtFightCrtInfo) == 131, "stored record layout");

// One side in one round.
struct SCrtFightRoundData {
    u8 state;  // 0 normal, 1 miss, 2 fatal
    u32 skill;
    u32 damage;
    u32 effect;
};
static_assert(sizeof(SCrtFightRoundData) == 13, "stored round layout");

struct SCrtFightPlayerInfo {
    char name[17];
    u8 prof;
};

// A fight record; side 0 strikes first.
struct SCrtFightInfo {
    static constexpr u32 kRounds = 20;
    static constexpr u32 kPetBytes = 75;  // the head of the ladder record, up to the character
    u8 rounds;
    u8 ownSide;
    SCrtFightPlayerInfo players[2];
    u8 pets[2][kPetBytes];
    u32 maxLife[2];
    SCrtFightRoundData round[2][kRounds];
};
static_assert(sizeof(SCrtFightInfo) == 716, "stored fight layout");

// The outcome for one side.
struct SCrtFightResultInfo {
    u8 result;  // 0 won, 1 lost, 2 drawn
    u8 awarded;
    u32 award;
    u32 rank;
    u8 rankChange;  // 0 unchanged, 1 improved, 2 worsened
};
static_assert(sizeof(SCrtFightResultInfo) == 11, "stored outcome layout");
#pragma pack(pop)

struct SCrtFightChallengeInfo {
    char name[17];
    char uuid[50];
};

// A history entry: the fight id and the record, with the outcome that travels beside it.
struct SCacheCrtFightInfo {
    char fightId[50];
    SCrtFightInfo info;
    SCrtFightResultInfo result;
};

// The fight values of one side.
// A trigger skill's damage-table row as a fight reads it, looked up once when the fight is set up; a skill
// missing from the table reads -1 everywhere.
struct SCrtFightSkillRow {
    u8 kind;  // 1 attack, 2 defence (both also trigger skills), 0 neither
    i32 bestCharacter;
    i32 weight;
    i32 variable[7];
    i32 round[7];
};

struct SCrtFightFinalCrtInfo {
    u16 level;
    u8 character;
    i32 attack;
    i32 defence;
    i32 life;
    i32 fatal;
    u32 skills[9];
    u32 skillCount;  // the skills before the first empty or out-of-range id
    SCrtFightSkillRow rows[9];
};

// The round state of one side: values 0..6, their remaining rounds 7..13, the remaining life 14.
struct SCrtDamageHelper {
    i32 v[15];
};

// The settings and tables a fight reads. The category test defaults to the skill tables of the calling core.
struct SCrtFightEnv {
    i32 lift = 0, dodgeBase = 0, fatalBase = 0, defenseCfg = 0, fatalCfg = 0, fatalPro = 0;
    const SCrtSkillDamageCfg* damage = nullptr;
    const SCrtSkillEffectCfg* effect = nullptr;
    u32 (*isCate)(u32 skillId, i32 category) = nullptr;
    // From section CreatureFight of the calling core's pet settings and its fight tables.
    static SCrtFightEnv FromCore();
};

class SCreatureActivity {
public:
    static constexpr u32 kHistory = 5;
    static constexpr u32 kReqIntervalMs = 500;
    static constexpr u32 kChallengeIntervalMs = 1000;
    static constexpr u32 kRecordBlob = 2 + sizeof(SCrtFightCrtInfo);
    static constexpr u32 kFightBlob = 2 + sizeof(SCrtFightInfo);
    static constexpr u32 kResultBlob = 2 + sizeof(SCrtFightResultInfo);
    static constexpr u32 kMsgFightLen = 216;

    // ---- hooks of the pet list ----
    // Clears everything; both request times are now, so requests right after it are refused. 1.
    u32 Init(i32 playerSlot);
    void Unit() { m_owner = -1; }
    // At login: enrols a player of the entry level, or loads the rank and the history of an enrolled one. 0
    // when the player is not valid or a call cannot be queued.
    u32 Load();
    // Once a second: re-chooses the ladder pet when asked to.
    void Active();
    void OnPlayerLvUp();
    // Asks the next tick to re-choose the ladder pet (force: store it even when unchanged); only with the
    // ladder on and a player of the entry level.
    void MarkRefDirtyFlag(u32 refresh, u32 force);
    // For the defender of a fight, told through the center.
    void NotifyFight(const char* fightId, i32 rank);
    void ProcDBRet(IProcResult* result);

    // ---- requests of the scripts ----
    void ReqOpen();
    void ReqSearchRank(i32 first);
    void ReqChallenge(i32 rank);
    void ReqLookResult(const char* fightId);

    // ---- the looked-at record (0 or "" without one, or for a side or round outside) ----
    i32 GetAllRound() const;
    i32 GetSelfCrtIdx() const;
    const char* GetCrtMasterName(i32 side) const;
    const char* GetCrtName(i32 side) const;
    i32 GetCrtTmpId(i32 side) const;
    i32 IsCrtVariation(i32 side) const;
    i32 GetCrtMaxLife(i32 side) const;
    i32 GetCrtFightState(i32 side, i32 round) const;
    i32 GetCrtFightSkillId(i32 side, i32 round) const;
    i32 GetCrtDamageVal(i32 side, i32 round) const;
    i32 GetCrtEffectVal(i32 side, i32 round) const;
    i32 GetContinueWinCnt() const;
    void ClearChallengeCnt();

    // ---- the fight ----
    // Simulates the challenge of the own record against the defender's and settles it; nothing with the
    // ladder off or without a valid player.
    void ImitateFight(const char* defenderName, u32 defenderProf, const SCrtFightCrtInfo& defender, i32 defenderRank);
    // The whole simulation over two records, without names: fills rec (its players' fields excepted) and
    // returns the challenger's outcome 0 won, 1 lost, 2 drawn. Any thread; reads only env.
    static u8 SimulateFight(const SCrtFightCrtInfo& challenger, const SCrtFightCrtInfo& defender,
                            const SCrtFightEnv& env, SCrtFightInfo& rec);
    static void InitFightVal(const SCrtFightCrtInfo* record, const SCrtFightEnv& env, SCrtFightFinalCrtInfo& out);
    static void InitDamageHelper(const SCrtFightFinalCrtInfo& side, SCrtDamageHelper& h);
    // One round: a is the challenger, b the defender; 1 when a side's life reached 0.
    static u32 DoImitateFight(const SCrtFightFinalCrtInfo& a, SCrtDamageHelper& ha, SCrtFightRoundData& ra,
                              const SCrtFightFinalCrtInfo& b, SCrtDamageHelper& hb, SCrtFightRoundData& rb,
                              u32 aFirst, const SCrtFightEnv& env);
    static void RandCrtFightState(const SCrtFightFinalCrtInfo& x, const SCrtDamageHelper& hx, SCrtFightRoundData& r,
                                  const SCrtFightEnv& env);
    static void RandCrtFightSkill(const SCrtFightFinalCrtInfo& x, SCrtDamageHelper& hx, SCrtFightRoundData& r,
                                  const SCrtFightFinalCrtInfo& y, const SCrtDamageHelper& hy, const SCrtFightEnv& env);
    static void CalcCrtDamageVal(const SCrtFightFinalCrtInfo& x, const SCrtDamageHelper& hx, SCrtFightRoundData& r,
                                 const SCrtFightEnv& env);
    static void CalcCrtEffectVal(const SCrtFightFinalCrtInfo& x, const SCrtDamageHelper& hx, SCrtFightRoundData& r);

    // ---- rules as numbers ----
    // The ranks a player of rank r may challenge: low..highExclusive - 1.
    static void GetChallengeRange(u32 rank, i32& low, i32& highExclusive);
    // The money of a fight at old rank r for result 0 won, 1 lost, 2 drawn: fight_award_cfg less
    // fight_award_decreasecfg per rank below 1 down to fight_award_ranklower, and fight_award_failedcfg percent
    // of that for a loss or a draw.
    static i32 CalcAward(u32 rank, u8 result, i32 awardCfg, i32 decrease, i32 failedP, i32 rankLower);

    // ---- state, for the pet list and checks ----
    u32 GetSelfRank() const { return m_rank; }
    const SCrtFightCrtInfo& GetSelfCrtInfo() const { return m_self; }
    const std::map<i32, SCrtFightChallengeInfo>& GetChallengeList() const { return m_challenge; }
    const std::list<SCacheCrtFightInfo>& GetHistory() const { return m_history; }
    const SCacheCrtFightInfo* GetLookedAt() const { return m_look; }
    u32 GetRefreshFlag() const { return m_refresh; }
    u32 GetForceFlag() const { return m_force; }
    // Moves both request times back by ms (tests of the pacing).
    void AgeRequestTimes(u32 ms) { m_lastReq -= ms, m_lastChallenge -= ms; }

private:
    SPlayer* Owner() const;
    void SetSelfRank(u32 rank);
    void RandomChallengeInfo();
    void RefFightCreature();
    void PushFightInfo(const SCacheCrtFightInfo& entry);
    void DoLookResult(const char* fightId);
    void SendFightResult(const SCacheCrtFightInfo& entry) const;
    void SettleFight(const SCrtFightInfo& rec, u8 result, const char* defenderName, u32 defenderRank);
    void AnnounceStreak(u32 streak) const;
    const SCrtFightInfo* Looked(i32 side) const;

    void ProcDbLoadCrtInfo(IProcResult* r);
    void ProcDBLoadFightInfo(IProcResult* r);
    void ProcDBSearchRank(IProcResult* r);
    void ProcDBSetCrtInfo(IProcResult* r);
    void ProcDBGetCrtInfo(IProcResult* r);
    void ProcDBGetFightInfo(IProcResult* r);
    void ProcDBSaveFightInfo(IProcResult* r);
    void ProcDBSaveTarFightInfo(IProcResult* r);
    void ProcDBRandomFighter(IProcResult* r);

    i32 m_owner = -1;
    u32 m_rank = 0;
    std::map<i32, SCrtFightChallengeInfo> m_challenge;
    std::list<SCacheCrtFightInfo> m_history;
    const SCacheCrtFightInfo* m_look = nullptr;
    SCrtFightCrtInfo m_self = {};
    u8 m_refresh = 0;
    u8 m_force = 0;
    u32 m_lastReq = 0;
    u32 m_lastChallenge = 0;
};

// Reads a stored blob (u16 version, then the structure) into out; out is cleared and 0 returned when the blob
// is shorter than 2 + size.
u32 SReadCrtBlob(const u8* data, u32 len, void* out, u32 size);
