// Activity gifts and VIP gifts in a running world: the center's list shown and drawn by position, the gift
// given on the center's consent and logged, the malformed list dropped, and VIP gifts whose bit is stored
// only when the item arrived.
#include <unistd.h>

#include <cstdio>

#include "core/string_res.h"
#include "tests/world/player/world_fixture.h"
#include "tests/support/item_support.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/npc/npc.h"
#include "world/task/task_cfgs.h"

namespace {

using namespace wptest;

// The last two key parts stay 0, so T(1, 2) names the same template as the text "1,2,0,0" in
// itemcfg.ini and "1-2-0-0" in a gift.
SItemTemplateId T(i32 g, i32 d) { return SItemTemplateId{g, d, 0, 0}; }

// Fixture for gift tests. It prepares the process-wide item pool and factories, writes its own
// small configuration, and plays the center by pushing list messages and calling the world's
// answer handler directly.
class Gifts : public WorldPlayers {
protected:
    void SetUp() override {
        // The item pool, the config factory and the extra module are globals, so they are set
        // before WorldPlayers::SetUp() brings up the world that uses them.
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 256));
        g_Items.blocks = 256;
        SSetCfgSubMgrFactory(orvtest::PlayerAndItemSubMgr);
        // The item module makes the description items a VIP gift is shown as.
        g_ExtraWorldModule = [](u32 slot) { return slot == SWM_ITEM ? SMakeWorldItemWorldModule(slot) : nullptr; };
        // Each process gets a block of eight account ids, and Enter() adds the slot. For pid 1234
        // the block starts at 700000 + 1234 * 8 = 709872. Slots must stay below 8, or they run
        // into the block of the next pid.
        account = 700000 + static_cast<u32>(getpid() % 100000) * 8;
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        // The reverse of SetUp: the world goes down first, while the module factory and the item
        // pool are still in place. Clearing the pool earlier would pull the memory from under
        // items the world still holds.
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        SSetCfgSubMgrFactory(nullptr);
    }
    void BeforeCfgLoad() override {
        // The middle value is the stack size: ten Charm1 share a place, while each Charm2 takes
        // its own.
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{T(1, 1), 10, "Charm1"}, {T(1, 2), 1, "Charm2"}}), 1);
        ASSERT_EQ(system("mkdir -p settings/ib settings/item scripts/item"), 0);
        ASSERT_TRUE(orvtest::WriteFile("scripts/item/preload.lua", "\n"));
        // The string table with the gift names at their ids (row id - 1).
        std::string strings = "STRING\tAudioId\r\n0\t0\r\n";
        // Rows carry no id, so a text is found by its position alone. Ids without a text still get
        // an empty row; skipping one would shift all later texts away from the numbers the tests
        // expect.
        for (u32 id = 1; id <= 2800; ++id) {
            const char* s = id == 2177 ? "%d experience"
                            : id == 2178 ? "%d bound coins"
                            : id == 2179 ? "%d coins"
                            : id == 2181 ? "%s x%d"
                            : id == 2182 ? "Nothing to collect"
                            : id == 2790 ? "Festive "
                                         : "";
            strings += std::string(s) + "\t0\r\n";
        }
        ASSERT_TRUE(orvtest::WriteFile("settings/stringres.txt", strings));
        // Static, so the address handed to RegCfg stays valid after this hook returns.
        static SStringResCreator res("./settings/stringres.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("StringRes", &res, 1), 1u);
        // Each row needs 13 fields: level, score, eight descriptions and three numbers. In the
        // rows for levels 1 and 2 only the first description is filled, so the eight tabs after it
        // step over seven empty ones.
        std::string vip = "vip_lv\tvip_score";
        for (int i = 0; i < 8; ++i) vip += "\tvip_desc_" + std::to_string(i);
        vip += "\tvip_append_buff\tvip_deppend_buff\tvip_smeltgold_addcnt\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
               "1\t100\tA free mount\t\t\t\t\t\t\t\t0\t0\t0\r\n2\t500\tTwo charms\t\t\t\t\t\t\t\t0\t0\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/ib/vipdesc.txt", vip));
        // One gift per case: 0 needs VIP level 2, 1 has the unreachable level -1, 2 is open to
        // everyone, 3 names a template that is not registered, and 4 has an all-zero key. Numbers
        // from 5 up are left out, and the VIP test uses 7 as the unknown gift.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/itemcfg.ini",
                                       "[VipItems]\r\nvip_item_0=1,1,0,0\r\nvip_req_0=2\r\nvip_item_1=1,2,0,0\r\n"
                                       "vip_req_1=-1\r\nvip_item_2=1,2,0,0\r\nvip_req_2=0\r\nvip_item_3=9,9,0,0\r\n"
                                       "vip_req_3=0\r\nvip_item_4=0,0,0,0\r\nvip_req_4=0\r\n"));
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "vipcfg"), 1);
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "ItemCfg"), 1);
    }
    // Brings a character into the world under a fixed name. Rows a former run left under that name
    // are deleted first, and the account id is put in the shared data before the handoff. The
    // result can be null, so callers assert on it before use.
    SPlayer* Enter(u32 id, const char* name, u32 slot) {
        Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'");
        Sql(std::string("DELETE FROM role WHERE name = '") + name + "'");
        shared[slot].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(account + slot));
        Handoff(id, name, &conns[slot], &shared[slot]);
        Pass();
        SPlayer* p = Player(id);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Flushes first, so that script calls still on their way to the client are counted too.
    std::vector<std::string> Calls(u32 slot) {
        FlushClients();
        return ScriptCalls(conns[slot]);
    }
    // The center's list message for a player: entries of (gift id, text, count).
    static std::string List(u32 player, const std::vector<std::tuple<u32, std::string, u32>>& gifts, size_t len = 3079) {
        // The default length is 7 + 64 * 48 = 3079, a header and room for 64 entries. A shorter
        // len must still hold 7 + 48 bytes per gift passed in, because the copies below do not
        // check it.
        std::string m(len, '\0');
        m[0] = 3;
        m[1] = 1;
        std::memcpy(&m[2], &player, 4);
        m[6] = static_cast<char>(gifts.size());
        for (size_t i = 0; i < gifts.size(); ++i) {
            // An entry is 48 bytes: id at 0, text at 4, count at 36, the rest zero. The second
            // entry thus starts at byte 55. A text may be at most 32 bytes, or the count written
            // after it overwrites its end.
            size_t e = 7 + 48 * i;
            u32 id = std::get<0>(gifts[i]), count = std::get<2>(gifts[i]);
            std::memcpy(&m[e], &id, 4);
            std::memcpy(&m[e + 4], std::get<1>(gifts[i]).data(), std::get<1>(gifts[i]).size());
            std::memcpy(&m[e + 36], &count, 4);
        }
        return m;
    }
    // This only queues the message for the world; a Pass() must follow before its effects can be
    // checked.
    void PushCenter(const std::string& msg) {
        ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(msg.data()), static_cast<u32>(msg.size())));
    }
    // Counts exact matches, for checks where a repeated request matters and not just that one was
    // sent.
    int Count(const std::string& s) const {
        int n = 0;
        for (const auto& g : center.got) n += g == s ? 1 : 0;
        return n;
    }
    // Reads the newest matching row, since a uuid can have several. The parts come out as
    // text|gift text|gift id|value, where value is 1 for a gift given and 0 for one that was not.
    std::string LogText(const std::string& uuid, int event) {
        return LogValue("SELECT CONCAT(text, '|', second_id, '|', number, '|', value) FROM game_log WHERE first_id = '" +
                        uuid + "' AND event = " + std::to_string(event) + " ORDER BY id DESC LIMIT 1");
    }

    // First account id of this process; the player in slot n uses account + n.
    u32 account = 0;
};

