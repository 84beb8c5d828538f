/*
 * Wraps the platform's file calls and builds directory-tree operations and path-string helpers on
 * top of them. Delete, copy and move share one recursion: SDirIterateFiles calls TreeEntry for an
 * entry, which joins the paths and runs the walk's step, and the step calls SDirDelete, SDirCopy
 * or SDirMove again. Decisions in these walks rest on lstat, so a symbolic link is handled as an
 * entry and not as the directory it points to. Temporary files combine the folder check, a
 * generated name and an exclusive create; their counter is the one piece of shared state.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/utility.h"

namespace {

// Ends in a slash so that SStrGetTempFile can put the prefix straight behind it.
const char kTempDir[] = "/tmp/orv/";
// The folder itself: a trailing slash would make lstat follow a link put in its place.
const char kTempDirEntry[] = "/tmp/orv";

void ToSlashes(char* path) { SStrReplaceChar(path, '\\', '/'); }

// Copies at most size - 1 characters and the zero. → 1 when the whole text fitted.
i32 CopyCut(char* out, const char* text, u32 size) {
    if (size == 0) return 0;
    // The search stops after size bytes, so n == size means no zero was found in time. With size
    // 4, "abc" gives n = 3 and fits; "abcd" gives n = 4 and is cut to "abc".
    size_t n = strnlen(text, size);
    i32 fits = n < size ? 1 : 0;
    if (!fits) n = size - 1;
    memcpy(out, text, n);
    out[n] = 0;
    return fits;
}

// 0 for a link to a directory, because lstat looks at the link itself. This is what keeps the
// recursive walks inside their own tree.
i32 IsRealDir(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

// Also finds a link whose target is gone, which SDirIsExist reports as missing because it follows
// links.
i32 IsLink(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode) ? 1 : 0;
}

// Writes all of data; → 1 when every byte went out.
i32 WriteAll(i32 fd, const char* data, u32 length) {
    while (length > 0) {
        u32 done = 0;
        // A short write counts as success here, so the loop carries on behind it: 5000 of 8192
        // bytes written leaves 3192 for the next round.
        if (!SFileWrite(fd, data, length, done)) return 0;
        data += done;
        length -= done;
    }
    return 1;
}

// Copies the link's text unchanged, so a relative target is resolved from the destination's folder
// afterwards.
i32 CopyLink(const char* source, const char* destination, u32 overwrite) {
    char target[4096];
    // readlink adds no terminating zero; one byte is held back for it.
    ssize_t n = readlink(source, target, sizeof(target) - 1);
    if (n < 0) return 0;
    target[n] = 0;
    struct stat st;
    // symlink fails when the name is taken, so an existing entry has to go first. Without
    // overwrite it is kept and counts as copied.
    if (lstat(destination, &st) == 0) {
        if (!overwrite) return 1;
        if (!SDirDelete(destination)) return 0;
    }
    return symlink(target, destination) == 0 ? 1 : 0;
}

i32 CopyFile(const char* source, const char* destination, u32 overwrite) {
    i32 in = SFileOpen(source, 0);
    if (in < 0) return 0;
    // A link at the destination is replaced, never written through.
    if (overwrite && IsLink(destination)) unlink(destination);
    // O_EXCL makes the open fail on an existing file when overwrite is off, which leads to the
    // kept-file case below. With overwrite on, O_TRUNC drops the old contents.
    i32 out = open(destination, O_RDWR | O_CREAT | O_NOFOLLOW | (overwrite ? O_TRUNC : O_EXCL), 0664);
    if (out < 0) {
        // The IsLink test is needed for a dangling link: it blocks the create, yet SDirIsExist
        // gives 0 for it.
        i32 exists = SDirIsExist(destination) || IsLink(destination);
        SFileClose(in);
        return exists && !overwrite ? 1 : 0;
    }
    char chunk[8192];
    i32 ok = 1;
    for (;;) {
        u32 got = 0;
        // SFileRead gives 0 both at the end and on an error; only errno tells a cut copy from a whole one.
        errno = 0;
        if (!SFileRead(in, chunk, sizeof(chunk), got)) {
            if (errno != 0) ok = 0;
            break;
        }
        if (!WriteAll(out, chunk, got)) {
            ok = 0;
            break;
        }
    }
    struct stat st;
    // open created the file with 0664 less the process's umask, so the source's permissions are
    // set explicitly. The mask drops the file-type bits of st_mode.
    if (ok && fstat(in, &st) == 0) fchmod(out, st.st_mode & 07777);
    SFileClose(in);
    SFileClose(out);
    return ok;
}

// Travels through SDirIterateFiles as its void* context. The paths are borrowed and must outlive
// the walk; destination is null for a delete. failed is set to 1 by a failing entry and not
// cleared again, so one failure marks the whole walk.
struct TreeWalk {
    const char* source;
    const char* destination;
    u32 overwrite;
    i32 failed;
    i32 (*step)(const char* source, const char* destination, u32 overwrite);
};

// Runs the walk's step on one entry. A joined path that does not fit fails the entry rather than acting on
// a cut (and so wrong) path.
void TreeEntry(const char* name, void* context) {
    TreeWalk* walk = static_cast<TreeWalk*>(context);
    char from[ORV_MAX_PATH];
    // A source cut here already fills 255 characters, so joining a name such as "a" to it fails
    // below and the step does not run.
    CopyCut(from, walk->source, sizeof(from));
    i32 fits = SStrCatPath(from, name);
    if (walk->destination) {
        char to[ORV_MAX_PATH];
        CopyCut(to, walk->destination, sizeof(to));
        // The order matters: the step runs only after both joins fitted. A failure is only
        // recorded, so the walk goes on with the remaining entries.
        if (!fits || !SStrCatPath(to, name) || !walk->step(from, to, walk->overwrite)) walk->failed = 1;
    } else if (!fits || !walk->step(from, nullptr, 0)) {
        walk->failed = 1;
    }
}

// Gives SDirDelete the step signature. The recursion through it ends at the latest when a joined
// path no longer fits ORV_MAX_PATH.
i32 DeleteStep(const char* path, const char*, u32) { return SDirDelete(path); }

i32 CopyStep(const char* source, const char* destination, u32 overwrite) {
    return SDirCopy(source, destination, overwrite);
}

i32 MoveStep(const char* source, const char* destination, u32 overwrite) {
    return SDirMove(source, destination, overwrite);
}

// The folder is used only when it is ours alone: a real directory, owned by us, with mode 0700.
i32 TempDirIsSafe() {
    struct stat st;
    if (lstat(kTempDirEntry, &st) != 0) return 0;
    // The mask 07777 includes the set-id and sticky bits, so mode 01700 is refused as well as
    // 0750.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 07777) == 0700 ? 1 : 0;
}

// Shared by all threads; the atomic add gives concurrent SFileCreateTemp calls different values.
std::atomic<u32> g_tempCounter{0};

}  // namespace

i32 SFileOpen(const char* path, u32 flags) {
    if (!path) return -1;
    // SFILE_READ is not tested: reading is the default, and SFILE_TRUNC has no effect without
    // SFILE_WRITE.
    i32 mode = O_RDONLY;
    if (flags & SFILE_WRITE) {
        mode = O_RDWR;
        if (flags & SFILE_TRUNC) mode |= O_TRUNC;
    }
    return open(path, mode);
}

i32 SFileCreate(const char* path, u32 flags) {
    if (!path) return -1;
    // Without SFILE_TRUNC, O_EXCL makes the existence check and the create one atomic step. The
    // umask still trims the permissions passed to open.
    i32 mode = O_RDWR | O_CREAT | ((flags & SFILE_TRUNC) ? O_TRUNC : O_EXCL);
    return open(path, mode, (flags & SFILE_EXEC) ? 0775 : 0664);
}

void SFileClose(i32 fd) {
    if (fd >= 0) close(fd);
}

i32 SFileRead(i32 fd, void* buffer, u32 length, u32& count) {
    if (fd < 0 || !buffer) return 0;
    ssize_t n;
    // A signal can interrupt the call before any byte arrived; that is no error, so it is tried
    // again. A length of 0 also ends in result 0, just like the end of the file.
    do {
        n = read(fd, buffer, length);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        count = 0;
        return 0;
    }
    count = static_cast<u32>(n);
    return 1;
}

i32 SFileWrite(i32 fd, const void* buffer, u32 length, u32& count) {
    if (fd < 0 || !buffer) return 0;
    ssize_t n;
    do {
        n = write(fd, buffer, length);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        count = 0;
        return 0;
    }
    count = static_cast<u32>(n);
    return 1;
}

i64 SFileSeek(i32 fd, i32 whence, i64 offset) {
    if (fd < 0) return -1;
    i32 w;
    switch (whence) {
    case 0: w = SEEK_SET; break;
    case 1: w = SEEK_CUR; break;
    case 2: w = SEEK_END; break;
    // Sets the errno that lseek itself gives for a bad whence, so callers find a reason here too.
    default: errno = EINVAL; return -1;
    }
    return lseek(fd, offset, w);
}

i64 SFileGetPosition(i32 fd) {
    if (fd < 0) return -1;
    return lseek(fd, 0, SEEK_CUR);
}

i64 SFileGetFileLength(i32 fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

i64 SFileGetFileLength(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return -1;
    return st.st_size;
}

i32 SFileIsEOF(i32 fd) {
    i64 pos = SFileGetPosition(fd);
    i64 size = SFileGetFileLength(fd);
    // Both values are checked for -1 first; otherwise a bad descriptor would compare -1 >= -1 and
    // count as at the end. An empty file is at its end from the start (0 >= 0).
    return pos >= 0 && size >= 0 && pos >= size ? 1 : 0;
}

i32 SFileGetFileTimeInformation(i32 fd, i64& accessTime, i64& modifyTime) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 0;
    accessTime = st.st_atime;
    modifyTime = st.st_mtime;
    return 1;
}

i32 SFileChmodAll(const char* path) {
    return path && chmod(path, 0754) == 0 ? 1 : 0;
}

i32 SFileCreateTemp(const char* prefix, char* path) {
    if (!path) return -1;
    // Emptied before anything can fail, so a result of -1 past this point comes with an empty
    // path.
    path[0] = 0;
    if (!prefix) return -1;
    const u32 pid = static_cast<u32>(getpid());
    // A name already taken (by an older process with the same id) just moves on to the next number.
    for (i32 attempt = 0; attempt < 64; ++attempt) {
        // The process id fills the upper 20 bits and the counter the lower 12: pid 0x1234 with
        // counter 5 gives 0x01234005. The counter part repeats after 4096 calls; a name still in
        // use then fails with EEXIST and the loop takes the next.
        u32 number = (pid << 12) ^ (g_tempCounter.fetch_add(1) & 0xFFF);
        char name[ORV_MAX_PATH];
        if (!SStrGetTempFile(name, prefix, number)) return -1;
        i32 fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            memcpy(path, name, sizeof(name));
            return fd;
        }
        // Other errors, such as a full disk, would not go away with another number.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

i32 SDirIsExist(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 ? 1 : 0;
}

i32 SDirIsDirectory(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

i32 SDirSetCurrent(const char* path) {
    return path && chdir(path) == 0 ? 1 : 0;
}

u32 SDirGetCurrent(char* buffer, u32 size) {
    if (!buffer || size == 0 || !getcwd(buffer, size)) return 0;
    ToSlashes(buffer);
    return static_cast<u32>(strlen(buffer));
}

i32 SGetModulePath(char* buffer, u32 size) {
    return SDirGetCurrent(buffer, size) > 0 ? 1 : 0;
}

i32 SDirIterateFiles(const char* directory, SDirIterateCallback callback, void* context) {
    if (!directory || !callback) return 0;
    DIR* dir = opendir(directory);
    if (!dir) return 0;
    // The directory stays open while the callback runs, so a recursive walk holds one descriptor
    // for each level it is deep.
    while (dirent* entry = readdir(dir)) {
        // Without this a tree delete or copy would recurse into the directory itself and into its
        // parent.
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
        char name[ORV_MAX_PATH];
        CopyCut(name, entry->d_name, sizeof(name));
        ToSlashes(name);
        callback(name, context);
    }
    closedir(dir);
    return 1;
}

i32 SDirCreate(const char* path, u32 deleteFirst) {
    if (!path) return 0;
    char own[ORV_MAX_PATH];
    if (!CopyCut(own, path, sizeof(own))) return 0;
    ToSlashes(own);
    // The result is ignored because a missing path is normal here; mkdir below decides.
    if (deleteFirst) SDirDelete(own);
    char parent[ORV_MAX_PATH];
    // parent is empty for a path such as "/a", which ends the recursion at the root. For
    // "/tmp/orv/" the parent is "/tmp/orv": the recursive call makes it, and mkdir on the full
    // path then meets EEXIST, which counts as success.
    if (SStrParentPath(own, parent, sizeof(parent)) && parent[0] && !SDirIsExist(parent)) {
        if (!SDirCreate(parent, deleteFirst)) return 0;
    }
    return mkdir(own, 0700) == 0 || errno == EEXIST ? 1 : 0;
}

i32 SDirDelete(const char* path) {
    if (!path) return 0;
    if (!IsRealDir(path)) return unlink(path) == 0 ? 1 : 0;
    TreeWalk walk{path, nullptr, 0, 0, DeleteStep};
    // Failed entries need no check: rmdir refuses a directory that is not empty, so its result
    // covers them.
    SDirIterateFiles(path, TreeEntry, &walk);
    return rmdir(path) == 0 ? 1 : 0;
}

i32 SDirCopy(const char* source, const char* destination, u32 overwrite) {
    if (!source || !destination) return 0;
    // Must come before the IsRealDir test: a link is not a real directory, so it would go to
    // CopyFile, whose open follows it and copies the target's contents.
    if (IsLink(source)) return CopyLink(source, destination, overwrite);
    if (!IsRealDir(source)) return CopyFile(source, destination, overwrite);
    // The destination must end up a real directory of ours, or the copy would write through a link.
    if (!SDirCreate(destination, overwrite) || !IsRealDir(destination)) return 0;
    TreeWalk walk{source, destination, overwrite, 0, CopyStep};
    return SDirIterateFiles(source, TreeEntry, &walk) && !walk.failed ? 1 : 0;
}

i32 SDirMove(const char* source, const char* destination, u32 overwrite) {
    if (!source || !destination) return 0;
    // rename acts on a link itself, so links move as links. It works only within one file system
    // and fails across two.
    if (!IsRealDir(source)) return rename(source, destination) == 0 ? 1 : 0;
    if (!SDirCreate(destination, overwrite) || !IsRealDir(destination)) return 0;
    TreeWalk walk{source, destination, overwrite, 0, MoveStep};
    if (!SDirIterateFiles(source, TreeEntry, &walk)) return 0;
    // An entry that did not arrive stays where it was; only a source emptied by the walk is removed.
    if (walk.failed) return 0;
    return rmdir(source) == 0 ? 1 : 0;
}

void SStrFormatPath(char* path) {
    if (path) ToSlashes(path);
}

void SStrFormatPath(const char* source, char* destination) {
    if (!source || !destination) return;
    CopyCut(destination, source, ORV_MAX_PATH);
    ToSlashes(destination);
}

i32 SStrCatPath(char* path, const char* name) {
    if (!path || !name) return 0;
    size_t len = strnlen(path, ORV_MAX_PATH);
    if (len == 0) return 1;
    // No zero within the buffer: the text is ended at its last byte and reported as not fitting.
    if (len >= ORV_MAX_PATH) {
        path[ORV_MAX_PATH - 1] = 0;
        return 0;
    }
    const bool pathSlash = path[len - 1] == '/' || path[len - 1] == '\\';
    const bool nameSlash = name[0] == '/' || name[0] == '\\';
    // "a/" with "/b" loses the path's slash and "a" with "b" gains one; with a single slash
    // present nothing changes. All three give "a/b".
    if (nameSlash && pathSlash) {
        path[--len] = 0;
    } else if (!nameSlash && !pathSlash) {
        // The slash and the terminating zero both need room, so a path of 255 characters is
        // refused.
        if (len + 1 >= ORV_MAX_PATH) return 0;
        path[len++] = '/';
        path[len] = 0;
    }
    // Only the rest of the buffer is offered. A path of 250 characters plus the slash leaves 5
    // bytes, hence 4 characters of name.
    i32 fits = CopyCut(path + len, name, ORV_MAX_PATH - static_cast<u32>(len));
    ToSlashes(path);
    return fits;
}

i32 SStrParentPath(const char* path, char* out, u32 size) {
    if (!path || !out || size == 0) return 0;
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') last = p;
    if (!last) return 0;
    // Leaves the slash out: "/tmp/a" has it at index 4 and gives "/tmp". For "/a" the length is 0,
    // so out is empty with result 1, which SDirCreate tests for.
    size_t n = static_cast<size_t>(last - path);
    i32 fits = n < size ? 1 : 0;
    if (!fits) n = size - 1;
    memcpy(out, path, n);
    out[n] = 0;
    ToSlashes(out);
    return fits;
}

void SStrGetPath(const char* path, char* out) {
    if (!path || !out) return;
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') last = p;
    if (!last) {
        strcpy(out, "./");
        return;
    }
    // Unlike SStrParentPath this keeps the slash: "a/b.c" has it at index 1, so 2 characters,
    // "a/", are copied.
    size_t n = static_cast<size_t>(last - path) + 1;
    if (n >= ORV_MAX_PATH) n = ORV_MAX_PATH - 1;
    memcpy(out, path, n);
    out[n] = 0;
    ToSlashes(out);
}

void SStrGetFileName(const char* path, char* out) {
    if (!path || !out) return;
    const char* name = path;
    // A path ending in a slash gives an empty name.
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    CopyCut(out, name, ORV_MAX_PATH);
}

void SStrGetAppName(const char* path, char* out) {
    if (!path || !out) return;
    // The folder is removed first so that a dot in it is not taken for the extension: "v1.2/tool"
    // gives "tool". Only the last dot counts, so "tool.tar.gz" gives "tool.tar".
    SStrGetFileName(path, out);
    if (char* dot = strrchr(out, '.')) *dot = 0;
}

i32 SStrGetTempPath(char* out) {
    if (!out) return 0;
    struct stat st;
    // lstat sees a dangling link as present, so nothing is created in that case. The result of
    // SDirCreate is not needed because TempDirIsSafe judges what is there afterwards.
    if (lstat(kTempDirEntry, &st) != 0) SDirCreate(kTempDir, 0);
    strcpy(out, kTempDir);
    return TempDirIsSafe();
}

i32 SStrGetTempFile(char* out, const char* prefix, u32 number) {
    if (!out || !prefix) return 0;
    char dir[ORV_MAX_PATH];
    i32 safe = SStrGetTempPath(dir);
    i32 n = snprintf(out, ORV_MAX_PATH, "%s%s%8.8x.tmp", dir, prefix, number);
    ToSlashes(out);
    // snprintf returns the length the whole name needed, so n >= ORV_MAX_PATH means it was cut.
    // Prefix "log" and number 26 give "/tmp/orv/log0000001a.tmp".
    return safe && n > 0 && n < static_cast<i32>(ORV_MAX_PATH) ? 1 : 0;
}
