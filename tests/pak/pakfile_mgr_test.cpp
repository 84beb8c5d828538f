#include "pak/pakfile_mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/tab.h"
#include "platform/thread.h"
#include "tests/pak/content_fixture.h"

namespace {

using contenttest::ContentTest;
using contenttest::List;

std::string Format(const char* in, u32 strip) {
    char out[256];
    if (!SPakPathFormat(in, out, strip)) return "<fail>";
    return out;
}

TEST(PakPathFormat, Normalises) {
    struct Case {
        const char* in;
        u32 strip;
        const char* out;
    } cases[] = {
        {"Settings\\Item\\Item.txt", 0, "./settings/item/item.txt"},
        {"./settings/item/item.txt", 0, "./settings/item/item.txt"},
        {"/settings/item/item.txt", 0, "./settings/item/item.txt"},
        {".\\Scripts\\A.lua", 0, "./scripts/a.lua"},
        {".x/y", 0, "./x/y"},  // a leading '.' goes whatever follows it
        {"a\r\nb\n", 0, "./ab"},
        {"pak/", 1, "./pak"},
        {"pak/", 0, "./pak/"},
        {"", 0, "./"},
        {"", 1, "."},
        {"./", 1, "."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, Format(c.in, c.strip)) << c.in;
    char out[256];
    EXPECT_EQ(0u, SPakPathFormat(nullptr, out, 0));
    std::string longPath(254, 'a');
    EXPECT_EQ(0u, SPakPathFormat256(longPath.c_str(), out, 0));  // "./" + 254 would not fit 255
    EXPECT_EQ(1u, SPakPathFormat256(longPath.substr(1).c_str(), out, 0));
}

TEST(PakMiniFolder, FirstComponentWithDotsDropped) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"./settings/item/item.txt", "settings"},
        {"./version.ini", "versionni"},
        {"scripts\\a.lua", "scripts"},
        {"x.", "x"},
        {"/abs/file", ""},
    };
    for (const Case& c : cases) {
        char out[256];
        SPakfileMgr::MiniFolder(c.path, out);
        EXPECT_STREQ(c.folder, out) << c.path;
    }
}

class PakListTest : public ContentTest {
protected:
    SPAK_LIST_FILE_INFO Parse(const std::string& text, const char* path = "./paklist.txt") {
        Write(path, text);
        SPAK_LIST_FILE_INFO info;
        EXPECT_EQ(1u, SPakFileListParser(path, info));
        return info;
    }
};

TEST_F(PakListTest, TheExampleList) {
    SPAK_LIST_FILE_INFO info = Parse(List({"data0.vqx", "data1.vqx"}, 0, {"scripts/"}));
    EXPECT_EQ("./pak", info.pakDir);
    EXPECT_EQ("update", info.updatePrefix);
    EXPECT_EQ("", info.downloadInfoDir);
    EXPECT_EQ("", info.downloaderDir);
    EXPECT_EQ((std::list<std::string>{"data0.vqx", "data1.vqx"}), info.paks);
    EXPECT_EQ(0u, info.local);
    EXPECT_EQ((std::list<std::string>{"scripts/"}), info.onlyInPak);
}

TEST_F(PakListTest, CrLfListsAndValues) {
    SPAK_LIST_FILE_INFO info = Parse(
        "x [PakDir] y\r\nPak\\Dir/\r\n[PakUpdateNamePerfix]\r\nup\r\n[AutoDownload]\r\ndesc\r\n[AutoDownloadDir]\r\n"
        "dl\r\n[Paks]\r\na.vqx\r\nB.vqx\r\n\r\n[Local]\r\n  -3x\r\n[OnlyInPak]\r\nf1\r\n");
    EXPECT_EQ("./pak/dir", info.pakDir);
    EXPECT_EQ("up", info.updatePrefix);
    EXPECT_EQ("desc", info.downloadInfoDir);
    EXPECT_EQ("dl", info.downloaderDir);
    EXPECT_EQ((std::list<std::string>{"a.vqx", "B.vqx"}), info.paks);
    EXPECT_EQ(static_cast<u32>(-3), info.local);
    EXPECT_EQ((std::list<std::string>{"f1"}), info.onlyInPak);
}

