#include "platform/file.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using orvtest::ReadFile;
using orvtest::TempDir;
using orvtest::WriteFile;

namespace {

bool IsLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

TEST(File, OpenTruncatesOnlyWithWriteAndTruncate) {
    TempDir dir;
    const std::string f = dir.file("a.bin");
    EXPECT_EQ(SFileOpen(f.c_str(), SFILE_WRITE), -1) << "open never creates";
    ASSERT_TRUE(WriteFile(f, "hello"));

    i32 fd = SFileOpen(f.c_str(), SFILE_TRUNC);  // read-only, no truncation
    ASSERT_GE(fd, 0);
    u32 count = 99;
    EXPECT_EQ(SFileWrite(fd, "x", 1, count), 0);
    SFileClose(fd);
    EXPECT_EQ(ReadFile(f), "hello");

    fd = SFileOpen(f.c_str(), SFILE_WRITE | SFILE_TRUNC);
    ASSERT_GE(fd, 0);
    SFileClose(fd);
    EXPECT_EQ(ReadFile(f), "");
    EXPECT_EQ(SFileOpen(nullptr, 0), -1);
}

TEST(File, CreateIsExclusiveUnlessTruncating) {
    TempDir dir;
    const std::string f = dir.file("c.bin");
    i32 fd = SFileCreate(f.c_str(), 0);
    ASSERT_GE(fd, 0);
    u32 count = 0;
    EXPECT_EQ(SFileWrite(fd, "abcdef", 6, count), 1);
    EXPECT_EQ(count, 6u);
    SFileClose(fd);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0100, 0u) << "no exec bit without flag 4";

    EXPECT_EQ(SFileCreate(f.c_str(), 0), -1);
    EXPECT_EQ(ReadFile(f), "abcdef");
    fd = SFileCreate(f.c_str(), SFILE_TRUNC);
    ASSERT_GE(fd, 0);
    SFileClose(fd);
    EXPECT_EQ(ReadFile(f), "");

