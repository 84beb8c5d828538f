// Archives saved over an old copy, cut short or with flipped bytes: a save interrupted at any step leaves the old
// or the new archive, and a damaged one is refused at open or reported by the archive check, never passed.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "pak/pak_archive.h"
#include "tests/pak/pak_test_util.h"

using namespace paktest;

namespace {

using Contents = std::map<std::string, std::string>;

const Contents kOld = {{"keep.txt", Pattern(1000, 1)}, {"change.lua", Pattern(9000, 2)}, {"gone.bin", Pattern(200000, 3)}};
const Contents kNew = {{"keep.txt", Pattern(1000, 1)}, {"change.lua", Pattern(300000, 4)}, {"fresh.dat", Pattern(5000, 5)}};

// Every named file but the two internal ones, read whole; "<unopenable>" when the archive does not open.
Contents ReadContents(const std::string& path) {
    Contents c;
    SPAKArchive* ar = nullptr;
    if (!SPakOpenArchive(path.c_str(), 0, 0, &ar)) return {{"<unopenable>", std::to_string(LastError())}};
    SPAK_FIND_DATA fd;
    if (SPAKSearch* s = SPakFindFirstFile(ar, "*", &fd, nullptr)) {
        do {
            std::string n = fd.fileName;
            if (n != "(listfile)" && n != "(attributes)") c[n] = ReadAll(ar, n.c_str());
        } while (SPakFindNextFile(s, &fd));
        SPakFindClose(s);
    }
    std::string problems;
    if (!SPakVerifyArchive(ar, problems)) c["<problems>"] = problems;
    SPakCloseArchive(ar);
    return c;
}

// The change from kOld to kNew on an archive that exists: replace, add, remove, save.
bool ChangeToNew(const orvtest::TempDir& dir, const std::string& path) {
    SPAKArchive* ar = nullptr;
    if (!SPakCreateArchiveEx(path.c_str(), SPAK_OPEN_EXISTING, 0, &ar)) return false;
    const std::string a = dir.file("new_change"), b = dir.file("new_fresh");
    bool ok = SPakAddFile(ar, a.c_str(), "change.lua", SPAK_FILE_EXISTS | SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS) &&
              SPakAddFile(ar, b.c_str(), "fresh.dat", SPAK_FILE_ENCRYPTED) && SPakRemoveFile(ar, "gone.bin");
    return SPakCloseArchive(ar) && ok;
}

int g_stopAt = 0, g_steps = 0;

void StopAtStep() {
    if (++g_steps == g_stopAt) ::_exit(0);
}

// A killed save leaves its private temporary files behind; they carry the child's process id.
void RemoveTempFilesOf(pid_t pid) {
    DIR* d = ::opendir("/tmp/orv");
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() < 12 || n.compare(n.size() - 4, 4, ".tmp") != 0) continue;
        u32 number = static_cast<u32>(std::strtoul(n.substr(n.size() - 12, 8).c_str(), nullptr, 16));
        if ((number >> 12) == ((static_cast<u32>(pid) << 12) >> 12)) ::unlink(("/tmp/orv/" + n).c_str());
    }
    ::closedir(d);
}

TEST(PakSave, AProcessKilledAtAnyStepOfASaveLeavesTheOldOrTheNewArchive) {
    orvtest::TempDir dir;
    const std::string path = dir.file("merge.pak");
    orvtest::WriteFile(dir.file("new_change"), kNew.at("change.lua"));
    orvtest::WriteFile(dir.file("new_fresh"), kNew.at("fresh.dat"));
    ASSERT_TRUE(BuildArchive(dir, path,
                             {{"keep.txt", kOld.at("keep.txt"), 0},
                              {"change.lua", kOld.at("change.lua"), SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS},
                              {"gone.bin", kOld.at("gone.bin"), 0}}));
    // Two rounds: a save whose new tables go after the data, then one whose tables go back behind the header.
    for (const char* layout : {"tables at the front", "tables after the data"}) {
        SCOPED_TRACE(layout);
        const std::string base = orvtest::ReadFile(path);
        ASSERT_EQ(kOld, ReadContents(path));
        int oldSeen = 0, newSeen = 0;
        bool finished = false;
        for (int step = 1; step < 400 && !finished; ++step) {
            orvtest::WriteFile(path, base);
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                g_stopAt = step;
                g_pakWriteStepHook = StopAtStep;
                ::_exit(ChangeToNew(dir, path) ? 3 : 4);
            }
            int st = 0;
            ASSERT_EQ(pid, ::waitpid(pid, &st, 0));
            RemoveTempFilesOf(pid);
            ASSERT_TRUE(WIFEXITED(st));
            ASSERT_NE(4, WEXITSTATUS(st)) << "the change itself failed at step " << step;
            finished = WEXITSTATUS(st) == 3;
            Contents c = ReadContents(path);
            if (c == kOld) ++oldSeen;
            else if (c == kNew) ++newSeen;
            else ADD_FAILURE() << "stopped before step " << step << ": neither the old nor the new archive";
            if (finished) {
                EXPECT_EQ(kNew, c);
            }
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(oldSeen, 10) << "the stops must fall inside the save";
        EXPECT_GE(newSeen, 2) << "the header switch is the last step but its sync";
        // Save the old contents once more for the next round: the tables move to the other slot.
        orvtest::WriteFile(path, base);
        SPAKArchive* ar = nullptr;
        ASSERT_EQ(1u, SPakCreateArchiveEx(path.c_str(), SPAK_OPEN_EXISTING, 0, &ar));
        const std::string src = dir.file("same");
        orvtest::WriteFile(src, kOld.at("keep.txt"));
        ASSERT_EQ(1u, SPakAddFile(ar, src.c_str(), "keep.txt", SPAK_FILE_EXISTS));
        ASSERT_EQ(1u, SPakCloseArchive(ar));
        SPAKHeader before, after;
        std::memcpy(&before, base.data(), sizeof(before));
        std::memcpy(&after, orvtest::ReadFile(path).data(), sizeof(after));
        EXPECT_NE(before.hashTablePos, after.hashTablePos);
        EXPECT_TRUE(before.hashTablePos == 68u || after.hashTablePos == 68u);
    }
}

