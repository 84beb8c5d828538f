// A game client in a world, black-box: the test client logs in through the gate of the server binary, enters the
// world and reads the world's batches; the server runs on a private database whose general log shows every call
// the worlds make.
#include <algorithm>
#include <cstring>
#include <set>

#include "tests/center/login/world_server.h"
#include "tests/support/general_log_db.h"

namespace orvtest {
namespace {

// Script calls a client makes (message 0): "An" and "Rn" answer with one client script call carrying n bytes of
// repeated or scrambled text; "Flag" sets new-role flag 64.
const char* const kGate =
    "C2SGate = C2SGate or {}\n"
    "local function scrambled(n)\n"
    "  local t, x = {}, 12345\n"
    "  for i = 1, n do x = (x * 69069 + 1) % 4294967296; t[i] = string.char(33 + math.floor(x / 65536) % 94) end\n"
    "  return table.concat(t)\n"
    "end\n"
    "for n = 0, 400 do\n"
    "  C2SGate['A' .. n] = function(p) p:ShowGameVS(0, string.rep('a', n), '', 0, 0, '', '') end\n"
    "  C2SGate['R' .. n] = function(p) p:ShowGameVS(0, scrambled(n), '', 0, 0, '', '') end\n"
    "end\n"
    "function C2SGate.Flag(p) p:ChgNewRoleFlags(64, 1) end\n";

// Client message 0: the function name in bytes 1..32, no values.
std::vector<u8> Rpc(const std::string& name) {
    std::vector<u8> b(33, 0);
    std::memcpy(&b[1], name.data(), std::min<size_t>(name.size(), 31));
    return b;
}

u32 Get32(const std::vector<u8>& b, size_t at) {
    u32 v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

bool Contains(const std::vector<u8>& b, const std::string& text) {
    return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
}

// One call of the general log: the connection it came on and its text.
struct Call {
    std::string thread;
    std::string text;
    bool Is(const std::string& proc) const { return text.compare(0, 5 + proc.size() + 2, "CALL " + proc + " (") == 0; }
};

class WorldClient : public GeneralLogDb {
protected:
    void SetUp() override {
        GeneralLogDb::SetUp();
        server.c2sScript = kGate;
        // The batching cases count the bytes of their own answers: no monster traffic beside them.
        server.spawns = false;
        std::string why;
        ASSERT_TRUE(server.Start(&why, &db_->config())) << why;
        player = std::make_unique<Player>(server);
        static int n = 0;
        role = "wc" + std::to_string(getpid() % 100000) + "x" + std::to_string(++n);
    }

    // Logs in and creates the role; the connection, in the game.
    u32 EnterNew() {
        i32 c = player->Login(role);
        EXPECT_GE(c, 0);
        if (c < 0) return 0;
        const u32 conn = static_cast<u32>(c);
        EXPECT_EQ(player->State(c).list.count, 0u);
        const SLoginMsg* cur = player->Enter(conn, SBuildCreateRoleRequest(1, 0, 1, 2, 3, role));
        EXPECT_NE(cur, nullptr) << server.RunningLog();
        // An echo answered means the player is in the game (attached), so its logout saves it.
        const std::vector<u8> echo = {1, 7, 7, 7, 7};
        player->Send(conn, echo);
        EXPECT_NE(Wait(conn, [&](const SLoginMsg& m) { return m.bytes == echo; }), nullptr);
        return conn;
    }

    // Relogs as soon as the center lets the account in, selects the role and waits for the world.
    i32 Reenter() {
        i32 c = player->Relog(role, 30000, nullptr);
        if (c < 0 || player->State(c).list.count != 1) return -1;
        return player->Enter(static_cast<u32>(c), SBuildSelectRoleRequest(role)) ? c : -1;
    }

    // The message of conn matching, waited for.
    template <class F>
    const SLoginMsg* Wait(u32 conn, F match) { return player->Wait(conn, match); }

    // Every stored-procedure call naming this role or its UUID (the house's load asks by UUID), in the order
    // the log holds them.
    std::vector<Call> Calls() {
        std::vector<Call> calls;
        MYSQL* m = Admin("binary");
        if (!m) return calls;
        std::string uuid = "'?'";
        if (mysql_query(m, ("SELECT uuid FROM `" + db_->config().dataDb + "`.role WHERE name = '" + role + "'").c_str()) == 0) {
            if (MYSQL_RES* res = mysql_store_result(m)) {
                if (MYSQL_ROW row = mysql_fetch_row(res)) uuid = std::string("'") + (row[0] ? row[0] : "?") + "'";
                mysql_free_result(res);
            }
        }
        if (mysql_query(m, "SELECT thread_id, CONVERT(argument USING binary) FROM mysql.general_log "
                           "WHERE command_type = 'Query'") == 0) {
            if (MYSQL_RES* res = mysql_store_result(m)) {
                const std::string quoted = "'" + role + "'";
                while (MYSQL_ROW row = mysql_fetch_row(res)) {
                    unsigned long* len = mysql_fetch_lengths(res);
                    std::string t(row[1], len[1]);
                    if (t.compare(0, 5, "CALL ") == 0 &&
                        (t.find(quoted) != std::string::npos || t.find(uuid) != std::string::npos))
                        calls.push_back({row[0], t});
                }
                mysql_free_result(res);
            }
        }
        mysql_close(m);
        return calls;
    }

    bool Sql(const std::string& text) {
        MYSQL* m = Admin();
        if (!m) return false;
        bool ok = mysql_select_db(m, db_->config().dataDb.c_str()) == 0 && mysql_query(m, text.c_str()) == 0;
        mysql_close(m);
        return ok;
    }

    BotServer server;
    std::unique_ptr<Player> player;
    std::string role;
};

TEST_F(WorldClient, EntryEchoBatchesByContentAndSizeAndTheReadBudget) {
    const u32 conn = EnterNew();
    ASSERT_FALSE(HasFailure());

    // The current-player message is the world's first, 77 bytes: id, UUID text, name, the flag and the time.
    const SLoginState& st = player->State(static_cast<i32>(conn));
    auto first = std::find_if(st.messages.begin(), st.messages.end(),
                              [](const SLoginMsg& m) { return m.kind == SLoginMsg::kOther; });
    ASSERT_NE(first, st.messages.end());
    const std::vector<u8>& cur = first->bytes;
    ASSERT_EQ(cur.size(), 77u);
    EXPECT_EQ(cur[0], 4);
    EXPECT_NE(Get32(cur, 1), 0u);
    EXPECT_NE(cur[5], 0);
    EXPECT_EQ(cur[54], 0);
    EXPECT_EQ(CurPlayerName(*first), role);
    EXPECT_EQ(cur[71], 0);
    EXPECT_LE(cur[72], 1);
    const i64 now = time(nullptr);
    EXPECT_LE(std::llabs(static_cast<i64>(Get32(cur, 73)) - now), 60);

    // The echo comes back through the world.
    const std::vector<u8> echo = {1, 0xAA, 0xBB, 0xCC, 0xDD};
    ASSERT_TRUE(player->Send(conn, echo));
    const SLoginMsg* back = Wait(conn, [&](const SLoginMsg& m) { return m.bytes == echo; });
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->batch, 0);

    // How long a script call of n text bytes is: measured once, then batches of 127 and 128 bytes are made.
    auto call = [&](char kind, u32 n) -> const SLoginMsg* {
        player->Mutable(conn).messages.clear();
        if (!player->Send(conn, Rpc(kind + std::to_string(n)))) return nullptr;
        const std::string text = kind == 'A' ? std::string(n, 'a') : std::string();
        return Wait(conn, [&](const SLoginMsg& m) {
            return m.bytes.size() > n && (kind != 'A' || Contains(m.bytes, text)) && m.bytes[0] != 1 && m.bytes[0] != 19;
        });
    };
    // Other traffic of the fresh role (its first task steps, its skills and ride) can share a batch with an
    // answer; a round in which any answer did not come alone is measured again.
    std::string why;
    auto round = [&]() -> bool {
        const SLoginMsg* probe = call('A', 40);
        if (!probe) return why = "no probe answer", false;
        const u32 base = static_cast<u32>(probe->bytes.size()) - 40;
        if (base >= 123u || probe->batch != 1 || probe->packetBytes != 2 + 2 + base + 40)
            return why = "probe shared its packet", false;
        const u32 n127 = 123 - base;  // 2 header bytes, 2 length bytes and the message: 127
        struct Case {
            char kind;
            u32 n;
            u8 batch;
            u32 packet;  // body bytes of the packet, 0: not checked (compressed)
        } cases[] = {
            {'A', n127, 1, 127},      // plain up to 127 bytes
            {'A', n127 + 1, 2, 0},    // compressed from 128 when it shrinks
            {'R', n127 + 1, 1, 128},  // scrambled text does not shrink: plain
            {'A', 300, 2, 0},
        };
        for (const Case& c : cases) {
            const SLoginMsg* m = call(c.kind, c.n);
            const std::string at = std::string(1, c.kind) + std::to_string(c.n);
            if (!m) return why = at + ": no answer", false;
            if (m->bytes.size() != base + c.n) return why = at + ": size " + std::to_string(m->bytes.size()), false;
            if (m->batch != c.batch) return why = at + ": batch " + std::to_string(m->batch), false;
            if (c.packet ? m->packetBytes != c.packet : m->packetBytes >= 2 + 2 + base + c.n)
                return why = at + ": packet " + std::to_string(m->packetBytes), false;
        }
        return true;
    };
    bool ok = false;
    for (int attempt = 0; attempt < 4 && !ok; ++attempt) ok = round();
    EXPECT_TRUE(ok) << why;

    // 200 packets at once: the world dispatches at most 56 a second, so the last echo cannot come back before
    // three more second marks have passed (3 x 56 < 200); every echo comes back, in order.
    player->Mutable(conn).messages.clear();
    const auto t0 = std::chrono::steady_clock::now();
    for (u32 i = 0; i < 200; ++i) {
        std::vector<u8> e = {1, 0, 0, 0, 0};
        std::memcpy(&e[1], &i, 4);
        ASSERT_TRUE(player->Send(conn, e));
    }
    const SLoginMsg* last = Wait(conn, [&](const SLoginMsg& m) {
        return m.bytes.size() == 5 && m.bytes[0] == 1 && Get32(m.bytes, 1) == 199;
    });
    ASSERT_NE(last, nullptr);
    const double spanS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(spanS, 1.9);
    std::vector<u32> seqs;
    for (const SLoginMsg& m : player->State(static_cast<i32>(conn)).messages)
        if (m.bytes.size() == 5 && m.bytes[0] == 1) seqs.push_back(Get32(m.bytes, 1));
    ASSERT_EQ(seqs.size(), 200u);
    for (u32 i = 0; i < 200; ++i) EXPECT_EQ(seqs[i], i);
}

TEST_F(WorldClient, AWrongPacketKicksWithItsFinalSaveOfferedLastAndTheValuesComeBack) {
    const u32 conn = EnterNew();
    ASSERT_FALSE(HasFailure());

    // Played: new-role flag 64, mirrored to the client (attribute 2).
    ASSERT_TRUE(player->Send(conn, Rpc("Flag")));
    ASSERT_NE(Wait(conn, [](const SLoginMsg& m) {
                  return m.bytes.size() == 6 && m.bytes[0] == 19 && m.bytes[1] == 2 && (Get32(m.bytes, 2) & 64);
              }),
              nullptr);

    // Byte 22 is no client message: [09 00] on its own, and the player logs out.
    ASSERT_TRUE(player->Send(conn, {22}));
    const SLoginMsg* kick = Wait(conn, [](const SLoginMsg& m) { return m.bytes == std::vector<u8>{9, 0}; });
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->batch, 0);
    EXPECT_EQ(kick->packetBytes, 2u);
    player->Close(conn);

