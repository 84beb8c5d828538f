// The whole-file .lzma tool: props (5 bytes), the uncompressed size (u64, all ones: unknown, the stream then
// ends with an end marker), then the stream.
#pragma once
#include "platform/base.h"

// args[0] is "e"/"E" (encode) or "d"/"D" (decode), args[1] the input path, args[2] the output path; count is
// 2 or 3 and both commands need the output. 1 on success; 0 for a bad command, a missing file, a write error
// or a corrupt or truncated stream, in which case no partial output is left behind. Runs on the caller's thread.
i32 LzmaExc(i32 count, const char* const* args);

// The package downloader's entry: LzmaExc with the same arguments.
i32 SExcLzmaCmd(i32 count, const char* const* args);