TEST_F(PakListTest, SectionsOutOfOrderAndEarlyEnds) {
    // "[Local]" before "[Paks]" is never read; nor is anything after it.
    SPAK_LIST_FILE_INFO a = Parse("[PakDir]\np\n[PakUpdateNamePerfix]\nu\n[AutoDownload]\n\n[AutoDownloadDir]\n\n"
                                  "[Local]\n1\n[Paks]\nx.vqx\n\n[OnlyInPak]\nf\n");
    EXPECT_EQ(0u, a.local);
    EXPECT_TRUE(a.onlyInPak.empty());
    EXPECT_EQ(1u, a.paks.size());

    // A "[Paks]" running to the end of the file leaves the later sections at their defaults.
    SPAK_LIST_FILE_INFO b = Parse("[PakDir]\np\n[PakUpdateNamePerfix]\nu\n[AutoDownload]\n\n[AutoDownloadDir]\n\n"
                                  "[Paks]\nx.vqx\ny.vqx");
    EXPECT_EQ(2u, b.paks.size());
    EXPECT_EQ(0u, b.local);

    // An empty line right after "[Paks]" gives no base paks.
    SPAK_LIST_FILE_INFO c = Parse(List({}, 1, {"s/"}));
    EXPECT_TRUE(c.paks.empty());
    EXPECT_EQ(1u, c.local);
    EXPECT_EQ(1u, c.onlyInPak.size());

    // A line of more than 511 characters ends the reading like the end of the file.
    SPAK_LIST_FILE_INFO d = Parse("[PakDir]\np\n[PakUpdateNamePerfix]\n" + std::string(600, 'u') + "\n");
    EXPECT_EQ("./p", d.pakDir);
    EXPECT_EQ("", d.updatePrefix);

    // Without "[PakDir]" nothing is read.
    SPAK_LIST_FILE_INFO e = Parse("[Paks]\nx.vqx\n\n");
    EXPECT_EQ("", e.pakDir);
    EXPECT_TRUE(e.paks.empty());
}

TEST_F(PakListTest, PakFolderFollowsTheListsFolder) {
    SPAK_LIST_FILE_INFO info = Parse(List({}), "./sub/paklist.txt");
    EXPECT_EQ("./sub/./pak", info.pakDir);
    SPAK_LIST_FILE_INFO missing;
    EXPECT_EQ(0u, SPakFileListParser("./nothere.txt", missing));
}

class PakMgrTest : public ContentTest {};

TEST_F(PakMgrTest, InitNeedsTheListToExist) {
    IPakfileMgr* m = SCreatePakfileMgr();
    EXPECT_EQ(0u, m->Init(nullptr, SPAKFILE_MGR_READ, nullptr));
    EXPECT_EQ(0u, m->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr));
    Write("paklist.txt", List({}));
    // The list path is normalised: capitals are looked for in lower case, an absolute path under the current folder.
    EXPECT_EQ(1u, m->Init("./PakList.TXT", SPAKFILE_MGR_READ, nullptr));
    EXPECT_EQ(0u, m->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr));  // already initialised
    m->Uninit();
    EXPECT_EQ(1u, m->Init("/paklist.txt", SPAKFILE_MGR_READ, nullptr));
    m->Release();

    // A list without "[PakDir]" still initialises, with no paks.
    Write("paklist.txt", "nothing here\n");
    IPakfileMgr* n = SCreatePakfileMgr();
    EXPECT_EQ(1u, n->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr));
    EXPECT_EQ(0u, static_cast<SPakfileMgr*>(n)->FindFile("./x", nullptr, nullptr, 0));
    n->Release();
}

