// One ride (mount) of a player, and the process-wide store its objects come from.
//
// A ride is made from a template of the "ride" table: its name, experience and level, colour, feed level,
// growth and base percentages, a short skill list and a life that drains while it is summoned. The active ride
// of a player's list (world/pet/ride_list.h) adds its six attack attributes and its skills to the rider's
// avatar. A ride belongs to the world core of its owner and is used on that runner only; the store's pool and
// id counter are the only state shared between cores.
#pragma once
#include <atomic>
#include <vector>

#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "platform/minimem_alloc.h"
#include "world/combat/numeric.h"
#include "world/npc/npc_validater.h"

class SNpc;
class SPlayer;
class SSkill;

enum SRideUnaryAttr : u32 {
    ride_unary_template = 0,
    ride_unary_life = 1,
    ride_unary_color = 2,
    ride_unary_revive = 3,
    ride_unary_feedlv = 4,
    ride_unary_feedfail = 5,
    ride_unary_grow0 = 6,  // 6 values: growth percentage of attack attribute i
    ride_unary_traded = 12,
    ride_unary_tradelock = 13,
    ride_unary_num = 14,
};

enum SRideCompoundAttr : u32 {
    ride_compound_lifemax = 0,
    ride_compound_speed = 1,
    ride_compound_atk0 = 2,  // 6 values: attack attribute i
    ride_compound_num = 8,
};

class SRide {
public:
    static constexpr i32 kAtkAttrs = 6;
    static constexpr i32 kScores = 7;
    static constexpr u32 kMaxSkills = 10;
    // Client message sizes.
    static constexpr u32 kAllMsgLen = 117;
    static constexpr u32 kViewMsgLen = 121;

    // ---- creation and identity ----
    // Fresh ride of a valid template at a level (-1: the template's) for an owner pool index; the UUID of that
    // text (a stored ride's) or, without one, a new one; the first score upload within a minute. 0 for an
    // invalid template or when no UUID could be made.
    u32 Init(u32 id, i32 templateId, i32 level, i32 owner, const char* uuid = nullptr);
    // Name, level (when -1), life maximum and a full life from the template and the player settings.
    void LoadFromeTemplate();
    // Before the object goes back to the store: no template, no owner.
    void Unit();

    u32 GetID() const { return m_id; }
    i32 GetBelong() const { return m_owner; }
    void SetBelong(i32 owner) { m_owner = owner; }
    const char* GetName() const { return m_name; }
    // At most 31 characters are kept; null is ignored.
    void SetName(const char* name);
    // A non-empty name cut to 31 characters; the owner hears "RideRename" (id, name).
    void Rename(const char* name);
    const SLUUID& GetUUID() const { return m_uuid; }
    // At most 49 characters are kept.
    void SetUUID(const char* text) { m_uuid = SLUUID(text); }
    i64 GetExp() const { return m_exp; }
    void SetExp(i64 v) { m_exp = v; }
    i32 GetLevel() const { return m_level; }
    i32 GetTemplateId() const { return m_unary[ride_unary_template]; }
    // Template := id, and the unary message goes to the owner at once.
    void ChgTemplateId(i32 templateId);

    // ---- attributes ----
    // 0 outside 0..13.
    i32 GetUnaryAttr(u32 i) const { return i < ride_unary_num ? m_unary[i] : 0; }
    // Stores and marks a changed value; other indexes are ignored.
    void SetUnaryAttr(u32 i, i32 v);
    // Member 0..3 of compound i (0..7); 0 outside.
    i32 GetCompoundAttr(u32 i, u32 member) const { return i < ride_compound_num ? m_compound[i].Get(member) : 0; }
    void SetCompoundAttr(u32 i, u32 member, i32 v);
    i32 GetScore(u32 i) const { return i < static_cast<u32>(kScores) ? m_scores[i] : 0; }
    void SetScore(u32 i, i32 v);
    u32 IsScoreChged(u32 i) const { return i < static_cast<u32>(kScores) ? m_scoreChg[i] : 0; }
    i32 GetBasePercent(u32 i) const { return i < static_cast<u32>(kAtkAttrs) ? m_basePct[i] : 0; }
    void SetBasePercent(u32 i, i32 v) {
        if (i < static_cast<u32>(kAtkAttrs)) m_basePct[i] = v;
    }
    // A growth percentage as loaded, without a change mark.
    void SetGrowPercent(u32 i, i32 v) {
        if (i < static_cast<u32>(kAtkAttrs)) m_unary[ride_unary_grow0 + i] = v;
    }
    // Life := life + delta within 0..the current life maximum.
    void ModLife(i32 delta);
    i32 GetLife() const { return m_unary[ride_unary_life]; }

    // ---- template reads ----
    i32 GetColor() const { return GetTemplateId() == 0 ? 0 : m_unary[ride_unary_color]; }
    i32 GetFeedLv() const { return m_unary[ride_unary_feedlv]; }
    // Events of rides of colours 2..5 are logged.
    u32 CanRecordLog() const { return GetColor() >= 2 && GetColor() <= 5 ? 1 : 0; }
    i32 GetUseLv() const;
    i32 GetBagExtend() const;
    i32 GetFoodType() const;
    // The template's name; "" without a template. Valid until the table's next version.
    const char* GetTemplateName() const;
    // -1 for i above 5.
    i32 GetAttrType(i32 i) const;
    i32 GetAtkAttrVal(i32 i) const;
    i32 GetAtkAttrGrowP(i32 i) const;
    // The sum of the six current attack values (wrapping).
    i32 CalcValueScore() const;
    // The status a summoned ride lays on its rider: the template's, or the last figure stage reached by feeding.
    i32 GetStatusId() const;
    u32 GetSkillCount() const { return static_cast<u32>(m_skills.size()); }
    u32 GetSkillIdByIdx(u32 i) const { return i < m_skills.size() ? m_skills[i] : 0; }
    u32 ChkIsSelfSkill(u32 skillId) const;
    // Replaces the skill list (ids outside 1..4000 skipped); the rider is not touched.
    void SetSkills(const u32* ids, u32 n);
    // Removes the skills from the rider, then empties the list.
    void ClearSkillList();
    // The level table's experience limit at the ride's level for the owner (0 without a row).
    i64 GetExpLimit() const;
    // The owner's level; the ride levels up to it.
    i32 GetCurLvMax() const;
    u32 CanSeet() const { return m_passenger.GetID() == 0 ? 1 : 0; }
    // Owner valid, not locked in a trade, never traded and not the owner's active ride.
    u32 CanBeTrade() const;
    // 50..55 for i = 0..5, 58 for 6, else -1.
    static i32 GetScoreIdByScoreIdx(i32 i);

