// The navigation's queries in logic units against the raw mesh primitives doing the same work in mesh units, on
// a sample mesh (a flat floor 40960 x 8192 of polygon cells of 512, two walls) with 300 upright bodies in its
// obstacle table: line checks, position types, ground moves of 1023 bricks and paths refined around the bodies.
// Rounds alternate ours and the ceiling; prints the median of the rounds' ratios with their spread. Then the
// paths from 1 to N threads, each thread with its own navigation over the one shared mesh, pinned to its own
// core: queries per second and the scaling against one thread.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_line.h"
#include "nav/navigation_imp.h"
#include "nav/navlinecheck.h"
#include "nav/navnode.h"
#include "nav/navobstacle.h"
#include "tests/nav/nav_file_writer.h"

namespace {

// The thread and query code below leans on these sizes, and toMesh flips the y axis with kSizeY,
// so the walls in InWall and in main only fit this floor.
constexpr i32 kSizeX = 40960, kSizeY = 8192;
constexpr i32 kBodies = 300;
const i32 kRounds = orvbench::Few(21);
const i32 kThreadPasses = orvbench::Few(10, 2);  // passes over the path queries per thread and round
// Compare's ratio is in calls per second, ours over the ceiling, so the time limit is inverted:
// 1.3 times the time is a ratio of about 0.77.
constexpr double kTarget = 1 / 1.3;  // our time at most 1.3 times the primitives'
// Results are summed here so that the compiler cannot drop the timed calls as unused.
u64 g_sink = 0;                  // main thread only; printed at the end
std::atomic<u64> g_threadSink{0};

// A fixed seed gives each run the same points. The state is a plain global, so Rand belongs on the
// main thread.
u32 g_seed = 20261227;
// Linear congruential step that wraps modulo 2^32 through unsigned arithmetic. The low 8 bits are
// dropped because they repeat with short periods, which leaves 24 bits for the modulo. The result
// lies in 0 to n - 1, and n must be positive.
i32 Rand(i32 n) {
    g_seed = g_seed * 1664525u + 1013904223u;
    return static_cast<i32>((g_seed >> 8) % static_cast<u32>(n));
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Binds the calling thread to one core, wrapping round when there are fewer cores than asked for.
// hardware_concurrency may return 0, and the max with 1 keeps that from becoming a modulo by zero.
// The result is ignored, so a refused call leaves the thread unpinned.
void Pin(i32 core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core % std::max(1u, std::thread::hardware_concurrency()), &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

struct SStats {
    double median, lo, hi;
};
// Takes its own copy to sort, so the caller's order is kept. v must not be empty. With 21 values
// the median is index 10; with an even count it is the upper of the two middle ones.
SStats Stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// Calls per second: ours and the ceiling (each doing n calls per pass) alternate, each round repeating its
// passes for about 0.05 s (short rounds, so that both sides of a pair see the same load); the ratio line.
template <class A, class B>
void Compare(const char* label, u32 n, A&& ours, B&& ceiling) {
    // One untimed-for-output run of each side warms the caches and sets the pass count from their
    // average time. If ours takes 4 ms and the ceiling 6 ms, the average is 5 ms and each side
    // gets 10 passes per round. The floor of 1e-6 avoids a division by zero and caps the count at
    // 50000.
    double t0 = Now();
    ours();
    ceiling();
    const i32 passes = std::max(1, static_cast<i32>(0.05 / std::max(1e-6, (Now() - t0) / 2)));
    std::vector<double> a, b, r;
    for (i32 i = 0; i < kRounds; ++i) {
        t0 = Now();
        for (i32 k = 0; k < passes; ++k) ours();
        a.push_back(n * static_cast<double>(passes) / (Now() - t0));
        t0 = Now();
        for (i32 k = 0; k < passes; ++k) ceiling();
        b.push_back(n * static_cast<double>(passes) / (Now() - t0));
        // The ratio is formed within a round, from two neighbouring measurements, so a slow drift
        // of the machine's speed mostly cancels out. Its median therefore need not equal the ratio
        // of the two medians printed beside it.
        r.push_back(a.back() / b.back());
    }
    const SStats sa = Stats(a), sb = Stats(b), sr = Stats(r);
    std::printf("%s: ours %.0f/s (%.0f-%.0f), primitives %.0f/s (%.0f-%.0f), ratio %.3f (%.3f-%.3f)\n", label,
                sa.median, sa.lo, sa.hi, sb.median, sb.lo, sb.hi, sr.median, sr.lo, sr.hi);
    orvbench::PrintRatio(label, orvbench::Fmt("%.0f/s", sa.median), orvbench::Fmt("%.0f/s", sb.median), sr.median,
                         kTarget);
}

// Takes mesh coordinates, so a logic point has to pass kSizeY - y as z. Each wall is widened by
// 160 units on every side: the first one covers x from 12128 to 12959 and z from 864 to 7327. The
// bounds repeat the walls that main writes into the sample map and must change with them.
bool InWall(i32 x, i32 z) {
    return (x >= 12288 - 160 && x < 12800 + 160 && z >= 1024 - 160 && z < 7168 + 160) ||
           (x >= 28672 - 160 && x < 29184 + 160 && z >= 1024 - 160 && z < 7168 + 160);
}

// One navigation over the shared mesh with its own table of bodies (the rows z < 1024 and z > 7168 stay open).
struct SWorld {
    // Set by Make and given back by Free; there is no destructor, so a world that was made needs
    // its Free call.
    SNavigation* nav = nullptr;
    u32 table = 0;
    // The shapes are added and removed by the address of their element, so the vector must not be
    // resized between Make and Free.
    std::vector<SNavCollisionShape> bodies;
    SNavCollisionShape self;

    // Returns false, with the random state untouched, when the navigation cannot be created.
    // Otherwise it fills the table with kBodies capsules.
    bool Make(const std::string& path) {
        nav = static_cast<SNavigation*>(SCreateNavigation(path.c_str(), 1, nullptr));
        if (!nav) return false;
        table = nav->CreateObstacleTable(SLogicVectorBase(kSizeX, kSizeY, kSizeY));
        bodies.resize(kBodies);
        // The bodies come from a seed of their own, so every world holds the same 300 bodies and
        // the threads later solve the same problem as the main thread. Restoring the old seed
        // keeps main's sequence independent of how many worlds were made.
        u32 seed = g_seed;
        g_seed = 777;
        for (SNavCollisionShape& b : bodies) {
            i32 x = 0, z = 0;
            // Draws again until the body is clear of the widened walls. z runs from 1536 to 6655,
            // which keeps the bodies out of the open rows used by the ground moves.
            do {
                x = 256 + Rand(kSizeX - 512);
                z = 1536 + Rand(kSizeY - 3072);
            } while (InWall(x, z));
            b.type = SSHAPE_CAPSULE;
            b.a = 100;
            b.b = 64;
            // Logic y runs against mesh z, so mesh z 1536 becomes y 6656. Height is the third
            // component in logic units, not the second as in the mesh.
            b.pos = SLogicVectorBase(x, kSizeY - z, 1);
            nav->AddObstacleShape(table, &b);
        }
        g_seed = seed;
        return true;
    }
    // Builds the parameters for a query against this world's own table. They point at self, which
    // Make never adds to the table, so the world must stay in place while they are in use.
    SDCollisionPar Par() {
        SDCollisionPar par;
        par.selfShape = &self;
        par.tableId = static_cast<i32>(table);
        return par;
    }
    // Removal goes through nav, so the shapes have to be taken out before the navigation is
    // released. Requires a Make that succeeded.
    void Free() {
        for (SNavCollisionShape& b : bodies) nav->RemoveObstacleShape(&b);
        nav->Release();
    }
};

struct SPathQuery {
    SLogicVectorBase from, to;
};

// What FindPath asks of the mesh for one query, in mesh units, without the facade around it: the two
// nearest polygons, the polygon search, the straight path, a ground walk per stretch and, where a walk is
// blocked, the brick search with its every-seventh smoothing walks.
u32 RawPath(const SNMNavMesh& m, SNavigation& nav, SDCollisionPar& par, SDObstacleTable* table, const i32* s,
            const i32* e) {
    // Room for 1023 steps of three numbers each, about 12 KB, kept off the stack and separate for
    // each thread.
    static thread_local i32 records[1023 * 3];
    const i32 ext[3] = {128, 100, 128};
    i32 sn[3], en[3];
    const u32 a = m.FindNearestPoly(s, ext, 0xFFFF, sn), b = m.FindNearestPoly(e, ext, 0xFFFF, en);
    // A zero reference means that no polygon lies near that end, so there is nothing to search.
    if (!a || !b) return 0;
    u32 corridor[512];
    // The pool and queue are borrowed from the navigation, so no search memory is set up inside
    // the timed call.
    const i32 n = m.FindPath(a, b, sn, en, 0xFFFF, corridor, 512, nav.GetSearchPool(), nav.GetSearchQueue(), 0, nullptr);
    if (n <= 0) return 0;
    i32 goal[3] = {en[0], en[1], en[2]};
    // The corridor can end before the target polygon. The goal is then pulled onto the last
    // polygon reached, so that the straight path ends inside the corridor.
    if (corridor[n - 1] != b) m.ClosestPointOnPoly(corridor[n - 1], e, goal);
    i32 pts[64 * 3];
    u8 flags[64];
    u32 refs[64];
    const i32 np = m.FindStraightPath(sn, goal, corridor, n, pts, flags, refs, 64);
    i32 cur[3] = {s[0], s[1], s[2]};
    u32 out = 0;
    for (i32 k = 0; k < np; ++k) {
        const i32* p = pts + k * 3;
        SCollisionOutPar o;
        u32 steps = 0, type = 0;
        // A nonzero result is treated as having reached the corner p. x and z are then taken from
        // p, while the height comes from the last step record: brick 3 gives (3 << 5) + 16 = 112,
        // the middle of the brick.
        if (m.LineCheck2D(cur[0], cur[1], cur[2], p[0], p[2], 1023, par, o, steps, type, records, 0xFFFF, 3, table)) {
            cur[0] = p[0];
            cur[1] = (records[(steps - 1) * 3 + 1] << 5) + 16;
            cur[2] = p[2];
            ++out;
            continue;
        }
        u32 codes[512];
        const u32 c = m.FindLevelFathAccurate(cur, p, codes, 128, nav.GetBrickPool(), nav.GetBrickQueue(), par, o,
                                              0xFFFF, 3, table);
        // Fewer than two bricks make no stretch to walk. cur stays where it is, and the next
        // corner is tried from there.
        if (c < 2) continue;
        // The codes are offsets from the brick where the search began, so that brick is fixed
        // here, before cur moves.
        const i32 sb[3] = {cur[0] >> 5, cur[1] >> 5, cur[2] >> 5};
        i32 from[3] = {cur[0], cur[1], cur[2]};
        // Walks to every seventh brick and then to the last one. With c = 16 the targets are 7, 14
        // and 15. With c = 15 they are 7 and 14, and the next round finds j equal to i and stops
        // instead of walking to its own brick.
        for (u32 i = 0; i < c; i += 7) {
            const u32 j = std::min(i + 7, c - 1);
            if (j == i) break;
            const i32 to[3] = {((sb[0] + SNMBrickKeyX(codes[j])) << 5) + 16, ((sb[1] + SNMBrickKeyY(codes[j])) << 5) + 16,
                               ((sb[2] + SNMBrickKeyZ(codes[j])) << 5) + 16};
            // The result is not looked at: the walk is here for its cost, and from moves on to the
            // target either way.
            m.LineCheck2D(from[0], from[1], from[2], to[0], to[2], 1023, par, o, steps, type, records, 0xFFFF, 3, table);
            std::copy(to, to + 3, from);
        }
        // The next stretch starts at the centre of the last brick on the detour, not at the corner
        // p.
        std::copy(from, from + 3, cur);
        // The return value only feeds the sink. It mixes reached corners with detour bricks and is
        // not a point count comparable to FindPath's.
        out += c;
    }
    return out;
}

}  // namespace

int main() {
    if (!SNavInit(1 << 18)) return 1;
    // mkdtemp writes the generated name into this array, so it has to be writable, and dir points
    // into it.
    char dirTemplate[] = "/tmp/navfacade_benchXXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    const std::string path = std::string(dir) + "/bench.SNav";
    {
        navfile::SSampleMap s;
        s.sizeX = kSizeX;
        s.sizeY = kSizeY;
        s.walls.push_back({12288, 1024, 12800, 7168, 8});
        s.walls.push_back({28672, 1024, 29184, 7168, 8});
        const navfile::SSampleFiles f = navfile::SampleFiles(s);
        // The stream closes at the end of this block, which flushes the file before Make opens it.
        std::ofstream o(path, std::ios::binary);
        o.write(reinterpret_cast<const char*>(f.nav.data()), static_cast<std::streamsize>(f.nav.size()));
    }
    SWorld w;
    if (!w.Make(path)) {
        std::fprintf(stderr, "navfacade_bench: the sample mesh did not load\n");
        return 1;
    }
    SNavigation& nav = *w.nav;
    // Mesh and table are reached through w's navigation, so both references are used only until
    // w.Free.
    const SNMNavMesh& mesh = *nav.GetNavMesh();
    SDObstacleTable* table = nav.GetObstacleTable(static_cast<i32>(w.table));
    // Maps logic (x, y, z) to mesh (x, z + lift, kSizeY - y), clamped to the map. With lift 32,
    // (100, 8000, 40) becomes (100, 72, 192).
    auto toMesh = [](const SLogicVectorBase& p, i32 lift, i32* out) {
        out[0] = std::clamp(p.x, 0, kSizeX);
        out[1] = std::clamp(p.z + lift, 0, 2048);
        out[2] = std::clamp(kSizeY - p.y, 0, kSizeY);
    };

    // Line checks: segments of up to 2000 units at heights 40 to 300.
    std::vector<SLogicVectorBase> lines;
    // The same segments converted beforehand: two points in lines match six numbers here. The
    // ceiling thus pays nothing for conversion, and the ratio shows what the facade adds.
    std::vector<i32> lineMesh;
    for (i32 i = 0; i < 2048; ++i) {
        const SLogicVectorBase a(Rand(kSizeX), Rand(kSizeY), 40 + Rand(260));
        // Each axis moves by -2000 to 1999 and is clamped to the map, so segments near the edge
        // come out shorter.
        const SLogicVectorBase b(std::clamp(a.x + Rand(4000) - 2000, 0, kSizeX), std::clamp(a.y + Rand(4000) - 2000, 0, kSizeY),
                                 40 + Rand(260));
        lines.push_back(a);
        lines.push_back(b);
        i32 m[6];
        toMesh(a, 0, m);
        toMesh(b, 0, m + 3);
        lineMesh.insert(lineMesh.end(), m, m + 6);
    }
    SDCollisionPar par = w.Par();
    Compare(
        "LineCheck per second", 2048,
        [&] {
            SCollisionOutPar o;
            // Points are stored in pairs, so 4096 points make the 2048 calls given to Compare.
            // That count must follow the loop, or both printed rates are wrong.
            for (size_t i = 0; i < lines.size(); i += 2) g_sink += nav.LineCheck(lines[i], lines[i + 1], par, o, 3, 3);
        },
        [&] {
            SCollisionOutPar o;
            for (size_t i = 0; i < lineMesh.size(); i += 6)
                g_sink += mesh.LineCheck(&lineMesh[i], &lineMesh[i + 3], par, o, 3, 3, table);
        });

    // Position types: the brick above, then the own brick, static before dynamic.
    std::vector<SLogicVectorBase> spots;
    std::vector<i32> spotMesh;
    for (i32 i = 0; i < 32768; ++i) {
        const SLogicVectorBase p(Rand(kSizeX), Rand(kSizeY), Rand(300));
        spots.push_back(p);
        i32 m[6];
        // A lift of 32 is one brick, so the first three numbers address the brick above the point
        // and the last three its own brick.
        toMesh(p, 32, m);
        toMesh(p, 0, m + 3);
        spotMesh.insert(spotMesh.end(), m, m + 6);
    }
    Compare(
        "GetLogicPosType per second", 32768,
        [&] {
            SCollisionOutPar o;
            for (const SLogicVectorBase& p : spots) g_sink += nav.GetLogicPosType(p, par, o, 3, 3);
        },
        [&] {
            const SNavCollisionShape* hit = nullptr;
            for (size_t i = 0; i < spots.size(); ++i) {
                const SLogicVectorBase& p = spots[i];
                const i32* m = &spotMesh[i * 6];
                // Brick indices are units divided by 32. The static lookup takes units instead,
                // which is why the two kinds of call get different arguments.
                const u32 bx = static_cast<u32>(p.x) >> 5, bz = static_cast<u32>(kSizeY - p.y) >> 5;
                // 2 stands for a hit in the brick above, 1 for a hit in the own brick and 0 for
                // none. The first hit decides, so the later lookups are skipped just as in a chain
                // of early returns.
                u32 r = 0;
                if (mesh.GetCollionFlag(m[0], m[1], m[2]) & 3) r = 2;
                else if (mesh.GetDynamicBrickFlag(bx, static_cast<u32>(p.z + 32) >> 5, bz, par, hit, table) & 3) r = 2;
                else if (mesh.GetCollionFlag(m[3], m[4], m[5]) & 3) r = 1;
                else if (mesh.GetDynamicBrickFlag(bx, static_cast<u32>(p.z) >> 5, bz, par, hit, table) & 3) r = 1;
                g_sink += r;
            }
        });

    // Ground moves of 1023 bricks along the open rows.
    std::vector<SLogicVectorBase> walks;
    std::vector<i32> walkMesh;
    for (i32 i = 0; i < 32; ++i) {
        // The rows lie at z 100 to 850 and 7300 to 8050, on either side of the walls and clear of
        // the bodies, so nothing cuts the moves short.
        const i32 z = i < 16 ? 100 + i * 50 : 7300 + (i - 16) * 50;
        const SLogicVectorBase a(16 + Rand(2000), kSizeY - z, 1);
        // 1022 bricks further on plus the starting brick makes 1023, the step limit given to
        // LineCheck2D. The largest end x is 34719, still on the map.
        const SLogicVectorBase b(a.x + 1022 * 32, a.y, 1);
        walks.push_back(a);
        walks.push_back(b);
        i32 m[6];
        toMesh(a, 0, m);
        toMesh(b, 0, m + 3);
        walkMesh.insert(walkMesh.end(), m, m + 6);
    }
    {
        SCollisionOutPar o;
        SDCollisionPar p = w.Par();
        // A blocked move would end early and the rate would then describe short walks, so the
        // first row is tried before anything is timed.
        if (nav.GetGroundNextPos(walks[0], walks[1], p, 0, o, 3, 3) != 1) {
            std::fprintf(stderr, "navfacade_bench: the open row is not walkable\n");
            return 1;
        }
    }
    static i32 records[1023 * 3];
    Compare(
        "GetGroundNextPos of 1023 bricks per second", 32,
        [&] {
            SCollisionOutPar o;
            for (size_t i = 0; i < walks.size(); i += 2) {
                // Built anew for each move, and likewise in the other lambda, so both sides carry
                // the same cost.
                SDCollisionPar p = w.Par();
                g_sink += nav.GetGroundNextPos(walks[i], walks[i + 1], p, 0, o, 3, 3);
            }
        },
        [&] {
            SCollisionOutPar o;
            for (size_t i = 0; i < walkMesh.size(); i += 6) {
                SDCollisionPar p = w.Par();
                u32 steps = 0, type = 0;
                const i32* m = &walkMesh[i];
                // Only x and z of the target are passed. m[4] is left out because the walk finds
                // the ground height itself.
                g_sink += mesh.LineCheck2D(m[0], m[1], m[2], m[3], m[5], 1023, p, o, steps, type, records, 3, 3, table);
            }
        });

    // Paths across the bodies and round the walls.
    std::vector<SPathQuery> queries;
    std::vector<i32> queryMesh;
    u32 refined = 0;
    // Runs until 200 usable queries are found: both ends clear of the widened walls and a path of
    // at least two points.
    while (queries.size() < 200) {
        const SLogicVectorBase a(256 + Rand(kSizeX - 512), kSizeY - (1536 + Rand(kSizeY - 3072)), 1);
        const SLogicVectorBase b(std::clamp(a.x + Rand(8000) - 4000, 256, kSizeX - 256), kSizeY - (1536 + Rand(kSizeY - 3072)), 1);
        if (InWall(a.x, kSizeY - a.y) || InWall(b.x, kSizeY - b.y)) continue;
        SLogicVectorBase pts[64];
        u32 count = 0, plain = 0;
        SDCollisionPar p = w.Par();
        if (!nav.FindPath(a, b, 64, pts, count, nullptr, p, 65535, 0xFFFF, 0, 3) || count < 2) continue;
        // The same query without a point buffer gives the count to compare with. A path that has
        // more points with the buffer is counted as refined.
        nav.FindPath(a, b, 64, nullptr, plain, nullptr, p, 65535, 0xFFFF, 0, 3);
        refined += count > plain;
        queries.push_back({a, b});
        i32 m[6];
        toMesh(a, 0, m);
        toMesh(b, 0, m + 3);
        queryMesh.insert(queryMesh.end(), m, m + 6);
    }
    std::printf("paths: %u of %zu refined round bodies\n", refined, queries.size());
    Compare(
        "FindPath with refinement per second", static_cast<u32>(queries.size()),
        [&] {
            SLogicVectorBase pts[64];
            for (const SPathQuery& q : queries) {
                u32 count = 0;
                SDCollisionPar p = w.Par();
                g_sink += nav.FindPath(q.from, q.to, 64, pts, count, nullptr, p, 65535, 0xFFFF, 0, 3) + count;
            }
        },
        [&] {
            for (size_t i = 0; i < queryMesh.size(); i += 6) {
                SDCollisionPar p = w.Par();
                g_sink += RawPath(mesh, nav, p, table, &queryMesh[i], &queryMesh[i + 3]);
            }
        });

    // Scaling: every thread its own navigation and table over the shared mesh.
    const i32 maxThreads = std::min<i32>(6, std::max(1u, std::thread::hardware_concurrency()));
    // Sized once and filled on the main thread, since Make uses the shared random state. The
    // loading also stays outside the timed part.
    std::vector<SWorld> worlds(maxThreads);
    for (SWorld& x : worlds) {
        if (!x.Make(path)) return 1;
    }
    double one = 0;
    for (i32 threads = 1; threads <= maxThreads; ++threads) {
        std::vector<double> rates;
        for (i32 round = 0; round < 5; ++round) {
            // Start gate: each thread pins itself and reports ready, and main opens the gate once
            // all have. Thread creation is left out of the times and the loads overlap from the
            // start.
            std::atomic<i32> ready{0};
            std::atomic<bool> go{false};
            std::vector<double> per(threads);
            std::vector<std::thread> ts;
            for (i32 t = 0; t < threads; ++t) {
                // t is copied because the loop changes it while threads start. The rest may be
                // taken by reference, as the threads are joined before the round's variables go
                // away.
                ts.emplace_back([&, t] {
                    Pin(t);
                    SWorld& mine = worlds[t];
                    SLogicVectorBase pts[64];
                    // Summed locally and added to the shared atomic after the clock is read, so
                    // the threads do not contend for it while timed.
                    u64 local = 0;
                    ready.fetch_add(1);
                    while (!go.load()) std::this_thread::yield();
                    const double t0 = Now();
                    for (i32 rep = 0; rep < kThreadPasses; ++rep) {
                        for (const SPathQuery& q : queries) {
                            u32 count = 0;
                            SDCollisionPar p = mine.Par();
                            local += mine.nav->FindPath(q.from, q.to, 64, pts, count, nullptr, p, 65535, 0xFFFF, 0, 3);
                        }
                    }
                    // Each thread writes only its own slot, and main reads the slots after the
                    // joins, so no lock is needed.
                    per[t] = kThreadPasses * queries.size() / (Now() - t0);
                    g_threadSink.fetch_add(local);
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
        // The one-thread median is the base for all later lines, so the loop has to begin with one
        // thread.
        if (threads == 1) one = s.median;
        std::printf("FindPath threads %d: %.0f queries/s (%.0f-%.0f), scaling %.2f of %d\n", threads, s.median, s.lo,
                    s.hi, s.median / one, threads);
        // Compares with perfect scaling: if one thread does 1000/s and four do 3600/s, the scaling
        // is 3.60 and the ratio 0.90.
        if (threads > 1)
            orvbench::PrintRatio(orvbench::Fmt("FindPath %d threads over %d x one", threads, threads),
                                 orvbench::Fmt("%.0f/s", s.median), orvbench::Fmt("%.0f/s", one * threads),
                                 s.median / (one * threads));
    }
    std::printf("(sink %llu)\n", static_cast<unsigned long long>((g_sink + g_threadSink.load()) & 0xFF));
    // The worlds go first, then the file, then the directory, which rmdir removes only when empty.
    // SNavUnInit comes after every navigation is released.
    for (SWorld& x : worlds) x.Free();
    w.Free();
    std::remove(path.c_str());
    rmdir(dir);
    SNavUnInit();
    return 0;
}
