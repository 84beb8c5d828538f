// The world's mail module and a player's mail agent on a real world core: what sending costs, what the agent
// refuses, what an echo gives back, taking money and attachments from an opened mail, and the system mails
// the world sends its center. The test plays the center: it reads family 7 and answers with family 8.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/center_shrdata.h"
#include "core/string_res.h"
#include "platform/time.h"
#include "tests/support/msg_bytes.h"
#include "tests/support/item_support.h"
#include "tests/support/mail_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"
#include "world/item/player_trade.h"
#include "script/scriptenv.h"
#include "world/society/society_modules.h"
#include "world/society/world_mailagent_mgr.h"

namespace {

using namespace wptest;

constexpr i32 kTextTax = 10, kPlusTax = 100;
const SItemTemplateId kPotion{1, 1, 0, 0}, kPair{1, 2, 0, 0}, kRune{1, 3, 0, 0};

using orvtest::At;
using orvtest::Put;

std::string Hex(const std::string& bytes) {
    std::string h;
    for (unsigned char ch : bytes) h += "0123456789ABCDEF"[ch >> 4], h += "0123456789ABCDEF"[ch & 15];
    return h;
}

class MailAgent : public WorldPlayers {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 256));
        g_Items.blocks = 256;
        SSetCfgSubMgrFactory(orvtest::PlayerAndItemSubMgr);
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            if (slot == SWM_MAILAGENT) return SMakeWorldSocietyWorldModule(slot);
            return nullptr;
        };
        SChgCenterComShrData(SCSD_MAIL_ON, 1);
        WorldPlayers::SetUp();
        if (HasFatalFailure()) return;
        // The worlds key what a send owes by the role's id, which the center hands over with the player.
        for (u32 i = 0; i < 2; ++i) {
            const char* name = i ? "MailerB" : "MailerA";
            EnsureRole(name);
            roleId[i] = static_cast<u32>(std::stoul(SqlValue(std::string("SELECT role_id FROM role WHERE name = '") +
                                                             name + "'")));
            shared[i].ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(roleId[i]));
            // A send an earlier case left unanswered is owed to the role and would come back at this login.
            ASSERT_TRUE(Sql("DELETE FROM owed WHERE role_id = " + std::to_string(roleId[i])));
        }
        a = Enter(501, "MailerA", 0);
        b = Enter(502, "MailerB", 1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        OnWorld([&] {
            a->GetSvrUIState().OpenMail();
            b->GetSvrUIState().OpenMail();
            a->GetItemList().SetMoney(10000, 0, 0);
            b->GetItemList().SetMoney(100, 0, 0);
        });
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        SSetCfgSubMgrFactory(nullptr);
    }
    void BeforeCfgLoad() override {
        // A client gate that reaches the content-only mail in the player's name.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.MailPlus(p)\n"
                                       "  C2SGate.r = 0 p:GetMails():SendMailPlus('MailerB', 'Gift', 'x') C2SGate.r = 1\n"
                                       "end\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_sendmail_text_tax=10\r\n"
                                       "player_sendmail_plus_tax=100\r\nplayer_money_chg_logline=100000\r\n"));
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kPotion, 10, "Potion"}, {kPair, 2, "Pair"}, {kRune, 1, "Rune"}}), 1);
    }

    SWorldMailAgentMgr& Mgr() { return *SGetWorldMailAgentMgr(); }
    void Client(SPlayer* p, const std::string& m) {
        OnWorld([&] { Mgr().ProcessClientMsg(p->GetPoolIndex(), reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
    }
    void FromCenter(const std::string& m) {
        OnWorld([&] { Mgr().ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
    }
    // The mail message (category 7) the player on that slot was last shown since the last call, as its index in
    // the mail table (-1 none).
    i32 LastMailMsg(SPlayer* p) {
        const u32 slot = p == a ? 0 : p == b ? 1 : 2;
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        i32 found = -1;
        for (size_t i = shown[slot]; i < conns[slot].msgs.size(); ++i) {
            const std::string& m = conns[slot].msgs[i];
            if (m.size() >= 8 && static_cast<u8>(m[0]) == 0x7C && m[1] == 0 && m[2] == 7) found = static_cast<u8>(m[3]);
        }
        shown[slot] = conns[slot].msgs.size();
        return found;
    }
    // Whether the client on that slot got a message beginning with these bytes.
    bool ClientGot(u32 slot, const std::string& head) {
        FlushClients();
        return conns[slot].Got(head);
    }
    u32 Money(SPlayer* p) {
        u32 m = 0;
        OnWorld([&] { m = p->GetItemList().GetMoney(0); });
        return m;
    }
    u32 ItemId(SPlayer* p, const SItemTemplateId& t) {
        u32 id = 0;
        OnWorld([&] {
            if (SItem* it = p->GetItemList().FindInItemBox(t.genre, t.detailType, t.particular, t.level)) id = it->GetID();
        });
        return id;
    }
    // Client sub 6.
    static std::string SendReq(const char* to, i32 money, i32 price, const std::vector<u32>& items,
                               const std::string& text = std::string("hi\0", 3)) {
        std::string m(86 + text.size(), '\0');
        m[0] = 19;
        m[1] = 6;
        std::strncpy(&m[2], to, 16);
        std::strncpy(&m[19], "Greetings", 31);
        Put(m, 51, money);
        Put(m, 55, price);
        m[59] = static_cast<char>(items.size());
        for (size_t i = 0; i < items.size() && i < 6; ++i) Put(m, 60 + 4 * i, items[i]);
        Put(m, 84, static_cast<i16>(text.size()));
        std::memcpy(&m[86], text.data(), text.size());
        return m;
    }
    // The family 7 messages of one sub-id the world sent since the last call.
    std::vector<std::string> Sent(u8 sub) {
        // A player's send goes once its owed row is stored.
        PassUntilDbIdle();
        std::vector<std::string> out;
        for (size_t i = seen; i < center.raw.size(); ++i)
            if (center.raw[i].size() >= 2 && center.raw[i][0] == 7 && static_cast<u8>(center.raw[i][1]) == sub)
                out.push_back(center.raw[i]);
        return out;
    }
    void Forget() {
        Pass();
        seen = center.raw.size();
    }
    static std::string Echo(u32 playerId, u16 result) {
        std::string m(8, '\0');
        m[0] = 8;
        m[1] = 2;
        Put(m, 2, playerId);
        Put(m, 6, result);
        return m;
    }
    // A list page (family 8 sub 3) of one mail from MailerA; plus marks it as holding attachments.
    static std::string MailPage(SPlayer* p, u32 mailId, const char* title, i32 money, i32 price, bool plus) {
        std::string page(11 + 71, '\0');
        page[0] = 8;
        page[1] = 3;
        Put(page, 2, p->GetPlayerId());
        Put(page, 7, static_cast<i16>(1));
        Put(page, 9, static_cast<u16>(1));
        Put(page, 11, mailId);
        std::strcpy(&page[15], "MailerA");
        std::strcpy(&page[32], title);
        Put(page, 64, money);
        Put(page, 68, price);
        page[73] = static_cast<char>(plus ? 0x10 : 0);
        return page;
    }
    // A mail's content (family 8 sub 4): its text, then its attachment records.
    static std::string MailContent(SPlayer* p, u32 mailId, const std::string& text, const std::string& recs) {
        std::string body(14, '\0');
        body[0] = 8;
        body[1] = 4;
        Put(body, 2, p->GetPlayerId());
        Put(body, 6, mailId);
        Put(body, 10, static_cast<u16>(text.size()));
        Put(body, 12, static_cast<u16>(recs.size()));
        return body + text + recs;
    }
    // The transfer records of n new potions of 3.
    std::string PotionRecords(u32 n) {
        std::string recs(473 * n, '\0');
        OnWorld([&] {
            for (u32 i = 0; i < n; ++i) {
                const i32 idx = SItemMgr::CreateItem(kPotion, 3, 0);
                SItemTransferDataV2 rec;
                SGetItemByIndex(idx)->GetItemtransfersData(rec);
                std::memcpy(&recs[473 * i], rec.bytes, 473);
                SItemMgr::DestoryItem(idx);
            }
        });
        return recs;
    }
    // A list page of one mail and its content with n potions attached.
    void OpenMailOf(SPlayer* p, u32 mailId, i32 money, i32 price, u32 potions) {
        FromCenter(MailPage(p, mailId, "Parcel", money, price, potions != 0));
        FromCenter(MailContent(p, mailId, std::string("take\0", 5), PotionRecords(potions)));
    }
    void ListReq(SPlayer* p) {
        std::string list(36, '\0');
        list[0] = 19;
        Client(p, list);
    }
    // A take (client sub 2 or 3) past the 100 ms the box keeps between operations; the center's messages so far
    // forgotten.
    void Take(SPlayer* p, const std::string& req) {
        Forget();
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        Client(p, req);
    }

    SPlayer* a = nullptr;
    SPlayer* b = nullptr;
    u32 roleId[2] = {};
    size_t seen = 0;
    size_t shown[3] = {};
};

TEST_F(MailAgent, SendingChargesPostageAndTaxAndCarriesTheAttachments) {
    Forget();
    // Nothing but a text: the text tax twice (tax and postage).
    Client(a, SendReq("MailerB", 0, 0, {}));
    auto sent = Sent(2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Money(a), 10000u - 2 * kTextTax);
    FromCenter(Echo(a->GetPlayerId(), 0));
    EXPECT_EQ(LastMailMsg(a), 0);
    // Three attachments: two text taxes and three plus taxes; the message is 68 + text + 3 records.
    for (int i = 0; i < 3; ++i) OnWorld([&] { ASSERT_EQ(a->GMAddItem(kRune.genre, kRune.detailType, 0, 0, 1), 1u); });
    std::vector<u32> ids;
    OnWorld([&] {
        SPlayerItemList& l = a->GetItemList();
        l.BeginIter();
        while (SItem* it = l.NextIter(-1))
            if (it->GetTemplateId().detailType == kRune.detailType) ids.push_back(it->GetID());
    });
    ASSERT_EQ(ids.size(), 3u);
    Forget();
    Client(a, SendReq("MailerB", 0, 0, ids));
    sent = Sent(2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 68u + 3 + 1419);
    EXPECT_EQ(Money(a), 10000u - 4 * kTextTax - 3 * kPlusTax);
    EXPECT_EQ(ItemId(a, kRune), 0u);
    FromCenter(Echo(a->GetPlayerId(), 0));
    // Money 10 with one attachment: the trade tax of 10, the 10, and postage for the text and one attachment.
    OnWorld([&] { ASSERT_EQ(a->GMAddItem(kPotion.genre, kPotion.detailType, 0, 0, 1), 1u); });
    const u32 before = Money(a);
    Client(a, SendReq("MailerB", 10, 0, {ItemId(a, kPotion)}));
    EXPECT_EQ(Money(a), before - static_cast<u32>(SPlayerTrade::CalcTradeTax(10)) - 10 - kTextTax - kPlusTax);
    FromCenter(Echo(a->GetPlayerId(), 0));
}

TEST_F(MailAgent, RefusalsAreAnsweredWithTheirMailMessage) {
    struct Case {
        const char* what;
        std::string msg;
        i32 expect;
    };
    const std::vector<Case> cases = {
        {"to oneself", SendReq("MailerA", 0, 0, {}), 1},
        {"a price with money", SendReq("MailerB", 5, 10, {}), 1},
        {"a price without attachments", SendReq("MailerB", 0, 10, {}), 1},
        {"an item not held", SendReq("MailerB", 0, 0, {12345}), 1},
        {"more than the purse", SendReq("MailerB", 9999, 0, {}), 5},
        {"a text too long", SendReq("MailerB", 0, 0, {}, std::string(513, 'x')), 7},
    };
    for (const Case& c : cases) {
        LastMailMsg(a);
        const u32 before = Money(a);
        Client(a, c.msg);
        EXPECT_EQ(LastMailMsg(a), c.expect) << c.what;
        EXPECT_EQ(Money(a), before) << c.what;
    }
    // The same item twice.
    OnWorld([&] { ASSERT_EQ(a->GMAddItem(kPotion.genre, kPotion.detailType, 0, 0, 1), 1u); });
    const u32 id = ItemId(a, kPotion);
    LastMailMsg(a);
    Client(a, SendReq("MailerB", 0, 0, {id, id}));
    EXPECT_EQ(LastMailMsg(a), 1);
    // Two operations within 100 ms: the second is too fast.
    LastMailMsg(a);
    ListReq(a);
    ListReq(a);
    EXPECT_EQ(LastMailMsg(a), 3);
}

TEST_F(MailAgent, AFailedSendGivesEverythingBackAndMailsWhatTheBagCannotTake) {
    OnWorld([&] { ASSERT_EQ(a->GMAddItem(kPotion.genre, kPotion.detailType, 0, 0, 2), 1u); });
    const u32 before = Money(a);
    Forget();
    Client(a, SendReq("MailerB", 50, 0, {ItemId(a, kPotion)}));
    ASSERT_EQ(Sent(2).size(), 1u);
    EXPECT_LT(Money(a), before);
    // What the send took is in the owed store while it is out, so a logout does not wait for its answer.
    u32 pending = 1;
    OnWorld([&] { pending = a->GetCounter(SPC_MAILOP); });
    EXPECT_EQ(pending, 0u);
    EXPECT_NE(SqlValue("SELECT COUNT(*) FROM owed WHERE kind = 7 AND role_id = " + std::to_string(roleId[0])), "0");
    FromCenter(Echo(a->GetPlayerId(), 4));
    EXPECT_EQ(Money(a), before);
    EXPECT_NE(ItemId(a, kPotion), 0u);
    EXPECT_EQ(LastMailMsg(a), 4);
    OnWorld([&] { pending = a->GetCounter(SPC_MAILOP); });
    EXPECT_EQ(pending, 0u);
    // Again, and the bag fills up while the mail is on its way: the potion comes back by system mail.
    Forget();
    Client(a, SendReq("MailerB", 0, 0, {ItemId(a, kPotion)}));
    ASSERT_EQ(Sent(2).size(), 1u);
    OnWorld([&] {
        a->GetItemList().SetRoomSize(0, 1);
        while (a->GMAddItem(kPair.genre, kPair.detailType, 0, 0, 1)) {
        }
    });
    FromCenter(Echo(a->GetPlayerId(), 1));
    const std::vector<orvtest::SentSysMail> mails = orvtest::SentSysMails(Sent(7));
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].receiver, "MailerA");
    EXPECT_EQ(mails[0].kind, 2u);
    ASSERT_EQ(mails[0].recs.size(), 1u);
    EXPECT_EQ(mails[0].recs[0].genre * 10 + mails[0].recs[0].detail, 11);
    EXPECT_EQ(mails[0].recs[0].count, 2);
}

// A sender of its own on slot 2: the suite's tests run side by side on one database.
class MailAgentOwed : public MailAgent {
protected:
    void SetUp() override {
        MailAgent::SetUp();
        if (HasFatalFailure()) return;
        name = RoleOfThisTest("Mc");
        EnsureRole(name.c_str());
        cid = static_cast<u32>(std::stoul(SqlValue("SELECT role_id FROM role WHERE name = '" + name + "'")));
        ASSERT_TRUE(Sql("DELETE FROM owed WHERE role_id = " + std::to_string(cid)));
        ASSERT_TRUE(Sql("DELETE FROM mail WHERE sender = '" + name + "'"));
        ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = '" + name + "'"));
        c = In();
        ASSERT_NE(c, nullptr);
        OnWorld([&] {
            c->GetItemList().SetMoney(5000, 0, 0);
            ASSERT_EQ(c->GMAddItem(kPotion.genre, kPotion.detailType, 0, 0, 2), 1u);
        });
    }
    SPlayer* In() {
        shared[2].ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(cid));
        SPlayer* p = Enter(503, name.c_str(), 2);
        if (p) OnWorld([&] { p->GetSvrUIState().OpenMail(); });
        return p;
    }
    void Relog() {
        Leave(c, 503);
        c = In();
        ASSERT_NE(c, nullptr);
        PassUntilDbIdle();
    }
    std::string Owed() { return SqlValue("SELECT COUNT(*) FROM owed WHERE role_id = " + std::to_string(cid)); }
    std::string Stored() { return SqlValue("SELECT COUNT(*) FROM mail WHERE sender = '" + name + "'"); }
    // What the center runs for a send it was handed (family 7 sub 2).
    std::string CenterCall(const std::string& m) const {
        const u16 t = At<u16>(m, 63), n = At<u16>(m, 65);
        return "CALL SendMail('" + name + "', '" + std::string(m.c_str() + 6) + "', '" + std::string(m.c_str() + 23) +
               "', 0, 0, 0, X'" + Hex(m.substr(68, t)) + "', " + (n ? "X'" + Hex(m.substr(68 + t, n)) + "'" : "NULL") +
               ", " + std::to_string(At<i32>(m, 55)) + ", " + std::to_string(At<i32>(m, 59)) + ", 30, 500, 0)";
    }
    // A mail from MailerA to this test's role holding n potions of 3 at price, stored and opened: its id.
    u32 PricedParcel(u32 potions, i32 price) {
        const std::string recs = PotionRecords(potions);
        EXPECT_TRUE(Sql("INSERT INTO mail (receiver, sender, title, sender_kind, body, plus, money, cost, sent_at, "
                        "expires) VALUES ('" + name + "', 'MailerA', 'Parcel', 0, 'x', X'" + Hex(recs) + "', 0, " +
                        std::to_string(price) + ", UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + 86400)"));
        const u32 id = static_cast<u32>(std::stoul(SqlValue("SELECT MAX(mail_id) FROM mail WHERE receiver = '" + name + "'")));
        FromCenter(MailPage(c, id, "Parcel", 0, price, true));
        FromCenter(MailContent(c, id, std::string(2, '\0'), recs));
        return id;
    }
    i32 Potions() {
        i32 n = 0;
        OnWorld([&] {
            SPlayerItemList& l = c->GetItemList();
            l.BeginIter();
            while (SItem* it = l.NextIter(-1))
                if (it->GetTemplateId().detailType == kPotion.detailType) n += it->GetItemCount();
        });
        return n;
    }
    // The money of the mails this test's role sent MailerA, in order.
    std::string ToPayee() {
        return SqlValue("SELECT IFNULL(GROUP_CONCAT(CONCAT(title, ':', money) ORDER BY mail_id), '') FROM mail "
                        "WHERE receiver = 'MailerA' AND sender = '" + name + "'");
    }
    std::string name;
    u32 cid = 0;
    SPlayer* c = nullptr;
};

TEST_F(MailAgentOwed, ASendLeftUnansweredAtLogoutIsGivenBackOnceAndItsLateMailRefused) {
    const u32 before = Money(c);
    Forget();
    Client(c, SendReq("MailerB", 50, 0, {ItemId(c, kPotion)}));
    const std::vector<std::string> sent = Sent(2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_LT(Money(c), before);
    EXPECT_EQ(ItemId(c, kPotion), 0u);
    // What the send took waits in the store while its mail is on the way.
    EXPECT_EQ(Owed(), "1");
    // No answer comes; the player leaves and comes back.
    Relog();
    EXPECT_TRUE(PassUntil([&] { return Money(c) == before && ItemId(c, kPotion) != 0; })) << Money(c);
    EXPECT_EQ(Owed(), "0");
    // The center's call arrives after all: the mail is refused, so nothing is paid twice.
    ASSERT_TRUE(Sql(CenterCall(sent[0])));
    EXPECT_EQ(Stored(), "0");
    Relog();
    EXPECT_EQ(Money(c), before);
}

TEST_F(MailAgentOwed, ASendUnansweredFor30SecondsFreesTheBoxAndIsGivenBackAtOnce) {
    const u32 before = Money(c);
    Forget();
    Client(c, SendReq("MailerB", 30, 0, {ItemId(c, kPotion)}));
    const std::vector<std::string> sent = Sent(2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ItemId(c, kPotion), 0u);
    // Still waiting: the box refuses a second send.
    LastMailMsg(c);
    Client(c, SendReq("MailerB", 0, 0, {}));
    EXPECT_EQ(LastMailMsg(c), 4);
    // 30 s pass without an answer: the next request frees the box and the store gives the send back.
    OnWorld([&] { c->GetMails().SetPendingSince(SGetMilliSecondes() - 31000); });
    ListReq(c);
    EXPECT_TRUE(PassUntil([&] { return Money(c) == before && ItemId(c, kPotion) != 0; })) << Money(c);
    EXPECT_EQ(Owed(), "0");
    u32 pending = 1;
    OnWorld([&] { pending = c->GetMails().GetPending(); });
    EXPECT_EQ(pending, 0u);
    // The center's call arrives late: refused.
    ASSERT_TRUE(Sql(CenterCall(sent[0])));
    EXPECT_EQ(Stored(), "0");
}

TEST_F(MailAgentOwed, ASendWhoseMailWasStoredIsNotGivenBackWhenItsAnswerIsLost) {
    const u32 before = Money(c);
    Forget();
    Client(c, SendReq("MailerB", 20, 0, {}));
    const std::vector<std::string> sent = Sent(2);
    ASSERT_EQ(sent.size(), 1u);
    const u32 paid = Money(c);
    EXPECT_LT(paid, before);
    // The mail is stored, and its answer is lost.
    ASSERT_TRUE(Sql(CenterCall(sent[0])));
    EXPECT_EQ(Stored(), "1");
    EXPECT_EQ(Owed(), "0");
    Relog();
    EXPECT_EQ(Money(c), paid);
    EXPECT_EQ(Owed(), "0");
    // The box is free for the next send.
    Forget();
    Client(c, SendReq("MailerB", 0, 0, {}));
    ASSERT_EQ(Sent(2).size(), 1u);
}

// A take whose answer never comes is settled at the database from what the mail holds: the money still in the
// mail is taken there and owed to the player, once.
TEST_F(MailAgentOwed, ATakeLeftUnansweredAtLogoutIsSettledFromTheMail) {
    ASSERT_TRUE(Sql("INSERT INTO mail (receiver, sender, title, sender_kind, body, money, sent_at, expires) VALUES ('" +
                    name + "', 'MailerA', 'Coins', 0, 'x', 40, UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + 86400)"));
    const std::string id = SqlValue("SELECT MAX(mail_id) FROM mail WHERE receiver = '" + name + "'");
    const u32 mailId = static_cast<u32>(std::stoul(id));
    FromCenter(MailPage(c, mailId, "Coins", 40, 0, false));
    FromCenter(MailContent(c, mailId, std::string(2, '\0'), ""));
    const u32 before = Money(c);
    Take(c, std::string("\x13\x02", 2));
    ASSERT_EQ(Sent(3).size(), 1u);
    // No answer; the player leaves and comes back: the mail's 40 are the player's, and the mail holds none.
    Relog();
    EXPECT_TRUE(PassUntil([&] { return Money(c) == before + 40; })) << Money(c);
    EXPECT_EQ(SqlValue("SELECT money FROM mail WHERE mail_id = " + id), "0");
    EXPECT_EQ(Owed(), "0");
    Relog();
    EXPECT_EQ(Money(c), before + 40);
}

// An attachment take unanswered for 30 s is settled at the database at once: the potion is the player's, the
// mail keeps the other, and the price reaches its payee by mail. One the mail no longer holds (it went back)
// gives the price back instead, at the next login.
TEST_F(MailAgentOwed, AnAttachmentTakeUnansweredIsSettledFromTheMailAndItsPricePaidOrGivenBack) {
    ASSERT_TRUE(Sql("DELETE FROM mail WHERE receiver = '" + name + "'"));
    const u32 id = PricedParcel(2, 25);
    const u32 before = Money(c);
    const i32 potions = Potions();
    const std::string take("\x13\x03\x01\x00\x00\x00\x0e\xff\xff", 9);
    Take(c, take);
    ASSERT_EQ(Sent(4).size(), 1u);
    EXPECT_EQ(Money(c), before - 25);
    OnWorld([&] { c->GetMails().SetPendingSince(SGetMilliSecondes() - 31000); });
    ListReq(c);
    EXPECT_TRUE(PassUntil([&] { return Potions() == potions + 3; })) << Potions();
    EXPECT_EQ(SqlValue("SELECT LENGTH(plus) FROM mail WHERE mail_id = " + std::to_string(id)), "473");
    EXPECT_EQ(ToPayee(), "Mail price:25");
    EXPECT_EQ(Owed(), "0");
    u32 pending = 1;
    OnWorld([&] { pending = c->GetMails().GetPending(); });
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(Money(c), before - 25);
    // The center's answer would have taken the last one; the mail went back to its sender instead.
    ASSERT_TRUE(Sql("DELETE FROM mail WHERE receiver = '" + name + "'"));
    const u32 gone = PricedParcel(1, 40);
    ASSERT_TRUE(Sql("UPDATE mail SET receiver = 'MailerA' WHERE mail_id = " + std::to_string(gone)));
    Take(c, std::string("\x13\x03\x00\x00\x00\x00\x0e\xff\xff", 9));
    ASSERT_EQ(Sent(4).size(), 1u);
    EXPECT_EQ(Money(c), before - 65);
    Relog();
    EXPECT_TRUE(PassUntil([&] { return Money(c) == before - 25; })) << Money(c);
    EXPECT_EQ(Potions(), potions + 3);
    EXPECT_EQ(ToPayee(), "Mail price:25");
    EXPECT_EQ(Owed(), "0");
    ASSERT_TRUE(Sql("DELETE FROM mail WHERE mail_id = " + std::to_string(gone)));
}

// The money mail that carries a taken mail's price to its payee is stored before it goes: unanswered for 30 s
// or at a logout it reaches the payee from the store, once (its own mail, arriving late, is refused); one the
// center refuses because the payee is gone comes back to the player at the next login.
TEST_F(MailAgentOwed, AMoneyMailWhoseAnswerNeverComesReachesItsPayeeOnceOrComesBack) {
    const u32 before = Money(c);
    u32 sent = 0;
    Forget();
    OnWorld([&] { sent = c->GetMails().SendMoneyMail("MailerA", 30, "Sword"); });
    ASSERT_EQ(sent, 1u);
    std::vector<std::string> mails = Sent(2);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(Owed(), "1");
    OnWorld([&] { c->GetMails().SetPendingSince(SGetMilliSecondes() - 31000); });
    ListReq(c);
    EXPECT_TRUE(PassUntil([&] { return ToPayee() == "Mail price:30"; })) << ToPayee();
    EXPECT_EQ(Owed(), "0");
    ASSERT_TRUE(Sql(CenterCall(mails[0])));
    EXPECT_EQ(ToPayee(), "Mail price:30");
    // At a logout.
    Forget();
    OnWorld([&] { sent = c->GetMails().SendMoneyMail("MailerA", 20, "Shield"); });
    ASSERT_EQ(sent, 1u);
    mails = Sent(2);
    ASSERT_EQ(mails.size(), 1u);
    // Paid while the player is away, not at his next login.
    Leave(c, 503);
    EXPECT_TRUE(PassUntil([&] { return ToPayee() == "Mail price:30,Mail price:20"; })) << ToPayee();
    c = In();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Sql(CenterCall(mails[0])));
    EXPECT_EQ(ToPayee(), "Mail price:30,Mail price:20");
    EXPECT_EQ(Owed(), "0");
    EXPECT_EQ(Money(c), before);
    // A payee gone: the center refuses the mail and the price comes back.
    Forget();
    OnWorld([&] { sent = c->GetMails().SendMoneyMail("NoSuchPayee", 15, "Helm"); });
    ASSERT_EQ(sent, 1u);
    ASSERT_EQ(Sent(2).size(), 1u);
    FromCenter(Echo(c->GetPlayerId(), 1));
    EXPECT_TRUE(PassUntil([&] { return Owed() == "1"; }));
    Relog();
    EXPECT_TRUE(PassUntil([&] { return Money(c) == before + 15; })) << Money(c);
    EXPECT_EQ(Owed(), "0");
    Relog();
    EXPECT_EQ(Money(c), before + 15);
}

TEST_F(MailAgent, APricedMailIsPaidBeforeItsAttachmentAndThePayeeGetsAMoneyMail) {
    OpenMailOf(b, 77, 0, 30, 2);
    u32 plus = 0;
    OnWorld([&] { plus = b->GetMails().GetCurPlusCount(); });
    ASSERT_EQ(plus, 2u);
    Take(b, std::string("\x13\x03\x01\x00\x00\x00\x0e\xff\xff", 9));
    auto sent = Sent(4);
    ASSERT_EQ(sent.size(), 1u);
    // The record that stays goes with the request.
    EXPECT_EQ(sent[0].size(), 12u + 473);
    EXPECT_EQ(At<u16>(sent[0], 10), 473u);
    EXPECT_EQ(Money(b), 70u);
    FromCenter(Echo(b->GetPlayerId(), 0));
    EXPECT_EQ(ItemId(b, kPotion) != 0, true);
    EXPECT_TRUE(ClientGot(1, std::string("\x80\x05\x4d\x00\x00\x00\x01\x00\x00\x00", 10)));
    OnWorld([&] { plus = b->GetMails().GetCurPlusCount(); });
    EXPECT_EQ(plus, 1u);
    // The price goes to the sender as a money mail of the player's own.
    sent = Sent(2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::string(&sent[0][6]), "MailerA");
    EXPECT_EQ(At<i32>(sent[0], 55), 30);
    EXPECT_EQ(sent[0][67], 1);
}

TEST_F(MailAgent, TakenMoneyArrivesOnceTheCenterAgrees) {
    OpenMailOf(b, 78, 40, 0, 0);
    Take(b, std::string("\x13\x02", 2));
    ASSERT_EQ(Sent(3).size(), 1u);
    EXPECT_EQ(Money(b), 100u);
    FromCenter(Echo(b->GetPlayerId(), 0));
    EXPECT_EQ(Money(b), 140u);
    EXPECT_TRUE(ClientGot(1, std::string("\x80\x04\x4e\x00\x00\x00", 6)));
    // Content whose attachment bytes do not divide into records is dropped whole.
    OnWorld([&] { b->GetMails().CloseCurMail(); });
    FromCenter(MailContent(b, 78, std::string(5, '\0'), std::string(100, '\0')));
    i32 cur = 0;
    OnWorld([&] { cur = b->GetMails().GetCurMail(); });
    EXPECT_EQ(cur, -1);
}

TEST_F(MailAgent, SystemMailsAreCheckedAndSpreadOverAsManyMailsAsTheirStacksNeed) {
    Forget();
    u32 r31 = 0, r30 = 0, ex = 0;
    const std::string title30(30, 't'), title31(31, 't');
    SLUUID out;
    OnWorld([&] {
        r31 = Mgr().SysSendMailPlus("MailerB", title31.c_str(), "x");
        r30 = Mgr().SysSendMailPlus("MailerB", title30.c_str(), "x");
        ex = Mgr().SysSendMailPlusEx("MailerB", "Pairs", "x", 2, 0, 0, kPair.genre, kPair.detailType, 0, 0, 25, 1, 0,
                                     -1, out, SLUUID(), -1, nullptr, -1);
    });
    EXPECT_EQ(r31, 0u);
    EXPECT_EQ(r30, 1u);
    EXPECT_EQ(ex, 1u);
    const std::vector<orvtest::SentSysMail> mails = orvtest::SentSysMails(Sent(7));
    ASSERT_EQ(mails.size(), 4u);
    EXPECT_EQ(mails[0].title, title30);
    std::vector<i32> counts;
    for (size_t i = 1; i < mails.size(); ++i) {
        i32 n = 0;
        for (const orvtest::SentMailRec& r : mails[i].recs) n += r.count;
        counts.push_back(n);
    }
    EXPECT_EQ(counts, (std::vector<i32>{12, 12, 1}));
    EXPECT_EQ(mails[1].recs.size(), 6u);
}

// A mail in the player's name is for content: a client's script call gets nothing sent.
TEST_F(MailAgent, AMailInThePlayersNameIsRefusedInAClientCallAndSentFromContent) {
    Forget();
    std::string m(33, '\0');
    std::memcpy(&m[1], "MailPlus", 8);
    conns[0].Queue(m);
    u32 ran = 0;
    PassUntil([&] {
        OnWorld([&] { ran = SGetScriptEnv()->DoString("assert(C2SGate.r ~= nil)"); });
        return ran == 1;
    });
    ASSERT_EQ(ran, 1u) << "the client call ran";
    OnWorld([&] { ran = SGetScriptEnv()->DoString("assert(C2SGate.r == 1)"); });
    EXPECT_EQ(ran, 1u);
    EXPECT_TRUE(orvtest::SentSysMails(Sent(7)).empty());
    u32 sent = 0;
    OnWorld([&] { sent = a->GetMails().SendMailPlus("MailerB", "Gift", "x", 0, 0, 0, 0, 0, 0, 0, 0, -1); });
    EXPECT_EQ(sent, 1u);
    const std::vector<orvtest::SentSysMail> mails = orvtest::SentSysMails(Sent(7));
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].title, "Gift");
}

