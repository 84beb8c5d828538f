// Whole-file access for the ini and tab readers. Content files are read through the pak file handle, which
// lives in the pak layer above this one; that layer plugs its reader in here (SSetGlobalPakfileMgr does it).
// Until then, and in programs without the pak layer, files come from the disk, exactly as the pak file handle
// reads them when no package manager is set.
#pragma once
#include "platform/base.h"

// Reads a whole file. On success *text is a new[] buffer of (size + 4096) & ~4095 bytes holding the content
// and a zero after it (the caller delete[]s it), *size the content length, and the result is 1. 0 (nothing
// allocated) when the file cannot be opened, is 4 GiB or more, or cannot be read whole.
typedef u32 (*SContentFileReader)(const char* path, char** text, u32* size);

// Installs the reader used by SContentFileRead; null restores the disk reader. Any thread.
void SSetContentFileReader(SContentFileReader reader);

// Reads through the installed reader (see SContentFileReader). 0 for a null path.
u32 SContentFileRead(const char* path, char** text, u32* size);

// The disk reader: opens the path as written.
u32 SContentFileReadDisk(const char* path, char** text, u32* size);

// Creates a disk file for reading and writing, making missing parent folders (0700) first; with truncate an
// existing file is emptied, without it creation fails when the file exists. New files get 0664.
// Returns the descriptor, or -1. The pak file handle's Create is this.
i32 SContentFileCreate(const char* path, u32 truncate);

// Creates or truncates the file (as above) and writes all len bytes; 1 only when every byte was written.
u32 SContentFileWriteAll(const char* path, const char* data, u64 len);