// An archive saved once (tables behind the header) and one saved again (tables after the data), with every
// storage form: plain, scrambled in sectors, small scrambled, alternative scrambler.
struct Layout {
    const char* what;
    std::string bytes;
};

std::vector<Layout> DamageLayouts(const orvtest::TempDir& dir) {
    const std::string path = dir.file("layout.pak");
    std::vector<Layout> out;
    if (!BuildArchive(dir, path,
                      {{"plain.bin", Pattern(200000, 11), 0},
                       {"secret.lua", Pattern(300000, 12), SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS},
                       {"small.txt", Pattern(40, 13), SPAK_FILE_ENCRYPTED},
                       {"gone.bin", Pattern(3000, 14), 0}})) {
        return out;
    }
    out.push_back({"saved once", orvtest::ReadFile(path)});
    SPAKArchive* ar = nullptr;
    if (!SPakCreateArchiveEx(path.c_str(), SPAK_OPEN_EXISTING, 0, &ar)) return out;
    const std::string src = dir.file("sym");
    orvtest::WriteFile(src, Pattern(5000, 15));
    SPakRemoveFile(ar, "gone.bin");
    SPakAddFile(ar, src.c_str(), "sym.dat", SPAK_FILE_ENCRYPTED | SPAK_FILE_ENCRYPT_SYM | SPAK_FILE_COMPRESS);
    if (SPakCloseArchive(ar)) out.push_back({"saved again", orvtest::ReadFile(path)});
    return out;
}

TEST(PakDamage, ArchivesCutShortAreRefused) {
    orvtest::TempDir dir;
    std::vector<Layout> layouts = DamageLayouts(dir);
    ASSERT_EQ(2u, layouts.size());
    const std::string p = dir.file("cut.pak");
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        const size_t len = l.bytes.size();
        // The last byte may belong to the unused end of a table area, which no reader needs: that cut is
        // reported by the check. Every other cut loses bytes the tables name, and the archive is refused.
        orvtest::WriteFile(p, l.bytes.substr(0, len - 1));
        Contents c = ReadContents(p);
        EXPECT_TRUE(c.count("<unopenable>") || c.count("<problems>")) << "cut by one byte, passed as sound";
        for (size_t cut : {size_t{100}, size_t{68 + 34 * 64}, len / 4, len / 2, len * 3 / 4, len - 5000, len - 200}) {
            SCOPED_TRACE(cut);
            orvtest::WriteFile(p, l.bytes.substr(0, cut));
            SPAKArchive* ar = reinterpret_cast<SPAKArchive*>(1);
            EXPECT_EQ(0u, SPakOpenArchive(p.c_str(), 0, 0, &ar));
            EXPECT_TRUE(LastError() == 31392u || LastError() == 30011u) << LastError();
            EXPECT_EQ(nullptr, ar);
            EXPECT_EQ(0u, SPakCreateArchiveEx(p.c_str(), SPAK_OPEN_EXISTING, 0, &ar));
            EXPECT_TRUE(l.bytes.substr(0, cut) == orvtest::ReadFile(p)) << "a refused archive is not written";
        }
    }
}

