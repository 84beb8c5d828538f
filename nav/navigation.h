// The navigation facade: the interface through which the map geometry reaches the navigation data of one map
// template (INavigation), the collision parameter and result of its queries, the obstacle shape, and the start
// and end of the navigation runtime for the whole process. The implementation is SNavigation
// (nav/navigation_imp.h) over a navigation mesh shared by base name.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"
#include "platform/logic_shape.h"

// An obstacle shape as the obstacle tables keep it: the base shape, then the table's bookkeeping. Written by
// the navigation only (tableId, nodeBlocks, scanMark, gridLevel); the owner sets the shape and the category.
struct SNavCollisionShape : SNavBaseShape {
    u32 category = 0xFFFFFFFF;   // compared with the mover's mask
    i32 tableId = -1;            // the obstacle table holding the shape, -1 for none
    void* nodeBlocks = nullptr;  // the shape's node blocks while registered
    void* scanMark = nullptr;    // set by a scan to collect each shape once; null at rest
    u32 gridLevel = 0;           // 0, 1 or 2
};

constexpr u32 SNAV_MAX_PAR_SHAPES = 128;

// The collision parameters of one query.
struct SDCollisionPar {
    SNavCollisionShape* selfShape = nullptr;  // the mover; never reported by an obstacle table
    u32 mask = 0xFFFFFFFF;                    // the mover's category mask
    i32 tableId = -1;                         // the map instance's obstacle table, -1 for none
    const SNavCollisionShape* shapes[SNAV_MAX_PAR_SHAPES] = {};  // the caller's, then the navigation's
    u32 listCount = 0;                        // entries the caller filled
    u32 addedCount = 0;                       // entries the navigation appended during the query
};

enum SNavCollisionOutFlag : u32 {
    SNAV_HIT_NONE = 0,
    SNAV_HIT_STATIC = 1,   // a brick of the mesh
    SNAV_HIT_DYNAMIC = 2,  // an obstacle of the table
    SNAV_HIT_WALL = 3,     // a wall of the mesh's polygons
};

// The result of one query.
struct SCollisionOutPar {
    u32 hitKind = SNAV_HIT_NONE;  // SNavCollisionOutFlag
    SLogicVectorBase hitPos;
    u32 hitFace = 0;  // 2 across x, 4 across logic y, 8 across height; 0 for none
    const SNavCollisionShape* hitObject = nullptr;
    u32 hitDetail = 0;                  // the static brick's flag bits
    SLogicVectorBase* normal = nullptr;  // where given, moves write the hit face's normal
};

// One u32 result per listed shape of the parameter.
struct SCollisionShapeOutPar {
    u32* results = nullptr;
};

// Bits: 1 stop at the hit; 2, 4, 8 slide along logic x, y, height.
typedef u32 SNavCollisionSetPos;
// Scene-flag bits of accurate triangles.
typedef u32 SNavSceneCheckFlag;

enum SWalkCollisionType : u32 {
    SWALK_OK = 0,
    SWALK_NO_FLOOR = 1,
    SWALK_BLOCKED = 2,
};

struct SLineCheckNodeRes;

// A 256-byte file name slot of the tile-file streaming.
struct STileFileName {
    char name[256];
};

