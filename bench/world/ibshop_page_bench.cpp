// The premium shop's fullest page: 108 rows of a procedure result turned into 358-byte records (38,664 bytes
// and the header) and compressed into [131][0], beside the raw compressor on the same inner bytes. Prints the
// speed of ours over the compressor's alone (median of rounds, with the spread).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "compress/compressor.h"
#include "compress/mlzocompressor.h"
#include "db/db_datatable.h"
#include "world/item/wplayer_ibshop.h"

namespace {

const int kRounds = orvbench::Few(9);
const int kReps = orvbench::Few(300, 2);
constexpr u32 kRows = 108;

int Fail(int step) {
    std::fprintf(stderr, "shop page bench: set-up step %d failed\n", step);
    return 1;
}

}  // namespace

int main() {
    // A result as the database worker builds it: 25 text cells a row, names and descriptions that vary.
    std::vector<u8> table(1 << 20);
    SDataTable r;
    if (!r.Init(table.data(), static_cast<u32>(table.size())) || !r.SetRowColCount(kRows, 25)) return Fail(1);
    r.SetRetCode(500);
    for (u32 row = 0; row < kRows; ++row) {
        for (u32 col = 0; col < 25; ++col) {
            std::string v;
            if (col == 1) v = "Shop goods number " + std::to_string(row);
            else if (col == 23) v = "icon_" + std::to_string(row % 17);
            else if (col == 24) v = "A description of goods " + std::to_string(row) + ", a little longer than its name.";
            else if (col == 12) v = row % 3 ? "0" : "4102444800";
            else v = std::to_string((row * 31 + col * 7) % 1000);
            if (!r.AppendData(row, col, v.data(), static_cast<u32>(v.size()))) return Fail(2);
        }
    }
    ICompressor* lzo = SCreateMiniLzoCompressor();
    if (!lzo) return Fail(3);
    std::vector<u8> inner(64 * 1024), packed(16 * 1024), raw(64 * 1024);
    const u32 n = SWPlayerIBShopAgent::BuildShopPage(&r, 1, kRows, 0, 1, inner.data(), static_cast<u32>(inner.size()));
    if (n != 9 + kRows * SWPlayerIBShopAgent::kRecordSize) return Fail(4);
    const u32 m = SWPlayerIBShopAgent::PackShopPage(lzo, inner.data(), n, packed.data(), static_cast<u32>(packed.size()));
    if (m == 0) return Fail(5);

    const orvbench::STimes ours = orvbench::Rounds([&] {
        const u32 len = SWPlayerIBShopAgent::BuildShopPage(&r, 1, kRows, 0, 1, inner.data(),
                                                           static_cast<u32>(inner.size()));
        if (!SWPlayerIBShopAgent::PackShopPage(lzo, inner.data(), len, packed.data(), static_cast<u32>(packed.size())))
            std::exit(1);
        asm volatile("" ::"r"(packed.data()) : "memory");
    }, kReps, kRounds);
    const orvbench::STimes ceiling = orvbench::Rounds([&] {
        u32 out = static_cast<u32>(raw.size());
        if (!lzo->Compress(raw.data(), out, inner.data(), n, 0)) std::exit(1);
        asm volatile("" ::"r"(raw.data()) : "memory");
    }, kReps, kRounds);
    // Speed form of "within 1.5 times the compressor's time".
    orvbench::PrintRatio(orvbench::Fmt("Shop page [131][0], %u rows (%u bytes, %u compressed)", kRows, n, m - 2),
                         orvbench::Fmt("%.0f ns (spread %.0f)", ours.median, ours.spread),
                         orvbench::Fmt("%.0f ns raw compress (spread %.0f)", ceiling.median, ceiling.spread),
                         ceiling.median / ours.median, 1.0 / 1.5);
    lzo->Release();
    return 0;
}
