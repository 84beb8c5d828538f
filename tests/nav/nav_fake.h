// A navigation that answers from a script of values and records how it was called, for the tests of the map
// geometry and the path finder.
#pragma once
#include <string>
#include <vector>

#include "nav/map_geometry.h"
#include "nav/nav_geometry_set.h"
#include "nav/navigation.h"

namespace navfake {

// One entry in the call log that SRecordingNav keeps: a test sets the answer fields, runs the code
// that uses the navigation, then finds the entry by op and compares args by index.
// InstallFieldWorld puts such a navigation behind the world hooks, and FieldGeometry builds a
// geometry on top of it, so calls made through a map's geometry land in the same log. Answers are
// plain fields read at call time, so a changed field takes effect from the next call.
struct SCall {
    std::string op;
    std::vector<i64> args;  // the integer arguments in order (positions as three values)
    // Kept for comparing identity only: the caller's object may be gone by the time a test looks,
    // so read values from parCopy. Null when the call was recorded without a parameter, and
    // parCopy is then just default-built.
    const SDCollisionPar* par = nullptr;
    SDCollisionPar parCopy;  // the parameter as it was at the call
};

// Methods fall into three groups: recorded with a settable answer, recorded with a fixed answer,
// and unrecorded stubs that return a constant or simple value. A call to a stub leaves no trace in
// calls, so an empty log does not prove that the navigation was left alone.
class SRecordingNav final : public INavigation {
public:
    std::vector<SCall> calls;
    // Starts at one, as if the creator held a reference. Release only counts down and deletes
    // nothing, so the test owns the object, may keep it on the stack, and can compare refs at the
    // end to find an unbalanced AddRef.
    i32 refs = 1;
    // Answers.
    i32 testPosResult = 1;
    i32 testPosHeight = 77;
    // Shared with hitObject by TestPos and GetLogicPosType, so setting either field changes the
    // answers of both methods.
    u32 testPosHitKind = 0;
    const SNavCollisionShape* hitObject = nullptr;
    i32 findPathResult = 1;
    // Number of points offered by both FindPath and FindPathQuick, before it is cut to the
    // caller's maxPoints.
    u32 findPathCount = 3;
    i32 flyResult = 0;
    SCollisionOutPar flyOut;
    i32 moveResult = 1;
    SLogicVectorBase moveReached{0, 0, 0};
    u32 moveHitKind = 0;
    i32 lineResult = 0;
    SCollisionOutPar lineOut;
    u32 tableId = 5;
    i32 posType = 1;
    // Shape checks report every listed shape as met with these flag bits (0: none met); the last shape asked
    // about.
    u32 shapeMeets = 0;
    SNavBaseShape lastShape;

    static void Put(SCall& c, const SLogicVectorBase& v) {
        c.args.push_back(v.x);
        c.args.push_back(v.y);
        c.args.push_back(v.z);
    }
    // Appends an entry and hands it back for the caller to fill in args. The reference points into
    // the calls vector, so it holds only until the next Rec, which may move the entries.
    SCall& Rec(const char* op, SDCollisionPar* par = nullptr) {
        calls.emplace_back();
        calls.back().op = op;
        if (par) {
            calls.back().par = par;
            calls.back().parCopy = *par;
        }
        return calls.back();
    }
    // Returns the first entry with that name, not the latest, so a test that repeats an operation
    // must clear calls in between or walk the vector itself. The pointer is invalidated when
    // another call is recorded.
    const SCall* Find(const std::string& op) const {
        for (const SCall& c : calls) {
            if (c.op == op) return &c;
        }
        return nullptr;
    }

