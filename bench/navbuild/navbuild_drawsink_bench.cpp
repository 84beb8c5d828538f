// Triangle vertices per second into the drawing sink (through its virtual float Vertex slot: transform, kind
// switch, chunk search) against std::vector<SNavDBVertex>::push_back of the same, already transformed, vertices
// into a fresh vector, in the same run. Each round is one frame: the sink starts with its stores emptied, as
// the editor leaves it. Rounds alternate; prints the median of the rounds' ratios and their spread.
#include <malloc.h>

#include <cstdio>
#include <vector>

#include "bench/navbuild/navbuild_bench_scene.h"
#include "bench/support/bench_line.h"
#include "nav/navtilemath.h"
#include "navbuild/navdebugdraw.h"

namespace {

long long g_keep = 0;  // printed, so the work is kept

}  // namespace

int main() {
    // Both sides free megabytes each round; without this the allocator hands pages back to the system, and
    // whichever side last left a block alive decides who pays the page faults of the next round.
    mallopt(M_MMAP_THRESHOLD, 1 << 28);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    constexpr int kVerts = 300000;
    std::vector<float> pos(kVerts * 3);
    std::vector<unsigned int> col(kVerts);
    for (int i = 0; i < kVerts; ++i) {
        pos[i * 3] = static_cast<float>(i % 977) * 0.37f;
        pos[i * 3 + 1] = static_cast<float>(i % 13) * 0.2f;
        pos[i * 3 + 2] = static_cast<float>(i / 977) * 0.41f;
        col[i] = 0xFF000000u | static_cast<unsigned int>(i);
    }
    std::vector<SNavDBVertex> same(kVerts);
    for (int i = 0; i < kVerts; ++i) {
        same[i] = {pos[i * 3] * g_fScale, pos[i * 3 + 1] * g_fScale, pos[i * 3 + 2] * g_fScale, col[i]};
    }

    SDDDebugDraw sink;
    // Drawing code reaches the sink through its slots; the volatile read keeps the compiler from seeing the type.
    SDDDebugDraw* volatile holder = &sink;
    SDDDebugDraw* dd = holder;
    auto ours = [&] {
        sink.m_triChunks.clear();
        dd->Begin(SDD_PRIM_TRIS, 1.0f);
        for (int i = 0; i < kVerts; ++i) dd->Vertex(&pos[i * 3], col[i]);
        dd->End();
        g_keep += static_cast<long long>(sink.m_triChunks[0].size());
    };
    auto plain = [&] {
        std::vector<SNavDBVertex> v;
        for (int i = 0; i < kVerts; ++i) v.push_back(same[i]);
        g_keep += static_cast<long long>(v.size());
    };
    const navbbench::SStat st = navbbench::Compare(ours, plain, 20, 20);
    orvbench::PrintRatio("triangle vertices into the drawing sink (vs vector push_back of the same vertices)",
                         orvbench::Fmt("%.3g vertices/s", kVerts / st.ours),
                         orvbench::Fmt("%.3g vertices/s", kVerts / st.ceiling), st.ratio, 0.5);
    std::printf("  spread %.3f .. %.3f\n(checksum %lld)\n", st.lo, st.hi, g_keep);
    return 0;
}
