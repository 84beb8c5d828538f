#include "nav/navigation.h"

#include "nav/navdcollision.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"
#include "platform/logic_shape.h"

namespace {

i32 FindForShapes(u32 index, SShapeDCollisionView& out) {
    const SDCollision* m = SNMNavMesh::GetDCollision(index);
    if (!m) return 0;
    out.model = m;
    out.cellSize = static_cast<u32>(m->brickSize);
    for (int k = 0; k < 3; ++k) {
        out.dims[k] = m->count[k];
        out.boundMin[k] = m->boundMin[k];
        out.boundMax[k] = m->boundMax[k];
    }
    static_assert(sizeof(SCompressDCol) == 4, "occupied cells are read as 4-byte records");
    out.cells = m->cells.empty() ? nullptr : reinterpret_cast<const u8*>(m->cells.data());
    out.cellCount = static_cast<u32>(m->cells.size());
    return 1;
}

u32 FlagForShapes(const void* model, i32 x, i32 y, i32 z) {
    return static_cast<const SDCollision*>(model)->GetFlag(x, y, z);
}

const SShapeNavHooks kShapeHooks = {&G_NavIntMath, FindForShapes, FlagForShapes};

}  // namespace

i32 SNavInit(u32 blocks) {
    (void)blocks;
    if (!G_NavIntMath.Init(65535, 0x10000, 0x10000)) return 0;
    SSetShapeNavHooks(&kShapeHooks);
    return 1;
}

void SNavUnInit() {
    if (SGetShapeNavHooks() == &kShapeHooks) SSetShapeNavHooks(nullptr);
    SNMNavMesh::ClearDCollision();
    G_NavIntMath.UnInit();
}

INavigation* SCreateNavigation(const char* navPath, u32 load, const char* pathTablePath) {
    (void)navPath;
    (void)load;
    (void)pathTablePath;
    return nullptr;
}
