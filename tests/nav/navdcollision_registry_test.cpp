// The process-wide collision-model registry, the model record reader and the model frame transforms; and
// models swapped with configuration versions while world threads keep querying them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/logiccfg.h"
#include "nav/navdcollision.h"
#include "nav/navigation.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// Builds a registered-ready model with no bricks marked: a square footprint centred on the origin
// and four bricks of height on axis 1. With half = 64 each footprint axis has 128 / 32 = 4 bricks,
// so the grid is 4 x 4 x 4 = 64 bricks. Callers pass the result to AddDCollision and do not delete
// it themselves.
SDCollision* Model(const char* name, const char* source, i32 half = 64) {
    SDCollision* m = new SDCollision();
    m->shift = 5;
    m->brickSize = 32;
    m->count[0] = m->count[2] = static_cast<u32>(2 * half / 32);
    m->count[1] = 4;
    // The brick count is rounded up to whole 32-bit words. 64 bricks stay 64, while a grid of 36
    // would be stored as 64.
    m->brickCount = (m->count[0] * m->count[1] * m->count[2] + 31) / 32 * 32;
    m->boundMin[0] = m->boundMin[2] = -half;
    // Bounds are inclusive, hence the - 1: four bricks of 32 starting at -64 end at 63, and four
    // bricks of height end at 127.
    m->boundMax[0] = m->boundMax[2] = half - 1;
    m->boundMax[1] = 127;
    std::strncpy(m->name, name, sizeof(m->name) - 1);
    m->source = source;
    return m;
}

// An index handed out must go on naming the same model, or naming nothing, whatever is added or
// unloaded around it. The registry is static and shared by the tests of the process, so each
// registry test clears it first; otherwise the literal indexes expected here would shift.
TEST(DCollisionRegistry, IndexesAreStable) {
    SNMNavMesh::ClearDCollision();
    EXPECT_EQ(SNMNavMesh::AddDCollision(nullptr), -1);
    SDCollision* a = new SDCollision;
    SDCollision* b = new SDCollision;
    SDCollision* c = new SDCollision;
    EXPECT_EQ(SNMNavMesh::AddDCollision(a), 0);
    EXPECT_EQ(SNMNavMesh::AddDCollision(b), 1);
    // Adding a model that is already registered returns its existing index and takes no slot,
    // which is why c gets 2 next and not 3.
    EXPECT_EQ(SNMNavMesh::AddDCollision(a), 0);
    EXPECT_EQ(SNMNavMesh::AddDCollision(c), 2);
    EXPECT_EQ(SNMNavMesh::GetDCollision(1), b);
    EXPECT_EQ(SNMNavMesh::GetDCollision(3), nullptr);

    // Unloading empties the slot but does not shrink the table, so the count stays 3. The pointer
    // c is not used after this.
    EXPECT_EQ(SNMNavMesh::UnLoadDCollision(2), 1);
    EXPECT_EQ(SNMNavMesh::GetDCollisionCount(), 3u);
    EXPECT_EQ(SNMNavMesh::GetDCollision(2), nullptr);
    // An emptied slot still answers 1, because its index was handed out once. Index 3 lies past
    // the end of the table and answers 0.
    EXPECT_EQ(SNMNavMesh::UnLoadDCollision(2), 1);
    EXPECT_EQ(SNMNavMesh::UnLoadDCollision(3), 0);
    // Slot 2 is empty, yet the new model goes to 3: a holder of the old index 2 must not suddenly
    // reach a different model.
    EXPECT_EQ(SNMNavMesh::AddDCollision(new SDCollision), 3);

    SNMNavMesh::ClearDCollision();
    EXPECT_EQ(SNMNavMesh::GetDCollisionCount(), 0u);
    EXPECT_EQ(SNMNavMesh::GetDCollision(0), nullptr);
}