    // The relog waits for the account; the base information carries the flag back.
    i32 again = Reenter();
    ASSERT_GE(again, 0) << server.RunningLog();
    const SLoginMsg* info = Wait(static_cast<u32>(again), [](const SLoginMsg& m) { return m.bytes.size() == 62 && m.bytes[0] == 5; });
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Get32(info->bytes, 17) & 64, 64u);
    player->Close(static_cast<u32>(again));

    // The first stay's calls on its world's connection: the base row (which carries the skill and status lists),
    // exactly five loads, and at logout every block's write with Offline after them, the last call.
    std::vector<Call> calls = Calls();
    auto base = std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.Is("GetRoleBaseData"); });
    ASSERT_NE(base, calls.end());
    std::vector<Call> world;
    for (auto it = base; it != calls.end(); ++it) {
        if (it->thread != base->thread) continue;
        world.push_back(*it);
        if (it->Is("Offline")) break;
    }
    ASSERT_GE(world.size(), 7u);
    ASSERT_TRUE(world.back().Is("Offline")) << world.back().text;
    const char* loads[] = {"GetRoleData", "GetRoleData", "GetStarData", "GetRoleHouse", "GetTreasureHis"};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(world[1 + i].Is(loads[i])) << world[1 + i].text;
    EXPECT_NE(world[1].text.find("'ItemList'"), std::string::npos);
    EXPECT_NE(world[2].text.find("'TaskList'"), std::string::npos);
    EXPECT_FALSE(world[6].Is("GetRoleData") || world[6].Is("GetRoleBaseData")) << world[6].text;
    std::set<std::string> written;
    for (const Call& c : world) {
        for (const char* p : {"SetRoleBaseData", "SetStarData", "SetRoleTopData", "SetRoleAttrData"})
            if (c.Is(p)) written.insert(p);
        if (c.Is("SetRoleData")) {
            size_t a = c.text.find("','") + 3, b = c.text.find('\'', a);
            written.insert(c.text.substr(a, b - a));
        }
    }
    // Blocks 16 to 18 have no call of their own at logout: the final base row carries their values (the flag
    // came back through it). The item list writes its suits and figure beside its items.
    const std::set<std::string> blocks = {"SetRoleBaseData", "SkillList",  "Ride",       "ItemList", "EquipSuit",
                                          "Figure",          "TaskList",   "StatusList", "Achievement", "Title",
                                          "Creature",        "Talent",     "InstLimit",  "SetStarData", "CommonList",
                                          "PrayData"};
    EXPECT_EQ(written, blocks);
}

