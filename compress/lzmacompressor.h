// LZMA of whole buffers: five property bytes, then the stream. The uncompressed size is not stored; the
// caller keeps it and gives exactly that room to DeCompress.
#pragma once
#include "compress/compressor.h"

// Dictionary size and fast bytes for each compression level 0..9.
struct SLzmaCompressionLevel {
    u32 dictSize;
    u32 fastBytes;
};
extern const SLzmaCompressionLevel g_LzmaCompressionTable[10];

// A new LZMA compressor (count 1). Every Compress uses level 5 whatever level is asked for; a destination below
// 5 bytes, or a source below 5 bytes for DeCompress, fails at once. Any number of threads may share one object.
ICompressor* SCreateLzmaCompressor();