// Walks the whole path: request, list, draw, consent, payment, log, and a fresh request for the
// list.
TEST_F(Gifts, AListShowsTheGiftsWithACountAndAPositionDrawsItsEntry) {
    SPlayer* p = Enter(401, "GiftListRt", 0);
    ASSERT_NE(p, nullptr);
    // With a last argument of 0 the list reaches the client as an ActivityRwd script call, which
    // carries "panel" back as its first argument.
    OnWorld([&] { p->GetGifter().ReqActivity(9, "panel", 0); });
    Pass();
    EXPECT_TRUE(Sent("CPlayerMgr:ReqActivityLs(401,9)"));
    FlushClients();
    {
        // The lock guards msgs against the client's receiving side. Clearing it here leaves only
        // what the list causes for the check below.
        std::lock_guard<std::mutex> g(conns[0].mu);
        conns[0].msgs.clear();
    }
    PushCenter(List(401, {{101, "7-0-0-0", 30}, {102, "7-1-0-0", 0}, {103, "7-1-2790-0", 70}}));
    Pass();
    // Gift 102 has count 0 and is left out, so gift 103 becomes number 2. Its third key part,
    // 2790, is the id of the text put before the amount, which gives "Festive 70 coins".
    EXPECT_EQ(Calls(0), (std::vector<std::string>{"ActivityRwd('panel',{1='30 bound coins',2='Festive 70 coins'})"}));
    // Gift "2" of the panel is the third entry of the message.
    OnWorld([&] {
        p->GetGifter().AcptActivity(1);
        // A second draw waits for the first answer.
        p->GetGifter().AcptActivity(0);
    });
    Pass();
    // The position was turned back into the message's own entry: id 103 with its text and count,
    // not the hidden 102.
    EXPECT_TRUE(Sent("CPlayerMgr:AcptActivity(401,103,7-1-2790-0,70)"));
    EXPECT_FALSE(SentPrefix("CPlayerMgr:AcptActivity(401,101"));
    u32 before = 0;
    OnWorld([&] { before = p->GetMoneyInBox(); });
    // Stands in for the center's answer: the player id, then 1 for consent or 0 for refusal.
    CallWorld("PlayerSet:ProcessCenterDrawActivityRes", 401u, 1u);
    Pass();
    OnWorld([&] {
        EXPECT_EQ(p->GetMoneyInBox(), before + 70);
        // Busy again although the draw is over, because the list has been requested anew and no
        // answer has been pushed.
        EXPECT_EQ(p->GetGifter().IsBusy(), 1u);
    });
    // The list is asked for again with the same activity.
    EXPECT_EQ(Count("CPlayerMgr:ReqActivityLs(401,9)"), 2);
    EXPECT_TRUE(PassUntil([&] { return LogText("uuid-401", 219) == "Add Suc|7-1-2790-0|103|1"; }));
}

