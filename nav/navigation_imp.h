// SNavigation: the navigation of one map template over a navigation mesh that the process loads once per base
// name and shares between the world cores (the registry below), with the search pools and the obstacle tables
// of the world core that owns it.
//
// Creation, sharing and release run on the main thread at start-up and shut-down; a navigation and everything
// it owns is then used by one world core, without locks.
#pragma once
#include <string>
#include <vector>

#include "nav/navigation.h"

class SNMNavMesh;
class SNMNodePool;
class SNMNodeQueue;
class SDObstacleTable;

class SNavigation final : public INavigation {
public:
    SNavigation();
    SNavigation(const SNavigation&) = delete;
    SNavigation& operator=(const SNavigation&) = delete;

    // Makes the pools and queues still missing: maxNodes nodes for polygon searches, 256 for brick searches.
    // 0 when memory fails.
    i32 Init(u32 maxNodes);
    // Takes over one reference of mesh and the base name (SCreateNavigation).
    void Attach(SNMNavMesh* mesh, const char* name);

    i32 AddRef() override;
    // Destroys the navigation at 0; the last holder of a mesh takes it out of the registry.
    i32 Release() override;
    i32 GetRef() override;

    i32 TestPos(i32 x, i32 y, SDCollisionPar& par, SCollisionOutPar& out, i32& groundZ, i32 z, u32 mask,
                u32 checkFlags) override;
    i32 FindNearestPoint(const SLogicVectorBase& pos, const SLogicVectorBase& extents, u32& area,
                         SLogicVectorBase& nearest, u32 filter) override;
    i32 FindNavmeshPathPoint(const SLogicVectorBase& pos, SLogicVectorBase& point, u32 radius, u32 filter) override;
    i32 TestOnNavmesh(const SLogicVectorBase& pos, u32 filter) override;
    i32 FindPath(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints, SLogicVectorBase* points,
                 u32& count, u8* pointFlags, SDCollisionPar& par, u32 ignored, u32 filter, u32 searchOption,
                 u32 checkFlags) override;
    i32 FindCubePath(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints, SDCollisionPar& par,
                     SLogicVectorBase* points, u32& count, u32 mask, u32 checkFlags) override;
    i32 FindPathQuick(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                      SLogicVectorBase* points, u32& count, u32 filter, u32 extent) override;
    i32 GroundNextPosUnCheck(float sx, float sy, float z, float tx, float ty, SDCollisionPar& par, float& ox,
                             float& oy, float& oz, u32 sideStep, u32 mask, u32 checkFlags) override;
    i32 GetGroundAccuratePos(const float* pos, float* out, float range) override;
    i32 DetectGetGroundNextPos(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                               i32 maxDist, SCollisionOutPar& out, u32 mask, u32 checkFlags, u32 sideStep,
                               u32 meshGuard) override;
    i32 FlyTo(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
              SCollisionOutPar& out, SNavCollisionSetPos setPos, u32 mask, u32 checkFlags) override;
    void FlyToUnCheck(float sx, float sy, float sz, float tx, float ty, float tz, SDCollisionPar& par, float& ox,
                      float& oy, float& oz, SNavCollisionSetPos setPos, u32 mask, u32 checkFlags) override;
    i32 LineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SDCollisionPar& par,
                  SCollisionOutPar& out, u32 mask, u32 checkFlags) override;
    i32 ShapeCheckShape(const SNavBaseShape& shape, SDCollisionPar& par, SCollisionShapeOutPar& out, u32 mode, u32 a,
                        u32 b) override;
    i32 GetLogicPosType(const SLogicVectorBase& pos, SDCollisionPar& par, SCollisionOutPar& out, u32 mask,
                        u32 checkFlags) override;
    i32 FindJumpPath(const SLogicVectorBase& start, const SLogicVectorBase& target, i32 gravity, i32 jumpHeight,
                     i32 maxSpeed, SDCollisionPar& par, SLogicVectorBase& velocity, u32 a, u32 b) override;
    i32 LineCheckNode(const float* from, const float* to, SLineCheckNodeRes* results, u32& count,
                      SNavSceneCheckFlag flags) override;
    i32 LineCheckFast(const float* from, const float* to, SNavSceneCheckFlag flags) override;
    SLogicVectorBase FindNoCollisionPos(const SLogicVectorBase& pos, SNavCollisionShape& shape) override;
    SLogicVectorBase FindValidPos(const SLogicVectorBase& pos, SDCollisionPar& par, u32 mask,
                                  u32 checkFlags) override;
    SLogicVectorBase GetMapNormal(SDCollisionPar& par, const SLogicVectorBase& dir,
                                  const SLogicVectorBase& pos) override;
    i32 GetMapSize(SLogicVectorBase& size) override;
    i32 GetMapBox(SLogicVectorBase& min, SLogicVectorBase& max) override;
    i32 TransGraphicToLogic(SLogicVectorBase& out, const float* in) override;
    i32 TransGraphicToLogic(float* out, const float* in) override;
    i32 TransLogicToGraphic(float* out, const SLogicVectorBase& in) override;
    i32 TransLogicToGraphic(float* out, const float* in) override;
    void GetCubeAndBrickSize(i32& bricksPerCube, i32& brickSize) override;
    i32 IsValid() override;
    i32 GetDCollisionBox(SNavCollisionShape& shape, SLogicVectorBase& centre, i32& radius) override;
    u32 GetWalkCollisionType(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                             i32 maxDist, SCollisionOutPar& out, u32 mask, u32 checkFlags) override;
    i32 GetFileStatus(const char* name, u32& s0, u32& loaded, u32& s2) override;
    void SetFileStatus(const char* name, u32 which, u32 value) override;
    i32 FindNeedLoadFile(const SLogicVectorBase& from, const SLogicVectorBase& to, u32 what, STileFileName* names,
                         u32& count) override;
    i32 LoadNavFile(const char* name, u8* data, u32 size) override;
    u32 CreateObstacleTable(const SLogicVectorBase& extent) override;
    void RecycleObstacleTable(u32 id) override;
    void FreeAllObstacleTable() override;
    void AddObstacleShape(u32 id, SNavCollisionShape* shape) override;
    void UpdateObstacleShape(SNavCollisionShape* shape) override;
    void RemoveObstacleShape(SNavCollisionShape* shape) override;
    i32 IsPointSpaceLoaded(const SLogicVectorBase& pos, u32 radius) override;
    void PrintLog() override;
    i32 GetGroundNextPos(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                         i32 maxDist, SCollisionOutPar& out, u32 mask, u32 checkFlags) override;
    i32 IsObstruct(const SLogicVectorBase& pos) override;
    i32 IsObstruct(const SLogicVectorBase& from, const SLogicVectorBase& to) override;
    i32 LogicLineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SDCollisionPar& par,
                       SCollisionOutPar& out, u32 mask, u32 checkFlags) override;

    SNMNavMesh* GetNavMesh() const { return m_navMesh; }
    const std::string& GetName() const { return m_name; }
    // The obstacle table of an id; null for none.
    SDObstacleTable* GetObstacleTable(i32 id) const;
    SNMNodePool* GetSearchPool() const { return m_searchPool; }
    SNMNodeQueue* GetSearchQueue() const { return m_searchQueue; }
    SNMNodePool* GetBrickPool() const { return m_brickPool; }
    SNMNodeQueue* GetBrickQueue() const { return m_brickQueue; }
    SNavCollisionShape& GetProbeShape() { return m_probeShape; }
    // FindCubePath's search on the obstacle table of par: 1 only when the target's brick was reached; on 0,
    // points may still hold the way toward it. count is at most maxPoints and 512.
    i32 FindCubePathAccurate(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                             SDCollisionPar& par, SLogicVectorBase* points, u32& count, u32 mask, u32 checkFlags);
    // pos itself when its type is not 2, else the first of the 27 points 2 units around it whose type is not
    // 2; false (out unchanged) when there is none.
    bool FindNearNoneCollsion(const SLogicVectorBase& pos, SLogicVectorBase& out, SDCollisionPar& par, u32 mask,
                              u32 checkFlags);

