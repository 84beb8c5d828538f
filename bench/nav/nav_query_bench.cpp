// Polygon path search (A* and the funnel) and ray casts on a generated mesh of 32 x 32 tiles of 16 polygons,
// beside the natural ceiling: a tight loop doing the same node-pool and tile-hash lookups without the geometry.
// Then the same A* queries from 1 to N threads on the one shared mesh, without locks, each thread with its own
// pool, pinned to its own core: queries per second and the scaling against one thread.
// Prints the median of several rounds and the spread (min-max).
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/support/bench_line.h"
#include "nav/navigation.h"
#include "nav/navnode.h"
#include "nav/navtilemesh.h"
#include "tests/nav/nav_fixture.h"

namespace {

// The grid is 32 * 4 = 128 cells on a side; a tile covers 4 x 4 cells, or 256 x 256 units.
constexpr i32 kTiles = 32, kCellsPerTile = 4, kCell = 64;
const i32 kRounds = orvbench::Few(7);
const i32 kRayReps = orvbench::Few(100, 2);  // rays are short: enough of them per round to time

// One search: the start and end polygon references, and the centres of the two cells as points.
struct SQuery {
    u32 from, to;
    i32 s[3], e[3];
};

u32 g_seed = 12345;
// A linear congruential generator with a fixed seed, so each run builds the same mesh and the same
// queries as long as the order of the calls stays the same. Results lie in 0..32767. The first
// step from 12345 gives 2644521496; shifted by 16 that is 40352, and masked it is 7584.
u32 Rand() {
    g_seed = g_seed * 214013 + 2531011;
    return (g_seed >> 16) & 0x7FFF;
}

navfix::SGrid MakeGrid() {
    navfix::SGrid g;
    const i32 n = kTiles * kCellsPerTile;
    for (i32 z = 0; z < n; ++z) {
        std::string row(n, '.');
        for (i32 x = 0; x < n; ++x) {
            // About 12 cells in 100 become blocked. The first draw, 7584, leaves 84, so the first
            // cell stays open.
            if (Rand() % 100 < 12) row[x] = '#';
        }
        g.rows.push_back(row);
    }
    g.cell = kCell;
    g.cellsPerTile = kCellsPerTile;
    return g;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct SStats {
    double median, lo, hi;
};
// Takes its own copy, so sorting leaves the caller's round order alone. The vector must not be
// empty. With an even count the median is the upper of the two middle values.
SStats Stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

void Pin(i32 core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Core numbers wrap around at the number of hardware threads. The max guards the modulo, since
    // hardware_concurrency may return 0.
    CPU_SET(core % std::max(1u, std::thread::hardware_concurrency()), &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

// One A* query and its funnel; returns the corridor length.
i32 AStar(const SNMNavMesh* m, const SQuery& q, SNMNodePool& pool, SNMNodeQueue& queue, u64& sink) {
    // The corridor holds at most 512 polygons and the funnel at most 64 points of three
    // coordinates. Feeding the results into sink keeps the compiler from dropping the work.
    u32 path[512];
    const i32 n = m->FindPath(q.from, q.to, q.s, q.e, 0, path, 512, &pool, &queue, 0, nullptr);
    i32 pts[64 * 3];
    const i32 np = m->FindStraightPath(q.s, q.e, path, n, pts, nullptr, nullptr, 64);
    sink += static_cast<u64>(n) + static_cast<u64>(np) + static_cast<u64>(pts[0]);
    return n;
}

}  // namespace

int main() {
    // Comes before the mesh is built; its counterpart SNavUnInit runs after the mesh is released.
    SNavInit(0);
    navfix::SGridBuilder b(MakeGrid());
    SNMNavMesh* m = b.Build();
    if (!m) {
        std::printf("mesh build failed\n");
        return 1;
    }
    // Query pairs some 10 to 40 cells apart that have a path.
    SNMNodePool pool(16384, 4096);
    SNMNodeQueue queue(16384);
    std::vector<SQuery> queries;
    const i32 n = kTiles * kCellsPerTile;
    u64 sink = 0;
    while (queries.size() < (orvbench::Short() ? 20u : 200u)) {
        SQuery q;
        const i32 x0 = static_cast<i32>(Rand() % n), z0 = static_cast<i32>(Rand() % n);
        // The offset is -30..30 cells on each axis, clamped to the grid. From x0 = 120 an offset
        // of 20 gives 140, which becomes 127.
        const i32 x1 = std::clamp(x0 + static_cast<i32>(Rand() % 61) - 30, 0, n - 1);
        const i32 z1 = std::clamp(z0 + static_cast<i32>(Rand() % 61) - 30, 0, n - 1);
        q.from = b.Ref(m, x0, z0);
        q.to = b.Ref(m, x1, z1);
        // A zero reference means there is no polygon to start or end on, so a new pair is drawn.
        if (!q.from || !q.to) continue;
        b.Centre(x0, z0, q.s);
        b.Centre(x1, z1, q.e);
        u32 path[512];
        const i32 len = m->FindPath(q.from, q.to, q.s, q.e, 0, path, 512, &pool, &queue, 0, nullptr);
        // Only corridors that reach the target count; one that stops at another polygon is
        // dropped, as is a start and end in the same polygon. Testing the length first also keeps
        // path[len - 1] inside the array.
        if (len < 2 || path[len - 1] != q.to) continue;
        queries.push_back(q);
    }

    // The bookkeeping each query did: the nodes its search created (looked up once per link of each, as the
    // search does) and the tiles it touched, replayed against the pool and the tile hash alone.
    struct SReplay {
        // The three vectors run in parallel: entry i of each belongs to the same search node.
        std::vector<u32> ids;
        std::vector<u8> degree;
        std::vector<std::pair<i32, i32>> tiles;
    };
    std::vector<SReplay> replays;
    i64 nodesTotal = 0;
    for (const SQuery& q : queries) {
        AStar(m, q, pool, queue, sink);
        SReplay r;
        // The pool still holds the nodes of the search that AStar has just run, so it must be read
        // before the next query. Node indices start at 1, hence the inclusive upper bound.
        for (i32 i = 1; i <= pool.GetNodeCount(); ++i) {
            const SNMNode* node = pool.GetNodeAtIdx(static_cast<u32>(i));
            r.ids.push_back(node->id);
            i32 deg = 0;
            const SNMMeshTile* t = m->GetTileByPolyRef(node->id, nullptr);
            const SNMPoly* p = m->GetPolyByRef(node->id);
            // The links of a polygon form a list of indices into its tile's link array, ended by
            // SNM_NULL_LINK.
            for (u32 l = p->firstLink; l != SNM_NULL_LINK; l = t->links[l].next) ++deg;
            r.degree.push_back(static_cast<u8>(deg));
            r.tiles.push_back({t->header->x, t->header->y});
        }
        nodesTotal += pool.GetNodeCount();
        replays.push_back(std::move(r));
    }

    std::vector<double> astar, ceiling, rays, rayCeiling;
    for (i32 round = 0; round < kRounds; ++round) {
        double t0 = Now();
        for (const SQuery& q : queries) AStar(m, q, pool, queue, sink);
        astar.push_back(queries.size() / (Now() - t0));

        t0 = Now();
        for (const SReplay& r : replays) {
            // Each replay starts from an empty pool and queue, so GetNode has to create the nodes
            // again as a search would.
            pool.Clear();
            queue.clear();
            for (size_t i = 0; i < r.ids.size(); ++i) {
                SNMNode* node = pool.GetNode(r.ids[i]);
                // GetNode above was already the first lookup, so counting starts at 1: a polygon
                // with 4 links gets 3 more. The comparison only gives the result a use.
                for (u8 k = 1; k < r.degree[i]; ++k) sink += pool.FindNode(r.ids[i]) == node;
                // The low bit of the tile pointer has no meaning here; it makes the hash lookup
                // count as used.
                sink += reinterpret_cast<uintptr_t>(m->GetTileAt(r.tiles[i].first, r.tiles[i].second)) & 1;
                // Set before the push, so that the queue does not see a key left over from other
                // work. Nodes go in with rising keys, each pushed and popped once.
                node->total = static_cast<i32>(i);
                queue.push(node);
            }
            while (!queue.empty()) sink += queue.pop()->id;
        }
        ceiling.push_back(replays.size() / (Now() - t0));

        t0 = Now();
        for (i32 rep = 0; rep < kRayReps; ++rep) {
            for (const SQuery& q : queries) {
                i32 hit[3], normal[3];
                u32 visited[256];
                sink += static_cast<u64>(m->Raycast(q.from, q.s, q.e, 0, hit, normal, visited, 256)) + hit[0];
            }
        }
        rays.push_back(kRayReps * queries.size() / (Now() - t0));

    }
    // Ray ceiling: the same polygons each ray visited, each reference decoded and its link list walked.
    std::vector<std::vector<u32>> visits;
    for (const SQuery& q : queries) {
        i32 hit[3], normal[3];
        u32 visited[256];
        const i32 count = 256;
        std::vector<u32> v;
        // The visited list is read up to the first zero, so the array must be cleared before each
        // cast; stale entries would otherwise look like crossed polygons.
        std::memset(visited, 0, sizeof(visited));
        m->Raycast(q.from, q.s, q.e, 0, hit, normal, visited, count);
        for (i32 i = 0; i < count && visited[i]; ++i) v.push_back(visited[i]);
        visits.push_back(v);
    }
    size_t visitedTotal = 0;
    for (const auto& v : visits) visitedTotal += v.size();
    rayCeiling.clear();
    for (i32 round = 0; round < kRounds; ++round) {
        const double t0 = Now();
        for (i32 rep = 0; rep < kRayReps; ++rep) {
            for (const auto& v : visits) {
                for (u32 ref : v) {
                    i32 ip = 0;
                    // Also stores the polygon's index within its tile in ip, which picks the
                    // polygon on the next line.
                    const SNMMeshTile* t = m->GetTileByPolyRef(ref, &ip);
                    for (u32 l = t->polys[ip].firstLink; l != SNM_NULL_LINK; l = t->links[l].next)
                        sink += t->links[l].ref;
                }
            }
        }
        rayCeiling.push_back(kRayReps * visits.size() / (Now() - t0));
    }

    const SStats a = Stats(astar), c = Stats(ceiling), r = Stats(rays), rc = Stats(rayCeiling);
    std::printf("mesh: %d x %d tiles, %d polygons; %zu queries, %.0f search nodes each\n", kTiles, kTiles,
                m->GetpolysCount(), queries.size(), static_cast<double>(nodesTotal) / queries.size());
    std::printf("A* + funnel: ours %.0f queries/s (%.0f-%.0f), ceiling (pool, heap and tile hash only) %.0f/s "
                "(%.0f-%.0f), ratio %.3f\n",
                a.median, a.lo, a.hi, c.median, c.lo, c.hi, a.median / c.median);
    std::printf("rays cross %.1f polygons each\n", static_cast<double>(visitedTotal) / visits.size());
    std::printf("ray casts: ours %.0f rays/s (%.0f-%.0f), ceiling (decode and link walk of the same polygons) "
                "%.0f/s (%.0f-%.0f), ratio %.3f\n",
                r.median, r.lo, r.hi, rc.median, rc.lo, rc.hi, r.median / rc.median);

    // Scaling on one shared mesh.
    const i32 maxThreads = std::min<i32>(6, std::max(1u, std::thread::hardware_concurrency()));
    // Set by the first pass, with one thread, and used as the divisor for every pass. The loop
    // must therefore start at 1.
    double one = 0;
    for (i32 threads = 1; threads <= maxThreads; ++threads) {
        std::vector<double> rates;
        for (i32 round = 0; round < 3; ++round) {
            // ready and go form a start gate: workers report once their pool and queue exist, then
            // spin until all are there. This keeps allocation out of the timing and makes the
            // threads run at the same moment.
            std::atomic<i32> ready{0};
            std::atomic<bool> go{false};
            std::vector<double> per(threads);
            std::vector<std::thread> ts;
            for (i32 t = 0; t < threads; ++t) {
                ts.emplace_back([&, t] {
                    Pin(t);
                    // A search writes its nodes into the pool and queue, so sharing them would be
                    // a data race. The mesh is only reached through a const pointer.
                    SNMNodePool p(16384, 4096);
                    SNMNodeQueue qq(16384);
                    u64 local = 0;
                    ready.fetch_add(1);
                    while (!go.load()) std::this_thread::yield();
                    const double t0 = Now();
                    for (i32 rep = 0; rep < 3; ++rep)
                        for (const SQuery& q : queries) AStar(m, q, p, qq, local);
                    // Each worker writes its own element, and the main thread reads them after the
                    // joins, so no lock is needed.
                    per[t] = 3 * queries.size() / (Now() - t0);
                    // A possible print makes local observable, so the searches cannot be optimised
                    // away.
                    if (local == 42) std::printf(" ");
                });
            }
            while (ready.load() < threads) std::this_thread::yield();
            go.store(true);
            for (auto& th : ts) th.join();
            double sum = 0;
            for (double v : per) sum += v;
            rates.push_back(sum);
        }
        const SStats s = Stats(rates);
        if (threads == 1) one = s.median;
        // If one thread made 1000 queries/s and four together 3800, this prints a scaling of 3.80
        // of 4.
        std::printf("threads %d: %.0f queries/s (%.0f-%.0f), scaling %.2f of %d\n", threads, s.median, s.lo, s.hi,
                    s.median / one, threads);
    }
    std::printf("(sink %llu)\n", static_cast<unsigned long long>(sink & 0xFF));
    m->Release();
    SNavUnInit();
    return 0;
}