// Covers input the world cannot use: a list shorter than it claims, a gift of unknown kind, and an
// answer nobody is waiting for.
TEST_F(Gifts, AnUnknownAmountIsConsentedButGivesNothingAndAMalformedListIsDropped) {
    SPlayer* p = Enter(402, "GiftOddRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] { p->GetGifter().ReqActivity(4, "", 0); });
    // A list too short for the count it names is dropped, and ends the wait.
    std::string cut = List(402, {{201, "7-0-0-0", 5}}, 7 + 48);
    // The message has 55 bytes but now claims two entries, which would need 7 + 2 * 48 = 103.
    cut[6] = 2;
    PushCenter(cut);
    Pass();
    OnWorld([&] {
        EXPECT_EQ(p->GetGifter().IsBusy(), 0u);
        EXPECT_TRUE(p->GetGifter().GetList().empty());
        p->GetGifter().ReqActivity(4, "", 0);
    });
    // The center sends only the entries it has: 7 + 48 bytes for one.
    PushCenter(List(402, {{202, "7-5-0-0", 9}}, 7 + 48));
    Pass();
    u32 money = 0, bound = 0;
    OnWorld([&] {
        // ASSERT leaves only this lambda, not the test, so the lines after it here are skipped
        // while the test goes on.
        ASSERT_EQ(p->GetGifter().GetList().size(), 1u);
        money = p->GetMoneyInBox();
        bound = p->GetBindMoneyInBox();
        p->GetGifter().AcptActivity(0);
    });
    CallWorld("PlayerSet:ProcessCenterDrawActivityRes", 402u, 1u);
    Pass();
    OnWorld([&] {
        EXPECT_EQ(p->GetMoneyInBox(), money);
        EXPECT_EQ(p->GetBindMoneyInBox(), bound);
    });
    // The consent was used up, yet the kind 5 after the 7 matches no known amount, so the failure
    // is logged with value 0 and both purses stay as they were.
    EXPECT_TRUE(PassUntil([&] { return LogText("uuid-402", 219) == "Add Failed|7-5-0-0|202|0"; }));
    // An answer with nothing chosen any more gives nothing.
    CallWorld("PlayerSet:ProcessCenterDrawActivityRes", 402u, 1u);
    Pass();
    EXPECT_TRUE(PassUntil([&] { return LogText("uuid-402", 219) == "Invalid ChooseIdx||0|0"; }));
}

// Checks that a gift without room is refused before the center is asked, and the binary form of
// the list.
TEST_F(Gifts, AnItemGiftNeedsRoomAndModeOneShowsTheListAsMessage23) {
    SPlayer* p = Enter(403, "GiftItemRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerItemList& l = p->GetItemList();
        // Two free places: 25 charms in stacks of 10 need three.
        l.SetRoomSize(SIR_ITEMBOX, l.GetRoomSize(SIR_ITEMBOX, 1) - l.GetRoomSize(SIR_ITEMBOX, 3) + 2);
        p->GetGifter().ReqActivity(6, "", 1);
    });
    PushCenter(List(403, {{301, "1-1-0-0", 25}, {302, "bad", 1}}));
    Pass();
    {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[0].mu);
        bool found = false;
        for (const std::string& m : conns[0].msgs) {
            if (m.empty() || static_cast<u8>(m[0]) != 23) continue;
            found = true;
            // The header is 6 bytes: type, four bytes of activity id, and the number of entries.
            // Each entry then takes five 32-bit values, the four key parts and the count.
            ASSERT_EQ(m.size(), 6u + 40u);
            u32 act;
            std::memcpy(&act, m.data() + 1, 4);
            EXPECT_EQ(act, 6u);
            EXPECT_EQ(static_cast<u8>(m[5]), 2);
            i32 rec[5];
            std::memcpy(rec, m.data() + 6, 20);
            EXPECT_EQ((std::vector<i32>(rec, rec + 5)), (std::vector<i32>{1, 1, 0, 0, 25}));
            std::memcpy(rec, m.data() + 26, 20);
            // The unreadable text "bad" is sent as an all-zero key instead of being dropped, so
            // the positions still agree with the center's list.
            EXPECT_EQ((std::vector<i32>(rec, rec + 5)), (std::vector<i32>{0, 0, 0, 0, 1}));
        }
        EXPECT_TRUE(found);
    }
    OnWorld([&] {
        // 25 charms make stacks of 10, 10 and 5. With two free places the draw ends at once with
        // item message 2, and the gifter does not start waiting.
        p->GetGifter().AcptActivity(0);
        EXPECT_EQ(p->GetGifter().IsBusy(), 0u);
        EXPECT_EQ(LastItemMsg(p), 2);
        char name[64];
        SWPlayerGifter::TransGiftName("1-1-0-0", 25, name, sizeof name);
        EXPECT_STREQ(name, "Charm1 x25");
        SWPlayerGifter::TransGiftName("7-2-0-0", 300, name, sizeof name);
        EXPECT_STREQ(name, "300 experience");
        // The buffer still holds the name from the call before, so the empty result shows that an
        // unknown kind or an unreadable text overwrites it with an empty string.
        SWPlayerGifter::TransGiftName("7-9-0-0", 3, name, sizeof name);
        EXPECT_STREQ(name, "");
        SWPlayerGifter::TransGiftName("nonsense", 3, name, sizeof name);
        EXPECT_STREQ(name, "");
    });
    EXPECT_FALSE(SentPrefix("CPlayerMgr:AcptActivity(403"));
}

