// The map geometry: the one door through which maps, actors, skills and missiles ask navigation questions.
// Every running map instance owns one SMapGeometry; it binds the instance to the navigation of its map template
// (borrowed from the world core's geometry set) and to an obstacle table of its own, builds the collision
// parameter of each query from the caller's barrier, picks the check mode from the template's flags and hands
// the answers back in logic units.
//
// Everything here runs on the world core that owns the map instance; nothing locks. Queries build their
// parameter and result on the stack and allocate nothing.
#pragma once
#include <atomic>
#include <set>

#include "nav/logic_barrier.h"
#include "nav/nav_geometry_set.h"
#include "nav/navigation.h"

// Barriers attached to any map instance; the center's system dump shows it as "GeoTotal:".
extern std::atomic<i32> g_GeoRegistry;

// The map template values the navigation reads, from the world's map template table.
struct SNavMapTemplateRow {
    const char* resName = nullptr;  // column map_res_name; valid until the next row is asked for
    i32 width = 0;                  // map_width
    i32 height = 0;                 // map_hight
    u32 flags = 0;                  // map_flags
};

// What the navigation needs of the world and map subsystems above it, installed by them at start-up (main
// thread, before any world core runs). Without hooks no template is known: geometry sets stay empty and map
// geometries fail to bind.
struct SNavWorldHooks {
    // Rows of the map template table; 0 when the table is missing or holds no data.
    i32 (*templateRows)(i32& rows) = nullptr;
    // Row row (template id row + 1); 0 when it cannot be read. Any world core.
    i32 (*templateRow)(i32 row, SNavMapTemplateRow& out) = nullptr;
    // The calling world core's geometry set, null off a world core.
    SNavGeometrySet* (*currentSet)() = nullptr;
    // Writes a line to the start-up log.
    void (*startupLog)(const char* text) = nullptr;
    // Makes a navigation; null here means SCreateNavigation.
    INavigation* (*createNavigation)(const char* navPath, u32 load, const char* pathTablePath) = nullptr;
};
// hooks must outlive their installation; null removes them.
void SSetNavWorldHooks(const SNavWorldHooks* hooks);
const SNavWorldHooks* SGetNavWorldHooks();

class ILogicGeometry : public IOrvane {
public:
    // Ground move by (dx, dy) from a float start; outputs get the start, then the reached position. 0 without
    // navigation or when the move failed.
    virtual i32 GroundPos(float x, float y, float z, float dx, float dy, float* ox, float* oy, float* oz) = 0;
    // Flight by (dx, dy, dz); outputs as GroundPos. 0 without navigation.
    virtual i32 SpacePos(float x, float y, float z, float dx, float dy, float dz, float* ox, float* oy, float* oz) = 0;
    virtual i32 BeginUseLogicBarrier() = 0;
    virtual void EndUseLogicBarrier() = 0;
    virtual i32 GetPosType(i32 x, i32 y, i32 z) = 0;

protected:
    virtual ~ILogicGeometry() = default;
};

class SMapGeometry final : public ILogicGeometry {
public:
    SMapGeometry() = default;
    virtual ~SMapGeometry() = default;
    SMapGeometry(const SMapGeometry&) = delete;
    SMapGeometry& operator=(const SMapGeometry&) = delete;

    // Plain count; Release calls Unit at 0 (the map owns and deletes the object).
    i32 AddRef() override;
    i32 Release() override;
    i32 GetRef() override;

    // Binds the instance to its template's navigation and a new obstacle table. 0 for a missing template row,
    // a width or height below one 3200-unit cell, no navigation for the template, or no table.
    i32 Init(u32 templateId);
    // Gives the obstacle table back and unbinds; the count becomes 0.
    void Unit();

    u32 GetTemplateId() const { return m_templateId; }
    i32 GetCellsAcross() const { return m_cellsAcross; }
    i32 GetCellsDown() const { return m_cellsDown; }
    u32 GetObstacleTableId() const { return m_tableId; }
    INavigation* GetNavigation() const { return m_nav; }
    // 3 (static bricks and dynamic obstacles), or 1 on a map whose flags carry 0x2000 or whose row is unreadable.
    u32 GetDynamicFlag() const;
    // 1 when the map tests dynamic obstacles.
    u32 DynamicAve() const;

    // --- Barriers ---
    // 1 when placed in the instance's obstacle table; 0 without barrier, navigation or table.
    i32 AttachBarrier(SLogicBarrier* barrier);
    void DettachBarrier(SLogicBarrier* barrier);
    void RmvBarrier(SLogicBarrier* barrier);
    // After the barrier moved or turned; only an attached barrier is updated.
    void UpdateBarrier(SLogicBarrier* barrier);
    void LocateBarrier(SLogicBarrier*) {}
    void RelocateBarrier(SLogicBarrier*) {}
    void MoveBarrier(SLogicBarrier*, const SLogicVectorBase&) {}
    i32 FindRelatedBarrier(const SLogicVectorBase&, i32) { return 0; }
    i32 FindRelatedBarrierInCellLs(const SLogicVectorBase&, i32) { return 0; }
    static i32 FindBarrierIn(const std::set<const SLogicBarrier*>& set, const SLogicBarrier* barrier);
    static void AddBarrierIn(std::set<const SLogicBarrier*>& set, const SLogicBarrier* barrier);
    static void RmvBarrierIn(std::set<const SLogicBarrier*>& set, const SLogicBarrier* barrier);

