// paktool: create, add, remove, list, extract, verify, combine and dump pak archives.
// Every error names the file and the error's number and name; the exit status is 0 on success, 1 when any
// step failed and 2 on a usage error.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pak/pak_operations.h"
#include "platform/utility.h"

namespace fs = std::filesystem;

namespace {

// Runs one archive command per process: main matches the first argument against a table and hands
// the rest to a Cmd function, whose return value becomes the exit status. Most commands open the
// archive through an Archive object, work on it by file name, and report failures on stderr with
// ErrorText, which has to run before another library call can replace the thread's last error.
// Commands that walk an archive take a sorted name list from Names first and then handle the files
// one by one, carrying on past a bad one and remembering it in status. Commands that write finish
// with Archive::Close, because saving can fail there.
const char* const kUsage =
    "usage: paktool <command> ...\n"
    "  create [-f] [-n hashsize] [-A] ARCHIVE      new archive (-f replaces a file, -A keeps no attributes)\n"
    "  add [-r] [-e] [-y] [-s] ARCHIVE PATH [NAME] add a file, or every file below a folder as NAME/relative\n"
    "                                              (-r replace, -e scramble, -y alternative scrambler, -s sectors)\n"
    "  remove ARCHIVE NAME...\n"
    "  list ARCHIVE [MASK]                         size, stored size, flags and name of each file\n"
    "  extract ARCHIVE DESTDIR [MASK]              write matching files below DESTDIR\n"
    "  verify ARCHIVE [NAME...]                    check CRC-32 and MD5 of the named files, or the whole archive\n"
    "  combine TARGET SOURCE                       copy every file of SOURCE into TARGET\n"
    "  dump ARCHIVE [LISTFILE]                     the archive report\n";

// The thread's last error as "30183 SPAK_ERROR_ALREADY_EXISTS", or "2 ENOENT (No such file or directory)" for
// an error of the system.
std::string ErrorText() {
    // Read once, before the lookups and string building below, so that nothing done here can
    // change the code being reported.
    const int code = SGetLastError();
    static const struct {
        int code;
        const char* name;
    } kPakErrors[] = {
        {SPAK_ERROR_FILE_NOT_FOUND, "SPAK_ERROR_FILE_NOT_FOUND"}, {SPAK_ERROR_ACCESS_DENIED, "SPAK_ERROR_ACCESS_DENIED"},
        {SPAK_ERROR_NOT_ENOUGH_MEMORY, "SPAK_ERROR_NOT_ENOUGH_MEMORY"}, {SPAK_ERROR_BAD_FORMAT, "SPAK_ERROR_BAD_FORMAT"},
        {SPAK_ERROR_NO_MORE_FILES, "SPAK_ERROR_NO_MORE_FILES"}, {SPAK_ERROR_INVALID_DATA, "SPAK_ERROR_INVALID_DATA"},
        {SPAK_ERROR_HANDLE_EOF, "SPAK_ERROR_HANDLE_EOF"}, {SPAK_ERROR_HASH_FULL, "SPAK_ERROR_HASH_FULL"},
        {SPAK_ERROR_NOT_SUPPORTED, "SPAK_ERROR_NOT_SUPPORTED"}, {SPAK_ERROR_INVALID_PARAMETER, "SPAK_ERROR_INVALID_PARAMETER"},
        {SPAK_ERROR_DISK_FULL, "SPAK_ERROR_DISK_FULL"}, {SPAK_ERROR_ALREADY_EXISTS, "SPAK_ERROR_ALREADY_EXISTS"},
        {SPAK_ERROR_READ_FAULT, "SPAK_ERROR_READ_FAULT"}, {SPAK_ERROR_FILE_TOO_LARGE, "SPAK_ERROR_FILE_TOO_LARGE"},
        {SPAK_ERROR_FILE_CORRUPT, "SPAK_ERROR_FILE_CORRUPT"}, {SPAK_ERROR_NO_ATTRIBUTE, "SPAK_ERROR_NO_ATTRIBUTE"},
    };
    // The table is searched before the system's errors, so a pak code that shares its number with
    // an errno value gets the pak name.
    for (const auto& e : kPakErrors) {
        if (e.code == code) return std::to_string(code) + " " + e.name;
    }
    // strerrorname_np is a GNU extension that returns null for a number it does not know. Such a
    // number, or one outside 1 to 4095 that the table lacks, is printed as the number and
    // "(unknown error)".
    const char* name = code > 0 && code < 4096 ? strerrorname_np(code) : nullptr;
    if (!name) return std::to_string(code) + " (unknown error)";
    return std::to_string(code) + " " + name + " (" + std::strerror(code) + ")";
}

// Returns 1 so that a command can report and leave in one statement. Call it straight after the
// failing call, since the error text comes from the thread's last error and not from an argument.
int Fail(const std::string& file, const char* what) {
    std::fprintf(stderr, "paktool: %s: %s failed (error %s)\n", file.c_str(), what, ErrorText().c_str());
    return 1;
}

// The status 2 keeps a wrong command line apart from a failed step, which gives 1.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Splits leading "-x" options (letters in allowed; 'n' takes a value) from the operands.
bool ParseOptions(int argc, char** argv, int& i, const char* allowed, std::string& opts, u32& number) {
    // i is the caller's index and ends on the first operand. A lone "-" has no letter after it and
    // counts as an operand; "--" is refused unless '-' is in allowed.
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
        for (const char* c = argv[i] + 1; *c; ++c) {
            if (!std::strchr(allowed, *c)) return false;
            if (*c == 'n') {
                // The value is the next argument, so 'n' has to be the last letter of its group:
                // "-fn 64 a.pak" sets f, reads 64 and leaves i on a.pak, while "-nf" or a final
                // "-n" is a usage error.
                if (c[1] || i + 1 >= argc) return false;
                number = static_cast<u32>(std::strtoul(argv[++i], nullptr, 10));
                // i now stands on the value, and the outer loop's ++i steps over it. 'n' itself
                // does not go into opts.
                break;
            }
            opts += *c;
        }
    }
    return true;
}

