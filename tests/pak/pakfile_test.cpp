#include "pak/pakfile.h"

#include <gtest/gtest.h>

#include "tests/pak/content_fixture.h"

namespace {

using contenttest::ContentTest;
using contenttest::List;

class PakfileTest : public ContentTest {};

TEST_F(PakfileTest, WithoutAManagerTheDiskServes) {
    Write("settings/a.txt", "disk a");
    EXPECT_EQ("disk a", Read("./settings/a.txt"));
    EXPECT_EQ("disk a", Read(".\\settings\\a.txt"));
    EXPECT_EQ("<none>", Read("./settings/missing.txt"));
    SPakfile f;
    EXPECT_EQ(0u, f.Open(nullptr, nullptr, SPAKFILE_OPEN_READ, 1));
    EXPECT_EQ(0u, f.Open(("./" + std::string(300, 'x')).c_str(), nullptr, SPAKFILE_OPEN_READ, 1));
    ASSERT_EQ(1u, f.Open("settings/a.txt", nullptr, SPAKFILE_OPEN_READ, 1));
    EXPECT_EQ(0u, f.Open("settings/a.txt", nullptr, SPAKFILE_OPEN_READ, 1));  // already open
    i64 at = 0, mt = 0;
    EXPECT_EQ(1u, f.GetFileTimeInfomation(at, mt));
    EXPECT_GT(mt, 0);
    EXPECT_EQ(1u, f.IsCaseSensitive());
}

TEST_F(PakfileTest, DiskFileReadsSeeksAndWrites) {
    Write("f.bin", "0123456789");
    IPakfile* f = SCreatePakfile();
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(1u, f->IsEOF());  // closed
    EXPECT_EQ(0xFFFFFFFFu, f->GetFileSize(nullptr));
    ASSERT_EQ(1u, f->Open("f.bin", nullptr, SPAKFILE_OPEN_READ, 1));
    u32 high = 9;
    EXPECT_EQ(10u, f->GetFileSize(&high));
    EXPECT_EQ(0u, high);
    i32 h = 0;
    EXPECT_EQ(7u, f->SetFilePointer(7, &h, SPAKFILE_BEGIN));
    char buf[16];
    u32 n = 0;
    EXPECT_EQ(1u, f->ReadFile(buf, 16, &n));  // more than remains: 1 with the shorter count
    EXPECT_EQ(3u, n);
    EXPECT_EQ(1u, f->IsEOF());
    EXPECT_EQ(0u, f->ReadFile(buf, 4, &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(0u, f->WriteFile("x", 1, &n));  // opened read-only
    f->Close();
    ASSERT_EQ(1u, f->Open("f.bin", nullptr, SPAKFILE_OPEN_WRITE, 1));
    EXPECT_EQ(1u, f->WriteFile("AB", 2, &n));
    EXPECT_EQ(2u, f->GetFilePointer(nullptr));
    f->Close();
    EXPECT_EQ("AB23456789", orvtest::ReadFile(Dir().file("f.bin")));
    f->Release();
}

TEST_F(PakfileTest, CreateMakesFoldersAndTruncatesOnlyWhenAsked) {
    SPakfile f;
    ASSERT_EQ(1u, f.Create("new/deep/file.txt", 0));
    u32 n = 0;
    EXPECT_EQ(1u, f.WriteFile("abc", 3, &n));
    f.Close();
    EXPECT_EQ("abc", orvtest::ReadFile(Dir().file("new/deep/file.txt")));
    EXPECT_EQ(0u, f.Create("new/deep/file.txt", 0));
    EXPECT_EQ("abc", orvtest::ReadFile(Dir().file("new/deep/file.txt")));
    ASSERT_EQ(1u, f.Create("new/deep/file.txt", 1));
    EXPECT_EQ(0u, f.Create("other.txt", 1));  // the handle is open
    f.Close();
    EXPECT_EQ("", orvtest::ReadFile(Dir().file("new/deep/file.txt")));
}

TEST_F(PakfileTest, PakEntriesAndMiniFiles) {
    Pak("pak/data0.vqx", {{"./settings/a.txt", "0123456789"}, {"./settings/m.txt", "pak m"}});
    SPakfileMgr* mgr = Manager(List({"data0.vqx"}));
    Mini(mgr, "./settings/m.txt", "mini content");

    SPakfile p;
    ASSERT_EQ(1u, p.Open("settings\\a.txt", nullptr, SPAKFILE_OPEN_READ, 1));
    ASSERT_EQ(SPakfile::KIND_PAK, p.GetKind());
    u32 high = 5;
    EXPECT_EQ(10u, p.GetFileSize(&high));
    EXPECT_EQ(0u, high);
    EXPECT_EQ(6u, p.SetFilePointer(static_cast<u32>(-4), nullptr, SPAKFILE_END));
    char buf[16];
    u32 n = 0;
    EXPECT_EQ(0u, p.ReadFile(buf, 16, &n));  // a pak entry reports 0 when fewer bytes came
    EXPECT_EQ(4u, n);
    EXPECT_EQ("6789", std::string(buf, n));
    EXPECT_EQ(1u, p.IsEOF());
    EXPECT_EQ(0u, p.WriteFile("x", 1, &n));
    i64 at = 0, mt = 0;
    EXPECT_EQ(0u, p.GetFileTimeInfomation(at, mt));
    p.Close();

    SPakfile m;
    ASSERT_EQ(1u, m.Open("./settings/m.txt", nullptr, SPAKFILE_OPEN_READ, 1));
    ASSERT_EQ(SPakfile::KIND_MINI, m.GetKind());
    EXPECT_EQ(12u, m.GetFileSize(&high));  // without the trailer
    EXPECT_EQ(8u, m.SetFilePointer(static_cast<u32>(-4), nullptr, SPAKFILE_END));
    EXPECT_EQ(1u, m.ReadFile(buf, 16, &n));
    EXPECT_EQ("tent", std::string(buf, n));
    EXPECT_EQ(1u, m.IsEOF());
    EXPECT_EQ(0u, m.ReadFile(buf, 16, &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(0u, m.WriteFile("x", 1, &n));
    i32 h = 7;
    EXPECT_EQ(12u, m.GetFilePointer(&h));
    EXPECT_EQ(0, h);
    m.Close();
    EXPECT_EQ(1u, m.IsEOF());
}

TEST_F(PakfileTest, HashCodesOfTheTextAsGiven) {
    u32 a1, b1, c1, a2, b2, c2;
    SFileNameToPakHashCodes("./settings/a.txt", a1, b1, c1);
    SFileNameToPakHashCodes("./SETTINGS/A.TXT", a2, b2, c2);  // the pak hashes ignore case
    EXPECT_EQ(a1, a2);
    SFileNameToPakHashCodes(".\\settings\\a.txt", a2, b2, c2);  // but '\' differs from '/'
    EXPECT_FALSE(a1 == a2 && b1 == b2 && c1 == c2);
    SPAK_FILE_HASH_CODES codes;
    SPakComputeHashIdentifyCodes("./settings/a.txt", &codes);
    EXPECT_EQ(codes.hashBase, a1);
    EXPECT_EQ(codes.name1, b1);
    EXPECT_EQ(codes.name2, c1);
}

}  // namespace
