// Runs the built paktool on archives made by the tests and by the tool itself.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "pak/pak_operations.h"
#include "tests/support/test_support.h"

namespace {

using ToolRun = orvtest::CommandRun;

// Its stdout and stderr together.
ToolRun Tool(const std::string& args) { return orvtest::RunCommand(std::string(PAKTOOL) + " " + args + " 2>&1"); }

// Quotes a path for the shell that runs the tool. The text must not hold a single quote itself.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Takes one archive through create, add, list, verify, extract, dump and remove. Each step works
// on what the earlier ones left in the file, so their order matters.
TEST(PakTool, PacksAFolderAndLooksInside) {
    orvtest::TempDir dir;
    std::string content = dir.file("content");
    std::filesystem::create_directories(content + "/settings/item");
    std::filesystem::create_directories(content + "/scripts");
    std::string big(300000, 'x');
    // The i / 7 term shifts the pattern as it goes, so the 256-byte cycle of i * 31 does not
    // simply repeat and misplaced data shows in the comparison after extraction.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + i / 7);
    orvtest::WriteFile(content + "/settings/item/item.txt", "id\tname\r\n1\tsword\r\n");
    orvtest::WriteFile(content + "/scripts/main.lua", big);
    std::string pak = dir.file("base.pak");

    EXPECT_EQ(0, Tool("create -n 64 " + Q(pak)).status);
    // Creating over an existing archive must fail and leave it usable, as the add below goes into
    // the same file.
    ToolRun again = Tool("create " + Q(pak));
    EXPECT_EQ(1, again.status);
    EXPECT_NE(std::string::npos, again.out.find(pak + ": create failed (error 30183 SPAK_ERROR_ALREADY_EXISTS)")) << again.out;
    // Adding the folder under "." is what gives the stored names their "./" start, which the later
    // commands have to repeat.
    ToolRun add = Tool("add -e -s " + Q(pak) + " " + Q(content) + " .");
    ASSERT_EQ(0, add.status) << add.out;

    ToolRun list = Tool("list " + Q(pak));
    ASSERT_EQ(0, list.status) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("./settings/item/item.txt")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("    300000 ")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("(listfile)")) << list.out;

    ToolRun verify = Tool("verify " + Q(pak));
    EXPECT_EQ(0, verify.status) << verify.out;
    EXPECT_NE(std::string::npos, verify.out.find("ok ./scripts/main.lua")) << verify.out;

    std::string out = dir.file("out");
    // The quotes keep the shell from expanding the pattern, so the tool itself matches it against
    // the stored names.
    ToolRun ex = Tool("extract " + Q(pak) + " " + Q(out) + " './scripts*'");
    ASSERT_EQ(0, ex.status) << ex.out;
    EXPECT_EQ(big, orvtest::ReadFile(out + "/scripts/main.lua"));
    EXPECT_FALSE(std::filesystem::exists(out + "/settings"));

    ToolRun dump = Tool("dump " + Q(pak));
    ASSERT_EQ(0, dump.status);
    // Position 0 means the dump has to begin with this line, not merely contain it.
    EXPECT_EQ(0u, dump.out.find("PakExtVersion=[0.0.0.0]\n")) << dump.out;
    // LowSize is the table's length: two lines of 9 bytes each, counting the tab and the line end,
    // make 18.
    EXPECT_NE(std::string::npos, dump.out.find("[./settings/item/item.txt]\nLowSize=18\nHighSize=0\nCRC=")) << dump.out;

    EXPECT_EQ(0, Tool("remove " + Q(pak) + " ./scripts/main.lua").status);
    // The second removal of the same name finds nothing, and that is a failure with exit status 1,
    // not a silent success.
    ToolRun gone = Tool("remove " + Q(pak) + " ./scripts/main.lua");
    EXPECT_EQ(1, gone.status);
    EXPECT_NE(std::string::npos, gone.out.find("error 30002")) << gone.out;
    EXPECT_EQ(std::string::npos, Tool("list " + Q(pak)).out.find("main.lua"));
}

