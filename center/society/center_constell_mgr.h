// The center's constellation speed match "ConstellaMgr": twelve pools of player ids by sign, each handed out one
// candidate at a time and rebuilt from the online players when it runs dry; the answer goes to the asking
// player's world as family 13 kind 0 (90 bytes). Center runner.
#pragma once
#include <set>

#include "core/logic_module.h"
#include "platform/base.h"

class SCenterConstellMgr : public ICenterLogicModule {
public:
    static constexpr i32 kSigns = 12;
    static constexpr u32 kMinOnlineSeconds = 1200;
    static constexpr u32 kResultLen = 90;

    SCenterConstellMgr() { Unit(); }

    // Publishes the module as "ConstellaMgr" (0 when that fails) and empties the pools.
    u32 Init() override;
    void Unit() override;

    // "ConstellaMgr:ReqSM": up to three candidates of signs a, b and c (a sign outside 0..11 is not asked); 0
    // when the asking player is not online.
    u32 ReqSM(u32 playerId, i32 a, i32 b, i32 c);
    // Takes the next online candidate out of the sign's pool into out: 1 with it (or for a sign outside 0..11,
    // out untouched), 0 when the pool holds nobody online.
    u32 DoSpeedMatchOne(i32 sign, u32& out);
    // Refills the pools of the signs given (others -1) from the online players other than the asker who have
    // been online long enough, carry such a sign and stand on a map of type 0; ids in taken stay out.
    void RefreshSpeedMatch(u32 requester, i32 a, i32 b, i32 c, const u32* taken = nullptr, u32 takenCount = 0);
    void SendSpeedMatchResult(u32 requester, u32 a, u32 b, u32 c);

    size_t GetPoolSize(i32 sign) const { return sign >= 0 && sign < kSigns ? m_pools[sign].size() : 0; }

private:
    void DoSpeedMatch(u32 requester, i32 a, i32 b, i32 c);
    void ResetCursor(i32 sign) { m_cursors[sign] = m_pools[sign].end(); }

    std::set<u32> m_pools[kSigns];
    std::set<u32>::iterator m_cursors[kSigns];
};

SCenterConstellMgr* SGetCenterConstellMgr();
