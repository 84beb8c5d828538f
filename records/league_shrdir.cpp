#include "records/league_shrdir.h"

#include <map>
#include <mutex>

namespace {

struct Entry {
    u32 gen;
    SCWLeagueShrData* block;
};

// Registrations are rare (one per league load), so one lock over a map is enough.
std::mutex g_mu;
std::map<u32, Entry> g_slots;

}  // namespace

void SLeagueShrDir::Publish(u32 index, u32 gen, SCWLeagueShrData* block) {
    if (index >= kSlots || !block) return;
    std::lock_guard<std::mutex> g(g_mu);
    g_slots[index] = Entry{gen, block};
}

void SLeagueShrDir::Withdraw(u32 index) {
    std::lock_guard<std::mutex> g(g_mu);
    g_slots.erase(index);
}

SCWLeagueShrData* SLeagueShrDir::Resolve(u32 index, u32 gen) {
    std::lock_guard<std::mutex> g(g_mu);
    auto it = g_slots.find(index);
    return it != g_slots.end() && it->second.gen == gen ? it->second.block : nullptr;
}