protected:
    virtual ~SNavigation();

private:
    // 1 with the mesh loaded; in tile-file mode the polygon queries also wait for the mesh tile file.
    i32 MeshReady() const;
    // MeshReady, and in tile-file mode the mesh tile file loaded too: what the polygon queries need.
    i32 PolyReady() const;
    // The two brick paths: accurate searches on par's obstacle table and reports whether the target's brick
    // was reached.
    i32 BrickPath(bool accurate, const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                  SDCollisionPar& par, SLogicVectorBase* points, u32& count, u32 mask, u32 checkFlags);
    // Which file of this navigation a name is: 0 none, 1 main, 2 mesh tile file, 3 cube tile file (entry set).
    i32 ClassifyFile(const char* name, u32*& s0, u32*& loaded, u32*& s2);
    // Mesh-frame point of a logic point, height raised by lift; clamped into the mesh bounds when clamp is set.
    void ToMesh(const SLogicVectorBase& p, i32 lift, bool clamp, i32* out) const;
    // Appends to par's added shapes the obstacles at start that the mover stands in and moves away from.
    void AddLeavingObstacles(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                             u32 mask, bool withHeight);
    // Shared body of LineCheck and LogicLineCheck.
    i32 TraceLine(const SLogicVectorBase& from, const SLogicVectorBase& to, SDCollisionPar& par, SCollisionOutPar& out,
                  u32 mask, u32 checkFlags, i32 lift, bool clamp);

    u32 m_refCount = 1;
    std::string m_name;
    SNMNodePool* m_searchPool = nullptr;
    SNMNodeQueue* m_searchQueue = nullptr;
    SNMNavMesh* m_navMesh = nullptr;
    SNMNodePool* m_brickPool = nullptr;
    SNMNodeQueue* m_brickQueue = nullptr;
    u64 m_reserved = 0;
    std::vector<SDObstacleTable*> m_obstacleTables;
    std::vector<u32> m_recycledTables;
    SNavCollisionShape m_probeShape;
};

// Splits a navigation file path into its base name (between the last "/" and the last "."), and for a base
// name longer than 6 characters the last 6 as suffix and the rest as prefix (both empty otherwise). Each output
// has 256 bytes. 0 for an empty path, a path without ".", a last "/" after the last ".", or a part that would
// not fit.
i32 SExtratNavName(const char* path, char* prefix, char* base, char* suffix);

// Unscaled conversions; SNavFToI rounds half away from zero.
float SNavIToF(i32 v);
void SNavIToF(float* out, const i32* in);
i32 SNavFToI(float v);
void SNavFToI(i32* out, const float* in);
// The editor's float scale (100 by default); the server never calls it.
void SNavSetScale(float scale);
// Memory in use by the obstacle node-block allocator and the blocks still free (the center's system dump).
void SGetDNavDataMemDesc(u32& usedBytes, u32& freeBlocks);
// Number of navigation meshes in the registry (tests and the system dump).
u32 SGetNavMeshCount();