TEST(DCollisionRegistry, SlotsAreAppendedAndNeverReused) {
    SNMNavMesh::ClearDCollision();
    SDCollision* a = Model("a", "x.dnav");
    EXPECT_EQ(0, SNMNavMesh::AddDCollision(a));
    EXPECT_EQ(0, SNMNavMesh::AddDCollision(a));  // the same model twice: one slot
    EXPECT_EQ(1, SNMNavMesh::AddDCollision(Model("b", "x.dnav")));
    EXPECT_EQ(2, SNMNavMesh::AddDCollision(Model("c", "y.dnav")));
    EXPECT_EQ(-1, SNMNavMesh::AddDCollision(nullptr));
    EXPECT_EQ(1, SNMNavMesh::UnLoadDCollision(2));
    EXPECT_EQ(1, SNMNavMesh::UnLoadDCollision(2));  // an empty slot: nothing to do
    EXPECT_EQ(0, SNMNavMesh::UnLoadDCollision(3));
    EXPECT_EQ(3u, SNMNavMesh::GetDCollisionCount());
    // GetDCollisionCount counts slots, emptied ones included, while GetDCollisionRealCount counts
    // the models still present: here 3 against 2.
    EXPECT_EQ(2u, SNMNavMesh::GetDCollisionRealCount());
    EXPECT_EQ(nullptr, SNMNavMesh::GetDCollision(2));
    EXPECT_EQ(nullptr, SNMNavMesh::GetDCollision(3));
    EXPECT_EQ(a, SNMNavMesh::GetDCollision(0));
    EXPECT_EQ(3, SNMNavMesh::AddDCollision(Model("c", "z.dnav")));
    // Searches skip the emptied slot.
    EXPECT_EQ(1, SNMNavMesh::FindDCollision("b"));
    EXPECT_EQ(3, SNMNavMesh::FindDCollision("c"));
    EXPECT_EQ(-1, SNMNavMesh::FindDCollision("d"));
    // IsLoaded goes by source. Models a and b of x.dnav are still registered, but the only model
    // of y.dnav was unloaded from slot 2, so that source counts as not loaded.
    EXPECT_EQ(1, SNMNavMesh::IsLoaded("x.dnav"));
    EXPECT_EQ(0, SNMNavMesh::IsLoaded("y.dnav"));
    SNMNavMesh::AddDCollisionName("xrun", "b");
    SNMNavMesh::AddDCollisionName("xrun", "a");  // the first filing stays
    std::string name;
    ASSERT_EQ(1, SNMNavMesh::FindDCollisionName("xrun", name));
    EXPECT_EQ("b", name);
    SNMNavMesh::ClearDCollision();
    EXPECT_EQ(0u, SNMNavMesh::GetDCollisionCount());
    // Clearing drops the filed names together with the models; a name left behind would lead to a
    // model that is no longer registered.
    EXPECT_EQ(0, SNMNavMesh::FindDCollisionName("xrun", name));
}

// The model stands at (1000, 1000, 0), so a segment touches when it comes within 127 + 32 = 159 of
// the centre sideways. An offset of 157 touches and 167 does not. In height the last touching
// value is 159, and 160 misses.
TEST(DCollisionRegistry, SegmentBoxTouchesModelWithinMargin) {
    SNMNavMesh::ClearDCollision();
    // Half width r = (127 + 127) / 2 = 127 whatever the turn; height 0..127.
    const i32 index = SNMNavMesh::AddDCollision(Model("m", "m.dnav"));
    SNavCollisionShape s;
    s.type = SSHAPE_DCOLLISION;
    s.a = index;
    s.pos = {1000, 1000, 0};
    struct Case {
        i32 x0, y0, x1, y1, z;
        i32 touch;
    } cases[] = {
        {1000 + 127 + 30, 0, 1000 + 127 + 30, 2000, 50, 1},  // 30 beside: within the margin of 32
        {1000 + 127 + 40, 0, 1000 + 127 + 40, 2000, 50, 0},
        {0, 1000 - 127 - 30, 2000, 1000 - 127 - 30, 50, 1},
        {0, 1000 + 127 + 40, 2000, 1000 + 127 + 40, 50, 0},
        {0, 1000, 2000, 1000, 127 + 32, 1},  // the height range counts both ends
        {0, 1000, 2000, 1000, 127 + 33, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.touch, SNMNavMesh::CheckDObjInesect({k.x0, k.y0, k.z}, {k.x1, k.y1, k.z}, &s))
            << k.x0 << "," << k.y0 << " " << k.z;
    }
    // The segment is now a single point at the model's own position, which would touch if the
    // index were valid, so the 0 can only come from the missing model.
    s.a = index + 1;  // names no model
    EXPECT_EQ(0, SNMNavMesh::CheckDObjInesect({1000, 1000, 0}, {1000, 1000, 0}, &s));
    SNMNavMesh::ClearDCollision();
}

