/*
 * Checks the string table at two levels: codes of a category map to string ids, and ids map to
 * texts. StringResTest writes a generated table whose texts name their own ids, so a wrong mapping
 * shows which row was read instead. SampleStrings loads the sample's real table and checks its
 * wording, partly against values in the sample's ini files. Both fixtures create the resource,
 * call Preload and then Reload with no old version, and give it back through Release.
 */
#include "core/string_res.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

// Row n - 1 holds "s<n>", so a text names its id.
class StringResTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The column names and one more line come before the data, so the loop's first line is row
        // 0 and holds id 1. The 3100 rows reach past 3031, the highest id the category checks
        // expect.
        std::string text = "AudioId\tSTRING\r\n0\t0\r\n";
        for (int id = 1; id <= 3100; ++id) text += "7\ts" + std::to_string(id) + "\r\n";
        ASSERT_TRUE(orvtest::WriteFile(m_dir.file("stringres.txt"), text));
        m_creator = std::make_unique<SStringResCreator>(m_dir.file("stringres.txt").c_str());
        m_res = static_cast<SStringRes*>(m_creator->Create());
        m_res->Preload();
        ASSERT_EQ(m_res->Reload(nullptr), 1u);
    }
    void TearDown() override { m_res->Release(); }
    static std::string S(u32 id) { return std::string("s").append(std::to_string(id)); }

    orvtest::TempDir m_dir;
    std::unique_ptr<SStringResCreator> m_creator;
    SStringRes* m_res = nullptr;
};

