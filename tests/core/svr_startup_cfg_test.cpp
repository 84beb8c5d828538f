/*
 * Checks the startup settings: the fixed order of sections and keys, the values read from ini
 * text, and the separate version file. SServerStartupCfgCreator holds the declarations and creates
 * empty settings objects, which ReloadMem fills from a text. Values are then read by section and
 * key index, so the declared order and the SSC_ constants must agree. The helpers build the text
 * with CR LF line ends and tie each object to a shared pointer that releases it.
 */
#include "core/svr_startup_cfg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Ini lines end in CR LF.
std::string Ini(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The object has nothing loaded yet. The custom deleter calls Release in place of delete when the
// last pointer goes.
std::shared_ptr<SIniConfigHelper> NewCfg() {
    return std::shared_ptr<SIniConfigHelper>(
        static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create()),
        [](SIniConfigHelper* c) { c->Release(); });
}

std::shared_ptr<SIniConfigHelper> FromText(const std::string& text) {
    auto cfg = NewCfg();
    // The softer EXPECT is needed because GoogleTest's ASSERT macros work only in functions that
    // return void.
    EXPECT_EQ(cfg->ReloadMem(text.c_str(), nullptr), 1u);
    return cfg;
}

// The cast turns the value for a missing number, all bits set, into -1.
i32 Int(const SIniConfigHelper& c, i32 s, i32 k) { return static_cast<i32>(c.GetInt(s, k)); }