TEST_F(PakMgrTest, UpdatePaksUpToTheFirstGapThenBasePaksInNameOrder) {
    Pak("pak/update0.vqx", {{"./settings/a.txt", "u0"}, {"./settings/only0.txt", "only0"}});
    Pak("pak/update1.vqx", {{"./settings/a.txt", "u1"}});
    Pak("pak/update3.vqx", {{"./settings/a.txt", "u3"}, {"./settings/only3.txt", "only3"}});
    Pak("pak/b.vqx", {{"./settings/a.txt", "b"}, {"./settings/both.txt", "from b"}, {"./settings/onlyb.txt", "ob"}});
    Pak("pak/a.vqx", {{"./settings/both.txt", "from a"}});
    Pak("pak/Data.vqx", {{"./settings/data.txt", "data"}});
    SPakfileMgr* mgr = Manager(List({"b.vqx", "a.vqx", "Data.vqx", "missing.vqx"}));

    EXPECT_EQ("u1", Read("./settings/a.txt"));
    EXPECT_EQ("only0", Read("Settings\\Only0.txt"));
    EXPECT_EQ("<none>", Read("./settings/only3.txt"));  // update3 lies behind the gap
    EXPECT_EQ("from a", Read("./settings/both.txt"));   // the name that sorts first wins, not the first listed
    EXPECT_EQ(SPakfile::KIND_PAK, KindOf("./settings/both.txt"));

    // A named search looks in the update paks, then in that base pak alone.
    EXPECT_EQ("from b", Read("./settings/both.txt", "./pak/b.vqx"));
    EXPECT_EQ("u1", Read("./settings/a.txt", "./pak/a.vqx"));
    EXPECT_EQ("<none>", Read("./settings/onlyb.txt", "./pak/a.vqx"));
    EXPECT_EQ("<none>", Read("./settings/onlyb.txt", "./pak/nothing.vqx"));
    // A pak listed with capitals cannot be named: the searched name is lower-cased.
    EXPECT_EQ("<none>", Read("./settings/data.txt", "./pak/Data.vqx"));
    EXPECT_EQ("data", Read("./settings/data.txt"));

    EXPECT_EQ(1u, mgr->IsPathExist("./settings/onlyb.txt"));
    EXPECT_EQ(0u, mgr->IsPathExist("./settings/nothing.txt"));
    EXPECT_EQ(0u, mgr->IsPathExist(""));
}

TEST_F(PakMgrTest, PaksShadowTheDiskAndOnlyInPakPathsNeverComeFromIt) {
    Pak("pak/data0.vqx", {{"./settings/a.txt", "pak a"}, {"./scripts/s.lua", "pak s"}});
    Write("settings/a.txt", "disk a");
    Write("settings/d.txt", "disk d");
    Write("scripts/s.lua", "disk s");
    Write("scripts/t.lua", "disk t");
    Write("data/myscripts/x.txt", "disk x");
    SPakfileMgr* mgr = Manager(List({"data0.vqx"}, 0, {"scripts/"}));

    EXPECT_EQ("pak a", Read("./settings/a.txt"));
    EXPECT_EQ("disk d", Read("./settings/d.txt"));
    EXPECT_EQ(SPakfile::KIND_DISK, KindOf("./settings/d.txt"));
    EXPECT_EQ("pak s", Read("./scripts/s.lua"));
    EXPECT_EQ("<none>", Read("./scripts/t.lua"));
    EXPECT_EQ("<none>", Read("./data/myscripts/x.txt"));  // the filter matches anywhere in the path
    EXPECT_EQ(1u, mgr->IsOnlyInPak("./data/myscripts/x.txt"));
    EXPECT_EQ(0u, mgr->IsOnlyInPak("./Scripts/x.txt"));  // byte-wise, case-sensitive
    EXPECT_EQ(0u, mgr->IsPathExist("./scripts/t.lua"));
    EXPECT_EQ(1u, mgr->IsPathExist("./settings/d.txt"));
    EXPECT_EQ(0u, mgr->IsLocalFirst());

    // Filters added by hand are dropped by the next Init.
    mgr->AddOnlyInPakFilter("settings/d");
    EXPECT_EQ("<none>", Read("./settings/d.txt"));
    mgr->Uninit();
    ASSERT_EQ(1u, mgr->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr));
    EXPECT_EQ("disk d", Read("./settings/d.txt"));

    // After Uninit the paks are gone; only-in-pak paths can then come from mini files alone.
    mgr->Uninit();
    EXPECT_EQ(0u, mgr->IsPathExist("./scripts/s.lua"));
    EXPECT_EQ("<none>", Read("./scripts/s.lua"));
    EXPECT_EQ("disk a", Read("./settings/a.txt"));
    Mini(mgr, "./scripts/s.lua", "mini s");
    EXPECT_EQ("mini s", Read("./scripts/s.lua"));
    // The paks are asked first by IsPathExist, so an only-in-pak path with just a mini file does not exist.
    EXPECT_EQ(0u, mgr->IsPathExist("./scripts/s.lua"));
}