    // ---- progress ----
    void AddExp(i64 amount);
    void LvUp();
    // The six attack attributes from template, colour, level, percentages and feed level; the scores follow.
    void RefreshBaseAttr();
    // Colour (unless mode 2), base and growth percentages rolled; attributes refreshed. Mode 0 at creation.
    void Gen(i32 mode);
    // At revival: maybe another template of the same group with the same bag size.
    void ReTemplate();
    // New skills of the template's skill group for a profession 0..4 (needs the ride-skill switch).
    void RandomSkill(i32 prof);

    // ---- training (owner's runner) ----
    // The feed row of the ride's feed level: its success rate plus the failure bonus (failures x 10 / the
    // row's failure cap, 0 when the cap is not positive). 0 without a row.
    i32 GetFeedSucRate() const;
    i32 GetFeedSucExtraRate() const;
    // Pays the feed row's money and one feed item for a chance at the next feed level; figureChanged is set
    // when the feed level stands on a figure stage afterwards. 1 for a paid feed (won or lost), 0 when refused
    // (the last feed level, too little money, no feed item) or when the item could not be taken after the
    // payment: then the money is given back and the ride is unchanged.
    u32 Feed(u32& figureChanged);
    // Pays the revival money and item (mode 2 also the colour-lock item and keeps the colour), maybe moves to
    // another template of the group, rolls new percentages. 1 when revived; 0 as Feed.
    u32 ReGen(i32 mode);
    // Learns a skill into a free slot by the open chance, else replaces one of the skills by level weights;
    // keepSkillId, when held, is never replaced. Needs the ride-skill switch and the owner's avatar.
    void StudySkill(u32 skillId, u32 keepSkillId);

    // ---- the rider ----
    void Apply();
    void DeApply();
    void AddSkillToPlayer();
    void RmvSkillToPlayer();
    // Seats a player's actor as passenger; 1 when seated.
    u32 Seat(SNpc* npc);
    void UnSeet(SNpc* npc);
    void UnSeetAll();
    // A tick on which the passenger is gone or no longer carried counts a miss; the fifth miss frees the seat.
    void SeetChkValid();
    const SNpcValidater& GetPassenger() const { return m_passenger; }
    i32 GetSeatMisses() const { return m_missCnt; }

    // The per-second tick: pending messages, the seat check and the score upload.
    void Active();
    // Uploads at most one changed score.
    void SaveScore();

    // ---- messages ----
    void SyncUnaryAttr();
    void SyncCompoundAttr();
    void SyncAll();
    void SyncSkillList();
    void SyncExpLv();
    void SendViewTo(u32 viewerId);
    // The message bodies, for the senders above and tests: 'P' and 'Q' (marks cleared, 0 when none was
    // marked), the 117-byte body with first byte b, 'S'. buf must hold 5 + 6 x 14 bytes for 'P'/'Q'.
    u32 PackUnary(u8* buf);
    u32 PackCompound(u8* buf);
    void PackBody(u8* buf, u8 first) const;
    u32 PackSkills(u8* buf) const;

private:
    SPlayer* Owner() const;
    SNpc* Avatar() const;
    const class SRideCfg* Cfg() const;
    i32 Tpl(i32 col) const;

    u32 m_id = 0;
    i32 m_owner = -1;
    char m_name[32] = {};
    i64 m_exp = 0;
    i32 m_level = 0;
    i32 m_unary[ride_unary_num] = {};
    u8 m_unaryChg[ride_unary_num] = {};
    u8 m_unaryAny = 0;
    SCompoundVar m_compound[ride_compound_num];
    u8 m_compoundChg[ride_compound_num] = {};
    u8 m_compoundAny = 0;
    std::vector<u32> m_skills;
    i32 m_basePct[kAtkAttrs] = {};
    i32 m_applied[kAtkAttrs] = {};
    SNpcValidater m_passenger;
    i32 m_missCnt = 0;
    SLUUID m_uuid;
    i32 m_scores[kScores] = {};
    u8 m_scoreChg[kScores] = {};
    u32 m_nextUpload = 0;
    u32 m_uploadCursor = 0;
};

// The process-wide pool of ride objects: 60 per player slot, ids from one atomic counter (never 0).
class SRideStore {
public:
    static constexpr i32 kPerPlayer = 60;
    // Creates the pool for the server's player slots; 1 on success. Main thread, start-up.
    static u32 Init();
    // The same with an explicit room (tests). Main thread.
    static u32 InitSlots(i32 rides);
    // Main thread, shut-down.
    static void Unit();
    // A constructed ride with a fresh id in out, or null when the pool is full. Any world runner.
    static SRide* Require(u32& id);
    // Destroys the ride and returns its block. Any world runner.
    static void Abandon(SRide* ride);
    static i32 GetUsedCount();
};
