// The center's half of the pet fight ladder: it relays a fight notice from the challenger's world to the
// defender's, moves a player who replays a fight into a fresh instance of the fight map, and once a week
// mails the item rewards of the top ranks from "./settings/npc/creatureaward.txt" (row i is rank i + 1). It
// keeps no state of its own; the ranks live in the database. Center runner only.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

class SCenterCrtAtyMgr : public ICenterLogicModule {
public:
    static constexpr u8 kDbId = 13;
    static constexpr u32 kFightMap = 360;
    static constexpr u32 kMailTitleRow = 2945, kMailBodyRow = 2946;

    // Publishes the module as "CCrtAtyMgr"; 0 when that fails.
    u32 Init() override;
    void Unit() override {}
    // Context byte 1 equal to 0 is the weekly rank query; others are ignored.
    void ProcessDbRet(IProcResult* result) override;

    // The scripts' calls of the worlds. An offline player is not told or moved.
    // Has the defender's world run "CreatureMgr:NotifyFight"(his player id, fightId, rank).
    void NotifyFight(const char* defenderName, const char* fightId, i32 rank);
    // A new instance of the fight map, entered through the player's world; nothing when none is made.
    void RspToFighMap(u32 playerId);
    // The weekly reward: queues the rank query for as many ranks as the reward table has rows; nothing on the
    // cross-server host or without rows. 1 when queued.
    u32 RewardCreature();
    void ProcessDbAwardItem(IProcResult* result);
};

// The center core's module; null when the core does not carry it.
SCenterCrtAtyMgr* SGetCenterCrtAtyMgr();