    const std::string x = dir.file("x.sh");
    fd = SFileCreate(x.c_str(), SFILE_EXEC);
    ASSERT_GE(fd, 0);
    SFileClose(fd);
    ASSERT_EQ(stat(x.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0100, 0u);
}

TEST(File, ReadSeekLengthAndEof) {
    TempDir dir;
    const std::string f = dir.file("r.bin");
    ASSERT_TRUE(WriteFile(f, "0123456789"));
    EXPECT_EQ(SFileGetFileLength(f.c_str()), 10);
    EXPECT_EQ(SFileGetFileLength(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(SFileGetFileLength(dir.file("none").c_str()), -1);

    i32 fd = SFileOpen(f.c_str(), SFILE_READ);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(SFileGetFileLength(fd), 10);
    EXPECT_EQ(SFileSeek(fd, 0, 4), 4);
    EXPECT_EQ(SFileSeek(fd, 1, 2), 6);
    EXPECT_EQ(SFileGetPosition(fd), 6);
    EXPECT_EQ(SFileSeek(fd, 2, -1), 9);
    char buf[16];
    u32 count = 0;
    EXPECT_EQ(SFileRead(fd, buf, sizeof(buf), count), 1);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(buf[0], '9');
    count = 77;
    EXPECT_EQ(SFileRead(fd, buf, sizeof(buf), count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(SFileIsEOF(fd), 1);
    i64 atime = 0, mtime = 0;
    EXPECT_EQ(SFileGetFileTimeInformation(fd, atime, mtime), 1);
    EXPECT_GT(mtime, 0);
    SFileClose(fd);

    count = 5;
    EXPECT_EQ(SFileRead(-1, buf, 1, count), 0);
    EXPECT_EQ(count, 5u) << "count untouched for fd -1";
    EXPECT_EQ(SFileSeek(-1, 0, 0), -1);
    EXPECT_EQ(SFileIsEOF(-1), 0);
    EXPECT_EQ(SFileGetFileTimeInformation(-1, atime, mtime), 0);
    SFileClose(-1);

    EXPECT_EQ(SFileChmodAll(f.c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0754u);
    EXPECT_EQ(SFileChmodAll(nullptr), 0);
}

TEST(Path, CatPathPutsExactlyOneSlash) {
    struct Case {
        const char* path;
        const char* name;
        const char* want;
    } cases[] = {
        {"a/b", "c", "a/b/c"},      {"a/b/", "c", "a/b/c"},          {"a/b", "/c", "a/b/c"},
        {"a/b/", "/c", "a/b/c"},    {"a\\b\\", "c\\d", "a/b/c/d"},   {"a\\b", "\\c", "a/b/c"},
        {"", "c", ""},              {"/", "/x", "/x"},
    };
    for (const Case& c : cases) {
        char buf[ORV_MAX_PATH];
        strcpy(buf, c.path);
        EXPECT_EQ(SStrCatPath(buf, c.name), 1) << c.path << " + " << c.name;
        EXPECT_STREQ(buf, c.want) << c.path << " + " << c.name;
    }
}

TEST(Path, CatPathCutsAtTheBufferAndSaysSo) {
    char buf[ORV_MAX_PATH];
    std::string longPath(250, 'p');
    strcpy(buf, longPath.c_str());
    EXPECT_EQ(SStrCatPath(buf, "name.txt"), 0);
    EXPECT_EQ(strlen(buf), ORV_MAX_PATH - 1);
    EXPECT_EQ(std::string(buf), longPath + "/name");

    std::string full(255, 'q');
    strcpy(buf, full.c_str());
    EXPECT_EQ(SStrCatPath(buf, "x"), 0);
    EXPECT_EQ(std::string(buf), full);
}

TEST(Path, SplittingHelpers) {
    char out[ORV_MAX_PATH];
    struct Case {
        const char* path;
        const char* dir;
        const char* file;
        const char* app;
    } cases[] = {
        {"a/b/c.tar.gz", "a/b/", "c.tar.gz", "c.tar"},
        {"name.txt", "./", "name.txt", "name"},
        {"a\\\\b\\c.lua", "a//b/", "c.lua", "c"},
        {"dir/", "dir/", "", ""},
        {"noext", "./", "noext", "noext"},
    };
    for (const Case& c : cases) {
        SStrGetPath(c.path, out);
        EXPECT_STREQ(out, c.dir) << c.path;
        SStrGetFileName(c.path, out);
        EXPECT_STREQ(out, c.file) << c.path;
        SStrGetAppName(c.path, out);
        EXPECT_STREQ(out, c.app) << c.path;
    }

    EXPECT_EQ(SStrParentPath("a/b/c", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "a/b");
    EXPECT_EQ(SStrParentPath("a\\b", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(SStrParentPath("/top", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "");
    strcpy(out, "keep");
    EXPECT_EQ(SStrParentPath("plain", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "keep");
    char small[4];
    EXPECT_EQ(SStrParentPath("abcdef/g", small, sizeof(small)), 0);
    EXPECT_STREQ(small, "abc");

    char fmt[] = "a\\b\\\\c";
    SStrFormatPath(fmt);
    EXPECT_STREQ(fmt, "a/b//c");
    std::string longSrc(400, '\\');
    SStrFormatPath(longSrc.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(ORV_MAX_PATH - 1, '/'));
    SStrFormatPath(static_cast<char*>(nullptr));
    SStrGetPath(nullptr, out);
}

TEST(Path, TempNamesAndPrivateTempFiles) {
    char dir[ORV_MAX_PATH];
    ASSERT_EQ(SStrGetTempPath(dir), 1);
    EXPECT_STREQ(dir, "/tmp/orv/");
    struct stat st;
    ASSERT_EQ(lstat("/tmp/orv", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    char name[ORV_MAX_PATH];
    EXPECT_EQ(SStrGetTempFile(name, "(listfile)", 255), 1);
    EXPECT_STREQ(name, "/tmp/orv/(listfile)000000ff.tmp");
    EXPECT_EQ(SStrGetTempFile(name, std::string(300, 'x').c_str(), 1), 0);
    EXPECT_EQ(strlen(name), ORV_MAX_PATH - 1);

    char a[ORV_MAX_PATH], b[ORV_MAX_PATH];
    i32 fa = SFileCreateTemp("(attributes)", a);
    i32 fb = SFileCreateTemp("(attributes)", b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    EXPECT_STRNE(a, b);
    EXPECT_EQ(strncmp(a, "/tmp/orv/(attributes)", 21), 0);
    EXPECT_EQ(strlen(a), strlen("/tmp/orv/(attributes)") + 8 + 4);
    ASSERT_EQ(lstat(a, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    u32 count = 0;
    EXPECT_EQ(SFileWrite(fa, "ok", 2, count), 1);
    SFileClose(fa);
    SFileClose(fb);
    EXPECT_EQ(ReadFile(a), "ok");
    EXPECT_EQ(SDirDelete(a), 1);
    EXPECT_EQ(SDirDelete(b), 1);
    EXPECT_EQ(SFileCreateTemp(std::string(300, 'x').c_str(), a), -1);
    EXPECT_STREQ(a, "");
}

// The temporary folder is used only when it is ours alone. Each case runs in a child process with a /tmp of its
// own (a private mount), so the folder that other tests share is never touched.
TEST(Path, TempFolderThatIsNotOursAloneIsRefused) {
    struct Case {
        const char* what;
        const char* inspect;  // the folder that must stay empty
        int (*make)();
    } const cases[] = {
        {"ours, made on first use", "/tmp/orv", [] { return 0; }},
        {"a link to another folder", "/tmp/elsewhere",
         [] { return mkdir("/tmp/elsewhere", 0700) | symlink("/tmp/elsewhere", "/tmp/orv"); }},
        {"another user's", "/tmp/orv", [] { return mkdir("/tmp/orv", 0700) | chown("/tmp/orv", 4321, 4321); }},
        {"open to the group", "/tmp/orv", [] { return mkdir("/tmp/orv", 0700) | chmod("/tmp/orv", 0770); }},
        {"open to others", "/tmp/orv", [] { return mkdir("/tmp/orv", 0700) | chmod("/tmp/orv", 0703); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool ours = &c == &cases[0];
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
                _exit(99);
            }
            if (c.make() != 0) _exit(10);
            char dir[ORV_MAX_PATH], name[ORV_MAX_PATH];
            if (SStrGetTempPath(dir) != (ours ? 1 : 0)) _exit(11);
            if (SStrGetTempFile(name, "(listfile)", 1) != (ours ? 1 : 0)) _exit(12);
            i32 fd = SFileCreateTemp("(listfile)", name);
            if ((fd >= 0) != ours) _exit(13);
            std::vector<std::string> entries;
            SDirIterateFiles(
                c.inspect,
                [](const char* n, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(n); },
                &entries);
            if (entries.size() != (ours ? 1u : 0u)) _exit(14);
            _exit(0);
        }
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st));
        if (WEXITSTATUS(st) == 99) GTEST_SKIP() << "no private mount for this process";
        // 11-13: a path or file was handed out (or refused) against the folder's state; 14: something was
        // created in a folder that is not ours alone.
        EXPECT_EQ(WEXITSTATUS(st), 0);
    }
}

TEST(Dir, CreateNestedIterateAndCurrent) {
    TempDir tmp;
    const std::string deep = tmp.file("one/two/three");
    EXPECT_EQ(SDirIsExist(deep.c_str()), 0);
    EXPECT_EQ(SDirCreate(deep.c_str(), 0), 1);
    EXPECT_EQ(SDirIsDirectory(tmp.file("one").c_str()), 1);
    EXPECT_EQ(SDirIsDirectory(deep.c_str()), 1);
    EXPECT_EQ(SDirCreate(deep.c_str(), 0), 1) << "again: already exists";
    struct stat st;
    ASSERT_EQ(stat(deep.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_TRUE(WriteFile(tmp.file("one/f1"), "1"));
    ASSERT_TRUE(WriteFile(tmp.file("one/f2"), "2"));
    EXPECT_EQ(SDirIsDirectory(tmp.file("one/f1").c_str()), 0);
    EXPECT_EQ(SDirIsExist(tmp.file("one/f1").c_str()), 1);
    std::vector<std::string> names;
    EXPECT_EQ(SDirIterateFiles(
                  tmp.file("one").c_str(),
                  [](const char* name, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(name); },
                  &names),
              1);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f1", "f2", "two"}));
    EXPECT_EQ(SDirIterateFiles(tmp.file("missing").c_str(), [](const char*, void*) {}, nullptr), 0);
    EXPECT_EQ(SDirIterateFiles(nullptr, [](const char*, void*) {}, nullptr), 0);

    char before[ORV_MAX_PATH];
    ASSERT_GT(SDirGetCurrent(before, sizeof(before)), 0u);
    ASSERT_EQ(SDirSetCurrent(deep.c_str()), 1);
    char now[ORV_MAX_PATH];
    const u32 len = SDirGetCurrent(now, sizeof(now));
    EXPECT_EQ(len, strlen(now));
    EXPECT_NE(std::string(now).find("one/two/three"), std::string::npos);
    EXPECT_EQ(SGetModulePath(now, sizeof(now)), 1);
    char tiny[2];
    EXPECT_EQ(SDirGetCurrent(tiny, sizeof(tiny)), 0u);
    ASSERT_EQ(SDirSetCurrent(before), 1);
    EXPECT_EQ(SDirSetCurrent(tmp.file("missing").c_str()), 0);
}

// A tree with a file, a nested folder and links to a folder and a file outside it: delete, copy and move must
// treat the links as links and leave their targets alone.
class DirTree : public ::testing::Test {
protected:
    void SetUp() override {
        outside = tmp.file("outside");
        ASSERT_EQ(SDirCreate(outside.c_str(), 0), 1);
        ASSERT_TRUE(WriteFile(outside + "/keep.txt", "precious"));
        src = tmp.file("src");
        ASSERT_EQ(SDirCreate((src + "/sub").c_str(), 0), 1);
        ASSERT_TRUE(WriteFile(src + "/a.txt", "alpha"));
        ASSERT_TRUE(WriteFile(src + "/sub/b.txt", "beta"));
        chmod((src + "/sub/b.txt").c_str(), 0640);
        ASSERT_EQ(symlink(outside.c_str(), (src + "/sub/dirlink").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (src + "/filelink").c_str()), 0);
    }
    void ExpectOutsideIntact() {
        EXPECT_EQ(ReadFile(outside + "/keep.txt"), "precious");
    }
    void ExpectCopy(const std::string& dst) {
        EXPECT_EQ(ReadFile(dst + "/a.txt"), "alpha");
        EXPECT_EQ(ReadFile(dst + "/sub/b.txt"), "beta");
        struct stat st;
        ASSERT_EQ(stat((dst + "/sub/b.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_TRUE(IsLink(dst + "/sub/dirlink"));
        EXPECT_TRUE(IsLink(dst + "/filelink"));
        char target[ORV_MAX_PATH] = {};
        ASSERT_GT(readlink((dst + "/sub/dirlink").c_str(), target, sizeof(target) - 1), 0);
        EXPECT_EQ(std::string(target), outside);
    }
    TempDir tmp;
    std::string outside, src;
};

TEST_F(DirTree, DeleteRemovesLinksNotTargets) {
    EXPECT_EQ(SDirDelete(src.c_str()), 1);
    EXPECT_EQ(SDirIsExist(src.c_str()), 0);
    ExpectOutsideIntact();
    EXPECT_EQ(SDirDelete(src.c_str()), 0) << "nothing left to remove";
    EXPECT_EQ(SDirDelete(nullptr), 0);
}

TEST_F(DirTree, DeleteOfALinkToAFolderRemovesOnlyTheLink) {
    const std::string link = tmp.file("top_link");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    EXPECT_EQ(SDirDelete(link.c_str()), 1);
    EXPECT_FALSE(IsLink(link));
    ExpectOutsideIntact();
}

TEST_F(DirTree, CopyCopiesLinksAsLinks) {
    const std::string dst = tmp.file("dst");
    EXPECT_EQ(SDirCopy(src.c_str(), dst.c_str(), 0), 1);
    ExpectCopy(dst);
    ExpectOutsideIntact();
    // Deleting the copy must not reach through its links either.
    EXPECT_EQ(SDirDelete(dst.c_str()), 1);
    ExpectOutsideIntact();
}

TEST_F(DirTree, CopyWithoutOverwriteKeepsExistingFiles) {
    const std::string dst = tmp.file("dst");
    ASSERT_EQ(SDirCreate(dst.c_str(), 0), 1);
    ASSERT_TRUE(WriteFile(dst + "/a.txt", "mine"));
    ASSERT_TRUE(WriteFile(dst + "/extra", "x"));
    EXPECT_EQ(SDirCopy(src.c_str(), dst.c_str(), 0), 1);
    EXPECT_EQ(ReadFile(dst + "/a.txt"), "mine");
    EXPECT_EQ(ReadFile(dst + "/extra"), "x");
    EXPECT_EQ(SDirCopy((src + "/a.txt").c_str(), (dst + "/a.txt").c_str(), 0), 1);
    EXPECT_EQ(ReadFile(dst + "/a.txt"), "mine");

    EXPECT_EQ(SDirCopy(src.c_str(), dst.c_str(), 1), 1);
    ExpectCopy(dst);
    EXPECT_EQ(SDirIsExist((dst + "/extra").c_str()), 0) << "overwrite replaces the whole tree";
    ExpectOutsideIntact();
}

TEST_F(DirTree, CopyNeverWritesThroughALinkAtTheDestination) {
    const std::string dst = tmp.file("dst");
    ASSERT_EQ(SDirCreate(dst.c_str(), 0), 1);
    // A link where a source file lands, and a link where a source folder lands.
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (dst + "/a.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (dst + "/sub").c_str()), 0);
    EXPECT_EQ(SDirCopy((src + "/a.txt").c_str(), (dst + "/a.txt").c_str(), 1), 1);
    EXPECT_FALSE(IsLink(dst + "/a.txt"));
    EXPECT_EQ(ReadFile(dst + "/a.txt"), "alpha");
    EXPECT_EQ(SDirCopy((src + "/sub").c_str(), (dst + "/sub").c_str(), 0), 0);
    EXPECT_EQ(SDirIsExist((outside + "/b.txt").c_str()), 0);
    ExpectOutsideIntact();
}

TEST_F(DirTree, FileCopyWhoseSourceFailsToReadFails) {
    // Reading this process's own memory image at offset 0 fails with EIO: a read error, not an end of file.
    const std::string dst = tmp.file("mem_copy");
    EXPECT_EQ(SDirCopy("/proc/self/mem", dst.c_str(), 1), 0);
    EXPECT_EQ(SDirCopy((src + "/a.txt").c_str(), dst.c_str(), 1), 1);
    EXPECT_EQ(ReadFile(dst), "alpha");
}

TEST_F(DirTree, MoveMovesTheTreeAndItsLinks) {
    const std::string dst = tmp.file("moved");
    EXPECT_EQ(SDirMove(src.c_str(), dst.c_str(), 0), 1);
    EXPECT_EQ(SDirIsExist(src.c_str()), 0);
    ExpectCopy(dst);
    ExpectOutsideIntact();

    EXPECT_EQ(SDirMove((dst + "/a.txt").c_str(), tmp.file("a_moved").c_str(), 0), 1);
    EXPECT_EQ(ReadFile(tmp.file("a_moved")), "alpha");
    EXPECT_EQ(SDirMove(tmp.file("missing").c_str(), tmp.file("x").c_str(), 0), 0);
}

// An entry that cannot reach the destination fails the whole move or copy, and a move leaves it in the source.
// Two faults that root cannot override: a destination path that no longer fits, and a directory standing where
// a moved file must land.
TEST_F(DirTree, FailedEntriesFailTheTreeAndStayInTheSource) {
    const std::string dst = tmp.file("d");
    const size_t room = ORV_MAX_PATH - 1 - (src.size() + 1);
    // A name that just fits below src, and not below a destination 37 characters longer.
    const std::string longDst = tmp.file(std::string(40, 'D'));
    const std::string name(room - 1, 'n');
    if (name.size() > 255 || name.size() + longDst.size() + 1 < ORV_MAX_PATH) GTEST_SKIP() << "temp path too long";
    ASSERT_TRUE(WriteFile(src + "/" + name, "long"));

    EXPECT_EQ(SDirCopy(src.c_str(), longDst.c_str(), 0), 0);
    EXPECT_EQ(ReadFile(longDst + "/a.txt"), "alpha") << "the entries that fit are still copied";

    EXPECT_EQ(SDirMove(src.c_str(), (longDst + "2").c_str(), 0), 0);
    EXPECT_EQ(ReadFile(src + "/" + name), "long");
    EXPECT_EQ(ReadFile(longDst + "2/a.txt"), "alpha");
    EXPECT_EQ(SDirIsExist((src + "/a.txt").c_str()), 0) << "moved entries are gone from the source";
    ASSERT_EQ(SDirDelete((src + "/" + name).c_str()), 1);

    // Put back what moved, then block one file's landing place with a non-empty directory.
    ASSERT_EQ(SDirMove((longDst + "2").c_str(), src.c_str(), 1), 1);
    ASSERT_EQ(SDirCreate((dst + "/sub/b.txt/inside").c_str(), 0), 1);
    EXPECT_EQ(SDirMove(src.c_str(), dst.c_str(), 0), 0);
    EXPECT_EQ(ReadFile(src + "/sub/b.txt"), "beta");
    EXPECT_EQ(ReadFile(dst + "/a.txt"), "alpha");
    EXPECT_TRUE(IsLink(dst + "/sub/dirlink"));
    ExpectOutsideIntact();
}

// Across file systems a rename cannot work: nothing of the source may be lost.
TEST_F(DirTree, MoveAcrossFileSystemsKeepsTheSource) {
    struct stat a, b;
    if (stat("/dev/shm", &b) != 0 || stat(tmp.path().c_str(), &a) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system at hand";
    }
    const std::string other = "/dev/shm/orv_move_" + std::to_string(getpid());
    ASSERT_EQ(SDirMove(src.c_str(), other.c_str(), 0), 0);
    EXPECT_EQ(ReadFile(src + "/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(src + "/sub/b.txt"), "beta");
    SDirDelete(other.c_str());
}

TEST_F(DirTree, EntriesWhosePathWouldBeCutAreNotTouched) {
    // The joined path of the long entry does not fit in 255 characters: the walk must skip it, not act on
    // a cut name (which here would be the sibling "l...l" file).
    std::string base = src + "/";
    std::string shortName(ORV_MAX_PATH - 1 - base.size(), 'l');
    std::string longName = shortName + "zz";
    if (longName.size() > 255) GTEST_SKIP() << "temp folder path too long for this case";
    ASSERT_TRUE(WriteFile(base + shortName, "sibling"));
    ASSERT_TRUE(WriteFile(base + longName, "long"));
    EXPECT_EQ(SDirDelete(src.c_str()), 0);
    EXPECT_EQ(ReadFile(base + longName), "long");
    EXPECT_EQ(SDirIsExist((src + "/a.txt").c_str()), 0);
    ExpectOutsideIntact();
}
