// The volume of an object or an effect, with its sizes and bounding box; the point and overlap tests are
// SLogicMath::PointIntersetShape and SLogicMath::ShapeIntersetShape (platform/logic_math.h).
//
// Collision models (type 1) belong to the navigation runtime (nav/), which sits above platform/. So that
// platform/ never depends on nav/, the shape code reads a model through SShapeDCollisionView and asks for it
// through SShapeNavHooks, which the navigation start-up (SNavInit) installs and its shut-down removes.
// Without hooks installed no model exists: every model index names nothing, and the size operations use
// g_MathUtility in place of the navigation's own tables (both are built with the same values).
#pragma once
#include "platform/logic_math.h"

enum SShapeDataType : u32 {
    SSHAPE_POINT = 0,
    SSHAPE_DCOLLISION = 1,  // a: index of the model in the navigation runtime
    SSHAPE_SPHERE = 2,      // a: radius
    SSHAPE_BOX = 3,         // a, b, c: half lengths along local x, y, z; d != 0: starts at pos, 2a forward
    SSHAPE_CYLINDER = 4,    // upright, standing on pos; a: height, b: radius
    SSHAPE_CAPSULE = 5,     // upright core segment from pos up by a, radius b around it
    SSHAPE_SECTOR = 6,      // upright ring sector on pos; a, b: inner, outer radius; c: height; d: width
};

// Plain 32-bit fields; the navigation's obstacle records begin with this layout.
struct SNavBaseShape {
    u32 type = SSHAPE_POINT;  // SShapeDataType
    i32 angle = 0;            // facing, about z
    i32 angle2 = 0;           // box only
    i32 angle3 = 0;           // box only
    i32 volumeTest = 0;       // read by the navigation's brick test only
    SLogicVectorBase pos;
    i32 a = 0;
    i32 b = 0;
    i32 c = 0;
    i32 d = 0;

    // Height of the shape by type; 0 for a point, a missing model or an unknown type.
    i32 GetShapeHeight() const;
    // Ground radius of the shape by type; 0 for a point, a missing model or an unknown type.
    i32 GetShapeRadius() const;
    // Sets the sizes from half extents v (a model takes index instead); nothing for a point or unknown type.
    void SetShapeBox(const SLogicVectorBase& v, i32 index);
    // Axis-aligned box around the shape's own position, or around p.
    void GetShapeBox(SLogicVectorBase& min, SLogicVectorBase& max) const;
    void GetShapeBox(const SLogicVectorBase& p, SLogicVectorBase& min, SLogicVectorBase& max) const;
};

// What the shape tests read of one collision model, in the model's own axes: first = logic x,
// second = logic z (up), third = minus logic y.
struct SShapeDCollisionView {
    const void* model = nullptr;  // the runtime's model, handed back to SShapeNavHooks::getFlag
    u32 cellSize = 0;
    u32 dims[3] = {0, 0, 0};
    i32 boundMin[3] = {0, 0, 0};
    i32 boundMax[3] = {0, 0, 0};
    const u8* cells = nullptr;  // cellCount occupied cells of 4 bytes: indices along the three axes, 0
    u32 cellCount = 0;
};

// Installed by the navigation runtime. The functions are called from any thread while models stay loaded.
struct SShapeNavHooks {
    // The navigation's own tables, used by the size operations and the cell tests.
    const SLogicMath* math = nullptr;
    // Fills out for the model registered under index; 0 (out untouched) when there is none.
    i32 (*findDCollision)(u32 index, SShapeDCollisionView& out) = nullptr;
    // Flag bits of the point (x, y, z) in the model's axes; 0 outside it.
    u32 (*getFlag)(const void* model, i32 x, i32 y, i32 z) = nullptr;
};

// Installs hooks (null removes them); the object must outlive its installation. Main thread, while no
// other thread tests shapes.
void SSetShapeNavHooks(const SShapeNavHooks* hooks);
// The installed hooks, or null.
const SShapeNavHooks* SGetShapeNavHooks();