// Drives the same draw through the panel and the dialogue input, then refuses it and answers with
// an empty list.
TEST_F(Gifts, TheActivityPanelAsksForItsListTakesAGiftNumberAndShowsTheSayDialogueForAnEmptyList) {
    SPlayer* p = Enter(404, "GiftPanelRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] { p->GetSvrUIState().OpenActivity(12); });
    Pass();
    EXPECT_TRUE(Sent("CPlayerMgr:ReqActivityLs(404,12)"));
    FlushClients();
    {
        std::lock_guard<std::mutex> g(conns[0].mu);
        conns[0].msgs.clear();
    }
    PushCenter(List(404, {{401, "7-0-0-0", 5}, {402, "7-1-0-0", 8}}, 7 + 96));
    Pass();
    // OpenActivity gives no panel name, hence the empty first argument.
    EXPECT_EQ(Calls(0), (std::vector<std::string>{"ActivityRwd('',{1='5 bound coins',2='8 coins'})"}));
    // While the panel is open the dialogue input is a gift number: "2" draws the second, out of range nothing.
    OnWorld([&] {
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_ACTIVITY);
        p->GetDialoguer().ProcessInput("0");
        p->GetDialoguer().ProcessInput("3");
        p->GetDialoguer().ProcessInput("x");
        // Checked before the valid input, since a draw wrongly started by "0", "3" or "x" would
        // block the one for "2". Input counts from 1, so "2" means position 1, gift 402.
        EXPECT_EQ(p->GetGifter().IsBusy(), 0u);
        p->GetDialoguer().ProcessInput("2");
        EXPECT_EQ(p->GetGifter().IsBusy(), 1u);
    });
    Pass();
    EXPECT_TRUE(Sent("CPlayerMgr:AcptActivity(404,402,7-1-0-0,8)"));
    EXPECT_FALSE(SentPrefix("CPlayerMgr:AcptActivity(404,401"));
    // The center refuses the draw; the next list is empty: the say dialogue with text 2182, no script call.
    CallWorld("PlayerSet:ProcessCenterDrawActivityRes", 404u, 0u);
    Pass();
    OnWorld([&] {
        // A refusal frees the gifter without asking for the list again, unlike a consent, so the
        // panel can be opened anew.
        EXPECT_EQ(p->GetGifter().IsBusy(), 0u);
        p->GetSvrUIState().OpenActivity(12);
    });
    Pass();
    FlushClients();
    {
        std::lock_guard<std::mutex> g(conns[0].mu);
        conns[0].msgs.clear();
    }
    // Seven bytes are the bare header with a count of 0, a valid message and not a cut one.
    PushCenter(List(404, {}, 7));
    Pass();
    EXPECT_TRUE(Calls(0).empty());
    bool said = false;
    {
        std::lock_guard<std::mutex> g(conns[0].mu);
        // The last two bytes are the text id, low byte first: 0x0886 = 2182. The length is given
        // because the text contains zero bytes, which would otherwise end it early.
        const std::string want("\x7d\x06\x00\x00\x86\x08", 6);
        for (const std::string& m : conns[0].msgs) said = said || m.compare(0, want.size(), want) == 0;
    }
    EXPECT_TRUE(said) << "the say dialogue of text 2182";
    OnWorld([&] { EXPECT_EQ(p->GetGifter().IsBusy(), 0u); });
}