// A model record as the collision model files hold it: the 444-byte header, then the bits.
std::vector<u8> Record(u32 brickCount, u32 layers, u32 c0, u32 c1, u32 c2, const std::vector<u32>& words,
                       u32 shift = 4) {
    std::vector<u8> out(SDCOLLISION_HEADER_SIZE, 0);
    // Writes one 32-bit field at a byte offset, in the byte order of the host. It looks up the
    // address in out on each call, so no stale pointer is kept.
    auto put = [&](u32 at, u32 v) { std::memcpy(&out[at], &v, 4); };
    put(0, static_cast<u32>(words.size() * 4));
    put(4, brickCount);
    put(8, 1u << shift);
    put(12, shift);
    put(16, c0);
    put(20, c1);
    put(24, c2);
    put(28, 3);
    put(32, 1);
    put(36, 2);
    put(160, layers);
    const i32 mins[3] = {-16, 0, -16};
    for (int k = 0; k < 3; ++k) {
        put(164 + 4 * k, static_cast<u32>(mins[k]));
        // The maximum is inclusive and follows from the brick count: 3 bricks with shift 4 span
        // 48, giving 31 on the axes that start at -16 and 47 on the one that starts at 0.
        put(176 + 4 * k, static_cast<u32>(mins[k] + static_cast<i32>((k == 0 ? c0 : k == 1 ? c1 : c2) << shift) - 1));
    }
    // Only the six letters are copied; the zero fill of the header supplies the terminator.
    std::memcpy(&out[188], "figure", 6);
    for (u32 w : words) {
        out.resize(out.size() + 4);
        std::memcpy(&out[out.size() - 4], &w, 4);
    }
    return out;
}

TEST(DCollisionModel, LoadsFileRecordsAndRefusesWhatItCannotHold) {
    // 3 x 3 x 3 bricks stored with brick count 27: layer 1 starts at bit 27 of the first word.
    const u32 b111 = (1 * 3 + 1) * 3 + 1, b222 = 26;
    // Bricks are numbered (x * 3 + y) * 3 + z, or the same with the axes swapped, since the bricks
    // used are symmetric. Brick (1, 1, 1) is 13 and (2, 2, 2) is 26. In layer 1 the latter is bit
    // 27 + 26 = 53, which is bit 21 of the second word, so the record also covers a layer that
    // crosses a word boundary.
    const std::vector<u8> rec = Record(27, 2, 3, 3, 3, {(1u << b111) | (1u << (27 + 0)), (1u << (54 - 32 + b222 - 27))});
    SDCollisionHeader h;
    ASSERT_EQ(0, h.Read(rec.data(), SDCOLLISION_HEADER_SIZE - 1));
    ASSERT_EQ(1, h.Read(rec.data(), static_cast<u32>(rec.size())));
    EXPECT_STREQ("figure", h.name);
    SDCollision m;
    ASSERT_EQ(1, m.LoadFrom(h, rec.data() + SDCOLLISION_HEADER_SIZE, static_cast<u32>(rec.size() - SDCOLLISION_HEADER_SIZE)));
    EXPECT_EQ(1u, m.GetFlag(0, 16, 0));     // brick (1, 1, 1), layer 0
    EXPECT_EQ(2u, m.GetFlag(-16, 0, -16));  // brick (0, 0, 0), layer 1
    EXPECT_EQ(2u, m.GetFlag(31, 47, 31));   // brick (2, 2, 2), layer 1, on the maximum bound
    EXPECT_EQ(0u, m.GetFlag(32, 47, 31));
    // Three different bricks are marked, 13 in layer 0 and 0 and 26 in layer 1, and LoadFrom
    // itself has built one lookup cell for each.
    EXPECT_EQ(3u, m.cells.size());
    EXPECT_STREQ("figure", m.name);

    // Cut short: the bits that are there, the rest zero.
    SDCollision cut;
    // Four bytes hold bits 0 to 31 only. Brick 13 of layer 0 survives, while bit 53 is in the
    // absent second word and reads as zero.
    ASSERT_EQ(1, cut.LoadFrom(h, rec.data() + SDCOLLISION_HEADER_SIZE, 4));
    EXPECT_EQ(1u, cut.GetFlag(0, 16, 0));
    EXPECT_EQ(0u, cut.GetFlag(31, 47, 31));

    // Each record breaks one limit and keeps the others. The 257-brick axis, for instance, comes
    // with the matching count 257 * 9, so the count cannot be the reason for its refusal. Read
    // accepts all three headers; it is LoadFrom that refuses them, leaving layerCount at 0.
    struct Bad {
        const char* what;
        std::vector<u8> rec;
    } bad[] = {
        {"33 layers", Record(27, 33, 3, 3, 3, {})},
        {"an axis of 257 bricks", Record(257 * 9, 1, 257, 3, 3, {})},
        {"brick count below the grid", Record(26, 1, 3, 3, 3, {})},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        SDCollisionHeader hb;
        ASSERT_EQ(1, hb.Read(b.rec.data(), static_cast<u32>(b.rec.size())));
        SDCollision mb;
        EXPECT_EQ(0, mb.LoadFrom(hb, nullptr, 0));
        EXPECT_EQ(0u, mb.layerCount);
    }
    // The header was accepted above with brick size 16. A size of 12 no longer equals 1 << shift,
    // and that mismatch alone is enough for a refusal. This step comes last because it changes the
    // shared header.
    h.brickSize = 12;
    SDCollision odd;
    EXPECT_EQ(0, odd.LoadFrom(h, nullptr, 0));
}