bool Has(const std::string& opts, char c) { return opts.find(c) != std::string::npos; }

// Owns one open archive handle and closes it on every return path. Pass it by reference: a copy
// would hold the same handle and close it a second time.
struct Archive {
    SPAKArchive* ar = nullptr;
    ~Archive() {
        // The result is dropped here, so a command that has changed the archive calls Close itself
        // to learn whether the save worked.
        if (ar) SPakCloseArchive(ar);
    }
    // Closes (saving a writable archive); 1 on success.
    u32 Close() {
        u32 ok = ar ? SPakCloseArchive(ar) : 1;
        // Cleared even when the close failed, so the destructor does not close the handle again.
        // With no archive open, Close counts as a success.
        ar = nullptr;
        return ok;
    }
};

bool OpenRead(const std::string& path, Archive& a) { return SPakOpenArchive(path.c_str(), 0, 0, &a.ar) == 1; }
// Opens only an archive that is already there; the hash size is passed as 0 because no new table
// is being asked for.
bool OpenWrite(const std::string& path, Archive& a) {
    return SPakCreateArchiveEx(path.c_str(), SPAK_OPEN_EXISTING, 0, &a.ar) == 1;
}

// The archive's names matching mask, sorted; false when the search failed (matching nothing is no failure).
bool Names(SPAKArchive* ar, const char* mask, std::vector<std::string>& names) {
    names.clear();
    SPAK_FIND_DATA fd;
    SPAKSearch* s = SPakFindFirstFile(ar, mask, &fd, nullptr);
    // A null search means either no match or a real failure, and only the last error tells them
    // apart. No match returns true with names empty.
    if (!s) return SGetLastError() == static_cast<int>(SPAK_ERROR_NO_MORE_FILES);
    do names.emplace_back(fd.fileName);
    while (SPakFindNextFile(s, &fd));
    // The find loop also stops for both reasons. The error is read before SPakFindClose, which
    // could overwrite it.
    const bool ended = SGetLastError() == static_cast<int>(SPAK_ERROR_NO_MORE_FILES);
    SPakFindClose(s);
    // Sorting makes the output and the order of work independent of the order in which the search
    // finds files.
    std::sort(names.begin(), names.end());
    return ended;
}

int CmdCreate(int argc, char** argv, int i) {
    std::string opts;
    u32 hashSize = 4096;
    // ParseOptions runs first and moves i, so the operand count that follows sees only what the
    // options left: exactly one archive path.
    if (!ParseOptions(argc, argv, i, "fnA", opts, hashSize) || i + 1 != argc) return Usage();
    u32 creation = (Has(opts, 'f') ? SPAK_CREATE_ALWAYS : SPAK_CREATE_NEW) | SPAK_CREATE_LARGE;
    if (!Has(opts, 'A')) creation |= SPAK_CREATE_ATTRIBUTES;
    Archive a;
    if (!SPakCreateArchiveEx(argv[i], creation, hashSize, &a.ar)) return Fail(argv[i], "create");
    // Closed explicitly so that a failure to save is reported apart from a failure to create.
    if (!a.Close()) return Fail(argv[i], "save");
    return 0;
}