    i32 AddRef() override { return ++refs; }
    i32 Release() override { return --refs; }
    i32 GetRef() override { return refs; }
    i32 TestPos(i32 x, i32 y, SDCollisionPar& par, SCollisionOutPar& out, i32& groundZ, i32 z, u32 mask,
                u32 checkFlags) override {
        SCall& c = Rec("TestPos", &par);
        // Recorded before groundZ is overwritten below, so args[2] is the height the caller passed
        // in.
        c.args = {x, y, groundZ, z, mask, checkFlags};
        // With a zero result the caller's groundZ stays as it was, while the hit fields are filled
        // in either way.
        if (testPosResult) groundZ = testPosHeight;
        out.hitKind = testPosHitKind;
        out.hitObject = hitObject;
        return testPosResult;
    }
    i32 FindNearestPoint(const SLogicVectorBase&, const SLogicVectorBase&, u32&, SLogicVectorBase&, u32) override { return 0; }
    i32 FindNavmeshPathPoint(const SLogicVectorBase&, SLogicVectorBase&, u32, u32) override { return 0; }
    i32 TestOnNavmesh(const SLogicVectorBase&, u32) override { return 0; }
    i32 FindPath(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints, SLogicVectorBase* points,
                 u32& count, u8* pointFlags, SDCollisionPar& par, u32 ignored, u32 filter, u32 searchOption,
                 u32 checkFlags) override {
        SCall& c = Rec("FindPath", &par);
        Put(c, start);
        Put(c, end);
        // After the two positions (0 to 5) come maxPoints at 6, the incoming count at 7 and, at 8,
        // whether a flag array was passed. The flag array itself is not written.
        c.args.insert(c.args.end(), {maxPoints, count, pointFlags ? 1 : 0, ignored, filter, searchOption, checkFlags});
        // The refusal is still logged, but count and points keep the caller's values.
        if (!findPathResult) return 0;
        // Cutting to maxPoints keeps the loop inside the caller's array. With findPathCount 3 and
        // maxPoints 2, count becomes 2 and the points are (0,0,0) and (10,20,1), whatever the
        // start and end were.
        count = findPathCount < maxPoints ? findPathCount : maxPoints;
        for (u32 i = 0; i < count; ++i) points[i] = {static_cast<i32>(i * 10), static_cast<i32>(i * 20), static_cast<i32>(i)};
        return 1;
    }
    i32 FindCubePath(const SLogicVectorBase&, const SLogicVectorBase&, u32, SDCollisionPar&, SLogicVectorBase*, u32&, u32,
                     u32) override { return 0; }
    i32 FindPathQuick(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints, SLogicVectorBase* points,
                      u32& count, u32 filter, u32 extent) override {
        SCall& c = Rec("FindPathQuick");
        Put(c, start);
        Put(c, end);
        c.args.insert(c.args.end(), {maxPoints, filter, extent});
        count = findPathCount < maxPoints ? findPathCount : maxPoints;
        for (u32 i = 0; i < count; ++i) points[i] = {static_cast<i32>(i), 0, 0};
        // Success follows from the count alone and findPathResult is not consulted. To make this
        // method fail, set findPathCount to 0.
        return count ? 1 : 0;
    }
    i32 GroundNextPosUnCheck(float sx, float sy, float z, float tx, float ty, SDCollisionPar& par, float& ox, float& oy,
                             float& oz, u32 sideStep, u32 mask, u32 checkFlags) override {
        SCall& c = Rec("GroundNextPosUnCheck", &par);
        // The casts drop fractions toward zero, so 1.9 is logged as 1 and -1.9 as -1.
        c.args = {static_cast<i64>(sx), static_cast<i64>(sy), static_cast<i64>(z), static_cast<i64>(tx),
                  static_cast<i64>(ty), sideStep, mask, checkFlags};
        ox = tx;
        oy = ty;
        // One above the height passed in, so a result taken from the navigation can be told from
        // the caller's own z.
        oz = z + 1;
        return 1;
    }
    i32 GetGroundAccuratePos(const float*, float*, float) override { return 0; }
    i32 DetectGetGroundNextPos(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                               i32 maxDist, SCollisionOutPar& out, u32 mask, u32 checkFlags, u32 sideStep,
                               u32 meshGuard) override {
        SCall& c = Rec("DetectGetGroundNextPos", &par);
        Put(c, start);
        Put(c, target);
        c.args.insert(c.args.end(), {maxDist, mask, checkFlags, sideStep, meshGuard});
        // Only hitPos and hitKind are written; the other fields of out keep what the caller put
        // there.
        out.hitPos = moveReached;
        out.hitKind = moveHitKind;
        return moveResult;
    }
    i32 FlyTo(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par, SCollisionOutPar& out,
              SNavCollisionSetPos setPos, u32 mask, u32 checkFlags) override {
        SCall& c = Rec("FlyTo", &par);
        Put(c, start);
        Put(c, target);
        c.args.insert(c.args.end(), {setPos, mask, checkFlags, out.normal ? 1 : 0});
        // The assignment below replaces the whole struct, including the pointer to the caller's
        // normal. Saving and restoring it keeps the caller's pointer in place; nothing is written
        // through it.
        SLogicVectorBase* keep = out.normal;
        out = flyOut;
        out.normal = keep;
        return flyResult;
    }
    void FlyToUnCheck(float sx, float sy, float sz, float tx, float ty, float tz, SDCollisionPar& par, float& ox,
                      float& oy, float& oz, SNavCollisionSetPos setPos, u32 mask, u32 checkFlags) override {
        SCall& c = Rec("FlyToUnCheck", &par);
        c.args = {static_cast<i64>(sx), static_cast<i64>(sy), static_cast<i64>(sz), static_cast<i64>(tx),
                  static_cast<i64>(ty), static_cast<i64>(tz), setPos, mask, checkFlags};
        ox = tx;
        oy = ty;
        oz = tz;
    }
    i32 LineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SDCollisionPar& par, SCollisionOutPar& out,
                  u32 mask, u32 checkFlags) override {
        SCall& c = Rec("LineCheck", &par);
        Put(c, from);
        Put(c, to);
        c.args.insert(c.args.end(), {mask, checkFlags});
        out = lineOut;
        return lineResult;
    }
    i32 ShapeCheckShape(const SNavBaseShape& shape, SDCollisionPar& par, SCollisionShapeOutPar& out, u32 mode, u32 a,
                        u32 b) override {
        Rec("ShapeCheckShape", &par).args = {mode, a, b};
        lastShape = shape;
        // With shapeMeets at 0 the results are left untouched rather than cleared, and the method
        // still returns 1, so callers must read the results and not the return value. The loop
        // stops at the smaller of listCount and SNAV_MAX_PAR_SHAPES.
        if (shapeMeets && out.results)
            for (u32 i = 0; i < par.listCount && i < SNAV_MAX_PAR_SHAPES; ++i) out.results[i] = shapeMeets;
        return 1;
    }
    i32 GetLogicPosType(const SLogicVectorBase& pos, SDCollisionPar& par, SCollisionOutPar& out, u32 mask,
                        u32 checkFlags) override {
        SCall& c = Rec("GetLogicPosType", &par);
        Put(c, pos);
        c.args.insert(c.args.end(), {mask, checkFlags});
        out.hitKind = testPosHitKind;
        out.hitObject = hitObject;
        return posType;
    }
    i32 FindJumpPath(const SLogicVectorBase& start, const SLogicVectorBase& target, i32 gravity, i32 jumpHeight,
                     i32 maxSpeed, SDCollisionPar& par, SLogicVectorBase& velocity, u32 a, u32 b) override {
        SCall& c = Rec("FindJumpPath", &par);
        Put(c, start);
        Put(c, target);
        // The incoming velocity is logged at 11 to 13 before the fixed answer (1,2,3) overwrites
        // it.
        c.args.insert(c.args.end(), {gravity, jumpHeight, maxSpeed, a, b, velocity.x, velocity.y, velocity.z});
        velocity = {1, 2, 3};
        return 1;
    }
    i32 LineCheckNode(const float*, const float*, SLineCheckNodeRes*, u32&, SNavSceneCheckFlag) override { return 0; }
    i32 LineCheckFast(const float*, const float*, SNavSceneCheckFlag) override { return 0; }
    SLogicVectorBase FindNoCollisionPos(const SLogicVectorBase& pos, SNavCollisionShape&) override {
        return {pos.x + 1, pos.y + 1, pos.z};
    }
    SLogicVectorBase FindValidPos(const SLogicVectorBase& pos, SDCollisionPar&, u32, u32) override { return pos; }
    SLogicVectorBase GetMapNormal(SDCollisionPar& par, const SLogicVectorBase&, const SLogicVectorBase&) override {
        Rec("GetMapNormal", &par);
        return {0, 0, 65536};
    }
    i32 GetMapSize(SLogicVectorBase&) override { return 0; }
    i32 GetMapBox(SLogicVectorBase&, SLogicVectorBase&) override { return 0; }
    i32 TransGraphicToLogic(SLogicVectorBase&, const float*) override { return 0; }
    i32 TransGraphicToLogic(float*, const float*) override { return 0; }
    i32 TransLogicToGraphic(float*, const SLogicVectorBase&) override { return 0; }
    i32 TransLogicToGraphic(float*, const float*) override { return 0; }
    void GetCubeAndBrickSize(i32& bricksPerCube, i32& brickSize) override {
        // Gives a cube edge of 16 * 32 = 512 units, the same geometry that navcube::Params sets
        // up.
        bricksPerCube = 16;
        brickSize = 32;
    }
    i32 IsValid() override { return 1; }
    i32 GetDCollisionBox(SNavCollisionShape&, SLogicVectorBase&, i32&) override { return 0; }
    u32 GetWalkCollisionType(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                             i32 maxDist, SCollisionOutPar&, u32 mask, u32 checkFlags) override {
        SCall& c = Rec("GetWalkCollisionType", &par);
        Put(c, start);
        Put(c, target);
        c.args.insert(c.args.end(), {maxDist, mask, checkFlags});
        return 2;
    }
    i32 GetFileStatus(const char*, u32&, u32&, u32&) override { return 0; }
    void SetFileStatus(const char*, u32, u32) override {}
    i32 FindNeedLoadFile(const SLogicVectorBase&, const SLogicVectorBase&, u32, STileFileName*, u32&) override { return 1; }
    i32 LoadNavFile(const char*, u8*, u32) override { return 0; }
    u32 CreateObstacleTable(const SLogicVectorBase& extent) override {
        SCall& c = Rec("CreateObstacleTable");
        Put(c, extent);
        // Each call returns the same id, so two tables made in one test cannot be told apart
        // unless tableId is changed in between.
        return tableId;
    }
    void RecycleObstacleTable(u32 id) override { Rec("RecycleObstacleTable").args = {id}; }
    void FreeAllObstacleTable() override {}
    void AddObstacleShape(u32 id, SNavCollisionShape* shape) override {
        // The shape's address is logged as a number; compare it with the test's own pointer cast
        // the same way.
        Rec("AddObstacleShape").args = {id, reinterpret_cast<i64>(shape)};
    }
    void UpdateObstacleShape(SNavCollisionShape* shape) override {
        Rec("UpdateObstacleShape").args = {reinterpret_cast<i64>(shape)};
    }
    void RemoveObstacleShape(SNavCollisionShape* shape) override {
        Rec("RemoveObstacleShape").args = {reinterpret_cast<i64>(shape)};
    }
    i32 IsPointSpaceLoaded(const SLogicVectorBase&, u32) override { return 1; }
    void PrintLog() override {}
    i32 GetGroundNextPos(const SLogicVectorBase&, const SLogicVectorBase&, SDCollisionPar&, i32, SCollisionOutPar&, u32,
                         u32) override { return 0; }
    i32 IsObstruct(const SLogicVectorBase&) override { return 0; }
    i32 IsObstruct(const SLogicVectorBase&, const SLogicVectorBase&) override { return 0; }
    i32 LogicLineCheck(const SLogicVectorBase&, const SLogicVectorBase&, SDCollisionPar&, SCollisionOutPar&, u32,
                       u32) override { return 0; }
};