TEST(DCollisionModel, FrameTransformsRoundTrip) {
    // The rotations depend on G_NavIntMath, so it is initialised before the first transform and
    // released after the last. A full turn is 65536 units, which makes 16384 a quarter; the list
    // also covers a negative angle and one just short of a full turn.
    ASSERT_EQ(1, G_NavIntMath.Init(65535, 0x10000, 0x10000));
    const SLogicVectorBase origin{5000, -300, 40};
    const SLogicVectorBase points[] = {{5000, -300, 40}, {5100, -300, 90}, {-2000, 8000, 0}, {123456, 654321, 7}};
    for (i32 angle : {0, 16384, 12345, 65535, -9000}) {
        for (const SLogicVectorBase& p : points) {
            const SLogicVectorBase local = SDCollision::TransWorldToLocal(p, origin, angle);
            const SLogicVectorBase back = SDCollision::TransLocalToWorld(local, origin, angle);
            const i64 far = std::max<i64>(std::llabs(p.x - origin.x), std::llabs(p.y - origin.y));
            // The rounding error grows with the distance from the origin. The point (123456,
            // 654321) is 654621 away on y, so it may be off by 2 + 65 = 67, while the origin
            // itself may be off by 2. Height is only shifted, never rotated, so it must come back
            // exactly.
            const i64 slack = 2 + far / 10000;  // the fixed-point rotation's precision
            EXPECT_LE(std::llabs(static_cast<i64>(back.x) - p.x), slack) << angle;
            EXPECT_LE(std::llabs(static_cast<i64>(back.y) - p.y), slack) << angle;
            EXPECT_EQ(p.z, back.z);
        }
    }
    // A quarter turn: the world's +x is the model's -y.
    const SLogicVectorBase q = SDCollision::TransWorldToLocal(origin.x + 100, origin.y, origin.z, origin, 16384);
    EXPECT_NEAR(0, q.x, 1);
    EXPECT_NEAR(-100, q.y, 1);
    G_NavIntMath.UnInit();
}

// --- Models swapped with configuration versions under running queries ---

constexpr u32 kModelsPerVersion = 6;
std::atomic<u32> g_versionSeq{0};

// One version of a motion configuration: it loads its own models beside the previous version's and unloads
// them when it is freed, which the configuration framework does once every reader has switched.
class SMotionVersion final : public SOrvaneImpl<ILogicCfg> {
public:
    u32 Reload(const ILogicCfg*) override {
        seq = g_versionSeq.fetch_add(1) + 1;
        // Uses bits 0 to 30 in turn, so two consecutive versions always carry different flags, and
        // a reader that mixed their models would see the wrong one.
        flag = 1u << (seq % 31);
        for (u32 i = 0; i < kModelsPerVersion; ++i) {
            SDCollision* m = Model("fig", "swap.dnav");
            // Marks the single brick (1, 1, 1). The queries look it up at -64 + 32 + 5 = -27 on x
            // and z and at 37 in height, both inside that brick.
            m->SetFlag(1, 1, 1, flag, 0, 1);
            // The lookup data is built before the model is registered, so what other threads reach
            // through an index is already complete and needs no further writes.
            m->BuildFastFindData();
            const i32 idx = SNMNavMesh::AddDCollision(m);
            if (idx < 0) return 0;
            indices.push_back(static_cast<u32>(idx));
        }
        return 1;
    }
    u32 GetMemUsed() const override { return 0; }
    // Runs while other threads are still querying newer versions. Only this version's own indices
    // are unloaded, including those kept by a Reload that stopped halfway.
    ~SMotionVersion() override {
        for (u32 i : indices) SNMNavMesh::UnLoadDCollision(i);
    }

