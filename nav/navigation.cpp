/*
 * Creates navigation objects over shared, reference-counted meshes, and starts and stops the state
 * they have in common: obstacle node blocks, integer math and the hooks that let shape code query
 * collision models. SCreateNavigation finds a mesh by base name or loads it, and hands its
 * reference to a new SNavigation, whose destructor gives it back and drops the registry entry with
 * the last one. Each navigation owns its search pools and its obstacle tables; a shape remembers
 * its table by id. The conversions between graphic and logic coordinates need a loaded mesh,
 * because they are relative to its map box.
 */
#include "nav/navigation.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "nav/navdcollision.h"
#include "nav/navigation_imp.h"
#include "nav/navnode.h"
#include "nav/navobstacle.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"
#include "platform/logic_shape.h"
#include "platform/minimem_alloc.h"

namespace {

constexpr u32 kPolyNodes = 16384;
constexpr i32 kBrickNodes = 256;
constexpr i32 kBrickBuckets = 64;
constexpr size_t kNamePart = 256;

// Fills a view that borrows from the model: cells points into the model's own storage and lasts
// only as long as that does. On 0 the view is left as it was.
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

// Takes the pointer that FindForShapes put in out.model; the cast back is valid for no other kind
// of object.
u32 FlagForShapes(const void* model, i32 x, i32 y, i32 z) {
    return static_cast<const SDCollision*>(model)->GetFlag(x, y, z);
}

const SShapeNavHooks kShapeHooks = {&G_NavIntMath, FindForShapes, FlagForShapes};

// Base name -> mesh. The navigations that use a mesh hold its references; the registry holds none. Main
// thread only (start-up and shut-down).
std::map<std::string, SNMNavMesh*>& Registry() {
    static std::map<std::string, SNMNavMesh*> r;
    return r;
}

// The obstacle node blocks of every core.
SMiniBlockSafeAlloc g_nodeBlocks;
u32 g_nodeBlockCount = 0;

// v + 0.5 truncated toward zero, kept inside the 32-bit range.
i32 RoundHalfUp(float v) {
    const double r = static_cast<double>(v) + 0.5;
    // Written as a negated compare so that NaN lands here too and becomes 0. In range, 2.5 gives 3
    // but -1.7 gives -1, since -1.2 is cut toward zero; SNavFToI would give -2.
    if (!(r > -2147483648.0)) return r != r ? 0 : INT32_MIN;
    if (r >= 2147483647.0) return INT32_MAX;
    return static_cast<i32>(r);
}

}  // namespace

// Drops earlier node blocks first, so it can be called again. The hooks go in last, once the math
// tables they expose are ready; if those fail, the result is 0 and the hooks stay as they were.
i32 SNavInit(u32 blocks) {
    g_nodeBlocks.Clear();
    g_nodeBlockCount = blocks;
    if (blocks) {
        const i32 count = blocks > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<i32>(blocks);
        g_nodeBlocks.Create(static_cast<i32>(sizeof(SDNodeBlock)), count);
    }
    if (!G_NavIntMath.Init(65535, 0x10000, 0x10000)) return 0;
    SSetShapeNavHooks(&kShapeHooks);
    return 1;
}

void SNavUnInit() {
    // Hooks set by someone else are left in place. Ours go before the models are deleted, so shape
    // code cannot reach a dying model through them.
    if (SGetShapeNavHooks() == &kShapeHooks) SSetShapeNavHooks(nullptr);
    SNMNavMesh::ClearDCollision();
    G_NavIntMath.UnInit();
    g_nodeBlocks.Clear();
    g_nodeBlockCount = 0;
}

void* SNavAllocNodeBlock() { return g_nodeBlocks.Alloc(); }
void SNavFreeNodeBlock(void* block) {
    if (block) g_nodeBlocks.Free(block);
}

void SGetDNavDataMemDesc(u32& usedBytes, u32& freeBlocks) {
    const i64 mem = g_nodeBlocks.GetUsedMem();
    usedBytes = mem > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(mem);
    const i32 used = g_nodeBlocks.GetUsedMem() > 0 ? g_nodeBlocks.GetUsedCount() : 0;
    // With 100 blocks asked for and 30 in use this gives 70; a used count at or above the total
    // gives 0.
    freeBlocks = used >= 0 && static_cast<u32>(used) < g_nodeBlockCount ? g_nodeBlockCount - static_cast<u32>(used) : 0;
}

u32 SGetNavMeshCount() { return static_cast<u32>(Registry().size()); }