// Installs a navigation world of one map, "field", 8192 units square, with that geometry set and navigation,
// until the next install or SSetNavWorldHooks(nullptr).
inline void InstallFieldWorld(SNavGeometrySet* set, INavigation* nav) {
    // The hooks are plain function pointers made from lambdas without captures, so they reach the
    // set and the navigation through these statics. A second install replaces both for everyone,
    // so only one field world exists at a time, and both objects must outlive its use.
    static SNavGeometrySet* s_set = nullptr;
    static INavigation* s_nav = nullptr;
    s_set = set, s_nav = nav;
    static const SNavWorldHooks hooks = {
        [](i32& rows) {
            rows = 1;
            return 1;
        },
        [](i32, SNavMapTemplateRow& out) {
            // The row number is ignored: any index yields the same "field" row, just as the last
            // hook returns the one navigation for any name.
            out.resName = "field";
            out.width = out.height = 8192;
            return 1;
        },
        []() { return s_set; }, nullptr, [](const char*, u32, const char*) -> INavigation* { return s_nav; }};
    SSetNavWorldHooks(&hooks);
}

// The field world as a running map's geometry, over a navigation the fixture keeps: Attach in SetUp (then give
// the map `geo`), take the geometry off the map before its tear-down and Release after it.
struct FieldGeometry {
    // Declared before geo, so it is destroyed after it. InstallFieldWorld keeps this member's
    // address, so the fixture must stay where it is between Attach and Release.
    SNavGeometrySet set;
    SMapGeometry geo;
    bool Attach(INavigation* nav) {
        InstallFieldWorld(&set, nav);
        // The set comes up first, and geo.Init is skipped if that fails. The hooks stay installed
        // even when Attach returns false, so Release is still needed.
        return set.Init() == 1 && geo.Init(1) == 1;
    }
    void Release() {
        // Undoes Attach in reverse: the set is shut down while the hooks are still installed, and
        // only then are they removed.
        set.Unit();
        SSetNavWorldHooks(nullptr);
    }
};

}  // namespace navfake
