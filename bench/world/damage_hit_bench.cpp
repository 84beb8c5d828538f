// One hit of 64 victims: the 'H' summary encoded (64 damage entries behind the header) against a memcpy of the
// same bytes, and the heap allocations of a whole hit (open, push 64 records, close, send, apply) counted by a
// counting operator new: the damage buffer and the messages live on the stack.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "world/player/player.h"
#include "bench/support/bench_line.h"
#include "bench/support/counting_new.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "world/combat/damage_helper.h"
#include "world/combat/skill.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

u32 Drop(i32, const u8*, u32) { return 1; }

// A player pool of one player whose avatar is the attacker, and 64 victims shown in detail.
struct World {
    SNpc* attacker = nullptr;
    std::vector<SNpc*> victims;
    i32 player = -1;
    World() {
        g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), 4);
        const i32 idx = g_Players.alloc.AllocIdx();
        g_Players.blocks = idx + 1;
        const struct {
            i32 index;
            u32 id;
        } head{idx, 1000u};
        std::memcpy(static_cast<void*>(new (SPlayerPoolObject(idx)) SPlayer), &head, sizeof head);
        player = idx;
        SNpcStore::InitSlots(128);
        attacker = SNpcStore::GetNpc(SNpcStore::Create(0, idx));
        attacker->SetPlayerOwner(0, idx);
        for (i32 i = 0; i < 64; ++i) victims.push_back(SNpcStore::GetNpc(SNpcStore::Create(1, -1)));
        SSetSkillSender(&Drop);
    }
    ~World() { static_cast<SPlayer*>(SPlayerPoolObject(player))->~SPlayer(); }
};

void Fill(SDamageHelper& d, const World& w) {
    d.BeginDamageGroup(0);
    SDamageRecord r;
    for (i32 i = 0; i < 64; ++i) {
        r.SetVictim(w.victims[i]);
        r.life = 200 + i;
        r.hitBits = i & 1;
        d.PushDamageRecord(r);
    }
    d.EndDamageGroup();
}

}  // namespace

int main() {
    World w;
    SSkill skill;
    skill.Init(1, skill_status_usable);
    static SDamageHelper d;
    Fill(d, w);
    static u8 msg[SDamageHelper::kMsgRoom], copy[SDamageHelper::kMsgRoom];
    u32 entries = 0;
    const u32 len = d.PackSummary(msg, 0, 0, 0, 1, w.attacker->GetID(), &entries);
    if (entries != 64) {
        std::fprintf(stderr, "damage_hit_bench: %u entries encoded, 64 expected\n", entries);
        return 1;
    }
    // Many short rounds, each of ours beside one of the memcpy's: on a loaded machine a preemption then spoils
    // a few rounds (outside the median) rather than a long round of one side only.
    const int kIters = orvbench::Few(200, 2), kRounds = orvbench::Few(301);
    std::vector<double> ours, raw;
    volatile u32 sink = 0;
    for (int r = 0; r < kRounds; ++r) {
        double a = orvbench::NowNs();
        for (int i = 0; i < kIters; ++i) sink = sink + d.PackSummary(msg, i & 0xFF, 0, 0, 1, w.attacker->GetID(), nullptr);
        double b = orvbench::NowNs();
        for (int i = 0; i < kIters; ++i) {
            std::memcpy(copy, msg, len);
            msg[2] = static_cast<u8>(i);
            sink = sink + copy[len - 1];
        }
        double c = orvbench::NowNs();
        ours.push_back((b - a) / kIters);
        raw.push_back((c - b) / kIters);
    }
    const double o = orvbench::Median(ours), m = orvbench::Median(raw);
    orvbench::PrintRatio("'H' summary of 64 entries against memcpy of its bytes",
                         orvbench::Fmt("%.1f ns (spread %.1f)", o, orvbench::Spread(ours)),
                         orvbench::Fmt("%.1f ns (spread %.1f)", m, orvbench::Spread(raw)), m / o, 0.25);

    // Whole hits: the buffer is reused, as the action controller's is.
    const long before = g_allocs.load();
    constexpr int kHits = 1000;
    for (int i = 0; i < kHits; ++i) {
        Fill(d, w);
        d.SyncCurHit(w.attacker->GetIndex(), &skill, -1);
        d.Apply();
    }
    const double perHit = static_cast<double>(g_allocs.load() - before) / kHits;
    orvbench::PrintFigure("heap allocations per hit of 64 victims", perHit, "allocations", 0.5);
    return 0;
}
