// Files, directories and path strings.
//
// The engine reaches the file system only through these functions. A file is a plain descriptor; -1 means none
// and every function accepts it and fails. Path helpers write into caller buffers of ORV_MAX_PATH bytes, use '/'
// as the separator and turn every '\' into '/'. Nothing here logs or keeps state: failures are reported by the
// result, and the thread's last error (errno) holds the platform's reason. Every function runs on the caller's
// thread; any thread may call them.
#pragma once
#include "platform/base.h"

// Size of every path buffer: 255 characters and the terminating zero.
constexpr u32 ORV_MAX_PATH = 256;

// Open flags (bit values).
enum : u32 {
    SFILE_READ = 1,
    SFILE_WRITE = 2,
    SFILE_EXEC = 4,   // a created file gets 0775 instead of 0664
    SFILE_TRUNC = 8,  // truncate: with SFILE_WRITE on open, always on create
};

// Opens an existing file: read-only, or read-write with SFILE_WRITE (truncated when SFILE_TRUNC is also set).
// Never creates. → the descriptor (the caller closes it), -1 for a null path or on failure.
i32 SFileOpen(const char* path, u32 flags);
// Creates a file for reading and writing: with SFILE_TRUNC an existing one is truncated, otherwise an existing
// one makes it fail. Permissions 0775 with SFILE_EXEC, else 0664. → the descriptor, or -1.
i32 SFileCreate(const char* path, u32 flags);
// Closes the descriptor; nothing for -1.
void SFileClose(i32 fd);
// Reads up to length bytes. → 1 with count = bytes read when at least one was read; 0 with count 0 at end of
// file or on error; 0 with count untouched for fd -1 or a null buffer.
i32 SFileRead(i32 fd, void* buffer, u32 length, u32& count);
// Writes up to length bytes. → 1 with count = bytes written when at least one was (a short write is a success;
// callers loop); 0 with count 0 when none was; 0 with count untouched for fd -1 or a null buffer.
i32 SFileWrite(i32 fd, const void* buffer, u32 length, u32& count);
// Moves the position: whence 0 from the start, 1 from the current position, 2 from the end (whence comes first).
// → the new position, or -1.
i64 SFileSeek(i32 fd, i32 whence, i64 offset);
// → the current position, or -1.
i64 SFileGetPosition(i32 fd);
// → the size of the open file, or -1.
i64 SFileGetFileLength(i32 fd);
// → the size of the file at path, or -1 (also for a null path).
i64 SFileGetFileLength(const char* path);
// → 1 when the position is at or past the size, else 0 (also 0 for -1).
i32 SFileIsEOF(i32 fd);
// → 1 with the last access and modification times in Unix seconds; 0 for -1 or on failure.
i32 SFileGetFileTimeInformation(i32 fd, i64& accessTime, i64& modifyTime);
// Sets the permissions of path to 0754. → 1 on success, 0 for a null path or on failure.
i32 SFileChmodAll(const char* path);

// Creates a fresh private temporary file in the temporary folder (see SStrGetTempPath), named like
// SStrGetTempFile with prefix and a number unique to this process and call, opened read-write with
// O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600. → the descriptor (the caller closes it and deletes the file by the
// name written into path, a buffer of ORV_MAX_PATH bytes); -1 with path empty when the temporary folder is not
// safe to use, the name does not fit or no file could be created.
i32 SFileCreateTemp(const char* prefix, char* path);

// → 1 when anything exists at the path (following links), else 0 (also for a null path).
i32 SDirIsExist(const char* path);
// → 1 when the path is a directory (following links), else 0.
i32 SDirIsDirectory(const char* path);
// Changes the working directory. → 1 on success.
i32 SDirSetCurrent(const char* path);
// Writes the working directory (separators normalised) into buffer. → its length, 0 on failure, for a null
// buffer, or when it does not fit in size bytes with the zero.
u32 SDirGetCurrent(char* buffer, u32 size);
// The engine's module path is its working directory. → 1 when SDirGetCurrent wrote something.
i32 SGetModulePath(char* buffer, u32 size);

// Called once per entry with the entry's own name ('\' turned into '/') and the caller's context.
typedef void (*SDirIterateCallback)(const char* name, void* context);
// Calls callback for every entry of directory except "." and "..", in the platform's order. → 1 after the walk;
// 0 for null arguments or when the directory cannot be opened.
i32 SDirIterateFiles(const char* directory, SDirIterateCallback callback, void* context);
// Creates the directory with mode 0700, missing ancestors first; with deleteFirst whatever is at the path is
// deleted before. → 1 when it was created or already existed (an existing file of that name counts too).
i32 SDirCreate(const char* path, u32 deleteFirst);
// Removes a file, or a directory with all its contents. A symbolic link is removed itself, never descended into.
// Entries that fail are skipped; → the result of the final removal.
i32 SDirDelete(const char* path);
// Copies a file, or a directory tree. A symbolic link is copied as a link. Without overwrite an existing
// destination file is kept and counts as copied; with overwrite an existing destination tree is deleted first.
// A file copy fails (0) when the source cannot be read, or the destination written, to the end.
// → 1 on success; 0 on failure, also when any entry of a tree failed (the others are still copied).
i32 SDirCopy(const char* source, const char* destination, u32 overwrite);
// Moves a file or a link (rename), or a directory tree (create the destination, move each entry, then remove
// the emptied source). → 1 on success; 0 on failure, also when any entry did not move: such an entry is left
// in the source, which is then kept.
i32 SDirMove(const char* source, const char* destination, u32 overwrite);

// Path strings. All do nothing for null arguments and never write past ORV_MAX_PATH bytes of their output.
// In place, every '\' becomes '/'.
void SStrFormatPath(char* path);
// Copies at most 255 characters of source into destination and normalises the copy.
void SStrFormatPath(const char* source, char* destination);
// Appends name to path (a buffer of ORV_MAX_PATH bytes) with exactly one '/' between them and normalises the
// whole; an empty path is left unchanged. → 1; 0 when the result was cut to fit, or for null arguments.
i32 SStrCatPath(char* path, const char* name);
// → 1 with the part of path before its last '/' (without it) in out, at most size - 1 characters (0 when it
// had to be cut); 0 when path has no '/'.
i32 SStrParentPath(const char* path, char* out, u32 size);
// The part of path up to and including its last '/'; "./" when there is none.
void SStrGetPath(const char* path, char* out);
// The part of path after its last '/', or the whole path.
void SStrGetFileName(const char* path, char* out);
// The file name without its last '.' and what follows.
void SStrGetAppName(const char* path, char* out);
// Writes "/tmp/orv/" into out, creating the folder with mode 0700 when missing. → 1 when the folder is a real
// directory (not a link) owned by this user with mode 0700; 0 when it is not safe to use (out is written still).
i32 SStrGetTempPath(char* out);
// Writes the temporary folder, prefix, number as eight lower-case hex digits and ".tmp" into out, normalised.
// → 1 when the folder is safe (SStrGetTempPath) and the name fits; 0 otherwise. Only names the file: create it
// with SFileCreateTemp, never by this name in a shared place.
i32 SStrGetTempFile(char* out, const char* prefix, u32 number);