// The navigation of one map template; positions are logic units unless the argument is a float array. A
// navigation and its obstacle tables belong to the world core that owns its geometry set. The slots are in the
// interface's fixed order (they are called through one another inside the navigation).
class INavigation : public IOrvane {
public:
    virtual i32 TestPos(i32 x, i32 y, SDCollisionPar& par, SCollisionOutPar& out, i32& groundZ, i32 z, u32 mask,
                        u32 checkFlags) = 0;
    virtual i32 FindNearestPoint(const SLogicVectorBase& pos, const SLogicVectorBase& extents, u32& area,
                                 SLogicVectorBase& nearest, u32 filter) = 0;
    virtual i32 FindNavmeshPathPoint(const SLogicVectorBase& pos, SLogicVectorBase& point, u32 radius,
                                     u32 filter) = 0;
    virtual i32 TestOnNavmesh(const SLogicVectorBase& pos, u32 filter) = 0;
    virtual i32 FindPath(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                         SLogicVectorBase* points, u32& count, u8* pointFlags, SDCollisionPar& par, u32 ignored,
                         u32 filter, u32 searchOption, u32 checkFlags) = 0;
    virtual i32 FindCubePath(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                             SDCollisionPar& par, SLogicVectorBase* points, u32& count, u32 mask,
                             u32 checkFlags) = 0;
    virtual i32 FindPathQuick(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                              SLogicVectorBase* points, u32& count, u32 filter, u32 extent) = 0;
    virtual i32 GroundNextPosUnCheck(float sx, float sy, float z, float tx, float ty, SDCollisionPar& par, float& ox,
                                     float& oy, float& oz, u32 sideStep, u32 mask, u32 checkFlags) = 0;
    virtual i32 GetGroundAccuratePos(const float* pos, float* out, float range) = 0;
    virtual i32 DetectGetGroundNextPos(const SLogicVectorBase& start, const SLogicVectorBase& target,
                                       SDCollisionPar& par, i32 maxDist, SCollisionOutPar& out, u32 mask,
                                       u32 checkFlags, u32 sideStep, u32 meshGuard) = 0;
    virtual i32 FlyTo(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                      SCollisionOutPar& out, SNavCollisionSetPos setPos, u32 mask, u32 checkFlags) = 0;
    virtual void FlyToUnCheck(float sx, float sy, float sz, float tx, float ty, float tz, SDCollisionPar& par,
                              float& ox, float& oy, float& oz, SNavCollisionSetPos setPos, u32 mask,
                              u32 checkFlags) = 0;
    virtual i32 LineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SDCollisionPar& par,
                          SCollisionOutPar& out, u32 mask, u32 checkFlags) = 0;
    virtual i32 ShapeCheckShape(const SNavBaseShape& shape, SDCollisionPar& par, SCollisionShapeOutPar& out, u32 mode,
                                u32 a, u32 b) = 0;
    virtual i32 GetLogicPosType(const SLogicVectorBase& pos, SDCollisionPar& par, SCollisionOutPar& out, u32 mask,
                                u32 checkFlags) = 0;
    virtual i32 FindJumpPath(const SLogicVectorBase& start, const SLogicVectorBase& target, i32 gravity,
                             i32 jumpHeight, i32 maxSpeed, SDCollisionPar& par, SLogicVectorBase& velocity, u32 a,
                             u32 b) = 0;
    virtual i32 LineCheckNode(const float* from, const float* to, SLineCheckNodeRes* results, u32& count,
                              SNavSceneCheckFlag flags) = 0;
    virtual i32 LineCheckFast(const float* from, const float* to, SNavSceneCheckFlag flags) = 0;
    virtual SLogicVectorBase FindNoCollisionPos(const SLogicVectorBase& pos, SNavCollisionShape& shape) = 0;
    virtual SLogicVectorBase FindValidPos(const SLogicVectorBase& pos, SDCollisionPar& par, u32 mask,
                                          u32 checkFlags) = 0;
    virtual SLogicVectorBase GetMapNormal(SDCollisionPar& par, const SLogicVectorBase& dir,
                                          const SLogicVectorBase& pos) = 0;
    virtual i32 GetMapSize(SLogicVectorBase& size) = 0;
    virtual i32 GetMapBox(SLogicVectorBase& min, SLogicVectorBase& max) = 0;
    virtual i32 TransGraphicToLogic(SLogicVectorBase& out, const float* in) = 0;
    virtual i32 TransGraphicToLogic(float* out, const float* in) = 0;
    virtual i32 TransLogicToGraphic(float* out, const SLogicVectorBase& in) = 0;
    virtual i32 TransLogicToGraphic(float* out, const float* in) = 0;
    virtual void GetCubeAndBrickSize(i32& bricksPerCube, i32& brickSize) = 0;
    virtual i32 IsValid() = 0;
    virtual i32 GetDCollisionBox(SNavCollisionShape& shape, SLogicVectorBase& centre, i32& radius) = 0;
    virtual u32 GetWalkCollisionType(const SLogicVectorBase& start, const SLogicVectorBase& target,
                                     SDCollisionPar& par, i32 maxDist, SCollisionOutPar& out, u32 mask,
                                     u32 checkFlags) = 0;
    virtual i32 GetFileStatus(const char* name, u32& s0, u32& loaded, u32& s2) = 0;
    virtual void SetFileStatus(const char* name, u32 which, u32 value) = 0;
    virtual i32 FindNeedLoadFile(const SLogicVectorBase& from, const SLogicVectorBase& to, u32 what,
                                 STileFileName* names, u32& count) = 0;
    virtual i32 LoadNavFile(const char* name, u8* data, u32 size) = 0;
    virtual u32 CreateObstacleTable(const SLogicVectorBase& extent) = 0;
    virtual void RecycleObstacleTable(u32 id) = 0;
    virtual void FreeAllObstacleTable() = 0;
    virtual void AddObstacleShape(u32 id, SNavCollisionShape* shape) = 0;
    virtual void UpdateObstacleShape(SNavCollisionShape* shape) = 0;
    virtual void RemoveObstacleShape(SNavCollisionShape* shape) = 0;
    virtual i32 IsPointSpaceLoaded(const SLogicVectorBase& pos, u32 radius) = 0;
    virtual void PrintLog() = 0;
    virtual i32 GetGroundNextPos(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                                 i32 maxDist, SCollisionOutPar& out, u32 mask, u32 checkFlags) = 0;
    virtual i32 IsObstruct(const SLogicVectorBase& pos) = 0;
    virtual i32 IsObstruct(const SLogicVectorBase& from, const SLogicVectorBase& to) = 0;
    virtual i32 LogicLineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SDCollisionPar& par,
                               SCollisionOutPar& out, u32 mask, u32 checkFlags) = 0;

protected:
    virtual ~INavigation() = default;
};

// The navigation of one navigation file, its mesh loaded now when load is 1, with the path tables of
// pathTablePath (when not null); one reference, the caller's. A base name already loaded shares its mesh and
// reads no file. Null on any failure. Main thread, start-up and shut-down.
INavigation* SCreateNavigation(const char* navPath, u32 load, const char* pathTablePath);

// Navigation start-up, on the main thread before any world core runs: builds G_NavIntMath and lets the
// shape tests of platform/logic_shape.h reach the collision models of SNMNavMesh. blocks sizes the
// process-wide allocator of obstacle node blocks. 0 when the math tables cannot be built.
i32 SNavInit(u32 blocks);
// Navigation shut-down, on the main thread after the world cores stopped: undoes SNavInit and unloads every
// collision model.
void SNavUnInit();
