// The once-a-second ageing of a world's ground objects over a full object pool (MaxCon 1000: 4000 objects
// spread over a 3 x 3 zone map, half of them owned) against a bare walk over the pool's slots that ages each
// live object the same way. Prints our speed over the walk's (median of rounds, with the spread; target: three
// times the walk's time or less, printed as 0.33 or more).
#include <cstdio>
#include <vector>

#include "bench/support/bench_line.h"
#include "core/server_interface_imp.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/obj.h"
#include "world/item/objset.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/zone.h"

namespace {

constexpr i32 kMaxCon = 1000;
constexpr i32 kObjs = kMaxCon * 3 + 1000;
const int kRounds = orvbench::Few(9);
const int kTicks = orvbench::Few(200, 2);

volatile u64 g_sink;

// Every object back to a full life and, for the owned half, a long protection, so no round expires anything.
void Refresh() {
    for (i32 i = 0; i < kObjs; ++i)
        if (SObj* o = SGetObjByIndex(i)) {
            o->SetLifeTime(SObj::kMaxLifeTime);
            if (o->GetOwnerPlayer() != 0) o->SetProtectTime(SObj::kMaxLifeTime);
        }
}

template <class F>
orvbench::STimes Ticks(F&& tick) {
    std::vector<double> t;
    for (int r = 0; r < kRounds; ++r) {
        Refresh();
        const double a = orvbench::NowNs();
        for (int i = 0; i < kTicks; ++i) tick();
        t.push_back((orvbench::NowNs() - a) / kTicks);
    }
    return {orvbench::Median(t), orvbench::Spread(t)};
}

int Fail(const char* what) {
    std::fprintf(stderr, "obj age bench: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    SSetUnixTimeStamp(1000000);
    SMapPool::InitSlots(1);
    const i32 mapSlot = SMapPool::CreateMap(1, 0, 3 * kZoneSize, 3 * kZoneSize, 0);
    if (!SGetMap(mapSlot)) return Fail("no map");
    if (!g_Objs.alloc.Create(static_cast<i32>(sizeof(SObj)), kObjs)) return Fail("no object pool");
    g_Objs.blocks = kObjs;

    // Every player slot names an online player of its own, so objects can be owned without a player set.
    SItemOwnerOps owners;
    owners.playerId = [](i32 p) -> u32 { return static_cast<u32>(p) + 1; };
    owners.teamId = [](i32) -> u32 { return 0; };
    SSetItemOwnerOps(owners);

    SObjSet set;
    for (i32 i = 0; i < kObjs; ++i) {
        const SLogicVector at((i % 3) * kZoneSize + 100 + i % 1000, ((i / 3) % 3) * kZoneSize + 100, 0);
        const i32 slot = set.CreateMoneyObj(10 + i, mapSlot, at, 7, 0, i % 2);
        if (slot < 0) return Fail("an object was not placed");
        // The owned half ages its protection too.
        if (i % 2) SGetObjByIndex(slot)->SetBelong(i);
    }
    if (set.GetCount() != static_cast<u32>(kObjs) || set.GenObj(1) != -1) return Fail("the pool is not full");

    const orvbench::STimes ours = Ticks([&] { set.TimeTrigger1FPS(); });
    // The ceiling: each slot looked up in the pool, a live object's life and protection counted down.
    const orvbench::STimes bare = Ticks([&] {
        u64 sum = 0;
        for (i32 i = 0; i < g_Objs.blocks; ++i) {
            SObj* o = static_cast<SObj*>(g_Objs.alloc.GetBlock(i));
            if (!o || o->GetID() == 0) continue;
            o->SetLifeTime(o->GetLifeTime() - 1);
            if (o->GetOwnerPlayer() != 0) o->SetProtectTime(o->GetProtectTime() - 1);
            sum += static_cast<u32>(o->GetLifeTime());
        }
        g_sink = sum;
    });
    if (set.GetCount() != static_cast<u32>(kObjs)) return Fail("objects expired during the rounds");

    orvbench::PrintRatio(orvbench::Fmt("ground-object ageing, %d objects (full pool)", kObjs),
                         orvbench::Fmt("%.1f us (spread %.1f)", ours.median / 1e3, ours.spread / 1e3),
                         orvbench::Fmt("%.1f us bare slot walk (spread %.1f)", bare.median / 1e3, bare.spread / 1e3),
                         bare.median / ours.median, 1.0 / 3);

    for (i32 i = 0; i < kObjs; ++i) set.Destroy(i);
    SSetItemOwnerOps(SItemOwnerOps());
    SMapPool::Unit();
    g_Objs.alloc.Clear();
    g_Objs.blocks = 0;
    return 0;
}
