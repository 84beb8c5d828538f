// LZO1X-1 through liblzo2: the fast compressor of message batches between cores and towards clients.
#pragma once
#include "compress/compressor.h"

// The room a caller must give Compress for srcLen bytes (LZO's worst case).
constexpr u32 SLzoCompressBound(u32 srcLen) { return srcLen + srcLen / 16 + 64 + 3; }

// A new LZO compressor (count 1), or null when its 128 KiB work memory cannot be had. Compress ignores the
// level and does not check dstLen: the caller gives at least SLzoCompressBound(srcLen) bytes. One object
// serves one thread at a time (the work memory is shared by its calls).
ICompressor* SCreateMiniLzoCompressor();