// Splits the file name without folder and extension. From "maps/forest_winter.nav" base is
// "forest_winter", suffix its last six characters, "winter", and prefix the rest, "forest_". Any
// output may be null; the others need room for 256, 7 and 250 bytes for base, suffix and prefix.
i32 SExtratNavName(const char* path, char* prefix, char* base, char* suffix) {
    if (!path || !path[0]) return 0;
    const char* dot = std::strrchr(path, '.');
    if (!dot) return 0;
    const char* slash = std::strrchr(path, '/');
    // The last dot belongs to a folder, as in "a.b/c", so the file has no extension.
    if (slash && slash > dot) return 0;
    const char* from = slash ? slash + 1 : path;
    const size_t len = static_cast<size_t>(dot - from);
    if (len >= kNamePart) return 0;
    if (base) {
        std::memcpy(base, from, len);
        base[len] = 0;
    }
    // A name of exactly six characters also takes the other branch and leaves prefix and suffix
    // empty.
    if (len > 6) {
        if (suffix) {
            std::memcpy(suffix, from + len - 6, 6);
            suffix[6] = 0;
        }
        if (prefix) {
            std::memcpy(prefix, from, len - 6);
            prefix[len - 6] = 0;
        }
    } else {
        if (suffix) suffix[0] = 0;
        if (prefix) prefix[0] = 0;
    }
    return 1;
}

float SNavIToF(i32 v) { return static_cast<float>(v); }
void SNavIToF(float* out, const i32* in) {
    for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(in[k]);
}
// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN gives 0 and values out of range
// stop at the limits. The sum is done in double because in float the largest value below 0.5 would
// round up to 1.
i32 SNavFToI(float v) {
    const double r = v >= 0 ? static_cast<double>(v) + 0.5 : static_cast<double>(v) - 0.5;
    if (r != r) return 0;
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<i32>(r);
}
void SNavFToI(i32* out, const float* in) {
    for (int k = 0; k < 3; ++k) out[k] = SNavFToI(in[k]);
}
void SNavSetScale(float scale) { SSNavSetScalemath(scale); }

INavigation* SCreateNavigation(const char* navPath, u32 load, const char* pathTablePath) {
    char prefix[kNamePart], base[kNamePart], suffix[kNamePart];
    if (!SExtratNavName(navPath, prefix, base, suffix)) return nullptr;
    auto& reg = Registry();
    SNMNavMesh* mesh = nullptr;
    // The key is the base name alone, so equal file names in different folders share one mesh.
    // When one is found, load and both paths have no further effect, even if the mesh was
    // registered without loading.
    auto it = reg.find(base);
    if (it == reg.end()) {
        mesh = new (std::nothrow) SNMNavMesh;
        if (!mesh) return nullptr;
        if (load) {
            i32 x = 0, y = 0;
            i32 ok = mesh->Load(navPath, nullptr);
            if (ok) {
                mesh->TileFiles().mainFile.loaded = 1;
                mesh->TileFiles().meshFile.loaded = 1;
                mesh->SetBrickDataPresent(1);
            }
            if (ok && pathTablePath) ok = mesh->LoadFindPath(pathTablePath);
            if (ok) ok = mesh->CheckNavMeshDate(x, y);
            if (!ok) {
                // The mesh is not registered yet, so dropping the reference is enough.
                mesh->Release();
                return nullptr;
            }
        }
        reg[base] = mesh;
    } else {
        mesh = it->second;
        mesh->AddRef();
    }
    SNavigation* nav = new (std::nothrow) SNavigation;
    if (!nav) {
        // A mesh held by no one else must leave the registry before its last reference goes, or
        // the map would keep a dangling pointer.
        if (mesh->GetRef() == 1) reg.erase(base);
        mesh->Release();
        return nullptr;
    }
    // The navigation takes over the reference held here. From now on releasing nav also releases
    // the mesh.
    nav->Attach(mesh, base);
    if (!nav->Init(kPolyNodes)) {
        nav->Release();
        return nullptr;
    }
    return nav;
}

// ---------------------------------------------------------------------------------------------------------
// The object

SNavigation::SNavigation() {
    m_probeShape.type = 0;
    m_probeShape.category = 0xFFFFFFFF;
    m_probeShape.tableId = -1;
}