TEST_F(WorldClient, AMalformedAchievementBlobFailsTheLoadWithKick4) {
    const u32 conn = EnterNew();
    ASSERT_FALSE(HasFailure());
    player->Close(conn);
    // Stored while the role is offline: an achievement record of 2 bytes.
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::vector<Call> calls = Calls();
            return std::any_of(calls.begin(), calls.end(), [](const Call& k) { return k.Is("Offline"); });
        },
        30000));
    ASSERT_TRUE(Sql("REPLACE INTO role_data (name, data_key, data) VALUES ('" + role + "', 'Achievement', X'0100')"));
    i32 c = player->Relog(role, 30000, nullptr);
    ASSERT_GE(c, 0);
    ASSERT_EQ(player->State(c).list.count, 1u);
    player->Mutable(static_cast<u32>(c)).messages.clear();
    ASSERT_TRUE(player->Send(static_cast<u32>(c), SBuildSelectRoleRequest(role)));
    const SLoginMsg* kick = Wait(static_cast<u32>(c), [](const SLoginMsg& m) { return m.bytes == std::vector<u8>{9, 4}; });
    ASSERT_NE(kick, nullptr) << server.RunningLog();
    // Without a bridge the world's line of the failure reaches the center's running log.
    EXPECT_TRUE(WaitUntil([&] { return server.RunningLog().find(role + " Data Load failed DataId:") != std::string::npos; },
                          10000))
        << server.RunningLog();
}

}  // namespace
}  // namespace orvtest
