#include "pak/pak_downloader.h"

#include <gtest/gtest.h>

#include "compress/lzmafile.h"
#include "tests/pak/content_fixture.h"

namespace {

using contenttest::ContentTest;

std::string ListWithDownloader() {
    return "[PakDir]\n./pak\n[PakUpdateNamePerfix]\nupdate\n[AutoDownload]\ndesc\n[AutoDownloadDir]\ndl\n[Paks]\n\n"
           "[Local]\n0\n[OnlyInPak]\n";
}

std::vector<std::string> Queue(SPakDownloader& d) {
    std::vector<std::string> out;
    for (const auto& t : d.GetTasks()) out.push_back((t.kind == 2 ? "cancel " : "get ") + t.path);
    return out;
}

TEST(PakDownloader, QueueOrderAndCancel) {
    SPakDownloader d(nullptr);
    EXPECT_EQ(1u, d.Init("dl", "arg"));
    EXPECT_EQ(0u, d.PushTask("", 1));
    EXPECT_EQ(0u, d.PushTask(nullptr, 1));
    EXPECT_EQ(1u, d.PushTask("a", 1));
    EXPECT_EQ(1u, d.PushTask("b", 1));
    EXPECT_EQ(1u, d.PushTask("a", 1));
    EXPECT_EQ(1u, d.PushTask("first", 0));
    EXPECT_EQ((std::vector<std::string>{"get first", "get a", "get b", "get a"}), Queue(d));
    d.CancelTask("a");
    d.CancelTask("");
    EXPECT_EQ((std::vector<std::string>{"cancel a", "get first", "get b"}), Queue(d));
    EXPECT_EQ(nullptr, d.PopEvent());
    d.Unit();
}

TEST(PakDownloader, EventsAndLongPaths) {
    SPakDownloader d(nullptr);
    d.SendCommonEvent(std::string(515, 'p').c_str(), 2, 7, -8);
    d.SendCommonEvent(std::string(600, 'q').c_str(), 3, 1, 0);
    const SPakDownloadEvent* e = d.PopEvent();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(2u, e->kind);
    EXPECT_EQ(std::string(515, 'p'), std::string(e->path));
    EXPECT_EQ(7, e->first);
    EXPECT_EQ(-8, e->second);
    e = d.PopEvent();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(std::string(515, 'q'), std::string(e->path));  // cut to fit the record
    EXPECT_EQ(nullptr, d.PopEvent());
    // A full ring drops what does not fit instead of blocking.
    for (int i = 0; i < 1000; ++i) d.SendCommonEvent("x", 2, i, 0);
    int got = 0;
    while (d.PopEvent()) ++got;
    EXPECT_GT(got, 0);
    EXPECT_LT(got, 1000);
}

class PakDownloadMgrTest : public ContentTest {};

TEST_F(PakDownloadMgrTest, TheManagerQueuesButNothingIsFetched) {
    SPakfileMgr* plain = Manager(ListWithDownloader());
    EXPECT_EQ(0u, plain->DownloadFile("./settings/a.txt", SPAKFILE_DOWNLOAD_NORMAL));  // no download argument
    plain->Uninit();
    ASSERT_EQ(1u, plain->Init("./paklist.txt", SPAKFILE_MGR_READ, "arg"));
    EXPECT_EQ(1u, plain->DownloadFile("./settings/a.txt", SPAKFILE_DOWNLOAD_NORMAL));
    EXPECT_EQ(1u, plain->DownloadFile("./settings/b.txt", SPAKFILE_DOWNLOAD_URGENT));
    EXPECT_EQ(0u, plain->DownloadFile("", SPAKFILE_DOWNLOAD_NORMAL));
    EXPECT_EQ(nullptr, plain->PopupEvent());
    plain->SetDownloadRateOffset(5);
    plain->CancelDownloadFile("./settings/a.txt");  // needs no download (no description): nothing happens
    plain->Uninit();
}

TEST_F(PakDownloadMgrTest, FetchedFilesAreInstalledOnlyWhenTheyMatchTheirDescription) {
    SPakfileMgr* mgr = Manager(ListWithDownloader());
    SPakDownloader d(mgr);
    char desc[256];
    ASSERT_TRUE(mgr->FormDescName("./settings/a.txt", desc));
    Write(desc, "src\t" + std::to_string(SToCrc32("fetched", 7)) + "\t1.2.3.4\tparam\r\n");

    // A fetched file that is not a mini file, or whose version differs, is refused and deleted.
    auto fetch = [&](const std::string& name, const std::string& content, SVERSION v) {
        void* m = SPakMiniCreate(Dir().file(name).c_str());
        ASSERT_NE(nullptr, m);
        u32 n = 0;
        SPakMiniWrite(m, content.data(), static_cast<u32>(content.size()), &n);
        SPakMiniInfo(m, v, static_cast<u32>(content.size()), SToCrc32(content.data(), static_cast<i32>(content.size())));
        SPakMiniFlush(m);
        SPakMiniClose(m);
    };
    Write("plain.bin", "fetched");
    d.SetTransfer("./settings/a.txt", "plain.bin", "", 0, -1);
    d.OnEndDownload(1);
    const SPakDownloadEvent* e = d.PopEvent();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1u, e->kind);
    EXPECT_FALSE(SDirIsExist("plain.bin"));