SNavigation::~SNavigation() {
    delete m_searchPool;
    delete m_searchQueue;
    delete m_brickPool;
    delete m_brickQueue;
    if (m_navMesh) {
        if (m_navMesh->GetRef() == 1) {
            auto& reg = Registry();
            // Looks for the mesh by pointer, not by m_name, and must run before the Release below,
            // while the pointer is still valid.
            for (auto it = reg.begin(); it != reg.end();) it = it->second == m_navMesh ? reg.erase(it) : std::next(it);
        }
        m_navMesh->Release();
        m_navMesh = nullptr;
    }
    FreeAllObstacleTable();
}

// Objects already made are kept, so a second call succeeds only with the same node count. After a
// failure the ones that were made stay until the destructor.
i32 SNavigation::Init(u32 maxNodes) {
    if (maxNodes > 65535) maxNodes = 65535;
    const i32 n = static_cast<i32>(maxNodes);
    if (!m_searchPool) m_searchPool = new (std::nothrow) SNMNodePool(n, SNMNodeHashSize(n));
    if (!m_searchQueue) m_searchQueue = new (std::nothrow) SNMNodeQueue(n);
    if (!m_brickPool) m_brickPool = new (std::nothrow) SNMNodePool(kBrickNodes, kBrickBuckets);
    if (!m_brickQueue) m_brickQueue = new (std::nothrow) SNMNodeQueue(kBrickNodes);
    if (!m_searchPool || !m_searchQueue || !m_brickPool || !m_brickQueue) return 0;
    // A pool or queue whose arrays failed answers with capacity 0.
    return m_searchPool->GetMaxNodes() == n && m_searchQueue->GetCapacity() == n &&
           m_brickPool->GetMaxNodes() == kBrickNodes && m_brickQueue->GetCapacity() == kBrickNodes;
}

void SNavigation::Attach(SNMNavMesh* mesh, const char* name) {
    m_navMesh = mesh;
    m_name = name ? name : "";
}

i32 SNavigation::AddRef() { return static_cast<i32>(++m_refCount); }

i32 SNavigation::Release() {
    // The new count is kept in a local because no member may be read after delete this.
    const u32 left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<i32>(left);
}

i32 SNavigation::GetRef() { return static_cast<i32>(m_refCount); }

i32 SNavigation::MeshReady() const { return m_navMesh && m_navMesh->IsInit() && m_navMesh->TileFiles().mainFile.loaded; }

// ---------------------------------------------------------------------------------------------------------
// Frames and accessors

i32 SNavigation::GetMapSize(SLogicVectorBase& size) {
    if (!MeshReady()) return 0;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    // Logic axes are the mesh's first, third and second, with height last: spans of 1000, 200 and
    // 800 give (1000, 800, 200). GetMapBox keeps the mesh's own order.
    size = SLogicVectorBase(mx[0] - mn[0], mx[2] - mn[2], mx[1] - mn[1]);
    return 1;
}

i32 SNavigation::GetMapBox(SLogicVectorBase& min, SLogicVectorBase& max) {
    if (!MeshReady()) return 0;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    min = SLogicVectorBase(mn[0], mn[1], mn[2]);
    max = SLogicVectorBase(mx[0], mx[1], mx[2]);
    return 1;
}

i32 SNavigation::TransGraphicToLogic(SLogicVectorBase& out, const float* in) {
    if (!MeshReady() || !in) return 0;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    // Logic y runs against graphic z. With map minimum (-100, 0, -200) and maximum (100, 50, 200),
    // the point (10.4, 5, 150.6) rounds to (10, 5, 151) and becomes (110, 49, 5).
    out = SLogicVectorBase(RoundHalfUp(in[0]) - mn[0], mx[2] - RoundHalfUp(in[2]), RoundHalfUp(in[1]) - mn[1]);
    return 1;
}

i32 SNavigation::TransGraphicToLogic(float* out, const float* in) {
    if (!MeshReady() || !in || !out) return 0;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    // Copied first so that out and in may be the same array.
    const float g0 = in[0], g1 = in[1], g2 = in[2];
    out[0] = g0 - static_cast<float>(mn[0]);
    out[1] = static_cast<float>(mx[2]) - g2;
    out[2] = g1 - static_cast<float>(mn[1]);
    return 1;
}

i32 SNavigation::TransLogicToGraphic(float* out, const SLogicVectorBase& in) {
    if (!MeshReady() || !out) return 0;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    out[0] = static_cast<float>(mn[0] + in.x);
    out[1] = static_cast<float>(mn[1] + in.z);
    out[2] = static_cast<float>(mx[2] - in.y);
    return 1;
}