// Returns 0 or 1 so that the caller can OR the results of many files into one status.
int AddOne(SPAKArchive* ar, const std::string& archive, const std::string& path, const std::string& name, u32 flags) {
    if (!SPakAddFile(ar, path.c_str(), name.c_str(), flags)) {
        std::fprintf(stderr, "paktool: %s: add %s as %s failed (error %s)\n", archive.c_str(), path.c_str(), name.c_str(),
                     ErrorText().c_str());
        return 1;
    }
    return 0;
}

int CmdAdd(int argc, char** argv, int i) {
    std::string opts;
    // Only fills ParseOptions' number parameter; 'n' is not among the letters allowed here, so it
    // stays 0.
    u32 unused = 0;
    if (!ParseOptions(argc, argv, i, "reys", opts, unused) || argc - i < 2 || argc - i > 3) return Usage();
    std::string archive = argv[i], path = argv[i + 1];
    std::string name = argc - i == 3 ? argv[i + 2] : path;
    u32 flags = 0;
    if (Has(opts, 'r')) flags |= SPAK_FILE_EXISTS;
    if (Has(opts, 'e')) flags |= SPAK_FILE_ENCRYPTED;
    // The alternative scrambler is a modifier of encryption, so -y sets both flags and "-e -y"
    // gives the same result as -y alone.
    if (Has(opts, 'y')) flags |= SPAK_FILE_ENCRYPTED | SPAK_FILE_ENCRYPT_SYM;
    if (Has(opts, 's')) flags |= SPAK_FILE_COMPRESS;
    Archive a;
    if (!OpenWrite(archive, a)) return Fail(archive, "open");
    int status = 0;
    std::error_code ec;
    // With an error code instead of an exception, a path that does not exist is simply no folder
    // and goes to AddOne, where a failing add is reported.
    if (fs::is_directory(path, ec)) {
        std::vector<std::string> files;
        // Links are not followed: content is what lies in the folder itself.
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->symlink_status(ec).type() == fs::file_type::regular) files.push_back(it->path().string());
        }
        // Checked before the first AddOne, so a walk that stopped on an error adds nothing from
        // the folder; the destructor closes the archive.
        if (ec) {
            std::fprintf(stderr, "paktool: %s: cannot list (%s)\n", path.c_str(), ec.message().c_str());
            return 1;
        }
        std::sort(files.begin(), files.end());
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        for (const std::string& f : files) {
            // The stored name is NAME plus the path below the folder, with forward slashes: for
            // PATH data and NAME maps, data/a/b.txt is stored as maps/a/b.txt.
            std::string rel = fs::path(f).lexically_relative(path).generic_string();
            status |= AddOne(a.ar, archive, f, name + "/" + rel, flags);
        }
    } else {
        status = AddOne(a.ar, archive, path, name, flags);
    }
    // Reached even when some adds failed, so the files that did go in are kept while status still
    // reports the failure.
    if (!a.Close()) return Fail(archive, "save");
    return status;
}

int CmdRemove(int argc, char** argv, int i) {
    if (argc - i < 2) return Usage();
    std::string archive = argv[i];
    Archive a;
    if (!OpenWrite(archive, a)) return Fail(archive, "open");
    int status = 0;
    for (int k = i + 1; k < argc; ++k) {
        // A name that cannot be removed does not stop the rest, and the removals that worked are
        // saved below.
        if (!SPakRemoveFile(a.ar, argv[k])) {
            std::fprintf(stderr, "paktool: %s: remove %s failed (error %s)\n", archive.c_str(), argv[k],
                         ErrorText().c_str());
            status = 1;
        }
    }
    if (!a.Close()) return Fail(archive, "save");
    return status;
}

