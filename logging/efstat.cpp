/*
 * Measures where the time of a core goes, in two independent ways. For the switchable statistics,
 * a scoped timer finds its thread's manager through the installed locator and adds a sample to the
 * current frame; EndFrame folds that frame into the worst one, and Output prints the worst frame
 * and clears it. Pass times do not depend on the switch: SPassTimes::Add counts each duration in
 * an atomic histogram, and SPassStatusLine takes the figures of each used core and formats them
 * after the resident memory.
 */
#include "logging/efstat.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/ioutput.h"
#include "platform/time.h"

std::atomic<i32> g_EnableStat{0};

// The position in this table is the category number, so the order must match the numbers given to
// the timers, and the length must match kNamed.
const char* const g_LogState[6] = {"world_process_client_msg", "world_process_center_msg", "world_process_db_ret",
                                   "world_logicbreathe",       "world_npc_ai",             "world_npc_action"};

namespace {
std::atomic<SEfStatMgrLocator> g_locator{nullptr};

bool StatOn() { return g_EnableStat.load(std::memory_order_relaxed) != 0; }
}  // namespace

void SChgGlobalEFStatMod(int on) { g_EnableStat.store(on, std::memory_order_relaxed); }

// The release store pairs with the acquire load in SLocateEFStatMgr, so a thread that sees the
// function also sees what was set up before it was installed.
void SSetEFStatMgrLocator(SEfStatMgrLocator locate) { g_locator.store(locate, std::memory_order_release); }

SEfStatMgr* SLocateEFStatMgr() {
    SEfStatMgrLocator locate = g_locator.load(std::memory_order_acquire);
    return locate ? locate() : nullptr;
}

void SEfStatMgr::Init() {
    for (SEntry& e : m_cur) e = SEntry{};
}

void SEfStatMgr::Contribute(int category, long long microseconds) {
    if (category < 0 || category >= kCategories) return;
    SEntry& e = m_cur[category];
    ++e.count;
    e.total += microseconds;
    if (microseconds > e.maximum) e.maximum = microseconds;
}

i32 SEfStatMgr::Breathe() const { return StatOn() ? 1 : 0; }

void SEfStatMgr::EndFrame() {
    if (!StatOn()) return;
    for (i32 i = 0; i < kNamed; ++i) {
        // The total alone decides, and the whole entry is copied, so the maximum and count in a
        // report belong to the same frame as the total. A frame of 900 us with one long sample
        // does not replace one of 1000 us made of many short ones.
        if (m_cur[i].total > m_worst[i].total) m_worst[i] = m_cur[i];
    }
    Init();
}

void SEfStatMgr::Output(SOutput& out, int mode, int count) {
    if (!StatOn() || count == 0) return;
    if (count < 0 || count > kCategories) count = kCategories;
    if (mode == -1) {
        out << "BeginEFState:----------------------------------" << "\n";
        for (i32 i = 0; i < count; ++i) {
            const SEntry& w = m_worst[i];
            // A count may reach 128 but names exist for 0..5, so the index test must come before
            // g_LogState is read. Totals of 0 or 1 us are left out as well.
            if (w.total <= 1 || i >= kNamed) continue;
            out << "Staticstic Item:" << g_LogState[i] << " ----------------- " << "\n";
            out << "TotalPerframe:" << static_cast<float>(static_cast<double>(w.total) / 1000.0) << "ms \n";
            out << "MaxElapsed Perframe:" << static_cast<float>(static_cast<double>(w.maximum) / 1000.0) << "ms \n";
            out << "RunTimePerFrame: " << static_cast<float>(w.count) << "\n";
            out << "--------------------------" << "\n";
        }
        out << "EndEFState:----------------------------------" << SOEndl();
    }
    for (SEntry& e : m_worst) e = SEntry{};
}

SEfStatContributer::SEfStatContributer(int category) : m_category(category) {
    if (!StatOn()) return;
    m_started = 1;
    m_start = SGetMicroSecondes();
}

SEfStatContributer::~SEfStatContributer() {
    // m_started guards against a switch turned on inside the scope, where m_start is still 0 and
    // the elapsed time would be the whole clock value. The second test drops the sample when the
    // switch went off meanwhile.
    if (!m_started || !StatOn()) return;
    i64 elapsed = SGetMicroSecondes() - m_start;
    // A clock that stepped back gives a negative time; it is printed and dropped so that it cannot
    // lower the frame's total.
    if (elapsed < 0) {
        std::printf("Huge counter!!%lld\n", static_cast<long long>(elapsed));
        std::fflush(stdout);
        return;
    }
    if (SEfStatMgr* mgr = SLocateEFStatMgr()) mgr->Contribute(m_category, elapsed);
}