    // --- Positions and moves (logic units; without navigation see each line) ---
    // Ground under (x, y) from zStart down: z gets the height; *hit the dynamic obstacle met. 0 without nav.
    i32 TestPos(i32 x, i32 y, i32& z, i32 zStart, SLogicBarrier* barrier, u32 filter, const SNavCollisionShape** hit,
                u32 mask);
    // 1 when pos is blocked or has no ground (z gets the height, -1 without navigation); 0 when standable.
    i32 CheckPosBarrier(const SLogicVectorBase& pos, i32* z, SLogicBarrier* barrier, u32 filter,
                        const SNavCollisionShape** hit, u32 mask);
    // 2 solid one brick above, 1 solid at pos, 0 free; 2 without navigation.
    i32 GetLogicPosType(const SLogicVectorBase& pos, SLogicBarrier* barrier, u32 filter, const SNavCollisionShape** hit,
                        u32 mask);
    // Static scene only: 1 when nothing is hit (also without navigation); 0 and the hit written otherwise.
    i32 LineTrace(const SLogicVectorBase& from, const SLogicVectorBase& to, u32 mask, SLogicVectorBase* hitPos,
                  u32* hitFlags, u32* hitType, u32* hitBrickFlag);
    // Flight; 1 when made whole. flags gains the hit sides (and 8 for a vertical flight ending at its start
    // height); the barrier's collision excepter is cleared after every flight. 0 without navigation.
    i32 FlyTo(const SLogicVectorBase& from, const SLogicVectorBase& to, SNavCollisionSetPos setPos,
              SLogicVectorBase* reached, u32* flags, SLogicBarrier* barrier, u32 filter, u32 arg, i32* hitDynamic,
              SLogicVectorBase* extra);
    // Flight by (dx, dy, dz) in sliding mode 14: kind gets 1, 2, 4 for the sides hit across x, y, height;
    // outputs the reached position (-1 without navigation).
    i32 ChkSpacePos(i32 x, i32 y, i32 z, i32 dx, i32 dy, i32 dz, i32* ox, i32* oy, i32* oz, i32* kind,
                    SLogicBarrier* barrier, u32 filter, u32 arg, i32* hitDynamic, SLogicVectorBase* extra);
    // Ground move of at most dist units; reached is written whatever the result; the excepter is cleared when
    // the move fails. 0 without navigation (nothing written).
    i32 DetectGetGroundNextPos(const SLogicVectorBase& from, const SLogicVectorBase& to, i32 dist,
                               SLogicVectorBase& reached, SLogicBarrier* barrier, u32 filter, u32 arg, i32* hitDynamic,
                               SLogicVectorBase* extra, u32 a, u32 b);
    // The same with reached preset to to.
    i32 StepPos(const SLogicVectorBase& from, const SLogicVectorBase& to, i32 dist, SLogicVectorBase& reached,
                SLogicBarrier* barrier, u32 filter, u32 arg, i32* hitDynamic, SLogicVectorBase* extra, u32 a, u32 b);
    // Ground move by (dx, dy) toward height 0 (the navigation finds the ground); a zero offset returns the
    // start and 1 without asking the navigation.
    i32 ChkGroundPos(i32 x, i32 y, i32 z, i32 dx, i32 dy, i32* ox, i32* oy, i32* oz, SLogicBarrier* barrier,
                     u32 filter, u32 arg, i32* hitDynamic, SLogicVectorBase* extra, u32 a, u32 b);
    // The walk type of a ground move (SWalkCollisionType); 0 without navigation.
    u32 PrechkGroundNextPos(const SLogicVectorBase& from, const SLogicVectorBase& to, i32 dist, SLogicBarrier* barrier,
                            u32 filter, u32 mask);
    // Way points of a mesh path to the grounded target, at most maxPoints; 0 without navigation, without
    // standable ground under the target or without a path.
    u32 QueryWayPoint(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* points, u32 maxPoints,
                      SLogicBarrier* barrier, u32 filter, u32 mask);
    // Way points over the template's path tables; 0 on failure.
    u32 QuickQueryWayPoint(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* points,
                           u32 maxPoints, u32 mask);
    // Landing of a jump; out is (0, 0, 0) first. The integers reach the navigation as a, c, b.
    i32 FindJumpPath(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase& out, i32 a, i32 b,
                     i32 c, SLogicBarrier* barrier, u32 filter, u32 d);
    // The ground normal at pos; normal untouched without navigation.
    void GetPosNormal(const SLogicVectorBase& dir, const SLogicVectorBase& pos, SLogicVectorBase& normal,
                      SLogicBarrier* barrier, u32 filter);
    // A position near pos where the barrier collides with nothing; 0 without navigation or barrier.
    i32 FindValidStandPosOn(const SLogicVectorBase& pos, SLogicVectorBase& out, SLogicBarrier* barrier);
    // The caller's own parameter; the integers reach the navigation as c, a, b. 0 without navigation.
    i32 ShapeCheck(const SNavBaseShape& shape, SDCollisionPar& par, SCollisionShapeOutPar& out, u32 a, u32 b, u32 c);
    // The brick size, 0 without navigation.
    i32 GetGeoMinBoxSize();

    i32 GroundPos(float x, float y, float z, float dx, float dy, float* ox, float* oy, float* oz) override;
    i32 SpacePos(float x, float y, float z, float dx, float dy, float dz, float* ox, float* oy, float* oz) override;
    i32 BeginUseLogicBarrier() override { return 0; }
    void EndUseLogicBarrier() override {}
    i32 GetPosType(i32, i32, i32) override { return 2; }

private:
    i32 m_cellsAcross = 0;
    i32 m_cellsDown = 0;
    u32 m_templateId = 0;
    u32 m_ref = 0;
    INavigation* m_nav = nullptr;
    u32 m_tableId = 0xFFFFFFFF;
};