i32 SNavigation::TransLogicToGraphic(float* out, const float* in) {
    if (!MeshReady() || !in || !out) return 0;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    const float l0 = in[0], l1 = in[1], l2 = in[2];
    out[0] = static_cast<float>(mn[0]) + l0;
    out[1] = static_cast<float>(mn[1]) + l2;
    out[2] = static_cast<float>(mx[2]) - l1;
    return 1;
}

void SNavigation::GetCubeAndBrickSize(i32& bricksPerCube, i32& brickSize) {
    if (m_navMesh) {
        m_navMesh->GetCubeAndBrickSize(bricksPerCube, brickSize);
        return;
    }
    bricksPerCube = 16;
    brickSize = 32;
}

i32 SNavigation::IsValid() {
    if (!m_navMesh || !m_navMesh->IsInit()) return 0;
    return m_navMesh->GetMaxTiles() > 0 || m_navMesh->GetMaxCubes() > 0;
}

void SNavigation::PrintLog() {}

// ---------------------------------------------------------------------------------------------------------
// Obstacle tables

SDObstacleTable* SNavigation::GetObstacleTable(i32 id) const {
    // Also answers null for a shape in no table, whose tableId is -1, and for an id that was
    // recycled.
    if (id < 0 || static_cast<size_t>(id) >= m_obstacleTables.size()) return nullptr;
    return m_obstacleTables[static_cast<size_t>(id)];
}

u32 SNavigation::CreateObstacleTable(const SLogicVectorBase& extent) {
    if (!m_recycledTables.empty()) {
        const u32 id = m_recycledTables.back();
        m_recycledTables.pop_back();
        SDObstacleTable* t = new (std::nothrow) SDObstacleTable(extent, this);
        // The id has already left the recycled list, but its entry is still null, so the scan
        // below can find it once that list is empty.
        if (!t) return 0xFFFFFFFF;
        m_obstacleTables[id] = t;
        return id;
    }
    size_t slot = 0;
    while (slot < m_obstacleTables.size() && m_obstacleTables[slot]) ++slot;
    SDObstacleTable* t = new (std::nothrow) SDObstacleTable(extent, this);
    if (!t) return 0xFFFFFFFF;
    if (slot == m_obstacleTables.size()) m_obstacleTables.push_back(t);
    else m_obstacleTables[slot] = t;
    return static_cast<u32>(slot);
}

// Recycling an id twice does nothing the second time, since its entry is null by then; the id is
// thus never queued twice.
void SNavigation::RecycleObstacleTable(u32 id) {
    SDObstacleTable* t = GetObstacleTable(static_cast<i32>(id));
    if (!t) return;
    t->RemoveAllShapes();
    delete t;
    m_obstacleTables[id] = nullptr;
    m_recycledTables.push_back(id);
}

void SNavigation::FreeAllObstacleTable() {
    for (SDObstacleTable*& t : m_obstacleTables) {
        delete t;
        t = nullptr;
    }
    m_obstacleTables.clear();
    m_recycledTables.clear();
}

void SNavigation::AddObstacleShape(u32 id, SNavCollisionShape* shape) {
    SDObstacleTable* t = GetObstacleTable(static_cast<i32>(id));
    if (!t || !shape) return;
    // Keeps a shape in one table at a time; adding it again moves it.
    if (shape->tableId >= 0) RemoveObstacleShape(shape);
    const i32 r = shape->GetShapeRadius();
    // Radius 100 gives level 0, 101 to 1023 level 1, and 1024 or more level 2; collision models
    // get 0 at any radius. Level and id are set before AddShape receives the shape.
    shape->gridLevel = shape->type == SSHAPE_DCOLLISION || r < 101 ? 0 : r < 1024 ? 1 : 2;
    shape->tableId = static_cast<i32>(id);
    t->AddShape(shape);
}

void SNavigation::UpdateObstacleShape(SNavCollisionShape* shape) {
    if (!shape) return;
    SDObstacleTable* t = GetObstacleTable(shape->tableId);
    if (t) t->Update(shape);
}

void SNavigation::RemoveObstacleShape(SNavCollisionShape* shape) {
    if (!shape) return;
    SDObstacleTable* t = GetObstacleTable(shape->tableId);
    if (t) t->RemoveShape(shape);
    // Runs even when the shape is in no table, so its node blocks are handed back in either case.
    // tableId is reset last because the lookup above needs it.
    SDObstacleTable::FreeNodeBlocks(shape);
    shape->tableId = -1;
}