// Builds b.pak through the library and merges it into an empty a.pak with the tool, so everything
// listed and extracted from a.pak below came through combine. The end checks how the tool reports
// files it cannot open and a command it does not know.
TEST(PakTool, WorksOnAnArchiveMadeByTheApiAndCombines) {
    orvtest::TempDir dir;
    std::string a = dir.file("a.pak"), b = dir.file("b.pak"), src = dir.file("src");
    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakCreateArchiveEx(b.c_str(), SPAK_CREATE_NEW | SPAK_CREATE_LARGE | SPAK_CREATE_ATTRIBUTES, 32, &ar));
    orvtest::WriteFile(src, "from the api");
    ASSERT_EQ(1u, SPakAddFile(ar, src.c_str(), "api\\file.txt", SPAK_FILE_ENCRYPTED));
    ASSERT_EQ(1u, SPakAddFile(ar, src.c_str(), "../escape.txt", 0));
    // The tool is a separate process that reads the archive from disk, so the library has to
    // finish and close it first.
    ASSERT_EQ(1u, SPakCloseArchive(ar));

    ASSERT_EQ(0, Tool("create " + Q(a)).status);
    ASSERT_EQ(0, Tool("combine " + Q(a) + " " + Q(b)).status);
    ToolRun list = Tool("list " + Q(a));
    // The list keeps the backslash of the stored name; extraction turns it into a folder, as the
    // read of api/file.txt shows.
    EXPECT_NE(std::string::npos, list.out.find("api\\file.txt")) << list.out;
    std::string out = dir.file("x");
    ToolRun ex = Tool("extract " + Q(a) + " " + Q(out));
    // A name that climbs out of the folder is refused; the rest still comes out.
    EXPECT_EQ(1, ex.status);
    EXPECT_NE(std::string::npos, ex.out.find("../escape.txt is not a safe name")) << ex.out;
    // From the output folder x, "../escape.txt" would land beside x in the test's own folder, so
    // that is the place to look.
    EXPECT_FALSE(std::filesystem::exists(dir.file("escape.txt")));
    EXPECT_EQ("from the api", orvtest::ReadFile(out + "/api/file.txt"));

    ToolRun missing = Tool("list " + Q(dir.file("nothere.pak")));
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos, missing.out.find("nothere.pak: open failed (error 2 ENOENT (No such file or directory))"))
        << missing.out;
    std::string junk = dir.file("junk.pak");
    orvtest::WriteFile(junk, "not an archive");
    EXPECT_NE(std::string::npos, Tool("verify " + Q(junk)).out.find("junk.pak: open failed (error 30011 SPAK_ERROR_BAD_FORMAT)"));
    // Status 2 marks a command line the tool does not understand, apart from the 1 of a command
    // that failed.
    EXPECT_EQ(2, Tool("frobnicate").status);
}