int CmdList(int argc, char** argv, int i) {
    if (argc - i < 1 || argc - i > 2) return Usage();
    Archive a;
    if (!OpenRead(argv[i], a)) return Fail(argv[i], "open");
    const char* mask = argc - i == 2 ? argv[i + 1] : "*";
    std::vector<std::string> names;
    if (!Names(a.ar, mask, names)) return Fail(argv[i], "list");
    int status = 0;
    for (const std::string& n : names) {
        SPAKFileHandle* f = nullptr;
        if (!SPakOpenFileEx(a.ar, n.c_str(), SPAK_OPEN_BY_NAME, &f, 0)) {
            std::fprintf(stderr, "paktool: %s: %s cannot be opened (error %s)\n", argv[i], n.c_str(), ErrorText().c_str());
            // The row of question marks keeps one line on stdout for each listed name, while the
            // reason goes to stderr.
            std::printf("%10s %10s %8s %s\n", "?", "?", "?", n.c_str());
            status = 1;
            continue;
        }
        std::printf("%10u %10u %08x %s\n", static_cast<u32>(SPakGetFileInfo(f, SPAK_INFO_FILE_SIZE)),
                    static_cast<u32>(SPakGetFileInfo(f, SPAK_INFO_COMPRESSED_SIZE)),
                    static_cast<u32>(SPakGetFileInfo(f, SPAK_INFO_FLAGS)), n.c_str());
        SPakCloseFile(f);
    }
    return status;
}

// The disk path below dest for an archive name, or empty when the name would leave dest.
std::string SafeTarget(const std::string& dest, const std::string& name) {
    std::string n = name;
    // Both separators have to be alike before the split; otherwise a ".." followed by a backslash
    // would pass as part of a longer name.
    std::replace(n.begin(), n.end(), '\\', '/');
    std::vector<std::string> parts;
    size_t at = 0;
    // Runs up to and including n.size(), so an empty name or a trailing slash yields one last
    // empty part, which is dropped.
    while (at <= n.size()) {
        size_t slash = n.find('/', at);
        if (slash == std::string::npos) slash = n.size();
        std::string part = n.substr(at, slash - at);
        // Refused wherever it stands, so "a/../b" is turned down although it would stay below
        // dest.
        if (part == "..") return {};
        // Dropping empty and "." parts also takes away a leading slash: "/a/./b.txt" with dest out
        // becomes out/a/b.txt.
        if (!part.empty() && part != ".") parts.push_back(part);
        at = slash + 1;
    }
    if (parts.empty()) return {};
    std::string out = dest;
    for (const std::string& p : parts) out += "/" + p;
    return out;
}

int CmdExtract(int argc, char** argv, int i) {
    if (argc - i < 2 || argc - i > 3) return Usage();
    std::string archive = argv[i], dest = argv[i + 1];
    Archive a;
    if (!OpenRead(archive, a)) return Fail(archive, "open");
    std::vector<std::string> names;
    if (!Names(a.ar, argc - i == 3 ? argv[i + 2] : "*", names)) return Fail(archive, "list");
    int status = 0;
    for (const std::string& n : names) {
        std::string target = SafeTarget(dest, n);
        if (target.empty()) {
            std::fprintf(stderr, "paktool: %s: %s is not a safe name to extract, skipped\n", archive.c_str(), n.c_str());
            status = 1;
            continue;
        }
        std::error_code ec;
        // ec is not looked at; whether the file counts as extracted is decided by SPakExtractFile
        // alone.
        fs::create_directories(fs::path(target).parent_path(), ec);
        if (!SPakExtractFile(a.ar, n.c_str(), target.c_str())) {
            std::fprintf(stderr, "paktool: %s: extract %s failed (error %s)\n", archive.c_str(), n.c_str(),
                         ErrorText().c_str());
            status = 1;
        }
    }
    return status;
}