    u32 seq = 0;
    u32 flag = 0;
    std::vector<u32> indices;
};

class SMotionCreator final : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override { return new SMotionVersion(); }
};

// Reader threads query the models of their current version while the main thread publishes 40 new
// ones. A model unloaded too early would show up as a null lookup, a wrong flag or a wrong cell
// count.
TEST(DCollisionRegistry, ModelsSwappedUnderRunningQueriesStayAlive) {
    SNMNavMesh::ClearDCollision();
    static SMotionCreator creator;
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    ASSERT_EQ(1u, mgr->RegCfg("MotionSwap", &creator, 1));
    ASSERT_EQ(1u, mgr->LoadAll());

    constexpr int kThreads = 4;
    std::atomic<bool> stop{false};
    // The threads only count mismatches; the main thread checks the total once they have all been
    // joined.
    std::atomic<u32> wrong{0};
    std::atomic<u64> queries{0};
    std::atomic<int> attached{0};
    std::vector<std::thread> cores;
    for (int t = 0; t < kThreads; ++t) {
        cores.emplace_back([&] {
            ILogicCfgReader* reader = mgr->AquireCfgReader("MotionSwap");
            attached.fetch_add(1);
            // Bounded: a core stops when told or after a generous number of passes.
            for (u32 pass = 0; pass < 2000000 && !stop.load(std::memory_order_relaxed); ++pass) {
                // The version is fetched again on each pass, and neither v nor any model pointer
                // is used past DoUpdate, after which the old version may be freed along with its
                // models.
                const auto* v = static_cast<const SMotionVersion*>(reader->GetCfg());
                for (u32 idx : v->indices) {
                    const SDCollision* m = SNMNavMesh::GetDCollision(idx);
                    if (!m || m->GetFlag(-64 + 32 + 5, 32 + 5, -64 + 32 + 5) != v->flag || m->cells.size() != 1) {
                        wrong.fetch_add(1);
                        continue;
                    }
                    queries.fetch_add(1, std::memory_order_relaxed);
                }
                if (reader->CheckUpdate()) reader->DoUpdate();  // the core's switch point between passes
            }
            reader->Release();
        });
    }
    // A reader that joins in the middle of a round unsettles it until its first switch; the rounds start
    // once every core holds its reader.
    while (attached.load() < kThreads) std::this_thread::yield();
    constexpr int kRounds = 40;
    int published = 0;
    for (int r = 0; r < kRounds; ++r) {
        ILogicCfgWriter* w = mgr->AquireCfgWriter("MotionSwap");
        w->PreUpdate();
        ASSERT_EQ(1u, w->BeginUpdate());
        // The deadline keeps a reader that never switches from hanging the test: the round is then
        // not counted, and the check on published fails.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool settled = false;
        while (!(settled = w->CanFinish() != 0) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (settled) ++published;
        // EndUpdate and Release close the round whether or not it settled, so the next one starts
        // with a newly acquired writer.
        w->EndUpdate();
        w->Release();
    }
    stop = true;
    for (auto& c : cores) c.join();
    EXPECT_EQ(kRounds, published);
    EXPECT_EQ(0u, wrong.load());
    EXPECT_GT(queries.load(), 0u);
    // Every replaced version unloaded its models; only the published one's remain.
    EXPECT_EQ(static_cast<u32>(kModelsPerVersion * (kRounds + 1)), SNMNavMesh::GetDCollisionCount());
    EXPECT_EQ(kModelsPerVersion, SNMNavMesh::GetDCollisionRealCount());
    // Unloading the configuration frees the last version, whose destructor empties its 6 slots.
    // The check comes before ClearDCollision, which would otherwise hide models left behind.
    mgr->UnloadAll();
    EXPECT_EQ(0u, SNMNavMesh::GetDCollisionRealCount());
    mgr->Release();
    SNMNavMesh::ClearDCollision();
}

}  // namespace