// Cut short or with a flipped byte, an archive fails every command that reads it, none says "ok", and adding to
// it leaves it as it was.
TEST(PakTool, DamagedArchivesFailAndAreNotWritten) {
    // Every damaged archive is made from the bytes of one good archive, and each goes through the
    // same commands. The table says which of them must fail, as that depends on whether opening,
    // reading a file or writing meets the damage.
    orvtest::TempDir dir;
    std::string content = dir.file("content");
    std::filesystem::create_directories(content);
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 977);
    orvtest::WriteFile(content + "/big.lua", big);
    orvtest::WriteFile(content + "/small.txt", "a small table\r\n");
    std::string pak = dir.file("d.pak");
    ASSERT_EQ(0, Tool("create -n 64 " + Q(pak)).status);
    ASSERT_EQ(0, Tool("add -e -s " + Q(pak) + " " + Q(content) + " .").status);
    ASSERT_EQ(0, Tool("add " + Q(pak) + " " + Q(content + "/small.txt") + " again.txt").status);
    // Proves the archive intact before it is damaged, so that the failures below come from the
    // damage alone.
    ASSERT_EQ(0, Tool("verify " + Q(pak)).status);
    const std::string good = orvtest::ReadFile(pak);

    SPAKArchive* ar = nullptr;
    ASSERT_EQ(1u, SPakOpenArchive(pak.c_str(), 0, 0, &ar));
    SPAKFileHandle* f = nullptr;
    ASSERT_EQ(1u, SPakOpenFileEx(ar, "./big.lua", SPAK_OPEN_BY_NAME, &f, 0));
    // An offset into the whole archive, used below as an index into its bytes: where the file's
    // data starts plus 100000, well past its beginning.
    const size_t bigAt = SPakGetFileInfo(f, SPAK_INFO_POSITION) + 100000;
    SPakCloseFile(f);
    SPakCloseArchive(ar);

    SPAKHeader h;
    std::memcpy(&h, good.data(), sizeof(h));
    // says is text that verify must print. listFails covers list, dump and extract, and
    // writeRefused covers add. They differ for the flipped hash table byte, where the archive can
    // still be listed but not added to.
    struct Damage {
        const char* what;
        std::string bytes;
        const char* says;
        bool listFails, writeRefused;
    } damages[] = {
        {"cut in the middle", good.substr(0, good.size() / 2), "open failed (error 31392 SPAK_ERROR_FILE_CORRUPT)", true,
         true},
        {"cut by one byte", good.substr(0, good.size() - 1), "open failed (error 31392 SPAK_ERROR_FILE_CORRUPT)", true,
         true},
        // Only reading the file whole shows this one; an open cannot.
        {"a byte of a file flipped", good, "./big.lua does not verify", false, false},
        {"a byte of the hash table flipped", good, "names block", false, true},
        {"a file's flags damaged", good, "cannot be opened (error 30050 SPAK_ERROR_NOT_SUPPORTED)", true, true},
    };
    // These indexes follow the order of the rows above, so a row added or moved there needs them
    // changed too.
    damages[2].bytes[bigAt] ^= 0x20;
    damages[3].bytes[h.hashTablePos + 16 * 20] ^= 0x20;
    // Hits the last byte of the block table, whose entries take 16 bytes: with 5 entries that is
    // offset 79 from its start.
    damages[4].bytes[h.blockTablePos + 16 * h.blockTableSize - 1] ^= 0x20;  // a bit no file may carry
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Writes the whole archive anew each round, since an add that is not refused changes the
        // file.
        orvtest::WriteFile(pak, d.bytes);
        ToolRun v = Tool("verify " + Q(pak));
        EXPECT_EQ(1, v.status) << v.out;
        EXPECT_NE(std::string::npos, v.out.find(d.says)) << v.out;
        // Even the undamaged files of the archive must not be reported as ok.
        EXPECT_EQ(std::string::npos, v.out.find("ok ")) << v.out;
        for (const char* cmd : {"list ", "dump "}) {
            ToolRun r = Tool(cmd + Q(pak));
            EXPECT_EQ(d.listFails ? 1 : 0, r.status) << cmd << r.out;
        }
        if (d.listFails) {
            EXPECT_EQ(1, Tool("extract " + Q(pak) + " " + Q(dir.file("out"))).status);
        }
        ToolRun add = Tool("add " + Q(pak) + " " + Q(content + "/small.txt") + " more.txt");
        // Where no refusal is expected the result of add is left unchecked.
        if (d.writeRefused) {
            EXPECT_EQ(1, add.status) << add.out;
            // Comparing inside EXPECT_TRUE makes a mismatch print this message instead of two
            // whole archives.
            EXPECT_TRUE(d.bytes == orvtest::ReadFile(pak)) << "a refused archive is left as it was";
        }
    }
}

}  // namespace