TEST_F(PakMgrTest, LocalFirst) {
    Pak("pak/data0.vqx", {{"./settings/a.txt", "pak a"}, {"./scripts/p.lua", "pak p"}});
    Write("settings/a.txt", "disk a");
    Write("scripts/s.lua", "disk s");
    SPakfileMgr* mgr = Manager(List({"data0.vqx"}, 1, {"scripts/"}));
    Mini(mgr, "./settings/a.txt", "mini a");
    EXPECT_EQ(1u, mgr->IsLocalFirst());
    EXPECT_EQ("disk a", Read("./settings/a.txt"));  // the disk shadows the mini file and the pak
    EXPECT_EQ("disk s", Read("./scripts/s.lua"));   // the filter plays no part
    EXPECT_EQ("pak p", Read("./scripts/p.lua"));
    EXPECT_EQ("<none>", Read("./scripts/none.lua"));
    EXPECT_EQ("<none>", Read("./settings/none.txt"));  // not on disk: only mini files and paks are asked
    EXPECT_EQ(1u, mgr->IsPathExist("./scripts/s.lua"));
    EXPECT_EQ(1u, mgr->IsPathExist("./scripts/p.lua"));
    mgr->Uninit();
    EXPECT_EQ(1u, mgr->IsLocalFirst());  // the last list's switch stays
}

TEST_F(PakMgrTest, MiniFileShadowsPakEntries) {
    Pak("pak/update0.vqx", {{"./settings/a.txt", "update a"}});
    Pak("pak/data0.vqx", {{"./settings/a.txt", "base a"}});
    SPakfileMgr* mgr = Manager(List({"data0.vqx"}));
    EXPECT_EQ("update a", Read("./settings/a.txt"));
    Mini(mgr, "./settings/a.txt", "mini a");
    EXPECT_EQ(1u, mgr->IsMiniExist("./settings/a.txt"));
    EXPECT_EQ(1u, mgr->IsMiniExist("settings\\A.TXT"));  // same folder and normalised path: same mini file
    EXPECT_EQ(0u, mgr->IsMiniExist("Settings/a.txt"));     // the folder keeps its case
    EXPECT_EQ("mini a", Read("./settings/a.txt"));
    EXPECT_EQ(SPakfile::KIND_MINI, KindOf("./settings/a.txt"));
}

class PakCombineTest : public ContentTest, public ::testing::WithParamInterface<SPAKFILE_MGR_MODE> {};

