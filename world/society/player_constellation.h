// The player's constellation on the world: the birthday set once and its zodiac sign (shared world slot 17),
// the daily fortune with its three matching signs, the speed match asked of the center, the star stamps with
// their daily allowance and the sixteen stamp attribute bonuses on the player's avatar. Its record is data
// block 11 (GetStarData / SetStarData), the birthday written apart (SetStarBaseInfo). World runner of the
// player.
#pragma once
#include "platform/base.h"

class IProcResult;

constexpr i32 kConstellCounters = 16;
constexpr u32 kConstellRecordV1 = 49, kConstellRecordV0 = 31;

// What the stored record carries.
struct SConstellRecord {
    i32 fortune[2] = {};
    u8 match[3] = {255, 255, 255};
    u16 level = 0, used = 0, extra = 0;
    u8 stars[12] = {};
};

// The stored record: version 1 of 49 bytes; version 0 (a version of 0 or less) is its first 31 bytes.
struct SConstellTransHelper {
    // Writes version 1 into buf; the bytes written (49), 0 when size is below that.
    static u32 SaveConstellData(const SConstellRecord& rec, u8* buf, u32 size);
    // 1 when the bytes hold a record long enough for its version; a version 0 record leaves the stamp fields 0.
    // 0 changes nothing.
    static u32 LoadConstellData(const u8* data, u32 len, SConstellRecord& rec);
};

class SPlayerConstellation {
public:
    void Init(int ownerPoolIndex);
    void Unit() {}
    // Writes the sign to shared world slot 17.
    void Online();
    // Once a second: ends the fortune at the day's change and sends the changed counters (0x88 sub 3).
    void Active();

    // Data block 11.
    u32 Load(u8* ctx, u32 len);
    u32 OnLoadRet(IProcResult* r);
    u32 Save(u8* ctx, u32 len);

    // Scripts. The birthday is set once; a date without a sign is refused. Answered by OnSetBirthdayRet.
    void ReqSetBirthday(i32 year, i32 month, i32 day);
    void ReqRefreshFortune();
    void ReqSpeedMatch();
    void ReqStampStar(i32 sign, i32 index, i32 items = 0);
    // Content-only (refused inside a client call).
    void RefreshStampCnt();
    void ModStampExtraMaxCnt(i32 n);
    void ModStampExtraResidueCnt(i32 n);

    // The birthday write's answer (database id 9, kind 0).
    void OnSetBirthdayRet(IProcResult* r);
    // The center's speed match: the 84 bytes of three records, sent as 0x88 sub 1.
    void OnSpeedMatchRet(const u8* records84);

    // The society message type that refuses stamping that star now, or 0.
    i32 ChkCanStamp(i32 sign, i32 index) const;
    i32 GetCurStampResidueCnt() const;
    // The cached total of an attribute, computed on first use; 0 outside 0..15.
    i32 GetTotalUpAttrVal(i32 attr);
    void RefTotalUpAttrVal(i32 attr);
    void RefAllAttrTotalUpVal();
    // Apply or remove one attribute's amount on the avatar; 16 means all. What is applied is remembered, so a
    // removal takes back exactly what was applied.
    void ApplyStampAttr(i32 attr);
    void DeApplyStampAttr(i32 attr);
    i32 CalcTotalUpAttrVal(i32 attr) const;
    i32 GetApplied(i32 attr) const { return attr >= 0 && attr < kConstellCounters ? m_applied[attr] : 0; }

    void SetSyncAttr(i32 index, i32 value);
    i32 GetSyncAttr(i32 index) const { return index >= 0 && index < kConstellCounters ? m_sync[index] : 0; }

    i32 GetSign() const { return m_sign; }
    u32 GetBirthday() const { return m_birthday; }
    u32 GetFortuneTime() const { return m_fortuneTime; }
    i32 GetFortune(i32 i) const { return i >= 0 && i < 2 ? m_fortune[i] : 0; }
    i32 GetMatch(i32 i) const { return i >= 0 && i < 3 ? m_match[i] : -1; }
    u32 CanDrawFortune() const;
    // The Unix clock of the fortune's day (the server's by default); tests set their own. Before players exist.
    static void SetClock(u32 (*now)());

private:
    void DrawMatches();
    void SpendStamps(i32 n);
    u32 ChkStampLevel();
    i32 StarBonus(i32 sign, i32 attr, i32 n) const;
    i32 FortuneStatus() const;
    void SendFortune() const;
    void SendStampData() const;
    void SendChangedCounters();
    void SetDirty() const;

    i32 m_owner = -1;
    i32 m_fortune[2] = {};
    i32 m_match[3] = {-1, -1, -1};
    u32 m_fortuneTime = 0;
    i32 m_sign = -1;
    u32 m_birthday = 0;
    u8 m_marks[12] = {};
    u32 m_lastSM = 0;
    u8 m_smAsked = 0;
    u8 m_birthdayPending = 0;
    i32 m_sync[kConstellCounters] = {};
    u8 m_changed[kConstellCounters] = {};
    i32 m_totals[kConstellCounters] = {};
    i32 m_applied[kConstellCounters] = {};
};
