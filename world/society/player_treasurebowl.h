// The player's daily treasure bowl on the world: own fills, fills of friends' bowls through the center, the
// fills friends made, and the voucher collection once the bowl is full. The fill counts live in the database
// (AddTreasureNum, GetTreasureNum, ClearTreasureNum, GetTreasureHis); task value 34 keeps the own fills (bits
// 0-30) and the collected flag (bit 31), task value 61 the friends served today, shared world slot 22 the
// count. World runner of the player.
#pragma once
#include <set>
#include <string>

#include "platform/base.h"

class IProcResult;

class SPlayerTreasureBowl {
public:
    // Pending operations and the database operations of the 6-byte context [10, op, player id]; a collection's
    // context goes on with the role id and the role's database index (14 bytes).
    enum { kOpNone = 0, kOpSelf = 1, kOpFriend = 2, kOpGains = 3 };
    enum { kDbSelfFill = 0, kDbCount = 1, kDbToday = 2, kDbGains = 3 };
    static constexpr u32 kHistoryRows = 80, kTodayRows = 300;

    SPlayerTreasureBowl() = default;
    ~SPlayerTreasureBowl() { m_served.clear(); }
    void Init(int ownerPoolIndex);
    void Unit() { m_served.clear(); }

    // Data block 15: queues the history; its result sends the history and queues today's queries.
    u32 Load(u8* ctx, u32 len);
    u32 OnLoadRet(IProcResult* r);
    // A result of database id 10 for this player, by context byte 1.
    void ProcessDbRet(IProcResult* r);
    // A collection's answer whose player is no longer on this world: the emptied bowl's vouchers are stored as
    // owed to the role, handed out at its next login.
    static void OnGainsRetLeft(IProcResult* r);

    void ReqSelfTBowl();
    void ReqTBowlFriend(const char* name);
    void ReqTBowlGains();
    void TBowlToFriends(const char* name);
    void TBowlByFriends(const char* name, i32 count);
    void RefFrdTBowl(const char* name, i32 count);
    // Content-only (refused inside a client call): clears the pending operation; ok 0 refunds task value 61.
    void ClearTBowlOp(u32 ok);
    void CleanTBowlInfoByDay();
    void EnableTBowlGains();
    void ClearSelfTBowlCD();

    u32 IsTBowlFriend(const char* name) const;
    u32 CanBeSelfTBowl() const;
    u32 CanBeTBowlGains() const;
    u32 IsTBowlGains() const;
    u32 IsCDSelfTBowl() const;

    i32 GetCount() const { return m_count; }
    u32 GetPending() const { return m_pending; }

private:
    void OnSelfFillRet(IProcResult* r);
    void OnCountRet(IProcResult* r);
    void OnTodayRet(IProcResult* r);
    void OnGainsRet(IProcResult* r);
    void SetCount(i32 count);

    i32 m_owner = -1;
    i32 m_count = 0;
    std::set<std::string> m_served;
    u32 m_pending = kOpNone;
};