// The money mail's title and text rows (mail texts 16 and 17) are content: rows whose conversions do not fit
// their values go out as they stand, never read past them.
class MailAgentOddTexts : public MailAgent {
protected:
    void BeforeCfgLoad() override {
        std::string rows = orvtest::ReadFile(ORV_SOURCE_DIR "/sample/settings/stringres.txt");
        std::vector<std::string> lines;
        for (size_t at = 0, next; at < rows.size(); at = next + 2) {
            next = rows.find("\r\n", at);
            if (next == std::string::npos) next = rows.size();
            lines.push_back(rows.substr(at, next - at));
        }
        // String id n is at index n + 1 (a header and a zero row first): mail texts 16 and 17 are 121 and 122.
        ASSERT_GT(lines.size(), 123u);
        lines[122] = "Paid %d for %s\t0";
        lines[123] = "%s paid %s %s %s\t0";
        std::string out;
        for (const std::string& l : lines) out += l + "\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/oddstrings.txt", out));
        static SStringResCreator strings("./settings/oddstrings.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("StringRes", &strings, 1), 1u);
        MailAgent::BeforeCfgLoad();
    }
};

TEST_F(MailAgentOddTexts, AMoneyMailWithRowsThatDoNotFitItsValuesGoesWithTheRowsAsTheyStand) {
    Forget();
    u32 sent = 0;
    OnWorld([&] { sent = a->GetMails().SendMoneyMail("MailerB", 50, "Sword"); });
    ASSERT_EQ(sent, 1u);
    const std::vector<std::string> mails = Sent(2);
    ASSERT_EQ(mails.size(), 1u);
    const std::string& m = mails[0];
    ASSERT_GT(m.size(), 68u);
    EXPECT_STREQ(m.c_str() + 23, "Paid %d for %s");
    EXPECT_STREQ(m.c_str() + 68, "%s paid %s %s %s");
}

}  // namespace