// ---- VIP gifts ----

TEST_F(Gifts, AVipGiftIsTakenOnceAndItsBitStoredOnlyWhenTheItemArrived) {
    SPlayer* p = Enter(411, "VipRt", 0);
    ASSERT_NE(p, nullptr);
    const std::string acc = std::to_string(account);
    // With the account's row gone, the vip_gift value polled at the end must have been written by
    // this test.
    ASSERT_TRUE(Sql("DELETE FROM account_ib WHERE account_id = " + acc));
    OnWorld([&] {
        SPlayerIBProvider& vip = p->GetIBProvider();
        p->GetNpc()->SetVip(2);
        EXPECT_EQ(vip.GetVipLv(), 2);
        EXPECT_EQ(vip.GetVipScoreLine(2), 500);
        EXPECT_STREQ(vip.GetVipGiftDesc(2, 0), "Two charms");
        EXPECT_STREQ(vip.GetVipGiftDesc(2, 1), "");
        EXPECT_STREQ(vip.GetVipGiftDesc(9, 0), "");
        // A required level of -1 is never reached; a gift the configuration lacks neither.
        EXPECT_EQ(vip.GetVipGiftState(1), 0);
        EXPECT_EQ(vip.GetVipGiftState(7), 0);
        // State 0 means not available, 1 ready to take, 2 taken. Gift 0 needs level 2 and the
        // player has exactly 2, so reaching the level is enough.
        EXPECT_EQ(vip.GetVipGiftState(0), 1);
        // A gift shown as its item's description; a key of no template, or none at all, shows nothing.
        const SItem* shown = vip.GetVipGift(0);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetGenre(), 1);
        EXPECT_EQ(shown->GetDetailType(), 1);
        shown = vip.GetVipGift(1);
        ASSERT_NE(shown, nullptr);
        // Gift 1 can never be taken but is still shown; the display does not depend on the
        // required level.
        EXPECT_EQ(shown->GetDetailType(), 2);
        EXPECT_EQ(vip.GetVipGift(3), nullptr);
        EXPECT_EQ(vip.GetVipGift(4), nullptr);
        EXPECT_EQ(vip.GetVipGift(7), nullptr);
        vip.ReqVipGift(0);
        EXPECT_EQ(p->CountItemInBox(1, 1, 0, 0), 1);
        EXPECT_EQ(vip.GetVipGiftState(0), 2);
        // A repeated request finds the bit set and must not add a second charm.
        vip.ReqVipGift(0);
        EXPECT_EQ(p->CountItemInBox(1, 1, 0, 0), 1);
        // A template no item can be made of: nothing arrives, so the gift stays to be taken.
        vip.ReqVipGift(3);
        EXPECT_EQ(vip.GetVipGiftState(3), 1);
        // An all-zero template does nothing either.
        vip.ReqVipGift(4);
        EXPECT_EQ(vip.GetVipGiftState(4), 1);
        // A full bag: item message 2, bit clear.
        SPlayerItemList& l = p->GetItemList();
        // The new size equals the places in use, so none is free. Gift 2 has no level to reach,
        // which leaves the missing room as the only obstacle.
        l.SetRoomSize(SIR_ITEMBOX, l.GetRoomSize(SIR_ITEMBOX, 1) - l.GetRoomSize(SIR_ITEMBOX, 3));
        vip.ReqVipGift(2);
        EXPECT_EQ(LastItemMsg(p), 2);
        EXPECT_EQ(vip.GetVipGiftState(2), 1);
        // Gift n is kept as bit n. Only gift 0 arrived, so the value is 1; gift 2 would have added
        // 4 and gift 3 would have added 8.
        EXPECT_EQ(p->GetAttr(SPAA_VIPGIFT), 1u);
    });
    EXPECT_TRUE(PassUntil([&] { return SqlValue("SELECT vip_gift FROM account_ib WHERE account_id = " + acc) == "1"; }));
    FlushClients();
    // The client is told as well: after two leading bytes comes the new value 1 as four bytes, low
    // byte first.
    EXPECT_TRUE(conns[0].Got(std::string("\x13\x0f\x01\x00\x00\x00", 6)));
}

