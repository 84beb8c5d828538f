// Rankings through the server binary on the sample run, as players see them: a role that leads the bannered
// level ranking is announced to every client when it logs in; its client opens that ranking and gets the
// cached places in order and its own place, and a second request at once is refused as too fast; after it
// logs out its level is in the point table.
#include <mysql.h>

#include <cstring>
#include <memory>
#include <thread>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

// Statements on the data database; false with the error in *why when one fails.
bool Sql(const DbConfig& db, const std::string& text, std::string* why = nullptr, std::string* value = nullptr) {
    MYSQL* m = mysql_init(nullptr);
    bool ok = mysql_real_connect(m, db.host.c_str(), db.user.c_str(), db.password.c_str(), db.dataDb.c_str(), db.port,
                                 db.socket.empty() ? nullptr : db.socket.c_str(), 0) &&
              mysql_query(m, text.c_str()) == 0;
    if (!ok && why) *why = mysql_error(m);
    if (ok) {
        if (MYSQL_RES* r = mysql_store_result(m)) {
            MYSQL_ROW row = mysql_fetch_row(r);
            if (value && row && row[0]) *value = row[0];
            mysql_free_result(r);
        }
    }
    mysql_close(m);
    return ok;
}

constexpr u32 kLevelList = 1, kLevelScore = 6;

TEST(SampleRank, TheLeaderIsAnnouncedAtLoginAndItsClientGetsTheRankingWithItsOwnPlace) {
    SampleServer s;
    ASSERT_EQ(s.Start("rank", {}, 0,
                      [](const DbConfig& db) {
                          return Sql(db, "INSERT INTO point_rank (point_id, position, key_uuid, role_name, "
                                         "league_name, value, profession, level, extra) VALUES "
                                         "(6, 1, 'u-lead', 'Leader', '', 90, 0, 90, 0), "
                                         "(6, 2, 'u-second', 'Second', 'Wolves', 80, 1, 80, 0), "
                                         "(6, 3, 'u-third', 'Third', '', 70, 2, 70, 0)");
                      }),
              "");
    auto watcher = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(watcher->Enter("watcher", "Watcher")) << watcher->Describe() << s.server.RunningLog();
    auto leader = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(leader->Enter("leader", "Leader")) << leader->Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done, int rounds = 500) {
        for (int i = 0; i < rounds && !done(); ++i) {
            watcher->Until([] { return false; }, 20);
            if (leader) leader->Until([] { return false; }, 20);
        }
        return done();
    };
    // The announcement: string 2507 with the list, the label and the leader's link.
    auto announced = [](SampleClient& c) {
        for (const SLoginMsg& m : c.State().messages) {
            if (m.bytes.size() < 16 || m.bytes[0] != 0x7C || m.bytes[1] != 0) continue;
            u32 id = 0;
            std::memcpy(&id, &m.bytes[4], 4);
            const std::string body(m.bytes.begin(), m.bytes.end());
            if (id == 2507 && body.find("Level") != std::string::npos && body.find("Leader") != std::string::npos)
                return true;
        }
        return false;
    };
    auto chats = [](SampleClient& c) {
        std::string out;
        for (const SLoginMsg& m : c.State().messages) {
            if (m.bytes.empty() || m.bytes[0] != 0x7C) continue;
            for (u8 b : m.bytes) {
                char h[4];
                std::snprintf(h, sizeof h, "%02x", b);
                out += b >= 32 && b < 127 ? std::string(1, static_cast<char>(b)) : std::string(h);
            }
            out += "\n";
        }
        return out;
    };
    ASSERT_TRUE(until([&] { return announced(*watcher) && announced(*leader); }))
        << chats(*watcher) << "\n" << chats(*leader);

    // The ranking with the three places in order, then the own place.
    leader->Send(SBuildScriptCall("RankList", {static_cast<i32>(kLevelList), static_cast<i32>(kLevelScore), 0, 0, 0}));
    auto ranks = [&](u8 sub) {
        std::vector<SPlayView::RankMsg> out;
        for (const SPlayView::RankMsg& r : leader->View().rankMsgs)
            if (r.sub == sub) out.push_back(r);
        return out;
    };
    ASSERT_TRUE(until([&] { return !ranks(0).empty() && !ranks(4).empty(); })) << leader->Describe();
    const SPlayView::RankMsg list = ranks(0)[0];
    EXPECT_EQ(list.list, kLevelList);
    EXPECT_EQ(list.scoreType, kLevelScore);
    ASSERT_EQ(list.recs.size(), 3u);
    const char* names[] = {"Leader", "Second", "Third"};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(list.recs[i].name, names[i]);
        EXPECT_EQ(list.recs[i].position, i + 1);
        EXPECT_EQ(list.recs[i].value, 90u - 10 * i);
    }
    const SPlayView::RankMsg own = ranks(4)[0];
    EXPECT_EQ(own.len, 69u);
    EXPECT_EQ(own.scoreType, kLevelScore);
    ASSERT_EQ(own.recs.size(), 1u);
    EXPECT_EQ(own.recs[0].position, 1u);
    EXPECT_EQ(own.recs[0].name, "Leader");
    // At once again without a version: too many requests (society message 2, string 1183).
    leader->Send(SBuildScriptCall("RankList", {static_cast<i32>(kLevelList), static_cast<i32>(kLevelScore), 0, 0, 0}));
    auto refused = [&] {
        for (const SPlayView::ChatLine& c : leader->View().chats)
            if (c.kind == 0 && c.category == 11 && c.stringId == 1183) return true;
        return false;
    };
    ASSERT_TRUE(until(refused)) << leader->Describe();
    EXPECT_EQ(ranks(0).size(), 1u);

    // Logged out, the leader's level is in the point table under its UUID.
    leader.reset();
    std::string row, why;
    for (int i = 0; i < 600 && row.empty(); ++i) {
        watcher->Until([] { return false; }, 50);
        ASSERT_TRUE(Sql(s.db.config,
                        "SELECT CONCAT_WS(',', p.role_name, p.value, p.level) FROM rank_point p JOIN role r "
                        "ON r.uuid = p.key_uuid WHERE p.point_id = 6 AND r.name = 'Leader'",
                        &why, &row))
            << why;
    }
    EXPECT_EQ(row, "Leader,1,1");
    watcher.reset();
    EXPECT_TRUE(s.Stop());
}

}  // namespace
}  // namespace orvtest
