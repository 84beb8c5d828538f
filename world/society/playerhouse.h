// A player's house: the stored actor of template 659 he owns on his league's land. The part knows which actor
// is his house (data block 13), grants it at the configured level and serves the upgrade, rename and
// signature requests on the house actor while it is in his sight. The actor's levels, name, signature and
// cool-down are saved with the actor, not here. A plain member of the player object; world runner.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

class IProcResult;
class SNpc;
class SPlayer;

class SPlayerHouse {
public:
    // The template of player house actors.
    static constexpr u32 GetHouseTemplateId() { return 659; }
    // The upgrade cool-down status on the house actor.
    static constexpr u32 kLvUpCdStatus = 1060;

    // The millisecond clock of the request throttle (null: the system's); tests set their own.
    static void SetClock(u32 (*clockMs)());

    void Init(int ownerPoolIndex);
    void Unit();
    void Active() {}
    void GMHouseLevelUp(int) {}

    // Block 13: queues "GetRoleHouse"(role UUID, 659) with the loader's context; 1 when queued.
    u32 Load(u8* ctx, u32 len);
    // The first answer only: sets the loaded flag and takes row 0's house id. 0 when already handled or failed.
    u32 OnLoadRet(IProcResult* r);
    void OnPlayerLvUp();
    void OnNpcCome(i32 npc);
    void OnNpcLeave(i32 npc);

    void ReqLevelUp(i32 type);
    void ReqChgName(const char* name);
    void ReqChgSignature(const char* text);
    void HouseLvUpLog(i32 type);
    // Content only: refused inside a client's script call.
    void ClearLvUpCD();

    u32 HasHouse() const { return m_houseId.m_text[0] != 0 ? 1 : 0; }
    u32 IsLoaded() const { return m_loaded; }
    const char* GetHouseId() const { return m_houseId.Text(); }
    SNpc* GetHouseNpc() const;

    i32 GetHouseLevel() const;
    i32 GetPlantLandLv() const;
    i32 GetOutputAdditionLv() const;
    i32 GetExtPlantLv() const;
    // The house actor's level of the upgrade type; 0 without it or for another type.
    i32 GetLevelByType(i32 type) const;
    i32 GetPlantLandNum() const;
    i32 GetOutputAddition() const;
    const char* GetExtPlant() const;
    const char* GetHouseName() const;
    const char* GetHouseSignature() const;
    i32 GetHouseLevelLmt() const;
    i32 GetPlantLandNumLmt() const;
    i32 GetOutputAdditionLmt() const;
    const char* GetEnablePlantLmt() const;
    i32 GetHouseUpLvRes() const;
    i32 GetPlantLandUpLvRes() const;
    i32 GetOutputUpLvRes() const;
    const char* GetExtPlantUpLvRes() const;

    // 2147483647 for a bad type, without the house actor or at the type's limit; else the table's value.
    i32 GetUpLvCostContribute(i32 type) const;
    i32 GetUpLvPreConditions(i32 type) const;
    i32 GetLevelUpCost() const;
    u32 IsLevelUpLmt(i32 type) const;
    // Seconds: the type's level x its first key + its second key of section LeagueHouse; 0 for another type.
    i32 GetUpLvCoolDown(i32 type) const;
    // 0 when allowed; else the society message (1, 64, 63 or 65), sent when report is set.
    i32 CanLevelUp(i32 type, u32 report) const;

private:
    void GainHouse(SPlayer& p);
    SPlayer* Player() const;
    u32 Throttled();

    i32 m_owner = -1;
    i32 m_houseNpc = -1;
    SLUUID m_houseId;
    u32 m_loaded = 0;
    u32 m_stamp = 0;
};