// Changing some bits must leave the others alone, whether the call comes from C++ or from a
// script.
TEST_F(Gifts, VipCardBitsAreSetAndClearedOneByOne) {
    SPlayer* p = Enter(412, "CardRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerIBProvider& vip = p->GetIBProvider();
        vip.EnableVCardFunc(0x5, 1);
        // The script call reaches the same flags: 0x5 becomes 0x25, and clearing 0x4 afterwards
        // leaves 0x21.
        EXPECT_EQ(p->ExcScript("Me:EnableVCardFunc(0x20, 1)"), 1u);
        vip.EnableVCardFunc(0x4, 0);
        EXPECT_EQ(p->GetAttr(SPAA_VIPFLAGS), 0x21u);
        EXPECT_EQ(vip.ChkVCardFunc(0x4), 0u);
        // 0x6 is made of 0x2, which was never set, and 0x4, which was cleared, so the check fails;
        // both bits of 0x21 are set.
        EXPECT_EQ(vip.ChkVCardFunc(0x6), 0u);
        EXPECT_EQ(vip.ChkVCardFunc(0x21), 1u);
    });
    FlushClients();
    EXPECT_TRUE(conns[0].Got(std::string("\x13\x0d\x21\x00\x00\x00", 6)));
}

}  // namespace