TEST_P(PakCombineTest, IntoTheNewestUpdatePakOrANewOne) {
    Pak("pak/data0.vqx", {{"./settings/a.txt", "base a"}, {"./settings/b.txt", "base b"}});
    Pak("src/one.vqx", {{"./settings/a.txt", "one a"}});
    Pak("src/two.vqx", {{"./settings/b.txt", "two b"}, {"./settings/c.txt", "two c"}});
    Write("src/plain.txt", "not a pak");
    SPakfileMgr* mgr = Manager(List({"data0.vqx"}, 0, {}, "Up"), GetParam());

    std::list<std::string> none{"src/missing.vqx"};
    EXPECT_EQ(0u, mgr->CombinePak(none, nullptr));

    // No update pak yet: one is made under the formed name Init probes (the prefix as written).
    std::list<std::string> first{"src/one.vqx", "src/missing.vqx"};
    ASSERT_EQ(1u, mgr->CombinePak(first, nullptr));
    EXPECT_TRUE(SDirIsExist("pak/Up0.vqx"));
    EXPECT_EQ("one a", Read("./settings/a.txt"));

    // Its hash table has room, so the next merge goes into it.
    std::list<std::string> second{"src\\two.vqx"};
    ASSERT_EQ(1u, mgr->CombinePak(second, nullptr));
    EXPECT_FALSE(SDirIsExist("pak/Up1.vqx"));
    EXPECT_EQ("two b", Read("./settings/b.txt"));
    EXPECT_EQ("two c", Read("./settings/c.txt"));

    // Sources that are not paks merge nothing but still succeed.
    std::list<std::string> plain{"src/plain.txt"};
    EXPECT_EQ(1u, mgr->CombinePak(plain, nullptr));

    // After a restart the merged content is found again.
    mgr->Uninit();
    ASSERT_EQ(1u, mgr->Init("./paklist.txt", GetParam(), nullptr));
    EXPECT_EQ("one a", Read("./settings/a.txt"));
    EXPECT_EQ("two c", Read("./settings/c.txt"));
}

TEST_P(PakCombineTest, AFullUpdatePakGetsASuccessor) {
    Pak("pak/update0.vqx", {{"./settings/a.txt", "u0 a"}}, 64);  // 64 entries: never above files + 2000
    Pak("src/one.vqx", {{"./settings/a.txt", "one a"}});
    SPakfileMgr* mgr = Manager(List({}), GetParam());
    std::list<std::string> src{"src/one.vqx"};
    ASSERT_EQ(1u, mgr->CombinePak(src, nullptr));
    EXPECT_TRUE(SDirIsExist("pak/update1.vqx"));
    EXPECT_EQ("one a", Read("./settings/a.txt"));
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive("pak/update0.vqx", 0, 0, &ar));
    EXPECT_EQ("u0 a", paktest::ReadAll(ar, "./settings/a.txt"));  // the old pak is untouched
    SPakCloseArchive(ar);
}

TEST_P(PakCombineTest, IntoANamedBasePak) {
    Pak("pak/data0.vqx", {{"./settings/a.txt", "base a"}}, 256);
    Pak("src/one.vqx", {{"./settings/a.txt", "one a"}, {"./settings/n.txt", "one n"}});
    SPakfileMgr* mgr = Manager(List({"data0.vqx"}), GetParam());
    std::list<std::string> src{"src/one.vqx"};
    EXPECT_EQ(0u, mgr->CombinePak(src, "./pak/other.vqx"));
    ASSERT_EQ(1u, mgr->CombinePak(src, "PAK/data0.vqx/"));
    EXPECT_EQ("one a", Read("./settings/a.txt"));
    EXPECT_EQ("one n", Read("./settings/n.txt"));
    EXPECT_FALSE(SDirIsExist("pak/update0.vqx"));
}