namespace {

// Buckets of the pass histogram: exact below 32 us, then 32 per power of two (about 3 % wide), so that a
// percentile read as its bucket's top is at most that much above the true value.
constexpr u32 kSubBits = SPassTimes::kSubBits, kSubs = 1u << kSubBits;

// Above 31 the top bit picks the group and the next five bits the bucket within it. For 100 us, e
// = 6 and sub = (100 >> 1) & 31 = 18, giving bucket 32 + 32 + 18 = 82, which BucketTop turns back
// into 101. The zero case returns early, which matters because __builtin_clzll is undefined for 0.
u32 BucketOf(u64 us) {
    if (us < kSubs) return static_cast<u32>(us);
    u32 e = 63u - static_cast<u32>(__builtin_clzll(us));  // kSubBits..63
    u32 sub = static_cast<u32>((us >> (e - kSubBits)) & (kSubs - 1));
    return kSubs + (e - kSubBits) * kSubs + sub;
}

// The largest value of a bucket.
u64 BucketTop(u32 b) {
    if (b < kSubs) return b;
    u32 e = (b - kSubs) / kSubs + kSubBits, sub = (b - kSubs) % kSubs;
    // For the last bucket the shift wraps to 0 and the subtraction gives the largest u64, which is
    // the right top.
    return ((static_cast<u64>(kSubs + sub + 1)) << (e - kSubBits)) - 1;
}

SPassTimes g_PassTimes[SPassTimes::kMaxWorlds + 1];

}  // namespace

void SPassTimes::Add(i64 microseconds) {
    u64 us = microseconds > 0 ? static_cast<u64>(microseconds) : 0;
    m_counts[BucketOf(us)].fetch_add(1, std::memory_order_relaxed);
    u64 old = m_max.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so the loop ends as soon as this value is stored or another
    // thread has stored one at least as large.
    while (us > old && !m_max.compare_exchange_weak(old, us, std::memory_order_relaxed)) {
    }
    if (!m_used.load(std::memory_order_relaxed)) m_used.store(1, std::memory_order_relaxed);
}

SPassTimes::SFigures SPassTimes::Take() {
    u64 counts[kBuckets];
    SFigures f;
    for (u32 i = 0; i < kBuckets; ++i) {
        // Most buckets stay empty: only those with counts are written back.
        counts[i] = m_counts[i].load(std::memory_order_relaxed);
        // The exchange returns the count at that moment, so a pass added since the load is
        // included here and not lost.
        if (counts[i]) counts[i] = m_counts[i].exchange(0, std::memory_order_relaxed);
        f.passes += counts[i];
    }
    // Counts and maximum are taken one after another, not as one snapshot, so a pass added
    // meanwhile can have its count in one interval and its maximum in the next.
    const u64 max = m_max.exchange(0, std::memory_order_relaxed);
    f.maxMs = static_cast<double>(max) / 1000.0;
    if (!f.passes) return f;
    auto at = [&](double q) {
        // The rank is rounded up: with 10 passes the median is the 5th and the 99th percentile the
        // 10th. The bucket top is capped by the maximum, so a single pass of 100 us reads 0.1 ms
        // and not 0.101.
        u64 want = static_cast<u64>(std::ceil(q * static_cast<double>(f.passes)));
        if (want < 1) want = 1;
        u64 seen = 0;
        for (u32 i = 0; i < kBuckets; ++i) {
            seen += counts[i];
            if (seen >= want) return static_cast<double>(BucketTop(i) < max ? BucketTop(i) : max) / 1000.0;
        }
        return f.maxMs;
    };
    f.p50Ms = at(0.50);
    f.p99Ms = at(0.99);
    return f;
}

SPassTimes* SPassTimesOf(u32 core) { return core <= SPassTimes::kMaxWorlds ? &g_PassTimes[core] : nullptr; }

u64 SResidentKb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    int n = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    if (n != 2) return 0;
    // statm counts in pages, so the second field is scaled by the page size: 25600 pages of 4096
    // bytes are 102400 KiB.
    return resident * static_cast<u64>(sysconf(_SC_PAGESIZE)) / 1024;
}

void SPassStatusLine(char* out, u32 size) {
    if (!out || !size) return;
    i32 at = std::snprintf(out, size, "Status rss_kb=%llu", static_cast<unsigned long long>(SResidentKb()));
    // snprintf returns the length the full text would have had, so at can pass size once the text
    // is cut. The test then ends the loop before size - at could wrap, and cores not reached keep
    // their figures for the next call.
    for (u32 c = 0; c <= SPassTimes::kMaxWorlds && at >= 0 && static_cast<u32>(at) < size; ++c) {
        if (!g_PassTimes[c].Used()) continue;
        SPassTimes::SFigures f = g_PassTimes[c].Take();
        char name[16];
        if (c == 0)
            std::snprintf(name, sizeof name, "center");
        else
            std::snprintf(name, sizeof name, "world%u", c);
        at += std::snprintf(out + at, size - static_cast<u32>(at), " %s passes=%llu p50_ms=%.3f p99_ms=%.3f max_ms=%.3f",
                            name, static_cast<unsigned long long>(f.passes), f.p50Ms, f.p99Ms, f.maxMs);
    }
}
