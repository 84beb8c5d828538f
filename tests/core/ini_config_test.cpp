#include "core/ini_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_support.h"

namespace {

class SXyzCreator : public SIniConfigCreator {
public:
    explicit SXyzCreator(const std::string& path) : SIniConfigCreator(path.c_str()) {
        BeginDecSection("A");
        DecKeyInt("x");
        DecKeyStr("y", 8);
        DecKeyFloat("z");
        EndDecSection();
        BeginDecSection("B");
        DecKeyInt("w");
        DecKeyInt("");   // ignored
        EndDecSection();
        DecKeyInt("outside");  // no open section: ignored
    }
};

// A version built from a file text, released by the caller.
SIniConfigHelper* Load(SIniConfigCreator& creator, const std::string& path, const std::string& text,
                       const ILogicCfg* old = nullptr) {
    EXPECT_TRUE(orvtest::WriteFile(path, text));
    auto* cfg = static_cast<SIniConfigHelper*>(creator.Create());
    cfg->Preload();
    if (!cfg->Reload(old)) {
        cfg->Release();
        return nullptr;
    }
    return cfg;
}

TEST(IniConfig, RecordLayout) {
    orvtest::TempDir dir;
    SXyzCreator c(dir.file("t.ini"));
    const auto& secs = c.GetSections();
    ASSERT_EQ(secs.size(), 2u);
    ASSERT_EQ(secs[0].keys.size(), 3u);
    EXPECT_EQ(secs[0].keys[0].offset, 0u);
    EXPECT_EQ(secs[0].keys[1].offset, 4u);
    EXPECT_EQ(secs[0].keys[1].width, 9u);
    EXPECT_EQ(secs[0].keys[2].offset, 13u);
    EXPECT_EQ(secs[0].size, 17u);
    EXPECT_EQ(secs[1].offset, 17u);
    EXPECT_EQ(secs[1].keys.size(), 1u);

    SIniConfigHelper* cfg = Load(c, dir.file("t.ini"), "[A]\r\nx=7\r\ny=abc\r\nz=1.5\r\n[B]\r\nw=9\r\n");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetMemUsed(), 1024u);
    EXPECT_EQ(cfg->GetInt(0, 0), 7u);
    EXPECT_STREQ(cfg->GetStr(0, 1), "abc");
    EXPECT_FLOAT_EQ(cfg->GetFloat(0, 2), 1.5f);
    EXPECT_EQ(cfg->GetInt(1, 0), 9u);
    cfg->Release();
}

TEST(IniConfig, ValueConversionsAndFailureValues) {
    orvtest::TempDir dir;
    SXyzCreator c(dir.file("t.ini"));
    SIniConfigHelper* cfg = Load(c, dir.file("t.ini"), "[A]\r\nx=12abc\r\ny=0123456789\r\n[B]\r\nw=\r\n");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetInt(0, 0), 12u);
    EXPECT_STREQ(cfg->GetStr(0, 1), "01234567");  // cut to the declared length
    EXPECT_EQ(cfg->GetFloat(0, 2), 0.0f);         // missing float
    EXPECT_EQ(cfg->GetInt(1, 0), 0u);             // empty value
    cfg->Release();

    cfg = Load(c, dir.file("t.ini"), "[A]\r\n");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetInt(0, 0), 0xFFFFFFFFu);  // missing key
    EXPECT_STREQ(cfg->GetStr(0, 1), "");
    // Bad indexes.
    EXPECT_EQ(cfg->GetInt(0, 3), 0xFFFFFFFFu);
    EXPECT_EQ(cfg->GetInt(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(cfg->GetInt(-1, 0), 0xFFFFFFFFu);
    EXPECT_STREQ(cfg->GetStr(-1, 1), "");
    EXPECT_EQ(cfg->GetFloat(0, -1), 0.0f);
    cfg->SetInt(0, 9, 5);  // ignored
    cfg->SetInt(0, 0, 5);
    EXPECT_EQ(cfg->GetInt(0, 0), 5u);
    cfg->Release();
}

TEST(IniConfig, ReloadTakesNewValuesOnlyForUpdatableKeys) {
    orvtest::TempDir dir;
    SXyzCreator c(dir.file("t.ini"));
    SIniConfigHelper* v1 = Load(c, dir.file("t.ini"), "[A]\r\nx=1\r\ny=old\r\nz=1.0\r\n[B]\r\nw=1\r\n");
    ASSERT_NE(v1, nullptr);
    struct Case {
        const char* marks;
        u32 x;
        const char* y;
        float z;
        u32 w;
    } cases[] = {
        {"xUpdatable=1\r\nyUpdatable=7\r\n", 5, "new", 1.0f, 1},
        {"xUpdatable=0\r\nzUpdatable=-1\r\n", 1, "old", 2.5f, 1},
        {"", 1, "old", 1.0f, 1},
    };
    for (const Case& k : cases) {
        std::string text = std::string("[A]\r\nx=5\r\ny=new\r\nz=2.5\r\n") + k.marks + "[B]\r\nw=2\r\n";
        SIniConfigHelper* v2 = Load(c, dir.file("t.ini"), text, v1);
        ASSERT_NE(v2, nullptr);
        EXPECT_EQ(v2->GetInt(0, 0), k.x) << k.marks;
        EXPECT_STREQ(v2->GetStr(0, 1), k.y) << k.marks;
        EXPECT_FLOAT_EQ(v2->GetFloat(0, 2), k.z) << k.marks;
        EXPECT_EQ(v2->GetInt(1, 0), k.w) << k.marks;  // the mark is looked up in the key's own section
        v2->Release();
    }
    // The start-up form takes every value from the text.
    auto* mem = static_cast<SIniConfigHelper*>(c.Create());
    ASSERT_EQ(mem->ReloadMem("[A]\r\nx=5\r\n", v1), 1u);
    EXPECT_EQ(mem->GetInt(0, 0), 5u);
    EXPECT_EQ(mem->ReloadMem(nullptr, nullptr), 0u);
    mem->Release();
    v1->Release();
}

TEST(IniConfig, DeclarationsWithoutValuesAndMissingFilesNeverLoad) {
    orvtest::TempDir dir;
    const std::string path = dir.file("t.ini");
    ASSERT_TRUE(orvtest::WriteFile(path, "[A]\r\nx=1\r\n"));
    SIniConfigCreator none(path.c_str());
    SIniConfigCreator empty(path.c_str());
    empty.BeginDecSection("A");
    empty.EndDecSection();
    for (SIniConfigCreator* c : {&none, &empty}) {
        ILogicCfg* cfg = c->Create();
        cfg->Preload();
        EXPECT_EQ(cfg->Reload(nullptr), 0u);
        cfg->Release();
    }
    ILogicCfg* bare = none.Create();
    EXPECT_EQ(bare->GetMemUsed(), 0u);
    bare->Release();
    SXyzCreator missing(dir.file("missing.ini"));
    ILogicCfg* cfg = missing.Create();
    cfg->Preload();
    EXPECT_EQ(cfg->Reload(nullptr), 0u);
    cfg->Release();
}

}  // namespace