TEST(SvrStartupCfg, DeclarationOrderFixesTheIndexes) {
    const auto& secs = SServerStartupCfgCreator::Instance().GetSections();
    // Seven named sections come first, then GNode0 to GNode127, so GNode n has index 7 + n: GNode5
    // is 12 and GNode127 is 134. A section added in front would move them all.
    ASSERT_EQ(secs.size(), 7u + 128u);
    const char* names[] = {"Basesetting", "Net", "Db", "Payment", "Launguage", "LogDb", "Cross"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(secs[i].name, names[i]);
    EXPECT_EQ(secs[SSC_GNODE0 + 5].name, "GNode5");
    EXPECT_EQ(secs[12].name, "GNode5");
    EXPECT_EQ(secs[134].name, "GNode127");
    EXPECT_EQ(secs[SSC_BASESETTING].keys.size(), 7u);
    EXPECT_EQ(secs[SSC_BASESETTING].keys[SSC_SCRIPTDBGACCOUNTS].name, "ScriptDbgAccounts");
    EXPECT_EQ(secs[SSC_BASESETTING].keys[SSC_TESTCHARGE].name, "TestCharge");
    EXPECT_EQ(secs[SSC_NET].keys[SSC_MAXQUEUE].name, "MaxQueue");
    EXPECT_EQ(secs[SSC_DB].keys[SSC_DB_PORT].name, "Port");
    EXPECT_EQ(secs[SSC_LOGDB].keys[SSC_DB_CONNUM].name, "ConNum");
    EXPECT_EQ(secs[SSC_PAYMENT].keys.size(), 12u);
    EXPECT_EQ(secs[SSC_PAYMENT].keys[SSC_PAY_LOCALACCOUNTS].name, "LocalAccounts");
    EXPECT_EQ(secs[SSC_PAYMENT].keys[SSC_PAY_JOINKEY].name, "JoinKey");
    // The width counts the closing zero, which leaves 128 characters for the text.
    EXPECT_EQ(secs[SSC_PAYMENT].keys[SSC_PAY_JOINKEY].width, 129u);
    EXPECT_EQ(secs[SSC_CROSS].keys[SSC_WARHOSTGAMESVRCNT].name, "WarHostGameSvrCnt");
    EXPECT_EQ(secs[SSC_GNODE0].keys.size(), 11u);
    EXPECT_EQ(secs[SSC_GNODE0].keys[SSC_GN_LOGDBNAME].name, "LOGDBName");
}

TEST(SvrStartupCfg, ValuesMissingKeysAndBadIndexes) {
    auto cfg = FromText(Ini("[Basesetting]\nSvrType=1\nSvrId=42\nWorldNum=12abc\nNoEnter=\n"
                            "[Net]\nMaxCon=1000\n[Db]\nHostName=db.local\nPort=3307\n"
                            "[GNode5]\nSvrId=77\nDBName=child5\n"));
    EXPECT_EQ(Int(*cfg, SSC_BASESETTING, SSC_SVRTYPE), 1);
    EXPECT_EQ(Int(*cfg, SSC_BASESETTING, SSC_SVRID), 42);
    EXPECT_EQ(Int(*cfg, SSC_BASESETTING, SSC_WORLDNUM), 12);  // leading digits
    EXPECT_EQ(Int(*cfg, SSC_BASESETTING, SSC_NOENTER), 0);    // empty value
    // A key that is absent reads -1, while NoEnter above is present but empty and reads 0. Code
    // that tests for "not 0" treats the two differently.
    EXPECT_EQ(Int(*cfg, SSC_BASESETTING, SSC_CRASHSTARTUP), -1);
    EXPECT_EQ(Int(*cfg, SSC_NET, SSC_MAXQUEUE), -1);
    EXPECT_STREQ(cfg->GetStr(SSC_DB, SSC_DB_HOSTNAME), "db.local");
    EXPECT_STREQ(cfg->GetStr(SSC_DB, SSC_DB_USER), "");
    EXPECT_EQ(Int(*cfg, SSC_DB, SSC_DB_PORT), 3307);
    EXPECT_EQ(Int(*cfg, SSC_GNODE0 + 5, SSC_GN_SVRID), 77);
    EXPECT_STREQ(cfg->GetStr(12, SSC_GN_DBNAME), "child5");
    // A file without a Cross section: the switch key reads -1.
    EXPECT_EQ(Int(*cfg, SSC_CROSS, SSC_WARSVRID), -1);
    // A missing Payment On reads -1 (and so opens the billing link).
    EXPECT_EQ(Int(*cfg, SSC_PAYMENT, SSC_PAY_ON), -1);
    struct {
        // Covers both sides of the limits: Basesetting has 7 keys, so 6 is the last, and with 135
        // sections the last index is 134.
        i32 section, key;
    } bad[] = {{-1, 0}, {0, -1}, {0, 7}, {135, 0}, {SSC_LAUNGUAGE, 1}};
    for (auto b : bad) {
        EXPECT_EQ(Int(*cfg, b.section, b.key), -1) << b.section << "," << b.key;
        EXPECT_STREQ(cfg->GetStr(b.section, b.key), "") << b.section << "," << b.key;
    }
}

// A text that is too long is shortened and the load still succeeds. JoinKey keeps 128 of its 200
// characters, HostName 64 of its 100.
TEST(SvrStartupCfg, TextsAreCutToTheirDeclaredLength) {
    std::string key200(200, 'k');
    std::string host100(100, 'h');
    auto cfg = FromText(Ini("[Payment]\nJoinKey=" + key200 + "\n[Db]\nHostName=" + host100 + "\n"));
    EXPECT_EQ(std::string(cfg->GetStr(SSC_PAYMENT, SSC_PAY_JOINKEY)), key200.substr(0, 128));
    EXPECT_EQ(std::string(cfg->GetStr(SSC_DB, SSC_DB_HOSTNAME)), host100.substr(0, 64));
}

TEST(SvrStartupCfg, NothingLoadedReadsDefaults) {
    auto cfg = NewCfg();
    EXPECT_EQ(Int(*cfg, SSC_NET, SSC_MAXCON), -1);
    EXPECT_STREQ(cfg->GetStr(SSC_DB, SSC_DB_HOSTNAME), "");
    // A null text is refused with 0, where a successful load returns 1.
    EXPECT_EQ(cfg->ReloadMem(nullptr, nullptr), 0u);
    EXPECT_EQ(SServerStartupCfgCreator::Instance().GetPath(), "./svrstartup.ini");
}

TEST(SvrStartupCfg, VersionFile) {
    orvtest::TempDir dir;
    // Starts from nonzero numbers, so the zeros below show that reading an absent file clears the
    // old values.
    SVERSION v{9, 9, 9, 9};
    SReadVersionFile(dir.file("version.ini").c_str(), v);
    EXPECT_EQ(v.major + v.minor + v.revision + v.build, 0u);
    ASSERT_TRUE(orvtest::WriteFile(dir.file("version.ini"),
                                   Ini("[Version]\nMajorVersion=3\nMinorVersion=14\nBuildVersion=159\n")));
    SReadVersionFile(dir.file("version.ini").c_str(), v);
    EXPECT_EQ(v.major, 3u);
    EXPECT_EQ(v.minor, 14u);
    // The file has no line for the revision, so it reads 0 while the build number is still taken.
    EXPECT_EQ(v.revision, 0u);
    EXPECT_EQ(v.build, 159u);
}

}  // namespace
