// A player's talents: at most two styles (sheets) of points spent on talents of the profession's two talent
// groups, one style current. The current style's talents put their statuses on the avatar and its main
// talent decides which talent skills can be cast. The list checks and spends points, adds and clears styles,
// switches them (with a cool-down on some maps), tells the client and reads and writes the "Talent" block.
// A plain member of the world-side player, bound with Init(owner pool index); used on its world's runner.
#pragma once
#include <map>
#include <vector>

#include "platform/base.h"

class IProcResult;
class SNpc;

// What the talent list asks of its player (subsystem 7 installs it); an entry left null answers 0 or does
// nothing.
struct STalentPlayerOps {
    u32 (*valid)(i32 player) = nullptr;
    i32 (*level)(i32 player) = nullptr;
    i32 (*prof)(i32 player) = nullptr;
    SNpc* (*avatar)(i32 player) = nullptr;
    // Ordinary money in the item box, and paying from it (SPlayer::Pay): 1 when paid.
    i32 (*money)(i32 player) = nullptr;
    u32 (*pay)(i32 player, i32 amount, i32 reason, u32 sub) = nullptr;
    // SPlayerItemList::ReqSwitchSuit.
    void (*switchSuit)(i32 player, i32 suit) = nullptr;
    u32 (*taskVal)(i32 player, u32 id) = nullptr;
    void (*setTaskVal)(i32 player, u32 id, u32 value) = nullptr;
    // 1 when the player's current map has that category.
    u32 (*mapIsCate)(i32 player, i32 cate) = nullptr;
    // The world-written shared player integer 15.
    void (*shareMainTalent)(i32 player, u32 talent) = nullptr;
    // Marks data block 9 for saving.
    void (*markDirty)(i32 player) = nullptr;
    // The talent points of one level of the player's level table.
    i32 (*levelTalentPoints)(i32 player, i32 level) = nullptr;
    const char* (*roleName)(i32 player) = nullptr;
    i32 (*dbIndex)(i32 player) = nullptr;
    // A message to the client with the sender flags; null sends through the skill sender without flags.
    u32 (*send)(i32 player, const u8* msg, u32 len, u32 flags) = nullptr;
};
// Copied; main thread before the world runners start (tests: on their own thread).
void SSetTalentPlayerOps(const STalentPlayerOps& ops);

// The player settings the talent code reads (section PlayerCommonVar); a missing value reads -1.
struct STalentSettings {
    i32 firstStyleLv = -1;     // player_talent_gainfirtgroup_lv
    i32 secondStyleLv = -1;    // player_talent_gainscdgroup_lv
    i32 secondStyleMoney = -1; // player_talent_gainextratalent_money
    i32 mainTalentP = -1;      // player_talent_maintalent_p
    i32 switchCDTime = -1;     // player_common_talent_cd_time, seconds
};
void SSetTalentSettingsFn(STalentSettings (*fn)());

class STalentList {
public:
    static constexpr u32 kMaxStyles = 2;
    static constexpr u32 kBlobMax = 8192;
    static constexpr u32 kAllMsgLen = 617;
    // The task value that keeps the switch cool-down's end (Unix seconds).
    static constexpr u32 kCDTaskVal = 54;

    struct STalentData {
        i32 points = 0;
    };
    struct STalentGroupData {
        std::map<u32, STalentData> talents;
        u32 points = 0;
    };
    struct STalentSheetSet {
        std::map<u32, STalentGroupData> groups;
        u32 mainTalent = 0;
        i32 leftPoints = 0;
        i32 suit = -1;
    };

    // Current style -1, loaded flag 0; 1.
    u32 Init(i32 owner);
    void Unit();

    u32 GetTalentStyleCnt() const { return static_cast<u32>(m_styles.size()); }
    i32 GetCurTalentStyle() const { return m_cur; }
    // 0 without a current style.
    u32 GetCurMainTalent() const;
    // The current main talent's group name; "" without one.
    const char* GetCurTalentStyleName() const;
    // Points of a talent in a style; 0 for a bad style or an absent group or talent.
    i32 GetTalentP(i32 style, u32 talent) const;
    i32 GetCurTalentP(u32 talent) const { return GetTalentP(m_cur, talent); }
    const STalentSheetSet* GetStyle(i32 style) const;
    u32 IsLoaded() const { return m_loaded; }

    // ---- styles ----
    u32 CanAddTalentStyle(u32 mainTalent) const;
    // The second style costs money and takes the profession's other group; 1 when added.
    u32 AddTalentStyle(u32 mainTalent);
    // Every talent's points back to the style's left points; "ClearTalent"(style). Marks the block dirty.
    void ClearTalentStyle(i32 style);
    // "SaveTSSuc"(style, suit). Marks the block dirty.
    void SaveSuitByTalent(i32 style, i32 suit);

    // ---- points ----
    u32 CanAddPoint(i32 style, u32 talent, i32 points);
    // Adds to the style checked; its statuses go on the avatar only while that style is current.
    u32 AddPoint(i32 style, u32 talent, i32 points);
    // Every style gains points; "AddTalentRes"(points).
    void AddTalentRes(i32 points);

    // ---- switching ----
    // Ignored for an index outside the styles; notify sends "SwitchTalent"(style) first.
    void SwitchStyle(i32 style, u32 notify);
    // The player's request: refused with "TalentOpResult"(0, current, remaining) while the cool-down of a
    // map of category 3, 4 or 8 runs.
    void ReqSwitchTalentStyle(i32 style);
    void ClearSwitchCD();
    // Seconds left, at least 0.
    i32 GetSwitchCDTime() const;
    // After the avatar changed maps: a map without the cool-down clears it.
    void OnEnterMap(const void* map);

    // ---- persistence (data block 9) ----
    u32 Load(u8* ctx, u32 ctxLen);
    // 0 for a null or failed result or when already loaded; else LoadFromBuff's result.
    u32 OnLoadRet(IProcResult* result);
    // 0 without queueing when the blob does not fit 8192 bytes.
    u32 Save(u8* ctx, u32 ctxLen);
    // The blob into buf (kBlobMax bytes); its length, 0 when it does not fit.
    u32 SaveToBuff(u8* buf) const;
    // Styles read before a failure stay. Sends 'a' at the end.
    u32 LoadFromBuff(const u8* data, u32 len);
    // 'a' into buf (kAllMsgLen bytes).
    void PackAll(u8* buf) const;

private:
    u32 ValidPlayer() const;
    SNpc* Avatar() const;
    u32 CDApplies() const;
    void DoSwitchStyle(i32 style);
    void DoAddTalentStyle(u32 mainTalent);
    // Adds points to the talent in the style without checks; statuses when the style is current.
    void PutPoints(i32 style, u32 talent, i32 points);
    void ApplyPoints(u32 talent, i32 from, i32 count) const;
    void TakeBackPoints(u32 talent, i32 points, i32 count) const;
    void ApplyStyle(i32 style) const;
    void UnapplyStyle(i32 style) const;
    void MarkDirty() const;
    void SendCall(const char* name, const i32* vals, u32 n) const;
    u32 Send(const u8* msg, u32 len, u32 flags) const;

    u32 m_loaded = 0;
    std::vector<STalentSheetSet> m_styles;
    i32 m_cur = -1;
    i32 m_owner = -1;
};
