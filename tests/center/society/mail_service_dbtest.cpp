// The center's mail service and the players' mail parts on a center runner with the test database: the
// tickets shut-down waits for, the checks of a system mail, what a player's mail request stores, and the
// family 8 answers built from the procedures' results.
#include <gtest/gtest.h>
#include <mysql.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/society/center_mailmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_mail.h"
#include "center/society/cplayer_society.h"
#include "db/db_datatable.h"
#include "tests/support/msg_bytes.h"
#include "tests/support/recording_proc.h"
#include "tests/support/rows_result.h"
#include "tests/world/player/two_worlds_fixture.h"

namespace {


using orvtest::At;

using Rows = orvtest::RowsResult;

std::string Ctx(u8 kind, u32 player, u32 ticket, std::string tail = "") {
    std::string c(10, '\0');
    c[0] = 6;
    c[1] = static_cast<char>(kind);
    std::memcpy(&c[2], &player, 4);
    std::memcpy(&c[6], &ticket, 4);
    return c + tail;
}

// The family 8 messages the worlds' mail slot got, as sent.
std::mutex g_RecMu;
std::vector<std::string> g_Rec;
class RecMail final : public IWorldLogicModule {
public:
    void ProcessCenterMsg(const u8* msg, int len) override {
        std::lock_guard<std::mutex> g(g_RecMu);
        g_Rec.emplace_back(reinterpret_cast<const char*>(msg), static_cast<size_t>(len));
    }
};

class MailService : public wptest::TwoWorlds {
protected:
    IRunnerCore* CenterCore() override {
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            if (slot == SCM_MAIL) return SMakeCenterSocietyCenterModule(slot);
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        centerCore = std::make_unique<orvtest::TaskCore>(true);
        return centerCore.get();
    }
    void SetUp() override {
        {
            std::lock_guard<std::mutex> g(g_RecMu);
            g_Rec.clear();
        }
        wptest::g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_MAILAGENT ? new RecMail : nullptr;
        };
        TwoWorlds::SetUp();
        if (HasFatalFailure()) return;
        bool ok = false;
        OnCenter([&] { ok = cc->InitDBProcs(startupCfg, 0) != 0; });
        ASSERT_TRUE(ok);
        // Roles of this test's own, so that tests running side by side keep out of each other's boxes.
        const u32 h = static_cast<u32>(std::hash<std::string>()(
                          ::testing::UnitTest::GetInstance()->current_test_info()->name())) %
                      1000000;
        nameA = "MvA" + std::to_string(h);
        nameB = "MvB" + std::to_string(h);
        std::string why;
        for (const std::string& n : {nameA, nameB})
            ASSERT_TRUE(Sql(std::string("DELETE FROM mail WHERE receiver = '") + n + "' OR sender = '" + n + "'", &why))
                << why;
        a = AddThroughCenter(11, A(), 0, 5);
        b = AddThroughCenter(12, B(), 1, 5);
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(ExchangeUntil([&] { return InGame(11) && InGame(12) && !a->IsTransing() && !b->IsTransing(); }));
        Settle();
        std::lock_guard<std::mutex> g(g_RecMu);
        g_Rec.clear();
    }
    void TearDown() override {
        if (cc) OnCenter([&] { cc->UnitDBProcs(); });
        TwoWorlds::TearDown();
        wptest::g_ExtraWorldModule = nullptr;
    }
    bool InGame(u32 id) {
        bool in = false;
        OnWorld([&] { in |= Set().FindPlayer(id) && Set().FindPlayer(id)->GetState() == SPS_INGAME; });
        OnWorld2([&] {
            SPlayer* p = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(id);
            in |= p && p->GetState() == SPS_INGAME;
        });
        return in;
    }
    SCenterMailMgr* Svc() { return static_cast<SCenterMailMgr*>(cc->GetModuleMgr().GetModule(SCM_MAIL)); }
    SCPlayerMail& MailOf(SCPlayer* p) { return SCPlayerSociety::Of(p)->GetMail(); }
    std::string Value(const std::string& text) { return SqlValue(text); }
    // Passes until every outstanding mail call came back and the answers reached the worlds.
    void Settle() {
        for (int i = 0; i < 2000; ++i) {
            u32 left = 1;
            OnCenter([&] {
                cc->ProcessDBResults();
                left = Svc()->GetOutstandingCount();
            });
            if (!left) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Results that carry no ticket may still be on their way.
        for (int i = 0; i < 20; ++i) {
            OnCenter([&] { cc->ProcessDBResults(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Exchange();
        Exchange();
    }
    // The family 8 messages of one sub-id sent for that player.
    std::vector<std::string> ToPlayer(u32 id, u8 sub) {
        std::lock_guard<std::mutex> g(g_RecMu);
        std::vector<std::string> out;
        for (const auto& m : g_Rec)
            if (m.size() >= 6 && m[0] == 8 && static_cast<u8>(m[1]) == sub && At<u32>(m, 2) == id) out.push_back(m);
        return out;
    }
    void World7(u32 w, const std::string& m) {
        OnCenter([&] { Svc()->ProcessWorldMsg(w, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
    }
    // Family 7 sub 2 from player `from`: a mail to `to` with a cost, the text given (textLen as announced).
    static std::string SendReq(u32 from, const char* to, const char* title, i32 cost, i16 textLen,
                               const std::string& text) {
        std::string m(68 + text.size(), '\0');
        m[0] = 7;
        m[1] = 2;
        std::memcpy(&m[2], &from, 4);
        std::strcpy(&m[6], to);
        std::strcpy(&m[23], title);
        std::memcpy(&m[59], &cost, 4);
        std::memcpy(&m[63], &textLen, 2);
        std::memcpy(&m[68], text.data(), text.size());
        return m;
    }
    void Clear() {
        std::lock_guard<std::mutex> g(g_RecMu);
        g_Rec.clear();
    }

    const char* A() const { return nameA.c_str(); }
    const char* B() const { return nameB.c_str(); }
    std::string Q(const std::string& name) const { return "'" + name + "'"; }

    std::string nameA, nameB;
    SCPlayer* a = nullptr;
    SCPlayer* b = nullptr;
};

TEST_F(MailService, TicketsWrapPastZeroAndShutDownWaitsForEveryOutstandingCall) {
    OnCenter([&] {
        SCenterMailMgr* s = Svc();
        EXPECT_EQ(s->ShutdownLoop(), 1u);
        s->RegImportantOPTicket(0xFFFFFFFFu);
        EXPECT_EQ(s->QueryImportantOPTicket(), 1u);
        const u32 second = s->QueryImportantOPTicket();
        s->RegImportantOPTicket(second);
        EXPECT_EQ(s->ShutdownLoop(), 0u);
        // The later one back first: still waiting for the earlier.
        Rows r2(1, Ctx(SMCK_FETCHMONEY, 999, second));
        s->ProcessDbRet(&r2);
        EXPECT_EQ(s->ShutdownLoop(), 0u);
        std::string sys(6, '\0');
        sys[0] = 6;
        sys[1] = SMCK_SYSSEND;
        const u32 t = 0xFFFFFFFFu;
        std::memcpy(&sys[2], &t, 4);
        Rows r1(1, sys);
        s->ProcessDbRet(&r1);
        EXPECT_EQ(s->ShutdownLoop(), 1u);
    });
}

TEST_F(MailService, ASystemMailIsCheckedThenStoredAndHeardOfOnceQueued) {
    const std::string t30(30, 'T'), t31(31, 'T'), x511(511, 'x'), x512(512, 'x');
    u32 ok = 0, longTitle = 0, longText = 0, okText = 0, negative = 0, badDb = 0, noReceiver = 0;
    OnCenter([&] {
        const u8 plus[473] = {2};
        ok = Svc()->SysSendMail(B(), t30.c_str(), "hello", 4, 7, 9, plus, sizeof plus, "Gm", -1);
        longTitle = Svc()->SysSendMail(B(), t31.c_str(), "hello", 4, 0, 0, nullptr, 0, nullptr, -1);
        longText = Svc()->SysSendMail(B(), "T", x512.c_str(), 4, 0, 0, nullptr, 0, nullptr, -1);
        okText = Svc()->SysSendMail(A(), "T", x511.c_str(), 4, 0, 0, nullptr, 0, nullptr, -1);
        negative = Svc()->SysSendMail(B(), "T", "x", 4, -1, 0, nullptr, 0, nullptr, -1);
        badDb = Svc()->SysSendMail(B(), "T", "x", 4, 0, 0, nullptr, 0, nullptr, 3);
        noReceiver = Svc()->SysSendMail("", "T", "x", 4, 0, 0, nullptr, 0, nullptr, -1);
    });
    EXPECT_EQ(ok, 1u);
    EXPECT_EQ(okText, 1u);
    EXPECT_EQ(longTitle + longText + negative + badDb + noReceiver, 0u);
    Settle();
    // SendMail(sender, receiver, title, 0, 2, class, text + 0, attachments, money, amount2, 30, 0, 0).
    EXPECT_EQ(Value("SELECT CONCAT_WS(',', sender, title = REPEAT('T', 30), mail_type, sender_kind, mail_class, "
                    "HEX(body), LENGTH(plus), money, cost, ROUND((expires - sent_at) / 86400)) FROM mail "
                    "WHERE receiver = " + Q(nameB)),
              "Gm,1,0,2,4,68656C6C6F00,473,7,9,30");
    EXPECT_EQ(Value("SELECT LENGTH(body) FROM mail WHERE receiver = " + Q(nameA)), "512");
    // The online receiver heard of it once (the refused ones sent nothing), with the attachment bit.
    const auto notices = ToPlayer(12, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].size(), 56u);
    EXPECT_EQ(static_cast<u8>(notices[0][6]), 0x10);
    EXPECT_EQ(std::string(&notices[0][7]), "Gm");
}

// A system mail whose receiver is gone by the time the database stores it: a game-log row for the mail and one
// per attachment, and what a role sent (a gift it paid for) is owed to that role; one from the system is
// only logged.
TEST_F(MailService, ASystemMailToAGoneReceiverIsLoggedAndOwedToTheRoleThatSentIt) {
    const std::string gone = nameA.substr(0, 2) + "G" + nameA.substr(3);
    const std::string roleA = Value("SELECT role_id FROM role WHERE name = " + Q(nameA));
    ASSERT_FALSE(roleA.empty());
    std::string why;
    ASSERT_TRUE(Sql("DELETE FROM owed WHERE role_id = " + roleA, &why)) << why;
    // The log rows of an earlier run of this test against the same database.
    DbValue(db.logDb, "DELETE FROM game_log WHERE event = 262 AND text LIKE " + Q(gone + ";%"));
    ASSERT_TRUE(Sql("INSERT INTO role (role_id, uuid, game_id, account, name, level, deleted) VALUES (" +
                        std::to_string(960500000u + std::hash<std::string>()(gone) % 100000) + ", 'uuid-" + gone +
                        "', 0, 'gacc', " + Q(gone) + ", 1, 1) ON DUPLICATE KEY UPDATE deleted = 1",
                    &why))
        << why;
    const std::string uuid = "gift-" + gone;
    u8 plus[2 * 473] = {};
    for (int i = 0; i < 2; ++i) {
        plus[i * 473 + 2] = 1;
        plus[i * 473 + 3] = static_cast<u8>(2 + i);
        plus[i * 473 + 104] = 5;
        std::memcpy(plus + i * 473 + 46, uuid.c_str(), uuid.size());
    }
    u32 gift = 0, fromSystem = 0;
    OnCenter([&] {
        gift = Svc()->SysSendMail(gone.c_str(), "Gift", "for you", 2, 30, 0, plus, sizeof plus, A(), -1);
        fromSystem = Svc()->SysSendMail(gone.c_str(), "Prize", "for you", 2, 40, 0, plus, 473, nullptr, -1);
    });
    ASSERT_EQ(gift, 1u);
    ASSERT_EQ(fromSystem, 1u);
    Settle();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM mail WHERE receiver = " + Q(gone)), "0");
    // The sender is owed the 30 and both attachments.
    EXPECT_TRUE(ExchangeUntil([&] {
        return Value("SELECT GROUP_CONCAT(CONCAT(kind, ':', amount, ':', IFNULL(LENGTH(data), 0)) ORDER BY kind) "
                     "FROM owed WHERE role_id = " + roleA) == "1:30:0,3:0:946";
    })) << Value("SELECT COUNT(*) FROM owed WHERE role_id = " + roleA);
    // The game log names the receiver, the money and every attachment of both mails.
    EXPECT_TRUE(ExchangeUntil([&] {
        return LogValue("SELECT COUNT(*) FROM game_log WHERE event = 262 AND text LIKE " + Q(gone + ";%")) == "5";
    })) << LogValue("SELECT COUNT(*) FROM game_log WHERE event = 262");
    EXPECT_EQ(LogValue("SELECT GROUP_CONCAT(number ORDER BY id) FROM game_log WHERE event = 262 AND extra = 0 AND "
                       "text LIKE " + Q(gone + ";%")),
              "30,40");
    EXPECT_EQ(LogValue("SELECT COUNT(*) FROM game_log WHERE event = 262 AND first_id = " + Q(uuid) +
                       " AND value = 5 AND text LIKE " + Q(gone + ";%;1,2,0,0")),
              "2");
}

// A list result: the page sent back, at most six entries of 71 bytes and how each packs its columns.
TEST_F(MailService, AListResultPacksAtMostSixEntries) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 9; ++i)
        rows.push_back({std::to_string(100 + i), "Sender", "Title", "1", "2", "1", "50", "7", "1", i == 0 ? "-5" : "99"});
    std::string ctx = Ctx(SMCK_LIST, 12, 0, std::string(1, '\x05'));
    OnCenter([&] {
        Rows r(3, ctx, rows);
        MailOf(b).ProcessDBRet(&r);
        Rows wrong(3, ctx + "x", rows);
        MailOf(b).ProcessDBRet(&wrong);
    });
    Exchange();
    const auto pages = ToPlayer(12, 3);
    ASSERT_EQ(pages.size(), 1u);
    const std::string& m = pages[0];
    ASSERT_EQ(m.size(), 437u);
    EXPECT_EQ(static_cast<u8>(m[6]), 3);
    EXPECT_EQ(At<u16>(m, 7), 6u);
    EXPECT_EQ(At<u16>(m, 9), 3u);
    EXPECT_EQ(At<u32>(m, 11), 100u);
    EXPECT_EQ(std::string(&m[15]), "Sender");
    EXPECT_EQ(At<i32>(m, 11 + 53), 50);
    EXPECT_EQ(At<i32>(m, 11 + 57), 7);
    EXPECT_EQ(static_cast<u8>(m[11 + 61]), 0x21);
    EXPECT_EQ(static_cast<u8>(m[11 + 62]), 0x11);
    EXPECT_EQ(At<i32>(m, 11 + 67), 0);
    EXPECT_EQ(At<i32>(m, 11 + 71 + 67), 99);
}

TEST_F(MailService, AMailBodyIsSentOnlyBelowTheMessageLimit) {
    OnCenter([&] {
        Rows small(1, Ctx(SMCK_GETMAIL, 12, 0, std::string(4, '\0')), {{"5", std::string("hi\0", 3), std::string(473, 'r')}});
        MailOf(b).ProcessDBRet(&small);
        Rows big(1, Ctx(SMCK_GETMAIL, 12, 0, std::string(4, '\0')), {{"6", std::string(512, 't'), std::string(2838, 'r')}});
        MailOf(b).ProcessDBRet(&big);
    });
    Exchange();
    const auto bodies = ToPlayer(12, 4);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].size(), 14u + 3 + 473);
    EXPECT_EQ(At<u32>(bodies[0], 6), 5u);
}

// Family 7 from a world: malformed messages are dropped before a field is read.
TEST_F(MailService, MalformedRequestsAreDropped) {
    const std::string send = SendReq(11, B(), "T", 0, 40, std::string("hi\0", 3));
    World7(1, send);
    World7(1, std::string("\x07\x09", 2));
    World7(1, std::string("\x07\x01\x0b\x00", 4));
    u32 left = 0;
    OnCenter([&] { left = Svc()->GetOutstandingCount(); });
    EXPECT_EQ(left, 0u);
    Exchange();
    std::lock_guard<std::mutex> g(g_RecMu);
    EXPECT_TRUE(g_Rec.empty());
}

// A player's mail through the procedures: A mails B while B is online, B lists it, B returns it and A hears of
// the returned mail.
TEST_F(MailService, AMailGoesToItsReceiverAndBackToItsSender) {
    const std::string send = SendReq(11, B(), "Priced", 100, 3, std::string("hi\0", 3));
    World7(1, send);
    Settle();
    ASSERT_EQ(ToPlayer(11, 2).size(), 1u);
    EXPECT_EQ(At<u16>(ToPlayer(11, 2)[0], 6), 0u);
    // A priced mail is kept one day.
    EXPECT_EQ(Value("SELECT ROUND((expires - sent_at) / 86400) FROM mail WHERE receiver = " + Q(nameB)), "1");
    const auto notice = ToPlayer(12, 1);
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(std::string(&notice[0][7]), nameA);
    // B lists its box.
    std::string list(40, '\0');
    list[0] = 7;
    const u32 id = 12;
    std::memcpy(&list[2], &id, 4);
    World7(2, list);
    Settle();
    const auto pages = ToPlayer(12, 3);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(At<u16>(pages[0], 7), 1u);
    const u32 mailId = At<u32>(pages[0], 11);
    EXPECT_EQ(At<i32>(pages[0], 11 + 57), 100);
    // B returns it: A is online, so A hears of it with the returned bit.
    Clear();
    std::string ret(59, '\0');
    ret[0] = 7;
    ret[1] = 6;
    std::memcpy(&ret[2], &id, 4);
    std::memcpy(&ret[6], &mailId, 4);
    std::strcpy(&ret[10], A());
    std::strcpy(&ret[27], "Priced");
    World7(2, ret);
    Settle();
    ASSERT_EQ(ToPlayer(12, 2).size(), 1u);
    EXPECT_EQ(At<u16>(ToPlayer(12, 2)[0], 6), 0u);
    const auto back = ToPlayer(11, 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(static_cast<u8>(back[0][6]) & 1, 1);
    EXPECT_EQ(std::string(&back[0][24]), "Priced");
    EXPECT_EQ(Value("SELECT CONCAT(receiver, ',', cost) FROM mail WHERE mail_id = " + std::to_string(mailId)), nameA + ",0");
}

// The receiver limit: a box of 100 mails takes no more player mails, but a payment mail always arrives.
TEST_F(MailService, AFullBoxRefusesPlayerMailsButNotPayments) {
    std::string why;
    ASSERT_TRUE(Sql("INSERT INTO mail (receiver, sender, title, sent_at, expires) WITH RECURSIVE s(n) AS "
                    "(SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 100) SELECT " + Q(nameB) + ", 'x', 'fill', "
                    "UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + 86400 FROM s",
                    &why))
        << why;
    u32 queued = 0, payment = 0;
    OnCenter([&] {
        const u8 text[] = "t";
        queued = MailOf(a).DBSendMail(B(), "Full", text, 2, nullptr, 0, 5, 0, 0);
        payment = MailOf(a).DBSendMail(B(), "Pay", text, 2, nullptr, 0, 5, 0, 1);
    });
    EXPECT_EQ(queued, 1u);
    EXPECT_EQ(payment, 1u);
    Settle();
    const auto echoes = ToPlayer(11, 2);
    ASSERT_EQ(echoes.size(), 2u);
    EXPECT_EQ(At<u16>(echoes[0], 6), 1u);
    EXPECT_EQ(At<u16>(echoes[1], 6), 0u);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM mail WHERE receiver = " + Q(nameB) + " AND title = 'Pay'"), "1");
}

// A player's mail keeps 1 day when it costs the receiver something and 30 otherwise, then the sender's box
// limit of 500 and the receiver's limit (100 without a configured one); a payment mail passes both as 0.
TEST_F(MailService, APlayersMailGoesWithItsKeepingDaysAndBothBoxLimits) {
    orvtest::RecordingProc rec;
    IProcedure* saved = nullptr;
    OnCenter([&] { saved = cc->SwapDataProcedure(&rec); });
    OnCenter([&] {
        const u8 text[] = "t";
        MailOf(a).DBSendMail(B(), "Cost", text, 2, nullptr, 0, 5, 100, 0);
        MailOf(a).DBSendMail(B(), "Free", text, 2, nullptr, 0, 5, 0, 0);
        MailOf(a).DBSendMail(B(), "Pay", text, 2, nullptr, 0, 5, 0, 1);
    });
    OnCenter([&] { cc->SwapDataProcedure(saved); });
    const auto sends = rec.Named("SendMail");
    ASSERT_EQ(sends.size(), 3u) << ::testing::PrintToString(rec.calls);
    auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith(sends[0], ",5,100,1,500,100")) << sends[0];
    EXPECT_TRUE(endsWith(sends[1], ",5,0,30,500,100")) << sends[1];
    EXPECT_TRUE(endsWith(sends[2], ",5,0,30,0,0")) << sends[2];
}

}  // namespace