TEST_P(PakCombineTest, MergesFromSeveralThreadsKeepEveryFile) {
    // Each merge writes the same pak file; two at once must not write over each other's data or tables.
    constexpr int kThreads = 3, kRounds = 4;
    for (int t = 0; t < kThreads; ++t) {
        for (int r = 0; r < kRounds; ++r) {
            std::string n = std::to_string(t) + "_" + std::to_string(r);
            Pak("src/" + n + ".vqx", {{"./settings/" + n + ".txt", std::string(200 + 10 * r, char('a' + t)) + n}});
        }
    }
    SPakfileMgr* mgr = Manager(List({}), GetParam());
    std::list<std::string> seed{"src/0_0.vqx"};
    ASSERT_EQ(1u, mgr->CombinePak(seed, nullptr));  // the update pak exists before the threads start
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                std::list<std::string> src{"src/" + std::to_string(t) + "_" + std::to_string(r) + ".vqx"};
                if (mgr->CombinePak(src, nullptr) != 1) ++failures;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(0, failures.load());
    auto expectAll = [&] {
        for (int t = 0; t < kThreads; ++t) {
            for (int r = 0; r < kRounds; ++r) {
                std::string n = std::to_string(t) + "_" + std::to_string(r);
                EXPECT_EQ(std::string(200 + 10 * r, char('a' + t)) + n, Read("./settings/" + n + ".txt")) << n;
            }
        }
    };
    expectAll();
    mgr->Uninit();
    ASSERT_EQ(1u, mgr->Init("./paklist.txt", GetParam(), nullptr));
    expectAll();
}

INSTANTIATE_TEST_SUITE_P(Modes, PakCombineTest, ::testing::Values(SPAKFILE_MGR_READ, SPAKFILE_MGR_WRITE));

TEST_F(PakMgrTest, CombineRefusedWhenUninitialised) {
    Pak("src/one.vqx", {{"./x", "x"}});
    IPakfileMgr* m = SCreatePakfileMgr();
    std::list<std::string> src{"src/one.vqx"};
    EXPECT_EQ(0u, static_cast<SPakfileMgr*>(m)->CombinePak(src, nullptr));
    m->Release();
}

TEST_F(PakMgrTest, ChkValidReportsUnreadableArchives) {
    Pak("pak/update0.vqx", {{"./x", "x"}});
    Write("pak/update1.vqx", std::string(100, 'g'));
    Pak("pak/good.vqx", {{"./y", "y"}});
    Write("pak/bad.vqx", std::string(600, 'b'));
    Write("other.txt", List({"good.vqx", "bad.vqx", "missing.vqx"}));
    IPakfileMgr* m = SCreatePakfileMgr();
    std::vector<SPAKFILEERRORINFO> errors;
    EXPECT_EQ(0u, m->ChkValid("./other.txt", errors));
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ("./pak/update1.vqx", errors[0].path);
    EXPECT_EQ("./pak/bad.vqx", errors[1].path);
    EXPECT_EQ(0u, errors[0].kind);
    m->Release();
}

