#include "nav/navtilemesh.h"

#include <vector>

#include "nav/navdcollision.h"

namespace {

// Emptied at process end, so that no model outlives the registry.
struct SDCollisionRegistry {
    std::vector<SDCollision*> models;
    ~SDCollisionRegistry() { SNMNavMesh::ClearDCollision(); }
};

SDCollisionRegistry& Registry() {
    static SDCollisionRegistry r;
    return r;
}

}  // namespace

i32 SNMNavMesh::AddDCollision(SDCollision* model) {
    if (!model) return -1;
    std::vector<SDCollision*>& list = Registry().models;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == model) return static_cast<i32>(i);
    }
    list.push_back(model);
    return static_cast<i32>(list.size() - 1);
}

SDCollision* SNMNavMesh::GetDCollision(u32 index) {
    const std::vector<SDCollision*>& list = Registry().models;
    return index < list.size() ? list[index] : nullptr;
}

u32 SNMNavMesh::GetDCollisionCount() { return static_cast<u32>(Registry().models.size()); }

i32 SNMNavMesh::UnLoadDCollision(u32 index) {
    std::vector<SDCollision*>& list = Registry().models;
    if (index >= list.size()) return 0;
    delete list[index];
    list[index] = nullptr;
    return 1;
}

void SNMNavMesh::ClearDCollision() {
    std::vector<SDCollision*>& list = Registry().models;
    for (SDCollision* m : list) delete m;
    list.clear();
}
