#include "platform/ini.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ioutput.h"
#include "tests/support/test_support.h"

namespace {

std::string Printed(const SIniCtrl& ini) {
    SStrOutput out;
    EXPECT_EQ(1u, ini.Save(out));
    return out.Str();
}

std::string Text(const SIniCtrl& ini, const char* sec, const char* key) {
    char buf[4096] = "?";
    if (!ini.GetKeyVal(sec, key, buf, sizeof(buf))) return "<missing>";
    return buf;
}

TEST(IniHash, KnownValues) {
    EXPECT_EQ(0x12345678u, SIniString2Id(""));
    EXPECT_EQ(0x12345678u, SIniString2Id(nullptr));
    EXPECT_EQ(0xEDCBAFF7u, SIniString2Id("a"));
    EXPECT_EQ(0xEDCD2E32u, SIniString2Id("abc"));
    EXPECT_EQ(0xE59D5FCBu, SIniString2Id("[MAIN]"));
    EXPECT_NE(SIniString2Id("Abc"), SIniString2Id("abc"));
    // Bytes above 0x7F count as negative; the hash must stay defined for them.
    EXPECT_NE(SIniString2Id("\xC4\xE3"), SIniString2Id("\x44\x63"));
}

TEST(IniParse, RepeatedSectionsMergeAndEmptySectionsVanish) {
    SIniCtrl ini;
    ASSERT_EQ(1u, ini.Load("[A]\r\nx = 1\r\n[B]\r\n[A]\r\ny=2\r\n"));
    EXPECT_EQ(1u, ini.GetSecNum());
    EXPECT_EQ(" 1", Text(ini, "A", "x"));
    EXPECT_EQ("2", Text(ini, "[A]", "y"));
    EXPECT_EQ(0u, ini.IsSecExist("B"));
    EXPECT_EQ("[A]\r\nx= 1\r\ny=2\r\n", Printed(ini));
}

TEST(IniParse, KeysBeforeAnyHeaderAreInMain) {
    SIniCtrl ini;
    ini.Load("k=v\r\n[S]\r\na=1");
    EXPECT_EQ("v", Text(ini, "MAIN", "k"));
    EXPECT_EQ("v", Text(ini, "[MAIN]", "k"));
    EXPECT_EQ("1", Text(ini, "S", "a"));  // the last line needs no line end
    char name[64];
    ASSERT_EQ(1u, ini.GetNextSec(nullptr, name, sizeof(name)));
    EXPECT_STREQ("[MAIN]", name);
    ASSERT_EQ(1u, ini.GetNextSec("MAIN", name, sizeof(name)));
    EXPECT_STREQ("[S]", name);
    EXPECT_EQ(0u, ini.GetNextSec("S", name, sizeof(name)));
}

TEST(IniParse, LineEnds) {
    // A lone LF is an ordinary character: the whole text is one line.
    SIniCtrl lf;
    lf.Load("n=42\nother=1\n[X]\n");
    EXPECT_EQ(1u, lf.GetSecNum());
    EXPECT_EQ("42\nother=1\n[X]\n", Text(lf, "MAIN", "n"));
    i32 v = 0;
    EXPECT_EQ(1u, lf.GetVal("MAIN", "n", -1, &v));
    EXPECT_EQ(42, v);

    // CR alone ends a line as well as CR LF does.
    SIniCtrl cr;
    cr.Load("a=1\rb=2\r\nc=3");
    EXPECT_EQ("1", Text(cr, "MAIN", "a"));
    EXPECT_EQ("2", Text(cr, "MAIN", "b"));
    EXPECT_EQ("3", Text(cr, "MAIN", "c"));
}

TEST(IniParse, LongestLine) {
    std::string ok = "k=" + std::string(2044, 'v');     // 2046 characters
    std::string tooLong = "j=" + std::string(2045, 'v');  // 2047 characters
    SIniCtrl ini;
    ini.Load((ok + "\r\n" + tooLong + "\r\n").c_str());
    EXPECT_EQ(std::string(2044, 'v'), Text(ini, "MAIN", "k"));
    EXPECT_EQ("<missing>", Text(ini, "MAIN", "j"));
    // A far longer line is skipped too, and what follows it still parses.
    ini.Load(("x=" + std::string(100000, 'y') + "\r\nz=1").c_str());
    EXPECT_EQ("<missing>", Text(ini, "MAIN", "x"));
    EXPECT_EQ("1", Text(ini, "MAIN", "z"));
}

TEST(IniParse, CommentsHeadersAndBlanks) {
    SIniCtrl ini;
    ini.Load(";c=1\r\n#d=2\r\n ;e=3\r\n[ My Sec ]\r\nk e y = a = b \r\nbare\r\n[Net] ;x\r\np=1\r\n"
             "\xEF\xBB\xBF[Bom]\r\n");
    EXPECT_EQ("<missing>", Text(ini, "MAIN", ";c"));
    EXPECT_EQ("<missing>", Text(ini, "MAIN", "#d"));
    EXPECT_EQ("3", Text(ini, "MAIN", ";e"));  // a blank before ';' makes a key line
    EXPECT_EQ(1u, ini.IsSecExist("MySec"));
    EXPECT_EQ(0u, ini.IsSecExist("My Sec"));
    EXPECT_EQ(" a = b ", Text(ini, "MySec", "key"));
    EXPECT_EQ("", Text(ini, "MySec", "bare"));
    i32 v = -5;
    EXPECT_EQ(1u, ini.GetVal("MySec", "bare", -1, &v));
    EXPECT_EQ(0, v);
    EXPECT_EQ(0u, ini.IsSecExist("Net"));
    EXPECT_EQ("1", Text(ini, "[Net];x", "p"));
    // A byte-order mark turns the header into a key line of the current section.
    EXPECT_EQ(0u, ini.IsSecExist("Bom"));
    EXPECT_EQ("", Text(ini, "[Net];x", "\xEF\xBB\xBF[Bom]"));
    EXPECT_EQ(0u, ini.IsSecExist(""));
    EXPECT_EQ(0u, ini.IsSecExist(nullptr));
}

TEST(IniParse, RepeatedKeyKeepsFirstPlaceAndLastValue) {
    SIniCtrl ini;
    ini.Load("[S]\r\nb=2\r\na=1\r\nb=3\r\n");
    EXPECT_EQ("[S]\r\nb=3\r\na=1\r\n", Printed(ini));
    char key[16];
    ASSERT_EQ(1u, ini.GetNextKey("S", nullptr, key, sizeof(key)));
    EXPECT_STREQ("b", key);
    ASSERT_EQ(1u, ini.GetNextKey("S", "b", key, sizeof(key)));
    EXPECT_STREQ("a", key);
    EXPECT_EQ(0u, ini.GetNextKey("S", "a", key, sizeof(key)));
    EXPECT_EQ(0u, ini.GetNextKey("S", "zz", key, sizeof(key)));
    EXPECT_EQ(0u, ini.GetNextKey("T", nullptr, key, sizeof(key)));
}

TEST(IniParse, TheFirstLineThatIsNoIniLineIsFound) {
    const struct {
        const char* text;
        u32 bad;
    } cases[] = {
        {"", 0},
        {"[Net]\r\nMaxCon=10\r\n", 0},
        {"; comment\r\n# comment\r\n\r\n  \t\r\n[Net]\r\nMaxCon = 10\r\n  ; indented\r\nKey=\r\n", 0},
        {"[Net]\rMaxCon=10", 0},                        // CR alone ends a line too
        {"[Net]\nMaxCon=10\n", 1},                     // LF-only ends: one line holding control bytes
        {"[Net]\r\nMaxCon=10\r\n[Db\r\n", 3},        // a header without its bracket
        {"[Net]\r\nMaxCon 10\r\n", 2},                // a key without "="
        {"[Net]\r\nName=a\x01b\r\n", 2},             // a control byte in a value
        {"[Net]\r\nName=a\tb\r\n", 0},               // a tab is no control byte here
        {"\xEF\xBB\xBF[Net]\r\nMaxCon=10\r\n", 1},  // a byte-order mark hides the header
    };
    for (const auto& c : cases) EXPECT_EQ(SIniFindBadLine(c.text), c.bad) << c.text;
    EXPECT_EQ(SIniFindBadLine(nullptr), 0u);
}

TEST(IniRead, TypedReadsAndDefaults) {
    SIniCtrl ini;
    ini.Load("[N]\r\ndig=123abc\r\nlet=abc\r\nneg= -7\r\nbig=99999999999999999999\r\nwrap=4294967297\r\n"
             "f=2.5e1\r\nlong=1234567890123456789012345678901234\r\n");
    struct Case {
        const char* key;
        u32 found;
        i32 value;
    } cases[] = {
        {"dig", 1, 123},
        {"let", 1, 0},
        {"neg", 1, -7},
        {"big", 1, -1},   // saturates at the 64-bit maximum, low 32 bits kept
        {"wrap", 1, 1},   // 2^32 + 1 truncated
        {"long", 1, -1},  // 31 digits still overflow and saturate
        {"none", 0, -1},
    };
    for (const Case& c : cases) {
        i32 v = 12345;
        EXPECT_EQ(c.found, ini.GetVal("N", c.key, -1, &v)) << c.key;
        EXPECT_EQ(c.value, v) << c.key;
    }
    i32 v = 0;
    EXPECT_EQ(0u, ini.GetVal(nullptr, "dig", 9, &v));
    EXPECT_EQ(9, v);
    float f = 0;
    EXPECT_EQ(1u, ini.GetVal("N", "f", 0.0f, &f));
    EXPECT_FLOAT_EQ(25.0f, f);
    EXPECT_EQ(0u, ini.GetVal("N", "nof", 1.5f, &f));
    EXPECT_FLOAT_EQ(1.5f, f);

    char buf[5];
    EXPECT_EQ(1u, ini.GetVal("N", "dig", "def", buf, sizeof(buf)));
    EXPECT_STREQ("123a", buf);
    EXPECT_EQ(0u, ini.GetVal("N", "nothere", "default", buf, sizeof(buf)));
    EXPECT_STREQ("defa", buf);
    EXPECT_EQ(0u, ini.GetVal("N", "dig", "def", nullptr, 5));
}

TEST(IniRead, FirstThirtyOneCharactersOnly) {
    SIniCtrl ini;
    ini.Load(("[N]\r\nk=" + std::string(30, '0') + "12\r\n").c_str());  // the "2" is character 32
    i32 v = 0;
    ASSERT_EQ(1u, ini.GetVal("N", "k", -1, &v));
    EXPECT_EQ(1, v);
}

TEST(IniWrite, SetRemoveAndPrint) {
    SIniCtrl ini;
    EXPECT_EQ(1u, ini.WriteVal("S", "i", -12));
    EXPECT_EQ(1u, ini.WriteVal("S", "f", 1.5f));
    EXPECT_EQ(1u, ini.WriteVal("[T]", "key with blank", "text"));
    EXPECT_EQ(1u, ini.WriteVal("S", "i", 7));
    EXPECT_EQ("[S]\r\ni=7\r\nf=1.500000\r\n[T]\r\nkey with blank=text\r\n", Printed(ini));
    ini.RemoveKey("S", "i");
    ini.RemoveKey("S", "missing");
    ini.RemoveSec("T");
    ini.RemoveSec("missing");
    EXPECT_EQ("[S]\r\nf=1.500000\r\n", Printed(ini));
    ini.Clear();
    EXPECT_EQ(0u, ini.GetSecNum());
    EXPECT_EQ("", Printed(ini));
}

TEST(IniWrite, OverlongNamesAndValuesAreCut) {
    SIniCtrl ini;
    std::string sec(300, 's');
    std::string value(10000, 'v');
    ASSERT_EQ(1u, ini.SetKeyVal(sec.c_str(), "k", value.c_str()));
    char name[256];
    ASSERT_EQ(1u, ini.GetNextSec(nullptr, name, sizeof(name)));
    EXPECT_EQ(std::string("[").append(125, 's').append("]"), std::string(name));
    EXPECT_EQ(std::string(4095, 'v'), Text(ini, sec.c_str(), "k"));
}

TEST(IniFile, SaveAndLoadRoundTrip) {
    orvtest::TempDir dir;
    SIniFile ini;
    ini.WriteVal("Net", "Port", 8000);
    ini.WriteVal("Net", "Host", "127.0.0.1");
    std::string path = dir.file("a/b/c.ini");  // parents are made
    ASSERT_EQ(1u, ini.Save(path.c_str()));
    EXPECT_EQ("[Net]\r\nPort=8000\r\nHost=127.0.0.1\r\n", orvtest::ReadFile(path));

    SIniFile back;
    ASSERT_EQ(1u, back.Load(path.c_str()));
    i32 port = 0;
    EXPECT_EQ(1u, back.GetVal("Net", "Port", -1, &port));
    EXPECT_EQ(8000, port);

    // A failed load leaves the document as it was.
    EXPECT_EQ(0u, back.Load(dir.file("missing.ini").c_str()));
    EXPECT_EQ(0u, back.Load(nullptr));
    EXPECT_EQ(1u, back.IsSecExist("Net"));

    // A zero byte inside the file ends the text.
    ASSERT_TRUE(orvtest::WriteFile(dir.file("z.ini"), std::string("a=1\r\n\0b=2\r\n", 11)));
    SIniFile z;
    ASSERT_EQ(1u, z.Load(dir.file("z.ini").c_str()));
    EXPECT_EQ("1", Text(z, "MAIN", "a"));
    EXPECT_EQ("<missing>", Text(z, "MAIN", "b"));
}

}  // namespace