    fetch("old.ssk", "fetched", {1, 2, 3, 3});
    d.SetTransfer("./settings/a.txt", "old.ssk", "", 0, -1);
    d.OnEndDownload(1);
    e = d.PopEvent();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1u, e->kind);
    EXPECT_EQ("<none>", Read("./settings/a.txt"));

    // A failed transfer deletes its temporary file.
    Write("part.tmp", "partial");
    d.SetTransfer("./settings/a.txt", "", "part.tmp", 0, -1);
    d.OnEndDownload(0);
    e = d.PopEvent();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1u, e->kind);
    EXPECT_FALSE(SDirIsExist("part.tmp"));

    // The matching one is installed as the path's mini file, in the mini folder.
    fetch("good.ssk", "fetched", {1, 2, 3, 4});
    d.SetTransfer("./settings/a.txt", "good.ssk", "", 0, -1);
    d.OnEndDownload(1);
    e = d.PopEvent();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(0u, e->kind);
    EXPECT_STREQ("./settings/a.txt", e->path);
    EXPECT_FALSE(SDirIsExist("good.ssk"));
    EXPECT_EQ("fetched", Read("./settings/a.txt"));
    EXPECT_EQ(SPakfile::KIND_MINI, KindOf("./settings/a.txt"));
    EXPECT_EQ(0u, mgr->IsFileNeedDownload("./settings/a.txt"));
    EXPECT_EQ(0u, d.GetCombineCount());

    // A packed fetch is unpacked first; the packed file goes either way.
    ASSERT_TRUE(mgr->FormDescName("./settings/b.txt", desc));
    Write(desc, "src\t" + std::to_string(SToCrc32("packed", 6)) + "\t1.0.0.0\tparam\r\n");
    fetch("b.ssk", "packed", {1, 0, 0, 0});
    const char* args[3] = {"e", "b.ssk", "b.lzma"};
    ASSERT_EQ(1, SExcLzmaCmd(3, args));
    d.SetTransfer("./settings/b.txt", "b.lzma", "", 1, -1);
    d.OnEndDownload(1);
    e = d.PopEvent();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(0u, e->kind);
    EXPECT_FALSE(SDirIsExist("b.lzma"));
    EXPECT_FALSE(SDirIsExist("b.lzma.ctmp"));
    EXPECT_EQ("packed", Read("./settings/b.txt"));
    Write("c.lzma", "not lzma");
    d.SetTransfer("./settings/b.txt", "c.lzma", "", 1, -1);
    d.OnEndDownload(1);
    e = d.PopEvent();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1u, e->kind);
    EXPECT_FALSE(SDirIsExist("c.lzma"));
}

TEST_F(PakDownloadMgrTest, ChkCpyLocalMovesAMiniFileFromThePakFolder) {
    SPakfileMgr* mgr = Manager(ListWithDownloader());
    SPakDownloader d(mgr);
    char mini[256];
    ASSERT_TRUE(mgr->FormMiniName("./scripts/x.lua", mini));
    std::string name = strrchr(mini, '/') + 1;
    Write("pak/" + name, "bytes");
    EXPECT_EQ(1u, d.ChkCpyLocal("./scripts/x.lua"));
    EXPECT_EQ("bytes", orvtest::ReadFile(Dir().file(mini)));
    EXPECT_FALSE(SDirIsExist(("pak/" + name).c_str()));
    EXPECT_EQ(0u, d.ChkCpyLocal(""));
}

}  // namespace
