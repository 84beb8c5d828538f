// A player's daily sign-in and member gains. Each sign-in is stored in the database; this component caches the
// month records of one calendar year as loaded on demand, gives the day's sign-in buff, hands out the month's
// gifts at the rule table's counts and sends calendars (0x87). Member gains keep their cool-downs in task values
// 41..43. A plain member of the world player; runs on the owning world's runner, its database calls come back
// through that core's result dispatch (SSignupMgr).
#pragma once
#include <vector>

#include "platform/base.h"

class IProcResult;
class SItem;

constexpr u32 kSignupCalendarSize = 132;
constexpr u8 kSignupDbId = 8;
constexpr u32 kSignCtxSize = 27;
constexpr u32 kSignInfoCtxSize = 14;

class SPlayerSigngup {
public:
    SPlayerSigngup();
    void Init(int ownerPoolIndex);
    void Unit() {}
    // Entering the game: the current month's calendar, with the day's buff restored when already signed in.
    void Online();

    // Script calls.
    void ReqSignup();
    void ReqSignupData(u32 month, u32 signedNow = 0);
    void SetSignupTimes(i32 n);
    u32 IsSignup() const;
    void ReqReceive(i32 level);
    void ClearnGainsCoolDown(i32 level);
    // The item list after adding an item bought in the premium shop: a membership item ends its level's
    // cool-down.
    void OnGainsIBShopBuy(SItem* item);

    // Database results of the sign-in module (sub-operation 0 Sign, 1 month data) for this online player.
    void ProcessDbSignup(IProcResult* result);
    void ProcessDbGetData(IProcResult* result);

    // 1 when the local date of now differs from that of the last sign-in.
    u32 CanSignup() const;
    // The highest membership level whose category the bag holds, -1 when none.
    i32 GetMemberLevel() const;
    u32 IsGainsCoolDown(i32 level) const;
    // The month's held sign-in times (month 1..12), empty outside.
    const std::vector<u32>& GetMonthTimes(u32 month) const;
    u32 GetLastSignupTime() const { return m_lastSignup; }
    u32 IsPending() const { return m_pending; }

    // The clocks it reads, replaceable for tests: Unix seconds and the millisecond clock; null restores them.
    static void SetClock(u32 (*unixNow)(), u32 (*msNow)());

private:
    struct SMonthRec {
        std::vector<u32> times;
        u32 loaded = 0;
    };
    struct SGiftItem {
        i32 genre, detail, particular, level, col;
    };

    class SPlayer* Owner() const;
    u32 Paced();
    void AddBuff() const;
    void CallGetSignInfoDbRet(u32 month, u32 time, u32 signedNow, u32 giftCheck);
    void SendCalendar(u32 month, u32 signedNow, u32 giftCheck, u32 empty);
    void GiftItem(u32 time);
    i32 ChkGiftItem(u32 time);
    void DoGiftItem(i32 gift);

    i32 m_owner = -1;
    u32 m_lastSignup = 0;
    std::vector<SGiftItem> m_gifts[5];
    u32 m_giftTaken[5] = {};
    u32 m_giftMonth = 0;
    SMonthRec m_months[12];
    u32 m_loadedYear = 0;
    u32 m_lastReq = 0;
    u32 m_pending = 0;
};
