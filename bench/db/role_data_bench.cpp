// A player's "ItemList" block of 530 items (253362 bytes) stored and read back through the role-data
// procedures (SetRoleData, then GetRoleData) on our procedure slot, beside the same two calls written as
// text (the blob hex-encoded) on a raw client connection, against one private server in the same run.
// Prints our speed over the raw client's (median of rounds; target: 1.3 times the raw time or less, printed
// as 0.77 or more).
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "db/db_service.h"
#include "platform/thread.h"
#include "tests/support/db_support.h"

namespace {

constexpr u32 kBlob = 22 + 478 * 530;
const int kRounds = orvbench::Few(7);
const int kReps = orvbench::Few(20, 2);
constexpr char kRole[] = "BenchRole";
constexpr char kKey[] = "ItemList";

orvtest::PrivateDb* g_db = nullptr;
SMySQLService* g_service = nullptr;
IProcedure* g_proc = nullptr;
MYSQL* g_raw = nullptr;
std::vector<u8> g_blob(kBlob);
volatile u64 g_sink;

bool SetUp() {
    g_db = new orvtest::PrivateDb;
    if (!g_db->Start()) {
        std::fprintf(stderr, "role_data_bench: could not start a private database instance\n");
        return false;
    }
    const orvtest::DbConfig& c = g_db->config();
    g_service = new SMySQLService;
    // Room for the hex-encoded blob and the answer.
    g_proc = g_service->AllocateProcedure(c.host.c_str(), c.user.c_str(), c.password.c_str(), c.dataDb.c_str(),
                                          c.port, 4 * kBlob, 20, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!g_proc) return false;
    g_raw = mysql_init(nullptr);
    if (!g_raw || !mysql_real_connect(g_raw, c.host.c_str(), c.user.c_str(), c.password.c_str(), c.dataDb.c_str(),
                                      c.port, nullptr, CLIENT_MULTI_STATEMENTS))
        return false;
    mysql_set_character_set(g_raw, "binary");
    for (u32 i = 0; i < kBlob; ++i) g_blob[i] = static_cast<u8>(i * 131 + (i >> 8));
    return true;
}

void TearDown() {
    if (g_raw) mysql_close(g_raw);
    g_raw = nullptr;
    if (g_service) g_service->Close();
    delete g_service;
    delete g_db;
}

// One finished call on our slot (the answer is the slot's until its next one); the length of column 0 of its first row (0 without one), -1 on failure.
long long Call(bool set) {
    IProcArgs* a = g_proc->GetArgsInterface();
    if (!a->Begin(set ? "SetRoleData" : "GetRoleData") || !a->Push(kRole) || !a->Push(kKey)) return -1;
    if (set && !a->Push(SBinary{g_blob.data(), kBlob})) return -1;
    if (!a->End(nullptr, 0) || !g_proc->CallProcedure()) return -1;
    IProcResult* r = nullptr;
    while (!(r = g_proc->GetResult())) SThreadYield();
    long long len = r->GetExeCode() != 0 ? -1 : 0;
    if (len == 0 && r->GetRowCount() > 0) {
        const unsigned char* d = nullptr;
        len = r->GetData(0, 0, d);
    }
    return len;
}

long long Ours() {
    if (Call(true) < 0) return -1;
    return Call(false);
}

// The same two calls as text on the raw connection; the length of the block read back, -1 on failure.
long long Raw(const std::string& setText, const std::string& getText) {
    long long len = -1;
    for (const std::string* text : {&setText, &getText}) {
        if (mysql_real_query(g_raw, text->data(), text->size()) != 0) {
            std::fprintf(stderr, "role_data_bench: raw query failed with %u\n", mysql_errno(g_raw));
            return -1;
        }
        do {
            MYSQL_RES* res = mysql_store_result(g_raw);
            if (!res) continue;
            if (text == &getText && len < 0) {
                MYSQL_ROW row = mysql_fetch_row(res);
                unsigned long* lengths = row ? mysql_fetch_lengths(res) : nullptr;
                if (lengths && mysql_num_fields(res) > 0) len = static_cast<long long>(lengths[0]);
            }
            mysql_free_result(res);
        } while (mysql_next_result(g_raw) == 0);
    }
    return len;
}

}  // namespace

int main() {
    if (!SetUp()) {
        TearDown();
        return 1;
    }
    std::string hex(2 * kBlob + 1, '\0');
    hex.resize(mysql_hex_string(hex.data(), reinterpret_cast<const char*>(g_blob.data()), kBlob));
    const std::string setText =
        std::string("CALL SetRoleData('") + kRole + "','" + kKey + "',0x" + hex + ");SELECT @result";
    const std::string getText = std::string("CALL GetRoleData('") + kRole + "','" + kKey + "');SELECT @result";
    if (Ours() != kBlob || Raw(setText, getText) != kBlob) {
        std::fprintf(stderr, "role_data_bench: the block did not come back whole\n");
        TearDown();
        return 1;
    }
    // Rounds alternate ours and raw so that a busy machine slows both alike.
    std::vector<double> ours, raw;
    for (int r = 0; r < kRounds; ++r) {
        double a = orvbench::NowNs();
        for (int i = 0; i < kReps; ++i) g_sink = static_cast<u64>(Ours());
        ours.push_back((orvbench::NowNs() - a) / kReps);
        a = orvbench::NowNs();
        for (int i = 0; i < kReps; ++i) g_sink = static_cast<u64>(Raw(setText, getText));
        raw.push_back((orvbench::NowNs() - a) / kReps);
    }
    const double o = orvbench::Median(ours), w = orvbench::Median(raw);
    orvbench::PrintRatio(orvbench::Fmt("ItemList block of %u bytes stored and read back", kBlob),
                         orvbench::Fmt("%.0f us (spread %.0f)", o / 1e3, orvbench::Spread(ours) / 1e3),
                         orvbench::Fmt("%.0f us raw client (spread %.0f)", w / 1e3, orvbench::Spread(raw) / 1e3),
                         w / o, 1.0 / 1.3);
    TearDown();
    return 0;
}