// Id 0 means that a code has no text. The ids do not simply follow the codes: item 0 is 7 but item
// 28 is 2850, and item 16 is a gap inside the range. The element tips fit 1341 + 5 * second +
// first, so 1,2 gives 1341 + 10 + 1 = 1352. A first index of 5 must give 0, because the formula
// would run into 1346, the place of 0,1.
TEST_F(StringResTest, IdLookupsAtTheEdgesOfEachCategory) {
    struct Case {
        const char* what;
        u32 got;
        u32 want;
    } cases[] = {
        {"item 0", m_res->ItemResStringID(0), 7},        {"item 28", m_res->ItemResStringID(28), 2850},
        {"item 29", m_res->ItemResStringID(29), 0},      {"item 16", m_res->ItemResStringID(16), 0},
        {"player 0", m_res->PlayerResStringID(0), 13},   {"player 58", m_res->PlayerResStringID(58), 2849},
        {"player 59", m_res->PlayerResStringID(59), 0},  {"player 60", m_res->PlayerResStringID(60), 0},
        {"player -1", m_res->PlayerResStringID(-1), 0},  {"skill 20", m_res->SkillResStringID(20), 2948},
        {"chat 0", m_res->ChatErrorStringID(0), 0},      {"chat 6", m_res->ChatErrorStringID(6), 26},
        {"npc 8", m_res->NpcResStringID(8), 2919},       {"team 33", m_res->TeamResStringID(33), 0},
        {"team 43", m_res->TeamResStringID(43), 1409},   {"team 44", m_res->TeamResStringID(44), 0},
        {"friend 33", m_res->FriendResStringID(33), 0},  {"friend 32", m_res->FriendResStringID(32), 71},
        {"mail 20", m_res->MailResStringID(20), 2985},   {"auction 30", m_res->AuctionStringID(30), 724},
        {"ib 22", m_res->IBStringID(22), 2707},          {"task 4", m_res->TaskStringID(4), 659},
        {"society 0", m_res->SocietyStringID(0), 1181},  {"society 127", m_res->SocietyStringID(127), 3031},
        {"society 128", m_res->SocietyStringID(128), 0}, {"fight 10", m_res->FightStringID(10), 2819},
        {"creature 11", m_res->CreatureResStringID(11), 1183},
        {"elem tips 0,0", m_res->GetNpcElemAttrTipsId(0, 0), 1341},
        {"elem tips 4,4", m_res->GetNpcElemAttrTipsId(4, 4), 1365},
        {"elem tips 1,2", m_res->GetNpcElemAttrTipsId(1, 2), 1352},
        {"elem tips 5,0", m_res->GetNpcElemAttrTipsId(5, 0), 0},
        {"debuff tips 5,1", m_res->GetNpcDebuffAttrTipsId(5, 1), 1377},
        {"debuff tips 0,1", m_res->GetNpcDebuffAttrTipsId(0, 1), 1372},
        {"debuff tips 0,2", m_res->GetNpcDebuffAttrTipsId(0, 2), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Texts are compared by content: S(13) is "s13", so the check on player text 0 passes just when
// row 12 was read. What an unknown code returns depends on the method, either an empty text or a
// null pointer, and callers have to know which.
TEST_F(StringResTest, TextLookups) {
    EXPECT_STREQ(m_res->Id2String(0), "");
    EXPECT_EQ(m_res->Id2String(1), S(1));
    EXPECT_EQ(m_res->Id2String(3100), S(3100));
    EXPECT_STREQ(m_res->Id2String(3101), "");
    EXPECT_STREQ(m_res->Id2String(-5), "");
    // Code 59 has id 0 in the lookup test above, and id 0 reads as an empty text.
    EXPECT_STREQ(m_res->PlayerResString(59), "");
    EXPECT_EQ(m_res->PlayerResString(0), S(13));
    EXPECT_STREQ(m_res->ChatRoomName(0), "");
    EXPECT_STREQ(m_res->ChatRoomName(12), "");
    EXPECT_EQ(m_res->ChatRoomName(6), S(561));
    // Room 8 has no name although room 6 has one, so a number below the upper limit may still come
    // back empty.
    EXPECT_STREQ(m_res->ChatRoomName(8), "");
    EXPECT_STREQ(m_res->DefFriendGroupName(0), "");
    EXPECT_EQ(m_res->DefFriendGroupName(3), S(68));
    EXPECT_EQ(m_res->GetNpcElemAttrName(1, 4), S(1331));
    EXPECT_EQ(m_res->GetNpcElemAttrName(4, 3), S(1323));
    EXPECT_EQ(m_res->GetNpcDebuffAttrName(0, 1), S(1335));
    EXPECT_EQ(m_res->GetNpcDebuffAttrName(5, 0), S(1329));
    EXPECT_EQ(m_res->GetItemPartName(23), S(919));
    EXPECT_EQ(m_res->GetItemPartName(27), S(1383));
    // Part names, like the two damage type names below, give a null pointer outside their range,
    // so the result must be tested before it is used as a text.
    EXPECT_EQ(m_res->GetItemPartName(28), nullptr);
    EXPECT_EQ(m_res->GetItemPartName(-1), nullptr);
    EXPECT_EQ(m_res->DamageTypeName(1), S(575));
    EXPECT_EQ(m_res->DamageTypeName(2), nullptr);
    EXPECT_EQ(m_res->DamageTypeNegativeName(0), S(2217));
    EXPECT_EQ(m_res->DamageTypeNegativeName(2), nullptr);
    EXPECT_STREQ(m_res->WeaponTypeName(9), "");
    EXPECT_STREQ(m_res->WeaponTypeName(0), "");
    EXPECT_EQ(m_res->WeaponTypeName(8), S(354));
    EXPECT_EQ(m_res->GetAppendAttrDesc(27), S(872));
    EXPECT_EQ(m_res->GetAppendAttrDesc(29), S(1200));
    EXPECT_EQ(m_res->GetAppendAttrDesc(30), S(1384));
    // Attributes 30 and 31 share one row, so a change to text 1384 shows in both.
    EXPECT_EQ(m_res->GetAppendAttrDesc(31), S(1384));
    EXPECT_EQ(m_res->GetAppendAttrDesc(117), S(1393));
    EXPECT_STREQ(m_res->GetAppendAttrDesc(118), "");
    EXPECT_EQ(m_res->SexName(1), S(5));
    EXPECT_STREQ(m_res->SexName(2), "");
    EXPECT_STREQ(m_res->ProfName(4), "");
    EXPECT_EQ(m_res->ProfName(3), S(332));
    EXPECT_EQ(m_res->LoginCode2Msg(19), S(2844));
    // This is -1 seen as unsigned, a code far above the known ones.
    EXPECT_STREQ(m_res->LoginCode2Msg(0xFFFFFFFFu), "");
    EXPECT_EQ(m_res->GetSysMsgSenderName(), S(6));
    EXPECT_EQ(m_res->MapResString(1), S(96));
    EXPECT_EQ(m_res->MapAreaName(2), S(95));
    EXPECT_EQ(m_res->MoneySubName(0), S(84));
    EXPECT_EQ(m_res->TimeUnitName(3), S(118));
    EXPECT_EQ(m_res->DataUnitName(2), S(108));
    EXPECT_EQ(m_res->FrdAppellationName(4), S(1152));
    EXPECT_EQ(m_res->GetRankIncPic(2), S(2142));
    EXPECT_EQ(m_res->GetProfPic(4), S(894));
    EXPECT_EQ(m_res->MailResString(15), S(120));
    EXPECT_EQ(m_res->SocietyStr(127), S(3031));
    EXPECT_EQ(m_res->AuctionString(0), S(27));
    EXPECT_EQ(m_res->ItemResSring(28), S(2850));
    EXPECT_EQ(m_res->TeamResString(31), S(51));
    EXPECT_EQ(m_res->NpcResString(0), S(98));
    EXPECT_EQ(m_res->SkillResString(1), S(44));
    // Column 1 counts in the order of declaration. In the file AudioId stands first, so the column
    // was found by its name.
    EXPECT_EQ(m_res->GetInt(0, 1), 7u);  // AudioId is declared and loaded
}

// The sample's own string table, read as the server reads it.
class SampleStrings : public ::testing::Test {
protected:
    void SetUp() override {
        res = static_cast<SStringRes*>(creator.Create());
        ASSERT_TRUE(res);
        res->Preload();
        ASSERT_EQ(res->Reload(nullptr), 1u);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, when res may still be
        // null.
        if (res) res->Release();
    }
    // The path is joined from literals at compile time, so the test does not depend on the
    // directory it is started from.
    SStringResCreator creator{ORV_SOURCE_DIR "/sample/settings/stringres.txt"};
    SStringRes* res = nullptr;
};

// The sample's own file names the pet ladder's weekly reward mail.
TEST_F(SampleStrings, TheLadderRewardMailHasATitleAndABody) {
    // Ids are row positions, so a row added or removed further up shifts those after it. Checking
    // row 1 and row 2945 by their words catches such a shift between them.
    EXPECT_STREQ(res->Id2String(1), "Warrior");
    EXPECT_STREQ(res->Id2String(2945), "Weekly pet ladder reward");
    EXPECT_NE(std::string(res->Id2String(2946)), "");
}

// Every society text the code sends reads as words in the sample, not as a blank line.
TEST_F(SampleStrings, EverySocietyTextHasWordsInTheSample) {
    for (int type = 0; type < 128; ++type) {
        const u32 id = res->SocietyStringID(type);
        // Stops at the first code without an id, so a missing mapping is told apart from a mapped
        // row whose text is blank.
        ASSERT_NE(id, 0u) << type;
        EXPECT_STRNE(res->SocietyStr(type), "") << "society text " << type << " (row " << id << ")";
    }
    EXPECT_EQ(res->SocietyStringID(128), 0u);
}

// The value of key in a sample ini file's text; "" when absent.
std::string IniValue(const std::string& text, const std::string& key) {
    // The newline in front ties the key to the start of a line, so a longer key that ends in the
    // same words does not match. A key on the very first line is not found either.
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    // Skips the newline, the key and the equals sign: with at = 10 and a key of 2 characters the
    // value starts at 14.
    const size_t from = at + key.size() + 2;
    // On a last line without a line end the count becomes huge, and substr then stops at the end
    // of the text.
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

// A room's refusal (chat error 1) and a too small league deposit (society text 60) carry no values, so their
// rows name what the sample's settings ask for: a changed level or amount must change the row with it. The
// room's row is also a team's "not allowed" (team code 7, a member doing a captain's step), so it starts with
// words that fit both.
TEST_F(SampleStrings, TheRoomAndDepositRefusalsNameTheSamplesLevelsAndAmount) {
    const std::string player = orvtest::ReadFile(ORV_SOURCE_DIR "/sample/settings/player/playercfg.ini");
    const std::string league = orvtest::ReadFile(ORV_SOURCE_DIR "/sample/settings/task/leaguecfg.ini");
    const std::string mapLevel = IniValue(player, "player_chat_min_level_in_maproom");
    const std::string globalLevel = IniValue(player, "player_chat_min_level_in_globalroom");
    const std::string deposit = IniValue(league, "league_gold_min_convert_num");
    // An absent setting stops the test here, before an empty value could be searched for in the
    // texts.
    ASSERT_FALSE(mapLevel.empty() || globalLevel.empty() || deposit.empty());
    const std::string room = res->Id2String(static_cast<int>(res->ChatErrorStringID(1)));
    EXPECT_EQ(res->TeamResString(7), room);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(room.rfind("You are not allowed to do that now.", 0), 0u) << room;
    // The comma closes the number: a level of 1 does not match a row that says 10.
    EXPECT_NE(room.find("map room needs level " + mapLevel + ","), std::string::npos) << room;
    EXPECT_NE(room.find("global room level " + globalLevel + ","), std::string::npos) << room;
    const std::string store = res->SocietyStr(60);
    // The space in front does the same on the other side, so 100 is not found inside 1100.
    EXPECT_NE(store.find(" " + deposit + " gold"), std::string::npos) << store;
}

}  // namespace
