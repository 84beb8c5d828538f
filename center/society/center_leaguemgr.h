// The center's league registry: every league in memory, keyed by its id, taken from a fixed pool, announced to
// and withdrawn from the worlds, and handed the database results of module 10. Center runner only.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "center/society/center_leagueobj.h"
#include "core/logic_module.h"
#include "platform/logic_uuid.h"

// The league war activity. Stands in for the league service's activity part.
class SLeagueActivity {
public:
    // Takes the league-war save data a child receives from the cross server, decompressed; none is kept yet.
    // 0 for a null buffer or a negative length.
    u32 LoadFromBuff(u8* data, int length) { return data && length >= 0 ? 1 : 0; }
};

// A league queued for deletion. State 2 waiting, 3 asked of the database, 4 deleted.
struct SLeagueDelInfo {
    char name[SCLeagueObj::kNameSize] = {};
    u32 state = 0;
};

class SCLeagueMgr : public ICenterLogicModule {
public:
    static constexpr u32 kRegMsgLen = 60, kUnRegMsgLen = 52;

    // Publishes the module as "CLeagueMgr" and makes the league pool of MaxCon records (none without a limit).
    u32 Init() override;
    void Unit() override;
    void ProcessDbRet(IProcResult* result) override;

    // The pool of count records; all earlier leagues are dropped. 0 for an empty pool.
    u32 InitPool(u32 count);

    SCLeagueObj* FindLeague(const SLUUID& id) const;
    u32 HaveLeague(const SLUUID& id) const { return FindLeague(id) ? 1 : 0; }
    // The first registered league in key order whose name is exactly name; null for none.
    SCLeagueObj* FindLeagueByName(const char* name) const;
    // A fresh record that starts loading itself (purpose 0 by id, 1..4 by name); announced at once when
    // reg is set. The caller enters it in the map. Null when the pool is empty or the load cannot start.
    SCLeagueObj* RequireLeague(const SLUUID& id, const char* name, u32 reg, i32 purpose, u32 playerId,
                               const u8* extra, u32 extraLen);
    // Enters league in the map under id, replacing what was there.
    void RegisterLeague(const SLUUID& id, SCLeagueObj* league);
    // Unit and back to the pool; the caller has taken it out of the map. Null is ignored.
    void AbandonLeague(SCLeagueObj* league);
    // 11/0 to every world: the id, then the record's pool index and generation (never its address).
    void SyncLeagueReg(const SLUUID& id, SCLeagueObj* league);
    // 11/1 to every world, and the league remembers it was withdrawn.
    void PreAbandonLeague(SCLeagueObj* league);
    // The queued deletion of that league; null for none.
    const SLeagueDelInfo* FindDelLeague(const SLUUID& id) const;
    // The league walk: a league due for withdrawal is withdrawn from the worlds once, then freed when no world
    // holds a copy any more; a league due for deletion is queued for it (state 2); every other league steps.
    void TimeTrigger1FPS();
    // The record of a pool index and generation from a load context; null when it was freed since.
    SCLeagueObj* FromRegIndex(u32 index, u32 gen) const;
    u32 GetFreeCount() const { return static_cast<u32>(m_free.size()); }
    u32 GetLeagueCount() const { return static_cast<u32>(m_leagues.size()); }

    // Renames a member in the cached member list of the league with that id; no member cache is kept yet.
    void ResetCacheMemName(const char*, const char*, const char*) {}
    // On the cross server: sends the league data to a newly connected child; none is kept yet.
    void OnChildSvrConnect(int) {}
    SLeagueActivity& GetActivity() { return m_activity; }

private:
    std::unique_ptr<SCLeagueObj[]> m_pool;
    std::vector<u32> m_gen;
    std::vector<u32> m_free;
    u32 m_poolSize = 0;
    std::map<SLUUID, SCLeagueObj*> m_leagues;
    std::map<SLUUID, SLeagueDelInfo> m_deleted;
    SLeagueActivity m_activity;
};

SCLeagueMgr* SGetCenterLeagueMgr();