int CmdVerify(int argc, char** argv, int i) {
    if (argc - i < 1) return Usage();
    std::string archive = argv[i];
    Archive a;
    if (!OpenRead(archive, a)) return Fail(archive, "open");
    std::vector<std::string> names;
    for (int k = i + 1; k < argc; ++k) names.emplace_back(argv[k]);
    // Taken before the list is filled below, because afterwards names no longer tells whether the
    // user named any files.
    const bool whole = names.empty();
    int status = 0;
    std::string passed;
    if (whole) {
        // "(attributes)" is written after its own checksums were taken; the archive check looks at it instead.
        std::vector<std::string> all;
        // A search that breaks off sets status but still leaves the names found so far, and those
        // are checked as well.
        if (!Names(a.ar, "*", all)) status = Fail(archive, "list");
        for (const std::string& n : all) {
            if (n != "(attributes)") names.push_back(n);
        }
    }
    for (const std::string& n : names) {
        // Presence, opening and checksums are tested in that order, so each name gets one message
        // at most. The comma expression closes the handle before the checksum test, which works by
        // name and does not need it.
        SPAKFileHandle* f = nullptr;
        if (!SPakHasFile(a.ar, n.c_str())) {
            std::fprintf(stderr, "paktool: %s: %s not found (error %s)\n", archive.c_str(), n.c_str(), ErrorText().c_str());
            status = 1;
        } else if (!SPakOpenFileEx(a.ar, n.c_str(), SPAK_OPEN_BY_NAME, &f, 0)) {
            // A file that cannot even be opened has nothing that could verify.
            std::fprintf(stderr, "paktool: %s: %s cannot be opened (error %s)\n", archive.c_str(), n.c_str(),
                         ErrorText().c_str());
            status = 1;
        } else if (SPakCloseFile(f), !SPakVerifyFile(a.ar, n.c_str(), SPAK_VERIFY_CRC32 | SPAK_VERIFY_MD5)) {
            std::fprintf(stderr, "paktool: %s: %s does not verify (error %s)\n", archive.c_str(), n.c_str(),
                         ErrorText().c_str());
            status = 1;
        } else {
            // Held back until the end, since a later file or the archive check can still fail and
            // suppress these lines.
            passed += "ok " + n + "\n";
        }
    }
    if (whole) {
        std::string problems;
        if (!SPakVerifyArchive(a.ar, problems)) {
            size_t at = 0;
            // Prints one message per line of problems. With "x\ny\n", at goes 0, 2, 4 and stops at
            // the size, so the final newline adds no empty message.
            while (at < problems.size()) {
                size_t end = problems.find('\n', at);
                if (end == std::string::npos) end = problems.size();
                std::fprintf(stderr, "paktool: %s: %s\n", archive.c_str(), problems.substr(at, end - at).c_str());
                at = end + 1;
            }
            // Set outside the loop, so a failed check counts even when it leaves problems empty.
            status = 1;
        }
    }
    // A damaged archive is reported by its problems alone: no line of it reads "ok".
    if (!status) std::fputs(passed.c_str(), stdout);
    return status;
}

int CmdCombine(int argc, char** argv, int i) {
    if (argc - i != 2) return Usage();
    // Works on the two paths directly, so no Archive is opened here; the target comes first.
    if (!SPakCombineArchive(argv[i], argv[i + 1])) {
        std::fprintf(stderr, "paktool: %s: combine with %s failed (error %s)\n", argv[i], argv[i + 1],
                     ErrorText().c_str());
        return 1;
    }
    return 0;
}

int CmdDump(int argc, char** argv, int i) {
    if (argc - i < 1 || argc - i > 2) return Usage();
    Archive a;
    if (!OpenRead(argv[i], a)) return Fail(argv[i], "open");
    std::string out;
    if (!SPakDumpFileInfos(a.ar, out, argc - i == 2 ? argv[i + 1] : nullptr)) return Fail(argv[i], "dump");
    // Written by length, so a zero byte in the report would not cut it short. It goes out before
    // the check below, so a later failure still leaves the report on stdout.
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The report leaves out the details of a file that does not open; say which, and fail.
    std::vector<std::string> names;
    if (!Names(a.ar, "*", names)) return Fail(argv[i], "list");
    int status = 0;
    for (const std::string& n : names) {
        SPAKFileHandle* f = nullptr;
        if (SPakOpenFileEx(a.ar, n.c_str(), SPAK_OPEN_BY_NAME, &f, 0)) {
            SPakCloseFile(f);
            continue;
        }
        std::fprintf(stderr, "paktool: %s: %s cannot be opened (error %s)\n", argv[i], n.c_str(), ErrorText().c_str());
        status = 1;
    }
    return status;
}

}  // namespace

// The 2 passed to run is the index of the first argument after the command's name, where each
// command starts reading its options or operands. The name has to match exactly; anything else, or
// no command at all, prints the usage.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    struct Command {
        const char* name;
        int (*run)(int, char**, int);
    } const commands[] = {{"create", CmdCreate}, {"add", CmdAdd},         {"remove", CmdRemove}, {"list", CmdList},
                          {"extract", CmdExtract}, {"verify", CmdVerify}, {"combine", CmdCombine}, {"dump", CmdDump}};
    for (const Command& c : commands) {
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc, argv, 2);
    }
    return Usage();
}