TEST_F(PakMgrTest, DownloadDescriptions) {
    Write("settings/disk.txt", "on disk");
    Pak("pak/data0.vqx", {{"./settings/p.txt", "in pak"}});
    std::string list = List({"data0.vqx"});
    list.replace(list.find("[AutoDownload]\n\n"), 16, "[AutoDownload]\ndesc\n");
    SPakfileMgr* mgr = Manager(list);
    auto describe = [&](const char* path, u32 crc, const char* version) {
        char name[256];
        ASSERT_TRUE(mgr->FormDescName(path, name));
        Write(name, "http://src\t" + std::to_string(crc) + "\t" + version + "\tparam\r\n");
    };
    EXPECT_EQ(0u, mgr->IsFileNeedDownload("./settings/nodesc.txt"));  // no description
    describe("./settings/disk.txt", 1, "1.0.0.0");
    EXPECT_EQ(0u, mgr->IsFileNeedDownload("./settings/disk.txt"));  // on disk whatever the description says
    describe("./settings/far.txt", 5, "1.0.0.0");
    EXPECT_EQ(1u, mgr->IsFileNeedDownload("./settings/far.txt"));  // in no pak, no mini file
    Mini(mgr, "./settings/far.txt", "far");
    EXPECT_EQ(1u, mgr->IsFileNeedDownload("./settings/far.txt"));  // the mini file's CRC differs
    describe("./settings/far.txt", SToCrc32("far", 3), "1.0.0.0");
    EXPECT_EQ(0u, mgr->IsFileNeedDownload("./settings/far.txt"));
    describe("./settings/p.txt", 9, "0.0.0.0");
    EXPECT_EQ(0u, mgr->IsFileNeedDownload("./settings/p.txt"));  // the entry's version (none set) matches
    describe("./settings/p.txt", 9, "2.0.0.0");
    EXPECT_EQ(1u, mgr->IsFileNeedDownload("./settings/p.txt"));

    SFILEDOWNLOADMETHORD method;
    ASSERT_EQ(1u, mgr->GetDownloadMethord("./settings/p.txt", method));
    EXPECT_EQ("http://src", method.source);
    EXPECT_EQ("param", method.param);
    EXPECT_EQ(1u, method.valid);
    EXPECT_EQ(0u, mgr->GetDownloadMethord("./settings/none.txt", method));
    // Without a downloader nothing is queued.
    EXPECT_EQ(0u, mgr->DownloadFile("./settings/p.txt", SPAKFILE_DOWNLOAD_NORMAL));
    EXPECT_EQ(nullptr, mgr->PopupEvent());
}

TEST_F(PakMgrTest, UninitWaitsForOpenEntries) {
    Pak("pak/data0.vqx", {{"./settings/a.txt", "pak a"}});
    SPakfileMgr* mgr = Manager(List({"data0.vqx"}));
    SPakfile held;
    ASSERT_EQ(1u, held.Open("./settings/a.txt", nullptr, SPAKFILE_OPEN_READ, 1));
    ASSERT_EQ(SPakfile::KIND_PAK, held.GetKind());
    std::atomic<int> done{0};
    std::thread closer([&] {
        mgr->Uninit();
        done = 1;
    });
    // While the entry is open, lookups on other paths find no pak entries and the entry still reads.
    for (int i = 0; i < 100 && !done; ++i) SThreadSleep(1);
    EXPECT_EQ(0, done.load());
    char buf[5];
    u32 n = 0;
    EXPECT_EQ(1u, held.ReadFile(buf, 5, &n));
    EXPECT_EQ("pak a", std::string(buf, n));
    held.Close();
    closer.join();
    EXPECT_EQ(1, done.load());
    EXPECT_EQ("<none>", Read("./settings/a.txt"));
}

TEST_F(PakMgrTest, ReloadsWhileOtherThreadsRead) {
    Pak("pak/data0.vqx", {{"./settings/a.txt", "pak a"}});
    SPakfileMgr* mgr = Manager(List({"data0.vqx"}));
    std::atomic<int> stop{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                std::string s = Read("./settings/a.txt");
                EXPECT_TRUE(s == "pak a" || s == "<none>") << s;
                mgr->IsPathExist("./settings/a.txt");
                ++reads;
            }
        });
    }
    for (int i = 0; i < 50; ++i) {
        mgr->Uninit();
        ASSERT_EQ(1u, mgr->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr));
    }
    while (reads < 200) SThreadYield();
    stop = 1;
    for (std::thread& t : readers) t.join();
}

TEST_F(PakMgrTest, TabAndIniFilesComeThroughTheManager) {
    Pak("pak/data0.vqx", {{"./settings/t.txt", "Id\tName\r\n1\tone\r\n"}});
    Manager(List({"data0.vqx"}));
    STabFile tab;
    ASSERT_EQ(1, tab.Load("./settings/t.txt"));
    EXPECT_STREQ("one", tab.GetValStr(2, 2));
}

}  // namespace