// Offsets of bytes that the archive's meaning depends on: header fields, the used parts of the three tables, and
// the start, middle and end of every file's data ("(attributes)": its sector table, head, CRC-32 and MD5 arrays;
// its time and extended-version arrays are covered by no checksum of the format).
std::vector<std::pair<std::string, u64>> MeaningfulBytes(const std::string& path) {
    std::vector<std::pair<std::string, u64>> out;
    SPAKArchive* ar = nullptr;
    if (!SPakOpenArchive(path.c_str(), 0, 0, &ar)) return out;
    for (u64 off : {0, 4, 8, 10, 20, 24, 28, 32, 36}) out.push_back({"header", off});
    const u64 n = ar->HashSize(), count = ar->BlockCount();
    for (u64 off : {u64{0}, 8 * n + 5, 16 * n - 1}) out.push_back({"hash table", ar->hashTableAbs + off});
    for (u64 off : {u64{0}, 16 * count / 2, 16 * count - 1}) out.push_back({"block table", ar->blockTableAbs + off});
    const SPAKHashEntry* attr = SPakInnerGetHashEntry(ar, "(attributes)");
    for (u32 b = 0; b < count; ++b) {
        const SPAKBlockEntry& e = ar->blockTable[b];
        if (!(e.flags & SPAK_FILE_EXISTS)) continue;
        out.push_back({"high positions", ar->hiTableAbs + 2 * b + 1});
        const u64 at = ar->BlockPos(b);
        if (attr && attr->blockIndex == b) {
            const u64 table = 4 * ((e.fileSize + ar->blockSize - 1) / ar->blockSize + 1);
            for (u64 off : {u64{0}, table, table + 8, table + 8 + 12 * count}) out.push_back({"attributes", at + off});
        } else if (e.storedSize) {
            for (u64 off : {u64{0}, u64{e.storedSize / 2}, u64{e.storedSize - 1}}) out.push_back({"data", at + off});
        }
    }
    SPakCloseArchive(ar);
    return out;
}

TEST(PakDamage, FlippedBytesAreRefusedOrReported) {
    orvtest::TempDir dir;
    std::vector<Layout> layouts = DamageLayouts(dir);
    ASSERT_EQ(2u, layouts.size());
    const std::string p = dir.file("flip.pak");
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        orvtest::WriteFile(p, l.bytes);
        Contents good = ReadContents(p);
        ASSERT_EQ(0u, good.count("<problems>")) << good["<problems>"];
        ASSERT_EQ(4u, good.size());
        auto bytes = MeaningfulBytes(p);
        ASSERT_GT(bytes.size(), 30u);
        for (const auto& [what, off] : bytes) {
            SCOPED_TRACE(what + " at " + std::to_string(off));
            ASSERT_LT(off, l.bytes.size());
            std::string bad = l.bytes;
            bad[off] = static_cast<char>(bad[off] ^ 0x5A);
            orvtest::WriteFile(p, bad);
            Contents c = ReadContents(p);
            EXPECT_TRUE(c.count("<unopenable>") || c.count("<problems>")) << "passed as sound";
        }
    }
}

// A reader may go on without names or checksums it cannot load; a writer would save the archive without them.
TEST(PakDamage, AnArchiveWhoseNamesOrChecksumsAreLostIsNotOpenedForWriting) {
    orvtest::TempDir dir;
    std::vector<Layout> layouts = DamageLayouts(dir);
    ASSERT_EQ(2u, layouts.size());
    const std::string p = dir.file("w.pak");
    for (const char* internal : {"(listfile)", "(attributes)"}) {
        SCOPED_TRACE(internal);
        orvtest::WriteFile(p, layouts[1].bytes);
        SPAKArchive* ar = nullptr;
        ASSERT_EQ(1u, SPakOpenArchive(p.c_str(), 0, 0, &ar));
        SPAKFileHandle* f = nullptr;
        ASSERT_EQ(1u, SPakOpenFileEx(ar, internal, SPAK_OPEN_BY_NAME, &f, 0));
        const u64 at = f->filePos;  // its sector table
        SPakCloseFile(f);
        SPakCloseArchive(ar);
        std::string bad = layouts[1].bytes;
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        orvtest::WriteFile(p, bad);

        ASSERT_EQ(1u, SPakOpenArchive(p.c_str(), 0, 0, &ar));
        std::string problems;
        EXPECT_EQ(0u, SPakVerifyArchive(ar, problems));
        EXPECT_NE(std::string::npos, problems.find(internal)) << problems;
        SPakCloseArchive(ar);
        EXPECT_EQ(0u, SPakCreateArchiveEx(p.c_str(), SPAK_OPEN_EXISTING, 0, &ar));
        EXPECT_EQ(31392u, LastError());
        EXPECT_EQ(nullptr, ar);
        EXPECT_EQ(0u, SPakCombineArchive(p.c_str(), dir.file("layout.pak").c_str()));
        EXPECT_TRUE(bad == orvtest::ReadFile(p));
    }
}

}  // namespace
